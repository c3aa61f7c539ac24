// The layout editor's parts one by one: its key table, the selection
// frame's keys and grid answers, the property window, the tools window and
// the tree, the text prompt, undo and redo, and the names of layout files.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "files/Console.h"
#include "files/ConsoleEntries.h"
#include "gui/Gui.h"
#include "gui/GuiFont.h"
#include "gui/GuiText.h"
#include "gui/controls/GuiMessageBox.h"
#include "gui/editor/tests/GuiEditorFixture.h"

namespace gui_editor_test {
namespace {

// Fills just the virtual key and the modifiers, so the event can be handed straight to OnKey, with
// no window procedure or key queue in between. The character is left at its default.
SGuiKeyEvent KeyOf(DWORD vk, bool ctrl = false, bool shift = false) {
  SGuiKeyEvent event;
  event.dwVirtualKey = vk;
  event.bCtrl = ctrl ? 1 : 0;
  event.bShift = shift ? 1 : 0;
  return event;
}

// The counterpart for typed characters, fed straight to the frame's OnKeyEvent. The cast through
// BYTE keeps a character above 0x7F from being sign-extended into the wider field.
SGuiKeyEvent CharOf(char c, bool alt = false) {
  SGuiKeyEvent event;
  event.chCharacter = static_cast<BYTE>(c);
  event.bAlt = alt ? 1 : 0;
  return event;
}

// Gives the tests a small tree to work on: two labels on the desktop that do not overlap, and one
// nested label for the cases where depth matters.
class GuiEditorPartsTest : public GuiEditorFixture {
 protected:
  // The base SetUp has to come first, because it starts the GUI and the labels need its active
  // desktop as their parent. Inner's rectangle is relative to Panel, so tests that move it between
  // parents compare Abs() instead.
  void SetUp() override {
    GuiEditorFixture::SetUp();
    m_pPanel = Label(Desktop(), "Panel", SRect{760, 500, 1100, 800});
    m_pInner = Label(m_pPanel, "Inner", SRect{10, 20, 110, 80});
    m_pOther = Label(Desktop(), "Other", SRect{800, 100, 900, 160});
  }
  // Looks the window up again on each call through the global editor pointer, so it may be used
  // only after ShowWith has created the editor.
  CGuiPropertyWindow* Props() { return Editor()->GetPropertyWindow(); }
  CGuiLabel* m_pPanel = nullptr;
  CGuiLabel* m_pInner = nullptr;
  CGuiLabel* m_pOther = nullptr;
};

// Runs the key table in one editor session. A key counts as handled even when it has nothing to
// do: Tab with a single desktop and a bare Z both return 1, while Shift+F9, A and a character
// return 0 and are left to others.
TEST_F(GuiEditorPartsTest, KeyTableActsOnlyWhileAToolWindowIsModal) {
  struct SCase {
    const char* what;
    SGuiKeyEvent event;
    INT consumed;
  };
  const SCase cases[] = {
      {"Tab with one desktop", KeyOf(VK_TAB), 1},
      {"Z alone", KeyOf('Z'), 1},
      {"Ctrl+Z", KeyOf('Z', true), 1},
      {"Ctrl+Shift+Z", KeyOf('Z', true, true), 1},
      {"Shift+F9", KeyOf(kVkF9, false, true), 0},
      {"A", KeyOf('A'), 0},
      {"a character", CharOf('x'), 0},
  };
  ShowWith(m_pOther);
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The return value says whether the key was consumed. The matching key-up returns 0 even for
    // keys whose key-down was consumed, and neither of them may switch the desktop or hide the
    // editor.
    EXPECT_EQ(Editor()->OnKey(c.event, 1), c.consumed);
    EXPECT_EQ(Editor()->OnKey(c.event, 0), 0);
    EXPECT_EQ(GuiGetActiveDesktop(), Desktop());
    EXPECT_TRUE(Editor()->IsShown());
  }
  // With a game dialog modal nothing acts.
  GuiSetModal(m_pOther);
  EXPECT_EQ(Editor()->OnKey(KeyOf(VK_TAB), 1), 0);
  EXPECT_EQ(Editor()->OnKey(KeyOf(kVkF2), 1), 0);
  // F2 would have hidden the property window, so its being visible proves that the key did
  // nothing, which the 0 returned above does not prove by itself.
  EXPECT_TRUE(Props()->IsVisible());
  GuiEndModal(m_pOther);
}

// F2, F3 and F4 toggle the property window, the tree and the tools window one at a time; F1 works
// on the three together, and its direction depends on whether one of them is hidden.
TEST_F(GuiEditorPartsTest, FunctionKeysToggleTheToolWindows) {
  ShowWith(m_pOther);
  CGuiEditor* e = Editor();
  EXPECT_EQ(e->OnKey(KeyOf(kVkF2), 1), 1);
  EXPECT_FALSE(Props()->IsVisible());
  // With the property window gone the frame is modal. One of the editor's own windows has to be,
  // or the F3 that follows would be ignored as it is under a game dialog.
  EXPECT_EQ(GuiGetModal(), e->GetResizeWin());
  e->OnKey(KeyOf(kVkF3), 1);
  EXPECT_FALSE(e->GetObjectTree()->IsVisible());
  // F1 with some hidden shows all three; then hides all three.
  e->OnKey(KeyOf(VK_F1), 1);
  EXPECT_TRUE(Props()->IsVisible() && e->GetObjectTree()->IsVisible() && e->GetToolsWindow()->IsVisible());
  e->OnKey(KeyOf(VK_F1), 1);
  EXPECT_FALSE(Props()->IsVisible() || e->GetObjectTree()->IsVisible() || e->GetToolsWindow()->IsVisible());
  e->OnKey(KeyOf(kVkF4), 1);
  EXPECT_TRUE(e->GetToolsWindow()->IsVisible());
}

// Sends Escape through the window procedure, so the key takes its normal route: the first press
// ends the open value edit and leaves the editor up, and the second, with nothing being edited,
// hides it.
TEST_F(GuiEditorPartsTest, EscapeCancelsAValueEditFirstThenHides) {
  ShowWith(m_pOther);
  Props()->BeginEdit(SRect{0, 0, 50, 20}, 0);
  ASSERT_TRUE(Props()->IsEditing());
  Key(VK_ESCAPE);
  EXPECT_FALSE(Props()->IsEditing());
  EXPECT_TRUE(Editor()->IsShown());
  Key(VK_ESCAPE);
  EXPECT_FALSE(Editor()->IsShown());
}

TEST_F(GuiEditorPartsTest, TabMovesTheWindowsToTheNextDesktop) {
  CGuiDesktop* first = Desktop();
  ShowWith(m_pOther);
  CGuiDesktop* second = GuiCreateDesktop("Second");
  // Makes the first desktop active again, so that Tab starts from it whichever one the creation
  // left active, and the next desktop is then the second.
  GuiActivateDesktop(first->GetName().GetText());
  Key(VK_TAB);
  EXPECT_EQ(GuiGetActiveDesktop(), second);
  EXPECT_EQ(Editor()->GetPropertyWindow()->GetParent(), second);
  // The label selected before belongs to the desktop just left, so the selection must not follow
  // the windows to the new one.
  EXPECT_TRUE(Selection().empty());
}

// Calls the frame's key handler directly, so the result depends on the frame's target and not on
// which window is modal.
TEST_F(GuiEditorPartsTest, FrameCharactersReorderAndReparent) {
  ShowWith(m_pOther);
  CGuiResizeWin* frame = Editor()->GetResizeWin();
  // "p" on an object whose parent is the desktop does nothing.
  frame->OnKeyEvent(CharOf('p'), 1);
  EXPECT_EQ(m_pOther->GetParent(), Desktop());
  EXPECT_EQ(m_pOther->GetObjectRect(), (SRect{800, 100, 900, 160}));
  // "p" on a deeper one moves it up a level where it stands.
  Editor()->Select(m_pInner, false);
  // Taken in desktop coordinates before the move: ObjectRect is relative to the parent, so its
  // numbers have to change when the parent does if the object is to stay where it stands.
  const SRect before = Abs(m_pInner);
  frame->OnKeyEvent(CharOf('p'), 1);
  EXPECT_EQ(m_pInner->GetParent(), Desktop());
  EXPECT_EQ(Abs(m_pInner), before);
  EXPECT_EQ(Selection(), std::vector<CGuiObject*>{m_pInner});
  // "B" sends it behind its non-top siblings, "b" brings it forward.
  frame->OnKeyEvent(CharOf('B'), 1);
  INT count = Desktop()->GetChildCount();
  INT index = 0;
  while (index < count && Desktop()->GetChildAt(index) != m_pInner) ++index;
  // Children are ordered front to back, index 0 in front, so the rearmost place is count - 1. The
  // count stays valid below because reordering neither adds nor removes a child.
  EXPECT_EQ(index, count - 1);
  frame->OnKeyEvent(CharOf('b'), 1);
  // Steps over the always-on-top children at the front. With four of them index ends at 4, the
  // foremost place that "b" can give an ordinary object.
  for (INT i = 0; i < count && Desktop()->GetChildAt(i)->IsAlwaysOnTop(); ++i) index = i + 1;
  EXPECT_EQ(Desktop()->GetChildAt(index), m_pInner);
  // "g" toggles the grid; key-ups are not consumed.
  frame->OnKeyEvent(CharOf('g'), 1);
  EXPECT_TRUE(frame->IsGridOn());
  frame->OnKeyEvent(CharOf('g'), 1);
  EXPECT_FALSE(frame->IsGridOn());
  EXPECT_EQ(frame->OnKeyEvent(CharOf('g'), 0), 0);
}

// "s" takes the size of the background and "S" that of the icon. The top left corner stays put, so
// at 800, 100 a 256 x 256 picture gives a right edge of 1056 and a bottom of 356.
TEST_F(GuiEditorPartsTest, SizeKeysFitTheTargetToItsPictures) {
  // The built-in picture is 256 x 256, the cursor's 32 x 32.
  m_pOther->SetPropertyFromTextByName("Background", GUI_BUILTIN_TEXTURE);
  m_pOther->SetPropertyFromTextByName("Icon", GUI_DEFAULT_CURSOR_TEXTURE);
  ASSERT_NE(m_pOther->GetBackground(), nullptr);
  ASSERT_NE(m_pOther->GetIcon(), nullptr);
  ShowWith(m_pOther);
  CGuiResizeWin* frame = Editor()->GetResizeWin();
  frame->OnKeyEvent(CharOf('s'), 1);
  EXPECT_EQ(m_pOther->GetObjectRect(), (SRect{800, 100, 800 + 256, 100 + 256}));
  // The two rectangles can be compared directly because the target lies on the desktop itself; the
  // frame has to follow when a key resizes the target.
  EXPECT_EQ(frame->GetObjectRect(), m_pOther->GetObjectRect());
  frame->OnKeyEvent(CharOf('S'), 1);
  EXPECT_EQ(m_pOther->GetObjectRect(), (SRect{800, 100, 832, 132}));
  // With Alt the label lays itself out instead.
  m_pOther->SetObjectRect(800, 100, 1000, 300);
  frame->OnKeyEvent(CharOf('S', true), 1);
  // The laid-out size depends on the font and the text, so the test asks only that the rectangle
  // has changed.
  EXPECT_NE(m_pOther->GetObjectRect(), (SRect{800, 100, 1000, 300}));
  // Without a picture nothing changes.
  m_pPanel->SetPropertyFromTextByName("Background", "");
  Editor()->Select(m_pPanel, false);
  frame->OnKeyEvent(CharOf('s'), 1);
  EXPECT_EQ(m_pPanel->GetObjectRect(), (SRect{760, 500, 1100, 800}));
}

// Checks how a typed grid size is read, first by passing answers directly and then once through
// the dialogue itself.
TEST_F(GuiEditorPartsTest, GridAnswersSetTheSizeOrTurnTheGridOff) {
  struct SCase {
    const char* answer;
    bool on;
    INT width, height;
  };
  // A missing or zero height follows the width, so "8 0" gives 8 x 8. A width that is no number or
  // zero leaves both sizes alone, so "0 5" keeps 16 x 16 and its 5 is dropped. Other values are
  // held to 1 through 4096: "99999" becomes 4096 and "-3" becomes 1. The empty answer switches the
  // grid off but keeps its size.
  const SCase cases[] = {
      {"8", true, 8, 8},       {"8 0", true, 8, 8},        {"8 12", true, 8, 12},
      {"", false, 16, 16},     {"x", true, 16, 16},        {"0 5", true, 16, 16},
      {"99999", true, 4096, 4096}, {"-3", true, 1, 1},
  };
  ShowWith(m_pOther);
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.answer);
    CGuiResizeWin* frame = Editor()->GetResizeWin();
    // Each row starts again from a 16 x 16 grid that is on, so a kept 16 or a cleared flag comes
    // from this answer and not from the row before.
    frame->SetGrid(16, 16, 0, 0);
    frame->SetGridOn(true);
    frame->ApplyGridAnswer(c.answer);
    EXPECT_EQ(frame->IsGridOn(), c.on);
    EXPECT_EQ(frame->GetGridWidth(), c.width);
    EXPECT_EQ(frame->GetGridHeight(), c.height);
  }
  // Through the dialogue of "G": the answer "8" and the frame modal again.
  ActivateFrame();
  // The answer has to be posted before the key is sent: the dialogue runs its own message loop
  // inside Char('G'), which does not return until the prompt is closed.
  QueueAnswer("8");
  Char('G');
  EXPECT_EQ(Editor()->GetResizeWin()->GetGridWidth(), 8);
  EXPECT_EQ(GuiGetModal(), Editor()->GetResizeWin());
}

