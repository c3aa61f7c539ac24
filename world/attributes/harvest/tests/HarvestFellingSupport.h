// The felling tests' axe and types: workers carry an axe whose blow takes 7
// hit points through the game's damage (so that the last blow kills with
// the worker as the killer), and trees stand with hit points and fall.
#pragma once

#include <memory>

#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "world/attributes/combat/Damage.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/tests/ActionTestElements.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/tests/TestWorld.h"

// An axe blow: 7 hit points off the target through the game's damage.
class CHarvestFellingChop : public _TgActElement {
 public:
  CHarvestFellingChop() = default;
  CHarvestFellingChop(const CHarvestFellingChop&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CHarvestFellingChop, "_TgActElement")
  DWORD Execute(SActionContext* context) override {
    DealDamage(GetContextCaster(context), GetContextTarget(context), 0, 7.0f, kDamageHurt, context, 0, 0, 0);
    return 0;
  }
};

// The values of a felling world: the workers' walk, load and work time, the
// trees' hit points, wood and fall.
struct SHarvestFellingValues {
  float fWalk = 0.5f;
  float fCapacity = 10.0f;
  float fWorkTime = kHarvestRateFactor / 2.0f;
  float fTreeHp = 21.0f;
  float fTreeWood = 100.0f;
  DWORD dwFallMs = 300;
};

// An axe of range 1.5 that strikes every half second.
inline void MakeHarvestFellingAxe(WeaponShell& axe) {
  axe.dwUniqueId = 1103;
  axe.fRange = 1.5f;
  axe.dwFlags = 0x1 | kWeaponInstantHit;
  axe.cBreakMedia = 0x03;
  axe.cThreatType = 2;
  axe.fShotAngle = 180.0f;
  axe.cAutoTargetType = 1;
  axe.fReloadTime = 500.0f;
  axe.fAttackTime = 300.0f;
  axe.Shot.pTgAC_TargetAction.pChain = XxxNewStruct<_TgActionChain>(0);
  axe.Shot.pTgAC_TargetAction.pChain->AddElement(NewTestElement<CHarvestFellingChop>());
}

inline void PrepareHarvestFellingType(SEntityType& type, WORD index, WeaponShell* axe,
                                      const SHarvestFellingValues& values) {
  if (index == TT_WORKER) {
    type.MoveShell->fPathUnitPerFrame = values.fWalk;
    for (int k = 0; k < kHarvestKindCount; ++k) {
      type.HarvestShell->CarryableAmount[k] = values.fCapacity;
      type.HarvestShell->WorkTime[k] = values.fWorkTime;
    }
    if (!type.AttackShell) type.AttackShell = std::make_unique<AttackShell>();
    type.AttackShell->weapons.clear();
    type.AttackShell->weapons.emplace_back();
    type.AttackShell->weapons.back().pWeapon = axe;
  } else if (index == TT_TREE) {
    type.fP.Hp = type.fP.MaxHp = values.fTreeHp;
    type.OnHarvestShell->fResourceAmount = values.fTreeWood;
    type.OnHarvestShell->fHarvestSpeed = 4.0f;
    type.OnHarvestShell->cResourceType = kResourceKindWood;
    type.OnHarvestShell->cWorkSpace = 2;
    type.DieShell->dwDieDuration = values.dwFallMs;
  } else if (index == TT_SOLDIER && type.MoveShell) {
    type.MoveShell->fPathUnitPerFrame = values.fWalk;
  }
}

// The workers, trees, buildings and soldiers of the world and of every
// player's copy of the types.
inline void PrepareHarvestFellingTypes(CTestWorld& world, WeaponShell* axe, const SHarvestFellingValues& values) {
  for (WORD type : {TT_WORKER, TT_TREE, TT_BUILDING, TT_SOLDIER}) {
    for (int player = 0; player <= kEntityOwnerNeutral; ++player)
      if (SEntityType* t = GetPlayerEntityType(type, player)) PrepareHarvestFellingType(*t, type, axe, values);
    PrepareHarvestFellingType(world.Type(type), type, axe, values);
  }
}

// Trees of the world and of every player's copy stand without hit points:
// ready at once.
inline void MakeHarvestTreesReady(CTestWorld& world) {
  world.Type(TT_TREE).fP.Hp = 0.0f;
  for (int player = 0; player <= kEntityOwnerNeutral; ++player)
    if (SEntityType* t = GetPlayerEntityType(TT_TREE, player)) t->fP.Hp = 0.0f;
}
