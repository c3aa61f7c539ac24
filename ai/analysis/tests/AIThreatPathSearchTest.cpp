// The threat-aware paths over a running game server: the node costs the
// path finder's callbacks add, the searches that go around the enemy's
// power, escape from it and rejoin an earlier path, and the smoother that
// never cuts through it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ai/analysis/AIMapPart.h"
#include "ai/analysis/AIPowerPart.h"
#include "ai/analysis/AIThreatPath.h"
#include "ai/analysis/AIWorldElement.h"
#include "ai/analysis/tests/AIPowerUnitSupport.h"
#include "ai/entities/AIWorldUnitElement.h"
#include "ai/entities/tests/AIServerWorldTest.h"
#include "ai/player/AIPlayer.h"
#include "ai/player/tests/AIRecordTestSupport.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/WaypointList.h"
#include "gameserver/pathfinder/PathCore.h"
#include "gameserver/pathfinder/PathQuery.h"
#include "gameserver/pathfinder/QueryStackPool.h"
#include "world/entities/EntityWorldAccess.h"
#include "core/thinkers/Thinker.h"

namespace {

using CellList = std::vector<std::pair<int, int>>;

// Copies the cells out of the linked nodes in path order, so paths can be compared and their ends
// read with front() and back(). An empty path gives an empty list, on which neither may be called.
CellList CellsOf(const WaypointList& path) {
  CellList cells;
  for (const WaypointNode* n = path.m_pFirst; n != nullptr; n = n->next) cells.emplace_back(n->x, n->y);
  return cells;
}

// Fixture for two kinds of test. Some call the path finder's callbacks directly on hand-made
// nodes, others run whole queries through the player's map part. Both read threat from the same
// world element: Power() writes enemy power into its grids, and UnderFire() reads it back to judge
// the resulting paths.
class AIThreatPathSearch : public AIServerWorldTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because the test world it provides is used by the lines
    // below and by Pos().
    AIServerWorldTest::SetUp();
    // Positions know their map's grid, as in a running game.
    InstallGameMapSide();
    m_pPlayer = &AIGiveTestWorldElement(NewPlayer(kAITestSlot), *m_pWorld, kAIModeSelfDriven);
    // The queries run on this map part, and AIPathQueryStateOf() later reads their state from it,
    // so one part serves the whole test.
    m_pMap = AIEnsureMapPart(m_pPlayer);
  }
  void TearDown() override {
    RemoveGameMapSide();
    AIServerWorldTest::TearDown();
  }
  CAIPlayer& Player() { return *m_pPlayer; }
  CAIE_World& World() { return *AIGetWorldElement(m_pPlayer, Pos(0, 0)); }
  MapPos Pos(SHORT x, SHORT y) {
    MapPos pos;
    // The cell is set first because the float position is derived from it.
    pos.FromCell(m_pWorld->MapEntity()->Id, x, y);
    pos.FloatFromCell();
    return pos;
  }
  // Enemy power around the half cell of (x, y): reach power out to inner
  // power cells, zone power out to outer ones.
  void Power(SHORT x, SHORT y, LONG inner, LONG outer, float ground, float air = 0.0f) {
    // The power belongs to a real enemy fighter spawned at the cell. Power cells are two cells
    // wide, so (20, 20) and (21, 21) both fall in power cell (10, 10).
    World().AddUnitPower(AIPowerTestUnit(Player(), *m_pWorld, x, y, inner, outer, ground, air));
  }
  // The player's own fighter at the cell, the lead of the paths.
  SAIEntity* Lead(SHORT x, SHORT y, DWORD type = 12) {
    SEntity* entity = m_pWorld->SpawnOf(type, kAITestSlot, x, y);
    EXPECT_NE(entity, nullptr);
    return &AIBindTestRecord(Player(), entity);
  }
  // Whether the cell's power cell carries reach ground power.
  bool UnderFire(int x, int y) {
    const CellPos cell{static_cast<SHORT>(x), static_cast<SHORT>(y), 0};
    // The limit is 0, so a cell without power still passes as below it and any positive reach
    // power counts as fire. Zone power and air power do not show up here.
    return !World().IsCellBelowPower(cell, kAIPowerGround, false, 0.0f);
  }
  // Counts path nodes, not ground covered: cells lying between two nodes that are apart are not
  // looked at.
  int CellsUnderFire(const CellList& cells) {
    int n = 0;
    for (const auto& [x, y] : cells) n += UnderFire(x, y) ? 1 : 0;
    return n;
  }
  // Appends a run of adjacent cells with both ends included. The ends must share a row, a column
  // or an exact diagonal, because x and y step together and the loop stops only where both match
  // the end.
  void Straight(WaypointList& path, SHORT x0, SHORT y0, SHORT x1, SHORT y1) {
    const int dx = x1 > x0 ? 1 : x1 < x0 ? -1 : 0;
    const int dy = y1 > y0 ? 1 : y1 < y0 ? -1 : 0;
    for (SHORT x = x0, y = y0;; x = static_cast<SHORT>(x + dx), y = static_cast<SHORT>(y + dy)) {
      // Skips a cell that is already the path's last node, so runs can be chained without doubling
      // the corner they share.
      if (path.m_iCount == 0 || path.m_pLast->x != x || path.m_pLast->y != y) path.AppendPos(Pos(x, y));
      if (x == x1 && y == y1) break;
    }
  }

  CAIPlayer* m_pPlayer = nullptr;
  CAIP_Map* m_pMap = nullptr;
};

