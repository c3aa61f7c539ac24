// The entity under a screen point, and what the renderer answers about a
// model for the map: its ray test and its ground height grid.
#include <cstring>
#include <memory>
#include <vector>

#include "engine/objects/W3Object.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/tests/WorldRendererFixture.h"
#include "gameserver/players/PlayerRecords.h"
#include "platform/d3d9/D3DXMath.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/AreaQuery.h"
#include "world/map/Map.h"
#include "world/map/VisibleArea.h"
#include "world/math/FastMath.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"
#include "world/visual/W3Entity.h"

namespace {

// A collision triangle: its plane and the three inward edge planes.
SW3CollisionTriangle CollisionTriangle(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
  const D3DXVECTOR3 ab = b - a, ac = c - a;
  D3DXVECTOR3 n;
  D3DXVec3Cross(&n, &ab, &ac);
  SW3CollisionTriangle triangle;
  float* f = triangle.af;
  f[0] = n.x, f[1] = n.y, f[2] = n.z, f[3] = -D3DXVec3Dot(&n, &a);
  const D3DXVECTOR3 corners[4] = {a, b, c, a};
  for (int i = 0; i < 3; ++i) {
    const D3DXVECTOR3 edge = corners[i + 1] - corners[i];
    D3DXVECTOR3 inward;
    D3DXVec3Cross(&inward, &n, &edge);
    float* e = f + 4 * (i + 1);
    e[0] = inward.x, e[1] = inward.y, e[2] = inward.z, e[3] = -D3DXVec3Dot(&inward, &corners[i]);
  }
  return triangle;
}

// A model in memory: a flat 2 x 2 square at its origin's height for the ray
// test, three frames of one animation, and the given value grids.
struct SPickModel {
  explicit SPickModel(std::vector<SW3ValueGrid> grids = {}, CW3Device* device = nullptr) {
    CW3ModelData model;
    const D3DXVECTOR3 a(-1, 0, -1), b(-1, 0, 1), c(1, 0, 1), d(1, 0, -1);
    model.m_CollisionSets = {{CollisionTriangle(a, b, c), CollisionTriangle(c, d, a)}};
    model.m_Grids = std::move(grids);
    std::vector<SW3Animation> animations(1);
    animations[0].iFrameCount = 3;
    object.InitFromModel(device, nullptr, "pick model", model, animations, false, 0, nullptr);
  }
  CW3Object object;
  CW3ObjectInstance instance{&object, 0};
};

// A visual of an entity showing a model (or nothing) in its draw record.
struct SPickVisual {
  explicit SPickVisual(CW3ObjectInstance* shown) {
    view.pAnim = shown;
    visual.m_pView = &view;
  }
  SW3EntityView view;
  CW3Entity visual;
};

class WorldEntityPickTest : public WorldRendererFixture {
 protected:
  void SetUp() override {
    WorldRendererFixture::SetUp();
    InitFastMathTables();
    InitDistanceTable();
    LoadTestSyncTable();
    m_pWorld = std::make_unique<CTestWorld>();
  }
  void TearDown() override {
    for (SEntity* e : m_Spawned) e->pVisual = nullptr, e->apData[ED_ONSHELTER] = nullptr;
    m_pWorld.reset();
    ResetPlayerRecords();
    WorldRendererFixture::TearDown();
  }

  // The renderer, and a camera 5 above world (1.5, -1.5) looking straight
  // down through the centre of a 100 x 100 viewport.
  void MakeScene() {
    MakeRenderer();
    const D3DXMATRIX view(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.5f, 1.5f, 5.0f,
                          1.0f);
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 1.5707964f, 1.0f, 0.1f, 1000.0f);
    m_pDevice->SetTransformCached(D3DTS_VIEW, &view);
    m_pDevice->SetTransformCached(D3DTS_PROJECTION, &projection);
  }
  // An entity of the table standing at world (x, height, z) with the
  // visual.
  SEntity* Place(float x, float z, float height, SPickVisual* visual) {
    SEntity* e = m_pWorld->Spawn(TT_TREE, 1, static_cast<SHORT>(10 + 3 * m_Spawned.size()), 10);
    EXPECT_NE(e, nullptr);
    if (e == nullptr) return nullptr;
    e->fpPos = Vec3{2.0f * x, -2.0f * z, height};
    e->Dir = 0.0f;
    e->HDir = 0.0f;
    e->pVisual = visual != nullptr ? &visual->visual : nullptr;
    m_Spawned.push_back(e);
    return e;
  }
  bool Pick(SEntity** entity, D3DVECTOR* point) {
    const RECT port{0, 0, 100, 100};
    return m_pRenderer->PickEntity(50, 50, nullptr, nullptr, &port, entity, point);
  }

  std::unique_ptr<CTestWorld> m_pWorld;
  std::vector<SEntity*> m_Spawned;
};

}  // namespace

