#!/usr/bin/env bash
# Every tracked C++ file laid out as .clang-format asks. The clang-format of
# one Debian package, clang-format-14, so that every machine agrees on the
# layout; nothing is changed here (to format: clang-format-14 -i FILE).
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/install-deps.sh clang-format-14:clang-format-14

files=()
while IFS= read -r -d '' file; do files+=("$file"); done < <(git ls-files -z -- '*.cpp' '*.h')
[ ${#files[@]} -gt 0 ] || { echo "no tracked C++ files: is this a git checkout?" >&2; exit 1; }
clang-format-14 --dry-run -Werror "${files[@]}"
echo "${#files[@]} files formatted"
