#!/usr/bin/env bash
# The copyright file's writer (cmake/WriteCopyright.cmake) on a small
# examples folder of libraries: each licence file gives a paragraph with the
# library's folder, its holders, the licence's short name and its whole text
# in the format's continuation lines; files that only look like licences
# give none.
#
#   tests/packaging/check-copyright.sh
set -euo pipefail
source "$(dirname "$0")/lib.sh"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# folder | licence file | its text (printf format) | short name | Copyright field
cases=(
  "search-mit|LICENSE.txt|MIT License\n\nCopyright (c) 2013 Jane Doe; and others  \n\n\nPermission is hereby granted, free of charge, to any person\n|Expat|2013 Jane Doe; and others"
  "search-apache|LICENSE|\r\n                                 Apache License\r\n                           Version 2.0, January 2004\r\n|Apache-2.0|the authors named in examples/search-apache/LICENSE"
  "search-bsd|COPYING|Copyright 2019 Ann Roe\nCopyright (C) 2020 Bo Li\n\nRedistribution and use in source and binary forms, with or without\n|BSD-2-clause|2019 Ann Roe\n 2020 Bo Li"
  "search-odd/deep|LICENSE-MIT|whatever the authors wrote\n|other|the authors named in examples/search-odd/deep/LICENSE-MIT"
)
mkdir "$tmp/examples"
for case in "${cases[@]}"; do
  IFS='|' read -r dir name text _ _ <<<"$case"
  mkdir -p "$tmp/examples/$dir"
  printf '%b' "$text" >"$tmp/examples/$dir/$name"
done
# Named like a licence, but a page and a script: no paragraph.
printf '<p>licence notes</p>\n' >"$tmp/examples/search-mit/LICENSE-notes.html"
printf '// LICENSE\n' >"$tmp/examples/search-mit/license.js"

cmake -DSOURCE_DIR="$repo_root" -DEXAMPLES="$tmp/examples" -DOUT="$tmp/copyright" \
  -P "$repo_root/cmake/WriteCopyright.cmake"
out="$tmp/copyright"

# The paragraph of one library, from its Files line to the next empty line.
paragraph() { awk -v files="Files: examples/$1/*" '$0 == files { on = 1 } on && $0 == "" { exit } on { print }' "$out"; }

for case in "${cases[@]}"; do
  IFS='|' read -r dir name text short holders <<<"$case"
  body="$(printf '%b' "$text" | tr -d '\r' | sed -e 's/[[:space:]]*$//' | awk 'NF { seen = 1 } seen' |
    sed -e 's/^$/./' -e 's/^/ /' | awk '{ l[NR] = $0 } END { n = NR; while (n > 0 && l[n] == " .") n--; for (i = 1; i <= n; i++) print l[i] }')"
  expected="$(printf 'Files: examples/%s/*\nCopyright: %b\nLicense: %s\n%s' "$dir" "$holders" "$short" "$body")"
  expect_output "$dir/$name" "$expected" "$(paragraph "$dir")"
done
expect_output "paragraphs" "$((${#cases[@]} + 1))" "$(grep -c '^Files: ' "$out")"
head -n 1 "$out" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
  pass "format line" || fail "the first line is not the format's URL"

# A licence straight in examples/ names no library: the writer refuses it.
printf 'x\n' >"$tmp/examples/LICENSE"
if cmake -DSOURCE_DIR="$repo_root" -DEXAMPLES="$tmp/examples" -DOUT="$tmp/other" \
  -P "$repo_root/cmake/WriteCopyright.cmake" >/dev/null 2>&1; then
  fail "a licence file directly in examples/ was accepted"
else
  pass "a licence file directly in examples/ is refused"
fi
finish
