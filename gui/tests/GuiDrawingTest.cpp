// The 2-D drawing calls and the texture cache on the recording device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

TEST_F(GuiDrawingTest, CornerColoursColourEachCornerOfOneQuad) {
  const SRect dest{0, 0, 4, 4};
  const DWORD corners[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x80FFFFFFu};
  ASSERT_EQ(GuiDrawImage(nullptr, &dest, nullptr, corners, 0, 0, 0, 1, nullptr, 0), XXX_OK);
  const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
  ASSERT_EQ(draws.size(), 1u);
  SW3TextVertex v[4];
  ASSERT_EQ(draws[0].vertices.size(), sizeof(v));
  std::memcpy(v, draws[0].vertices.data(), sizeof(v));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i].diffuse, corners[i]) << i;
  // All corners clear: nothing drawn.
  XxxD3DNullClearCalls();
  const DWORD clear[4] = {0, 0, 0, 0};
  ASSERT_EQ(GuiDrawImage(nullptr, &dest, nullptr, clear, 0, 0, 0, 1, nullptr, 0), XXX_OK);
  EXPECT_TRUE(XxxD3DNullDraws().empty());
}

TEST_F(GuiDrawingTest, AShadedImageOnADeviceWithoutPixelShadersIsThePlainQuad) {
  // The recording device reports no pixel shaders: the shader is never
  // touched, so any pointer stands for one here.
  ASSERT_FALSE(m_pDevice->HasPixelShaders());
  alignas(16) static BYTE stand[64];
  CW3PixelShader* shader = reinterpret_cast<CW3PixelShader*>(stand);
  const SRect dest{0, 0, 4, 4};
  ASSERT_EQ(GuiDrawImage(nullptr, &dest, nullptr, nullptr, 0xFF102030u, 0, 0, 1, shader, 0x11223344u), XXX_OK);
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DDevice9::SetPixelShader").empty());
  const std::vector<SRecordedQuad> quads = Quads();
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].colour, 0xFF102030u);
  EXPECT_EQ(quads[0].dest, dest);
}

TEST_F(GuiDrawingTest, GridBandsWithAndWithoutColumnWidths) {
  struct SCase {
    INT columnCount;
    std::vector<INT> widths;
    std::vector<SRect> expected;
  };
  // 0..20 x 0..10, line 1, step 4: rows at 0, 4 and 8; left at 0; right at 19.
  const std::vector<SRect> rows = {{0, 0, 20, 1}, {0, 4, 20, 5}, {0, 8, 20, 9}, {0, 0, 1, 10}};
  const auto with = [&](std::vector<SRect> columns) {
    std::vector<SRect> all = rows;
    all.insert(all.end(), columns.begin(), columns.end());
    all.push_back(SRect{19, 0, 20, 10});
    return all;
  };
  const SCase cases[] = {
      {2, {3, 5}, with({{3, 0, 4, 10}, {8, 0, 9, 10}})},
      {0, {6}, with({{6, 0, 7, 10}, {12, 0, 13, 10}, {18, 0, 19, 10}})},
  };
  for (const SCase& c : cases) {
    XxxD3DNullClearCalls();
    GuiDrawGrid(0, 0, 20, 10, 0xFF00FF00u, 1, 1, 4, c.columnCount, c.widths.data());
    const std::vector<SRecordedQuad> quads = Quads();
    ASSERT_EQ(quads.size(), c.expected.size()) << c.columnCount;
    for (std::size_t i = 0; i < quads.size(); ++i) {
      EXPECT_EQ(quads[i].dest, c.expected[i]) << c.columnCount << " band " << i;
      EXPECT_EQ(quads[i].colour, 0xFF00FF00u);
    }
  }
  // No lines: nothing.
  XxxD3DNullClearCalls();
  const INT width = 6;
  GuiDrawGrid(0, 0, 20, 10, 0xFF00FF00u, 1, 0, 4, 0, &width);
  EXPECT_TRUE(Quads().empty());
}