// Renames through the prompt. The typed characters replace the selected old name instead of being
// added to it, and after Escape the name from the first round has to remain.
TEST_F(GuiEditorPartsTest, RenameTakesTheAnswerAndEscapeKeepsTheName) {
  ShowWith(m_pOther);
  ActivateFrame();
  QueueAnswer("Renamed");
  CtrlKey('R');
  EXPECT_STREQ(m_pOther->GetName().GetText(), "Renamed");
  QueueEscape();
  CtrlKey('R');
  // Lets keys still waiting in the queue act before the name is read, so a late one cannot change
  // it unnoticed after the check.
  FlushKeys();
  EXPECT_STREQ(m_pOther->GetName().GetText(), "Renamed");
}

TEST_F(GuiEditorPartsTest, PropertyValueTexts) {
  m_pOther->SetObjectRect(10, 20, 110, 80);
  m_pOther->SetPropertyByName("FontColor", static_cast<DWORD>(255));
  m_pOther->SetPropertyFromTextByName("Text", "one\ntwo");
  struct SCase {
    const char* property;
    const char* shown;
  };
  // A rectangle is shown as left, top, width and height: 10 20 110 80 gives 110 - 10 = 100 and 80
  // - 20 = 60. A colour is eight hexadecimal digits, and a line feed is shown as "|" so that the
  // value fits one row.
  const SCase cases[] = {
      {"ObjectRect", "10 20 +100 +60"},
      {"FontColor", "000000FF"},
      {"Text", "one|two"},
      {"Visible", "yes"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.property);
    EXPECT_EQ(CGuiPropertyWindow::ValueText(m_pOther, m_pOther->FindPropertyIndex(c.property)), c.shown);
  }
  ShowWith(m_pOther);
  EXPECT_EQ(Props()->GetSizeText(), "+100 +60");
  EXPECT_EQ(Props()->GetTitle(), "Other : CGuiLabel");
  EXPECT_NE(Props()->GetListing().find("  1. Popup\t"), std::string::npos);
  // A two-line value goes back with its line feed.
  const INT text = m_pOther->FindPropertyIndex("Text");
  Props()->BeginEdit(SRect{0, 0, 50, 20}, text);
  // Commits as the edit box would when its text is entered: "|" is turned back into a line feed,
  // the reverse of what ValueText does, and the edit is closed.
  Props()->CommitValue(&Props()->GetValueEdit(), "three|four");
  EXPECT_STREQ(m_pOther->GetText().GetText(), "three\nfour");
  EXPECT_FALSE(Props()->IsEditing());
}

