# Builds each probe, a one-line file that includes a header of a layer above
# its library, and expects the compiler to say it cannot find that header.
# Run as: cmake -DBUILD_DIR=... -DPROBES=name=header;... -P check.cmake
set(failed "")
foreach(probe IN LISTS PROBES)
  string(REPLACE "=" ";" parts "${probe}")
  list(GET parts 0 target)
  list(GET parts 1 header)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX MATCH "${header}: No such file" refused "${output}")
  if(status EQUAL 0 OR NOT refused)
    list(APPEND failed "${target}: the include of ${header} was not refused\n${output}")
  else()
    message(STATUS "${target}: ${header} refused")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
