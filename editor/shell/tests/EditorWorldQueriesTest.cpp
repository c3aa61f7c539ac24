// The editor world's setters, height queries, placement rules and the
// cell, area and shape-cell queries over its dimension grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorWorld.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/EntityTypeHash.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityManager.h"
#include "world/map/Map.h"

namespace {

CellPos QCell(int x, int y) {
  CellPos c;
  c.x = static_cast<SHORT>(x);
  c.y = static_cast<SHORT>(y);
  return c;
}

// Row in the upper 16 bits, column in the lower: (10, 12) gives 0x000C000A. The casts to WORD keep
// a negative column from spreading its sign bits over the row, so (-1, 5) gives 0x0005FFFF.
DWORD QueriesPackedCell(int column, int row) {
  return (static_cast<DWORD>(static_cast<WORD>(row)) << 16) | static_cast<WORD>(column);
}

// Offsets from the anchor cell, not places: anchored at (10, 10) they cover columns 10 to 11 and
// rows 10 to 11.
const std::vector<CellPos> kQueriesTwoByTwo = {QCell(0, 0), QCell(1, 0), QCell(0, 1), QCell(1, 1)};

// 1 the world, 2 the dimension, 3 a unit, 4 a flyer (flying height 7), 5 a
// building that keeps off resources (flag 0x8), 6 a gold mine (resource
// kind 0), 7 a wall gate, 8 a wall piece, 9 a tree.
class EditorWorldQueriesTest : public ::testing::Test {
 protected:
  EditorWorldQueriesTest() : m_Types(10) {
    // Indexed by type like m_Types, with entry 0 unused; a new type needs an entry here, a larger
    // vector and a higher count in the registration below.
    const BYTE kinds[10] = {0, 5, 5, 1, 1, 2, 3, 2, 2, 3};
    for (WORD i = 1; i <= 9; ++i) {
      m_Types[i].etiIndex.dwUniqueId = 7100u + i;
      m_Types[i].cType = kinds[i];
    }
    // Both fields are needed for the flyer: the terrain index sets its layer and the height is
    // added to the one it is given.
    m_Types[4].cTerrainIndex = 1;
    m_Types[4].fFlyHeight = 7.0f;
    m_Types[5].dwFlags = 0x8;
    m_Types[6].OnHarvestShell = std::make_unique<OnHarvestShell>();
    m_Types[6].OnHarvestShell->cResourceType = 0;
    // Replaces the 7107 from the loop, since a gate is known by its unique id and not by its
    // index.
    m_Types[7].etiIndex.dwUniqueId = kEditorWallGateType;
    SetGlobalEntityTypes(m_Types.data(), 9);
  }
  // Also resets the two global switches, which some tests turn on and leave on; the next test
  // would otherwise start with forced placement or a skipped selection.
  ~EditorWorldQueriesTest() override {
    m_Holder.Release();
    ReleaseEditorPlayerTypeTables();
    FreeEntityTypeHash();
    SetGlobalEntityTypes(nullptr, 0);
    g_bForcePlace = false;
    g_QuerySkipSelected = false;
  }
  // The grid belongs to the world's dimension entity, so m_pGrid is a borrowed pointer that must
  // not be used after that entity or the world is gone.
  void SetUp() override {
    ASSERT_EQ(m_Holder.Create(false), 0);
    m_pDimension = World().CreateMapDimension(64, 64);
    ASSERT_NE(m_pDimension, nullptr);
    m_pGrid = World().GetDimensionGrid(m_pDimension);
  }
  CEditorWorld& World() { return *m_Holder.GetWorld(); }
  // Without a footprint argument a null pointer is passed, which is not the same argument as an
  // empty list; the owner defaults to 0.
  SEntity* Place(WORD type, int x, int y, const std::vector<CellPos>* footprint = nullptr, BYTE owner = 0) {
    return World().CreateEntityAt(m_pGrid, QCell(x, y), type, owner, footprint, 0.0f, 0.0f);
  }

