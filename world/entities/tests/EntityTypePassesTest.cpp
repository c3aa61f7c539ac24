#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gamedata/entities/EntityType.h"
#include "gameserver/server/ServerRules.h"
#include "world/entities/EntityTypePasses.h"
#include "world/entities/EntityTypes.h"

namespace {

// Two types: a builder of sites with a weapon, and a production. The
// weapon shell is shared, as the game data's weapon shells are.
struct ServerRulePass : ::testing::Test {
  void SetUp() override {
    savedTypes = g_pEntityTypes;
    savedCount = g_wEntityTypeCount;
    for (int i = 0; i < ServerRules::kSwitchCount; ++i) savedSwitches[i] = g_ServerRules.m_abSwitch[i];
    types = std::vector<SEntityType>(3);
    weapon.dwFlags = 0x31;
    SEntityType& site = types[1];
    site.AttackShell = std::make_unique<AttackShell>();
    site.AttackShell->weapons.emplace_back().pWeapon = &weapon;
    site.OnBuildShell = std::make_unique<OnBuildShell>();
    site.OnBuildShell->pTgAC_Condition.iIndex = 4;
    site.OnBuildShell->resources.af[0] = 50.0f;
    site.OnBuildShell->resources.af[3] = 2.0f;
    site.OnBuildShell->fBuildTime = 7.0f;
    SEntityType& unit = types[2];
    unit.OnProduceShell = std::make_unique<OnProduceShell>();
    unit.OnProduceShell->pTg_Condition.iIndex = 9;
    unit.OnProduceShell->resources.af[1] = 30.0f;
    unit.OnProduceShell->fBuildTime = 4000.0f;
    SetGlobalEntityTypes(types.data(), 2);
  }
  void TearDown() override {
    SetGlobalEntityTypes(savedTypes, savedCount);
    for (int i = 0; i < ServerRules::kSwitchCount; ++i) g_ServerRules.m_abSwitch[i] = savedSwitches[i];
  }
  void Switch(int which) {
    for (int i = 0; i < 5; ++i) g_ServerRules.m_abSwitch[i] = i == which ? 1 : 0;
  }

  SEntityType* savedTypes = nullptr;
  WORD savedCount = 0;
  BYTE savedSwitches[ServerRules::kSwitchCount] = {};
  WeaponShell weapon;
  std::vector<SEntityType> types;
};

TEST_F(ServerRulePass, EachSwitchChangesOnlyWhatItNames) {
  const struct {
    int which;
    DWORD weaponFlags;
    bool buildCondition;
    float buildCost;
    bool produceCondition;
    float produceTime;
    float produceCost;
  } cases[] = {
      {-1, 0x31, true, 50.0f, true, 4000.0f, 30.0f},
      {ServerRules::NoTreeWeapons, 0x21, true, 50.0f, true, 4000.0f, 30.0f},
      {ServerRules::NoTreeBuild, 0x31, false, 50.0f, true, 4000.0f, 30.0f},
      {ServerRules::NoCostBuild, 0x31, true, 0.0f, true, 4000.0f, 30.0f},
      {ServerRules::NoTreeProduce, 0x31, true, 50.0f, false, 1.0f, 30.0f},
      {ServerRules::NoCostProduce, 0x31, true, 50.0f, true, 4000.0f, 0.0f},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.which);
    TearDown();
    SetUp();
    Switch(k.which);
    ApplyServerRulesToEntityTypes();
    EXPECT_EQ(weapon.dwFlags, k.weaponFlags);
    EXPECT_EQ(types[1].OnBuildShell->pTgAC_Condition.IsSet(), k.buildCondition);
    EXPECT_EQ(types[1].OnBuildShell->resources.af[0], k.buildCost);
    EXPECT_EQ(types[1].OnBuildShell->resources.af[3], k.buildCost == 0.0f ? 0.0f : 2.0f);
    // The site's build time is not a production time.
    EXPECT_EQ(types[1].OnBuildShell->fBuildTime, 7.0f);
    EXPECT_EQ(types[2].OnProduceShell->pTg_Condition.IsSet(), k.produceCondition);
    EXPECT_EQ(types[2].OnProduceShell->fBuildTime, k.produceTime);
    EXPECT_EQ(types[2].OnProduceShell->resources.af[1], k.produceCost);
  }
}

TEST_F(ServerRulePass, TheEmptyFirstEntryIsNeverTouched) {
  types[0].OnBuildShell = std::make_unique<OnBuildShell>();
  types[0].OnBuildShell->resources.af[0] = 9.0f;
  Switch(ServerRules::NoCostBuild);
  ApplyServerRulesToEntityTypes();
  EXPECT_EQ(types[0].OnBuildShell->resources.af[0], 9.0f);
  EXPECT_EQ(types[1].OnBuildShell->resources.af[0], 0.0f);
}

}  // namespace
