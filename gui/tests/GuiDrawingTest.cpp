// The 2-D drawing calls and the texture cache on the recording device.
#include <gtest/gtest.h>

#include "gui/tests/GuiTestSupport.h"

namespace {

class GuiDrawingTest : public GuiDeviceFixture {
 protected:
  void SetUp() override {
    GuiDeviceFixture::SetUp();
    s_BoundSizes.clear();
    NoteSize(m_pLight);
  }
};

TEST_F(GuiDrawingTest, ImageDefaultsAndTheOrigin) {
  GuiDrawTarget().nOriginX = 5;
  GuiDrawTarget().nOriginY = 7;
  const SRect dest{1, 2, 11, 12};
  ASSERT_EQ(GuiDrawImage(nullptr, &dest, nullptr, nullptr, 0, 0, 0, 1, nullptr, 0), XXX_OK);
  const std::vector<SRecordedQuad> quads = Quads();
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].texture, IdOf(m_pLight));  // the light piece
  EXPECT_EQ(quads[0].colour, 0xFFFFFFFFu);      // opaque white
  EXPECT_EQ(quads[0].dest, (SRect{6, 9, 16, 19}));
  EXPECT_EQ(quads[0].source, (SRect{0, 0, 2, 2}));  // the whole texture
  // Linear filtering is set for the draw; depth testing turns it off.
  const auto linearSets = [] {
    int count = 0;
    for (const SXxxD3DCall& call : XxxD3DNullCallsOf("IDirect3DDevice9::SetSamplerState")) {
      if (call.args.size() >= 3 && call.args[1] == D3DSAMP_MAGFILTER && call.args[2] == D3DTEXF_LINEAR) ++count;
    }
    return count;
  };
  EXPECT_EQ(linearSets(), 1);
  XxxD3DNullClearCalls();
  ASSERT_EQ(GuiDrawImage(nullptr, &dest, nullptr, nullptr, 0, 0, 0, 5, nullptr, 0), XXX_OK);
  EXPECT_EQ(Quads().size(), 1u);
  EXPECT_EQ(linearSets(), 0);
  // Without a device nothing is drawn.
  GuiDrawTarget().pDevice = nullptr;
  EXPECT_EQ(GuiDrawImage(nullptr, &dest, nullptr, nullptr, 0, 0, 0, 1, nullptr, 0), W3_E_INVALIDARG);
}

TEST_F(GuiDrawingTest, TheCacheLoadsAPathOnceWhateverItsCase) {
  PutPlain("Gui\\Pic.gtex", 8, 8);
  CW3Texture* first = nullptr;
  CW3Texture* second = nullptr;
  EXPECT_EQ(GuiLoadTexture(&first, "Gui\\Pic.gtex", 0, 6), XXX_OK);
  const int opens = m_Source.m_nOpens;
  EXPECT_EQ(GuiLoadTexture(&second, "GUI\\pic.GTEX", 0, 6), 1u);
  EXPECT_EQ(second, first);
  EXPECT_EQ(m_Source.m_nOpens, opens);
  EXPECT_EQ(m_pCache->GetCount(), 1);
  // A missing file is not cached and hands out nothing.
  CW3Texture* missing = reinterpret_cast<CW3Texture*>(&missing);
  EXPECT_LT(static_cast<INT>(GuiLoadTexture(&missing, "Gui\\Missing.gtex", 0, 6)), 0);
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(m_pCache->GetCount(), 1);
  first->Release();
  second->Release();
  GuiReleaseTexture("gui\\PIC.gtex");
  EXPECT_EQ(m_pCache->GetCount(), 0);
  // Without a cache nothing loads.
  GuiSetTextureCache(nullptr);
  EXPECT_EQ(GuiLoadTexture(&first, "Gui\\Pic.gtex", 0, 6), static_cast<DWORD>(-1));
  EXPECT_EQ(first, nullptr);
}

}  // namespace
