/*
 * Checks the cell grid of CW3Object from the mesh's footprint to the vertex shader constants.
 * ComputeCellGrid turns positions into a cell count and a cell per vertex, PlaceVisibilityGrid
 * uses that footprint to find the grid's origin on the map, and UploadCellConstants writes one
 * register per cell from the visibility and height grids. A vertex finds its register through
 * W3CornerCellIndex, so the upload and the index have to agree on the row length and on the limit
 * of 64 cells. The upload tests read the constants back from the device.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/objects/W3MeshPart.h"
#include "engine/objects/tests/W3ObjectFixture.h"

namespace {

// Where these tests ask for the table to start; with 64 cells it reaches register 83.
constexpr UINT kCellGridFirstRegister = 20;

// A flat mesh over the given (x, z) positions.
CW3Mesh CellGridMesh(const std::vector<std::pair<float, float>>& points) {
  // The cell pairs are sized one per position beforehand. ComputeCellGrid replaces the height of 1
  // by the computed one, for example 2 for the 3 x 2 footprint.
  CW3Mesh mesh;
  for (const auto& [x, z] : points) mesh.m_Positions.push_back({x, 0.0f, z});
  mesh.m_CellPairs.resize(mesh.m_Positions.size());
  mesh.m_iCellHeight = 1;
  return mesh;
}

// Gives each test an object attached to the fixture's device but without a model or a footprint.
class W3CellGridTest : public W3ObjectFixture {
 protected:
  void SetUp() override {
    W3ObjectFixture::SetUp();
    m_pObject = std::make_unique<CW3Object>();
    ASSERT_EQ(m_pObject->AttachToDevice(m_pDevice, "building"), XXX_OK);
  }
  // The object leaves the device's resource list before the device goes.
  void TearDown() override {
    // This has to come before the base TearDown, which the object must not outlive.
    m_pObject.reset();
    W3ObjectFixture::TearDown();
  }
  // Reads one register back. The helper returns a value, so it uses EXPECT, as ASSERT needs a void
  // function.
  std::array<float, 4> Register(UINT index) {
    std::array<float, 4> v{};
    EXPECT_EQ(m_pDevice->GetD3DDevice()->GetVertexShaderConstantF(index, v.data(), 1), D3D_OK);
    return v;
  }
  // Every register of the table set to a marker first.
  void MarkRegisters(UINT count) {
    // The tests expect a fourth component of 1 in a written register, so -7 there means that the
    // upload left the register alone.
    const float marker[4] = {-7.0f, -7.0f, -7.0f, -7.0f};
    for (UINT i = 0; i < count; ++i) m_pDevice->GetD3DDevice()->SetVertexShaderConstantF(kCellGridFirstRegister + i, marker, 1);
  }

  std::unique_ptr<CW3Object> m_pObject;
};

// Columns count from the low x and rows from the high z. In the 3 x 2 footprint the vertex (-1.5,
// -1) is therefore cell (0, 2) and (1.5, 1) is cell (3, 0).
TEST_F(W3CellGridTest, FootprintCellsAndCentre) {
  struct SCase {
    std::vector<std::pair<float, float>> points;
    LONG width, height;
    std::size_t vertex;
    BYTE xCell, zCell;
  };
  const SCase cases[] = {
      // A flat 3 x 2 footprint centred on the origin: 4 x 3 = 12 cells.
      {{{-1.5f, -1.0f}, {1.5f, -1.0f}, {-1.5f, 1.0f}, {1.5f, 1.0f}}, 3, 2, 0, 0, 2},
      {{{-1.5f, -1.0f}, {1.5f, -1.0f}, {-1.5f, 1.0f}, {1.5f, 1.0f}}, 3, 2, 3, 3, 0},
      {{{-1.5f, -1.0f}, {1.5f, -1.0f}, {-1.5f, 1.0f}, {0.2f, 0.3f}}, 3, 2, 3, 1, 1},
      // z = -1.5 rounds its extreme to -1 and itself one cell past the
      // high-z count: it lands in the edge cell.
      {{{0.0f, -1.5f}, {2.0f, 1.4f}}, 2, 2, 0, 0, 2},
      // Tenths first: 1.44 is 1.4 and rounds to 1; 1.45 is 1.5 and rounds to 2.
      {{{0.0f, 0.0f}, {1.44f, 1.0f}}, 1, 1, 1, 1, 0},
      {{{0.0f, 0.0f}, {1.45f, 1.0f}}, 2, 1, 1, 2, 0},
  };
  for (const SCase& c : cases) {
    CW3Mesh mesh = CellGridMesh(c.points);
    // The same object serves all the cases, so the getters below also show that a new footprint
    // replaces the previous one.
    m_pObject->ComputeCellGrid(mesh);
    // The first two cases have the same points, and the vertex number tells them apart.
    SCOPED_TRACE(::testing::Message() << c.points.back().first << " " << c.vertex);
    EXPECT_EQ(mesh.m_iCellWidth, c.width);
    EXPECT_EQ(mesh.m_iCellHeight, c.height);
    EXPECT_EQ(m_pObject->GetCellGridWidth(), c.width);
    EXPECT_EQ(m_pObject->GetCellGridHeight(), c.height);
    EXPECT_EQ(mesh.m_CellPairs[c.vertex].x, c.xCell);
    EXPECT_EQ(mesh.m_CellPairs[c.vertex].z, c.zCell);
  }
  CW3Mesh centred = CellGridMesh(cases[0].points);
  m_pObject->ComputeCellGrid(centred);
  // Cells lie on both edges of the footprint, so each direction has one more than its extent: 4 x
  // 3.
  EXPECT_EQ((centred.m_iCellWidth + 1) * (centred.m_iCellHeight + 1), 12);
  EXPECT_FLOAT_EQ(m_pObject->GetCellGridCentreX(), 0.0f);
  EXPECT_FLOAT_EQ(m_pObject->GetCellGridCentreZ(), 0.0f);
}

TEST_F(W3CellGridTest, RealizeComputesTheGridOfMeshesThatAskForIt) {
  CW3ModelData model;
  model.m_Meshes = {CellGridMesh({{0.0f, 0.0f}, {3.0f, 0.0f}, {0.0f, 2.0f}, {3.0f, 2.0f}})};
  // One corner that refers to position 3, used below to look up its cell.
  model.m_Meshes[0].m_Corners = {{3, 0, 0}};
  // The mesh goes through the file format here, so the grid comes from positions that were loaded
  // by name.
  m_Main.Put("hall.gobj", ObjectFileOf(model));
  DWORD result = 0;
  auto object = NewObject("hall.gobj", &result);
  ASSERT_EQ(object->Realize(), XXX_OK);
  EXPECT_EQ(object->GetCellGridWidth(), 3);
  EXPECT_EQ(object->GetCellGridHeight(), 2);
  EXPECT_FLOAT_EQ(object->GetCellGridCentreX(), 1.5f);
  // An index is row * (width + 1) + column, here 0 * 4 + 3.
  EXPECT_FLOAT_EQ(object->GetCellGridCentreZ(), 1.0f);
  // Position 3 at (3, 2) is cell (3, 0): index 3.
  EXPECT_EQ(W3CornerCellIndex(object->GetModel().m_Meshes[0], object->GetModel().m_Meshes[0].m_Corners[0]), 3.0f);
}

// A and B agree with half the cell counts of the footprint, (3 + 1) / 2 and (2 + 1) / 2. Headings
// of 360 and more are not wrapped when placing: 450 gives the origin of 270, not that of 90.
TEST_F(W3CellGridTest, PlacingUsesTheQuadrantOfTheUnreducedHeading) {
  // Footprint 3 x 2 with its centre at (1.5, 1): A = 2, B = 1.5.
  CW3Mesh mesh = CellGridMesh({{0.0f, 0.0f}, {3.0f, 0.0f}, {0.0f, 2.0f}, {3.0f, 2.0f}});
  m_pObject->ComputeCellGrid(mesh);
  // The contents do not matter, as only the origin and the heading are looked at.
  const BYTE grid[4] = {};
  struct SCase {
    float heading;
    LONG x, y;
  };
  const SCase cases[] = {
      {0.0f, 9, 17},     // 9.5, 17.5 rounded down
      {90.0f, 9, 16},    // 9.5, 16.5
      {180.0f, 6, 19},   // 6.5, 19.5
      {270.0f, 7, 19},   // 7.5, 19.5
      {-90.0f, 7, 19},   // -90 places as 270
      {450.0f, 7, 19},   // 450 is in the last quadrant
      {89.9f, 9, 16},    // snapped to 90
  };
  for (const SCase& c : cases) {
    m_pObject->PlaceVisibilityGrid(grid, 2, 2, 10.0f, 20.0f, 1, c.heading);
    EXPECT_EQ(m_pObject->GetVisibilityOriginX(), c.x) << c.heading;
    EXPECT_EQ(m_pObject->GetVisibilityOriginY(), c.y) << c.heading;
    // The heading is kept as given: 89.9 stays 89.9 although it places as 90, and 450 is not
    // reduced.
    EXPECT_EQ(m_pObject->GetHeading(), c.heading);
  }
  // Without a footprint only the grid is kept.
  CW3Object bare;
  // Attached but never given a footprint, so the origin and heading stay 0 even though 90 is
  // passed.
  ASSERT_EQ(bare.AttachToDevice(m_pDevice, "bare"), XXX_OK);
  bare.PlaceVisibilityGrid(grid, 2, 2, 10.0f, 20.0f, 1, 90.0f);
  EXPECT_EQ(bare.GetVisibilityOriginX(), 0);
  EXPECT_EQ(bare.GetHeading(), 0.0f);
}

// Unlike placing, the upload wraps the heading, so 450 gives the cells of 90. At 90 and 270 the 3
// x 2 cells cover a map area 2 wide and 3 high.
TEST_F(W3CellGridTest, QuadrantsMapCellsToMapCells) {
  // A grid mesh of W = 2, H = 1: registers 0..5 are cells (0,0) (1,0) (2,0)
  // (0,1) (1,1) (2,1).
  CW3Mesh mesh;
  mesh.m_iCellWidth = 2;
  mesh.m_iCellHeight = 1;
  // An 8 x 8 visibility grid, byte 10 row + column, with origin (2, 3);
  // a 6-wide height grid, value 100 row + column, with origin (1, 0).
  std::vector<BYTE> visibility(64);
  // Each byte spells its own row and column, so a register tells which map cell it was read from.
  // Row 3, column 2 is 32.
  for (int i = 0; i < 64; ++i) visibility[i] = static_cast<BYTE>(10 * (i / 8) + i % 8);
  std::vector<float> heights(36);
  for (int i = 0; i < 36; ++i) heights[i] = static_cast<float>(100 * (i / 6) + i % 6);
  struct SCase {
    float heading;
    // For registers 0 to 5, the column and row relative to each grid's origin.
    std::array<std::pair<int, int>, 6> columnRow;
  };
  const SCase cases[] = {
      {0.0f, {{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}}},
      {90.0f, {{{1, 0}, {1, 1}, {1, 2}, {0, 0}, {0, 1}, {0, 2}}}},
      {180.0f, {{{2, 1}, {1, 1}, {0, 1}, {2, 0}, {1, 0}, {0, 0}}}},
      {270.0f, {{{0, 2}, {0, 1}, {0, 0}, {1, 2}, {1, 1}, {1, 0}}}},
      {450.0f, {{{1, 0}, {1, 1}, {1, 2}, {0, 0}, {0, 1}, {0, 2}}}},  // uploads as 90
      {-90.0f, {{{0, 2}, {0, 1}, {0, 0}, {1, 2}, {1, 1}, {1, 0}}}},
  };
  for (const SCase& c : cases) {
    // The two grids have different origins and widths, so using one grid's numbers for the other
    // changes the expected values.
    m_pObject->SetVisibilityGrid(visibility.data(), 8, 8, 2, 3, 7, c.heading);
    m_pObject->SetHeightGrid(heights.data(), 6, 6, 1, 0, 6, c.heading);
    MarkRegisters(6);
    ASSERT_EQ(m_pObject->UploadCellConstants(mesh, kCellGridFirstRegister), XXX_OK);
    for (UINT r = 0; r < 6; ++r) {
      const auto [column, row] = c.columnRow[r];
      const std::array<float, 4> v = Register(kCellGridFirstRegister + r);
      // Visibility is uploaded inverted. At heading 90, register 0 is column 1 of row 0: byte 33,
      // uploaded as 1 - 33 / 255.
      EXPECT_FLOAT_EQ(v[0], 1.0f - static_cast<float>(10 * (3 + row) + 2 + column) / 255.0f) << c.heading << " " << r;
      // The same register has the height 100 * 0 + 1 + 1 = 2.
      EXPECT_FLOAT_EQ(v[1], static_cast<float>(100 * row + 1 + column)) << c.heading << " " << r;
      EXPECT_EQ(v[2], 0.0f);
      EXPECT_EQ(v[3], 1.0f);
    }
  }
}

// The origin is added to the cell to index a grid. Register 1 is cell (1, 0): column -1 + 1 = 0,
// row 1 + 0 = 1, entry 2, which gives 1 - 51 / 255 = 0.8 and height 4. The other registers miss
// the grid and get 1 and 0.
TEST_F(W3CellGridTest, MissingGridsAndCellsOutsideAGridReadVisibleAndFlat) {
  CW3Mesh mesh;
  mesh.m_iCellWidth = 1;
  mesh.m_iCellHeight = 1;
  // A 2 x 2 grid with origin (-1, 1): map cells (-1, *) lie left of it and
  // row 2 below it; only map cell (0, 1) is inside.
  const BYTE visibility[4] = {255, 255, 51, 255};
  const float heights[4] = {9.0f, 9.0f, 4.0f, 9.0f};
  struct SCase {
    bool visibilityGrid;
    bool heightGrid;
    std::array<std::pair<float, float>, 4> expected;
  };
  const SCase cases[] = {
      {false, false, {{{1.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.0f}}}},
      {true, false, {{{1.0f, 0.0f}, {0.8f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.0f}}}},
      {false, true, {{{1.0f, 0.0f}, {1.0f, 4.0f}, {1.0f, 0.0f}, {1.0f, 0.0f}}}},
      {true, true, {{{1.0f, 0.0f}, {0.8f, 4.0f}, {1.0f, 0.0f}, {1.0f, 0.0f}}}},
  };
  for (const SCase& c : cases) {
    // A new object per case, so that no grid is left over from the case before.
    CW3Object object;
    ASSERT_EQ(object.AttachToDevice(m_pDevice, "edge"), XXX_OK);
    if (c.visibilityGrid) object.SetVisibilityGrid(visibility, 2, 2, -1, 1, 1, 0.0f);
    if (c.heightGrid) object.SetHeightGrid(heights, 2, 2, -1, 1, 2, 0.0f);
    MarkRegisters(4);
    ASSERT_EQ(object.UploadCellConstants(mesh, kCellGridFirstRegister), XXX_OK);
    for (UINT r = 0; r < 4; ++r) {
      const std::array<float, 4> v = Register(kCellGridFirstRegister + r);
      EXPECT_FLOAT_EQ(v[0], c.expected[r].first) << c.visibilityGrid << c.heightGrid << " " << r;
      EXPECT_FLOAT_EQ(v[1], c.expected[r].second) << c.visibilityGrid << c.heightGrid << " " << r;
      EXPECT_EQ(v[3], 1.0f);
    }
  }
}

TEST_F(W3CellGridTest, GridEdgesAtTheLastCellAndOnePast) {
  // A 1 x 1 grid at the origin: column 0 and row 0 are inside, column 1 and
  // row 1 one past its width and height.
  CW3Mesh mesh;
  mesh.m_iCellWidth = 1;
  mesh.m_iCellHeight = 1;
  const BYTE visibility[4] = {51, 0, 0, 0};
  // The 9s lie beyond the single cell of the grid. Reading one of them, instead of 0, would show
  // that an edge was not checked.
  const float heights[4] = {4.0f, 9.0f, 9.0f, 9.0f};
  m_pObject->SetVisibilityGrid(visibility, 1, 1, 0, 0, 1, 0.0f);
  m_pObject->SetHeightGrid(heights, 1, 1, 0, 0, 2, 0.0f);
  MarkRegisters(4);
  ASSERT_EQ(m_pObject->UploadCellConstants(mesh, kCellGridFirstRegister), XXX_OK);
  const std::pair<float, float> expected[4] = {{0.8f, 4.0f}, {1.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.0f}};
  for (UINT r = 0; r < 4; ++r) {
    const std::array<float, 4> v = Register(kCellGridFirstRegister + r);
    EXPECT_FLOAT_EQ(v[0], expected[r].first) << r;
    EXPECT_FLOAT_EQ(v[1], expected[r].second) << r;
  }
}

// The cell count is (width + 1) * (height + 1): 7 x 7 fills the table exactly with 64, 7 x 8 would
// need 72, and 64 x 0 would need 65.
TEST_F(W3CellGridTest, GridsLargerThanTheTableStopAtItsLastRegister) {
  struct SCase {
    LONG width, height;
    UINT written;
  };
  const SCase cases[] = {{7, 7, 64}, {7, 8, 64}, {9, 9, 64}, {63, 0, 64}, {64, 0, 64}, {2, 1, 6}};
  for (const SCase& c : cases) {
    CW3Mesh mesh;
    mesh.m_iCellWidth = c.width;
    mesh.m_iCellHeight = c.height;
    // Six registers more than the table holds, so a write past its end would be noticed.
    MarkRegisters(70);
    ASSERT_EQ(m_pObject->UploadCellConstants(mesh, kCellGridFirstRegister), XXX_OK);
    for (UINT r = 0; r < 70; ++r) {
      EXPECT_EQ(Register(kCellGridFirstRegister + r)[3], r < c.written ? 1.0f : -7.0f) << c.width << "x" << c.height << " " << r;
    }
  }
  // Vertex cell indices stop at 63 too.
  CW3Mesh mesh;
  mesh.m_iCellWidth = 7;
  mesh.m_Positions.resize(3);
  // (7, 7) is index 63, the last; (0, 8) would be 64.
  mesh.m_CellPairs = {{7, 7}, {0, 8}, {9, 9}};
  // The last pair, (9, 9), would be 9 * 8 + 9 = 81 and is held at 63 as well.
  const float expected[3] = {63.0f, 63.0f, 63.0f};
  for (LONG p = 0; p < 3; ++p) EXPECT_EQ(W3CornerCellIndex(mesh, SW3Corner{p, 0, 0}), expected[p]) << p;
  // One below the limit, 7 * 8 + 6 = 62, comes through unchanged.
  mesh.m_CellPairs[0] = {6, 7};
  EXPECT_EQ(W3CornerCellIndex(mesh, SW3Corner{0, 0, 0}), 62.0f);
}

}  // namespace
