// The walking search's path query (kept apart from the OnWorld code, whose
// grid header clashes with the path finder's).
#include "gameserver/grid/WaypointList.h"
#include "gameserver/pathfinder/PathCore.h"
#include "gameserver/pathfinder/PathQuery.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/combat/TargetScoring.h"
#include "world/entities/Entity.h"

namespace {

// The path finder's reachable area as the walking search sees it: every
// reached map cell shows the entities of its world cell and the four beside
// it once (a building is met from the cells around its footprint).
class CScoringPathQuery : public IAutoTargetQuery {
 public:
  explicit CScoringPathQuery(SAutoTargetSearch& search) : m_Search(search) {}
  float GetStep() const override { return GetPathQueryResult(); }
  bool IsStopped() const override { return m_bStopped; }
  void Stop() override {
    m_bStopped = true;
    if (g_pPathCore != nullptr) g_pPathCore->StopAt(nullptr, g_pPathCore->m_pCurrent);
  }
  void Run(CWorldAttribute* world) {
    SEntity* attacker = m_Search.pAttacker;
    m_pWorld = world;
    if (g_pPathCore == nullptr || m_pWorld == nullptr || m_Search.pMarks == nullptr) return;
    const BYTE moveType = g_pCAMove != nullptr ? g_pCAMove->GetMoveType(attacker) : 0;
    WaypointList path;
    StartPathQuery(attacker, &path, nullptr, nullptr, &CScoringPathQuery::OnCell, this, 0, 0, kAutoTargetSearchDistance,
                   0, moveType, attacker->ucLayer, 0, 0, 0, nullptr, nullptr);
  }

 private:
  static void OnCell(void* self, CMapGrid*, LONG x, LONG y) {
    auto* query = static_cast<CScoringPathQuery*>(self);
    static constexpr LONG kScoringAround[5][2] = {{0, 0}, {1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    for (const auto& d : kScoringAround) {
      if (query->m_bStopped) return;
      VisitAutoTargetCell(query->m_Search, *query, query->m_pWorld, (x >> 1) + d[0], (y >> 1) + d[1]);
    }
  }

  SAutoTargetSearch& m_Search;
  CWorldAttribute* m_pWorld = nullptr;
  bool m_bStopped = false;
};

}  // namespace

void RunAutoTargetPathQuery(SAutoTargetSearch& search, CWorldAttribute* world) {
  CScoringPathQuery query(search);
  query.Run(world);
}
