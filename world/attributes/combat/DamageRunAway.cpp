// Running away from an attacker: the place around the victim that lies
// farthest from the source, found through a position search of the path
// finder (kept apart from the OnWorld code, whose grid header clashes with
// the path finder's).
#include <algorithm>

#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/combat/Damage.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/shapes/EntityDistance.h"
#include "world/shapes/FootprintQuery.h"
#include "world/shapes/GridShape.h"

namespace {

// An entity without a square base part or shape is measured with grid shape 0, the same shape used
// for a bare cell, so callers get a usable shape instead of null.
CGridShape* RunAwayEntityShape(const SEntity* entity) {
  const CSquareBasePart* part = g_pCASquareBase != nullptr ? g_pCASquareBase->GetSquareBasePart(entity) : nullptr;
  return part != nullptr && part->GetShape() != nullptr ? part->GetShape() : GetGridShape(0);
}

}  // namespace

float EntityToMapPosShapeDistance(const SEntity* entity, const MapPos& pos) {
  // The position's cell is relative to its map grid; adding the grid's origin puts it in the same
  // coordinates as the entity's spPos. Without a grid it is used unchanged.
  CellPos cell{pos.sp.x, pos.sp.y, 0};
  if (const CMapGrid* grid = pos.GetMapGrid()) {
    cell.x = static_cast<SHORT>(cell.x + grid->m_sOriginX);
    cell.y = static_cast<SHORT>(cell.y + grid->m_sOriginY);
  }
  return GridShapeCellDistance(entity->spPos, RunAwayEntityShape(entity), cell, GetGridShape(0), 0) * 0.5f;
}

void RunAwayFromAttacker(SEntity* victim, SEntity* source) {
  if (victim == nullptr || source == nullptr || g_pCAMove == nullptr) return;
  CPlasmaPos* search = CPlasmaPos::Init(__FILE__, __LINE__);
  MapPos result{};
  if (search != nullptr) {
    // The search starts at the victim's own position and uses its move type and terrain index, so
    // the candidates suit the entity that has to walk there.
    search->Start(1, victim->mpPos, victim, nullptr, g_pCAMove->GetMoveType(victim), victim->pType != nullptr ? victim->pType->cTerrainIndex : BYTE{0}, 15,
                  kDamageFightBackDistance, 1, nullptr);
    const float threshold = EntityFootprintDistance(victim, source) + 3.0f;
    float best = 0.0f;
    MapPos pos;
    while (search->Next(&pos)) {
      const float fromVictim = EntityToMapPosShapeDistance(victim, pos);
      const float fromSource = EntityToMapPosShapeDistance(source, pos);
      // The fallback choice is the candidate farthest from the victim, not from the source. The
      // comparison is strict, so among equals the first found is kept.
      if (fromVictim > best) {
        best = fromVictim;
        result = pos;
      }
      // The first candidate beyond the threshold from the source wins at once, replacing the best
      // so far. The break still reaches the Release below, which must follow each successful Init.
      if (fromSource > threshold) {
        result = pos;
        break;
      }
    }
    CPlasmaPos::Release(search);
  }
  result.FloatFromCell();
  // A locked area or a blocked command cancels just the move; the victim then stays where it is
  // with its orders untouched.
  if (g_pAArea != nullptr && g_pAArea->IsLocked(victim)) return;
  if (g_pACommand != nullptr && g_pACommand->IsCommandBlocked(victim, 0)) return;
  Complexid target;
  target.AssignMapPos(result);
  g_pCAMove->MoveTo(victim, target, kDamageRunAwayMoveType, 0, nullptr, 0.0f, 0.0f);
}
