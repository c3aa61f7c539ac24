// The editor started in the process on the headless records: its windows
// and their layout, the player selector, the loop, the main window's
// procedure, the status bar's locks and timed message, the toolbar's
// commands, the start-up's failures, the command line and the start-up
// action, and the checks of a handed-over command line.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/controlkit/ControlKitTesting.h"
#include "game/players/Player.h"
#include "world/map/Map.h"
#include "world/math/FastMath.h"
#include "editor/data/EditorStatusText.h"
#include "editor/shell/tests/SavePathShell.h"
#include "editor/shell/EditorMain.h"
#include "editor/shell/EditorSettings.h"
#include "editor/shell/tests/EditorSession.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32OutsideWindows.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32Windows.h"

namespace {

namespace fs = std::filesystem;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

RECT ClientOf(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  return rect;
}

RECT WindowOf(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

std::string ComboText(HWND combo, int index) {
  char text[128] = {};
  SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return text;
}

TEST(EditorStartup, StartsWithItsWindowsLaidOutAndStopsWithTheSettingsSaved) {
  CEditorSession session;
  ASSERT_TRUE(session.Start()) << (session.failures.empty() ? 0u : session.failures[0]);
  HWND main = EditorMainWindow();
  ASSERT_NE(main, nullptr);
  char name[64] = {};
  GetClassNameA(main, name, sizeof(name));
  EXPECT_STREQ(name, "VornaEditorWnd");
  EXPECT_EQ(EditorLoadingWindow(), nullptr);
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  ASSERT_TRUE(GetWindowPlacement(main, &placement));
  EXPECT_EQ(Width(placement.rcNormalPosition), 620);
  EXPECT_EQ(Height(placement.rcNormalPosition), 450);
  EXPECT_NE(GetMenu(main), nullptr);
  // The first placement is maximised: the window fills the display's work
  // area, its normal rectangle kept for a restore.
  const RECT frame = WindowOf(main);
  RECT area{};
  XxxGetDisplayWorkArea(&area);
  EXPECT_TRUE(EqualRect(&frame, &area)) << frame.left << " " << frame.top << " " << frame.right << " " << frame.bottom;
  EXPECT_NE(static_cast<DWORD>(GetWindowLongA(main, GWL_STYLE)) & WS_MAXIMIZE, 0u);
  EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));

  // The bars by their rectangles: the toolbar along the top up to the
  // minimap, the minimap in the top-right corner, the palette column under
  // it, the status bar along the bottom, the render area in between.
  const RECT client = ClientOf(main);
  RECT toolbar, minimap, palette, view;
  GetToolbarRect(&toolbar);
  GetMinimapRect(&minimap);
  GetPaletteRect(&palette);
  GetViewArea(&view);
  const int statusHeight = Height(WindowOf(EditorStatusBar().m_hWnd));
  EXPECT_GT(statusHeight, 0);
  EXPECT_EQ(toolbar.top, 0);
  EXPECT_EQ(toolbar.right, minimap.left);
  EXPECT_EQ(minimap.right, client.right);
  EXPECT_EQ(Width(minimap), kEditorMinimapWidth);
  EXPECT_EQ(palette.top, minimap.bottom);
  EXPECT_EQ(palette.bottom, client.bottom - statusHeight);
  EXPECT_EQ(Width(palette), kEditorMinimapWidth + 1);
  EXPECT_EQ(view.top, Height(toolbar));
  EXPECT_EQ(view.bottom, client.bottom - statusHeight);
  EXPECT_EQ(view.right, palette.left);
  RECT status = WindowOf(EditorStatusBar().m_hWnd);
  POINT statusAt{status.left, status.top};
  ScreenToClient(main, &statusAt);
  EXPECT_EQ(statusAt.y, client.bottom - statusHeight);
  EXPECT_EQ(Width(status), Width(client));

