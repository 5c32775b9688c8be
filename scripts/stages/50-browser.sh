#!/usr/bin/env bash
# The search page: the template's search function under node, on indexes
# that the dev build writes, then the example site's search page in
# headless chromium. Runs the program of the dev build, built here if it is
# not up to date (or ZANTHOR_PROGRAM); leaves the example index in
# examples/database.js and a screenshot in build/browser/.
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/install-deps.sh chromium:chromium npm:npm

export ZANTHOR_PROGRAM="${ZANTHOR_PROGRAM:-build/dev/zanthor}"
export ZANTHOR_BROWSER_OUT="${ZANTHOR_BROWSER_OUT:-build/browser}"
if [ "$ZANTHOR_PROGRAM" = build/dev/zanthor ]; then
  scripts/build-preset.sh dev zanthor
elif [ ! -x "$ZANTHOR_PROGRAM" ]; then
  echo "no program at $ZANTHOR_PROGRAM" >&2
  exit 1
fi

(cd tests/browser && npm ci --no-audit --no-fund --loglevel=error)
(cd examples && "../$ZANTHOR_PROGRAM" site >/dev/null)

node --test tests/node/search.test.js
node --test tests/browser/search.test.js
