# The Windows build's own tests, under Wine: the installer and a game
# started as Explorer starts it.

# Starts a program or a shortcut as Explorer does (the shell, no console).
add_executable(shell_start windows/shell_start.cpp)
target_link_libraries(shell_start PRIVATE shell32 ole32 uuid)

# The zip and the installer, made by CPack from the build, for the tests
# that install it.
set(installer ${PROJECT_BINARY_DIR}/quorvalent-tennis-${PROJECT_VERSION}-win64.exe)
add_test(NAME windows_package
  COMMAND ${CMAKE_CPACK_COMMAND} --config ${PROJECT_BINARY_DIR}/CPackConfig.cmake -B ${PROJECT_BINARY_DIR})
set_tests_properties(windows_package PROPERTIES FIXTURES_SETUP windows_installer LABELS windows)

find_package(Python3 3.9 REQUIRED COMPONENTS Interpreter)
foreach(start_case install console)
  tennis_add_python_test(windows_start_${start_case} windows/windows_start.py LABELS e2e windows
    TIMEOUT 300
    ARGS ${start_case} --wine-run ${CMAKE_CROSSCOMPILING_EMULATOR}
      --shell-start $<TARGET_FILE:shell_start> --tennis $<TARGET_FILE:quorvalent-tennis>
      --installer ${installer} --replay $<TARGET_FILE:quorvalent-replay>
      --work ${CMAKE_CURRENT_BINARY_DIR}/windows/${start_case})
endforeach()
set_tests_properties(windows_start_install PROPERTIES FIXTURES_REQUIRED windows_installer)

# The Linux game's window tests, run on this one, each in a Wine prefix of
# its own (one Wine server serves one X display): names (one Cyrillic, typed
# through the layout), every mode, a two-player point with its tones,
# tennis.dat, the closing lines and Ctrl+Q's 0; the closed window's and
# Ctrl+Break's 255 (Ctrl+ScrollLock: Wine hands Ctrl+Pause on as
# Ctrl+NumLock); PrintScreen's picture and Alt+Enter's fullscreen and back.
# The pictures they compare with come from this machine's replay tool.
set(TENNIS_NATIVE_REPLAY ${PROJECT_SOURCE_DIR}/build/release/tools/quorvalent-replay CACHE FILEPATH
  "The replay tool of a build for this machine (the release preset's), for the window tests")
foreach(e2e_case "play" "close-window" "ctrl-pause|--break-key|ctrl+Scroll_Lock" "window-keys")
  string(REPLACE "|" ";" e2e_args "${e2e_case}")
  list(GET e2e_args 0 e2e_name)
  tennis_add_python_test(windows_e2e_${e2e_name} e2e/run_e2e.py LABELS e2e windows TIMEOUT 240
    ARGS ${e2e_args} --run-with ${CMAKE_CROSSCOMPILING_EMULATOR}
      --tennis $<TARGET_FILE:quorvalent-tennis> --replay ${TENNIS_NATIVE_REPLAY}
      --work ${CMAKE_CURRENT_BINARY_DIR}/e2e/${e2e_name})
  # Wine's own sound driver reports a machine without a sound card at
  # length; without it the game says once that it plays silently.
  set_tests_properties(windows_e2e_${e2e_name} PROPERTIES ENVIRONMENT
    "WINEPREFIX=${CMAKE_CURRENT_BINARY_DIR}/e2e/wine-${e2e_name};WINEDLLOVERRIDES=winealsa.drv=d")
endforeach()

# A guest's page in Chromium plays a point with the game hosting under Wine,
# in a Wine prefix of its own.
tennis_add_python_test(windows_net_guest_play net/guest_play.py PYTHON /usr/bin/python3
  LABELS e2e windows TIMEOUT 300
  ARGS --run-with ${CMAKE_CROSSCOMPILING_EMULATOR} --record $<TARGET_FILE:quorvalent-record>
    --replay ${TENNIS_NATIVE_REPLAY} --work ${CMAKE_CURRENT_BINARY_DIR}/net/guest-play)
set_tests_properties(windows_net_guest_play PROPERTIES ENVIRONMENT
  "WINEPREFIX=${CMAKE_CURRENT_BINARY_DIR}/net/wine-guest-play;WINEDLLOVERRIDES=winealsa.drv=d")

# The Windows game as a desktop guest (--join) of this machine's recorder
# hosting, on loopback; and the page's guest with the game hosting under
# Wine through the Windows build's relay. Each in a Wine prefix of its own.
set(TENNIS_NATIVE_RECORD ${PROJECT_SOURCE_DIR}/build/release/tools/quorvalent-record CACHE FILEPATH
  "The recorder of a build for this machine (the release preset's), the Windows guest's host")
tennis_add_python_test(windows_net_desktop_guest net/desktop_guest.py PYTHON /usr/bin/python3
  LABELS e2e windows TIMEOUT 300
  ARGS --run-with ${CMAKE_CROSSCOMPILING_EMULATOR} --record ${TENNIS_NATIVE_RECORD}
    --tennis $<TARGET_FILE:quorvalent-tennis> --replay ${TENNIS_NATIVE_REPLAY}
    --work ${CMAKE_CURRENT_BINARY_DIR}/net/desktop-guest)
set_tests_properties(windows_net_desktop_guest PROPERTIES ENVIRONMENT
  "WINEPREFIX=${CMAKE_CURRENT_BINARY_DIR}/net/wine-desktop-guest;WINEDLLOVERRIDES=winealsa.drv=d")
if(TARGET quorvalent-relay)
  tennis_add_python_test(windows_net_guest_play_relay net/guest_play.py PYTHON /usr/bin/python3
    LABELS e2e windows TIMEOUT 300
    ARGS --run-with ${CMAKE_CROSSCOMPILING_EMULATOR} --record $<TARGET_FILE:quorvalent-record>
      --relay $<TARGET_FILE:quorvalent-relay> --replay ${TENNIS_NATIVE_REPLAY}
      --work ${CMAKE_CURRENT_BINARY_DIR}/net/guest-play-relay)
  set_tests_properties(windows_net_guest_play_relay PROPERTIES ENVIRONMENT
    "WINEPREFIX=${CMAKE_CURRENT_BINARY_DIR}/net/wine-guest-play-relay;WINEDLLOVERRIDES=winealsa.drv=d")
endif()
