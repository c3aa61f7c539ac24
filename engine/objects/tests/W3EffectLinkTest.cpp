/*
 * Checks how a CW3Object built from an effect file passes its work on to a CParticleEffect through
 * CW3EffectLink. The file's first word decides that an effect is made; after that, frames, fog and
 * draw calls on the object or link reach the effect and the device's sprite batch. The ground
 * decal drawer is shared state of the class, set by a static call and handed over at each Draw.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/device/W3SpriteBatch.h"
#include "engine/objects/W3EffectLink.h"
#include "engine/objects/tests/W3ObjectFixture.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/layers/ParticleLayer.h"

namespace {

// A layer whose own length is one second.
class CSecondLongLayer : public CParticleLayer {
 public:
  // Gives the effect a length without needing a script that lasts one second.
  explicit CSecondLongLayer(CParticleEffect* pEffect) : CParticleLayer(pEffect, "Second", {}, 0) {}
  DWORD GetLength() const override { return 1000; }
};

class W3EffectLinkTest : public W3ObjectFixture {
 protected:
  // Stores a one-layer effect file under the name and loads it. The main provider holds the file,
  // and the fallback is passed along so that a test can check that it arrives. Failed checks do
  // not stop the helper.
  std::unique_ptr<CW3Object> EffectObject(const char* name = "fire.efx") {
    m_Main.Put(name, EffectFileOf("Layer = Sprite;"));
    DWORD result = 0;
    auto object = NewObject(name, &result, false, &m_Fallback);
    EXPECT_EQ(result, XXX_OK);
    EXPECT_NE(object->GetEffectLink(), nullptr);
    return object;
  }
};

TEST(W3EffectLinkData, EffectTagIsTheFirstWord) {
  const BYTE effect[] = {0x20, 0x58, 0x46, 0x45, 0, 0, 0, 0};
  const BYTE gobj[] = {'G', 'O', 'B', 'J', 0, 0, 0, 0};
  EXPECT_TRUE(CW3EffectLink::IsEffectData(effect, sizeof(effect)));
  EXPECT_TRUE(CW3EffectLink::IsEffectData(effect, 4));
  // Three bytes do not make up the word, and a null pointer is refused even with a nonzero size.
  EXPECT_FALSE(CW3EffectLink::IsEffectData(effect, 3));
  EXPECT_FALSE(CW3EffectLink::IsEffectData(gobj, sizeof(gobj)));
  EXPECT_FALSE(CW3EffectLink::IsEffectData(nullptr, 8));
}

TEST_F(W3EffectLinkTest, EffectFileMakesAnEffectObjectBoundToTheDevice) {
  auto object = EffectObject();
  CParticleEffect* effect = object->GetEffectLink()->GetEffect();
  ASSERT_NE(effect, nullptr);
  EXPECT_STREQ(effect->GetScript(), "Layer = Sprite;");
  EXPECT_STREQ(object->GetName(), "fire.efx");
  EXPECT_EQ(object->GetGroup(), 1);
  EXPECT_EQ(effect->GetDevice(), m_pDevice);
  EXPECT_EQ(effect->GetSpriteBatch(), m_pDevice->GetSpriteBatch());
  EXPECT_EQ(effect->GetMainProvider(), &m_Main);
  EXPECT_EQ(effect->GetFallbackProvider(), &m_Fallback);
  // Model queries answer empty; an effect is not a shadow caster.
  EXPECT_FALSE(object->IsShadowCaster());
  EXPECT_EQ(object->GetModelValue(), 0);
  EXPECT_EQ(object->GetTerrainOverlaySet(0), nullptr);
  // Zero until a layer with a length of its own is added.
  EXPECT_EQ(object->GetEffectLength(), 0u);
  EXPECT_EQ(object->Realize(), XXX_OK);
  EXPECT_TRUE(object->IsRealized());
  EXPECT_EQ(object->GetVertexColorRange(), nullptr);
  // An effect object follows a changed file through its layers only.
  EXPECT_EQ(object->OnSourceChanged(&m_Fallback), XXX_OK);
  // The same effect object stays in place, so pointers to it remain valid after a source change.
  EXPECT_EQ(object->GetEffectLink()->GetEffect(), effect);
}

TEST_F(W3EffectLinkTest, DrawHandsTheEffectTheGroundDecalDrawerOfTheMoment) {
  auto object = EffectObject();
  CParticleEffect* effect = object->GetEffectLink()->GetEffect();
  D3DMATRIX world = {};
  world.m[0][0] = world.m[1][1] = world.m[2][2] = world.m[3][3] = 1.0f;
  // Only the pointer is handed on: the sprite layer never reaches it.
  alignas(16) unsigned char storage[16] = {};
  auto* decals = reinterpret_cast<CGroundDecalRenderer*>(storage);
  CW3EffectLink::SetGroundDecals(decals);
  object->GetEffectLink()->Draw(&world, 0xFFFFFFFFu, 1.0f, 1.0f);
  EXPECT_EQ(effect->GetGroundDecalRenderer(), decals);
  // A drawer that has gone is not kept by the effects drawn afterwards.
  CW3EffectLink::SetGroundDecals(nullptr);
  object->GetEffectLink()->Draw(&world, 0xFFFFFFFFu, 1.0f, 1.0f);
  EXPECT_EQ(effect->GetGroundDecalRenderer(), nullptr);
}

TEST_F(W3EffectLinkTest, EffectFileCutShortFailsTheObject) {
  // The first word is whole, so the data is taken for an effect, but only one byte of the next
  // word follows.
  m_Main.Put("cut.efx", {0x20, 0x58, 0x46, 0x45, 0x08});
  DWORD result = 0;
  auto object = NewObject("cut.efx", &result);
  EXPECT_EQ(result, 0x80004005u);
  // The object still exists after the failure, without a link.
  EXPECT_TRUE(object->HasLoadFailed());
  EXPECT_EQ(object->GetEffectLink(), nullptr);
}

TEST_F(W3EffectLinkTest, EffectOfOneSecondHasThirtyFramesAndFramesReachItsClock) {
  auto object = EffectObject();
  CParticleEffect* effect = object->GetEffectLink()->GetEffect();
  // The object's length is the longest layer's; the clock runs on frames.
  effect->AddLayer(new CSecondLongLayer(effect));
  effect->SetClockLength(1000);
  EXPECT_EQ(object->GetEffectLength(), 1000u);
  // 1000 ms at 30 frames per second.
  EXPECT_EQ(object->GetAnimFrameCount(0), 30);
  EXPECT_EQ(object->SetAnimFrame(0, 12, 400), XXX_OK);
  EXPECT_EQ(effect->GetFrame(), 12);
  // Frame 12 of 30 in 1000 ms is 400 ms in exact arithmetic; the clock reports 399.
  EXPECT_EQ(effect->GetTime(), 399);
  EXPECT_EQ(object->SetAnimPosition(0, 0.5f, 0), XXX_OK);
  // Half of 30 frames.
  EXPECT_EQ(effect->GetFrame(), 15);
  EXPECT_EQ(object->SetAnimFrame(0, -4, 0), XXX_OK);
  // Negative frames are held at 0.
  EXPECT_EQ(effect->GetFrame(), 0);
}

TEST_F(W3EffectLinkTest, DrawLendsTheOwnersFogOnlyWhenItIsOn) {
  auto object = EffectObject();
  CW3SpriteBatch* batch = m_pDevice->GetSpriteBatch();
  // Every value that is compared later differs from the object's fog, so a change to the batch
  // cannot go unnoticed.
  const SW3FogParams before{1.0f, 2.0f, 0, 0.0f, false};
  batch->SetFog(&before);
  D3DXMATRIX world;
  D3DXMatrixIdentity(&world);

  // The third field is iEnabled. At 0 the batch keeps its own fog, whatever the other fields say.
  SW3FogParams off{10.0f, 20.0f, 0, 0.5f, true};
  object->SetFog(&off);
  object->GetEffectLink()->Draw(&world, 0xFFFFFFFFu, 1.0f, 1.0f);
  EXPECT_EQ(batch->GetFog().fStart, 1.0f);
  EXPECT_EQ(batch->GetFog().fEnd, 2.0f);
  EXPECT_FALSE(batch->GetFog().bHeightMode);

  SW3FogParams on{10.0f, 20.0f, 1, 0.5f, true};
  object->SetFog(&on);
  // The effect keeps the object's fog words too.
  EXPECT_EQ(object->GetEffectLink()->GetEffect()->GetFog().fEnd, 20.0f);
  EXPECT_EQ(object->GetEffectLink()->GetEffect()->GetFog().iEnabled, 1);
  object->GetEffectLink()->Draw(&world, 0xFFFFFFFFu, 1.0f, 1.0f);
  // Lent during the draw, switched off after it.
  EXPECT_EQ(batch->GetFog().fStart, 10.0f);
  EXPECT_EQ(batch->GetFog().fEnd, 20.0f);
  EXPECT_EQ(batch->GetFog().fBias, 0.5f);
  EXPECT_TRUE(batch->GetFog().bHeightMode);
  // Only the enabled word is reset. The start, end, bias and height mode of the object stay in the
  // batch; the earlier fog is not put back.
  EXPECT_EQ(batch->GetFog().iEnabled, 0);
}

TEST_F(W3EffectLinkTest, LinkWithoutEffectAnswersZero) {
  // Declared before the link that points to it, so it is destroyed after it.
  CW3Object owner;
  CW3EffectLink link(&owner);
  EXPECT_EQ(link.SetTime(5, 100), 0);
  // Without an effect the null matrix is never needed.
  link.Draw(nullptr, 0, 1.0f, 1.0f);
  // Both providers may be null. The file data is a temporary that is gone after this statement,
  // while the effect is still used below.
  ASSERT_EQ(link.Load(m_pDevice, nullptr, nullptr, EffectFileOf("").data(), 16, "x", 3), XXX_OK);
  EXPECT_NE(link.GetEffect(), nullptr);
  // The same call that gave 0 without an effect now returns the time passed in.
  EXPECT_EQ(link.SetTime(5, 100), 100);
  link.Release();
  EXPECT_EQ(link.GetEffect(), nullptr);
}

}  // namespace
