// The scroll controls drawn by the OpenGL backend on the display of the
// test run: the scene of the scroll bars, the slider and the text boxes
// against its reference picture (VORNA_GUI_GOLDEN_REMAKE=1 writes the
// reference instead), a few of its pixels checked by colour, and text
// copied from a box reaching the desktop's clipboard and back. Skipped
// without the backend or a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "engine/tests/GoldenPicture.h"
#include "gui/GuiFont.h"
#include "gui/controls/tests/GuiScrollScene.h"
#include "gui/tests/GuiGlFixture.h"
#include "platform/win32/Win32Clipboard.h"

namespace {

class GuiScrollControlsGlTest : public gui_test::GuiGlFixture {
 protected:
  void PrepareFiles() override {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::vector<BYTE> face((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(face.empty());
    m_Files.Put(GUI_DEFAULT_FONT_FILE, face);
    m_Files.Put(GUI_TOOLTIP_FONT_FILE, face);
    gui_scroll_scene::PutPieces(m_Files);
  }
  void ReleaseHeld() override {
    XxxUseSystemClipboard(false);
    GuiSetFocus(nullptr);
    if (CGuiDesktop* desktop = GuiGetActiveDesktop()) {
      while (desktop->GetChildCount() > 0) delete desktop->RemoveChild(desktop->GetChildAt(0));
    }
  }
};

TEST_F(GuiScrollControlsGlTest, TheSceneMatchesItsReferencePicture) {
  gui_scroll_scene::BuildScene(GuiGetActiveDesktop());
  GuiRenderFrame();
  ASSERT_EQ(m_ReadBack.width, 320u);
  ASSERT_EQ(m_ReadBack.height, 240u);
  // Pieces by colour: the horizontal grip (thumb 66..108 of the bar at
  // x 10), its forward button, the vertical bar's thumb at its end, and
  // the slider's ticks and fill.
  struct SProbe {
    UINT x, y;
    DWORD colour;
  } const probes[] = {
      {10 + 87, 18, gui_scroll_scene::kGrip},   {10 + 192, 18, gui_scroll_scene::kButton},
      {298, 10 + 8, gui_scroll_scene::kButton}, {298, 100, gui_scroll_scene::kFill},
      {10 + 23, 42, gui_scroll_scene::kTick},   {10 + 20, 40, gui_scroll_scene::kSliderFill},
  };
  for (const SProbe& p : probes) {
    EXPECT_TRUE(vorna_gl_test::GlChannelsNear(m_ReadBack.At(p.x, p.y), p.colour & 0xFFFFFF, 4))
        << p.x << ", " << p.y << ": " << std::hex << m_ReadBack.At(p.x, p.y);
  }
  const SGoldenPicture shown = m_ReadBack.Frame();
  bool written = false;
  const std::string failure = gui_test::GuiCheckReference(shown, "gui/controls/tests/fixtures/GuiScrollControls320.tga", "GuiScrollControls320", &written);
  if (written) GTEST_SKIP() << "the reference picture was written";
  EXPECT_TRUE(failure.empty()) << failure;
}

TEST_F(GuiScrollControlsGlTest, TextCopiedFromABoxReachesTheDesktopsClipboardAndPastesBack) {
  XxxUseSystemClipboard(true);
  auto* box = new CGuiTextBox("Chat", SRect{10, 10, 210, 40});
  GuiGetActiveDesktop()->AddChild(box);
  box->AddLine("Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80", '\n');
  box->SetCaretPos(0, 0);
  SGuiKeyEvent end;
  end.dwVirtualKey = VK_END;
  end.bShift = 1;
  box->OnKeyEvent(end, 1);
  SGuiKeyEvent copy;
  copy.dwVirtualKey = 'C';
  copy.bCtrl = 1;
  ASSERT_EQ(box->OnKeyEvent(copy, 1), 1);
  char* desktop = SDL_GetClipboardText();
  ASSERT_NE(desktop, nullptr);
  EXPECT_STREQ(desktop, "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80");
  SDL_free(desktop);
  ASSERT_EQ(SDL_SetClipboardText("from outside \xE2\x9C\x93"), 0);
  box->Clear();
  SGuiKeyEvent paste;
  paste.dwVirtualKey = 'V';
  paste.bCtrl = 1;
  box->OnKeyEvent(paste, 1);
  EXPECT_EQ(box->LineText(0), "from outside \xE2\x9C\x93");
  XxxUseSystemClipboard(false);
}

}  // namespace