  std::vector<SEntityType> m_Types;
  CEditorWorldHolder m_Holder;
  SEntity* m_pDimension = nullptr;
  DimensionGrid* m_pGrid = nullptr;
};

TEST_F(EditorWorldQueriesTest, AnotherUniqueIdIsTakenOnlyWhenFree) {
  SEntity* a = Place(3, 10, 10);
  SEntity* b = Place(3, 12, 10);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // A number in use is refused, and so is 0, which elsewhere stands for no entity: a map's
  // m_eidOwn holds 0 once its dimension is removed.
  EXPECT_FALSE(World().SetEntityId(a, b->Id.uqId));
  EXPECT_FALSE(World().SetEntityId(a, 0));
  EXPECT_TRUE(World().SetEntityId(a, 900));
  EXPECT_EQ(World().FindById(900), a);
  // The counter moves past a taken id, so the next entity gets a new one.
  SEntity* c = Place(3, 14, 10);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Id.uqId, 901u);
}

TEST_F(EditorWorldQueriesTest, TypeAndHeightFollowTheOwnersTableAndTheLayer) {
  SEntity* unit = Place(3, 10, 10);
  SEntity* flyer = Place(4, 20, 20);
  ASSERT_NE(unit, nullptr);
  ASSERT_NE(flyer, nullptr);
  EXPECT_TRUE(World().SetEntityType(unit, 9));
  // The entity must point into its owner's own table, here player 0, and not into the shared type
  // array.
  EXPECT_EQ(unit->pType, GetEditorPlayerEntityType(0, 9));
  // Type 40 lies past the nine registered ones; the refusal must leave the type at 9.
  EXPECT_FALSE(World().SetEntityType(unit, 40));
  EXPECT_EQ(unit->wTypeIndex, 9);
  // The same height of 3 goes to both: the ground unit stands at 3, the flyer at 3 + 7 = 10.
  World().SetEntityHeight(unit, 3.0f);
  World().SetEntityHeight(flyer, 3.0f);
  EXPECT_EQ(unit->fpPos.z, 3.0f);
  EXPECT_EQ(flyer->fpPos.z, 10.0f);
}

TEST_F(EditorWorldQueriesTest, MovingAnEntityMovesItsFootprintWithinTheMargin) {
  SEntity* house = Place(5, 10, 10, &kQueriesTwoByTwo);
  ASSERT_NE(house, nullptr);
  EXPECT_TRUE(World().SetEntityPosition(house, {30.0f, 31.0f, 2.0f}));
  // The old cells must be given up as well as the new ones taken. (31, 32) is the far corner of
  // the footprint now anchored at (30, 31), and the centre lies one cell in from the anchor on
  // both axes.
  EXPECT_EQ(m_pGrid->CountCell(10, 10), 0);
  EXPECT_EQ(m_pGrid->CountCell(31, 32), 1);
  EXPECT_EQ(house->fpCenterPos.x, 31.0f);
  EXPECT_EQ(house->fpCenterPos.y, 32.0f);
  // Into the margin: refused, the entity stays where it stood.
  EXPECT_FALSE(World().SetEntityPosition(house, {61.0f, 30.0f, 0.0f}));
  // A refused move must not have lifted the footprint off the grid. Columns 61 and 62 would still
  // fit in a width of 64, so it is the margin that refuses, not the grid's edge.
  EXPECT_EQ(m_pGrid->CountCell(30, 31), 1);
  EXPECT_EQ(house->spPos.x, 30);
}

TEST_F(EditorWorldQueriesTest, HeightUnderAShapeWithoutCellsIsTheMarkerAndPlacementUsesTheCell) {
  SMapChainOwner owner;
  CMap map{16, 16, &owner};
  // Each cell gets a height of its own, x + 100 * y - 500, so a result tells which cell it came
  // from: (3, 4) is 3 + 400 - 500 = -97. The low rows are negative, which shows up a maximum that
  // wrongly starts at 0.
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) map.GetCellSummary(x, y)->fAvgHeight = static_cast<float>(x + 100 * y) - 500.0f;
  const std::vector<CellPos> none;
  // With no offsets there is nothing to take a maximum of, so the raw query returns its marker;
  // the placement query replaces that with the height of the anchor cell.
  EXPECT_EQ(MaxCellHeightUnderShape(map, QCell(3, 4), none), kNoCellHeight);
  EXPECT_EQ(PlacementHeightUnderShape(map, QCell(3, 4), none), -97.0f);
  // The highest of the four cells is (4, 5): 4 + 500 - 500 = 4.
  EXPECT_EQ(MaxCellHeightUnderShape(map, QCell(3, 4), kQueriesTwoByTwo), 4.0f + 500.0f - 500.0f + 0.0f);
  // Cells outside the map count 0, which is above these negative heights.
  EXPECT_EQ(MaxCellHeightUnderShape(map, QCell(-1, 0), {QCell(0, 0)}), 0.0f);
  // Cells (0, 0) and (1, 0) are -500 and -499, so the maximum stays below zero.
  EXPECT_EQ(MaxCellHeightInArea(map, QCell(0, 0), {QCell(0, 0), QCell(1, 0)}), -499.0f);
}

