#!/usr/bin/env bash
# Runs a sample of every test program's tests, each test in a process of its
# own from an empty folder, as `ctest` runs them: a test that passes only
# when another one ran before it in the same process (one that opened the
# log, filled a cache, started a subsystem) fails here. The whole-process
# runs of scripts/test.sh never start such a test first.
#   bash scripts/tests-alone.sh [build folder]       (default build/release-test)
# The sample: VORNA_ALONE_COUNT tests of each program (default: 3, and one
# more for every 250 tests it has), chosen by VORNA_ALONE_SEED (default: the
# checked-out commit), so that the sample turns with every commit and a
# failing one repeats. VORNA_JOBS sets the parallel runs (default: all
# processors). A failure names the test and the command that repeats it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release-test}
jobs=${VORNA_JOBS:-$(nproc)}
seed=${VORNA_ALONE_SEED:-$(git rev-parse --short=12 HEAD 2>/dev/null || echo 0)}
source scripts/own-display.sh
root=$PWD
logs=$(cd "$build" && pwd)/alone-logs
rm -rf "$logs"
mkdir -p "$logs"

# The full names of a program's tests, one a line (parameterised ones with
# their instance and index, as --gtest_filter takes them).
list_tests() {
  "$1" --gtest_list_tests | awk '
    /^[^ ]/ { suite = $1; next }
    /^  [^ ]/ && $1 !~ /^DISABLED_/ && suite !~ /^DISABLED_/ { print suite $1 }'
}

# One test alone: its log in $logs, a line on failure.
run_alone() {
  local program=$1 test=$2 log status=0
  log="$logs/$(basename "$program").$(printf '%s' "$test" | tr -c 'A-Za-z0-9._-' '_').log"
  (cd "$(mktemp -d "${TMPDIR:-/tmp}/vorna-alone.XXXXXX")" \
    && with_own_display bash "$root/scripts/run-limited.sh" 300 "$program" "--gtest_filter=$test" >"$log" 2>&1) \
    || status=$?
  # (A run that ran no test passed nothing: a name the filter missed.)
  if [ "$status" -eq 0 ] && ! grep -qE '^\[  (PASSED  \] 1 test\.|SKIPPED \] 1 test,)' "$log"; then status=1; fi
  if [ "$status" -ne 0 ]; then
    echo "tests-alone: $test FAILED alone (exit $status, log $log); it repeats with:"
    echo "tests-alone:   $program --gtest_filter='$test'"
    grep -a -A8 'Failure$' "$log" | head -30 || tail -20 "$log"
    return 1
  fi
}
export -f run_alone with_own_display
export root logs

runs=$logs/runs.txt
: >"$runs"
while IFS= read -r program; do
  [ -n "$program" ] || continue
  mapfile -t tests < <(list_tests "$program")
  [ "${#tests[@]}" -gt 0 ] || continue
  count=${VORNA_ALONE_COUNT:-$((3 + ${#tests[@]} / 250))}
  # A random order fixed by the seed and the program's name.
  printf '%s\n' "${tests[@]}" \
    | shuf -n "$count" --random-source=<(yes "$seed $(basename "$program")") \
    | sed "s|^|$program |" >>"$runs"
done <"$build/test-programs.txt"
echo "tests-alone: $(wc -l <"$runs") tests, each alone, chosen by the seed $seed (VORNA_ALONE_SEED)"
if ! xargs -P "$jobs" -L 1 bash -c 'run_alone "$1" "$2"' _ <"$runs"; then
  echo "tests-alone: a test of the sample failed alone (logs in $logs)" >&2
  exit 1
fi
echo "tests-alone: every test of the sample passed alone"
