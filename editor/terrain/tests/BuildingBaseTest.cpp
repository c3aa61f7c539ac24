// The building base tool: the map size warning, the clear-undo question,
// strokes that replace, add to and erase from the base, their undo and
// redo written back to the dialog, cancelling with the right button, and
// the building placed for the chosen type.
#include "editor/terrain/BuildingBase.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "editor/terrain/Passability.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/BrushWeights.h"
#include "editor/tools/TerrainSelection.h"
#include "editor/tools/tests/ToolSession.h"
#include "editor/shell/EditorWorld.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"

namespace {

// The snap to the next cell begins somewhere between 0.001 and 0.0003 below it: 2.999 stays in
// cell 2, while 2.9997 already counts as 3. Negative positions go down and not toward zero, so
// -0.5 gives -1, but -0.0001 is close enough to 0 to give 0.
TEST(BuildingBaseCells, PositionsRoundDownUnlessJustBelowTheNextCell) {
  const std::pair<float, LONG> cases[] = {{0.0f, 0},   {2.0f, 2},    {2.5f, 2},   {2.999f, 2},
                                          {2.9997f, 3}, {-0.5f, -1}, {-0.0001f, 0}, {8.5f, 8}};
  for (const auto& c : cases) EXPECT_EQ(CellFloor(c.first), c.second) << c.first;
}

// The furthest corner allowed is the screen size less the panel size, here 1920 - 300 = 1620 and
// 1080 - 400 = 680. For the panel larger than the screen that limit is negative (1920 - 2000 =
// -80), so the limit at 0 has to win over it, or the panel's top-left would be off the screen.
TEST(BuildingBasePanelPlace, ThePanelIsMovedWhollyOntoTheScreen) {
  struct Case {
    LONG x, y, w, h;
    LONG wantX, wantY;
  } cases[] = {
      {100, 80, 300, 400, 100, 80},       // inside: kept
      {1620, 680, 300, 400, 1620, 680},   // touching the right and bottom edges: kept
      {1621, 681, 300, 400, 1620, 680},   // one past them: moved back
      {1800, 900, 300, 400, 1620, 680},   // past both edges
      {-50, -20, 300, 400, 0, 0},         // above and left of the screen
      {500, 200, 2000, 1200, 0, 0},       // larger than the screen: its top-left on it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " " << c.w << " x " << c.h);
    LONG x = c.x, y = c.y;
    ClampPanelToScreen(&x, &y, c.w, c.h, 1920, 1080);
    EXPECT_EQ(x, c.wantX);
    EXPECT_EQ(y, c.wantY);
  }
}

TEST(BuildingBaseRecords, MarksAndRecordsConvertOnlyFullMarks) {
  // 2 x 1 cells have 3 x 2 vertices, which is why the records here are six bytes long.
  BrushWeightMap mask(2, 1);
  const BYTE record[6] = {0, 1, 7, 0, 255, 0};
  LoadBaseMask(mask, record);
  EXPECT_EQ(std::vector<BYTE>(mask.Data(), mask.Data() + 6), (std::vector<BYTE>{0, 255, 255, 0, 255, 0}));
  // Loading turned 1, 7 and 255 alike into a full mark, but storing is strict: 254 is not a full
  // mark and goes back as 0.
  mask.Data()[1] = 254;
  // Filled with nines so that a byte StoreBaseRecord left unwritten would show up, the zeros
  // included.
  BYTE back[6] = {9, 9, 9, 9, 9, 9};
  StoreBaseRecord(mask, back);
  EXPECT_EQ(std::vector<BYTE>(back, back + 6), (std::vector<BYTE>{0, 0, 1, 0, 1, 0}));
  // A null record stands for an empty base: it clears the marks left from above instead of keeping
  // them.
  LoadBaseMask(mask, nullptr);
  EXPECT_EQ(std::vector<BYTE>(mask.Data(), mask.Data() + 6), std::vector<BYTE>(6, 0));
}

// The dialog as the tool sees it: what it was made for and every record
// stored into it.
struct SFakeDialogLog {
  int made = 0;
  int destroyed = 0;
  LONG width = 0, height = 0;
  std::vector<std::vector<BYTE>> stored;
};
// Global because the factory is a plain function without a context argument, and because the
// counts must outlive the dialogs, which the tool destroys. SetUp resets it, so no test sees
// another's records.
SFakeDialogLog g_DialogLog;

class CFakeTreeDialog final : public CEntityTreeDialog {
 public:
  bool Create() override { return true; }
  void Destroy() override { ++g_DialogLog.destroyed; }
  HWND Window() const override { return nullptr; }
  // Width and height count vertices, not cells, so a record is as long as the mask's
  // VertexCount().
  void StoreBase(const BYTE* mask, LONG width, LONG height) override {
    std::vector<BYTE> record(static_cast<std::size_t>(width * height));
    // Spells out the rule that only 255 is a mark instead of calling StoreBaseRecord, so that
    // comparing the two in the tests checks one against the other.
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = mask[i] == 255 ? 1 : 0;
    g_DialogLog.stored.push_back(std::move(record));
  }
  int BaseTerrainIndex() const override { return 0; }
};

std::unique_ptr<CEntityTreeDialog> MakeFakeDialog(LONG width, LONG height, int /*terrainSet*/) {
  ++g_DialogLog.made;
  g_DialogLog.width = width;
  g_DialogLog.height = height;
  return std::make_unique<CFakeTreeDialog>();
}

// The world's side of the placement, as calls in order.
class CFakeBaseWorld final : public IBuildingBaseWorld {
 public:
  SEntity* FindMarked() override { return marked; }
  void Delete(SEntity* entity) override {
    calls.push_back("delete " + std::to_string(entity == &first ? 1 : 2));
    // Deleting the marked entity also unmarks it, so the next FindMarked returns null and the tool
    // has nothing to delete twice.
    if (entity == marked) marked = nullptr;
  }
  // Type 9 alone has a footprint origin, (2, 1); other types keep their cell. A test can thus tell
  // whether the origin was applied: (8, 8) becomes (6, 7) for type 9 and stays (8, 8) for type 7.
  void SubtractFootprintOrigin(std::int32_t type, LONG* x, LONG* y) override {
    if (type == 9) {
      *x -= 2;
      *y -= 1;
    }
  }
  SEntity* Create(std::int32_t type, LONG x, LONG y) override {
    calls.push_back("create " + std::to_string(type) + " at " + std::to_string(x) + "," + std::to_string(y));
    // Hands out the two entities in turn: the first creation gives first, the second gives second,
    // the third first again. The number logged by Delete then shows which building was removed, as
    // long as no more than one is in use at a time.
    marked = ++created % 2 == 1 ? &first : &second;
    return marked;
  }
  SEntity first, second;
  SEntity* marked = nullptr;
  int created = 0;
  std::vector<std::string> calls;
};

struct SBoxLog {
  std::vector<std::string> texts;
  int answer = IDYES;
};

int AnswerBaseBox(void* context, HWND /*window*/, LPCSTR text, LPCSTR /*caption*/, UINT /*type*/) {
  auto* log = static_cast<SBoxLog*>(context);
  log->texts.emplace_back(text);
  return log->answer;
}

class BuildingBaseTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // A fatal failure in the base class only returns from its own SetUp, so it has to be checked
    // here before the session is used.
    if (HasFatalFailure()) return;
    g_DialogLog = SFakeDialogLog{};
    SetEntityTreeDialogFactory(&MakeFakeDialog);
    SetBuildingBaseWorld(&world);
    XxxSetMessageBoxAnswerer(&AnswerBaseBox, &boxes);
    // A fixed small brush keeps the strokes at the tests' positions apart from each other;
    // TearDown resets the options.
    BrushOptions().terrainSize = 2;
    tool = &BuildingBaseTool();
    Open(16, 16);
  }
  // The order matters. The tool is left first, while the fake factory and world are still
  // installed. The message box answerer goes last, so a question asked while the session is torn
  // down still gets its answer from boxes.
  void TearDown() override {
    SelectEditTool(0);
    ResetBrushOptions();
    BuildBrushProfile(false);
    SetEntityTreeDialogFactory(nullptr);
    SetBuildingBaseWorld(nullptr);
    ToolSessionTest::TearDown();
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
  }
  // A new scenario of that size in the view.
  void Open(LONG width, LONG height) {
    // Leaves the current tool before the active document changes, so the document and view taken
    // below are new to whichever tool is selected next.
    SelectEditTool(0);
    ASSERT_EQ(EditorNewScenario(width, height, 0, 0, 0), XXX_OK);
    document = g_pActiveDocument;
    view = document->GetView();
    ASSERT_NE(view, nullptr);
    view->SetStateFlags(view->StateFlags() | kViewActive);
    ASSERT_EQ(view->GetMap()->m_iWidth, width);
  }
  BrushWeightMap& Mask() { return *TerrainSelection(view); }
  std::vector<BYTE> Marks() { return std::vector<BYTE>(Mask().Data(), Mask().Data() + Mask().VertexCount()); }
  // The vertices marked as base, as indexes.
  std::vector<std::size_t> Base() {
    std::vector<std::size_t> base;
    const std::vector<BYTE> marks = Marks();
    for (std::size_t i = 0; i < marks.size(); ++i)
      if (marks[i] == 255) base.push_back(i);
    return base;
  }
  // Marks lie in row order, so one row down is Stride() entries further.
  std::size_t At(LONG x, LONG y) { return static_cast<std::size_t>(x + y * Mask().Stride()); }
  static bool Has(const std::vector<std::size_t>& base, std::size_t i) {
    return std::find(base.begin(), base.end(), i) != base.end();
  }
  // Press, one move to the right and release: a stroke at (4, 4) also reaches (5, 4). The release
  // is sent without the left button's bit, as the button is up by then.
  void Stroke(LONG x, LONG y, std::uint32_t keys = 0) {
    POINT at{0, 0};
    ASSERT_TRUE(tool->OnLButtonDownEx(view, &at, x, y, kEditKeyLeftButton | keys, false));
    tool->OnMouseMove(view, x + 1, y, 1, 0, kEditKeyLeftButton | keys, true);
    tool->OnLButtonUp(view, x + 1, y, keys, true);
  }
  void SelectTool() {
    SelectEditTool(kBuildingBaseToolButton);
    ASSERT_EQ(g_pCurrentEditTool, tool);
  }

  // The tool's world and the message box hook are set as pointers to these two members, so
  // TearDown must take both out before the fixture is destroyed.
  CFakeBaseWorld world;
  SBoxLog boxes;
  CBuildingBaseTool* tool = nullptr;
};

