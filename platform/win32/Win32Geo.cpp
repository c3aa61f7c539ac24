/*
 * Derives a country from the environment's locale variables and offers it as text or as a GEOID
 * that is simply the two letters packed into one number. GetUserGeoID packs what XxxLocaleCountry
 * parses, and GetGeoInfoA unpacks it, so no table of nations is needed and any two capitals pass
 * as one. The module look-up hands out these same two functions by name, behind an atomic switch.
 */
#include "platform/win32/Win32Geo.h"

#include <strings.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/Win32Error.h"

namespace {

// Read by GetProcAddress alone: clearing it leaves direct calls and pointers already fetched
// working.
std::atomic<bool> g_bGeoAvailable{true};
// The one module handle the look-up hands out.
int g_iKernelModule = 0;

}  // namespace

bool XxxLocaleCountry(char* code) {
  code[0] = '\0';
  const char* value = nullptr;
  // An empty variable counts as unset. The first non-empty one decides even if it names no
  // country: LC_ALL=C hides LANG=de_DE.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != '\0') {
      value = v;
      break;
    }
  }
  if (value == nullptr) return false;
  // language[_territory][.codeset][@modifier]
  std::string text(value);
  text = text.substr(0, text.find_first_of(".@"));
  const std::size_t bar = text.find('_');
  // Exactly two characters must follow the underscore: "de_DE" has bar 2 and size 5, while
  // "es_419" is refused.
  if (bar == std::string::npos || text.size() != bar + 3) return false;
  const unsigned char a = static_cast<unsigned char>(text[bar + 1]);
  const unsigned char b = static_cast<unsigned char>(text[bar + 2]);
  if (!std::isalpha(a) || !std::isalpha(b)) return false;
  code[0] = static_cast<char>(std::toupper(a));
  code[1] = static_cast<char>(std::toupper(b));
  code[2] = '\0';
  return true;
}

GEOID GetUserGeoID(GEOCLASS geoClass) {
  char code[3];
  if (geoClass != GEOCLASS_NATION || !XxxLocaleCountry(code)) return GEOID_NOT_AVAILABLE;
  // "DE" gives 0x44 << 8 | 0x45 = 0x4445.
  return static_cast<GEOID>(static_cast<unsigned char>(code[0]) << 8 | static_cast<unsigned char>(code[1]));
}

namespace {

// Writes text with its zero; the characters written or needed.
int AnswerText(const char* text, LPSTR data, int size) {
  const int needed = static_cast<int>(std::strlen(text)) + 1;
  // Tested before data, so a size query may pass null.
  if (size == 0) return needed;
  if (data == nullptr || size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(data, text, static_cast<std::size_t>(needed));
  return needed;
}

}  // namespace

int GetGeoInfoA(GEOID location, GEOTYPE type, LPSTR data, int size, LANGID) {
  const int first = (location >> 8) & 0xFF;
  const int second = location & 0xFF;
  // The sign test also turns away GEOID_NOT_AVAILABLE.
  if (type != GEO_ISO2 || location <= 0 || (location >> 16) != 0 || !std::isupper(first) || !std::isupper(second)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char text[3] = {static_cast<char>(first), static_cast<char>(second), '\0'};
  return AnswerText(text, data, size);
}

HMODULE LoadLibraryA(LPCSTR name) {
  if (name == nullptr || strcasecmp(name, "kernel32.dll") != 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return &g_iKernelModule;
}

BOOL FreeLibrary(HMODULE module) { return module == &g_iKernelModule ? TRUE : FALSE; }

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (module != &g_iKernelModule || name == nullptr || !g_bGeoAvailable.load()) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // Names match case-sensitively, and callers must cast the pointer back to its real signature
  // before calling.
  if (std::strcmp(name, "GetUserGeoID") == 0) return reinterpret_cast<FARPROC>(&GetUserGeoID);
  if (std::strcmp(name, "GetGeoInfoA") == 0) return reinterpret_cast<FARPROC>(&GetGeoInfoA);
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

void XxxSetGeoFunctionsAvailable(bool available) { g_bGeoAvailable.store(available); }

int XxxLocaleCountryInfo(LPSTR buffer, int size) {
  char code[3];
  if (!XxxLocaleCountry(code)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return AnswerText(code, buffer, size);
}
