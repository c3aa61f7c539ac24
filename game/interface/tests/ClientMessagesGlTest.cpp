// The client messages drawn by the OpenGL backend (skipped without a
// display): a message half way through its fading reads about half as
// bright on the dark screen as while it is opaque.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "game/interface/ClientMessagesWindow.h"
#include "game/interface/GameUi.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "gui/tests/GuiGlFixture.h"

namespace {

class CMessagesGlClock : public IGameUiLoopCalls {
 public:
  DWORD GameTime() override { return now; }
  DWORD now = 0;
};

class ClientMessagesGlTest : public gui_test::GuiGlFixture {
 protected:
  void PrepareFiles() override {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::vector<BYTE> sans{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(sans.size(), 100000u) << "fonts-dejavu-core is needed";
    m_Files.Put(GUI_DEFAULT_FONT_FILE, sans);
    m_Files.Put(GUI_TOOLTIP_FONT_FILE, sans);
  }
  void TearDown() override {
    SetGameUiLoopCalls(nullptr);
    GuiGlFixture::TearDown();
  }

  // The brightest green of the frame and where it is.
  static DWORD Green(DWORD pixel) { return pixel >> 8 & 0xFF; }

  CMessagesGlClock m_Clock;
};

TEST_F(ClientMessagesGlTest, AMessageHalfFadedReadsAboutHalfAsBright) {
  SetGameUiLoopCalls(&m_Clock);
  ASSERT_NE(GuiGetDefaultFont(), nullptr);
  auto* window = new CClientMessagesWindow();
  GuiGetActiveDesktop()->AddChild(window);
  window->SetObjectRect(0, 0, 320, 240);
  m_Clock.now = 0;
  window->AddMessage("HHHH HHHH", MapPos{}, 0, nullptr, 0);
  m_Clock.now = 1000;
  GuiRenderFrame();
  ASSERT_EQ(m_ReadBack.pixels.size(), 320u * 240u);
  ASSERT_EQ(window->GetDrawnLines().size(), 1u);
  // The glyph pixels: those lit at full strength while opaque.
  std::vector<std::size_t> glyphs;
  for (std::size_t i = 0; i < m_ReadBack.pixels.size(); ++i) {
    if (Green(m_ReadBack.pixels[i]) >= 0xF0) glyphs.push_back(i);
  }
  ASSERT_GE(glyphs.size(), 20u);
  // Nothing lit outside the line's band.
  const INT top = window->GetClientRect().top + window->GetDrawnLines()[0].y;
  for (std::size_t i : glyphs) {
    const INT y = static_cast<INT>(i / 320);
    EXPECT_GE(y, top - 2);
    EXPECT_LE(y, top + GuiGetFontHeight(window->GetFont()) + 2);
  }
  m_Clock.now = 4500;
  GuiRenderFrame();
  ASSERT_EQ(window->GetCount(), 1);
  for (std::size_t i : glyphs) {
    const DWORD green = Green(m_ReadBack.pixels[i]);
    EXPECT_GE(green, 0x70u) << i;
    EXPECT_LE(green, 0x90u) << i;
  }
  // After five seconds it is gone.
  m_Clock.now = 5100;
  GuiRenderFrame();
  EXPECT_EQ(window->GetCount(), 0);
  for (std::size_t i : glyphs) EXPECT_EQ(m_ReadBack.pixels[i], 0u) << i;
}

}  // namespace
