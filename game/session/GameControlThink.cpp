// One pass of the running game: the session's frame.
#include "ai/AIBattleSimulation.h"
#include "core/system/CycleTimer.h"
#include "core/system/FloatRounding.h"
#include "core/system/Measure.h"
#include "core/system/OsLayer.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/session/GameControlGuard.h"
#include "game/session/GameFrameCalls.h"
#include "game/periphery/GameController.h"
#include "game/session/OutOfSyncCheck.h"
#include "game/session/ReplayChecksums.h"
#include "game/session/ScriptedSession.h"
#include "gameserver/server/GameServer.h"
#include "net/NetGamePeer.h"
#include "net/NetSystem.h"
#include "game/interface/MapView.h"
#include "sound/SoundInterface.h"
#include "sound/events/SoundMessageControl.h"
#include "world/map/Map.h"
#include "world/visual/W3EntityControl.h"

namespace {

IGameFrameCalls g_DefaultFrameCalls;
IGameFrameCalls* g_pFrameCalls = nullptr;

void StartMeasure(CMeasure* measure) {
  if (measure != nullptr) measure->Start();
}

void StopMeasure(CMeasure* measure) {
  if (measure != nullptr) measure->Stop(1);
}

// Runs the step inside its measure.
template <typename Step>
void Measured(CMeasure* measure, Step&& step) {
  StartMeasure(measure);
  step();
  StopMeasure(measure);
}

}  // namespace

IGameFrameCalls& GameFrameCalls() { return g_pFrameCalls != nullptr ? *g_pFrameCalls : g_DefaultFrameCalls; }

void SetGameFrameCalls(IGameFrameCalls* calls) { g_pFrameCalls = calls; }

bool IGameFrameCalls::ControllerThink() { return ThinkGameController(); }

void IGameFrameCalls::ProcessSoundNetMessages() { SoundMessageControl::ProccessNetMessages(); }

// The sound's update with the world of the map the view shows: sounds of
// another map's world do not start.
void IGameFrameCalls::SoundThink() {
  const CMap* shown = g_pMapView != nullptr ? g_pMapView->GetShownMap() : nullptr;
  se::g_Interface.Think(shown != nullptr ? shown->GetWorld() : nullptr);
}

void IGameFrameCalls::EndPause() { g_OutOfSyncCheck.EndPause(); }
void IGameFrameCalls::BeginPause() { g_OutOfSyncCheck.BeginPause(); }
void IGameFrameCalls::BeginSimulationFrame() { g_OutOfSyncCheck.BeginSimulationFrame(); }
void IGameFrameCalls::EndSimulationFrame() { g_OutOfSyncCheck.EndSimulationFrame(); }

DWORD IGameFrameCalls::SaveGame(const char* name, const GUID& uuid) { return g_GameControl.SaveGame(name, &uuid); }

void CGameControl::Think() {
  GameControlGuard("Think", [&] {
    IGameFrameCalls& calls = GameFrameCalls();
    GameControlGuard("g_GameSpeedControl.StopLagMeasure", [&] { calls.EndPause(); });
    GameControlGuard("m_pmGameControl->StartMeasure", [&] { StartMeasure(m_pmGameControl); });
    GameControlGuard("MurloTemp", [&] {
      // A battle simulation asked for through the pipe runs to its end here.
      if (g_pGameServer != nullptr && AIIsBattleSimulationRunning()) {
        CXxxCycleTimer timer;
        timer.Start();
        while (g_pGameServer != nullptr && AIIsBattleSimulationRunning()) g_pGameServer->Think();
        timer.Stop();
      }
      if (AIIsBattleSimulationService()) SpecAIServerPipe();
    });
    ULONGLONG now = 0;
    ULONGLONG maxFrameTime = 0;
    ULONGLONG totalFrameTime = 0;
    GameControlGuard("Init frame times", [&] {
      now = XxxGetTimeUs();
      if (m_i64LastPassTime == 0) m_i64LastPassTime = now;
      if (g_pGameServer != nullptr && g_pGameServer->m_i64LastFrameTime == 0) g_pGameServer->m_i64LastFrameTime = now;
      maxFrameTime = m_i64MaxFrameTime;
      totalFrameTime = m_i64TotalFrameTime;
      m_i64MaxFrameTime = 0;
      m_i64TotalFrameTime = 0;
    });
    // The saved game the network asked for is written before any frame.
    if (m_strPendingSave.GetLength() > 0) {
      calls.SaveGame(m_strPendingSave.GetText(), m_PendingSaveUuid);
      m_strPendingSave = "";
      m_PendingSaveUuid = GUID{};
    }
    GameControlGuard("SoundLoop", [&] { Measured(m_pmSound, [&] { calls.SoundThink(); }); });
    GameControlGuard("TempCamJoyCtrl", [&] { calls.ControllerThink(); });
    GameControlGuard("Game server, AI, network loops", [&] { ThinkFrames(now, maxFrameTime, totalFrameTime); });
    GameControlGuard("Debug center loop", [&] { Measured(m_pmDebugCenter, [&] { calls.DebugCenterStep(); }); });
    GameControlGuard("End frame", [&] {
      m_i64LastPassTime = now;
      StopMeasure(m_pmGameControl);
      calls.BeginPause();
    });
  });
}

