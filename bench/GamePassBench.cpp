// The whole in-game pass at 1280 x 1024 on the OpenGL backend: the sample
// skirmish started as the main menu starts it, both armies walked into the
// middle of the view where they fight, player 0's units selected and the
// command card filled. Each pass advances the session's clock by one frame
// length, so the session's think runs one server frame at game speed 30.
//
// Needs a display and the built sample data of the build folder:
//   DISPLAY=:90 LIBGL_ALWAYS_SOFTWARE=1 build/release/bench/GamePassBench
// Without a display or the OpenGL backend the benchmark is skipped with the
// reason. VORNA_BENCH_DATA names another data folder.
//
// BM_FullAgainstBare runs, in turn, a full pass (the session's think, the
// interface's think and the GUI frame with the world and the HUD) and a
// bare one (the HUD hidden and no interface think: the simulation and the
// world renderer's frame alone), so that the load of a shared machine falls
// on both alike. full_over_bare is the full pass's time over the bare
// one's (goal: at most 1.25), full_fps the full passes a second (goal: 30);
// sim_ms, ui_think_ms, frame_ms and bare_frame_ms are the parts of a pass
// in milliseconds, and the share_ counters the parts of the full pass (the
// HUD's drawing taken as frame_ms less bare_frame_ms); hurt_units counts
// the fighters of both armies hurt or dead at the end.
//
// BM_SoundOnAgainstOff then runs, in turn, the full pass with the game's
// sound on (the sound engine on the null device, its update every pass and
// the device's mixer rendering the pass's 33.3 ms of output, as SDL's
// thread would) and with it off (the engine inactive: nothing plays or
// mixes). on_over_off is the time of a pass with sound over one without
// (goal: at most 1.05); share_mix and share_sound_think are the mixer's
// and the sound update's parts of the pass with sound, sounds_started the
// sounds that got a voice.
//
// BM_InterfaceThinkAgainstServerFrame then fills the same game up to 1,000
// entities and times the interface's think (the command card filled every
// pass, the hall training peasants the current unit of 15 selected) against
// one server frame; think_over_frame is their ratio (goal: at most 0.1).
//
// BM_ChessThinkAgainstInactive, first and in a child process of its own
// (no display needed; the other cases then start their skirmish in a fresh
// game control), plays the sample chess scenario headless with the engine
// on both sides and times the server frames in which the engine's thread
// searches from the frame's start to its end, with the chess component's
// think and without it: the thinks take turns, and in every second one the
// think is left out while the thread searches (it runs again in the frames
// that start a think and carry its move out, which are not counted, so
// both kinds hold the same phases of a move: the piece walking off, the
// board standing). The component stays active in both kinds: an inactive
// one would let the computer players think and the two sides fight, which
// is another game. think_over_without is the frame's processor time on the
// game's thread with the think over the same without (goal: at most 1.1);
// wall_over_without the same in wall time; thinking_frames counts the
// frames timed, moves the frames in which the last move's frame changed,
// played_moves the engine's moves the board carried out (a refused one
// changes the frame too). The game is long enough for some 1,500 frames
// timed: each move waits for the piece of the move before to finish its
// walk. The game thread's yield while the engine thinks is left out (it
// only sleeps).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chess/ChessComponent.h"
#include "chess/engine/ChessEngine.h"
#include "game/SimulationRunner.h"

#include "files/XxxLanguage.h"
#include "game/interface/GameUi.h"
#include "game/interface/MapView.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiGlobals.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/session/tests/SessionTestSupport.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gamedata/tables/GameData.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/dsound/DSoundBackend.h"
#include "sound/SoundInterface.h"
#include "sound/device/SoundDevice.h"
#include "sound/engine/SoundHooks.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityRefs.h"
#include "world/map/Map.h"
#include "world/attributes/production/ProduceController.h"

#ifndef VORNA_BENCH_DATA_FOLDER
#define VORNA_BENCH_DATA_FOLDER "data/"
#endif

