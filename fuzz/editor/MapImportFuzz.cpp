// The map import's steps after the load: a scenario file (package or
// plain chunk stream) read as the import reads it, then each of its maps
// checked against an open scenario that holds one location, and merged
// into a 16 by 16 map. A refused check changes nothing; a merge appends
// only locations and lights that lie on the target, each location with
// an accepted name and the target's id.
// Seeds: the editor's package and stream of two maps with locations
// (one of them reserved on the first map) and lights.
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "editor/data/EditorMap.h"
#include "editor/data/EditorScenarioFile.h"
#include "editor/tools/LightTool.h"
#include "editor/tools/MapImport.h"
#include "fuzz/FuzzTarget.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"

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
  target->m_dwMapId = 3;
  current.AppendMap(target);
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
  } catch (CXxxException&) {
  }
  return seeds;
}
