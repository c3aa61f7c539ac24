// GUI frames drawn by the OpenGL backend on the display of the test run
// (scripts/test.sh starts Xvfb where there is none): the window and its
// title, a desktop background read back from the frame, and a full fade.
// Skipped without the backend or a display. With VORNA_GUI_PICTURE set to
// a path, the background frame is also written there as a PNG to look at.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "engine/device/W3Device.h"
#include "engine/device/W3OverlayPainter.h"
#include "engine/tests/GoldenPicture.h"
#include "engine/texture/W3Texture.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "gui/GuiText.h"
#include "gui/tests/GuiScene.h"
#include "gui/tests/GuiGlFixture.h"
#include "VornaTestPaths.h"
#include "platform/tests/D3D9GlFixture.h"
#include "platform/win32/Win32Clipboard.h"

namespace {

// Draws frames through the OpenGL backend and checks the pixels that m_ReadBack copies at the end
// of GuiRenderFrame; the window, clipboard and cursor tests ask SDL instead. A test first sets up
// a background, fonts or a draw callback, then renders, then reads m_ReadBack, whose At throws
// when no frame has been read. The callback stays set for later frames. m_pTexture holds the one
// texture a test may leave to the fixture, which releases it before the GUI ends.
class GuiGlTest : public gui_test::GuiGlFixture {
 protected:
  const char* Title() const override { return "V\xC3\xB6rna"; }
  // Also runs when a test stopped at an ASSERT, so the clipboard switch is put back here too. The
  // null checks cover a GUI that did not start and tests that made no texture.
  void ReleaseHeld() override {
    XxxUseSystemClipboard(false);
    if (CGuiDesktop* desktop = GuiGetActiveDesktop()) desktop->SetBackground(nullptr);
    if (m_pTexture != nullptr) m_pTexture->Release();
  }

  // A 64 x 64 texture of four quarters.
  CW3Texture* Quarters() {
    // Stored in the member so that ReleaseHeld frees it; call this at most once per test, as a
    // second call would overwrite the pointer.
    EXPECT_EQ(g_pGui->m_pDevice->CreateTexture(&m_pTexture, 64, 64, D3DFMT_A8R8G8B8, 1), XXX_OK);
    if (m_pTexture == nullptr) return nullptr;
    SW3TextureLock lock;
    EXPECT_EQ(m_pTexture->LockRect(false, &lock, nullptr), XXX_OK);
    for (int y = 0; y < 64 && lock.pBits != nullptr; ++y) {
      auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lock.pBits) + static_cast<size_t>(y) * lock.nPitch);
      // Picks the quarter by halves of 32: (40, 10) gives 0 * 2 + 1 = 1, (10, 40) gives 2 and (33,
      // 33) gives 3.
      for (int x = 0; x < 64; ++x) row[x] = kQuarters[(y / 32) * 2 + x / 32];
    }
    EXPECT_EQ(m_pTexture->UnlockRect(0), XXX_OK);
    return m_pTexture;
  }

  void WritePicture() const {
    const char* path = std::getenv("VORNA_GUI_PICTURE");
    if (path == nullptr || *path == '\0' || m_ReadBack.pixels.empty()) return;
    std::vector<BYTE> rgb;
    for (DWORD p : m_ReadBack.pixels) {
      rgb.push_back(static_cast<BYTE>(p >> 16));
      rgb.push_back(static_cast<BYTE>(p >> 8));
      rgb.push_back(static_cast<BYTE>(p));
    }
    stbi_write_png(path, static_cast<int>(m_ReadBack.width), static_cast<int>(m_ReadBack.height), 3, rgb.data(),
                   static_cast<int>(m_ReadBack.width) * 3);
  }

  // The DejaVu face as the built-in fonts' files.
  void PutFonts() {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A missing font
    // file gives an empty vector, which the next line reports; that ASSERT leaves PutFonts only,
    // not the calling test.
    std::vector<BYTE> face((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(face.empty());
    m_Files.Put(GUI_DEFAULT_FONT_FILE, face);
    m_Files.Put(GUI_TOOLTIP_FONT_FILE, face);
  }
  static int Brightest(DWORD p) { return std::max({static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF)}); }

  static constexpr DWORD kQuarters[4] = {0xFFD02020u, 0xFF20D020u, 0xFF2020D0u, 0xFFE0E040u};
  CW3Texture* m_pTexture = nullptr;
};

