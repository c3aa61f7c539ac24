/*
 * Sets up, steps and releases the network layer around one game peer, the lobby and the
 * staging-room manager. NetInitialize sets the mode and, for multiplayer, makes sure the socket is
 * open; CNet::Think then advances the lobby and the staging room and settles the online time-out.
 * The mode, the time-outs and the measures are file-wide state.
 */
#include "net/NetSystem.h"
#include "net/Lobby.h"

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/system/Measure.h"
#include "files/Console.h"
#include "net/NetAddress.h"
#include "net/NetGamePeer.h"
#include "net/StagingRoomMgr.h"
#include "net/lobby/LobbyClient.h"
#include "net/NetStatusMessages.h"

namespace {

bool g_bNetMultiplayer = false;
DWORD g_dwOnlineTimeout = 0;
// A save in progress holds its own, longer time-out (0: none).
DWORD g_dwSaveTimeout = 0;
CMeasure* g_apManagerMeasures[3] = {};
constexpr const char* kManagerMeasureNames[3] = {"NetMgr", "GameNet", "StagingRoom"};

}  // namespace

DWORD NetRegisterConsoleVariables() {
  // Made before the console check, so the hub exists even when registration fails.
  NetCreateStatusHub();
  if (g_pConsole == nullptr) return CONSOLE_E_NOTFOUND;
  const struct {
    const char* name;
    const char* value;
  } kVariables[] = {{"net_GamePort", "8871"}, {"net_ForceConnectAddress", ""}, {"net_DropTimeout", "15000"}};
  for (const auto& variable : kVariables) {
    // A variable that already exists keeps its value; the default doesn't overwrite it.
    if (g_pConsole->FindVariable(variable.name) > 0) continue;
    const DWORD result = g_pConsole->RegisterVariable(variable.name, variable.value, 0, nullptr, nullptr, nullptr);
    if (XxxFailed(result)) return result;
  }
  return LobbyRegisterConsoleVariables();
}

void NetLeaveAll() {
  CNet::GetPeer()->Leave(0, kNetLeaveCode);
  ReleaseLobby();
}

void NetRelease() {
  NetReleaseManager();
  ReleaseStagingRoomMgr();
  NetReleaseStatusHub();
}

bool NetIsSessionActive() { return false; }

bool g_bInternetGame = false;

DWORD NetInitialize(bool multiplayer) {
  g_bNetMultiplayer = multiplayer;
  // Networking starts again in this mode: a new session, whose room may be
  // closed once more.
  NetShutdownSession();
  if (!multiplayer) {
    // Rooms opened from here on are this computer's own again; the game
    // socket stays open for the next visit of the multiplayer menu.
    if (CStagingRoomMgr* manager = PeekStagingRoomMgr()) manager->SetNetworked(false);
    return 0;
  }
  CStagingRoomMgr* manager = GetStagingRoomMgr();
  manager->SetNetworked(true);
  // An open socket is kept, so the port variable matters only when one has to be opened.
  if (manager->Transport().IsOpen()) return 0;
  return manager->OpenTransport(net_GamePort());
}

bool NetIsMultiplayer() { return g_bNetMultiplayer; }

BYTE NetGetImpersonatedPlayer() { return CNet::GetPeer()->GetLocalSlot(); }

CNetGamePeer* CNet::GetPeer() {
  static CNetGamePeer peer;
  return &peer;
}

void CNet::Think(bool skipLobby) {
  if (!skipLobby) {
    if (CLobby* lobby = PeekLobby()) lobby->Think();
  }
  // The staging room's step: its socket, its room and the countdown.
  if (CStagingRoomMgr* manager = PeekStagingRoomMgr()) manager->Think();
  // A held save time-out wins over the game's. With no hold and outside game mode, the last value
  // stays.
  if (g_dwSaveTimeout != 0)
    g_dwOnlineTimeout = g_dwSaveTimeout;
  else if (GetPeer()->IsInGameMode())
    g_dwOnlineTimeout = kNetGameOnlineTimeout;
}

void CNet::HoldSaveTimeout(DWORD ms) {
  g_dwSaveTimeout = ms;
  // Zero ends the hold but leaves the current time-out alone: after a hold of 60000 it stays 60000
  // until a Think in game mode or SetOnlineTimeout replaces it.
  if (ms != 0) g_dwOnlineTimeout = ms;
}

DWORD CNet::GetOnlineTimeout() { return g_dwOnlineTimeout; }

void CNet::SetOnlineTimeout(DWORD ms) { g_dwOnlineTimeout = ms; }

void NetSetupManager(CMeasure* net) {
  // Frees the measures of an earlier setup, which the loop would otherwise leak.
  NetReleaseManager();
  for (int i = 0; i < 3; ++i) g_apManagerMeasures[i] = new CMeasure(kManagerMeasureNames[i], net, 0);
}

void NetReleaseManager() {
  for (CMeasure*& measure : g_apManagerMeasures) {
    delete measure;
    measure = nullptr;
  }
}

CMeasure* NetGetManagerMeasure(const char* name) {
  // The match is case-sensitive; a known name also gives null before setup and after release.
  for (int i = 0; i < 3; ++i)
    if (name != nullptr && std::strcmp(name, kManagerMeasureNames[i]) == 0) return g_apManagerMeasures[i];
  return nullptr;
}
