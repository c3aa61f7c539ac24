// The developer displays drawn by the OpenGL backend in a small window: the
// measure panel's text shows in its monitor line once the panel displays,
// and the graph window's curves light the pixels where the graph maps their
// points, each in its own colour; the open console window covers the HUD.
// Skipped without the backend or a display.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "core/system/MeasureGraph.h"
#include "core/system/MeasureSystem.h"
#include "files/Console.h"
#include "files/DebugMonitor.h"
#include "game/console/ConsoleWindow.h"
#include "game/interface/GameUi.h"
#include "game/interface/GameUiHud.h"
#include "game/interface/UiGlobals.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "gui/tests/GuiGlFixture.h"
#include "menus/GraphWindow.h"

namespace {

class DeveloperDisplaysGlTest : public gui_test::GuiGlFixture {
 protected:
  void PrepareFiles() override {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    m_Files.Put(GUI_DEFAULT_FONT_FILE,
                std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    // The GUI's own pieces: clear but for the plain light piece (2 x 2 at
    // 120, 86) that lines are drawn with.
    m_Files.Put(GUI_BUILTIN_TEXTURE, gui_test::MakeTga(256, 256, [](int x, int y) {
                  return x >= 120 && x < 122 && y >= 86 && y < 88 ? 0xFFFFFFFFu : 0x00000000u;
                }));
  }
  void ReleaseHeld() override {
    if (m_pGraph != nullptr) m_pGraph->SetWindow(nullptr);
    delete m_pGraph;
    delete m_pWindow;
    if (g_pMeasureSystem != nullptr) DeleteMeasureSystem();
    ReleaseDebugMonitor();
  }
  int CountNear(DWORD colour, UINT x0, UINT y0, UINT x1, UINT y1) const {
    int count = 0;
    for (UINT y = y0; y < y1; ++y)
      for (UINT x = x0; x < x1; ++x)
        if (vorna_gl_test::GlChannelsNear(m_ReadBack.At(x, y), colour, 40)) ++count;
    return count;
  }
  // A pixel of the colour within one pixel of (x, y).
  bool NearPoint(DWORD colour, UINT x, UINT y) const { return CountNear(colour, x - 1, y - 1, x + 2, y + 2) > 0; }

  CMeasureGraph* m_pGraph = nullptr;
  CGraphWindow* m_pWindow = nullptr;
};

TEST_F(DeveloperDisplaysGlTest, TheMeasurePanelShowsItsTextInItsLineOnceItDisplays) {
  ASSERT_EQ(CreateDebugMonitor(), 0u);
  ASSERT_EQ(CreateMeasureSystem(), 0);
  g_pMeasureSystem->InitDisplay();
  g_pMeasureSystem->Show(MEASURE_MODE_SUMMARY);
  GuiRenderFrame();
  ASSERT_EQ(m_ReadBack.width, 320u);
  // Nothing printed yet: the line's place is dark.
  EXPECT_EQ(CountNear(0xFFFFFFu, 0, 0, 320, 240), 0);
  g_pMeasureSystem->Display();
  ASSERT_FALSE(g_pMeasureSystem->GetPanelText().empty());
  GuiRenderFrame();
  // White text from the line's corner at (25, 100), nothing left of it or
  // above it.
  EXPECT_GT(CountNear(0xFFFFFFu, 25, 100, 320, 240), 40);
  EXPECT_EQ(CountNear(0xFFFFFFu, 0, 0, 320, 98), 0);
  EXPECT_EQ(CountNear(0xFFFFFFu, 0, 0, 23, 240), 0);
  // An empty print hides the line again.
  g_pDebugMonitor->PrintLine(1, "%s", "");
  GuiRenderFrame();
  EXPECT_EQ(CountNear(0xFFFFFFu, 0, 0, 320, 240), 0);
}

TEST_F(DeveloperDisplaysGlTest, TheGraphWindowLightsThePixelsWhereTheGraphMapsItsCurves) {
  m_pWindow = new CGraphWindow(SRect{0, 0, 320, 240});
  GuiGetActiveDesktop()->AddChild(m_pWindow);
  m_pGraph = new CMeasureGraph();
  m_pGraph->SetWindow(m_pWindow);
  m_pGraph->SetPlotRect(20, 100, 300, 200);
  // Curve 0 rises to the top of the range and falls to half; curve 1 is
  // flat at half the range's top. Newest first, as the graph samples, and
  // joined by lines.
  m_pGraph->AddPoint(0, 10000.0f, 5.0f);
  m_pGraph->AddPoint(0, 5000.0f, 10.0f);
  m_pGraph->AddPoint(0, 0.0f, 0.0f);
  m_pGraph->AddPoint(1, 10000.0f, 6.0f);
  m_pGraph->AddPoint(1, 0.0f, 6.0f);
  auto* lines = dynamic_cast<CGuiCheckBox*>(m_pWindow->FindChild("LineCheckBox", true));
  ASSERT_NE(lines, nullptr);
  lines->Check();
  m_pGraph->Attach();
  m_pGraph->SetVisible(true);
  GuiRenderFrame();
  ASSERT_EQ(m_ReadBack.width, 320u);
  const DWORD red = CGraphWindow::kCurveColours[0] & 0xFFFFFFu;
  const DWORD green = CGraphWindow::kCurveColours[1] & 0xFFFFFFu;
  for (int curve = 0; curve < 2; ++curve) {
    const DWORD colour = curve == 0 ? red : green;
    std::vector<SPoint> mapped;
    m_pWindow->MapCurve(curve, mapped);
    ASSERT_GE(mapped.size(), 2u);
    // The middle of every segment is lit in the curve's colour.
    for (std::size_t i = 0; i + 1 < mapped.size(); ++i) {
      const UINT x = static_cast<UINT>((mapped[i].x + mapped[i + 1].x) / 2);
      const UINT y = static_cast<UINT>((mapped[i].y + mapped[i + 1].y) / 2);
      EXPECT_TRUE(NearPoint(colour, x, y)) << curve << " " << i << " at " << x << ", " << y;
    }
  }
  // The flat curve lies on row 150 alone: the rows 10 above and below it
  // carry none of its colour across the plot's middle.
  EXPECT_GT(CountNear(green, 100, 149, 220, 152), 100);
  EXPECT_EQ(CountNear(green, 100, 138, 220, 142), 0);
  EXPECT_EQ(CountNear(green, 100, 158, 220, 162), 0);
  // Hidden with the graph, the window draws nothing.
  m_pGraph->SetVisible(false);
  GuiRenderFrame();
  EXPECT_EQ(CountNear(green, 100, 149, 220, 152), 0);
}

std::vector<BYTE> ReadConsoleTestFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The HUD with its layout and top bar picture (its upper left corner in the
// fixture's small window), and the console.
class ConsoleWindowGlTest : public gui_test::GuiGlFixture {
 protected:
  void PrepareFiles() override {
    const std::vector<BYTE> sans = ReadConsoleTestFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    m_Files.Put(GUI_DEFAULT_FONT_FILE, sans);
    m_Files.Put(GUI_TOOLTIP_FONT_FILE, sans);
    const std::string data = std::string(VORNA_BUILD_DIR) + "/data/Gui/Hud/TopBar.tga";
    m_Files.Put("Gui\\Hud\\TopBar.tga", ReadConsoleTestFile(data));
    m_Files.Put(kGameUiLayoutFile,
                ReadConsoleTestFile(std::string(VORNA_SOURCE_DIR) + "/data/gui/GameUi/GameUi.xml"));
  }
  void ReleaseHeld() override {
    if (g_pConsole != nullptr) g_pConsole->Shutdown();
    SetConsoleWindowMaker(nullptr);
    ui::globals::DeleteGameUi();
  }
};

// The console opened in a game: the window made at start-up before the
// game's desktop, the HUD built on a desktop of its own, then the window
// opened there covers the top bar (its output box is opaque): the Menu
// button's place shows what it shows without the bar.
TEST_F(ConsoleWindowGlTest, TheOpenConsoleCoversTheHudsTopBar) {
  ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
  InstallConsoleWindow();
  ASSERT_EQ(g_pConsole->InitGameGui(), 0u);
  ASSERT_NE(GuiCreateDesktop("MainMenu"), nullptr);
  ui::globals::CreateGameUi(1280, 1024);
  ASSERT_NE(g_pGameUi, nullptr);
  CGuiObject* menu = g_pGameUi->Hud().pTopBar->FindChild("Menu", false);
  ASSERT_NE(menu, nullptr);
  const SRect r = menu->GetObjectRect();
  const UINT x = static_cast<UINT>((r.left + r.right) / 2), y = static_cast<UINT>((r.top + r.bottom) / 2);
  GuiRenderFrame();
  const DWORD closed = m_ReadBack.At(x, y);
  g_pConsole->ToggleWindow();
  s_dwNow += CConsoleWindow::kSlideMs + 100;
  GuiRenderFrame();
  auto* window = static_cast<CConsoleWindow*>(g_pConsole->GetWindow());
  ASSERT_EQ(window->GetWindow()->GetParent(), GuiGetActiveDesktop());
  EXPECT_EQ(GuiGetActiveDesktop()->GetChildAt(0), window->GetWindow());
  const DWORD open = m_ReadBack.At(x, y);
  EXPECT_FALSE(vorna_gl_test::GlChannelsNear(open, closed, 24)) << std::hex << open << " " << closed;
  // The same place with the top bar hidden: the bar adds nothing there.
  g_pGameUi->Hud().pTopBar->SetVisible(false);
  GuiRenderFrame();
  const DWORD withoutBar = m_ReadBack.At(x, y);
  EXPECT_TRUE(vorna_gl_test::GlChannelsNear(open, withoutBar, 4)) << std::hex << open << " " << withoutBar;
}

}  // namespace
