/*
 * Keeps one lazily made lobby in file-level state; a maker installed later affects only the next
 * lobby made.
 */
#include "net/Lobby.h"

namespace {

PFN_MAKE_LOBBY g_pfnMakeLobby = nullptr;
CLobby* g_pLobby = nullptr;
int g_nLobbies = 0;

}  // namespace

void SetLobbyMaker(PFN_MAKE_LOBBY make) { g_pfnMakeLobby = make; }

CLobby* GetLobby() {
  if (g_pLobby == nullptr) {
    g_pLobby = g_pfnMakeLobby != nullptr ? g_pfnMakeLobby() : nullptr;
    if (g_pLobby == nullptr) g_pLobby = new COfflineLobby();
    ++g_nLobbies;
  }
  return g_pLobby;
}

CLobby* PeekLobby() { return g_pLobby; }

void ReleaseLobby() {
  // The global is cleared first, so PeekLobby already answers null while the destructor runs.
  CLobby* lobby = g_pLobby;
  g_pLobby = nullptr;
  delete lobby;
}

int GetLobbyCount() { return g_nLobbies; }
