#include "game/tests/RulesInventory.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <unordered_map>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "game/tests/RulesExpected.h"
#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/actions/ActionFactory.h"
#include "spells/elements/SpellEffectKinds.h"
#include "triggers/elements/TriggerConditions.h"
#include "triggers/elements/TriggerElement.h"
#include "triggers/elements/TriggerRegistry.h"
#include "world/attributes/control/tests/ActionTestElements.h"

namespace rules_inventory {

namespace {

namespace fs = std::filesystem;

std::string RulesReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string RulesUpper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool RulesIsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

std::string RulesJoin(const std::set<std::string>& items, const char* separator) {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += separator;
    text += item;
  }
  return text;
}

// ---- The scenarios.

struct SRulesScenario {
  std::string strStem;
  std::vector<std::string> triggerLines;
  std::set<unsigned long> roots;
};

// A scenario description: its trigger text (the lines between "triggers"
// and the text data or "endtriggers") and the entity types it starts from:
// the types of its placed units and the types its trigger lines name.
SRulesScenario RulesReadScenario(const fs::path& path) {
  SRulesScenario scenario;
  scenario.strStem = path.stem().string();
  const std::string text = RulesReadText(path);
  scenario.triggerLines = ScenarioTriggerLines(text);
  const std::regex named(R"((?:Type|Item|Builder|Building|in|to|ShowUnitPortrait):\s*(\d+))");
  for (const std::string& line : scenario.triggerLines)
    for (std::sregex_iterator it(line.begin(), line.end(), named), end; it != end; ++it)
      scenario.roots.insert(std::stoul((*it)[1].str()));
  // A placed unit's line ("unit <type> ...") stands outside the trigger text.
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("unit ", 0) == 0) scenario.roots.insert(std::strtoul(line.c_str() + 5, nullptr, 10));
  return scenario;
}

void RulesNoteTriggerUses(const SRulesScenario& scenario, SRulesSources& sources) {
  const std::regex value(R"(\(([A-Za-z][A-Za-z0-9_]*))");
  const std::regex number(R"((^|[=<>!+*/(-]|\s)-?[0-9])");
  bool actions = false;
  for (const std::string& line : scenario.triggerLines) {
    if (line.rfind("ACTION_START", 0) == 0) actions = true;
    if (line.rfind("ACTION_END", 0) == 0) actions = false;
    if (line.empty() || IsTriggerStructureLine(line)) continue;
    const bool valueLine = line.find('(') != std::string::npos;
    if (!valueLine) {
      sources.triggerUses[RulesUpper(line.substr(0, line.find(' ')))].insert(scenario.strStem);
      continue;
    }
    (actions ? sources.assignmentUses : sources.conditionUses).insert(scenario.strStem);
    for (std::sregex_iterator it(line.begin(), line.end(), value), end; it != end; ++it)
      sources.triggerUses[RulesUpper((*it)[1].str())].insert(scenario.strStem);
    // A number outside the parentheses is a number element.
    std::string outside;
    int depth = 0;
    for (char c : line) {
      if (c == '(') ++depth;
      if (depth == 0) outside += c;
      if (c == ')' && depth > 0) --depth;
    }
    if (std::regex_search(outside, number)) sources.triggerUses[""].insert(scenario.strStem);
  }
}

// ---- The game data: each record of the entity-type table (entity types
// and weapon shells) with its name, unique id, the unique ids it names and
// the element ids of its definitions.

struct SRulesType {
  std::string strName;
  unsigned long uqId = 0;
  std::set<unsigned long> refs;
  std::set<int> ids;
};

// The number at the text's position, or -1.
long RulesNumberAt(const std::string& text, std::size_t at) {
  if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return -1;
  return std::strtol(text.c_str() + at, nullptr, 10);
}

