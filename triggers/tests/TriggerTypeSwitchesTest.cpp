#include "triggers/TriggerTypeSwitches.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/players/PlayerRecords.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/tests/TriggerWorldSupport.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/tests/ActionTestElements.h"
#include "world/entities/EntityTypes.h"

namespace {

// Players 0 to 2 are in the game; the soldiers carry two weapons (shells
// 500 and 501).
class TriggerTypeSwitchesTest : public TriggerWorldTest {
 protected:
  void SetUp() override {
    TriggerWorldTest::SetUp();
    for (int slot = 0; slot < kTestPlayerCount; ++slot) g_aPlayerRecords[slot].dwFlags |= kTriggerFlagExisting;
    for (DWORD id : {500u, 501u}) {
      m_Shells.push_back(std::make_unique<WeaponShell>());
      m_Shells.back()->dwUniqueId = id;
      m_Shells.back()->fRange = 4.0f;
    }
    for (int player = 0; player < kTestPlayerCount; ++player) {
      for (SEntityType* t : {GetPlayerEntityType(TT_SOLDIER, player), &w->World().Type(TT_SOLDIER)}) {
        t->AttackShell->weapons.clear();
        for (auto& shell : m_Shells) t->AttackShell->weapons.emplace_back().pWeapon = shell.get();
      }
    }
  }
  template <class Element>
  void Run(const std::string& text) {
    ParsedUpper<Element>(text)->Execute();
  }
  static DWORD State(int player, WORD type) { return g_aPlayerRecords[player].adwTypeState[type]; }
  // The soldiers of the player with the flag set on the weapon of the
  // shell, and all the player's soldiers.
  static std::pair<int, int> WithFlag(int player, DWORD shell, DWORD flag) {
    int set = 0;
    int all = 0;
    SEntityOwnerIterator entities(player);
    while (SEntity* e = entities.Next()) {
      if (e->wTypeIndex != TT_SOLDIER) continue;
      CWeapon* weapon = CAAttack::FindWeapon(e, shell);
      if (weapon == nullptr) continue;
      ++all;
      set += (weapon->m_dwFlags & flag) != 0 ? 1 : 0;
    }
    return {set, all};
  }

