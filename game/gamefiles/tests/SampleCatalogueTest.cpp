#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gamedata/tables/GameData.h"
#include "game/tests/SimulationTestSupport.h"

namespace {

// The built sample data's catalogue loads with the tables: one campaign
// with a Uuid of its own and two stages that name scenarios the data has.
TEST(SampleCatalogueTest, LoadsWithTheTablesAndNamesScenariosOfTheData) {
  const int answer = SimTestInChild([] {
    const CCampaignEntry& root = g_GameData.m_CampaignRoot;
    if (root.GetStageCount() != 1) return 1;
    const CCampaignEntry& campaign = *root.GetStage(0);
    static const GUID zero = {};
    if (campaign.Type != 0 || std::memcmp(&campaign.Uuid, &zero, sizeof(GUID)) == 0) return 2;
    if (std::strcmp(campaign.GetTitle(), "The Reed Marches") != 0) return 3;
    if (campaign.GetStageCount() != 2) return 4;
    for (int i = 0; i < campaign.GetStageCount(); ++i) {
      const CCampaignEntry& stage = *campaign.GetStage(i);
      std::vector<BYTE> bytes;
      if (stage.Type != 1 || !g_GameData.ReadDataFile(stage.Path.GetText(), bytes) || bytes.empty()) return 10 + i;
    }
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
