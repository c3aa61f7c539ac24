/*
 * Brings the editor up, runs its message loop and takes it down again, and passes a second start's
 * command line to the editor already running. EditorRun takes the instance lock, then
 * EditorStartup walks the window list twice, Create first and PostCreate after, and
 * EditorPumpMessages repeats passes until a quit message arrives. The settings are then saved and
 * the main window's Destroy releases what its Create made. That Create is strictly ordered, since
 * its later steps read the folders, console and game data set up by earlier ones. Window handles,
 * the lock and the listener are kept in file-wide variables shared by these functions.
 */
#include "editor/shell/EditorStartup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/controlkit/BoundControls.h"
#include "core/controlkit/ControlKit.h"
#include "core/controlkit/OwnerDrawnMenus.h"
#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "core/memory/MemoryControl.h"
#include "core/system/CoreLocking.h"
#include "core/system/MeasureSystem.h"
#include "core/system/XxxSystem.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/data/EditorPlayers.h"
#include "editor/data/EditorRegistrations.h"
#include "editor/shell/EditorCommandLine.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorKeyBindings.h"
#include "editor/shell/EditorMain.h"
#include "editor/shell/EditorSettings.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/EditorTriggerFiles.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWorldSetup.h"
#include "editor/tools/TerrainShapes.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3Display.h"
#include "files/AtomicFile.h"
#include "files/Console.h"
#include "files/ErrorMessageTable.h"
#include "files/XxxLanguage.h"
#include "game/players/Player.h"
#include "game/players/PlayerSession.h"
#include "gamedata/tables/ColorTable.h"
#include "gamedata/tables/GameData.h"
#include "world/map/MapGameDataTables.h"
#include "platform/mfc/MfcApp.h"
#include "platform/win32/Win32Bitmaps.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32InstanceLock.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32OutsideWindows.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32ProcessSignals.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32SystemInfo.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "world/entities/EntityTypes.h"
#include "world/math/FastMath.h"

// Follows WM_ACTIVATEAPP. While it is false the loop sleeps 50 ms after each pass, so an editor in
// the background makes at most about 20 passes a second.
bool g_bEditorAppActive = false;
// Counts the passes that redrew an active document; EditorStartup sets it back to 0.
unsigned g_uEditorIdleRenders = 0;

namespace {

HMENU g_hEditorContextMenu = nullptr;
HINSTANCE g_hInstance = nullptr;
std::string g_strCommandLine;
DWORD g_dwStartTick = 0;
HMENU g_hMainMenu = nullptr;
// The hidden owner of the visible loading window. Destroying an owner destroys the windows it
// owns, so this is the only one of the two handles that DestroyLoadingWindow destroys.
HWND g_hLoadingOwner = nullptr;
HWND g_hLoadingWindow = nullptr;
HBITMAP g_hLoadingPicture = nullptr;
HWND g_hToolTips = nullptr;
UINT g_uClipboardFormat = 0;
int g_iInstanceLock = -1;
// Stays at -1 while nothing listens; EditorPollHandOver polls only from 0 up.
int g_iListener = -1;
std::string g_strHandOverLog;
std::string g_strDataFolderArgument;

// Despite the name, this class is registered with DefWindowProcA, so its window is a plain
// container with no MDI behaviour of its own.
constexpr char kMdiClientClass[] = "EditorMDIClient";
// Slots 0 to 11 are listed by number and colour, slots 12 and 13 by name.
constexpr int kPlayerComboEntries = 14;

// The number of a settings row, with 0 for a row that does not exist. A caller cannot tell a
// missing row from a stored 0, so 0 has to be a harmless answer wherever this is used.
DWORD Setting(std::uint32_t block, std::uint32_t tag, std::uint32_t inner = 0) {
  const SSettingValue* value = EditorSetting(block, tag, inner);
  return value != nullptr ? value->number : 0;
}

// A start-up call that failed: its code to the stop.
bool FailedWith(DWORD code) {
  // The fixed false lets a caller report and leave in a single return statement.
  EditorStartupFailed(code);
  return false;
}

// Reads the last error at once, so call it straight after the Win32 call that failed, before
// another call can overwrite the code.
bool FailedWin32() { return FailedWith(EditorLastErrorCode()); }

// The fast math tables, then the distance table, whose roots read them. Both
// hold the same values at every start: a process that starts the editor
// again keeps them.
void MakeMathTables() {
  // A function-local static is initialised once per process, so the lambda runs on the first call
  // and later calls do nothing.
  static const bool made = [] {
    InitFastMathTables();
    InitDistanceTable();
    return true;
  }();
  (void)made;
}

// Without a picture WM_PAINT falls through to DefWindowProcA, which still validates the window. A
// paint message that nobody validates would come back again and again.
LRESULT LoadingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT && g_hLoadingPicture != nullptr) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, g_hLoadingPicture);
    BitBlt(dc, 0, 0, kEditorLoadingWidth, kEditorLoadingHeight, source, 0, 0, SRCCOPY);
    // The DC gets its own bitmap back before it is deleted, so the picture is no longer selected
    // anywhere and DestroyLoadingWindow can delete it.
    SelectObject(source, old);
    DeleteDC(source);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// May be called repeatedly: PostCreate, EditorCloseLoadingWindow and the teardown all come here,
// and the handles are null after the first time. The windows go before the picture because
// LoadingProc paints from it.
void DestroyLoadingWindow() {
  if (g_hLoadingOwner != nullptr) DestroyWindow(g_hLoadingOwner);
  g_hLoadingOwner = nullptr;
  g_hLoadingWindow = nullptr;
  if (g_hLoadingPicture != nullptr) DeleteObject(g_hLoadingPicture);
  g_hLoadingPicture = nullptr;
}

