/*
 * Holds the editor's window objects and fits the toolbar, status bar, minimap and palette into the
 * main window's client area. Stored settings say which bars show, and the rectangle functions
 * combine them with the present sizes of the windows, so a layout follows both. The toolbar and
 * status bar are made here from dialog templates: Create fills a table of rows, registers the
 * class, makes the window and binds its children, and Destroy takes window and class away again.
 * Their window procedures answer clicks themselves or pass them on as commands to the palette, the
 * active view or the main window. Status texts are written to a field at once, or kept as a timed
 * message that UpdateMessage must be called repeatedly to show and expire.
 */
#include "editor/shell/EditorWindows.h"

#include <cstdio>
#include <cstring>

#include "core/controlkit/BoundControls.h"
#include "core/controlkit/ButtonEx.h"
#include "core/controlkit/ControlKit.h"
#include "core/errors/ErrorMessages.h"
#include "editor/data/EditorStatusText.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorMain.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/EditorStartup.h"
#include "editor/shell/ToolPalette.h"
#include "editor/shell/EditorView.h"
#include "game/players/Player.h"
#include "gamedata/tables/ColorTable.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

CEditorMainWnd g_MainWndObject;
CStatusBarWnd g_StatusBar;
CMinimapWnd g_Minimap;
CPaletteWnd g_Palette;
CToolbarWnd g_Toolbar;
CRenderWnd g_RenderWnd;
// The closing nullptr ends the list: EnableEditorWindows walks it without a count, so new windows
// go before it.
CEditorWnd* const g_WindowList[] = {&g_MainWndObject, &g_StatusBar, &g_Minimap, &g_Palette,
                                    &g_Toolbar,       &g_RenderWnd, nullptr};

// While this hook is set, EditorStartupFailed hands it the error code and returns to its caller
// instead of ending in XxxFatalError.
PFNEDITORSTARTUPFAILED g_pfnStartupFailed = nullptr;
void* g_pStartupFailedContext = nullptr;

constexpr char kStatusBarClass[] = "Statusbar";
constexpr char kToolbarClass[] = "Toolbar";
// The size includes the terminating zero, so a status text holds at most 255 characters.
constexpr std::size_t kStatusTextSize = 256;

// The status bar's rows: texts (no image) and the kit's buttons.
SWXControlBinding MakeRow(int id, int image, WORD style) {
  // The field decimals carries the image index here. An image of -1 becomes 0xFFFF in its 16 bits,
  // and UpdateControls knows the text rows by that value.
  SWXControlBinding row;
  row.id = id;
  row.decimals = static_cast<std::uint16_t>(image);
  row.valueType = style;
  return row;
}

// The status table has 14 rows and its end mark, which fills this array exactly; another row needs
// a larger array. The toolbar uses 8 of its 10 places, end mark included.
SWXControlBinding g_StatusRows[15];
SWXControlBinding g_ToolbarRows[10];

void FillStatusRows() {
  const struct {
    int id;
    int image;
    WORD style;
  } rows[] = {{123, -1, 128}, {141, 4, 66}, {124, -1, 128}, {126, 4, 66},  {121, -1, 128},
              {128, -1, 128}, {119, -1, 128}, {120, -1, 128}, {125, -1, 128}, {122, -1, 128},
              {115, 0, 65},   {116, 1, 65},   {117, 2, 65},   {118, 3, 65}};
  int i = 0;
  for (const auto& row : rows) g_StatusRows[i++] = MakeRow(row.id, row.image, row.style);
  // An empty row closes the table, since UpdateControls runs until it meets the id 0.
  g_StatusRows[i] = SWXControlBinding();
}

void FillToolbarRows() {
  const struct {
    int id;
    int image;
    WORD style;
  } rows[] = {{40009, 5, WX_BUTTON_FLAT},  {40010, 6, WX_BUTTON_FLAT},  {11, 7, 66}, {102, 8, 65},
              {13, 9, 65},                 {108, 10, 65},               {160, 11, 65}};
  int i = 0;
  for (const auto& row : rows) g_ToolbarRows[i++] = MakeRow(row.id, row.image, row.style);
  g_ToolbarRows[i] = SWXControlBinding();
}

