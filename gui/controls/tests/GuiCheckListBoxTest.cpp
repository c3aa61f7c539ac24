// The check list box on the recording backend: presses and releases on a
// row's text and image with single and multiple selection, dragging,
// Shift ranges, the keys, and the pieces a drawing records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiCheckListBox.h"
#include "gui/controls/tests/GuiControlsFixture.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

using gui_controls_test::Key;
using gui_controls_test::Mouse;

// Keeps each announced toggle as a pair of the row and whether it was made on the image, in the
// order of arrival.
struct SToggles {
  std::vector<std::pair<INT, bool>> calls;
  INT On(CGuiCheckListBox*, INT row, bool onImage) {
    calls.emplace_back(row, onImage);
    return 0;
  }
};

// Sets up a list of five unchecked, unselected rows at (10, 10) on the desktop and feeds it events
// in the list's own coordinates. Drawn quads are in desktop coordinates, so the 10 has to be added
// there.
class GuiCheckListBoxTest : public gui_controls_test::GuiControlsFixture {
 protected:
  void SetUp() override {
    // The base must run first, since the list is added to the active desktop and the icons are
    // made with the fixture's help.
    GuiControlsFixture::SetUp();
    m_pList = new CGuiCheckListBox("Players", SRect{10, 10, 210, 210});
    GuiGetActiveDesktop()->AddChild(m_pList);
    m_pOn = Icon("Gui\\On.tga", 14, 14, 0xFF20C020u);
    m_pOff = Icon("Gui\\Off.tga", 14, 14, 0xFF802020u);
    m_pList->SetPropertyByName("ImageOn", m_pOn);
    m_pList->SetPropertyByName("ImageOff", m_pOff);
    for (const char* name : {"Ann", "Bo", "Cy", "Di", "Ed"}) m_pList->AddCheckRow(name, false, false, 0);
    m_pList->m_OnRowToggled.Add(&m_Sink);
    // Events go straight to the list and not through the desktop, so the object under the mouse
    // has to be set by hand.
    GuiSetObjectUnderMouse(m_pList);
  }
  void TearDown() override {
    // A test may end in the middle of a press; the capture is dropped before the list it may point
    // to is deleted, and the list goes before the base takes its surroundings down.
    GuiSetCapture(nullptr, false);
    delete m_pList;
    GuiControlsFixture::TearDown();
  }
  INT Y(INT row) const { return m_pList->RowTop(row) + 2; }
  // Press and release: x 5 is on the image, 60 on the text.
  void Press(INT x, INT row, bool shift = false) {
    SGuiMouseEvent event = Mouse(x, Y(row), true, true);
    event.abModifiers[1] = shift ? 1 : 0;
    m_pList->OnMouseEvent(event);
  }
  void Drag(INT x, INT row) { m_pList->OnMouseEvent(Mouse(x, Y(row), false, true)); }
  void Release(INT x, INT y) { m_pList->OnMouseEvent(Mouse(x, y, false, false)); }
  // One letter per row: X checked and selected, x checked, S selected, a dot for neither. "S..x."
  // is row 0 selected and row 3 checked.
  std::string Flags() const {
    std::string out;
    for (INT r = 0; r < m_pList->GetRowCount(); ++r) {
      out += m_pList->IsRowChecked(r) ? (m_pList->IsRowSelected(r) ? 'X' : 'x')
                                      : (m_pList->IsRowSelected(r) ? 'S' : '.');
    }
    return out;
  }

  CGuiCheckListBox* m_pList = nullptr;
  CW3Texture* m_pOn = nullptr;
  CW3Texture* m_pOff = nullptr;
  SToggles m_Toggles;
  // As a fixture member the sink outlives the list, which TearDown deletes.
  CGuiRowToggledSink m_Sink{&m_Toggles, &SToggles::On};
};

using Calls = std::vector<std::pair<INT, bool>>;

