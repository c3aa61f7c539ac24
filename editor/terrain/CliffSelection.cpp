/*
 * Turns mouse, command and selection events into changes of the byte mask that marks the selected
 * cells of a map. The handlers keep little state of their own: they fetch the mask of the view's
 * map on each call and hand it to the shared cell brush helpers. A left press sets leftBusy, moves
 * paint while it is set, and a release or a right press clears it. With the cliff level option on,
 * a press starts a fill by level instead, whose results come back through the target object to
 * ClearCliffSelection and MarkCliffBlock.
 */
#include "editor/terrain/CliffSelection.h"

#include <algorithm>

#include "editor/shell/EditorView.h"
#include "editor/terrain/CliffModel.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/GeneralSelection.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Input.h"
#include "world/map/Map.h"

bool g_bCliffSelectionCliffLevel = false;

namespace {

// Level mode runs without a brush, since a press then picks a whole cliff level and paints no
// cells.
void SetCliffSelectionBrush() { SetActiveEditBrush(g_bCliffSelectionCliffLevel ? nullptr : &CellBrush()); }

BYTE* MaskOf(CEditorView* view) { return view != nullptr ? CliffSelectionBytes(view->GetMap()) : nullptr; }

}  // namespace

CCliffSelectionTool& CliffSelectionTool() {
  static CCliffSelectionTool tool;
  return tool;
}

CCliffSelectionTarget& CliffSelectionTarget() {
  static CCliffSelectionTarget target;
  return target;
}

// A map without a mask counts as having nothing selected. The scan covers width times height
// bytes, so the mask must hold one byte for each cell; the casts come before the product to keep
// it out of 32-bit arithmetic on 64-bit builds.
bool HasCliffSelection(CMap* map) {
  const BYTE* mask = CliffSelectionBytes(map);
  if (mask == nullptr) return false;
  const std::size_t count = static_cast<std::size_t>(map->m_iWidth) * static_cast<std::size_t>(map->m_iHeight);
  return std::any_of(mask, mask + count, [](BYTE b) { return b != 0; });
}

void CCliffSelectionTool::ResetOptions() { g_bCliffSelectionCliffLevel = false; }

void CCliffSelectionTool::OnDocumentLoaded() {
  // With no active view a null map is bound, where the two handlers below leave the binding alone.
  BindCliffTilesetOfMap(g_pActiveView != nullptr ? g_pActiveView->GetMap() : nullptr);
}

void CCliffSelectionTool::OnTilesetChanged(CEditorView* view) {
  if (view != nullptr) BindCliffTilesetOfMap(view->GetMap());
}

void CCliffSelectionTool::OnViewActivated(CEditorView* view, CEditorView* /*previous*/) {
  if (view != nullptr) BindCliffTilesetOfMap(view->GetMap());
}

bool CCliffSelectionTool::OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view,
                                    LRESULT* /*result*/) {
  if (message != WM_COMMAND || LOWORD(wParam) != kCliffSelectionCliffLevelCheck || HIWORD(wParam) != BN_CLICKED)
    return false;
  // The option follows its box; another current tool keeps its brush.
  ReadCliffLevelModeBox(lParam, window, kCliffSelectionCliffLevelCheck, &g_bCliffSelectionCliffLevel);
  if (view == nullptr) return false;
  if (g_pCurrentEditTool == this) SetCliffSelectionBrush();
  return true;
}

void CCliffSelectionTool::Activate(CEditorView* view, bool active) {
  if (active) {
    SetCliffSelectionBrush();
    return;
  }
  if (view != nullptr) ClearCellWeights(view, nullptr);
  SetActiveEditBrush(nullptr);
}

bool CCliffSelectionTool::OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags,
                                      bool inside) {
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  // The press must have begun in this tool and the cursor must have moved. The key state is asked
  // as well, because a release outside the window may never arrive and would leave leftBusy set.
  // Alt is passed on with each stamp.
  if (leftBusy != 0 && inside && x != -1 && (dx != 0 || dy != 0) && (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0 &&
      CellOnMap(view, x, y))
    StampCellBrush(view, x, y, TerrainBrushSize(), MaskOf(view), (keyFlags & kEditKeyAlt) != 0);
  return true;
}

bool CCliffSelectionTool::OnLButtonDownEx(CEditorView* view, const POINT* point, int x, int y,
                                          std::uint32_t keyFlags, bool /*doubleClick*/) {
  // Returning here leaves leftBusy at 0, so a drag after a level pick paints nothing.
  if (g_bCliffSelectionCliffLevel) {
    if (point != nullptr) SelectCliffLevel(&CliffSelectionTarget(), view, *point);
    return false;
  }
  // Set even when the press hits no cell (x is -1): a drag that starts beside the map begins to
  // paint once it reaches a cell.
  leftBusy = 1;
  if (x != -1) BeginCellStroke(view, x, y, keyFlags, MaskOf(view));
  return true;
}

void CCliffSelectionTool::OnLButtonUp(CEditorView* /*view*/, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                      bool /*inside*/) {
  leftBusy = 0;
}

std::int32_t CCliffSelectionTool::OnRButtonDown(CEditorView* /*view*/, int /*x*/, int /*y*/,
                                                std::uint32_t /*keyFlags*/, bool /*inside*/) {
  // A right press during a stroke only stops the painting. Cells stamped so far stay selected, as
  // the mask has no undo record to go back to.
  if (leftBusy == 0) return kEditRightNotHandled;
  leftBusy = 0;
  return kEditRightReleaseLeft;
}

void CCliffSelectionTool::GetStatusTextEx(CEditorView* view, const POINT* cursor, int x, int y) {
  DrawCellToolOverlay(view, cursor, x, y, MaskOf(view), g_bCliffSelectionCliffLevel, leftBusy != 0);
}

void CCliffSelectionTool::SelectAll(CEditorView* view) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (map != nullptr) SelectInnerCells(MaskOf(view), map->m_iWidth, map->m_iHeight);
}

void CCliffSelectionTool::ClearSelection(CEditorView* view) { ClearCliffSelection(view, true); }

void CCliffSelectionTool::InvertSelection(CEditorView* view) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (map != nullptr) InvertInnerCells(MaskOf(view), map->m_iWidth, map->m_iHeight);
}

// With clear false nothing happens, so a fill that starts this way adds to or takes from the
// present selection.
void CCliffSelectionTool::ClearCliffSelection(CEditorView* view, bool clear) {
  if (clear && view != nullptr) ClearCellWeights(view, MaskOf(view));
}

void CCliffSelectionTool::MarkCliffBlock(CEditorView* view, LONG x, LONG y, bool erase) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (map != nullptr) MarkCellBlock(MaskOf(view), map->m_iWidth, map->m_iHeight, x, y, erase);
}
