// A small game data for the tech-tree tests: two races and eight types in
// a global table (index 0 is the empty record), 14 slot records with their
// own copies of the table (slots 12 and 13 numbered as the world's own
// players), and the tech-tree record over them.
//
//   1 "Peasant" unit (uid 101)       2 "Keep" building (uid 102)
//   3 "Swordsman" unit (uid 103): hp 100 of 200, mana 10 of 40, armour 3,
//     costs 50/20/0/5, build time 12, weapons "Sword" and the hidden
//     "Hidden claw", and "Fire bolt" whose action is a 10099 effect with
//     two follow-ups (the last a damage)
//   4 "Tower" building (uid 104): costs 100/80/0/0, build time 30, no
//     default requirements
//   5 "Forging" research (uid 105): 5 times at most, cost modifiers 1.5
//   6 "Tactics" research (uid 106): once
//   7 "Veteran" unit (uid 87)
//   8 "Mage" unit (uid 108): a weapon whose action is an array of a heal
//     and a damage
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "editor/dialogs/TechTreeData.h"
#include "editor/dialogs/WeaponEffectAction.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/entities/Requirement.h"
#include "gamedata/tables/RaceTable.h"
#include "gameserver/players/PlayerRecords.h"
#include "spells/elements/SpellEffectKinds.h"
#include "world/entities/EntityTypeCopy.h"
#include "world/entities/EntityTypes.h"

namespace techtreetest {

inline constexpr int kTypeCount = 9;
inline constexpr int kPeasant = 1;
inline constexpr int kKeep = 2;
inline constexpr int kSwordsman = 3;
inline constexpr int kTower = 4;
inline constexpr int kForging = 5;
inline constexpr int kTactics = 6;
inline constexpr int kVeteran = 7;
inline constexpr int kMage = 8;

inline std::unique_ptr<WeaponShell> MakeWeapon(DWORD uid, const char* name, DWORD flags = 0) {
  auto weapon = std::make_unique<WeaponShell>();
  weapon->dwUniqueId = uid;
  weapon->szName = name;
  weapon->dwFlags = flags;
  weapon->fRange = 4.0f;
  weapon->fReloadTime = 1.5f;
  weapon->strTooltip = "A weapon";
  return weapon;
}

// A "Special" effect (location 2, relation 1, range 5) over the nested one.
inline CSpecialEffectKind* MakeSpecial(CSpellEffectKind* nested) {
  auto* special = new CSpecialEffectKind();
  special->m_aFields[0].iValue = 2;
  special->m_aFields[1].iValue = 1;
  special->m_aFields[2].fValue = 5.0f;
  special->m_aFields[4].iValue = 8;
  special->m_pNested.reset(nested);
  return special;
}

inline CSpellEffectKind* MakeDamage(float amount) {
  auto* damage = static_cast<CFieldEffectKind*>(CreateSpellEffectKind(10001));
  damage->m_aFields[1].fValue = amount;
  return damage;
}

class TechTreeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Races.Add(SRace{"Humans", 0x0CB88AD1u});
    m_Races.Add(SRace{"Elves", 0x0CB88AD2u});
    m_Global.resize(kTypeCount);
    const struct {
      DWORD uid;
      BYTE kind;
      const char* name;
    } kinds[kTypeCount] = {{0, 0, ""},
                           {101, kTechKindUnit, "Peasant"},
                           {102, kTechKindBuilding, "Keep"},
                           {103, kTechKindUnit, "Swordsman"},
                           {104, kTechKindBuilding, "Tower"},
                           {105, kTechKindResearch, "Forging"},
                           {106, kTechKindResearch, "Tactics"},
                           {87, kTechKindUnit, "Veteran"},
                           {108, kTechKindUnit, "Mage"}};
    for (int i = 0; i < kTypeCount; ++i) {
      SEntityType& t = m_Global[static_cast<size_t>(i)];
      t.etiIndex = {i, kinds[i].uid};
      t.cType = kinds[i].kind;
      t.szShowName = kinds[i].name;
      t.strShowNameCopy = kinds[i].name;
      t.strGroupName = "Units\\Test";
      t.dwRaceUniqueId = 0x0CB88AD1u;
      if (t.cType == kTechKindUnit || t.cType == kTechKindResearch) {
        t.OnProduceShell = std::make_unique<OnProduceShell>();
        t.OnProduceShell->fBuildTime = 10.0f;
      }
      if (t.cType == kTechKindBuilding) {
        t.OnBuildShell = std::make_unique<OnBuildShell>();
        t.OnBuildShell->fBuildTime = 20.0f;
      }
      if (t.cType != kTechKindResearch) t.fP = {50.0f, 50.0f, 0.0f, 0.0f};
    }
    SEntityType& sword = m_Global[kSwordsman];
    sword.fP = {100.0f, 200.0f, 10.0f, 40.0f};
    sword.onDamage.SizeResistances(2);
    sword.onDamage.resistances[0].fArmour = 3.0f;
    sword.OnProduceShell->resources.af[0] = 50.0f;
    sword.OnProduceShell->resources.af[1] = 20.0f;
    sword.OnProduceShell->resources.af[3] = 5.0f;
    sword.OnProduceShell->fBuildTime = 12.0f;
    sword.OnProduceShell->needs.items.push_back({kKeep, 102});
    sword.OnProduceShell->runTimeNeeds.items.push_back({kKeep, 102});
    sword.dwFlags = kTechForceLoadDynamicFlag;
    sword.bDwFlagsBit25 = 1;
    SEntityType& tower = m_Global[kTower];
    tower.OnBuildShell->resources.af[0] = 100.0f;
    tower.OnBuildShell->resources.af[1] = 80.0f;
    tower.OnBuildShell->fBuildTime = 30.0f;
    SEntityType& forging = m_Global[kForging];
    forging.iRandomRotate_Delta = 5;
    forging.iRandomRotate_RangeMin = 0;
    for (int r : {0, 1, 3}) forging.OnProduceShell->runTimeResources.af[r] = 1.5f;
    WriteBuildTimeModifier(forging, 0.75f);
    m_Global[kTactics].iRandomRotate_Delta = 1;

