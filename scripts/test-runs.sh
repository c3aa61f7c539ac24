# Sourced by the test scripts: the processor time of what a shell ran, and
# how the test programs of a whole-process run are cut into shards (gtest's GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX),
# so that the longest program does not run alone at the end (on two cores
# too, where the game's tests weigh more than all the others together),
# while a program whose share is at most one core's is not cut (each shard
# starts the program and its suites' shared fixtures once more).
#
# The weights are the processor seconds of each program's whole run in the
# test build, roughly (scripts/ci-time.sh prints today's); a program not
# listed weighs 30. A program gets ceil(weight * jobs / total weight)
# shards, at most `jobs`: one wherever its share is at most one core's.
declare -A test_weight=(
  [game_tests]=880 [world_tests]=150 [editor_tests]=120 [ai_tests]=60 [tools_tests]=60
  [fuzz_tests]=55 [engine_tests]=55 [menus_tests]=40 [platform_tests]=35 [gui_tests]=30
  [gameserver_tests]=20 [core_tests]=20 [spells_tests]=15 [net_tests]=15 [triggers_tests]=10
  [particles_tests]=10 [sound_tests]=10 [files_tests]=5 [gamedata_tests]=5 [desktop_tests]=5
  [chess_tests]=5 [ui_tests]=5
)

# Prints "<program path> <shard index> <shard count>" for every shard of the
# programs listed in the file (one path a line), the heaviest first, for
# `jobs` parallel runs.
test_shards() {
  local list=$1 jobs=$2 total=0 path name weight count index
  local -a paths=()
  while IFS= read -r path; do
    [ -n "$path" ] || continue
    paths+=("$path")
    name=$(basename "$path")
    total=$((total + ${test_weight[$name]:-30}))
  done <"$list"
  [ "$total" -gt 0 ] || return 0
  for path in "${paths[@]}"; do
    name=$(basename "$path")
    weight=${test_weight[$name]:-30}
    count=$(((weight * jobs + total - 1) / total))
    if [ "$count" -gt "$jobs" ]; then count=$jobs; fi
    if [ "$count" -lt 1 ]; then count=1; fi
    for ((index = 0; index < count; index++)); do printf '%s %s %s %s\n' "$weight" "$path" "$index" "$count"; done
  done | sort -k1,1nr -s | cut -d' ' -f2-
}

# Runs a command with the shard's environment: nothing for a program in
# one piece.
#   with_shard INDEX COUNT COMMAND...
with_shard() {
  local index=$1 count=$2
  shift 2
  if [ "$count" -gt 1 ]; then
    GTEST_TOTAL_SHARDS=$count GTEST_SHARD_INDEX=$index "$@"
  else
    "$@"
  fi
}

# The name of a shard's logs: the program's, with ".<index>" when it is cut.
shard_tag() {
  if [ "$3" -gt 1 ]; then echo "$(basename "$1").$2"; else basename "$1"; fi
}

# Sets `cpu_ms` to the processor time (user and system) of the finished
# child processes of the calling shell, in milliseconds. (`times` in that
# shell itself: a subshell's children are its own.)
children_cpu() {
  local user system minutes rest file="${TMPDIR:-/tmp}/vorna-times.$BASHPID"
  times >"$file"
  { read -r _ _; read -r user system; } <"$file"
  rm -f "$file"
  cpu_ms=0
  for rest in "$user" "$system"; do
    minutes=${rest%%m*}
    rest=${rest#*m}
    rest=${rest%s}
    cpu_ms=$((cpu_ms + (minutes * 60 + 10#${rest%.*}) * 1000 + 10#${rest#*.}))
  done
}
