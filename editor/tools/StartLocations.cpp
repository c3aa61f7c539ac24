/*
 * Places, drags, deletes and shows the current player's start location, which is the entry for
 * that player slot in the document's m_aStartLocations. A press opens recording_, saves the old
 * entry in its block and writes the new cell; moves then overwrite the entry directly, until the
 * release ends the recording or a right press cancels it. An entry with iX of -1 counts as absent.
 * Finished changes and replays alike refresh the minimap marks and have the document check its
 * start locations.
 */
#include "editor/tools/StartLocations.h"

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/EntityBrush.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"
#include "world/map/W3Minimap.h"
#include "world/scenario/Scenario.h"

namespace {

bool StartCursorOnMap(CEditorView* view, int x, int y) {
  const CMap* map = view != nullptr ? view->GetMap() : nullptr;
  return map != nullptr && x >= 0 && y >= 0 && x < map->m_iWidth && y < map->m_iHeight;
}

// The -1 given without a view fails the range check in CurrentStartLocation, which then returns
// null.
int CurrentPlayer(CEditorView* view) { return view != nullptr ? view->Settings().player : -1; }

// Expects room for two records and must run before the entry is changed. The second one keeps its
// default player, the end mark that stops the loop in ApplyUndoData.
void RecordEntry(SStartLocationRecord* records, int player, const SStartLocation& entry) {
  records[0] = SStartLocationRecord();
  records[0].player = static_cast<BYTE>(player);
  records[0].x = entry.iX;
  records[0].y = entry.iY;
  records[0].mapId = entry.dwMapId;
  records[1] = SStartLocationRecord();
}

// Every map's minimap marks the start locations as they are now.
void MarkStartLocations(CEditorDocument& document) {
  SMinimapStart starts[kMinimapStartCount];
  // Stops at the smaller of the two counts, so neither index runs past its own limit.
  for (int i = 0; i < kMinimapStartCount && i < kScenarioPlayerSlots; ++i)
    starts[i] = {document.m_aStartLocations[i].iX, document.m_aStartLocations[i].iY,
                 document.m_aStartLocations[i].dwMapId};
  for (CMap* map = document.GetFirstMap(); map != nullptr; map = map->m_pNextMap)
    map->GetMinimap().SetStartLocations(starts, kMinimapStartCount);
}

// The view shows the map the entry lies on (when the scenario has it).
void ShowEntryMap(CEditorView* view, const SStartLocation& entry) {
  // The view is not tested here: both callers already hold a non-null entry, which
  // CurrentStartLocation gives only for a view with a document.
  CEditorDocument* document = view->GetDocument();
  CMap* map = document->FindMapById(entry.dwMapId);
  if (map == nullptr || map == view->GetMap()) return;
  const int index = view->FindMapRecord(map);
  if (index >= 0) view->SelectMap(index, true, false, false);
}

}  // namespace

SStartLocation* CurrentStartLocation(CEditorView* view) {
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  const int player = CurrentPlayer(view);
  if (document == nullptr || player < 0 || player >= kScenarioPlayerSlots) return nullptr;
  return &document->m_aStartLocations[player];
}

bool HasStartLocation(CEditorView* view) {
  const SStartLocation* entry = CurrentStartLocation(view);
  return entry != nullptr && entry->iX != -1;
}

bool CStartLocationTool::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int mode) {
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  if (data != nullptr && document != nullptr) {
    auto* records = static_cast<SStartLocationRecord*>(data);
    for (; records->player != kStartLocationEndRecord; ++records) {
      // Our own blocks name a player slot; anything else is passed over.
      if (records->player >= kScenarioPlayerSlots) continue;
      SStartLocation& entry = document->m_aStartLocations[records->player];
      // Swapping lets one block serve undo and redo. With the entry at (10, 12) and the record at
      // (4, 5), a replay leaves the entry at (4, 5) and the record at (10, 12), ready for the
      // opposite step. A record with x of -1 makes the entry absent again, which is how a first
      // placing is undone.
      const SStartLocation now = entry;
      entry.iX = records->x;
      entry.iY = records->y;
      entry.dwMapId = records->mapId;
      records->x = now.iX;
      records->y = now.iY;
      records->mapId = now.dwMapId;
    }
  }
  // The closing call comes without data, so marks, check and redraw happen once and not for each
  // block. A cancel refreshes just the cursor cell, the other end modes redraw the views.
  if (data == nullptr && IsEndMode(mode) && document != nullptr) {
    MarkStartLocations(*document);
    document->CheckStartLocations(false);
    if (IsCancelMode(mode))
      view->RefreshCursorCell();
    else
      document->RedrawViews(true);
  }
  return true;
}

void CStartLocationTool::Activate(CEditorView* view, bool active) {
  if (active) {
    SetActiveEditBrush(&EntityBrush());
    return;
  }
  if (view != nullptr) ClearBrushWeights(view, false);
  SetActiveEditBrush(nullptr);
}

