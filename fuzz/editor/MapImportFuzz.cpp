// The map import's steps after the load: a scenario file (package or
// plain chunk stream) read as the import reads it, then each of its maps
// checked against an open scenario that holds one location, its entities
// and its trigger text, and merged into a 16 by 16 map. A refused check
// changes nothing; a merge appends only locations and lights that lie on
// the target, each location with an accepted name and the target's id.
// The loaded entity list's entities on the map are imported onto the
// target: the open scenario's entities keep their numbers, the new ones
// take numbers of their own, and a list that is no chunk archive is refused
// with nothing made. The loaded trigger text goes to the trigger editor as
// the import's text: each new entity renews one of its "<id-...>"
// references, then its triggers and texts join the open scenario's, whose
// tree only grows. Seeds: the editor's package and stream of two maps with
// locations (one of them reserved on the first map) and lights; a package
// whose map also carries entities and a trigger text that names one of
// them, and the same package with its entity list cut short.
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "editor/data/EditorEntityList.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/data/EditorMap.h"
#include "editor/data/EditorScenarioFile.h"
#include "editor/data/EntityRecords.h"
#include "editor/shell/EditorWorld.h"
#include "editor/tools/LightTool.h"
#include "editor/tools/MapImport.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "fuzz/FuzzTarget.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityTypeHash.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"

namespace {

constexpr DWORD kImportTargetMapId = 3;
constexpr char kOpenTriggers[] =
    "trigger_start Opening\nACTION_START\nWriteLanguageText \"Warning\"\nACTION_END\ntrigger_end Opening\n"
    "<TEXTDATA><TEMPEX_VERSION>Warning<N>Beware<F><B><ENDTEXTDATA>\n<TEXTEDITORTREEDATA>Warning\n";

// The game data's entity types: 1 the world, 2 the dimension, 3 a unit
// (unique id 37), 4 a building.
struct SImportEntityTypes {
  std::vector<SEntityType> types = std::vector<SEntityType>(5);
  SImportEntityTypes() {
    const BYTE kinds[5] = {0, 5, 6, 1, 2};
    const DWORD ids[5] = {0, 9101, 9102, 37, 9104};
    for (WORD i = 1; i <= 4; ++i) {
      types[i].etiIndex.dwUniqueId = ids[i];
      types[i].etiIndex.index = i;
      types[i].cType = kinds[i];
      types[i].fP.Hp = 100.0f;
    }
    SetGlobalEntityTypes(types.data(), 4);
    CreateQueryMarkBuffers();
  }
  ~SImportEntityTypes() {
    FreeQueryMarkBuffers();
    ReleaseEditorPlayerTypeTables();
    FreeEntityTypeHash();
    SetGlobalEntityTypes(nullptr, 0);
  }
};

// The world's live entities by unique number.
std::map<DWORD, const SEntity*> FuzzWorldEntities(const CEditorWorld& world) {
  std::map<DWORD, const SEntity*> out;
  for (DWORD slot = 0; slot <= world.GetHighestSlot(); ++slot)
    if (const SEntity* entity = world.GetAt(slot)) {
      if (!out.emplace(entity->Id.uqId, entity).second) std::abort();
    }
  return out;
}

bool FuzzIsChunkArchive(const std::vector<BYTE>& bytes) {
  CMemoryStream input;
  input.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CChunkArchive ar;
  ar.SetStream(&input);
  bool archive = false;
  try {
    archive = !ar.ReadHeader();
  } catch (CXxxCException&) {
  }
  ar.SetStream(nullptr);
  return archive;
}

// The numbers of the text's "<id-" references, each once, in order.
std::vector<DWORD> FuzzReferencedNumbers(const std::string& text) {
  std::vector<DWORD> out;
  for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
    std::size_t end = at + 1;
    DWORD number = 0;
    while (end < text.size() && end < at + 10 && text[end] >= '0' && text[end] <= '9')
      number = number * 10 + static_cast<DWORD>(text[end++] - '0');
    if (end == at + 1 || end >= text.size() || text[end] != '-') continue;
    if (std::find(out.begin(), out.end(), number) == out.end()) out.push_back(number);
  }
  return out;
}

