// The computer players' share of the server frame: a headless game on a
// 256 x 256 map with four computer players of 250 units each (peasants and
// swordsmen of the sample data set, sent to the middle, where they fight;
// slot 0 is the runner's human player, with a few peasants), its server
// frames timed by turns of three frames (one AI think each) with the AI's
// step (the holders' thinks and the AI's messages) and without it (the
// holders taken off the player records and the AI's subscriptions left),
// in one game: 300 frames first, then 3,000 timed, half of each. The ratio
// is the frame with the AI against the frame without; the frames with the
// AI also time the AI's own steps through the server's frame tracer: the
// holders' thinks ("AI") and the frame's global step with the AI's
// messages ("Global"), as shares of the frame. The land labelling is on,
// as in the game: every entity set up queues the cells it covers, and the
// slot-12 player labels them in its thinks; the lands it made, the cells
// they hold and the cells still waiting are counted at the end, and the
// slowest of the warm frames (the first labelling falls among them) is
// given.
//
// The second case times the AI events: the same game with 500 units a
// player (2,000 entities, each bound to its owner's record), by turns as
// the first case, in which after every think the computer players raise
// 1,000 events between them (rally orders of their units, queued as
// commands that leave the units as they are, run in the next frame and
// retired at the next think) or none; the units are sent to the middle
// before the frames timed, so that no script order falls in the turns.
// "ratio" is the frame of the turns with events against the frame of the
// turns without; since the game's own cost still moves from turn to turn
// (the fighting), "ratio_by_event_work" adds to the frame without events
// only what the events add: the raising and the growth of the holders'
// thinks and of the command container's step.
//
// The last case times the sample skirmish's duel (both slots computer
// players, race tactics on) from frame 3,000 to 4,500 with the AI's step in
// every frame: the AI's share of the frame and per think, the slowest frame
// and AI step, and the AI's measure nodes as shares of its time.
//
// The four-player cases play a game of four computer players with bases
// (a generated map, and the scenario "SkirmishFour.scn") twice: with the
// AI's step, recording the commands the computer players queue, and
// without it, giving those commands at the same frames; frames 3,000 to
// 6,000 of both are timed one by one and compared.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "ai/AIComponent.h"
#include "ai/AIPlayerHolder.h"
#include "ai/analysis/AIMapPart.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/debug/AIDebugView.h"
#include "ai/campaign/AICampaignAttack.h"
#include "ai/campaign/AICampaignModules.h"
#include "ai/campaign/AICampaignGuard.h"
#include "ai/campaign/AICampaignPatrol.h"
#include "ai/strategy/AIArmyComposition.h"
#include "ai/player/AIPlayer.h"
#include "ai/strategy/AISchedule.h"
#include "ai/strategy/AIStrategyCenter.h"
#include "ai/strategy/AIRaceSkirmish.h"
#include "bench/BenchGameData.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "core/system/Measure.h"
#include "core/system/XxxSystem.h"
#include "files/XxxLanguage.h"
#include "game/SimulationRunner.h"
#include "game/players/Player.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"

namespace {

constexpr int kAIBenchPlayers = 4;
constexpr int kAIBenchUnitsPerPlayer = 250;
constexpr int kAIBenchWarmFrames = 300;
constexpr int kAIBenchTimedFrames = 3000;
constexpr int kAIBenchEventUnitsPerPlayer = 500;
constexpr int kAIBenchEventsPerThink = 1000;

// Four computer players (type 3, slots 1 to 4), each a block of units in a
// corner of the map, in two forces; the human player of slot 0 with ten
// peasants at the edge of the map.
std::string AIBenchScenario(int unitsPerPlayer = kAIBenchUnitsPerPlayer) {
  std::string text =
      "name Bench Quarters\nauthor Vorna team\ndescription Four computer players.\nplayers 5\nmap 256 256 1 Field\n"
      "start 0 128 4 1\nplayer 0 2 100 0 Bench Watcher\nforce 0 2\n";
  const int corners[kAIBenchPlayers][2] = {{30, 30}, {176, 30}, {30, 176}, {176, 176}};
  for (int p = 0; p < kAIBenchPlayers; ++p) {
    const std::string slot = std::to_string(p + 1);
    text += "start " + slot + " " + std::to_string(corners[p][0]) + " " + std::to_string(corners[p][1]) + " 1\n";
    text += "player " + slot + " 3 100 " + slot + " Bench Player " + slot + "\n";
    text += "force " + slot + " " + std::to_string(p % 2) + "\n";
  }
  for (int i = 0; i < 10; ++i) text += "unit 1001 0 " + std::to_string(110 + 2 * i) + " 4\n";
  for (int p = 0; p < kAIBenchPlayers; ++p)
    for (int i = 0; i < unitsPerPlayer; ++i) {
      const int x = corners[p][0] + 2 * (i % 25);
      const int y = corners[p][1] + 2 * (i / 25);
      text += "unit " + std::to_string(i % 2 == 0 ? 1001 : 12) + " " + std::to_string(p + 1) + " " +
              std::to_string(x) + " " + std::to_string(y) + "\n";
    }
  return text;
}

// Every five seconds each computer player's units are sent to the map's
// middle, where the forces meet.
std::string AIBenchScript(int lastFrame = 100000) {
  std::string text;
  for (int frame = 3; frame < lastFrame; frame += 150)
    for (int p = 1; p <= kAIBenchPlayers; ++p) {
      text += std::to_string(frame) + " " + std::to_string(p) + " 1001*all move 128,128\n";
      text += std::to_string(frame) + " " + std::to_string(p) + " 12*all move 128,128\n";
    }
  return text;
}

// The time of each traced step of the frames timed, with the AI's step
// ([0]) and without ([1]); both kinds of frame are traced alike.
std::map<std::string, double> g_AIBenchSteps[2];
int g_nAIBenchKind = 0;
std::string g_strAIBenchStep;
std::chrono::steady_clock::time_point g_AIBenchLast;

void AIBenchTrace(const char* step, int) {
  const auto now = std::chrono::steady_clock::now();
  if (!g_strAIBenchStep.empty())
    g_AIBenchSteps[g_nAIBenchKind][g_strAIBenchStep] +=
        std::chrono::duration<double, std::micro>(now - g_AIBenchLast).count();
  g_strAIBenchStep = step;
  g_AIBenchLast = now;
}

// The AI's step on or off: the holders in the player records or kept
// aside, the AI's subscriptions made or left.
class CAIBenchSwitch {
 public:
  void Set(bool on) {
    if (on == m_bOn) return;
    m_bOn = on;
    for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
      if (on) {
        g_aPlayerRecords[slot].pAIHolder = m_apKept[slot];
        m_apKept[slot] = nullptr;
      } else {
        m_apKept[slot] = g_aPlayerRecords[slot].pAIHolder;
        g_aPlayerRecords[slot].pAIHolder = nullptr;
      }
    }
    if (g_pGameServer == nullptr) return;
    if (on)
      SubscribeAIMessages(g_pGameServer->m_pServerSide);
    else
      UnsubscribeAIMessages(g_pGameServer->m_pServerSide);
  }

