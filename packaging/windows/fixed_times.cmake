# CPack, before it packs: every staged file gets the same time, so that the
# same build makes the same zip.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
if(staged)
  execute_process(COMMAND touch -h -d 2026-12-20T00:00:00Z ${staged} COMMAND_ERROR_IS_FATAL ANY)
endif()
