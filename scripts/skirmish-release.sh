#!/usr/bin/env bash
# Plays the sample skirmish with the game as players get it (release flags,
# no sanitizers) and compares its gathering, state and computer-player lines
# with the pinned output that the test build's skirmish test holds: both
# builds must play the same game.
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
