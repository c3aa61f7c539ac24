// Scenario packages (".scn"): packed archives of the scenario kind holding
// "Scenario.scn" (the chunk stream), "cs\" custom files, "loc\" texts,
// "quickinfo" and "FileHeader.xml". The package identifiers are in
// docs/formats.md.
#pragma once

#include <vector>

#include "core/objects/XxxVersion.h"
#include "files/ScrambleStream.h"
#include "files/XxxLanguage.h"

class CPackArchive;
class CScenario;
class CScenarioProgress;
class CXxxAppInfo;
class CTextTable;

extern const SArchiveKey kScenarioPackageKey1;
extern const SArchiveKey kScenarioPackageKey2;

inline constexpr const char* kScenarioEntryStream = "Scenario.scn";
inline constexpr const char* kScenarioEntryQuickInfo = "quickinfo";
inline constexpr const char* kScenarioEntryFileHeader = "FileHeader.xml";
inline constexpr const char* kScenarioCustomFolder = "cs\\";
inline constexpr const char* kScenarioFolder = "Scenarios\\";

// Opens the package bytes: the "Scenario.scn" entry into entry; for the
// scenario attached to the sound description table its "cs\" files go to
// that table; with a text table the texts of the language are loaded. False
// when the package cannot be read or has no (or an empty) "Scenario.scn".
bool OpenScenarioPackage(const void* pData, DWORD dwSize, std::vector<BYTE>& entry, CScenario* pScenario,
                         CTextTable* pTexts, LANGID langId);
// The whole file; the file layer's exceptions on failure.
void LoadFileToBuffer(const char* pszPath, std::vector<BYTE>& buffer);

// How a program writes the entries of a scenario package. The game writes
// "Scenario.scn" first and the quick info and file header last, naming
// itself in the header; the editor writes the quick info first and the
// chunk stream last, names itself, and tells its progress meter of the
// steps (15 after the header, 20 after the chunk stream).
struct SScenarioPackageStyle {
  bool bStreamLast = false;
  const CXxxAppInfo* pAppInfo = nullptr;  // none: the game's own
  // The header's file version (1.0.0 for the editor's files).
  XxxVersion fileVersion{};
  CScenarioProgress* pProgress = nullptr;
};
// The entries of a scenario whose chunk stream was just saved (Save).
void WriteScenarioPackageEntries(CScenario& scenario, CPackArchive& package, const SScenarioPackageStyle& style);

// Writes the scenario's package entries into the package and flushes it:
// "Scenario.scn" (from Save), the custom files of the sound description
// table when the scenario is attached to it, the kept "loc\" files, the
// quick info and a new file header of kind "Scenario".
void WriteScenarioPackage(CScenario& scenario, CPackArchive& package);
// The same into a new package file at the path. The package is made in
// memory first and then replaces an old file in one step (CAtomicFile), so
// that a failure leaves the old file as it was; the file layer's
// exceptions on failure.
void SaveScenarioPackage(CScenario& scenario, const char* pszPath);
// The same into memory.
std::vector<BYTE> BuildScenarioPackage(CScenario& scenario);
// The package of a scenario whose chunk stream was just saved, in memory,
// written in the style.
std::vector<BYTE> BuildScenarioPackageBytes(CScenario& scenario, const SScenarioPackageStyle& style);
// A scenario or custom-file name from outside (a command line, a network
// peer, a scenario's own data) is opened only below the scenario folders:
// relative, without drive letters, "." or ".." parts and without a leading
// separator.
bool IsSafeScenarioName(const char* pszName);
// Loads the named scenario below the folder: 0x80048806 for a name that is
// not safe, else LoadFromFile's result.
DWORD LoadScenarioByName(CScenario& scenario, const char* pszFolder, const char* pszName, CTextTable* pTexts,
                         LANGID langId);

// The start-up check: loads the package bytes into a scenario of its own
// and prints one line about it (or the failure). Returns the load's code.
DWORD XxxReportScenario(const void* pData, DWORD dwSize, const char* pszLabel);
// The same for a scenario of the sample data set, read through the game
// data's resource folders from "Scenarios\" + name (g_GameData must be
// initialised). 0x80048806 when the name is not safe or not found.
DWORD XxxStartUpScenarioCheck(const char* pszName);