bool CheckSystem() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof(version);
  if (!GetVersionExA(&version)) return FailedWin32();
  // On the 9x line the minor version must not be 0, so 4.0 is refused and 4.10 passes. On the NT
  // line the major version decides: 4.0 is refused, 5.0 and later pass.
  const bool supported = (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && version.dwMinorVersion != 0) ||
                         (version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 5);
  if (!supported) return FailedWith(kEditorUnsupportedSystem);
  if (GetSystemMetrics(SM_CLEANBOOT) != 0) return FailedWith(kEditorSafeMode);
  HDC screen = GetDC(nullptr);
  // A missing screen DC counts as 0 bits and so ends in the refusal below. Depths of 15, 16, 24
  // and 32 pass, 8 does not.
  const int bits = screen != nullptr ? GetDeviceCaps(screen, BITSPIXEL) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  if (bits < 15) return FailedWith(kEditorTooFewColours);
  return true;
}

bool ShowLoadingWindow() {
  // A picture that fails to load does not stop the start; the window then simply shows without it.
  g_hLoadingPicture = LoadBitmapA(g_hInstance, MAKEINTRESOURCEA(kEditorLoadingPicture));
  WNDCLASSA cls{};
  cls.lpfnWndProc = LoadingProc;
  cls.hInstance = g_hInstance;
  cls.hCursor = LoadCursorA(nullptr, IDC_WAIT);
  cls.lpszClassName = kEditorLoadingClass;
  if (RegisterClassA(&cls) == 0) return FailedWin32();
  const int x = (GetSystemMetrics(SM_CXSCREEN) - kEditorLoadingWidth) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - kEditorLoadingHeight) / 2;
  // Made without WS_VISIBLE and never shown. Because the visible window is owned by it, the
  // loading window gets no taskbar button.
  g_hLoadingOwner = CreateWindowExA(0, kEditorLoadingClass, kEditorTitle, WS_POPUP, x, y, kEditorLoadingWidth,
                                    kEditorLoadingHeight, nullptr, nullptr, g_hInstance, nullptr);
  if (g_hLoadingOwner == nullptr) return FailedWin32();
  g_hLoadingWindow = CreateWindowExA(0, kEditorLoadingClass, kEditorTitle, WS_POPUP | WS_VISIBLE, x, y,
                                     kEditorLoadingWidth, kEditorLoadingHeight, g_hLoadingOwner, nullptr, g_hInstance,
                                     nullptr);
  if (g_hLoadingWindow == nullptr) return FailedWin32();
  // Sends the paint message directly. The message loop does not run until start-up is over, so a
  // posted paint would come too late.
  UpdateWindow(g_hLoadingWindow);
  return true;
}

// The checked command line opens through the normal flow (the open
// document is asked about its changes first).
void OpenHandedOver(const BYTE* bytes, std::size_t size) {
  EditorOpenCommandLine(reinterpret_cast<const char*>(bytes), size);
}

// Answers 1 once the record has passed both checks, whatever the opening itself then comes to. A
// refusal answers 0, adds a line to the hand-over log and leaves the windows alone.
LRESULT ReceiveHandOver(void* /*context*/, DWORD tag, const BYTE* bytes, DWORD size) {
  if (tag != kEditorCommandLineTag) {
    g_strHandOverLog += "refused: a record of another kind\n";
    return 0;
  }
  std::string path;
  if (!EditorCheckHandedOver(bytes, size, &path)) {
    g_strHandOverLog += "refused: the command line names no scenario file\n";
    std::fprintf(stderr, "%s: a handed-over command line names no scenario file; nothing opened\n", kEditorShortName);
    return 0;
  }
  if (HWND main = EditorMainWindow()) {
    // SetForegroundWindow does not restore a minimised window, so that is done first. Both happen
    // before the opening, so that a question about unsaved changes appears in front of the user.
    if (IsIconic(main)) ShowWindow(main, SW_RESTORE);
    SetForegroundWindow(main);
  }
  OpenHandedOver(bytes, size);
  return 1;
}

// Reason 1 is a peer of another user and 2 a record over the limit; any other value is logged as a
// cut record.
void RefuseHandOver(void* /*context*/, int reason) {
  const char* what = reason == 1 ? "a peer of another user" : reason == 2 ? "a record over the limit" : "a cut record";
  g_strHandOverLog += std::string("refused: ") + what + "\n";
  std::fprintf(stderr, "%s: a hand-over was refused (%s)\n", kEditorShortName, what);
}

void Dispatch(MSG& message) {
  // A message whose window has a parent other than the main or render window is offered to
  // IsDialogMessageA first, which gives modeless dialogs their Tab, arrow and Enter keys. A
  // message it takes has been fully processed and must not be dispatched again. Children of the
  // two excluded windows get their keys unfiltered.
  HWND parent = message.hwnd != nullptr ? GetParent(message.hwnd) : nullptr;
  if (parent != nullptr && parent != EditorMainWindow() && parent != EditorRenderWnd().m_hWnd &&
      IsDialogMessageA(parent, &message))
    return;
  TranslateMessage(&message);
  DispatchMessageA(&message);
}

}  // namespace

