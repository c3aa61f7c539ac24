#!/usr/bin/env bash
# Builds the fuzz targets of the test preset (clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer; the game library is the
# tests' own) and runs every target for the given number of seconds
# (default 600):
#   bash scripts/fuzz.sh [seconds] [target...]
# Every target runs under libFuzzer's memory limits (2 GB resident, 2 GB in
# one allocation): an input that makes a reader take more is a finding.
# Each target starts from the seeds of build/test/fuzz-seeds/<target>/ and
# the saved regressions of fuzz/regressions/<target>/, and keeps what it
# finds in build/test/fuzz-corpus/<target>/ for the next run. A failing input
# is written to build/test/fuzz-artifacts/<target>/; the script then exits
# non-zero, as it does for a target that does not stop on time (a minute
# after its seconds). FUZZ_JOBS sets how many targets run at the same time
# (default: one per core). FUZZ_TOTAL_SECONDS, when set, replaces the
# seconds by a budget for the whole run, shared among the targets (never
# less than 1 second each; fuzz_tests replays the seeds and saved
# regressions in the test build anyway, the budget is for finding new
# inputs). FUZZ_BUILD_DIR chooses another build folder (configured with the
# test preset).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
build=${FUZZ_BUILD_DIR:-build/test}

bash scripts/setup.sh
. scripts/ccache-env.sh

cmake --preset test -B "$build" >/dev/null
cmake --build "$build" --target fuzz_all -j "${FUZZ_BUILD_JOBS:-$(nproc)}"

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(grep -v '^$' "$build/fuzz-targets.txt")
fi
jobs=${FUZZ_JOBS:-$(nproc)}
if [ -n "${FUZZ_TOTAL_SECONDS:-}" ]; then
  rounds=$(( (${#targets[@]} + jobs - 1) / jobs ))
  seconds=$(( FUZZ_TOTAL_SECONDS / rounds ))
  if [ "$seconds" -lt 1 ]; then seconds=1; fi
fi

mkdir -p "$build/fuzz-logs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_target() {
  local t=$1
  local corpus="$build/fuzz-corpus/$t" artifacts="$build/fuzz-artifacts/$t/"
  local dirs=("$corpus" "$build/fuzz-seeds/$t")
  mkdir -p "$corpus" "$artifacts"
  [ -d "fuzz/regressions/$t" ] && dirs+=("fuzz/regressions/$t")
  # libFuzzer stops itself after its seconds; timeout stops a target that
  # does not (a replay of a large corpus, a hang outside an input).
  timeout -k 10 $((seconds + 60)) "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=10 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$artifacts" "${dirs[@]}" >"$build/fuzz-logs/$t.log" 2>&1
}

declare -A pids=()
failed=()
wait_one() {
  local done_pid="" status=0 name
  wait -n -p done_pid || status=$?
  for name in "${!pids[@]}"; do
    if [ "${pids[$name]}" = "$done_pid" ]; then
      if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        echo "fuzz: $name did not stop on time" >>"$build/fuzz-logs/$name.log"
      fi
      if [ "$status" -ne 0 ]; then failed+=("$name"); fi
      unset "pids[$name]"
    fi
  done
}

echo "fuzz: ${#targets[@]} targets for ${seconds}s each, $jobs at a time"
for t in "${targets[@]}"; do
  while [ "${#pids[@]}" -ge "$jobs" ]; do wait_one; done
  run_target "$t" &
  pids[$t]=$!
done
while [ "${#pids[@]}" -gt 0 ]; do wait_one; done

for t in "${targets[@]}"; do
  runs=$(grep -o "^stat::number_of_executed_units: *[0-9]*" "$build/fuzz-logs/$t.log" | grep -o "[0-9]*$" || echo "?")
  echo "fuzz: $t: $runs runs"
done
if [ ${#failed[@]} -gt 0 ]; then
  for t in "${failed[@]}"; do
    echo "fuzz: $t FAILED (log $build/fuzz-logs/$t.log, input in $build/fuzz-artifacts/$t/)" >&2
    grep -m1 -A30 "did not stop on time\|ERROR:\|runtime error:\|==ERROR\|deadly signal\|out-of-memory\|timeout" "$build/fuzz-logs/$t.log" >&2 || tail -30 "$build/fuzz-logs/$t.log" >&2
  done
  exit 1
fi
echo "fuzz: every target ran clean"