TEST_F(BuildingBaseTest, OnlyMapsWhoseSidesAreNotMultiplesOf16AreWarnedAboutAndTheToolOpensAnyway) {
  const struct {
    LONG width, height;
    bool warned;
  } cases[] = {{16, 16, false}, {17, 16, true}, {16, 17, true}, {32, 16, false}, {15, 16, true}};
  for (const auto& c : cases) {
    Open(c.width, c.height);
    boxes.texts.clear();
    // Read again for each size: Open has just left the tool, so each selection has to make exactly
    // one new dialog.
    const int made = g_DialogLog.made;
    SelectEditTool(kBuildingBaseToolButton);
    EXPECT_EQ(g_pCurrentEditTool, tool) << c.width << " x " << c.height;
    EXPECT_EQ(g_DialogLog.made, made + 1);
    // The dialog is sized in vertices, one more than the cells each way: 17 for a side of 16.
    EXPECT_EQ(g_DialogLog.width, c.width + 1);
    EXPECT_EQ(g_DialogLog.height, c.height + 1);
    EXPECT_EQ(boxes.texts, c.warned ? std::vector<std::string>{kBuildingBaseSizeMessage} : std::vector<std::string>{})
        << c.width << " x " << c.height;
  }
  // Leaving the tool destroys its dialog; a view activated again does not
  // come back to it.
  const int destroyed = g_DialogLog.destroyed;
  SelectEditTool(0);
  EXPECT_EQ(g_DialogLog.destroyed, destroyed + 1);
  EXPECT_EQ(tool->Dialog(), nullptr);
  EXPECT_FALSE(tool->IsAvailable(view));
}