 private:
  bool m_bOn = true;
  CAIPlayerHolder* m_apKept[kPlayerSlotCount] = {};
};

struct SAIBenchResult {
  double dWith = -1.0;  // microseconds a frame
  double dWithout = -1.0;
  double dAIShare = 0.0;  // percent of the frames with the AI
  double dGlobalShare = 0.0;
  int nHolders = 0;
  // The slot-12 player's labelling at the end.
  double dLands = -1.0;
  double dLandCells = 0.0;
  double dPendingCells = 0.0;
  // Land numbers made, merged ones among them.
  double dLandNumbers = 0.0;
  // The slowest of the warm frames (ms).
  double dSlowestWarm = 0.0;
};

// The lands of the slot-12 player's map part (live ones, not those merged
// into others), the cells they hold and the cells still queued.
void AIBenchCountLands(SAIBenchResult& result) {
  const CAIPlayerHolder* holder = g_aPlayerRecords[CAIP_Map::kSpotSlot].pAIHolder;
  const CAIP_Map* map = holder != nullptr ? AIGetMapPart(holder->GetPlayer()) : nullptr;
  if (map == nullptr) return;
  result.dLands = 0.0;
  for (DWORD number = 1; number <= map->GetLandCount(); ++number) {
    const SAILand* land = map->GetLand(number);
    if (land == nullptr || land->dwNumber == 0) continue;
    result.dLands += 1.0;
    result.dLandCells += land->dwCellCount;
  }
  result.dPendingCells = map->GetPendingLandCellCount();
  result.dLandNumbers = map->GetLandCount();
}

