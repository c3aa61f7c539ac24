// The tool registry, the selection of the current tool and the notices.
#include "editor/shell/ToolPalette.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "core/controlkit/BoundControls.h"
#include "core/controlkit/ButtonEx.h"
#include "core/controlkit/ControlKit.h"
#include "core/controlkit/Rollup.h"
#include "core/controlkit/SpinControl.h"

#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/tools/EditorTools.h"
#include "platform/win32/Win32Bitmaps.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32TabControl.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

// Keeps the table of editor tools, tracks the current one, and builds the tabbed palette whose
// buttons select them. A button id leads to a registry row, whose tool is the installed one or
// else the row's placeholder; BindToolRegistry gives that tool its window and command id. A click
// goes from PalettePageProc to SelectEditTool, which deactivates the old tool, activates the new
// one and adjusts the view's edit mode. CPaletteWnd::Create installs the tools, makes the windows,
// then binds again once the sheets exist. Destroy shuts the tools down before their windows go.
CEditTool* g_pCurrentEditTool = nullptr;

void CPlaceholderTool::Activate(CEditorView* /*view*/, bool active) { Note(active ? "activate" : "deactivate"); }

bool CPlaceholderTool::CanSelect(CEditorView* /*view*/) {
  Note("can select");
  return !refuses;
}

namespace {

// Shares its index with g_aRegistry and g_aInstalled, so a row number from RowOf fits all three.
CPlaceholderTool g_aPlaceholders[kEditorToolCount];

#define ROW(host, group, button) {host, group, button, nullptr}
// The last row, with button 0, ends the walks over the table. Group 0 puts a tool directly on its
// host, and a group equal to the button means the group's own control stands for the tool.
SToolRegistryEntry g_aRegistry[kEditorToolCount + 1] = {
    ROW(kToolHostStatusBar, 0, 115), ROW(kToolHostStatusBar, 0, 116), ROW(kToolHostStatusBar, 0, 117),
    ROW(kToolHostStatusBar, 0, 118), ROW(kToolHostNone, 0, 131),
    ROW(kToolHostSheet26, 22, 161), ROW(kToolHostSheet26, 22, 171), ROW(kToolHostSheet26, 20, 162),
    ROW(kToolHostSheet26, 1012, 176), ROW(kToolHostSheet26, 19, 172), ROW(kToolHostSheet26, 1011, 211),
    ROW(kToolHostSheet26, 1011, 215), ROW(kToolHostSheet26, 1011, 219), ROW(kToolHostSheet26, 1013, 165),
    ROW(kToolHostSheet25, 1202, 1205), ROW(kToolHostSheet25, 1203, 1210), ROW(kToolHostSheet25, 1203, 1278),
    ROW(kToolHostSheet25, 1203, 1338), ROW(kToolHostSheet25, 1209, 1371), ROW(kToolHostNone, 0, 1316),
    ROW(kToolHostSheet230, 23, 1354), ROW(kToolHostSheet230, 23, 1832), ROW(kToolHostSheet230, 1355, 160),
    ROW(kToolHostNone, 0, 1837), ROW(kToolHostSheet230, 1348, 1358),
    ROW(kToolHostSheet231, 1276, 1279), ROW(kToolHostSheet231, 1276, 1280), ROW(kToolHostNone, 0, 1618),
    ROW(kToolHostSheet232, 1151, 1433), ROW(kToolHostSheet232, 1152, 1153), ROW(kToolHostSheet232, 1150, 1432),
    ROW(kToolHostSheet275, 1457, 1458), ROW(kToolHostSheet275, 1454, 1454), ROW(kToolHostSheet275, 16, 16),
    ROW(kToolHostSheet275, 1544, 1544), ROW(kToolHostSheet275, 1545, 1545), ROW(kToolHostSheet275, 1546, 1546),
    ROW(kToolHostSheet275, 1549, 1549), ROW(kToolHostSheet275, 1550, 1550), ROW(kToolHostSheet275, 1551, 1551),
    ROW(kToolHostSheet275, 1552, 1552), ROW(kToolHostSheet275, 1591, 1591), ROW(kToolHostSheet275, 1591, 1589),
    ROW(kToolHostSheet275, 1591, 1590), ROW(kToolHostSheet275, 1600, 1600), ROW(kToolHostSheet275, 1601, 1601),
    ROW(kToolHostSheet26, 0, 1320), ROW(kToolHostSheet25, 0, 1321), ROW(kToolHostSheet231, 0, 1322),
    ROW(kToolHostNone, 0, 1345), ROW(kToolHostNone, 0, 1339),
    ROW(kToolHostNone, 0, 0)};
#undef ROW

CEditTool* g_aInstalled[kEditorToolCount] = {};

// Button 0 is refused, so neither the closing row nor "no tool" can match.
int RowOf(int button) {
  if (button == 0) return -1;
  for (std::size_t i = 0; i < kEditorToolCount; ++i) {
    if (g_aRegistry[i].button == button) return static_cast<int>(i);
  }
  return -1;
}

// A row gets its placeholder when nothing is installed, so after this call no row before the
// closing one has a null tool.
void FillRegistry() {
  for (std::size_t i = 0; i < kEditorToolCount; ++i) {
    g_aRegistry[i].tool = g_aInstalled[i] != nullptr ? g_aInstalled[i] : &g_aPlaceholders[i];
  }
}

HWND HostWindow(EToolHost host) {
  switch (host) {
    case kToolHostStatusBar:
      return EditorStatusBar().m_hWnd;
    case kToolHostNone:
      return nullptr;
    default:
      // Relies on the sheet hosts being numbered consecutively in the order of m_ahSheets;
      // HostOfSheet is the inverse.
      return EditorPalette().m_ahSheets[host - kToolHostSheet26];
  }
}

// The tool's button when it is a push button ("Button" or "WXButtonEx").
HWND PushButton(CEditTool* tool) {
  if (tool == nullptr || tool->window == nullptr || tool->commandId == 0) return nullptr;
  HWND button = GetDlgItem(tool->window, tool->commandId);
  if (button == nullptr) return nullptr;
  char name[32] = "";
  GetClassNameA(button, name, sizeof(name));
  // A control of another class gives null, so the callers send it no check-state messages.
  return std::strcmp(name, "Button") == 0 || std::strcmp(name, "WXButtonEx") == 0 ? button : nullptr;
}

// A neutral tool enables all the commands here, and tool false disables them whatever the flags
// say.
void EnableModeCommands(std::uint32_t flags, bool tool) {
  const bool selection = tool && (flags & (kEditToolHasSelection | kEditToolNeutral)) != 0;
  EnableCommand(40126, selection);
  EnableCommand(14, selection);
  EnableCommand(15, selection);
  EnableCommand(kToolbarVertexMode, tool && (flags & (kEditToolVertexMode | kEditToolNeutral)) != 0);
  EnableCommand(kToolbarSquareMode, tool && (flags & (kEditToolSquareMode | kEditToolNeutral)) != 0);
  EnableCommand(kToolbarEdgeMode, tool && (flags & (kEditToolEdgeMode | kEditToolNeutral)) != 0);
}

int ModeButton(int mode) {
  switch (mode & kEditModeMask) {
    case kEditModeVertex:
      return kToolbarVertexMode;
    case kEditModeEdge:
      return kToolbarEdgeMode;
    // Square is also the answer when no mode bit is set.
    default:
      return kToolbarSquareMode;
  }
}

}  // namespace