HWND EditorLoadingWindow() { return g_hLoadingWindow; }
void EditorCloseLoadingWindow() { DestroyLoadingWindow(); }
HMENU EditorContextMenu() { return g_hEditorContextMenu; }
HMENU EditorMainMenu() { return g_hMainMenu; }
HWND EditorToolTipWindow() { return g_hToolTips; }
// Null clears the argument. Call it before EditorStartup, because the main window's Create hands
// the folder to EditorLoadSettings, with an empty one passed on as null.
void SetEditorDataFolderArgument(const char* folder) { g_strDataFolderArgument = folder != nullptr ? folder : ""; }
const std::string& EditorHandOverLog() { return g_strHandOverLog; }

// ---------------------------------------------------------------------------
// The main window object

bool CEditorMainWnd::Create() {
  // Cleared so that the same object can be created again after a teardown. If CheckSystem fails,
  // m_bCreated is still unset and Destroy has nothing to do.
  m_bDestroyed = false;
  if (!CheckSystem()) return false;
  // From here the teardown releases whatever was made.
  m_bCreated = true;
  g_uClipboardFormat = RegisterClipboardFormatA(kEditorClipboardFormat);
  if (!ShowLoadingWindow()) return false;
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), 0xFF};
  InitCommonControlsEx(&controls);
  // Must come before the scripts and the game data: loading the settings settles the folders, and
  // both of them read g_EditorFolders.
  EditorLoadSettings(g_strDataFolderArgument.empty() ? nullptr : g_strDataFolderArgument.c_str());
  EditorExecConfigScripts();
  // EditorExecConfigScripts returns nothing, so a missing console is the sign that it failed. It
  // has already reported the code itself.
  if (g_pConsole == nullptr) return false;
  CreateMeasureSystem();
  MakeMathTables();
  InitEditorGameDataServices();
  DWORD code = XxxStartUpGameData(g_EditorFolders.data, XXX_LANG_ENGLISH_US);
  // The entity types become the global table the editor world copies.
  if (!XxxFailed(code)) code = StartGameEntityTypes(g_GameData);
  if (XxxFailed(code)) return FailedWith(code);
  BuildTerrainShapeTable();
  InstallMapGameDataOfGame();
  if (const DWORD world = static_cast<DWORD>(EditorSetupWorld()); XxxFailed(world)) return FailedWith(world);
  code = WXInit(kEditorMenuStrip, 16, 16, 15, kEditorButtonStrip, 16, 16, 16, nullptr);
  if (XxxFailed(code)) return FailedWith(code);
  WNDCLASSA cls{};
  cls.lpfnWndProc = EditorWndProc;
  cls.hInstance = g_hInstance;
  cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  cls.lpszMenuName = MAKEINTRESOURCEA(kEditorMainMenu);
  cls.lpszClassName = kEditorMainClass;
  if (RegisterClassA(&cls) == 0) return FailedWin32();
  // Created without WS_VISIBLE; the window stays hidden until PostCreate has restored its
  // placement.
  m_hWnd = CreateWindowExA(0, kEditorMainClass, kEditorTitle,
                           WS_CLIPCHILDREN | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CAPTION,
                           CW_USEDEFAULT, CW_USEDEFAULT, kEditorMinWindowWidth, kEditorMinWindowHeight, nullptr, nullptr,
                           g_hInstance, nullptr);
  if (m_hWnd == nullptr) return FailedWin32();
  g_hMainMenu = GetMenu(m_hWnd);
  // The class names the menu, so the window normally has it already; loading and attaching it by
  // hand is the fallback.
  if (g_hMainMenu == nullptr) {
    g_hMainMenu = LoadMenuA(g_hInstance, MAKEINTRESOURCEA(kEditorMainMenu));
    if (g_hMainMenu == nullptr) return FailedWin32();
    SetMenu(m_hWnd, g_hMainMenu);
  }
  g_hEditorContextMenu = LoadMenuA(g_hInstance, MAKEINTRESOURCEA(kEditorContextMenu));
  if (g_hEditorContextMenu == nullptr) return FailedWin32();
  SetEnableCommandHook(EditorEnableCommand, nullptr);
  UpdateControls();
  // Loaded settings may give two bindings the same modifiers and key. The one earlier in the table
  // keeps them, the later one is cleared.
  DropDuplicateKeyBindings();
  // The players' default names (the neutral slots', "Player n") are texts
  // of the game data's master table, as the game's table takes them.
  g_PlayerSession.pTexts = &g_GameData.GetMasterTexts();
  InitPlayerTable();
  CPlayer::SetMaxNumNormalPlayers(kPlayerNormalCount);
  return true;
}

