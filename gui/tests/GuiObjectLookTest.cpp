// Hit masks, backgrounds, frames and the client rectangle, read from the
// quads the recording device drew.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/tests/GuiTestSupport.h"

namespace {

class GuiObjectLookTest : public GuiDeviceFixture {
 protected:
  void SetUp() override {
    GuiDeviceFixture::SetUp();
    s_BoundSizes.clear();
    NoteSize(m_pLight);
    NoteSize(m_pShade);
    m_pObject = std::make_unique<CTestGuiObject>("Panel", SRect{0, 0, 100, 50});
  }
  void TearDown() override {
    m_pObject.reset();
    for (CW3Texture* texture : m_Loaded) texture->Release();
    GuiDeviceFixture::TearDown();
  }
  CW3Texture* Picture(const std::string& name, DWORD width, DWORD height) {
    PutPlain(name, width, height);
    CW3Texture* texture = Load(name);
    if (texture != nullptr) {
      m_Loaded.push_back(texture);
      NoteSize(texture);
    }
    return texture;
  }
  // Numbered pictures name000.gtex and its further frames of the given sizes.
  CW3Texture* Pieces(const std::string& name, const std::vector<SPoint>& sizes) {
    for (std::size_t i = 1; i < sizes.size(); ++i) {
      char number[8];
      std::snprintf(number, sizeof(number), "%03d", static_cast<int>(i));
      PutPlain(name + number + ".gtex", static_cast<DWORD>(sizes[i].x), static_cast<DWORD>(sizes[i].y));
    }
    CW3Texture* texture = Picture(name + "000.gtex", static_cast<DWORD>(sizes[0].x), static_cast<DWORD>(sizes[0].y));
    if (texture == nullptr) return nullptr;
    for (INT i = 1; i <= texture->GetFrameCount(); ++i) NoteSize(texture->GetFrame(i));
    return texture;
  }

