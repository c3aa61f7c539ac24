// The tactics of a computer player's bases: the base defence's opening
// wait, its special Daravezaz building and the defence buildings by the
// number of bases; the worker protection's send and call-back limits; the
// detector control's anchors and detector tactics; the island expansion's
// workers, its restart and its phases; the saved forms of each.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ai/AIOrder.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIMilitary.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/economy/AIPlan.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/expansion/AIBaseTactics.h"
#include "ai/expansion/AIBaseTacticsFacts.h"
#include "ai/expansion/AIIslandExpansion.h"
#include "ai/expansion/tests/AIExpansionTestWorld.h"
#include "ai/objects/AIPReference.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/tests/AITestWorld.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"

namespace {

// The tests' own detector tactic: a think node whose escort view the
// detector control reads.
class CTestDetectorTactic : public CAITactics, public IAIDetectorEscort {
 public:
  explicit CTestDetectorTactic(CAIPlayer* player) { InitThink(player, 1000); }
  bool HasDetectorArmy() const override { return bHasArmy; }
  float DistanceToAnchor(const CAIP*) const override { return fDistance; }
  DWORD GetAssignedAt() const override { return dwAssignedAt; }
  void SetAssignedAt(DWORD clock) override { dwAssignedAt = clock; }
  // Only stores the anchor, so a test can tell which one the control chose; null means that the
  // tactic escorts nobody.
  void SetEscorted(CAIP* anchor) override { pEscorted = anchor; }
  // With these defaults the control sees a tactic without an army, at distance 0 from whatever
  // anchor it asks about. The tests leave both values as they are.
  bool bHasArmy = false;
  float fDistance = 0.0f;
  DWORD dwAssignedAt = 0;
  CAIP* pEscorted = nullptr;
};

// The state behind the fake base tactics world. The world's entries are plain function pointers,
// whose lambdas cannot capture the fixture, so they reach this state through the static Get().
struct SBaseFake {
  DWORD planned[8] = {};
  DWORD bases = 1;
  const SEntityType* defence = nullptr;
  DWORD refills = 0;
  std::vector<SAIProtectWorker> workers;
  // The target each worker finds (by index) and its distance.
  std::vector<SEntity*> targets;
  std::vector<float> targetDistances;
  std::vector<const CAIP_Army*> asking;
  std::vector<CTestDetectorTactic*> detectors;
  // The bases in the order the fixture's Base() made them; a base's index here is also its index
  // in planned.
  CAIP_Base* bases2[8] = {};

