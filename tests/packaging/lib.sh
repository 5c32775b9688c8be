# Shared by the package checks: failure reports, the version, and a small
# site with known entries.

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
}

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# The version, from the one place that defines it.
project_version() {
  sed -n 's/^project(zanthor VERSION \([0-9][0-9.]*\).*/\1/p' "$repo_root/CMakeLists.txt"
}

# The search page's files as a package installs them, relative to their
# folder: every file of examples/ under a name that begins with "search",
# and the example site, without an index made from it.
search_page_files() {
  (
    cd "$repo_root/examples" || exit 1
    find search* site -type f ! -name database.js 2>/dev/null | sort
  )
}

# check_search_page <what> <folder>: the folder holds the search page's
# files as the repository has them, and nothing else.
check_search_page() {
  local listed
  listed="$(cd "$2" 2>/dev/null && find . -type f | sed 's|^\./||' | sort)"
  expect_output "$1: files" "$(search_page_files)" "$listed"
  local file differ=()
  while IFS= read -r file; do
    cmp -s "$repo_root/examples/$file" "$2/$file" || differ+=("$file")
  done < <(search_page_files)
  [ ${#differ[@]} -eq 0 ] && pass "$1: the repository's bytes" || fail "$1: differ from examples/: ${differ[*]}"
}

# check_copyright <what> <file>: a copyright file in Debian's
# machine-readable format, with a paragraph for the whole package and one
# for every library under examples/ that brings a licence file.
check_copyright() {
  local file="$2" licence dir first
  if [ ! -f "$file" ]; then
    fail "$1: $file is missing"
    return
  fi
  head -n 1 "$file" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
    pass "$1: format line" || fail "$1: the first line is not the format's URL"
  grep -qx 'Files: \*' "$file" && pass "$1: paragraph for the package" || fail "$1: no 'Files: *' paragraph"
  while IFS= read -r licence; do
    dir="$(dirname "$licence")"
    first="$(grep -m 1 '[^[:space:]]' "$repo_root/examples/$licence" | tr -d '\r' | sed 's/[[:space:]]*$//')"
    if grep -qxF "Files: examples/$dir/*" "$file" && grep -qxF " $first" "$file"; then
      pass "$1: names $dir with its licence"
    else
      fail "$1: no paragraph with the licence of examples/$dir ($licence)"
    fi
  done < <(cd "$repo_root/examples" && find . -mindepth 2 -type f | sed 's|^\./||' |
    grep -E '(^|/)(LICEN[CS]E|COPYING)([.-][A-Za-z0-9-]+)?(\.(txt|md|rst))?$' | sort)
}

# make_site <folder>: <folder>/site with one page at the top and one in a
# sub-folder, and a file that is no page.
make_site() {
  mkdir -p "$1/site/sub"
  printf '<html><body><p>Hello world</p></body></html>\n' >"$1/site/index.htm"
  printf '<h1>About us</h1>\n' >"$1/site/sub/about.html"
  printf '<p>not a page</p>\n' >"$1/site/notes.txt"
}

# The entry block that make_site's pages give, with the folder separator the
# walk uses ($1) in the console and "/" in the links.
site_entries() {
  printf 'KeyString[0]= "Hello world";\r\nKeyLink[0]= "site/index.htm";\r\n'
  printf 'KeyString[1]= "About us";\r\nKeyLink[1]= "site/sub/about.html";\r\n'
}
site_console() {  # site_console <separator> [<prefix of the argument>]
  local s="$1" p="${2:-}"
  printf 'Processing file "%ssite%sindex.htm"...success, 1 index items added for this file.\r\n' "$p" "$s"
  printf 'Processing file "%ssite%ssub%sabout.html"...success, 1 index items added for this file.\r\n' "$p" "$s" "$s"
  printf 'Completed, 2 index items total added.\r\n'
}

# expect_output <what> <expected> <actual>: exact comparison, bytes shown on
# a difference.
expect_output() {
  if [ "$2" == "$3" ]; then
    pass "$1"
  else
    fail "$1"
    echo "--- expected" >&2; printf '%s' "$2" | od -c | head -20 >&2
    echo "--- got" >&2; printf '%s' "$3" | od -c | head -20 >&2
  fi
}

# expect_index <what> <database.js> <entries>: the file holds the entry
# block, and no placeholder is left.
expect_index() {
  local file="$2" entries="$3"
  if [ ! -f "$file" ]; then
    fail "$1: $file was not written"
  elif [[ "$(cat "$file")" != *"$entries"* ]]; then
    fail "$1: $file does not hold the expected entries"
  elif grep -qi -e '\$DataBase\$' -e '\$RecordCount\$' "$file"; then
    fail "$1: $file still holds a placeholder"
  else
    pass "$1"
  fi
}
