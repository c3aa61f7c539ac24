// The weather import's map list: whole files, plain chunk streams and
// scenario packages, read into the list of maps with their weathers. A
// refusal leaves the list empty; an accepted file lists at least one map,
// each named and with every weather track holding a key.
// Seeds: the editor's package and stream of three maps (the second
// nameless, the third with its own weather), a hand-made stream.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "editor/data/EditorMap.h"
#include "editor/data/EditorScenarioFile.h"
#include "editor/tools/WeatherImport.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "fuzz/FuzzTarget.h"
#include "world/map/Map.h"
#include "world/map/MapChunk.h"
#include "world/scenario/Scenario.h"

VORNA_FUZZ_TARGET(weather_import) {
  std::vector<BYTE> bytes(data, data + size);
  std::vector<SWeatherImportEntry> list;
  const DWORD result = ReadScenarioMapWeatherBytes(bytes.data(), static_cast<DWORD>(bytes.size()), list);
  if (result != XXX_OK) {
    if (!list.empty()) std::abort();
    return 0;
  }
  if (list.empty()) std::abort();
  DWORD keys = 0;
  for (const SWeatherImportEntry& entry : list) {
    if (entry.name.empty()) std::abort();
    if (entry.weather.m_Shadow.GetCount() == 0 || entry.weather.m_LightSet.GetCount() == 0) std::abort();
    keys += entry.weather.GetKeyCount();
  }
  if (keys > kScenarioMaxEnvKeys) std::abort();
  FuzzNoteAccepted();
  // Every category of the first map copied over a fresh weather.
  SMapWeather target;
  SWeatherCategories all;
  all.flags[kCategoryAll] = true;
  CopyWeatherCategories(all, list[0].weather, target);
  if (target.m_LightSet.GetCount() != list[0].weather.m_LightSet.GetCount()) std::abort();
  return 0;
}

VORNA_FUZZ_SEEDS(weather_import) {
  FuzzSeeds seeds;
  CScenario scenario(false);
  for (const char* name : {"North", "", "South"}) {
    auto* map = new CEditorMap(8, 8, &scenario);
    map->SetName(name);
    scenario.AppendMap(map);
  }
  SMapWeather& third = scenario.GetMap(2)->m_Tracks;
  third.m_Fog.Append()->fStart = 42.0f;
  third.m_Weather1[0].Layer1.dwCount = 300;
  third.m_LightSet.Append()->dwDuration = 5000;
  try {
    if (static_cast<LONG>(SaveEditorScenarioStream(scenario)) >= 0) {
      seeds.emplace_back(scenario.GetSavedData(), scenario.GetSavedData() + scenario.GetSavedSize());
      const std::vector<BYTE> package = BuildEditorScenarioPackage(scenario);
      seeds.emplace_back(package.begin(), package.end());
    }
  } catch (CXxxException&) {
  }
  // A map block with a name leaf and a weather block of two shadow keys.
  const BYTE stream[] = {0xCF, 0x70, 0xFE, 0xED, 0x01, 0x00, 0x00, 0x00, 0x3D, 0x00, 0x00, 0x01, 0x09, 63, 0, 0, 0,
                         0x0C, 0x50, 0x01, 0x01, 0x09, 4, 'I', 's', 'l', 'e',
                         0x3D, 0x00, 0x70, 0x01, 0x09, 43, 0, 0, 0,
                         0x31, 20, 15, 0, 0, 0, 0x00, 10, 4, 0x10, 0x27, 0, 0, 0x00, 20, 4, 0, 0, 0x80, 0x3E, 0x02,
                         0x31, 20, 15, 0, 0, 0, 0x00, 10, 4, 0x11, 0x27, 0, 0, 0x00, 20, 4, 0, 0, 0x80, 0x3E, 0x02,
                         0x02, 0x02, 0x02};
  seeds.emplace_back(stream, stream + sizeof(stream));
  return seeds;
}
