// The scroll bar and the slider: stepping, paging and dragging the thumb
// with its limits, the cancelled drag, the clamped properties, the slider's
// steps, snapping, ticks and value range, and the quads a bar draws.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/controls/GuiScrollBar.h"
#include "gui/controls/tests/GuiControlFixture.h"

namespace {

using gui_control_test::GuiControlFixture;
using gui_control_test::SQuad;

// The press bit marks the moment the button goes down and the held bit its state, so a press
// carries both. A later drag event carries the held bit alone.
SGuiMouseEvent Press(INT x, INT y) {
  SGuiMouseEvent event;
  event.x = x, event.y = y;
  event.bLeftPressed = 1, event.bLeftHeld = 1;
  return event;
}
// The position and the distance moved are given separately and must agree: from 70 to 90 along the
// bar is a dx of 20. Only the held bit is set, as a second press bit would look like a new click.
SGuiMouseEvent Move(INT x, INT y, INT dx, INT dy) {
  SGuiMouseEvent event;
  event.x = x, event.y = y, event.nDx = dx, event.nDy = dy;
  event.bLeftHeld = 1;
  return event;
}
// There is no release bit: an event with neither the pressed nor the held bit is what ends a drag.
SGuiMouseEvent Release(INT x, INT y) {
  SGuiMouseEvent event;
  event.x = x, event.y = y;
  return event;
}

// Counts the value events and keeps the last value.
struct SValueLog {
  std::vector<DWORD> values;
  INT OnValue(CGuiScrollBar*, DWORD value) {
    values.push_back(value);
    return 0;
  }
};
// The slider's own event passes the float within its bounds, while the bar's event passes the
// DWORD position, so each needs a log of its own type.
struct SSliderLog {
  std::vector<float> values;
  INT OnValue(CGuiSlider*, float value) {
    values.push_back(value);
    return 0;
  }
};

// Runs the same cases on a lying and an upright bar. Tests write coordinates as if the bar were
// horizontal, and the helpers turn them for the upright one.
class GuiScrollBarTest : public GuiControlFixture {
 protected:
  // Buttons 16 x 16, caps 3 along the bar, a grip of 8 x 12 (12 x 8 upright)
  // and 2 x 16 ticks.
  void PutPieces() {
    for (const char* o : {"hor", "ver"}) {
      const bool h = std::string(o) == "hor";
      for (int i = 1; i <= 5; ++i) {
        const std::string name = std::string("Gui\\Controls\\sld_") + o + "_00" + std::to_string(i) + ".gtex";
        // Pieces 1 and 5 are the caps, 3 is the grip, and 2 and 4 are the fills that stretch
        // between them. Only the grip is narrower across, 12 instead of 16, which lets a test tell
        // whose size gives the thickness.
        const int along = i == 3 ? 8 : (i == 1 || i == 5 ? 3 : 4);
        const int across = i == 3 ? 12 : 16;
        // The sizes swap with the direction: the grip is 8 x 12 in "hor" and 12 x 8 in "ver", a
        // cap 3 x 16 and 16 x 3.
        Picture(name.c_str(), h ? along : across, h ? across : along, 0xFF000000u + static_cast<DWORD>(i));
      }
    }
    for (const char* end : {"right", "left", "up", "down"}) {
      Picture((std::string("Gui\\Controls\\sliderend-") + end + ".gtex").c_str(), 16, 16, 0xFF404040u);
    }
    Picture("Gui\\Controls\\sld_hor_scale.gtex", 2, 16, 0xFFFF0000u);
  }
  // The pieces are put in place before a test body builds its first bar, since their sizes decide
  // the layout: without button pictures the track would not be 168 long.
  void SetUp() override {
    GuiControlFixture::SetUp();
    PutPieces();
  }
  // A bar of 200 along: a track of 168, a thumb of 42 and one value per
  // pixel of travel.
  std::unique_ptr<CGuiScrollBar> Bar(bool horizontal) {
    // 200 less two buttons of 16 leaves 168 of track. A quarter of that is the 42 long thumb, and
    // the 126 left over is the travel, equal to the maximum set below. Changing any one of these
    // breaks the pixel-for-value arithmetic of the tests.
    const SRect rect = horizontal ? SRect{0, 0, 200, 16} : SRect{0, 0, 16, 200};
    auto bar = std::make_unique<CGuiScrollBar>("Bar", rect, horizontal);
    bar->SetPropertyByName("MaxValue", 126u);
    bar->SetPropertyByName("SliderSize", 0.25);
    return bar;
  }
  // Swaps the position and the movement together. Swapping only one would make a drag along the
  // upright bar look like movement across it. The button bits stay as they are.
  static SGuiMouseEvent At(bool horizontal, SGuiMouseEvent event) {
    if (!horizontal) {
      std::swap(event.x, event.y);
      std::swap(event.nDx, event.nDy);
    }
    return event;
  }
  // Gives the thumb's near edge along the bar, so that one expected number serves both directions.
  // At value 0 it is 16, the end of the back button.
  static INT ThumbStart(const CGuiScrollBar& bar) {
    return bar.IsHorizontal() ? bar.GetThumbRect().left : bar.GetThumbRect().top;
  }
};

TEST_F(GuiScrollBarTest, LayoutPlacesButtonsAtTheEndsAndTheThumbFromTheValue) {
  for (bool horizontal : {true, false}) {
    SCOPED_TRACE(horizontal);
    auto bar = Bar(horizontal);
    EXPECT_EQ(bar->GetBackRect(), (SRect{0, 0, 16, 16}));
    EXPECT_EQ(bar->GetForwardRect(), horizontal ? (SRect{184, 0, 200, 16}) : (SRect{0, 184, 16, 200}));
    EXPECT_EQ(bar->GetTrackLength(), 168);
    EXPECT_EQ(bar->GetThumbLength(), 42);
    EXPECT_EQ(ThumbStart(*bar), 16);
    bar->SetValue(63, false);
    EXPECT_EQ(ThumbStart(*bar), 16 + 63);
    // The thickness comes from the grip's 12 across, not from the 16 of the buttons and caps.
    EXPECT_EQ(bar->GetThickness(), 12);
  }
}

TEST_F(GuiScrollBarTest, ArrowButtonsStepSixPixelsAndStopAtTheEndsWithoutAnEvent) {
  struct SCase {
    bool horizontal;
    DWORD start;
    INT pressAt;  // along the bar
    DWORD value;
    size_t events;
  } const cases[] = {
      {true, 0, 190, 6, 1},     {false, 0, 190, 6, 1},     // forward
      {true, 50, 5, 44, 1},     {false, 50, 5, 44, 1},     // back
      {true, 126, 190, 126, 0}, {false, 126, 190, 126, 0},  // at the end
      {true, 0, 5, 0, 0},       {false, 0, 5, 0, 0},       // at the start
      {true, 123, 200, 126, 1},                            // the button's far edge counts
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.horizontal) + " from " + std::to_string(c.start) + " at " + std::to_string(c.pressAt));
    auto bar = Bar(c.horizontal);
    bar->SetValue(c.start, false);
    SValueLog log;
    CGuiScrollBarEventSink sink(&log, &SValueLog::OnValue);
    bar->m_OnValueChanged.Add(&sink);
    // The position is taken after the start value is set, so the difference checked below is the
    // click's alone.
    const INT before = ThumbStart(*bar);
    EXPECT_EQ(bar->OnMouseEvent(At(c.horizontal, Press(c.pressAt, 8))), 1);
    EXPECT_EQ(bar->GetValue(), c.value);
    // With one value per pixel the thumb moves exactly as far as the value: from 123 a step of 6
    // is cut to 3 by the maximum of 126. The casts keep a step back, such as 44 - 50, negative
    // instead of wrapping as unsigned.
    EXPECT_EQ(ThumbStart(*bar) - before, static_cast<INT>(c.value) - static_cast<INT>(c.start));
    // Fatal on a mismatch, because the next check reads the first entry. A click that leaves the
    // value unchanged must log nothing.
    ASSERT_EQ(log.values.size(), c.events);
    if (c.events != 0) {
      EXPECT_EQ(log.values[0], c.value);
    }
  }
}