TEST_F(WorldEntityPickTest, WithoutALevelTheNearestOfTheWholeTableWinsAndTheFirstAtEqualDistance) {
  MakeScene();
  SPickModel model;
  SPickVisual va(&model.instance), vb(&model.instance), vc(&model.instance);
  SEntity* a = Place(1.5f, -1.5f, 1.0f, &va);
  SEntity* b = Place(1.5f, -1.5f, 1.0f, &vb);
  SEntity* c = Place(1.2f, -1.5f, 0.0f, &vc);
  SEntity* picked = nullptr;
  D3DVECTOR point{};
  ASSERT_TRUE(Pick(&picked, &point));
  EXPECT_EQ(picked, a);
  EXPECT_NEAR(point.x, 1.5f, 1e-4f);
  EXPECT_NEAR(point.y, 1.0f, 1e-4f);
  EXPECT_NEAR(point.z, -1.5f, 1e-4f);

  // Raised nearer the camera, the second one wins; the third is farther.
  b->fpPos.z = 2.0f;
  ASSERT_TRUE(Pick(&picked, &point));
  EXPECT_EQ(picked, b);
  EXPECT_NEAR(point.y, 2.0f, 1e-4f);
  a->fpPos.z = b->fpPos.z = -1.0f;
  ASSERT_TRUE(Pick(&picked, &point));
  EXPECT_EQ(picked, c);
  EXPECT_NEAR(point.x, 1.5f, 1e-4f);
  EXPECT_NEAR(point.y, 0.0f, 1e-4f);
}

TEST_F(WorldEntityPickTest, ARayThatHitsOnlyBehindTheCameraPicksNothing) {
  MakeScene();
  SPickModel model;
  SPickVisual visual(&model.instance);
  SEntity* above = Place(1.5f, -1.5f, 6.0f, &visual);
  SEntity* picked = above;
  D3DVECTOR point{7.0f, 7.0f, 7.0f};
  EXPECT_FALSE(Pick(&picked, &point));
  EXPECT_EQ(picked, nullptr);
  EXPECT_EQ(point.x, 7.0f);
  // Moved below the camera, the same entity is hit.
  above->fpPos.z = 4.0f;
  ASSERT_TRUE(Pick(&picked, &point));
  EXPECT_EQ(picked, above);
}

// The ray of a pick is built in the entity's own space: its type's offset
// and scale, its angle and its tilt move the model's 2 x 2 square, and the
// hit comes back in world coordinates. The camera looks straight down from
// 5 above (1.5, -1.5) with a 90-degree view over 100 x 100 pixels, so pixel
// (50 + 50a, 50 + 50b) looks along (a, -1, -b) in the world. Each expected
// hit is worked out from that ray and the square's place by hand.
TEST_F(WorldEntityPickTest, ThePickRayFollowsTheTypesOffsetAndScaleTheAngleAndTheTilt) {
  MakeScene();
  SPickModel model;
  SPickVisual visual(&model.instance);
  SEntity* e = Place(1.5f, -1.5f, 1.0f, &visual);
  ASSERT_NE(e, nullptr);
  const SEntityType* shared = e->pType;
  SEntityType own;
  e->pType = &own;
  struct SCase {
    const char* what;
    LONG sx, sy;
    float scale[3];    // the type's x, y and height scale
    float correct[3];  // the type's x, y and height offset (half-cells, cells)
    float angle, tilt;
    bool hit;
    float x, y, z;
  };
  const SCase cases[] = {
      // The ray from the eye along (0.5, -1, 0) meets height 1 at x 3.5.
      {"wide", 75, 50, {3, 1, 1}, {0, 0, 0}, 0.0f, 0.0f, true, 3.5f, 1.0f, -1.5f},
      {"narrow", 75, 50, {1, 1, 1}, {0, 0, 0}, 0.0f, 0.0f, false, 0, 0, 0},
      // Turned a quarter, the wide side runs along z: x 3.5 lies off it.
      {"wide turned", 75, 50, {3, 1, 1}, {0, 0, 0}, 90.0f, 0.0f, false, 0, 0, 0},
      {"deep turned", 75, 50, {1, 3, 1}, {0, 0, 0}, 90.0f, 0.0f, true, 3.5f, 1.0f, -1.5f},
      // Moved 1.5 along x and 0.5 up: the square spans x 2..4 at height
      // 1.5, met at x 1.5 + 0.5 x 3.5.
      {"moved", 75, 50, {1, 1, 1}, {3, 0, 0.5f}, 0.0f, 0.0f, true, 3.25f, 1.5f, -1.5f},
      // Moved 1 along the map's y (world z -1, the square spans z -3.5 to
      // -1.5): the ray along (0, -1, 0.2) meets height 1 at z -0.7, where
      // the square stood before; the one along (0, -1, -0.4) at z -3.1.
      {"moved down", 50, 40, {1, 1, 1}, {0, 2, 0}, 0.0f, 0.0f, false, 0, 0, 0},
      {"moved down, looked at", 50, 70, {1, 1, 1}, {0, 2, 0}, 0.0f, 0.0f, true, 1.5f, 1.0f, -3.1f},
      // Tilted 45 degrees about x at angle 0: the square's far side (world
      // z below -1.5) rises, y - 1 = -(z + 1.5). Along (0, -1, -0.2):
      // 4 - t = 0.2 t, t = 10 / 3.
      {"tilted", 50, 60, {1, 1, 1}, {0, 0, 0}, 0.0f, 45.0f, true, 1.5f, 5.0f - 10.0f / 3.0f, -1.5f - 2.0f / 3.0f},
  };
  for (const SCase& c : cases) {
    for (int i = 0; i < 3; ++i) {
      own.VisualObject.afScale[i] = c.scale[i];
      own.VisualObject.afCorrect[i] = c.correct[i];
    }
    e->Dir = c.angle;
    e->HDir = c.tilt;
    SEntity* picked = nullptr;
    D3DVECTOR point{};
    const RECT port{0, 0, 100, 100};
    EXPECT_EQ(m_pRenderer->PickEntity(c.sx, c.sy, nullptr, nullptr, &port, &picked, &point), c.hit) << c.what;
    if (!c.hit) continue;
    EXPECT_EQ(picked, e) << c.what;
    EXPECT_NEAR(point.x, c.x, 1e-4f) << c.what;
    EXPECT_NEAR(point.y, c.y, 1e-4f) << c.what;
    EXPECT_NEAR(point.z, c.z, 1e-4f) << c.what;
  }
  e->pType = shared;
}