// The import's entity step and trigger step for one accepted map.
void FuzzImportEntitiesAndTriggers(CScenario& current, CEditorWorld& world, CEditorEntityListIO& list,
                                   CScenario& loaded, const CMap& source) {
  const std::map<DWORD, const SEntity*> before = FuzzWorldEntities(world);
  const std::size_t locations = current.m_Locations.size();
  int result = 0;
  try {
    result = list.ImportMapEntities(world, loaded.m_PlacedEntities, source.m_dwMapId, kImportTargetMapId,
                                    loaded.m_dwFileVersion);
  } catch (CXxxCException&) {
    return;
  }
  // A damaged list is refused as no format, a cut one as the archive's
  // failed read.
  if (result != 0 && result != static_cast<int>(XXX_E_BADFORMAT) && result != static_cast<int>(XXX_E_FAIL))
    std::abort();
  if (current.m_Locations.size() != locations) std::abort();
  const std::map<DWORD, const SEntity*> after = FuzzWorldEntities(world);
  for (const auto& [number, entity] : before) {
    const auto found = after.find(number);
    if (found == after.end() || found->second != entity) std::abort();
  }
  std::vector<const SEntity*> made;
  for (const auto& [number, entity] : after)
    if (before.count(number) == 0) made.push_back(entity);
  if (result != 0 && !FuzzIsChunkArchive(loaded.m_PlacedEntities) && !made.empty()) std::abort();
  if (loaded.m_PlacedEntities.empty() && (result != 0 || !made.empty())) std::abort();

  TriggerEditorData triggers;
  if (triggers.TriggerLoadText(kOpenTriggers) != 0) std::abort();
  const char* script = loaded.GetTriggerScript();
  if (script == nullptr) return;
  triggers.SetImportText(script);
  std::vector<DWORD> numbers = FuzzReferencedNumbers(triggers.GetImportText().GetText());
  for (std::size_t i = 0; i < made.size() && i < numbers.size(); ++i) {
    const SEntity& entity = *made[i];
    if (entity.Id.uqId == numbers[i]) continue;
    triggers.RemapEntityReference({entity.Id.uqId, "Fuzz Type", entity.spPos.x, entity.spPos.y}, numbers[i]);
    const std::string prefix = "<" + std::to_string(static_cast<unsigned>(numbers[i])) + "-";
    if (std::string(triggers.GetImportText().GetText()).find(prefix) != std::string::npos) std::abort();
  }
  const std::string treeBefore(triggers.GetTreeData().GetText());
  triggers.ApplyImportedTriggers(false);
  if (std::strncmp(triggers.GetTreeData().GetText(), treeBefore.c_str(), treeBefore.size()) != 0) std::abort();
}

}  // namespace

VORNA_FUZZ_TARGET(map_import) {
  std::vector<BYTE> bytes(data, data + size);
  // A package as the import's file, else a plain chunk stream.
  auto loadedScenario = std::make_unique<CScenario>(false);
  if (XxxFailed(LoadEditorScenarioFromMemory(*loadedScenario, bytes.data(), static_cast<DWORD>(bytes.size())))) {
    loadedScenario = std::make_unique<CScenario>(false);
    if (XxxFailed(LoadEditorScenarioStream(*loadedScenario, bytes.data(), static_cast<DWORD>(bytes.size()))))
      return 0;
  }
  CScenario& loaded = *loadedScenario;
  if (loaded.GetMapCount() == 0) return 0;
  FuzzNoteAccepted();
  CScenario current(false);
  auto* target = new CEditorMap(16, 16, &current);
  target->m_dwMapId = kImportTargetMapId;
  current.AppendMap(target);
  // The open scenario's own entity list: the target's dimension.
  SImportEntityTypes types;
  CEditorWorldHolder holder;
  if (holder.Create(false) != 0) std::abort();
  CEditorEntityListIO list(&current, 13, 8);
  if (holder.GetWorld()->Load(list, WriteEntityList(1, {}, {kImportTargetMapId}, {})) != 0) std::abort();
  SMapLocation kept;
  std::snprintf(kept.szName, sizeof(kept.szName), "%s", "Harbour");
  kept.dwMapId = 3;
  current.m_Locations.push_back(kept);
  for (int i = 0; i < loaded.GetMapCount(); ++i) {
    CMap* source = loaded.GetMap(i);
    SMapImportSettings settings;
    settings.locations = settings.lights = true;
    const std::string refusals = MapImportRefusals(current, loaded, *source, target, settings);
    if (!refusals.empty()) {
      if (refusals[0] != '\n') std::abort();
      continue;
    }
    const std::size_t before = current.m_Locations.size();
    MergeMapRecords(current, *target, loaded, *source, settings);
    FuzzImportEntitiesAndTriggers(current, *holder.GetWorld(), list, loaded, *source);
    for (std::size_t at = before; at < current.m_Locations.size(); ++at) {
      const SMapLocation& location = current.m_Locations[at];
      if (location.dwMapId != 3 || location.iX < 0 || location.iX >= 16 || location.iY < 0 || location.iY >= 16)
        std::abort();
      if (location.szName[0] == 0 || location.szName[sizeof(location.szName) - 1] != 0) std::abort();
      if (strcasecmp(location.szName, "AnyWhere") == 0) std::abort();
    }
    if (const std::vector<MapLight>* lights = MapLightsOf(target))
      for (const MapLight& light : *lights)
        if (!(light.afPos[0] >= 0.0f && light.afPos[0] < 16.0f && light.afPos[2] <= 0.0f && light.afPos[2] > -16.0f) ||
            IsLightSelected(light))
          std::abort();
    // What was merged is in the scenario now: the same map again clashes
    // exactly when it had locations on it.
    if (current.m_Locations.size() != before &&
        MapImportRefusals(current, loaded, *source, target, settings).empty())
      std::abort();
    current.m_Locations.resize(1);
  }
  holder.Release();
  return 0;
}