TEST_F(GuiScrollBarTest, ATrackClickPagesByTheThumbLengthTowardsTheClick) {
  struct SCase {
    bool horizontal;
    INT pressAt;
    DWORD value;
  } const cases[] = {
      // The thumb spans 66..108 at value 50.
      {true, 150, 92}, {false, 150, 92}, {true, 30, 8},  {false, 30, 8},
      {true, 65, 8},   {false, 65, 8},   {true, 109, 92}, {false, 109, 92},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.horizontal) + " at " + std::to_string(c.pressAt));
    auto bar = Bar(c.horizontal);
    bar->SetValue(50, false);
    bar->OnMouseEvent(At(c.horizontal, Press(c.pressAt, 8)));
    // A page is the thumb's length of 42: 50 + 42 is 92 and 50 - 42 is 8. The presses at 65 and
    // 109 lie just outside either edge of the thumb.
    EXPECT_EQ(bar->GetValue(), c.value);
    // Paging must not start a drag, so the bar does not hold the mouse afterwards.
    EXPECT_EQ(GuiGetCapture(), nullptr);
  }
  // A page past the end stops at the button.
  auto bar = Bar(true);
  bar->SetValue(110, false);
  // At 110 the thumb spans 126..168, so 180 is on the track beyond it. The page would reach 152
  // and is cut to 126, which puts the thumb at 142..184.
  bar->OnMouseEvent(Press(180, 8));
  EXPECT_EQ(bar->GetValue(), 126u);
  EXPECT_EQ(bar->GetThumbRect().right, 184);
}

