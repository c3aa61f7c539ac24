#!/usr/bin/env bash
# Measures which reader functions the fuzz corpus of each target reaches:
#   bash scripts/fuzz-coverage.sh [target...]
# Builds the fuzz targets with clang's source coverage (no sanitizers, build
# folder build/fuzz-coverage), runs each target once over its seeds and what
# the fuzzer has kept (build/test/fuzz-seeds and build/test/fuzz-corpus, as
# scripts/fuzz.sh leaves them; run it first) and its saved regressions,
# and prints per target every function of its reader sources with the
# number of times it ran. A reader function (a name with Read, Load, Parse,
# Scan, Open, Measure, Fill, Check, Walk, ForEach, Collect or Take in it,
# lambdas inside one included) that never ran is marked NOT REACHED, and the
# script then exits 1; functions that only open a file by path (their bytes
# go to the readers fuzzed here) and the few listed per target are not
# required.
# FUZZ_COVERAGE_BUILD_DIR chooses the build folder, FUZZ_BUILD_JOBS the
# build's parallel jobs (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_COVERAGE_BUILD_DIR:-build/fuzz-coverage}
fuzz_build=${FUZZ_BUILD_DIR:-build/test}
corpus_root=$fuzz_build/fuzz-corpus

# The sources of the readers each target is there for.
declare -A sources=(
  [map_chunk]="world/map/MapChunk.cpp world/map/MapObjectLists.cpp world/terrain/TerrainChunk.cpp"
  [building_base]="gamedata/tables/BuildingBaseTable.cpp"
  [scenario]="world/scenario/Scenario.cpp world/scenario/ScenarioChunks.cpp world/scenario/ScenarioPackage.cpp"
  [scenario_attached]="world/scenario/ScenarioPackage.cpp world/scenario/ScenarioChunks.cpp world/scenario/Scenario.cpp"
  [scenario_preview]="world/scenario/ScenarioPreview.cpp"
  [scenario_texts]="world/scenario/ScenarioTexts.cpp world/scenario/PackageSource.cpp"
  [quick_info]="world/scenario/QuickInfo.cpp"
  [range_vector_cache]="world/shapes/RangeVector.cpp"
  [game_rules]="gameserver/rules/SuperWeapons.cpp gameserver/rules/CaptureTheFlag.cpp"
  [special_shapes]="world/shapes/ShapeFiles.cpp world/math/DataTextReader.cpp"
  [self_destruct_record]="world/attributes/combat/SelfDestruct.cpp spells/damage/StandardHpModify.cpp"
  [attack_record]="world/attributes/combat/AttackPart.cpp"
  [harvest_records]="world/attributes/harvest/OnGather.cpp world/attributes/harvest/Harvest.cpp"
  [garrison_records]="world/attributes/garrison/GarrisonTarget.cpp world/attributes/garrison/OnGarrison.cpp"
  [build_records]="world/attributes/building/OnBuild.cpp world/attributes/building/BuildController.cpp"
  [visibility_layer]="gameserver/grid/MapGrid.cpp"
  [simulation_save]="game/SimulationSave.cpp"
  [simulation_script]="game/SimulationScript.cpp"
  [die_records]="world/attributes/death/DiePart.cpp world/attributes/control/OnTrigger.cpp"
  [visual_entity_control]="world/visual/W3EntityControl.cpp world/visual/W3EntityRecord.cpp world/visual/W3EntityIdMap.cpp world/visual/W3EntityDummy.cpp world/visual/W3ObjectUses.cpp"
  [production_records]="world/attributes/production/ProductionQueue.cpp"
  [entity_section]="world/entities/EntitySave.cpp"
  [static_light_state]="world/lights/StaticLightControl.cpp"
  [weather_entry]="world/map/MapEnvironment.cpp"
  [players_entry]="game/players/PlayerStore.cpp"
  [compact_player]="game/players/PlayerCompact.cpp"
  [server_statistics]="gameserver/players/PlayerServerStatistics.cpp"
  [start_params]="game/session/GameControl.cpp game/players/PlayerCompact.cpp"
  [move_record]="world/attributes/movement/MoveSave.cpp world/areas/AreaLoadOrder.cpp"
  [game_server_state]="gameserver/pathfinder/SectorGraphSave.cpp gameserver/grid/ClearanceSave.cpp"
  [saved_view_sections]="world/attributes/combat/TargetingCache.cpp world/attributes/sight/SightExplorationSave.cpp"
  [sight_record]="world/attributes/sight/SightPart.cpp"
  [gui_layout]="gui/GuiLayout.cpp gui/GuiClassFactory.cpp"
  [gui_font_definitions]="gui/GuiFontResources.cpp gui/GuiFont.cpp"
  [gui_text]="gui/GuiText.cpp core/containers/Utf8Decode.cpp"
  [trigger_section]="triggers/elements/TriggerElement.cpp triggers/elements/TriggerConditions.cpp triggers/TriggerSavedLists.cpp"
  [trigger_line]="triggers/elements/ParamCursor.cpp triggers/elements/TriggerLineParser.cpp triggers/elements/TriggerRegistry.cpp triggers/elements/ConstantValues.cpp"
  [text_table]="files/TextTable.cpp ui/UiTextTable.cpp"
  [profile]="game/profile/PlayerProfile.cpp game/profile/CampaignProgress.cpp"
  [crash_package]="game/periphery/CrashPackageReader.cpp"
  [trigger_text]="triggers/ScenarioTriggers.cpp triggers/TriggerBlockParser.cpp triggers/ScenarioTrigger.cpp triggers/TriggerControlActions.cpp"
  [dialog_template]="platform/win32/Win32Dialogs.cpp"
  [mfc_archive]="platform/mfc/MfcArchive.cpp"
  [spin_text]="core/controlkit/SpinValue.cpp core/controlkit/ColorChooserText.cpp"
)
# Functions that only open a file by its path and hand its bytes to a reader
# above, or that the game never calls on outside data: listed, not required.
# The sounds of a scenario are read only by the attached scenario (its own
# target), its texts by scenario_texts.
declare -A not_required=(
  [map_chunk]="operator="
  [scenario]="ReadSoundDescription|AddCustomFiles|LoadLocalisationFiles|CNameCollector"
  [scenario_attached]="LoadLocalisationFiles|CNameCollector"
  [scenario_preview]=""
  [scenario_texts]=""
  [quick_info]=""
  [range_vector_cache]="CollectBuildId"
  [special_shapes]=""
  [building_base]=""
  # Steps of the game whose names hold a reader's word: the damage lines
  # the interface collects, the walk that collects a chain's hit-point
  # elements, the test of a readied weapon.
  [self_destruct_record]="CollectInfo|CollectStandardHpModify|SelfDestructReadiedWeapon"
  [attack_record]=""
  [harvest_records]=""
  [visibility_layer]=""
  # Game steps whose names hold a reader's word (Ready, Walk, Check, Take).
  [garrison_records]="IsHostReady|WalkToEntrance"
  [game_rules]="CheckHomeRun|CheckWin|TakeBuildingCharges"
  [build_records]="WalkMasks|OnBuildWalkAround"
  # Loads a named object only when the game data knows the name.
  [visual_entity_control]="W3rLoadObject"
  [static_light_state]=""
  # Steps of the running environment whose names hold a reader's word.
  [weather_entry]="SetupAfterLoad|TakeDirty"
  # The session's measure nodes, made and deleted by the game start and end.
  [start_params]="DeleteMeasures|GetMeasure"
  # Reads a named file through the GUI's provider and hands the text on.
  [gui_layout]="LoadLayout"
  # Load and Reload find the files by the folder's path; the trigger data is
  # handed to the triggers' own reader.
  [profile]="CPlayerProfile::Load\\(\\)|CPlayerProfile::Reload|ReadUserFile|LoadTriggerData|GetReadLimit"
  [dialog_template]=""
  # The disk file opens and reads by path; drag data and clipboard blocks
  # are memory files. The storing archive's check is the writer's.
  [mfc_archive]="CFile::Open|CFile::Read|CheckStoring"
  [spin_text]=""
)
path_wrappers="LoadFromFile|LoadFileToBuffer|ScanFile|LoadScenarioByName|XxxStartUpScenarioCheck|ReadScenarioQuickInfo|LoadRangeVector|TryReadCache|LoadFromFolder"

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=("${!sources[@]}")
fi
for t in "${targets[@]}"; do
  if [ -z "${sources[$t]:-}" ]; then
    echo "fuzz-coverage: no reader sources listed for target $t" >&2
    exit 2
  fi
