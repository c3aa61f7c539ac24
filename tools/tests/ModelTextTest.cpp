// The model text: the sample crate and a small model read field by field,
// every kind of refused line with its line number and reason, and each
// limit at the limit and one past it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/objects/W3ModelData.h"
#include "tools/model/ModelText.h"
#include "tools/tests/ToolsTestSupport.h"

namespace {

// Checks what the parser makes of materials, meshes, nodes and collision triangles. ModelTextOf
// runs one text and returns this outcome, and the tests either read the model field by field or
// compare the error's line and message. Many refusal cases add a line to an accepted text of 12
// lines, so the line to expect is 13. The limit tests pair a text at the limit, which must pass,
// with one just past it, which must not, so a limit that moves either way is caught.
struct SModelTextOutcome {
  DWORD result;
  CW3ModelData model;
  SModelTextError error;
};

// The size goes along with the pointer. The case with a zero byte inside its text depends on that:
// measured as a C string, it would end before the byte that has to be refused.
SModelTextOutcome ModelTextOf(const std::string& text) {
  SModelTextOutcome outcome;
  outcome.result = ModelTextParse(text.data(), text.size(), &outcome.model, &outcome.error);
  return outcome;
}

// A one-triangle mesh "m" ahead of the given lines' place in a model.
const char kModelTextTriangle[] =
    "mesh m\nposition 0 0 0\nposition 1 0 0\nposition 0 1 0\nnormal 0 0 -1\nuv 0 0\n"
    "vertex 0 0 0\nvertex 1 0 0\nvertex 2 0 0\ndraw\ntriangle 0 1 2\n";

TEST(ModelText, TheSampleCrateReadsAsTheBoxItDescribes) {
  const std::string text = ToolsReadText(ToolsSourcePath("data/models/Crate.model.txt"));
  ASSERT_FALSE(text.empty());
  const SModelTextOutcome o = ModelTextOf(text);
  ASSERT_EQ(o.result, XXX_OK) << o.error.iLine << ": " << o.error.strMessage;
  ASSERT_EQ(o.model.m_Meshes.size(), 1u);
  const CW3Mesh& box = o.model.m_Meshes[0];
  EXPECT_STREQ(box.m_strName.GetText(), "box");
  // Faces share positions but not corners: 8 positions, a normal for each of 6 faces and 4 uvs
  // combine into 6 * 4 = 24 corners, and two triangles a face give 12.
  EXPECT_EQ(box.m_Positions.size(), 8u);
  EXPECT_EQ(box.m_Normals.size(), 6u);
  EXPECT_EQ(box.m_TexCoords.size(), 4u);
  EXPECT_EQ(box.m_Corners.size(), 24u);
  EXPECT_EQ(box.m_Triangles.size(), 12u);
  ASSERT_EQ(box.m_DrawRanges.size(), 2u);
  EXPECT_EQ(box.m_DrawRanges[0].iPrimitiveCount, 8);
  // iStartIndex counts corner indices while iPrimitiveCount counts triangles, so after 8 triangles
  // the next range starts at 8 * 3 = 24. Those 8 triangles cover four faces, which use corners 0
  // to 15, and the last two faces use 16 to 23.
  EXPECT_EQ(box.m_DrawRanges[1].iStartIndex, 24);
  EXPECT_EQ(box.m_DrawRanges[1].iPrimitiveCount, 4);
  EXPECT_EQ(box.m_DrawRanges[1].iMinVertex, 16);
  EXPECT_EQ(box.m_DrawRanges[1].iVertexCount, 8);
  ASSERT_EQ(o.model.m_Materials.size(), 2u);
  for (const CW3Material& material : o.model.m_Materials) {
    EXPECT_EQ(material.m_iLayerCount, 1);
    EXPECT_STREQ(material.m_Layers[0].strTexture.GetText(), "Models\\Crate.gtex");
  }
  ASSERT_EQ(o.model.m_NamedNodes.size(), 1u);
  EXPECT_STREQ(o.model.m_NamedNodes[0].strName.GetText(), "pivot");
  EXPECT_EQ(o.model.m_NamedNodes[0].iTrack, -1);
  // Every face's normal points away from the box's centre, and every
  // triangle runs counter-clockwise seen from outside, as objects drawn
  // culling clockwise triangles need (its normal by the left-handed cross
  // product of its edges points into the box).
  for (const SW3Triangle& t : box.m_Triangles) {
    const SW3Float3& a = box.m_Positions[box.m_Corners[t.aiCorners[0]].iPosition];
    const SW3Float3& b = box.m_Positions[box.m_Corners[t.aiCorners[1]].iPosition];
    const SW3Float3& c = box.m_Positions[box.m_Corners[t.aiCorners[2]].iPosition];
    const SW3Float3& n = box.m_Normals[box.m_Corners[t.aiCorners[0]].iNormal];
    const float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    // Counter-clockwise for the viewer in a left-handed frame: (b - a) x
    // (c - a) points away from the viewer, into the box.
    const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    // With the normal (0, 0, -1), a = (0, 0, 0), b = (1, 0, 0) and c = (0, 1, 0), the cross
    // product is (0, 0, 1) and the result -1. The other winding gives 1 and a triangle of no area
    // gives 0, so both would fail.
    EXPECT_LT(cross[0] * n.x + cross[1] * n.y + cross[2] * n.z, 0.0f) << t.aiCorners[0];
    // Positions are measured from the origin, so an outward normal gives a positive value as long
    // as the origin lies inside the box.
    EXPECT_GT(a.x * n.x + a.y * n.y + a.z * n.z, 0.0f);
  }
  // Each face shows the picture unmirrored: seen from outside, u runs to the
  // right and v down (down x normal points right in a left-handed frame),
  // and on the four sides v runs down the box.
  for (std::size_t face = 0; face < 6; ++face) {
    SW3Float3 corner[4];
    for (std::size_t i = 0; i < 4; ++i) {
      const SW3Corner& v = box.m_Corners[face * 4 + i];
      const SW3Float2& uv = box.m_TexCoords[v.iTexCoord];
      // Sorts the corners by uv, whatever order the face lists them in: slot 0 is the picture's
      // top left, 1 top right, 2 bottom left, 3 bottom right. A corner with u = 1 and v = 0 goes
      // to 1 + 0 = 1. The four uvs must fall in different quarters, or a slot stays unfilled.
      corner[(uv.u > 0.5f ? 1 : 0) + (uv.v > 0.5f ? 2 : 0)] = box.m_Positions[v.iPosition];
    }
    const SW3Float3& n = box.m_Normals[box.m_Corners[face * 4].iNormal];
    const float right[3] = {corner[1].x - corner[0].x, corner[1].y - corner[0].y, corner[1].z - corner[0].z};
    const float down[3] = {corner[2].x - corner[0].x, corner[2].y - corner[0].y, corner[2].z - corner[0].z};
    // This is down x normal. With the normal (0, 0, -1) and down (0, -1, 0) it is (1, 0, 0), the
    // right-hand side for a viewer in front of the face. In a mirrored picture u would run along
    // (-1, 0, 0) and the product below would be negative.
    const float side[3] = {down[1] * n.z - down[2] * n.y, down[2] * n.x - down[0] * n.z, down[0] * n.y - down[1] * n.x};
    EXPECT_GT(side[0] * right[0] + side[1] * right[1] + side[2] * right[2], 0.0f) << "face " << face;
    if (n.y == 0.0f) {
      EXPECT_LT(down[1], 0.0f) << "face " << face;
    }
  }
}

// The layout of the text is tested too: CRLF and LF line ends, an empty line, indented statements,
// double spaces and a tab between words must all be taken. One draw names a material and the other
// does not, so both kinds of range appear.
TEST(ModelText, ASmallModelFillsEveryField) {
  const SModelTextOutcome o = ModelTextOf(
      "# a comment\r\n"
      "model 1\r\n"
      "\r\n"
      "material stone\n"
      "  texture  Rocks\\grey.gtex\n"
      "  two-sided\n"
      "  object-shading\n"
      "material bare\n"
      "mesh slab\n"
      "position -1.5 0 2e-1\n"
      "position 1 0 0\n"
      "position 0 1 0\n"
      "position 0 0 1\n"
      "normal 0 0 -1\n"
      "uv 0.25 0.75\n"
      "vertex 3 0 0\n"
      "vertex 1 0 0\n"
      "vertex 2 0 0\n"
      "vertex 0 0 0\n"
      "draw\n"
      "triangle 1 2 3\n"
      "draw stone\n"
      "triangle 0 1 2\n"
      "triangle 2 1 2\n"
      "node\tslot01\n");
  ASSERT_EQ(o.result, XXX_OK) << o.error.iLine << ": " << o.error.strMessage;
  ASSERT_EQ(o.model.m_Materials.size(), 2u);
  const CW3Material& stone = o.model.m_Materials[0];
  // Depth write is set without a statement asking for it, and "two-sided" must add its bit and not
  // replace that one. The material "bare" shows the default alone.
  EXPECT_EQ(stone.m_dwFlags, W3_MATERIAL_DEPTH_WRITE | W3_MATERIAL_TWO_SIDED);
  EXPECT_EQ(stone.m_bObjectShading, 1);
  ASSERT_EQ(stone.m_iLayerCount, 1);
  EXPECT_STREQ(stone.m_Layers[0].strTexture.GetText(), "Rocks\\grey.gtex");
  // No statement in the text gives these numbers. The parser fills them in for a material with a
  // texture, and the test pins them.
  EXPECT_EQ(stone.m_Layers[0].dwColorOp, 3u);
  EXPECT_EQ(stone.m_Layers[0].dwColorArg1, 5u);
  EXPECT_EQ(stone.m_Layers[0].dwColorArg2, 1u);
  EXPECT_EQ(stone.m_Layers[0].dwAlphaOp, 1u);
  EXPECT_EQ(stone.m_Layers[0].dwAlphaArg1, 5u);
  EXPECT_EQ(o.model.m_Materials[1].m_iLayerCount, 0);
  EXPECT_EQ(o.model.m_Materials[1].m_dwFlags, W3_MATERIAL_DEPTH_WRITE);
  EXPECT_EQ(o.model.m_Materials[1].m_bObjectShading, 0);
  ASSERT_EQ(o.model.m_Meshes.size(), 1u);
  const CW3Mesh& slab = o.model.m_Meshes[0];
  EXPECT_EQ(slab.m_Positions[0].x, -1.5f);
  // Written as 2e-1 in the text. The comparison has no tolerance, so the parser must arrive at the
  // very float that 0.2f is.
  EXPECT_EQ(slab.m_Positions[0].z, 0.2f);
  EXPECT_EQ(slab.m_TexCoords[0].u, 0.25f);
  EXPECT_EQ(slab.m_TexCoords[0].v, 0.75f);
  EXPECT_EQ(slab.m_Corners[0].iPosition, 3);
  ASSERT_EQ(slab.m_Triangles.size(), 3u);
  EXPECT_EQ(slab.m_Triangles[2].aiCorners[0], 2);
  EXPECT_EQ(slab.m_Triangles[2].aiCorners[2], 2);
  ASSERT_EQ(slab.m_DrawRanges.size(), 2u);
  const SW3DrawRange& plain = slab.m_DrawRanges[0];
  EXPECT_EQ(plain.iPrimitiveType, 4);
  EXPECT_EQ(plain.iStartIndex, 0);
  EXPECT_EQ(plain.iPrimitiveCount, 1);
  EXPECT_EQ(plain.iMaterial, -1);
  // Taken from the corners the range's triangles use: 1, 2 and 3 have the lowest 1 and span 3. In
  // the second range "0 1 2" and "2 1 2" give 0 and 3; the triangle that repeats a corner is kept
  // and counted.
  EXPECT_EQ(plain.iMinVertex, 1);
  EXPECT_EQ(plain.iVertexCount, 3);
  const SW3DrawRange& textured = slab.m_DrawRanges[1];
  EXPECT_EQ(textured.iStartIndex, 3);
  EXPECT_EQ(textured.iPrimitiveCount, 2);
  EXPECT_EQ(textured.iMaterial, 0);
  EXPECT_EQ(textured.iMinVertex, 0);
  EXPECT_EQ(textured.iVertexCount, 3);
  EXPECT_EQ(slab.m_iTransformTrack, -1);
  EXPECT_EQ(slab.m_iMeshLevel, -1);
  ASSERT_EQ(o.model.m_NamedNodes.size(), 1u);
  EXPECT_STREQ(o.model.m_NamedNodes[0].strName.GetText(), "slot01");
}

struct SModelTextBadCase {
  const char* pszName;
  std::string text;
  int iLine;
  const char* pszMessage;
};

// A number must use up its whole word and be finite as a float, so "0f", "inf" and "1e39" are
// refused, the last because a float ends near 3.4e38. An index is digits alone, which rules out
// "+1", and one of 23 digits is answered as not defined instead of wrapping round to a small index
// that might exist. A material must be defined before the draw that names it.
TEST(ModelText, EachKindOfBadLineIsRefusedWithItsLineAndReason) {
  const std::string m = std::string("model 1\n") + kModelTextTriangle;  // lines 1-12
  // Some faults show later than they begin. A draw or mesh without triangles can be noticed only
  // at a later statement or the end of the text, yet the line named is where it started. "attached
  // mesh that collides" likewise names the mesh's line, 3, and not one of the two statements that
  // clash.
  const SModelTextBadCase cases[] = {
      {"empty text", "", 0, "no \"model 1\" statement"},
      {"comments only", "# model 1\n\n", 0, "no \"model 1\" statement"},
      {"other version", "# header\nmodel 2\n", 2, "the first statement must be \"model 1\""},
      {"statement before the header", "mesh m\nmodel 1\n", 1, "the first statement must be \"model 1\""},
      {"no mesh", "model 1\nmaterial a\n", 0, "the model has no mesh"},
      {"unknown statement", m + "colour red\n", 13, "unknown statement \"colour\""},
      {"too few numbers", m + "position 1 2\n", 13, "\"position\" takes 3 values, not 2"},
      {"too many numbers", m + "uv 1 2 3\n", 13, "\"uv\" takes 2 values, not 3"},
      {"not a number", m + "position 1 x 2\n", 13, "\"x\" is not a number"},
      {"number with a tail", m + "normal 1 0 0f\n", 13, "\"0f\" is not a number"},
      {"infinity", m + "position inf 0 0\n", 13, "\"inf\" is not a number"},
      {"not a number at all", m + "uv nan 0\n", 13, "\"nan\" is not a number"},
      {"overflowing number", m + "position 1e39 0 0\n", 13, "\"1e39\" is not a number"},
      {"normal without length", m + "normal 0 -0 0\n", 13, "the normal has no length"},
      {"position index out of range", m + "vertex 3 0 0\n", 13, "position 3 is not defined (3 so far)"},
      {"normal index out of range", m + "vertex 0 1 0\n", 13, "normal 1 is not defined (1 so far)"},
      {"uv index out of range", m + "vertex 0 0 1\n", 13, "uv 1 is not defined (1 so far)"},
      {"negative index", m + "vertex -1 0 0\n", 13, "\"-1\" is not an index"},
      {"signed index", m + "vertex +1 0 0\n", 13, "\"+1\" is not an index"},
      {"huge index", m + "vertex 99999999999999999999999 0 0\n", 13,
       "position 99999999999999999999999 is not defined"},
      {"triangle vertex out of range", m + "triangle 0 1 3\n", 13, "vertex 3 is not defined (3 so far)"},
      {"triangle before a draw", "model 1\nmesh m\nposition 0 0 0\nnormal 0 1 0\nuv 0 0\nvertex 0 0 0\ntriangle 0 0 0\n",
       7, "a triangle before the mesh's first \"draw\""},
      {"draw of an unknown material", m + "draw wood\n", 13, "no material named \"wood\""},
      {"material defined after its draw", m + "draw wood\nmaterial wood\n", 13, "no material named \"wood\""},
      {"draw with two materials", m + "draw a b\n", 13, "\"draw\" takes 1 value, not 2"},
      {"draw without triangles", m + "draw\n", 13, "the draw has no triangles"},
      {"draw without triangles before the next", m + "draw\ndraw\ntriangle 0 1 2\n", 13, "the draw has no triangles"},
      {"mesh without triangles", "model 1\nmaterial a\n\nmesh empty\nposition 0 0 0\nnode n\n", 4,
       "mesh \"empty\" has no triangles"},
      {"mesh without triangles at the end", m + "mesh second\n", 13, "mesh \"second\" has no triangles"},
      {"texture outside a material", m + "texture a.gtex\n", 13, "\"texture\" outside a material"},
      {"two-sided outside a material", "model 1\ntwo-sided\n", 2, "\"two-sided\" outside a material"},
      {"object-shading outside a material", m + "object-shading\n", 13, "\"object-shading\" outside a material"},
      {"object-shading with a value", "model 1\nmaterial a\nobject-shading 1\n", 3,
       "\"object-shading\" takes 0 values, not 1"},
      {"position outside a mesh", "model 1\nmaterial a\nposition 0 0 0\n", 3, "\"position\" outside a mesh"},
      {"triangle after a node", m + "node n\ntriangle 0 1 2\n", 14, "\"triangle\" outside a mesh"},
      {"second texture", "model 1\nmaterial a\ntexture x.gtex\ntexture y.gtex\n", 4, "the material has a texture already"},
      {"texture without a name", "model 1\nmaterial a\ntexture\n", 3, "\"texture\" takes 1 value, not 0"},
      {"two-sided with a value", "model 1\nmaterial a\ntwo-sided yes\n", 3, "\"two-sided\" takes 0 values, not 1"},
      {"material twice", "model 1\nmaterial a\nmaterial a\n", 3, "material \"a\" is defined twice"},
      {"mesh twice", m + "mesh m\n", 13, "mesh \"m\" is defined twice"},
      {"node twice", m + "node n\nnode n\n", 14, "node \"n\" is defined twice"},
      {"node without a name", m + "node\n", 13, "\"node\" takes 1 value, not 0"},
      {"control character", m + "position 0 0\x01 0\n", 13, "not printable ASCII"},
      {"byte above ASCII", m + "node caf\xc3\xa9\n", 13, "not printable ASCII"},
      {"zero byte", m + std::string("node a\0b\n", 9), 13, "not printable ASCII"},
      {"collide outside a mesh", "model 1\nmaterial a\ncollide\n", 3, "\"collide\" outside a mesh"},
      {"collide with a value", m + "collide yes\n", 13, "\"collide\" takes 0 values, not 1"},
      {"collide twice", m + "collide\ncollide\n", 14, "the mesh collides already"},
      {"attached mesh that collides", "model 1\nnode n\n" + std::string(kModelTextTriangle) + "attach n\ncollide\n"
       "animation a 1\n", 3, "mesh \"m\" is attached and cannot collide"},
  };
  for (const SModelTextBadCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    const SModelTextOutcome o = ModelTextOf(c.text);
    EXPECT_EQ(o.result, XXX_E_BADFORMAT);
    EXPECT_EQ(o.error.iLine, c.iLine);
    EXPECT_NE(o.error.strMessage.find(c.pszMessage), std::string::npos) << o.error.strMessage;
    // Nothing of a refused text is kept.
    EXPECT_TRUE(o.model.m_Meshes.empty());
    EXPECT_TRUE(o.model.m_Materials.empty());
    EXPECT_TRUE(o.model.m_NamedNodes.empty());
    EXPECT_TRUE(o.model.m_CollisionSets.empty());
  }
}

// The triangle's plane at a point: 0 on it, positive in front.
float ModelTextPlaneAt(const SW3CollisionTriangle& t, int plane, float x, float y, float z) {
  // The planes lie one after another, four floats each, so plane 2 starts at af[8]. Plane 0 is the
  // triangle's own and 1 to 3 belong to its edges.
  const float* f = t.af + 4 * plane;
  // This is a true distance only for a normal of length 1. The test relies on the sign and on
  // zero, which do not depend on that length.
  return f[0] * x + f[1] * y + f[2] * z + f[3];
}

// "wall" has "collide" at its start, "roof" at its end and "shown" not at all. The substr(7) cuts
// the line "mesh m" off the shared triangle so that it can follow another mesh name. The wall's
// second and third triangles have edges whose cross product is zero, so no plane can be made from
// them.
TEST(ModelText, TheTrianglesOfCollidingMeshesFormOneCollisionSet) {
  const SModelTextOutcome o = ModelTextOf(
      "model 1\n"
      "mesh wall\n"
      "collide\n"
      "position 0 0 2\nposition 2 0 2\nposition 0 2 2\nposition 4 0 2\n"
      "normal 0 0 -1\nuv 0 0\n"
      "vertex 0 0 0\nvertex 1 0 0\nvertex 2 0 0\nvertex 3 0 0\n"
      "draw\ntriangle 0 2 1\n"
      "triangle 0 0 1\n"  // two corners in one place
      "triangle 0 1 3\n"  // three corners on one line
      "mesh shown\n" +
      std::string(kModelTextTriangle).substr(7) +
      "mesh roof\n"
      "position 0 5 0\nposition 1 5 0\nposition 0 5 1\nnormal 0 1 0\nuv 0 0\n"
      "vertex 0 0 0\nvertex 1 0 0\nvertex 2 0 0\ndraw\ntriangle 0 2 1\ncollide\n");
  ASSERT_EQ(o.result, XXX_OK) << o.error.iLine << ": " << o.error.strMessage;
  ASSERT_EQ(o.model.m_Meshes.size(), 3u);
  ASSERT_EQ(o.model.m_CollisionSets.size(), 1u);
  // The triangles follow the order of the meshes in the text, so entry 0 is the wall's and entry 1
  // the roof's.
  const std::vector<SW3CollisionTriangle>& set = o.model.m_CollisionSets.front();
  ASSERT_EQ(set.size(), 2u) << "triangles of no area are left out, and the mesh without \"collide\" gives none";
  // The wall's triangle lies in z = 2; its middle is inside all three edge
  // planes, a point beside it outside one.
  const SW3CollisionTriangle& wall = set[0];
  EXPECT_FLOAT_EQ(ModelTextPlaneAt(wall, 0, 0.5f, 0.5f, 2.0f), 0.0f);
  EXPECT_NE(ModelTextPlaneAt(wall, 0, 0.5f, 0.5f, 3.0f), 0.0f);
  float beside = 1.0f;
  for (int edge = 1; edge <= 3; ++edge) {
    // In x and y the wall's corners are (0, 0), (0, 2) and (2, 0), and its long edge is x + y = 2.
    // (0.5, 0.5) adds up to 1 and is inside all three edges. (1.5, 1.5) adds up to 3 and lies
    // beyond the long edge alone, so the smallest of its values must be negative.
    EXPECT_GT(ModelTextPlaneAt(wall, edge, 0.5f, 0.5f, 2.0f), 0.0f) << edge;
    beside = std::min(beside, ModelTextPlaneAt(wall, edge, 1.5f, 1.5f, 2.0f));
  }
  EXPECT_LT(beside, 0.0f);
  // The roof's triangle lies at height 5 ("collide" may follow the
  // triangles).
  EXPECT_FLOAT_EQ(ModelTextPlaneAt(set[1], 0, 0.2f, 5.0f, 0.2f), 0.0f);
  EXPECT_NE(ModelTextPlaneAt(set[1], 0, 0.2f, 4.0f, 0.2f), 0.0f);
}

TEST(ModelText, ARefusedTextClearsWhatTheModelHeldBefore) {
  CW3ModelData model;
  model.m_Meshes.resize(3);
  SModelTextError error;
  error.iLine = 99;
  const std::string good = std::string("model 1\n") + kModelTextTriangle;
  ASSERT_EQ(ModelTextParse(good.data(), good.size(), &model, &error), XXX_OK);
  EXPECT_EQ(model.m_Meshes.size(), 1u);
  EXPECT_EQ(error.iLine, 0);
  const std::string bad = good + "bogus\n";
  ASSERT_EQ(ModelTextParse(bad.data(), bad.size(), &model, &error), XXX_E_BADFORMAT);
  EXPECT_TRUE(model.m_Meshes.empty());
  EXPECT_EQ(ModelTextErrorText("crate.txt", error), "crate.txt:13: unknown statement \"bogus\"");
  ASSERT_EQ(ModelTextParse(nullptr, 0, &model, &error), XXX_E_BADFORMAT);
  EXPECT_EQ(ModelTextErrorText("crate.txt", error), "crate.txt: the text holds no \"model 1\" statement");
}

// A model text with n repetitions of a line made by make(i), placed where
// the statement belongs.
std::string ModelTextRepeated(const std::string& head, std::size_t n, const std::string& (*make)(std::size_t, std::string*),
                              const std::string& tail) {
  std::string text = head;
  std::string scratch;
  // make writes into scratch and returns a reference to it, so each line has to be appended before
  // the next call overwrites it.
  for (std::size_t i = 0; i < n; ++i) text += make(i, &scratch);
  return text + tail;
}

// Assigning to *s yields *s, so the reference is to the caller's string and stays valid after the
// return. The number in the name is needed because a second material of the same name is refused.
const std::string& ModelTextMaterialLine(std::size_t i, std::string* s) { return *s = "material m" + std::to_string(i) + "\n"; }
const std::string& ModelTextNodeLine(std::size_t i, std::string* s) { return *s = "node n" + std::to_string(i) + "\n"; }
// A mesh without triangles is refused, so one item is a whole small mesh of seven lines. The limit
// test counts those lines to find where the extra mesh begins.
const std::string& ModelTextMeshLine(std::size_t i, std::string* s) {
  return *s = "mesh m" + std::to_string(i) + "\nposition 0 0 0\nnormal 0 1 0\nuv 0 0\nvertex 0 0 0\ndraw\ntriangle 0 0 0\n";
}
const std::string& ModelTextPositionLine(std::size_t, std::string* s) { return *s = "position 1 2 3\n"; }
const std::string& ModelTextNormalLine(std::size_t, std::string* s) { return *s = "normal 0 1 0\n"; }
const std::string& ModelTextUvLine(std::size_t, std::string* s) { return *s = "uv 0 1\n"; }
const std::string& ModelTextVertexLine(std::size_t, std::string* s) { return *s = "vertex 0 0 0\n"; }
const std::string& ModelTextTriangleLine(std::size_t, std::string* s) { return *s = "triangle 0 1 2\n"; }

// Each text is a head, the repeated lines and a tail. The tail completes the model where the head
// does not, since a text at the limit must be accepted as a whole, and it comes last because
// indices may point only to what is already defined.
TEST(ModelText, CountsAreAcceptedAtTheirLimitAndRefusedOnePast) {
  const std::string header = "model 1\n";
  const std::string mesh = std::string("model 1\n") + kModelTextTriangle;
  const std::string meshHead = "model 1\nmesh m\nposition 0 0 0\nnormal 0 1 0\nuv 0 0\n";
  const std::string meshTail = "vertex 0 0 0\nvertex 0 0 0\nvertex 0 0 0\ndraw\ntriangle 0 1 2\n";
  struct SLimitCase {
    const char* pszName;
    std::string head;
    // The number of lines to repeat. It is one below the parser's limit where the head already
    // holds such an item: meshTail has one triangle, and 65535 more make 65536.
    std::size_t limit;
    const std::string& (*make)(std::size_t, std::string*);
    std::string tail;
    const char* pszMessage;
  };
  const SLimitCase cases[] = {
      {"materials", header, kModelTextMaxMaterials, ModelTextMaterialLine, kModelTextTriangle, "more than 64 materials"},
      {"nodes", mesh, kModelTextMaxNodes, ModelTextNodeLine, "", "more than 64 nodes"},
      {"meshes", header, kModelTextMaxMeshes, ModelTextMeshLine, "", "more than 64 meshes"},
      {"positions", "model 1\nmesh m\n", kModelTextMaxVertices, ModelTextPositionLine,
       "normal 0 1 0\nuv 0 0\n" + meshTail, "more than 65536 positions"},
      {"normals", "model 1\nmesh m\nposition 0 0 0\n", kModelTextMaxVertices, ModelTextNormalLine, "uv 0 0\n" + meshTail,
       "more than 65536 normals"},
      {"uvs", "model 1\nmesh m\nposition 0 0 0\nnormal 0 1 0\n", kModelTextMaxVertices, ModelTextUvLine, meshTail,
       "more than 65536 uvs"},
      {"vertices", meshHead, kModelTextMaxVertices, ModelTextVertexLine, "draw\ntriangle 0 1 2\n",
       "more than 65536 vertices"},
      {"triangles", meshHead + meshTail, kModelTextMaxTriangles - 1, ModelTextTriangleLine, "",
       "more than 65536 triangles"},
  };
  for (const SLimitCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    const SModelTextOutcome atLimit = ModelTextOf(ModelTextRepeated(c.head, c.limit, c.make, c.tail));
    EXPECT_EQ(atLimit.result, XXX_OK) << atLimit.error.iLine << ": " << atLimit.error.strMessage;
    const SModelTextOutcome past = ModelTextOf(ModelTextRepeated(c.head, c.limit + 1, c.make, c.tail));
    EXPECT_EQ(past.result, XXX_E_BADFORMAT);
    EXPECT_NE(past.error.strMessage.find(c.pszMessage), std::string::npos) << past.error.strMessage;
    // The first line too many.
    const int headLines = static_cast<int>(std::count(c.head.begin(), c.head.end(), '\n'));
    // The lambda's deduced return type drops the reference, so the text is copied out before s is
    // gone.
    const std::string one = [&] {
      std::string s;
      return c.make(0, &s);
    }();
    const int linesPerItem = static_cast<int>(std::count(one.begin(), one.end(), '\n'));
    // For materials this is 1 + 64 * 1 + 1 = 66. For meshes it is 1 + 64 * 7 + 1 = 450, the "mesh"
    // line of the one too many, so the refusal must come there and not at that mesh's end.
    EXPECT_EQ(past.error.iLine, headLines + static_cast<int>(c.limit) * linesPerItem + 1);
  }
  // The last vertex of the largest mesh is still reachable by a triangle.
  const SModelTextOutcome last = ModelTextOf(ModelTextRepeated(meshHead, kModelTextMaxVertices, ModelTextVertexLine,
                                                               "draw\ntriangle 0 65535 1\n"));
  ASSERT_EQ(last.result, XXX_OK) << last.error.strMessage;
  // The count is the span from the lowest to the highest corner used, 0 to 65535, though the
  // triangle has just three corners. 65536 does not fit in 16 bits, so the field must be wider.
  EXPECT_EQ(last.model.m_Meshes[0].m_DrawRanges[0].iVertexCount, 65536);
}

TEST(ModelText, SizesAreAcceptedAtTheirLimitAndRefusedOnePast) {
  const std::string base = std::string("model 1\n") + kModelTextTriangle;  // 12 lines
  const std::string name(kModelTextMaxName, 'n');
  const std::string file(kModelTextMaxFileName, 'f');
  // A comment line of exactly the given length.
  auto comment = [](std::size_t length) { return "#" + std::string(length - 1, 'c') + "\n"; };
  struct SSizeCase {
    const char* pszName;
    std::string atLimit;
    std::string past;
    int iLine;
    const char* pszMessage;
  };
  // In the CR case the return goes in at the index of the line feed, so 1024 characters followed
  // by CR LF still pass: the CR does not count. A text past the limit may stop at its bad line,
  // because that is refused before anything missing after it is noticed. The coordinate limit
  // includes its end for both signs: 1000000 and -1e6 pass, -1000000.1 does not.
  const SSizeCase cases[] = {
      {"node name", base + "node " + name + "\n", base + "node " + name + "x\n", 13, "longer than 63 characters"},
      {"mesh name", base + "mesh " + name + "\n" + std::string(kModelTextTriangle).substr(7),
       base + "mesh " + name + "x\n", 13, "longer than 63 characters"},
      {"material name", "model 1\nmaterial " + name + "\n" + kModelTextTriangle,
       "model 1\nmaterial " + name + "x\n", 2, "longer than 63 characters"},
      {"texture file name", "model 1\nmaterial a\ntexture " + file + "\n" + kModelTextTriangle,
       "model 1\nmaterial a\ntexture " + file + "x\n", 3, "longer than 259 characters"},
      {"line", base + comment(kModelTextMaxLine), base + comment(kModelTextMaxLine + 1), 13,
       "longer than 1024 characters"},
      {"line ending in CR", base + comment(kModelTextMaxLine).insert(kModelTextMaxLine, "\r"),
       base + comment(kModelTextMaxLine + 1).insert(kModelTextMaxLine + 1, "\r"), 13, "longer than 1024 characters"},
      {"coordinate", base + "mesh x\nposition 1000000 -1e6 0\nnormal 0 1 0\nuv 0 0\nvertex 0 0 0\ndraw\ntriangle 0 0 0\n",
       base + "mesh x\nposition 1000000 -1000000.1 0\n", 14, "\"-1000000.1\" is larger than 1000000"},
  };
  for (const SSizeCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    const SModelTextOutcome atLimit = ModelTextOf(c.atLimit);
    EXPECT_EQ(atLimit.result, XXX_OK) << atLimit.error.iLine << ": " << atLimit.error.strMessage;
    const SModelTextOutcome past = ModelTextOf(c.past);
    EXPECT_EQ(past.result, XXX_E_BADFORMAT);
    EXPECT_EQ(past.error.iLine, c.iLine);
    EXPECT_NE(past.error.strMessage.find(c.pszMessage), std::string::npos) << past.error.strMessage;
  }
}

TEST(ModelText, TheWholeTextIsAcceptedAtItsLimitAndRefusedOnePast) {
  std::string text = std::string("model 1\n") + kModelTextTriangle;
  const std::string filler = "#" + std::string(1022, '.') + "\n";
  while (text.size() + filler.size() + 16 <= kModelTextMaxBytes) text += filler;
  // The rest in two comment lines, each shorter than a line may be.
  const std::size_t rest = kModelTextMaxBytes - text.size();
  // The 2 taken off are the "#" and the line feed. With an odd rest the second line gets the spare
  // byte: 1039 becomes 519 and 520.
  text += "#" + std::string(rest / 2 - 2, '.') + "\n";
  text += "#" + std::string(rest - rest / 2 - 2, '.') + "\n";
  ASSERT_EQ(text.size(), kModelTextMaxBytes);
  EXPECT_EQ(ModelTextOf(text).result, XXX_OK);
  // An empty line is accepted elsewhere, so the size is the one reason left to refuse this text.
  // No line is to blame for it, hence the line number 0.
  text += "\n";
  const SModelTextOutcome past = ModelTextOf(text);
  EXPECT_EQ(past.result, XXX_E_BADFORMAT);
  EXPECT_EQ(past.error.iLine, 0);
  EXPECT_EQ(past.error.strMessage, "the text is larger than 16777216 bytes");
}

}  // namespace