TEST_F(GuiEditorPartsTest, EditingControlFollowsThePropertyKind) {
  struct SCase {
    const char* property;
    bool combo;
    INT items;
    const char* first;
  };
  // Properties with a fixed set of values get the combo box, with the number of items and the
  // first one given here; free text gets the edit box. The label's text starts out as its name,
  // hence "Other". A null first text skips the check of what the edit box offers.
  const SCase cases[] = {
      {"Visible", true, 2, "yes"},        {"Align", true, 10, "NoAlign"},
      {"Frame", true, 6, "NoFrame"},      {"FocusMode", true, 10, "NoFocus"},
      {"BackgroundMode", true, 3, "Streched"}, {"Text", false, 0, "Other"},
      {"Font", false, 0, nullptr},
  };
  ShowWith(m_pOther);
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.property);
    const INT index = m_pOther->FindPropertyIndex(c.property);
    // Stops the test if the property name is not found, before a negative index can reach
    // BeginEdit.
    ASSERT_GE(index, 0);
    CGuiObject* control = Props()->BeginEdit(SRect{180, 34, 400, 58}, index);
    if (c.combo) {
      EXPECT_EQ(control, &Props()->GetValueCombo());
      EXPECT_EQ(Props()->GetValueCombo().GetItemCount(), c.items);
      EXPECT_STREQ(Props()->GetValueCombo().GetRoot()->GetSubItem(0)->GetText().GetText(), c.first);
      // The list opens with nothing selected, even though the property already has a value.
      EXPECT_EQ(Props()->GetValueCombo().GetSelectedItem(), nullptr);
    } else {
      EXPECT_EQ(control, &Props()->GetValueEdit());
      if (c.first != nullptr) {
        EXPECT_EQ(Props()->GetValueEdit().LineText(0), c.first);
      }
    }
    EXPECT_TRUE(control->IsVisible());
    EXPECT_EQ(control->GetObjectRect(), (SRect{180, 34, 400, 58}));
    // Closes the control without writing a value, so the next row starts with no edit open and the
    // label unchanged.
    Props()->CancelEdit();
  }
}

