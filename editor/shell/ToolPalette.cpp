// The tool registry, the selection of the current tool and the notices.
#include "editor/shell/ToolPalette.h"

#include <cstring>

#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

CEditTool* g_pCurrentEditTool = nullptr;

void CPlaceholderTool::Activate(CEditorView* /*view*/, bool active) { Note(active ? "activate" : "deactivate"); }

bool CPlaceholderTool::CanSelect(CEditorView* /*view*/) {
  Note("can select");
  return !refuses;
}

namespace {

CPlaceholderTool g_aPlaceholders[kEditorToolCount];

#define ROW(host, group, button) {host, group, button, nullptr}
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

int RowOf(int button) {
  if (button == 0) return -1;
  for (std::size_t i = 0; i < kEditorToolCount; ++i) {
    if (g_aRegistry[i].button == button) return static_cast<int>(i);
  }
  return -1;
}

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
  return std::strcmp(name, "Button") == 0 || std::strcmp(name, "WXButtonEx") == 0 ? button : nullptr;
}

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
    default:
      return kToolbarSquareMode;
  }
}

}  // namespace

const SToolRegistryEntry* EditorToolRegistry() {
  FillRegistry();
  return g_aRegistry;
}

bool SetRegisteredTool(int button, CEditTool* tool) {
  const int row = RowOf(button);
  if (row < 0) return false;
  CEditTool* old = g_aRegistry[row].tool;
  g_aInstalled[row] = tool;
  FillRegistry();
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

void BindToolRegistry() {
  FillRegistry();
  for (std::size_t i = 0; i < kEditorToolCount; ++i) {
    SToolRegistryEntry& row = g_aRegistry[i];
    HWND host = HostWindow(row.host);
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

void SelectEditTool(int button) {
  CEditorView* view = EditorActiveView();
  IEditorCommandTargets& targets = EditorCommandTargets();
  CEditTool* tool = FindTool(button);
  if (tool != nullptr && !tool->CanSelect(view)) {
    SetToolButton(tool, false);
    SetToolButton(g_pCurrentEditTool, true);
    return;
  }
  if (tool != nullptr && tool == g_pCurrentEditTool) {
    tool->Activate(view, true);
    return;
  }
  if (tool != nullptr && (tool->flags & kEditToolPalette) != 0) {
    BindToolRegistry();
    tool->leftBusy = tool->rightBusy = 0;
  }
  if (view != nullptr) {
    HWND viewWindow = targets.ViewWindow();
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
      if ((tool->flags & kEditToolNeutral) == 0 && modes != 0 && (modes & option) == 0) {
        int highest = kEditModeEdge;
        while ((highest & modes) == 0) highest >>= 1;
        option = (option & ~kEditModeMask) | highest;
      }
      const int groups = static_cast<int>(tool->flags & kEditToolDisplayModeMask);
      if (groups != 0 && (groups & option) == 0) {
        const int lower = (groups & kEditToolDisplayMode1) != 0 ? kEditToolDisplayMode1 : kEditToolDisplayMode2;
        option |= lower;
      }
    } else {
      option &= ~static_cast<int>(kEditModeMask | kEditToolDisplayModeMask);
    }
    targets.SetViewOption(kViewOptionEditMode, option);
    if (tool != nullptr) CheckToolbarButton(ModeButton(option), true);
    view->RefreshCursorCell();
  }
  EnableModeCommands(tool != nullptr ? tool->flags : 0, tool != nullptr);
}

void SelectDefaultTool() { SelectEditTool(kDefaultToolId); }

void ReselectTool(int button) {
  CEditTool* tool = FindTool(button);
  if (tool != nullptr && !tool->IsAvailable(EditorActiveView())) button = kDefaultToolId;
  SelectEditTool(button);
}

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

void CPaletteWnd::ShowCurrentSheet() {
  SSettingValue* stored = EditorSetting(10, 50);
  if (stored != nullptr) stored->number = static_cast<std::uint32_t>(m_nSheet);
  for (int i = 0; i < kPaletteSheetCount; ++i) {
    if (m_ahSheets[i] != nullptr) ShowWindow(m_ahSheets[i], i == m_nSheet ? SW_SHOW : SW_HIDE);
  }
}

void CPaletteWnd::SelectSheet(int index) {
  if (index < 0 || index >= kPaletteSheetCount || index == m_nSheet) return;
  m_nSheet = index;
  ShowCurrentSheet();
}

void CPaletteWnd::ShowStoredSheet() {
  const SSettingValue* stored = EditorSetting(10, 50);
  const int index = stored != nullptr ? static_cast<int>(stored->number) : 0;
  m_nSheet = index >= 0 && index < kPaletteSheetCount ? index : 0;
  ShowCurrentSheet();
}

bool CPaletteWnd::HasInputFocus() const {
  HWND focus = GetFocus();
  return m_hWnd != nullptr && focus != nullptr && (focus == m_hWnd || IsChild(m_hWnd, focus));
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
