/*
 * Steps area records through MovePhysics and Collide and checks the speeds, heights and states
 * that come out. The fixture chains a body to an entity and the entity to a type whose physics
 * shell supplies braking, flexibility and the collision angle and power. The first tests drive
 * that body with no unit behind it. The last two give a fresh record to a unit created in the test
 * world, because they watch the effect on the owner through the die controller. The physics bounds
 * outlive a single body, so TearDown clears them before it drops the world.
 */
#include <gtest/gtest.h>

#include <memory>

#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "world/areas/WorldArea.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/entities/WorldAccess.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

// A body without an area (ground level 0) whose entity has only a type
// with a physics shell.
struct AreaPhysicsTest : ::testing::Test {
  void SetUp() override {
    w = std::make_unique<CAttributeTestWorld>();
    w->Main()->MakeCurrent();
    type.PhysicsShell = std::make_unique<PhysicsShell>();
    // One half is exact in binary floating point, so repeated braking of 1.0 gives exact values
    // and the tests can compare with EXPECT_EQ.
    type.PhysicsShell->fBreaking = 0.5f;
    type.PhysicsShell->fFlexibility = 0.5f;
    type.PhysicsShell->fUnitCollisionAngle = 45.0f;
    // Without a random part the kick angle is exactly 45 degrees, which makes the vertical speed
    // predictable.
    type.PhysicsShell->fUnitCollisionAngleRandom = 0.0f;
    type.PhysicsShell->fUnitCollisionPower = 1.0f;
    entity.Clear();
    entity.pType = &type;
    body.pOwner = &entity;
    body.ucKind = kAreaRecordPhysics;
    body.ucState = ePhysicsMove;
    // Sets the scale for the landing rule: four of these steps make a fall speed of 0.1.
    body.fGravityStep = -0.025f;
  }
  void TearDown() override {
    ClearPhysicsBounds();
    w.reset();
  }
  std::unique_ptr<CAttributeTestWorld> w;
  SEntityType type;
  SEntity entity;
  AreaEntity body;
};

TEST_F(AreaPhysicsTest, ALyingBodyBrakesUntilItRests) {
  body.Speed[0] = 1.0f;
  body.fVerticalSpeed = body.fGravityStep;
  // 1.0 halves each step; 0.03125 squared is below 0.001.
  const float speeds[] = {0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f};
  for (float s : speeds) {
    body.MovePhysics();
    EXPECT_EQ(body.Speed[0], s);
    EXPECT_EQ(body.fVerticalSpeed, body.fGravityStep);  // exactly one gravity step
    EXPECT_EQ(body.fHeight, 0.0f);
    EXPECT_EQ(body.ucState, ePhysicsMove);
  }
  const float x = body.Position[0];
  // The sixth step starts with 0.03125, whose square is about 0.00098, so the body goes idle
  // instead of moving and x stays as it was. The step before started with 0.0625, squared about
  // 0.0039, and still moved.
  body.MovePhysics();
  EXPECT_EQ(body.ucState, ePhysicsIdle);
  EXPECT_EQ(body.Position[0], x);
}

TEST_F(AreaPhysicsTest, FallingFasterThanFourGravityStepsBounces) {
  struct Case {
    float height;
    float vertical;
    float after;  // vertical speed after the step
  };
  // The first row falls at 0.2, beyond the limit of 0.1: it turns into 0.5 x 0.2 = 0.1 upwards,
  // and gravity takes 0.025, leaving 0.075. In the last row a drop of 0.2 from height 1.0 does not
  // reach the ground, so gravity is simply added.
  const Case cases[] = {
      {0.1f, -0.2f, 0.5f * 0.2f - 0.025f},  // bounce with the flexibility
      {0.05f, -0.1f, -0.025f},              // exactly four steps: stops falling
      {0.05f, -0.06f, -0.025f},
      {1.0f, -0.2f, -0.225f},               // still in the air
  };
  for (const Case& c : cases) {
    // The body is shared by the cases and a step on the ground brakes it, so the horizontal speed
    // is put back to keep it well above the resting limit.
    body.Speed[0] = 1.0f;
    body.Speed[1] = 0.0f;
    body.fHeight = c.height;
    body.fVerticalSpeed = c.vertical;
    body.MovePhysics();
    EXPECT_FLOAT_EQ(body.fVerticalSpeed, c.after) << c.height << " " << c.vertical;
  }
}

TEST_F(AreaPhysicsTest, TwoBodiesOnOneSpotShareTheVelocity) {
  AreaEntity resting;
  resting.ucKind = kAreaRecordPhysics;
  resting.ucState = ePhysicsIdle;
  body.Speed[0] = 1.0f;
  body.Speed[1] = -2.0f;
  // With no distance between them there is no line to push along, so a fifth of each component
  // goes over and the sum is kept: 1.0 becomes 0.8 and 0.2, -2.0 becomes -1.6 and -0.4.
  body.Collide(&resting, nullptr);
  EXPECT_FLOAT_EQ(body.Speed[0], 0.8f);
  EXPECT_FLOAT_EQ(body.Speed[1], -1.6f);
  EXPECT_FLOAT_EQ(resting.Speed[0], 0.2f);
  EXPECT_FLOAT_EQ(resting.Speed[1], -0.4f);
  EXPECT_EQ(resting.ucState, ePhysicsMove);
  // Apart: the part along the line between them goes over.
  AreaEntity other;
  other.ucKind = kAreaRecordPhysics;
  other.ucState = ePhysicsIdle;
  other.Position[0] = -1.0f;
  // The first collision changed the speed, so it is set anew. The line between the bodies runs
  // along x: the whole x part goes over and the y part stays.
  body.Speed[0] = 1.0f;
  body.Speed[1] = 1.0f;
  body.Collide(&other, nullptr);
  EXPECT_FLOAT_EQ(body.Speed[0], 0.0f);
  EXPECT_FLOAT_EQ(body.Speed[1], 1.0f);
  EXPECT_FLOAT_EQ(other.Speed[0], 1.0f);
}