// A hand-made node of the grid for the callbacks: a cell, or a block of
// the level at block coordinates.
CPathNode Node(CMapGrid* grid, BYTE kind, BYTE level, SHORT x, SHORT y) {
  CPathNode node{};
  node.kind = kind;
  node.level = level;
  node.x = x;
  node.y = y;
  node.map = grid;
  // A block stands for its corner cell, which is its coordinates shifted up by the level: block
  // (8, 12) of level 2 gives cell (32, 48). Any other kind of node has no cell.
  node.cell = kind == kNodeCell    ? grid->GetCell(0, x, y)
              : kind == kNodeBlock ? grid->GetCell(0, static_cast<LONG>(x) << level, static_cast<LONG>(y) << level)
                                   : nullptr;
  return node;
}

// The penalty is flat, not scaled by strength: 60 for ground power 2.0 as for air power 3.0. Reach
// power sets node flags 3, zone power alone sets 2 and costs only when the query avoids it. Option
// bit 0 lowers 60 to 40, and option bit 1 lowers 12 to 9.
TEST_F(AIThreatPathSearch, ThreatCostOfANodeFollowsItsPowerLevelAndOptions) {
  // Reach ground power on the power cells of (20, 20), (30, 48), (32, 48)
  // and (24, 48); zone ground power only at (40, 20); reach air power at
  // (50, 20).
  Power(20, 20, 1, 0, 2.0f);
  // These three powers lie under the corner cells of the block cases: level 2 (6, 12) is cell (24,
  // 48), level 1 (15, 24) is (30, 48), and level 2 (8, 12), level 1 (16, 24) and level 3 (4, 6)
  // are all (32, 48). A block expected to cost 0 therefore has power at its corner, and its zero
  // comes from its level and coordinates.
  Power(30, 48, 1, 0, 2.0f);
  Power(32, 48, 1, 0, 2.0f);
  Power(24, 48, 1, 0, 2.0f);
  Power(40, 20, 0, 0, 1.0f);
  Power(50, 20, 1, 0, 0.0f, 3.0f);
  CMapGrid* grid = GridOfPos(Pos(0, 0));
  ASSERT_NE(grid, nullptr);
  // The lease lends a query and its core, so the callback can be called on one node without
  // running a search.
  CPFQueryLease lease;
  CPathCore* core = lease.core();
  const struct {
    const char* what;
    CPathNode node;
    DWORD flags;
    BYTE layer;
    DWORD options;
    // Step flags already in the core's context when the callback starts, standing for those of the
    // parent node.
    DWORD inherited;
    float cost;
    DWORD nodeFlags;
  } cases[] = {
      {"open ground", Node(grid, kNodeCell, 0, 10, 10), 0, 0, 0, 0, 0.0f, 0},
      {"under fire", Node(grid, kNodeCell, 0, 20, 20), 0, 0, 0, 0, 60.0f, 3},
      {"under fire, option bit 0", Node(grid, kNodeCell, 0, 20, 21), 0, 0, 1, 0, 40.0f, 3},
      {"under fire, avoiding secondary: no second penalty", Node(grid, kNodeCell, 0, 21, 20), kAIPathAvoidSecondary,
       0, 0, 0, 60.0f, 3},
      {"the parent's flags are not the node's", Node(grid, kNodeCell, 0, 20, 20), 0, 0, 0, 3, 60.0f, 3},
      {"secondary only, not avoided", Node(grid, kNodeCell, 0, 40, 20), 0, 0, 0, 0, 0.0f, 0},
      {"secondary only, avoided", Node(grid, kNodeCell, 0, 40, 20), kAIPathAvoidSecondary, 0, 0, 0, 12.0f, 2},
      {"secondary only, avoided, option bit 1", Node(grid, kNodeCell, 0, 41, 21), kAIPathAvoidSecondary, 0, 2, 0,
       9.0f, 2},
      {"air power, ground layer", Node(grid, kNodeCell, 0, 50, 20), 0, 0, 0, 0, 0.0f, 0},
      {"air power, air layer", Node(grid, kNodeCell, 0, 50, 20), 0, 1, 0, 0, 60.0f, 3},
      {"layer 2 never sees power", Node(grid, kNodeCell, 0, 20, 20), kAIPathAvoidSecondary, 2, 0, 0, 0.0f, 0},
      {"level 2 at x 6: not costed", Node(grid, kNodeBlock, 2, 6, 12), 0, 0, 0, 0, 0.0f, 0},
      {"level 2 at (8, 12): costed", Node(grid, kNodeBlock, 2, 8, 12), 0, 0, 0, 0, 60.0f, 3},
      {"level 1, odd x: not costed", Node(grid, kNodeBlock, 1, 15, 24), 0, 0, 0, 0, 0.0f, 0},
      {"level 1, even: costed", Node(grid, kNodeBlock, 1, 16, 24), 0, 0, 0, 0, 60.0f, 3},
      {"level 3: not costed", Node(grid, kNodeBlock, 3, 4, 6), 0, 0, 0, 0, 0.0f, 0},
      {"power cell outside the grid", Node(grid, kNodeCell, 0, 70, 20), 0, 0, 0, 0, 0.0f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SAIPathContext context;
    context.pRequest = lease.query();
    context.dwFlags = c.flags;
    context.ucLayer = c.layer;
    // The context is filled by hand here, so this field has to be kept in step with the flag it
    // mirrors.
    context.bAvoidSecondary = (c.flags & kAIPathAvoidSecondary) != 0 ? 1 : 0;
    context.pWorld = &World();
    lease.query()->m_dwOptions = c.options;
    // The callback adds to the penalty, so it starts from zero in each case. The flags start from
    // the case's inherited value, to show that they neither change the cost nor stay on the node.
    core->m_Context.dwStepFlags = c.inherited;
    core->m_Context.fStepPenalty = 0.0f;
    CPathNode node = c.node;
    AIPathNodeCallback(&context, core, &node);
    EXPECT_EQ(core->m_Context.fStepPenalty, c.cost);
    EXPECT_EQ(core->m_Context.dwStepFlags, c.nodeFlags);
    // Without the escape flag a node's cost must not end the search.
    EXPECT_EQ(core->m_bFound, 0);
    // The plain query gives no node a threat cost.
    context.dwFlags = c.flags | kAIPathPlain;
    core->m_Context.fStepPenalty = 0.0f;
    AIPathNodeCallback(&context, core, &node);
    EXPECT_EQ(core->m_Context.fStepPenalty, 0.0f);
  }
}

// The power cost is a separate term from the flat threat penalty and grows with strength. The
// plain flag removes the penalty but leaves the power cost: ground power 2.5 costs 2.5 with both
// flags, and 60 + 2.5 = 62.5 without the plain one. Layer 0 reads ground power, layer 1 air power,
// and layer 2 neither.
TEST_F(AIThreatPathSearch, PowerCostAddsTheReachPowerOfTheLayer) {
  Power(20, 20, 1, 0, 2.5f, 1.5f);
  CMapGrid* grid = GridOfPos(Pos(0, 0));
  CPFQueryLease lease;
  CPathCore* core = lease.core();
  SAIPathContext context;
  context.pRequest = lease.query();
  context.pWorld = &World();
  const struct {
    DWORD flags;
    BYTE layer;
    float cost;
  } cases[] = {
      {kAIPathCostPower | kAIPathPlain, 0, 2.5f},
      {kAIPathCostPower | kAIPathPlain, 1, 1.5f},
      {kAIPathCostPower | kAIPathPlain, 2, 0.0f},
      {kAIPathCostPower, 0, 62.5f},
      {kAIPathPlain, 0, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " layer " << int(c.layer));
    context.dwFlags = c.flags;
    context.ucLayer = c.layer;
    core->m_Context.dwStepFlags = 0;
    core->m_Context.fStepPenalty = 0.0f;
    CPathNode node = Node(grid, kNodeCell, 0, 20, 20);
    AIPathNodeCallback(&context, core, &node);
    EXPECT_EQ(core->m_Context.fStepPenalty, c.cost);
  }
}

// The power sits in power cell 10 along x. Cell 24 is power cell 12, so a look two power cells
// around still touches it; cell 26 is power cell 13, which looks back only as far as 11.
TEST_F(AIThreatPathSearch, EscapeEndsAtTheFirstNodeWithNoPowerAround) {
  Power(20, 20, 1, 0, 2.0f);
  CMapGrid* grid = GridOfPos(Pos(0, 0));
  CPFQueryLease lease;
  CPathCore* core = lease.core();
  SAIPathContext context;
  context.pRequest = lease.query();
  context.dwFlags = kAIPathEscape;
  context.pWorld = &World();
  // (24, 20) is two power cells from the power: not an escape; (26, 20)
  // is three.
  const struct {
    SHORT x;
    BYTE found;
  } cases[] = {{24, 0}, {26, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    // The found mark stays in the core between calls, so a hit in one case would otherwise pass
    // for a hit in the next.
    core->m_bFound = 0;
    core->m_Context.dwStepFlags = 0;
    core->m_Context.fStepPenalty = 0.0f;
    CPathNode node = Node(grid, kNodeCell, 0, c.x, 20);
    AIPathNodeCallback(&context, core, &node);
    EXPECT_EQ(core->m_bFound, c.found);
    // The core keeps a pointer to the node itself, not a copy, so the addresses are compared while
    // the node is still in scope.
    if (c.found != 0) EXPECT_EQ(core->m_pBest, &node);
  }
}

// A cost function that throws must not leave half its work behind. The guard puts back the penalty
// and flags it found, marks the context as failed and lets the search go on. From then on the
// callback adds nothing for that context, even on a node under fire.
TEST_F(AIThreatPathSearch, AFailingNodeCostKeepsTheNodeAndStopsLaterCosts) {
  Power(20, 20, 1, 0, 2.0f);
  CMapGrid* grid = GridOfPos(Pos(0, 0));
  CPFQueryLease lease;
  CPathCore* core = lease.core();
  SAIPathContext context;
  context.pRequest = lease.query();
  context.pWorld = &World();
  // Both start values are nonzero so that restoring can be told from clearing. Left as the cost
  // function made them, they would read 24 + 60 = 84 and 0x83.
  core->m_Context.dwStepFlags = 0x80;
  core->m_Context.fStepPenalty = 24.0f;
  CPathNode node = Node(grid, kNodeCell, 0, 20, 20);
  AIGuardPathNode(context, core, &node, [](SAIPathContext&, CPathCore* c, CPathNode*) {
    c->m_Context.fStepPenalty += 60.0f;
    c->m_Context.dwStepFlags |= 3;
    // An int is thrown, not an exception class, so a guard that caught only CXxxCException would
    // let it escape.
    throw 1;
  });
  EXPECT_EQ(context.bFailed, 1);
  EXPECT_EQ(core->m_Context.fStepPenalty, 24.0f);
  EXPECT_EQ(core->m_Context.dwStepFlags, 0x80u);
  // The later nodes of the query get nothing.
  core->m_Context.fStepPenalty = 0.0f;
  AIPathNodeCallback(&context, core, &node);
  EXPECT_EQ(core->m_Context.fStepPenalty, 0.0f);
}

// A sector spans two blocks of eight cells each way: cell 20 is in block 20 / 8 = 2 and sector 2 /
// 2 = 1. The usual cap is 3, also for sectors off the map and for a context without a world. Level
// 3 blocks get no threat cost, so the lower cap keeps the search on finer nodes near power.
TEST_F(AIThreatPathSearch, LevelCapOfASectorIsTwoWhereABlockCarriesPower) {
  Power(20, 20, 1, 0, 2.0f);  // block (2, 2): sector (1, 1)
  SAIPathContext context;
  context.pWorld = &World();
  EXPECT_EQ(AIPathLevelCap(&context, nullptr, 1, 1), 2);
  EXPECT_EQ(AIPathLevelCap(&context, nullptr, 0, 0), 3);
  EXPECT_EQ(AIPathLevelCap(&context, nullptr, 2, 1), 3);
  EXPECT_EQ(AIPathLevelCap(&context, nullptr, -1, 40), 3);
  // The same sector asked twice in a row answers the same.
  EXPECT_EQ(AIPathLevelCap(&context, nullptr, 1, 1), 2);
  // Asking for the same sector twice and then for another one checks that a repeated answer is not
  // carried over to a sector it does not belong to.
  EXPECT_EQ(AIPathLevelCap(&context, nullptr, 1, 1), 2);
  EXPECT_EQ(AIPathLevelCap(&context, nullptr, 2, 1), 3);
  context.pWorld = nullptr;
  EXPECT_EQ(AIPathLevelCap(&context, nullptr, 1, 1), 3);
}

// Power of radius 6 around (32, 32) blocks the row between start and goal. The plain query walks
// through it, and the safe one pays with more nodes to stay out. Both return false, because the
// result tells whether an earlier path was rejoined, not whether a way was found.
TEST_F(AIThreatPathSearch, PathGoesAroundThePowerAcrossTheStraightWay) {
  Power(32, 32, 6, 6, 2.0f);
  SAIEntity* lead = Lead(8, 32);
  const MapPos goal = Pos(56, 32);
  WaypointList plain;
  plain.Init(999);
  WaypointList safe;
  safe.Init(999);
  EXPECT_FALSE(FindThreatAwarePath(*m_pMap, Pos(8, 32), &goal, lead, &plain, kAIPathPlain, nullptr, 0, 0, nullptr));
  EXPECT_FALSE(FindThreatAwarePath(*m_pMap, Pos(8, 32), &goal, lead, &safe, 0, nullptr, 0, 0, nullptr));
  ASSERT_GT(plain.m_iCount, 0);
  ASSERT_GT(safe.m_iCount, 0);
  EXPECT_EQ(CellsOf(plain).back(), std::make_pair(56, 32));
  EXPECT_EQ(CellsOf(safe).back(), std::make_pair(56, 32));
  EXPECT_GT(CellsUnderFire(CellsOf(plain)), 20);
  EXPECT_EQ(CellsUnderFire(CellsOf(safe)), 0);
  EXPECT_GT(safe.m_iCount, plain.m_iCount);
  // Each query must hand back the pool bits it borrowed, or later queries would run short of them.
  EXPECT_EQ(g_QueryStackPool.m_dwInUse, 0u);
}

TEST_F(AIThreatPathSearch, PlainFlagSearchesAsIfThereWereNoPower) {
  SAIEntity* lead = Lead(8, 32);
  const MapPos goal = Pos(56, 32);
  WaypointList without;
  without.Init(999);
  // This query has to run before the power is added, since it is the reference the plain one is
  // compared with.
  FindThreatAwarePath(*m_pMap, Pos(8, 32), &goal, lead, &without, 0, nullptr, 0, 0, nullptr);
  Power(32, 32, 6, 6, 2.0f);
  WaypointList plain;
  plain.Init(999);
  FindThreatAwarePath(*m_pMap, Pos(8, 32), &goal, lead, &plain, kAIPathPlain, nullptr, 0, 0, nullptr);
  EXPECT_EQ(CellsOf(plain), CellsOf(without));
}

TEST_F(AIThreatPathSearch, WithNoSafeWayThePathStillReachesTheDestination) {
  // The destination stands in the middle of the power: the cheapest way in
  // goes straight.
  Power(32, 32, 6, 6, 2.0f);
  SAIEntity* lead = Lead(8, 32);
  const MapPos goal = Pos(32, 32);
  WaypointList path;
  path.Init(999);
  FindThreatAwarePath(*m_pMap, Pos(8, 32), &goal, lead, &path, kAIPathAvoidSecondary, nullptr, 0, 0, nullptr);
  ASSERT_GT(path.m_iCount, 0);
  EXPECT_EQ(CellsOf(path).back(), std::make_pair(32, 32));
  // The radius of 6 reaches from power cell 10 to the centre at 16, which is cells 20 to 32 on the
  // row. A straight way in therefore has at most 13 nodes under fire.
  EXPECT_LE(CellsUnderFire(CellsOf(path)), 13);
}

// With the escape flag, the start decides what the search looks for. From inside the power it
// looks for the nearest way out, even when a destination is given; from outside it is an ordinary
// search for the destination. The same list is reused, and each query replaces its contents.
TEST_F(AIThreatPathSearch, EscapeFromInsideEndsOutOfReachAndFromOutsideGoesToTheDestination) {
  Power(32, 32, 6, 6, 2.0f);
  const MapPos goal = Pos(56, 32);
  WaypointList path;
  path.Init(999);
  // Without a destination the search ends at the first node with no
  // power within two power cells.
  SAIEntity* inside = Lead(32, 32);
  FindThreatAwarePath(*m_pMap, Pos(32, 32), nullptr, inside, &path, kAIPathEscape, nullptr, 0, 0, nullptr);
  ASSERT_GT(path.m_iCount, 1);
  const auto end = CellsOf(path).back();
  const CellPos endCell{static_cast<SHORT>(end.first), static_cast<SHORT>(end.second), 0};
  // The radius of 4 is in cells and equals the two power cells that the escape test looks around a
  // node.
  EXPECT_TRUE(World().IsAreaBelowPower(nullptr, endCell, 0, 4, kAIPowerGround, false, 0.0f));
  EXPECT_LT(path.m_iCount, 24);
  // A destination given, a group in reach escapes too...
  FindThreatAwarePath(*m_pMap, Pos(32, 32), &goal, inside, &path, kAIPathEscape, nullptr, 0, 0, nullptr);
  EXPECT_NE(CellsOf(path).back(), std::make_pair(56, 32));
  // ... and one that stands out of reach searches for the destination.
  SAIEntity* outside = Lead(8, 32);
  FindThreatAwarePath(*m_pMap, Pos(8, 32), &goal, outside, &path, kAIPathEscape, nullptr, 0, 0, nullptr);
  EXPECT_EQ(CellsOf(path).back(), std::make_pair(56, 32));
  EXPECT_EQ(CellsUnderFire(CellsOf(path)), 0);
}

// The earlier path's nodes are marked on the grid with a borrowed query bit, from the first safe
// node past the look-ahead onward. Meeting a marked cell ends the search, and the query then
// returns true and sets bCrossedOldPath. The bit must be gone from the cells and back in the pool
// afterwards.
TEST_F(AIThreatPathSearch, EarlierPathIsRejoinedPastItsPowerAndItsBitIsFreeAfter) {
  // The earlier path runs along y 50 from x 4 to 60 (node i at x 4 + i);
  // enemy power lies on its nodes around x 20 (node 16).
  Power(20, 50, 3, 3, 2.0f);
  WaypointList earlier;
  earlier.Init(999);
  Straight(earlier, 4, 50, 60, 50);
  ASSERT_TRUE(UnderFire(20, 50));
  const LONG rejoin =
      FindSafeNodeOnPath(*AIGetPowerPart(&Player()), earlier, 16, earlier.m_iCount - 1, kAIPowerGround, false);
  ASSERT_GT(rejoin, 16);
  // The node just before is still under fire, which shows that the first safe node was returned
  // and not some later one.
  EXPECT_TRUE(UnderFire(4 + rejoin - 1, 50));
  EXPECT_FALSE(UnderFire(4 + rejoin, 50));
  SAIEntity* lead = Lead(20, 34);
  const MapPos goal = Pos(60, 50);
  WaypointList path;
  path.Init(999);
  const DWORD beforeMarks = g_QueryStackPool.m_dwInUse;
  // From node 10 with a look-ahead of 6: node 16.
  EXPECT_TRUE(FindThreatAwarePath(*m_pMap, Pos(20, 34), &goal, lead, &path, 0, &earlier, 10, 6, nullptr));
  EXPECT_EQ(AIPathQueryStateOf(*m_pMap).bCrossedOldPath, 1);
  ASSERT_GT(path.m_iCount, 0);
  const auto end = CellsOf(path).back();
  EXPECT_EQ(end.second, 50);
  // The search may meet the path a little beyond the first safe node, so the end is checked
  // against a range of eight nodes. Ending before that node would mean joining the path while it
  // is still under fire.
  EXPECT_GE(end.first, 4 + rejoin);
  EXPECT_LT(end.first, 4 + rejoin + 8);
  EXPECT_EQ(CellsUnderFire(CellsOf(path)), 0);
  EXPECT_EQ(g_QueryStackPool.m_dwInUse, beforeMarks);
  CMapGrid* grid = GridOfPos(Pos(0, 0));
  for (const auto& [x, y] : CellsOf(earlier)) EXPECT_EQ(grid->GetCell(0, x, y)->dwFlags & kQueryBitMask, 0u);
  // Without an earlier path the same query goes to the destination.
  EXPECT_FALSE(FindThreatAwarePath(*m_pMap, Pos(20, 34), &goal, lead, &path, 0, nullptr, 0, 0, nullptr));
  EXPECT_EQ(AIPathQueryStateOf(*m_pMap).bCrossedOldPath, 0);
  EXPECT_EQ(CellsOf(path).back(), std::make_pair(60, 50));
  // An earlier path all under fire is not rejoined.
  WaypointList burning;
  burning.Init(999);
  // Cells 18 to 22 are power cells 9 to 11, inside the radius of 3 around power cell 10, so no
  // node is left to rejoin.
  Straight(burning, 18, 50, 22, 50);
  EXPECT_FALSE(FindThreatAwarePath(*m_pMap, Pos(20, 34), &goal, lead, &path, 0, &burning, 0, 0, nullptr));
  EXPECT_EQ(CellsOf(path).back(), std::make_pair(60, 50));
}

// One list is both the earlier path and the output. Its cells have to be unmarked even though the
// nodes that named them are replaced by the result.
TEST_F(AIThreatPathSearch, EarlierPathThatIsAlsoTheResultIsRejoinedAndUnmarked) {
  WaypointList path;
  path.Init(999);
  Straight(path, 4, 50, 60, 50);
  SAIEntity* lead = Lead(20, 34);
  const MapPos goal = Pos(60, 50);
  EXPECT_TRUE(FindThreatAwarePath(*m_pMap, Pos(20, 34), &goal, lead, &path, 0, &path, 0, 5, nullptr));
  ASSERT_GT(path.m_iCount, 0);
  EXPECT_EQ(CellsOf(path).back().second, 50);
  EXPECT_EQ(g_QueryStackPool.m_dwInUse, 0u);
  CMapGrid* grid = GridOfPos(Pos(0, 0));
  // The old cells are walked by their coordinates because the list now holds the new path.
  for (SHORT x = 4; x <= 60; ++x) EXPECT_EQ(grid->GetCell(0, x, 50)->dwFlags & kQueryBitMask, 0u);
}

// A search that fails halfway must still clear the earlier path's marks and return its bit. The
// pool is drained until the marking succeeds and the search behind it is refused.
TEST_F(AIThreatPathSearch, EarlierPathsBitGoesBackWhenTheSearchThrows) {
  WaypointList earlier;
  earlier.Init(999);
  Straight(earlier, 4, 50, 60, 50);
  SAIEntity* lead = Lead(20, 34);
  const MapPos goal = Pos(60, 50);
  // Three bits are left: the earlier path takes one, the search cannot take
  // the five it needs.
  std::vector<DWORD> taken;
  while (kQueryBitCount - static_cast<int>(taken.size()) > 3)
    taken.push_back(g_QueryStackPool.Acquire(__FILE__, __LINE__));
  // Taken after the draining, so it includes the bits held by the test itself and any difference
  // comes from the query.
  const DWORD before = g_QueryStackPool.m_dwInUse;
  WaypointList path;
  path.Init(999);
  try {
    FindThreatAwarePath(*m_pMap, Pos(20, 34), &goal, lead, &path, 0, &earlier, 0, 5, nullptr);
    ADD_FAILURE() << "no refusal";
  } catch (CXxxCException& e) {
    EXPECT_EQ(e.GetCode(), XXX_E_BADROOTKEY);
  }
  EXPECT_EQ(g_QueryStackPool.m_dwInUse, before);
  CMapGrid* grid = GridOfPos(Pos(0, 0));
  for (const auto& [x, y] : CellsOf(earlier)) EXPECT_EQ(grid->GetCell(0, x, y)->dwFlags & kQueryBitMask, 0u);
  // The pool is global, and other tests expect it to be empty, so the bits held here have to go
  // back.
  for (DWORD bit : taken) g_QueryStackPool.Release(bit);
  if (m_pServer != nullptr) m_pServer->m_bCrashHandled = 0;
}

// The detour has 5 + 22 + 52 + 22 = 101 nodes, each shared corner counted once. Smoothing must
// shorten it while keeping both ends. A shortcut is allowed only where it stays out of the power,
// unless the plain flag is set.
TEST_F(AIThreatPathSearch, SmoothingNeverCutsThroughThePower) {
  Power(32, 32, 6, 6, 2.0f);
  SAIEntity* lead = Lead(8, 32);
  // Around the power with a corner the smoother may cut: out to x 4, up
  // to y 54, along it, down x 56.
  const auto around = [&](WaypointList& path) {
    path.Init(999);
    Straight(path, 8, 32, 4, 32);
    Straight(path, 4, 32, 4, 54);
    Straight(path, 4, 54, 56, 54);
    Straight(path, 56, 54, 56, 32);
  };
  WaypointList safe;
  around(safe);
  const LONG before = safe.m_iCount;
  // Passing -1 for both the first and the last node smooths the whole path.
  SmoothPathSafely(lead, &safe, kAIPathWalkMode, 0, -1, -1);
  EXPECT_LT(safe.m_iCount, before);
  EXPECT_EQ(CellsUnderFire(CellsOf(safe)), 0);
  EXPECT_EQ(CellsOf(safe).front(), std::make_pair(8, 32));
  EXPECT_EQ(CellsOf(safe).back(), std::make_pair(56, 32));
  // The plain smoother takes the straight shortcut through it.
  WaypointList plain;
  around(plain);
  SmoothPathSafely(lead, &plain, kAIPathWalkMode, kAIPathPlain, -1, -1);
  EXPECT_GT(CellsUnderFire(CellsOf(plain)), 0);
  EXPECT_EQ(CellsOf(plain).back(), std::make_pair(56, 32));
  // A last node past the end is the path's last node; a one-node range
  // leaves the path alone.
  WaypointList again;
  around(again);
  SmoothPathSafely(lead, &again, kAIPathWalkMode, 0, 1, 9999);
  // Starting at node 1 and running past the end gives the same result as the whole range above.
  EXPECT_EQ(CellsOf(again), CellsOf(safe));
  WaypointList untouched;
  around(untouched);
  SmoothPathSafely(lead, &untouched, kAIPathWalkMode, kAIPathPlain, 5, 6);
  EXPECT_EQ(untouched.m_iCount, before);
}

// Both calls work on the same map part, so their timer calls add up to 2. The stamp is the frame
// number plus one, which makes it nonzero even in frame 0.
TEST_F(AIThreatPathSearch, QueryStampsTheFrameAndCountsItsTime) {
  SAIEntity* lead = Lead(8, 32);
  const MapPos goal = Pos(20, 32);
  WaypointList path;
  path.Init(999);
  FindThreatAwarePath(*m_pMap, Pos(8, 32), &goal, lead, &path, kAIPathShortcutFirst | kAIPathShortcutEvery10, nullptr,
                      0, 0, nullptr);
  // The cast selects the call that takes the part by its base class. It must reach the same query
  // state as the direct call.
  FindThreatAwarePath(static_cast<CAIP&>(*m_pMap), Pos(8, 32), &goal, lead, &path, 0, nullptr, 0, 0, nullptr);
  const SAIPathQueryState& state = AIPathQueryStateOf(*m_pMap);
  EXPECT_EQ(state.dwFrameStamp, XxxGetGameServerFrame() + 1);
  EXPECT_EQ(state.dwTimerCalls, 2u);
  EXPECT_EQ(CellsOf(path).back(), std::make_pair(20, 32));
}

}  // namespace
