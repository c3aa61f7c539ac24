// The front end's graph window ("GraphWindow"): draws the curves of the
// measure graph through the graph's own mapping, each curve in a colour of
// its own with its measure's name beside the plot, and carries the
// resolution control whose value sets the graph's step.
#pragma once

#include <vector>

#include "core/system/MeasureGraph.h"
#include "gui/GuiWindow.h"

class CGuiLabel;
class CGuiScrollBar;

class CGraphWindow : public CGuiWindow, public IMeasureGraphWindow {
 public:
  // The resolution control's largest value: the step is the least from 100
  // on, and the control's range goes a little past that.
  static constexpr DWORD kMaxResolution = 124;
  static constexpr int kColourCount = 8;
  // The curves' colours, in curve order (repeating).
  static const DWORD kCurveColours[kColourCount];

  explicit CGraphWindow(const SRect& rect);
  ~CGraphWindow() override;

  INT Draw() override;

  void AttachGraph(const CMeasureGraph* graph) override;
  void ShowGraph(bool show) override { SetVisible(show); }
  bool IsGraphShown() const override { return IsVisible(); }
  int GetResolution() const override;

  // The line strip of one curve in screen pixels, as the graph maps it.
  void MapCurve(int curve, std::vector<SPoint>& out) const;
  CGuiScrollBar* GetResolutionControl() const { return m_pResolution; }
  // The name label of a curve; null past the curves shown.
  CGuiLabel* GetCurveLabel(int curve) const;
  const CMeasureGraph* GetGraph() const { return m_pGraph; }

 private:
  void UpdateLabels();

  const CMeasureGraph* m_pGraph = nullptr;
  CGuiScrollBar* m_pResolution = nullptr;
  std::vector<CGuiLabel*> m_Labels;
};
