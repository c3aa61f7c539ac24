#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/thinkers/Thinker.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "world/areas/WorldArea.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/movement/RotateController.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

// The server frame the steps read, set by the test.
DWORD g_dwAreaStepsFrame = 100;
DWORD AreaStepsFrame() { return g_dwAreaStepsFrame; }

struct AreaStepsFrameScope {
  PFN_XXXGAMESERVERFRAME saved = g_pfnGameServerFrame;
  explicit AreaStepsFrameScope(DWORD frame) {
    g_dwAreaStepsFrame = frame;
    g_pfnGameServerFrame = AreaStepsFrame;
  }
  ~AreaStepsFrameScope() { g_pfnGameServerFrame = saved; }
};

struct AreaStepsTest : ::testing::Test {
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override {
    w = std::make_unique<CAttributeTestWorld>();
    w->Main()->MakeCurrent();
    w->World().Type(TT_SOLDIER).MoveShell->fPathUnitPerFrame = 0.5f;
    w->World().Type(TT_SOLDIER).MoveShell->fAcceleration = 0.0f;
    w->World().Type(TT_SOLDIER).MoveShell->fBreakAcceleration = 0.0f;
  }
  void TearDown() override { w.reset(); }
  SEntity* Make(SHORT x, SHORT y) {
    return w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{x, y, 0}, TT_SOLDIER, 1, nullptr,
                                               0, nullptr, 0.0f);
  }
  std::unique_ptr<CAttributeTestWorld> w;
};

float AreaStepsLength(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1]); }

// One steering step of the record towards a goal 16 east of it with the
// given acceleration, braking and starting speed; the record is put back
// where it stood.
void AreaStepsStepEast(AreaEntity* r, float accel, float braking, float startSpeed) {
  const float x = r->Position[0];
  r->ucState = eIdle;
  r->SetGoal(x + 16.0f, r->Position[1], 0, 0.0f, 0.0f);
  r->fAcceleration = accel;
  r->fBraking = braking;
  r->fCurrentSpeed = startSpeed;
  r->dwLastStepFrame = 0;
  r->Move();
  r->Position[0] = x;
}

TEST_F(AreaStepsTest, AGapBelowTheSpeedLimitArrivesAtOnce) {
  AreaStepsFrameScope frame(100);
  SEntity* e = Make(30, 30);
  AreaEntity* r = AArea::GetRecord(e);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(g_pCAMove->GetSpeed(e), 0.5f);
  struct Case {
    float dx;        // goal east of the unit (rough lengths of 1 and 4 are exact)
    float maxRange;  // gap = dx - maxRange after SetGoal's own cut
    bool arrives;
  };
  // SetGoal cuts the speed limit off a larger MaxRange: gap = dx - (max - 0.5).
  const Case cases[] = {{1.0f, 0.0f, false}, {1.0f, 1.01f, true}, {1.0f, 1.0f, false}, {4.0f, 4.2f, true}};
  for (const Case& c : cases) {
    const float x = r->Position[0];
    const float y = r->Position[1];
    r->ucState = eIdle;
    r->NumStopping = 1;
    r->SetGoal(x + c.dx, y, 0, 0.0f, c.maxRange);
    ASSERT_EQ(r->ucState, eAction);
    const DWORD stops = r->NumStopping;
    r->Move();
    if (c.arrives) {
      EXPECT_EQ(r->ucState, eArrived) << c.dx << " " << c.maxRange;
      EXPECT_EQ(r->NumStopping, stops + 1);
      EXPECT_EQ(r->Speed[0], 0.0f);
      EXPECT_EQ(r->fCurrentSpeed, 0.0f);
      EXPECT_EQ(r->Position[0], x);
      r->Move();  // a second call in eArrived changes nothing
      EXPECT_EQ(r->NumStopping, stops + 1);
      EXPECT_EQ(r->ucState, eArrived);
    } else {
      EXPECT_EQ(r->ucState, eAction) << c.dx << " " << c.maxRange;
      EXPECT_GT(r->Position[0], x);
      EXPECT_EQ(r->NumStopping, 0u);
    }
    r->Position[0] = x;
    r->Position[1] = y;
  }
}

