# Builds the probes of one floor of the engine (FLOOR) in BUILD_DIR: the one
# that includes a core header must compile, the ones that include a legacy
# header must fail for want of that header, and for no other reason.
foreach(var BUILD_DIR FLOOR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

function(build_probe probe result output)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target kv_layer_probe_${FLOOR}_${probe}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} ${rc} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

build_probe(own rc out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the ${FLOOR} floor's control probe did not compile:\n${out}")
endif()
foreach(probe legacy legacy_by_source_path)
  build_probe(${probe} rc out)
  if(rc EQUAL 0)
    message(FATAL_ERROR "a legacy header compiled on the ${FLOOR} floor (probe ${probe})")
  endif()
  # GCC says "No such file or directory", clang "file not found".
  if(NOT out MATCHES "progress_kick\\.h: No such file or directory" AND NOT out MATCHES "progress_kick\\.h' file not found")
    message(FATAL_ERROR "the ${FLOOR} floor's probe ${probe} failed for another reason:\n${out}")
  endif()
  message(STATUS "${FLOOR}: probe ${probe} refused as it should be")
endforeach()
