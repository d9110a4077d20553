#!/usr/bin/env bash
# Builds everything and runs every test headless (real-window tests use Xvfb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
QUILLORA_SETUP_TESTS=1 "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLORA_TESTS=ON >/dev/null
cmake --build "$root/build/test" -j "$(nproc)"
cd "$root/build/test"
ctest --output-on-failure -j "$(nproc)" --timeout 300 "$@"
# The fuzz targets run in CI, or on request (QUILLORA_FUZZ=1).
if [ "${CI:-}" = true ] || [ "${QUILLORA_FUZZ:-0}" = 1 ]; then
  "$root/fuzz/run.sh"
fi
