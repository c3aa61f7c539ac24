// The measure display's chart window on the recording GUI: the samples'
// squares and lines, the legend, the axes' labels, maximise and restore,
// the buttons and the resolution bar.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/system/Measure.h"
#include "core/system/MeasureGraph.h"
#include "core/system/MeasureSystem.h"
#include "gui/GuiDesktop.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiCheckBox.h"
#include "gui/controls/GuiScrollBar.h"
#include "gui/tests/GuiSystemFixture.h"
#include "menus/GraphWindow.h"
#include "menus/tests/MenuTestSupport.h"
#include "platform/d3d9/D3D9Null.h"

namespace {

// Draws the chart window on the null Direct3D device and checks the result at two depths: a
// subclass records the rectangles and labels the window asks for before passing them on, and the
// device records the vertices that follow. The drawing tests feed samples or measures to a
// CMeasureGraph tied to the window, render one frame and look up positions worked out by hand from
// a fixed plot rectangle. The graph keeps a pointer to its window, so the two are parted before
// the window is deleted. The last tests use the plain window and check its rectangles, its
// resolution and its buttons.
struct SGraphFill {
  SRect rect;
  DWORD colour;
};

struct SGraphText {
  INT x;
  INT y;
  DWORD colour;
  std::string text;
};

// Keeps what the window draws, and draws it.
class CRecordingGraphWindow : public CGraphWindow {
 public:
  using CGraphWindow::CGraphWindow;
  std::vector<SGraphFill> fills;
  std::vector<SGraphText> texts;

  bool HasFill(INT left, INT top, DWORD colour) const {
    for (const SGraphFill& f : fills)
      if (f.rect.left == left && f.rect.top == top && f.colour == colour) return true;
    return false;
  }
  // The pointer goes into texts, so it holds until the next Render clears the list or a new label
  // makes it grow. Where two labels share a position, the one drawn first is returned.
  const SGraphText* FindText(INT x, INT y) const {
    for (const SGraphText& t : texts)
      if (t.x == x && t.y == y) return &t;
    return nullptr;
  }

 protected:
  // Recorded before the base class runs, so a rectangle counts even where it lies outside the
  // window. The base call keeps the real draw for the test that reads the device.
  void FillArea(INT left, INT top, INT right, INT bottom, DWORD colour) override {
    fills.push_back(SGraphFill{SRect{left, top, right, bottom}, colour});
    CGraphWindow::FillArea(left, top, right, bottom, colour);
  }
  void DrawLabel(INT x, INT y, DWORD colour, const char* text) override {
    texts.push_back(SGraphText{x, y, colour, text});
    CGraphWindow::DrawLabel(x, y, colour, text);
  }
};

class GraphWindowTest : public gui_test::GuiSystemFixture {
 protected:
  void WithLayout() { m_Files.Put(GRAPHWINDOW_LAYOUT, menus_test::SourceBytes("data/gui/GraphWindow.xml")); }

  // A window at the desktop's corner with the graph's plot at 20, 100 to
  // 300, 200, ranges 0 to 10000 ms and (after a y of 10) 0 to 12.
  CRecordingGraphWindow* MakeWindow(CMeasureGraph& graph) {
    auto* window = new CRecordingGraphWindow(SRect{0, 0, 320, 240});
    graph.SetWindow(window);
    graph.SetPlotRect(20, 100, 300, 200);
    return window;
  }

