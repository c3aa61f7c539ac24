// Stencil shadow volumes on the recording backend: the states of the two
// volume draws, the darkening quad only after a volume was drawn, its
// colour, and the states put back.
#include <cstring>
#include <memory>
#include <vector>

#include "engine/world/StencilShadows.h"
#include "engine/world/tests/WorldRendererFixture.h"

namespace {

class StencilShadowsTest : public WorldRendererFixture {
 protected:
  void SetUp() override {
    WorldRendererFixture::SetUp();
    OpenDisplay();
    ASSERT_EQ(Create(), XXX_OK);
  }
  DWORD State(D3DRENDERSTATETYPE state) {
    DWORD value = 0;
    m_pDevice->GetRenderStateCached(state, &value);
    return value;
  }
  // The states each volume draw saw.
  struct SSeen {
    DWORD pass, cull, func, src, dest, zwrite, zfunc, stencil, ref, mask;
  };
  SSeen Seen() {
    return {State(D3DRS_STENCILPASS), State(D3DRS_CULLMODE),  State(D3DRS_STENCILFUNC), State(D3DRS_SRCBLEND),
            State(D3DRS_DESTBLEND),   State(D3DRS_ZWRITEENABLE), State(D3DRS_ZFUNC),     State(D3DRS_STENCILENABLE),
            State(D3DRS_STENCILREF),  State(D3DRS_STENCILWRITEMASK)};
  }
};

}  // namespace

TEST(StencilShadowColour, IsBlackWithTheComplementOfTheIntensityAsAlpha) {
  EXPECT_EQ(StencilShadowColour(0.5f), 0x7F000000u);   // 127.5 cut
  EXPECT_EQ(StencilShadowColour(0.25f), 0xBF000000u);  // 191.25
  EXPECT_EQ(StencilShadowColour(0.0f), 0xFF000000u);
  EXPECT_EQ(StencilShadowColour(1.0f), 0x00000000u);
  EXPECT_EQ(StencilShadowColour(-1.0f), 0xFF000000u);  // held to the byte
  EXPECT_EQ(StencilShadowColour(2.0f), 0x00000000u);
}

// With volumes: counted up with clockwise culling, down with
// counter-clockwise, then one black quad of alpha 127 for an intensity of
// 0.5 over the whole target; the states put back and the stencil off.
TEST_F(StencilShadowsTest, VolumesCountUpThenDownAndTheCountedPixelsAreDarkened) {
  ASSERT_EQ(m_pDevice->GetD3DDevice()->BeginScene(), D3D_OK);
  std::vector<SSeen> seen;
  XxxD3DNullClearCalls();
  EXPECT_TRUE(DrawStencilShadows(m_pDevice, 0.5f, [&] {
    seen.push_back(Seen());
    return true;
  }));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].pass, static_cast<DWORD>(D3DSTENCILOP_INCRSAT));
  EXPECT_EQ(seen[0].cull, static_cast<DWORD>(D3DCULL_CW));
  EXPECT_EQ(seen[1].pass, static_cast<DWORD>(D3DSTENCILOP_DECRSAT));
  EXPECT_EQ(seen[1].cull, static_cast<DWORD>(D3DCULL_CCW));
  for (const SSeen& s : seen) {
    EXPECT_EQ(s.func, static_cast<DWORD>(D3DCMP_ALWAYS));
    EXPECT_EQ(s.src, static_cast<DWORD>(D3DBLEND_ZERO));
    EXPECT_EQ(s.dest, static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(s.zwrite, static_cast<DWORD>(FALSE));
    EXPECT_EQ(s.zfunc, static_cast<DWORD>(D3DCMP_LESS));
    EXPECT_EQ(s.stencil, static_cast<DWORD>(TRUE));
    EXPECT_EQ(s.ref, 0u);
    EXPECT_EQ(s.mask, 0xFFFFFFFFu);
  }
  const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
  ASSERT_EQ(draws.size(), 1u) << "the darkening quad";
  ASSERT_GE(draws[0].vertices.size(), draws[0].stride);
  // Every corner black with alpha 127.
  const std::size_t count = draws[0].vertices.size() / draws[0].stride;
  for (std::size_t i = 0; i < count; ++i) {
    DWORD colour = 0;
    std::memcpy(&colour, draws[0].vertices.data() + i * draws[0].stride + 16, 4);
    EXPECT_EQ(colour, 0x7F000000u) << i;
  }
  EXPECT_EQ(State(D3DRS_STENCILENABLE), static_cast<DWORD>(FALSE));
  EXPECT_EQ(State(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(State(D3DRS_ZFUNC), static_cast<DWORD>(D3DCMP_LESSEQUAL));
  EXPECT_EQ(State(D3DRS_STENCILPASS), static_cast<DWORD>(D3DSTENCILOP_KEEP));
  EXPECT_EQ(State(D3DRS_STENCILFUNC), static_cast<DWORD>(D3DCMP_LESS));
  EXPECT_EQ(State(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
  EXPECT_EQ(State(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
  EXPECT_EQ(State(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
  m_pDevice->GetD3DDevice()->EndScene();
}

// No model cast a volume: one draw of the volumes, no second one and no
// quad.
TEST_F(StencilShadowsTest, WithoutAVolumeNothingIsDarkened) {
  ASSERT_EQ(m_pDevice->GetD3DDevice()->BeginScene(), D3D_OK);
  int calls = 0;
  XxxD3DNullClearCalls();
  EXPECT_FALSE(DrawStencilShadows(m_pDevice, 0.5f, [&] {
    ++calls;
    return false;
  }));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(XxxD3DNullDraws().empty());
  EXPECT_EQ(State(D3DRS_STENCILENABLE), static_cast<DWORD>(FALSE));
  EXPECT_EQ(State(D3DRS_STENCILPASS), static_cast<DWORD>(D3DSTENCILOP_KEEP));
  m_pDevice->GetD3DDevice()->EndScene();
}
