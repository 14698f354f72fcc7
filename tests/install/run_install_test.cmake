# cmake -DBUILD_DIR=... -DWORK_DIR=... -DCHECKER=... -P run_install_test.cmake
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

find_program(VALIDATE desktop-file-validate REQUIRED)
execute_process(COMMAND ${VALIDATE} ${prefix}/share/applications/dyrafold.desktop
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result OR NOT output STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${output}")
endif()

# The checker looks for everything from where the installed program is.
file(COPY ${CHECKER} DESTINATION ${prefix}/bin)
get_filename_component(checker_name ${CHECKER} NAME)
execute_process(COMMAND ${prefix}/bin/${checker_name} RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "the installed layout check failed")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
