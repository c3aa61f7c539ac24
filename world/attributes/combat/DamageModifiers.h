// The damage modify table of an entity's attack part, the part's experience
// and level, and the level routine that turns experience into levels.
//
// Spells and researches that raise or lower the damage an entity deals add
// an additive and a multiplicative term to the entry of one damage kind and
// take them away again when they end, so that effects stack by summing.
#pragma once

#include "platform/win32/Win32Types.h"

struct SEntity;

// One entry: a spare term (summed, read by nothing), the additive term and
// the factor (the amount is multiplied by factor + 1).
struct SDamageModifyEntry {
  float fSpare = 0.0f;
  float fAdd = 0.0f;
  float fFactor = 0.0f;
};

class DamageModifyTable {
 public:
  DamageModifyTable() = default;
  DamageModifyTable(const DamageModifyTable&) = delete;
  DamageModifyTable& operator=(const DamageModifyTable&) = delete;
  ~DamageModifyTable() { Free(); }

  // The kind's entry; zeros without an array or for a kind past it.
  SDamageModifyEntry Get(DWORD kind) const;
  // Nothing while no addition is active; else amount = (amount + add) x
  // (factor + 1) with the kind's entry. A kind past the array is left
  // unchanged.
  void Apply(DWORD kind, float& amount) const;
  // Makes the array when there is none (one zero entry per damage kind of
  // the game data), counts one more active addition and adds the terms to
  // the kind's entry. A kind past the array changes nothing.
  void Add(DWORD kind, float spare, float add, float factor);
  // With an array: subtracts the terms and counts one less; a kind past the
  // array, or no array, changes nothing.
  void Remove(DWORD kind, float spare, float add, float factor);
  // Frees the array.
  void Free();

  bool HasArray() const { return m_pEntries != nullptr; }
  DWORD GetLength() const { return m_dwLength; }
  LONG GetActiveCount() const { return m_iActiveCount; }

 private:
  SDamageModifyEntry* m_pEntries = nullptr;
  DWORD m_dwLength = 0;
  LONG m_iActiveCount = 0;
};

// Adds one step of experience to the entity's attack part and raises its
// level as far as the level-up entries of its attack shell allow, running
// each reached entry's action on the entity (in order) and raising the
// highest level of the entity's type. At the last level the experience
// stays at the last threshold and further steps change nothing. Nothing
// without an attack part or a shell.
void ApplyExperienceStep(SEntity* entity, float amount);

// The attack part that holds the table.
#include "world/attributes/combat/AttackPart.h"  // IWYU pragma: export
