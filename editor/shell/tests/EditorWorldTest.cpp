// The editor's entity world: slots and ids, creation and removal, look-ups,
// the holder, the slot walk and the drawing-mode filter.
#include <gtest/gtest.h>

#include <vector>

#include "editor/data/EditorDrawModes.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/EditorWorld.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/EntityTypeHash.h"
#include "world/entities/EntityTypes.h"

namespace {

// Types made in code: 1 the world, 2 the dimension, 3 a ground unit, 4 a
// flying unit, 5 a building, 6 an object.
class CWorldTypes {
 public:
  // Record 0 is unused, so seven records are registered with a count of 6. Hit points differ by
  // type, 40 + i and 50 + i, so an entity built from the wrong type shows in its values.
  CWorldTypes() : m_Types(7) {
    const BYTE kinds[7] = {0, 5, 5, 1, 1, 2, 3};
    for (WORD i = 1; i <= 6; ++i) {
      m_Types[i].etiIndex.dwUniqueId = 5000u + i;
      m_Types[i].cType = kinds[i];
      m_Types[i].fP.Hp = 40.0f + i;
      m_Types[i].fP.MaxHp = 50.0f + i;
    }
    m_Types[1].szName = "World";
    m_Types[3].szName = "Scout";
    // Types 3 and 4 are both of kind 1; the terrain index is what sets the flying unit apart.
    m_Types[4].cTerrainIndex = 1;
    SetGlobalEntityTypes(m_Types.data(), 6);
  }
  // The records are registered by pointer, so the global table is cleared here, before the vector
  // is destroyed.
  ~CWorldTypes() {
    ReleaseEditorPlayerTypeTables();
    FreeEntityTypeHash();
    SetGlobalEntityTypes(nullptr, 0);
  }
  SEntityType& operator[](int i) { return m_Types[static_cast<size_t>(i)]; }

 private:
  std::vector<SEntityType> m_Types;
};

// Gives each test its own types and a newly created world.
class EditorWorldTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(m_Holder.Create(false), 0); }
  CEditorWorld& World() { return *m_Holder.GetWorld(); }

  // The order of these two members matters. The types must be registered before SetUp creates the
  // world, and the holder, declared last, is destroyed first, while the types are still there.
  CWorldTypes m_Types;
  CEditorWorldHolder m_Holder;
};

TEST_F(EditorWorldTest, FreshWorldStartsWithTheWorldEntityInSlotOne) {
  SEntity* first = World().GetAt(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Id.wId, 1);
  // The world entity uses up unique id 1, so the first entity a test creates gets slot 2 and
  // unique id 2.
  EXPECT_EQ(first->Id.uqId, 1u);
  EXPECT_EQ(first->wTypeIndex, kEditorWorldEntityType);
  EXPECT_EQ(first->Owner, kEditorNeutralOwner);
  EXPECT_STREQ(first->strName.operator const char*(), "World");
  EXPECT_EQ(World().GetHighestSlot(), 1u);
  EXPECT_EQ(World().GetAt(0), nullptr);
  EXPECT_EQ(g_pEntityTable, World().GetTable());
  EXPECT_EQ(g_pEditorWorld, &World());
}

TEST_F(EditorWorldTest, NewEntityTakesTheTypeOfItsOwnersTable) {
  SEntity* scout = World().CreateEntity(nullptr, 3, 4, 0, 0.0f);
  ASSERT_NE(scout, nullptr);
  EXPECT_EQ(scout->Id.kind, 1);
  // The entity points to the type record in the table of its owner, player 4, and not to the
  // global record.
  EXPECT_EQ(scout->pType, GetEditorPlayerEntityType(4, 3));
  // Type 3 has 40 + 3 hit points and a maximum of 50 + 3.
  EXPECT_EQ(scout->fHp, 43.0f);
  EXPECT_EQ(scout->fMaxHp, 53.0f);
  EXPECT_EQ(scout->cColorIndex, -1);
  EXPECT_EQ(scout->ucLayer, 0);
  EXPECT_STREQ(scout->strName.operator const char*(), "Scout");
  SEntity* flyer = World().CreateEntity(nullptr, 4, 4, 0, 0.0f);
  ASSERT_NE(flyer, nullptr);
  EXPECT_EQ(flyer->ucLayer, kEditorAirLayer);
  // An unknown type or owner leaves nothing behind.
  const DWORD counter = World().GetUniqueCounter();
  const int used = World().GetUsedCount();
  // Type 7 is one past the six registered types, and 14 is refused as an owner. Both calls must
  // fail before a slot or a unique id is used up.
  EXPECT_EQ(World().CreateEntity(nullptr, 7, 4, 0, 0.0f), nullptr);
  EXPECT_EQ(World().CreateEntity(nullptr, 3, 14, 0, 0.0f), nullptr);
  EXPECT_EQ(World().GetUniqueCounter(), counter);
  EXPECT_EQ(World().GetUsedCount(), used);
}