SAIBenchResult AIBenchGame() {
  SSimulationOptions options;
  options.strScenarioDescription = AIBenchScenario();
  options.strScriptText = AIBenchScript();
  options.iLastFrame = 10000000;
  std::FILE* out = std::fopen("/dev/null", "w");
  SAIBenchResult result;
  {
    CSimulation run(options, out, stderr);
    if (run.Start()) {
      for (const SPlayerRecord& record : g_aPlayerRecords)
        if (record.pAIHolder != nullptr) ++result.nHolders;
      // The warm frames hold the slot-12 player's first labelling: the
      // slowest of them.
      for (int i = 0; i < kAIBenchWarmFrames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run.Step();
        result.dSlowestWarm = std::max(
            result.dSlowestWarm,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      }
      CAIBenchSwitch ai;
      double timed[2] = {0.0, 0.0};
      g_AIBenchSteps[0].clear();
      g_AIBenchSteps[1].clear();
      g_pfnGSFrameTrace = &AIBenchTrace;
      for (int turn = 0; turn < kAIBenchTimedFrames / 3; ++turn) {
        // Turns alternate, and the pattern turns over every 20 turns, so
        // that the frames that come every 30 (the gatherings) fall to both
        // kinds alike.
        const bool on = turn % 2 == (turn / 20) % 2;
        ai.Set(on);
        g_nAIBenchKind = on ? 0 : 1;
        for (int frame = 0; frame < 3; ++frame) {
          g_strAIBenchStep.clear();
          const auto start = std::chrono::steady_clock::now();
          g_AIBenchLast = start;
          run.Step();
          AIBenchTrace("", 0);
          const auto end = std::chrono::steady_clock::now();
          timed[g_nAIBenchKind] += std::chrono::duration<double, std::micro>(end - start).count();
        }
      }
      g_pfnGSFrameTrace = nullptr;
      ai.Set(true);
      const double frames = kAIBenchTimedFrames / 2.0;
      result.dWith = timed[0] / frames;
      result.dWithout = timed[1] / frames;
      if (timed[0] > 0.0) {
        result.dAIShare = 100.0 * g_AIBenchSteps[0]["AI"] / timed[0];
        result.dGlobalShare = 100.0 * g_AIBenchSteps[0]["Global"] / timed[0];
      }
      AIBenchCountLands(result);
    }
  }
  std::fclose(out);
  return result;
}

void BM_AIThinkAgainstServerFrame(benchmark::State& state) {
  static const bool data = BenchStartGameData();
  if (!data) {
    state.SkipWithError("the sample data set (build/release/data) cannot be loaded");
    return;
  }
  SAIBenchResult result;
  for (auto _ : state) result = AIBenchGame();
  if (result.dWith < 0.0 || result.dWithout <= 0.0) {
    state.SkipWithError("the game did not start");
    return;
  }
  state.counters["holders"] = result.nHolders;
  state.counters["frame_us_with_ai"] = result.dWith;
  state.counters["frame_us_without_ai"] = result.dWithout;
  state.counters["ratio"] = result.dWith / result.dWithout;
  state.counters["%AI"] = result.dAIShare;
  state.counters["%Global"] = result.dGlobalShare;
  state.counters["lands"] = result.dLands;
  state.counters["land_cells"] = result.dLandCells;
  state.counters["cells_waiting"] = result.dPendingCells;
  state.counters["land_numbers"] = result.dLandNumbers;
  state.counters["slowest_warm_frame_ms"] = result.dSlowestWarm;
}
BENCHMARK(BM_AIThinkAgainstServerFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- The first case again with the debug view's three page variables on
// and a unit of the computer player of slot 1 selected: that player's view
// builds its page at each of its thinks (the ratio is reported, not a
// goal).
SEntity* AIBenchSelectedUnit() {
  static DWORD s_dwSlot = 0;
  if (g_pEntityTable == nullptr) return nullptr;
  if (s_dwSlot == 0 || g_pEntityTable[s_dwSlot].Owner != 1 || g_pEntityTable[s_dwSlot].Id.uqId == 0)
    for (DWORD i = 1; i < kEntityTableSize; ++i)
      if (g_pEntityTable[i].Owner == 1 && g_pEntityTable[i].Id.uqId != 0 && g_pEntityTable[i].DeadTime == 0) {
        s_dwSlot = i;
        break;
      }
  return s_dwSlot != 0 ? &g_pEntityTable[s_dwSlot] : nullptr;
}
bool AIBenchPagesOn(int) { return true; }

void BM_AIThinkWithTheDebugPagesOn(benchmark::State& state) {
  static const bool data = BenchStartGameData();
  if (!data) {
    state.SkipWithError("the sample data set (build/release/data) cannot be loaded");
    return;
  }
  const SAIDebugViewFacts pages = {.pfnSelected = &AIBenchSelectedUnit, .pfnVariableOn = &AIBenchPagesOn};
  AISetDebugViewFacts(&pages);
  SAIBenchResult result;
  for (auto _ : state) result = AIBenchGame();
  AISetDebugViewFacts(nullptr);
  if (result.dWith < 0.0 || result.dWithout <= 0.0) {
    state.SkipWithError("the game did not start");
    return;
  }
  state.counters["frame_us_with_ai"] = result.dWith;
  state.counters["frame_us_without_ai"] = result.dWithout;
  state.counters["ratio"] = result.dWith / result.dWithout;
  state.counters["%AI"] = result.dAIShare;
}
BENCHMARK(BM_AIThinkWithTheDebugPagesOn)->Unit(benchmark::kMillisecond)->Iterations(1);

// Binds every entity of a computer player to that player's record, as the
// element set-up does; the units of each player in slot order.
std::vector<SEntity*> AIBenchBindUnits(CAIPlayer& player) {
  std::vector<SEntity*> units;
  SEntitySlotIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    if (entity->Owner != player.GetSlot() || entity->pType == nullptr || entity->Id.kind != 1) continue;
    SAIEntity& record = *player.GetEntityRecord(entity);
    if (record.pEntity == nullptr) {
      record.pEntity = entity;
      record.eid = entity->Id;
      record.ucOwner = entity->Owner;
      record.hSelf = {&record, entity->Id.uqId};
      record.pAIPlayer = &player;
    }
    units.push_back(entity);
  }
  return units;
}

struct SAIBenchEventResult {
  double dWith = -1.0;  // microseconds a frame
  double dWithout = -1.0;
  // What the events add to a frame: the raising, and the growth of the
  // holders' thinks (which retire them) and of the command container's
  // step (which runs their commands) over the frames without.
  double dEventWork = 0.0;
  DWORD dwRaised = 0;
  size_t nEntities = 0;
};

SAIBenchEventResult AIBenchEventGame() {
  SSimulationOptions options;
  options.strScenarioDescription = AIBenchScenario(kAIBenchEventUnitsPerPlayer);
  // The units are sent once, before the frames timed: no script order
  // falls in a turn of either kind.
  options.strScriptText = AIBenchScript(kAIBenchWarmFrames);
  options.iLastFrame = 10000000;
  std::FILE* out = std::fopen("/dev/null", "w");
  SAIBenchEventResult result;
  {
    CSimulation run(options, out, stderr);
    if (run.Start()) {
      for (int i = 0; i < kAIBenchWarmFrames; ++i) run.Step();
      std::vector<CAIPlayer*> players;
      std::vector<std::vector<SEntity*>> units;
      for (int slot = 1; slot <= kAIBenchPlayers; ++slot)
        if (CAIPlayerHolder* holder = g_aPlayerRecords[slot].pAIHolder;
            holder != nullptr && holder->GetPlayer() != nullptr) {
          players.push_back(holder->GetPlayer());
          units.push_back(AIBenchBindUnits(*players.back()));
          result.nEntities += units.back().size();
        }
      double timed[2] = {0.0, 0.0};
      double raising = 0.0;
      size_t cursor = 0;
      g_AIBenchSteps[0].clear();
      g_AIBenchSteps[1].clear();
      g_pfnGSFrameTrace = &AIBenchTrace;
      for (int turn = 0; turn < kAIBenchTimedFrames / 3; ++turn) {
        // By turns, as the first case: the machine's load falls to both.
        const bool events = turn % 2 == (turn / 20) % 2;
        g_nAIBenchKind = events ? 0 : 1;
        // A turn starts after a think (the frames are 3t+1 to 3t+3): the
        // events of a turn with events are raised first, their commands run
        // in its first frame and the think of its last frame retires them.
        const auto turnStart = std::chrono::steady_clock::now();
        if (events && !players.empty()) {
          for (int e = 0; e < kAIBenchEventsPerThink; ++e) {
            const size_t p = static_cast<size_t>(e) % players.size();
            if (units[p].empty()) continue;
            SEntity* unit = units[p][(cursor + static_cast<size_t>(e) / players.size()) % units[p].size()];
            if (players[p]->RaiseSetRally(unit, unit->mpPos) != nullptr) ++result.dwRaised;
          }
          cursor += kAIBenchEventsPerThink / players.size();
        }
        const auto raised = std::chrono::steady_clock::now();
        raising += events ? std::chrono::duration<double, std::micro>(raised - turnStart).count() : 0.0;
        timed[events ? 0 : 1] += std::chrono::duration<double, std::micro>(raised - turnStart).count();
        for (int frame = 0; frame < 3; ++frame) {
          g_strAIBenchStep.clear();
          const auto start = std::chrono::steady_clock::now();
          g_AIBenchLast = start;
          run.Step();
          AIBenchTrace("", 0);
          g_strAIBenchStep.clear();
          timed[events ? 0 : 1] += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        }
      }
      g_pfnGSFrameTrace = nullptr;
      const double frames = kAIBenchTimedFrames / 2.0;
      result.dWith = timed[0] / frames;
      result.dWithout = timed[1] / frames;
      double grown = raising;
      for (const char* step : {"AI", "CommandContainer"}) grown += g_AIBenchSteps[0][step] - g_AIBenchSteps[1][step];
      result.dEventWork = grown / frames;
    }
  }
  std::fclose(out);
  return result;
}

void BM_AIEventsAgainstThinkWithout(benchmark::State& state) {
  static const bool data = BenchStartGameData();
  if (!data) {
    state.SkipWithError("the sample data set (build/release/data) cannot be loaded");
    return;
  }
  SAIBenchEventResult result;
  for (auto _ : state) result = AIBenchEventGame();
  if (result.dWith < 0.0 || result.dWithout <= 0.0) {
    state.SkipWithError("the game did not start");
    return;
  }
  state.counters["entities"] = static_cast<double>(result.nEntities);
  state.counters["events_raised"] = result.dwRaised;
  state.counters["frame_us_with_events"] = result.dWith;
  state.counters["frame_us_without_events"] = result.dWithout;
  state.counters["ratio"] = result.dWith / result.dWithout;
  state.counters["event_us_a_frame"] = result.dEventWork;
  state.counters["ratio_by_event_work"] = 1.0 + result.dEventWork / result.dWithout;
}
BENCHMARK(BM_AIEventsAgainstThinkWithout)->Unit(benchmark::kMillisecond)->Iterations(1);

// The third case times the strategies: the first case's game in which each
// computer player holds a strategy of 40 schedules (researches due every
// half minute from the start, some of types no building of the sample data
// set researches) run by a schedule tactic of its own, and a composition of
// six wanted types, against the same players whose tactics walk an empty
// strategy's list, by turns as the first case. "ratio" is the frame with
// the full strategies against the frame with the empty ones.
struct SAIBenchStrategyPlayer {
  CAITactics_Schedule* pRunner = nullptr;
  CAIStrategy* pFull = nullptr;
  CAIStrategy* pEmpty = nullptr;
};

std::vector<SAIBenchStrategyPlayer> AIBenchGiveStrategies() {
  std::vector<SAIBenchStrategyPlayer> players;
  static const DWORD kResearches[] = {1007, 1008, 12, 22};
  static const DWORD kWanted[] = {1001, 12, 22, 1011, 1013, 145550143};
  for (int slot = 1; slot <= kAIBenchPlayers; ++slot) {
    CAIPlayerHolder* holder = g_aPlayerRecords[slot].pAIHolder;
    CAIPlayer* player = holder != nullptr ? holder->GetPlayer() : nullptr;
    CAIStrategyCenter* center = AIGetStrategyCenter(player);
    if (center == nullptr) continue;
    SAIBenchStrategyPlayer entry;
    entry.pFull = center->BeginStrategy("BenchFull", nullptr);
    for (int i = 0; i < 40; ++i)
      center->AddResearchById(kResearches[i % 4], static_cast<DWORD>(player->GetTimeValue(0, 30 * i)));
    center->GetCurrent()->SetUnitMixParameter(22);
    CAIArmyComposition* composition = entry.pFull->m_pSiege->m_pComposition;
    for (DWORD id : kWanted) composition->m_Queue.SetEntry(center->PlayerType(id), 10.0f, 0, 0.0f, 4, 0);
    composition->Register();
    entry.pEmpty = center->BeginStrategy("BenchEmpty", nullptr);
    entry.pRunner = AINew<CAITactics_Schedule>(player, player, false);
    players.push_back(entry);
  }
  return players;
}

SAIBenchResult AIBenchStrategyGame() {
  SSimulationOptions options;
  options.strScenarioDescription = AIBenchScenario();
  options.strScriptText = AIBenchScript();
  options.iLastFrame = 10000000;
  std::FILE* out = std::fopen("/dev/null", "w");
  SAIBenchResult result;
  {
    CSimulation run(options, out, stderr);
    if (run.Start()) {
      for (int i = 0; i < kAIBenchWarmFrames; ++i) run.Step();
      std::vector<SAIBenchStrategyPlayer> players = AIBenchGiveStrategies();
      result.nHolders = static_cast<int>(players.size());
      double timed[2] = {0.0, 0.0};
      for (int turn = 0; turn < kAIBenchTimedFrames / 3; ++turn) {
        const bool full = turn % 2 == (turn / 20) % 2;
        for (SAIBenchStrategyPlayer& p : players) {
          CAIStrategy* strategy = full ? p.pFull : p.pEmpty;
          p.pRunner->SetSchedules(&strategy->m_ResearchList);
        }
        for (int frame = 0; frame < 3; ++frame) {
          const auto start = std::chrono::steady_clock::now();
          run.Step();
          // What the skirmish tactic adds at its think: the active
          // strategy's think and the time to its next build.
          if (frame == 2)
            for (SAIBenchStrategyPlayer& p : players) {
              (full ? p.pFull : p.pEmpty)->Think();
              (void)p.pRunner->GetTimeToNextBuild();
            }
          const auto end = std::chrono::steady_clock::now();
          timed[full ? 0 : 1] += std::chrono::duration<double, std::micro>(end - start).count();
        }
      }
      const double frames = kAIBenchTimedFrames / 2.0;
      result.dWith = timed[0] / frames;
      result.dWithout = timed[1] / frames;
    }
  }
  std::fclose(out);
  return result;
}

void BM_AIStrategiesAgainstEmptyOnes(benchmark::State& state) {
  static const bool data = BenchStartGameData();
  if (!data) {
    state.SkipWithError("the sample data set (build/release/data) cannot be loaded");
    return;
  }
  SAIBenchResult result;
  for (auto _ : state) result = AIBenchStrategyGame();
  if (result.dWith < 0.0 || result.dWithout <= 0.0 || result.nHolders != kAIBenchPlayers) {
    state.SkipWithError("the game did not start or a computer player has no strategy centre");
    return;
  }
  state.counters["players"] = result.nHolders;
  state.counters["frame_us_full"] = result.dWith;
  state.counters["frame_us_empty"] = result.dWithout;
  state.counters["ratio"] = result.dWith / result.dWithout;
}
BENCHMARK(BM_AIStrategiesAgainstEmptyOnes)->Unit(benchmark::kMillisecond)->Iterations(1);

// The first case's game in which each of the four computer players runs two
// campaign patrols in their kamikaze attack (ten of its units each; every
// think walks the entity table for the nearest enemy) and one campaign
// attack army gathering a wave that never goes, against the same game with
// these tactics out of the think lists, by turns as the first case. "ratio"
// is the frame with the campaign tactics against the frame without.
std::vector<CAIThink*> AIBenchGiveCampaignArmies() {
  std::vector<CAIThink*> tactics;
  const int corners[kAIBenchPlayers][2] = {{30, 30}, {176, 30}, {30, 176}, {176, 176}};
  for (int slot = 1; slot <= kAIBenchPlayers; ++slot) {
    CAIPlayerHolder* holder = g_aPlayerRecords[slot].pAIHolder;
    CAIPlayer* player = holder != nullptr ? holder->GetPlayer() : nullptr;
    if (player == nullptr || AIEnsureMilitary(player) == nullptr) continue;
    SEntity* map = nullptr;
    std::vector<SAIEntity*> units;
    for (DWORD i = 1; i < kEntityTableSize && g_pEntityTable != nullptr; ++i) {
      SEntity& entity = g_pEntityTable[i];
      if (entity.Id.uqId == 0 || entity.DeadTime != 0) continue;
      if (map == nullptr && entity.mpPos.eidMap.uqId != 0) map = entity.mpPos.eidMap.Resolve();
      if (entity.Owner != slot || entity.Id.kind != 1 || units.size() >= 20) continue;
      SAIEntity* record = player->GetEntityRecord(&entity);
      if (record != nullptr && record->pEntity == &entity) units.push_back(record);
    }
    if (map == nullptr) continue;
    CAILocation home;
    MapPos corner;
    corner.FromCell(map->Id, static_cast<SHORT>(corners[slot - 1][0]), static_cast<SHORT>(corners[slot - 1][1]));
    corner.FloatFromCell();
    home.SetCentre(corner);
    for (int n = 0; n < 2; ++n) {
      CAITactics_Campaign_ArmyPatrol::SOrder order;
      order.pLocation = &home;
      order.bKamikazeAfterPatrol = 1;
      auto* patrol = AINew<CAITactics_Campaign_ArmyPatrol>(player, player, order);
      for (std::size_t u = static_cast<std::size_t>(n) * 10; u < units.size() && u < static_cast<std::size_t>(n + 1) * 10; ++u)
        if (CAIE_Army* element = AIArmyElementOf(units[u], true)) element->JoinArmy(patrol->GetArmy());
      tactics.push_back(patrol);
    }
    CAIChain route;
    MapPos middle;
    middle.FromCell(map->Id, 128, 128);
    middle.FloatFromCell();
    CAILocation place;
    place.SetCentre(middle);
    route.AddTail(AINew<CAITactics_Campaign_ArmyPatrol::CLocation>(player, place, 0.0f, BYTE{0}));
    CAITactics_Campaign_AttackArmy::SOrder order;
    order.pLocation = &home;
    order.apLists[0] = &route;
    order.dwDelaySeconds = 100000;
    order.pComposition = AINew<CAIArmyComposition>(player, player, 1.0f, 100.0f, nullptr, BYTE{0}, DWORD{0});
    if (CAIStrategyCenter* center = AIGetStrategyCenter(player))
      order.pComposition->m_Queue.SetEntry(center->PlayerType(12), 10.0f, 0, 0.0f, 4, 0);
    tactics.push_back(AINew<CAITactics_Campaign_AttackArmy>(player, player, order));
    // A Horde campaign general (no unit queues, its waves out of reach)
    // and the modules it makes: the production and military modules, the
    // headquarters upgrade, the build module and the passive rebuild.
    std::vector<const _VElement*> before;
    for (const _VElement* node = player->GetThinkNodes()->head; node != nullptr; node = node->next)
      before.push_back(node);
    auto* general = AINew<CAITactics_HC1_General>(player, player, BYTE{0}, 0u, 0u, 9999u, 99999u, 9999u, 9999u);
    general->Activate();
    for (_VElement* node = player->GetThinkNodes()->head; node != nullptr; node = node->next)
      if (std::find(before.begin(), before.end(), node) == before.end())
        if (auto* module = dynamic_cast<CAIThink*>(node)) tactics.push_back(module);
  }
  return tactics;
}

SAIBenchResult AIBenchCampaignGame() {
  SSimulationOptions options;
  options.strScenarioDescription = AIBenchScenario();
  options.strScriptText = AIBenchScript();
  options.iLastFrame = 10000000;
  std::FILE* out = std::fopen("/dev/null", "w");
  SAIBenchResult result;
  {
    CSimulation run(options, out, stderr);
    if (run.Start()) {
      for (int i = 0; i < kAIBenchWarmFrames; ++i) run.Step();
      std::vector<CXxxObjectHandle> tactics;
      for (CAIThink* tactic : AIBenchGiveCampaignArmies()) tactics.push_back(tactic->GetHandle());
      result.nHolders = static_cast<int>(tactics.size());
      // The defending armies of the waves come and go with their attacks.
      auto set = [&tactics](bool on) {
        for (const CXxxObjectHandle& handle : tactics) {
          auto* tactic = dynamic_cast<CAITactics*>(AIObjectOf(handle));
          if (tactic == nullptr) continue;
          CAITactics* defend = nullptr;
          if (auto* attack = dynamic_cast<CAITactics_Campaign_AttackArmy*>(tactic)) defend = attack->GetDefend();
          for (CAITactics* one : {tactic, defend}) {
            if (one == nullptr) continue;
            if (on)
              one->Activate();
            else
              one->Deactivate();
          }
        }
      };
      double timed[2] = {0.0, 0.0};
      for (int turn = 0; turn < kAIBenchTimedFrames / 3; ++turn) {
        const bool on = turn % 2 == (turn / 20) % 2;
        set(on);
        for (int frame = 0; frame < 3; ++frame) {
          const auto start = std::chrono::steady_clock::now();
          run.Step();
          const auto end = std::chrono::steady_clock::now();
          timed[on ? 0 : 1] += std::chrono::duration<double, std::micro>(end - start).count();
        }
      }
      set(true);
      const double frames = kAIBenchTimedFrames / 2.0;
      result.dWith = timed[0] / frames;
      result.dWithout = timed[1] / frames;
      // The patrols still in their kamikaze attack with units at the end.
      result.dLands = 0.0;
      for (const CXxxObjectHandle& handle : tactics)
        if (auto* patrol = dynamic_cast<CAITactics_Campaign_ArmyPatrol*>(AIObjectOf(handle)))
          if (patrol->m_dwState == CAITactics_Campaign_ArmyPatrol::kStateKamikaze && !patrol->ArmyIsEmpty())
            result.dLands += 1.0;
    }
  }
  std::fclose(out);
  return result;
}

void BM_AICampaignArmiesAgainstNone(benchmark::State& state) {
  static const bool data = BenchStartGameData();
  if (!data) {
    state.SkipWithError("the sample data set (build/release/data) cannot be loaded");
    return;
  }
  SAIBenchResult result;
  for (auto _ : state) result = AIBenchCampaignGame();
  // Per player two patrols, the attack army, the general and its five
  // modules.
  if (result.dWith < 0.0 || result.dWithout <= 0.0 || result.nHolders != 9 * kAIBenchPlayers) {
    state.SkipWithError("the game did not start or a computer player got no campaign tactics");
    return;
  }
  state.counters["tactics"] = result.nHolders;
  state.counters["kamikaze_patrols"] = result.dLands;
  state.counters["frame_us_with"] = result.dWith;
  state.counters["frame_us_without"] = result.dWithout;
  state.counters["ratio"] = result.dWith / result.dWithout;
}
BENCHMARK(BM_AICampaignArmiesAgainstNone)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- The sample skirmish's duel: its two computer players (-ai 0, race
// tactics on, as the game's tests play it) on the sample map, played to
// frame 3,000 untimed and then frames 3,000 to 4,500 timed one by one with
// the AI's step in every frame. Reported: the mean frame, the AI's share
// of the frames (the holders' thinks, "AI" of the server's frame tracer)
// and the mean think per computer player, the slowest frame against the
// mean and the slowest AI step, and the AI's measure nodes (army think,
// combat micro, formation, targets, map and world think, the power part's
// three eyes, the think nodes) as shares of the AI's time.
constexpr LONG kAIDuelWarmFrames = 3000;
constexpr LONG kAIDuelTimedFrames = 1500;

struct SAIDuelResult {
  double dFrameUs = -1.0;
  double dAIShare = 0.0;
  double dThinkUsPerPlayer = 0.0;
  double dSlowestFrameUs = 0.0;
  double dSlowestAIUs = 0.0;
  int nComputers = 0;
  double adMeasureMs[kAIMeasureCount] = {};
  double dAIMs = 0.0;
};

SAIDuelResult AIBenchDuel() {
  SSimulationOptions options;
  options.strScenario = "Skirmish.scn";
  options.dwComputerSlots = 1u << 0;
  options.bFailStoppedComputers = false;
  options.iLastFrame = kAIDuelWarmFrames + kAIDuelTimedFrames + 10;
  const bool kept = AIRaceTacticsEnabled();
  AISetRaceTacticsEnabled(true);
  std::FILE* out = std::fopen("/dev/null", "w");
  SAIDuelResult result;
  {
    CSimulation run(options, out, stderr);
    if (run.Start()) {
      while (run.GetFrame() < kAIDuelWarmFrames && run.Step()) {
      }
      for (int slot = 0; slot < kPlayerNormalCount; ++slot)
        if (g_aPlayerRecords[slot].pAIHolder != nullptr && g_aPlayerRecords[slot].pAIHolder->GetPlayer() != nullptr)
          ++result.nComputers;
      double before[kAIMeasureCount] = {};
      for (int i = 0; i < kAIMeasureCount; ++i)
        before[i] = g_apAIMeasures[i] != nullptr ? g_apAIMeasures[i]->GetTotalTime() : 0.0;
      g_AIBenchSteps[0].clear();
      g_nAIBenchKind = 0;
      g_pfnGSFrameTrace = &AIBenchTrace;
      double timed = 0.0;
      double aiBefore = 0.0;
      for (LONG frame = 0; frame < kAIDuelTimedFrames; ++frame) {
        g_strAIBenchStep.clear();
        const auto start = std::chrono::steady_clock::now();
        g_AIBenchLast = start;
        if (!run.Step()) break;
        AIBenchTrace("", 0);
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        timed += us;
        result.dSlowestFrameUs = std::max(result.dSlowestFrameUs, us);
        const double ai = g_AIBenchSteps[0]["AI"];
        result.dSlowestAIUs = std::max(result.dSlowestAIUs, ai - aiBefore);
        aiBefore = ai;
      }
      g_pfnGSFrameTrace = nullptr;
      result.dFrameUs = timed / kAIDuelTimedFrames;
      const double ai = g_AIBenchSteps[0]["AI"];
      if (timed > 0.0) result.dAIShare = 100.0 * ai / timed;
      result.dAIMs = ai / 1000.0;
      // A computer player thinks every third frame.
      if (result.nComputers > 0)
        result.dThinkUsPerPlayer = ai / (result.nComputers * (kAIDuelTimedFrames / 3.0));
      for (int i = 0; i < kAIMeasureCount; ++i)
        result.adMeasureMs[i] = g_apAIMeasures[i] != nullptr ? g_apAIMeasures[i]->GetTotalTime() - before[i] : 0.0;
    }
  }
  std::fclose(out);
  AISetRaceTacticsEnabled(kept);
  return result;
}

void BM_AIThinkInTheDuel(benchmark::State& state) {
  static const bool data = BenchStartGameData();
  if (!data) {
    state.SkipWithError("the sample data set (build/release/data) cannot be loaded");
    return;
  }
  SAIDuelResult result;
  for (auto _ : state) result = AIBenchDuel();
  if (result.dFrameUs <= 0.0 || result.nComputers != 2) {
    state.SkipWithError("the duel did not start with its two computer players");
    return;
  }
  state.counters["computers"] = result.nComputers;
  state.counters["frame_us"] = result.dFrameUs;
  state.counters["%AI"] = result.dAIShare;
  state.counters["think_us_per_player"] = result.dThinkUsPerPlayer;
  state.counters["slowest_frame_x_mean"] = result.dSlowestFrameUs / result.dFrameUs;
  state.counters["slowest_ai_step_us"] = result.dSlowestAIUs;
  // The measure nodes as shares of the AI's time (nested nodes overlap).
  for (int i = 0; i < kAIMeasureCount; ++i)
    if (result.dAIMs > 0.0 && result.adMeasureMs[i] > 0.0)
      state.counters[std::string("%ai_") + AIMeasureName(i)] = 100.0 * result.adMeasureMs[i] / result.dAIMs;
}
BENCHMARK(BM_AIThinkInTheDuel)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Four computer players on a 256 x 256 map, each with a base (town
// hall, barracks, a gold mine and a wood beside it) and 250 units
// (peasants and swordsmen), the race tactics on: played once with the
// AI's step, every command the computer players queued recorded by the
// frame it was queued in (its type and its record, as a saved game keeps
// a command), and once more with the holders taken off the player records
// from the start's two frames on (their think and the AI's messages left
// out) and the recorded commands given at the end of the same frames, so
// that the simulation does the same work. Frames 3,000 to 6,000 of both
// games are timed one by one by the thread's processor time (the frame's
// steps by the server's frame tracer on the steady clock). The gatherings of both games (checksums and
// state lines) are compared, so that a baseline that went another way is
// seen. The same is done for the scenario "SkirmishFour.scn".
constexpr LONG kAIFourFirstTimed = 3000;
constexpr LONG kAIFourLastTimed = 6000;
constexpr int kAIFourUnitsPerPlayer = 250;

std::string AIBenchFourBasesScenario() {
  std::string text =
      "name Bench Four Bases\nauthor Vorna team\ndescription Four computer players with bases.\nplayers 4\n"
      "map 256 256 1 Field\n";
  // Base corners and the way into the map from each.
  const int bases[4][4] = {{20, 20, 1, 1}, {236, 20, -1, 1}, {20, 236, 1, -1}, {236, 236, -1, -1}};
  for (int p = 0; p < 4; ++p) {
    const std::string slot = std::to_string(p);
    text += "start " + slot + " " + std::to_string(bases[p][0]) + " " + std::to_string(bases[p][1]) + " 1\n";
    text += "player " + slot + " 3 100 " + slot + " Bench Lord " + slot + "\n";
    text += "force " + slot + " " + std::to_string(p / 2) + "\n";
    text += "randomstart " + slot + " 0\n";
  }
  auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
  for (int p = 0; p < 4; ++p) {
    const int x = bases[p][0], y = bases[p][1], sx = bases[p][2], sy = bases[p][3];
    const std::string slot = std::to_string(p);
    text += "unit 1268 " + slot + " " + at(x, y) + "\n";
    text += "unit 40 " + slot + " " + at(x + 10 * sx, y) + "\n";
    text += "unit 1004 12 " + at(x, y + 10 * sy) + "\n";
    for (int t = 0; t < 4; ++t) text += "unit 1005 12 " + at(x + (10 + 2 * t) * sx, y + 12 * sy) + "\n";
    for (int i = 0; i < kAIFourUnitsPerPlayer; ++i)
      text += "unit " + std::string(i % 2 == 0 ? "1001 " : "12 ") + slot + " " +
              at(x + sx * (18 + 2 * (i % 25)), y + sy * (18 + 2 * (i / 25))) + "\n";
  }
  text +=
      "triggers\nTRIGGER_START \"StartResources\" Melee\nCONDITION_START AND CONDITION\nAND (GAMETIME) >= 0\n"
      "CONDITION_END AND CONDITION\nACTION_START\nMELEERESOURCES\nACTION_END\nTRIGGER_END\n<TEXTDATA>\n"
      "endtriggers\n";
  return text;
}

// One command as a saved game keeps it: its type byte and its record.
struct SAIFourCommand {
  DWORD dwSerial = 0;
  std::vector<BYTE> bytes;
};
using AIFourCommands = std::map<LONG, std::vector<SAIFourCommand>>;

// The computer players' commands queued since the serial: the command
// control's list holds the newest first.
DWORD AIFourRecord(LONG frame, DWORD after, AIFourCommands& commands) {
  CommandContainer* container = g_pGameServer != nullptr ? g_pGameServer->GetCommandContainer() : nullptr;
  if (container == nullptr || container->GetControl() == nullptr) return after;
  std::vector<CmdBase*> made;
  DWORD newest = after;
  for (CThinker* thinker = container->GetControl()->GetFirstThinker(); thinker != nullptr;
       thinker = thinker->GetNextInControl()) {
    auto* command = dynamic_cast<CmdBase*>(thinker);
    if (command == nullptr || command->m_dwSerial <= after) continue;
    newest = std::max(newest, command->m_dwSerial);
    if (command->HasFlag(kCmdFlagAICommand)) made.push_back(command);
  }
  std::sort(made.begin(), made.end(), [](const CmdBase* a, const CmdBase* b) { return a->m_dwSerial < b->m_dwSerial; });
  for (CmdBase* command : made) {
    CXxxDArrayBase array;
    {
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      BYTE type = command->GetType();
      stream.Write(&type, 1);
      command->Serialize(stream);
    }
    commands[frame].push_back({command->m_dwSerial, std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount())});
  }
  return newest;
}

// Gives the recorded commands of the frame: each made from its record and
// queued, with the serial it had.
int AIFourGive(LONG frame, const AIFourCommands& commands) {
  const auto found = commands.find(frame);
  CommandContainer* container = g_pGameServer != nullptr ? g_pGameServer->GetCommandContainer() : nullptr;
  if (found == commands.end() || container == nullptr) return 0;
  CommandControl* control = container->GetControl();
  int given = 0;
  for (const SAIFourCommand& one : found->second) {
    std::vector<BYTE> copy = one.bytes;
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(copy.size()), copy.data());
    BYTE type = 0;
    stream.Read(&type, 1);
    CmdBase* command = control->CreateCommand(type);
    if (command == nullptr) continue;
    try {
      command->Serialize(stream);
    } catch (CXxxException&) {
      delete command;
      continue;
    }
    // Later commands take the serials they took in the game with the AI.
    while (control->GetCommandCounter() < one.dwSerial) control->TakeSerial();
    if (container->Queue(command)) ++given;
  }
  return given;
}