VORNA_FUZZ_SEEDS(map_import) {
  FuzzSeeds seeds;
  CScenario scenario(false);
  const LONG sizes[2] = {8, 24};
  for (int i = 0; i < 2; ++i) {
    auto* map = new CEditorMap(sizes[i], sizes[i], &scenario);
    map->m_dwMapId = static_cast<DWORD>(i);
    map->SetName(i == 0 ? "Small" : "Large");
    scenario.AppendMap(map);
  }
  const struct {
    const char* name;
    LONG x, y;
    DWORD map;
  } locations[] = {{"Gate", 2, 3, 1}, {"Far", 20, 20, 1}, {"AnyWhere", 1, 1, 0}, {"harbour", 4, 4, 0}};
  for (const auto& entry : locations) {
    SMapLocation location;
    std::snprintf(location.szName, sizeof(location.szName), "%s", entry.name);
    location.iX = entry.x;
    location.iY = entry.y;
    location.dwMapId = entry.map;
    scenario.m_Locations.push_back(location);
  }
  if (std::vector<MapLight>* lights = MapLightsOf(scenario.GetMap(1)))
    for (float at : {3.0f, 15.5f, 22.0f}) {
      MapLight light;
      light.afPos[0] = at;
      light.afPos[1] = 2.0f;
      light.afPos[2] = -at;
      light.fMinRadius = 0.5f;
      light.fMaxRadius = 2.0f;
      light.ComputeDerived();
      lights->push_back(light);
    }
  try {
    if (!XxxFailed(SaveEditorScenarioStream(scenario))) {
      seeds.emplace_back(scenario.GetSavedData(), scenario.GetSavedData() + scenario.GetSavedSize());
      const std::vector<BYTE> package = BuildEditorScenarioPackage(scenario);
      seeds.emplace_back(package.begin(), package.end());
    }
    // The large map's entities: a unit and a building that refer to each
    // other, and a trigger text that names the unit by its old number.
    SEntityRecordData unit;
    unit.dwTypeUniqueId = 37;
    unit.id = {1, 3, 5};
    unit.dwMapId = 1;
    unit.cell = {4, 4, 0};
    unit.fHp = 40.0f;
    unit.fTypeHp = 100.0f;
    unit.references = {6};
    unit.cColour = 3;
    SEntityRecordData building = unit;
    building.dwTypeUniqueId = 9104;
    building.id = {1, 4, 6};
    building.cell = {8, 8, 0};
    building.references = {5};
    SEntityRecordData stranger = unit;
    stranger.id = {1, 5, 7};
    stranger.dwMapId = 0;
    scenario.m_PlacedEntities =
        WriteEntityList(1, {"", "World", "Dimension", "Unit"}, {0, 1}, {unit, building, stranger});
    scenario.SetTriggerScript(
        "trigger_start Guard\nACTION_START\nCreate <5-Type at 1,2>\nACTION_END\ntrigger_end Guard\n"
        "<TEXTDATA><TEMPEX_VERSION>Warning<N>Guards ahead<F><B><ENDTEXTDATA>\n<TEXTEDITORTREEDATA>Warning\n");
    if (!XxxFailed(SaveEditorScenarioStream(scenario))) {
      const std::vector<BYTE> package = BuildEditorScenarioPackage(scenario);
      seeds.emplace_back(package.begin(), package.end());
    }
    scenario.m_PlacedEntities.resize(scenario.m_PlacedEntities.size() * 2 / 3);
    if (!XxxFailed(SaveEditorScenarioStream(scenario))) {
      const std::vector<BYTE> package = BuildEditorScenarioPackage(scenario);
      seeds.emplace_back(package.begin(), package.end());
    }
  } catch (CXxxException&) {
  }
  return seeds;
}
