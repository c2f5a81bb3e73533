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
  qt_add_python_test(windows_start_${start_case} windows/windows_start.py LABELS e2e windows
    TIMEOUT 300
    ARGS ${start_case} --wine-run ${CMAKE_CROSSCOMPILING_EMULATOR}
      --shell-start $<TARGET_FILE:shell_start> --tennis $<TARGET_FILE:quorvalent-tennis>
      --installer ${installer} --replay $<TARGET_FILE:quorvalent-replay>
      --work ${CMAKE_CURRENT_BINARY_DIR}/windows/${start_case})
endforeach()
set_tests_properties(windows_start_install PROPERTIES FIXTURES_REQUIRED windows_installer)