TEST_F(AreaPhysicsTest, AKickedBodyRisesByTheCollisionAngle) {
  AreaEntity walker;
  // A ground record as the partner leads to the kick with its upward speed, unlike the sharing
  // between two physics records above.
  walker.ucKind = kAreaRecordGround;
  walker.ucState = eAction;
  walker.Position[0] = -1.0f;
  walker.Speed[0] = 0.5f;
  body.ucState = ePhysicsIdle;
  body.Collide(&walker, nullptr);
  // f = 0.5; A = 0.25 along x; velocity (0.5 + 0.25) x 2 = 1.5, rough
  // length 1.5625; vertical 0.5 x sin 45 x that.
  EXPECT_FLOAT_EQ(body.Speed[0], 1.5f);
  EXPECT_NEAR(body.fVerticalSpeed, 0.5f * 0.70710678f * 1.5625f, 1e-4f);
  EXPECT_EQ(body.ucState, ePhysicsMove);
}

TEST_F(AreaPhysicsTest, PhysicsBoundsTurnTheFirstCrossedSide) {
  SetPhysicsBounds(0.0f, 0.0f, 10.0f, 10.0f);
  struct Case {
    float x, y, vx, vy;
    float ex, ey;
  };
  const Case cases[] = {
      {-1, 5, -1, 1, 1, 1},   {11, 5, 1, 1, -1, 1},  {5, -1, 1, -1, 1, 1},  {5, 11, 1, 1, 1, -1},
      {-1, -1, -1, -1, 1, -1},  // first match only
      {5, 5, -1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    body.Position[0] = c.x;
    body.Position[1] = c.y;
    body.Speed[0] = c.vx;
    body.Speed[1] = c.vy;
    // Kept in the air so that ground braking does not alter the speeds and only the sign changes
    // of the bounds show.
    body.fHeight = 5.0f;
    body.fVerticalSpeed = 0.0f;
    body.MovePhysics();
    EXPECT_EQ(body.Speed[0], c.ex) << c.x << "," << c.y;
    EXPECT_EQ(body.Speed[1], c.ey) << c.x << "," << c.y;
  }
}

TEST_F(AreaPhysicsTest, AThrownUnitDiesWhenItRests) {
  EnsureShapeTable();
  SEntity* unit = w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{30, 30, 0}, TT_SOLDIER, 1,
                                                      nullptr, 0, nullptr, 0.0f);
  ASSERT_NE(unit, nullptr);
  ASSERT_EQ(unit->Id.kind, 1);
  AreaEntity thrown;
  // The owner is a unit here, so coming to rest also has to start its death. With no horizontal
  // speed and a fall of one gravity step, the first step already rests.
  thrown.pOwner = unit;
  thrown.ucKind = kAreaRecordPhysics;
  thrown.ucState = ePhysicsMove;
  thrown.fGravityStep = -0.025f;
  thrown.fVerticalSpeed = -0.025f;
  thrown.MovePhysics();
  EXPECT_EQ(thrown.ucState, ePhysicsIdle);
  EXPECT_TRUE(g_pCADie->IsDying(unit));
}

TEST_F(AreaPhysicsTest, ABodyLeavingThePlayableAreaIsRemoved) {
  EnsureShapeTable();
  // The game's map side answers the playable rectangle and the map grids.
  InstallGameMapSide();
  struct MapSideScope {
    // Runs on leaving the test, also when an ASSERT returns early, and before TearDown drops the
    // world.
    ~MapSideScope() { RemoveGameMapSide(); }
  } mapSide;
  SPlayableRect rect{};
  ASSERT_TRUE(GetWorldAccess()->GetPlayableRect(w->World().Map(), &rect));
  // The rectangle must start above 0, or half a cell before its edge would be off the map: x0 = 1
  // gives 0.5, which is still on it.
  ASSERT_GT(rect.x0, 0);
  ASSERT_GT(rect.y0, 0) << rect.x0 << " " << rect.y0 << " " << rect.x1 << " " << rect.y1;
  struct Case {
    float x, y;
    bool removed;
  };
  // On the map but a cell outside the playable rectangle, left and below.
  const float left = static_cast<float>(rect.x0) - 0.5f;
  const float below = static_cast<float>(rect.y0) - 0.5f;
  for (const Case& c : {Case{30.5f, 30.5f, false}, Case{left, 30.5f, true}, Case{30.5f, below, true}}) {
    // A new unit for each case, since a removed one is already dying and would spoil the next
    // answer.
    SEntity* unit = w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{30, 30, 0}, TT_SOLDIER,
                                                        1, nullptr, 0, nullptr, 0.0f);
    ASSERT_NE(unit, nullptr);
    AreaEntity flying;
    flying.pOwner = unit;
    flying.ucKind = kAreaRecordPhysics;
    flying.ucState = ePhysicsMove;
    flying.fGravityStep = -0.025f;
    flying.Position[0] = c.x;
    flying.Position[1] = c.y;
    flying.fHeight = 5.0f;  // in flight: it neither lands nor rests
    flying.MovePhysics();
    EXPECT_EQ(g_pCADie->IsDying(unit), c.removed) << c.x << "," << c.y;
    // Removal goes through the owner's death alone; the record itself is not put to rest.
    EXPECT_EQ(flying.ucState, ePhysicsMove);
  }
}

}  // namespace
