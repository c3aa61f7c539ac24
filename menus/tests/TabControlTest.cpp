// The tab control on a framed window of a fixture layout (a client area 250
// pixels wide) with tabs of 100 pixels from a fixture "Gui\inet\Tab.xml".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/GuiText.h"
#include "menus/TabControl.h"
#include "menus/tests/MenuTestSupport.h"

namespace {

// Googletest builds a new fixture object for each TEST_F, so the control, the recorded ids and the
// close count start fresh and tab ids begin at 1 again. SetUp only prepares the window; a test
// calls Attach itself, or attaches controls of its own, which lets the unattached state and the
// different button settings be tested. The two sinks point back at this object and write events
// into m_Selected and m_nClosed.
class TabControlTest : public menus_test::MenuFixture {
 protected:
  void SetUp() override {
    // The base set-up runs first because the two fixture calls below build on it. The tab layout
    // is put in place before a test can add a tab.
    MenuFixture::SetUp();
    PutFixture(TABCONTROL_TAB_LAYOUT, "Tab.xml");
    m_pWindow = FixtureWindow("TabWindow.xml");
  }

  void Attach(bool scroll = true, bool close = true) { m_Tabs.Attach(m_pWindow, scroll, close); }
  // Gives null when there is no such child or it is not a button, so callers that use the result
  // directly need a name that exists in the window layout.
  CGuiButton* Button(const char* name) { return dynamic_cast<CGuiButton*>(m_pWindow->FindChild(name, true)); }
  // A button counts as shown only when it is both visible and enabled; a false result does not
  // tell which of the two failed.
  bool Shown(const char* name) {
    CGuiButton* button = Button(name);
    return button->IsVisible() && !button->IsDisabled();
  }
  INT OnSelected(INT id) {
    m_Selected.push_back(id);
    return 0;
  }
  INT OnClose() {
    ++m_nClosed;
    return 0;
  }

