// The countries of the player profile (ISO 3166-1 codes, current and former)
// and the world regions they lie in. Regions are bit flags forming a tree of
// continents and their parts.
#pragma once

#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

inline constexpr DWORD XXX_REGION_UNKNOWN = 0x0u;
inline constexpr DWORD XXX_REGION_AMERICA = 0x1u;
inline constexpr DWORD XXX_REGION_NORTHAMERICA = 0x2u;
inline constexpr DWORD XXX_REGION_CARIBBEAN = 0x4u;
inline constexpr DWORD XXX_REGION_CENTRALAMERICA = 0x8u;
inline constexpr DWORD XXX_REGION_SOUTHAMERICA = 0x10u;
inline constexpr DWORD XXX_REGION_AFRICA = 0x20u;
inline constexpr DWORD XXX_REGION_CENTRALAFRICA = 0x40u;
inline constexpr DWORD XXX_REGION_EASTAFRICA = 0x80u;
inline constexpr DWORD XXX_REGION_NORTHERNAFRICA = 0x100u;
inline constexpr DWORD XXX_REGION_SOUTHERNAFRICA = 0x200u;
inline constexpr DWORD XXX_REGION_WESTAFRICA = 0x400u;
inline constexpr DWORD XXX_REGION_ASIA = 0x800u;
inline constexpr DWORD XXX_REGION_EASTASIA = 0x1000u;
inline constexpr DWORD XXX_REGION_PACIFIC = 0x2000u;
inline constexpr DWORD XXX_REGION_SOUTHASIA = 0x4000u;
inline constexpr DWORD XXX_REGION_SOUTHEASTASIA = 0x8000u;
inline constexpr DWORD XXX_REGION_EUROPE = 0x10000u;
inline constexpr DWORD XXX_REGION_BALTICSTATES = 0x20000u;
inline constexpr DWORD XXX_REGION_CIS = 0x40000u;
inline constexpr DWORD XXX_REGION_EASTERNEUROPE = 0x80000u;
inline constexpr DWORD XXX_REGION_MIDDLEEAST = 0x100000u;
inline constexpr DWORD XXX_REGION_SOUTHEASTEUROPE = 0x200000u;
inline constexpr DWORD XXX_REGION_WESTERNEUROPE = 0x400000u;

struct SXxxRegion {
  DWORD flag;
  const char* name;
  DWORD parent;  // the parent's flag; XXX_REGION_UNKNOWN for a top region
  bool hasParent;
};

struct SXxxCountry {
  const char* code2;     // current alpha-2 code
  const char* oldCode2;  // former alpha-2 code
  const char* code3;     // current alpha-3 code
  const char* oldCode3;  // former alpha-3 code
  DWORD region;
};

inline constexpr int XXX_COUNTRY_COUNT = 241;
inline constexpr int XXX_REGION_COUNT = 24;

// Row 0 is the unknown country "??".
const SXxxCountry* XxxGetCountryTable();
const SXxxRegion* XxxGetRegionTable();

// The row whose current or former code equals code without regard to case;
// the unknown row for none (and for null).
const SXxxCountry* XxxFindCountryByCode2(const char* code);
const SXxxCountry* XxxFindCountryByCode3(const char* code);
// The region of a flag; the unknown region for a flag that names none.
const SXxxRegion* XxxFindRegion(DWORD flag);

// The keys of the localised names: "Country." + the current alpha-3 code +
// ".Name", and "Region." + the region's name + ".Name".
CXxxString XxxGetCountryNameKey(const SXxxCountry* country);
CXxxString XxxGetRegionNameKey(DWORD region);
// The localised texts of those keys from the system's localized texts;
// empty while none are loaded or for a key they lack.
CXxxString XxxGetCountryName(const SXxxCountry* country);
CXxxString XxxGetRegionName(DWORD region);
// The region's plain name and its parent (XXX_REGION_UNKNOWN for a top
// region or an unknown flag).
const char* XxxGetRegionPlainName(DWORD region);
DWORD XxxGetRegionParent(DWORD region);
