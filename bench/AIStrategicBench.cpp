// The field army's think: 4 strategic armies of 60 armed units, each on a
// path of 900 nodes across a 256 x 256 map with 8 enemy blocks near the
// path's end, each thinking once a second. Timed side by side in one run:
// a second of the game's server frames (30 frames of 33 ms: the world's
// entities, the path finder's update every 10 frames, and the computer
// player's military pass once a second) with the four strategic thinks,
// against the same frames with the thinks left out. Counters "ratio"
// (goal: at most 1.15), "probes" (the power probes of one strategic think,
// on average), "think_us" (the four thinks of a second), "frames_us" (the
// second's frames), "frames_with_us" (the same frames in the half with the
// thinks) and "think_share" (the thinks' share of the second with them).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/AIOrder.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITacticsStrategic.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIUnitTests.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"
#include "world/tests/TestWorld.h"

namespace {

using StrategicBenchClock = std::chrono::steady_clock;

constexpr int kStrategicBenchArmies = 4;
constexpr int kStrategicBenchUnits = 60;
constexpr int kStrategicBenchBlocks = 8;
constexpr int kStrategicBenchNodes = 900;
constexpr LONG kStrategicBenchSide = 256;
// A second of the game: the server's frames of kGameTimePerFrame each.
constexpr int kStrategicBenchFramesPerThink = 30;

double StrategicBenchSeconds(StrategicBenchClock::time_point from) {
  return std::chrono::duration<double>(StrategicBenchClock::now() - from).count();
}

// The attack tests' game on a map of 256 x 256 cells: units walk and are
// armed, the test players are each other's enemies.
struct SStrategicBenchGame {
  SStrategicBenchGame() {
    m_pServer = StartTestGameServer();
    m_pWorld = std::make_unique<CTestWorld>(std::vector<int>{0, 1, 2}, kStrategicBenchSide);
    EnsureShapeTable();
    InstallGameMapSide();
    InstallAreaGameHooks();
    m_lVisibility = g_lVisibilityMode;
    g_lVisibilityMode = kVisibilityModeAllVisible;
    m_pServer->m_pAttributeContainer->MakeCurrent();
    m_pServer->m_iServerFrame = 1;
    m_pServer->m_iGameTime = 5000;
    for (int a = 0; a < kTestPlayerCount; ++a)
      for (int b = 0; b < kTestPlayerCount; ++b)
        g_aPlayerRecords[a].aucRelations[b] = a == b ? kRelationAlly : kRelationEnemy;
    m_Shell.dwUniqueId = 813;
    m_Shell.fRange = 3.0f;
    m_Shell.dwFlags = 0x1 | kWeaponInstantHit;
    m_Shell.cBreakMedia = 0x03;
    m_Shell.cThreatType = 1;
    m_Shell.fShotAngle = 180.0f;
    m_Shell.cAutoTargetType = 1;
    m_Shell.fReloadTime = 1000.0f;
    m_Shell.fAttackTime = 800.0f;
    m_Shell.Shot.pTgAC_TargetAction.pChain = AttackTestChain(NewTestElement<CAttackTestHit>());
    for (int player = 0; player < kTestPlayerCount; ++player)
      for (SEntityType* t : {GetPlayerEntityType(TT_SOLDIER, player), &m_pWorld->Type(TT_SOLDIER)}) {
        if (t == nullptr || t->AttackShell == nullptr) continue;
        t->AttackShell->weapons.clear();
        t->AttackShell->weapons.emplace_back();
        t->AttackShell->weapons.back().pWeapon = &m_Shell;
      }
  }
  ~SStrategicBenchGame() {
    g_lVisibilityMode = m_lVisibility;
    RemoveAreaGameHooks();
    RemoveGameMapSide();
    m_pWorld.reset();
    delete m_pServer;
    NGameServerGlobals::Release();
    ResetPlayerRecords();
  }
  SEntity* Place(SHORT x, SHORT y, BYTE owner) {
    const CellPos cell{x, y, 0};
    return m_pWorld->Manager().CreateEntityAt(1, m_pWorld->MapEntity(), cell, TT_SOLDIER, owner, nullptr, 0, nullptr,
                                              0.0f);
  }
  GameServer* m_pServer = nullptr;
  std::unique_ptr<CTestWorld> m_pWorld;
  WeaponShell m_Shell;
  LONG m_lVisibility = 0;
};

void BM_AIStrategicThinkAgainstFramesWithout(benchmark::State& state) {
  InitFastMathTables();
  InitDistanceTable();
  SStrategicBenchGame game;
  auto player = std::make_unique<CAIPlayer>(1, nullptr, nullptr);
  player->m_dwClock = 10000;
  player->m_bThinking = 1;
  CAIP_Military* military = AIGetMilitary(player.get());
  // The odds decide (not the attack mode's cost thresholds).
  military->m_bAttackMode = 0;
  auto* bases = AINew<CAIP_BaseList>(player.get(), player.get());
  if (player->m_pBaseList != nullptr) player->m_pBaseList->Delete();
  player->m_pBaseList = bases;
  const EntityId map = game.m_pWorld->MapEntity()->Id;
  auto cell = [&](SHORT x, SHORT y) {
    MapPos pos;
    pos.FromCell(map, x, y);
    return pos;
  };
  std::vector<SEntity*> bound;
  auto bind = [&](SEntity* entity) -> SAIEntity* {
    if (entity == nullptr) return nullptr;
    SAIEntity* record = player->GetEntityRecord(entity);
    record->Bind(player.get(), entity);
    record->SetUpElements();
    bound.push_back(entity);
    return record;
  };
  // The enemy blocks near the paths' ends.
  for (int i = 0; i < kStrategicBenchBlocks; ++i) {
    auto* block = AINew<CAIP_MilitaryEB>(player.get(), player.get(), &military->GetEnemyBlocks(), "1Th MEB",
                                         kAIBlockGround | kAIBlockMoving);
    military->GetEnemyBlocks().AddTail(block->GetListElement());
    const CellPos centre{static_cast<SHORT>(230 + (i % 2) * 8), static_cast<SHORT>(20 + (i / 2) * 60), 0};
    for (int k = 0; k < 6; ++k)
      if (SAIEntity* record = bind(game.Place(static_cast<SHORT>(centre.x + k % 3), static_cast<SHORT>(centre.y + k / 3), 2)))
        if (CAIE_Mover* mover = AIMoverOf(record)) block->AddMember(mover);
    block->m_Center.m_Center = centre;
    block->m_Center.m_NearestPos.sp = centre;
    block->m_Center.m_fRadius = 2.0f;
    block->m_Center.m_Timer.m_dwLast = player->m_dwClock;
    block->GetStrength(kAIArmyAny, true);
  }
  // The armies, each with its units in an allied block, its home base at
  // the path's start and an enemy base at its end.
  std::vector<CAITactics_Army_Strategic1*> tactics;
  for (int a = 0; a < kStrategicBenchArmies; ++a) {
    const SHORT row = static_cast<SHORT>(20 + a * 60);
    CAIP_Army* army = military->CreateArmy(("Field " + std::to_string(a)).c_str());
    auto* allied = AINew<CAIP_MilitaryEB>(player.get(), player.get(), &military->GetAlliedBlocks(), "1Th MEB",
                                          kAIBlockGround | kAIBlockMoving);
    military->GetAlliedBlocks().AddTail(allied->GetListElement());
    for (int u = 0; u < kStrategicBenchUnits; ++u) {
      SAIEntity* record = bind(game.Place(static_cast<SHORT>(40 + u % 10), static_cast<SHORT>(row + u / 10), 1));
      if (record == nullptr) continue;
      AIArmyElementOf(record, true)->JoinArmy(army);
      if (CAIE_Mover* mover = AIMoverOf(record)) allied->AddMember(mover);
    }
    const CellPos centre{44, static_cast<SHORT>(row + 3), 0};
    allied->m_Center.m_Center = centre;
    allied->m_Center.m_NearestPos.sp = centre;
    allied->m_Center.m_fRadius = 4.0f;
    allied->m_Center.m_Timer.m_dwLast = player->m_dwClock;
    army->m_Center.m_Center = centre;
    army->m_Center.m_NearestPos.sp = centre;
    army->m_Center.m_fRadius = 4.0f;
    army->m_Center.m_Timer.m_dwLast = player->m_dwClock;
    CAIP_Base* home = bases->CreateBase("Home", cell(4, centre.y), 0);
    CAIP_BaseEnemy* target = bases->CreateEnemyBase("Target", cell(static_cast<SHORT>(4 + kStrategicBenchNodes / 4 - 1), centre.y));
    auto* tactic = AINew<CAITactics_Army_Strategic1>(player.get(), player.get(), army);
    // A first think fires the timers (the clock stands still here); then
    // the home base, the target and the path are the bench's.
    tactic->Think();
    tactic->m_eTargetKind = CAITactics_Army_Strategic1::kTargetClosest;
    tactic->EmptyPath();
    tactic->m_hHomeBase = home->GetHandle();
    tactic->m_hTarget = target->GetHandle();
    // The path: four nodes a cell, from the home base along the army's row.
    for (int n = 0; n < kStrategicBenchNodes; ++n) {
      MapPos node = cell(static_cast<SHORT>(4 + n / 4), centre.y);
      tactic->m_Path.AppendPos(node);
    }
    tactics.push_back(tactic);
  }
  // A second of server frames. The AI clock stands still (the thinks'
  // timers fired at the first think and would otherwise pick new home
  // bases and targets); the server's frame counter and game time go on.
  GameServer* server = game.m_pServer;
  auto frames = [&] {
    for (int frame = 0; frame < kStrategicBenchFramesPerThink; ++frame) {
      ++server->m_iServerFrame;
      server->m_iGameTime += GameServer::kGameTimePerFrame;
      if (server->m_iServerFrame % 10 == 2 && server->m_pPathFinderControl != nullptr)
        server->m_pPathFinderControl->UpdateAll();
      server->m_pAttributeContainer->Think();
      if (frame == 0) military->Think();
    }
  };
  double with = 0;
  double without = 0;
  double thinking = 0;
  double withFrames = 0;
  double probes = 0;
  double thinks = 0;
  std::size_t applied = 0;
  CAITactics_Army_Strategic1::s_bProbeMemo = state.range(0) != 0;
  // A second of frames before the timing: the path finder's first update
  // builds the whole sector graph of the map (about 0.16 s), which would
  // otherwise be charged to the first second with the thinks.
  frames();
  for (auto _ : state) {
    const auto start = StrategicBenchClock::now();
    frames();
    const auto thinkStart = StrategicBenchClock::now();
    withFrames += StrategicBenchSeconds(start);
    for (CAITactics_Army_Strategic1* tactic : tactics) {
      tactic->Think();
      probes += tactic->m_dwProbes;
      thinks += 1;
    }
    thinking += StrategicBenchSeconds(thinkStart);
    with += StrategicBenchSeconds(start);
    const auto withoutStart = StrategicBenchClock::now();
    frames();
    without += StrategicBenchSeconds(withoutStart);
    // The game's frames carry out the aggression orders the thinks queued
    // (not timed), so that a think asks only for what changed; without
    // them every think queued an order for every unit again and the
    // units' inboxes grew without end. The move orders are left out: the
    // armies keep their place, and every second's think meets the same
    // odds.
    const CAIOrderPool& events = player->GetEvents();
    for (; applied < events.GetCount(); ++applied) {
      const CAIOrder* event = events.GetAt(applied);
      if (event == nullptr || event->ucKind != eAIOrderAggression) continue;
      if (SAIEntity* record = AIReceiverRecord(event->Receiver); record != nullptr && record->pEntity != nullptr)
        CAAttack::SetFireSetting(record->pEntity, event->ucAggression);
    }
  }
  for (CAITactics_Army_Strategic1* tactic : tactics)
    if (tactic->m_Path.m_iCount != kStrategicBenchNodes || tactic->m_eStrategicState != CAITactics_Army_Strategic1::kStateAdvance)
      state.SkipWithError("a field army left its path or retreated");
  state.counters["ratio"] = without > 0 ? with / without : 0;
  state.counters["probes"] = thinks > 0 ? probes / thinks : 0;
  state.counters["think_share"] = with > 0 ? thinking / with : 0;
  // Microseconds a second of the game: the four thinks, the frames alone.
  const double n = static_cast<double>(state.iterations());
  state.counters["think_us"] = n > 0 ? 1e6 * thinking / n : 0;
  state.counters["frames_us"] = n > 0 ? 1e6 * without / n : 0;
  // The same frames in the half with the thinks (near frames_us when the
  // halves are fair).
  state.counters["frames_with_us"] = n > 0 ? 1e6 * withFrames / n : 0;
  CAITactics_Army_Strategic1::s_bProbeMemo = true;
  for (CAITactics_Army_Strategic1* tactic : tactics) tactic->Delete();
  for (SEntity* entity : bound) player->GetEntityRecord(entity)->Unbind();
  player.reset();
}
// /1 the hold-node search as the game runs it, /0 with its probe memo off
// (every probe makes its battle estimate), for comparison.
BENCHMARK(BM_AIStrategicThinkAgainstFramesWithout)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
