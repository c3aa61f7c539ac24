// What the move machine asks of the other controllers: garrisoned units and
// hosts refused, sites not started kept as targets, hosts on the way
// entered, stuck and wayless attacks ended, targeting and reveal woken on
// arrival, sight marked again after a teleport, and the command
// controller's busy test for pinned units.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "world/areas/AreaEntity.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/AttackPath.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/sight/SightController.h"
#include "world/attributes/sight/SightPart.h"
#include "world/entities/Entity.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

// The attack tests' game (armed soldiers, every player the others' enemy,
// everything visible) where soldiers can enter hosts and buildings of every
// player take four of them.
struct MoveCallsTest : ::testing::Test {
  void SetUp() override {
    g = std::make_unique<CAttackTestGame>();
    for (int player = -1; player < kTestPlayerCount; ++player) {
      SEntityType* soldier = player < 0 ? &g->w.World().Type(TT_SOLDIER) : GetPlayerEntityType(TT_SOLDIER, player);
      SEntityType* building = player < 0 ? &g->w.World().Type(TT_BUILDING) : GetPlayerEntityType(TT_BUILDING, player);
      if (soldier != nullptr && soldier->GarrisonShell == nullptr) {
        soldier->GarrisonShell = std::make_unique<GarrisonShell>();
        soldier->GarrisonShell->cOccupiedSpace = 1;
      }
      if (building != nullptr && building->OnGarrisonShell != nullptr) {
        building->OnGarrisonShell->cEnterTypeFlags = kHostEnterSize0;
        building->OnGarrisonShell->cNumMaxGarrisoner = 4;
      }
    }
    g->Arm(TT_SOLDIER, {g->Shell(7001, 1.0f)});
    g->w.SetFrame(100);
  }
  void TearDown() override {
    m_Way.reset();
    g.reset();
  }

  SEntity* Place(WORD type, SHORT x, SHORT y, BYTE owner = 1) { return g->Place(type, x, y, owner); }
  Complexid At(SHORT x, SHORT y) { return g->w.World().CellTarget(x, y); }
  static Complexid Of(const SEntity* entity) {
    Complexid target;
    target.AssignEntity(entity);
    return target;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) g->w.Server()->Think();
  }
  static MovePart* Part(const SEntity* e) { return g_pCAMove->GetMovePart(e); }
  static bool EnterAtOnce(SEntity* e, SEntity* host) {
    return g_pCAGarrison->EnterHost(e, host, kGarrisonKindOrdinary, kGarrisonFlagAtOnce, 0, nullptr, nullptr, nullptr,
                                    0, 0);
  }
  // The part blocked with an arrived area record, b frames after its last
  // position update.
  static void BlockFor(SEntity* e, DWORD b) {
    MovePart* part = Part(e);
    part->GetPath()->m_bFinalBreakpoint = 0;
    AreaEntity* area = AArea::GetRecord(e);
    area->ucState = eArrived;
    area->NumStopping = 3;
    area->dwGoalFrame = 0;
    part->LastPositionFrame = XxxGetGameServerFrame() - b;
  }
  // A way along row 20 through the cells before, the host (a tunnel's way
  // through) and the cells after.
  CAttackPath* WayThrough(SEntity* e, SEntity* host, std::initializer_list<SHORT> before,
                          std::initializer_list<SHORT> after) {
    m_Way = std::make_unique<CAttackPath>(e);
    SPathPoint point;
    point.id = g->w.World().MapEntity()->Id;
    point.y = 20;
    for (SHORT x : before) {
      point.x = x;
      EXPECT_TRUE(m_Way->AppendPoint(point));
    }
    SPathPoint through;
    through.id = host->Id;
    through.x = kPathBlockerCell;
    EXPECT_TRUE(m_Way->AppendPoint(through));
    for (SHORT x : after) {
      point.x = x;
      EXPECT_TRUE(m_Way->AppendPoint(point));
    }
    return m_Way.get();
  }
  // An ordered attack of e on the victim, as the attack order leaves it.
  static void OrderAttack(SEntity* e, SEntity* victim) {
    const Complexid target = Of(victim);
    CAAttack::GetAttackPart(e)->m_pTarget->SetTarget(&target, kAttackOrdered, 0, nullptr);
    ASSERT_TRUE(CAAttack::IsOrderedAttack(e));
  }

  std::unique_ptr<CAttackTestGame> g;
  std::unique_ptr<CAttackPath> m_Way;
};