TEST_F(AreaStepsTest, MovingBackWaitsTenFramesThenGoesAtEightTenths) {
  AreaStepsFrameScope frame(200);
  SEntity* e = Make(30, 30);
  AreaEntity* r = AArea::GetRecord(e);
  const float x = r->Position[0];
  r->Target[0] = x + 4.0f;
  r->Target[1] = r->Position[1];
  r->StartMovingBack();
  EXPECT_EQ(r->ucState, eMovingBack);
  EXPECT_EQ(r->dwMovingBackFrame, 200u);
  EXPECT_EQ(r->fClosestApproach, 99999.0f);
  struct Case {
    DWORD frame;
    bool moves;
  };
  for (const Case& c : {Case{200, false}, Case{209, false}, Case{210, true}}) {
    g_dwAreaStepsFrame = c.frame;
    r->Position[0] = x;
    r->Move();
    EXPECT_EQ(r->dwLastStepFrame, c.frame);
    if (!c.moves) {
      EXPECT_EQ(r->Position[0], x) << c.frame;
      continue;
    }
    EXPECT_FLOAT_EQ(r->fSpeedLimit, 0.4f);
    EXPECT_FLOAT_EQ(r->fCurrentSpeed, 0.4f);
    EXPECT_GT(r->Position[0], x);
    EXPECT_LE(r->Position[0] - x, 0.4f * 1.07f);
  }
}

TEST_F(AreaStepsTest, AccelerationAndTheBrakingRampSetTheCurrentSpeed) {
  AreaStepsFrameScope frame(300);
  SEntity* e = Make(30, 30);
  AreaEntity* r = AArea::GetRecord(e);
  MovePart* part = g_pCAMove->GetMovePart(e);
  ASSERT_NE(part, nullptr);
  struct Case {
    BYTE pathFlag;
    float accel;
    float braking;
    float startSpeed;
    float expected;
  };
  // gap 16 - 0 = 16; ramp u = (0.9 x 16 / (16 + b) + 0.1) x 0.5.
  const Case cases[] = {
      {1, 0.1f, 0.0f, 0.0f, 0.1f},                              // one acceleration step
      {1, 0.1f, 0.0f, 0.45f, 0.5f},                             // capped at the limit
      {0, 0.1f, 0.0f, 0.0f, 0.5f},                              // without the path flag: the limit
      {1, 0.0f, 16.0f, 0.5f, (0.9f * 16.0f / 32.0f + 0.1f) * 0.5f},  // braking: 0.275
      {1, 0.0f, 0.0f, 0.2f, 0.5f},                              // no ramp, no acceleration: the limit
      {0, 0.0f, 16.0f, 0.5f, 0.5f},                             // no ramp without the path flag
  };
  for (const Case& c : cases) {
    part->PathFlag = c.pathFlag;
    AreaStepsStepEast(r, c.accel, c.braking, c.startSpeed);
    EXPECT_FLOAT_EQ(r->fCurrentSpeed, c.expected) << c.accel << " " << c.braking << " " << c.startSpeed;
    EXPECT_NEAR(AreaStepsLength(r->Speed), c.expected, c.expected * 0.07f);
  }
}

