// Eight armies of forty units each, four of one computer player from the
// west and four of its enemy from the east, think every frame while they
// cross a 256 x 256 map and meet; their group orders move the units. Then
// the same units on a fresh map get the same move orders at the same
// frames without any army thinking (the plain run). Both runs step the
// movement of the game server, timed side by side in one run.
// Counters: "ratio" (the army frame over the plain frame; goal: at most
// 1.3), "path_share" and "close_share" (the shares of the army thinks'
// path step and close combat in the army frame).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIOrder.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIMilitary.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/FastMath.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"

namespace {

using ArmyBenchClock = std::chrono::steady_clock;

constexpr int kArmyBenchArmies = 8;
constexpr int kArmyBenchMembers = 40;
constexpr LONG kArmyBenchSide = 256;
constexpr int kArmyBenchFrames = 600;
constexpr DWORD kArmyBenchFrameMs = 100;

// One move order: the frame, the unit indexes and the target cell.
struct SArmyBenchOrder {
  int frame;
  std::vector<int> units;
  CellPos target;
};

double ArmyBenchSeconds(ArmyBenchClock::time_point from) {
  return std::chrono::duration<double>(ArmyBenchClock::now() - from).count();
}

// The world of one run: the server, the map and the 320 units.
class CArmyBenchWorld {
 public:
  CArmyBenchWorld() {
    EnsureShapeTable();
    m_pServer = StartTestGameServer();
    m_pWorld = std::make_unique<CTestWorld>(std::vector<int>{0, 1, 2}, kArmyBenchSide);
    InstallGameMapSide();
    m_pServer->m_pAttributeContainer->MakeCurrent();
    for (WORD type : {TT_SOLDIER, TT_ARCHER}) m_pWorld->Type(type).MoveShell->fPathUnitPerFrame = 0.5f;
    m_pServer->m_iServerFrame = 1;
    for (int a = 0; a < kArmyBenchArmies; ++a) {
      const bool west = a < kArmyBenchArmies / 2;
      for (int i = 0; i < kArmyBenchMembers; ++i) {
        const SHORT x = static_cast<SHORT>(west ? 8 + (i % 8) * 2 : kArmyBenchSide - 9 - (i % 8) * 2);
        const SHORT y = static_cast<SHORT>(20 + (a % 4) * 56 + (i / 8) * 2);
        SEntity* e = m_pWorld->Manager().CreateEntityAt(1, m_pWorld->MapEntity(), CellPos{x, y, 0},
                                                        i % 2 == 0 ? TT_SOLDIER : TT_ARCHER,
                                                        static_cast<BYTE>(west ? 1 : 2), nullptr, 0, nullptr, 0.0f);
        m_Units.push_back(e);
      }
    }
  }
  ~CArmyBenchWorld() {
    RemoveGameMapSide();
    m_pWorld.reset();
    delete m_pServer;
    NGameServerGlobals::Release();
    ResetPlayerRecords();
  }
  CArmyBenchWorld(const CArmyBenchWorld&) = delete;
  CArmyBenchWorld& operator=(const CArmyBenchWorld&) = delete;

  // One frame of the game server's movement.
  void Frame() {
    ++m_pServer->m_iServerFrame;
    if (m_pServer->m_iServerFrame % 10 == 2 && m_pServer->m_pPathFinderControl != nullptr)
      m_pServer->m_pPathFinderControl->UpdateAll();
    m_pServer->m_pAttributeContainer->Think();
  }
  void Move(int unit, const CellPos& cell) {
    SEntity* e = m_Units[static_cast<std::size_t>(unit)];
    if (e == nullptr) return;
    MapPos to;
    to.eidMap = m_pWorld->MapEntity()->Id;
    to.sp = cell;
    to.FloatFromCell();
    Complexid target;
    target.AssignMapPos(to);
    g_pCAMove->MoveTo(e, target, eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f);
  }
  int IndexOf(const SXxxEntityRef& ref) const {
    for (std::size_t i = 0; i < m_Units.size(); ++i)
      if (m_Units[i] != nullptr && m_Units[i]->Id.wId == ref.wSlot) return static_cast<int>(i);
    return -1;
  }
  CTestWorld& World() { return *m_pWorld; }
  std::vector<SEntity*> m_Units;