TEST_F(GuiEditorPartsTest, SizeBoxAnswersResizeEverySelectedObject) {
  struct SCase {
    const char* typed;
    INT width, height;
  };
  // Plus signs and extra spaces are skipped, and a number that is missing or unreadable counts as
  // 0, so "50" gives a height of 0. Large values are held to 0x7FFF: 99999999 makes a width of
  // 32767, which puts the right edge of Other at 33567.
  const SCase cases[] = {
      {"+50 +30", 50, 30}, {"50 30", 50, 30}, {"50", 50, 0}, {"  ++7  +9", 7, 9}, {"x y", 0, 0},
      {"99999999 1", 0x7FFF, 1},
  };
  ShowWith(m_pOther);
  Editor()->Select(m_pPanel, true);
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.typed);
    // The rows need no reset in between: a new size replaces right and bottom and leaves each
    // object's left and top where they were.
    Props()->CommitSize(c.typed);
    EXPECT_EQ(m_pOther->GetObjectRect(), (SRect{800, 100, 800 + c.width, 100 + c.height}));
    EXPECT_EQ(m_pPanel->GetObjectRect(), (SRect{760, 500, 760 + c.width, 500 + c.height}));
  }
}

TEST_F(GuiEditorPartsTest, VisibleNoHidesEverySelectedObject) {
  ShowWith(m_pOther);
  Editor()->Select(m_pPanel, true);
  // The index is looked up on the primary object, yet the committed value has to reach the other
  // selected object as well.
  Props()->BeginEdit(SRect{0, 0, 50, 20}, m_pOther->FindPropertyIndex("Visible"));
  Props()->CommitValue(&Props()->GetValueCombo(), "no");
  EXPECT_FALSE(m_pOther->IsVisible());
  EXPECT_FALSE(m_pPanel->IsVisible());
  EXPECT_FALSE(Props()->IsEditing());
}

