/*
 * Carries out the start-up steps that need decisions of their own, mostly by driving g_pConsole
 * with values from g_Startup. InitConsole has to come before the steps that register variables,
 * run scripts or read settings, and it needs the save and data folders already set. The scripts
 * run by LoadStartupScript come before LoadPlayerProfile, which reads the profile name from a
 * console variable. The display functions keep the chosen width in ui_Resolution and pass it on to
 * the GUI source and the mode switch. Failures that end the program go through ShutdownApp, while
 * the system check throws instead.
 */
#include "game/startup/StartupSteps.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "core/containers/TextUtilities.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/system/SystemInfo.h"
#include "files/Console.h"
#include "game/phases/GameUiEntry.h"
#include "game/profile/PlayerProfile.h"
#include "core/errors/ErrorMessages.h"
#include "game/startup/AppPaths.h"
#include "game/startup/Shutdown.h"
#include "game/startup/StartupState.h"
#include "gamedata/tables/GameData.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "net/NetAddress.h"
#include "platform/win32/Win32InstanceLock.h"
#include "platform/win32/Win32Windows.h"
#include "ui/UiDisplay.h"

namespace {

constexpr DWORD kAppVariableFlags = CONSOLE_FLAG_READONLY | CONSOLE_FLAG_NOARCHIVE;  // 0x102

int GuiDesktopWidth() { return GetSystemMetrics(SM_CXSCREEN); }

// Turns the bool into a status code, so that InitDisplayMode can test this function and a
// replacement alike with XxxFailed.
DWORD GuiApplyDisplayMode(int width) { return ui::ApplyDisplayMode(width) ? XXX_OK : GUI_E_MODENOTFOUND; }

// InitDisplayMode goes through these two pointers. ApplyDisplayModeChange calls
// ui::ApplyDisplayMode directly, so a replacement has no effect there.
PFNDESKTOPWIDTH g_pfnDesktopWidth = GuiDesktopWidth;
PFNAPPLYDISPLAYMODE g_pfnApplyDisplayMode = GuiApplyDisplayMode;

DWORD FloatPrecisionCommand(int, const char**, void*) {
  g_pConsole->Print("Floating-point precision is %d bits", XxxFpuPrecision());
  return 0;
}

DWORD SaveConfigCommand(int, const char**, void*) {
  (void)g_PlayerProfile.SaveAll();
  // The format puts no separator between the folder and "Config", so szSavePath has to end with
  // its own. The command's result comes from this call; that of the profile's save is dropped.
  const DWORD result = g_pConsole->Execute("SaveConfig -s \"%sConfig\"", g_Startup.szSavePath);
  g_pConsole->Print("Configuration saved");
  return result;
}

void VersionText(const XxxVersion& version, char* buffer, int size) { version.Format(buffer, size, true); }

// Returns the index of ui_Resolution, registering it at 1280 if it is not there yet, so both
// display functions work whether or not a script has created it. An index of 0 or less counts as
// not found.
int ResolutionVariable() {
  int index = g_pConsole->FindVariable("ui_Resolution");
  if (index <= 0) g_pConsole->RegisterVariable("ui_Resolution", "1280", 0, nullptr, nullptr, &index);
  return index;
}

}  // namespace

void CheckSystemRequirements() {
  const SXxxSystemInfo& info = g_XxxSystemInfo;
  const bool win32s = info.osPlatform == 1;
  const bool windows95 = info.osPlatform == 2 && info.osKind == 2;
  const bool nt4 = info.osPlatform == 3 && info.osKind == 5;
  // The first check that matches decides the code: a system that is too old and also in safe mode
  // reports kSystemTooOldCode.
  if (win32s || windows95 || nt4) throw CXxxException(kSystemTooOldCode);
  if ((info.osFlags & XXX_OS_SAFEMODE) != 0) throw CXxxException(kSafeModeCode);
  if (info.osKind != 0 && !info.mousePresent) throw CXxxException(kNoMouseCode);
}

void ProgramBuildTime(char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  // Emptied before anything can fail, so every later early return leaves a valid empty string for
  // the callers to print or test.
  buffer[0] = '\0';
  struct stat file{};
  // stat follows the link to the running program file. The time is that file's last modification,
  // so rewriting or touching the file changes it.
  if (stat("/proc/self/exe", &file) != 0) return;
  std::tm local{};
  const time_t when = file.st_mtime;
  if (localtime_r(&when, &local) == nullptr) return;
  SYSTEMTIME time{};
  // tm counts years from 1900 and months from 0, SYSTEMTIME from year 0 and month 1: tm_year 124
  // with tm_mon 0 becomes 2024 and 1.
  time.wYear = static_cast<WORD>(local.tm_year + 1900);
  time.wMonth = static_cast<WORD>(local.tm_mon + 1);
  time.wDayOfWeek = static_cast<WORD>(local.tm_wday);
  time.wDay = static_cast<WORD>(local.tm_mday);
  time.wHour = static_cast<WORD>(local.tm_hour);
  time.wMinute = static_cast<WORD>(local.tm_min);
  time.wSecond = static_cast<WORD>(local.tm_sec);
  XxxFormatDate(&time, buffer, size, false, false);
}

