// The answers the interface asks of the controllers about one entity:
// whether it takes orders, can attack, is a shelter or may be selected.
#include <cmath>

#include "gamedata/entities/EntityType.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/control/CommandChain.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/garrison/OnShelter.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityInfo.h"

// A missing garrison or move controller only skips its own test, but a missing command controller
// or queue is itself a refusal. A lock count of 0 lets orders in, and 1 or more keeps them out.
bool ACommand::RefusesOrders(const SEntity* entity) {
  if (entity == nullptr) return true;
  if (g_pCAGarrison != nullptr && !g_pCAGarrison->CanTakeOrders(entity)) return true;
  if (g_pCAMove != nullptr && g_pCAMove->IsPinned(entity)) return true;
  const CommandChainList* queue = g_pACommand != nullptr ? g_pACommand->GetQueue(entity) : nullptr;
  return queue == nullptr || queue->m_iLockCount > 0;
}

// The entity's own weapons are asked first; failing those, one occupant that may shoot and has a
// usable weapon is enough.
bool CAAttack::CanAttackNow(const SEntity* entity) {
  if (entity == nullptr || ACommand::RefusesOrders(entity)) return false;
  if (g_pCAOnBuild != nullptr && !g_pCAOnBuild->IsBuilt(entity)) return false;
  if (HasUsableWeapon(entity)) return true;
  if (g_pCAOnGarrison == nullptr) return false;
  const LONG count = g_pCAOnGarrison->GetOccupantCount(entity);
  for (LONG i = 0; i < count; ++i) {
    const SEntity* occupant = g_pCAOnGarrison->GetOccupant(entity, static_cast<int>(i));
    // The order test was made for the host alone. An occupant is not put through CanAttackNow,
    // since a unit inside a host refuses orders.
    if (occupant != nullptr && g_pCAOnGarrison->OccupantCanShoot(entity, occupant) && HasUsableWeapon(occupant))
      return true;
  }
  return false;
}

// The entity's own state is tested first, so CanAttackTarget is not reached with a null entity.
bool CAAttack::CanTarget(const SEntity* entity, const Complexid& target, CWeapon* weapon) {
  return CanAttackNow(entity) && CanAttackTarget(entity, target, weapon);
}

// Measured between the two positions on the ground plane, with height and radii left out: offsets
// of 3 and 4 give 5. A null entity, the entity itself and a target without a map position all give
// 0, so 0 does not prove contact.
float CAAttack::GetDistanceToTarget(const SEntity* entity, const Complexid& target) {
  if (entity == nullptr) return 0.0f;
  if (target.kind == Complexid::KIND_ENTITY && target.eid.SameEntity(entity->Id)) return 0.0f;
  MapPos pos;
  if (!target.GetMapPos(&pos)) return 0.0f;
  const float dx = pos.fp.x - entity->mpPos.fp.x;
  const float dy = pos.fp.y - entity->mpPos.fp.y;
  return std::sqrt(dx * dx + dy * dy);
}

bool CAOnShelter::IsShelter(const SEntity* entity) const {
  // An entity with a World pointer is a map entity and does not count as a shelter, whatever its
  // type's shell says.
  if (entity == nullptr || entity->apData[ED_WORLD] != nullptr || GetPart(entity) == nullptr) return false;
  return entity->pType != nullptr && entity->pType->OnShelterShell && entity->pType->OnShelterShell->wType != 0;
}

bool CAOnGarrison::HasHostField(const SEntity* host) const {
  const GarrisonHostPart* part = GetHostPart(host);
  return part != nullptr && part->m_ucCapacity > 0;
}

// One shared bit is enough: flags 0x2 asked with bits 0x6 answer true, and bits 0 answer false.
bool CAOnGarrison::HasFlag(const SEntity* host, DWORD bits) const {
  const GarrisonHostPart* part = GetHostPart(host);
  return part != nullptr && part->GetShell() != nullptr && (part->GetShell()->dwFlags & bits) != 0;
}

bool AOnDamage::IsInvulnerable(const SEntity* entity) {
  // The negated comparison makes a factor of 0, a negative one and NaN all count as invulnerable.
  // A null entity or one without a type does not.
  return entity != nullptr && entity->pType != nullptr && !(entity->pType->fDamageFactor > 0.0f);
}

bool IsEntitySelectable(SEntity* entity) { return g_EntityInfo.IsSelectable(entity); }

bool IsEntitySetAside(const SEntity* entity) {
  return entity != nullptr && g_pCAGarrison != nullptr && g_pCAGarrison->GetGarrisonedFlag(entity);
}
