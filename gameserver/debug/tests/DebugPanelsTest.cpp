// The players' debug panels and the build-order listener.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "files/DebugCentre.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gameserver/debug/DebugPanels.h"
#include "gameserver/players/PlayerStatistics.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {

// Gives each test a fresh world with slots 0 to 2 listed. The player records are globals, so the
// tests change flags and kinds there directly.
class DebugPanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The debug centre is created before the world, and TearDown releases the two in reverse
    // order.
    ASSERT_EQ(CreateDebugCenter(), 0);
    w = std::make_unique<CAttributeTestWorld>();
    w->Server()->m_pPlayerControl->MakeCurrent();
    for (int slot : {0, 1, 2}) {
      // Flag 0x4 is what makes a slot listed. It is added to the flags already there, so tests
      // that want a slot hidden must clear it or add an excluding flag or kind.
      g_aPlayerRecords[slot].dwFlags |= 0x4;
      g_aPlayerRecords[slot].strDisplayName = slot == 0 ? "Ann" : slot == 1 ? "Bo" : "Cy";
    }
  }
  void TearDown() override {
    w.reset();
    ReleaseDebugCenter();
  }
  PlayerStatistics* Stats(int slot) { return GetPanelStatistics(slot); }
  std::unique_ptr<CAttributeTestWorld> w;
};

// Checks each condition on its own: 0x100 and 0x400 exclude a slot while 0x200 does not, and kinds
// 11 and 14 frame the excluded 12 and 13.
TEST_F(DebugPanelsTest, WhichPlayersAreListed) {
  struct SCase {
    DWORD flags;
    BYTE kind;
    bool listed;
  };
  const SCase cases[] = {{0x4, 0, true},      {0x0, 0, false},   {0x4 | 0x100, 0, false}, {0x4 | 0x400, 0, false},
                         {0x4 | 0x200, 0, true}, {0x4, 12, false}, {0x4, 13, false},       {0x4, 11, true},
                         {0x4, 14, true}};
  for (const SCase& c : cases) {
    g_aPlayerRecords[3].dwFlags = c.flags;
    g_aPlayerRecords[3].ucKind = c.kind;
    EXPECT_EQ(IsPanelListedPlayer(3), c.listed) << std::hex << c.flags << " " << int(c.kind);
  }
  // The slots just outside the range 0 to 14 must be refused.
  EXPECT_FALSE(IsPanelListedPlayer(-1));
  EXPECT_FALSE(IsPanelListedPlayer(15));
}

TEST_F(DebugPanelsTest, ResourceTableOfThreeRecordsAndAnUnlistedPlayer) {
  // Slot 1 gets (100, 7.9, 0), (200, 7.9, -1) and (300, 7.9, -2). The 7.9 shows that the table
  // cuts fractions off: the expected cell is 7, not 8.
  for (int i = 0; i < 3; ++i) Stats(1)->m_aResourceSeries[0].Add({100.0f * float(i + 1), 7.9f, float(-i)});
  // Slot 0 has a record as well, so its absence from the result comes from its kind and not from
  // an empty history.
  Stats(0)->m_aResourceSeries[0].Add({1.0f, 2.0f, 3.0f});
  g_aPlayerRecords[0].ucKind = 12;  // never listed
  g_aPlayerRecords[2].dwFlags |= 0x400;
  CPanelLines lines;
  AppendResourceHistoryTable(lines, 0, "Current resources by players");
  // The minute line has ten marks even though there are only three records. The player line shows
  // the slot number itself, 1, whereas the build order heading for the same slot counts from one
  // and says 2.
  const CPanelLines expected = {
      "Current resources by players \n\n",
      "1 Player: Bo",
      "Minute:       0.00       0.50       1.00       1.50       2.00       2.50       3.00       3.50       4.00 "
      "      4.50",
      "Gold:        100       200       300",
      "Wood:          7         7         7",
      "Gem:          0        -1        -2",
      "\n"};
  EXPECT_EQ(lines, expected);
}