void PrintAppInfo() {
  const CXxxAppInfo& info = g_Startup.appInfo;
  char uuid[64];
  char version[64];
  char lowVersion[64];
  char built[64];
  XxxFormatGuid(info.uuid, uuid, sizeof(uuid));
  VersionText(info.version, version, sizeof(version));
  VersionText(info.lowVersion, lowVersion, sizeof(lowVersion));
  ProgramBuildTime(built, sizeof(built));
  XxxLog("%s", "");
  XxxLog("%s", "Application Information\n");
  XxxLog("  Name: %s", info.name.GetText());
  XxxLog("  ShortName: %s", info.shortName);
  XxxLog("  Uuid: %s", uuid);
  XxxLog("  Version: %s", version);
  XxxLog("  LowVersion: %s", lowVersion);
  XxxLog("  Build time: %s", built);
  XxxLog("%s", "");
}

void InitConsole() {
  const DWORD created = CreateConsole(0, CONSOLE_VERSION);
  // The lines below use g_pConsole without another check, so they rely on ShutdownApp not
  // returning.
  if (XxxFailed(created) || g_pConsole == nullptr) ShutdownApp(kStageConsole, created, false);
  g_pConsole->SetScriptFolder(g_Startup.szSavePath);
  g_pConsole->SetDataFolder(g_Startup.szDataPath);
  g_pConsole->RegisterVariable("g_Scenario", "", 0, nullptr, nullptr, nullptr);
  CBindGroup* common = g_pConsole->CreateBindGroup("common", nullptr);
  if (common != nullptr) {
    g_pConsole->SetBindGroupActive(common, true, false);
    g_pConsole->SetLockedBindGroup(common);
  }
}

void CreateAppConsoleEntries() {
  char text[64];
  VersionText(g_Startup.appInfo.version, text, sizeof(text));
  g_pConsole->RegisterVariable("app_Version", text, kAppVariableFlags, nullptr, nullptr, nullptr);
  VersionText(g_Startup.appInfo.lowVersion, text, sizeof(text));
  g_pConsole->RegisterVariable("app_LowVersion", text, kAppVariableFlags, nullptr, nullptr, nullptr);
  ProgramBuildTime(text, sizeof(text));
  g_pConsole->RegisterVariable("app_CreateTime", text, kAppVariableFlags, nullptr, nullptr, nullptr);
  g_pConsole->RegisterCommand("app_FloatPrecision", FloatPrecisionCommand, nullptr, CONSOLE_FLAG_TESTER, nullptr);
  g_pConsole->RegisterCommand("app_SaveConfig", SaveConfigCommand, nullptr, 0, nullptr);
}

void LoadStartupScript() {
  // Registered ahead of the scripts so that the variable exists when they run; LoadPlayerProfile
  // reads it afterwards. Config runs before Startup, so where both set the same variable,
  // Startup's value is the one that stays.
  g_pConsole->RegisterVariable("g_LastUserProfile", "", CONSOLE_FLAG_SYSTEM | CONSOLE_FLAG_NORESET, nullptr, nullptr,
                               nullptr);
  g_pConsole->ExecuteAsUser("Exec Config");
  g_pConsole->ExecuteAsUser("Exec Startup");
}

void LoadPlayerProfile() {
  SStartupCommandLine& commandLine = g_Startup.commandLine;
  std::string profile;
  // A profile named on the command line wins over the remembered one. With neither, the name stays
  // empty and SelectAtStartup makes the choice.
  if (commandLine.bProfileGiven) {
    profile = commandLine.szProfile;
  } else {
    const int index = g_pConsole->FindVariable("g_LastUserProfile");
    const char* last = index > 0 ? g_pConsole->GetVariableString(index) : nullptr;
    if (last != nullptr) profile = last;
  }
  // The profile of that name, else the first one (made when there is
  // none); what its scripts register is not recorded as defaults.
  g_pConsole->SetRecordDefaults(false);
  (void)CPlayerProfile::SelectAtStartup(profile.c_str());
  g_pConsole->SetRecordDefaults(true);
  // Port 0 means that the address came without one. A port that was given is kept, and a hosting
  // start is left alone because it joins nobody.
  if (commandLine.bStartNetwork && !commandLine.bHosting && commandLine.bJoinAddressValid &&
      SockAddrGetPort(commandLine.joinAddress) == 0) {
    SockAddrSetPort(&commandLine.joinAddress, net_GamePort());
  }
}

