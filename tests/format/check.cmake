# The C++ files are as the repo's .clang-format writes them. Run as
#   cmake -DSOURCE_DIR=... -DCLANG_FORMAT=... -P check.cmake
# Takes git's tracked files where there is a checkout, else every C++ file of
# the source folders.
if(NOT EXISTS "${CLANG_FORMAT}")
  message(FATAL_ERROR "clang-format-14 is missing: scripts/install-deps tests installs it")
endif()
execute_process(COMMAND git ls-files -- *.cpp *.h *.c
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE git_failed OUTPUT_VARIABLE tracked
  ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
if(git_failed OR tracked STREQUAL "")
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/app/*.[ch] ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/bench/*.[ch] ${SOURCE_DIR}/bench/*.cpp
    ${SOURCE_DIR}/cmake/*.[ch] ${SOURCE_DIR}/game/*.[ch] ${SOURCE_DIR}/game/*.cpp
    ${SOURCE_DIR}/platform/*.[ch] ${SOURCE_DIR}/platform/*.cpp
    ${SOURCE_DIR}/program/*.[ch] ${SOURCE_DIR}/program/*.cpp
    ${SOURCE_DIR}/tests/*.[ch] ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tools/*.[ch] ${SOURCE_DIR}/tools/*.cpp)
else()
  string(REPLACE "\n" ";" files "${tracked}")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Files off .clang-format (above): `clang-format-14 -i FILE` writes them as it wants")
endif()
list(LENGTH files count)
message(STATUS "${count} files as .clang-format writes them")
