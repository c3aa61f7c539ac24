// The item view on the recording backend: folding and unfolding with the
// rows' tops, the list keys, the type-ahead search, the mouse's drag, click
// and double click, disabled items, an empty view, tab columns and items
// deleted through the view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiItemView.h"
#include "gui/controls/tests/GuiControlsFixture.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

using gui_controls_test::Key;

// Records the events of a view.
struct SEvents {
  // The handlers store each item's text as a std::string instead of its pointer, so the lists stay
  // readable after the item is deleted and compare directly with a Rows value. They grow through
  // the whole test and are not cleared between steps.
  std::vector<std::string> selected, clicked, doubleClicked;
  INT OnSelect(CGuiItemView*, CGuiItem* item) {
    selected.emplace_back(item->GetText().GetText());
    return 0;
  }
  INT OnClick(CGuiItemView*, CGuiItem* item) {
    clicked.emplace_back(item->GetText().GetText());
    return 0;
  }
  INT OnDoubleClick(CGuiItemView*, CGuiItem* item) {
    doubleClicked.emplace_back(item->GetText().GetText());
    return 0;
  }
};

// Puts one view, 200 by 220 pixels, on the active desktop with a sink on each of its three events.
// A test fills m_Root through BuildTree or BuildList and then works on m_pView.
class GuiItemViewTest : public gui_controls_test::GuiControlsFixture {
 protected:
  void SetUp() override {
    GuiControlsFixture::SetUp();
    m_pView = new CGuiItemView("Tree", SRect{10, 10, 210, 230});
    m_pView->SetObjectRect(10, 10, 210, 230);
    GuiGetActiveDesktop()->AddChild(m_pView);
    m_pView->m_OnSelect.Add(&m_SelectSink);
    m_pView->m_OnClick.Add(&m_ClickSink);
    m_pView->m_OnDoubleClick.Add(&m_DoubleSink);
  }
  void TearDown() override {
    // The capture is dropped before the view is deleted, so a test that stops in the middle of a
    // drag leaves no capture on a freed view.
    GuiSetCapture(nullptr, false);
    // m_Root and the sinks are members of the fixture and so are destroyed only after TearDown;
    // they still exist while the view is being deleted.
    delete m_pView;
    GuiControlsFixture::TearDown();
  }

  // Alpha (A1, A2), Beta (B1 (B1x)), Gamma.
  void BuildTree() {
    // AddItem returns the new item, which serves as the parent for the next level. The rows number
    // the tree depth first, folded or not: Alpha 0, A1 1, A2 2, Beta 3, B1 4, B1x 5, Gamma 6.
    CGuiItem* alpha = CGuiItemView::AddItem(&m_Root, "Alpha", nullptr);
    CGuiItemView::AddItem(alpha, "A1", nullptr);
    CGuiItemView::AddItem(alpha, "A2", nullptr);
    CGuiItem* beta = CGuiItemView::AddItem(&m_Root, "Beta", nullptr);
    CGuiItem* b1 = CGuiItemView::AddItem(beta, "B1", nullptr);
    CGuiItemView::AddItem(b1, "B1x", nullptr);
    CGuiItemView::AddItem(&m_Root, "Gamma", nullptr);
    m_pView->SetRootItem(&m_Root);
  }
  // The list has no second level, so a row's index equals the text's position in the vector.
  void BuildList(const std::vector<const char*>& texts) {
    for (const char* text : texts) CGuiItemView::AddItem(&m_Root, text, nullptr);
    m_pView->SetRootItem(&m_Root);
  }

