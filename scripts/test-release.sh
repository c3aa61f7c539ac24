#!/usr/bin/env bash
# Builds the tests with the release flags (RelWithDebInfo, no sanitizers:
# the build players get) and runs them.
#
#   scripts/test-release.sh [ctest arguments]
#       every test program: each test in a process of its own under ctest,
#       then each program once as a whole process;
#   VORNA_RELEASE_TESTS="core platform" scripts/test-release.sh
#       only those folders' test programs, each as a whole process.
#
# VORNA_JOBS sets the parallel jobs (default: all processors).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
. scripts/ccache-env.sh
jobs=${VORNA_JOBS:-$(nproc)}
build=build/release-test
cmake --preset release-test >/dev/null
failed=0
programs=()
if [ -n "${VORNA_RELEASE_TESTS:-}" ]; then
  for folder in $VORNA_RELEASE_TESTS; do programs+=("${folder}_tests"); done
  cmake --build --preset release-test -j "$jobs" --target "${programs[@]}"
else
  cmake --build --preset release-test -j "$jobs"
  for program in "$build"/*_tests; do programs+=("$(basename "$program")"); done
  ctest --preset release-test -j "$jobs" "$@" || failed=1
fi
# A whole process per program, in a folder of its own, at most $jobs at once.
root=$PWD
pids=()
names=()
for program in "${programs[@]}"; do
  # A program may live in a subfolder of the build (fuzz/fuzz_tests): its
  # path comes from the build's list of test programs.
  path=$(grep -m1 "/$program\$" "$build/test-programs.txt" || echo "$root/$build/$program")
  (cd "$(mktemp -d)" && "$path" --gtest_brief=1 >"$root/$build/$program.whole.log" 2>&1) &
  pids+=($!)
  names+=("$program")
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 0.2; done
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "test-release: ${names[$i]} failed as one whole process (see $build/${names[$i]}.whole.log)" >&2
    failed=1
  fi
done
exit $failed