// The map is 16 x 16, so no size warning mixes in and each text counted is the clear question. It
// has to be asked before anything is changed: after No the passability tool is still current, its
// action is still there and no dialog was made.
TEST_F(BuildingBaseTest, AnsweringNoToTheClearQuestionKeepsTheUndoListAndThePreviousTool) {
  SelectEditTool(kPassabilityToolButton);
  ASSERT_TRUE(RecordWholePassability(view, kPassabilityClearName));
  ASSERT_EQ(document->actionCount, 1u);
  boxes.answer = IDNO;
  SelectEditTool(kBuildingBaseToolButton);
  EXPECT_EQ(g_pCurrentEditTool, &PassabilityTool());
  EXPECT_EQ(document->actionCount, 1u);
  EXPECT_EQ(g_DialogLog.made, 0);
  ASSERT_EQ(boxes.texts.size(), 1u);
  boxes.answer = IDYES;
  SelectEditTool(kBuildingBaseToolButton);
  EXPECT_EQ(g_pCurrentEditTool, tool);
  EXPECT_EQ(document->actionCount, 0u);
  EXPECT_EQ(boxes.texts.size(), 2u);
  // With nothing to undo there is no question.
  SelectEditTool(kPassabilityToolButton);
  SelectEditTool(kBuildingBaseToolButton);
  EXPECT_EQ(boxes.texts.size(), 2u);
  EXPECT_EQ(g_pCurrentEditTool, tool);
}

