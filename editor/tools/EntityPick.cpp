/*
 * Turns a left press and release over an entity into a text reference for the trigger text
 * receiver, then brings back the tool used before. StartEntityPick stores the old tool and selects
 * this one; a press that hits sets leftBusy, and the release tests the point again, selects the
 * entity and calls FinishPick. FinishPick doesn't take the entity as an argument but looks for it
 * in the world's selection state, so the selection must be in place before it runs. Hit test,
 * deselection and finish each walk the world's entity table by slot.
 */
#include "editor/tools/EntityPick.h"

#include <cstdio>

#include "editor/data/EditorDrawModes.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWorld.h"
#include "editor/shell/ToolPalette.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/EntityBrush.h"
#include "editor/tools/EntityChange.h"
#include "game/interface/Picking.h"
#include "gamedata/entities/EntityType.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Windows.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"

namespace {

// Borrowed: nothing here deletes the receiver, so its owner must install null before it goes away.
ITriggerTextPicks* g_pTriggerTextPicks = nullptr;

// Null without a world or when the entity has no grid. FindEntityAtPoint has already refused a
// null view map, so there an entity without a grid matches no view.
const CMap* EntityMap(const SEntity* entity) {
  const DimensionGrid* grid = g_pEditorWorld != nullptr ? g_pEditorWorld->GetEntityGrid(entity) : nullptr;
  return grid != nullptr ? grid->GetMap() : nullptr;
}

}  // namespace

void SetTriggerTextPicks(ITriggerTextPicks* picks) { g_pTriggerTextPicks = picks; }
ITriggerTextPicks* TriggerTextPicks() { return g_pTriggerTextPicks; }

bool IsPickableEntity(const SEntity* entity) {
  if (entity == nullptr || entity->pType == nullptr) return false;
  if (entity->Id.kind < 1 || entity->Id.kind > 4) return false;
  if ((entity->pType->dwFlags & kTypeFlagNotEdited) != 0) return false;
  return !IsEntityInDrawMode(entity, kDrawNone);
}

SEntity* FindEntityAtPoint(CEditorView* view, int x, int y) {
  if (view == nullptr || view->GetMap() == nullptr || g_pEditorWorld == nullptr) return nullptr;
  // Client coordinates become viewport coordinates by subtracting the viewport's corner: with the
  // corner at (10,20), a click at (110,70) tests the rectangle from (100,50) to (101,51).
  const RECT viewport = view->Viewport();
  CW3Camera& camera = view->Camera();
  const D3DXMATRIX projection = camera.GetProjectionMatrix(&viewport);
  const D3DXMATRIX matrix = camera.GetViewMatrix();
  // A click tests a rectangle one pixel wide and high.
  PickVolume volume;
  volume.Setup(viewport.right - viewport.left, viewport.bottom - viewport.top, projection, matrix,
               RECT{x - viewport.left, y - viewport.top, x - viewport.left + 1, y - viewport.top + 1});
  for (DWORD slot = 0; slot < kEntityTableSize; ++slot) {
    SEntity* entity = g_pEditorWorld->GetAt(slot);
    if (entity == nullptr || !IsPickableEntity(entity) || EntityMap(entity) != view->GetMap()) continue;
    // The lowest slot wins where entities overlap on screen; depth is not compared.
    if (volume.TestEntity(entity, entity->pType)) return entity;
  }
  return nullptr;
}

void DeselectMapEntities(CEditorView* view) {
  if (view == nullptr || g_pEditorWorld == nullptr) return;
  for (DWORD slot = 0; slot < kEntityTableSize; ++slot) {
    SEntity* entity = g_pEditorWorld->GetAt(slot);
    if (entity == nullptr || EntityMap(entity) != view->GetMap()) continue;
    if (IsEntityInDrawMode(entity, kDrawNone)) continue;
    SetEditorEntitySelected(entity, false);
  }
}

// Unique number 12, type name "Gold Mine" and position (30,41) give "12-Gold_Mine at 30,41". A
// null entity gives an empty string, and one without a type name gives "12- at 30,41".
std::string EntityPickReference(const SEntity* entity) {
  if (entity == nullptr) return {};
  std::string name = entity->pType != nullptr && entity->pType->szName != nullptr
                         ? static_cast<const char*>(entity->pType->szName)
                         : "";
  // Runs before the position is appended, so the blanks around "at" survive.
  for (char& c : name)
    if (c == ' ') c = '_';
  char text[64];
  std::snprintf(text, sizeof text, " at %d,%d", static_cast<int>(entity->spPos.x), static_cast<int>(entity->spPos.y));
  return std::to_string(static_cast<int>(entity->Id.uqId)) + "-" + name + text;
}