  // The lists are cleared after attaching and showing, so they hold what this one frame drew and
  // nothing from an earlier Render.
  void Render(CMeasureGraph& graph, CRecordingGraphWindow* window) {
    graph.Attach();
    graph.SetVisible(true);
    window->fills.clear();
    window->texts.clear();
    GuiRenderFrame();
  }
};

TEST_F(GraphWindowTest, WithoutAGraphNothingIsDrawn) {
  Init();
  auto* window = new CRecordingGraphWindow(SRect{0, 0, 320, 240});
  XxxD3DNullClearCalls();
  GuiRenderFrame();
  // The frame with the window still hidden gives the count to compare with, because the desktop
  // may have draws of its own.
  const std::size_t hidden = XxxD3DNullDraws().size();
  window->SetVisible(true);
  XxxD3DNullClearCalls();
  GuiRenderFrame();
  EXPECT_EQ(XxxD3DNullDraws().size(), hidden);
  EXPECT_EQ(window->Draw(), 0);
  EXPECT_TRUE(window->fills.empty());
  EXPECT_TRUE(window->texts.empty());
  delete window;
}

TEST_F(GraphWindowTest, SamplesAreSquaresInTheSeriesColourAndOutsideXIsLeftOut) {
  Init();
  CMeasureGraph graph;
  CRecordingGraphWindow* window = MakeWindow(graph);
  // x is 20 + 5000 / 10000 * 280 = 160; y is 200 - 10 / 12 * 100 = 116.7, cut to 116.
  graph.AddPoint(0, 5000.0f, 10.0f);   // 160, 116
  graph.AddPoint(0, 11000.0f, 6.0f);   // past the x maximum
  // A sample outside the x range is dropped, but a y below the minimum is held to the axis: -3
  // would fall at 225 and is drawn at 200.
  graph.AddPoint(1, 10000.0f, -3.0f);  // below the y minimum: on the axis
  graph.AddPoint(1, -1.0f, 6.0f);      // before the x minimum
  Render(graph, window);
  EXPECT_TRUE(window->HasFill(160, 116, 0xFFFF0000u));
  EXPECT_TRUE(window->HasFill(300, 200, 0xFF00FF00u));
  std::size_t squares = 0;
  for (const SGraphFill& f : window->fills)
    if (f.rect.right - f.rect.left == 2 && f.rect.bottom - f.rect.top == 2) ++squares;
  EXPECT_EQ(squares, 2u);
  // On the recording device: a quad in red whose corner is at the sample's
  // pixel (the window stands at the desktop's corner).
  bool seen = false;
  for (const SXxxD3DDraw& draw : XxxD3DNullDraws()) {
    // A vertex is read as two floats at offset 0 and a colour at offset 16, which takes at least
    // 20 bytes; draws with shorter vertices cannot hold that and are passed over.
    if (draw.method != "DrawPrimitiveUP" || draw.stride < 20) continue;
    for (std::size_t at = 0; at + draw.stride <= draw.vertices.size(); at += draw.stride) {
      float xy[2];
      DWORD colour = 0;
      std::memcpy(xy, draw.vertices.data() + at, sizeof xy);
      std::memcpy(&colour, draw.vertices.data() + at + 16, sizeof colour);
      // The bounds leave room for a half-pixel shift: a corner at 159.5, 115.5 passes just as 160,
      // 116 does.
      if (colour == 0xFFFF0000u && xy[0] >= 159.0f && xy[0] <= 160.5f && xy[1] >= 115.0f && xy[1] <= 116.5f)
        seen = true;
    }
  }
  EXPECT_TRUE(seen);
  // The graph is a local that outlives the window, so it must let go of the pointer before the
  // delete.
  graph.SetWindow(nullptr);
  delete window;
}

TEST_F(GraphWindowTest, SeriesColoursPastElevenAndNegativeAreWhite) {
  struct SCase {
    int series;
    DWORD colour;
  };
  // Both sides of the upper edge are tried, 11 with a colour of its own and 12 without, as is -1
  // just below the lower edge.
  const SCase cases[] = {{0, 0xFFFF0000u}, {5, 0xFFFF00FFu}, {6, 0xFF880000u}, {11, 0xFF880088u},
                         {12, 0xFFFFFFFFu}, {-1, 0xFFFFFFFFu}, {1000, 0xFFFFFFFFu}};
  for (const SCase& c : cases) EXPECT_EQ(CGraphWindow::SeriesColor(c.series), c.colour) << c.series;
}

TEST_F(GraphWindowTest, LineModeJoinsAcrossASkippedSampleButNotRightwardsOrOnOnePixel) {
  Init();
  CMeasureGraph graph;
  CRecordingGraphWindow* window = MakeWindow(graph);
  auto* lines = dynamic_cast<CGuiCheckBox*>(window->FindChild("LineCheckBox", true));
  ASSERT_NE(lines, nullptr);
  lines->Check();
  EXPECT_TRUE(window->IsLineMode());
  // A line runs from the newer sample to the older one and, being flatter than steep, is drawn
  // when that leads rightwards. Times falling from 10,000 to 4,000 therefore give lines.
  graph.AddPoint(0, 10000.0f, 10.0f);  // 300, 116: top of the range is 12
  graph.AddPoint(0, 8000.0f, 6.0f);    // 244, 150
  graph.AddPoint(0, 12500.0f, 6.0f);   // skipped: the chain goes on past it
  graph.AddPoint(0, 4000.0f, 6.0f);    // 132, 150
  graph.AddPoint(0, 4000.0f, 6.0f);    // the same pixel: no line
  graph.AddPoint(1, 9000.0f, 0.0f);    // 272, 200: far right and lower, no line
  Render(graph, window);
  // 244, 150 to 300, 116 steps along x from 246, the slope's part cut
  // towards zero.
  EXPECT_TRUE(window->HasFill(246, 149, 0xFFFF0000u));
  // The slope is (116 - 150) / (300 - 244) = -0.607. At 246 that makes -1.2, cut to -1, hence 149;
  // at 272 it makes -17, hence 133.
  EXPECT_TRUE(window->HasFill(272, 133, 0xFFFF0000u));
  // 132, 150 to 244, 150: every second pixel from 134 to 244.
  for (INT x = 134; x <= 244; x += 2) EXPECT_TRUE(window->HasFill(x, 150, 0xFFFF0000u)) << x;
  // Nothing of series 1's colour but its own square.
  std::size_t green = 0;
  for (const SGraphFill& f : window->fills)
    if (f.colour == 0xFF00FF00u) ++green;
  EXPECT_EQ(green, 1u);
  // The count takes in all colours. Axes, ticks and squares are the same in both frames, so a
  // smaller number after Uncheck comes from the missing lines.
  const std::size_t red = window->fills.size();
  lines->Uncheck();
  EXPECT_FALSE(window->IsLineMode());
  Render(graph, window);
  EXPECT_LT(window->fills.size(), red);
  graph.SetWindow(nullptr);
  delete window;
}

TEST_F(GraphWindowTest, PlotLineStepsAlongTheLongerSide) {
  Init();
  CMeasureGraph graph;
  CRecordingGraphWindow* window = MakeWindow(graph);
  struct SCase {
    INT x1, y1, x2, y2;
    std::vector<SPoint> squares;
  };
  // Squares come two pixels apart along the longer side, the first one two pixels from the start,
  // and the other coordinate is cut towards zero. From 10, 10 to 11, 16 the x offsets are 0.33,
  // 0.67 and 1, which gives 10, 10 and 11.
  const SCase cases[] = {
      {10, 10, 16, 13, {{12, 11}, {14, 12}, {16, 13}}},  // along x, rightwards
      {16, 13, 10, 10, {}},                              // along x, leftwards: nothing
      {10, 10, 11, 16, {{10, 12}, {10, 14}, {11, 16}}},  // along y, down
      {10, 16, 10, 11, {{10, 14}, {10, 12}}},            // along y, up, stops short of 11
      {7, 7, 7, 7, {}},                                  // one point
      {10, 10, 11, 10, {}},                              // one pixel right
  };
  for (const SCase& c : cases) {
    window->fills.clear();
    window->PlotLine(c.x1, c.y1, c.x2, c.y2, 0xFF123456u);
    ASSERT_EQ(window->fills.size(), c.squares.size()) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    for (std::size_t i = 0; i < c.squares.size(); ++i) {
      EXPECT_EQ(window->fills[i].rect.left, c.squares[i].x);
      EXPECT_EQ(window->fills[i].rect.top, c.squares[i].y);
      EXPECT_EQ(window->fills[i].rect.right, c.squares[i].x + 2);
      EXPECT_EQ(window->fills[i].rect.bottom, c.squares[i].y + 2);
    }
  }
  graph.SetWindow(nullptr);
  delete window;
}

TEST_F(GraphWindowTest, TheEighthNameStartsTheLegendsSecondRow) {
  Init();
  CMeasureGraph graph;
  CRecordingGraphWindow* window = MakeWindow(graph);
  const char* names[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
  std::vector<CMeasure*> measures;
  for (int i = 0; i < 8; ++i) {
    measures.push_back(new CMeasure(names[i], nullptr, 0));
    graph.PlotMeasureAt(measures.back(), i, 20000);
  }
  Render(graph, window);
  for (int j = 0; j < 8; ++j) {
    // Seven names make a row: index 6 stands at 920, 215 and index 7 at 20, 230. Five of the eight
    // positions are at or past the window's right edge of 320, and are found because labels are
    // recorded before the base class draws them.
    const SGraphText* text = window->FindText(20 + (j % 7) * 150, 200 + (j / 7 + 1) * 15);
    ASSERT_NE(text, nullptr) << j;
    EXPECT_EQ(text->text, names[j]);
    EXPECT_EQ(text->colour, CGraphWindow::SeriesColor(j));
  }
  // The legend ends at the first series without a name.
  graph.ClearNames();
  Render(graph, window);
  EXPECT_EQ(window->FindText(20, 215), nullptr);
  graph.SetWindow(nullptr);
  delete window;
  for (CMeasure* m : measures) delete m;
}

TEST_F(GraphWindowTest, TheTicksReadTheSecondsFromTheXMinimum) {
  Init();
  struct SCase {
    DWORD elapsed;
    unsigned first;
  };
  // x minimum 0 and 25,500 ms.
  const SCase cases[] = {{4000, 0}, {35500, 25}};
  for (const SCase& c : cases) {
    CMeasureGraph graph;
    CRecordingGraphWindow* window = MakeWindow(graph);
    CMeasure measure("Frame", nullptr, 0);
    // The x range is 10,000 ms wide and ends at the elapsed time once that is larger: 35,500 -
    // 10,000 = 25,500, shown as 25 whole seconds. At 4,000 the minimum stays 0.
    graph.PlotMeasureAt(&measure, 0, c.elapsed);
    Render(graph, window);
    // Step (300 - 20) / 10 = 28.
    const SGraphText* start = window->FindText(20, 200);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->text, std::to_string(c.first));
    for (INT i = 1; i <= 10; ++i) {
      // The label starts 10 pixels left of its tick and the mark 1 pixel left. For i = 10 the tick
      // is at 300, so the label is at 290, the same x as the unit 15 pixels below it.
      const SGraphText* tick = window->FindText(20 + i * 28 - 10, 200);
      ASSERT_NE(tick, nullptr) << i;
      EXPECT_EQ(tick->text, std::to_string(c.first + static_cast<unsigned>(i))) << c.elapsed;
      EXPECT_TRUE(window->HasFill(20 + i * 28 - 1, 195, 0xFFFFFFFFu)) << i;
    }
    const SGraphText* unit = window->FindText(290, 215);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->text, "sec");
    const SGraphText* bottom = window->FindText(20, 183);
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->text, "0.000");
    const SGraphText* top = window->FindText(20, 83);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->text.back(), '%');
    EXPECT_TRUE(window->HasFill(20, 200, 0xFFFFFFFFu));  // horizontal axis
    EXPECT_TRUE(window->HasFill(19, 100, 0xFFFFFFFFu));  // vertical axis
    graph.SetWindow(nullptr);
    delete window;
  }
}

