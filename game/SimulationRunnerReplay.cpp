// The headless run of a replay: the game control starts it as the game
// does (game mode 2), then runs it frame by frame on a stepped clock, to
// the frame the replay was saved at, printing every gathering of the frame
// checksums as the headless runner does and comparing them with the
// replay's own record of them. (A saved game of the game is continued by
// the runner itself, SimulationRunner.cpp.)
#include <cstdio>
#include <fstream>

#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "game/SimulationRunner.h"
#include "game/gamefiles/GameFileArchive.h"
#include "game/session/GameControl.h"
#include "game/session/GameControlCalls.h"
#include "game/session/ReplayChecksums.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerCrc.h"
#include "platform/win32/Win32Time.h"

namespace {

LONGLONG g_llReplayClockNs = 0;
LONGLONG ReplayClock() { return g_llReplayClockNs; }

// The run's clock, the game control's calls without an interface, and the
// game, all restored when the run ends.
struct SReplayRun {
  SReplayRun() {
    XxxSetPerformanceCounterSource(&ReplayClock);
    g_llReplayClockNs = 1000000000000LL;
    SetGameControlCalls(nullptr);
  }
  ~SReplayRun() {
    if ((g_GameControl.GetFlags() & (GAMECONTROL_FLAG_RUNNING | GAMECONTROL_FLAG_STARTING)) != 0) {
      g_GameControl.LeaveGame(true);
      g_GameControl.EndGame();
    }
    XxxSetPerformanceCounterSource(nullptr);
  }
};

}  // namespace

namespace {

// The kind of the game file at the path (a game-file package), or -1.
int GameFileKindOf(const std::string& path) {
  std::ifstream probe(path, std::ios::binary);
  if (!probe) return -1;
  try {
    CGameFileArchive reader;
    reader.ReadArchiveHeader(path.c_str());
    return reader.GetKind();
  } catch (CXxxCException&) {
    return -1;
  }
}

}  // namespace

bool IsReplayFile(const std::string& path) { return GameFileKindOf(path) == GAMECONTROL_MODE_REPLAY; }

bool IsSavedGameFile(const std::string& path) { return GameFileKindOf(path) == GAMECONTROL_MODE_SAVEDGAME; }

// Starts the replay of options.strLoadPath through the game control and
// runs it frame by frame to its own length, printing every gathering as the
// headless runner does and comparing it with the replay's record.
int RunReplay(const SSimulationOptions& options, std::FILE* out, std::FILE* err) {
  SReplayRun run;
  const char* path = options.strLoadPath.c_str();
  const char* what = "replay";
  g_GameControl.InitGame(true, false);
  DWORD code = g_GameControl.CreateGame(path, nullptr, -1, -1, nullptr);
  if (!XxxFailed(code) && g_GameControl.GetGameMode() != GAMECONTROL_MODE_REPLAY) code = XXX_E_BADFORMAT;
  if (!XxxFailed(code)) code = g_GameControl.StartGame();
  if (XxxFailed(code) || g_pGameServer == nullptr) {
    std::fprintf(err, "simulate: the %s \"%s\" cannot be played [%#010x: %s]\n", what, path,
                 static_cast<unsigned>(code), XxxGetErrorText(code));
    return kSimExitFailed;
  }
  g_GameControl.SetStarted();
  const LONG last = g_GameControl.GetTotalNumGSFrames();
  DWORD gatherings = 0;
  const auto print = [&] {
    const GameServerCrc* crc = g_pGameServer->m_pGameServerCrc;
    if (crc == nullptr || crc->GetGatherings() == gatherings) return;
    gatherings = crc->GetGatherings();
    const LONG frame = g_pGameServer->m_iServerFrame;
    std::fprintf(out, "%s\n%s\n", FormatSimulationLine(frame, crc->GetPairs()).c_str(),
                 FormatSimulationState(frame).c_str());
  };
  print();
  // One frame length per pass: one server frame each.
  // A game that stops advancing (a pause the replay cannot lift) ends the
  // run after this many passes without a frame.
  constexpr int kStalledPasses = 300;
  int stalled = 0;
  while (g_pGameServer != nullptr && g_pGameServer->m_iServerFrame < last && !g_ReplayChecksums.IsOutOfSync() &&
         stalled < kStalledPasses) {
    const LONG before = g_pGameServer->m_iServerFrame;
    g_llReplayClockNs += static_cast<LONGLONG>(g_pGameServer->m_i64FrameLength) * 1000;
    g_GameControl.Think();
    if (g_pGameServer == nullptr) break;
    print();
    stalled = g_pGameServer->m_iServerFrame == before ? stalled + 1 : 0;
  }
  std::fflush(out);
  if (g_ReplayChecksums.IsOutOfSync()) {
    std::fprintf(err, "simulate: the replay is out of sync at frame %d\n",
                 static_cast<int>(g_ReplayChecksums.GetOutOfSyncFrame()));
    return kSimExitOutOfSync;
  }
  const LONG reached = g_pGameServer != nullptr ? g_pGameServer->m_iServerFrame : -1;
  if (reached < last) {
    std::fprintf(err, "simulate: the %s stopped at frame %d of %d\n", what, static_cast<int>(reached),
                 static_cast<int>(last));
    return kSimExitFailed;
  }
  std::string reason;
  if (!options.strEntitiesPath.empty() && !SimWriteEntities(options.strEntitiesPath, reason)) {
    std::fprintf(err, "simulate: the entities file \"%s\" cannot be written: %s\n", options.strEntitiesPath.c_str(),
                 reason.c_str());
    return kSimExitFailed;
  }
  std::fprintf(out, "replay %d frames, %u checksums compared\n", static_cast<int>(reached),
              static_cast<unsigned>(g_ReplayChecksums.GetCompared()));
  return kSimExitOk;
}
