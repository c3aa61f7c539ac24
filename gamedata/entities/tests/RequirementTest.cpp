// Requirements of entity types and their condition trees.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/entities/Requirement.h"
#include "gamedata/tables/ScenarioTypeSettings.h"
#include "spells/elements/ItemElements.h"

namespace {

// A tree as text: id(parameters) per element, references {id,value},
// integers as numbers; a chain of several elements in brackets.
std::string Describe(const _TgActElement* element);

// A chain of one element is printed without brackets, so a condition reads the same whether it
// stands alone or inside a chain.
std::string DescribeChain(const _TgActionChain* chain) {
  if (chain == nullptr) return "null";
  if (chain->GetCount() == 1) return Describe(chain->GetElementAt(0));
  std::string text = "[";
  for (int i = 0; i < chain->GetCount(); ++i) text += (i > 0 ? " " : "") + Describe(chain->GetElementAt(i));
  return text + "]";
}

// Chains and condition pairs are caught before the general case. A pair prints its two sides and
// its combination instead of its parameter list, so two conditions A and B joined by "and" give
// 10064(A,B,10).
std::string Describe(const _TgActElement* element) {
  if (element == nullptr) return "null";
  if (const auto* chain = dynamic_cast<const _TgActionChain*>(element)) return DescribeChain(chain);
  // The condition pair that 10064 (and) and 10065 (or) build.
  if (const auto* pair = dynamic_cast<const _TAE_CompareCondition*>(element))
    return std::to_string(pair->dwCombination == kCombineOr ? 10065 : 10064) + "(" + Describe(pair->pLeft) + "," +
           Describe(pair->pRight) + "," + std::to_string(pair->dwCombination) + ")";
  std::string text = std::to_string(element->GetElementId()) + "(";
  const CActionParamList* params = element->GetParams();
  for (int i = 0; params != nullptr && i < params->GetCount(); ++i) {
    const SActionParam& p = (*params)[i];
    if (i > 0) text += ",";
    if (p.cKind == kActionParamReference) {
      text += "{" + std::to_string(p.ref.dwUniqueId) + "," + std::to_string(p.ref.dwValue) + "}";
    } else if (p.cKind == kActionParamElement) {
      text += Describe(p.pElement);
    } else {
      text += std::to_string(p.iValue);
    }
  }
  return text + ")";
}

// A table with the reserved records, a building type 3 (id 300), and
// required types 4 (id 400) and 5 (id 500).
struct RequirementTest : ::testing::Test {
  // Tests change the records of this table in place. The destructor body runs before the table is
  // destroyed, so the shells are still there when their chains are deleted.
  CEntityTypeTable table;

