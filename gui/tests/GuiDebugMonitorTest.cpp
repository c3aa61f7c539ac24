// The debug monitor's lines as labels of the desktop: how a line's label is
// made, raised, hidden, coloured and taken away, on the recording backend.
#include <gtest/gtest.h>

#include <string>

#include "files/DebugMonitor.h"
#include "gui/GuiDebugMonitor.h"
#include "gui/GuiDesktop.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/tests/GuiControlFixture.h"

namespace {

class GuiDebugMonitorTest : public gui_control_test::GuiControlFixture {
 protected:
  void SetUp() override {
    GuiControlFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(CreateDebugMonitor(), 0u);
    view = GuiGetDebugMonitorView();
    ASSERT_NE(view, nullptr);
    desktop = GuiGetActiveDesktop();
    ASSERT_NE(desktop, nullptr);
  }
  void TearDown() override {
    ReleaseDebugMonitor();
    GuiControlFixture::TearDown();
  }
  bool OnDesktop(const CGuiObject* object) const {
    for (INT i = 0; i < desktop->GetChildCount(); ++i)
      if (desktop->GetChildAt(i) == object) return true;
    return false;
  }

  CGuiDebugMonitorView* view = nullptr;
  CGuiDesktop* desktop = nullptr;
};

TEST_F(GuiDebugMonitorTest, ALineIsAWhiteTransparentLabelOnTopOfTheDesktop) {
  const int line = g_pDebugMonitor->CreateLine(40, 30, 200, 50);
  ASSERT_EQ(line, 1);
  CGuiLabel* label = view->GetLabel(line);
  ASSERT_NE(label, nullptr);
  EXPECT_STREQ(label->GetName().GetText(), "1");
  EXPECT_EQ(label->GetParent(), desktop);
  const SRect rect = label->GetObjectRect();
  EXPECT_EQ(rect.left, 40);
  EXPECT_EQ(rect.top, 30);
  EXPECT_EQ(rect.right, 240);
  EXPECT_EQ(rect.bottom, 80);
  EXPECT_EQ(label->GetFontColor(), 0xFFFFFFFFu);
  EXPECT_EQ(label->GetFocusMode(), GUI_FOCUS_TRANSPARENT);
  EXPECT_TRUE(label->IsAlwaysOnTop());
  EXPECT_STREQ(label->PropertyToTextByName("LineSpace").GetText(), "-8");
  EXPECT_TRUE(label->IsVisible());
  EXPECT_STREQ(label->GetText().GetText(), "");
}

TEST_F(GuiDebugMonitorTest, PrintsRaiseShowAndHideTheLabel) {
  const int line = g_pDebugMonitor->CreateLine(0, 0, 100, 20);
  CGuiLabel* label = view->GetLabel(line);
  ASSERT_NE(label, nullptr);
  // A later always-on-top sibling lies above until the next print.
  auto* other = new CGuiLabel("Other", SRect{0, 0, 50, 50});
  desktop->AddChild(other);
  other->SetAlwaysOnTop(true);
  desktop->BringChildToTop(other);
  ASSERT_EQ(desktop->GetChildAt(0), other);
  struct SCase {
    const char* text;
    bool visible;
    const char* shown;
    bool onTop;
  };
  const SCase cases[] = {{"hp %d", true, "hp 5", true}, {"", false, "hp 5", false}, {nullptr, false, "hp 5", false},
                         {"again", true, "again", true}};
  for (const SCase& c : cases) {
    desktop->BringChildToTop(other);
    if (c.text == nullptr)
      EXPECT_EQ(g_pDebugMonitor->PrintLine(line, nullptr), 0u);
    else
      EXPECT_EQ(g_pDebugMonitor->PrintLine(line, c.text, 5), 0u);
    EXPECT_EQ(label->IsVisible(), c.visible) << (c.text != nullptr ? c.text : "(null)");
    EXPECT_STREQ(label->GetText().GetText(), c.shown);
    EXPECT_EQ(desktop->GetChildAt(0) == label, c.onTop) << (c.text != nullptr ? c.text : "(null)");
  }
  // A bad print changes nothing on screen.
  EXPECT_EQ(g_pDebugMonitor->PrintLine(line + 1, "x"), 0x80004005u);
  delete desktop->RemoveChild(other);
}

// Lines made on the start-up desktop show on whichever desktop is active:
// the menus' and the game's are others.
TEST_F(GuiDebugMonitorTest, TheLinesMoveToTheDesktopThatBecomesActive) {
  const int first = g_pDebugMonitor->CreateLine(0, 0, 100, 20);
  const int second = g_pDebugMonitor->CreateLine(0, 30, 100, 20);
  CGuiDesktop* start = desktop;
  CGuiDesktop* game = GuiCreateDesktop("Game");  // made active
  ASSERT_NE(game, nullptr);
  ASSERT_EQ(GuiGetActiveDesktop(), game);
  for (int line : {first, second}) {
    EXPECT_EQ(view->GetLabel(line)->GetParent(), game) << line;
    EXPECT_FALSE(OnDesktop(view->GetLabel(line))) << line;
  }
  GuiActivateDesktop(start->GetName().GetText());
  EXPECT_EQ(view->GetLabel(first)->GetParent(), start);
  EXPECT_EQ(game->GetChildCount(), 0);
  // On the desktop they come to, they lie above its own top object.
  auto* panel = new CGuiLabel("Panel", SRect{0, 0, 50, 50});
  game->AddChild(panel);
  panel->SetAlwaysOnTop(true);
  game->BringChildToTop(panel);
  GuiActivateDesktop("Game");
  EXPECT_EQ(game->GetChildCount(), 3);
  EXPECT_NE(game->GetChildAt(0), panel);
  EXPECT_EQ(game->GetChildAt(2), panel);
  GuiActivateDesktop(start->GetName().GetText());
  EXPECT_EQ(game->GetChildCount(), 1);
  // A line made now sits on the active desktop and moves the same way.
  GuiActivateDesktop("Game");
  const int third = g_pDebugMonitor->CreateLine(0, 60, 100, 20);
  EXPECT_EQ(view->GetLabel(third)->GetParent(), game);
  GuiActivateDesktop(start->GetName().GetText());
  EXPECT_EQ(view->GetLabel(third)->GetParent(), start);
  // A screen emptied with the lines on it takes their labels; the next
  // print of a line makes it a new one with the line's text.
  ASSERT_EQ(g_pDebugMonitor->PrintLine(first, "kept"), 0u);
  while (start->GetChildCount() > 0) delete start->GetChildAt(0);
  EXPECT_EQ(view->GetLabel(first), nullptr);
  EXPECT_EQ(view->GetLabel(third), nullptr);
  ASSERT_EQ(g_pDebugMonitor->PrintLine(third, "again"), 0u);
  ASSERT_NE(view->GetLabel(third), nullptr);
  EXPECT_TRUE(OnDesktop(view->GetLabel(third)));
  EXPECT_STREQ(view->GetLabel(third)->GetText().GetText(), "again");
  EXPECT_EQ(view->GetLabel(first), nullptr);
}

TEST_F(GuiDebugMonitorTest, ColourFontAndDeletionReachTheLabels) {
  const int line = g_pDebugMonitor->CreateLine(0, 0, 100, 20);
  CGuiLabel* label = view->GetLabel(line);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(g_pDebugMonitor->SetLineColor(line, 0xFFFF0000u), 0xFFFF0000u);
  EXPECT_EQ(label->GetFontColor(), 0xFFFF0000u);
  // A free line: the colour is answered and nothing changes.
  EXPECT_EQ(g_pDebugMonitor->SetLineColor(9, 0xFF00FF00u), 0xFF00FF00u);
  g_pDebugMonitor->SetFont(nullptr);
  EXPECT_EQ(g_pDebugMonitor->GetFont(), nullptr);
  g_pDebugMonitor->DeleteLine(line);
  EXPECT_EQ(view->GetLabel(line), nullptr);
  EXPECT_FALSE(OnDesktop(label));
  // The next line made takes the number and a new label.
  EXPECT_EQ(g_pDebugMonitor->CreateLine(1, 1, 5, 5), line);
  ASSERT_NE(view->GetLabel(line), nullptr);
  EXPECT_TRUE(OnDesktop(view->GetLabel(line)));
  // Lines made before the GUI get labels when it attaches.
  GuiDetachDebugMonitor();
  EXPECT_EQ(desktop->GetChildCount(), 0);
  EXPECT_EQ(g_pDebugMonitor->PrintLine(line, "kept"), 0u);
  GuiAttachDebugMonitor();
  view = GuiGetDebugMonitorView();
  ASSERT_NE(view->GetLabel(line), nullptr);
  EXPECT_STREQ(view->GetLabel(line)->GetText().GetText(), "kept");
  ReleaseDebugMonitor();
  EXPECT_EQ(desktop->GetChildCount(), 0);
}

}  // namespace
