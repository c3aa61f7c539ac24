// The dimension grid's footprint lists, placement in the editor's world,
// resizing and the rectangle query.
#include <gtest/gtest.h>

#include <vector>

#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorWorld.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/EntityTypeHash.h"
#include "world/entities/EntityTypes.h"

namespace {

CellPos Cell(int x, int y) {
  CellPos c;
  c.x = static_cast<SHORT>(x);
  c.y = static_cast<SHORT>(y);
  return c;
}

const std::vector<CellPos> kTwoByTwo = {Cell(0, 0), Cell(1, 0), Cell(0, 1), Cell(1, 1)};

// 1 the world, 2 the dimension, 3 a unit, 4 a flying unit, 5 a building.
class DimensionGridTest : public ::testing::Test {
 protected:
  DimensionGridTest() : m_Types(6), m_Grid(64, 64) {
    const BYTE kinds[6] = {0, 5, 5, 1, 1, 2};
    for (WORD i = 1; i <= 5; ++i) {
      m_Types[i].etiIndex.dwUniqueId = 6000u + i;
      m_Types[i].cType = kinds[i];
    }
    m_Types[4].cTerrainIndex = 1;
    SetGlobalEntityTypes(m_Types.data(), 5);
    CreateQueryMarkBuffers();
  }
  ~DimensionGridTest() override {
    m_Holder.Release();
    FreeQueryMarkBuffers();
    ReleaseEditorPlayerTypeTables();
    FreeEntityTypeHash();
    SetGlobalEntityTypes(nullptr, 0);
    g_bForcePlace = false;
  }
  void SetUp() override { ASSERT_EQ(m_Holder.Create(false), 0); }
  CEditorWorld& World() { return *m_Holder.GetWorld(); }
  SEntity* Building(int x, int y) { return World().CreateEntityAt(&m_Grid, Cell(x, y), 5, 0, &kTwoByTwo, 0, 0); }