TEST_F(EditorWorldQueriesTest, FillAreaPlacesEachEntityAtItsFootprintsHeightOnTheMap) {
  SMapChainOwner owner;
  CMap map{64, 64, &owner};
  // Quarter steps per row are exact in a float, and the two axes weigh differently, so swapped
  // coordinates would show.
  for (LONG y = 0; y < 64; ++y)
    for (LONG x = 0; x < 64; ++x) map.GetCellSummary(x, y)->fAvgHeight = static_cast<float>(x) + 0.25f * y;
  SEntity* dimension = World().CreateMapDimension(&map, true);
  ASSERT_NE(dimension, nullptr);
  DimensionGrid* grid = World().GetDimensionGrid(dimension);
  ASSERT_EQ(grid->GetMap(), &map);
  // Offsets from the start cell, each one an anchor: (10, 20) and (14, 20). They lie four columns
  // apart, so the two-wide footprints don't overlap.
  const std::vector<CellPos> area = {QCell(0, 0), QCell(4, 0)};
  // A 2 x 2 footprint stands at its highest cell: column + 1, row + 1.
  ASSERT_EQ(World().FillArea(grid, QCell(10, 20), area, 9, 0, &kQueriesTwoByTwo, 0.0f), 2);
  // Reading the cell's head without a null check relies on the asserted count of 2 above.
  const SEntity* tree = grid->GetCellHead(10, 20)->pEntity;
  // The highest cell is (11, 21), so 11 + 5.25 = 16.25; an anchor height of 15 would let the
  // footprint sink into the ground.
  EXPECT_FLOAT_EQ(tree->fpPos.z, 11.0f + 0.25f * 21);
  EXPECT_FLOAT_EQ(tree->fpCenterPos.z, 11.0f + 0.25f * 21);
  EXPECT_FLOAT_EQ(grid->GetCellHead(14, 20)->pEntity->fpPos.z, 15.0f + 0.25f * 21);
  // No footprint: the cell's own height; a flyer that far below its
  // flying height.
  ASSERT_EQ(World().FillArea(grid, QCell(30, 40), {QCell(0, 0)}, 3, 0, nullptr, 0.0f), 1);
  EXPECT_FLOAT_EQ(grid->GetCellHead(30, 40)->pEntity->fpPos.z, 30.0f + 10.0f);
  // An empty list, unlike the null pointer above, is a footprint without cells; the height must
  // still come from the anchor cell: 40 + 10, plus 7 for flying.
  const std::vector<CellPos> none;
  ASSERT_EQ(World().FillArea(grid, QCell(40, 40), {QCell(0, 0)}, 4, 0, &none, 0.0f), 1);
  EXPECT_FLOAT_EQ(grid->GetCellHead(40, 40)->pEntity->fpPos.z, 40.0f + 10.0f + 7.0f);
  // A grid without a map keeps them at 0.
  ASSERT_EQ(World().FillArea(m_pGrid, QCell(30, 40), {QCell(0, 0)}, 3, 0, nullptr, 0.0f), 1);
  EXPECT_FLOAT_EQ(m_pGrid->GetCellHead(30, 40)->pEntity->fpPos.z, 0.0f);
  // The grid points at the local map, so the dimension has to go before the map does; the fixture
  // releases the world only later.
  World().RemoveEntityDeep(dimension);
}

