// Entity locks: the order of the bits, stacked holds, locks that outlive
// their entity, and the saved images of the lock toggle.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/commands/CmdBase.h"
#include "spells/toggles/EntityLocks.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/CommandChain.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/entities/EntityList.h"
#include "world/entities/EntityTypes.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace entity_locks_test {

struct TreeDeleter {
  void operator()(_TgActElement* e) const {
    if (e != nullptr) e->Delete();
  }
};
using TreePtr = std::unique_ptr<_TgActElement, TreeDeleter>;

// Records every bit it is asked to lock or unlock.
class CRecordingLocks : public CEntityLockOperations {
 public:
  void Lock(SEntity*, DWORD bit) override { calls.emplace_back(true, bit); }
  void Unlock(SEntity*, DWORD bit) override { calls.emplace_back(false, bit); }
  std::vector<std::pair<bool, DWORD>> calls;
};

class EntityLocksTest : public ::testing::Test {
 protected:
  void TearDown() override { SetEntityLockOperations(nullptr); }
  // The pause orders made so far.
  DWORD CountPauses() {
    DWORD count = 0;
    for (CThinker* at = w.Commands()->GetFirstThinker(); at != nullptr; at = at->GetNextInControl())
      if (static_cast<CmdBase*>(at)->GetType() == eCmdPause) ++count;
    return count;
  }
  CAttributeTestWorld w;
};

TEST_F(EntityLocksTest, LockAndUnlockWalkTheBitsInTheirOrder) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4, 1);
  CRecordingLocks recorder;
  SetEntityLockOperations(&recorder);
  SEntityLockState lock;
  lock.Lock(unit, 0x7FF);
  const std::vector<DWORD> order = {0x20, 0x01, 0x100, 0x200, 0x02, 0x04, 0x08, 0x10, 0x40, 0x80, 0x400};
  ASSERT_EQ(recorder.calls.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_TRUE(recorder.calls[i].first);
    EXPECT_EQ(recorder.calls[i].second, order[i]) << i;
  }
  recorder.calls.clear();
  lock.Unlock();
  ASSERT_EQ(recorder.calls.size(), order.size() - 1);
  for (size_t i = 0; i + 1 < order.size(); ++i) {
    EXPECT_FALSE(recorder.calls[i].first);
    EXPECT_EQ(recorder.calls[i].second, order[i]) << i;
  }
  // Only the bits that were set.
  recorder.calls.clear();
  lock.Lock(unit, 0x41);
  EXPECT_EQ(recorder.calls, (std::vector<std::pair<bool, DWORD>>{{true, 0x01}, {true, 0x40}}));
}

TEST_F(EntityLocksTest, TwoHoldsQueueOnePauseAndAnchorUntilBothAreOff) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4, 1);
  w.SetFrame(5);
  TreePtr first(CActionTreeBuilder().BuildFromText("#10312 0"));
  TreePtr second(CActionTreeBuilder().BuildFromText("#10312 0"));
  first->SwitchOn(unit);
  EXPECT_EQ(unit->PauseCount, 1);
  EXPECT_TRUE(g_pCAMove->IsAnchored(unit));
  EXPECT_EQ(CountPauses(), 1u);
  second->SwitchOn(unit);
  EXPECT_EQ(unit->PauseCount, 2);
  EXPECT_EQ(CountPauses(), 1u);
  first->SwitchOff(unit);
  EXPECT_EQ(unit->PauseCount, 1);
  EXPECT_TRUE(g_pCAMove->IsAnchored(unit));
  second->SwitchOff(unit);
  EXPECT_EQ(unit->PauseCount, 0);
  EXPECT_FALSE(g_pCAMove->IsAnchored(unit));
}

TEST_F(EntityLocksTest, ALockOfADeadEntityUnlocksNothingOnTheSlotsNewEntity) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4, 1);
  const EntityId old = unit->Id;
  CRecordingLocks recorder;
  SetEntityLockOperations(&recorder);
  CToggleSpellAction_EntityModifier toggle;
  toggle.m_dwLockFlags = kLockCommands;
  toggle.SwitchOn(unit);
  ASSERT_EQ(recorder.calls.size(), 1u);
  // The slot now holds an entity with another unique number.
  unit->Id.uqId = old.uqId + 1000;
  toggle.SwitchOff(unit);
  EXPECT_EQ(recorder.calls.size(), 1u);
  // With its own number back, the unlock happens.
  unit->Id = old;
  toggle.SwitchOff(unit);
  EXPECT_EQ(recorder.calls.size(), 2u);
}

