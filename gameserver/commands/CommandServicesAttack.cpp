// The attack entries of the commands' services: the Attack controller
// answers them, the Die controller kills (neutrally while one is missing).
#include "gameserver/commands/CommandServices.h"

#include "gamedata/entities/WeaponShell.h"
#include "spells/area/MultiCaster.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityVisibility.h"

namespace {

// The entity's weapon of the id; id 0 names its weapon for any target (the
// primary one).
CWeapon* CmdSvcAttackWeapon(SEntity* entity, DWORD weaponId) {
  if (entity == nullptr) return nullptr;
  return weaponId == 0 ? CAAttack::GetPrimaryWeapon(entity) : CAAttack::FindWeapon(entity, weaponId);
}

}  // namespace

bool ICommandServices::HasAttackTarget(SEntity* entity) {
  return g_pCAAttack != nullptr && entity != nullptr && CAAttack::HasTarget(entity);
}

void ICommandServices::ClearAttackTarget(SEntity* entity) {
  if (g_pCAAttack != nullptr && entity != nullptr) CAAttack::StopAttack(entity);
}

bool ICommandServices::FindWeapon(SEntity* entity, DWORD weaponId, SCmdWeapon* weapon) {
  if (g_pCAAttack == nullptr) return false;
  CWeapon* found = CmdSvcAttackWeapon(entity, weaponId);
  if (found == nullptr) return false;
  if (weapon != nullptr) {
    weapon->dwId = weaponId;
    weapon->dwFlags = found->m_dwFlags;
    weapon->bCanFire = found->CanFire();
    weapon->bReady = found->IsReady();
    weapon->fRange = found->GetRange();
  }
  return true;
}

DWORD ICommandServices::GetPresentWeaponId(SEntity* entity) {
  if (g_pCAAttack == nullptr || entity == nullptr) return 0;
  const LONG id = CAAttack::GetCurrentWeaponShellId(entity);
  return id < 0 ? 0 : static_cast<DWORD>(id);
}

bool ICommandServices::StartAttack(SEntity* entity, const Complexid& target, DWORD weaponId, BYTE param, BYTE mode,
                                   BYTE player, DWORD playerUid, void* entityData) {
  if (g_pCAAttack == nullptr || entity == nullptr) return false;
  CWeapon* weapon = nullptr;
  if (weaponId != 0) {
    weapon = CAAttack::FindWeapon(entity, weaponId);
    if (weapon == nullptr) return false;
  }
  const DWORD value[2] = {player, playerUid};
  return g_pCAAttack->StartAttack(entity, target, weapon, param, mode, value, static_cast<CAttackPath*>(entityData));
}

DWORD ICommandServices::GetWeaponTypeId(SEntity* entity, int index) {
  if (g_pCAAttack == nullptr || entity == nullptr || index < 0 || index > 255) return 0;
  const LONG id = CAAttack::GetWeaponTypeId(entity, static_cast<BYTE>(index));
  return id < 0 ? 0 : static_cast<DWORD>(id);
}

bool ICommandServices::CanInfluenceTarget(SEntity* entity, DWORD weaponId, const Complexid& target) {
  // Without the controller nothing is refused here (the start refuses).
  if (g_pCAAttack == nullptr) return true;
  CWeapon* weapon = CmdSvcAttackWeapon(entity, weaponId);
  return weapon != nullptr && weapon->CanInfluenceTgt(&target);
}

bool ICommandServices::IsWeaponIndexReady(SEntity* entity, int index) {
  if (g_pCAAttack == nullptr || entity == nullptr || index < 0 || index > 255) return false;
  const CWeapon* weapon = CAAttack::GetWeapon(entity, static_cast<BYTE>(index));
  return weapon != nullptr && weapon->IsReady();
}

bool ICommandServices::ChooseWeaponTarget(SEntity* entity, DWORD weaponId, bool ownRule, float range,
                                          Complexid* target) {
  if (g_pCAAttack == nullptr) return false;
  CWeapon* weapon = CmdSvcAttackWeapon(entity, weaponId);
  if (weapon == nullptr) return false;
  SEntity* found = ownRule ? g_pCAAttack->FindTargetHittingMost(entity, weapon, nullptr)
                           : g_pCAAttack->FindTargetNearEnemyCentre(entity, range, weapon);
  if (found == nullptr) return false;
  if (target != nullptr) ComplexidInitFromEntity(*target, found);
  return true;
}

bool ICommandServices::GetTypeWeaponAt(const SEntityType* type, int index, SCmdWeapon* weapon) {
  // Index 254 stands for no weapon; the type's list is read without a
  // controller as well (the shells belong to the game data).
  if (type == nullptr || index < 0 || index >= kAttackNoWeapon) return false;
  const WeaponShell* shell = CAAttack::GetShellWeapon(type, static_cast<BYTE>(index));
  if (shell == nullptr) return false;
  if (weapon != nullptr) {
    // A type's weapon is no entity's weapon: it neither fires nor is ready.
    *weapon = SCmdWeapon{};
    weapon->dwId = shell->dwUniqueId;
    weapon->dwFlags = shell->dwFlags;
    weapon->fRange = shell->fRange * 2.0f;
    // A spell's power is the mana it costs.
    weapon->fPower = shell->fMana;
  }
  return true;
}

void ICommandServices::AddCooperativeCast(SEntity* caster, const CEntityRefArray& group, const SCoopCast& cast,
                                          bool leader) {
  if (caster == nullptr) return;
  std::vector<EntityId> ids;
  for (int i = 0; i < group.GetCount(); ++i) ids.push_back(NEntityRefs::ToId(group[i]));
  // The weapon's power is each caster's start mana, the cast's number the
  // mana of every later run; a cast by order costs no resources.
  const float costs[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  JoinCooperativeCast(caster, ids, cast.ucMode, cast.fPower, cast.fNumber, costs, leader);
}

bool ICommandServices::IsVisibleTo(BYTE player, SEntity* target) { return IsEntityVisibleToPlayer(target, player); }

void ICommandServices::SetAutoCast(SEntity* entity, DWORD weaponId, bool on) {
  if (g_pCAAttack != nullptr && entity != nullptr) CAAttack::SetWeaponSwitch(entity, weaponId, on ? 1 : 0);
}

void ICommandServices::SetAggression(SEntity* entity, BYTE level) {
  if (g_pCAAttack != nullptr && entity != nullptr) CAAttack::SetFireSetting(entity, level);
}

bool ICommandServices::SetTargetingMode(SEntity* entity, BYTE weaponId, BYTE mode, BYTE modeParam) {
  // The weapon keeps no mode parameter: only the mode is stored.
  (void)modeParam;
  if (g_pCAAttack == nullptr || entity == nullptr) return false;
  CWeapon* weapon = CAAttack::GetWeapon(entity, weaponId);
  if (weapon == nullptr) return false;
  weapon->m_ucFireSetting = mode;
  return true;
}

void ICommandServices::Kill(SEntity* entity, SEntity* killer, BYTE player, BYTE deathKind) {
  // No flags: the entity's protection holds.
  if (g_pCADie != nullptr && entity != nullptr) g_pCADie->Kill(entity, deathKind, 0, killer, player);
}
