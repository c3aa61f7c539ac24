/*
 * Builds ids, lists, fixed groups and reference arrays from entities spawned in a small world,
 * then releases slots or sets DeadTime to see which references survive. A released entity's id is
 * stale because its unique number no longer matches the table, while a dead entity keeps its
 * record and merely stops resolving. Saving is checked by comparing the buffer of a stream opened
 * with 1 against bytes put together by hand; reading feeds such bytes to a stream opened with 0.
 * The load remap and the installed world access are global, so the tests that set them put them
 * back before they end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldStream.h"
#include "world/tests/TestWorld.h"
#include "world/worldgrid/GameEntityGrid.h"

namespace {

// The saved 8 bytes of an id: kind, a spare byte, slot, unique number.
std::vector<BYTE> IdBytes(BYTE kind, WORD slot, DWORD unique) {
  // Numbers go low byte first, so slot 700 (0x02BC) becomes BC 02. The expected bytes are spelled
  // out by hand so that a change in the saved layout shows up here.
  return {kind, 0, static_cast<BYTE>(slot), static_cast<BYTE>(slot >> 8), static_cast<BYTE>(unique),
          static_cast<BYTE>(unique >> 8), static_cast<BYTE>(unique >> 16), static_cast<BYTE>(unique >> 24)};
}

// The count that stands before saved ids: four bytes, low byte first, so 16001 (0x3E81) is 81 3E
// 00 00.
std::vector<BYTE> CountBytes(DWORD count) {
  return {static_cast<BYTE>(count), static_cast<BYTE>(count >> 8), static_cast<BYTE>(count >> 16),
          static_cast<BYTE>(count >> 24)};
}

std::vector<BYTE> Concat(std::initializer_list<std::vector<BYTE>> parts) {
  std::vector<BYTE> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Runs one read over the bytes and gives the code it threw, or 0 if it came to its end. Because
// read is a plain function pointer, the lambdas passed in must not capture anything. An exception
// of another type is not caught here and fails the test.
DWORD ReadThrows(const std::vector<BYTE>& bytes, void (*read)(CWorldStream&)) {
  CWorldStream stream(0, bytes.data(), bytes.size());
  try {
    read(stream);
  } catch (CXxxException& e) {
    return e.GetCode();
  }
  return 0;
}

// The framework constructs a new fixture for each test, so releases and dead marks made in one
// world do not reach the next test.
class EntityRefsTest : public ::testing::Test {
 protected:
  CTestWorld world{std::vector<int>{0, 1, 2}};
};

TEST_F(EntityRefsTest, ReusedSlotsOldIdNeitherResolvesNorSaves) {
  SEntity* a = world.Spawn(TT_SOLDIER, 0, 1, 1);
  const EntityId old = a->Id;
  EXPECT_EQ(old.Resolve(), a);
  world.Manager().ReleaseEntitySlot(a);
  SEntity* b = world.Spawn(TT_SOLDIER, 0, 1, 1);
  ASSERT_EQ(b->Id.wId, old.wId + 1);  // the freed slot waits at the end of the chain
  EXPECT_EQ(old.Resolve(), nullptr);
  CWorldStream out(1);
  // Serialize also fills an id when reading, so it needs an object it may change; old is const and
  // is copied first.
  EntityId saved = old;
  saved.Serialize(out);
  // A stale id is saved as eight zero bytes: the kind and slot are cleared along with the unique
  // number.
  EXPECT_EQ(out.GetBuffer(), std::vector<BYTE>(8, 0));
}

TEST_F(EntityRefsTest, DeadEntityDoesNotResolveButStillSavesItsId) {
  SEntity* a = world.Spawn(TT_SOLDIER, 0, 1, 1);
  a->DeadTime = 3300;
  EXPECT_EQ(a->Id.Resolve(), nullptr);
  // GetRecord passes over DeadTime and Resolve does not; saving goes by the record, which is why
  // the id below is written whole.
  EXPECT_EQ(a->Id.GetRecord(), a);
  CWorldStream out(1);
  EntityId id = a->Id;
  id.Serialize(out);
  EXPECT_EQ(out.GetBuffer(), IdBytes(1, a->Id.wId, a->Id.uqId));
}

// The id look-ups (and a map grid's world) read the entity table and the
// grid directly while the installed access is the table's own with the
// game's map side, and ask the access's calls otherwise: a second table
// access, which answers by the same calls, gives the same record, living
// record, world and map grid for every kind of id.
TEST_F(EntityRefsTest, IdLookUpsAnswerAsTheAccessCallsDo) {
  // Both are noted before the installs below so that the end of the test can put back what it
  // found.
  IWorldAccess* const mapSide = GetEntityWorldAccess().GetMapSide();
  const bool hadEntityGrid = IsGameEntityGridInstalled();
  InstallGameMapSide();
  InstallGameEntityGrid();
  SEntity* live = world.Spawn(TT_SOLDIER, 0, 1, 1);
  SEntity* dead = world.Spawn(TT_ARCHER, 1, 2, 2);
  dead->DeadTime = 3300;
  // Four ids that must find no record, each differing from a good one in a single field: a unique
  // number the slot does not hold, no unique number, slot 0, and a slot past the table.
  EntityId otherUnique = live->Id;
  otherUnique.uqId += 1000;
  EntityId noUnique = live->Id;
  noUnique.uqId = 0;
  EntityId slotZero = live->Id;
  slotZero.wId = 0;
  EntityId pastTable = live->Id;
  pastTable.wId = static_cast<WORD>(kEntityTableSize);
  // The order matters to the checks below: 0 is alive, 1 is dead, 2 to 5 have no record, and 6 is
  // the map's entity, the one expected to give a map grid.
  const std::vector<EntityId> ids = {live->Id, dead->Id, otherUnique, noUnique, slotZero, pastTable,
                                     world.MapEntity()->Id};
  struct SAnswers {
    SEntity* record;
    SEntity* living;
    SWorld* world;
    CMapGrid* grid;
  };
  const auto answersFor = [](const EntityId& id) {
    MapPos pos;
    pos.eidMap = id;
    return SAnswers{id.GetRecord(), id.Resolve(), id.GetWorld(), pos.GetMapGrid()};
  };
  IWorldAccess* installed = GetWorldAccess();
  // Without this the first round might already go through the access's calls, and comparing the
  // two rounds would prove nothing about the direct reads.
  ASSERT_TRUE(IsEntityTableAccess(installed));
  std::vector<SAnswers> direct;
  for (const EntityId& id : ids) direct.push_back(answersFor(id));
  EXPECT_EQ(direct[0].record, live);
  EXPECT_EQ(direct[0].living, live);
  EXPECT_EQ(direct[1].record, dead);
  EXPECT_EQ(direct[1].living, nullptr);
  for (std::size_t i = 2; i <= 5; ++i) EXPECT_EQ(direct[i].record, nullptr) << i;
  EXPECT_NE(direct[6].grid, nullptr);
  SWorld* const gridWorld = MapGridGetWorld(direct[6].grid);
  EXPECT_NE(gridWorld, nullptr);
  EXPECT_EQ(direct[6].world, gridWorld);

  CEntityWorldAccess asking;
  // With the same map side behind both accesses, a differing world or grid can come only from the
  // way the question was asked.
  asking.SetMapSide(GetEntityWorldAccess().GetMapSide());
  SetWorldAccess(&asking);
  EXPECT_FALSE(IsEntityTableAccess(GetWorldAccess()));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const SAnswers called = answersFor(ids[i]);
    EXPECT_EQ(called.record, direct[i].record) << i;
    EXPECT_EQ(called.living, direct[i].living) << i;
    EXPECT_EQ(called.world, direct[i].world) << i;
    EXPECT_EQ(called.grid, direct[i].grid) << i;
  }
  EXPECT_EQ(MapGridGetWorld(direct[6].grid), gridWorld);
  // Must come before the test returns: asking is a local object, and the installed access would
  // otherwise point to it after its end.
  SetWorldAccess(installed);
  // The grid is removed only if this test was the one to install it.
  if (!hadEntityGrid) RemoveGameEntityGrid();
  GetEntityWorldAccess().SetMapSide(mapSide);
}

TEST_F(EntityRefsTest, ReadIdsAreRemappedToTheirNewSlots) {
  SEntity* recreated = world.Spawn(TT_ARCHER, 1, 2, 2);
  // Indexed by the saved slot and holding the new one. A 0 means no new slot is known, as for 701
  // here.
  std::vector<DWORD> remap(kLoadRemapSize, 0);
  remap[700] = recreated->Id.wId;
  g_pLoadRemap = remap.data();
  const std::vector<BYTE> bytes = Concat({IdBytes(1, 700, 9000), IdBytes(1, 701, 9001)});
  CWorldStream in(0, bytes.data(), bytes.size());
  EntityId mapped;
  EntityId unmapped;
  mapped.Serialize(in);
  unmapped.Serialize(in);
  // The global points into the local vector, so it is cleared as soon as both ids are read.
  g_pLoadRemap = nullptr;
  EXPECT_EQ(mapped.wId, recreated->Id.wId);
  // The unique number is taken from the record now in the new slot; the saved 9000 is dropped.
  EXPECT_EQ(mapped.uqId, recreated->Id.uqId);
  EXPECT_EQ(mapped.kind, 1);
  // An id without a remap entry is kept exactly as saved, neither cleared nor refused.
  EXPECT_EQ(unmapped.wId, 701);
  EXPECT_EQ(unmapped.uqId, 9001u);
}

TEST_F(EntityRefsTest, ListSavesEveryValidIdAndSkipsStaleOnes) {
  SEntity* a = world.Spawn(TT_WORKER, 0, 1, 1);
  SEntity* b = world.Spawn(TT_WORKER, 0, 1, 2);
  SEntity* c = world.Spawn(TT_WORKER, 0, 1, 3);
  CEntityList list;
  list.AddEntity(a);
  list.AddEntity(b);
  list.AddEntity(c);
  world.Manager().ReleaseEntitySlot(b);
  CWorldStream out(1);
  list.Serialize(out);
  // The leading count is 2, the number of ids really written, although the list still holds three.
  EXPECT_EQ(out.GetBuffer(), Concat({CountBytes(2), IdBytes(1, a->Id.wId, a->Id.uqId), IdBytes(1, c->Id.wId, c->Id.uqId)}));
  EXPECT_EQ(list.GetCount(), 3);  // saving drops nothing from the list itself

  // Reading appends what it reads, stale ids included.
  const std::vector<BYTE> bytes = Concat({CountBytes(2), IdBytes(1, a->Id.wId, a->Id.uqId), IdBytes(1, 77, 5)});
  CEntityList read;
  CWorldStream in(0, bytes.data(), bytes.size());
  read.Serialize(in);
  EXPECT_EQ(read.GetCount(), 2);
  EXPECT_TRUE(read.Contains(a));
  read.RemoveStale();
  EXPECT_EQ(read.GetCount(), 1);

  CEntityList copy;
  copy.CopyFrom(list);  // up to the first stale id
  // The list is a, stale b, c. Copying stops at b, so c is left out although it is valid.
  EXPECT_EQ(copy.GetCount(), 1);
}

TEST_F(EntityRefsTest, CountsBeyondTheBytesLeftAreRefusedBeforeAnyAllocation) {
  // One id announced more than the bytes hold (0x80048005), and a count
  // past the entity table's 16,000 slots (0x80048811, before the bytes).
  for (DWORD count : {2u, 16001u, 0xFFFFFFFFu}) {
    // Eight bytes follow the count. Two ids need 16, which is a failed read; the larger counts are
    // short of bytes too, yet give the format code, so the limit is tested first.
    const DWORD code = count > 16000 ? XXX_E_BADFORMAT : XXX_E_STREAMREAD;
    const std::vector<BYTE> bytes = Concat({CountBytes(count), IdBytes(1, 3, 3)});
    EXPECT_EQ(ReadThrows(bytes, [](CWorldStream& s) { CEntityList l; l.Serialize(s); }), code) << count;
    EXPECT_EQ(ReadThrows(bytes, [](CWorldStream& s) { CEntityRefArray a; NEntityRefs::Serialize(a, s); }), code)
        << count;
  }
  // 16,000 ids with their bytes read; 16,001 with theirs are refused.
  for (DWORD count : {16000u, 16001u}) {
    std::vector<BYTE> bytes = CountBytes(count);
    for (DWORD i = 0; i < count; ++i) {
      // None of these ids needs to name an entity, since reading a list does not look them up. The
      // unique numbers differ so that no two ids are equal.
      const std::vector<BYTE> id = IdBytes(1, 3, i + 1);
      bytes.insert(bytes.end(), id.begin(), id.end());
    }
    EXPECT_EQ(ReadThrows(bytes, [](CWorldStream& s) { CEntityList l; l.Serialize(s); }),
              count == 16000 ? 0u : XXX_E_BADFORMAT)
        << count;
  }
  // Exactly as many as the bytes hold reads.
  const std::vector<BYTE> exact = Concat({CountBytes(1), IdBytes(1, 3, 3)});
  EXPECT_EQ(ReadThrows(exact, [](CWorldStream& s) { CEntityList l; l.Serialize(s); }), 0u);
}

TEST_F(EntityRefsTest, IdGroupIs124BytesFullAtFifteenWithoutDuplicates) {
  std::vector<SEntity*> units;
  for (int i = 0; i < 16; ++i) units.push_back(world.Spawn(TT_SOLDIER, 0, 1, static_cast<SHORT>(i)));
  SEntityIdGroup group;
  for (int i = 0; i < 15; ++i) group.AddEntity(units[i]);
  group.AddEntity(units[3]);
  EXPECT_EQ(group.iCount, 15);
  group.AddEntity(units[15]);  // full
  EXPECT_EQ(group.iCount, 15);
  EXPECT_FALSE(group.Contains(units[15]->Id));
  CWorldStream out(1);
  group.Serialize(out);
  // 4 bytes of count and 15 ids of 8 bytes make 124.
  EXPECT_EQ(out.GetBuffer().size(), kEntityIdGroupSavedSize);
  EXPECT_EQ(kEntityIdGroupSavedSize, 124u);

  world.Manager().ReleaseEntitySlot(units[4]);
  EXPECT_EQ(group.CountValid(), 14);
  // Remove returns the count that is left: 15 less units[0] and the released units[4] is 13.
  EXPECT_EQ(group.Remove(units[0]->Id), 13);  // the stale entry goes too
  EXPECT_EQ(group.aIds[0].wId, units[1]->Id.wId);
  // Two entries before it are gone, so units[5] moves from index 5 to 3.
  EXPECT_EQ(group.IndexOf(units[5]->Id), 3);
  group.InsertAt(0, units[15]);
  EXPECT_EQ(group.IndexOf(units[15]->Id), 0);
  EXPECT_EQ(group.iCount, 14);

  // A saved count above 15 is refused.
  std::vector<BYTE> bad = CountBytes(16);
  // Padded to the full saved size, so that the count is what gets refused and not a lack of bytes.
  bad.resize(kEntityIdGroupSavedSize, 0);
  EXPECT_EQ(ReadThrows(bad, [](CWorldStream& s) { SEntityIdGroup g; g.Serialize(s); }), XXX_E_BADFORMAT);
}

CEntityRefArray ArrayOf(std::initializer_list<SEntity*> entities) {
  CEntityRefArray array;
  for (SEntity* e : entities) array.Add(NEntityRefs::ToRef(e->Id));
  return array;
}

// Uses GetRecord, so dead entities still appear in the result; a stale reference would appear as
// nullptr.
std::vector<SEntity*> EntitiesOf(const CEntityRefArray& array) {
  std::vector<SEntity*> out;
  for (const SXxxEntityRef& ref : array) out.push_back(NEntityRefs::ToId(ref).GetRecord());
  return out;
}

TEST_F(EntityRefsTest, CollectOfTypeWithTakeSkipsTheEntryThatMovesUp) {
  SEntity* s1 = world.Spawn(TT_SOLDIER, 0, 1, 1);
  SEntity* s2 = world.Spawn(TT_SOLDIER, 0, 1, 2);
  SEntity* w = world.Spawn(TT_WORKER, 0, 1, 3);
  SEntity* s3 = world.Spawn(TT_SOLDIER, 0, 1, 4);
  CEntityRefArray array = ArrayOf({s1, s2, w, s3});
  CEntityRefArray out;
  // A limit of 0 takes all it meets, and true removes them from the source. Index 0 takes s1,
  // index 1 then holds w, and index 2 holds s3.
  NEntityRefs::CollectOfType(array, world.Type(TT_SOLDIER), out, 0, true);
  // s2 moved into s1's place and is not examined in this pass.
  EXPECT_EQ(EntitiesOf(out), (std::vector<SEntity*>{s1, s3}));
  EXPECT_EQ(EntitiesOf(array), (std::vector<SEntity*>{s2, w}));
  CEntityRefArray limited;
  CEntityRefArray all = ArrayOf({s1, s2, w, s3});
  // The limit of 2 is reached before s3, and false leaves the source whole.
  NEntityRefs::CollectOfType(all, world.Type(TT_SOLDIER), limited, 2, false);
  EXPECT_EQ(EntitiesOf(limited), (std::vector<SEntity*>{s1, s2}));
  EXPECT_EQ(all.GetCount(), 4);
}

TEST_F(EntityRefsTest, PickClusterTakesTheClosestPairThenTheNearestOthers) {
  auto at = [&](float x, float y) {
    SEntity* e = world.Spawn(TT_ARCHER, 1, 0, 0);
    // The position is set directly after spawning, so the distances depend on these numbers and
    // not on the shared spawn cell.
    e->fpCenterPos = {x, y, 0.0f};
    return e;
  };
  SEntity* far = at(50, 50);
  SEntity* a = at(10, 10);
  SEntity* b = at(11, 10);  // the closest pair: a and b
  SEntity* c = at(13, 10);  // 4 (squared) from b: joins third
  SEntity* d = at(9, 12);   // 5 from a
  SEntity* e = at(12, 12);  // 5 from b and from c: ties with d, which is the earlier entry
  SEntity* worker = world.Spawn(TT_WORKER, 1, 0, 0);
  CEntityRefArray array = ArrayOf({far, worker, a, b, c, d, e});
  CEntityRefArray out;
  // a and b are 1 apart and start the cluster, c joins at 4, and d wins the tie at 5. Being first
  // in the array does not help far.
  NEntityRefs::PickClusterOfType(array, world.Type(TT_ARCHER), out, 4, true);
  EXPECT_EQ(EntitiesOf(out), (std::vector<SEntity*>{a, b, c, d}));
  EXPECT_EQ(EntitiesOf(array), (std::vector<SEntity*>{far, worker, e}));
  // Fewer of the type than asked: nothing happens.
  CEntityRefArray none;
  // Two archers remain, far and e, against the three asked for.
  NEntityRefs::PickClusterOfType(array, world.Type(TT_ARCHER), none, 3, true);
  EXPECT_EQ(none.GetCount(), 0);
  EXPECT_EQ(array.GetCount(), 3);
}

TEST_F(EntityRefsTest, ArraySavesAndReadsWithoutDuplicates) {
  SEntity* a = world.Spawn(TT_WORKER, 0, 1, 1);
  SEntity* b = world.Spawn(TT_WORKER, 0, 1, 2);
  const std::vector<BYTE> bytes = Concat({CountBytes(3), IdBytes(1, a->Id.wId, a->Id.uqId),
                                          IdBytes(1, b->Id.wId, b->Id.uqId), IdBytes(1, a->Id.wId, a->Id.uqId)});
  CEntityRefArray array;
  CWorldStream in(0, bytes.data(), bytes.size());
  NEntityRefs::Serialize(array, in);
  EXPECT_EQ(EntitiesOf(array), (std::vector<SEntity*>{a, b}));
  b->DeadTime = 66;
  NEntityRefs::RemoveDead(array);
  EXPECT_EQ(EntitiesOf(array), (std::vector<SEntity*>{a}));
  std::string text;
  // No entity has this id. It still counts towards the 2 in the dump's heading but gets the
  // invalid line in place of a name.
  array.Add(NEntityRefs::ToRef(EntityId{1, 900, 12345}));
  NEntityRefs::DumpIdSet(array, text);
  EXPECT_EQ(text, "EntityIdSet dump - num entities: 2 \n  id: " + std::to_string(a->Id.wId) +
                      "  uid: " + std::to_string(a->Id.uqId) + "  name: Worker \n  Invalid entity in heap!! \n");
}

// Read into an array that holds references already, a reference it holds
// is not added again; the others follow in their saved order.
TEST_F(EntityRefsTest, ReadingIntoAFilledArrayAddsOnlyWhatItLacks) {
  SEntity* a = world.Spawn(TT_WORKER, 0, 1, 1);
  SEntity* b = world.Spawn(TT_WORKER, 0, 1, 2);
  SEntity* c = world.Spawn(TT_WORKER, 0, 1, 3);
  const std::vector<BYTE> bytes =
      Concat({CountBytes(3), IdBytes(1, c->Id.wId, c->Id.uqId), IdBytes(1, b->Id.wId, b->Id.uqId),
              IdBytes(1, a->Id.wId, a->Id.uqId)});
  CEntityRefArray array;
  array.Add(NEntityRefs::ToRef(b->Id));
  CWorldStream in(0, bytes.data(), bytes.size());
  NEntityRefs::Serialize(array, in);
  // b keeps its place at the front; c and a are appended as read, and the saved b between them is
  // passed over.
  EXPECT_EQ(EntitiesOf(array), (std::vector<SEntity*>{b, c, a}));
}

}  // namespace
