#!/usr/bin/env bash
# Builds Quillora (Release) and runs it with the PDF paths given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" --target quillora -j "$(nproc)"
exec "$root/build/release/quillora" "$@"