TEST_F(MoveCallsTest, GarrisonedUnitsNeitherMoveNorAreMovedTo) {
  SEntity* host = Place(TT_BUILDING, 30, 30);
  SEntity* inside = Place(TT_SOLDIER, 26, 30);
  SEntity* other = Place(TT_SOLDIER, 20, 20);
  ASSERT_TRUE(EnterAtOnce(inside, host));
  ASSERT_TRUE(g_pCAGarrison->IsGarrisonedIn(inside, nullptr));
  // Inside, it is out of the areas: a walk to it goes to where it went in.
  ASSERT_EQ(inside->pAreaEntity, nullptr);
  EXPECT_FALSE(g_pCAMove->MoveTo(inside, At(40, 40), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
  ASSERT_TRUE(g_pCAMove->MoveTo(other, Of(inside), eTypeFollow, 0, nullptr, 0.0f, 0.0f));
  EXPECT_EQ(Part(other)->GetMoveTarget()->target.kind, Complexid::KIND_MAPPOS);
  g_pCAMove->Stop(other);
  // Standing in the areas again while it still counts as inside (as after
  // the host let it out, before its own step): it neither walks nor is
  // walked after.
  g_pAArea->PlaceEntity(inside, inside->pType);
  ASSERT_NE(inside->pAreaEntity, nullptr);
  EXPECT_FALSE(g_pCAMove->MoveTo(inside, At(40, 40), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
  EXPECT_TRUE(g_pCAMove->IsIdle(inside));
  EXPECT_FALSE(g_pCAMove->MoveTo(other, Of(inside), eTypeFollow, 0, nullptr, 0.0f, 0.0f));
  // Out, it walks and is walked after as any other unit.
  Frames(1);
  ASSERT_TRUE(g_pCAGarrison->LeaveHost(inside, kGarrisonFlagAtOnce));
  ASSERT_FALSE(g_pCAGarrison->IsGarrisonedIn(inside, nullptr));
  EXPECT_TRUE(g_pCAMove->MoveTo(other, Of(inside), eTypeFollow, 0, nullptr, 0.0f, 0.0f));
  EXPECT_TRUE(g_pCAMove->MoveTo(inside, At(40, 40), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
}

TEST_F(MoveCallsTest, ASiteNotStartedStaysTheTargetAndIsApproachedToItsEdge) {
  SEntity* site = g->w.World().Manager().CreateBuildSite(3, g->w.World().MapEntity(), CellPos{40, 20, 0}.ToFloat(),
                                                         TT_TOWER, 1, nullptr);
  ASSERT_NE(site, nullptr);
  ASSERT_TRUE(g_pCAOnBuild->IsSiteNotStarted(site));
  SEntity* e = Place(TT_SOLDIER, 20, 20);
  ASSERT_TRUE(g_pCAMove->MoveTo(e, Of(site), eTypeBuild, 0, nullptr, 0.0f, 0.0f));
  const MoveTarget* mt = Part(e)->GetMoveTarget();
  // The site itself, reached when the builder touches it (range 0, where a
  // building is reached half a cell away).
  EXPECT_EQ(mt->target.kind, Complexid::KIND_ENTITY);
  EXPECT_EQ(mt->target.GetEntity(), site);
  EXPECT_EQ(mt->MaxRange, 0.0f);
  // Once the path's last stretch leads to it, the walker stops the site's
  // ground radius (and its own radius) away from its centre.
  const float ground = site->pType->SquareBaseShell->fGroundRadius;
  bool checked = false;
  for (int i = 0; i < 80 && !checked && !g_pCAMove->IsIdle(e); ++i) {
    Frames(1);
    const CAttackPath* path = Part(e)->GetPathIfAny();
    if (path == nullptr || path->m_bFinalBreakpoint == 0 || path->m_bSuccess == 0) continue;
    const AreaEntity* area = AArea::GetRecord(e);
    if (area->Target[0] != site->fpCenterPos.x) continue;
    // The record's stop offset (its speed limit taken off) keeps at least
    // the ground radius; without it the walker would aim at the centre.
    EXPECT_GE(area->MaxRange, ground);
    checked = true;
  }
  EXPECT_TRUE(checked) << "the walk reached the last stretch";
}

TEST_F(MoveCallsTest, AnOrderedAttackWithoutAWayEndsAndSoDoesItsMove) {
  SEntity* e = Place(TT_SOLDIER, 20, 20);
  SEntity* victim = Place(TT_SOLDIER, 24, 20, 2);
  OrderAttack(e, victim);
  // A way of one point to the victim, kept by the path request of the
  // path-finding state (same start, same target).
  MovePart* part = Part(e);
  CAttackPath one(e);
  SPathPoint point;
  point.id = g->w.World().MapEntity()->Id;
  point.x = 21;
  point.y = 20;
  ASSERT_TRUE(one.AppendPoint(point));
  part->GotoTarget(Of(victim), eTypeAttack, 0, &one, 0.0f, 1.0f);
  ASSERT_EQ(part->GetPath()->GetPointCount(), 1);
  part->SetActionState(CAMove::eThinkPathFinding);
  part->Step();
  EXPECT_FALSE(CAAttack::HasTarget(e));
  EXPECT_TRUE(g_pCAMove->IsIdle(e));
}

TEST_F(MoveCallsTest, AHostOnTheWayTakesTheWalkerIn) {
  SEntity* host = Place(TT_BUILDING, 30, 20);
  SEntity* e = Place(TT_SOLDIER, 20, 20);
  ASSERT_TRUE(g_pCAMove->MoveTo(e, At(40, 20), eTypeMoveCommand, kMoveFlagReportFinish | kMoveFlagOrdered,
                                WayThrough(e, host, {22, 26}, {36, 40}), 0.0f, 0.0f));
  ASSERT_EQ(Part(e)->m_ucActionState, CAMove::eThinkCheckPath);
  Part(e)->Step();
  // The Garrison controller has the walker on its way in (tunnel kind), with
  // the way up to the host and the way on from it.
  EXPECT_EQ(g_pCAGarrison->GetHost(e), host);
  const GarrisonPart* garrison = g_pCAGarrison->GetGarrisonPart(e);
  ASSERT_NE(garrison, nullptr);
  EXPECT_EQ(garrison->GetGarrisonTarget()->type, kGarrisonKindTunnel);
  EXPECT_EQ(garrison->GetGarrisonTarget()->m_dwApproachFlags, kMoveFlagOrdered);
  EXPECT_TRUE(garrison->GetGarrisonTarget()->GetRallyPos().Equals(At(40, 20)));
  EXPECT_EQ(garrison->m_pWayIn->GetPointCount(), 2);
  EXPECT_EQ(garrison->m_pWayOut->GetPointCount(), 2);
  EXPECT_TRUE(g_pCAGarrison->IsGoingToHost(e));
}

TEST_F(MoveCallsTest, AHostThatRefusesEndsTheMoveInFrontOfIt) {
  SEntity* host = Place(TT_BUILDING, 30, 20);
  host->DeadTime = 1;
  SEntity* e = Place(TT_SOLDIER, 20, 20);
  ASSERT_TRUE(g_pCAMove->MoveTo(e, At(40, 20), eTypeMoveCommand, 0, WayThrough(e, host, {22}, {40}), 0.0f, 0.0f));
  Part(e)->Step();
  EXPECT_TRUE(g_pCAMove->IsIdle(e));
  EXPECT_EQ(g_pCAGarrison->GetHost(e), nullptr);
  host->DeadTime = 0;
}

TEST_F(MoveCallsTest, AStuckApproachEndsTheAttackWithTheMove) {
  struct SCase {
    BYTE type;
    DWORD blocked;
    bool arrived;  // the area record stands arrived (else it still steers)
    bool attackEnds;
    bool moveEnds;
  };
  const SCase cases[] = {
      {eTypeAttack, 25, true, true, true},
      {eTypeBuild, 50, true, true, true},
      {eTypeAttack, 24, true, false, false},
      {eTypeMoveCommand, 25, true, false, false},
      // Steering but stuck for 34 frames: the attack ends, the walk goes on.
      {eTypeMoveCommand, 34, false, true, false},
      {eTypeMoveCommand, 33, false, false, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type) * 1000 + static_cast<int>(c.blocked));
    SEntity* e = Place(TT_SOLDIER, 20, 20);
    SEntity* victim = Place(TT_SOLDIER, 44, 44, 2);
    ASSERT_TRUE(g_pCAMove->MoveTo(e, At(40, 40), c.type, 0, nullptr, 0.0f, 0.0f));
    Frames(1);
    ASSERT_EQ(Part(e)->m_ucActionState, CAMove::eThinkMoving);
    OrderAttack(e, victim);
    BlockFor(e, c.blocked);
    if (!c.arrived) AArea::GetRecord(e)->ucState = eAction;
    Part(e)->Step();
    EXPECT_EQ(!CAAttack::HasTarget(e), c.attackEnds);
    EXPECT_EQ(g_pCAMove->IsIdle(e), c.moveEnds);
    g_pCADie->Remove(e, 0);
    g_pCADie->Remove(victim, 0);
    Frames(1);
  }
}

TEST_F(MoveCallsTest, LeavingAMoveWakesTheTargetingAndTheReveal) {
  const BYTE keptSlot = g_ucLocalVisionSlot;
  g_ucLocalVisionSlot = 1;
  SEntity* e = Place(TT_SOLDIER, 20, 20);
  ASSERT_TRUE(g_pCAMove->MoveTo(e, At(30, 20), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
  Frames(1);
  CTargetingThinker* targeting = CAAttack::GetAttackPart(e)->m_pTargetingThinker;
  ASSERT_NE(targeting, nullptr);
  CSightPart* sight = CASight::GetSightPart(e);
  ASSERT_NE(sight, nullptr);
  targeting->SetIdle();
  sight->m_ucFades = 1;
  sight->m_dwFadeInStart = 0;
  sight->m_dwFadeOutEnd = 0;
  Part(e)->SetActionState(CAMove::eThinkArrived);
  Part(e)->Step();
  EXPECT_TRUE(g_pCAMove->IsIdle(e));
  EXPECT_EQ(targeting->GetState(), CThinker::ACTION);
  EXPECT_NE(sight->m_dwFadeInStart, 0u) << "seen by the viewing player: the fade-in starts";
  // Releasing an anchor and leaving a formation wake the targeting too.
  g_pCAMove->SetAnchored(e, true);
  targeting->SetIdle();
  g_pCAMove->SetAnchored(e, false);
  EXPECT_EQ(targeting->GetState(), CThinker::ACTION);
  targeting->SetIdle();
  g_pCAMove->ClearFormation(e);
  EXPECT_EQ(targeting->GetState(), CThinker::ACTION);
  g_ucLocalVisionSlot = keptSlot;
}

TEST_F(MoveCallsTest, AWalkThatGoesOnAfterAPauseUpdatesTheReveal) {
  const BYTE keptSlot = g_ucLocalVisionSlot;
  g_ucLocalVisionSlot = 1;
  SEntity* e = Place(TT_SOLDIER, 20, 20);
  ASSERT_TRUE(g_pCAMove->MoveTo(e, At(40, 20), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
  CSightPart* sight = CASight::GetSightPart(e);
  ASSERT_NE(sight, nullptr);
  // Step frame by frame; a step right after the previous one leaves the
  // reveal alone, the first one after a pause updates it.
  int updates = 0;
  int quiet = 0;
  for (int i = 0; i < 40 && g_pCAMove->IsMoving(e); ++i) {
    const DWORD last = Part(e)->LastPositionFrame;
    sight->m_ucFades = 1;
    sight->m_dwFadeInStart = 0;
    sight->m_dwFadeOutEnd = 0;
    Frames(1);
    if (Part(e)->LastPositionFrame != XxxGetGameServerFrame()) continue;
    if (XxxGetGameServerFrame() - last == 1)
      quiet += sight->m_dwFadeInStart == 0 ? 1 : 0;
    else
      updates += sight->m_dwFadeInStart != 0 ? 1 : 0;
  }
  EXPECT_GE(updates, 1);
  EXPECT_GE(quiet, 1);
  g_ucLocalVisionSlot = keptSlot;
}

TEST_F(MoveCallsTest, ATeleportMarksTheSightAtTheNewPlace) {
  SEntity* e = Place(TT_SOLDIER, 20, 20);
  Frames(2);
  CSightPart* sight = CASight::GetSightPart(e);
  ASSERT_NE(sight, nullptr);
  const Vec3 before = sight->m_vMarkedCentre;
  ASSERT_TRUE(g_pCAMove->MoveTo(e, At(45, 40), eTypeTeleport, 0, nullptr, 0.0f, 0.0f));
  EXPECT_EQ(e->mpPos.sp.x, 45);
  EXPECT_NE(sight->m_vMarkedCentre.x, before.x);
  EXPECT_EQ(sight->m_vMarkedCentre.x, e->fpCenterPos.x);
  EXPECT_EQ(sight->m_vMarkedCentre.y, e->fpCenterPos.y);
}

TEST_F(MoveCallsTest, APinnedUnitIsBusyForCommands) {
  SEntity* e = Place(TT_SOLDIER, 20, 20);
  ASSERT_FALSE(g_pACommand->IsBusy(e));
  g_pCAMove->Pin(e);
  EXPECT_TRUE(g_pACommand->IsBusy(e));
  g_pCAMove->Unpin(e);
  EXPECT_FALSE(g_pACommand->IsBusy(e));
  // Anchored (held by its own order) is not busy.
  g_pCAMove->SetAnchored(e, true);
  EXPECT_FALSE(g_pACommand->IsBusy(e));
}

}  // namespace
