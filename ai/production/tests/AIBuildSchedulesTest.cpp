// The build and upgrade schedules: their goals as one table, what Execute
// orders and when it does nothing, and each kind's record after the
// schedule base against a byte image made by hand, with refused type
// references.
#include <gtest/gtest.h>

#include "ai/analysis/AITypeInfo.h"
#include "ai/economy/AIPlanProduce.h"
#include "ai/production/AIBuildSchedules.h"
#include "ai/strategy/tests/AIStrategyTestSupport.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

// A module with a goal type in the think nodes (a pending unit).
class CSchedPendingModule : public CAITactics {
 public:
  CSchedPendingModule(CAIPlayer* player, const SEntityType* goal) : m_pGoal(goal) {
    InitThink(player, 1000);
    Activate();
  }
  AI_DECLARE_CLASS(CSchedPendingModule, "CAITactics")
  const SEntityType* GetGoalType() const override { return m_pGoal; }
  const SEntityType* m_pGoal;
};

// The answer BuildRequirement gives: 1 for met, 0 for unmet. It is a global, so SetUp puts it back
// to 1 for each test.
BYTE g_ucBuildRequirement = 1;
BYTE BuildRequirement(_TgActElement*) { return g_ucBuildRequirement; }

constexpr DWORD kSchedOutpost = 42;
constexpr DWORD kSchedFarm = 75881109;
constexpr DWORD kSchedTower = kAIEcoTower;
constexpr DWORD kSchedHall = kAIEcoTownHall;

class AIBuildSchedules : public AIStrategyTest {
 protected:
  void SetUp() override {
    AIStrategyTest::SetUp();
    g_ucBuildRequirement = 1;
    AISetRequirementRun(&BuildRequirement);
  }
  void TearDown() override {
    // The modules belong to the fixture's player, so they go before the base fixture is torn down.
    for (CAIThink* module : m_Modules) module->Delete();
    AISetRequirementRun(nullptr);
    AIStrategyTest::TearDown();
  }
  void Alive(DWORD id, WORD count) {
    std::vector<WORD>& counters = g_aPlayerRecords[kAITestSlot].awTypeCounters;
    // The counters are one flat array with a row of kTypeCounterCount words for each type. For
    // type index 2 the row starts at twice that count, and the array grows to three whole rows if
    // it was shorter.
    const std::size_t at = static_cast<std::size_t>(CAITestWorld::IndexOf(id)) * kTypeCounterCount;
    if (counters.size() <= at) counters.resize(at + kTypeCounterCount);
    counters[at + kTypeCounterAlive] = count;
  }
  void Pending(DWORD id) { m_Modules.push_back(AINew<CSchedPendingModule>(player, player, T(id))); }
  void ClearCounts() {
    g_aPlayerRecords[kAITestSlot].awTypeCounters.clear();
    for (CAIThink* module : m_Modules) module->Delete();
    // Emptying the vector keeps TearDown from deleting the same modules a second time.
    m_Modules.clear();
  }
  void Headroom(LONG used, LONG provided) {
    player->m_ucRace = 0;
    g_aPlayerRecords[kAITestSlot].aiHeadroomUsed[0] = used;
    g_aPlayerRecords[kAITestSlot].aiHeadroomProvided[0] = provided;
  }
  // The plans of the player's think nodes for the type.
  int PlansFor(DWORD id) {
    // Types are compared by address, and think nodes that are not produce plans, such as the
    // pending modules, are passed over.
    int count = 0;
    for (_VElement* e = player->GetThinkNodes()->head; e != nullptr; e = e->next)
      if (auto* plan = dynamic_cast<CAIPlan_Produce*>(e); plan != nullptr && plan->GetProducedType() == T(id)) ++count;
    return count;
  }
  void Ref(std::vector<BYTE>& out, DWORD id, BYTE table = 255) {
    // A reference takes 12 bytes: index, id, the table byte and three bytes of padding. Id 0
    // stands for an unset reference and gets index 0 without a lookup.
    U32(out, id != 0 ? CAITestWorld::IndexOf(id) : 0);
    U32(out, id);
    out.push_back(table);
    out.insert(out.end(), {0, 0, 0});
  }
  // The schedule base of a hand-made record.
  std::vector<BYTE> Base(const char* name) {
    // One test may build several records in a row, so the count of checks starts again with each
    // of them.
    m_dwChecks = 0;
    std::vector<BYTE> out;
    U32(out, ClassId(name));
    Check(out);
    U32(out, 61);
    Check(out);
    // The start time, which the upgrade record is later expected to give back as m_dwStartTime.
    U32(out, 7000);
    Check(out);
    return out;
  }
  std::vector<CAIThink*> m_Modules;
};