// Guards the step from screen row to property once the list is scrolled. With 5 rows scrolled off,
// screen row r shows property r + 5; for 20 properties, row 14 shows the last one, 19, and row 15
// would be 20, one past the end.
TEST_F(GuiEditorPartsTest, AClickPastTheLastPropertyAfterScrollingStartsNoEdit) {
  ShowWith(m_pOther);
  const INT count = m_pOther->GetPropertyCount();
  ASSERT_TRUE(Props()->Scroll(5));
  EXPECT_EQ(Props()->GetFirstVisibleRow(), 5);
  const SRect window = Props()->GetObjectRect();
  const SRect client = Props()->GetClientRect();
  const INT h = Props()->GetRowHeight();
  // Desktop y of the middle of a screen row, built from the window, its client area and the first
  // row's offset. Adding half a row keeps the click away from the border between two rows.
  auto rowY = [&](INT row) { return window.top + client.top + Props()->GetFirstRowY() + row * h + h / 2; };
  const INT x = window.left + client.left + Props()->GetValueColumn() + 20;
  // The empty row must still lie inside the window; otherwise the click would miss it altogether
  // and the check below would pass for the wrong reason.
  ASSERT_LT(rowY(count - 5), window.bottom);
  Click(x, rowY(count - 5));
  EXPECT_FALSE(Props()->IsEditing());
  Click(x, rowY(count - 6));
  EXPECT_TRUE(Props()->IsEditing());
  EXPECT_EQ(Props()->GetEditIndex(), count - 1);
  // No scrolling while editing.
  EXPECT_FALSE(Props()->Scroll(1));
}

// Desktop names are matched without regard to case, and choosing the one already active changes
// nothing, so the selection survives. Choosing another moves the editor's windows there and
// empties the selection.
TEST_F(GuiEditorPartsTest, DesktopListAndChoosingTheActiveOneInAnotherCase) {
  Desktop()->SetName("A");
  CGuiDesktop* a = Desktop();
  GuiCreateDesktop("B");
  GuiCreateDesktop("C");
  GuiActivateDesktop("A");
  ShowWith(m_pOther);
  CGuiEditorToolsWindow* tools = Editor()->GetToolsWindow();
  tools->FillDesktopList();
  ASSERT_EQ(tools->GetDesktopBox().GetItemCount(), 3);
  const char* expected[] = {"A", "B", "C"};
  for (INT i = 0; i < 3; ++i) {
    EXPECT_STREQ(tools->GetDesktopBox().GetRoot()->GetSubItem(i)->GetText().GetText(), expected[i]);
  }
  // Filling the list must not count as a choice and switch desktops.
  EXPECT_EQ(GuiGetActiveDesktop(), a);
  tools->OnDesktopChosen(&tools->GetDesktopBox(), "a");
  EXPECT_EQ(GuiGetActiveDesktop(), a);
  EXPECT_EQ(Selection(), std::vector<CGuiObject*>{m_pOther});
  tools->OnDesktopChosen(&tools->GetDesktopBox(), "C");
  EXPECT_STREQ(GuiGetActiveDesktop()->GetName().GetText(), "C");
  EXPECT_EQ(Props()->GetParent(), GuiGetActiveDesktop());
  EXPECT_TRUE(Selection().empty());
}

TEST_F(GuiEditorPartsTest, DeletingANamedDesktopMovesTheWindowsToTheNextOne) {
  Desktop()->SetName("A");
  CGuiDesktop* b = GuiCreateDesktop("B");
  GuiActivateDesktop("A");
  ShowWith(m_pOther);
  PostMessageA(Window(), WM_KEYDOWN, VK_RETURN, 1);  // "Yes"
  CGuiEditorToolsWindow* tools = Editor()->GetToolsWindow();
  // Button 1 deletes the active desktop after a question. The Enter posted above is what answers
  // it, so it has to be in the queue before this call.
  tools->OnToolButton(&tools->GetButton(1));
  EXPECT_EQ(GuiGetActiveDesktop(), b);
  EXPECT_EQ(g_pGui->m_Desktops.size(), 1u);
  EXPECT_EQ(Props()->GetParent(), b);
  EXPECT_EQ(tools->GetDesktopBox().GetItemCount(), 1);
  // With one desktop left "Yes" removes nothing.
  PostMessageA(Window(), WM_KEYDOWN, VK_RETURN, 1);
  tools->OnToolButton(&tools->GetButton(1));
  EXPECT_EQ(GuiGetActiveDesktop(), b);
  FlushKeys();
}

TEST_F(GuiEditorPartsTest, AddMakesTheNamedDesktopActiveAndEscapeAddsNone) {
  ShowWith(m_pOther);
  CGuiEditorToolsWindow* tools = Editor()->GetToolsWindow();
  // Both rounds queue their keys before the button is pressed, since the prompt reads them while
  // OnToolButton is still running. The cancelled round comes first, so the count of 1 shows that
  // it left no desktop behind.
  QueueEscape();
  tools->OnToolButton(&tools->GetButton(0));
  FlushKeys();
  EXPECT_EQ(g_pGui->m_Desktops.size(), 1u);
  QueueAnswer("Extra");
  tools->OnToolButton(&tools->GetButton(0));
  ASSERT_EQ(g_pGui->m_Desktops.size(), 2u);
  EXPECT_STREQ(GuiGetActiveDesktop()->GetName().GetText(), "Extra");
  EXPECT_EQ(Props()->GetParent(), GuiGetActiveDesktop());
  EXPECT_EQ(tools->GetDesktopBox().GetItemCount(), 2);
  EXPECT_TRUE(Selection().empty());
  // Once the prompt is closed, the property window has to be modal again for the editor's keys to
  // work.
  EXPECT_EQ(GuiGetModal(), Props());
}

