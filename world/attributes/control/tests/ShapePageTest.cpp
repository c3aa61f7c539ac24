/*
 * Drives the shape debug page through Update and checks the two things it gives out: the text of
 * its Info element and the shapes of its drawings. A test puts entities in a small world, sets the
 * selection and cursor on a source double, shows the page, enables a drawing and reads back what a
 * recording canvas received. The recorder keeps adding to one list, so tests that update more than
 * once empty it in between. Two plain tests check the box lines and the ring look-up without a
 * world or page. The last tests take away the source double or the canvas and check what the page
 * uses instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gameserver/server/GameServerDebug.h"
#include "world/attributes/movement/EntityArea.h"
#include "world/attributes/control/ShapePage.h"
#include "world/attributes/movement/SquareBase.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/control/tests/ShapePageDoubles.h"
#include "world/entities/EntityManager.h"
#include "world/shapes/GridShape.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/shapes/RangeVector.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// Builds what the page needs in a fixed order: the debug centre, then the world, then the source
// double. TearDown undoes it in reverse.
struct ShapePageTest : ::testing::Test {
  // gtest runs this once per suite, and the derived drawing fixture inherits it, so the shape
  // table is there for both suites before any world is made.
  static void SetUpTestSuite() { EnsureShapeTable(); }
  // If the debug centre can't be created, the ASSERT leaves SetUp early and gtest skips the test
  // body but still runs TearDown. w is then null, which its reset accepts.
  void SetUp() override {
    ASSERT_EQ(CreateDebugCenter(), 0);
    w = std::make_unique<CAttributeTestWorld>();
    SetShapePageSource(&source);
  }
  // The page was given plain addresses of the canvas and the source. They are unset before the
  // world goes, so nothing that runs while it is destroyed can reach them.
  void TearDown() override {
    SetShapePageCanvas(nullptr);
    SetShapePageSource(nullptr);
    w.reset();
    ReleaseDebugCenter();
  }
  CShapeDebugPage* Page() { return g_pCASquareBase->GetShapePage(); }
  std::string Text() {
    std::string text;
    Page()->CollectText(text);
    return text;
  }
  // The Info text needs all three steps: debugging switched on, this page current and the element
  // enabled. Drawings have their own enabled flag, which stays as it was, so a test must still
  // switch on the one it wants.
  void Show() {
    g_pDebugControl->SwitchOn();
    g_pDebugControl->SetCurrentPage(Page());
    Page()->GetInfo()->enabled = 1;
  }

  // Held by pointer so that the world can be made after the debug centre and destroyed before the
  // centre is released; a plain member would outlive TearDown.
  std::unique_ptr<CAttributeTestWorld> w;
  ShapePageSourceDouble source;
};

TEST_F(ShapePageTest, ThePageHasItsElementsInOrder) {
  ASSERT_NE(Page(), nullptr);
  EXPECT_STREQ(Page()->GetName(), "Shape");
  const char* expected[] = {"Info",  "ShapeTest",    "RangeTest",        "LimitTest", "Bounding",
                            "Squares", "WorldSquares", "RealWorldSquares", "Spiral"};
  int i = 0;
  for (const CXxxLinkItem* item = Page()->GetElements().GetHead(); item != nullptr; item = item->next, ++i) {
    // Stops a list that is too long before expected is read past its ninth name. A list that is
    // too short passes the loop and fails on the count after it.
    ASSERT_LT(i, 9);
    EXPECT_STREQ(static_cast<const CDebugElement*>(item)->name, expected[i]);
  }
  EXPECT_EQ(i, 9);
}

TEST_F(ShapePageTest, InfoPrintsTheSelectedFootprintAndWallRecord) {
  // Size id 1 gives the tower footprint shape 1, the index that the "Shape idx" line must print.
  w->World().Type(TT_TOWER).SquareBaseShell->cSizeId = 1;
  Vec3 place{20.0f, 24.0f, 0.0f};
  CEntityArea* area =
      CEntityArea::Create(GetEntityWorld(w->World().MapEntity()), 20.0f, 24.0f, 0.0f, 0.0f, 4.0f, 1, 0.0f, 0);
  SEntity* tower = w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{20, 24, 0}, TT_TOWER, 1,
                                                       &place, 0, area, 0.0f);
  ASSERT_NE(tower, nullptr);
  source.selected = tower;
  // Not shown: nothing printed.
  Page()->Update();
  EXPECT_EQ(Page()->GetInfo()->GetLineCount(), 0);

  Show();
  Page()->Update();
  const CGridShape* shape = FindGridShape(1);
  char line[256];
  std::string expected = "Entity name: Tower, id: " + std::to_string(tower->Id.wId) + "\n";
  // The position and cell are written out as known numbers, while the centre and map position are
  // read from the tower. The line therefore checks the layout and which value goes where, not how
  // the centre is computed.
  std::snprintf(line, sizeof line, "      pos: (%6.2f, %6.2f) center: (%6.2f, %6.2f) mp: (%6.2f, %6.2f) mps: (%d, %d)\n",
                20.0, 24.0, static_cast<double>(tower->fpCenterPos.x), static_cast<double>(tower->fpCenterPos.y),
                static_cast<double>(tower->mpPos.fp.x), static_cast<double>(tower->mpPos.fp.y), 20, 24);
  expected += line;
  // The blank after the bracket is padding: 20.00 has five characters and %6.2f fills up to six.
  expected += "      wallpos: ( 20.00,  24.00)\n";
  // The record is 4 long, centred on (20, 24) with direction 0, which runs along y. Half the
  // length to each side gives y = 24 - 2 = 22 and 24 + 2 = 26.
  expected += "      start, end, ref ( 20.00,  22.00) ( 20.00,  26.00) 0\n";
  std::snprintf(line, sizeof line, "Shape idx: 1/%d type: %d numsquare: %d\n", static_cast<int>(g_GridShapeCount),
                static_cast<int>(shape->iKind), static_cast<int>(shape->iNumCells));
  expected += line;
  // The length keeps two decimals, but the width is printed as a whole number, rounded by adding a
  // half and cutting off: 1.6 becomes 2.1 and prints as 2.
  std::snprintf(line, sizeof line, "      inidir: %6.2f inilength: %6.2f iniwidth: %d\n",
                static_cast<double>(shape->fAngle), static_cast<double>(shape->fDepth),
                static_cast<int>(shape->fWidth + 0.5f));
  expected += line;
  EXPECT_EQ(Text(), expected);

  // An entity without a square base, or none, prints nothing.
  source.selected = w->World().MapEntity();
  // The element still holds the tower's lines at this point, so a count of 0 also shows that an
  // update drops the old text and doesn't just add none.
  Page()->Update();
  EXPECT_EQ(Page()->GetInfo()->GetLineCount(), 0);
  source.selected = nullptr;
  Page()->Update();
  EXPECT_EQ(Page()->GetInfo()->GetLineCount(), 0);
}

}  // namespace

namespace {

// Calls DrawFootprintBox directly with a recorder. Having no fixture, it must see to the shape
// table itself before looking up any shape.
TEST(ShapePageBox, TheFourLinesOfAnAxisBoxAndOfATurnedBox) {
  EnsureShapeTable();
  struct Case {
    const CGridShape* shape;
    Vec3 at;
    float corners[4][2];
  };
  const CGridShape* square = FindGridShape(1);
  ASSERT_NE(square, nullptr);
  // The sides differ, 2 by 4, because a square turned by 90 degrees would give the same corners
  // even with width and depth swapped.
  const CGridShape* turned = FindOrAddGeneratedShape(90.0f, 2.0f, 4.0f, false);
  ASSERT_NE(turned, nullptr);
  ASSERT_EQ(turned->iKind, GRIDSHAPE_BOX);
  const float x0 = 5.0f + static_cast<float>(square->iMinX), y0 = 7.0f + static_cast<float>(square->iMinY);
  // iMaxX and iMaxY number the last cell, whose far edge lies one further on. Cells 0 to 1 placed
  // at x = 5 thus reach from 5 to 7, not to 6.
  const float x1 = 5.0f + static_cast<float>(square->iMaxX + 1), y1 = 7.0f + static_cast<float>(square->iMaxY + 1);
  // A generated box's fWidth runs along its heading and its fDepth across,
  // as its cells lie.
  const float along = turned->fWidth * 0.5f, across = turned->fDepth * 0.5f;
  // Ties the expected corners to the cells: 2 columns and 4 rows. With fWidth 2 and fDepth 4 the
  // half sides are 1 and 2, so around (10, 10) the box runs from 9 to 11 in x and from 8 to 12 in
  // y.
  ASSERT_EQ(turned->iMaxX - turned->iMinX + 1, 2);
  ASSERT_EQ(turned->iMaxY - turned->iMinY + 1, 4);
  const Case cases[] = {
      {square, {5.0f, 7.0f, 1.0f}, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}},
      // Heading 90 points along +x: the box is 2 long along x (where its
      // cells span 2 columns) and 4 wide along y (4 rows).
      {turned,
       {10.0f, 10.0f, 1.0f},
       {{10.0f + along, 10.0f - across}, {10.0f + along, 10.0f + across}, {10.0f - along, 10.0f + across},
        {10.0f - along, 10.0f - across}}},
  };
  for (const Case& c : cases) {
    ShapePageCanvasRecorder canvas;
    // Element 3 and the colour have no meaning here; they must simply come back unchanged in each
    // recorded line.
    DrawFootprintBox(&canvas, 3, c.shape, c.at, 0xFF123456u);
    ASSERT_EQ(canvas.calls.size(), 4u);
    // A closed ring of four lines through the four corners (a turned box
    // may start at any of them).
    for (int i = 0; i < 4; ++i) {
      const auto& line = canvas.calls[static_cast<size_t>(i)];
      const auto& next = canvas.calls[static_cast<size_t>((i + 1) % 4)];
      EXPECT_EQ(line.what, 'L');
      EXPECT_EQ(line.element, 3);
      EXPECT_EQ(line.colour, 0xFF123456u);
      EXPECT_EQ(line.size, 1.0f);
      EXPECT_EQ(line.a.z, 1.0f);
      EXPECT_NEAR(line.b.x, next.a.x, 1e-5f);
      EXPECT_NEAR(line.b.y, next.a.y, 1e-5f);
      int found = 0;
      for (const auto& corner : c.corners)
        found += std::fabs(line.a.x - corner[0]) < 1e-3f && std::fabs(line.a.y - corner[1]) < 1e-3f;
      EXPECT_EQ(found, 1) << i << ": " << line.a.x << ", " << line.a.y;
    }
    // The loop above would also accept two lines that start at the same corner. Counting the
    // starts for each corner rules that out, so lines and corners match one to one.
    for (const auto& corner : c.corners) {
      int found = 0;
      for (const auto& line : canvas.calls)
        found += std::fabs(line.a.x - corner[0]) < 1e-3f && std::fabs(line.a.y - corner[1]) < 1e-3f;
      EXPECT_EQ(found, 1) << corner[0] << ", " << corner[1];
    }
  }
  // Keeps the turned case meaningful: with equal half sides it could no longer tell along from
  // across.
  EXPECT_LT(along, across);
}

// Goes through three states of one drawing: switched off, on with a building selected, and on with
// a selection that has no square base. Only the first leaves the canvas untouched.
TEST_F(ShapePageTest, ShapeTestMarksEachFootprintCellAfterClearingAndOnlyWhenShown) {
  w->World().Type(TT_BUILDING).SquareBaseShell->cSizeId = 3;
  SEntity* b = w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{20, 24, 0}, TT_BUILDING, 1,
                                                    nullptr, 0, nullptr, 0.0f);
  ASSERT_NE(b, nullptr);
  source.selected = b;
  ShapePageCanvasRecorder canvas;
  SetShapePageCanvas(&canvas);
  Show();
  // Not enabled: neither cleared nor drawn.
  Page()->Update();
  EXPECT_TRUE(canvas.calls.empty());
  Page()->GetDrawing(CShapeDebugPage::kShapeTest)->enabled = 1;
  Page()->Update();
  const CGridShape* shape = g_pCASquareBase->GetSquareBasePart(b)->GetShape();
  // One clear plus one marker per cell. Shape 3 is a square of side 4, so 16 cells make 17 calls.
  ASSERT_EQ(canvas.calls.size(), static_cast<size_t>(1 + shape->iNumCells));
  EXPECT_EQ(canvas.calls[0].what, 'C');
  EXPECT_EQ(canvas.Count('M', CShapeDebugPage::kShapeTest, 0xFF0000FFu), shape->iNumCells);
  // Every marker at a cell centre inside the footprint's box.
  for (size_t i = 1; i < canvas.calls.size(); ++i) {
    const auto& m = canvas.calls[i];
    EXPECT_EQ(m.size, 0.5f);
    EXPECT_EQ(m.a.x - std::floor(m.a.x), 0.5f);
    // Together with the check for a fraction of one half, the bounds leave only cell centres: for
    // cells 0 to 3 from x = 20, the values 20.5 to 23.5. The position is floored first because
    // cells count from whole coordinates.
    EXPECT_GE(m.a.x, std::floor(b->fpPos.x) + static_cast<float>(shape->iMinX));
    EXPECT_LE(m.a.x, std::floor(b->fpPos.x) + static_cast<float>(shape->iMaxX) + 0.5f);
    EXPECT_GE(m.a.y, std::floor(b->fpPos.y) + static_cast<float>(shape->iMinY));
    EXPECT_LE(m.a.y, std::floor(b->fpPos.y) + static_cast<float>(shape->iMaxY) + 0.5f);
  }
  // A selection without a square base: the element is cleared and stays
  // empty.
  source.selected = w->World().MapEntity();
  canvas.calls.clear();
  Page()->Update();
  ASSERT_EQ(canvas.calls.size(), 1u);
  EXPECT_EQ(canvas.calls[0].what, 'C');
}

// The selected building's own box is expected in blue in every case. The box at the mouse is added
// only with a cursor, red where it overlaps the building and green where it doesn't.
TEST_F(ShapePageTest, LimitTestColoursTheMouseBoxByOverlap) {
  SEntity* b = w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{30, 30, 0}, TT_BUILDING, 1,
                                                    nullptr, 0, nullptr, 0.0f);
  ASSERT_NE(b, nullptr);
  source.selected = b;
  ShapePageCanvasRecorder canvas;
  SetShapePageCanvas(&canvas);
  Show();
  Page()->GetDrawing(CShapeDebugPage::kLimitTest)->enabled = 1;
  struct Case {
    bool cursor;
    float x, y;
    int red, green;
  };
  // No cursor, then a cursor on the building itself, then one at (5, 5), well away from the
  // building at (30, 30).
  const Case cases[] = {{false, 0, 0, 0, 0}, {true, b->fpPos.x, b->fpPos.y, 4, 0}, {true, 5.0f, 5.0f, 0, 4}};
  for (const Case& c : cases) {
    canvas.calls.clear();
    source.hasCursor = c.cursor;
    // Only the float position is filled in, without the map id and cell that CursorOnMap adds. The
    // mouse box is expected from that alone.
    source.cursor.fp = {c.x, c.y, 0.0f};
    Page()->Update();
    const int e = CShapeDebugPage::kLimitTest;
    EXPECT_EQ(canvas.Count('C', e), 1);
    EXPECT_EQ(canvas.Count('L', e, 0xFF0000FFu), 4) << c.x;
    EXPECT_EQ(canvas.Count('L', e, 0xFFFF0000u), c.red) << c.x;
    EXPECT_EQ(canvas.Count('L', e, 0xFF00FF00u), c.green) << c.x;
    // The clear and the four blue lines make 5, so the totals are 5, 9 and 9. Any line in another
    // colour would show up here.
    EXPECT_EQ(canvas.calls.size(), static_cast<size_t>(5 + c.red + c.green));
  }
}

}  // namespace

namespace {

// The drawings that need a cursor on the test map, a few entities and the
// page shown with one drawing switched on.
struct ShapePageDrawingTest : ShapePageTest {
  // Places the entity at the low corner of cell (x, y), so the centre of a one-cell soldier lies
  // half a cell further: cell (10, 10) gives (10.5, 10.5).
  SEntity* Make(WORD type, SHORT x, SHORT y, CEntityArea* area = nullptr) {
    Vec3 place{static_cast<float>(x), static_cast<float>(y), 0.0f};
    SEntity* e = w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{x, y, 0}, type, 1, &place, 0,
                                                     area, 0.0f);
    // The ASSERT macros return without a value and can't be used in a function that returns one. A
    // failed creation is therefore reported here and null is handed to the caller.
    EXPECT_NE(e, nullptr);
    return e;
  }
  // Doesn't update the page, so a test can still change the cursor or selection first. A drawing
  // switched on here stays on for later updates.
  void Switch(int drawing) {
    SetShapePageCanvas(&canvas);
    Show();
    Page()->GetDrawing(drawing)->enabled = 1;
  }
  // The drawing switched on and the page updated: the calls of the kind.
  std::vector<ShapePageCanvasRecorder::SCall> Drawn(int drawing, char what) {
    // The returned list is a copy and survives a later clearing of the recorder. It holds one kind
    // of call only, so a test that must rule out other kinds also checks the total.
    Switch(drawing);
    Page()->Update();
    return canvas.Of(what, drawing);
  }
  void CursorOnMap(float x, float y, float z = 0.0f) {
    source.hasCursor = true;
    // The casts cut off fractions, so x = 30.7 falls in cell 30. The float position is written
    // last and keeps the exact value, together with the height z.
    source.cursor.FromCell(w->World().MapEntity()->Id, static_cast<SHORT>(x), static_cast<SHORT>(y));
    source.cursor.fp = {x, y, z};
  }
  // A member rather than a local, so it still exists when TearDown unsets the page's canvas.
  ShapePageCanvasRecorder canvas;
};

// The sixteen arrows form a chain, each starting where the last one ended, so they touch seventeen
// outline points, from row dy -30 up to row dy -14. With the clear that makes 17 calls.
TEST_F(ShapePageDrawingTest, RangeTestJoinsTheFirstSixteenOutlinePointsWithArrows) {
  SEntity* soldier = Make(TT_SOLDIER, 10, 10);
  source.selected = soldier;
  const auto arrows = Drawn(CShapeDebugPage::kRangeTest, 'A');
  ASSERT_EQ(arrows.size(), 16u);
  EXPECT_EQ(canvas.Of(CShapeDebugPage::kRangeTest).size(), 17u);
  // The single cell's outline at range 30 starts with the rows of dy -30
  // (least dx -5) and -29 (least dx -9), around the centre (10.5, 10.5).
  EXPECT_EQ(soldier->fpCenterPos.x, 10.5f);
  // Offsets are added to the centre: 10.5 - 5 = 5.5 and 10.5 - 30 = -19.5 for the start, then 10.5
  // - 9 = 1.5 and 10.5 - 29 = -18.5 for the end. Negative coordinates are expected as they come.
  EXPECT_EQ(arrows[0].a.x, 5.5f);
  EXPECT_EQ(arrows[0].a.y, -19.5f);
  EXPECT_EQ(arrows[0].b.x, 1.5f);
  EXPECT_EQ(arrows[0].b.y, -18.5f);
  for (size_t i = 0; i < arrows.size(); ++i) {
    EXPECT_EQ(arrows[i].colour, 0xFFFFFFFFu);
    EXPECT_EQ(arrows[i].size, 1.0f);
    EXPECT_EQ(arrows[i].a.z, soldier->fpCenterPos.z);
    EXPECT_EQ(arrows[i].b.y - arrows[i].a.y, 1.0f) << i;
    if (i + 1 < arrows.size()) {
      EXPECT_EQ(arrows[i].b.x, arrows[i + 1].a.x);
      EXPECT_EQ(arrows[i].b.y, arrows[i + 1].a.y);
    }
  }
  // A footprint without a range vector (a diamond) draws no outline.
  w->World().Type(TT_BUILDING).SquareBaseShell->cSizeId = kFirstDiamondShape;
  source.selected = Make(TT_BUILDING, 30, 30);
  // Without this check, an empty drawing could have some other cause than the missing range
  // vector.
  ASSERT_EQ(g_pCASquareBase->GetSquareBasePart(source.selected)->GetShape()->pRangeVector, nullptr);
  canvas.calls.clear();
  Page()->Update();
  ASSERT_EQ(canvas.calls.size(), 1u);
  EXPECT_EQ(canvas.calls[0].what, 'C');
}

TEST_F(ShapePageDrawingTest, BoundingColoursWallsBasesTheGlobalListAndTheSelection) {
  CEntityArea* area =
      CEntityArea::Create(GetEntityWorld(w->World().MapEntity()), 20.0f, 24.0f, 0.0f, 0.0f, 4.0f, 1, 0.0f, 0);
  Make(TT_TOWER, 20, 24, area);
  SEntity* building = Make(TT_BUILDING, 40, 40);
  // No entity gets this record, so the test owns it and the page sees it only through the source's
  // area list. As a local it is deleted before TearDown destroys the world.
  std::unique_ptr<CEntityArea> placing(
      CEntityArea::Create(GetEntityWorld(w->World().MapEntity()), 50.0f, 50.0f, 0.0f, 90.0f, 8.0f, 1, 0.0f, 0));
  source.selected = building;
  Switch(CShapeDebugPage::kBounding);
  struct Case {
    bool cursor, listOn;
    int blue, green, red, white;
  };
  // The tower has a wall record (blue), the building a square base only
  // (green); the selection is drawn again in white.
  const Case cases[] = {{true, false, 4, 4, 0, 4}, {false, false, 0, 0, 0, 4}, {false, true, 0, 0, 4, 4},
                        {true, true, 4, 4, 4, 4}};
  const int e = CShapeDebugPage::kBounding;
  for (const Case& c : cases) {
    canvas.calls.clear();
    // CursorOnMap only ever switches the cursor on, so it has to be switched off again for each
    // case.
    source.hasCursor = false;
    if (c.cursor) CursorOnMap(30.0f, 30.0f);
    source.areaListOn = c.listOn;
    // The list is filled in every case, so it is the flag alone that keeps the red box away.
    source.areaList = {placing.get()};
    Page()->Update();
    EXPECT_EQ(canvas.Count('C', e), 1);
    EXPECT_EQ(canvas.Count('L', e, 0xFF0000FFu), c.blue) << c.cursor << c.listOn;
    EXPECT_EQ(canvas.Count('L', e, 0xFF00FF00u), c.green) << c.cursor << c.listOn;
    EXPECT_EQ(canvas.Count('L', e, 0xFFFF0000u), c.red) << c.cursor << c.listOn;
    EXPECT_EQ(canvas.Count('L', e, 0xFFFFFFFFu), c.white) << c.cursor << c.listOn;
    EXPECT_EQ(canvas.calls.size(), static_cast<size_t>(1 + c.blue + c.green + c.red + c.white));
  }
  // The record's box lies along its direction (90: along x), around its
  // position.
  float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
  // The recorder now holds only the last case's calls. That case must keep listOn true, or there
  // would be no red lines to measure.
  for (const auto& line : canvas.Of('L', e))
    if (line.colour == 0xFFFF0000u) {
      const float at[2] = {line.a.x, line.a.y};
      for (int k = 0; k < 2; ++k) {
        lo[k] = std::min(lo[k], at[k]);
        hi[k] = std::max(hi[k], at[k]);
      }
    }
  // The record is 8 long around (50, 50) and lies along x, which gives 50 - 4 = 46 to 50 + 4 = 54.
  // Across, the box is 2 wide, from 49 to 51.
  EXPECT_NEAR(lo[0], 46.0f, 1e-3f);
  EXPECT_NEAR(hi[0], 54.0f, 1e-3f);
  EXPECT_NEAR(lo[1], 49.0f, 1e-3f);
  EXPECT_NEAR(hi[1], 51.0f, 1e-3f);
}

TEST_F(ShapePageDrawingTest, SquaresMarksEveryBaseAndTheSelectionsCellsAndCorners) {
  w->World().Type(TT_BUILDING).SquareBaseShell->cSizeId = 2;
  SEntity* soldier = Make(TT_SOLDIER, 10, 12);
  SEntity* building = Make(TT_BUILDING, 30, 30);
  const CGridShape* shape = g_pCASquareBase->GetSquareBasePart(building)->GetShape();
  ASSERT_EQ(shape->iNumCells, 9);
  source.selected = building;
  // The cursor lies on neither base and both are still marked, so it need not point at an entity.
  CursorOnMap(5.0f, 5.0f);
  Switch(CShapeDebugPage::kSquares);
  Page()->Update();
  const int e = CShapeDebugPage::kSquares;
  // One cell of the soldier and nine of the building. The selected building's nine cells are then
  // marked again in red, and its four corner cells in green.
  EXPECT_EQ(canvas.Count('M', e, 0xFF0000FFu), 1 + 9);
  EXPECT_EQ(canvas.Count('M', e, 0xFFFF0000u), 9);
  EXPECT_EQ(canvas.Count('M', e, 0xFF00FF00u), 4);
  bool soldierMarked = false;
  for (const auto& m : canvas.Of('M', e)) {
    EXPECT_EQ(m.size, 0.9f);
    soldierMarked |= m.colour == 0xFF0000FFu && m.a.x == 10.5f && m.a.y == 12.5f;
  }
  EXPECT_TRUE(soldierMarked);
  // The corners of the 3 x 3 square (cells 0 to 2) at its cell (30, 30).
  std::vector<std::pair<float, float>> corners;
  for (const auto& m : canvas.Of('M', e))
    if (m.colour == 0xFF00FF00u) corners.emplace_back(m.a.x, m.a.y);
  // Corners are marked at cell centres: 30 + 0.5 for the first cell and 30 + 2 + 0.5 for the last.
  // Halves are exact in a float, so the pairs can be compared without a tolerance.
  for (const auto& expected : {std::pair{30.5f, 30.5f}, std::pair{32.5f, 30.5f}, std::pair{32.5f, 32.5f},
                               std::pair{30.5f, 32.5f}})
    EXPECT_EQ(std::count(corners.begin(), corners.end(), expected), 1) << expected.first << ", " << expected.second;
  // Without a cursor only the selection is drawn.
  source.hasCursor = false;
  canvas.calls.clear();
  Page()->Update();
  EXPECT_EQ(canvas.Count('M', e, 0xFF0000FFu), 0);
  EXPECT_EQ(canvas.Count('M', e, 0xFFFF0000u), 9);
  EXPECT_EQ(canvas.Count('M', e, 0xFF00FF00u), 4);
  (void)soldier;
}

// No cursor is set, so unlike the marks of Squares on other entities these must appear without
// one.
TEST_F(ShapePageDrawingTest, WorldSquaresDrawsOnWorldCellsInWorldUnits) {
  SEntity* a = Make(TT_SOLDIER, 10, 10);
  // The odd x shows the rounding: 21 halves to world cell 10, which is drawn at 20, while y = 30
  // comes back unchanged.
  SEntity* b = Make(TT_SOLDIER, 21, 30);
  source.selected = b;
  const auto markers = Drawn(CShapeDebugPage::kWorldSquares, 'M');
  // Each soldier's one world cell (half its position, rounded down) at twice
  // its coordinates; the selection again in red.
  ASSERT_EQ(markers.size(), 3u);
  EXPECT_EQ(markers[0].a.x, 10.0f);
  EXPECT_EQ(markers[0].a.y, 10.0f);
  EXPECT_EQ(markers[0].colour, 0xFF0000FFu);
  EXPECT_EQ(markers[0].entity, a);
  EXPECT_EQ(markers[1].a.x, 20.0f);
  EXPECT_EQ(markers[1].a.y, 30.0f);
  EXPECT_EQ(markers[2].a.x, 20.0f);
  EXPECT_EQ(markers[2].a.y, 30.0f);
  EXPECT_EQ(markers[2].colour, 0xFFFF0000u);
  EXPECT_EQ(markers[2].entity, b);
}

TEST_F(ShapePageDrawingTest, RealWorldSquaresColoursEachWorldCellByItsEntityCount) {
  // n soldiers on world cell (2n, 3): world position (4n, 6).
  struct Case {
    int count;
    DWORD colour;
  };
  // One colour for each count up to 5; the case of 6 shows that larger counts keep the colour of
  // 5.
  const Case cases[] = {{1, 0xFF0000FFu}, {2, 0xFF00FFFFu}, {3, 0xFF00FF00u},
                        {4, 0xFFFFFF00u}, {5, 0xFFFF0000u}, {6, 0xFFFF0000u}};
  SEntity* alone = nullptr;
  for (const Case& c : cases)
    for (int k = 0; k < c.count; ++k) {
      // Positions 4 apart are two world cells apart, so the one-cell soldiers of one case never
      // add to the count of another.
      SEntity* s = Make(TT_SOLDIER, static_cast<SHORT>(4 * c.count), 6);
      if (c.count == 1) alone = s;
    }
  Switch(CShapeDebugPage::kRealWorldSquares);
  const int e = CShapeDebugPage::kRealWorldSquares;
  // Without a cursor the drawing is only cleared.
  Page()->Update();
  EXPECT_EQ(canvas.calls.size(), 1u);
  canvas.calls.clear();
  CursorOnMap(3.0f, 3.0f, 2.5f);
  Page()->Update();
  // World cell 2n covers x from 4n to 4n + 2, so its marker sits in the middle at 4n + 1: for n =
  // 5 that is 21. Row 3 gives y = 2 * 3 + 1 = 7, and the height is the cursor's.
  const auto markers = canvas.Of('M', e);
  ASSERT_EQ(markers.size(), 6u);
  // Rows first, then columns: the cells come in x order along row 3.
  for (size_t i = 0; i < 6; ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(markers[i].a.x, static_cast<float>(4 * c.count + 1)) << c.count;
    EXPECT_EQ(markers[i].a.y, 7.0f);
    EXPECT_EQ(markers[i].a.z, 2.5f);
    EXPECT_EQ(markers[i].size, 1.7f);
    EXPECT_EQ(markers[i].colour, c.colour) << c.count;
    // A marker can carry a single entity, so only the cell with one soldier names it; fuller cells
    // carry null.
    EXPECT_EQ(markers[i].entity, c.count == 1 ? alone : nullptr) << c.count;
  }
}

TEST_F(ShapePageDrawingTest, SpiralArrowsRingByRingInAlternatingColours) {
  // Centre (12.5, 12.5): halved (6.25, 6.25), no nearer a cell's middle than
  // its corner, so the corner table around world cell (6, 6).
  SEntity* soldier = Make(TT_SOLDIER, 12, 12);
  ASSERT_EQ(soldier->fpCenterPos.x, 12.5f);
  const SDiscTable* table = GetDiscTable(6.25f, 6.25f);
  ASSERT_EQ(table, &g_DiscCornerTable);
  source.selected = soldier;
  const auto arrows = Drawn(CShapeDebugPage::kSpiral, 'A');
  // Ring 1: the four cells around the corner, (-1, -1), (-1, 0), (0, 0),
  // (0, -1): three arrows in red at twice the cell coordinates; ring 2
  // starts in green.
  ASSERT_EQ(table->RadiusIndex(0), 0);
  ASSERT_EQ(table->RadiusIndex(1), 4);
  // Makes sure there is an arrow beyond ring 1 before arrows[3] is read below.
  ASSERT_GT(arrows.size(), 4u);
  // Each cell is added to (6, 6) and doubled: (-1, -1) gives 2 * 5 = 10 on both axes and (0, 0)
  // gives 12.
  const float expected[3][4] = {{10, 10, 10, 12}, {10, 12, 12, 12}, {12, 12, 12, 10}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(arrows[i].colour, 0xFFFF0000u);
    EXPECT_EQ(arrows[i].size, 1.0f);
    EXPECT_EQ(arrows[i].a.x, expected[i][0]) << i;
    EXPECT_EQ(arrows[i].a.y, expected[i][1]) << i;
    EXPECT_EQ(arrows[i].b.x, expected[i][2]) << i;
    EXPECT_EQ(arrows[i].b.y, expected[i][3]) << i;
    EXPECT_EQ(arrows[i].a.z, soldier->fpCenterPos.z);
  }
  // No arrow joins two rings, so the fourth arrow already belongs to ring 2 and starts at its
  // first cell, index 4 in the table.
  EXPECT_EQ(arrows[3].colour, 0xFF00FF00u);
  EXPECT_EQ(arrows[3].a.x, 2.0f * static_cast<float>(6 + table->aCells[4].x));
  EXPECT_EQ(arrows[3].a.y, 2.0f * static_cast<float>(6 + table->aCells[4].y));
  // Every ring of n cells gives n - 1 arrows, rings 1 to 19.
  size_t total = 0;
  for (int r = 1; r <= 19; ++r) {
    const LONG n = table->RadiusIndex(r) - table->RadiusIndex(r - 1);
    // An empty ring must add nothing; n - 1 would be -1 and turn into a huge number as size_t.
    if (n > 0) total += static_cast<size_t>(n - 1);
  }
  EXPECT_EQ(arrows.size(), total);
  // An entity without OnWorld data draws no spiral.
  source.selected = w->World().MapEntity();
  ASSERT_EQ(GetOnWorld(w->World().MapEntity()), nullptr);
  canvas.calls.clear();
  Page()->Update();
  EXPECT_EQ(canvas.calls.size(), 1u);
}

// Indices below 0 are treated as 0, those up to 19 are looked up, and from 20 on the result is the
// table's cell count, so the end of the last ring can be asked for like any other.
TEST(ShapePageSpiral, TheRingStartLookUpIsClamped) {
  // There is no fixture here to build a world, so the test fills the tables itself before reading
  // them.
  InitRangeTables();
  const SDiscTable& t = g_DiscCellTable;
  struct Case {
    int index;
    LONG expected;
  };
  const Case cases[] = {{-5, t.aiRadiusIndex[0]}, {-1, t.aiRadiusIndex[0]}, {0, t.aiRadiusIndex[0]},
                        {1, t.aiRadiusIndex[1]},  {19, t.aiRadiusIndex[19]}, {20, t.iCount},
                        {21, t.iCount},           {22, t.iCount},           {1000, t.iCount}};
  for (const Case& c : cases) EXPECT_EQ(CShapeDebugPage::SpiralRingStart(t, c.index), c.expected) << c.index;
  // Pins the actual number as well: the cell table's first entry is 1, where the corner table used
  // by the spiral test has 0.
  EXPECT_EQ(CShapeDebugPage::SpiralRingStart(t, -1), 1);
}

}  // namespace

namespace {

// The game's view as the debug component reads it: a selection and the
// mouse position.
class ShapePageDebugView : public IGameServerDebugView {
 public:
  // Writes the selection out even when it is invalid, so the caller must go by the return value.
  // The mouse position below works the same way, unlike the source double's cursor, which is left
  // unwritten.
  bool GetCurrentSelection(EntityId* out) override {
    *out = selection;
    return selection.IsValid();
  }
  bool GetMouseMapPos(MapPos* out) override {
    *out = mouse;
    return hasMouse;
  }
  int GetLandId(const MapPos&) override { return 0; }
  bool GetMapCellValues(const MapPos&, SCellValues*) override { return false; }
  EntityId selection;
  MapPos mouse;
  bool hasMouse = false;
};

// Follows a selection from the view through the debug component's Think to the page, then checks
// that a source set by hand takes precedence.
TEST_F(ShapePageDrawingTest, WithoutASourceThePagesReadTheServersDebugComponent) {
  SEntity* b = Make(TT_BUILDING, 30, 30);
  SetShapePageSource(nullptr);
  ASSERT_NE(w->Server()->m_pGameServerDebug, nullptr);
  ShapePageDebugView view;
  GameServerDebug::SetView(&view);
  view.selection = b->Id;
  // The component takes the selection on a frame divisible by 3.
  w->SetFrame(3);
  // Think is called by hand because nothing in the test runs the game loop; the selection is
  // expected only after it.
  w->Server()->m_pGameServerDebug->Think();
  // This local hides the fixture's member of the same name, which is why the double is written as
  // this->source further down.
  IShapePageSource* source = GetShapePageSource();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetSelectedEntity(), b);
  // The page shows the component's selection.
  Show();
  Page()->Update();
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // text begins with the building's line, whatever follows.
  EXPECT_EQ(Text().rfind("Entity name: Building, id: " + std::to_string(b->Id.wId) + "\n", 0), 0u) << Text();
  // The mouse off the map: no cursor.
  view.hasMouse = false;
  w->SetFrame(6);
  MapPos cursor;
  EXPECT_FALSE(source->GetCursor(&cursor));
  // The view is a local of this test, so it is taken back before it goes out of scope.
  GameServerDebug::SetView(nullptr);
  // A source set wins.
  SetShapePageSource(&this->source);
  EXPECT_EQ(GetShapePageSource(), &this->source);
}

// In the game no canvas is set: each drawing fills its own graphics element
// of the page with the shapes it would draw on a canvas, and only while the
// element is visible.
TEST_F(ShapePageDrawingTest, WithoutACanvasEachDrawingFillsItsOwnGraphicsElement) {
  source.selected = Make(TT_SOLDIER, 10, 10);
  Make(TT_BUILDING, 16, 12);
  CursorOnMap(14.0f, 11.0f);
  Switch(CShapeDebugPage::kShapeTest);
  for (int i = 0; i < CShapeDebugPage::kDrawingCount; ++i) {
    CDebugGfxElement* drawing = Page()->GetDrawing(i);
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(drawing->kind, CDebugElement::kKindGfx);
    EXPECT_EQ(drawing->owner, Page());
    drawing->enabled = 1;
  }
  // The same world is drawn twice, first on the recorder and then, with the canvas unset, into the
  // page's own elements. Nothing else changes in between, so the two must agree shape by shape.
  Page()->Update();
  SetShapePageCanvas(nullptr);
  Page()->Update();
  std::size_t shapes = 0;
  for (int i = 0; i < CShapeDebugPage::kDrawingCount; ++i) {
    EXPECT_EQ(CompareDrawnShapes(canvas, i, *Page()->GetDrawing(i)), "") << CShapeDebugPage::kDrawingNames[i];
    shapes += Page()->GetDrawing(i)->GetDrawables().size();
  }
  // Elements that are all empty would agree with an empty recording; this keeps the comparison
  // from passing on nothing.
  EXPECT_GT(shapes, 0u);
  // Switched off, a drawing is neither cleared nor refilled: what it holds
  // is no longer visible, and the world renderer leaves it.
  CDebugGfxElement* spiral = Page()->GetDrawing(CShapeDebugPage::kSpiral);
  const std::size_t held = spiral->GetDrawables().size();
  ASSERT_GT(held, 0u);
  spiral->enabled = 0;
  Page()->Update();
  EXPECT_FALSE(spiral->IsVisible());
  EXPECT_EQ(spiral->GetDrawables().size(), held);
  // A shape added directly is dropped too while the element is switched off, so the number held
  // stays the same.
  spiral->AddShape(nullptr, 1.0f, 1.0f, 0.0f, 1.0f, 0xFFFFFFFFu);
  EXPECT_EQ(spiral->GetDrawables().size(), held);
}

}  // namespace
