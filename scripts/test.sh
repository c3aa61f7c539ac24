#!/usr/bin/env bash
# Everything CI checks, in the order CI runs it; exits non-zero on the first
# failure. Each phase starts with a line "ci-phase: <name>"
# (scripts/ci-time.sh times them; docs/ci.md describes them), and the last
# line, "ci-times: ...", gives each phase's seconds:
# - checks: the layers include bottom-up (scripts/layer-check.sh), the sound
#   device layer includes only core/ and platform/ (scripts/device-include-check.sh), and every
#   command README.md and docs/ give still exists (scripts/docs-check.sh);
# - gcc: every header, and every source that the release phase does not
#   compile with g++ anyway, compiled with -fsyntax-only
#   (scripts/gcc-check.sh); a header that a source compiled alone includes
#   first (its own .cpp, mostly) is checked alone by that compilation;
# - alone: every test source compiled on its own with clang's syntax check
#   (scripts/alone-check.sh), as -DCMAKE_UNITY_BUILD=OFF compiles it: the
#   unity batches of the build and release phases could hide a source that
#   leans on the includes of the sources before it (both checks go through
#   the compiler cache, so that a check of unchanged text costs a look-up);
# - build: the test preset (clang, AddressSanitizer and
#   UndefinedBehaviorSanitizer), one build of the game for the tests and the
#   fuzz targets;
# - ctest: the tests that are not in a gtest program (the data recipe, and
#   static_init_check: nothing of ours allocates before main; arguments go
#   to ctest). `ctest --preset test` runs every gtest test in a process of
#   its own too, which CI leaves out: a process start of a sanitizer build
#   costs about 0.4 s, more than most tests;
# - whole: each test program as one whole process from an empty working
#   folder (the longest ones in shards, GTEST_TOTAL_SHARDS, when there are
#   more cores than they would keep busy: scripts/test-runs.sh), with the
#   leak check at exit, shuffled with a fixed seed (the
#   release phase runs them in the written order; VORNA_WHOLE_WRITTEN=1 adds
#   a written-order round here; VORNA_SHUFFLE_SEED tries another seed;
#   VORNA_SHUFFLE_REPEAT=2 runs the shuffled rounds twice in one process, each
#   in its own order, which also shows a test that passes only the first time
#   in a process; a failing order repeats with --gtest_shuffle
#   --gtest_random_seed=N): a test that passes only after, or only before,
#   another shows up in one of them;
# - release: every test program in the release build (scripts/test-release.sh),
#   each as one whole process (sharded as above), a sample of each program's
#   tests each in a process of its own (scripts/tests-alone.sh), and the
#   sample skirmish played by the release game against its pinned output
#   (scripts/skirmish-release.sh), and two copies of it playing the skirmish
#   as a LAN game over 127.0.0.1 (scripts/test-net.sh);
# - fuzz: every fuzz target on its seeds and saved regressions, always,
#   sharing a budget of VORNA_FUZZ_BUDGET seconds among them (by default
#   120; less when the run has less left of CI's limit, VORNA_CI_LIMIT
#   seconds, than the phase's reserve of 900 s and the budget; down to 1 s a
#   target, which still runs every seed and regression), or
#   VORNA_FUZZ_SECONDS each when that is set.
# Each phase's processor time (user and system, of the processes it ran) is
# printed at the end too ("ci-cpu: ..."), and each test program's in the
# logs' times.txt (build/test/whole-logs/, build/release-test/whole-logs/):
# scripts/ci-time.sh sums them up.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# A run's builds take about 15 GB where the clone is; a disk that fills up
# part-way shows only as a linker's "Bus error" (lld writes its output
# through a mapping), so say how much there was at the start.
free_gb=$(df -Pk . | awk 'NR == 2 { print int($4 / 1048576) }')
if [ "${free_gb:-0}" -lt 16 ]; then
  echo "test: only ${free_gb} GB free on this disk; a whole run needs about 15 GB (a full disk fails the links with a bus error)"
fi
. scripts/ccache-env.sh
jobs=$(nproc)

