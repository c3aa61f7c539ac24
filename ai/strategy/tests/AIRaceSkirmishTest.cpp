// The race skirmish tactics: the slots each race fills from the strategy
// centre, the sub-tactics they make, no skirmish think without a main base,
// the defence tactics each new base gets in order, and the records: read
// back to the same bytes, a fly flag other than 0 and 1 refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ai/expansion/AIBaseTactics.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/production/AITacticsResource.h"
#include "ai/strategy/AIRaceSkirmish.h"
#include "ai/strategy/AIStrategy.h"
#include "ai/strategy/AIStrategyCenter.h"
#include "ai/strategy/tests/AIStrategyTestSupport.h"

namespace {

class AIRaceSkirmish : public AIStrategyTest {
 protected:
  std::vector<std::string> NodeNames() const {
    std::vector<std::string> names;
    for (_VElement* e = player->GetThinkNodes()->head; e != nullptr; e = e->next)
      names.emplace_back(static_cast<CAIThink*>(e)->GetClassName());
    return names;
  }
  static std::string NameOf(const CAIStrategy* s) { return s != nullptr ? s->GetName() : "(none)"; }
};

TEST_F(AIRaceSkirmish, EachRaceFillsItsSlotsFromTheStrategyCenter) {
  CAIStrategyCenter* center = AIGetStrategyCenter(player);
  ASSERT_NE(center, nullptr);
  {
    auto* human = AINew<CAITactics_Human_Multi5>(player, player);
    EXPECT_EQ(human->GetSlot(1), center->SelectStrategy());
    EXPECT_EQ(NameOf(human->GetSlot(2)), "HumanAlmaRanger AA");
    EXPECT_EQ(NameOf(human->GetSlot(3)), "HumanAlmaAllAir");
    EXPECT_EQ(human->GetSlot(4), center->MakeRecipe(eAIHumanAlmaBalanced, false));
    human->Delete();
  }
  {
    auto* horde = AINew<CAITactics_Horde_Multi1>(player, player);
    EXPECT_EQ(NameOf(horde->GetSlot(2)), "HordeAlmaLizzardAA");
    EXPECT_EQ(NameOf(horde->GetSlot(3)), "HordeAlmaAllAir");
    EXPECT_EQ(horde->GetSlot(4), center->MakeRecipe(eAIHordeAlmaBalanced, false));
    horde->Delete();
  }
  {
    auto* dark = AINew<CAITactics_Daravezaz_Multi1>(player, player);
    EXPECT_EQ(dark->GetSlot(2), center->MakeRecipe(eAIDarkGosuMassSpawner, false));
    EXPECT_EQ(NameOf(dark->GetSlot(3)), "DarkAlmaAllAir");
    EXPECT_EQ(dark->GetSlot(4), center->MakeRecipe(eAIDarkAlmaBalanced, false));
    dark->Delete();
  }
}

TEST_F(AIRaceSkirmish, TheDaravezazTacticMakesItsSubTacticsInOrder) {
  // The worker manager is made by class name: its factory is here whether
  // or not the program links the one beside its class.
  const CAIThinkNodeFactory resource(CAITactics_Resource1::AIClassName(), [](CAIPlayer* owner) -> CAIThink* {
    return AINew<CAITactics_Resource1>(owner, owner);
  });
  const std::size_t before = NodeNames().size();
  auto* dark = AINew<CAITactics_Daravezaz_Multi1>(player, player);
  const std::vector<std::string> names = NodeNames();
  ASSERT_GE(names.size(), before + 6);
  const std::vector<std::string> made(names.begin() + static_cast<std::ptrdiff_t>(before), names.end());
  const std::vector<std::string> expected = {"CAITactics_Campaign_Produce1", "CAITactics_Schedule", "CAITactics_Schedule",
                                             "CAITactics_Daravezaz_Multi1", "CAITactics_Daravezaz_HeadRoom",
                                             "CAITactics_Resource1", "CAITactics_Military_Skirmish2",
                                             "CAITactics_SkirmishExpand1",
                                             "CAITactics_DetectorControl"};
  EXPECT_EQ(made, expected);
  EXPECT_TRUE(dark->m_NewBaseLink.IsLinked());
  dark->Delete();
}

TEST_F(AIRaceSkirmish, WithoutAMainBaseThereIsNoSkirmishThink) {
  player->m_bThinking = 1;
  auto* horde = AINew<CAITactics_Horde_Multi1>(player, player);
  auto* human = AINew<CAITactics_Human_Multi5>(player, player);
  auto* dark = AINew<CAITactics_Daravezaz_Multi1>(player, player);
  for (CAITactics_Skirmish* t : {static_cast<CAITactics_Skirmish*>(horde), static_cast<CAITactics_Skirmish*>(human),
                                 static_cast<CAITactics_Skirmish*>(dark)}) {
    t->Think();
    EXPECT_EQ(t->GetActiveKind(), 0) << t->GetClassName();
  }
  // With a main base the choice runs: no enemy base is known yet, which
  // is no enemy base out of reach, so the ground strategy is taken.
  bases->CreateBase("Main", Cell(10, 10), 0);
  for (CAITactics_Skirmish* t : {static_cast<CAITactics_Skirmish*>(horde), static_cast<CAITactics_Skirmish*>(human),
                                 static_cast<CAITactics_Skirmish*>(dark)}) {
    t->Think();
    EXPECT_EQ(t->GetActiveKind(), 1) << t->GetClassName();
    EXPECT_EQ(t->GetDrop(), 0);
  }
  horde->Delete();
  human->Delete();
  dark->Delete();
}

TEST_F(AIRaceSkirmish, ANewBaseGetsTheRacesDefenceTacticsInOrder) {
  struct SCase {
    const char* race;
    std::function<CAIThink*()> make;
    std::vector<std::string> made;
  } cases[] = {
      {"Human", [&] { return AINew<CAITactics_Human_Multi5>(player, player); },
       {"CAITactics_BaseDefense", "CAITactics_Army_BaseDefend1", "CAITactics_HumanWorkerProtect"}},
      {"Horde", [&] { return AINew<CAITactics_Horde_Multi1>(player, player); },
       {"CAITactics_Army_BaseDefend1", "CAITactics_BaseDefense"}},
      {"Daravezaz", [&] { return AINew<CAITactics_Daravezaz_Multi1>(player, player); },
       {"CAITactics_BaseDefense", "CAITactics_Army_BaseDefend1", "CAITactics_DarkWorkerProtect"}},
  };
  int n = 0;
  for (const SCase& c : cases) {
    CAIThink* race = c.make();
    const std::size_t before = NodeNames().size();
    CAIP_Base* base = bases->CreateBase(("Main" + std::to_string(n)).c_str(), Cell(10 + 10 * n, 10), 0);
    ++n;
    EXPECT_NE(base, nullptr) << c.race;
    const std::vector<std::string> names = NodeNames();
    ASSERT_EQ(names.size(), before + c.made.size()) << c.race;
    EXPECT_EQ(std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(before), names.end()), c.made)
        << c.race;
    // Gone (it leaves the think list), the tactic hears no more bases.
    race->Delete();
    const std::size_t after = NodeNames().size();
    bases->CreateBase(("Later" + std::to_string(n)).c_str(), Cell(10 + 10 * n, 40), 0);
    EXPECT_EQ(NodeNames().size(), after) << c.race;
  }
}

