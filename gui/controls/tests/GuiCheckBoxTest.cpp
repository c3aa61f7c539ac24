/*
 * Drives the check box and the radio button with hand-made mouse and key events and reads back
 * their state, so no real input or window loop takes part. A recorder attached through a sink to
 * m_Clicked notes the checked state at each event, which shows both whether a click was announced
 * and that the state had already changed by then. Most controls live on the test's stack; the
 * grouping tests put theirs under panels on the active desktop, because a radio group reaches only
 * siblings with one parent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/GuiWindow.h"
#include "gui/controls/GuiCheckBox.h"
#include "gui/controls/tests/GuiControlsFixture.h"

namespace {

using gui_controls_test::GuiControlsFixture;
using gui_controls_test::Key;
using gui_controls_test::Mouse;

struct SBoxClicks {
  std::vector<bool> states;
  INT OnClicked(CGuiCheckBox* box) {
    states.push_back(box->IsChecked());
    return 0;
  }
};

class GuiCheckBoxTest : public GuiControlsFixture {
 protected:
  // The first flag marks the moment the button goes down, the second that it is held. A click
  // therefore needs both events: the press arms the box and the release flips it.
  static void ClickOn(CGuiCheckBox& box) {
    box.OnMouseEvent(Mouse(2, 2, true, true));
    box.OnMouseEvent(Mouse(2, 2, false, false));
  }
};

TEST_F(GuiCheckBoxTest, AClickFlipsACheckBoxAndRaisesClickedWithTheNewState) {
  CGuiCheckBox box("Sound", SRect{0, 0, 100, 20});
  SBoxClicks clicks;
  CGuiCheckBoxEventSink sink(&clicks, &SBoxClicks::OnClicked);
  box.m_Clicked.Add(&sink);
  EXPECT_EQ(box.OnMouseEvent(Mouse(2, 2, true, true)), 1);
  EXPECT_TRUE(box.IsPressedInside());
  // The right and bottom edges count as inside: in a 0 0 100 20 box the point (100, 20) still
  // completes the click, while x 101 or y 21 falls outside.
  EXPECT_EQ(box.OnMouseEvent(Mouse(100, 20, false, false)), 1);
  ClickOn(box);
  EXPECT_EQ(clicks.states, (std::vector<bool>{true, false}));
  EXPECT_EQ(GuiGetCapture(), nullptr);
  EXPECT_FALSE(box.IsPressedInside());
}

TEST_F(GuiCheckBoxTest, PressMoveOffAndReleaseChangesNothing) {
  for (const bool radio : {false, true}) {
    SCOPED_TRACE(radio);
    CGuiCheckBox box("Box", SRect{0, 0, 100, 20});
    CGuiRadioButton button("Radio", SRect{0, 0, 100, 20});
    // Binds to the base class part of whichever object is chosen without copying it, so the radio
    // button keeps its own overrides.
    CGuiCheckBox& b = radio ? button : box;
    SBoxClicks clicks;
    CGuiCheckBoxEventSink sink(&clicks, &SBoxClicks::OnClicked);
    b.m_Clicked.Add(&sink);
    b.OnMouseEvent(Mouse(2, 2, true, true));
    // The button is still held, yet leaving the rectangle already drops the pressed look. The
    // release then comes at y 21, one pixel below the box, and must neither flip the state nor
    // raise the event.
    b.OnMouseEvent(Mouse(101, 2, false, true));
    EXPECT_FALSE(b.IsPressedInside());
    b.OnMouseEvent(Mouse(2, 21, false, false));
    EXPECT_FALSE(b.IsChecked());
    EXPECT_TRUE(clicks.states.empty());
    EXPECT_EQ(GuiGetCapture(), nullptr);
  }
}

TEST_F(GuiCheckBoxTest, WithoutThePressEventsAreTakenAndIgnored) {
  CGuiCheckBox box("Box", SRect{0, 0, 100, 20});
  // A release with no press before it returns 1, so it is consumed, but the state stays as it was.
  EXPECT_EQ(box.OnMouseEvent(Mouse(2, 2, false, false)), 1);
  EXPECT_FALSE(box.IsChecked());
  EXPECT_FALSE(box.IsPressedInside());
}

TEST_F(GuiCheckBoxTest, ClickingACheckedRadioButtonKeepsItCheckedAndRaisesClickedAgain) {
  CGuiRadioButton radio("Easy", SRect{0, 0, 100, 20}, nullptr, true, 1);
  SBoxClicks clicks;
  CGuiCheckBoxEventSink sink(&clicks, &SBoxClicks::OnClicked);
  radio.m_Clicked.Add(&sink);
  ClickOn(radio);
  ClickOn(radio);
  EXPECT_TRUE(radio.IsChecked());
  // Two entries although the state never changed: a radio button announces each click, unlike
  // Check and Uncheck, which stay silent when nothing changes.
  EXPECT_EQ(clicks.states, (std::vector<bool>{true, true}));
}

TEST_F(GuiCheckBoxTest, CheckingARadioButtonUnchecksItsGroupUnderTheSameParentOnly) {
  CGuiWindow* panel = new CGuiWindow("Panel", -1, SRect{0, 0, 300, 200});
  CGuiWindow* other = new CGuiWindow("Other", -1, SRect{0, 0, 300, 200});
  GuiGetActiveDesktop()->AddChild(panel);
  GuiGetActiveDesktop()->AddChild(other);
  // Only a and b share both the parent and group 2. c differs by group, d by parent, and the check
  // box has no group at all, so checking a may clear b and nothing else.
  auto* a = new CGuiRadioButton("A", SRect{0, 0, 80, 20}, nullptr, false, 2);
  auto* b = new CGuiRadioButton("B", SRect{0, 20, 80, 40}, nullptr, true, 2);
  auto* c = new CGuiRadioButton("C", SRect{0, 40, 80, 60}, nullptr, true, 3);
  auto* d = new CGuiRadioButton("D", SRect{0, 0, 80, 20}, nullptr, true, 2);
  auto* box = new CGuiCheckBox("E", SRect{0, 60, 80, 80}, nullptr, true);
  panel->AddChild(a);
  panel->AddChild(b);
  panel->AddChild(c);
  panel->AddChild(box);
  other->AddChild(d);
  SBoxClicks clicks;
  std::vector<CGuiCheckBoxEventSink*> sinks;
  // a gets no sink, so anything recorded by a->SetChecked(true) would come from a button changed
  // as a side effect. The list must stay empty even though b loses its check.
  for (CGuiCheckBox* each : std::vector<CGuiCheckBox*>{b, c, d, box}) {
    sinks.push_back(new CGuiCheckBoxEventSink(&clicks, &SBoxClicks::OnClicked));
    each->m_Clicked.Add(sinks.back());
  }
  a->SetChecked(true);
  EXPECT_TRUE(a->IsChecked());
  EXPECT_FALSE(b->IsChecked());
  EXPECT_TRUE(c->IsChecked());
  EXPECT_TRUE(d->IsChecked());
  EXPECT_TRUE(box->IsChecked());
  EXPECT_TRUE(clicks.states.empty());
  // A click does the same.
  ClickOn(*b);
  EXPECT_FALSE(a->IsChecked());
  EXPECT_TRUE(b->IsChecked());
  EXPECT_EQ(clicks.states, (std::vector<bool>{true}));
  // Unchecking one leaves the others.
  b->SetChecked(false);
  EXPECT_FALSE(a->IsChecked());
  EXPECT_TRUE(c->IsChecked());
  for (CGuiCheckBoxEventSink* sink : sinks) delete sink;
}

TEST_F(GuiCheckBoxTest, ARadioButtonWithoutAGroupNeverUnchecksOthers) {
  CGuiWindow* panel = new CGuiWindow("Panel", -1, SRect{0, 0, 300, 200});
  GuiGetActiveDesktop()->AddChild(panel);
  // Group -1 means no group, so two such siblings may be checked at the same time.
  auto* a = new CGuiRadioButton("A", SRect{0, 0, 80, 20}, nullptr, true, -1);
  auto* b = new CGuiRadioButton("B", SRect{0, 20, 80, 40}, nullptr, false, -1);
  panel->AddChild(a);
  panel->AddChild(b);
  ClickOn(*b);
  EXPECT_TRUE(a->IsChecked());
  EXPECT_TRUE(b->IsChecked());
  // Through the property store as a layout sets it.
  b->SetPropertyFromTextByName("Checked", "no");
  a->SetPropertyFromTextByName("Checked", "yes");
  EXPECT_TRUE(a->IsChecked());
  EXPECT_FALSE(b->IsChecked());
}

TEST_F(GuiCheckBoxTest, CheckAndUncheckRaiseOnlyWhenTheStateChangesAndSetCheckedNever) {
  CGuiCheckBox box("Box", SRect{0, 0, 100, 20});
  SBoxClicks clicks;
  CGuiCheckBoxEventSink sink(&clicks, &SBoxClicks::OnClicked);
  box.m_Clicked.Add(&sink);
  // Already unchecked, so nothing is raised. Of the six calls here, the first Check and the second
  // Uncheck alone are recorded, giving true, false.
  box.Uncheck();
  box.Check();
  box.Check();
  box.Uncheck();
  box.SetChecked(true);
  box.SetChecked(false);
  EXPECT_EQ(clicks.states, (std::vector<bool>{true, false}));
}

TEST_F(GuiCheckBoxTest, SpaceAndEnterDoNothing) {
  CGuiCheckBox box("Box", SRect{0, 0, 100, 20});
  CGuiRadioButton radio("Radio", SRect{0, 0, 100, 20});
  for (CGuiCheckBox* b : {static_cast<CGuiCheckBox*>(&box), static_cast<CGuiCheckBox*>(&radio)}) {
    for (const DWORD key : {0x20u, 0x0Du}) {
      EXPECT_EQ(b->OnKeyEvent(Key(key), 1), 0);
      EXPECT_EQ(b->OnKeyEvent(Key(key), 0), 0);
    }
    EXPECT_FALSE(b->IsChecked());
    EXPECT_EQ(b->GetFocusMode(), GUI_FOCUS_NOFOCUS);
  }
}

TEST_F(GuiCheckBoxTest, TheIconShowsTheStatesImage) {
  // The pressed image needs a checked control: pressed but unchecked still shows the off image.
  // The check box takes the RIGHT images and the radio button the LEFT ones.
  struct SCase {
    bool radio, checked, pressed;
    INT slot;
  } const cases[] = {
      {false, false, false, GUI_CHECK_RIGHT_OFF}, {false, true, false, GUI_CHECK_RIGHT_ON},
      {false, true, true, GUI_CHECK_RIGHT_PRESSED}, {false, false, true, GUI_CHECK_RIGHT_OFF},
      {true, false, false, GUI_CHECK_LEFT_OFF},   {true, true, false, GUI_CHECK_LEFT_ON},
      {true, true, true, GUI_CHECK_LEFT_PRESSED},  {true, false, true, GUI_CHECK_LEFT_OFF},
  };
  for (const SCase& c : cases) {
    // Pressed and unpressed unchecked cases share a slot, so the last digit tells them apart in a
    // failure message.
    SCOPED_TRACE(c.slot * 10 + c.pressed);
    CGuiCheckBox box("Box", SRect{0, 0, 100, 20});
    CGuiRadioButton radio("Radio", SRect{0, 0, 100, 20});
    CGuiCheckBox& b = c.radio ? radio : box;
    EXPECT_EQ(b.GetIcon(), GuiGetControlTexture(c.radio ? GUI_CHECK_LEFT_OFF : GUI_CHECK_RIGHT_OFF));
    b.SetChecked(c.checked);
    if (c.pressed) b.OnMouseEvent(Mouse(2, 2, true, true));
    DrawAlone(b);
    EXPECT_EQ(b.GetIcon(), GuiGetControlTexture(c.slot));
    EXPECT_EQ(b.GetStateImage(), GuiGetControlTexture(c.slot));
    // A pressed case never gets its release, so the capture is cleared by hand before the controls
    // on the stack are destroyed.
    GuiSetCapture(nullptr, false);
  }
}

TEST_F(GuiCheckBoxTest, ConstructionDefaults) {
  CGuiCheckBox box("Sound", SRect{0, 0, 100, 20}, nullptr, true);
  CGuiRadioButton radio("Fast", SRect{0, 0, 100, 40}, nullptr, false, 4);
  EXPECT_EQ(box.GetClassType(), GUI_CLASS_CHECKBOX);
  EXPECT_EQ(radio.GetClassType(), GUI_CLASS_RADIOBUTTON);
  EXPECT_TRUE(box.IsChecked());
  EXPECT_EQ(radio.GetGroup(), 4);
  EXPECT_STREQ(box.PropertyToTextByName("FontColor").GetText(), radio.PropertyToTextByName("FontColor").GetText());
  EXPECT_EQ(box.GetFontColor(), 0xFFE6D084u);
  EXPECT_EQ(box.GetFrame(), GUI_FRAME_NOFRAME);
  EXPECT_EQ(box.GetBackground(), nullptr);
  EXPECT_EQ(box.GetAlign(), GUI_ALIGN_TOPLEFT);
  // The radio button's align ends as IconOnLeft: content at the top-left.
  EXPECT_EQ(radio.GetAlign(), GUI_ALIGN_ICONONLEFT);
  EXPECT_EQ(radio.GetLayout().eIconPlacement, GUI_ALIGN_ICONONLEFT);
  // Top-left whatever the rectangle.
  CGuiRadioButton larger("Fast", SRect{0, 0, 600, 300}, nullptr, false, 4);
  EXPECT_EQ(radio.GetLayout().iconPos, larger.GetLayout().iconPos);
  EXPECT_EQ(radio.GetLayout().textPos, larger.GetLayout().textPos);
  for (const char* name : {"Checked", "GroupID", "Align", "FontColor", "Frame", "Icon"}) {
    SCOPED_TRACE(name);
    // Values passed to the constructor count as defaults: group 4 and the box's initial check are
    // both reported as unchanged.
    EXPECT_TRUE(radio.IsPropertyDefault(radio.FindPropertyIndex(name)));
    if (std::string(name) != "GroupID") EXPECT_TRUE(box.IsPropertyDefault(box.FindPropertyIndex(name)));
  }
}

}  // namespace
