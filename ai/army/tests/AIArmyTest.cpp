// The army record: the formation kinds, membership and aggression, the
// transfer of members, the leader, supply armies, approach points and the
// record's save against a stream made by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIOrder.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIUnitTests.h"
#include "ai/objects/AIPReference.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"
#include "world/math/Vectors.h"

#include "ai/army/tests/AIArmyTestSupport.h"

namespace {

TEST(AIArmyKinds, TheFormationKindTable) {
  struct SRow {
    BYTE kind;
    const char* name;
    bool safe;
    DWORD interval;
    float many;
    float few;
    DWORD gather;
  };
  const SRow rows[] = {
      {0, "Disabled ", false, 1000, 999.0f, 999.0f, 0},   {1, "Loose    ", false, 1000, 12.0f, 12.0f, 12'000},
      {2, "Tight    ", false, 500, 8.0f, 3.0f, 7'000},     {3, "SafeLoose", true, 1000, 12.0f, 12.0f, 12'000},
      {4, "SafeTight", true, 250, 8.0f, 3.0f, 7'000},      {5, nullptr, false, 0, 0.0f, 0.0f, 0},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.kind));
    if (row.name != nullptr) {
      EXPECT_STREQ(CAIP_Army::FormationName(row.kind), row.name);
      EXPECT_EQ(std::strlen(CAIP_Army::FormationName(row.kind)), 9u);
      EXPECT_EQ(kAIFormationTable[row.kind].bSafe, row.safe);
      EXPECT_EQ(kAIFormationTable[row.kind].dwInterval, row.interval);
    }
    // Three members take the spacing of few, four that of many.
    EXPECT_EQ(CAIP_Army::Spacing(row.kind, 3), row.few);
    EXPECT_EQ(CAIP_Army::Spacing(row.kind, 4), row.many);
    EXPECT_EQ(CAIP_Army::GatherLimit(row.kind), row.gather);
  }
}

TEST_F(AIArmy, SetFormationSetsTheSafeBitAndIntervalsAndAKindPastTheTableOnlyIsStored) {
  CAIP_Army* army = Army("Rush");
  EXPECT_EQ(army->m_ArmyTimer.m_dwInterval, 1000u);
  army->SetFormation(kAIFormationSafeTight);
  EXPECT_EQ(army->m_ArmyTimer.m_dwInterval, 250u);
  EXPECT_EQ(army->m_dwFormationInterval, 250u);
  EXPECT_NE(army->m_dwMoveFlags & kAIMoveSafe, 0u);
  army->SetFormation(7);
  EXPECT_EQ(army->m_nFormation, 7);
  EXPECT_EQ(army->m_ArmyTimer.m_dwInterval, 250u);
  EXPECT_EQ(army->m_dwFormationInterval, 250u);
  EXPECT_NE(army->m_dwMoveFlags & kAIMoveSafe, 0u);
  army->SetFormation(kAIFormationTight);
  EXPECT_EQ(army->m_ArmyTimer.m_dwInterval, 500u);
  EXPECT_EQ(army->m_dwMoveFlags & kAIMoveSafe, 0u);
  // Any size of army: the same timer.
  for (int i = 0; i < 5; ++i) army->AddUnit(Unit(TT_SOLDIER, static_cast<SHORT>(10 + 2 * i), 10));
  army->SetFormation(kAIFormationSafeTight);
  EXPECT_EQ(army->m_ArmyTimer.m_dwInterval, 250u);
}

TEST_F(AIArmy, JoiningTakesTheArmysAggressionAndLeavingGivesTheOwnBack) {
  SAIEntity* unit = Unit(TT_SOLDIER, 10, 10);
  const BYTE own = FireSetting(unit);
  CAIP_Army* army = Army("A");
  ASSERT_NE(own, army->m_bAggression);
  army->AddUnit(unit);
  CAIE_Army* element = AIArmyElementOf(unit, false);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->GetArmy(), army);
  EXPECT_EQ(AIMoverOf(unit)->GetUnitArmy(), army);
  EXPECT_EQ(element->GetOwnAggression(), own);
  EXPECT_EQ(AggressionOrders(unit), (std::vector<BYTE>{kAIArmyDefaultAggression}));
  EXPECT_EQ(army->GetMemberCount(), 1u);
  EXPECT_EQ(army->m_dwMemberChanges, 1u);
  // The army thinks at its next pass.
  EXPECT_EQ(army->m_ArmyTimer.m_dwLast, 0u);
  // The order has not run: the unit still has its own value, and leaving
  // orders nothing back.
  element->LeaveArmy();
  EXPECT_EQ(AggressionOrders(unit).size(), 1u);
  // Once the order ran, leaving orders the own value back.
  army->AddUnit(unit);
  CAAttack::SetFireSetting(unit->pEntity, army->m_bAggression);
  element->LeaveArmy();
  EXPECT_EQ(AggressionOrders(unit), (std::vector<BYTE>{kAIArmyDefaultAggression, kAIArmyDefaultAggression, own}));
  EXPECT_EQ(army->GetMemberCount(), 0u);
  EXPECT_EQ(army->m_dwMemberChanges, 4u);
  EXPECT_EQ(AIMoverOf(unit)->GetUnitArmy(), nullptr);
}

TEST_F(AIArmy, AnArmyOfEqualAggressionOrdersNothingAndADeadUnitGetsNothingBack) {
  SAIEntity* unit = Unit(TT_SOLDIER, 10, 10);
  CAIP_Army* army = Army("Equal");
  army->m_bAggression = FireSetting(unit);
  army->AddUnit(unit);
  EXPECT_TRUE(AggressionOrders(unit).empty());
  SAIEntity* dying = Unit(TT_SOLDIER, 14, 10);
  CAIP_Army* other = Army("Other");
  other->AddUnit(dying);
  CAAttack::SetFireSetting(dying->pEntity, other->m_bAggression);
  dying->pEntity->DeadTime = 1;
  AIArmyElementOf(dying, false)->LeaveArmy();
  EXPECT_EQ(AggressionOrders(dying).size(), 1u);  // the joining order only
  dying->pEntity->DeadTime = 0;
}

TEST_F(AIArmy, JoiningAnotherArmyLeavesTheFirstAndJoiningTheSameLeavesAndJoinsAgain) {
  SAIEntity* unit = Unit(TT_SOLDIER, 10, 10);
  CAIP_Army* a = Army("A");
  CAIP_Army* b = Army("B");
  a->AddUnit(unit);
  EXPECT_EQ(a->m_dwMemberChanges, 1u);
  b->AddUnit(unit);
  EXPECT_EQ(a->GetMemberCount(), 0u);
  EXPECT_EQ(b->GetMemberCount(), 1u);
  EXPECT_EQ(a->m_dwMemberChanges, 2u);
  EXPECT_EQ(b->m_dwMemberChanges, 1u);
  b->AddUnit(unit);
  EXPECT_EQ(b->GetMemberCount(), 1u);
  EXPECT_EQ(b->m_dwMemberChanges, 3u);
  // The member counts by relation: an own unit is allied.
  EXPECT_EQ(b->GetAlliedCount(), 1u);
  EXPECT_EQ(a->GetAlliedCount(), 0u);
}

TEST_F(AIArmy, SetAggressionLockedChangesNothingAndTheRecallClassGetsFour) {
  // Soldiers fight; workers carry no weapon and are of the recall class.
  game.Arm(TT_SOLDIER, {game.Shell(901, 4.0f)});
  SAIEntity* fighter = Unit(TT_SOLDIER, 10, 10);
  SAIEntity* worker = Unit(TT_WORKER, 14, 10);
  CAIP_Army* army = Army("Held");
  army->m_bAggression = FireSetting(fighter);
  army->AddUnit(fighter);
  army->m_dwArmyFlags2 |= kAIArmy2AggressionLocked;
  army->SetAggression(0);
  EXPECT_EQ(army->m_bAggression, FireSetting(fighter));
  EXPECT_TRUE(AggressionOrders(fighter).empty());
  army->m_dwArmyFlags2 = kAIArmy2RecallAggression;
  if (AIMoverOf(worker) != nullptr) army->AddUnit(worker);
  const size_t before = AggressionOrders(worker).size();
  army->SetAggression(1);
  EXPECT_EQ(army->m_bAggression, 1);
  EXPECT_EQ(AggressionOrders(fighter), (std::vector<BYTE>{1}));
  const std::vector<BYTE> workerOrders = AggressionOrders(worker);
  ASSERT_EQ(workerOrders.size(), before + 1);
  EXPECT_EQ(workerOrders.back(), kAIArmyDefaultAggression);
}

TEST_F(AIArmy, TransferUnitsTestsTheArmiesDistanceFirstThenEachMember) {
  CAIP_Army* from = Army("From");
  CAIP_Army* to = Army("To");
  SAIEntity* near = Unit(TT_SOLDIER, 24, 10);
  SAIEntity* far = Unit(TT_SOLDIER, 40, 10);
  SAIEntity* reserved = Unit(TT_SOLDIER, 25, 10);
  SAIEntity* other = Unit(TT_SOLDIER, 30, 10);
  for (SAIEntity* unit : {near, far, reserved}) from->AddUnit(unit);
  to->AddUnit(other);
  // The armies 4.5 apart: nothing moves, though two members are closer.
  PlaceCentre(from, 21, 10, 0.0f);
  PlaceCentre(to, 30, 10, 0.0f);
  ASSERT_FLOAT_EQ(from->xmGetDistFromAnother(*to), 4.5f);
  EXPECT_EQ(from->TransferUnits(to, 4.0f, 0, false), 0u);
  EXPECT_EQ(from->GetMemberCount(), 3u);
  // Within range: the far member stays, and with skipReserved the reserved
  // one.
  PlaceCentre(from, 23, 10, 0.0f);
  PlaceCentre(to, 30, 10, 0.0f);
  reserved->ucMarked = 1;
  EXPECT_EQ(from->TransferUnits(to, 4.0f, 0, true), 1u);
  EXPECT_EQ(AIArmyElementOf(near, false)->GetArmy(), to);
  EXPECT_EQ(AIArmyElementOf(far, false)->GetArmy(), from);
  EXPECT_EQ(AIArmyElementOf(reserved, false)->GetArmy(), from);
  reserved->ucMarked = 0;
  // A null other: only the count.
  EXPECT_EQ(from->TransferUnits(nullptr, 4.0f, 0, false), 2u);
  EXPECT_EQ(from->GetMemberCount(), 2u);
}

TEST_F(AIArmy, TheLeaderWalksIsLargestAndNearestTheCentreWithTiesToTheLater) {
  CAIP_Army* army = Army("Lead");
  EXPECT_EQ(army->GetLeader(), nullptr);
  SAIEntity* flyer = Unit(TT_FLYER, 20, 20);
  army->AddUnit(flyer);
  PlaceCentre(army, 20, 20, 0.0f);
  EXPECT_EQ(army->GetLeader(), AIArmyElementOf(flyer, false));
  // One walker: the ground class leads, the flyer beside the centre not.
  SAIEntity* first = Unit(TT_SOLDIER, 26, 20);
  SAIEntity* second = Unit(TT_SOLDIER, 14, 20);
  army->AddUnit(first);
  PlaceCentre(army, 20, 20, 0.0f);
  EXPECT_EQ(army->GetLeader(), AIArmyElementOf(first, false));
  // Two walkers equally far: the later.
  army->AddUnit(second);
  PlaceCentre(army, 20, 20, 0.0f);
  EXPECT_EQ(army->GetLeader(), AIArmyElementOf(second, false));
}

TEST_F(AIArmy, SupplyArmiesAreNamedFlaggedListedReusedAndLeaveTheList) {
  CAIP_Military* military = AIGetMilitary(&Player());
  ASSERT_NE(military, nullptr);
  CAIP_Army* parent = military->CreateArmy("Main");
  CAIP_Army* first = parent->CreateSupplyArmy();
  CAIP_Army* second = parent->CreateSupplyArmy();
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(first->GetName(), " Main  1.SupplyArmy");
  EXPECT_STREQ(second->GetName(), " Main  2.SupplyArmy");
  EXPECT_EQ(second->m_dwArmyFlags, 6u);
  EXPECT_EQ(second->m_dwMoveFlags, 3u);
  EXPECT_EQ(second->m_nFormation, kAIFormationSafeLoose);
  EXPECT_EQ(second->m_bRole, kAIArmyRoleSupply);
  EXPECT_EQ(second->m_bAggression, 0);
  EXPECT_NE(second->m_dwArmyFlags2 & kAIArmy2RemoveEmpty, 0u);
  EXPECT_EQ(second->m_Target.ucKind, kAIRefObject);
  EXPECT_EQ(second->m_Home.ucKind, kAIRefLead);
  EXPECT_EQ(AIObjectOf(second->m_Target.hObject), parent);
  EXPECT_EQ(AIObjectOf(second->m_hParent), parent);
  EXPECT_EQ(second->m_dwDebugColour, 0xFF00FFFFu);
  EXPECT_EQ(second->GetFollowedParent(), parent);
  EXPECT_EQ(parent->GetSupplyArmies().count, 2);
  // Reused within 6.0 of a unit, a new one at 6.0.
  SAIEntity* member = Unit(TT_SOLDIER, 20, 20);
  first->AddUnit(member);
  second->SetAggression(0);
  PlaceCentre(first, 20, 20, 0.0f);
  PlaceCentre(second, 80, 80, 0.0f);
  SAIEntity* close = Unit(TT_SOLDIER, 31, 20);  // 5.5 away
  SAIEntity* atSix = Unit(TT_SOLDIER, 20, 32);  // 6.0 away
  EXPECT_EQ(parent->FindOrCreateSupplyArmy(close), first);
  CAIP_Army* made = parent->FindOrCreateSupplyArmy(atSix);
  EXPECT_NE(made, first);
  EXPECT_NE(made, second);
  EXPECT_STREQ(made->GetName(), " Main  3.SupplyArmy");
  // A deleted supply army leaves its parent's list.
  const CXxxObjectHandle secondHandle = second->GetHandle();
  military->DeleteArmy(second);
  EXPECT_EQ(parent->GetSupplyArmies().count, 2);
  EXPECT_FALSE(CAIPReference::Contains(parent->GetSupplyArmies(), secondHandle));
  EXPECT_TRUE(CAIPReference::Contains(parent->GetSupplyArmies(), first->GetHandle()));
  // The manager's chain holds the other three.
  EXPECT_EQ(military->GetArmyChain().count, 3);
}

TEST_F(AIArmy, AStaleSupplyEntryIsPassedOverAndPurged) {
  CAIP_Military* military = AIGetMilitary(&Player());
  CAIP_Army* parent = military->CreateArmy("Main");
  CAIP_Army* gone = parent->CreateSupplyArmy();
  CAIP_Army* kept = parent->CreateSupplyArmy();
  // The army dies without its destructor's clean-up of the list.
  const CXxxObjectHandle handle = gone->GetHandle();
  gone->m_hParent = CXxxObjectHandle();
  military->DeleteArmy(gone);
  ASSERT_EQ(parent->GetSupplyArmies().count, 2);
  EXPECT_TRUE(CAIPReference::Contains(parent->GetSupplyArmies(), handle));
  SAIEntity* member = Unit(TT_SOLDIER, 20, 20);
  kept->AddUnit(member);
  PlaceCentre(kept, 20, 20, 0.0f);
  EXPECT_EQ(parent->FindOrCreateSupplyArmy(member), kept);
  EXPECT_EQ(parent->GetSupplyArmies().count, 1);
}

TEST_F(AIArmy, OneFormationApproachesTheTargetItselfAndAnUnchangedTargetKeepsItsCandidates) {
  CAIP_Army* army = Army("Approach");
  SAIApproachTarget target;
  target.spCell = CellPos{20, 22, 0};
  target.fX = 20.5f;
  target.fY = 22.5f;
  SetFormationCount(army, 1);
  army->SetApproach(target);
  EXPECT_EQ(army->GetApproachCount(), 1u);
  EXPECT_EQ(army->GetApproachPoint(0).sp.x, 20);
  EXPECT_EQ(army->GetApproachPoint(3).sp.y, 22);
  // Candidates made by hand stay while the target and cell do not change.
  SetFormationCount(army, 2);
  army->m_dwApproachValid = kAIApproachCandidates;
  army->m_aApproach[2].mpPos.sp = CellPos{7, 9, 0};
  army->SetApproach(target);
  EXPECT_EQ(army->GetApproachPoint(2).sp.x, 7);
  EXPECT_EQ(army->GetApproachPoint(2).sp.y, 9);
}

// The candidates of a target for several formations: the target itself,
// then one each at the facing -45, +45, +135 and +225 degrees, each the
// best of the even cells the spreading search reaches (closest to its
// angle, farther is better).
TEST_F(AIArmy, SeveralFormationsGetFiveCandidatesOverEvenCells) {
  CAIP_Army* army = Army("Approach");
  SetFormationCount(army, 3);
  SAIApproachTarget target;
  target.eidMap = game.w.World().MapEntity()->Id;
  target.spCell = CellPos{31, 29, 0};
  target.fX = 31.5f;
  target.fY = 29.5f;
  target.fFacing = 10.0f;
  army->SetApproach(target);
  ASSERT_EQ(army->GetApproachCount(), static_cast<DWORD>(kAIApproachCandidates));
  ASSERT_EQ(kAIApproachCandidates, 5);
  // The first is the target itself, odd cell and all.
  EXPECT_EQ(army->GetApproachPoint(0).sp.x, 31);
  EXPECT_EQ(army->GetApproachPoint(0).sp.y, 29);
  EXPECT_EQ(army->m_aApproach[0].fAngle, 10.0f);
  const float angles[4] = {325.0f, 55.0f, 145.0f, 235.0f};
  std::vector<std::pair<SHORT, SHORT>> cells;
  for (int i = 1; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(army->m_aApproach[i].fAngle, angles[i - 1]);
    const MapPos point = army->GetApproachPoint(static_cast<DWORD>(i));
    EXPECT_EQ(point.sp.x & 1, 0);
    EXPECT_EQ(point.sp.y & 1, 0);
    // A cell of the search was found: its score is below the start value.
    EXPECT_LT(army->m_aApproach[i].fScore, 360.0f);
    // Towards its angle, well away from the target.
    const Vec2 towards{static_cast<float>(point.sp.x - 31), static_cast<float>(point.sp.y - 29)};
    float delta = std::fabs(Vec2Angle(&towards) - angles[i - 1]);
    if (delta > 180.0f) delta = 360.0f - delta;
    EXPECT_LT(delta, 25.0f);
    EXPECT_GT(std::sqrt(towards.x * towards.x + towards.y * towards.y), 8.0f);
    cells.emplace_back(point.sp.x, point.sp.y);
  }
  std::sort(cells.begin(), cells.end());
  EXPECT_EQ(std::unique(cells.begin(), cells.end()), cells.end());
  // Another cell of the target: the candidates are made again.
  const MapPos before = army->GetApproachPoint(1);
  target.spCell = CellPos{21, 29, 0};
  army->SetApproach(target);
  EXPECT_EQ(army->GetApproachPoint(0).sp.x, 21);
  EXPECT_NE(army->GetApproachPoint(1).sp.x, before.sp.x);
  EXPECT_EQ(army->GetApproachPoint(1).sp.x & 1, 0);
}

TEST_F(AIArmy, TheDebugLineFollowsItsFormat) {
  CAIP_Army* army = Army("Line");
  army->SetFormation(kAIFormationTight);
  army->m_Target.mpPos.sp = CellPos{5, 6, 0};
  army->m_afProgress[0] = 50.0f;
  army->m_afProgress[1] = 1.25f;
  army->m_afProgress[2] = 3.0f;
  army->m_afProgress[3] = 4.0f;
  army->m_afProgress[4] = 2.0f;
  std::string text;
  army->GetDebugText(text, false);
  EXPECT_TRUE(text.empty());
  army->GetDebugText(text, true);
  EXPECT_EQ(text, "Target 5 6\nArmy. Order. Tight     500  ordering 0 arrived,0 50.0 Wait(1.2/3.0) Lag(2.0/4.0)\n");
}

// ---- The record's save.

class AIArmySave : public AIArmy {
 protected:
  // The stream by hand: one member, the name "Rush", loose formation.
  std::vector<BYTE> Fixture(DWORD id, const EntityId& member, DWORD nameLength, std::size_t* nameAt = nullptr,
                            DWORD formation = 0, std::size_t* formationsAt = nullptr) {
    CArmyBytes b;
    b.Check();
    b.U32(id);
    b.Check();
    // The members (check word, byte, count, ids).
    b.Check();
    b.U8(0);
    b.U32(1);
    b.Id(member);
    if (nameAt != nullptr) *nameAt = b.Size();
    b.U32(nameLength);
    for (char c : std::string("Rush")) b.U8(static_cast<BYTE>(c));
    b.U8(0);
    b.U8(kAIFormationLoose);
    b.Pos(30, 40, 15.5f, 20.5f);  // the spacing centre
    b.F32(4.0f);                  // and radius
    b.U32(1000);                  // formation interval
    b.U8(3);                      // aggression
    b.U8(1);                      // the movement byte
    for (int ref = 0; ref < 2; ++ref) {
      b.Check();
      b.Pos(static_cast<SHORT>(50 + ref), 60, 0.0f, 0.0f);
      b.U8(ref == 0 ? kAIRefLead : kAIRefPosition);
      b.U32(0);
      b.Check();
    }
    b.U32(2);  // army flags
    b.U32(0);  // cleared word
    b.U8(6);   // role
    b.U32(2);  // supply count
    b.U32(kAIArmy2RecallAggression);
    b.U32(0);  // order, aux, parent
    b.U32(0);
    b.U32(0);
    b.U32(204);  // the supply list: its class id, no node
    b.U32(0);
    b.Check();
    // The tail.
    b.Check();
    b.U32(1);
    b.U8(2);    // the member's own aggression
    b.U32(7);   // member changes
    b.U32(5);   // seen by the last ordering
    b.U32(0);
    for (float value : {10.0f, 1.0f, 2.0f, 3.0f, 4.0f}) b.F32(value);
    b.U8(0);  // halt bytes
    b.U8(1);
    b.U8(1);  // creation byte
    b.U8(1);  // ordering
    b.U8(0);  // arrived
    b.U32(kAIMoveSafe);  // move flags
    b.U32(0);  // debug flags and colour
    b.U32(0);
    for (DWORD interval : {20000u, 10000u, 8000u, 1000u, 3000u, 1000u}) b.Timer(interval, 9000);
    // The centre: timer, cell, nearest position and entity, radius, bounds.
    b.Timer(500, 9500);
    b.U16(30);
    b.U16(40);
    b.U16(0);
    b.Pos(30, 40, 15.5f, 20.5f);
    b.Zeros(8);
    b.F32(1.5f);
    for (DWORD bound : {29u, 31u, 39u, 41u}) b.U32(bound);
    b.U32(1);  // power filter
    b.Timer(500, 9500);
    // A cleared power record: zeros but the three class indexes.
    std::vector<BYTE> power(kAIMilitaryPowerBytes, 0);
    power[1000] = 1;
    power[1960] = 2;
    b.m_Bytes.insert(b.m_Bytes.end(), power.begin(), power.end());
    // The approach record: the target, the count and five candidates.
    b.U8(0);
    b.Zeros(8);
    b.U16(50);
    b.U16(61);
    b.U16(0);
    b.Zeros(16);
    b.U32(0);
    for (int i = 0; i < kAIApproachCandidates; ++i) {
      b.F32(0.0f);
      b.F32(0.0f);
      b.Pos(0, 0, 0.0f, 0.0f);
    }
    if (formationsAt != nullptr) *formationsAt = b.Size();
    b.U32(formation != 0 ? 1 : 0);  // formation count
    b.Check();  // the tracked units: none
    b.U32(0);
    b.Check();
    b.Check();
    ThinkTail(b, formation);
    return b.m_Bytes;
  }
  // A Complexid: kind, entity id, map position.
  static void Target(CArmyBytes& b, BYTE kind, SHORT x, SHORT y) {
    b.U8(kind);
    b.Zeros(8);
    b.Pos(x, y, 0.0f, 0.0f);
  }
  // The think's state: four timers, the path of two nodes, the move
  // points, the threat, and (with a formation id) one formation of the
  // member, engaged, and one surround point.
  static void ThinkTail(CArmyBytes& b, DWORD formation) {
    b.Check();
    for (DWORD interval : {1000u, 2000u, 2000u, 5000u}) b.Timer(interval, 8000);
    b.U32(9100);  // the last regrouping
    b.U32(2);     // the path: two nodes
    b.Pos(30, 40, 0.0f, 0.0f);
    b.Pos(32, 42, 0.0f, 0.0f);
    b.Pos(30, 40, 0.0f, 0.0f);  // start and goal
    b.Pos(51, 60, 0.0f, 0.0f);
    b.U8(1);      // has a path
    b.U32(9200);  // planned at
    b.U8(1);      // safe, goal not reached
    b.U8(0);
    b.U32(0);     // margin
    b.Pos(32, 42, 0.0f, 0.0f);  // near, far, path position
    b.Pos(32, 42, 0.0f, 0.0f);
    b.Pos(30, 40, 0.0f, 0.0f);
    b.U8(1);                   // end reached
    b.F32(12.5f);              // the threat: distance, position, known, angle
    b.Pos(40, 40, 0.0f, 0.0f);
    b.U8(1);
    b.F32(90.0f);
    b.U32(0);  // heal temple
    b.U8(0);   // chasing
    b.Check();
    if (formation != 0) {
      b.Check();
      b.U32(formation);
      b.Check();
      b.Check();
      b.U32(13);  // the name and its zero
      for (char c : std::string("0. Formation")) b.U8(static_cast<BYTE>(c));
      b.U8(0);
      b.U8(1);  // hold fire
      b.Timer(500, 9000);
      b.U16(30);  // the centre
      b.U16(40);
      Target(b, 2, 32, 42);
      b.U8(0);  // the last hold fire
      b.U32(3);  // changes
      Target(b, 2, 32, 42);  // the cache: target, changes, frame, members, listed, hold fire
      b.U32(3);
      b.U32(77);
      b.U32(1);
      b.U32(1);
      b.U8(0);
      b.Timer(500, 9500);  // the geometry
      b.U16(30);
      b.U16(40);
      b.U16(0);
      b.Pos(30, 40, 0.0f, 0.0f);
      b.Zeros(8);
      b.F32(0.5f);
      for (DWORD bound : {30u, 30u, 40u, 40u}) b.U32(bound);
      b.Check();
      b.U32(1);  // its member: index 0
      b.U32(0);
    }
    b.U32(formation != 0 ? 0 : 0xFFFFFFFFu);  // the engaged formation
    b.Zeros(8);                                // near enemy, its distance
    b.F32(99999.0f);
    b.U8(formation != 0 ? 1 : 0);  // close, close target
    b.U8(0);
    b.Zeros(8);
    b.F32(9999.0f);
    b.Pos(0, 0, 0.0f, 0.0f);
    b.F32(4.0f);
    b.Pos(0, 0, 0.0f, 0.0f);  // the target distance
    b.U32(0);
    b.F32(0.0f);
    b.U32(formation != 0 ? 1 : 0);  // surround points
    if (formation != 0) {
      b.Pos(34, 44, 0.0f, 0.0f);
      b.F32(2.0f);
      b.U32(0);
    }
    b.Check();
  }
};

TEST_F(AIArmySave, AStreamMadeByHandLoadsIntoItsFieldsAndIsWrittenAgainByteForByte) {
  SAIEntity* unit = Unit(TT_SOLDIER, 30, 40);
  // An id the table gave and that is free again.
  CAIP_Army* before = Army("Before");
  const DWORD id = before->GetHandle().id;
  before->Delete();
  Forget(before);
  const std::vector<BYTE> fixture = Fixture(id, unit->pEntity->Id, 5);
  CAIP_Army* army = nullptr;
  ASSERT_EQ(Load(fixture, &army), 0u);
  EXPECT_STREQ(army->GetName(), "Rush");
  EXPECT_EQ(army->m_nFormation, kAIFormationLoose);
  EXPECT_EQ(army->m_Spacing.mpCentre.sp.x, 30);
  EXPECT_EQ(army->m_Spacing.fRadius, 4.0f);
  EXPECT_EQ(army->m_bAggression, 3);
  EXPECT_EQ(army->m_Home.ucKind, kAIRefLead);
  EXPECT_EQ(army->m_Target.mpPos.sp.x, 51);
  EXPECT_EQ(army->m_bRole, 6);
  EXPECT_EQ(army->m_dwSupplyCount, 2u);
  EXPECT_EQ(army->m_dwArmyFlags2, kAIArmy2RecallAggression);
  EXPECT_EQ(army->m_dwMemberChanges, 7u);
  EXPECT_EQ(army->m_abHalt[1], 1);
  EXPECT_EQ(army->m_TimerMode.m_dwInterval, 3000u);
  EXPECT_EQ(army->m_Center.m_fRadius, 1.5f);
  ASSERT_EQ(army->GetMemberCount(), 1u);
  CAIE_Army* member = AIArmyElementOf(unit, false);
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->GetArmy(), army);
  EXPECT_EQ(member->GetOwnAggression(), 2);
  // Loading ordered nothing.
  EXPECT_TRUE(AggressionOrders(unit).empty());
  EXPECT_EQ(Save(*army), fixture);
}

// The army in one formation, in close combat with one surround point.
TEST_F(AIArmySave, AFormationMadeByHandLoadsWithItsMemberAndIsWrittenAgainByteForByte) {
  SAIEntity* unit = Unit(TT_SOLDIER, 30, 40);
  CAIP_Army* first = Army("First");
  CAIP_Army* second = Army("Second");
  const DWORD id = first->GetHandle().id;
  const DWORD formationId = second->GetHandle().id;
  for (CAIP_Army* army : {first, second}) {
    army->Delete();
    Forget(army);
  }
  const std::vector<BYTE> fixture = Fixture(id, unit->pEntity->Id, 5, nullptr, formationId);
  CAIP_Army* army = nullptr;
  ASSERT_EQ(Load(fixture, &army), 0u);
  ASSERT_EQ(army->GetFormationCount(), 1u);
  CAIP_Formation* formation = army->m_Formations[0];
  EXPECT_EQ(formation->GetHandle().id, formationId);
  EXPECT_STREQ(formation->GetName(), "0. Formation");
  EXPECT_EQ(formation->GetMemberCount(), 1u);
  EXPECT_EQ(formation->GetFirstMember(), AIArmyElementOf(unit, false));
  EXPECT_EQ(AIArmyElementOf(unit, false)->GetFormation(), formation);
  EXPECT_EQ(formation->m_bHoldFire, 1);
  EXPECT_EQ(formation->m_dwChangeCount, 3u);
  EXPECT_EQ(formation->m_OrderCache.dwFrame, 77u);
  EXPECT_EQ(formation->GetTarget().mpPos.sp.x, 32);
  EXPECT_EQ(army->m_pEngagedFormation, formation);
  EXPECT_EQ(army->m_bClose, 1);
  ASSERT_EQ(army->m_SurroundPoints.size(), 1u);
  EXPECT_EQ(army->m_SurroundPoints[0].pFormation, formation);
  EXPECT_EQ(army->m_SurroundPoints[0].mpPos.sp.y, 44);
  ASSERT_EQ(army->m_Path.size(), 2u);
  EXPECT_EQ(army->m_Path[1].sp.x, 32);
  EXPECT_EQ(army->m_ReplanTimer.m_dwInterval, 2000u);
  EXPECT_EQ(army->m_fThreatAngle, 90.0f);
  EXPECT_EQ(army->m_bEndReached, 1);
  EXPECT_EQ(Save(*army), fixture);
}

TEST_F(AIArmySave, FormationIndexesPastTheirChainsAreRefusedAndTheMemberIsFreeAgain) {
  SAIEntity* unit = Unit(TT_SOLDIER, 30, 40);
  CAIP_Army* first = Army("First");
  CAIP_Army* second = Army("Second");
  const DWORD id = first->GetHandle().id;
  const DWORD formationId = second->GetHandle().id;
  for (CAIP_Army* army : {first, second}) {
    army->Delete();
    Forget(army);
  }
  const std::vector<BYTE> good = Fixture(id, unit->pEntity->Id, 5, nullptr, formationId);
  // Counted from the end: the surround point's formation, the engaged
  // formation and the formation's member index.
  struct SCase {
    const char* what;
    std::size_t fromEnd;
    DWORD value;
    DWORD code;
  };
  const SCase cases[] = {
      {"member index 1 of one member", 146, 1, XXX_E_BADFORMAT},
      {"engaged formation 1 of one", 142, 1, XXX_E_BADFORMAT},
      {"engaged formation -2", 142, 0xFFFFFFFEu, XXX_E_BADFORMAT},
      {"surround formation 1 of one", 8, 1, XXX_E_BADFORMAT},
      {"sixteen members in the formation", 150, 16, XXX_E_BADFORMAT},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> bytes = good;
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - c.fromEnd + i] = static_cast<BYTE>(c.value >> (8 * i));
    CAIP_Army* army = nullptr;
    EXPECT_EQ(Load(bytes, &army), c.code);
    CAIE_Army* member = AIArmyElementOf(unit, false);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->GetArmy(), nullptr);
    EXPECT_EQ(member->GetFormation(), nullptr);
  }
  // The formation count: past 4,096 refused before anything is made; at
  // it the bytes that follow the one formation are no formation's.
  std::size_t formationsAt = 0;
  (void)Fixture(id, unit->pEntity->Id, 5, nullptr, formationId, &formationsAt);
  for (auto [count, code] : {std::pair{DWORD{4097}, XXX_E_BADFORMAT}, std::pair{DWORD{4096}, XXX_E_BADFORMAT}}) {
    SCOPED_TRACE(count);
    std::vector<BYTE> bytes = good;
    for (int i = 0; i < 4; ++i) bytes[formationsAt + i] = static_cast<BYTE>(count >> (8 * i));
    CAIP_Army* army = nullptr;
    EXPECT_EQ(Load(bytes, &army), code);
    EXPECT_EQ(AIArmyElementOf(unit, false)->GetFormation(), nullptr);
  }
  // At the limits: the engaged formation may be none, the surround point's
  // formation too.
  for (std::size_t fromEnd : {std::size_t{142}, std::size_t{8}}) {
    std::vector<BYTE> bytes = good;
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - fromEnd + i] = 0xFF;
    CAIP_Army* army = nullptr;
    EXPECT_EQ(Load(bytes, &army), 0u);
    army->Delete();
    Forget(army);
  }
}

