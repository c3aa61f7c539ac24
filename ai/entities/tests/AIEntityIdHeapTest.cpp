// The record handle and the unit set of a computer player: validity after
// the slot changes hands, the centre and spread of living units, the save
// of both and the refusal of bad saved forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "ai/entities/AIEntityIdHeap.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/tests/AIRecordTestSupport.h"
#include "ai/tests/AITestWorld.h"
#include "world/math/FastMath.h"
#include "world/shapes/FootprintQuery.h"
#include "world/shapes/GridShape.h"

namespace {

class AIEntityIdHeapTest : public AITest {
 protected:
  // Reads the bytes on a stream of the player's load (check words run as in
  // a player's save).
  template <typename F>
  DWORD ReadAs(CAIPlayer& player, std::vector<BYTE> bytes, F&& read) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
    AISetStreamPlayer(&stream, &player);
    DWORD result = XXX_OK;
    try {
      read(stream);
    } catch (CXxxException& e) {
      result = e.GetCode();
    }
    AISetStreamPlayer(nullptr, nullptr);
    return result;
  }
  template <typename F>
  std::vector<BYTE> WriteAs(CAIPlayer& player, F&& write) {
    return Bytes([&](CXxxMemStream& stream) {
      AISetStreamPlayer(&stream, &player);
      write(stream);
      AISetStreamPlayer(nullptr, nullptr);
    });
  }
  SAIEntity& Unit(CAIPlayer& player, DWORD typeId, SHORT x, SHORT y) {
    return AIBindTestRecord(player, world.SpawnOf(typeId, kAITestSlot, x, y));
  }
  static void Put(std::vector<BYTE>& bytes, const void* data, std::size_t size) {
    const auto* at = static_cast<const BYTE*>(data);
    bytes.insert(bytes.end(), at, at + size);
  }
  static void PutId(std::vector<BYTE>& bytes, WORD slot, DWORD unique) {
    const BYTE head[2] = {1, 0};
    Put(bytes, head, 2);
    Put(bytes, &slot, 2);
    Put(bytes, &unique, 4);
  }
  static void PutCheck(std::vector<BYTE>& bytes) { bytes.insert(bytes.end(), 4, 0xAB); }
  CAITestWorld world;
};

TEST_F(AIEntityIdHeapTest, AHandleIsValidWhileItsRecordKeepsItsUniqueNumber) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  SAIEntity& record = Unit(player, 12, 4, 4);
  CAIEntityHandle handle(&record);
  EXPECT_TRUE(handle.IsValid());
  EXPECT_EQ(handle.Resolve(), &record);
  CAIEntityHandle same(&record);
  EXPECT_TRUE(handle.Equals(same));
  // Dead: still valid, but it no longer resolves.
  record.pEntity->DeadTime = 5;
  EXPECT_TRUE(handle.IsValid());
  EXPECT_EQ(handle.Resolve(), nullptr);
  record.pEntity->DeadTime = 0;
  // The record bound to another unique number: stale.
  record.eid.uqId += 1;
  EXPECT_TRUE(handle.IsStale());
  EXPECT_EQ(handle.Resolve(), nullptr);
  EXPECT_FALSE(CAIEntityHandle().IsValid());
}

TEST_F(AIEntityIdHeapTest, AHandleSavesAsTheEntityIdOrEightZeros) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  SAIEntity& record = Unit(player, 12, 4, 4);
  CAIEntityHandle handle(&record);
  const std::vector<BYTE> saved = WriteAs(player, [&](CXxxMemStream& s) { handle.Serialize(s); });
  std::vector<BYTE> expected;
  PutId(expected, record.pEntity->Id.wId, record.pEntity->Id.uqId);
  expected[0] = static_cast<BYTE>(record.pEntity->Id.kind);
  EXPECT_EQ(saved, expected);
  CAIEntityHandle read;
  EXPECT_EQ(ReadAs(player, saved, [&](CXxxMemStream& s) { read.Serialize(s); }), XXX_OK);
  EXPECT_TRUE(read.Equals(handle));
  // Dead or stale: eight zeros, which read as a stale handle.
  record.pEntity->DeadTime = 1;
  const std::vector<BYTE> dead = WriteAs(player, [&](CXxxMemStream& s) { handle.Serialize(s); });
  EXPECT_EQ(dead, std::vector<BYTE>(8, 0));
  EXPECT_EQ(ReadAs(player, dead, [&](CXxxMemStream& s) { read.Serialize(s); }), XXX_OK);
  EXPECT_TRUE(read.IsStale());
  // An id whose slot now holds another unique number, and slots past the
  // entity table (at the limit and beyond), read as stale handles.
  const struct {
    WORD slot;
    DWORD unique;
  } cases[] = {{record.pEntity->Id.wId, record.pEntity->Id.uqId + 7}, {15999, 3}, {16000, 3}, {0xFFFF, 3}};
  for (const auto& k : cases) {
    std::vector<BYTE> bytes;
    PutId(bytes, k.slot, k.unique);
    EXPECT_EQ(ReadAs(player, bytes, [&](CXxxMemStream& s) { read.Serialize(s); }), XXX_OK) << k.slot;
    EXPECT_TRUE(read.IsStale()) << k.slot;
    EXPECT_EQ(read.Resolve(), nullptr);
  }
}

