# Run by the test layers_refuse_upward_includes: builds each probe target of PROBES
# ("target=header,...") in the tree BUILD and fails unless every one of them fails to
# compile because its header is out of reach.
string(REPLACE "," ";" probes "${PROBES}")
set(failures 0)
foreach(probe ${probes})
  string(REPLACE "=" ";" parts "${probe}")
  list(GET parts 0 target)
  list(GET parts 1 header)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${target}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    message("${target}: \"${header}\" compiled: the layer reaches above itself")
    math(EXPR failures "${failures} + 1")
  elseif(NOT output MATCHES "${header}: No such file or directory")
    message("${target}: failed for another reason than \"${header}\" being out of reach:\n${output}")
    math(EXPR failures "${failures} + 1")
  else()
    message("${target}: \"${header}\" is out of reach, as it should be")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} layer probe(s) failed")
endif()
