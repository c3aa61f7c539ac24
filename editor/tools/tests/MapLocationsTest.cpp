// The map locations tool: the names it makes and the names it takes, the
// press that picks a location by its centre, the drag, every change as one
// undo step, and the trigger texts a rename or a deletion rewrites and its
// undo gives back (through a trigger editor of texts in the test).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "editor/shell/tests/RefusingMemoryControl.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/MapLocations.h"
#include "editor/tools/tests/DrawnCellQuads.h"
#include "editor/tools/tests/ToolSession.h"
#include "editor/triggers/TriggerReferences.h"
#include "platform/win32/Win32ListView.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"

namespace {

// The tool and the brush options are shared objects that outlive a test, so this fixture brings
// them to a known state before each one and clears them after it. The tests call the tool's
// handlers directly with cells, then compare the document's records, its undo count and the texts
// held by triggers.
class MapLocationsTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // A fatal failure in the base set-up returns only from that function, so it has to be looked
    // for here before document and view are used.
    if (HasFatalFailure()) return;
    // The tool reaches the trigger texts through this pointer to a member of the fixture, so
    // TearDown must take it back before the member is destroyed.
    SetTriggerReferences(&triggers);
    document->m_Locations.clear();
    // The records were cleared behind the tool's back; without the refresh its shown list could
    // still hold indexes into the old vector.
    tool.RefreshLocationList(view);
    BrushOptions().mapLocationSize = 4;
    // Taken last, so that tests count only the entries they make themselves.
    entries = document->undoCount;
  }
  void TearDown() override {
    SetTriggerReferences(nullptr);
    // A test that stops at a failed ASSERT, or in the middle of a drag, would otherwise hand its
    // pick mode, drag and index to the next test.
    tool.pickMode = tool.dragging = tool.sizeDragging = false;
    tool.index = -1;
    tool.leftBusy = 0;
    ResetBrushOptions();
    ToolSessionTest::TearDown();
  }
  // A click (press and release) on a cell.
  void Click(int x, int y, std::uint32_t keys = kEditKeyLeftButton) {
    tool.OnLButtonDown(view, x, y, keys);
    tool.OnLButtonUp(view, x, y, 0, true);
  }
  // The size goes in through the brush options, where the tool looks for it, and stays there
  // afterwards. The cell must not be the centre of a shown location: the press would then pick
  // that location and start a drag instead of adding one.
  void Add(int x, int y, int size) {
    BrushOptions().mapLocationSize = size;
    Click(x, y);
  }
  std::string Label() const {
    char label[96];
    document->UndoLabel(label, sizeof label);
    return label;
  }
  std::vector<SMapLocation>& Locations() { return document->m_Locations; }

  CMapLocationTool& tool = MapLocationTool();
  CTriggerTextReferences triggers;
  std::uint32_t entries = 0;
};

TEST_F(MapLocationsTest, NewLocationsAtOneCellAreNumberedAndTheSameSizeThereIsRefused) {
  // A click on a location's centre takes that location, so the second and
  // third come as a drop or a pick would add them.
  Add(5, 7, 4);
  tool.AddLocation(view, 5, 7, 6);
  tool.AddLocation(view, 5, 7, 8);
  ASSERT_EQ(Locations().size(), 3u);
  EXPECT_STREQ(Locations()[0].szName, "location at 5,7");
  EXPECT_STREQ(Locations()[1].szName, "location at 5,7 #1");
  EXPECT_STREQ(Locations()[2].szName, "location at 5,7 #2");
  EXPECT_EQ(Locations()[1].ucRange, 6);
  EXPECT_EQ(Locations()[1].dwMapId, view->GetMap()->m_dwMapId);
  EXPECT_EQ(document->undoCount, entries + 3);
  EXPECT_EQ(Label(), "&Undo: Adding map location");
  // The same centre and size again: nothing added, nothing recorded.
  tool.leftBusy = 1;
  tool.AddLocation(view, 5, 7, 6);
  EXPECT_EQ(Locations().size(), 3u);
  EXPECT_EQ(document->undoCount, entries + 3);
  // It was set to 1 before the refused call, so 0 shows that a refusal clears it too.
  EXPECT_EQ(tool.leftBusy, 0);
  document->Undo();
  ASSERT_EQ(Locations().size(), 2u);
  // The redo must bring back the stored name with its #2 and not a newly numbered one.
  document->Redo();
  ASSERT_EQ(Locations().size(), 3u);
  EXPECT_STREQ(Locations()[2].szName, "location at 5,7 #2");
}

