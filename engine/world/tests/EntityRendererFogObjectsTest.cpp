// The entity drawer makes its own fog-of-war texture and fog shader when
// the world renderer loads its resources, so that the fog passes of the
// lit structures and footprint objects draw in a real frame: the texture
// takes the mask detail as its mode, and the frame's records name both.
#include <gtest/gtest.h>

#include "engine/world/EntityRenderer.h"
#include "engine/world/FogOfWarTexture.h"
#include "engine/world/FogShader.h"
#include "engine/world/tests/WorldRendererFixture.h"

namespace {

TEST_F(WorldRendererFixture, TheEntityDrawerMakesItsFogTextureAndFogShaderAtLoading) {
  const struct {
    const char* detail;
    int mode;
  } cases[] = {{"0", 1}, {"1", 2}, {"2", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail);
    Set("gfx_FogShaderDetail", c.detail);
    delete m_pRenderer;
    m_pRenderer = nullptr;
    if (m_pDevice == nullptr) {
      MakeRenderer();
    } else {
      m_pRenderer = new CWorldRenderer(m_pDevice);
      m_pRenderer->SetResourceSource(&m_Files);
      ASSERT_EQ(m_pRenderer->LoadResources(nullptr, 0), 0u);
    }
    CEntityRenderer* entities = m_pRenderer->GetEntities();
    ASSERT_NE(entities, nullptr);
    ASSERT_NE(entities->GetFogTexture(), nullptr);
    ASSERT_NE(entities->GetFogShader(), nullptr);
    EXPECT_EQ(entities->GetFogTexture()->GetMode(), c.mode);
    EXPECT_NE(entities->GetFogShader()->GetSecondPass(), nullptr);
    EXPECT_NE(entities->GetFogShader()->GetThirdPass(), nullptr);
    EXPECT_EQ(entities->Frame().fogShader, entities->GetFogShader());
    EXPECT_EQ(entities->Frame().levelFog, entities->GetFogTexture());
  }
  // Without a device the drawer makes neither.
  CEntityRenderer bare;
  EXPECT_EQ(bare.Init(nullptr), 0u);
  EXPECT_EQ(bare.GetFogTexture(), nullptr);
  EXPECT_EQ(bare.GetFogShader(), nullptr);
  EXPECT_EQ(bare.Frame().fogShader, nullptr);
}

}  // namespace