// Runs in the second walk of the window list, when every Create has succeeded, so the toolbar can
// be filled and the other windows laid out. The loading window goes before the main window is
// shown.
void CEditorMainWnd::PostCreate() {
  HWND combo = EditorToolbar().m_hWnd != nullptr ? GetDlgItem(EditorToolbar().m_hWnd, kIdPlayerSelector) : nullptr;
  if (combo != nullptr) {
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (int slot = 0; slot < kPlayerComboEntries; ++slot) {
      const CPlayer& player = CPlayer::s_aTable[slot];
      char text[128];
      // Slot 0 is listed as "Player 1" with its colour's name in brackets and slot 11 as "Player
      // 12"; slots 12 and 13 show just the player's name.
      if (slot == 12 || slot == 13) {
        std::snprintf(text, sizeof(text), "%s", player.GetName());
      } else {
        std::snprintf(text, sizeof(text), "Player %d (%s)", slot + 1, player.GetColorEntry().pszName);
      }
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
  }
  DestroyLoadingWindow();
  EditorShowBars();
  // Works on a copy, because placing and showing the window sends WM_MOVE and WM_SIZE, whose
  // handlers overwrite g_EditorPlacement once the window is visible.
  WINDOWPLACEMENT placement = g_EditorPlacement;
  EditorRepairPlacement(&placement);
  // A placement at the default position keeps the window where it was made.
  if (placement.rcNormalPosition.left != CW_USEDEFAULT) SetWindowPlacement(m_hWnd, &placement);
  // A stored showCmd of 0 is SW_HIDE and would leave the editor running unseen, so it is taken as
  // a normal show.
  ShowWindow(m_hWnd, placement.showCmd != 0 ? static_cast<int>(placement.showCmd) : SW_SHOWNORMAL);
  // Has to precede the full-screen switch: Reposition records the placement only while windowed,
  // so this keeps the windowed position.
  Reposition();
  // A run that ended in full-screen mode starts in it.
  if (SSettingValue* fullScreen = EditorSetting(10, 40); fullScreen != nullptr && fullScreen->number != 0) {
    fullScreen->number = 0;
    EditorSetFullScreen(true);
  }
  g_hToolTips = CreateWindowExA(0, "tooltips_class32", nullptr, WS_POPUP | 0x01 /* TTS_ALWAYSTIP */, 0, 0, 0, 0, m_hWnd,
                                nullptr, g_hInstance, nullptr);
  EditorAddStartupToolTips();
  // The pop-ups hold their items before they first open (the desktop sizes
  // a pop-up as it shows it).
  if (g_hMainMenu != nullptr) EditorRebuildMainMenu(g_hMainMenu);
}

// Does its work once per successful system check. The flag is set before anything is released, so
// a call that comes back in while windows are being destroyed returns at once.
void CEditorMainWnd::Destroy() {
  if (m_bDestroyed || !m_bCreated) return;
  m_bDestroyed = true;
  SetEnableCommandHook(nullptr, nullptr);
  EditorMinimap().Destroy();
  EditorPalette().Destroy();
  EditorRenderWnd().Destroy();
  EditorCellMarks().clear();
  // clear() keeps the vector's capacity; this asks for the memory to be given back as well.
  EditorCellMarks().shrink_to_fit();
  if (g_hToolTips != nullptr) DestroyWindow(g_hToolTips);
  g_hToolTips = nullptr;
  // A failed save of the trigger files is shown to the user, but the teardown goes on.
  if (XxxFailed(EditorSaveTriggerFiles())) ShowErrorBox(EditorLastErrorCode());
  ReleaseEditorPlayerTypeTables();
  ClearTerrainShapeAttachments();
  // The types were started from g_GameData, so they are released before it shuts down.
  FreeGlobalTypes();
  ReleaseEntityTypes();
  g_GameData.Shutdown();
  DestroyLoadingWindow();
  if (g_hEditorContextMenu != nullptr) DestroyMenu(g_hEditorContextMenu);
  g_hEditorContextMenu = nullptr;
  EditorStatusBar().Destroy();
  EditorToolbar().Destroy();
  if (m_hWnd != nullptr) {
    // The member is nulled before the window is destroyed. WM_DESTROY then finds no main window
    // and returns, instead of calling EditorQuit a second time.
    HWND window = m_hWnd;
    m_hWnd = nullptr;
    DestroyWindow(window);
  }
  // A menu attached to a window is destroyed with it, so only the handle is dropped here. The
  // context menu is attached to no window, which is why it needed its own DestroyMenu.
  g_hMainMenu = nullptr;
  WXShutdown();
  // A class can be unregistered only when no window of it is left, so this follows the destruction
  // of the loading and main windows.
  UnregisterClassA(kEditorLoadingClass, g_hInstance);
  UnregisterClassA(kEditorMainClass, g_hInstance);
  DeleteMeasureSystem();
  if (g_pConsole != nullptr) {
    // Writes the same "Editor" script in the save folder that EditorExecConfigScripts runs last at
    // the next start.
    g_pConsole->Execute("SaveConfig \"%sEditor\"", g_EditorFolders.save);
    delete g_pConsole;
  }
  m_bCreated = false;
}

void CEditorMainWnd::UpdateControls() {
  CheckToolbarButton(kIdToolbarGrid, false);
  Enable(false);
  // The list ends with a null entry. The main window leaves itself out, as it would otherwise call
  // itself without end.
  for (CEditorWnd* const* window = EditorWindowList(); *window != nullptr; ++window)
    if (*window != this) (*window)->UpdateControls();
}

void CEditorMainWnd::Enable(bool enable) { EnableEditorWindows(this, enable); }

// Records the placement and then lets the other windows lay themselves out. Hidden and full-screen
// states are not recorded, so the saved placement remains the one to return to.
void CEditorMainWnd::Reposition() {
  if (m_hWnd != nullptr && IsWindowVisible(m_hWnd) && !EditorFullScreen()) {
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement fails unless the length is filled in first.
    placement.length = sizeof(placement);
    if (GetWindowPlacement(m_hWnd, &placement)) g_EditorPlacement = placement;
  }
  for (CEditorWnd* const* window = EditorWindowList(); *window != nullptr; ++window)
    if (*window != this) (*window)->Reposition();
}

// ---------------------------------------------------------------------------
// The render window object

bool CRenderWnd::Create() {
  WNDCLASSA client{};
  client.lpfnWndProc = DefWindowProcA;
  client.hInstance = g_hInstance;
  client.hbrBackground = GetSysColorBrush(COLOR_APPWORKSPACE);
  client.lpszClassName = kMdiClientClass;
  if (RegisterClassA(&client) == 0) return FailedWin32();
  RECT area;
  GetViewArea(&area);
  m_hWnd = CreateWindowExA(WS_EX_CLIENTEDGE, kMdiClientClass, nullptr,
                           WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, area.left, area.top,
                           area.right - area.left, area.bottom - area.top, EditorMainWindow(), nullptr, g_hInstance,
                           nullptr);
  if (m_hWnd == nullptr) return FailedWin32();
  WNDCLASSA target{};
  target.lpfnWndProc = DefWindowProcA;
  target.hInstance = g_hInstance;
  target.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  target.lpszClassName = kEditorRenderClass;
  if (RegisterClassA(&target) == 0) return FailedWin32();
  // The render target is a hidden child the size of the whole screen, and the device is created
  // for that size. Resizing the main window therefore leaves the device alone; WM_DISPLAYCHANGE is
  // what resizes it.
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  m_hRenderTarget = CreateWindowExA(0, kEditorRenderClass, nullptr, WS_CHILD, 0, 0, width, height, EditorMainWindow(),
                                    nullptr, g_hInstance, nullptr);
  if (m_hRenderTarget == nullptr) return FailedWin32();
  if (g_pConsole != nullptr) {
    // Shadow level and texture detail come from rows 140 and 150 of the view settings; a missing
    // row sends 0.
    g_pConsole->Execute("gfx_ShadowLevel %d", static_cast<int>(Setting(40, 140)));
    g_pConsole->Execute("gfx_TextureDetail %d", static_cast<int>(Setting(40, 150)));
  }
  m_pDisplay = new (std::nothrow) CW3Display;
  if (m_pDisplay == nullptr) return FailedWith(kEditorOutOfMemory);
  DWORD code = m_pDisplay->Init(TRUE);
  SW3DisplaySettings settings{};
  // Each step runs only if the one before succeeded, so code holds the first failure when it is
  // tested.
  if (!XxxFailed(code)) code = m_pDisplay->FillPresentParams(width, height, 32, TRUE, m_hRenderTarget, &settings);
  if (!XxxFailed(code)) code = m_pDisplay->CreateDevice(&settings, &m_pDevice);
  if (XxxFailed(code)) {
    // A device whose start failed goes at once.
    if (m_pDevice != nullptr) {
      m_pDevice->Shutdown();
      delete m_pDevice;
      m_pDevice = nullptr;
    }
    return FailedWith(code);
  }
  ReserveCellMarks();
  return true;
}

// Releases in reverse order of creation: the device, the display that made it, the window it draws
// into, the container and finally the window classes. Handles and pointers are nulled, so a second
// call finds nothing left to destroy.
void CRenderWnd::Destroy() {
  TrimCellMarks();
  if (m_pDevice != nullptr) {
    m_pDevice->Shutdown();
    delete m_pDevice;
    m_pDevice = nullptr;
  }
  if (m_pDisplay != nullptr) {
    m_pDisplay->Release();
    delete m_pDisplay;
    m_pDisplay = nullptr;
  }
  if (m_hRenderTarget != nullptr) DestroyWindow(m_hRenderTarget);
  m_hRenderTarget = nullptr;
  if (m_hWnd != nullptr) DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
  UnregisterClassA(kEditorRenderClass, g_hInstance);
  UnregisterClassA(kMdiClientClass, g_hInstance);
}

void CRenderWnd::Reposition() {
  if (m_hWnd == nullptr) return;
  RECT area;
  GetViewArea(&area);
  MoveWindow(m_hWnd, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
  // The document's view fills the client.
  if (g_pActiveDocument != nullptr && g_pActiveDocument->GetView() != nullptr) {
    RECT client;
    // The container has a sunken edge, so its client area is smaller than the rectangle it was
    // just moved to. The view is placed at 0, 0 because its coordinates are relative to that
    // client area.
    GetClientRect(m_hWnd, &client);
    if (HWND view = g_pActiveDocument->GetView()->GetWindow())
      MoveWindow(view, 0, 0, client.right - client.left, client.bottom - client.top, TRUE);
  }
}

// ---------------------------------------------------------------------------
// Start-up, the loop and the window procedure

void EditorExecConfigScripts() {
  // The console is made on the first call; a later call runs the scripts again on the same one.
  if (g_pConsole == nullptr) {
    const DWORD code = CreateConsole(0, CONSOLE_VERSION);
    if (XxxFailed(code)) {
      EditorStartupFailed(code);
      return;
    }
  }
  // Order matters: where two scripts set the same variable, the later one wins, so "Editor"
  // overrides "Config". A script that does not exist is passed over. The name is appended
  // directly, so the save folder must end in a separator.
  for (const char* script : {"Config", "Startup", "Editor"}) {
    const std::string path = std::string(g_EditorFolders.save) + script;
    struct stat info;
    if (stat(path.c_str(), &info) == 0) g_pConsole->Execute("Exec \"%s%s\"", g_EditorFolders.save, script);
  }
}

bool EditorStartup(HINSTANCE instance, const char* commandLine) {
  XxxSetCoreLocking(true);
  g_hInstance = instance;
  g_strCommandLine = commandLine != nullptr ? commandLine : "";
  g_dwStartTick = GetTickCount();
  g_uEditorIdleRenders = 0;
  // The first Create that fails ends the start. PostCreate needs a walk of its own because it
  // reaches into windows that may stand later in the list.
  for (CEditorWnd* const* window = EditorWindowList(); *window != nullptr; ++window)
    if (!(*window)->Create()) return false;
  EditorMinimap().CreatePreview();
  for (CEditorWnd* const* window = EditorWindowList(); *window != nullptr; ++window) (*window)->PostCreate();
  // The start action in row 41 of the general settings is considered only when
  // EditorOpenCommandLine answers nonzero. Values other than 1, 2 and 3 do nothing.
  if (EditorOpenCommandLine(g_strCommandLine.c_str(), g_strCommandLine.size())) {
    switch (Setting(30, 41)) {
      case 1:
        EditorNewScenarioDialog();
        break;
      case 2:
        EditorOpenScenario(nullptr);
        break;
      case 3:
        // The marker is set before the last scenario is reopened and cleared at the end of
        // start-up. If the run dies while opening that file, the marker survives and the next
        // start does not reopen it, which would otherwise fail the same way each time.
        if (Setting(30, 60) != 0 && !EditorDiedMarkerPresent()) {
          EditorSetDiedMarker(true);
          // An empty first entry means there is no recent file. A nonzero answer from
          // EditorOpenScenario is a failure and takes the entry off the list.
          if (Setting(30, 90) != 0 && g_RecentFiles[0][0] != 0 && EditorOpenScenario(g_RecentFiles[0]) != 0)
            RemoveRecentFile(0);
        }
        break;
      default:
        break;
    }
  }
  EditorSetDiedMarker(false);
  return true;
}

namespace {
PFNEDITORPASSHOOK s_pfnPassHook = nullptr;
void* s_pPassHookContext = nullptr;
}  // namespace

void SetEditorPassHook(PFNEDITORPASSHOOK hook, void* context) {
  // Passing a null hook removes it and drops its context too, so no stale pointer is kept.
  s_pfnPassHook = hook;
  s_pPassHookContext = hook != nullptr ? context : nullptr;
  // A modal dialog's loop makes the same passes.
  XxxSetModalIdleHook(hook, s_pPassHookContext);
}

// One pass: hand-overs, a stop signal, all waiting messages, then the idle work of status bar,
// redraw and hook. Answers false only on WM_QUIT, and the idle work is then skipped.
bool EditorPumpOnce() {
  EditorPollHandOver();
  if (XxxGetStopSignal() != 0) {
    // Cleared before acting on it, so one signal posts one close. Posting WM_CLOSE sends it the
    // same way as a user closing the window; without a main window the loop is told to quit
    // directly.
    XxxClearStopSignal();
    if (EditorMainWindow() != nullptr) PostMessageA(EditorMainWindow(), WM_CLOSE, 0, 0);
    else PostQuitMessage(0);
  }
  MSG message;
  for (;;) {
    // The first peek covers messages below WM_USER (0 to 0x3FF) and the second takes whatever is
    // left. Input and other system messages thus go ahead of private ones, however many of those
    // are queued.
    if (!PeekMessageA(&message, nullptr, 0, WM_USER - 1, PM_REMOVE) &&
        !PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
      break;
    if (message.message == WM_QUIT) return false;
    EditorRelayToolTip(message);
    // Keys, the middle button and the wheel go to the key bindings first.
    if (EditorKeyCommand(message.message, message.hwnd, message.wParam)) continue;
    Dispatch(message);
  }
  EditorStatusBar().UpdateMessage();
  if (g_pActiveDocument != nullptr) {
    g_pActiveDocument->RedrawViews(false);
    ++g_uEditorIdleRenders;
  }
  if (s_pfnPassHook != nullptr) s_pfnPassHook(s_pPassHookContext);
  if (!g_bEditorAppActive) Sleep(50);
  return true;
}

void EditorPumpMessages() {
  while (EditorPumpOnce()) {
  }
}

LRESULT EditorWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MEASUREITEM || message == WM_DRAWITEM) {
    // Owner-drawn menu items arrive with wParam 0, while controls send their id. What the menu
    // code does not take goes on to the switch and its default.
    if (wParam == 0 && WXMenuDrawProc(window, message, wParam, lParam) != 0) return TRUE;
  }
  switch (message) {
    case WM_DESTROY:
      // (The teardown destroys the window after the loop has ended.)
      if (EditorMainWindow() == nullptr) return 0;
      EditorQuit();
      return 0;
    case WM_CLOSE:
      EditorQuit();
      return 0;
    case WM_ENDSESSION:
      // A wParam of 0 means that the end of the session was called off, so the editor keeps
      // running.
      if (wParam != 0) EditorQuit();
      return 0;
    case WM_MOVE:
      // A move changes no layout, so only the placement is recorded, under the same conditions as
      // in Reposition, which handles a change of size.
      if (IsWindowVisible(window) && !EditorFullScreen()) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        if (GetWindowPlacement(window, &placement)) g_EditorPlacement = placement;
      }
      return 0;
    case WM_SIZE:
      EditorMainWndObject().Reposition();
      return 0;
    case WM_SYSCOLORCHANGE:
      WXRebuildImages();
      return 0;
    case WM_ACTIVATEAPP:
      g_bEditorAppActive = wParam != 0;
      if (g_pActiveDocument != nullptr && g_pActiveDocument->GetView() != nullptr)
        g_pActiveDocument->GetView()->RefreshCursorCell();
      return 0;
    case WM_COPYDATA: {
      const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (data == nullptr || data->dwData != kEditorCommandLineTag) return 0;
      std::string path;
      // The same check as in ReceiveHandOver, for a command line that arrives as a window message
      // instead of through the listener.
      if (!EditorCheckHandedOver(static_cast<const BYTE*>(data->lpData), data->cbData, &path)) return 0;
      OpenHandedOver(static_cast<const BYTE*>(data->lpData), data->cbData);
      return 1;
    }
    case WM_INPUTLANGCHANGE:
      return 0;
    case WM_DISPLAYCHANGE: {
      CRenderWnd& render = EditorRenderWnd();
      // lParam carries the new width in its low word and the height in its high word, wParam the
      // bits per pixel: 1920 by 1080 at 32 bits gives 1920, 1080 and 32. The target window is
      // resized before the device that draws into it.
      if (render.m_hRenderTarget != nullptr)
        MoveWindow(render.m_hRenderTarget, 0, 0, LOWORD(lParam), HIWORD(lParam), FALSE);
      if (render.m_pDevice != nullptr) {
        const DWORD code =
            render.m_pDevice->ResizeWindowed(static_cast<DWORD>(wParam), LOWORD(lParam), HIWORD(lParam));
        if (XxxFailed(code)) {
          MessageBoxA(window, XxxGetErrorText(code), kEditorDisplayChangedCaption, MB_OK | MB_ICONERROR);
          return 0;
        }
      }
      if (g_pActiveDocument != nullptr) g_pActiveDocument->RedrawViews(true);
      return 0;
    }
    case WM_COMMAND: {
      bool notHandled = false;
      EditorMainWndObject().OnCommand(wParam, &notHandled);
      if (!notHandled) return 0;
      return DefWindowProcA(window, message, wParam, lParam);
    }
    case WM_ACTIVATE:
      // A held binding whose key goes up elsewhere is released now.
      if (LOWORD(wParam) == WA_INACTIVE) EditorReleaseHeldKey();
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_INITMENU: {
      // The menus are brought up to date each time one opens. The loaded context menu is a bar
      // whose first submenu is the pop-up actually shown, so the handle is compared with that
      // submenu.
      HMENU menu = reinterpret_cast<HMENU>(wParam);
      if (menu == g_hMainMenu) {
        EditorRebuildMainMenu(menu);
      } else if (g_hEditorContextMenu != nullptr && menu == GetSubMenu(g_hEditorContextMenu, 0)) {
        EditorCheckContextMenu(menu);
      }
      return 0;
    }
    case WM_SIZING: {
      RECT* rect = reinterpret_cast<RECT*>(lParam);
      if (rect == nullptr) return TRUE;
      // The edge being dragged is the one pushed back, so the opposite edge stays put. Dragging
      // the left edge until the width is 10 short of the minimum moves left by 10 outwards; any
      // other drag moves right instead.
      if (rect->right - rect->left < kEditorMinWindowWidth) {
        if (wParam == WMSZ_LEFT || wParam == WMSZ_TOPLEFT || wParam == WMSZ_BOTTOMLEFT)
          rect->left = rect->right - kEditorMinWindowWidth;
        else
          rect->right = rect->left + kEditorMinWindowWidth;
      }
      if (rect->bottom - rect->top < kEditorMinWindowHeight) {
        if (wParam == WMSZ_TOP || wParam == WMSZ_TOPLEFT || wParam == WMSZ_TOPRIGHT)
          rect->top = rect->bottom - kEditorMinWindowHeight;
        else
          rect->bottom = rect->top + kEditorMinWindowHeight;
      }
      return TRUE;
    }
    // Answers the size needed with the terminating 0, even when nothing is copied, so a caller can
    // ask with a null buffer first. wParam is the buffer's size: a title of 20 characters and a
    // size of 8 copy 7 characters, put 0 at index 7 and return 21.
    case kEditorGetTitleMessage: {
      char* buffer = reinterpret_cast<char*>(lParam);
      const int length = GetWindowTextLengthA(window);
      if (buffer != nullptr && wParam > 0) {
        std::string title(static_cast<std::size_t>(length) + 1, '\0');
        GetWindowTextA(window, title.data(), length + 1);
        const std::size_t copied = static_cast<std::size_t>(length) < wParam - 1 ? static_cast<std::size_t>(length)
                                                                                  : static_cast<std::size_t>(wParam - 1);
        std::memcpy(buffer, title.data(), copied);
        buffer[copied] = 0;
      }
      return length + 1;
    }
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------
// The single instance

bool EditorCheckHandedOver(const BYTE* bytes, std::size_t size, std::string* path) {
  // The path is written only when all checks pass; on false the caller's string is unchanged. Size
  // is tested first, so an oversized record is not parsed.
  if (bytes == nullptr || size == 0 || size > kXxxOutsideCopyDataLimit) return false;
  std::string found;
  if (!EditorCommandLinePath(reinterpret_cast<const char*>(bytes), size, &found) || found.empty()) return false;
  // The comparison is case-sensitive: "maps/a.scn" passes, "maps/a.SCN" does not. The length test
  // keeps the subtraction from wrapping around on shorter names.
  if (found.size() < 4 || found.compare(found.size() - 4, 4, ".scn") != 0) return false;
  struct stat info;
  // stat follows symbolic links, so a link to a regular file is accepted, while folders, devices
  // and pipes are refused.
  if (stat(found.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  *path = found;
  return true;
}

// False tells the caller to end, because another editor holds the lock. True means start, even if
// the lock failed for some other reason.
bool EditorSingleInstanceCheck(const char* className, const char* commandLine) {
  const DWORD lock = XxxTakeInstanceLock(kEditorInstanceLockName, &g_iInstanceLock);
  if (lock == ERROR_ALREADY_EXISTS) {
    HWND running = FindWindowA(className, nullptr);
    if (running == nullptr) {
      std::fprintf(stderr, "%s: another editor runs, but it cannot be reached; nothing handed over\n",
                   kEditorShortName);
      return false;
    }
    const std::string text = commandLine != nullptr ? commandLine : "";
    // The size includes the terminating 0, so an empty command line is still a record of 1 byte.
    COPYDATASTRUCT data{kEditorCommandLineTag, static_cast<DWORD>(text.size() + 1), const_cast<char*>(text.c_str())};
    std::string named;
    // A plain second start names no scenario and is refused by the running editor as well. The
    // path is looked up here just to keep that ordinary case silent.
    if (XxxSendOutsideCopyData(running, 0, &data) == 0 && EditorCommandLinePath(text.c_str(), text.size(), &named))
      std::fprintf(stderr, "%s: the running editor did not take the scenario\n", kEditorShortName);
    return false;
  }
  if (lock != 0) {
    std::fprintf(stderr, "%s: no single-instance lock (0x%08X); starting without\n", kEditorShortName,
                 static_cast<unsigned>(lock));
    return true;
  }
  // A listener that cannot be set up costs only the hand-over; the editor starts all the same.
  const DWORD listen = XxxListenAsOutsideWindow(className, &g_iListener);
  if (listen != 0)
    std::fprintf(stderr, "%s: a second start cannot hand its scenario over (0x%08X)\n", kEditorShortName,
                 static_cast<unsigned>(listen));
  return true;
}

// Called on each pass of the loop, so a handed-over scenario opens on the loop's own thread,
// between messages.
void EditorPollHandOver() {
  if (g_iListener >= 0) XxxPollOutsideWindow(g_iListener, ReceiveHandOver, nullptr, RefuseHandOver);
}

void EditorReleaseSingleInstance() {
  // The listener goes before the lock, so that a new start which obtains the lock does not meet
  // the old listener under the same class name. The class must be the one EditorRun passed to
  // EditorSingleInstanceCheck.
  XxxStopOutsideWindow(g_iListener, kEditorMainClass);
  g_iListener = -1;
  XxxReleaseInstanceLock(g_iInstanceLock);
  g_iInstanceLock = -1;
}

// ---------------------------------------------------------------------------
// The run

int EditorRun(HINSTANCE instance, const char* commandLine) {
  // A stop asked of the program ends the loop through the normal quit.
  XxxInstallStopSignals();
  XxxInitMemoryControls(kEditorFirstHeapSize, kEditorHeapGrowthSize);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // Comes before the system start, so a second start ends early. Handing over counts as a normal
  // end with exit code 0.
  if (!EditorSingleInstanceCheck(kEditorMainClass, commandLine)) return 0;
  if (XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH) != 0) {
    EditorReleaseSingleInstance();
    XxxFatalError(EditorLastErrorCode());
  }
  XxxLoadErrorMessages(kEditorErrorTable, XXX_LANG_ENGLISH_US);
  AfxWinInit(instance, nullptr, const_cast<LPSTR>(commandLine != nullptr ? commandLine : ""), SW_SHOWNORMAL);
  if (EditorStartup(instance, commandLine)) {
    EditorPumpMessages();
    // Saved while the tools still exist, because the settings writers copy values out of them;
    // Destroy comes afterwards.
    EditorSaveSettings();
    EditorMainWndObject().Destroy();
  }
  XxxReleaseErrorMessages();
  EditorReleaseSingleInstance();
  return 0;
}

int EditorWinMain(HINSTANCE instance, HINSTANCE, const char* commandLine, int) {
  EditorRun(instance, commandLine);
  return 0;
}

// Registers the editor for scenario files with the Linux desktop, in the user's own data folder: a
// desktop entry that starts this program and a MIME package that defines the file type. Answers
// false when no base folder is known, the program's path cannot be read or a file cannot be
// written.
bool EditorRegisterShellOpen() {
  const char* home = std::getenv("HOME");
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // XDG_DATA_HOME counts only as an absolute path. If it is unset or relative, a HOME of /home/a
  // gives /home/a/.local/share.
  std::string base = dataHome != nullptr && dataHome[0] == '/' ? dataHome : (home != nullptr ? std::string(home) + "/.local/share" : "");
  if (base.empty()) return false;
  char program[4096];
  // readlink writes no terminating 0, so one byte is held back and the 0 is set by hand below.
  const ssize_t length = readlink("/proc/self/exe", program, sizeof(program) - 1);
  if (length <= 0) return false;
  program[length] = 0;
  const std::string applications = base + "/applications";
  const std::string packages = base + "/mime/packages";
  // mkdir makes one level at a time, so parents stand before children in the list. Its result is
  // ignored, since the folders usually exist already; one that is really missing shows up when the
  // file is written.
  for (const std::string& folder : {base, applications, base + "/mime", packages}) mkdir(folder.c_str(), 0700);
  // The program's path is quoted because it may contain spaces, and the desktop replaces %f with
  // the chosen file. The MIME type here must match the one in the package below, which ties it to
  // *.scn.
  const std::string entry = std::string("[Desktop Entry]\nType=Application\nName=") + kEditorTitle + "\nExec=\"" +
                            program + "\" %f\nMimeType=application/x-morventa-scenario;\nTerminal=false\n";
  const std::string mime =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"application/x-morventa-scenario\">\n"
      "    <comment>Morventa Scenario File</comment>\n"
      "    <glob pattern=\"*.scn\"/>\n"
      "  </mime-type>\n"
      "</mime-info>\n";
  try {
    // An exception from either file ends the loop with false. If the second one fails, the first,
    // already committed, stays in place.
    for (const auto& [path, text] : {std::pair<std::string, const std::string*>(applications + "/morventa-scenario-editor.desktop", &entry),
                                     std::pair<std::string, const std::string*>(packages + "/morventa-scenario.xml", &mime)}) {
      CAtomicFile file(path.c_str());
      file.Open();
      file.GetStream()->Write(text->data(), static_cast<DWORD>(text->size()));
      file.Commit();
    }
  } catch (...) {
    return false;
  }
  return true;
}
