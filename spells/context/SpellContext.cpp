/*
 * Answers what spell code asks of a context: who casts, what is targeted, where it stands and
 * which mode is running. A null context is accepted throughout and gives null, 0, false or a
 * default value. GetTargetEntity checks the target kind, and the centre, world and map position of
 * the target are built on it.
 */
#include "spells/context/SpellContext.h"

#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/SelfDestruct.h"
#include "world/entities/Entity.h"

SEntity* GetCaster(const SActionContext* context) { return GetContextCaster(context); }

SEntity* GetTargetEntity(const SActionContext* context) {
  if (context == nullptr) return nullptr;
  if (context->dwKind != kTargetKindEntity && context->dwKind != kTargetKindEntityToo) return nullptr;
  return GetContextTarget(context);
}

// Neither the kind nor the slot is checked, so this can be nonzero while GetTargetEntity answers
// null.
DWORD GetTargetAnchor(const SActionContext* context) { return context != nullptr ? context->dwTarget : 0; }

bool IsCarryingOut(const SActionContext* context) { return context != nullptr && context->dwMode == 1; }

void CountEstimate(SActionContext* context) {
  if (context == nullptr) return;
  // A chain run starts both totals at 0, so three calls with no other additions leave 3.0 in each.
  context->fTotalA += 1.0f;
  context->fTotalB += 1.0f;
}

bool IsTargetEntityKind1(const SActionContext* context) {
  return context != nullptr && context->dwKind == kTargetKindEntity;
}

bool IsTargetPositionKind(const SActionContext* context) {
  return context != nullptr && context->dwKind == kTargetKindPosition;
}

Vec3 GetTargetCenter(const SActionContext* context) {
  const SEntity* target = GetTargetEntity(context);
  return target != nullptr ? target->fpCenterPos : Vec3{0.0f, 0.0f, 0.0f};
}

void* GetTargetWorld(const SActionContext* context) {
  const SEntity* target = GetTargetEntity(context);
  return target != nullptr ? target->pWorldPlace : nullptr;
}

MapPos GetEntityMapPos(const SEntity* entity) {
  if (entity == nullptr) return MapPos{};
  // The stored position counts only while the entity has its map entry. Otherwise the target of
  // its self-destruct part is used if that has a nonzero map id, and last a cell worked out from
  // the float position.
  if (entity->apData[ED_ONMAP] != nullptr) return entity->mpPos;
  if (g_pCASelfDestruct != nullptr) {
    if (const SelfDestructPart* part = g_pCASelfDestruct->GetSelfDestructPart(entity)) {
      if (part->TargetPos.eidMap.wId != 0) return part->TargetPos;
    }
  }
  MapPos pos;
  pos.eidMap = entity->mpPos.eidMap;
  CellPosFromVec3(&pos.sp, entity->fpPos);
  pos.sp.level = 0;
  pos.FloatFromCell();
  return pos;
}

MapPos GetTargetMapPos(const SActionContext* context) { return GetEntityMapPos(GetTargetEntity(context)); }

SEntity* GetCasterParent(const SActionContext* context) {
  const SEntity* caster = GetCaster(context);
  return caster != nullptr ? caster->LastId.Resolve() : nullptr;
}

DWORD GetCasterAttackValue(const SActionContext* context) {
  if (const SEntity* target = GetTargetEntity(context); target != nullptr && g_pCASelfDestruct != nullptr) {
    // A part found on the target wins even if its ShooterValue is 0. Without one, the result is
    // the unique id of the entity the caster aims at, not a table slot.
    if (const SelfDestructPart* part = g_pCASelfDestruct->GetSelfDestructPart(target)) return part->ShooterValue;
  }
  const SEntity* caster = GetCaster(context);
  if (caster == nullptr) return 0;
  const SEntity* aimed = CAAttack::GetTargetEntity(caster);
  return aimed != nullptr ? aimed->Id.uqId : 0;
}

void SetContextResult(SActionContext* context, BYTE value) { SetResultByte(context, value); }

void StopChain(SActionContext* context) {
  if (context != nullptr) context->dwResultFlags |= kActionResultStopChain;
}