TEST_F(GuiEditorPartsTest, StylesSetOnlyThePropertiesTheObjectHas) {
  auto* window = new CGuiWindow("Win", -1, SRect{0, 0, 200, 100});
  Desktop()->AddChild(window);
  std::vector<std::string> before;
  // Copies the values as text before the style is applied, so that the loop below can compare
  // property by property and catch a change to one the style should not touch.
  for (INT i = 0; i < window->GetPropertyCount(); ++i) before.emplace_back(window->PropertyToText(i).GetText());
  GuiApplyEditorStyle(window, 4);  // "Label 1"
  for (INT i = 0; i < window->GetPropertyCount(); ++i) {
    const std::string name = window->GetPropertyName(i).GetText();
    if (name == "Frame" || name == "Background") continue;
    EXPECT_EQ(window->PropertyToText(i).GetText(), before[static_cast<size_t>(i)]) << name;
  }
  EXPECT_EQ(window->GetFrame(), GUI_FRAME_NOFRAME);
  // The width patch on a label changes its width only.
  std::vector<std::string> label;
  for (INT i = 0; i < m_pOther->GetPropertyCount(); ++i) label.emplace_back(m_pOther->PropertyToText(i).GetText());
  GuiApplyEditorStyle(m_pOther, 6);
  // Only the right edge moves, from 900 to 1076; the height of 60 stays.
  EXPECT_EQ(m_pOther->GetObjectRect(), (SRect{800, 100, 800 + 276, 160}));
  for (INT i = 0; i < m_pOther->GetPropertyCount(); ++i) {
    const std::string name = m_pOther->GetPropertyName(i).GetText();
    // These two are left out because the new width may show in both; the rest has to read exactly
    // as before.
    if (name == "ObjectRect" || name == "ClientRect") continue;
    EXPECT_EQ(m_pOther->PropertyToText(i).GetText(), label[static_cast<size_t>(i)]);
  }
  EXPECT_STREQ(GuiEditorStyleName(6), "Button BigButton width patch");
  // Style indices run from 0 to the count less one, and the count itself gives null, which lets a
  // caller detect the end.
  EXPECT_EQ(GuiEditorStyleName(GUI_EDITOR_STYLE_COUNT), nullptr);
}

TEST_F(GuiEditorPartsTest, TreeListsPopupsAndAShiftPickAddsWithoutRebuilding) {
  CGuiLabel* popup = Label(m_pOther, "Menu", SRect{0, 0, 20, 20});
  m_pOther->SetPopup(popup);
  ShowWith(m_pOther);
  CGuiObjectTreeWindow* tree = Editor()->GetObjectTree();
  CGuiItem* other = nullptr;
  CGuiItem* inner = nullptr;
  // Finds the items by the object behind them and checks on the way that the editor's own windows
  // are not listed, as picking one would make the editor edit itself.
  for (INT row = 0; row < tree->GetView().GetRowCount(); ++row) {
    CGuiItem* item = tree->GetView().GetRow(row).pItem;
    if (tree->ObjectOf(item) == m_pOther) other = item;
    if (tree->ObjectOf(item) == m_pInner) inner = item;
    EXPECT_FALSE(Editor()->IsEditorWindow(tree->ObjectOf(item)));
  }
  ASSERT_NE(other, nullptr);
  // Menu was added as a child and also set as the popup, yet it has to appear once, under its
  // popup label.
  ASSERT_EQ(other->GetSubItemCount(), 1);
  EXPECT_STREQ(other->GetSubItem(0)->GetText().GetText(), "Popup: Menu");
  EXPECT_EQ(tree->GetView().GetSelectedItem(), other);
  ASSERT_NE(inner, nullptr);
  const INT rebuilds = tree->GetRebuildCount();
  // The tree is told of the pick directly, with no mouse event, so the Shift state has to come
  // from key messages sent beforehand. The primary object stays first in the selection and the
  // picked one is added after it.
  Shift(true);
  tree->OnTreeItemChosen(&tree->GetView(), inner);
  Shift(false);
  EXPECT_EQ(Selection(), (std::vector<CGuiObject*>{m_pOther, m_pInner}));
  EXPECT_EQ(tree->GetRebuildCount(), rebuilds);
}