TEST_F(AIEntityIdHeapTest, TheCentreAndSpreadComeFromTheLivingUnits) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  SAIEntity& a = Unit(player, 12, 10, 10);
  SAIEntity& b = Unit(player, 22, 13, 10);
  SAIEntity& c = Unit(player, 12, 10, 15);
  CAIEntityIdHeap heap(&player);
  heap.Add(&a, 5);
  heap.Add(&b, 7);
  heap.Add(&c, 11);
  EXPECT_EQ(heap.SumValues(), 23u);
  EXPECT_EQ(heap.CountOfType(&world.TypeOf(12)), 2u);
  const MapPos pos = heap.GetMapPos();
  // Mean (33 / 3, 35 / 3) = (11, 11): a is nearest.
  EXPECT_EQ(heap.GetMeanX(), 11);
  EXPECT_EQ(heap.GetMeanY(), 11);
  EXPECT_TRUE(pos.Equals(a.pEntity->mpPos));
  EXPECT_GT(heap.GetRadius(), 1.0f);
  // Remove clears the stamp: the next query refreshes.
  EXPECT_TRUE(heap.Remove(&a));
  EXPECT_FALSE(heap.Remove(&a));
  EXPECT_FALSE(heap.Contains(&a));
  heap.GetMapPos();
  EXPECT_EQ(heap.GetMeanX(), 11);
  EXPECT_EQ(heap.GetMeanY(), 12);
  // All dead: no position.
  b.pEntity->DeadTime = c.pEntity->DeadTime = 1;
  heap.Add(&a, 1);
  a.pEntity->DeadTime = 1;
  heap.Remove(&b);
  heap.Add(&b, 1);
  EXPECT_FALSE(heap.GetMapPos().IsValid());
  EXPECT_FALSE(heap.HasPosition());
  EXPECT_EQ(heap.GetWorldOn(), nullptr);
  EXPECT_EQ(heap.CountOfType(&world.TypeOf(12)), 0u);
  heap.PurgeDead();
  EXPECT_EQ(heap.GetCount(), 0u);
}

// The refresh reads the units of the set as its chain holds them after
// every kind of change: adding, removing (the first entry of a unit listed
// twice), purging, copying, loading and clearing. Each step's mean tells
// which units it saw.
TEST_F(AIEntityIdHeapTest, TheRefreshSeesTheUnitsTheChainHoldsAfterEveryChange) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  SAIEntity& a = Unit(player, 12, 10, 10);
  SAIEntity& b = Unit(player, 12, 20, 10);
  SAIEntity& c = Unit(player, 12, 10, 40);
  SAIEntity& d = Unit(player, 12, 40, 40);
  const auto mean = [](CAIEntityIdHeap& set) {
    set.GetMapPos();
    return std::make_pair(set.GetMeanX(), set.GetMeanY());
  };
  using Mean = std::pair<LONG, LONG>;
  CAIEntityIdHeap heap(&player);
  heap.Add(&a, 1);
  heap.Add(&b, 2);
  heap.Add(&c, 3);
  EXPECT_EQ(mean(heap), Mean(13, 20));
  // The middle entry goes: a and c are left.
  EXPECT_TRUE(heap.Remove(&b));
  EXPECT_EQ(mean(heap), Mean(10, 25));
  // d twice, then a, c, d, d less the first d and a: c and d.
  heap.Add(&d, 4);
  heap.Add(&d, 5);
  EXPECT_EQ(mean(heap), Mean(25, 32));
  EXPECT_TRUE(heap.Remove(&d));
  EXPECT_TRUE(heap.Remove(&a));
  EXPECT_EQ(heap.SumValues(), 8u);
  EXPECT_EQ(mean(heap), Mean(25, 40));
  // b comes back; c dies and is purged: d and b.
  heap.Add(&b, 6);
  c.pEntity->DeadTime = 3;
  heap.PurgeDead();
  c.pEntity->DeadTime = 0;
  EXPECT_EQ(heap.GetCount(), 2u);
  EXPECT_EQ(mean(heap), Mean(30, 25));
  // A copy and a saved and loaded set see the same units.
  CAIEntityIdHeap copy(&player);
  copy.CopyFrom(heap);
  EXPECT_EQ(mean(copy), Mean(30, 25));
  const std::vector<BYTE> saved = WriteAs(player, [&](CXxxMemStream& s) { heap.Serialize(s); });
  std::unique_ptr<CAIEntityIdHeap> read;
  ASSERT_EQ(ReadAs(player, saved, [&](CXxxMemStream& s) { read = std::make_unique<CAIEntityIdHeap>(s); }), XXX_OK);
  EXPECT_EQ(mean(*read), Mean(30, 25));
  read->Add(&a, 7);
  EXPECT_EQ(mean(*read), Mean(23, 20));
  // Cleared: nothing, then a alone.
  heap.Clear();
  EXPECT_FALSE(heap.GetMapPos().IsValid());
  heap.Add(&a, 8);
  EXPECT_EQ(mean(heap), Mean(10, 10));
  EXPECT_TRUE(heap.GetMapPos().Equals(a.pEntity->mpPos));
}

