/*
 * Draws and runs a slider whose two thumbs choose a low and a high value within a range. Mouse,
 * arrow keys and wheel change the two values directly, send them through Normalize and, if they
 * differ from before, call OnRangeChanged and repaint. GetParts turns values into pixels and
 * ValueAt turns pixels into value distances over the same track length, so drawing and dragging
 * agree. The variant at the end hooks two spin buttons of the parent dialog: a click on one goes
 * through SpinStep, and the new position comes back to the spin through OnRangeChanged.
 */
#include "editor/controls/RangeSlider.h"

#include <cstdlib>
#include <utility>

#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

XXX_BEGIN_MESSAGE_TABLE(CVrnRangeSlider, CWnd)
XXX_ON_WM_PAINT()
XXX_ON_WM_MOUSEMOVE()
XXX_ON_WM_LBUTTONDOWN()
XXX_ON_WM_LBUTTONUP()
XXX_ON_WM_SETFOCUS()
XXX_ON_WM_KILLFOCUS()
XXX_ON_WM_GETDLGCODE()
XXX_ON_WM_KEYDOWN()
XXX_ON_WM_MOUSEWHEEL()
XXX_END_MESSAGE_TABLE()

CVrnRangeSlider::CVrnRangeSlider() {
  WNDCLASSA existing{};
  HINSTANCE instance = AfxGetInstanceHandle();
  // The class is registered by the first slider constructed and found by later ones, so it exists
  // before a window of it is made.
  if (!GetClassInfoA(instance, kRangeSliderClassName, &existing)) {
    WNDCLASSA windowClass{};
    // Redraw on both size changes, because the place of each thumb depends on the whole length.
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kRangeSliderClassName;
    RegisterClassA(&windowClass);
  }
}

CVrnRangeSlider::~CVrnRangeSlider() { m_Listeners.DestroyAndFree(); }

// Puts the values in order and inside the range, then enforces the minimum span. The code that
// changes the values may leave them out of bounds for a moment and relies on this call.
void CVrnRangeSlider::Normalize() {
  if (m_nLow > m_nHigh) std::swap(m_nLow, m_nHigh);
  if (m_nLow < m_nMinimum) m_nLow = m_nMinimum;
  if (m_nLow > m_nMaximum) m_nLow = m_nMaximum;
  if (m_nHigh < m_nMinimum) m_nHigh = m_nMinimum;
  if (m_nHigh > m_nMaximum) m_nHigh = m_nMaximum;
  // Computed in 64 bits, since the distance between two ints can exceed an int.
  const long long width = static_cast<long long>(m_nHigh) - m_nLow;
  if ((width < 0 ? -width : width) >= m_nMinSpan) return;
  // Low stays and high gives way: 20 and 22 with a span of 10 become 20 and 30.
  if (static_cast<long long>(m_nLow) + m_nMinSpan <= m_nMaximum) {
    m_nHigh = m_nLow + m_nMinSpan;
  } else {
    m_nLow = m_nMinimum;
    m_nHigh = m_nMinimum + m_nMinSpan;
  }
}

void CVrnRangeSlider::SetRange(int minimum, int maximum) {
  m_nMinimum = minimum < maximum ? minimum : maximum;
  m_nMaximum = minimum < maximum ? maximum : minimum;
  Normalize();
}

// A minimum above the current maximum turns the range round: 200 on a range of 0 to 100 gives 100
// to 200, and the values are then clamped into it.
void CVrnRangeSlider::SetMinimum(int minimum) { SetRange(minimum, m_nMaximum); }
void CVrnRangeSlider::SetMaximum(int maximum) { SetRange(m_nMinimum, maximum); }

void CVrnRangeSlider::GetRange(int& minimum, int& maximum) {
  if (m_nMinimum > m_nMaximum) std::swap(m_nMinimum, m_nMaximum);
  minimum = m_nMinimum;
  maximum = m_nMaximum;
}

void CVrnRangeSlider::SetMinSpan(int span) {
  m_nMinSpan = span < 0 ? 0 : span;
  if (m_nMinimum > m_nMaximum) std::swap(m_nMinimum, m_nMaximum);
  Normalize();
}

// A low above the current high swaps the two: with 10 and 20, SetLow(50) gives 20 and 50.
void CVrnRangeSlider::SetLow(int low) {
  m_nLow = low;
  Normalize();
}

void CVrnRangeSlider::SetHigh(int high) {
  m_nHigh = high;
  Normalize();
}

// Sets both ends before normalizing. Going from 10 and 20 to 50 and 60 with SetLow and then
// SetHigh would end at 20 and 60. Neither a repaint nor OnRangeChanged follows.
void CVrnRangeSlider::SetValues(int low, int high) {
  m_nLow = low;
  m_nHigh = high;
  Normalize();
}