// The range is -180 up to but not including 180, so 180 itself becomes -180. Whole turns are added
// or taken away: 540 - 720 = -180, and -4000 + 11 * 360 = -40.
TEST_F(EditorWorldTest, FacingsAreBroughtIntoTheHalfOpenRange) {
  const struct {
    float in, out;
  } cases[] = {{-190.0f, 170.0f}, {540.0f, -180.0f}, {180.0f, -180.0f}, {-180.0f, -180.0f},
               {179.0f, 179.0f},  {0.0f, 0.0f},      {-4000.0f, -40.0f}};
  for (const auto& c : cases) {
    SEntity* e = World().CreateEntity(nullptr, 3, 0, 0, c.in);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->Dir, c.out) << c.in;
  }
}

TEST_F(EditorWorldTest, RemovedSlotsAreReusedOnlyAfterTheNeverUsedOnes) {
  SEntity* a = World().CreateEntity(nullptr, 3, 0, 0, 0.0f);
  SEntity* b = World().CreateEntity(nullptr, 3, 0, 0, 0.0f);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->Id.wId, 2);
  EXPECT_EQ(b->Id.wId, 3);
  World().RemoveEntity(a);
  // The record stays in the table after removal, so it can still be read; a unique id of 0 marks
  // it as free.
  EXPECT_EQ(a->Id.uqId, 0u);
  SEntity* c = World().CreateEntity(nullptr, 3, 0, 0, 0.0f);
  ASSERT_NE(c, nullptr);
  // Slot 2 is free again, yet slot 4 is handed out, because a freed slot queues behind those not
  // used so far.
  EXPECT_EQ(c->Id.wId, 4);
  EXPECT_EQ(c->Id.uqId, 4u);
  // The lookup is by unique id. Id 2 went with the removed entity and is not given out again, even
  // when its slot is.
  EXPECT_EQ(World().FindById(2), nullptr);
  // Removing twice changes nothing.
  const int freeCount = World().GetFreeCount();
  World().RemoveEntity(a);
  EXPECT_EQ(World().GetFreeCount(), freeCount);
}

TEST_F(EditorWorldTest, AnEmptiedOrReleasedTableLeavesNoRecordSelected) {
  SEntity* a = World().CreateEntity(nullptr, 3, 0, 0, 0.0f);
  ASSERT_NE(a, nullptr);
  SetEditorEntitySelected(a, true);
  // The same record after the world was emptied is a new entity.
  World().Reset();
  EXPECT_FALSE(IsEditorEntitySelected(a));
  // Slot 2 is the record that a occupied before the reset.
  SEntity* fresh = World().GetTable() + 2;
  SetEditorEntitySelected(fresh, true);
  // Selected entities of other tables stay selected.
  SEntity other;
  SetEditorEntitySelected(&other, true);
  m_Holder.Release();
  EXPECT_FALSE(IsEditorEntitySelected(fresh));
  EXPECT_TRUE(IsEditorEntitySelected(&other));
  // The selection outlives the world, so the local record is deselected before it goes out of
  // scope.
  SetEditorEntitySelected(&other, false);
}

// Slot 1 holds the world entity, so filling starts at 2 and every slot up to kEditorLastSlot must
// succeed.
TEST_F(EditorWorldTest, TheTableFillsAtTheLastSlotAndFreedSlotsComeBackInOrder) {
  for (DWORD slot = 2; slot <= kEditorLastSlot; ++slot)
    ASSERT_NE(World().CreateEntity(nullptr, 6, 0, 0, 0.0f), nullptr) << slot;
  EXPECT_EQ(World().GetHighestSlot(), kEditorLastSlot);
  EXPECT_EQ(World().GetFreeCount(), 0);
  EXPECT_EQ(World().CreateEntity(nullptr, 6, 0, 0, 0.0f), nullptr);
  // Slot 500 is freed before the last one, and the two come back in that order. The highest slot
  // drops by just one, since the slot below the last is still in use.
  World().RemoveEntity(World().GetAt(500));
  World().RemoveEntity(World().GetAt(kEditorLastSlot));
  EXPECT_EQ(World().GetHighestSlot(), kEditorLastSlot - 1u);
  EXPECT_EQ(World().CreateEntity(nullptr, 6, 0, 0, 0.0f)->Id.wId, 500);
  EXPECT_EQ(World().CreateEntity(nullptr, 6, 0, 0, 0.0f)->Id.wId, kEditorLastSlot);
  // The table is full again, yet its final record stays empty: it lies beyond the slots that are
  // handed out.
  EXPECT_EQ(World().GetAt(kEntityTableSize - 1), nullptr);
}