const SToolRegistryEntry* EditorToolRegistry() {
  FillRegistry();
  return g_aRegistry;
}

// Null takes the installed tool out and brings the placeholder back. The registry does not own the
// tool, so it must outlive its registration.
bool SetRegisteredTool(int button, CEditTool* tool) {
  const int row = RowOf(button);
  if (row < 0) return false;
  CEditTool* old = g_aRegistry[row].tool;
  g_aInstalled[row] = tool;
  FillRegistry();
  // A replaced current tool hands its place to the new one without any Activate call, so the
  // global does not keep pointing at a tool that has left the table.
  if (g_pCurrentEditTool == old && old != nullptr) g_pCurrentEditTool = g_aRegistry[row].tool;
  return true;
}

CPlaceholderTool* PlaceholderTool(int button) {
  const int row = RowOf(button);
  return row < 0 ? nullptr : &g_aPlaceholders[row];
}

void ResetPlaceholderTools() {
  for (CPlaceholderTool& tool : g_aPlaceholders) {
    tool.calls.clear();
    tool.flags = kEditToolPalette;
    tool.refuses = false;
    tool.leftBusy = tool.rightBusy = 0;
  }
}

// Writes into the tools, not just the table. It is repeated before tool windows are used, because
// tools can be exchanged and the sheets come and go; without a host the window becomes null.
void BindToolRegistry() {
  FillRegistry();
  for (std::size_t i = 0; i < kEditorToolCount; ++i) {
    SToolRegistryEntry& row = g_aRegistry[i];
    HWND host = HostWindow(row.host);
    // The row with group 20 and button 162 gets control 20 of its sheet as its window. With group
    // 0 the window is the sheet itself.
    row.tool->window = host != nullptr && row.group != 0 ? GetDlgItem(host, row.group) : host;
    row.tool->commandId = row.button;
  }
}

