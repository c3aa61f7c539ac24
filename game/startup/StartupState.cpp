/*
 * Keeps the one start-up record, g_Startup, and answers questions about the program's identity and
 * language from it. The version and UUID functions supply fixed values; ObtainAppInfo writes them
 * into the program's record and then has the editor's record built from it. The text functions
 * only read those records, so they depend on that call having run. Language lookups use a separate
 * table that fills itself on first use.
 */
#include "game/startup/StartupState.h"

#include <cstring>

#include "game/startup/StartupSteps.h"

SStartupState g_Startup;

const LANGID kStartupLanguageIds[kStartupLanguageCount] = {1033, 1031, 1036, 3082, 1029,
                                                          1045, 1038, 1040, 1028, 2052};

namespace {

// Parallel to kStartupLanguageIds: slot i belongs to the id at i. A null slot 0 means the table
// has not been filled yet.
const SXxxLanguage* g_Languages[kStartupLanguageCount] = {};

XxxVersion MakeVersion(WORD build) {
  XxxVersion version{};
  version.m_byKind = 0;
  version.m_chLetter = 'b';
  version.m_wRevision = 0;
  version.m_wBuild = build;
  version.m_byMinor = 0;
  version.m_byMajor = 1;
  return version;
}

}  // namespace

XxxVersion VornaProgramVersion() { return MakeVersion(2762); }

XxxVersion VornaEditorVersion() { return MakeVersion(743); }

const GUID& VornaAppUuid() {
  static const GUID uuid = {0x5E1D2A47, 0x8C03, 0x4B6F, {0x9A, 0x21, 0x6D, 0x37, 0xE4, 0x0B, 0x51, 0xC8}};
  return uuid;
}

// The one the scenario editor writes into the headers of its files
// ({4C0C542C-301B-4694-B585-870E667926BC}): the game accepts a campaign
// or scenario package by it.
const GUID& VornaEditorUuid() {
  static const GUID uuid = {0x4C0C542C, 0x301B, 0x4694, {0xB5, 0x85, 0x87, 0x0E, 0x66, 0x79, 0x26, 0xBC}};
  return uuid;
}

void ObtainAppInfo() {
  const XxxVersion version = VornaProgramVersion();
  g_Startup.appInfo.Set(kAppFullName, kAppShortName, VornaAppUuid(), version, version, 0);
  // Must follow the Set above, because the editor's record copies the data checksum out of the
  // program's record.
  InitEditorAppInfo();
}

const char* VornaShortName() {
  return g_Startup.appInfo.shortName[0] != '\0' ? g_Startup.appInfo.shortName : kAppShortName;
}

std::string VornaVersionText(bool withBuildTime) {
  const CXxxAppInfo& info = g_Startup.appInfo;
  char version[64] = {};
  info.version.Format(version, sizeof(version), true);
  // A null name becomes an empty string here, since building a std::string from a null pointer is
  // undefined.
  std::string text = std::string(info.name.GetText() != nullptr ? info.name.GetText() : "") + " " + version;
  if (withBuildTime) {
    char built[64] = {};
    ProgramBuildTime(built, sizeof(built));
    // ProgramBuildTime leaves the buffer empty when it fails; the parentheses are then left out
    // altogether.
    if (built[0] != '\0') text += std::string(" (") + built + ")";
  }
  return text + ", project release " VORNA_VERSION_TEXT;
}

void InitEditorAppInfo() {
  const XxxVersion version = VornaEditorVersion();
  g_Startup.editorAppInfo.Set("Morventa Scenario Editor", "VornaScnEditor", VornaEditorUuid(), version, version,
                              g_Startup.appInfo.dataChecksum);
}

void ResetStartupState() {
  // Assigning a fresh object restores the member defaults, among them bRememberProfile = true,
  // which zeroing the memory would lose.
  g_Startup.commandLine = SStartupCommandLine{};
  g_Startup.szInstallPath[0] = g_Startup.szDataPath[0] = g_Startup.szSavePath[0] = '\0';
  g_Startup.pLanguage = nullptr;
  g_Startup.productVersion = XxxVersion{};
  g_Startup.szDownloadUrl[0] = g_Startup.szKestromLocale[0] = g_Startup.szKestromHost[0] = '\0';
  g_Startup.wKestromPort = 0;
  g_Startup.bFirstRun = false;
  g_Startup.instanceLock = -1;
  // Repeats the default given in SStartupState; the two have to change together.
  g_Startup.dwExitCode = 0x48000;
  g_Startup.szFailedFile[0] = g_Startup.szFailedFolder[0] = '\0';
  ObtainAppInfo();
}

void FillLanguageTable() {
  for (int i = 0; i < kStartupLanguageCount; ++i) g_Languages[i] = XxxFindLanguage(kStartupLanguageIds[i]);
}

const SXxxLanguage* FindStartupLanguage(LANGID langId) {
  // Id 1036, for example, sits at index 2 and yields g_Languages[2]; an unknown id drops out of
  // the loop to slot 0.
  if (g_Languages[0] == nullptr) FillLanguageTable();
  for (int i = 0; i < kStartupLanguageCount; ++i) {
    if (kStartupLanguageIds[i] == langId) return g_Languages[i];
  }
  return g_Languages[0];
}
