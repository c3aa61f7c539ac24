// The inventory of every rule the data can name: the spell element ids,
// element classes and effect kinds, the trigger elements and conditions,
// each with what the code's registries say about it (a creator, a saved
// form that loads again), what running it does, which sample scenario
// reaches it and which test names it. docs/rules.md is its text.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace rules_inventory {

// One test of the tree: its file (from the source folder), "Suite.Name" and
// the text up to the next test.
struct SRulesTest {
  std::string strFile;
  std::string strName;
  std::string strBody;
};

// What the sample data and the tests hold.
struct SRulesSources {
  // Trigger keyword (upper case) -> the scenarios (file stems) whose trigger
  // texts use it.
  std::map<std::string, std::set<std::string>> triggerUses;
  // The scenarios with an assignment line and with a condition line.
  std::set<std::string> assignmentUses;
  std::set<std::string> conditionUses;
  // Element id -> the game data's entity types whose definitions name it.
  std::map<int, std::set<std::string>> idTypes;
  // Element id -> the scenarios that reach such a type: a unit they place,
  // a type their triggers name, and every type these name in turn.
  std::map<int, std::set<std::string>> idScenarios;
  std::vector<SRulesTest> tests;
};

// The scenarios and tests of the checkout sourceFolder, and the entity types
// of the sample's game data gameXmlPath (the joined Game.xml).
SRulesSources ReadRulesSources(const std::string& sourceFolder, const std::string& gameXmlPath);

// The trigger text of a scenario description: the lines between "triggers"
// and "endtriggers", up to the text data.
std::vector<std::string> ScenarioTriggerLines(const std::string& description);

// The structure lines of a trigger text (trigger, condition, action and
// folder heads and ends, editor lines), which name no element.
bool IsTriggerStructureLine(const std::string& line);

struct SRulesInventory {
  // The text of docs/rules.md.
  std::string strText;
  // Where the registries disagree with the expected rows.
  std::vector<std::string> faults;
  // The rows whose rule the code does not carry out yet, and the rows that
  // act but no sample scenario reaches: "side id name" and what is missing
  // or the topic.
  std::vector<std::string> notBuilt;
  std::vector<std::string> unused;
};

SRulesInventory BuildRulesInventory(const SRulesSources& sources);

}  // namespace rules_inventory
