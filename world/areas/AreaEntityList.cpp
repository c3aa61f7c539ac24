#include "world/areas/AreaEntityList.h"

#include "core/Thinker.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"

void AreaEntityList::Relocate(AreaEntity* record) {
  if (record->pOwner != nullptr) record->pOwner->pAreaEntity = record;
}

AreaEntity* AreaEntityList::Add(SEntity* entity, const SEntityType* type, BYTE kind) {
  AreaEntity* record = Grow();
  record->Init(entity, type, kind, m_pOwner);
  return record;
}

AreaEntity* AreaEntityList::AddCopy(const AreaEntity& record) {
  // The source may live in this very array: copy before it can move.
  const AreaEntity copy = record;
  AreaEntity* item = Grow();
  item->CopyFrom(copy, m_pOwner);
  return item;
}

int AreaEntityList::RemoveEntity(const SEntity* entity) {
  return RemoveWhere([entity](const AreaEntity& r) { return r.pOwner == entity; });
}

void AreaEntityList::CollideGround(AreaEntity& moving) {
  for (m_iCursor = m_iCount - 1; m_iCursor >= 0; --m_iCursor) {
    AreaEntity& r = m_pItems[m_iCursor];
    if (&r == &moving || r.pOwner == nullptr) continue;
    const float dx = moving.Position[0] - r.Position[0];
    const float dy = moving.Position[1] - r.Position[1];
    if (RoughBitSqrt(dx * dx + dy * dy) - moving.Radius - r.Radius >= 0.0f) continue;
    if (r.pOwner->fpCenterPos.z + 2.0f < moving.fHeight) continue;
    moving.Collide(&r, nullptr);
  }
}

void AreaEntityList::CollideResting(AreaEntity& moving) {
  for (m_iCursor = m_iCount - 1; m_iCursor >= 0; --m_iCursor) {
    AreaEntity& r = m_pItems[m_iCursor];
    if (&r == &moving || r.ucState != ePhysicsIdle) continue;
    if (r.pOwner != nullptr && r.pOwner->Id.kind == 1) continue;
    const float dx = moving.Position[0] - r.Position[0];
    const float dy = moving.Position[1] - r.Position[1];
    if (RoughBitSqrt(dx * dx + dy * dy) - moving.Radius - r.Radius < 0.0f) r.Collide(&moving, nullptr);
  }
}

int AreaEntityList::Think() {
  // The records' own movement steps come with the movers; until then a
  // list reports the records that have a step due, so that its area stays
  // awake while any of them does.
  const DWORD frame = XxxGetGameServerFrame();
  int stepped = 0;
  for (m_iCursor = m_iCount - 1; m_iCursor >= 0; --m_iCursor) {
    const AreaEntity& r = m_pItems[m_iCursor];
    if (r.ucKind == kAreaRecordPhysics) {
      if (r.ucState == ePhysicsMove) ++stepped;
      continue;
    }
    if (r.dwLastStepFrame == frame && frame != 0) {
      ++stepped;
      continue;
    }
    if (r.ucState == eAction || r.ucState == eMovingBack || r.ucState == ePassiveMoving) ++stepped;
  }
  return stepped;
}
