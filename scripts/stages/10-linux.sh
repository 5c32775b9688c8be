#!/usr/bin/env bash
# The Linux build with warnings as errors, its unit and end-to-end tests.
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/install-deps.sh
scripts/build-preset.sh dev
ctest --preset dev -j2