TEST_F(GuiScrollBarTest, ADraggedThumbStopsAtEitherButton) {
  for (bool horizontal : {true, false}) {
    SCOPED_TRACE(horizontal);
    auto bar = Bar(horizontal);
    bar->SetValue(50, false);
    ASSERT_EQ(bar->OnMouseEvent(At(horizontal, Press(70, 8))), 1);
    // A press on the thumb (66..108 at value 50) takes the capture, which marks the drag as
    // running until the release.
    EXPECT_EQ(GuiGetCapture(), bar.get());
    bar->OnMouseEvent(At(horizontal, Move(90, 8, 20, 0)));
    EXPECT_EQ(bar->GetValue(), 70u);
    // 70 + 810 is far past the range. The value stops at 126, where the thumb's end meets the
    // forward button at 184.
    bar->OnMouseEvent(At(horizontal, Move(900, 8, 810, 0)));
    EXPECT_EQ(bar->GetValue(), 126u);
    EXPECT_EQ(ThumbStart(*bar), 184 - 42);
    // The pointer is now left of the bar altogether. 126 - 1400 must stop at 0 and not wrap, as
    // the value is unsigned.
    bar->OnMouseEvent(At(horizontal, Move(-500, 8, -1400, 0)));
    EXPECT_EQ(bar->GetValue(), 0u);
    EXPECT_EQ(ThumbStart(*bar), 16);
    // Movement across the bar does not drag.
    bar->OnMouseEvent(At(horizontal, Move(-500, 60, 0, 52)));
    EXPECT_EQ(bar->GetValue(), 0u);
    // Letting go outside the bar still ends the drag: the capture is given up and the last value
    // stays.
    bar->OnMouseEvent(At(horizontal, Release(-500, 60)));
    EXPECT_EQ(GuiGetCapture(), nullptr);
    EXPECT_EQ(bar->GetValue(), 0u);
  }
}

TEST_F(GuiScrollBarTest, ARightClickDuringADragRestoresTheStartValueAndFiresForIt) {
  for (bool horizontal : {true, false}) {
    SCOPED_TRACE(horizontal);
    auto bar = Bar(horizontal);
    bar->SetValue(50, false);
    SValueLog log;
    CGuiScrollBarEventSink sink(&log, &SValueLog::OnValue);
    bar->m_OnValueChanged.Add(&sink);
    bar->OnMouseEvent(At(horizontal, Press(70, 8)));
    bar->OnMouseEvent(At(horizontal, Move(100, 8, 30, 0)));
    // The left button is still held here, so it is the right press alone that cancels the drag.
    SGuiMouseEvent right = At(horizontal, Move(100, 8, 0, 0));
    right.bRightPressed = 1;
    bar->OnMouseEvent(right);
    EXPECT_EQ(bar->GetValue(), 50u);
    EXPECT_EQ(ThumbStart(*bar), 66);
    EXPECT_EQ(GuiGetCapture(), nullptr);
    // The drag fires for 80 and the cancel fires again for the restored 50, so a listener that
    // followed the drag is brought back too.
    EXPECT_EQ(log.values, (std::vector<DWORD>{80, 50}));
  }
}

