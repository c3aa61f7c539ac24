// The document's maps see the editor world through the program's site: a
// placed entity stands on the ground the height tools change (and comes
// back down with their undo), with its height offset, or keeps its own
// height when its properties say so.
#include "editor/shell/EditorMapSite.h"

#include <vector>

#include "editor/data/EditorEntityList.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/data/EditorMap.h"
#include "editor/data/EntityRecords.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorWorld.h"
#include "editor/terrain/Heightmap.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/tests/ToolSession.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {
namespace mapsitetest {

class EditorMapSiteTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    ResetHeightOptions();
    selection = ViewVertexSelection(view);
    ASSERT_NE(selection, nullptr);
    grid = EditorMapGrid(view->GetMap(), true);
    ASSERT_NE(grid, nullptr);
    // A building the height rebuild walks (no cliff or skipped kind).
    for (WORD i = 3; i <= g_wEntityTypeCount && type == 0; ++i) {
      const SEntityType* t = GetEditorPlayerEntityType(1, i);
      if (t != nullptr && t->cType == 2 && t->SquareBaseShell != nullptr &&
          (t->dwFlags & (kTypeFlagNotEdited | kEditorWalkSkipMask)) == 0)
        type = i;
    }
    ASSERT_NE(type, 0);
  }
  void TearDown() override {
    if (selection != nullptr) selection->Clear(true);
    ResetHeightOptions();
    ToolSessionTest::TearDown();
  }
  // The vertices of cells 10 to 30 raised by the step as one undo action.
  void RaiseBlock(float step) {
    selection->Clear(true);
    for (LONG y = 10; y <= 30; ++y)
      for (LONG x = 10; x <= 30; ++x) selection->Set(x, y, 255);
    HeightOptions().raiseHeight = step;
    ASSERT_TRUE(TerrainRaiseTool().RaiseSelection(view));
  }
  SEntity* Place(float x, float y) {
    return EditorCreateEntity(grid, type, x, y, 0.0f, true, 0.0f, 1, 0, 0, nullptr);
  }

  BrushWeightMap* selection = nullptr;
  DimensionGrid* grid = nullptr;
  WORD type = 0;
};

}  // namespace mapsitetest
}  // namespace

using mapsitetest::EditorMapSiteTest;

TEST_F(EditorMapSiteTest, TheDocumentsMapsSeeTheWorldsEntitiesOnTheirOwnMap) {
  EXPECT_EQ(GetEditorMapSite(), &EditorWorldMapSite());
  SEntity* entity = Place(20.0f, 20.0f);
  ASSERT_NE(entity, nullptr);
  auto* map = dynamic_cast<CEditorMap*>(view->GetMap());
  ASSERT_NE(map, nullptr);
  std::vector<SEntity*> walked;
  map->WalkEntities(walked);
  ASSERT_EQ(walked.size(), 1u);
  EXPECT_EQ(walked[0], entity);
  // Another map of the scenario stands apart (none of its entities here).
  CEditorMap other(8, 8, nullptr);
  EditorWorldMapSite().CollectEntities(other, walked);
  EXPECT_TRUE(walked.empty());
}

TEST_F(EditorMapSiteTest, ABuildingFollowsTheRaisedGroundAndComesBackWithTheUndo) {
  SEntity* plain = Place(20.0f, 20.0f);
  SEntity* lifted = Place(14.0f, 14.0f);
  SEntity* kept = Place(26.0f, 26.0f);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(lifted, nullptr);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(document->entityList, nullptr);
  document->entityList->GetProps(*lifted).fHeightOffset = 1.5f;
  document->entityList->GetProps(*kept).dwFlags = kEntityPropKeepsHeight;
  for (SEntity* entity : {plain, lifted, kept}) ASSERT_EQ(entity->fpPos.z, 0.0f);

  RaiseBlock(0.5f);
  EXPECT_FLOAT_EQ(plain->fpPos.z, 0.5f);
  EXPECT_FLOAT_EQ(plain->fpCenterPos.z, 0.5f);
  EXPECT_FLOAT_EQ(lifted->fpPos.z, 2.0f);
  EXPECT_EQ(kept->fpPos.z, 0.0f);
  // The position on the map stays.
  EXPECT_EQ(plain->spPos.x, 20);
  EXPECT_EQ(plain->spPos.y, 20);

  document->Undo();
  EXPECT_FLOAT_EQ(plain->fpPos.z, 0.0f);
  EXPECT_FLOAT_EQ(lifted->fpPos.z, 1.5f);
  EXPECT_EQ(kept->fpPos.z, 0.0f);
  document->Redo();
  EXPECT_FLOAT_EQ(plain->fpPos.z, 0.5f);
  EXPECT_FLOAT_EQ(lifted->fpPos.z, 2.0f);
}
