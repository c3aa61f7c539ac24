// The damage modify table of an entity's attack part, the part's experience
// and level, and the level routine that turns experience into levels.
//
// Spells and researches that raise or lower the damage an entity deals add
// an additive and a multiplicative term to the entry of one damage kind and
// take them away again when they end, so that effects stack by summing.
#pragma once

#include "platform/win32/Win32Types.h"

class CWeapon;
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

// The beginning of an entity's attack part: its experience (a total never
// reset), its level and its damage modify table. The Attack controller
// makes one for every entity whose type has an attack shell.
class CAttackPart {
 public:
  explicit CAttackPart(SEntity* entity) : m_pEntity(entity) {}
  CAttackPart(const CAttackPart&) = delete;
  CAttackPart& operator=(const CAttackPart&) = delete;

  SEntity* m_pEntity;
  float m_fExperience = 0.0f;
  LONG m_iLevel = 0;
  DamageModifyTable m_DamageModify;
  // The attack-speed modifier (spell actions add to it and take it away
  // again) and the ranged-fire block count (raised while a spell action
  // stops the entity's long-range weapons). Not saved.
  float m_fAttackSpeed = 0.0f;
  LONG m_iRangedFireBlock = 0;
  // The weapon the entity uses first and the weapon it has readied; null
  // until the attack code chooses them.
  CWeapon* m_pPrimaryWeapon = nullptr;
  CWeapon* m_pReadiedWeapon = nullptr;
};

// Adds one step of experience to the entity's attack part and raises its
// level as far as the level-up entries of its attack shell allow, running
// each reached entry's action on the entity (in order) and raising the
// highest level of the entity's type. At the last level the experience
// stays at the last threshold and further steps change nothing. Nothing
// without an attack part or a shell.
void ApplyExperienceStep(SEntity* entity, float amount);