TEST_F(EntityLocksTest, CommandLocksAndBlockedTypesCountUpAndDown) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4, 1);
  SEntityLockState a;
  SEntityLockState b;
  a.Lock(unit, kLockCommands | kLockBlockType2 | kLockBlockType9);
  b.Lock(unit, kLockBlockType2);
  EXPECT_TRUE(g_pACommand->IsCommandBlocked(unit, 0));
  a.Unlock();
  EXPECT_FALSE(g_pACommand->IsCommandBlocked(unit, 0));
  EXPECT_TRUE(g_pACommand->IsCommandBlocked(unit, 2));
  EXPECT_FALSE(g_pACommand->IsCommandBlocked(unit, 9));
  b.Unlock();
  EXPECT_FALSE(g_pACommand->IsCommandBlocked(unit, 2));
}

TEST_F(EntityLocksTest, AttackLocksAndFreezesAreCountedAndTakenBack) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4, 1);
  CAttackPart* attack = CAAttack::GetAttackPart(unit);
  ASSERT_NE(attack, nullptr);
  SEntityLockState a;
  SEntityLockState b;
  a.Lock(unit, kLockAttack | kLockFreeze);
  b.Lock(unit, kLockDisableAttack | kLockFreeze);
  EXPECT_EQ(attack->m_ucLockCount, 2);
  EXPECT_EQ(unit->FreezeCount, 2);
  a.Unlock();
  EXPECT_EQ(attack->m_ucLockCount, 1);
  EXPECT_EQ(unit->FreezeCount, 1);
  b.Unlock();
  EXPECT_EQ(attack->m_ucLockCount, 0);
  EXPECT_EQ(unit->FreezeCount, 0);
}

// The second hold, the world lock and the second command lock are counts
// of their own: two locks stack, each takes back only its own, an unlock
// more than was locked stays at 0, and none touches another bit's count.
TEST_F(EntityLocksTest, TheSecondHoldWorldAndSecondCommandLocksAreCountedAndTakenBack) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4, 1);
  COnWorldAttribute* world = CAOnWorld::CreateOnWorldData(unit, GetEntityWorld(w.World().MapEntity()));
  CommandChainList* queue = g_pACommand->GetQueue(unit);
  ASSERT_NE(world, nullptr);
  ASSERT_NE(queue, nullptr);
  const LONG* counts[] = {&unit->SecondPauseCount, &world->m_lLockCount, &queue->m_iSecondLockCount};
  const DWORD bits[] = {kLockSecondHold, kLockWorld, kLockSecondCommands};
  for (int i = 0; i < 3; ++i) {
    SEntityLockState locks[2];
    for (SEntityLockState& lock : locks) lock.Lock(unit, bits[i]);
    std::vector<LONG> seen;
    for (int step = 0; step < 3; ++step) {
      for (int other = 0; other < 3; ++other)
        if (other != i) EXPECT_EQ(*counts[other], 0) << bits[i] << " moved " << bits[other];
      seen.push_back(*counts[i]);
      locks[step == 0 ? 0 : 1].Unlock();
    }
    seen.push_back(*counts[i]);
    EXPECT_EQ(seen, (std::vector<LONG>{2, 1, 0, 0})) << bits[i];
  }
  EXPECT_EQ(unit->PauseCount, 0);
  EXPECT_EQ(queue->m_iLockCount, 0);
  EXPECT_FALSE(g_pACommand->IsCommandBlocked(unit, 0));
}

