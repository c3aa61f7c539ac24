// The tool-tip window: its name and first rectangle, the rectangle a text
// gives it (the text's size and the frame's border twice, the bottom-right
// corner kept), the HUD's use of it, and its text drawn by the OpenGL
// backend in its own colour with the cost line's red where a resource is
// lacking (skipped without a display).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/interface/CommandTooltips.h"
#include "game/interface/ToolTipWindow.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "gui/GuiText.h"
#include "gui/tests/GuiGlFixture.h"

namespace {

using gameui_test::GameUiFixture;

class ToolTipWindowTest : public GameUiFixture {};

TEST_F(ToolTipWindowTest, StartsAtItsRectangleAndGrowsUpAndLeft) {
  CToolTipWindow window;
  EXPECT_STREQ(window.GetName().GetText(), "ToolTipWin");
  const SRect first = window.GetObjectRect();
  EXPECT_EQ(first.left, 970);
  EXPECT_EQ(first.top, 635);
  EXPECT_EQ(first.right, 1260);
  EXPECT_EQ(first.bottom, 800);
  EXPECT_EQ(window.GetLineHeight(), GuiGetFontHeight(window.GetFont()) + 5);
  for (const char* text : {"Short", "A much longer line of tool tip text\nand a second line\nand a third"}) {
    window.SetText(text);
    const SPoint size = GuiMeasureText(window.GetFont(), text, -1, 0, 0);
    const SRect r = window.GetObjectRect();
    EXPECT_EQ(r.right, 1260) << text;
    EXPECT_EQ(r.bottom, 800) << text;
    EXPECT_EQ(r.right - r.left, size.x + 2 * window.GetBorderWidth()) << text;
    EXPECT_EQ(r.bottom - r.top, size.y + 2 * window.GetBorderHeight()) << text;
    EXPECT_EQ(window.GetText(), text);
  }
  // Colour marks take no room.
  window.SetText("Tower");
  const SRect plain = window.GetObjectRect();
  window.SetText("\bFFFEFEFETower\bFFFFFFFF");
  EXPECT_EQ(window.GetObjectRect().left, plain.left);
}

TEST_F(ToolTipWindowTest, TheHudShowsTheTextsItIsHandedAndNoneDuringAnAnimation) {
  GameUI& ui = MakeUi();
  auto* window = dynamic_cast<CToolTipWindow*>(ui.Hud().pToolTipWindow);
  ASSERT_NE(window, nullptr);
  ui.OnGameStarted();
  const CXxxString text("Barracks");
  ui.OnToolTipText(&text, nullptr);
  EXPECT_EQ(window->GetText(), "Barracks");
  EXPECT_TRUE(window->IsVisible());
  ui.SetAnimationRunning(true);
  ui.OnToolTipText(&text, nullptr);
  EXPECT_EQ(window->GetText(), "");
  EXPECT_FALSE(window->IsVisible());
  ui.SetAnimationRunning(false);
  ui.EndGameUi();
}

class ToolTipWindowGlTest : public gui_test::GuiGlFixture {
 protected:
  void PrepareFiles() override {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::vector<BYTE> sans{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(sans.size(), 100000u) << "fonts-dejavu-core is needed";
    m_Files.Put(GUI_DEFAULT_FONT_FILE, sans);
    m_Files.Put(GUI_TOOLTIP_FONT_FILE, sans);
  }
  static bool Near(DWORD pixel, DWORD rgb) {
    for (int shift : {16, 8, 0}) {
      const int a = static_cast<int>(pixel >> shift & 0xFF);
      const int b = static_cast<int>(rgb >> shift & 0xFF);
      if (a - b > 12 || b - a > 12) return false;
    }
    return true;
  }
  int Count(DWORD rgb, INT fromX, INT toX) const {
    int n = 0;
    for (std::size_t i = 0; i < m_ReadBack.pixels.size(); ++i) {
      const INT x = static_cast<INT>(i % 320);
      if (x >= fromX && x < toX && Near(m_ReadBack.pixels[i], rgb)) ++n;
    }
    return n;
  }
};

TEST_F(ToolTipWindowGlTest, TextDrawsInItsColourAndTheLackingCostInRed) {
  auto* window = new CToolTipWindow();
  GuiGetActiveDesktop()->AddChild(window);
  window->SetObjectRect(0, 0, 300, 200);
  // The title in the window's own colour, then a cost line whose gold is
  // lacking: the amount's digits draw red.
  const float stock[3] = {80, 0, 0};
  const float cost[3] = {100, 0, 0};
  const std::string costs = CCommandCard::BuildCostText(stock, cost, 0, 0, 0, -1.0f, 0);
  window->SetText(("HHHHHH\n" + costs).c_str());
  window->SetVisible(true);
  GuiRenderFrame();
  ASSERT_EQ(m_ReadBack.pixels.size(), 320u * 240u);
  const SRect r = window->GetObjectRect();
  EXPECT_EQ(r.right, 300);
  EXPECT_EQ(r.bottom, 200);
  EXPECT_GE(Count(0xE6D084, r.left, r.right), 20);
  EXPECT_GE(Count(0xFF5C2A, r.left, r.right), 10);
  // Nothing of either colour left of the window.
  EXPECT_EQ(Count(0xE6D084, 0, r.left), 0);
  EXPECT_EQ(Count(0xFF5C2A, 0, r.left), 0);
}

}  // namespace
