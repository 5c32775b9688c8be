# Writes the package's copyright file in Debian's machine-readable format
# (https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/):
# the project's own paragraph from packaging/copyright.in, then one paragraph
# for every library copied under examples/, found by its licence file
# (LICENSE*, LICENCE*, COPYING*) and carrying that file's text whole.
#
#   cmake -DSOURCE_DIR=<repository> -DEXAMPLES=<folder> -DOUT=<file> -P WriteCopyright.cmake
#
# EXAMPLES defaults to <repository>/examples. Run at build time, so that a
# library added to examples/ is named without reconfiguring.

if(NOT SOURCE_DIR OR NOT OUT)
  message(FATAL_ERROR "WriteCopyright.cmake needs -DSOURCE_DIR=... and -DOUT=...")
endif()
if(NOT EXAMPLES)
  set(EXAMPLES "${SOURCE_DIR}/examples")
endif()

file(READ "${SOURCE_DIR}/packaging/copyright.in" _text)

file(GLOB_RECURSE _licences RELATIVE "${EXAMPLES}"
  "${EXAMPLES}/*LICENSE*" "${EXAMPLES}/*LICENCE*" "${EXAMPLES}/*COPYING*")
list(SORT _licences)
foreach(_licence IN LISTS _licences)
  get_filename_component(_name "${_licence}" NAME)
  # Only a file named as a licence (LICENSE, LICENSE.txt, COPYING.md ...),
  # not a page that happens to mention one.
  if(NOT _name MATCHES "^(LICEN[CS]E|COPYING)([.-][A-Za-z0-9-]+)?(\\.(txt|md|rst))?$")
    continue()
  endif()
  get_filename_component(_dir "${_licence}" DIRECTORY)
  if(_dir STREQUAL "")
    message(FATAL_ERROR "${EXAMPLES}/${_licence}: a licence file must lie in the folder of the library it covers")
  endif()
  file(READ "${EXAMPLES}/${_licence}" _body)

  # The holders, as the licence names them (a semicolon in them is kept
  # out of the way of CMake's lists meanwhile).
  string(ASCII 1 _semicolon)
  string(REPLACE ";" "${_semicolon}" _guarded "${_body}")
  string(REGEX MATCHALL "[^\n]*[Cc]opyright[ \t]+(\\([Cc]\\)|©|[0-9])[^\n]*" _holders "${_guarded}")
  if(_holders)
    list(TRANSFORM _holders STRIP)
    list(TRANSFORM _holders REPLACE "^[Cc]opyright[ \t]*(\\([Cc]\\)|©)?[ \t]*" "")
    list(JOIN _holders "\n " _holders)
    string(REPLACE "${_semicolon}" ";" _holders "${_holders}")
  else()
    set(_holders "the authors named in examples/${_licence}")
  endif()

  # A short name where the text is a well-known licence, as the format asks.
  if(_body MATCHES "Permission is hereby granted, free of charge")
    set(_short "Expat")
  elseif(_body MATCHES "Apache License[ \t\n]+Version 2\\.0")
    set(_short "Apache-2.0")
  elseif(_body MATCHES "Permission to use, copy, modify, and/or distribute this software")
    set(_short "ISC")
  elseif(_body MATCHES "Neither the name")
    set(_short "BSD-3-clause")
  elseif(_body MATCHES "Redistribution and use in source and binary forms")
    set(_short "BSD-2-clause")
  else()
    set(_short "other")
  endif()

  # The text as continuation lines: one leading space, empty lines as " ."
  # (done on the string, not as a list, since licences hold semicolons).
  string(REPLACE "\r" "" _body "${_body}")
  string(REGEX REPLACE "[ \t]+(\n|$)" "\\1" _body "${_body}")
  # Empty lines at either end go; the first line keeps its indent.
  string(REGEX REPLACE "^\n+" "" _body "${_body}")
  string(REGEX REPLACE "\n+$" "" _body "${_body}")
  string(REPLACE "\n\n" "\n.\n" _body "${_body}")
  string(REPLACE "\n\n" "\n.\n" _body "${_body}")
  string(REPLACE "\n" "\n " _indented "\n${_body}")

  string(APPEND _text "\nFiles: examples/${_dir}/*\nCopyright: ${_holders}\nLicense: ${_short}${_indented}\n")
endforeach()

file(WRITE "${OUT}.tmp" "${_text}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
