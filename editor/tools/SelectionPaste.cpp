/*
 * Pastes a copied selection with the mouse and turns whole-map changes into undo actions by
 * comparing two snapshots. A left press puts the before-snapshot in pending_ and pastes at once;
 * the release takes a second snapshot, and when the two differ the undo block receives a pointer
 * to the first. From then on the block owns that heap object: a replay exchanges it for a snapshot
 * of the map as it stood, and releasing the block deletes it. BeginMapSnapshot has to run before
 * the change and FinishMapSnapshot after it, or there is nothing to compare.
 */
#include "editor/tools/SelectionPaste.h"

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/ToolPalette.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/GeneralSelection.h"
#include "editor/tools/MapSnapshot.h"
#include "editor/tools/Mirroring.h"
#include "editor/tools/UndoRecording.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"

namespace {

CSelectionPasteTool g_SelectionPasteTool;

constexpr int kTransformButtons[] = {kGeneralRotateLeft, kGeneralRotateRight, kGeneralHorizontalFlip,
                                     kGeneralVerticalFlip};

void EnableTransformButtons(bool enable) {
  HWND page = GeneralSelectionTool().window;
  if (page == nullptr) return;
  for (int id : kTransformButtons)
    if (HWND control = FindPaletteControl(page, id)) EnableWindow(control, enable ? TRUE : FALSE);
}

CMap* ViewMap(CEditorView* view) { return view != nullptr ? view->GetMap() : nullptr; }

}  // namespace

CSelectionPasteTool& SelectionPasteTool() { return g_SelectionPasteTool; }

CSelectionPasteTool::~CSelectionPasteTool() = default;

void CSelectionPasteTool::Select() { SelectEditTool(kSelectionPasteCommand); }

// A call while another tool is current leaves the copy as it is.
void CSelectionPasteTool::TransformCopy(int kind) {
  if (g_pCurrentEditTool == this) buffer.Transform(kind);
}

void CSelectionPasteTool::ResetOptions() { ResetMirrorOptions(); }

void CSelectionPasteTool::UpdatePalette() { EnableTransformButtons(false); }

void CSelectionPasteTool::Activate(CEditorView* view, bool active) {
  if (active) {
    SetActiveEditBrush(nullptr);
    EnableTransformButtons(true);
    return;
  }
  if (view != nullptr) ClearBrushWeights(view, false);
  EnableTransformButtons(false);
}

bool CSelectionPasteTool::OnMouseMove(CEditorView* /*view*/, int /*x*/, int /*y*/, int /*dx*/, int /*dy*/,
                                      std::uint32_t /*keyFlags*/, bool /*inside*/) {
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  return true;
}

bool CSelectionPasteTool::OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t /*keyFlags*/) {
  CMap* map = ViewMap(view);
  if (map == nullptr) return false;
  leftBusy = 1;
  BeginMapSnapshot(view);
  // The hover preview and the paste share this one buffer, so both set its map and footprint again
  // before using it.
  buffer.map = map;
  buffer.footprint = nullptr;
  LONG ax = x, ay = y;
  // The preview aligns the cursor cell in the same way, so the paste lands on the cells that were
  // marked.
  buffer.AlignAnchor(&ax, &ay);
  buffer.Paste(ax, ay);
  return true;
}

