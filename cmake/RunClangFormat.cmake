# Run by the `format` and `check-format` targets: clang-format over the C++
# sources git tracks (so build folders and generated files stay out).
cmake_minimum_required(VERSION 3.25)
execute_process(
  COMMAND git ls-files -- "*.cpp" "*.h"
  WORKING_DIRECTORY ${SOURCE_DIR}
  OUTPUT_VARIABLE tracked
  RESULT_VARIABLE git_result)
if(NOT git_result EQUAL 0)
  message(FATAL_ERROR "git ls-files failed: the sources must be a git checkout")
endif()
string(REPLACE "\n" ";" files "${tracked}")
list(FILTER files EXCLUDE REGEX "^$")

if(MODE STREQUAL "format")
  execute_process(COMMAND ${CLANG_FORMAT} -i ${files} WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "clang-format failed")
  endif()
  return()
endif()

execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE report)
if(result EQUAL 0)
  message(STATUS "Every tracked C++ source follows .clang-format")
  return()
endif()
# Each drift is reported as "FILE:LINE:COLUMN: error: ..."; name each file once.
string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: error:" hits "${report}")
set(drifting "")
foreach(hit IN LISTS hits)
  string(REGEX REPLACE ":[0-9]+:[0-9]+: error:$" "" file "${hit}")
  list(APPEND drifting ${file})
endforeach()
list(REMOVE_DUPLICATES drifting)
list(LENGTH drifting count)
string(REPLACE ";" "\n  " listed "${drifting}")
message(FATAL_ERROR "${count} files differ from .clang-format (build the `format` target):\n  ${listed}")