void CEntityPickTool::Activate(CEditorView* /*view*/, bool active) {
  if (active) {
    // Selected through the palette's routing, the tool that is still
    // current is the one to come back to.
    if (g_pCurrentEditTool != this && GetCurrentToolId() != 0) previous_ = GetCurrentToolId();
    SetActiveEditBrush(&EntityBrush());
  } else {
    SetActiveEditBrush(nullptr);
  }
}

bool CEntityPickTool::OnMouseMove(CEditorView* view, int /*x*/, int /*y*/, int /*dx*/, int /*dy*/,
                                  std::uint32_t /*keyFlags*/, bool /*inside*/) {
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  // The view is redrawn on a move only while a press that hit an entity is held.
  if (leftBusy != 0 && view != nullptr) view->Render(true);
  return true;
}

bool CEntityPickTool::OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t /*keyFlags*/) {
  // The press only arms the pick and changes no selection. A null view counts as a miss.
  const bool hit = FindEntityAtPoint(view, x, y) != nullptr;
  if (hit) {
    leftBusy = 1;
  } else {
    // A click beside every entity ends the pick with nothing picked: the
    // previous tool comes back and the text editor gets no text.
    SelectEditTool(PreviousOrDefault());
  }
  if (view != nullptr) view->Render(true);
  return hit;
}

void CEntityPickTool::OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t /*keyFlags*/, bool /*inside*/) {
  if (leftBusy != 0) {
    // Everything visible is deselected first so that the entity under the release point can be the
    // only one selected. If the cursor was dragged to empty ground, nothing is selected, and
    // FinishPick restores the tool without inserting text.
    DeselectMapEntities(view);
    if (SEntity* entity = FindEntityAtPoint(view, x, y)) SetEditorEntitySelected(entity, true);
    FinishPick(view);
  }
  leftBusy = 0;
  if (view != nullptr) view->Render(true);
}

std::int32_t CEntityPickTool::OnRButtonDown(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                            bool /*inside*/) {
  const bool pressed = leftBusy != 0;
  // Ends the pick with the selection as it stands, since the entity under the cursor is selected
  // only on release. The later left release then finds leftBusy at 0 and only redraws.
  if (pressed) FinishPick(view);
  if (view != nullptr) view->Render(true);
  return pressed ? kEditRightHandled : kEditRightNotHandled;
}

void CEntityPickTool::FinishPick(CEditorView* view) {
  if (leftBusy == 0) return;
  leftBusy = 0;
  // Comes before the early returns below, so the old tool is back even when no text is inserted.
  SelectEditTool(PreviousOrDefault());
  if (view == nullptr || g_pEditorWorld == nullptr) return;
  const SEntity* only = nullptr;
  int count = 0;
  // Stops at the second selected entity, because only "exactly one" matters.
  for (DWORD slot = 0; slot < kEntityTableSize && count < 2; ++slot) {
    SEntity* entity = g_pEditorWorld->GetAt(slot);
    if (entity == nullptr || EntityMap(entity) != view->GetMap() || !IsEditorEntitySelected(entity)) continue;
    only = entity;
    ++count;
  }
  if (count != 1 || g_pTriggerTextPicks == nullptr) return;
  const std::string text = EntityPickReference(only) + kEntityPickSuffix;
  // The pointer is valid only until this function returns, as it points into the local string.
  g_pTriggerTextPicks->InsertPickedText(text.c_str());
  g_pTriggerTextPicks->ResumePicks();
}

CEntityPickTool& EntityPickTool() {
  static CEntityPickTool tool;
  return tool;
}

void StartEntityPick() {
  CEntityPickTool& tool = EntityPickTool();
  const int current = GetCurrentToolId();
  // A second start during a pick keeps the tool remembered by the first. This must precede
  // SelectEditTool, after which the current id may already be the pick tool's.
  if (current != kEntityPickButton) tool.SetPreviousTool(current);
  SelectEditTool(kEntityPickButton);
}

// 0 means nothing was remembered. The pick tool's own id is refused too, since returning to it
// would leave the user in the pick.
int CEntityPickTool::PreviousOrDefault() const {
  return previous_ != 0 && previous_ != kEntityPickButton ? previous_ : kDefaultToolId;
}
