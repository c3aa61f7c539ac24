#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/objects/W3ModelData.h"
#include "engine/objects/W3Object.h"
#include "engine/world/ModelPickSpheres.h"
#include "world/entities/Entity.h"
#include "world/visual/W3Entity.h"

namespace {

// A mesh under construction: one corner per position.
struct SMpsMesh {
  CW3Mesh mesh;
  LONG Point(float x, float y, float z) {
    mesh.m_Positions.push_back(SW3Float3{x, y, z});
    SW3Corner corner;
    corner.iPosition = static_cast<LONG>(mesh.m_Positions.size()) - 1;
    mesh.m_Corners.push_back(corner);
    return corner.iPosition;
  }
  void Triangle(LONG a, LONG b, LONG c) {
    SW3Triangle t;
    t.aiCorners[0] = a;
    t.aiCorners[1] = b;
    t.aiCorners[2] = c;
    mesh.m_Triangles.push_back(t);
  }
  // The twelve triangles of the box from (x0, y0, z0) to (x1, y1, z1).
  void Box(float x0, float y0, float z0, float x1, float y1, float z1) {
    LONG v[8];
    for (int i = 0; i < 8; ++i) v[i] = Point(i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0);
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
      Triangle(v[f[0]], v[f[1]], v[f[2]]);
      Triangle(v[f[0]], v[f[2]], v[f[3]]);
    }
  }
};

CW3ModelData MpsModelOf(std::vector<SMpsMesh> meshes) {
  CW3ModelData model;
  for (SMpsMesh& m : meshes) model.m_Meshes.push_back(std::move(m.mesh));
  return model;
}

CW3ModelData MpsBox(float half, float height) {
  SMpsMesh m;
  m.Box(-half, 0.0f, -half, half, height, half);
  return MpsModelOf({m});
}

// A square pyramid: base corners (+-1, 0, +-1), apex at the height.
CW3ModelData MpsPyramid(float height) {
  SMpsMesh m;
  const LONG apex = m.Point(0.0f, height, 0.0f);
  LONG base[4];
  for (int i = 0; i < 4; ++i) base[i] = m.Point(i == 0 || i == 3 ? 1.0f : -1.0f, 0.0f, i < 2 ? 1.0f : -1.0f);
  for (int i = 0; i < 4; ++i) m.Triangle(apex, base[i], base[(i + 1) % 4]);
  m.Triangle(base[0], base[1], base[2]);
  m.Triangle(base[0], base[2], base[3]);
  return MpsModelOf({m});
}

SW3PickSphereSet MpsSpheres(const CW3ModelData& model, const W3PickNodeMatrix& nodes = nullptr) {
  SW3PickSphereSet set;
  W3ComputePickSpheres(model, nodes, &set);
  return set;
}

}  // namespace

TEST(ModelPickSpheres, SlabsOfHandMadeModels) {
  struct SCase {
    const char* name;
    CW3ModelData model;
    int count;
    float y[kW3MaxPickSpheres];
    float r[kW3MaxPickSpheres];
  };
  // Reach of a box of half width h: h * sqrt(2); a slab of height s gets
  // r = sqrt(reach^2 + (s / 2)^2).
  const SCase cases[] = {
      // Height 2 holds the reach 1.414 twice: two slabs of 1.
      {"cube 2 x 2 x 2", MpsBox(1.0f, 2.0f), 2, {0.5f, 1.5f}, {1.5f, 1.5f}},
      // A post far taller than wide gets the most spheres, slabs of 2.
      {"post 0.5 wide, 8 high", MpsBox(0.25f, 8.0f), 4, {1, 3, 5, 7}, {1.0606602f, 1.0606602f, 1.0606602f, 1.0606602f}},
      // The upper slab holds the slanted faces from where they cross its
      // floor (half way up, reach 0.707), not the apex alone.
      {"pyramid 2.5 high", MpsPyramid(2.5f), 2, {0.625f, 1.875f}, {1.5461646f, 0.9437293f}},
      // Nothing but a flat square: one sphere of its reach in its plane.
      {"flat square", MpsBox(1.0f, 0.0f), 1, {0.0f}, {1.4142135f}},
  };
  for (const SCase& c : cases) {
    const SW3PickSphereSet set = MpsSpheres(c.model);
    ASSERT_EQ(set.count, c.count) << c.name;
    for (int i = 0; i < c.count; ++i) {
      EXPECT_FLOAT_EQ(set.spheres[i].x, 0.0f) << c.name << " " << i;
      EXPECT_FLOAT_EQ(set.spheres[i].z, 0.0f) << c.name << " " << i;
      EXPECT_NEAR(set.spheres[i].y, c.y[i], 1e-5f) << c.name << " " << i;
      EXPECT_NEAR(set.spheres[i].r, c.r[i], 1e-5f) << c.name << " " << i;
    }
  }
}