TEST_F(GuiGlTest, TheWindowShowsTheInterfaceSizeAndTheUtf8Title) {
  SDL_Window* shown = SDL_GetWindowFromID(XxxD3DDeviceWindowId(g_pGui->m_pDevice->GetD3DDevice()));
  ASSERT_NE(shown, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(shown), "V\xC3\xB6rna");
  int width = 0, height = 0;
  SDL_GetWindowSize(shown, &width, &height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);
  EXPECT_EQ(SDL_GetWindowFlags(shown) & SDL_WINDOW_BORDERLESS, 0u);
}

TEST_F(GuiGlTest, TheClipboardTextReachesTheDesktopsClipboardAndComesBack) {
  XxxUseSystemClipboard(true);
  // The literal is split after \x9F because the following e is a hex digit and would be read as
  // part of the escape.
  const char* text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93";
  GuiCopyText(text);
  char* desktop = SDL_GetClipboardText();
  ASSERT_NE(desktop, nullptr);
  EXPECT_STREQ(desktop, text);
  SDL_free(desktop);
  ASSERT_EQ(SDL_SetClipboardText("Hallo \xE2\x9C\x93"), 0);
  EXPECT_STREQ(GuiPasteText().GetText(), "Hallo \xE2\x9C\x93");
  XxxUseSystemClipboard(false);
}

TEST_F(GuiGlTest, ADesktopBackgroundShowsItsTexelsInTheFrame) {
  ASSERT_NE(Quarters(), nullptr);
  GuiGetActiveDesktop()->SetBackground(m_pTexture);
  GuiRenderFrame();
  ASSERT_EQ(m_ReadBack.width, 320u);
  ASSERT_EQ(m_ReadBack.height, 240u);
  // Written before the probes, so there is a picture to look at even when one of them fails.
  WritePicture();
  struct SProbe {
    UINT x, y;
    DWORD colour;
  };
  // Tiled: texel (x, y) lands on pixel (x, y), inside the one-pixel inset.
  const SProbe probes[] = {
      {10, 10, kQuarters[0]}, {40, 10, kQuarters[1]}, {10, 40, kQuarters[2]}, {40, 40, kQuarters[3]},
      {30, 30, kQuarters[0]}, {33, 33, kQuarters[3]}, {0, 0, 0},
  };
  for (const SProbe& p : probes) {
    EXPECT_TRUE(vorna_gl_test::GlChannelsNear(m_ReadBack.At(p.x, p.y), p.colour & 0xFFFFFFu, 2))
        << "pixel " << p.x << ", " << p.y;
  }
}

TEST_F(GuiGlTest, AfterAFullFadeOutTheFrameIsBlack) {
  ASSERT_NE(Quarters(), nullptr);
  GuiGetActiveDesktop()->SetBackground(m_pTexture);
  GuiFadeOut(0, 255);
  GuiRenderFrame();
  EXPECT_EQ(g_byGuiFadeLevel, 255);
  ASSERT_EQ(m_ReadBack.pixels.size(), 320u * 240u);
  // A grid of every seventh pixel, 46 x 35 = 1610 samples, stands for the frame. ASSERT stops at
  // the first pixel that is not black instead of reporting them all.
  for (UINT y = 0; y < 240; y += 7) {
    for (UINT x = 0; x < 320; x += 7) ASSERT_EQ(m_ReadBack.At(x, y), 0u) << "pixel " << x << ", " << y;
  }
  // Half way the background shows through darkened.
  g_byGuiFadeLevel = 128;
  GuiRenderFrame();
  const DWORD half = m_ReadBack.At(10, 10);
  // Alpha 128 leaves 127/255 of the red quarter 0xD02020: 208 becomes about 104 (0x68) and 32
  // about 16 (0x10).
  EXPECT_TRUE(vorna_gl_test::GlChannelsNear(half, 0x681010u, 3)) << std::hex << half;
}

