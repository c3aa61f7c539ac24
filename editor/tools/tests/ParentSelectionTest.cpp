// The parent selection tool: who may start it, the click that makes the
// parent of the selection (never of itself), one undo step that gives the
// earlier links back, and a refused action that changes nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorWorld.h"
#include "editor/shell/tests/RefusingMemoryControl.h"
#include "editor/shell/tests/SavePathShell.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/ParentSelection.h"
#include "editor/tools/UnitDeleting.h"
#include "editor/tools/tests/EntityScreenPoint.h"
#include "editor/tools/tests/ToolSession.h"
#include "game/players/Player.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {

// Returns the child numbers in stored order, so comparisons with it check the order as well as the
// set.
std::vector<DWORD> Links(const SEntity* parent) {
  std::vector<DWORD> out;
  for (const EntityId& link : g_pEditorWorld->GetChildLinks(parent)) out.push_back(link.uqId);
  return out;
}

class ParentSelectionTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    grid = EditorMapGrid(view->GetMap(), true);
    ASSERT_NE(grid, nullptr);
    WORD type = 0;
    // Takes the first type from number 3 on that exists for player 1, has cType 2 and carries
    // neither excluded flag. Zero means none was found, and the assertion below stops the test.
    for (WORD i = 3; i <= g_wEntityTypeCount && type == 0; ++i) {
      const SEntityType* t = GetEditorPlayerEntityType(1, i);
      if (t != nullptr && t->cType == 2 && (t->dwFlags & (kTypeFlagNotEdited | kTypeFlagCliffPiece)) == 0) type = i;
    }
    ASSERT_NE(type, 0);
    // The parent is put at the camera's target, cut to whole coordinates, so that it lies in view
    // and can be clicked. The other three are never clicked and may stand elsewhere.
    const D3DXVECTOR3& target = view->Camera().m_vTarget;
    const float x = static_cast<float>(static_cast<int>(target.x));
    const float y = static_cast<float>(static_cast<int>(target.z));
    parent = EditorCreateEntity(grid, type, x, y, 0.0f, true, 0.0f, 1, 0, 0, nullptr);
    a = EditorCreateEntity(grid, type, 8.0f, 8.0f, 0.0f, true, 0.0f, 1, 0, 0, nullptr);
    b = EditorCreateEntity(grid, type, 14.0f, 8.0f, 0.0f, true, 0.0f, 1, 0, 0, nullptr);
    earlier = EditorCreateEntity(grid, type, 20.0f, 8.0f, 0.0f, true, 0.0f, 1, 0, 0, nullptr);
    ASSERT_TRUE(parent && a && b && earlier);
    // The parent starts with a link that the tool must replace and that undo must bring back.
    g_pEditorWorld->SetChildLinks(parent, {earlier->Id});
    // A known tool is current before each test, so both the return to it and a refused switch can
    // be checked.
    SelectEditTool(kUnitDeletingButton);
  }
  void TearDown() override {
    // The pointers can be null here: the saving test clears them once their world has been
    // replaced.
    for (SEntity* e : {parent, a, b, earlier})
      if (e != nullptr) SetEditorEntitySelected(e, false);
    ToolSessionTest::TearDown();
  }
  void ClickParent() {
    const POINT at = EntityScreenPoint(view, parent);
    CParentSelectionTool& tool = ParentSelectionTool();
    // The press must be taken by the tool for the release to mean anything. A failure here leaves
    // only this helper, and the test goes on.
    ASSERT_TRUE(tool.OnLButtonDown(view, at.x, at.y, kEditKeyLeftButton));
    tool.OnLButtonUp(view, at.x, at.y, 0, true);
  }

  DimensionGrid* grid = nullptr;
  SEntity *parent = nullptr, *a = nullptr, *b = nullptr, *earlier = nullptr;
};

TEST_F(ParentSelectionTest, ASelectedParentLinksTheOthersButNeverItselfAndOneUndoGivesTheEarlierLinksBack) {
  // Selected as b, parent, a, while the links are expected as a, b: the parent is left out and the
  // selection order has no influence.
  for (SEntity* e : {b, parent, a}) SetEditorEntitySelected(e, true);
  SelectEditTool(kParentSelectionButton);
  ASSERT_EQ(GetCurrentToolId(), kParentSelectionButton);
  const std::uint32_t entries = document->undoCount;
  ClickParent();
  // In table order, whatever order they were selected in.
  EXPECT_EQ(Links(parent), (std::vector<DWORD>{a->Id.uqId, b->Id.uqId}));
  // Once the parent is made, the tool gives way to the one that was current before it.
  EXPECT_EQ(GetCurrentToolId(), kUnitDeletingButton);
  EXPECT_EQ(document->undoCount, entries + 1);
  char label[64];
  document->UndoLabel(label, sizeof label);
  EXPECT_STREQ(label, "&Undo: Parent selection");
  document->Undo();
  // The earlier link had been replaced, not added to, so undo has to restore the whole former
  // list.
  EXPECT_EQ(Links(parent), (std::vector<DWORD>{earlier->Id.uqId}));
  document->Redo();
  EXPECT_EQ(Links(parent), (std::vector<DWORD>{a->Id.uqId, b->Id.uqId}));
}

