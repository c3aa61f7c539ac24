// The trigger editor's command catalogue (data/editor/commands.trig)
// against the game's trigger reader: every command word is one the reader
// knows, every keyword of the reader has a signature (but the commands
// whose lines the editor keeps as written), and the stored form of each
// signature is read by the command's own element to its end.
#include <gtest/gtest.h>
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "triggers/elements/ParamCursor.h"
#include "triggers/elements/TriggerElement.h"
#include "triggers/elements/TriggerRegistry.h"

namespace {

struct SCatalogueSignature {
  std::string command;
  std::vector<std::string> words;
  bool condition = true;
};

std::string CatalogueUpper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The signature lines of the catalogue: the first word of each line that
// is no comment, folder or section line and stands outside menu blocks.
// menuDefaults: each menu type word with the stored value of its default
// choice.
std::vector<SCatalogueSignature> ReadCatalogueSignatures(std::set<std::string>* menuWords,
                                                         std::map<std::string, std::string>* menuDefaults = nullptr) {
  std::ifstream in(VornaSourcePath("/data/editor/commands.trig"));
  std::vector<SCatalogueSignature> signatures;
  std::string line;
  bool condition = true;
  bool inMenu = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first.rfind("//", 0) == 0) continue;
    const std::string upper = CatalogueUpper(first);
    if (upper == "MENU") {
      inMenu = true;
      std::string type;
      std::string word, value;
      if (words >> type) menuWords->insert(CatalogueUpper(type));
      if (words >> word >> value && menuDefaults != nullptr) (*menuDefaults)[CatalogueUpper(type)] = value;
      continue;
    }
    if (upper == "MENU_END") {
      inMenu = false;
      continue;
    }
    if (inMenu) {
      menuWords->insert(upper);
      continue;
    }
    if (upper == "CONDITION" || upper == "ACTION") {
      condition = upper == "CONDITION";
      continue;
    }
    if (upper.rfind("FOLDER", 0) == 0) continue;
    SCatalogueSignature signature{first, {}, condition};
    for (std::string word; words >> word;) signature.words.push_back(word);
    signatures.push_back(signature);
  }
  return signatures;
}

// The stored form of a signature's line: a sample value for each type word,
// the default choice's value for each menu.
std::string StoredParameters(const SCatalogueSignature& signature,
                             const std::map<std::string, std::string>& menuDefaults) {
  static const std::map<std::string, std::string> kSamples = {
      {"DWORD", "3"},           {"FLOAT", "1.5"},        {"TEXT", "\"Some text\""}, {"LANGUAGETEXT", "\"Intro\""},
      {"LOCATION", "'Ford'"},   {"UNITTYPES", "<7-Unit at 1,2>"}, {"MLOCATION", "Name"},
  };
  std::string out;
  for (const std::string& word : signature.words) {
    if (!out.empty()) out += " ";
    const auto sample = kSamples.find(word);
    const auto menu = menuDefaults.find(word);
    if (sample != kSamples.end())
      out += sample->second;
    else if (menu != menuDefaults.end())
      out += menu->second;
    else
      out += CatalogueUpper(word);
  }
  return out;
}

TEST(TriggerCommandCatalogue, EveryCommandIsAKeywordOfTheReaderAndEveryKeywordHasOne) {
  std::set<std::string> menuWords;
  const std::vector<SCatalogueSignature> signatures = ReadCatalogueSignatures(&menuWords);
  ASSERT_GT(signatures.size(), 150u);
  std::set<LONG> covered;
  std::set<std::string> commands;
  for (const SCatalogueSignature& signature : signatures) {
    // NUMBER, the plain number a condition is compared with, is no word of
    // the reader: the editor drops it into a line as the numeral "0".
    if (signature.command == "NUMBER") {
      EXPECT_EQ(TriggerKeywordToType("NUMBER"), 0);
      EXPECT_TRUE(signature.condition);
      EXPECT_TRUE(signature.words.empty());
      continue;
    }
    const LONG id = TriggerKeywordToType(signature.command.c_str());
    EXPECT_GT(id, 2) << signature.command;
    EXPECT_TRUE(covered.insert(id).second) << signature.command << " is listed twice";
    commands.insert(CatalogueUpper(signature.command));
    const STriggerElementInfo* info = GetTriggerElementInfo(id);
    ASSERT_NE(info, nullptr) << signature.command;
    // Conditions are the reader's values, actions its actions.
    EXPECT_EQ(signature.condition, info->byKind == kTriggerValueKind) << signature.command;
    EXPECT_LE(signature.words.size(), 29u) << signature.command;
  }
  // No command word stands as a token or a menu word of another line.
  for (const SCatalogueSignature& signature : signatures)
    for (const std::string& word : signature.words)
      EXPECT_EQ(commands.count(CatalogueUpper(word)), 0u) << word << " in " << signature.command;
  for (const std::string& word : menuWords) EXPECT_EQ(commands.count(word), 0u) << word;

  // The reader's commands whose lines the editor keeps as written (their
  // arguments come in more than one form, or the editor's vocabulary has
  // no word for them).
  const std::set<std::string> keptAsWritten = {"ANTIHIDETHEFARMCOND", "CAMPAIGNVARIABLE", "CHATMESSAGE",
                                                "SCENARIOVARIABLE"};
  std::set<std::string> missing;
  for (LONG id = kFirstTriggerElementId + 1; id <= kLastTriggerElementId; ++id) {
    const STriggerElementInfo* info = GetTriggerElementInfo(id);
    if (info == nullptr || info->pszKeyword == nullptr) continue;
    if (covered.count(id) == 0) missing.insert(info->pszKeyword);
  }
  EXPECT_EQ(missing, keptAsWritten);
}

TEST(TriggerCommandCatalogue, TheStoredFormOfEachSignatureIsReadToItsEnd) {
  std::set<std::string> menuWords;
  std::map<std::string, std::string> menuDefaults;
  const std::vector<SCatalogueSignature> signatures = ReadCatalogueSignatures(&menuWords, &menuDefaults);
  // Every menu a signature names has its block, and every block's default
  // value is a number the reader takes.
  EXPECT_GE(menuDefaults.size(), 12u);
  for (const auto& [type, value] : menuDefaults) EXPECT_TRUE(value == "0" || std::atol(value.c_str()) != 0) << type;
  for (const SCatalogueSignature& signature : signatures) {
    if (signature.command == "NUMBER") continue;  // no element of its own
    const LONG id = TriggerKeywordToType(signature.command.c_str());
    std::unique_ptr<TriggerElement> element(CreateTriggerElement(id));
    if (element == nullptr) continue;  // a class this build does not make yet
    EXPECT_EQ(element->GetTypeId(), id) << signature.command;
    for (const std::string& word : signature.words)
      if (word.size() > 1 && word[0] == 'M' && std::isupper(static_cast<unsigned char>(word[1])) && word != "MLOCATION")
        EXPECT_EQ(menuDefaults.count(word), 1u) << word << " in " << signature.command << " has no menu block";
    const std::string parameters = StoredParameters(signature, menuDefaults);
    ParamCursor cursor(parameters.c_str());
    element->ParseParams(cursor);
    EXPECT_TRUE(cursor.IsAtEnd()) << signature.command << " " << parameters << " stops at \"" << cursor.GetPosition()
                                  << "\"";
  }
}

}  // namespace