// The test desktop (a sizeable window with its title bar, close button and
// a child cut by its edge, Raised, Sunken, EightMark and nine-piece frames,
// the drawn cursor) against the reference picture. VORNA_GUI_GOLDEN_REMAKE=1
// writes the reference instead (docs/tools.md).
TEST_F(GuiGlTest, TheTestDesktopMatchesTheReferencePicture) {
  // The OpenGL device takes a hardware cursor; the picture shows the drawn one.
  ASSERT_NE(dynamic_cast<CGuiHardwareCursor*>(g_pGui->m_pCursor), nullptr);
  delete g_pGui->m_pCursor;
  g_pGui->m_pCursor = new CGuiCursor(g_pGui->m_pDefaultCursorTexture, SPoint{0, 0}, 30);
  gui_test::SGuiScene scene = gui_test::BuildGuiScene(m_Files);
  ASSERT_NE(scene.nine, nullptr);
  m_pTexture = scene.nine;  // released by the fixture
  GuiRenderFrame();
  ASSERT_EQ(m_ReadBack.width, 320u);
  ASSERT_EQ(m_ReadBack.height, 240u);
  const SGoldenPicture shown = m_ReadBack.Frame();
  bool written = false;
  const std::string failure = gui_test::GuiCheckReference(shown, "tools/tests/fixtures/GuiDesktop320.tga", "GuiDesktop320", &written);
  // Skipped rather than passed, since nothing was compared. If the reference could not be written,
  // written stays false and the error text fails the check below.
  if (written) GTEST_SKIP() << "the reference picture was written";
  EXPECT_TRUE(failure.empty()) << failure;
}

TEST_F(GuiGlTest, TheHardwareCursorBecomesTheWindowsColourCursor) {
  ASSERT_NE(dynamic_cast<CGuiHardwareCursor*>(g_pGui->m_pCursor), nullptr);
  EXPECT_NE(g_pGui->m_pDevice->GetCaps().CursorCaps & D3DCURSORCAPS_COLOR, 0u);
  SDL_Cursor* before = SDL_GetCursor();
  GuiShowCursor();
  GuiRenderFrame();
  EXPECT_FALSE(static_cast<CGuiHardwareCursor*>(g_pGui->m_pCursor)->NeedsUpdate());
  EXPECT_NE(SDL_GetCursor(), before);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  GuiHideCursor();
  GuiRenderFrame();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  // Undoes the hiding, so that it does not carry over into tests that run later in the same
  // process.
  ShowCursor(TRUE);
}

TEST_F(GuiGlTest, ALineOfTextLightsPixelsInsideItsMeasuredBoxOnly) {
  PutFonts();
  CW3Font* font = GuiGetDefaultFont();
  ASSERT_NE(font, nullptr);
  const char text[] = "Hello, World! gjpqy";
  const SPoint size = GuiMeasureText(font, text, -1, 0, 0);
  ASSERT_GT(size.x, 60);
  // Paint calls this before it reads the frame, so the text is in the same picture. It captures
  // locals by reference; TearDown takes the painter off the device before anything else, so no
  // frame calls it after the test body.
  m_ReadBack.draw = [&] { GuiDrawText(20, 30, 0xFFFFFFFFu, text, font, 0); };
  GuiRenderFrame();
  ASSERT_EQ(m_ReadBack.width, 320u);
  int inside = 0, outside = 0;
  for (UINT y = 0; y < m_ReadBack.height; ++y) {
    for (UINT x = 0; x < m_ReadBack.width; ++x) {
      // Faint pixels from smoothed glyph edges count neither inside nor outside the box.
      if (Brightest(m_ReadBack.At(x, y)) < 0x60) continue;
      const bool in = x >= 20 && x < static_cast<UINT>(20 + size.x) && y >= 30 && y < static_cast<UINT>(30 + size.y);
      (in ? inside : outside)++;
    }
  }
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
  // The atlases keep their glyphs through a device reset.
  ASSERT_EQ(GuiSetResolution(320, 240, false), GUI_OK);
  GuiRenderFrame();
  int after = 0;
  for (UINT y = 30; y < static_cast<UINT>(30 + size.y); ++y) {
    for (UINT x = 20; x < static_cast<UINT>(20 + size.x); ++x) after += Brightest(m_ReadBack.At(x, y)) >= 0x60 ? 1 : 0;
  }
  EXPECT_EQ(after, inside);
}

