/*
 * Exercises the controller behind g_pAArea and the areas, unit lists and debug page it works with.
 * Most cases run on a fixture that builds a fresh world, makes it current and then adjusts the
 * shells of an entity type before creating entities, because creation places an entity from what
 * its type says at that moment. The checks then follow the links that must agree: the entity's
 * pAreaEntity or pAreaObstacle, the owning area named there, and the counts of that area's lists.
 * A few cases need no placement and work on stack entities, free-standing areas or a bare list
 * instead. Records and obstacles live inside growable lists, so a pointer to one is good only
 * until a removal or a move to another area.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/system/Measure.h"
#include "gamedata/entities/FootprintShells.h"
#include "gamedata/entities/MovementShells.h"
#include "world/areas/AreaDebugPage.h"
#include "world/areas/WorldArea.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/control/tests/ShapePageDoubles.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldStream.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

// Uses a cleared entity that was never placed. The setters must neither create a record nor touch
// anything when pAreaEntity is null, which the check after the four calls confirms before the
// getters run.
TEST(AreaControllerTest, PerEntityOperationsWithoutARecordAreNeutral) {
  CAttributeTestWorld w;
  w.Main()->MakeCurrent();
  ASSERT_NE(g_pAArea, nullptr);
  SEntity entity;
  entity.Clear();
  g_pAArea->SetRadius(&entity, 3.0f);
  g_pAArea->SetPosition(&entity, 1.0f, 2.0f, 3.0f);
  g_pAArea->ClearAccelerations(&entity);
  g_pAArea->SetTurnRate(&entity, 0.5f);
  EXPECT_EQ(entity.pAreaEntity, nullptr);
  // The getters are run twice, for an entity without a record and for a null entity, and must give
  // the same zero, false or null answer. The setters above are only held to the first of these two
  // cases.
  for (const SEntity* e : {static_cast<const SEntity*>(&entity), static_cast<const SEntity*>(nullptr)}) {
    EXPECT_EQ(g_pAArea->GetRadius(e), 0.0f);
    EXPECT_EQ(g_pAArea->GetAirRadius(e), 0.0f);
    EXPECT_FALSE(g_pAArea->IsLocked(e));
    EXPECT_FALSE(g_pAArea->IsIdleLocked(e));
    EXPECT_FALSE(g_pAArea->IsAttackLocked(e));
    EXPECT_FALSE(g_pAArea->IsPassiveMoving(e));
    EXPECT_EQ(g_pAArea->GetVelocity(e).x, 0.0f);
    EXPECT_EQ(g_pAArea->GetVelocity(e).y, 0.0f);
    EXPECT_EQ(g_pAArea->GetEntityData(e), nullptr);
  }
}

// The record is a plain stack object hooked into the entity by hand, so the accessors are shown to
// need nothing but pAreaEntity: no area, no list and no type.
TEST(AreaControllerTest, PerEntityOperationsOnARecord) {
  CAttributeTestWorld w;
  w.Main()->MakeCurrent();
  SEntity entity;
  entity.Clear();
  AreaEntity record;
  record.fAcceleration = 0.2f;
  record.fBraking = 0.3f;
  // The two speed components differ in size and sign, so an accessor that swaps the axes is
  // noticed. Both are exact in binary, which lets the check below compare without a tolerance.
  record.Speed[0] = 0.25f;
  record.Speed[1] = -0.5f;
  entity.pAreaEntity = &record;
  g_pAArea->SetRadius(&entity, 1.25f);
  g_pAArea->SetPosition(&entity, 1.0f, 2.0f, 3.0f);
  g_pAArea->ClearAccelerations(&entity);
  g_pAArea->SetTurnRate(&entity, 0.5f);
  EXPECT_EQ(g_pAArea->GetRadius(&entity), 1.25f);
  EXPECT_EQ(record.Position[0], 1.0f);
  EXPECT_EQ(record.Position[1], 2.0f);
  EXPECT_EQ(record.fHeight, 3.0f);
  EXPECT_EQ(record.fAcceleration, 0.0f);
  EXPECT_EQ(record.fBraking, 0.0f);
  EXPECT_EQ(record.fTurnRate, 0.5f);
  EXPECT_EQ(g_pAArea->GetVelocity(&entity).y, -0.5f);
  struct Case {
    BYTE state;
    bool locked;
    bool idleLocked;
    bool attackLocked;
    bool passive;
  };
  // IsLocked is the union of the two narrower questions: it is true for eIdleLocked and for
  // eIdleAttackLocked, while IsIdleLocked and IsAttackLocked accept one of them apiece. Passive
  // moving counts as no lock at all.
  const Case cases[] = {
      {eIdle, false, false, false, false},         {eIdleLocked, true, true, false, false},
      {eIdleAttackLocked, true, false, true, false}, {ePassiveMoving, false, false, false, true},
  };
  for (const Case& c : cases) {
    record.ucState = c.state;
    EXPECT_EQ(g_pAArea->IsLocked(&entity), c.locked) << int{c.state};
    EXPECT_EQ(g_pAArea->IsIdleLocked(&entity), c.idleLocked) << int{c.state};
    EXPECT_EQ(g_pAArea->IsAttackLocked(&entity), c.attackLocked) << int{c.state};
    EXPECT_EQ(g_pAArea->IsPassiveMoving(&entity), c.passive) << int{c.state};
  }
  // The record is declared after the entity and is therefore destroyed first, so the link is cut
  // while the record still exists.
  entity.pAreaEntity = nullptr;
}

// The test world with the areas of its main map built before anything is
// created, so that creation places the entities in them.
struct AreaPlacementTest : ::testing::Test {
  static void SetUpTestSuite() { EnsureShapeTable(); }
  // Runs before each test of the fixture. MakeCurrent has to come before any use of g_pAArea, and
  // the shell values have to be in place before the first Make. The path unit of 0.5 turns up as
  // the speed limit of a soldier's record, which in turn caps its acceleration at 0.3 x 0.5 =
  // 0.15.
  void SetUp() override {
    w = std::make_unique<CAttributeTestWorld>();
    w->Main()->MakeCurrent();
    w->World().Type(TT_FLYER).SquareBaseShell->fAirRadius = 1.25f;
    w->World().Type(TT_FLYER).cTerrainIndex = 1;
    w->World().Type(TT_SOLDIER).MoveShell->fPathUnitPerFrame = 0.5f;
  }
  // Destroys the world together with its controller, so entity, record and area pointers taken in
  // one test must not outlive it.
  void TearDown() override { w.reset(); }

  SEntityType& Type(WORD index) { return w->World().Type(index); }
  // Goes through the entity manager's normal creation, so the new entity is already in the areas
  // when this returns. Tests that want an entity outside the areas use Spawn of the test world
  // instead and call PlaceEntity themselves.
  SEntity* Make(WORD type, SHORT x, SHORT y, BYTE owner = 1) {
    return w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{x, y, 0}, type, owner, nullptr, 0,
                                               nullptr, 0.0f);
  }
  CWorldArea* AreaAt(float x, float y) { return g_pAArea->FindArea(w->World().Map(), {x, y}); }
  // Obstacles of the entity over every area.
  int CountObstaclesOf(const SEntity* e, bool air) {
    // Scans all areas rather than the one under the entity, so an obstacle left in a neighbouring
    // or wrong area is counted too. Only the address of the entity is compared, never its
    // contents, which is why the count may also be taken after the entity has been released.
    int n = 0;
    CWorldAreaSet& set = g_pAArea->GetAreas();
    for (int i = 0; i < set.GetCount(); ++i) {
      const CAreaObstacleList& list = air ? set.GetAt(i)->m_AirObstacles : set.GetAt(i)->m_GroundObstacles;
      for (int k = 0; k < list.GetCount(); ++k) n += list.GetAt(k)->pEntity == e ? 1 : 0;
    }
    return n;
  }
  void Release(SEntity* e) { w->World().Manager().ReleaseEntitySlot(e); }

  std::unique_ptr<CAttributeTestWorld> w;
};

TEST_F(AreaPlacementTest, TheMapSetUpBuildsTheAreasOfTheMainMap) {
  // 64 x 64 terrain cells: 17 x 17 areas from the map entity's position.
  CWorldAreaSet& set = g_pAArea->GetAreas();
  // The grid has W / 4 + 1 columns, so 64 cells give 64 / 4 + 1 = 17 columns, and likewise 17
  // rows: 289 areas.
  ASSERT_EQ(set.GetCount(), 17 * 17);
  for (int i = 0; i < set.GetCount(); ++i) {
    EXPECT_EQ(set.GetAt(i)->GetMap(), w->World().Map());
    EXPECT_EQ(set.GetAt(i)->GetMapOwner(), w->World().MapEntity());
    EXPECT_EQ(set.GetAt(i)->GetState(), CThinker::IDLE);
    EXPECT_EQ(set.GetAt(i)->GetControl(), g_pAArea);
  }
  // All areas are registered as thinkers, and all of them start in the idle chain, so an untouched
  // map costs no area steps.
  EXPECT_EQ(g_pAArea->GetThinkerCount(), 17u * 17u);
  EXPECT_EQ(g_pAArea->GetIdleChain().GetCount(), 17 * 17);
  // The border obstacles stand around the playable rectangle.
  const SPlayableRect& play = w->World().Map()->m_PlayRect;
  // Looks three units below the low y edge of the playable rectangle. The area there has to exist,
  // since the grid covers the whole map and not just the playable part.
  CWorldArea* edge = AreaAt(10.0f, static_cast<float>(play.y0) - 3.0f);
  ASSERT_NE(edge, nullptr);
  EXPECT_GT(edge->m_GroundObstacles.GetCount(), 0);
}

// Which list takes an entity depends on its type: units get a record, while static entities get
// one obstacle for each radius above zero, and none when both are zero. The radii that matter here
// are set before the first Make.
TEST_F(AreaPlacementTest, CreationPutsEachKindIntoItsListOrNowhere) {
  Type(TT_BUILDING).SquareBaseShell->fGroundRadius = 1.5f;
  Type(TT_BUILDING).SquareBaseShell->fAirRadius = 2.5f;
  Type(TT_TREE).SquareBaseShell->fAirRadius = 0.0f;
  Type(TT_GOLDMINE).SquareBaseShell->fGroundRadius = 0.0f;
  Type(TT_GOLDMINE).SquareBaseShell->fAirRadius = 0.0f;
  struct Case {
    WORD type;
    int ground, air, groundObstacles, airObstacles;
    bool record;
  };
  const Case cases[] = {
      {TT_SOLDIER, 1, 0, 0, 0, true},       // a ground unit
      {TT_FLYER, 0, 1, 0, 0, true},         // an air unit
      {TT_BUILDING, 0, 0, 1, 1, false},     // both radii: two obstacles
      {TT_TREE, 0, 0, 1, 0, false},         // the ground radius only
      {TT_GOLDMINE, 0, 0, 0, 0, false},     // no radius at all
  };
  // The step of 9 is larger than the 8 units of a square, so consecutive entities do not share an
  // area and the unit counts below belong to one entity alone.
  SHORT x = 20;
  for (const Case& c : cases) {
    SEntity* e = Make(c.type, x, 20);
    ASSERT_NE(e, nullptr) << c.type;
    // The area is looked up at the position the controller itself uses for the entity, not at the
    // cell passed to Make, because the two need not be the same point.
    CWorldArea* area = AreaAt(AArea::GetAreaPosition(e).x, AArea::GetAreaPosition(e).y);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->m_GroundUnits.GetCount(), c.ground) << c.type;
    EXPECT_EQ(area->m_AirUnits.GetCount(), c.air) << c.type;
    EXPECT_EQ(CountObstaclesOf(e, false), c.groundObstacles) << c.type;
    EXPECT_EQ(CountObstaclesOf(e, true), c.airObstacles) << c.type;
    EXPECT_EQ(e->pAreaEntity != nullptr, c.record) << c.type;
    // An entity has a single pAreaObstacle but may own two obstacles. For the building with both
    // radii the link has to name the ground one, so the kind is checked and not just that the
    // pointer is set.
    if (c.groundObstacles > 0) {
      const auto* obstacle = static_cast<const CAreaObstacle*>(e->pAreaObstacle);
      ASSERT_NE(obstacle, nullptr);
      EXPECT_EQ(obstacle->ucKind, kObstacleKindGround);
      EXPECT_EQ(obstacle->pOwner, area);
    }
    // Releasing the entity has to empty the areas as well. From here on e serves only as an
    // address to search the lists for, since its slot has been given back.
    Release(e);
    EXPECT_EQ(area->m_GroundUnits.GetCount() + area->m_AirUnits.GetCount(), 0) << c.type;
    EXPECT_EQ(CountObstaclesOf(e, false) + CountObstaclesOf(e, true), 0) << c.type;
    x = static_cast<SHORT>(x + 9);
  }
}

TEST_F(AreaPlacementTest, AUnitRecordIsSetUpFromItsType) {
  Type(TT_SOLDIER).MoveShell->fAcceleration = 100.0f;  // 0.1 per step: kept below 0.3 x 0.5
  Type(TT_SOLDIER).MoveShell->fBreakAcceleration = 4.0f;
  Type(TT_SOLDIER).MoveShell->fTurnRate = 0.2f;
  Type(TT_SOLDIER).fEntityHeight = 3.0f;
  SEntity* e = Make(TT_SOLDIER, 30, 30);
  AreaEntity* r = AArea::GetRecord(e);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ucState, eIdle);
  EXPECT_EQ(r->pOwner, e);
  // A new record stands at the entity's centre and has that same point as its target, so a fresh
  // unit has nowhere to go until it is ordered to move.
  EXPECT_EQ(r->Position[0], e->fpCenterPos.x);
  EXPECT_EQ(r->Target[1], e->fpCenterPos.y);
  EXPECT_EQ(r->Radius, 1.0f);
  EXPECT_EQ(r->fLockedRadius, 1.5f);
  EXPECT_EQ(r->fEnemyRadius, 0.5f);
  EXPECT_EQ(r->fSpeedLimit, 0.5f);
  EXPECT_EQ(r->fAcceleration, 0.001f * 100.0f);
  EXPECT_EQ(r->fBraking, 4.0f);
  EXPECT_EQ(r->fTurnRate, 0.0f);  // a ground unit turns without it
  // The record's height is the top of the unit: the z of its centre plus the entity height of 3
  // from the type.
  EXPECT_EQ(r->fHeight, e->fpCenterPos.z + 3.0f);
  EXPECT_EQ(r->NumStopping, 1u);
  EXPECT_EQ(r->FormationStop, 1);
  EXPECT_EQ(r->fGravityStep, -0.025f);
  // GetEntityData answers null even though the record exists. Code that wants the record has to
  // use GetRecord or pAreaEntity.
  EXPECT_EQ(g_pAArea->GetEntityData(e), nullptr);
}

TEST_F(AreaPlacementTest, NothingIsPlacedTwiceOrWithoutAnAreaOrWithoutAnOffset) {
  SEntity* e = Make(TT_SOLDIER, 30, 30);
  AreaEntity* first = AArea::GetRecord(e);
  ASSERT_NE(first, nullptr);
  // A second placement must leave the first record alone. A second record in the list would steer
  // the same unit twice, and the entity could point to just one of them.
  g_pAArea->PlaceEntity(e, e->pType);
  EXPECT_EQ(AArea::GetRecord(e), first);
  EXPECT_EQ(first->pOwnerArea->m_GroundUnits.GetCount(), 1);
  // A unit whose centre is its position stays out.
  SEntity* plain = w->Spawn(TT_SOLDIER, 40, 40);
  // Copying the position over the centre removes the offset between the two, and PlaceEntity then
  // declines to make a record.
  plain->fpCenterPos = plain->fpPos;
  g_pAArea->PlaceEntity(plain, plain->pType);
  EXPECT_EQ(plain->pAreaEntity, nullptr);
  // Where no area is, nothing happens.
  SEntity* far = w->Spawn(TT_SOLDIER, 40, 40);
  // The 17 columns of 8 units end 136 units from the map entity's position, so 500.5 lies in no
  // area. PlaceEntity has to leave the link null, and the ReleaseEntityData that follows has to
  // accept an entity that was never placed.
  far->fpCenterPos = {500.5f, 500.5f, 0.0f};
  g_pAArea->PlaceEntity(far, far->pType);
  EXPECT_EQ(far->pAreaEntity, nullptr);
  g_pAArea->ReleaseEntityData(far);
  EXPECT_EQ(far->pAreaEntity, nullptr);
}

// A footprint whose sides differ cannot be covered by one circle, so it leaves one ground obstacle
// for each cell of the shape and none in the air lists. No single obstacle stands for the entity
// then, so pAreaObstacle stays null and removal has to find the cells by their entity.
TEST_F(AreaPlacementTest, ANonSquareFootprintLeavesOneObstaclePerCellAndTakesThemAlong) {
  SquareBaseShell& shell = *Type(TT_BUILDING).SquareBaseShell;
  shell.cSizeId = 48;  // the special shape of 2 x 3 cells
  struct Case {
    const char* what;
    bool invalidAtRelease;
  };
  const Case cases[] = {{"valid position", false}, {"position no longer valid", true}};
  for (const Case& c : cases) {
    SEntity* e = Make(TT_BUILDING, 22, 14);
    ASSERT_NE(e, nullptr);
    const CSquareBasePart* part = g_pCASquareBase->GetSquareBasePart(e);
    ASSERT_NE(part, nullptr);
    ASSERT_NE(part->GetSizeX(), part->GetSizeY());
    EXPECT_EQ(e->pAreaEntity, nullptr) << c.what;
    EXPECT_EQ(e->pAreaObstacle, nullptr) << c.what;
    EXPECT_EQ(CountObstaclesOf(e, false), part->GetShape()->iNumCells) << c.what;
    EXPECT_EQ(CountObstaclesOf(e, true), 0) << c.what;
    // Moves the cell position off the map behind the controller's back. Release must still remove
    // all the cell obstacles, as any left over would hold a pointer to an entity that is gone.
    if (c.invalidAtRelease) e->mpPos.sp.x = -20;
    Release(e);
    EXPECT_EQ(CountObstaclesOf(e, false), 0) << c.what;
  }
}

TEST_F(AreaPlacementTest, LocksFollowTheirStates) {
  Type(TT_SOLDIER).SquareBaseShell->cSizeId = 1;
  using Op = void (AArea::*)(SEntity*);
  struct Case {
    const char* what;
    BYTE from;
    Op op;
    BYTE to;
    float lockedRadius;  // -1: unchanged
  };
  // Besides -1 for unchanged, -2 in the last column stands for half the footprint's width plus 1,
  // which is known only once the unit exists. The rows also fix what has no effect: LockForAttack
  // on a unit already locked, Unlock on a moving one, and UnlockAttack on a plain lock.
  const Case cases[] = {
      {"Lock", eIdle, &AArea::Lock, eIdleLocked, -2.0f},
      {"LockSmall", eIdle, &AArea::LockSmall, eIdleLocked, 0.5f},
      {"LockForAttack", eIdle, &AArea::LockForAttack, eIdleAttackLocked, -1.0f},
      {"LockForAttack when locked", eIdleLocked, &AArea::LockForAttack, eIdleLocked, -1.0f},
      {"Unlock", eIdleLocked, &AArea::Unlock, eIdle, -1.0f},
      {"Unlock attack lock", eIdleAttackLocked, &AArea::Unlock, eIdle, -1.0f},
      {"Unlock when moving", eAction, &AArea::Unlock, eAction, -1.0f},
      {"UnlockAttack keeps a lock", eIdleLocked, &AArea::UnlockAttack, eIdleLocked, -1.0f},
      {"UnlockAttack", eIdleAttackLocked, &AArea::UnlockAttack, eIdle, -1.0f},
  };
  SEntity* e = Make(TT_SOLDIER, 30, 30);
  AreaEntity* r = AArea::GetRecord(e);
  ASSERT_NE(r, nullptr);
  const float half = g_pCASquareBase->GetHalfSizeX(e);
  for (const Case& c : cases) {
    // The state is forced, so the rows do not depend on one another. The 9 and 7 are marks that
    // none of the operations would produce, which makes an untouched field easy to tell from one
    // that was written again.
    r->ucState = c.from;
    r->fLockedRadius = 9.0f;
    r->Radius = 7.0f;
    (g_pAArea->*c.op)(e);
    EXPECT_EQ(r->ucState, c.to) << c.what;
    const float expected = c.lockedRadius == -2.0f ? half + 1.0f : c.lockedRadius == -1.0f ? 9.0f : c.lockedRadius;
    EXPECT_EQ(r->fLockedRadius, expected) << c.what;
    // Leaving a lock recomputes the radius from the type.
    const bool unlocked = (c.from == eIdleLocked || c.from == eIdleAttackLocked) && c.to == eIdle;
    EXPECT_EQ(r->Radius, unlocked ? 1.0f : 7.0f) << c.what;
  }
  // The record's state is overwritten in each round but the square base part's is not, so this
  // looks at what the whole run of locks and unlocks has left behind.
  EXPECT_EQ(g_pCASquareBase->GetSquareBasePart(e)->m_ucState, kSquareBaseNormal);
}

TEST_F(AreaPlacementTest, RadiiFromTheShells) {
  Type(TT_SOLDIER).SquareBaseShell->fGroundRadius = 7.0f;
  Type(TT_FLYER).SquareBaseShell->fAirRadius = 6.5f;
  SEntity* ground = Make(TT_SOLDIER, 30, 30);
  SEntity* air = Make(TT_FLYER, 34, 30);
  struct Case {
    SEntity* e;
    DWORD flags2;
    float radius;
  };
  // Unit radii are capped at 6: the ground unit's 7 and the flyer's 6.5 both come out as 6. The
  // wide-ground flag replaces the ground radius with a fixed 2 but means nothing for a flyer,
  // which keeps its 6.
  const Case cases[] = {{ground, 0, 6.0f}, {ground, kAreaWideGroundFlag, 2.0f}, {air, 0, 6.0f},
                        {air, kAreaWideGroundFlag, 6.0f}};
  for (const Case& c : cases) {
    c.e->dwFlags2 = c.flags2;
    // Zeroing the radius first makes sure the value checked below comes from this UpdateRadius
    // call and not from creation or the round before.
    AArea::GetRecord(c.e)->Radius = 0.0f;
    g_pAArea->UpdateRadius(c.e);
    EXPECT_EQ(g_pAArea->GetRadius(c.e), c.radius) << c.e->ucLayer << " " << c.flags2;
  }
  // A physics body's radius has no cap.
  AreaEntity body;
  body.pOwner = ground;
  body.ucKind = kAreaRecordPhysics;
  Type(TT_SOLDIER).PhysicsShell = std::make_unique<PhysicsShell>();
  Type(TT_SOLDIER).PhysicsShell->fRadius = 9.0f;
  body.UpdateRadius();
  EXPECT_EQ(body.Radius, 9.0f);
}

// Covers the values a record takes from the move shell: acceleration and braking through
// InitAccelerations, and the turn rate, which is used for air units alone.
TEST_F(AreaPlacementTest, AccelerationsAndTurnRatesFromTheMoveShell) {
  MoveShell& move = *Type(TT_FLYER).MoveShell;
  move.fTurnRate = 0.25f;
  move.fBreakAcceleration = 3.0f;
  SEntity* e = Make(TT_FLYER, 30, 30);
  AreaEntity* r = AArea::GetRecord(e);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->fTurnRate, 0.25f);
  struct Case {
    float limit, shellAcceleration, before, after;
  };
  // 0.001 x the shell's value, none above 0.3 x the limit; a term already
  // set stays.
  const Case cases[] = {
      {1.0f, 200.0f, 0.0f, 0.2f}, {1.0f, 300.0f, 0.0f, 0.3f}, {1.0f, 301.0f, 0.0f, 0.0f}, {1.0f, 200.0f, 0.05f, 0.05f}};
  // Too large an acceleration is dropped, not clipped. With a limit of 1 the ceiling is 0.3, so a
  // shell value of 300 gives 0.3, while 301 would give 0.301 and leaves 0. Braking is filled in
  // for all the rows, including that one.
  for (const Case& c : cases) {
    r->fSpeedLimit = c.limit;
    move.fAcceleration = c.shellAcceleration;
    r->fAcceleration = c.before;
    r->fBraking = 0.0f;
    g_pAArea->InitAccelerations(e);
    EXPECT_FLOAT_EQ(r->fAcceleration, c.after) << c.shellAcceleration << " " << c.before;
    EXPECT_EQ(r->fBraking, 3.0f);
  }
  g_pAArea->ClearAccelerations(e);
  EXPECT_EQ(r->fAcceleration, 0.0f);
  g_pAArea->SetTurnRate(e, 0.0f);
  g_pAArea->ResetTurnRate(e);
  EXPECT_EQ(r->fTurnRate, 0.25f);
  // A ground unit keeps what it has.
  e->ucLayer = 0;
  // The unit now counts as a ground unit, so ResetTurnRate leaves the 0 in place instead of
  // bringing back the shell's 0.25.
  g_pAArea->SetTurnRate(e, 0.0f);
  g_pAArea->ResetTurnRate(e);
  EXPECT_EQ(r->fTurnRate, 0.0f);
}

// RemoveFromAreas has to undo both forms of placement, a unit's record and a building's ground and
// air obstacles, and also clear the entity's links so that neither points into a list it has left.
TEST_F(AreaPlacementTest, RemoveFromAreasTakesRecordAndObstaclesButSparesWorldMovers) {
  Type(TT_BUILDING).SquareBaseShell->fAirRadius = 2.0f;
  SEntity* unit = Make(TT_SOLDIER, 30, 30);
  SEntity* building = Make(TT_BUILDING, 40, 30);
  CWorldArea* area = AArea::GetRecord(unit)->pOwnerArea;
  g_pAArea->RemoveFromAreas(unit);
  g_pAArea->RemoveFromAreas(building);
  EXPECT_EQ(unit->pAreaEntity, nullptr);
  EXPECT_EQ(area->m_GroundUnits.GetCount(), 0);
  EXPECT_EQ(building->pAreaObstacle, nullptr);
  EXPECT_EQ(CountObstaclesOf(building, false) + CountObstaclesOf(building, true), 0);
  // With WorldMove data the entity stays where it is.
  SEntity* mover = Make(TT_SOLDIER, 31, 30);
  int marker = 0;
  // Any non-null pointer marks the entity as having this data; what it points to plays no part
  // here. It is taken out again at the end because marker is a local, and the world is torn down
  // only after the test body has returned.
  mover->apData[ED_WORLDMOVE] = &marker;
  g_pAArea->RemoveFromAreas(mover);
  EXPECT_NE(mover->pAreaEntity, nullptr);
  mover->apData[ED_WORLDMOVE] = nullptr;
}

// Calling ObstaclePush has a side effect on the obstacle's entity: when the record is near enough,
// the current frame is written into the entity's square base part. The push vector itself is not
// looked at here.
TEST_F(AreaPlacementTest, TheObstaclePushNotesTheLastContactInTheSquareBasePart) {
  Type(TT_TREE).SquareBaseShell->fGroundRadius = 1.0f;
  SEntity* tree = Make(TT_TREE, 20, 20);
  ASSERT_NE(tree->pAreaObstacle, nullptr);
  const auto* obstacle = static_cast<const CAreaObstacle*>(tree->pAreaObstacle);
  CSquareBasePart* part = g_pCASquareBase->GetSquareBasePart(tree);
  ASSERT_NE(part, nullptr);
  struct Case {
    float distance;  // from the look-ahead point to the obstacle's centre
    float limit;
    bool contact;
  };
  // D = distance - 0.5 - (1.0 - limit); contact while D <= 1.0, also when
  // the obstacle is too small to push (C < 0.1).
  const Case cases[] = {{2.0f, 0.5f, true}, {2.01f, 0.5f, false}, {1.0f, 0.95f, true}};
  LONG frame = 100;
  // Traced by the formula above: 2.0 - 0.5 - 0.5 = 1.0 is still a contact, 2.01 gives 1.01 and is
  // none, and 1.0 - 0.5 - 0.05 = 0.45 is one. The frame advances and the stamp is zeroed in each
  // round, so an old stamp cannot pass for a new one.
  for (const Case& c : cases) {
    w->SetFrame(++frame);
    part->m_dwLastContactFrame = 0;
    AreaEntity r;
    r.Radius = 0.5f;
    r.fSpeedLimit = c.limit;
    r.Position[0] = obstacle->x - c.distance;
    r.Position[1] = obstacle->y;
    obstacle->pOwner->m_GroundObstacles.ObstaclePush(r);
    EXPECT_EQ(part->m_dwLastContactFrame, c.contact ? static_cast<DWORD>(frame) : 0u) << c.distance;
  }
}

TEST_F(AreaPlacementTest, RelocateHandsTheRecordToTheNeighbourThatContainsIt) {
  SEntity* e = Make(TT_SOLDIER, 30, 30);
  AreaEntity* r = AArea::GetRecord(e);
  CWorldArea* from = r->pOwnerArea;
  ASSERT_EQ(from->GetState(), CThinker::IDLE);
  // The position is changed by hand while the record stays in its old list, which is the situation
  // a moving unit is in just after it has crossed an edge.
  r->Position[0] = 32.25f;  // over the edge at x = 32
  r->ucState = eAction;
  // Relocate copies the record into the other area's list and removes it here, so r must not be
  // used after this line. The answer is the new record, and the entity's link has to follow it.
  AreaEntity* moved = from->Relocate(r, nullptr);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(AArea::GetRecord(e), moved);
  EXPECT_EQ(moved->pOwnerArea, AreaAt(32.25f, moved->Position[1]));
  EXPECT_EQ(moved->ucState, eAction);
  EXPECT_EQ(from->m_GroundUnits.GetCount(), 0);
  EXPECT_EQ(moved->pOwnerArea->m_GroundUnits.GetCount(), 1);
  // Receiving a record wakes the area. Without this a unit walking into an idle area would stop
  // being stepped.
  EXPECT_EQ(moved->pOwnerArea->GetState(), CThinker::ACTION);
  // Into a named area, and back.
  AreaEntity* back = moved->pOwnerArea->Relocate(moved, from);
  EXPECT_EQ(back->pOwnerArea, from);
  EXPECT_EQ(AArea::GetRecord(e), back);
}

TEST_F(AreaPlacementTest, ARecordThatNoNeighbourTakesStaysOrDiesWhenFlying) {
  SEntity* e = Make(TT_SOLDIER, 30, 30);
  AreaEntity* r = AArea::GetRecord(e);
  CWorldArea* from = r->pOwnerArea;
  r->Position[0] = 60.0f;  // two areas away: no neighbour of the quarter holds it
  EXPECT_EQ(from->Relocate(r, nullptr), nullptr);
  EXPECT_EQ(AArea::GetRecord(e), r);
  EXPECT_EQ(from->m_GroundUnits.GetCount(), 1);
  EXPECT_FALSE(g_pCADie->IsDying(e));
  // Relocate answers null here just as it did for the standing unit, so the answer alone does not
  // tell the two outcomes apart. A body in ePhysicsMove that no neighbour takes is put to death,
  // while the unit before it simply stays in its old list.
  r->ucState = ePhysicsMove;
  EXPECT_EQ(from->Relocate(r, nullptr), nullptr);
  EXPECT_TRUE(g_pCADie->IsDying(e));
}

TEST(AreaRelocationTest, AnAirUnitIsNeverHandedIntoABridgeArea) {
  // A ground area whose high-x quarter lists a bridge area first, then the
  // ground neighbour; both contain the point.
  CWorldArea home(kAreaTypeMap, nullptr, nullptr, 0.0f, 0.0f, kAreaHalfSize);
  CWorldArea bridge(kAreaTypeBridge, nullptr, nullptr, 6.0f, 0.0f, kAreaHalfSize);
  CWorldArea ground(kAreaTypeMap, nullptr, nullptr, 8.0f, 0.0f, kAreaHalfSize);
  // The order of these two calls matters. The neighbours are tried in slot order and the first one
  // that contains the point wins, so with the bridge in front the ground unit ends there, while
  // the flyer has to pass over it to reach the second slot.
  home.AddNeighbour(&bridge);
  home.AddNeighbour(&ground);
  SEntity flyer;
  flyer.Clear();
  struct Case {
    BYTE layer;
    CWorldArea* expected;
  };
  const Case cases[] = {{1, &ground}, {0, &bridge}};
  for (const Case& c : cases) {
    flyer.ucLayer = c.layer;
    AreaEntity seed;
    seed.pOwner = &flyer;
    seed.ucKind = c.layer;
    AreaEntity* r = home.AddUnit(seed);
    // The point (9, 2) is outside home, which ends at x = 8, but inside the bridge square from 6
    // to 14 and the ground square from 8 to 16.
    r->Position[0] = 9.0f;
    r->Position[1] = 2.0f;
    AreaEntity* moved = home.Relocate(r, nullptr);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->pOwnerArea, c.expected) << int{c.layer};
    EXPECT_EQ(flyer.pAreaEntity, moved);
    // Empties the receiving list again, so the next round starts without a leftover record of the
    // same entity.
    c.expected->RemoveUnit(moved);
  }
}

TEST(AreaUnitListTest, RemovalMovesTheLastRecordAndShrinksInSteps) {
  SEntity entities[3];
  for (SEntity& e : entities) e.Clear();
  AreaEntityList list;
  for (SEntity& e : entities) {
    AreaEntity seed;
    seed.pOwner = &e;
    e.pAreaEntity = list.AddCopy(seed);
  }
  // The gap is closed with the last record, not by shifting the rest: entities 0, 1, 2 become 2,
  // 1. Order in the list is therefore not kept, and the link of the moved entity has to be set to
  // its new slot.
  list.RemoveAt(0);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetAt(0)->pOwner, &entities[2]);
  EXPECT_EQ(entities[2].pAreaEntity, list.GetAt(0));
  EXPECT_EQ(entities[1].pAreaEntity, list.GetAt(1));
  struct Case {
    int capacity, count, capacityAfter;
  };
  // A removal gives back at most one step of five, not all the spare room. Of 15 places with four
  // records left, 10 remain, although 5 would do. Of 10 places with one record left, all stay;
  // they drop to 5 once the list is empty.
  const Case cases[] = {{15, 5, 10}, {10, 1, 5}, {10, 2, 10}};
  for (const Case& c : cases) {
    AreaEntityList l;
    l.Resize(c.capacity);
    for (int i = 0; i < c.count; ++i) l.AddCopy(AreaEntity{});
    ASSERT_EQ(l.GetCapacity(), c.capacity);
    l.RemoveAt(0);
    EXPECT_EQ(l.GetCount(), c.count - 1) << c.capacity << "/" << c.count;
    EXPECT_EQ(l.GetCapacity(), c.capacityAfter) << c.capacity << "/" << c.count;
  }
}

TEST_F(AreaPlacementTest, TheObstacleSweepBouncesABodyOffALiveObstacle) {
  Type(TT_TREE).SquareBaseShell->fGroundRadius = 1.0f;
  Type(TT_TREE).fEntityHeight = 5.0f;
  SEntity* tree = Make(TT_TREE, 20, 20);
  const auto* obstacle = static_cast<const CAreaObstacle*>(tree->pAreaObstacle);
  ASSERT_NE(obstacle, nullptr);
  CWorldArea* area = obstacle->pOwner;
  struct Case {
    const char* what;
    DWORD flags;
    float height;
    float offset;
    float vx;
    float vxAfter;
  };
  // The radii 0.5 and 1.0 touch below a distance of 1.5, so 1.4 is a hit and 1.6 is not. A hit
  // turns the speed round and keeps six tenths of it, 1.0 becoming -0.6. A body already moving
  // away is left alone, or it would be pulled back into the obstacle. The last row is 2.5 above
  // the tree's centre, half its entity height, and passes over it.
  const Case cases[] = {
      {"side hit", 0x10, 1.0f, 1.4f, 1.0f, -0.6f},
      {"moving away", 0x10, 1.0f, 1.4f, -1.0f, -1.0f},
      {"not touching", 0x10, 1.0f, 1.6f, 1.0f, 1.0f},
      {"without the obstacle sweep", 0x00, 1.0f, 1.4f, 1.0f, 1.0f},
      {"far above the obstacle", 0x10, tree->fpCenterPos.z + 2.5f, 1.4f, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    AreaEntity body;
    body.ucKind = kAreaRecordPhysics;
    body.Radius = 0.5f;
    body.dwPhysicsFlags = c.flags | 0x08;  // no unit sweep
    body.fHeight = c.height;
    body.Position[0] = obstacle->x - c.offset;
    body.Position[1] = obstacle->y;
    body.Speed[0] = c.vx;
    // The body belongs to no list of this area; the sweep works on whatever record it is handed.
    // It is offset along x alone, so the bounce must leave the y speed at 0.
    area->CollideUnit(body);
    EXPECT_FLOAT_EQ(body.Speed[0], c.vxAfter) << c.what;
    EXPECT_EQ(body.Speed[1], 0.0f) << c.what;
  }
}

TEST_F(AreaPlacementTest, AnAreaThinksWhileARecordHasASteppingState) {
  SEntity* e = Make(TT_SOLDIER, 30, 30);
  AreaEntity* r = AArea::GetRecord(e);
  CWorldArea* area = r->pOwnerArea;
  struct Case {
    BYTE state;
    BYTE after;
  };
  const Case cases[] = {{eAction, CThinker::ACTION},         {eMovingBack, CThinker::ACTION},
                        {ePassiveMoving, CThinker::ACTION},  {eIdle, CThinker::IDLE},
                        {eArrived, CThinker::IDLE},          {eIdleLocked, CThinker::IDLE}};
  for (const Case& c : cases) {
    r->ucState = c.state;
    // Not stepped yet this frame (a step stamps the current frame).
    r->dwLastStepFrame = XxxGetGameServerFrame() + 1;
    // An idle area is not run by the controller, so it has to be woken before each Run. It then
    // goes back to idle by itself when its Think finds no work.
    area->Activate();
    g_pAArea->Run();
    EXPECT_EQ(area->GetState(), c.after) << int{c.state};
  }
  // A standing record that already stepped this frame still counts.
  r->ucState = eIdle;
  r->dwLastStepFrame = XxxGetGameServerFrame();
  area->Activate();
  g_pAArea->Run();
  // A stamp equal to the current frame keeps the area awake even for a standing unit. Frame 0 is
  // the exception the check allows for: there a stamp of 0 does not count as a step.
  EXPECT_EQ(area->GetState(), XxxGetGameServerFrame() != 0 ? CThinker::ACTION : CThinker::IDLE);
}

TEST_F(AreaPlacementTest, TheMeasureGroupHangsUnderTheControllerAndItsGroundNode) {
  struct Case {
    int index;
    const char* name;
    int parent;  // -1: the controller's own node
  };
  // The group is addressed by index but forms a tree: three nodes hang directly under the
  // controller's own node, and the two think nodes sit below the ground unit node, whose index
  // comes before theirs.
  const Case cases[] = {{kAreaMeasureGroundUnit, "GroundUnit", -1},
                        {kAreaMeasurePhysicsUnit, "PhysicsUnit", -1},
                        {kAreaMeasureAirUnit, "AirUnit", -1},
                        {kAreaMeasureThinkMapGroundUnit, "ThinkMapGroundUnit", kAreaMeasureGroundUnit},
                        {kAreaMeasureThinkEffectGroundUnit, "ThinkEffectGroundUnit", kAreaMeasureGroundUnit}};
  for (const Case& c : cases) {
    const CXxxTreeNode* node = g_pAArea->GetMeasure(c.index);
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->GetName(), c.name);
    const CXxxTreeNode* parent = c.parent < 0 ? static_cast<const CXxxTreeNode*>(g_pAArea->GetMeasureNode())
                                      : static_cast<const CXxxTreeNode*>(g_pAArea->GetMeasure(c.parent));
    EXPECT_EQ(node->GetParent(), parent) << c.name;
  }
  // The unit lists reach the nodes through the global group and not through the controller, so
  // both ways must lead to the same node.
  EXPECT_EQ(g_pAreaMeasureGroup[kAreaMeasureAirUnit], g_pAArea->GetMeasure(kAreaMeasureAirUnit));
}

TEST_F(AreaPlacementTest, TheControllerSavesOnlyItsTerminatorAndRefusesEntries) {
  SEntity* e = Make(TT_SOLDIER, 30, 30);
  ASSERT_NE(e->pAreaEntity, nullptr);
  CWorldStream out(1);
  g_pAArea->SerializeBlock(out, false);
  // The block holds no records although a unit is placed, just the eight zero bytes that end it.
  // Records are therefore not restored from this block but made again by placing the entity.
  EXPECT_EQ(out.GetBuffer(), std::vector<BYTE>(8, 0));
  // An entry for the unit: kind, a spare byte, slot, unique number.
  std::vector<BYTE> entry = {static_cast<BYTE>(e->Id.kind), 0, static_cast<BYTE>(e->Id.wId & 0xFF),
                             static_cast<BYTE>(e->Id.wId >> 8)};
  // The unique number goes in low byte first, like the slot before it. Together the fields make 1
  // + 1 + 2 + 4 = 8 bytes, the same length as the terminator, so the reader takes an entry and the
  // end in equal pieces.
  for (int i = 0; i < 4; ++i) entry.push_back(static_cast<BYTE>(e->Id.uqId >> (8 * i)));
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD code;
  };
  std::vector<BYTE> entryThenEnd = entry;
  entryThenEnd.insert(entryThenEnd.end(), 8, 0);
  // Any real entry is refused as a bad format even when the entity exists and a proper terminator
  // follows. A terminator one byte short is a read error instead, so the two failures can be told
  // apart by code.
  const Case cases[] = {
      {"terminator", std::vector<BYTE>(8, 0), 0},
      {"an entry", entryThenEnd, XXX_E_BADFORMAT},
      {"terminator cut at 7", std::vector<BYTE>(7, 0), XXX_E_STREAMREAD},
  };
  for (const Case& c : cases) {
    CWorldStream in(3, c.bytes.data(), c.bytes.size());
    DWORD code = 0;
    try {
      g_pAArea->SerializeBlock(in, false);
    } catch (CXxxException& x) {
      code = x.GetCode();
    }
    EXPECT_EQ(code, c.code) << c.what;
    // Whether the read succeeds or throws, the unit's present record must come through unharmed
    // and still name its owner.
    EXPECT_NE(e->pAreaEntity, nullptr) << c.what;
    EXPECT_EQ(AArea::GetRecord(e)->pOwner, e) << c.what;
  }
}

TEST_F(AreaPlacementTest, ALoadedEntityIsPlacedAgainFromItsType) {
  // What the entity table's load does for an entity that comes with an area
  // record: out of the areas, then placed again, once.
  SEntity* e = Make(TT_SOLDIER, 30, 30);
  Type(TT_BUILDING).SquareBaseShell->fAirRadius = 2.0f;
  SEntity* building = Make(TT_BUILDING, 40, 30);
  CWorldArea* area = AArea::GetRecord(e)->pOwnerArea;
  for (SEntity* x : {e, building}) {
    // The release has to come first. PlaceEntity keeps an existing record, so without the release
    // nothing would be rebuilt from the type, and the counts below make sure that nothing is
    // doubled either.
    g_pAArea->ReleaseFromAreas(x);
    g_pAArea->PlaceEntity(x, x->pType);
  }
  ASSERT_NE(AArea::GetRecord(e), nullptr);
  EXPECT_EQ(AArea::GetRecord(e)->pOwnerArea, area);
  EXPECT_EQ(area->m_GroundUnits.GetCount(), 1);
  EXPECT_EQ(CountObstaclesOf(building, false), 1);
  EXPECT_EQ(CountObstaclesOf(building, true), 1);
}

TEST_F(AreaPlacementTest, AGapPointBecomesAGroundObstacleOfItsArea) {
  CMapGrid* grid = w->World().MapEntity()->GetOnShelter()->pMapGrid;
  ASSERT_NE(grid, nullptr);
  CWorldArea* area = AreaAt(21.5f, 21.0f);
  const int ground = area->m_GroundObstacles.GetCount();
  const int air = area->m_AirObstacles.GetCount();
  g_pAArea->AddGroundObstaclePoint(21.5f, 21.0f, 0.5f, grid);
  // The new obstacle is appended, so the old count is its index. It has no entity, which means
  // that removing some entity later will not take it along.
  ASSERT_EQ(area->m_GroundObstacles.GetCount(), ground + 1);
  EXPECT_EQ(area->m_AirObstacles.GetCount(), air);
  const CAreaObstacle* o = area->m_GroundObstacles.GetAt(ground);
  EXPECT_EQ(o->x, 21.5f);
  EXPECT_EQ(o->y, 21.0f);
  EXPECT_EQ(o->radius, 0.5f);
  EXPECT_EQ(o->pEntity, nullptr);
  // Off the grid of areas nothing is added anywhere.
  int before = 0;
  // Sums over all areas, because a point outside the grid could otherwise slip unnoticed into an
  // area other than the expected one.
  for (int i = 0; i < g_pAArea->GetAreas().GetCount(); ++i)
    before += g_pAArea->GetAreas().GetAt(i)->m_GroundObstacles.GetCount();
  g_pAArea->AddGroundObstaclePoint(900.0f, 900.0f, 0.5f, grid);
  int after = 0;
  for (int i = 0; i < g_pAArea->GetAreas().GetCount(); ++i)
    after += g_pAArea->GetAreas().GetAt(i)->m_GroundObstacles.GetCount();
  EXPECT_EQ(after, before);
}

TEST(AreaPhysicsBoundsTest, TheControllerFreesTheRectangle) {
  {
    CAttributeTestWorld w;
    w.Main()->MakeCurrent();
    SetPhysicsBounds(1.0f, 2.0f, 30.0f, 40.0f);
    ASSERT_NE(g_pPhysicsBounds, nullptr);
    EXPECT_EQ(g_pPhysicsBounds->ymax, 40.0f);
    // Setting the bounds a second time replaces the first rectangle. The inner scope then ends the
    // world, and both globals have to be null afterwards so that the next world starts without a
    // stale pointer.
    SetPhysicsBounds(0.0f, 0.0f, 10.0f, 10.0f);
    EXPECT_EQ(g_pPhysicsBounds->xmax, 10.0f);
  }
  EXPECT_EQ(g_pPhysicsBounds, nullptr);
  EXPECT_EQ(g_pAArea, nullptr);
}

TEST_F(AreaPlacementTest, TheDebugPageDumpsTheAreaUnderTheCursor) {
  Type(TT_TREE).SquareBaseShell->fGroundRadius = 1.0f;
  Type(TT_TREE).fEntityHeight = 5.0f;
  SEntity* tree = Make(TT_TREE, 20, 20);
  SEntity* unit = Make(TT_SOLDIER, 18, 18);
  tree->strName = "Oak";
  unit->strName = "Guard";
  const auto* obstacle = static_cast<const CAreaObstacle*>(tree->pAreaObstacle);
  const AreaEntity* r = AArea::GetRecord(unit);
  // The page prints the area under the cursor only, so tree and unit must share one area for both
  // to show up in the text.
  ASSERT_EQ(obstacle->pOwner, r->pOwnerArea);
  CAreaDebugPage page(g_pAArea, nullptr);
  page.GetInfo()->alwaysVisible = 1;
  page.UpdateInfo(w->World().Map(), 20.5f, 20.5f);
  std::string text;
  page.GetInfo()->Output(text);
  char expected[2048];
  // The text is compared as a whole, spaces included, with positions and thinker counts filled in
  // from the live objects. The list lines show the growth step: one unit occupies a list of 5
  // places with highest index 4, while an empty list has 0 places and therefore -1.
  std::snprintf(expected, sizeof expected,
                "CursorPos:  20.50  20.50 \n\n"
                "Areas num: %d  idle: %d active: %d\n"
                "\nGround Unit Details:  num 1 allocated: 5  nextfreeindex: 1  maxIndex: 4\n"
                "Entity id: %d name Oak pos: %.2f %.2f  radius  1.00  height %.2f\n"
                "    Entity id: %d name Guard pos: %.2f %.2f radius 1.00  height %.2f\n"
                "\nAir Unit Details:  num 0 allocated: 0  nextfreeindex: 0  maxIndex: -1\n"
                "\n\nPhysics Unit Details:  num 0 allocated: 0  nextfreeindex: 0  maxIndex: -1\n",
                static_cast<int>(g_pAArea->GetThinkerCount()), g_pAArea->GetIdleChain().GetCount(),
                g_pAArea->GetActiveChain().GetCount(), static_cast<int>(tree->Id.wId),
                static_cast<double>(obstacle->x), static_cast<double>(obstacle->y),
                static_cast<double>(5.0f + tree->fpCenterPos.z), static_cast<int>(unit->Id.wId),
                static_cast<double>(r->Position[0]), static_cast<double>(r->Position[1]),
                static_cast<double>(r->fHeight));
  EXPECT_EQ(text, expected);
  // Without a cursor area only the first two lines.
  page.UpdateInfo(nullptr, 0.0f, 0.0f);
  EXPECT_EQ(page.GetInfo()->GetLineCount(), 2);
  std::string dump;
  g_pAArea->DumpAreaEntity(tree, dump);
  // The tree is in the areas only as an obstacle and has no record, so the dump reports that it
  // has no area entity.
  EXPECT_EQ(dump, "\n Area No Area Entity!");
  dump.clear();
  g_pAArea->DumpAreaEntity(unit, dump);
  // Asking rfind to search at position 0 makes this a test of how the dump begins; the radius
  // value and what follows it stay open.
  EXPECT_EQ(dump.rfind("\n Area\n    AreaEntity  State: eIdle\n      Radius: ", 0), 0u) << dump;
  EXPECT_NE(dump.find("\n      Area Type:  Map"), std::string::npos) << dump;
}


TEST_F(AreaPlacementTest, TheDebugPageDrawsAreasUnitsObstaclesAndExtraRadii) {
  ASSERT_EQ(CreateDebugCenter(), 0);
  InstallGameMapSide();  // map positions find their maps, as in a running game
  Type(TT_TREE).SquareBaseShell->fGroundRadius = 1.0f;
  Type(TT_SOLDIER).SquareBaseShell->radii.push_back(SRadius{1.0f, 2.0f, 0.75f});
  SEntity* tree = Make(TT_TREE, 20, 20);
  SEntity* guard = Make(TT_SOLDIER, 18, 18);
  SEntity* walker = Make(TT_SOLDIER, 16, 20);
  Complexid goal = w->World().CellTarget(40, 20);
  // The order alone is not enough: the two server steps below are needed before the walker's
  // record is in eAction, which the moving-unit drawings depend on.
  ASSERT_TRUE(g_pCAMove->MoveTo(walker, goal, eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
  w->Server()->Think();
  w->Server()->Think();
  const AreaEntity* walking = AArea::GetRecord(walker);
  ASSERT_EQ(walking->ucState, eAction);

  ShapePageSourceDouble source;
  source.hasCursor = true;
  source.cursor = guard->mpPos;
  source.cursor.fp.x = 20.5f;
  source.cursor.fp.y = 20.5f;
  source.selected = guard;
  ShapePageCanvasRecorder canvas;
  // Source and canvas are locals handed to globals, so both globals have to be reset before the
  // test returns.
  SetShapePageSource(&source);
  SetAreaPageCanvas(&canvas);
  CAreaDebugPage page(g_pAArea, nullptr);
  g_pDebugControl->SwitchOn();
  g_pDebugControl->SetCurrentPage(&page);
  for (int i = 0; i < CAreaDebugPage::kDrawingCount; ++i) page.GetDrawing(i)->enabled = 1;
  // The first update runs with this drawing switched off and the second with it on. All other
  // drawings are therefore drawn twice, and this one exactly once, which explains the factors of 2
  // and the call count further down.
  page.GetDrawing(CAreaDebugPage::kXRadius)->enabled = 0;
  page.Update();
  page.GetDrawing(CAreaDebugPage::kXRadius)->enabled = 1;
  EXPECT_TRUE(canvas.Of(CAreaDebugPage::kXRadius).empty()) << "a hidden drawing is not even cleared";
  page.Update();

  // Every drawing starts with its clear.
  for (int i = 0; i < CAreaDebugPage::kDrawingCount; ++i) {
    ASSERT_FALSE(canvas.Of(i).empty()) << i;
    EXPECT_EQ(canvas.Of(i).front().what, 'C') << i;
  }
  CWorldAreaSet& set = g_pAArea->GetAreas();
  int active = 0;
  for (int i = 0; i < set.GetCount(); ++i) active += set.GetAt(i)->GetState() != CThinker::IDLE;
  ASSERT_GT(active, 0);
  // Two updates of five markers and four lines a square.
  EXPECT_EQ(canvas.Count('M', CAreaDebugPage::kActiveAreas, 0xFF0000FFu), 2 * 5 * active);
  EXPECT_EQ(canvas.Count('L', CAreaDebugPage::kActiveAreas, 0xFF0000FFu), 2 * 4 * active);

  // The focus is the guard's area, its neighbours grey.
  CWorldArea* focus = AreaAt(guard->fpPos.x, guard->fpPos.y);
  // The neighbours drawn are those of the quarter the cursor is in, so the same point is used to
  // count them. SelectQuadrant and NextNeighbour share one cursor inside the area, so a walk must
  // be finished before another one starts on the same area.
  focus->SelectQuadrant({20.5f, 20.5f});
  int neighbours = 0;
  while (focus->NextNeighbour() != nullptr) ++neighbours;
  ASSERT_GT(neighbours, 0);
  EXPECT_EQ(canvas.Count('M', CAreaDebugPage::kNeighbours, 0xFFFF0000u), 2 * 5);
  EXPECT_EQ(canvas.Count('L', CAreaDebugPage::kNeighbours, 0xFF999999u), 2 * 4 * neighbours);

  // The cursor area: the standing guard blue at its area position, the tree
  // white, then the area's square.
  const std::vector<ShapePageCanvasRecorder::SCall> cursor = canvas.Of(CAreaDebugPage::kCursorAreaEntities);
  const Vec2 guardAt = AArea::GetAreaPosition(guard);
  // The circles are searched for by colour, place and size, because their order within the drawing
  // is not part of what is promised. Only the square has a fixed place, at the end.
  bool guardDrawn = false;
  bool treeDrawn = false;
  for (const auto& c : cursor) {
    if (c.what != 'O') continue;
    if (c.colour == 0xFF0000FFu && c.a.x == guardAt.x && c.a.y == guardAt.y && c.size == 1.0f) guardDrawn = true;
    const auto* obstacle = static_cast<const CAreaObstacle*>(tree->pAreaObstacle);
    if (c.colour == 0xFFFFFFFFu && c.a.x == obstacle->x && c.a.y == obstacle->y && c.size == 1.0f) treeDrawn = true;
  }
  EXPECT_TRUE(guardDrawn);
  EXPECT_TRUE(treeDrawn);
  EXPECT_EQ(cursor.back().what, 'L') << "the square comes last";
  EXPECT_EQ(cursor.back().colour, 0xFF0000FFu);

  // The walker moves in an active area: a white line to its target and a
  // yellow circle (no evades yet).
  EXPECT_GE(canvas.Count('L', CAreaDebugPage::kCursorAreaEntitiesX, 0xFFFFFFFFu), 1);
  EXPECT_GE(canvas.Count('O', CAreaDebugPage::kCursorAreaEntitiesX, 0xFFFFFF00u), 1);
  EXPECT_EQ(canvas.Count('O', CAreaDebugPage::kCursorAirEntitiesX, 0xFFFFFF00u), 0) << "no air unit walks";

  // The guard's extra radius: at the record position plus (x, z), at height 0.
  const AreaEntity* record = AArea::GetRecord(guard);
  const std::vector<ShapePageCanvasRecorder::SCall> extra = canvas.Of(CAreaDebugPage::kXRadius);
  ASSERT_EQ(extra.size(), 2u);
  EXPECT_EQ(extra[1].what, 'O');
  // The shell's radius entry (1, 2, 0.75) is an offset and a size: 1 is added along x and 2 along
  // the world's y, and 0.75 becomes the circle's radius.
  EXPECT_FLOAT_EQ(extra[1].a.x, record->Position[0] + 1.0f);
  EXPECT_FLOAT_EQ(extra[1].a.y, record->Position[1] + 2.0f);
  EXPECT_EQ(extra[1].a.z, 0.0f);
  EXPECT_EQ(extra[1].size, 0.75f);
  EXPECT_EQ(extra[1].colour, 0xFFFF0000u);

  // Undoes the set-up from the top of the test, so later tests find neither the local canvas and
  // source nor the debug center.
  SetAreaPageCanvas(nullptr);
  SetShapePageSource(nullptr);
  RemoveGameMapSide();
  ReleaseDebugCenter();
}

}  // namespace