// The body bends forward (goal -4 at 0.5 a frame) while it gains speed;
// it straightens (goal 0 at 0.25 after the return delay) once the speed is
// capped at the limit or the braking ramp slows it.
TEST_F(AreaStepsTest, TheBodyBendsWhileAcceleratingAndStraightensAtTheLimitOrWhenBraking) {
  AreaStepsFrameScope frame(320);
  MoveShell& shell = *w->World().Type(TT_SOLDIER).MoveShell;
  shell.Phys.prFrontRotate.fLimit = 4.0f;
  shell.Phys.prFrontRotate.fDirectInfluence = 0.5f;
  shell.Phys.prFrontRotate.fBackInfluence = 0.25f;
  SEntity* e = Make(30, 30);
  AreaEntity* r = AArea::GetRecord(e);
  g_pCAMove->GetMovePart(e)->PathFlag = 1;
  RotatePart* rotate = g_pCARotate->GetRotatePart(e);
  ASSERT_NE(rotate, nullptr);
  struct Case {
    float accel;
    float braking;
    float startSpeed;
    float goal;       // the bend's goal after the step
    BYTE countdown;   // the return delay when straightening
  };
  const Case cases[] = {
      {0.1f, 0.0f, 0.0f, -4.0f, 0},                 // gaining speed: bends
      {0.1f, 0.0f, 0.45f, -4.0f, kRotateReturnDelay},  // capped: straightens after bending
      {0.0f, 16.0f, 0.5f, -1.0f, kRotateReturnDelay},  // braking: straightens
      {0.0f, 0.0f, 0.2f, -1.0f, 0},                 // neither: the bend stays
  };
  for (const Case& c : cases) {
    rotate->Bend = SSmoothedValue{};
    rotate->Bend.current = -1.0f;  // bent a little
    rotate->Bend.goal = -1.0f;
    AreaStepsStepEast(r, c.accel, c.braking, c.startSpeed);
    EXPECT_EQ(rotate->Bend.goal, c.goal) << c.accel << " " << c.braking << " " << c.startSpeed;
    EXPECT_EQ(rotate->Bend.countdown, c.countdown) << c.accel << " " << c.braking << " " << c.startSpeed;
    if (c.countdown != 0) {
      EXPECT_EQ(rotate->Bend.pendingGoal, 0.0f);
      EXPECT_EQ(rotate->Bend.pendingStep, 0.25f);
    }
  }
}

TEST_F(AreaStepsTest, AWalkerWithAnAttackTargetDoesNotBrake) {
  AreaStepsFrameScope frame(340);
  SEntity* e = Make(30, 30);
  SEntity* enemy = w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{36, 30, 0}, TT_SOLDIER, 2,
                                                       nullptr, 0, nullptr, 0.0f);
  ASSERT_NE(enemy, nullptr);
  AreaEntity* r = AArea::GetRecord(e);
  g_pCAMove->GetMovePart(e)->PathFlag = 1;
  struct Case {
    bool attacking;
    float expected;
  };
  for (const Case& c : {Case{false, (0.9f * 16.0f / 32.0f + 0.1f) * 0.5f}, Case{true, 0.5f}}) {
    if (c.attacking) {
      CAttackPart* attack = CAAttack::GetAttackPart(e);
      ASSERT_NE(attack, nullptr);
      attack->m_pTarget->target.AssignEntity(enemy);
    }
    ASSERT_EQ(CAAttack::HasTarget(e), c.attacking);
    AreaStepsStepEast(r, 0.0f, 16.0f, 0.5f);
    EXPECT_FLOAT_EQ(r->fCurrentSpeed, c.expected) << c.attacking;
  }
}

TEST_F(AreaStepsTest, TurningAddsTheFacingDirection) {
  AreaStepsFrameScope frame(400);
  SEntity* e = Make(30, 30);
  AreaEntity* r = AArea::GetRecord(e);
  struct Case {
    float dir;
    float turnRate;
    bool bends;
  };
  // Goal straight north (angle 0); facing east bends the step towards x.
  const Case cases[] = {{90.0f, 0.5f, true}, {90.0f, 0.0f, false}, {180.0f, 0.5f, false}, {90.0f, 9.0f, false}};
  for (const Case& c : cases) {
    const float x = r->Position[0];
    const float y = r->Position[1];
    e->Dir = c.dir;
    r->ucState = eIdle;
    r->SetGoal(x, y + 16.0f, 0, 0.0f, 0.0f);
    r->fTurnRate = c.turnRate;
    r->Move();
    EXPECT_EQ(r->Position[0] > x + 0.01f, c.bends) << c.dir << " " << c.turnRate;
    r->Position[0] = x;
    r->Position[1] = y;
  }
}

