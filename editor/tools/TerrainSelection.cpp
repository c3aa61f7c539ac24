/*
 * Edits the per-vertex terrain selection and saves the old weights in undo blocks before they
 * change. A left press opens the stroke's recording, stamps the brush marks into the view and runs
 * Paint; drag moves add further steps, the release ends the recording and a right press cancels
 * it. Select all, invert, clear and the cliff-level handler each save the whole map as one action
 * through RecordAll instead. ApplyUndoData reads the same record format back, so the writers and
 * that reader must agree on layout and terminator. The leftBusy flag tells the mouse handlers
 * whether a stroke is running.
 */
#include "editor/tools/TerrainSelection.h"

#include <algorithm>
#include <cstring>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/terrain/HeightDrag.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Input.h"
#include "world/map/Map.h"

bool g_bTerrainCliffLevelSelect = false;

namespace {

// Vertices outnumber cells by one on each axis, so the upper bounds are inclusive: on a map 4
// cells wide, x = 4 passes and x = 5 fails. A null view or a view without a map gives false, so
// callers may use both after a true result.
bool VertexOnMap(CEditorView* view, int x, int y) {
  const CMap* map = view != nullptr ? view->GetMap() : nullptr;
  return map != nullptr && x >= 0 && y >= 0 && x <= map->m_iWidth && y <= map->m_iHeight;
}

void ArrowCursor() { SetCursor(LoadCursorA(nullptr, IDC_ARROW)); }

void SetTerrainSelectBrush() {
  SetActiveEditBrush(g_bTerrainCliffLevelSelect ? nullptr : &TerrainBrush());
}

// Returns the slot after the one written, so a caller can chain calls and end with the pointer
// where the terminator belongs. Coordinates are narrowed to 16 bits.
STerrainSelectionRecord* WriteRecord(STerrainSelectionRecord* at, LONG x, LONG y, BYTE weight) {
  at->x = static_cast<std::int16_t>(x);
  at->y = static_cast<std::int16_t>(y);
  at->weight = weight;
  at->unused = 0;
  return at + 1;
}

void WriteEnd(STerrainSelectionRecord* at) {
  at->x = kTerrainSelectionEnd;
  at->y = 0;
  at->weight = 0;
  at->unused = 0;
}

// The extra record is room for the terminator: 3 vertices need 4 records, 24 bytes, and a count of
// 0 still needs 6.
std::int32_t RecordBytes(std::size_t count) {
  return static_cast<std::int32_t>(sizeof(STerrainSelectionRecord) * (count + 1));
}

}  // namespace

// The count sizes the undo block that RecordSelectionStep fills, so both must test vertices in the
// same way and run before the selection changes. Both area bounds are inclusive. A vertex with a
// mark and an old weight counts once.
int CountSelectionStep(const BrushWeightMap& weights, const BrushWeightMap& selection, const SBrushRect& area,
                       bool replace) {
  int count = 0;
  for (LONG vy = area.top; vy <= area.bottom; ++vy)
    for (LONG vx = area.left; vx <= area.right; ++vx)
      if (weights.At(vx, vy) != 0 || (replace && selection.At(vx, vy) != 0)) ++count;
  return count;
}

void RecordSelectionStep(const BrushWeightMap& weights, BrushWeightMap& selection, const SBrushRect& area, bool replace,
                         STerrainSelectionRecord* block, int count) {
  int written = 0;
  for (LONG vy = area.top; vy <= area.bottom; ++vy)
    for (LONG vx = area.left; vx <= area.right; ++vx) {
      // The weight is read before the clearing below, so the record holds the value that undo has
      // to bring back.
      const BYTE weight = selection.At(vx, vy);
      if (weights.At(vx, vy) == 0 && !(replace && weight != 0)) continue;
      // The limit keeps the last slot of the block free for the terminator. Clearing does not
      // depend on it: without a block the old weights are still removed.
      if (block != nullptr && written < count) {
        block = WriteRecord(block, vx, vy, weight);
        ++written;
      }
      if (replace && weight != 0) selection.Set(vx, vy, 0);
    }
  if (block != nullptr) WriteEnd(block);
}

BrushWeightMap* TerrainSelection(CEditorView* view) { return ViewVertexSelection(view); }

