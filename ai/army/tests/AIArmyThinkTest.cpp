// The army's think: waiting for stragglers, the look-ahead along the path,
// keeping or re-planning the path, the formations' points, removal, the
// nearest threat, the targets' refresh, a missing map and the label.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIOrder.h"
#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIFormation.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/tests/AIArmyTestSupport.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/XxxLog.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"

namespace {

// Armies here come from the player's military manager, not from the fixture's Army(), so they are
// not in m_Armies and TearDown does not delete them itself. Tests that need other players' units
// or blocks build them around this setup by hand.
class AIArmyThink : public AIArmy {
 protected:
  // The floats are derived from the cell, so FloatFromCell has to run after sp is set. The id of
  // the test world's map goes in as well, because an army whose target names an unknown map gives
  // no orders.
  MapPos Cell(SHORT x, SHORT y) {
    MapPos pos;
    pos.eidMap = game.w.World().MapEntity()->Id;
    pos.sp = CellPos{x, y, 0};
    pos.FloatFromCell();
    return pos;
  }
  // An army of the manager with count soldiers in rows of ten from (x, y).
  CAIP_Army* Soldiers(const char* name, int count, SHORT x, SHORT y, BYTE kind) {
    // Units stand two cells apart and every tenth starts a new row: with twelve soldiers from (10,
    // 10), i = 11 gives (12, 12).
    CAIP_Army* army = AIGetMilitary(&Player())->CreateArmy(name);
    for (int i = 0; i < count; ++i)
      army->AddUnit(Unit(TT_SOLDIER, static_cast<SHORT>(x + 2 * (i % 10)), static_cast<SHORT>(y + 2 * (i / 10))));
    army->SetFormation(kind);
    // With this kind the home position is taken from the army's own leader at each refresh of the
    // targets.
    army->m_Home.ucKind = kAIRefLead;
    // The centre is worked out at once, since the tests read the army's position and radius before
    // its first think.
    army->m_Center.Refresh(true);
    return army;
  }
  // Counts what the pool holds now, not what the last think added, so callers compare it with an
  // earlier reading where orders may already exist.
  size_t GroupOrderCount() const {
    size_t count = 0;
    const CAIOrderPool& events = m_pPlayer->GetEvents();
    for (size_t i = 0; i < events.GetCount(); ++i)
      if (events.GetAt(i)->ucKind == eAIOrderFormation) ++count;
    return count;
  }
  // One think a step of the clock later.
  void ThinkAfter(CAIP_Army* army, DWORD ms) {
    // The clock moves first, so the think already sees the new time. Waiting times are measured in
    // these steps.
    Player().m_dwClock += ms;
    army->Think();
  }
  // The unit walks towards a far cell and has just moved.
  void Straggle(CAIE_Army* member, SHORT x, SHORT y) {
    // The asserts below leave only this helper when they fail, not the calling test, which is why
    // the wait test checks the remaining distance again itself.
    SEntity* entity = member->GetEntity();
    Complexid target;
    target.AssignMapPos(Cell(x, y));
    ASSERT_TRUE(g_pCAMove->MoveTo(entity, target, 0, 0, nullptr, 0.0f, 0.0f));
    ASSERT_TRUE(g_pCAMove->IsMoving(entity));
    // Nothing here steps the world, so the frame of the last movement is set by hand to make the
    // unit look as if it were under way.
    g_pCAMove->GetMovePart(entity)->LastPositionFrame = 1000000;
  }
  // Stops the unit where it stands and does not carry it to its goal. The wait test relies on a
  // stopped member counting as arrived.
  void Arrive(CAIE_Army* member) { g_pCAMove->Stop(member->GetEntity()); }
  // Blocks are appended to the tail of the enemy list, so the order of the calls is the order in
  // which the army meets them. The threat test needs this to tell the first of several blocks.
  CAIP_MilitaryEB* EnemyBlock(SHORT x, SHORT y, int members) {
    CAILinkChain& list = AIGetMilitary(&Player())->GetEnemyBlocks();
    auto* block = AINew<CAIP_MilitaryEB>(&Player(), &Player(), &list, "1Th MEB", kAIBlockGround | kAIBlockMoving);
    list.AddTail(block->GetListElement());
    for (int i = 0; i < members; ++i)
      if (CAIE_Mover* mover = AIMoverOf(Unit(TT_SOLDIER, static_cast<SHORT>(x + i), y, kArmyEnemySlot)))
        block->AddMember(mover);
    // The centre is put on (x, y) by hand, though members stand from x to x + members - 1.
    // Stamping the timer with the present clock keeps the next refresh from replacing it with a
    // centre worked out from the members.
    block->m_Center.m_Center = CellPos{x, y, 0};
    block->m_Center.m_NearestPos = Cell(x, y);
    block->m_Center.m_fRadius = 0.0f;
    block->m_Center.m_Timer.m_dwLast = Player().m_dwClock;
    return block;
  }
};

// m_bOrdering is 1 while the army holds its orders back for stragglers and 0 after a think in
// which it went on. The wait adds up over the thinks and is dropped to 0 when the army goes on,
// either because the limit of 25000 ms is reached or because the lag is gone.
TEST_F(AIArmyThink, ATightArmyWaitsForItsStragglersButNeverLongerThanTheWaitLimit) {
  CAIP_Army* army = Soldiers("Tight", 12, 10, 10, kAIFormationTight);
  army->SetTarget(Cell(30, 14));
  army->Think();
  ASSERT_EQ(army->GetFormationCount(), 1u);
  ASSERT_EQ(GroupOrderCount(), 1u);
  EXPECT_EQ(army->m_bOrdering, 0);
  // Equal counters mean that the orders given cover the present members; no unit joined or left
  // since.
  EXPECT_EQ(army->m_dwOrderedChanges, army->m_dwMemberChanges);
  // One of twelve is still more than twice the lag limit 8 from its goal.
  CAIE_Army* straggler = army->FirstMember();
  Straggle(straggler, 60, 10);
  // The lag limit for this army is 8, so 16 is twice that. A smaller distance would not make the
  // unit a straggler for sure, and the checks below would prove nothing.
  ASSERT_GT(AIRemainingMoveDistance(straggler->GetEntity()), 16.0f);
  ThinkAfter(army, 500);
  EXPECT_EQ(army->m_bOrdering, 1);
  EXPECT_EQ(army->m_bArrived, 0);
  EXPECT_EQ(army->m_afProgress[kAIProgressLagLimit], 8.0f);
  // Eleven of the twelve members are at their goal, which is about 91.67 percent.
  EXPECT_NEAR(army->m_afProgress[kAIProgressArrived], 11.0f / 12.0f * 100.0f, 0.01f);
  EXPECT_EQ(army->m_afProgress[kAIProgressWait], 500.0f);
  // Still the one order of the first think: no new one goes out while the army waits.
  EXPECT_EQ(GroupOrderCount(), 1u);
  // Still waiting just below the limit ...
  ThinkAfter(army, 25000 - 500 - 500);
  EXPECT_EQ(army->m_bOrdering, 1);
  EXPECT_EQ(army->m_afProgress[kAIProgressWait], 24500.0f);
  // ... and not at it: the army orders on.
  ThinkAfter(army, 500);
  // With this step the wait is exactly 25000, so reaching the limit is enough; it need not be
  // exceeded.
  EXPECT_EQ(army->m_bOrdering, 0);
  EXPECT_EQ(army->m_afProgress[kAIProgressWait], 0.0f);
  // Once everyone is within the lag the army goes on at its next think.
  Straggle(straggler, 60, 10);
  // The earlier wait was reset, so this one starts from zero and the limit cannot be what ends it.
  // Only the arrival below can.
  ThinkAfter(army, 500);
  EXPECT_EQ(army->m_bOrdering, 1);
  Arrive(straggler);
  ThinkAfter(army, 500);
  EXPECT_EQ(army->m_bOrdering, 0);
  EXPECT_EQ(army->m_bArrived, 1);
  EXPECT_EQ(army->m_afProgress[kAIProgressArrived], 100.0f);
}

// The expected distance is a base per formation kind times the speed class, cut off at 50. At
// speed 1 a tight army of twenty looks 40 ahead; at speed 2 the product is 80 and the cap gives
// 50.
TEST_F(AIArmyThink, TheLookAheadByFormationKindAndMemberCount) {
  CAIP_Army* army = Soldiers("Look", 20, 10, 10, kAIFormationLoose);
  const LONG speed = AISpeedClass(army->FirstMember()->GetEntity());
  // A speed of zero would make every expected value 0, and the kinds could no longer be told
  // apart.
  ASSERT_GT(speed, 0);
  const float s = static_cast<float>(speed);
  struct SCase {
    BYTE kind;
    float base;
  };
  // Twenty members: b = 20, min(count, 10) = 10.
  const SCase cases[] = {
      {kAIFormationLoose, 50.0f},  {kAIFormationTight, 40.0f}, {kAIFormationSafeLoose, 29.0f},
      {kAIFormationSafeTight, 23.0f}, {kAIFormationDisabled, 40.0f}, {5, 20.0f},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    // The kind is written straight into the field, which also allows 5, a value outside the named
    // kinds. It falls back to the plain base of 20.
    army->m_nFormation = c.kind;
    EXPECT_FLOAT_EQ(army->LookAhead(), std::min(c.base * s, 50.0f));
  }
  // The second halt byte stops the look-ahead.
  army->m_nFormation = kAIFormationLoose;
  army->m_abHalt[1] = 1;
  EXPECT_EQ(army->LookAhead(), 0.0f);
  army->m_abHalt[1] = 0;
  // Few members count as ten, many as forty.
  CAIP_Army* few = Soldiers("Few", 3, 10, 30, kAIFormationTight);
  // Three members are raised to ten, and a tight formation doubles that: 2 * 10 = 20 before the
  // speed.
  EXPECT_FLOAT_EQ(few->LookAhead(), std::min(20.0f * s, 50.0f));
  few->m_nFormation = kAIFormationSafeTight;
  // This kind uses the real count with an upper bound of ten instead: 1.5 * 3 + 8 = 12.5 for three
  // members, and 1.5 * 10 + 8 = 23 for the twenty above.
  EXPECT_FLOAT_EQ(few->LookAhead(), std::min((1.5f * 3.0f + 8.0f) * s, 50.0f));
}

// ComputeMovePoints finds the path node by the army, goes the look-ahead further for the near
// point and takes the last node less the margin as the far point. The end counts as reached when
// the near point would lie past the far one.
TEST_F(AIArmyThink, TheMovePointsLieTheLookAheadAlongThePathAndTheEndIsReached) {
  CAIP_Army* army = Soldiers("Points", 4, 10, 10, kAIFormationSafeTight);
  // A straight path of 80 nodes from the army eastwards.
  army->m_Path.clear();
  // Nodes are one cell apart, with x from 10 to 89, so an index along the path is also a distance
  // in cells.
  for (SHORT i = 0; i < 80; ++i) army->m_Path.push_back(Cell(static_cast<SHORT>(10 + i), 10));
  army->m_bHasPath = 1;
  // Twice the army's radius comes on top of the look-ahead, so a wide army gets a point further
  // off.
  const float ahead = army->LookAhead() + 2.0f * army->xmGetRadius();
  MapPos own;
  army->GetMapPos(&own);
  MapPos nearPoint, farPoint;
  EXPECT_TRUE(army->ComputeMovePoints(&nearPoint, &farPoint));
  // m is the index of the node in the army's column: with the army at x 13 it is 3. The near point
  // is then 13 plus the whole cells of the distance ahead.
  const LONG m = own.sp.x - 10;
  EXPECT_EQ(nearPoint.sp.x, 10 + m + static_cast<LONG>(ahead));
  EXPECT_EQ(farPoint.sp.x, 89);
  EXPECT_EQ(army->m_PathPos.sp.x, own.sp.x);
  EXPECT_EQ(army->m_bEndReached, 0);
  // With a margin past the near point the near point is the far one.
  army->m_dwPathMargin = 79 - static_cast<DWORD>(m + static_cast<LONG>(ahead)) + 1;
  EXPECT_TRUE(army->ComputeMovePoints(&nearPoint, &farPoint));
  EXPECT_EQ(nearPoint.sp.x, farPoint.sp.x);
  EXPECT_EQ(army->m_bEndReached, 1);
  // A margin of the whole path: node 0.
  army->m_dwPathMargin = 80;
  // 79 - 80 would lie before the first node, so the index is held at 0 and both points are at x
  // 10.
  EXPECT_TRUE(army->ComputeMovePoints(&nearPoint, &farPoint));
  EXPECT_EQ(farPoint.sp.x, 10);
  EXPECT_EQ(nearPoint.sp.x, 10);
  // Without a path both points are the army's position.
  army->m_Path.clear();
  // An empty path is no failure: the call still returns true.
  EXPECT_TRUE(army->ComputeMovePoints(&nearPoint, &farPoint));
  EXPECT_EQ(nearPoint.sp.x, own.sp.x);
  EXPECT_EQ(farPoint.sp.x, own.sp.x);
}

// The tolerance grows with the distance to the goal: 5 at 20 cells, 10 at 30 and 20 at 60. The
// path is kept while its last node lies within it, so at 20 cells a last node 4 off is kept and
// one 6 off is not.
TEST_F(AIArmyThink, ThePathIsKeptWithinTheGoalToleranceOfItsDistance) {
  CAIP_Army* army = Soldiers("Keep", 4, 10, 10, kAIFormationSafeLoose);
  MapPos lead;
  army->GetLeadMapPos(&lead);
  struct SCase {
    const char* what;
    SHORT goalDistance;
    SHORT lastNodeOff;
    float tolerance;
    bool kept;
  };
  const SCase cases[] = {
      {"20 away, last node 4 off", 20, 4, 5.0f, true},
      {"20 away, last node 6 off", 20, 6, 5.0f, false},
      {"30 away, last node 4 off", 30, 4, 10.0f, true},
      {"30 away, last node 11 off", 30, 11, 10.0f, false},
      {"60 away, last node 15 off", 60, 15, 20.0f, true},
      {"60 away, last node 21 off", 60, 21, 20.0f, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    const MapPos goal = Cell(static_cast<SHORT>(lead.sp.x + c.goalDistance), lead.sp.y);
    // A hand-made path of three nodes whose last lies off the goal.
    const SHORT end = static_cast<SHORT>(goal.sp.x - c.lastNodeOff);
    army->m_Path = {Cell(lead.sp.x, lead.sp.y), Cell(static_cast<SHORT>(lead.sp.x + 1), lead.sp.y),
                    Cell(end, lead.sp.y)};
    army->m_bHasPath = 1;
    // The path counts as planned just now, so that the distance of its last node decides and not
    // its age.
    army->m_dwLastPlanTime = Player().m_dwClock;
    army->PlanPath(lead, goal);
    EXPECT_EQ(army->m_fGoalTolerance, c.tolerance);
    // Both the node count and the last cell must match, since a newly planned path could also
    // happen to have three nodes.
    const bool kept = army->m_Path.size() == 3 && army->m_Path.back().sp.x == end;
    EXPECT_EQ(kept, c.kept);
    Player().m_dwClock += 100;
  }
}

// Each formation takes the candidate at its index modulo five, so the one with index 5 wraps to
// candidate 0. With a single formation there is no spreading and just one approach point.
TEST_F(AIArmyThink, SixFormationsTakeTheFiveCandidatesAndTheSixthTheFirstAgain) {
  CAIP_Army* army = Soldiers("Six", 6, 10, 10, kAIFormationLoose);
  while (army->GetFormationCount() < 6) army->NewFormation();
  army->AssignFormationPoints(Cell(40, 40));
  ASSERT_EQ(army->GetApproachCount(), static_cast<DWORD>(kAIApproachCandidates));
  for (DWORD i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const MapPos expected = army->GetApproachPoint(i % 5);
    EXPECT_EQ(army->m_Formations[i]->GetTarget().mpPos.sp.x, expected.sp.x);
    EXPECT_EQ(army->m_Formations[i]->GetTarget().mpPos.sp.y, expected.sp.y);
  }
  // One formation: the point itself.
  while (army->GetFormationCount() > 1) army->RemoveFormation(army->m_Formations.back());
  army->AssignFormationPoints(Cell(44, 40));
  EXPECT_EQ(army->GetApproachCount(), 1u);
  EXPECT_EQ(army->m_Formations[0]->GetTarget().mpPos.sp.x, 44);
}

// StepArmy thinks and then may delete the army, so the pointer passed in must not be used
// afterwards. The checks look the army up by name instead.
TEST_F(AIArmyThink, AnArmyIsRemovedAtItsPathsEndOrWhenEmptyAndAHaltedOneDoesNothing) {
  CAIP_Military* military = AIGetMilitary(&Player());
  // Bit 8: removed after ordering, once its path's end is reached.
  CAIP_Army* army = Soldiers("End", 3, 10, 10, kAIFormationSafeLoose);
  army->m_dwArmyFlags2 |= kAIArmy2RemoveAtEnd;
  // The goal is only six cells off, so the look-ahead covers the whole path and a single step both
  // orders and removes the army.
  army->SetTarget(Cell(16, 10));
  military->StepArmy(army);
  // The order must be out before the army goes; otherwise its units would never be sent to the end
  // point.
  EXPECT_GT(GroupOrderCount(), 0u);
  EXPECT_EQ(military->FindArmy("End"), nullptr);
  // Bit 0 and no members.
  CAIP_Army* empty = military->CreateArmy("Empty");
  empty->m_dwArmyFlags2 |= kAIArmy2RemoveEmpty;
  military->StepArmy(empty);
  EXPECT_EQ(military->FindArmy("Empty"), nullptr);
  // Without bit 0 an empty army stays.
  military->CreateArmy("Kept");
  military->StepArmy(military->FindArmy("Kept"));
  EXPECT_NE(military->FindArmy("Kept"), nullptr);
  // Halted or without a target: no formation, no order, no ordering time.
  const size_t before = GroupOrderCount();
  for (BYTE role : {kAIArmyRoleHalted, kAIArmyRoleAttack}) {
    SCOPED_TRACE(static_cast<int>(role));
    CAIP_Army* idle = Soldiers(role == kAIArmyRoleHalted ? "Halted" : "NoTarget", 2, 10, 30, kAIFormationLoose);
    idle->m_bRole = role;
    // The halted army does get a target, so the role alone has to stop it. The other one has an
    // ordinary role and lacks only the target.
    if (role == kAIArmyRoleHalted) idle->SetTarget(Cell(30, 30));
    military->StepArmy(idle);
    EXPECT_EQ(idle->GetFormationCount(), 0u);
    EXPECT_EQ(idle->m_dwOrderedWord, 0u);
  }
  EXPECT_EQ(GroupOrderCount(), before);
}

// Blocks with a single member are passed over however near they are. Among equally distant ones
// the first in the list wins, so a later block has to be strictly nearer to replace it.
TEST_F(AIArmyThink, TheNearestThreatSkipsSingleUnitBlocksAndTakesTheFirstOfEqualOnes) {
  CAIP_Army* army = Soldiers("Threat", 2, 20, 20, kAIFormationLoose);
  army->UpdateNearestThreat();
  // With no block to consider, the distance is the far value and the threat is marked unknown.
  EXPECT_EQ(army->m_fThreatDist, kAIArmyFar);
  EXPECT_EQ(army->m_bThreatKnown, 0);
  EnemyBlock(22, 24, 1);  // nearest, but alone
  CAIP_MilitaryEB* first = EnemyBlock(30, 20, 2);
  EnemyBlock(10, 20, 2);  // as far as the first
  army->UpdateNearestThreat();
  EXPECT_EQ(army->m_bThreatKnown, 1);
  EXPECT_FLOAT_EQ(army->m_fThreatDist, army->xmGetDistFromAnother(*first));
  // This is the centre set by hand for the first block; its second member stands at x 31 and has
  // no part in it.
  EXPECT_EQ(army->m_ThreatPos.sp.x, 30);
  CellPos own;
  army->xmGetPos(&own);
  // The angle is that of the vector from the army's own cell to the block's centre, in cells.
  const Vec2 towards{static_cast<float>(30 - own.x), static_cast<float>(20 - own.y)};
  EXPECT_FLOAT_EQ(army->m_fThreatAngle, Vec2Angle(&towards));
}

// Home and target are refreshed by the same rule. A plain position and the unknown kind 7 leave
// the stored cell alone, the entity and object kinds copy the followed army's position, and the
// lead kind takes the leader of the army that owns the reference.
TEST_F(AIArmyThink, RefreshTargetsFollowsTheObjectByKind) {
  CAIP_Army* army = Soldiers("Follow", 2, 10, 10, kAIFormationLoose);
  CAIP_Army* followed = Soldiers("Followed", 2, 40, 40, kAIFormationLoose);
  MapPos followedPos;
  followed->GetMapPos(&followedPos);
  MapPos followedAlt;
  followed->GetAltMapPos(&followedAlt);
  MapPos leaderPos = army->GetLeader()->GetEntity()->mpPos;
  struct SCase {
    BYTE kind;
    SHORT x;
  };
  const SCase cases[] = {{kAIRefPosition, 3},           {kAIRefEntity, followedPos.sp.x},
                         {kAIRefEntityAlt, followedAlt.sp.x}, {kAIRefObject, followedPos.sp.x},
                         {kAIRefLead, leaderPos.sp.x},     {kAIRefObject6, followedPos.sp.x},
                         {7, 3}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    for (SAIArmyRef* ref : {&army->m_Home, &army->m_Target}) {
      CAIP_Army::FollowObject(*ref, followed, c.kind);
      // Written after FollowObject, so x 3 afterwards shows that the refresh left the position
      // alone, and any other x that it was replaced.
      ref->mpPos = Cell(3, 3);
    }
    army->RefreshTargets();
    EXPECT_EQ(army->m_Home.mpPos.sp.x, c.x);
    EXPECT_EQ(army->m_Target.mpPos.sp.x, c.x);
  }
}

TEST_F(AIArmyThink, ATargetWhoseMapIsGoneIsLoggedOnceAndTheArmyStands) {
  CAIP_Army* army = Soldiers("Lost", 3, 10, 10, kAIFormationLoose);
  army->Think();  // the first think forms the formation
  MapPos lost = Cell(30, 30);
  // Changing the unique number is enough: the id no longer matches the map entity, though its
  // other parts stay the same.
  lost.eidMap.uqId += 1000;
  army->SetTarget(lost);
  // The home keeps a valid map, so the target alone is at fault for the army standing still.
  army->m_Home.mpPos = Cell(10, 10);
  // The counter is global and the log may already hold lines of other tests, so both are read here
  // and compared as differences.
  const DWORD counted = g_dwAIArmyMissingMaps;
  const std::size_t mark = XxxMainLogText().size();
  const size_t orders = GroupOrderCount();
  army->Think();
  ThinkAfter(army, 1000);
  EXPECT_EQ(GroupOrderCount(), orders);
  EXPECT_EQ(army->m_dwOrderedWord, 0u);
  // Two thinks met the missing map and each is counted, while the log gets its line only the first
  // time.
  EXPECT_EQ(g_dwAIArmyMissingMaps, counted + 2);
  const std::string log = XxxMainLogText().substr(mark);
  std::size_t lines = 0;
  for (std::size_t at = log.find("the map of its target"); at != std::string::npos;
       at = log.find("the map of its target", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u);
}

// A member's own fight turns the formations from the army's goal to the foe, unless the chase flag
// or holding back forbids it. Then they keep the goal at x 50.
TEST_F(AIArmyThink, AnArmyChasesWhatAMemberFightsUnlessItMayNotEngage) {
  game.Arm(TT_SOLDIER, {game.Shell(901, 4.0f)});
  CAIP_Army* army = Soldiers("Chase", 3, 10, 10, kAIFormationLoose);
  army->SetTarget(Cell(50, 50));
  army->Think();
  ASSERT_EQ(army->GetFormationCount(), 1u);
  CAIP_Formation* formation = army->m_Formations[0];
  ASSERT_EQ(formation->GetTarget().mpPos.sp.x, 50);
  SAIEntity* foe = Unit(TT_SOLDIER, 20, 12, kArmyEnemySlot);
  Engage(army->FirstMember()->GetRecord(), foe);
  struct SCase {
    const char* what;
    DWORD flags2;
    bool heldBack;
    BYTE chasing;
    SHORT x;
  };
  const SCase cases[] = {
      {"chasing: the foe's cell is within reach", 0, false, 1, 20},
      {"the chase is switched off", kAIArmy2NoChase, false, 0, 50},
      {"held back", 0, true, 0, 50},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    army->m_dwArmyFlags2 = c.flags2;
    army->SetHeldBack(c.heldBack);
    // Flag and formation target are put back before each case; otherwise the 1 and the x 20 of the
    // first would still stand in the ones that must not chase.
    army->m_bChasing = 0;
    formation->SetTargetPos(Cell(50, 50));
    ThinkAfter(army, 1000);
    EXPECT_EQ(army->m_bChasing, c.chasing);
    EXPECT_EQ(formation->GetTarget().mpPos.sp.x, c.x);
  }
  // A foe out of the chase's reach: the formations go to the chasing
  // member instead.
  army->SetHeldBack(false);
  army->m_dwArmyFlags2 = 0;
  // The entity holds its cell twice, and both copies are moved so that they agree whichever one is
  // read.
  foe->pEntity->mpPos.sp = CellPos{60, 60, 0};
  foe->pEntity->spPos = CellPos{60, 60, 0};
  ThinkAfter(army, 1000);
  EXPECT_EQ(army->m_bChasing, 1);
  EXPECT_EQ(formation->GetTarget().mpPos.sp.x, army->FirstMember()->GetEntity()->mpPos.sp.x);
  Disengage(army->FirstMember()->GetRecord());
}

// Either move flag makes the army plan a path, and the safe flag makes it a threat-aware one, also
// when both are set. With neither, the near and far points are simply the target.
TEST_F(AIArmyThink, TacticArmiesPlanPlainPathsSafeOnesThreatAwareOnesAndOthersWalkStraight) {
  struct SCase {
    const char* what;
    BYTE kind;
    DWORD moveFlags;
    BYTE hasPath;
    BYTE safePlanned;
  };
  const SCase cases[] = {
      {"no path of its own", kAIFormationLoose, 0, 0, 0},
      {"a tactic army", kAIFormationLoose, kAIMovePath, 1, 0},
      {"a tactic army in a tight formation", kAIFormationTight, kAIMovePath, 1, 0},
      {"a safe formation", kAIFormationSafeLoose, kAIMoveSafe, 1, 1},
      {"a supply army", kAIFormationSafeLoose, kAIMovePath | kAIMoveSafe, 1, 1},
  };
  // Earlier armies stay in the world, so each case starts eight rows further down: 10, 18, 26, 34
  // and 42.
  SHORT y = 10;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CAIP_Army* army = Soldiers(c.what, 3, 10, y, c.kind);
    // Set after Soldiers, which calls SetFormation, so the flags of the case are the ones the
    // think sees.
    army->m_dwMoveFlags = c.moveFlags;
    const MapPos goal = Cell(60, y);
    army->SetTarget(goal);
    army->Think();
    EXPECT_EQ(army->m_bHasPath, c.hasPath);
    EXPECT_EQ(army->m_bSafePlanned, c.safePlanned);
    if (c.hasPath == 0) {
      EXPECT_TRUE(army->m_Path.empty());
      EXPECT_EQ(army->m_NearPoint.sp.x, 60);
      EXPECT_EQ(army->m_FarPoint.sp.x, 60);
    } else {
      // The path leads to the goal; the army walks a stretch along it.
      ASSERT_FALSE(army->m_Path.empty());
      // The path may end a little off the goal, but by no more than half the tolerance: 10 cells
      // for a tolerance of 20.
      EXPECT_LE(CellDistanceRaw(army->m_Path.back().sp, goal.sp), 0.5f * army->m_fGoalTolerance);
      EXPECT_EQ(army->m_FarPoint.sp.x, army->m_Path.back().sp.x);
      bool onPath = false;
      for (const MapPos& node : army->m_Path) onPath = onPath || node.sp.x == army->m_NearPoint.sp.x;
      EXPECT_TRUE(onPath);
    }
    ASSERT_EQ(army->GetFormationCount(), 1u);
    // With one formation there is no spreading, so it gets the near point itself and not the far
    // end of the path.
    EXPECT_EQ(army->m_Formations[0]->GetTarget().mpPos.sp.x, army->m_NearPoint.sp.x);
    y = static_cast<SHORT>(y + 8);
  }
}

// JoinTargetArmy first makes sure the target army still exists, choosing the nearest base's army
// if not, and then hands over the members if that army is close. One call can do both.
TEST_F(AIArmyThink, ASupplyArmyWhoseArmyIsGoneJoinsTheArmyOfTheNearestBase) {
  CAIP_Military* military = AIGetMilitary(&Player());
  auto* bases = AINew<CAIP_BaseList>(&Player(), &Player());
  Player().m_pBaseList = bases;
  // The far base is created first, so simply taking the first base of the list would fail the
  // checks below.
  CAIP_Base* far = bases->CreateBase("Far", Cell(60, 60), 0);
  CAIP_Base* near = bases->CreateBase("Near", Cell(14, 10), 0);
  auto* nearArmy = dynamic_cast<CAIP_Army*>(near->GetLobbyArmy());
  auto* farArmy = dynamic_cast<CAIP_Army*>(far->GetLobbyArmy());
  ASSERT_NE(nearArmy, nullptr);
  ASSERT_NE(farArmy, nullptr);
  // The base's army stands beside the supply army.
  nearArmy->AddUnit(Unit(TT_SOLDIER, 11, 12));
  nearArmy->m_Center.Refresh(true);
  CAIP_Army* parent = Soldiers("Parent", 2, 40, 40, kAIFormationLoose);
  CAIP_Army* supply = Soldiers("Supply", 2, 10, 10, kAIFormationSafeLoose);
  supply->m_bRole = kAIArmyRoleSupply;
  CAIP_Army::FollowObject(supply->m_Target, parent, kAIRefObject);
  // While its army lives nothing changes (the army is far).
  supply->m_ReplanTimer.m_dwLast = Player().m_dwClock;
  supply->JoinTargetArmy();
  EXPECT_EQ(AIObjectOf(supply->m_Target.hObject), parent);
  EXPECT_EQ(supply->GetMemberCount(), 2u);
  EXPECT_EQ(supply->m_ReplanTimer.m_dwLast, Player().m_dwClock);
  // The army is gone: the nearest base's army is the new target, the path
  // is planned anew and the members go over.
  military->DeleteArmy(parent);
  // The handle to the deleted parent now yields no object, which is what starts the search for a
  // base.
  supply->JoinTargetArmy();
  EXPECT_EQ(AIObjectOf(supply->m_Target.hObject), nearArmy);
  EXPECT_EQ(supply->m_Target.ucKind, kAIRefObject);
  EXPECT_EQ(supply->m_ReplanTimer.m_dwLast, 0u);
  EXPECT_EQ(supply->GetMemberCount(), 0u);
  // Its own soldier and the two from the supply army; the emptied supply army itself is still
  // there.
  EXPECT_EQ(nearArmy->GetMemberCount(), 3u);
  EXPECT_EQ(farArmy->GetMemberCount(), 0u);
  // Without a base the target stays dead and nothing moves.
  CAIP_Army* lost = Soldiers("Lost", 1, 30, 10, kAIFormationSafeLoose);
  CAIP_Army* gone = Soldiers("Gone", 1, 50, 10, kAIFormationLoose);
  lost->m_bRole = kAIArmyRoleSupply;
  CAIP_Army::FollowObject(lost->m_Target, gone, kAIRefObject);
  military->DeleteArmy(gone);
  // The list is only taken off the player here, so that no base is found. It still exists and is
  // deleted at the end of the test.
  Player().m_pBaseList = nullptr;
  lost->JoinTargetArmy();
  EXPECT_EQ(AIObjectOf(lost->m_Target.hObject), nullptr);
  EXPECT_EQ(lost->GetMemberCount(), 1u);
  bases->Delete();
}

// A label is the handle's number and the army's name. For a supply army with a living target, a
// word for the role and the target's name take the place of its own name.
TEST_F(AIArmyThink, TheLabelNamesTheArmyOrTheArmyItJoins) {
  CAIP_Army* defence = Army("Defence");
  CAIP_Army* raiders = Army("Raiders");
  char label[64];
  raiders->GetLabelText(label, sizeof label);
  EXPECT_EQ(std::string(label), std::to_string(raiders->GetHandle().id) + " Raiders");
  raiders->m_bRole = kAIArmyRoleSupply;
  CAIP_Army::FollowObject(raiders->m_Target, defence, kAIRefObject);
  raiders->GetLabelText(label, sizeof label);
  EXPECT_EQ(std::string(label), std::to_string(raiders->GetHandle().id) + " Suplliing Defence");
  // Bounded by the buffer.
  char small[6];
  raiders->GetLabelText(small, sizeof small);
  // Six bytes hold five characters and the closing zero; the rest of the label is cut off.
  EXPECT_EQ(std::strlen(small), 5u);
  // In siege mode without a marker position.
  raiders->m_bRole = 0;
  raiders->m_bClose = 1;
  raiders->GetLabelText(label, sizeof label);
  // The role is back to 0, so the army's own name returns. The siege text follows it without a
  // space, and the threat goes on a second line.
  EXPECT_EQ(std::string(label), std::to_string(raiders->GetHandle().id) + " RaidersSiege!\nNoThreatening enemy");
}

}  // namespace