void CVrnRangeSlider::SetHorizontal(bool horizontal) {
  // Refused during a drag, because the anchor was measured along the current axis.
  if (m_nDragMode != 0) return;
  m_bHorizontal = horizontal;
  if (m_hWnd != nullptr) Invalidate(TRUE);
}

void CVrnRangeSlider::AddListener(PFN_RANGESLIDERLISTENER listener, void* context) {
  m_Listeners.Add(SListener{listener, context});
}

void CVrnRangeSlider::OnRangeChanged() {
  for (int i = 0; i < m_Listeners.GetCount(); ++i) m_Listeners[i].pfn(this, m_Listeners[i].context);
}

// ---------------------------------------------------------------------------
// Geometry and painting

void CVrnRangeSlider::GetParts(CRect* lowThumb, CRect* bar, CRect* highThumb) {
  CRect client(0, 0, 0, 0);
  if (m_hWnd != nullptr) GetClientRect(&client);
  // The thumbs are as long as a system scroll arrow, c pixels.
  const int c = GetSystemMetrics(m_bHorizontal ? SM_CXHSCROLL : SM_CYVSCROLL);
  const int length = m_bHorizontal ? client.Width() : client.Height();
  // The track is what remains beside both thumbs. The high thumb is shifted by c, so that equal
  // values put the thumbs side by side instead of on top of each other.
  const long long t = length - 2 * c;
  // An empty range divides by 1 instead of 0.
  const long long r = m_nMaximum != m_nMinimum ? static_cast<long long>(m_nMaximum) - m_nMinimum : 1;
  // Length 232 and c 16 give a track of 200. In a range of 0 to 100, values 25 and 75 put the low
  // thumb at 50 to 66, the bar at 66 to 166 and the high thumb at 166 to 182.
  const int lowAt = static_cast<int>((static_cast<long long>(m_nLow) - m_nMinimum) * t / r);
  const int highAt = c + static_cast<int>((static_cast<long long>(m_nHigh) - m_nMinimum) * t / r);
  if (m_bHorizontal) {
    *lowThumb = CRect(client.left + lowAt, client.top, client.left + lowAt + c, client.bottom);
    *highThumb = CRect(client.left + highAt, client.top, client.left + highAt + c, client.bottom);
    *bar = CRect(lowThumb->right, client.top, highThumb->left, client.bottom);
  } else {
    *lowThumb = CRect(client.left, client.top + lowAt, client.right, client.top + lowAt + c);
    *highThumb = CRect(client.left, client.top + highAt, client.right, client.top + highAt + c);
    *bar = CRect(client.left, lowThumb->bottom, client.right, highThumb->top);
  }
}

// Gives a distance in value units, not a value: neither the minimum nor the thumb's place is taken
// into account. Callers use the difference of two results. On a track of 200 for a range of 100 to
// 200, pixel 50 gives 25.
int CVrnRangeSlider::ValueAt(CPoint point) {
  CRect client;
  GetClientRect(&client);
  const int c = GetSystemMetrics(m_bHorizontal ? SM_CXHSCROLL : SM_CYVSCROLL);
  const long long t = (m_bHorizontal ? client.Width() : client.Height()) - 2 * c;
  const long long r = m_nMaximum != m_nMinimum ? static_cast<long long>(m_nMaximum) - m_nMinimum : 1;
  // No track to move on: each point gives 0, so a drag changes nothing.
  if (t <= 0) return 0;
  return static_cast<int>(r * (m_bHorizontal ? point.x : point.y) / t);
}

void CVrnRangeSlider::Paint(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  // The whole client area is filled here, which is why the input handlers can invalidate without
  // erasing.
  dc->FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
  CRect low;
  CRect bar;
  CRect high;
  GetParts(&low, &bar, &high);
  const bool focused = ::GetFocus() == m_hWnd;
  // Equal values leave the bar empty.
  if (bar.left < bar.right && bar.top < bar.bottom) {
    dc->FillSolidRect(&bar, GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNSHADOW));
  }
  DrawFrameControl(dc->GetSafeHdc(), &low, DFC_SCROLL, m_bHorizontal ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN);
  DrawFrameControl(dc->GetSafeHdc(), &high, DFC_SCROLL, m_bHorizontal ? DFCS_SCROLLLEFT : DFCS_SCROLLUP);
}

void CVrnRangeSlider::OnPaint() {
  CPaintDC dc(this);
  Paint(&dc);
}

// ---------------------------------------------------------------------------
// Input

