/*
 * Checks how CW3PassState turns materials into device state between Begin and End while sending
 * only what differs from the state already set. The tests note GetSentCount, set a material and
 * compare the count again, so each unnecessary send shows up as a number. RenderState reads the
 * result back from the device's cache, and GetTexture shows what is bound to a stage. End has to
 * bring the device back to its defaults, because the next pass starts from them.
 */
#include <gtest/gtest.h>

#include "core/errors/ResultCodes.h"
#include "engine/objects/W3Material.h"
#include "engine/objects/W3PassState.h"
#include "engine/texture/tests/W3TextureFixture.h"

namespace {

// Adds a state reader and a maker of simple materials to the texture fixture, which supplies the
// device and m_Source.
class W3PassStateTest : public W3TextureFixture {
 protected:
  DWORD RenderState(D3DRENDERSTATETYPE state) {
    // If the device left the value unwritten, this pattern would come back and match none of the
    // expected states.
    DWORD value = 0xDEADu;
    m_pDevice->GetRenderStateCached(state, &value);
    return value;
  }
  // Makes a material with one layer that names no texture, so it can be used without Prepare. Only
  // the colour operation varies: two materials made with different values differ in exactly one
  // stage operation.
  static CW3Material Untextured(DWORD colorOp) {
    CW3Material material;
    material.m_iLayerCount = 1;
    material.m_Layers[0].dwColorOp = colorOp;
    material.m_Layers[0].dwColorArg1 = 1;
    material.m_Layers[0].dwAlphaOp = 1;
    material.m_Layers[0].dwAlphaArg1 = 1;
    return material;
  }
};

TEST_F(W3PassStateTest, SendsOnlyWhatDiffers) {
  CW3PassState pass(m_pDevice);
  CW3Material first = Untextured(3);
  CW3Material same = Untextured(3);
  CW3Material other = Untextured(6);
  pass.Begin(0, 0, 0, nullptr, nullptr, nullptr);
  pass.SetMaterial(&first, false, false);
  // Baseline for the comparisons below; the first material has nothing before it to match, so it
  // must send something.
  const int afterFirst = pass.GetSentCount();
  EXPECT_GT(afterFirst, 0);
  pass.SetMaterial(&first, false, false);
  EXPECT_EQ(pass.GetSentCount(), afterFirst) << "the current material costs nothing";
  // A different object with equal contents: the pass has to compare states, not just material
  // addresses.
  pass.SetMaterial(&same, false, false);
  EXPECT_EQ(pass.GetSentCount(), afterFirst) << "an equal material costs nothing";
  // Only the colour operation changes, from 3 to 6, hence exactly one more send.
  pass.SetMaterial(&other, false, false);
  EXPECT_EQ(pass.GetSentCount(), afterFirst + 1) << "one stage operation differs";
  EXPECT_EQ(pass.GetMaterial(), &other);
  // With the last argument true the material is applied but not recorded, so GetMaterial still
  // answers the one before it.
  pass.SetMaterial(&first, false, true);
  EXPECT_EQ(pass.GetMaterial(), &other) << "kept as the previous one";
  pass.End();
}

TEST_F(W3PassStateTest, RenderStatesFollowTheMaterialAndReturnToDefaults) {
  CW3PassState pass(m_pDevice);
  CW3Material material = Untextured(3);
  // The depth write flag is left out, which is why depth write is expected off below.
  material.m_dwFlags = W3_MATERIAL_TWO_SIDED | W3_MATERIAL_SPECULAR_STAGE;
  // Blend codes in a material are one below the Direct3D values: 1 arrives as 2 and 12 as 13.
  material.m_dwSourceBlend = 1;
  material.m_dwDestBlend = 12;
  // Mode 1 takes the texture factor from the pass's object colour, not from the material.
  material.m_dwTextureFactorMode = 1;
  pass.m_dwObjectColor = 0xFF112233u;
  pass.Begin(0, 0, 0, nullptr, nullptr, nullptr);
  pass.SetMaterial(&material, false, false);
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
  EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), static_cast<DWORD>(FALSE));
  EXPECT_EQ(RenderState(D3DRS_SPECULARENABLE), static_cast<DWORD>(FALSE));
  EXPECT_EQ(RenderState(D3DRS_SRCBLEND), 2u);
  EXPECT_EQ(RenderState(D3DRS_DESTBLEND), 13u);
  EXPECT_EQ(RenderState(D3DRS_TEXTUREFACTOR), 0xFF112233u);
  EXPECT_EQ(pass.GetStagesUsed(), 1);
  // Everything the material changed must be back at the defaults afterwards, which the following
  // checks go through state by state.
  pass.End();
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
  EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(RenderState(D3DRS_SPECULARENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
  EXPECT_EQ(RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));

  // A depth pass assumes depth write off: a material without it sends none.
  CW3PassState depth(m_pDevice);
  CW3Material noDepth = Untextured(3);
  noDepth.m_dwFlags = 0;
  depth.Begin(3, 0, 0, nullptr, nullptr, nullptr);
  // Counted after Begin, so that only the two depth write calls below are measured.
  const int before = depth.GetSentCount();
  depth.SetDepthWrite(false);
  EXPECT_EQ(depth.GetSentCount(), before);
  depth.SetDepthWrite(true);
  EXPECT_EQ(depth.GetSentCount(), before + 1);
  depth.End();
}