TEST_F(AIArmySave, ANameLengthOfZeroOrPastTheLimitAndACutStreamAreRefused) {
  SAIEntity* unit = Unit(TT_SOLDIER, 30, 40);
  CAIP_Army* before = Army("Before");
  const DWORD id = before->GetHandle().id;
  before->Delete();
  Forget(before);
  std::size_t nameAt = 0;
  const std::vector<BYTE> good = Fixture(id, unit->pEntity->Id, 5, &nameAt);
  struct SCase {
    const char* what;
    DWORD length;
    DWORD code;
  };
  for (const SCase& c : {SCase{"zero", 0, XXX_E_BADFORMAT}, SCase{"5,000", 5000, XXX_E_BADFORMAT},
                         SCase{"257", 257, XXX_E_BADFORMAT}, SCase{"four: the last byte is no zero", 4, XXX_E_BADFORMAT}}) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> bytes = good;
    for (int i = 0; i < 4; ++i) bytes[nameAt + i] = static_cast<BYTE>(c.length >> (8 * i));
    CAIP_Army* army = nullptr;
    EXPECT_EQ(Load(bytes, &army), c.code);
    // The member that joined before the refusal left with the army.
    EXPECT_EQ(AIArmyElementOf(unit, false) != nullptr ? AIArmyElementOf(unit, false)->GetArmy() : nullptr, nullptr);
  }
  std::vector<BYTE> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  CAIP_Army* army = nullptr;
  EXPECT_EQ(Load(cut, &army), XXX_E_STREAMREAD);
}

