/*
 * Removes entities from the map while the left button is held. Moving the mouse stamps the entity
 * brush into the view's corner weights, and DeleteStep reads those weights back to find the marked
 * squares, walks their cell lists and removes what IsDeletableEntity lets through. A press opens
 * recording_, each step that finds entities adds one block to it, and the release closes it, while
 * a right press cancels it. The category switches live in one shared options object, which the
 * page's boxes write to through bound rows.
 */
#include "editor/tools/UnitDeleting.h"

#include <algorithm>
#include <iterator>

#include "core/controlkit/BoundControls.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWorld.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/EntityBrush.h"
#include "editor/tools/EntityChange.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Windows.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"

namespace {

// Valid squares run from 0 to width - 1 and height - 1. A null view or a view without a map gives
// false, so callers may use view without another check once this returns true.
bool DeletingCursorOnMap(CEditorView* view, int x, int y) {
  const CMap* map = view != nullptr ? view->GetMap() : nullptr;
  return map != nullptr && x >= 0 && y >= 0 && x < map->m_iWidth && y < map->m_iHeight;
}

}  // namespace

// The single instance lives until the program ends, so the pointers that UnitPageOptionRows hands
// out stay valid.
SUnitDeletingOptions& UnitDeletingOptions() {
  static SUnitDeletingOptions options;
  return options;
}

std::vector<SWXControlBinding> UnitPageOptionRows() {
  SUnitDeletingOptions& o = UnitDeletingOptions();
  // Paired by index with kUnitDeletingBoxes: box 1383 drives buildings, 1387 ambientSounds.
  // Reordering one array without the other would bind boxes to the wrong categories.
  bool* switches[5] = {&o.buildings, &o.groundUnits, &o.airUnits, &o.objects, &o.ambientSounds};
  std::vector<SWXControlBinding> rows;
  auto box = [&](int id, bool* option) {
    SWXControlBinding row;
    row.id = id;
    row.variable = option;
    rows.push_back(row);
  };
  for (int i = 0; i < 5; ++i) box(kUnitDeletingBoxes[i], switches[i]);
  box(kForcePlaceBox, &g_bForcePlace);
  return rows;
}

bool CUnitDeletingTool::OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* /*view*/,
                                  LRESULT* /*result*/) {
  // A zero lParam means a menu or accelerator command, which has no control window to read from.
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED || lParam == 0) return false;
  const int id = static_cast<int>(LOWORD(wParam));
  if (id != kForcePlaceBox && std::find(std::begin(kUnitDeletingBoxes), std::end(kUnitDeletingBoxes), id) ==
                                  std::end(kUnitDeletingBoxes))
    return false;
  WXReadBoundValue(reinterpret_cast<HWND>(lParam), nullptr);
  return true;
}

bool IsDeletableEntity(const SEntity* entity, const SUnitDeletingOptions& options) {
  if (entity == nullptr || entity->pType == nullptr) return false;
  // Tested before the categories, so no combination of switches can let a cliff piece go.
  if ((entity->pType->dwFlags & kTypeFlagCliffPiece) != 0) return false;
  SEntityCategoryValues values;
  values.building = options.buildings ? 1 : 0;
  values.groundUnit = options.groundUnits ? 1 : 0;
  values.airUnit = options.airUnits ? 1 : 0;
  values.object = options.objects ? 1 : 0;
  values.ambientSound = options.ambientSounds ? 1 : 0;
  // Markers are never deleted by the brush.
  return SelectByEntityCategory(entity, true, values) != 0;
}

bool CUnitDeletingTool::ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) {
  return ApplyEntityChanges(view, data, value, mode);
}

void CUnitDeletingTool::ReleaseUndoData(void* data, std::int32_t /*value*/) { ReleaseEntityChanges(data); }

void CUnitDeletingTool::Activate(CEditorView* view, bool active) {
  if (active) {
    SetActiveEditBrush(&EntityBrush());
    return;
  }
  if (view != nullptr) ClearBrushWeights(view, false);
  SetActiveEditBrush(nullptr);
}

