// How the view and the palette drive a tool, with the palette's real
// selection and the view's real routing: one release per accepted press,
// cell-change moves, the right-button codes, re-activation, a refused
// selection, the busy bytes, the active brush and the navigation override.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/shell/EditorKeyBindings.h"
#include "editor/tools/tests/ToolSession.h"

namespace {

// Sends real window messages to the view and checks which of them reach the current tool.
// CRoutedTool logs its activations, moves, leaves, presses and releases in calls, and its public
// fields set how it answers. The fixture registers it under kRoutedButton, selects it and empties
// the log, so a test begins with the tool current and nothing recorded. Tests then use Press,
// MoveTo and SelectEditTool and compare the log with the shell's globals: the current tool, the
// two drag flags and the mouse capture.
class CRoutedTool final : public CEditTool {
 public:
  struct SCall {
    std::string name;
    int x, y;
    bool inside;
  };
  // Selection and deselection share one log, so a test can read their order. CanSelect logs
  // nothing, which is why a refused selection leaves calls empty.
  void Activate(CEditorView*, bool active) override { calls.push_back({active ? "on" : "off", 0, 0, true}); }
  bool CanSelect(CEditorView*) override { return !refuses; }
  // x and y are stored as the view passes them. With kEditToolCellInput set in the flags they are
  // a square or a vertex, not pixels.
  bool OnMouseMoveEx(CEditorView*, const POINT*, int x, int y, int, int, std::uint32_t, bool inside) override {
    calls.push_back({"move", x, y, inside});
    return false;
  }
  bool OnMouseLeave(CEditorView*) override {
    calls.push_back({"leave", 0, 0, false});
    return false;
  }
  // True accepts the press. The tests then expect the view's window to hold the capture and
  // exactly one lup to follow.
  bool OnLButtonDownEx(CEditorView*, const POINT*, int x, int y, std::uint32_t, bool) override {
    calls.push_back({"ldown", x, y, true});
    return true;
  }
  void OnLButtonUpEx(CEditorView*, const POINT*, int x, int y, std::uint32_t, bool inside) override {
    calls.push_back({"lup", x, y, inside});
  }
  // The coordinates are dropped, so only the count of rdown means anything. The answer comes from
  // a field so that one tool can play each of the right-button codes.
  std::int32_t OnRButtonDownEx(CEditorView*, const POINT*, int, int, std::uint32_t, bool) override {
    calls.push_back({"rdown", 0, 0, true});
    return rightAnswer;
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (const SCall& call : calls) n += call.name == name ? 1 : 0;
    return n;
  }
  // Grows until a test clears it. Clear it just before the step being measured, since moves made
  // to set up a case are logged too.
  std::vector<SCall> calls;
  std::int32_t rightAnswer = kEditRightHandled;
  bool refuses = false;
};

// A brush that takes every move while it sizes itself.
class CSizingBrush final : public CViewMouseHook {
 public:
  bool OnMouseMove(CEditorView*, int, int, int, int, std::uint32_t, bool) override {
    ++moves;
    return true;
  }
  // True takes the leave as well, so the tool behind the brush must not hear of it.
  bool OnMouseLeave(CEditorView*) override {
    ++leaves;
    return true;
  }
  int moves = 0, leaves = 0;
};

// SetUp asserts that SetRegisteredTool takes this id, so another value must also be one the
// registry accepts.
constexpr int kRoutedButton = 1358;

class ToolRoutingTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function. Without this check the
    // code below would go on with a session that has no view.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(SetRegisteredTool(kRoutedButton, &tool));
    SelectEditTool(kRoutedButton);
    ASSERT_EQ(g_pCurrentEditTool, &tool);
    // Selecting the tool logged an "on". It is dropped here so that the counts in the tests start
    // from zero.
    tool.calls.clear();
  }
  void TearDown() override {
    // The hook may point at a brush on the test's stack, which is gone by now. The base class
    // clears the hook only after it has closed the document, so it is cleared here first.
    g_pViewMouseHook = nullptr;
    ToolSessionTest::TearDown();
  }
  // A member rather than a local, because the base tear-down still closes the document and empties
  // the registry rows while this tool is registered.
  CRoutedTool tool;
};

