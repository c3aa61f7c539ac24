// The Human types a skirmish computer player looks up, against the sample
// data set and docs/ai.md: every race-table entry of the Human column, every
// id a Human recipe names (build list, upgrade lines, capacity types, mix
// and research) and the race tactic's own ids has its line on the page, and
// the line is true of the sample Game.xml (joined from data/GameOrc/game/): a type of that id with that
// name, or no type of that id where the page says "absent".
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ai/analysis/AIRaceTables.h"
#include "ai/strategy/AIStrategyCenter.h"
#include "ai/strategy/recipes/AIRecipes.h"
#include "ai/tactics/AISpellSetUp.h"

#include "VornaTestPaths.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The page's table: id to the sample type named on its line.
std::map<DWORD, std::string> PageLines(const std::string& page) {
  std::map<DWORD, std::string> lines;
  static const std::regex row(R"re(\n\| (\d+) \| [^|]* \| [^|]* \| ([^|\n]+) \|)re");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), row); it != std::sregex_iterator(); ++it)
    lines[static_cast<DWORD>(std::stoul((*it)[1].str()))] = (*it)[2].str();
  return lines;
}

// The sample's entity types: unique id to name.
std::map<DWORD, std::string> SampleTypes(const std::string& xml) {
  std::map<DWORD, std::string> types;
  static const std::regex name(R"re(<szName nid="2000" value="([^"]*)"/>)re");
  static const std::regex id(R"re(<etiIndex pid="5000">\s*<dwUniqueId nid="1000" value="(\d+)"/>)re");
  const std::string open = "<EntityType pid=\"5000\">";
  for (std::size_t at = xml.find(open); at != std::string::npos;) {
    const std::size_t next = xml.find(open, at + open.size());
    const std::string block = xml.substr(at, next == std::string::npos ? std::string::npos : next - at);
    std::smatch n;
    std::smatch i;
    if (std::regex_search(block, n, name) && std::regex_search(block, i, id))
      types[static_cast<DWORD>(std::stoul(i[1].str()))] = n[1].str();
    at = next;
  }
  return types;
}

// Every id the Human skirmish looks up.
std::set<DWORD> HumanIds() {
  std::set<DWORD> ids;
  for (int entry = CAIP_RaceTable::kFirstEntry; entry <= CAIP_RaceTable::kLastEntry; ++entry)
    if (const DWORD id = CAIP_RaceTable::GetEntryId(kAIRaceHuman, entry); id != 0) ids.insert(id);
  const DWORD* capacity = AIRecipeCapacityIds(eAIRecipeHuman);
  for (int i = 0; i < 3; ++i) ids.insert(capacity[i]);
  for (EAIStrategyRecipe recipe : {eAIHumanAlmaBalanced, eAIHumanAlmaRush, eAIHumanAlmaRanger, eAIHumanAlmaRoc,
                                   eAIHumanAlmaKnight, eAIHumanAlmaAllAir}) {
    const SAIRecipe* record = AIHumanRecipe(recipe);
    if (record == nullptr) continue;
    for (std::size_t i = 0; i < record->stepCount; ++i) {
      const SAIRecipeStep& step = record->pSteps[i];
      switch (step.eKind) {
        case eAIRecipeBuild:
        case eAIRecipeUpgradeLine:
        case eAIRecipeResearch:
        case eAIRecipeMixEntry:
          ids.insert(step.dwId);
          break;
        default:
          break;
      }
    }
  }
  return ids;
}

TEST(AIHumanSampleTypes, EveryIdTheHumanSkirmishLooksUpIsOnThePageAsTheSampleHasIt) {
  const std::map<DWORD, std::string> page = PageLines(ReadText(VornaSourcePath("/docs/ai.md")));
  const std::map<DWORD, std::string> types = SampleTypes(ReadText(VornaGameXmlPath()));
  ASSERT_GT(types.size(), 100u);
  const std::set<DWORD> ids = HumanIds();
  // The race table's 54 entries are among them.
  ASSERT_GE(ids.size(), 54u);
  int present = 0;
  for (DWORD id : ids) {
    const auto line = page.find(id);
    ASSERT_NE(line, page.end()) << "id " << id << " has no line on docs/ai.md";
    const auto type = types.find(id);
    if (line->second == "absent") {
      EXPECT_EQ(type, types.end()) << "id " << id << " is listed as absent, but the sample has " << type->second;
    } else {
      ASSERT_NE(type, types.end()) << "id " << id << " names " << line->second << ", which the sample lacks";
      EXPECT_EQ(type->second, line->second) << "id " << id;
      ++present;
    }
  }
  // The roles the sample's Human types took: the swordsman, the ranger, the
  // first building of every recipe and the detector.
  for (DWORD id : {12u, 22u, 40u, 145550143u}) EXPECT_NE(types.find(id), types.end()) << id;
  EXPECT_GE(present, 4);
}

// The block of the sample's entity type with the id, or empty.
std::string TypeBlock(const std::string& xml, DWORD wanted) {
  static const std::regex id(R"re(<etiIndex pid="5000">\s*<dwUniqueId nid="1000" value="(\d+)"/>)re");
  const std::string open = "<EntityType pid=\"5000\">";
  for (std::size_t at = xml.find(open); at != std::string::npos;) {
    const std::size_t next = xml.find(open, at + open.size());
    const std::string block = xml.substr(at, next == std::string::npos ? std::string::npos : next - at);
    std::smatch i;
    if (std::regex_search(block, i, id) && std::stoul(i[1].str()) == wanted) return block;
    at = next;
  }
  return {};
}

// The weapon ids of a type's attack, in order.
std::vector<DWORD> TypeWeapons(const std::string& block) {
  std::vector<DWORD> weapons;
  static const std::regex item(R"re(<dwWeaponShellUniqueId nid="10" value="(\d+)"/>)re");
  for (auto it = std::sregex_iterator(block.begin(), block.end(), item); it != std::sregex_iterator(); ++it)
    weapons.push_back(static_cast<DWORD>(std::stoul((*it)[1].str())));
  return weapons;
}

// The target action of the sample's weapon with the id, or empty.
std::string WeaponAction(const std::string& xml, DWORD wanted) {
  const std::string key = "<dwUniqueId nid=\"45\" value=\"" + std::to_string(wanted) + "\"/>";
  const std::size_t at = xml.find(key);
  if (at == std::string::npos) return {};
  const std::size_t start = xml.rfind("<WeaponShell pid=\"50\">", at);
  if (start == std::string::npos) return {};
  static const std::regex action(R"re(<pTgAC_TargetAction nid="1400" value="([^"]*)"/>)re");
  const std::string block = xml.substr(start, at - start);
  std::smatch m;
  return std::regex_search(block, m, action) ? m[1].str() : std::string();
}

// The caster the chapel trains carries, at the spell indexes of its rows in
// the computer player's spell table, what the rows ask for: a resurrection,
// and an area effect that weighs no own unit against the enemies (not the
// friend-and-foe side 5) and reaches more than one cell (not area kind 1).
TEST(AIHumanSampleTypes, TheChapelsCasterCarriesTheSpellsItsSpellRowsAskFor) {
  const std::string xml = ReadText(VornaGameXmlPath());
  const std::string chapel = TypeBlock(xml, 14);
  ASSERT_FALSE(chapel.empty());
  EXPECT_NE(chapel.find("<ProduceableTypes_Item pid=\"30\">\n            <eti pid=\"10\">\n              "
                        "<dwUniqueId nid=\"1000\" value=\"34\"/>"),
            std::string::npos);
  const std::vector<DWORD> weapons = TypeWeapons(TypeBlock(xml, 34));
  static const std::regex area(R"re(^#10099 \d+ (\d+) (\d+) ([0-9.]+) )re");
  int rows = 0;
  for (const SAISpellRow& row : kAISpellRows) {
    if (row.dwCaster != 34) continue;
    ++rows;
    ASSERT_GE(row.lSpell, 0);
    ASSERT_LT(static_cast<std::size_t>(row.lSpell), weapons.size()) << "spell " << row.lSpell;
    const std::string action = WeaponAction(xml, weapons[static_cast<std::size_t>(row.lSpell)]);
    ASSERT_FALSE(action.empty()) << "weapon " << weapons[static_cast<std::size_t>(row.lSpell)];
    if (row.eKind == eAISpellResurrect) {
      EXPECT_EQ(action.rfind("#10047 ", 0), 0u) << action;
    } else {
      ASSERT_EQ(row.eKind, eAISpellArea);
      std::smatch m;
      ASSERT_TRUE(std::regex_search(action, m, area)) << action;
      EXPECT_NE(m[1].str(), "1") << action;
      EXPECT_NE(m[2].str(), "5") << action;
      EXPECT_GT(std::stof(m[3].str()), 1.0f) << action;
    }
  }
  EXPECT_EQ(rows, 2);
}

}  // namespace
