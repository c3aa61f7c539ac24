/*
 * Owns two scroll bars and works directly on the owner's rectangle, so narrowing the view changes
 * what the owner sees as its client area. Position changes from the owner, the wheel or a bar's
 * value event all pass through SetHorzPos and SetVertPos, which store them and run
 * UpdateScrollBars to bring the bars into step. Setting the content size or a mode only stores it,
 * so the caller has to run UpdateScrollBars afterwards.
 */
#include "gui/controls/GuiScrollArea.h"

#include <string>

namespace {

std::string BarName(const char* owner, const char* suffix) {
  return std::string(owner != nullptr ? owner : "") + suffix;
}

// The thickness is kept in a byte, so it is held to 0 to 255: 300 becomes 255 and -5 becomes 0.
BYTE ThicknessOf(const CGuiScrollBar& bar) {
  const INT thickness = bar.GetThickness();
  if (thickness <= 0) return 0;
  return thickness > 255 ? 255 : static_cast<BYTE>(thickness);
}

// All four edges count as inside, so a bar from 183 to 199 is still hit at x = 199.
bool InsideBar(const SRect& r, INT x, INT y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

}  // namespace

// m_View is bound to the caller's rectangle, which must outlive this object, while m_FullRect is a
// copy of it.
CGuiScrollArea::CGuiScrollArea(const char* ownerName, SRect& view)
    : m_View(view),
      m_FullRect(view),
      m_VertSink(this, &CGuiScrollArea::OnVertValue),
      m_HorzSink(this, &CGuiScrollArea::OnHorzValue) {
  const SRect initial{0, 0, DEFAULT_THICKNESS, DEFAULT_THICKNESS};
  m_pHorzBar = new CGuiScrollBar(BarName(ownerName, "::HScroll").c_str(), initial, true);
  m_pVertBar = new CGuiScrollBar(BarName(ownerName, "::VScroll").c_str(), initial, false);
  m_byHorzThickness = ThicknessOf(*m_pHorzBar);
  m_byVertThickness = ThicknessOf(*m_pVertBar);
  // The starting values are set before the sinks are added, so they cannot call back into an
  // object still being built.
  for (CGuiScrollBar* bar : {m_pHorzBar, m_pVertBar}) {
    bar->SetPropertyByName("MaxValue", 0u);
    bar->SetPropertyByName("Value", 0u);
    bar->SetPropertyByName("SliderSize", 1.0);
  }
  m_pVertBar->m_OnValueChanged.Add(&m_VertSink);
  m_pHorzBar->m_OnValueChanged.Add(&m_HorzSink);
}

// The bars go in the destructor's body, while the sinks they refer to, being members, still exist.
CGuiScrollArea::~CGuiScrollArea() {
  delete m_pVertBar;
  m_pVertBar = nullptr;
  delete m_pHorzBar;
  m_pHorzBar = nullptr;
}

void CGuiScrollArea::RegisterHScrollBarMode(CGuiObject* owner) {
  m_nPropHScrollBarMode = owner->RegisterProperty(&m_eHorzMode, "HScrollBarMode", GUI_PROP_SCROLLBARMODE);
}

void CGuiScrollArea::RegisterVScrollBarMode(CGuiObject* owner) {
  m_nPropVScrollBarMode = owner->RegisterProperty(&m_eVertMode, "VScrollBarMode", GUI_PROP_SCROLLBARMODE);
}

// SetVertPos is virtual, so a class that overrides it also hears the moves made on the bar.
INT CGuiScrollArea::OnVertValue(CGuiScrollBar*, DWORD value) {
  SetVertPos(static_cast<INT>(value));
  return 0;
}

INT CGuiScrollArea::OnHorzValue(CGuiScrollBar*, DWORD value) {
  SetHorzPos(static_cast<INT>(value));
  return 0;
}

void CGuiScrollArea::SetHorzPos(INT x) {
  // A position given while the bar is hidden is dropped. After new content, UpdateScrollBars has
  // to show the bar before a position can be set.
  if (!m_bHorzShown) return;
  m_nHorzPos = x;
  UpdateScrollBars();
}

void CGuiScrollArea::SetVertPos(INT y) {
  if (!m_bVertShown) return;
  m_nVertPos = y;
  UpdateScrollBars();
}

void CGuiScrollArea::SetRect(const SRect& rect, const SRect* barRect) {
  m_View = rect;
  m_FullRect = rect;
  const SRect& r = barRect != nullptr ? *barRect : rect;
  // For a rectangle (0, 0, 200, 100) and thicknesses of 16, the horizontal bar gets (0, 84, 200,
  // 100) and the vertical one (183, 2, 199, 98).
  m_pHorzBar->SetObjectRect(r.left, r.bottom - m_byHorzThickness, r.right, r.bottom);
  m_pVertBar->SetObjectRect(r.right - m_byVertThickness - 1, r.top + 2, r.right - 1, r.bottom - 2);
  UpdateScrollBars();
}

bool CGuiScrollArea::ShownByMode(INT mode, INT overflow) {
  if (mode == GUI_SCROLLBAR_ON) return true;
  // Content that fits exactly has overflow 0 and needs no bar.
  if (mode == GUI_SCROLLBAR_AUTO) return overflow > 0;
  return false;
}

INT CGuiScrollArea::VertOverflow() const {
  // The sum is made in 64 bits because mixing INT with the unsigned content height would lose the
  // sign. A view from 0 to 100 gives 50 for content of 150 and -40 for content of 60.
  return static_cast<INT>(static_cast<std::int64_t>(m_View.top) + m_dwContentHeight - m_View.bottom);
}

INT CGuiScrollArea::HorzOverflow() const {
  return static_cast<INT>(static_cast<std::int64_t>(m_dwContentWidth) + m_View.left - m_View.right);
}

void CGuiScrollArea::SetBarRight(CGuiScrollBar* bar, INT right) {
  const SRect& r = bar->GetObjectRect();
  bar->SetObjectRect(r.left, r.top, right, r.bottom);
}

void CGuiScrollArea::SetBarBottom(CGuiScrollBar* bar, INT bottom) {
  const SRect& r = bar->GetObjectRect();
  bar->SetObjectRect(r.left, r.top, r.right, bottom);
}

// Decides first which bars show, measured against the view as it stands, then moves the view's
// edges only for a bar whose state changed, and last sends ranges and values to the bars.
void CGuiScrollArea::UpdateScrollBars() {
  const bool vertWas = m_bVertShown;
  const bool horzWas = m_bHorzShown;
  m_bVertShown = ShownByMode(m_eVertMode, VertOverflow());
  m_bHorzShown = ShownByMode(m_eHorzMode, HorzOverflow());

  if (m_bVertShown != vertWas) {
    if (m_bVertShown) {
      m_View.right = m_FullRect.right - m_byVertThickness;
      SetBarBottom(m_pVertBar, m_View.bottom);
      // The horizontal bar was already showing, so the block for its own change will not run; it
      // is shortened to the narrowed view here.
      if (m_bHorzShown == horzWas && m_eHorzMode == GUI_SCROLLBAR_AUTO && m_bHorzShown) {
        SetBarRight(m_pHorzBar, m_View.right);
        m_View.bottom = m_FullRect.bottom - m_byHorzThickness;
      }
    } else {
      m_View.right = m_FullRect.right;
      // The view has just grown wider, so the other bar may no longer be needed. Content 190 wide
      // overflows a view of 184 by 6 but fits in 200; the next block then gives the height back.
      if (HorzOverflow() > 0) {
        SetBarRight(m_pHorzBar, m_View.right);
      } else if (m_eHorzMode == GUI_SCROLLBAR_AUTO) {
        m_bHorzShown = false;
      }
    }
  }
  if (m_bHorzShown != horzWas) {
    if (m_bHorzShown) {
      m_View.bottom = m_FullRect.bottom - m_byHorzThickness;
      SetBarRight(m_pHorzBar, m_View.right);
      if (m_bVertShown == vertWas && m_eVertMode == GUI_SCROLLBAR_AUTO && m_bVertShown) {
        SetBarBottom(m_pVertBar, m_View.bottom);
        m_View.right = m_FullRect.right - m_byVertThickness;
      }
    } else {
      m_View.bottom = m_FullRect.bottom;
      if (VertOverflow() > 0) {
        SetBarBottom(m_pVertBar, m_View.bottom);
      } else if (m_eVertMode == GUI_SCROLLBAR_AUTO) {
        m_bVertShown = false;
      }
    }
  }

  // Measured again, since the view's edges may have moved above.
  const INT vertOverflow = VertOverflow();
  if (vertOverflow > 0 || m_eVertMode == GUI_SCROLLBAR_ON) {
    const double height = m_View.bottom - m_View.top;
    // The slider shows the visible share: a view of 100 on content of 400 gives 0.25, with a
    // MaxValue of 300. An always shown bar with no content gets a full slider instead of a
    // division by zero.
    m_pVertBar->SetPropertyByName("SliderSize", m_dwContentHeight != 0 ? height / m_dwContentHeight : 1.0);
    m_pVertBar->SetPropertyByName("MaxValue", vertOverflow > 0 ? vertOverflow : 0);
    m_pVertBar->SetPropertyByName("Value", m_nVertPos > 0 ? m_nVertPos : 0);
  }
  const INT horzOverflow = HorzOverflow();
  if (horzOverflow > 0 || m_eHorzMode == GUI_SCROLLBAR_ON) {
    const double width = m_View.right - m_View.left;
    m_pHorzBar->SetPropertyByName("SliderSize", m_dwContentWidth != 0 ? width / m_dwContentWidth : 1.0);
    m_pHorzBar->SetPropertyByName("MaxValue", horzOverflow > 0 ? horzOverflow : 0);
    m_pHorzBar->SetPropertyByName("Value", m_nHorzPos > 0 ? m_nHorzPos : 0);
  }
}

bool CGuiScrollArea::RouteMouse(const SGuiMouseEvent& event) {
  const std::int64_t viewHeight = static_cast<std::int64_t>(m_View.bottom) - m_View.top;
  if (event.bWheelUp != 0) {
    if (viewHeight < m_dwContentHeight) {
      // Going up stops at the top: from 100 to 60, but from 30 to 0. The wheel event counts as
      // taken even when the content fits.
      SetVertPos(m_nVertPos <= WHEEL_STEP ? 0 : m_nVertPos - WHEEL_STEP);
      UpdateScrollBars();
    }
    return true;
  }
  if (event.bWheelDown != 0) {
    if (viewHeight < m_dwContentHeight) {
      SetVertPos(m_nVertPos + WHEEL_STEP);
      UpdateScrollBars();
    }
    return true;
  }
  if (event.bLeftPressed == 0) return false;
  for (CGuiScrollBar* bar : {m_pVertBar, m_pHorzBar}) {
    const bool shown = bar == m_pVertBar ? m_bVertShown : m_bHorzShown;
    const SRect& r = bar->GetObjectRect();
    if (shown && InsideBar(r, event.x, event.y)) {
      // The bar expects positions from its own corner: a press at (190, 50) on a bar at (183, 2)
      // arrives as (7, 48). A copy is changed because the caller's event is const.
      SGuiMouseEvent relative = event;
      relative.x -= r.left;
      relative.y -= r.top;
      bar->OnMouseEvent(relative);
      return true;
    }
  }
  return false;
}

void CGuiScrollArea::DrawBars() {
  if (m_bVertShown) m_pVertBar->Draw();
  if (m_bHorzShown) m_pHorzBar->Draw();
}

// Hidden bars are set too, so one that appears later already has the right transparency.
void CGuiScrollArea::SetBarsTransparency(BYTE alpha) {
  m_pHorzBar->SetTransparency(alpha);
  m_pVertBar->SetTransparency(alpha);
}