  CGuiWindow* m_pWindow = nullptr;
  CTabControl m_Tabs;
  std::vector<INT> m_Selected;
  int m_nClosed = 0;
  CTabSelectedEventSink m_SelectedSink{this, &TabControlTest::OnSelected};
  CTabCloseEventSink m_CloseSink{this, &TabControlTest::OnClose};
};

TEST_F(TabControlTest, NothingHappensBeforeAttach) {
  EXPECT_EQ(m_Tabs.AddTab("Chat"), 0);
  EXPECT_EQ(m_Tabs.GetTabCount(), 0);
  // This 0 is not a sign of success: SelectTab also returns 0 when it does select a tab, as a
  // later test expects.
  EXPECT_EQ(m_Tabs.SelectTab(1), 0);
  EXPECT_EQ(m_Tabs.Scroll(160), 0);
  // The index of an unknown tab is -1, since 0 is a valid index; ids start at 1, so there 0 can
  // mean none.
  EXPECT_EQ(m_Tabs.FindTabIndex(1), -1);
  EXPECT_EQ(m_pWindow->FindChild("Chat", true), nullptr);
  // Attached, the first tab has id 1: the refused call took none.
  Attach();
  EXPECT_EQ(m_Tabs.AddTab("Chat"), 1);
}

// The offset stays between 0 and the row width less the client's 250, or at 0 when the row is
// narrower. Three tabs make a row of 300, so 160 is cut to 50; five make 500, so two steps of 160
// stop at 250 and not at 320. The left button shows when the offset is above 0, the right one when
// it is below the maximum.
TEST_F(TabControlTest, TheRowScrollsWithinItselfAndTheButtonsShowWhereItCanMove) {
  struct SCase {
    const char* name;
    int tabs;
    std::vector<INT> deltas;
    INT rowWidth;
    INT offset;
    bool left;
    bool right;
  };
  const SCase cases[] = {
      {"three tabs, not scrolled", 3, {}, 300, 0, false, true},
      {"three tabs, +160 clamps to the row", 3, {160}, 300, 50, true, false},
      {"three tabs, part way", 3, {30}, 300, 30, true, true},
      {"three tabs, back past the start", 3, {160, -160}, 300, 0, false, true},
      {"five tabs, to the row's end", 5, {160, 160}, 500, 250, true, false},
      {"five tabs, one step", 5, {160}, 500, 160, true, true},
      {"a row narrower than the client", 2, {160}, 200, 0, false, false},
      {"no tabs", 0, {160}, 0, 0, false, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CTabControl tabs;
    tabs.Attach(m_pWindow, true, false);
    for (int i = 0; i < c.tabs; ++i) tabs.AddTab(("Tab" + std::to_string(i)).c_str());
    // Each step is clamped before the next is added: 160 then -160 on three tabs goes 0, 50, 0.
    for (INT delta : c.deltas) tabs.Scroll(delta);
    EXPECT_EQ(tabs.GetRowWidth(), c.rowWidth);
    EXPECT_EQ(tabs.GetScrollOffset(), c.offset);
    EXPECT_EQ(Shown("ScrollLeft"), c.left);
    EXPECT_EQ(Shown("ScrollRight"), c.right);
    // The tabs stand side by side from the offset; the line continues the row.
    for (int i = 0; i < c.tabs; ++i) EXPECT_EQ(tabs.FindTab(tabs.GetTabIdAt(i))->GetObjectRect().left, i * 100 - c.offset);
    if (c.tabs > 0) EXPECT_EQ(tabs.GetClient()->FindChild("Navline", true)->GetObjectRect().left, c.rowWidth - c.offset);
    // All cases share one window, so the tabs are taken off before the next case attaches its own
    // control.
    tabs.RemoveAllTabs();
  }
}

TEST_F(TabControlTest, TheScrollButtonsMoveTheRowBy160) {
  Attach();
  for (int i = 0; i < 5; ++i) m_Tabs.AddTab("Tab");
  Button("ScrollRight")->Click();
  EXPECT_EQ(m_Tabs.GetScrollOffset(), 160);
  Button("ScrollRight")->Click();
  EXPECT_EQ(m_Tabs.GetScrollOffset(), 250);
  Button("ScrollLeft")->Click();
  // The step back starts from the clamped offset: 250 - 160 = 90.
  EXPECT_EQ(m_Tabs.GetScrollOffset(), 90);
}

// The row moves just far enough to leave 40 pixels beside the tab. Tab 1 starts at 110, so from
// offset 100 the row goes back to 110 - 40 = 70. Tab 2 ends at 310, which needs 310 + 40 - 250 =
// 100. Tab 0 would need -40 and is clamped to 0. From offset 0, tab 1 ends at 210, leaving exactly
// 40, so nothing moves.
TEST_F(TabControlTest, ASelectedTabIsScrolledIntoViewWithAMarginOf40) {
  struct SCase {
    const char* name;
    INT offset;
    int tab;
    INT expected;
  };
  // Tabs at 0, 110, 210 and 310 of a row of 410 (the first is 110 wide).
  const SCase cases[] = {
      {"10 pixels inside on the left", 100, 1, 70},
      {"well inside", 0, 1, 0},
      {"past the right edge", 0, 2, 100},
      {"left of the client", 100, 0, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CTabControl tabs;
    tabs.Attach(m_pWindow, true, false);
    for (int i = 0; i < 4; ++i) tabs.AddTab("Tab");
    CGuiButton* first = tabs.FindTab(tabs.GetTabIdAt(0));
    const SRect r = first->GetObjectRect();
    first->SetObjectRect(r.left, r.top, r.left + 110, r.bottom);
    // Changing the first tab's rectangle does not by itself move its neighbours; the layout pass
    // places them behind its new right edge.
    tabs.Layout();
    tabs.ScrollTo(c.offset);
    // Stops the test if the starting offset was clamped, as the expected value would then mean
    // nothing. The row of 410 allows up to 160.
    ASSERT_EQ(tabs.GetScrollOffset(), c.offset);
    tabs.SelectTab(tabs.GetTabIdAt(c.tab));
    EXPECT_EQ(tabs.GetScrollOffset(), c.expected);
    tabs.RemoveAllTabs();
  }
}

TEST_F(TabControlTest, IdsAreNeverReused) {
  Attach();
  EXPECT_EQ(m_Tabs.AddTab("One"), 1);
  EXPECT_EQ(m_Tabs.AddTab("Two"), 2);
  EXPECT_EQ(m_Tabs.AddTab("Three"), 3);
  m_Tabs.RemoveTab(2);
  // An index is a position and shifts: with tab 2 gone, id 3 moves from index 2 to 1. Code that
  // keeps hold of a tab should keep its id.
  EXPECT_EQ(m_Tabs.FindTabIndex(3), 1);
  EXPECT_EQ(m_Tabs.AddTab("Four"), 4);
  m_Tabs.RemoveAllTabs();
  EXPECT_EQ(m_Tabs.GetTabCount(), 0);
  EXPECT_EQ(m_Tabs.AddTab("Five"), 5);
}

TEST_F(TabControlTest, RemovingTheSelectedTabSelectsTheFirstLeftWithoutAnEvent) {
  Attach();
  m_Tabs.m_OnTabSelected.Add(&m_SelectedSink);
  const INT a = m_Tabs.AddTab("A"), b = m_Tabs.AddTab("B"), c = m_Tabs.AddTab("C");
  EXPECT_EQ(m_Tabs.SelectTab(b), 0);
  EXPECT_TRUE(m_Tabs.FindTab(b)->IsToggled());
  m_Tabs.RemoveTab(b);
  EXPECT_EQ(m_Tabs.GetSelectedTab(), a);
  EXPECT_TRUE(m_Tabs.FindTab(a)->IsToggled());
  // Another tab than the selected one goes: the selection stays.
  m_Tabs.RemoveTab(c);
  EXPECT_EQ(m_Tabs.GetSelectedTab(), a);
  m_Tabs.RemoveTab(a);
  EXPECT_EQ(m_Tabs.GetSelectedTab(), 0);
  // Covers both the SelectTab call and the selections made by removal: neither reaches the sink.
  // Only clicks are expected to raise the event.
  EXPECT_TRUE(m_Selected.empty());
  EXPECT_EQ(m_Tabs.GetClient()->FindChild("A", true), nullptr);
}

TEST_F(TabControlTest, AClickSelectsTheTabAndTellsItsIdEvenWhenItWasSelected) {
  Attach();
  m_Tabs.m_OnTabSelected.Add(&m_SelectedSink);
  const INT a = m_Tabs.AddTab("A"), b = m_Tabs.AddTab("B");
  m_Tabs.FindTab(b)->Click();
  m_Tabs.FindTab(b)->Click();
  EXPECT_EQ(m_Tabs.GetSelectedTab(), b);
  EXPECT_EQ(m_Selected, (std::vector<INT>{b, b}));
  // The released tab is not pressed.
  m_Tabs.FindTab(a)->Click();
  EXPECT_FALSE(m_Tabs.FindTab(b)->IsToggled());
  EXPECT_TRUE(m_Tabs.FindTab(a)->IsToggled());
}

TEST_F(TabControlTest, SelectingATabGivesItsTextColourBack) {
  Attach();
  const INT a = m_Tabs.AddTab("A"), b = m_Tabs.AddTab("B");
  EXPECT_EQ(m_Tabs.GetTabColor(a), TABCONTROL_TEXT_COLOUR);
  m_Tabs.SetTabColor(b, 0xFFFF0000u);
  // Tab a gets a colour of its own so that the two tabs cannot be confused in the checks on b.
  m_Tabs.SetTabColor(a, 0xFF00FF00u);
  EXPECT_EQ(m_Tabs.GetTabColor(b), 0xFFFF0000u);
  m_Tabs.SelectTab(b);
  EXPECT_EQ(m_Tabs.GetTabColor(b), 0xFFE9D09Eu);
  // Selected tab b released: its colour as well.
  m_Tabs.SetTabColor(b, 0xFFFF0000u);
  m_Tabs.SelectTab(a);
  EXPECT_EQ(m_Tabs.GetTabColor(b), 0xFFE9D09Eu);
  EXPECT_EQ(m_Tabs.GetTabColor(99), 0u);
}

TEST_F(TabControlTest, TabTextsAreFittedWhenAddedAndSetAsTheyAre) {
  Attach();
  const char* text = "A very long name of a chat room that cannot fit";
  const INT id = m_Tabs.AddTab(text);
  const std::string shown = m_Tabs.GetTabText(id).GetText();
  EXPECT_LT(shown.size(), std::string(text).size());
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  // The fitted text leaves the margin of 10 pixels free at 1280.
  EXPECT_LE(Measure(shown.c_str()).x, 100 - 10);
  // The tab is named by its whole text; tabs never take the focus.
  EXPECT_STREQ(m_Tabs.FindTab(id)->GetName().GetText(), text);
  // The mask must come out as 0, so a single one of the three focus flags is enough to fail.
  EXPECT_EQ(m_Tabs.FindTab(id)->GetFocusMode() & (GUI_FOCUS_TAB | GUI_FOCUS_CLICK | GUI_FOCUS_WHEEL), 0);
  m_Tabs.SetTabText(id, text);
  EXPECT_STREQ(m_Tabs.GetTabText(id).GetText(), text);
  EXPECT_STREQ(m_Tabs.GetTabText(99).GetText(), "");
  // A length takes that many characters.
  EXPECT_STREQ(m_Tabs.FindTab(m_Tabs.AddTab("Lobby chat", 5))->GetName().GetText(), "Lobby");
}

// A row without scroll buttons could never show a tab past its end: tabs
// that do not fit side by side share the client's width.
TEST_F(TabControlTest, WithoutScrollButtonsTabsThatDoNotFitShareTheRow) {
  Attach(false, false);
  const INT first = m_Tabs.AddTab("Room");
  const INT second = m_Tabs.AddTab("Friends");
  // Two tabs of 100 fit in 250 as they are.
  EXPECT_EQ(m_Tabs.FindTab(first)->GetObjectRect().Width(), 100);
  EXPECT_EQ(m_Tabs.FindTab(second)->GetObjectRect().left, 100);
  // A third tab of 100 would end at 300, past the client's 250, so now all three are narrowed,
  // including the two already placed.
  const INT third = m_Tabs.AddTab("A name too long for a third of the row");
  INT left = 0;
  for (INT id : {first, second, third}) {
    const SRect r = m_Tabs.FindTab(id)->GetObjectRect();
    EXPECT_EQ(r.left, left) << id;
    // Integer division gives 83, so the tabs start at 0, 83 and 166 and the last ends at 249. That
    // is why the end is checked as at most 250.
    EXPECT_EQ(r.Width(), 250 / 3) << id;
    left = r.right;
  }
  EXPECT_LE(left, 250);
  EXPECT_EQ(m_Tabs.GetScrollOffset(), 0);
  // The long text is fitted again to the narrower tab, the short ones kept.
  const std::string shown = m_Tabs.GetTabText(third).GetText();
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  EXPECT_LE(Measure(shown.c_str()).x, 250 / 3 - 10);
  EXPECT_STREQ(m_Tabs.GetTabText(first).GetText(), "Room");
  // A row with scroll buttons keeps its tabs' widths and scrolls instead.
  CTabControl scrolling;
  CGuiWindow* other = FixtureWindow("TabWindow.xml");
  scrolling.Attach(other, true, false);
  for (const char* name : {"a", "b", "c"}) scrolling.AddTab(name);
  // Ids count separately in each control, so the third tab here is 3 whatever m_Tabs has handed
  // out.
  EXPECT_EQ(scrolling.FindTab(3)->GetObjectRect().Width(), 100);
}

TEST_F(TabControlTest, TheCloseButtonRaisesCloseAndTakesItsToolTip) {
  Attach();
  m_Tabs.m_OnClose.Add(&m_CloseSink);
  Button("Close")->Click();
  EXPECT_EQ(m_nClosed, 1);
  m_Tabs.EnableCloseButton(false);
  EXPECT_TRUE(Button("Close")->IsDisabled());
  m_Tabs.SetCloseToolTip("Leave the chat");
  EXPECT_STREQ(Button("Close")->GetToolTip().GetText(), "Leave the chat");
}

TEST_F(TabControlTest, AWindowWithoutClientOrButtonsGetsAClientAndSkipsTheButtons) {
  auto* bare = new CGuiWindow("Bare", -1, SRect{0, 0, 300, 40});
  GuiGetActiveDesktop()->AddChild(bare);
  CTabControl tabs;
  tabs.Attach(bare, true, true);
  ASSERT_NE(tabs.GetClient(), nullptr);
  EXPECT_EQ(tabs.GetClient()->GetParent(), bare);
  EXPECT_EQ(tabs.GetClient()->GetObjectRect(), (SRect{0, 0, 300, 40}));
  for (int i = 0; i < 4; ++i) tabs.AddTab("Tab");
  // The created client takes the window's full 300 pixels. Four tabs make 400, so a step of 160 is
  // cut to 100.
  EXPECT_EQ(tabs.Scroll(160), 100);
  // There is no close button here; the two calls pass simply by doing no harm.
  tabs.EnableCloseButton(false);
  tabs.SetCloseToolTip("x");
}

TEST_F(TabControlTest, WithoutTheTabLayoutATabKeepsItsDefaults) {
  // Replaces the layout from SetUp with empty content, and must come before AddTab for the tab to
  // be built without it.
  m_Files.Put(TABCONTROL_TAB_LAYOUT, {});
  Attach();
  const INT id = m_Tabs.AddTab("Tab");
  ASSERT_NE(m_Tabs.FindTab(id), nullptr);
  EXPECT_EQ(m_Tabs.FindTab(id)->GetObjectRect().Width(), 100);
  EXPECT_EQ(m_Tabs.GetTabColor(id), TABCONTROL_TEXT_COLOUR);
}

}  // namespace
