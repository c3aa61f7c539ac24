// GUI frames on the recording backend: the clear, the desktop, the screen
// fade quad, minimised windows and lost devices, the fade animator and the
// clip stack.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/device/W3DebugFont.h"
#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"
#include "core/system/Measure.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDesktop.h"
#include "gui/tests/GuiSystemFixture.h"

namespace {

using gui_test::GuiSystemFixture;

// Renders GUI frames at 320 x 240 on the recording backend and judges them by recorded draws and
// calls, the viewport and pixels of the locked back buffer. Time is the s_dwNow counter, moved by
// hand before GuiRenderFrame, which also runs the fade animator and draws by the global
// g_byGuiFadeLevel. Where earlier calls would spoil a count, the record is cleared just before the
// frame. The clip tests render nothing: they push and pop directly and need one pop per push,
// refused pushes included.
class GuiFrameTest : public GuiSystemFixture {
 protected:
  void SetUp() override {
    GuiSystemFixture::SetUp();
    Init();
    ASSERT_EQ(GuiSetResolution(320, 240, false), GUI_OK);
  }

  static DWORD IdOf(CW3Texture* texture) { return XxxD3DNullObjectId(texture->PeekD3DTexture()); }

  // The record keeps vertices as raw bytes. They are copied out as whole SW3TextVertex structures,
  // so this fits only draws made with that format.
  static std::vector<SW3TextVertex> Vertices(const SXxxD3DDraw& draw) {
    std::vector<SW3TextVertex> vertices(draw.vertices.size() / sizeof(SW3TextVertex));
    if (!vertices.empty()) std::memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(SW3TextVertex));
    return vertices;
  }

  // The back buffer's pixel (RGB), read by locking it.
  static DWORD BackBufferPixel(int x, int y) {
    IDirect3DDevice9* device = g_pGui->m_pDevice->GetD3DDevice();
    IDirect3DSurface9* back = nullptr;
    // A failure here returns 0xDEADBEEF, a failed lock 0xADBEEF after the mask. Neither equals the
    // black or white the tests expect, so an unreadable buffer cannot pass for a pixel.
    if (device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back) != D3D_OK) return 0xDEADBEEF;
    D3DLOCKED_RECT locked{};
    DWORD value = 0xDEADBEEF;
    if (back->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
      std::memcpy(&value, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
      back->UnlockRect();
    }
    // GetBackBuffer added a reference; if kept, it would make a later device reset fail.
    back->Release();
    return value & 0x00FFFFFFu;
  }

  // A desktop background of its own, so that drawing the desktop shows.
  CW3Texture* GiveTheDesktopABackground() {
    // The caller takes over the reference from CreateTexture: when done it sets the background to
    // null, then releases the texture.
    CW3Texture* texture = nullptr;
    EXPECT_EQ(g_pGui->m_pDevice->CreateTexture(&texture, 8, 8, D3DFMT_A8R8G8B8, 1), XXX_OK);
    GuiGetActiveDesktop()->SetBackground(texture);
    return texture;
  }
};

TEST_F(GuiFrameTest, TheFrameClearsOnePixelPastTheDesktopsClientArea) {
  IDirect3DDevice9* device = g_pGui->m_pDevice->GetD3DDevice();
  // White first, so that pixels the frame's own black clear leaves alone can be told apart.
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), D3D_OK);
  // Right and bottom are inclusive here: columns 0 to 99 are the client area, 100 is the extra
  // cleared one and 101 the first to stay white.
  GuiGetActiveDesktop()->SetClientRect(SRect{0, 0, 99, 49});
  GuiRenderFrame();
  // Client 100 x 50: cleared to (0, 0)-(101, 51), exclusive.
  EXPECT_EQ(BackBufferPixel(0, 0), 0u);
  EXPECT_EQ(BackBufferPixel(100, 50), 0u);
  EXPECT_EQ(BackBufferPixel(101, 0), 0xFFFFFFu);
  EXPECT_EQ(BackBufferPixel(0, 51), 0xFFFFFFu);
  EXPECT_EQ(XxxD3DNullCallsOf("IDirect3DDevice9::Present").size(), 1u);
}

