# The layers check on two small trees: one whose includes all keep to their
# layers, and one with a fault of each kind, each of which must be named.
#
#   cmake -DCHECK=<cmake/CheckLayers.cmake> -P CheckLayersTest.cmake
cmake_minimum_required(VERSION 3.25)

function(run_check tree result_var output_var)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}/${tree}" -P "${CHECK}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  set(${result_var} "${result}" PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

run_check(fits result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "a tree within its layers was refused:\n${output}")
endif()

# Each fault of the tree "breaks", as the check must report it.
set(FAULTS
  "rtl/Rules.h: <unistd.h> is not a standard C++ header"
  "rtl/Rules.h: \"platform/platform.h\" is above its layer"
  "io/Out.cpp: <windows.h> is not a standard C++ header"
  "platform/platform.h: \"io/Out.h\" is above its layer"
  "UTypes.cpp: \"io/Out.h\" is above its layer"
  "UTypes.cpp: <fstream> reaches the system past the platform layer"
  "Main.cpp: \"platform/posix/internal.h\" is inside the platform layer"
  "db/Store.cpp: in no layer")
run_check(breaks result output)
if(result EQUAL 0)
  message(FATAL_ERROR "a tree with includes across its layers passed:\n${output}")
endif()
foreach(fault IN LISTS FAULTS)
  string(FIND "${output}" "${fault}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not reported: ${fault}\nthe check said:\n${output}")
  endif()
endforeach()
# No fault beyond those: "<string>" in rtl/Rules.h is standard.
string(REGEX MATCHALL "(is not a standard C\\+\\+ header|is above its layer|is inside the platform layer|reaches the system|in no layer)" reported "${output}")
list(LENGTH reported n)
list(LENGTH FAULTS expected)
if(NOT n EQUAL expected)
  message(FATAL_ERROR "${n} faults reported, ${expected} expected:\n${output}")
endif()