void CVrnRangeSlider::OnLButtonDown(UINT, CPoint point) {
  if (m_nDragMode != 0) return;
  SetFocus();
  // The first mouse move is measured from here.
  m_nAnchor = ValueAt(point);
  CRect low;
  CRect bar;
  CRect high;
  GetParts(&low, &bar, &high);
  if (low.PtInRect(point)) m_nDragMode = 1;
  else if (bar.PtInRect(point)) m_nDragMode = 2;
  else if (high.PtInRect(point)) m_nDragMode = 3;
  // Capture keeps the moves coming when the mouse leaves the slider. A press beside the thumbs and
  // the bar takes the focus but starts no drag.
  if (m_nDragMode != 0) SetCapture();
}

void CVrnRangeSlider::OnLButtonUp(UINT, CPoint) {
  if (m_nDragMode == 0) return;
  m_nDragMode = 0;
  ReleaseCapture();
}

void CVrnRangeSlider::OnMouseMove(UINT, CPoint point) {
  if (m_nDragMode == 0) return;
  const int oldLow = m_nLow;
  const int oldHigh = m_nHigh;
  const int a = ValueAt(point);
  const int d = a - m_nAnchor;
  if (m_nDragMode == 1) {
    m_nLow += d;
    // The anchor follows the mouse while the value is within its limits, so d is the change since
    // the last accepted move.
    if (m_nLow >= m_nMinimum && m_nLow <= m_nHigh) m_nAnchor = a;
    // Stops low at the span. With high 60 and a span of 10, low dragged to 55 becomes 50;
    // otherwise Normalize would push high to 65.
    if (m_nLow > m_nHigh - m_nMinSpan) m_nLow = m_nHigh - m_nMinSpan;
  } else if (m_nDragMode == 2) {
    // Keeps the width when the bar meets an end: 80 and 95 moved by 10 in a range up to 100 become
    // 85 and 100.
    const int width = m_nHigh - m_nLow;
    m_nLow += d;
    m_nHigh += d;
    if (m_nLow < m_nMinimum) {
      m_nLow = m_nMinimum;
      m_nHigh = m_nMinimum + width;
    } else if (m_nHigh > m_nMaximum) {
      m_nHigh = m_nMaximum;
      m_nLow = m_nMaximum - width;
    } else {
      m_nAnchor = a;
    }
  } else {
    m_nHigh += d;
    if (m_nHigh >= oldLow && m_nHigh <= m_nMaximum) m_nAnchor = a;
    // Without this, Normalize would swap the values, and dragging high below low would move the
    // low end.
    if (m_nHigh < m_nLow) m_nHigh = m_nLow;
  }
  Normalize();
  if (m_nLow != oldLow || m_nHigh != oldHigh) {
    OnRangeChanged();
    Invalidate(FALSE);
  }
}

// The bar's colour shows the focus, so gaining or losing it needs a repaint.
void CVrnRangeSlider::OnSetFocus(CWnd*) { Invalidate(FALSE); }
void CVrnRangeSlider::OnKillFocus(CWnd*) { Invalidate(FALSE); }

// Without this a dialog would use the arrow keys to move the focus, and OnKeyDown would not see
// them.
UINT CVrnRangeSlider::OnGetDlgCode() { return DLGC_WANTARROWS; }

// Moves both ends by one, keeping the width and stopping at the range's end, or moves high alone.
// High may pass the maximum here, so callers must normalize afterwards.
void CVrnRangeSlider::Step(bool up, bool highOnly) {
  if (!highOnly) {
    if (up && m_nHigh < m_nMaximum) {
      ++m_nLow;
      ++m_nHigh;
    } else if (!up && m_nMinimum < m_nLow) {
      --m_nLow;
      --m_nHigh;
    }
  } else if (up) {
    ++m_nHigh;
  } else if (m_nLow < m_nHigh) {
    --m_nHigh;
  }
}

