#include "triggers/TriggerTypeSwitches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "core/errors/ResultCodes.h"
#include "gameserver/players/PlayerRecords.h"
#include "spells/researches/Researches.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/TriggerSavedLists.h"
#include "triggers/TriggerUnitActions.h"
#include "triggers/tests/TriggerWorldSupport.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/tests/ActionTestElements.h"
#include "world/attributes/production/ProductionQueue.h"
#include "world/attributes/production/Research.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldStream.h"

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

// Player 1's gold mine and tower records stand for two researches of the
// soldiers' maximum hit points: the mine's raises them by half, the
// tower's adds 10. Granted mine, mine, tower, mine and saved, a loaded
// game's new tables (the soldier record as the game data made it, the
// state words as the scenario set them) with the saved tables and list of
// finishes make the soldier record again as the uninterrupted game left
// it, and a second save of it gives the same bytes.
TEST_F(TriggerTypeSwitchesTest, ResearchesGrantedTwiceAreMadeAgainAsOftenByALoad) {
  SEntityType* soldier = GetPlayerEntityType(TT_SOLDIER, 1);
  const SEntityTypeRef ref{TT_SOLDIER, soldier->etiIndex.dwUniqueId};
  std::vector<SEntityType*> researches;
  for (const auto& [type, factor, add] : {std::tuple{TT_GOLDMINE, 0.5f, 0.0f}, std::tuple{TT_TOWER, 0.0f, 10.0f}}) {
    auto* chain = NewTestElement<_TgActionChain>();
    chain->AddElement(XxxNewStruct<CResearch_ModifyMaxHp>(0, ref, factor, add));
    SEntityType* research = GetPlayerEntityType(type, 1);
    research->cType = kProduceKindResearch;
    research->OnProduceShell = std::make_unique<OnProduceShell>();
    research->OnProduceShell->OnFinish.pTgAction.pChain = chain;
    researches.push_back(research);
  }
  soldier->fP.MaxHp = 100.0f;
  soldier->fP.Hp = 100.0f;
  for (const char* text : {"OWNER: 1 TYPE: 1011 2", "OWNER: 1 TYPE: 1011 2", "OWNER: 1 TYPE: 1009 2",
                           "OWNER: 1 TYPE: 1011 2"})
    Run<TrigActionResearch>(text);
  // 100 x 1.5 x 1.5 + 10, then x 1.5.
  const float maxHp = soldier->fP.MaxHp;
  const float hp = soldier->fP.Hp;
  EXPECT_FLOAT_EQ(maxHp, 352.5f);
  const std::vector<DWORD> states = g_aPlayerRecords[1].adwTypeState;
  CWorldStream saved(1);
  ASSERT_EQ(SerializePlayerEntityTypeTables(saved), XXX_OK);
  ASSERT_EQ(SerializePlayerResearchGrants(saved), XXX_OK);

  for (int player = 0; player < kTestPlayerCount; ++player) {
    SPlayerRecord& record = g_aPlayerRecords[player];
    std::fill(record.adwTypeState.begin(), record.adwTypeState.end(), 0);
    record.aResearchGrants.clear();
  }
  soldier->fP.MaxHp = 100.0f;
  soldier->fP.Hp = 100.0f;
  CWorldStream loaded(0, saved.GetBuffer().data(), saved.GetBuffer().size());
  ASSERT_EQ(SerializePlayerEntityTypeTables(loaded), XXX_OK);
  ASSERT_EQ(SerializePlayerResearchGrants(loaded), XXX_OK);
  EXPECT_EQ(loaded.GetRemaining(), 0u);
  ReplayFinishedResearches();
  EXPECT_EQ(g_aPlayerRecords[1].adwTypeState, states);
  EXPECT_EQ(g_aPlayerRecords[1].adwTypeState[TT_GOLDMINE], kTypeStateResearched);
  EXPECT_FLOAT_EQ(soldier->fP.MaxHp, maxHp);
  EXPECT_FLOAT_EQ(soldier->fP.Hp, hp);
  CWorldStream again(1);
  ASSERT_EQ(SerializePlayerEntityTypeTables(again), XXX_OK);
  ASSERT_EQ(SerializePlayerResearchGrants(again), XXX_OK);
  EXPECT_EQ(again.GetBuffer(), saved.GetBuffer());

  // A save without the list (an older one) makes each researched type
  // again once, in table order.
  soldier->fP.MaxHp = 100.0f;
  soldier->fP.Hp = 100.0f;
  CWorldStream older(0, saved.GetBuffer().data(), saved.GetBuffer().size());
  ASSERT_EQ(SerializePlayerEntityTypeTables(older), XXX_OK);
  ReplayFinishedResearches();
  EXPECT_LT(soldier->fP.MaxHp, maxHp);
  for (SEntityType* research : researches) DeleteActionChain(&research->OnProduceShell->OnFinish.pTgAction.pChain);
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

// A soldier made after a switch takes its owner's switches of the type; a
// soldier of another player, or made before any switch, keeps its shell's
// setting.
TEST_F(TriggerTypeSwitchesTest, NewSoldiersTakeTheSwitchesOfTheirOwner) {
  Run<TrigActionWeapon>("OWNER: 1 TYPE: 1005 WEAPONID: 1 0");
  Run<TrigActionAutoCast>("OWNER: 1 TYPE: 1005 WEAPONID: 0 1");
  ASSERT_NE(Place(TT_SOLDIER, 1, 10, 30), nullptr);
  ASSERT_NE(Place(TT_SOLDIER, 2, 12, 30), nullptr);
  EXPECT_EQ(WithFlag(1, 501, kWeaponBlocked), std::make_pair(1, 1));
  EXPECT_EQ(WithFlag(1, 500, kWeaponBlocked), std::make_pair(0, 1));
  EXPECT_EQ(WithFlag(1, 500, kAttackWeaponSwitchedOn), std::make_pair(1, 1));
  EXPECT_EQ(WithFlag(1, 501, kAttackWeaponSwitchedOn), std::make_pair(0, 1));
  EXPECT_EQ(WithFlag(2, 501, kWeaponBlocked), std::make_pair(0, 1));
  EXPECT_EQ(WithFlag(2, 500, kAttackWeaponSwitchedOn), std::make_pair(0, 1));
  // Switched on again and the casting off: the next soldier is as its
  // shell makes it, like the living ones.
  Run<TrigActionWeapon>("OWNER: 1 TYPE: 1005 WEAPONID: 1 1");
  Run<TrigActionAutoCast>("OWNER: 1 TYPE: 1005 WEAPONID: 0 0");
  ASSERT_NE(Place(TT_SOLDIER, 1, 14, 30), nullptr);
  EXPECT_EQ(WithFlag(1, 501, kWeaponBlocked), std::make_pair(0, 2));
  EXPECT_EQ(WithFlag(1, 500, kAttackWeaponSwitchedOn), std::make_pair(0, 2));
  // A shell that casts by itself, switched off for player 2.
  m_Shells[0]->dwFlags |= kPlayerWeaponAutoCast;
  Run<TrigActionAutoCast>("OWNER: 2 TYPE: 1005 WEAPONID: 0 0");
  ASSERT_NE(Place(TT_SOLDIER, 2, 16, 30), nullptr);
  ASSERT_NE(Place(TT_SOLDIER, 0, 18, 30), nullptr);
  EXPECT_EQ(WithFlag(2, 500, kAttackWeaponSwitchedOn), std::make_pair(0, 2));
  EXPECT_EQ(WithFlag(0, 500, kAttackWeaponSwitchedOn), std::make_pair(1, 1));
}

// ---- The trap list and the weapon switches in the trigger component's
// section.

class TriggerSavedListsTest : public TriggerTypeSwitchesTest {
 protected:
  void SetUp() override {
    TriggerTypeSwitchesTest::SetUp();
    ASSERT_NE(g_pScenarioTriggers, nullptr);
    m_pA = Place(TT_SOLDIER, 1, 10, 30);
    m_pB = Place(TT_SOLDIER, 2, 12, 30);
    ASSERT_NE(m_pA, nullptr);
    ASSERT_NE(m_pB, nullptr);
  }
  static std::vector<BYTE> Section() {
    return WriteSection([](CXxxMemStream& s) { g_pScenarioTriggers->Serialize(s); });
  }
  static DWORD Load(const std::vector<BYTE>& bytes) {
    return ReadSection(bytes, [](CXxxMemStream& s) { g_pScenarioTriggers->Serialize(s); });
  }
  // Player 1's second sword switched off and player 2's first weapon
  // casting by itself; the trap list holds A and B.
  void SwitchAndCollect() {
    Run<TrigActionWeapon>("OWNER: 1 TYPE: 1005 WEAPONID: 1 0");
    Run<TrigActionAutoCast>("OWNER: 2 TYPE: 1005 WEAPONID: 0 1");
    g_pScenarioTriggers->m_TrapList = {m_pA->Id, m_pB->Id};
  }
  // The part as the switches above give it, written by hand.
  ByteWriter Part() const {
    ByteWriter part;
    part.Byte(0xA7).Long(2);
    for (const SEntity* e : {m_pA, m_pB}) part.Long(e->Id.kind).Long(e->Id.wId).Long(static_cast<LONG>(e->Id.uqId));
    part.Long(2);
    part.Long(1).Long(TT_SOLDIER).Long(2).Long(0x10).Long(0);        // player 1: sword 1 off
    part.Long(2).Long(TT_SOLDIER).Long(2).Long(0x20010).Long(0x10);  // player 2: weapon 0 casts
    return part;
  }
  static std::vector<std::vector<DWORD>> Switches(int player) { return g_aPlayerRecords[player].aadwWeaponSwitches; }
  static void Forget() {
    g_pScenarioTriggers->m_TrapList.clear();
    for (SPlayerRecord& record : g_aPlayerRecords) record.aadwWeaponSwitches.clear();
  }

  SEntity* m_pA = nullptr;
  SEntity* m_pB = nullptr;
};

TEST_F(TriggerSavedListsTest, ThePartByteForByteAndBackAgain) {
  const std::vector<BYTE> plain = Section();
  SwitchAndCollect();
  const std::vector<BYTE> section = Section();
  const std::vector<BYTE> part = Part().Bytes();
  // The part stands between the campaign items and the component's two
  // sleep bytes; the rest of the section is as it was without it.
  ASSERT_EQ(section.size(), plain.size() + part.size());
  EXPECT_EQ(std::vector<BYTE>(section.end() - 2 - static_cast<long>(part.size()), section.end() - 2), part);
  EXPECT_EQ(std::vector<BYTE>(section.begin(), section.end() - 2 - static_cast<long>(part.size())),
            std::vector<BYTE>(plain.begin(), plain.end() - 2));
  const auto one = Switches(1);
  const auto two = Switches(2);
  Forget();
  ASSERT_EQ(Load(section), 0u);
  ASSERT_EQ(GetTriggerTrapList().size(), 2u);
  EXPECT_TRUE(GetTriggerTrapList()[0].SameEntity(m_pA->Id));
  EXPECT_TRUE(GetTriggerTrapList()[1].SameEntity(m_pB->Id));
  EXPECT_EQ(Switches(1), one);
  EXPECT_EQ(Switches(2), two);
  EXPECT_EQ(GetPlayerWeaponSwitches(1, TT_SOLDIER, 1) & kPlayerWeaponEnabled, 0u);
  EXPECT_EQ(Section(), section);
  // A soldier made after the load takes the loaded switch.
  ASSERT_NE(Place(TT_SOLDIER, 1, 14, 30), nullptr);
  EXPECT_EQ(WithFlag(1, 501, kWeaponBlocked), std::make_pair(2, 2));
  // A section without the part (a game that held neither) empties both.
  ASSERT_EQ(Load(plain), 0u);
  EXPECT_TRUE(GetTriggerTrapList().empty());
  EXPECT_TRUE(Switches(1).empty());
  EXPECT_TRUE(Switches(2).empty());
  EXPECT_EQ(GetPlayerWeaponSwitches(1, TT_SOLDIER, 1), kPlayerWeaponEnabled);
}

// Units made again by a load take other slots: the trap list follows them
// through the load's remap.
TEST_F(TriggerSavedListsTest, TheTrapListFollowsTheLoadRemap) {
  g_pScenarioTriggers->m_TrapList = {m_pA->Id};
  const std::vector<BYTE> section = Section();
  std::vector<DWORD> remap(kLoadRemapSize, 0);
  remap[m_pA->Id.wId] = m_pB->Id.wId;
  DWORD* const kept = g_pLoadRemap;
  g_pLoadRemap = remap.data();
  const DWORD result = Load(section);
  g_pLoadRemap = kept;
  ASSERT_EQ(result, 0u);
  ASSERT_EQ(GetTriggerTrapList().size(), 1u);
  EXPECT_TRUE(GetTriggerTrapList()[0].SameEntity(m_pB->Id));
}

// A part cut short or damaged fails the load with its code; the trap list,
// the switches and the variables keep what they held.
TEST_F(TriggerSavedListsTest, ACutOrDamagedPartChangesNothing) {
  SwitchAndCollect();
  const std::vector<BYTE> section = Section();
  const std::size_t start = section.size() - 2 - Part().Bytes().size();
  // The held state differs from the saved one.
  g_pScenarioTriggers->m_TrapList = {m_pB->Id};
  Run<TrigActionWeapon>("OWNER: 0 TYPE: 1005 WEAPONID: 0 0");
  g_pScenarioTriggers->GetVariables()->afValues[5] = 3.0f;
  const auto held = [] {
    return std::make_tuple(g_pScenarioTriggers->m_TrapList.size(), Switches(0), Switches(1), Switches(2),
                           g_pScenarioTriggers->GetVariables()->afValues[5]);
  };
  const auto before = held();
  for (std::size_t cut = start + 1; cut < section.size() - 2; ++cut) {
    std::vector<BYTE> bytes(section.begin(), section.begin() + static_cast<long>(cut));
    EXPECT_EQ(Load(bytes), XXX_E_STREAMREAD) << cut;
    EXPECT_EQ(held(), before) << cut;
  }
  auto patch = [&](std::size_t offset, DWORD value) {
    std::vector<BYTE> bytes = section;
    for (int i = 0; i < 4; ++i) bytes[start + offset + i] = static_cast<BYTE>(value >> (8 * i));
    return bytes;
  };
  // Offsets in the part: the trap count at 1, the first id at 5 (kind,
  // slot, unique number), the switch count at 29, the first entry at 33
  // (player, type, weapon count, two words), the second at 53.
  const struct {
    const char* what;
    std::size_t offset;
    DWORD value;
    DWORD code;
  } bad[] = {
      {"trap count past the limit", 1, kTriggerSavedTrapLimit + 1, XXX_E_BADFORMAT},
      {"trap count past the bytes", 1, 1000, XXX_E_STREAMREAD},
      {"a kind past a byte", 5, 200, XXX_E_BADFORMAT},
      {"a slot past a word", 9, 0x10000, XXX_E_BADFORMAT},
      {"switch count past the limit", 29, kTriggerSavedSwitchLimit + 1, XXX_E_BADFORMAT},
      {"switch count past the bytes", 29, 1000, XXX_E_STREAMREAD},
      {"player 15", 33, 15, XXX_E_BADFORMAT},
      {"type index 1", 37, 1, XXX_E_BADFORMAT},
      {"a type the game lacks", 37, 9999, XXX_E_BADFORMAT},
      {"a type without weapons", 37, TT_BUILDING, XXX_E_BADFORMAT},
      {"no weapons", 41, 0, XXX_E_BADFORMAT},
      {"256 weapons", 41, 256, XXX_E_BADFORMAT},
      {"weapons the bytes cannot hold", 41, 200, XXX_E_STREAMREAD},
      {"a foreign flag", 45, 0x11, XXX_E_BADFORMAT},
      {"entries that do not rise", 53, 1, XXX_E_BADFORMAT},
  };
  for (const auto& c : bad) {
    EXPECT_EQ(Load(patch(c.offset, c.value)), c.code) << c.what;
    EXPECT_EQ(held(), before) << c.what;
  }
  // Three weapons where the type has two: the part reads, the game refuses.
  std::vector<BYTE> three(section.begin(), section.begin() + static_cast<long>(start));
  ByteWriter extra;
  extra.Byte(0xA7).Long(0).Long(1).Long(1).Long(TT_SOLDIER).Long(3).Long(0x10).Long(0x10).Long(0x10);
  three.insert(three.end(), extra.Bytes().begin(), extra.Bytes().end());
  three.insert(three.end(), section.end() - 2, section.end());
  EXPECT_EQ(Load(three), XXX_E_BADFORMAT);
  EXPECT_EQ(held(), before);
}

// The counts at their limits and one past them.
TEST_F(TriggerSavedListsTest, TheCountsAtTheirLimits) {
  auto read = [](DWORD traps, DWORD weapons) {
    ByteWriter part;
    part.Byte(0xA7).Long(static_cast<LONG>(traps));
    for (DWORD i = 0; i < traps; ++i) part.Long(1).Long(static_cast<LONG>(i)).Long(7);
    part.Long(1).Long(0).Long(TT_SOLDIER).Long(static_cast<LONG>(weapons));
    for (DWORD i = 0; i < weapons; ++i) part.Long(0x10);
    TriggerSavedLists lists;
    DWORD result = 0;
    ReadSection(part.Bytes(), [&](CXxxMemStream& s) { result = ReadTriggerSavedLists(s, lists); });
    return std::make_pair(result, lists.trapList.size());
  };
  EXPECT_EQ(read(kTriggerSavedTrapLimit, 1), std::make_pair(XXX_OK, std::size_t{kTriggerSavedTrapLimit}));
  EXPECT_EQ(read(kTriggerSavedTrapLimit + 1, 1).first, XXX_E_BADFORMAT);
  EXPECT_EQ(read(0, kTriggerSavedWeaponLimit).first, XXX_OK);
  EXPECT_EQ(read(0, kTriggerSavedWeaponLimit + 1).first, XXX_E_BADFORMAT);
}

}  // namespace