CEditTool* FindTool(int button) {
  const int row = RowOf(button);
  if (row < 0) return nullptr;
  FillRegistry();
  return g_aRegistry[row].tool;
}

void SetToolButton(CEditTool* tool, bool check) {
  HWND button = PushButton(tool);
  if (button != nullptr) SendMessageA(button, BM_SETCHECK, check ? BST_CHECKED : BST_UNCHECKED, 0);
}

// A button without a tool, such as 0, leaves the editor with no current tool. During both Activate
// calls g_pCurrentEditTool still names the old tool, since it is changed afterwards.
void SelectEditTool(int button) {
  CEditorView* view = EditorActiveView();
  IEditorCommandTargets& targets = EditorCommandTargets();
  CEditTool* tool = FindTool(button);
  if (tool != nullptr && !tool->CanSelect(view)) {
    // The click may already have moved the radio mark, so it is put back on the tool that stays
    // current.
    SetToolButton(tool, false);
    SetToolButton(g_pCurrentEditTool, true);
    return;
  }
  if (tool != nullptr && tool == g_pCurrentEditTool) {
    // Choosing the current tool again activates it a second time with no deactivation before it.
    tool->Activate(view, true);
    return;
  }
  if (tool != nullptr && (tool->flags & kEditToolPalette) != 0) {
    BindToolRegistry();
    // Clears leftover button states, so that IsToolBusy does not report a drag from an earlier
    // use.
    tool->leftBusy = tool->rightBusy = 0;
  }
  if (view != nullptr) {
    HWND viewWindow = targets.ViewWindow();
    // Ends a mouse capture held by the view before the old tool is told to stop. Capture held by
    // another window is left alone.
    if (viewWindow != nullptr && GetCapture() == viewWindow) ReleaseCapture();
  }
  CEditTool* old = g_pCurrentEditTool;
  if (old != nullptr) {
    SetToolButton(old, false);
    old->Activate(view, false);
  }
  if (tool != nullptr) {
    SetToolButton(tool, true);
    tool->Activate(view, true);
  }
  g_pCurrentEditTool = tool;

  if (view != nullptr) {
    int option = targets.ViewOption(kViewOptionEditMode);
    if (tool != nullptr) {
      const int modes = static_cast<int>(tool->flags & kEditToolSelectionModeMask);
      // The view's mode is kept if the tool supports it. Neutral tools, and tools that name no
      // mode, never change it.
      if ((tool->flags & kEditToolNeutral) == 0 && modes != 0 && (modes & option) == 0) {
        // Starts at the edge bit and shifts down to the highest mode the tool supports. The loop
        // ends because modes is not 0, which relies on the edge bit being the top bit of the
        // selection mask.
        int highest = kEditModeEdge;
        while ((highest & modes) == 0) highest >>= 1;
        option = (option & ~kEditModeMask) | highest;
      }
      const int groups = static_cast<int>(tool->flags & kEditToolDisplayModeMask);
      if (groups != 0 && (groups & option) == 0) {
        // Adds one display bit and leaves the other option bits as they are; mode 1 is preferred
        // when the tool supports both.
        const int lower = (groups & kEditToolDisplayMode1) != 0 ? kEditToolDisplayMode1 : kEditToolDisplayMode2;
        option |= lower;
      }
    } else {
      // With no tool, neither a selection mode nor a display mode remains set.
      option &= ~static_cast<int>(kEditModeMask | kEditToolDisplayModeMask);
    }
    targets.SetViewOption(kViewOptionEditMode, option);
    if (tool != nullptr) CheckToolbarButton(ModeButton(option), true);
    view->RefreshCursorCell();
  }
  EnableModeCommands(tool != nullptr ? tool->flags : 0, tool != nullptr);
}

void SelectDefaultTool() { SelectEditTool(kDefaultToolId); }

// Falls back to the default tool when the wanted one exists but is not available. An unknown
// button is passed on and clears the selection.
void ReselectTool(int button) {
  CEditTool* tool = FindTool(button);
  if (tool != nullptr && !tool->IsAvailable(EditorActiveView())) button = kDefaultToolId;
  SelectEditTool(button);
}

