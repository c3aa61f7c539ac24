// One frame of the main attribute container: only the awake parts may cost
// time. Compare BM_AttributeContainerFrame/15990/1000 (a full entity table
// with 1,000 moving units) with BM_AttributeContainerFrame/1000/1000; the
// goal is at most 1.1 times the time.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"

namespace {

// range(0) units with a move part, of which range(1) are moving (a target
// and awake) and the rest idle.
void BM_AttributeContainerFrame(benchmark::State& state) {
  const int total = static_cast<int>(state.range(0));
  const int awake = static_cast<int>(state.range(1));
  ResetPlayerRecords();
  NGameServerGlobals::Init();
  GameServer* server = new GameServer("GameServerMain", nullptr, 0, nullptr);
  std::vector<SEntityType> types(3);
  types[2].MoveShell = std::make_unique<MoveShell>();
  SetGlobalEntityTypes(types.data(), 2);
  {
    CEntityManager manager;
    manager.Init();
    SEntity* root = &manager.GetTable()[1];
    std::vector<SEntity*> units;
    for (int i = 0; i < total; ++i) {
      SEntity* e = manager.NewEntityOf(root, 2, 0);
      if (e == nullptr) break;
      units.push_back(e);
    }
    MapPos goal;
    goal.FromCell(root->Id, 10, 10);
    for (int i = 0; i < awake && i < static_cast<int>(units.size()); ++i) {
      MovePart* part = g_pCAMove->GetMovePart(units[static_cast<std::size_t>(i) * units.size() / awake]);
      part->GetMoveTarget()->SetTargetPos(goal, 1, 0);
      part->SetActionState(CAMove::eThinkMoving);
    }
    AttributeContainer* container = server->m_pAttributeContainer;
    for (auto _ : state) container->Think();
    state.counters["units"] = static_cast<double>(units.size());
    state.counters["awake"] = awake;
    state.SetItemsProcessed(state.iterations() * awake);
    manager.Release();
  }
  delete server;
  SetGlobalEntityTypes(nullptr, 0);
  NGameServerGlobals::Release();
}
BENCHMARK(BM_AttributeContainerFrame)->Args({1000, 1000})->Args({15990, 1000});

}  // namespace