TEST_F(DebugPanelsTest, TablesShowTheLastTenRecords) {
  // Twelve records, two more than a table shows. Distinct offsets tell the columns apart: the
  // third value is the produced count, the fifth the lost and the sixth the killed.
  for (int i = 0; i < 12; ++i) Stats(2)->m_aCounterSeries[0].Add({0, 0, i, 0, 100 + i, 200 + i});
  // Hiding the other two slots leaves a single player's block, which the line count below relies
  // on.
  g_aPlayerRecords[0].dwFlags = 0;
  g_aPlayerRecords[1].dwFlags = 0;
  CPanelLines lines;
  AppendCountHistoryTable(lines, 0, "Units overall");
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "Units overall \n\n");
  EXPECT_EQ(lines[1], "2 Player: Cy");
  // The first record shown is number 2, so the marks start at 2 * 0.5 = 1.00 and the tenth is 11 *
  // 0.5 = 5.50.
  EXPECT_EQ(lines[2].substr(0, 19), "Minute:       1.00 ");
  EXPECT_EQ(lines[2].substr(lines[2].size() - 10), "      5.50");
  std::string produced = "Produced: ", killed = "Killed: ", lost = "Lost: ";
  // Records 0 and 1 have dropped out. Each cell is ten characters wide, so the expected rows are
  // built with the same width.
  for (int i = 2; i < 12; ++i) {
    char cell[16];
    std::snprintf(cell, sizeof cell, "%10d", i);
    produced += cell;
    std::snprintf(cell, sizeof cell, "%10d", 200 + i);
    killed += cell;
    std::snprintf(cell, sizeof cell, "%10d", 100 + i);
    lost += cell;
  }
  EXPECT_EQ(lines[3], produced);
  EXPECT_EQ(lines[4], killed);
  EXPECT_EQ(lines[5], lost);

  SArmySample sample;
  // Values left unset are expected as 0 in the table. Hit points of 310.7 print as 310, and cost
  // index 2 lands in the gem row.
  sample.iSoldiers = 4;
  sample.fHp = 310.7f;
  sample.fMaxHp = 320.0f;
  sample.afCost[2] = 15.0f;
  Stats(2)->AddArmySample(sample);
  lines.clear();
  AppendArmyTable(lines);
  // Unlike the two history tables, the army table is expected without a player line.
  const CPanelLines army = {"Army info  \n\n",
                            "Minute:       0.00       0.50       1.00       1.50       2.00       2.50       3.00 "
                            "      3.50       4.00       4.50",
                            "Soldiers:          4", "-Hp:        310", "-MaxHp:        320", "-Gold:          0",
                            "-Wood:          0", "-Gem:         15"};
  EXPECT_EQ(lines, army);
}

TEST_F(DebugPanelsTest, BuildOrderTimesKindsAndSums) {
  // Times are in milliseconds and are cut to whole seconds: 59999 gives 0 min 59 sec, one more
  // gives 1 min 0 sec. 3723456 gives 3723 seconds, shown as 62 min 3 sec because minutes do not
  // roll over into hours.
  Stats(1)->AddBuildOrder(TT_BUILDING, 59999);
  Stats(1)->AddBuildOrder(TT_SOLDIER, 60000);
  Stats(1)->AddBuildOrder(TT_SOLDIER, 3723456);
  CPanelLines lines;
  AppendBuildOrderText(lines, 1);
  // Entries after the first are indented by five spaces. The sums sort the three entries by type:
  // one building and two units.
  const CPanelLines expected = {"2 Player build order: \n\n",
                                "0 min 59 sec - Building",
                                "     1 min 0 sec - Soldier",
                                "     62 min 3 sec - Soldier",
                                "-------------------------------------------------",
                                "Sum   Building 1   Unit: 2   Research: 0"};
  EXPECT_EQ(lines, expected);
}