TEST_F(AIEntityIdHeapTest, OneUnitGivesRadiusOnePlusHalfItsOwnDistance) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  SAIEntity& a = Unit(player, 12, 20, 20);
  CAIEntityIdHeap heap(&a);
  const CellPos cell = a.pEntity->mpPos.GetCell();
  const float own = AICellDistanceToFootprint(&a, cell, cell);
  EXPECT_FLOAT_EQ(heap.GetRadius(), 1.0f + 0.5f * own);
  EXPECT_TRUE(heap.GetMapPos().Equals(a.pEntity->mpPos));
  CAIEntityIdHeap copy(&player);
  copy.CopyFrom(heap);
  EXPECT_TRUE(copy.Contains(&a));
  std::vector<EntityId> ids;
  copy.CollectIds(ids);
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_TRUE(ids[0].SameEntity(a.eid));
}

// With the grid-shape table built (as in a game) the spread and the centre
// unit are the footprint distances of the shape queries: squares (the
// plain ones and the discs), a diamond and a generated box, with the mean
// cell on every side of the shaped unit, at a corner and inside it.
TEST_F(AIEntityIdHeapTest, WithShapesTheSpreadIsTheFootprintDistanceOfTheShapeQueries) {
  const bool madeShapes = FindGridShape(0) == nullptr;
  if (madeShapes) InitGridShapes();
  struct SShapes {
    bool made;
    ~SShapes() {
      if (made) FreeGridShapes();
    }
  } shapes{madeShapes};
  // The distances of the shape queries come from the distance table.
  InitFastMathTables();
  InitDistanceTable();
  CAIPlayer& player = NewPlayer(kAITestSlot);
  SAIEntity& shaped = Unit(player, 22, 30, 30);
  SAIEntity& single = Unit(player, 12, 30, 30);
  SquareBaseShell& base = *world.TypeOf(22).SquareBaseShell;
  const SquareBaseShell kept = base;
  CGridShape* const one = FindGridShape(0);
  ASSERT_NE(one, nullptr);
  const struct {
    LONG sizeId, width, height;
  } kShapes[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {5, 0, 0}, {11, 0, 0}, {25, 0, 0}, {99, 3, 5}};
  int compared = 0;
  for (const auto& k : kShapes) {
    base.cSizeId = k.sizeId;
    base.iWidth = k.width;
    base.iHeight = k.height;
    CGridShape* shape = AIRecordFootprintShape(&shaped);
    ASSERT_NE(shape, nullptr) << k.sizeId;
    // The single-cell unit placed so that the mean falls at each offset
    // from the shaped unit (the mean is the sums halved, rounded down).
    for (int dx = -9; dx <= 9; dx += 3)
      for (int dy = -8; dy <= 8; dy += 4) {
        const SHORT ax = 30, ay = 30;
        const SHORT bx = static_cast<SHORT>(30 + 2 * dx), by = static_cast<SHORT>(30 + 2 * dy);
        shaped.pEntity->mpPos.sp.x = ax;
        shaped.pEntity->mpPos.sp.y = ay;
        single.pEntity->mpPos.sp.x = bx;
        single.pEntity->mpPos.sp.y = by;
        CAIEntityIdHeap heap(&player);
        heap.Add(&shaped, 1);
        heap.Add(&single, 1);
        heap.GetMapPos();
        const CellPos cellA = shaped.pEntity->mpPos.GetCell(), cellB = single.pEntity->mpPos.GetCell();
        const CellPos mean = {static_cast<SHORT>(heap.GetMeanX()), static_cast<SHORT>(heap.GetMeanY()), 0};
        ASSERT_EQ(mean.x, static_cast<SHORT>((cellA.x + cellB.x) / 2));
        const float da = 0.5f * GridShapeCellDistance(cellA, shape, mean, one, 0);
        const float db = 0.5f * GridShapeCellDistance(cellB, AIRecordFootprintShape(&single), mean, one, 0);
        EXPECT_FLOAT_EQ(heap.GetRadius(), 1.0f + std::max(da, db)) << k.sizeId << " " << dx << " " << dy;
        const SAIEntity& nearest = db < da ? single : shaped;
        EXPECT_TRUE(heap.GetMapPos().Equals(nearest.pEntity->mpPos)) << k.sizeId << " " << dx << " " << dy;
        ++compared;
      }
  }
  base = kept;
  EXPECT_EQ(compared, 7 * 7 * 5);
}

