// Shadow volumes: the edge list of a closed and of an open mesh, and the
// silhouette extruded away from the light with its winding.
#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/W3ModelData.h"
#include "engine/objects/W3ShadowVolume.h"

namespace {

// A unit cube from (0, 0, 0) to (1, 1, 1), each face clockwise seen from
// outside (Direct3D's front faces: (b - a) x (c - a) points out).
std::vector<D3DXVECTOR3> CubePositions() {
  std::vector<D3DXVECTOR3> p;
  for (int i = 0; i < 8; ++i) p.emplace_back(static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1), static_cast<float>((i >> 2) & 1));
  return p;
}

// Two triangles per face, each wound so that the cross product points out.
std::vector<LONG> CubeTriangles() {
  return {0, 2, 1, 1, 2, 3,   // z = 0, normal -z
          4, 5, 6, 5, 7, 6,   // z = 1, +z
          0, 1, 4, 1, 5, 4,   // y = 0, -y
          2, 6, 3, 3, 6, 7,   // y = 1, +y
          0, 4, 2, 2, 4, 6,   // x = 0, -x
          1, 3, 5, 3, 7, 5};  // x = 1, +x
}

}  // namespace

TEST(W3ShadowVolume, AClosedMeshPairsEveryEdge) {
  CW3ShadowVolume volume;
  volume.Build(CubePositions(), CubeTriangles());
  EXPECT_EQ(volume.GetFaceCount(), 12u);
  ASSERT_EQ(volume.GetEdges().size(), 18u);  // 12 cube edges and 6 diagonals
  for (const SW3VolumeEdge& edge : volume.GetEdges()) {
    EXPECT_GE(edge.face0, 0);
    EXPECT_GE(edge.face1, 0) << edge.a << "-" << edge.b;
  }
}

// A light straight down (along -y): the silhouette is the four edges
// around the top face, each extruded 10 units down.
TEST(W3ShadowVolume, TheSilhouetteIsExtrudedAwayFromTheLight) {
  CW3ShadowVolume volume;
  volume.Build(CubePositions(), CubeTriangles());
  std::vector<D3DXVECTOR3> out;
  EXPECT_EQ(volume.Extrude(D3DXVECTOR3(0, -1, 0), 10.0f, &out), 4u);
  ASSERT_EQ(out.size(), 24u);
  for (std::size_t q = 0; q < 4; ++q) {
    const D3DXVECTOR3* quad = &out[6 * q];
    // Near corners on the top face, far corners 10 below them.
    EXPECT_EQ(quad[0].y, 1.0f);
    EXPECT_EQ(quad[1].y, 1.0f);
    EXPECT_EQ(quad[2].y, -9.0f);
    EXPECT_EQ(quad[5].y, -9.0f);
    EXPECT_EQ(quad[2].x, quad[1].x);
    EXPECT_EQ(quad[5].z, quad[0].z);
    // Wound as the lit face runs the edge: seen from outside the quad turns
    // counter-clockwise ((b - a) x (c - a) points in), so that the first
    // draw, culling clockwise faces, counts the sides facing the eye.
    D3DXVECTOR3 e1 = quad[1] - quad[0], e2 = quad[2] - quad[0], normal;
    D3DXVec3Cross(&normal, &e1, &e2);
    const D3DXVECTOR3 middle = (quad[0] + quad[1]) * 0.5f - D3DXVECTOR3(0.5f, 1.0f, 0.5f);
    EXPECT_LT(D3DXVec3Dot(&normal, &middle), 0.0f) << q;
  }
  // A light along x: the four edges around the x = 0 face.
  out.clear();
  EXPECT_EQ(volume.Extrude(D3DXVECTOR3(1, 0, 0), 2.0f, &out), 4u);
  for (std::size_t i = 0; i < out.size(); i += 6) EXPECT_EQ(out[i].x, 0.0f);
}

// An open mesh: a single triangle's three edges have no second face, which
// counts as turned away: lit from its front they are all silhouette, from
// behind or edge-on none.
TEST(W3ShadowVolume, AnOpenMeshTreatsMissingFacesAsUnlit) {
  CW3Mesh mesh;
  mesh.m_Positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  mesh.m_Corners = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {7, 0, 0}};
  mesh.m_Triangles = {SW3Triangle{{0, 2, 1}, 0}, SW3Triangle{{0, 3, 1}, 0}, SW3Triangle{{0, 9, 1}, 0}};
  CW3ShadowVolume volume;
  volume.Build(mesh);
  EXPECT_EQ(volume.GetFaceCount(), 1u) << "triangles naming a missing position or corner are left out";
  ASSERT_EQ(volume.GetEdges().size(), 3u);
  std::vector<D3DXVECTOR3> front, back;
  EXPECT_EQ(volume.Extrude(D3DXVECTOR3(0, -1, 0), 1.0f, &front), 3u);
  EXPECT_EQ(front.size(), 18u);
  EXPECT_EQ(volume.Extrude(D3DXVECTOR3(0, 1, 0), 1.0f, &back), 0u);
  EXPECT_TRUE(back.empty());
  EXPECT_EQ(volume.Extrude(D3DXVECTOR3(1, 0, 0), 1.0f, nullptr), 0u);
}
