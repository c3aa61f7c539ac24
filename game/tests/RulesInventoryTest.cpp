// The inventory of the rules the data can name (docs/rules.md): every row
// of the game's tables has its row, every row's creator and saved
// form are the registries' own, and the page is the text the registries
// give today. Remade on purpose by
//   VORNA_REMAKE_RULES=1 build/test/game_tests --gtest_filter='RulesInventory.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "VornaTestPaths.h"
#include "game/tests/RulesExpected.h"
#include "game/tests/RulesInventory.h"
#include "gamedata/actions/ActionFactory.h"
#include "triggers/elements/TriggerRegistry.h"

namespace rules_inventory_test {

using namespace rules_inventory;

const std::string kRulesPage = std::string(VORNA_SOURCE_DIR) + "/docs/rules.md";

const SRulesSources& Sources() {
  static const SRulesSources sources = ReadRulesSources(VORNA_SOURCE_DIR, VornaGameXmlPath());
  return sources;
}

const SRulesInventory& Inventory() {
  static const SRulesInventory inventory = BuildRulesInventory(Sources());
  return inventory;
}

std::string ReadPage() {
  std::ifstream in(kRulesPage, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(RulesInventory, EveryRowOfTheTablesIsInTheRegistriesAsItsPartSays) {
  EXPECT_EQ(kExpectedTriggerRowCount, 228);
  EXPECT_EQ(kExpectedSpellIdRowCount, 218);
  EXPECT_EQ(kExpectedEffectKindRowCount, 17);
  std::string faults;
  for (const std::string& fault : Inventory().faults) faults += fault + "\n";
  EXPECT_TRUE(Inventory().faults.empty()) << faults;
}

TEST(RulesInventory, ThePageIsWhatTheRegistriesSay) {
  const std::string& text = Inventory().strText;
  if (std::getenv("VORNA_REMAKE_RULES") != nullptr) std::ofstream(kRulesPage, std::ios::binary) << text;
  const std::string page = ReadPage();
  ASSERT_FALSE(page.empty()) << kRulesPage;
  if (page == text) return;
  // The first line that differs.
  std::istringstream want(text), have(page);
  std::string wanted, had;
  int line = 0;
  while (std::getline(want, wanted)) {
    ++line;
    if (!std::getline(have, had) || had != wanted) break;
  }
  ADD_FAILURE() << kRulesPage << " differs from the registries from line " << line << ":\n  page: " << had
                << "\n  code: " << wanted << "\nremake it with VORNA_REMAKE_RULES=1 build/test/game_tests "
                << "--gtest_filter='RulesInventory.*' and look at the change";
}

// A creator taken out of a registry is a fault of the inventory, and the
// page it would write no longer claims it.
TEST(RulesInventory, ACreatorTheRegistriesLackIsAFault) {
  const PFN_TRIGGERELEMENTCREATE trigger = SetTriggerElementCreator(151, nullptr);
  const PFN_ACTIONCREATOR spell = SetActionElementCreator(10225, nullptr);
  const SRulesInventory without = BuildRulesInventory(Sources());
  SetTriggerElementCreator(151, trigger);
  SetActionElementCreator(10225, spell);
  ASSERT_NE(trigger, nullptr);
  ASSERT_NE(spell, nullptr);
  const auto has = [&without](const std::string& fault) {
    return std::find(without.faults.begin(), without.faults.end(), fault) != without.faults.end();
  };
  EXPECT_TRUE(has("trigger 151 ActivateUnit: no creator"));
  EXPECT_TRUE(has("spell id 10225: no builder"));
  EXPECT_NE(without.strText, Inventory().strText);
  EXPECT_NE(without.strText.find("| 151 | ACTIVATEUNIT | ActivateUnit | action | unit actions | **no** |"), std::string::npos);
}

// Every table's row appears on the page once, under its own id or name.
TEST(RulesInventory, EachRowOfTheTablesHasItsLineOnThePage) {
  const std::string& text = Inventory().strText;
  for (int i = 0; i < kExpectedTriggerRowCount; ++i) {
    const SExpectedTriggerRow& row = kExpectedTriggerRows[i];
    const std::string head = "| " + std::to_string(row.iId) + " | ";
    const std::size_t section = text.find("## Trigger elements");
    ASSERT_NE(section, std::string::npos);
    EXPECT_NE(text.find(head, section), std::string::npos) << row.pszName;
  }
  for (int i = 0; i < kExpectedSpellClassRowCount; ++i)
    EXPECT_NE(text.find(std::string("| ") + kExpectedSpellClassRows[i].pszName + " | "), std::string::npos)
        << kExpectedSpellClassRows[i].pszName;
  for (int i = 0; i < kExpectedSpellIdRowCount; ++i)
    EXPECT_NE(text.find("| " + std::to_string(kExpectedSpellIdRows[i].iId) + " | "), std::string::npos)
        << kExpectedSpellIdRows[i].iId;
}

// The rows known not to be built name rows that are not inert, and each
// appears under "Not built".
TEST(RulesInventory, TheRowsNotBuiltAreRowsThatShouldAct) {
  for (int i = 0; i < kNotBuiltRowCount; ++i) {
    const SNotBuiltRow& missing = kNotBuiltRows[i];
    bool found = false;
    for (int k = 0; k < kExpectedTriggerRowCount; ++k) {
      const SExpectedTriggerRow& row = kExpectedTriggerRows[k];
      if (std::string(missing.pszSide) == "trigger" && row.iId == missing.iId) {
        found = true;
        EXPECT_NE(row.cEffect, 'i') << row.pszName;
      }
    }
    for (int k = 0; k < kExpectedSpellIdRowCount; ++k) {
      const SExpectedSpellIdRow& row = kExpectedSpellIdRows[k];
      if (std::string(missing.pszSide) == "spell" && row.iId == missing.iId) {
        found = true;
        EXPECT_NE(row.cEffect, 'i') << row.iId;
      }
    }
    for (int k = 0; k < kExpectedSpellClassRowCount; ++k)
      if (std::string(missing.pszSide) == "spell" && missing.iId == 0 &&
          std::string(kExpectedSpellClassRows[k].pszName) == missing.pszName)
        found = true;
    EXPECT_TRUE(found) << missing.pszName;
  }
  EXPECT_EQ(Inventory().notBuilt.size(), static_cast<std::size_t>(kNotBuiltRowCount));
}

}  // namespace rules_inventory_test