TEST_F(WorldEntityPickTest, EntitiesWithoutAShownLoadedModelOrOfTheMapKindAreLeftOut) {
  MakeScene();
  SPickModel model;
  CW3Object unloaded;
  CW3ObjectInstance unloadedInstance{&unloaded, 0};
  SPickVisual farther(&model.instance), noModel(nullptr), notLoaded(&unloadedInstance), ofMapKind(&model.instance);
  SPickVisual noRecord(&model.instance);
  noRecord.visual.m_pView = nullptr;
  SEntity* kept = Place(1.5f, -1.5f, 0.0f, &farther);
  Place(1.5f, -1.5f, 3.0f, nullptr);
  Place(1.5f, -1.5f, 3.0f, &noModel);
  Place(1.5f, -1.5f, 3.0f, &notLoaded);
  Place(1.5f, -1.5f, 3.0f, &noRecord);
  SEntity* mapKind = Place(1.5f, -1.5f, 3.0f, &ofMapKind);
  const signed char kind = mapKind->Id.kind;
  mapKind->Id.kind = 6;
  SEntity* picked = nullptr;
  D3DVECTOR point{};
  EXPECT_TRUE(Pick(&picked, &point));
  EXPECT_EQ(picked, kept);
  mapKind->Id.kind = kind;
  EXPECT_TRUE(Pick(&picked, &point));
  EXPECT_EQ(picked, mapKind);
}

TEST_F(WorldEntityPickTest, AStructureWithItsOwnMapIsPickedThroughThatMapsTerrain) {
  MakeScene();
  CMap shown(4, 4, nullptr);
  CMap own(3, 3, nullptr);
  for (LONG y = 0; y <= 3; ++y) {
    for (LONG x = 0; x <= 3; ++x) own.GetVertex(x, y)->fHeight = 1.0f;
  }
  CVisibleArea area;
  m_pRenderer->GetTerrain()->SetView(&shown, &area);
  // The structure's model lies far below; its map's ground is 4 below the
  // camera, nearer than the plain entity at height 0.5 and farther than
  // one at height 2.
  SPickModel model;
  SPickVisual structureVisual(&model.instance), plainVisual(&model.instance);
  SEntity* structure = Place(1.5f, -1.5f, -20.0f, &structureVisual);
  SEntity* plain = Place(1.5f, -1.5f, 0.5f, &plainVisual);
  SOnShelterData shelter{&own, nullptr, EntityId{}, EntityId{}};
  structure->apData[ED_ONSHELTER] = &shelter;
  SEntity* picked = nullptr;
  D3DVECTOR point{};
  ASSERT_TRUE(Pick(&picked, &point));
  EXPECT_EQ(picked, structure);
  EXPECT_NEAR(point.x, 1.5f, 1e-4f);
  EXPECT_NEAR(point.y, 1.0f, 1e-4f);
  plain->fpPos.z = 2.0f;
  ASSERT_TRUE(Pick(&picked, &point));
  EXPECT_EQ(picked, plain);
  // The bridge pick looks at such structures alone: the nearer plain
  // entity is passed over, and without one nothing is found.
  const RECT port{0, 0, 100, 100};
  ASSERT_TRUE(m_pRenderer->PickBridge(50, 50, &port, &picked, &point));
  EXPECT_EQ(picked, structure);
  EXPECT_NEAR(point.y, 1.0f, 1e-4f);
  structure->apData[ED_ONSHELTER] = nullptr;
  EXPECT_FALSE(m_pRenderer->PickBridge(50, 50, &port, &picked, &point));
  EXPECT_EQ(picked, nullptr);
}

