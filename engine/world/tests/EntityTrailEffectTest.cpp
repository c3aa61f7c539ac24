// One trail effect drawn for real: only an object that loads as an effect
// following its track is advanced and drawn, with the trail renderer's
// decal drawer and the strip as its target while it draws; both are put
// back afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/device/W3LineStrip.h"
#include "engine/objects/W3EffectLink.h"
#include "engine/objects/tests/W3ObjectFixture.h"
#include "engine/world/EntityTrails.h"
#include "particles/effect/ParticleEffect.h"

namespace {

class EntityTrailEffectTest : public W3ObjectFixture {
 protected:
  // The objects go before the device.
  void TearDown() override {
    m_Objects.clear();
    W3ObjectFixture::TearDown();
  }
  CParticleEffect* Effect(const char* name, const char* script) {
    m_Main.Put(name, EffectFileOf(script));
    DWORD result = 0;
    m_Objects.push_back(NewObject(name, &result, false, &m_Fallback));
    EXPECT_EQ(result, XXX_OK);
    CW3EffectLink* link = m_Objects.back()->GetEffectLink();
    return link != nullptr ? link->GetEffect() : nullptr;
  }
  std::vector<std::unique_ptr<CW3Object>> m_Objects;
};

}  // namespace

TEST_F(EntityTrailEffectTest, OnlyAnEffectFollowingItsTrackIsAdvancedAndItGivesBackWhatItBorrowed) {
  CParticleEffect* trail = Effect("trail.efx", "GlobalLengthInMS = 0; L = DirParticle(dmAdd); UseTrack = 1;");
  CParticleEffect* plain = Effect("plain.efx", "L = DirParticle(dmAdd);");
  ASSERT_NE(trail, nullptr);
  ASSERT_NE(plain, nullptr);
  ASSERT_TRUE(trail->GetUseTrack());
  ASSERT_FALSE(plain->GetUseTrack());
  // Only the pointers are handed on: the layer lays no ground quads.
  alignas(16) unsigned char storage[2][16] = {};
  auto* ours = reinterpret_cast<CGroundDecalRenderer*>(storage[0]);
  auto* frames = reinterpret_cast<CGroundDecalRenderer*>(storage[1]);
  CEntityTrailRenderer trails;
  trails.Init(m_pDevice, ours, nullptr);
  CW3EffectLink::SetGroundDecals(frames);
  CW3LineStrip strip;
  strip.Reserve(2);
  strip.Push(0, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  strip.Push(100, D3DXVECTOR3(1.0f, 0.0f, 0.0f));
  SParticleDrawSettings parameters;
  parameters.fFade = 0.25f;

  trails.DrawTrailEffect(m_Objects[1].get(), &strip, 12, 400, 0xFF00FF00u, nullptr, parameters);
  EXPECT_EQ(plain->GetTime(), 0);
  EXPECT_EQ(plain->GetGroundDecalRenderer(), nullptr);

  trails.DrawTrailEffect(m_Objects[0].get(), &strip, 12, 400, 0xFF00FF00u, nullptr, parameters);
  // The clock of an unlimited effect runs on the milliseconds.
  EXPECT_EQ(trail->GetTime(), 400);
  EXPECT_EQ(trail->GetGroundDecalRenderer(), ours);
  EXPECT_EQ(trail->GetTargetObject(), nullptr);
  EXPECT_EQ(CW3EffectLink::GetGroundDecals(), frames);
  // The drawing puts the per-draw settings back to their defaults.
  EXPECT_EQ(trail->GetDrawSettings().fFade, 1.0f);
  CW3EffectLink::SetGroundDecals(nullptr);
}