TEST_F(AIRaceSkirmish, TheDaravezazRecordReadsBackAndABadFlyFlagIsRefused) {
  auto* dark = AINew<CAITactics_Daravezaz_Multi1>(player, player);
  dark->m_bFly = 1;
  const std::vector<BYTE> bytes = Write([&](CXxxMemStream& s) { dark->Serialize(s); });
  ASSERT_EQ(bytes.back(), 1);
  dark->Delete();
  DWORD code = 0;
  auto* loaded = LoadAs<CAITactics_Daravezaz_Multi1>(bytes, &code);
  ASSERT_EQ(code, 0u);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->m_bFly, 1);
  EXPECT_TRUE(loaded->m_NewBaseLink.IsLinked());
  EXPECT_EQ(Write([&](CXxxMemStream& s) { loaded->Serialize(s); }), bytes);
  loaded->Delete();
  std::vector<BYTE> bad = bytes;
  bad.back() = 2;
  EXPECT_EQ(LoadAs<CAITactics_Daravezaz_Multi1>(bad, &code), nullptr);
  EXPECT_EQ(code, 0x80048811u);
  // Cut short before the fly flag.
  bad.pop_back();
  EXPECT_EQ(LoadAs<CAITactics_Daravezaz_Multi1>(bad, &code), nullptr);
  EXPECT_NE(code, 0u);
}

}  // namespace