std::vector<SRulesType> RulesReadTypes(const std::string& xml) {
  std::vector<SRulesType> types;
  std::istringstream in(xml);
  SRulesType* type = nullptr;
  bool ownNext = false;
  for (std::string line; std::getline(in, line);) {
    // The records of the entity-type table: entity types and weapon shells.
    if (line.rfind("      <EntityType ", 0) == 0 || line.rfind("      <WeaponShell ", 0) == 0) {
      types.emplace_back();
      type = &types.back();
      continue;
    }
    if (type == nullptr) continue;
    if (line.rfind("      </EntityType>", 0) == 0 || line.rfind("      </WeaponShell>", 0) == 0) {
      type->refs.erase(type->uqId);
      type = nullptr;
      continue;
    }
    if (line.find("<etiIndex ") != std::string::npos && type->uqId == 0) {
      ownNext = true;
      continue;
    }
    const std::size_t value = line.find("value=\"");
    if (value == std::string::npos) continue;
    const std::size_t from = value + 7;
    const std::size_t to = line.find('"', from);
    const std::string text = line.substr(from, to == std::string::npos ? std::string::npos : to - from);
    const std::size_t tag = line.find('<');
    const std::string name =
        tag == std::string::npos ? std::string() : line.substr(tag + 1, line.find(' ', tag) - tag - 1);
    // A weapon shell's own unique id is its direct child.
    if (name == "dwUniqueId" && type->uqId == 0 && line.rfind("        <dwUniqueId", 0) == 0) {
      type->uqId = static_cast<unsigned long>(std::max(0L, RulesNumberAt(text, 0)));
      continue;
    }
    if (ownNext && name == "dwUniqueId") {
      type->uqId = static_cast<unsigned long>(std::max(0L, RulesNumberAt(text, 0)));
      ownNext = false;
      continue;
    }
    if (name == "szName" && type->strName.empty()) type->strName = text;
    if (name.find("UniqueId") != std::string::npos || name.find("UId") != std::string::npos) {
      const long number = RulesNumberAt(text, 0);
      if (number > 0) type->refs.insert(static_cast<unsigned long>(number));
    }
    for (std::size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at + 1)) {
      const long number = RulesNumberAt(text, at + 1);
      if (number > 0) type->refs.insert(static_cast<unsigned long>(number));
    }
    for (std::size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + 1)) {
      std::size_t end = at + 1;
      while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
      if (end - at - 1 == 5) type->ids.insert(static_cast<int>(RulesNumberAt(text, at + 1)));
    }
  }
  return types;
}

// ---- The tests.

void RulesReadTests(const fs::path& root, std::vector<SRulesTest>& tests) {
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name == "build" || name == "data" || name.front() == '.')) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || it->path().extension() != ".cpp") continue;
    if (it->path().parent_path().filename() != "tests") continue;
    // The inventory's own test names every keyword it checks, and so does
    // the editor's command catalogue test (a signature for each).
    if (name.rfind("RulesInventory", 0) == 0 || name.rfind("TriggerCommandCatalogue", 0) == 0) continue;
    files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  const std::regex head(R"(^TEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)\s*\))");
  for (const fs::path& path : files) {
    const std::string file = fs::relative(path, root).generic_string();
    std::istringstream in(RulesReadText(path));
    SRulesTest* current = nullptr;
    for (std::string line; std::getline(in, line);) {
      std::smatch match;
      if (line.rfind("TEST", 0) == 0 && std::regex_search(line, match, head)) {
        tests.push_back({file, match[1].str() + "." + match[2].str(), std::string()});
        current = &tests.back();
        continue;
      }
      if (current != nullptr) {
        current->strBody += line;
        current->strBody += '\n';
      }
    }
  }
}

// The words the inventory looks for (keywords, "#" and an element id,
// class names, kind ids) and the tests that hold each, in file order.
class RulesTestIndex {
 public:
  RulesTestIndex(const std::vector<SRulesTest>& tests, const std::vector<std::string>& words) : m_Tests(tests) {
    bool wordChar[256] = {};
    bool firstChar[256] = {};
    std::size_t longest = 0;
    for (int c = 0; c < 256; ++c) wordChar[c] = RulesIsWordChar(static_cast<char>(c));
    for (const std::string& word : words) {
      m_Words[word];
      firstChar[static_cast<unsigned char>(word.front())] = true;
      longest = std::max(longest, word.size());
    }
    for (std::size_t i = 0; i < tests.size(); ++i) {
      const std::string& body = tests[i].strBody;
      const std::size_t size = body.size();
      for (std::size_t at = 0; at < size;) {
        const unsigned char first = static_cast<unsigned char>(body[at]);
        const bool hash = first == '#';
        if (!hash && !wordChar[first]) {
          ++at;
          continue;
        }
        const std::size_t from = at;
        if (hash) ++at;
        while (at < size && wordChar[static_cast<unsigned char>(body[at])]) ++at;
        if ((at == from + 1 && hash) || !firstChar[first] || at - from > longest) continue;
        const auto found = m_Words.find(body.substr(from, at - from));
        if (found == m_Words.end()) continue;
        if (found->second.empty() || found->second.back() != i) found->second.push_back(i);
      }
    }
  }

