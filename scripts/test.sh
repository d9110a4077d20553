#!/usr/bin/env bash
# Builds everything and runs every test headless (real-window tests use Xvfb).
# In CI (CI=true), or with QUILLORA_SANITIZERS=1, the sanitizer builds follow,
# each in its own folder: AddressSanitizer with UndefinedBehaviorSanitizer over
# the program and all its tests (build/asan), and ThreadSanitizer over the
# suites where threads meet (build/tsan). A sanitizer report stops the program
# it comes from and fails its test. Arguments go to every ctest run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
QUILLORA_SETUP_TESTS=1 "$root/scripts/setup.sh"
jobs=$(nproc)

# build <folder> [cmake options...]: configures and builds build/<folder>.
build() {
  local folder=$1
  shift
  cmake -S "$root" -B "$root/build/$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLORA_TESTS=ON "$@" >/dev/null
  cmake --build "$root/build/$folder" -j "$jobs"
}

failed=0
build test
(cd "$root/build/test" && ctest --output-on-failure -j "$jobs" --timeout 300 "$@") || failed=1
# The headless suites once more, all in one process and in a shuffled order
# (its seed is printed, to run it again): no test may lean on what an
# earlier one left behind.
seed=$((RANDOM % 99999 + 1))
echo "unit_tests in one process, shuffled with seed $seed"
"$root/build/test/tests/unit_tests" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 || failed=1

if [ "${CI:-}" = true ] || [ "${QUILLORA_SANITIZERS:-0}" = 1 ]; then
  # Halt on the first report; UndefinedBehaviorSanitizer is also built not to recover.
  export ASAN_OPTIONS=halt_on_error=1
  export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/tsan.supp"

  build asan -DQUILLORA_SANITIZE=address,undefined
  (cd "$root/build/asan" && ctest --output-on-failure -j "$jobs" --timeout 300 "$@") || failed=1

  # Only the programs whose tests this build runs (tests/CMakeLists.txt).
  cmake -S "$root" -B "$root/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLORA_TESTS=ON \
    -DQUILLORA_SANITIZE=thread >/dev/null
  cmake --build "$root/build/tsan" -j "$jobs" --target unit_tests window_tests
  (cd "$root/build/tsan" && ctest --output-on-failure -j "$jobs" --timeout 300 "$@") || failed=1
fi
# The fuzz targets run in CI, or on request (QUILLORA_FUZZ=1).
if [ "${CI:-}" = true ] || [ "${QUILLORA_FUZZ:-0}" = 1 ]; then
  "$root/fuzz/run.sh" || failed=1
fi
exit "$failed"