  std::unique_ptr<CTestGuiObject> m_pObject;
  std::vector<CW3Texture*> m_Loaded;
};

TEST_F(GuiObjectLookTest, HitMaskSetsExactlyTheBitsAboveTheThresholdRowsUnpadded) {
  // 4 x 4 texels, alpha 16 * (x + 4 y): texels 9 to 15 lie above 0x80.
  PutPicture("Gui\\Mask.gtex", 4, 4, [](DWORD x, DWORD y) { return (16 * (x + 4 * y)) << 24 | 0x00FFFFFFu; });
  CW3Texture* texture = Load("Gui\\Mask.gtex");
  ASSERT_NE(texture, nullptr);
  m_Loaded.push_back(texture);
  m_pObject->SetHitMask(texture, 0x80);
  ASSERT_NE(m_pObject->GetHitMask(), nullptr);
  EXPECT_EQ(m_pObject->GetHitMaskWidth(), 4);
  EXPECT_EQ(m_pObject->GetHitMaskHeight(), 4);
  EXPECT_EQ(m_pObject->GetHitMask()[0], 0x00);
  EXPECT_EQ(m_pObject->GetHitMask()[1], 0xFE);
  EXPECT_FALSE(m_pObject->HitTest(SPoint{0, 2}));  // alpha 128: not above
  EXPECT_TRUE(m_pObject->HitTest(SPoint{1, 2}));
  EXPECT_TRUE(m_pObject->HitTest(SPoint{3, 3}));
  EXPECT_FALSE(m_pObject->HitTest(SPoint{3, 1}));
  EXPECT_FALSE(m_pObject->HitTest(SPoint{4, 3}));
  EXPECT_FALSE(m_pObject->HitTest(SPoint{1, 4}));
  EXPECT_FALSE(m_pObject->HitTest(SPoint{-1, 3}));

  // Without a texture the Background's is taken; without both nothing changes.
  CTestGuiObject plain("Plain", SRect{0, 0, 4, 4});
  plain.SetHitMask(nullptr, 0x80);
  EXPECT_EQ(plain.GetHitMask(), nullptr);
  EXPECT_TRUE(plain.HitTest(SPoint{100, 100}));
  plain.SetBackground(texture);
  plain.SetHitMask(nullptr, 0xEF);
  ASSERT_NE(plain.GetHitMask(), nullptr);
  EXPECT_EQ(plain.GetHitMask()[1], 0x80);
}

TEST_F(GuiObjectLookTest, ChildFromPointFallsBackToTheNextChildWhenTheMaskRefuses) {
  // A 4 x 4 mask whose left half is solid.
  PutPicture("Gui\\Half.gtex", 4, 4, [](DWORD x, DWORD) { return x < 2 ? 0xFF000000u : 0u; });
  CW3Texture* texture = Load("Gui\\Half.gtex");
  ASSERT_NE(texture, nullptr);
  m_Loaded.push_back(texture);
  auto* back = new CTestGuiObject("Back", SRect{0, 0, 3, 3});
  auto* front = new CTestGuiObject("Front", SRect{0, 0, 3, 3});
  m_pObject->AddChild(back);
  m_pObject->AddChild(front);
  front->SetHitMask(texture, 0);
  EXPECT_EQ(m_pObject->ChildFromPoint(SPoint{1, 1}), front);
  EXPECT_EQ(m_pObject->ChildFromPoint(SPoint{3, 1}), back);
  // A child inside the front one answers before its mask is asked.
  auto* inner = new CTestGuiObject("Inner", SRect{2, 0, 3, 1});
  front->AddChild(inner);
  EXPECT_EQ(m_pObject->ChildFromPoint(SPoint{3, 1}), inner);
  EXPECT_EQ(m_pObject->ChildFromPoint(SPoint{3, 2}), back);
}

TEST_F(GuiObjectLookTest, BackgroundColourRules) {
  CW3Texture* texture = Picture("Gui\\Back.gtex", 32, 32);
  ASSERT_NE(texture, nullptr);
  struct SCase {
    DWORD colour;
    BYTE transparency;
    DWORD drawn;
  };
  const SCase cases[] = {
      {0x000000, 255, 0xFFFFFFFF}, {0x000000, 0x80, 0x80FFFFFF}, {0xFF000000, 0x80, 0x80FFFFFF},
      {0x01000000, 0x40, 0x40FFFFFF}, {0x123456, 0x80, 0x80123456}, {0x40123456, 0x80, 0x40123456},
      {0xFFFFFF, 255, 0xFFFFFFFF},
  };
  m_pObject->SetBackground(texture);
  for (const SCase& c : cases) {
    XxxD3DNullClearCalls();
    m_pObject->SetBackgroundColor(c.colour);
    m_pObject->SetTransparency(c.transparency);
    m_pObject->DrawBackground();
    const std::vector<SRecordedQuad> quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].colour, c.drawn) << std::hex << c.colour;
    EXPECT_EQ(quads[0].texture, IdOf(texture));
  }
  // Without a Background nothing is drawn, whatever the colour.
  XxxD3DNullClearCalls();
  m_pObject->SetBackground(nullptr);
  m_pObject->SetBackgroundColor(0xFF00FF00u);
  m_pObject->DrawBackground();
  EXPECT_TRUE(XxxD3DNullDraws().empty());
}

TEST_F(GuiObjectLookTest, BackgroundModesPlaceTheTexture) {
  CW3Texture* texture = Picture("Gui\\Back.gtex", 32, 32);
  ASSERT_NE(texture, nullptr);
  CW3Texture* piece = nullptr;
  ASSERT_EQ(texture->GetSubTexture(RECT{8, 4, 24, 20}, &piece), XXX_OK);
  struct SCase {
    const char* mode;
    bool usePiece;
    SRect dest;
    SRect source;  // in the bound (root) texture's pixels
  };
  const SCase cases[] = {
      {"Tiled", false, {1, 1, 99, 49}, {1, 1, 99, 49}},
      {"Streched", false, {1, 1, 99, 49}, {0, 0, 32, 32}},
      {"OnlyOnce", false, {1, 1, 33, 33}, {0, 0, 32, 32}},
      // A piece of another texture is stretched whole in both modes.
      {"Tiled", true, {1, 1, 99, 49}, {8, 4, 24, 20}},
      {"OnlyOnce", true, {1, 1, 17, 17}, {8, 4, 24, 20}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.usePiece ? " piece" : ""));
    XxxD3DNullClearCalls();
    m_pObject->SetPropertyFromText(GUI_PROPNUM_BACKGROUNDMODE, c.mode);
    m_pObject->SetBackground(c.usePiece ? piece : texture);
    m_pObject->DrawBackground();
    const std::vector<SRecordedQuad> quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].texture, IdOf(texture));
    EXPECT_EQ(quads[0].dest, c.dest);
    EXPECT_EQ(quads[0].source, c.source);
  }
  // The frame size insets it; the origin of the clip level moves it.
  XxxD3DNullClearCalls();
  m_pObject->SetBackground(texture);
  m_pObject->SetPropertyFromText(GUI_PROPNUM_BACKGROUNDMODE, "Streched");
  m_pObject->SetPropertyFromText(GUI_PROPNUM_FRAMESIZE, "3");
  GuiDrawTarget().nOriginX = 100;
  GuiDrawTarget().nOriginY = 200;
  m_pObject->DrawBackground();
  const std::vector<SRecordedQuad> quads = Quads();
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].dest, (SRect{103, 203, 197, 247}));
  m_pObject->SetBackground(nullptr);
  piece->Release();
}

