#include "triggers/TriggerEntityGroups.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/TriggerUnitOps.h"
#include "triggers/tests/TriggerWorldSupport.h"
#include "world/entities/EntityManager.h"

namespace {

// Two soldiers and an archer of player 1 and a soldier of player 2 at
// "GATE" (cell 21, 21); "FIELD" (cell 41, 41) is empty.
class TriggerEntityGroupsTest : public TriggerWorldTest {
 protected:
  void SetUp() override {
    TriggerWorldTest::SetUp();
    for (int slot = 0; slot < kTestPlayerCount; ++slot) g_aPlayerRecords[slot].dwFlags |= kTriggerFlagExisting;
    for (const auto& [type, owner, x, y] : {std::tuple{TT_SOLDIER, 1, 21, 21}, std::tuple{TT_SOLDIER, 1, 23, 21},
                                            std::tuple{TT_ARCHER, 1, 21, 23}, std::tuple{TT_SOLDIER, 2, 19, 21}}) {
      SEntity* unit = Place(type, static_cast<BYTE>(owner), static_cast<SHORT>(x), static_cast<SHORT>(y));
      ASSERT_NE(unit, nullptr);
      unit->dwScenarioId = 40 + static_cast<DWORD>(x);
    }
  }
  template <class Element>
  void Run(const std::string& text) {
    ParsedUpper<Element>(text)->Execute();
  }
  static int Count(int owner, WORD type) {
    int n = 0;
    SEntityOwnerIterator entities(owner);
    while (SEntity* e = entities.Next()) n += e->wTypeIndex == type && !TriggerIsUnitDead(e->Id) ? 1 : 0;
    return n;
  }
  // The living entities of the owner and type within the distance of a
  // cell (in cells).
  static int CountNear(int owner, WORD type, SHORT x, SHORT y, int distance) {
    int n = 0;
    SEntityOwnerIterator entities(owner);
    while (SEntity* e = entities.Next()) {
      if (e->wTypeIndex != type || e->DeadTime != 0) continue;
      if (std::abs(e->spPos.x - x) <= distance && std::abs(e->spPos.y - y) <= distance) ++n;
    }
    return n;
  }
  static LONG GroupCount(const char* name) {
    const TriggerCampaignDataItem* item = FindEntityGroup(name);
    return item != nullptr ? item->iCount : -1;
  }
};

TEST_F(TriggerEntityGroupsTest, SavingReplacesOrAppendsAndLeavesTheUnitsStanding) {
  struct Case {
    const char* text;
    LONG count;
  };
  const Case cases[] = {
      // The amount does not limit the storing.
      {"ID: \"GUARDS\" OWNER: 1 TYPE: 1005 AT 'GATE' AMOUNT: 1 BAPPEND: 0", 2},
      {"ID: \"GUARDS\" OWNER: 1 TYPE: 1006 AT 'GATE' AMOUNT: 0 BAPPEND: 0", 1},
      {"ID: \"GUARDS\" OWNER: 1 TYPE: 1005 AT 'GATE' AMOUNT: 0 BAPPEND: 1", 3},
      {"ID: \"GUARDS\" OWNER: 254 TYPE: 1005 AT 'GATE' AMOUNT: 0 BAPPEND: 1", 6},
      {"ID: \"GUARDS\" OWNER: 1 TYPE: 1005 AT 'FIELD' AMOUNT: 0 BAPPEND: 0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Run<TrigActionSaveEntityGroup>(c.text);
    EXPECT_EQ(GroupCount("GUARDS"), c.count);
    EXPECT_EQ(Count(1, TT_SOLDIER), 2);
    EXPECT_EQ(Count(1, TT_ARCHER), 1);
  }
  EXPECT_EQ(FindEntityGroup("GUARDS")->data.size(), 0u);
  EXPECT_EQ(g_pScenarioTriggers->m_CampaignData.size(), 1u);
}

TEST_F(TriggerEntityGroupsTest, LoadingPlacesTheStoredUnitsEachTimeAndKeepsTheGroup) {
  Run<TrigActionSaveEntityGroup>("ID: \"GUARDS\" OWNER: 1 TYPE: 1005 AT 'GATE' AMOUNT: 0 BAPPEND: 0");
  Run<TrigActionSaveEntityGroup>("ID: \"NOBODY\" OWNER: 1 TYPE: 1005 AT 'FIELD' AMOUNT: 0 BAPPEND: 0");
  ASSERT_EQ(GroupCount("NOBODY"), 0);
  const std::vector<BYTE> stored = FindEntityGroup("GUARDS")->data;
  struct Case {
    const char* text;
    int nearField;
  };
  const Case cases[] = {
      {"\"NOBODY\" TO 'FIELD'", 0}, {"\"UNKNOWN\" TO 'FIELD'", 0}, {"\"GUARDS\" TO 'FIELD'", 2},
      {"\"GUARDS\" TO 'FIELD'", 4}, {"\"GUARDS\" TO 'NOWHERE'", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Run<TrigActionLoadEntityGroup>(c.text);
    EXPECT_EQ(CountNear(1, TT_SOLDIER, 41, 41, 6), c.nearField);
    EXPECT_EQ(GroupCount("GUARDS"), 2);
    EXPECT_EQ(FindEntityGroup("GUARDS")->data, stored);
  }
  // None carries a placed unit's number.
  SEntityOwnerIterator entities(1);
  while (SEntity* e = entities.Next())
    if (e->wTypeIndex == TT_SOLDIER && std::abs(e->spPos.x - 41) <= 6) EXPECT_EQ(e->dwScenarioId, 0u);
  // The placed units' numbers still name the units stored.
  ASSERT_NE(FindEntityByUniqueNumber(61).Resolve(), nullptr);
  EXPECT_EQ(FindEntityByUniqueNumber(61).Resolve()->spPos.x, 21);
  // LOADUNIT places nothing.
  Run<TrigActionLoadUnit>("\"GUARDS\" TO 'FIELD'");
  EXPECT_EQ(CountNear(1, TT_SOLDIER, 41, 41, 6), 4);
}

TEST_F(TriggerEntityGroupsTest, CopyingNeedsASourceAndMakesTheDestination) {
  Run<TrigActionCopyEntityGroup>("SOURCE: \"GUARDS\" DEST: \"RESERVE\"");
  EXPECT_EQ(FindEntityGroup("RESERVE"), nullptr);
  Run<TrigActionSaveEntityGroup>("ID: \"GUARDS\" OWNER: 1 TYPE: 1005 AT 'GATE' AMOUNT: 0 BAPPEND: 0");
  Run<TrigActionCopyEntityGroup>("SOURCE: \"GUARDS\" DEST: \"RESERVE\"");
  ASSERT_NE(FindEntityGroup("RESERVE"), nullptr);
  EXPECT_EQ(GroupCount("RESERVE"), 2);
  EXPECT_EQ(FindEntityGroup("RESERVE")->data, FindEntityGroup("GUARDS")->data);
  // Onto a group that is there: its records are replaced.
  Run<TrigActionSaveEntityGroup>("ID: \"ARCHERS\" OWNER: 1 TYPE: 1006 AT 'GATE' AMOUNT: 0 BAPPEND: 0");
  Run<TrigActionCopyEntityGroup>("SOURCE: \"ARCHERS\" DEST: \"RESERVE\"");
  EXPECT_EQ(GroupCount("RESERVE"), 1);
  EXPECT_EQ(FindEntityGroup("RESERVE")->data, FindEntityGroup("ARCHERS")->data);
  EXPECT_EQ(g_pScenarioTriggers->m_CampaignData.size(), 3u);
}

// The stored form of a group in the campaign record, laid out by hand: the
// item count, then the name with its zero, the unit count, the length of
// the records and the records.
TEST_F(TriggerEntityGroupsTest, TheGroupItemForm) {
  Run<TrigActionSaveEntityGroup>("ID: \"GUARDS\" OWNER: 1 TYPE: 1006 AT 'GATE' AMOUNT: 0 BAPPEND: 0");
  const std::vector<BYTE> records = FindEntityGroup("GUARDS")->data;
  ASSERT_GT(records.size(), 12u);
  const BYTE length[4] = {static_cast<BYTE>(records.size()), static_cast<BYTE>(records.size() >> 8), 0, 0};
  std::vector<BYTE> fixture = {1, 0, 0, 0, 'G', 'U', 'A', 'R', 'D', 'S', 0, 1, 0, 0, 0};
  fixture.insert(fixture.end(), length, length + 4);
  fixture.insert(fixture.end(), records.begin(), records.end());
  EXPECT_EQ(WriteSection([&](CXxxMemStream& s) { WriteCampaignDataItems(s, g_pScenarioTriggers->m_CampaignData); }),
            fixture);
  // The record opens with the unit's id (kind, padding, slot, unique
  // number) and its creation kind, type and owner.
  EXPECT_EQ(records[8], 1);
  EXPECT_EQ(records[9] | (records[10] << 8), TT_ARCHER);
  EXPECT_EQ(records[11], 1);
  // Read back into a new game's data and placed.
  TriggerCampaignDataChain read;
  ASSERT_EQ(ReadCampaignDataItems(fixture.data(), static_cast<DWORD>(fixture.size()), read, nullptr), XXX_OK)
      << std::hex << ReadCampaignDataItems(fixture.data(), static_cast<DWORD>(fixture.size()), read, nullptr);
  ASSERT_EQ(read.size(), 1u);
  MapPos field;
  field.FromCell(w->World().MapEntity()->Id, 41, 41);
  field.FloatFromCell();
  EXPECT_EQ(LoadEntityGroupRecords(*read[0], field), 1);
  EXPECT_EQ(CountNear(1, TT_ARCHER, 41, 41, 6), 1);
}

// A record that ends early or that the entity manager refuses ends the
// group: the units before it stay, nothing of it is left alive.
TEST_F(TriggerEntityGroupsTest, ADamagedRecordEndsTheGroupWithTheUnitsBeforeIt) {
  Run<TrigActionSaveEntityGroup>("ID: \"GUARDS\" OWNER: 1 TYPE: 1005 AT 'GATE' AMOUNT: 0 BAPPEND: 0");
  const TriggerCampaignDataItem stored = *FindEntityGroup("GUARDS");
  const std::size_t one = stored.data.size() / 2;  // the two soldiers' records are alike in length
  MapPos field;
  field.FromCell(w->World().MapEntity()->Id, 41, 41);
  field.FloatFromCell();
  struct Case {
    const char* what;
    std::size_t keep;
    std::size_t unknownTypeAt;
    LONG made;
  };
  const Case cases[] = {
      {"whole", stored.data.size(), 0, 2},
      {"second cut inside its fields", stored.data.size() - 4, 0, 1},
      {"second cut in its id", one + 3, 0, 1},
      {"first cut inside its fields", one - 4, 0, 0},
      {"no bytes", 0, 0, 0},
      {"first of an unknown type", stored.data.size(), 9, 0},
      {"second of an unknown type", stored.data.size(), one + 9, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TriggerCampaignDataItem item = stored;
    item.data.resize(c.keep);
    if (c.unknownTypeAt != 0) item.data[c.unknownTypeAt] = 0xEE;
    const int before = Count(1, TT_SOLDIER);
    EXPECT_EQ(LoadEntityGroupRecords(item, field), c.made);
    EXPECT_EQ(Count(1, TT_SOLDIER) - before, c.made);
  }
  // A count beyond the records stops at their end.
  TriggerCampaignDataItem item = stored;
  item.iCount = 1000;
  EXPECT_EQ(LoadEntityGroupRecords(item, field), 2);
}

}  // namespace
