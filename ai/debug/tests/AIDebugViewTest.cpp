// The debug view: its groups by name and owner and their end with their
// owner, the slot-12 player's monitor line, the brain page's line, and a
// game run with the page variables on thinking as one with them off.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/debug/AIDebugView.h"
#include "ai/objects/tests/AITestSupport.h"
#include "core/system/Measure.h"
#include "files/DebugMonitor.h"
#include "world/entities/Entity.h"

namespace {

// The page facts the tests give: the variables' state and the selected
// entity.
struct SDebugViewFacts {
  static inline bool bOn = false;
  static inline SEntity* pSelected = nullptr;
  static SEntity* Selected() { return pSelected; }
  static bool VariableOn(int) { return bOn; }
  static const SAIDebugViewFacts& Facts() {
    static const SAIDebugViewFacts facts = {.pfnSelected = &Selected, .pfnVariableOn = &VariableOn};
    return facts;
  }
};

class AIDebugView : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    SDebugViewFacts::bOn = false;
    SDebugViewFacts::pSelected = nullptr;
    AISetDebugViewFacts(&SDebugViewFacts::Facts());
  }
  void TearDown() override {
    AISetDebugViewFacts(nullptr);
    AITest::TearDown();
    if (m_bMonitor) ReleaseDebugMonitor();
  }
  void StartMonitor() {
    ASSERT_EQ(CreateDebugMonitor(), 0u);
    m_bMonitor = true;
  }
  // An attached AI object of the player (a tactic) to own groups.
  static CAITactics* Owner(CAIPlayer& player) {
    auto* object = AINew<CAITactics>(&player);
    object->Init(&player);
    return object;
  }

 private:
  bool m_bMonitor = false;
};

TEST_F(AIDebugView, SlotTwelvesViewMakesTheLineTheOthersShareAndLeavesItEmptyWithTheVariablesOff) {
  StartMonitor();
  // The records own the slot-12 holder (the fixture deletes it).
  auto* twelve = new CAIPlayerHolder(12, nullptr);
  g_aPlayerRecords[12].pAIHolder = twelve;
  CAIPlayerHolder other(3, nullptr);
  CAIP_DebugView* view = AIGetDebugView(twelve->GetPlayer());
  ASSERT_NE(view, nullptr);
  const int line = view->GetMonitorLine();
  ASSERT_NE(line, 0);
  EXPECT_EQ(AIGetDebugView(other.GetPlayer())->GetMonitorLine(), line);
  const CDebugMonitor::SLine* shown = g_pDebugMonitor->GetLine(line);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->left, kAIDebugLineX);
  EXPECT_EQ(shown->top, kAIDebugLineY);
  ASSERT_EQ(g_pDebugMonitor->PrintLine(line, "%s", "old page"), 0u);
  view->Think();
  EXPECT_EQ(g_pDebugMonitor->GetLine(line)->text, "");
  // A selected unit of slot 12 and the variables still off: no page.
  SEntity unit;
  unit.Owner = 12;
  SDebugViewFacts::pSelected = &unit;
  view->Think();
  EXPECT_EQ(g_pDebugMonitor->GetLine(line)->text, "");
}