TEST_F(W3PassStateTest, FlatColourOverride) {
  CW3PassState pass(m_pDevice);
  CW3Material material = Untextured(3);
  material.m_iLayerCount = 2;
  // Mode 2 with a green factor of its own: if the override were ignored, green would show up in
  // the check below.
  material.m_dwTextureFactorMode = 2;
  material.m_dwTextureFactor = 0xFF00FF00u;
  pass.Begin(0, 0, 0, nullptr, nullptr, nullptr);
  pass.SetFlatColor(0xFF000000u);
  // The switches are set before SetMaterial, which reads them when it applies the material. The
  // second layer is then skipped, leaving one stage of two.
  pass.m_bFirstLayerOnly = 1;
  pass.m_bApplyRenderStates = 0;
  pass.SetMaterial(&material, false, false);
  EXPECT_EQ(pass.GetStagesUsed(), 1) << "first layer only";
  // The override colour reaches the device even though applying render states is switched off.
  EXPECT_EQ(RenderState(D3DRS_TEXTUREFACTOR), 0xFF000000u) << "the override colour, not the material's";
  pass.End();
}

TEST_F(W3PassStateTest, ShadowLayerWithoutProviderPassesThrough) {
  CW3PassState pass(m_pDevice);
  CW3Material material;
  material.m_iLayerCount = 2;
  material.m_Layers[1].strTexture = "<shadowmap>";
  // Prepare recognises the bracketed name and records the layer's index, here 1.
  ASSERT_EQ(material.Prepare(m_pDevice, &m_Source, 0, 1, false), XXX_OK);
  ASSERT_EQ(material.m_iShadowMapLayer, 1);
  pass.Begin(0, 0, 0, nullptr, nullptr, nullptr);
  pass.SetMaterial(&material, false, false);
  // Without a provider the layer still takes up its stage, so both stages count as used.
  EXPECT_EQ(pass.GetStagesUsed(), 2);
  const int sent = pass.GetSentCount();
  // With a provider the map's texture is bound and clamped.
  IDirect3DTexture9* map = nullptr;
  ASSERT_EQ(m_pDevice->GetD3DDevice()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &map, nullptr), D3D_OK);
  SW3MapProvider shadow;
  shadow.pTexture = map;
  pass.Begin(0, 0, 0, &shadow, nullptr, nullptr);
  pass.SetMaterial(&material, false, false);
  EXPECT_GT(pass.GetSentCount(), sent);
  pass.End();
  map->Release();
}

