#!/usr/bin/env bash
# Everything CI checks, in the order CI runs it; exits non-zero on the first
# failure. Each phase starts with a line "ci-phase: <name>"
# (scripts/ci-time.sh times them):
# - gcc: every source and header compiled with -fsyntax-only
#   (scripts/gcc-check.sh);
# - build: the test preset (clang, AddressSanitizer and
#   UndefinedBehaviorSanitizer), one build of the game for the tests and the
#   fuzz targets;
# - ctest: every test in a process of its own (arguments go to ctest);
# - whole: each test program once as one whole process, from an empty
#   working folder;
# - release: the core's and platform's test programs in the release build
#   (scripts/test-release.sh), each as one whole process;
# - fuzz: every fuzz target on its seeds and saved regressions, sharing a
#   budget of VORNA_FUZZ_BUDGET seconds (default 120) among them, or
#   VORNA_FUZZ_SECONDS each when that is set.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
. scripts/ccache-env.sh
jobs=$(nproc)

echo "ci-phase: gcc"
bash scripts/gcc-check.sh

echo "ci-phase: build"
cmake --preset test >/dev/null
cmake --build --preset test -j "$jobs"

echo "ci-phase: ctest"
ctest --preset test -j "$jobs" "$@"

echo "ci-phase: whole"
mkdir -p build/test/whole-logs
run_whole() {
  local program=$1 name log folder status=0
  name=$(basename "$program")
  log="$PWD/build/test/whole-logs/$name.log"
  folder=$(mktemp -d "${TMPDIR:-/tmp}/vorna-$name.XXXXXX")
  (cd "$folder" && ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 "$program" --gtest_brief=1 >"$log" 2>&1) || status=$?
  rm -rf "$folder"
  if [ "$status" -ne 0 ]; then
    echo "whole: $name FAILED (exit $status, log $log)"
    tail -40 "$log"
    return 1
  fi
  echo "whole: $name: $(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$log" | head -1)"
}
export -f run_whole
grep -v '^$' build/test/test-programs.txt | xargs -P "$jobs" -I{} bash -c 'run_whole "$1"' _ {}

echo "ci-phase: release"
# The core's and platform's tests built as players get the game (release
# flags, no sanitizers): the crash report's stack walks meet the optimiser.
VORNA_RELEASE_TESTS="core platform" bash scripts/test-release.sh

echo "ci-phase: fuzz"
if [ -n "${VORNA_FUZZ_SECONDS:-}" ]; then
  bash scripts/fuzz.sh "$VORNA_FUZZ_SECONDS"
else
  FUZZ_TOTAL_SECONDS=${VORNA_FUZZ_BUDGET:-120} bash scripts/fuzz.sh
fi
