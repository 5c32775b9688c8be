#!/usr/bin/env bash
# The search page's speed and ranking in headless chromium, beside pagefind.
#
#   bench/search/run.sh [--rounds N] [--page [LABEL=]DIR]... [--site NAME]... [--scratch DIR] [--quick]
#
# Sites: "python" (Debian's python3.11-doc, 530 pages) and "debian-docs"
# (python3.11-doc, postgresql-doc-15, git-doc and cmake-doc indexed
# together, 3,877 pages), installed when missing (as root). Each is indexed
# by the release build of zanthor (built when needed) and by pagefind (the
# version pinned in package.json, over a copy of the same HTML), then served
# from 127.0.0.1 with gzip and searched in Debian's chromium (playwright-core)
# with the queries of queries.json, typed key by key.
#
# --page DIR   a folder holding a search page (every file and folder whose
#              name begins with "search", and site/site.css if search.html
#              links it); the default is examples/. Give it more than once
#              to put pages side by side, e.g. --page before=/tmp/old
#              --page after=examples. Every page is measured on the same
#              database.js.
# --rounds N   rounds per site (default 5); each round opens every page, and
#              pagefind, in a new browser with a fresh profile.
# --site NAME  only this site ("python" or "debian-docs"); more than once
#              for both, which is the default.
# --quick      one round, the python site only (unless --site says
#              otherwise), its first 3 queries: a check of the bench itself,
#              in a couple of minutes.
# --scratch    where the sites are laid out (default build/search-bench); the
#              pagefind index is kept there and built again only when the
#              documentation or pagefind changes.
#
# A page that is not ready, or shows no results for a query, within 180 s
# (ZANTHOR_BENCH_TIMEOUT_MS) ends the run with an error. ZANTHOR_CHROMIUM
# names another chromium than /usr/bin/chromium.
#
# Per site it prints one line per round and page, then a table of medians
# over the rounds (one column per page, and pagefind) and the rank of the
# wanted page for each query. How each figure is taken is written in
# bench.js; in short: "ready" from the start of the navigation to the page's
# data-state "ready" (or its load event, for a page without data-state);
# bytes as the server sent them, headers included, until the first results
# are shown; the heap of the page and its workers after a forced garbage
# collection; "next paint" from the key's event time to the first frame
# painted after its keydown and input events (requestAnimationFrame, then a
# message); long tasks from PerformanceObserver "longtask".
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
rounds=5
quick=
scratch=$repo/build/search-bench
pages=()
sites=()
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=${2:?--rounds needs a number}; shift 2 ;;
    --page) pages+=("${2:?--page needs a folder}"); shift 2 ;;
    --site) sites+=("${2:?--site needs a name}"); shift 2 ;;
    --scratch) scratch=${2:?--scratch needs a folder}; shift 2 ;;
    --quick) quick=1; shift ;;
    -h | --help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    *) echo "bench/search/run.sh: unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
done
if ! [[ $rounds =~ ^[0-9]+$ ]] || [ "$rounds" -lt 1 ]; then
  echo "bench/search/run.sh: --rounds needs a positive number" >&2
  exit 2