TEST_F(EditorWorldQueriesTest, ResourcesAndTheirNeighboursKeepFiveCellsApart) {
  ASSERT_NE(Place(6, 20, 20), nullptr);
  const struct {
    WORD type;
    int x;
    bool allowed;
  } cases[] = {
      {5, 25, false},  // flag 0x8 at distance 5
      {5, 26, true},   // one further out
      {3, 25, true},   // an ordinary unit may stand next to it
  };
  // The mine stands at column 20, so columns 25 and 26 are 5 and 6 cells away: the limit itself is
  // still refused.
  for (const auto& c : cases)
    EXPECT_EQ(World().CanPlace(m_pGrid, QCell(c.x, 20), c.type, 0, nullptr), c.allowed) << c.type << " at " << c.x;
  // The rule holds the other way round too.
  ASSERT_NE(Place(5, 40, 40), nullptr);
  // Four columns and three rows off, a straight distance of exactly 5, so the limit holds on a
  // slant too; column 46 is 6 away and free.
  EXPECT_FALSE(World().CanPlace(m_pGrid, QCell(44, 43), 6, 0, nullptr));
  EXPECT_TRUE(World().CanPlace(m_pGrid, QCell(46, 40), 6, 0, nullptr));
  // Forcing lifts the refusal just seen for the same cell and type. The fixture's destructor turns
  // it off again.
  g_bForcePlace = true;
  EXPECT_TRUE(World().CanPlace(m_pGrid, QCell(44, 43), 6, 0, nullptr));
}

TEST_F(EditorWorldQueriesTest, AWallGateStandsOnlyOnItsOwnersPost) {
  SEntity* post = Place(8, 20, 20, nullptr, 2);
  ASSERT_NE(post, nullptr);
  CEntityAreaBox box;
  // The gate needs a post with a segment box that is long enough, so the box is set before the
  // first check. The three checks then vary one thing at a time: the owner, then the cell.
  box.ucKind = CEntityAreaBox::KIND_SEGMENT;
  box.fLength = 4.5f;
  World().SetAreaBox(post, box);
  EXPECT_TRUE(World().CanPlace(m_pGrid, QCell(20, 20), 7, 2, nullptr));
  EXPECT_FALSE(World().CanPlace(m_pGrid, QCell(20, 20), 7, 3, nullptr));
  EXPECT_FALSE(World().CanPlace(m_pGrid, QCell(21, 20), 7, 2, nullptr));
  // Nothing but the length changes, so the refusal comes from it: 4.5 was enough and 4.0 is not.
  box.fLength = 4.0f;
  World().SetAreaBox(post, box);
  EXPECT_FALSE(World().CanPlace(m_pGrid, QCell(20, 20), 7, 2, nullptr));
}

TEST_F(EditorWorldQueriesTest, TheSharedCellQueryWalksADimensionGrid) {
  SEntity* a = Place(3, 10, 12);
  SEntity* b = Place(4, 10, 12);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  CCellQuery query;
  // The query takes the grid as its SWorld base. Two entities in one cell come back in the order
  // they were placed.
  ASSERT_TRUE(query.Begin(static_cast<SWorld*>(m_pGrid), QueriesPackedCell(10, 12)));
  EXPECT_EQ(query.Next(), a);
  EXPECT_EQ(query.Next(), b);
  EXPECT_EQ(query.Next(), nullptr);
  // The packed cell has no sign, so -1 arrives as 0xFFFF and must fail the upper bound; 64 is the
  // first column or row past the end.
  const struct {
    int column, row;
  } refused[] = {{-1, 5}, {5, 64}, {64, 5}, {5, -1}};
  for (const auto& r : refused) {
    CCellQuery outside;
    EXPECT_FALSE(outside.Begin(static_cast<SWorld*>(m_pGrid), QueriesPackedCell(r.column, r.row))) << r.column << "," << r.row;
    EXPECT_EQ(outside.Next(), nullptr);
  }
  // Cast to SWorld first and to void after: the field holds the base's address, which can differ
  // from the grid's own if SWorld is not its first base.
  EXPECT_EQ(a->pWorldPlace, static_cast<void*>(static_cast<SWorld*>(m_pGrid)));
}

