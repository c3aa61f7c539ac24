// What the end-game statistics, the replay windows and the allies' figures
// read of the session beyond the game control's flags: the game's mode
// (0 a game started from a scenario, 1 a saved game, 2 a replay) and the
// game peer's state. By default the game control's mode, and the peer's
// finished state while a replay plays; tests install their own answers.
#pragma once

inline constexpr int kDialogModeScenario = 0;
inline constexpr int kDialogModeReplay = 2;
// The game peer's state once a replay has handed out all its messages.
inline constexpr int kDialogPeerFinished = 3;

int DialogGameMode();
int DialogPeerState();

using PFNDIALOGSESSIONQUERY = int (*)();
// Null puts the default back.
void SetDialogGameModeQuery(PFNDIALOGSESSIONQUERY query);
void SetDialogPeerStateQuery(PFNDIALOGSESSIONQUERY query);