TEST_F(GuiScrollBarTest, PropertiesAreClampedAndTheThumbIsAtLeastEightLong) {
  struct SCase {
    double size;
    float stored;
    INT thumb;
  } const cases[] = {
      {2.0, 1.0f, 168}, {1.0, 1.0f, 168}, {1.0000001, 1.0f, 168}, {0.5, 0.5f, 84},
      {0.0, 0.01f, 8},  {-3.0, 0.01f, 8}, {0.04, 0.04f, 8},       {0.05, 0.05f, 8},
      {0.06, 0.06f, 10},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.size);
    auto bar = Bar(true);
    bar->SetPropertyByName("SliderSize", c.size);
    EXPECT_FLOAT_EQ(bar->GetSliderSize(), c.stored);
    // The length is the stored share of the 168 pixel track, cut to whole pixels and never under
    // 8: 0.05 gives 8.4 and so 8, 0.06 gives 10.08 and so 10, while 0.04 gives 6.72 and is raised
    // to 8.
    EXPECT_EQ(bar->GetThumbLength(), c.thumb);
  }
  auto bar = Bar(true);
  bar->SetPropertyByName("Value", 500u);
  EXPECT_EQ(bar->GetValue(), 126u);
  bar->SetValue(127, true);
  EXPECT_EQ(bar->GetValue(), 126u);
  // A lower maximum leaves the value until its next change.
  bar->SetPropertyByName("MaxValue", 10u);
  EXPECT_EQ(bar->GetValue(), 126u);
  // The clamp works on the next assignment: 11 is over the new maximum of 10, so the stale 126
  // gives way to 10. The value is given as text here, and the limit holds for that path as well.
  bar->SetPropertyFromTextByName("Value", "11");
  EXPECT_EQ(bar->GetValue(), 10u);
}

TEST_F(GuiScrollBarTest, ABarWithoutRangeKeepsItsThumbAtTheStartAndValueZero) {
  CGuiScrollBar bar("New", SRect{0, 0, 200, 16}, true);
  EXPECT_EQ(bar.GetMaxValue(), 0u);
  EXPECT_EQ(ThumbStart(bar), 16);
  bar.SetValue(5, true);
  EXPECT_EQ(bar.GetValue(), 0u);
  // The forward button and then the track are pressed. With a maximum of 0 both must leave the
  // value at 0.
  bar.OnMouseEvent(Press(190, 8));
  bar.OnMouseEvent(Press(100, 8));
  EXPECT_EQ(bar.GetValue(), 0u);
  EXPECT_EQ(ThumbStart(bar), 16);
  // A bar shorter than its buttons.
  CGuiScrollBar tiny("Tiny", SRect{0, 0, 10, 10}, false);
  // Two buttons of 16 on a length of 10 leave a track below zero, so the press and drag that
  // follow work with no travel.
  tiny.SetPropertyByName("MaxValue", 100u);
  tiny.OnMouseEvent(Press(5, 5));
  tiny.OnMouseEvent(Move(5, 50, 0, 45));
  // The exact value is left open, only the range counts. A negative result would wrap to a huge
  // unsigned number and fail here.
  EXPECT_LE(tiny.GetValue(), 100u);
}

TEST_F(GuiScrollBarTest, OrientationReloadsThePiecesAndLaysTheBarOut) {
  auto bar = Bar(true);
  // Only the direction changes, the rectangle stays, so the bar is 16 high and both buttons land
  // on the same square until it is resized below.
  bar->SetPropertyFromTextByName("Horizontal", "no");
  EXPECT_FALSE(bar->IsHorizontal());
  EXPECT_EQ(bar->GetForwardRect(), (SRect{0, 0, 16, 16}));  // a 200 x 16 rectangle, upright
  bar->SetObjectRect(0, 0, 16, 200);
  EXPECT_EQ(bar->GetForwardRect(), (SRect{0, 184, 16, 200}));
  // The lying grip is only 8 wide, so a thickness of 12 shows that the upright pieces are in use.
  EXPECT_EQ(bar->GetThickness(), 12);
}