// Every point of every triangle lies inside one of the spheres: points on
// the faces of an uneven model (a wide low block under a narrow tall one,
// off the axis) sampled densely.
TEST(ModelPickSpheres, SpheresHoldEveryTriangle) {
  SMpsMesh m;
  m.Box(-2.0f, 0.0f, -1.5f, 2.0f, 1.0f, 1.5f);
  m.Box(0.5f, 1.0f, -0.5f, 1.5f, 6.0f, 0.5f);
  // A slanted triangle across all slabs.
  m.Triangle(m.Point(-2.0f, 0.0f, 1.5f), m.Point(1.5f, 6.0f, 0.5f), m.Point(2.0f, 0.0f, -1.5f));
  const CW3ModelData model = MpsModelOf({m});
  const SW3PickSphereSet set = MpsSpheres(model);
  ASSERT_GE(set.count, 2);
  const CW3Mesh& mesh = model.m_Meshes.front();
  int outside = 0;
  for (const SW3Triangle& t : mesh.m_Triangles) {
    const SW3Float3& a = mesh.m_Positions[static_cast<std::size_t>(t.aiCorners[0])];
    const SW3Float3& b = mesh.m_Positions[static_cast<std::size_t>(t.aiCorners[1])];
    const SW3Float3& c = mesh.m_Positions[static_cast<std::size_t>(t.aiCorners[2])];
    for (int i = 0; i <= 20; ++i) {
      for (int j = 0; i + j <= 20; ++j) {
        const float u = static_cast<float>(i) / 20.0f, v = static_cast<float>(j) / 20.0f, w = 1.0f - u - v;
        const float x = u * a.x + v * b.x + w * c.x, y = u * a.y + v * b.y + w * c.y, z = u * a.z + v * b.z + w * c.z;
        bool held = false;
        for (int k = 0; k < set.count && !held; ++k) {
          const SW3PickSphere& s = set.spheres[k];
          held = (x - s.x) * (x - s.x) + (y - s.y) * (y - s.y) + (z - s.z) * (z - s.z) <= s.r * s.r * 1.0001f;
        }
        outside += held ? 0 : 1;
      }
    }
  }
  EXPECT_EQ(outside, 0);
}

// A mesh hung on a node is placed by the node's matrix; a node without a
// matrix leaves the mesh where it is.
TEST(ModelPickSpheres, MeshOnANodeIsPlacedByTheNode) {
  CW3ModelData model = MpsBox(1.0f, 2.0f);
  model.m_Meshes.front().m_iTransformTrack = 3;
  D3DXMATRIX lift;
  D3DXMatrixTranslation(&lift, 0.0f, 3.0f, 0.0f);
  LONG asked = -1;
  const SW3PickSphereSet lifted = MpsSpheres(model, [&](LONG track) {
    asked = track;
    return &lift;
  });
  EXPECT_EQ(asked, 3);
  ASSERT_EQ(lifted.count, 2);
  EXPECT_FLOAT_EQ(lifted.spheres[0].y, 3.5f);
  EXPECT_FLOAT_EQ(lifted.spheres[1].y, 4.5f);
  const SW3PickSphereSet unplaced = MpsSpheres(model, [](LONG) { return static_cast<const D3DXMATRIX*>(nullptr); });
  ASSERT_EQ(unplaced.count, 2);
  EXPECT_FLOAT_EQ(unplaced.spheres[0].y, 0.5f);
}