  // The first test that names the word, from the folder when one does.
  std::string Find(const std::string& word, const char* folder) const {
    const auto found = m_Words.find(word);
    if (found == m_Words.end() || found->second.empty()) return std::string();
    for (std::size_t i : found->second)
      if (m_Tests[i].strFile.rfind(folder, 0) == 0) return Describe(i);
    return Describe(found->second.front());
  }

 private:
  std::string Describe(std::size_t i) const { return "`" + m_Tests[i].strFile + "` " + m_Tests[i].strName; }

  const std::vector<SRulesTest>& m_Tests;
  std::unordered_map<std::string, std::vector<std::size_t>> m_Words;
};

// The class of a trigger element as the code names it: "TrigAction" or
// "TrigValue" and the element's name.
std::string RulesTriggerClassName(const SExpectedTriggerRow& row) {
  return std::string(row.bValue ? "TrigValue" : "TrigAction") + row.pszName;
}

std::vector<std::string> RulesWantedWords() {
  std::vector<std::string> words;
  for (int i = 0; i < kExpectedTriggerRowCount; ++i) {
    if (kExpectedTriggerRows[i].pszKeyword[0] != 0) words.push_back(kExpectedTriggerRows[i].pszKeyword);
    words.push_back(RulesTriggerClassName(kExpectedTriggerRows[i]));
  }
  for (int i = 0; i < kExpectedSpellIdRowCount; ++i) words.push_back("#" + std::to_string(kExpectedSpellIdRows[i].iId));
  for (int i = 0; i < kExpectedSpellClassRowCount; ++i) words.push_back(kExpectedSpellClassRows[i].pszName);
  for (int i = 0; i < kExpectedEffectKindRowCount; ++i)
    words.push_back(std::to_string(kExpectedEffectKindRows[i].dwId));
  for (int i = 0; i < kExpectedTriggerConditionRowCount; ++i) words.push_back(kExpectedTriggerConditionRows[i].pszName);
  return words;
}

// ---- What running a rule does.

std::string RulesEffectText(char effect) {
  switch (effect) {
    case 'a': return "acts";
    case 'v': return "view only";
    case 'r': return "reads";
    case 'c': return "answers";
    case 'p': return "on the context";
    case 'h': return "runs what it holds";
    case 'b': return "base (no effect)";
    case 'm': return "marker";
    case 'n': return "value (no Execute)";
    case 'e': return "inert: an empty chain";
    default: return "inert";
  }
}

const SNotBuiltRow* RulesNotBuilt(const char* side, LONG id, const char* name) {
  for (int i = 0; i < kNotBuiltRowCount; ++i) {
    const SNotBuiltRow& row = kNotBuiltRows[i];
    if (std::strcmp(row.pszSide, side) != 0) continue;
    if (id != 0 ? row.iId == id : std::strcmp(row.pszName, name) == 0) return &row;
  }
  return nullptr;
}

std::string RulesOr(const std::string& text) { return text.empty() ? "—" : text; }

// ---- Trigger elements.

// The record of a new element written and read back into a new element of
// the class its id makes: true when that element has the id and the read
// took exactly the record's length.
bool RulesTriggerRecordLoads(TriggerElement* element) {
  CXxxDArrayBase array;
  {
    CXxxMemStream out(CXxxMemStream::kModeWrite, &array);
    element->SerializeFields(out);
  }
  const DWORD written = static_cast<DWORD>(array.count);
  std::unique_ptr<TriggerElement> back(CreateTriggerElement(element->GetTypeId()));
  if (back == nullptr) return false;
  std::vector<BYTE> bytes(array.items, array.items + array.count);
  CXxxMemStream in;
  in.Open(CXxxMemStream::kModeReadCreate, written, bytes.empty() ? nullptr : bytes.data());
  try {
    back->SerializeFields(in);
  } catch (CXxxException&) {
    return false;
  }
  return back->GetTypeId() == element->GetTypeId() && in.GetPosition() == written &&
         written + 4 == element->GetSize();
}

