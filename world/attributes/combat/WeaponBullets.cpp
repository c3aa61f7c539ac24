/*
 * Ties a weapon to its target through pressure added to that entity, and keeps a set of
 * projectiles made ahead of the shot. Attach leaves in afPressure what it added and Detach
 * subtracts those stored values, so the two must stay paired around a change of target. On the
 * bullet side, the shell's types become waiting entities; Fire launches the live ones through the
 * Self-destruct controller, forgets them and makes the next set. Both structs reach the holder and
 * shell through the weapon pointer that Init stores, so Init has to come first.
 */
#include "world/attributes/combat/WeaponBullets.h"

#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/server/GameServer.h"
#include "spells/damage/StandardHpModify.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/combat/SelfDestruct.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/math/WorldStream.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

// Zeroes the pressure without subtracting it from an entity, so a link that still holds a live
// target needs Detach first.
void WeaponTargetLink::Init(const WeaponShell& shell, CWeapon* weapon) {
  pWeapon = weapon;
  abBytes[0] = shell.Targeting.cFlags;
  abBytes[1] = 1;
  abBytes[2] = 0;
  afValues[0] = shell.Targeting.fpModifyX;
  afValues[1] = shell.Targeting.fpModifyZ;
  afValues[2] = shell.Targeting.fpModifyY;
  for (float& value : afPressure) value = 0.0f;
  target.Clear();
}

// The order matters: Detach finds the old entity through the target field, and Attach computes
// against the new one there.
void WeaponTargetLink::SetLinkTarget(const Complexid& newTarget) {
  Detach();
  target = newTarget;
  if (target.IsLiveEntity()) Attach(target.GetEntity());
}

void WeaponTargetLink::Attach(SEntity* entity) {
  if (entity == nullptr) return;
  Compute();
  for (int i = 0; i < 4; ++i) entity->afMotion[kPressureAccumulator[i]] += afPressure[i];
  if (pWeapon != nullptr && pWeapon->m_pHolder != nullptr) entity->ListB.AddEntity(pWeapon->m_pHolder);
}

void WeaponTargetLink::Detach() {
  if (!target.IsLiveEntity()) return;
  SEntity* entity = target.GetEntity();
  if (entity == nullptr) return;
  // Subtracts the stored amounts instead of computing again; a chain result that changed meanwhile
  // would leave a remainder in the accumulators.
  for (int i = 0; i < 4; ++i) entity->afMotion[kPressureAccumulator[i]] -= afPressure[i];
  if (pWeapon != nullptr && pWeapon->m_pHolder != nullptr) entity->ListB.RemoveEntity(pWeapon->m_pHolder);
  for (float& value : afPressure) value = 0.0f;
}

void WeaponTargetLink::Compute() {
  for (float& value : afPressure) value = 0.0f;
  if (pWeapon == nullptr) return;
  const int index = pWeapon->IsMovingMelee() ? 0 : 1;
  if (abBytes[1] != 0 && pWeapon->m_pShell != nullptr) {
    SActionChainResult result;
    RunActionChainMode2(&result, pWeapon->m_pHolder, target.GetEntity(), kActionKindHit,
                        pWeapon->m_pShell->Shot.pTgAC_TargetAction.pChain, 0);
    afPressure[index] = result.fB;
  }
  // For a ranged weapon, a result of 6 with multiplier 3 stores 18 in afPressure[1], which Attach
  // adds to afMotion[3].
  if (abBytes[2] != 0) afPressure[index] *= static_cast<float>(abBytes[2]);
}

// The pressure is saved so that a Detach after loading can subtract it; loading itself attaches
// nothing.
void WeaponTargetLink::Serialize(CWorldStream& stream) {
  for (BYTE& b : abBytes) stream.SerializeU8(b);
  for (float& value : afValues) stream.SerializeFloat(value);
  for (float& value : afPressure) stream.SerializeFloat(value);
  target.Serialize(stream);
}

namespace {

// The live bullets of the list in order, up to its first stale entry.
std::vector<SEntity*> WeaponBulletsLive(const CEntityList& list) {
  // Collecting the pointers first lets the callers empty the list and still work through the
  // bullets.
  std::vector<SEntity*> live;
  for (CEntityListNode* node = list.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
    SEntity* bullet = node->m_Id.Resolve();
    if (bullet == nullptr) break;
    live.push_back(bullet);
  }
  return live;
}

}  // namespace

WeaponBullets::~WeaponBullets() {
  const std::vector<SEntity*> waiting = WeaponBulletsLive(Bullets);
  Bullets.Clear();
  for (SEntity* bullet : waiting)
    if (g_pCADie != nullptr) g_pCADie->Remove(bullet, 0);
}

void WeaponBullets::Init(const WeaponShell& shell, CWeapon* weapon) {
  pWeapon = weapon;
  awTypes.clear();
  for (const SBulletItem& item : shell.Shot.bullets)
    if (!item.etiBulletType.IsNone() && item.etiBulletType.index > 0)
      awTypes.push_back(static_cast<WORD>(item.etiBulletType.index));
  Reload();
}