// Updating must fill an element only while it is enabled; those left off are expected to output
// nothing.
TEST_F(DebugPanelsTest, PanelsFillOnlyTheirSwitchedOnElements) {
  PlayersInfoPanel panel("PlayersInfo", nullptr);
  ASSERT_NE(panel.GetText("Army"), nullptr);
  panel.GetText("Info")->enabled = 1;
  Stats(1)->AddBuildOrder(TT_TOWER, 1000);
  // Text numbers count from 1, so text 2 belongs to slot 1, the one given the build order above.
  panel.GetSubPanel(PlayerStatsPanel::kBuildOrder)->GetText(2)->enabled = 1;
  panel.Update();
  // The sub-panel is updated by a call of its own, after its parent.
  panel.GetSubPanel(PlayerStatsPanel::kBuildOrder)->Update();
  std::string text;
  panel.GetText("Info")->Output(text);
  EXPECT_EQ(text, "Players info\n");
  text.clear();
  panel.GetText("CurrentResources")->Output(text);
  EXPECT_EQ(text, "");
  text.clear();
  panel.GetSubPanel(PlayerStatsPanel::kBuildOrder)->GetText(2)->Output(text);
  EXPECT_NE(text.find("0 min 1 sec - Tower\n"), std::string::npos);
  text.clear();
  panel.GetSubPanel(PlayerStatsPanel::kBuildOrder)->GetText(1)->Output(text);
  EXPECT_EQ(text, "");
  EXPECT_STREQ(panel.GetSubPanel(PlayerStatsPanel::kBuildingsByType)->GetName(), "BuildingsByType");
}

// Follows messages from the hub's queue to the owner's statistics. Both researches enter the build
// order, but the morph must not raise the research count.
TEST_F(DebugPanelsTest, ListenerRecordsBuildsAndCountsResearchesButNotMorphs) {
  GSMessageControl* hub = w->Server()->m_pMessageControl;
  ASSERT_NE(hub, nullptr);
  SEntityType& research = w->World().Type(TT_TREE);
  SEntityType& morph = w->World().Type(TT_GOLDMINE);
  research.cType = 8;
  morph.cType = 8;
  morph.OnProduceShell = std::make_unique<OnProduceShell>();
  // Both types have kind 8, so the finishing action is what sets the morph apart. It is hung on
  // the produce shell before the two checks below confirm the difference.
  _TgActionChain* chain = XxxNewStruct<_TgActionChain>(0);
  chain->AddElement(XxxNewStruct<_TgActElement>(0, 10034, nullptr));
  morph.OnProduceShell->OnFinish.pTgAction.pChain = chain;
  morph.OnProduceShell->OnFinish.pTgAction.iIndex = 1;
  ASSERT_TRUE(IsMorphResearch(&morph));
  EXPECT_FALSE(IsMorphResearch(&research));

  SEntity* unit = w->Spawn(TT_SOLDIER, 10, 10, 1);
  {
    // The listener lives only in this block. Its destructor has to end the subscription, which the
    // post after the block tests.
    GSPlayerMessageControl listener(hub);
    EXPECT_TRUE(listener.IsSubscribed(hub, 15));
    EXPECT_TRUE(listener.IsSubscribed(hub, 20));
    hub->PostMessage(20, &unit->Id, nullptr, 0, 0, &research);
    hub->PostMessage(20, &unit->Id, nullptr, 0, 0, &morph);
    // With neither a type pointer nor a type number in the message, the listener falls back to the
    // type of the entity named first, here the soldier.
    hub->PostMessage(15, &unit->Id, nullptr, 0, 0, nullptr);  // the entity's own type
    // An id that names no living entity. It has no owner to credit, so the build order must stay
    // at three entries.
    const EntityId gone{1, 60, 99999};
    hub->PostMessage(15, &gone, &gone, 0, 0, nullptr);  // dropped
    listener.Drain();
    // Drain must leave nothing queued, or later reads would record the same message again.
    EXPECT_FALSE(listener.GetNextMessage(hub));
  }
  // Two research messages arrived, but the morph does not count.
  EXPECT_EQ(Stats(1)->m_iResearchCount, 1);
  const auto& order = Stats(1)->m_BuildOrder.Items();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0].dwType, DWORD(TT_TREE));
  EXPECT_EQ(order[1].dwType, DWORD(TT_GOLDMINE));
  EXPECT_EQ(order[2].dwType, DWORD(TT_SOLDIER));
  // Released, the listener has left the hub.
  hub->PostMessage(20, &unit->Id, nullptr, 0, 0, &research);
  EXPECT_EQ(Stats(1)->m_iResearchCount, 1);
}