CTerrainSelectTool& TerrainSelectTool() {
  static CTerrainSelectTool tool;
  return tool;
}

// ---------------------------------------------------------------- handler

void CTerrainCliffLevelHandler::Begin(CEditorView* view, bool clear) {
  // The whole selection is saved before the clear or the first mark, so one undo step takes back
  // the entire region. The result stays in refused_ because the Mark calls that follow must also
  // do nothing after a refusal.
  refused_ = !TerrainSelectTool().RecordAll(view, kTerrainCliffLevelName);
  BrushWeightMap* selection = TerrainSelection(view);
  if (refused_ || selection == nullptr) return;
  if (clear) {
    std::fill(selection->Data(), selection->Data() + selection->VertexCount(), BYTE{0});
    selection->Touch({0, 0, selection->Width(), selection->Height()});
  }
}

// The position is a cell, not a vertex, hence the exclusive upper bounds: on a map 4 wide the last
// cell is 3 and its right corners are at 4. Neighbouring cells share corners, so deselecting one
// cell also clears the edge vertices of a selected neighbour.
void CTerrainCliffLevelHandler::Mark(CEditorView* view, LONG x, LONG y, bool deselect) {
  BrushWeightMap* selection = TerrainSelection(view);
  if (refused_ || selection == nullptr || x < 0 || y < 0 || x >= selection->Width() || y >= selection->Height())
    return;
  const BYTE value = deselect ? 0 : 255;
  selection->Set(x, y, value);
  selection->Set(x + 1, y, value);
  selection->Set(x, y + 1, value);
  selection->Set(x + 1, y + 1, value);
}

// ---------------------------------------------------------------- tool

void CTerrainSelectTool::ResetOptions() { g_bTerrainCliffLevelSelect = false; }

bool CTerrainSelectTool::OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view,
                                   LRESULT* /*result*/) {
  if (message != WM_COMMAND || LOWORD(wParam) != kTerrainCliffLevelCheck) return false;
  // The option follows its box; the brush changes only for this tool (or
  // the height page's selection tool, which hands its selection to it):
  // another current tool keeps its own brush.
  ReadCliffLevelModeBox(lParam, window, kTerrainCliffLevelCheck, &g_bTerrainCliffLevelSelect);
  // The option has already followed the box at this point, even though the command is reported as
  // not handled without a view.
  if (view == nullptr) return false;
  if (g_pCurrentEditTool == this ||
      (g_pCurrentEditTool != nullptr && g_pCurrentEditTool->commandId == kHeightSelectionButton))
    SetTerrainSelectBrush();
  return true;
}

bool CTerrainSelectTool::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int mode) {
  BrushWeightMap* selection = TerrainSelection(view);
  if (data != nullptr && IsBlockMode(mode) && selection != nullptr) {
    for (auto* record = static_cast<STerrainSelectionRecord*>(data); record->x != kTerrainSelectionEnd; ++record) {
      if (record->x < 0 || record->y < 0 || record->x > selection->Width() || record->y > selection->Height())
        continue;
      // The weights are swapped rather than copied, so one block serves both undo and redo. With 0
      // recorded and 255 live, the first pass sets 0 and keeps 255 in the record, and the next
      // pass sets 255 again. Records outside the current map are skipped and stay as they are.
      const BYTE live = selection->At(record->x, record->y);
      selection->Set(record->x, record->y, record->weight);
      record->weight = live;
    }
  }
  // Drawing waits for the end mode, so an action of many blocks does not redraw for each one. A
  // cancel renders this view alone; otherwise the document redraws its views.
  if (IsEndMode(mode) && view != nullptr) {
    if (IsCancelMode(mode))
      view->Render(true);
    else if (CEditorDocument* document = view->GetDocument())
      document->RedrawViews(true);
  }
  return true;
}

void CTerrainSelectTool::Activate(CEditorView* view, bool active) {
  if (active) {
    SetTerrainSelectBrush();
    return;
  }
  // The brush marks belong to the hover preview and are wiped when the tool is left; the selection
  // itself is kept.
  if (view != nullptr) ClearBrushWeights(view, false);
  SetActiveEditBrush(nullptr);
}

