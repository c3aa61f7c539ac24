/*
 * Checks what CW3Object answers about a loaded file: transformed point groups, ray hits on
 * collision triangles, camera and value tracks found by name, the frame of a background object,
 * and the camera and light it hands to the device. Small helpers build model parts in memory;
 * LoadedObject writes them as a GOBJ file and reads that back, so the expected numbers have also
 * passed through the file format. Queries that find nothing answer null, -1, false or 0 instead of
 * failing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/objects/tests/W3ObjectFixture.h"

namespace {

// A triangle of the collision set with its plane and the three inward edge
// planes, the corners taken counter-clockwise about the normal.
SW3CollisionTriangle PickTriangle(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
  // W3MakeCollisionTriangle takes float triples and answers false for corners without area, so a
  // bad corner set fails here and not later as a puzzling missed hit.
  const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z}, pc[3] = {c.x, c.y, c.z};
  SW3CollisionTriangle triangle;
  EXPECT_TRUE(W3MakeCollisionTriangle(pa, pb, pc, &triangle));
  return triangle;
}

// The unit triangle (0,0), (1,0), (0,1) lying in the plane z = height.
SW3CollisionTriangle PickFlatTriangle(float height) {
  // (b - a) x (c - a) = (1, 0, 0) x (0, 1, 0) points along +z, so these triangles face up.
  return PickTriangle(D3DXVECTOR3(0, 0, height), D3DXVECTOR3(1, 0, height), D3DXVECTOR3(0, 1, height));
}

// Points with the same key end up in one group and are transformed together.
SW3Point PickPoint(DWORD key, float x, float y, float z) {
  SW3Point point;
  point.dwKey = key;
  point.Position = {x, y, z};
  return point;
}

// camera and value are indexes into an animation's CameraTracks and ValueTracks; -1 means the
// track has none.
CW3NamedTrack PickNamedTrack(const char* name, LONG camera, LONG value) {
  CW3NamedTrack track;
  track.strName = name;
  track.iCameraTrack = camera;
  track.iValueTrack = value;
  return track;
}

class W3ObjectPickTest : public W3ObjectFixture {};

TEST_F(W3ObjectPickTest, PointsFormOneGroupPerKeyInTheOrderKeysAppear) {
  CW3ModelData model;
  // Key 7 comes first and returns after key 3, so group 0 gets the first and third points and
  // group 1 the second.
  model.m_Points = {PickPoint(7, 1, 2, 3), PickPoint(3, 0, 0, 1), PickPoint(7, -1, 0, 0)};
  auto object = LoadedObject("points.gobj", model);
  ASSERT_EQ(object->GetPointGroupCount(), 2u);
  EXPECT_EQ(object->GetPointGroup(0)->GetKey(), 7u);
  EXPECT_EQ(object->GetPointGroup(0)->GetModelPoints().size(), 2u);
  EXPECT_EQ(object->GetPointGroup(1)->GetKey(), 3u);
  EXPECT_EQ(object->GetPointGroup(1)->GetModelPoints().size(), 1u);
  // An index past the last group answers null.
  EXPECT_EQ(object->GetPointGroup(2), nullptr);

  // Placed at (10, 0, 0), scaled by 2, not turned.
  const std::vector<D3DXVECTOR3>* placed = object->TransformPointGroupAt(
      D3DXVECTOR3(10, 0, 0), D3DXVECTOR3(2, 2, 2), D3DXVECTOR3(0, 0, 0), 7);
  ASSERT_NE(placed, nullptr);
  ASSERT_EQ(placed->size(), 2u);
  // Scaling comes before the move: (1, 2, 3) * 2 + (10, 0, 0) = (12, 4, 6), and the other point of
  // key 7 gives x = -1 * 2 + 10 = 8. Moving first would give x = 22.
  EXPECT_FLOAT_EQ((*placed)[0].x, 12.0f);
  EXPECT_FLOAT_EQ((*placed)[0].y, 4.0f);
  EXPECT_FLOAT_EQ((*placed)[0].z, 6.0f);
  EXPECT_FLOAT_EQ((*placed)[1].x, 8.0f);

  // A key no point has answers null and leaves every group as it was.
  D3DXMATRIX shift;
  D3DXMatrixTranslation(&shift, 0, 100, 0);
  EXPECT_EQ(object->TransformPointGroup(shift, 5), nullptr);
  // Group 0 keeps its earlier placement. Group 1 has not been transformed so far, so it still
  // shows the model's own z of 1.
  EXPECT_FLOAT_EQ(object->GetPointGroup(0)->GetTransformedPoints()[0].x, 12.0f);
  EXPECT_FLOAT_EQ(object->GetPointGroup(1)->GetTransformedPoints()[0].z, 1.0f);

  // Reloading drops the groups; the next use reads the file and makes them again.
  ASSERT_EQ(object->Reload(), XXX_OK);
  // Asking for the count does not read the file, while TransformPointGroup does; hence 0 here and
  // 2 at the end.
  EXPECT_EQ(object->GetPointGroupCount(), 0u);
  const std::vector<D3DXVECTOR3>* again = object->TransformPointGroup(shift, 3);
  ASSERT_NE(again, nullptr);
  EXPECT_FLOAT_EQ((*again)[0].y, 100.0f);
  EXPECT_EQ(object->GetPointGroupCount(), 2u);
}

TEST_F(W3ObjectPickTest, RayHitAnswersTheNearestTriangleInFrontOfTheOrigin) {
  CW3ModelData model;
  // In file order: one below the origin, a far one, then a near one in a
  // second set.
  model.m_CollisionSets = {{PickFlatTriangle(-3.0f), PickFlatTriangle(5.0f)}, {PickFlatTriangle(2.0f)}};
  auto object = LoadedObject("pick.gobj", model);
  struct SCase {
    D3DXVECTOR3 origin;
    D3DXVECTOR3 direction;
    float distance;
    float hitZ;
  };
  // The triangles face +z, so upward rays meet them from behind and the downward ray from the
  // front, and both count. The distance is t in origin + t * direction: with direction (0, 0, 2)
  // the triangle at z = 2 is reached at t = 1. The long edge is x + y = 1, so 0.5 + 0.5 lies on it
  // and 0.6 + 0.6 = 1.2 is outside.
  const SCase cases[] = {
      {{0.2f, 0.2f, 0}, {0, 0, 1}, 2.0f, 2.0f},       // near one, not the first in the file
      {{0.2f, 0.2f, 0}, {0, 0, 2}, 1.0f, 2.0f},       // distance in lengths of the direction
      {{0.2f, 0.2f, 0}, {0, 0, -1}, 3.0f, -3.0f},     // downwards: the one below
      {{0.2f, 0.2f, 2}, {0, 0, 1}, 0.0f, 2.0f},       // starting on a triangle
      {{0.2f, 0.2f, 10}, {0, 0, 1}, -1.0f, 0.0f},     // every triangle behind the origin
      {{5.0f, 5.0f, 0}, {0, 0, 1}, -1.0f, 0.0f},      // beside every triangle
      {{0.2f, 0.2f, 0}, {1, 0, 0}, -1.0f, 0.0f},      // along the planes
      {{0.6f, 0.6f, 0}, {0, 0, 1}, -1.0f, 0.0f},      // just past the long edge
      {{0.5f, 0.5f, 0}, {0, 0, 1}, 2.0f, 2.0f},       // on the long edge
  };
  for (const SCase& c : cases) {
    // No expected hit point has -7 in it, so an untouched vector can be told from a written one.
    D3DXVECTOR3 hit(-7, -7, -7);
    const float distance = object->RayHit(c.origin, c.direction, &hit);
    EXPECT_FLOAT_EQ(distance, c.distance) << c.origin.x << " " << c.origin.z << " " << c.direction.z;
    // Zero is a hit too, for a ray that starts on a triangle; a miss is -1.
    if (c.distance >= 0.0f) {
      EXPECT_FLOAT_EQ(hit.x, c.origin.x);
      EXPECT_FLOAT_EQ(hit.y, c.origin.y);
      EXPECT_FLOAT_EQ(hit.z, c.hitZ);
    } else {
      EXPECT_FLOAT_EQ(hit.x, -7.0f);  // untouched without a hit
    }
  }
  // A slanted triangle through (0, 0, 4), (4, 0, 0), (0, 4, 0): hit at the
  // point where x + y + z = 4.
  CW3ModelData slanted;
  slanted.m_CollisionSets = {
      {PickTriangle(D3DXVECTOR3(0, 0, 4), D3DXVECTOR3(4, 0, 0), D3DXVECTOR3(0, 4, 0))}};
  auto slope = LoadedObject("slope.gobj", slanted);
  D3DXVECTOR3 hit;
  // At x = y = 1 the plane has z = 4 - 1 - 1 = 2, which is 4 units on from z = -2.
  EXPECT_FLOAT_EQ(slope->RayHit(D3DXVECTOR3(1, 1, -2), D3DXVECTOR3(0, 0, 1), &hit), 4.0f);
  EXPECT_FLOAT_EQ(hit.z, 2.0f);
}

TEST(W3CollisionTriangle, CornersThatSpanNoAreaMakeNone) {
  // b and c are 2a and 3a, so the three lie on one line through the origin; d differs from a in z
  // alone.
  const float a[3] = {1, 2, 3}, b[3] = {2, 4, 6}, c[3] = {3, 6, 9}, d[3] = {1, 2, 4};
  SW3CollisionTriangle triangle;
  // A marker: a refused triangle must leave the output as it was.
  triangle.af[0] = 7.0f;
  EXPECT_FALSE(W3MakeCollisionTriangle(a, b, c, &triangle)) << "on one line";
  EXPECT_FALSE(W3MakeCollisionTriangle(a, a, d, &triangle)) << "two corners in one place";
  EXPECT_FLOAT_EQ(triangle.af[0], 7.0f);
  // The plane faces along (b - a) x (c - a); reversed corners face the
  // other way.
  const float p[3] = {0, 0, 1}, q[3] = {1, 0, 1}, r[3] = {0, 1, 1};
  ASSERT_TRUE(W3MakeCollisionTriangle(p, q, r, &triangle));
  // af[2] is the z part of the plane's normal: (1, 0, 0) x (0, 1, 0) points to +z, and swapping q
  // and r turns the sign.
  EXPECT_GT(triangle.af[2], 0.0f);
  ASSERT_TRUE(W3MakeCollisionTriangle(p, r, q, &triangle));
  EXPECT_LT(triangle.af[2], 0.0f);
}

TEST_F(W3ObjectPickTest, QueriesOfAnObjectThatCannotBeReadAnswerEmpty) {
  DWORD result = 0;
  // Init fails, yet the object can still be asked: each query has to cope with the absent model
  // and with null output pointers.
  auto missing = NewObject("missing.gobj", &result);
  EXPECT_EQ(result, 0x80048806u);
  CW3NamedTrack track = PickNamedTrack("cam", 0, 0);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  D3DXVECTOR3 hit(-7, -7, -7);
  EXPECT_EQ(missing->TransformPointGroup(identity, 0), nullptr);
  EXPECT_EQ(missing->RayHit(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), &hit), -1.0f);
  EXPECT_FALSE(missing->GetNamedTrackCamera(&track, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(missing->HasNamedTrackValue(&track, 0));
  EXPECT_EQ(missing->GetNamedTrackValue(&track, 0, 0), 0);

  // A readable file of another kind: the object gets an effect link but offers no triangles or
  // tracks, so these queries answer as for the missing file.
  m_Main.Put("spark.efx", EffectFileOf("x"));
  auto effect = NewObject("spark.efx", &result);
  ASSERT_EQ(result, XXX_OK);
  ASSERT_NE(effect->GetEffectLink(), nullptr);
  EXPECT_EQ(effect->RayHit(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), &hit), -1.0f);
  EXPECT_FALSE(effect->GetNamedTrackCamera(&track, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  // Covers both RayHit calls, on the missing object and on the effect.
  EXPECT_FLOAT_EQ(hit.x, -7.0f);
}

TEST_F(W3ObjectPickTest, NamedTrackCameraReadsTheFrameAndGivesDegrees) {
  CW3ModelData model;
  // Camera column 1, no value column. Column 0 is filled with default records, so reading the
  // wrong column would show in the checked numbers.
  model.m_NamedTracks = {PickNamedTrack("cam", 1, -1)};
  CW3AnimSet anims;
  SW3Animation animation;
  animation.iFrameCount = 3;
  std::vector<SW3CameraRecord> unused(3);
  std::vector<SW3CameraRecord> camera(3);
  for (int f = 0; f < 3; ++f) {
    // Float i of frame f is 100f + i, so a value names its own source: 205 is float 5 of frame 2.
    // Float 10, the field of view, is then replaced by an angle in radians.
    for (int i = 0; i < 13; ++i) camera[static_cast<std::size_t>(f)].af[i] = static_cast<float>(100 * f + i);
    camera[static_cast<std::size_t>(f)].af[10] = 0.25f * static_cast<float>(f + 1);
  }
  animation.CameraTracks = {unused, camera};
  anims.m_Animations = {animation};
  auto object = LoadedObject("portrait.gobj", model, anims);
  const CW3NamedTrack* track = object->FindNamedTrack("cam");
  ASSERT_NE(track, nullptr);
  struct SCase {
    LONG frame;
    int read;
  };
  // Frame asked for and frame read: past the last frame, 2, the last record is used again, with no
  // wrapping to the start.
  const SCase cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {50, 2}};
  for (const SCase& c : cases) {
    D3DXVECTOR3 eye, direction, up;
    float fov = 0, zNear = 0, zFar = 0;
    ASSERT_TRUE(object->GetNamedTrackCamera(track, 0, c.frame, &eye, &direction, &up, &fov, &zNear, &zFar));
    const float base = 100.0f * static_cast<float>(c.read);
    EXPECT_FLOAT_EQ(eye.x, base + 0) << c.frame;
    EXPECT_FLOAT_EQ(eye.z, base + 2);
    EXPECT_FLOAT_EQ(direction.x, base + 3);
    EXPECT_FLOAT_EQ(direction.z, base + 5);
    EXPECT_FLOAT_EQ(up.x, base + 6);
    EXPECT_FLOAT_EQ(up.z, base + 8);
    // 57.295776 is 180 / pi, so the 0.25 radians of frame 0 come out as about 14.32 degrees.
    EXPECT_FLOAT_EQ(fov, 0.25f * static_cast<float>(c.read + 1) * 57.295776f);
    EXPECT_FLOAT_EQ(zNear, base + 11);
    EXPECT_FLOAT_EQ(zFar, base + 12);
  }
  EXPECT_FALSE(object->GetNamedTrackCamera(nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(object->FindNamedTrack("Cam"), nullptr);
}

TEST_F(W3ObjectPickTest, NamedTrackValuesComeFromTheFirstTrackOfTheName) {
  CW3ModelData model;
  // Value column 0 has numbers and column 1 is empty. The second "talk" points at the empty one,
  // so picking the last track of a name would find no value.
  model.m_NamedTracks = {PickNamedTrack("none", -1, -1), PickNamedTrack("talk", -1, 0), PickNamedTrack("Talk", -1, 1),
                         PickNamedTrack("far", -1, 5), PickNamedTrack("talk", -1, 1)};
  CW3AnimSet anims;
  SW3Animation animation;
  animation.iFrameCount = 3;
  animation.ValueTracks = {{10, 11, 12}, {}};
  anims.m_Animations = {animation};
  auto object = LoadedObject("talk.gobj", model, anims);
  struct SCase {
    CW3NamedTrack track;
    bool has;
    LONG value;  // at frame 1
  };
  // The given track supplies its name; the indexes come from the model's first track of that name.
  // The "Talk" given here says column 0, which has values, but the model's "Talk" says 1, so the
  // answer is empty.
  const SCase cases[] = {
      {PickNamedTrack("none", -1, -1), false, 0},
      {PickNamedTrack("talk", -1, 1), true, 11},  // the first "talk" decides, not the one given
      {PickNamedTrack("Talk", -1, 0), false, 0},  // its own column is empty
      {PickNamedTrack("far", -1, 5), false, 0},   // no such column
      {PickNamedTrack("TALK", -1, 0), false, 0},  // case matters
  };
  for (const SCase& c : cases) {
    // Without a value GetNamedTrackValue answers 0, which a stored 0 would look like too;
    // HasNamedTrackValue tells the two apart.
    EXPECT_EQ(object->HasNamedTrackValue(&c.track, 0), c.has) << c.track.strName.GetText();
    EXPECT_EQ(object->GetNamedTrackValue(&c.track, 0, 1), c.value) << c.track.strName.GetText();
  }
  EXPECT_FALSE(object->HasNamedTrackValue(nullptr, 0));
  EXPECT_EQ(object->GetNamedTrackValue(nullptr, 0, 1), 0);
}

TEST_F(W3ObjectPickTest, BackgroundFrameFollowsTheClockThirtyThreeMillisecondsAFrame) {
  CW3AnimSet anims;
  // The length of animation 0 sets the cycle; the 4 frames of the second one must not matter.
  anims.m_Animations = {NodeStepAnimation(30, 1.0f), NodeStepAnimation(4, 1.0f)};
  auto background = LoadedObject("sky.gobj", CW3ModelData(), anims);
  auto unit = LoadedObject("unit.gobj", ModelWithValue(1));
  EXPECT_EQ(unit->GetBackgroundFrame(), 0);  // no background
  unit->SetBackgroundObject(background.get());
  struct SCase {
    DWORD tick;
    LONG frame;
  };
  // The frame is tick / 33 % 30: 989 / 33 = 29, while 990 / 33 = 30 wraps to 0. The tick has to
  // stay unsigned: 0xFFFFFFFF / 33 = 130150524, and % 30 leaves 24, where a signed -1 would give
  // 0.
  const SCase cases[] = {{0, 0}, {32, 0}, {33, 1}, {989, 29}, {990, 0}, {1023, 1}, {0xFFFFFFFFu, 24}};
  for (const SCase& c : cases) {
    s_dwTick = c.tick;
    EXPECT_EQ(unit->GetBackgroundFrame(), c.frame) << c.tick;
  }
  unit->SetBackgroundObject(nullptr);
  EXPECT_EQ(unit->GetBackgroundFrame(), 0);
}

TEST_F(W3ObjectPickTest, PortraitCameraSetsProjectionAndViewThroughTheStateCache) {
  auto object = LoadedObject("unit.gobj", ModelWithValue(1));
  // Direction and up taken as they are: a direction of length 2 scales
  // the third column.
  ASSERT_EQ(object->SetPortraitCamera(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(0, 0, 2), D3DXVECTOR3(0, 1, 0), 90.0f, 2.0f,
                                      1.0f, 101.0f),
            XXX_OK);
  D3DMATRIX projection;
  ASSERT_EQ(m_pDevice->GetTransformCached(D3DTS_PROJECTION, &projection), XXX_OK);
  // A left-handed projection for 90 degrees, aspect 2, near 1, far 101: cot(45) = 1 is [1][1], and
  // divided by the aspect it is the 0.5 of [0][0]. [2][2] is 101 / 100 and [3][2] is -1 * 101 /
  // 100.
  EXPECT_NEAR(projection.m[0][0], 0.5f, 1e-6f);
  EXPECT_NEAR(projection.m[1][1], 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(projection.m[2][2], 1.01f);
  EXPECT_FLOAT_EQ(projection.m[2][3], 1.0f);
  EXPECT_FLOAT_EQ(projection.m[3][2], -1.01f);
  EXPECT_FLOAT_EQ(projection.m[3][3], 0.0f);
  D3DMATRIX view;
  ASSERT_EQ(m_pDevice->GetTransformCached(D3DTS_VIEW, &view), XXX_OK);
  // x = up x direction = (2, 0, 0), y = up, z = direction.
  const float expected[4][4] = {{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 0}, {-2, -2, -6, 1}};
  // The axes stand in the columns, and the last row is minus the eye's dot product with each: (1,
  // 2, 3) gives -1 * 2, -2 and -3 * 2 = -6. Normalised axes would give -1, -2, -3.
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(view.m[r][c], expected[r][c]) << r << " " << c;
  }
}

TEST_F(W3ObjectPickTest, LightSetGivesLightZeroAndTheColourRecord) {
  auto object = LoadedObject("unit.gobj", ModelWithValue(1));
  float set[W3_LIGHT_SET_FLOATS];
  // Float i is (i + 1) / 2, so a value v comes from index 2v - 1: the 5.5 of the ambient red is
  // float 10.
  for (int i = 0; i < W3_LIGHT_SET_FLOATS; ++i) set[i] = static_cast<float>(i + 1) * 0.5f;
  ASSERT_EQ(object->ApplyLightSet(set), XXX_OK);
  D3DLIGHT9 light;
  // Filled with junk first, so a zero read below was really delivered by GetLight.
  std::memset(&light, 0xCD, sizeof(light));
  IDirect3DDevice9* device = m_pDevice->GetD3DDevice();
  ASSERT_EQ(device->GetLight(0, &light), D3D_OK);
  EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
  // Ambient from floats 10-12, diffuse 13-15, specular 16-18, direction 19-21.
  EXPECT_FLOAT_EQ(light.Ambient.r, 5.5f);
  EXPECT_FLOAT_EQ(light.Ambient.b, 6.5f);
  // The set has no alpha for its colours; ApplyLightSet supplies 1.
  EXPECT_FLOAT_EQ(light.Ambient.a, 1.0f);
  EXPECT_FLOAT_EQ(light.Diffuse.r, 7.0f);
  EXPECT_FLOAT_EQ(light.Diffuse.a, 1.0f);
  EXPECT_FLOAT_EQ(light.Specular.g, 9.0f);
  EXPECT_FLOAT_EQ(light.Specular.a, 1.0f);
  EXPECT_FLOAT_EQ(light.Direction.x, 10.0f);
  EXPECT_FLOAT_EQ(light.Direction.z, 11.0f);
  // Light fields without a source in the set have to arrive as 0.
  EXPECT_FLOAT_EQ(light.Position.x, 0.0f);
  EXPECT_FLOAT_EQ(light.Range, 0.0f);
  EXPECT_FLOAT_EQ(light.Phi, 0.0f);
  BOOL enabled = FALSE;
  ASSERT_EQ(device->GetLightEnable(0, &enabled), D3D_OK);
  EXPECT_TRUE(enabled);
  // The colour record: diffuse from colour B, ambient from A, specular from C.
  const SW3ObjectColors* colours = object->GetColors();
  ASSERT_NE(colours, nullptr);
  // Diffuse is floats 3-5, ambient 0-2 and specular 6-8 of the set, each with an alpha of 1: the
  // diffuse red 2.0 is (3 + 1) / 2.
  const float diffuse[4] = {2.0f, 2.5f, 3.0f, 1.0f};
  const float ambient[4] = {0.5f, 1.0f, 1.5f, 1.0f};
  const float specular[4] = {3.5f, 4.0f, 4.5f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(colours->afDiffuse[i], diffuse[i]) << i;
    EXPECT_FLOAT_EQ(colours->afAmbient[i], ambient[i]) << i;
    EXPECT_FLOAT_EQ(colours->afSpecular[i], specular[i]) << i;
    EXPECT_FLOAT_EQ(colours->afEmissive[i], 0.0f) << i;
  }
  EXPECT_FLOAT_EQ(colours->fPower, 0.0f);
  // The factor is float 9 of the set: (9 + 1) / 2 = 5.
  EXPECT_FLOAT_EQ(object->GetColorFactor(), 5.0f);
}

}  // namespace
