#include "gui/controls/GuiScrollBar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/texture/W3Texture.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiTextureCache.h"

namespace {

constexpr double kRoundBias = 0.00048875855;
constexpr double kStepBias = 0.49951124;

const char* const kHorizontalPieces[CGuiScrollBar::PIECE_COUNT] = {
    "Gui\\Controls\\sld_hor_001.gtex", "Gui\\Controls\\sld_hor_002.gtex", "Gui\\Controls\\sld_hor_003.gtex",
    "Gui\\Controls\\sld_hor_004.gtex", "Gui\\Controls\\sld_hor_005.gtex", "Gui\\Controls\\sliderend-right.gtex",
    "Gui\\Controls\\sliderend-left.gtex"};
const char* const kVerticalPieces[CGuiScrollBar::PIECE_COUNT] = {
    "Gui\\Controls\\sld_ver_001.gtex", "Gui\\Controls\\sld_ver_002.gtex", "Gui\\Controls\\sld_ver_003.gtex",
    "Gui\\Controls\\sld_ver_004.gtex", "Gui\\Controls\\sld_ver_005.gtex", "Gui\\Controls\\sliderend-down.gtex",
    "Gui\\Controls\\sliderend-up.gtex"};

// The drag of the bar holding the capture (only one can).
struct SDragState {
  INT grabX = 0;
  INT grabY = 0;
  DWORD startValue = 0;
};
SDragState g_Drag;

// A piece through the texture cache; null when it does not load.
CW3Texture* LoadPiece(const char* path) {
  CW3Texture* texture = nullptr;
  if (static_cast<INT>(GuiLoadTexture(&texture, path, 0, 6)) >= 0) return texture;
  return nullptr;
}

bool InsideRect(const SRect& r, INT x, INT y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

// a / b x c as a value step, 0 when b is 0 (a bar without range).
double Ratio(double a, double b) { return b != 0.0 ? a / b : 0.0; }

void DrawPiece(CW3Texture* texture, const SRect& dest, DWORD colour) {
  if (texture == nullptr) return;
  GuiDrawImage(texture, &dest, nullptr, nullptr, colour, 0, 0, 1, nullptr, 0);
}

}  // namespace

INT GuiRoundBiased(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::nearbyint(value + kRoundBias);
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<INT>(r);
}

namespace {
// The same into the unsigned range of values.
DWORD RoundValue(double value) {
  if (std::isnan(value) || value <= 0.0) return 0;
  const double r = std::nearbyint(value + kRoundBias);
  if (r >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<DWORD>(r);
}
}  // namespace

// ---------------------------------------------------------------------------
// Scroll bar

CGuiScrollBar::CGuiScrollBar(const char* name, const SRect& rect, bool horizontal)
    : CGuiObject(name, rect), m_bHorizontal(horizontal) {
  if (CW3Texture* frame = LoadPiece("Gui\\Frame\\Win_tex_000.gtex")) SetTextureFrame(frame);
  m_pBackground = nullptr;
  m_dwBackgroundColor = 0xFFFFFF;
  m_byTransparency = 255;
  m_eFocusMode = GUI_FOCUS_WHEEL;
  SetHorizontal(horizontal);
  m_nPropValue = RegisterProperty(&m_dwValue, "Value", GUI_PROP_DWORD);
  m_nPropMaxValue = RegisterProperty(&m_dwMaxValue, "MaxValue", GUI_PROP_DWORD);
  m_nPropSliderSize = RegisterProperty(&m_fSliderSize, "SliderSize", GUI_PROP_FLOAT);
  m_nPropHorizontal = RegisterProperty(&m_bHorizontal, "Horizontal", GUI_PROP_BOOL);
  RegisterProperty(&m_pSliderTexture, "SliderTexture", GUI_PROP_TEXTURE);
  ResetPropertyDefaults();
}

CGuiScrollBar::~CGuiScrollBar() {
  if (GuiGetCapture() == this) GuiSetCapture(nullptr, false);
  m_OnValueChanged.Clear();
}

void CGuiScrollBar::SetHorizontal(bool horizontal) {
  if (!m_bPiecesLoaded || horizontal != m_bHorizontal) {
    const char* const* files = horizontal ? kHorizontalPieces : kVerticalPieces;
    for (INT i = 0; i < PIECE_COUNT; ++i) m_apPieces[i] = LoadPiece(files[i]);
    m_bPiecesLoaded = true;
  }
  m_bHorizontal = horizontal;
  const INT w = m_ObjectRect.Width();
  const INT h = m_ObjectRect.Height();
  CW3Texture* back = m_apPieces[PIECE_BACK];
  CW3Texture* forward = m_apPieces[PIECE_FORWARD];
  m_BackRect = SRect{0, 0, GuiPieceWidth(back), GuiPieceHeight(back)};
  if (horizontal) {
    m_ForwardRect = SRect{w - GuiPieceWidth(forward), 0, w, GuiPieceHeight(forward)};
  } else {
    m_ForwardRect = SRect{0, h - GuiPieceHeight(forward), GuiPieceWidth(forward), h};
  }
  PlaceThumb();
}

void CGuiScrollBar::SetObjectRect(INT left, INT top, INT right, INT bottom) {
  CGuiObject::SetObjectRect(left, top, right, bottom);
  SetHorizontal(m_bHorizontal);
}

INT CGuiScrollBar::GetTrackLength() const {
  if (m_bHorizontal) {
    return m_ObjectRect.Width() - (m_BackRect.right - m_BackRect.left) - (m_ForwardRect.right - m_ForwardRect.left);
  }
  return m_ObjectRect.Height() - (m_BackRect.bottom - m_BackRect.top) - (m_ForwardRect.bottom - m_ForwardRect.top);
}

INT CGuiScrollBar::GetThumbLength() const {
  return m_bHorizontal ? m_ThumbRect.right - m_ThumbRect.left : m_ThumbRect.bottom - m_ThumbRect.top;
}

INT CGuiScrollBar::GetThickness() const {
  CW3Texture* grip = m_apPieces[PIECE_GRIP];
  if (m_bHorizontal) return grip != nullptr ? GuiPieceHeight(grip) : m_ObjectRect.Height();
  return grip != nullptr ? GuiPieceWidth(grip) : m_ObjectRect.Width();
}

void CGuiScrollBar::PlaceThumb() {
  const INT track = GetTrackLength();
  INT length = GuiRoundBiased(static_cast<double>(track) * m_fSliderSize);
  // A negative length (a bar shorter than its buttons) stays as it is.
  if (length >= 0 && length < MIN_THUMB) length = MIN_THUMB;
  // A bar without a range keeps its thumb at the start.
  const INT offset = GuiRoundBiased(Ratio(m_dwValue, m_dwMaxValue) * (static_cast<double>(track) - length));
  const INT start = TrackStart() + offset;
  if (m_bHorizontal) {
    m_ThumbRect = SRect{start, 0, start + length, m_ObjectRect.Height()};
  } else {
    m_ThumbRect = SRect{0, start, m_ObjectRect.Width(), start + length};
  }
}

void CGuiScrollBar::Drag(INT position) {
  const INT length = GetThumbLength();
  const INT back = TrackStart();
  const INT forward = m_bHorizontal ? m_ForwardRect.left : m_ForwardRect.top;
  INT start = position;
  if (start < back) start = back;
  if (start + length > forward) start = forward - length;
  if (m_bHorizontal) {
    m_ThumbRect.left = start;
    m_ThumbRect.right = start + length;
  } else {
    m_ThumbRect.top = start;
    m_ThumbRect.bottom = start + length;
  }
  const double travel = static_cast<double>(GetTrackLength()) - length;
  const double share = Ratio(static_cast<double>(start) - back, travel) * m_dwMaxValue;
  DWORD value = 0;
  if (share >= 4294967295.0) {
    value = 0xFFFFFFFFu;
  } else if (share > 0.0) {
    value = static_cast<DWORD>(share);
  }
  SetValue(value, true);
}

void CGuiScrollBar::SetValue(DWORD value, bool notify) {
  if (value == m_dwValue) return;
  m_dwValue = value < m_dwMaxValue ? value : m_dwMaxValue;
  PlaceThumb();
  if (notify) m_OnValueChanged.Broadcast<CCollectAll<INT>>(this, m_dwValue);
}

void CGuiScrollBar::ScrollBy(INT pixels) { Drag(ThumbStart() + pixels); }

void CGuiScrollBar::DragEnded(DWORD) {}

INT CGuiScrollBar::OnMouseEvent(const SGuiMouseEvent& event) {
  if (GuiGetCapture() == this) {
    if (event.bLeftHeld == 0 || event.bRightPressed != 0) {
      if (event.bLeftHeld != 0) SetValue(g_Drag.startValue, true);
      DragEnded(m_dwValue);
      GuiSetCapture(nullptr, false);
    } else if (m_bHorizontal && event.nDx != 0) {
      Drag(static_cast<std::int16_t>(event.x) - g_Drag.grabX);
    } else if (!m_bHorizontal && event.nDy != 0) {
      Drag(static_cast<std::int16_t>(event.y) - g_Drag.grabY);
    }
    return 1;
  }
  if (event.bLeftPressed == 0) return 1;
  if (InsideRect(m_ForwardRect, event.x, event.y)) {
    StepForward();
  } else if (InsideRect(m_BackRect, event.x, event.y)) {
    StepBack();
  } else if (InsideRect(m_ThumbRect, event.x, event.y)) {
    g_Drag.grabX = event.x - m_ThumbRect.left;
    g_Drag.grabY = event.y - m_ThumbRect.top;
    g_Drag.startValue = m_dwValue;
    GuiSetCapture(this, false);
  } else {
    const INT length = GetThumbLength();
    const bool before = m_bHorizontal ? event.x < m_ThumbRect.left : event.y < m_ThumbRect.top;
    ScrollBy(before ? -length : length);
  }
  return 1;
}

INT CGuiScrollBar::SetProperty(INT index, const SGuiPropertyValue& value) {
  if (index == m_nPropValue) {
    SetValue(static_cast<DWORD>(value.anWords[0]), true);
  } else if (index == m_nPropMaxValue) {
    m_dwMaxValue = static_cast<DWORD>(value.anWords[0]);
    PlaceThumb();
  } else if (index == m_nPropSliderSize) {
    double size = value.dValue;
    if (std::isnan(size) || size <= 0.0) {
      size = 0.01;
    } else if (size > 1.0) {
      size = 1.0;
    }
    m_fSliderSize = static_cast<float>(size);
    PlaceThumb();
  } else if (index == m_nPropHorizontal) {
    CGuiObject::SetProperty(index, value);
    // The stored flag is the new one already: load the pieces again.
    m_bPiecesLoaded = false;
    SetHorizontal(value.anWords[0] != 0);
  } else {
    return CGuiObject::SetProperty(index, value);
  }
  return 1;
}

INT CGuiScrollBar::Draw() {
  GuiPushClipRect(m_ObjectRect, true);
  DWORD colour = static_cast<DWORD>(m_byTransparency) << 24 | 0xFFFFFFu;
  const BYTE transparency = m_byTransparency;
  const bool disabled = IsDisabled();
  if (disabled) {
    colour = 0x78FFFFFFu;
    m_byTransparency = 0x78;
  }
  DrawBackground();
  DrawFrame();
  m_byTransparency = transparency;

  CW3Texture* grip = m_apPieces[PIECE_GRIP];
  const INT gripW = GuiPieceWidth(grip);
  const INT gripH = GuiPieceHeight(grip);
  const SRect& t = m_ThumbRect;
  const INT gripLeft = t.left + (t.Width() - gripW) / 2;
  const INT gripTop = t.top + (t.Height() - gripH) / 2;
  const SRect gripRect{gripLeft, gripTop, gripLeft + gripW, gripTop + gripH};

  if (m_pSliderTexture != nullptr) {
    CW3Texture* fill = m_pSliderTexture;
    if (disabled) {
      if (CW3Texture* alternative = GuiGetTexturePiece(m_pSliderTexture, 1)) fill = alternative;
    }
    DrawPiece(fill, SRect{m_BackRect.left, m_BackRect.top, gripRect.left, m_BackRect.bottom}, colour);
  }

  const DWORD thumb = disabled ? 0xA8FFFFFFu : colour;
  CW3Texture* startCap = m_apPieces[PIECE_START_CAP];
  if (m_bHorizontal) {
    const INT cap = GuiPieceWidth(startCap);
    DrawPiece(startCap, SRect{t.left, t.top, t.left + cap, t.bottom}, thumb);
    DrawPiece(m_apPieces[PIECE_FILL_BEFORE], SRect{t.left + cap, t.top, gripRect.left, t.bottom}, thumb);
    DrawPiece(m_apPieces[PIECE_END_CAP], SRect{t.right - cap, t.top, t.right, t.bottom}, thumb);
    DrawPiece(m_apPieces[PIECE_FILL_AFTER], SRect{gripRect.right, t.top, t.right - cap, t.bottom}, thumb);
  } else {
    const INT cap = GuiPieceHeight(startCap);
    DrawPiece(startCap, SRect{t.left, t.top, t.right, t.top + cap}, thumb);
    DrawPiece(m_apPieces[PIECE_FILL_BEFORE], SRect{t.left, t.top + cap, t.right, gripRect.top}, thumb);
    DrawPiece(m_apPieces[PIECE_END_CAP], SRect{t.left, t.bottom - cap, t.right, t.bottom}, thumb);
    DrawPiece(m_apPieces[PIECE_FILL_AFTER], SRect{t.left, gripRect.bottom, t.right, t.bottom - cap}, thumb);
  }
  DrawPiece(grip, gripRect, thumb);
  DrawPiece(m_apPieces[PIECE_FORWARD], m_ForwardRect, thumb);
  DrawPiece(m_apPieces[PIECE_BACK], m_BackRect, thumb);
  GuiPopClipRect();
  return 1;
}

// ---------------------------------------------------------------------------
// Slider

CGuiSlider::CGuiSlider(const char* name, const SRect& rect) : CGuiScrollBar(name, rect, true) {
  m_pSliderTexture = LoadPiece("Gui\\Controls\\sliderbox-horizontal-full_000.gtex");
  m_pValueTexture = LoadPiece("Gui\\Controls\\sld_hor_scale.gtex");
  ComputeRange();
  RegisterProperty(&m_fSliderValue, "SliderValue", GUI_PROP_FLOAT);
  RegisterProperty(&m_fLowBound, "LowBound", GUI_PROP_FLOAT);
  RegisterProperty(&m_fHighBound, "HighBound", GUI_PROP_FLOAT);
  RegisterProperty(&m_nNumSteps, "NumSteps", GUI_PROP_INT);
  RegisterProperty(&m_pValueTexture, "ValueTexture", GUI_PROP_TEXTURE);
  ResetPropertyDefaults();
}

CGuiSlider::~CGuiSlider() { m_OnSliderChanged.Clear(); }

void CGuiSlider::SetObjectRect(INT left, INT top, INT right, INT bottom) {
  CGuiScrollBar::SetObjectRect(left, top, right, bottom);
  ComputeRange();
}

INT CGuiSlider::NaturalThumbLength() const {
  INT length = 0;
  for (INT piece : {PIECE_START_CAP, PIECE_GRIP, PIECE_END_CAP}) {
    length += m_bHorizontal ? GuiPieceWidth(m_apPieces[piece]) : GuiPieceHeight(m_apPieces[piece]);
  }
  return length;
}

void CGuiSlider::ComputeRange() {
  const INT track = GetTrackLength();
  const INT length = NaturalThumbLength();
  // The share is kept within the bar's bounds, as the property keeps it.
  if (track != 0) m_fSliderSize = std::clamp(static_cast<float>(length) / static_cast<float>(track), 0.01f, 1.0f);
  m_dwMaxValue = track > length ? static_cast<DWORD>(track - length) : 0;
  PlaceThumb();
}

void CGuiSlider::UpdateSliderValue() {
  const double span = static_cast<double>(m_fHighBound) - m_fLowBound;
  m_fSliderValue = static_cast<float>(m_fLowBound + GuiRoundBiased(Ratio(m_dwValue, m_dwMaxValue) * span * 100.0) * 0.01);
}

void CGuiSlider::SetValue(DWORD value, bool notify) {
  CGuiScrollBar::SetValue(value, notify);
  UpdateSliderValue();
}

INT CGuiSlider::CurrentStep() const {
  if (!HasSteps()) return 0;
  return GuiRoundBiased(Ratio(m_dwValue, m_dwMaxValue) * (m_nNumSteps - 1));
}

void CGuiSlider::SetStep(INT step) {
  if (step > m_nNumSteps - 1) step = m_nNumSteps - 1;
  if (step < 0) step = 0;
  DragEnded(RoundValue(Ratio(step, m_nNumSteps - 1) * m_dwMaxValue));
}

void CGuiSlider::StepBack() {
  if (HasSteps()) {
    SetStep(CurrentStep() - 1);
  } else {
    CGuiScrollBar::StepBack();
  }
}

void CGuiSlider::StepForward() {
  if (HasSteps()) {
    SetStep(CurrentStep() + 1);
  } else {
    CGuiScrollBar::StepForward();
  }
}

void CGuiSlider::ScrollBy(INT pixels) {
  if (!HasSteps()) {
    CGuiScrollBar::ScrollBy(pixels);
  } else if (pixels > 0) {
    StepForward();
  } else if (pixels < 0) {
    StepBack();
  }
}

void CGuiSlider::DragEnded(DWORD value) {
  if (HasSteps()) {
    const DWORD g = value < m_dwMaxValue ? value : m_dwMaxValue;
    const double step = static_cast<double>(static_cast<float>(m_dwMaxValue) / static_cast<float>(m_nNumSteps - 1));
    // The nearest step, halves upwards.
    const double k = step != 0.0 ? std::nearbyint((step * 0.5 + g) / step - kStepBias) : 0.0;
    SetValue(RoundValue(k * step), true);
  } else {
    m_dwValue = 0xFFFFFFFFu;
    SetValue(value, true);
  }
  UpdateSliderValue();
  m_OnSliderChanged.Broadcast<CCollectAll<INT>>(this, m_fSliderValue);
}

void CGuiSlider::SetSliderValue(float value, bool notify) {
  if (std::isnan(value) || value < m_fLowBound) value = m_fLowBound;
  if (value > m_fHighBound) value = m_fHighBound;
  m_fSliderValue = value;
  const double span = static_cast<double>(m_fHighBound) - m_fLowBound;
  SetValue(RoundValue(Ratio(static_cast<double>(value) - m_fLowBound, span) * m_dwMaxValue), notify);
}

INT CGuiSlider::TickCentre(INT i) const {
  const std::int64_t travel = static_cast<std::int64_t>(GetTrackLength()) - NaturalThumbLength();
  const std::int64_t between = m_nNumSteps > 1 ? travel * i / (m_nNumSteps - 1) : 0;
  return static_cast<INT>(m_BackRect.right - m_BackRect.left + NaturalThumbLength() / 2 + between);
}

INT CGuiSlider::Draw() {
  CGuiScrollBar::Draw();
  if (m_pValueTexture == nullptr || !HasSteps()) return 1;
  GuiPushClipRect(m_ObjectRect, true);
  const INT w = GuiPieceWidth(m_pValueTexture);
  const INT h = GuiPieceHeight(m_pValueTexture);
  const INT travel = std::max(GetTrackLength() - NaturalThumbLength(), 0);
  if (m_nNumSteps - 1 > travel) {
    // More steps than pixels of travel: every pixel holds a tick.
    const INT first = TickCentre(0);
    for (INT p = 0; p <= travel; ++p) {
      const INT left = first + p - w / 2;
      GuiDrawTexture(m_pValueTexture, SRect{left, 0, left + w, h});
    }
  } else {
    for (INT i = 0; i < m_nNumSteps; ++i) {
      const INT left = TickCentre(i) - w / 2;
      GuiDrawTexture(m_pValueTexture, SRect{left, 0, left + w, h});
    }
  }
  GuiPopClipRect();
  return 1;
}