void RulesTriggerSection(const SRulesSources& sources, const RulesTestIndex& tests, SRulesInventory& out,
                         std::string& text) {
  text += "## Trigger elements\n\n";
  text += "The keyword elements of the trigger texts (actions and values). \"creator\": the factory makes the "
          "class of the id; \"loads\": a new element's record, read back into the class its id makes, takes "
          "exactly its length; \"used by\": the sample scenarios whose trigger texts use the keyword.\n\n";
  text += "| id | keyword | name | kind | topic | creator | loads | runs | used by | test |\n";
  text += "|---|---|---|---|---|---|---|---|---|---|\n";
  std::set<LONG> expected;
  for (int i = 0; i < kExpectedTriggerRowCount; ++i) {
    const SExpectedTriggerRow& row = kExpectedTriggerRows[i];
    expected.insert(row.iId);
    const STriggerElementInfo* info = GetTriggerElementInfo(row.iId);
    const std::string id = std::to_string(row.iId);
    if (info == nullptr) {
      out.faults.push_back("trigger " + id + " " + row.pszName + ": no entry in the keyword table");
      continue;
    }
    if (std::strcmp(info->pszName, row.pszName) != 0 ||
        std::strcmp(info->pszKeyword != nullptr ? info->pszKeyword : "", row.pszKeyword) != 0 ||
        (info->byKind == kTriggerValueKind) != row.bValue)
      out.faults.push_back("trigger " + id + " " + row.pszName + ": the keyword table has " + info->pszName);
    std::unique_ptr<TriggerElement> element(CreateTriggerElement(row.iId));
    const bool made = element != nullptr && element->GetTypeId() == row.iId && element->IsValue() == row.bValue;
    if (!made) out.faults.push_back("trigger " + id + " " + row.pszName + ": no creator");
    const bool loads = made && RulesTriggerRecordLoads(element.get());
    if (made && !loads) out.faults.push_back("trigger " + id + " " + row.pszName + ": its record does not load");
    const SNotBuiltRow* missing = RulesNotBuilt("trigger", row.iId, row.pszName);
    std::string runs = RulesEffectText(row.cEffect);
    if (row.cEffect == 'i') runs += std::string(": ") + row.pszInertNote;
    if (missing != nullptr) {
      runs = std::string("**not built**: ") + missing->pszMissing;
      out.notBuilt.push_back(std::string("trigger ") + id + " " + row.pszName + ": " + missing->pszMissing);
    }
    const auto uses = sources.triggerUses.find(row.pszKeyword);
    const std::string usedBy = uses != sources.triggerUses.end() ? RulesJoin(uses->second, ", ") : std::string();
    if (usedBy.empty() && row.cEffect != 'i' && missing == nullptr)
      out.unused.push_back(std::string("trigger ") + id + " " + row.pszName + " (" + row.pszTopic + ")");
    std::string keyword = row.pszKeyword[0] != 0 ? row.pszKeyword : "(a number)";
    if (info->pszOtherKeyword != nullptr) keyword += std::string(" or ") + info->pszOtherKeyword;
    std::string test = row.pszKeyword[0] != 0 ? tests.Find(row.pszKeyword, "triggers/") : std::string();
    if (test.empty()) test = tests.Find(RulesTriggerClassName(row), "triggers/");
    text += "| " + id + " | " + keyword + " | " + row.pszName + " | " + (row.bValue ? "value" : "action") + " | " +
            row.pszTopic + " | " + (made ? "yes" : "**no**") + " | " + (loads ? "yes" : "**no**") + " | " + runs +
            " | " + RulesOr(usedBy) + " | " + RulesOr(test) + " |\n";
  }
  for (LONG id = 0; id <= kLastTriggerElementId + 1; ++id)
    if (expected.count(id) == 0 && GetTriggerElementInfo(id) != nullptr)
      out.faults.push_back("trigger " + std::to_string(id) + ": in the keyword table, in no row of the tables");
  text += "\n";
}

void RulesTriggerConditionSection(const SRulesSources& sources, const RulesTestIndex& tests, std::string& text) {
  text += "## Trigger conditions\n\n";
  text += "The assignment line, the groups and lines of a trigger's conditions, and the conditions the trigger "
          "code adds itself while an element runs.\n\n";
  text += "| name | what | topic | made by | used by | test |\n";
  text += "|---|---|---|---|---|---|\n";
  for (int i = 0; i < kExpectedTriggerConditionRowCount; ++i) {
    const SExpectedTriggerConditionRow& row = kExpectedTriggerConditionRows[i];
    std::set<std::string> used;
    std::string madeBy;
    if (row.pszMadeBy[0] == 0) {
      madeBy = "the trigger text";
      used = std::strcmp(row.pszName, "ActionCondLine") == 0 ? sources.assignmentUses : sources.conditionUses;
    } else {
      std::istringstream words(row.pszMadeBy);
      for (std::string word; words >> word;) {
        madeBy += (madeBy.empty() ? "" : ", ") + word;
        const auto uses = sources.triggerUses.find(word);
        if (uses != sources.triggerUses.end()) used.insert(uses->second.begin(), uses->second.end());
      }
    }
    text += std::string("| ") + row.pszName + " | " + row.pszWhat + " | " + row.pszTopic + " | " + madeBy + " | " +
            RulesOr(RulesJoin(used, ", ")) + " | " + RulesOr(tests.Find(row.pszName, "triggers/")) + " |\n";
  }
  text += "\n";
}