// The world lock stops the attacks of the entities the locked one holds, in
// their order, up to the first that no longer lives.
TEST_F(EntityLocksTest, TheWorldLockStopsTheHeldEntitiesAttacksUpToTheFirstDeadOne) {
  SEntity* holder = w.Spawn(TT_SOLDIER, 4, 4, 1);
  SEntity* first = w.Spawn(TT_SOLDIER, 6, 4, 1);
  SEntity* dead = w.Spawn(TT_SOLDIER, 8, 4, 1);
  SEntity* last = w.Spawn(TT_SOLDIER, 10, 4, 1);
  CAOnWorld::CreateOnWorldData(holder, GetEntityWorld(w.World().MapEntity()));
  for (SEntity* held : {first, dead, last}) holder->ListA.AddEntity(held);
  WeaponShell shell;
  auto attacking = [](SEntity* e) {
    CAttackPart* part = CAAttack::GetAttackPart(e);
    return part != nullptr && part->m_pCurrentWeapon != nullptr;
  };
  for (SEntity* held : {first, dead, last}) {
    CAttackPart* part = CAAttack::GetAttackPart(held);
    ASSERT_NE(part, nullptr);
    part->m_pCurrentWeapon = CAAttack::AddWeapon(held, &shell);
    ASSERT_NE(part->m_pCurrentWeapon, nullptr);
  }
  dead->DeadTime = 7;
  SEntityLockState lock;
  lock.Lock(holder, kLockWorld);
  EXPECT_FALSE(attacking(first));
  EXPECT_TRUE(attacking(dead));
  EXPECT_TRUE(attacking(last)) << "the walk ends at the dead entry";
  // Without the world bit nothing the holder holds is touched.
  first->DeadTime = 0;
  CAAttack::GetAttackPart(first)->m_pCurrentWeapon = CAAttack::GetAttackPart(first)->m_apWeapons[0];
  SEntityLockState other;
  other.Lock(holder, kLockSecondHold | kLockSecondCommands | kLockAttack);
  EXPECT_TRUE(attacking(first));
  lock.Unlock();
  other.Unlock();
}

TEST_F(EntityLocksTest, TheElementIdsSetTheirFlags) {
  struct Case {
    const char* text;
    DWORD flags;
  };
  for (const Case& c : {Case{"#10311 0", 0x01}, Case{"#10312 0", 0x02}, Case{"#10315 0", 0x04},
                        Case{"#10331 0", 0x400}, Case{"#10328 1 808", 808}}) {
    TreePtr tree(CActionTreeBuilder().BuildFromText(c.text));
    // The row yields the toggle itself, not a chain around it.
    auto* toggle = dynamic_cast<CToggleSpellAction_EntityModifier*>(tree.get());
    ASSERT_NE(toggle, nullptr) << c.text;
    EXPECT_EQ(toggle->m_dwLockFlags, c.flags) << c.text;
  }
}

std::vector<BYTE> Save(_TgActElement* element) {
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  element->Serialize(writer);
  return std::vector<BYTE>(static_cast<const BYTE*>(array.GetItems()),
                           static_cast<const BYTE*>(array.GetItems()) + array.count);
}

TEST_F(EntityLocksTest, TheSavedModifierKeepsItsLockAndACutImageFails) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4, 1);
  CToggleSpellAction_EntityModifier toggle;
  toggle.m_dwLockFlags = kLockCommands;
  toggle.SwitchOn(unit);
  std::vector<BYTE> bytes = Save(&toggle);
  ASSERT_EQ(bytes.size(), 4u + 12u + 16u);
  // After the base words: the flags, the id (kind, padding, slot, number),
  // the lock's flags.
  EXPECT_EQ(bytes[16], 0x01);
  EXPECT_EQ(bytes[20], static_cast<BYTE>(unit->Id.kind));
  EXPECT_EQ(bytes[22] | (bytes[23] << 8), unit->Id.wId);
  EXPECT_EQ(static_cast<DWORD>(bytes[24] | (bytes[25] << 8) | (bytes[26] << 16) | (bytes[27] << 24)), unit->Id.uqId);
  EXPECT_EQ(bytes[28], 0x01);
  CXxxMemStream reader;
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  TreePtr loaded(static_cast<_TgActElement*>(CVirtualClassType::LoadObject(reader)));
  auto* back = dynamic_cast<CToggleSpellAction_EntityModifier*>(loaded.get());
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->m_Lock.m_Entity.SameEntity(unit->Id));
  EXPECT_EQ(back->m_Lock.m_dwFlags, kLockCommands);
  EXPECT_TRUE(g_pACommand->IsCommandBlocked(unit, 0));
  back->SwitchOff(unit);
  EXPECT_FALSE(g_pACommand->IsCommandBlocked(unit, 0));

  bytes.pop_back();
  CXxxMemStream cut;
  cut.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  DWORD code = 0;
  try {
    CVirtualClassType::LoadObject(cut);
  } catch (CXxxException& e) {
    code = e.GetCode();
  }
  EXPECT_EQ(code, XXX_E_STREAMREAD);
}

