/*
 * Shows the measure graph as a chart in a desktop window. Both constructors go through Build,
 * which makes the controls, lets the layout place them and leaves the window hidden. AttachGraph
 * hands over the graph and copies its plot rectangle, which the legend and axes are laid out from,
 * while the sample pixels come from the graph's own mapping. Draw runs the base window, samples,
 * legend and axes in that order, and the check box and button handlers only change state that the
 * next Draw reads.
 */
#include "menus/GraphWindow.h"

#include <cstdio>

#include "core/system/MeasureSystem.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiFont.h"
#include "gui/GuiText.h"
#include "gui/controls/GuiScrollBar.h"

namespace {

// The two sizes of the window on the desktop; the moved controls go by the
// difference of their tops.
constexpr SRect kGraphMaximised{10, 10, 1270, 1000};
constexpr SRect kGraphRestored{10, 500, 1270, 1000};
// The difference of the two tops, 500 - 10. The height grows from 500 to 990, so a button at 470
// moves to 960 and stays 30 pixels above the lower edge.
constexpr INT kGraphShift = 490;
// Legend: seven names to a row.
constexpr INT kGraphLegendColumns = 7;
constexpr INT kGraphLegendWidth = 150;
constexpr INT kGraphLegendRow = 15;

// Null both when no control has the name and when the one found is of another type, so callers
// need a single test.
template <typename T>
T* FindGraphControl(CGuiWindow* window, const char* name) {
  return dynamic_cast<T*>(window->FindChild(name, true));
}

// Only the vertical place is relative. The left and right edges are set to the given values,
// whatever the layout had chosen.
void MoveGraphControl(CGuiObject* control, INT left, INT right, INT shift) {
  if (control == nullptr) return;
  const SRect& rect = control->GetObjectRect();
  control->SetObjectRect(left, rect.top + shift, right, rect.bottom + shift);
}

}  // namespace

const DWORD CGraphWindow::kCurveColours[kColourCount] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u,
                                                         0xFF00FFFFu, 0xFFFF00FFu, 0xFF880000u, 0xFF008800u,
                                                         0xFF000088u, 0xFF888800u, 0xFF008888u, 0xFF880088u};

CGraphWindow::CGraphWindow() : CGuiWindow("GraphWindow", -1, kGraphRestored) { Build(kGraphRestored); }

CGraphWindow::CGraphWindow(const SRect& rect) : CGuiWindow("GraphWindow", -1, rect) { Build(rect); }

// The order matters: the controls exist before the layout is read, and the scroll bar is looked up
// only afterwards, because the layout may bring its own.
void CGraphWindow::Build(const SRect& rect) {
  auto* maximize = new CGuiCheckBox("MaximizeCheckBox", SRect{1100, 3, 1250, 23});
  maximize->SetPropertyByName("Text", "Maximize");
  AddChild(maximize);
  auto* lines = new CGuiCheckBox("LineCheckBox", SRect{940, 3, 1090, 23});
  lines->SetPropertyByName("Text", "Lines");
  AddChild(lines);
  m_pOkBtn = new CGuiButton("OkBtn", SRect{481, 470, 687, 494});
  AddChild(m_pOkBtn);
  m_pClearAllBtn = new CGuiButton("ClearAllBtn", SRect{3, 470, 209, 494});
  AddChild(m_pClearAllBtn);
  m_OkSink.Reconnect(&m_pOkBtn->m_Clicked);
  m_ClearAllSink.Reconnect(&m_pClearAllBtn->m_Clicked);
  m_MaximizeSink.Reconnect(&maximize->m_Clicked);
  m_LinesSink.Reconnect(&lines->m_Clicked);
  // The given rectangle counts only when the layout cannot be read; otherwise the layout's place
  // stands.
  if (!LoadLayout(GRAPHWINDOW_LAYOUT)) SetObjectRect(rect.left, rect.top, rect.right, rect.bottom);
  if (CGuiDesktop* desktop = GuiGetActiveDesktop()) desktop->AddChild(this);
  m_pHorisontalScr = FindGraphControl<CGuiScrollBar>(this, "HorisontalScr");
  if (m_pHorisontalScr == nullptr) {
    // Both the maximising and the graph's resolution rely on the bar.
    m_pHorisontalScr = new CGuiScrollBar("HorisontalScr", SRect{470, 472, 693, 490}, true);
    m_pHorisontalScr->SetPropertyByName("MaxValue", kMaxResolution);
    AddChild(m_pHorisontalScr);
  }
  // The window stays hidden until ShowGraph or SetVisible shows it.
  SetVisible(false);
}

// The sinks call methods of this object, so they leave the controls' events before it goes.
CGraphWindow::~CGraphWindow() {
  m_OkSink.Reconnect(nullptr);
  m_ClearAllSink.Reconnect(nullptr);
  m_MaximizeSink.Reconnect(nullptr);
  m_LinesSink.Reconnect(nullptr);
}

