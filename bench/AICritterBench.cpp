// The neutral creatures' guide: 500 critters on a 256 x 256 map, guided
// every second (every 30 server frames of 33 ms, the game's frame length)
// by one guide, while the game server's movement walks them. Timed side by
// side in one run: the guide's think and the second's frames that carry
// out its move orders, against the same frames with the think left out
// (the critters already under way keep walking in both). Counters:
// "ratio" (goal: at most 1.1), "reach_share" (the share of the thinks'
// time that the reachable-area search takes), "think_us" (one think over
// all critters), "searches" (searches per think), "cells" (cells per
// search), "with_frame_ms" and "frame_ms" (a frame after the think, a
// frame without it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ai/army/AINeutralMonsters.h"
#include "ai/army/AITacticsGuideCritters.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/FastMath.h"
#include "world/math/Vectors.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"

namespace {

using CritterBenchClock = std::chrono::steady_clock;

constexpr int kCritterBenchCritters = 500;
constexpr LONG kCritterBenchSide = 256;
// A second of the game: the server's frames of kGameTimePerFrame each.
constexpr int kCritterBenchFramesPerThink = 30;
constexpr LONG kCritterBenchFrameMs = GameServer::kGameTimePerFrame;

double CritterBenchSeconds(CritterBenchClock::time_point from) {
  return std::chrono::duration<double>(CritterBenchClock::now() - from).count();
}

// A synchronised source of its own (a linear congruential walk), so that
// the critters draw spread values.
class CCritterBenchRand : public ISyncRandSource {
 public:
  DWORD Next() override {
    m_dwState = m_dwState * 1664525u + 1013904223u;
    return (m_dwState >> 8) % 32768u;
  }
  float GetScale() const override { return 1.0f / 32768.0f; }