TEST_F(EntityLocksTest, ALoadThatMovesTheEntityToAnotherSlotRemapsTheLock) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4, 1);
  SEntity* moved = w.Spawn(TT_SOLDIER, 8, 4, 1);
  ASSERT_NE(unit->Id.wId, moved->Id.wId);
  CToggleSpellAction_EntityModifier toggle;
  toggle.m_dwLockFlags = kLockCommands;
  toggle.SwitchOn(unit);
  std::vector<BYTE> bytes = Save(&toggle);
  toggle.SwitchOff(unit);
  // The loaded game put the saved entity into the other slot.
  std::vector<DWORD> remap(kLoadRemapSize, 0);
  remap[unit->Id.wId] = moved->Id.wId;
  DWORD* saved = g_pLoadRemap;
  g_pLoadRemap = remap.data();
  CXxxMemStream reader;
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  TreePtr loaded(static_cast<_TgActElement*>(CVirtualClassType::LoadObject(reader)));
  g_pLoadRemap = saved;
  auto* back = dynamic_cast<CToggleSpellAction_EntityModifier*>(loaded.get());
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->m_Lock.m_Entity.SameEntity(moved->Id));
  g_pACommand->LockCommands(moved);
  back->SwitchOff(moved);
  EXPECT_FALSE(g_pACommand->IsCommandBlocked(moved, 0));
}

// A loaded game attaches a lock again to an entity whose saved record
// already holds the pause and freeze counts of the lock (and which was
// stopped when the lock began): those stay as loaded, while the counts the
// save does not keep (commands, blocked types, attack) are raised again.
// Unlocked once, the entity is free as in the uninterrupted game.
TEST_F(EntityLocksTest, ALockAttachedAgainByALoadRaisesOnlyTheCountsTheSaveDoesNotKeep) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4, 1);
  CAttackPart* attack = CAAttack::GetAttackPart(unit);
  ASSERT_NE(attack, nullptr);
  w.SetFrame(5);
  // As loaded: the pause and freeze counts of one lock each.
  unit->PauseCount = 1;
  unit->FreezeCount = 1;
  SEntityLockState lock;
  {
    const CGameStateLoadingScope loading;
    lock.Lock(unit, kLockCommands | kLockHold | kLockAttack | kLockFreeze | kLockStop | kLockBlockType2);
  }
  EXPECT_EQ(unit->PauseCount, 1);
  EXPECT_EQ(unit->FreezeCount, 1);
  EXPECT_EQ(CountPauses(), 0u) << "no new pause order";
  EXPECT_EQ(attack->m_ucLockCount, 1);
  EXPECT_TRUE(g_pACommand->IsCommandBlocked(unit, 0));
  EXPECT_TRUE(g_pACommand->IsCommandBlocked(unit, 2));
  lock.Unlock();
  EXPECT_EQ(unit->PauseCount, 0);
  EXPECT_EQ(unit->FreezeCount, 0);
  EXPECT_EQ(attack->m_ucLockCount, 0);
  EXPECT_FALSE(g_pACommand->IsCommandBlocked(unit, 0));
  EXPECT_FALSE(g_pACommand->IsCommandBlocked(unit, 2));
}

// Once a game is loaded (its remap table lives on), a new lock holds,
// freezes and stops its entity as in a game never saved.
TEST_F(EntityLocksTest, ALockTakenAfterALoadHoldsFreezesAndStops) {
  SEntity* saved = w.Spawn(TT_SOLDIER, 4, 4, 1);
  const EntityId savedId = saved->Id;
  w.SetFrame(5);
  ASSERT_EQ(w.ReloadServer(), 0u);
  ASSERT_NE(g_pLoadRemap, nullptr);
  EntityId id = savedId;
  RemapEntityId(g_pLoadRemap, &id);
  SEntity* unit = id.Resolve();
  ASSERT_NE(unit, nullptr);
  ASSERT_EQ(unit->PauseCount, 0);
  ASSERT_EQ(unit->FreezeCount, 0);
  SEntityLockState lock;
  lock.Lock(unit, kLockHold | kLockFreeze | kLockStop);
  EXPECT_EQ(unit->PauseCount, 1);
  EXPECT_EQ(unit->FreezeCount, 1);
  EXPECT_EQ(CountPauses(), 1u) << "the hold's pause order";
  lock.Unlock();
  EXPECT_EQ(unit->PauseCount, 0);
  EXPECT_EQ(unit->FreezeCount, 0);
}

}  // namespace entity_locks_test
