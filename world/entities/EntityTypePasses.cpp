#include "world/entities/EntityTypePasses.h"

#include "gamedata/entities/EntityType.h"
#include "gameserver/server/ServerRules.h"
#include "world/entities/EntityTypes.h"

namespace {

// The weapon shell flag that a weapon's condition chain is to be run.
constexpr DWORD kWeaponConditionFlag = 0x10;
constexpr float kFreeProductionTime = 1.0f;

void DestroyCondition(SActionTreeRef& condition) {
  condition.ReleaseChain();
  condition.iIndex = 0;
}

}  // namespace

void ApplyServerRulesToEntityTypes() {
  const ServerRules& rules = g_ServerRules;
  for (WORD i = 1; i <= g_wEntityTypeCount; ++i) {
    SEntityType& type = g_pEntityTypes[i];
    if (rules.Get(ServerRules::NoTreeWeapons) && type.AttackShell)
      for (SAttackWeapon& weapon : type.AttackShell->weapons)
        if (weapon.pWeapon != nullptr) weapon.pWeapon->dwFlags &= ~kWeaponConditionFlag;
    if (OnBuildShell* build = type.OnBuildShell.get()) {
      if (rules.Get(ServerRules::NoTreeBuild)) DestroyCondition(build->pTgAC_Condition);
      if (rules.Get(ServerRules::NoCostBuild)) build->resources = SResourceValues();
    }
    if (OnProduceShell* produce = type.OnProduceShell.get()) {
      if (rules.Get(ServerRules::NoTreeProduce)) {
        produce->fBuildTime = kFreeProductionTime;
        DestroyCondition(produce->pTg_Condition);
      }
      if (rules.Get(ServerRules::NoCostProduce)) produce->resources = SResourceValues();
    }
  }
}