done

. scripts/ccache-env.sh
# The sanitizers stay on: their runtime answers the coverage counters' calls
# in the build tools that link the instrumented libraries (without it they
# do not link).
cmake --preset test -B "$build" -DVORNA_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
cmake --build "$build" --target vorna_fuzz -j "${FUZZ_BUILD_JOBS:-3}"

profiles="$build/coverage"
mkdir -p "$profiles"
failed=0
for t in "${targets[@]}"; do
  if [ ! -d "$fuzz_build/fuzz-seeds/$t" ]; then
    echo "fuzz-coverage: no seeds in $fuzz_build/fuzz-seeds/$t: run scripts/fuzz.sh first" >&2
    exit 2
  fi
  inputs=("$fuzz_build/fuzz-seeds/$t")
  [ -d "fuzz/regressions/$t" ] && inputs+=("fuzz/regressions/$t")
  [ -d "$corpus_root/$t" ] && inputs+=("$corpus_root/$t")
  rm -f "$profiles/$t".*.profraw
  # One run of every input; the reader's own failures are expected.
  LLVM_PROFILE_FILE="$profiles/$t.%p.profraw" "$build/fuzz/fuzz_$t" -runs=0 -rss_limit_mb=4096 -timeout=60 \
    "${inputs[@]}" >"$profiles/$t.log" 2>&1 || true
  llvm-profdata-14 merge -sparse "$profiles/$t".*.profraw -o "$profiles/$t.profdata"
  files=()
  for f in ${sources[$t]}; do files+=("$PWD/$f"); done
  llvm-cov-14 export "$build/fuzz/fuzz_$t" -instr-profile="$profiles/$t.profdata" -format=text \
    -skip-expansions >"$profiles/$t.json"
  skip="$path_wrappers"
  [ -n "${not_required[$t]:-}" ] && skip="$skip|${not_required[$t]}"
  if ! python3 - "$t" "$profiles/$t.json" "$skip" "${files[@]}" <<'EOF'
