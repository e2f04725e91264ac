# Builds each probe (target:header) of tests/CMakeLists.txt; each must fail
# because its header is not found, and for no other reason. Then no source of
# a folder with a CMakeLists.txt may include a name that holds "..": such a
# name reaches any folder from one that its target does see.
# usage: cmake -DBUILD_DIR=... -DPROBES=target:header,... -DSOURCE_DIR=... -P layer_probes.cmake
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

file(GLOB listed "${SOURCE_DIR}/*/CMakeLists.txt")
set(through_parent)
foreach(list_file IN LISTS listed)
  get_filename_component(folder ${list_file} DIRECTORY)
  file(GLOB_RECURSE sources "${folder}/*.cpp" "${folder}/*.h")
  foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]*[.][.]")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
      string(APPEND through_parent "\n  ${name}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(through_parent)
  message(FATAL_ERROR "includes through \"..\":${through_parent}")
endif()
list(LENGTH listed folders)
message(STATUS "no include through \"..\" in the sources of ${folders} folders")