// ---- Spell element ids and classes.

// A definition of the id with a word of each parameter's kind.
std::string RulesDefinitionText(const SActionElementInfo& info) {
  std::string text = "#" + std::to_string(info.iId) + " " + std::to_string(std::strlen(info.pszParams));
  for (const char* kind = info.pszParams; *kind != 0; ++kind) {
    switch (*kind) {
      case kActionParamFloat: text += " 1.5"; break;
      case kActionParamInteger: text += " 2"; break;
      case kActionParamReference: text += " {17,1}"; break;
      case kActionParamElement: text += " #10038 0"; break;
      default: text += " {\"a\",2,\"b\"}"; break;
    }
  }
  return text;
}

std::string RulesClassName(const _TgActElement* element) {
  std::string name = element->GetClassName();
  if (name.size() > 2 && name.compare(name.size() - 2, 2, "()") == 0) name.resize(name.size() - 2);
  return name;
}

// The classes of a tree below its chains, in order.
void RulesCollect(_TgActElement* element, std::vector<std::string>& out) {
  if (auto* chain = dynamic_cast<_TgActionChain*>(element)) {
    for (int i = 0; i < chain->GetCount(); ++i) RulesCollect(chain->GetElementAt(i), out);
    return;
  }
  out.push_back(RulesClassName(element));
}

struct SRulesTreeDeleter {
  void operator()(_TgActElement* e) const {
    if (e != nullptr) e->Delete();
  }
};
using RulesTree = std::unique_ptr<_TgActElement, SRulesTreeDeleter>;

// What one id builds and what a saved game gives back of it.
struct SRulesBuild {
  bool bCreator = false;
  bool bBuilt = false;
  bool bEmpty = false;
  std::vector<std::string> built;
  std::vector<std::string> loaded;
  std::string strRefused;
};

SRulesBuild RulesBuildId(const SActionElementInfo& info) {
  SRulesBuild build;
  const PFN_ACTIONCREATOR creator = SetActionElementCreator(info.iId, nullptr);
  SetActionElementCreator(info.iId, creator);
  build.bCreator = creator != nullptr;
  _TgActElement* raw = nullptr;
  try {
    raw = CActionTreeBuilder().BuildFromText(RulesDefinitionText(info).c_str());
  } catch (CXxxException& e) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(e.GetCode()));
    build.strRefused = code;
    return build;
  }
  if (raw == nullptr) return build;
  build.bBuilt = true;
  // Saved as a chain (the saver wraps a single element) and loaded back.
  CXxxDArrayBase array;
  {
    CXxxMemStream out(CXxxMemStream::kModeWrite, &array);
    SerializeTgActionChainPtr(&raw, out);
  }
  RulesTree tree(raw);
  RulesCollect(tree.get(), build.built);
  build.bEmpty = build.built.empty();
  std::vector<BYTE> bytes(array.items, array.items + array.count);
  CXxxMemStream in;
  in.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  _TgActElement* back = nullptr;
  try {
    SerializeTgActionChainPtr(&back, in);
  } catch (CXxxException& e) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(e.GetCode()));
    build.strRefused = std::string("load ") + code;
  }
  RulesTree loaded(back);
  if (loaded != nullptr) RulesCollect(loaded.get(), build.loaded);
  return build;
}

bool RulesIsRegistered(const char* name) {
  CVirtualClassType* type = g_VirtualClassTypes.Find(name);
  return type != nullptr && type->creator != nullptr;
}

// The scenarios that reach the id, then the types of the data that name it.
std::string RulesIdUse(const SRulesSources& sources, int id) {
  const auto scenarios = sources.idScenarios.find(id);
  const auto types = sources.idTypes.find(id);
  const std::string typeText = types != sources.idTypes.end() ? RulesJoin(types->second, ", ") : std::string();
  if (scenarios != sources.idScenarios.end() && !scenarios->second.empty())
    return RulesJoin(scenarios->second, ", ") + " (" + typeText + ")";
  return typeText.empty() ? std::string() : "data only: " + typeText;
}