TEST_F(BuildingBaseTest, AStrokeReplacesTheBaseCtrlAddsAndAltErases) {
  SelectTool();
  Stroke(4, 4);
  const std::vector<std::size_t> first = Base();
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(Has(first, At(4, 4)));
  EXPECT_TRUE(Has(first, At(5, 4)));

  Stroke(11, 11);
  const std::vector<std::size_t> second = Base();
  EXPECT_TRUE(Has(second, At(11, 11)));
  EXPECT_FALSE(Has(second, At(4, 4)));
  EXPECT_EQ(second.size(), first.size());

  Stroke(4, 4, kEditKeyCtrl);
  const std::vector<std::size_t> both = Base();
  EXPECT_TRUE(Has(both, At(4, 4)));
  EXPECT_TRUE(Has(both, At(11, 11)));
  // The plain sum holds because the two strokes share no vertex, which also lets the Alt stroke
  // below leave exactly the second one.
  EXPECT_EQ(both.size(), first.size() + second.size());

  Stroke(4, 4, kEditKeyAlt);
  EXPECT_EQ(Base(), second);

  // Each stroke was stored into the dialog's type: its record is the mask.
  ASSERT_EQ(g_DialogLog.stored.size(), 4u);
  std::vector<BYTE> record(Mask().VertexCount());
  StoreBaseRecord(Mask(), record.data());
  EXPECT_EQ(g_DialogLog.stored.back(), record);
  EXPECT_EQ(document->actionCount, 4u);
}

TEST_F(BuildingBaseTest, UndoRestoresThePreviousMaskAndStoresItAndRedoStoresTheNewOne) {
  SelectTool();
  Stroke(4, 4);
  const std::vector<BYTE> before = Marks();
  std::vector<BYTE> beforeRecord(before.size());
  StoreBaseRecord(Mask(), beforeRecord.data());
  Stroke(10, 9, kEditKeyCtrl);
  const std::vector<BYTE> after = Marks();
  std::vector<BYTE> afterRecord(after.size());
  StoreBaseRecord(Mask(), afterRecord.data());
  ASSERT_NE(before, after);
  // Drops the records of the two strokes, so the counts below are those of undo and redo alone.
  g_DialogLog.stored.clear();

  document->Undo();
  EXPECT_EQ(Marks(), before);
  ASSERT_EQ(g_DialogLog.stored.size(), 1u);
  EXPECT_EQ(g_DialogLog.stored[0], beforeRecord);
  document->Redo();
  EXPECT_EQ(Marks(), after);
  ASSERT_EQ(g_DialogLog.stored.size(), 2u);
  EXPECT_EQ(g_DialogLog.stored[1], afterRecord);
  // The first undo takes back the Ctrl stroke once more, the second the stroke at (4, 4), which
  // began from an empty mask.
  document->Undo();
  document->Undo();
  EXPECT_EQ(Marks(), std::vector<BYTE>(before.size(), 0));
}

