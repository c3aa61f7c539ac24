/*
 * Lists the entities around a position by driving a pooled wave over the grid and buffering what
 * is registered on the cells it reaches. Start takes the wave and a mark buffer, Next refills the
 * list from the wave when it is empty, and Release gives both back. The marks last for the whole
 * walk, so an entity that covers several cells comes out once. A separate helper picks a single
 * axis step between two cells.
 */
#include "gameserver/pathfinder/PathFinderParam.h"

#include <cstdlib>

#include "gameserver/grid/MoveClasses.h"
#include "gameserver/pathfinder/PathRequest.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityQuery.h"

void CEntityAreaWalk::Start(SEntity* entity, const MapPos& position, float radius, BYTE movementClass, BYTE policy) {
  Release();
  const SMoveClass* mc = GetMoveClass(movementClass);
  m_pQuery = CPlasmaPos::Init(__FILE__, __LINE__);
  // The wave already counts as open in its pool, so a start that throws has to give it back before
  // the exception goes on.
  try {
    m_pQuery->Start(2, position, entity, this, movementClass, mc != nullptr ? mc->ucLayer : 0, policy, radius * 2.0f, 1,
                    nullptr);
  } catch (...) {
    CPlasmaPos::Release(m_pQuery);
    m_pQuery = nullptr;
    throw;
  }
  m_pMarks = AcquireQueryMarkBuffer(__FILE__, __LINE__);
  if (m_pMarks != nullptr) m_pMarks->ClearMarks();
  m_iCount = 0;
}

void CEntityAreaWalk::Collector(void* walk, SEntity* entity) {
  auto* self = static_cast<CEntityAreaWalk*>(walk);
  // The capacity is checked before marking: an entity turned away by a full list stays unmarked
  // and can still be listed from a later cell.
  if (entity == nullptr || self->m_pMarks == nullptr || self->m_iCount >= kCapacity) return;
  if (!self->m_pMarks->Mark(entity)) return;
  self->m_apEntities[self->m_iCount++] = entity;
}

SEntity* CEntityAreaWalk::Next() {
  if (m_pQuery == nullptr) return nullptr;
  while (m_iCount == 0) {
    MapPos at;
    if (!m_pQuery->Next(&at)) break;
    // The entities registered on the cell the wave reached.
    CMapGrid* grid = GridOfPos(at);
    const SMoveClass* mc = m_pQuery->m_pMoveClass;
    const SMapGridCell* cell = grid != nullptr ? grid->GetCell(mc != nullptr ? mc->ucLayer : 0, at.sp.x, at.sp.y)
                                               : nullptr;
    if (cell == nullptr) continue;
    for (const SGridEntityLink* l = static_cast<const SGridEntityLink*>(cell->pEntities); l != nullptr; l = l->pNext)
      Collector(this, l->pEntity);
  }
  if (m_iCount > 0) return m_apEntities[--m_iCount];
  Release();
  return nullptr;
}

void CEntityAreaWalk::Release() {
  if (m_pMarks != nullptr) {
    ReleaseQueryMarkBuffer(m_pMarks);
    m_pMarks = nullptr;
  }
  if (m_pQuery != nullptr) {
    CPlasmaPos::Release(m_pQuery);
    m_pQuery = nullptr;
  }
  m_iCount = 0;
}

CellPos CellStep(const CellPos& from, const CellPos& to) {
  const LONG dx = static_cast<LONG>(to.x) - from.x;
  const LONG dy = static_cast<LONG>(to.y) - from.y;
  // From (2,2) to (5,4) dx is 3 and dy is 2, giving (1,0). A tie goes along y, and equal cells
  // give (0,-1), not a zero step.
  if (std::abs(dy) < std::abs(dx)) return {static_cast<SHORT>(dx > 0 ? 1 : -1), 0, 0};
  return {0, static_cast<SHORT>(dy > 0 ? 1 : -1), 0};
}