TEST_F(ParentSelectionTest, WithOnlyTheParentSelectedItEndsWithoutChildrenAndARefusedActionChangesNothing) {
  // The tool starts only with a view and a selection.
  EXPECT_FALSE(ParentSelectionTool().CanSelect(view));
  // Nothing is selected yet, so the switch is refused and the current tool stays.
  SelectEditTool(kParentSelectionButton);
  EXPECT_EQ(GetCurrentToolId(), kUnitDeletingButton);
  SetEditorEntitySelected(parent, true);
  EXPECT_FALSE(ParentSelectionTool().CanSelect(nullptr));
  EXPECT_TRUE(ParentSelectionTool().CanSelect(view));
  CMemoryControl* saved = g_pMemoryControl;
  // Wraps the real memory control and refuses once failing is set, which makes the action fail.
  // The global pointer is put back straight after the call, because the wrapper dies with this
  // test.
  auto refusing = std::make_unique<CRefusingMemoryControl>(saved);
  g_pMemoryControl = refusing.get();
  refusing->failing = true;
  const bool made = ParentSelectionTool().MakeParent(view, parent);
  g_pMemoryControl = saved;
  EXPECT_FALSE(made);
  EXPECT_EQ(Links(parent), (std::vector<DWORD>{earlier->Id.uqId}));
  // A refused action must not leave an undo step open, or later changes would be recorded into it.
  EXPECT_FALSE(document->IsRecordingUndo());
  EXPECT_TRUE(ParentSelectionTool().MakeParent(view, parent));
  // The parent is the whole selection and cannot be its own child, so the new list is empty. The
  // call still succeeds and replaces the earlier link.
  EXPECT_TRUE(Links(parent).empty());
  document->Undo();
  EXPECT_EQ(Links(parent), (std::vector<DWORD>{earlier->Id.uqId}));
}

TEST_F(ParentSelectionTest, TheLinksAreSavedWithTheScenarioAndReadBackWithIt) {
  // The process number in the name keeps test runs going on at the same time from writing to one
  // file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vorna-child-links-" + std::to_string(getpid()) + ".scn")).string();
  CSavePathShell shell(path);
  SetEditorDocumentShell(&shell);
  SPlayerSetup& first = CPlayer::Get(0)->ScenarioDefinition();
  const DWORD kind = first.dwType;
  // The player's kind is changed for the save and open, and the old value is put back further
  // down, before any assertion can end the test.
  first.dwType = kEditorUserKindA;
  g_pEditorWorld->SetChildLinks(parent, {b->Id, a->Id});
  const DWORD parentNumber = parent->Id.uqId;
  // The numbers are copied now, because b is about to be removed and opening the scenario replaces
  // the world the pointers belong to.
  const std::vector<DWORD> links{b->Id.uqId, a->Id.uqId};
  const DWORD earlierNumber = earlier->Id.uqId;
  // A child deleted before the save is not written.
  g_pEditorWorld->SetChildLinks(earlier, {a->Id, b->Id});
  g_pEditorWorld->RemoveEntity(b);
  const bool saved = document->Save(true);
  // Opening is tried only after a successful save; -1 otherwise makes the later comparison with 0
  // fail.
  const int opened = saved ? EditorOpenScenario(path.c_str()) : -1;
  // The entities of the first world are gone with it.
  parent = a = b = earlier = nullptr;
  document = g_pActiveDocument;
  view = document != nullptr ? document->GetView() : nullptr;
  // The shell is a local object, so the editor must let go of it before the test ends.
  SetEditorDocumentShell(nullptr);
  first.dwType = kind;
  std::error_code error;
  std::filesystem::remove(path, error);
  // The assertions wait until the shell, the player's kind and the file have been dealt with,
  // since a failing one leaves the test at once.
  ASSERT_TRUE(saved);
  ASSERT_EQ(opened, 0);
  const SEntity* read = g_pEditorWorld->FindById(parentNumber);
  ASSERT_NE(read, nullptr);
  // The list was b, a. With b removed before the save only a is left, which is links[1]; the other
  // parent, saved with a, b, ends up with the same one.
  EXPECT_EQ(Links(read), std::vector<DWORD>{links[1]});
  const SEntity* other = g_pEditorWorld->FindById(earlierNumber);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Links(other), std::vector<DWORD>{links[1]});
}

}  // namespace