// Gives a reference, so callers can read the lock and assign to it in the same way. If the archive
// has no such entry the reference is to a static shared by all tags: the assignment is valid but
// is not stored in the archive.
std::uint32_t& LockSetting(std::uint32_t tag) {
  static std::uint32_t none = 0;
  SSettingValue* value = EditorSetting(40, 10, tag);
  return value != nullptr ? value->number : none;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The rectangle is in screen coordinates. A missing window gives an empty one, so its width and
// height count as 0 in the layout sums below.
RECT WindowRectIn(HWND window) {
  RECT rect{};
  if (window != nullptr) GetWindowRect(window, &rect);
  return rect;
}

// The buffer must hold kStatusTextSize characters. Longer results are cut there, and a null format
// leaves an empty text.
void FormatInto(char* text, const char* format, va_list values) {
  text[0] = 0;
  if (format != nullptr) std::vsnprintf(text, kStatusTextSize, format, values);
}

bool RegisterBarClass(const char* name, WNDPROC proc, int extra) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = proc;
  cls.cbWndExtra = extra;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  cls.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  cls.lpszClassName = name;
  return RegisterClassA(&cls) != 0;
}

// A bar from its dialog template, which names the bar's class.
HWND CreateBar(WORD dialog, const char* cls, WNDPROC proc) {
  // A window class whose procedure falls through to DefDlgProcA must reserve 30 extra bytes
  // (DLGWINDOWEXTRA) for the dialog manager. Registering fails while the name is still registered,
  // so Destroy has to unregister it before a second Create can work.
  if (!RegisterBarClass(cls, proc, 30)) return nullptr;
  // No dialog procedure is passed, because the class's own window procedure receives the messages.
  return CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(dialog), EditorMainWindow(), nullptr, 0);
}

LRESULT StatusBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ToolbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Changes the horizontal place alone. GetWindowRect answers in screen coordinates while MoveWindow
// wants the parent's client coordinates, so the corner is converted first to keep y as it was.
void MoveOnly(HWND control, int x) {
  if (control == nullptr) return;
  RECT rect = WindowRectIn(control);
  POINT at{rect.left, rect.top};
  ScreenToClient(GetParent(control), &at);
  MoveWindow(control, x, at.y, Width(rect), Height(rect), TRUE);
}

}  // namespace

CEditorWnd* const* EditorWindowList() { return g_WindowList; }
CEditorMainWnd& EditorMainWndObject() { return g_MainWndObject; }
CStatusBarWnd& EditorStatusBar() { return g_StatusBar; }
CToolbarWnd& EditorToolbar() { return g_Toolbar; }
CMinimapWnd& EditorMinimap() { return g_Minimap; }
CPaletteWnd& EditorPalette() { return g_Palette; }
CRenderWnd& EditorRenderWnd() { return g_RenderWnd; }
HWND EditorMainWindow() { return g_MainWndObject.m_hWnd; }

bool EditorFullScreen() {
  const SSettingValue* value = EditorSetting(10, 40);
  return value != nullptr && value->number != 0;
}

// Full screen and windowed mode keep separate sets of flags, under 30 and 20. The last tag comes
// from the enum value: bar 0 reads tag 10 and bar 3 reads tag 40. A setting that does not exist
// counts as hidden.
bool EditorBarShown(EEditorBar bar) {
  const SSettingValue* value = EditorSetting(10, EditorFullScreen() ? 30 : 20, 10u * (static_cast<unsigned>(bar) + 1));
  return value != nullptr && value->number != 0;
}

// Stores the flag for the current mode only; the windows change when EditorShowBars runs next.
void SetEditorBarShown(EEditorBar bar, bool shown) {
  if (SSettingValue* value = EditorSetting(10, EditorFullScreen() ? 30 : 20, 10u * (static_cast<unsigned>(bar) + 1)))
    value->number = shown ? 1 : 0;
}