  std::vector<SEntityType> m_Types;
  CEditorWorldHolder m_Holder;
  DimensionGrid m_Grid;
};

TEST_F(DimensionGridTest, BuildingsStayOutOfTheTwoCellMargin) {
  // The footprint covers (x, y) to (x + 1, y + 1); cells 0, 1, 62 and 63 are
  // the margin of a 64-cell side.
  const struct {
    int x, y;
    bool placed;
  } cases[] = {{1, 10, false}, {2, 10, true}, {61, 10, false}, {60, 10, true},
               {10, 1, false}, {10, 2, true}, {10, 61, false}, {10, 60, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(World().CanPlace(&m_Grid, Cell(c.x, c.y), 5, 0, &kTwoByTwo), c.placed) << c.x << "," << c.y;
    SEntity* e = Building(c.x, c.y);
    EXPECT_EQ(e != nullptr, c.placed) << c.x << "," << c.y;
  }
  // A refused placement leaves no entity behind.
  EXPECT_EQ(World().GetUsedCount(), 1 + 4);
}

TEST_F(DimensionGridTest, FootprintCellsListTheEntityAndItsCentre) {
  SEntity* b = Building(10, 20);
  ASSERT_NE(b, nullptr);
  for (const CellPos& o : kTwoByTwo) EXPECT_EQ(m_Grid.GetCellHead(10 + o.x, 20 + o.y)->pEntity, b);
  EXPECT_EQ(m_Grid.GetCellHead(12, 20), nullptr);
  EXPECT_FLOAT_EQ(b->fpCenterPos.x, 11.0f);
  EXPECT_FLOAT_EQ(b->fpCenterPos.y, 21.0f);
  EXPECT_EQ(World().GetEntityGrid(b), &m_Grid);
  World().RemoveEntity(b);
  for (const CellPos& o : kTwoByTwo) EXPECT_EQ(m_Grid.GetCellHead(10 + o.x, 20 + o.y), nullptr);
}

TEST_F(DimensionGridTest, OccupiedCellsRefuseTheSameLayerOnlyUnlessForced) {
  ASSERT_NE(Building(10, 10), nullptr);
  EXPECT_FALSE(World().CanPlace(&m_Grid, Cell(11, 11), 3, 0, nullptr));
  EXPECT_TRUE(World().CanPlace(&m_Grid, Cell(11, 11), 4, 0, nullptr));
  EXPECT_FALSE(m_Grid.IsCellFree(11, 11));
  EXPECT_TRUE(m_Grid.IsCellFreeForLayer(11, 11, kEditorAirLayer));
  EXPECT_FALSE(m_Grid.IsCellFreeForLayer(1, 30, kEditorAirLayer));
  g_bForcePlace = true;
  EXPECT_TRUE(World().CanPlace(&m_Grid, Cell(11, 11), 3, 0, nullptr));
  EXPECT_FALSE(m_Grid.IsShapeOccupied(10, 10, kTwoByTwo, 0));
}

TEST_F(DimensionGridTest, FillAreaTakesEveryFreeCellAndRemoveAllInAreaEmptiesIt) {
  ASSERT_NE(World().CreateEntityAt(&m_Grid, Cell(5, 5), 3, 0, nullptr, 0, 0), nullptr);
  std::vector<CellPos> area;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) area.push_back(Cell(x, y));
  EXPECT_EQ(World().FillArea(&m_Grid, Cell(4, 4), area, 3, 0, nullptr, 0), 8);
  EXPECT_EQ(World().FillArea(&m_Grid, Cell(4, 4), area, 3, 0, nullptr, 0), 0);
  World().RemoveAllInArea(&m_Grid, Cell(4, 4), area);
  for (const CellPos& o : area) EXPECT_EQ(m_Grid.GetCellHead(4 + o.x, 4 + o.y), nullptr);
  EXPECT_EQ(World().GetUsedCount(), 1);
}

TEST_F(DimensionGridTest, ResizedGridHoldsEveryEntityAtItsShiftedCell) {
  std::vector<SEntity*> placed;
  for (int i = 0; i < 5; ++i) placed.push_back(Building(4 + 11 * i, 50 - 9 * i));
  for (SEntity* e : placed) ASSERT_NE(e, nullptr);
  EXPECT_EQ(World().ResizeDimension(&m_Grid, 96, 80, 16, 8), 0);
  EXPECT_EQ(m_Grid.GetWidth(), 96);
  EXPECT_EQ(m_Grid.GetHeight(), 80);
  for (int i = 0; i < 5; ++i) {
    const int x = 4 + 11 * i + 16, y = 50 - 9 * i + 8;
    EXPECT_EQ(placed[i]->spPos.x, x);
    EXPECT_EQ(placed[i]->spPos.y, y);
    EXPECT_FLOAT_EQ(placed[i]->fpCenterPos.x, static_cast<float>(x) + 1.0f);
    for (const CellPos& o : kTwoByTwo) {
      ASSERT_NE(m_Grid.GetCellHead(x + o.x, y + o.y), nullptr) << i;
      EXPECT_EQ(m_Grid.GetCellHead(x + o.x, y + o.y)->pEntity, placed[i]);
    }
  }
  // Shrinking back past the far ones removes those that no longer fit.
  EXPECT_EQ(World().ResizeDimension(&m_Grid, 40, 40, -16, -8), 4);
  EXPECT_EQ(World().GetUsedCount(), 1 + 1);
  EXPECT_EQ(m_Grid.GetCellHead(26, 32)->pEntity, placed[2]);
}

TEST_F(DimensionGridTest, ResizeMovesAWallPiecesRecordInHalfCells) {
  SEntity* piece = Building(10, 20);
  ASSERT_NE(piece, nullptr);
  CEntityAreaBox box;
  box.fpCenter = {21.0f, 41.0f, 3.0f};
  box.ucKind = CEntityAreaBox::KIND_SEGMENT;
  World().SetAreaBox(piece, box);
  EXPECT_EQ(World().ResizeDimension(&m_Grid, 96, 80, 16, -8), 0);
  const CEntityAreaBox* moved = World().GetAreaBox(piece);
  ASSERT_NE(moved, nullptr);
  EXPECT_FLOAT_EQ(moved->fpCenter.x, 21.0f + 32.0f);
  EXPECT_FLOAT_EQ(moved->fpCenter.y, 41.0f - 16.0f);
  EXPECT_FLOAT_EQ(moved->fpCenter.z, 3.0f);
  EXPECT_EQ(m_Grid.GetCellHead(26, 12)->pEntity, piece);
}

TEST_F(DimensionGridTest, RectangleQueryReturnsAMultiCellEntityOnce) {
  SEntity* b = Building(10, 10);
  SEntity* u = World().CreateEntityAt(&m_Grid, Cell(13, 11), 3, 0, nullptr, 0, 0);
  ASSERT_NE(u, nullptr);
  CEditorRectQuery query;
  query.Prepare();
  ASSERT_TRUE(query.Begin(&m_Grid, 9, 9, 13, 12));
  EXPECT_EQ(query.Next(), b);
  EXPECT_EQ(query.Next(), u);
  EXPECT_EQ(query.Next(), nullptr);
  EXPECT_EQ(query.Next(), nullptr);
  // Off the grid and empty rectangles give nothing.
  ASSERT_TRUE(query.Begin(&m_Grid, -20, -20, -1, -1));
  EXPECT_EQ(query.Next(), nullptr);
  ASSERT_TRUE(query.Begin(&m_Grid, 12, 12, 11, 11));
  EXPECT_EQ(query.Next(), nullptr);
}

TEST_F(DimensionGridTest, SkipSelectedOverAFullySelectedAreaReturnsNothing) {
  SEntity* b = Building(10, 10);
  SEntity* u = World().CreateEntityAt(&m_Grid, Cell(12, 10), 3, 0, nullptr, 0, 0);
  SetEditorEntitySelected(b, true);
  SetEditorEntitySelected(u, true);
  CEditorRectQuery query;
  query.Prepare();
  query.SetSkipSelected(true);
  ASSERT_TRUE(query.Begin(&m_Grid, 0, 0, 63, 63));
  EXPECT_EQ(query.Next(), nullptr);
  query.Prepare();
  ASSERT_TRUE(query.Begin(&m_Grid, 0, 0, 63, 63));
  int found = 0;
  while (query.Next() != nullptr) ++found;
  EXPECT_EQ(found, 2);
  World().RemoveEntity(b);
  EXPECT_FALSE(IsEditorEntitySelected(b));
  SetEditorEntitySelected(u, false);
}

TEST_F(DimensionGridTest, ANinthMarkBufferIsRefusedAndItsQueryIsEmpty) {
  ASSERT_NE(Building(10, 10), nullptr);
  CEditorRectQuery queries[kQueryMarkBufferCount];
  for (CEditorRectQuery& q : queries) ASSERT_TRUE(q.Begin(&m_Grid, 0, 0, 63, 63));
  CEditorRectQuery ninth;
  EXPECT_FALSE(ninth.Begin(&m_Grid, 0, 0, 63, 63));
  EXPECT_EQ(ninth.Next(), nullptr);
  // A query that ends gives its buffer back.
  while (queries[0].Next() != nullptr) {
  }
  EXPECT_TRUE(ninth.Begin(&m_Grid, 0, 0, 63, 63));
  EXPECT_NE(ninth.Next(), nullptr);
}

}  // namespace