  // The player selector: the twelve players with their colours, then the
  // two neutral slots by name; the first is selected.
  HWND combo = GetDlgItem(EditorToolbar().m_hWnd, kIdPlayerSelector);
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 14);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(ComboText(combo, 0).rfind("Player 1 (", 0), 0u) << ComboText(combo, 0);
  EXPECT_EQ(ComboText(combo, 11).rfind("Player 12 (", 0), 0u) << ComboText(combo, 11);
  EXPECT_EQ(ComboText(combo, 12).rfind("Player ", 0), std::string::npos) << ComboText(combo, 12);
  EXPECT_FALSE(ComboText(combo, 13).empty());

  // The bars start disabled.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(EditorToolbar().m_hWnd, kIdToolbarGrid)));

  session.Stop();
  EXPECT_EQ(EditorMainWindow(), nullptr);
  EXPECT_EQ(EditorStatusBar().m_hWnd, nullptr);
  EXPECT_EQ(EditorRenderWnd().m_pDevice, nullptr);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kEditorRegistryKey, 0, KEY_READ, &key), static_cast<LONG>(ERROR_SUCCESS));
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "Settings", nullptr, nullptr, nullptr, &size), static_cast<LONG>(ERROR_SUCCESS));
  EXPECT_GT(size, 0u);
  RegCloseKey(key);
}

// The distance table's roots read the square-root table: a start that made
// them the other way round left every distance a power of two (as the first
// start of a process, run alone, shows).
TEST(EditorStartup, TheDistanceTableHoldsTheDistancesOfItsCells) {
  CEditorSession session;
  ASSERT_TRUE(session.Start());
  const struct {
    int dx, dy;
  } cases[] = {{3, 4}, {1, 1}, {5, 12}, {1000, 7}, {1023, 1023}};
  for (const auto& c : cases) {
    const double exact = std::sqrt(static_cast<double>(c.dx) * c.dx + static_cast<double>(c.dy) * c.dy);
    EXPECT_NEAR(g_DistanceTable[c.dy * kDistanceTableSide + c.dx], exact, exact * 1e-4) << c.dx << ", " << c.dy;
  }
  EXPECT_EQ(g_DistanceTable[0], FastSqrt(0.0f));
  session.Stop();
}

TEST(EditorStartup, TheLoopRendersTheOpenDocumentWhenIdleAndQuitEndsIt) {
  CEditorSession session;
  ASSERT_TRUE(session.Start());
  ASSERT_TRUE(XxxFailed(EditorNewScenario(64, 64, 0, 0, 0)) == false) << session.boxes.size();
  ASSERT_NE(g_pActiveDocument, nullptr);
  EXPECT_EQ(g_pActiveDocument->mainWindow, EditorMainWindow());
  char title[128] = {};
  GetWindowTextA(EditorMainWindow(), title, sizeof(title));
  EXPECT_STREQ(title, "Untitled.scn - Morventa Scenario Editor");
  const unsigned before = g_uEditorIdleRenders;
  EXPECT_TRUE(session.RunUntilIdle(2));
  EXPECT_EQ(g_uEditorIdleRenders, before + 2);

  // Closing the main window with unsaved changes asks; Cancel keeps the
  // editor running, No lets it quit.
  g_pActiveDocument->MarkModified();
  session.boxAnswers = {IDCANCEL};
  SendMessageA(EditorMainWindow(), WM_CLOSE, 0, 0);
  ASSERT_EQ(session.boxes.size(), 1u);
  EXPECT_EQ(session.boxes[0].text, "Save changes?");
  EXPECT_TRUE(session.RunUntilIdle(1));
  EXPECT_NE(g_pActiveDocument, nullptr);
  session.boxAnswers = {IDNO};
  SendMessageA(EditorMainWindow(), WM_CLOSE, 0, 0);
  EXPECT_EQ(g_pActiveDocument, nullptr);
  EXPECT_FALSE(session.RunUntilIdle(1));
}

TEST(EditorStartup, QuitWithoutADocumentPostsTheQuitAtOnce) {
  CEditorSession session;
  ASSERT_TRUE(session.Start());
  EditorQuit();
  EXPECT_TRUE(session.boxes.empty());
  EXPECT_FALSE(session.RunUntilIdle(1));
}