TEST_F(ToolRoutingTest, AnAcceptedPressGetsExactlyOneRelease) {
  enum class End { InsideRelease, OutsideRelease, CaptureLost };
  const struct {
    End end;
    bool inside;
  } cases[] = {{End::InsideRelease, true}, {End::OutsideRelease, false}, {End::CaptureLost, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.end));
    tool.calls.clear();
    Press(WM_LBUTTONDOWN, 300, 200, MK_LBUTTON);
    ASSERT_EQ(GetCapture(), window);
    switch (c.end) {
      case End::InsideRelease:
        Press(WM_LBUTTONUP, 310, 210);
        break;
      case End::OutsideRelease:
        // (Under the capture the release still comes to the view.)
        Press(WM_LBUTTONUP, 900, 700);
        break;
      case End::CaptureLost:
        // No button message is sent here, so the single lup counted below has to come from the
        // loss of the capture itself.
        ReleaseCapture();
        break;
    }
    EXPECT_EQ(tool.Count("lup"), 1);
    // A late release after the capture is gone reaches the tool no more.
    Press(WM_LBUTTONUP, 310, 210);
    EXPECT_EQ(tool.Count("lup"), 1);
    EXPECT_FALSE(g_bLeftDrag);
  }
}

TEST_F(ToolRoutingTest, ACellChangeToolHearsOfMovesWithinOneCellOnce) {
  tool.flags = kEditToolPalette | kEditToolSquareMode | kEditToolCellInput | kEditToolCellChangeMoves;
  view->Settings().modeWord = kViewSquareMode;
  // Two neighbouring points of one square, looked for near the viewport's
  // middle (the camera an earlier session left may put a cell edge at any
  // one point).
  POINT a{300, 220};
  POINT first{-1, -1};
  // Tries up to 40 points on a slanting line, from (300, 220) to (417, 298), all inside the 640 by
  // 480 window. It stops at the first point whose diagonal neighbour, one pixel on, lies in the
  // same cell.
  for (int k = 0; k < 40; ++k) {
    POINT p{300 + 3 * k, 220 + 2 * k};
    POINT q{p.x + 1, p.y + 1};
    // PickCell replaces the point it is given with the cell it hit, so copies are picked and p
    // keeps its pixels for the moves below.
    POINT pc = p, qc = q;
    if (view->PickCell(&pc) && view->PickCell(&qc) && pc.x == qc.x && pc.y == qc.y) {
      a = p;
      first = pc;
      break;
    }
  }
  // first is still -1 when no pair was found, and the rest of the test would then prove nothing.
  ASSERT_NE(first.x, -1);
  // Go to another part of the view first, so that the move to a is a change of cell. The log is
  // cleared after this move, not before it.
  MoveTo(10, 10);
  tool.calls.clear();
  MoveTo(a.x, a.y);
  ASSERT_EQ(tool.Count("move"), 1);
  EXPECT_EQ(tool.calls.back().x, first.x);
  MoveTo(a.x + 1, a.y + 1);
  EXPECT_EQ(tool.Count("move"), 1);
  // A forced re-send reaches it all the same.
  view->SimulateMouseMove();
  EXPECT_EQ(tool.Count("move"), 2);
  // Without the flag every move does.
  tool.flags = kEditToolPalette | kEditToolSquareMode | kEditToolCellInput;
  // This goes back to a point of the same cell, a move the flag would have held back. Without the
  // flag it raises the count from 2 to 3.
  MoveTo(a.x, a.y);
  EXPECT_EQ(tool.Count("move"), 3);
}

