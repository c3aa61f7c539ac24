#!/usr/bin/env bash
# Measures the CI run as a small CI machine sees it: fresh clones of the
# committed HEAD (or of the given commit), each running .ci/run on 2 cores
# (taskset, and `nproc` answering 2), first with an empty compiler cache of
# its own, then with the cache that first run left (what a previous build of
# the same main leaves). Prints the minutes and processor minutes of every
# phase of both runs, where the processor time went (the test programs and
# their heaviest suites) and the load of the machine before and after, since
# other work on the machine distorts the figures.
#   bash scripts/ci-time.sh [commit]
# CI_TIME_CPUS chooses the cores (default 0,1; "all": every core of the
# machine at hand, nproc as it is); CI_TIME_RUNS the runs, in order (default
# "empty warm"; "warm" alone uses CI_TIME_CACHE as it stands);
# CI_TIME_CACHE the compiler cache of the runs (default: a new folder beside
# the clones), CI_TIME_DATA_CACHE the sample data set's (default: the
# compiler cache's name with ".data"); CI_TIME_DIR the folder of the clones (default: a new one in
# $TMPDIR, removed afterwards unless CI_TIME_KEEP=1).
set -euo pipefail
cd "$(dirname "$0")/.."
commit=$(git rev-parse "${1:-HEAD}")
cpus=${CI_TIME_CPUS:-0,1}
runs=${CI_TIME_RUNS:-empty warm}
work=${CI_TIME_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/vorna-ci-time.XXXXXX")}
mkdir -p "$work"
# mktemp makes the folder for its owner only; a test runs a tool as an
# ordinary user, who must reach the clone's build as CI's folder lets it.
chmod 755 "$work"
if [ "${CI_TIME_KEEP:-0}" != 1 ] && [ -z "${CI_TIME_DIR:-}" ]; then
  trap 'rm -rf "$work"' EXIT
fi
cache=${CI_TIME_CACHE:-$work/ccache}
# The data set's cache (scripts/data-cache.sh) goes with the compiler cache.
data_cache=${CI_TIME_DATA_CACHE:-$cache.data}
mkdir -p "$cache" "$data_cache"

# The cores: taskset keeps the run on them, and a `nproc` ahead on the PATH
# answers their number to every script that asks (coreutils' own nproc
# follows the affinity too; this one also ignores OMP_NUM_THREADS and the
# like).
mkdir -p "$work/bin"
if [ "$cpus" = all ]; then
  pin=()
  count=$(nproc)
else
  pin=(taskset -c "$cpus")
  count=$("${pin[@]}" nproc)
  printf '#!/bin/sh\necho %s\n' "$count" >"$work/bin/nproc"
  chmod 755 "$work/bin/nproc"
fi
echo "ci-time: $(git log -1 --format='%h %s' "$commit")"
echo "ci-time: cores $cpus ($count), runs: $runs, compiler cache $cache, clones in $work"

# The minutes of a "<name> <seconds>s" list (the ci-times and ci-cpu lines).
declare -A wall cpu
phases=()
measure() {
  local run=$1 clone=$work/$1/clone log=$work/$1/ci.log status=0 begin end line name value kind
  rm -rf "$work/$run"
  mkdir -p "$work/$run"
  if [ "$run" = empty ]; then
    rm -rf "$cache" "$data_cache"
    mkdir -p "$cache" "$data_cache"
  fi
  git clone -q --no-checkout "$PWD" "$clone"
  git -C "$clone" checkout -q --detach "$commit"
  echo "ci-time: $run: load before $(cut -d' ' -f1-3 /proc/loadavg), log $log"
  begin=$SECONDS
  # (A cache large enough for every build of the run: nothing is evicted.)
  (cd "$clone" && CI=true CCACHE_DIR="$cache" CCACHE_MAXSIZE=40G VORNA_DATA_CACHE="$data_cache" PATH="$work/bin:$PATH" \
    "${pin[@]}" bash .ci/run </dev/null) \
    >"$log" 2>&1 || status=$?
  end=$SECONDS
  echo "ci-time: $run: load after $(cut -d' ' -f1-3 /proc/loadavg), $((end - begin)) s, exit $status"
  for kind in times cpu; do
    line=$(grep -a "^ci-$kind:" "$log" | tail -1 | cut -d: -f2- | tr ',' ' ')
    set -- $line
    while [ $# -ge 2 ]; do
      name=$1
      value=${2%s}
      if [ "$kind" = times ]; then wall[$run.$name]=$value; else cpu[$run.$name]=$value; fi
      if [[ " ${phases[*]} " != *" $name "* ]]; then phases+=("$name"); fi
      shift 2
    done
  done
  if [ "$status" -ne 0 ]; then
    echo "ci-time: $run: the run FAILED (exit $status); the end of its log:" >&2
    tail -40 "$log" >&2
  fi
  where "$run" "$clone"
  # A run's builds take about 11 GB: gone before the next run starts,
  # unless they are to be kept (the caches stay).
  if [ "${CI_TIME_KEEP:-0}" != 1 ]; then rm -rf "$clone/build"; fi
  return $status
}

# Where a run's processor time went: its test programs (whole and release
# phases, each shard) and the heaviest suites of gtest's reports.
where() {
  local run=$1 clone=$2 folder xml program
  for folder in build/test/whole-logs build/release-test/whole-logs; do
    [ -f "$clone/$folder/times.txt" ] || continue
    echo "ci-time: $run: $folder: the test programs by processor seconds (seconds, processor seconds):"
    sort -k3,3nr "$clone/$folder/times.txt" | awk '{ printf "ci-time:   %-28s %6d %6d\n", $1, $2, $3; s += $3 }
      END { printf "ci-time:   %-28s %6s %6d\n", "all", "", s }'
    echo "ci-time: $run: $folder: the 15 heaviest suites (seconds as gtest counts them, tests):"
    for xml in "$clone/$folder"/*.xml; do
      [ -f "$xml" ] || continue
      program=$(basename "$xml" .xml)
      grep -o '<testsuite name="[^"]*" tests="[0-9]*"[^>]* time="[0-9.]*"' "$xml" \
        | sed -E 's/<testsuite name="([^"]*)" tests="([0-9]*)".* time="([0-9.]*)"/\3 \2 \1/' \
        | sed "s|\$| ${program%%.*}|"
    done | awk '{ t[$4 " " $3] += $1; n[$4 " " $3] += $2 } END { for (k in t) printf "%.1f %d %s\n", t[k], n[k], k }' \
      | sort -k1,1nr | head -15 | awk '{ printf "ci-time:   %-16s %-52s %7.1f %4d\n", $3, $4, $1, $2 }'
  done
}

failed=0
for run in $runs; do
  measure "$run" || failed=1
done

# The table of docs/ci.md: minutes and processor minutes of each phase.
header="| phase |"
rule="|---|"
for run in $runs; do
  case $run in
    empty) label="(b) empty cache" ;;
    warm) label="(a) warm cache" ;;
    *) label=$run ;;
  esac
  header+=" $label: minutes | processor minutes |"
  rule+="---|---|"
done
echo
echo "$header"
echo "$rule"
for name in "${phases[@]}"; do
  row="| $name |"
  for run in $runs; do
    row+=" $(awk -v s="${wall[$run.$name]:-}" 'BEGIN { if (s == "") print "-"; else printf "%.1f", s / 60 }') |"
    row+=" $(awk -v s="${cpu[$run.$name]:-}" 'BEGIN { if (s == "") print "-"; else printf "%.1f", s / 60 }') |"
  done
  echo "$row"
done
exit $failed
