// The range slider: normalising, the setters, drags of the thumbs and the
// bar, keys, the wheel and the spin buttons.
#include <gtest/gtest.h>

#include "editor/controls/RangeSlider.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Windows.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32WindowClass.h"

namespace {

// Drives the slider with synthetic mouse, key, wheel and spin-button input and checks where its
// low and high ends settle. The value tests use a slider without a window; the others make one as
// a child of the fixture's parent, with this function as its listener. The listener adds one to
// the fixture's counter, so a test can tell a change made by the user from a quiet one made by a
// setter. The last test compares the painted picture with an expected one, pixel by pixel.
void CountRangeSliderCall(CVrnRangeSlider*, void* context) { ++*static_cast<int*>(context); }

class RangeSliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                  nullptr));
  }
  void TearDown() override {
    // The child goes before its parent. The handle is null when a test never got as far as
    // creating the slider.
    if (m_slider.GetSafeHwnd() != nullptr) m_slider.DestroyWindow();
    m_parent.DestroyWindow();
    XxxMfcFreeTemporaryObjects();
  }
  // Range and span go in before the values, because SetValues fits the values to both. A failed
  // ASSERT here returns from this helper only; the calling test goes on.
  void MakeSlider(int minimum, int maximum, int span, int low, int high) {
    ASSERT_TRUE(m_slider.CreateEx(0, kRangeSliderClassName, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &m_parent,
                                  30));
    m_slider.SetRange(minimum, maximum);
    m_slider.SetMinSpan(span);
    m_slider.SetValues(low, high);
    // Attached last, so the count starts at zero once the slider is set up.
    m_slider.AddListener(CountRangeSliderCall, &m_calls);
  }
  CWnd m_parent;
  CVrnRangeSliderWithSpinButtons m_slider;
  int m_calls = 0;
};

// The rules the table covers: reversed ends are swapped, ends outside the range are clamped, and a
// pair that is too narrow gets its high end raised to low + 10. When that would pass 100 the pair
// falls back to 0..10: 90 still fits exactly (90 + 10 = 100), 91 does not. 200 and 300 both clamp
// to 100, which leaves no room either.
TEST(RangeSliderValuesTest, NormalisingKeepsOrderLimitsAndTheSpan) {
  struct SCase {
    int low;
    int high;
    int expectLow;
    int expectHigh;
  };
  // Range 0..100 with a span of 10.
  const SCase cases[] = {
      {95, 96, 0, 10},  // no room above 95: back to the minimum
      {20, 25, 20, 30}, {30, 20, 20, 30}, {-5, 50, 0, 50}, {40, 200, 40, 100},
      {90, 100, 90, 100}, {91, 100, 0, 10}, {200, 300, 0, 10}, {50, 50, 50, 60},
  };
  for (const SCase& c : cases) {
    // A fresh slider for each case, so no result depends on the values the case before it left
    // behind.
    CVrnRangeSlider slider;
    slider.SetRange(0, 100);
    slider.SetMinSpan(10);
    slider.SetValues(c.low, c.high);
    EXPECT_EQ(slider.GetLow(), c.expectLow) << c.low << " " << c.high;
    EXPECT_EQ(slider.GetHigh(), c.expectHigh) << c.low << " " << c.high;
  }
}

TEST(RangeSliderValuesTest, ARangeGivenInReverseIsStoredInOrder) {
  CVrnRangeSlider slider;
  slider.SetRange(50, 10);
  EXPECT_EQ(slider.GetMinimum(), 10);
  EXPECT_EQ(slider.GetMaximum(), 50);
  // A new minimum of 70 lies above the maximum of 50, so the two trade places: 50..70.
  slider.SetMinimum(70);
  EXPECT_EQ(slider.GetMinimum(), 50);
  EXPECT_EQ(slider.GetMaximum(), 70);
  // A negative span counts as zero.
  slider.SetMinSpan(-3);
  EXPECT_EQ(slider.GetMinSpan(), 0);
}

TEST_F(RangeSliderTest, TheSettersCallNoListener) {
  MakeSlider(0, 100, 10, 20, 40);
  m_slider.SetRange(0, 90);
  m_slider.SetMinSpan(5);
  m_slider.SetLow(3);
  m_slider.SetHigh(80);
  m_slider.SetValues(1, 2);
  EXPECT_EQ(m_calls, 0);
  EXPECT_EQ(m_slider.GetLow(), 1);
  // 2 is closer to 1 than the span of 5 allows, so the high end rises to 1 + 5 = 6.
  EXPECT_EQ(m_slider.GetHigh(), 6);
}

