// The checks of loaded entity types: combinations of shells and flags that
// cannot work in the game, reported to the designers in their own words.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

class CTilesetTable;
struct SEntityType;
struct WeaponShell;

// What the checks look up in the game data: the tileset table (null: no
// tileset is known) and the weapon shells by unique id (null: none found).
struct SEntityTypeCheckData {
  CTilesetTable* pTilesets = nullptr;
  const WeaponShell* (*pfnFindWeapon)(DWORD dwUniqueId, void* context) = nullptr;
  void* pWeaponContext = nullptr;
};

// The unique id of the one type whose weapons may share icon positions.
inline constexpr DWORD kSharedWeaponIconTypeUniqueId = 17609168;

// Appends every message that applies to the type, in the order of the
// rules.
void CheckEntityTypes(const SEntityType& type, const SEntityTypeCheckData& data, std::string& text);

// Checks the types 1 to count of the table and collects the messages;
// when there are any and the special-scenario switch is clear, the text
// goes to the log and "Error(s) in Game.orc, check log file!" to the error
// report. Answers true when something was reported.
bool CheckLoadedEntityTypes(const SEntityType* types, int count, const SEntityTypeCheckData& data, std::string& text);

// The post-load check of the game's entity types (g_pEntityTypes) against
// the game data's tilesets and weapon shells; the messages are reported as
// CheckLoadedEntityTypes does. Answers true when something was reported.
bool CheckGameEntityTypes();

// The error report of the checks (default: the core's message box);
// answers the one it replaces.
using PFN_EntityTypeCheckReport = void (*)(const char* message);
PFN_EntityTypeCheckReport SetEntityTypeCheckReport(PFN_EntityTypeCheckReport report);
inline constexpr const char* kEntityTypeCheckReport = "Error(s) in Game.orc, check log file!";
