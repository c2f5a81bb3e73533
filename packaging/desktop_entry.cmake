# Run by `cmake --install`: writes the desktop entry with the launcher's
# absolute path under the prefix of this install, so that the menu starts it
# whatever the user's PATH holds (~/.local/bin is on it only if it existed at
# login). Set before: TENNIS_DESKTOP_IN, TENNIS_DESKTOP_OUT, TENNIS_GAMESDIR.
set(dir "${TENNIS_GAMESDIR}")
if(NOT IS_ABSOLUTE "${dir}")
  set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
endif()
set(exec "${dir}/quorvalent-tennis-launcher")
# A path with characters the Exec key reserves is quoted, with \ " ` $
# escaped inside the quotes and then every \ doubled for the file's strings.
if(exec MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
  string(REPLACE "\\" "\\\\" exec "${exec}")
endif()
string(REPLACE "%" "%%" TENNIS_LAUNCHER_EXEC "${exec}")
configure_file("${TENNIS_DESKTOP_IN}" "${TENNIS_DESKTOP_OUT}" @ONLY)