TEST_F(AreaStepsTest, MakeRoomOnlyNearTheGoalAndNotWhilePassive) {
  SEntity* e = Make(30, 30);
  AreaEntity* r = AArea::GetRecord(e);
  struct Case {
    BYTE state;
    float goalDx;
    bool resets;
  };
  // Rough distances: 6.5 reads 6.64, 7.2 reads 7.24 (the reach is 7.0).
  const Case cases[] = {{eArrived, 6.5f, true},       {eArrived, 7.2f, false}, {ePassiveMoving, 1.0f, false},
                        {eMovingBack, 1.0f, false}, {eIdle, 0.0f, true}};
  for (const Case& c : cases) {
    r->ucState = c.state;
    r->Target[0] = r->Position[0] + c.goalDx;
    r->Target[1] = r->Position[1];
    const float before = r->Target[0];
    r->MakeRoom(nullptr);
    EXPECT_EQ(r->Target[0], c.resets ? r->Position[0] : before) << int{c.state} << " " << c.goalDx;
  }
}

// Records of a free-standing ground list: owner-less, so every Move query
// answers its neutral value.
AreaEntity AreaStepsRecord(float x, float y, float radius, float speed, BYTE state) {
  AreaEntity r;
  r.Position[0] = x;
  r.Position[1] = y;
  r.Radius = radius;
  r.fSpeedLimit = speed;
  r.ucState = state;
  r.fClosestApproach = 99999.0f;
  return r;
}

TEST_F(AreaStepsTest, GroundPushEdgeCases) {
  AreaEntityList list;
  AreaEntity me = AreaStepsRecord(0, 0, 0.25f, 0.5f, eIdle);
  me.NumStopping = 3;  // no giving way
  Vec2 sum = list.SumUnitAvoidance(me);
  EXPECT_EQ(sum.x, 0.0f);
  EXPECT_EQ(me.dwAvoidanceCalls, 0u);  // an empty list leaves the counter

  struct Case {
    float meRadius;
    DWORD meStopping;
    float otherX;
    float otherRadius;
    bool pushed;
  };
  // u = other radius - 0.5; K = rough distance - my radius - u.
  const Case cases[] = {
      {0.25f, 3, 2.0f, 1.25f, true},     // K = 2 - 0.25 - 0.75 = 1.0 still pushes
      {0.25f, 3, 2.001f, 1.25f, false},  // K just above 1.0
      {0.25f, 3, 1.0f, 0.5f, false},     // u = 0 ignores the other
      {0.5f, 1, 1.0f, 1.25f, false},     // radius 0.5 while stopping: no push at all
      {0.5f, 0, 1.0f, 1.25f, true},      // radius 0.5 moving is pushed
  };
  for (const Case& c : cases) {
    AreaEntityList l;
    l.AddCopy(AreaStepsRecord(c.otherX, 0, c.otherRadius, 0.5f, eIdle));
    AreaEntity m = AreaStepsRecord(0, 0, c.meRadius, 0.5f, eIdle);
    m.NumStopping = c.meStopping;
    const Vec2 s = l.SumUnitAvoidance(m);
    EXPECT_EQ(s.x < 0.0f, c.pushed) << c.otherX << " " << c.meRadius;
    EXPECT_EQ(s.y, 0.0f);
    EXPECT_EQ(m.dwAvoidanceCalls, 1u);
    if (c.pushed && c.meRadius == 0.25f) {
      EXPECT_NEAR(s.x, -0.5f / 11.0f, 1e-6f);  // s / (10 K + 1)
    }
  }
}

