# Checks that every source file includes only what its layer may use:
#
#   cmake -DSOURCE_DIR=<repository>/src -P cmake/CheckLayers.cmake
#
# The runtime (rtl/) and the page scan are pure: they include only their own
# headers and the C++ standard library. The platform layer may use the
# runtime and the system; the console and text files (io/) the platform and
# the runtime, and no system header. Nothing outside platform/ includes a
# system header, a standard header that reaches the system (files, streams,
# signals, threads) or one of a platform's own files. Runs as the "layers"
# test.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers: pass -DSOURCE_DIR=<repository>/src")
endif()

# The C++ standard library, C++20.
set(STANDARD_HEADERS
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono cinttypes
  climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp csignal cstdarg
  cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution filesystem
  format forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream iterator
  latch limits list locale map memory memory_resource mutex new numbers numeric optional ostream queue random
  ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
  stdexcept stop_token streambuf string string_view syncstream system_error thread tuple type_traits
  typeindex typeinfo unordered_map unordered_set utility valarray variant vector version)
# The compiler's vector intrinsics: instructions, not the system, so the pure
# layers may use them.
set(INTRINSIC_HEADERS emmintrin.h)
# The standard library's own ways to files, streams, signals and threads:
# outside the platform layer the program reaches the system through
# platform.h alone.
set(SYSTEM_HEADERS
  barrier condition_variable csignal filesystem fstream future iostream latch mutex semaphore shared_mutex
  stop_token syncstream thread)

# One rule per layer: the files it covers (globs under SOURCE_DIR), the
# folders of this program it may include from ("." for the top of src/), and
# whether a header outside the standard library is allowed.
set(RULES
  "rtl/*|rtl|standard"
  "UTypes.*|rtl,.|standard"
  "platform/*.h|rtl,platform|system"
  "platform/*/*|rtl,platform|system"
  "io/*|rtl,platform,io|standard"
  "*.h|rtl,platform,io,.|standard"
  "*.cpp|rtl,platform,io,.|standard")

set(checked "")
set(faults "")
foreach(rule IN LISTS RULES)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 pattern)
  list(GET parts 1 folders)
  list(GET parts 2 angled)
  string(REPLACE "," ";" folders "${folders}")
  file(GLOB files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${pattern}")
  foreach(file IN LISTS files)
    # The first rule that covers a file is its rule.
    if(file IN_LIST checked OR NOT file MATCHES "\\.(h|cpp)$")
      continue()
    endif()
    list(APPEND checked "${file}")
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(line MATCHES "include[ \t]*<([^>]+)>")
        set(header "${CMAKE_MATCH_1}")
        if(angled STREQUAL "standard" AND NOT header IN_LIST STANDARD_HEADERS AND NOT header IN_LIST INTRINSIC_HEADERS)
          list(APPEND faults "${file}: <${header}> is not a standard C++ header")
        elseif(angled STREQUAL "standard" AND header IN_LIST SYSTEM_HEADERS)
          list(APPEND faults "${file}: <${header}> reaches the system past the platform layer")
        endif()
      elseif(line MATCHES "include[ \t]*\"([^\"]+)\"")
        set(header "${CMAKE_MATCH_1}")
        if(header MATCHES "/")
          string(REGEX REPLACE "/.*" "" folder "${header}")
        else()
          set(folder ".")
        endif()
        if(NOT folder IN_LIST folders)
          list(APPEND faults "${file}: \"${header}\" is above its layer")
        elseif(folder STREQUAL "platform" AND header MATCHES "^platform/.+/" AND NOT file MATCHES "^platform/")
          # A platform's own files are its business: the rest of the
          # program knows platform.h alone.
          list(APPEND faults "${file}: \"${header}\" is inside the platform layer")
        endif()
      else()
        list(APPEND faults "${file}: an include this check cannot read: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

# A file in a folder that no rule names belongs to no layer yet: give it one.
file(GLOB_RECURSE all RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
foreach(file IN LISTS all)
  if(NOT file IN_LIST checked)
    list(APPEND faults "${file}: in no layer (cmake/CheckLayers.cmake names the layers)")
  endif()
endforeach()

list(LENGTH checked count)
if(count EQUAL 0)
  message(FATAL_ERROR "CheckLayers: no source files under ${SOURCE_DIR}")
endif()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "includes across the layers:\n  ${text}")
endif()
message(STATUS "layers: ${count} files, every include within its layer")