TEST_F(GuiFrameTest, FadeLevelDecidesTheDesktopAndTheShadeQuad) {
  CW3Texture* background = GiveTheDesktopABackground();
  CW3Texture* builtin = g_pGui->m_pBuiltinTexture;
  const SGuiPieceRect& shade = g_GuiPieceRects[GUI_PIECE_SHADE];
  struct SCase {
    BYTE fade;
    bool desktop;
    DWORD shadeColour;  // 0: no shade quad
  };
  // The level becomes the alpha of a black quad: 128 is 0x80, hence 0x80000000. At 0 the quad is
  // left out, at 255 the desktop, which an opaque quad would hide.
  const SCase cases[] = {{0, true, 0}, {128, true, 0x80000000u}, {255, false, 0xFF000000u}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fade));
    g_byGuiFadeLevel = c.fade;
    XxxD3DNullClearCalls();
    GuiRenderFrame();
    const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
    ASSERT_EQ(draws.size(), (c.desktop ? 1u : 0u) + (c.shadeColour != 0 ? 1u : 0u));
    if (c.desktop) EXPECT_EQ(draws[0].textures[0], IdOf(background));
    if (c.shadeColour != 0) {
      const SXxxD3DDraw& quad = draws.back();
      EXPECT_EQ(quad.textures[0], IdOf(builtin));
      const std::vector<SW3TextVertex> v = Vertices(quad);
      // Entries 0 and 2 are opposite corners. Direct3D 9 has pixel centres on whole numbers, so
      // covering pixels 0 to 319 exactly takes -0.5 to 319.5.
      ASSERT_EQ(v.size(), 4u);
      EXPECT_EQ(v[0].diffuse, c.shadeColour);
      // Over the whole desktop, from the shade piece's texels.
      EXPECT_FLOAT_EQ(v[0].x, -0.5f);
      EXPECT_FLOAT_EQ(v[0].y, -0.5f);
      EXPECT_FLOAT_EQ(v[2].x, 319.5f);
      EXPECT_FLOAT_EQ(v[2].y, 239.5f);
      EXPECT_FLOAT_EQ(v[0].u, shade.x / 256.0f);
      EXPECT_FLOAT_EQ(v[0].v, shade.y / 256.0f);
      EXPECT_FLOAT_EQ(v[2].u, (shade.x + shade.width) / 256.0f);
    }
  }
  GuiGetActiveDesktop()->SetBackground(nullptr);
  background->Release();
}

TEST_F(GuiFrameTest, AMinimisedWindowRunsAnimatorsAndMeasuresOnly) {
  ShowWindow(Window(), SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(Window()));
  GuiFadeOut(1000, 255);
  const float callsBefore = g_pGui->m_pPaintMeasure->GetTotalCalls();
  XxxD3DNullClearCalls();
  // Half of the 1000 ms fade: 255 * 500 / 1000 is 127.5, cut to 127. The level moves although
  // nothing is drawn, so a fade does not stall while minimised.
  s_dwNow += 500;
  GuiRenderFrame();
  EXPECT_EQ(g_byGuiFadeLevel, 127);
  EXPECT_TRUE(XxxD3DNullCalls().empty());
  EXPECT_EQ(g_pGui->m_pPaintMeasure->GetTotalCalls(), callsBefore + 1.0f);
  ShowWindow(Window(), SW_RESTORE);
  GuiRenderFrame();
  EXPECT_EQ(XxxD3DNullCallsOf("IDirect3DDevice9::Present").size(), 1u);
}

TEST_F(GuiFrameTest, ALostDeviceDrawsNothingAndTheNextFrameDrawsAgain) {
  CW3Texture* background = GiveTheDesktopABackground();
  XxxD3DNullClearCalls();
  // The answer is queued once: the first frame meets the lost device, the second draws without
  // further help from the test.
  XxxD3DNullQueueCooperativeLevel(D3DERR_DEVICELOST);
  GuiRenderFrame();
  EXPECT_TRUE(XxxD3DNullDraws().empty());
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DDevice9::Present").empty());
  GuiRenderFrame();
  EXPECT_EQ(XxxD3DNullDraws().size(), 1u);
  EXPECT_EQ(XxxD3DNullCallsOf("IDirect3DDevice9::Present").size(), 1u);
  GuiGetActiveDesktop()->SetBackground(nullptr);
  background->Release();
}

