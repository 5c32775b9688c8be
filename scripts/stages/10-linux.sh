#!/usr/bin/env bash
# The Linux build with warnings as errors, its unit and end-to-end tests.
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/install-deps.sh
# The sources of the locales, from which a test makes a GBK locale of its
# own (it is skipped without them).
if [ ! -e /usr/share/i18n/locales/zh_CN ]; then
  if [ "$(id -u)" -eq 0 ]; then
    scripts/install-deps.sh locales
  else
    echo "note: no locale sources (Debian's package locales): the test of a GBK locale is skipped" >&2
  fi
fi
scripts/build-preset.sh dev
ctest --preset dev -j2