void EditorShowBars() {
  // The order must match the values of EEditorBar, because the index is cast to that type to look
  // up the flag.
  const HWND bars[] = {g_Toolbar.m_hWnd, g_StatusBar.m_hWnd, g_Minimap.m_hWnd, g_Palette.m_hWnd};
  for (int i = 0; i < 4; ++i)
    if (bars[i] != nullptr) ShowWindow(bars[i], EditorBarShown(static_cast<EEditorBar>(i)) ? SW_SHOW : SW_HIDE);
  // This comes last because the space left to the main window's contents depends on the flags just
  // applied.
  g_MainWndObject.Reposition();
}

void EnableEditorWindows(CEditorWnd* except, bool enable) {
  for (CEditorWnd* const* window = g_WindowList; *window != nullptr; ++window)
    if (*window != except) (*window)->Enable(enable);
}

// The bar keeps its own height and spans the client width, but stops at the minimap's left edge
// while the minimap is shown. With a client width of 1000 and a minimap 200 wide it ends at 800.
void GetToolbarRect(RECT* rect) {
  *rect = RECT{};
  if (EditorMainWindow() == nullptr) return;
  GetClientRect(EditorMainWindow(), rect);
  const RECT bar = WindowRectIn(g_Toolbar.m_hWnd);
  rect->bottom = rect->top + Height(bar);
  if (EditorBarShown(kBarMinimap) && g_Minimap.m_hWnd != nullptr) {
    RECT minimap;
    GetMinimapRect(&minimap);
    rect->right = minimap.left;
  }
}

void GetMinimapRect(RECT* rect) {
  *rect = RECT{};
  if (EditorMainWindow() == nullptr) return;
  RECT client;
  GetClientRect(EditorMainWindow(), &client);
  const RECT minimap = WindowRectIn(g_Minimap.m_hWnd);
  *rect = RECT{client.right - Width(minimap), client.top, client.right, client.top + Height(minimap)};
}

void GetPaletteRect(RECT* rect) {
  *rect = RECT{};
  if (EditorMainWindow() == nullptr) return;
  RECT client;
  GetClientRect(EditorMainWindow(), &client);
  // The palette takes its width from the minimap's window, plus one pixel, even when the minimap
  // is hidden; hiding it only lets the palette start higher.
  const int width = Width(WindowRectIn(g_Minimap.m_hWnd)) + 1;
  rect->left = client.right - width;
  rect->right = client.right;
  rect->top = client.top;
  rect->bottom = client.bottom;
  if (EditorBarShown(kBarMinimap) && g_Minimap.m_hWnd != nullptr) rect->top += Height(WindowRectIn(g_Minimap.m_hWnd));
  if (EditorBarShown(kBarStatusBar) && g_StatusBar.m_hWnd != nullptr)
    rect->bottom -= Height(WindowRectIn(g_StatusBar.m_hWnd));
}

// What remains of the client area once the shown bars are taken off. For a client of 1000 by 700,
// a toolbar 30 high, a status bar 20 high and a minimap 200 wide, a shown palette is 201 wide and
// the view runs from (0, 30) to (799, 680).
void GetViewArea(RECT* rect) {
  *rect = RECT{};
  if (EditorMainWindow() == nullptr) return;
  GetClientRect(EditorMainWindow(), rect);
  if (EditorBarShown(kBarToolbar) && g_Toolbar.m_hWnd != nullptr) rect->top += Height(WindowRectIn(g_Toolbar.m_hWnd));
  if (EditorBarShown(kBarStatusBar) && g_StatusBar.m_hWnd != nullptr)
    rect->bottom -= Height(WindowRectIn(g_StatusBar.m_hWnd));
  if (EditorBarShown(kBarPalette) && g_Palette.m_hWnd != nullptr) {
    RECT palette;
    GetPaletteRect(&palette);
    rect->right -= Width(palette);
  }
  // A main window smaller than its bars would give a negative size here; the clamp turns it into
  // an empty area.
  if (rect->bottom < rect->top) rect->bottom = rect->top;
  if (rect->right < rect->left) rect->right = rect->left;
}