void CGameControl::ThinkFrames(ULONGLONG now, ULONGLONG maxFrameTime, ULONGLONG totalFrameTime) {
  IGameFrameCalls& calls = GameFrameCalls();
  CNetGamePeer* peer = CNet::GetPeer();
  const ULONGLONG budget =
      CPlayer::Counters().remote > 0 ? kGameControlNetworkFrameBudget : kGameControlFrameBudget;
  for (;;) {
    GameControlGuard("CNet::Think", [&] { Measured(m_pmNet, [] { CNet::Think(false); }); });
    GameControlGuard("CNet::GetPeer()->Think", [&] {
      Measured(m_pmNetPeer, [&] { peer->Think(now - m_i64LastPassTime, maxFrameTime, totalFrameTime); });
    });
    GameControlGuard("g_SoundMessageControl.ProccessNetMessages", [&] { calls.ProcessSoundNetMessages(); });
    GameServer* server = g_pGameServer;
    // Due test against the pass's start, not the clock after each frame.
    const bool due = server != nullptr && server->m_i64LastFrameTime + server->m_i64FrameLength <= now;
    // Waiting for players: a frame is due and the peer has not released it
    // for longer than ordinary lag (a peer that is only ahead of the others
    // waits for nobody yet; one a frame behind is no reason to stop the
    // player's hand).
    SetFlag(GAMECONTROL_FLAG_WAITING, peer->HasWaitedLong() && (due || server == nullptr));
    if (server == nullptr || !due) return;
    // The limit is rounded down in double precision: from frame 16,384 on a
    // float has too few bits below the point to keep the bias, and every odd
    // limit would round down one frame too far and hold the game for good.
    const bool released =
        server->m_iServerFrame < XxxDoubleToIntDown(static_cast<double>(server->m_fFrameLimit));
    const bool paused = !IsMultiplayer() && (m_dwFlags & (GAMECONTROL_FLAG_PAUSED_USER | GAMECONTROL_FLAG_PAUSED_MESSAGE)) != 0;
    if (!released || paused) {
      server->m_i64LastFrameTime = now;
      return;
    }
    // The save comes first on the next pass.
    if (m_strPendingSave.GetLength() > 0) return;
    ULONGLONG t0 = 0;
    GameControlGuard("GameServer->Think", [&] {
      t0 = XxxGetTimeUs();
      calls.BeginSimulationFrame();
      server->Think();
      calls.EndSimulationFrame();
      g_ReplayChecksums.AfterFrame();
      ScriptedSessionAfterFrame();
    });
    GameControlGuard("Update frame times", [&] {
      const ULONGLONG d = XxxGetTimeUs() - t0;
      if (d > m_i64MaxFrameTime) m_i64MaxFrameTime = d;
      m_i64TotalFrameTime += d;
      server->m_i64LastFrameTime += server->m_i64FrameLength;
    });
    GameControlGuard("g_W3EntityControl.Think", [&] { Measured(m_pmW3EntityThink, [] { g_W3EntityControl.Think(); }); });
    bool late = false;
    GameControlGuard("FutasControl", [&] {
      // Late frames are dropped rather than caught up.
      const ULONGLONG t = XxxGetTimeUs();
      if (t - now > budget) {
        server->m_i64LastFrameTime = t;
        late = true;
      }
    });
    if (late) return;
  }
}