# The OpenGL backend's tests draw on a display: without one, a virtual X
# server is started on a free display number for the run and stopped at
# exit. Without a display they skip with a message. Mesa's software
# rasteriser makes the results the same on every machine.
export LIBGL_ALWAYS_SOFTWARE=1
xvfb_pid=
stop_xvfb() { if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi; }
# Each phase's wall-clock seconds, printed at the end (also after a failure,
# where the last phase is the one that failed): the tail of a CI log shows
# where the time went.
phase_names=()
phase_starts=()
phase_cpus=()
source scripts/test-runs.sh
phase() {
  children_cpu
  phase_names+=("$1")
  phase_starts+=("$SECONDS")
  phase_cpus+=("$cpu_ms")
  echo "ci-phase: $1"
}
phase_times() {
  local i line="" cpus="" end end_cpu
  children_cpu
  for i in "${!phase_names[@]}"; do
    end=${phase_starts[$((i + 1))]:-$SECONDS}
    end_cpu=${phase_cpus[$((i + 1))]:-$cpu_ms}
    line+=" ${phase_names[$i]} $((end - phase_starts[i]))s"
    cpus+=" ${phase_names[$i]} $(((end_cpu - phase_cpus[i] + 500) / 1000))s"
  done
  echo "ci-cpu:$cpus, total $(((cpu_ms + 500) / 1000))s"
  echo "ci-times:$line, total ${SECONDS}s"
}
on_exit() {
  phase_times
  stop_xvfb
}
trap on_exit EXIT
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  for number in $(seq 90 140); do
    if [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ]; then
      Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      for _ in $(seq 50); do
        if [ -e "/tmp/.X11-unix/X$number" ]; then break; fi
        sleep 0.1
      done
      if kill -0 "$xvfb_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$number" ]; then
        export DISPLAY=":$number"
        export VORNA_OWN_DISPLAYS=1
        echo "test: Xvfb on display :$number"
        break
      fi
      xvfb_pid=
    fi
  done
fi

phase checks
bash scripts/layer-check.sh
bash scripts/device-include-check.sh
bash scripts/docs-check.sh

phase gcc
cmake --preset release-test >/dev/null
# The release phase's test programs (all of them) and the game itself (it
# plays the sample skirmish there); g++ compiles their sources there, so
# the gcc phase leaves them out.
release_tests=$(xargs -n 1 basename <build/release-test/test-programs.txt | sed 's/_tests$//' | tr '\n' ' ')
release_programs=(Vorna)
for folder in $release_tests; do release_programs+=("${folder}_tests"); done
mkdir -p build/gcc
# (The test programs' own sources are compiled there in unity batches: the
# sources a batch includes.)
ninja -C build/release-test -t inputs "${release_programs[@]}" | grep -E '\.(cpp|cc|c|cxx)$' \
  | sed "s|^[^/]|$PWD/build/release-test/&|" | while IFS= read -r input; do
      if [[ $input == */Unity/unity_*.cxx ]]; then
        sed -nE 's/^#include "(.*)"$/\1/p' "$input"
      else
        echo "$input"
      fi
    done >build/gcc/release-sources.txt
# Of those, the ones compiled with nothing included before their own text:
# each checks the header it includes first alone (scripts/gcc-check.sh).
ninja -C build/release-test -t commands "${release_programs[@]}" \
  | grep -E ' -c [^ ]+\.(cpp|cc|c)$' | grep -vF ' -include ' | sed -E 's/.* -c //' \
  | sed "s|^[^/]|$PWD/build/release-test/&|" >build/gcc/release-alone.txt
GCC_CHECK_SKIP=build/gcc/release-sources.txt GCC_CHECK_ALONE=build/gcc/release-alone.txt \
  bash scripts/gcc-check.sh

phase alone
bash scripts/alone-check.sh

phase build
cmake --preset test >/dev/null
cmake --build --preset test -j "$jobs"

phase ctest
ctest --preset test -j "$jobs" -LE gtest "$@"

