// The layout editor's tests: a unicode GUI on the recording backend with
// the DejaVu face as its default font, an editor folder of its own in a
// temporary folder, and the window procedure at hand for mouse and key
// messages (modifier keys held by their own key messages).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gui/GuiDesktop.h"
#include "gui/GuiInput.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiLabel.h"
#include "gui/editor/GuiEditor.h"
#include "gui/editor/GuiEditorTools.h"
#include "gui/editor/GuiInputBox.h"
#include "gui/editor/GuiPropertyWindow.h"
#include "gui/editor/GuiResizeWin.h"
#include "gui/tests/GuiSystemFixture.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"

namespace gui_editor_test {

// Function keys the keyboard header does not name.
inline constexpr DWORD kVkF2 = VK_F1 + 1;
inline constexpr DWORD kVkF3 = VK_F1 + 2;
inline constexpr DWORD kVkF4 = VK_F1 + 3;
inline constexpr DWORD kVkF9 = VK_F1 + 8;
// The lParam of typed characters: not that of the keys the tests press, so
// that a key that moved the focus does not swallow the next character.
inline constexpr LPARAM kCharLParam = 0x001E0001;

class GuiEditorFixture : public gui_test::GuiSystemFixture {
 protected:
  void SetUp() override {
    GuiSystemFixture::SetUp();
    m_Files.Put(GUI_DEFAULT_FONT_FILE, GuiTestFontBytes("DejaVuSans.ttf"));
    XxxSetHeadlessNumLock(0);
    XxxSetKeyboardLanguage(1033);
    XxxSetHeadlessCursorPos(0, 0);
    char pattern[] = "/tmp/vorna-layout-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_Folder = pattern;
    GuiSetEditorFolder((m_Folder + "/").c_str());
    Init(true);
  }
  void TearDown() override {
    GuiSystemFixture::TearDown();
    EXPECT_EQ(g_pGuiEditor, nullptr);
    std::error_code error;
    std::filesystem::remove_all(m_Folder, error);
    GuiSetEditorFolder("Gui\\");
    XxxSetHeadlessNumLock(-1);
    XxxSetKeyboardLanguage(0);
  }

  static CGuiDesktop* Desktop() { return GuiGetActiveDesktop(); }
  static CGuiEditor* Editor() { return g_pGuiEditor; }
  // A label on the parent (a plain object with a rectangle and children).
  static CGuiLabel* Label(CGuiObject* parent, const char* name, const SRect& rect) {
    auto* label = new CGuiLabel(name, rect);
    parent->AddChild(label);
    return label;
  }
  static std::vector<CGuiObject*> Selection() { return Editor()->GetSelection(); }

  static LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return GuiWindowProc(Window(), message, wParam, lParam);
  }
  static LPARAM Point(INT x, INT y) {
    return static_cast<LPARAM>((static_cast<DWORD>(static_cast<WORD>(y)) << 16) | static_cast<WORD>(x));
  }
  static void MoveTo(INT x, INT y, WPARAM buttons = 0) { Send(WM_MOUSEMOVE, buttons, Point(x, y)); }
  static void Click(INT x, INT y) {
    MoveTo(x, y);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(x, y));
    Send(WM_LBUTTONUP, 0, Point(x, y));
  }
  static void Shift(bool down) { Send(down ? WM_KEYDOWN : WM_KEYUP, VK_SHIFT, down ? 0x002A0001 : 0xC02A0001); }
  static void Ctrl(bool down) { Send(down ? WM_KEYDOWN : WM_KEYUP, VK_CONTROL, down ? 0x001D0001 : 0xC01D0001); }
  // A key pressed and released (its virtual key).
  static void Key(DWORD vk) {
    Send(WM_KEYDOWN, vk, 1);
    Send(WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
  }
  static void Char(char c) { Send(WM_CHAR, static_cast<BYTE>(c), kCharLParam); }
  static void CtrlKey(DWORD vk) {
    Ctrl(true);
    Key(vk);
    Ctrl(false);
  }
  // The answer the next prompt reads: its characters (replacing the
  // selected default text) and Enter, queued for the prompt's own loop.
  static void QueueAnswer(const std::string& text) {
    for (char c : text) PostMessageA(Window(), WM_CHAR, static_cast<BYTE>(c), kCharLParam);
    PostMessageA(Window(), WM_KEYDOWN, VK_RETURN, 1);
  }
  static void QueueEscape() { PostMessageA(Window(), WM_KEYDOWN, VK_ESCAPE, 1); }
  // An answer of Enter alone: the default text kept.
  static void QueueEnter() { PostMessageA(Window(), WM_KEYDOWN, VK_RETURN, 1); }
  static void FlushKeys() { GuiProcessKeyQueue(); }

  // The editor shown with the object focused first.
  static void ShowWith(CGuiObject* focus) {
    GuiSetFocus(focus);
    GuiToggleEditor();
    ASSERT_NE(Editor(), nullptr);
    ASSERT_TRUE(Editor()->IsShown());
  }
  static void ActivateFrame() { Editor()->ActivateWindow(Editor()->GetResizeWin()); }
  std::string File(const std::string& name) const { return m_Folder + "/" + name; }
  static SRect Abs(const CGuiObject* object) { return CGuiResizeWin::GetAbsoluteRect(object); }

  std::string m_Folder;
};

}  // namespace gui_editor_test