TEST_F(GraphWindowTest, TwoMaximiseClicksBringEveryRectangleBack) {
  WithLayout();
  Init();
  CMeasureGraph graph;
  auto* window = new CGraphWindow();
  graph.SetWindow(window);
  graph.Attach();
  EXPECT_EQ(window->GetObjectRect(), (SRect{10, 500, 1270, 1000}));
  EXPECT_FALSE(window->IsVisible());
  auto* box = dynamic_cast<CGuiCheckBox*>(window->FindChild("MaximizeCheckBox", true));
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->IsChecked());
  const char* moved[] = {"OkBtn", "HorisontalScr", "ClearAllBtn"};
  const INT lefts[] = {481, 470, 3};
  const INT rights[] = {687, 693, 209};
  // The comparisons below take the top and bottom from here; left and right are checked against
  // the fixed values in lefts and rights, both maximised and restored.
  SRect before[3];
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(window->FindChild(moved[i], true), nullptr) << moved[i];
    before[i] = window->FindChild(moved[i], true)->GetObjectRect();
  }
  box->Check();
  // The window's top goes from 500 to 10, so the plot's bottom and the three controls must move
  // down by 490 to keep their place at the lower edge.
  graph.Attach();
  EXPECT_EQ(window->GetObjectRect(), (SRect{10, 10, 1270, 1000}));
  EXPECT_STREQ(box->GetText().GetText(), "Minimize");
  EXPECT_EQ(graph.GetPlotBottom(), CMeasureGraph::kBottom + 490);
  EXPECT_EQ(window->GetPlotRect().bottom, CMeasureGraph::kBottom + 490);
  for (int i = 0; i < 3; ++i) {
    const SRect& now = window->FindChild(moved[i], true)->GetObjectRect();
    EXPECT_EQ(now, (SRect{lefts[i], before[i].top + 490, rights[i], before[i].bottom + 490})) << moved[i];
  }
  box->Uncheck();
  graph.Attach();
  EXPECT_EQ(window->GetObjectRect(), (SRect{10, 500, 1270, 1000}));
  EXPECT_STREQ(box->GetText().GetText(), "Maximize");
  EXPECT_EQ(graph.GetPlotBottom(), CMeasureGraph::kBottom);
  EXPECT_EQ(graph.GetPlotTop(), CMeasureGraph::kTop);
  EXPECT_EQ(graph.GetPlotLeft(), CMeasureGraph::kLeft);
  EXPECT_EQ(graph.GetPlotRight(), CMeasureGraph::kRight);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(window->FindChild(moved[i], true)->GetObjectRect(), (SRect{lefts[i], before[i].top, rights[i], before[i].bottom}))
        << moved[i];
  graph.SetWindow(nullptr);
  delete window;
}

