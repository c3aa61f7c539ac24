// The effect chain: durations, expiry, levels and the visible rectangle.
#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/W3ModelData.h"
#include "engine/objects/W3Object.h"
#include "engine/world/WorldEffects.h"
#include "engine/world/tests/WorldRendererFixture.h"
#include "platform/d3d9/D3D9Null.h"
#include "world/map/Map.h"

// Checks how long effects live and which of them a draw removes from the chain. A duration is
// (frames + 1) x 1000 / 30 milliseconds, rounded to the nearest and at least 1: one frame gives
// 66.7, so 67, and -1 gives 0, so 1. The chain tests build a model of one frame, set the start
// ticks by hand and pass the current tick to DrawEffects, so no real clock is involved.
TEST(WorldEffectDuration, FramesPlusOneAtThirtyFramesASecond) {
  struct SCase {
    LONG frames;
    DWORD ms;
  };
  const SCase cases[] = {{1, 67}, {0, 33}, {29, 1000}, {-1, 1}, {2, 100}};
  for (const SCase& c : cases) EXPECT_EQ(EffectDuration(c.frames), c.ms) << c.frames;
}

namespace {

class WorldEffectsTest : public WorldRendererFixture {
 protected:
  // The object is released through the device, so this has to come before the base class closes
  // it.
  void TearDown() override {
    if (m_pObject != nullptr) m_pDevice->ReleaseObject(m_pObject);
    WorldRendererFixture::TearDown();
  }
  void Make() {
    OpenDisplay();
    ASSERT_EQ(Create(), XXX_OK);
    // A model without animations: one frame.
    ASSERT_EQ(m_pDevice->CreateObjectFromModel(&m_pObject, &m_Files, "effect", CW3ModelData{}, {}), XXX_OK);
    ASSERT_EQ(m_pObject->GetAnimFrameCount(0), 1);
    m_Model.object = m_pObject;
  }
  CW3Object* m_pObject = nullptr;
  SWorldEffectModel m_Model;
};

}  // namespace

TEST_F(WorldEffectsTest, AnEffectOfOneFrameLasts67Milliseconds) {
  Make();
  CWorldEffectChain chain;
  SWorldMarkPosition at;
  at.x = 8.0f;
  at.y = 6.0f;
  at.height = 2.0f;
  // The position is in half cells, so (8, 6) is stored as (4, 3).
  Effect* e = chain.AddEffect(&m_Model, 0, at);
  ASSERT_NE(e, nullptr);
  EXPECT_FLOAT_EQ(e->x, 4.0f);
  EXPECT_FLOAT_EQ(e->y, 3.0f);
  e->startTick = 1000;
  const SDecalRect all{0, 0, 100, 100};
  // 1067 - 1000 is exactly the duration of 67, and the effect stays; one millisecond later it is
  // removed.
  chain.DrawEffects(nullptr, all, 1067);
  EXPECT_EQ(chain.GetEffects().size(), 1u);
  chain.DrawEffects(nullptr, all, 1068);
  EXPECT_TRUE(chain.GetEffects().empty());
}

TEST_F(WorldEffectsTest, LevelEffectsAreKeptOffScreenOrOnAnotherLevelAndModellessOnesDropped) {
  Make();
  CMap here(8, 8, nullptr), there(8, 8, nullptr);
  CWorldEffectChain chain;
  EXPECT_EQ(chain.AddLevelEffect(nullptr, &here, 2, 2, 0), nullptr);
  Effect* other = chain.AddLevelEffect(&m_Model, &there, 4, 4, 0);
  Effect* outside = chain.AddLevelEffect(&m_Model, &here, 40, 40, 0);  // (20, 20)
  // A model record without an object is accepted when added and removed by the next draw, whereas
  // a null model is refused at once.
  SWorldEffectModel empty;
  Effect* gone = chain.AddLevelEffect(&empty, &here, 4, 4, 0);
  for (Effect* e : {other, outside, gone}) e->startTick = 500;
  // Only 10 of the 67 milliseconds have passed, so age removes nothing here. The pointer gone must
  // not be used after this call.
  chain.DrawEffects(&here, SDecalRect{0, 0, 7, 7}, 510);
  ASSERT_EQ(chain.GetEffects().size(), 2u);
  EXPECT_EQ(&chain.GetEffects().front(), other);
  EXPECT_EQ(&chain.GetEffects().back(), outside);
  chain.DeleteAll();
  EXPECT_TRUE(chain.GetEffects().empty());
}
