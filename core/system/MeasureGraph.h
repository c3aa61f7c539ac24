// The curve graph of chosen measures over the last ten seconds: points of
// numbered curves (x in milliseconds since the graph began, y the largest
// time of a measure in a step), the ranges they are drawn in and the screen
// rectangle the graph window maps them to.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

class CMeasure;
class CMeasureGraph;

// The window that draws the graph (the front end's "GraphWindow"); the
// graph reads its resolution control and shows or hides it.
class IMeasureGraphWindow {
 public:
  virtual ~IMeasureGraphWindow() = default;
  // The graph's points, ranges, rectangle and curve names to draw.
  virtual void AttachGraph(CMeasureGraph* graph) = 0;
  virtual void ShowGraph(bool show) = 0;
  virtual bool IsGraphShown() const = 0;
  // The resolution control's value.
  virtual int GetResolution() const = 0;
};

class CMeasureGraph {
 public:
  static constexpr int kMaxCurves = 2499;
  static constexpr int kLeft = 20;
  static constexpr int kRight = 1220;
  static constexpr int kBottom = 350;
  static constexpr int kTop = 100;
  static constexpr DWORD kSpan = 10000;
  // A step of the plot never falls below this many milliseconds.
  static constexpr int kMinStep = 50;

  struct SPoint {
    int curve;
    float x;
    float y;
  };

  // Starts the graph's clock now.
  CMeasureGraph();

  // Every point goes; the largest y starts again.
  void Clear();
  // One curve of the measure over the last ten seconds, at the step of the
  // resolution value.
  void PlotMeasure(CMeasure* measure, int curve);
  // The same with the elapsed time given.
  void PlotMeasureAt(CMeasure* measure, int curve, DWORD elapsed);
  // Appends the point (nothing for a curve outside 0 to 2498); a y above the largest so far sets the vertical range
  // to 1.2 times it.
  void AddPoint(int curve, float x, float y);
  // The screen position of a point, truncated to whole pixels.
  void MapPoint(float x, float y, int* screenX, int* screenY) const;
  // The step in milliseconds for a resolution value (at least kMinStep).
  static int StepOf(int resolution);

  // The resolution value; with a graph window, its resolution control's
  // value is taken at each plot.
  void SetResolution(int value) { m_iResolution = value; }
  int GetResolution() const { return m_iResolution; }
  // The window that draws the graph (null: none); not owned.
  void SetWindow(IMeasureGraphWindow* window) { m_pWindow = window; }
  IMeasureGraphWindow* GetWindow() const { return m_pWindow; }
  // Hands the graph to its window.
  void Attach();
  // Hiding hides the window; showing shows it only when the graph was
  // hidden before, so that a window closed by its user stays closed until
  // the graph is hidden and shown again.
  void SetVisible(bool show);
  // The visible range: x (milliseconds) and y maximum, x and y minimum.
  void GetMax(float* x, float* y) const;
  void GetMin(float* x, float* y) const;
  // Every series name goes.
  void ClearNames() { m_CurveNames.clear(); }
  // The screen rectangle of the plot (20, 100, 1220, 350 at first).
  void SetPlotRect(int left, int top, int right, int bottom);
  int GetPlotLeft() const { return m_iLeft; }
  int GetPlotTop() const { return m_iTop; }
  int GetPlotRight() const { return m_iRight; }
  int GetPlotBottom() const { return m_iBottom; }
  int GetCurveCount() const { return static_cast<int>(m_CurveNames.size()); }
  bool IsVisible() const { return m_bVisible; }
  const std::vector<SPoint>& GetPoints() const { return m_Points; }
  // The curve's measure name; null for a curve without one.
  const char* GetCurveName(int curve) const;
  float GetFrom() const { return m_fFrom; }
  float GetTo() const { return m_fTo; }
  float GetRangeTop() const { return m_fTop; }
  float GetLargest() const { return m_fLargest; }
  void SetStartTime(DWORD ticks) { m_dwStart = ticks; }

 private:
  std::vector<SPoint> m_Points;
  std::vector<const char*> m_CurveNames;
  DWORD m_dwStart = 0;
  DWORD m_dwRefreshCounter = 0;
  float m_fFrom = 0.0f;
  float m_fTo = static_cast<float>(kSpan);
  float m_fTop = 1.0f;
  float m_fLargest = -99999.0f;
  int m_iResolution = 0;
  int m_iLeft = kLeft;
  int m_iTop = kTop;
  int m_iRight = kRight;
  int m_iBottom = kBottom;
  IMeasureGraphWindow* m_pWindow = nullptr;
  bool m_bVisible = false;
};