TEST_F(AIDebugView, GroupsAreOnePerNameAndOwnerAndGoWithTheirOwner) {
  CAIPlayer& player = NewPlayer(1);
  CAIP_DebugView* view = AIGetDebugView(&player);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->GetGroups().size(), 1u);
  CAIDebugGfx* fallback = view->GetDefaultGroup();
  CAITactics* first = Owner(player);
  CAITactics* second = Owner(player);
  const CXxxObjectHandle a = first->GetHandle();
  const CXxxObjectHandle b = second->GetHandle();
  CAIDebugGfx* ofA = view->FindOrCreateGroup("Route", &a);
  CAIDebugGfx* ofB = view->FindOrCreateGroup("Route", &b);
  EXPECT_NE(ofA, ofB);
  EXPECT_NE(ofA, fallback);
  EXPECT_EQ(ofA->m_bKeep, 1);
  EXPECT_EQ(view->FindOrCreateGroup("Route", &a), ofA);
  // By name alone: the first of that name.
  EXPECT_EQ(view->FindOrCreateGroup("Route", nullptr), ofA);
  // No name: the first group of all.
  EXPECT_EQ(view->FindOrCreateGroup(nullptr, nullptr), fallback);
  // A name is compared whole and case and all.
  CAIDebugGfx* other = view->FindOrCreateGroup("route", nullptr);
  EXPECT_NE(other, ofA);
  ASSERT_EQ(view->GetGroups().size(), 4u);
  // Shapes are kept while an element shows (always here).
  ofA->GetElement().alwaysVisible = 1;
  fallback->GetElement().alwaysVisible = 1;
  ofA->GetElement().AddFlagShape(nullptr, 1.0f, 2.0f, 0.0f, 1.0f, kAIDebugGroupColour, 0);
  fallback->GetElement().AddFlagShape(nullptr, 1.0f, 2.0f, 0.0f, 1.0f, kAIDebugGroupColour, 0);
  view->Think();
  EXPECT_EQ(view->GetGroups().size(), 4u);
  EXPECT_TRUE(fallback->GetElement().GetDrawables().empty());
  EXPECT_EQ(ofA->GetElement().GetDrawables().size(), 1u);
  view->ClearGroup("Route");
  EXPECT_TRUE(ofA->GetElement().GetDrawables().empty());
  // The owner deleted: its group goes at the next think, the other stays.
  first->Delete();
  view->Think();
  ASSERT_EQ(view->GetGroups().size(), 3u);
  EXPECT_EQ(view->FindOrCreateGroup("Route", nullptr), ofB);
  second->Delete();
}

TEST_F(AIDebugView, TheBrainPageBeginsWithTheStockAndHeadroomLine) {
  CAIPlayer& player = NewPlayer(1);
  SPlayerRecord& record = g_aPlayerRecords[1];
  record.afResources[0] = 120.4f;
  record.afResources[1] = 80.6f;
  record.afResources[3] = 35.0f;
  CAIP_DebugView* view = AIGetDebugView(&player);
  // Without a resource manager nothing is free and no worker harvests.
  char expected[256];
  std::snprintf(expected, sizeof(expected),
                "0/0  0/0\n(1,%s) Gold 120/0  Wood 81/0  Mana 35/0 Headroom %d/%d  (0,0,0)\n",
                player.GetPlayerName(), static_cast<int>(player.GetCapacity(true)),
                static_cast<int>(player.GetUsedCapacity()));
  EXPECT_EQ(view->BrainLine(), expected);
  // The page while the variables are on and the player's unit is selected.
  SEntity unit;
  unit.Owner = 1;
  SDebugViewFacts::pSelected = &unit;
  SDebugViewFacts::bOn = true;
  view->Think();
  EXPECT_EQ(view->GetPage().compare(0, std::strlen(expected), expected), 0);
  // Another player's unit: no page of this one.
  unit.Owner = 2;
  view->ClearPage();
  view->Think();
  EXPECT_EQ(view->GetPage(), "");
}

TEST_F(AIDebugView, ARunWithThePagesOnThinksAsOneWithThemOff) {
  auto run = [&](bool on) {
    SDebugViewFacts::bOn = on;
    SEntity unit;
    unit.Owner = 1;
    SDebugViewFacts::pSelected = &unit;
    DeleteAIPlayers();
    ResetPlayerRecords();
    auto* holder = new CAIPlayerHolder(1, nullptr);
    g_aPlayerRecords[1].pAIHolder = holder;
    for (DWORD frame = 3; frame <= 90; frame += 3) ThinkAt(*holder->GetPlayer(), frame, frame * 33);
    std::vector<BYTE> entry = WrittenEntry();
    SDebugViewFacts::pSelected = nullptr;
    return entry;
  };
  const std::vector<BYTE> off = run(false);
  const std::vector<BYTE> on = run(true);
  ASSERT_FALSE(off.empty());
  EXPECT_EQ(on, off);
}

