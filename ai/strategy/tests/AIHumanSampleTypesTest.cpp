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

#include "ai/analysis/AIRaceTables.h"
#include "ai/strategy/AIStrategyCenter.h"
#include "ai/strategy/recipes/AIRecipes.h"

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

}  // namespace
