// The minimap's view of what a player remembers: the remembered visual
// entities of a map, found by the walk of the static grid, each with the
// state of its view for that player.
#include "world/visual/W3MinimapMemory.h"

#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/map/W3Minimap.h"
#include "world/visual/W3Entity.h"
#include "world/visual/W3EntityControl.h"
#include "world/visual/W3StaticGrid.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// The view index of the player: the local view for the local player, else
// the player's own view, else the shared one.
BYTE ViewIndexOf(int player) {
  BYTE viewPlayer = kW3SharedView;
  BYTE index = kW3SharedView;
  if (player == g_ucLocalPlayerSlot) {
    g_W3EntityControl.SelectLocalView(&viewPlayer, &index);
    return index;
  }
  const std::vector<BYTE>& players = g_W3EntityControl.m_ViewPlayers;
  for (std::size_t i = 0; i < players.size(); ++i)
    if (players[i] == player) return static_cast<BYTE>(i);
  return kW3SharedView;
}

const EntityId* MapEntityIdOf(const CMap& map) {
  for (CWorldAttribute* world : GetWorldAttributes())
    if (GetPlacementMap(world) == &map) return &world->GetMapEntityId();
  return nullptr;
}

class CW3MinimapMemory : public IMinimapMemorySource {
 public:
  void Collect(const CMap& map, const SMinimapRect& cells, int player, std::vector<SMinimapRemembered>* out) override {
    W3StaticGrid* grid = g_W3EntityControl.m_pStaticGrid;
    const EntityId* mapId = MapEntityIdOf(map);
    if (grid == nullptr || mapId == nullptr) return;
    const BYTE index = ViewIndexOf(player);
    W3StaticGrid::Walk walk(*grid, *mapId, SW3CellRect{cells.x0, cells.y0, cells.x1, cells.y1});
    while (CW3Entity* visual = walk.Next()) {
      const SW3EntityView* view = visual->GetView(index);
      if (view == nullptr || view->pType == nullptr) continue;
      if (visual->m_MapId.wId != mapId->wId || visual->m_MapId.uqId != mapId->uqId ||
          !visual->OverlapsRect(cells.x0, cells.y0, cells.x1, cells.y1)) continue;
      SMinimapRemembered image;
      image.pType = view->pType;
      image.pEntity = visual->GetServerEntity();
      // The stored place is in half cells.
      image.x = view->Pos.fp.x / 2.0f;
      image.y = view->Pos.fp.y / 2.0f;
      image.ucOwner = view->Owner;
      image.bOutOfSight = (view->Vis & kW3VisUnexplored) != 0;
      image.bRemembered = (view->Vis & kW3VisFogged) != 0;
      image.bSeenNow = (view->Vis & kW3VisLive) != 0;
      out->push_back(image);
    }
  }

  bool IsHiddenFor(const SEntity* host, int player) override {
    CW3Entity* visual = host != nullptr ? static_cast<CW3Entity*>(host->pVisual) : nullptr;
    if (visual == nullptr) return false;
    const SW3EntityView* view = visual->GetView(ViewIndexOf(player));
    return view != nullptr && view->bVisible == 0;
  }
};

CW3MinimapMemory g_W3MinimapMemory;

}  // namespace

void InstallMinimapMemory() { SetMinimapMemorySource(&g_W3MinimapMemory); }