void CVrnRangeSlider::OnKeyDown(UINT key, UINT, UINT) {
  // The minimum is at the top of a vertical slider, so Down increases.
  const UINT increase = m_bHorizontal ? VK_RIGHT : VK_DOWN;
  const UINT decrease = m_bHorizontal ? VK_LEFT : VK_UP;
  if (key != increase && key != decrease) {
    // Other keys keep their default handling.
    Default();
    return;
  }
  const bool highOnly = (GetKeyState(VK_SHIFT) & 0x8000) != 0 || (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const int oldLow = m_nLow;
  const int oldHigh = m_nHigh;
  Step(key == increase, highOnly);
  Normalize();
  if (m_nLow != oldLow || m_nHigh != oldHigh) {
    OnRangeChanged();
    Invalidate(FALSE);
  }
}

BOOL CVrnRangeSlider::OnMouseWheel(UINT, short delta, CPoint) {
  UINT lines = 0;
  if (!SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 1;
  const bool highOnly = (GetKeyState(VK_SHIFT) & 0x8000) != 0 || (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const int oldLow = m_nLow;
  const int oldHigh = m_nHigh;
  // Only the direction comes from delta: three lines turned towards the user take 10 and 20 to 13
  // and 23.
  for (UINT i = 0; i < lines; ++i) Step(delta < 0, highOnly);
  Normalize();
  if (m_nLow != oldLow || m_nHigh != oldHigh) {
    OnRangeChanged();
    Invalidate(FALSE);
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// The variant with spin buttons

XXX_IMPLEMENT_RUNTIME_CLASS(CVrnInternalRangeSliderWithSpinButtons_SpinButton, CSpinButtonCtrl)

XXX_BEGIN_MESSAGE_TABLE(CVrnInternalRangeSliderWithSpinButtons_SpinButton, CSpinButtonCtrl)
XXX_ON_NOTIFY_REFLECT(UDN_DELTAPOS, OnDeltaPos)
XXX_END_MESSAGE_TABLE()

void CVrnInternalRangeSliderWithSpinButtons_SpinButton::OnDeltaPos(NMHDR* header, LRESULT* result) {
  // The spin's own change is refused: the slider sets its position.
  *result = 1;
  const auto* info = reinterpret_cast<const NMUPDOWN*>(header);
  // iPos is the position before the click and iDelta the change asked for.
  if (m_pSlider != nullptr) m_pSlider->SpinStep(m_bHigh, info->iPos, info->iDelta);
}

CVrnRangeSliderWithSpinButtons::~CVrnRangeSliderWithSpinButtons() {
  delete m_pLowSpin;
  delete m_pHighSpin;
}

// Needs the slider's window to exist, since the spins are looked up in its parent. Returns true
// when both were hooked; one that fails stays null.
bool CVrnRangeSliderWithSpinButtons::AttachSpinButtons(UINT lowId, UINT highId) {
  CWnd* dialog = GetParent();
  if (dialog == nullptr) return false;
  auto make = [&](UINT id, bool high) -> CVrnInternalRangeSliderWithSpinButtons_SpinButton* {
    auto* spin = new CVrnInternalRangeSliderWithSpinButtons_SpinButton();
    spin->m_pSlider = this;
    spin->m_bHigh = high;
    if (!spin->SubclassDlgItem(id, dialog)) {
      delete spin;
      return nullptr;
    }
    return spin;
  };
  delete m_pLowSpin;
  delete m_pHighSpin;
  m_pLowSpin = make(lowId, false);
  m_pHighSpin = make(highId, true);
  UpdateSpinButtons();
  return m_pLowSpin != nullptr && m_pHighSpin != nullptr;
}

// Each spin's range depends on the other value, so both are set together. For a range of 0 to 100,
// values 20 and 60 and a span of 10, low gets 0 to 50 and high 30 to 100.
void CVrnRangeSliderWithSpinButtons::UpdateSpinButtons() {
  if (m_pLowSpin == nullptr || m_pHighSpin == nullptr) return;
  if (m_bHorizontal) {
    m_pLowSpin->SetRange32(m_nMinimum, m_nHigh - m_nMinSpan);
    m_pHighSpin->SetRange32(m_nLow + m_nMinSpan, m_nMaximum);
  } else {
    // Reversed limits make a spin's up arrow decrease the value, matching a vertical slider with
    // its minimum at the top.
    m_pLowSpin->SetRange32(m_nHigh - m_nMinSpan, m_nMinimum);
    m_pHighSpin->SetRange32(m_nMaximum, m_nLow + m_nMinSpan);
  }
  // Set after the ranges, because a spin forces its position into the range it has at that moment.
  m_pLowSpin->SetPos32(m_nLow);
  m_pHighSpin->SetPos32(m_nHigh);
}

void CVrnRangeSliderWithSpinButtons::OnRangeChanged() {
  // The spins come first, so listeners find them already up to date.
  UpdateSpinButtons();
  CVrnRangeSlider::OnRangeChanged();
}

void CVrnRangeSliderWithSpinButtons::SpinStep(bool high, int position, int delta) {
  CVrnInternalRangeSliderWithSpinButtons_SpinButton* spin = high ? m_pHighSpin : m_pLowSpin;
  if (spin == nullptr) return;
  int lower = 0;
  int upper = 0;
  spin->GetRange32(lower, upper);
  // Vertical spins have reversed limits, which must be put in order before clamping.
  if (lower > upper) std::swap(lower, upper);
  long long value = static_cast<long long>(position) + delta;
  if (value < lower) value = lower;
  if (value > upper) value = upper;
  if (high) m_nHigh = static_cast<int>(value);
  else m_nLow = static_cast<int>(value);
  Normalize();
  // Called even when the value did not change, unlike in the mouse and key handlers. It also gives
  // the spin its new position, which OnDeltaPos kept it from taking itself.
  OnRangeChanged();
  if (m_hWnd != nullptr) Invalidate(FALSE);
}
