/*
 * Checks the per-cell rules that movement and placement rest on: the two tables of cell tests,
 * steps, footprint expansion, placing a type or entity, crossing between bridge and ground, and
 * the search for a free position. Most tests run rows of cases, building a small text grid and
 * installing scripted queries or a world. The queries and the failure flags are global, so each
 * fake is taken out again before it goes out of scope. The last test leaves the fakes aside and
 * registers entities in a world grid, so that the area query itself is measured.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "gameserver/grid/CellTests.h"
#include "gameserver/grid/tests/GridFixture.h"
#include "gameserver/grid/tests/RealGridWorld.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/EntityWorldAccess.h"

namespace {

// Answers each query from a plain field, so a case sets just the fact it is about and the defaults
// cover the rest. The defaults describe a quiet scene: an entity that stands still, is visible, is
// not allied, and has clear ground around it. It also records the area checks, which is how tests
// see which positions were tried.
class FakeQueries : public ICellTestQueries {
 public:
  bool moving = false;
  float speed = 0.0f;
  float fullSpeed = 1.0f;
  float occupantHeading = 0.0f;
  LONG resourceKind = 0;
  LONG gatherAmount = 0;
  bool gatherRefuses = false;
  LONG state = 0;
  bool allied = false;
  bool busy = false;
  bool standing = true;
  bool fighting = false;
  LONG placement = 0;
  bool visible = true;
  BYTE playerType = 0;
  DWORD playerFlags = 0;
  bool hasMask = false;
  DWORD mask = 0;
  bool ruleAllows = true;
  int localPlayer = 0;
  // Tests reset this by hand between two searches on the same scene, since nothing here sets it
  // back.
  int areaChecks = 0;
  std::function<bool(const MapPos&)> areaClear = [](const MapPos&) { return true; };
  // The one entity that gets its own heading and state; other entities get the fixed values. Scene
  // points it at its second entity, so the searcher and the occupant can differ within one query.
  const SEntity* occupant = nullptr;

  bool IsMoving(const SEntity*) override { return moving; }
  float GetSpeed(const SEntity*) override { return speed; }
  float GetFullSpeed(const SEntity*) override { return fullSpeed; }
  // The searcher's fixed heading of 10 is the base of the heading cases. An occupant at 100 is 90
  // degrees off and still moves along; one at 110 is 100 off and does not. One at 300 is 290 off,
  // which is 70 the other way round, so it passes.
  float GetHeading(const SEntity* e) override { return e == occupant ? occupantHeading : 10.0f; }
  LONG GetResourceKind(const SEntity*) override { return resourceKind; }
  LONG GetGatherAmount(const SEntity*) override { return gatherAmount; }
  bool GatherRefuses(const SEntity*, const SEntity*) override { return gatherRefuses; }
  LONG GetState(const SEntity* e) override { return e == occupant ? state : 0; }
  bool IsAllied(int, BYTE) override { return allied; }
  bool IsBusy(const SEntity*) override { return busy; }
  bool IsInStandState(const SEntity*) override { return standing; }
  bool IsFighting(const SEntity*) override { return fighting; }
  LONG PlacementQuery(const SEntity*) override { return placement; }
  bool IsVisibleToPlayer(const SEntity*, int) override { return visible; }
  BYTE GetPlayerType(int) override { return playerType; }
  DWORD GetPlayerFlags(int) override { return playerFlags; }
  // The mask is written even when the answer is false; the return value alone says whether the
  // player has one.
  bool GetPlayerMask(const SEntity*, DWORD* m) override {
    *m = mask;
    return hasMask;
  }
  bool TypePlacementRuleAllows(const SEntityType*, const MapPos&, int, bool) override { return ruleAllows; }
  int GetLocalPlayer() override { return localPlayer; }
  // Centres in the order they were asked, which lets the search tests check both the set of cells
  // and their sequence.
  std::vector<MapPos> areaCentres;
  // Stays at -1 until the first area check, so a check with radius 0 can be told from no check at
  // all.
  float areaRadius = -1.0f;
  bool IsAreaClear(const MapPos& pos, float radius, const SEntityType*) override {
    ++areaChecks;
    areaCentres.push_back(pos);
    areaRadius = radius;
    return areaClear(pos);
  }
};

// Two special cells: '#' at (3, 3) is closed ground, and '1' at (5, 5) lets fliers through but not
// walkers.
std::vector<std::string> Rows8() {
  return {"........", "........", "........", "...#....", "........", ".....1..", "........", "........"};
}

// One searcher of player 1, a second entity, and the cell (1, 1) between them, with the fake
// queries installed for as long as the scene lives. The destructor puts the default queries back,
// so two scenes must not overlap: the first to end would take the other's queries away.
struct Scene {
  TextGrid g;
  FakeQueries q;
  TestEntity searcher{0};
  TestEntity other{0};
  // Stands in as move data for both entities. The cases use the set or null pointer to tell a unit
  // from a building, so the number itself plays no part.
  int moveData = 0;
  // A single link, so the chain holds one entity at a time and a second call of Chain replaces the
  // first.
  SGridEntityLink link{};
  SMapGridCell* cell;
  bool strict = false;
  bool nullSearcher = false;
  int moveClass = 0;
  LONG argument = 0;

  explicit Scene(const std::vector<std::string>& rows = {"....", "....", "....", "...."}) : g(rows) {
    SetCellTestQueries(&q);
    cell = g.Cell(1, 1);
    searcher.entity.Owner = 1;
    searcher.entity.apData[ED_MOVE] = &moveData;
    other.entity.Owner = 1;
    q.occupant = &other.entity;
  }
  ~Scene() { SetCellTestQueries(nullptr); }
  // Owner 1 is the searcher's own player, so the default makes a friendly unit; the cases pass 2
  // for a stranger. The occupant is set on the cell directly, without laying a footprint or adding
  // a chain link.
  void Occupy(bool withMove = true, BYTE owner = 1) {
    other.entity.Owner = owner;
    other.entity.apData[ED_MOVE] = withMove ? &moveData : nullptr;
    cell->pOccupant = &other.entity;
  }
  // Kind 3 without move data is what the cases treat as a resource site. It is empty until a case
  // also sets resourceKind, as the two A0 site cases show.
  void ResourceSite() {
    Occupy(false);
    other.entity.Id.kind = 3;
  }
  void Chain(SEntity* e) {
    link.pEntity = e;
    cell->pEntities = &link;
  }
};

enum Table { A, B };
// The setup changes a fresh scene before the test runs, so the order of the rows has no influence
// on their results.
struct Case {
  const char* name;
  Table table;
  int test;
  std::function<void(Scene&)> setup;
  bool expected;
};

// Calls the table entries directly instead of going through a step, so each row shows what one
// test alone answers. The same scene often runs against several entries: a stranger's unit is
// refused by A2 and A6 but passed by A5 and A7.
TEST(CellTests, TablesAAndB) {
  const auto none = [](Scene&) {};
  // Level 36 is the first one A0 refuses; 35 still passes. A12 and B2 pass the same cell, so the
  // height limit does not belong to every test.
  const auto tooHigh = [](Scene& s) { s.cell->ucLevel = 36; };
  const auto unit = [](Scene& s) { s.Occupy(true, 2); };
  const auto ownUnit = [](Scene& s) { s.Occupy(true, 1); };
  const auto building = [](Scene& s) { s.Occupy(false, 2); };
  const auto site = [](Scene& s) { s.ResourceSite(); };
  // For the B3 mask rows the argument picks the bit: with argument 1, mask 0x1 has bit 1 clear and
  // passes, while mask 0x2 has it set and refuses. The speed rows sit close around the limit: 0.81
  // of a full speed of 1.0 is too slow, 0.9 is enough.
  const Case cases[] = {
      {"A0 empty", A, 0, none, true},
      {"A0 too high", A, 0, tooHigh, false},
      {"A0 level 35 still passes", A, 0, [](Scene& s) { s.cell->ucLevel = 35; }, true},
      {"A0 site with resources", A, 0, [](Scene& s) { s.ResourceSite(); s.q.resourceKind = 5; }, false},
      {"A0 empty site", A, 0, site, true},
      {"A1 standing unit", A, 1, unit, false},
      {"A1 moving unit", A, 1, [](Scene& s) { s.Occupy(true, 2); s.q.moving = true; }, true},
      {"A1 searcher in the chain", A, 1, [](Scene& s) { s.Occupy(true, 2); s.Chain(&s.searcher.entity); }, true},
      {"A1 allied stander in the chain", A, 1,
       [](Scene& s) { s.Occupy(true, 2); s.Chain(&s.other.entity); s.q.state = 3; }, false},
      {"A2 unit", A, 2, unit, false},
      {"A2 the searcher", A, 2, [](Scene& s) { s.cell->pOccupant = &s.searcher.entity; }, true},
      {"A3 moving along", A, 3, [](Scene& s) { s.Occupy(true, 2); s.q.speed = 0.9f; s.q.occupantHeading = 100.0f; }, true},
      {"A3 heading away", A, 3, [](Scene& s) { s.Occupy(true, 2); s.q.speed = 0.9f; s.q.occupantHeading = 110.0f; }, false},
      {"A3 heading wraps", A, 3, [](Scene& s) { s.Occupy(true, 2); s.q.speed = 0.9f; s.q.occupantHeading = 300.0f; }, true},
      {"A3 too slow", A, 3, [](Scene& s) { s.Occupy(true, 2); s.q.speed = 0.81f; }, false},
      {"A3 no searcher", A, 3, [](Scene& s) { s.Occupy(true, 2); s.q.speed = 1.0f; s.nullSearcher = true; }, false},
      {"A4 site", A, 4, site, false},
      {"A4 building", A, 4, building, true},
      {"A5 site", A, 5, site, false},
      {"A5 unit", A, 5, unit, true},
      {"A6 unit", A, 6, unit, false},
      {"A6 empty", A, 6, none, true},
      {"A7 unit", A, 7, unit, true},
      {"A7 building", A, 7, building, false},
      {"A8 flag bit 31", A, 8, [](Scene& s) { s.cell->dwFlags |= kCellBlocked; }, false},
      {"A8 empty", A, 8, none, true},
      {"A9 busy own unit", A, 9, [](Scene& s) { s.Occupy(true, 1); s.q.busy = true; }, false},
      {"A9 own unit walking", A, 9, [](Scene& s) { s.Occupy(true, 1); s.q.standing = false; }, true},
      {"A9 own building", A, 9, [](Scene& s) { s.Occupy(false, 1); }, false},
      {"A9 neutral owner 12 standing", A, 9, [](Scene& s) { s.Occupy(true, 12); }, false},
      {"A9 no searcher", A, 9, [](Scene& s) { s.Occupy(true, 2); s.nullSearcher = true; }, false},
      {"A9 own standing unit", A, 9, [](Scene& s) { s.Occupy(true, 1); }, false},
      {"A9 own stander in state 3 in the chain", A, 9,
       [](Scene& s) { s.Occupy(true, 1); s.Chain(&s.other.entity); s.q.state = 3; }, true},
      {"A9 own stander in state 2 in the chain", A, 9,
       [](Scene& s) { s.Occupy(true, 1); s.Chain(&s.other.entity); s.q.state = 2; }, false},
      {"A9 the searcher on the cell", A, 9,
       [](Scene& s) { s.cell->pOccupant = &s.searcher.entity; s.Chain(&s.other.entity); }, true},
      {"A10 no searcher, fighting", A, 10,
       [](Scene& s) { s.Occupy(true, 2); s.nullSearcher = true; s.q.fighting = true; }, true},
      {"A11 refused building", A, 11, [](Scene& s) { s.Occupy(false, 2); s.q.gatherRefuses = true; }, false},
      {"A11 refused unit", A, 11, [](Scene& s) { s.Occupy(true, 2); s.q.gatherRefuses = true; }, true},
      {"A12 too high", A, 12, tooHigh, true},
      {"A13 own standing unit", A, 13, ownUnit, true},
      {"A13 other owner", A, 13, unit, false},
      {"A14 site with resources", A, 14, [](Scene& s) { s.ResourceSite(); s.q.resourceKind = 1; }, false},
      {"A14 unit", A, 14, unit, true},
      {"A15 building answering", A, 15, [](Scene& s) { s.Occupy(false, 2); s.q.placement = 1; }, false},
      {"A15 building silent", A, 15, building, true},
      {"A16 building", A, 16, building, false},
      {"A16 unit", A, 16, unit, true},
      {"B0 unit", B, 0, unit, false},
      {"B0 empty", B, 0, none, true},
      {"B1 empty", B, 1, none, false},
      {"B2 too high", B, 2, tooHigh, true},
      {"B3 allied unit", B, 3, [](Scene& s) { s.Occupy(true, 2); s.q.allied = true; }, true},
      {"B3 scripted player", B, 3,
       [](Scene& s) { s.Occupy(true, 2); s.q.playerType = 6; s.q.playerFlags = 4; s.q.visible = false; }, false},
      {"B3 unseen unit", B, 3, [](Scene& s) { s.Occupy(true, 2); s.q.visible = false; }, true},
      {"B3 placement mask clear", B, 3,
       [](Scene& s) { s.Occupy(false, 2); s.other.entity.Id.kind = 2; s.q.hasMask = true; s.q.mask = 0x1; s.argument = 1; },
       true},
      {"B3 placement mask set", B, 3,
       [](Scene& s) { s.Occupy(false, 2); s.other.entity.Id.kind = 2; s.q.hasMask = true; s.q.mask = 0x2; s.argument = 1; },
       false},
      {"B4 flag bit 31", B, 4, [](Scene& s) { s.cell->dwFlags |= kCellBlocked; }, false},
      {"B5 site", B, 5, site, false},
      {"B5 building", B, 5, building, true},
      {"B6 class without costs", B, 6, [](Scene& s) { s.moveClass = 4; }, false},
      {"B7 moving along", B, 7, [](Scene& s) { s.Occupy(true, 2); s.q.speed = 1.0f; }, true},
      {"B8 state 1", B, 8, [](Scene& s) { s.Occupy(false, 2); s.q.state = 1; }, true},
      {"B9 busy", B, 9, [](Scene& s) { s.Occupy(true, 2); s.q.busy = true; }, false},
      {"B9 standing", B, 9, unit, true},
      {"B10 chain without move data", B, 10, [](Scene& s) { s.Occupy(false, 2); s.Chain(&s.other.entity); }, false},
      {"B10 chain of units", B, 10, [](Scene& s) { s.Occupy(true, 2); s.Chain(&s.other.entity); }, true},
      {"B11 building", B, 11, building, false},
      {"B12 unit", B, 12, unit, true},
      {"B13 unseen unit", B, 13, [](Scene& s) { s.Occupy(true, 2); s.q.visible = false; }, true},
  };
  for (const Case& c : cases) {
    Scene s;
    c.setup(s);
    // Several tests compare the occupant with the searcher, so the cases without one check that a
    // null searcher gets an answer too. A3 and A9 refuse then, while A10 lets a fighting unit
    // pass.
    const SEntity* searcher = s.nullSearcher ? nullptr : &s.searcher.entity;
    bool result;
    if (c.table == A) {
      // A new context for each row, because a test may write step flags and a penalty into it, as
      // A9 does.
      CellTestContext ctx(nullptr, 0, FindGridShape(0), searcher, GetMoveClass(s.moveClass), nullptr, 1, false, 0,
                          nullptr, nullptr, 0);
      result = CellTestTableA[c.test](&ctx, s.cell, s.argument);
    } else {
      // The second table works without a context: it takes the number of the movement class where
      // the first takes its record. That is how the B6 row can ask about class 4, which has no
      // costs.
      result = CellTestTableB[c.test](s.cell, searcher, s.moveClass, s.argument);
    }
    EXPECT_EQ(result, c.expected) << c.name;
  }
}

// The stranger stands still with move data. The lenient test passes it but leaves a price on the
// step, a flag and a penalty of 24; the strict test refuses, and a refusal must leave both at
// zero.
TEST(CellTests, A9PenalisesPassingAStranger) {
  for (const bool strict : {false, true}) {
    Scene s;
    s.Occupy(true, 2);
    CellTestContext ctx(nullptr, 0, FindGridShape(0), &s.searcher.entity, GetMoveClass(0), nullptr, 1, false, 0,
                        nullptr, nullptr, 0);
    ctx.bStrict = strict ? 1 : 0;
    EXPECT_EQ(CellTestTableA[9](&ctx, s.cell, 0), !strict);
    EXPECT_EQ(ctx.dwStepFlags, strict ? 0u : kStepPassedUnit);
    EXPECT_EQ(ctx.fStepPenalty, strict ? 0.0f : 24.0f);
  }
}

// The mask 0x4 is the context's own mark on a cell. The first step onto (1, 1) passes and sets it;
// the second finds the mark, returns false and adds one to iHits. A caller therefore can't read
// false as "blocked" without looking at the hits.
TEST(CellTests, StepMarksAFreeAnchorThenCountsAHit) {
  Scene s;
  CellTestContext ctx(nullptr, 0, FindGridShape(1), &s.searcher.entity, GetMoveClass(1), nullptr, 0x4, false, 0,
                      nullptr, nullptr, 0);
  ctx.pCellTest = CellTestTableA[1];  // never reached for a free anchor
  s.g.Cell(3, 2)->ucLevel = 99;       // outside the footprint of (1, 1)
  EXPECT_TRUE(TestStep(&ctx, s.g.grid, 1, 1, nullptr, 0, nullptr));
  EXPECT_EQ(s.g.Cell(1, 1)->dwFlags & 0x4, 0x4u);
  EXPECT_FALSE(TestStep(&ctx, s.g.grid, 1, 1, nullptr, 0, nullptr));
  EXPECT_EQ(ctx.iHits, 1);
  // An anchor whose footprint is blocked: the footprint is tested.
  SetCellSlope(s.g.grid, 3, 3, 40, 0);
  // Index 1 belongs to movement class 1, the class of this context. Its 2 x 2 footprint from (2,
  // 2) reaches (3, 3), so the steep cell there raises the counter of the anchor although the
  // anchor itself is unchanged.
  EXPECT_EQ(s.g.Cell(2, 2)->aFootprintBlocked[1], 1);
  EXPECT_FALSE(TestStep(&ctx, s.g.grid, 2, 2, nullptr, 0, nullptr));
  // A refused step leaves no mark, so a later step onto the same anchor is tested again instead of
  // being counted as a hit.
  EXPECT_EQ(s.g.Cell(2, 2)->dwFlags & 0x4, 0u);
  // Past the grid's edge the footprint expansion refuses.
  EXPECT_FALSE(TestStep(&ctx, s.g.grid, 3, 0, nullptr, 0, nullptr));
}

// A free footprint counter decides a step alone only where it speaks for
// the step: a table A test, the class's own footprint on the class's own
// layer. Otherwise the footprint is laid and the chosen test runs.
TEST(CellTests, FreeCounterDecidesOnlyForATableTestOfTheClassFootprintAndLayer) {
  Scene s(std::vector<std::string>(8, "........"));
  // Beside the anchor (2, 2): terrain no ground class passes.
  SetCellCode(s.g.grid, 3, 2, 2, 0);
  // Under the anchor on the air layer: terrain that flyers pass and the
  // ground classes do not (the air class's counters are the ones laid
  // there).
  SetCellCode(s.g.grid, 2, 2, 1, 1);
  // Has to come before the counters are read, so that both terrain changes are in them for the
  // asserts and for the steps.
  PendingGridUpdates::Flush();
  ASSERT_EQ(s.g.Cell(2, 2)->aFootprintBlocked[0], 0);
  ASSERT_EQ(s.g.Cell(2, 2, 1)->aFootprintBlocked[0], 0);
  // A copy at another address but with equal cells. Its row still expects the quick answer, so the
  // shapes must be compared by their cells and not by pointer.
  CGridShape sameCells = *FindGridShape(0);
  // Static because the tests below must convert to plain function pointers, which a lambda with a
  // capture cannot do. It is set to zero before each run.
  static int ownTestRuns = 0;
  const CellTestFn refuseAll = [](CellTestContext*, SMapGridCell*, LONG) {
    ++ownTestRuns;
    return false;
  };
  const CellTestFn passAll = [](CellTestContext*, SMapGridCell*, LONG) {
    ++ownTestRuns;
    return true;
  };
  const struct {
    const char* name;
    CellTestFn test;
    CGridShape* footprint;
    int layer;
    // -1 means undecided, and the step goes on to TestStepAfterQuick; 0 or more is final, with 0
    // as a refusal.
    int quick;  // TestStepQuick's answer
    bool passes;
    int testRuns;
  } cases[] = {
      {"table A test, the class's shape", CellTestTableA[0], FindGridShape(0), 0, 1, true, 0},
      {"table A test, a copy of the class's shape", CellTestTableA[1], &sameCells, 0, 1, true, 0},
      {"a wider footprint over the closed cell", CellTestTableA[0], FindGridShape(1), 0, -1, false, 0},
      {"a test of its own that refuses", refuseAll, FindGridShape(0), 0, -1, false, 1},
      {"a test of its own that passes", passAll, FindGridShape(0), 0, -1, true, 1},
      {"another layer's counters", CellTestTableA[0], FindGridShape(0), 1, -1, false, 0},
  };
  for (const auto& c : cases) {
    // Both ways of asking must agree on the result, on the runs of the test and on the mark; a
    // quick answer may save work but not change the outcome.
    for (const bool quickFirst : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (quickFirst ? ", quick first" : ""));
      CellTestContext ctx(nullptr, c.layer, c.footprint, &s.searcher.entity, GetMoveClass(0), nullptr, 0x4, false,
                          0, nullptr, nullptr, 0);
      ctx.pCellTest = c.test;
      ownTestRuns = 0;
      // On layer 1 the class 0 counter of this cell reads 0, yet the terrain there is closed to
      // that class. Trusting the counter would let a walker through, so that row expects -1 from
      // the quick test and a refusal from the full one.
      SMapGridCell* anchor = s.g.Cell(2, 2, c.layer);
      bool passed;
      if (quickFirst) {
        const int quick = TestStepQuick(&ctx, anchor);
        EXPECT_EQ(quick, c.quick);
        passed = quick >= 0 ? quick != 0 : TestStepAfterQuick(&ctx, s.g.grid, anchor, 2, 2, nullptr, 0, nullptr);
      } else {
        passed = TestStep(&ctx, s.g.grid, 2, 2, nullptr, 0, nullptr);
      }
      EXPECT_EQ(passed, c.passes);
      EXPECT_EQ(ownTestRuns, c.testRuns);
      EXPECT_EQ((anchor->dwFlags & 0x4) != 0, c.passes);
      // The scene is shared by all rows. A mark left on the anchor would turn the next step into a
      // hit, which returns false whatever the row expects.
      anchor->dwFlags &= ~0x4u;
    }
  }
}

// A footprint of one cell is the cell at its offset from the anchor, and a
// generated round shape keeps only the cells inside its disc (here none).
TEST(CellTests, StepTestsTheCellOfAOneCellFootprintWhereverItLies) {
  Scene s(std::vector<std::string>(8, "........"));
  CellPos offsetCell{1, 0, 0};
  CGridShape offset = OneCellShape(&offsetCell);
  CellPos anchorCell{0, 0, 0};
  CGridShape anchor = OneCellShape(&anchorCell);
  // A generated disc of size 0: its one cell lies outside.
  CGridShape round = OneCellShape(&anchorCell, 5);
  const struct {
    const char* name;
    CGridShape* shape;
    LONG x;
    bool passes;
    // The x of the first footprint record, or -1 where the footprint has no cell. The offset shape
    // adds 1 to the anchor: from 2 it lands on 3, the wall, and from 3 on 4, which is free.
    LONG recordX;
  } cases[] = {
      {"offset cell on the wall", &offset, 2, false, 3},
      {"offset cell beside the wall", &offset, 3, true, 4},
      {"anchor beside the wall", &anchor, 2, true, 2},
      {"anchor on the wall", &anchor, 3, false, 3},
      {"round cut to nothing", &round, 2, false, -1},
  };
  // The cell callback sees every record of the footprint (and makes every
  // step a whole test); it refuses the wall's cell.
  const CellCallbackFn refuseWall = [](void* wall, const SFootprintRecord2* r) {
    // The wall's cell arrives through the callback's user pointer, since a function pointer cannot
    // capture it.
    return r->cell != static_cast<SMapGridCell*>(wall);
  };
  for (const auto& c : cases) {
    CellTestContext ctx(nullptr, 0, c.shape, &s.searcher.entity, GetMoveClass(0), nullptr, 0x4, false, 0, refuseWall,
                        s.g.Cell(3, 2), 0);
    // The buffer is shared and keeps the records of the previous step. The impossible x makes sure
    // that a matching record below was laid by this step.
    g_FootprintBuffer[0].x = -1;
    EXPECT_EQ(TestStep(&ctx, s.g.grid, c.x, 2, nullptr, 0, nullptr), c.passes) << c.name;
    if (c.recordX >= 0) {
      EXPECT_EQ(g_FootprintBuffer[0].x, c.recordX) << c.name;
      EXPECT_EQ(g_FootprintBuffer[0].y, 2) << c.name;
      EXPECT_EQ(g_FootprintBuffer[0].cell, s.g.Cell(c.recordX, 2)) << c.name;
      EXPECT_EQ(g_FootprintBuffer[0].grid, s.g.grid) << c.name;
    }
    // The mark goes on the first cell of the footprint, not on the anchor: the offset shape asked
    // at x 3 marks (4, 2). For the shape cut to nothing there is no such cell, so the anchor is
    // checked for staying unmarked.
    EXPECT_EQ((s.g.Cell(c.recordX >= 0 ? c.recordX : c.x, 2)->dwFlags & 0x4) != 0, c.passes) << c.name;
    // Clears the whole row because the marked cell differs from case to case, and a leftover mark
    // would be counted as a hit.
    for (LONG x = 0; x < 8; ++x) s.g.Cell(x, 2)->dwFlags &= ~0x4u;
  }
}

// The squares grow from the anchor toward higher coordinates. On this 4 x 4 grid the 2 x 2 shape
// fits at (2, 2) but not at x 3, and the 3 x 3 shape fits at (1, 1), covering 1 to 3, but not at
// (2, 2), where it would reach 4. One cell outside refuses the whole footprint.
TEST(CellTests, FootprintExpansionsStayInTheGrid) {
  TextGrid g({"....", "....", "....", "...."});
  int count = -1;
  EXPECT_TRUE(ExpandFootprint(g.grid, {2, 2, 0}, FindGridShape(1), 0, g_FootprintBuffer, &count));
  EXPECT_EQ(count, 4);
  EXPECT_FALSE(ExpandFootprint(g.grid, {3, 2, 0}, FindGridShape(1), 0, g_FootprintBuffer, &count));
  EXPECT_TRUE(ExpandFootprintWalk(g.grid, {1, 1, 0}, FindGridShape(2), 0, g_FootprintBuffer, &count));
  EXPECT_EQ(count, 9);
  // The last of the nine records: its cell pointer and its coordinates must name the same cell.
  EXPECT_EQ(g_FootprintBuffer[8].cell, g.Cell(g_FootprintBuffer[8].x, g_FootprintBuffer[8].y));
  EXPECT_FALSE(ExpandFootprintWalk(g.grid, {2, 2, 0}, FindGridShape(2), 0, g_FootprintBuffer, &count));
  // A shape larger than the shared buffer is refused, not written past it.
  TextGrid big(std::vector<std::string>(60, std::string(60, '.')));
  EXPECT_TRUE(ExpandFootprint(big.grid, {0, 0, 0}, FindGridShape(23), 0, g_FootprintBuffer, &count));
}

// With only the entity of type id 3 on (1, 1), mode 101 accepts that cell. Once the entity with id
// 10021 stands there too it refuses, and it also refuses (2, 2), where neither stands. Mode 3
// accepts that bare cell, but the type's placement rule can still overrule it.
TEST(CellTests, PlacementModes) {
  Scene s;
  TestEntity site(0), marker(0);
  site.type.etiIndex.dwUniqueId = 10021;
  marker.type.etiIndex.dwUniqueId = 3;
  AddEntityToGrid(s.g.grid, &marker.entity, GridPos(1, 1));
  EXPECT_TRUE(CanPlaceAt(s.g.grid, nullptr, {1, 1, 0}, FindGridShape(0), 0, 101, 0, 0, &s.searcher.type));
  AddEntityToGrid(s.g.grid, &site.entity, GridPos(1, 1));
  EXPECT_FALSE(CanPlaceAt(s.g.grid, nullptr, {1, 1, 0}, FindGridShape(0), 0, 101, 0, 0, &s.searcher.type));
  EXPECT_FALSE(CanPlaceAt(s.g.grid, nullptr, {2, 2, 0}, FindGridShape(0), 0, 101, 0, 0, &s.searcher.type));
  EXPECT_FALSE(CanPlaceAt(s.g.grid, nullptr, {2, 2, 0}, FindGridShape(0), 0, 100, 0, 0, &s.searcher.type));
  EXPECT_TRUE(CanPlaceAt(s.g.grid, nullptr, {2, 2, 0}, FindGridShape(0), 0, 3, 2, 0, &s.searcher.type));
  s.q.ruleAllows = false;
  EXPECT_FALSE(CanPlaceAt(s.g.grid, nullptr, {2, 2, 0}, FindGridShape(0), 0, 3, 2, 0, &s.searcher.type));
  // Both entities are destroyed before the scene's grid, so they are taken off while the cells
  // still point to live entities.
  RemoveEntityFromGrid(&site.entity);
  RemoveEntityFromGrid(&marker.entity);
}

// A type with the 2 x 2 shape on an 8 x 8 grid whose top map row the local
// player has seen; terrain class 2 at (3, 3).
TEST(CellTests, PlaceTypeChecksTheExploredCellsAndTheMap) {
  struct Case {
    const char* name;
    LONG x, y;
    bool explored;
    bool typeShape;
    std::function<void(FakeQueries&, CMapGrid*)> setup;
    // The two answers differ in the bridge row alone: CanPlaceType wants the grid to be the one
    // its map names, and CanPlaceTypeAnyMap does without that.
    bool onMap;   // CanPlaceType
    bool anyMap;  // CanPlaceTypeAnyMap
  };
  const auto none = [](FakeQueries&, CMapGrid*) {};
  // The explored check uses the type's 2 x 2 footprint even when typeShape is false. At (7, 0) the
  // single cell is seen and open, yet the row is refused because the footprint would reach column
  // 8.
  const Case cases[] = {
      {"seen", 0, 0, true, true, none, true, true},
      {"last seen column", 6, 0, true, true, none, true, true},
      {"footprint reaches an unseen row", 0, 1, true, true, none, false, false},
      {"unseen but not asked", 0, 1, false, true, none, true, true},
      {"footprint past the grid's edge", 7, 0, true, false, none, false, false},
      {"single cell beside the closed cell", 2, 2, false, false, none, true, true},
      {"type shape over the closed cell", 2, 2, false, true, none, false, false},
      {"another local player without a view", 0, 0, true, true,
       [](FakeQueries& q, CMapGrid*) { q.localPlayer = 30; }, false, false},
      {"a local player on the default view sees everything", 0, 2, true, true,
       [](FakeQueries& q, CMapGrid*) { q.localPlayer = 4; }, true, true},
      {"rule refuses", 0, 0, false, true, [](FakeQueries& q, CMapGrid*) { q.ruleAllows = false; }, false, false},
      {"grid its map does not name (a bridge)", 0, 0, false, true,
       [](FakeQueries&, CMapGrid* grid) { grid->m_pMap->m_pMapGrid = nullptr; }, false, true},
  };
  for (const Case& c : cases) {
    TextGrid g(Rows8());
    FakeQueries q;
    SetCellTestQueries(&q);
    g.grid->InitPlayerViews(0x1u);
    // One view cell covers 2 x 2 grid cells, so these four open grid rows 0 and 1 over the full
    // width. A 2 x 2 type at (0, 1) covers rows 1 and 2 and so touches an unseen one, while at (6,
    // 0) it ends on the last seen column.
    for (DWORD x = 0; x < 4; ++x) g.grid->MarkViewCell(0, x, 0);
    TestEntity type(1);
    c.setup(q, g.grid);
    EXPECT_EQ(CanPlaceType(g.grid, GridPos(c.x, c.y), &type.type, 0, 3, c.explored, c.typeShape), c.onMap) << c.name;
    EXPECT_EQ(CanPlaceTypeAnyMap(g.grid, GridPos(c.x, c.y), &type.type, 0, 3, c.explored, c.typeShape), c.anyMap)
        << c.name;
    // Puts back the pointer the bridge row cleared, before the grid and its map are torn down.
    g.map->m_pMapGrid = g.grid;
    SetCellTestQueries(nullptr);
  }
}

// The entity's movement class decides the footprint and the layer.
TEST(CellTests, EntityStandsWhereItsClassFits) {
  struct Case {
    const char* name;
    BYTE moveClass;
    LONG x, y;
    std::function<void(FakeQueries&, Scene&)> setup;
    bool expected;
  };
  const auto none = [](FakeQueries&, Scene&) {};
  const Case cases[] = {
      {"1x1 on open ground", 0, 0, 0, none, true},
      {"1x1 beside the closed cell", 0, 2, 2, none, true},
      {"2x2 over the closed cell", 1, 2, 2, none, false},
      {"2x2 past the edge", 1, 7, 0, none, false},
      {"walker on a fliers-only cell", 0, 5, 5, none, false},
      {"flier over a fliers-only cell", 2, 5, 5, none, true},
      {"unallied unit in the way", 0, 4, 4, [](FakeQueries&, Scene& s) { s.Occupy(true, 2); }, false},
      {"allied unit in the way", 0, 4, 4,
       [](FakeQueries& q, Scene& s) {
         s.Occupy(true, 2);
         q.allied = true;
       },
       true},
      {"rule refuses", 0, 0, 0, [](FakeQueries& q, Scene&) { q.ruleAllows = false; }, false},
      {"empty class record", 4, 0, 0, none, false},
      {"no such class", 9, 0, 0, none, false},
  };
  for (const Case& c : cases) {
    Scene s(Rows8());
    // Occupy works on this pointer, so moving it to (4, 4) puts the obstacle on the cell the unit
    // rows ask about.
    s.cell = s.g.Cell(4, 4);
    // The entity's own shape is 1 x 1 in every row and just the movement class changes. Class 1 at
    // (2, 2) is refused because its 2 x 2 footprint covers (3, 3), while class 0 passes at the
    // same place.
    TestEntity walker(0, false, c.moveClass);
    walker.entity.Owner = 1;
    c.setup(s.q, s);
    EXPECT_EQ(CanEntityStandAt(s.g.grid, GridPos(c.x, c.y), &walker.entity), c.expected) << c.name;
    s.cell->pOccupant = nullptr;
  }
}

// A 4 x 4 bridge grid at (2, 2) of an 8 x 8 ground grid: a step from a
// closed bridge cell goes back to the ground at the same global cell.
TEST(CellTests, CrossingBackFromABridge) {
  struct Case {
    const char* name;
    bool fromBridge;
    BYTE terrainClass;
    SHORT x, y;
    std::function<void(RealGridWorld&)> setup;
    // When nothing is crossed, the grid and the position must come back as they went in. A
    // crossing adds the bridge's origin: (0, -1) becomes (2, 1) and (4, 3) becomes (6, 5). From
    // (-3, 0) the sum is (-1, 2), outside the ground, so that row stays put.
    bool crosses;
    SHORT outX, outY;
  };
  const auto none = [](RealGridWorld&) {};
  const Case cases[] = {
      {"closed edge of the bridge", true, 2, 0, -1, none, true, 2, 1},
      {"far corner", true, 2, 4, 3, none, true, 6, 5},
      {"open bridge cell", true, 0, 0, -1, none, false, 0, -1},
      {"ground beyond the ground grid", true, 2, -3, 0, none, false, -3, 0},
      {"bridge removed", true, 2, 0, -1, [](RealGridWorld& w) { w.Kill(2); }, false, 0, -1},
      {"the ground grid stands on nothing", false, 2, 3, 3, none, false, 3, 3},
  };
  for (const Case& c : cases) {
    RealGridWorld world;
    TextGrid ground(std::vector<std::string>(8, "........"));
    TextGrid bridge(std::vector<std::string>(4, "...."));
    bridge.grid->m_sOriginX = 2;
    bridge.grid->m_sOriginY = 2;
    world.Attach(1, ground.grid);
    world.Attach(2, bridge.grid);
    // Links the two grids: the bridge's entity stands on the ground map, which is how the step
    // finds the grid to return to.
    world.slots[2].mpPos.eidMap = ground.grid->m_eidMap;
    c.setup(world);
    // A loose cell that belongs to neither grid; the terrain class alone makes it closed or open.
    // The open one keeps the step on the bridge.
    SMapGridCell cell{};
    cell.ucTerrainClass = c.terrainClass;
    CMapGrid* from = c.fromBridge ? bridge.grid : ground.grid;
    CMapGrid* grid = from;
    CellPos at{c.x, c.y, 0};
    EXPECT_EQ(CrossToBridge(&cell, &grid, &at, 2), c.crosses) << c.name;
    EXPECT_EQ(grid, c.crosses ? ground.grid : from) << c.name;
    EXPECT_EQ(at.x, c.outX) << c.name;
    EXPECT_EQ(at.y, c.outY) << c.name;
  }
}

// The rows fit the whole part of twice the radius plus one, with 1 as the smallest size. A radius
// of 0.75 gives 2.5 and so 2, 1.25 gives 3.5 and so 3, and -1 is raised to 1. The size is the side
// of the square searched, so radius 1 means 3 x 3 cells.
TEST(CellTests, FreePositionSearchSizeIsTwiceTheRadiusRounded) {
  const struct {
    float radius;
    int size;
  } cases[] = {{-1.0f, 1}, {0.0f, 1}, {0.24f, 1}, {0.25f, 1}, {0.49f, 1}, {0.5f, 2},
               {0.75f, 2}, {1.0f, 3},  {1.25f, 3}, {1.5f, 4},  {3.0f, 7}};
  for (const auto& c : cases) EXPECT_EQ(FreePositionSearchSize(c.radius), c.size) << c.radius;
}

TEST(CellTests, FreePositionWithRadiusZeroTriesOneCell) {
  Scene s;
  MapPos pos = GridPos(2, 2);
  EXPECT_TRUE(FindFreePositionNear(s.g.grid, &pos, &s.searcher.type, 0.0f));
  EXPECT_EQ(s.q.areaChecks, 1);
  EXPECT_EQ(pos.sp.x, 2);
  s.q.areaChecks = 0;
  s.q.areaClear = [](const MapPos&) { return false; };
  EXPECT_FALSE(FindFreePositionNear(s.g.grid, &pos, &s.searcher.type, 0.0f));
  EXPECT_EQ(s.q.areaChecks, 1);
  // A wider search finds the first clear cell of the square.
  s.q.areaChecks = 0;
  // The one clear cell is diagonal to the start at (2, 2). Radius 1 gives a 3 x 3 square around
  // it, so (3, 3) is just within reach.
  s.q.areaClear = [](const MapPos& p) { return p.sp.x == 3 && p.sp.y == 3; };
  EXPECT_TRUE(FindFreePositionNear(s.g.grid, &pos, &s.searcher.type, 1.0f));
  EXPECT_EQ(pos.sp.x, 3);
  EXPECT_EQ(pos.sp.y, 3);
}

// The cells a search tries, in order, when none is clear.
std::vector<std::pair<int, int>> CellsTried(const TextGrid& g, LONG x, LONG y, float radius) {
  // Refuses each area check, so the search has to go through its whole square and the recorded
  // centres give the full order. The queries are taken out again before this local object ends.
  FakeQueries q;
  q.areaClear = [](const MapPos&) { return false; };
  SetCellTestQueries(&q);
  TestEntity type{0};
  MapPos pos = GridPos(x, y);
  pos.FloatFromCell();
  const bool found = FindFreePositionNear(g.grid, &pos, &type.type, radius);
  SetCellTestQueries(nullptr);
  EXPECT_FALSE(found);
  EXPECT_EQ(pos.sp.x, x);  // a failed search leaves the position alone
  std::vector<std::pair<int, int>> cells;
  for (const MapPos& p : q.areaCentres) {
    cells.emplace_back(p.sp.x - x, p.sp.y - y);
    EXPECT_EQ(p.fp.x, static_cast<float>(p.sp.x));  // the float position moves with the cell
  }
  return cells;
}

TEST(CellTests, FreePositionSearchTriesTheSquareNearestFirst) {
  // An open grid: no cell is dropped for its terrain, so the recorded cells show the shape of the
  // search itself.
  TextGrid g(std::vector<std::string>(16, "................"));
  using Cells = std::vector<std::pair<int, int>>;
  const struct {
    const char* name;
    LONG x, y;
    float radius;
    Cells square;  // every cell of the square, in any order
  } cases[] = {
      {"size 1", 8, 8, 0.0f, {{0, 0}}},
      {"size 2 lies toward +x and +y", 8, 8, 0.75f, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {"size 3", 8, 8, 1.0f, {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}},
      {"size 3 clipped at the corner", 0, 0, 1.0f, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {"size 3 clipped at the far edge", 15, 8, 1.0f, {{-1, -1}, {0, -1}, {-1, 0}, {0, 0}, {-1, 1}, {0, 1}}},
  };
  for (const auto& c : cases) {
    Cells tried = CellsTried(g, c.x, c.y, c.radius);
    ASSERT_FALSE(tried.empty()) << c.name;
    EXPECT_EQ(tried.front(), std::make_pair(0, 0)) << c.name << ": the position itself first";
    Cells sortedTried = tried;
    Cells sortedSquare = c.square;
    std::sort(sortedTried.begin(), sortedTried.end());
    // Sorted on both sides because the rows fix which cells are tried, not their order. Cells
    // outside the grid are left out: at the corner 4 of the 9 remain, at the far edge 6.
    std::sort(sortedSquare.begin(), sortedSquare.end());
    EXPECT_EQ(sortedTried, sortedSquare) << c.name;
  }
  // A 7 x 7 square: every cell once, rings outward (whole-cell distances
  // never fall), the four side neighbours before any cell two away.
  Cells tried = CellsTried(g, 8, 8, 3.0f);
  ASSERT_EQ(tried.size(), 49u);
  Cells unique = tried;
  std::sort(unique.begin(), unique.end());
  EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end());
  long previous = 0;
  for (const auto& [dx, dy] : tried) {
    EXPECT_LE(std::abs(dx), 3);
    EXPECT_LE(std::abs(dy), 3);
    // The distance rounded to whole cells. A diagonal neighbour at 1.41 counts as ring 1 like a
    // side neighbour, and (2, 1) at 2.24 as ring 2, but (2, 2) at 2.83 is already ring 3. Within
    // one ring any order is accepted.
    const long ring = std::lround(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    EXPECT_GE(ring, previous) << dx << "," << dy;
    previous = ring;
  }
  // The centre is the only cell of ring 0 and so comes first. The next eight, all different, must
  // then be its eight neighbours.
  for (int i = 1; i <= 8; ++i) EXPECT_LE(std::max(std::abs(tried[i].first), std::abs(tried[i].second)), 1) << i;
}

TEST(CellTests, ClearOfEntitiesChecksHalfTheSizeAroundTheOffsetCentre) {
  const struct {
    const char* name;
    BYTE size;
    float offsetX, offsetY;
    bool useOffset;
    int cellX, cellY;
    float floatX, floatY, radius;
  } cases[] = {
      {"no offset asked", 3, 1.5f, -2.0f, false, 2, 2, 2.0f, 2.0f, 1.5f},
      {"offset moves the centre", 3, 1.5f, -2.0f, true, 4, 0, 3.5f, 0.0f, 1.5f},
      {"offset below half a cell keeps the cell", 4, 0.4f, -0.4f, true, 2, 2, 2.4f, 1.6f, 2.0f},
      {"size 0 checks the point", 0, 0.0f, 0.0f, true, 2, 2, 2.0f, 2.0f, 0.0f},
  };
  for (const auto& c : cases) {
    Scene s;
    s.searcher.type.cSizeType = c.size;
    s.searcher.type.OnWorldShell->fpCenterOffsetX = c.offsetX;
    // The type's Z offset moves the map's y. From (2, 2), offsets of 1.5 and -2 give the float
    // centre (3.5, 0) and, rounded, the cell (4, 0). Offsets of 0.4 and -0.4 move the float centre
    // to (2.4, 1.6) but leave the cell at (2, 2).
    s.searcher.type.OnWorldShell->fpCenterOffsetZ = c.offsetY;
    MapPos pos = GridPos(2, 2);
    pos.FloatFromCell();
    EXPECT_TRUE(IsClearOfEntities(s.g.grid, pos, &s.searcher.type, c.useOffset)) << c.name;
    ASSERT_EQ(s.q.areaCentres.size(), 1u) << c.name;
    const MapPos& centre = s.q.areaCentres[0];
    EXPECT_EQ(centre.sp.x, c.cellX) << c.name;
    EXPECT_EQ(centre.sp.y, c.cellY) << c.name;
    EXPECT_FLOAT_EQ(centre.fp.x, c.floatX) << c.name;
    EXPECT_FLOAT_EQ(centre.fp.y, c.floatY) << c.name;
    EXPECT_FLOAT_EQ(s.q.areaRadius, c.radius) << c.name;
  }
  // The search checks with the offset, and hands back the cell itself.
  Scene s;
  s.searcher.type.OnWorldShell->fpCenterOffsetX = 1.0f;
  MapPos pos = GridPos(2, 2);
  pos.FloatFromCell();
  EXPECT_TRUE(FindFreePositionNear(s.g.grid, &pos, &s.searcher.type, 0.0f));
  ASSERT_EQ(s.q.areaCentres.size(), 1u);
  // The check looks one cell over, at 3, because of the type's offset, while the caller gets 2,
  // where the entity is to be put. Returning the checked centre would apply the offset twice.
  EXPECT_EQ(s.q.areaCentres[0].sp.x, 3);
  EXPECT_EQ(pos.sp.x, 2);
  // A type that may not stand there is never asked about.
  s.q.areaCentres.clear();
  s.q.ruleAllows = false;
  EXPECT_FALSE(IsClearOfEntities(s.g.grid, pos, &s.searcher.type, true));
  EXPECT_TRUE(s.q.areaCentres.empty());
}

// A world whose map lookup can fail.
class ThrowingGridWorld : public RealGridWorld {
 public:
  bool throwOnGrid = false;
  CMapGrid* GetShelterMapGrid(const SEntity* e) override {
    // Any thrown value will do. The flag lets a test attach its grids first and make the look-up
    // fail afterwards.
    if (throwOnGrid) throw 7;
    return RealGridWorld::GetShelterMapGrid(e);
  }
};

// A throw in either query must not leave the search; it becomes a plain "not found" plus a global
// flag that tells where it happened. A throw in the area query is caught by the placement check
// and sets that flag alone, and one in the surface look-up sets the search's flag.
TEST(CellTests, PlacementFailuresSetTheirOwnFlag) {
  const struct {
    const char* name;
    bool throwInAreaQuery;
    bool throwInSurfaceLookup;
    bool searchFinds;
    bool placementFlag;
    bool searchFlag;
  } cases[] = {
      {"nothing throws", false, false, true, false, false},
      {"the area query throws", true, false, false, true, false},
      {"the surface look-up throws", false, true, false, false, true},
  };
  for (const auto& c : cases) {
    ThrowingGridWorld world;
    Scene s;
    world.Attach(1, s.g.grid);
    // The return type has to be written out: a body that does nothing but throw would give void,
    // which does not fit a function returning bool.
    if (c.throwInAreaQuery) s.q.areaClear = [](const MapPos&) -> bool { throw 1; };
    MapPos pos = GridPos(2, 2);
    pos.eidMap = s.g.grid->m_eidMap;
    world.throwOnGrid = c.throwInSurfaceLookup;
    // The flags are global and would carry over from the previous row, so both are cleared before
    // each search.
    g_bPlacementCheckFailed = false;
    g_bFreePositionSearchFailed = false;
    EXPECT_EQ(FindFreePositionNear(s.g.grid, &pos, &s.searcher.type, 1.0f), c.searchFinds) << c.name;
    EXPECT_EQ(g_bPlacementCheckFailed, c.placementFlag) << c.name;
    EXPECT_EQ(g_bFreePositionSearchFailed, c.searchFlag) << c.name;
    EXPECT_EQ(pos.sp.x, 2) << c.name;
    // Turned off so that the direct check below depends on the area query alone.
    world.throwOnGrid = false;
    g_bPlacementCheckFailed = false;
    EXPECT_EQ(IsClearOfEntities(s.g.grid, pos, &s.searcher.type, false), !c.throwInAreaQuery) << c.name;
    EXPECT_EQ(g_bPlacementCheckFailed, c.throwInAreaQuery) << c.name;
  }
  g_bPlacementCheckFailed = false;
  g_bFreePositionSearchFailed = false;
}

TEST(CellTests, CellChainWithTheDefaultQueriesHoldsOnlyTheSearchersOwnLinks) {
  // The default queries: every entity is in state 0, so an ally standing on
  // the cell does not count, the searcher's own link does wherever it lies.
  SetCellTestQueries(nullptr);
  TextGrid g({"....", "....", "....", "...."});
  TestEntity searcher;
  TestEntity ally;
  searcher.entity.Owner = 1;
  ally.entity.Owner = 1;
  SGridEntityLink first{};
  SGridEntityLink second{};
  first.pEntity = &ally.entity;
  first.pNext = &second;
  SMapGridCell* cell = g.Cell(2, 1);
  cell->pEntities = &first;
  // The second link holds no entity yet, so the walk has to get past the ally and an empty link
  // before it can say no.
  EXPECT_FALSE(IsInCellChain(&searcher.entity, cell));
  second.pEntity = &searcher.entity;
  EXPECT_TRUE(IsInCellChain(&searcher.entity, cell));
  EXPECT_TRUE(IsInCellChain(&ally.entity, cell));
  EXPECT_FALSE(IsInCellChain(nullptr, cell));
  EXPECT_FALSE(IsInCellChain(&searcher.entity, g.Cell(0, 0)));
  // The links are locals declared after the grid and end before it, so the cell must not keep
  // pointing at them.
  cell->pEntities = nullptr;
}

TEST(CellTests, SnapToSurfaceTakesTheHighestSurfaceAtOrBelow) {
  // Ground grid 8 x 8 (map cells 4 x 4) at height 1; a bridge grid 4 x 4
  // at grid origin (2, 2) whose surface lies at height 5, listed in ground
  // cell (3, 3) only.
  const struct {
    const char* name;
    bool onBridge;  // the position is given on the bridge grid
    LONG x, y;
    // Measured on the grid the position is given on. The bridge's own surface is 0 there and lies
    // at 5 seen from the ground, so -2 on the bridge is 3 on the ground, below the bridge, and the
    // position falls to the ground at height 1. A position below the ground is lifted to it
    // instead.
    float z;
    bool listed;  // the bridge entity is in the cell's chain (else occupant)
    bool toBridge;
    LONG outX, outY;
    float outZ;
  } cases[] = {
      {"above the bridge", false, 3, 3, 7.0f, true, true, 1, 1, 0.0f},
      {"on the bridge's surface", false, 3, 3, 5.0f, true, true, 1, 1, 0.0f},
      {"the bridge as the cell's occupant", false, 3, 3, 7.0f, false, true, 1, 1, 0.0f},
      {"under the bridge", false, 3, 3, 4.0f, true, false, 3, 3, 1.0f},
      {"beside the bridge", false, 6, 6, 7.0f, true, false, 6, 6, 1.0f},
      {"below the ground", false, 6, 6, -3.0f, true, false, 6, 6, 1.0f},
      {"on the bridge grid, above it", true, 1, 1, 0.5f, true, true, 1, 1, 0.0f},
      {"on the bridge grid, dropped below it", true, 1, 1, -2.0f, true, false, 3, 3, 1.0f},
  };
  for (const auto& c : cases) {
    RealGridWorld world;
    TextGrid ground(std::vector<std::string>(8, "........"));
    TextGrid bridge(std::vector<std::string>(4, "...."));
    bridge.grid->m_sOriginX = 2;
    bridge.grid->m_sOriginY = 2;
    bridge.grid->m_sOriginZ = 5;
    world.Attach(1, ground.grid);
    world.Attach(2, bridge.grid);
    world.slots[2].mpPos.eidMap = ground.grid->m_eidMap;
    for (LONG y = 0; y < 4; ++y)
      for (LONG x = 0; x < 4; ++x) ground.map->GetCellSummary(x, y)->fAvgHeight = 1.0f;
    TestEntity holder(0, true);
    holder.shelter.pMapGrid = bridge.grid;
    SGridEntityLink link{};
    link.pEntity = &holder.entity;
    SMapGridCell* cell = ground.Cell(3, 3);
    // The bridge must be found both ways, through the cell's chain and as the cell's occupant.
    if (c.listed) {
      cell->pEntities = &link;
    } else {
      cell->pOccupant = &holder.entity;
    }
    CMapGrid* from = c.onBridge ? bridge.grid : ground.grid;
    MapPos pos = GridPos(c.x, c.y);
    pos.eidMap = from->m_eidMap;
    pos.FloatFromCell();
    // The position inside the cell has to survive the change of grid: 3.25 on the ground becomes
    // 1.25 on the bridge, whose origin lies 2 further on.
    pos.fp.x += 0.25f;
    pos.fp.z = c.z;
    const MapPos out = SnapToSurface(pos);
    CMapGrid* to = c.toBridge ? bridge.grid : ground.grid;
    EXPECT_TRUE(out.eidMap.SameEntity(to->m_eidMap)) << c.name;
    EXPECT_EQ(out.sp.x, c.outX) << c.name;
    EXPECT_EQ(out.sp.y, c.outY) << c.name;
    EXPECT_FLOAT_EQ(out.fp.x, static_cast<float>(c.outX) + 0.25f) << c.name;
    EXPECT_FLOAT_EQ(out.fp.z, c.outZ) << c.name;
    // The holder and the link end before the grids, so the cell lets go of them first.
    cell->pEntities = nullptr;
    cell->pOccupant = nullptr;
  }
  // Without a map the position stays as it is.
  MapPos loose = GridPos(4, 5);
  loose.fp.z = 3.0f;
  const MapPos same = SnapToSurface(loose);
  EXPECT_EQ(same.sp.x, 4);
  EXPECT_EQ(same.sp.y, 5);
  EXPECT_EQ(same.fp.z, 3.0f);
}

TEST(CellTests, FreePositionOnABridgeIsCheckedOnTheBridgeGrid) {
  // Ground cell (3, 3) is open, the bridge's cell above it (1, 1) is closed;
  // ground cell (1, 1) is open too, so checking the bridge cell on the
  // ground grid would wrongly pass.
  const struct {
    const char* name;
    float z;
    bool found;
    bool onBridge;
  } cases[] = {
    {"above the bridge: its closed cell refuses", 7.0f, false, false},
    {"under the bridge: the open ground takes it", 4.0f, true, false},
  };
  for (const auto& c : cases) {
    RealGridWorld world;
    TextGrid ground(std::vector<std::string>(8, "........"));
    TextGrid bridge({"....", ".#..", "....", "...."});
    bridge.grid->m_sOriginX = 2;
    bridge.grid->m_sOriginY = 2;
    bridge.grid->m_sOriginZ = 5;
    world.Attach(1, ground.grid);
    world.Attach(2, bridge.grid);
    world.slots[2].mpPos.eidMap = ground.grid->m_eidMap;
    TestEntity holder(0, true);
    holder.shelter.pMapGrid = bridge.grid;
    ground.Cell(3, 3)->pOccupant = &holder.entity;
    FakeQueries q;
    SetCellTestQueries(&q);
    TestEntity unit{0};
    MapPos pos = GridPos(3, 3);
    pos.eidMap = ground.grid->m_eidMap;
    pos.FloatFromCell();
    pos.fp.z = c.z;
    // Radius 0 tries this one cell alone, so a closed bridge cell can't be hidden by an open
    // neighbour. Height 7 leads to the bridge's cell (1, 1) and is refused; height 4 stays below
    // the surface at 5 and uses the open ground.
    EXPECT_EQ(FindFreePositionNear(ground.grid, &pos, &unit.type, 0.0f), c.found) << c.name;
    EXPECT_EQ(pos.sp.x, 3) << c.name;
    // Even when the check ran on the bridge, the caller's position stays on the ground map.
    EXPECT_TRUE(pos.eidMap.SameEntity(ground.grid->m_eidMap)) << c.name;
    SetCellTestQueries(nullptr);
    ground.Cell(3, 3)->pOccupant = nullptr;
  }
}

}  // namespace

namespace {

// Real entity records behind the world access: a map entity holding the
// grid and its level's world grid, in which the entities are placed.
class ClearanceRecords : public CEntityWorldAccess {
 public:
  // Fills in the map entity's id and shelter data before creating its world, and installs itself
  // last, when the records are complete. The 8 x 8 size counts map cells of 2 x 2 grid cells,
  // which matches the 16 x 16 grid of the test.
  explicit ClearanceRecords(CMapGrid* grid) : m_pPrevious(GetWorldAccess()) {
    map.Clear();
    map.Id = EntityId{0, 1, 500};
    shelter.pMapGrid = grid;
    map.apData[ED_ONSHELTER] = &shelter;
    grid->m_eidMap = map.Id;
    AWorld::CreateWorld(&map, 8, 8);
    SetWorldAccess(this);
  }
  // Restores the previous access first, so no look-up reaches these records while they are taken
  // apart. The shelter pointer is cleared because it refers to a member of this object.
  ~ClearanceRecords() override {
    SetWorldAccess(m_pPrevious);
    AWorld::DeleteWorld(&map);
    map.apData[ED_ONSHELTER] = nullptr;
  }
  SEntity* GetSlot(WORD wId) override { return wId == map.Id.wId ? &map : nullptr; }
  bool GetMapGridInfo(const CMapGrid* grid, SMapGridInfo* info) override { return RealGridInfo(grid, info); }
  // Registers the entity in the world grid's cells at the position.
  void Place(SEntity* e, const Vec3& position) {
    auto* world = static_cast<CWorldAttribute*>(map.apData[ED_WORLD]);
    // The entity's on-world data must exist before it can be placed.
    CAOnWorld::CreateOnWorldData(e, world);
    CAOnWorld::PlaceEntity(e, position, false, world);
  }

  SEntity map{};
  SOnShelterData shelter{};

 private:
  IWorldAccess* m_pPrevious;
};

}  // namespace

// The entity test of the placement check, over the level's cell chains:
// checked at grid cell (8, 8) with half the size value as radius; an entity
// without footprint records is 1 cell wide, so its distance is half of what
// lies between its position and the cell, less 0.5.
TEST(CellTests, ClearOfEntitiesCountsEntitiesOfTheLevelWithinTheRadius) {
  // The next float after 1. Together with the rows at exactly 1 it shows that the height limit
  // itself still counts as near, above as well as below.
  const float justAboveOne = std::nextafter(1.0f, 2.0f);
  const struct {
    const char* name;
    BYTE size;        // radius = size x 0.5
    float dx, dy, z;  // the entity's position from the cell, and its height
    bool typed;
    bool clear;
  } cases[] = {
      {"nothing near", 4, 7.0f, 0.0f, 0.0f, true, true},
      {"distance at the radius", 4, 5.0f, 0.0f, 0.0f, true, false},
      {"distance at the radius, diagonal", 4, 3.0f, -4.0f, 0.0f, true, false},
      {"distance just past the radius", 4, 5.015625f, 0.0f, 0.0f, true, true},
      {"height 1 above", 4, 1.0f, 1.0f, 1.0f, true, false},
      {"height just past 1 above", 4, 1.0f, 1.0f, justAboveOne, true, true},
      {"height 1 below", 4, 1.0f, 1.0f, -1.0f, true, false},
      {"height just past 1 below", 4, 1.0f, 1.0f, -justAboveOne, true, true},
      {"no type", 4, 0.0f, 0.0f, 0.0f, false, true},
      {"radius 0, entity on the cell", 0, 0.5f, 0.5f, 0.0f, true, false},
      {"radius 0, entity one cell over", 0, 1.5f, 0.5f, 0.0f, true, true},
  };
  // The square-root table comes with the grid tables.
  EnsureGridTables();
  // The rows at the radius need an exact root. At (3, -4) the length is 5, half of it less 0.5 is
  // 2, and size 4 gives radius 2, so the entity still counts. With 5.015625 the result is about
  // 2.008 and the place is clear.
  ASSERT_EQ(FastSqrt(25.0f), 5.0f);
  for (const auto& c : cases) {
    TextGrid g(std::vector<std::string>(16, std::string(16, '.')));
    TestEntity placed{0};
    placed.type.cSizeType = c.size;
    TestEntity near{0};
    ClearanceRecords records(g.grid);
    records.Place(&near.entity, Vec3{8.0f + c.dx, 8.0f + c.dy, c.z});
    // Taken away after placing, so the entity is registered on the very cell asked about and is
    // passed over just for having no type.
    if (!c.typed) near.entity.pType = nullptr;
    MapPos pos = GridPos(8, 8);
    pos.FloatFromCell();
    pos.fp.z = 0.0f;
    pos.eidMap = records.map.Id;
    EXPECT_EQ(IsClearOfEntities(g.grid, pos, &placed.type, false), c.clear) << c.name;
    // The data is removed while the world still exists; the records, declared after the entity,
    // delete that world when the row ends.
    CAOnWorld::DeleteOnWorldData(&near.entity);
  }
}