TEST_F(AIEntityIdHeapTest, ASavedSetDropsTheDeadAndLoadsFromBytesMadeByHand) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  SAIEntity& a = Unit(player, 12, 4, 4);
  SAIEntity& b = Unit(player, 22, 6, 4);
  SAIEntity& dead = Unit(player, 12, 8, 4);
  CAIEntityIdHeap heap(&player);
  heap.Add(&a, 3);
  heap.Add(&dead, 4);
  heap.Add(&b, 9);
  dead.pEntity->DeadTime = 2;
  const std::vector<BYTE> saved = WriteAs(player, [&](CXxxMemStream& s) { heap.Serialize(s); });
  EXPECT_EQ(heap.GetCount(), 2u);
  ASSERT_EQ(saved.size(), 4u + 4u + 2 * 12u + 4u);
  DWORD count = 0;
  std::memcpy(&count, saved.data() + 4, 4);
  EXPECT_EQ(count, 2u);

  // By hand: check word, count 2, two ids with their values, check word.
  std::vector<BYTE> bytes;
  PutCheck(bytes);
  const DWORD two = 2, valueA = 30, valueB = 90;
  Put(bytes, &two, 4);
  PutId(bytes, a.eid.wId, a.eid.uqId);
  Put(bytes, &valueA, 4);
  PutId(bytes, b.eid.wId, b.eid.uqId);
  Put(bytes, &valueB, 4);
  PutCheck(bytes);
  std::unique_ptr<CAIEntityIdHeap> read;
  EXPECT_EQ(ReadAs(player, bytes, [&](CXxxMemStream& s) { read = std::make_unique<CAIEntityIdHeap>(s); }), XXX_OK);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->GetCount(), 2u);
  EXPECT_EQ(read->Begin()->m_Handle.Resolve(), &a);
  EXPECT_EQ(read->Begin()->m_dwValue, 30u);
  EXPECT_EQ(CAIEntityIdHeap::Next(read->Begin())->m_Handle.Resolve(), &b);
  EXPECT_EQ(read->SumValues(), 120u);

  // A count past the bytes left is refused before anything is read; so
  // are bytes that end early.
  std::vector<BYTE> tooMany(bytes.begin(), bytes.end() - 4);
  const DWORD three = 3;
  std::memcpy(tooMany.data() + 4, &three, 4);
  const DWORD blocksBefore = AIBlocksInUse(player);
  EXPECT_EQ(ReadAs(player, tooMany, [&](CXxxMemStream& s) { CAIEntityIdHeap h(s); }), XXX_E_STREAMREAD);
  EXPECT_EQ(AIBlocksInUse(player), blocksBefore);
  const DWORD huge = 0xFFFFFFFFu;
  std::memcpy(tooMany.data() + 4, &huge, 4);
  EXPECT_EQ(ReadAs(player, tooMany, [&](CXxxMemStream& s) { CAIEntityIdHeap h(s); }), XXX_E_STREAMREAD);
  std::vector<BYTE> cut(bytes.begin(), bytes.end() - 2);
  EXPECT_EQ(ReadAs(player, cut, [&](CXxxMemStream& s) { CAIEntityIdHeap h(s); }), XXX_E_STREAMREAD);
}

}  // namespace
