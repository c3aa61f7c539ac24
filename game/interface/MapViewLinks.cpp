/*
 * Ties one map view to the commander's selection, to the look-at hook and to the calls the
 * interface makes on the view. LinkMapView stores the view in a file-wide pointer, and both the
 * hook and the returned call object read that pointer anew at each call. Without a linked view
 * those calls do nothing or give a neutral answer. In the other direction, the view's picks go
 * through a stateless adapter straight to g_UiCommander. The pointer does not own the view, so the
 * link has to be removed with null before the view is destroyed.
 */
#include "game/interface/MapViewLinks.h"

#include "game/interface/GameUi.h"
#include "game/interface/MapView.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiGlobals.h"
#include "world/entities/EntityRefs.h"
#include "world/map/Map.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

CUiCommanderPickSelection s_CommanderSelection;
CMapView* s_pLinkedView = nullptr;

std::vector<EntityId> IdsOf(const SEntityIdGroup& group) {
  std::vector<EntityId> ids;
  // The second bound keeps the loop inside the array even if the count is larger than the group's
  // size.
  for (LONG i = 0; i < group.iCount && i < kEntityIdGroupSize; ++i) ids.push_back(group.aIds[i]);
  return ids;
}

// The camera looks at the position at once, as every other centring of the
// view does (the camera's ground position is half the map position).
void LookAt(const MapPos& pos) {
  // A time of 0 asks for a jump, which CenterOnMapPos refuses while the camera is locked.
  if (s_pLinkedView != nullptr) s_pLinkedView->CenterOnMapPos(pos, 0);
}

// The map of the local player's start: the level whose camera start the
// scenario's preparation set, else the first level.
CMap* StartMapOfLocalPlayer() {
  CMap* first = nullptr;
  for (CWorldAttribute* world : GetWorldAttributes()) {
    CMap* map = GetPlacementMap(world);
    if (map == nullptr) continue;
    if (first == nullptr) first = map;
    // A camera start of -1 means that none was set on this map. With no map at all the result is
    // null.
    if (map->m_fCameraStartX != -1.0f) return map;
  }
  return first;
}

// What the interface calls on the linked view.
class CLinkedMapViewCalls : public IUiMapView {
 public:
  int GetMode() override { return s_pLinkedView != nullptr ? s_pLinkedView->GetMode() : MAPVIEW_NORMAL; }
  void SetMode(int mode) override {
    if (s_pLinkedView != nullptr) s_pLinkedView->SetMode(mode);
  }
  bool IsOperationInProgress() override {
    const CMapView* view = s_pLinkedView;
    if (view == nullptr) return false;
    // A dragged box, a building or wall being placed, a paired site and an aimed spell each count
    // as an operation.
    return view->GetMode() == MAPVIEW_SELECTING || view->m_pPlacementType != nullptr ||
           view->m_pWallBuilder != nullptr || view->m_pPairedType != nullptr || view->IsSpellTargeting();
  }
  bool HasEntityUnderMouse() override {
    return s_pLinkedView != nullptr && s_pLinkedView->GetEntityUnderCursor() != nullptr;
  }
  void EndSpellTargeting() override {
    if (s_pLinkedView != nullptr) s_pLinkedView->EndSpellTargeting();
  }
  void ClearPlacement() override {
    if (s_pLinkedView != nullptr) s_pLinkedView->ClearPlacement();
  }
  void ShowStartMap(bool keepCamera) override {
    CMap* map = StartMapOfLocalPlayer();
    if (s_pLinkedView == nullptr || map == nullptr) return;
    // With keepCamera, a start map that is already shown is left alone; without it the map is set
    // again even if it is the same.
    if (keepCamera && s_pLinkedView->GetShownMap() == map) return;
    s_pLinkedView->SetMap(map, false, !keepCamera);
  }
  void MoveCamera(float sideways, float forward) override {
    CDynCamera* camera = Camera();
    if (camera == nullptr || camera->m_bLocked) return;
    camera->MoveRelative(sideways, forward);
    // The view can be used without a test here, because a camera was only found through it.
    s_pLinkedView->MarkForUpdate();
  }
  bool IsCameraLocked() override {
    const CDynCamera* camera = Camera();
    return camera != nullptr && camera->m_bLocked != 0;
  }
  void RotateCamera(float yaw, float pitch) override {
    // The two angles change places: RotateBy takes the pitch first.
    if (CDynCamera* camera = Camera()) camera->RotateBy(pitch, yaw);
  }
  void ZoomCamera(float step) override {
    if (CDynCamera* camera = Camera()) camera->ZoomBy(step);
  }
  void SetBackgroundColor(DWORD argb) override {
    if (s_pLinkedView != nullptr) s_pLinkedView->SetBackgroundColor(argb);
  }

 private:
  static CDynCamera* Camera() { return s_pLinkedView != nullptr ? s_pLinkedView->GetCamera() : nullptr; }
};

CLinkedMapViewCalls s_LinkedCalls;

}  // namespace

// The id is resolved at each call, so no entity pointer is kept here between calls.
SEntity* CUiCommanderPickSelection::GetCurrent() { return g_UiCommander.GetCurrent().Resolve(); }

std::vector<EntityId> CUiCommanderPickSelection::GetSelection() { return IdsOf(g_UiCommander.GetSelection()); }

int CUiCommanderPickSelection::GetLastGroup() { return g_UiCommander.GetLastGroup(); }

std::vector<EntityId> CUiCommanderPickSelection::GetControlGroup(int group) {
  return IdsOf(g_UiCommander.GetGroup(group));
}

int CUiCommanderPickSelection::GetActiveSuperGroup() { return g_UiCommander.GetActiveSuperGroup(); }

bool CUiCommanderPickSelection::IsInActiveList(const EntityId& id) {
  // Compares with SameEntity, one member after the other.
  for (const EntityId& member : g_UiCommander.GetActiveList())
    if (member.SameEntity(id)) return true;
  return false;
}

void CUiCommanderPickSelection::RemoveFromActiveList(const EntityId& id) { g_UiCommander.RemoveFromActiveList(id); }

// The ids are gathered into a group first, as the commander takes its selection only in that form.
void CUiCommanderPickSelection::SetSelection(const std::vector<EntityId>& ids) {
  SEntityIdGroup group;
  for (const EntityId& id : ids) group.AddId(id);
  g_UiCommander.SetSelection(group);
}

void CUiCommanderPickSelection::CreateGroup(int group) { g_UiCommander.CreateGroup(group); }

void CUiCommanderPickSelection::ClearSelection() { g_UiCommander.ClearSelection(); }

IUiMapView* LinkMapView(CMapView* view) {
  s_pLinkedView = view;
  if (view == nullptr) {
    // Removes the hook; a call object handed out earlier stays usable, because its methods test
    // the pointer.
    ui::globals::SetMoveViewToHook(nullptr);
    return nullptr;
  }
  view->SetSelectionCalls(&s_CommanderSelection);
  ui::globals::SetMoveViewToHook(&LookAt);
  // The returned object is a static of this file, so the caller must not delete it.
  return &s_LinkedCalls;
}