void RulesSpellSections(const SRulesSources& sources, const RulesTestIndex& tests, SRulesInventory& out,
                        std::string& text) {
  g_VirtualClassTypes.Sort();
  // Seven damage types while the ids are built (the loops of ids 10319 and
  // 10324 make one element per type).
  const DamageKindsScope damage(7);
  std::set<int> expectedIds;
  // Class -> the ids that build it (the factory's table), and what the
  // saved trees of those ids gave back for it.
  std::map<std::string, std::set<int>> madeBy;
  std::map<std::string, std::set<std::string>> cameBackAs;
  text += "## Spell element ids\n\n";
  text += "The element ids of the definition texts (the action trees of entity types, weapons, items, spells "
          "and researches). \"creator\": the factory holds a builder for the id; \"builds\": the classes a "
          "definition of the id yields (with seven damage types); \"loads\": which of them a saved tree gives "
          "back as themselves (the others come back as inert elements); \"used by\": the sample scenarios whose "
          "units or trigger lines reach a type of the game data whose definitions name the id, then those "
          "types.\n\n";
  text += "| id | builds | topic | creator | loads | runs | used by | test |\n";
  text += "|---|---|---|---|---|---|---|---|\n";
  for (int i = 0; i < kExpectedSpellIdRowCount; ++i) {
    const SExpectedSpellIdRow& row = kExpectedSpellIdRows[i];
    expectedIds.insert(row.iId);
    const std::string id = std::to_string(row.iId);
    const SActionElementInfo* info = FindActionElementInfo(row.iId);
    if (info == nullptr) {
      out.faults.push_back("spell id " + id + ": not in the factory's table");
      continue;
    }
    std::istringstream classes(info->pszClasses);
    for (std::string name; classes >> name;) madeBy[name].insert(row.iId);
    const SRulesBuild build = RulesBuildId(*info);
    if (!build.bCreator) out.faults.push_back("spell id " + id + ": no builder");
    if (!build.strRefused.empty()) out.faults.push_back("spell id " + id + ": refused " + build.strRefused);
    const bool yieldsNothing = !build.bBuilt;
    if ((row.cEffect == 'i') != yieldsNothing || (row.cEffect == 'e') != (build.bBuilt && build.bEmpty))
      out.faults.push_back("spell id " + id + ": does not yield what its row says");
    std::string builds = yieldsNothing ? "nothing" : build.bEmpty ? "an empty chain" : std::string();
    std::set<std::string> kept;
    for (std::size_t k = 0; k < build.built.size(); ++k) {
      if (std::find(build.built.begin(), build.built.begin() + static_cast<long>(k), build.built[k]) ==
          build.built.begin() + static_cast<long>(k))
        builds += (builds.empty() ? "" : " ") + build.built[k];
      const std::string back = k < build.loaded.size() ? build.loaded[k] : std::string("none");
      cameBackAs[build.built[k]].insert(back);
      if (back == build.built[k] && back != "_TgActElement") kept.insert(back);
    }
    std::string loads = "—";
    if (!build.built.empty())
      loads = kept.empty() ? "inert" : kept.size() == build.built.size() ? "all" : RulesJoin(kept, " ");
    if (build.built.size() == kept.size() && !kept.empty()) loads = "all";
    const SNotBuiltRow* missing = RulesNotBuilt("spell", row.iId, "");
    std::string runs = row.cEffect == 'i' ? std::string("inert: yields nothing") : RulesEffectText(row.cEffect);
    if (missing != nullptr) {
      runs = std::string("**not built**: ") + missing->pszMissing;
      out.notBuilt.push_back("spell " + id + " " + builds + ": " + missing->pszMissing);
    }
    std::string use = RulesIdUse(sources, row.iId);
    if (row.pszMadeByCode != nullptr) use += (use.empty() ? "" : "; ") + std::string("made by ") + row.pszMadeByCode;
    if (sources.idScenarios.count(row.iId) == 0 && row.pszMadeByCode == nullptr && row.cEffect != 'i' &&
        row.cEffect != 'e' && missing == nullptr)
      out.unused.push_back("spell " + id + " " + builds + " (" + row.pszTopic + ")");
    text += "| " + id + " | " + builds + " | " + row.pszTopic + " | " + (build.bCreator ? "yes" : "**no**") + " | " +
            loads + " | " + runs + " | " + RulesOr(use) + " | " + RulesOr(tests.Find("#" + id, "spells/")) +
            " |\n";
  }
  for (int i = 0; i < GetActionElementInfoCount(); ++i)
    if (expectedIds.count(GetActionElementInfo(i)->iId) == 0)
      out.faults.push_back("spell id " + std::to_string(GetActionElementInfo(i)->iId) +
                           ": in the factory's table, in no row of the tables");
  text += "\n";

  text += "## Spell element classes\n\n";
  text += "Every element class of the tables. \"registered\": the class registry has a creator for it, so a "
          "saved tree gives it back as itself; the others come back as inert elements (value elements as "
          "none); \"made by\": the element ids whose rows name it in the factory's table (none: made while "
          "the game runs, or a base).\n\n";
  text += "| class | family | topic | registered | loads | made by | runs | used by | test |\n";
  text += "|---|---|---|---|---|---|---|---|---|\n";
  std::set<std::string> expectedClasses;
  for (int i = 0; i < kExpectedSpellClassRowCount; ++i) {
    const SExpectedSpellClassRow& row = kExpectedSpellClassRows[i];
    expectedClasses.insert(row.pszName);
    const bool registered = RulesIsRegistered(row.pszName);
    if (registered != row.bRegistered)
      out.faults.push_back(std::string("class ") + row.pszName + (registered ? ": registered" : ": not registered"));
    const std::string self = row.cEffect == 'n'           ? "none"
                             : row.pszSavedAs != nullptr ? row.pszSavedAs
                             : row.bRegistered           ? row.pszName
                                                         : "_TgActElement";
    const auto back = cameBackAs.find(row.pszName);
    if (back != cameBackAs.end())
      for (const std::string& as : back->second)
        if (as != self && row.cEffect != 'n')
          out.faults.push_back(std::string("class ") + row.pszName + ": a saved tree gives back " + as);
    const std::string loads = row.cEffect == 'n'           ? std::string("as none")
                              : row.pszSavedAs != nullptr ? std::string("as ") + row.pszSavedAs
                              : registered                ? std::string("as itself")
                                                          : std::string("as an inert element");
    std::set<std::string> ids;
    std::set<std::string> used;
    std::set<int> numbers;
    const auto made = madeBy.find(row.pszName);
    if (made != madeBy.end()) numbers = made->second;
    for (int number : numbers) {
      ids.insert(std::to_string(number));
      const auto scenarios = sources.idScenarios.find(number);
      if (scenarios != sources.idScenarios.end()) used.insert(scenarios->second.begin(), scenarios->second.end());
    }
    const SNotBuiltRow* missing = RulesNotBuilt("spell", 0, row.pszName);
    std::string runs = RulesEffectText(row.cEffect);
    if (missing != nullptr) {
      runs = std::string("**not built**: ") + missing->pszMissing;
      out.notBuilt.push_back(std::string("spell ") + row.pszName + ": " + missing->pszMissing);
    }
    text += std::string("| ") + row.pszName + " | " + row.pszFamily + " | " + row.pszTopic + " | " +
            (registered ? "yes" : "no") + " | " + loads + " | " + RulesOr(RulesJoin(ids, " ")) + " | " + runs +
            " | " + RulesOr(RulesJoin(used, ", ")) + " | " + RulesOr(tests.Find(row.pszName, "spells/")) + " |\n";
  }
  for (const auto& [name, numbers] : madeBy)
    if (expectedClasses.count(name) == 0)
      out.faults.push_back("class " + name + ": built by the factory, in no row of the tables");
  text += "\n";

  text += "## Spell-effect kinds\n\n";
  text += "The editable summaries of a definition's numbers (entity-type shells and the editor). \"creator\": "
          "`CreateSpellEffectKind` makes the kind of the id under its name.\n\n";
  text += "| id | name | topic | creator | used by | test |\n";
  text += "|---|---|---|---|---|---|\n";
  std::set<DWORD> kinds;
  for (int i = 0; i < kExpectedEffectKindRowCount; ++i) {
    const SExpectedEffectKindRow& row = kExpectedEffectKindRows[i];
    kinds.insert(row.dwId);
    std::unique_ptr<CSpellEffectKind> kind(CreateSpellEffectKind(row.dwId));
    const bool made =
        kind != nullptr && kind->GetKindId() == row.dwId && std::strcmp(kind->GetName(), row.pszName) == 0;
    if (!made) out.faults.push_back("effect kind " + std::to_string(row.dwId) + ": not made as " + row.pszName);
    const std::string id = std::to_string(row.dwId);
    const std::string use = row.dwId == 1000000 ? std::string("every chain definition")
                                                : RulesIdUse(sources, static_cast<int>(row.dwId));
    text += "| " + id + " | " + row.pszName + " | spell-effect kinds | " + (made ? "yes" : "**no**") + " | " + RulesOr(use) +
            " | " + RulesOr(tests.Find(id, "spells/elements/tests/SpellEffectKinds")) + " |\n";
  }
  for (int i = 0; i < GetActionElementInfoCount(); ++i) {
    const DWORD id = static_cast<DWORD>(GetActionElementInfo(i)->iId);
    std::unique_ptr<CSpellEffectKind> kind(CreateSpellEffectKind(id));
    if (kind != nullptr && kinds.count(id) == 0)
      out.faults.push_back("effect kind " + std::to_string(id) + ": made, in no row of the tables");
  }
  text += "\n";
}

}  // namespace

