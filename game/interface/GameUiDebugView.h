// What the running game's interface tells the game server's debug component
// (gameserver/server/GameServerDebug.h): the local player's current
// selection entry, the map position under the mouse in the map view and the
// values of the map cell there; in a chess game (the chess mode on) the
// mouse goes to the chess game's display of the selected piece's moves. The debug pages that read the component
// (the "Misc" page's occupancy marks, the shape, move, area and sight pages)
// follow the selection and the mouse through it. The interface installs it
// while it exists.
#pragma once

#include "gameserver/server/GameServerDebug.h"

class CGameUiDebugView final : public IGameServerDebugView {
 public:
  bool GetCurrentSelection(EntityId* out) override;
  bool GetMouseMapPos(MapPos* out) override;
  // 0: no land analysis of the map answers for a position yet.
  int GetLandId(const MapPos& pos) override;
  // The slope byte and the average height of the map's cell summary; the
  // terrain type is 0.
  bool GetMapCellValues(const MapPos& pos, SCellValues* out) override;
  // The chess component's mode flag; the move display marks the targets of
  // the selected piece of the colour to move.
  bool IsChessMode() override;
  void ShowChessMove(const MapPos& pos) override;
};

// On: the debug component reads the interface's view; off: none.
void InstallGameUiDebugView(bool on);
