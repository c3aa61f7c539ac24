/*
 * Holds what a computer player knows about each entity type, in an array of record pointers
 * indexed by the type's table index. GetTypeRecord is the way in for the lookups and for the
 * setters, which make a missing record on first use. Stage chains, equivalents and spell lists are
 * then written into those records. FillMissingTypes and ListSelfAsEquivalent complete the table:
 * the first makes the absent records, the second gives those with an empty list their own type.
 * The destructor releases everything the array holds.
 */
#include "ai/analysis/AITypeInfo.h"

#include "ai/analysis/AIRaceTables.h"
#include "ai/objects/AIE.h"
#include "ai/objects/AIPartCast.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {

// The race-table entries of the rebuild types (ids 42, 55 and 75880519).
constexpr int kRebuildEntries[kAIRaceCount] = {23, 46, 44};

// Replaces the whole list and nulls the unused slots, so nothing of an earlier list remains. The
// caller must pass no more than kMaxEquivalents types; the calls here pass one to three.
void SetEquivalents(SAITypeInfo& record, std::initializer_list<const SEntityType*> types) {
  record.dwEquivalents = 0;
  for (const SEntityType* type : types) record.apEquivalents[record.dwEquivalents++] = type;
  for (DWORD i = record.dwEquivalents; i < SAITypeInfo::kMaxEquivalents; ++i) record.apEquivalents[i] = nullptr;
}

}  // namespace

CAIP_TypeInfo::CAIP_TypeInfo(CAIPlayer* player) {
  // Owned by the player and never named by a handle or saved: the part
  // takes no id, so the ids of the saved objects stay as they were.
  m_pAIPlayer = player;
  m_dwTypeCount = g_wEntityTypeCount;
  // With an empty type table the array stays null, which the lookups, the fill loops and the
  // destructor each test for.
  if (m_dwTypeCount == 0) return;
  // Index 0 holds no type: the array covers indices 0 to the count.
  void* block = AIAllocObject(player, sizeof(SAITypeInfo*) * (m_dwTypeCount + 1), "SAITypeInfoArray");
  // The slots are not cleared here. A null slot means "no record yet", so the code relies on the
  // block arriving zeroed.
  m_ppRecords = static_cast<SAITypeInfo**>(block);
}

CAIP_TypeInfo::~CAIP_TypeInfo() {
  if (m_ppRecords == nullptr) return;
  // The bound is inclusive because the array has one slot more than the type count.
  for (DWORD i = 0; i <= m_dwTypeCount; ++i) {
    SAITypeInfo* record = m_ppRecords[i];
    if (record == nullptr) continue;
    m_ppRecords[i] = nullptr;
    // The spell list is released while the record is still alive; the record's destructor and the
    // freeing of its memory follow in that order.
    AIReleaseSpellList(*record);
    record->~SAITypeInfo();
    AIFreeObject(record);
  }
  AIFreeObject(m_ppRecords);
  m_ppRecords = nullptr;
}

SAITypeInfo* CAIP_TypeInfo::GetTypeRecord(const SEntityType* type, bool create) {
  if (type == nullptr || m_ppRecords == nullptr) return nullptr;
  const DWORD index = type->etiIndex.index;
  if (index == 0 || index > m_dwTypeCount) return nullptr;
  // A reference to the slot, so the assignment below also stores the new record in the array. Only
  // the index counts: two type objects with the same index share the record made for whichever
  // came first.
  SAITypeInfo*& record = m_ppRecords[index];
  if (record == nullptr && create) record = AINewTypeInfo(GetAIPlayer(), type);
  return record;
}

SAITypeInfo* CAIP_TypeInfo::GetTypeRecordOfEntity(const SEntity* entity) {
  return entity != nullptr ? GetTypeRecord(entity->pType, false) : nullptr;
}

SAITypeInfo* CAIP_TypeInfo::GetTypeRecordOfRecord(const SAIEntity* record) {
  return record != nullptr ? GetTypeRecordOfEntity(record->pEntity) : nullptr;
}

SAITypeInfo* CAIP_TypeInfo::GetTypeRecordOfElement(const CAIE* element) {
  return element != nullptr ? GetTypeRecordOfEntity(element->GetEntity()) : nullptr;
}

// Appends without looking for duplicates, so a type added twice takes two slots.
void CAIP_TypeInfo::AddEquivalent(const SEntityType* type, const SEntityType* other) {
  SAITypeInfo* record = GetTypeRecord(type, true);
  if (record == nullptr || record->dwEquivalents >= SAITypeInfo::kMaxEquivalents) return;
  record->apEquivalents[record->dwEquivalents++] = other;
}

// Here c is the stage between a and b. From a, pNextStage gives c, and c's pStageResult gives b;
// only a and b are listed as equivalents.
void CAIP_TypeInfo::SetStageChain3(const SEntityType* a, const SEntityType* b, const SEntityType* c) {
  SAITypeInfo* ra = GetTypeRecord(a, true);
  SAITypeInfo* rb = GetTypeRecord(b, true);
  SAITypeInfo* rc = GetTypeRecord(c, true);
  // All records are fetched before the first write, so one type without a record leaves every link
  // and list as it was.
  if (ra == nullptr || rb == nullptr || rc == nullptr) return;
  SetEquivalents(*ra, {a, b});
  SetEquivalents(*rb, {a, b});
  ra->pNextStage = c;
  ra->pPreviousStage = nullptr;
  rb->pPreviousStage = c;
  rb->pNextStage = nullptr;
  rc->pStageResult = b;
}