TEST_F(BuildingBaseTest, TheRightButtonCancelsTheStroke) {
  SelectTool();
  Stroke(4, 4);
  const std::vector<BYTE> before = Marks();
  const std::uint32_t actions = document->actionCount;
  std::vector<BYTE> record(before.size());
  StoreBaseRecord(Mask(), record.data());
  POINT at{0, 0};
  ASSERT_TRUE(tool->OnLButtonDownEx(view, &at, 11, 11, kEditKeyLeftButton, false));
  // The press alone must already change the mask; otherwise the comparison after the cancel would
  // prove nothing.
  EXPECT_NE(Marks(), before);
  EXPECT_EQ(tool->OnRButtonDown(view, 11, 11, kEditKeyLeftButton, true), kEditRightReleaseLeft);
  EXPECT_EQ(tool->leftBusy, 0);
  EXPECT_EQ(Marks(), before);
  // Still the one action of the first stroke: cancelling neither records the broken-off stroke nor
  // undoes the finished one.
  EXPECT_EQ(document->actionCount, actions);
  // The type's record holds the base from before the stroke.
  ASSERT_FALSE(g_DialogLog.stored.empty());
  EXPECT_EQ(g_DialogLog.stored.back(), record);
  // Without a stroke the press is not the tool's.
  EXPECT_EQ(tool->OnRButtonDown(view, 11, 11, 0, true), kEditRightNotHandled);
}

TEST_F(BuildingBaseTest, ChoosingATypeRemovesThePreviousBuildingAndLoadsItsRecord) {
  SelectTool();
  std::vector<BYTE> record(Mask().VertexCount(), 0);
  record[At(3, 4)] = 1;
  // A 2 marks the vertex just as a 1 does.
  record[At(8, 8)] = 2;
  tool->PlaceBuilding(7, 0, record.data(), false);
  std::vector<std::size_t> expected = {At(3, 4), At(8, 8)};
  EXPECT_EQ(Base(), expected);
  // Half-cell placement moves the position, but not off its cell; the
  // footprint origin moves the cell.
  tool->PlaceBuilding(9, kBuildingBaseHalfX | kBuildingBaseHalfY, nullptr, false);
  EXPECT_TRUE(Base().empty());
  tool->PlaceBuilding(kBuildingBaseNoType, 0, record.data(), false);
  EXPECT_EQ(Base(), expected);
  // The middle of the map is (8, 8). Type 7 goes there. Type 9 with both halves starts from 8.5,
  // which is still cell 8, and less its origin (2, 1) lands on 6,7. Each old building is deleted
  // before the new one is created, and choosing no type deletes without creating, though its
  // record is still loaded.
  EXPECT_EQ(world.calls, (std::vector<std::string>{"create 7 at 8,8", "delete 1", "create 9 at 6,7", "delete 2"}));
  EXPECT_EQ(world.marked, nullptr);
}

TEST_F(BuildingBaseTest, PlacingWithClearUndoEmptiesTheUndoList) {
  SelectTool();
  Stroke(4, 4);
  ASSERT_EQ(document->actionCount, 1u);
  tool->PlaceBuilding(kBuildingBaseNoType, 0, nullptr, false);
  // Placing adds no action of its own, and without the last argument it leaves the stroke's action
  // alone.
  EXPECT_EQ(document->actionCount, 1u);
  tool->PlaceBuilding(kBuildingBaseNoType, 0, nullptr, true);
  EXPECT_EQ(document->actionCount, 0u);
}