phase whole
rm -rf build/test/whole-logs
mkdir -p build/test/whole-logs
# A fixed order by default, so that a run's outcome does not depend on the
# commit; VORNA_SHUFFLE_SEED tries another (any number from 1 to 99999).
seed=${VORNA_SHUFFLE_SEED:-5833}
echo "whole: shuffled runs use --gtest_random_seed=$seed"
# One shard of a program (the whole program when it is not cut): its log
# and gtest's XML report in build/test/whole-logs/, its seconds and
# processor seconds in times.txt there.
run_whole() {
  local program=$1 order=$2 index=$3 count=$4 tag log folder status=0 flags=() cpu_ms start=$SECONDS
  tag=$(shard_tag "$program" "$index" "$count")
  log="$PWD/build/test/whole-logs/$tag.$order.log"
  flags=("--gtest_output=xml:${log%.log}.xml")
  if [ "$order" != written ]; then flags+=(--gtest_shuffle "--gtest_random_seed=$order" "--gtest_repeat=${VORNA_SHUFFLE_REPEAT:-1}"); fi
  folder=$(mktemp -d "${TMPDIR:-/tmp}/vorna-$tag.XXXXXX")
  (cd "$folder" && ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
    with_shard "$index" "$count" with_own_display bash "$root/scripts/run-limited.sh" 1200 "$program" "${flags[@]}" \
    >"$log" 2>&1) || status=$?
  rm -rf "$folder"
  children_cpu
  echo "$tag.$order $((SECONDS - start)) $(((cpu_ms + 500) / 1000))" >>"$root/build/test/whole-logs/times.txt"
  if [ "$status" -ne 0 ]; then
    echo "whole: $tag ($order order) FAILED (exit $status, log $log)"
    if [ "$count" -gt 1 ]; then echo "whole: it repeats with GTEST_TOTAL_SHARDS=$count GTEST_SHARD_INDEX=$index"; fi
    grep -a '^\[ RUN' "$log" | tail -1 | sed 's/^/whole: the last test started: /'
    grep -a '^\[  FAILED' "$log" | sort -u | head -20
    if grep -q '^run-limited:' "$log"; then sed -n '/^run-limited:/,$p' "$log" | head -200; else tail -40 "$log"; fi
    return 1
  fi
  echo "whole: $tag ($order): $(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$log" | tail -1)," \
    "$((SECONDS - start)) s, processor $(((cpu_ms + 500) / 1000)) s"
}
source scripts/own-display.sh
root=$PWD
export root
export -f run_whole with_own_display with_shard shard_tag children_cpu
# The heaviest programs and shards start first, so that the last minutes
# do not wait on one of them alone.
test_shards build/test/test-programs.txt "$jobs" | while read -r program index count; do
  if [ "${VORNA_WHOLE_WRITTEN:-0}" = 1 ]; then printf '%s written %s %s\n' "$program" "$index" "$count"; fi
  printf '%s %s %s %s\n' "$program" "$seed" "$index" "$count"
done | xargs -P "$jobs" -L 1 bash -c 'run_whole "$1" "$2" "$3" "$4"' _

phase release
# Every test program built as players get the game (release flags, no
# sanitizers): the crash report's stack walks meet the optimiser, and a
# test that leans on the sanitizer's allocator (freed memory kept from
# reuse, say) shows up.
VORNA_RELEASE_TESTS="$release_tests" bash scripts/test-release.sh
# A sample of every program's tests, each test in a process of its own, as
# ctest runs them: a test that passes only after another one (which wrote
# the log's first line, say) fails there. The sample turns with the commit.
bash scripts/tests-alone.sh build/release-test
# The sample skirmish played by the release game gives the pinned output.
bash scripts/skirmish-release.sh
# Two release games play it as a LAN game over 127.0.0.1.
bash scripts/test-net.sh release-test

phase fuzz
if [ -n "${VORNA_FUZZ_SECONDS:-}" ]; then
  bash scripts/fuzz.sh "$VORNA_FUZZ_SECONDS"
else
  # Every target runs its seeds and saved regressions whatever the time;
  # the budget for new inputs (VORNA_FUZZ_BUDGET, 120 s) shrinks to what
  # the run has left of CI's limit (VORNA_CI_LIMIT, 5,400 s) less 900 s
  # kept for this phase's build and replays, down to 0 (then each target
  # gets its 1 s).
  budget=${VORNA_FUZZ_BUDGET:-120}
  left=$((${VORNA_CI_LIMIT:-5400} - 900 - SECONDS))
  if [ "$left" -lt "$budget" ]; then budget=$((left > 0 ? left : 0)); fi
  echo "fuzz: a budget of ${budget}s at ${SECONDS}s into the run"
  FUZZ_TOTAL_SECONDS=$budget bash scripts/fuzz.sh
fi
