/*
 * Moves translated texts between a package, a scenario's m_LocalisationFiles and a folder of
 * workbooks. For display, a language is loaded straight into a text table. For editing, the raw
 * files are kept under their bare names, and both the package writing and the export draw on that
 * store; the "loc\" folder is added only when talking to the package.
 */
#include "world/scenario/ScenarioTexts.h"

#include <cstring>
#include <string>

#include "files/FileMemory.h"
#include "files/FileUtils.h"
#include "files/MemoryStream.h"
#include "files/PackArchive.h"
#include "files/TextTable.h"
#include "world/scenario/PackageSource.h"
#include "world/scenario/Scenario.h"

namespace {

class CNameCollector : public CFileVisitor {
 public:
  void OnFile(const CXxxString& name, DWORD) override { names.emplace_back(name.GetText(), name.GetLength()); }
  std::vector<std::string> names;
};

// Adds a slash only if the folder does not end in one; a null or empty folder gives the bare file
// name.
std::string FolderFile(const char* pszFolder, const CXxxString& name) {
  std::string path = pszFolder != nullptr ? pszFolder : "";
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path + name.GetText();
}

}  // namespace

void LoadScenarioTextTable(CFileArchive* pPackage, CTextTable& texts, LANGID langId) {
  texts.SetName("");
  texts.RemoveAll();
  CPackageSource source(pPackage, kScenarioTextFolder, 3);
  // For English the table stays empty, so look-ups return their defaults, such as the texts stored
  // in the scenario.
  if (langId != XXX_LANG_ENGLISH_US) texts.Load(source, langId, true);
}

void LoadLocalisationFiles(CScenario& scenario, CFileArchive* pPackage) {
  if (pPackage == nullptr) return;
  CNameCollector names;
  pPackage->EnumFiles(kScenarioTextFolder, 4, "*", 1, &names);
  for (const std::string& name : names.names) {
    DWORD size = 0;
    void* bytes = pPackage->ReadFile((kScenarioTextFolder + name).c_str(), &size);
    // A failed read gives a null pointer and a range of length zero, so the name is still kept,
    // with an empty file.
    std::vector<BYTE> file(static_cast<BYTE*>(bytes), static_cast<BYTE*>(bytes) + (bytes != nullptr ? size : 0));
    XxxFileFree(bytes);
    scenario.m_LocalisationFiles[name] = std::move(file);
  }
}

void WriteLocalisationFiles(const CScenario& scenario, CPackArchive& package) {
  for (const auto& [name, bytes] : scenario.m_LocalisationFiles) {
    // This stream lasts for one pass only, hence the flush inside the loop.
    CMemoryStream input;
    input.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
    package.AddFileFromMemory((kScenarioTextFolder + name).c_str(), &input, -1, nullptr);
    package.Flush();
  }
}

// Each language's workbook is layered in a fixed order: the English base, the file the scenario
// keeps, then the workbook already in the folder, which is finally overwritten with the result.
void ExportScenarioTexts(const CScenario& scenario, const char* pszFolder) {
  // The English workbook the scenario keeps is the base every language's
  // workbook starts from.
  CTextTable working;
  auto english = scenario.m_LocalisationFiles.find(XxxFindLanguage(XXX_LANG_ENGLISH_US)->GetFileName().GetText());
  if (english != scenario.m_LocalisationFiles.end())
    working.LoadExcelXml(english->second.data(), static_cast<int>(english->second.size()), true);
  for (int i = 0; i < XxxGetLanguageCount(); ++i) {
    const CXxxString fileName = XxxGetLanguages()[i].GetFileName();
    const std::string path = FolderFile(pszFolder, fileName);
    auto kept = scenario.m_LocalisationFiles.find(fileName.GetText());
    const bool inFolder = ::FileExists(path.c_str());
    // A language with neither a kept file nor a workbook in the folder is left out, so no purely
    // English copy appears under its name.
    if (kept == scenario.m_LocalisationFiles.end() && !inFolder) continue;
    CTextTable copy;
    // Every language starts from a fresh copy of the base, so texts of one language cannot carry
    // over into the next.
    for (auto it = working.GetEntries().Begin(); it; it.Next()) copy.SetEntry(it.Key(), it.Value());
    if (kept != scenario.m_LocalisationFiles.end())
      copy.LoadExcelXml(kept->second.data(), static_cast<int>(kept->second.size()), false);
    copy.LoadFileIfPresent(path.c_str(), false);
    copy.ExportExcelXml(path.c_str(), false);
  }
}

void ExportCurrentLanguageTexts(const char* pszFolder, LANGID langId) {
  const std::string path = FolderFile(pszFolder, XxxFindLanguage(langId)->GetFileName());
  // Without an existing workbook nothing is written, so this never creates a file.
  if (!::FileExists(path.c_str())) return;
  CTextTable table;
  table.LoadFile(path.c_str());
  table.ExportExcelXml(path.c_str(), false);
}
