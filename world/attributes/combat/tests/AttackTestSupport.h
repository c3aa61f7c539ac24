// The attack tests' game: the attribute tests' world with every player's
// archers, soldiers and towers armed with weapon shells made here, units
// placed on the world grid, and every entity visible to every player.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/grid/MapGrid.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/Weapon.h"
#include "world/areas/AreaGameHooks.h"
#include "world/attributes/control/tests/ActionTestElements.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ShapeTableFixture.h"

// Sets the target's hit points to 0 and reports a hit of 5.
class CAttackTestKill : public _TgActElement {
 public:
  CAttackTestKill() = default;
  CAttackTestKill(const CAttackTestKill&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CAttackTestKill, "_TgActElement")
  DWORD Execute(SActionContext* context) override {
    if (SEntity* target = GetContextTarget(context)) target->fHp = 0.0f;
    context->fTotalA = 5.0f;
    return 0;
  }
};

// Takes 7 hit points from the target and reports it.
class CAttackTestHit : public _TgActElement {
 public:
  CAttackTestHit() = default;
  CAttackTestHit(const CAttackTestHit&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CAttackTestHit, "_TgActElement")
  DWORD Execute(SActionContext* context) override {
    SEntity* target = GetContextTarget(context);
    if (target != nullptr && context->dwMode == 1) target->AddHp(-7.0f);
    context->fTotalA = 7.0f;
    return 0;
  }
};

inline _TgActionChain* AttackTestChain(_TgActElement* element) {
  auto* chain = XxxNewStruct<_TgActionChain>(0);
  chain->AddElement(element);
  return chain;
}

class CAttackTestGame {
 public:
  CAttackTestGame() {
    EnsureShapeTable();
    InstallGameMapSide();
    // Units asked to make room get passive moves as in a started game.
    InstallAreaGameHooks();
    m_lVisibility = g_lVisibilityMode;
    g_lVisibilityMode = kVisibilityModeAllVisible;
    w.Main()->MakeCurrent();
    w.SetFrame(1);
    // Weapons are ready from the start.
    w.Server()->m_iGameTime = 5000;
    // Units walk.
    for (WORD type : {TT_SOLDIER, TT_ARCHER}) {
      for (int player = 0; player < kTestPlayerCount; ++player) {
        for (SEntityType* t : {GetPlayerEntityType(type, player), &w.World().Type(type)}) {
          if (t == nullptr || t->MoveShell == nullptr) continue;
          t->MoveShell->fPathUnitPerFrame = 0.5f;
        }
      }
    }
    // The test players are each other's enemies.
    for (int a = 0; a < kTestPlayerCount; ++a)
      for (int b = 0; b < kTestPlayerCount; ++b)
        g_aPlayerRecords[a].aucRelations[b] = a == b ? kRelationAlly : kRelationEnemy;
  }
  ~CAttackTestGame() {
    g_lVisibilityMode = m_lVisibility;
    RemoveAreaGameHooks();
    RemoveGameMapSide();
  }
  CAttackTestGame(const CAttackTestGame&) = delete;
  CAttackTestGame& operator=(const CAttackTestGame&) = delete;

  // A weapon shell kept by the game: range 2 x range, instant hits of the
  // chain (a hit of 7 without one), ground and air layers.
  WeaponShell* Shell(DWORD id, float range, DWORD flags = 0x1, _TgActElement* hit = nullptr) {
    m_Shells.push_back(std::make_unique<WeaponShell>());
    WeaponShell* shell = m_Shells.back().get();
    shell->dwUniqueId = id;
    shell->fRange = range;
    shell->dwFlags = flags | kWeaponInstantHit;
    shell->cBreakMedia = 0x03;
    shell->cThreatType = 1;
    shell->fShotAngle = 180.0f;
    shell->cAutoTargetType = 1;
    shell->fReloadTime = 1000.0f;
    shell->fAttackTime = 800.0f;
    shell->Shot.pTgAC_TargetAction.pChain =
        AttackTestChain(hit != nullptr ? hit : NewTestElement<CAttackTestHit>());
    return shell;
  }
  // Every player's type carries these weapons (set before placing).
  void Arm(WORD type, std::initializer_list<WeaponShell*> weapons) {
    for (int player = 0; player < kTestPlayerCount; ++player) {
      for (SEntityType* t : {GetPlayerEntityType(type, player), &w.World().Type(type)}) {
        if (t == nullptr || t->AttackShell == nullptr) continue;
        t->AttackShell->weapons.clear();
        for (WeaponShell* shell : weapons) {
          t->AttackShell->weapons.emplace_back();
          t->AttackShell->weapons.back().pWeapon = shell;
        }
      }
    }
  }
  // A unit placed on the world grid at the cell.
  SEntity* Place(WORD type, SHORT x, SHORT y, BYTE owner) {
    const CellPos cell{x, y, 0};
    return w.World().Manager().CreateEntityAt(1, w.World().MapEntity(), cell, type, owner, nullptr, 0, nullptr, 0.0f);
  }
  Complexid Target(const SEntity* entity) {
    Complexid target;
    target.AssignEntity(entity);
    return target;
  }

  // The shells outlive the world's entities and their weapons.
  std::deque<std::unique_ptr<WeaponShell>> m_Shells;
  CAttributeTestWorld w;

 private:
  LONG m_lVisibility = 0;
};
