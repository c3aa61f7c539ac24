// The scroll area: which bars show for a content size and mode, how the
// view narrows and the bars shorten, the ranges given to the bars, the
// wheel, positions set while a bar is hidden, and presses routed to a bar.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/controls/GuiScrollArea.h"
#include "gui/controls/tests/GuiControlFixture.h"

namespace {

using gui_control_test::GuiControlFixture;

// An owner's client rectangle with its area: 100 x 100, bars 16 thick
// (no bar pieces are loaded, so the bars' own size gives the thickness).
struct SOwner {
  SRect client{0, 0, 100, 100};
  CGuiScrollArea area{"Owner", client};
  SOwner() { area.SetRect(client); }
  void Content(DWORD width, DWORD height) {
    area.SetContentSize(width, height);
    area.UpdateScrollBars();
  }
};

SGuiMouseEvent Wheel(bool up) {
  SGuiMouseEvent event;
  (up ? event.bWheelUp : event.bWheelDown) = 1;
  return event;
}

class GuiScrollAreaTest : public GuiControlFixture {};

TEST_F(GuiScrollAreaTest, BarsAreNamedAfterTheOwnerAndPlacedAlongTheRectangle) {
  SOwner owner;
  EXPECT_STREQ(owner.area.GetHorzBar()->GetName().GetText(), "Owner::HScroll");
  EXPECT_STREQ(owner.area.GetVertBar()->GetName().GetText(), "Owner::VScroll");
  EXPECT_EQ(owner.area.GetHorzBar()->GetObjectRect(), (SRect{0, 84, 100, 100}));
  EXPECT_EQ(owner.area.GetVertBar()->GetObjectRect(), (SRect{83, 2, 99, 98}));
  EXPECT_EQ(owner.area.GetHorzMode(), GUI_SCROLLBAR_AUTO);
  const SRect bars{10, 10, 50, 50};
  owner.area.SetRect(SRect{0, 0, 60, 60}, &bars);
  EXPECT_EQ(owner.area.GetHorzBar()->GetObjectRect(), (SRect{10, 34, 50, 50}));
  EXPECT_EQ(owner.area.GetVertBar()->GetObjectRect(), (SRect{33, 12, 49, 48}));
  EXPECT_EQ(owner.client, (SRect{0, 0, 60, 60}));
}

TEST_F(GuiScrollAreaTest, AutoBarsShowExactlyWhileTheContentOverflows) {
  struct SCase {
    DWORD width, height;
    bool vert, horz;
    SRect view;
  } const cases[] = {
      {100, 100, false, false, {0, 0, 100, 100}},
      {50, 101, true, false, {0, 0, 84, 100}},
      {101, 50, false, true, {0, 0, 100, 84}},
      {200, 200, true, true, {0, 0, 84, 84}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    SOwner owner;
    owner.Content(c.width, c.height);
    EXPECT_EQ(owner.area.IsVertBarShown(), c.vert);
    EXPECT_EQ(owner.area.IsHorzBarShown(), c.horz);
    EXPECT_EQ(owner.client, c.view);
  }
}

TEST_F(GuiScrollAreaTest, ContentAsHighAsTheViewKeepsTheBarHiddenAndTheWheelStill) {
  SOwner owner;
  owner.Content(50, 100);
  EXPECT_FALSE(owner.area.IsVertBarShown());
  EXPECT_TRUE(owner.area.RouteMouse(Wheel(false)));
  EXPECT_TRUE(owner.area.RouteMouse(Wheel(true)));
  EXPECT_EQ(owner.area.GetVertPos(), 0);
}

TEST_F(GuiScrollAreaTest, TheNarrowedViewOverflowingSidewaysShowsTheOtherBarAtTheNextUpdate) {
  SOwner owner;
  owner.Content(95, 200);
  EXPECT_TRUE(owner.area.IsVertBarShown());
  EXPECT_EQ(owner.client.right, 84);
  EXPECT_FALSE(owner.area.IsHorzBarShown());
  EXPECT_EQ(owner.area.GetVertBar()->GetObjectRect().bottom, 100);
  owner.area.UpdateScrollBars();
  EXPECT_TRUE(owner.area.IsHorzBarShown());
  EXPECT_EQ(owner.client, (SRect{0, 0, 84, 84}));
  EXPECT_EQ(owner.area.GetVertBar()->GetObjectRect().bottom, 84);
  EXPECT_EQ(owner.area.GetHorzBar()->GetObjectRect().right, 84);
  // Content that fits again hides both and gives the view back.
  owner.Content(10, 10);
  EXPECT_FALSE(owner.area.IsVertBarShown());
  EXPECT_FALSE(owner.area.IsHorzBarShown());
  EXPECT_EQ(owner.client, (SRect{0, 0, 100, 100}));
}

TEST_F(GuiScrollAreaTest, BarRangesFollowTheContentAndOnBarsShowWithFittingContent) {
  SOwner owner;
  owner.Content(50, 400);
  CGuiScrollBar* vert = owner.area.GetVertBar();
  EXPECT_FLOAT_EQ(vert->GetSliderSize(), 0.25f);
  EXPECT_EQ(vert->GetMaxValue(), 300u);
  SOwner on;
  on.area.SetVertMode(GUI_SCROLLBAR_ON);
  on.area.SetHorzMode(GUI_SCROLLBAR_OFF);
  on.Content(500, 50);
  EXPECT_TRUE(on.area.IsVertBarShown());
  EXPECT_FALSE(on.area.IsHorzBarShown());
  EXPECT_FLOAT_EQ(on.area.GetVertBar()->GetSliderSize(), 1.0f);
  EXPECT_EQ(on.area.GetVertBar()->GetMaxValue(), 0u);
  EXPECT_EQ(on.client.right, 84);
}

TEST_F(GuiScrollAreaTest, TheWheelScrollsFortyPixelsWithinTheRange) {
  SOwner owner;
  owner.Content(50, 300);
  owner.area.SetVertPos(30);
  EXPECT_EQ(owner.area.GetVertPos(), 30);
  owner.area.RouteMouse(Wheel(true));
  EXPECT_EQ(owner.area.GetVertPos(), 0);
  owner.area.RouteMouse(Wheel(false));
  EXPECT_EQ(owner.area.GetVertPos(), 40);
  EXPECT_EQ(owner.area.GetVertBar()->GetValue(), 40u);
  for (int i = 0; i < 10; ++i) owner.area.RouteMouse(Wheel(false));
  EXPECT_EQ(owner.area.GetVertPos(), 200);
  owner.area.RouteMouse(Wheel(false));
  EXPECT_EQ(owner.area.GetVertPos(), 200);
  EXPECT_EQ(owner.area.GetVertBar()->GetValue(), 200u);
}

TEST_F(GuiScrollAreaTest, PositionsSetWhileTheBarIsHiddenChangeNothing) {
  SOwner owner;
  owner.Content(50, 50);
  owner.area.SetVertPos(20);
  owner.area.SetHorzPos(20);
  EXPECT_EQ(owner.area.GetVertPos(), 0);
  EXPECT_EQ(owner.area.GetHorzPos(), 0);
  // A position past the range is clamped by the bar.
  owner.Content(300, 50);
  owner.area.SetHorzPos(1000);
  EXPECT_EQ(owner.area.GetHorzPos(), 200);
}

TEST_F(GuiScrollAreaTest, ALeftPressOnAShownBarGoesToItRelativeToItsCorner) {
  SOwner owner;
  owner.Content(50, 300);
  SGuiMouseEvent press;
  press.bLeftPressed = press.bLeftHeld = 1;
  // The shown bar reaches down to the view's bottom: 2..100. Below the
  // thumb (a third of the 98 pixel track, 33): a page of 33 of the 65
  // pixels of travel is 101 of 200.
  EXPECT_EQ(owner.area.GetVertBar()->GetObjectRect(), (SRect{83, 2, 99, 100}));
  press.x = 90, press.y = 90;
  EXPECT_TRUE(owner.area.RouteMouse(press));
  EXPECT_EQ(owner.area.GetVertPos(), 101);
  // Beside the bars, and on the hidden horizontal bar: not taken.
  press.x = 40, press.y = 40;
  EXPECT_FALSE(owner.area.RouteMouse(press));
  press.x = 40, press.y = 95;
  EXPECT_FALSE(owner.area.RouteMouse(press));
  SGuiMouseEvent move;
  move.x = 90, move.y = 90, move.nDy = 3, move.bLeftHeld = 1;
  EXPECT_FALSE(owner.area.RouteMouse(move));
}

}  // namespace