// The two block pictures' groups are emptied on every tenth think of the
// player while their debug flag is off; other groups keep their shapes.
TEST_F(AIDebugView, EveryTenthThinkEmptiesTheBlockGroupsWhoseFlagIsOff) {
  CAIPlayer& player = NewPlayer(1);
  CAIP_DebugView* view = AIGetDebugView(&player);
  ASSERT_NE(view, nullptr);
  CAIDebugGfx* military = view->FindOrCreateGroup("ShowMilitaryBlocks", nullptr);
  CAIDebugGfx* power = view->FindOrCreateGroup("EMPBlock_DebugShow", nullptr);
  CAIDebugGfx* route = view->FindOrCreateGroup("Route", nullptr);
  auto shapes = [](CAIDebugGfx* group) { return group->GetElement().GetDrawables().size(); };
  const struct {
    DWORD flags;
    bool militaryKept, powerKept;
  } cases[] = {{0, false, false}, {1, true, false}, {kAIDebugPowerBlocks, false, true}, {1 | kAIDebugPowerBlocks, true, true}};
  DWORD frame = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    player.SetDebugFlags(c.flags);
    // Up to the think before the next tenth.
    while ((player.GetThinkCount() + 1) % 10 != 0) {
      ThinkAt(player, frame, frame * 33);
      frame += 3;
    }
    for (CAIDebugGfx* group : {military, power, route}) {
      group->GetElement().Clear();
      group->GetElement().alwaysVisible = 1;
      group->GetElement().AddFlagShape(nullptr, 1.0f, 2.0f, 0.0f, 1.0f, kAIDebugGroupColour, 0);
    }
    ThinkAt(player, frame, frame * 33);
    frame += 3;
    ASSERT_EQ(player.GetThinkCount() % 10, 0u);
    EXPECT_EQ(shapes(military), c.militaryKept ? 1u : 0u);
    EXPECT_EQ(shapes(power), c.powerKept ? 1u : 0u);
    EXPECT_EQ(shapes(route), 1u);
    // The think after a tenth leaves them as they are.
    for (CAIDebugGfx* group : {military, power})
      if (shapes(group) == 0) group->GetElement().AddFlagShape(nullptr, 1.0f, 2.0f, 0.0f, 1.0f, kAIDebugGroupColour, 0);
    ThinkAt(player, frame, frame * 33);
    frame += 3;
    EXPECT_EQ(shapes(military), 1u);
    EXPECT_EQ(shapes(power), 1u);
  }
  player.SetDebugFlags(0);
}

TEST_F(AIDebugView, TheIteratorWalksTheGroupsElementsInOrder) {
  CAIPlayer& player = NewPlayer(2);
  CAIP_DebugView* view = AIGetDebugView(&player);
  CAIDebugGfx* blocks = view->FindOrCreateGroup("ShowMilitaryBlocks", nullptr);
  CAIDebugGfxIterator walk;
  walk.Begin(&player);
  EXPECT_EQ(walk.Next(), &view->GetDefaultGroup()->GetElement());
  EXPECT_EQ(walk.Next(), &blocks->GetElement());
  EXPECT_EQ(walk.Next(), nullptr);
  walk.Begin(nullptr);
  EXPECT_EQ(walk.Next(), nullptr);
}

TEST(AITimingRecord, TheRecordKeepsSixtyFourBitTicksAndStartsAgainZeroed) {
  g_AITimingRecord.aRoutines[kAITimedExpansionSite].dwCalls = 7;
  AIResetTimingRecord();
  EXPECT_EQ(g_AITimingRecord.aRoutines[kAITimedExpansionSite].dwCalls, 0u);
  EXPECT_EQ(g_AITimingRecord.qwTicksPerSecond, MeasureClockFrequency());
  AIStartTiming(kAITimedExpansionSite);
  AIStopTiming(kAITimedExpansionSite);
  EXPECT_EQ(g_AITimingRecord.aRoutines[kAITimedExpansionSite].dwCalls, 1u);
  EXPECT_GE(g_AITimingRecord.aRoutines[kAITimedExpansionSite].fMilliseconds, 0.0f);
  // A routine outside the record changes nothing.
  AIStopTiming(kAITimedRoutines);
  // A scope counts one call however it is left.
  try {
    CAITimingScope timing(kAITimedExpansionSite);
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(g_AITimingRecord.aRoutines[kAITimedExpansionSite].dwCalls, 2u);
  AIResetTimingRecord();
}

}  // namespace