TEST(GuiAlignPositionTest, EveryAlignValue) {
  // A 10 x 6 box in a 25 x 17 rectangle: 15 and 11 free, halves 7 and 5.
  const SRect rect{100, 200, 125, 217};
  const SPoint expected[15] = {{0, 0},  {0, 11}, {7, 11}, {15, 11}, {0, 5}, {7, 5}, {15, 5}, {0, 0},
                               {7, 0},  {15, 0}, {0, 0},  {0, 0},   {0, 0}, {0, 0}, {0, 0}};
  for (INT align = 0; align < 15; ++align) {
    const SPoint at = GuiAlignPosition(rect, align, 10, 6);
    EXPECT_EQ(at.x, expected[align].x) << align;
    EXPECT_EQ(at.y, expected[align].y) << align;
  }
  // A box larger than the rectangle: the halves truncate toward zero.
  const SPoint over = GuiAlignPosition(SRect{0, 0, 10, 10}, GUI_ALIGN_MIDDLE, 13, 15);
  EXPECT_EQ(over.x, -1);
  EXPECT_EQ(over.y, -2);
}

TEST_F(GuiDrawingTest, The518thEntryGrowsTheBucketsTo1035) {
  for (int i = 0; i < 517; ++i) {
    ASSERT_TRUE(m_pCache->Adopt(("Gui\\T" + std::to_string(i)).c_str(), m_pLight, 0));
  }
  EXPECT_EQ(m_pCache->GetBucketCount(), 517);
  ASSERT_TRUE(m_pCache->Adopt("Gui\\T517", m_pLight, 0));
  EXPECT_EQ(m_pCache->GetBucketCount(), 1035);
  EXPECT_EQ(m_pCache->GetCount(), 518);
  // Every entry is still found after the rehash, whatever its case.
  for (int i = 0; i < 518; ++i) EXPECT_EQ(m_pCache->Find(("GUI\\t" + std::to_string(i)).c_str()), m_pLight) << i;
  EXPECT_FALSE(m_pCache->Adopt("gui\\t5", m_pLight, 0));
  EXPECT_EQ(m_pLight->GetRefCount(), 519);
}

TEST_F(GuiDrawingTest, FrameTexturesWithoutPiecesOrSizesDrawNothingOutside) {
  const SRect rect{10, 10, 50, 40};
  const auto inside = [&](const std::vector<SRecordedQuad>& quads) {
    for (const SRecordedQuad& q : quads) {
      EXPECT_GE(q.dest.left, rect.left);
      EXPECT_GE(q.dest.top, rect.top);
      EXPECT_LE(q.dest.right, rect.right);
      EXPECT_LE(q.dest.bottom, rect.bottom);
    }
  };
  // A texture that never loads: every size reads 0, nothing has area.
  CW3Texture* empty = NewTexture();
  GuiDrawTexturedFrame(rect, empty, 0xFFFFFFFFu);
  std::vector<SRecordedQuad> quads = Quads();
  inside(quads);
  for (const SRecordedQuad& q : quads) EXPECT_TRUE(q.dest.Width() <= 0 || q.dest.Height() <= 0 || q.dest == rect);
  empty->Release();
  // A picture without further pieces: only its top-left corner.
  PutPlain("Gui\\Single.gtex", 4, 3);
  CW3Texture* single = Load("Gui\\Single.gtex");
  ASSERT_NE(single, nullptr);
  ASSERT_EQ(single->GetFrameCount(), 0);
  XxxD3DNullClearCalls();
  GuiDrawTexturedFrame(rect, single, 0xFFFFFFFFu);
  quads = Quads();
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].dest, (SRect{10, 10, 14, 13}));
  single->Release();
  // No texture: nothing.
  XxxD3DNullClearCalls();
  GuiDrawTexturedFrame(rect, nullptr, 0xFFFFFFFFu);
  EXPECT_TRUE(Quads().empty());
}

}  // namespace