fi
[ ${#pages[@]} -gt 0 ] || pages=("zanthor=$repo/examples")
for site in "${sites[@]}"; do
  [[ $site == python || $site == debian-docs ]] || {
    echo "bench/search/run.sh: unknown site: $site (python or debian-docs)" >&2
    exit 2
  }
done
[ -z "$quick" ] || rounds=1
if [ ${#sites[@]} -eq 0 ]; then
  if [ -n "$quick" ]; then sites=(python); else sites=(python debian-docs); fi
fi

# Each page as LABEL and folder; the label is the folder's name unless given.
labels=() folders=()
for page in "${pages[@]}"; do
  if [[ $page == *=* ]]; then label=${page%%=*} folder=${page#*=}; else label=$(basename "$page") folder=$page; fi
  [[ $label =~ ^[A-Za-z0-9._-]+$ && $label != pagefind ]] || {
    echo "bench/search/run.sh: a page's label is letters, digits, . _ - and not \"pagefind\": $label" >&2
    exit 2
  }
  [ -f "$folder/search.html" ] || { echo "bench/search/run.sh: no search.html in $folder" >&2; exit 2; }
  labels+=("$label") folders+=("$(cd "$folder" && pwd)")
done

# --- What it needs --------------------------------------------------------------
docs=/usr/share/doc
declare -A package_of=([python3.11]=python3.11-doc [postgresql-doc-15]=postgresql-doc-15 [git-doc]=git-doc [cmake-doc]=cmake-doc)
declare -A marker_of=([python3.11]=html/index.html [postgresql-doc-15]=html/index.html [git-doc]=git.html [cmake-doc]=html/index.html)
declare -A folders_of=([python]="python3.11" [debian-docs]="python3.11 postgresql-doc-15 git-doc cmake-doc")
needs=(chromium:chromium npm:npm)
for site in "${sites[@]}"; do
  for name in ${folders_of[$site]}; do
    [ -f "$docs/$name/${marker_of[$name]}" ] || needs+=("${package_of[$name]}")
  done
done
"$repo/scripts/install-deps.sh" "${needs[@]}"

echo "== building zanthor (release)"
cmake --preset release -S "$repo" -DZANTHOR_BUILD_TESTS=OFF -DZANTHOR_BUILD_BENCH=OFF >/dev/null
cmake --build "$repo/build/release" -j2 --target zanthor >/dev/null
program=$repo/build/release/zanthor

if [ ! -d "$here/node_modules/playwright-core" ] || [ ! -d "$here/node_modules/pagefind" ] ||
  [ "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
pagefind=$here/node_modules/.bin/pagefind

echo "== machine"
echo "cpu: $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), $(nproc) cores;" \
  "memory: $(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo); kernel: $(uname -sr)"
echo "chromium: $("${ZANTHOR_CHROMIUM:-/usr/bin/chromium}" --version 2>/dev/null | head -1); node: $(node --version);" \
  "pagefind: $("$pagefind" --version 2>/dev/null | awk '{ print $2 }')"

now() { echo "${EPOCHREALTIME/[,.]/}"; } # microseconds
seconds_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f s", (b - a) / 1e6 }'; }
size_of() { awk -v b="$(du -sbL "$@" | awk '{ s += $1 } END { print s }')" 'BEGIN { printf "%.1f MiB", b / 1048576 }'; }
info() { # info <root> <pages> <build> <size>
  printf '{ "pages": %s, "build": "%s", "size": "%s" }\n' "$2" "$3" "$4" >"$1/bench-info.json"
}

# Copies a search page next to database.js: every "search*" entry of the
# folder, and the site's style sheet when the page links it.
copy_page() { # copy_page <folder> <root>
  local entry
  for entry in "$1"/search*; do cp -rL "$entry" "$2/"; done
  if grep -q 'href="site/site.css"' "$1/search.html" && [ -f "$1/site/site.css" ]; then
    mkdir -p "$2/site"
    cp "$1/site/site.css" "$2/site/"
  fi
}

mkdir -p "$scratch"
scratch=$(cd "$scratch" && pwd)
pagefind_version=$("$pagefind" --version 2>/dev/null)
contenders=()
for label in "${labels[@]}"; do contenders+=(--contender "$label"); done
contenders+=(--contender pagefind)

for site in "${sites[@]}"; do
  read -r -a names <<<"${folders_of[$site]}"
  echo "== $site: indexing ${names[*]}"

  # zanthor: the documentation folders reached through links in the root,
  # so that the links in database.js are paths under /usr/share/doc.
  index=$scratch/index/$site
  rm -rf "$index"
  mkdir -p "$index"
  for name in "${names[@]}"; do ln -s "$docs/$name" "$index/$name"; done
  start=$(now)
  (cd "$index" && "$program" "${names[@]}" >console.txt)
  build=$(seconds_since "$start")
  tail -n 1 "$index/console.txt" | grep -q '^Completed, [0-9]* index items total added.' || {
    echo "bench/search/run.sh: zanthor did not index $site (see $index/console.txt)" >&2
    exit 1
  }
  count=$(grep -c '^Processing file .*success' "$index/console.txt")
  echo "   zanthor: $count pages in $build, database.js $(size_of "$index/database.js")"
  for i in "${!labels[@]}"; do
    root=$scratch/roots/$site/${labels[$i]}
    rm -rf "$root"
    mkdir -p "$root"
    for name in "${names[@]}"; do ln -s "$docs/$name" "$root/$name"; done
    ln "$index/database.js" "$root/database.js" 2>/dev/null || cp "$index/database.js" "$root/database.js"
    copy_page "${folders[$i]}" "$root"
    info "$root" "$count" "$build" "database.js $(size_of "$root/database.js")"
  done

  # pagefind, over a copy of the same pages; built again only when the
  # documentation or pagefind changed.
  root=$scratch/roots/$site/pagefind
  stamp="$pagefind_version $(dpkg-query -W -f '${Package}=${Version} ' "${package_of[@]}" 2>/dev/null) ${names[*]}"
  if [ ! -f "$root/stamp" ] || [ "$(cat "$root/stamp")" != "$stamp" ]; then
    rm -rf "$root" "$scratch/copy/$site"
    mkdir -p "$root" "$scratch/copy/$site"
    for name in "${names[@]}"; do cp -rL "$docs/$name" "$scratch/copy/$site/"; done
    start=$(now)
    "$pagefind" --site "$scratch/copy/$site" --output-path "$root/pagefind" >"$root/pagefind.log" 2>&1 || {
      echo "bench/search/run.sh: pagefind failed (see $root/pagefind.log)" >&2
      exit 1
    }
    build=$(seconds_since "$start")
    pf_pages=$(sed -n 's/.*Indexed \([0-9]*\) pages.*/\1/p' "$root/pagefind.log" | head -1)
    info "$root" "${pf_pages:-0}" "$build" "pagefind/ $(size_of "$root/pagefind")"
    for name in "${names[@]}"; do ln -s "$docs/$name" "$root/$name"; done
    echo "$stamp" >"$root/stamp"
    rm -rf "$scratch/copy/$site"
  fi
  cp "$here/pagefind-page/search.html" "$root/search.html"
  echo "   pagefind: $(sed -n 's/.*"build": "\([^"]*\)".*/\1/p' "$root/bench-info.json") ($(sed -n 's/.*"pages": \([0-9]*\).*/\1/p' "$root/bench-info.json") pages)"
done

site_args=()
for site in "${sites[@]}"; do site_args+=(--site "$site"); done
node "$here/bench.js" --scratch "$scratch" --rounds "$rounds" ${quick:+--quick} "${site_args[@]}" "${contenders[@]}"
