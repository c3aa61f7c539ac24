/*
 * Builds materials by hand, runs them through Prepare against the fixture's device and texture
 * source, and checks how the layer array was rewritten in place. Pictures have to be in the source
 * before Prepare looks for them, and the blending flag and the flat pass are read only after
 * UpdateLayerFlags has followed Prepare. The later tests need neither device nor source: they call
 * the frame, matrix and code conversions directly with clock times and codes as plain numbers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/objects/W3Material.h"
#include "engine/texture/tests/W3TextureFixture.h"

namespace {

class W3MaterialTest : public W3TextureFixture {
 protected:
  void PutPicture(const char* name, D3DFORMAT format = D3DFMT_A8R8G8B8) {
    // The pixel size must match the format: 4 bytes for the two 32-bit formats, and 2 for whatever
    // else is passed, so only 16-bit formats may be added.
    const DWORD bpp = format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? 4 : 2;
    m_Source.Put(name, MakeGtex(format, 1, 4, 4, {PlainLevel(4, 4, bpp, 0x80)}));
  }
  DWORD Prepare(CW3Material& material) { return material.Prepare(m_pDevice, &m_Source, 0, 1, false); }
};

// Fills the layers from the front, one per name, so the list must fit m_Layers; the longest one
// used here has eight names. An empty name still makes a layer.
CW3Material WithLayers(std::initializer_list<const char*> names) {
  CW3Material material;
  for (const char* name : names) {
    SW3MaterialLayer& layer = material.m_Layers[material.m_iLayerCount++];
    layer.strTexture = name;
    // Neither code is 0, which stands for a disabled operation, so a later 0 shows that Prepare
    // switched the layer off, and a later 4 that it left the layer alone.
    layer.dwColorOp = 4;
    layer.dwAlphaOp = 2;
  }
  return material;
}

TEST_F(W3MaterialTest, SpecularStageGoesInFrontOfTheFogMapOnce) {
  CW3Material material = WithLayers({"", "<FogShaderMap>"});
  ASSERT_EQ(Prepare(material), XXX_OK);
  // The extra stage takes index 1 and pushes the fog map from 1 to 2.
  ASSERT_EQ(material.m_iLayerCount, 3);
  EXPECT_NE(material.m_dwFlags & W3_MATERIAL_SPECULAR_STAGE, 0u);
  const SW3MaterialLayer& specular = material.m_Layers[1];
  EXPECT_EQ(specular.strTexture.GetLength(), 0);
  // Comparing the codes as one vector makes a failure print all five together.
  EXPECT_EQ((std::vector<DWORD>{specular.dwColorOp, specular.dwColorArg1, specular.dwColorArg2, specular.dwAlphaOp,
                                 specular.dwAlphaArg1}),
            (std::vector<DWORD>{6, 0, 3, 1, 0}));
  EXPECT_STREQ(material.m_Layers[2].strTexture, "<FogShaderMap>");
  // The stored index must be the place after the insertion, or the renderer's map would be bound
  // to the specular stage.
  EXPECT_EQ(material.m_iFogMapLayer, 2);
  // WithLayers sets neither mapping, address nor alpha argument, so these three values come from
  // Prepare.
  EXPECT_EQ(material.m_Layers[2].dwMapping, 2u);
  EXPECT_EQ(material.m_Layers[2].dwAddress, 2u);
  EXPECT_EQ(material.m_Layers[2].dwAlphaArg1, 5u);

  ASSERT_EQ(Prepare(material), XXX_OK);
  EXPECT_EQ(material.m_iLayerCount, 3) << "prepared again, no second specular layer";

  // Eight layers leave no room for another, so the stage is left out and its flag stays clear, yet
  // Prepare succeeds. The name in small letters is recognised too, as the seven-layer case below
  // shows by growing to eight.
  CW3Material full = WithLayers({"", "", "", "", "", "", "", "<fogshadermap>"});
  ASSERT_EQ(Prepare(full), XXX_OK);
  EXPECT_EQ(full.m_iLayerCount, 8);
  EXPECT_EQ(full.m_dwFlags & W3_MATERIAL_SPECULAR_STAGE, 0u);
  CW3Material seven = WithLayers({"", "", "", "", "", "", "<fogshadermap>"});
  ASSERT_EQ(Prepare(seven), XXX_OK);
  EXPECT_EQ(seven.m_iLayerCount, 8) << "seven layers still take it";
}

TEST_F(W3MaterialTest, ReducedModeKeepsTheBaseAndOneRendererMap) {
  PutPicture("base.gtex");
  PutPicture("detail.gtex");
  // Must be set before Prepare, which decides there which layers survive.
  m_pDevice->m_bReducedStages = 1;
  CW3Material material = WithLayers({"base.gtex", "detail.gtex", "<shadowmap>"});
  ASSERT_EQ(Prepare(material), XXX_OK);
  // Layers are emptied, not removed: the shadow map moves from index 2 to 1 over the detail
  // texture, and the freed last slot is cleared while the count stays 3.
  ASSERT_EQ(material.m_iLayerCount, 3);
  EXPECT_STREQ(material.m_Layers[0].strTexture, "base.gtex");
  EXPECT_NE(material.m_Layers[0].pTexture, nullptr);
  EXPECT_STREQ(material.m_Layers[1].strTexture, "<shadowmap>");
  EXPECT_EQ(material.m_iShadowMapLayer, 1);
  EXPECT_EQ(material.m_Layers[2].strTexture.GetLength(), 0);
  EXPECT_EQ(material.m_Layers[2].dwColorOp, 0u);
  EXPECT_EQ(material.m_Layers[2].pTexture, nullptr);
}

TEST_F(W3MaterialTest, MissingTextureIsReportedAndLeavesTheLayerWithout) {
  PutPicture("base.gtex");
  CW3Material material = WithLayers({"missing.gtex", "base.gtex"});
  // The failure of layer 0 is kept as the result even though layer 1 loads after it.
  EXPECT_TRUE(XxxFailed(Prepare(material)));
  EXPECT_EQ(material.m_Layers[0].pTexture, nullptr);
  EXPECT_NE(material.m_Layers[1].pTexture, nullptr) << "preparation goes on";
}

TEST_F(W3MaterialTest, PlayerColourUsesTheObjectColourAsTextureFactor) {
  PutPicture("unit_PC.gtex");
  PutPicture("plain.gtex");
  // Both pictures have the same contents and both materials the same settings, so the texture name
  // alone selects the player colour path.
  CW3Material material = WithLayers({"unit_PC.gtex", "", ""});
  material.m_bObjectShading = 1;
  ASSERT_EQ(Prepare(material), XXX_OK);
  EXPECT_EQ(material.m_iLayerCount, 2);
  EXPECT_EQ(material.m_dwTextureFactorMode, 1u);
  const SW3MaterialLayer& base = material.m_Layers[0];
  // In the argument codes 5 is the texture, 6 the texture factor and 1 the diffuse colour. The
  // colour therefore combines texture and factor, while alpha operation 1 selects its first
  // argument, the diffuse alpha.
  EXPECT_EQ((std::vector<DWORD>{base.dwColorOp, base.dwColorArg1, base.dwColorArg2, base.dwAlphaOp, base.dwAlphaArg1}),
            (std::vector<DWORD>{17, 5, 6, 1, 1}));
  const SW3MaterialLayer& second = material.m_Layers[1];
  EXPECT_EQ((std::vector<DWORD>{second.dwColorOp, second.dwColorArg1, second.dwColorArg2, second.dwAlphaOp,
                                 second.dwAlphaArg1}),
            (std::vector<DWORD>{3, 0, 1, 1, 1}));
  EXPECT_EQ(material.m_Layers[2].dwColorOp, 0u);

  CW3Material plain = WithLayers({"plain.gtex", "", ""});
  plain.m_bObjectShading = 1;
  ASSERT_EQ(Prepare(plain), XXX_OK);
  EXPECT_EQ(plain.m_iLayerCount, 3);
  EXPECT_EQ(plain.m_dwTextureFactorMode, 0u);
  EXPECT_EQ(plain.m_Layers[0].dwColorOp, 4u);
}

TEST_F(W3MaterialTest, FlatPassAndAlphaFlagFollowTheBaseTexture) {
  PutPicture("alpha.gtex", D3DFMT_A8R8G8B8);
  // This format carries no alpha channel, which is the only difference between the two materials.
  PutPicture("solid.gtex", D3DFMT_X8R8G8B8);
  CW3Material alpha = WithLayers({"alpha.gtex"});
  ASSERT_EQ(Prepare(alpha), XXX_OK);
  alpha.UpdateLayerFlags();
  EXPECT_NE(alpha.m_dwFlags & W3_MATERIAL_ALPHA_BLENDED, 0u);
  ASSERT_TRUE(alpha.m_pFlatPass);
  // With alpha in the base texture, the flat pass needs that same texture to keep its cut-outs, so
  // it shares the pointer and adds a reference: one for the layer and one for the pass.
  EXPECT_EQ(alpha.m_pFlatPass->m_Layers[0].pTexture, alpha.m_Layers[0].pTexture);
  EXPECT_EQ(alpha.m_Layers[0].pTexture->GetRefCount(), 2) << "the flat pass holds its own reference";
  EXPECT_EQ(alpha.m_pFlatPass->m_Layers[0].dwColorOp, 3u);

  CW3Material solid = WithLayers({"solid.gtex"});
  ASSERT_EQ(Prepare(solid), XXX_OK);
  solid.UpdateLayerFlags();
  EXPECT_EQ(solid.m_dwFlags & W3_MATERIAL_ALPHA_BLENDED, 0u);
  EXPECT_EQ(solid.m_pFlatPass->m_Layers[0].pTexture, nullptr);
  // Without alpha the flat pass takes no texture: operation 1 selects the first argument, and
  // argument 1 is the diffuse colour.
  EXPECT_EQ(solid.m_pFlatPass->m_Layers[0].dwColorOp, 1u);
  EXPECT_EQ(solid.m_pFlatPass->m_Layers[0].dwColorArg1, 1u);

  // The texture still has alpha, but texture factor mode 1 stops it from counting as blending. The
  // second call must clear the flag which the first one set.
  alpha.m_dwTextureFactorMode = 1;
  alpha.UpdateLayerFlags();
  EXPECT_EQ(alpha.m_dwFlags & W3_MATERIAL_ALPHA_BLENDED, 0u);
}

TEST(W3MaterialFrames, AnimatedTextureFrames) {
  SW3MaterialLayer layer;
  layer.dwFramesPerSecond = 10;
  layer.bLoop = 1;
  layer.bBackAndForth = 1;
  std::vector<INT> shown;
  // At 10 frames per second each 100 ms is one step. Going back and forth over 4 gives a period of
  // 8 steps: step 5 shows 7 - 5 = 2, and step 8 starts again at 0.
  for (DWORD ms = 0; ms <= 900; ms += 100) shown.push_back(W3LayerFrame(layer, 4, ms, 0));
  EXPECT_EQ(shown, (std::vector<INT>{0, 1, 2, 3, 3, 2, 1, 0, 0, 1}));

  layer.bLoop = 0;
  EXPECT_EQ(W3LayerFrame(layer, 4, 300, 0), 3);
  // Without looping the animation runs on to frame 4, which the loop above never shows, and then
  // stays there.
  EXPECT_EQ(W3LayerFrame(layer, 4, 400, 0), 4);
  EXPECT_EQ(W3LayerFrame(layer, 4, 5000, 0), 4);

  layer.dwClock = 1;
  EXPECT_EQ(W3LayerFrame(layer, 4, 0, 200), 2) << "the second clock";
  layer.dwClock = 2;
  // Clock 2 gives frame 0 although both times stand at 200 ms.
  EXPECT_EQ(W3LayerFrame(layer, 4, 200, 200), 0);
  layer.dwClock = 0;
  // Frames per second at the limits and one past them.
  const struct {
    DWORD fps;
    // All at 999 ms and still without looping: 1 per second has not finished its first step, 1000
    // per second makes 999 steps and is held at 4, and rates outside 1 to 1000 give frame 0.
    INT frame;
  } speeds[] = {{0, 0}, {1, 0}, {1000, 4}, {1001, 0}, {0xFFFFFFFFu, 0}};
  for (const auto& speed : speeds) {
    layer.dwFramesPerSecond = speed.fps;
    EXPECT_EQ(W3LayerFrame(layer, 4, 999, 0), speed.frame) << speed.fps;
  }
  EXPECT_EQ(W3LayerFrame(layer, 0, 999, 0), 0) << "no extra frames";
}

TEST(W3MaterialMatrices, LinearUOffsetScrollsModuloOne) {
  CW3Material material;
  material.m_iLayerCount = 1;
  material.m_Layers[0].aAnimated[W3_ANIM_U_OFFSET] = {2, 1.0f, 0.0f, 1.0f, 0.0f, 0};
  material.ComputeTextureMatrices(1500, 0, nullptr, nullptr, nullptr);
  // 1.5 seconds at one unit per second is 1.5, which wraps to 0.5. The offset sits in the last
  // column, as for a column vector.
  EXPECT_NEAR(material.m_Layers[0].TextureMatrix.m[0][3], 0.5f, 1e-5f);
  EXPECT_EQ(material.m_Layers[0].TextureMatrix.m[0][0], 1.0f);

  material.m_Layers[0].dwMapping = 1;
  material.m_Layers[0].aAnimated[W3_ANIM_U_OFFSET].dwClock = 1;
  material.ComputeTextureMatrices(0, 250, nullptr, nullptr, nullptr);
  // Mapping 1 halves the coordinates and adds a half. The scroll of 0.25 from the second clock is
  // added unhalved: 0.5 + 0.25 = 0.75.
  EXPECT_NEAR(material.m_Layers[0].TextureMatrix.m[0][3], 0.75f, 1e-5f);
  EXPECT_EQ(material.m_Layers[0].TextureMatrix.m[1][3], 0.5f);
  EXPECT_EQ(material.m_Layers[0].TextureMatrix.m[1][1], 0.5f);
}

TEST(W3MaterialMatrices, PlanarProjectionMapsTheCentreToTheMiddle) {
  CW3Material material;
  material.m_iLayerCount = 1;
  SW3MaterialLayer& layer = material.m_Layers[0];
  layer.dwMapping = 2;
  layer.afProjectionDirection[1] = -2.0f;
  layer.afProjectionCentre[0] = 10.0f;
  layer.afProjectionCentre[2] = 4.0f;
  layer.fProjectionU = 1.0f;
  layer.fProjectionV = 1.0f;
  material.ComputeTextureMatrices(0, 0, nullptr, nullptr, nullptr);
  const D3DXMATRIX& m = layer.TextureMatrix;
  // Applies the first two rows to the point as a column vector with w = 1.
  auto uv = [&](float x, float y, float z) {
    return std::vector<float>{m.m[0][0] * x + m.m[0][1] * y + m.m[0][2] * z + m.m[0][3],
                              m.m[1][0] * x + m.m[1][1] * y + m.m[1][2] * z + m.m[1][3]};
  };
  // The point shares x 10 and z 4 with the centre; its y runs along the projection direction and
  // so cannot move the result away from one half.
  EXPECT_EQ(uv(10.0f, 7.0f, 4.0f), (std::vector<float>{0.5f, 0.5f})) << "along the direction nothing changes";
}

TEST(W3MaterialCodes, OperationAndArgumentCodes) {
  // The low bits select the argument, 0x20 adds alpha replication and 0x40 the complement. When
  // both are set, as in 0x65, replication wins and the complement is dropped.
  EXPECT_EQ(W3TextureArgFromCode(0x25), D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE);
  EXPECT_EQ(W3TextureArgFromCode(0x45), D3DTA_TEXTURE | D3DTA_COMPLEMENT);
  EXPECT_EQ(W3TextureArgFromCode(0x65), D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE);
  EXPECT_EQ(W3TextureArgFromCode(6), D3DTA_TFACTOR);
  EXPECT_EQ(W3TextureArgFromCode(1), D3DTA_DIFFUSE);
  EXPECT_EQ(W3TextureArgFromCode(0x27), D3DTA_CURRENT) << "an unknown selector drops the modifiers";
  EXPECT_EQ(W3TextureOpFromCode(0), static_cast<DWORD>(D3DTOP_DISABLE));
  // Codes 1 to 25 are the valid range, and both ends map to the device value one higher; 0 and 26
  // lie just outside it and disable the stage.
  EXPECT_EQ(W3TextureOpFromCode(26), static_cast<DWORD>(D3DTOP_DISABLE));
  EXPECT_EQ(W3TextureOpFromCode(1), static_cast<DWORD>(D3DTOP_SELECTARG1));
  EXPECT_EQ(W3TextureOpFromCode(25), 26u);
}

}  // namespace