void CSelectionPasteTool::OnLButtonUp(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                      bool /*inside*/) {
  // A right press during the hold has already cleared leftBusy, so the release that follows it
  // records nothing.
  if (leftBusy == 0) return;
  leftBusy = 0;
  FinishMapSnapshot(view, kSelectionPasteActionName, false);
  if (view != nullptr && view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
}

std::int32_t CSelectionPasteTool::OnRButtonDown(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                                bool /*inside*/) {
  if (leftBusy == 0) return kEditRightNotHandled;
  leftBusy = 0;
  FinishMapSnapshot(view, nullptr, true);
  if (view != nullptr && view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
  return kEditRightReleaseLeft;
}

void CSelectionPasteTool::GetStatusText(CEditorView* view, int x, int y) {
  CMap* map = ViewMap(view);
  if (map == nullptr || !CellOnMap(view, x, y) || !view->IsEditable() || buffer.Empty()) return;
  // One byte per cell, so a 64 by 32 map takes 2048 bytes. Refilling with zeros on each call
  // removes the footprint of the previous cursor cell.
  preview.assign(static_cast<std::size_t>(map->m_iWidth) * static_cast<std::size_t>(map->m_iHeight), 0);
  buffer.map = map;
  buffer.footprint = nullptr;
  LONG ax = x, ay = y;
  buffer.AlignAnchor(&ax, &ay);
  buffer.PreviewFootprint(view, preview.data(), ax, ay);
  DrawCellOverlay(view, preview.data(), false);
}

bool CSelectionPasteTool::BeginMapSnapshot(CEditorView* view) {
  // Dropped before anything can fail, so after a failed take nothing stays pending and a later
  // finish returns without touching the map.
  pending_.reset();
  CMap* map = ViewMap(view);
  if (map == nullptr) return false;
  auto snapshot = std::make_unique<CMapSnapshot>();
  if (!snapshot->Take(map, kSnapshotAll)) return false;
  pending_ = std::move(snapshot);
  return true;
}

bool CSelectionPasteTool::FinishMapSnapshot(CEditorView* view, const char* name, bool cancel) {
  std::unique_ptr<CMapSnapshot> before = std::move(pending_);
  CMap* map = ViewMap(view);
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  if (before == nullptr || map == nullptr || document == nullptr) return false;
  CMapSnapshot after;
  // Taken with the mask of the first snapshot so that both hold the same parts of the map. If this
  // fails the change cannot be recorded, so it is rolled back.
  if (!after.Take(map, before->Mask())) {
    before->Restore(map);
    return false;
  }
  if (before->Equals(after)) return false;
  UndoRecording recording;
  if (!recording.Begin(document, this, name)) {
    before->Restore(map);
    return false;
  }
  void* block = recording.AddBlock(static_cast<std::int32_t>(sizeof(CMapSnapshot*)));
  if (!recording.CanChange()) {
    before->Restore(map);
    return false;
  }
  if (block != nullptr) {
    // Ownership passes from the unique_ptr to the undo block here. Only the pointer is stored,
    // copied as bytes because the block is untyped memory.
    CMapSnapshot* kept = before.release();
    std::memcpy(block, &kept, sizeof kept);
  } else if (cancel) {
    // Going on without undo: a cancel still puts the map back.
    before->Restore(map);
  }
  if (cancel)
    recording.Cancel();
  else
    recording.End();
  return block != nullptr && !cancel;
}

bool CSelectionPasteTool::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int mode) {
  if (IsEndMode(mode)) {
    if (view != nullptr && view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
    return true;
  }
  if (!IsBlockMode(mode) || data == nullptr) return true;
  CMapSnapshot* stored = nullptr;
  std::memcpy(&stored, data, sizeof stored);
  CMap* map = ViewMap(view);
  if (stored == nullptr || map == nullptr) return true;
  // The present state is taken before the restore overwrites it. If either step fails, the block
  // still holds the stored snapshot and the new one is freed on return; the old one is deleted
  // only once the map has been restored.
  auto now = std::make_unique<CMapSnapshot>();
  if (!now->Take(map, stored->Mask())) return false;
  if (stored->Restore(map) != XXX_OK) return false;
  delete stored;
  CMapSnapshot* kept = now.release();
  std::memcpy(data, &kept, sizeof kept);
  return true;
}

void CSelectionPasteTool::ReleaseUndoData(void* data, std::int32_t /*value*/) {
  if (data == nullptr) return;
  CMapSnapshot* stored = nullptr;
  std::memcpy(&stored, data, sizeof stored);
  delete stored;
  // Writing null back keeps a second release harmless, and ApplyUndoData passes over a null
  // pointer too.
  stored = nullptr;
  std::memcpy(data, &stored, sizeof stored);
}