TEST_F(AIBuildSchedules, TheGoalsOfTheFourKinds) {
  struct SCase {
    const char* what;
    std::function<void()> arrange;
    std::function<CAISchedule*()> make;
    bool satisfied;
  };
  // In the case names, A and B are the tower and the outpost, and C and D are the hall and the
  // farm of the second pair. A pair meets the goal when its first type is pending or its second
  // type exists.
  auto upgrade = [&] { return AINew<CAISchedule_BuildingUpgrade>(player, player, 0u, T(kSchedTower), T(kSchedOutpost), nullptr, nullptr); };
  auto upgrade2 = [&] { return AINew<CAISchedule_BuildingUpgrade>(player, player, 0u, T(kSchedTower), T(kSchedOutpost), T(kSchedHall), T(kSchedFarm)); };
  auto housing = [&] { return AINew<CAISchedule_HumanHousing1>(player, player, 0u); };
  auto line = [&] { return AINew<CAISchedule_UpgradeLine>(player, player, 0u, 3u, T(kSchedOutpost), BYTE{0}); };
  auto build = [&] { return AINew<CAISchedule_Build>(player, player, 0u, 2u, BYTE{0}, T(kAIEcoBarracks)); };
  CAIP_TypeInfo* info = AIGetTypeInfoPart(player);
  ASSERT_NE(info, nullptr);
  // Ties the three types into one chain, so that a line asked for three outposts also counts
  // farms: one outpost and two farms are enough.
  info->SetStageChain3(T(kSchedOutpost), T(kSchedFarm), T(kSchedTower));
  // The housing margin grows with use: 5 free are enough at 20 used, but at 100 used 7 are too few
  // and 8 will do. A pending stage counts like a standing one, so two farms and one pending
  // outpost make 3. A building whose requirements are unmet counts as satisfied with none
  // standing, so the schedule does not hold out for something that cannot be started.
  const std::vector<SCase> cases = {
      {"upgrade, nothing", [] {}, upgrade, false},
      {"upgrade, B exists", [&] { Alive(kSchedOutpost, 1); }, upgrade, true},
      {"upgrade, A pending", [&] { Pending(kSchedTower); }, upgrade, true},
      {"second pair, D exists", [&] { Alive(kSchedFarm, 1); }, upgrade2, true},
      {"second pair, C pending", [&] { Pending(kSchedHall); }, upgrade2, true},
      {"second pair, neither", [] {}, upgrade2, false},
      {"housing 20/21", [&] { Headroom(20, 21); }, housing, false},
      {"housing 20/25", [&] { Headroom(20, 25); }, housing, true},
      {"housing 40/42", [&] { Headroom(40, 42); }, housing, false},
      {"housing 100/107", [&] { Headroom(100, 107); }, housing, false},
      {"housing 100/108", [&] { Headroom(100, 108); }, housing, true},
      {"line 2 of 3", [&] { Alive(kSchedOutpost, 1); Alive(kSchedFarm, 1); }, line, false},
      {"line 3 spread", [&] { Alive(kSchedOutpost, 1); Alive(kSchedFarm, 2); }, line, true},
      {"line with a pending stage", [&] { Alive(kSchedFarm, 2); Pending(kSchedOutpost); }, line, true},
      {"build short", [&] { Alive(kAIEcoBarracks, 1); }, build, false},
      {"build enough", [&] { Alive(kAIEcoBarracks, 2); }, build, true},
      {"build unmet requirements", [&] { g_ucBuildRequirement = 0; }, build, true},
  };
  static int s_Chain = 0;
  // The barracks need a condition chain for the case with unmet requirements. BuildRequirement
  // ignores its argument, so the address of any static object will serve as the chain.
  world.TypeOf(kAIEcoBarracks).OnBuildShell->pTgAC_Condition.pChain = reinterpret_cast<_TgActionChain*>(&s_Chain);
  for (const SCase& c : cases) {
    // All cases share one player, so everything they arrange is reset first. A farm left from
    // "second pair, D exists" would otherwise satisfy "second pair, neither".
    ClearCounts();
    Headroom(0, 0);
    g_ucBuildRequirement = 1;
    c.arrange();
    CAISchedule* schedule = c.make();
    // Execute is left out for unsatisfied cases, so no case leaves a plan in the think nodes that
    // the next one would count as pending.
    EXPECT_EQ(schedule->IsDone(), c.satisfied) << c.what;
    // A satisfied schedule orders nothing.
    if (c.satisfied) EXPECT_FALSE(schedule->Execute()) << c.what;
    schedule->Delete();
  }
  // The pointer leads to a plain int, so it must be gone before other code follows it as a real
  // chain.
  world.TypeOf(kAIEcoBarracks).OnBuildShell->pTgAC_Condition.pChain = nullptr;
}