// A tool without a window or command id counts as active as soon as it is current. Otherwise its
// control must exist and be enabled, and a push button must also be checked.
bool IsToolActive() {
  CEditTool* tool = g_pCurrentEditTool;
  if (tool == nullptr) return false;
  if (tool->window == nullptr || tool->commandId == 0) return true;
  HWND button = GetDlgItem(tool->window, tool->commandId);
  if (button == nullptr || !IsWindowEnabled(button)) return false;
  if (PushButton(tool) == nullptr) return true;
  return SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool IsToolBusy() {
  return g_pCurrentEditTool != nullptr && (g_pCurrentEditTool->leftBusy != 0 || g_pCurrentEditTool->rightBusy != 0);
}

// The id comes from the binding, so 0 means no tool or one without a command id.
int GetCurrentToolId() { return g_pCurrentEditTool != nullptr ? g_pCurrentEditTool->commandId : 0; }

// ---------------------------------------------------------------------------
// The palette's notices and sheets

namespace {

template <typename F>
void EveryTool(F f) {
  FillRegistry();
  for (std::size_t i = 0; i < kEditorToolCount; ++i) f(g_aRegistry[i].tool);
}

}  // namespace

void CPaletteWnd::ResetTools() {
  EveryTool([](CEditTool* tool) { tool->ResetOptions(); });
}
void CPaletteWnd::NotifySettingsLoaded() {
  EveryTool([](CEditTool* tool) { tool->RegisterVariables(); });
}
void CPaletteWnd::NotifyDocumentChanged() {
  EveryTool([](CEditTool* tool) { tool->OnDocumentLoaded(); });
}
void CPaletteWnd::NotifyMapPropertiesChanged(CEditorView* view) {
  EveryTool([view](CEditTool* tool) { tool->OnTilesetChanged(view); });
}
void CPaletteWnd::NotifyScenarioPropertiesChanged(CEditorView* view) {
  EveryTool([view](CEditTool* tool) { tool->OnScenarioDataChanged(view); });
}
void CPaletteWnd::NotifyViewChanged(CEditorView* view, CEditorView* previous) {
  EveryTool([view, previous](CEditTool* tool) { tool->OnViewActivated(view, previous); });
}
void CPaletteWnd::NotifyViewClosed(CEditorView* view) {
  EveryTool([view](CEditTool* tool) { tool->OnViewClosed(view); });
}

// The tab control has the last word: a valid selection there overwrites m_nSheet, which is then
// stored in the settings and decides which sheet is shown.
void CPaletteWnd::ShowCurrentSheet() {
  if (m_hTabs != nullptr) {
    const auto selected = static_cast<int>(SendMessageA(m_hTabs, TCM_GETCURSEL, 0, 0));
    if (selected >= 0 && selected < kPaletteSheetCount) m_nSheet = selected;
  }
  SSettingValue* stored = EditorSetting(10, 50);
  if (stored != nullptr) stored->number = static_cast<std::uint32_t>(m_nSheet);
  for (int i = 0; i < kPaletteSheetCount; ++i) {
    if (m_ahSheets[i] != nullptr) ShowWindow(m_ahSheets[i], i == m_nSheet ? SW_SHOW : SW_HIDE);
  }
}

void CPaletteWnd::SelectSheet(int index) {
  if (index < 0 || index >= kPaletteSheetCount || index == m_nSheet) return;
  m_nSheet = index;
  // Must come before ShowCurrentSheet, which reads the selection back and would otherwise return
  // to the old sheet. TCM_SETCURSEL sends no TCN_SELCHANGE, so the sheet is shown by an explicit
  // call.
  if (m_hTabs != nullptr) SendMessageA(m_hTabs, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  ShowCurrentSheet();
}

void CPaletteWnd::ShowStoredSheet() {
  const SSettingValue* stored = EditorSetting(10, 50);
  const int index = stored != nullptr ? static_cast<int>(stored->number) : 0;
  // A stored number outside the sheets falls back to the first; 0xFFFFFFFF, for example, turns
  // into -1 and then 0.
  m_nSheet = index >= 0 && index < kPaletteSheetCount ? index : 0;
  if (m_hTabs != nullptr) SendMessageA(m_hTabs, TCM_SETCURSEL, static_cast<WPARAM>(m_nSheet), 0);
  ShowCurrentSheet();
}

bool CPaletteWnd::HasInputFocus() const {
  HWND focus = GetFocus();
  if (m_hWnd == nullptr || focus == nullptr || !(focus == m_hWnd || IsChild(m_hWnd, focus))) return false;
  // Only a field that takes typed text keeps the keys: a text field (it
  // selects its text on entry) or an in-place editor that wants every key.
  // A tree, list, button or slider of the palette leaves them to the
  // editor's key bindings.
  const LRESULT code = SendMessageA(focus, WM_GETDLGCODE, 0, 0);
  return (code & (DLGC_HASSETSEL | DLGC_WANTALLKEYS)) != 0;
}

// ---------------------------------------------------------------------------
// The commands' default targets of the tools and the palette

DWORD IEditorCommandTargets::CurrentToolFlags() {
  return g_pCurrentEditTool != nullptr ? g_pCurrentEditTool->flags : 0;
}

void IEditorCommandTargets::SelectEditTool(UINT button) { ::SelectEditTool(static_cast<int>(button)); }

void IEditorCommandTargets::ShowPaletteSheet(int sheet) { EditorPalette().SelectSheet(sheet); }

bool IEditorCommandTargets::PaletteInputHasFocus() { return EditorPalette().HasInputFocus(); }

HWND IEditorCommandTargets::PaletteSheet(int sheet) {
  return sheet >= 0 && sheet < kPaletteSheetCount ? EditorPalette().m_ahSheets[sheet] : nullptr;
}

// ---------------------------------------------------------------------------
// The palette's windows

namespace {

constexpr char kPaletteClass[] = "EditWindow";
constexpr char kSheetClass[] = "EditTabSheet";
constexpr char kDragFrameClass[] = "WXDragWndFrame";
constexpr int kSheetExtraBytes = 30;

// A null entry means DefaultSheetProc.
PFNPALETTESHEETPROC g_aSheetProcs[kPaletteSheetCount] = {};
// The rows each sheet's controls keep pointers to; made again only when the
// sheet is bound again.
std::vector<SWXControlBinding> g_aSheetRows[kPaletteSheetCount];
// Sheet rows hold pointers to these bytes, which works because a std::map keeps its elements in
// place when others are added.
std::map<int, BYTE> g_GroupStates;
std::map<int, std::vector<SWXControlBinding>> g_GroupRows;
// Set while the palette creates a sheet: the template's own WM_INITDIALOG
// comes before the sheet has its id, and the palette sends it again.
bool g_bMakingSheet = false;

EToolHost HostOfSheet(int index) { return static_cast<EToolHost>(kToolHostSheet26 + index); }

// Searches depth first: a child is tested before its own children, and those before its next
// sibling. If an id occurs twice, the first in that order wins.
HWND FindDescendant(HWND window, int id) {
  // (One list of the children a level: a sibling walk by GetWindow looks
  // each step's place up again.)
  for (HWND child : XxxChildWindows(window)) {
    if (GetDlgCtrlID(child) == id) return child;
    if (HWND inner = FindDescendant(child, id)) return inner;
  }
  return nullptr;
}

LRESULT DefaultSheetProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam) {
  // Create takes -1 as a failed binding and stops the start-up.
  if (message == WM_INITDIALOG) return BindPaletteSheet(sheet, GetDlgCtrlID(sheet), nullptr, 0) ? 0 : -1;
  // A bound spinner's change goes into its variable.
  if (message == WX_SPIN_VALUESET || message == WX_SPIN_TRACKCHANGED || message == WX_SPIN_TRACKSAME) {
    if (HWND spin = FindDescendant(sheet, static_cast<int>(LOWORD(wParam)))) WXReadBoundValue(spin, nullptr);
    return 0;
  }
  return DefWindowProcA(sheet, message, wParam, lParam);
}

// The window whose tools hear a sheet's message: the parent of the control
// it comes from (the sheet itself for its own messages); null when the
// message is not for the tools.
HWND NoticeWindow(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = nullptr;
  if (message == WM_COMMAND || message == WM_HSCROLL || message == WM_VSCROLL) {
    // A command without a control, as from a menu, has a null lParam and so reaches no tool.
    control = reinterpret_cast<HWND>(lParam);
  } else if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    control = header != nullptr ? header->hwndFrom : nullptr;
  } else if (message >= WX_MESSAGE_FIRST && message <= WX_MESSAGE_LAST) {
    control = FindDescendant(sheet, static_cast<int>(LOWORD(wParam)));
    // A spinner bound to a variable has stored its value already: its
    // notices are the sheet's own.
    const auto* row = control != nullptr
                          ? reinterpret_cast<const SWXControlBinding*>(GetWindowLongPtrA(control, GWLP_USERDATA))
                          : nullptr;
    if (row != nullptr && row->kind == WX_KIND_SPIN && row->variable != nullptr) return nullptr;
  } else {
    return sheet;
  }
  // A control inside group 20 has that group's window as its parent, which is the window
  // BindToolRegistry gave the group's tools.
  return control != nullptr ? GetParent(control) : nullptr;
}

LRESULT PaletteWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CPaletteWnd& palette = EditorPalette();
  switch (message) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header != nullptr && header->hwndFrom == palette.m_hTabs && palette.m_hTabs != nullptr) {
        if (header->code == TCN_SELCHANGE) palette.ShowCurrentSheet();
        if (header->code == NM_RCLICK) ShowWindowMenu(window);
      }
      return 0;
    }
    case WM_COMMAND: {
      // The status bar's camera tools and the forwarded commands.
      CEditTool* tool = HIWORD(wParam) == 0 ? FindTool(LOWORD(wParam)) : nullptr;
      if (tool != nullptr && (tool->flags & kEditToolPalette) != 0) SelectEditTool(LOWORD(wParam));
      return 0;
    }
    case WM_RBUTTONDOWN:
      ShowWindowMenu(window);
      return 0;
    case WM_MOUSEMOVE:
      SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

