#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "world/attributes/EntityArea.h"
#include "world/attributes/ShapePage.h"
#include "world/attributes/SquareBase.h"
#include "world/attributes/tests/AttributeTestWorld.h"
#include "world/entities/EntityManager.h"
#include "world/shapes/GridShape.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// The debug component's stand-in: a selection and no cursor.
class CShapeSourceDouble : public IShapePageSource {
 public:
  SEntity* GetSelectedEntity() override { return selected; }
  bool GetCursor(MapPos*) override { return false; }
  SEntity* selected = nullptr;
};

struct ShapePageTest : ::testing::Test {
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override {
    ASSERT_EQ(CreateDebugCenter(), 0);
    w = std::make_unique<CAttributeTestWorld>();
    SetShapePageSource(&source);
  }
  void TearDown() override {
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
  CShapeSourceDouble source;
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