// Two joined steps: d leads from a to b, and e from b to c. As the middle type, b has both a
// previous stage (d) and a next one (e).
void CAIP_TypeInfo::SetStageChain5(const SEntityType* a, const SEntityType* b, const SEntityType* c,
                                   const SEntityType* d, const SEntityType* e) {
  SAITypeInfo* ra = GetTypeRecord(a, true);
  SAITypeInfo* rb = GetTypeRecord(b, true);
  SAITypeInfo* rc = GetTypeRecord(c, true);
  SAITypeInfo* rd = GetTypeRecord(d, true);
  SAITypeInfo* re = GetTypeRecord(e, true);
  if (ra == nullptr || rb == nullptr || rc == nullptr || rd == nullptr || re == nullptr) return;
  for (SAITypeInfo* record : {ra, rb, rc}) SetEquivalents(*record, {a, b, c});
  ra->pNextStage = d;
  ra->pPreviousStage = nullptr;
  rb->pPreviousStage = d;
  rb->pNextStage = e;
  rc->pPreviousStage = e;
  rc->pNextStage = nullptr;
  rd->pStageResult = b;
  re->pStageResult = c;
}

SAISpellList* CAIP_TypeInfo::EnsureSpellList(DWORD typeId, LONG slot) {
  const SEntityType* type = GetTypeById(typeId);
  SAITypeInfo* record = GetTypeRecord(type, true);
  if (record == nullptr) return nullptr;
  if (record->pSpellList == nullptr) {
    SAISpellList* list = AINewSpellList(GetAIPlayer());
    // The slot matters only when the list is made. An id of -1 is stored as the largest DWORD and
    // must be compared in that form.
    list->dwHead = static_cast<DWORD>(GetSpellId(type, slot));
    record->pSpellList = list;
  }
  return record->pSpellList;
}

CAIWeaponShell* CAIP_TypeInfo::AddSpellType(DWORD typeId, LONG spellIndex, CAIP* spellType, DWORD flags) {
  // The spell index belongs to the spell type alone.
  (void)spellIndex;
  SAISpellList* list = EnsureSpellList(typeId, 0);
  if (list == nullptr) {
    // The spell type is taken over even on failure, so the caller must not use or delete it after
    // a null result.
    if (spellType != nullptr) spellType->Delete();
    return nullptr;
  }
  CAIWeaponShell* entry = AINew<CAIWeaponShell>(GetAIPlayer());
  entry->m_pSpellType = spellType;
  entry->m_dwFlags = flags;
  // The count is read before the entry is appended: the first entry gets position 0, the second 1.
  entry->m_dwSetUpPosition = static_cast<DWORD>(list->Entries.count);
  list->Entries.AddTail(entry);
  return entry;
}

void CAIP_TypeInfo::FillMissingTypes() {
  const BYTE slot = GetAIPlayer() != nullptr ? GetAIPlayer()->GetSlot() : kGlobalTypePlayer;
  for (DWORD index = 1; index <= m_dwTypeCount && m_ppRecords != nullptr; ++index) {
    if (m_ppRecords[index] != nullptr) continue;
    // The slot kGlobalTypePlayer, also used when there is no player, reads the global table.
    const SEntityType* type = slot == kGlobalTypePlayer ? GetEntityType(static_cast<int>(index))
                                                        : GetPlayerEntityType(static_cast<int>(index), slot);
    if (type != nullptr) m_ppRecords[index] = AINewTypeInfo(GetAIPlayer(), type);
  }
}

void CAIP_TypeInfo::ListSelfAsEquivalent() {
  for (DWORD index = 1; index <= m_dwTypeCount && m_ppRecords != nullptr; ++index) {
    SAITypeInfo* record = m_ppRecords[index];
    // Missing records are skipped, so FillMissingTypes has to run first if every type is to list
    // itself. Lists set by a stage chain or AddEquivalent are kept.
    if (record == nullptr || record->dwEquivalents != 0) continue;
    SetEquivalents(*record, {record->pType});
  }
}

const SEntityType* CAIP_TypeInfo::GetRebuildType() const {
  const CAIPlayer* player = GetAIPlayer();
  const int race = player != nullptr ? player->GetRace() : -1;
  if (race < 0 || race >= kAIRaceCount) return nullptr;
  // The race number picks the entry: race 1, for example, looks up entry 46 of its race table.
  return AIRaceType(player, race, kRebuildEntries[race]);
}

const SEntityType* CAIP_TypeInfo::GetTypeById(DWORD uniqueId) { return GetEntityTypeByUniqueId(uniqueId); }

// The result points into the type's own shell and is not a copy.
const SResourceValues* CAIP_TypeInfo::GetTypeCostRecord(const SEntityType* type) {
  if (type == nullptr) return nullptr;
  if (type->OnProduceShell != nullptr) return &type->OnProduceShell->resources;
  if (type->OnBuildShell != nullptr) return &type->OnBuildShell->resources;
  return nullptr;
}

LONG CAIP_TypeInfo::GetSpellId(const SEntityType* type, LONG slot) {
  if (type == nullptr || slot < 0 || type->AttackShell == nullptr) return -1;
  const auto& weapons = type->AttackShell->weapons;
  if (static_cast<std::size_t>(slot) >= weapons.size() || weapons[slot].pWeapon == nullptr) return -1;
  // The identifier the weapon's shell holds: the one a unit's current
  // attack is known by, which the combat micro compares with a list's head.
  return static_cast<LONG>(weapons[slot].pWeapon->dwUniqueId);
}

CAIP_TypeInfo* AIGetTypeInfoPart(const CAIPlayer* player) {
  return player != nullptr ? AIPartCast<CAIP_TypeInfo>(player->m_pTypeInfo) : nullptr;
}
