#!/usr/bin/env bash
# Indexes Debian's documentation of python3.11, postgresql 15, git and cmake
# (installing the packages when missing) each as a site of its own, and
# measures the ranking on them with evaluate.js (see there).
#
#   bench/search-ranking/run.sh [--verbose]
#
# Needs the program built (build/dev/zanthor, or $ZANTHOR_PROGRAM) and node.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
program="$(realpath "${ZANTHOR_PROGRAM:-$repo/build/dev/zanthor}")"
declare -A packages=([python]=python3.11-doc [postgresql]=postgresql-doc-15 [git]=git-doc [cmake]=cmake-doc)
declare -A folders=([python]=/usr/share/doc/python3.11-doc/html [postgresql]=/usr/share/doc/postgresql-doc-15/html
  [git]=/usr/share/doc/git-doc [cmake]=/usr/share/doc/cmake-doc/html)
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
args=()
for site in python postgresql git cmake; do
  if [ ! -d "${folders[$site]}" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${packages[$site]}" >/dev/null
  fi
  mkdir -p "$scratch/$site"
  ln -s "${folders[$site]}" "$scratch/$site/$site"
  (cd "$scratch/$site" && "$program" "$site" >/dev/null)
  args+=("$site=$scratch/$site/database.js")
done
node "$repo/bench/search-ranking/evaluate.js" "$@" "${args[@]}"
