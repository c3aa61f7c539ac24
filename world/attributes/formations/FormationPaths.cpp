// The formations' group path query on the path finder. It stands alone in
// the build: the path finder's search header and the world grid's header
// both name a block size.
#include <memory>
#include <vector>

#include "gameserver/grid/WaypointList.h"
#include "gameserver/pathfinder/GroupPath.h"
#include "gameserver/pathfinder/PathFinder.h"
#include "world/attributes/formations/FormationGroup.h"
#include "world/entities/Entity.h"

namespace {

// The cell test the group path query runs with, as for the group commands.
constexpr BYTE kFormationGroupPathPolicy = 10;

}  // namespace

void IFormationServices::RunGroupPaths(SEntity* const* members, LONG count, const MapPos* goals,
                                       CAttackPath* const* paths, SEntity* leader, const MapPos& sharedGoal) {
  if (g_pPathFinder == nullptr || count <= 0) return;
  std::vector<EntityId> ids(static_cast<size_t>(count));
  std::vector<std::unique_ptr<WaypointList>> lists;
  std::vector<WaypointList*> listPointers;
  std::vector<LONG> results(static_cast<size_t>(count), 0);
  for (LONG i = 0; i < count; ++i) {
    ids[static_cast<size_t>(i)] = members[i]->Id;
    lists.push_back(std::make_unique<WaypointList>());
    lists.back()->Init(paths[i]->GetLimit());
    listPointers.push_back(lists.back().get());
  }
  const MapPos groupGoal = leader != nullptr ? leader->mpPos : sharedGoal;
  g_GroupPath.Run(ids.data(), count, goals, listPointers.data(), results.data(), groupGoal,
                  kFormationGroupPathPolicy, leader, false);
  for (LONG i = 0; i < count; ++i) {
    CAttackPath* path = paths[i];
    path->AppendWaypoints(*lists[static_cast<size_t>(i)]);
    path->m_bStraight = (results[static_cast<size_t>(i)] & kGroupStraight) != 0 ? 1 : 0;
    path->m_bSuccess = (results[static_cast<size_t>(i)] & kGroupComplete) != 0 ? 1 : 0;
    path->m_bReceived = 1;
    path->m_FromPos = members[i]->mpPos;
    path->m_dwPathAskTime = XxxGetGameServerFrame();
  }
}