  // The shown rows' texts, and their tops checked to follow one another.
  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    INT expectedTop = 0;
    // The first row has no ancestor that could fold it away, so the walk can start at 0.
    // NextShownRow jumps over folded rows and ends the loop by returning an index at or past the
    // row count.
    for (INT i = 0; i < m_pView->GetRowCount(); i = m_pView->NextShownRow(i)) {
      const SGuiItemRow& row = m_pView->GetRow(i);
      texts.emplace_back(row.pItem->GetText().GetText());
      EXPECT_EQ(row.nTop, expectedTop) << texts.back();
      // Each row must start where the one before ended plus the line spacing. With heights of 16
      // and a spacing of 2, the tops would be 0, 18 and 36.
      expectedTop = row.nTop + row.pItem->GetHeight() + m_pView->GetLineSpacing();
    }
    // The spacing after the last row counts towards the content height as well, so the sum is
    // compared as it stands.
    EXPECT_EQ(m_pView->GetContentHeight(), expectedTop);
    return texts;
  }
  // A y inside the row, relative to the view.
  INT RowY(INT row) const {
    // A row's top is counted from the start of the content, so the scroll position is taken off
    // and the client area's top added. A top of 36, scrolled by 10 with a client top of 1, gives
    // 27, and 2 more pixels put the point inside the row.
    return m_pView->GetRow(row).nTop - m_pView->GetVertPos() + m_pView->GetClientRect().top + 2;
  }
  // Folded rows are searched too, so an index can be had for a row that is not on screen. The
  // first match wins, and -1 means that no row has the text.
  INT Row(const char* text) const {
    for (INT i = 0; i < m_pView->GetRowCount(); ++i) {
      if (std::string(m_pView->GetRow(i).pItem->GetText().GetText()) == text) return i;
    }
    return -1;
  }
  // A press is pressed and held, a drag is held only, and a release has neither. A release
  // therefore looks the same as a plain move; the view tells them apart by what went before.
  static SGuiMouseEvent Button(INT y, int button, bool pressed, bool held, bool shift = false) {
    SGuiMouseEvent event;
    event.x = 20;
    event.y = y;
    // The comma joins both assignments into one statement, so the condition governs the two of
    // them.
    if (button == 0) event.bLeftPressed = pressed, event.bLeftHeld = held;
    if (button == 1) event.bRightPressed = pressed, event.bRightHeld = held;
    if (button == 2) event.bMiddlePressed = pressed, event.bMiddleHeld = held;
    event.abModifiers[1] = shift ? 1 : 0;
    return event;
  }
  // Counts the quads drawn by DrawPrimitive at two triangles each, so a call with 12 primitives
  // adds 6. Draws made by other methods are left out.
  static UINT GlyphCountOf() {
    UINT count = 0;
    for (const SXxxD3DDraw& draw : XxxD3DNullDraws()) {
      if (draw.method == "DrawPrimitive") count += draw.primitiveCount / 2;
    }
    return count;
  }
  static SGuiKeyEvent Char(char c) {
    SGuiKeyEvent event;
    // The cast to BYTE comes first because char may be signed: 0xE4 would otherwise be widened as
    // a negative number and reach dwWideChar as 0xFFFFFFE4.
    event.chCharacter = static_cast<BYTE>(c);
    event.dwWideChar = static_cast<BYTE>(c);
    return event;
  }

  CGuiItem m_Root;
  CGuiItemView* m_pView = nullptr;
  // The sinks below keep the address of this object. Declared before them, it is destroyed after
  // them.
  SEvents m_Events;
  CGuiItemEventSink m_SelectSink{&m_Events, &SEvents::OnSelect};
  CGuiItemEventSink m_ClickSink{&m_Events, &SEvents::OnClick};
  CGuiItemEventSink m_DoubleSink{&m_Events, &SEvents::OnDoubleClick};
};

using Rows = std::vector<std::string>;

