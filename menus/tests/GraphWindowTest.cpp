// The graph window on the recording GUI: its curves' draw calls carry the
// points where the graph maps them, one colour per curve with its name, and
// the resolution control's value sets the graph's step.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/system/Measure.h"
#include "core/system/MeasureGraph.h"
#include "engine/device/W3DebugFont.h"
#include "gui/GuiDesktop.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiScrollBar.h"
#include "gui/tests/GuiSystemFixture.h"
#include "menus/GraphWindow.h"
#include "platform/d3d9/D3D9Null.h"

namespace {

class GraphWindowTest : public gui_test::GuiSystemFixture {};

TEST_F(GraphWindowTest, TheCurvesAreDrawnWhereTheGraphMapsTheirPoints) {
  Init();
  auto* window = new CGraphWindow(SRect{0, 0, 320, 240});
  GuiGetActiveDesktop()->AddChild(window);
  CMeasureGraph graph;
  graph.SetWindow(window);
  graph.SetPlotRect(20, 100, 300, 200);
  // Ranges 0 to 10000 across, 0 to 1.2 x 10 up.
  graph.AddPoint(0, 0.0f, 0.0f);
  graph.AddPoint(0, 5000.0f, 10.0f);
  graph.AddPoint(0, 10000.0f, 5.0f);
  graph.AddPoint(1, 0.0f, 6.0f);
  graph.AddPoint(1, 10000.0f, 6.0f);
  graph.Attach();
  graph.SetVisible(true);
  EXPECT_TRUE(window->IsVisible());
  struct SCase {
    int curve;
    std::vector<SPoint> points;
  };
  const SCase cases[] = {{0, {{20, 200}, {160, 116}, {300, 158}}}, {1, {{20, 150}, {300, 150}}}};
  XxxD3DNullClearCalls();
  GuiRenderFrame();
  std::vector<SXxxD3DDraw> strips;
  for (const SXxxD3DDraw& draw : XxxD3DNullDraws())
    if (draw.type == D3DPT_LINESTRIP) strips.push_back(draw);
  ASSERT_EQ(strips.size(), 2u);
  for (const SCase& c : cases) {
    std::vector<SPoint> mapped;
    window->MapCurve(c.curve, mapped);
    ASSERT_EQ(mapped.size(), c.points.size());
    const SXxxD3DDraw& draw = strips[static_cast<std::size_t>(c.curve)];
    EXPECT_EQ(draw.primitiveCount, c.points.size() - 1);
    ASSERT_EQ(draw.stride, sizeof(SW3TextVertex));
    ASSERT_EQ(draw.vertices.size(), c.points.size() * sizeof(SW3TextVertex));
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_EQ(mapped[i].x, c.points[i].x) << c.curve << " " << i;
      EXPECT_EQ(mapped[i].y, c.points[i].y) << c.curve << " " << i;
      SW3TextVertex vertex;
      std::memcpy(&vertex, draw.vertices.data() + i * sizeof vertex, sizeof vertex);
      EXPECT_EQ(vertex.x, static_cast<float>(c.points[i].x));
      EXPECT_EQ(vertex.y, static_cast<float>(c.points[i].y));
      EXPECT_EQ(vertex.diffuse, CGraphWindow::kCurveColours[c.curve]);
    }
  }
  graph.SetVisible(false);
  EXPECT_FALSE(window->IsVisible());
  graph.SetWindow(nullptr);
  delete window;
}

TEST_F(GraphWindowTest, TheResolutionControlSetsTheStepAndNamesFollowTheCurves) {
  Init();
  auto* window = new CGraphWindow(SRect{0, 0, 320, 240});
  GuiGetActiveDesktop()->AddChild(window);
  CMeasureGraph graph;
  graph.SetWindow(window);
  CMeasure measure("Frame", nullptr, 0);
  struct SCase {
    DWORD value;
    int step;
  };
  // 1000 - (s / 4 + 75) x 9.5, never below 50; the control stops at 124.
  const SCase cases[] = {{0, 287}, {40, 192}, {100, 50}, {124, 50}, {500, 50}};
  for (const SCase& c : cases) {
    window->GetResolutionControl()->SetValue(c.value, false);
    graph.Clear();
    graph.PlotMeasureAt(&measure, 0, 20000);
    EXPECT_EQ(graph.GetResolution(), static_cast<int>(c.value < 124 ? c.value : 124));
    EXPECT_EQ(CMeasureGraph::StepOf(graph.GetResolution()), c.step);
    const std::size_t expected = static_cast<std::size_t>((10000 - c.step + c.step - 1) / c.step);
    EXPECT_EQ(graph.GetPoints().size(), expected) << c.value;
  }
  graph.Attach();
  ASSERT_NE(window->GetCurveLabel(0), nullptr);
  EXPECT_STREQ(window->GetCurveLabel(0)->GetText().GetText(), "Frame");
  EXPECT_EQ(window->GetCurveLabel(0)->GetFontColor(), CGraphWindow::kCurveColours[0]);
  graph.SetWindow(nullptr);
  delete window;
}

}  // namespace