TEST_F(GraphWindowTest, TheResolutionIsHeldWithinOneTo123AndABarIsMadeWithoutTheLayout) {
  struct SCase {
    bool layout;
  };
  for (const SCase c : {SCase{false}, SCase{true}}) {
    if (c.layout) WithLayout();
    Init();
    auto* window = new CGraphWindow();
    CGuiScrollBar* bar = window->GetResolutionControl();
    ASSERT_NE(bar, nullptr) << c.layout;
    EXPECT_EQ(window->FindChild("HorisontalScr", true), bar);
    // The bar's range follows its track's length; the window holds the
    // value it hands on.
    struct SValue {
      DWORD set;
      int read;
    };
    // Both limits are tried from either side, 0 with 1 and 123 with 124. The last value set is
    // also the one the graph reads below, hence 123 there.
    const SValue values[] = {{0, 1}, {1, 1}, {60, 60}, {123, 123}, {124, 123}, {5000, 123}};
    for (const SValue& v : values) {
      bar->SetValue(v.set, false);
      EXPECT_EQ(window->GetResolution(), v.read) << v.set;
    }
    // The graph reads it at each plot, and its step stays positive.
    CMeasureGraph graph;
    graph.SetWindow(window);
    CMeasure measure("Frame", nullptr, 0);
    graph.PlotMeasureAt(&measure, 0, 20000);
    EXPECT_EQ(graph.GetResolution(), 123);
    EXPECT_GT(CMeasureGraph::StepOf(graph.GetResolution()), 0);
    graph.SetWindow(nullptr);
    delete window;
    // Called by hand so that Init can run again for the next case. The test framework calls it
    // once more after the body, so it has to bear a call with nothing set up.
    TearDown();
  }
}