import json, os, re, subprocess, sys
target, path, skip = sys.argv[1], sys.argv[2], re.compile(sys.argv[3])
files = {os.path.normpath(f) for f in sys.argv[4:]}
data = json.load(open(path))
functions = {}
for f in data["data"][0]["functions"]:
    if not any(os.path.normpath(name) in files for name in f["filenames"][:1]):
        continue
    functions[f["name"]] = functions.get(f["name"], 0) + f["count"]
names = sorted(functions)
plain = subprocess.run(["llvm-cxxfilt-14"], input="\n".join(names), capture_output=True, text=True).stdout.split("\n")
reader = re.compile(r"Read|Load|Parse|Scan|Open|Measure|Fill|Check|Walk|ForEach|Collect|Take")
rows, missing = [], []
for name, shown in zip(names, plain):
    short = shown.replace("(anonymous namespace)::", "")
    count = functions[name]
    is_reader = reader.search(short) is not None and skip.search(short) is None
    rows.append((short, count, is_reader))
    if is_reader and count == 0:
        missing.append(short)
reached = sum(1 for r in rows if r[1] > 0)
readers = [r for r in rows if r[2]]
print(f"== {target}: {reached} of {len(rows)} functions reached; "
      f"{sum(1 for r in readers if r[1] > 0)} of {len(readers)} reader functions")
for short, count, is_reader in sorted(rows, key=lambda r: r[0]):
    mark = "NOT REACHED" if is_reader and count == 0 else ("" if count else "(not required, not run)")
    print(f"  {count:>10}  {short}  {mark}".rstrip())
sys.exit(1 if missing else 0)
EOF
  then
    failed=1
  fi
done
exit $failed
