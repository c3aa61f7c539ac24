// The measure graph: where points land on screen, how a curve is plotted
// over the last ten seconds and the least step of the plot.
#include <gtest/gtest.h>

#include "core/system/Measure.h"
#include "core/system/MeasureGraph.h"
#include "core/system/MeasureSystem.h"

namespace {

TEST(MeasureGraph, MapPointPutsTheRangesCornersOnThePlotsCorners) {
  CMeasureGraph graph;
  CMeasure measure("Probe", nullptr, 0);
  graph.PlotMeasureAt(&measure, 0, 25000);
  EXPECT_EQ(graph.GetFrom(), 15000.0f);
  EXPECT_EQ(graph.GetTo(), 25000.0f);
  graph.AddPoint(0, 20000.0f, 5.0f);
  EXPECT_FLOAT_EQ(graph.GetRangeTop(), 6.0f);
  struct SCase {
    float x, y;
    int sx, sy;
  };
  const SCase cases[] = {{15000.0f, 0.0f, 20, 350}, {25000.0f, 6.0f, 1220, 100}, {20000.0f, 3.0f, 620, 225},
                         {15001.0f, 0.0f, 20, 350}};
  for (const SCase& c : cases) {
    int sx = 0, sy = 0;
    graph.MapPoint(c.x, c.y, &sx, &sy);
    EXPECT_EQ(sx, c.sx) << c.x;
    EXPECT_EQ(sy, c.sy) << c.y;
  }
  // A smaller y leaves the range; Clear starts the largest again.
  graph.AddPoint(0, 20000.0f, 2.0f);
  EXPECT_FLOAT_EQ(graph.GetRangeTop(), 6.0f);
  graph.Clear();
  EXPECT_TRUE(graph.GetPoints().empty());
  EXPECT_EQ(graph.GetLargest(), -99999.0f);
}

TEST(MeasureGraph, TheStepFollowsTheResolutionAndNeverFallsBelow50) {
  struct SCase {
    int resolution;
    int step;
  };
  // 1000 - (s / 4 + 75) * 9.5, whole; from s = 120 it would be 2, from 124
  // 0 or below.
  const SCase cases[] = {{0, 287}, {3, 287}, {4, 278}, {100, 50}, {119, 50}, {120, 50}, {124, 50}, {1000, 50}};
  for (const SCase& c : cases) EXPECT_EQ(CMeasureGraph::StepOf(c.resolution), c.step) << c.resolution;
  // 96 gives 1000 - 99 * 9.5 = 59.5: 59, the last step above the least.
  EXPECT_EQ(CMeasureGraph::StepOf(96), 59);
}

TEST(MeasureGraph, APlotAddsAPointPerStepOverTheLastTenSeconds) {
  ASSERT_EQ(CreateMeasureSystem(), 0);
  CMeasure measure("Plotted", nullptr, 0);
  struct SCase {
    int resolution;
    std::size_t points;
  };
  // t = 0, d, 2d, ... while t < 10000 - d.
  const SCase cases[] = {{0, 34}, {4, 35}, {124, 199}};
  for (const SCase& c : cases) {
    CMeasureGraph graph;
    graph.SetResolution(c.resolution);
    graph.PlotMeasureAt(&measure, 2, 4000);
    EXPECT_EQ(graph.GetFrom(), 0.0f);
    EXPECT_EQ(graph.GetTo(), 4000.0f);
    const auto& points = graph.GetPoints();
    ASSERT_EQ(points.size(), c.points) << c.resolution;
    const int step = CMeasureGraph::StepOf(c.resolution);
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(points[i].curve, 2);
      EXPECT_EQ(points[i].x, 4000.0f - static_cast<float>(i) * static_cast<float>(step));
      EXPECT_GE(points[i].y, 0.0f);
    }
    EXPECT_STREQ(graph.GetCurveName(2), "Plotted");
    EXPECT_EQ(graph.GetCurveName(1), nullptr);
    EXPECT_EQ(graph.GetCurveName(3), nullptr);
  }
  // Curves outside 0 to 2498 add nothing.
  CMeasureGraph graph;
  graph.PlotMeasureAt(&measure, CMeasureGraph::kMaxCurves, 4000);
  graph.PlotMeasureAt(&measure, -1, 4000);
  graph.PlotMeasureAt(nullptr, 0, 4000);
  EXPECT_TRUE(graph.GetPoints().empty());
  graph.PlotMeasureAt(&measure, CMeasureGraph::kMaxCurves - 1, 4000);
  EXPECT_FALSE(graph.GetPoints().empty());
  DeleteMeasureSystem();
}

}  // namespace
