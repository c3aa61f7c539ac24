/*
 * Answers two questions about the session through function pointers that start at the defaults
 * here and can be replaced.
 */
#include "game/dialogs/DialogSession.h"

#include "game/session/GameControl.h"

namespace {

int DialogDefaultGameMode() { return g_GameControl.GetGameMode(); }
// Asks through DialogGameMode and not the game control, so a replaced mode query also decides the
// default peer state.
int DialogDefaultPeerState() { return DialogGameMode() == kDialogModeReplay ? kDialogPeerFinished : 0; }

PFNDIALOGSESSIONQUERY g_pfnDialogGameMode = &DialogDefaultGameMode;
PFNDIALOGSESSIONQUERY g_pfnDialogPeerState = &DialogDefaultPeerState;

}  // namespace

int DialogGameMode() { return g_pfnDialogGameMode(); }
int DialogPeerState() { return g_pfnDialogPeerState(); }

void SetDialogGameModeQuery(PFNDIALOGSESSIONQUERY query) {
  g_pfnDialogGameMode = query != nullptr ? query : &DialogDefaultGameMode;
}

void SetDialogPeerStateQuery(PFNDIALOGSESSIONQUERY query) {
  g_pfnDialogPeerState = query != nullptr ? query : &DialogDefaultPeerState;
}
