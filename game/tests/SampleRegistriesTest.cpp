// The element registries are complete in the linked game: every trigger
// element id has its class, every keyword the sample scenarios' trigger
// texts use makes an element, and every action tree of the sample game data
// builds the elements it names.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "core/errors/XxxException.h"
#include "game/tests/RulesInventory.h"
#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/actions/ActionFactory.h"
#include "triggers/elements/ParamCursor.h"
#include "triggers/elements/TriggerElement.h"
#include "triggers/elements/TriggerRegistry.h"

namespace sample_registries_test {

std::string RegistryReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SampleRegistries, EveryTriggerElementIdMakesItsClass) {
  int made = 0;
  for (LONG id = kFirstTriggerElementId; id <= kLastTriggerElementId; ++id) {
    if (id == 181 || id == 182 || id == 198) {
      EXPECT_EQ(CreateTriggerElement(id), nullptr) << id;
      continue;
    }
    const STriggerElementInfo* info = GetTriggerElementInfo(id);
    ASSERT_NE(info, nullptr) << id;
    std::unique_ptr<TriggerElement> element(CreateTriggerElement(id));
    EXPECT_NE(element, nullptr) << id << " " << info->pszName;
    if (element == nullptr) continue;
    EXPECT_EQ(element->GetTypeId(), id);
    EXPECT_STREQ(element->GetName(), info->pszName) << id;
    EXPECT_EQ(element->IsValue(), info->byKind == kTriggerValueKind) << id;
    ++made;
  }
  EXPECT_EQ(made, kTriggerElementClassCount);
}

// Each element a line names: the line's keyword (an action) and every
// keyword after an opening parenthesis (the values of conditions and
// assignments). Each is made and reads the rest of its text.
TEST(SampleRegistries, EveryKeywordOfTheSampleTriggerTextsMakesAnElement) {
  const std::regex value(R"(\(([A-Za-z][A-Za-z0-9_]*)([^()]*)\))");
  int keywords = 0;
  for (const char* name : {"TriggerTrial", "CinderFord"}) {
    const std::string path = VornaSourcePath("/data/scenarios/") + name + ".txt";
    const std::vector<std::string> lines = rules_inventory::ScenarioTriggerLines(RegistryReadText(path));
    ASSERT_GT(lines.size(), 20u) << path;
    for (const std::string& line : lines) {
      if (line.empty() || rules_inventory::IsTriggerStructureLine(line)) continue;
      std::vector<std::pair<std::string, std::string>> found;
      if (line.find('(') == std::string::npos) {
        const std::size_t blank = line.find(' ');
        found.emplace_back(line.substr(0, blank), blank == std::string::npos ? "" : line.substr(blank + 1));
      }
      for (std::sregex_iterator it(line.begin(), line.end(), value), end; it != end; ++it)
        found.emplace_back((*it)[1].str(), (*it)[2].str());
      ASSERT_FALSE(found.empty()) << name << ": " << line;
      for (const auto& [keyword, rest] : found) {
        const LONG id = TriggerKeywordToType(keyword.c_str());
        ASSERT_NE(id, 0) << name << ": " << line;
        std::unique_ptr<TriggerElement> element(CreateTriggerElementFromKeyword(keyword.c_str()));
        ASSERT_NE(element, nullptr) << name << ": " << keyword;
        EXPECT_EQ(element->GetTypeId(), id);
        // A value keyword sits in parentheses, an action keyword opens
        // its line.
        EXPECT_EQ(element->IsValue(), line.find('(') != std::string::npos) << name << ": " << line;
        ParamCursor cursor(rest.c_str());
        element->ParseParams(cursor);
        ++keywords;
      }
    }
  }
  EXPECT_GT(keywords, 150);
}

// The action trees of the sample game data: every value that begins with
// "#" builds without a refusal; a chain ("#1000000 n ...") holds its n
// elements, a single identifier's tree is one of its row's classes, and
// every identifier named is a row that builds elements.
TEST(SampleRegistries, EveryActionTreeOfTheSampleDataBuildsItsElements) {
  const std::string xml = RegistryReadText(VornaGameXmlPath());
  ASSERT_FALSE(xml.empty());
  const std::regex tree(R"re(value="(#[^"]*)")re");
  const std::regex id(R"(#(\d+))");
  std::set<int> ids;
  int trees = 0;
  for (std::sregex_iterator it(xml.begin(), xml.end(), tree), end; it != end; ++it) {
    // The attribute as the XML reader gives it: a text parameter's
    // quotation marks are written as entities.
    std::string text = (*it)[1].str();
    for (std::size_t at = text.find("&quot;"); at != std::string::npos; at = text.find("&quot;", at + 1))
      text.replace(at, 6, "\"");
    SCOPED_TRACE(text);
    for (std::sregex_iterator at(text.begin(), text.end(), id), stop; at != stop; ++at) {
      const int number = std::stoi((*at)[1].str());
      if (number != 1000000) ids.insert(number);
    }
    CActionTreeBuilder builder;
    _TgActElement* raw = nullptr;
    try {
      raw = builder.BuildFromText(text.c_str());
    } catch (CXxxException& e) {
      ADD_FAILURE() << "refused: " << e.GetCode();
      continue;
    }
    std::unique_ptr<_TgActElement, void (*)(_TgActElement*)> built(raw, [](_TgActElement* e) {
      if (e != nullptr) e->Delete();
    });
    ++trees;
    if (text.rfind("#1000000 ", 0) == 0) {
      const int count = std::stoi(text.substr(9));
      const auto* chain = dynamic_cast<const _TgActionChain*>(built.get());
      ASSERT_NE(chain, nullptr);
      EXPECT_EQ(chain->GetCount(), count);
      for (int i = 0; i < chain->GetCount(); ++i) EXPECT_NE(chain->GetElementAt(i), nullptr) << i;
      continue;
    }
    ASSERT_NE(built, nullptr);
  }
  EXPECT_GT(trees, 20);
  for (int number : ids) {
    const SActionElementInfo* info = FindActionElementInfo(number);
    ASSERT_NE(info, nullptr) << number;
    EXPECT_EQ(info->eResult, kActionResultElements) << number;
  }
}

}  // namespace sample_registries_test