std::vector<std::string> ScenarioTriggerLines(const std::string& description) {
  std::vector<std::string> lines;
  std::istringstream in(description);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "triggers") {
      inside = true;
      continue;
    }
    if (line == "endtriggers" || line == "<TEXTDATA>") inside = false;
    if (inside) lines.push_back(line);
  }
  return lines;
}

bool IsTriggerStructureLine(const std::string& line) {
  for (const char* head : {"TRIGGER_START", "TRIGGER_END", "DISABLEDTRIGGER_START", "DISABLEDTRIGGER_END",
                           "CONDITION_START", "CONDITION_END", "ACTION_START", "ACTION_END", "FOLDER_START",
                           "FOLDER_END", "EDITOR"})
    if (line.rfind(head, 0) == 0) return true;
  return false;
}

SRulesSources ReadRulesSources(const std::string& sourceFolder, const std::string& gameXmlPath) {
  SRulesSources sources;
  const fs::path root(sourceFolder);
  std::vector<fs::path> scenarioFiles;
  for (const auto& entry : fs::directory_iterator(root / "data" / "scenarios"))
    if (entry.path().extension() == ".txt") scenarioFiles.push_back(entry.path());
  std::sort(scenarioFiles.begin(), scenarioFiles.end());
  std::vector<SRulesScenario> scenarios;
  for (const fs::path& path : scenarioFiles) {
    scenarios.push_back(RulesReadScenario(path));
    RulesNoteTriggerUses(scenarios.back(), sources);
  }
  const std::vector<SRulesType> types = RulesReadTypes(RulesReadText(gameXmlPath));
  std::map<unsigned long, const SRulesType*> byId;
  for (const SRulesType& type : types) {
    byId[type.uqId] = &type;
    for (int id : type.ids) sources.idTypes[id].insert(type.strName);
  }
  // Every type a scenario reaches, through the unique ids each type names.
  for (const SRulesScenario& scenario : scenarios) {
    std::set<unsigned long> seen;
    std::vector<unsigned long> open(scenario.roots.begin(), scenario.roots.end());
    while (!open.empty()) {
      const unsigned long uq = open.back();
      open.pop_back();
      if (!seen.insert(uq).second) continue;
      const auto found = byId.find(uq);
      if (found == byId.end()) continue;
      for (int id : found->second->ids) sources.idScenarios[id].insert(scenario.strStem);
      for (unsigned long ref : found->second->refs) open.push_back(ref);
    }
  }
  RulesReadTests(root, sources.tests);
  return sources;
}