SEntity* WeaponBullets::CreateBullet(int i) {
  if (pWeapon == nullptr || pWeapon->m_pHolder == nullptr || g_pEntityManager == nullptr || i < 0 ||
      i >= static_cast<int>(awTypes.size()))
    return nullptr;
  SEntity* holder = pWeapon->m_pHolder;
  SEntity* map = holder->mpPos.eidMap.Resolve();
  if (map == nullptr) return nullptr;
  SEntity* bullet = g_pEntityManager->NewEntityOf(map, awTypes[static_cast<std::size_t>(i)], holder->Owner);
  if (bullet == nullptr) return nullptr;
  bullet->fpCenterPos = holder->fpCenterPos;
  bullet->dwFlags2 |= kBulletWaiting;
  return bullet;
}

void WeaponBullets::Reload() {
  if (awTypes.empty()) return;
  Bullets.Clear();
  // A bullet that cannot be made is skipped, so the set may be smaller than awTypes.
  for (int i = 0; i < static_cast<int>(awTypes.size()); ++i)
    if (SEntity* bullet = CreateBullet(i)) Bullets.AddEntity(bullet);
}

void WeaponBullets::ResetShotCounters() {
  adwShotCounters[0] = 0;
  adwShotCounters[1] = 0;
  dwFirePoint = 0;
}

void WeaponBullets::Fire(const Complexid& target) {
  // The frame stamp and the count happen even when the weapon has no bullets to launch.
  if (pWeapon != nullptr && g_pGameServer != nullptr)
    pWeapon->m_dwLaunchFrame = static_cast<DWORD>(g_pGameServer->m_iServerFrame);
  ++adwShotCounters[0];
  SEntity* shooter = pWeapon != nullptr ? pWeapon->m_pHolder : nullptr;
  if (shooter == nullptr) return;
  _TgActElement* effect = pWeapon->m_pShell != nullptr ? pWeapon->m_pShell->Shot.pTgAC_TargetAction.pChain : nullptr;
  const SEntity* victim = target.IsLiveEntity() ? target.GetEntity() : nullptr;
  // The height must be exceeded: with the shooter at 2.5, a victim at 4.0 takes the full amounts
  // and one at 4.1 the reduced ones.
  const bool uphill = victim != nullptr && victim->ucLayer == 0 && shooter->ucLayer == 0 &&
                      victim->fpCenterPos.z - shooter->fpCenterPos.z > kBulletUphillHeight;
  for (SEntity* bullet : WeaponBulletsLive(Bullets)) {
    // The bullet was made at an earlier reload, and the holder's owner may have changed since.
    bullet->Owner = shooter->Owner;
    bullet->BoreTime = g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iTotalGameTime) : 0;
    bullet->LastId = shooter->Id;
    bullet->dwFlags2 &= ~kBulletWaiting;
    // The bullet leaves from the shooter's centre.
    Vec3 start = shooter->fpCenterPos;
    // Subtracting the bullet's own centre offset puts its centre, not its origin, on the
    // shooter's.
    if (const COnWorldAttribute* data = GetOnWorld(bullet)) {
      start.x -= data->m_fCenterOffsetX;
      start.y -= data->m_fCenterOffsetY;
    }
    CAOnWorld::RelocateEntity(bullet, start, GetEntityWorld(shooter));
    if (g_pCASelfDestruct != nullptr)
      g_pCASelfDestruct->Launch(bullet, target, 1, 0, effect, shooter, pWeapon->m_ucLayerFlags);
    RunChainFirstHook(effect);
    // Comes after Launch because the penalty looks up the chain that the controller holds for this
    // bullet.
    if (uphill) ApplyUphillPenalty(bullet);
  }
  // Launched bullets must leave the list, or the next shot would launch them again and the
  // destructor would remove them in flight.
  Bullets.Clear();
  Reload();
}

void WeaponBullets::ApplyUphillPenalty(const SEntity* bullet) {
  if (g_pCASelfDestruct == nullptr) return;
  auto* element = dynamic_cast<_TAE_StandardHpModify*>(
      FindActionElement(g_pCASelfDestruct->GetActionChain(bullet), kStandardHpModifyClass));
  if (element == nullptr || element->m_dwDamageType < 1 || element->m_dwDamageType > 3) return;
  element->ScaleAmounts(kBulletUphillFactor);
}

// The fire point, types and waiting bullets are not part of the record.
void WeaponBullets::Serialize(CWorldStream& stream) {
  stream.SerializeU32(dwWord);
  stream.SerializeU32(dwFirePointCount);
  stream.SerializeU32(adwShotCounters[0]);
  stream.SerializeU32(adwShotCounters[1]);
  stream.SerializeU32(dwLastCounter);
}