TEST_F(ToolRoutingTest, VertexPickingGivesVerticesInSquareModeAndNoReadOutKeepsTheStatusField) {
  view->Settings().modeWord = kViewSquareMode;
  // A point nearer another corner of its square than the first one.
  LONG column = -1, row = -1, squareColumn = -1, squareRow = -1;
  POINT at{-1, -1};
  // Both loops also test at.x, so the search ends at the first hit. The four out values then still
  // belong to that point; one more pick would overwrite them and spoil the expected values below.
  for (int y = 200; y < 260 && at.x < 0; y += 3)
    for (int x = 280; x < 340 && at.x < 0; x += 3)
      if (view->PickVertex(x, y, &column, &row) && view->PickSquare(x, y, &squareColumn, &squareRow) &&
          (column != squareColumn || row != squareRow))
        at = POINT{x, y};
  ASSERT_GE(at.x, 0);
  const struct {
    std::uint32_t flags;
    LONG x, y;
    bool readOut;
  } cases[] = {
      {kEditToolCellInput, squareColumn, squareRow, true},
      {kEditToolCellInput | kEditToolVertexPicking, column, row, true},
      {kEditToolCellInput | kEditToolNoReadOut, squareColumn, squareRow, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    tool.flags = kEditToolPalette | kEditToolSquareMode | c.flags;
    // Blank the field before each case, or a read-out left by the case before would pass for a new
    // one.
    SetStatusField(kViewFieldCursor, nullptr);
    tool.calls.clear();
    MoveTo(at.x, at.y);
    ASSERT_EQ(tool.Count("move"), 1);
    EXPECT_EQ(tool.calls.back().x, c.x);
    EXPECT_EQ(tool.calls.back().y, c.y);
    EXPECT_EQ(!StatusFieldText(kViewFieldCursor).empty(), c.readOut);
    MoveTo(10, 10);
  }
}

TEST_F(ToolRoutingTest, TheRightButtonCodes) {
  const struct {
    std::int32_t answer;
    bool defaultSelected, captured;
  } cases[] = {{kEditRightHandled, false, false}, {kEditRightCapture, false, true}, {kEditRightNotHandled, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // Each case needs the routed tool current. kEditRightNotHandled leaves the default tool
    // selected, so the left-drag part after the loop selects it again as well.
    SelectEditTool(kRoutedButton);
    tool.rightAnswer = c.answer;
    Press(WM_RBUTTONDOWN, 300, 200, MK_RBUTTON);
    EXPECT_EQ(g_pCurrentEditTool == FindTool(kDefaultToolId), c.defaultSelected);
    EXPECT_EQ(GetCapture() == window, c.captured);
    EXPECT_EQ(g_bRightDrag, c.captured);
    // No right release is sent in this test, so the capture and the drag flag are put back by hand
    // before the next case.
    if (GetCapture() != nullptr) ReleaseCapture();
    g_bRightDrag = false;
  }
  // Code 2 during a left drag ends it.
  SelectEditTool(kRoutedButton);
  Press(WM_LBUTTONDOWN, 300, 200, MK_LBUTTON);
  ASSERT_TRUE(g_bLeftDrag);
  tool.rightAnswer = kEditRightReleaseLeft;
  Press(WM_RBUTTONDOWN, 300, 200, MK_RBUTTON | MK_LBUTTON);
  // The left drag and the capture both end, but the tool stays current, unlike after
  // kEditRightNotHandled.
  EXPECT_FALSE(g_bLeftDrag);
  EXPECT_NE(GetCapture(), window);
  EXPECT_EQ(g_pCurrentEditTool, &tool);
}

// SetUp has already selected the tool, so both selections here are repeats. Each logs "on" with no
// "off" between, so a tool's Activate(true) has to cope with being called twice running.
TEST_F(ToolRoutingTest, PressingTheCurrentToolsButtonActivatesItAgain) {
  SelectEditTool(kRoutedButton);
  SelectEditTool(kRoutedButton);
  ASSERT_EQ(tool.calls.size(), 2u);
  EXPECT_EQ(tool.calls[0].name, "on");
  EXPECT_EQ(tool.calls[1].name, "on");
  SelectEditTool(kDefaultToolId);
  EXPECT_EQ(tool.calls.back().name, "off");
}

TEST_F(ToolRoutingTest, ARefusedSelectionUnchecksItsButtonAndChecksTheCurrentOnesAgain) {
  // A refusing tool with a push button in the status bar.
  CRoutedTool refusing;
  refusing.refuses = true;
  ASSERT_TRUE(SetRegisteredTool(kNavRotateButton, &refusing));
  BindToolRegistry();
  SelectEditTool(kNavMoveButton);
  ASSERT_EQ(g_pCurrentEditTool, CameraNavTool(kNavMoveButton));
  EXPECT_TRUE(StatusButtonChecked(kNavMoveButton));
  CheckStatusButton(kNavRotateButton, true);  // as the click left it
  CheckStatusButton(kNavMoveButton, false);
  // Both buttons were set wrong by hand above. The refusal has to put each of them right, not just
  // leave the current tool alone.
  SelectEditTool(kNavRotateButton);
  EXPECT_EQ(g_pCurrentEditTool, CameraNavTool(kNavMoveButton));
  EXPECT_FALSE(StatusButtonChecked(kNavRotateButton));
  EXPECT_TRUE(StatusButtonChecked(kNavMoveButton));
  // The tool was asked through CanSelect and never activated, so it has no "off" to expect either.
  EXPECT_TRUE(refusing.calls.empty());
  // refusing is a local and is destroyed before the tear-down runs, so the row gets its own tool
  // back here.
  SetRegisteredTool(kNavRotateButton, CameraNavTool(kNavRotateButton));
  BindToolRegistry();
}

TEST_F(ToolRoutingTest, ALeftPressWhileLeftBusyReachesNoToolAndNoBindingRuns) {
  // Bindings are registered so that there is something to hold back. While leftBusy is set,
  // EditorKeyCommand has to turn the middle button away and start no navigation override.
  RegisterEditorKeyBindings();
  tool.leftBusy = 1;
  Press(WM_LBUTTONDOWN, 300, 200, MK_LBUTTON);
  EXPECT_EQ(tool.Count("ldown"), 0);
  EXPECT_NE(GetCapture(), window);
  EXPECT_FALSE(EditorKeyCommand(WM_MBUTTONDOWN, window, 0));
  EXPECT_EQ(g_pNavigationOverride, nullptr);
  tool.leftBusy = 0;
  g_bLeftDrag = false;
  EditorSetKeyBindingTable(nullptr, 0);
}

TEST_F(ToolRoutingTest, TheActiveBrushTakesMovesAndTheLeaveFirst) {
  CSizingBrush brush;
  g_pViewMouseHook = &brush;
  MoveTo(330, 240);
  EXPECT_EQ(brush.moves, 1);
  EXPECT_EQ(tool.Count("move"), 0);
  // The cursor is moved off the view first, so that its position agrees with the leave message.
  PutCursor(900, 700);
  SendMessageA(window, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(brush.leaves, 1);
  EXPECT_EQ(tool.Count("leave"), 0);
  g_pViewMouseHook = nullptr;
  MoveTo(340, 240);
  EXPECT_EQ(tool.Count("move"), 1);
}

TEST_F(ToolRoutingTest, TheNavigationOverrideTakesPressesAndTheCaptureFromTheTool) {
  LRESULT result = 0;
  CCameraNavTool* zoom = CameraNavTool(kNavZoomButton);
  MoveTo(300, 200);
  // The high word of the command tells the start of a hold from its end. From kHoldBegin the
  // navigation tool has the capture and the presses, until kHoldEnd gives them back.
  ASSERT_TRUE(zoom->OnCommand(WM_COMMAND, MAKEWPARAM(kNavZoomButton, kHoldBegin), 0, view, &result));
  EXPECT_EQ(GetCapture(), window);
  Press(WM_LBUTTONDOWN, 300, 200, MK_LBUTTON);
  Press(WM_RBUTTONDOWN, 300, 200, MK_RBUTTON);
  EXPECT_EQ(tool.Count("ldown"), 0);
  EXPECT_EQ(tool.Count("rdown"), 0);
  const float zoomBefore = view->Camera().m_fDistance;
  MoveTo(300, 260);
  // The cursor went from y 200 to y 260, so 60 pixels at 0.008 each add 0.48 to the camera's
  // distance.
  EXPECT_FLOAT_EQ(view->Camera().m_fDistance, zoomBefore + 60 * 0.008f);
  ASSERT_TRUE(zoom->OnCommand(WM_COMMAND, MAKEWPARAM(kNavZoomButton, kHoldEnd), 0, view, &result));
  // The override works beside the current tool and does not replace it, so there is nothing to
  // select again.
  EXPECT_EQ(g_pCurrentEditTool, &tool);
  // The tool has its input back.
  Press(WM_LBUTTONDOWN, 300, 200, MK_LBUTTON);
  EXPECT_EQ(tool.Count("ldown"), 1);
  Press(WM_LBUTTONUP, 300, 200);
}

}  // namespace
