// The area records' hooks into a running game: the passive move a unit is
// given when it is asked to make room, and the players' relations (which
// decide whether a unit is pushed as an enemy). The game server installs
// them when a game starts or is loaded and takes them out at its end.
#pragma once

#include "platform/win32/Win32Types.h"

struct SEntity;

// Issues a passive move for the entity alone through the game server's
// command container, as a game-server command that goes first.
void AreaGameIssuePassiveMove(SEntity* entity);

// The relation of the player towards the other as the player records keep
// it, in the areas' values: 0 allied, 1 neutral, 2 enemy (allied for a
// player without a record).
LONG AreaGameRelation(int player, int other);

void InstallAreaGameHooks();
// Takes each hook out when it is this game's (a test's own stays).
void RemoveAreaGameHooks();