TEST_F(MapLocationsTest, NameRulesRefuseReservedUsedEmptyAndOverlongNames) {
  Add(3, 3, 4);
  ASSERT_TRUE(tool.RenameLocation(view, "Gate", &Locations()[0], nullptr));
  struct Case {
    std::string typed;
    bool accepted;
    std::string name;
  };
  // Reserved and used names are matched without regard to case, after the spaces at both ends are
  // cut: "GATE " meets the existing "Gate". Only the whole name counts, so "AnyWhere2" passes. The
  // longest name has 127 characters. In the last but one case the apostrophe becomes a double
  // quote, the round brackets become square ones and the ampersand a space, which leaves three
  // spaces in a row, as inner spaces are kept.
  const Case cases[] = {
      {"anywhere", false, ""},
      {"UNKNOWNLOCATION", false, ""},
      {"UnknownLocation", false, ""},
      {"gate", false, ""},
      {"GATE ", false, ""},
      {"", false, ""},
      {"    ", false, ""},
      {std::string(128, 'a'), false, ""},
      {std::string(127, 'a'), true, std::string(127, 'a')},
      {"  Wall  ", true, "Wall"},
      {"it's (a) & b", true, "it\"s [a]   b"},
      {"AnyWhere2", true, "AnyWhere2"},
  };
  for (const Case& c : cases) {
    std::string accepted;
    EXPECT_EQ(AcceptLocationName(*document, c.typed, &accepted), c.accepted) << c.typed;
    // The output is compared only for accepted names; what a refusal leaves in it is not part of
    // this test.
    if (c.accepted) EXPECT_EQ(accepted, c.name);
  }
  // The own name in another case is refused too, and a refusal records
  // nothing and keeps the name.
  const std::uint32_t before = document->undoCount;
  EXPECT_FALSE(tool.RenameLocation(view, "gate", &Locations()[0], nullptr));
  EXPECT_FALSE(tool.RenameLocation(view, "anyWHERE", &Locations()[0], nullptr));
  EXPECT_STREQ(Locations()[0].szName, "Gate");
  EXPECT_EQ(document->undoCount, before);
}

TEST_F(MapLocationsTest, APressPicksTheFirstLocationWhoseCentreIsTheCellAndAnotherCellOfItAddsOne) {
  Add(10, 10, 5);
  // Added by a direct call, since a click on this centre would pick the size 5 location already
  // there.
  tool.AddLocation(view, 10, 10, 2);
  ASSERT_EQ(Locations().size(), 2u);
  // Another cell of the large location: a new location there.
  Click(11, 10);
  ASSERT_EQ(Locations().size(), 3u);
  EXPECT_EQ(Locations()[2].iX, 11);
  // The centre: the first of the two, whatever its size.
  ASSERT_TRUE(tool.OnLButtonDown(view, 10, 10, kEditKeyLeftButton));
  EXPECT_TRUE(tool.dragging);
  EXPECT_EQ(tool.index, 0);
  // The size is now that of location 0, not the 2 of the one sharing its centre.
  EXPECT_EQ(MapLocationSize(), 5);
  tool.OnMouseMove(view, 20, 21, 1, 1, kEditKeyLeftButton, true);
  EXPECT_EQ(tool.dragX, 20);
  // Changed between press and release, so the release has to store the new size along with the new
  // cell, from 10,10 size 5 to 20,21 size 7.
  BrushOptions().mapLocationSize = 7;
  tool.OnLButtonUp(view, 20, 21, 0, true);
  EXPECT_FALSE(tool.dragging);
  EXPECT_EQ(Locations()[0].iX, 20);
  EXPECT_EQ(Locations()[0].iY, 21);
  EXPECT_EQ(Locations()[0].ucRange, 7);
  EXPECT_EQ(Label(), "&Undo: Map location position/size changing");
  // One undo gives back both cell and size, which shows that the drop made a single entry of them.
  document->Undo();
  EXPECT_EQ(Locations()[0].iX, 10);
  EXPECT_EQ(Locations()[0].iY, 10);
  EXPECT_EQ(Locations()[0].ucRange, 5);
  document->Redo();
  EXPECT_EQ(Locations()[0].iX, 20);
  EXPECT_EQ(Locations()[0].ucRange, 7);
}

