/*
 * Checks the linked list that holds a path's waypoints: moving, copying and taking over nodes,
 * index and direction arithmetic, saving and loading, and the debug marks. Lists are filled
 * through their own calls or from raw bytes, then read back by walking the node links, so a broken
 * link shows up as a wrong sequence. Where a test gives its lists a pool they share it, and the
 * pool's free and allocated counts show whether nodes that found no room came back. The drawing
 * test puts a recorder in place of the drawer and compares the marks in order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "gameserver/grid/WaypointList.h"
#include "world/math/WorldStream.h"
#include "world/tests/FakeWorld.h"

namespace {

// Sets just the map id and the cell, with z at 0; these tests compare nothing else of a position.
MapPos Cell(WORD mapSlot, DWORD mapUnique, SHORT x, SHORT y) {
  MapPos p;
  p.eidMap.wId = mapSlot;
  p.eidMap.uqId = mapUnique;
  p.sp = {x, y, 0};
  return p;
}

std::vector<SHORT> Xs(const WaypointList& list) {
  std::vector<SHORT> xs;
  for (const WaypointNode* n = list.m_pFirst; n != nullptr; n = n->next) xs.push_back(n->x);
  return xs;
}

TEST(WaypointList, MoveIntoPastTheLimitEmptiesTheSource) {
  WaypointPool pool;
  WaypointList source, destination;
  source.Init(10);
  destination.Init(3);
  source.m_pPool = destination.m_pPool = &pool;
  for (SHORT x = 1; x <= 5; ++x) source.AppendPos(Cell(1, 1, x, 0));
  destination.AppendPos(Cell(1, 1, 9, 0));
  source.m_iPosition = 4;
  source.MoveInto(destination);
  EXPECT_EQ(source.m_iCount, 0);
  EXPECT_EQ(source.m_pFirst, nullptr);
  EXPECT_EQ(source.m_iPosition, 0);
  EXPECT_EQ(Xs(destination), (std::vector<SHORT>{9, 1, 2}));
  // A limit of 3 leaves room for two nodes after the 9, so 3, 4 and 5 go back to the pool.
  EXPECT_EQ(pool.CountFree(), 3u);
  WaypointList reversed;
  reversed.Init(2);
  reversed.m_pPool = &pool;
  destination.MoveIntoReversed(reversed);
  // The reversal starts at the tail: 9, 1, 2 backwards is 2, 1, 9, and the limit of 2 drops the 9.
  EXPECT_EQ(Xs(reversed), (std::vector<SHORT>{2, 1}));
  EXPECT_EQ(destination.m_iCount, 0);
  reversed.Clear();
  // Six nodes were made in all, five for the source and one for the destination. Three were free,
  // the dropped 9 makes four, and these two make six.
  EXPECT_EQ(pool.CountFree(), 6u);
  EXPECT_EQ(pool.m_dwAllocated, 6u);
  // Nodes come back from the free chain.
  source.AppendPos(Cell(1, 1, 3, 3));
  EXPECT_EQ(pool.m_dwAllocated, 6u);
  source.Clear();
}

// The x of each waypoint walked from the last one back to the first.
std::vector<SHORT> WaypointXsBackwards(const WaypointList& list) {
  std::vector<SHORT> xs;
  // Inserting at the front undoes the backward walk, so the result equals that of Xs exactly when
  // the prev links mirror the next links.
  for (const WaypointNode* n = list.m_pLast; n != nullptr; n = n->prev) xs.insert(xs.begin(), n->x);
  return xs;
}

// Moving a list takes what the destination has room for (up to its limit,
// none without one) in order and gives the rest back to the pool: at the
// limit, one past it and with no waypoint to move.
TEST(WaypointList, MoveIntoTakesTheRoomOfTheDestination) {
  // Each row gives the destination's limit, how many waypoints it holds (x from 100 up) and how
  // many the source holds (x from 1 up). A limit of 0 means no room at all, not an unbounded list.
  const struct {
    const char* name;
    LONG limit;
    SHORT held;
    SHORT moved;
    std::vector<SHORT> after;
  } cases[] = {
      {"room to spare", 10, 2, 3, {100, 101, 1, 2, 3}},
      {"room for all exactly", 5, 2, 3, {100, 101, 1, 2, 3}},
      {"room for all but one", 4, 2, 3, {100, 101, 1, 2}},
      {"empty destination", 3, 0, 3, {1, 2, 3}},
      {"no limit", 0, 0, 2, {}},
      {"nothing to move", 3, 2, 0, {100, 101}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WaypointPool pool;
    WaypointList source, destination;
    source.Init(10);
    destination.Init(c.limit);
    source.m_pPool = destination.m_pPool = &pool;
    for (SHORT x = 1; x <= c.moved; ++x) source.AppendPos(Cell(1, 1, x, 0));
    for (SHORT i = 0; i < c.held; ++i) destination.AppendPos(Cell(1, 1, static_cast<SHORT>(100 + i), 0));
    source.MoveInto(destination);
    EXPECT_EQ(source.m_iCount, 0);
    EXPECT_EQ(source.m_pFirst, nullptr);
    EXPECT_EQ(source.m_pLast, nullptr);
    EXPECT_EQ(Xs(destination), c.after);
    EXPECT_EQ(WaypointXsBackwards(destination), c.after);
    EXPECT_EQ(destination.m_iCount, static_cast<LONG>(c.after.size()));
    // Whatever did not end up in the destination must be free: in "room for all but one", 2 + 3 -
    // 4 leaves one node.
    EXPECT_EQ(pool.CountFree(), static_cast<DWORD>(c.held + c.moved) - static_cast<DWORD>(c.after.size()));
    // The moved waypoints end the list: one appended now follows them.
    destination.m_iLimit = 100;
    // The raised limit lets the append succeed in the full lists too. A last pointer left behind
    // by the move would put the 50 in the wrong place or lose it from the backward walk.
    destination.AppendPos(Cell(1, 1, 50, 0));
    std::vector<SHORT> appended = c.after;
    appended.push_back(50);
    EXPECT_EQ(WaypointXsBackwards(destination), appended);
    destination.Clear();
  }
}

TEST(WaypointList, ClampIndexAndDirection) {
  FakeWorld world;
  world.Add(4);
  world.Add(5);
  WaypointList list;
  list.Init(20);
  list.AppendPos(Cell(1, 1, 0, 0));
  list.AppendTransport(world.slots[4].id, world.slots[5].id);
  list.AppendPos(Cell(2, 2, 5, 5));
  // With a transport waypoint at index 1, a step of 5 from index 0 may not cross it and stays at
  // 0. Index 2 is the last one, so it stays as well.
  EXPECT_EQ(list.ClampIndex(0, 5), 0);
  EXPECT_EQ(list.ClampIndex(2, 5), 2);
  EXPECT_TRUE(list.HasTransport());
  EXPECT_FALSE(WaypointList::IsUsable(list.NodeAt(1)));
  list.Clear();
  for (SHORT x = 0; x < 6; ++x) list.AppendPos(Cell(1, 1, x, static_cast<SHORT>(2 * x)));
  EXPECT_FALSE(list.HasTransport());
  // Without a transport the step is simply added and held to the last index: 1 + 3 gives 4, while
  // 3 + 10 is cut to 5.
  EXPECT_EQ(list.ClampIndex(1, 3), 4);
  EXPECT_EQ(list.ClampIndex(3, 10), 5);
  float d[3];
  // Six waypoints end at index 5, so a start of 4 with a span of 3 is lowered to 5 - 3 = 2. The
  // result is the earlier point minus the later one: (2, 4) - (5, 10) = (-3, -6).
  list.Direction(4, 3, d);  // a lowered to 2
  EXPECT_EQ(d[0], -3.0f);
  EXPECT_EQ(d[1], -6.0f);
  EXPECT_EQ(d[2], 0.0f);
  EXPECT_EQ(list.IndexOf(Cell(1, 1, 3, 6)), 3);
  // Same slot and same cell, but another unique number: the map's whole id has to match.
  EXPECT_EQ(list.IndexOf(Cell(1, 2, 3, 6)), -1);
  EXPECT_EQ(list.NodeAt(4)->x, 4);
  EXPECT_EQ(list.NodeAt(6), nullptr);
  list.Clear();
  list.AppendPos(Cell(1, 1, 7, 7));
  // A single waypoint leaves no second point to measure against, so the direction is zero.
  list.Direction(0, 1, d);
  EXPECT_EQ(d[0], 0.0f);
  EXPECT_EQ(d[1], 0.0f);
  EXPECT_EQ(d[2], 0.0f);
}

TEST(WaypointList, CopiesAndTakeOver) {
  WaypointList a, b, c;
  a.Init(3);
  b.Init(2);
  for (SHORT x = 0; x < 3; ++x) a.AppendPos(Cell(1, 1, x, 0));
  a.m_iPosition = 2;
  // The target was never given a limit; the copy carries limit and position over along with the
  // waypoints.
  a.CopyTo(c);
  EXPECT_EQ(Xs(c), (std::vector<SHORT>{0, 1, 2}));
  EXPECT_EQ(c.m_iLimit, 3);
  EXPECT_EQ(c.m_iPosition, 2);
  // Appending respects the receiver's own limit of 2, so the third waypoint is left out.
  b.AppendCopyOf(a);
  EXPECT_EQ(Xs(b), (std::vector<SHORT>{0, 1}));
  // The list called on gives its waypoints away. They replace what the receiver held, and its
  // limit becomes 3, so nothing is cut this time.
  a.TakeOver(b);
  EXPECT_EQ(Xs(b), (std::vector<SHORT>{0, 1, 2}));
  EXPECT_EQ(b.m_iLimit, 3);
  EXPECT_EQ(a.m_iCount, 0);
  EXPECT_EQ(a.m_pFirst, nullptr);
}

TEST(WaypointList, SavedTransportRoundTrips) {
  FakeWorld world;
  world.Add(4);
  world.Add(5);
  WaypointList list;
  list.Init(8);
  list.AppendPos(Cell(0, 0, 3, 4));
  list.PrependTransport(world.slots[4].id, world.slots[5].id);
  list.m_iPosition = 1;
  // A stream built with 1 is written and one built with 0 is read, so the same Serialize call
  // serves both directions.
  CWorldStream out(1);
  ASSERT_EQ(list.Serialize(out, nullptr), 0u);
  // The header is three 4-byte fields, followed by one fixed-size record per node; transport nodes
  // take no extra space.
  ASSERT_EQ(out.GetBuffer().size(), 12 + 2 * kWaypointNodeSavedSize);
  CWorldStream in(0, out.GetBuffer().data(), out.GetBuffer().size());
  WaypointList read;
  ASSERT_EQ(read.Serialize(in, nullptr), 0u);
  ASSERT_EQ(read.m_iCount, 2);
  EXPECT_EQ(read.m_iLimit, 8);
  EXPECT_EQ(read.m_iPosition, 1);
  const WaypointNode* t = read.m_pFirst;
  EXPECT_EQ(t->x, kTransportCell);
  EXPECT_EQ(t->y, kTransportCell);
  EXPECT_TRUE(t->linkFrom.SameEntity(world.slots[4].id));
  EXPECT_TRUE(t->linkTo.SameEntity(world.slots[5].id));
  EXPECT_EQ(t->next->x, 3);
  EXPECT_EQ(t->next->y, 4);
}

// The saved layout, made by hand: position, limit, count, then per node
// x, y and three 8-byte ids (kind, padding, slot, unique number).
TEST(WaypointList, ReadsTheByteLayout) {
  // The cell value 0xFC19 is stored low byte first; as a signed 16-bit number it is 64537 - 65536
  // = -999.
  const BYTE bytes[] = {
      1, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0,  // position 1, limit 4, count 1
      0x19, 0xFC, 0x19, 0xFC,              // x = y = -999
      0, 0, 0, 0, 0, 0, 0, 0,              // map
      0, 0, 0, 0, 0, 0, 0, 0,              // from
      0, 0, 0, 0, 0, 0, 0, 0,              // to
  };
  CWorldStream in(0, bytes, sizeof bytes);
  WaypointList list;
  ASSERT_EQ(list.Serialize(in, nullptr), 0u);
  ASSERT_EQ(list.m_iCount, 1);
  // The cell value alone marks a transport waypoint; all three ids are zero here.
  EXPECT_TRUE(WaypointList::IsTransport(list.m_pFirst));
  EXPECT_EQ(list.m_iLimit, 4);
}

TEST(WaypointList, BadSavedListsGiveResultCodes) {
  std::vector<BYTE> good;
  {
    WaypointList list;
    list.Init(2);
    list.AppendPos(Cell(0, 0, 1, 1));
    list.AppendPos(Cell(0, 0, 2, 2));
    CWorldStream out(1);
    list.Serialize(out, nullptr);
    good = out.GetBuffer();
  }
  // Each case cuts the good bytes to size, then overwrites limit and count, so a row can make the
  // header disagree with the nodes that follow it.
  struct Case {
    const char* name;
    std::size_t size;
    DWORD count;
    DWORD limit;
    DWORD result;
  };
  // One byte short means two nodes no longer fit, though the count is within its limit. The huge
  // count equals its limit, so comparing those two does not catch it. Ten bytes end inside the
  // count field, which is a read error rather than a format error.
  const Case cases[] = {
      {"whole", good.size(), 2, 2, 0},
      {"count at the limit of the bytes", good.size() - 1, 2, 2, XXX_E_BADFORMAT},
      {"one node fewer", good.size() - kWaypointNodeSavedSize, 1, 2, 0},
      {"count past the limit", good.size(), 2, 1, XXX_E_BADFORMAT},
      {"huge count", good.size(), 0xFFFFFFFFu, 0xFFFFFFFFu, XXX_E_BADFORMAT},
      {"truncated header", 10, 2, 2, XXX_E_STREAMREAD},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.size));
    // The fields lie at offsets 4 and 8, so a header shorter than 12 bytes cannot be patched.
    if (bytes.size() >= 12) {
      std::memcpy(&bytes[4], &c.limit, 4);
      std::memcpy(&bytes[8], &c.count, 4);
    }
    CWorldStream in(0, bytes.data(), bytes.size());
    WaypointList list;
    list.Init(7);
    list.AppendPos(Cell(0, 0, 9, 9));  // replaced by the read, or dropped on failure
    EXPECT_EQ(list.Serialize(in, nullptr), c.result) << c.name;
    // A failed read leaves an empty list: neither the earlier waypoint nor a partly read one
    // remains.
    EXPECT_EQ(list.m_iCount, c.result == 0 ? static_cast<LONG>(c.count) : 0) << c.name;
  }
}

}  // namespace

namespace {

struct WaypointMark {
  SWorld* world;
  float x, y, z;
  DWORD colour;
  float size;
  // Floats are compared exactly, which works because the expected coordinates are small whole
  // numbers.
  bool operator==(const WaypointMark&) const = default;
};

// Keeps the marks in the order of the calls, so the comparison also checks the drawing order.
class WaypointMarkRecorder : public IWaypointDrawer {
 public:
  void DrawMark(SWorld* world, const Vec3& p, DWORD colour, float size) override {
    marks.push_back({world, p.x, p.y, p.z, colour, size});
  }
  std::vector<WaypointMark> marks;
};

}  // namespace

// The debug drawing: the first, third, ... usable waypoint and a usable last
// one, each at its map grid's origin plus its cell, on its map's world.
// Waypoints are given as text: a letter is a cell (x = letter - 'a', y = 1)
// on map 2 (grid origin 10, 20), an upper-case letter the same cell on map 3
// (origin 0, 0, another world), '*' a transport waypoint.
TEST(WaypointList, DrawMarksEverySecondUsableWaypointAndTheLast) {
  FakeWorld world;
  SWorld first{}, second{};
  const FakeEntity& map2 = world.AddMap(2, &first, 64, 64, 10, 20);
  const FakeEntity& map3 = world.AddMap(3, &second, 64, 64, 0, 0);
  const EntityId from = world.Add(7).id;
  const EntityId to = world.Add(8).id;
  // Transport waypoints do not count towards every second one: in "a*bc" the usable ones are a, b,
  // c, and a and c are marked. In "ab*" the b is second and the last waypoint is unusable, so only
  // a is marked. In "abc" the c is both third and last, yet marked once.
  const struct {
    const char* waypoints;
    const char* marked;  // the waypoints marked, in order
  } cases[] = {
      {"", ""},
      {"a", "a"},
      {"ab", "ab"},
      {"abc", "ac"},
      {"abcd", "acd"},
      {"abcde", "ace"},
      {"a*bc", "ac"},
      {"*abc", "ac"},
      {"ab*", "a"},
      {"abc*", "ac"},
      {"aB", "aB"},
      {"Abc", "Ac"},
  };
  for (const auto& c : cases) {
    WaypointPool pool;
    WaypointList list;
    list.Init(20);
    list.m_pPool = &pool;
    for (const char* p = c.waypoints; *p != '\0'; ++p) {
      if (*p == '*') {
        list.AppendTransport(from, to);
        continue;
      }
      const bool upper = *p >= 'A' && *p <= 'Z';
      MapPos pos;
      pos.eidMap = upper ? map3.id : map2.id;
      pos.sp = {static_cast<SHORT>(upper ? *p - 'A' : *p - 'a'), 1, 0};
      list.AppendPos(pos);
    }
    std::vector<WaypointMark> expected;
    for (const char* p = c.marked; *p != '\0'; ++p) {
      const bool upper = *p >= 'A' && *p <= 'Z';
      // The 10 is added for lower-case letters only, as the grid of map 3 starts at 0: 'c' gives 2
      // + 10 = 12, 'B' gives 1.
      const float x = static_cast<float>(upper ? *p - 'A' : *p - 'a' + 10);
      expected.push_back({upper ? &second : &first, x, upper ? 1.0f : 21.0f, 0.0f, 0xFF00FF00u, 1.5f});
    }
    WaypointMarkRecorder recorder;
    list.Draw(&recorder, 0xFF00FF00u, 1.5f);
    EXPECT_EQ(recorder.marks, expected) << c.waypoints;
    list.Draw(nullptr, 0, 0.0f);  // no drawer: nothing to do
    list.Clear();
  }
}
