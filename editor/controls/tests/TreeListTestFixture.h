// A tree list on a parent window for the tree-list tests: the headless
// clock (stepped past the double-click time between single clicks), a pump
// that offers each message to the windows' PreTranslateMessage as the
// editor's loop does, and a page that records what the control calls.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/controls/TreeListCtrl.h"
#include "editor/controls/TreeListEditors.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Timers.h"

namespace treelisttest {

inline DWORD g_Clock = 0;
inline DWORD TestClock(void*) { return g_Clock; }

// The editor's loop: PreTranslateMessage first, then dispatching.
inline void EditorPump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (XxxMfcPreTranslateMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

inline void PressKey(UINT key) {
  SXxxInput input;
  input.kind = EXxxInputKind::KeyDown;
  input.key = key;
  XxxDeliverInput(input);
  EditorPump();
  input.kind = EXxxInputKind::KeyUp;
  XxxDeliverInput(input);
  EditorPump();
}

// A page that records the control's calls to its customisation points.
class CRecordingTreeList : public CTreeListCtrl {
 public:
  std::vector<std::string> m_calls;
  std::vector<TLitem*> m_contextItems;

  void OnContextMenu(TLitem* item, int, int) override {
    m_contextItems.push_back(item);
    m_calls.push_back("context");
  }
  CWnd* CreateEditor(int row, int column, TLitem* item, int kind, UINT modifiers) override {
    m_calls.push_back("editor " + std::to_string(row) + "," + std::to_string(column));
    return CTreeListCtrl::CreateEditor(row, column, item, kind, modifiers);
  }
  void SetCellText(TLitem* item, int column, const char* text) override {
    m_calls.push_back(std::string("text ") + (text != nullptr ? text : "(null)"));
    CTreeListCtrl::SetCellText(item, column, text);
  }
};

class TreeListFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Clock = 200000;
    XxxSetHeadlessClock(TestClock, nullptr);
    ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 400, nullptr,
                                  nullptr));
  }
  void TearDown() override {
    if (m_list.GetSafeHwnd() != nullptr) m_list.DestroyWindow();
    EditorPump();
    m_parent.DestroyWindow();
    XxxMfcFreeTemporaryObjects();
    XxxSetHeadlessClock(nullptr, nullptr);
  }

  // The control with two columns, 100 and 50 pixels wide.
  void MakeList(WORD style = 0x0012, int height = 200) {
    ASSERT_TRUE(m_list.Create(WS_VISIBLE, CRect(0, 0, 150, height), &m_parent, 77));
    m_list.Init(2, style, 0, 16, 16, false, nullptr);
    m_list.InsertColumn(nullptr, 0, "Name", 100);
    m_list.InsertColumn(nullptr, 1, "Value", 50);
  }
  // Steps the clock past the double-click time.
  static void Later() { g_Clock += 1000; }
  // The middle of a row, x pixels from its left.
  static int RowY(int row) { return XXX_HEADER_HEIGHT + row * XXX_LISTVIEW_ROW_HEIGHT + 8; }
  CWnd* Editor() { return CWnd::FromHandlePermanent(::GetDlgItem(m_list.GetSafeHwnd(), kTreeListEditorId)); }
  std::string EditorText() {
    HWND editor = ::GetDlgItem(m_list.GetSafeHwnd(), kTreeListEditorId);
    if (editor == nullptr) return "(none)";
    char text[256] = {};
    GetWindowTextA(editor, text, sizeof(text));
    return text;
  }

  CWnd m_parent;
  CRecordingTreeList m_list;
};

}  // namespace treelisttest