// Works in two passes: it first collects the entities, then records and removes them. Removing
// during the first pass would change the cell lists while they are being walked.
int CUnitDeletingTool::DeleteStep(CEditorView* view) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  BrushWeightMap* weights = ViewBrushWeights(view);
  DimensionGrid* grid = EditorMapGrid(map, false);
  SBrushRect rect{};
  if (map == nullptr || weights == nullptr || !GetBrushRect(view, &rect, 0)) return 0;
  // The squares whose four corners lie in the rectangle widened by one.
  const LONG right = std::min<LONG>(rect.right + 1, map->m_iWidth);
  const LONG bottom = std::min<LONG>(rect.bottom + 1, map->m_iHeight);
  std::vector<SEntity*> list;
  for (LONG y = std::max<LONG>(rect.top, 0); y < bottom; ++y)
    for (LONG x = std::max<LONG>(rect.left, 0); x < right; ++x) {
      // Weights belong to corners, so square (4, 7) counts only if (4, 7), (5, 7), (4, 8) and (5,
      // 8) are all marked.
      if (weights->At(x, y) == 0 || weights->At(x + 1, y) == 0 || weights->At(x, y + 1) == 0 ||
          weights->At(x + 1, y + 1) == 0)
        continue;
      // Set for any covered square, even an empty one, so OnLButtonUp redraws the views although
      // nothing may have been removed.
      touched_ = true;
      if (grid == nullptr) continue;
      for (SCellNode* node = grid->GetCellHead(x, y); node != nullptr; node = node->pNext) {
        SEntity* entity = node->pEntity;
        if (!IsDeletableEntity(entity, UnitDeletingOptions())) continue;
        // An entity can be met in the lists of several squares. A second entry would record and
        // remove it twice.
        if (std::find(list.begin(), list.end(), entity) != list.end()) continue;
        list.push_back(entity);
      }
    }
  if (list.empty()) return 0;
  const std::int32_t count = static_cast<std::int32_t>(list.size());
  void* block = recording_.AddBlock(EntityChangeBlockSize(count));
  // Checked before the first removal, so entities stay on the map when the recording can't take
  // the change.
  if (!recording_.CanChange()) return 0;
  SEntityChange* records = InitEntityChangeBlock(block, count);
  for (std::int32_t i = 0; i < count; ++i) {
    SEntity* entity = list[static_cast<size_t>(i)];
    EditorDetachEntity(entity, &list);
    // Must come before RemoveEntity, since the record is filled from the entity while it still
    // exists.
    if (records != nullptr) records[i].SetDeleted(entity);
    g_pEditorWorld->RemoveEntity(entity);
  }
  return count;
}

bool CUnitDeletingTool::OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags,
                                    bool inside) {
  if (view == nullptr) return false;
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  const bool onMap = DeletingCursorOnMap(view, x, y);
  if (leftBusy == 0 || inside) {
    ClearBrushWeights(view, false);
    if (onMap) StampEntityBrush(view, x, y);
    // DeleteStep depends on the marks stamped just above. A move with dx and dy both zero
    // refreshes the marks but deletes nothing.
    if (leftBusy != 0 && onMap && (dx != 0 || dy != 0) && (keyFlags & kEditKeyLeftButton) != 0) DeleteStep(view);
  } else if (onMap) {
    ClearBrushWeights(view, false);
  }
  view->Render(true);
  return true;
}

bool CUnitDeletingTool::OnMouseLeave(CEditorView* view) {
  // During a drag the marks are kept, because the press is still in progress.
  if (leftBusy == 0 && view != nullptr) {
    ClearBrushWeights(view, false);
    view->Render(true);
  }
  return false;
}

bool CUnitDeletingTool::OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t /*keyFlags*/) {
  leftBusy = 1;
  touched_ = false;
  // Begun even when the press is off the map, since the drag may enter the map later and
  // DeleteStep needs an open recording.
  recording_.Begin(view != nullptr ? view->GetDocument() : nullptr, this, kUnitDeletingActionName);
  if (DeletingCursorOnMap(view, x, y)) {
    DeleteStep(view);
    view->Render(true);
  }
  return true;
}

void CUnitDeletingTool::OnLButtonUp(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                    bool /*inside*/) {
  // After a right press has cancelled the drag, leftBusy is already 0 and this release must not
  // end the recording again.
  if (leftBusy == 0) return;
  leftBusy = 0;
  if (touched_ && view != nullptr && view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
  recording_.End();
}

std::int32_t CUnitDeletingTool::OnRButtonDown(CEditorView* /*view*/, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                              bool /*inside*/) {
  if (leftBusy == 0) return kEditRightNotHandled;
  leftBusy = 0;
  recording_.Cancel();
  return kEditRightReleaseLeft;
}

void CUnitDeletingTool::GetStatusText(CEditorView* view, int x, int y) {
  // Puts out no text: it draws the brush overlay, and only for an editable view.
  if (DeletingCursorOnMap(view, x, y) && view->IsEditable()) DrawEntityBrushOverlay(view, false, 0);
}

CUnitDeletingTool& UnitDeletingTool() {
  static CUnitDeletingTool tool;
  return tool;
}
