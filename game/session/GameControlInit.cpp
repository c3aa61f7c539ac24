// The session's start-up: the player's country and region for the internet
// game filters, the console entries, the game settings' variables and the
// fatal-exception listener.
#include <cstdio>
#include <string>

#include "core/errors/FatalError.h"
#include "core/errors/ResultCodes.h"
#include "core/system/Countries.h"
#include "core/system/SystemInfo.h"
#include "files/Console.h"
#include "game/periphery/GameController.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/settings/GameSessionLink.h"
#include "platform/win32/Win32Geo.h"

// Works out where the user is, makes the default filter values from it and ties the session to the
// console and the error handling. Init runs its steps in a fixed order and returns the first
// failing code, without undoing the steps before it. InitCountry comes first because the two
// strings it fills are the start values that RegisterConsoleEntries registers. The country found
// is kept both in m_pCountry and in the global below.
const SXxxCountry* g_pXxxDefaultCountry = nullptr;

namespace {

// The two-letter country of the user: the geographic location where the
// system offers it, else the user locale's.
void UserCountryCode(char (&code)[32]) {
  code[0] = '\0';
  // The NT family from version class 7 on; on Linux the record names the
  // NT family with class 0 (a system newer than any class known).
  const bool modern =
      g_XxxSystemInfo.osPlatform == 3 && (g_XxxSystemInfo.osKind >= 7 || g_XxxSystemInfo.osKind == 0);
  // Both functions are looked up at run time, so a kernel32 without them just leaves the code
  // empty and the locale decides below.
  if (modern) {
    if (HMODULE kernel = LoadLibraryA("kernel32.dll")) {
      const auto geoId = reinterpret_cast<PFN_GETUSERGEOID>(GetProcAddress(kernel, "GetUserGeoID"));
      const auto geoInfo = reinterpret_cast<PFN_GETGEOINFOA>(GetProcAddress(kernel, "GetGeoInfoA"));
      if (geoId != nullptr && geoInfo != nullptr &&
          geoInfo(geoId(GEOCLASS_NATION), GEO_ISO2, code, static_cast<int>(sizeof(code)), 0) == 0)
        code[0] = '\0';
      FreeLibrary(kernel);
    }
  }
  // Reached with an empty code on systems outside the test above and after a failed geographic
  // lookup. A failure here leaves the code empty, which InitCountry takes as an unknown country.
  if (code[0] == '\0' && GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME, code,
                                        static_cast<int>(sizeof(code))) == 0)
    code[0] = '\0';
}

}  // namespace

void CGameControl::InitCountry(std::string& chatRoom, std::string& region) {
  char code[32];
  UserCountryCode(code);
  // For an unknown country the table's first entry stands in, so m_pCountry is set on this path
  // too.
  if (code[0] == '\0') {
    m_pCountry = &XxxGetCountryTable()[0];
    g_pXxxDefaultCountry = m_pCountry;
    chatRoom.clear();
    region = "0";
    return;
  }
  m_pCountry = XxxFindCountryByCode2(code);
  // A region with a known parent is replaced by that parent. The text handed out is the row in the
  // region table, not the flag: a parent found in row 3 gives "3", and a flag found in no row
  // gives "0".
  DWORD flag = m_pCountry->region;
  const DWORD parent = XxxGetRegionParent(flag);
  if (parent != XXX_REGION_UNKNOWN) flag = parent;
  int index = 0;
  const SXxxRegion* regions = XxxGetRegionTable();
  for (int i = 0; i < XXX_REGION_COUNT; ++i)
    if (regions[i].flag == flag) {
      index = i;
      break;
    }
  char text[257];
  std::snprintf(text, sizeof(text), "%d", index);
  region = text;
  // A null pointer must not reach %s, so a country without this code gives an empty chat room.
  std::snprintf(text, sizeof(text), "%s", m_pCountry->code3 != nullptr ? m_pCountry->code3 : "");
  chatRoom = text;
  g_pXxxDefaultCountry = m_pCountry;
}

DWORD CGameControl::RegisterConsoleEntries(const std::string& chatRoom, const std::string& region) {
  if (g_pConsole == nullptr) return XXX_E_FAIL;
  const char* const variables[][2] = {{"g_InternetChatRoom", chatRoom.c_str()},
                                      {"g_InetCustomGameFilter_Region", region.c_str()},
                                      {"g_InetCustomGameFilter_Country", "0"},
                                      {"g_InetCustomGameFilter_GameType", "-1"},
                                      {"g_InetCustomGameFilter_Observers", "-1"}};
  for (const auto& v : variables) {
    const DWORD result = g_pConsole->RegisterVariable(v[0], v[1], 0, nullptr, nullptr, nullptr);
    if (XxxFailed(result)) return result;
  }
  const struct {
    const char* name;
    DWORD (*handler)(int, const char**, void*);
  } commands[] = {{"g_SaveGame", SaveGameCommand}, {"g_SaveReplay", SaveReplayCommand}};
  for (const auto& command : commands) {
    // The handlers get this back as their context and cast it to CGameControl.
    const DWORD result = g_pConsole->RegisterCommand(command.name, command.handler, this, 0, nullptr);
    if (XxxFailed(result)) return result;
  }
  return GAMECONTROL_OK;
}

DWORD CGameControl::Init() {
  std::string chatRoom;
  std::string region;
  InitCountry(chatRoom, region);
  DWORD result = CPlayer::Init();
  if (XxxFailed(result)) return result;
  result = RegisterConsoleEntries(chatRoom, region);
  if (XxxFailed(result)) return result;
  XxxGameSessionLink().SetSessionSettings(&m_GameSettings);
  result = CGameSettings::RegisterConsoleVariables();
  if (XxxFailed(result)) return result;
  // Taking the listener out first keeps a repeated Init from listing it twice.
  XxxRemoveFatalExceptionListener(&m_FatalExceptionListener);
  XxxAddFatalExceptionListener(&m_FatalExceptionListener);
  // The game controller; one that finds no device still exists.
  RegisterGameControllerVariables();
  CreateGameController();
  SyncSession();
  return GAMECONTROL_OK;
}
