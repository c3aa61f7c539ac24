// The campaign places' ground distance and saved form, the patrol's
// waypoints, guarding, list choice, kamikaze and its saved record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ai/analysis/AIMapDistance.h"
#include "ai/analysis/AIRaceTables.h"
#include "ai/army/AIArmyDestination.h"
#include "ai/AIOrder.h"
#include "world/entities/EntityTypes.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "gamedata/entities/EntityType.h"
#include "ai/campaign/AICampaignPatrol.h"
#include "ai/campaign/tests/AICampaignTestSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/SyncRand.h"

namespace {

using CWaypoint = CAITactics_Campaign_ArmyPatrol::CLocation;
using CPatrol = CAITactics_Campaign_ArmyPatrol;

// Tests fill m_Lists first, then call Patrol(), which builds the patrol from them and leaves its
// army in m_pArmy. After that a test places the army by hand with Centre() and moves time on with
// Think(), so each arrival is decided by the test and not by marching units.
class AICampaignPatrol : public AICampaignTest {
 protected:
  void SetUp() override {
    AICampaignTest::SetUp();
    SetEnemies(kRelationEnemy);
  }
  // The waypoints still in the fixture's own lists are deleted and the relation is put back before
  // the base class takes its world down.
  void TearDown() override {
    for (CAIChain& list : m_Lists) list.DeleteAll();
    SetEnemies(m_bKeptRelation);
    AICampaignTest::TearDown();
  }
  // Writes the relation in both directions, so both slots see each other alike. The first call
  // remembers the value found, with 0xff meaning that nothing is kept yet. Later calls, the one
  // from TearDown() included, leave the remembered value alone.
  void SetEnemies(BYTE relation) {
    if (m_bKeptRelation == 0xff) m_bKeptRelation = g_aPlayerRecords[kAITestSlot].aucRelations[kAITestEnemySlot];
    g_aPlayerRecords[kAITestSlot].aucRelations[kAITestEnemySlot] = relation;
    g_aPlayerRecords[kAITestEnemySlot].aucRelations[kAITestSlot] = relation;
  }
  BYTE m_bKeptRelation = 0xff;
  CAIChain m_Lists[3];
  CAIP_Army* m_pArmy = nullptr;