TEST_F(GuiCheckListBoxTest, SingleSelectionPressAndReleaseOnTheTextOrTheImage) {
  EXPECT_EQ(m_pList->GetRowHeight(), std::max(14, GuiGetFontHeight(GuiGetDefaultFont())));
  m_pList->SetRowSelected(0, true);
  // The text of an unselected row: it becomes the caret row and selected.
  Press(60, 1);
  EXPECT_EQ(m_pList->GetCaretRow(), 1);
  EXPECT_EQ(GuiGetCapture(), m_pList);
  // While the button is down row 1 is selected next to row 0. The release takes that selection
  // away again and announces the row, leaving row 0 as it was.
  EXPECT_EQ(Flags(), "SS...");
  Release(60, Y(1));
  EXPECT_EQ(Flags(), "S....");
  EXPECT_EQ(m_Toggles.calls, (Calls{{1, false}}));
  EXPECT_EQ(GuiGetCapture(), nullptr);
  // Pressed and released on the same image: the check toggles.
  Press(5, 3);
  // A press on the image neither selects nor checks; the check waits for the release.
  EXPECT_EQ(Flags(), "S....");
  Release(5, Y(3));
  EXPECT_EQ(Flags(), "S..x.");
  EXPECT_EQ(m_Toggles.calls, (Calls{{1, false}, {3, true}}));
  struct SAway {
    // The same row's text, the next row's image, below the list and right of it. Each release must
    // change nothing, announce nothing and still free the capture.
    INT x, y;
  } const aways[] = {{60, Y(3)}, {5, Y(4)}, {5, 500}, {300, Y(3)}};
  for (const SAway& away : aways) {
    Press(5, 3);
    Release(away.x, away.y);
    EXPECT_EQ(Flags(), "S..x.") << away.x << ", " << away.y;
    EXPECT_EQ(m_Toggles.calls.size(), 2u);
    EXPECT_EQ(GuiGetCapture(), nullptr);
  }
}

TEST_F(GuiCheckListBoxTest, MultipleSelectionADraggedRangeTakesTheClickedRowsNewCheck) {
  m_pList->SetMultiselect(true);
  // Row 0 starts checked so that the range is mixed and shows whether rows flip one by one or take
  // one common value.
  m_pList->SetRowChecked(0, true);
  Press(60, 0);
  Drag(60, 1);
  Drag(60, 2);
  Release(60, Y(2));
  EXPECT_EQ(Flags(), "XSS..");
  EXPECT_EQ(m_pList->GetCaretRow(), 2);
  EXPECT_TRUE(m_Toggles.calls.empty());
  // Row 1 was unchecked: all three become checked and lose their selection.
  Press(5, 1);
  // With multiple selection the toggle happens on the press, without capture. Row 1 goes from
  // unchecked to checked and the whole range takes that value, so row 0 stays checked instead of
  // flipping.
  EXPECT_EQ(Flags(), "xxx..");
  EXPECT_EQ(GuiGetCapture(), nullptr);
  Release(5, Y(1));
  EXPECT_EQ(Flags(), "xxx..");
  // A double click toggles the same way, wherever it lands.
  Press(60, 4);
  SGuiMouseEvent twice = Mouse(60, Y(4), true, true);
  twice.bDoubleClick = 1;
  m_pList->OnMouseEvent(twice);
  Release(60, Y(4));
  EXPECT_EQ(Flags(), "xxx.x");
}

TEST_F(GuiCheckListBoxTest, ShiftSelectsTheRowsFromTheCaretUpToTheClickedOne) {
  m_pList->SetMultiselect(true);
  Press(60, 1);
  Release(60, Y(1));
  EXPECT_EQ(Flags(), ".S...");
  // The rows between; the clicked row itself by its own press.
  Press(60, 4, true);
  // Rows 2 and 3 come from the range and row 4 from the press. The caret stays on row 1, the row
  // the range started from.
  EXPECT_EQ(Flags(), ".SSSS");
  EXPECT_EQ(GuiGetCapture(), nullptr);
  EXPECT_EQ(m_pList->GetCaretRow(), 1);
}

