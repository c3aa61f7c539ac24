// The editor started headless with a new 64 by 64 scenario, its view active
// in a 640 by 480 window and the palette's own objects in their rows: the
// tools' tests drive the real view, palette and document through it. The
// tear-down puts the shell's input state and the registry's rows back.
//
// The editor is started once a suite (its windows, palette and minimap are
// the costly part of a start); each test then gets a new document (its
// maps, undo list, selection and view with its camera), the session's
// answers emptied and the tools, hooks and input state as a start leaves
// them. A suite whose tests need the editor started for each of them (a
// count that begins at a fresh start, say) says so in its own
// SetUpTestSuite with FreshSessionEachTest().
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "editor/shell/EditorDocument.h"
#include "core/controlkit/BoundControls.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/shell/ToolPalette.h"
#include "editor/shell/tests/EditorSession.h"
#include "editor/terrain/HeightDrag.h"
#include "editor/tools/CameraNavTool.h"
#include "editor/tools/EditorTools.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Windows.h"

class ToolSessionTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    s_pSession = std::make_unique<CEditorSession>();
    s_bFreshEachTest = false;
  }
  static void TearDownTestSuite() {
    if (s_pSession == nullptr) return;
    StopSharedSession();
    s_pSession.reset();
  }
  // For a suite's SetUpTestSuite: the editor is started and stopped for
  // every test of the suite.
  static void FreshSessionEachTest() { s_bFreshEachTest = true; }

 protected:
  void SetUp() override {
    screenWidth_ = GetSystemMetrics(SM_CXSCREEN);
    screenHeight_ = GetSystemMetrics(SM_CYSCREEN);
    XxxSetHeadlessScreenSize(1920, 1080);
    cursorCount_ = XxxCursorShowCount();
    ResetPlaceholderTools();
    g_pCurrentEditTool = nullptr;
    session.boxAnswers.clear();
    session.boxes.clear();
    session.savePath.clear();
    session.openPath.clear();
    session.failures.clear();
    if (!s_bStarted) {
      s_bStarted = true;
      session.quit_ = false;
      ASSERT_TRUE(session.Start());
    } else {
      ResetSettingsAsAtStart();
      ShowOptionsAsAtStart();
    }
    ASSERT_EQ(g_pActiveDocument, nullptr);
    // The default tool runs without its terrain selection stroke, which
    // would stamp its own brush at the pointer into the weights the tests
    // count (a test that wants it sets it; the tear-down installs it again).
    SetTerrainSelectStroke(nullptr);
    ASSERT_EQ(EditorNewScenario(64, 64, 0, 0, 0), XXX_OK);
    ASSERT_NE(g_pActiveDocument, nullptr);
    document = g_pActiveDocument;
    view = document->GetView();
    ASSERT_NE(view, nullptr);
    window = view->GetWindow();
    ASSERT_NE(window, nullptr);
    MoveWindow(window, 0, 0, 640, 480, TRUE);
    view->SetStateFlags(view->StateFlags() | kViewActive);
    ASSERT_EQ(view->Render(true), XXX_OK);
    ASSERT_NE(EditorMainWindow(), nullptr);
    SetForegroundWindow(EditorMainWindow());
    PutCursor(320, 240);
    SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(320, 240));
    // Then the cursor rests off the view, which has seen it leave (the
    // current tool takes its hover mark away): a refresh of the view (an
    // undo, a redraw) does not hover the tool's brush over the map behind a
    // test's back. Tests put it where they press or move.
    PutCursor(-40, -40);
    view->RefreshCursorCell();
  }
  void TearDown() override {
    for (UINT key : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN}) XxxSetKeyDown(key, false);
    if (GetCapture() != nullptr) ReleaseCapture();
    // A test that failed half-way, or a suite that asks for it, stops the
    // editor: the next test starts it again from its defaults.
    if (s_bFreshEachTest || HasFailure() || !SessionStillUsable()) {
      StopSharedSession();
    } else if (g_pActiveDocument != nullptr) {
      // The test's document goes without a question, as at the editor's
      // end (its undo actions may name the test's own objects).
      g_pActiveDocument->QuerySaveChanges(true, false, true);
    }
    g_pCurrentEditTool = nullptr;
    g_bLeftDrag = g_bRightDrag = false;
    g_pPickLock = nullptr;
    g_pNavigationOverride = nullptr;
    g_pViewMouseHook = nullptr;
    for (int button : {kNavRotateButton, kNavMoveButton, kNavZoomButton, kNavPerspectiveButton}) {
      CCameraNavTool* tool = CameraNavTool(button);
      tool->leftBusy = tool->rightBusy = 0;
    }
    for (const SToolRegistryEntry* row = EditorToolRegistry(); row->button != 0; ++row)
      SetRegisteredTool(row->button, nullptr);
    InstallEditorTools();
    ResetPlaceholderTools();
    while (XxxCursorShowCount() < cursorCount_) ShowCursor(TRUE);
    while (XxxCursorShowCount() > cursorCount_) ShowCursor(FALSE);
    XxxSetHeadlessScreenSize(screenWidth_, screenHeight_);
  }
  // The cursor at a client point of the view (messages then carry it).
  void PutCursor(int x, int y) {
    POINT at{x, y};
    ClientToScreen(window, &at);
    XxxSetHeadlessCursorPos(at.x, at.y);
  }
  void MoveTo(int x, int y) {
    PutCursor(x, y);
    SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  }
  void Press(UINT message, int x, int y, WPARAM keys = 0) {
    PutCursor(x, y);
    SendMessageA(window, message, keys, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  }
  static POINT Cursor() {
    POINT at{};
    GetCursorPos(&at);
    return at;
  }
  static bool StatusButtonChecked(int id) {
    return SendMessageA(GetDlgItem(EditorStatusBar().m_hWnd, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  static void CheckStatusButton(int id, bool on) {
    SendMessageA(GetDlgItem(EditorStatusBar().m_hWnd, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  }

  // The editor is still up with nothing left that the next test's new
  // document would not replace (no modal dialog running, no quit taken).
  bool SessionStillUsable() const {
    return s_bStarted && !session.quit_ && EditorMainWindow() != nullptr && GetCapture() == nullptr;
  }
  // The settings as a start with no stored settings reads them (the
  // defaults, the key bindings without duplicates, the undo limits copied).
  static void ResetSettingsAsAtStart() {
    EditorSettingsDefaults();
    EditorReadSettingsArchive(nullptr, 0);
    DropDuplicateKeyBindings();
    g_UndoLimits.maxActions = EditorSetting(30, 10)->number;
    g_UndoLimits.limitByMemory = EditorSetting(30, 20)->number != 0;
    g_UndoLimits.memoryKilobytes = EditorSetting(30, 30)->number;
  }
  // The windows' controls show the options and settings as a start shows
  // them (the last test's tear-down put its tools' options back): the
  // palette's bound spinners and boxes, each window's own controls.
  static void ShowOptionsAsAtStart() {
    for (CEditorWnd* const* window = EditorWindowList(); *window != nullptr; ++window) {
      if ((*window)->m_hWnd == nullptr) continue;
      (*window)->UpdateControls();
      WXShowBoundValues((*window)->m_hWnd);
    }
  }
  static void StopSharedSession() {
    if (!s_bStarted) return;
    s_bStarted = false;
    s_pSession->Stop();
  }

  static inline std::unique_ptr<CEditorSession> s_pSession;
  static inline bool s_bStarted = false;
  static inline bool s_bFreshEachTest = false;
  CEditorSession& session = *s_pSession;
  CEditorDocument* document = nullptr;
  CEditorView* view = nullptr;
  HWND window = nullptr;
  int screenWidth_ = 0, screenHeight_ = 0;
  int cursorCount_ = 0;
};