TEST_F(AIBuildSchedules, ExecuteOrdersTheUpgradeOrThePreviousStage) {
  // The producer offers both the tower and the outpost, so the plan counts below show which of the
  // two was chosen.
  Producer(20, 20, 5, {kSchedTower, kSchedOutpost});
  auto* upgrade = AINew<CAISchedule_BuildingUpgrade>(player, player, 0u, T(kSchedTower), T(kSchedOutpost), nullptr, nullptr);
  EXPECT_TRUE(upgrade->Execute());
  EXPECT_EQ(PlansFor(kSchedTower), 1);
  // Under way now: satisfied, not ordered again.
  EXPECT_FALSE(upgrade->Execute());
  EXPECT_EQ(PlansFor(kSchedTower), 1);
  upgrade->Delete();
  // The line orders the stage that leads to its type.
  AIGetTypeInfoPart(player)->SetStageChain3(T(kSchedOutpost), T(kSchedFarm), T(kSchedTower));
  auto* line = AINew<CAISchedule_UpgradeLine>(player, player, 0u, 1u, T(kSchedFarm), BYTE{1});
  EXPECT_TRUE(line->Execute());
  // The count goes from 1 to 2 because the plan ordered by the deleted upgrade schedule is still
  // among the think nodes. That earlier tower plan does not keep the line from ordering its own.
  EXPECT_EQ(PlansFor(kSchedTower), 2);
  line->Delete();
}

