#include "menus/AutoMatchGameSetup.h"

#include <string>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxLog.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "menus/AutoPlayWaitScreen.h"
#include "menus/MenuText.h"
#include "net/NetSystem.h"
#include "net/StagingRoomMgr.h"

void CAutoMatchGameSetup::Install() {
  m_AutoMatch.SetMatchSetup([this](const SAutoMatchFound& found) { return Start(found); });
}

DWORD CAutoMatchGameSetup::Start(const SAutoMatchFound& found) {
  Unbind();
  std::string name;
  for (const SAutoMatchMap& map : m_AutoMatch.GetMaps(found.iMode))
    if (map.iBit == found.iMap) name = map.strName;
  if (name.empty()) return kAutoMatchErrNoMap;
  const DWORD net = NetInitialize(true);
  if (XxxFailed(net)) return net;
  // Host and guests alike set the game up on the map: a guest's start
  // checks the host's scenario against its own.
  const std::string path = AutoPlayMapPath(name);
  g_GameControl.InitGame(true, false);
  const DWORD created = g_GameControl.CreateGame(path.c_str(), nullptr, 0, -1, nullptr);
  if (XxxFailed(created)) {
    MenuLogWarning("automatch: the matched map \"%s\" could not be set up (error: %#010x)", path.c_str(),
                   static_cast<unsigned>(created));
    return created;
  }
  CStagingRoomMgr* mgr = GetStagingRoomMgr();
  if (mgr == nullptr) return XXX_E_FAIL;
  m_pMgr = mgr;
  m_iPlayers = found.iPlayers;
  m_bHost = found.bHost;
  mgr->m_OnPlayerJoined.Add(&m_JoinedSink);
  mgr->m_OnRoomError.Add(&m_ErrorSink);
  mgr->m_OnGameStarts.Add(&m_StartsSink);
  if (m_bHost) {
    // The host takes the scenario's first slot; the match is played by its
    // players alone, so the scenario's computer players' slots are open.
    CPlayer::TakeScenarioSlots();
    bool hostFound = false;
    for (int slot = 0; slot < kPlayerNormalCount; ++slot) {
      CPlayer* player = CPlayer::Get(slot);
      if (player == nullptr || !player->HasFlag(kPlayerFlagExisting)) continue;
      if (!hostFound && player->GetLocation() == kPlayerLocal && player->IsExistingHuman()) {
        hostFound = true;
        continue;
      }
      player->SetExisting(false);
      player->SetType(kPlayerTypeOpen);
      player->SetName("");
    }
    const std::string game = "AutoMatch " + std::to_string(found.uMatch);
    const DWORD opened = mgr->OpenRoom(game.c_str(), found.iPlayers, "", true, 0, nullptr);
    if (XxxFailed(opened)) {
      MenuLogWarning("automatch: the matched game's room did not open (error: %#010x)", static_cast<unsigned>(opened));
      Unbind();
      CloseStagingRoom();
      return opened;
    }
    return 0;
  }
  mgr->m_OnResult.Add(&m_ResultSink);
  const DWORD joined = mgr->JoinRoom(found.strAddress.c_str(), found.privateAddress.data());
  if (XxxFailed(joined)) {
    Unbind();
    CloseStagingRoom();
    return joined;
  }
  return 0;
}

INT CAutoMatchGameSetup::OnPlayerJoined(CStagingRoomMgr* mgr, CPlayer*) {
  // Every matched player is in: the host's room counts down to the start.
  if (m_bHost && mgr == m_pMgr && mgr->CountPlayers() >= m_iPlayers && mgr->m_pRoom != nullptr &&
      !mgr->m_pRoom->IsCountdownRunning())
    mgr->StartCountdown(kAutoMatchCountdownMs, kAutoMatchCountdownLockMs);
  return 0;
}

INT CAutoMatchGameSetup::OnJoinResult(CStagingRoomMgr* mgr, DWORD result) {
  if (mgr != m_pMgr) return 0;
  m_ResultSink.Reconnect(nullptr);
  if (XxxFailed(result)) Finish(result);
  return 0;
}

INT CAutoMatchGameSetup::OnRoomError(CStagingRoomMgr* mgr, DWORD result, const char*) {
  if (mgr == m_pMgr && XxxFailed(result)) Finish(result);
  return 0;
}

INT CAutoMatchGameSetup::OnGameStarts(CStagingRoomMgr* mgr) {
  if (mgr != m_pMgr) return 0;
  Unbind();
  m_AutoMatch.MatchSetUp(0);
  return 0;
}

void CAutoMatchGameSetup::Finish(DWORD result) {
  // The outcome comes from inside the room's own step: the room ends
  // itself there, it is not closed from here.
  MenuLogWarning("automatch: the matched game could not be set up (error: %#010x)", static_cast<unsigned>(result));
  Unbind();
  m_AutoMatch.MatchSetUp(result);
}

void CAutoMatchGameSetup::Unbind() {
  m_JoinedSink.Reconnect(nullptr);
  m_ResultSink.Reconnect(nullptr);
  m_ErrorSink.Reconnect(nullptr);
  m_StartsSink.Reconnect(nullptr);
  m_pMgr = nullptr;
}
