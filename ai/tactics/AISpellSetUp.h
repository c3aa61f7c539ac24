// The spell set-up of a computer player, run once when it is made: the
// stage chains and type flags of the entity-type information, and for each
// caster type the AI spell types of its spells, from one table.
#pragma once

#include "platform/win32/Win32Types.h"

class CAIP;
class CAIPlayer;
class CAIP_TypeInfo;
struct SEntityType;

enum EAISpellKind : BYTE { eAISpellArea, eAISpellActivate, eAISpellResurrect, eAISpellSacrifice, eAISpellSummon };

// One row of the spell table: the caster's type id, the spell index, the
// kind, the argument, the side, the options (area kind), the element class
// name (area kind; null for none) and the entry flags.
struct SAISpellRow {
  DWORD dwCaster;
  LONG lSpell;
  EAISpellKind eKind;
  DWORD dwArgument;
  DWORD dwSide;
  DWORD dwOptions;
  const char* pszElement;
  DWORD dwFlags;
};
inline constexpr int kAISpellRowCount = 23;
extern const SAISpellRow kAISpellRows[kAISpellRowCount];
// The row whose options depend on the player: 0 for the player of slot 12,
// 12 for every other (index 10 of the table).
inline constexpr int kAIPlayerOptionRow = 10;
inline constexpr DWORD kAIPlayerOptionOther = 12;

// Makes the AI spell type of a row for the player and its caster type,
// with the options to use; null when it cannot be made. The game's maker
// (AINewSpellTypeOfRow) is installed from the start; with null installed
// every entry holds no spell type.
using PFN_AINEWSPELLTYPE = CAIP* (*)(CAIPlayer* player, const SAISpellRow& row, const SEntityType* caster,
                                     DWORD options);
void AISetSpellTypeMaker(PFN_AINEWSPELLTYPE maker);
PFN_AINEWSPELLTYPE AIGetSpellTypeMaker();

// The options of the table's row for the player.
DWORD AISpellRowOptions(const CAIPlayer* player, int row);
// The set-up on the player's type information (nothing without one).
void AISetUpSpells(CAIPlayer* player, CAIP_TypeInfo* info);