bool RegisterPaletteClass(const char* name, WNDPROC proc, int extra) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = proc;
  cls.cbWndExtra = extra;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  cls.lpszClassName = name;
  return RegisterClassA(&cls) != 0;
}

// Reports the last error and returns false, so that Create can leave with a single statement. No
// other Win32 call should come between the failure and this one, or the code may change.
bool Failed() {
  EditorStartupFailed(EditorLastErrorCode());
  return false;
}

}  // namespace

int PaletteSheetIndex(int sheetId) {
  for (int i = 0; i < kPaletteSheetCount; ++i)
    if (kPaletteSheetIds[i] == sheetId) return i;
  return -1;
}

// Called after the standard tools are installed and before they are bound, so tools it exchanges
// still get their windows.
void (*g_pfnPaletteToolsInstalled)() = nullptr;

void SetPaletteSheetProc(int sheetId, PFNPALETTESHEETPROC proc) {
  const int index = PaletteSheetIndex(sheetId);
  if (index >= 0) g_aSheetProcs[index] = proc;
}

HWND FindPaletteControl(HWND window, int id) { return window != nullptr ? FindDescendant(window, id) : nullptr; }

// Replaces the group's rows; they reach the controls the next time the sheet is bound.
void SetPaletteGroupRows(int group, std::vector<SWXControlBinding> rows) {
  if (group != 0) g_GroupRows[group] = std::move(rows);
}

