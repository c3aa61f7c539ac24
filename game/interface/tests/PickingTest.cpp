/*
 * Checks how a screen point or rectangle becomes a pick volume, how that volume meets entities,
 * and how the entities met become a selection. The geometry tests build a camera, project a known
 * world point to a pixel, set up a ray or box there and ask whether it hits; the hover tests among
 * them do so through the global volume. The rule tests need no geometry: a fake world hands out
 * prepared facts and hits, and tables of rows give the expected winners. The commit tests then
 * mark picked entities, pass them to PickCommit and compare the calls recorded by the fake
 * selection. World places follow one conversion from map coordinates: x is halved, y is halved and
 * negated into z, and height is kept.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera/W3Camera.h"
#include "engine/objects/W3ModelData.h"
#include "engine/objects/W3Object.h"
#include "gamedata/entities/EntityType.h"
#include "game/interface/Picking.h"
#include "game/interface/tests/PickSelectionFake.h"
#include "world/entities/Entity.h"
#include "world/visual/W3Entity.h"

namespace {

constexpr float kPi = 3.14159265f;

// The tolerance of d grows with its size, because the far plane's distance is large for a float:
// it is 0.001 at d = 0 and about 1 at d = 1000.
void ExpectPlaneNear(const D3DXPLANE& p, float a, float b, float c, float d) {
  EXPECT_NEAR(p.a, a, 1e-5f);
  EXPECT_NEAR(p.b, b, 1e-5f);
  EXPECT_NEAR(p.c, c, 1e-5f);
  EXPECT_NEAR(p.d, d, 1e-6f * (1.0f + std::fabs(d)) * 1000.0f);
}

// A view from the origin along +z with a square 90-degree projection:
// projection 11 and 22 are 1.
struct SPlainView {
  D3DXMATRIX view;
  D3DXMATRIX projection;
  // The cotangent of half of 90 degrees is 1, so the view's edges lie at -1 and 1 on the plane one
  // unit ahead and expected values can be worked out by hand.
  SPlainView() {
    D3DXMatrixIdentity(&view);
    D3DXMatrixPerspectiveFovLH(&projection, kPi / 2.0f, 1.0f, 1.0f, 100.0f);
  }
};

TEST(PickVolume, CentrePixelRayRunsAlongTheCameraForwardAxis) {
  CW3Camera camera;
  camera.SetAngles(50.0f, 20.0f);
  // The position is the point looked at, with z given the other way round: (10, 2, 30) stands for
  // the world point (10, 2, -30) tested at the end.
  camera.SetPosition(10.0f, 2.0f, 30.0f);
  const RECT viewport{0, 0, 800, 600};
  const D3DXMATRIX view = camera.GetViewMatrix();
  const D3DXMATRIX projection = camera.GetProjectionMatrix(&viewport);
  PickVolume volume;
  // A rectangle without width or height gives a ray instead of a box. Pixel (400, 300) of 800 x
  // 600 is the exact middle, 400 / 800 * 2 - 1 = 0, so the ray has no sideways part.
  volume.Setup(800, 600, projection, view, RECT{400, 300, 400, 300});
  EXPECT_FALSE(volume.m_bBoxMode);
  const D3DXVECTOR3 forward = camera.GetForward();
  const D3DXVECTOR3 eye = camera.GetEyePosition();
  // The direction is stored doubled, while the squared length is that of the undoubled vector.
  // Here the direction is twice the unit forward vector and the stored squared length is 1, not 4.
  EXPECT_NEAR(volume.m_vRayDirection.x, 2.0f * forward.x, 1e-5f);
  EXPECT_NEAR(volume.m_vRayDirection.y, 2.0f * forward.y, 1e-5f);
  EXPECT_NEAR(volume.m_vRayDirection.z, 2.0f * forward.z, 1e-5f);
  EXPECT_NEAR(volume.m_fDirectionLengthSq, 1.0f, 1e-5f);
  EXPECT_NEAR(volume.m_vRayOrigin.x, eye.x, 1e-3f);
  EXPECT_NEAR(volume.m_vRayOrigin.y, eye.y, 1e-3f);
  EXPECT_NEAR(volume.m_vRayOrigin.z, eye.z, 1e-3f);
  // The target point lies on the ray; a point beside it does not.
  EXPECT_TRUE(volume.TestSphere(D3DXVECTOR3(10.0f, 2.0f, -30.0f), 0.01f));
  EXPECT_FALSE(volume.TestSphere(D3DXVECTOR3(12.0f, 2.0f, -30.0f), 0.5f));
}

TEST(PickVolume, CornerPixelRayLeansByTheProjection) {
  const SPlainView v;
  PickVolume volume;
  // Pixel (0, 0) of a 200 x 200 view: one unit left and up per unit ahead.
  volume.Setup(200, 200, v.projection, v.view, RECT{0, 0, 0, 0});
  // This is (-1, 1, 1) doubled. Pixel rows grow downwards, so row 0 gives a positive y.
  EXPECT_NEAR(volume.m_vRayDirection.x, -2.0f, 1e-5f);
  EXPECT_NEAR(volume.m_vRayDirection.y, 2.0f, 1e-5f);
  EXPECT_NEAR(volume.m_vRayDirection.z, 2.0f, 1e-5f);
  // 1 + 1 + 1 = 3 for the undoubled vector; the stored direction itself would give 12.
  EXPECT_NEAR(volume.m_fDirectionLengthSq, 3.0f, 1e-5f);
}

TEST(PickVolume, BoxPlanesOfARectangleAreNormalised) {
  const SPlainView v;
  PickVolume volume;
  // Left -0.5, right 0.5, bottom 0, top 0.5 on the plane one unit ahead.
  volume.Setup(200, 200, v.projection, v.view, RECT{50, 50, 150, 100});
  ASSERT_TRUE(volume.m_bBoxMode);
  // The left plane passes through the eye and through x = -0.5 one unit ahead, so it is 2x + z =
  // 0, and its normal (2, 0, 1) has the length of the square root of 5. The normals must have
  // length 1 for a plane's value at a point to be a distance that can be compared with a radius.
  const float k = 1.0f / std::sqrt(5.0f);
  // The order is left, right, bottom, top, near, far, with the normals pointing into the box, so a
  // point inside gives a positive value on all six.
  ExpectPlaneNear(volume.m_aPlanes[0], 2 * k, 0, k, 0);
  ExpectPlaneNear(volume.m_aPlanes[1], -2 * k, 0, k, 0);
  ExpectPlaneNear(volume.m_aPlanes[2], 0, 1, 0, 0);
  ExpectPlaneNear(volume.m_aPlanes[3], 0, -2 * k, k, 0);
  // The near and far planes lie at 1000 / 1999, about 0.5, and at 1000. They do not follow the
  // depths 1 and 100 given to this projection.
  ExpectPlaneNear(volume.m_aPlanes[4], 0, 0, 1, -1000.0f / 1999.0f);
  ExpectPlaneNear(volume.m_aPlanes[5], 0, 0, -1, 1000.0f);
}

// Touching counts for a ray but not for a box. For the ray and the sphere at (1, 0, 10) with
// radius 1, the line's quadratic has a = 1, b = -20 and c = 101 - 1 = 100, so b * b - 4ac is 0 and
// still a hit; at x = 1.001 it drops below 0. For the box, a centre 0.5 below the bottom plane
// with radius 0.5 misses.
TEST(PickVolume, SphereTests) {
  const SPlainView v;
  PickVolume ray;
  ray.Setup(200, 200, v.projection, v.view, RECT{100, 100, 100, 100});
  PickVolume box;
  box.Setup(200, 200, v.projection, v.view, RECT{50, 50, 150, 100});
  struct SCase {
    const PickVolume* volume;
    D3DXVECTOR3 centre;
    float radius;
    bool hit;
  };
  const SCase cases[] = {
      {&ray, {0, 0, 10}, 0.5f, true},
      {&ray, {0, 0, -10}, 0.5f, true},  // behind the camera: the whole line counts
      {&ray, {2, 0, -10}, 1.0f, false},
      {&ray, {1, 0, 10}, 1.0f, true},   // touching
      {&ray, {1.001f, 0, 10}, 1.0f, false},
      {&box, {0, 0.25f, 10}, 0.1f, true},
      {&box, {0, -0.5f, 10}, 0.5f, false},    // exactly the radius below the bottom plane
      {&box, {0, -0.499f, 10}, 0.5f, true},   // just inside the reach
      {&box, {0, 0.25f, 1001}, 0.5f, false},  // beyond the far plane
      {&box, {0, 0.25f, -5}, 0.5f, false},    // behind the camera
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(c.volume->TestSphere(c.centre, c.radius), c.hit)
        << (c.volume == &ray ? "ray " : "box ") << c.centre.x << " " << c.centre.y << " " << c.centre.z;
  }
}

// The larger side of the 2 x 4 footprint gives the radius, 4 * 0.75 = 3. The map point (20, 30,
// 1.5) becomes (10, 1.5, -15) in the world, and the centre is lifted by the radius to y = 4.5, so
// the sphere rests on the entity's point.
TEST(PickVolume, EntityFallbackSphereSitsItsRadiusAboveTheCentre) {
  SEntityType type;
  type.SquareBaseShell = std::make_unique<SquareBaseShell>();
  type.SquareBaseShell->iWidth = 2;
  type.SquareBaseShell->iHeight = 4;
  auto entity = std::make_unique<SEntity>();
  entity->fpCenterPos = Vec3{20.0f, 30.0f, 1.5f};
  // The caller provides room for the largest number of spheres, and the return value says how many
  // were filled.
  SPickSphere spheres[kPickMaxSpheres];
  ASSERT_EQ(PickEntitySpheres(entity.get(), &type, spheres), 1);
  EXPECT_FLOAT_EQ(spheres[0].radius, 3.0f);
  EXPECT_FLOAT_EQ(spheres[0].centre.x, 10.0f);
  EXPECT_FLOAT_EQ(spheres[0].centre.y, 4.5f);
  EXPECT_FLOAT_EQ(spheres[0].centre.z, -15.0f);
  // A ray straight down through the point meets it.
  PickVolume volume;
  // The ray is filled in by hand without Setup, so it has to keep the same convention: a doubled
  // direction of (0, -2, 0) beside a squared length of 1.
  volume.m_vRayOrigin = D3DXVECTOR3(10.0f, 50.0f, -15.0f);
  volume.m_vRayDirection = D3DXVECTOR3(0.0f, -2.0f, 0.0f);
  volume.m_fDirectionLengthSq = 1.0f;
  EXPECT_TRUE(volume.TestEntity(entity.get(), &type));
  // This is 3.5 to the side of the centre, beyond the radius of 3.
  volume.m_vRayOrigin.x = 13.5f;
  EXPECT_FALSE(volume.TestEntity(entity.get(), &type));
}

// A footprint with cells gives 0.75 times its larger side, and the selection circle is then
// ignored: 4 x 3 gives 3 despite a circle of 0.6. A record of 0 x 0 hands over to the circle, or
// gives 0 without one. A missing record or a null type counts as one cell, 0.75.
TEST(PickVolume, FallbackRadiusByFootprintAndSelectionCircle) {
  struct SCase {
    const char* name;
    bool footprint;
    LONG width, height;
    bool select;
    float circle;
    float radius;
  };
  const SCase cases[] = {
      {"no footprint record", false, 0, 0, false, 0.0f, 0.75f},
      {"building 4 x 3", true, 4, 3, true, 0.6f, 3.0f},
      {"one cell", true, 1, 1, false, 0.0f, 0.75f},
      {"unit: empty footprint, circle 0.6", true, 0, 0, true, 0.6f, 0.6f},
      {"unit without interface data", true, 0, 0, false, 0.0f, 0.0f},
      {"unit with a zero circle", true, 0, 0, true, 0.0f, 0.0f},
  };
  for (const SCase& c : cases) {
    SEntityType type;
    if (c.footprint) {
      type.SquareBaseShell = std::make_unique<SquareBaseShell>();
      type.SquareBaseShell->iWidth = c.width;
      type.SquareBaseShell->iHeight = c.height;
    }
    if (c.select) {
      type.SelectShell = std::make_unique<SelectShell>();
      type.SelectShell->fSelectionCircleRadius = c.circle;
    }
    EXPECT_FLOAT_EQ(PickFallbackRadius(&type), c.radius) << c.name;
  }
  EXPECT_FLOAT_EQ(PickFallbackRadius(nullptr), 0.75f);
}

// A click at the screen point of a footprint-less unit (a worker) seen by
// the game's camera hits it, and a click a little beside its neighbour
// does not take it.
TEST(PickVolume, AClickOnAUnitWithoutFootprintHitsIt) {
  SEntityType worker;
  // The footprint record exists but holds no cells; without the record the radius would be 0.75
  // whatever the selection circle says.
  worker.SquareBaseShell = std::make_unique<SquareBaseShell>();
  worker.SelectShell = std::make_unique<SelectShell>();
  worker.SelectShell->fSelectionCircleRadius = 0.6f;
  auto unit = std::make_unique<SEntity>();
  unit->fpCenterPos = Vec3{37.0f, 29.0f, 0.0f};
  CW3Camera camera;
  camera.SetAngles(55.0f, 0.0f);
  camera.SetDistance(26.0f);
  // The camera looks at (16, 0, -16) while the unit stands at (18.5, 0, -14.5), so the click lies
  // away from the middle of the view and the sideways part of the ray matters.
  camera.SetPosition(16.0f, 0.0f, 16.0f);
  const RECT viewport{0, 0, 1280, 1024};
  const D3DXMATRIX view = camera.GetViewMatrix();
  const D3DXMATRIX projection = camera.GetProjectionMatrix(&viewport);
  // The unit's sphere centre projected to the view's pixels.
  SPickSphere spheres[kPickMaxSpheres];
  ASSERT_EQ(PickEntitySpheres(unit.get(), &worker, spheres), 1);
  ASSERT_FLOAT_EQ(spheres[0].radius, 0.6f);
  const D3DXVECTOR3 centre = spheres[0].centre;
  D3DXMATRIX both;
  // Vectors are rows here, so the view comes first in the product and the projection second.
  D3DXMatrixMultiply(&both, &view, &projection);
  D3DXVECTOR3 screen;
  D3DXVec3TransformCoord(&screen, &centre, &both);
  // The projected point runs from -1 to 1 on both axes. It is shifted and scaled to pixels, with y
  // turned over because rows count from the top, and the cast drops the fraction.
  const LONG px = static_cast<LONG>((screen.x + 1.0f) * 0.5f * 1280.0f);
  const LONG py = static_cast<LONG>((1.0f - screen.y) * 0.5f * 1024.0f);
  // A point outside the view would make the click below meaningless, so the test stops here in
  // that case.
  ASSERT_GT(px, 0);
  ASSERT_LT(px, 1280);
  ASSERT_GT(py, 0);
  ASSERT_LT(py, 1024);
  PickVolume volume;
  volume.Setup(1280, 1024, projection, view, RECT{px, py, px, py});
  EXPECT_TRUE(volume.TestEntity(unit.get(), &worker));
  // 80 pixels to the side the ray passes the unit by.
  volume.Setup(1280, 1024, projection, view, RECT{px + 80, py, px + 80, py});
  EXPECT_FALSE(volume.TestEntity(unit.get(), &worker));
}

// A tower 1 wide and 6 high, its model loaded, as the entity's visual shows
// it; the same type stretched to twice the height.
struct STowerWorld {
  // The members point at one another: the instance at the model, the visual's view at the
  // instance, and the entities at the types and the visual. The model is declared before the
  // instance that takes its address, and the whole struct must stay where it was built.
  CW3Object model;
  CW3ObjectInstance instance{&model, 0};
  CW3Entity visual;
  SEntityType type, stretched;
  std::unique_ptr<SEntity> tower = std::make_unique<SEntity>();
  std::unique_ptr<SEntity> tall = std::make_unique<SEntity>();

  STowerWorld() {
    CW3Mesh mesh;
    // The bits of i choose the corner: bit 0 the x side, bit 1 foot or top, bit 2 the z side.
    // Corner 3, for example, is (0.5, 6, -0.5).
    for (int i = 0; i < 8; ++i) {
      mesh.m_Positions.push_back(SW3Float3{i & 1 ? 0.5f : -0.5f, i & 2 ? 6.0f : 0.0f, i & 4 ? 0.5f : -0.5f});
      mesh.m_Corners.push_back(SW3Corner{i, 0, 0});
    }
    // Each row goes round one side of the box, so cutting it from its first to its third corner
    // gives two triangles that cover the side.
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
      mesh.m_Triangles.push_back(SW3Triangle{{f[0], f[1], f[2]}, 0});
      mesh.m_Triangles.push_back(SW3Triangle{{f[0], f[2], f[3]}, 0});
    }
    CW3ModelData data;
    data.m_Meshes.push_back(mesh);
    model.InitFromModel(nullptr, nullptr, "tower", data, {}, false, 0, nullptr);
    visual.m_Views.assign(1, SW3EntityView{});
    // This points into the vector, so the views must not be resized afterwards.
    visual.m_pView = &visual.m_Views[0];
    visual.m_Views[0].pAnim = &instance;
    // A footprint of one cell: the fallback sphere would reach 1.5 up.
    for (SEntityType* t : {&type, &stretched}) {
      t->SquareBaseShell = std::make_unique<SquareBaseShell>();
      t->SquareBaseShell->iWidth = 1;
      t->SquareBaseShell->iHeight = 1;
    }
    // Index 2 is the height of the map's axes, so the stretched tower is 12 high while its
    // footprint stays one cell.
    stretched.VisualObject.afScale[2] = 2.0f;
    for (SEntity* e : {tower.get(), tall.get()}) {
      // The map point (37, 29, 0) is the world point (18.5, 0, -14.5), from which the tests count
      // their heights.
      e->fpCenterPos = Vec3{37.0f, 29.0f, 0.0f};
      e->fpPos = e->fpCenterPos;
      e->pVisual = &visual;
    }
    tower->pType = &type;
    tall->pType = &stretched;
  }
};

// The game's camera at its usual angle, 40 away from a point 6 above the
// tower's foot, over a view of 1280 x 1024.
struct STowerCamera {
  D3DXMATRIX view, projection, both;
  STowerCamera() {
    CW3Camera camera;
    camera.SetAngles(55.0f, 0.0f);
    camera.SetDistance(40.0f);
    // The world point looked at is (18.5, 6, -14.5), with z negated as in the other camera setups.
    camera.SetPosition(18.5f, 6.0f, 14.5f);
    const RECT viewport{0, 0, 1280, 1024};
    view = camera.GetViewMatrix();
    projection = camera.GetProjectionMatrix(&viewport);
    D3DXMatrixMultiply(&both, &view, &projection);
  }
};

// What the pick volume meets of the tower through a pixel (or a box of 9 x
// 9 pixels round it) over a point above its foot, with its model and with
// the fallback sphere alone (no visual): the upper part of a tall model is
// picked, points beside and above it are not.
TEST(PickVolume, ATallModelIsPickedOverItsWholeHeight) {
  STowerWorld world;
  const STowerCamera camera;
  const D3DXMATRIX& view = camera.view;
  const D3DXMATRIX& projection = camera.projection;
  const D3DXMATRIX& both = camera.both;
  struct SCase {
    const char* name;
    bool stretched;
    float dx, up;  // the point above the foot (18.5, 0, -14.5)
    bool box;
    bool withModel, fallbackOnly;
  };
  // The fallback sphere of one cell has its centre 0.75 up and a radius of 0.75, so it covers the
  // foot row at 0.3 but not the point at 3. The stretched rows at 6 and 11 show that the model's
  // spheres follow the scale and leave no gap halfway up.
  const SCase cases[] = {
      {"foot", false, 0.0f, 0.3f, false, true, true},
      {"middle", false, 0.0f, 3.0f, false, true, false},
      {"upper part", false, 0.0f, 5.6f, false, true, false},
      {"upper part, edge", false, 0.45f, 5.8f, false, true, false},
      {"beside the upper part", false, 1.6f, 5.6f, false, false, false},
      {"above the top", false, 0.0f, 8.5f, false, false, false},
      {"box over the upper part", false, 0.0f, 5.6f, true, true, false},
      {"box beside the upper part", false, 1.8f, 5.6f, true, false, false},
      {"stretched: upper part", true, 0.0f, 11.0f, false, true, false},
      {"stretched: between two spheres", true, 0.0f, 6.0f, false, true, false},
      {"stretched: above the top", true, 0.0f, 14.5f, false, false, false},
  };
  for (const SCase& c : cases) {
    const D3DXVECTOR3 point(18.5f + c.dx, c.up, -14.5f);
    D3DXVECTOR3 screen;
    D3DXVec3TransformCoord(&screen, &point, &both);
    const LONG px = static_cast<LONG>((screen.x + 1.0f) * 0.5f * 1280.0f);
    const LONG py = static_cast<LONG>((1.0f - screen.y) * 0.5f * 1024.0f);
    ASSERT_TRUE(px > 0 && px < 1280 && py > 0 && py < 1024) << c.name;
    PickVolume volume;
    // Four pixels to either side of the point make the box; the plain row passes an empty
    // rectangle and so gets a ray.
    volume.Setup(1280, 1024, projection, view, c.box ? RECT{px - 4, py - 4, px + 4, py + 4} : RECT{px, py, px, py});
    SEntity* entity = c.stretched ? world.tall.get() : world.tower.get();
    entity->pVisual = &world.visual;
    EXPECT_EQ(volume.TestEntity(entity, entity->pType), c.withModel) << c.name << " with its model";
    // Without a visual there is no model to take spheres from, so the same volume now meets the
    // fallback sphere alone. The visual is put back because later rows use the same entity.
    entity->pVisual = nullptr;
    EXPECT_EQ(volume.TestEntity(entity, entity->pType), c.fallbackOnly) << c.name << " by the fallback";
    entity->pVisual = &world.visual;
  }
}

// A box-shaped model standing on the ground at a world place, shown by its
// entity's visual with the world matrix it is drawn with; its collision
// set holds the box's faces when asked.
struct SPickBlock {
  // As with the tower, the instance, visual and entity hold addresses inside this struct, so a
  // block must stay where it was built.
  CW3Object model;
  CW3ObjectInstance instance{&model, 0};
  CW3Entity visual;
  SEntityType type;
  std::unique_ptr<SEntity> entity = std::make_unique<SEntity>();

  SPickBlock(const char* name, float x, float z, float width, float height, float depth, bool collide) {
    CW3Mesh mesh;
    CW3ModelData data;
    // The corners are also kept as plain float triples, because the collision triangles are built
    // from those while the mesh takes its own vertex type.
    float corners[8][3];
    for (int i = 0; i < 8; ++i) {
      corners[i][0] = (i & 1 ? 0.5f : -0.5f) * width;
      corners[i][1] = i & 2 ? height : 0.0f;
      corners[i][2] = (i & 4 ? 0.5f : -0.5f) * depth;
      mesh.m_Positions.push_back(SW3Float3{corners[i][0], corners[i][1], corners[i][2]});
      mesh.m_Corners.push_back(SW3Corner{i, 0, 0});
    }
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    std::vector<SW3CollisionTriangle> set;
    for (const auto& f : faces) {
      const int three[2][3] = {{f[0], f[1], f[2]}, {f[0], f[2], f[3]}};
      for (const auto& t : three) {
        mesh.m_Triangles.push_back(SW3Triangle{{t[0], t[1], t[2]}, 0});
        SW3CollisionTriangle triangle;
        // A triangle the call refuses is left out of the collision set, although the mesh still
        // has it.
        if (W3MakeCollisionTriangle(corners[t[0]], corners[t[1]], corners[t[2]], &triangle)) set.push_back(triangle);
      }
    }
    data.m_Meshes.push_back(mesh);
    // Without collide the model gets no set at all, which is the case where the spheres alone
    // decide a click.
    if (collide) data.m_CollisionSets.push_back(set);
    model.InitFromModel(nullptr, nullptr, name, data, {}, false, 0, nullptr);
    visual.m_Views.assign(1, SW3EntityView{});
    visual.m_pView = &visual.m_Views[0];
    visual.m_Views[0].pAnim = &instance;
    // The matrix places the drawn box and the map position below places the entity. Both name the
    // same spot, so a change to one needs the same change to the other.
    D3DXMatrixTranslation(&visual.m_World, x, 0.0f, z);
    // Map coordinates: twice the world's x, and y = -2 z.
    entity->fpCenterPos = Vec3{2.0f * x, -2.0f * z, 0.0f};
    entity->fpPos = entity->fpCenterPos;
    entity->pVisual = &visual;
    entity->pType = &type;
  }
};

// A click on a model whose collision set holds its faces must meet one of
// them: a building site low on the ground in front of a tall hall has a
// sphere that reaches over the hall's lower face, and there the click takes
// the hall. Without collision triangles the spheres alone decide, and the
// site (standing further forward, its y larger) wins.
TEST(PickVolume, AClickMeetsTheCollisionTrianglesOfAModelThatHasThem) {
  class CBlockFacts : public IPickWorld {
   public:
    // Every call overwrites the same record, so the facts of one entity are gone once the next is
    // asked for. Hits are not answered here; they come from the global volume set up for each row.
    const SPickFacts* GetFacts(SEntity* e) override {
      m_Facts.bSelectableNow = true;
      m_Facts.iClass = 1;
      m_Facts.fY = e->fpPos.y;
      return &m_Facts;
    }
    SPickFacts m_Facts;
  } facts;
  const STowerCamera camera;
  // The last row of the inverted view matrix is the camera's place in the world, from which the
  // direction along the ground is taken.
  D3DXMATRIX inverse;
  ASSERT_NE(D3DXMatrixInverse(&inverse, nullptr, &camera.view), nullptr);
  // The hall's foot and the way towards the camera along the ground.
  const float fx = 18.5f, fz = -14.5f;
  const float ex = inverse._41 - fx, ez = inverse._43 - fz;
  const float along = std::sqrt(ex * ex + ez * ez);
  ASSERT_GT(along, 1.0f);
  const float hx = ex / along, hz = ez / along;
  ASSERT_GT(std::fabs(hx) + std::fabs(hz), 0.99f);
  // The camera looks along one of the ground's axes, so the boxes face it.
  ASSERT_TRUE(std::fabs(hx) < 1e-4f || std::fabs(hz) < 1e-4f);
  // The site is to be 1 deep along the line of sight and 3 wide across it, so its width and depth
  // change places when the camera looks along x.
  const bool acrossX = std::fabs(hz) < 1e-4f;
  const float siteW = acrossX ? 1.0f : 3.0f, siteD = acrossX ? 3.0f : 1.0f;
  const auto pixel = [&](float x, float y, float z) {
    const D3DXVECTOR3 point(x, y, z);
    D3DXVECTOR3 screen;
    D3DXVec3TransformCoord(&screen, &point, &camera.both);
    return POINT{static_cast<LONG>((screen.x + 1.0f) * 0.5f * 1280.0f),
                 static_cast<LONG>((1.0f - screen.y) * 0.5f * 1024.0f)};
  };
  struct SCase {
    const char* name;
    float toward, up, side;  // the point: from the hall's foot towards the camera, up and to the side
    bool collide;
    int picked;  // 0 none, 1 the hall, 2 the site
    bool boxTakesHall;  // a box of 5 x 5 pixels round the point
  };
  // The hall's front face is 0.5 from its foot and the site covers 0.8 to 1.8, but is just 0.5
  // high. A ray that falls to 0.9 at the hall's face passes above the site and still crosses the
  // site's sphere: by spheres the site wins, by triangles the hall. At 0.8 to the side the point
  // is outside the hall's half width of 0.5, so with triangles nothing is picked.
  const SCase cases[] = {
      {"hall's face over the site, spheres alone", 0.5f, 0.9f, 0.0f, false, 2, true},
      {"hall's face over the site, triangles", 0.5f, 0.9f, 0.0f, true, 1, true},
      {"the site's top, triangles", 1.3f, 0.5f, 0.0f, true, 2, false},
      {"beside the hall's top, spheres alone", 0.0f, 5.6f, 0.8f, false, 1, true},
      {"beside the hall's top, triangles", 0.0f, 5.6f, 0.8f, true, 0, true},
      {"the hall's top, triangles", 0.0f, 5.6f, 0.3f, true, 1, true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both blocks are built anew for each row, because whether a model has collision triangles is
    // settled when it is initialised.
    SPickBlock hall("hall", fx, fz, 1.0f, 6.0f, 1.0f, c.collide);
    SPickBlock site("site", fx + 1.3f * hx, fz + 1.3f * hz, siteW, 0.5f, siteD, c.collide);
    // The site stands in front: its y is the larger.
    hall.entity->fpPos.y = 0.0f;
    site.entity->fpPos.y = 10.0f;
    // The vector (hz, -hx) is at right angles to (hx, hz), so side moves the point across the line
    // of sight without bringing it nearer.
    const POINT p = pixel(fx + c.toward * hx + c.side * hz, c.up, fz + c.toward * hz - c.side * hx);
    ASSERT_TRUE(p.x > 0 && p.x < 1280 && p.y > 0 && p.y < 1024);
    g_PickVolume.Setup(1280, 1024, camera.projection, camera.view, RECT{p.x, p.y, p.x, p.y});
    const std::vector<SEntity*> drawn = {hall.entity.get(), site.entity.get()};
    // The order matches the numbers in picked: 0 none, 1 the hall, 2 the site.
    SEntity* const expected[] = {nullptr, hall.entity.get(), site.entity.get()};
    EXPECT_EQ(PickHover(facts, drawn, SPickSettings()), expected[c.picked]);
    // A box takes what its spheres meet, triangles or not.
    g_PickVolume.Setup(1280, 1024, camera.projection, camera.view, RECT{p.x - 2, p.y - 2, p.x + 2, p.y + 2});
    EXPECT_EQ(g_PickVolume.TestEntity(hall.entity.get(), hall.entity->pType), c.boxTakesHall);
  }
}

// The hover pick through the global volume: a click on the tower's upper
// part makes it the entity under the cursor.
TEST(PickVolume, HoverOverTheUpperPartOfATallModelPicksIt) {
  class CTowerFacts : public IPickWorld {
   public:
    // The same facts serve for any entity, so the result depends on the hit test alone.
    const SPickFacts* GetFacts(SEntity*) override { return &m_Facts; }
    SPickFacts m_Facts;
  } facts;
  facts.m_Facts.bSelectableNow = true;
  facts.m_Facts.iClass = 1;
  STowerWorld world;
  const STowerCamera camera;
  const D3DXMATRIX& view = camera.view;
  const D3DXMATRIX& projection = camera.projection;
  const D3DXMATRIX& both = camera.both;
  const D3DXVECTOR3 top(18.5f, 5.6f, -14.5f);
  D3DXVECTOR3 screen;
  D3DXVec3TransformCoord(&screen, &top, &both);
  const LONG px = static_cast<LONG>((screen.x + 1.0f) * 0.5f * 1280.0f);
  const LONG py = static_cast<LONG>((1.0f - screen.y) * 0.5f * 1024.0f);
  g_PickVolume.Setup(1280, 1024, projection, view, RECT{px, py, px, py});
  const std::vector<SEntity*> drawn = {world.tower.get()};
  EXPECT_EQ(PickHover(facts, drawn, SPickSettings()), world.tower.get());
  // 120 pixels to the side the ray misses the tower, and with no entity hit the pick returns null.
  g_PickVolume.Setup(1280, 1024, projection, view, RECT{px + 120, py, px + 120, py});
  EXPECT_EQ(PickHover(facts, drawn, SPickSettings()), nullptr);
}

// Equal first two arguments give class 2 even with the relation 7. When they differ the relation
// decides: 0 and 2 give class 2, 1 gives class 1, and 3 gives class 0.
TEST(PickRules, PriorityClassAndBands) {
  const int classes[][3] = {{3, 3, 2}, {3, 4, 2}, {3, 4, 1}, {3, 4, 0}, {3, 4, 0}};
  const int relations[] = {7, 0, 1, 2, 3};
  const int expected[] = {2, 2, 1, 2, 0};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(PickClass(static_cast<BYTE>(classes[i][0]), static_cast<BYTE>(classes[i][1]), relations[i]), expected[i])
        << i;
  // Priorities belong together while they differ by less than 300. At -300 against 0 both answers
  // are false: the band is another one, but a lower one.
  EXPECT_TRUE(PickSameBand(299, 0));
  EXPECT_FALSE(PickSameBand(300, 0));
  EXPECT_TRUE(PickHigherBand(300, 0));
  EXPECT_FALSE(PickHigherBand(-300, 0));
  EXPECT_FALSE(PickHigherBand(299, 0));
}

// ---- the rules on a fixture of entities with given facts

class CFakeWorld : public IPickWorld {
 public:
  CFakeWorld() : IPickWorld(true) {}
  // Null stands for an entity without usable facts, either unknown here or listed as stale, and
  // the pick functions have to pass over it.
  const SPickFacts* GetFacts(SEntity* entity) override {
    auto it = facts_.find(entity);
    if (it == facts_.end() || stale_.count(entity) != 0) return nullptr;
    return &it->second;
  }
  // Everything counts as hit unless a test lists it as missed, so the rules run without a camera
  // or a volume.
  bool TestHit(SEntity* entity) override { return missed_.count(entity) == 0; }

  // Ids count from 1 in the order of adding, and the commit tests rely on that in their expected
  // texts. The entities are held by pointer, so the addresses given out stay valid while the
  // vector grows.
  SEntity* Add(const SPickFacts& facts) {
    entities_.push_back(std::make_unique<SEntity>());
    SEntity* e = entities_.back().get();
    e->Id.wId = static_cast<WORD>(entities_.size());
    e->Id.uqId = 1000u + static_cast<DWORD>(entities_.size());
    facts_[e] = facts;
    return e;
  }

  std::vector<std::unique_ptr<SEntity>> entities_;
  std::map<SEntity*, SPickFacts> facts_;
  // This map and the next serve as sets: a key that is present counts, whatever its value.
  std::map<SEntity*, int> stale_;
  std::map<SEntity*, int> missed_;
};

SPickFacts Facts(int cls, bool friendly, BYTE owner = 0, LONG priority = 0) {
  SPickFacts f;
  f.bSelectableNow = true;
  f.iClass = cls;
  f.bFriendly = friendly;
  f.ucOwner = owner;
  f.iPriority = priority;
  return f;
}
SPickFacts Own(LONG priority = 0) { return Facts(2, true, 0, priority); }
SPickFacts Enemy() { return Facts(2, false, 1); }
SPickFacts Neutral() { return Facts(1, false, 2); }
SPickFacts Worker() {
  SPickFacts f = Own();
  f.bBusyWorker = true;
  return f;
}
// The record is taken by value, so the flag is set on a copy and the caller's facts stay
// unchanged.
SPickFacts With(SPickFacts f, bool SPickFacts::*field) {
  f.*field = true;
  return f;
}

// A row: the entities in drawing order (as letters naming kinds) and the
// indices the box takes.
struct SBoxRow {
  const char* name;
  std::vector<SPickFacts> entities;
  std::vector<int> taken;
  SPickSettings settings;
};

// An own unit pushes out an enemy or a neutral on either side of it, and an enemy is kept just
// when nothing better comes, and then alone. Busy workers give way to a soldier but not to one
// another, unless the setting allows them.
TEST(PickRules, BoxTable) {
  SPickSettings busyOn;
  busyOn.bSelectBusyWorkers = true;
  SPickSettings hide;
  hide.bHideBridges = true;
  const SPickFacts bridge = With(Own(), &SPickFacts::bBridge);
  const SPickFacts noBox = With(Own(), &SPickFacts::bNoBox);
  SPickFacts notNow = Own();
  notNow.bSelectableNow = false;
  // The priority rows show that the band is measured from a fixed start, not from the last unit
  // taken. It begins at 0, so -300 is out and -299 is in. With 0, 200, 300 the last is 300 above
  // the start and replaces both, though it is just 100 above the second. After a first unit of
  // 300, both 599 and 100 still fit.
  const std::vector<SBoxRow> rows = {
      {"three own and an enemy", {Own(), Own(), Own(), Enemy()}, {0, 1, 2}, {}},
      {"an enemy and three own", {Enemy(), Own(), Own(), Own()}, {1, 2, 3}, {}},
      {"only an enemy", {Enemy()}, {0}, {}},
      {"two enemies keep the first", {Enemy(), Enemy()}, {0}, {}},
      {"an enemy then an own unit", {Enemy(), Own()}, {1}, {}},
      {"workers and a soldier", {Worker(), Worker(), Own(), Worker()}, {2}, {}},
      {"a soldier and workers", {Own(), Worker(), Worker()}, {0}, {}},
      {"workers alone", {Worker(), Worker(), Worker()}, {0, 1, 2}, {}},
      {"workers and a soldier, busy allowed", {Worker(), Own(), Worker()}, {0, 1, 2}, busyOn},
      {"no box flag", {noBox, Own(), noBox}, {1}, {}},
      {"only no box", {noBox}, {}, {}},
      {"bridges shown", {bridge, Own()}, {0, 1}, {}},
      {"bridges hidden", {bridge, Own()}, {1}, hide},
      {"not selectable now", {notNow, Own()}, {1}, {}},
      {"a neutral then own", {Neutral(), Own()}, {1}, {}},
      {"own then a neutral", {Own(), Neutral()}, {0}, {}},
      {"higher band replaces", {Own(0), Own(200), Own(300)}, {2}, {}},
      {"same band stays", {Own(300), Own(0), Own(599), Own(100)}, {0, 2, 3}, {}},
      {"lower band skipped", {Own(700), Own(300)}, {0}, {}},
      {"negative priority outside the first band", {Own(-300), Own(-299)}, {1}, {}},
  };
  for (const SBoxRow& row : rows) {
    CFakeWorld world;
    std::vector<SEntity*> drawn;
    for (const SPickFacts& f : row.entities) drawn.push_back(world.Add(f));
    const std::vector<SEntity*> picked = PickBox(world, drawn, row.settings);
    std::vector<SEntity*> expected;
    // The expected entities are listed in drawing order, and the comparison is by order as well as
    // by content.
    for (int i : row.taken) expected.push_back(drawn[static_cast<std::size_t>(i)]);
    EXPECT_EQ(picked, expected) << row.name;
  }
}

// The limit cuts in drawing order, so the last one taken is index 14 however many follow it.
TEST(PickRules, BoxTakesAtMostFifteen) {
  for (int count : {15, 16, 20}) {
    CFakeWorld world;
    std::vector<SEntity*> drawn;
    for (int i = 0; i < count; ++i) drawn.push_back(world.Add(Own()));
    const std::vector<SEntity*> picked = PickBox(world, drawn, {});
    ASSERT_EQ(picked.size(), 15u) << count;
    EXPECT_EQ(picked.back(), drawn[14]);
  }
}

TEST(PickRules, BoxSkipsStaleAndMissedEntities) {
  CFakeWorld world;
  // The list also holds a null pointer, which must be passed over like the stale and the missed
  // entity.
  std::vector<SEntity*> drawn = {world.Add(Own()), world.Add(Own()), world.Add(Own()), nullptr};
  world.stale_[drawn[0]] = 1;
  world.missed_[drawn[2]] = 1;
  EXPECT_EQ(PickBox(world, drawn, {}), std::vector<SEntity*>{drawn[1]});
}

TEST(PickRules, HoverTable) {
  struct SRow {
    const char* name;
    std::vector<SPickFacts> entities;
    std::vector<int> missed;
    int winner;
  };
  auto at = [](SPickFacts f, float height, float y) {
    f.fHeight = height;
    f.fY = y;
    return f;
  };
  const SPickFacts noBox = With(Own(), &SPickFacts::bNoBox);
  // The class is compared first, then the height, then y, and a later entity wins only by being
  // strictly better, so equals keep the first. The box flag has no say in a click.
  const std::vector<SRow> rows = {
      {"the higher one", {at(Own(), 1, 5), at(Own(), 3, 0), at(Own(), 2, 9)}, {}, 1},
      {"equal height: the larger y", {at(Own(), 1, 5), at(Own(), 1, 8), at(Own(), 1, 6)}, {}, 1},
      {"first of equals", {at(Own(), 1, 5), at(Own(), 1, 5)}, {}, 0},
      {"class before height", {at(Own(), 0, 0), at(Neutral(), 9, 9)}, {}, 0},
      {"class 1 over class 0", {at(Facts(0, false, 3), 9, 9), at(Neutral(), 0, 0)}, {}, 1},
      {"a missed unit does not count", {at(Own(), 1, 0), at(Own(), 5, 0)}, {1}, 0},
      {"nothing hit", {at(Own(), 1, 0)}, {0}, -1},
      {"a type a box never takes is clicked", {noBox}, {}, 0},
  };
  for (const SRow& row : rows) {
    CFakeWorld world;
    std::vector<SEntity*> drawn;
    for (const SPickFacts& f : row.entities) drawn.push_back(world.Add(f));
    for (int i : row.missed) world.missed_[drawn[static_cast<std::size_t>(i)]] = 1;
    // The marks are set beforehand to show that the pick clears them, on the winner as well as on
    // the losers and the missed.
    for (SEntity* e : drawn) e->dwFlags2 = kEntityPickedMark;
    SEntity* winner = PickHover(world, drawn, {});
    EXPECT_EQ(winner, row.winner < 0 ? nullptr : drawn[static_cast<std::size_t>(row.winner)]) << row.name;
    // Every entity looked at lost its mark.
    for (SEntity* e : drawn) EXPECT_EQ(e->dwFlags2 & kEntityPickedMark, 0u) << row.name;
  }
}

// The clicked unit must be the local player's, without an actor link and not a wall piece, or
// nothing is taken, not even the unit itself. Otherwise the candidates of the local player with
// the same group kind are taken, in the order given.
TEST(PickRules, AlikeTable) {
  auto local = [](DWORD group) {
    SPickFacts f = Own();
    f.bLocalPlayers = true;
    f.dwGroupKind = group;
    return f;
  };
  SPickFacts linked = local(1);
  linked.bActorLinked = true;
  SPickFacts wall = local(1);
  wall.bWallPiece = true;
  // This one is friendly and has the same group kind, so the missing local player flag is what
  // keeps it out.
  SPickFacts foreign = Facts(2, true, 1);
  foreign.dwGroupKind = 1;
  struct SRow {
    const char* name;
    std::vector<SPickFacts> entities;  // the first is clicked; all are candidates
    std::vector<int> taken;
  };
  const std::vector<SRow> rows = {
      {"same group", {local(1), local(1), local(2), local(1)}, {0, 1, 3}},
      {"another owner's units", {local(1), foreign}, {0}},
      {"clicked not the local player's", {foreign, foreign}, {}},
      {"clicked linked to an actor", {linked, local(1)}, {}},
      {"clicked a wall piece", {wall, local(1)}, {}},
  };
  for (const SRow& row : rows) {
    CFakeWorld world;
    std::vector<SEntity*> drawn;
    for (const SPickFacts& f : row.entities) drawn.push_back(world.Add(f));
    std::vector<SEntity*> expected;
    for (int i : row.taken) expected.push_back(drawn[static_cast<std::size_t>(i)]);
    EXPECT_EQ(PickAlike(world, drawn[0], drawn), expected) << row.name;
  }
  // Twenty alike: fifteen taken.
  CFakeWorld world;
  std::vector<SEntity*> many;
  for (int i = 0; i < 20; ++i) many.push_back(world.Add(local(1)));
  // The limit of fifteen holds here too, with the clicked unit counted among them.
  EXPECT_EQ(PickAlike(world, many[0], many).size(), 15u);
}

TEST(PickRules, AlikeCompatibility) {
  SPickFacts worker = Own();
  worker.bHasHarvest = true;
  SPickFacts busy = worker;
  busy.bBusyWorker = true;
  SPickFacts soldier = Own();
  EXPECT_TRUE(PickAlikeCompatible(soldier, busy));  // no harvest data on the clicked one
  EXPECT_TRUE(PickAlikeCompatible(worker, worker));
  // Once both have harvest data their busy states must agree, whichever of the two was clicked.
  EXPECT_FALSE(PickAlikeCompatible(worker, busy));
  EXPECT_FALSE(PickAlikeCompatible(busy, worker));
  SPickFacts building = worker;
  building.bHasBuild = true;
  building.bBuilding = true;
  SPickFacts idleBuilder = worker;
  idleBuilder.bHasBuild = true;
  // Both can build but just one is building, so they differ. In the next check the other has no
  // build data, and the building state is not compared.
  EXPECT_FALSE(PickAlikeCompatible(building, idleBuilder));
  EXPECT_TRUE(PickAlikeCompatible(building, worker));  // only one can build
  SPickFacts gold = worker;
  gold.bHasHarvestTarget = true;
  gold.iTargetKind = 0;
  // One has a harvest target and the other has none, which is enough to part them.
  EXPECT_FALSE(PickAlikeCompatible(worker, gold));
  SPickFacts wood = gold;
  wood.iTargetKind = 1;
  // Different target kinds alone do not separate two harvesters. Carrying kind 1 does so when one
  // of the pair aims at kind 1, as the next check shows.
  EXPECT_TRUE(PickAlikeCompatible(gold, wood));
  wood.bCarriesKind1 = true;
  EXPECT_FALSE(PickAlikeCompatible(gold, wood));
  SPickFacts stone = gold;
  stone.iTargetKind = 2;
  stone.bCarriesKind1 = true;
  EXPECT_TRUE(PickAlikeCompatible(gold, stone));  // neither aims at kind 1
}

// ---- commits through the selection's calls

class PickCommitTest : public ::testing::Test {
 protected:
  // The order of adding fixes the ids: the own units are 1 to 4, the enemy is 5, and anything a
  // test adds starts at 6.
  void SetUp() override {
    for (int i = 0; i < 4; ++i) own.push_back(world.Add(Own()));
    enemy = world.Add(Enemy());
  }
  // The marks are set first, as they would stand after a pick, so that a test can see the commit
  // clear them. PickCommit works on the member list, which a test can look at afterwards.
  void Commit(std::vector<SEntity*> picked, SCommitOptions options) {
    PickMark(picked, true);
    list = picked;
    PickCommit(world, selection, list, options);
  }
  static SCommitOptions Options(bool add, bool doubleClick, bool toGroup, bool allowEmpty = true) {
    SCommitOptions o;
    o.bAdd = add;
    o.bFromDoubleClick = doubleClick;
    o.bToControlGroup = toGroup;
    o.bAllowEmptySelection = allowEmpty;
    return o;
  }

  CFakeWorld world;
  // The selection written by one commit is the start of the next within a test, so steps that
  // clear just the recorded calls build on each other.
  CPickSelectionFake selection;
  std::vector<SEntity*> own;
  SEntity* enemy = nullptr;
  std::vector<SEntity*> list;
};

TEST_F(PickCommitTest, ABoxReplacesTheSelectionAndClearsTheMarks) {
  selection.selection = {own[3]->Id};
  Commit({own[0], own[1]}, Options(false, false, false));
  EXPECT_EQ(selection.calls, std::vector<std::string>{"SetSelection 1 2"});
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(own[0]->dwFlags2 & kEntityPickedMark, 0u);
  EXPECT_EQ(own[1]->dwFlags2 & kEntityPickedMark, 0u);
}

TEST_F(PickCommitTest, ShiftClickOnASelectedUnitRemovesIt) {
  selection.selection = {own[0]->Id, own[1]->Id};
  selection.current = own[0];
  // Units 1 and 2 are selected and 2 is clicked, so the new selection is 1 alone. The following
  // steps start from that.
  Commit({own[1]}, Options(true, false, false));
  EXPECT_EQ(selection.calls, std::vector<std::string>{"SetSelection 1"});
  EXPECT_EQ(own[1]->dwFlags2 & kEntityPickedMark, 0u);
  // Shift-click on one that is not selected adds it.
  selection.calls.clear();
  Commit({own[2]}, Options(true, false, false));
  EXPECT_EQ(selection.calls, std::vector<std::string>{"SetSelection 1 3"});
  // A double click on a selected one does not toggle.
  selection.calls.clear();
  // Unit 3 is already in the selection; with the double click flag it stays in, and it is not
  // listed twice.
  Commit({own[2]}, Options(true, true, false));
  EXPECT_EQ(selection.calls, std::vector<std::string>{"SetSelection 1 3"});
}

TEST_F(PickCommitTest, ShiftClickOnAnEnemyWhileOwnUnitsAreSelectedChangesNothing) {
  selection.selection = {own[0]->Id};
  selection.current = own[0];
  // The picked enemy neither joins nor replaces the selection, and no call is made at all, not
  // even one with the old list.
  Commit({enemy}, Options(true, false, false));
  EXPECT_TRUE(selection.calls.empty());
  EXPECT_EQ(selection.selection.size(), 1u);
}

TEST_F(PickCommitTest, AddingNeedsTheSameBandAsTheCurrentUnit) {
  // The new unit has id 6 and a priority of 400, which is 400 above the current unit and so
  // outside its band of 300.
  SEntity* tower = world.Add(Own(400));
  selection.selection = {own[0]->Id};
  selection.current = own[0];
  Commit({tower}, Options(true, false, false));
  EXPECT_TRUE(selection.calls.empty());
  // With no current unit anything friendly goes.
  selection.current = nullptr;
  Commit({tower}, Options(true, false, false));
  EXPECT_EQ(selection.calls, std::vector<std::string>{"SetSelection 1 6"});
}

TEST_F(PickCommitTest, EmptyBoxClearsOnlyWhenEmptySelectionsAreAllowed) {
  selection.selection = {own[0]->Id};
  // An empty pick leaves the selection alone when empty ones are not allowed, and also when
  // adding. Just the last step, with neither in the way, sets an empty list.
  Commit({}, Options(false, false, false, false));
  EXPECT_TRUE(selection.calls.empty());
  Commit({}, Options(true, false, false, true));
  EXPECT_TRUE(selection.calls.empty());
  Commit({}, Options(false, false, false, true));
  EXPECT_EQ(selection.calls, std::vector<std::string>{"SetSelection"});
}

TEST_F(PickCommitTest, ControlShiftBoxBecomesTheLastControlGroup) {
  selection.lastGroup = 3;
  selection.groups[3] = {own[3]->Id};
  selection.selection = {own[0]->Id};
  Commit({own[1], own[2]}, Options(true, false, true));
  // The group's own member 4 comes first and the picked 2 and 3 follow, while unit 1 from the old
  // selection is dropped. The selection is set before CreateGroup, which is given just a number
  // and no units.
  EXPECT_EQ(selection.calls, (std::vector<std::string>{"SetSelection 4 2 3", "CreateGroup 3"}));
  // With no current control group the selection itself is the start.
  selection.calls.clear();
  selection.lastGroup = -1;
  selection.selection = {own[0]->Id};
  Commit({own[1]}, Options(true, false, true));
  // The group number -1 is passed on as it is; the units are then the old selection followed by
  // the picked one.
  EXPECT_EQ(selection.calls, (std::vector<std::string>{"SetSelection 1 2", "CreateGroup -1"}));
}

TEST_F(PickCommitTest, ShiftClickOnAMemberOfTheActiveListTakesItOut) {
  // With an active super group, membership in its list is what the click toggles, and the ordinary
  // selection is not set.
  selection.superGroup = 2;
  selection.active = {own[2]->Id};
  Commit({own[2]}, Options(true, false, false));
  EXPECT_EQ(selection.calls, std::vector<std::string>{"RemoveFromActiveList 3"});
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(own[2]->dwFlags2 & kEntityPickedMark, 0u);
}

TEST_F(PickCommitTest, AddingStopsAtFifteen) {
  std::vector<SEntity*> many;
  for (int i = 0; i < 14; ++i) many.push_back(world.Add(Own()));
  selection.selection = {own[0]->Id, own[1]->Id};
  Commit(many, Options(true, false, false));
  ASSERT_EQ(selection.selection.size(), 15u);
  // Two units are there already, so 13 of the 14 fit: many[0] to many[12] take the places 2 to 14,
  // and many[13] is left out.
  EXPECT_TRUE(selection.selection[14].SameEntity(many[12]->Id));
  // Every picked entity lost its mark, taken or not.
  EXPECT_EQ(many[13]->dwFlags2 & kEntityPickedMark, 0u);
}

}  // namespace