// The production queue names what it finished by its unique number, with
// the building that made it as the first entity: the research is counted
// and enters the build order, not the building.
TEST_F(DebugPanelsTest, AFinishedProductIsTheTypeItsNumberNames) {
  GSMessageControl* hub = w->Server()->m_pMessageControl;
  SEntityType& research = w->World().Type(TT_TREE);
  research.cType = 8;
  // Precondition: the number must lead back to this very type, or the message below could not name
  // it.
  ASSERT_EQ(GetEntityTypeByUniqueId(research.etiIndex.dwUniqueId), &research);
  SEntity* producer = w->Spawn(TT_SOLDIER, 10, 10, 1);
  {
    GSPlayerMessageControl listener(hub);
    // The type pointer is null and the number goes in the first integer argument. Had the listener
    // taken the producer's type instead, the order would hold a soldier and the research count
    // would stay 0.
    hub->PostMessage(20, &producer->Id, nullptr, static_cast<LONG>(research.etiIndex.dwUniqueId), 1, nullptr);
    listener.Drain();
  }
  EXPECT_EQ(Stats(1)->m_iResearchCount, 1);
  ASSERT_EQ(Stats(1)->m_BuildOrder.GetCount(), 1u);
  EXPECT_EQ(Stats(1)->m_BuildOrder[0].dwType, DWORD(TT_TREE));
}

class CPanelsTestLocation : public ITriggerLocationDebug {
 public:
  void Dump(std::string& text) const override { text += dump; }
  void ClearDrawing() override { ++clears; }
  std::string dump;
  int clears = 0;
};

TEST_F(DebugPanelsTest, TriggerPanelShowsTheDumpAndClearsTheDrawingWhenSwitchedOff) {
  CPanelsTestLocation location;
  location.dump = "Area 3 (4 cells)";
  TriggerInfoPanel panel("Gate", nullptr, &location);
  EXPECT_STREQ(panel.GetName(), "Gate");
  // Both elements start switched on, so the first update fills the text and clears nothing.
  EXPECT_EQ(panel.GetInfo()->enabled, 1);
  EXPECT_EQ(panel.GetLocation()->enabled, 1);
  panel.Update();
  std::string text;
  panel.GetInfo()->Output(text);
  EXPECT_EQ(text, "\n Dump info: \n Area 3 (4 cells)\n");
  EXPECT_EQ(location.clears, 0);
  // With both off, the next update does two separate things: it clears the drawing once and leaves
  // the text alone. Changing the dump beforehand makes an unwanted refresh visible.
  panel.GetLocation()->enabled = 0;
  panel.GetInfo()->enabled = 0;
  location.dump = "changed";
  panel.Update();
  EXPECT_EQ(location.clears, 1);
  text.clear();
  panel.GetInfo()->Output(text);
  EXPECT_EQ(text, "\n Dump info: \n Area 3 (4 cells)\n");
}

