// The debug centre's pages and text elements: the tree, which element is
// visible, the line limit, and what a page that goes leaves behind.
#include <gtest/gtest.h>

#include <string>

#include "files/DebugCentre.h"

namespace {

// Checks the debug centre's page tree, element visibility and clean-up through the global control,
// which exists from SetUp to TearDown. Pages and text elements link themselves to a parent or page
// when constructed and unlink when destroyed, so the local ones are gone before the control is
// released. The tests set the switch, the shown page and the selection directly and never call
// Think.
class DebugCentreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CreateDebugCenter(), 0); }
  void TearDown() override { ReleaseDebugCenter(); }
};

TEST_F(DebugCentreTest, PagesJoinTheTreeUnderTheRootOrTheirParent) {
  CDebugNode units("Units", nullptr);
  CDebugNode moves("Moves", &units);
  EXPECT_EQ(units.GetParent(), g_pDebugControl->GetRoot());
  EXPECT_EQ(moves.GetParent(), &units);
  char path[64];
  CXxxNodeTree::GetPath(&moves, path, sizeof path);
  EXPECT_STREQ(path, "Root/Units/Moves/");
}

TEST_F(DebugCentreTest, AnElementIsVisibleOnTheShownPageWhenEnabledOrAlways) {
  CDebugNode page("Page", nullptr);
  CDebugTextElement text("Text", &page, true, 0);
  struct SCase {
    bool on;
    bool shown;
    bool enabled;
    bool always;
    bool visible;
  };
  // The first row is visible; the next three each turn off one of switch, shown page and enabled,
  // and each alone hides the text. The last row has all three off and alwaysVisible still wins.
  const SCase cases[] = {
      {true, true, true, false, true},   {false, true, true, false, false}, {true, false, true, false, false},
      {true, true, false, false, false}, {false, false, false, true, true},
  };
  for (const SCase& c : cases) {
    if (c.on)
      g_pDebugControl->SwitchOn();
    else
      g_pDebugControl->SwitchOff();
    g_pDebugControl->SetCurrentPage(c.shown ? &page : nullptr);
    text.enabled = c.enabled ? 1 : 0;
    text.alwaysVisible = c.always ? 1 : 0;
    EXPECT_EQ(text.IsVisible(), c.visible) << c.on << c.shown << c.enabled << c.always;
  }
  g_pDebugControl->SetCurrentPage(nullptr);
}

TEST_F(DebugCentreTest, TextLinesKeepTheirLimitAndOnlyEnabledTextIsCollected) {
  CDebugNode page("Page", nullptr);
  CDebugTextElement shown("Shown", &page, true, 2);
  CDebugTextElement hidden("Hidden", &page, false, 0);
  for (int i = 1; i <= 3; ++i) shown.Printf("line %d", i);
  hidden.Printf("never");
  std::string text;
  page.CollectText(text);
  EXPECT_EQ(text, "line 2\nline 3\n");
  // The lookup ignores case: "shown" finds the element named "Shown".
  EXPECT_EQ(page.FindElement("shown"), &shown);
  EXPECT_EQ(page.FindElement("Missing"), nullptr);
}

TEST_F(DebugCentreTest, APageThatGoesLeavesItsElementsWithoutOwnerAndTheRootShown) {
  CDebugTextElement* orphan = nullptr;
  {
    CDebugNode page("Page", nullptr);
    // On the heap so that it outlives the page, whose destructor has to detach it and not free it.
    orphan = new CDebugTextElement("Text", &page, true, 0);
    g_pDebugControl->SwitchOn();
    g_pDebugControl->SetSelected(&page);
    g_pDebugControl->SetCurrentPage(&page);
    EXPECT_EQ(orphan->active, 1);
  }
  EXPECT_EQ(orphan->owner, nullptr);
  EXPECT_EQ(g_pDebugControl->GetCurrentPage(), g_pDebugControl->GetRoot());
  EXPECT_EQ(g_pDebugControl->GetSelected(), g_pDebugControl->GetRoot());
  delete orphan;
  // An element that goes first leaves its page's chain.
  CDebugNode page("Page", nullptr);
  { CDebugTextElement brief("Brief", &page, true, 0); }
  EXPECT_EQ(page.GetElements().GetCount(), 0);
}

}  // namespace