// The state is created as 1 on first request. The pointer returned stays valid for later bindings,
// so a group keeps its state when its sheet is made again.
BYTE* PaletteGroupState(int group) {
  if (group == 0) return nullptr;
  auto found = g_GroupStates.find(group);
  if (found == g_GroupStates.end()) found = g_GroupStates.emplace(group, BYTE{1}).first;
  return &found->second;
}

// Builds one table from the registry, the groups' own rows and the caller's rows, in that order,
// and binds it to the sheet. Group 1011 with buttons 211, 215 and 219 gives one header and three
// radio buttons; group 1454, whose button has the same id, gives the header alone.
bool BindPaletteSheet(HWND sheet, int sheetId, const SWXControlBinding* rows, std::size_t count) {
  const int index = PaletteSheetIndex(sheetId);
  if (sheet == nullptr || index < 0) return false;
  std::vector<SWXControlBinding> table;
  std::vector<int> groups;
  for (const SToolRegistryEntry* row = EditorToolRegistry(); row->button != 0; ++row) {
    if (row->host != HostOfSheet(index)) continue;
    // Several tools share a group, so the list of groups seen keeps its header from being added
    // twice.
    if (row->group != 0 && std::find(groups.begin(), groups.end(), row->group) == groups.end()) {
      groups.push_back(row->group);
      SWXControlBinding header;
      header.id = row->group;
      // A text button (no image) with its caption centred, clear of the
      // minus and plus of the rollup.
      header.decimals = 0xFFFF;
      header.valueType = WX_BUTTON_ROLLUP | WX_BUTTON_CENTRED;
      header.variable = PaletteGroupState(row->group);
      table.push_back(header);
    }
    if (row->button != row->group) {
      SWXControlBinding button;
      button.id = row->button;
      button.decimals = kPaletteToolButtonImage;
      button.valueType = WX_BUTTON_RADIO;
      table.push_back(button);
    }
  }
  for (int group : groups) {
    const auto own = g_GroupRows.find(group);
    if (own == g_GroupRows.end()) continue;
    for (const SWXControlBinding& row : own->second)
      if (row.id != 0) table.push_back(row);
  }
  for (std::size_t i = 0; i < count; ++i)
    if (rows[i].id != 0) table.push_back(rows[i]);
  table.emplace_back();
  // The old rows stay until the controls hold the new ones.
  std::vector<SWXControlBinding> old = std::move(g_aSheetRows[index]);
  g_aSheetRows[index] = std::move(table);
  // The controls keep pointers into this vector, so it must not grow or be changed while the sheet
  // lives.
  return WXBindControls(sheet, g_aSheetRows[index].data());
}