// Changing the material keeps a texture both materials bind on a stage
// bound without sending it again, and unbinds every other stage the old
// material used, also one the new material uses without binding it.
TEST_F(W3PassStateTest, AMaterialChangeKeepsATextureBothBindAndUnbindsTheOthers) {
  IDirect3DDevice9* d3d = m_pDevice->GetD3DDevice();
  IDirect3DTexture9* map = nullptr;
  ASSERT_EQ(d3d->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &map, nullptr), D3D_OK);
  const auto bound = [d3d](DWORD stage) {
    IDirect3DBaseTexture9* texture = nullptr;
    EXPECT_EQ(d3d->GetTexture(stage, &texture), D3D_OK);
    // GetTexture adds a reference, which is dropped at once. The returned pointer serves only for
    // comparison, and map stays valid because the test holds its own reference.
    if (texture != nullptr) texture->Release();
    return texture;
  };
  // Layer 1 the shadow map (bound from the provider), or the fog map (no
  // provider: passed through, nothing bound).
  const auto mapLayer = [](bool shadow) {
    CW3Material material = Untextured(3);
    material.m_iLayerCount = 2;
    // Copying layer 0 gives stage 1 the same operations. The map index is set by hand, so Prepare
    // is not needed.
    material.m_Layers[1] = material.m_Layers[0];
    (shadow ? material.m_iShadowMapLayer : material.m_iFogMapLayer) = 1;
    return material;
  };
  CW3Material shadow = mapLayer(true);
  CW3Material sameShadow = mapLayer(true);
  CW3Material fog = mapLayer(false);
  CW3Material single = Untextured(3);
  SW3MapProvider provider;
  provider.pTexture = map;
  CW3PassState pass(m_pDevice);
  // Only the shadow map gets a provider; the fog map's stays null, so a fog layer binds nothing.
  pass.Begin(0, 0, 0, &provider, nullptr, nullptr);
  pass.SetMaterial(&shadow, false, false);
  EXPECT_EQ(bound(1), map);
  const int sent = pass.GetSentCount();
  pass.SetMaterial(&sameShadow, false, false);
  EXPECT_EQ(pass.GetSentCount(), sent) << "the map stays bound";
  EXPECT_EQ(bound(1), map);
  // Both materials use two stages, so comparing stage counts would not be enough to notice that
  // the map must be unbound from stage 1.
  pass.SetMaterial(&fog, false, false);
  EXPECT_EQ(pass.GetStagesUsed(), 2);
  EXPECT_EQ(bound(1), nullptr) << "a stage the new material does not bind";
  pass.SetMaterial(&shadow, false, false);
  EXPECT_EQ(bound(1), map);
  // Here stage 1 is no longer used at all, the other way in which a texture can be left behind.
  pass.SetMaterial(&single, false, false);
  EXPECT_EQ(pass.GetStagesUsed(), 1);
  EXPECT_EQ(bound(1), nullptr) << "past the new material's stages";
  pass.SetMaterial(&shadow, false, false);
  EXPECT_EQ(bound(1), map);
  pass.End();
  EXPECT_EQ(bound(1), nullptr);
  map->Release();
}

}  // namespace

namespace {

// Restoring the defaults sends only what the pass changed since it began or
// since the last restore, and a state changed after a restore goes back
// again at the end.
TEST_F(W3PassStateTest, DefaultsComeBackAfterEveryChangeEvenAfterARestore) {
  CW3PassState pass(m_pDevice);
  // The device's defaults throughout: stage 0 modulates the texture
  // (code 5) with the current colour (code 0), depth write on.
  CW3Material plain = Untextured(3);
  plain.m_Layers[0].dwColorArg1 = 5;
  plain.m_Layers[0].dwColorArg2 = 0;
  plain.m_Layers[0].dwAlphaOp = 3;
  plain.m_Layers[0].dwAlphaArg1 = 5;
  plain.m_Layers[0].dwAlphaArg2 = 0;
  plain.m_dwFlags = W3_MATERIAL_DEPTH_WRITE;
  CW3Material twoSided = plain;
  // The two-sided flag is the only difference from plain, so culling is the one state that leaves
  // its default.
  twoSided.m_dwFlags |= W3_MATERIAL_TWO_SIDED;
  pass.Begin(0, 0, 0, nullptr, nullptr, nullptr);
  pass.SetMaterial(&twoSided, false, false);
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
  // A null material restores the defaults in the middle of a pass, without ending it.
  pass.SetMaterial(nullptr, false, false);
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW)) << "restored";
  const int afterRestore = pass.GetSentCount();
  pass.SetMaterial(nullptr, false, false);
  EXPECT_EQ(pass.GetSentCount(), afterRestore) << "a second restore has nothing to send";
  // Changes a state directly after the restore. The pass must note it as changed again, or End
  // would leave depth write off.
  pass.SetDepthWrite(false);
  EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), static_cast<DWORD>(FALSE));
  pass.End();
  EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE)) << "changed after a restore, restored again";

  // A pass whose material leaves every state at its default has nothing
  // to send back at its end (its stage 0 is unbound already); the next
  // pass still restores what it changes.
  pass.Begin(0, 0, 0, nullptr, nullptr, nullptr);
  pass.SetMaterial(&plain, false, false);
  // Counted after the material is set, so that the comparison covers only what End sends.
  const int beforeEnd = pass.GetSentCount();
  pass.End();
  EXPECT_EQ(pass.GetSentCount(), beforeEnd);
  pass.Begin(0, 0, 0, nullptr, nullptr, nullptr);
  pass.SetMaterial(&twoSided, false, false);
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
  pass.End();
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
}

}  // namespace