  static SBaseFake& Get() {
    static SBaseFake s_fake;
    return s_fake;
  }
  static int IndexOf(CAIP_Base* base) {
    for (int i = 0; i < 8; ++i)
      if (Get().bases2[i] == base) return i;
    // A base that is not listed shares index 0 with the first one, so planned[0] also answers for
    // a base that was never entered.
    return 0;
  }
  static void Install() {
    // Assigning a fresh object clears what the test before left in the static.
    Get() = SBaseFake();
    // Static because its address is handed over below and the tactics go on using it after Install
    // has returned.
    static SAIBaseTacticsWorld s_world;
    s_world = SAIBaseTacticsWorld();
    s_world.pfnPlannedMembers = [](CAIPlayer&, CAIP_Base* base) { return Get().planned[IndexOf(base)]; };
    // Answers 0 for any base and type, so in these tests the number of defence buildings is
    // limited through pfnPlannedMembers alone.
    s_world.pfnMembersAndPlansOfType = [](CAIPlayer&, CAIP_Base*, const SEntityType*) { return DWORD{0}; };
    s_world.pfnBaseCount = [](CAIPlayer&) { return Get().bases; };
    s_world.pfnDefenceType = [](CAIPlayer&, CAIP_Base*) { return Get().defence; };
    s_world.pfnRefillUnits = [](CAIPlayer&, CAIP_Base*) { ++Get().refills; };
    s_world.pfnProtectWorkers = [](CAIPlayer&, CAIP_Base*, std::vector<SAIProtectWorker>& out) { out = Get().workers; };
    s_world.pfnFindGraspTarget = [](CAIPlayer&, const SAIProtectWorker& worker, CAIP_Base*, float* distance) -> SEntity* {
      // Workers are matched by entity, and the target and distance come from the same index. A
      // worker beyond the end of targets finds nothing, and its distance is left untouched.
      for (std::size_t i = 0; i < Get().workers.size(); ++i)
        if (Get().workers[i].pEntity == worker.pEntity && i < Get().targets.size()) {
          *distance = Get().targetDistances[i];
          return Get().targets[i];
        }
      return nullptr;
    };
    s_world.pfnHasCommand = [](const SEntity*) { return false; };
    s_world.pfnWantsDetector = [](const CAIP_Army* army) {
      return std::find(Get().asking.begin(), Get().asking.end(), army) != Get().asking.end();
    };
    s_world.pfnNewDetectorTactic = [](CAIPlayer& player) -> CAITactics* {
      auto* tactic = AINew<CTestDetectorTactic>(&player, &player);
      // Remembered so that TearDown can delete it and the tests can read what the control did with
      // it.
      Get().detectors.push_back(tactic);
      return tactic;
    };
    s_world.pfnEscortOf = [](CAITactics* tactic) -> IAIDetectorEscort* { return dynamic_cast<CTestDetectorTactic*>(tactic); };
    AISetBaseTacticsWorld(&s_world);
  }
};

class AIBaseTacticsTest : public AITest {
 protected:
  // The distance tables are filled before a player exists, and both fakes are installed before the
  // test creates any tactic that would call them.
  void SetUp() override {
    AITest::SetUp();
    InitFastMathTables();
    InitDistanceTable();
    SAIExpansionFake::Install();
    SBaseFake::Install();
    player = &NewPlayer(kAITestSlot);
    // Past both opening waits, 300000 and 360000, so a defence acts on its first think unless a
    // test sets the clock back.
    player->m_dwClock = 400000;
    player->m_dwMode = 1;
  }
  void TearDown() override {
    // The detector tactics and the bound records go first, while the player and the fakes are
    // still in place; the base fixture's own TearDown comes last.
    for (CTestDetectorTactic* tactic : SBaseFake::Get().detectors) tactic->Delete();
    SBaseFake::Get().detectors.clear();
    for (SAIEntity* record : bound) record->ReleaseRecord();
    AISetBaseTacticsWorld(nullptr);
    // The test that sets transport steps hands over a static, which outlives it; clearing the
    // pointer here keeps those steps out of the tests that follow.
    AISetIslandTransportSteps(nullptr);
    SAIExpansionFake::Remove();
    AITest::TearDown();
  }
  SAIExpansionFake& Fake() { return SAIExpansionFake::Get(); }
  SBaseFake& Bases() { return SBaseFake::Get(); }
  MapPos Cell(SHORT x, SHORT y) {
    MapPos pos;
    pos.FromCell(world.MapEntity()->Id, x, y);
    return pos;
  }
  // Spawns the entity for the player's own slot, binds the player's record to it and gives the
  // record a mover element. The record goes into bound, from which TearDown releases it.
  SAIEntity* Unit(DWORD uniqueId, SHORT x, SHORT y) {
    SEntity* unit = world.SpawnOf(uniqueId, kAITestSlot, x, y);
    SAIEntity* record = player->GetEntityRecord(unit);
    record->Bind(player, unit);
    record->apElements[eAIElementMover] = AICreateMoverElement(*player, *record, unit);
    bound.push_back(record);
    return record;
  }
  CAIP_Base* Base(SHORT x, SHORT y) {
    CAIP_Base* base = AIGetBaseList(player)->CreateBase("B", Cell(x, y), 0);
    // Takes the first free of eight places, so the first base a test makes is the one planned[0]
    // speaks of.
    for (CAIP_Base*& slot : Bases().bases2)
      if (slot == nullptr) {
        slot = base;
        break;
      }
    return base;
  }
  // The events of the kind the player raised.
  DWORD Events(BYTE kind) const {
    // Counts over everything raised since the start of the test, since the tests never empty the
    // list. An unchanged count after a second think therefore means that this think raised none.
    DWORD count = 0;
    for (std::size_t i = 0; i < player->GetEvents().GetCount(); ++i)
      count += player->GetEvents().GetAt(i)->ucKind == kind ? 1 : 0;
    return count;
  }
  CAITestWorld world{128};
  CAIPlayer* player = nullptr;
  std::vector<SAIEntity*> bound;
};

TEST_F(AIBaseTacticsTest, TheDefenceWaitsSixMinutesSelfPlayingAndFiveScenarioDriven) {
  Bases().defence = &world.TypeOf(46);
  CAIP_Base* base = Base(10, 10);
  auto* defence = AINew<CAITactics_BaseDefense>(player, player, base, 3000);
  // Each mode is tried one millisecond before its limit and right on it: 360000 ms is six minutes,
  // 300000 ms five. No members are planned and there is one base, so an order is due whenever the
  // defence acts.
  const struct {
    DWORD mode;
    DWORD clock;
    bool acts;
  } cases[] = {{1, 359999, false}, {1, 360000, true}, {0, 299999, false}, {0, 300000, true}};
  for (const auto& c : cases) {
    Fake().ordered.clear();
    Bases().refills = 0;
    player->m_dwMode = c.mode;
    player->m_dwClock = c.clock;
    // Think is called directly rather than through the timer, so the delay an order sets does not
    // hold back the next row.
    defence->Think();
    EXPECT_EQ(Bases().refills, c.acts ? 1u : 0u) << c.mode << " " << c.clock;
    EXPECT_EQ(Fake().ordered.size(), c.acts ? 1u : 0u) << c.mode << " " << c.clock;
  }
  // The base knows its defence tactic.
  EXPECT_EQ(base->m_adwWords[0], defence->GetHandle().id);
  EXPECT_EQ(base->m_adwWords[1], defence->GetHandle().id);
}

TEST_F(AIBaseTacticsTest, TwoBasesGetTwoDefenceBuildingsEachAndOneBaseOne) {
  const SEntityType* tower = &world.TypeOf(46);
  Bases().defence = tower;
  CAIP_Base* a = Base(10, 10);
  CAIP_Base* b = Base(40, 40);
  auto* da = AINew<CAITactics_BaseDefense>(player, player, a, 3000);
  auto* db = AINew<CAITactics_BaseDefense>(player, player, b, 3000);
  Bases().bases = 2;
  // Each order is counted as a planned member of its base.
  for (int round = 0; round < 4; ++round)
    for (CAITactics_BaseDefense* d : {da, db}) {
      // A longer order list after the think shows that this tactic ordered. The test then raises
      // the planned count itself, as the fake does not. Of the eight thinks four order, two for
      // each base, and the others find the limit reached.
      const std::size_t before = Fake().ordered.size();
      d->Think();
      if (Fake().ordered.size() != before) ++Bases().planned[SBaseFake::IndexOf(d->GetDefendedBase())];
    }
  EXPECT_EQ(Bases().planned[0], 2u);
  EXPECT_EQ(Bases().planned[1], 2u);
  // One base: one.
  Bases().bases = 1;
  // Only the first base starts again from 0, because only its tactic thinks below: the first of
  // three rounds orders and the other two find one planned.
  Bases().planned[0] = 0;
  for (int round = 0; round < 3; ++round) {
    const std::size_t before = Fake().ordered.size();
    da->Think();
    if (Fake().ordered.size() != before) ++Bases().planned[0];
  }
  EXPECT_EQ(Bases().planned[0], 1u);
  // An order waits 15 s.
  EXPECT_EQ(da->m_Timer.m_dwDelay, 15000u);
}

TEST_F(AIBaseTacticsTest, AStrategyWithoutExpansionSitesStopsTheDefence) {
  Bases().defence = &world.TypeOf(46);
  auto* defence = AINew<CAITactics_BaseDefense>(player, player, Base(10, 10), 3000);
  Fake().strategy.bHas = true;
  // This flag stops the whole think, the refill included, although the clock is past the opening
  // wait and a defence type is set.
  Fake().strategy.bExpansionSite = false;
  defence->Think();
  EXPECT_EQ(Bases().refills, 0u);
  EXPECT_TRUE(Fake().ordered.empty());
  // Preparing the defence type already: refill, but no order.
  Fake().strategy.bExpansionSite = true;
  Fake().preparing = true;
  defence->Think();
  // The first think left the count at 0, so this one refill belongs to the second.
  EXPECT_EQ(Bases().refills, 1u);
  EXPECT_TRUE(Fake().ordered.empty());
}

TEST_F(AIBaseTacticsTest, ADaravezazBaseOrdersItsSpecialBuildingFirst) {
  player->m_ucRace = 2;
  Fake().mainBuilding = &world.TypeOf(75880519);
  // Five planned members are more than the one a single base gets, and no defence type is set, so
  // the order found below can only be the special building.
  Bases().planned[0] = 5;
  auto* defence = AINew<CAITactics_BaseDefense>(player, player, Base(10, 10), 3000);
  defence->Think();
  ASSERT_EQ(Fake().ordered.size(), 1u);
  EXPECT_EQ(Fake().ordered[0], &world.TypeOf(75880519));
}

// Adds a base with one member, its protection tactic and an enemy entity that the tests hand out
// as a target.
class AIWorkerProtectTest : public AIBaseTacticsTest {
 protected:
  void SetUp() override {
    AIBaseTacticsTest::SetUp();
    base = Base(10, 10);
    hall = Unit(98, 10, 10);
    base->AddMember(hall);
    protect = AINew<CAITactics_DarkWorkerProtect>(player, player, base);
    enemy = world.SpawnOf(12, kAITestEnemySlot, 14, 14);
  }
  // Each call spawns a new unit, so the fake can tell the workers apart by entity. The anchor
  // distance is the value passed in and has nothing to do with the cell the unit stands on.
  SAIProtectWorker Worker(SHORT x, float d, bool attacking = false) {
    SAIProtectWorker worker;
    worker.pRecord = Unit(74, x, 20);
    worker.pEntity = worker.pRecord->pEntity;
    worker.fAnchorDistance = d;
    worker.bAttacking = attacking;
    return worker;
  }
  CAIP_Base* base = nullptr;
  SAIEntity* hall = nullptr;
  CAITactics_DarkWorkerProtect* protect = nullptr;
  SEntity* enemy = nullptr;
};

TEST_F(AIWorkerProtectTest, TheGrasperArmyIsMadeWithItsOptions) {
  CAIP_Army* army = protect->GetGrasperArmy();
  ASSERT_NE(army, nullptr);
  EXPECT_STREQ(army->GetName(), "GrasperArmy");
  // Only the option bits are compared; other bits of the flag word may be set as well.
  EXPECT_EQ(army->m_dwArmyFlags2 & CAITactics_DarkWorkerProtect::kArmyOptions, CAITactics_DarkWorkerProtect::kArmyOptions);
  EXPECT_EQ(protect->m_Timer.m_dwInterval, 100u);
}

TEST_F(AIWorkerProtectTest, AWorkerAtTwelveIsSentAndAtTwelveAndAHalfSkipped) {
  ASSERT_GT(base->GetMemberCount(), 0u);
  // Both workers have a target at 3, so the anchor distance alone separates them: 12.5 is skipped
  // although it comes first, and 12.0 is still sent, which makes the limit inclusive.
  Bases().workers = {Worker(20, 12.5f), Worker(21, 12.0f)};
  Bases().targets = {enemy, enemy};
  Bases().targetDistances = {3.0f, 3.0f};
  protect->Think();
  ASSERT_EQ(Events(eAIOrderAttack), 1u);
  const CAIOrder* order = player->GetEvents().GetAt(player->GetEvents().GetCount() - 1);
  EXPECT_EQ(order->Target.eid.wId, enemy->Id.wId);
  // A target farther than 12 from the anchor is no reason to send one.
  Bases().workers = {Worker(22, 10.0f)};
  // The worker at 10 is within its limit this time and its target at 12.5 is not, so the count
  // stays at the one order from before.
  Bases().targetDistances = {12.5f};
  protect->Think();
  EXPECT_EQ(Events(eAIOrderAttack), 1u);
}

TEST_F(AIWorkerProtectTest, OnlyTheFirstWorkerWithATargetIsSentPerThink) {
  Bases().workers = {Worker(20, 5.0f), Worker(21, 6.0f), Worker(22, 7.0f)};
  // The first worker finds nothing and the search moves on; the second is sent and the think stops
  // there, so the third gets no order although it has a target.
  Bases().targets = {nullptr, enemy, enemy};
  Bases().targetDistances = {0.0f, 4.0f, 4.0f};
  protect->Think();
  EXPECT_EQ(Events(eAIOrderAttack), 1u);
}

TEST_F(AIWorkerProtectTest, AnAttackingWorkerAtFourteenStaysAndFartherIsCalledBack) {
  // The call-back limit of 14 lies beyond the sending limit of 12, so a worker sent out at 12 is
  // not called back at once. No targets are set, which rules out attack orders.
  Bases().workers = {Worker(20, 14.0f, true)};
  protect->Think();
  EXPECT_EQ(Events(eAIOrderStop), 0u);
  Bases().workers = {Worker(21, 14.5f, true)};
  protect->Think();
  EXPECT_EQ(Events(eAIOrderStop), 1u);
}

TEST_F(AIBaseTacticsTest, TwoArmiesAskingInOneThinkGetTwoDetectorTactics) {
  CAIP_Military* military = AIGetMilitary(player);
  CAIP_Army* a = military->CreateArmy("A");
  CAIP_Army* b = military->CreateArmy("B");
  // One base beside each army, two cells away, so that the two armies have different nearest
  // anchors.
  Base(10, 10);
  Base(40, 40);
  a->SetTarget(Cell(12, 10));
  b->SetTarget(Cell(40, 42));
  a->m_Home.mpPos = Cell(12, 10);
  b->m_Home.mpPos = Cell(40, 42);
  Unit(12, 12, 10);
  SAIEntity* ua = bound.back();
  Unit(12, 40, 42);
  SAIEntity* ub = bound.back();
  a->AddUnit(ua);
  b->AddUnit(ub);
  // Refreshed after the units have joined, so that the centre is taken from them.
  a->m_Center.Refresh(true);
  b->m_Center.Refresh(true);
  auto* control = AINew<CAITactics_DetectorControl>(player, player);
  // Checked first, so that a missing detector further down cannot be put down to an anchor out of
  // reach.
  ASSERT_NE(control->NearestDetectionAnchor(a), nullptr);
  Bases().asking = {a, b};
  control->Think();
  ASSERT_EQ(Bases().detectors.size(), 2u);
  EXPECT_NE(Bases().detectors[0]->pEscorted, nullptr);
  EXPECT_NE(Bases().detectors[1]->pEscorted, nullptr);
  // One think serves both requests, and the second army must not be given the anchor that the
  // first one's detector already has.
  EXPECT_NE(Bases().detectors[0]->pEscorted, Bases().detectors[1]->pEscorted);
  EXPECT_EQ(control->GetDetectorTactics().count, 2);
}

TEST_F(AIBaseTacticsTest, AnArmyFartherThanFortyFromEveryAnchorGetsNoDetector) {
  CAIP_Military* military = AIGetMilitary(player);
  CAIP_Army* far = military->CreateArmy("Far");
  CAIP_Base* base = Base(5, 5);
  far->AddUnit(Unit(12, 120, 120));
  far->m_Center.Refresh(true);
  auto* control = AINew<CAITactics_DetectorControl>(player, player);
  // Makes sure the layout really is out of reach: cells 5,5 and 120,120 lie 115 apart on each
  // axis, about 163 in a straight line against a reach of 40.
  ASSERT_GE(base->xmGetDistFromAnother(*far), CAITactics_DetectorControl::kAnchorReach);
  EXPECT_EQ(control->NearestDetectionAnchor(far), nullptr);
  Bases().asking = {far};
  control->Think();
  // The control keeps one detector tactic ready, escorting nobody.
  ASSERT_EQ(Bases().detectors.size(), 1u);
  EXPECT_EQ(Bases().detectors[0]->pEscorted, nullptr);
  // The supply of the race's detector is ordered.
  Fake().mainBuilding = &world.TypeOf(46);
  control->Think();
  EXPECT_EQ(Fake().ordered.size(), 1u);
}

TEST_F(AIBaseTacticsTest, TheIslandExpansionSendsOneDaravezazWorkerAndTwoOtherwise) {
  for (BYTE race : {BYTE{0}, BYTE{2}}) {
    player->m_ucRace = race;
    // Both races have two builders at hand, so a count of one is the tactic's own choice and not a
    // shortage.
    Fake().builders = {Unit(74, 10, 10), Unit(74, 11, 10)};
    auto* island = AINew<CAITactics_IslandExp2>(player, player);
    island->StartIslandExpansion(Cell(50, 20), &world.TypeOf(98));
    island->Think();
    EXPECT_EQ(Fake().lastBuilderCount, race == 2 ? 1u : 2u);
    ASSERT_NE(island->GetWorkerArmy(), nullptr);
    EXPECT_STREQ(island->GetWorkerArmy()->GetName(), "DropExpWorker");
    EXPECT_EQ(island->GetWorkerArmy()->GetMemberCount(), race == 2 ? 1u : 2u);
    EXPECT_EQ(island->m_dwPhase, CAITactics_IslandExp2::kTransporting);
    EXPECT_EQ(island->m_Transport.dwOrderKind, 13u);
    EXPECT_FLOAT_EQ(island->m_Transport.fRadius, 10.0f);
    // Deleted within the loop, so that the second race starts with a tactic of its own.
    island->Delete();
  }
}

TEST_F(AIBaseTacticsTest, StartingTheIslandExpansionAgainKeepsTheNewSite) {
  auto* island = AINew<CAITactics_IslandExp2>(player, player);
  island->StartIslandExpansion(Cell(50, 20), &world.TypeOf(98));
  // Set by hand to look like a transport under way; the second start has to bring it back to 0
  // along with the tactic's own phase.
  island->m_Transport.dwPhase = 4;
  island->StartIslandExpansion(Cell(52, 30), &world.TypeOf(98));
  EXPECT_EQ(island->m_mpSite.sp.x, 52);
  EXPECT_EQ(island->m_Transport.dwPhase, 0u);
  EXPECT_EQ(island->m_dwPhase, CAITactics_IslandExp2::kGathering);
  island->Delete();
}

TEST_F(AIBaseTacticsTest, AnUnloadedTransportLeadsToTheBuildingPlanAndTheTacticEnds) {
  static SAIIslandTransportSteps steps;
  steps.pfnStep = [](CAIPlayer&, SAIIslandTransport& transport) {
    // Reports the unloading at once, but only on the way out; a returning transport keeps its
    // phase.
    if (transport.bReturning == 0) transport.dwPhase = SAIIslandTransport::kUnloaded;
  };
  steps.pfnCarries = [](CAIPlayer&, const SAIIslandTransport&) { return true; };
  AISetIslandTransportSteps(&steps);
  Fake().builders = {Unit(74, 10, 10), Unit(74, 11, 10)};
  auto* island = AINew<CAITactics_IslandExp2>(player, player);
  island->StartIslandExpansion(Cell(50, 20), &world.TypeOf(98));
  // The tactic deletes itself in the third think, after which the raw pointer must not be used.
  // The handle can still be asked and then gives null.
  const CXxxObjectHandle handle = island->GetHandle();
  island->Think();  // gathered, the transport starts
  island->Think();  // unloaded
  EXPECT_EQ(island->m_dwPhase, CAITactics_IslandExp2::kBuilding);
  island->Think();  // the plan, and the end
  EXPECT_EQ(CAIHandle<CAITactics_IslandExp2>(handle).Get(), nullptr);
  EXPECT_NE(player->FindThinkNode("CAIPlan_Build"), nullptr);
}

TEST_F(AIBaseTacticsTest, LostWorkersEndTheIslandExpansionWithoutAPlan) {
  Fake().builders = {Unit(74, 10, 10), Unit(74, 11, 10)};
  auto* island = AINew<CAITactics_IslandExp2>(player, player);
  island->StartIslandExpansion(Cell(50, 20), &world.TypeOf(98));
  const CXxxObjectHandle handle = island->GetHandle();
  island->Think();
  ASSERT_EQ(island->m_dwPhase, CAITactics_IslandExp2::kTransporting);
  // The army goes between two thinks, while the tactic is transporting. The next think finds it
  // gone and ends the tactic, and no building plan may be left behind.
  AIGetMilitary(player)->DeleteArmy(island->GetWorkerArmy());
  island->Think();
  EXPECT_EQ(CAIHandle<CAITactics_IslandExp2>(handle).Get(), nullptr);
  EXPECT_EQ(player->FindThinkNode("CAIPlan_Build"), nullptr);
}

std::vector<BYTE> Save(CAIPlayer& player, CAIChainElement& object) {
  CXxxDArrayBase array;
  {
    // The inner block ends the stream's life before the bytes are copied out of the array.
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    AIResetCheckWords(stream);
    AISetStreamPlayer(&stream, &player);
    object.Serialize(stream);
    AISetStreamPlayer(nullptr, nullptr);
  }
  return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
}

// Returns 0 or the code of the exception that stopped the load. The object goes to the caller when
// out is given and is deleted otherwise. The bytes are passed by value, so the caller's copy stays
// as it was.
DWORD Read(CAIPlayer& player, std::vector<BYTE> bytes, _VirtualStruct** out = nullptr) {
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  AIResetCheckWords(stream);
  AISetStreamPlayer(&stream, &player);
  // Set for the length of the load and cleared below on both paths, since the catch lets a refused
  // load run on to the same lines.
  player.m_pCurrentArchive = &stream;
  DWORD code = 0;
  try {
    _VirtualStruct* object = CVirtualClassType::LoadObjectAs<_VirtualStruct>(stream);
    // A load that yields no object counts as a format error, so a result of 0 means that an object
    // was really made.
    if (object == nullptr) throw CXxxException(XXX_E_BADFORMAT);
    if (out != nullptr)
      *out = object;
    else
      object->Delete();
  } catch (CXxxException& e) {
    code = e.GetCode();
  }
  player.m_pCurrentArchive = nullptr;
  AISetStreamPlayer(nullptr, nullptr);
  return code;
}

std::size_t Differ(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  // The index of the first byte that differs, or the shorter length when there is none; the
  // caller's check against the size catches that case.
  return i;
}

TEST_F(AIBaseTacticsTest, EachTacticReadsBackToTheSameBytes) {
  CAIP_Base* base = Base(10, 10);
  base->AddMember(Unit(98, 10, 10));
  std::vector<CAIChainElement*> tactics;
  tactics.push_back(AINew<CAITactics_BaseDefense>(player, player, base, 3000));
  tactics.push_back(AINew<CAITactics_DarkWorkerProtect>(player, player, base));
  auto* control = AINew<CAITactics_DetectorControl>(player, player);
  // Gives the control's chain one reference, so that the saved form holds a node and not just an
  // empty count. The detector stays in the list that TearDown deletes.
  Bases().detectors.push_back(AINew<CTestDetectorTactic>(player, player));
  CAIPReference::Add(player, const_cast<_VElementChain&>(control->GetDetectorTactics()), Bases().detectors.back());
  tactics.push_back(control);
  auto* island = AINew<CAITactics_IslandExp2>(player, player);
  island->StartIslandExpansion(Cell(50, 20), &world.TypeOf(98));
  island->m_dwPhase = CAITactics_IslandExp2::kTransporting;
  tactics.push_back(island);
  for (CAIChainElement* tactic : tactics) {
    const std::vector<BYTE> saved = Save(*player, *tactic);
    // Copied while the tactic still exists; it is deleted before the name is compared.
    const std::string name = tactic->GetClassName();
    // The saved id is read back: the original goes first (its worker army
    // stays for the copy).
    if (auto* trip = dynamic_cast<CAITactics_IslandExp2*>(tactic)) trip->m_hWorkerArmy = CXxxObjectHandle();
    tactic->Delete();
    _VirtualStruct* object = nullptr;
    ASSERT_EQ(Read(*player, saved, &object), 0u) << name;
    auto* read = dynamic_cast<CAIChainElement*>(object);
    ASSERT_NE(read, nullptr) << name;
    EXPECT_EQ(read->GetClassName(), name);
    // Saving the copy again compares whatever the saved form holds, without naming the fields one
    // by one.
    EXPECT_EQ(Save(*player, *read), saved) << name;
    read->Delete();
  }
}

TEST_F(AIBaseTacticsTest, AnIslandPhaseOutsideZeroToThreeAndACountPastTheBytesAreRefused) {
  auto* island = AINew<CAITactics_IslandExp2>(player, player);
  island->m_dwPhase = 1;
  const std::vector<BYTE> one = Save(*player, *island);
  island->m_dwPhase = 2;
  // Finds the phase word by saving twice with nothing but the phase changed. 1 and 2 differ in
  // their lowest byte, which is stored first, so the first difference is the start of the
  // four-byte word.
  const std::size_t at = Differ(one, Save(*player, *island));
  ASSERT_LT(at, one.size());
  auto* control = AINew<CAITactics_DetectorControl>(player, player);
  for (int i = 0; i < 2; ++i) {
    Bases().detectors.push_back(AINew<CTestDetectorTactic>(player, player));
    CAIPReference::Add(player, const_cast<_VElementChain&>(control->GetDetectorTactics()), Bases().detectors.back());
  }
  const std::vector<BYTE> chain = Save(*player, *control);
  // Both originals go before their bytes are read, because the load takes the saved ids again.
  island->Delete();
  control->Delete();
  const struct {
    DWORD phase;
    DWORD code;
  } phases[] = {{0, 0}, {3, 0}, {4, XXX_E_BADFORMAT}, {0xFFFFFFFFu, XXX_E_BADFORMAT}};
  // 0 and 3 are the two ends of the valid range, 4 is the first value past it, and 0xFFFFFFFF
  // would pass as -1 if only an upper limit were tested on a signed number.
  for (const auto& c : phases) {
    std::vector<BYTE> bytes = one;
    std::memcpy(&bytes[at], &c.phase, 4);
    EXPECT_EQ(Read(*player, bytes), c.code) << c.phase;
  }
  // The chain's count is the word before its two nodes (class id and id
  // each): a count of 3 goes past the bytes.
  std::vector<BYTE> bytes = chain;
  // Counted from the end: two nodes of 8 bytes and the count's own 4 put it 20 bytes before the
  // end. The check for 2 below proves the place before it is overwritten.
  const std::size_t countAt = bytes.size() - 2 * 8 - 4;
  DWORD count = 0;
  std::memcpy(&count, &bytes[countAt], 4);
  ASSERT_EQ(count, 2u);
  count = 3;
  std::memcpy(&bytes[countAt], &count, 4);
  // The third node would start where the bytes end, so the load fails as a read error and not as a
  // bad format.
  EXPECT_EQ(Read(*player, bytes), XXX_E_STREAMREAD);
  // A handle the table never gave.
  bytes = chain;
  const DWORD never = 0x7FFFFFF0u;
  // The last four bytes are the id of the second node. An id that leads to no object does not
  // refuse the load, unlike a wrong count.
  std::memcpy(&bytes[bytes.size() - 4], &never, 4);
  EXPECT_EQ(Read(*player, bytes), 0u);
}

}  // namespace
