// The translated texts of a scenario package ("loc\" entries, one workbook
// per language): choosing the game's language, keeping the files while the
// scenario is edited, writing them back and exporting them for translation.
#pragma once

#include "core/objects/FileArchive.h"
#include "files/XxxLanguage.h"

class CPackArchive;
class CScenario;
class CTextTable;

inline constexpr const char* kScenarioTextFolder = "loc\\";

// The two categories of a scenario's texts for the text look-up.
struct ScenarioTextCategories {
  CScenario* pScenario;
  const char* pszData = "Scenario Data";
  const char* pszCustom = "Scenario Custom";
};

// Empties the table; for a language other than 1033 loads the package's
// texts of that language over its English ones.
void LoadScenarioTextTable(CFileArchive* pPackage, CTextTable& texts, LANGID langId);
// Keeps every "loc\" file of the package in the scenario's localisation
// file table (a file of the same name takes the new bytes).
void LoadLocalisationFiles(CScenario& scenario, CFileArchive* pPackage);
// Queues every kept file as "loc\" + name and flushes after each.
void WriteLocalisationFiles(const CScenario& scenario, CPackArchive& package);
// One workbook per language of the language table into the folder: the
// kept file's texts with what the folder's workbook of that name holds.
void ExportScenarioTexts(const CScenario& scenario, const char* pszFolder);
// The folder's workbook of the current language, written back as it is.
void ExportCurrentLanguageTexts(const char* pszFolder, LANGID langId);
