// The scenario triggers' campaign record kept by the profile's campaign
// progress.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/containers/TextUtilities.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/XxxMemStream.h"
#include "game/profile/PlayerProfile.h"
#include "gamedata/tables/CampaignCatalogue.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerVariables.h"

namespace {

// The smallest catalogue that works here, a top node with one campaign of one stage, and the
// profile that the trigger hooks write to.
class CampaignTriggerRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    XxxParseGuid(&m_Root.Uuid, "0f000000-0000-4000-8000-000000000200");
    m_Root.SetTitle("Campaigns");
    m_pCampaign = m_Root.AddStage();
    XxxParseGuid(&m_pCampaign->Uuid, "0f000000-0000-4000-8000-000000000201");
    m_pStage = m_pCampaign->AddStage();
    m_pStage->Type = 1;
  }
  // The hooks are global and work on members of this fixture, so they must be taken back before
  // those members are destroyed.
  void TearDown() override { SetCampaignTriggerTarget(nullptr, nullptr); }

  CCampaignEntry m_Root;
  CCampaignEntry* m_pCampaign = nullptr;
  CCampaignEntry* m_pStage = nullptr;
  CPlayerProfile m_Profile;
};

TEST_F(CampaignTriggerRecord, TheRecordIsKeptByTheCampaignAndReadBackWhole) {
  EXPECT_EQ(g_pfnTriggerCampaignStore, nullptr);
  SetCampaignTriggerTarget(&m_Profile, m_pStage);
  ASSERT_NE(g_pfnTriggerCampaignStore, nullptr);
  ASSERT_NE(g_pfnTriggerCampaignLoad, nullptr);
  std::vector<BYTE> none;
  // The hooks are set, but the profile holds no record yet, so loading answers false.
  EXPECT_FALSE(g_pfnTriggerCampaignLoad(none));

  auto table = std::make_unique<TriggerVariableTable>();
  table->afCampaignValues[7] = 3.5f;
  TriggerCampaignDataChain items;
  items.push_back(std::make_unique<TriggerCampaignDataItem>());
  items[0]->strName = "HEROES";
  items[0]->data = {4, 5};
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  WriteCampaignRecord(writer, *table, items);
  // Copies the written bytes out of the array, exactly count of them, to compare with what comes
  // back.
  const std::vector<BYTE> record(array.items, array.items + array.count);
  g_pfnTriggerCampaignStore(record);
  // The target was a stage, yet the record ends up in the top node's entry, where all campaigns
  // share it.
  EXPECT_FALSE(m_Profile.FindCampaignData(m_Root.Uuid)->TriggerData.empty());

  std::vector<BYTE> back;
  ASSERT_TRUE(g_pfnTriggerCampaignLoad(back));
  // The profile must return the record byte for byte; only then does parsing it prove anything
  // about the values.
  EXPECT_EQ(back, record);
  auto read = std::make_unique<TriggerVariableTable>();
  TriggerCampaignDataChain readItems;
  EXPECT_EQ(ReadCampaignRecord(back.data(), static_cast<DWORD>(back.size()), *read, readItems), XXX_OK);
  EXPECT_EQ(read->afCampaignValues[7], 3.5f);
  ASSERT_EQ(readItems.size(), 1u);
  EXPECT_EQ(readItems[0]->data, (std::vector<BYTE>{4, 5}));

  // Without a stage both hooks are removed, even though a profile is given.
  SetCampaignTriggerTarget(&m_Profile, nullptr);
  EXPECT_EQ(g_pfnTriggerCampaignStore, nullptr);
  EXPECT_EQ(g_pfnTriggerCampaignLoad, nullptr);
}

}  // namespace
