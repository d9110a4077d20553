#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) and
# runs every one of them at the same time for a bounded time, each from its
# committed corpus. New inputs go to build/fuzz/work, never into the corpus.
# QUILLORA_FUZZ_SECONDS sets the time (default 60 s per target).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
seconds="${QUILLORA_FUZZ_SECONDS:-60}"

cxx=""
for candidate in clang++-16 clang++; do
  if command -v "$candidate" >/dev/null 2>&1; then cxx=$(command -v "$candidate"); break; fi
done
if [ -z "$cxx" ]; then echo "fuzz: no clang++ found (scripts/setup.sh installs clang-16)" >&2; exit 1; fi

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
# The build speaks only when it fails.
if ! cmake --build "$build" -j 8 >"$build/build.log" 2>&1; then
  echo "fuzz: the targets did not build; the build log ends:" >&2
  tail -n 40 "$build/build.log" >&2
  exit 1
fi

mapfile -t targets < <(grep -v '^$' "$build/targets.txt")
mkdir -p "$build/work" "$build/artifacts" "$build/logs"
declare -A pids
for name in "${targets[@]}"; do
  mkdir -p "$build/work/$name" "$root/fuzz/corpus/$name"
  "$build/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$build/artifacts/$name-" \
    "$build/work/$name" "$root/fuzz/corpus/$name" >"$build/logs/$name.log" 2>&1 &
  pids[$name]=$!
done

failed=0
for name in "${targets[@]}"; do
  if wait "${pids[$name]}"; then
    echo "fuzz: $name: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$build/logs/$name.log" | tail -1)"
  else
    failed=1
    echo "fuzz: $name FAILED; its log ends:" >&2
    tail -n 40 "$build/logs/$name.log" >&2
  fi
done
exit $failed