bool CTerrainSelectTool::OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags,
                                     bool inside) {
  ArrowCursor();
  const bool onMap = VertexOnMap(view, x, y);
  // Without a stroke the marks merely follow the cursor as a preview. During a stroke outside the
  // view they are cleared and nothing is painted. Inside, they are stamped first because Paint
  // reads them to find the vertices to record.
  if (leftBusy == 0) {
    ClearBrushWeights(view, false);
    if (onMap) StampBrush(view, x, y, TerrainBrushSize(), nullptr);
  } else if (!inside) {
    if (!onMap) return true;
    ClearBrushWeights(view, false);
  } else {
    ClearBrushWeights(view, false);
    if (onMap) {
      StampBrush(view, x, y, TerrainBrushSize(), nullptr);
      // Painting needs real movement, so a repeated event at the same vertex adds no second step.
      // Replace is false here: the press has already dropped the old selection if it was meant to,
      // and a drag must not wipe what the stroke painted so far.
      if ((dx != 0 || dy != 0) && (keyFlags & kEditKeyLeftButton) != 0)
        Paint(view, x, y, false, (keyFlags & kEditKeyAlt) != 0);
    }
  }
  if (view != nullptr) view->Render(true);
  return true;
}

bool CTerrainSelectTool::OnMouseLeave(CEditorView* view) {
  if (leftBusy == 0 && view != nullptr) {
    ClearBrushWeights(view, false);
    view->Render(true);
  }
  return true;
}

bool CTerrainSelectTool::OnLButtonDownEx(CEditorView* view, const POINT* point, int x, int y,
                                         std::uint32_t keyFlags, bool /*doubleClick*/) {
  bool taken = false;
  return BeginStroke(view, point, x, y, keyFlags, &taken);
}

bool CTerrainSelectTool::BeginStroke(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags,
                                     bool* taken) {
  if (taken != nullptr) *taken = !g_bTerrainCliffLevelSelect;
  if (g_bTerrainCliffLevelSelect) {
    // Cliff-level selection runs completely within the press through the handler, so no stroke
    // starts and leftBusy stays as it was.
    if (point != nullptr) SelectCliffLevel(&handler_, view, *point);
    return false;
  }
  // Set before the map test, so a press off the map still counts as a held button and its release
  // goes through OnLButtonUp.
  leftBusy = 1;
  if (!VertexOnMap(view, x, y)) return true;
  recording_.Begin(view->GetDocument(), this, nullptr, 0, false);
  ClearBrushWeights(view, false);
  StampBrush(view, x, y, TerrainBrushSize(), nullptr);
  const bool alt = (keyFlags & kEditKeyAlt) != 0;
  // A plain press replaces the selection, Ctrl adds to it and Alt erases from it.
  const bool replace = (keyFlags & (kEditKeyCtrl | kEditKeyAlt)) == 0;
  Paint(view, x, y, replace, alt);
  view->Render(true);
  return true;
}

void CTerrainSelectTool::Paint(CEditorView* view, int x, int y, bool replace, bool erase) {
  BrushWeightMap* selection = TerrainSelection(view);
  BrushWeightMap* weights = ViewBrushWeights(view);
  if (selection == nullptr || weights == nullptr) return;
  // A refused or failed action changes nothing; one the user chose to go on
  // without paints unrecorded.
  if (recording_.Failed() || !recording_.CanChange()) return;
  const CMap* map = view->GetMap();
  // Replacing has to cover the whole map, since old weights may lie far from the brush. Adding and
  // erasing touch just the brush's own rectangle.
  SBrushRect area{0, 0, map->m_iWidth, map->m_iHeight};
  if (!replace) {
    if (!GetBrushRect(view, &area, 0)) return;
    ++area.right;
    ++area.bottom;
  }
  const int count = CountSelectionStep(*weights, *selection, area, replace);
  auto* block = static_cast<STerrainSelectionRecord*>(recording_.AddBlock(RecordBytes(static_cast<std::size_t>(count))));
  // Asked again because adding the block can change the answer; up to here the selection is
  // untouched, so returning leaves it whole. A vertex painted in several steps of a stroke gets a
  // record in each, with its weight before that step.
  if (!recording_.CanChange()) return;
  RecordSelectionStep(*weights, *selection, area, replace, block, count);
  if (erase)
    EraseBrush(view, x, y, TerrainBrushSize(), selection);
  else
    StampBrush(view, x, y, TerrainBrushSize(), selection, false);
}