// A wide pair (the other locked in place) measures from the other's area
// position, not from its record: a locked record far away by its own
// position but standing beside me by its entity's cell still pushes, as a
// fixed body, into my push vector; unlocked, the same record is far and
// pushes nothing.
TEST_F(AreaStepsTest, ALockedUnitPushesFromItsAreaPositionThoughItsRecordIsFar) {
  struct Case {
    BYTE state;
    bool pushed;
  };
  for (const Case& c : {Case{eIdleLocked, true}, Case{eIdle, false}}) {
    SEntity other;
    other.Clear();
    other.mpPos.sp = {1, 0, 0};
    AreaEntityList l;
    AreaEntity o = AreaStepsRecord(10.0f, 0, 1.25f, 0.5f, c.state);
    o.fLockedRadius = 1.25f;
    o.pOwner = &other;
    other.pAreaEntity = l.AddCopy(o);
    AreaEntity me = AreaStepsRecord(0, 0, 0.25f, 0.5f, eIdle);
    me.fEnemyRadius = 0.25f;
    me.NumStopping = 3;
    const Vec2 s = l.SumUnitAvoidance(me);
    EXPECT_EQ(s.x, 0.0f) << int{c.state};
    EXPECT_EQ(s.y, 0.0f) << int{c.state};
    // K = 1 - 0.25 - 0.75 = 0: the push has the full speed, turned by 45
    // degrees (K is below the speed).
    EXPECT_EQ(me.afPush[0] != 0.0f, c.pushed) << int{c.state};
    if (c.pushed) {
      EXPECT_NEAR(std::hypot(me.afPush[0], me.afPush[1]), 0.5f * std::sqrt(2.0f), 1e-5f);
    }
  }
}

TEST_F(AreaStepsTest, SideStepsTurnByFortyFiveDegreesAndCountTheEvade) {
  struct Case {
    float otherY;
    float closest;
    float sumX;
    float sumY;
    BYTE right;
    BYTE left;
  };
  // Me at (0, 0) going east at 0.5; an acting unit coming the other way
  // half a unit beside my next position: D = (0, -otherY), length 0.5.
  const Case cases[] = {
      {-0.5f, 0.0f, 0.5f, 0.5f, 0, 1},       // turned left, counted (near the goal)
      {0.5f, 0.0f, 0.5f, -0.5f, 1, 0},       // turned right, counted
      {-0.5f, 99999.0f, 0.5f, 0.5f, 0, 0},   // not near: turned without counting
  };
  for (const Case& c : cases) {
    AreaEntityList l;
    AreaEntity o = AreaStepsRecord(0.5f, c.otherY, 1.25f, 0.5f, eAction);
    o.Speed[0] = -0.5f;
    l.AddCopy(o);
    AreaEntity me = AreaStepsRecord(0, 0, 0.25f, 0.5f, eAction);
    me.Speed[0] = 0.5f;
    me.fClosestApproach = c.closest;
    const Vec2 s = l.SumUnitAvoidance(me);
    EXPECT_FLOAT_EQ(s.x, c.sumX) << c.otherY << " " << c.closest;
    EXPECT_FLOAT_EQ(s.y, c.sumY) << c.otherY << " " << c.closest;
    EXPECT_EQ(me.NumRightEvade, c.right);
    EXPECT_EQ(me.NumLeftEvade, c.left);
  }
}

TEST_F(AreaStepsTest, RemovingTheFirstOfThreeRepointsTheMovedRecordsEntity) {
  SEntity a, b, c;
  for (SEntity* e : {&a, &b, &c}) e->Clear();
  AreaEntityList l;
  for (SEntity* e : {&a, &b, &c}) {
    AreaEntity r;
    r.pOwner = e;
    e->pAreaEntity = l.AddCopy(r);
  }
  l.RemoveAt(0);
  ASSERT_EQ(l.GetCount(), 2);
  EXPECT_EQ(l.GetAt(0)->pOwner, &c);
  EXPECT_EQ(c.pAreaEntity, l.GetAt(0));
  EXPECT_EQ(b.pAreaEntity, l.GetAt(1));
}

