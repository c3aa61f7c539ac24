#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "world/attributes/EntityArea.h"
#include "world/attributes/ShapePage.h"
#include "world/attributes/SquareBase.h"
#include "world/attributes/tests/AttributeTestWorld.h"
#include "world/attributes/tests/ShapePageDoubles.h"
#include "world/entities/EntityManager.h"
#include "world/shapes/GridShape.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

struct ShapePageTest : ::testing::Test {
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override {
    ASSERT_EQ(CreateDebugCenter(), 0);
    w = std::make_unique<CAttributeTestWorld>();
    SetShapePageSource(&source);
  }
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
  void Show() {
    g_pDebugControl->SwitchOn();
    g_pDebugControl->SetCurrentPage(Page());
    Page()->GetInfo()->enabled = 1;
  }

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
    ASSERT_LT(i, 9);
    EXPECT_STREQ(static_cast<const CDebugElement*>(item)->name, expected[i]);
  }
  EXPECT_EQ(i, 9);
}

TEST_F(ShapePageTest, InfoPrintsTheSelectedFootprintAndWallRecord) {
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
  std::snprintf(line, sizeof line, "      pos: (%6.2f, %6.2f) center: (%6.2f, %6.2f) mp: (%6.2f, %6.2f) mps: (%d, %d)\n",
                20.0, 24.0, static_cast<double>(tower->fpCenterPos.x), static_cast<double>(tower->fpCenterPos.y),
                static_cast<double>(tower->mpPos.fp.x), static_cast<double>(tower->mpPos.fp.y), 20, 24);
  expected += line;
  expected += "      wallpos: ( 20.00,  24.00)\n";
  expected += "      start, end, ref ( 20.00,  22.00) ( 20.00,  26.00) 0\n";
  std::snprintf(line, sizeof line, "Shape idx: 1/%d type: %d numsquare: %d\n", static_cast<int>(g_GridShapeCount),
                static_cast<int>(shape->iKind), static_cast<int>(shape->iNumCells));
  expected += line;
  std::snprintf(line, sizeof line, "      inidir: %6.2f inilength: %6.2f iniwidth: %d\n",
                static_cast<double>(shape->fAngle), static_cast<double>(shape->fDepth),
                static_cast<int>(shape->fWidth + 0.5f));
  expected += line;
  EXPECT_EQ(Text(), expected);

  // An entity without a square base, or none, prints nothing.
  source.selected = w->World().MapEntity();
  Page()->Update();
  EXPECT_EQ(Page()->GetInfo()->GetLineCount(), 0);
  source.selected = nullptr;
  Page()->Update();
  EXPECT_EQ(Page()->GetInfo()->GetLineCount(), 0);
}

}  // namespace

namespace {

TEST(ShapePageBox, TheFourLinesOfAnAxisBoxAndOfATurnedBox) {
  EnsureShapeTable();
  struct Case {
    const CGridShape* shape;
    Vec3 at;
    float corners[4][2];
  };
  const CGridShape* square = FindGridShape(1);
  ASSERT_NE(square, nullptr);
  const CGridShape* turned = FindOrAddGeneratedShape(90.0f, 2.0f, 4.0f, false);
  ASSERT_NE(turned, nullptr);
  ASSERT_EQ(turned->iKind, GRIDSHAPE_BOX);
  const float x0 = 5.0f + static_cast<float>(square->iMinX), y0 = 7.0f + static_cast<float>(square->iMinY);
  const float x1 = 5.0f + static_cast<float>(square->iMaxX + 1), y1 = 7.0f + static_cast<float>(square->iMaxY + 1);
  const float depth = turned->fDepth * 0.5f, width = turned->fWidth * 0.5f;
  const Case cases[] = {
      {square, {5.0f, 7.0f, 1.0f}, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}},
      // Heading 90 points along +x: the length lies along x, the width
      // along y.
      {turned,
       {10.0f, 10.0f, 1.0f},
       {{10.0f + depth, 10.0f - width}, {10.0f + depth, 10.0f + width}, {10.0f - depth, 10.0f + width},
        {10.0f - depth, 10.0f - width}}},
  };
  for (const Case& c : cases) {
    ShapePageCanvasRecorder canvas;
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
    for (const auto& corner : c.corners) {
      int found = 0;
      for (const auto& line : canvas.calls)
        found += std::fabs(line.a.x - corner[0]) < 1e-3f && std::fabs(line.a.y - corner[1]) < 1e-3f;
      EXPECT_EQ(found, 1) << corner[0] << ", " << corner[1];
    }
  }
  EXPECT_GT(depth, width);
}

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
  ASSERT_EQ(canvas.calls.size(), static_cast<size_t>(1 + shape->iNumCells));
  EXPECT_EQ(canvas.calls[0].what, 'C');
  EXPECT_EQ(canvas.Count('M', CShapeDebugPage::kShapeTest, 0xFF0000FFu), shape->iNumCells);
  // Every marker at a cell centre inside the footprint's box.
  for (size_t i = 1; i < canvas.calls.size(); ++i) {
    const auto& m = canvas.calls[i];
    EXPECT_EQ(m.size, 0.5f);
    EXPECT_EQ(m.a.x - std::floor(m.a.x), 0.5f);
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
  const Case cases[] = {{false, 0, 0, 0, 0}, {true, b->fpPos.x, b->fpPos.y, 4, 0}, {true, 5.0f, 5.0f, 0, 4}};
  for (const Case& c : cases) {
    canvas.calls.clear();
    source.hasCursor = c.cursor;
    source.cursor.fp = {c.x, c.y, 0.0f};
    Page()->Update();
    const int e = CShapeDebugPage::kLimitTest;
    EXPECT_EQ(canvas.Count('C', e), 1);
    EXPECT_EQ(canvas.Count('L', e, 0xFF0000FFu), 4) << c.x;
    EXPECT_EQ(canvas.Count('L', e, 0xFFFF0000u), c.red) << c.x;
    EXPECT_EQ(canvas.Count('L', e, 0xFF00FF00u), c.green) << c.x;
    EXPECT_EQ(canvas.calls.size(), static_cast<size_t>(5 + c.red + c.green));
  }
}

}  // namespace
