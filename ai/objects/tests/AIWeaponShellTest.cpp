// The spell lists of the entity-type information: entries that own their
// spell types, the release of a record's list, and the new per-type record.
#include <gtest/gtest.h>

#include "ai/objects/AIWeaponShell.h"
#include "ai/objects/tests/AITestSupport.h"
#include "gamedata/entities/EntityType.h"

namespace {

using AIWeaponShell = AITest;

// A spell type of the tests: counts its destructions.
class CAITestSpellType : public CAIP {
 public:
  explicit CAITestSpellType(CAIPlayer* player) { Init(player); }
  CAITestSpellType(const CAITestSpellType&) = default;
  ~CAITestSpellType() override { ++s_nDeleted; }

  AI_DECLARE_UNREGISTERED_CLASS(CAITestSpellType, "CAITestSpellType")

  static inline int s_nDeleted = 0;
};

CAIWeaponShell* AIShellAppendEntry(CAIPlayer& player, SAISpellList& list, DWORD flags) {
  auto* entry = AINew<CAIWeaponShell>(&player);
  list.Entries.AddTail(entry);
  entry->m_pSpellType = AINew<CAITestSpellType>(&player, &player);
  entry->m_dwFlags = flags;
  return entry;
}

TEST_F(AIWeaponShell, ReleasingAListDeletesEveryEntryAndItsSpellType) {
  CAIPlayer& player = NewPlayer(1);
  SEntityType type;
  SAITypeInfo* record = AINewTypeInfo(&player, &type);
  record->pSpellList = AINewSpellList(&player);
  record->pSpellList->dwHead = 0xFFFFFFFFu;
  const DWORD before = AIBlocksInUse(player);
  for (DWORD flags : {1u, 2u, 4u}) AIShellAppendEntry(player, *record->pSpellList, flags);
  EXPECT_EQ(record->pSpellList->Entries.count, 3);
  EXPECT_EQ(static_cast<CAIWeaponShell*>(record->pSpellList->Entries.tail)->m_dwFlags, 4u);
  // Each entry and its spell type.
  EXPECT_EQ(AIBlocksInUse(player), before + 6);
  CAITestSpellType::s_nDeleted = 0;
  AIReleaseSpellList(*record);
  EXPECT_EQ(CAITestSpellType::s_nDeleted, 3);
  EXPECT_EQ(record->pSpellList, nullptr);
  // The entries, their spell types and the list are gone.
  EXPECT_EQ(AIBlocksInUse(player), before - 1);
  // A record without a list: nothing happens.
  AIReleaseSpellList(*record);
  EXPECT_EQ(CAITestSpellType::s_nDeleted, 3);
  EXPECT_EQ(record->pSpellList, nullptr);
  AIFreeObject(record);
}

TEST_F(AIWeaponShell, AnEntryIsAPlainPersistentElementThatIsNeverCopied) {
  CAIPlayer& player = NewPlayer(1);
  auto* entry = AINew<CAIWeaponShell>(&player);
  EXPECT_STREQ(entry->GetClassName(), "CAIWeaponShell");
  EXPECT_EQ(entry->GetSize(), sizeof(CAIWeaponShell));
  EXPECT_STREQ(entry->GetAIClassRegistration()->GetClassName(), "CAIWeaponShell");
  EXPECT_EQ(entry->Clone(), nullptr);
  EXPECT_EQ(entry->m_pSpellType, nullptr);
  EXPECT_EQ(entry->m_dwFlags, 0u);
  // A list's copy leaves the entries to their own list.
  SAISpellList* list = AINewSpellList(&player);
  list->Entries.AddTail(entry);
  entry->m_pSpellType = AINew<CAITestSpellType>(&player, &player);
  _VElementChain copy(list->Entries);
  EXPECT_EQ(copy.count, 0);
  CAITestSpellType::s_nDeleted = 0;
  // An entry without a spell type deletes only itself.
  auto* empty = AINew<CAIWeaponShell>(&player);
  empty->Delete();
  EXPECT_EQ(CAITestSpellType::s_nDeleted, 0);
  SAITypeInfo record;
  record.pSpellList = list;
  AIReleaseSpellList(record);
  EXPECT_EQ(CAITestSpellType::s_nDeleted, 1);
}

TEST_F(AIWeaponShell, ANewTypeRecordIsZeroedWithItsType) {
  CAIPlayer& player = NewPlayer(1);
  SEntityType type;
  SAITypeInfo* record = AINewTypeInfo(&player, &type);
  EXPECT_EQ(record->pType, &type);
  EXPECT_EQ(record->dwEquivalents, 0u);
  for (const SEntityType* equivalent : record->apEquivalents) EXPECT_EQ(equivalent, nullptr);
  EXPECT_EQ(record->pSpellList, nullptr);
  EXPECT_EQ(record->ucTypeFlag1 | record->ucTypeFlag2 | record->ucTypeFlag3, 0);
  EXPECT_EQ(record->pNextStage, nullptr);
  EXPECT_EQ(record->pPreviousStage, nullptr);
  EXPECT_EQ(record->pStageResult, nullptr);
  AIFreeObject(record);
}

}  // namespace