TEST_F(GraphWindowTest, OkHidesUntilTheDisplayComesOnAgainAndClearAllForgetsTheSeries) {
  WithLayout();
  Init();
  // Clear all also empties the measure system's marks, so the system must exist before that click.
  ASSERT_EQ(CreateMeasureSystem(), 0);
  CMeasureGraph graph;
  auto* window = new CGraphWindow();
  graph.SetWindow(window);
  CMeasure measure("Frame", nullptr, 0);
  graph.PlotMeasureAt(&measure, 0, 20000);
  graph.PlotMeasureAt(&measure, 1, 20000);
  graph.Attach();
  graph.SetVisible(true);
  EXPECT_TRUE(window->IsVisible());
  auto* ok = dynamic_cast<CGuiButton*>(window->FindChild("OkBtn", true));
  ASSERT_NE(ok, nullptr);
  ok->m_Clicked.Broadcast<CCollectAll<INT>>(ok);
  EXPECT_FALSE(window->IsVisible());
  // Showing a display that is already on does not undo OK; it has to go off and on again.
  graph.SetVisible(true);
  EXPECT_FALSE(window->IsVisible());
  graph.SetVisible(false);
  graph.SetVisible(true);
  EXPECT_TRUE(window->IsVisible());

  g_pMeasureSystem->SetCursor(&measure);
  g_pMeasureSystem->ToggleGraphMark();
  ASSERT_EQ(g_pMeasureSystem->GetMarked().size(), 1u);
  auto* clear = dynamic_cast<CGuiButton*>(window->FindChild("ClearAllBtn", true));
  ASSERT_NE(clear, nullptr);
  clear->m_Clicked.Broadcast<CCollectAll<INT>>(clear);
  EXPECT_EQ(graph.GetCurveName(0), nullptr);
  EXPECT_EQ(graph.GetCurveName(1), nullptr);
  EXPECT_TRUE(g_pMeasureSystem->GetMarked().empty());
  // Unmarked: marking again adds it.
  g_pMeasureSystem->ToggleGraphMark();
  EXPECT_EQ(g_pMeasureSystem->GetMarked().size(), 1u);
  // The measure is a local, so the system must drop it as cursor and as mark before it goes out of
  // scope.
  g_pMeasureSystem->SetCursor(nullptr);
  g_pMeasureSystem->ClearMarked();
  graph.SetWindow(nullptr);
  delete window;
  DeleteMeasureSystem();
}

}  // namespace