 private:
  DWORD m_dwState = 12345;
};

double g_dCritterReachSeconds = 0;
double g_dCritterSearches = 0;
double g_dCritterCells = 0;
double g_dCritterSameStarts = 0;
double g_dCritterWalking = 0;
// Each critter's cell and map at its search before (outside the timing).
std::unordered_map<const SEntity*, MapPos> g_CritterLastStarts;
void CritterBenchTimedReach(SEntity* entity, BYTE mode, float radius, CAICritterReach& out) {
  const auto start = CritterBenchClock::now();
  AICritterReachOfGame(entity, mode, radius, out);
  g_dCritterReachSeconds += CritterBenchSeconds(start);
  g_dCritterSearches += 1;
  g_dCritterCells += static_cast<double>(out.GetCount());
  const auto last = g_CritterLastStarts.find(entity);
  if (last != g_CritterLastStarts.end() && last->second.eidMap.SameEntity(entity->mpPos.eidMap) &&
      last->second.sp.x == entity->mpPos.sp.x && last->second.sp.y == entity->mpPos.sp.y &&
      last->second.sp.level == entity->mpPos.sp.level)
    g_dCritterSameStarts += 1;
  g_CritterLastStarts[entity] = entity->mpPos;
  if (AINeutralMovingUnderOrder(entity)) g_dCritterWalking += 1;
}

void BM_AICritterGuideAgainstFramesWithout(benchmark::State& state) {
  InitFastMathTables();
  InitDistanceTable();
  EnsureShapeTable();
  GameServer* server = StartTestGameServer();
  {
    auto world = std::make_unique<CTestWorld>(std::vector<int>{0, 1, 2}, kCritterBenchSide);
    InstallGameMapSide();
    server->m_pAttributeContainer->MakeCurrent();
    world->Type(TT_SOLDIER).MoveShell->fPathUnitPerFrame = 0.5f;
    server->m_iServerFrame = 40;
    server->m_iGameTime = 10000;
    CCritterBenchRand rand;
    ISyncRandSource* kept = g_pSyncRand;
    g_pSyncRand = &rand;
    AISetCritterReachSearch(&CritterBenchTimedReach);
    auto player = std::make_unique<CAIPlayer>(1, nullptr, nullptr);
    player->m_dwClock = 10000;
    player->m_bThinking = 1;
    std::vector<SEntity*> placed;
    auto* guide = AINew<CAITactics_GuideCritters>(player.get(), player.get());
    // The critters spread over the map every 10 cells.
    for (int i = 0; i < kCritterBenchCritters; ++i) {
      const SHORT x = static_cast<SHORT>(8 + (i % 24) * 10);
      const SHORT y = static_cast<SHORT>(8 + (i / 24) * 11);
      SEntity* entity = world->Manager().CreateEntityAt(1, world->MapEntity(), CellPos{x, y, 0}, TT_SOLDIER, 1,
                                                        nullptr, 0, nullptr, 0.0f);
      if (entity == nullptr) continue;
      placed.push_back(entity);
      SAIEntity* record = player->GetEntityRecord(entity);
      record->Bind(player.get(), entity);
      guide->AddCritter(record);
    }
    auto frames = [&] {
      for (int frame = 0; frame < kCritterBenchFramesPerThink; ++frame) {
        ++server->m_iServerFrame;
        server->m_iGameTime += kCritterBenchFrameMs;
        player->m_dwClock = static_cast<DWORD>(server->m_iGameTime);
        if (server->m_iServerFrame % 10 == 2 && server->m_pPathFinderControl != nullptr)
          server->m_pPathFinderControl->UpdateAll();
        server->m_pAttributeContainer->Think();
      }
    };
    if (placed.size() != static_cast<std::size_t>(kCritterBenchCritters)) {
      state.SkipWithError("the critters could not be placed");
    } else {
      double with = 0;
      double without = 0;
      double thinks = 0;
      std::size_t thought = 0;
      g_dCritterReachSeconds = 0;
      g_dCritterSearches = 0;
      g_dCritterCells = 0;
      g_dCritterSameStarts = 0;
      g_dCritterWalking = 0;
      g_CritterLastStarts.clear();
      for (auto _ : state) {
        // The think, then the second's frames that carry out its move
        // orders (the paths of the critters sent on are searched in them).
        auto start = CritterBenchClock::now();
        guide->Think();
        thinks += CritterBenchSeconds(start);
        ++thought;
        frames();
        with += CritterBenchSeconds(start);
        start = CritterBenchClock::now();
        frames();
        without += CritterBenchSeconds(start);
      }
      state.counters["ratio"] = without > 0 ? with / without : 0;
      state.counters["reach_share"] = thinks > 0 ? g_dCritterReachSeconds / thinks : 0;
      state.counters["think_us"] = thought != 0 ? 1e6 * thinks / static_cast<double>(thought) : 0;
      state.counters["searches"] = thought != 0 ? g_dCritterSearches / static_cast<double>(thought) : 0;
      state.counters["cells"] = g_dCritterSearches > 0 ? g_dCritterCells / g_dCritterSearches : 0;
      state.counters["same_start"] = g_dCritterSearches > 0 ? g_dCritterSameStarts / g_dCritterSearches : 0;
      state.counters["walking"] = g_dCritterSearches > 0 ? g_dCritterWalking / g_dCritterSearches : 0;
      state.counters["with_frame_ms"] =
          1e3 * (with - thinks) / (static_cast<double>(state.iterations()) * kCritterBenchFramesPerThink);
      state.counters["frame_ms"] =
          1e3 * without / (static_cast<double>(state.iterations()) * kCritterBenchFramesPerThink);
    }
    guide->Delete();
    for (SEntity* entity : placed) player->GetEntityRecord(entity)->Unbind();
    player.reset();
    AISetCritterReachSearch(nullptr);
    g_pSyncRand = kept;
    RemoveGameMapSide();
    world.reset();
  }
  delete server;
  NGameServerGlobals::Release();
  ResetPlayerRecords();
}
BENCHMARK(BM_AICritterGuideAgainstFramesWithout)->Unit(benchmark::kMillisecond);

}  // namespace
