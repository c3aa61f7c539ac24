// The answers the command card asks of the controllers: the weapons, build
// and production lists an entity offers, the state of its production, the
// room of a host and the reach of a weapon.
#include <algorithm>

#include "chess/ChessComponent.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/production/ProduceController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {

// The availability word of a type that its owner may not make.
constexpr DWORD kTypeStateForbidden = 2;
// The produce shell's flag of a producer that resurrects.
constexpr BYTE kProduceShellResurrects = 0x01;

// Gives a pointer into the part's own table, not a copy, so it is good only while that table stays
// unchanged. If a product is listed twice, the first entry wins.
const SProducible* CardProducibleEntry(const ProducePart* part, const SEntityTypeRef& product) {
  if (part == nullptr) return nullptr;
  for (const SProducible& entry : part->m_Table)
    if (entry.product == product) return &entry;
  return nullptr;
}

}  // namespace

// Counts the weapons the type lists, whatever the entity carries at present. -1 means the type has
// no attack shell, while 0 means it has one with an empty list.
LONG CAAttack::GetShellWeaponCount(const SEntity* entity) {
  const SEntityType* type = entity != nullptr ? entity->pType : nullptr;
  if (type == nullptr || !type->AttackShell) return -1;
  return static_cast<LONG>(type->AttackShell->weapons.size());
}

// Counts the slots of this entity's own attack part; unlike the count from the shell, a missing
// part gives 0 here.
LONG CAAttack::GetWeaponSlotCount(const SEntity* entity) {
  const CAttackPart* part = GetAttackPart(entity);
  return part != nullptr ? static_cast<LONG>(part->m_apWeapons.size()) : 0;
}

bool CWeapon::CanReach(const Complexid& target) const {
  if (!target.IsValid() || m_pHolder == nullptr) return false;
  const float distance = CAAttack::GetDistanceToTarget(m_pHolder, target);
  // The near end belongs to the range and the far end does not: with a minimum of 2 and a range of
  // 8, a target at 2 is reached and one at 8 is not.
  return distance >= GetMinimumRange() && distance < GetRange();
}

bool CWeapon::IsUnavailable() const {
  // While a chess game runs no weapon is offered from the command card.
  return g_AXChess.IsActive() || IsDisabled();
}

int CABuild::GetBuildItemCount(const SEntity* entity) const {
  const CBuildPart* part = GetBuildPart(entity);
  const BuildShell* shell = part != nullptr ? part->GetShell() : nullptr;
  return shell != nullptr ? static_cast<int>(shell->buildableTypes.size()) : 0;
}

// The entry stays the shell's property. The test for a negative index must come before the cast,
// which would turn -1 into a huge unsigned number.
const SBuildableType* CABuild::GetBuildEntry(const SEntity* entity, int index) const {
  const CBuildPart* part = GetBuildPart(entity);
  const BuildShell* shell = part != nullptr ? part->GetShell() : nullptr;
  if (shell == nullptr || index < 0 || static_cast<std::size_t>(index) >= shell->buildableTypes.size()) return nullptr;
  return &shell->buildableTypes[static_cast<std::size_t>(index)];
}

bool CABuild::IsTypeAllowed(const SEntityType* type, BYTE owner) {
  // While a chess game runs nothing is built from the command card.
  if (type == nullptr || g_AXChess.IsActive()) return false;
  // An owner beyond the player slots has no record to look up, so nothing is forbidden to it; the
  // test also keeps the array access below in bounds.
  if (owner >= kPlayerSlotCount) return true;
  const std::vector<DWORD>& states = g_aPlayerRecords[owner].adwTypeState;
  const std::size_t index = static_cast<std::size_t>(type->etiIndex.index);
  // Only the forbidden word refuses a type. A type past the end of the owner's list has no word
  // and counts as allowed.
  return index >= states.size() || states[index] != kTypeStateForbidden;
}

bool CAProduce::IsResurrector(const SEntity* producer) const {
  const SEntityType* type = producer != nullptr ? producer->pType : nullptr;
  return type != nullptr && type->ProduceShell && (type->ProduceShell->cFlags & kProduceShellResurrects) != 0;
}

bool CAProduce::IsLimited(const SEntity* producer) const {
  const ProducePart* part = GetProducePart(producer);
  return part != nullptr && part->m_bStockMode != 0;
}

// Gives the entry's current stock. 0 can mean an unlimited producer, an unlisted product or an
// empty stock, so ask IsLimited first where the difference matters.
LONG CAProduce::GetEntryFirstCounter(const SEntity* producer, const SEntityTypeRef& product) const {
  if (!IsLimited(producer)) return 0;
  const SProducible* entry = CardProducibleEntry(GetProducePart(producer), product);
  return entry != nullptr ? entry->iStock : 0;
}

// The upper limit belonging to the first counter, with the same three meanings of 0.
LONG CAProduce::GetEntrySecondCounter(const SEntity* producer, const SEntityTypeRef& product) const {
  if (!IsLimited(producer)) return 0;
  const SProducible* entry = CardProducibleEntry(GetProducePart(producer), product);
  return entry != nullptr ? entry->iMaxStock : 0;
}

// An item that is done but still in the running list can no longer be cancelled.
bool CAProduce::IsCurrentCancellable(const SEntity* producer) const {
  const ProduceItem* item = GetCurrentItem(producer);
  return item != nullptr && item->bDone == 0;
}

bool CAProduce::HasHeadroomFor(const SEntity* producer, const SEntityType* product) const {
  return producer != nullptr && HasHeadroom(producer->Owner, product);
}

// Counts waiting items only; the one GetCurrentItem returns is not included.
DWORD CAProduce::GetQueueLength(const SEntity* producer) const {
  const ProducePart* part = GetProducePart(producer);
  return part != nullptr ? static_cast<DWORD>(part->GetWaitingCount()) : 0;
}

// The count is tested before item 0 is fetched, so an idle producer gives null.
ProduceItem* CAProduce::GetCurrentItem(const SEntity* producer) const {
  const ProducePart* part = GetProducePart(producer);
  return part != nullptr && part->GetRunningCount() > 0 ? part->GetRunningItem(0) : nullptr;
}

float CAOnGarrison::GetFreeRoom(const SEntity* host) const { return GetFreeSpaceFloat(host); }

LONG CAOnGarrison::GetFreePlaces(const SEntity* host) const {
  const GarrisonHostPart* part = GetHostPart(host);
  if (part == nullptr) return 0;
  // Entities still on their way take up places too: with a capacity of 10, 6 inside and 3 coming,
  // 1 place is free. With 5 coming the sum is -1, which is answered as 0.
  const LONG free = static_cast<LONG>(part->m_ucCapacity) - part->m_Garrisoner.GetCount() - part->m_Coming.GetCount();
  return std::max<LONG>(free, 0);
}
