#!/usr/bin/env bash
# The Windows program: the mingw-w64 cross build with warnings as errors,
# its unit tests under wine, and the end-to-end suite of the Linux build
# (stage 10) run against zanthor.exe under wine, with the Windows
# expectations. The wine prefix is made inside build/mingw on first use,
# with no window and no network.
set -euo pipefail
cd "$(dirname "$0")/../.."

needs=(x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix wine:wine)
# Debian keeps the 64-bit loader out of the PATH.
[ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null 2>&1 || needs+=(wine64)
scripts/install-deps.sh "${needs[@]}"
# The Japanese locale: under it wine takes the double-byte ANSI code page
# 932, for the test of such a code page (skipped where the locale is missing
# and cannot be made here).
if ! locale -a 2>/dev/null | grep -qx 'ja_JP.utf8'; then
  if [ "$(id -u)" -eq 0 ]; then
    [ -e /usr/share/i18n/locales/ja_JP ] || scripts/install-deps.sh locales
    localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
  else
    echo "note: no locale ja_JP.UTF-8 (localedef -i ja_JP -f UTF-8 ja_JP.UTF-8 as root): its test is skipped" >&2
  fi
fi

# The end-to-end suite is a Linux program, built by the Linux build (up to
# date after stage 10, when this costs nothing).
scripts/build-preset.sh dev zanthor zanthor_e2e_tests

unset DISPLAY
cmake --preset mingw -DZANTHOR_LINUX_BUILD_DIR="$PWD/build/dev"
cmake --build --preset mingw -j2
ctest --preset mingw -j2