// A message passes three stages: a click on a tool's button selects the tool, then the tools of
// the affected window hear the message, and what they leave goes to the sheet's own procedure.
LRESULT PalettePageProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG && g_bMakingSheet) return 0;
  CEditorView* view = EditorActiveView();
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const int id = static_cast<int>(LOWORD(wParam));
    CEditTool* tool = FindTool(id);
    if (tool != nullptr && (tool->flags & kEditToolPalette) != 0) {
      BindToolRegistry();
      // Only the tool's own button: another group may hold a control of
      // the same id.
      HWND button = PushButton(tool);
      // A click sent without a control handle is accepted on its id alone.
      if (button != nullptr && (lParam == 0 || reinterpret_cast<HWND>(lParam) == button)) SelectEditTool(id);
    }
  }
  if (HWND target = NoticeWindow(sheet, message, wParam, lParam)) {
    BindToolRegistry();
    for (const SToolRegistryEntry* row = EditorToolRegistry(); row->button != 0; ++row) {
      // The tools are asked in registry order and the first to handle the message ends it.
      // WM_INITDIALOG is the exception: all tools of the window hear it, and it still goes on to
      // the sheet's procedure, which binds the controls.
      if (row->tool->window != target) continue;
      LRESULT result = 0;
      if (row->tool->OnCommand(message, wParam, lParam, view, &result) && message != WM_INITDIALOG) return result;
    }
  }
  switch (message) {
    case WM_MOUSEMOVE:
      SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      return 0;
    case WM_RBUTTONDOWN:
      ShowWindowMenu(sheet);
      return 0;
    case WX_KIT_DRAGGABLE:
      return 1;
    default:
      break;
  }
  const int index = PaletteSheetIndex(GetDlgCtrlID(sheet));
  // Until Create has given the sheet its id, the message cannot be matched to a sheet.
  if (index < 0) return DefWindowProcA(sheet, message, wParam, lParam);
  PFNPALETTESHEETPROC own = g_aSheetProcs[index] != nullptr ? g_aSheetProcs[index] : DefaultSheetProc;
  return own(sheet, message, wParam, lParam);
}

// Stops at the first failure, with the error already reported. The palette window is made without
// WS_VISIBLE and its controls end up disabled, so showing and enabling it are separate steps.
bool CPaletteWnd::Create() {
  // Each tool's record takes its button id from the registry.
  InstallEditorTools();
  if (g_pfnPaletteToolsInstalled != nullptr) g_pfnPaletteToolsInstalled();
  // No sheets exist yet, so the tools hosted on them are bound to null windows until the later
  // calls.
  BindToolRegistry();
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (!RegisterPaletteClass(kPaletteClass, PaletteWindowProc, 0)) return Failed();
  RECT place{};
  GetPaletteRect(&place);
  m_hWnd = CreateWindowExA(WS_EX_CLIENTEDGE | WS_EX_CONTROLPARENT, kPaletteClass, "Edit window",
                           WS_CHILD | WS_CLIPSIBLINGS, place.left, place.top, place.right - place.left,
                           place.bottom - place.top, EditorMainWindow(), nullptr, instance, nullptr);
  if (m_hWnd == nullptr) return Failed();

  RECT client{};
  GetClientRect(m_hWnd, &client);
  m_hTabs = CreateWindowExA(WS_EX_STATICEDGE | WS_EX_CONTROLPARENT, "SysTabControl32", "",
                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TCS_FIXEDWIDTH | TCS_FOCUSNEVER,
                            0, 0, client.right - 4, GetSystemMetrics(SM_CYSCREEN), m_hWnd, nullptr, instance, nullptr);
  if (m_hTabs == nullptr) return Failed();
  SendMessageA(m_hTabs, TCM_SETITEMSIZE, 0, MAKELPARAM(kPaletteTabSize, kPaletteTabSize));
  SendMessageA(m_hTabs, TCM_SETPADDING, 0, MAKELPARAM(0, kPaletteTabPaddingY));
  m_hImages = ImageList_Create(kPaletteTabImageWidth, kPaletteTabImageHeight, ILC_COLOR24 | ILC_MASK,
                               kPaletteSheetCount, 0);
  if (m_hImages == nullptr) return Failed();
  HBITMAP strip = LoadBitmapA(instance, MAKEINTRESOURCEA(kPaletteTabImages));
  if (strip == nullptr) return Failed();
  ImageList_AddMasked(m_hImages, strip, 0xFF00FF);
  // The image list keeps its own copy of the pictures, so the bitmap can go.
  DeleteObject(strip);
  SendMessageA(m_hTabs, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_hImages));

  m_hFrame = CreateWindowExA(0, kDragFrameClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, 10, m_hWnd,
                             nullptr, instance, nullptr);
  if (m_hFrame == nullptr) return Failed();
  // Above the tab strip, over its display area.
  SetWindowPos(m_hFrame, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  // Registered before the loop, because a dialog cannot be created from a template whose window
  // class is unknown.
  if (!RegisterPaletteClass(kSheetClass, PalettePageProc, kSheetExtraBytes)) return Failed();
  for (int i = 0; i < kPaletteSheetCount; ++i) {
    TCITEMA item{};
    item.mask = TCIF_IMAGE;
    item.iImage = i;
    if (SendMessageA(m_hTabs, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)) < 0)
      return Failed();
    g_bMakingSheet = true;
    m_ahSheets[i] = CreateDialogParamA(instance, MAKEINTRESOURCEA(kPaletteSheetIds[i]), m_hFrame, nullptr, 0);
    g_bMakingSheet = false;
    if (m_ahSheets[i] == nullptr) return Failed();
    // The id has to be set before WM_INITDIALOG is sent again: PalettePageProc and
    // DefaultSheetProc find the sheet's index through it.
    SetWindowLongPtrA(m_ahSheets[i], GWLP_ID, kPaletteSheetIds[i]);
    if (SendMessageA(m_ahSheets[i], WM_INITDIALOG, 0, 0) == -1) {
      // Binding can fail without setting an error, and the failure should not be reported with
      // code 0.
      if (GetLastError() == 0) SetLastError(ERROR_INVALID_PARAMETER);
      return Failed();
    }
  }
  Reposition();
  ShowStoredSheet();

  // Every hosted tool hears WM_INITDIALOG with the active view.
  BindToolRegistry();
  CEditorView* view = EditorActiveView();
  for (const SToolRegistryEntry* row = EditorToolRegistry(); row->button != 0; ++row) {
    // Skips the tools of the status bar and those without a host, which relies on their host
    // values being below the first sheet's.
    if (row->host < kToolHostSheet26) continue;
    LRESULT result = 0;
    row->tool->OnCommand(WM_INITDIALOG, 0, 0, view, &result);
  }
  m_bDestroyed = false;
  UpdateControls();
  return true;
}