TEST_F(GuiFrameTest, FadeOutAndInDriveTheFadeLevel) {
  struct SCase {
    bool out;
    BYTE level;
    DWORD at;
    int expected;
  };
  // Fading out climbs from 0 to the level, fading in falls from 255 to it; the step is cut to a
  // whole number first. Out to 100 after 250 ms: 100 * 250 / 1000 = 25. In to 100: 155 * 250 /
  // 1000 = 38.75, cut to 38, and 255 - 38 = 217.
  const SCase cases[] = {
      {true, 255, 0, 0},     {true, 255, 500, 127}, {true, 255, 1000, 255}, {true, 255, 1001, 255},
      {false, 0, 0, 255},    {false, 0, 500, 128},  {false, 0, 1001, 0},    {true, 100, 250, 25},
      {false, 100, 250, 217},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.out ? "out " : "in ") << c.at);
    const DWORD start = s_dwNow;
    if (c.out) {
      GuiFadeOut(1000, c.level);
    } else {
      GuiFadeIn(1000, c.level);
    }
    // The start value holds at once, before a frame has run the animator.
    EXPECT_EQ(g_byGuiFadeLevel, c.out ? 0 : 255);
    s_dwNow = start + c.at;
    GuiRenderFrame();
    EXPECT_EQ(g_byGuiFadeLevel, c.expected);
    s_dwNow = start + 5000;
    GuiRenderFrame();
    EXPECT_EQ(g_byGuiFadeLevel, c.level);
    EXPECT_FALSE(g_pGui->m_FadeAnimator.IsActive());
  }
}

TEST_F(GuiFrameTest, TheDesktopDrawsItsVisibleChildrenFromBackToFront) {
  CW3Texture* back = nullptr;
  CW3Texture* front = nullptr;
  ASSERT_EQ(g_pGui->m_pDevice->CreateTexture(&back, 4, 4, D3DFMT_A8R8G8B8, 1), XXX_OK);
  ASSERT_EQ(g_pGui->m_pDevice->CreateTexture(&front, 4, 4, D3DFMT_A8R8G8B8, 1), XXX_OK);
  auto* first = new CGuiDesktop("first");
  auto* second = new CGuiDesktop("second");
  auto* hidden = new CGuiDesktop("hidden");
  first->SetObjectRect(10, 10, 20, 20);
  second->SetObjectRect(30, 10, 40, 20);
  hidden->SetObjectRect(50, 10, 60, 20);
  first->SetBackground(back);
  second->SetBackground(front);
  hidden->SetBackground(front);
  hidden->SetVisible(false);
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  desktop->AddChild(first);
  // Added between the two and sharing the front texture, so drawing it by mistake would make a
  // third draw.
  desktop->AddChild(hidden);
  desktop->AddChild(second);
  XxxD3DNullClearCalls();
  GuiRenderFrame();
  const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].textures[0], IdOf(back));
  EXPECT_EQ(draws[1].textures[0], IdOf(front));
  // Drawn at the children's places on the screen, inside their frames.
  EXPECT_FLOAT_EQ(Vertices(draws[1])[0].x, 29.5f + second->GetFrameSize());
  EXPECT_FLOAT_EQ(Vertices(draws[1])[0].y, 9.5f + second->GetFrameSize());
  EXPECT_EQ(GuiGetClipDepth(), 1);
  for (CGuiObject* child : {static_cast<CGuiObject*>(first), static_cast<CGuiObject*>(second),
                            static_cast<CGuiObject*>(hidden)}) {
    child->SetBackground(nullptr);
  }
  back->Release();
  front->Release();
}

