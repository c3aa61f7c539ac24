/*
 * Pins how entity ids, cells, map positions and Complexid targets compare, convert and save, using
 * an in-memory entity table. Tests add entities to the table, kill some of them, and check that
 * stored ids stop resolving and that positions fall back to defined results. The later tests write
 * through a CWorldStream and compare exact bytes, then read them back with a remap table that
 * stands for slots having moved. Those byte lists fix field order, width and padding, so a change
 * to a Serialize method shows up there.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/errors/XxxException.h"
#include "world/math/WorldStream.h"
#include "world/tests/FakeWorld.h"

namespace {

// A fresh table hands out uqId 100 to its first entity and 101 to the second. The sums and byte
// lists below count on that, so the order in which a test adds entities matters.
class WorldIdsTest : public ::testing::Test {
 protected:
  FakeWorld table;
  SWorld world{};
  SWorld otherWorld{};
};

TEST_F(WorldIdsTest, EntityIdValidityAndSum) {
  FakeEntity& unit = table.Add(7, 2);
  EntityId id = unit.id;
  EXPECT_TRUE(id.IsLive());
  EXPECT_EQ(id.GetSum(), 100u + 7u + 2u);
  EntityId negativeKind{-3, 1, 10};
  // The kind is signed and lowers the sum when negative: 10 + 1 - 3 = 8.
  EXPECT_EQ(negativeKind.GetSum(), 10u + 1u - 3u);
  // The kind is never compared when resolving.
  EntityId otherKind = id;
  otherKind.kind = 9;
  EXPECT_TRUE(otherKind.IsLive());
  table.Kill(7);
  EXPECT_FALSE(id.IsLive());
  EXPECT_EQ(id.GetWorld(), nullptr);
  // The fields are kind, wId and uqId. A zero uqId does not resolve even though slot 7 was in use.
  EXPECT_FALSE((EntityId{0, 7, 0}).IsLive());
  EXPECT_FALSE((EntityId{1, 999, 5}).IsLive());  // empty slot
  // Without an installed world access, ids must report not live rather than reach through null.
  // This stays last because the fixture's table no longer answers after it.
  SetWorldAccess(nullptr);
  EXPECT_FALSE((EntityId{1, 7, 100}).IsLive());
}

TEST_F(WorldIdsTest, ToCellFloorsWithTolerance) {
  struct Case {
    Vec3 v;
    CellPos expected;
  };
  const Case cases[] = {
      {{3.9996f, 0.0f, -0.2f}, {4, 0, -1}},
      {{3.999f, 0.0005f, -1.0f}, {3, 0, -1}},
      {{3.0f, 2.5f, 0.9f}, {3, 2, 0}},
  };
  for (const Case& c : cases) {
    const CellPos cell = c.v.ToCell();
    EXPECT_EQ(cell.x, c.expected.x) << c.v.x;
    EXPECT_EQ(cell.y, c.expected.y) << c.v.y;
    EXPECT_EQ(cell.level, c.expected.level) << c.v.z;
  }
  CellPos rounded;
  // This conversion rounds halves upward: 2.5 gives 3 rather than the even 2, and -0.5 gives 0
  // rather than -1.
  CellPosFromVec3(&rounded, {2.5f, 3.5f, -0.5f});
  EXPECT_EQ(rounded.x, 3);
  EXPECT_EQ(rounded.y, 4);
  EXPECT_EQ(rounded.level, 0);
}

TEST_F(WorldIdsTest, CellPosArithmetic) {
  CellPos c{5, 6, 3};
  // 9 is no direction: x and y stay as they were, but the level is still cleared.
  c.FromDirection(9);
  EXPECT_EQ(c.x, 5);
  EXPECT_EQ(c.y, 6);
  EXPECT_EQ(c.level, 0);
  // Directions run clockwise in steps of 45 degrees, starting at +y.
  const int expected[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
  for (int d = 0; d < 8; ++d) {
    c.FromDirection(d);
    EXPECT_EQ(c.x, expected[d][0]);
    EXPECT_EQ(c.y, expected[d][1]);
  }
  const CellPos a{10, -4, 2};
  // Subtract works on x and y and keeps the left side's level, so 2 stays 2 instead of becoming
  // -7.
  const CellPos diff = a.Subtract({3, 3, 9});
  EXPECT_EQ(diff.x, 7);
  EXPECT_EQ(diff.y, -7);
  EXPECT_EQ(diff.level, 2);
  EXPECT_EQ(a.Scale(3).y, -12);
  EXPECT_EQ(a.AddScalar(2).x, 12);
  EXPECT_EQ(a.SubtractScalar(2).y, -6);
  // Halving cuts toward zero (-3 gives -1, where a right shift would give -2) and leaves the level
  // alone. Doubling therefore does not undo it for odd cells.
  const CellPos half = CellPos{-3, 5, 4}.Halved();
  EXPECT_EQ(half.x, -1);
  EXPECT_EQ(half.y, 2);
  EXPECT_EQ(half.level, 4);
  const CellPos twice = CellPos{-3, 5, 4}.Doubled();
  EXPECT_EQ(twice.x, -6);
  EXPECT_EQ(twice.level, 4);
  EXPECT_EQ(CellPos::FromPair(4, 5).level, 0);
}

// Equality rests on the map's identity and the cell's x and y. Code that must tell heights or
// fractions apart can't rely on Equals.
TEST_F(WorldIdsTest, MapPosEqualsIgnoresLevelFloatAndKind) {
  FakeEntity& map = table.AddMap(1, &world, 64, 64);
  MapPos a, b;
  a.FromCell(map.id, 3, 4);
  b.FromCell(map.id, 3, 4);
  a.fp = {3.1f, 4.2f, 1};
  b.fp = {3.9f, 4.9f, 7};
  b.sp.level = 5;
  b.eidMap.kind = 4;
  EXPECT_TRUE(a.Equals(b));
  b.sp.y = 5;
  EXPECT_FALSE(a.Equals(b));
}

TEST_F(WorldIdsTest, APositionIsOnItsGridInsideTheGridOfALiveMap) {
  // The last two arguments are the map's origin cell. They don't move the valid range, which stays
  // 0..63 by 0..31 in the map's own cells.
  FakeEntity& map = table.AddMap(1, &world, 64, 32, -3, 5);
  const struct {
    SHORT x, y;
    bool on;
  } cases[] = {{0, 0, true}, {63, 31, true}, {64, 0, false}, {0, 32, false}, {-1, 0, false}, {0, -1, false}};
  for (const auto& k : cases) {
    MapPos p;
    p.FromCell(map.id, k.x, k.y);
    EXPECT_EQ(p.IsOnGrid(), k.on) << k.x << "," << k.y;
    EXPECT_EQ(p.IsOnGrid(), p.IsValid()) << k.x << "," << k.y;
  }
  // An empty position, and one whose map is gone.
  EXPECT_FALSE(MapPos().IsOnGrid());
  MapPos p;
  p.FromCell(map.id, 1, 1);
  table.Kill(1);
  EXPECT_FALSE(p.IsOnGrid());
}

TEST_F(WorldIdsTest, MapPosValidityAndCells) {
  FakeEntity& map = table.AddMap(1, &world, 64, 32, -3, 5);
  map.pos = {100, 200, 10};
  MapPos p;
  p.FromCell(map.id, 63, 31);
  EXPECT_TRUE(p.IsValid());
  p.sp.x = 64;
  EXPECT_FALSE(p.IsValid());
  p.sp.x = -1;
  EXPECT_FALSE(p.IsValid());
  p.sp = {0, 0, 0};
  // Global cell -3 halves to -1 (toward zero), 5 to 2.
  const CellPos half = p.GetHalfCell();
  EXPECT_EQ(half.x, -1);
  EXPECT_EQ(half.y, 2);
  const CellPos cell = p.GetCell();
  EXPECT_EQ(cell.x, -3);
  EXPECT_EQ(cell.y, 5);
  p.fp = {1, 2, 3};
  const Vec3 wp = p.GetWorldPos();
  EXPECT_TRUE(wp.Equals({101, 202, 13}));
  // Unlike GetWorldPos, this stores the sum in fp, so afterwards fp no longer counts from the
  // map's origin.
  p.AddMapOrigin();
  EXPECT_TRUE(p.fp.Equals({101, 202, 13}));
  EXPECT_EQ(p.GetWorld(), &world);
  EXPECT_NE(p.GetMap(), nullptr);

  // Once the map is dead, range checks fail, the cell record is null, and the world position is fp
  // with no origin added.
  table.Kill(1);
  EXPECT_FALSE(p.IsValid());
  EXPECT_FALSE(p.IsInPlayableArea(0));
  EXPECT_TRUE(p.GetWorldPos().Equals(p.fp));
  EXPECT_EQ(p.GetMapCellInfo(), nullptr);
  p.sp = {7, 8, 2};
  const CellPos local = p.GetCellFromMapEntity();
  EXPECT_EQ(local.x, 7);
  EXPECT_EQ(local.level, 2);
}

// Cell records exist at half resolution: 16 cells make 8 records a row, and cell (5, 3) halves to
// (2, 1), which is record 1 × 8 + 2 = 10.
TEST_F(WorldIdsTest, MapCellInfoOfHalvedCell) {
  FakeEntity& map = table.AddMap(1, &world, 16, 16);
  MapPos p;
  p.FromCell(map.id, 5, 3);
  SMapCellInfo* info = p.GetMapCellInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->tag, 1 * 8 + 2);
  p.sp.y = 200;  // outside the map: no record rather than a read past the end
  EXPECT_EQ(p.GetMapCellInfo(), nullptr);
}

// Both edges of the rectangle count as inside. The margin acts as an offset on the tested cell,
// not as an inset from each side: 60 + 2 leaves 2..60, 2 + 2 stays in, and 2 - 2 falls out.
TEST_F(WorldIdsTest, PlayableAreaWithMargin) {
  FakeEntity& map = table.AddMap(1, &world, 64, 64);
  table.MapOf(1)->rect = {2, 2, 60, 60};
  MapPos p;
  p.FromCell(map.id, 60, 30);
  EXPECT_TRUE(p.IsInPlayableArea(0));
  EXPECT_FALSE(p.IsInPlayableArea(2));
  p.sp = {2, 2, 0};
  EXPECT_TRUE(p.IsInPlayableArea(2));
  EXPECT_FALSE(p.IsInPlayableArea(-2));
  p.sp = {1, 30, 0};
  EXPECT_FALSE(p.IsInPlayableArea(0));
}

// The limit is inclusive, so 3 cells apart passes for 3 and fails for 2. Positions on different
// maps fail even when their cells are equal.
TEST_F(WorldIdsTest, IsWithinCells) {
  FakeEntity& map = table.AddMap(1, &world, 64, 64);
  FakeEntity& other = table.AddMap(2, &world, 64, 64);
  MapPos a, b;
  a.FromCell(map.id, 10, 10);
  b.FromCell(map.id, 13, 10);
  EXPECT_TRUE(a.IsWithinCells(3, b));
  EXPECT_FALSE(a.IsWithinCells(2, b));
  b.FromCell(other.id, 10, 10);
  EXPECT_FALSE(a.IsWithinCells(3, b));
}

TEST_F(WorldIdsTest, FloatCellConversions) {
  MapPos p;
  p.fp = {2.5f, 3.5f, 0};
  p.sp.level = 6;
  // Rounding takes x and y from the float position and leaves the level at 6.
  p.CellFromFloatRound();
  EXPECT_EQ(p.sp.x, 3);
  EXPECT_EQ(p.sp.y, 4);
  EXPECT_EQ(p.sp.level, 6);
  p.fp = {3.9996f, -0.2f, 0};
  p.CellFromFloatFloor();
  EXPECT_EQ(p.sp.x, 4);
  EXPECT_EQ(p.sp.y, -1);
  p.sp = {3, 4, 5};
  // On the way back the level becomes the float height.
  p.FloatFromCell();
  EXPECT_TRUE(p.fp.Equals({3, 4, 5}));
}

// Positions on different maps are measured through their world positions, here {0, 0, 0} to {3, 4,
// 0} = 5. Between worlds, or when a map is gone, 99999 stands for "no distance", so callers
// looking for something near pass over it.
TEST_F(WorldIdsTest, DistanceAcrossMapsAndWorlds) {
  FakeEntity& m1 = table.AddMap(1, &world, 64, 64);
  FakeEntity& m2 = table.AddMap(2, &world, 64, 64);
  FakeEntity& m3 = table.AddMap(3, &otherWorld, 64, 64);
  m2.pos = {3, 4, 0};
  MapPos a, b, c;
  a.FromCell(m1.id, 0, 0);
  b.FromCell(m2.id, 0, 0);
  c.FromCell(m3.id, 0, 0);
  EXPECT_EQ(a.Distance(b), 5.0f);
  EXPECT_EQ(a.Distance(c), 99999.0f);
  MapPos d = a;
  d.fp = {0, 0, 5};
  EXPECT_EQ(a.Distance(d), 5.0f);  // same map: all three components
  table.Kill(3);
  EXPECT_EQ(a.Distance(c), 99999.0f);

  world.eidBaseMap = m1.id;
  // The same spot is restated on the base map: cell (0, 0) of a map standing at (3, 4) becomes
  // cell (3, 4).
  const MapPos moved = b.ToWorldMap();
  EXPECT_TRUE(moved.eidMap.SameEntity(m1.id));
  EXPECT_EQ(moved.sp.x, 3);
  EXPECT_EQ(moved.sp.y, 4);
}

TEST_F(WorldIdsTest, MapPosSumLeavesOutLevelAndHeight) {
  MapPos p;
  p.eidMap = {1, 2, 3};
  p.sp = {-1, 4, 9};
  p.fp = {1.0f, 0.0f, 7.0f};
  // The floats enter the sum as raw bits, and 1.0f is 0x3F800000. The id gives 6, the cell -1 + 4,
  // and fp.y of 0.0f adds nothing.
  const ULONGLONG expected = (3u + 2u + 1u) - 1 + 4 + 0x3F800000u;
  EXPECT_EQ(p.GetSum(), expected);
  MapPos q = p;
  q.sp.level = 100;
  q.fp.z = -5;
  EXPECT_EQ(q.GetSum(), p.GetSum());
}

TEST_F(WorldIdsTest, ComplexidKindsEqualityAndSum) {
  FakeEntity& unit = table.Add(9, 1);
  FakeEntity& map = table.AddMap(1, &world, 64, 64);
  Complexid empty1, empty2;
  // An empty target equals nothing, not even another empty one, so Equals can't be used to test
  // for emptiness.
  EXPECT_FALSE(empty1.Equals(empty2));
  EXPECT_FALSE(empty1.IsValid());
  Complexid e1, e2;
  e1.AssignEntityId(unit.id);
  EntityId otherKind = unit.id;
  otherKind.kind = 5;
  e2.AssignEntityId(otherKind);
  EXPECT_TRUE(e1.Equals(e2));
  EXPECT_TRUE(e1.IsLiveEntity());
  EXPECT_EQ(e1.GetEntity(), table.Entity(9));
  // The kind is part of the sum, 1 for an entity and 2 for a position.
  EXPECT_EQ(e1.GetSum(), 1u + unit.id.GetSum());
  Complexid fromEntity;
  fromEntity.AssignEntity(table.Entity(9));
  EXPECT_TRUE(fromEntity.Equals(e1));

  MapPos pos;
  pos.FromCell(map.id, 3, 3);
  Complexid at;
  at.AssignMapPos(pos);
  EXPECT_TRUE(at.IsValid());
  EXPECT_FALSE(at.IsLiveEntity());
  EXPECT_FALSE(at.Equals(e1));
  EXPECT_EQ(at.GetSum(), 2u + pos.GetSum());
  EXPECT_EQ(at.GetEntity(), nullptr);
  MapPos out;
  ASSERT_TRUE(at.GetMapPos(&out));
  EXPECT_TRUE(out.Equals(pos));

  table.Kill(9);
  EXPECT_FALSE(e1.IsValid());
  // A dead entity yields no position, so callers must check the result before using out.
  EXPECT_FALSE(e1.GetMapPos(&out));
}

// The centre is the entity's position plus half its base: 10 + 4 / 2 = 12 and 10 + 3 / 2 = 11.5,
// whose cell is (12, 11). GetWorldPos takes another path and returns the entity's own center
// field.
TEST_F(WorldIdsTest, ComplexidCentreOfSquareBase) {
  FakeEntity& map = table.AddMap(1, &world, 64, 64);
  FakeEntity& unit = table.Add(9, 2);
  unit.mpPos.FromCell(map.id, 10, 10);
  unit.mpPos.fp = {10, 10, 0};
  unit.squareBase = Vec2{4, 3};
  unit.center = {7, 8, 9};
  Complexid target;
  target.AssignEntity(table.Entity(9));
  const MapPos centre = target.GetCenterMapPos();
  EXPECT_EQ(centre.fp.x, 12.0f);
  EXPECT_EQ(centre.fp.y, 11.5f);
  EXPECT_EQ(centre.sp.x, 12);
  EXPECT_EQ(centre.sp.y, 11);
  EXPECT_TRUE(target.GetWorldPos().Equals({7, 8, 9}));
}

TEST_F(WorldIdsTest, ComplexidToWorldMap) {
  FakeEntity& base = table.AddMap(1, &world, 64, 64);
  FakeEntity& upper = table.AddMap(2, &world, 32, 32);
  upper.pos = {20, 30, 0};
  world.eidBaseMap = base.id;
  MapPos pos;
  pos.FromCell(upper.id, 1, 1);
  pos.fp = {1.5f, 1.25f, 0};
  Complexid target;
  target.AssignMapPos(pos);
  // Works in place: 20 + 1.5 = 21.5 and 30 + 1.25 = 31.25 give cell (21, 31).
  target.ToWorldMap();
  EXPECT_TRUE(target.mpPos.eidMap.SameEntity(base.id));
  EXPECT_EQ(target.mpPos.sp.x, 21);
  EXPECT_EQ(target.mpPos.sp.y, 31);
}

// The count argument bounds the search, so an entry past it is not found and an index equal to it
// gives null. A stored id whose entity died also gives null.
TEST_F(WorldIdsTest, EntityRefArrayHelpers) {
  FakeEntity& a = table.Add(3);
  FakeEntity& b = table.Add(4);
  const EntityId entries[] = {a.id, b.id};
  EXPECT_EQ(EntityRefArrayIndexOf(entries, 0, a.id), -1);
  EXPECT_EQ(EntityRefArrayIndexOf(entries, 2, b.id), 1);
  EXPECT_EQ(EntityRefArrayGetEntity(entries, 2, 2), nullptr);
  EXPECT_EQ(EntityRefArrayGetEntity(entries, 2, 0), table.Entity(3));
  table.Kill(3);
  EXPECT_EQ(EntityRefArrayGetEntity(entries, 2, 0), nullptr);
}

// Values are held between 0 and MaxMana, so MaxMana has to be set before the mana is.
TEST_F(WorldIdsTest, EntityValues) {
  FakeEntity& unit = table.Add(3);
  unit.values[static_cast<int>(EEntityValue::MaxMana)] = 100;
  EntityValueSetClamped(table.Entity(3), -5);
  EXPECT_EQ(unit.values[static_cast<int>(EEntityValue::Mana)], 0.0f);
  EntityValueSetClamped(table.Entity(3), 150);
  EXPECT_EQ(unit.values[static_cast<int>(EEntityValue::Mana)], 100.0f);
  EXPECT_EQ(GetEntityHpRatio(table.Entity(3)), 1.0f);
  unit.values[static_cast<int>(EEntityValue::Hp)] = 25;
  unit.values[static_cast<int>(EEntityValue::MaxHp)] = 100;
  EXPECT_EQ(GetEntityHpRatio(table.Entity(3)), 0.25f);
}

TEST_F(WorldIdsTest, DumpTexts) {
  std::string text;
  AppendDumpVector(text, {1, 2, 3});
  // Vectors print as x, z, y: {1, 2, 3} comes out as 1, 3, 2, each number followed by its float
  // bits.
  EXPECT_EQ(text, " (1.000000 (0x3f800000),3.000000 (0x40400000),2.000000 (0x40000000))");
  text.clear();
  AppendDumpCellPair(text, {4, -5, 6});
  EXPECT_EQ(text, " (4,-5)");
  text.clear();
  AppendDumpString(text, nullptr);
  EXPECT_EQ(text, " NULL ");

  FakeEntity& unit = table.Add(9, 1);
  unit.name = "Archer";
  Complexid target;
  target.AssignEntityId(unit.id);
  text.clear();
  target.Dump(text);
  EXPECT_EQ(text, " eid: wId:9 uqId:100 - Archer");
  table.Kill(9);
  text.clear();
  target.Dump(text);
  EXPECT_EQ(text, " Invalid Complexid!:");
}

// ---- Saved forms ------------------------------------------------------------

std::vector<BYTE> Bytes(std::initializer_list<int> values) {
  std::vector<BYTE> out;
  for (int v : values) out.push_back(static_cast<BYTE>(v));
  return out;
}

// The eight bytes are the kind (-2 is 0xFE), one zero byte of padding, the 16-bit wId low byte
// first, and the 32-bit uqId.
TEST_F(WorldIdsTest, EntityIdEightBytes) {
  FakeEntity& unit = table.Add(0x0102, -2);
  EntityId id = unit.id;
  CWorldStream out(1);
  id.Serialize(out);
  EXPECT_EQ(out.GetBuffer(), Bytes({0xFE, 0, 0x02, 0x01, 100, 0, 0, 0}));

  // A stale id is written as zeros.
  table.Kill(0x0102);
  CWorldStream stale(2);
  id.Serialize(stale);
  // The zeros keep the full eight bytes, so whatever follows a stale id stays at its offset.
  EXPECT_EQ(stale.GetBuffer(), std::vector<BYTE>(8, 0));
}

// The 26 bytes are 8 for the map id, 6 for x, y and level as 16-bit values, and 12 for three
// floats.
TEST_F(WorldIdsTest, MapPosTwentySixBytesAndRemap) {
  FakeEntity& savedMap = table.AddMap(5, &world, 64, 64);
  MapPos pos;
  pos.FromCell(savedMap.id, -2, 0x0304);
  pos.sp.level = 7;
  pos.fp = {1.0f, -2.0f, 0.5f};
  CWorldStream out(1);
  SerializeMapPos(out, pos);
  const std::vector<BYTE> expected = Bytes({0, 0, 5, 0, 100, 0, 0, 0,   // eidMap
                                            0xFE, 0xFF, 0x04, 0x03, 7, 0,  // sp
                                            0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0, 0x3F});
  EXPECT_EQ(out.GetBuffer(), expected);

  // Loading: slot 5 was re-created in slot 8.
  FakeEntity& recreated = table.AddMap(8, &world, 64, 64);
  // Loading looks up the stored slot 5 here and takes on the identity of the entity now in slot 8.
  table.remap[5] = 8;
  CWorldStream in(0, out.GetBuffer().data(), out.GetBuffer().size());
  MapPos loaded;
  SerializeMapPos(in, loaded);
  EXPECT_TRUE(loaded.eidMap.SameEntity(recreated.id));
  EXPECT_EQ(loaded.sp.y, 0x0304);
  EXPECT_EQ(loaded.sp.level, 7);
  EXPECT_TRUE(loaded.fp.Equals(pos.fp));
}

// The 37 bytes are 1 for the kind, 8 for the map id, 8 for the cell (6 plus two zero bytes), 12
// for the floats and 8 for the entity id. This cell is two bytes longer than the one
// SerializeMapPos writes.
TEST_F(WorldIdsTest, ComplexidThirtySevenBytes) {
  FakeEntity& map = table.AddMap(5, &world, 64, 64);
  FakeEntity& unit = table.Add(6, 1);
  Complexid target(Complexid::KIND_ENTITY, unit.id, MapPos());
  target.mpPos.FromCell(map.id, 1, 2);
  target.mpPos.sp.level = 3;
  target.mpPos.fp = {2.0f, 0, 0};
  CWorldStream out(1);
  target.Serialize(out);
  const std::vector<BYTE>& b = out.GetBuffer();
  ASSERT_EQ(b.size(), 37u);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(std::vector<BYTE>(b.begin() + 1, b.begin() + 9), Bytes({0, 0, 5, 0, 100, 0, 0, 0}));
  EXPECT_EQ(std::vector<BYTE>(b.begin() + 9, b.begin() + 17), Bytes({1, 0, 2, 0, 3, 0, 0, 0}));
  EXPECT_EQ(std::vector<BYTE>(b.begin() + 17, b.begin() + 21), Bytes({0, 0, 0, 0x40}));
  EXPECT_EQ(std::vector<BYTE>(b.begin() + 29, b.end()), Bytes({1, 0, 6, 0, 101, 0, 0, 0}));

  // Loading with both slots re-created elsewhere: the entity id follows the
  // remap table, the map id inside the position is kept as stored.
  FakeEntity& newMap = table.AddMap(20, &world, 64, 64);
  FakeEntity& newUnit = table.Add(21, 1);
  table.remap[5] = 20;
  table.remap[6] = 21;
  CWorldStream in(0, b.data(), b.size());
  Complexid loaded;
  loaded.Serialize(in);
  EXPECT_EQ(loaded.kind, 1);
  EXPECT_TRUE(loaded.eid.SameEntity(newUnit.id));
  EXPECT_TRUE(loaded.mpPos.eidMap.SameEntity(map.id));
  EXPECT_FALSE(loaded.mpPos.eidMap.SameEntity(newMap.id));
  EXPECT_EQ(loaded.mpPos.sp.level, 3);
  EXPECT_EQ(loaded.mpPos.fp.x, 2.0f);
}

// The kind is written as it is while the dead id becomes zeros, so the loaded target still says
// "entity" but names none. Kind alone is no proof of a usable target.
TEST_F(WorldIdsTest, ComplexidOfDeadEntityLoadsAsNullId) {
  FakeEntity& unit = table.Add(6, 1);
  Complexid target;
  target.AssignEntityId(unit.id);
  table.Kill(6);
  CWorldStream out(1);
  target.Serialize(out);
  CWorldStream in(0, out.GetBuffer().data(), out.GetBuffer().size());
  Complexid loaded;
  loaded.Serialize(in);
  EXPECT_EQ(loaded.kind, 1);
  EXPECT_EQ(loaded.eid.uqId, 0u);
  EXPECT_EQ(loaded.eid.wId, 0);
  EXPECT_FALSE(loaded.IsValid());
}

TEST_F(WorldIdsTest, ShortReadIsAStreamError) {
  // 20 bytes end inside the 37-byte form, so the read must throw instead of returning a
  // half-filled target.
  const BYTE truncated[20] = {2};
  CWorldStream in(0, truncated, sizeof truncated);
  Complexid loaded;
  try {
    loaded.Serialize(in);
    // FAIL records the failure and returns rather than throwing, so the catch below does not
    // swallow it.
    FAIL() << "no exception";
  } catch (CXxxException& e) {
    EXPECT_EQ(e.GetCode(), XXX_E_STREAMREAD);
  }
}

}  // namespace
