/*
 * Keeps a weapon's pressure on its target and counts its shots. Attaching a link adds its pressure
 * to the target's accumulators and enters the weapon's holder in the target's list; detaching
 * takes both back, so the stored pressure must not change in between.
 */
#include "world/attributes/WeaponBullets.h"

#include "gamedata/WeaponShell.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/ActionChain.h"
#include "world/attributes/Weapon.h"
#include "world/entities/Entity.h"
#include "world/math/WorldStream.h"

void WeaponTargetLink::Init(const WeaponShell& shell, CWeapon* weapon) {
  pWeapon = weapon;
  abBytes[0] = shell.Targeting.cFlags;
  abBytes[1] = 1;
  abBytes[2] = 0;
  // The modifiers are stored in the order X, Z, Y.
  afValues[0] = shell.Targeting.fpModifyX;
  afValues[1] = shell.Targeting.fpModifyZ;
  afValues[2] = shell.Targeting.fpModifyY;
  for (float& value : afPressure) value = 0.0f;
  target.Clear();
}

void WeaponTargetLink::SetLinkTarget(const Complexid& newTarget) {
  // Detach finds the old entity through the target field, so it must run before that field is
  // overwritten.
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
  for (int i = 0; i < 4; ++i) entity->afMotion[kPressureAccumulator[i]] -= afPressure[i];
  if (pWeapon != nullptr && pWeapon->m_pHolder != nullptr) entity->ListB.RemoveEntity(pWeapon->m_pHolder);
  // Zeroed after the subtraction, so that the same pressure is not taken off twice.
  for (float& value : afPressure) value = 0.0f;
}

void WeaponTargetLink::Compute() {
  for (float& value : afPressure) value = 0.0f;
  if (pWeapon == nullptr) return;
  // A moving melee weapon uses slot 0, others slot 1; the remaining slots stay zero.
  const int index = pWeapon->IsMovingMelee() ? 0 : 1;
  if (abBytes[1] != 0 && pWeapon->m_pShell != nullptr) {
    SActionChainResult result;
    RunActionChainMode2(&result, pWeapon->m_pHolder, target.GetEntity(), kActionKindHit,
                        pWeapon->m_pShell->Shot.pTgAC_TargetAction.pChain, 0);
    afPressure[index] = result.fB;
  }
  // Zero means no scaling, not a factor of zero: a pressure of 2 becomes 6 with byte 3 and stays 2
  // with byte 0.
  if (abBytes[2] != 0) afPressure[index] *= static_cast<float>(abBytes[2]);
}

void WeaponTargetLink::Serialize(CWorldStream& stream) {
  for (BYTE& b : abBytes) stream.SerializeU8(b);
  for (float& value : afValues) stream.SerializeFloat(value);
  for (float& value : afPressure) stream.SerializeFloat(value);
  target.Serialize(stream);
}

void WeaponBullets::ResetShotCounters() {
  adwShotCounters[0] = 0;
  adwShotCounters[1] = 0;
  dwFirePoint = 0;
}

void WeaponBullets::Fire(const Complexid& /*target*/) {
  if (pWeapon != nullptr && g_pGameServer != nullptr)
    pWeapon->m_dwLaunchFrame = static_cast<DWORD>(g_pGameServer->m_iServerFrame);
  // The shot counts even when there is no weapon or server to stamp.
  ++adwShotCounters[0];
}

void WeaponBullets::Serialize(CWorldStream& stream) {
  stream.SerializeU32(dwWord);
  stream.SerializeU32(dwFirePointCount);
  stream.SerializeU32(adwShotCounters[0]);
  stream.SerializeU32(adwShotCounters[1]);
  stream.SerializeU32(dwLastCounter);
}
