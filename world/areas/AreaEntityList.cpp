#include "world/areas/AreaEntityList.h"

#include "core/thinkers/Thinker.h"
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
  // A local index: the sweep runs inside the steps of another list's walk,
  // which may be this list's (a body against the physics list).
  for (int i = m_iCount - 1; i >= 0; --i) {
    if (i >= m_iCount) continue;
    AreaEntity& r = m_pItems[i];
    if (&r == &moving || r.pOwner == nullptr) continue;
    const float dx = moving.Position[0] - r.Position[0];
    const float dy = moving.Position[1] - r.Position[1];
    if (RoughBitSqrt(dx * dx + dy * dy) - moving.Radius - r.Radius >= 0.0f) continue;
    if (r.pOwner->fpCenterPos.z + 2.0f < moving.fHeight) continue;
    moving.Collide(&r, nullptr);
  }
}

void AreaEntityList::CollideResting(AreaEntity& moving) {
  for (int i = m_iCount - 1; i >= 0; --i) {
    if (i >= m_iCount) continue;
    AreaEntity& r = m_pItems[i];
    if (&r == &moving || r.ucState != ePhysicsIdle) continue;
    if (r.pOwner != nullptr && r.pOwner->Id.kind == 1) continue;
    const float dx = moving.Position[0] - r.Position[0];
    const float dy = moving.Position[1] - r.Position[1];
    if (RoughBitSqrt(dx * dx + dy * dy) - moving.Radius - r.Radius < 0.0f) r.Collide(&moving, nullptr);
  }
}

int AreaEntityList::Think() {
  const DWORD frame = XxxGetGameServerFrame();
  int stepped = 0;
  for (m_iCursor = m_iCount - 1; m_iCursor >= 0; --m_iCursor) {
    if (m_iCursor >= m_iCount) continue;
    AreaEntity& r = m_pItems[m_iCursor];
    if (r.ucKind == kAreaRecordPhysics) {
      if (r.ucState != ePhysicsMove) continue;
      ++stepped;
      r.MovePhysics();
      continue;
    }
    // A record that already moved this frame (it came from another area)
    // counts without a second step.
    if (r.dwLastStepFrame == frame && frame != 0) {
      ++stepped;
      continue;
    }
    if (r.ucState == eAction || r.ucState == eMovingBack) {
      ++stepped;
      r.Move();
    } else if (r.ucState == ePassiveMoving) {
      ++stepped;
      if (r.ucKind == kAreaRecordAir) r.MovePassiveAir();
      else r.MovePassiveGround();
    }
  }
  return stepped;
}