TEST_F(AIBuildSchedules, BuildWaitsWhileAnyBuildIsInProgress) {
  auto* build = AINew<CAISchedule_Build>(player, player, 0u, 1u, BYTE{2}, T(kAIEcoBarracks));
  Worker(10, 10);
  // The plan in progress is for a tower, not for the barracks the schedule wants. The goal
  // therefore stays open, and yet Execute orders nothing.
  auto* plan = player->NewBuildPlan(0, 0, Cell(30, 30), T(kSchedTower), nullptr, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(plan, nullptr);
  EXPECT_FALSE(build->IsDone());
  EXPECT_FALSE(build->Execute());
  build->Delete();
}

// A player that has planned nothing yet has no produce check: the first
// building's schedule makes it, is not done and asks for the building.
TEST_F(AIBuildSchedules, TheFirstBuildingIsOrderedBeforeAnythingWasPlanned) {
  CAIP* made = player->m_pProduceCheck;
  // The player's pointer is cleared before the part is deleted, so that nothing can reach the
  // deleted part through the player.
  player->m_pProduceCheck = nullptr;
  made->Delete();
  ASSERT_EQ(AIGetProduceCheck(player), nullptr);
  Worker(10, 10);
  auto* build = AINew<CAISchedule_Build>(player, player, 0u, 1u, BYTE{0}, T(kAIEcoBarracks));
  EXPECT_FALSE(build->IsDone());
  // Making the schedule and asking IsDone are enough to bring the produce check into being;
  // Execute has not run yet.
  const CAIP_ProduceCheck* check = AIGetProduceCheck(player);
  ASSERT_NE(check, nullptr);
  // It asks the workers for the building (this world has no base to place
  // it in) and keeps the one produce check.
  EXPECT_TRUE(build->Execute());
  EXPECT_EQ(AIGetProduceCheck(player), check);
  // With the barracks standing it is done.
  Alive(kAIEcoBarracks, 1);
  EXPECT_TRUE(build->IsDone());
  EXPECT_FALSE(build->Execute());
  build->Delete();
}

TEST_F(AIBuildSchedules, EachKindsRecordAfterTheBaseByHand) {
  player->GetObjectIdTable().nextId = 100;
  // Building upgrade: four references, 48 bytes.
  std::vector<BYTE> upgrade = Base("CAISchedule_BuildingUpgrade");
  // The base has the same length for every class name, as the class is written as a 4-byte id.
  // This one size therefore also serves for the line and build records below.
  const std::size_t base = upgrade.size();
  Ref(upgrade, kSchedTower);
  Ref(upgrade, kSchedOutpost);
  Ref(upgrade, 0);
  Ref(upgrade, 0);
  EXPECT_EQ(upgrade.size() - base, 48u);
  DWORD code = 0;
  auto* u = LoadAs<CAISchedule_BuildingUpgrade>(upgrade, &code);
  ASSERT_EQ(code, 0u);
  EXPECT_EQ(u->m_dwStartTime, 7000u);
  EXPECT_EQ(u->m_Upgrade.Resolve(), T(kSchedTower));
  EXPECT_EQ(u->m_Result.Resolve(), T(kSchedOutpost));
  // A reference with id 0 loads as unset and is not refused, which is how an upgrade without a
  // second pair is stored.
  EXPECT_FALSE(u->m_SecondUpgrade.IsSet());
  // Writing the loaded object must give back the whole image, so the padding has to come out as
  // zeros and the table byte as 255, just as Ref laid them down.
  EXPECT_EQ(Write([&](CXxxMemStream& s) { u->Serialize(s); }), upgrade);
  u->Delete();
  // Upgrade line: reference, count, flag byte and padding, 20 bytes.
  std::vector<BYTE> line = Base("CAISchedule_UpgradeLine");
  Ref(line, kSchedFarm);
  U32(line, 3);
  line.insert(line.end(), {1, 0, 0, 0});
  EXPECT_EQ(line.size() - base, 20u);
  auto* l = LoadAs<CAISchedule_UpgradeLine>(line, &code);
  ASSERT_EQ(code, 0u);
  EXPECT_EQ(l->m_dwCount, 3u);
  EXPECT_EQ(l->m_ucFlag, 1);
  EXPECT_EQ(Write([&](CXxxMemStream& s) { l->Serialize(s); }), line);
  l->Delete();
  // Build: count, flags byte and padding, reference, 20 bytes.
  std::vector<BYTE> build = Base("CAISchedule_Build");
  // The size equals that of the line record, but the order differs: the reference starts at byte 8
  // of the own block here and at byte 0 there.
  U32(build, 2);
  build.insert(build.end(), {2, 0, 0, 0});
  Ref(build, kAIEcoBarracks);
  EXPECT_EQ(build.size() - base, 20u);
  auto* b = LoadAs<CAISchedule_Build>(build, &code);
  ASSERT_EQ(code, 0u);
  EXPECT_EQ(b->m_dwCount, 2u);
  EXPECT_EQ(b->m_ucFlags, 2);
  EXPECT_EQ(b->m_Type.Resolve(), T(kAIEcoBarracks));
  EXPECT_EQ(Write([&](CXxxMemStream& s) { b->Serialize(s); }), build);
  b->Delete();
  // Housing: the base alone.
  std::vector<BYTE> housing = Base("CAISchedule_HumanHousing1");
  auto* h = LoadAs<CAISchedule_HumanHousing1>(housing, &code);
  ASSERT_EQ(code, 0u);
  // With no block of its own, a single extra byte written by this kind would break the comparison.
  EXPECT_EQ(Write([&](CXxxMemStream& s) { h->Serialize(s); }), housing);
  h->Delete();
}

TEST_F(AIBuildSchedules, TypeReferencesThatDoNotResolveAreRefused) {
  player->GetObjectIdTable().nextId = 100;
  // Writes the reference by hand instead of through Ref, so that index, id and table byte can
  // contradict each other.
  auto record = [&](DWORD index, DWORD id, BYTE table) {
    std::vector<BYTE> out = Base("CAISchedule_UpgradeLine");
    U32(out, index);
    U32(out, id);
    out.push_back(table);
    out.insert(out.end(), {0, 0, 0});
    U32(out, 3);
    out.insert(out.end(), {0, 0, 0, 0});
    return out;
  };
  const DWORD index = CAITestWorld::IndexOf(kSchedFarm);
  // Index and id must name the same type: the farm's index with its id plus 1 is refused, and so
  // is index 60000 with the farm's id. Table bytes 255 and 1 are accepted and 15 is not. Index 0
  // with id 0 is the unset reference and loads.
  struct SCase {
    DWORD index, id;
    BYTE table;
    DWORD code;
  } cases[] = {
      {index, kSchedFarm, 255, 0},
      {index, kSchedFarm, 1, 0},
      {index, kSchedFarm, 15, XXX_E_BADFORMAT},
      {index, kSchedFarm + 1, 255, XXX_E_BADFORMAT},
      {60000, kSchedFarm, 255, XXX_E_BADFORMAT},
      {0, 0, 255, 0},
  };
  for (const SCase& c : cases) {
    DWORD code = 0;
    auto* loaded = LoadAs<CAISchedule_UpgradeLine>(record(c.index, c.id, c.table), &code);
    EXPECT_EQ(code, c.code) << c.index << " " << c.id << " " << static_cast<int>(c.table);
    // A refused record yields no object, so only the accepted ones are there to delete.
    if (loaded != nullptr) loaded->Delete();
  }
  // Cut short in the own block.
  std::vector<BYTE> cut = record(index, kSchedFarm, 255);
  // The last two bytes are only padding after the flag byte, but the record must still be
  // complete. The failure is a stream read error, not the bad format code of the cases above.
  cut.resize(cut.size() - 2);
  DWORD code = 0;
  EXPECT_EQ(LoadAs<CAISchedule_UpgradeLine>(cut, &code), nullptr);
  EXPECT_EQ(code, XXX_E_STREAMREAD);
}

TEST_F(AIBuildSchedules, ACloneIsACopyWithAHandleOfItsOwn) {
  auto* line = AINew<CAISchedule_UpgradeLine>(player, player, 500u, 4u, T(kSchedFarm), BYTE{1});
  auto* copy = dynamic_cast<CAISchedule_UpgradeLine*>(line->Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->GetHandle().id, line->GetHandle().id);
  EXPECT_EQ(copy->m_dwCount, 4u);
  EXPECT_EQ(copy->m_Type.Resolve(), T(kSchedFarm));
  // The original goes first, so the copy must still be whole when its own turn comes.
  line->Delete();
  copy->Delete();
}

}  // namespace
