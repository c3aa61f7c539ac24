/*
 * Drives a button through its mouse, key and program entry points and checks the Clicked events,
 * the capture, the toggled state and what is drawn. Most tests use the fixture's button, 80 by 30
 * pixels and a child of the desktop, whose events land in m_Clicks through m_Sink; tests needing
 * other settings or a subclass build a local one. Mouse positions are relative to the button,
 * while drawn rectangles include its position. Several tests rely on a click's flash lasting for
 * one drawing, so the order of Click and DrawAlone matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gui/controls/GuiButton.h"
#include "gui/controls/tests/GuiControlsFixture.h"

namespace {

using gui_controls_test::GuiControlsFixture;
using gui_controls_test::Key;
using gui_controls_test::Mouse;

constexpr DWORD kSpace = 0x20;
constexpr DWORD kEnter = 0x0D;

// Counts Clicked events and the toggled state each handler saw.
struct SButtonClicks {
  // One entry per event, so its size is the click count and its values show the order of the
  // states.
  std::vector<bool> toggled;
  INT OnClicked(CGuiButton* button) {
    // Read inside the handler, which proves that the button changes its state before it raises the
    // event.
    toggled.push_back(button->IsToggled());
    return 1;
  }
  int Count() const { return static_cast<int>(toggled.size()); }
};

class GuiButtonTest : public GuiControlsFixture {
 protected:
  void SetUp() override {
    GuiControlsFixture::SetUp();
    m_pButton = new CGuiButton("OK", SRect{10, 10, 90, 40});
    // The fixture does not delete the button itself after handing it to the desktop.
    GuiGetActiveDesktop()->AddChild(m_pButton);
    m_pButton->m_Clicked.Add(&m_Sink);
  }

  CGuiButton* m_pButton = nullptr;
  SButtonClicks m_Clicks;
  CGuiButtonEventSink m_Sink{&m_Clicks, &SButtonClicks::OnClicked};
};

TEST_F(GuiButtonTest, AClickIsAPressAndAReleaseOverTheButton) {
  CGuiButton& b = *m_pButton;
  b.OnMouseEvent(Mouse(5, 5, true, true));
  EXPECT_EQ(GuiGetCapture(), &b);
  EXPECT_TRUE(b.LooksPressed());
  // Out while held: the normal look; back in: pressed again.
  b.OnMouseEvent(Mouse(81, 5, false, true));
  EXPECT_FALSE(b.LooksPressed());
  b.OnMouseEvent(Mouse(80, 30, false, true));
  EXPECT_TRUE(b.LooksPressed());
  EXPECT_EQ(m_Clicks.Count(), 0);
  // The far edges count as inside.
  b.OnMouseEvent(Mouse(80, 30, false, false));
  EXPECT_EQ(m_Clicks.Count(), 1);
  EXPECT_EQ(GuiGetCapture(), nullptr);
  // The release ends the press, yet the button still flashes: that flag keeps the pressed look for
  // the next drawing.
  EXPECT_FALSE(b.IsPressedInside());
  EXPECT_TRUE(b.IsFlashing());
}

TEST_F(GuiButtonTest, AReleaseOutsideRaisesNothingAndLeavesTheButtonNormal) {
  CGuiButton& b = *m_pButton;
  // One point just past each side: left, top, right and bottom. Each round starts with a new
  // press, which also shows that the previous release left the button usable.
  for (const SPoint out : {SPoint{-1, 5}, SPoint{5, -1}, SPoint{81, 5}, SPoint{5, 31}}) {
    // Packs both coordinates into one number for the failure message: (81, 5) is traced as 8105.
    SCOPED_TRACE(out.x * 100 + out.y);
    b.OnMouseEvent(Mouse(5, 5, true, true));
    b.OnMouseEvent(Mouse(out.x, out.y, false, false));
    EXPECT_EQ(m_Clicks.Count(), 0);
    EXPECT_EQ(GuiGetCapture(), nullptr);
    EXPECT_FALSE(b.LooksPressed());
  }
}

TEST_F(GuiButtonTest, ADoubleClickClicksAPlainButtonTwiceAndAToggleButtonOnce) {
  struct SCase {
    bool toggle;
    int clicks;
    bool toggled;
  } const cases[] = {{false, 2, false}, {true, 1, true}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.toggle);
    CGuiButton b("B", SRect{0, 0, 50, 20});
    SButtonClicks clicks;
    CGuiButtonEventSink sink(&clicks, &SButtonClicks::OnClicked);
    b.m_Clicked.Add(&sink);
    b.SetPropertyByName("ToggleButton", c.toggle);
    b.OnMouseEvent(Mouse(5, 5, true, true));
    b.OnMouseEvent(Mouse(5, 5, false, false));
    b.OnMouseEvent(Mouse(5, 5, true, true, true));
    b.OnMouseEvent(Mouse(5, 5, false, false));
    EXPECT_EQ(clicks.Count(), c.clicks);
    EXPECT_EQ(b.IsToggled(), c.toggled);
  }
}

TEST_F(GuiButtonTest, ASensitiveToggleButtonTogglesOnPressAndNeverOnRelease) {
  CGuiButton& b = *m_pButton;
  b.SetPropertyByName("ToggleButton", true);
  b.SetPropertyByName("Sensitive", true);
  EXPECT_EQ(b.OnMouseEvent(Mouse(5, 5, true, true)), 1);
  EXPECT_TRUE(b.IsToggled());
  EXPECT_FALSE(b.IsFlashing());
  // No capture is taken, because the action is finished on the press and the button need not wait
  // for a release.
  EXPECT_EQ(GuiGetCapture(), nullptr);
  b.OnMouseEvent(Mouse(5, 5, false, false));
  EXPECT_TRUE(b.IsToggled());
  EXPECT_EQ(m_Clicks.toggled, (std::vector<bool>{true}));
  b.OnMouseEvent(Mouse(5, 5, true, true));
  b.OnMouseEvent(Mouse(5, 5, false, false));
  // The second press toggles back off, and neither release adds an entry, so two full clicks leave
  // exactly two events.
  EXPECT_EQ(m_Clicks.toggled, (std::vector<bool>{true, false}));
}

TEST_F(GuiButtonTest, AToggleButtonsHandlersReadTheNewStateAndSetPressedRaisesNothing) {
  CGuiButton& b = *m_pButton;
  // Without the ToggleButton property the call has no effect; the same call succeeds further down
  // once the property is set.
  b.SetPressed(true);
  EXPECT_FALSE(b.IsToggled());
  EXPECT_FALSE(b.LooksPressed());
  b.SetPropertyByName("ToggleButton", true);
  b.Click();
  b.Click();
  EXPECT_EQ(m_Clicks.toggled, (std::vector<bool>{true, false}));
  b.SetPressed(true);
  EXPECT_TRUE(b.IsToggled());
  EXPECT_TRUE(b.LooksPressed());
  // Still the two events from Click: SetPressed changed the state without telling the handlers.
  EXPECT_EQ(m_Clicks.Count(), 2);
}

TEST_F(GuiButtonTest, SpaceAndEnterClickOncePerKeyDownAutoRepeatIncluded) {
  CGuiButton& b = *m_pButton;
  EXPECT_EQ(b.OnKeyEvent(Key(kSpace), 1), 1);
  EXPECT_EQ(b.OnKeyEvent(Key(kSpace, true), 1), 1);
  EXPECT_EQ(b.OnKeyEvent(Key(kSpace, true), 1), 1);
  EXPECT_EQ(b.OnKeyEvent(Key(kSpace), 0), 0);
  EXPECT_EQ(b.OnKeyEvent(Key(kEnter), 1), 1);
  // Three downs of the space bar, two of them repeats, and one of Enter; the key up returned 0 and
  // added nothing.
  EXPECT_EQ(m_Clicks.Count(), 4);
  for (const DWORD other : {0x1Bu, 0x41u, 0x0Au, 0x21u, 0u}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(b.OnKeyEvent(Key(other), 1), 0);
  }
  EXPECT_EQ(m_Clicks.Count(), 4);
}

TEST_F(GuiButtonTest, ADisabledOrHiddenButtonIgnoresSpaceAndEnter) {
  CGuiButton& b = *m_pButton;
  b.SetDisabled(true);
  EXPECT_EQ(b.OnKeyEvent(Key(kSpace), 1), 0);
  EXPECT_EQ(b.OnKeyEvent(Key(kEnter), 1), 0);
  // Enabled again before it is hidden, so the second pair of keys tests invisibility by itself.
  b.SetDisabled(false);
  b.SetVisible(false);
  EXPECT_EQ(b.OnKeyEvent(Key(kSpace), 1), 0);
  EXPECT_EQ(b.OnKeyEvent(Key(kEnter), 1), 0);
  EXPECT_EQ(m_Clicks.Count(), 0);
  EXPECT_FALSE(b.IsFlashing());
}

TEST_F(GuiButtonTest, EveryKeyIsSwallowedWhileTheButtonHoldsTheCapture) {
  CGuiButton& b = *m_pButton;
  b.OnMouseEvent(Mouse(5, 5, true, true));
  EXPECT_EQ(b.OnKeyEvent(Key(0x41), 1), 1);
  // Space would normally click. Here it is reported as handled but raises no event, so the
  // keyboard cannot add a click to an unfinished mouse press.
  EXPECT_EQ(b.OnKeyEvent(Key(kSpace), 1), 1);
  EXPECT_EQ(m_Clicks.Count(), 0);
}

// Keeps the record its click got.
class CRecordingButton : public CGuiButton {
 public:
  using CGuiButton::CGuiButton;
  // The Clicked sinks receive just the button, so overriding this method is how the test gets at
  // the record. The base call keeps the normal click behaviour.
  void OnClick(const SGuiMouseEvent& event) override {
    m_Records.push_back(event);
    CGuiButton::OnClick(event);
  }
  std::vector<SGuiMouseEvent> m_Records;
};

TEST_F(GuiButtonTest, TheRecordOfAKeyClickHasTheModifiersAndTheLeftPressOnly) {
  CRecordingButton b("B", SRect{0, 0, 50, 20});
  SGuiKeyEvent key = Key(kEnter, true);
  // Nine different values, so two modifiers copied to each other's places would show: bCtrl = 1
  // belongs at index 0 and bRightAlt = 9 at index 8.
  key.bCtrl = 1;
  key.bShift = 2;
  key.bAlt = 3;
  key.bLeftCtrl = 4;
  key.bLeftShift = 5;
  key.bLeftAlt = 6;
  key.bRightCtrl = 7;
  key.bRightShift = 8;
  key.bRightAlt = 9;
  // The character and key codes have no place in a mouse record; they are filled to show that the
  // other fields stay zero.
  key.chCharacter = 'x';
  key.dwWideChar = 0x1F600;
  key.wKey = 0x11C;
  ASSERT_EQ(b.OnKeyEvent(key, 1), 1);
  ASSERT_EQ(b.m_Records.size(), 1u);
  SGuiMouseEvent expected;
  for (int i = 0; i < 9; ++i) expected.abModifiers[i] = static_cast<BYTE>(i + 1);
  expected.bLeftPressed = 1;
  const SGuiMouseEvent& got = b.m_Records[0];
  for (int i = 0; i < 9; ++i) EXPECT_EQ(got.abModifiers[i], expected.abModifiers[i]) << i;
  EXPECT_EQ(got.bLeftPressed, 1);
  EXPECT_EQ(got.bWheelUp, 0);
  EXPECT_EQ(got.bWheelDown, 0);
  EXPECT_EQ(got.bDoubleClick, 0);
  EXPECT_EQ(got.bMiddlePressed, 0);
  EXPECT_EQ(got.bRightPressed, 0);
  EXPECT_EQ(got.nDx, 0);
  EXPECT_EQ(got.nDy, 0);
  EXPECT_EQ(got.x, 0);
  EXPECT_EQ(got.y, 0);
  EXPECT_EQ(got.bLeftHeld, 0);
  EXPECT_EQ(got.bMiddleHeld, 0);
  EXPECT_EQ(got.bRightHeld, 0);
  // A click by program gets the all-zero record.
  b.Click();
  ASSERT_EQ(b.m_Records.size(), 2u);
  EXPECT_EQ(b.m_Records[1].bLeftPressed, 0);
  EXPECT_EQ(b.m_Records[1].abModifiers[0], 0);
}

TEST_F(GuiButtonTest, AClickByProgramShowsThePressedLookForExactlyOneDrawing) {
  CW3Texture* icon = Icon("Gui\\Plain.tga", 10, 10);
  CGuiButton b("B", SRect{20, 30, 120, 70}, nullptr, icon);
  b.SetPropertyByName("SinkSize", 2);
  const SPoint at = b.GetLayout().iconPos;
  // The layout is relative to the button and the quads are not, so the button's corner (20, 30) is
  // added; the pressed rectangle is the same one moved by the sink size, 2, on both axes.
  const SRect normal{20 + at.x, 30 + at.y, 20 + at.x + 10, 30 + at.y + 10};
  const SRect pressed{normal.left + 2, normal.top + 2, normal.right + 2, normal.bottom + 2};
  b.Click();
  std::vector<SRect> drawn;
  for (int i = 0; i < 3; ++i) {
    DrawAlone(b);
    const auto quads = QuadsOf(icon);
    ASSERT_EQ(quads.size(), 1u);
    drawn.push_back(quads[0].dest);
  }
  EXPECT_EQ(drawn, (std::vector<SRect>{pressed, normal, normal}));
  // The sinking is applied while drawing; the stored layout does not move, so repeated clicks
  // cannot make the icon drift.
  EXPECT_EQ(b.GetLayout().iconPos, at);
}

TEST_F(GuiButtonTest, TheFrameSinksWhilePressedAndNoFrameStaysInBothLooks) {
  CGuiButton& b = *m_pButton;
  EXPECT_EQ(b.GetFrame(), GUI_FRAME_RAISED);
  b.Click();
  DrawAlone(b);
  // The frame style changes during the drawing that shows the click, and the following drawing
  // restores it.
  EXPECT_EQ(b.GetFrame(), GUI_FRAME_SUNKEN);
  DrawAlone(b);
  EXPECT_EQ(b.GetFrame(), GUI_FRAME_RAISED);

  b.SetPropertyByName("Frame", GUI_FRAME_NOFRAME);
  b.Click();
  DrawAlone(b);
  EXPECT_EQ(b.GetFrame(), GUI_FRAME_NOFRAME);
  DrawAlone(b);
  EXPECT_EQ(b.GetFrame(), GUI_FRAME_NOFRAME);
}

TEST_F(GuiButtonTest, PressedAndHighlightPicturesStandInForTheBackground) {
  CW3Texture* highlight = Icon("Gui\\High.tga", 8, 8);
  CW3Texture* pressed = Icon("Gui\\Down.tga", 8, 8);
  CGuiButton& b = *m_pButton;
  CW3Texture* normal = b.GetBackground();
  b.SetPropertyByName("HighlightBackground", highlight);
  b.SetPropertyByName("PressedBackground", pressed);
  struct SCase {
    const char* what;
    bool hovered, disabled, click;
    CW3Texture* shown;
  } const cases[] = {
      {"normal", false, false, false, normal},
      {"hovered", true, false, false, highlight},
      {"hovered and disabled", true, true, false, normal},
      {"pressed", false, false, true, pressed},
      {"pressed and hovered", true, false, true, pressed},
  };
  // Each click is used up by the drawing in its own round, so no pressed look carries over into
  // the next case. The last case shows that pressed wins over hovered.
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    b.SetDisabled(c.disabled);
    GuiSetObjectUnderMouse(c.hovered ? &b : nullptr);
    if (c.click) b.Click();
    DrawAlone(b);
    for (CW3Texture* texture : {highlight, pressed}) {
      // A picture must have been drawn exactly when it is the expected one. For the normal look
      // this means neither substitute appears.
      EXPECT_EQ(QuadsOf(texture).empty(), texture != c.shown);
    }
    // The substitutes are used for drawing alone and do not replace the stored background.
    EXPECT_EQ(b.GetBackground(), normal);
  }
  // The object under the mouse is global state, so it is cleared before the test ends.
  GuiSetObjectUnderMouse(nullptr);
}

TEST_F(GuiButtonTest, ReleaseFocusClearsThePressedAndFlashFlags) {
  CGuiButton& b = *m_pButton;
  b.OnMouseEvent(Mouse(5, 5, true, true));
  // The mouse press sets one flag and takes the capture, and the program click sets the other, so
  // both are needed before the focus is released.
  b.Click();
  ASSERT_TRUE(b.IsPressedInside());
  ASSERT_TRUE(b.IsFlashing());
  GuiSetFocus(&b);
  b.ReleaseFocus(nullptr);
  EXPECT_FALSE(b.IsPressedInside());
  EXPECT_FALSE(b.IsFlashing());
  EXPECT_FALSE(b.LooksPressed());
  EXPECT_EQ(GuiGetCapture(), nullptr);
  EXPECT_EQ(GuiGetFocus(), nullptr);
}

TEST_F(GuiButtonTest, TheButtonsDefaultsAreNotSavedAndItsTextIsCentred) {
  CGuiButton& b = *m_pButton;
  for (const char* name : {"Frame", "FrameSize", "FocusMode", "TrackMouse", "Background", "Align", "SinkSize",
                           "ToggleButton", "Sensitive"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(b.IsPropertyDefault(b.FindPropertyIndex(name)));
  }
  // The constructor's text differs from the default, so it is the one property here that does not
  // count as default.
  EXPECT_FALSE(b.IsPropertyDefault(b.FindPropertyIndex("Text")));
  EXPECT_EQ(b.GetAlign(), GUI_ALIGN_MIDDLE);
  EXPECT_EQ(b.GetFocusMode(), GUI_FOCUS_TAB | GUI_FOCUS_CLICK);
  const SPoint text = Measure("OK");
  // Half of the space left over on each axis: a text of 20 by 10 in the 80 by 30 button would
  // start at (30, 10).
  EXPECT_EQ(b.GetLayout().textPos, (SPoint{(80 - text.x) / 2, (30 - text.y) / 2}));
  EXPECT_EQ(b.GetBackground(), GuiGetControlTexture(39));
}

}  // namespace