// Without a bar the answer is the minimum. A bar value of 0 gives 1 and a value of 200 gives 123,
// so the caller never gets a step outside the range.
int CGraphWindow::GetResolution() const {
  DWORD value = m_pHorisontalScr != nullptr ? m_pHorisontalScr->GetValue() : kMinResolution;
  if (value < kMinResolution) value = kMinResolution;
  if (value > kMaxResolution) value = kMaxResolution;
  return static_cast<int>(value);
}

// The cast turns a negative index into a very large one, so one comparison catches both ends: -1
// and 12 are both drawn white.
DWORD CGraphWindow::SeriesColor(int series) {
  const auto index = static_cast<unsigned>(series);
  return index < static_cast<unsigned>(kColourCount) ? kCurveColours[index] : kWhite;
}

// Null detaches the graph but keeps the old plot rectangle; Draw then stops before using it.
void CGraphWindow::AttachGraph(CMeasureGraph* graph) {
  m_pGraph = graph;
  if (graph == nullptr) return;
  m_PlotRight = graph->GetPlotRight();
  m_PlotTop = graph->GetPlotTop();
  m_PlotLeft = graph->GetPlotLeft();
  m_PlotBottom = graph->GetPlotBottom();
}

void CGraphWindow::FillArea(INT left, INT top, INT right, INT bottom, DWORD colour) {
  const SRect dest{left, top, right, bottom};
  GuiDrawImage(nullptr, &dest, nullptr, nullptr, colour, 0, 0, 0, nullptr, 0);
}

void CGraphWindow::DrawLabel(INT x, INT y, DWORD colour, const char* text) {
  GuiDrawText(x, y, colour, text, GuiGetDefaultFont(), 0);
}

// Needs an attached graph, which it does not test itself. The outputs are written only when it
// returns true.
bool CGraphWindow::MapSample(const CMeasureGraph::SPoint& sample, INT* px, INT* py) const {
  float maxX = 0.0f;
  float maxY = 0.0f;
  float minX = 0.0f;
  float minY = 0.0f;
  m_pGraph->GetMax(&maxX, &maxY);
  m_pGraph->GetMin(&minX, &minY);
  // Also a NaN x is left out.
  if (!(sample.x <= maxX) || !(sample.x >= minX)) return false;
  // An outlying y is held at the edge rather than dropped. The negated second test also catches a
  // NaN, which fails every comparison, and puts it at the minimum.
  float y = sample.y;
  if (y > maxY) y = maxY;
  if (!(y >= minY)) y = minY;
  int x = 0;
  int yPixel = 0;
  m_pGraph->MapPoint(sample.x, y, &x, &yPixel);
  *px = x;
  *py = yPixel;
  return true;
}

// The list is emptied first, so without a graph the caller gets no points instead of stale ones.
void CGraphWindow::MapCurve(int curve, std::vector<SPoint>& out) const {
  out.clear();
  if (m_pGraph == nullptr) return;
  for (const CMeasureGraph::SPoint& sample : m_pGraph->GetPoints()) {
    INT x = 0;
    INT y = 0;
    if (sample.curve == curve && MapSample(sample, &x, &y)) out.push_back(SPoint{x, y});
  }
}

void CGraphWindow::PlotLine(INT x1, INT y1, INT x2, INT y2, DWORD colour) {
  const float dx = static_cast<float>(x2 - x1);
  const float dy = static_cast<float>(y2 - y1);
  const float adx = dx < 0.0f ? -dx : dx;
  const float ady = dy < 0.0f ? -dy : dy;
  if (ady < adx) {
    const float slope = dy / dx;
    for (INT x = x1 + 2; x <= x2; x += 2) {
      const INT y = y1 + static_cast<INT>(static_cast<float>(x - x1) * slope);
      FillArea(x, y, x + 2, y + 2, colour);
    }
    return;
  }
  // Here the height is at least the width, so a height of 0 means both points are the same;
  // returning also keeps the division below from dividing by zero.
  if (dy == 0.0f) return;
  const float slope = dx / dy;
  // The sign of the step also picks the loop's end test. From (10, 10) to (12, 20) the slope is
  // 0.2 and y runs 12, 14 up to 20; at y = 16 the offset 1.2 is cut to 1, giving x = 11.
  const INT step = y2 >= y1 ? 2 : -2;
  for (INT y = y1 + step; step > 0 ? y <= y2 : y >= y2; y += step) {
    const INT x = x1 + static_cast<INT>(static_cast<float>(y - y1) * slope);
    FillArea(x, y, x + 2, y + 2, colour);
  }
}

// Uses the graph untested, as DrawLegend and DrawAxes do; Draw checks it before calling any of
// them.
void CGraphWindow::DrawSamples() {
  bool remembered = false;
  INT lastX = 0;
  INT lastY = 0;
  for (const CMeasureGraph::SPoint& sample : m_pGraph->GetPoints()) {
    INT px = 0;
    INT py = 0;
    if (!MapSample(sample, &px, &py)) continue;
    const DWORD colour = SeriesColor(sample.curve);
    FillArea(px, py, px + 2, py + 2, colour);
    if (!m_bLines) continue;
    if (remembered) PlotLine(px, py, lastX, lastY, colour);
    remembered = true;
    lastX = px;
    lastY = py;
  }
}