// The status bar's message and polygon fields keep their places of the
// layout while the camera buttons at the bar's right end leave them room,
// stand left of the buttons in a narrow bar and go back when it grows.
TEST(EditorStartup, TheStatusFieldsMakeRoomForTheCameraButtonsAndGoBack) {
  CEditorSession session;
  ASSERT_TRUE(session.Start());
  HWND main = EditorMainWindow();
  HWND bar = EditorStatusBar().m_hWnd;
  ASSERT_NE(bar, nullptr);
  const auto leftOf = [bar](int id) {
    RECT r = WindowOf(GetDlgItem(bar, id));
    POINT at{r.left, r.top};
    ScreenToClient(bar, &at);
    return at.x;
  };
  const int wideMessage = leftOf(122);
  const int widePolygons = leftOf(128);
  ShowWindow(main, SW_SHOWNORMAL);
  ASSERT_EQ(Width(WindowOf(main)), 620);
  const int buttons = leftOf(115);
  EXPECT_LE(leftOf(128) + Width(WindowOf(GetDlgItem(bar, 128))), buttons - 4);
  EXPECT_LT(leftOf(128), widePolygons);
  ShowWindow(main, SW_SHOWMAXIMIZED);
  EXPECT_EQ(leftOf(122), wideMessage);
  EXPECT_EQ(leftOf(128), widePolygons);
  EXPECT_GT(leftOf(115), buttons);
}

TEST(EditorStartup, TheMainWindowKeepsItsSmallestSizeAndCopiesItsTitle) {
  CEditorSession session;
  ASSERT_TRUE(session.Start());
  HWND main = EditorMainWindow();
  const struct {
    WPARAM edge;
    RECT in;
    RECT out;
  } cases[] = {
      {WMSZ_BOTTOMRIGHT, {10, 20, 110, 120}, {10, 20, 630, 470}},
      {WMSZ_TOPLEFT, {10, 20, 300, 200}, {-320, -250, 300, 200}},
      {WMSZ_TOPLEFT, {10, 20, 700, 500}, {10, 20, 700, 500}},
      {WMSZ_RIGHT, {0, 0, 619, 449}, {0, 0, 620, 450}},
      {WMSZ_RIGHT, {0, 0, 620, 450}, {0, 0, 620, 450}},
      {WMSZ_LEFT, {0, 0, 900, 800}, {0, 0, 900, 800}},
  };
  for (const auto& c : cases) {
    RECT rect = c.in;
    EXPECT_EQ(SendMessageA(main, WM_SIZING, c.edge, reinterpret_cast<LPARAM>(&rect)), TRUE);
    EXPECT_EQ(rect.left, c.out.left);
    EXPECT_EQ(rect.top, c.out.top);
    EXPECT_EQ(rect.right, c.out.right);
    EXPECT_EQ(rect.bottom, c.out.bottom);
  }
  // The private title message: at most wParam characters with the zero,
  // and the title's length plus one.
  const std::string title = kEditorTitle;
  char buffer[64];
  std::memset(buffer, 'x', sizeof(buffer));
  EXPECT_EQ(SendMessageA(main, kEditorGetTitleMessage, 5, reinterpret_cast<LPARAM>(buffer)),
            static_cast<LRESULT>(title.size() + 1));
  EXPECT_STREQ(buffer, "Morv");
  EXPECT_EQ(buffer[5], 'x');
  EXPECT_EQ(SendMessageA(main, kEditorGetTitleMessage, sizeof(buffer), reinterpret_cast<LPARAM>(buffer)),
            static_cast<LRESULT>(title.size() + 1));
  EXPECT_EQ(std::string(buffer), title);
}