TEST_F(MapLocationsTest, ARightPressCancelsTheDragAndDeleteDuringTheDragDeletesIt) {
  Add(8, 8, 3);
  const std::uint32_t before = document->undoCount;
  tool.OnLButtonDown(view, 8, 8, kEditKeyLeftButton);
  tool.OnMouseMove(view, 9, 9, 1, 1, kEditKeyLeftButton, true);
  // The right press ends the drag and its answer tells the caller so; the left release that still
  // follows must find no drag and leave the location at 8,8.
  EXPECT_EQ(tool.OnRButtonDown(view, 9, 9, 0, true), kEditRightReleaseLeft);
  tool.OnLButtonUp(view, 9, 9, 0, true);
  EXPECT_EQ(Locations()[0].iX, 8);
  EXPECT_EQ(document->undoCount, before);
  // With no drag left to cancel, the same press is not taken by the tool.
  EXPECT_EQ(tool.OnRButtonDown(view, 9, 9, 0, true), kEditRightNotHandled);

  tool.OnLButtonDown(view, 8, 8, kEditKeyLeftButton);
  // Key 46 is Delete. The return value is false although the location is deleted, so it can't be
  // read as success or failure of the deletion.
  EXPECT_FALSE(tool.OnKeyDown(view, 46));
  EXPECT_TRUE(Locations().empty());
  EXPECT_EQ(Label(), "&Undo: Map location deleting");
}

TEST_F(MapLocationsTest, AfterAShiftDragTheLocationDropsOnTheViewsCursorCell) {
  Add(8, 8, 3);
  MoveTo(320, 240);
  const POINT cell = view->CursorCell();
  // Two guards for the checks below: the cursor must be over a cell, and its column must differ
  // from the 30 given to the release, or the test couldn't tell which of the two was used.
  ASSERT_NE(cell.x, -1);
  ASSERT_NE(cell.x, 30);
  tool.OnLButtonDown(view, 8, 8, kEditKeyLeftButton | kEditKeyShift);
  EXPECT_TRUE(tool.sizeDragging);
  // The release names 30,31, yet after a shift drag the location must land on the view's cursor
  // cell.
  tool.OnLButtonUp(view, 30, 31, 0, true);
  EXPECT_FALSE(tool.sizeDragging);
  EXPECT_EQ(Locations()[0].iX, cell.x);
  EXPECT_EQ(Locations()[0].iY, cell.y);
}

TEST_F(MapLocationsTest, UndoOfADeletionPutsTheRecordBackAtItsIndexWithTheTriggerTexts) {
  Add(1, 1, 4);
  Add(2, 2, 4);
  Add(3, 3, 4);
  // The middle one of three is renamed and deleted, so that a record put back at the end instead
  // of at its index would show.
  ASSERT_TRUE(tool.RenameLocation(view, "Gate", &Locations()[1], nullptr));
  Locations()[1].ucFlag = 0;
  // 'Gatehouse' begins with the same letters but must stay: a reference is the whole name between
  // single quotes.
  triggers.text = "Move to 'Gate'; wait at 'Gate'; 'Gatehouse'";
  tool.DeleteLocation(view, 1);
  ASSERT_EQ(Locations().size(), 2u);
  EXPECT_EQ(triggers.text, "Move to 'UnknownLocation'; wait at 'UnknownLocation'; 'Gatehouse'");
  // The tree of the trigger editor is told of the rename apart from the text, and a deletion
  // reaches it as a rename to UnknownLocation.
  EXPECT_EQ(triggers.treeRenames.back(), "Gate -> UnknownLocation");
  document->Undo();
  ASSERT_EQ(Locations().size(), 3u);
  EXPECT_STREQ(Locations()[1].szName, "Gate");
  EXPECT_EQ(Locations()[1].iX, 2);
  EXPECT_EQ(Locations()[1].ucRange, 4);
  EXPECT_EQ(triggers.text, "Move to 'Gate'; wait at 'Gate'; 'Gatehouse'");
  document->Redo();
  ASSERT_EQ(Locations().size(), 2u);
  // The deletion is done again at index 1, so the third location moves down into that place.
  EXPECT_STREQ(Locations()[1].szName, "location at 3,3");
  EXPECT_EQ(triggers.text, "Move to 'UnknownLocation'; wait at 'UnknownLocation'; 'Gatehouse'");
}

