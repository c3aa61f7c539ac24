// The user's geographic location and the locale's country, answered from
// the locale variables of the environment (LC_ALL, LC_MESSAGES, then LANG;
// the first one that is set decides): "de_DE.UTF-8" is the country "DE",
// "C" and "POSIX" name none. The geographic functions are also found by
// name through the module look-up, as programs find them at run time.
#pragma once

#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Resources.h"  // ERROR_MOD_NOT_FOUND
#include "platform/win32/Win32Types.h"

using GEOID = LONG;
using GEOTYPE = DWORD;
using GEOCLASS = DWORD;
using FARPROC = void (*)();

inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
inline constexpr GEOCLASS GEOCLASS_NATION = 16;
inline constexpr GEOTYPE GEO_ISO2 = 4;
inline constexpr GEOID GEOID_NOT_AVAILABLE = -1;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x400;
inline constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x5A;

using PFN_GETUSERGEOID = GEOID (*)(GEOCLASS geoClass);
using PFN_GETGEOINFOA = int (*)(GEOID location, GEOTYPE type, LPSTR data, int size, LANGID language);

// The nation of the locale; GEOID_NOT_AVAILABLE without one (or for
// another class).
GEOID GetUserGeoID(GEOCLASS geoClass);
// GEO_ISO2 of a nation as two letters and their zero; the characters
// written (the size needed for size 0), or 0 with the last error set.
int GetGeoInfoA(GEOID location, GEOTYPE type, LPSTR data, int size, LANGID language);

// "kernel32.dll" (any case) is known; other modules are not.
HMODULE LoadLibraryA(LPCSTR name);
BOOL FreeLibrary(HMODULE module);
// "GetUserGeoID" and "GetGeoInfoA" of "kernel32.dll"; null for others.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

// Tests: false makes the look-up of the two geographic functions fail.
void XxxSetGeoFunctionsAvailable(bool available);
// The locale's two-letter country into code (3 bytes); false for none.
bool XxxLocaleCountry(char* code);
// GetLocaleInfoA's LOCALE_SISO3166CTRYNAME: the locale's country with its
// zero, as GetGeoInfoA answers.
int XxxLocaleCountryInfo(LPSTR buffer, int size);