TEST_F(DebugPanelsTest, LocalRaceTypeIsTheLocalPlayersCopy) {
  // The marker is an address with no object behind it. It may be compared but not read, so the
  // function has to return it before looking at any field.
  const SEntityType* marker = reinterpret_cast<const SEntityType*>(1);
  EXPECT_EQ(GetLocalRaceType(nullptr), nullptr);
  EXPECT_EQ(GetLocalRaceType(marker), marker);
  InitPlayerEntityTypes();
  const SEntityType* own = GetPlayerEntityType(TT_SOLDIER, 0);
  const SEntityType* other = GetPlayerEntityType(TT_SOLDIER, 2);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(other, nullptr);
  // The copies of slots 0 and 2 must be different objects, or the comparisons below would prove
  // nothing.
  ASSERT_NE(own, other);
  // The local slot is a global that outlives the test, so it is saved here and put back at the
  // end.
  const BYTE saved = g_ucLocalPlayerSlot;
  g_ucLocalPlayerSlot = 2;
  EXPECT_EQ(GetLocalRaceType(own), other);
  // A type that is already the local player's copy maps to itself.
  EXPECT_EQ(GetLocalRaceType(other), other);
  g_ucLocalPlayerSlot = kNoPlayerSlot;
  // With no local player the type comes back unchanged.
  EXPECT_EQ(GetLocalRaceType(own), own);
  g_ucLocalPlayerSlot = saved;
  ReleasePlayerEntityTypes();
}

TEST_F(DebugPanelsTest, UnitsAndBuildingsByTypeFromThePerTypeCounters) {
  SPlayerRecord& record = g_aPlayerRecords[1];
  // The counter table is built only if the record has none yet; it needs an entry per entity type
  // before anything is counted.
  if (record.awTypeCounters.empty()) PreparePlayerTypeTable(record, g_wEntityTypeCount);
  // Counter index 2 is the one the texts show as produced.
  for (int i = 0; i < 3; ++i) CountEntityType(record, TT_SOLDIER, 2);
  CountEntityType(record, TT_ARCHER, 2);
  // Player 1 kills two soldiers of player 2 and loses an archer to it.
  CountEntityDeath(2, 1, TT_SOLDIER, false);
  // The first argument is the slot that lost the entity and the second the slot that killed it.
  // The kill is booked under the victim's type, so the soldier row shows 2 killed.
  CountEntityDeath(2, 1, TT_SOLDIER, false);
  CountEntityDeath(1, 2, TT_ARCHER, false);
  CountEntityType(record, TT_TOWER, 2);
  CountEntityType(record, TT_WORKER, 0);  // a counter the texts do not show
  CPanelLines lines;
  AppendEntitiesByTypeText(lines, 1, 1);
  // The sums add up the rows: 3 + 1 produced, 2 + 0 killed, 0 + 1 lost. The tower is absent
  // because it belongs to the building list, and the worker because its only count is in a counter
  // not shown.
  const CPanelLines units = {"2 Player entities by type: ",
                             "Soldier     Produced:    3  Killed:    2   Lost:    0",
                             "Archer     Produced:    1  Killed:    0   Lost:    1",
                             "-------------------------------------------------",
                             "Sum   Produced 4   Killed: 2   Lost: 1"};
  EXPECT_EQ(lines, units);
  lines.clear();
  AppendEntitiesByTypeText(lines, 1, 2);
  const CPanelLines buildings = {"2 Player buildings by type: ", "Tower     Produced:    1   Killed:    0   Lost:    0",
                                 "-------------------------------------------------",
                                 "Sum   Produced 1   Killed: 0   Lost: 0"};
  EXPECT_EQ(lines, buildings);

  PlayersInfoPanel panel("PlayersInfo", nullptr);
  PlayerStatsPanel* byType = panel.GetSubPanel(PlayerStatsPanel::kUnitsByType);
  byType->GetText(2)->enabled = 1;
  panel.Update();
  byType->Update();
  std::string text;
  byType->GetText(2)->Output(text);
  EXPECT_NE(text.find("Soldier     Produced:    3  Killed:    2   Lost:    0\n"), std::string::npos) << text;
  // A slot outside the table shows only the heading and the sums.
  lines.clear();
  AppendEntitiesByTypeText(lines, 20, 1);
  // The three lines are the heading, the rule and the sums.
  EXPECT_EQ(lines.size(), 3u);
}

}  // namespace
