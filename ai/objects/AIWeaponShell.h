// The spell lists of the entity-type information: per entity type, the
// list of the AI spell types that units of the type can use, each held by
// an entry (CAIWeaponShell) that owns it; and the per-type record that
// holds the list. Lists, entries and records come from the computer
// player's own memory.
#pragma once

#include "ai/objects/AIChainElement.h"
#include "core/containers/VElementChain.h"
#include "platform/win32/Win32Types.h"

class CAIP;
class CAIPlayer;
struct SEntityType;

// One entry of a spell list. The owner of the list appends a new entry and
// then fills both fields. The entry owns its spell type: deleting the entry
// deletes the spell type. Entries are never saved and never copied.
class CAIWeaponShell : public _VElement {
 public:
  CAIWeaponShell() = default;
  CAIWeaponShell(const CAIWeaponShell&) = delete;
  CAIWeaponShell& operator=(const CAIWeaponShell&) = delete;
  // Runs the spell type's Delete.
  ~CAIWeaponShell() override;

  static const char* AIClassName() { return "CAIWeaponShell"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIWeaponShell)); }
  const char* GetClassName() const override { return AIClassName(); }
  // An entry is not copied: two copies would own one spell type.
  _VirtualStruct* Clone() const override { return nullptr; }
  // Destroys the entry (and its spell type) and gives its block back.
  void Delete() override;
  // Its record in the AI class registry: none, the table does not name it.
  CAIClassRegistration* GetAIClassRegistration() const;

  // The AI spell type the entry holds (an AI object of the computer
  // player), or null.
  CAIP* m_pSpellType = nullptr;
  DWORD m_dwFlags = 0;
  // The entry's place in its list when the set-up made it (the list's
  // order changes as the casters rotate their spells).
  DWORD m_dwSetUpPosition = 0;
};

// The spell list of an entity type: the head value (set by the owner after
// construction) and the entries in the order they were registered.
struct SAISpellList {
  static const char* AIClassName() { return "SAISpellList"; }

  DWORD dwHead = 0;
  _VElementChain Entries;
};

// The entity-type information's record of one entity type.
struct SAITypeInfo {
  static constexpr int kMaxEquivalents = 4;
  static const char* AIClassName() { return "SAITypeInfo"; }

  // The types that count as the same thing as this one.
  DWORD dwEquivalents = 0;
  const SEntityType* apEquivalents[kMaxEquivalents] = {};
  SAISpellList* pSpellList = nullptr;
  const SEntityType* pType = nullptr;
  BYTE ucTypeFlag1 = 0;
  BYTE ucTypeFlag2 = 0;
  BYTE ucTypeFlag3 = 0;
  // The stages between levels: the next stage of this type, the stage that
  // leads to it, and for a stage type the type it becomes.
  const SEntityType* pNextStage = nullptr;
  const SEntityType* pPreviousStage = nullptr;
  const SEntityType* pStageResult = nullptr;
  // The two marks the bases read: a type admitted to the spaced placement
  // (towards the front of the largest base), and a type that neither takes
  // nor gives a place beside a base's members.
  BYTE ucAdmitted = 0;
  BYTE ucExcluded = 0;
};

// A new, empty spell list in the player's memory.
SAISpellList* AINewSpellList(CAIPlayer* player);
// A new record of the type in the player's memory: zeroed, then given its
// type.
SAITypeInfo* AINewTypeInfo(CAIPlayer* player, const SEntityType* type);
// Releases the record's spell list: every entry deleted (and every spell
// type with it), the list freed and the record's pointer cleared. Nothing
// for a record without a list.
void AIReleaseSpellList(SAITypeInfo& record);