TEST(EditorStartup, TheCameraLocksAreNeverOnTogether) {
  CEditorSession session;
  ASSERT_TRUE(session.Start());
  HWND bar = EditorStatusBar().m_hWnd;
  EditorStatusBar().Enable(true);
  CheckDlgButton(bar, kIdLockCameraRotation, BST_CHECKED);
  SendMessageA(bar, WM_COMMAND, kIdLockCameraRotation, 0);
  EXPECT_EQ(EditorSetting(40, 10, 20)->number, 1u);
  CheckDlgButton(bar, kIdLockCameraAngle, BST_CHECKED);
  SendMessageA(bar, WM_COMMAND, kIdLockCameraAngle, 0);
  EXPECT_EQ(IsDlgButtonChecked(bar, kIdLockCameraRotation), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(EditorSetting(40, 10, 10)->number, 1u);
  EXPECT_EQ(EditorSetting(40, 10, 20)->number, 0u);
  // Switching a lock off leaves the other as it is.
  CheckDlgButton(bar, kIdLockCameraAngle, BST_UNCHECKED);
  SendMessageA(bar, WM_COMMAND, kIdLockCameraAngle, 0);
  EXPECT_EQ(EditorSetting(40, 10, 10)->number, 0u);
  EXPECT_EQ(EditorSetting(40, 10, 20)->number, 0u);
}

TEST(EditorStartup, ATimedMessageLastsItsDurationFromItsFirstDisplay) {
  CEditorSession session;
  ASSERT_TRUE(session.Start());
  CStatusBarWnd& bar = EditorStatusBar();
  SetStatusTextF(2000, "First %d", 1);
  session.Advance(500);  // (not shown yet: the clock starts at the display)
  bar.UpdateMessage();
  EXPECT_EQ(StatusFieldText(kIdStatusMessage), "First 1");
  session.Advance(1999);
  bar.UpdateMessage();
  EXPECT_EQ(StatusFieldText(kIdStatusMessage), "First 1");
  session.Advance(1);
  bar.UpdateMessage();
  EXPECT_EQ(StatusFieldText(kIdStatusMessage), "");
  // A second message within the time replaces the first and restarts.
  SetStatusTextF(2000, "A");
  bar.UpdateMessage();
  session.Advance(1500);
  SetStatusTextF(2000, "B");
  bar.UpdateMessage();
  EXPECT_EQ(StatusFieldText(kIdStatusMessage), "B");
  session.Advance(1999);
  bar.UpdateMessage();
  EXPECT_EQ(StatusFieldText(kIdStatusMessage), "B");
  session.Advance(1);
  bar.UpdateMessage();
  EXPECT_EQ(StatusFieldText(kIdStatusMessage), "");
  // At most 256 characters.
  SetStatusTextF(1000, "%s", std::string(300, 'm').c_str());
  bar.UpdateMessage();
  EXPECT_EQ(StatusFieldText(kIdStatusMessage).size(), 255u);
  // A field: formatted, and cleared without a format.
  SetStatusField(kIdStatusCursorCell, "%d, %d", 3, 4);
  EXPECT_EQ(StatusFieldText(kIdStatusCursorCell), "3, 4");
  SetStatusField(kIdStatusCursorCell, nullptr);
  EXPECT_EQ(StatusFieldText(kIdStatusCursorCell), "");
}

TEST(EditorStartup, BarsFollowTheirFlagsAndCommandsReachTheirButtons) {
  CEditorSession session;
  ASSERT_TRUE(session.Start());
  HWND main = EditorMainWindow();
  SetEditorBarShown(kBarMinimap, false);
  EditorShowBars();
  RECT toolbar;
  GetToolbarRect(&toolbar);
  EXPECT_EQ(toolbar.right, ClientOf(main).right);
  EXPECT_EQ(Width(WindowOf(EditorToolbar().m_hWnd)), Width(ClientOf(main)));
  // The View command of the status bar hides it; the view area grows.
  RECT before;
  GetViewArea(&before);
  SendMessageA(main, WM_COMMAND, 10, 0);
  EXPECT_FALSE(EditorBarShown(kBarStatusBar));
  EXPECT_FALSE(IsWindowVisible(EditorStatusBar().m_hWnd));
  RECT after;
  GetViewArea(&after);
  EXPECT_EQ(after.bottom, ClientOf(main).bottom);
  EXPECT_GT(after.bottom, before.bottom);

  // EnableCommand: the toolbar button and the main menu's item.
  HWND undo = GetDlgItem(EditorToolbar().m_hWnd, 40009);
  ASSERT_NE(undo, nullptr);
  EnableCommand(40009, true);
  EXPECT_TRUE(IsWindowEnabled(undo));
  EnableCommand(40009, false);
  EXPECT_FALSE(IsWindowEnabled(undo));
  SendMessageA(main, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(main)), 0);
  HMENU file = GetSubMenu(GetMenu(main), 0);
  ASSERT_NE(file, nullptr);
  EnableCommand(40000, false);
  EXPECT_NE(GetMenuState(file, 40000, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EnableCommand(40000, true);
  EXPECT_EQ(GetMenuState(file, 40000, MF_BYCOMMAND) & MF_GRAYED, 0u);
  // The mode buttons are always checked by the call; the grid follows it.
  CheckToolbarButton(102, false);
  EXPECT_TRUE(ToolbarButtonChecked(102));
  CheckToolbarButton(kIdToolbarGrid, true);
  EXPECT_TRUE(ToolbarButtonChecked(kIdToolbarGrid));
  CheckToolbarButton(kIdToolbarGrid, false);
  EXPECT_FALSE(ToolbarButtonChecked(kIdToolbarGrid));
}

// Each start-up failure, forced in turn, ends through the stop with its
// code, and leaves nothing behind for the next start.
TEST(EditorStartup, AFailedStartEndsThroughTheStopWithItsCode) {
  {
    CEditorSession session;
    WNDCLASSA taken{};
    taken.lpfnWndProc = DefWindowProcA;
    taken.lpszClassName = "Statusbar";
    ASSERT_NE(RegisterClassA(&taken), 0);
    EXPECT_FALSE(session.Start());
    UnregisterClassA("Statusbar", nullptr);
    ASSERT_EQ(session.failures.size(), 1u);
    EXPECT_EQ(session.failures[0], 0x80070000u | 1410u);  // the class exists already
  }
  {
    CEditorSession session;
    SetEditorDataFolderArgument((session.Folder() + "/no-data/").c_str());
    EXPECT_FALSE(session.Start());
    ASSERT_EQ(session.failures.size(), 1u);
    EXPECT_TRUE(XxxFailed(session.failures[0]));
  }
  {
    CEditorSession session;
    WXTestFailStartupAt(WX_STEP_BUTTON_CLASS, 0);
    EXPECT_FALSE(session.Start());
    WXTestFailStartupAt(WX_STEP_NONE, 0);
    ASSERT_EQ(session.failures.size(), 1u);
    EXPECT_EQ(session.failures[0], WX_E_FAIL);
  }
  {
    CEditorSession session;
    HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(kEditorToolbarDialog), RT_DIALOG);
    ASSERT_NE(resource, nullptr);
    const void* bytes = LockResource(LoadResource(nullptr, resource));
    const DWORD size = SizeofResource(nullptr, resource);
    XxxUnregisterResource(RT_DIALOG_ID, kEditorToolbarDialog);
    EXPECT_FALSE(session.Start());
    XxxRegisterResource(RT_DIALOG_ID, kEditorToolbarDialog, bytes, size);
    ASSERT_EQ(session.failures.size(), 1u);
    EXPECT_TRUE(XxxFailed(session.failures[0]));
  }
  {
    // The 3-D device cannot be made.
    CEditorSession session;
    XxxD3DNullFailCall("IDirect3D9::CreateDevice", 1, static_cast<HRESULT>(0x8876086Au));
    EXPECT_FALSE(session.Start());
    XxxD3DNullRestoreDefaults();
    EXPECT_EQ(EditorRenderWnd().m_pDevice, nullptr);
    ASSERT_EQ(session.failures.size(), 1u);
    EXPECT_TRUE(XxxFailed(session.failures[0]));
  }
}

TEST(EditorStartup, AStartupCallWithoutALastErrorReportsAFailure) {
  SetLastError(0);
  EXPECT_EQ(EditorLastErrorCode(), 0x80004005u);
  SetLastError(5);
  EXPECT_EQ(EditorLastErrorCode(), 0x80070005u);
  SetLastError(0x80048009u);
  EXPECT_EQ(EditorLastErrorCode(), 0x80048009u);
  SetLastError(0);
}

TEST(EditorStartup, TheCommandLinesScenarioOpensInsteadOfTheStartupAction) {
  CEditorSession session;
  const fs::path folder = fs::path(session.Folder()) / "a b";
  fs::create_directories(folder);
  std::ofstream(folder / "x.scn") << "not a package";
  const std::string line = "\"" + (folder / "x.scn").string() + "\" -x";
  ASSERT_TRUE(session.Start(line.c_str()));
  // The file is no scenario: the open shows the code's text, and the
  // editor runs on.
  ASSERT_EQ(session.boxes.size(), 1u);
  EXPECT_EQ(session.boxes[0].caption, "Morventa Scenario Editor");
  EXPECT_EQ(g_pActiveDocument, nullptr);
  EXPECT_TRUE(session.RunUntilIdle(1));
}

TEST(EditorStartup, TheLastScenarioIsNotReopenedAfterACrashWhileReopening) {
  CEditorSession session;
  const fs::path scenario = fs::path(session.Folder()) / "last.scn";
  std::ofstream(scenario) << "not a package";
  // The settings of an earlier run: start-up action 3, the reopen flag, and
  // the last scenario in the recent list.
  EditorLoadSettings((std::string(VORNA_BUILD_DIR) + "/data/").c_str());
  EditorSetting(30, 41)->number = 3;
  EditorSetting(30, 60)->number = 1;
  std::snprintf(g_RecentFiles[0], sizeof(g_RecentFiles[0]), "%s", scenario.string().c_str());
  EditorSaveSettings();
  EditorSetDiedMarker(true);
  ASSERT_TRUE(session.Start());
  EXPECT_TRUE(session.boxes.empty()) << session.boxes[0].text;
  EXPECT_FALSE(EditorDiedMarkerPresent());
  EXPECT_STREQ(g_RecentFiles[0], scenario.string().c_str());
  session.Stop();
  // Without the marker the next start reopens it (and, as it is no
  // scenario, removes it from the list).
  CEditorSession next;
  EditorLoadSettings((std::string(VORNA_BUILD_DIR) + "/data/").c_str());
  EditorSetting(30, 41)->number = 3;
  EditorSetting(30, 60)->number = 1;
  std::snprintf(g_RecentFiles[0], sizeof(g_RecentFiles[0]), "%s", scenario.string().c_str());
  EditorSaveSettings();
  ASSERT_TRUE(next.Start());
  ASSERT_EQ(next.boxes.size(), 1u);
  EXPECT_EQ(g_RecentFiles[0][0], 0);
  EXPECT_FALSE(EditorDiedMarkerPresent());
}

TEST(EditorStartup, AHandedOverCommandLineMustNameAScenarioFile) {
  CEditorSession session;
  const fs::path folder = fs::path(session.Folder()) / "a b";
  fs::create_directories(folder / "dir.scn");
  std::ofstream(folder / "x.scn") << "x";
  std::ofstream(folder / "y.txt") << "y";
  const std::string file = (folder / "x.scn").string();
  const struct {
    std::string text;
    bool accepted;
  } cases[] = {
      {"\"" + file + "\"", true},
      {"-data /d \"" + file + "\" -x", true},
      {std::string("\"" + file + "\"") + '\0', true},
      {"\"" + (folder / "dir.scn").string() + "\"", false},
      {"\"" + (folder / "y.txt").string() + "\"", false},
      {"\"" + (folder / "none.scn").string() + "\"", false},
      {file, false},  // unquoted: from the blank inside the path
      {"", false},
  };
  for (const auto& c : cases) {
    std::string path;
    EXPECT_EQ(EditorCheckHandedOver(reinterpret_cast<const BYTE*>(c.text.data()), c.text.size(), &path), c.accepted)
        << c.text;
    if (c.accepted) {
      EXPECT_EQ(path, file);
    }
  }
  // The record limit, at the limit and one past it.
  std::string big = "\"" + file + "\"";
  big.resize(kXxxOutsideCopyDataLimit, ' ');
  std::string path;
  EXPECT_TRUE(EditorCheckHandedOver(reinterpret_cast<const BYTE*>(big.data()), big.size(), &path));
  big.push_back(' ');
  EXPECT_FALSE(EditorCheckHandedOver(reinterpret_cast<const BYTE*>(big.data()), big.size(), &path));
}

// The listening side: a peer of another user and a record over the limit
// are turned away unanswered; a good record is handed to the editor.
TEST(EditorStartup, TheListenerRefusesOtherUsersAndOversizedRecords) {
  CEditorSession session;
  ASSERT_TRUE(EditorSingleInstanceCheck(kEditorMainClass, ""));
  const std::string socketPath = XxxOutsideWindowPath(kEditorMainClass);
  struct stat info;
  ASSERT_EQ(lstat(socketPath.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::size_t logBefore = EditorHandOverLog().size();

  auto sendText = [](const std::string& text) {
    HWND window = FindWindowA(kEditorMainClass, nullptr);
    COPYDATASTRUCT data{kEditorCommandLineTag, static_cast<DWORD>(text.size()), const_cast<char*>(text.data())};
    return window != nullptr ? XxxSendOutsideCopyData(window, 0, &data) : -1;
  };
  auto pollWhile = [](std::thread& sender) {
    for (int i = 0; i < 400; ++i) {
      EditorPollHandOver();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    sender.join();
  };

  XxxSetOutsidePeerUidForTests(static_cast<long>(geteuid()) + 1);
  LRESULT answer = -2;
  std::thread other([&] { answer = sendText("\"/none.scn\""); });
  pollWhile(other);
  XxxSetOutsidePeerUidForTests(-1);
  EXPECT_EQ(answer, 0);
  EXPECT_NE(EditorHandOverLog().find("another user", logBefore), std::string::npos) << EditorHandOverLog();

  // A raw peer announcing 2 MiB.
  std::thread big([&] {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
      const BYTE head[8] = {0xDE, 0xFA, 0x68, 0x24, 0x00, 0x00, 0x20, 0x00};
      send(fd, head, sizeof(head), MSG_NOSIGNAL);
    }
    close(fd);
  });
  pollWhile(big);
  EXPECT_NE(EditorHandOverLog().find("over the limit", logBefore), std::string::npos) << EditorHandOverLog();

  // A command line that names no scenario file is answered 0.
  std::thread none([&] { answer = sendText("-x"); });
  pollWhile(none);
  EXPECT_EQ(answer, 0);
  EXPECT_NE(EditorHandOverLog().find("names no scenario file", logBefore), std::string::npos);
  EditorReleaseSingleInstance();
  EXPECT_NE(lstat(socketPath.c_str(), &info), 0);
}

}  // namespace

namespace {

TEST(EditorStartup, ANewScenarioIsSavedClosedAndOpenedAgainInTheRunningEditor) {
  CEditorSession session;
  ASSERT_TRUE(session.Start());
  CSavePathShell shell;
  SetEditorDocumentShell(&shell);
  DWORD kinds[14];
  ASSERT_FALSE(XxxFailed(EditorNewScenario(48, 40, 0, 0, 0)));
  for (int i = 0; i < 14; ++i) kinds[i] = CPlayer::Get(i)->ScenarioDefinition().dwType;
  CPlayer::Get(0)->ScenarioDefinition().dwType = kEditorUserKindA;
  const std::string path = session.Folder() + "/Documents/saved.scn";
  fs::create_directories(session.Folder() + "/Documents");
  shell.path = path;
  EXPECT_TRUE(EditorSaveActive(true));
  char title[128] = {};
  GetWindowTextA(EditorMainWindow(), title, sizeof(title));
  EXPECT_NE(std::string(title).find("saved.scn"), std::string::npos) << title;
  EXPECT_EQ(std::string(title).find(" *"), std::string::npos) << title;
  std::ifstream first(path, std::ios::binary);
  const std::string savedBytes((std::istreambuf_iterator<char>(first)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(savedBytes.empty());
  // Closed through the menu command, then opened from its path.
  SendMessageA(EditorMainWindow(), WM_COMMAND, 40019, 0);
  EXPECT_EQ(g_pActiveDocument, nullptr);
  ASSERT_EQ(EditorOpenScenario(path.c_str()), 0) << (session.boxes.empty() ? "" : session.boxes.back().text);
  ASSERT_NE(g_pActiveDocument, nullptr);
  ASSERT_EQ(g_pActiveDocument->GetMapCount(), 1);
  EXPECT_EQ(g_pActiveDocument->GetMap(0)->m_iWidth, 48);
  EXPECT_EQ(g_pActiveDocument->GetMap(0)->m_iHeight, 40);
  EXPECT_TRUE(session.RunUntilIdle(1));
  EXPECT_TRUE(session.boxes.empty()) << session.boxes[0].text;
  for (int i = 0; i < 14; ++i) CPlayer::Get(i)->ScenarioDefinition().dwType = kinds[i];
  SetEditorDocumentShell(nullptr);
}

}  // namespace