TEST_F(GuiScrollBarTest, DrawingPutsThePiecesAroundTheCentredGrip) {
  auto bar = Bar(true);
  bar->SetValue(50, false);
  // Forgets the calls recorded so far, so the quads read below come from this one draw.
  XxxD3DNullClearCalls();
  EXPECT_EQ(bar->Draw(), 1);
  const std::vector<SQuad> quads = Quads();
  // Caps, fills, grip, then the buttons; the thumb spans 66..108 and the
  // grip (8 wide) sits at 83..91.
  auto find = [&](const char* name) {
    CW3Texture* texture = GuiGetTextureCache()->Find(name);
    std::vector<SQuad> out;
    for (const SQuad& q : quads) {
      if (q.texture == IdOf(texture)) out.push_back(q);
    }
    return out;
  };
  ASSERT_EQ(find("Gui\\Controls\\sld_hor_003.gtex").size(), 1u);
  // The grip is centred both ways: (42 - 8) / 2 is 17 past the thumb's start at 66, and (16 - 12)
  // / 2 is 2 from the top.
  EXPECT_EQ(find("Gui\\Controls\\sld_hor_003.gtex")[0].dest, (SRect{83, 2, 91, 14}));
  EXPECT_EQ(find("Gui\\Controls\\sld_hor_001.gtex")[0].dest, (SRect{66, 0, 69, 16}));
  // The fill is 4 wide as a picture and is stretched over the 14 pixels between cap and grip. The
  // one on the other side covers 91..105 in the same way.
  EXPECT_EQ(find("Gui\\Controls\\sld_hor_002.gtex")[0].dest, (SRect{69, 0, 83, 16}));
  EXPECT_EQ(find("Gui\\Controls\\sld_hor_004.gtex")[0].dest, (SRect{91, 0, 105, 16}));
  EXPECT_EQ(find("Gui\\Controls\\sld_hor_005.gtex")[0].dest, (SRect{105, 0, 108, 16}));
  EXPECT_EQ(find("Gui\\Controls\\sliderend-right.gtex")[0].dest, (SRect{184, 0, 200, 16}));
  EXPECT_EQ(find("Gui\\Controls\\sliderend-left.gtex")[0].dest, (SRect{0, 0, 16, 16}));
  for (const SQuad& q : find("Gui\\Controls\\sld_hor_003.gtex")) EXPECT_EQ(q.colour, 0xFFFFFFFFu);
  bar->SetDisabled(true);
  XxxD3DNullClearCalls();
  bar->Draw();
  for (const SQuad& q : Quads()) {
    if (q.texture == IdOf(GuiGetTextureCache()->Find("Gui\\Controls\\sld_hor_003.gtex"))) {
      // A disabled bar is drawn in white with its alpha lowered to A8. The transparency check
      // after the loop makes sure that this fading does not stay behind in the control.
      EXPECT_EQ(q.colour, 0xA8FFFFFFu);
    }
  }
  EXPECT_EQ(bar->GetTransparency(), 255);
}

// ---- slider ----------------------------------------------------------------------

class GuiSliderTest : public GuiScrollBarTest {
 protected:
  // 206 wide: a track of 174, a natural thumb of 14 (caps 3, grip 8) and a
  // maximum of 160, so the five steps of 0..1 lie 40 apart.
  std::unique_ptr<CGuiSlider> Slider(INT steps) {
    // 206 less the two buttons is 174, less the thumb of 14 is 160. The slider works out its own
    // maximum, so none is set here.
    auto slider = std::make_unique<CGuiSlider>("Volume", SRect{0, 0, 206, 16});
    slider->SetPropertyByName("NumSteps", steps);
    return slider;
  }
};

TEST_F(GuiSliderTest, TheRangeIsOnePixelOfTravelPerValue) {
  auto slider = Slider(5);
  EXPECT_EQ(slider->GetMaxValue(), 160u);
  EXPECT_FLOAT_EQ(slider->GetSliderSize(), 14.0f / 174.0f);
  EXPECT_EQ(slider->GetThumbLength(), 14);
  EXPECT_EQ(slider->GetClassType(), GUI_CLASS_SLIDER);
  // Resizing must work the range out anew: 106 - 32 - 14 is 60.
  slider->SetObjectRect(0, 0, 106, 16);
  EXPECT_EQ(slider->GetMaxValue(), 60u);
}