TEST_F(GuiGlTest, AWordBehindAGreenColourMarkIsGreen) {
  PutFonts();
  CW3Font* font = GuiGetDefaultFont();
  ASSERT_NE(font, nullptr);
  // The width up to and including the space, so 10 + first is the column where the green word must
  // begin.
  const INT first = GuiMeasureText(font, "HHHH ", -1, 0, 0).x;
  // The mark is the byte 0x08 and eight hex digits, here opaque green as AARRGGBB. The literal is
  // split so that the digits do not join the \x08 escape.
  m_ReadBack.draw = [&] { GuiDrawText(10, 10, 0xFFFFFFFFu, "HHHH \x08" "FF00FF00HHHH", font, 0); };
  GuiRenderFrame();
  int white = 0, green = 0, other = 0;
  for (UINT y = 10; y < 40; ++y) {
    for (UINT x = 10; x < 200; ++x) {
      const DWORD p = m_ReadBack.At(x, y);
      // A higher limit than in the line test: dim, smoothed edge pixels are passed over and the
      // rest must be clearly white or green.
      if (Brightest(p) < 0xC0) continue;
      const bool isGreen = (p >> 8 & 0xFF) >= 0xC0 && (p >> 16 & 0xFF) < 0x40 && (p & 0xFF) < 0x40;
      const bool isWhite = (p >> 16 & 0xFF) >= 0xC0 && (p >> 8 & 0xFF) >= 0xC0 && (p & 0xFF) >= 0xC0;
      // A right colour on the wrong side of the boundary counts as other, so mark digits drawn as
      // white text would show up there.
      if (isGreen && x >= static_cast<UINT>(10 + first)) {
        ++green;
      } else if (isWhite && x < static_cast<UINT>(10 + first)) {
        ++white;
      } else {
        ++other;
      }
    }
  }
  EXPECT_GT(white, 30);
  EXPECT_GT(green, 30);
  EXPECT_EQ(other, 0);
}

TEST_F(GuiGlTest, AShadowedFontDarkensPixelsOneRightAndDownOfItsGlyphs) {
  PutFonts();
  ASSERT_NE(Quarters(), nullptr);
  GuiGetActiveDesktop()->SetBackground(m_pTexture);
  CGuiFontManager* fonts = GuiGetFontManager();
  ASSERT_TRUE(fonts->CreateFont("shadowed", GUI_DEFAULT_FONT_FILE, 20, true, 0, 1, 1, nullptr));
  ASSERT_TRUE(fonts->CreateFont("plain", GUI_DEFAULT_FONT_FILE, 20, false, 0, 1, 1, nullptr));
  for (const char* name : {"shadowed", "plain"}) {
    SCOPED_TRACE(name);
    CW3Font* font = fonts->GetFont(name);
    // White bars on the red quarter (0xD02020).
    m_ReadBack.draw = [&] { GuiDrawText(4, 2, 0xFFFFFFFFu, "IIII", font, 0); };
    GuiRenderFrame();
    int shadowed = 0, lit = 0;
    // Pixels 2 to 29 and their neighbours up to 30 stay within the red quarter, which ends at 31.
    for (UINT y = 2; y < 30; ++y) {
      for (UINT x = 2; x < 30; ++x) {
        if (Brightest(m_ReadBack.At(x, y)) < 0xF0 || (m_ReadBack.At(x, y) >> 8 & 0xFF) < 0xF0) continue;
        ++lit;
        // Red tells the shadow apart: the background has 0xD0 and white glyphs 0xFF, so a value
        // under 0x80 can come only from something dark drawn there. The plain font is the control
        // and must give none.
        if ((m_ReadBack.At(x + 1, y + 1) >> 16 & 0xFF) < 0x80) ++shadowed;
      }
    }
    EXPECT_GT(lit, 20);
    if (std::string(name) == "shadowed") {
      EXPECT_GT(shadowed, 5);
    } else {
      EXPECT_EQ(shadowed, 0);
    }
  }
}

}  // namespace
