/*
 * Supplies the default behaviour behind IGameControlCalls, passing the session's requests on to
 * the console, the network peer, the staging room and g_GameControl. GameControlCalls picks the
 * installed object or this default at each call, so a replacement takes effect at once. The step
 * tracer and the forced failure are file-wide state that GameControlEnterStep consults for each
 * guarded step.
 */
#include "game/session/GameControlCalls.h"

#include <string>
#include <utility>

#include "core/errors/XxxLog.h"
#include "files/Console.h"
#include "game/session/GameControl.h"
#include "game/session/GameControlGuard.h"
#include "game/session/GameMessageDispatch.h"
#include "net/NetGamePeer.h"
#include "net/NetNotices.h"
#include "net/NetSystem.h"
#include "net/StagingRoomMgr.h"

ILoadProgress* g_pLoadProgress = nullptr;

namespace {

IGameControlCalls g_DefaultCalls;
IGameControlCalls* g_pCalls = nullptr;

std::function<void(const char*)> g_StepTracer;
std::string g_strFailingStep;
DWORD g_dwFailingCode = 0;

}  // namespace

void IGameControlCalls::SaveConfig() {
  if (g_pConsole != nullptr) g_pConsole->Execute("app_SaveConfig");
}

bool IGameControlCalls::IsMultiplayer() { return NetIsMultiplayer(); }

void IGameControlCalls::SerializePeerStartData(CXxxMemStream& stream) { CNet::GetPeer()->SerializeStartData(stream); }

// A damaged entry throws out of StartGame, so neither the hand-over nor the switch into game mode
// then happens.
void IGameControlCalls::PeerStartGame(CMemoryStream* network) {
  CNetGamePeer* peer = CNet::GetPeer();
  peer->SetDispatcher(&g_GameMessageDispatcher);
  g_GameMessageDispatcher.Reset();
  peer->StartGame(network);
  // A LAN room whose countdown ended gives its connections and the slot of
  // each machine to the peer, which plays the game between the machines
  // from its first frame; any other start is a game of this machine.
  if (CStagingRoomMgr* staging = PeekStagingRoomMgr()) (void)staging->HandOverToPeer(peer);
  peer->EnterGameMode();
}

void IGameControlCalls::PeerLeave() { CNet::GetPeer()->Leave(0, kNetLeaveCode); }

void IGameControlCalls::PeerEndGame() { CNet::GetPeer()->EndGame(); }

// The sender travels as a DWORD, so -1 would arrive as 0xFFFFFFFF.
void IGameControlCalls::PostSaveNotice(int sender, const char* name) {
  NetPostNotice(kNetNoticeSaveRequest, static_cast<DWORD>(sender), 0, 0, name);
}

// The null GUID makes the archive writer create a new one.
DWORD IGameControlCalls::SaveReplay(const char* name) { return g_GameControl.SaveReplay(name, nullptr); }

IGameControlCalls& GameControlCalls() { return g_pCalls != nullptr ? *g_pCalls : g_DefaultCalls; }

// Only the pointer is kept: the object must outlive its installation.
void SetGameControlCalls(IGameControlCalls* calls) { g_pCalls = calls; }

int GameUiHeightForWidth(int width) {
  switch (width) {
    case 800: return 600;
    case 1024: return 768;
    case 1280: return 1024;
    default: return 0;
  }
}

void CGameControl::SetStepTracer(std::function<void(const char*)> tracer) { g_StepTracer = std::move(tracer); }

// The name is copied. The failure stays armed after it fires, until another call replaces it.
void CGameControl::SetStepFailure(const char* pszStep, DWORD code) {
  g_strFailingStep = pszStep != nullptr ? pszStep : "";
  g_dwFailingCode = code;
}

void GameControlEnterStep(const char* pszStep) {
  if (g_StepTracer) g_StepTracer(pszStep);
  // Tracing comes first, so a step made to fail is still recorded.
  if (!g_strFailingStep.empty() && g_strFailingStep == pszStep) throw CXxxException(g_dwFailingCode);
}

void GameControlLogException(const char* pszStep, CXxxCException& exception) {
  const char* text = exception.GetText();
  // The width of ten counts the 0x prefix: code 0x48000 prints as 0x00048000.
  XxxLog("GameControl exception: %s [%#010x: %s]", pszStep, static_cast<unsigned>(exception.GetCode()),
         text != nullptr ? text : "");
}