TEST_F(GuiObjectLookTest, ATextureWithTwoPiecesIsAThreePartBar) {
  CW3Texture* bar = Pieces("Gui\\Bar", {{8, 10}, {4, 12}, {6, 14}});
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetFrameCount(), 2);
  m_pObject->SetBackground(bar);
  for (const char* mode : {"Tiled", "Streched"}) {
    SCOPED_TRACE(mode);
    XxxD3DNullClearCalls();
    m_pObject->SetPropertyFromText(GUI_PROPNUM_BACKGROUNDMODE, mode);
    m_pObject->DrawBackground();
    const std::vector<SRecordedQuad> quads = Quads();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].texture, IdOf(bar));
    EXPECT_EQ(quads[0].dest, (SRect{0, 0, 8, 10}));
    EXPECT_EQ(quads[0].source, (SRect{0, 0, 8, 10}));
    EXPECT_EQ(quads[1].texture, IdOf(bar->GetFrame(1)));
    EXPECT_EQ(quads[1].dest, (SRect{8, 0, 95, 12}));
    const bool stretched = std::string(mode) == "Streched";
    EXPECT_EQ(quads[1].source, stretched ? (SRect{0, 0, 4, 12}) : (SRect{8, 0, 95, 12}));
    EXPECT_EQ(quads[2].texture, IdOf(bar->GetFrame(2)));
    EXPECT_EQ(quads[2].dest, (SRect{94, 0, 100, 14}));
    EXPECT_EQ(quads[2].source, (SRect{0, 0, 6, 14}));
  }
  m_pObject->SetBackground(nullptr);
}

TEST_F(GuiObjectLookTest, FramePiecesShrinkTheClientRectangleAndDrawInOrder) {
  // Corners 2 x 2, edges: top 10 x 3, right 4 x 10, bottom 10 x 5, left 6 x 10, centre 1 x 1.
  CW3Texture* frame =
      Pieces("Gui\\Frame", {{2, 2}, {2, 2}, {2, 2}, {2, 2}, {10, 3}, {4, 10}, {10, 5}, {6, 10}, {1, 1}});
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->GetFrameCount(), 8);
  m_pObject->SetTextureFrame(frame);
  EXPECT_EQ(m_pObject->GetClientRect(), (SRect{6, 3, 96, 45}));
  m_pObject->SetTransparency(0x80);
  XxxD3DNullClearCalls();
  m_pObject->DrawFrame();
  const std::vector<SRecordedQuad> quads = Quads();
  ASSERT_EQ(quads.size(), 9u);
  const SRect expected[9] = {{6, 0, 96, 3},   {96, 3, 100, 45}, {6, 45, 96, 50}, {0, 3, 6, 45},  {0, 0, 2, 2},
                             {98, 0, 100, 2}, {98, 48, 100, 50}, {0, 48, 2, 50}, {6, 3, 96, 45}};
  const INT pieces[9] = {4, 5, 6, 7, 0, 1, 2, 3, 8};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(quads[static_cast<std::size_t>(i)].dest, expected[i]) << "piece " << pieces[i];
    EXPECT_EQ(quads[static_cast<std::size_t>(i)].texture, IdOf(GuiGetTexturePiece(frame, pieces[i])));
    EXPECT_EQ(quads[static_cast<std::size_t>(i)].colour, 0x80FFFFFFu);
  }
  // Without the frame texture the client rectangle is the whole object.
  m_pObject->SetTextureFrame(nullptr);
  EXPECT_EQ(m_pObject->GetClientRect(), (SRect{0, 0, 100, 50}));
}