struct SAIFourGame {
  double dMeanUs = -1.0;
  double dSlowestUs = 0.0;
  LONG iSlowestFrame = 0;
  // The traced steps of the slowest frame (us) and the AI's measure nodes
  // in it (ms).
  std::map<std::string, double> slowestSteps;
  double adSlowestMeasureMs[kAIMeasureCount] = {};
  double dAIUs = 0.0;  // the holders' thinks over the frames timed
  double dTracedUs = 0.0;  // every traced step of those frames
  double dSlowestAIUs = 0.0;  // the slowest frame's thinks, and its frame
  LONG iSlowestAIFrame = 0;
  double adMeasureMs[kAIMeasureCount] = {};
  int nComputers = 0;
  int nCommands = 0;  // recorded or given
  std::map<LONG, std::string> gatherings;
  std::vector<double> frames;
};

std::map<std::string, double> g_AIFourSteps;
void AIFourTrace(const char* step, int) {
  const auto now = std::chrono::steady_clock::now();
  if (!g_strAIBenchStep.empty())
    g_AIFourSteps[g_strAIBenchStep] += std::chrono::duration<double, std::micro>(now - g_AIBenchLast).count();
  g_strAIBenchStep = step;
  g_AIBenchLast = now;
}

// The gathering lines of the run (checksums and state lines, by frame).
void AIFourReadGatherings(const char* text, std::map<LONG, std::string>& gatherings) {
  std::string all(text != nullptr ? text : "");
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    const std::string line = all.substr(start, end - start);
    start = end + 1;
    LONG frame = -1;
    if (!line.empty() && line[0] >= '0' && line[0] <= '9')
      frame = std::atol(line.c_str());
    else if (line.rfind("state ", 0) == 0)
      frame = std::atol(line.c_str() + 6);
    if (frame >= 0) gatherings[frame] += line + "\n";
  }
}

