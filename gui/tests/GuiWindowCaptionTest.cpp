// A window's title bar carries its caption in the default font; a window
// without a title bar draws no caption.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/device/W3Device.h"
#include "gui/Gui.h"
#include "gui/GuiFont.h"
#include "gui/GuiWindow.h"
#include "gui/tests/GuiSystemFixture.h"

namespace {

using gui_test::GuiSystemFixture;

class GuiWindowCaptionTest : public GuiSystemFixture {
 protected:
  // The text batches a window's drawing made: one primitive count each.
  static std::vector<UINT> TextBatches(CGuiWindow& window) {
    EXPECT_EQ(g_pGui->m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
    XxxD3DNullClearCalls();
    window.Draw();
    g_pGui->m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
    std::vector<UINT> batches;
    for (const SXxxD3DDraw& draw : XxxD3DNullDraws()) {
      if (draw.method == "DrawPrimitive") batches.push_back(draw.primitiveCount);
    }
    return batches;
  }
};

TEST_F(GuiWindowCaptionTest, TheTitleBarDrawsTheCaptionInTheDefaultFont) {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  std::vector<BYTE> face((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(face.empty()) << "fonts-dejavu-core is needed";
  m_Files.Put(GUI_DEFAULT_FONT_FILE, face);
  Init();
  ASSERT_NE(GuiGetDefaultFont(), nullptr);
  CGuiWindow window("Dialog", 6, SRect{100, 50, 300, 200});
  // Two triangles a glyph of "Dialog", in one batch.
  EXPECT_EQ(TextBatches(window), (std::vector<UINT>{12}));

  window.SetPropertyFromText(window.FindPropertyIndex("TitleBarHeight"), "0");
  EXPECT_TRUE(TextBatches(window).empty());
}

}  // namespace