void CTerrainSelectTool::EndStroke() { leftBusy = 0; }

void CTerrainSelectTool::OnLButtonUp(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                     bool /*inside*/) {
  // A right press during the stroke has already cleared leftBusy, so the left release that follows
  // it ends here and does not touch the cancelled recording.
  if (leftBusy == 0) return;
  EndStroke();
  if (view != nullptr && view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
  recording_.End();
}

std::int32_t CTerrainSelectTool::OnRButtonDown(CEditorView* /*view*/, int /*x*/, int /*y*/,
                                               std::uint32_t /*keyFlags*/, bool /*inside*/) {
  if (leftBusy == 0) return kEditRightNotHandled;
  EndStroke();
  recording_.Cancel();
  return kEditRightReleaseLeft;
}

void CTerrainSelectTool::GetStatusTextEx(CEditorView* view, const POINT* cursor, int x, int y) {
  DrawHover(view, cursor, x, y);
}

void CTerrainSelectTool::DrawHover(CEditorView* view, const POINT* point, int /*x*/, int /*y*/) {
  if (g_bTerrainCliffLevelSelect) {
    if (point != nullptr) DrawCliffLevelHover(view, *point);
    return;
  }
  if (leftBusy == 0) DrawWeightOverlay(view, false, ViewBrushWeights(view), ViewEditMode(view));
}

// Uses a recording of its own, apart from the stroke's recording_, and closes it before returning;
// callers change the weights afterwards. A map of 4 x 4 cells has 25 vertices and takes 26
// records, 156 bytes. A null block while changes are still allowed returns true, and the caller
// goes on unrecorded.
bool CTerrainSelectTool::RecordAll(CEditorView* view, const char* name) {
  BrushWeightMap* selection = TerrainSelection(view);
  if (selection == nullptr) return false;
  UndoRecording recording(view->GetDocument(), this, name, 0, true);
  if (!recording.CanChange()) return false;
  const std::size_t count = selection->VertexCount();
  auto* record = static_cast<STerrainSelectionRecord*>(recording.AddBlock(RecordBytes(count)));
  if (!recording.CanChange()) return false;
  if (record != nullptr) {
    for (LONG y = 0; y <= selection->Height(); ++y)
      for (LONG x = 0; x <= selection->Width(); ++x) record = WriteRecord(record, x, y, selection->At(x, y));
    WriteEnd(record);
  }
  recording.End();
  return true;
}

void CTerrainSelectTool::SelectAll(CEditorView* view) {
  BrushWeightMap* selection = TerrainSelection(view);
  if (selection == nullptr || !RecordAll(view, kTerrainSelectAllName)) return;
  std::fill(selection->Data(), selection->Data() + selection->VertexCount(), BYTE{255});
  // The fill writes straight through Data, so the whole vertex range is reported as changed in one
  // call.
  selection->Touch({0, 0, selection->Width(), selection->Height()});
  if (view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
}

void CTerrainSelectTool::InvertSelection(CEditorView* view) {
  BrushWeightMap* selection = TerrainSelection(view);
  if (selection == nullptr || !RecordAll(view, kTerrainInvertName)) return;
  BYTE* bytes = selection->Data();
  // Any partial weight counts as selected: 0 becomes 255, while 128 and 255 both become 0.
  // Inverting twice therefore does not bring a soft edge back; undo does, from the recorded
  // weights.
  for (std::size_t i = 0; i < selection->VertexCount(); ++i) bytes[i] = bytes[i] == 0 ? 255 : 0;
  selection->Touch({0, 0, selection->Width(), selection->Height()});
  if (view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
}

void CTerrainSelectTool::ClearSelection(CEditorView* view) {
  BrushWeightMap* selection = TerrainSelection(view);
  if (selection == nullptr || !RecordAll(view, kTerrainClearName)) return;
  std::fill(selection->Data(), selection->Data() + selection->VertexCount(), BYTE{0});
  selection->Touch({0, 0, selection->Width(), selection->Height()});
  if (view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
}