namespace {

class CFakeEntityList : public IEditorEntityListIO {
 public:
  int ReadEntityList(CEditorWorld& world, const std::vector<BYTE>& kept) override {
    ++reads;
    for (BYTE b : kept) {
      SEditorCreationRecord record;
      record.grid = grid;
      record.cell = Cell(b, 10);
      record.typeIndex = 3;
      record.uqId = 100u + b;
      if (!world.CreateEntityFromRecord(record)) return static_cast<int>(0x80048811u);
    }
    return 0;
  }
  int WriteEntityList(const CEditorWorld& world, std::vector<BYTE>& stream) override {
    for (DWORD slot = 2; slot <= world.GetHighestSlot(); ++slot)
      if (SEntity* e = world.GetAt(slot)) stream.push_back(static_cast<BYTE>(e->spPos.x));
    return 0;
  }
  DimensionGrid* grid = nullptr;
  int reads = 0;
};

TEST_F(DimensionGridTest, RecordsTakeTheirUniqueIdOnceAndTheCounterFollows) {
  SEntity* made = nullptr;
  SEditorCreationRecord record;
  record.grid = &m_Grid;
  record.cell = Cell(8, 8);
  record.typeIndex = 3;
  record.uqId = 500;
  record.out = &made;
  const Vec3 at{8.25f, 8.5f, 3.0f};
  record.worldPos = &at;
  ASSERT_TRUE(World().CreateEntityFromRecord(record));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Id.uqId, 500u);
  EXPECT_EQ(made->Id.wId, 2);
  EXPECT_FLOAT_EQ(made->fpPos.z, 3.0f);
  EXPECT_FLOAT_EQ(made->fpPos.x, 8.25f);
  // The same unique id again is refused and leaves no entity.
  record.cell = Cell(9, 9);
  EXPECT_FALSE(World().CreateEntityFromRecord(record));
  EXPECT_EQ(World().GetUsedCount(), 2);
  EXPECT_EQ(World().CreateEntity(nullptr, 3, 0, 0, 0)->Id.uqId, 501u);
  // TryCreateEntity checks the place first.
  record.uqId = 0;
  record.cell = Cell(8, 8);
  EXPECT_FALSE(World().TryCreateEntity(record));
  record.cell = Cell(1, 8);
  EXPECT_FALSE(World().TryCreateEntity(record));
  record.cell = Cell(20, 8);
  EXPECT_TRUE(World().TryCreateEntity(record));
}

