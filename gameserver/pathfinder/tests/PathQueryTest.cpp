#include <gtest/gtest.h>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gameserver/pathfinder/tests/PathTestSupport.h"

namespace {

TEST(QueryStackPool, LendsTheLowestFreeBit) {
  QueryStackPool pool;
  EXPECT_EQ(pool.Acquire("a", 1), 1u);
  EXPECT_EQ(pool.Acquire("b", 2), 2u);
  pool.Release(1);
  EXPECT_EQ(pool.Acquire("c", 3), 1u);
  EXPECT_EQ(pool.m_aRecords[0].iLine, 3);
  EXPECT_EQ(pool.m_aRecords[0].dwSerial, 2u);
  // Values that are not one lent bit change nothing.
  pool.Release(0x80000000u);
  pool.Release(3u);
  EXPECT_EQ(pool.m_dwInUse, 3u);
}

TEST(QueryStackPool, AllBitsLentIsRefusedNeverBit31) {
  QueryStackPool pool;
  for (int i = 0; i < kQueryBitCount; ++i) EXPECT_EQ(pool.Acquire("t", i), 1u << i);
  EXPECT_EQ(pool.m_dwInUse, kQueryBitMask);
  try {
    pool.Acquire("t", 99);
    ADD_FAILURE() << "no refusal";
  } catch (CXxxCException& e) {
    EXPECT_EQ(e.GetCode(), XXX_E_BADROOTKEY);
  }
  EXPECT_EQ(pool.m_dwInUse, kQueryBitMask);
  pool.Release(1u << 30);
  EXPECT_EQ(pool.Acquire("t", 100), 1u << 30);
}

// Takes all but `left` of the mark bits; gives them back at the end.
struct BitsTaken {
  explicit BitsTaken(int left) {
    for (int i = 0; i < kQueryBitCount - left; ++i) mask |= g_QueryStackPool.Acquire("hold", i);
  }
  ~BitsTaken() {
    for (int i = 0; i < kQueryBitCount; ++i)
      if ((mask & (1u << i)) != 0) g_QueryStackPool.Release(1u << i);
  }
  DWORD mask = 0;
};

TEST(QueryStackPool, SearchRefusedForWantOfBitsGivesBackWhatItTook) {
  PathScene scene({"........", "........"});
  {
    BitsTaken held(3);  // a search needs five
    CPathRequest request = scene.Request(0, 0, 6, 1);
    WaypointList path;
    path.Init(20);
    try {
      g_pPathCore->FindPath(request, &path, 0, 4, 0, 0.0f);
      ADD_FAILURE() << "no refusal";
    } catch (CXxxCException& e) {
      EXPECT_EQ(e.GetCode(), XXX_E_BADROOTKEY);
    }
    EXPECT_EQ(g_QueryStackPool.m_dwInUse, held.mask);
    // A wave needs four.
    CPlasmaPos* wave = CPlasmaPos::Init("", 1);
    EXPECT_THROW(wave->Start(0, scene.At(1, 1), nullptr, nullptr, 0, 0, 0, 5.0f, 1, nullptr), CXxxCException);
    CPlasmaPos::Release(wave);
    EXPECT_EQ(g_QueryStackPool.m_dwInUse, held.mask);
    EXPECT_EQ(g_PlasmaPosPool.m_wOpenCount, 0);
  }
  ExpectNoMarksLeft(scene);
  // With the bits back the same search runs.
  CPathRequest request = scene.Request(0, 0, 6, 1);
  WaypointList path;
  path.Init(20);
  g_pPathCore->FindPath(request, &path, 0, 4, 0, 0.0f);
  EXPECT_EQ(Cells(path).back(), std::make_pair(6, 1));
  ExpectNoMarksLeft(scene);
}

TEST(PathRepair, GuardedRepathInOneCellLeavesThePathEmpty) {
  PathScene scene({"........", "........"});
  CPathRequest request = scene.Request(3, 1, 3, 1);
  request.mode = kRequestUnitPath;
  WaypointList path;
  path.Init(20);
  path.AppendPos(scene.At(0, 0));
  RepathGuarded(request, &path, nullptr, 0, 10.0f);
  EXPECT_EQ(path.m_iCount, 0);
  // Another cell: a path to it.
  request.target = scene.At(6, 1);
  RepathGuarded(request, &path, nullptr, 0, 10.0f);
  EXPECT_EQ(Cells(path).back(), std::make_pair(6, 1));
  ExpectNoMarksLeft(scene);
}

LONG g_rejoinIndex = -1;
bool RecordRejoin(CPathRequest&, WaypointList*, WaypointList*, LONG index, float) {
  g_rejoinIndex = index;
  return true;
}

TEST(PathRepair, RejoinIndexIsLoweredToTheOtherPathsLast) {
  PathScene scene({"........", "........"});
  WaypointList other;
  other.Init(10);
  for (int x = 0; x < 3; ++x) other.AppendPos(scene.At(x, 0));
  const struct {
    LONG index;
    LONG expect;
  } cases[] = {{10, 2}, {2, 2}, {1, 1}};
  g_pfnRejoinPath = &RecordRejoin;
  for (const auto& c : cases) {
    CPathRequest request = scene.Request(0, 1, 5, 1);
    request.mode = kRequestRejoin;
    WaypointList path;
    path.Init(10);
    g_PathRepair.Repath(request, &path, &other, c.index, 10.0f);
    EXPECT_EQ(g_rejoinIndex, c.expect);
  }
  g_pfnRejoinPath = nullptr;
}

TEST(PathQuery, QueriesAreReusedAndNestedSearchesTakeTheirOwn) {
  PathScene scene({"........", "........"});
  CPFQuery* a = g_CPFQueryPool.Acquire("t", 1);
  CPFQuery* b = g_CPFQueryPool.Acquire("t", 2);
  EXPECT_NE(a, b);
  EXPECT_NE(a->m_pCore, b->m_pCore);
  EXPECT_EQ(g_CPFQueryPool.m_iInUse, 2);
  g_CPFQueryPool.Release(b);
  EXPECT_EQ(g_CPFQueryPool.Acquire("t", 3), b);
  g_CPFQueryPool.Release(a);
  g_CPFQueryPool.Release(b);
  EXPECT_EQ(g_CPFQueryPool.m_iInUse, 0);
}

TEST(PathQuery, OptionBitsOfAQueryStartClearWhenItIsHandedOutAgain) {
  PathScene scene({"....", "...."});
  CPFQuery* a = g_CPFQueryPool.Acquire("t", 1);
  a->m_dwOptions = 3;
  g_CPFQueryPool.Release(a);
  CPFQuery* again = g_CPFQueryPool.Acquire("t", 2);
  EXPECT_EQ(again, a);
  EXPECT_EQ(again->m_dwOptions, 0u);
  g_CPFQueryPool.Release(again);
}

// A node callback that ends the search at the first node it is handed at
// a cell, and the level it saw for every node.
struct EndProbe {
  CPFQuery* query = nullptr;
  LONG x = 0;
  LONG y = 0;
  std::vector<BYTE> levels;
};
void EndAtCell(void* data, CPathCore*, CPathNode* node) {
  auto* p = static_cast<EndProbe*>(data);
  p->levels.push_back(PathNodeLevel(node));
  if (node->kind == kNodeCell && node->x == p->x && node->y == p->y) p->query->EndAtNode(node);
}

TEST(PathQuery, ANodeCallbackEndsTheSearchAtItsNode) {
  // The target lies at (15, 7); the callback ends the search at (6, 0).
  PathScene scene(std::vector<std::string>(8, std::string(16, '.')));
  CPFQueryLease lease;
  EndProbe probe{lease.query(), 6, 0, {}};
  WaypointList path;
  path.Init(100);
  const MapPos start = scene.At(0, 0);
  const MapPos target = scene.At(15, 7);
  lease.query()->Run(start, 0, nullptr, nullptr, nullptr, nullptr, &EndAtCell, &probe, 0, 0, 0.0f, 0, nullptr, 0,
                     &path, &target, 0, 0, nullptr);
  ASSERT_GT(path.m_iCount, 0);
  EXPECT_EQ(Cells(path).back(), std::make_pair(6, 0));
  EXPECT_EQ(lease.core()->m_dwFlags & kPathPartial, 0u);
  // Cells only at level 0: the levels seen are all 0.
  for (BYTE level : probe.levels) EXPECT_EQ(level, 0);
  ExpectNoMarksLeft(scene);
  // The level of a block node is its block level, of a region 3.
  CPathNode block{};
  block.kind = kNodeBlock;
  block.level = 2;
  CPathNode region{};
  region.kind = kNodeRegion;
  EXPECT_EQ(PathNodeLevel(&block), 2);
  EXPECT_EQ(PathNodeLevel(&region), 3);
  // A null node ends nothing.
  lease.query()->EndAtNode(nullptr);
}

// The callbacks of a configured search on the shared core read the node
// being expanded and carry values from parent to child.
struct ValueProbe {
  std::vector<std::pair<float, LONG>> seen;
};
void ProbeCell(void* data, CMapGrid*, LONG, LONG) {
  auto* p = static_cast<ValueProbe*>(data);
  p->seen.emplace_back(GetPathQueryResult(), GetPathNodeValue());
  SetPathNodeValue(GetPathNodeValue() + 1);
}

TEST(PathQuery, StartPathQueryRunsOnTheSharedCore) {
  PathScene scene({"....", "...."});
  ValueProbe probe;
  const MapPos start = scene.At(0, 0);
  const DWORD calls = g_PathStats.dwStartPathQueryCalls;
  StartPathQuery(nullptr, nullptr, nullptr, nullptr, &ProbeCell, &probe, 0, 0, 0.0f, 0, 0, 0, 0, 0, 0, &start,
                 nullptr);
  EXPECT_EQ(g_PathStats.dwStartPathQueryCalls, calls + 1);
  EXPECT_EQ(g_pPathCore->m_iLastNodeCount, 8);
  // The start node (no node expanded yet), then its children (0, 1) and
  // (1, 0) while the start is expanded: the second sees the value the first
  // left on the start.
  ASSERT_EQ(probe.seen.size(), 8u);
  EXPECT_EQ(probe.seen[0], std::make_pair(0.0f, LONG{0}));
  EXPECT_EQ(probe.seen[1], std::make_pair(0.0f, LONG{0}));
  EXPECT_EQ(probe.seen[2], std::make_pair(0.0f, LONG{1}));
  ExpectNoMarksLeft(scene);
  // The query's callback and data end with it: a later search of the core
  // (a unit's path) must not call into a query object that is gone.
  EXPECT_EQ(g_pPathCore->m_pfnPerNodeCell, nullptr);
  EXPECT_EQ(g_pPathCore->m_pUserData, nullptr);
  EXPECT_EQ(g_pPathCore->m_fCfgMaxCost, kNoDistance);
}

}  // namespace