int AnswerSecondStart() {
  if (g_Startup.commandLine.bDataPathGiven) {
    const std::string folder = CompletedAppFolder(g_Startup.szDataPath);
    std::string file;
    const DWORD data = XxxCheckGameDataFolder(folder.c_str(), file);
    if (XxxFailed(data)) {
      const char* text = XxxGetErrorText(data);
      StartupLog("GameData: %s: %s%s%s [%#010x]", folder.c_str(), file.c_str(), file.empty() ? "" : ": ",
                 text != nullptr ? text : "", static_cast<unsigned>(data));
      // The file and folder have to be recorded before ShutdownApp, which receives only the stage
      // and the code.
      SetStartupFailureSubject(file.c_str(), folder.c_str());
      ShutdownApp(kStageGameData, data, false);
    }
  }
  DWORD holder = 0;
  const bool asked = XxxAskInstanceLockHolderToShow(kInstanceLockName, &holder) == 0;
  // A holder of 0 means the process is not known, and the message then leaves it out; 4711 would
  // add " (process 4711)".
  const std::string process = holder != 0 ? " (process " + std::to_string(holder) + ")" : std::string();
  StartupLog("%s: %s is already running%s: %sthis start ends (-mi starts a copy beside it)", VornaShortName(),
             g_Startup.appInfo.name.GetText(), process.c_str(),
             asked ? "its window is brought to the front and " : "");
  return 0;
}

void SetDisplayModeFunctions(PFNDESKTOPWIDTH desktopWidth, PFNAPPLYDISPLAYMODE apply) {
  // Null selects the GUI's function, so neither pointer is ever null and InitDisplayMode can call
  // them unchecked.
  g_pfnDesktopWidth = desktopWidth != nullptr ? desktopWidth : GuiDesktopWidth;
  g_pfnApplyDisplayMode = apply != nullptr ? apply : GuiApplyDisplayMode;
}

void InitDisplayMode() {
  const int index = ResolutionVariable();
  if (g_Startup.bFirstRun) {
    const int desktop = g_pfnDesktopWidth();
    // Takes the largest of the three widths that fits: a desktop 1152 wide gives 1024. One 640
    // wide still gives 800, the smallest on offer.
    const int width = desktop >= 1280 ? 1280 : desktop >= 1024 ? 1024 : 800;
    g_pConsole->SetVariable(index, "%d", width);
  }
  for (;;) {
    // Each round reads the variable again, so a fallback written below becomes the next try and
    // ui_Resolution ends at the width that worked. Rounding to an integer keeps the comparisons
    // with 1280 and 1024 exact. If 1280 and 1024 both fail, the third round tries 800.
    const int width = static_cast<int>(std::lround(g_pConsole->GetVariableFloat(index)));
    g_GameData.m_GuiSource.SetResolution(width);
    ui::LoadFonts();
    if (!XxxFailed(g_pfnApplyDisplayMode(width))) return;
    if (width == 1280) {
      g_pConsole->SetVariable(index, "%d", 1024);
    } else if (width == 1024) {
      g_pConsole->SetVariable(index, "%d", 800);
    } else {
      // This loop has no other way out after a failure here; it depends on ShutdownApp ending the
      // program.
      ShutdownApp(kStageEnd, kNoDisplayModeCode, false);
    }
  }
}

void ApplyDisplayModeChange(bool withFallBack) {
  const int index = ResolutionVariable();
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  // Measured before anything changes, as the way back if the mode fails. It is 0 without an active
  // desktop, and then nothing is restored.
  const int before = desktop != nullptr ? desktop->GetClientRect().Width() : 0;
  g_GameData.m_GuiSource.SetResolution(static_cast<int>(std::lround(g_pConsole->GetVariableFloat(index))));
  ui::globals::DeleteOptionsDialog();
  const bool applied = ui::ApplyDisplayMode(0);
  if (applied || !withFallBack) {
    ui::LoadFonts();
  } else if (before > 0) {
    g_GameData.m_GuiSource.SetResolution(before);
  }
  // Comes last so that the dialog is fetched with the final resolution in place, whichever branch
  // ran.
  ui::globals::GetOptionsDialog();
}