TEST_F(EditorWorldQueriesTest, TheShapeCellQueryReturnsEachOnceAndSkipsTheSelection) {
  SEntity* house = Place(5, 10, 10, &kQueriesTwoByTwo);
  SEntity* unit = Place(3, 12, 11);
  ASSERT_NE(house, nullptr);
  ASSERT_NE(unit, nullptr);
  SRowSpanShape shape;
  shape.firstRow = 10;
  // Spans include both ends: columns 10 to 12 in row 10 make 3 cells, 9 to 12 in row 11 make 4,
  // which gives the count of 7. The house covers four of them and must still come back once; the
  // unit stands in the last.
  shape.rows = {{10, 12}, {9, 12}};
  shape.cellCount = 7;
  std::vector<SEntity*> found;
  {
    CEditorShapeCellQuery query;
    ASSERT_TRUE(query.Begin(m_pGrid, &shape));
    while (SEntity* e = query.Next()) found.push_back(e);
  }
  EXPECT_EQ(found, (std::vector<SEntity*>{house, unit}));
  // Fewer counted cells stop the walk before the last cell.
  shape.cellCount = 6;
  // Six cells end the walk at (11, 11), one short of the unit at (12, 11).
  found.clear();
  {
    CEditorShapeCellQuery query;
    ASSERT_TRUE(query.Begin(m_pGrid, &shape));
    while (SEntity* e = query.Next()) found.push_back(e);
  }
  EXPECT_EQ(found, (std::vector<SEntity*>{house}));
  // Both parts are needed to skip the house: its selected mark and the global switch. The count
  // goes back to 7 so that the walk reaches the unit again.
  SetEditorEntitySelected(house, true);
  g_QuerySkipSelected = true;
  shape.cellCount = 7;
  found.clear();
  {
    CEditorShapeCellQuery query;
    ASSERT_TRUE(query.Begin(m_pGrid, &shape));
    while (SEntity* e = query.Next()) found.push_back(e);
  }
  SetEditorEntitySelected(house, false);
  EXPECT_EQ(found, (std::vector<SEntity*>{unit}));
}

TEST_F(EditorWorldQueriesTest, ANinthAreaQueryIsRefusedAndChecksNothingThrough) {
  ASSERT_NE(Place(6, 20, 20), nullptr);
  std::vector<std::unique_ptr<CEditorAreaQuery>> open;
  // An open query holds one mark buffer from Begin until it is destroyed, so this loop uses them
  // all up. The list of pointers keeps the queries alive.
  for (int i = 0; i < kQueryMarkBufferCount; ++i) {
    open.push_back(std::make_unique<CEditorAreaQuery>());
    ASSERT_TRUE(open.back()->Begin(m_pGrid, 20, 20, {QCell(0, 0)}, 1));
  }
  CEditorAreaQuery ninth;
  EXPECT_FALSE(ninth.Begin(m_pGrid, 20, 20, {QCell(0, 0)}, 1));
  EXPECT_EQ(ninth.Next(), nullptr);
  // A conflict check that cannot look refuses.
  EXPECT_FALSE(World().CanPlace(m_pGrid, QCell(40, 40), 5, 0, nullptr));
  // Destroying the queries gives the buffers back. The same check then passes, so the earlier
  // refusal came from the lack of a buffer and not from the place.
  open.clear();
  EXPECT_TRUE(World().CanPlace(m_pGrid, QCell(40, 40), 5, 0, nullptr));
}

TEST_F(EditorWorldQueriesTest, ARotatingFootprintTurnsWithTheFacing) {
  SEntity* gate = Place(5, 30, 30);
  ASSERT_NE(gate, nullptr);
  // Four long and two wide gives 8 cells. At facing 0 the length runs along the columns, so it
  // reaches (28, 30) but not (30, 28).
  ASSERT_TRUE(World().SetRotatingFootprint(gate, 4.0f, 2.0f, false));
  // A copy, so that it doesn't depend on the grid's own list, which the turn below changes.
  const std::vector<CellPos> along = *m_pGrid->GetOffsets(gate);
  EXPECT_EQ(along.size(), 8u);
  EXPECT_EQ(m_pGrid->CountCell(28, 30), 1);
  EXPECT_EQ(m_pGrid->CountCell(30, 28), 0);
  // A quarter turn swaps the axes: the cell count stays 8, the two probed cells change roles, and
  // the grid must follow without a separate move.
  ASSERT_TRUE(World().SetEntityFacing(gate, 90.0f));
  EXPECT_EQ(m_pGrid->GetOffsets(gate)->size(), 8u);
  EXPECT_EQ(m_pGrid->CountCell(30, 28), 1);
  EXPECT_EQ(m_pGrid->CountCell(28, 30), 0);
  EXPECT_EQ(gate->Dir, 90.0f);
  // A circle of diameter 4 around the anchor corner: the cells whose middle
  // lies within 2.
  EXPECT_EQ(MakeRotatedFootprint(4.0f, 4.0f, true, 0.0f).size(), 12u);
}

