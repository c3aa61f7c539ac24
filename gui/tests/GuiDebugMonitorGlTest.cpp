// The debug monitor's lines drawn by the OpenGL backend: a printed line's
// text shows above an opaque window made after it, in white and then in
// the colour set for the line. Skipped without the backend or a display.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "engine/texture/W3Texture.h"
#include "files/DebugMonitor.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "gui/GuiTextureCache.h"
#include "gui/controls/GuiLabel.h"
#include "gui/tests/GuiGlFixture.h"
#include "gui/tests/GuiTestSupport.h"

namespace {

class GuiDebugMonitorGlTest : public gui_test::GuiGlFixture {
 protected:
  void PrepareFiles() override {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    m_Files.Put(GUI_DEFAULT_FONT_FILE,
                std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    m_Files.Put("Gui\\Blue.tga", gui_test::MakeTga(8, 8, [](int, int) { return 0xFF2040A0u; }));
  }
  void ReleaseHeld() override {
    ReleaseDebugMonitor();
    if (CGuiDesktop* desktop = GuiGetActiveDesktop()) {
      while (desktop->GetChildCount() > 0) delete desktop->RemoveChild(desktop->GetChildAt(0));
    }
    if (m_pBlue != nullptr) m_pBlue->Release();
  }
  // Pixels of the rectangle near the colour, and pixels near the panel's.
  int CountNear(DWORD colour, UINT x0, UINT y0, UINT x1, UINT y1) const {
    int count = 0;
    for (UINT y = y0; y < y1; ++y)
      for (UINT x = x0; x < x1; ++x)
        if (vorna_gl_test::GlChannelsNear(m_ReadBack.At(x, y), colour, 40)) ++count;
    return count;
  }

  CW3Texture* m_pBlue = nullptr;
};

TEST_F(GuiDebugMonitorGlTest, APrintedLineShowsAboveAWindowMadeAfterItInItsColour) {
  ASSERT_EQ(CreateDebugMonitor(), 0u);
  const int line = g_pDebugMonitor->CreateLine(20, 20, 280, 60);
  ASSERT_EQ(line, 1);
  // An opaque panel over the whole upper half, made after the line.
  ASSERT_GE(static_cast<INT>(GuiLoadTexture(&m_pBlue, "Gui\\Blue.tga", 0, 6)), 0);
  auto* panel = new CGuiLabel("Panel", SRect{0, 0, 320, 120});
  panel->SetPropertyByName("Text", "");
  panel->SetBackground(m_pBlue);
  GuiGetActiveDesktop()->AddChild(panel);
  GuiGetActiveDesktop()->BringChildToTop(panel);
  ASSERT_EQ(g_pDebugMonitor->PrintLine(line, "%s", "MMMMMMMMMM"), 0u);
  GuiRenderFrame();
  ASSERT_EQ(m_ReadBack.width, 320u);
  // The panel shows around the text, the text in white inside the line.
  EXPECT_GT(CountNear(0x2040A0u, 0, 90, 320, 120), 320 * 25);
  const int white = CountNear(0xFFFFFFu, 20, 20, 300, 80);
  EXPECT_GT(white, 40);
  EXPECT_EQ(CountNear(0xFFFFFFu, 0, 90, 320, 120), 0);
  g_pDebugMonitor->SetLineColor(line, 0xFFFF0000u);
  GuiRenderFrame();
  EXPECT_EQ(CountNear(0xFFFFFFu, 20, 20, 300, 80), 0);
  EXPECT_GT(CountNear(0xFF0000u, 20, 20, 300, 80), 40);
  // An empty print hides the line: only the panel is left there.
  g_pDebugMonitor->PrintLine(line, "%s", "");
  GuiRenderFrame();
  EXPECT_EQ(CountNear(0xFF0000u, 20, 20, 300, 80), 0);
}

}  // namespace