// The calling thread's processor time in microseconds: the two games run
// one after the other, so a frame is timed by what the thread spent on it,
// not by the wall clock that the machine's other work moves.
double AIFourThreadUs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// with: the game with the AI's step, recording; else the baseline giving.
SAIFourGame AIFourPlay(const SSimulationOptions& options, bool with, AIFourCommands& commands) {
  SAIFourGame result;
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  {
    CSimulation run(options, out, stderr);
    if (run.Start()) {
      for (int slot = 0; slot < kPlayerNormalCount; ++slot)
        if (g_aPlayerRecords[slot].pAIHolder != nullptr && g_aPlayerRecords[slot].pAIHolder->GetPlayer() != nullptr)
          ++result.nComputers;
      CommandContainer* container = g_pGameServer->GetCommandContainer();
      DWORD serial = container->GetControl()->GetCommandCounter();
      CAIBenchSwitch ai;
      if (!with) ai.Set(false);
      double before[kAIMeasureCount] = {};
      double timed = 0.0;
      while (run.GetFrame() < kAIFourLastTimed) {
        const LONG next = g_pGameServer->m_iServerFrame + 1;
        const bool timing = next > kAIFourFirstTimed && next <= kAIFourLastTimed;
        if (timing && next == kAIFourFirstTimed + 1) {
          for (int i = 0; i < kAIMeasureCount; ++i)
            before[i] = g_apAIMeasures[i] != nullptr ? g_apAIMeasures[i]->GetTotalTime() : 0.0;
          g_pfnGSFrameTrace = &AIFourTrace;
        }
        double measures[kAIMeasureCount] = {};
        if (timing)
          for (int i = 0; i < kAIMeasureCount; ++i)
            measures[i] = g_apAIMeasures[i] != nullptr ? g_apAIMeasures[i]->GetTotalTime() : 0.0;
        g_AIFourSteps.clear();
        g_strAIBenchStep.clear();
        const double startUs = AIFourThreadUs();
        g_AIBenchLast = std::chrono::steady_clock::now();
        if (!run.Step()) break;
        AIFourTrace("", 0);
        const double us = AIFourThreadUs() - startUs;
        const LONG frame = g_pGameServer->m_iServerFrame;
        if (timing) {
          timed += us;
          result.frames.push_back(us);
          const double ai = g_AIFourSteps["AI"];
          result.dAIUs += ai;
          for (const auto& [step, stepUs] : g_AIFourSteps) result.dTracedUs += stepUs;
          if (ai > result.dSlowestAIUs) {
            result.dSlowestAIUs = ai;
            result.iSlowestAIFrame = frame;
          }
          if (us > result.dSlowestUs) {
            result.dSlowestUs = us;
            result.iSlowestFrame = frame;
            result.slowestSteps = g_AIFourSteps;
            for (int i = 0; i < kAIMeasureCount; ++i)
              result.adSlowestMeasureMs[i] =
                  g_apAIMeasures[i] != nullptr ? g_apAIMeasures[i]->GetTotalTime() - measures[i] : 0.0;
          }
        }
        // Outside the frame's time: the commands the AI queued in it,
        // recorded, or given again at its end.
        if (with)
          serial = AIFourRecord(frame, serial, commands);
        else
          result.nCommands += AIFourGive(frame, commands);
      }
      g_pfnGSFrameTrace = nullptr;
      if (!result.frames.empty()) result.dMeanUs = timed / static_cast<double>(result.frames.size());
      for (int i = 0; i < kAIMeasureCount; ++i)
        result.adMeasureMs[i] = g_apAIMeasures[i] != nullptr ? g_apAIMeasures[i]->GetTotalTime() - before[i] : 0.0;
      ai.Set(true);
    }
  }
  std::fclose(out);
  AIFourReadGatherings(text, result.gatherings);
  std::free(text);
  if (with)
    for (const auto& [frame, list] : commands) result.nCommands += static_cast<int>(list.size());
  return result;
}

