// Why an ability cannot be used: the estimating run of a spell's chain
// (RunActionChainKind2) empties the record first; the elements that find a
// reason fill it, and the caller that asked for the estimate reads it.
#pragma once

#include "platform/win32/Win32Types.h"

// Reasons.
inline constexpr DWORD kSpellFailureNone = 0;
inline constexpr DWORD kSpellFailureNoSuperWeapon = 4;
inline constexpr DWORD kSpellFailureNoLauncher = 5;
inline constexpr DWORD kSpellFailureCharging = 6;

struct SpellFailureRecord {
  DWORD dwReason;
  DWORD adwValues[4];
};

extern SpellFailureRecord g_SpellFailureRecord;

// Reason 0 and the four values 0.
void ClearSpellFailureRecord();
// Stores the reason and the values.
void RecordSpellFailure(DWORD reason, DWORD value0 = 0, DWORD value1 = 0, DWORD value2 = 0, DWORD value3 = 0);
