// The entity pick tool: the reference text the trigger text editor gets,
// the click that picks one entity, and the click beside every entity that
// picks nothing; the previous tool comes back either way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorWorld.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/EntityPick.h"
#include "editor/tools/UnitDeleting.h"
#include "editor/tools/tests/EntityScreenPoint.h"
#include "editor/tools/tests/ToolSession.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {

// Stands in for the trigger text editor: it keeps the texts in the order they arrive and counts
// the resumes, so a test can tell a pick from a miss.
class CScriptedTextEditor : public ITriggerTextPicks {
 public:
  void InsertPickedText(const char* text) override { inserted.emplace_back(text); }
  void ResumePicks() override { ++resumed; }
  std::vector<std::string> inserted;
  int resumed = 0;
};

// The reference is the unique number, a dash, the type name and the cell. The entity lives on the
// stack and belongs to no world, so the text is built from its own fields and its type alone.
TEST(EntityPickReference, BlanksOfTheTypeNameBecomeUnderscores) {
  SEntityType type{};
  type.szName = "Stone Wall";
  SEntity entity{};
  entity.pType = &type;
  entity.Id.uqId = 5;
  entity.spPos.x = 10;
  entity.spPos.y = 7;
  EXPECT_EQ(EntityPickReference(&entity), "5-Stone_Wall at 10,7");
}

// Fixture with one entity under the camera's target and the pick tool already started from the
// unit deleting tool, which is the tool expected back after a click.
class EntityPickTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    // The registered pointer is to a member of this fixture, so TearDown has to clear it before
    // the fixture is destroyed.
    SetTriggerTextPicks(&editor);
    grid = EditorMapGrid(view->GetMap(), true);
    ASSERT_NE(grid, nullptr);
    // Stops at the first type of kind 2 that carries neither excluded flag, because a non-zero
    // type ends the loop. If none fits, type stays 0 and the ASSERT below fails before anything is
    // created.
    for (WORD i = 3; i <= g_wEntityTypeCount && type == 0; ++i) {
      const SEntityType* t = GetEditorPlayerEntityType(1, i);
      if (t != nullptr && t->cType == 2 && (t->dwFlags & (kTypeFlagNotEdited | kTypeFlagCliffPiece)) == 0) type = i;
    }
    ASSERT_NE(type, 0);
    const D3DXVECTOR3& target = view->Camera().m_vTarget;
    // The casts cut the target down to a whole cell, so 31.7 becomes 31. The camera's z serves as
    // the map's y.
    entity = EditorCreateEntity(grid, type, static_cast<float>(static_cast<int>(target.x)),
                                static_cast<float>(static_cast<int>(target.z)), 0.0f, true, 0.0f, 1, 0, 0, nullptr);
    ASSERT_NE(entity, nullptr);
    // Selected before the pick starts, so that there is a previous tool to return to.
    SelectEditTool(kUnitDeletingButton);
    StartEntityPick();
    ASSERT_EQ(GetCurrentToolId(), kEntityPickButton);
  }
  void TearDown() override {
    SetTriggerTextPicks(nullptr);
    ToolSessionTest::TearDown();
  }
  // Sends the release only if the tool took the press.
  void Click(POINT at) {
    CEntityPickTool& tool = EntityPickTool();
    if (tool.OnLButtonDown(view, at.x, at.y, kEditKeyLeftButton)) tool.OnLButtonUp(view, at.x, at.y, 0, true);
  }

  CScriptedTextEditor editor;
  DimensionGrid* grid = nullptr;
  WORD type = 0;
  SEntity* entity = nullptr;
};

TEST_F(EntityPickTest, AClickBesideEveryEntityPicksNothingAndAClickOnOneHandsItsReferenceToTheTextEditor) {
  SEntity* other = EditorCreateEntity(grid, type, 5.0f, 5.0f, 0.0f, true, 0.0f, 1, 0, 0, nullptr);
  ASSERT_NE(other, nullptr);
  // A selection from before is not reported by a click that misses.
  SetEditorEntitySelected(other, true);
  // A miss sends no text and no resume, yet still ends the pick and brings the previous tool back.
  Click(POINT{2, 2});
  EXPECT_TRUE(editor.inserted.empty());
  EXPECT_EQ(editor.resumed, 0);
  EXPECT_EQ(GetCurrentToolId(), kUnitDeletingButton);

  // The miss ended the first pick, so a new one is needed before the next click.
  StartEntityPick();
  Click(EntityScreenPoint(view, entity));
  ASSERT_EQ(editor.inserted.size(), 1u);
  EXPECT_EQ(editor.inserted[0], EntityPickReference(entity) + "{ActiveItem}");
  EXPECT_EQ(editor.resumed, 1);
  EXPECT_TRUE(IsEditorEntitySelected(entity));
  // The earlier selection is gone: the pick replaces it and does not add to it.
  EXPECT_FALSE(IsEditorEntitySelected(other));
  EXPECT_EQ(GetCurrentToolId(), kUnitDeletingButton);
  EXPECT_EQ(EntityPickTool().leftBusy, 0);
  SetEditorEntitySelected(entity, false);
}

}  // namespace
