#!/usr/bin/env bash
# Measures the CI run as a small CI machine sees it: a fresh clone of the
# committed HEAD (or of the given commit), .ci/run on 2 cores with the
# compiler cache switched off. Prints the minutes of each phase (the lines
# "ci-phase: <name>" that the test command prints) and the load of the
# machine before and after, since other work on the machine distorts the
# figures.
#   bash scripts/ci-time.sh [commit]
# CI_TIME_CPUS chooses the cores (default 0,1); CI_TIME_DIR the folder of
# the clone (default: a new one in $TMPDIR, removed afterwards unless
# CI_TIME_KEEP=1).
set -euo pipefail
cd "$(dirname "$0")/.."
commit=$(git rev-parse "${1:-HEAD}")
cpus=${CI_TIME_CPUS:-0,1}
work=${CI_TIME_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/vorna-ci-time.XXXXXX")}
mkdir -p "$work"
# mktemp makes the folder for its owner only; a test runs a tool as an
# ordinary user, who must reach the clone's build as CI's folder lets it.
chmod 755 "$work"
if [ "${CI_TIME_KEEP:-0}" != 1 ] && [ -z "${CI_TIME_DIR:-}" ]; then
  trap 'rm -rf "$work"' EXIT
fi

git clone -q --no-checkout "$PWD" "$work/clone"
git -C "$work/clone" checkout -q --detach "$commit"
log="$work/ci.log"
echo "ci-time: $(git log -1 --format='%h %s' "$commit")"
echo "ci-time: cores $cpus, clone in $work/clone, log $log"
echo "ci-time: load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# Every line of the run with the time it arrived; before each phase line the
# processor time the run has used so far (its finished processes, in clock
# ticks), and at the end the whole run's processor time.
status=0
begin=$EPOCHREALTIME
(
  cd "$work/clone"
  CCACHE_DISABLE=1 taskset -c "$cpus" bash .ci/run &
  echo $! >"$work/run.pid"
  run_status=0
  wait $! || run_status=$?
  times >"$work/times.txt"
  echo "ci-cpu-total: $(tail -1 "$work/times.txt")"
  exit $run_status
) 2>&1 | while IFS= read -r line; do
  if [[ $line == "ci-phase: "* ]]; then
    stat=$(cat /proc/"$(cat "$work/run.pid")"/stat 2>/dev/null || true)
    stat=${stat##*) }
    read -r -a fields <<<"$stat"
    printf '%s ci-cpu: %s\n' "$EPOCHREALTIME" "$(( ${fields[13]:-0} + ${fields[14]:-0} ))"
  fi
  printf '%s %s\n' "$EPOCHREALTIME" "$line"
done >"$log" || status=$?
end=$EPOCHREALTIME
echo "ci-time: load after: $(cut -d' ' -f1-3 /proc/loadavg)"

# From each phase line to the next one (or the end); what comes before the
# first is set-up. "cpu" is the processor time of the phase: on 2 cores that
# are not shared, the phase takes at least half of it.
awk -v begin="$begin" -v end="$end" -v hz="$(getconf CLK_TCK)" '
  function seconds(text,   parts, n, total, i) {
    n = split(text, parts, /[ms]/); total = 0
    for (i = 1; i + 1 <= n; i += 2) total += parts[i] * 60 + parts[i + 1]
    return total
  }
  BEGIN { name = "setup"; since = begin; cpu = 0; cpu_since = 0 }
  $2 == "ci-cpu:" { cpu = $3 / hz }
  $2 == "ci-phase:" {
    times[++n] = $1 - since; names[n] = name; cpus[n] = cpu - cpu_since
    name = $3; for (i = 4; i <= NF; i++) name = name " " $i
    since = $1; cpu_since = cpu
  }
  $2 == "ci-cpu-total:" { total_cpu = seconds($3) + seconds($4) }
  END {
    times[++n] = end - since; names[n] = name; cpus[n] = total_cpu - cpu_since
    for (i = 1; i <= n; i++)
      printf "ci-time: %-12s %6.1f min   cpu %6.1f min\n", names[i], times[i] / 60, cpus[i] / 60
    printf "ci-time: %-12s %6.1f min   cpu %6.1f min\n", "total", (end - begin) / 60, total_cpu / 60
  }' "$log"
grep -E "tests passed|tests failed" "$log" | cut -d' ' -f2- | sed 's/^/ci-time: /' || true
if [ "$status" -ne 0 ]; then
  echo "ci-time: the run FAILED (exit $status); the end of its log:" >&2
  tail -40 "$log" | cut -d' ' -f2- >&2
  exit "$status"
fi