// The first curve without a name ends the legend, even if later ones have names. Entry 8 falls in
// column 1 of the second row, 150 pixels right of the plot's left edge and 30 below its bottom.
void CGraphWindow::DrawLegend() {
  for (int j = 0; j < m_pGraph->GetCurveCount(); ++j) {
    const char* name = m_pGraph->GetCurveName(j);
    if (name == nullptr) break;
    DrawLabel(m_PlotLeft + (j % kGraphLegendColumns) * kGraphLegendWidth,
              m_PlotBottom + (j / kGraphLegendColumns + 1) * kGraphLegendRow, SeriesColor(j), name);
  }
}

void CGraphWindow::DrawAxes() {
  const INT left = m_PlotLeft;
  const INT top = m_PlotTop;
  const INT right = m_PlotRight;
  const INT bottom = m_PlotBottom;
  FillArea(left, bottom, right, bottom + 1, kWhite);
  FillArea(left - 1, top, left, bottom, kWhite);
  // Whole pixels only: a plot 1005 wide gives a step of 100, so the tenth tick stands 5 pixels
  // before the right end.
  const INT step = static_cast<INT>(static_cast<unsigned>(right - left) / 10u);
  for (INT k = 1; k <= 10; ++k) FillArea(left + k * step - 1, bottom - 5, left + k * step, bottom + 5, kWhite);
  float maxX = 0.0f;
  float maxY = 0.0f;
  float minX = 0.0f;
  float minY = 0.0f;
  m_pGraph->GetMax(&maxX, &maxY);
  m_pGraph->GetMin(&minX, &minY);
  char text[64];
  std::snprintf(text, sizeof text, "%.3f %%", static_cast<double>(maxY));
  DrawLabel(left, top - 17, kWhite, text);
  // The seconds are whole and never negative.
  const auto seconds = [](float value) { return value > 0.0f && value < 4.0e9f ? static_cast<unsigned>(value) : 0u; };
  // The x values are milliseconds, shown as seconds with the fraction cut off: a minimum of 12500
  // prints 12.
  std::snprintf(text, sizeof text, "%u", seconds(minX * 0.001f));
  DrawLabel(left, bottom, kWhite, text);
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(minY));
  DrawLabel(left, bottom - 17, kWhite, text);
  DrawLabel(right - 10, bottom + 15, kWhite, "sec");
  // Tick i is labelled i seconds after the minimum, which fits the ticks as long as the x range
  // spans ten seconds. The label starts 10 pixels left of its tick.
  for (INT i = 1; i <= 10; ++i) {
    std::snprintf(text, sizeof text, "%u", seconds(minX * 0.001f + static_cast<float>(i)));
    DrawLabel(left + i * step - 10, bottom, kWhite, text);
  }
}

// The base window is drawn first so that the chart lies over it. The clip rectangle pushed here
// must be popped on every way out, so an early return may not be put between the two calls.
INT CGraphWindow::Draw() {
  if (m_pGraph == nullptr) return 0;
  CGuiWindow::Draw();
  GuiPushClipRect(GetObjectRect(), true);
  DrawSamples();
  DrawLegend();
  DrawAxes();
  GuiPopClipRect();
  return 1;
}

INT CGraphWindow::OnOk(CGuiButton*) {
  SetVisible(false);
  return 1;
}

// The button also works with no graph attached or no measure system, so each is tested on its own.
INT CGraphWindow::OnClearAll(CGuiButton*) {
  if (m_pGraph != nullptr) m_pGraph->ClearNames();
  if (g_pMeasureSystem != nullptr) g_pMeasureSystem->ClearMarked();
  return 1;
}

// The window gets an absolute rectangle, but the three controls are moved by a relative shift.
// They return to their places only if checking and unchecking alternate; two calls with the same
// state would move them twice.
INT CGraphWindow::OnMaximize(CGuiCheckBox* box) {
  if (box == nullptr) return 0;
  const bool maximise = box->IsChecked();
  const SRect& rect = maximise ? kGraphMaximised : kGraphRestored;
  SetObjectRect(rect.left, rect.top, rect.right, rect.bottom);
  box->SetPropertyByName("Text", maximise ? "Minimize" : "Maximize");
  box->LayoutText(box->GetAlign());
  const INT shift = maximise ? kGraphShift : -kGraphShift;
  MoveGraphControl(m_pOkBtn, 481, 687, shift);
  MoveGraphControl(m_pHorisontalScr, 470, 693, shift);
  MoveGraphControl(m_pClearAllBtn, 3, 209, shift);
  if (m_pGraph != nullptr)
    m_pGraph->SetPlotRect(m_PlotLeft, m_PlotTop, m_PlotRight, m_PlotBottom + shift);
  return 1;
}

INT CGraphWindow::OnLines(CGuiCheckBox* box) {
  if (box != nullptr) m_bLines = box->IsChecked();
  return 1;
}