TEST_F(GuiFrameTest, ClipPushesMoveTheOriginAndClipTheViewport) {
  CW3Device* device = g_pGui->m_pDevice;
  // Right and bottom are exclusive here, unlike in the desktop's client rectangle: 110 - 10 is a
  // width of 100.
  ASSERT_TRUE(GuiPushClipRect(SRect{10, 20, 110, 220}, true));
  EXPECT_EQ(GuiDrawTarget().nOriginX, 10);
  EXPECT_EQ(GuiDrawTarget().nOriginY, 20);
  EXPECT_EQ(device->GetD3DViewport().X, 10u);
  EXPECT_EQ(device->GetD3DViewport().Height, 200u);
  // Cut by the parent: (15, 25)-(110, 220) of the screen.
  ASSERT_TRUE(GuiPushClipRect(SRect{5, 5, 500, 500}, true));
  EXPECT_EQ(device->GetD3DViewport().X, 15u);
  // The rectangle is relative to the parent's origin: 5 becomes 15, the right edge stops at 110,
  // and 110 - 15 = 95.
  EXPECT_EQ(device->GetD3DViewport().Width, 95u);
  // Wholly outside: false, and the pop restores the parent's viewport.
  EXPECT_FALSE(GuiPushClipRect(SRect{400, 0, 420, 10}, true));
  // The refused push, whose left edge is 15 + 400 = 415, still needs its own pop. The second pop
  // ends the (5, 5) push.
  GuiPopClipRect();
  GuiPopClipRect();
  EXPECT_EQ(device->GetD3DViewport().X, 10u);
  EXPECT_EQ(device->GetD3DViewport().Width, 100u);
  // Without clipping the origin moves and the viewport stays.
  ASSERT_TRUE(GuiPushClipRect(SRect{1, 1, 2000, 2000}, false));
  EXPECT_EQ(GuiDrawTarget().nOriginX, 11);
  EXPECT_EQ(device->GetD3DViewport().Width, 100u);
  GuiPopClipRect();
  GuiPopClipRect();
  EXPECT_EQ(GuiGetClipDepth(), 1);
  EXPECT_EQ(GuiDrawTarget().nOriginX, 0);
  // Level 0 is never popped.
  GuiPopClipRect();
  EXPECT_EQ(GuiGetClipDepth(), 1);
}

TEST_F(GuiFrameTest, AnInvertedRectangleAtTheEdgesOfTheRangeIsRefused) {
  // Its width and height do not fit 32 bits; the push is refused without
  // clipping, and its pop undoes it.
  constexpr INT kMax = 0x7FFFFFFF, kMin = -0x7FFFFFFF - 1;
  // kMin - kMax is -4294967295, which wraps to 1 in 32 bits and would look like a valid size.
  EXPECT_FALSE(GuiPushClipRect(SRect{kMax, kMax, kMin, kMin}, false));
  EXPECT_FALSE(GuiPushClipRect(SRect{kMax, kMax, kMin, kMin}, true));
  GuiPopClipRect();
  GuiPopClipRect();
  EXPECT_EQ(GuiGetClipDepth(), 1);
}

TEST_F(GuiFrameTest, TheClipStackHoldsLevelZeroAnd1023Pushes) {
  // Starts at 1 because level 0 is already there and counts in the depth.
  for (int i = 1; i < GUI_CLIP_LEVELS; ++i) ASSERT_TRUE(GuiPushClipRect(SRect{0, 0, 10, 10}, false)) << i;
  EXPECT_EQ(GuiGetClipDepth(), GUI_CLIP_LEVELS);
  // One past the last level is refused, and its pop undoes only it.
  EXPECT_FALSE(GuiPushClipRect(SRect{1, 1, 10, 10}, false));
  GuiPopClipRect();
  EXPECT_EQ(GuiGetClipDepth(), GUI_CLIP_LEVELS);
  for (int i = 1; i < GUI_CLIP_LEVELS; ++i) GuiPopClipRect();
  EXPECT_EQ(GuiGetClipDepth(), 1);
}

TEST_F(GuiFrameTest, PushesPastTheLastLevelStayBalanced) {
  // 1,100 clipping pushes: the last 77 are refused and their pops absorbed.
  CW3Device* device = g_pGui->m_pDevice;
  int refused = 0;
  for (int i = 0; i < 1100; ++i) {
    // The rectangle starts at (0, 0) and fits the screen, so nested pushes neither drift nor
    // shrink and only the full stack refuses one.
    if (!GuiPushClipRect(SRect{0, 0, 300, 200}, true)) ++refused;
  }
  EXPECT_EQ(refused, 1100 - (GUI_CLIP_LEVELS - 1));
  EXPECT_EQ(GuiGetClipDepth(), GUI_CLIP_LEVELS);
  for (int i = 0; i < 1100; ++i) GuiPopClipRect();
  EXPECT_EQ(GuiGetClipDepth(), 1);
  EXPECT_EQ(GuiDrawTarget().nOriginX, 0);
  const D3DVIEWPORT9 viewport = device->GetD3DViewport();
  EXPECT_EQ(viewport.X, 0u);
  EXPECT_EQ(viewport.Width, 320u);
  EXPECT_EQ(viewport.Height, 240u);
  // The stack works as before afterwards.
  ASSERT_TRUE(GuiPushClipRect(SRect{10, 10, 20, 20}, true));
  EXPECT_EQ(device->GetD3DViewport().Width, 10u);
  GuiPopClipRect();
}

}  // namespace
