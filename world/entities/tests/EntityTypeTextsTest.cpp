/*
 * Tests how texts from a CTextTable reach renamed entity types, their weapons and the strings of a
 * scenario. The fixture registers a small global type table and two type names; each test then
 * changes names or adds texts, runs LoadScenarioTexts or LoadEntityTypeNames and reads the strings
 * they filled. Keys carry a type's or weapon's unique number, or a player's or force's position
 * from 0. The type table is global state, so each test registers it before its body and
 * unregisters it afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "files/TextTable.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityTypeTexts.h"
#include "world/entities/EntityTypes.h"

namespace {

struct EntityTypeTextsTest : ::testing::Test {
  // Four elements for three types: index 0 stays unused, and SetUp passes 3, the highest index,
  // not the vector's size.
  std::vector<SEntityType> global = std::vector<SEntityType>(4);
  CTextTable texts;

  void SetUp() override {
    for (WORD i = 1; i <= 3; ++i) {
      // The second number is the one that keys use: type 2 gets 1002 and so matches
      // "EntityType.1002.Name".
      global[i].etiIndex = {i, 1000u + i};
      // Both names start out equal, so a type counts as renamed only once a test changes
      // szShowName and leaves the copy alone.
      global[i].szShowName = global[i].strShowNameCopy = "Archer";
    }
    SetGlobalEntityTypes(global.data(), 3);
    texts.AddText("EntityType.1001.Name", "Bogenschuetzin", "", "");
    texts.AddText("EntityType.1002.Name", "Never used", "", "");
  }
  // Runs before the vector is destroyed, so the global table never points at freed elements.
  void TearDown() override { SetGlobalEntityTypes(nullptr, 0); }
};

TEST_F(EntityTypeTextsTest, OnlyTypesTheScenarioRenamedTakeTheirText) {
  global[1].szShowName = "Archer Captain";
  global[2].szShowName = "ARCHER";  // a change of case is no new name
  global[3].szShowName = "Scout";   // renamed, but no text: its own name
  SScenarioTextTargets none;
  LoadScenarioTexts(texts, none);
  EXPECT_STREQ(global[1].strLocalisedName.GetText(), "Bogenschuetzin");
  EXPECT_TRUE(global[2].strLocalisedName.IsEmpty());
  EXPECT_STREQ(global[3].strLocalisedName.GetText(), "Scout");
}

TEST_F(EntityTypeTextsTest, RenamedWeaponsTakeTheirNameAndTooltip) {
  WeaponShell shell;
  shell.dwUniqueId = 77;
  shell.szName = "Bow";
  shell.strTooltip = "Shoots";
  SWeaponOverride override;
  // The base is what a private copy is compared with to tell whether the scenario changed it.
  override.pBase = &shell;
  global[1].AttackShell = std::make_unique<AttackShell>();
  AttackShell& attack = *global[1].AttackShell;
  // Three weapons share id 77 and therefore the same two keys: a copy to be renamed, a copy left
  // alone and the shared shell itself. Only the difference from the base can tell them apart.
  attack.weapons.emplace_back().TakePrivateCopy(shell, &override);
  attack.weapons.emplace_back().TakePrivateCopy(shell, &override);
  attack.weapons.emplace_back().pWeapon = &shell;
  attack.weapons[0].pWeapon->szName = "Long Bow";
  attack.weapons[0].pWeapon->strTooltip = "Shoots far";
  texts.AddText("WeaponShell.77.Name", "Langbogen", "", "");
  texts.AddText("WeaponShell.77.Tooltip", "Schiesst weit", "", "");
  LoadEntityTypeNames(texts, global[1]);
  EXPECT_STREQ(attack.weapons[0].pWeapon->strLocalisedName.GetText(), "Langbogen");
  EXPECT_STREQ(attack.weapons[0].pWeapon->strLocalisedTooltip.GetText(), "Schiesst weit");
  // Unchanged copies and the shared shell keep what they had.
  EXPECT_TRUE(attack.weapons[1].pWeapon->strLocalisedName.IsEmpty());
  EXPECT_TRUE(attack.weapons[1].pWeapon->strLocalisedTooltip.IsEmpty());
  EXPECT_TRUE(shell.strLocalisedName.IsEmpty());
}

TEST_F(EntityTypeTextsTest, TheLoadingTitleComesFromEitherKeyThePlainOneFirst) {
  const struct {
    const char* plain;
    const char* older;
    const char* expected;
  } cases[] = {{"Plain", nullptr, "Plain"}, {nullptr, "Older", "Older"}, {"Plain", "Older", "Plain"},
               {nullptr, nullptr, "Current"}};
  for (const auto& c : cases) {
    // A new table for each row; otherwise "Plain" from the first row would still win in the
    // second, which expects "Older".
    CTextTable table;
    if (c.plain != nullptr) table.AddText("Scenario.LoadingTitle", c.plain, "", "");
    if (c.older != nullptr) table.AddText("Scenario.NameScenario.LoadingTitle", c.older, "", "");
    CXxxString title("Current");
    SScenarioTextTargets targets;
    targets.pLoadingTitle = &title;
    LoadScenarioTexts(table, targets);
    EXPECT_STREQ(title.GetText(), c.expected);
  }
}

TEST_F(EntityTypeTextsTest, ScenarioPlayerAndForceNames) {
  texts.AddText("Scenario.Name", "The Ford", "", "");
  texts.AddText("Scenario.Description", "Hold it", "", "");
  texts.AddText("Scenario.Player.0.Name", "Ada", "", "");
  texts.AddText("Scenario.Player.1.Name", "Bo", "", "");
  texts.AddText("Scenario.Player.2.Name", "Cy", "", "");
  texts.AddText("Scenario.Force.1.Name", "North", "", "");
  // No text is added for the suggested players, so "2" has to survive the load although its target
  // is set.
  CXxxString name("Untitled"), description, suggested("2");
  CXxxString players[3] = {CXxxString("P0"), CXxxString("P1"), CXxxString("P2")};
  CXxxString forces[2] = {CXxxString("F0"), CXxxString("F1")};
  SScenarioTextTargets targets;
  targets.pName = &name;
  targets.pDescription = &description;
  targets.pSuggestedPlayers = &suggested;
  // Slot 2 has a text, "Cy", so only its kind can be the reason that "P2" stays.
  const BYTE kinds[3] = {kNamedPlayerSlotKindA, kNamedPlayerSlotKindB, 1};
  for (int slot = 0; slot < 3; ++slot) {
    targets.aucSlotKinds[slot] = kinds[slot];
    targets.apPlayerNames[slot] = &players[slot];
  }
  // Only key 1 has a text: the second force becomes "North" and the first keeps "F0".
  targets.forceNames = {&forces[0], &forces[1]};
  LoadScenarioTexts(texts, targets);
  EXPECT_STREQ(name.GetText(), "The Ford");
  EXPECT_STREQ(description.GetText(), "Hold it");
  EXPECT_STREQ(suggested.GetText(), "2");
  EXPECT_STREQ(players[0].GetText(), "Ada");
  EXPECT_STREQ(players[1].GetText(), "Bo");
  EXPECT_STREQ(players[2].GetText(), "P2");  // a slot of another kind keeps its name
  EXPECT_STREQ(forces[0].GetText(), "F0");
  EXPECT_STREQ(forces[1].GetText(), "North");
}

}  // namespace
