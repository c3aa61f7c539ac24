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
# The test programs, one path a line, as the configure wrote them (one may
# live in a subfolder of the build: fuzz/fuzz_tests); only the folders asked
# for when VORNA_RELEASE_TESTS names some.
wanted=" ${VORNA_RELEASE_TESTS:-} "
paths=()
programs=()
while IFS= read -r path; do
  [ -n "$path" ] || continue
  program=$(basename "$path")
  if [ -n "${VORNA_RELEASE_TESTS:-}" ] && [[ $wanted != *" ${program%_tests} "* ]]; then continue; fi
  paths+=("$path")
  programs+=("$program")
done <"$build/test-programs.txt"
if [ -n "${VORNA_RELEASE_TESTS:-}" ]; then
  for folder in $VORNA_RELEASE_TESTS; do
    if [[ " ${programs[*]} " != *" ${folder}_tests "* ]]; then
      echo "test-release: no test program for the folder $folder" >&2
      exit 2
    fi
  done
  cmake --build --preset release-test -j "$jobs" --target "${programs[@]}"
else
  cmake --build --preset release-test -j "$jobs"
  ctest --preset release-test -j "$jobs" "$@" || failed=1
fi
# A whole process per program (the longest in shards on many cores,
# scripts/test-runs.sh), in a folder of its own (and on a display of its
# own under scripts/test.sh's Xvfb), at most $jobs at once. The logs,
# gtest's XML reports and each shard's seconds and processor seconds
# (times.txt) are in $build/whole-logs/.
source scripts/own-display.sh
source scripts/test-runs.sh
root=$PWD
logs=$build/whole-logs
rm -rf "$logs"
mkdir -p "$logs"
printf '%s\n' "${paths[@]}" >"$logs/programs.txt"
# One shard, timed; answers its status.
run_release() {
  local path=$1 index=$2 count=$3 tag start=$SECONDS status=0 cpu_ms
  tag=$(shard_tag "$path" "$index" "$count")
  (cd "$(mktemp -d)" && with_shard "$index" "$count" with_own_display bash "$root/scripts/run-limited.sh" 1200 \
    "$path" --gtest_brief=1 "--gtest_output=xml:$root/$logs/$tag.xml" >"$root/$logs/$tag.log" 2>&1) || status=$?
  children_cpu
  echo "$tag $((SECONDS - start)) $(((cpu_ms + 500) / 1000))" >>"$root/$logs/times.txt"
  return $status
}
pids=()
names=()
while read -r path index count; do
  run_release "$path" "$index" "$count" &
  pids+=($!)
  names+=("$(shard_tag "$path" "$index" "$count") $count $index")
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 0.2; done
done < <(test_shards "$logs/programs.txt" "$jobs")
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    read -r tag count index <<<"${names[$i]}"
    log="$logs/$tag.log"
    echo "test-release: $tag failed as one whole process (see $log)" >&2
    if [ "$count" -gt 1 ]; then echo "test-release: it repeats with GTEST_TOTAL_SHARDS=$count GTEST_SHARD_INDEX=$index" >&2; fi
    # Brief output holds only the failures: what failed and the last lines.
    grep -a '^\[  FAILED' "$log" | sort -u | head -20 >&2
    if grep -q '^run-limited:' "$log"; then sed -n '/^run-limited:/,$p' "$log" | head -200 >&2; else tail -60 "$log" >&2; fi
    failed=1
  fi
done
exit $failed
