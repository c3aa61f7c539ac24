#!/usr/bin/env bash
# Plays the sample skirmish with the game as players get it (release flags,
# no sanitizers) and compares its gathering, state and computer-player lines
# with the pinned output that the test build's skirmish test holds: both
# builds must play the same game. Then the two computer players play each
# other for the whole 18,000 frames (the test build plays the first 6,000,
# game/tests/data/SkirmishDuel.expected: the release game's first 6,000
# must equal them), saved at 9,000 (the strategic army out) and 13,500;
# each save, the run's file and the game's saved game, continued in a new
# process must repeat every line after it (-expect) and end with every
# entity as the whole run ended. The same game with the seeds 2 and 3 must
# play to its end alike in two processes with no computer player's
# exception.
#
#   scripts/skirmish-release.sh
#
# VORNA_JOBS sets the parallel jobs (default: all processors).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
. scripts/ccache-env.sh
jobs=${VORNA_JOBS:-$(nproc)}
build=build/release-test
pinned=game/tests/data/Skirmish.expected
cmake --preset release-test >/dev/null
cmake --build --preset release-test -j "$jobs" --target Vorna vorna_data
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
root=$PWD
if ! (cd "$out" && "$root/$build/Vorna" -data "$root/$build/data" -simulate Skirmish.scn -frames 3000 \
  -script "$root/data/scenarios/Skirmish.script" >run.txt 2>run.err); then
  echo "skirmish-release: the release game failed to play the skirmish:" >&2
  tail -20 "$out/run.err" >&2
  exit 1
fi
grep -E '^[0-9]+ |^state |^ai |^army ' "$out/run.txt" >"$out/lines.txt" || true
if ! diff -q "$out/lines.txt" "$pinned" >/dev/null; then
  echo "skirmish-release: the release build's skirmish differs from $pinned:" >&2
  diff "$out/lines.txt" "$pinned" | head -20 >&2
  exit 1
fi
echo "skirmish-release: the release build plays the pinned skirmish ($(wc -l <"$pinned") lines)"

duel_pinned=game/tests/data/SkirmishDuel.expected
duel() { # <folder> <extra options...>: the AI-against-AI game in the folder
  local folder=$1
  shift
  mkdir -p "$out/$folder"
  if ! (cd "$out/$folder" && "$root/$build/Vorna" -data "$root/$build/data" "$@" >run.txt 2>run.err); then
    echo "skirmish-release: the release game failed to play the computer players' game ($*):" >&2
    tail -20 "$out/$folder/run.err" >&2
    exit 1
  fi
  grep -E '^[0-9]+ |^state |^ai |^army ' "$out/$folder/run.txt" >"$out/$folder/lines.txt" || true
}
duel whole -simulate Skirmish.scn -frames 18000 -ai 0 -armies -entities whole.entities \
  -save-at 9000 at9000.sav -save-at 13500 at13500.sav -out .
if ! head -n "$(wc -l <"$duel_pinned")" "$out/whole/lines.txt" | diff -q - "$duel_pinned" >/dev/null; then
  echo "skirmish-release: the release build's computer players' game differs from $duel_pinned:" >&2
  head -n "$(wc -l <"$duel_pinned")" "$out/whole/lines.txt" | diff - "$duel_pinned" | head -20 >&2
  exit 1
fi
for save in at9000.sav at9000.game.sav at13500.sav at13500.game.sav; do
  duel "$save.d" -load "$out/whole/$save" -frames 18000 -armies -expect "$out/whole/lines.txt" -entities continued.entities
  if ! diff -q "$out/$save.d/continued.entities" "$out/whole/whole.entities" >/dev/null; then
    echo "skirmish-release: continued from $save, the entities end otherwise than in the whole game:" >&2
    diff "$out/$save.d/continued.entities" "$out/whole/whole.entities" | head -20 >&2
    exit 1
  fi
done
for seed in 2 3; do
  duel "seed$seed" -simulate Skirmish.scn -frames 18000 -ai 0 -armies -seed "$seed"
  duel "seed$seed-again" -simulate Skirmish.scn -frames 18000 -ai 0 -armies -seed "$seed" -expect "$out/seed$seed/lines.txt"
  if grep -q AIException "$out/seed$seed/run.err" || grep '^ai ' "$out/seed$seed/lines.txt" | grep -qv ' exceptions 0$'; then
    echo "skirmish-release: with the seed $seed a computer player raised an exception:" >&2
    grep -m3 AIException "$out/seed$seed/run.err" >&2 || grep '^ai ' "$out/seed$seed/lines.txt" | grep -v -m3 ' exceptions 0$' >&2
    exit 1
  fi
done
echo "skirmish-release: the computer players' game plays 18,000 frames as pinned, continues exactly from 9,000 and 13,500, and alike with the seeds 2 and 3"