TEST_F(WorldEntityPickTest, TheHeightGridComesAfterTheModelIsPosedAtFrameZero) {
  SW3ValueGrid empty;
  SW3ValueGrid grid;
  grid.iWidth = 2;
  grid.iHeight = 3;
  for (int i = 0; i < 6; ++i) grid.Values.push_back(FloatBits(0.5f * static_cast<float>(i)));
  MakeRenderer();
  SPickModel model({empty, grid}, m_pDevice);
  ASSERT_EQ(model.object.SetAnimFrame(0, 2, 0), XXX_OK);
  ASSERT_EQ(model.object.GetCurrentFrame(), 2);
  SModelHeightGrid out;
  ASSERT_TRUE(CWorldRenderer::ModelHeightGrid(&model.instance, &out));
  EXPECT_EQ(model.object.GetCurrentFrame(), 0);
  EXPECT_EQ(out.width, 2);
  EXPECT_EQ(out.height, 3);
  EXPECT_EQ(out.heights, (std::vector<float>{0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f}));

  SPickModel flat;
  EXPECT_FALSE(CWorldRenderer::ModelHeightGrid(&flat.instance, &out));
  EXPECT_FALSE(CWorldRenderer::ModelHeightGrid(nullptr, &out));

  // The ray test of the same model in its own space.
  D3DXVECTOR3 hit;
  EXPECT_FLOAT_EQ(CWorldRenderer::IntersectModelRay(&model.instance, D3DXVECTOR3(0.5f, 3.0f, 0.5f),
                                                    D3DXVECTOR3(0.0f, -1.0f, 0.0f), &hit, 0),
                  3.0f);
  EXPECT_FLOAT_EQ(hit.x, 0.5f);
  EXPECT_EQ(CWorldRenderer::IntersectModelRay(&model.instance, D3DXVECTOR3(0.5f, 3.0f, 0.5f),
                                              D3DXVECTOR3(0.0f, 1.0f, 0.0f), &hit, 0),
                -1.0f);
  EXPECT_EQ(CWorldRenderer::IntersectModelRay(nullptr, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0), &hit, 0), -1.0f);
}

TEST_F(WorldEntityPickTest, WithALevelOnlyTheEntitiesOfTheViewRectangleAreLookedAt) {
  MakeScene();
  EnsureShapeTable();
  CreateQueryMarkBuffers();
  CShapeQuery::InitPool();
  CWorldAttribute* level = AWorld::CreateWorld(m_pWorld->MapEntity(), kTestMapSize, kTestMapSize);
  SPickModel model;
  SPickVisual nearVisual(&model.instance), farVisual(&model.instance);
  // Both under the camera: the nearer one in grid cell (1, 1), the farther
  // one in cell (2, 1).
  SEntity* nearer = Place(1.5f, -1.5f, 0.0f, &nearVisual);
  SEntity* farther = Place(2.25f, -1.5f, 0.0f, &farVisual);
  for (SEntity* e : {nearer, farther}) {
    CAOnWorld::CreateOnWorldData(e, level);
    CAOnWorld::PlaceEntity(e, e->fpPos, false, level);
  }
  nearer->fpPos.z = 2.0f;
  const RECT port{0, 0, 100, 100};
  const RECT onlyFarther{2, 0, 3, 64};
  SEntity* picked = nullptr;
  D3DVECTOR point{};
  EXPECT_TRUE(m_pRenderer->PickEntity(50, 50, level, &onlyFarther, &port, &picked, &point));
  EXPECT_EQ(picked, farther);
  EXPECT_NEAR(point.y, 0.0f, 1e-4f);
  // Without a rectangle the level's whole map is looked at.
  EXPECT_TRUE(m_pRenderer->PickEntity(50, 50, level, nullptr, &port, &picked, &point));
  EXPECT_EQ(picked, nearer);
  EXPECT_EQ(CShapeQuery::GetOpenCount(), 0);

  CShapeQuery::FreePool();
  for (SEntity* e : {nearer, farther}) CAOnWorld::DeleteOnWorldData(e);
  AWorld::DeleteWorld(m_pWorld->MapEntity());
  FreeQueryMarkBuffers();
}