SRulesInventory BuildRulesInventory(const SRulesSources& sources) {
  SRulesInventory inventory;
  const RulesTestIndex tests(sources.tests, RulesWantedWords());
  std::string body;
  RulesSpellSections(sources, tests, inventory, body);
  RulesTriggerSection(sources, tests, inventory, body);
  RulesTriggerConditionSection(sources, tests, body);
  std::string& text = inventory.strText;
  text = "# The rules the data can name\n\n";
  text += "Every spell element id, element class and effect kind, and every trigger element and condition the "
          "game's tables name: whether the code makes it, whether a saved game gives it back, what "
          "running it does, which sample scenario reaches it and the first test that names it. Written by the "
          "inventory test from the code's own registries (do not edit by hand):\n\n";
  text += "    VORNA_REMAKE_RULES=1 build/test/game_tests --gtest_filter='RulesInventory.*'\n\n";
  text += "\"runs\": acts (changes the game), view only (what one machine shows), reads (a value), answers (a "
          "condition's yes or no), on the context (a step of a small program on the action context), inert (the "
          "rule has no effect; what it keeps is said), or **not built**.\n\n";
  text += "## Not built\n\n";
  if (inventory.notBuilt.empty()) text += "Every rule that is not inert is built.\n";
  for (const std::string& line : inventory.notBuilt) text += "- " + line + "\n";
  text += "\n";
  char counts[256];
  std::snprintf(counts, sizeof counts,
                "## Not reached by a sample scenario\n\n%zu rules act but no sample scenario reaches them (their "
                "\"used by\" below is empty or names the game data only).\n\n",
                inventory.unused.size());
  text += counts;
  text += body;
  return inventory;
}

}  // namespace rules_inventory