TEST_F(GuiEditorPartsTest, PromptSizesItselfToTheLongerText) {
  CW3Font* font = GuiGetDefaultFont();
  auto width = [&](const char* text) { return GuiMeasureText(font, text, -1, 0, 0).x; };
  struct SCase {
    const char* prompt;
    const char* offered;
    const char* longer;
  };
  const SCase cases[] = {
      {"Please enter the desktop name:", "D1", "Please enter the desktop name:"},
      {"Enter a filename:", "Interface\\Panels\\SomeRatherLongLayoutName.xml",
       "Interface\\Panels\\SomeRatherLongLayoutName.xml"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.prompt);
    CGuiInputBox box;
    box.Setup(c.prompt, "Title", c.offered, "InputBox", 1);
    const INT label = box.GetPromptLabel().GetObjectRect().Width();
    EXPECT_GE(label, width(c.longer));
    // The upper bound shows that the width follows the longer text with a little room to spare; a
    // fixed large width would pass the lower bound alone.
    EXPECT_LT(label, width(c.longer) + 40);
    EXPECT_EQ(box.GetObjectRect().Width(), label + 2 * CGuiInputBox::kMargin);
    EXPECT_STREQ(box.GetPromptLabel().GetText().GetText(), c.prompt);
    EXPECT_EQ(box.GetText(), c.offered);
    // The default text wholly selected, the caret at its end.
    EXPECT_TRUE(box.GetEditBox().GetSelection().active);
    EXPECT_EQ(box.GetEditBox().GetCaretColumn(), std::strlen(c.offered));
    // One button, "Ok", centred in its row.
    EXPECT_TRUE(box.GetButton(0).IsVisible());
    EXPECT_FALSE(box.GetButton(1).IsVisible());
    EXPECT_FALSE(box.GetButton(2).IsVisible());
    EXPECT_STREQ(box.GetButton(0).GetText().GetText(), "Ok");
    const SRect b = box.GetButton(0).GetObjectRect();
    const INT clientWidth = box.GetClientRect().Width();
    // Compares the free space left and right of the button between the margins. An odd amount
    // cannot be split evenly: 201 spare pixels give 100 and 101, so a difference of 1 is allowed.
    EXPECT_LE(std::abs((b.left - CGuiInputBox::kMargin) - (clientWidth - CGuiInputBox::kMargin - b.right)), 1);
  }
}

TEST_F(GuiEditorPartsTest, EnterAndOkGiveTheSameAnswerAndEscapeCancels) {
  struct SCase {
    const char* what;
    int close;  // 0 Enter, 1 the button, 2 Esc
    bool given;
    const char* answer;
  };
  const SCase cases[] = {
      {"Enter", 0, true, "abc"},
      {"Ok", 1, true, "abc"},
      {"Esc", 2, false, ""},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CGuiInputBox box;
    box.Setup("Name:", "", "Unnamed", "InputBox", 1);
    // The "-" differs from both expected answers, so the empty text after Esc proves that the
    // listener was called and not merely skipped.
    std::string heard = "-";
    struct SListener {
      std::string* heard;
      INT Hear(CGuiInputBox*, const char* text) {
        *heard = text;
        return 0;
      }
    } listener{&heard};
    CGuiInputBoxEventSink hear(&listener, &SListener::Hear);
    // Returns while the box is still open, unlike Run below, so the keys can be sent directly
    // instead of being queued first.
    box.ShowWithListener(&hear);
    EXPECT_EQ(GuiGetModal(), &box);
    for (char ch : std::string("abc")) Char(ch);
    if (c.close == 0) Key(VK_RETURN);
    if (c.close == 1) box.GetButton(0).Click();
    if (c.close == 2) Key(VK_ESCAPE);
    EXPECT_FALSE(box.IsVisible());
    EXPECT_EQ(heard, c.answer);
    EXPECT_EQ(box.WasCancelled(), !c.given);
    EXPECT_NE(GuiGetModal(), &box);
  }
  // Run: the answer, or false with the edit box's text after Esc.
  CGuiInputBox box;
  box.Setup("Name:", "", "Unnamed", "InputBox", 1);
  std::string answer;
  QueueAnswer("xyz");
  EXPECT_TRUE(box.Run(answer));
  EXPECT_EQ(answer, "xyz");
  box.Setup("Name:", "", "Unnamed", "InputBox", 1);
  QueueEscape();
  EXPECT_FALSE(box.Run(answer));
  EXPECT_EQ(answer, "Unnamed");
  FlushKeys();
}

// Entry 0 is the state in which the editor was shown, so there is nothing to undo at first. One
// change adds entry 1; Undo steps back to 0 and Redo forward to 1, and both return false at their
// end of the list.
TEST_F(GuiEditorPartsTest, UndoAndRedoWalkTheSnapshotsOfThisSession) {
  ShowWith(m_pOther);
  EXPECT_EQ(Editor()->GetUndoIndex(), 0);
  EXPECT_FALSE(Editor()->Undo());
  m_pOther->SetObjectRect(0, 0, 40, 40);
  // Called after the change, because the snapshot records the state the objects have now.
  Editor()->OnChanged();
  ASSERT_TRUE(std::filesystem::exists(File("$$$undo_1.xml")));
  EXPECT_TRUE(Editor()->Undo());
  EXPECT_EQ(m_pOther->GetObjectRect(), (SRect{800, 100, 900, 160}));
  EXPECT_FALSE(Editor()->Undo());
  EXPECT_TRUE(Editor()->Redo());
  EXPECT_EQ(m_pOther->GetObjectRect(), (SRect{0, 0, 40, 40}));
  EXPECT_FALSE(Editor()->Redo());
  // Through the keys.
  ActivateFrame();
  CtrlKey('Z');
  EXPECT_EQ(m_pOther->GetObjectRect(), (SRect{800, 100, 900, 160}));
  Ctrl(true);
  Shift(true);
  Key('Z');
  Shift(false);
  Ctrl(false);
  EXPECT_EQ(m_pOther->GetObjectRect(), (SRect{0, 0, 40, 40}));
}

