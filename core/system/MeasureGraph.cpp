/*
 * Collects curves of measures' times over the last ten seconds and maps their points to a screen
 * rectangle. A plot sets the visible time range, takes the resolution from the window if there is
 * one, and adds one point per step through AddPoint, which also raises the vertical range. Plots
 * add to the points already there, so a fresh drawing needs Clear first.
 */
#include "core/system/MeasureGraph.h"

#include <cmath>

#include "core/system/Measure.h"
#include "platform/win32/Win32Time.h"

CMeasureGraph::CMeasureGraph() : m_dwStart(GetTickCount()) {}

void CMeasureGraph::Clear() {
  m_Points.clear();
  // Lower than usual times, so the next point sets the vertical range anew; until then the old
  // range stays.
  m_fLargest = -99999.0f;
}

int CMeasureGraph::StepOf(int resolution) {
  // A higher resolution value gives a shorter step: 0 gives 287 ms (287.5 cut), 100 gives 50 ms,
  // and anything above stays at kMinStep. The division by 4 is whole, so 0 to 3 give the same
  // step.
  const double step = 1000.0 - (static_cast<double>(resolution / 4) + 75.0) * 9.5;
  const int whole = static_cast<int>(step);
  return whole < kMinStep ? kMinStep : whole;
}

void CMeasureGraph::PlotMeasure(CMeasure* measure, int curve) {
  // Unsigned subtraction keeps the elapsed time right when the tick count wraps past zero.
  PlotMeasureAt(measure, curve, GetTickCount() - m_dwStart);
}

void CMeasureGraph::PlotMeasureAt(CMeasure* measure, int curve, DWORD elapsed) {
  if (measure == nullptr || curve < 0 || curve >= kMaxCurves) return;
  m_fTo = static_cast<float>(elapsed);
  // The subtraction is unsigned, hence the test: 25000 gives a range from 15000 to 25000, while
  // 4000 starts at 0.
  m_fFrom = elapsed > kSpan ? static_cast<float>(elapsed - kSpan) : 0.0f;
  if (static_cast<int>(m_CurveNames.size()) <= curve) m_CurveNames.resize(static_cast<std::size_t>(curve) + 1);
  // Just the pointer is kept, so the name has to stay valid while the curve can be drawn.
  m_CurveNames[static_cast<std::size_t>(curve)] = measure->GetName();
  if (m_pWindow != nullptr) m_iResolution = m_pWindow->GetResolution();
  const int step = StepOf(m_iResolution);
  for (int t = 0; t < static_cast<int>(kSpan) - step; t += step) {
    float y = -9999.0f;
    for (int w = t; w < t + step; w += static_cast<int>(MEASURE_BUCKET_MS)) {
      // A counter of its own per window, so that no window reads another's.
      if (++m_dwRefreshCounter == 0) m_dwRefreshCounter = 1;
      measure->Refresh(MEASURE_BUCKET_MS, m_dwRefreshCounter, static_cast<DWORD>(w));
      // The point takes the largest bucket of its step, so a short peak is not averaged away at a
      // coarse resolution.
      if (measure->GetComputed().time > y) y = measure->GetComputed().time;
    }
    // t counts back from now: with 25000 elapsed, the step at t = 574 lands at x = 24426.
    AddPoint(curve, static_cast<float>(elapsed) - static_cast<float>(t), y);
  }
}

void CMeasureGraph::AddPoint(int curve, float x, float y) {
  if (curve < 0 || curve >= kMaxCurves) return;
  if (static_cast<int>(m_CurveNames.size()) <= curve) m_CurveNames.resize(static_cast<std::size_t>(curve) + 1);
  m_Points.push_back(SPoint{curve, x, y});
  if (y > m_fLargest) {
    m_fLargest = y;
    m_fTop = 1.2f * y;
  }
}

namespace {

// Truncated to an integer; values no screen holds (and NaN) are held at a
// million pixels either way.
int ScreenPixel(float value) {
  constexpr float kLimit = 1.0e6f;
  // NaN fails each comparison, so the negated test catches it here and gives 0. The limits matter
  // because converting a float outside int's range is undefined.
  if (!(value > -kLimit)) return std::isnan(value) ? 0 : -1000000;
  if (value > kLimit) return 1000000;
  return static_cast<int>(value);
}

}  // namespace

// Screen y grows downwards, so the height is taken off the bottom edge. With the initial rectangle
// and ranges, x 5000 and y 0.5 map to 620 and 225. An empty range maps to the left or bottom edge
// instead of dividing by zero.
void CMeasureGraph::MapPoint(float x, float y, int* screenX, int* screenY) const {
  const float width = m_fTo - m_fFrom;
  const float across = width != 0.0f ? (x - m_fFrom) / width : 0.0f;
  const float up = m_fTop != 0.0f ? y / m_fTop : 0.0f;
  if (screenX != nullptr)
    *screenX = ScreenPixel(across * static_cast<float>(m_iRight - m_iLeft) + static_cast<float>(m_iLeft));
  if (screenY != nullptr)
    *screenY = ScreenPixel(static_cast<float>(m_iBottom) - static_cast<float>(m_iBottom - m_iTop) * up);
}

void CMeasureGraph::Attach() {
  if (m_pWindow != nullptr) m_pWindow->AttachGraph(this);
}

void CMeasureGraph::SetVisible(bool show) {
  // Worked out before m_bVisible is overwritten, as it depends on the old state.
  const bool coming = show && !m_bVisible;
  m_bVisible = show;
  if (m_pWindow == nullptr) return;
  if (coming && !m_pWindow->IsGraphShown()) m_pWindow->ShowGraph(true);
  if (!show && m_pWindow->IsGraphShown()) m_pWindow->ShowGraph(false);
}

void CMeasureGraph::GetMax(float* x, float* y) const {
  if (x != nullptr) *x = m_fTo;
  if (y != nullptr) *y = m_fTop;
}

void CMeasureGraph::GetMin(float* x, float* y) const {
  if (x != nullptr) *x = m_fFrom;
  if (y != nullptr) *y = 0.0f;
}

void CMeasureGraph::SetPlotRect(int left, int top, int right, int bottom) {
  m_iLeft = left;
  m_iTop = top;
  m_iRight = right;
  m_iBottom = bottom;
}

const char* CMeasureGraph::GetCurveName(int curve) const {
  if (curve < 0 || curve >= static_cast<int>(m_CurveNames.size())) return nullptr;
  return m_CurveNames[static_cast<std::size_t>(curve)];
}
