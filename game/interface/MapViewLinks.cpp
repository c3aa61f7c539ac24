#include "game/interface/MapViewLinks.h"

#include "game/interface/MapView.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiGlobals.h"
#include "world/entities/EntityRefs.h"

namespace {

CUiCommanderPickSelection s_CommanderSelection;
CMapView* s_pLinkedView = nullptr;

std::vector<EntityId> IdsOf(const SEntityIdGroup& group) {
  std::vector<EntityId> ids;
  for (LONG i = 0; i < group.iCount && i < kEntityIdGroupSize; ++i) ids.push_back(group.aIds[i]);
  return ids;
}

// The camera looks at the position at once (world x is half the map's x,
// world z minus half its y).
void LookAt(const MapPos& pos) {
  if (s_pLinkedView == nullptr || s_pLinkedView->GetCamera() == nullptr) return;
  s_pLinkedView->GetCamera()->MoveTo(pos.fp.x * 0.5f, -pos.fp.y * 0.5f, 0);
}

}  // namespace

SEntity* CUiCommanderPickSelection::GetCurrent() { return g_UiCommander.GetCurrent().Resolve(); }

std::vector<EntityId> CUiCommanderPickSelection::GetSelection() { return IdsOf(g_UiCommander.GetSelection()); }

int CUiCommanderPickSelection::GetLastGroup() { return g_UiCommander.GetLastGroup(); }

std::vector<EntityId> CUiCommanderPickSelection::GetControlGroup(int group) {
  return IdsOf(g_UiCommander.GetGroup(group));
}

int CUiCommanderPickSelection::GetActiveSuperGroup() { return g_UiCommander.GetActiveSuperGroup(); }

bool CUiCommanderPickSelection::IsInActiveList(const EntityId& id) {
  for (const EntityId& member : g_UiCommander.GetActiveList())
    if (member.SameEntity(id)) return true;
  return false;
}

void CUiCommanderPickSelection::RemoveFromActiveList(const EntityId& id) { g_UiCommander.RemoveFromActiveList(id); }

void CUiCommanderPickSelection::SetSelection(const std::vector<EntityId>& ids) {
  SEntityIdGroup group;
  for (const EntityId& id : ids) group.AddId(id);
  g_UiCommander.SetSelection(group);
}

void CUiCommanderPickSelection::CreateGroup(int group) { g_UiCommander.CreateGroup(group); }

void CUiCommanderPickSelection::ClearSelection() { g_UiCommander.ClearSelection(); }

void LinkMapView(CMapView* view) {
  s_pLinkedView = view;
  if (view == nullptr) {
    ui::globals::SetMoveViewToHook(nullptr);
    return;
  }
  view->SetSelectionCalls(&s_CommanderSelection);
  ui::globals::SetMoveViewToHook(&LookAt);
}
