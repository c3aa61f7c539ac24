// The measure display's chart window ("GraphWindow"): the measure graph's
// samples of the last ten seconds as small squares (joined by lines in line
// mode), a colour legend of the series names, the axes with the seconds at
// the ticks, a maximised and a normal size, and the resolution bar whose
// value sets the graph's sampling step.
#pragma once

#include <vector>

#include "core/system/MeasureGraph.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiCheckBox.h"

class CGuiScrollBar;

inline constexpr char GRAPHWINDOW_LAYOUT[] = "Gui\\GraphWindow.xml";

class CGraphWindow : public CGuiWindow, public IMeasureGraphWindow {
 public:
  // The resolution bar's range: above 123 the graph's sampling step would
  // no longer be positive.
  static constexpr DWORD kMinResolution = 1;
  static constexpr DWORD kMaxResolution = 123;
  static constexpr int kColourCount = 12;
  // The series colours by series index; any other index is drawn white.
  static const DWORD kCurveColours[kColourCount];
  static constexpr DWORD kWhite = 0xFFFFFFFFu;

  // The window as its layout places it, hidden, on the current desktop.
  CGraphWindow();
  // The same; rect is the window's place when no layout can be read.
  explicit CGraphWindow(const SRect& rect);
  ~CGraphWindow() override;

  // Nothing (0) until a graph is attached; else the window, the samples,
  // the legend, the axes and labels (1).
  INT Draw() override;

  // Keeps the graph and copies its plot rectangle.
  void AttachGraph(CMeasureGraph* graph) override;
  void ShowGraph(bool show) override { SetVisible(show); }
  bool IsGraphShown() const override { return IsVisible(); }
  // The resolution bar's value, held within 1 to 123.
  int GetResolution() const override;

  static DWORD SeriesColor(int series);
  // A line of 2 x 2 squares from (x1, y1) towards (x2, y2), the first point
  // itself left out.
  void PlotLine(INT x1, INT y1, INT x2, INT y2, DWORD colour);

  // The pixels (window relative) of one series' drawn samples, in order.
  void MapCurve(int curve, std::vector<SPoint>& out) const;
  CGuiScrollBar* GetResolutionControl() const { return m_pHorisontalScr; }
  const CMeasureGraph* GetGraph() const { return m_pGraph; }
  bool IsLineMode() const { return m_bLines; }
  SRect GetPlotRect() const { return SRect{m_PlotLeft, m_PlotTop, m_PlotRight, m_PlotBottom}; }

  INT OnOk(CGuiButton* button);
  INT OnClearAll(CGuiButton* button);
  INT OnMaximize(CGuiCheckBox* box);
  INT OnLines(CGuiCheckBox* box);

 protected:
  // The window's two drawing primitives (window relative positions).
  virtual void FillArea(INT left, INT top, INT right, INT bottom, DWORD colour);
  virtual void DrawLabel(INT x, INT y, DWORD colour, const char* text);

 private:
  void Build(const SRect& rect);
  // A sample's pixel when it lies within the x range (y held to the range).
  bool MapSample(const CMeasureGraph::SPoint& sample, INT* px, INT* py) const;
  void DrawSamples();
  void DrawLegend();
  void DrawAxes();

  CGuiButton* m_pOkBtn = nullptr;
  CGuiButton* m_pClearAllBtn = nullptr;
  CGuiScrollBar* m_pHorisontalScr = nullptr;
  CMeasureGraph* m_pGraph = nullptr;
  INT m_PlotRight = 0;
  INT m_PlotTop = 0;
  INT m_PlotLeft = 0;
  INT m_PlotBottom = 0;
  bool m_bLines = false;
  CGuiButtonEventSink m_OkSink{this, &CGraphWindow::OnOk};
  CGuiButtonEventSink m_ClearAllSink{this, &CGraphWindow::OnClearAll};
  CGuiCheckBoxEventSink m_MaximizeSink{this, &CGraphWindow::OnMaximize};
  CGuiCheckBoxEventSink m_LinesSink{this, &CGraphWindow::OnLines};
};