namespace {

class AIRaceSteps : public AIRaceSkirmish {
 protected:
  void SetUp() override {
    AIRaceSkirmish::SetUp();
    m_Kept = g_aPlayerRecords[kAITestSlot].awTypeCounters;
  }
  void TearDown() override {
    g_aPlayerRecords[kAITestSlot].awTypeCounters = m_Kept;
    AIRaceSkirmish::TearDown();
  }
  // The standing entities of the type's index for the player.
  void Standing(DWORD uniqueId, WORD count) {
    std::vector<WORD>& counters = g_aPlayerRecords[kAITestSlot].awTypeCounters;
    const std::size_t at = static_cast<std::size_t>(CAITestWorld::IndexOf(uniqueId)) * kTypeCounterCount + kTypeCounterAlive;
    if (counters.size() <= at) counters.resize(at + kTypeCounterCount);
    counters[at] = count;
  }
  std::vector<WORD> m_Kept;
};

TEST_F(AIRaceSteps, TheBuildingStepNeverBuildsTheFirstOfATypeNorPastItsMinimum) {
  auto* human = AINew<CAITactics_Human_Multi5>(player, player);
  const SEntityType* barracks = T(kAIEcoBarracks);
  EXPECT_FALSE(human->AddBuildingIfIdle(nullptr, 0, nullptr));
  // None yet: never the first.
  EXPECT_FALSE(human->AddBuildingIfIdle(barracks, 0, nullptr));
  EXPECT_FALSE(human->AddBuildingIfIdle(barracks, 2, nullptr));
  // Two of a minimum of two: enough.
  Standing(kAIEcoBarracks, 2);
  EXPECT_EQ(player->CountOwned(barracks), 2);
  EXPECT_FALSE(human->AddBuildingIfIdle(barracks, 2, nullptr));
  // One ordered (a goal of a think node) stops it, and so does an ordered
  // blocker.
  auto* planning = AINew<CAITestModule>(player, player, 0u);
  planning->m_pGoal = T(kAIEcoTower);
  planning->Activate();
  EXPECT_FALSE(human->AddBuildingIfIdle(barracks, 0, T(kAIEcoTower)));
  planning->Delete();
  human->Delete();
}

TEST_F(AIRaceSteps, TheFlyStepWaitsForTheFlag) {
  auto* dark = AINew<CAITactics_Daravezaz_Multi1>(player, player);
  const int nodes = player->GetThinkNodes()->count;
  dark->FlyStep();
  EXPECT_EQ(player->GetThinkNodes()->count, nodes);
  // The fixture has no type of id 89: the flag set, nothing can be ordered.
  dark->m_bFly = 1;
  dark->FlyStep();
  EXPECT_EQ(player->GetThinkNodes()->count, nodes);
  dark->Delete();
}

}  // namespace

namespace {

int g_iAITestHealTemples = 0;
int g_iAITestDropControls = 0;

TEST_F(AIRaceSkirmish, TheHealTempleComesWithDifficultyTwoAndTheDropControlWithADrawAbove57) {
  const CAIThinkNodeFactory temple("CAITactics_Army_HealTemple", [](CAIPlayer*) -> CAIThink* {
    ++g_iAITestHealTemples;
    return nullptr;
  });
  const CAIThinkNodeFactory drop("CAITactics_DropControl", [](CAIPlayer*) -> CAIThink* {
    ++g_iAITestDropControls;
    return nullptr;
  });
  static LONG s_lLevel = 0;
  SAIPlayerFacts facts;
  facts.pfnDifficulty = [](int) { return s_lLevel; };
  AISetPlayerFacts(&facts);
  // Compared unsigned: a negative level counts as high.
  for (const auto& [level, made] : {std::pair<LONG, int>{0, 0}, {1, 0}, {2, 1}, {5, 1}, {-1, 1}}) {
    s_lLevel = level;
    g_iAITestHealTemples = 0;
    auto* human = AINew<CAITactics_Human_Multi5>(player, player);
    EXPECT_EQ(g_iAITestHealTemples, made) << level;
    human->Delete();
  }
  AISetPlayerFacts(nullptr);
  // The draw comes from the player's stream: as many drop controls as
  // draws above 57.
  int above = 0;
  g_iAITestDropControls = 0;
  for (int i = 0; i < 20; ++i) {
    auto* horde = AINew<CAITactics_Horde_Multi1>(player, player);
    if (horde->m_fDraw > CAITactics_Horde_Multi1::kDropControlDraw) ++above;
    horde->Delete();
  }
  EXPECT_EQ(g_iAITestDropControls, above);
}

}  // namespace
