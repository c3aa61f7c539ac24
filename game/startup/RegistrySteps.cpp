/*
 * Fills start-up settings from the registry, where a read result of 0 means the value was found.
 * Text goes through a local buffer and a bounded copy, so a failed read leaves the step's fallback
 * in place. The version, URL, language, locale and host steps store into g_Startup and share no
 * order among themselves; the other two functions answer their caller directly.
 */
#include "game/startup/RegistrySteps.h"

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/system/Registry.h"
#include "game/startup/StartupState.h"
#include "gamedata/tables/GameData.h"
#include "menus/MenuText.h"

void ObtainProductVersion() {
  char text[kProductVersionLength + 1] = "0.0";
  char read[kProductVersionLength + 1] = {};
  if (XxxRegGetString(kMachineKey, "Product Version", read, sizeof(read)) == 0) {
    CopyTextBounded(text, read, sizeof(text));
  }
  g_Startup.productVersion.Parse(text);
  for (XxxVersion* version : {&g_Startup.appInfo.version, &g_Startup.appInfo.lowVersion}) {
    version->m_byMajor = g_Startup.productVersion.m_byMajor;
    version->m_byMinor = g_Startup.productVersion.m_byMinor;
  }
  // The key has to exist before the value is set. A missing version is thus stored as "0.0". The
  // 255 marks only productVersion, as the two records above already hold the parsed numbers.
  DWORD written = XxxRegCreateKey(kMachineKey);
  if (!XxxFailed(written)) written = XxxRegSetString(kMachineKey, "Product Version", text);
  if (XxxFailed(written)) g_Startup.productVersion.m_byMajor = 255;
}

void ObtainDownloadUrl() {
  char url[kRegistryTextLength + 1] = {};
  if (XxxRegGetString(kMachineKey, "Download URL", url, sizeof(url)) == 0) {
    CopyTextBounded(g_Startup.szDownloadUrl, url, sizeof(g_Startup.szDownloadUrl));
  }
}

void ObtainLanguage() {
  DWORD id = 0;
  // The machine's key is asked only when the user's read fails. An id above 0xFFFF becomes 0
  // instead of being cut: 0x10409 would otherwise pass as 0x0409, which is 1033.
  if (XxxRegGetDword(kUserKey, "Language", &id) == 0 || XxxRegGetDword(kMachineKey, "Language", &id) == 0) {
    g_Startup.pLanguage = FindStartupLanguage(static_cast<LANGID>(id <= 0xFFFF ? id : 0));
  }
  if (g_Startup.pLanguage == nullptr) g_Startup.pLanguage = FindStartupLanguage(1033);
  g_GameData.m_LanguageSource.SetLanguage(g_Startup.pLanguage);
}

void ObtainKestromLocale() {
  char locale[kProductVersionLength + 1] = {};
  if (XxxRegGetString(kAccountTestKey, "Language", locale, sizeof(locale)) != 0) {
    CopyTextBounded(locale, "en_US", sizeof(locale));
  }
  CopyTextBounded(g_Startup.szKestromLocale, locale, sizeof(g_Startup.szKestromLocale));
}

void ObtainKestromHostAndPort() {
  char host[kRegistryTextLength + 1] = {};
  if (XxxRegGetString(kMachineKey, "Tessaly Kestrom host", host, sizeof(host)) != 0) host[0] = '\0';
  g_Startup.wKestromPort = 0;
  if (char* colon = std::strchr(host, ':')) {
    DWORD port = 0;
    // Digits count up to the first other character. Testing after each digit keeps port from
    // overflowing: 70000 passes 7000, then exceeds 65535 and gives 0.
    for (const char* p = colon + 1; *p >= '0' && *p <= '9'; ++p) {
      port = port * 10 + static_cast<DWORD>(*p - '0');
      if (port > 0xFFFF) {
        port = 0;
        break;
      }
    }
    g_Startup.wKestromPort = static_cast<WORD>(port);
    *colon = '\0';
  }
  CopyTextBounded(g_Startup.szKestromHost, host, sizeof(g_Startup.szKestromHost));
}

bool IsFirstRunByUser() {
  DWORD value = 0;
  if (XxxRegGetDword(kUserKey, "Has been run", &value) == 0 && value != 0) return false;
  XxxRegCreateKey(kUserKey);
  XxxRegSetDword(kUserKey, "Has been run", 1);
  return true;
}

void ReadDeveloperPath(const char* name, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  buffer[0] = '\0';
  char path[kDeveloperPathLength + 1] = {};
  if (XxxRegGetString(kDeveloperKey, name, path, sizeof(path)) == 0) CopyTextBounded(buffer, path, size);
}
