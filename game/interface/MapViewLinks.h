// What ties the map view to the rest of the interface: its picks become the
// commander's selection, and a look-at asked elsewhere (a double tap of a
// group) moves its camera.
#pragma once

#include "game/interface/Picking.h"

class CMapView;
class IUiMapView;

// The commander's selection as the view's picks change it.
class CUiCommanderPickSelection : public IPickSelection {
 public:
  SEntity* GetCurrent() override;
  std::vector<EntityId> GetSelection() override;
  int GetLastGroup() override;
  std::vector<EntityId> GetControlGroup(int group) override;
  int GetActiveSuperGroup() override;
  bool IsInActiveList(const EntityId& id) override;
  void RemoveFromActiveList(const EntityId& id) override;
  void SetSelection(const std::vector<EntityId>& ids) override;
  void CreateGroup(int group) override;
  void ClearSelection() override;
};

// Links the view to the commander and to the look-at hook, and answers what
// the interface calls on the view (null for a null view, which removes the
// links).
IUiMapView* LinkMapView(CMapView* view);
