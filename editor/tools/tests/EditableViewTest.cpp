// The tools mark the view only while it is editable: the cursor over the
// view and the overlay switch on.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/EntityBrush.h"
#include "editor/tools/GeneralSelection.h"
#include "editor/tools/StartLocations.h"
#include "editor/tools/UnitDeleting.h"
#include "editor/tools/tests/ToolSession.h"
#include "engine/device/W3Device.h"
#include "platform/d3d9/D3D9Null.h"

namespace {

// Fixture that opens a tool session and aims the tools at a cell near the middle of what the view
// shows. The brush options, brush weights, overlay and overlay switch may be changed by a test, so
// TearDown puts them back.
class EditableViewTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // An ASSERT that fails in the base SetUp leaves only that function, so without this return the
    // view would be used after a failed start.
    if (HasFatalFailure()) return;
    ResetBrushOptions();
    const LONG* v = view->VisibleRange();
    // The midpoint of the visible cells, held to 4..58 so the tools work away from the map's edge:
    // a range of 10..30 gives 20, while 0..4 gives 2 and is raised to 4.
    cx = std::clamp<LONG>((v[0] + v[2]) / 2, 4, 58);
    cy = std::clamp<LONG>((v[1] + v[3]) / 2, 4, 58);
  }
  void TearDown() override {
    // The switch is static and outlives the test, so it is turned on again here. These resets use
    // the view and so run before the base TearDown.
    CEditorView::SetOverlaySwitch(true);
    ClearBrushWeights(view, true);
    ResetOverlay();
    ResetBrushOptions();
    ToolSessionTest::TearDown();
  }
  // The number of draws a call makes inside a frame.
  std::size_t DrawsOf(const std::function<void()>& draw) {
    IDirect3DDevice9* device = CEditorView::Device()->GetD3DDevice();
    // Earlier calls are dropped first, so the count covers this one frame.
    XxxD3DNullClearCalls();
    device->BeginScene();
    draw();
    device->EndScene();
    return XxxD3DNullDraws().size();
  }

  LONG cx = 0, cy = 0;
};

TEST_F(EditableViewTest, TheViewIsEditableWithTheCursorOverItAndTheSwitchOn) {
  PutCursor(320, 240);
  EXPECT_TRUE(view->IsEditable());
  CEditorView::SetOverlaySwitch(false);
  EXPECT_FALSE(view->IsEditable());
  CEditorView::SetOverlaySwitch(true);
  EXPECT_TRUE(view->IsEditable());
  // The last pixel inside and the first outside.
  PutCursor(639, 479);
  EXPECT_TRUE(view->IsEditable());
  PutCursor(640, 479);
  EXPECT_FALSE(view->IsEditable());
  PutCursor(-40, -40);
  EXPECT_FALSE(view->IsEditable());
}

TEST_F(EditableViewTest, TheToolsMarkTheViewOnlyWhileItIsEditable) {
  const struct {
    const char* name;
    std::function<void()> draw;
  } tools[] = {
      {"start location", [&] { StartLocationTool().GetStatusText(view, cx, cy); }},
      {"unit deleting",
       [&] {
         // The stamp runs inside the measured frame, so it is repeated for each count and any draw
         // of its own would be counted too.
         StampEntityBrush(view, cx, cy);
         UnitDeletingTool().GetStatusText(view, cx, cy);
       }},
      {"general selection",
       [&] {
         POINT cursor{320, 240};
         GeneralSelectionTool().GetStatusTextEx(view, &cursor, cx, cy);
       }},
  };
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.name);
    PutCursor(320, 240);
    // The count above zero comes first: it shows that the tool does draw here, so the later zeros
    // can be put down to the switch or the cursor. The switch goes back on before the cursor
    // leaves, which leaves the cursor as the only cause of the last zero.
    EXPECT_GT(DrawsOf(tool.draw), 0u);
    CEditorView::SetOverlaySwitch(false);
    EXPECT_EQ(DrawsOf(tool.draw), 0u);
    CEditorView::SetOverlaySwitch(true);
    PutCursor(-40, -40);
    EXPECT_EQ(DrawsOf(tool.draw), 0u);
  }
}

}  // namespace