TEST_F(GuiEditorPartsTest, StaleUndoFilesAreRemovedWhenTheEditorStarts) {
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // editor starts. This name and the upper-case one below both have to go, which shows that
  // neither the case nor an odd number protects a leftover.
  std::ofstream(File("$$$undo_-1.xml")) << "<CGuiObject Class=\"CGuiDesktop\"/>";
  std::ofstream(File("$$$UNDO_7.XML")) << "x";
  std::ofstream(File("Keep.xml")) << "x";
  ShowWith(m_pOther);
  EXPECT_FALSE(std::filesystem::exists(File("$$$undo_-1.xml")));
  EXPECT_FALSE(std::filesystem::exists(File("$$$UNDO_7.XML")));
  EXPECT_TRUE(std::filesystem::exists(File("Keep.xml")));
}

TEST_F(GuiEditorPartsTest, TypedNamesBecomePathsInsideTheFolder) {
  struct SCase {
    const char* answer;
    const char* path;  // after the folder; null: refused
  };
  // ".xml" is added unless the name already ends in it in some case, "/" becomes a backslash and
  // "::" is dropped. A "..", a drive letter or a leading slash could lead outside the folder, so
  // these are refused.
  const SCase cases[] = {
      {"Menu", "Menu.xml"},
      {"Menus\\Main.XML", "Menus\\Main.XML"},
      {"Main.Xml", "Main.Xml"},
      {"Game::Panel", "GamePanel.xml"},
      {"Menus/Main", "Menus\\Main.xml"},
      {"..\\Menu", nullptr},
      {"a\\..\\b", nullptr},
      {"C:Menu", nullptr},
      {"\\Menu", nullptr},
      {"/etc/Menu", nullptr},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.answer);
    std::string path, error;
    const bool made = CGuiEditor::MakeLayoutPath(c.answer, path, &error);
    EXPECT_EQ(made, c.path != nullptr);
    if (c.path != nullptr) {
      EXPECT_EQ(path, GuiGetEditorFolder() + c.path);
    } else {
      // A refusal has to come with a message for the user.
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST_F(GuiEditorPartsTest, ReadTextFileRefusesFilesAboveTheLimit) {
  std::string text, error;
  // The comma expression first creates the empty file and then yields its path, and resize_file
  // extends it with zeros to exactly the limit, which is still accepted; one byte more is refused
  // below.
  std::filesystem::resize_file((std::ofstream(File("Big.xml")), File("Big.xml")), GUI_EDITOR_MAX_FILE);
  EXPECT_TRUE(CGuiEditor::ReadTextFile((m_Folder + "/Big.xml").c_str(), text, &error));
  // Read up to the first zero character: the file holds zeros only.
  EXPECT_TRUE(text.empty());
  std::filesystem::resize_file(File("Big.xml"), GUI_EDITOR_MAX_FILE + 1);
  EXPECT_FALSE(CGuiEditor::ReadTextFile((m_Folder + "/Big.xml").c_str(), text, &error));
  EXPECT_NE(error.find("16 MiB"), std::string::npos);
  EXPECT_FALSE(CGuiEditor::ReadTextFile((m_Folder + "/None.xml").c_str(), text, &error));
  EXPECT_NE(error.find("cannot be opened"), std::string::npos);
  std::ofstream(File("Two.xml")) << "ab";
  EXPECT_TRUE(CGuiEditor::ReadTextFile((m_Folder + "/Two.xml").c_str(), text, &error));
  EXPECT_EQ(text, "ab");
}

TEST_F(GuiEditorPartsTest, F9ReloadsTheTargetFromItsFile) {
  ShowWith(m_pOther);
  ActivateFrame();
  // The file is found by the target's name, Other, and its rectangle is loaded into the existing
  // object, so m_pOther stays valid for the check.
  std::ofstream(File("Other.xml"))
      << "<CGuiObject Class=\"CGuiLabel\" Name=\"Other\" ObjectRect=\"1 2 3 4\"/>";
  Key(kVkF9);
  EXPECT_EQ(m_pOther->GetObjectRect(), (SRect{1, 2, 3, 4}));
  // A target without a file is reported.
  Editor()->Select(m_pPanel, false);
  ActivateFrame();
  Key(kVkF9);
  // The report does not wait for an answer: Key has already returned while the box is still shown.
  EXPECT_TRUE(Editor()->GetMessageBox()->IsVisible());
}

TEST_F(GuiEditorPartsTest, TheConsoleCommandIsADeveloperCommand) {
  ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
  ASSERT_EQ(GuiRegisterEditorCommand(g_pConsole), 0u);
  const int index = g_pConsole->FindCommand(GUI_EDITOR_COMMAND);
  ASSERT_GE(index, 0);
  EXPECT_NE(g_pConsole->GetCommandFlags(index) & CONSOLE_FLAG_DEVELOPER, 0u);
  void* data = nullptr;
  PFNCONSOLECOMMAND handler = g_pConsole->GetCommandHandler(index, &data);
  ASSERT_NE(handler, nullptr);
  // Calls the handler with the data pointer stored at registration, as the console would, and with
  // no arguments; that alone has to create the editor and show it.
  handler(0, nullptr, data);
  EXPECT_TRUE(Editor() != nullptr && Editor()->IsShown());
  g_pConsole->Shutdown();
  // A null console is reported as a failure through a nonzero result.
  EXPECT_NE(GuiRegisterEditorCommand(nullptr), 0u);
}

}  // namespace
}  // namespace gui_editor_test