TEST_F(EditorWorldTest, APendingIdIsTakenExactlyOnce) {
  // A pending id fixes both the slot and the unique id of the next allocation, here slot 700 and
  // unique id 9000.
  World().SetPendingId({2, 700, 9000});
  SEntity* taken = World().AllocEntity();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->Id.wId, 700);
  EXPECT_EQ(taken->Id.uqId, 9000u);
  EXPECT_EQ(World().GetPendingId().uqId, 0u);
  EXPECT_EQ(World().GetHighestSlot(), 700u);
  SEntity* next = World().AllocEntity();
  ASSERT_NE(next, nullptr);
  // Allocation goes back to the normal order. The pending id left the unique id counter alone, so
  // this entity gets 2 and not 9001.
  EXPECT_EQ(next->Id.wId, 2);
  EXPECT_EQ(next->Id.uqId, 2u);
  // A pending slot in use, or outside the handed-out range, gives nothing.
  World().SetPendingId({1, 700, 9001});
  EXPECT_EQ(World().AllocEntity(), nullptr);
  World().SetPendingId({1, static_cast<WORD>(kEntityTableSize - 1), 9002});
  EXPECT_EQ(World().AllocEntity(), nullptr);
  // A failed allocation clears the pending id as well, so a bad one cannot block the calls after
  // it.
  EXPECT_EQ(World().GetPendingId().uqId, 0u);
}

TEST_F(EditorWorldTest, FindsByUniqueIdAndByKey) {
  SEntity* a = World().CreateEntity(nullptr, 3, 0, 0, 0.0f);
  SEntity* b = World().CreateEntity(nullptr, 5, 1, 0, 0.0f);
  b->dwScenarioId = 77;
  EXPECT_EQ(World().FindById(a->Id.uqId), a);
  EXPECT_EQ(World().FindById(b->Id.uqId), b);
  // Free records carry unique id 0, so a search for 0 has to be refused and not answered with one
  // of them.
  EXPECT_EQ(World().FindById(0), nullptr);
  EXPECT_EQ(World().FindById(99), nullptr);
  EXPECT_EQ(World().FindByKey(77), b);
  EXPECT_EQ(World().FindByKey(78), nullptr);
}

TEST(EditorWorldHolder, OutOfMemoryForTheTableLeavesNoWorld) {
  CWorldTypes types;
  // The allocator is a global hook. It is put back right after the one call that should fail, so
  // that later tests can create worlds.
  SetEditorTableAllocator([](size_t) -> SEntity* { return nullptr; });
  CEditorWorldHolder holder;
  EXPECT_EQ(holder.Create(false), kEditorWorldOutOfMemory);
  SetEditorTableAllocator(nullptr);
  EXPECT_EQ(holder.GetWorld(), nullptr);
  EXPECT_EQ(g_pEditorWorld, nullptr);
  EXPECT_EQ(g_pEntityTable, nullptr);
}

TEST(EditorWorldHolder, EachHolderMakesItsOwnWorldCurrent) {
  CWorldTypes types;
  // Counts are compared with the value at the start, so holders that exist elsewhere do not
  // matter.
  const int before = GetEditorWorldHolderCount();
  {
    CEditorWorldHolder first, second;
    EXPECT_EQ(GetEditorWorldHolderCount(), before + 2);
    ASSERT_EQ(first.Create(false), 0);
    ASSERT_EQ(second.Create(false), 0);
    // Creating a world makes it current, so the second one has replaced the first.
    EXPECT_EQ(g_pEditorWorld, second.GetWorld());
    first.MakeCurrent();
    EXPECT_EQ(g_pEntityTable, first.GetWorld()->GetTable());
    // Releasing the current world clears both globals; the second world still exists but does not
    // take over by itself.
    first.Release();
    EXPECT_EQ(g_pEditorWorld, nullptr);
    EXPECT_EQ(g_pEntityTable, nullptr);
  }
  EXPECT_EQ(GetEditorWorldHolderCount(), before);
}

