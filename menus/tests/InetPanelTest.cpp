// The online screens' container panel: a hit only over a visible child
// that is not mouse-transparent.
#include <gtest/gtest.h>

#include "gui/Gui.h"
#include "gui/GuiPropertyKinds.h"
#include "gui/controls/GuiButton.h"
#include "menus/InetPanel.h"
#include "menus/tests/MenuTestSupport.h"
#include "platform/d3d9/D3D9Null.h"

namespace {

using InetPanelTest = menus_test::MenuFixture;

TEST_F(InetPanelTest, OnlyAVisibleNonTransparentChildIsAHit) {
  auto* panel = new CInetPanel("ButtonPanelXYZ", 11, SRect{100, 100, 500, 400});
  GuiGetActiveDesktop()->AddChild(panel);
  EXPECT_STREQ(panel->GetName().GetText(), "ButtonPanel");
  // No children: no hit anywhere.
  for (const SPoint p : {SPoint{0, 0}, SPoint{200, 150}, SPoint{399, 299}}) EXPECT_FALSE(panel->HitTest(p));
  auto* button = new CGuiButton("Join", SRect{10, 10, 110, 50});
  panel->AddChild(button);
  auto* frame = new CGuiWindow("Group", 5, SRect{200, 100, 300, 200});
  panel->AddChild(frame);
  struct SCase {
    SPoint point;
    bool hit;
  } cases[] = {{{20, 20}, true}, {{110, 50}, true}, {{111, 50}, false}, {{5, 5}, false},
               // The group draws nothing of its own: its rectangle still hits.
               {{250, 150}, true}, {{350, 250}, false}};
  // The points in the children's space (the panel's client area).
  const SRect client = panel->GetClientRect();
  auto own = [&](SPoint p) { return SPoint{p.x + client.left, p.y + client.top}; };
  for (const SCase& c : cases) EXPECT_EQ(panel->HitTest(own(c.point)), c.hit) << c.point.x << "," << c.point.y;
  button->SetVisible(false);
  EXPECT_FALSE(panel->HitTest(own(SPoint{20, 20})));
  button->SetVisible(true);
  button->SetPropertyByName("FocusMode", static_cast<INT>(GUI_FOCUS_TRANSPARENT));
  EXPECT_FALSE(panel->HitTest(own(SPoint{20, 20})));
  EXPECT_TRUE(panel->HitTest(own(SPoint{250, 150})));
}

// No title bar, frame or background: an empty panel adds no draw to the
// frame, and its children stand at its corner.
TEST_F(InetPanelTest, ThePanelDrawsNothingOfItsOwn) {
  auto* panel = new CInetPanel("ButtonPanel_CreateGame", -1, SRect{0, 0, 1280, 1024});
  GuiGetActiveDesktop()->AddChild(panel);
  EXPECT_EQ(panel->GetClientRect().left, 0);
  EXPECT_EQ(panel->GetClientRect().top, 0);
  const auto drawsOfAFrame = [] {
    XxxD3DNullClearCalls();
    GuiRenderFrame();
    return XxxD3DNullDraws().size();
  };
  panel->SetVisible(false);
  const std::size_t without = drawsOfAFrame();
  panel->SetVisible(true);
  EXPECT_EQ(drawsOfAFrame(), without);
  delete panel;
}

}  // namespace
