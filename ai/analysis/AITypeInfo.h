// The entity-type information of a computer player: one record per type of
// the game's entity-type table, made on demand, naming the types that count
// as the same thing at another stage, the stages between them, three type
// flags and the AI spell types that units of the type can use.
#pragma once

#include "ai/objects/AIP.h"
#include "ai/objects/AIWeaponShell.h"
#include "platform/win32/Win32Types.h"

class CAIE;
struct SAIEntity;
struct SEntity;
struct SEntityType;
struct SResourceValues;

class CAIP_TypeInfo : public CAIP {
 public:
  // A part of the player (it takes no id) with the record array sized to the game's entity-type
  // table (all null).
  explicit CAIP_TypeInfo(CAIPlayer* player);
  CAIP_TypeInfo(const CAIP_TypeInfo&) = delete;
  CAIP_TypeInfo& operator=(const CAIP_TypeInfo&) = delete;
  // Frees each record's spell list with its entries, then the record, then
  // the array.
  ~CAIP_TypeInfo() override;

  static const char* AIClassName() { return "CAIP_TypeInfo"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_TypeInfo)); }
  const char* GetClassName() const override { return AIClassName(); }
  // The part is never copied: its records belong to it alone.
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }

  DWORD GetTypeCount() const { return m_dwTypeCount; }
  // The record at the type index (1 to the count); null.
  SAITypeInfo* GetRecordAt(DWORD index) const {
    return m_ppRecords != nullptr && index >= 1 && index <= m_dwTypeCount ? m_ppRecords[index] : nullptr;
  }
  // The record at the type's index; with create a missing one is made
  // (zeroed, for that type). Null for a null type, an index outside the
  // array, or a missing record without create.
  SAITypeInfo* GetTypeRecord(const SEntityType* type, bool create);
  SAITypeInfo* GetTypeInfo(const SEntityType* type) { return GetTypeRecord(type, true); }
  // The record of the type kept in the entity (never made here); null for
  // null.
  SAITypeInfo* GetTypeRecordOfEntity(const SEntity* entity);
  SAITypeInfo* GetTypeRecordOfRecord(const SAIEntity* record);
  SAITypeInfo* GetTypeRecordOfElement(const CAIE* element);

  // Appends other to the type's equivalents (the record made when missing);
  // a full list of four takes no more.
  void AddEquivalent(const SEntityType* type, const SEntityType* other);
  // Two and three types that are one thing at successive stages: the chain
  // reads a -> c -> b, and a -> d -> b -> e -> c.
  void SetStageChain3(const SEntityType* a, const SEntityType* b, const SEntityType* c);
  void SetStageChain5(const SEntityType* a, const SEntityType* b, const SEntityType* c, const SEntityType* d,
                      const SEntityType* e);
  // The type's record and, when it has none, an empty spell list whose head
  // is the id of the type's spell in the slot (-1 for slot -1 or an empty
  // slot). A list that stands is kept. Null for an unknown type id.
  SAISpellList* EnsureSpellList(DWORD typeId, LONG slot);
  // The record and list as EnsureSpellList (head from slot 0), then an
  // entry holding the spell type (owned by the entry from then on) and
  // the flags. Null for an unknown type id (the spell type is deleted).
  CAIWeaponShell* AddSpellType(DWORD typeId, LONG spellIndex, CAIP* spellType, DWORD flags);
  // A record for every type of the table that has none, with the player's
  // own type of that index.
  void FillMissingTypes();
  // Every record with no equivalents lists its own type.
  void ListSelfAsEquivalent();
  // The type the rebuild and expansion logic builds for the player's race:
  // the Human table's type 42, the Horde table's 55, the Daravezaz table's
  // 75880519; null for any other race.
  const SEntityType* GetRebuildType() const;

  // The game's global type of the unique id; null when unknown.
  static const SEntityType* GetTypeById(DWORD uniqueId);
  // The cost of the type's OnProduceShell, else of its OnBuildShell; null.
  static const SResourceValues* GetTypeCostRecord(const SEntityType* type);
  // The id of the spell in the type's slot: the identifier of the weapon
  // shell of that index (a unit's current attack is known by the same);
  // -1 for an empty slot.
  static LONG GetSpellId(const SEntityType* type, LONG slot);

 private:
  DWORD m_dwTypeCount = 0;
  SAITypeInfo** m_ppRecords = nullptr;
};

// The player's type information; null until it has one.
CAIP_TypeInfo* AIGetTypeInfoPart(const CAIPlayer* player);
