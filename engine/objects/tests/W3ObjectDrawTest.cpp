/*
 * Drives an object's per-draw state through its setters and compares the numbers it computes with
 * values worked out by hand. The tests share the fixture's device: transforms and light 0 are set
 * there, SetupTransforms gathers them into the transform block, and ApplyDrawColours followed by
 * ComputeColourConstants turns the gathered light into shader colours. Per-mesh questions (drawn
 * or not, variant flags, faded colours) are then put to bare CW3Mesh values that belong to no
 * model. The last groups Realize whole models to check added material layers, ruin variants and
 * texture reference counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/objects/tests/W3ObjectFixture.h"
#include "engine/texture/tests/W3TextureFixture.h"

namespace {

// Row-vector convention: the translation sits in the fourth row and is applied after the scaling,
// so a point p goes to p * s + t. With scale 2 and translation (5, 6, 7), (1, 1, 1) goes to (7, 8,
// 9).
D3DXMATRIX DrawTestMatrix(float sx, float sy, float sz, float tx, float ty, float tz) {
  D3DXMATRIX m;
  D3DXMatrixScaling(&m, sx, sy, sz);
  m._41 = tx;
  m._42 = ty;
  m._43 = tz;
  return m;
}

// SetLight returns void because ASSERT_EQ needs that. A failed assertion there leaves only the
// helper, and the calling test runs on.
class W3ObjectDrawTest : public W3ObjectFixture {
 protected:
  // Light 0 with the given direction and colours, set on the device.
  void SetLight(D3DVECTOR direction, D3DCOLORVALUE ambient, D3DCOLORVALUE diffuse, D3DCOLORVALUE specular) {
    D3DLIGHT9 light;
    // Clears the fields that are not set below, so the device never receives stack garbage.
    std::memset(&light, 0, sizeof(light));
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Direction = direction;
    light.Ambient = ambient;
    light.Diffuse = diffuse;
    light.Specular = specular;
    ASSERT_EQ(m_pDevice->GetD3DDevice()->SetLight(0, &light), D3D_OK);
  }
};

TEST_F(W3ObjectDrawTest, TransformBlockFromTheDeviceOrALentBlock) {
  auto object = LoadedObject("unit.gobj", ModelWithValue(1));
  const D3DXMATRIX view = DrawTestMatrix(1, 1, 1, 0, 0, 5);
  const D3DXMATRIX projection = DrawTestMatrix(2, 3, 1, 0, 0, 0);
  m_pDevice->SetTransformCached(D3DTS_VIEW, &view);
  m_pDevice->SetTransformCached(D3DTS_PROJECTION, &projection);
  SetLight({0, -3, 0}, {0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 0.8f}, {0.9f, 1.0f, 0.25f, 0.5f});
  // Scaled by 2 and moved: the point (1, 1, 1) goes to (7, 8, 9), then
  // through the view to (7, 8, 14) and the projection to (14, 24, 14).
  const D3DXMATRIX world = DrawTestMatrix(2, 2, 2, 5, 6, 7);
  // The light has to be on the device before this call, since the light colours and direction are
  // read into the block here.
  ASSERT_EQ(object->SetupTransforms(world), XXX_OK);
  const SW3TransformBlock& block = object->GetTransformBlock();
  const D3DXMATRIX& wvpT = block.WorldViewProjectionT;
  // Transposed: rows are the columns of world x view x projection.
  EXPECT_FLOAT_EQ(wvpT._11 + wvpT._12 + wvpT._13 + wvpT._14, 14.0f);
  // With w = 1, summing a row of the transposed matrix gives one coordinate of the transformed
  // point (1, 1, 1): here y = (2 * 1 + 6) * 3 = 24. The single element _14 below is the x
  // translation alone, 5 * 2 = 10.
  EXPECT_FLOAT_EQ(wvpT._21 + wvpT._22 + wvpT._23 + wvpT._24, 24.0f);
  EXPECT_FLOAT_EQ(wvpT._31 + wvpT._32 + wvpT._33 + wvpT._34, 14.0f);
  EXPECT_FLOAT_EQ(wvpT._14, 10.0f);
  // ViewT is transposed, so the view's z shift of 5 is found in _34 and _43 is zero.
  // ViewProjection is kept untransposed and has the same 5 in _43.
  EXPECT_FLOAT_EQ(block.ViewT._34, 5.0f);
  EXPECT_FLOAT_EQ(block.ViewT._43, 0.0f);
  EXPECT_FLOAT_EQ(block.ViewProjection._43, 5.0f);
  // The light's direction in object space, reversed and normalised.
  ObjectExpect4(block.afLightDirection, 0.0f, 1.0f, 0.0f, 1.0f, "light direction");
  ObjectExpect4(block.afLightAmbient, 0.1f, 0.2f, 0.3f, 0.4f, "ambient");
  ObjectExpect4(block.afLightDiffuse, 0.5f, 0.6f, 0.7f, 0.8f, "diffuse");
  ObjectExpect4(block.afLightSpecular, 0.9f, 1.0f, 0.25f, 0.5f, "specular");

  // Without the recompute the direction stays as it was.
  SetLight({3, 0, 0}, {}, {}, {});
  // The device now holds a light along +x, but with false as second argument the block keeps the
  // (0, 1, 0) of the earlier call. The next full call picks up the new light as (-1, 0, 0).
  ASSERT_EQ(object->SetupTransforms(world, false), XXX_OK);
  ObjectExpect4(object->GetTransformBlock().afLightDirection, 0.0f, 1.0f, 0.0f, 1.0f, "kept direction");
  ASSERT_EQ(object->SetupTransforms(world), XXX_OK);
  ObjectExpect4(object->GetTransformBlock().afLightDirection, -1.0f, 0.0f, 0.0f, 1.0f, "new direction");

  // A lent block gives the view-projection and the view, not the device.
  SW3TransformBlock lent;
  lent.ViewProjection = DrawTestMatrix(1, 1, 1, 100, 0, 0);
  lent.ViewT = DrawTestMatrix(4, 4, 4, 0, 0, 0);
  lent.afLightDirection[0] = 42.0f;
  object->SetTransformBlock(&lent);
  ASSERT_EQ(object->SetupTransforms(world), XXX_OK);
  // The world's x shift of 5 plus the lent 100 gives 105; the device's view and projection would
  // have given 10. The light direction still comes from the device, so the lent 42 does not show
  // up.
  EXPECT_FLOAT_EQ(object->GetTransformBlock().WorldViewProjectionT._14, 105.0f);
  EXPECT_FLOAT_EQ(object->GetTransformBlock().WorldViewProjectionT._24, 6.0f);
  EXPECT_FLOAT_EQ(object->GetTransformBlock().ViewT._11, 4.0f);
  EXPECT_FLOAT_EQ(object->GetTransformBlock().afLightDirection[0], -1.0f);
  // Null ends the lending, and the view is read from the device again: _11 returns from 4 to 1.
  object->SetTransformBlock(nullptr);
  ASSERT_EQ(object->SetupTransforms(world), XXX_OK);
  EXPECT_FLOAT_EQ(object->GetTransformBlock().ViewT._11, 1.0f);
}

TEST_F(W3ObjectDrawTest, FogAndHeightAlphaConstants) {
  auto object = LoadedObject("unit.gobj", ModelWithValue(1));
  struct SCase {
    bool height;
    float start, end, bias;
    float sy, ty;  // scale along y and height of the world matrix
    float first, second;
  };
  // The second value is k = 1 / (end - start), the first is end * k + bias: 10 to 30 with bias 0.5
  // gives k = 0.05 and 30 * 0.05 + 0.5 = 2. In height mode both limits are first divided by the
  // length of the world's y axis and moved by its height: with length 2 and height 4, 10 and 30
  // become 9 and 19, so k = 0.1 and the first value is 1.9 + 0.5 = 2.4. Where the limits coincide
  // k is 0, which leaves just the bias.
  const SCase cases[] = {
      {false, 10, 30, 0.5f, 1, 0, 2.0f, 0.05f},
      {false, 10, 30, 0.0f, 2, 7, 1.5f, 0.05f},  // distance fog ignores the world
      {false, 12, 12, 0.25f, 1, 0, 0.25f, 0.0f},  // start at the end: k = 0
      {true, 10, 30, 0.0f, 1, 4, 1.7f, 0.05f},   // from 14 to 34
      {true, 10, 30, 0.5f, 2, 4, 2.4f, 0.1f},    // y axis of length 2: from 9 to 19
      {true, 10, 30, 0.0f, 0, 4, 0.0f, 0.0f},    // flattened: both at 4
  };
  for (const SCase& c : cases) {
    SW3FogParams fog;
    fog.fStart = c.start;
    fog.fEnd = c.end;
    fog.iEnabled = 1;
    fog.fBias = c.bias;
    fog.bHeightMode = c.height;
    object->SetFog(&fog);
    ASSERT_EQ(object->SetupTransforms(DrawTestMatrix(1, c.sy, 1, 0, c.ty, 0)), XXX_OK);
    EXPECT_FLOAT_EQ(object->GetTransformBlock().afFog[0], c.first) << c.height << " " << c.sy << " " << c.start;
    EXPECT_FLOAT_EQ(object->GetTransformBlock().afFog[1], c.second) << c.height << " " << c.sy << " " << c.start;
  }
  const D3DXMATRIX identity = DrawTestMatrix(1, 1, 1, 0, 0, 0);
  object->SetHeightAlpha(true, 2.0f, 6.0f);
  ASSERT_EQ(object->SetupTransforms(identity), XXX_OK);
  // The ramp has the same form without a bias: 1 / (6 - 2) = 0.25 and 6 * 0.25 = 1.5. Equal limits
  // give zeros below instead of a division by zero.
  ObjectExpect4(object->GetTransformBlock().afHeightAlpha, 1.5f, 0.25f, 1.0f, 1.0f, "ramp");
  object->SetHeightAlpha(true, 3.0f, 3.0f);
  ASSERT_EQ(object->SetupTransforms(identity), XXX_OK);
  ObjectExpect4(object->GetTransformBlock().afHeightAlpha, 0.0f, 0.0f, 1.0f, 1.0f, "ramp of no height");
}

TEST_F(W3ObjectDrawTest, ColourConstantsFromLightAndObjectColours) {
  auto object = LoadedObject("unit.gobj", ModelWithValue(1));
  SetLight({0, -1, 0}, {0.2f, 0.4f, 0.6f, 1.0f}, {1.0f, 0.5f, 0.25f, 0.5f}, {0.1f, 0.2f, 0.4f, 1.0f});
  const D3DXMATRIX identity = DrawTestMatrix(1, 1, 1, 0, 0, 0);
  // Brings the light into the transform block; the colour constants below are products with the
  // light colours gathered here.
  ASSERT_EQ(object->SetupTransforms(identity), XXX_OK);

  // Without a colour record: grey of the brightness, alpha a.
  object->ApplyDrawColours(0.5f, 0.8f);
  object->ComputeColourConstants(false);
  // A reference into the object, so each later ComputeColourConstants call shows through c without
  // fetching it again.
  const SW3ColourConstants& c = object->GetColourConstants();
  // Ambient (0.2, 0.4, 0.6) times the brightness 0.5. Alphas are multiplied too: the light's 1.0 *
  // 0.8 here, and for c6 the diffuse 0.5 * 0.8 = 0.4.
  ObjectExpect4(c.c5, 0.1f, 0.2f, 0.3f, 0.8f, "c5 grey");
  ObjectExpect4(c.c6, 0.5f, 0.25f, 0.125f, 0.4f, "c6 grey");
  ObjectExpect4(c.c7, 0.05f, 0.1f, 0.2f, 0.8f, "c7 grey");
  ObjectExpect4(c.c8, 0.0f, 1.0f, 9999.0f, 1.0f, "c8 grey");
  EXPECT_FLOAT_EQ(object->GetObjectColours().fPower, 10.0f);

  // A colour record: its colours times the brightness, alphas a, its
  // emissive colour added to c5.
  const SW3ObjectColors record = {{1, 2, 4, 9}, {2, 2, 2, 9}, {4, 4, 4, 9}, {0.5f, 0.25f, 0.125f, 9}, 30.0f};
  object->SetColors(&record, 2.0f);
  object->ApplyDrawColours(0.5f, 0.8f);
  object->ComputeColourConstants(false);
  // Red is light ambient 0.2 * record ambient 2 * brightness 0.5 + emissive 0.5 = 0.7. The
  // emissive colour is added whole, not scaled by the brightness.
  ObjectExpect4(c.c5, 0.7f, 0.65f, 0.725f, 0.8f, "c5 record");
  ObjectExpect4(c.c6, 0.5f, 0.5f, 0.5f, 0.4f, "c6 record");
  ObjectExpect4(c.c7, 0.2f, 0.4f, 0.8f, 0.8f, "c7 record");
  // The last component is the second argument of SetColors, 2 here and 1 in the grey case.
  ObjectExpect4(c.c8, 0.0f, 1.0f, 9999.0f, 2.0f, "c8 record");
  EXPECT_FLOAT_EQ(object->GetObjectColours().fPower, 30.0f);

  // Untextured: the light's colours tinted by the draw colour 0xFFFF0033.
  object->SetColors(nullptr, 1.0f);
  object->ApplyDrawColours(1.0f, 0.5f);
  ASSERT_EQ(m_pDevice, object->GetDevice());
  object->ComputeColourConstants(true);
  // The pass state starts with white: the light's colours as they are.
  ObjectExpect4(c.c5, 0.2f, 0.4f, 0.6f, 0.5f, "c5 untextured");
  // The draw alpha still applies in the untextured case: the light's diffuse alpha 0.5 * 0.5 =
  // 0.25.
  ObjectExpect4(c.c6, 1.0f, 0.5f, 0.25f, 0.25f, "c6 untextured");
  ObjectExpect4(c.c7, 0.1f, 0.2f, 0.4f, 0.5f, "c7 untextured");

  // Invisible by a quarter.
  SW3InvisibilityRecord invisible;
  invisible.afDirection[0] = 1.0f;
  invisible.afDirection[1] = 2.0f;
  invisible.afDirection[2] = 3.0f;
  invisible.fAmount = 0.25f;
  object->SetInvisibility(&invisible);
  object->ApplyDrawColours(0.5f, 0.8f);
  object->ComputeColourConstants(false);
  ObjectExpect4(c.afInvisibility, 1.0f, 2.0f, 3.0f, 1.5f, "invisibility");
  // An amount of 0.25 scales the colours of c5 and c6 by 0.75 (0.1 becomes 0.075) and leaves their
  // alphas alone.
  ObjectExpect4(c.c5, 0.075f, 0.15f, 0.225f, 0.8f, "c5 invisible");
  ObjectExpect4(c.c6, 0.375f, 0.1875f, 0.09375f, 0.4f, "c6 invisible");
  // c7 is not dimmed but moved a quarter of the way towards 0.3: 0.05 + 0.25 * (0.3 - 0.05) =
  // 0.1125.
  ObjectExpect4(c.c7, 0.1125f, 0.15f, 0.225f, 0.8f, "c7 invisible");
  object->SetInvisibility(nullptr);
}

TEST_F(W3ObjectDrawTest, RenderModesAndMeshLevelsChooseTheMeshes) {
  auto plain = LoadedObject("plain.gobj", ModelWithValue(1));
  CW3ModelData shadowMeshes;
  shadowMeshes.m_dwFlags = W3_MODEL_SHADOW_MESHES_ONLY;
  auto flagged = LoadedObject("flagged.gobj", shadowMeshes);
  struct SCase {
    bool shadowMeshesOnly;
    DWORD meshFlags;
    LONG meshLevel;
    LONG objectLevel;
    LONG mode;
    bool drawn;
  };
  // Mesh flag 0x01 keeps a mesh out of the normal draw but not the flat one, 0x04 keeps it out of
  // the flat draw, and 0x02 is what the depth draw asks for while also barring the flat draw. A
  // model that draws only shadow meshes narrows the flat draw to 0x01 meshes and leaves the normal
  // draw alone. A mesh level of -1 sets no limit; otherwise the object's level must reach it,
  // whatever the mode, as the last row shows for a mesh the depth draw would accept.
  const SCase cases[] = {
      {false, 0x00, -1, 0, W3_RENDER_NORMAL, true},
      {false, 0x01, -1, 0, W3_RENDER_NORMAL, false},
      {false, 0x01, -1, 0, W3_RENDER_FLAT, true},
      {false, 0x00, -1, 0, W3_RENDER_FLAT, true},
      {true, 0x00, -1, 0, W3_RENDER_FLAT, false},
      {true, 0x01, -1, 0, W3_RENDER_FLAT, true},
      {true, 0x00, -1, 0, W3_RENDER_NORMAL, true},
      {false, 0x04, -1, 0, W3_RENDER_FLAT, false},
      {false, 0x05, -1, 0, W3_RENDER_DEPTH, false},
      {false, 0x04, -1, 0, W3_RENDER_NORMAL, true},
      {false, 0x00, -1, 0, W3_RENDER_DEPTH, false},
      {false, 0x02, -1, 0, W3_RENDER_DEPTH, true},
      {false, 0x02, -1, 0, W3_RENDER_FLAT, false},
      {false, 0x02, -1, 0, W3_RENDER_NORMAL, true},
      {false, 0x00, 2, 1, W3_RENDER_NORMAL, false},
      {false, 0x00, 2, 2, W3_RENDER_NORMAL, true},
      {false, 0x00, 2, 3, W3_RENDER_NORMAL, true},
      {false, 0x02, 2, 1, W3_RENDER_DEPTH, false},
  };
  for (const SCase& c : cases) {
    // The model flag is fixed at load, hence two objects. Level and mode persist between cases, so
    // both are set anew for every row.
    CW3Object& object = c.shadowMeshesOnly ? *flagged : *plain;
    CW3Mesh mesh;
    mesh.m_dwFlags = c.meshFlags;
    mesh.m_iMeshLevel = c.meshLevel;
    object.SetMeshLevel(c.objectLevel);
    object.SetRenderMode(c.mode);
    EXPECT_EQ(object.IsMeshDrawn(mesh), c.drawn)
        << c.shadowMeshesOnly << " " << c.meshFlags << " " << c.meshLevel << " " << c.objectLevel << " " << c.mode;
  }
}

TEST_F(W3ObjectDrawTest, VisibilityTrackHidesAMeshAtItsFrames) {
  CW3AnimSet anims;
  SW3Animation animation = NodeStepAnimation(3, 1.0f);
  // One entry per frame: shown at 0, hidden at 1, shown again at 2. A mesh refers to the track by
  // index, and the mesh left at its default track stays visible throughout.
  animation.VisibilityTracks = {{1, 0, 1}};
  anims.m_Animations = {animation};
  auto object = LoadedObject("blink.gobj", ModelWithValue(1), anims);
  CW3Mesh mesh;
  mesh.m_iVisibilityTrack = 0;
  CW3Mesh always;
  const bool expected[] = {true, false, true};
  for (LONG frame = 0; frame < 3; ++frame) {
    ASSERT_EQ(object->SetAnimFrame(0, frame, 0), XXX_OK);
    EXPECT_EQ(object->IsMeshDrawn(mesh), expected[frame]) << frame;
    EXPECT_TRUE(object->IsMeshDrawn(always));
  }
}

TEST_F(W3ObjectDrawTest, VariantFlagsPerModeAndMesh) {
  auto object = LoadedObject("unit.gobj", ModelWithValue(1));
  CW3Mesh plain;
  CW3Mesh skinned;
  skinned.m_Bones.resize(1);
  CW3Mesh grid;
  grid.m_CellPairs.resize(1);
  CW3Mesh ramp;
  ramp.m_dwFlags = W3_MESH_HEIGHT_ALPHA;
  enum EFog { NO_FOG, DISTANCE, HEIGHT };
  struct SCase {
    const CW3Mesh* mesh;
    LONG mode;
    EFog fog;
    bool invisible;
    bool vertexColours;
    bool heightAlpha;
    DWORD flags;
  };
  // Each row adds up independent bits: 0x001 bones, 0x002 flat, 0x004 depth, 0x008 fog, 0x010
  // vertex colours, 0x020 cell pairs, 0x040 height alpha, 0x080 invisibility, 0x200 height fog on
  // top of 0x008. The last row combines them: 0x200 + 0x080 + 0x010 + 0x008 + 0x001 = 0x299.
  // Height alpha needs both the mesh flag and the object's setting.
  const SCase cases[] = {
      {&plain, W3_RENDER_NORMAL, NO_FOG, false, false, false, 0x000},
      {&plain, W3_RENDER_NORMAL, DISTANCE, false, false, false, 0x008},
      {&plain, W3_RENDER_NORMAL, HEIGHT, false, false, false, 0x208},
      {&plain, W3_RENDER_FLAT, DISTANCE, false, false, false, 0x002},  // fog only in the normal draw
      {&plain, W3_RENDER_DEPTH, HEIGHT, false, false, false, 0x004},
      {&skinned, W3_RENDER_NORMAL, NO_FOG, false, false, false, 0x001},
      {&skinned, W3_RENDER_DEPTH, NO_FOG, false, false, false, 0x005},
      {&grid, W3_RENDER_NORMAL, DISTANCE, false, false, false, 0x028},
      {&plain, W3_RENDER_NORMAL, NO_FOG, false, true, false, 0x010},
      {&plain, W3_RENDER_NORMAL, NO_FOG, true, false, false, 0x080},
      {&ramp, W3_RENDER_NORMAL, NO_FOG, false, false, true, 0x040},
      {&plain, W3_RENDER_NORMAL, NO_FOG, false, false, true, 0x000},  // not a height-alpha mesh
      {&ramp, W3_RENDER_NORMAL, NO_FOG, false, false, false, 0x000},  // height alpha off
      {&skinned, W3_RENDER_NORMAL, HEIGHT, true, true, false, 0x299},
  };
  SW3InvisibilityRecord invisible;
  for (const SCase& c : cases) {
    SW3FogParams fog;
    fog.iEnabled = c.fog != NO_FOG ? 1 : 0;
    fog.bHeightMode = c.fog == HEIGHT;
    object->SetFog(&fog);
    object->SetRenderMode(c.mode);
    object->SetInvisibility(c.invisible ? &invisible : nullptr);
    object->SetHeightAlpha(c.heightAlpha, 0.0f, 1.0f);
    EXPECT_EQ(object->MeshVariantFlags(*c.mesh, c.vertexColours), c.flags)
        << (&c - cases);
  }
}

// The three alphas differ (0.8, 0.6, 0.4), and so do the greys, so a factor applied to the wrong
// constant is noticed. Fields not copied here keep their initial values.
SW3ColourConstants DrawTestCopy() {
  SW3ColourConstants copy;
  const float c5[4] = {0.5f, 0.5f, 0.5f, 0.8f};
  const float c6[4] = {0.25f, 0.25f, 0.25f, 0.6f};
  const float c7[4] = {0.3f, 0.3f, 0.3f, 0.4f};
  std::memcpy(copy.c5, c5, sizeof(c5));
  std::memcpy(copy.c6, c6, sizeof(c6));
  std::memcpy(copy.c7, c7, sizeof(c7));
  return copy;
}

TEST_F(W3ObjectDrawTest, LightSetLayersFadeTheBlendedSetsAndKeepBackgrounds) {
  CW3ModelData model;
  model.m_LightSets.resize(3);
  auto object = LoadedObject("day.gobj", model);
  // Light sets 0 (weight 0.25) and 1 (weight 0.75).
  ASSERT_NE(object->BlendLightSets(true, 0, 1, 0.25f), nullptr);
  ASSERT_EQ(object->GetLowerLightSet(), 0);
  ASSERT_FLOAT_EQ(object->GetLowerLightSetWeight(), 0.25f);
  struct SCase {
    bool post;
    const char* name;
    LONG lightSet;
    bool drawn;
    float alphaFactor;
    bool unlitSpecular;
  };
  // Meshes without a light set (-1) are drawn unfaded and only outside the post pass. The others
  // need one of the two blended sets, so set 2 is dropped. Names are matched by their beginning
  // and without regard to case: "post..." goes to the post pass alone, and "background..." keeps
  // full alpha if it is in the lower set.
  const SCase cases[] = {
      {false, "hull", -1, true, 1.0f, false},
      {true, "hull", -1, false, 0, false},
      {false, "Roof", 0, true, 0.25f, true},
      {false, "BackgroundSky", 0, true, 1.0f, true},
      {false, "background", 1, true, 0.75f, true},  // only the lower set's background is kept whole
      {false, "glow", 1, true, 0.75f, true},
      {false, "other", 2, false, 0, false},
      {false, "PostFx", 0, false, 0, false},
      {true, "postFx", 0, true, 0.25f, true},
      {true, "roof", 0, false, 0, false},
      {true, "Post", 1, true, 0.75f, true},
  };
  const SW3ColourConstants copy = DrawTestCopy();
  for (const SCase& c : cases) {
    CW3Mesh mesh;
    mesh.m_strName = c.name;
    mesh.m_iLightSet = c.lightSet;
    object->SetPostPass(c.post);
    SW3ColourConstants out;
    ASSERT_EQ(object->MeshColourConstants(mesh, copy, &out), c.drawn) << c.name << " " << c.post;
    // A mesh that is not drawn has no colours to compare, so out is left unread.
    if (!c.drawn) continue;
    // The fade reaches only the alphas: for "Roof" 0.8 * 0.25 = 0.2, while the colour of c5 stays
    // 0.5. Meshes of a blended set also lose the colour of c7, though its alpha is still faded.
    EXPECT_FLOAT_EQ(out.c5[3], 0.8f * c.alphaFactor) << c.name;
    EXPECT_FLOAT_EQ(out.c6[3], 0.6f * c.alphaFactor) << c.name;
    EXPECT_FLOAT_EQ(out.c7[3], 0.4f * c.alphaFactor) << c.name;
    EXPECT_FLOAT_EQ(out.c5[0], 0.5f) << c.name;
    EXPECT_FLOAT_EQ(out.c7[1], c.unlitSpecular ? 0.0f : 0.3f) << c.name;
  }
  // Blending off: every mesh as it is.
  object->SetPostPass(false);
  object->BlendLightSets(false, 0, 1, 0.25f);
  CW3Mesh other;
  other.m_iLightSet = 2;
  SW3ColourConstants out;
  ASSERT_TRUE(object->MeshColourConstants(other, copy, &out));
  EXPECT_FLOAT_EQ(out.c7[3], 0.4f);
  EXPECT_FLOAT_EQ(out.c7[0], 0.3f);
}

TEST_F(W3ObjectDrawTest, MeshTracksDarkMeshesAndMeshLevelsChangeTheColours) {
  CW3AnimSet anims;
  SW3Animation animation = NodeStepAnimation(1, 1.0f);
  animation.AlphaTracks = {{0.5f}};
  animation.TintTracks = {{0.25f}};
  anims.m_Animations = {animation};
  auto object = LoadedObject("tracks.gobj", ModelWithValue(1), anims);
  // The tracks are read at the current frame, so a frame has to be set before the meshes are asked
  // for their colours.
  ASSERT_EQ(object->SetAnimFrame(0, 0, 0), XXX_OK);
  const SW3ColourConstants copy = DrawTestCopy();
  SW3ColourConstants out;

  CW3Mesh faded;
  faded.m_iAlphaTrack = 0;
  ASSERT_TRUE(object->MeshColourConstants(faded, copy, &out));
  // The alpha track's 0.5 halves all three alphas (0.8 to 0.4, 0.6 to 0.3, 0.4 to 0.2) and leaves
  // the colours as they are.
  ObjectExpect4(out.c5, 0.5f, 0.5f, 0.5f, 0.4f, "faded c5");
  EXPECT_FLOAT_EQ(out.c6[3], 0.3f);
  EXPECT_FLOAT_EQ(out.c7[3], 0.2f);

  CW3Mesh tinted;
  tinted.m_iTintTrack = 0;
  ASSERT_TRUE(object->MeshColourConstants(tinted, copy, &out));
  ObjectExpect4(out.c5, 0.5f, 0.5f, 0.5f, 0.8f, "tint outside the flat draw");
  object->SetRenderMode(W3_RENDER_FLAT);
  ASSERT_TRUE(object->MeshColourConstants(tinted, copy, &out));
  // The tint value is the share of the distance from white that remains: 1 - 0.25 * (1 - 0.5) =
  // 0.875. Alpha is not touched, and outside the flat draw the track has no effect.
  ObjectExpect4(out.c5, 0.875f, 0.875f, 0.875f, 0.8f, "tinted c5");

  CW3Mesh dark;
  dark.m_dwFlags = W3_MESH_DARK;
  ASSERT_TRUE(object->MeshColourConstants(dark, copy, &out));
  ObjectExpect4(out.c6, 0.25f, 0.25f, 0.25f, 0.6f, "dark mesh in the flat draw");
  // The dark flag works the other way round from the tint: it blackens the colours in the normal
  // draw and is ignored in the flat one. The alphas survive.
  object->SetRenderMode(W3_RENDER_NORMAL);
  ASSERT_TRUE(object->MeshColourConstants(dark, copy, &out));
  ObjectExpect4(out.c5, 0.0f, 0.0f, 0.0f, 0.8f, "dark c5");
  ObjectExpect4(out.c6, 0.0f, 0.0f, 0.0f, 0.6f, "dark c6");
  ObjectExpect4(out.c7, 0.0f, 0.0f, 0.0f, 0.4f, "dark c7");

  CW3Mesh levelled;
  levelled.m_iMeshLevel = 2;
  // The alpha track is set on purpose: the result has alpha 1, so a mesh level replaces the
  // colours outright, with white in c5 and black in the others, and the track's 0.5 does not come
  // through.
  levelled.m_iAlphaTrack = 0;
  ASSERT_TRUE(object->MeshColourConstants(levelled, copy, &out));
  ObjectExpect4(out.c5, 1.0f, 1.0f, 1.0f, 1.0f, "levelled c5");
  ObjectExpect4(out.c6, 0.0f, 0.0f, 0.0f, 1.0f, "levelled c6");
  ObjectExpect4(out.c7, 0.0f, 0.0f, 0.0f, 1.0f, "levelled c7");
}

TEST_F(W3ObjectDrawTest, ObjectShadedMaterialsGainAFogMapLayerUnlessSkinned) {
  CW3Mesh skinnedMesh;
  skinnedMesh.m_Positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  skinnedMesh.m_Corners = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  skinnedMesh.m_Triangles = {{{0, 1, 2}, 0}};
  SW3Bone bone;
  bone.iTrack = 0;
  // Elements 0, 5, 10 and 15 are the diagonal of the 4x4 matrix, which makes the inverse bind an
  // identity.
  bone.afInverseBind[0] = bone.afInverseBind[5] = bone.afInverseBind[10] = bone.afInverseBind[15] = 1.0f;
  skinnedMesh.m_Bones = {bone};
  struct SCase {
    const char* name;
    BYTE objectShading;
    LONG layers;
    bool skinned;
    bool fogLayer;
  };
  // The extra layer needs object shading, a free place and a model without bones. Three layers
  // still leave room for it as the fourth, while four leave none, and then the material simply
  // goes without.
  const SCase cases[] = {
      {"shaded.gobj", 1, 1, false, true},
      {"three.gobj", 1, 3, false, true},
      {"four.gobj", 1, 4, false, false},
      {"plain.gobj", 0, 1, false, false},
      {"skinned.gobj", 1, 1, true, false},
  };
  m_Main.Put("rock.gtex", MakeGtex(D3DFMT_A8R8G8B8, 1, 4, 4, {PlainLevel(4, 4, 4, 0x80)}));
  for (const SCase& c : cases) {
    CW3ModelData model;
    CW3Material material;
    material.m_bObjectShading = c.objectShading;
    material.m_iLayerCount = c.layers;
    for (LONG i = 0; i < c.layers; ++i) {
      material.m_Layers[i].strTexture = "rock.gtex";
      material.m_Layers[i].dwColorOp = 4;
      material.m_Layers[i].dwAlphaOp = 2;
    }
    model.m_Materials = {material};
    if (c.skinned) model.m_Meshes = {skinnedMesh};
    auto object = LoadedObject(c.name, model);
    ASSERT_EQ(object->Realize(), XXX_OK) << c.name;
    const CW3Material& prepared = object->GetModel().m_Materials[0];
    // The layer is looked up by its texture name, not by an assumed position, and the index found
    // must agree with the one the material records in m_iFogMapLayer.
    LONG found = -1;
    for (LONG i = 0; i < prepared.m_iLayerCount; ++i) {
      if (std::strcmp(prepared.m_Layers[i].strTexture.GetText(), "<fogshadermap>") == 0) found = i;
    }
    EXPECT_EQ(found >= 0, c.fogLayer) << c.name;
    EXPECT_EQ(object->HasFogMapLayer(), c.fogLayer) << c.name;
    if (found >= 0) {
      const SW3MaterialLayer& layer = prepared.m_Layers[found];
      EXPECT_EQ(prepared.m_iFogMapLayer, found);
      EXPECT_EQ((std::vector<DWORD>{layer.dwMapping, layer.dwColorOp, layer.dwColorArg1, layer.dwColorArg2,
                                     layer.dwAlphaOp, layer.dwAlphaArg1, layer.dwAlphaArg2}),
                (std::vector<DWORD>{2, 3, 5, 0, 2, 5, 0}))
          << c.name;
    }
    EXPECT_FALSE(object->IsUntextured()) << c.name;
  }
  // A material whose texture cannot be read leaves the object untextured.
  m_Main.Put("broken.gtex", {1, 2, 3});
  CW3ModelData model;
  CW3Material material;
  material.m_iLayerCount = 1;
  material.m_Layers[0].strTexture = "broken.gtex";
  model.m_Materials = {material};
  auto broken = LoadedObject("broken.gobj", model);
  // An unreadable texture is no error for Realize: it still returns XXX_OK, and the failure shows
  // only in IsUntextured.
  ASSERT_EQ(broken->Realize(), XXX_OK);
  EXPECT_TRUE(broken->IsUntextured());
}

TEST_F(W3ObjectDrawTest, RuinVariantsShowTheRuinTextureOfTheLevel) {
  const std::vector<BYTE> texture = MakeGtex(D3DFMT_A8R8G8B8, 1, 4, 4, {PlainLevel(4, 4, 4, 0x80)});
  m_Main.Put("wall.gtex", texture);
  m_Main.Put("wall_ruin1.tga", texture);
  m_Main.Put("keep.gtex", texture);
  for (const char* name : {"keep_ruin1.tga", "keep_ruin2.tga", "keep_ruin3.tga"}) m_Main.Put(name, texture);
  m_Main.Put("gate.gtex", texture);
  CW3ModelData model;
  // The four materials cover one ruin texture, all three, none, and a name without an extension.
  // For the last, wall_ruin1.tga does exist, so its missing variant is due to the missing '.' and
  // not to a missing texture.
  for (const char* name : {"wall.gtex", "keep.gtex", "gate.gtex", "wall"}) {
    CW3Material material;
    material.m_iLayerCount = 1;
    material.m_Layers[0].strTexture = name;
    material.m_Layers[0].dwColorOp = 4;
    material.m_Layers[0].dwAlphaOp = 2;
    model.m_Materials.push_back(material);
  }
  auto object = LoadedObject("castle.gobj", model);
  ASSERT_EQ(object->Realize(), XXX_OK);
  ASSERT_NE(object->GetRuinVariant(0), nullptr);
  ASSERT_NE(object->GetRuinVariant(1), nullptr);
  EXPECT_EQ(object->GetRuinVariant(2), nullptr);  // no ruin textures beside it
  EXPECT_EQ(object->GetRuinVariant(3), nullptr);  // a name without a '.'
  const SW3RuinVariant& wall = *object->GetRuinVariant(0);
  const SW3RuinVariant& keep = *object->GetRuinVariant(1);
  EXPECT_NE(wall.apRuin[0], nullptr);
  EXPECT_EQ(wall.apRuin[1], nullptr);
  EXPECT_EQ(wall.apRuin[2], nullptr);
  // The ruin layer goes after the one layer in use.
  EXPECT_EQ(wall.iInsert, 1);
  EXPECT_EQ(wall.Material.m_iLayerCount, 2);
  const SW3MaterialLayer& layer = wall.Material.m_Layers[1];
  EXPECT_STREQ(layer.strTexture.GetText(), "blabla");
  EXPECT_EQ((std::vector<DWORD>{layer.dwColorOp, layer.dwColorArg1, layer.dwColorArg2, layer.dwAlphaOp,
                                 layer.dwAlphaArg1}),
            (std::vector<DWORD>{3, 5, 0, 1, 0}));
  EXPECT_STREQ(wall.Material.m_Layers[0].strTexture.GetText(), "wall.gtex");
  // The ruin layer is added to the variant's copy; the model's own material must keep its single
  // layer, since it is what gets drawn without a ruin level.
  EXPECT_EQ(object->GetModel().m_Materials[0].m_iLayerCount, 1);

  struct SCase {
    LONG material;
    LONG level;
    int ruin;  // -1: the model's own material
  };
  // A level beyond the textures present falls back to the highest one there: wall shows its first
  // at level 2, keep its third at level 5. The closing {1, 1, 1} checks that the level can also go
  // down again.
  const SCase cases[] = {
      {0, -1, -1}, {0, 0, 0}, {0, 1, 0}, {0, 2, 0},  // only the first ruin texture
      {1, 0, 0},   {1, 1, 1}, {1, 2, 2}, {1, 5, 2}, {1, 1, 1},
      {2, 2, -1},  // no variant
  };
  for (const SCase& c : cases) {
    object->SetRuinLevel(c.level);
    CW3Material* drawn = object->MaterialFor(c.material, true);
    const std::size_t index = static_cast<std::size_t>(c.material);
    if (c.ruin < 0) {
      EXPECT_EQ(drawn, &object->GetModel().m_Materials[index]) << c.material << " " << c.level;
      continue;
    }
    const SW3RuinVariant& variant = *object->GetRuinVariant(index);
    ASSERT_EQ(drawn, &variant.Material) << c.material << " " << c.level;
    // All levels share one variant material; MaterialFor swaps the texture in the ruin layer, so
    // the material's address alone does not tell which level is shown.
    EXPECT_EQ(drawn->m_Layers[variant.iInsert].pTexture, variant.apRuin[c.ruin]) << c.material << " " << c.level;
  }
  object->SetRuinLevel(2);
  EXPECT_EQ(object->MaterialFor(1, false), &object->GetModel().m_Materials[1]);
  // The model has materials 0 to 3, so 4 and -1 lie just outside on either side and give null.
  EXPECT_EQ(object->MaterialFor(4, true), nullptr);
  EXPECT_EQ(object->MaterialFor(-1, true), nullptr);

  // The variant holds its own references: the ruin texture shown at level
  // 2 is held by the variant and its layer; the keep's first texture by
  // the model's material, its flat-pass copy and the variant's copies.
  ASSERT_EQ(object->MaterialFor(1, true), &keep.Material);
  EXPECT_EQ(keep.apRuin[2]->GetRefCount(), 2);
  EXPECT_EQ(keep.apRuin[1]->GetRefCount(), 1);  // given back when level 2 replaced it
  EXPECT_EQ(keep.apRuin[0]->GetRefCount(), 1);
  CW3Texture* keepTexture = object->GetModel().m_Materials[1].m_Layers[0].pTexture;
  ASSERT_NE(keepTexture, nullptr);
  // Read before the test takes its own reference, so the number covers only what the object holds.
  const INT withVariant = keepTexture->GetRefCount();
  // Reloading drops the variants with their references; the model's own
  // textures are given back by the unload too.
  keepTexture->AddRef();
  ASSERT_EQ(object->Reload(), XXX_OK);
  EXPECT_EQ(object->GetRuinVariant(1), nullptr);
  EXPECT_EQ(keepTexture->GetRefCount(), 1);
  EXPECT_GE(withVariant, 3);
  keepTexture->Release();
}

// The light's direction in object space for a world that only moves is
// the light's own (reversed, normalised) without inverting the world; any
// other world turns it through the world's inverse, as before.
TEST_F(W3ObjectDrawTest, LightDirectionInObjectSpaceForMovedAndTurnedWorlds) {
  auto object = LoadedObject("unit.gobj", ModelWithValue(1));
  const D3DXVECTOR3 direction(0.3f, -0.8f, 0.52f);
  SetLight({direction.x, direction.y, direction.z}, {}, {}, {});
  // What the world's full inverse gives.
  const auto throughInverse = [&direction](const D3DXMATRIX& world) {
    D3DXMATRIX inverse;
    EXPECT_NE(D3DXMatrixInverse(&inverse, nullptr, &world), nullptr);
    D3DXVECTOR3 local;
    D3DXVec3TransformNormal(&local, &direction, &inverse);
    D3DXVec3Normalize(&local, &local);
    return local;
  };
  // Holds the normalised direction with its sign unchanged; the expectations below negate it.
  D3DXVECTOR3 reversed;
  D3DXVec3Normalize(&reversed, &direction);
  D3DXMATRIX turned;
  D3DXMatrixRotationY(&turned, 1.5707964f);
  turned._41 = 4.0f;
  D3DXMATRIX projective = DrawTestMatrix(1, 1, 1, 3, 0, 0);
  // The upper 3x3 part is still an identity, but together with the x shift of 3 the fourth column
  // changes the inverse: the determinant is 1 - 0.25 * 3 = 0.25, so the inverse's _11 is 4 and the
  // direction leans towards x. Looking at the 3x3 part alone would take this for a plain move.
  projective._14 = 0.25f;
  D3DXMATRIX sheared = DrawTestMatrix(1, 1, 1, 0, 0, 0);
  // The diagonal is still all ones here, so a check of the diagonal alone would not tell this
  // world from one that only moves.
  sheared._21 = 0.5f;
  struct SCase {
    const char* name;
    D3DXMATRIX world;
    bool movesOnly;
  };
  // movesOnly adds the check against the light's own direction. "scaled" would pass it as well,
  // since normalising removes an even scale, but it is not a pure move. "moved far" uses very
  // large and very small shifts, which must not reach the direction at all.
  const SCase cases[] = {
      {"in place", DrawTestMatrix(1, 1, 1, 0, 0, 0), true},
      {"moved", DrawTestMatrix(1, 1, 1, 5, -6, 7), true},
      {"moved far", DrawTestMatrix(1, 1, 1, -1.0e30f, 3.0e-20f, 12345.678f), true},
      {"scaled", DrawTestMatrix(2, 2, 2, 5, 6, 7), false},
      {"squashed", DrawTestMatrix(1, 0.5f, 1, 0, 0, 0), false},
      {"turned", turned, false},
      {"projective", projective, false},
      {"sheared", sheared, false},
  };
  for (const SCase& c : cases) {
    ASSERT_EQ(object->SetupTransforms(c.world), XXX_OK) << c.name;
    const D3DXVECTOR3 expected = throughInverse(c.world);
    ObjectExpect4(object->GetTransformBlock().afLightDirection, -expected.x, -expected.y, -expected.z, 1.0f, c.name);
    if (c.movesOnly) {
      ObjectExpect4(object->GetTransformBlock().afLightDirection, -reversed.x, -reversed.y, -reversed.z, 1.0f, c.name);
    }
  }
  // Turned a quarter about y: the light's x comes back along the object's z.
  ASSERT_EQ(object->SetupTransforms(turned), XXX_OK);
  const float* turnedLight = object->GetTransformBlock().afLightDirection;
  EXPECT_NEAR(turnedLight[2], -reversed.x, 1e-5f);
  EXPECT_NEAR(std::fabs(turnedLight[0]), std::fabs(reversed.z), 1e-5f);
}

}  // namespace