    m_Weapons.push_back(MakeWeapon(201, "Sword"));
    m_Weapons.push_back(MakeWeapon(202, "Hidden claw", kWeaponLocked));
    m_Weapons.push_back(MakeWeapon(203, "Fire bolt"));
    m_Weapons.push_back(MakeWeapon(204, "Staff"));
    m_Env.pEntityTypes = &m_Table;
    m_Env.pfnCreateTargetAction = nullptr;
    AddAttack(sword, {0, 1, 2});
    AddAttack(m_Global[kMage], {3});
    // Fire bolt: Special -> Special -> Damage 30.
    SetAction(sword, 2, MakeSpecial(MakeSpecial(MakeDamage(30.0f))));
    // Staff: an array of an MP heal and a damage.
    auto* array = new CArrayEffectKind();
    array->m_Kinds.emplace_back(CreateSpellEffectKind(10003));
    array->m_Kinds.emplace_back(MakeDamage(12.0f));
    SetAction(m_Global[kMage], 0, array);

    SetGlobalEntityTypes(m_Global.data(), kTypeCount - 1);
    for (int i = 0; i < kTechTreeSlotCount; ++i) {
      SPlayerRecord& record = m_Records[i];
      record.ucSlot = static_cast<BYTE>(i);
      record.dwFlags = kPlayerFlagActive | kPlayerFlagExisting;
      m_Own[i].reset(new SEntityType[kTypeCount]);
      for (int t = 1; t < kTypeCount; ++t) AssignEntityType(m_Own[i][t], m_Global[static_cast<size_t>(t)]);
      record.pEntityTypes = m_Own[i].get();
      record.wEntityTypeCount = kTypeCount - 1;
      record.adwTypeState.assign(kTypeCount, 0);
      m_apRecords[i] = &record;
    }
    m_pData = std::make_unique<CTechTreeData>(&m_Races, m_apRecords, nullptr, nullptr, m_Global.data(), kTypeCount);
    m_pData->SetWeaponEnvironment(m_Env);
  }

  void TearDown() override {
    m_pData.reset();
    for (int i = 0; i < kTechTreeSlotCount; ++i) {
      for (int t = 1; t < kTypeCount; ++t) ReleaseCopiedEntityType(m_Own[i][t]);
      m_Records[i].pEntityTypes = nullptr;
    }
    SetGlobalEntityTypes(nullptr, 0);
  }

  void AddAttack(SEntityType& type, std::initializer_list<int> weapons) {
    type.AttackShell = std::make_unique<AttackShell>();
    for (int w : weapons) {
      SAttackWeapon& entry = type.AttackShell->weapons.emplace_back();
      entry.pWeapon = m_Weapons[static_cast<size_t>(w)].get();
    }
    type.AttackShell->overrides.Reset(m_Env);
  }
  // The weapon record at position `at` gets an action over the root effect.
  static void SetAction(SEntityType& type, int at, CSpellEffectKind* root) {
    SWeaponOverride& record = *type.AttackShell->overrides.chain[static_cast<size_t>(at)];
    record.pTargetAction = std::make_unique<CWeaponEffectAction>(root);
  }

  SEntityType& Own(int slot, int index) { return m_Own[slot][index]; }
  CTechTreeData& Data() { return *m_pData; }

  CRaceTable m_Races;
  CEntityTypeTable m_Table;
  std::vector<SEntityType>& m_Global = m_Table.Types();
  std::vector<std::unique_ptr<WeaponShell>>& m_Weapons = m_Table.Weapons();
  SWeaponOverrideEnv m_Env;
  SPlayerRecord m_Records[kTechTreeSlotCount];
  SPlayerRecord* m_apRecords[kTechTreeSlotCount] = {};
  std::unique_ptr<SEntityType[]> m_Own[kTechTreeSlotCount];
  std::unique_ptr<CTechTreeData> m_pData;
};

}  // namespace techtreetest