void ShowWindowMenu(HWND window) {
  // While a window of this thread holds the mouse capture, as during a drag, the right button
  // opens no menu.
  if (GetCapture() != nullptr || window == nullptr) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  RECT rect = WindowRectIn(window);
  if (cursor.x < rect.left || cursor.x >= rect.right || cursor.y < rect.top || cursor.y >= rect.bottom) return;
  if (EditorContextMenu() == nullptr) return;
  HMENU popup = GetSubMenu(EditorContextMenu(), 0);
  // The main window owns the popup, so the chosen item arrives there as WM_COMMAND whichever bar
  // was clicked.
  if (popup != nullptr) TrackPopupMenu(popup, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, EditorMainWindow(), nullptr);
}

// A menu item and its toolbar button share one command id, so a single call keeps both in the same
// state. Either may be absent.
void EditorEnableCommand(void* /*context*/, UINT command, bool enable) {
  if (HMENU menu = EditorMainWindow() != nullptr ? GetMenu(EditorMainWindow()) : nullptr)
    EnableMenuItem(menu, command, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
  if (g_Toolbar.m_hWnd != nullptr)
    if (HWND button = GetDlgItem(g_Toolbar.m_hWnd, static_cast<int>(command))) EnableWindow(button, enable ? TRUE : FALSE);
}

void CheckToolbarButton(int id, bool check) {
  // For ids 102 to 108 the argument is overridden: a call with 105 and false still checks the
  // button.
  if (id >= 102 && id <= 108) check = true;
  if (g_Toolbar.m_hWnd == nullptr) return;
  HWND button = GetDlgItem(g_Toolbar.m_hWnd, id);
  if (button != nullptr) SendMessageA(button, BM_SETCHECK, check ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool ToolbarButtonChecked(int id) {
  HWND button = g_Toolbar.m_hWnd != nullptr ? GetDlgItem(g_Toolbar.m_hWnd, id) : nullptr;
  return button != nullptr && SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void ForwardPaletteCommand(int sheet, int group, int control) {
  // To the sheet that holds the group, as a click of the control would
  // come; without the sheet the palette takes the command as its own.
  if (g_Palette.m_hWnd == nullptr) return;
  HWND target = sheet >= 0 && sheet < kPaletteSheetCount && g_Palette.m_ahSheets[sheet] != nullptr
                    ? g_Palette.m_ahSheets[sheet]
                    : g_Palette.m_hWnd;
  HWND groupWindow = GetDlgItem(target, group);
  HWND controlWindow = groupWindow != nullptr ? GetDlgItem(groupWindow, control) : nullptr;
  // The control's handle goes along so that the receiver can tell the command from one without a
  // control; it is null when the group or control is not found. SendMessageA returns only after
  // the command was handled.
  SendMessageA(target, WM_COMMAND, static_cast<WPARAM>(control), reinterpret_cast<LPARAM>(controlWindow));
}

void SetStatusField(int id, const char* format, ...) {
  char text[kStatusTextSize];
  va_list values;
  va_start(values, format);
  FormatInto(text, format, values);
  va_end(values);
  if (g_StatusBar.m_hWnd == nullptr) return;
  HWND field = GetDlgItem(g_StatusBar.m_hWnd, id);
  if (field == nullptr) return;
  SetWindowTextA(field, text);
  InvalidateRect(field, nullptr, TRUE);
  // Paints the field immediately, so the text is visible even during long work that does not
  // return to the message loop.
  UpdateWindow(field);
}

std::string StatusFieldText(int id) {
  HWND field = g_StatusBar.m_hWnd != nullptr ? GetDlgItem(g_StatusBar.m_hWnd, id) : nullptr;
  if (field == nullptr) return {};
  char text[kStatusTextSize + 1] = {};
  GetWindowTextA(field, text, sizeof(text));
  return text;
}

void ShowErrorBox(DWORD code) {
  HWND owner = EditorMainWindow();
  if (owner != nullptr) SetForegroundWindow(owner);
  MessageBoxA(owner, XxxGetErrorText(code), nullptr, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void SetEditorStartupFailedHook(PFNEDITORSTARTUPFAILED hook, void* context) {
  g_pfnStartupFailed = hook;
  g_pStartupFailedContext = context;
}

// The loading window is closed before anything may ask the user a question, and the document gets
// its chance to be saved before control goes to the hook or to the fatal error. With a hook set
// this function returns, so callers must still handle the failure themselves.
void EditorStartupFailed(DWORD code) {
  EditorCloseLoadingWindow();
  if (g_pActiveDocument != nullptr) g_pActiveDocument->QuerySaveChanges(true, false, false);
  if (g_pfnStartupFailed != nullptr) {
    g_pfnStartupFailed(g_pStartupFailedContext, code);
    return;
  }
  XxxFatalError(code);
}

// Turns the last Win32 error into an HRESULT: 5 becomes 0x80070005, a value that already has
// facility bits passes unchanged, and 0 becomes the general failure 0x80004005. Call it directly
// after the failing call, before another API call replaces the error.
DWORD EditorLastErrorCode() {
  const DWORD error = GetLastError();
  if (error == 0) return 0x80004005u;
  if ((error & 0x1FFF0000u) != 0) return error;
  return error | 0x80070000u;
}

void EditorQuit() {
  // A false answer from QuerySaveChanges stops the quitting and leaves the editor running.
  if (g_pActiveDocument != nullptr && !g_pActiveDocument->QuerySaveChanges(true, false, false)) return;
  PostQuitMessage(0);
}

// ---------------------------------------------------------------------------
// The status bar

namespace {

LRESULT StatusBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: {
      RECT client;
      GetClientRect(window, &client);
      const RECT rotate = WindowRectIn(GetDlgItem(window, 115));
      const RECT move = WindowRectIn(GetDlgItem(window, 116));
      // Controls 115 and 117 form the left column of the block, 116 and 118 the right. Only
      // differences of screen coordinates are used, so no conversion is needed: with 115 at 500,
      // and 116 from 526 to 550, the block is 50 wide; in a client 800 wide the columns go to 748
      // and 774.
      const int blockWidth = move.right - rotate.left;
      const int blockLeft = client.right - 2 - blockWidth;
      MoveOnly(GetDlgItem(window, 115), blockLeft);
      MoveOnly(GetDlgItem(window, 117), blockLeft);
      MoveOnly(GetDlgItem(window, 116), blockLeft + (move.left - rotate.left));
      MoveOnly(GetDlgItem(window, 118), blockLeft + (move.left - rotate.left));
      // The two fields keep their places of the layout while the block
      // leaves them room, and are moved left of it where it does not (and
      // back again when the bar grows).
      static HWND s_LaidOut[2] = {nullptr, nullptr};
      static int s_LayoutLeft[2] = {0, 0};
      const int ids[2] = {kIdStatusMessage, kIdStatusPolygons};
      for (int i = 0; i < 2; ++i) {
        HWND field = GetDlgItem(window, ids[i]);
        if (field == nullptr) continue;
        const RECT rect = WindowRectIn(field);
        POINT at{rect.left, rect.top};
        ScreenToClient(window, &at);
        // The layout place is taken when a field's handle is first seen, before this code has
        // moved it. A bar created anew has its places read again if its handles differ.
        if (s_LaidOut[i] != field) {
          s_LaidOut[i] = field;
          s_LayoutLeft[i] = at.x;
        }
        const int room = blockLeft - 4 - Width(rect);
        // Example: a field 200 wide laid out at 600 would end at 800. With the block at 748 the
        // limit is 744, so it moves to 544; with the block at 1000 it fits and returns to 600. It
        // never goes left of 0.
        const int left = s_LayoutLeft[i] + Width(rect) > blockLeft - 4 ? (room > 0 ? room : 0) : s_LayoutLeft[i];
        if (left != at.x) MoveOnly(field, left);
      }
      return 0;
    }
    case WM_COMMAND: {
      HWND control = reinterpret_cast<HWND>(lParam);
      if (control != nullptr && !IsWindowEnabled(control)) return 0;
      g_StatusBar.OnCommand(LOWORD(wParam));
      return 0;
    }
    case WM_RBUTTONDOWN:
      ShowWindowMenu(window);
      return 0;
    default:
      return DefDlgProcA(window, message, wParam, lParam);
  }
}

}  // namespace

namespace {

// The timed message as the data layer and the tools set it: at most 256
// characters, shown by the next update, its clock restarted.
void TakeTimedMessage(void* /*context*/, DWORD duration, const char* text) {
  g_StatusBar.m_strMessage.assign(text != nullptr ? text : "");
  if (g_StatusBar.m_strMessage.size() > kStatusTextSize - 1) g_StatusBar.m_strMessage.resize(kStatusTextSize - 1);
  g_StatusBar.m_dwShownAt = 0;
  g_StatusBar.m_dwDuration = duration;
}

}  // namespace

// The hook is set before the window exists, which works because TakeTimedMessage only fills
// members; the text waits for UpdateMessage.
bool CStatusBarWnd::Create() {
  FillStatusRows();
  SetEditorStatusTextHook(TakeTimedMessage, nullptr);
  m_hWnd = CreateBar(kEditorStatusBarDialog, kStatusBarClass, StatusBarProc);
  if (m_hWnd == nullptr || !WXBindControls(m_hWnd, g_StatusRows)) {
    EditorStartupFailed(EditorLastErrorCode());
    return false;
  }
  UpdateControls();
  return true;
}

void CStatusBarWnd::Destroy() {
  if (m_hWnd != nullptr) {
    DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
  }
  // Windows refuses to unregister a class that still has windows, so the window is destroyed
  // first.
  UnregisterClassA(kStatusBarClass, GetModuleHandleA(nullptr));
  SetEditorStatusTextHook(nullptr, nullptr);
  m_strMessage.clear();
  m_strShown.clear();
  m_dwShownAt = 0;
  m_dwDuration = 0;
}

void CStatusBarWnd::UpdateControls() {
  if (m_hWnd == nullptr) return;
  for (const SWXControlBinding* row = g_StatusRows; row->id != 0; ++row)
    if (row->decimals == 0xFFFF) SetDlgItemTextA(m_hWnd, row->id, "");
  // The fields were just blanked, so forgetting the shown text makes UpdateMessage write a message
  // that is still running once more.
  m_strShown.clear();
  CheckDlgButton(m_hWnd, kIdLockCameraAngle, LockSetting(10) != 0 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(m_hWnd, kIdLockCameraRotation, LockSetting(20) != 0 ? BST_CHECKED : BST_UNCHECKED);
  // The bar starts disabled and stays so until Enable(true) is called.
  Enable(false);
}

void CStatusBarWnd::Enable(bool enable) {
  if (m_hWnd == nullptr) return;
  WXEnableChildren(m_hWnd, enable, false);
  if (enable) InvalidateRect(GetDlgItem(m_hWnd, kIdStatusCursorCell), nullptr, TRUE);
}

void CStatusBarWnd::Reposition() {
  if (m_hWnd == nullptr || EditorMainWindow() == nullptr) return;
  RECT client;
  GetClientRect(EditorMainWindow(), &client);
  const int height = Height(WindowRectIn(m_hWnd));
  MoveWindow(m_hWnd, 0, client.bottom - height, Width(client), height, TRUE);
}

void CStatusBarWnd::UpdateMessage() {
  if (!m_strMessage.empty()) {
    const DWORD now = GetTickCount();
    // Zero marks a clock not yet started, so a message's time counts from the first update that
    // sees it, and a tick count of 0 is stored as 1. With a duration of 3000 and a start at 10000,
    // the update at 12999 keeps the text and the one at 13000 clears it. The unsigned difference
    // stays right when the tick count wraps, and a duration of 0 never expires.
    if (m_dwShownAt == 0) {
      m_dwShownAt = now != 0 ? now : 1;
    } else if (m_dwDuration != 0 && now - m_dwShownAt >= m_dwDuration) {
      m_strMessage.clear();
    }
  }
  // The control is touched only when the text differs, so frequent updates do not make it flicker.
  if (m_strMessage != m_strShown) {
    m_strShown = m_strMessage;
    if (m_hWnd != nullptr) {
      HWND field = GetDlgItem(m_hWnd, kIdStatusMessage);
      SetWindowTextA(field, m_strShown.c_str());
      InvalidateRect(field, nullptr, TRUE);
    }
  }
}

void CStatusBarWnd::OnCommand(int id) {
  if (id >= 115 && id <= 118) {
    // The camera tools come with the palette; the place takes the choice.
    if (g_Palette.m_hWnd != nullptr) SendMessageA(g_Palette.m_hWnd, WM_COMMAND, static_cast<WPARAM>(id), 0);
    return;
  }
  if (id != kIdLockCameraRotation && id != kIdLockCameraAngle) return;
  const bool on = IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED;
  const bool rotation = id == kIdLockCameraRotation;
  // The two camera locks exclude each other: switching one on clears the other's setting and check
  // mark, while switching one off leaves the other alone.
  LockSetting(rotation ? 20 : 10) = on ? 1 : 0;
  if (on) {
    LockSetting(rotation ? 10 : 20) = 0;
    CheckDlgButton(m_hWnd, rotation ? kIdLockCameraAngle : kIdLockCameraRotation, BST_UNCHECKED);
  }
}

// ---------------------------------------------------------------------------
// The toolbar

namespace {

// One entry of the player selector: a square of the player's colour, then
// the name.
void DrawPlayerEntry(const DRAWITEMSTRUCT& item) {
  // The item id is unsigned, so the -1 that Windows sends for an empty selection is also above 13
  // and is turned away before it can index the player table.
  if (item.itemID > 13 || item.hDC == nullptr) return;
  HDC dc = item.hDC;
  const int height = item.rcItem.bottom - item.rcItem.top;
  RECT square{item.rcItem.left, item.rcItem.top, item.rcItem.left + height, item.rcItem.bottom};
  const DWORD colour = CPlayer::s_aTable[item.itemID].GetColorEntry().dwColor;
  // The table keeps 0x00RRGGBB; the brush takes 0x00BBGGRR.
  HBRUSH swatch = CreateSolidBrush(RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
  FillRect(dc, &square, swatch);
  DeleteObject(swatch);
  RECT rest{square.right, item.rcItem.top, item.rcItem.right, item.rcItem.bottom};
  const bool disabled = !IsWindowEnabled(item.hwndItem);
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  const int back = disabled ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
  const int fore = disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
  FillRect(dc, &rest, GetSysColorBrush(back));
  SetBkColor(dc, GetSysColor(back));
  SetTextColor(dc, GetSysColor(fore));
  char text[128] = {};
  SendMessageA(item.hwndItem, CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(text));
  RECT textRect{rest.left + 3, rest.top, rest.right, rest.bottom};
  DrawTextA(dc, text, -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if ((item.itemState & ODS_FOCUS) != 0 && GetFocus() == item.hwndItem) DrawFocusRect(dc, &item.rcItem);
}

LRESULT ToolbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM: {
      const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item != nullptr && item->CtlID == static_cast<UINT>(kIdPlayerSelector)) DrawPlayerEntry(*item);
      return TRUE;
    }
    case WM_MEASUREITEM: {
      MEASUREITEMSTRUCT* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (item == nullptr || item->CtlID != static_cast<UINT>(kIdPlayerSelector)) return FALSE;
      HDC dc = GetDC(window);
      // The row height follows the toolbar's font, but is at least 12 pixels. The old font is
      // selected again before the device context is released.
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(window, WM_GETFONT, 0, 0)));
      SIZE blank{};
      GetTextExtentPoint32A(dc, " ", 1, &blank);
      SelectObject(dc, old);
      ReleaseDC(window, dc);
      item->itemHeight = blank.cy > 12 ? static_cast<UINT>(blank.cy) : 12u;
      return TRUE;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      // The two edge lines lie in rows 0 and 1, so they are drawn only when the area to repaint
      // reaches them.
      if (paint.rcPaint.top <= 1) {
        RECT client;
        GetClientRect(window, &client);
        RECT shadow{0, 0, client.right, 1};
        RECT light{0, 1, client.right, 2};
        FillRect(dc, &shadow, GetSysColorBrush(COLOR_BTNSHADOW));
        FillRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_COMMAND: {
      HWND control = reinterpret_cast<HWND>(lParam);
      if (control != nullptr && !IsWindowEnabled(control)) return 0;
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if (id == 160) {
        // Command 160 goes to the palette alone and does not reach the main window.
        if (g_Palette.m_hWnd != nullptr) SendMessageA(g_Palette.m_hWnd, WM_COMMAND, 160, 0);
        return 0;
      }
      if (id == kIdMapSelector || id == kIdPlayerSelector) {
        // The selectors act on the active view: the map shown (the current
        // one's camera kept, same-size sharing on) and the current player.
        if (code != CBN_SELCHANGE || g_pActiveView == nullptr) return 0;
        // The position in the list is used directly as the map or player number, so the selectors
        // must be filled in that order. Without a selection the answer is negative and nothing
        // happens.
        const LRESULT chosen = SendMessageA(control, CB_GETCURSEL, 0, 0);
        if (chosen < 0) return 0;
        if (id == kIdMapSelector)
          g_pActiveView->SelectMap(static_cast<int>(chosen), true, false, true);
        else
          g_pActiveView->SetOption(5, 0, static_cast<DWORD>(chosen));
        return 0;
      }
      if (EditorMainWindow() != nullptr) {
        SendMessageA(EditorMainWindow(), WM_COMMAND, wParam, lParam);
        // Clicking a button would leave the keyboard focus on it; giving it back lets the main
        // window receive the keys again.
        SetFocus(EditorMainWindow());
      }
      return 0;
    }
    case WM_RBUTTONDOWN:
      ShowWindowMenu(window);
      return 0;
    default:
      return DefDlgProcA(window, message, wParam, lParam);
  }
}

}  // namespace

bool CToolbarWnd::Create() {
  FillToolbarRows();
  m_hWnd = CreateBar(kEditorToolbarDialog, kToolbarClass, ToolbarProc);
  if (m_hWnd == nullptr || !WXBindControls(m_hWnd, g_ToolbarRows)) {
    EditorStartupFailed(EditorLastErrorCode());
    return false;
  }
  // GetToolbarRect reads the height from the bar's window, so the bar can be placed only after it
  // was created.
  Reposition();
  UpdateControls();
  return true;
}

void CToolbarWnd::Destroy() {
  if (m_hWnd != nullptr) {
    DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
  }
  UnregisterClassA(kToolbarClass, GetModuleHandleA(nullptr));
}

void CToolbarWnd::UpdateControls() {
  CheckToolbarButton(kIdToolbarGrid, false);
  Enable(false);
}

void CToolbarWnd::Enable(bool enable) {
  if (m_hWnd != nullptr) WXEnableChildren(m_hWnd, enable, false);
}

void CToolbarWnd::Reposition() {
  if (m_hWnd == nullptr) return;
  RECT rect;
  GetToolbarRect(&rect);
  MoveWindow(m_hWnd, rect.left, rect.top, Width(rect), Height(rect), TRUE);
}

// ---------------------------------------------------------------------------
// The minimap's and the palette's places

// (The minimap's window is MinimapWindow.cpp's.)

// (The palette's windows are ToolPalette.cpp's.)
