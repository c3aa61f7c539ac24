/*
 * Keeps one global record that each recording overwrites whole, so when several failures are
 * recorded in one estimate, only the last one remains to be read.
 */
#include "spells/context/SpellFailureRecord.h"

SpellFailureRecord g_SpellFailureRecord = {};

void ClearSpellFailureRecord() { g_SpellFailureRecord = SpellFailureRecord{}; }

void RecordSpellFailure(DWORD reason, DWORD value0, DWORD value1, DWORD value2, DWORD value3) {
  g_SpellFailureRecord.dwReason = reason;
  g_SpellFailureRecord.adwValues[0] = value0;
  g_SpellFailureRecord.adwValues[1] = value1;
  g_SpellFailureRecord.adwValues[2] = value2;
  g_SpellFailureRecord.adwValues[3] = value3;
}
