// The layout editor on the OpenGL backend at 320 x 240: a developer selects
// a label with the mouse, drags it along the grid and saves the desktop,
// and the frame with the editor over the desktop is compared with its
// reference picture (as the GUI's first reference picture is).
// VORNA_GUI_GOLDEN_REMAKE=1 writes the reference instead (docs/tools.md).
// Skipped without the backend or a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "VornaTestPaths.h"
#include "engine/tests/GoldenPicture.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "gui/GuiInput.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiLabel.h"
#include "gui/editor/GuiEditor.h"
#include "gui/editor/GuiPropertyWindow.h"
#include "gui/editor/GuiResizeWin.h"
#include "gui/tests/GuiGlFixture.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

class GuiEditorGlTest : public gui_test::GuiGlFixture {
 protected:
  void PrepareFiles() override {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    m_Files.Put(GUI_DEFAULT_FONT_FILE,
                std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    char pattern[] = "/tmp/vorna-layout-gl-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_Folder = pattern;
    GuiSetEditorFolder((m_Folder + "/").c_str());
  }
  void ReleaseHeld() override {
    std::error_code error;
    std::filesystem::remove_all(m_Folder, error);
    GuiSetEditorFolder("Gui\\");
  }
  static LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return GuiWindowProc(Window(), message, wParam, lParam);
  }
  static LPARAM Point(INT x, INT y) {
    return static_cast<LPARAM>((static_cast<DWORD>(static_cast<WORD>(y)) << 16) | static_cast<WORD>(x));
  }
  static void Key(DWORD vk) {
    Send(WM_KEYDOWN, vk, 1);
    Send(WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
  }
  std::string m_Folder;
};

TEST_F(GuiEditorGlTest, ADeveloperMovesALabelOnTheGridAndSavesTheDesktop) {
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  desktop->SetName("Small");
  auto* label = new CGuiLabel("Banner", SRect{150, 40, 230, 80});
  desktop->AddChild(label);
  auto* other = new CGuiLabel("Note", SRect{250, 100, 300, 130});
  desktop->AddChild(other);
  GuiToggleEditor();
  ASSERT_NE(g_pGuiEditor, nullptr);
  // The tools window and the tree step aside; the property window stays.
  Key(VK_F1 + 2);
  Key(VK_F1 + 3);
  // Select with a click, then drag 20 right and 3 down on an 8-pixel grid.
  Send(WM_MOUSEMOVE, 0, Point(190, 60));
  Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(190, 60));
  Send(WM_LBUTTONUP, 0, Point(190, 60));
  ASSERT_EQ(g_pGuiEditor->GetPrimary(), label);
  CGuiResizeWin* frame = g_pGuiEditor->GetResizeWin();
  frame->SetGrid(8, 8, 0, 0);
  frame->SetGridOn(true);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(190, 60));
  Send(WM_MOUSEMOVE, MK_LBUTTON, Point(200, 62));
  Send(WM_MOUSEMOVE, MK_LBUTTON, Point(210, 63));
  Send(WM_LBUTTONUP, 0, Point(210, 63));
  // The target jumps from grid line to grid line behind the frame.
  EXPECT_EQ(label->GetObjectRect(), (SRect{160, 40, 240, 80}));
  PostMessageA(Window(), WM_KEYDOWN, VK_RETURN, 1);
  g_pGuiEditor->Select(nullptr, false);
  g_pGuiEditor->SaveLayoutFile();
  EXPECT_TRUE(std::filesystem::exists(m_Folder + "/Small.xml"));
  g_pGuiEditor->Select(label, false);
  g_pGuiEditor->Select(other, true);
  g_pGuiEditor->ActivateWindow(frame);

  GuiRenderFrame();
  ASSERT_EQ(m_ReadBack.width, 320u);
  ASSERT_EQ(m_ReadBack.height, 240u);
  const SGoldenPicture shown = m_ReadBack.Frame();
  bool written = false;
  const std::string failure = gui_test::GuiCheckReference(shown, "gui/editor/tests/fixtures/LayoutEditor320.tga", "LayoutEditor320", &written);
  if (written) GTEST_SKIP() << "the reference picture was written";
  EXPECT_TRUE(failure.empty()) << failure;
}

}  // namespace