// A right click toggles the row it hits by one level, a middle click unfolds the whole tree, and a
// middle click with shift folds it all again.
TEST_F(GuiItemViewTest, AFreshTreeShowsItsTopLevelFoldedAndTheMouseFoldsAndUnfolds) {
  BuildTree();
  // Folded rows are counted as well: three at the top level and four below them.
  EXPECT_EQ(m_pView->GetRowCount(), 7);
  EXPECT_TRUE(m_pView->HasSubLevels());
  EXPECT_EQ(Shown(), (Rows{"Alpha", "Beta", "Gamma"}));
  // Every row with sub-items is folded, the nested one too.
  EXPECT_TRUE(m_pView->GetRow(Row("B1")).bCollapsed);
  GuiSetObjectUnderMouse(m_pView);
  // Takes a row index and works out the y at each call. Folding moves the tops of the rows below
  // but leaves the indexes alone, so a y kept from an earlier click could hit another row.
  const auto rightClick = [&](INT row) {
    m_pView->OnMouseEvent(Button(RowY(row), 1, true, true));
    m_pView->OnMouseEvent(Button(RowY(row), 1, false, false));
  };
  rightClick(Row("Alpha"));
  EXPECT_EQ(Shown(), (Rows{"Alpha", "A1", "A2", "Beta", "Gamma"}));
  rightClick(Row("Beta"));
  EXPECT_EQ(Shown(), (Rows{"Alpha", "A1", "A2", "Beta", "B1", "Gamma"}));
  // Folding Alpha hides only its own sub-items; Beta stays unfolded and still shows B1.
  rightClick(Row("Alpha"));
  EXPECT_EQ(Shown(), (Rows{"Alpha", "Beta", "B1", "Gamma"}));
  // A row without sub-items neither folds nor unfolds.
  rightClick(Row("Gamma"));
  EXPECT_EQ(Shown(), (Rows{"Alpha", "Beta", "B1", "Gamma"}));
  // The click is on Alpha, yet B1x appears under Beta, so the unfolding covers every level and not
  // just the row that was hit.
  m_pView->OnMouseEvent(Button(RowY(0), 2, true, true));
  m_pView->OnMouseEvent(Button(RowY(0), 2, false, false));
  EXPECT_EQ(Shown(), (Rows{"Alpha", "A1", "A2", "Beta", "B1", "B1x", "Gamma"}));
  m_pView->OnMouseEvent(Button(RowY(0), 2, true, true, true));
  m_pView->OnMouseEvent(Button(RowY(0), 2, false, false, true));
  EXPECT_EQ(Shown(), (Rows{"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(m_pView->GetVertPos(), 0);
}

TEST_F(GuiItemViewTest, ThePositionOfARowInAFoldedSubTreeIsItsTopMostFoldedAncestor) {
  BuildTree();
  // Only Beta is unfolded here and B1 stays folded, so B1x is represented by B1. Once Beta is
  // folded as well, the outermost folded row answers instead.
  m_pView->Expand(Row("Beta"));
  EXPECT_EQ(m_pView->ShownRowOf(Row("B1x")), Row("B1"));
  m_pView->Collapse(Row("Beta"));
  EXPECT_EQ(m_pView->ShownRowOf(Row("B1x")), Row("Beta"));
  // An index past the end, 99 of 7 rows, yields the last shown row.
  EXPECT_EQ(m_pView->ShownRowOf(99), Row("Gamma"));
  EXPECT_FALSE(m_pView->IsRowShown(Row("B1")));
  EXPECT_TRUE(m_pView->IsRowShown(Row("Gamma")));
}

TEST_F(GuiItemViewTest, TheListKeysMoveTheSelectionOfAFlatListOnly) {
  std::vector<std::string> names;
  for (int i = 0; i < 30; ++i) names.push_back("Row " + std::to_string(i));
  std::vector<const char*> texts;
  // The pointers are taken in a second loop, after names has stopped growing. A push_back can move
  // the strings, and short ones keep their characters inside the object, so earlier pointers would
  // dangle.
  for (const std::string& n : names) texts.push_back(n.c_str());
  BuildList(texts);
  // Without a selected item no key is used.
  EXPECT_EQ(m_pView->OnKeyEvent(Key(VK_DOWN), 1), 0);
  EXPECT_EQ(m_pView->GetSelectedItem(), nullptr);
  // Targets are cut at both ends of the list. Page down from row 5 lands on 27, which is 22 rows
  // on; the same step from 27 would pass the end and stops at 29.
  struct SCase {
    INT from;
    DWORD key;
    INT to;
  } const cases[] = {
      {5, VK_PRIOR, 0}, {5, VK_UP, 4},   {5, VK_END, 29},  {5, VK_NEXT, 27}, {5, VK_HOME, 0}, {5, VK_DOWN, 6},
      {29, VK_DOWN, 29}, {29, VK_NEXT, 29}, {0, VK_UP, 0},  {0, VK_PRIOR, 0}, {27, VK_NEXT, 29},
  };
  for (const SCase& c : cases) {
    ASSERT_TRUE(m_pView->SelectItem(m_pView->GetRow(c.from).pItem));
    // A key counts as used even where the selection cannot move, as with down on row 29 or up on
    // row 0.
    EXPECT_EQ(m_pView->OnKeyEvent(Key(c.key), 1), 1) << c.from << " " << c.key;
    EXPECT_EQ(m_pView->FindRow(m_pView->GetSelectedItem()), c.to) << c.from << " " << c.key;
    // The selected row is scrolled into view.
    const SGuiItemRow& row = m_pView->GetRow(c.to);
    // The two checks together ask that the row touches the visible band; a row that is cut off by
    // an edge passes too.
    EXPECT_GE(row.nTop + row.pItem->GetHeight(), m_pView->GetVertPos());
    EXPECT_LE(row.nTop, m_pView->GetVertPos() + m_pView->GetClientRect().Height());
  }
  // A key-up is not used; nor is a key without a rule.
  EXPECT_EQ(m_pView->OnKeyEvent(Key(VK_DOWN), 0), 0);
  EXPECT_EQ(m_pView->OnKeyEvent(Key(VK_SPACE), 1), 0);
}

TEST_F(GuiItemViewTest, InATreeTheArrowAndPageKeysAreNotUsed) {
  BuildTree();
  ASSERT_TRUE(m_pView->SelectItem(m_pView->GetRow(Row("Beta")).pItem));
  // The tree is completely folded and so shows three plain rows, but the keys are still refused:
  // it is the presence of sub-levels that counts, not whether they are open.
  for (DWORD key : {VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT, VK_HOME, VK_END}) {
    EXPECT_EQ(m_pView->OnKeyEvent(Key(key), 1), 0) << key;
    EXPECT_STREQ(m_pView->GetSelectedItem()->GetText().GetText(), "Beta");
  }
}

TEST_F(GuiItemViewTest, TypeAheadFindsPrefixesThenTextsInsideAndKeepsTheSearchWhenNothingMatches) {
  BuildList({"apple", "Apricot", "banana", "Cherry", "grape", "Pineapple"});
  m_pView->SetTypeAhead(true);
  ASSERT_TRUE(m_pView->SelectItem(m_pView->GetRow(0).pItem));
  struct SStep {
    SGuiKeyEvent key;
    const char* selected;
    const char* search;
  };
  SGuiKeyEvent back = Key(VK_BACK);
  SGuiKeyEvent ctrlBack = Key(VK_BACK);
  ctrlBack.bCtrl = 1;
  // The steps form one chain, each starting from the selection and search text left by the one
  // before, so their order matters. The search text takes its letters from the place where the
  // match was found: "P" typed after "a" gives "ap" on apple, while "p" alone gives "P" on
  // Pineapple.
  const SStep steps[] = {
      {Char('a'), "apple", "a"},       // the selected row itself starts with it
      {Char('P'), "apple", "ap"},      // still starts with both, any case
      {Char('r'), "Apricot", "Apr"},   // the next prefix match, its own case
      {Char('z'), "Apricot", "Apr"},   // found nowhere: nothing changes
      {back, "Apricot", "Ap"},
      {ctrlBack, "Apricot", ""},
      {Char('r'), "Apricot", "r"},     // no prefix: the selected row holds it
      {Key(VK_RIGHT), "Cherry", "r"},  // the next row holding it
      {Key(VK_RIGHT), "grape", "r"},
      {Key(VK_RIGHT), "Apricot", "r"}, // wraps round to the top
      {back, "Apricot", ""},
      {Char('p'), "Pineapple", "P"},
      {Char('l'), "Pineapple", "pl"},
      {ctrlBack, "Pineapple", ""},
      {Char('h'), "Cherry", "h"},      // only inside an item, found from the top
  };
  for (const SStep& step : steps) {
    // Each step is reported as used, including the "z" that matches nothing.
    EXPECT_EQ(m_pView->OnKeyEvent(step.key, 1), 1);
    ASSERT_NE(m_pView->GetSelectedItem(), nullptr);
    EXPECT_EQ(std::string(m_pView->GetSelectedItem()->GetText().GetText()), step.selected);
    EXPECT_EQ(m_pView->GetSearchText(), step.search);
  }
  // A byte from 128 up is not a search character.
  EXPECT_EQ(m_pView->OnKeyEvent(Char(static_cast<char>(0xE4)), 1), 0);
  // The typed part of the selected item is drawn in the search colour.
  m_pView->OnKeyEvent(Char('E'), 1);
  EXPECT_EQ(m_pView->GetSearchText(), "he");
  // A \b followed by eight hex digits switches the colour. "he" starts at the second letter of
  // Cherry, so "C" comes before the first switch and "rry" after the one back to white.
  EXPECT_EQ(m_pView->RowDrawText(m_pView->FindRow(m_pView->GetSelectedItem())), "C\bFFFF3000he\bFFFFFFFFrry");
  EXPECT_EQ(m_pView->RowDrawText(1), "Apricot");
}

TEST_F(GuiItemViewTest, DraggingSelectsRowByRowAndTheReleaseClicksOnlyOverTheView) {
  BuildList({"one", "two", "three", "four"});
  GuiSetObjectUnderMouse(m_pView);
  m_pView->OnMouseEvent(Button(RowY(0), 0, true, true));
  EXPECT_EQ(GuiGetCapture(), m_pView);
  m_pView->OnMouseEvent(Button(RowY(1), 0, false, true));
  // A second move inside the same row must not raise another select event; "two" is expected just
  // once.
  m_pView->OnMouseEvent(Button(RowY(1), 0, false, true));
  m_pView->OnMouseEvent(Button(RowY(2), 0, false, true));
  EXPECT_EQ(m_Events.selected, (Rows{"one", "two", "three"}));
  m_pView->OnMouseEvent(Button(RowY(2), 0, false, false));
  EXPECT_EQ(GuiGetCapture(), nullptr);
  EXPECT_EQ(m_Events.clicked, (Rows{"three"}));
  // Dragged below the last row, then released outside the view.
  m_pView->OnMouseEvent(Button(RowY(0), 0, true, true));
  // While the view has the capture, a point below the rows counts as the last row, so "four" is
  // selected.
  m_pView->OnMouseEvent(Button(500, 0, false, true));
  EXPECT_STREQ(m_pView->GetSelectedItem()->GetText().GetText(), "four");
  GuiSetObjectUnderMouse(GuiGetActiveDesktop());
  // The release gives up the capture in any case, but raises no click because the desktop is under
  // the mouse. The list of clicks still holds only "three" from the first drag.
  m_pView->OnMouseEvent(Button(500, 0, false, false));
  EXPECT_EQ(m_Events.clicked, (Rows{"three"}));
  EXPECT_EQ(GuiGetCapture(), nullptr);
  // Without the capture a point below the rows is not the view's.
  EXPECT_EQ(m_pView->OnMouseEvent(Button(500, 0, false, false)), 0);
  // The double click raises its own event and leaves the capture free, although the left button is
  // reported as pressed and held.
  SGuiMouseEvent twice = Button(RowY(1), 0, true, true);
  twice.bDoubleClick = 1;
  m_pView->OnMouseEvent(twice);
  EXPECT_EQ(m_Events.doubleClicked, (Rows{"two"}));
  EXPECT_EQ(GuiGetCapture(), nullptr);
}

TEST_F(GuiItemViewTest, ADisabledItemIsNeverSelectedAndShowsNoHover) {
  BuildList({"one", "off", "three"});
  CGuiItem* off = m_pView->GetRow(1).pItem;
  off->SetDisabled(true);
  // The result is true although nothing gets selected, so it must not be read as "the selection
  // has changed". SelectItemByText behaves the same and matches without regard to case.
  EXPECT_TRUE(m_pView->SelectItem(off));
  EXPECT_EQ(m_pView->GetSelectedItem(), nullptr);
  EXPECT_TRUE(m_pView->SelectItemByText("OFF"));
  EXPECT_EQ(m_pView->GetSelectedItem(), nullptr);
  GuiSetObjectUnderMouse(m_pView);
  m_pView->OnMouseEvent(Button(RowY(1), 0, true, true));
  m_pView->OnMouseEvent(Button(RowY(1), 0, false, false));
  EXPECT_EQ(m_pView->GetSelectedItem(), nullptr);
  EXPECT_TRUE(m_Events.clicked.empty());
  m_pView->OnMouseEvent(Button(RowY(0), 0, true, true));
  // Dragging from an enabled row onto the disabled one keeps the old selection and raises no
  // second select event.
  m_pView->OnMouseEvent(Button(RowY(1), 0, false, true));
  EXPECT_STREQ(m_pView->GetSelectedItem()->GetText().GetText(), "one");
  m_pView->OnMouseEvent(Button(RowY(1), 0, false, false));
  EXPECT_EQ(m_Events.selected, (Rows{"one"}));
  // The down key does not skip the disabled row to reach "three"; the selection stays where it is.
  m_pView->OnKeyEvent(Key(VK_DOWN), 1);
  EXPECT_STREQ(m_pView->GetSelectedItem()->GetText().GetText(), "one");
  // Hovering: the highlight is drawn over an enabled row only.
  m_pView->SetPropertyByName("HighlightedCaretColor", 0x40123456u);
  const auto hovers = [&](INT row) {
    m_pView->OnMouseEvent(Button(RowY(row), 0, false, false));
    // The hover row is recorded for a disabled item as well; only the drawing of the highlight is
    // left out.
    EXPECT_EQ(m_pView->GetHoverRow(), row);
    DrawAlone(*m_pView);
    int count = 0;
    for (const gui_controls_test::SQuad& q : Quads()) count += q.colour == 0x40123456u ? 1 : 0;
    return count;
  };
  EXPECT_EQ(hovers(2), 1);
  EXPECT_EQ(hovers(1), 0);
}

TEST_F(GuiItemViewTest, AnEmptyViewTakesNoInputAndDrawsOnlyItsBackgroundAndFrame) {
  m_pView->SetRootItem(nullptr);
  EXPECT_EQ(m_pView->OnMouseEvent(Button(20, 0, true, true)), 0);
  EXPECT_EQ(GuiGetCapture(), nullptr);
  EXPECT_EQ(m_pView->OnKeyEvent(Key(VK_DOWN), 1), 0);
  EXPECT_EQ(m_pView->GetContentHeight(), 0);
  DrawAlone(*m_pView);
  const std::vector<gui_controls_test::SQuad> drawn = Quads();
  EXPECT_EQ(GlyphCountOf(), 0u);
  // The same as the background and frame drawn on their own.
  CW3Device* device = g_pGui->m_pDevice;
  ASSERT_EQ(device->BeginFrame(0, nullptr, nullptr), XXX_OK);
  GuiResetClipStack(GuiGetActiveDesktop()->GetObjectRect());
  // Clearing the record after BeginFrame and the clip setup leaves only the two draws below to
  // compare. They run under the view's own clip rectangle, and the push must be matched by the pop
  // before the frame ends.
  XxxD3DNullClearCalls();
  GuiPushClipRect(m_pView->GetObjectRect(), true);
  m_pView->DrawBackground();
  m_pView->DrawFrame();
  GuiPopClipRect();
  device->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
  const std::vector<gui_controls_test::SQuad> alone = Quads();
  // The sizes must agree before the loop, which indexes both vectors by the same i.
  ASSERT_EQ(drawn.size(), alone.size());
  for (size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(drawn[i].dest, alone[i].dest);
}

TEST_F(GuiItemViewTest, TabColumnsSplitAtTheFirstTabWithTheRightPartEndingEightPixelsBeforeTheEdge) {
  const INT width = m_pView->GetClientRect().Width();
  struct SCase {
    bool columns;
    const char* text;
    INT leftLength;
    const char* right;
  } const cases[] = {
      {true, "Name\t12 kB", 4, "12 kB"},
      {true, "Two\ttabs\there", 3, "tabs\there"},
      {true, "\tonly right", 0, "only right"},
      {true, "no tab", 6, nullptr},
      {false, "Name\t12 kB", 10, nullptr},
  };
  for (const SCase& c : cases) {
    m_pView->SetTabColumns(c.columns);
    const CGuiItemView::STextPlace place = m_pView->PlaceRowText(c.text, 16);
    EXPECT_EQ(place.leftX, 17) << c.text;
    // The length counts the characters before the first tab, 4 for "Name". With columns off the
    // tab is an ordinary character, and the same text has length 10.
    EXPECT_EQ(place.leftLength, c.leftLength) << c.text;
    if (c.right == nullptr) {
      // A start of 0 stands for "no right part". It cannot be mistaken for a real one, since even
      // a tab at the very front puts the right part at 1.
      EXPECT_EQ(place.rightStart, 0) << c.text;
      continue;
    }
    EXPECT_STREQ(c.text + place.rightStart, c.right);
    const SPoint size = GuiMeasureText(GuiGetDefaultFont(), c.right, -1, 220, 0);
    EXPECT_EQ(place.rightX + size.x, width - 8) << c.text;
  }
}

TEST_F(GuiItemViewTest, DeletingAShownSubTreeThroughTheViewLeavesNoRowOnAFreedItem) {
  BuildTree();
  // Unfolds everything so that B1 and B1x are both shown rows when they go, and the selection
  // below lies inside the deleted sub-tree.
  m_pView->ExpandAll();
  CGuiItem* beta = m_pView->GetRow(Row("Beta")).pItem;
  ASSERT_TRUE(m_pView->SelectItem(m_pView->GetRow(Row("B1x")).pItem));
  CGuiItem* b1 = beta->GetSubItem(0);
  m_pView->DeleteItem(b1);
  // B1 is taken out and stays the caller's; its sub-item is gone.
  EXPECT_EQ(beta->GetSubItemCount(), 0);
  // Seven rows less B1 and B1x.
  EXPECT_EQ(m_pView->GetRowCount(), 5);
  EXPECT_EQ(m_pView->GetSelectedItem(), nullptr);
  // Unfolding and drawing again make the view go through its rows after the deletion, which would
  // touch a freed item if a row still pointed at one.
  m_pView->ExpandAll();
  EXPECT_EQ(Shown(), (Rows{"Alpha", "A1", "A2", "Beta", "Gamma"}));
  DrawAlone(*m_pView);
  EXPECT_GT(GlyphCountOf(), 0u);
  EXPECT_EQ(b1->GetSubItemCount(), 0);
  EXPECT_EQ(b1->GetParent(), nullptr);
  // DeleteItem detached B1 without freeing it, so neither the tree nor the view releases it.
  delete b1;
}

TEST_F(GuiItemViewTest, ItemsAreAtLeastSixteenHighAndTakeTheirIconsSize) {
  CW3Texture* icon = Icon("Gui\\Tall.tga", 12, 40);
  CGuiItem* plain = CGuiItemView::AddItem(&m_Root, "", nullptr);
  // Inserted at index 0, so it lands in front of the plain item added earlier.
  CGuiItem* tall = CGuiItemView::AddSubItem(&m_Root, 0, "Tall", icon);
  EXPECT_EQ(m_Root.GetSubItem(0), tall);
  EXPECT_EQ(plain->GetHeight(), 16);
  EXPECT_EQ(tall->GetIconWidth(), 12);
  // The first layout gives the icon a one-pixel border above and below.
  EXPECT_EQ(tall->GetHeight(), 42);
  // A height below the minimum is raised to 16 rather than refused.
  plain->SetHeight(3);
  EXPECT_EQ(plain->GetHeight(), 16);
  EXPECT_EQ(CGuiItemView::CountSubItems(&m_Root), 2);
  plain->SetUserData(7);
  EXPECT_EQ(CGuiItemView::FindItemByData(&m_Root, 7), plain);
  // Removing hands the item back to the caller, who has to delete it; the tall item stays under
  // m_Root.
  EXPECT_EQ(CGuiItemView::RemoveItemByData(&m_Root, 7), plain);
  EXPECT_EQ(CGuiItemView::FindItemByData(&m_Root, 7), nullptr);
  delete plain;
}

}  // namespace
