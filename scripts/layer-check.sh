#!/usr/bin/env bash
# The layers read bottom-up: a source of the game includes only headers of
# its own layer or of the layers below it:
#   platform -> core -> files -> gamedata
#     -> the simulation (world, gameserver and the subsystems its frame steps:
#        spells, triggers, chess, ai)
#     -> the engine and its users (engine, gui, particles, sound, net)
#     -> game (with ui/, the interface's texts, fonts and load progress, and
#        menus/, the front end, whose screens set the game control's games
#        up: its settings, game files and start phases), and the scenario
#        editor (editor/, on its own build of the engine and game data;
#        its folders, editor/tools, editor/terrain and
#        editor/triggereditor among them, form one layer above game's
#        libraries, below nothing but tools, fuzz and bench; the trigger
#        editor's data, editor/triggereditor/, includes no header of the
#        class library's shapes, platform/mfc/)
#     -> tools, fuzz, bench
# (folders of one layer may include each other). world/visual/, the visual
# entities that mirror the simulation's entities for the engine to draw, is
# an engine user inside world/ and is checked as a folder of its own.
# engine/world/, the world renderer, sits above the engine and its users:
# it draws the simulation through the engine, and nothing else in the
# engine's layer includes it (the game does). The few sources of
# engine/world/ that the simulation calls (the packed pixel operations of
# the minimap images, the debug entity panel, the grid shape query and the
# entity type set) are checked as the simulation: they include only core/,
# files/ and world/ headers, never the device. Tests
# (any tests/ folder) link the whole game and are not checked.
# The includes that break the order today are listed in
# scripts/layer-exceptions.txt, one a line: "<path or folder prefix> <folder>"
# (a source whose path starts with the prefix may include headers of that
# folder). A new include against the order fails the check; an exception
# that no longer occurs is named, so that it can be taken off the list.
#   bash scripts/layer-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."

toolkit=$(git ls-files --cached --others --exclude-standard -- 'editor/triggereditor/*.h' 'editor/triggereditor/*.cpp' \
  | grep -v '/tests/' \
  | xargs -r grep -H -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"platform/mfc/' || true)
if [ -n "$toolkit" ]; then
  printf 'layer-check: the trigger editor'"'"'s data includes the class library: %s\n' "$toolkit"
  exit 1
fi

git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp' \
  | grep -v -e '^build/' -e '/tests/' \
  | xargs grep -H -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z0-9_]+/' \
  | awk -v exceptions=scripts/layer-exceptions.txt '
    # The folder a path is checked as: its top folder, world/visual,
    # engine/world or the simulation sources of engine/world.
    function layer(path,   top) {
      if (index(path, "world/visual/") == 1) return "world/visual"
      if (path ~ /^engine\/world\/(PackedPixels|DebugEntityPanel|GridShapeQuery|EntityTypeSet)\.(h|cpp)$/)
        return "engine/world/simulation"
      if (index(path, "engine/world/") == 1) return "engine/world"
      top = path; sub(/\/.*/, "", top)
      return top
    }
    BEGIN {
      rank["platform"] = 0; rank["core"] = 1; rank["files"] = 2; rank["gamedata"] = 3
      split("world gameserver spells triggers chess ai", simulation, " ")
      for (i in simulation) rank[simulation[i]] = 4
      split("engine gui particles sound net", users, " ")
      for (i in users) rank[users[i]] = 5
      rank["game"] = 6; rank["ui"] = 6; rank["menus"] = 6; rank["editor"] = 6; rank["tools"] = 7; rank["fuzz"] = 7; rank["bench"] = 7
      rank["world/visual"] = 5
      rank["engine/world/simulation"] = 4
      rank["engine/world"] = 5.5
      n = 0
      while ((getline line < exceptions) > 0) {
        sub(/#.*/, "", line)
        if (split(line, f, " ") != 2) continue
        n++; prefix[n] = f[1]; target[n] = f[2]; used[n] = 0; text[n] = line
      }
      bad = 0
    }
    {
      file = $0; sub(/:.*/, "", file)
      included = $0; sub(/^[^"]*"/, "", included); sub(/".*/, "", included)
      from = layer(file)
      to = layer(included)
      if (!(from in rank) || !(to in rank) || rank[to] <= rank[from]) next
      allowed = 0
      for (i = 1; i <= n; i++) {
        if (target[i] == to && index(file, prefix[i]) == 1) { used[i] = 1; allowed = 1 }
      }
      if (!allowed) {
        printf "layer-check: %s includes \"%s\": %s is a layer above %s\n", file, included, to, from
        bad++
      }
    }
    END {
      for (i = 1; i <= n; i++) {
        if (!used[i]) printf "layer-check: exception no longer needed, take it off %s: %s\n", exceptions, text[i]
      }
      if (bad > 0) {
        printf "layer-check: %d include(s) against the order of the layers\n", bad
        exit 1
      }
      printf "layer-check: the layers read bottom-up (%d known exceptions)\n", n
    }'