// Damaged lists: triangles with a corner or a position out of range and
// points that are not finite are left out; what is left decides.
TEST(ModelPickSpheres, DamagedTrianglesAndPointsAreLeftOut) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  SMpsMesh bad;
  const LONG a = bad.Point(0.0f, 0.0f, 0.0f), b = bad.Point(1.0f, 0.0f, 0.0f), c = bad.Point(0.0f, 0.0f, 1.0f);
  bad.Triangle(a, b, 99);       // corner out of range
  bad.Triangle(a, b, -1);       // negative corner
  bad.mesh.m_Corners.push_back(SW3Corner{50, 0, 0});
  bad.Triangle(a, b, static_cast<LONG>(bad.mesh.m_Corners.size()) - 1);  // position out of range
  bad.Triangle(a, b, bad.Point(nan, 5.0f, 0.0f));
  bad.Triangle(a, b, bad.Point(0.0f, inf, 0.0f));
  EXPECT_EQ(MpsSpheres(MpsModelOf({bad})).count, 0);
  EXPECT_EQ(MpsSpheres(CW3ModelData()).count, 0);
  // One good triangle among them gives the sphere of it alone.
  bad.Triangle(a, b, c);
  const SW3PickSphereSet set = MpsSpheres(MpsModelOf({bad}));
  ASSERT_EQ(set.count, 1);
  EXPECT_FLOAT_EQ(set.spheres[0].r, 1.0f);
  // A mesh without triangles counts by its finite points.
  SMpsMesh points;
  points.Point(0.0f, 0.0f, 2.0f);
  points.Point(0.0f, 4.0f, 0.0f);
  points.Point(nan, 100.0f, 0.0f);
  const SW3PickSphereSet cloud = MpsSpheres(MpsModelOf({points}));
  ASSERT_EQ(cloud.count, 2);
  EXPECT_FLOAT_EQ(cloud.spheres[1].y, 3.0f);
  EXPECT_FLOAT_EQ(cloud.spheres[1].r, 1.0f);
}

// An object answers the spheres of the model it holds: none before it is
// loaded or after it is unloaded, the new model's after it is set up again.
TEST(ModelPickSpheres, ObjectSpheresFollowItsModel) {
  EXPECT_EQ(W3ModelPickSpheres(nullptr), nullptr);
  CW3Object object;
  EXPECT_EQ(W3ModelPickSpheres(&object), nullptr);
  ASSERT_EQ(object.InitFromModel(nullptr, nullptr, "cube", MpsBox(1.0f, 2.0f), {}, false, 0, nullptr), XXX_OK);
  const SW3PickSphereSet* cube = W3ModelPickSpheres(&object);
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->count, 2);
  object.Unload(false);
  EXPECT_EQ(W3ModelPickSpheres(&object), nullptr);
  ASSERT_EQ(object.InitFromModel(nullptr, nullptr, "post", MpsBox(0.25f, 8.0f), {}, false, 0, nullptr), XXX_OK);
  const SW3PickSphereSet* post = W3ModelPickSpheres(&object);
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(post->count, 4);
  EXPECT_FLOAT_EQ(post->spheres[3].y, 7.0f);
}

TEST(ModelPickSpheres, ShownModelOfAnEntity) {
  CW3Object loaded, unloaded;
  ASSERT_EQ(loaded.InitFromModel(nullptr, nullptr, "cube", MpsBox(1.0f, 2.0f), {}, false, 0, nullptr), XXX_OK);
  CW3ObjectInstance loadedInstance{&loaded, 0}, unloadedInstance{&unloaded, 0};
  CW3Entity visual;
  visual.m_Views.assign(1, SW3EntityView{});
  visual.m_pView = &visual.m_Views[0];
  auto entity = std::make_unique<SEntity>();
  struct SCase {
    const char* name;
    bool hasVisual;
    CW3ObjectInstance* anim;
    signed char kind;
    CW3Object* expected;
  };
  const SCase cases[] = {
      {"loaded model", true, &loadedInstance, 1, &loaded},
      {"model not loaded", true, &unloadedInstance, 1, nullptr},
      {"no animation", true, nullptr, 1, nullptr},
      {"no visual", false, &loadedInstance, 1, nullptr},
      {"a map level", true, &loadedInstance, 6, nullptr},
  };
  for (const SCase& c : cases) {
    visual.m_Views[0].pAnim = c.anim;
    entity->pVisual = c.hasVisual ? &visual : nullptr;
    entity->Id.kind = c.kind;
    EXPECT_EQ(W3EntityShownModel(entity.get()), c.expected) << c.name;
  }
  EXPECT_EQ(W3EntityShownModel(nullptr), nullptr);
  entity->pVisual = nullptr;
}
