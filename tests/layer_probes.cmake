# Builds each probe (target:header) of tests/CMakeLists.txt; each must fail
# because its header is not found, and for no other reason.
# usage: cmake -DBUILD_DIR=... -DPROBES=target:header,... -P layer_probes.cmake
string(REPLACE "," ";" probes "${PROBES}")
foreach(probe IN LISTS probes)
  string(REPLACE ":" ";" probe ${probe})
  list(GET probe 0 target)
  list(GET probe 1 header)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    message(FATAL_ERROR "${target} built: ${header} is reachable without linking its library")
  endif()
  string(REPLACE "." "\\." pattern ${header})
  # g++: "x.h: No such file or directory"; clang: "'x.h' file not found"
  if(NOT output MATCHES "${pattern}'?:? (No such file or directory|file not found)")
    message(FATAL_ERROR "${target} failed, but not for want of ${header}:\n${output}")
  endif()
  message(STATUS "${target}: ${header} not found, as it must be")
endforeach()