TEST_F(GuiCheckListBoxTest, TheKeysMoveTheCaretToggleAndSelect) {
  // The before and after strings use the letters of Flags, a caret of -1 means no caret row, and
  // used is the value OnKeyEvent returns. Moving the caret still returns 0, while with multiple
  // selection even a key without an action returns 1.
  struct SCase {
    bool multi;
    DWORD key;
    bool ctrl;
    INT caretBefore;
    const char* before;
    const char* after;
    INT caretAfter;
    INT used;
  } const cases[] = {
      {false, VK_UP, false, -1, ".....", ".....", 0, 0},
      {false, VK_DOWN, false, -1, ".....", ".....", 0, 0},
      {false, VK_UP, false, 0, ".....", ".....", 0, 0},
      {false, VK_DOWN, false, 4, ".....", ".....", 4, 0},
      {false, VK_SPACE, false, 2, ".....", "..x..", 2, 0},  // the caret row
      {true, VK_SPACE, false, 2, ".S.S.", ".xxx.", 2, 1},   // the selected rows and the caret row
      {true, VK_SPACE, false, -1, "XS...", ".x...", -1, 1},
      {true, 'A', true, 0, "x....", "XSSSS", 0, 1},
      {true, 'I', true, 0, "XS...", "x.SSS", 0, 1},
      {false, 'A', true, 0, ".....", ".....", 0, 0},
      {false, 'I', true, 0, "S....", "S....", 0, 0},
      {true, 'Q', false, 0, ".....", ".....", 0, 1},
  };
  for (const SCase& c : cases) {
    m_pList->SetMultiselect(c.multi);
    for (INT r = 0; r < 5; ++r) {
      m_pList->SetRowChecked(r, c.before[r] == 'x' || c.before[r] == 'X');
    }
    m_pList->SetMultiselect(true);
    for (INT r = 0; r < 5; ++r) m_pList->SetRowSelected(r, c.before[r] == 'S' || c.before[r] == 'X');
    m_pList->SetMultiselect(c.multi);
    // The caret row by Up and Down from none.
    m_pList->ClearRows();
    for (const char* name : {"Ann", "Bo", "Cy", "Di", "Ed"}) m_pList->AddCheckRow(name, false, false, 0);
    for (INT r = 0; r < 5; ++r) {
      m_pList->SetRowChecked(r, c.before[r] == 'x' || c.before[r] == 'X');
      if (c.before[r] == 'S' || c.before[r] == 'X') {
        // Rows are selected with multiple selection switched on whatever the case asks for, and
        // the case's own mode is put back afterwards.
        const bool multi = m_pList->IsMultiselect();
        m_pList->SetMultiselect(true);
        m_pList->SetRowSelected(r, true);
        m_pList->SetMultiselect(multi);
      }
    }
    ASSERT_EQ(Flags(), c.before);
    // From no caret the first Down lands on row 0, so a caret of 2 takes three presses and -1
    // takes none.
    for (INT r = 0; r <= c.caretBefore; ++r) m_pList->OnKeyEvent(Key(VK_DOWN), 1);
    ASSERT_EQ(m_pList->GetCaretRow(), c.caretBefore);
    SGuiKeyEvent key = Key(c.key);
    key.bCtrl = c.ctrl ? 1 : 0;
    EXPECT_EQ(m_pList->OnKeyEvent(key, 1), c.used) << c.key << (c.multi ? " multi" : " single");
    EXPECT_EQ(Flags(), c.after) << c.key << (c.multi ? " multi" : " single");
    EXPECT_EQ(m_pList->GetCaretRow(), c.caretAfter) << c.key;
  }
  // An empty list keeps no caret row.
  m_pList->ClearRows();
  m_pList->OnKeyEvent(Key(VK_UP), 1);
  EXPECT_EQ(m_pList->GetCaretRow(), -1);
  EXPECT_STREQ(m_pList->GetCaretText().GetText(), "");
}

TEST_F(GuiCheckListBoxTest, WithoutACaretRowASingleSelectionToggleChangesOnlyTheRow) {
  m_pList->SetRowSelected(2, true);
  // The selected row 2 is neither toggled nor deselected. The call for row -1 below is ignored and
  // not announced, so one entry remains.
  m_pList->ToggleRow(4, true);
  EXPECT_EQ(Flags(), "..S.x");
  m_pList->ToggleRow(-1, true);
  EXPECT_EQ(m_Toggles.calls, (Calls{{4, true}}));
}

TEST_F(GuiCheckListBoxTest, ADrawingRecordsTheImagesTheSelectionFillAndTheCaretBar) {
  m_pList->SetPropertyByName("HighlightedFontColor", 0xFF112233u);
  m_pList->SetPropertyByName("CaretColor", 0x80445566u);
  m_pList->SetRowChecked(1, true);
  Press(60, 3);  // caret and selected
  DrawAlone(*m_pList);
  // Every row draws the off image, then its state's image over it.
  EXPECT_EQ(QuadsOf(m_pOff).size(), 9u);
  ASSERT_EQ(QuadsOf(m_pOn).size(), 1u);
  const INT height = m_pList->GetRowHeight();
  const gui_controls_test::SQuad on = QuadsOf(m_pOn)[0];
  EXPECT_EQ(on.dest.left, 10);
  // The image is 14 wide but its quad is 4 wider, starting at the list's left edge. Vertically it
  // is centred in the row: a row height of 20 would put it 3 below the row's top.
  EXPECT_EQ(on.dest.right, 10 + 14 + 4);
  EXPECT_EQ(on.dest.top, 10 + height + (height - 14) / 2);
  int fills = 0, bars = 0;
  for (const gui_controls_test::SQuad& q : Quads()) {
    if (q.colour == 0xFF112233u) {
      ++fills;
      // Row 3 is the one pressed, so its fill starts three row heights below the list's top.
      EXPECT_EQ(q.dest.top, 10 + 3 * height);
    }
    bars += q.colour == 0x80445566u ? 1 : 0;
  }
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(bars, 1);
  EXPECT_STREQ(m_pList->GetCaretText().GetText(), "Di");
}

}  // namespace
