// The entity types of the battle estimate's tests, benchmark and fuzz
// target, made in code and published as the global table while the fixture
// lives: a reference swordsman (unique id 12), a glider that flies and hits
// ground and air, a ranger that hits only air, a worker without weapon, a
// brute whose weapon has neither target bit, a knight in heavy armour and a
// catapult whose damage comes through an area call.
#pragma once

#include <memory>
#include <vector>

#include "ai/analysis/AIMilitaryPower.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/EntityType.h"
#include "spells/damage/StandardHpModify.h"
#include "spells/elements/CallElements.h"
#include "world/entities/EntityTypes.h"
#include "world/math/FastMath.h"

// The table indexes of the fixture's types.
enum EAIPowerType : int {
  eAIPowerSwordsman = 1,
  eAIPowerGlider,
  eAIPowerRanger,
  eAIPowerWorker,
  eAIPowerBrute,
  eAIPowerKnight,
  eAIPowerCatapult,
  kAIPowerTypeCount = eAIPowerCatapult
};

struct SAIPowerTypeRecipe {
  DWORD dwUniqueId;
  BYTE cTerrainIndex;
  float fMaxHp;
  bool bArmed;
  BYTE cBreakMedia;
  float fReload;
  float fAttack;
  DWORD dwKind;
  float fMin;
  float fMax;
  bool bAreaCall;
  float fArmour;
  float fImpression;
  float fCost0;
  float fCost1;
};

// Swordsman: hit 10, 10 per second. Glider: hit 6, 6 per second. Ranger:
// hit 10, 20 per second. Knight: hit 25, 12.5 per second. Catapult: hit 40,
// 20 per second.
inline constexpr SAIPowerTypeRecipe kAIPowerRecipes[kAIPowerTypeCount] = {
    {12, 0, 100.0f, true, 1, 500.0f, 500.0f, 1, 8.0f, 12.0f, false, 1.0f, 1.0f, 60.0f, 20.0f},
    {75880018, 1, 80.0f, true, 3, 400.0f, 600.0f, 2, 4.0f, 8.0f, false, 0.0f, 1.0f, 100.0f, 40.0f},
    {22, 0, 60.0f, true, 2, 250.0f, 250.0f, 2, 10.0f, 10.0f, false, 0.0f, 1.0f, 50.0f, 0.0f},
    {15, 0, 40.0f, false, 0, 0.0f, 0.0f, 0, 0.0f, 0.0f, false, 0.0f, 1.0f, 50.0f, 0.0f},
    {46, 0, 200.0f, true, 0, 500.0f, 500.0f, 0, 30.0f, 30.0f, false, 0.0f, 1.0f, 80.0f, 0.0f},
    {13, 0, 300.0f, true, 1, 1000.0f, 1000.0f, 0, 20.0f, 30.0f, false, 50.0f, 0.5f, 200.0f, 100.0f},
    {27, 0, 150.0f, true, 1, 1000.0f, 1000.0f, 3, 30.0f, 50.0f, true, 0.0f, 1.0f, 150.0f, 50.0f},
};

class CAIPowerTypes {
 public:
  CAIPowerTypes() {
    InitFastMathTables();
    m_Types.reserve(kAIPowerTypeCount + 1);
    m_Types.emplace_back();
    for (const SAIPowerTypeRecipe& recipe : kAIPowerRecipes) AddType(recipe);
    SetGlobalEntityTypes(m_Types.data(), static_cast<WORD>(kAIPowerTypeCount));
  }
  ~CAIPowerTypes() { SetGlobalEntityTypes(nullptr, 0); }
  CAIPowerTypes(const CAIPowerTypes&) = delete;
  CAIPowerTypes& operator=(const CAIPowerTypes&) = delete;

  SEntityType& Type(int index) { return m_Types[static_cast<std::size_t>(index)]; }
  WeaponShell& Weapon(int index) { return *m_Weapons[static_cast<std::size_t>(index)]; }
  // A record of the name with n units of each (type, n) pair.
  CAIMilitaryPower Record(const char* name, std::initializer_list<std::pair<int, LONG>> units) {
    CAIMilitaryPower power;
    power.Reset();
    power.SetName(name);
    for (const auto& [type, n] : units) power.AddEntityTypes(&Type(type), n);
    return power;
  }

 private:
  void AddType(const SAIPowerTypeRecipe& recipe) {
    SEntityType& type = m_Types.emplace_back();
    type.etiIndex.index = static_cast<WORD>(m_Types.size() - 1);
    type.etiIndex.dwUniqueId = recipe.dwUniqueId;
    type.cType = 1;
    type.cTerrainIndex = recipe.cTerrainIndex;
    type.fP.MaxHp = type.fP.Hp = recipe.fMaxHp;
    type.onDamage.SizeResistances(kAIPowerKinds);
    for (SDamageResistance& resistance : type.onDamage.resistances) {
      resistance.fArmour = recipe.fArmour;
      resistance.fImpression = recipe.fImpression;
    }
    type.OnProduceShell = std::make_unique<OnProduceShell>();
    type.OnProduceShell->resources.af[0] = recipe.fCost0;
    type.OnProduceShell->resources.af[1] = recipe.fCost1;
    auto weapon = std::make_unique<WeaponShell>();
    if (recipe.bArmed) {
      weapon->cBreakMedia = recipe.cBreakMedia;
      weapon->fReloadTime = recipe.fReload;
      weapon->fAttackTime = recipe.fAttack;
      _TgActionChain* hit = BuildStandardHpModify(recipe.dwKind, recipe.fMin, recipe.fMax, 1);
      if (recipe.bAreaCall) {
        _TgActionChain* outer = XxxNewStruct<_TgActionChain>(0);
        outer->AddElement(XxxNewStruct<_TAE_MPCall_ExecECallActionInArea>(0, hit, 0.0f, 3.0f));
        hit = outer;
      }
      weapon->Shot.pTgAC_TargetAction.pChain = hit;
      type.AttackShell = std::make_unique<AttackShell>();
      type.AttackShell->weapons.resize(1);
      type.AttackShell->weapons[0].pWeapon = weapon.get();
    }
    m_Weapons.push_back(std::move(weapon));
  }

  std::vector<SEntityType> m_Types;
  // Index 0 holds the empty record's place.
  std::vector<std::unique_ptr<WeaponShell>> m_Weapons = [] {
    std::vector<std::unique_ptr<WeaponShell>> weapons;
    weapons.push_back(nullptr);
    return weapons;
  }();
};
