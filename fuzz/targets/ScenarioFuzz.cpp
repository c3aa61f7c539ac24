// Scenarios: the package (a packed archive with the chunk stream, texts,
// quick info and file header) and the bare chunk stream.
#include <cstring>
#include <vector>

#include "files/TextTable.h"
#include "fuzz/FuzzMapSupport.h"
#include "fuzz/FuzzSupport.h"
#include "world/map/MapGameData.h"
#include "world/map/tests/FakeMapGameData.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioPackage.h"

namespace {

// Loads one input into a CScenario through one of two loaders, picked by its first four bytes, and
// reports whether the result was a success. The target and the seeds both install g_GameData
// before they make a scenario.
CFakeMapGameData g_GameData;

bool IsPackage(const std::uint8_t* data, std::size_t size) {
  // The size test comes first, so memcmp never reads past a short input; three bytes or fewer go
  // to the bare stream loader.
  return size >= 4 && std::memcmp(data, "\xC0\x01\xB4\xB3", 4) == 0;
}

}  // namespace

VORNA_FUZZ_TARGET(scenario) {
  SetMapGameData(&g_GameData);
  FuzzRunReader([&] {
    CScenario scenario(false);
    DWORD result = 0;
    if (IsPackage(data, size)) {
      CTextTable texts("Scenario");
      result = scenario.LoadFromMemory(data, static_cast<DWORD>(size), &texts, XXX_LANG_ENGLISH_US);
    } else {
      result = scenario.Load(data, static_cast<DWORD>(size));
    }
    // Failure is the top bit of the DWORD: 0x80000001 turns negative and gives false, while 0 and
    // 1 both give true.
    return static_cast<LONG>(result) >= 0;
  });
  return 0;
}

VORNA_FUZZ_SEEDS(scenario) {
  SetMapGameData(&g_GameData);
  FuzzSeeds seeds;
  CScenario scenario(false);
  FuzzFillScenario(scenario);
  CMap* pMap = new CMap(16, 16, &scenario);
  FuzzFillMap(*pMap, g_GameData);
  scenario.AppendMap(pMap);
  CMap* pPlain = new CMap(8, 12, &scenario);
  FuzzSmallMinimapLayers(*pPlain);
  scenario.AppendMap(pPlain);
  const std::vector<BYTE> package = BuildScenarioPackage(scenario);
  seeds.emplace_back(package.begin(), package.end());
  // If Save fails, the package stays the only seed.
  if (static_cast<LONG>(scenario.Save()) >= 0) {
    const FuzzBytes stream(scenario.GetSavedData(), scenario.GetSavedData() + scenario.GetSavedSize());
    seeds.push_back(FuzzWithoutPreviewPictures(stream));
  }
  return seeds;
}
