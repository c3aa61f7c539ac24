/*
 * Picks a parent entity with a press and release of the left button. The press only arms the tool
 * through leftBusy; the release looks up the entity again and hands it to MakeParent, which
 * records the old state and then replaces the links. Release and right click both clear leftBusy
 * and go back to the tool that Activate remembered, so the tool serves for one pick at a time.
 */
#include "editor/tools/ParentSelection.h"

#include <vector>

#include "editor/data/EditorStatusText.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWorld.h"
#include "editor/shell/ToolPalette.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/EntityBrush.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/EntityPick.h"
#include "editor/tools/UndoRecording.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Windows.h"
#include "world/entities/Entity.h"

bool CParentSelectionTool::CanSelect(CEditorView* view) {
  if (view == nullptr || g_pEditorWorld == nullptr) return false;
  // The highest slot is itself a valid index, hence the <=, and slots in between can be empty.
  for (DWORD slot = 0; slot <= g_pEditorWorld->GetHighestSlot(); ++slot) {
    const SEntity* entity = g_pEditorWorld->GetAt(slot);
    if (entity != nullptr && IsEditorEntitySelected(entity)) return true;
  }
  return false;
}

bool CParentSelectionTool::ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) {
  return ApplyEntityChanges(view, data, value, mode);
}

void CParentSelectionTool::ReleaseUndoData(void* data, std::int32_t /*value*/) { ReleaseEntityChanges(data); }

void CParentSelectionTool::Activate(CEditorView* /*view*/, bool active) {
  if (active) {
    // Activating the tool while it is already current must not overwrite previous_ with its own
    // id, or there would be no tool to return to.
    if (g_pCurrentEditTool != this) previous_ = GetCurrentToolId();
    SetActiveEditBrush(&EntityBrush());
  } else {
    SetActiveEditBrush(nullptr);
  }
}

bool CParentSelectionTool::OnMouseMove(CEditorView* view, int /*x*/, int /*y*/, int /*dx*/, int /*dy*/,
                                       std::uint32_t /*keyFlags*/, bool /*inside*/) {
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  if (leftBusy != 0 && view != nullptr) view->Render(true);
  return true;
}

bool CParentSelectionTool::OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t /*keyFlags*/) {
  // A press that hits no entity leaves leftBusy at 0 and answers false, so the matching release
  // does nothing but repaint.
  const bool hit = FindEntityAtPoint(view, x, y) != nullptr;
  if (hit) leftBusy = 1;
  if (view != nullptr) view->Render(true);
  return hit;
}

void CParentSelectionTool::OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t /*keyFlags*/,
                                       bool /*inside*/) {
  if (leftBusy != 0) {
    // The entity under the release point counts, not the one pressed. A release over empty ground
    // links nothing but still ends the pick.
    if (SEntity* parent = FindEntityAtPoint(view, x, y)) MakeParent(view, parent);
    leftBusy = 0;
    BackToPrevious();
  }
  if (view != nullptr) view->Render(true);
}

std::int32_t CParentSelectionTool::OnRButtonDown(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                                 bool /*inside*/) {
  // Only a pick in progress is cancelled here; otherwise the click is left for others to handle.
  if (leftBusy == 0) return kEditRightNotHandled;
  leftBusy = 0;
  BackToPrevious();
  if (view != nullptr) view->Render(true);
  return kEditRightHandled;
}

void CParentSelectionTool::GetStatusText(CEditorView* /*view*/, int /*x*/, int /*y*/) {
  SetStatusTextF(0, "%s", kParentSelectionStatus);
}

bool CParentSelectionTool::MakeParent(CEditorView* view, SEntity* parent) {
  if (view == nullptr || parent == nullptr || g_pEditorWorld == nullptr) return false;
  UndoRecording recording(view->GetDocument(), this, kParentSelectionActionName);
  void* block = recording.AddBlock(EntityChangeBlockSize(1));
  if (!recording.CanChange()) return false;
  // The parent's properties must go into the block before SetChildLinks changes them.
  if (SEntityChange* records = InitEntityChangeBlock(block, 1)) records[0].SetPropertiesNow(parent);
  std::vector<EntityId> children;
  for (DWORD slot = 0; slot <= g_pEditorWorld->GetHighestSlot(); ++slot) {
    const SEntity* entity = g_pEditorWorld->GetAt(slot);
    if (entity == nullptr || entity == parent || !IsEditorEntitySelected(entity)) continue;
    children.push_back(entity->Id);
  }
  g_pEditorWorld->SetChildLinks(parent, children);
  recording.End();
  return true;
}

void CParentSelectionTool::BackToPrevious() {
  // Falls back to the default tool when nothing was remembered or the remembered id is this tool's
  // own button.
  SelectEditTool(previous_ != 0 && previous_ != kParentSelectionButton ? previous_ : kDefaultToolId);
}

CParentSelectionTool& ParentSelectionTool() {
  static CParentSelectionTool tool;
  return tool;
}