namespace {

constexpr int kPassWidth = 1280;
constexpr int kPassHeight = 1024;
// One server frame at game speed 30.
constexpr LONGLONG kPassFrameNs = 33333000;

using SteadyClock = std::chrono::steady_clock;
double MsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// ---- The chess case.

struct SChessBenchResult {
  // The frames in which the engine's thread searches from the frame's
  // start to its end: with the think, without.
  double adCpuMs[2] = {0.0, 0.0};
  double adWallMs[2] = {0.0, 0.0};
  double adFrames[2] = {0.0, 0.0};
  double dMoves = 0.0;
  // The engine's moves the board carried out (the turn passed).
  double dPlayed = 0.0;
  double dStarted = 0.0;
};

// The runner's own note of an engine move, called on from the bench's.
PFN_ChessEngineMoved g_pfnChessBenchRunnerMoved = nullptr;
int g_iChessBenchPlayed = 0;

void ChessBenchMoved(LONG frame, LONG thinkStart, int colour, BYTE from, BYTE to) {
  ++g_iChessBenchPlayed;
  if (g_pfnChessBenchRunnerMoved != nullptr) g_pfnChessBenchRunnerMoved(frame, thinkStart, colour, from, to);
}

// Whether the colour to move has a think under way on the engine's thread.
bool ChessBenchThinking() {
  if (g_AXChess.m_iThinkStartFrame < 0) return false;
  const CChessEngine* engine = g_AXChess.GetEngine(g_AXChess.m_ucColourToMove);
  return engine != nullptr && engine->m_bThinking.load(std::memory_order_acquire) != 0;
}

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

void ChessBenchNoSleep(DWORD) {}

constexpr int kChessBenchFrames = 5400;

// In the child: the scenario started, both sides given the computer's
// level, then the frames, the thinks taking turns with the component's think
// run and left out while their thread searches.
SChessBenchResult ChessBenchRun(const char* data) {
  SChessBenchResult result;
  if (XxxStartUpGameData(data, XXX_LANG_ENGLISH_US) != 0) return result;
  g_pfnChessSleep = &ChessBenchNoSleep;
  SSimulationOptions options;
  options.strScenario = "Chess.scn";
  options.iLastFrame = 10000000;
  std::FILE* sink = std::fopen("/dev/null", "w");
  {
    CSimulation run(options, sink, sink);
    if (run.Start()) {
      g_pfnChessBenchRunnerMoved = g_pfnChessEngineMoved;
      g_pfnChessEngineMoved = &ChessBenchMoved;
      for (int i = 0; i < 60 && g_AXChess.m_bStarted == 0; ++i) run.Step();
      if (g_AXChess.m_bStarted != 0) {
        result.dStarted = 1.0;
        const LONG level = g_AXChess.m_aiLevel[1] != 0 ? g_AXChess.m_aiLevel[1] : 4;
        for (int c = 0; c < 2; ++c) {
          g_AXChess.m_aiLevel[c] = level;
          SetupEngine(*g_AXChess.GetEngine(c), g_AXChess.GetPosition(), c, level);
          ApplyChessLevel(*g_AXChess.GetEngine(c), level);
        }
        DWORD lastMove = g_AXChess.m_dwLastMoveFrame;
        g_iChessBenchPlayed = 0;
        LONG think = g_AXChess.m_iThinkStartFrame;
        int thinks = 0;
        int thinkStep = 0;
        for (int frame = 0; frame < kChessBenchFrames; ++frame) {
          const int kind = thinks % 2;
          const bool thinking = ChessBenchThinking();
          // Without the think only while the thread searches, up to the
          // frame that carries the move out (it waits for the thread as
          // every frame of the other kind does). The component stays
          // active (an inactive one would let the computer players think
          // and the players fight): its world is taken away for the frame,
          // so its think returns at once.
          const bool without =
              kind == 1 && thinking && frame < thinkStep + static_cast<int>(g_AXChess.m_iMoveDelayFrames);
          IChessWorld* const world = GetChessGameWorld();
          if (without) {
            // The thread starts below normal priority and the think returns
            // it to normal once nothing moves: done here, untimed, so the
            // thread searches as fast beside both kinds.
            SetPriorityNormal(*g_AXChess.GetEngine(g_AXChess.m_ucColourToMove));
            SetChessGameWorld(nullptr);
          }
          const double cpu = ThreadCpuMs();
          const auto start = SteadyClock::now();
          run.Step();
          const double wallMs = MsSince(start);
          const double cpuMs = ThreadCpuMs() - cpu;
          SetChessGameWorld(world);
          const bool moved = g_AXChess.m_dwLastMoveFrame != lastMove;
          if (thinking && ChessBenchThinking() && g_AXChess.m_iThinkStartFrame == think && !moved) {
            result.adWallMs[kind] += wallMs;
            result.adCpuMs[kind] += cpuMs;
            result.adFrames[kind] += 1.0;
          }
          if (g_AXChess.m_iThinkStartFrame != think) {
            think = g_AXChess.m_iThinkStartFrame;
            if (think >= 0) {
              ++thinks;
              thinkStep = frame;
            }
          }
          if (moved) {
            lastMove = g_AXChess.m_dwLastMoveFrame;
            result.dMoves += 1.0;
          }
        }
        result.dPlayed = static_cast<double>(g_iChessBenchPlayed);
      }
      g_pfnChessEngineMoved = g_pfnChessBenchRunnerMoved;
    }
  }
  std::fclose(sink);
  return result;
}

void BM_ChessThinkAgainstInactive(benchmark::State& state) {
  const char* data = std::getenv("VORNA_BENCH_DATA");
  SChessBenchResult result;
  for (auto _ : state) {
    int pipeEnds[2] = {-1, -1};
    if (pipe(pipeEnds) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      close(pipeEnds[0]);
      const SChessBenchResult made = ChessBenchRun(data != nullptr ? data : VORNA_BENCH_DATA_FOLDER);
      const bool written = write(pipeEnds[1], &made, sizeof made) == static_cast<ssize_t>(sizeof made);
      _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    const bool read = child > 0 && ::read(pipeEnds[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
    close(pipeEnds[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    if (!read) {
      state.SkipWithError("the chess run ended without its figures");
      return;
    }
  }
  if (result.dStarted == 0.0 || result.adFrames[0] == 0.0 || result.adFrames[1] == 0.0) {
    state.SkipWithError("the chess scenario did not start its game (build the data first)");
    return;
  }
  if (result.dPlayed == 0.0) {
    state.SkipWithError("the board carried out none of the engine's moves");
    return;
  }
  const double cpu[2] = {result.adCpuMs[0] / result.adFrames[0], result.adCpuMs[1] / result.adFrames[1]};
  const double wall[2] = {result.adWallMs[0] / result.adFrames[0], result.adWallMs[1] / result.adFrames[1]};
  state.counters["frame_cpu_ms_with_think"] = cpu[0];
  state.counters["frame_cpu_ms_without"] = cpu[1];
  state.counters["think_over_without"] = cpu[1] > 0.0 ? cpu[0] / cpu[1] : 0.0;
  state.counters["frame_wall_ms_with_think"] = wall[0];
  state.counters["wall_over_without"] = wall[1] > 0.0 ? wall[0] / wall[1] : 0.0;
  state.counters["thinking_frames"] = result.adFrames[0] + result.adFrames[1];
  state.counters["moves"] = result.dMoves;
  state.counters["played_moves"] = result.dPlayed;
}
BENCHMARK(BM_ChessThinkAgainstInactive)->Iterations(1)->Unit(benchmark::kMillisecond);

// Walks every unit of player 1 that can fight up beside player 0's army
// in the middle of the view, and selects player 0's units.
void BringTheArmiesTogether() {
  SEntity* centre = nullptr;
  SEntityIdGroup own;
  int placed = 0;
  SEntityIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    const SEntityType* type = entity->pType;
    if (type == nullptr || entity->DeadTime != 0 || type->SquareBaseShell == nullptr ||
        type->SquareBaseShell->iWidth != 0 || type->SelectShell == nullptr)
      continue;
    if (entity->Owner == 0) {
      own.AddEntity(entity);
      if (centre == nullptr && std::strcmp(type->szName.GetText(), "Swordsman") == 0) centre = entity;
    }
  }
  if (centre == nullptr) return;
  SEntityIterator enemies(nullptr);
  while (SEntity* entity = enemies.Next()) {
    const SEntityType* type = entity->pType;
    if (entity->Owner != 1 || type == nullptr || type->SquareBaseShell == nullptr || type->SquareBaseShell->iWidth != 0 ||
        entity->apData[ED_ATTACK] == nullptr)
      continue;
    MapPos near = centre->mpPos;
    near.FromCell(centre->mpPos.eidMap, static_cast<SHORT>(centre->mpPos.sp.x + 8 + 2 * (placed % 4)),
                  static_cast<SHORT>(centre->mpPos.sp.y + 2 * (placed / 4)));
    near.FloatFromCell();
    CAOnWorld::TeleportEntity(entity, near);
    ++placed;
  }
  g_UiCommander.SetSelection(own);
  g_pGameUi->UpdateSelectionCommands();
  g_pMapView->CenterOnEntity(centre);
}

struct SPassBench {
  std::string strError;
  bool bReady = false;
};

SPassBench& PassBench() {
  static SPassBench bench = [] {
    SPassBench made;
    const char* data = std::getenv("VORNA_BENCH_DATA");
    if (XxxStartUpGameData(data != nullptr ? data : VORNA_BENCH_DATA_FOLDER, XXX_LANG_ENGLISH_US) != 0) {
      made.strError = "the sample data set cannot be read (build the data first)";
      return made;
    }
    XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
    if (!StartSessionTestConsole()) {
      made.strError = "no console";
      return made;
    }
    const char* title = "Vorna";
    if (GuiInit(true, &g_GameData.m_GuiSource, nullptr, nullptr, title, static_cast<INT>(std::strlen(title)), nullptr) !=
            GUI_OK ||
        GuiSetResolution(kPassWidth, kPassHeight, false) != GUI_OK) {
      made.strError = "no OpenGL 3.3 device on this display";
      return made;
    }
    ui::InstallGameControlCalls();
    // The game's sound on the null device, off until a benchmark turns it
    // on; the game's start loads its samples into the engine's store.
    XxxSetDSoundBackend(EXxxDSoundBackend::Null);
    if (se::g_Interface.Init(g_GameData.m_pRoot, nullptr) != 0x00048000u || se::g_Interface.GetDevice() == nullptr) {
      made.strError = "the sound engine does not start on the null device";
      return made;
    }
    se::g_Interface.m_bActive = false;
    // The session's clock, stepped by the passes.
    if (!StartSessionSkirmish(1000000000)) {
      made.strError = "the sample skirmish does not start";
      return made;
    }
    GuiActivateDesktop("GameUi");
    ui::globals::ShowHud();
    if (g_pGameUi == nullptr || g_pMapView == nullptr) {
      made.strError = "no interface";
      return made;
    }
    BringTheArmiesTogether();
    made.bReady = true;
    return made;
  }();
  return bench;
}

void BM_FullAgainstBare(benchmark::State& state) {
  SPassBench& bench = PassBench();
  if (!bench.bReady) {
    state.SkipWithError(bench.strError.c_str());
    return;
  }
  double sim = 0, think = 0, frame = 0, bareSim = 0, bareFrame = 0;
  for (auto _ : state) {
    ui::globals::ShowHud();
    g_llSessionTestClockNs += kPassFrameNs;
    auto start = SteadyClock::now();
    g_GameControl.Think();
    sim += MsSince(start);
    start = SteadyClock::now();
    g_pGameUi->Think();
    think += MsSince(start);
    start = SteadyClock::now();
    GuiRenderFrame();
    frame += MsSince(start);
    // The HUD goes, the world's view stays.
    ui::globals::HideHud();
    g_pGameUi->Hud().pMapView->SetVisible(true);
    g_llSessionTestClockNs += kPassFrameNs;
    start = SteadyClock::now();
    g_GameControl.Think();
    bareSim += MsSince(start);
    start = SteadyClock::now();
    GuiRenderFrame();
    bareFrame += MsSince(start);
  }
  ui::globals::ShowHud();
  // The fight: the units of both armies that lost hit points or died.
  int hurt = 0;
  SEntityIterator all(nullptr);
  while (SEntity* entity = all.Next())
    if (entity->Owner <= 1 && entity->apData[ED_ATTACK] != nullptr && (entity->DeadTime != 0 || entity->fHp < entity->fMaxHp))
      ++hurt;
  state.counters["hurt_units"] = hurt;
  const double n = static_cast<double>(state.iterations());
  const double full = (sim + think + frame) / n, bare = (bareSim + bareFrame) / n;
  state.counters["full_over_bare"] = bare > 0 ? full / bare : 0;
  state.counters["full_fps"] = full > 0 ? 1000.0 / full : 0;
  state.counters["sim_ms"] = sim / n;
  state.counters["ui_think_ms"] = think / n;
  state.counters["frame_ms"] = frame / n;
  state.counters["bare_frame_ms"] = bareFrame / n;
  // The shares of the full pass: the simulation, the world's drawing (the
  // bare frame), the HUD's drawing (the rest of the frame) and the
  // interface's think.
  const double total = sim + think + frame;
  if (total > 0) {
    state.counters["share_sim"] = sim / total;
    state.counters["share_world"] = bareFrame / total;
    state.counters["share_hud"] = (frame - bareFrame) / total;
    state.counters["share_ui_think"] = think / total;
  }
}
BENCHMARK(BM_FullAgainstBare)->Iterations(150)->Unit(benchmark::kMillisecond);

// Counts the sounds that get a voice.
struct SStartCounter final : se::ISoundStartListener {
  int n = 0;
  void OnSoundStarted(DWORD, DWORD) override { ++n; }
};

void BM_SoundOnAgainstOff(benchmark::State& state) {
  SPassBench& bench = PassBench();
  if (!bench.bReady) {
    state.SkipWithError(bench.strError.c_str());
    return;
  }
  IDirectSound8* output = se::g_Interface.GetDevice()->GetDirectSound();
  // One pass of output at 44,100 frames a second.
  constexpr DWORD kPassFrames = 1470;
  static SHORT mixed[kPassFrames * 2];
  SStartCounter started;
  se::SetSoundStartListener(&started);
  const auto pass = [](bool withSound) {
    se::g_Interface.m_bActive = withSound;
    g_llSessionTestClockNs += kPassFrameNs;
    auto start = SteadyClock::now();
    g_GameControl.Think();
    g_pGameUi->Think();
    GuiRenderFrame();
    return MsSince(start);
  };
  double on = 0, off = 0, mix = 0, soundThink = 0;
  for (auto _ : state) {
    on += pass(true);
    // The sound's update (part of the session's think) once more, alone,
    // for its share.
    auto start = SteadyClock::now();
    se::g_Interface.m_dwLastUpdate = 0;
    se::g_Interface.Think(g_pMapView->GetShownMap() != nullptr ? g_pMapView->GetShownMap()->GetWorld() : nullptr);
    soundThink += MsSince(start);
    start = SteadyClock::now();
    XxxDSoundNullRender(output, mixed, kPassFrames);
    mix += MsSince(start);
    off += pass(false);
  }
  se::g_Interface.m_bActive = false;
  se::SetSoundStartListener(nullptr);
  const double n = static_cast<double>(state.iterations());
  const double withSound = (on + mix) / n;
  state.counters["on_over_off"] = off > 0 ? (on + mix) / off : 0;
  state.counters["on_ms"] = withSound;
  state.counters["off_ms"] = off / n;
  state.counters["mix_ms"] = mix / n;
  state.counters["share_mix"] = withSound > 0 ? mix / n / withSound : 0;
  state.counters["share_sound_think"] = withSound > 0 ? soundThink / n / withSound : 0;
  state.counters["sounds_started"] = started.n;
}
BENCHMARK(BM_SoundOnAgainstOff)->Iterations(150)->Unit(benchmark::kMillisecond);

// The game filled up to total entities with swordsmen and peasants on a
// grid over the map's middle, the first ownFirst of them player 0's and the
// rest player 1's; how many there are then.
int FillTheGame(int total, int ownFirst) {
  SEntity* swordsman = nullptr;
  SEntity* peasant = nullptr;
  int count = 0;
  SEntitySlotIterator slots(nullptr);
  while (SEntity* entity = slots.Next()) {
    ++count;
    if (entity->pType == nullptr || entity->Owner != 0 || entity->DeadTime != 0) continue;
    if (swordsman == nullptr && std::strcmp(entity->pType->szName.GetText(), "Swordsman") == 0) swordsman = entity;
    if (peasant == nullptr && std::strcmp(entity->pType->szName.GetText(), "Peasant") == 0) peasant = entity;
  }
  const CMap* map = g_pMapView->GetShownMap();
  SEntity* level = swordsman != nullptr ? swordsman->mpPos.eidMap.Resolve() : nullptr;
  if (swordsman == nullptr || peasant == nullptr || map == nullptr || level == nullptr) return count;
  const int side = 2 * map->m_iWidth;
  for (int i = 0; count < total && i < 4 * total; ++i) {
    const SEntity* like = i % 2 == 0 ? swordsman : peasant;
    const SHORT x = static_cast<SHORT>(side / 4 + 2 * (i % (side / 4)));
    const SHORT y = static_cast<SHORT>(side / 4 + 2 * (i / (side / 4)));
    if (g_pEntityManager->CreateEntityAt(1, level, CellPos{x, y, 0}, static_cast<WORD>(like->pType->etiIndex.index),
                                         static_cast<BYTE>(i < ownFirst ? 0 : 1), nullptr, 0, nullptr, 0.0f) != nullptr)
      ++count;
  }
  return count;
}

// The interface's think with the command card filled every pass against
// one server frame of the same game with 1,000 entities, in turn (run after
// BM_FullAgainstBare, on its game): 15 of player 0's units selected, the
// hall training peasants the current one. think_over_frame is the think's
// time over the frame's (goal: at most 0.1).
void BM_InterfaceThinkAgainstServerFrame(benchmark::State& state) {
  SPassBench& bench = PassBench();
  if (!bench.bReady) {
    state.SkipWithError(bench.strError.c_str());
    return;
  }
  SEntity* hall = nullptr;
  SEntityIdGroup selection;
  SEntityIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    if (entity->Owner == 0 && entity->pType != nullptr && std::strcmp(entity->pType->szName.GetText(), "Town Hall") == 0)
      hall = entity;
  }
  if (hall == nullptr) {
    state.SkipWithError("no town hall");
    return;
  }
  // The hall trains: five peasants ordered through the commander.
  const SEntityType* peasantType = nullptr;
  SEntityIterator types(nullptr);
  while (SEntity* entity = types.Next())
    if (peasantType == nullptr && entity->Owner == 0 && entity->pType != nullptr &&
        std::strcmp(entity->pType->szName.GetText(), "Peasant") == 0)
      peasantType = entity->pType;
  selection.AddEntity(hall);
  g_UiCommander.SetSelection(selection);
  int sent = 0;
  for (int i = 0; i < 5 && peasantType != nullptr; ++i) sent += g_UiCommander.OrderProduce(peasantType) != 0 ? 1 : 0;
  state.counters["sent"] = sent;
  for (int i = 0; i < 15; ++i) {
    g_llSessionTestClockNs += kPassFrameNs;
    g_GameControl.Think();
  }
  const DWORD queued = g_pCAProduce != nullptr ? g_pCAProduce->GetQueuedCount(hall) : 0;
  // Filled after the orders: player 0 has headroom for the peasants.
  const int entities = FillTheGame(1000, 4);
  SEntityIterator own(nullptr);
  while (SEntity* entity = own.Next()) {
    if (selection.iCount >= 15) break;
    const SEntityType* type = entity->pType;
    if (entity->Owner == 0 && entity != hall && type != nullptr && entity->DeadTime == 0 && type->SquareBaseShell != nullptr &&
        type->SquareBaseShell->iWidth == 0 && type->SelectShell != nullptr)
      selection.AddEntity(entity);
  }
  g_UiCommander.SetSelection(selection);
  g_pGameUi->UpdateSelectionCommands();
  double think = 0, frame = 0;
  for (auto _ : state) {
    g_llSessionTestClockNs += kPassFrameNs;
    auto start = SteadyClock::now();
    g_GameControl.Think();
    frame += MsSince(start);
    start = SteadyClock::now();
    g_pGameUi->Think();
    think += MsSince(start);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["entities"] = entities;
  state.counters["selected"] = selection.iCount;
  state.counters["queued"] = queued;
  state.counters["queued_at_end"] = g_pCAProduce != nullptr ? g_pCAProduce->GetQueuedCount(hall) : 0;
  state.counters["think_ms"] = think / n;
  state.counters["frame_ms"] = frame / n;
  state.counters["think_over_frame"] = frame > 0 ? think / frame : 0;
}
BENCHMARK(BM_InterfaceThinkAgainstServerFrame)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