TEST_F(GuiSliderTest, ReleasingBetweenTicksSnapsToTheNearerHalvesUp) {
  struct SCase {
    INT dragBy;
    DWORD value;
    float sliderValue;
  } const cases[] = {
      {0, 0, 0.0f},     {19, 0, 0.0f},    {20, 40, 0.25f},  {21, 40, 0.25f},  {59, 40, 0.25f},
      {60, 80, 0.5f},   {99, 80, 0.5f},   {100, 120, 0.75f}, {139, 120, 0.75f}, {140, 160, 1.0f},
      {500, 160, 1.0f},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.dragBy);
    auto slider = Slider(5);
    SSliderLog log;
    CGuiSliderEventSink sink(&log, &SSliderLog::OnValue);
    slider->m_OnSliderChanged.Add(&sink);
    slider->OnMouseEvent(Press(20, 8));
    // The row for 0 still reports one pixel of movement, so it is a real drag to 1 that snaps back
    // to 0. The others cross at the midpoint: 19 goes back to 0, 20 goes on to 40.
    slider->OnMouseEvent(Move(20 + c.dragBy, 8, c.dragBy == 0 ? 1 : c.dragBy, 0));
    slider->OnMouseEvent(Release(20 + c.dragBy, 8));
    EXPECT_EQ(slider->GetValue(), c.value);
    EXPECT_FLOAT_EQ(slider->GetSliderValue(), c.sliderValue);
    // A whole drag gives one slider event, at its end and with the snapped value. The moves in
    // between give none.
    ASSERT_EQ(log.values.size(), 1u);
    EXPECT_FLOAT_EQ(log.values[0], c.sliderValue);
  }
}

TEST_F(GuiSliderTest, TrackClicksAndButtonsMoveOneStep) {
  auto slider = Slider(5);
  std::vector<float> seen;
  // Right of the thumb, four times and once more at the end (where the
  // press lands on the thumb and its release keeps the value).
  for (int i = 0; i < 5; ++i) {
    // At 120 the thumb spans 136..150, so 180 is still on the track. At 160 it spans 176..190, and
    // the fifth press takes hold of it instead.
    slider->OnMouseEvent(Press(180, 8));
    slider->OnMouseEvent(Release(180, 8));
    seen.push_back(slider->GetSliderValue());
  }
  EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 1.0f}));
  seen.clear();
  for (int i = 0; i < 5; ++i) {
    slider->OnMouseEvent(Press(5, 8));  // the back button
    slider->OnMouseEvent(Release(5, 8));
    seen.push_back(slider->GetSliderValue());
  }
  EXPECT_EQ(seen, (std::vector<float>{0.75f, 0.5f, 0.25f, 0.0f, 0.0f}));
  slider->OnMouseEvent(Press(200, 8));  // the forward button
  EXPECT_EQ(slider->GetValue(), 40u);
}

TEST_F(GuiSliderTest, SetSliderValueStoresTheNearerBoundOutsideTheRange) {
  struct SCase {
    float low, high, set, stored;
    DWORD value;
  } const cases[] = {
      {0.0f, 1.0f, -1.0f, 0.0f, 0},   {0.0f, 1.0f, 2.0f, 1.0f, 160},  {0.0f, 1.0f, 0.5f, 0.5f, 80},
      {10.0f, 20.0f, 0.0f, 10.0f, 0}, {10.0f, 20.0f, 25.0f, 20.0f, 160}, {10.0f, 20.0f, 12.5f, 12.5f, 40},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.set);
    // Zero steps switch snapping off, so the stored value depends on the bounds alone.
    auto slider = Slider(0);
    slider->SetBounds(c.low, c.high);
    slider->SetSliderValue(c.set, true);
    EXPECT_FLOAT_EQ(slider->GetSliderValue(), c.stored);
    // The position is the share of the range times 160: 12.5 in 10..20 is a quarter, so 40.
    EXPECT_EQ(slider->GetValue(), c.value);
  }
  // Equal bounds: nothing to divide by.
  auto slider = Slider(5);
  slider->SetBounds(3.0f, 3.0f);
  slider->SetSliderValue(7.0f, true);
  EXPECT_EQ(slider->GetValue(), 0u);
  EXPECT_FLOAT_EQ(slider->GetSliderValue(), 3.0f);
}

TEST_F(GuiSliderTest, BelowTwoStepsItMovesAsABarAndEveryDragEndCounts) {
  for (INT steps : {0, 1}) {
    SCOPED_TRACE(steps);
    auto slider = Slider(steps);
    SValueLog values;
    SSliderLog sliders;
    CGuiScrollBarEventSink valueSink(&values, &SValueLog::OnValue);
    CGuiSliderEventSink sliderSink(&sliders, &SSliderLog::OnValue);
    slider->m_OnValueChanged.Add(&valueSink);
    slider->m_OnSliderChanged.Add(&sliderSink);
    slider->OnMouseEvent(Press(200, 8));
    EXPECT_EQ(slider->GetValue(), 6u);
    // A button press fires the bar's event but not the slider's, which waits for the end of a
    // drag.
    EXPECT_TRUE(sliders.values.empty());
    // A press and release on the thumb without moving still reports.
    slider->OnMouseEvent(Press(25, 8));
    slider->OnMouseEvent(Release(25, 8));
    EXPECT_EQ(slider->GetValue(), 6u);
    EXPECT_EQ(values.values, (std::vector<DWORD>{6, 6}));
    ASSERT_EQ(sliders.values.size(), 1u);
    // 6 of 160 is 0.0375, and the event carries it rounded to two decimals.
    EXPECT_FLOAT_EQ(sliders.values[0], 0.04f);
  }
}

