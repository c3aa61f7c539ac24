// A trigger text drawn by the OpenGL backend (skipped without a display):
// half way through its fade its glyphs read about half as bright as while
// it is opaque.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "game/interface/TriggerTextWindows.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "gui/GuiRetiredObjects.h"
#include "gui/tests/GuiGlFixture.h"
#include "world/tests/TestWorld.h"

namespace {

class TriggerTextGlTest : public gui_test::GuiGlFixture {
 protected:
  // The fonts come from the system's file, and one copy serves both names. A missing file gives an
  // empty vector, so the size check fails here rather than later as glyphs that cannot be found.
  void PrepareFiles() override {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::vector<BYTE> sans{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(sans.size(), 100000u) << "fonts-dejavu-core is needed";
    m_Files.Put(GUI_DEFAULT_FONT_FILE, sans);
    m_Files.Put(GUI_TOOLTIP_FONT_FILE, sans);
  }
  void TearDown() override {
    DeleteTriggerTextWindows();
    GuiDeleteRetiredObjects();
    delete m_pServer;
    // The pointer is still null when the test stopped or was skipped before the server started,
    // and then there are no server globals to release.
    if (m_pServer != nullptr) NGameServerGlobals::Release();
    GuiGlFixture::TearDown();
  }
  // Green sits in bits 8 to 15 whether red or blue is the lowest byte.
  static DWORD Green(DWORD pixel) { return pixel >> 8 & 0xFF; }

  GameServer* m_pServer = nullptr;
};

TEST_F(TriggerTextGlTest, AFadingTextReadsAboutHalfAsBrightHalfWayThrough) {
  ASSERT_NE(GuiGetDefaultFont(), nullptr);
  m_pServer = StartTestGameServer();
  // Any count from 4 up will do: the windows draw nothing before the server's fourth frame.
  m_pServer->m_iFrameCount = 10;
  CTextFrameWindow* window = GetTriggerTextWindows()->GetWindow(TRIGGERTEXT_TEXT);
  window->SetObjectRect(0, 0, 320, 240);
  window->UpdateClientRect();
  // Only the text on the dark screen.
  window->SetBackground(nullptr);
  window->CaptureTextWidth();
  const DWORD start = s_dwNow;
  GetTriggerTextWindows()->Show(TRIGGERTEXT_TEXT, "HHHH HHHH", 4000, 1000);
  GuiRenderFrame();
  ASSERT_EQ(m_ReadBack.pixels.size(), 320u * 240u);
  std::vector<std::size_t> glyphs;
  for (std::size_t i = 0; i < m_ReadBack.pixels.size(); ++i) {
    // Only nearly full pixels are kept. The dimmer edge pixels of a glyph would fall below the
    // range tested at half opacity.
    if (Green(m_ReadBack.pixels[i]) >= 0xF0) glyphs.push_back(i);
  }
  ASSERT_GE(glyphs.size(), 20u);
  // The text is opaque for 4000 ms and fades for 1000, so 4500 is the middle of the fade: 255 *
  // 500 / 1000 gives 127.
  s_dwNow = start + 4500;
  GuiRenderFrame();
  EXPECT_EQ(window->GetTransparency(), 127);
  for (std::size_t i : glyphs) {
    const DWORD green = Green(m_ReadBack.pixels[i]);
    // A kept pixel of 0xF0 to 0xFF scaled by 127/255 lands at about 119 to 127; the bounds 104 and
    // 144 leave room for blending and rounding.
    EXPECT_GE(green, 0x68u) << i;
    EXPECT_LE(green, 0x90u) << i;
  }
  s_dwNow = start + 5001;
  GuiRenderFrame();
  EXPECT_FALSE(window->IsVisible());
}

}  // namespace