  std::deque<std::unique_ptr<WeaponShell>> m_Shells;
};

TEST_F(TriggerTypeSwitchesTest, AvailabilityForEveryPlayerOrOne) {
  struct Case {
    const char* text;
    DWORD states[3];
  };
  const Case cases[] = {
      {"OWNER: 251 TYPE: 1009 0", {2, 2, 2}},
      {"OWNER: 1 TYPE: 1009 1", {2, 0, 2}},
      {"OWNER: 254 TYPE: 1009 7", {0, 0, 0}},
      {"OWNER: 2 TYPE: 1009 0", {0, 0, 2}},
      {"OWNER: 9 TYPE: 1009 1", {0, 0, 2}},     // not in the game
      {"OWNER: 251 TYPE: 7777 0", {0, 0, 2}},   // no such type
      {"OWNER: 251 TYPE: 1001 0", {0, 0, 2}},   // type index 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Run<TrigActionEntityAvailable>(c.text);
    for (int player = 0; player < 3; ++player) EXPECT_EQ(State(player, TT_TOWER), c.states[player]) << player;
  }
  // Another type's states are untouched.
  for (int player = 0; player < 3; ++player) EXPECT_EQ(State(player, TT_BUILDING), 0u);
}

TEST_F(TriggerTypeSwitchesTest, ResearchStatesAndTheGrantedChain) {
  // The gold mine's type of player 1 stands for a research whose chain
  // counts its runs.
  auto* granted = NewTestElement<CTestResultElement>("granted", 0.0f, 0.0f, 0u, BYTE{0});
  auto* chain = NewTestElement<_TgActionChain>();
  chain->AddElement(granted);
  SEntityType* research = GetPlayerEntityType(TT_GOLDMINE, 1);
  research->OnProduceShell = std::make_unique<OnProduceShell>();
  research->OnProduceShell->OnFinish.pTgAction.pChain = chain;
  struct Case {
    const char* text;
    DWORD state;
    int runs;
  };
  const Case cases[] = {
      {"OWNER: 1 TYPE: 1011 0", 2, 0}, {"OWNER: 1 TYPE: 1011 1", 0, 0}, {"OWNER: 1 TYPE: 1011 2", 1, 1},
      {"OWNER: 1 TYPE: 1011 2", 1, 2}, {"OWNER: 1 TYPE: 1011 3", 1, 2}, {"OWNER: 1 TYPE: 1011 1", 0, 2},
      {"OWNER: 1 TYPE: 7777 2", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Run<TrigActionResearch>(c.text);
    EXPECT_EQ(State(1, TT_GOLDMINE), c.state);
    EXPECT_EQ(granted->m_iRuns, c.runs);
    EXPECT_EQ(State(2, TT_GOLDMINE), 0u);
  }
  DeleteActionChain(&research->OnProduceShell->OnFinish.pTgAction.pChain);
}

TEST_F(TriggerTypeSwitchesTest, AWeaponSwitchedOffAndOnAgainForOnePlayer) {
  for (const auto& [owner, x] : {std::pair{1, 10}, std::pair{1, 12}, std::pair{2, 14}})
    ASSERT_NE(Place(TT_SOLDIER, static_cast<BYTE>(owner), static_cast<SHORT>(x), 30), nullptr);
  Run<TrigActionWeapon>("OWNER: 1 TYPE: 1005 WEAPONID: 1 0");
  EXPECT_EQ(WithFlag(1, 501, kWeaponBlocked), std::make_pair(2, 2));
  EXPECT_EQ(WithFlag(1, 500, kWeaponBlocked), std::make_pair(0, 2));
  EXPECT_EQ(WithFlag(2, 501, kWeaponBlocked), std::make_pair(0, 1));
  EXPECT_EQ(GetPlayerWeaponSwitches(1, TT_SOLDIER, 1) & kPlayerWeaponEnabled, 0u);
  EXPECT_NE(GetPlayerWeaponSwitches(2, TT_SOLDIER, 1) & kPlayerWeaponEnabled, 0u);
  // A soldier made between the calls is switched on with the others.
  ASSERT_NE(Place(TT_SOLDIER, 1, 16, 30), nullptr);
  CAAttack::FindWeapon(Place(TT_SOLDIER, 1, 18, 30), 501)->m_dwFlags |= kWeaponBlocked;
  Run<TrigActionWeapon>("OWNER: 1 TYPE: 1005 WEAPONID: 1 1");
  EXPECT_EQ(WithFlag(1, 501, kWeaponBlocked), std::make_pair(0, 4));
  EXPECT_NE(GetPlayerWeaponSwitches(1, TT_SOLDIER, 1) & kPlayerWeaponEnabled, 0u);
  // A weapon number the type lacks, or a type that is none, changes nothing.
  Run<TrigActionWeapon>("OWNER: 1 TYPE: 1005 WEAPONID: 2 0");
  Run<TrigActionWeapon>("OWNER: 1 TYPE: 7777 WEAPONID: 1 0");
  EXPECT_EQ(WithFlag(1, 501, kWeaponBlocked), std::make_pair(0, 4));
  EXPECT_EQ(WithFlag(1, 500, kWeaponBlocked), std::make_pair(0, 4));
}

TEST_F(TriggerTypeSwitchesTest, AutomaticCastingOfAWeapon) {
  for (const auto& [owner, x] : {std::pair{0, 10}, std::pair{1, 12}, std::pair{2, 14}})
    ASSERT_NE(Place(TT_SOLDIER, static_cast<BYTE>(owner), static_cast<SHORT>(x), 30), nullptr);
  Run<TrigActionAutoCast>("OWNER: 2 TYPE: 1005 WEAPONID: 0 1");
  EXPECT_EQ(WithFlag(2, 500, kAttackWeaponSwitchedOn), std::make_pair(1, 1));
  EXPECT_EQ(WithFlag(2, 501, kAttackWeaponSwitchedOn), std::make_pair(0, 1));
  EXPECT_EQ(WithFlag(1, 500, kAttackWeaponSwitchedOn), std::make_pair(0, 1));
  EXPECT_NE(GetPlayerWeaponSwitches(2, TT_SOLDIER, 0) & kPlayerWeaponAutoCast, 0u);
  EXPECT_EQ(GetPlayerWeaponSwitches(1, TT_SOLDIER, 0) & kPlayerWeaponAutoCast, 0u);
  Run<TrigActionAutoCast>("OWNER: 251 TYPE: 1005 WEAPONID: 0 1");
  for (int player = 0; player < 3; ++player) EXPECT_EQ(WithFlag(player, 500, kAttackWeaponSwitchedOn).first, 1);
  Run<TrigActionAutoCast>("OWNER: 2 TYPE: 1005 WEAPONID: 0 0");
  EXPECT_EQ(WithFlag(2, 500, kAttackWeaponSwitchedOn), std::make_pair(0, 1));
  EXPECT_EQ(WithFlag(1, 500, kAttackWeaponSwitchedOn), std::make_pair(1, 1));
}

}  // namespace