TEST_F(EditorWorldTest, SlotWalkSkipsSlotOneAndStaleRecordsAndFilters) {
  // A null place means no filter. The result is still null, because the fresh world holds just the
  // entity in slot 1, which the walk leaves out.
  EXPECT_EQ(CEditorSlotIterator(nullptr).Next(), nullptr);
  SEntity* a = World().CreateEntity(nullptr, 3, 0, 0, 0.0f);
  SEntity* b = World().CreateEntity(nullptr, 3, 0, 0, 0.0f);
  SEntity* c = World().CreateEntity(nullptr, 3, 0, 0, 0.0f);
  int place = 0, other = 0;
  a->pWorldPlace = &place;
  b->pWorldPlace = &other;
  c->pWorldPlace = &place;
  // A record whose id names another slot is not live there.
  b->Id.wId = 3 + 1;
  CEditorSlotIterator walk(&place);
  EXPECT_EQ(walk.Next(), a);
  EXPECT_EQ(walk.Next(), c);
  EXPECT_EQ(walk.Next(), nullptr);
  // A finished walk stays finished and does not start over.
  EXPECT_EQ(walk.Next(), nullptr);
  int nobody = 0;
  EXPECT_EQ(CEditorSlotIterator(&nobody).Next(), nullptr);
  // With its own slot number back, b is live again, and the unfiltered walk finds it whatever its
  // place. The removed c is skipped.
  b->Id.wId = 3;
  World().RemoveEntity(c);
  CEditorSlotIterator all(nullptr);
  EXPECT_EQ(all.Next(), a);
  EXPECT_EQ(all.Next(), b);
  EXPECT_EQ(all.Next(), nullptr);
}

TEST_F(EditorWorldTest, DrawModesFollowTheCategorySettings) {
  SEntity* ground = World().CreateEntity(nullptr, 3, 0, 0, 0.0f);
  SEntity* flyer = World().CreateEntity(nullptr, 4, 0, 0, 0.0f);
  SEntity* building = World().CreateEntity(nullptr, 5, 0, 0, 0.0f);
  SEntity* object = World().CreateEntity(nullptr, 6, 0, 0, 0.0f);
  // The four settings are globals. Ground and air units get different values so that a flying unit
  // judged by the ground setting would fail.
  g_DrawModeGroundUnits = kDrawSquare;
  g_DrawModeAirUnits = kDrawNone;
  g_DrawModeBuildings = kDrawNone;
  g_DrawModeObjects = kDrawSquare;
  EXPECT_TRUE(IsEntityInDrawMode(ground, kDrawSquare));
  EXPECT_FALSE(IsEntityInDrawMode(ground, kDrawNone));
  EXPECT_TRUE(IsEntityInDrawMode(flyer, kDrawNone));
  EXPECT_FALSE(IsEntityInDrawMode(flyer, kDrawSquare));
  EXPECT_TRUE(IsEntityInDrawMode(building, kDrawNone));
  EXPECT_TRUE(IsEntityInDrawMode(object, kDrawSquare));
  // Any of the always-drawn bits: mode 0 only, whatever the settings.
  for (DWORD bit : {0x00004000u, 0x00040000u, 0x00800000u}) {
    // This changes player 0's copy of type 3, which the new entity uses. The ground setting is
    // still kDrawSquare, so the flag has to win over it for the entity to be drawn in the normal
    // mode.
    GetEditorPlayerEntityType(0, 3)->dwFlags = bit;
    SEntity* always = World().CreateEntity(nullptr, 3, 0, 0, 0.0f);
    EXPECT_TRUE(IsEntityInDrawMode(always, kDrawNormal)) << bit;
    EXPECT_FALSE(IsEntityInDrawMode(always, kDrawSquare)) << bit;
    EXPECT_FALSE(IsEntityInDrawMode(always, kDrawNone)) << bit;
  }
  // The settings would otherwise carry over into the tests that run after this one.
  g_DrawModeGroundUnits = g_DrawModeAirUnits = g_DrawModeBuildings = g_DrawModeObjects = kDrawNormal;
}

}  // namespace
