// The combat micro of a computer player's casters: 200 casters of two
// spells each (a ground-area spell and an enemy-area spell whose ratings
// never reach the cast score, so that every step tries both targeting
// methods to their end) stand amid 800 other units that fight one another;
// every 15 server frames of 33 ms (500 ms of the game's and the AI's
// clocks) each caster steps its micro. Timed side by side in one run: the
// world's frames with the micro's steps against the same frames with the
// steps left out (the two halves take turns at going first). Counters:
// "ratio" (goal: at most 1.2), "ground_share" (the share of the steps' time
// that the ground-area method's bucket scan takes, timed on its own over
// the same casters), "step_us" (one caster's step), "frame_ms" and
// "frame_with_ms" (one frame in the half without the steps and in the half
// with them).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "ai/analysis/AITypeInfo.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/objects/AIWeaponShell.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/spells/AICombatMicro.h"
#include "ai/spells/AISpellType.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityQuery.h"
#include "world/math/FastMath.h"
#include "world/tests/TestWorld.h"

namespace {

using MicroBenchClock = std::chrono::steady_clock;

constexpr int kMicroBenchCasters = 200;
constexpr int kMicroBenchOthers = 800;
constexpr int kMicroBenchFramesPerStep = 15;
constexpr DWORD kMicroBenchFrameMs = GameServer::kGameTimePerFrame;

double MicroBenchSeconds(MicroBenchClock::time_point from) {
  return std::chrono::duration<double>(MicroBenchClock::now() - from).count();
}

// A spell type whose rating stays below the cast score: the micro rates
// every target it finds and casts none.
class CAIMicroBenchSpell : public CAISpellType {
 public:
  CAIMicroBenchSpell(CAIPlayer* player, const SEntityType* caster, LONG spell) {
    (void)SetUp(player, caster, spell, 0, player->GetSlot(), 2);
  }
  CAIMicroBenchSpell(const CAIMicroBenchSpell&) = default;
  AI_DECLARE_UNREGISTERED_CLASS(CAIMicroBenchSpell, "CAIMicroBenchSpell")
  SAISpellRating Evaluate(const CEntityList& candidates, const Complexid* target, SEntity* caster) override {
    return {Count(), 10.0f * static_cast<float>(candidates.GetCount() % 5)};
  }
  CAIThink* Cast(SAIEntity& caster, const Complexid& target) override { return nullptr; }
};

void BM_AICombatMicroAgainstFramesWithout(benchmark::State& state) {
  InitFastMathTables();
  InitDistanceTable();
  CreateQueryMarkBuffers();
  {
    CAttackTestGame game;
    // The casters' two spells are not used of the units' own accord; the
    // others fight with a melee weapon.
    WeaponShell* ground = game.Shell(900101, 6.0f);
    WeaponShell* burst = game.Shell(900102, 5.0f);
    ground->cAutoTargetType = 0;
    burst->cAutoTargetType = 0;
    game.Arm(TT_ARCHER, {ground, burst});
    game.Arm(TT_SOLDIER, {game.Shell(900103, 1.5f)});
    auto player = std::make_unique<CAIPlayer>(1, nullptr, nullptr);
    player->m_dwClock = 10000;
    player->m_bThinking = 1;
    player->SetMode(1);
    // The casters in rows of 20 every other cell, the others around them,
    // the two sides by turns, every unit too strong to fall.
    std::vector<SEntity*> placed;
    std::vector<SAIEntity*> casters;
    for (int i = 0; i < kMicroBenchCasters + kMicroBenchOthers; ++i) {
      const bool caster = i < kMicroBenchCasters;
      const SHORT x = static_cast<SHORT>(caster ? 12 + 2 * (i % 20) : 4 + (i % 56));
      const SHORT y = static_cast<SHORT>(caster ? 20 + 2 * (i / 20) : 4 + 3 * ((i - kMicroBenchCasters) / 56) % 56);
      const BYTE owner = caster ? 1 : static_cast<BYTE>(1 + i % 2);
      SEntity* entity = game.Place(caster ? TT_ARCHER : TT_SOLDIER, x, y, owner);
      if (entity == nullptr) continue;
      entity->fMaxHp = entity->fHp = 1.0e9f;
      placed.push_back(entity);
      SAIEntity* record = player->GetEntityRecord(entity);
      record->Bind(player.get(), entity);
      record->SetUpElements();
      if (caster && AIMoverOf(record) != nullptr) casters.push_back(record);
    }
    // The casters' type's spell list: the ground-area spell, then the
    // enemy-area one.
    CAIP_TypeInfo* info = AIGetTypeInfoPart(player.get());
    const SEntityType* type = casters.empty() ? nullptr : casters.front()->pEntity->pType;
    std::vector<CAIWeaponShell*> nodes;
    if (type != nullptr) {
      for (LONG spell = 0; spell < 2; ++spell) {
        auto* kind = AINew<CAIMicroBenchSpell>(player.get(), player.get(), type, spell);
        nodes.push_back(
            info->AddSpellType(type->etiIndex.dwUniqueId, spell, kind, spell == 0 ? kAIMicroGround : kAIMicroEnemy));
      }
      if (SAITypeInfo* record = info->GetTypeRecord(type, false); record != nullptr && record->pSpellList != nullptr)
        record->pSpellList->dwHead = static_cast<DWORD>(CAAttack::GetCurrentWeaponShellId(casters.front()->pEntity));
    }
    if (casters.size() != static_cast<std::size_t>(kMicroBenchCasters) || nodes.size() != 2 || nodes[0] == nullptr) {
      state.SkipWithError("the casters or their spell list could not be set up");
    } else {
      double with = 0;
      double without = 0;
      double steps = 0;
      double groundScan = 0;
      std::size_t stepped = 0;
      DWORD ratings = 0;
      // One server frame: its counter and the game time go on (weapons
      // reload and fire again), the path finder updates every 10 frames,
      // the world's entities think; the AI clock follows the game time.
      GameServer* server = game.w.Server();
      auto Frame = [&] {
        ++server->m_iServerFrame;
        server->m_iGameTime += GameServer::kGameTimePerFrame;
        if (server->m_iServerFrame % 10 == 2 && server->m_pPathFinderControl != nullptr)
          server->m_pPathFinderControl->UpdateAll();
        game.w.Main()->Think();
        player->m_dwClock += kMicroBenchFrameMs;
      };
      // Frames before the timing: the path finder's first update builds
      // the whole sector graph of the map, which would otherwise be charged
      // to the first frames with the steps.
      for (int frame = 0; frame < kMicroBenchFramesPerStep; ++frame) Frame();
      double withFrames = 0;
      // The halves take turns at going first: the path finder updates
      // every 10 frames, so one half of 15 frames holds two updates and the
      // other one, and which is which would otherwise stay the same.
      std::size_t iteration = 0;
      for (auto _ : state) {
        const bool stepsFirst = iteration++ % 2 == 0;
        // The same frames without the steps.
        auto Without = [&] {
          const auto start = MicroBenchClock::now();
          for (int frame = 0; frame < kMicroBenchFramesPerStep; ++frame) Frame();
          without += MicroBenchSeconds(start);
        };
        if (!stepsFirst) Without();
        // With the micro: the frames, then every caster's step.
        auto start = MicroBenchClock::now();
        for (int frame = 0; frame < kMicroBenchFramesPerStep; ++frame) Frame();
        const auto stepStart = MicroBenchClock::now();
        withFrames += MicroBenchSeconds(start);
        for (SAIEntity* record : casters) AIMoverOf(record)->m_Micro.Step();
        steps += MicroBenchSeconds(stepStart);
        stepped += casters.size();
        with += MicroBenchSeconds(start);
        if (stepsFirst) Without();
        // The ground-area method alone over the same casters.
        const DWORD before = static_cast<CAISpellType*>(nodes[0]->m_pSpellType)->m_dwEvaluations;
        start = MicroBenchClock::now();
        for (SAIEntity* record : casters) {
          float score = 0.0f;
          Complexid target;
          (void)AIMoverOf(record)->m_Micro.TargetGround(*nodes[0], &score, &target);
        }
        groundScan += MicroBenchSeconds(start);
        ratings += static_cast<CAISpellType*>(nodes[0]->m_pSpellType)->m_dwEvaluations - before;
      }
      state.counters["ratio"] = without > 0 ? with / without : 0;
      state.counters["ground_share"] = steps > 0 ? groundScan / steps : 0;
      state.counters["step_us"] = stepped != 0 ? 1e6 * steps / static_cast<double>(stepped) : 0;
      state.counters["frame_ms"] = 1e3 * without / (static_cast<double>(state.iterations()) * kMicroBenchFramesPerStep);
      // The same frames in the half with the steps (near frame_ms when the
      // halves are fair).
      state.counters["frame_with_ms"] =
          1e3 * withFrames / (static_cast<double>(state.iterations()) * kMicroBenchFramesPerStep);
      state.counters["ground_ratings"] =
          state.iterations() != 0 ? static_cast<double>(ratings) / static_cast<double>(state.iterations()) : 0;
    }
    for (SEntity* entity : placed) player->GetEntityRecord(entity)->Unbind();
    player.reset();
  }
  FreeQueryMarkBuffers();
}
BENCHMARK(BM_AICombatMicroAgainstFramesWithout)->Unit(benchmark::kMillisecond);

}  // namespace