TEST_F(RangeSliderTest, DraggingTheBarAgainstTheMaximumKeepsItsWidth) {
  MakeSlider(0, 100, 10, 40, 60);
  CRect low;
  CRect bar;
  CRect high;
  // GetParts gives the client rectangles of the two thumbs and the bar between them, so the test
  // can press on a part without knowing the system's arrow width.
  m_slider.GetParts(&low, &bar, &high);
  ASSERT_LT(bar.left, bar.right);
  const int y = 10;
  // The middle of the bar, clear of both thumbs.
  const int x = (bar.left + bar.right) / 2;
  XxxTestMouseDown(m_slider.GetSafeHwnd(), x, y);
  EXPECT_EQ(m_slider.GetDragMode(), 2);
  XxxTestMouseMove(m_slider.GetSafeHwnd(), x + 10, y);
  // How far ten pixels move the values depends on the arrow width, so just the direction and the
  // unchanged width of 20 are checked.
  EXPECT_GT(m_slider.GetLow(), 40);
  EXPECT_EQ(m_slider.GetHigh() - m_slider.GetLow(), 20);
  XxxTestMouseMove(m_slider.GetSafeHwnd(), x + 300, y);
  EXPECT_EQ(m_slider.GetHigh(), 100);
  // The high end stops at 100 and the low end keeps the bar's width below it: 100 - 20 = 80.
  // Pulling further must not squeeze the bar.
  EXPECT_EQ(m_slider.GetLow(), 80);
  XxxTestMouseMove(m_slider.GetSafeHwnd(), x + 400, y);
  EXPECT_EQ(m_slider.GetHigh(), 100);
  EXPECT_EQ(m_slider.GetLow(), 80);
  XxxTestMouseUp(m_slider.GetSafeHwnd(), x + 400, y);
  EXPECT_EQ(m_slider.GetDragMode(), 0);
  // One call for the first move and one for the move to the end. Whether a move that changes
  // nothing calls the listener is left open.
  EXPECT_GE(m_calls, 2);
}

TEST_F(RangeSliderTest, TheLowThumbStopsTheSpanBelowTheHighEnd) {
  MakeSlider(0, 100, 10, 20, 40);
  CRect low;
  CRect bar;
  CRect high;
  m_slider.GetParts(&low, &bar, &high);
  // One pixel inside the thumb's left edge, so the press lands on the thumb and not on the bar.
  XxxTestMouseDown(m_slider.GetSafeHwnd(), low.left + 1, 10);
  EXPECT_EQ(m_slider.GetDragMode(), 1);
  XxxTestMouseMove(m_slider.GetSafeHwnd(), low.left + 80, 10);
  // The pull would carry the low end past 40, but it stops at 40 - 10 = 30 and does not push the
  // high end along.
  EXPECT_EQ(m_slider.GetLow(), 30);
  EXPECT_EQ(m_slider.GetHigh(), 40);
  XxxTestMouseUp(m_slider.GetSafeHwnd(), low.left + 80, 10);
}

TEST_F(RangeSliderTest, KeysMoveBothEndsOrWithShiftOnlyTheHighOne) {
  MakeSlider(0, 100, 10, 20, 40);
  // XxxTestKey names no window, so the slider must hold the focus to get the keys.
  m_slider.SetFocus();
  XxxTestKey(VK_RIGHT);
  EXPECT_EQ(m_slider.GetLow(), 21);
  EXPECT_EQ(m_slider.GetHigh(), 41);
  XxxTestKey(VK_RIGHT, XXX_INPUT_SHIFT);
  EXPECT_EQ(m_slider.GetLow(), 21);
  // Shift moves the high end alone: 41 becomes 42 while the low end stays at 21.
  EXPECT_EQ(m_slider.GetHigh(), 42);
  XxxTestKey(VK_LEFT);
  EXPECT_EQ(m_slider.GetLow(), 20);
  EXPECT_EQ(m_slider.GetHigh(), 41);
  EXPECT_EQ(m_calls, 3);
  // At the minimum the decreasing key does nothing and calls nobody.
  m_slider.SetValues(0, 30);
  XxxTestKey(VK_LEFT);
  EXPECT_EQ(m_slider.GetLow(), 0);
  EXPECT_EQ(m_calls, 3);
  // The wheel toward the user increases, by the wheel-scroll lines.
  XxxTestWheel(m_slider.GetSafeHwnd(), 50, 10, -120);
  // One notch at three lines a notch moves both ends by 3, from 0 and 30 to 3 and 33.
  EXPECT_EQ(m_slider.GetLow(), 3);
  EXPECT_EQ(m_slider.GetHigh(), 33);
}