bool CStartLocationTool::OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t /*keyFlags*/,
                                     bool inside) {
  if (view == nullptr) return false;
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  const bool onMap = StartCursorOnMap(view, x, y);
  // With the button up the brush stamp follows the cursor in any case; during a drag it does so
  // only while inside is set.
  if (leftBusy == 0 || inside) {
    ClearBrushWeights(view, false);
    if (onMap) StampEntityBrush(view, x, y);
    // A press off the map sets leftBusy without opening a recording, so the held button alone is
    // not enough and the recording is asked too. Nothing more is saved during the drag: the block
    // keeps the entry from before the press, so one undo skips all the cells in between.
    if (leftBusy != 0 && onMap && (dx != 0 || dy != 0) && recording_.CanChange()) {
      SStartLocation* entry = CurrentStartLocation(view);
      if (entry != nullptr) {
        entry->iX = x;
        entry->iY = y;
        entry->dwMapId = view->GetMap()->m_dwMapId;
      }
    }
  } else if (onMap) {
    ClearBrushWeights(view, false);
  }
  view->Render(true);
  return true;
}

bool CStartLocationTool::OnMouseLeave(CEditorView* view) {
  if (leftBusy == 0 && view != nullptr) {
    ClearBrushWeights(view, false);
    view->Render(true);
  }
  return false;
}

bool CStartLocationTool::OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t /*keyFlags*/) {
  leftBusy = 1;
  if (!StartCursorOnMap(view, x, y)) return true;
  SStartLocation* entry = CurrentStartLocation(view);
  void* block = nullptr;
  if (entry != nullptr && recording_.Begin(view->GetDocument(), this, kStartLocationMoveName))
    block = recording_.AddBlock(kStartLocationBlockSize);
  // Without an entry or a willing document the press is dropped: leftBusy goes back to 0, so
  // neither moves nor the release act on it.
  if (entry == nullptr || !recording_.CanChange()) {
    recording_.Cancel();
    leftBusy = 0;
    return false;
  }
  // The block can be null although changing is allowed; the move then goes ahead without undo
  // data.
  if (block != nullptr) RecordEntry(static_cast<SStartLocationRecord*>(block), CurrentPlayer(view), *entry);
  entry->iX = x;
  entry->iY = y;
  entry->dwMapId = view->GetMap()->m_dwMapId;
  view->Render(true);
  return true;
}

void CStartLocationTool::OnLButtonUp(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                     bool /*inside*/) {
  if (leftBusy == 0) return;
  leftBusy = 0;
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  // Read before End closes the recording, since the check after it still needs to know whether
  // this press had one. A press that began off the map has none and leaves the minimaps alone.
  const bool changed = recording_.IsOpen();
  if (changed && document != nullptr) MarkStartLocations(*document);
  if (document != nullptr) document->RedrawViews(true);
  recording_.End();
  if (changed && document != nullptr) document->CheckStartLocations(false);
}

std::int32_t CStartLocationTool::OnRButtonDown(CEditorView* /*view*/, int /*x*/, int /*y*/,
                                               std::uint32_t /*keyFlags*/, bool /*inside*/) {
  if (leftBusy == 0) return kEditRightNotHandled;
  leftBusy = 0;
  // The entry is not restored here; cancelling plays the block back through ApplyUndoData. With
  // leftBusy cleared, the later left release does nothing.
  recording_.Cancel();
  return kEditRightReleaseLeft;
}

bool CStartLocationTool::OnKeyDown(CEditorView* view, UINT key) {
  if (key != kStartLocationDeleteKey) return true;
  DeleteStartLocation(view);
  return false;
}

void CStartLocationTool::GetStatusText(CEditorView* view, int x, int y) {
  if (!StartCursorOnMap(view, x, y) || !view->IsEditable()) return;
  AppendOverlayQuad(x, y, kStartLocationCursorColour);
  SubmitOverlay(view, false);
}

CStartLocationTool& StartLocationTool() {
  static CStartLocationTool tool;
  return tool;
}

void DeleteStartLocation(CEditorView* view) {
  SStartLocation* entry = CurrentStartLocation(view);
  if (entry == nullptr || entry->iX == -1) return;
  ShowEntryMap(view, *entry);
  CEditorDocument* document = view->GetDocument();
  UndoRecording recording(document, &StartLocationTool(), kStartLocationDeleteName);
  void* block = recording.AddBlock(kStartLocationBlockSize);
  if (!recording.CanChange()) return;
  if (block != nullptr) RecordEntry(static_cast<SStartLocationRecord*>(block), CurrentPlayer(view), *entry);
  recording.End();
  // Marking the entry absent takes this one field: (7, 9) becomes (-1, 9) and the map id stays.
  // The block was filled before this write, so undo brings the 7 back.
  entry->iX = -1;
  MarkStartLocations(*document);
  document->CheckStartLocations(false);
  document->RedrawViews(true);
}

void GoToStartLocation(CEditorView* view) {
  SStartLocation* entry = CurrentStartLocation(view);
  if (entry == nullptr || entry->iX == -1) return;
  ShowEntryMap(view, *entry);
  // Half a cell is added to aim at the middle of the cell, so cell (10, 20) gives 10.5 and 20.5.
  // The map is switched first, so that the camera moves on the map now shown.
  view->Camera().SetGroundPosition(static_cast<float>(entry->iX) + 0.5f, static_cast<float>(entry->iY) + 0.5f);
  view->UpdateViewport();
  view->Render(true);
}