TEST_F(GuiObjectLookTest, AFrameTextureWithFewerPiecesCountsTheMissingAsZero) {
  CW3Texture* frame = Pieces("Gui\\Short", {{2, 2}, {2, 2}, {2, 2}, {2, 2}, {10, 3}});
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->GetFrameCount(), 4);
  ASSERT_TRUE(m_pObject->SetPropertyByName("TextureFrame", frame));  // routed to the setter
  EXPECT_EQ(m_pObject->GetClientRect(), (SRect{0, 3, 100, 50}));
  XxxD3DNullClearCalls();
  m_pObject->DrawFrame();
  EXPECT_EQ(Quads().size(), 5u);
  m_pObject->SetTextureFrame(nullptr);
}

TEST_F(GuiObjectLookTest, FrameStylesDrawBandsOfTheLightAndShadePieces) {
  m_pObject->SetPropertyFromText(GUI_PROPNUM_FRAME, "Raised");
  m_pObject->SetPropertyFromText(GUI_PROPNUM_FRAMESIZE, "2");
  m_pObject->SetPropertyFromText(GUI_PROPNUM_FRAMECOLOR, "ff123456");
  m_pObject->SetTransparency(0x40);
  m_pObject->DrawFrame();
  std::vector<SRecordedQuad> quads = Quads();
  ASSERT_EQ(quads.size(), 4u);
  const SRect bands[4] = {{0, 0, 100, 2}, {0, 2, 2, 48}, {0, 48, 98, 50}, {98, 0, 100, 50}};
  const DWORD light = IdOf(m_pLight), shade = IdOf(m_pShade);
  const DWORD textures[4] = {light, light, shade, shade};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(quads[static_cast<std::size_t>(i)].dest, bands[i]);
    EXPECT_EQ(quads[static_cast<std::size_t>(i)].texture, textures[i]);
    EXPECT_EQ(quads[static_cast<std::size_t>(i)].colour, 0x40123456u);
  }
  // Sunken swaps the pieces; no frame or a zero size draws nothing.
  XxxD3DNullClearCalls();
  m_pObject->SetPropertyFromText(GUI_PROPNUM_FRAME, "Sunken");
  m_pObject->DrawFrame();
  quads = Quads();
  ASSERT_EQ(quads.size(), 4u);
  EXPECT_EQ(quads[0].texture, shade);
  EXPECT_EQ(quads[3].texture, light);
  XxxD3DNullClearCalls();
  m_pObject->SetPropertyFromText(GUI_PROPNUM_FRAMESIZE, "0");
  m_pObject->DrawFrame();
  m_pObject->SetPropertyFromText(GUI_PROPNUM_FRAMESIZE, "2");
  m_pObject->SetPropertyFromText(GUI_PROPNUM_FRAME, "NoFrame");
  m_pObject->DrawFrame();
  EXPECT_TRUE(Quads().empty());
}

TEST_F(GuiObjectLookTest, EightMarksSitAtCornersAndEdgeMidpoints) {
  GuiDrawFrameStyle(SRect{0, 0, 10, 10}, GUI_FRAME_EIGHTMARK, 2, 255, 0xFFFFFF);
  const std::vector<SRecordedQuad> quads = Quads();
  ASSERT_EQ(quads.size(), 8u);
  const SPoint at[8] = {{0, 0}, {4, 0}, {8, 0}, {8, 4}, {8, 8}, {4, 8}, {0, 8}, {0, 4}};
  for (int i = 0; i < 8; ++i) {
    const SRect& d = quads[static_cast<std::size_t>(i)].dest;
    EXPECT_EQ(d, (SRect{at[i].x, at[i].y, at[i].x + 2, at[i].y + 2})) << i;
  }
  // Alpha 0 draws nothing.
  XxxD3DNullClearCalls();
  GuiDrawFrameStyle(SRect{0, 0, 10, 10}, GUI_FRAME_PLAIN, 2, 0, 0xFFFFFF);
  EXPECT_TRUE(Quads().empty());
}

}  // namespace