 private:
  GameServer* m_pServer = nullptr;
  std::unique_ptr<CTestWorld> m_pWorld;
};

// The army run: its frames' seconds, the orders it gave and the step times.
double ArmyBenchArmyRun(std::vector<SArmyBenchOrder>& orders, SAIArmyStepTimes& steps) {
  CArmyBenchWorld world;
  g_aPlayerRecords[1].aucRelations[2] = kRelationEnemy;
  g_aPlayerRecords[2].aucRelations[1] = kRelationEnemy;
  std::unique_ptr<CAIPlayer> players[2] = {std::make_unique<CAIPlayer>(1, nullptr, nullptr),
                                           std::make_unique<CAIPlayer>(2, nullptr, nullptr)};
  std::vector<CAIP_Army*> armies;
  for (int p = 0; p < 2; ++p) {
    CAIPlayer* player = players[p].get();
    player->m_dwClock = 10000;
    player->m_bThinking = 1;
    for (SEntity* e : world.m_Units) {
      SAIEntity* record = e != nullptr ? player->GetEntityRecord(e) : nullptr;
      if (record == nullptr) continue;
      record->Bind(player, e);
      record->SetUpElements();
    }
    CAIP_Military* military = AIGetMilitary(player);
    for (int a = p * 4; a < p * 4 + 4; ++a) {
      CAIP_Army* army = military->CreateArmy(("Army " + std::to_string(a)).c_str());
      for (int i = 0; i < kArmyBenchMembers; ++i)
        if (SEntity* e = world.m_Units[static_cast<std::size_t>(a * kArmyBenchMembers + i)])
          army->AddUnit(player->GetEntityRecord(e));
      army->SetFormation(a % 2 == 0 ? kAIFormationSafeLoose : kAIFormationTight);
      army->m_Home.ucKind = kAIRefLead;
      army->SetRecallAggression(true);
      MapPos to;
      to.eidMap = world.World().MapEntity()->Id;
      to.sp = CellPos{static_cast<SHORT>(p == 0 ? kArmyBenchSide - 20 : 20), static_cast<SHORT>(30 + (a % 4) * 56), 0};
      to.FloatFromCell();
      army->SetTarget(to);
      armies.push_back(army);
    }
  }
  std::size_t seen[2] = {players[0]->GetEvents().GetCount(), players[1]->GetEvents().GetCount()};
  g_pAIArmyStepTimes = &steps;
  double seconds = 0;
  for (int frame = 0; frame < kArmyBenchFrames; ++frame) {
    const auto start = ArmyBenchClock::now();
    world.Frame();
    for (int p = 0; p < 2; ++p) players[p]->m_dwClock += kArmyBenchFrameMs;
    for (CAIP_Army* army : armies) army->Think();
    for (int p = 0; p < 2; ++p) {
      const CAIOrderPool& events = players[p]->GetEvents();
      for (; seen[p] < events.GetCount(); ++seen[p]) {
        const CAIOrder* order = events.GetAt(seen[p]);
        if (order->ucKind != eAIOrderFormation) continue;
        MapPos at;
        if (!order->Target.GetMapPos(&at)) continue;
        SArmyBenchOrder given{frame, {}, at.sp};
        for (int i = 0; i < order->Units.GetCount(); ++i) given.units.push_back(world.IndexOf(order->Units[i]));
        for (int unit : given.units) world.Move(unit, at.sp);
        orders.push_back(std::move(given));
      }
    }
    seconds += ArmyBenchSeconds(start);
  }
  g_pAIArmyStepTimes = nullptr;
  for (CAIP_Army* army : armies) army->Delete();
  for (int p = 0; p < 2; ++p) {
    for (SEntity* e : world.m_Units)
      if (SAIEntity* record = e != nullptr ? players[p]->GetEntityRecord(e) : nullptr) record->Unbind();
    players[p].reset();
  }
  return seconds;
}

// The plain run: the same orders at the same frames, nothing thinks.
double ArmyBenchPlainRun(const std::vector<SArmyBenchOrder>& orders) {
  CArmyBenchWorld world;
  double seconds = 0;
  std::size_t next = 0;
  for (int frame = 0; frame < kArmyBenchFrames; ++frame) {
    const auto start = ArmyBenchClock::now();
    world.Frame();
    for (; next < orders.size() && orders[next].frame == frame; ++next)
      for (int unit : orders[next].units) world.Move(unit, orders[next].target);
    seconds += ArmyBenchSeconds(start);
  }
  return seconds;
}

void BM_AIArmyThink(benchmark::State& state) {
  InitFastMathTables();
  InitDistanceTable();
  double army = 0, plain = 0;
  SAIArmyStepTimes steps;
  std::size_t orders = 0;
  for (auto _ : state) {
    std::vector<SArmyBenchOrder> given;
    army += ArmyBenchArmyRun(given, steps);
    plain += ArmyBenchPlainRun(given);
    orders += given.size();
  }
  state.counters["orders"] = static_cast<double>(orders);
  state.counters["army_frame_us"] = army / (kArmyBenchFrames * static_cast<double>(state.iterations())) * 1e6;
  state.counters["plain_frame_us"] = plain / (kArmyBenchFrames * static_cast<double>(state.iterations())) * 1e6;
  state.counters["ratio"] = plain > 0 ? army / plain : 0;
  state.counters["path_share"] = army > 0 ? steps.dPath / army : 0;
  state.counters["close_share"] = army > 0 ? steps.dClose / army : 0;
}
BENCHMARK(BM_AIArmyThink)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