TEST_F(AreaStepsTest, UnitListsShrinkByAStepWhenTwoStepsAreFree) {
  struct Case {
    int capacity;
    int count;
    int capacityAfter;
  };
  for (const Case& c : {Case{15, 5, 10}, Case{10, 1, 5}, Case{10, 2, 10}}) {
    AreaEntityList l;
    l.Resize(c.capacity);
    for (int i = 0; i < c.count; ++i) l.AddCopy(AreaEntity{});
    ASSERT_EQ(l.GetCapacity(), c.capacity);
    l.RemoveAt(0);
    EXPECT_EQ(l.GetCount(), c.count - 1);
    EXPECT_EQ(l.GetCapacity(), c.capacityAfter) << c.capacity << " " << c.count;
  }
}

}  // namespace

namespace {

TEST_F(AreaStepsTest, BothEvadeCountersBlockAndArriveOnlyNearTheGoal) {
  AreaStepsFrameScope frame(500);
  SEntity* me = Make(30, 30);
  SEntity* right = Make(31, 29);
  SEntity* left = Make(31, 31);
  ASSERT_TRUE(me != nullptr && right != nullptr && left != nullptr);
  // Alone in their formations, so the side steps count.
  for (SEntity* e : {me, right, left}) g_pCAMove->GetMovePart(e)->FormationId = 1;
  struct Case {
    float goalDx;
    BYTE state;
  };
  for (const Case& c : {Case{4.0f, eArrived}, Case{16.0f, eAction}}) {
    AreaEntity* r = AArea::GetRecord(me);
    const float x = 30.5f;
    const float y = 30.5f;
    r->Position[0] = x;
    r->Position[1] = y;
    r->ucState = eIdle;
    r->SetGoal(x + c.goalDx, y, 0, 0.0f, 0.0f);
    r->Radius = 0.25f;
    r->fClosestApproach = 0.0f;  // close to the goal: evades count
    r->NumStopping = 0;
    r->Total = 0;
    r->fTurnRate = 0.3f;
    // Two units coming the other way half a unit beside my next position.
    const float sides[] = {-0.5f, 0.5f};
    SEntity* others[] = {right, left};
    for (int k = 0; k < 2; ++k) {
      AreaEntity* o = AArea::GetRecord(others[k]);
      o->Position[0] = x + 0.5f;
      o->Position[1] = y + sides[k];
      o->Speed[0] = -0.5f;
      o->Speed[1] = 0.0f;
      o->Radius = 1.25f;
      o->ucState = eAction;
      o->NumStopping = 0;
      o->dwLastStepFrame = 500;  // they do not step themselves
    }
    r->Move();
    EXPECT_EQ(r->NumRightEvade, 1) << c.goalDx;
    EXPECT_EQ(r->NumLeftEvade, 1) << c.goalDx;
    EXPECT_EQ(r->Position[0], x);
    EXPECT_EQ(r->Speed[0], 0.0f);
    EXPECT_EQ(r->fTurnRate, 0.0f);
    EXPECT_EQ(r->Total, 1u);
    EXPECT_EQ(r->ucState, c.state) << c.goalDx;
    EXPECT_EQ(r->NumStopping, c.state == eArrived ? 2u : 1u);
  }
}

// A stopped formation mate that still walks beside my next position stops
// me on its side: with FormationStop set the blocked record arrives even
// far from its goal; beside a mate that does not walk it goes on.
TEST_F(AreaStepsTest, AStoppedFormationMateMakesTheBlockedRecordArriveFarFromItsGoal) {
  AreaStepsFrameScope frame(600);
  struct Case {
    bool mateWalks;
    BYTE state;
    BYTE formationStop;
    SHORT row;  // each case on rows of its own
  };
  for (const Case& c : {Case{true, eArrived, 1, 30}, Case{false, eAction, 0, 40}}) {
    SEntity* me = Make(30, c.row);
    SEntity* mate = Make(31, static_cast<SHORT>(c.row + 2));
    ASSERT_TRUE(me != nullptr && mate != nullptr);
    if (c.mateWalks) {
      ASSERT_TRUE(g_pCAMove->MoveTo(mate, w->World().CellTarget(50, 40), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
    }
    ASSERT_EQ(g_pCAMove->IsMoving(mate), c.mateWalks);
    g_pCAMove->GetMovePart(me)->FormationId = 0;  // shares with everyone
    AreaEntity* r = AArea::GetRecord(me);
    const float x = 30.5f;
    const float y = c.row + 0.5f;
    r->Position[0] = x;
    r->Position[1] = y;
    r->ucState = eIdle;
    r->SetGoal(x + 16.0f, y, 0, 0.0f, 0.0f);  // a gap far above 5.0
    r->Radius = 0.25f;
    r->fClosestApproach = 0.0f;
    r->NumStopping = 0;
    r->Total = 0;
    AreaEntity* o = AArea::GetRecord(mate);
    o->Position[0] = x + 0.5f;  // one unit beside my next position
    o->Position[1] = y + 1.0f;
    o->Speed[0] = 0.0f;
    o->Speed[1] = 0.0f;
    o->Radius = 1.25f;
    o->ucState = eIdle;
    o->NumStopping = 1;
    o->afPush[0] = o->afPush[1] = 0.0f;
    o->FormationStop = 1;
    o->dwLastStepFrame = 600;
    r->Move();
    EXPECT_EQ(r->FormationStop, c.formationStop) << c.mateWalks;
    EXPECT_EQ(r->ucState, c.state) << c.mateWalks;
    EXPECT_EQ(static_cast<int>(r->NumRightEvade + r->NumLeftEvade), c.mateWalks ? 1 : 0);
  }
}


LONG AreaStepsEnemyRelation(int player, int other) { return player != other ? 2 : 0; }

// The push walk passes over far pairs without going through the full rules.
// Over pairs of every kind that decides whether a pair is wide (locked,
// flagged, anchored, an enemy of a unit that stands aside, sharing a
// formation or not), with records at gaps around the cut-off by their own
// positions while their entities stand one to three cells from me, the walk
// with the shortcut gives the same bits as the walk through the full rules,
// and some of the pairs far by their records do push (from their entities'
// positions).
TEST_F(AreaStepsTest, PassingOverFarPairsGivesTheSameBitsAsTheFullRules) {
  AreaStepsFrameScope frame(100);
  const PFN_AREARELATION savedRelation = g_pfnAreaRelation;
  g_pfnAreaRelation = AreaStepsEnemyRelation;
  SEntity* mine = Make(30, 30);
  ASSERT_NE(mine, nullptr);
  std::vector<SEntity*> others;
  for (SHORT dx : {1, 2, 3}) {
    others.push_back(Make(static_cast<SHORT>(30 + dx), 30));
    ASSERT_NE(others.back(), nullptr);
  }
  const Vec2 at = AArea::GetAreaPosition(mine);
  struct Kind {
    BYTE state;
    bool flagged;
    bool anchored;
    BYTE player;
    bool standAside;
  };
  const Kind kinds[] = {
      {eIdle, false, false, 1, false},           {eAction, false, false, 1, false},
      {eIdleLocked, false, false, 1, false},     {eIdleAttackLocked, false, false, 1, false},
      {eIdleAttackLocked, false, false, 2, true},
      {eIdle, true, false, 1, false},            {eIdle, false, true, 1, false},
      {eIdle, false, false, 2, true},            {eIdle, false, false, 2, false},
      {ePassiveMoving, false, true, 2, true},
  };
  // My radius 0.25 and speed 0.5 against radius 1.25: the gap by the record
  // is its distance less 1.0, so 2.0 is the last distance that pushes.
  const float recordDistances[] = {1.0f, 2.0f, 2.001f, 2.5f, 3.3f, 6.0f};
  int farButPushed = 0;
  for (const Kind& k : kinds)
    for (SEntity* other : others)
      for (float distance : recordDistances)
        for (float enemyRadius : {0.25f, 1.5f})
          for (int step = 0; step < 4; ++step) {
            const DWORD stopping = step % 2 == 0 ? 0 : 3;
            // Formation 1 shares with none: a locked or flagged unit is wide.
            const bool sharing = step < 2;
            g_pCAMove->SetFormationId(mine, sharing ? 0 : 2);
            g_pCAMove->SetFormationId(other, sharing ? 0 : 1);
            mine->dwFlags2 = k.standAside ? (mine->dwFlags2 | 0x8000u) : (mine->dwFlags2 & ~0x8000u);
            other->dwFlagsExtra = k.flagged ? (other->dwFlagsExtra | 0x2000u) : (other->dwFlagsExtra & ~0x2000u);
            other->Owner = k.player;
            g_pCAMove->SetAnchored(other, k.anchored);
            void* const record = other->pAreaEntity;
            struct Outcome {
              Vec2 sum;
              AreaEntity me;
              AreaEntity other;
            };
            auto walk = [&](bool skip) {
              AreaEntityList::s_bSkipFarPairs = skip;
              AreaEntityList l;
              AreaEntity o = AreaStepsRecord(at.x + distance, at.y, 1.25f, 0.5f, k.state);
              o.fEnemyRadius = enemyRadius;
              o.fLockedRadius = 1.5f;
              o.pOwner = other;
              l.AddCopy(o);
              AreaEntity m = AreaStepsRecord(at.x, at.y, 0.25f, 0.5f, eAction);
              m.pOwner = mine;
              m.fEnemyRadius = 0.25f;
              m.NumStopping = stopping;
              Outcome out{l.SumUnitAvoidance(m), m, *l.GetAt(0)};
              AreaEntityList::s_bSkipFarPairs = true;
              other->pAreaEntity = record;
              return out;
            };
            const Outcome full = walk(false);
            const Outcome fast = walk(true);
            const auto same = [](float a, float b) { return FloatBits(a) == FloatBits(b); };
            const bool equal = same(full.sum.x, fast.sum.x) && same(full.sum.y, fast.sum.y) &&
                               same(full.me.afPush[0], fast.me.afPush[0]) &&
                               same(full.me.afPush[1], fast.me.afPush[1]) &&
                               full.me.NumRightEvade == fast.me.NumRightEvade &&
                               full.me.NumLeftEvade == fast.me.NumLeftEvade &&
                               full.me.FormationStop == fast.me.FormationStop &&
                               same(full.other.Target[0], fast.other.Target[0]);
            EXPECT_TRUE(equal) << "state " << int{k.state} << " flagged " << k.flagged << " anchored " << k.anchored
                               << " player " << int{k.player} << " stands aside " << k.standAside << " entity at "
                               << other->fpCenterPos.x - at.x << " record at " << distance << " enemy radius "
                               << enemyRadius << " stopping " << stopping << " sharing " << sharing;
            const bool pushed = full.sum.x != 0.0f || full.sum.y != 0.0f || full.me.afPush[0] != 0.0f ||
                                full.me.afPush[1] != 0.0f;
            if (pushed && distance - 1.0f - (enemyRadius > 1.25f ? enemyRadius - 1.25f : 0.0f) > 1.0f) ++farButPushed;
          }
  for (SEntity* other : others) {
    g_pCAMove->SetAnchored(other, false);
    g_pCAMove->SetFormationId(other, 0);
  }
  g_pCAMove->SetFormationId(mine, 0);
  g_pfnAreaRelation = savedRelation;
  EXPECT_GT(farButPushed, 0);
}

}  // namespace