  // A patrol of the lists (copied) from the home place (30, 30), whose
  // army is given n units there.
  CPatrol* Patrol(LONG fixedList, BYTE kamikaze, int units = 2, CAIArmyComposition* composition = nullptr) {
    // The place is a local and the order only points at it, so it is good for the constructor call
    // alone. The patrol outlives it.
    CAILocation home = Place(30, 30, 0.0f);
    CPatrol::SOrder order;
    order.pLocation = &home;
    order.pComposition = composition;
    // All three lists are handed over, empty ones too. The patrol counts the filled ones itself.
    for (int i = 0; i < 3; ++i) order.apLists[i] = &m_Lists[i];
    order.lFixedList = fixedList;
    order.bKamikazeAfterPatrol = kamikaze;
    CPatrol* patrol = Keep(AINew<CPatrol>(&Player(), &Player(), order));
    m_pArmy = patrol->GetArmy();
    // The units stand side by side at x = 30, 31 and so on. With units = 0 the army stays empty,
    // which the tests of empty armies and of the fixed list use.
    for (int i = 0; i < units && m_pArmy != nullptr; ++i)
      AIArmyElementOf(Unit(kCampaignTestSwordsman, static_cast<SHORT>(30 + i), 30), true)->JoinArmy(m_pArmy);
    return patrol;
  }
  void Think(CPatrol* patrol, DWORD ms = 2000) {
    // The clock moves before the patrol thinks, so an arrival in this think is stamped with the
    // new time and guard time is counted from there.
    Advance(ms);
    patrol->Think();
  }
};

// 666 as a wait time is a marker: a waypoint with it answers true to WaitsForDesignated(). The
// value must come through the record bit for bit, which is why it is compared with EXPECT_EQ and
// not with a tolerance.
TEST_F(AICampaignPatrol, AWaypointKeepsItsWaitTimeOf666ExactlyAndReadsAHandMadeRecord) {
  CWaypoint* waypoint = Waypoint(12, 34, 666.0f, 1);
  const std::vector<BYTE> bytes = SaveState(*waypoint);
  // centre (28) + radius (4) + no table (1) + wait (4) + byte (1).
  ASSERT_EQ(bytes.size(), 38u);
  CWaypoint* loaded = nullptr;
  ASSERT_EQ(LoadState(bytes, &loaded), 0u);
  EXPECT_EQ(loaded->m_fWaitTime, 666.0f);
  EXPECT_TRUE(loaded->WaitsForDesignated());
  EXPECT_EQ(loaded->m_bWaitForReinforcement, 1);
  EXPECT_EQ(loaded->GetRadius(), 4.0f);
  EXPECT_EQ(loaded->GetCentre().sp.x, 12);
  // The loaded waypoint was not handed to Keep(), so the test deletes it itself and can use the
  // pointer again below.
  loaded->Delete();
  waypoint->Delete();

  // A record written field by field pins the layout: centre, radius, table presence, wait time,
  // reinforcement byte. A round trip alone would still pass if saving and loading changed their
  // order together.
  CCampaignBytes record;
  record.Pos(7, 9, 7.5f, 9.5f);
  record.F32(3.0f);
  record.U8(0);
  record.F32(666.0f);
  record.U8(0);
  ASSERT_EQ(LoadState(record.m_Bytes, &loaded), 0u);
  EXPECT_EQ(loaded->GetCentre().sp.y, 9);
  EXPECT_EQ(loaded->GetRadius(), 3.0f);
  EXPECT_EQ(loaded->m_fWaitTime, 666.0f);
  loaded->Delete();
}

// Two kinds of refusal are told apart: a value that was read but is not allowed gives
// XXX_E_BADFORMAT, a stream that ends too early gives XXX_E_STREAMREAD. A presence of 1 promises a
// timer, so with nothing behind it the stream runs out. Radius 0 is the lowest one accepted.
TEST_F(AICampaignPatrol, APlaceRecordWithABadRadiusTablePresenceOrEndIsRefused) {
  struct SCase {
    const char* name;
    float radius;
    BYTE presence;
    bool cut;
    DWORD code;
  } cases[] = {
      {"negative radius", -1.0f, 0, false, XXX_E_BADFORMAT},
      {"radius not a number", std::numeric_limits<float>::quiet_NaN(), 0, false, XXX_E_BADFORMAT},
      {"infinite radius", std::numeric_limits<float>::infinity(), 0, false, XXX_E_BADFORMAT},
      {"presence 2", 1.0f, 2, false, XXX_E_BADFORMAT},
      {"presence without timer", 1.0f, 1, false, XXX_E_STREAMREAD},
      {"ends in the radius", 1.0f, 0, true, XXX_E_STREAMREAD},
      {"radius 0", 0.0f, 0, false, 0},
  };
  for (const SCase& c : cases) {
    CCampaignBytes record;
    record.Pos(1, 1, 1.0f, 1.0f);
    record.F32(c.radius);
    // Dropping the last two bytes leaves half of the four-byte radius, and no presence byte
    // follows it.
    if (c.cut) record.m_Bytes.resize(record.m_Bytes.size() - 2);
    if (!c.cut) record.U8(c.presence);
    CAILocation* loaded = nullptr;
    EXPECT_EQ(LoadState(record.m_Bytes, &loaded), c.code) << c.name;
    // The pointer starts as null, so a refused record that yields no object needs no clean-up.
    if (loaded != nullptr) loaded->Delete();
  }
}

TEST_F(AICampaignPatrol, TheGroundTableRenewsAfter240sPlusTheDrawAndALoadedOneDrawsNoMore) {
  CAILocation location = Place(20, 20, 5.0f);
  CSyncRand& random = *Player().GetRandomStream();
  // A copy of the stream foretells the draw without moving the player's own stream. Comparing the
  // two read positions afterwards shows that exactly one draw was taken.
  CSyncRand expected = random;
  // The draw lies below 120000 ms, so the renewal interval falls between 240 and 360 seconds.
  const DWORD draw = expected.GetRandom(120000);
  bool reachable = true;
  location.GetGroundDistance(&Player(), Pos(22, 20), &reachable);
  ASSERT_NE(location.m_pMapDistance, nullptr);
  EXPECT_EQ(location.m_pMapDistance->m_Timer.m_dwInterval, 240000u + draw);
  EXPECT_EQ(location.m_pMapDistance->m_fLongRange, 25.0f);
  EXPECT_EQ(location.m_pMapDistance->m_fFirstRange, 25.0f);
  EXPECT_EQ(random.m_dwPointer, expected.m_dwPointer);
  // A second question makes no second table and draws nothing.
  CAIMapDistance* first = location.m_pMapDistance;
  location.GetGroundDistance(&Player(), Pos(22, 20), &reachable);
  EXPECT_EQ(location.m_pMapDistance, first);
  EXPECT_EQ(random.m_dwPointer, expected.m_dwPointer);
  // Kept as a value for the comparison with the loaded place, whose table is another object.
  const DWORD last = first->m_Timer.m_dwLast;

  // Saved and loaded, the table comes back on first use with the saved
  // timer and without a draw.
  const std::vector<BYTE> bytes = SaveState(location);
  // The first 33 bytes are centre, radius and presence byte. The last 12 are the timer, which is
  // there only because the table has been made, so the record has 45 bytes.
  ASSERT_EQ(bytes.size(), 28u + 4u + 1u + 12u);
  CAILocation* loaded = nullptr;
  ASSERT_EQ(LoadState(bytes, &loaded), 0u);
  // Loading makes no table, it only holds the timer for later. Saving again before the first
  // question must still write that timer, otherwise a save made right after a load would lose it.
  EXPECT_EQ(loaded->m_pMapDistance, nullptr);
  EXPECT_EQ(SaveState(*loaded), bytes);
  loaded->GetGroundDistance(&Player(), Pos(22, 20), &reachable);
  ASSERT_NE(loaded->m_pMapDistance, nullptr);
  EXPECT_EQ(loaded->m_pMapDistance->m_Timer.m_dwInterval, 240000u + draw);
  EXPECT_EQ(loaded->m_pMapDistance->m_Timer.m_dwLast, last);
  EXPECT_EQ(random.m_dwPointer, expected.m_dwPointer);
  loaded->Delete();
  // None of the questions above was counted as a failed distance.
  EXPECT_EQ(Player().m_dwGroundDistanceFailures, 0u);
}

// With no kamikaze and one list, running off the end of the list starts it again at its head, so
// the patrol never runs out of waypoints.
TEST_F(AICampaignPatrol, OneListOfTwoWaypointsWithoutKamikazeCyclesOverBoth) {
  m_Lists[0].AddTail(Waypoint(30, 30, 0.0f));
  m_Lists[0].AddTail(Waypoint(60, 30, 0.0f));
  CPatrol* patrol = Patrol(-1, 0);
  ASSERT_NE(m_pArmy, nullptr);
  EXPECT_EQ(m_pArmy->GetMemberCount(), 2u);
  EXPECT_EQ(patrol->m_lListCount, 1);
  EXPECT_EQ(patrol->m_dwState, CPatrol::kStateIdle);
  CWaypoint* a = static_cast<CWaypoint*>(patrol->List(0).head);
  CWaypoint* b = static_cast<CWaypoint*>(a->next);
  EXPECT_EQ(patrol->GetCurrentWaypoint(), a);
  // The army is put right on the first waypoint, so that the next think can both set out and
  // arrive.
  Centre(m_pArmy, 30, 30);
  Think(patrol);
  // Advanced and, standing on the waypoint, arrived in the same think.
  EXPECT_EQ(patrol->m_dwState, CPatrol::kStateGuarding);
  EXPECT_EQ(patrol->m_dwArrivalTime, Player().m_dwClock);
  std::vector<const CWaypoint*> visited;
  // Each round takes two thinks: one to leave the waypoint, one to arrive at the next. The army is
  // moved onto the new waypoint in between. Starting from a guarded a, the four rounds visit b, a,
  // b, a.
  for (int round = 0; round < 4; ++round) {
    // Wait 0: the first guarding think leaves for the next waypoint.
    Think(patrol);
    EXPECT_EQ(patrol->m_dwState, CPatrol::kStateAdvancing);
    visited.push_back(patrol->GetCurrentWaypoint());
    const MapPos& at = patrol->GetCurrentWaypoint()->GetCentre();
    Centre(m_pArmy, at.sp.x, at.sp.y);
    Think(patrol);
    EXPECT_EQ(patrol->m_dwState, CPatrol::kStateGuarding);
  }
  EXPECT_EQ(visited, (std::vector<const CWaypoint*>{b, a, b, a}));
}

TEST_F(AICampaignPatrol, ListsArePickedByThePlayersDrawOrTheFixedList) {
  // With one waypoint in each list every step runs off the end of its list, so every step has to
  // choose a list anew.
  for (int i = 0; i < 3; ++i) m_Lists[i].AddTail(Waypoint(static_cast<SHORT>(30 + 10 * i), 30, 0.0f));
  CSyncRand& random = *Player().GetRandomStream();
  ASSERT_GT(random.m_dwCount, 0u);
  // A set start position gives the same row of draws in each run. The remainder keeps it inside
  // the stream whatever its length.
  random.m_dwPointer = 4711 % random.m_dwCount;
  CSyncRand expected = random;
  CPatrol* patrol = Patrol(-1, 0);
  // The constructor already takes the first draw for its starting list. Together with the five
  // steps below that makes the six draws compared.
  std::vector<LONG> lists{patrol->GetCurrentList()};
  for (int i = 0; i < 5; ++i) {
    patrol->StepToNextWaypoint();
    lists.push_back(patrol->GetCurrentList());
  }
  std::vector<LONG> draws;
  for (int i = 0; i < 6; ++i) draws.push_back(static_cast<LONG>(expected.GetRandom(3)));
  EXPECT_EQ(lists, draws);
  // Equal read positions show that choosing lists took these six draws and no others.
  EXPECT_EQ(random.m_dwPointer, expected.m_dwPointer);

  // With a fixed list of 1 each step comes back to the head of list 1, whatever the stream would
  // give.
  CPatrol* fixed = Patrol(1, 0, 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(fixed->GetCurrentList(), 1);
    EXPECT_EQ(fixed->GetCurrentWaypoint(), fixed->List(1).head);
    fixed->StepToNextWaypoint();
  }
}

// Lists 0 and 2 are filled and list 1 is empty. List 2 moves down into slot 1, the count becomes
// 2, and the fixed index must follow from 2 to 1 or it would point at an empty slot.
TEST_F(AICampaignPatrol, ListsWithAGapMoveUpSoThatTheRecordKeepsThemAll) {
  m_Lists[0].AddTail(Waypoint(30, 30, 0.0f));
  m_Lists[2].AddTail(Waypoint(50, 30, 0.0f));
  CPatrol* patrol = Patrol(2, 0);
  EXPECT_EQ(patrol->m_lListCount, 2);
  // The fixed list moved with its list.
  EXPECT_EQ(patrol->m_lFixedList, 1);
  EXPECT_EQ(patrol->GetCurrentList(), 1);
  EXPECT_EQ(static_cast<CWaypoint*>(patrol->List(1).head)->GetCentre().sp.x, 50);
  EXPECT_EQ(patrol->List(2).count, 0);
  const std::vector<BYTE> bytes = SaveState(*patrol);
  patrol->Delete();
  CPatrol* loaded = nullptr;
  ASSERT_EQ(LoadState(bytes, &loaded), 0u);
  Keep(loaded);
  EXPECT_EQ(loaded->List(1).count, 1);
  EXPECT_EQ(loaded->GetCurrentWaypoint(), loaded->List(1).head);
  // A fixed list that names an empty one still names an empty one.
  CAIChain lists[3];
  // Only list 1 is filled and the fixed index names the empty list 0. After the move slot 0 holds
  // the filled list, so leaving the index at 0 would quietly choose it. It becomes 2 instead, a
  // slot that is empty.
  lists[1].AddTail(Waypoint(30, 30, 0.0f));
  LONG fixed = 0;
  EXPECT_EQ(AICompactLists(lists, &fixed), 1);
  EXPECT_EQ(lists[0].count, 1);
  EXPECT_EQ(fixed, 2);
  EXPECT_EQ(lists[2].count, 0);
  for (CAIChain& list : lists) list.DeleteAll();
}

TEST_F(AICampaignPatrol, AnArmyLeavesTheWaypointItGuardedAlongThePathToTheNext) {
  m_Lists[0].AddTail(Waypoint(30, 30, 0.0f));
  m_Lists[0].AddTail(Waypoint(70, 30, 0.0f));
  CPatrol* patrol = Patrol(-1, 0);
  ASSERT_NE(m_pArmy, nullptr);
  Centre(m_pArmy, 30, 30);
  Think(patrol);
  ASSERT_EQ(patrol->m_dwState, CPatrol::kStateGuarding);
  // The leg to the second waypoint starts where the army stands: the
  // first node of its path.
  Think(patrol);
  ASSERT_EQ(patrol->m_dwState, CPatrol::kStateAdvancing);
  // The think before this one chose the next waypoint. This one is made with the army still at
  // (30, 30), and the path is looked at after it.
  Think(patrol);
  ASSERT_EQ(patrol->m_dwState, CPatrol::kStateAdvancing);
  ASSERT_GT(patrol->m_pDestination->m_Path.size(), 1u);
  // Nearest node 0 and a higher move node belong together: an army ordered to the node it already
  // stands on would never set off.
  EXPECT_EQ(patrol->m_pDestination->m_iNearestNode, 0);
  // Sent on along the path, not to the node it stands on.
  EXPECT_GT(patrol->m_pDestination->m_iMoveNode, 0);
  EXPECT_GT(m_pArmy->GetTargetMapPos().sp.x, 30);
}

// The limit is strict: at exactly 10 the army is still on its way, at 9.9 it has arrived.
TEST_F(AICampaignPatrol, AnArmyArrivesBelowTenFromTheCentre) {
  m_Lists[0].AddTail(Waypoint(50, 30, 30.0f));
  CPatrol* patrol = Patrol(-1, 0);
  Centre(m_pArmy, 38, 30);
  // The distance from (38, 30) is measured and not assumed. Moving the centre by that distance
  // less 10 then leaves exactly 10 to go.
  const float distance = m_pArmy->xmGetCenterDistFromPos(patrol->GetCurrentWaypoint()->GetCentre());
  Centre(m_pArmy, 38, 30, distance - 10.0f);
  ASSERT_EQ(m_pArmy->xmGetCenterDistFromPos(patrol->GetCurrentWaypoint()->GetCentre()), 10.0f) << distance;
  Think(patrol);
  // Checked again after the think, so that the state below is known to have been judged at exactly
  // 10.
  ASSERT_EQ(m_pArmy->xmGetCenterDistFromPos(patrol->GetCurrentWaypoint()->GetCentre()), 10.0f) << distance;
  EXPECT_EQ(patrol->m_dwState, CPatrol::kStateAdvancing);
  Centre(m_pArmy, 38, 30, distance - 9.9f);
  Think(patrol);
  EXPECT_EQ(patrol->m_dwState, CPatrol::kStateGuarding);
  // Guard time: 30 s from the arrival.
  EXPECT_EQ(patrol->GuardTimeLeft(), 30);
  // After 10.5 of the 30 seconds 19.5 are left, and the count drops the fraction to 19.
  Think(patrol, 10500);
  EXPECT_EQ(patrol->GuardTimeLeft(), 19);
  std::string text;
  patrol->PrintGoal(text, 0);
  EXPECT_EQ(text, "GuardingWP 19");
  // 10.5 and 19.5 seconds add up to exactly 30, so this think falls on the moment the guard time
  // ends.
  Think(patrol, 19500);
  // Run out: the list starts again at the same waypoint, which the army,
  // standing there, reaches in the same think.
  EXPECT_EQ(patrol->m_dwState, CPatrol::kStateGuarding);
  EXPECT_EQ(patrol->m_dwArrivalTime, Player().m_dwClock);
  EXPECT_EQ(patrol->GuardTimeLeft(), 30);
}

TEST_F(AICampaignPatrol, AReinforcementWaypointWaitsForAnIncompleteCompositionOnly) {
  m_Lists[0].AddTail(Waypoint(30, 30, 0.0f, 1));
  m_Lists[0].AddTail(Waypoint(60, 30, 0.0f));
  auto* composition = AINew<CAIArmyComposition>(&Player(), &Player(), 1.0f, 100.0f, nullptr, 0, 0);
  CPatrol* patrol = Patrol(-1, 0, 2, composition);
  ASSERT_EQ(patrol->GetComposition(), composition);
  Centre(m_pArmy, 30, 30);
  // One planned entry makes the composition incomplete. The waypoint has a wait time of 0, so only
  // the missing reinforcement can hold the army there.
  composition->m_Queue.dwPlanned = 1;
  Think(patrol);
  // The first think arrives, the second would leave a waypoint with no wait time. Staying in the
  // guarding state here is what shows the waiting.
  Think(patrol);
  EXPECT_EQ(patrol->m_dwState, CPatrol::kStateGuarding);
  EXPECT_EQ(patrol->m_bWaitingForReinforcement, 1);
  std::string text;
  patrol->PrintGoal(text, 0);
  EXPECT_EQ(text, "Waiting for reinforcement");
  // Complete and together: left like any other.
  composition->m_Queue.dwPlanned = 0;
  ASSERT_TRUE(composition->IsCompleteAndTogether());
  Think(patrol);
  EXPECT_EQ(patrol->m_bWaitingForReinforcement, 0);
  EXPECT_EQ(patrol->m_dwState, CPatrol::kStateAdvancing);
  EXPECT_EQ(patrol->GetCurrentWaypoint(), patrol->List(0).head->next);
}

// With kamikaze set, the end of the list does not start it again: the current waypoint becomes
// null and the patrol looks for a target in each further think.
TEST_F(AICampaignPatrol, TheLastWaypointWithKamikazeAimsAtTheNearestEnemyUnit) {
  m_Lists[0].AddTail(Waypoint(30, 30, 0.0f));
  CPatrol* patrol = Patrol(-1, 1);
  SAIEntity* far = Unit(kCampaignTestSwordsman, 70, 70, kAITestEnemySlot);
  SAIEntity* near = Unit(kCampaignTestSwordsman, 45, 30, kAITestEnemySlot);
  // A unit of the patrol's own side stands closer than both enemies, 5 fields away against 15, and
  // must not be chosen.
  Unit(kCampaignTestSwordsman, 35, 30);
  Centre(m_pArmy, 30, 30);
  Think(patrol);
  ASSERT_EQ(patrol->m_dwState, CPatrol::kStateGuarding);
  Think(patrol);
  EXPECT_EQ(patrol->GetCurrentWaypoint(), nullptr);
  EXPECT_EQ(patrol->m_dwState, CPatrol::kStateKamikaze);
  EXPECT_TRUE(patrol->m_KamikazeTarget.SameEntity(near->pEntity->Id));
  EXPECT_EQ(patrol->m_pDestination->m_ToPos.sp.x, 45);
  std::string text;
  patrol->PrintGoal(text, 0);
  // A search backwards from position 0 can only match at the very start, so this tests the
  // beginning of the text.
  EXPECT_EQ(text.rfind("\nKamikaze target, ", 0), 0u) << text;
  EXPECT_NE(text.find("owner 0  pos 45 30 "), std::string::npos) << text;
  // The nearer one dies: the far one is taken on the next think.
  near->pEntity->DeadTime = 1;
  Think(patrol);
  EXPECT_TRUE(patrol->m_KamikazeTarget.SameEntity(far->pEntity->Id));
  far->pEntity->DeadTime = 1;
  Think(patrol);
  // With no enemy left the target id goes to 0, but the patrol stays in the kamikaze state and
  // does not go back to its list.
  EXPECT_EQ(patrol->m_KamikazeTarget.uqId, 0u);
  text.clear();
  patrol->PrintGoal(text, 0);
  EXPECT_EQ(text, "\nKamikaze no target");
  EXPECT_EQ(patrol->m_dwState, CPatrol::kStateKamikaze);
}

TEST_F(AICampaignPatrol, KamikazeAimsAtTheNearestEnemyBasesMainBuilding) {
  constexpr DWORD kHall = 98;
  // The hall is a main building here (given back whatever happens).
  struct SKeptFlags {
    SEntityType& type;
    DWORD flags;
    ~SKeptFlags() { type.dwFlags = flags; }
  } kept{m_pWorld->TypeOf(kHall), m_pWorld->TypeOf(kHall).dwFlags};
  kept.type.dwFlags |= kAIMainBuildingFlag;
  CAIP_BaseList* bases = AINew<CAIP_BaseList>(&Player(), &Player());
  // The old list is deleted before the player gets the new one, so the player holds only one base
  // list.
  if (Player().m_pBaseList != nullptr) Player().m_pBaseList->Delete();
  Player().m_pBaseList = bases;
  m_Lists[0].AddTail(Waypoint(30, 30, 0.0f));
  CPatrol* patrol = Patrol(-1, 1);
  CAIP_BaseEnemy* far = bases->CreateEnemyBase("Far", Pos(60, 60));
  CAIP_BaseEnemy* near = bases->CreateEnemyBase("Near", Pos(50, 30));
  SAIEntity* hall = Unit(kHall, 50, 31, kAITestEnemySlot);
  // The near base gets the hall as its member, which gives the patrol a main building to aim at.
  // The far base stays without buildings.
  near->AddMember(bases->RegisterBuilding(hall, false)->GetMember());
  // An enemy unit nearer than the bases is left alone: bases come first.
  Unit(kCampaignTestSwordsman, 34, 30, kAITestEnemySlot);
  Centre(m_pArmy, 30, 30);
  Think(patrol);
  Think(patrol);
  ASSERT_EQ(patrol->m_dwState, CPatrol::kStateKamikaze);
  EXPECT_EQ(patrol->m_hKamikazeBase.id, near->GetHandle().id);
  EXPECT_TRUE(patrol->m_KamikazeTarget.SameEntity(hall->pEntity->Id));
  EXPECT_EQ(patrol->m_pDestination->m_ToPos.sp.x, 50);
  // The same base again keeps its main building and sets no new way.
  patrol->m_pDestination->m_ToPos.sp.x = 1;
  Think(patrol);
  EXPECT_TRUE(patrol->m_KamikazeTarget.SameEntity(hall->pEntity->Id));
  EXPECT_EQ(patrol->m_pDestination->m_ToPos.sp.x, 1);
  (void)far;
}

// The wait for designated units is driven by the army's members: each is ordered once, then the
// waypoint holds for as long as such units belong to the army.
TEST_F(AICampaignPatrol, At666TheDesignatedUnitsAreOrderedAndTheWaypointWaitsUntilTheyAreGone) {
  m_Lists[0].AddTail(Waypoint(30, 30, 666.0f));
  m_Lists[0].AddTail(Waypoint(50, 30, 0.0f));
  CPatrol* patrol = Patrol(-1, 0);
  // The swordsman stands for place 27 of the Horde table: its unique id is
  // that place's while the table is made.
  const WORD index = m_pWorld->IndexOf(kCampaignTestSwordsman);
  std::vector<std::pair<SEntityType*, DWORD>> kept;
  // The global type and each player's own copy all get the changed id, since units and look-ups
  // may go through either.
  std::vector<SEntityType*> types = {&g_pEntityTypes[index]};
  for (int p = 0; p < kTestPlayerCount; ++p)
    if (SEntityType* type = GetPlayerEntityType(index, p)) types.push_back(type);
  for (SEntityType* type : types) {
    kept.emplace_back(type, type->etiIndex.dwUniqueId);
    type->etiIndex.dwUniqueId = CAIP_RaceTable::GetEntryId(kAIRaceHorde, CPatrol::kDesignatedEntry);
  }
  // The types are set again after each change of ids, here and once more after the ids are put
  // back, before anything relies on them.
  SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
  CAIP*& table = Player().m_apRaceRecords[kAIRaceHorde];
  if (table != nullptr) table->Delete();
  table = AINew<CAIP_RaceTableHorde>(&Player(), &Player());
  // The ids go back as soon as the table is made. The table still leads to the swordsman's type,
  // which the checks on designated and on the first member confirm.
  for (auto& [type, id] : kept) type->etiIndex.dwUniqueId = id;
  SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
  const SEntityType* designated = AIRaceType(&Player(), kAIRaceHorde, CPatrol::kDesignatedEntry);
  ASSERT_NE(designated, nullptr);
  // The records are gathered now because the units leave the army later, and the list of members
  // could not name them any more.
  std::vector<SAIEntity*> members;
  for (_VElement* node = m_pArmy->GetElements().head; node != nullptr; node = node->next)
    members.push_back(CAIP_Army::MemberOf(node)->GetRecord());
  ASSERT_EQ(members.size(), 2u);
  ASSERT_EQ(members[0]->pEntity->pType->etiIndex.dwUniqueId, designated->etiIndex.dwUniqueId);

  Centre(m_pArmy, 30, 30);
  Think(patrol);
  ASSERT_EQ(patrol->m_dwState, CPatrol::kStateGuarding);
  Think(patrol);
  // Each designated unit got one order at itself with 0, 0 and 1; the
  // waypoint holds while they stand in its world.
  EXPECT_EQ(patrol->m_dwState, CPatrol::kStateGuarding);
  EXPECT_EQ(patrol->GetCurrentWaypoint(), patrol->List(0).head);
  const CAIOrderPool& events = Player().GetEvents();
  // Only attack orders received by this member are counted. Exactly one is expected, aimed at the
  // member itself.
  for (SAIEntity* member : members) {
    int orders = 0;
    for (size_t i = 0; i < events.GetCount(); ++i) {
      const CAIOrder* event = events.GetAt(i);
      if (event->ucKind != eAIOrderAttack || event->Receiver.pRecord != member) continue;
      ++orders;
      EXPECT_TRUE(event->Target.eid.SameEntity(member->pEntity->Id));
      EXPECT_EQ(event->iWeaponIndex, 0);
      EXPECT_EQ(event->dwOrderFlags, 0u);
      EXPECT_EQ(event->bHasTarget, 1);
    }
    EXPECT_EQ(orders, 1);
  }
  // The designated units are gone from the army: the waypoint is left long
  // before its 666 seconds.
  for (SAIEntity* member : members) AIArmyElementOf(member, false)->LeaveArmy();
  // A unit of another type joins, so the army is not empty. Otherwise the patrol would end for
  // want of an army and composition instead of moving on.
  AIArmyElementOf(Unit(kCampaignTestSwordsman + 3, 31, 31), true)->JoinArmy(m_pArmy);
  Think(patrol);
  EXPECT_EQ(patrol->m_dwState, CPatrol::kStateAdvancing);
  EXPECT_EQ(patrol->GetCurrentWaypoint(), patrol->List(0).head->next);
}

// An empty army is no reason to end while a composition may still fill it: the patrol then stays
// idle. Without a composition nothing can fill the army, and the patrol deletes itself.
TEST_F(AICampaignPatrol, AnEmptyArmyWaitsForItsCompositionAndWithoutOneThePatrolEnds) {
  m_Lists[0].AddTail(Waypoint(30, 30, 0.0f));
  auto* composition = AINew<CAIArmyComposition>(&Player(), &Player(), 1.0f, 100.0f, nullptr, 0, 0);
  CPatrol* waiting = Patrol(-1, 0, 0, composition);
  ASSERT_EQ(waiting->GetArmy()->GetMemberCount(), 0u);
  const CXxxObjectHandle waitingHandle = waiting->GetHandle();
  Think(waiting);
  EXPECT_NE(AIObjectOf(waitingHandle), nullptr);
  EXPECT_EQ(waiting->m_dwState, CPatrol::kStateIdle);

  CPatrol* alone = Patrol(-1, 0, 0);
  // The patrol may be deleted within its own think, so the test asks by handle afterwards and
  // leaves the pointer alone.
  const CXxxObjectHandle handle = alone->GetHandle();
  Think(alone);
  EXPECT_EQ(AIObjectOf(handle), nullptr);
}

TEST_F(AICampaignPatrol, ASavedPatrolContinuesAsTheUninterruptedOne) {
  // Lists of unlike waypoints, one with the 666 marker and one with 5 seconds, make a wrong list
  // or position after loading show up in the comparison.
  for (int i = 0; i < 3; ++i) {
    m_Lists[i].AddTail(Waypoint(static_cast<SHORT>(30 + 10 * i), 30, 666.0f));
    m_Lists[i].AddTail(Waypoint(static_cast<SHORT>(30 + 10 * i), 50, 5.0f));
  }
  Player().GetRandomStream()->m_dwPointer = 99 % Player().GetRandomStream()->m_dwCount;
  CPatrol* patrol = Patrol(-1, 0);
  const MapPos& first = patrol->GetCurrentWaypoint()->GetCentre();
  Centre(m_pArmy, first.sp.x, first.sp.y);
  Think(patrol);
  ASSERT_EQ(patrol->m_dwState, CPatrol::kStateGuarding);
  const std::vector<BYTE> bytes = SaveState(*patrol);
  // The run depends on the random stream and on the clock as well as on the patrol. Both are noted
  // at the moment of saving so that the second run can start from the same point.
  const CSyncRand kept = *Player().GetRandomStream();
  const DWORD clock = Player().m_dwClock;

  // The uninterrupted run.
  std::vector<LONG> lists;
  std::vector<LONG> positions;
  for (int i = 0; i < 8; ++i) {
    if (patrol->GetCurrentWaypoint() != nullptr) {
      const MapPos& at = patrol->GetCurrentWaypoint()->GetCentre();
      Centre(m_pArmy, at.sp.x, at.sp.y);
    }
    Think(patrol, 3000);
    lists.push_back(patrol->GetCurrentList());
    positions.push_back(patrol->CurrentWaypointIndex());
  }

  // The continued run from the save (the saved patrol goes first: the
  // loaded one takes its ids).
  patrol->Delete();
  *Player().GetRandomStream() = kept;
  Player().m_dwClock = clock;
  CPatrol* loaded = nullptr;
  ASSERT_EQ(LoadState(bytes, &loaded), 0u);
  Keep(loaded);
  EXPECT_EQ(loaded->m_lFixedList, -1);
  EXPECT_EQ(loaded->m_dwState, CPatrol::kStateGuarding);
  EXPECT_EQ(loaded->GetCurrentWaypoint()->m_fWaitTime, 666.0f);
  // Saving the loaded patrol before it thinks must give the same bytes, which shows that no saved
  // field was lost or changed by loading.
  EXPECT_EQ(SaveState(*loaded), bytes);
  // The army outlived the deleted patrol and is joined to the loaded one by hand, since both runs
  // are to use the same army.
  loaded->AttachArmy(m_pArmy);
  for (int i = 0; i < 8; ++i) {
    if (loaded->GetCurrentWaypoint() != nullptr) {
      const MapPos& at = loaded->GetCurrentWaypoint()->GetCentre();
      Centre(m_pArmy, at.sp.x, at.sp.y);
    }
    Think(loaded, 3000);
    EXPECT_EQ(loaded->GetCurrentList(), lists[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(loaded->CurrentWaypointIndex(), positions[static_cast<std::size_t>(i)]) << i;
  }
}

TEST_F(AICampaignPatrol, ATransportedPatrolMakesItsTransportAndSavesIt) {
  m_Lists[0].AddTail(Waypoint(40, 30, 0.0f));
  m_Lists[0].AddTail(Waypoint(50, 30, 0.0f));
  CAILocation home = Place(30, 30, 0.0f);
  // The order is filled in here because Patrol() has no way to ask for a transport. Only the first
  // list is given.
  CPatrol::SOrder order;
  order.pLocation = &home;
  order.pComposition = AINew<CAIArmyComposition>(&Player(), &Player(), 1.0f, 100.0f, nullptr, 0, 0);
  order.apLists[0] = &m_Lists[0];
  order.bTransported = 1;
  CPatrol* patrol = Keep(AINew<CPatrol>(&Player(), &Player(), order));
  // A transported patrol hands no composition to its army.
  EXPECT_EQ(patrol->GetComposition(), nullptr);
  // The patrol did not take the composition over, so it still belongs to the test, which deletes
  // it.
  order.pComposition->Delete();
  AIArmyElementOf(Unit(kCampaignTestSwordsman, 30, 30), true)->JoinArmy(patrol->GetArmy());
  // The transport is looked for only after the first think, with one unit in the army and the
  // waypoint 10 fields away.
  Think(patrol);
  ASSERT_NE(patrol->m_pTransport, nullptr);
  EXPECT_EQ(patrol->m_dwState, CPatrol::kStateAdvancing);
  const std::vector<BYTE> bytes = SaveState(*patrol);
  patrol->Delete();
  CPatrol* loaded = nullptr;
  ASSERT_EQ(LoadState(bytes, &loaded), 0u);
  Keep(loaded);
  ASSERT_NE(loaded->m_pTransport, nullptr);
  EXPECT_EQ(loaded->m_bTransported, 1);
  EXPECT_EQ(SaveState(*loaded), bytes);
}

TEST_F(AICampaignPatrol, ABadPatrolRecordIsRefused) {
  m_Lists[0].AddTail(Waypoint(30, 30, 5.0f));
  CPatrol* patrol = Patrol(-1, 0);
  // The good record is from a patrol that has not thought yet, with one list of one waypoint and
  // no transport. The offsets below hold for this shape only.
  const std::vector<BYTE> good = SaveState(*patrol);
  patrol->Delete();
  // The fields behind the destination: find them from the end of the
  // record (fixed list 4, reinforcement 1, target 8, previous 4).
  const std::size_t tail = good.size() - (4 + 1 + 8 + 4);
  const std::size_t transportWord = tail - 4;
  const std::size_t position = transportWord - 4;
  // The waypoint takes its 38 bytes and 4 more, and the list adds 8, which makes 50. Another
  // waypoint in the test would shift every offset found from here on.
  const std::size_t listBytes = 4 + 4 + (28 + 4 + 1 + 4 + 1 + 4);
  const std::size_t baseRef = position - listBytes - 4;
  // The head block has 18 bytes. The cases below use its start for the current list, 4 further for
  // the list count and 12 further for the state.
  const std::size_t head = baseRef - (4 + 4 + 4 + 4 + 1 + 1);
  // Overwrites four bytes in a copy, lowest byte first. A value of 0xfffffffe therefore reads back
  // as -2 in a signed field.
  auto with = [&](std::size_t at, DWORD value) {
    std::vector<BYTE> bytes = good;
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
    return bytes;
  };
  // The transport word says that a transport follows, but the record ends right behind the word,
  // so reading runs out of bytes. The last case leaves the tail in place: its bytes are then read
  // as a transport and refused for their content.
  std::vector<BYTE> cut = with(transportWord, 1);
  cut.resize(transportWord + 4);
  struct SCase {
    const char* name;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"as saved", good, 0},
      {"current list 3", with(head, 3), XXX_E_BADFORMAT},
      {"list count 4", with(head + 4, 4), XXX_E_BADFORMAT},
      {"state 4", with(head + 12, 4), XXX_E_BADFORMAT},
      {"waypoint position 1 of a list of 1", with(position, 1), XXX_E_BADFORMAT},
      {"waypoint position -2", with(position, 0xfffffffeu), XXX_E_BADFORMAT},
      {"fixed list 3", with(tail, 3), XXX_E_BADFORMAT},
      {"fixed list -2", with(tail, 0xfffffffeu), XXX_E_BADFORMAT},
      {"transport word without record", cut, XXX_E_STREAMREAD},
      {"transport word before the tail", with(transportWord, 1), XXX_E_BADFORMAT},
  };
  // The unchanged record comes first and must load, so that the refusals after it are due to the
  // one changed field.
  for (const SCase& c : cases) {
    CPatrol* loaded = nullptr;
    EXPECT_EQ(LoadState(c.bytes, &loaded), c.code) << c.name;
    if (loaded != nullptr) loaded->Delete();
  }
}

}  // namespace