// May be called repeatedly: the flag limits Shutdown to once per successful Create, and the
// handles are tested or cleared.
void CPaletteWnd::Destroy() {
  if (!m_bDestroyed) {
    m_bDestroyed = true;
    // The tools shut down while their windows still exist.
    for (const SToolRegistryEntry* row = EditorToolRegistry(); row->button != 0; ++row) row->tool->Shutdown();
  }
  if (m_hWnd != nullptr) {
    DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
  }
  // DestroyWindow has taken the child windows along, so these handles are only cleared.
  m_hTabs = m_hFrame = nullptr;
  for (HWND& sheet : m_ahSheets) sheet = nullptr;
  // The tab control does not own its image list, so it is freed separately, after the window that
  // used it.
  if (m_hImages != nullptr) {
    ImageList_Destroy(m_hImages);
    m_hImages = nullptr;
  }
  // A class can be unregistered only when none of its windows is left. This also lets a later
  // Create register both names again.
  UnregisterClassA(kPaletteClass, GetModuleHandleA(nullptr));
  UnregisterClassA(kSheetClass, GetModuleHandleA(nullptr));
}

// Leaves the palette disabled after the tools have updated it; Enable(true) is needed before it
// can be used.
void CPaletteWnd::UpdateControls() {
  BindToolRegistry();
  EveryTool([](CEditTool* tool) { tool->UpdatePalette(); });
  Enable(false);
}

void CPaletteWnd::Enable(bool enable) {
  if (m_hWnd == nullptr) return;
  if (!enable) {
    WXEnableChildren(m_hWnd, false, true);
    return;
  }
  const bool shown = IsWindowVisible(m_hWnd) != 0;
  // Redrawing is held back only for a visible window, because WM_SETREDRAW with TRUE would make a
  // hidden one visible.
  if (shown) SendMessageA(m_hWnd, WM_SETREDRAW, FALSE, 0);
  WXEnableChildren(m_hWnd, true, true);
  BindToolRegistry();
  // Runs after all the children are enabled, so that a tool can disable some of its own controls
  // again.
  EveryTool([](CEditTool* tool) { tool->InitPalette(); });
  if (shown) {
    SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(m_hWnd, nullptr, TRUE);
  }
}

void CPaletteWnd::Reposition() {
  if (m_hWnd == nullptr) return;
  RECT rect;
  GetPaletteRect(&rect);
  MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  if (m_hTabs == nullptr) return;
  RECT client{};
  GetClientRect(m_hWnd, &client);
  MoveWindow(m_hTabs, 0, 0, client.right, client.bottom, TRUE);
  RECT area = client;
  // With FALSE the message turns the tab control's rectangle into its display area, below the
  // tabs.
  SendMessageA(m_hTabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  if (m_hFrame != nullptr)
    MoveWindow(m_hFrame, area.left - 2, area.top + 2, area.right - area.left - 3, area.bottom - area.top - 5, TRUE);
}