TEST_F(MapLocationsTest, ARenameRewritesTheQuotedReferencesAndItsUndoGivesBackNameAndTexts) {
  Add(4, 4, 4);
  // The same name stands here in both kinds of quotes, and only the single-quoted one is a
  // reference. That fits the name rules, which turn an apostrophe into a double quote: no accepted
  // name can close its own reference early.
  triggers.text = "at 'location at 4,4' or \"location at 4,4\"";
  ASSERT_TRUE(tool.RenameLocation(view, "Bridge", &Locations()[0], nullptr));
  EXPECT_EQ(triggers.text, "at 'Bridge' or \"location at 4,4\"");
  EXPECT_EQ(Label(), "&Undo: Map location renaming");
  document->Undo();
  EXPECT_STREQ(Locations()[0].szName, "location at 4,4");
  EXPECT_EQ(triggers.text, "at 'location at 4,4' or \"location at 4,4\"");
  // The undo reports to the tree as a rename in the other direction.
  EXPECT_EQ(triggers.treeRenames.back(), "Bridge -> location at 4,4");
  document->Redo();
  EXPECT_STREQ(Locations()[0].szName, "Bridge");
  EXPECT_EQ(triggers.text, "at 'Bridge' or \"location at 4,4\"");
}

TEST_F(MapLocationsTest, ReorderingMovesTheSelectedRowAndRecordsNothingAtEitherEnd) {
  // A real list view is needed because the tool takes the location to move from the selected row.
  // The single selection style lets the helper below select one row without clearing the former
  // one.
  HWND list = CreateWindowExA(0, "SysListView32", "", WS_CHILD | LVS_REPORT | LVS_SINGLESEL, 0, 0, 100, 100,
                              EditorMainWindow(), nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES);
  // Set before the locations are added, so that their rows go into this list.
  tool.list = list;
  Add(1, 1, 4);
  Add(2, 2, 4);
  Add(3, 3, 4);
  const std::uint32_t before = document->undoCount;
  // Only the bits named in stateMask are changed, so the rest of the row's state stays as the tool
  // left it.
  auto select = [&](int row) {
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  };
  select(0);
  // True moves up and false down: row 0 can't go up and row 2, the last, can't go down, so neither
  // call may leave an undo entry.
  tool.MoveLocationInOrder(view, true, nullptr);
  select(2);
  tool.MoveLocationInOrder(view, false, nullptr);
  EXPECT_EQ(document->undoCount, before);
  select(0);
  LRESULT result = 0;
  // Sent as the button's command, to take the way through OnCommand as well. It answers false even
  // though rows 0 and 1 have changed places.
  EXPECT_FALSE(tool.OnCommand(WM_COMMAND, kMapLocationDownButton, 0, view, &result));
  EXPECT_STREQ(Locations()[0].szName, "location at 2,2");
  EXPECT_STREQ(Locations()[1].szName, "location at 1,1");
  char text[64] = "";
  LVITEMA item{};
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(list, LVM_GETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(text, "location at 1,1");
  // The selection goes along to row 1, so pressing the button again would move the same location
  // further.
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
  EXPECT_EQ(Label(), "&Undo: Changing map location order");
  document->Undo();
  EXPECT_STREQ(Locations()[0].szName, "location at 1,1");
  EXPECT_STREQ(Locations()[1].szName, "location at 2,2");
  document->Redo();
  EXPECT_STREQ(Locations()[0].szName, "location at 2,2");
  // TearDown does not reset this handle, so it must be cleared here, before the window goes. After
  // the list was set the test uses EXPECT alone; an ASSERT there could return early and leave the
  // tool with a dead window.
  tool.list = nullptr;
  DestroyWindow(list);
}

TEST_F(MapLocationsTest, APickAnswersWithTheNameOfTheLocationClickedOrAdded) {
  Add(6, 6, 4);
  const std::size_t count = Locations().size();
  tool.pickMode = true;
  Click(6, 6);
  ASSERT_EQ(triggers.picks.size(), 1u);
  EXPECT_EQ(triggers.picks[0], "location at 6,6{ActiveItem}");
  EXPECT_FALSE(tool.pickMode);
  // The first pick switched the mode off, so each pick has to be asked for again.
  tool.pickMode = true;
  Click(9, 9);
  ASSERT_EQ(triggers.picks.size(), 2u);
  EXPECT_EQ(triggers.picks[1], "location at 9,9{ActiveItem}");
  // Of the two clicks only the one at 9,9 added a location; the one on the centre at 6,6 just
  // answered with its name.
  EXPECT_EQ(Locations().size(), count + 1);
}

TEST_F(MapLocationsTest, WhenTheUndoListRefusesNothingChanges) {
  Add(2, 3, 4);
  triggers.text = "'location at 2,3'";
  const std::uint32_t before = document->undoCount;
  {
    // Inside this scope every kind of change is tried: add, delete, rename and a drag with a new
    // size. Each must get its undo entry before it touches a record or a text. The block ends
    // before the checks, so that they run with memory working again.
    CRefusingMemoryScope scope;
    scope.Control().failing = true;
    Add(7, 7, 4);
    tool.DeleteLocation(view, 0);
    EXPECT_FALSE(tool.RenameLocation(view, "Gate", &Locations()[0], nullptr));
    tool.OnLButtonDown(view, 2, 3, kEditKeyLeftButton);
    BrushOptions().mapLocationSize = 9;
    tool.OnLButtonUp(view, 12, 13, 0, true);
  }
  ASSERT_EQ(Locations().size(), 1u);
  EXPECT_STREQ(Locations()[0].szName, "location at 2,3");
  EXPECT_EQ(Locations()[0].iX, 2);
  EXPECT_EQ(Locations()[0].ucRange, 4);
  EXPECT_EQ(triggers.text, "'location at 2,3'");
  EXPECT_EQ(document->undoCount, before);
}

TEST_F(MapLocationsTest, TheShownListHoldsOnlyTheLocationsOfTheViewsMap) {
  Add(1, 1, 4);
  SMapLocation other;
  other.iX = 3;
  other.dwMapId = view->GetMap()->m_dwMapId + 1000;
  std::snprintf(other.szName, sizeof other.szName, "Elsewhere");
  // Put in front, so that shown rows and document indexes differ: row 0 is index 1, row 1 is index
  // 2, and row 2, past the end, gives -1.
  Locations().insert(Locations().begin(), other);
  Add(2, 2, 4);
  tool.RefreshLocationList(view);
  ASSERT_EQ(tool.ShownLocations().size(), 2u);
  EXPECT_EQ(tool.ShownLocationIndex(0), 1);
  EXPECT_EQ(tool.ShownLocationIndex(1), 2);
  EXPECT_EQ(tool.ShownLocationIndex(2), -1);
  // The other map's name still counts.
  std::string accepted;
  EXPECT_FALSE(AcceptLocationName(*document, "elsewhere", &accepted));
}

TEST_F(MapLocationsTest, TheShownLocationsAreDrawnWithTheirSizesCellsAndTheHiddenOnesAreNot) {
  // Size 1 takes the centre and its eight neighbours.
  ASSERT_EQ(LocationSizeCount(0), 1u);
  ASSERT_EQ(LocationSizeCount(1), 9u);
  EXPECT_GT(LocationSizeCount(30), LocationSizeCount(29));
  Add(30, 30, 1);
  Add(33, 32, 3);
  // A flag of 1 hides this location. Drawn, its size 3 would add quads beyond the nine of the
  // other one.
  Locations()[1].ucFlag = 1;
  // The locations are drawn in the course of GetStatusText, so the quads are gathered from the
  // draws of that call.
  auto quads = DrawnCellQuads(view, DrawsInFrame([&] { tool.GetStatusText(view, -1, -1); }));
  ASSERT_EQ(quads.size(), 9u);
  int centres = 0;
  for (const SDrawnCellQuad& quad : quads) {
    EXPECT_LE(std::abs(quad.x - 30), 1);
    EXPECT_LE(std::abs(quad.y - 30), 1);
    const bool centre = quad.x == 30 && quad.y == 30;
    EXPECT_EQ(quad.colour, centre ? kLocationCentreColour : kLocationCellColour);
    centres += centre ? 1 : 0;
  }
  EXPECT_EQ(centres, 1);
  MapLocationOptions().centreOnly = true;
  quads = DrawnCellQuads(view, DrawsInFrame([&] { tool.GetStatusText(view, -1, -1); }));
  // The option is shared, so it is put back before the ASSERT below, which could leave the test.
  MapLocationOptions().centreOnly = false;
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].x, 30);
  EXPECT_EQ(quads[0].y, 30);
  EXPECT_EQ(quads[0].colour, kLocationCentreColour);
}

}  // namespace
