#!/usr/bin/env bash
# run-limited.sh SECONDS COMMAND [ARGUMENT...]
#
# Runs COMMAND and answers its status. When it is still running after
# SECONDS, every thread of it and of the processes it started has its stack
# printed to standard error (with gdb, where installed; else each thread's
# wait channel), the processes are ended (TERM, then KILL after 30 seconds)
# and the answer is 124, as timeout(1) gives: a test program that hangs then
# says where.
set -u
limit=$1
shift
"$@" &
pid=$!

# The process and its descendants, parents first.
tree() {
  local queue=("$1") at=0 child
  while [ "$at" -lt "${#queue[@]}" ]; do
    for child in $(pgrep -P "${queue[$at]}" 2>/dev/null); do queue+=("$child"); done
    at=$((at + 1))
  done
  echo "${queue[@]}"
}

# Running or stopped, not a zombie waiting to be collected.
alive() {
  local state rest
  [ -r "/proc/$1/stat" ] || return 1
  read -r rest </proc/"$1"/stat 2>/dev/null || return 1
  state=${rest##*) }
  [ "${state:0:1}" != Z ]
}

end=$((SECONDS + limit))
while alive "$pid"; do
  if [ "$SECONDS" -ge "$end" ]; then
    echo "run-limited: still running after $limit s: $*" >&2
    for p in $(tree "$pid"); do
      echo "run-limited: process $p: $(tr '\0' ' ' </proc/"$p"/cmdline 2>/dev/null)" >&2
      if command -v gdb >/dev/null; then
        timeout 60 gdb -p "$p" -batch -nx -q -ex "thread apply all bt 40" </dev/null 2>&1 |
          grep -E '^(Thread|#)' >&2 || true
      else
        for task in /proc/"$p"/task/*; do
          echo "  thread ${task##*/}: $(cat "$task/wchan" 2>/dev/null)" >&2
        done
      fi
    done
    # shellcheck disable=SC2046
    kill -TERM $(tree "$pid") 2>/dev/null
    for _ in $(seq 150); do alive "$pid" || break; sleep 0.2; done
    # shellcheck disable=SC2046
    kill -KILL $(tree "$pid") 2>/dev/null
    wait "$pid" 2>/dev/null
    exit 124
  fi
  sleep 0.2
done
wait "$pid"