void AIFourReport(benchmark::State& state, const SSimulationOptions& options, int computers) {
  static const bool data = BenchStartGameData();
  if (!data) {
    state.SkipWithError("the sample data set (build/release/data) cannot be loaded");
    return;
  }
  const bool kept = AIRaceTacticsEnabled();
  AISetRaceTacticsEnabled(true);
  SAIFourGame with;
  SAIFourGame without;
  for (auto _ : state) {
    AIFourCommands commands;
    with = AIFourPlay(options, true, commands);
    without = AIFourPlay(options, false, commands);
  }
  AISetRaceTacticsEnabled(kept);
  if (with.dMeanUs <= 0.0 || without.dMeanUs <= 0.0 || with.nComputers != computers) {
    std::fprintf(stderr, "four players: %zu frames timed with the AI (%d computer players), %zu without\n",
                 with.frames.size(), with.nComputers, without.frames.size());
    state.SkipWithError("the game did not start with its computer players or stopped early");
    return;
  }
  // The gatherings both games reached, and up to which frame they agree.
  int same = 0;
  int compared = 0;
  LONG firstDifferent = -1;
  for (const auto& [frame, lines] : with.gatherings) {
    const auto other = without.gatherings.find(frame);
    if (other == without.gatherings.end()) continue;
    ++compared;
    if (other->second == lines)
      ++same;
    else if (firstDifferent < 0)
      firstDifferent = frame;
  }
  state.counters["computers"] = with.nComputers;
  state.counters["commands_recorded"] = with.nCommands;
  state.counters["commands_given"] = without.nCommands;
  state.counters["gatherings_same"] = same;
  state.counters["gatherings_compared"] = compared;
  state.counters["first_different_gathering"] = firstDifferent;
  state.counters["frame_us_with_ai"] = with.dMeanUs;
  state.counters["frame_us_baseline"] = without.dMeanUs;
  state.counters["ratio"] = with.dMeanUs / without.dMeanUs;
  state.counters["slowest_frame_x_baseline_mean"] = with.dSlowestUs / without.dMeanUs;
  state.counters["slowest_frame_us"] = with.dSlowestUs;
  state.counters["slowest_frame"] = with.iSlowestFrame;
  state.counters["baseline_slowest_x_mean"] = without.dSlowestUs / without.dMeanUs;
  state.counters["slowest_ai_step_us"] = with.dSlowestAIUs;
  state.counters["slowest_ai_step_frame"] = with.iSlowestAIFrame;
  int above = 0;
  for (double us : with.frames)
    if (us > 3.0 * without.dMeanUs) ++above;
  state.counters["frames_above_3x"] = above;
  // Both on the steady clock: the AI's steps against all the frames' steps.
  state.counters["%AI"] = with.dTracedUs > 0.0 ? 100.0 * with.dAIUs / with.dTracedUs : 0.0;
  const double aiMs = with.dAIUs / 1000.0;
  for (int i = 0; i < kAIMeasureCount; ++i)
    if (aiMs > 0.0 && with.adMeasureMs[i] > 0.0)
      state.counters[std::string("%ai_") + AIMeasureName(i)] = 100.0 * with.adMeasureMs[i] / aiMs;
  // The slowest frame's largest steps and the AI's nodes in it.
  std::multimap<double, std::string, std::greater<double>> largest;
  for (const auto& [step, us] : with.slowestSteps) largest.emplace(us, step);
  int shown = 0;
  for (const auto& [us, step] : largest) {
    if (shown++ == 4) break;
    state.counters["slowest_us_" + step] = us;
  }
  for (int i = 0; i < kAIMeasureCount; ++i)
    if (with.adSlowestMeasureMs[i] > 0.0)
      state.counters[std::string("slowest_ms_ai_") + AIMeasureName(i)] = with.adSlowestMeasureMs[i];
}

void BM_AIFourBasesAgainstGivenCommands(benchmark::State& state) {
  SSimulationOptions options;
  options.strScenarioDescription = AIBenchFourBasesScenario();
  // Slot 0 is the run's local slot: a computer player too.
  options.dwComputerSlots = 1u << 0;
  options.bFailStoppedComputers = false;
  options.iLastFrame = kAIFourLastTimed + 10;
  AIFourReport(state, options, 4);
}
BENCHMARK(BM_AIFourBasesAgainstGivenCommands)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AISkirmishFourAgainstGivenCommands(benchmark::State& state) {
  SSimulationOptions options;
  options.strScenario = "SkirmishFour.scn";
  // Slot 0 is the run's local slot: a computer player too.
  options.dwComputerSlots = 1u << 0;
  options.bFailStoppedComputers = false;
  options.iLastFrame = kAIFourLastTimed + 10;
  AIFourReport(state, options, 4);
}
BENCHMARK(BM_AISkirmishFourAgainstGivenCommands)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
