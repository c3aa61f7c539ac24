// A scenario package read with its texts in a chosen language. The first two
// bytes are the language (little-endian LANGID), the rest is the package:
// for a language other than 1033 the package's "loc\" workbooks are chosen
// among and read (with the English one as the fall-back), and the editor's
// copy of every workbook is collected.
#include <string>
#include <vector>

#include "files/MemoryStream.h"
#include "files/PackArchiveReader.h"
#include "files/Packer.h"
#include "files/TextTable.h"
#include "files/XxxLanguage.h"
#include "fuzz/FuzzMapSupport.h"
#include "fuzz/FuzzSupport.h"
#include "world/map/Map.h"
#include "world/map/MapGameData.h"
#include "world/map/tests/FakeMapGameData.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioPackage.h"
#include "world/scenario/ScenarioTexts.h"

namespace {

CFakeMapGameData g_GameData;

bool LoadWithTexts(const std::uint8_t* data, std::size_t size, LANGID langId) {
  CScenario scenario(false);
  CTextTable texts("Scenario");
  const DWORD result = scenario.LoadFromMemory(data, static_cast<DWORD>(size), &texts, langId);
  return static_cast<LONG>(result) >= 0;
}

bool CollectWorkbooks(const std::uint8_t* data, std::size_t size) {
  CPackArchiveReader reader(kScenarioPackageKey1, kScenarioPackageKey2, "");
  CZlibPacker zlib;
  reader.AddPacker(&zlib);
  CMemoryStream stream;
  stream.OpenRead(data, static_cast<int>(size));
  reader.SetStream(&stream);
  reader.ReadDirectory();
  CScenario scenario(false);
  LoadLocalisationFiles(scenario, &reader);
  return !scenario.m_LocalisationFiles.empty();
}

std::vector<BYTE> Workbook(const char* pszName, const char* pszTranslation) {
  CTextTable table;
  table.AddText("Scenario.Name", pszName, "", "Scenario Data");
  table.AddText("Scenario.Goal", "Hold the hill", "", "Scenario Data");
  if (pszTranslation != nullptr) {
    STextEntry entry = *table.Find("Scenario.Name");
    entry.translation = pszTranslation;
    entry.state = TEXT_STATE_TRANSLATED;
    table.SetEntry("Scenario.Name", entry);
  }
  std::vector<char> xml;
  table.ExportExcelXmlToMemory(xml, false);
  return std::vector<BYTE>(xml.begin(), xml.end());
}

std::string LanguageFile(LANGID langId) { return XxxFindLanguage(langId)->GetFileName().GetText(); }

}  // namespace

VORNA_FUZZ_TARGET(scenario_texts) {
  if (size < 2 || size - 2 > 0x7FFFFFFFu) return 0;
  SetMapGameData(&g_GameData);
  const LANGID langId = static_cast<LANGID>(data[0] | (data[1] << 8));
  FuzzRunReader([&] { return LoadWithTexts(data + 2, size - 2, langId); });
  FuzzRunReader([&] { return CollectWorkbooks(data + 2, size - 2); });
  return 0;
}

VORNA_FUZZ_SEEDS(scenario_texts) {
  SetMapGameData(&g_GameData);
  FuzzSeeds seeds;
  // English with German and French translations, asked for in German, in a
  // German of another country (chosen by its primary language), in an
  // absent language and in English (nothing read); French alone, asked
  // for in French (no English workbook to fall back on).
  struct SCase {
    std::vector<LANGID> workbooks;
    LANGID langId;
  };
  const SCase cases[] = {{{1033, 1031, 1036}, 1031},
                         {{1033, 1031, 1036}, 2055},
                         {{1033, 1031, 1036}, 1041},
                         {{1033, 1031, 1036}, 1033},
                         {{1036}, 1036}};
  for (const SCase& item : cases) {
    CScenario scenario(false);
    FuzzFillScenario(scenario);
    scenario.AppendMap(new CMap(8, 8, &scenario));
    for (LANGID workbook : item.workbooks) {
      const char* translation = workbook == 1031 ? "Der H\xC3\xBCgel" : workbook == 1036 ? "La colline" : nullptr;
      scenario.m_LocalisationFiles[LanguageFile(workbook)] = Workbook("The hill", translation);
    }
    const std::vector<BYTE> package = BuildScenarioPackage(scenario);
    FuzzBytes seed{static_cast<std::uint8_t>(item.langId & 0xFF), static_cast<std::uint8_t>(item.langId >> 8)};
    seed.insert(seed.end(), package.begin(), package.end());
    seeds.push_back(std::move(seed));
  }
  return seeds;
}