TEST_F(EditorWorldQueriesTest, AMapsDimensionKnowsItsMapAndTheMapItsDimension) {
  SMapChainOwner owner;
  // Width and height differ, so a grid that swapped them would fail.
  CMap map{48, 40, &owner};
  map.m_dwMapId = 77;
  // With true the map keeps its id of 77; the call with false further down gives it the new
  // dimension's unique id instead.
  SEntity* kept = World().CreateMapDimension(&map, true);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(map.m_dwMapId, 77u);
  EXPECT_EQ(map.m_eidOwn.uqId, kept->Id.uqId);
  DimensionGrid* grid = World().GetDimensionGrid(kept);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetMap(), &map);
  EXPECT_EQ(grid->GetMapId(), 77u);
  EXPECT_EQ(grid->GetWidth(), 48);
  EXPECT_EQ(grid->GetHeight(), 40);
  // The map stores its dimension's id, so a change of id has to reach the map too, or the map
  // would name an entity that no longer exists.
  ASSERT_TRUE(World().SetEntityId(kept, 4321));
  EXPECT_EQ(map.m_eidOwn.uqId, 4321u);
  // Removing the dimension clears the map's link but leaves the map itself alive, so it can be
  // given a new dimension next.
  World().RemoveEntityDeep(kept);
  EXPECT_EQ(map.m_eidOwn.uqId, 0u);

  SEntity* fresh = World().CreateMapDimension(&map, false);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(map.m_dwMapId, fresh->Id.uqId);
  EXPECT_EQ(World().GetDimensionGrid(fresh)->GetMapId(), fresh->Id.uqId);
}

TEST_F(EditorWorldQueriesTest, QueriesWithoutAGridWalkTheFirstMaps) {
  // The fixture's dimension took slot 2.
  ASSERT_EQ(m_pDimension->Id.wId, 2);
  SEntity* unit = Place(3, 20, 21);
  ASSERT_NE(unit, nullptr);
  CEditorRectQuery rect;
  // Both corners belong to the rectangle, so equal corners ask for the single cell (20, 21). The
  // null grid makes the query look for the first map itself.
  ASSERT_TRUE(rect.Begin(nullptr, 20, 21, 20, 21));
  EXPECT_EQ(rect.Next(), unit);
  EXPECT_EQ(rect.Next(), nullptr);
  SRowSpanShape shape;
  shape.firstRow = 21;
  // Columns 19 to 21 are three cells with the unit in the middle one, so the walk passes an empty
  // cell on either side of it.
  shape.rows = {{19, 21}};
  shape.cellCount = 3;
  CEditorShapeCellQuery cells;
  ASSERT_TRUE(cells.Begin(nullptr, &shape));
  EXPECT_EQ(cells.Next(), unit);
  EXPECT_EQ(cells.Next(), nullptr);
}

TEST_F(EditorWorldQueriesTest, TheSharedSlotWalkWalksTheCurrentWorld) {
  SEntity* a = Place(3, 10, 10);
  SEntity* b = Place(3, 12, 10);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  std::vector<SEntity*> all;
  // A null world means the current one, and entities come back in slot order.
  SEntitySlotIterator walk(nullptr);
  while (SEntity* e = walk.Next()) all.push_back(e);
  // Slot 2 is the dimension; slot 1, the world entity, is never visited.
  EXPECT_EQ(all, (std::vector<SEntity*>{m_pDimension, a, b}));
  std::vector<SEntity*> placed;
  SEntitySlotIterator onGrid(static_cast<SWorld*>(m_pGrid));
  while (SEntity* e = onGrid.Next()) placed.push_back(e);
  // The dimension is missing here because it stands on no grid; a walk given a grid returns just
  // what is placed on it.
  EXPECT_EQ(placed, (std::vector<SEntity*>{a, b}));
  World().RemoveEntity(b);
  // A new walk after the removal passes over the freed slot, which leaves the dimension and a.
  SEntitySlotIterator after(nullptr);
  int count = 0;
  while (after.Next() != nullptr) ++count;
  EXPECT_EQ(count, 2);
}

}  // namespace
