// The area records' hook into a running game: the passive move a unit is
// given when it is asked to make room. The game server installs it when a
// game starts or is loaded and takes it out at its end.
#pragma once

struct SEntity;

// Issues a passive move for the entity alone through the game server's
// command container, as a game-server command that goes first.
void AreaGameIssuePassiveMove(SEntity* entity);

void InstallAreaGameHooks();
// Takes the hook out when it is this game's (a test's own stays).
void RemoveAreaGameHooks();