TEST_F(RangeSliderTest, ASpinStepBeyondTheRangeLandsOnItsEnd) {
  MakeSlider(0, 100, 10, 20, 40);
  // The up-down controls are siblings of the slider, children of the same parent;
  // AttachSpinButtons is given just their ids, 41 for the low end and 42 for the high one.
  ASSERT_NE(CreateWindowExA(0, "msctls_updown32", "", WS_CHILD | WS_VISIBLE, 120, 0, 16, 20, m_parent.GetSafeHwnd(),
                            reinterpret_cast<HMENU>(41), nullptr, nullptr),
            nullptr);
  ASSERT_NE(CreateWindowExA(0, "msctls_updown32", "", WS_CHILD | WS_VISIBLE, 140, 0, 16, 20, m_parent.GetSafeHwnd(),
                            reinterpret_cast<HMENU>(42), nullptr, nullptr),
            nullptr);
  ASSERT_TRUE(m_slider.AttachSpinButtons(41, 42));
  // Attaching puts the slider's own spin button class on the plain up-down window.
  ASSERT_TRUE(m_slider.GetLowSpin()->IsKindOf(RUNTIME_CLASS(CVrnInternalRangeSliderWithSpinButtons_SpinButton)));
  int lower = 0;
  int upper = 0;
  m_slider.GetLowSpin()->GetRange32(lower, upper);
  EXPECT_EQ(lower, 0);
  // Each spin range stops where the span would be broken: the low one at 40 - 10 = 30, the high
  // one from 20 + 10 = 30.
  EXPECT_EQ(upper, 30);
  m_slider.GetHighSpin()->GetRange32(lower, upper);
  EXPECT_EQ(lower, 30);
  EXPECT_EQ(upper, 100);
  // The high spin asks for +500: the high end lands on the maximum.
  NMUPDOWN note{};
  note.hdr.hwndFrom = m_slider.GetHighSpin()->GetSafeHwnd();
  note.hdr.idFrom = 42;
  note.hdr.code = UDN_DELTAPOS;
  note.iPos = 40;
  note.iDelta = 500;
  // The notification goes to the parent, as from a real up-down control. A non-zero answer keeps
  // the control from applying the step itself; the slider sets the position.
  EXPECT_EQ(::SendMessageA(m_parent.GetSafeHwnd(), WM_NOTIFY, 42, reinterpret_cast<LPARAM>(&note)), 1);
  EXPECT_EQ(m_slider.GetHigh(), 100);
  EXPECT_EQ(m_slider.GetHighSpin()->GetPos32(), 100);
  // The low spin asks for -500: the low end lands on the minimum.
  note.hdr.hwndFrom = m_slider.GetLowSpin()->GetSafeHwnd();
  note.hdr.idFrom = 41;
  note.iPos = 20;
  note.iDelta = -500;
  ::SendMessageA(m_parent.GetSafeHwnd(), WM_NOTIFY, 41, reinterpret_cast<LPARAM>(&note));
  EXPECT_EQ(m_slider.GetLow(), 0);
  EXPECT_EQ(m_slider.GetLowSpin()->GetPos32(), 0);
  m_slider.GetHighSpin()->GetRange32(lower, upper);
  // With the low end now at 0, the high spin's lower limit follows to 0 + 10.
  EXPECT_EQ(lower, 10);
  EXPECT_EQ(m_calls, 2);
}

}  // namespace

namespace {

// The slider's 100 x 20 picture: window colour, the bar in the button
// shadow colour (no focus), and the two arrow buttons where the geometry
// puts them, each as DrawFrameControl draws a scroll arrow of that size.
TEST_F(RangeSliderTest, ThePictureMatchesItsExpectedImageEnabledAndDisabled) {
  MakeSlider(0, 100, 10, 20, 60);
  // Focus goes elsewhere, so the bar has its unfocused colour.
  m_parent.SetFocus();
  const int c = GetSystemMetrics(SM_CXHSCROLL);
  // The pixels left for travel once both arrows have their width. With arrows of 17 pixels, t is
  // 66, the low arrow starts at 20 * 66 / 100 = 13, the high one at 17 + 39 = 56, and the bar
  // fills 30 to 56. The extra c in highAt puts the arrows side by side when both values are equal.
  const int t = 100 - 2 * c;
  const int lowAt = 20 * t / 100;
  const int highAt = c + 60 * t / 100;
  CClientDC screen(&m_slider);
  CDC expected;
  ASSERT_TRUE(expected.CreateCompatibleDC(&screen));
  CBitmap expectedBitmap;
  ASSERT_TRUE(expectedBitmap.CreateCompatibleBitmap(&screen, 100, 20));
  // The old bitmap is put back at the end, because GDI does not delete a bitmap that is still
  // selected into a device context.
  CBitmap* oldExpected = expected.SelectObject(&expectedBitmap);
  expected.FillSolidRect(0, 0, 100, 20, GetSysColor(COLOR_WINDOW));
  expected.FillSolidRect(lowAt + c, 0, highAt - (lowAt + c), 20, GetSysColor(COLOR_BTNSHADOW));
  RECT low{lowAt, 0, lowAt + c, 20};
  RECT high{highAt, 0, highAt + c, 20};
  DrawFrameControl(expected.GetSafeHdc(), &low, DFC_SCROLL, DFCS_SCROLLRIGHT);
  DrawFrameControl(expected.GetSafeHdc(), &high, DFC_SCROLL, DFCS_SCROLLLEFT);
  // Both states are held against the same picture: disabling must not change how the slider looks.
  for (bool enabled : {true, false}) {
    m_slider.EnableWindow(enabled ? TRUE : FALSE);
    CDC picture;
    ASSERT_TRUE(picture.CreateCompatibleDC(&screen));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 100, 20));
    CBitmap* old = picture.SelectObject(&bitmap);
    // Painted straight into a memory context, so nothing on the screen can affect the pixels.
    m_slider.Paint(&picture);
    int differing = 0;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 100; ++x) differing += picture.GetPixel(x, y) != expected.GetPixel(x, y) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0) << (enabled ? "enabled" : "disabled");
    picture.SelectObject(old);
  }
  expected.SelectObject(oldExpected);
}

}  // namespace