TEST_F(AIArmySave, AnArmyWithSupplyArmiesSavesLoadsAndSavesAgainToTheSameBytes) {
  CAIP_Military* military = AIGetMilitary(&Player());
  CAIP_Army* parent = military->CreateArmy("Main");
  CAIP_Army* supply = parent->CreateSupplyArmy();
  parent->AddUnit(Unit(TT_SOLDIER, 10, 10));
  supply->AddUnit(Unit(TT_SOLDIER, 12, 10));
  parent->SetFormation(kAIFormationSafeTight);
  parent->SetTarget(MapPos());
  parent->GetPower(kAIArmyAny, true);
  const std::vector<BYTE> first = Save(*parent);
  // The army goes (its id is free again) and is read back from the bytes.
  supply->m_hParent = CXxxObjectHandle();
  military->DeleteArmy(parent);
  CAIP_Army* loaded = nullptr;
  ASSERT_EQ(Load(first, &loaded), 0u);
  EXPECT_EQ(loaded->GetMemberCount(), 1u);
  ASSERT_EQ(loaded->GetSupplyArmies().count, 1);
  EXPECT_EQ(static_cast<CAIPReference*>(loaded->GetSupplyArmies().head)->GetTarget(), supply);
  const std::vector<BYTE> again = Save(*loaded);
  EXPECT_EQ(first, again);
}

}  // namespace