TEST_F(BuildingBaseTest, TheEditorWorldKeepsOneBuildingInTheMiddleOfTheMap) {
  // Takes the fake out again, so that the tool works on the editor's real world through
  // DefaultBuildingBaseWorld().
  SetBuildingBaseWorld(nullptr);
  SelectTool();
  ASSERT_NE(g_pEditorWorld, nullptr);
  int type = 0;
  // Stops at the first existing entry with cType 1, so the test does not depend on one fixed type
  // index.
  for (int i = 3; i <= g_wEntityTypeCount && type == 0; ++i)
    if (GetEntityType(i) != nullptr && GetEntityType(i)->cType == 1) type = i;
  ASSERT_NE(type, 0);
  tool->PlaceBuilding(type, 0, nullptr, false);
  // The building and, for a new scenario's map, the map's dimension.
  const int used = g_pEditorWorld->GetUsedCount();
  SEntity* first = DefaultBuildingBaseWorld().FindMarked();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->wTypeIndex, type);
  EXPECT_EQ(first->spPos.x, 8);
  EXPECT_EQ(first->spPos.y, 8);
  // The id is copied because the next placement deletes this entity, after which the pointer must
  // not be used.
  const DWORD firstId = first->Id.uqId;
  tool->PlaceBuilding(type, 0, nullptr, false);
  SEntity* second = DefaultBuildingBaseWorld().FindMarked();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->Id.uqId, firstId);
  EXPECT_EQ(g_pEditorWorld->FindById(firstId), nullptr);
  // One entity out and one in: the count would grow if the old building stayed behind.
  EXPECT_EQ(g_pEditorWorld->GetUsedCount(), used);
  tool->PlaceBuilding(kBuildingBaseNoType, 0, nullptr, false);
  EXPECT_EQ(DefaultBuildingBaseWorld().FindMarked(), nullptr);
  EXPECT_EQ(g_pEditorWorld->GetUsedCount(), used - 1);
  // Another scenario's entities are never taken for the building.
  tool->PlaceBuilding(type, 0, nullptr, false);
  ASSERT_NE(DefaultBuildingBaseWorld().FindMarked(), nullptr);
  Open(16, 16);
  EXPECT_EQ(DefaultBuildingBaseWorld().FindMarked(), nullptr);
}

TEST_F(BuildingBaseTest, TheRendererSwitchesFollowShiftWhileTheToolDrawsAndAreClearedWhenItIsLeft) {
  SelectTool();
  // Ends on true, so the switches are still set when the tool is left and the zeros below are not
  // left over from a round without Shift.
  for (const bool shift : {true, false, true}) {
    XxxSetKeyDown(VK_SHIFT, shift);
    tool->GetStatusTextEx(view, nullptr, 8, 8);
    EXPECT_EQ(g_RendererDragSwitches[0], shift ? 1 : 0);
    EXPECT_EQ(g_RendererDragSwitches[1], shift ? 1 : 0);
  }
  SelectEditTool(kPassabilityToolButton);
  // Released only after the tool change, so it is leaving the tool that clears the switches, not
  // the key going up.
  XxxSetKeyDown(VK_SHIFT, false);
  EXPECT_EQ(g_RendererDragSwitches[0], 0);
  EXPECT_EQ(g_RendererDragSwitches[1], 0);
}

TEST_F(BuildingBaseTest, TheViewDrawsTheBaseAndTheBrushWhileTheToolIsCurrent) {
  SelectTool();
  Stroke(8, 8);
  MoveTo(320, 240);
  // Only the result is checked, not what was drawn.
  EXPECT_EQ(view->Render(true), XXX_OK);
  // A hover without a stroke changes no mark.
  const std::vector<BYTE> marks = Marks();
  MoveTo(330, 250);
  EXPECT_EQ(Marks(), marks);
  EXPECT_EQ(document->actionCount, 1u);
}

}  // namespace
