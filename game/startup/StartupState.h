// What the program learns while it starts: its application records, the
// command line's results, the folders, the language and the values of the
// registry. Filled by the start-up steps, read by the rest of the program.
#pragma once

#include <netinet/in.h>

#include <string>

#include "files/XxxFileHeader.h"
#include "core/objects/XxxVersion.h"
#include "files/XxxLanguage.h"
#include "platform/win32/Win32Types.h"

// The single-instance lock of the program.
inline constexpr const char* kInstanceLockName = "Morventa running";

// Folder texts: 1,024 characters with the terminator.
inline constexpr int kAppPathSize = 1024;
// Limits of the command line's values (characters, without terminator).
inline constexpr int kHostGameNameLength = 256;
inline constexpr int kJoinAddressLength = 63;
inline constexpr int kLoginNameLength = 30;
inline constexpr int kLoginPasswordLength = 30;
inline constexpr int kLoginEmailLength = 50;
inline constexpr int kProfileNameLength = 255;
// Limits of the registry's texts (characters, without terminator).
inline constexpr int kProductVersionLength = 32;
inline constexpr int kRegistryTextLength = 260;
inline constexpr int kDeveloperPathLength = 256;

// The results of ProcessCommandLine.
struct SStartupCommandLine {
  bool bNoMutex = false;
  bool bProfileGiven = false;
  char szProfile[kProfileNameLength + 1] = {};
  bool bRememberProfile = true;
  bool bStartNetwork = false;
  // The multiplayer menu gave the network start up (the network could not
  // start).
  bool bStartNetworkAbandoned = false;
  bool bHosting = false;
  bool bSkipIntro = false;
  char szHostGame[kHostGameNameLength + 1] = {};
  bool bJoinAddressValid = false;
  sockaddr_in joinAddress = {};
  // "netport": the game port of this run (0: net_GamePort as it is).
  WORD wNetPort = 0;
  char szLoginName[kLoginNameLength + 1] = {};
  char szLoginPassword[kLoginPasswordLength + 1] = {};
  char szLoginEmail[kLoginEmailLength + 1] = {};
  bool bPreviewSettings = false;  // "vsp"
  bool bIngameTool = false;       // "ingame"
  char szCaptureFolder[kAppPathSize] = {};
  // Folders given on the command line; they survive "Obtain app paths".
  bool bInstallPathGiven = false;
  bool bDataPathGiven = false;
  bool bSavePathGiven = false;
};

struct SStartupState {
  CXxxAppInfo appInfo;
  CXxxAppInfo editorAppInfo;
  SStartupCommandLine commandLine;
  char szInstallPath[kAppPathSize] = {};
  char szDataPath[kAppPathSize] = {};
  char szSavePath[kAppPathSize] = {};
  const SXxxLanguage* pLanguage = nullptr;
  XxxVersion productVersion = {};
  char szDownloadUrl[kRegistryTextLength + 1] = {};
  char szKestromLocale[kProductVersionLength + 1] = {};
  char szKestromHost[kRegistryTextLength + 1] = {};
  WORD wKestromPort = 0;
  bool bFirstRun = false;
  // The single-instance lock's handle; -1 when none is held.
  int instanceLock = -1;
  // The status the normal end passes to ShutdownApp.
  DWORD dwExitCode = 0x48000;
  // What the step that failed tried to open (SetStartupFailureSubject):
  // the file and the folder it looked in; empty when it names none.
  char szFailedFile[kAppPathSize] = {};
  char szFailedFolder[kAppPathSize] = {};
};

extern SStartupState g_Startup;

// g_AppInfo of the program: "Morventa", "Vorna".
inline CXxxAppInfo& g_AppInfo = g_Startup.appInfo;

// The names of the program's application record: the full name the
// player sees (window title, version text, the save folder's name) and the
// short name (the program file, the prefix of its lines on standard error).
inline constexpr const char* kAppFullName = "Morventa";
inline constexpr const char* kAppShortName = "Vorna";
// The application record's short name; the record's own before "Obtain
// AppInfo" has filled it.
const char* VornaShortName();
// The program's name and version from the application record, with the
// project's own release number (the build's version, VORNA_VERSION_TEXT)
// beside it: "Morventa 1.0b.2762, project release 0.1.0". withBuildTime
// puts the program file's link time behind the version, as "vi" and "vo"
// show it: "Morventa 1.0b.2762 (<date and time>), project release 0.1.0".
std::string VornaVersionText(bool withBuildTime);

// The program's version record: release, letter 'b', build 2762, 1.0.
XxxVersion VornaProgramVersion();
// The scenario editor's: release, letter 'b', build 743, 1.0.
XxxVersion VornaEditorVersion();
// The program's fixed application UUID and the scenario editor's.
const GUID& VornaAppUuid();
const GUID& VornaEditorUuid();

// Fills the program's application record (kAppFullName, kAppShortName, its UUID,
// 1.0b.2762 twice, no data checksum yet).
void ObtainAppInfo();
// Fills the scenario editor's record (Morventa Scenario Editor,
// VornaScnEditor, its UUID, 1.0b.743 twice, the program's data checksum).
void InitEditorAppInfo();

// Everything back to the state before start-up (tests start each case so).
void ResetStartupState();

// The language-id table: English, German, French, Spanish, Czech, Polish,
// Hungarian, Italian, traditional and simplified Chinese, in this order.
inline constexpr int kStartupLanguageCount = 10;
extern const LANGID kStartupLanguageIds[kStartupLanguageCount];
// Looks the table's entries up in the core's language table.
void FillLanguageTable();
// The table's entry of langId; the first entry (English) for an id the
// table does not have.
const SXxxLanguage* FindStartupLanguage(LANGID langId);