TEST_F(GuiSliderTest, ASliderWithoutTravelStepsToZero) {
  // Shorter than its buttons and thumb: the maximum is 0.
  auto slider = std::make_unique<CGuiSlider>("Tiny", SRect{0, 0, 30, 16});
  slider->SetPropertyByName("NumSteps", 5);
  // 30 less two buttons is already -2 before the thumb is taken off. The maximum is held at 0, so
  // five steps lie 0 apart, and the calls below must cope with that spacing.
  EXPECT_EQ(slider->GetMaxValue(), 0u);
  slider->StepForward();
  // Called directly with a position that no drag could reach here. It too must end at 0.
  slider->DragEnded(77);
  slider->SetSliderValue(0.7f, true);
  EXPECT_EQ(slider->GetValue(), 0u);
  EXPECT_EQ(slider->CurrentStep(), 0);
  XxxD3DNullClearCalls();
  EXPECT_EQ(slider->Draw(), 1);
}

TEST_F(GuiSliderTest, TicksAreDrawnAtEvenlySpacedCentres) {
  auto slider = Slider(5);
  XxxD3DNullClearCalls();
  slider->Draw();
  std::vector<INT> centres;
  for (const SQuad& q : QuadsOf(GuiGetTextureCache()->Find("Gui\\Controls\\sld_hor_scale.gtex"))) {
    EXPECT_EQ(q.dest.Width(), 2);
    EXPECT_EQ(q.dest.top, 0);
    // A tick is 2 wide, so its centre is one pixel right of its left edge.
    centres.push_back(q.dest.left + 1);
  }
  // 16 + 14 / 2 + i x 160 / 4.
  EXPECT_EQ(centres, (std::vector<INT>{23, 63, 103, 143, 183}));
  // No ticks without steps; more steps than pixels draw one a pixel.
  slider->SetNumSteps(1);
  XxxD3DNullClearCalls();
  slider->Draw();
  EXPECT_TRUE(QuadsOf(GuiGetTextureCache()->Find("Gui\\Controls\\sld_hor_scale.gtex")).empty());
  // The largest INT. One tick for each of the 160 pixels of travel plus the one at the start makes
  // 161; a loop over the steps themselves would run about two billion times.
  slider->SetNumSteps(0x7FFFFFFF);
  XxxD3DNullClearCalls();
  slider->Draw();
  EXPECT_EQ(QuadsOf(GuiGetTextureCache()->Find("Gui\\Controls\\sld_hor_scale.gtex")).size(), 161u);
}

}  // namespace

namespace {

// Built on the plain fixture, not on the one above, so that no pieces exist except those a test
// puts in itself.
class GuiScrollBarPictureTest : public gui_control_test::GuiControlFixture {};

TEST_F(GuiScrollBarPictureTest, OnlyThePiecesFoundCountTheirSize) {
  // Only the upright grip is supplied, 10 across, and it must be there before the bar is built.
  Picture("Gui\\Controls\\sld_ver_003.gtex", 10, 6, 0xFF00FF00u);
  CGuiScrollBar bar("Bar", SRect{0, 0, 16, 100}, false);
  ASSERT_NE(bar.GetPiece(CGuiScrollBar::PIECE_GRIP), nullptr);
  EXPECT_EQ(bar.GetThickness(), 10);
  // Pieces not found count 0 wide and high.
  EXPECT_EQ(bar.GetPiece(CGuiScrollBar::PIECE_BACK), nullptr);
  // Without a picture a button has no area: the back one is empty at 0, the forward one at the
  // bar's end, 100. The track then takes up the whole length.
  EXPECT_EQ(bar.GetBackRect(), (SRect{0, 0, 0, 0}));
  EXPECT_EQ(bar.GetForwardRect(), (SRect{0, 100, 0, 100}));
  EXPECT_EQ(bar.GetTrackLength(), 100);
}

}  // namespace
