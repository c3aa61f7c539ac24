#!/usr/bin/env bash
# Two copies of the game play the sample skirmish as a LAN game over
# 127.0.0.1, headless (docs/formats.md, "Headless runs", the LAN options):
#
#   scripts/test-net.sh [preset]
#
# preset: the build whose game plays (release-test by default, as CI runs
# it; "test" for the sanitizer build). The cases:
# - the LAN game: host (-local 0 -net-host P) and guest (-local 1 -net-join
#   127.0.0.1:P) both exit 0 and their gathering and state lines of frames
#   1 to 900 are equal byte for byte;
# - the host's save at frame 450, continued with -load (one copy, no
#   network, no script), prints the host's state lines of 451 to 900 and
#   its gatherings grow as the host's did (-expect);
# - a forged order (VORNA_TEST_FORGE="300 0" on the guest): the host logs
#   one refusal, kind 11 from the guest's address, slot 1, claimed slot 0;
#   the lines of both copies equal each other and the game without it;
# - the guest killed after its frame 300 line (VORNA_TEST_STOP=300 stops it
#   there, since the copies play 900 frames faster than a watcher polls): the host prints the dropped
#   line within -net-timeout 3000 ms plus 2 s and plays on to frame 900
#   (exit 0);
# - the host killed after its frame 300 line (stopped the same way): the guest prints the
#   lost-host line and exits 1 within the same bound.
# Each copy is stopped by its own process id; a port the host cannot open
# is tried again with another one.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release-test}
. scripts/ccache-env.sh
jobs=${VORNA_JOBS:-$(nproc)}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs" --target Vorna vorna_data >/dev/null
root=$PWD
build=$root/build/$preset
work=$(mktemp -d "${TMPDIR:-/tmp}/vorna-net.XXXXXX")
pids=()
stop_all() {
  local pid
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}
on_exit() {
  stop_all
  # The front-end tour's services (chat server, lobby service) stop here too.
  rm -rf "$work"
}
trap on_exit EXIT
fail() {
  echo "test-net: $*" >&2
  local f
  for f in "$work"/*.err; do
    [ -e "$f" ] || continue
    echo "--- $(basename "$f")" >&2
    grep -v '^GameData\|^MAIN' "$f" | tail -15 >&2
  done
  exit 1
}

# --- The front-end tour's services: the chat server and our lobby service
# on free loopback ports, with their throwaway configuration, certificate
# and account store in "$work" (started here, stopped by their process ids
# in on_exit) belong at this place; the headless cases below need neither.

# The sample skirmish's script cut before frame 440: no order is pending
# at the save of frame 450.
awk '/^[0-9]/ { if ($1 + 0 >= 440) next } { print }' data/scenarios/Skirmish.script >"$work/S.script"
play=(-data "$build/data" -simulate Skirmish.scn -frames 900 -script "$work/S.script" -net-timeout 3000)

# Milliseconds of the wall clock.
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Waits until the file holds a line matching the pattern (grep -E); false
# when the process ended first.
wait_for() {
  local file=$1 pattern=$2 pid=$3
  while ! grep -qE "$pattern" "$file" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || grep -qE "$pattern" "$file" 2>/dev/null || return 1
    sleep 0.05
  done
}
# Waits for the process and sets status to its exit status.
status=0
wait_status() {
  status=0
  wait "$1" 2>/dev/null || status=$?
}

# Starts one game: the host on a free port (another one when the port
# cannot be opened), then the guest. name: the files' prefix; the
# environment of each copy in host_env and guest_env; host_extra: more
# arguments of the host.
host_env=()
guest_env=()
host_extra=()
host_pid=
guest_pid=
start_game() {
  local name=$1 port try
  for try in 1 2 3 4 5 6 7 8; do
    port=$((20000 + (RANDOM * 7 + try * 977) % 40000))
    (cd "$work" && exec env "${host_env[@]}" "$build/Vorna" "${play[@]}" -local 0 -net-host "$port" "${host_extra[@]}" \
      >"$name.host.txt" 2>"$name.host.err") &
    host_pid=$!
    pids+=("$host_pid")
    if wait_for "$work/$name.host.err" 'LAN room is open on port' "$host_pid"; then break; fi
    wait_status "$host_pid"
    grep -q 'cannot be opened' "$work/$name.host.err" || fail "$name: the host did not open its room (exit $status)"
    host_pid=
  done
  [ -n "$host_pid" ] || fail "$name: no free port for the host"
  (cd "$work" && exec env "${guest_env[@]}" "$build/Vorna" "${play[@]}" -local 1 -net-join "127.0.0.1:$port" \
    >"$name.guest.txt" 2>"$name.guest.err") &
  guest_pid=$!
  pids+=("$guest_pid")
}
lines() { grep -E '^[0-9]+ |^state ' "$1" || true; }
check_to_900() {
  [ "$(grep '^state ' "$1" | tail -1 | cut -d: -f1)" = "state 900" ] || fail "$2 did not play to frame 900"
}

# --- The LAN game, with the host's save at frame 450.
host_env=()
guest_env=()
host_extra=(-save-at 450 s.sav)
start_game lan
wait_status "$guest_pid"
[ "$status" -eq 0 ] || fail "lan: the guest exited $status"
wait_status "$host_pid"
[ "$status" -eq 0 ] || fail "lan: the host exited $status"
pids=()
lines "$work/lan.host.txt" >"$work/lan.host.lines"
lines "$work/lan.guest.txt" >"$work/lan.guest.lines"
check_to_900 "$work/lan.host.lines" "lan: the host"
cmp -s "$work/lan.host.lines" "$work/lan.guest.lines" || {
  diff "$work/lan.host.lines" "$work/lan.guest.lines" | head -6 >&2
  fail "lan: the host's and the guest's lines differ"
}
if grep -q 'refused kind' "$work/lan.host.err"; then fail "lan: the host refused a record of the guest"; fi
echo "test-net: lan: host and guest played 900 frames with equal lines ($(wc -l <"$work/lan.host.lines") lines)"

# --- The save continued on one copy.
(cd "$work" && "$build/Vorna" -data "$build/data" -load s.sav -frames 900 -expect lan.host.lines \
  >load.txt 2>load.err) || fail "load: the continued game exited $? (its gatherings grew otherwise than the host's?)"
grep '^state ' "$work/load.txt" >"$work/load.states"
awk '/^state / { split($2, f, ":"); if (f[1] + 0 > 450) print }' "$work/lan.host.lines" >"$work/lan.late.states"
[ -s "$work/load.states" ] || fail "load: no state lines"
cmp -s "$work/load.states" "$work/lan.late.states" || {
  diff "$work/load.states" "$work/lan.late.states" | head -6 >&2
  fail "load: the continued game's state lines differ from the host's of 451 to 900"
}
echo "test-net: load: the host's save of frame 450 continues with the host's lines to 900"

# --- The forged order.
host_env=()
guest_env=(VORNA_TEST_FORGE="300 0")
host_extra=()
start_game forge
wait_status "$guest_pid"
[ "$status" -eq 0 ] || fail "forge: the guest exited $status"
wait_status "$host_pid"
[ "$status" -eq 0 ] || fail "forge: the host exited $status"
pids=()
guest_port=$(sed -nE 's/^simulate: joined .* from port ([0-9]+) as slot 1$/\1/p' "$work/forge.guest.err")
[ -n "$guest_port" ] || fail "forge: the guest did not tell its port"
[ "$(grep -c 'refused' "$work/forge.host.err")" -eq 1 ] || fail "forge: the host's log holds not exactly one refusal"
grep -qx "simulate: net: refused kind 11 from 127.0.0.1:$guest_port (slot 1) for slot 0" "$work/forge.host.err" \
  || fail "forge: the refusal names another kind, address or slot"
lines "$work/forge.host.txt" >"$work/forge.host.lines"
lines "$work/forge.guest.txt" >"$work/forge.guest.lines"
cmp -s "$work/forge.host.lines" "$work/forge.guest.lines" || fail "forge: the host's and the guest's lines differ"
cmp -s "$work/forge.host.lines" "$work/lan.host.lines" || fail "forge: the lines differ from the game without it"
echo "test-net: forge: one refusal (kind 11 from 127.0.0.1:$guest_port, slot 1, for slot 0); the lines stay the game's"

# --- The guest killed after its frame 300 line (it stops itself there,
# however fast the copies play, and is killed while stopped).
host_env=()
guest_env=(VORNA_TEST_STOP=300)
start_game drop
wait_for "$work/drop.guest.txt" '^300 ' "$guest_pid" || fail "drop: the guest ended before frame 300"
kill -9 "$guest_pid"
killed=$(now_ms)
wait_status "$guest_pid"
wait_for "$work/drop.host.err" '^simulate: frame [0-9]+: slot 1 dropped \[0x8004a034\]$' "$host_pid" \
  || fail "drop: the host ended without the dropped line"
took=$(($(now_ms) - killed))
[ "$took" -le 5000 ] || fail "drop: the dropped line came $took ms after the kill (bound 5000 ms)"
wait_status "$host_pid"
pids=()
[ "$status" -eq 0 ] || fail "drop: the host exited $status"
lines "$work/drop.host.txt" >"$work/drop.host.lines"
check_to_900 "$work/drop.host.lines" "drop: the host"
echo "test-net: drop: the host saw slot 1 dropped $took ms after the kill and played on to frame 900"

# --- The host killed after its frame 300 line (stopped there, as above).
host_env=(VORNA_TEST_STOP=300)
guest_env=()
start_game lost
wait_for "$work/lost.host.txt" '^300 ' "$host_pid" || fail "lost: the host ended before frame 300"
kill -9 "$host_pid"
killed=$(now_ms)
wait_status "$host_pid"
wait_status "$guest_pid"
took=$(($(now_ms) - killed))
pids=()
[ "$status" -eq 1 ] || fail "lost: the guest exited $status, not 1"
grep -qx 'simulate: the connection to the host was lost \[0x8004a034\]' "$work/lost.guest.err" \
  || fail "lost: the guest did not print the lost-host line"
[ "$took" -le 5000 ] || fail "lost: the guest ended $took ms after the kill (bound 5000 ms)"
echo "test-net: lost: the guest lost its host and exited 1 $took ms after the kill"
echo "test-net: every LAN case passed ($preset build)"
