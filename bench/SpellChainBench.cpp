// A three-element hit chain (_TAE_StandardHpModify, CSpellAction_ManaChange,
// CSpellAction_HpChange) run 100,000 times through RunActionChain against
// the same three Execute calls made directly on a prepared context, both
// measured in the same run. The goal: the runner costs at most 1.5 times the
// direct calls (counter "ratio").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "spells/context/ActionContext.h"
#include "spells/damage/ManaActions.h"
#include "spells/damage/StandardHpModify.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/entities/Entity.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"

namespace {

constexpr int kSpellChainBenchRuns = 100000;
constexpr int kSpellChainBenchChunk = 1000;
// Game time between two hits: the target's record of recent hit-point
// changes (1.5 s) stays as short as in a game, where a unit is not hit
// thousands of times within a second.
constexpr LONG kSpellChainBenchStepMs = 500;

void BM_SpellChainRunAgainstDirectCalls(benchmark::State& state) {
  EnsureShapeTable();
  GameServer* server = StartTestGameServer();
  {
    CTestWorld world;
    server->m_pAttributeContainer->MakeCurrent();
    server->m_iServerFrame = 1;
    SEntity* caster = world.Spawn(TT_SOLDIER, 1, 3, 3);
    SEntity* target = world.Spawn(TT_SOLDIER, 1, 5, 3);
    // One owner: the target does not turn on the caster. A steady state:
    // the damage of 1 is healed by 1, the mana never ends.
    target->fMaxHp = target->fHp = 1.0e9f;
    target->fMaxMana = target->fMana = 1.0e9f;
    auto* chain = XxxNewStruct<_TgActionChain>(0);
    auto* hit = XxxNewStruct<_TAE_StandardHpModify>(0, 0u, 1.0f, 1.0f, BYTE{1});
    auto* mana = XxxNewStruct<CSpellAction_ManaChange>(0, -0.001f);
    auto* heal = XxxNewStruct<CSpellAction_HpChange>(0, 1.0f);
    chain->AddElement(hit);
    chain->AddElement(mana);
    chain->AddElement(heal);
    SActionContext context;
    std::memset(&context, 0, sizeof context);
    context.dwTarget = ActionEntityHandle(target);
    context.dwCaster = ActionEntityHandle(caster);
    context.dwMode = 1;
    context.dwKind = 1;
    double chainSeconds = 0.0;
    double directSeconds = 0.0;
    for (auto _ : state) {
      // Interleaved in chunks, so that whatever the runs leave behind (the
      // damage messages of the frame that never ends here) weighs on both
      // alike.
      for (int chunk = 0; chunk < kSpellChainBenchRuns / kSpellChainBenchChunk; ++chunk) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kSpellChainBenchChunk; ++i) {
          server->m_iGameTime += kSpellChainBenchStepMs;
          SActionChainResult result;
          RunActionChain(&result, caster, target, 1, chain, 1, 0, 0, 0, 0, nullptr, nullptr);
          benchmark::DoNotOptimize(result);
        }
        const auto middle = std::chrono::steady_clock::now();
        for (int i = 0; i < kSpellChainBenchChunk; ++i) {
          server->m_iGameTime += kSpellChainBenchStepMs;
          hit->Execute(&context);
          mana->Execute(&context);
          heal->Execute(&context);
          benchmark::DoNotOptimize(context);
        }
        const auto end = std::chrono::steady_clock::now();
        chainSeconds += std::chrono::duration<double>(middle - start).count();
        directSeconds += std::chrono::duration<double>(end - middle).count();
      }
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["chain_ms"] = chainSeconds * 1000.0 / iterations;
    state.counters["direct_ms"] = directSeconds * 1000.0 / iterations;
    state.counters["ratio"] = directSeconds > 0.0 ? chainSeconds / directSeconds : 0.0;
    chain->Delete();
  }
  delete server;
  NGameServerGlobals::Release();
  ResetPlayerRecords();
}

}  // namespace

BENCHMARK(BM_SpellChainRunAgainstDirectCalls)->Unit(benchmark::kMillisecond);