  RequirementTest() {
    table.Types().resize(6);
    // The index in etiIndex must match the place of the record, so that references copied from it
    // into a need list lead back to the same type.
    for (int i = 3; i < 6; ++i) table.Types()[static_cast<size_t>(i)].etiIndex = {i, static_cast<DWORD>(i * 100)};
    // Needs() and Build() go through this shell without a check, so it has to exist before the
    // first call of either.
    Building().OnBuildShell = std::make_unique<OnBuildShell>();
  }
  // Deletes the chains that the tests had built into either kind of shell. A place whose chain is
  // still null may be passed too.
  ~RequirementTest() override {
    for (SEntityType& type : table.Types()) {
      if (type.OnBuildShell != nullptr) DeleteActionChain(&type.OnBuildShell->pTgAC_Condition.pChain);
      if (type.OnProduceShell != nullptr) DeleteActionChain(&type.OnProduceShell->pTg_Condition.pChain);
    }
  }
  SEntityType& Building() { return table.Types()[3]; }
  BuildNeedList& Needs() { return Building().OnBuildShell->runTimeNeeds; }
  // The settings object lives just for this call. The tree it builds is left in the building's
  // shell, where a later Build() finds the place taken.
  std::string Build() {
    CEntityTypeScenarioSettings settings(&table, table.GetCount());
    settings.BuildRequirementCondition(Building());
    return DescribeChain(Building().OnBuildShell->pTgAC_Condition.pChain);
  }
};

TEST_F(RequirementTest, FlagsOneAndFourWithOneRequiredTypeGiveNestedCompare) {
  Needs().dwFlags = kRequireNotUnderResearch | kRequireNoEntityOfType;
  Needs().items.push_back(table.Types()[4].etiIndex);
  // Flag 1 gives 10069, flag 4 gives 21009 around 21010, and the required type 400 gives 10067.
  // The first two are paired, and that pair becomes the left side of the next one.
  EXPECT_EQ(Build(), "10064(10064(10069({300,3}),21009(21010({300,3})),10),10067({400,4}),10)");
}

// No condition leaves the place null and a single one stands without a pair; beyond that, n
// conditions need n - 1 pairs nested to the left. Flags 7 with one required type make four
// conditions and so three pairs.
TEST_F(RequirementTest, ConditionsCombineInFlagThenListOrder) {
  struct Case {
    DWORD dwFlags;
    int iNumRequired;
    const char* pszTree;
  } cases[] = {
      {0, 0, "null"},
      {1, 0, "10069({300,3})"},
      {2, 0, "21001({300,3})"},
      {4, 0, "21009(21010({300,3}))"},
      {0, 1, "10067({400,4})"},
      {0, 2, "10064(10067({400,4}),10067({500,5}),10)"},
      {3, 0, "10064(10069({300,3}),21001({300,3}),10)"},
      {7, 1,
       "10064(10064(10064(10069({300,3}),21001({300,3}),10),21009(21010({300,3})),10),10067({400,4}),10)"},
      // Bits outside 1, 2 and 4 build nothing of their own.
      {8, 0, "null"},
  };
  for (const Case& c : cases) {
    // Build() leaves a filled place alone, so the tree of the previous case has to go first. The
    // call also sets the pointer back to null, which the cases that expect "null" depend on.
    DeleteActionChain(&Building().OnBuildShell->pTgAC_Condition.pChain);
    Needs().dwFlags = c.dwFlags;
    Needs().items.clear();
    for (int i = 0; i < c.iNumRequired; ++i) Needs().items.push_back(table.Types()[static_cast<size_t>(4 + i)].etiIndex);
    EXPECT_EQ(Build(), c.pszTree) << "flags " << c.dwFlags << " required " << c.iNumRequired;
  }
}

// A place counts as taken when it has either an index or a chain. With index 2 set, nothing is
// built and pChain stays null.
TEST_F(RequirementTest, TakenPlaceKeepsItsCondition) {
  Needs().items.push_back(table.Types()[4].etiIndex);
  Building().OnBuildShell->pTgAC_Condition.iIndex = 2;  // a condition of the game data
  EXPECT_EQ(Build(), "null");

  Building().OnBuildShell->pTgAC_Condition.iIndex = 0;
  EXPECT_EQ(Build(), "10067({400,4})");
  _TgActionChain* first = Building().OnBuildShell->pTgAC_Condition.pChain;
  Needs().items.push_back(table.Types()[5].etiIndex);
  // The need list now has two types, but the tree still shows one and the pointer is the same. A
  // changed list takes effect only after the old chain has been deleted.
  EXPECT_EQ(Build(), "10067({400,4})");
  EXPECT_EQ(Building().OnBuildShell->pTgAC_Condition.pChain, first);
}

// A type without a build or produce shell has no requirements, and both lookups give null. Once
// the produce shell exists, the list used for the condition is runTimeNeeds, while needs holds the
// defaults.
TEST_F(RequirementTest, ProducedTypesKeepRequirementsInTheirProduceShell) {
  SEntityType& unit = table.Types()[5];
  EXPECT_EQ(GetRequirements(unit), nullptr);
  EXPECT_EQ(GetRequirementConditionPlace(unit, nullptr), nullptr);
  unit.OnProduceShell = std::make_unique<OnProduceShell>();
  unit.OnProduceShell->runTimeNeeds.items.push_back(table.Types()[4].etiIndex);
  EXPECT_EQ(GetRequirements(unit), &unit.OnProduceShell->runTimeNeeds);
  EXPECT_EQ(GetDefaultRequirements(unit), &unit.OnProduceShell->needs);
  CEntityTypeScenarioSettings settings(&table, table.GetCount());
  settings.BuildRequirementCondition(unit);
  EXPECT_EQ(DescribeChain(unit.OnProduceShell->pTg_Condition.pChain), "10067({400,4})");
}

TEST(RequirementsEqual, FlagsCountAndEntriesInAnyOrder) {
  auto list = [](DWORD dwFlags, std::initializer_list<LONG> indexes) {
    BuildNeedList l;
    l.dwFlags = dwFlags;
    // The id follows from the index, 4 giving 400, so entries differ in both parts or in neither.
    for (LONG i : indexes) l.items.push_back({i, static_cast<DWORD>(i * 100)});
    return l;
  };
  EXPECT_TRUE(RequirementsEqual(list(1, {4, 5}), list(1, {5, 4})));
  EXPECT_TRUE(RequirementsEqual(list(0, {}), list(0, {})));
  EXPECT_FALSE(RequirementsEqual(list(1, {4}), list(2, {4})));
  EXPECT_FALSE(RequirementsEqual(list(0, {4}), list(0, {4, 5})));
  // Flags and count agree here, so the entries themselves have to be compared to tell 6 from 5.
  EXPECT_FALSE(RequirementsEqual(list(0, {4, 6}), list(0, {4, 5})));
}

}  // namespace
