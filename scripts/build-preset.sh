#!/usr/bin/env bash
# Configures and builds one CMake preset, only the targets named if any:
#
#   scripts/build-preset.sh dev              the whole dev build
#   scripts/build-preset.sh dev zanthor      the program alone
#
# Each test stage builds what it needs with this, so that any stage runs on
# its own from a fresh clone; when the build is up to date it costs nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

[ $# -ge 1 ] || { echo "usage: scripts/build-preset.sh PRESET [TARGET...]" >&2; exit 2; }
preset=$1
shift
targets=()
for target in "$@"; do targets+=(--target "$target"); done

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j2 "${targets[@]}"
