#!/usr/bin/env bash
# clang-tidy over the program's own sources, with the checks that .clang-tidy
# names; any finding fails the stage. It reads the dev build's compile
# commands, so it sees the POSIX platform files; the Win32 ones are held to
# the compiler's warnings in the mingw build (stage 30).
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/install-deps.sh clang-tidy-14:clang-tidy-14
cmake --preset dev >/dev/null

files=()
while IFS= read -r -d '' file; do
  case "$file" in src/platform/win32/*) ;; *) files+=("$file") ;; esac
done < <(git ls-files -z -- 'src/*.cpp')
[ ${#files[@]} -gt 0 ] || { echo "no tracked sources: is this a git checkout?" >&2; exit 1; }
printf '%s\0' "${files[@]}" | xargs -0 -P2 -n4 clang-tidy-14 -p build/dev --quiet
echo "${#files[@]} files checked"
