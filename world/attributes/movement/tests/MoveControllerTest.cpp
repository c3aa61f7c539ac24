#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/thinkers/Thinker.h"
#include "core/errors/XxxException.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/pathfinder/PathFinder.h"
#include "world/areas/AreaEntity.h"
#include "world/areas/AreaLoadOrder.h"
#include "world/areas/WorldArea.h"
#include "world/attributes/combat/AttackPath.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/sight/SightController.h"
#include "world/attributes/movement/SquareBase.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldIds.h"
#include "world/math/WorldStream.h"
#include "world/tests/ByteFixture.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

// The attribute test world on the running game's map side, with soldiers
// that walk half a cell a frame.
struct MoveControllerTest : ::testing::Test {
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override {
    w = std::make_unique<CAttributeTestWorld>();
    InstallGameMapSide();
    w->Main()->MakeCurrent();
    for (WORD type : {TT_SOLDIER, TT_FLYER}) {
      w->World().Type(type).MoveShell->fPathUnitPerFrame = 0.5f;
    }
    w->SetFrame(10);
  }
  void TearDown() override {
    RemoveGameMapSide();
    w.reset();
  }
  SEntity* Make(SHORT x, SHORT y, WORD type = TT_SOLDIER) {
    return w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{x, y, 0}, type, 1, nullptr, 0,
                                               nullptr, 0.0f);
  }
  Complexid At(SHORT x, SHORT y) { return w->World().CellTarget(x, y); }
  static Complexid Of(const SEntity* entity) {
    Complexid target;
    target.AssignEntity(entity);
    return target;
  }
  void Frame() { w->Server()->Think(); }
  MovePart* Part(const SEntity* e) { return g_pCAMove->GetMovePart(e); }
  // The record of a soldier five frames into a walk.
  std::vector<BYTE> WalkingRecord() {
    SEntity* e = Make(20, 20);
    EXPECT_TRUE(g_pCAMove->MoveTo(e, At(40, 30), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_GT(Part(e)->GetPath()->GetPointCount(), 1);
    CWorldStream writer(1);
    g_pCAMove->SerializeEntityData(e, writer);
    return writer.GetBuffer();
  }
  std::unique_ptr<CAttributeTestWorld> w;
};

TEST_F(MoveControllerTest, TypeNamesFrameTimeAndSpeedZero) {
  EXPECT_STREQ(CAMove::GetTypeName(0), "eTypeNone");
  EXPECT_STREQ(CAMove::GetTypeName(19), "eTypeFollow");
  EXPECT_STREQ(CAMove::GetTypeName(22), "eTypeMoveCommand");
  EXPECT_STREQ(CAMove::GetTypeName(23), "CAMove::GetTypeName()!");
  EXPECT_STREQ(CAMove::GetTypeName(255), "CAMove::GetTypeName()!");
  SEntity* e = Make(20, 20);
  ASSERT_NE(Part(e), nullptr);
  EXPECT_EQ(g_pCAMove->GetSpeed(e), 0.5f);
  EXPECT_EQ(g_pCAMove->GetFrameTime(e), 33.333332f / 0.5f);
  g_pCAMove->SetMoveSpeed(e, 0.0f);
  EXPECT_EQ(g_pCAMove->GetFrameTime(e), 999990.0f);
  EXPECT_FALSE(g_pCAMove->MoveTo(e, At(40, 20), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
  EXPECT_TRUE(g_pCAMove->IsIdle(e));
  // Without a part every query answers its neutral value.
  SEntity* tree = Make(30, 30, TT_TREE);
  EXPECT_EQ(g_pCAMove->GetFrameTime(tree), 999990.0f);
  EXPECT_TRUE(g_pCAMove->IsIdle(tree));
  EXPECT_FALSE(g_pCAMove->MoveTo(tree, At(40, 20), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
}

TEST_F(MoveControllerTest, AMoveToWhereItStandsWithoutTargetEntityFails) {
  SEntity* e = Make(20, 20);
  EXPECT_FALSE(g_pCAMove->MoveTo(e, At(20, 20), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
  EXPECT_TRUE(g_pCAMove->IsIdle(e));
  // With flag 3 the range also needs a clear flight: clear this near, the
  // move fails; not clear, it goes on.
  EXPECT_FALSE(g_pCAMove->MoveTo(e, At(20, 20), eTypeMoveCommand, kMoveFlagClearFlight, nullptr, 0.0f, 0.0f));
  const PFN_MOVEHASCLEARFLIGHT kept = g_pfnMoveHasClearFlight;
  g_pfnMoveHasClearFlight = [](SEntity*, const Complexid&) { return false; };
  EXPECT_TRUE(g_pCAMove->MoveTo(e, At(20, 20), eTypeMoveCommand, kMoveFlagClearFlight, nullptr, 0.0f, 0.0f));
  g_pfnMoveHasClearFlight = kept;
}

TEST_F(MoveControllerTest, AFollowMoveInRangeTurnsAndSleepsTheFollowThinker) {
  SEntity* e = Make(20, 20);
  SEntity* leader = Make(24, 20);
  ASSERT_TRUE(g_pCAMove->MoveTo(e, Of(leader), eTypeFollow, 0x10, nullptr, 0.0f, 8.0f));
  MovePart* part = Part(e);
  EXPECT_TRUE(g_pCAMove->IsIdle(e)) << "no path is requested";
  EXPECT_EQ(part->NumPathFinding, 0u);
  EXPECT_TRUE(part->MoverId.SameEntity(leader->Id));
  EXPECT_EQ(part->FollowFlags, 0x10u);
  EXPECT_EQ(part->GetFollow()->GetState(), CThinker::SLEEP);
  EXPECT_EQ(part->GetFollow()->GetSleepFrames(), 10);
  EXPECT_TRUE(g_pCAMove->IsFollowWaiting(e));
  // Another type in range fails.
  EXPECT_FALSE(g_pCAMove->MoveTo(e, Of(leader), eTypeMoveCommand, 0, nullptr, 0.0f, 8.0f));
  // The follow thinker watches the leader every ten frames while it lives,
  // and stops when it is dead.
  for (int i = 0; i < 11; ++i) Frame();
  EXPECT_TRUE(g_pCAMove->IsFollowWaiting(e));
  leader->DeadTime = 1;
  for (int i = 0; i < 11; ++i) Frame();
  EXPECT_FALSE(g_pCAMove->IsFollowWaiting(e));
}

TEST_F(MoveControllerTest, ASecondIdenticalMoveKeepsTheRunningMove) {
  SEntity* e = Make(20, 20);
  ASSERT_TRUE(g_pCAMove->MoveTo(e, At(40, 20), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
  Frame();
  Frame();
  MovePart* part = Part(e);
  const DWORD requests = part->NumPathFinding;
  const DWORD stateFrame = part->m_dwActionFrame;
  const BYTE state = part->m_ucActionState;
  EXPECT_EQ(requests, 1u);
  EXPECT_TRUE(g_pCAMove->MoveTo(e, At(40, 20), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
  EXPECT_EQ(part->NumPathFinding, requests);
  EXPECT_EQ(part->m_dwActionFrame, stateFrame);
  EXPECT_EQ(part->m_ucActionState, state);
  // Other flags start over.
  EXPECT_TRUE(g_pCAMove->MoveTo(e, At(40, 20), eTypeMoveCommand, kMoveFlagOrdered, nullptr, 0.0f, 0.0f));
  EXPECT_EQ(part->m_ucActionState, CAMove::eThinkPathFinding);
  EXPECT_EQ(part->NumPathFinding, 0u);
}

TEST_F(MoveControllerTest, AnchoredAndPinnedEntitiesRefuseMovesUntilTheLastUnpin) {
  SEntity* e = Make(20, 20);
  MovePart* part = Part(e);
  // Anchored before the first pin: the last unpin releases it.
  g_pCAMove->SetAnchored(e, true);
  EXPECT_FALSE(g_pCAMove->MoveTo(e, At(40, 20), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
  g_pCAMove->Pin(e);
  g_pCAMove->Pin(e);
  EXPECT_EQ(part->PinCount, 2);
  g_pCAMove->Unpin(e);
  EXPECT_TRUE(g_pCAMove->IsAnchored(e));
  EXPECT_FALSE(g_pCAMove->MoveTo(e, At(40, 20), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
  g_pCAMove->Unpin(e);
  EXPECT_FALSE(g_pCAMove->IsAnchored(e));
  EXPECT_FALSE(g_pCAMove->IsPinned(e));
  // An unpin below zero changes nothing.
  g_pCAMove->Unpin(e);
  EXPECT_EQ(part->PinCount, 0);
  // A pin alone holds the entity too and stops its move.
  ASSERT_TRUE(g_pCAMove->MoveTo(e, At(40, 20), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
  g_pCAMove->Pin(e);
  EXPECT_TRUE(g_pCAMove->IsIdle(e));
  EXPECT_TRUE(g_pCAMove->IsAnchored(e));
  EXPECT_FALSE(g_pCAMove->MoveTo(e, At(40, 24), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
  g_pCAMove->Unpin(e);
  EXPECT_TRUE(g_pCAMove->MoveTo(e, At(40, 24), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
}

// A unit walks to a point, passes through the states and arrives.
TEST_F(MoveControllerTest, AUnitWalksToAPointAndArrives) {
  SEntity* e = Make(20, 20);
  ASSERT_TRUE(g_pCAMove->MoveTo(e, At(36, 28), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
  MovePart* part = Part(e);
  std::vector<BYTE> seen;
  for (int i = 0; i < 200 && !g_pCAMove->IsIdle(e); ++i) {
    Frame();
    if (seen.empty() || seen.back() != part->m_ucActionState) seen.push_back(part->m_ucActionState);
  }
  EXPECT_TRUE(g_pCAMove->IsIdle(e));
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), CAMove::eThinkMoving) << "path found and checked in the first step";
  EXPECT_GT(part->StepCount, 10u);
  EXPECT_EQ(part->GetMoveTarget()->target.kind, Complexid::KIND_NONE) << "a ground unit clears its target";
  EXPECT_LE(std::abs(e->mpPos.sp.x - 36), 1);
  EXPECT_LE(std::abs(e->mpPos.sp.y - 28), 1);
  EXPECT_EQ(part->NumPathFinding, 1u);
}

TEST_F(MoveControllerTest, TheAreaVelocityIsTheRecordsOnlyWhileMoving) {
  SEntity* e = Make(20, 20);
  auto* record = static_cast<AreaEntity*>(e->pAreaEntity);
  ASSERT_NE(record, nullptr);
  record->Speed[0] = 0.25f;
  record->Speed[1] = -0.5f;
  record->fVerticalSpeed = 1.0f;
  Vec3 v = {9.0f, 9.0f, 9.0f};
  g_pCAMove->GetAreaVelocity(&v, e);
  EXPECT_EQ(v.x, 0.0f) << "not moving";
  EXPECT_EQ(v.y, 0.0f);
  EXPECT_EQ(v.z, 0.0f);
  ASSERT_TRUE(g_pCAMove->MoveTo(e, At(36, 28), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
  for (int i = 0; i < 5; ++i) Frame();
  ASSERT_TRUE(g_pCAMove->IsMoving(e));
  record = static_cast<AreaEntity*>(e->pAreaEntity);
  record->fVerticalSpeed = 1.0f;
  g_pCAMove->GetAreaVelocity(&v, e);
  EXPECT_EQ(v.x, record->Speed[0]);
  EXPECT_EQ(v.y, record->Speed[1]);
  EXPECT_EQ(v.z, 0.0f) << "the walker's velocity is flat";
  EXPECT_GT(v.x * v.x + v.y * v.y, 0.0f);
  EXPECT_EQ(v.x * v.x + v.y * v.y, g_pCAMove->GetAreaSpeedSquared(e));
  // Without Area data: zero.
  void* saved = e->pAreaEntity;
  e->pAreaEntity = nullptr;
  g_pCAMove->GetAreaVelocity(&v, e);
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_EQ(v.y, 0.0f);
  e->pAreaEntity = saved;
}

TEST_F(MoveControllerTest, ATargetInsideMinRangeMovesBackUntilTheAreaRecordStops) {
  SEntity* e = Make(20, 20);
  SEntity* other = Make(22, 20);
  const float before = e->fpCenterPos.x;
  ASSERT_TRUE(g_pCAMove->MoveTo(e, Of(other), eTypeRunAway, 0, nullptr, 6.0f, 10.0f));
  MovePart* part = Part(e);
  EXPECT_EQ(part->m_ucActionState, CAMove::eThinkInverseMoving);
  EXPECT_STREQ(g_pCAMove->GetStateName(part->m_ucActionState), "eThinkInverseMoving");
  int frames = 0;
  while (!g_pCAMove->IsIdle(e) && frames < 100) {
    Frame();
    ++frames;
  }
  EXPECT_TRUE(g_pCAMove->IsIdle(e));
  EXPECT_LT(e->fpCenterPos.x, before - 3.0f) << "it backed away from the target";
}

// The path finder answers no way at all while it is away.
struct MoveNoPathFinder {
  IPathFinder* saved = g_pPathFinder;
  MoveNoPathFinder() { g_pPathFinder = nullptr; }
  ~MoveNoPathFinder() { g_pPathFinder = saved; }
};

TEST_F(MoveControllerTest, AnUnreachableTargetSleepsThirtyFrames) {
  SEntity* e = Make(20, 20);
  MoveNoPathFinder unreachable;
  ASSERT_TRUE(g_pCAMove->MoveTo(e, At(1, 1), eTypeAttack, 0, nullptr, 0.0f, 0.0f));
  MovePart* part = Part(e);
  Frame();
  ASSERT_EQ(part->GetPathIfAny()->GetPointCount(), 0);
  EXPECT_EQ(part->GetState(), CThinker::SLEEP);
  EXPECT_EQ(part->NumPathFinding, 1u);
  for (int i = 0; i < 29; ++i) Frame();
  EXPECT_EQ(part->NumPathFinding, 1u);
  Frame();
  EXPECT_EQ(part->NumPathFinding, 2u) << "asks again after thirty frames";
}

// An empty path counts as arrival for the types that take it so.
TEST_F(MoveControllerTest, AnEmptyPathArrivesForBackToFormationClearSiteAndMoveCommand) {
  struct SCase {
    BYTE type;
    bool arrives;
  };
  const SCase cases[] = {{eTypeBackToFormPos, true}, {eTypeBuildClearSite, true}, {eTypeMoveCommand, true},
                         {eTypeAttack, false},       {eTypeHarvest, false}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    SEntity* e = Make(20, 20);
    ASSERT_TRUE(g_pCAMove->MoveTo(e, At(1, 1), c.type, 0, nullptr, 0.0f, 0.0f));
    {
      MoveNoPathFinder unreachable;
      Frame();
    }
    EXPECT_EQ(g_pCAMove->IsIdle(e), c.arrives);
    EXPECT_EQ(g_pCAMove->IsSleeping(e), !c.arrives);
    g_pCADie->Remove(e, 0);
    Frame();
  }
}

// Blocked at arrival: attack and build moves give up after 25 frames.
TEST_F(MoveControllerTest, AttackAndBuildMovesGiveUpWhenBlocked) {
  struct SCase {
    BYTE type;
    bool givesUp;
  };
  const SCase cases[] = {{eTypeAttack, true}, {eTypeBuild, true}, {eTypeMoveCommand, false}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    SEntity* e = Make(20, 20);
    MovePart* part = Part(e);
    ASSERT_TRUE(g_pCAMove->MoveTo(e, At(40, 40), c.type, 0, nullptr, 0.0f, 0.0f));
    Frame();
    ASSERT_EQ(part->m_ucActionState, CAMove::eThinkMoving);
    part->GetPath()->m_bFinalBreakpoint = 0;
    // The record stands arrived and blocked, 25 frames after the last step.
    AreaEntity* area = AArea::GetRecord(e);
    area->ucState = eArrived;
    area->NumStopping = 3;
    area->dwGoalFrame = 0;
    part->LastPositionFrame = XxxGetGameServerFrame() - 25;
    part->Step();
    EXPECT_EQ(g_pCAMove->IsIdle(e), c.givesUp);
    g_pCADie->Remove(e, 0);
    Frame();
  }
}

TEST_F(MoveControllerTest, AFreeTeleportFindsACellAndAPlainOneTakesTheTarget) {
  SEntity* e = Make(20, 20);
  ASSERT_TRUE(g_pCAMove->MoveTo(e, At(40, 30), eTypeTeleport, 0, nullptr, 0.0f, 0.0f));
  EXPECT_EQ(e->mpPos.sp.x, 40);
  EXPECT_EQ(e->mpPos.sp.y, 30);
  EXPECT_TRUE(g_pCAMove->IsIdle(e));
  // A free teleport onto a blocked cell lands on a free one nearby.
  SEntity* f = Make(20, 40);
  ASSERT_TRUE(g_pCAMove->MoveTo(f, At(3, 40), eTypeTeleportFree, 0, nullptr, 0.0f, 0.0f));
  EXPECT_GE(f->mpPos.sp.x, 4) << "inside the playable rectangle";
  EXPECT_LE(std::abs(f->mpPos.sp.y - 40), 16);
  EXPECT_TRUE(f->mpPos.IsInPlayableArea(0));
}

TEST_F(MoveControllerTest, AStopAngleOutsideThreeHundredSixtyIsRefused) {
  SEntity* e = Make(20, 20);
  MovePart* part = Part(e);
  struct SCase {
    float angle;
    bool taken;
  };
  const SCase cases[] = {{-360.0f, true}, {360.0f, true}, {0.0f, true}, {-360.5f, false}, {361.0f, false}};
  for (const SCase& c : cases) {
    part->ClearStopDirection();
    EXPECT_EQ(part->SetStopDirection(nullptr, c.angle), c.taken) << c.angle;
    EXPECT_EQ(part->StopDirValid, c.taken ? 1 : 0) << c.angle;
    EXPECT_EQ(part->StopAngle, c.taken ? c.angle : kMoveNoStopAngle) << c.angle;
  }
  // A live entity as stop target is ignored by the controller.
  part->ClearStopDirection();
  const Complexid other = Of(Make(24, 24));
  g_pCAMove->SetStopDirection(e, &other, 0.0f);
  EXPECT_EQ(part->StopDirValid, 0);
}

// Arrival: a flier without flag 2 stands passively; any other clears its
// target.
TEST_F(MoveControllerTest, AFlierArrivingWithoutFlagTwoStandsPassively) {
  struct SCase {
    WORD type;
    BYTE layer;
    DWORD flags;
    bool passive;
  };
  const SCase cases[] = {{TT_FLYER, 1, 0, true}, {TT_FLYER, 1, kMoveFlagFreeCellAtEnd, false}, {TT_SOLDIER, 0, 0, false}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.type);
    SEntity* e = Make(20, 20, c.type);
    e->ucLayer = c.layer;
    MovePart* part = Part(e);
    ASSERT_TRUE(g_pCAMove->MoveTo(e, At(30, 20), eTypeMoveCommand, c.flags, nullptr, 0.0f, 0.0f));
    part->SetActionState(CAMove::eThinkArrived);
    part->Step();
    EXPECT_EQ(g_pCAMove->IsPassive(e), c.passive);
    EXPECT_EQ(part->GetMoveTarget()->type, c.passive ? eTypePassiveMove : 0);
    EXPECT_EQ(part->GetMoveTarget()->target.kind, Complexid::KIND_NONE);
    if (c.passive) {
      EXPECT_STREQ(part->GetStateName(), "eThinkPassiveMoving");
    }
    g_pCADie->Remove(e, 0);
    Frame();
  }
}

// A unit is placed at the height its creation gives: on the ground, or at
// the height it was given when its creation keeps it (a loaded game's
// units). The Move part takes that height as the one its flight height
// starts from and does not put the unit back on the ground.
TEST_F(MoveControllerTest, APlacedUnitKeepsTheHeightItsCreationGave) {
  SEntity* grounded = Make(24, 20);
  ASSERT_NE(grounded, nullptr);
  const float ground = CAOnWorld::GetGroundHeight(grounded);
  EXPECT_EQ(grounded->fpPos.z, ground);
  EXPECT_EQ(Part(grounded)->Desired, grounded->fpCenterPos.z);
  const Vec3 above{28.0f, 20.0f, ground + 6.0f};
  SEntity* kept = w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{28, 20, 0}, TT_SOLDIER, 1,
                                                      &above, kCreateKeepHeight, nullptr, 0.0f);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->fpPos.z, ground + 6.0f);
  EXPECT_EQ(kept->fpCenterPos.z - kept->fpPos.z, grounded->fpCenterPos.z - grounded->fpPos.z);
  EXPECT_EQ(Part(kept)->Desired, kept->fpCenterPos.z);
  EXPECT_FALSE(g_pCAMove->IsAdjustingHeight(kept));
  // A frame later it still stands there.
  Frame();
  EXPECT_EQ(kept->fpPos.z, ground + 6.0f);
}

TEST_F(MoveControllerTest, FlightStepClimbsToTheDesiredHeight) {
  SEntity* e = Make(20, 20, TT_FLYER);
  MovePart* part = Part(e);
  const float ground = e->fpCenterPos.z;
  g_pCAMove->SetFlightHeight(e, ground + 4.0f, 0.0f);
  EXPECT_TRUE(g_pCAMove->IsAdjustingHeight(e));
  EXPECT_EQ(g_pCAMove->GetFlightHeightList().GetCount(), 1);
  // The first step: d = 4, factor 1 - 2 < 0 gives 0.01.
  Frame();
  const float factor = 0.01f;
  EXPECT_EQ(part->ClimbFactor, factor);
  EXPECT_EQ(e->fpCenterPos.z, ground + (4.0f - 3.0f * factor * factor) * 0.5f * 0.075f);
  float last = e->fpCenterPos.z;
  int frames = 1;
  while (g_pCAMove->IsAdjustingHeight(e) && frames < 400) {
    Frame();
    EXPECT_GT(e->fpCenterPos.z, last);
    last = e->fpCenterPos.z;
    ++frames;
  }
  EXPECT_FALSE(g_pCAMove->IsAdjustingHeight(e));
  EXPECT_EQ(e->fpCenterPos.z, ground + 4.0f);
  EXPECT_EQ(e->fpPos.z, ground + 4.0f);
  EXPECT_EQ(part->ClimbFactor, 1.0f);
  Frame();
  EXPECT_EQ(g_pCAMove->GetFlightHeightList().GetCount(), 0) << "the walk drops the entry once it is reached";
  // A fixed climb step descends by exactly that step.
  g_pCAMove->SetFlightHeight(e, ground + 3.0f, 0.25f);
  Frame();
  EXPECT_EQ(e->fpCenterPos.z, ground + 3.75f);
}

// A climb given after the last one ended, before the next walk dropped its
// entry, takes that entry: the flier climbs one step a frame (as after a
// load, which lists it once), not two.
TEST_F(MoveControllerTest, AClimbGivenAfterTheLastEndedStepsOnceAFrame) {
  SEntity* e = Make(20, 20, TT_FLYER);
  const float ground = e->fpCenterPos.z;
  g_pCAMove->SetFlightHeight(e, ground + 0.25f, 0.25f);
  Frame();
  ASSERT_FALSE(g_pCAMove->IsAdjustingHeight(e));
  ASSERT_EQ(g_pCAMove->GetFlightHeightList().GetCount(), 1);
  g_pCAMove->SetFlightHeight(e, ground + 1.25f, 0.25f);
  EXPECT_EQ(g_pCAMove->GetFlightHeightList().GetCount(), 1);
  Frame();
  EXPECT_EQ(e->fpCenterPos.z, ground + 0.5f);
  Frame();
  EXPECT_EQ(e->fpCenterPos.z, ground + 0.75f);
}

TEST_F(MoveControllerTest, ALayerChangeEntersTheOtherLayerAndSetsTheFlightHeight) {
  SEntity* e = Make(20, 20, TT_FLYER);
  ASSERT_EQ(e->ucLayer, 0);
  e->fFlyHeight = 4.0f;
  g_pCAMove->ChangeLayer(e, 1);
  EXPECT_EQ(e->ucLayer, 1);
  EXPECT_TRUE(g_pCAMove->IsAdjustingHeight(e));
  EXPECT_EQ(Part(e)->Desired, CAOnWorld::GetGroundHeight(e));
  EXPECT_NE(AArea::GetRecord(e), nullptr);
  // The same layer again changes nothing.
  g_pCAMove->ChangeLayer(e, 1);
  EXPECT_EQ(e->ucLayer, 1);
}

TEST_F(MoveControllerTest, TheDumpFormatsCentreBreakPointAndAreaTargetSeparately) {
  SEntity* e = Make(20, 20);
  MovePart* part = Part(e);
  CAttackPath* path = part->GetPath();
  path->m_Breakpoint.eidMap = w->World().MapEntity()->Id;
  path->m_Breakpoint.sp = {30, 24, 0};
  path->m_Breakpoint.FloatFromCell();
  path->m_fSize = 0.5f;
  part->CenterBreakPoint[0] = 1.25f;
  part->CenterBreakPoint[1] = 2.5f;
  std::string text;
  part->Dump(text);
  EXPECT_NE(text.find("  CenterBreakPoint 1.250,2.500"), std::string::npos) << text;
  EXPECT_NE(text.find(" AreaTarget  30.500,24.500"), std::string::npos) << text;
  EXPECT_NE(text.find("     Type: eTypeNone"), std::string::npos) << text;
}

TEST_F(MoveControllerTest, CanShareFormation) {
  SEntity* a = Make(20, 20);
  SEntity* b = Make(24, 20);
  MovePart* pa = Part(a);
  MovePart* pb = Part(b);
  const DWORD now = XxxGetGameServerFrame();
  struct SCase {
    DWORD idA, idB;
    DWORD ageA, ageB;
    float goalDx;
    bool share;
  };
  const SCase cases[] = {
      {0, 1, 0, 0, 0.0f, true},       {5, 1, 0, 0, 0.0f, false},   {12, 12, 0, 0, 0.0f, true},
      {12, 13, 0, 0, 2.0f, true},     {12, 13, 0, 0, 3.0f, false}, {12, 13, 151, 0, 0.0f, false},
      {12, 9, 0, 0, 0.0f, false},     {12, 13, 0, 150, 0.0f, true},
  };
  for (const SCase& c : cases) {
    pa->FormationId = c.idA;
    pb->FormationId = c.idB;
    pa->LastPositionFrame = now - c.ageA;
    pb->LastPositionFrame = now - c.ageB;
    pa->CenterBreakPoint[0] = 10.0f + c.goalDx;
    pb->CenterBreakPoint[0] = 10.0f;
    EXPECT_EQ(g_pCAMove->CanShareFormation(a, b), c.share) << c.idA << " " << c.idB << " " << c.goalDx;
  }
  EXPECT_FALSE(g_pCAMove->CanShareFormation(a, Make(30, 30, TT_TREE)));
}

// The ways of ending a move from outside, each from a running walk.
TEST_F(MoveControllerTest, HaltBreakStopAndSetNotMovingEndTheWalk) {
  struct SCase {
    const char* what;
    void (*end)(SEntity*);
    bool passive;     // standing passively afterwards
    DWORD formation;  // FormationId afterwards
  };
  const SCase cases[] = {
      // Stopping leaves the move, which ends the formation of an entity
      // that does not stand as a stopped formation member.
      {"Halt", [](SEntity* e) { g_pCAMove->Halt(e); }, false, 0},
      {"Break", [](SEntity* e) { g_pCAMove->Break(e); }, false, 0},
      {"Stop", [](SEntity* e) { g_pCAMove->Stop(e); }, false, 0},
      {"StopForCommand", [](SEntity* e) { g_pCAMove->StopForCommand(e); }, false, 1},
      {"SetNotMoving", [](SEntity* e) { g_pCAMove->SetNotMoving(e); }, true, 2},
      {"ClearFormation", [](SEntity* e) { g_pCAMove->ClearFormation(e); }, true, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    SEntity* e = Make(20, 20);
    ASSERT_TRUE(g_pCAMove->MoveTo(e, At(40, 30), eTypeMoveCommand, kMoveFlagOrdered, nullptr, 0.0f, 0.0f));
    Frame();
    ASSERT_TRUE(g_pCAMove->IsMoving(e));
    EXPECT_NE(e->dwFlags2 & 0x8000u, 0u) << "an ordered move marks the entity";
    c.end(e);
    EXPECT_EQ(g_pCAMove->IsPassive(e), c.passive);
    EXPECT_EQ(g_pCAMove->IsIdle(e), !c.passive);
    EXPECT_EQ(g_pCAMove->GetMoveType(e), c.passive ? eTypePassiveMove : 0);
    EXPECT_EQ(g_pCAMove->GetFormationId(e), c.formation);
    g_pCADie->Remove(e, 0);
    Frame();
  }
}

// Standing passively lets a unit at rest be pushed: its area record is
// passively moving; once the record comes to rest again (no push: it goes
// back to its spot and arrives) the passive move ends and the part is idle.
// A record already on its way is left to its step.
TEST_F(MoveControllerTest, StandingPassivelyIsPushedAndEndsWhenTheRecordRests) {
  SEntity* e = Make(20, 20);
  AreaEntity* record = AArea::GetRecord(e);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->ucState, eIdle);
  g_pCAMove->SetNotMoving(e);
  EXPECT_TRUE(g_pCAMove->IsPassive(e));
  EXPECT_TRUE(g_pAArea->IsPassiveMoving(e));
  EXPECT_EQ(record->NumStopping, 0u);
  int frames = 0;
  while (g_pCAMove->IsPassive(e) && frames < 60) {
    Frame();
    ++frames;
  }
  EXPECT_LT(frames, 60) << "the passive move never ended";
  EXPECT_TRUE(g_pCAMove->IsIdle(e));
  EXPECT_FALSE(g_pAArea->IsPassiveMoving(e));
  g_pCADie->Remove(e, 0);
  Frame();
  // On its way: the record keeps its state.
  SEntity* walker = Make(20, 20);
  ASSERT_TRUE(g_pCAMove->MoveTo(walker, At(40, 30), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
  Frame();
  Frame();
  AreaEntity* walking = AArea::GetRecord(walker);
  ASSERT_NE(walking, nullptr);
  ASSERT_EQ(walking->ucState, eAction);
  g_pCAMove->GetMovePart(walker)->StandPassive();
  EXPECT_EQ(walking->ucState, eAction);
}

TEST_F(MoveControllerTest, LeavingTheAreasStopsTheWalkFirst) {
  SEntity* walker = Make(20, 20);
  ASSERT_TRUE(g_pCAMove->MoveTo(walker, At(40, 30), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
  Frame();
  ASSERT_TRUE(g_pCAMove->IsMoving(walker));
  g_pAArea->ReleaseEntityData(walker);
  EXPECT_EQ(walker->pAreaEntity, nullptr);
  EXPECT_TRUE(g_pCAMove->IsIdle(walker));
  EXPECT_EQ(Part(walker)->GetMoveTarget()->target.kind, Complexid::KIND_NONE);
  // Without an area record there is nothing to stop: a standing unit stays as it is.
  SEntity* stander = Make(30, 20);
  g_pAArea->ReleaseEntityData(stander);
  EXPECT_TRUE(g_pCAMove->IsIdle(stander));
}

TEST_F(MoveControllerTest, MoveToHostRangesAndTheSavedPosition) {
  SEntity* e = Make(20, 20);
  SEntity* host = Make(40, 20);
  ASSERT_TRUE(g_pCAMove->MoveToHost(e, host, 0, nullptr));
  EXPECT_EQ(g_pCAMove->GetMoveType(e), eTypeGarrison);
  EXPECT_EQ(Part(e)->GetMoveTarget()->MaxRange, 1.0f) << "a host with an area record";
  EXPECT_EQ(Part(e)->GetMoveTarget()->MinRange, 0.0f);
  // The saved position is the entity's own from its placing.
  MapPos saved;
  g_pCAMove->GetSavedMapPos(&saved, e);
  EXPECT_EQ(saved.sp.x, 20);
  EXPECT_EQ(saved.sp.y, 20);
  g_pCAMove->GetSavedMapPos(&saved, Make(30, 30, TT_TREE));
  EXPECT_EQ(saved.eidMap.wId, 0) << "none without a part";
  // The hurry flag raises the speed by 1.5 while moves carry it.
  ASSERT_TRUE(g_pCAMove->MoveTo(e, At(30, 40), eTypeMoveCommand, kMoveFlagHurry, nullptr, 0.0f, 0.0f));
  EXPECT_TRUE(g_pCAMove->IsHurrying(e));
  EXPECT_EQ(g_pCAMove->GetSpeedFactor(e), 2.5f);
  ASSERT_TRUE(g_pCAMove->MoveTo(e, At(30, 42), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
  EXPECT_FALSE(g_pCAMove->IsHurrying(e));
  EXPECT_EQ(g_pCAMove->GetSpeedFactor(e), 1.0f);
}

// The target entity goes away: the walker walks on to where it was, or
// stops with flag 5.
TEST_F(MoveControllerTest, ALostTargetSendsTheWalkerToItsLastPlaceOrStopsIt) {
  struct SCase {
    DWORD flags;
    bool walksOn;
  };
  const SCase cases[] = {{0, true}, {kMoveFlagStopOnLoss, false}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.flags);
    SEntity* e = Make(20, 20);
    SEntity* t = Make(50, 30);
    const MapPos last = t->mpPos;
    ASSERT_TRUE(g_pCAMove->MoveTo(e, Of(t), eTypeMoveCommand, c.flags, nullptr, 0.0f, 0.0f));
    Frame();
    // The targets aiming at a departing entity are cleared.
    ReleaseAttached(t);
    MoveTarget* mt = Part(e)->GetMoveTarget();
    if (c.walksOn) {
      EXPECT_FALSE(g_pCAMove->IsIdle(e));
      EXPECT_EQ(mt->type, eTypeDeadTarget);
      ASSERT_EQ(mt->target.kind, Complexid::KIND_MAPPOS);
      EXPECT_TRUE(mt->target.mpPos.Equals(last));
    } else {
      EXPECT_TRUE(g_pCAMove->IsIdle(e));
      EXPECT_EQ(mt->target.kind, Complexid::KIND_NONE);
    }
    g_pCADie->Remove(e, 0);
    g_pCADie->Remove(t, 0);
    Frame();
  }
}

// ---- the record ------------------------------------------------------------

// The bytes after the part record (thinker, target with its ranges, action
// frame and state: 73 bytes) of a part set up by hand.
constexpr std::size_t kMovePartRecordSize = 2 + kAttributeTargetRecordSize + 8 + 4 + 1;

void MovePutU16(std::vector<BYTE>& out, WORD value) {
  out.push_back(static_cast<BYTE>(value));
  out.push_back(static_cast<BYTE>(value >> 8));
}
void MovePutF32(std::vector<BYTE>& out, float value) {
  DWORD bits = 0;
  std::memcpy(&bits, &value, 4);
  PutU32(out, bits);
}
void MovePutId(std::vector<BYTE>& out, const EntityId& id) {
  out.push_back(static_cast<BYTE>(id.kind));
  out.push_back(0);
  MovePutU16(out, id.wId);
  PutU32(out, id.uqId);
}
void MovePutMapPos(std::vector<BYTE>& out, const EntityId& map, SHORT x, SHORT y, float fx, float fy, float fz) {
  MovePutId(out, map);
  MovePutU16(out, static_cast<WORD>(x));
  MovePutU16(out, static_cast<WORD>(y));
  MovePutU16(out, 0);
  MovePutF32(out, fx);
  MovePutF32(out, fy);
  MovePutF32(out, fz);
}
void MovePutNoTarget(std::vector<BYTE>& out) { out.insert(out.end(), 37, 0); }

TEST_F(MoveControllerTest, TheRecordAfterThePartRecordMatchesTheHandMadeBytes) {
  SEntity* e = Make(20, 20);
  MovePart* part = Part(e);
  const EntityId map = w->World().MapEntity()->Id;
  // A route of one point, break point at it.
  CAttackPath* path = part->GetPath();
  path->Reset();
  SPathPoint point;
  point.id = map;
  point.x = 22;
  point.y = 23;
  path->AppendPoint(point);
  path->m_iBreakpointIndex = 0;
  path->m_bFinalBreakpoint = 1;
  path->m_bSuccess = 1;
  path->m_fSize = 0.5f;
  path->m_dwPathAskTime = 7;
  part->CenterBreakPoint[0] = 22.5f;
  part->CenterBreakPoint[1] = 23.5f;
  part->NumPathSquare = 3;
  part->StepCount = 4;
  part->PathRequestFrame = 5;
  part->LastPositionFrame = 6;
  part->UpdateCount = 8;
  part->NumPathFinding = 2;
  part->WaitCountdown = 0;
  part->FormationId = 2;
  part->PathFormationId = 1;
  part->MoverPos = MapPos();
  part->SavedPos = MapPos();
  part->CenterOffset = 0.25f;
  part->Speed = 1.5f;
  part->Hurry = 1;
  part->PinCount = 0;
  part->NeedFlightHeight = 0;
  part->Desired = 0.0f;
  part->ClimbStep = 0.0f;
  part->StopDirValid = 1;
  part->StopAngle = 90.0f;
  CWorldStream writer(1);
  part->SerializePart(writer);
  const std::vector<BYTE>& bytes = writer.GetBuffer();
  ASSERT_GT(bytes.size(), kMovePartRecordSize);

  std::vector<BYTE> want;
  want.push_back(0);  // HoldPosition
  PutU32(want, 1);    // one point
  MovePutId(want, map);
  MovePutU16(want, 22);
  MovePutU16(want, 23);
  PutU32(want, 0);  // break-point index
  want.push_back(1);
  want.push_back(1);
  want.push_back(0);
  want.push_back(0);
  MovePutF32(want, 0.5f);
  PutU32(want, 7);
  MovePutF32(want, 0.0f);
  MovePutNoTarget(want);
  want.insert(want.end(), 26, 0);  // from
  want.insert(want.end(), 26, 0);  // break point
  MovePutF32(want, 22.5f);
  MovePutF32(want, 23.5f);
  for (DWORD v : {3u, 4u, 5u, 6u, 8u, 2u, 0u, 2u, 1u}) PutU32(want, v);
  want.push_back(0);  // Follow: sleep frames
  want.push_back(0);  // and state (idle)
  want.push_back(0);  // target is no mover
  want.insert(want.end(), 26, 0);
  want.insert(want.end(), 8, 0);
  MovePutF32(want, 0.0f);
  MovePutF32(want, 0.0f);
  PutU32(want, 0);
  MovePutF32(want, 0.25f);
  want.insert(want.end(), 26, 0);
  MovePutNoTarget(want);
  want.push_back(0);
  want.push_back(1);  // stop direction
  MovePutNoTarget(want);
  MovePutF32(want, 90.0f);
  MovePutF32(want, 1.5f);
  MovePutF32(want, 0.5f);
  MovePutF32(want, 0.0f);
  want.push_back(1);  // hurry
  want.push_back(0);
  want.push_back(0);
  want.push_back(0);
  MovePutF32(want, 0.0f);
  MovePutF32(want, part->ClimbFactor);
  MovePutF32(want, 0.0f);
  MovePutF32(want, 0.5f);
  // The order: part and Follow thinker idle (nothing left to sleep, no
  // place in a stepping chain), nobody waits for either.
  want.push_back(0);
  PutU32(want, 0xFFFFFFFFu);
  want.push_back(0);
  PutU32(want, 0xFFFFFFFFu);
  MovePutU16(want, 0);
  MovePutU16(want, 0);
  // The footprint where the placing put it.
  const auto* onMap = static_cast<const SOnMapData*>(e->apData[ED_ONMAP]);
  ASSERT_NE(onMap, nullptr);
  ASSERT_NE(onMap->iCellCount, 0);
  want.push_back(1);
  MovePutMapPos(want, map, onMap->mpStored.sp.x, onMap->mpStored.sp.y, onMap->mpStored.fp.x, onMap->mpStored.fp.y,
                onMap->mpStored.fp.z);
  // The area record: its area (by the order the areas were built in), its
  // place in the ground list, no place among the stepping areas, then its
  // fields.
  const AreaEntity* r = AArea::GetRecord(e);
  ASSERT_NE(r, nullptr);
  const CWorldAreaSet& areas = g_pAArea->GetAreas();
  DWORD areaIndex = 0;
  while (static_cast<int>(areaIndex) < areas.GetCount() && areas.GetAt(static_cast<int>(areaIndex)) != r->pOwnerArea)
    ++areaIndex;
  ASSERT_LT(static_cast<int>(areaIndex), areas.GetCount());
  want.push_back(1);
  PutU32(want, areaIndex);
  PutU32(want, static_cast<DWORD>(r - r->pOwnerArea->m_GroundUnits.GetAt(0)));
  ASSERT_EQ(r->pOwnerArea->GetState(), CThinker::IDLE);
  PutU32(want, 0xFFFFFFFFu);
  for (float v : {r->afPush[0], r->afPush[1]}) MovePutF32(want, v);
  PutU32(want, r->dwPhysicsStartFrame);
  PutU32(want, r->dwAvoidanceCalls);
  for (float v : {r->afSteeringA[0], r->afSteeringA[1], r->afSteeringB[0], r->afSteeringB[1]}) MovePutF32(want, v);
  want.push_back(r->ucKind);
  PutU32(want, r->dwMoveFlags);
  want.push_back(r->ucState);
  for (float v : {r->Radius, r->fLockedRadius, r->fEnemyRadius, r->fSpeedLimit, r->fCurrentSpeed, r->fTurnRate,
                  r->fAcceleration, r->fBraking, r->Position[0], r->Position[1], r->Speed[0], r->Speed[1], r->Target[0],
                  r->Target[1], r->MinRange, r->MaxRange})
    MovePutF32(want, v);
  for (DWORD v : {r->NumStopping, r->Total, r->dwLastStepFrame, r->dwGoalFrame}) PutU32(want, v);
  MovePutF32(want, r->fHeight);
  MovePutF32(want, r->fHeightOffset);
  for (BYTE v : {r->NumRightEvade, r->NumLeftEvade, r->NumStaticEvade, r->FormationStop}) want.push_back(v);
  for (float v : {r->fClosestApproach, r->fVerticalSpeed, r->fGravityStep}) MovePutF32(want, v);
  PutU32(want, r->dwPhysicsFlags);
  PutU32(want, r->dwMovingBackFrame);
  EXPECT_EQ(want.size(), 1 + kMoveContinuingRecordSize + 12 + kMoveAreaRecordSize);
  EXPECT_EQ(std::vector<BYTE>(bytes.begin() + kMovePartRecordSize, bytes.end()), want);

  // The hand bytes read back into a fresh part give the same record.
  SEntity* f = Make(30, 30);
  std::vector<BYTE> record(bytes.begin(), bytes.begin() + kMovePartRecordSize);
  record.insert(record.end(), want.begin(), want.end());
  CWorldStream reader(3, record.data(), record.size());
  Part(f)->SerializePart(reader);
  EXPECT_EQ(reader.GetRemaining(), 0u);
  EXPECT_EQ(Part(f)->GetPath()->GetPointCount(), 1);
  EXPECT_EQ(Part(f)->StopAngle, 90.0f);
  EXPECT_EQ(Part(f)->Speed, 1.5f);
  EXPECT_EQ(Part(f)->FormationId, 2u);
}

TEST_F(MoveControllerTest, EveryCutOfTheRecordGivesTheReadError) {
  const std::vector<BYTE> bytes = WalkingRecord();
  SEntity* f = Make(30, 40);
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    CWorldStream reader(3, bytes.data(), cut);
    DWORD code = 0;
    try {
      g_pCAMove->SerializeEntityData(f, reader);
    } catch (CXxxException& x) {
      code = x.GetCode();
    }
    ASSERT_EQ(code, XXX_E_STREAMREAD) << cut;
  }
  // A point count past the limit is refused as bad data.
  std::vector<BYTE> bad = bytes;
  const std::size_t countAt = kMovePartRecordSize + 1;
  bad[countAt] = 151;
  bad[countAt + 1] = bad[countAt + 2] = bad[countAt + 3] = 0;
  CWorldStream reader(3, bad.data(), bad.size());
  DWORD code = 0;
  try {
    g_pCAMove->SerializeEntityData(f, reader);
  } catch (CXxxException& x) {
    code = x.GetCode();
  }
  EXPECT_EQ(code, XXX_E_BADFORMAT);
}

TEST_F(MoveControllerTest, ALoadedAnchoredEntityIsAnchoredAgain) {
  SEntity* e = Make(20, 20);
  g_pCAMove->SetAnchored(e, true);
  CWorldStream writer(1);
  g_pCAMove->SerializeEntityData(e, writer);
  SEntity* f = Make(30, 30);
  CWorldStream reader(3, writer.GetBuffer().data(), writer.GetBuffer().size());
  g_pCAMove->SerializeEntityData(f, reader);
  EXPECT_TRUE(g_pCAMove->IsAnchored(f));
  EXPECT_TRUE(g_pAArea->IsLocked(f));
}

// Read as a block of a loaded game, an anchored unit is anchored again and
// its area record keeps the state it was saved in: locked, or idle as a
// step leaves a held unit. Locked again by the load, an idle one would be
// unlocked on its release, its square base lowered, where the
// uninterrupted game left it alone.
TEST_F(MoveControllerTest, ALoadedBlockKeepsAnAnchoredUnitsAreaRecordAsSaved) {
  SEntity* e = Make(20, 20);
  g_pCAMove->SetAnchored(e, true);
  ASSERT_TRUE(g_pAArea->IsIdleLocked(e));
  for (const BYTE saved : {BYTE{eIdleLocked}, BYTE{eIdle}}) {
    SCOPED_TRACE(int{saved});
    AArea::GetRecord(e)->ucState = saved;
    CWorldStream writer(1);
    g_pCAMove->SerializeBlock(writer, true);
    // Between the save and the load the record is the other way.
    AArea::GetRecord(e)->ucState = saved == eIdle ? BYTE{eIdleLocked} : BYTE{eIdle};
    CWorldStream reader(3, writer.GetBuffer().data(), writer.GetBuffer().size());
    g_pCAMove->SerializeBlock(reader, true);
    EXPECT_TRUE(g_pCAMove->IsAnchored(e));
    EXPECT_EQ(AArea::GetRecord(e)->ucState, saved);
    EXPECT_EQ(g_pAArea->IsLocked(e), saved == eIdleLocked);
  }
}

// The parts with their anchoring byte set are counted through every way
// the byte changes (anchoring, pins, a direct write, a loaded record, a
// part dropped), so that the answer for an entity is right whether or
// not any part is anchored.
TEST_F(MoveControllerTest, AnchoredPartsAreCountedThroughEveryChange) {
  const LONG before = MoveAnchorByte::CountSet();
  SEntity* e = Make(20, 20);
  SEntity* f = Make(30, 30);
  SEntity* g = Make(40, 40);
  const struct {
    const char* step;
    std::function<void()> change;
    LONG counted;
    bool anchored[3];
  } steps[] = {
      {"anchor e", [&] { g_pCAMove->SetAnchored(e, true); }, 1, {true, false, false}},
      {"anchor e again", [&] { g_pCAMove->SetAnchored(e, true); }, 1, {true, false, false}},
      {"pin f twice", [&] { g_pCAMove->Pin(f), g_pCAMove->Pin(f); }, 2, {true, true, false}},
      {"unpin f once", [&] { g_pCAMove->Unpin(f); }, 2, {true, true, false}},
      {"release e", [&] { g_pCAMove->SetAnchored(e, false); }, 1, {false, true, false}},
      {"unpin f", [&] { g_pCAMove->Unpin(f); }, 0, {false, false, false}},
      {"write g's byte", [&] { Part(g)->HoldPosition = 1; }, 1, {false, false, true}},
      {"write it again", [&] { Part(g)->HoldPosition = 2; }, 1, {false, false, true}},
      {"load e from g", [&] {
         CWorldStream writer(1);
         g_pCAMove->SerializeEntityData(g, writer);
         CWorldStream reader(3, writer.GetBuffer().data(), writer.GetBuffer().size());
         g_pCAMove->SerializeEntityData(e, reader);
       }, 2, {true, false, true}},
      {"drop g's part", [&] { g_pCAMove->ReleaseEntityData(g); }, 1, {true, false, false}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    s.change();
    EXPECT_EQ(MoveAnchorByte::CountSet() - before, s.counted);
    const SEntity* units[3] = {e, f, g};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g_pCAMove->IsAnchored(units[i]), s.anchored[i]) << i;
  }
  g_pCAMove->SetAnchored(e, false);
  EXPECT_EQ(MoveAnchorByte::CountSet(), before);
}

// ---- the order and the area record --------------------------------------

// The continuation of a record without waiters and area record: part and
// Follow places, the two waiter counts, the footprint, the area byte.
constexpr std::size_t kMoveOrderBytes = 42;

void MoveSetU32(std::vector<BYTE>& bytes, std::size_t at, DWORD value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
}
void MoveSetF32(std::vector<BYTE>& bytes, std::size_t at, float value) {
  DWORD bits = 0;
  std::memcpy(&bits, &value, 4);
  MoveSetU32(bytes, at, bits);
}

// The code a read throws, 0 for none.
template <typename Read>
DWORD MoveCodeOf(Read read) {
  try {
    read();
  } catch (CXxxException& x) {
    return x.GetCode();
  }
  return 0;
}

DWORD MoveReadCode(SEntity* entity, const std::vector<BYTE>& bytes) {
  CWorldStream reader(3, bytes.data(), bytes.size());
  const DWORD code = MoveCodeOf([&] { g_pCAMove->SerializeEntityData(entity, reader); });
  return code != 0 || reader.GetRemaining() == 0 ? code : XXX_E_FAIL;
}

TEST_F(MoveControllerTest, BadValuesOfTheOrderAndTheAreaRecordAreRefused) {
  const std::vector<BYTE> bytes = WalkingRecord();
  // Where the continuation starts (after the route's points), where its
  // parts lie behind the waiters.
  const std::size_t points = bytes[kMovePartRecordSize + 1];
  const std::size_t c = kMovePartRecordSize + 1 + (kMoveContinuingRecordSize - kMoveOrderBytes) + 12 * points;
  const std::size_t partWaiters = bytes[c + 10] | (bytes[c + 11] << 8);
  const std::size_t followAt = c + 12 + 9 * partWaiters;
  const std::size_t footprintAt = followAt + 2 + 9 * (bytes[followAt] | (bytes[followAt + 1] << 8));
  const std::size_t areaAt = footprintAt + 27;
  const std::size_t f = areaAt + 13;  // the area record's fields
  ASSERT_EQ(bytes.size(), f + kAreaRecordFieldsSize);
  ASSERT_EQ(bytes[areaAt], 1) << "the walker has an area record";
  ASSERT_EQ(bytes[footprintAt], 1) << "its footprint is placed";
  // The offsets of the footprint and area bytes, from the start.
  static std::size_t s_footprint = 0;
  static std::size_t s_area = 0;
  s_footprint = footprintAt - c;
  s_area = areaAt - c;
  SEntity* other = Make(30, 40);
  struct SCase {
    const char* what;
    void (*spoil)(std::vector<BYTE>&, std::size_t c, std::size_t f);
    DWORD code;
  };
  const SCase cases[] = {
      {"part asleep a whole turn", [](auto& b, std::size_t c, std::size_t) { b[c] = 30; }, 0},
      {"part asleep one past", [](auto& b, std::size_t c, std::size_t) { b[c] = 31; }, XXX_E_BADFORMAT},
      {"Follow asleep one past", [](auto& b, std::size_t c, std::size_t) { b[c + 5] = 31; }, XXX_E_BADFORMAT},
      {"1,001 waiters", [](auto& b, std::size_t c, std::size_t) { b[c + 10] = 0xE9, b[c + 11] = 0x03; },
       XXX_E_BADFORMAT},
      {"footprint shrunk", [](auto& b, std::size_t c, std::size_t) { b[c + s_footprint] = 3; }, 0},
      {"footprint lifted, its own shape in the grid",
       [](auto& b, std::size_t c, std::size_t) { b[c + s_footprint] = 4; }, 0},
      {"footprint byte 5", [](auto& b, std::size_t c, std::size_t) { b[c + s_footprint] = 5; }, XXX_E_BADFORMAT},
      {"area byte 2", [](auto& b, std::size_t c, std::size_t) { b[c + s_area] = 2; }, XXX_E_BADFORMAT},
      {"no such area", [](auto& b, std::size_t c, std::size_t) { MoveSetU32(b, c + s_area + 1, 100000); },
       XXX_E_BADFORMAT},
      {"kind 3", [](auto& b, std::size_t, std::size_t f) { b[f + 32] = 3; }, XXX_E_BADFORMAT},
      {"state 9", [](auto& b, std::size_t, std::size_t f) { b[f + 37] = 9; }, 0},
      {"state 10", [](auto& b, std::size_t, std::size_t f) { b[f + 37] = 10; }, XXX_E_BADFORMAT},
      {"x at 32767", [](auto& b, std::size_t, std::size_t f) { MoveSetF32(b, f + 70, 32767.0f); }, 0},
      {"x at 32768", [](auto& b, std::size_t, std::size_t f) { MoveSetF32(b, f + 70, 32768.0f); }, XXX_E_BADFORMAT},
      {"goal not a number", [](auto& b, std::size_t, std::size_t f) { MoveSetF32(b, f + 86, std::nanf("")); },
       XXX_E_BADFORMAT},
      {"speed infinite", [](auto& b, std::size_t, std::size_t f) { MoveSetF32(b, f + 78, 1.0f / 0.0f); },
       XXX_E_BADFORMAT},
  };
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<BYTE> bad = bytes;
    k.spoil(bad, c, f);
    EXPECT_EQ(MoveReadCode(other, bad), k.code);
  }
  // The waiters (the part's own, in place of those it has): 1,000 are
  // read; the container's controllers (0 to 27) are named.
  for (const auto& [count, controller, code] :
       {std::tuple{1000, 0, 0u}, std::tuple{1, kMoveWaiterControllers - 1, 0u},
        std::tuple{1, static_cast<int>(kMoveWaiterControllers), XXX_E_BADFORMAT}}) {
    SCOPED_TRACE(count);
    std::vector<BYTE> waiting(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c + 10));
    MovePutU16(waiting, static_cast<WORD>(count));
    for (int i = 0; i < count; ++i) {
      waiting.push_back(static_cast<BYTE>(controller));
      waiting.insert(waiting.end(), 8, 0);
    }
    waiting.insert(waiting.end(), bytes.begin() + static_cast<std::ptrdiff_t>(followAt), bytes.end());
    EXPECT_EQ(MoveReadCode(other, waiting), code);
  }
}

// Read from a game's save, the record's frames may not lie after the save's
// frame (the route's request, the part's last request and position update,
// the area record's four frames), a wait stays within the frame range, the
// flag bytes are 0 or 1 and a stop angle lies within -360 .. 360 unless it is
// the one for none: each at its limit and one past, and a refused record
// leaves the part and its area record as they were.
TEST_F(MoveControllerTest, FramesFlagsAndTheStopAngleOfALoadedRecordAreInRange) {
  const std::vector<BYTE> bytes = WalkingRecord();
  const DWORD now = XxxGetGameServerFrame();
  const std::size_t p = 12 * static_cast<std::size_t>(bytes[kMovePartRecordSize + 1]);
  const std::size_t c = kMovePartRecordSize + 1 + (kMoveContinuingRecordSize - kMoveOrderBytes) + p;
  const std::size_t followAt = c + 12 + 9 * (bytes[c + 10] | (bytes[c + 11] << 8));
  const std::size_t f = followAt + 2 + 9 * (bytes[followAt] | (bytes[followAt + 1] << 8)) + 27 + 13;
  ASSERT_EQ(bytes.size(), f + kAreaRecordFieldsSize);
  struct SCase {
    const char* what;
    std::size_t at;
    int width;  // 4 a word, 1 a byte, 0 a float
    double value;
    DWORD code;
  };
  const double n = now;
  const SCase cases[] = {
      {"order given at the save's frame", 11, 4, n, 0},
      {"order given one after it", 11, 4, n + 1, XXX_E_BADFORMAT},
      {"action state taken one after it", 68, 4, n + 1, XXX_E_BADFORMAT},
      {"route request at the save's frame", 90 + p, 4, n, 0},
      {"route request one after it", 90 + p, 4, n + 1, XXX_E_BADFORMAT},
      {"last request at the save's frame", 203 + p, 4, n, 0},
      {"last request one after it", 203 + p, 4, n + 1, XXX_E_BADFORMAT},
      {"last position at the save's frame", 207 + p, 4, n, 0},
      {"last position one after it", 207 + p, 4, n + 1, XXX_E_BADFORMAT},
      {"wait at the limit", 219 + p, 4, kSavedFrameSpanLimit, 0},
      {"wait one past", 219 + p, 4, kSavedFrameSpanLimit + 1.0, XXX_E_BADFORMAT},
      {"target moves 1", 233 + p, 1, 1, 0},
      {"target moves 2", 233 + p, 1, 2, XXX_E_BADFORMAT},
      {"go on after the fight 2", 347 + p, 1, 2, XXX_E_BADFORMAT},
      {"stop direction 2", 348 + p, 1, 2, XXX_E_BADFORMAT},
      {"stop angle 360", 386 + p, 0, 360.0, 0},
      {"stop angle above 360", 386 + p, 0, 360.0001, XXX_E_BADFORMAT},
      {"stop angle -360", 386 + p, 0, -360.0, 0},
      {"stop angle below -360", 386 + p, 0, -360.0001, XXX_E_BADFORMAT},
      {"stop angle for none", 386 + p, 0, kMoveNoStopAngle, 0},
      {"stop angle not a number", 386 + p, 0, std::nan(""), XXX_E_BADFORMAT},
      {"hurry 2", 402 + p, 1, 2, XXX_E_BADFORMAT},
      {"flight height needed 1", 405 + p, 1, 1, 0},
      {"flight height needed 2", 405 + p, 1, 2, XXX_E_BADFORMAT},
      {"body start at the save's frame", f + 8, 4, n, 0},
      {"body start one after it", f + 8, 4, n + 1, XXX_E_BADFORMAT},
      {"last step one after it", f + 110, 4, n + 1, XXX_E_BADFORMAT},
      {"goal set at the save's frame", f + 114, 4, n, 0},
      {"goal set one after it", f + 114, 4, n + 1, XXX_E_BADFORMAT},
      {"moved back one after it", f + 146, 4, n + 1, XXX_E_BADFORMAT},
  };
  std::vector<DWORD> remap(kLoadRemapSize, 0);
  DWORD* const before = g_pLoadRemap;
  g_pLoadRemap = remap.data();
  SEntity* other = Make(30, 40);
  MovePart* part = Part(other);
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<BYTE> bad = bytes;
    if (k.width == 4)
      MoveSetU32(bad, k.at, static_cast<DWORD>(k.value));
    else if (k.width == 1)
      bad[k.at] = static_cast<BYTE>(k.value);
    else
      MoveSetF32(bad, k.at, static_cast<float>(k.value));
    // What the part holds before the read, to compare after a refusal.
    const LONG points = part->GetPath()->GetPointCount();
    const DWORD actionFrame = part->m_dwActionFrame;
    const DWORD steps = part->StepCount;
    const float stopAngle = part->StopAngle;
    const BYTE state = part->GetState();
    const AreaEntity* r = AArea::GetRecord(other);
    ASSERT_NE(r, nullptr);
    const float x = r->Position[0];
    const DWORD goal = r->dwGoalFrame;
    const DWORD code = MoveReadCode(other, bad);
    EXPECT_EQ(code, k.code);
    if (code == 0) continue;
    EXPECT_EQ(part->GetPath()->GetPointCount(), points);
    EXPECT_EQ(part->m_dwActionFrame, actionFrame);
    EXPECT_EQ(part->StepCount, steps);
    EXPECT_EQ(part->StopAngle, stopAngle);
    EXPECT_EQ(part->GetState(), state);
    EXPECT_EQ(AArea::GetRecord(other)->Position[0], x);
    EXPECT_EQ(AArea::GetRecord(other)->dwGoalFrame, goal);
  }
  g_pLoadRemap = before;
}

// A part of a controller read after the Move block (the sight part, which
// waits for its walker's Move part between its looks) waits again once the
// whole container is loaded, for the same Move part; a load that fails
// half-way puts it back waiting as well.
TEST_F(MoveControllerTest, APartOfALaterControllerWaitsForItsMovePartAgainAfterALoad) {
  SEntity* e = Make(20, 20);
  ASSERT_TRUE(g_pCAMove->MoveTo(e, At(40, 30), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
  for (int i = 0; i < 5; ++i) Frame();
  CAttributePart* sight = g_pCASight->GetPart(e);
  ASSERT_NE(sight, nullptr);
  ASSERT_EQ(sight->GetState(), CThinker::WAITING);
  ASSERT_EQ(sight->GetAwaited(), Part(e));
  const std::vector<BYTE> saved = CAttributeTestWorld::Save(w->Main());
  sight->Activate();
  ASSERT_EQ(CAttributeTestWorld::Load(w->Main(), saved, 3), 0u);
  EXPECT_EQ(sight->GetState(), CThinker::WAITING);
  EXPECT_EQ(sight->GetAwaited(), Part(e));
  EXPECT_EQ(CAttributeTestWorld::Save(w->Main()), saved);
  // Cut in the Die block (after the Sight block): the load fails, the
  // parts are put back as they were.
  const std::vector<BYTE> cut(saved.begin(), saved.end() - 40);
  EXPECT_EQ(CAttributeTestWorld::Load(w->Main(), cut, 3), XXX_E_STREAMREAD);
  EXPECT_EQ(sight->GetState(), CThinker::WAITING);
  EXPECT_EQ(sight->GetAwaited(), Part(e));
}

// Read as a block of a loaded game, a damaged area record leaves the
// unit's record as it was; a whole one is taken over.
TEST_F(MoveControllerTest, ALoadedBlockTakesTheAreaRecordOnlyWhenItIsWhole) {
  SEntity* e = Make(20, 20);
  ASSERT_TRUE(g_pCAMove->MoveTo(e, At(40, 30), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
  for (int i = 0; i < 5; ++i) Frame();
  CWorldStream writer(1);
  g_pCAMove->SerializeBlock(writer, true);
  const std::vector<BYTE> block = writer.GetBuffer();
  const AreaEntity saved = *AArea::GetRecord(e);
  ASSERT_EQ(saved.ucState, eAction);
  g_pCAMove->Halt(e);
  AArea::GetRecord(e)->SetIdle();
  const AreaEntity halted = *AArea::GetRecord(e);
  // The block: the id, the record, the 8 bytes of its end.
  const std::size_t f = block.size() - 8 - kMoveAreaRecordSize + 12;
  std::vector<BYTE> bad = block;
  bad[f + 32] = 3;
  CWorldStream badReader(3, bad.data(), bad.size());
  EXPECT_EQ(MoveCodeOf([&] { g_pCAMove->SerializeBlock(badReader, true); }), XXX_E_BADFORMAT);
  EXPECT_EQ(AArea::GetRecord(e)->ucState, halted.ucState);
  EXPECT_EQ(std::memcmp(AArea::GetRecord(e)->Speed, halted.Speed, sizeof halted.Speed), 0);
  CWorldStream reader(3, block.data(), block.size());
  g_pCAMove->SerializeBlock(reader, true);
  const AreaEntity* loaded = AArea::GetRecord(e);
  EXPECT_EQ(loaded->ucState, eAction);
  EXPECT_EQ(std::memcmp(loaded->Position, saved.Position, sizeof saved.Position), 0);
  EXPECT_EQ(std::memcmp(loaded->Speed, saved.Speed, sizeof saved.Speed), 0);
  EXPECT_EQ(std::memcmp(loaded->Target, saved.Target, sizeof saved.Target), 0);
  EXPECT_EQ(loaded->dwGoalFrame, saved.dwGoalFrame);
  EXPECT_EQ(loaded->pOwner, e);
  EXPECT_TRUE(g_pCAMove->IsMoving(e));
}

// A walker saved while it attacks: the grid holds its lifted footprint. A
// loaded block gives the footprint back lifted where it stood, and
// unlocked the walker stands as the one that was never saved.
TEST_F(MoveControllerTest, ALoadedBlockGivesALiftedFootprintBack) {
  SEntity* e = Make(20, 20);
  CSquareBasePart* square = g_pCASquareBase->GetSquareBasePart(e);
  const auto* onMap = static_cast<const SOnMapData*>(e->apData[ED_ONMAP]);
  ASSERT_NE(square, nullptr);
  ASSERT_NE(onMap, nullptr);
  CWorldStream standing(1);
  g_pCAMove->SerializeBlock(standing, true);
  g_pAArea->LockForAttack(e);
  ASSERT_EQ(square->m_ucState, kSquareBaseLifted);
  const LONG liftedCells = onMap->iCellCount;
  const MapPos liftedAt = onMap->mpStored;
  const MapPos own = e->mpPos;
  CWorldStream writer(1);
  g_pCAMove->SerializeBlock(writer, true);
  const std::vector<BYTE> block = writer.GetBuffer();
  // The footprint byte: placed, lifted.
  const std::size_t footprintAt = block.size() - 8 - kMoveAreaRecordSize - 1 - 27;
  EXPECT_EQ(block[footprintAt], 1 + kSquareBaseLifted);
  // The uninterrupted walker, unlocked.
  g_pAArea->Unlock(e);
  ASSERT_EQ(square->m_ucState, kSquareBaseNormal);
  const LONG normalCells = onMap->iCellCount;
  const MapPos normalAt = onMap->mpStored;
  const CellPos normalCell = e->spPos;
  ASSERT_NE(normalCells, liftedCells);
  // Loaded into it as it stands now.
  CWorldStream reader(3, block.data(), block.size());
  g_pCAMove->SerializeBlock(reader, true);
  EXPECT_EQ(square->m_ucState, kSquareBaseLifted);
  EXPECT_EQ(onMap->iCellCount, liftedCells);
  EXPECT_TRUE(onMap->mpStored.Equals(liftedAt));
  // The entity keeps its own position (the entity record gives it back
  // in a loaded game).
  EXPECT_TRUE(e->mpPos.Equals(own));
  EXPECT_EQ(e->spPos.x, normalCell.x);
  g_pAArea->Unlock(e);
  EXPECT_EQ(square->m_ucState, kSquareBaseNormal);
  EXPECT_EQ(onMap->iCellCount, normalCells);
  EXPECT_TRUE(onMap->mpStored.Equals(normalAt));
  EXPECT_EQ(e->spPos.x, normalCell.x);
  EXPECT_EQ(e->spPos.y, normalCell.y);
  // A block saved while it stood normal takes a lifted walker back to its
  // normal footprint (as the load that puts a failed one back does).
  g_pAArea->LockForAttack(e);
  ASSERT_EQ(square->m_ucState, kSquareBaseLifted);
  CWorldStream back(3, standing.GetBuffer().data(), standing.GetBuffer().size());
  g_pCAMove->SerializeBlock(back, true);
  EXPECT_EQ(square->m_ucState, kSquareBaseNormal);
  EXPECT_EQ(onMap->iCellCount, normalCells);
  EXPECT_TRUE(onMap->mpStored.Equals(normalAt));
  // A lifted footprint is refused for a walker whose shape cannot be
  // lifted; a shrunk one is taken.
  const std::vector<BYTE> record(block.begin() + 8, block.end() - 8);
  w->World().Type(TT_SOLDIER).SquareBaseShell->cSizeId = 2;
  SEntity* large = Make(40, 40);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(MoveReadCode(large, record), XXX_E_BADFORMAT);
  std::vector<BYTE> shrunk = record;
  shrunk[footprintAt - 8] = 1 + kSquareBaseShrunk;
  EXPECT_EQ(MoveReadCode(large, shrunk), 0u);
}

// A walker that moved on while it attacks: its footprint was placed again
// with its own shape, though its square base stays lifted. A loaded block
// gives the grid that footprint (not the lifted one), and unlocked the
// walker stands as the one that was never saved.
TEST_F(MoveControllerTest, ALoadedBlockKeepsTheFootprintOfAWalkerThatMovedOnLifted) {
  SEntity* e = Make(20, 20);
  CSquareBasePart* square = g_pCASquareBase->GetSquareBasePart(e);
  const auto* onMap = static_cast<const SOnMapData*>(e->apData[ED_ONMAP]);
  ASSERT_NE(square, nullptr);
  ASSERT_NE(onMap, nullptr);
  const LONG ownCells = onMap->iCellCount;
  g_pAArea->LockForAttack(e);
  ASSERT_EQ(square->m_ucState, kSquareBaseLifted);
  const LONG liftedCells = onMap->iCellCount;
  ASSERT_NE(liftedCells, ownCells);
  // The move step places the footprint at the walker's next cell, with
  // the shape the grid registers.
  MapPos next = onMap->mpStored;
  next.sp.x = static_cast<SHORT>(next.sp.x + 2);
  next.fp.x += 2.25f;
  g_pCASquareBase->RemoveFootprintNoFlush(e);
  g_pCASquareBase->PlaceFootprint(e, next);
  ASSERT_EQ(square->m_ucState, kSquareBaseLifted);
  ASSERT_EQ(onMap->iCellCount, ownCells);
  CWorldStream writer(1);
  g_pCAMove->SerializeBlock(writer, true);
  const std::vector<BYTE> block = writer.GetBuffer();
  const std::size_t footprintAt = block.size() - 8 - kMoveAreaRecordSize - 1 - 27;
  EXPECT_EQ(block[footprintAt], 1 + kSquareBaseLiftedOwnShape);
  // The uninterrupted walker, unlocked.
  g_pAArea->Unlock(e);
  ASSERT_EQ(square->m_ucState, kSquareBaseNormal);
  const LONG afterCells = onMap->iCellCount;
  const MapPos afterAt = onMap->mpStored;
  const CellPos afterCell = e->spPos;
  // Lifted again where it stands, then loaded: the grid holds its own
  // shape at the saved cell, the square base stays lifted.
  g_pAArea->LockForAttack(e);
  ASSERT_EQ(onMap->iCellCount, liftedCells);
  CWorldStream reader(3, block.data(), block.size());
  g_pCAMove->SerializeBlock(reader, true);
  EXPECT_EQ(square->m_ucState, kSquareBaseLifted);
  EXPECT_EQ(onMap->iCellCount, ownCells);
  EXPECT_TRUE(onMap->mpStored.Equals(next));
  EXPECT_EQ(onMap->mpStored.fp.x, next.fp.x);
  EXPECT_EQ(square->GetFootprintKind(), kSquareBaseLiftedOwnShape);
  g_pAArea->Unlock(e);
  EXPECT_EQ(square->m_ucState, kSquareBaseNormal);
  EXPECT_EQ(onMap->iCellCount, afterCells);
  EXPECT_TRUE(onMap->mpStored.Equals(afterAt));
  EXPECT_EQ(e->spPos.x, afterCell.x);
  EXPECT_EQ(e->spPos.y, afterCell.y);
}

// A part saved asleep wakes after the frames it had left, not after its
// whole sleep again.
TEST_F(MoveControllerTest, ALoadedSleeperWakesWhenItWould) {
  SEntity* e = Make(20, 20);
  MovePart* part = Part(e);
  part->Sleep(12);
  for (int i = 0; i < 7; ++i) Frame();
  ASSERT_EQ(part->GetState(), CThinker::SLEEP);
  CWorldStream writer(1);
  g_pCAMove->SerializeBlock(writer, true);
  part->SetIdle();
  CWorldStream reader(3, writer.GetBuffer().data(), writer.GetBuffer().size());
  g_pCAMove->SerializeBlock(reader, true);
  int frames = 0;
  while (part->GetState() == CThinker::SLEEP && frames < 40) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(frames, 5);
}

// A loaded record of another kind than the list it stands in (an air
// record for a walker, its area not named) moves into its area's list of
// that kind, and the entity follows it.
TEST_F(MoveControllerTest, ALoadedRecordOfAnotherKindMovesIntoItsList) {
  SEntity* e = Make(20, 20);
  CWorldStream writer(1);
  g_pCAMove->SerializeBlock(writer, true);
  std::vector<BYTE> block = writer.GetBuffer();
  const std::size_t area = block.size() - 8 - kMoveAreaRecordSize;
  MoveSetU32(block, area, 0xFFFFFFFFu);
  block[area + 12 + 32] = kAreaRecordAir;
  CWorldArea* owner = AArea::GetRecord(e)->pOwnerArea;
  CWorldStream reader(3, block.data(), block.size());
  g_pCAMove->SerializeBlock(reader, true);
  const AreaEntity* record = AArea::GetRecord(e);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->ucKind, kAreaRecordAir);
  EXPECT_EQ(record->pOwnerArea, owner);
  ASSERT_EQ(owner->m_AirUnits.GetCount(), 1);
  EXPECT_EQ(owner->m_AirUnits.GetAt(0), record);
  EXPECT_EQ(AreaRecordListIndex(*record), 0u);
  // It saves again.
  CWorldStream again(1);
  g_pCAMove->SerializeBlock(again, true);
  EXPECT_EQ(again.GetBuffer().size(), block.size());
}

}  // namespace
