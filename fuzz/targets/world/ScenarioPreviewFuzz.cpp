// The preview scan of a scenario package (settings texts, and per map its
// size, name and preview picture), as the scenario lists run it on every
// file of the scenario folders.
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "world/map/Map.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/scenario/PlayerSetup.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioPackage.h"
#include "world/scenario/ScenarioPreview.h"

VORNA_FUZZ_TARGET(scenario_preview) {
  FuzzRunReader([&] {
    CScenarioPreview preview;
    preview.Reset(1, nullptr, 0);
    return static_cast<LONG>(preview.ScanBytes(data, static_cast<DWORD>(size))) >= 0;
  });
  return 0;
}

VORNA_FUZZ_SEEDS(scenario_preview) {
  FuzzSeeds seeds;
  CScenario scenario(false);
  scenario.m_strName = "Preview seed";
  scenario.m_strAuthor = "Fuzz";
  scenario.m_strDescription = "Two maps with pictures";
  scenario.m_strSuggestedPlayers = "2";
  scenario.m_ScenarioId.Data1 = 42;
  scenario.m_ucUseScenarioSettings = 1;
  CMap* map = new CMap(16, 16, &scenario);
  map->SetName("Upper");
  // A picture that is not blank, so that the packed entry is not trivial.
  std::vector<BYTE>& preview = map->m_pStoredChunks->preview;
  preview.assign(4 + 192 * 192 * 2, 0);
  preview[0] = 192;
  preview[2] = 150;
  for (std::size_t i = 4; i < preview.size(); i += 37) preview[i] = static_cast<BYTE>(i);
  scenario.AppendMap(map);
  scenario.AppendMap(new CMap(8, 16, &scenario));
  const std::vector<BYTE> package = BuildScenarioPackage(scenario);
  seeds.emplace_back(package.begin(), package.end());
  // With a player set-up of a human and two computers, which the preview
  // counts.
  std::vector<SPlayerRecord> records(kPlayerSlotCount);
  for (int i = 0; i < kPlayerSlotCount; ++i) records[static_cast<std::size_t>(i)].ucSlot = static_cast<BYTE>(i);
  records[0].setup.dwType = kPlayerTypeHuman;
  records[1].setup.dwType = kPlayerTypeSkirmishAI;
  records[2].setup.dwType = kPlayerTypeCampaignAI;
  const SPlayerSetupTable table(records.data());
  scenario.WritePlayerSetupFrom(table);
  const std::vector<BYTE> withPlayers = BuildScenarioPackage(scenario);
  seeds.emplace_back(withPlayers.begin(), withPlayers.end());
  return seeds;
}