TEST_F(DimensionGridTest, RemovingADimensionDeepLeavesNoEntityOfItsMap) {
  SEntity* dimension = World().CreateMapDimension(64, 64);
  ASSERT_NE(dimension, nullptr);
  EXPECT_EQ(dimension->Id.kind, kEditorDimensionKind);
  DimensionGrid* grid = World().GetDimensionGrid(dimension);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetWidth(), 64);
  for (int i = 0; i < 6; ++i)
    ASSERT_NE(World().CreateEntityAt(grid, Cell(4 + 3 * i, 7), 5, 0, &kTwoByTwo, 0, 0), nullptr);
  SEntity* elsewhere = Building(30, 30);
  World().RemoveEntityDeep(dimension);
  EXPECT_EQ(World().GetUsedCount(), 1 + 1);
  EXPECT_NE(World().FindById(elsewhere->Id.uqId), nullptr);
  SEntity* second = World().CreateMapDimension(32, 32);
  ASSERT_NE(World().CreateEntityAt(World().GetDimensionGrid(second), Cell(5, 5), 3, 0, nullptr, 0, 0), nullptr);
  World().RemoveAllDimensions();
  EXPECT_EQ(World().GetUsedCount(), 1 + 1);
}

TEST_F(DimensionGridTest, LoadAndSaveGoThroughTheEntityListInterface) {
  CFakeEntityList io;
  io.grid = &m_Grid;
  EXPECT_EQ(World().Load(io, {}), 0);
  EXPECT_EQ(io.reads, 0);
  ASSERT_EQ(World().Load(io, {5, 9, 12}), 0);
  EXPECT_NE(World().FindById(109), nullptr);
  std::vector<BYTE> stream;
  ASSERT_EQ(World().SaveToStream(io, stream), 0);
  EXPECT_EQ(stream, (std::vector<BYTE>{5, 9, 12}));
  // A record the world refuses fails the load with the reader's code.
  EXPECT_EQ(World().Load(io, {1}), static_cast<int>(0x80048811u));
}

}  // namespace
