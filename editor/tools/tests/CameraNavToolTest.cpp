// The camera navigation tools on the headless editor: as tools of their
// own, as the hold override over another tool, the wheel, the arrow keys,
// their cursors and the busy bytes.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/shell/EditorKeyBindings.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/tests/PlaceholderRow.h"
#include "editor/tools/tests/ToolSession.h"
#include "engine/camera/W3Camera.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32TestInput.h"

namespace {

using CameraNavToolTest = ToolSessionTest;

// Hands the command straight to the tool, past the window's message routing, packed as WM_COMMAND
// packs it: the button in the low word, the hold code in the high word. The tool must accept it,
// so a hold that is refused because another tool is busy still counts as handled.
LRESULT Hold(int button, WORD code) {
  LRESULT result = 0;
  const WPARAM wParam = static_cast<WPARAM>(button) | (static_cast<WPARAM>(code) << 16);
  EXPECT_TRUE(CameraNavTool(button)->OnCommand(WM_COMMAND, wParam, 0, EditorActiveView(), &result));
  return result;
}

TEST_F(CameraNavToolTest, TheFourToolsAreInTheirRowsAsNeutralPaletteToolsWithTheirCursors) {
  const struct {
    int button;
    ECameraNav kind;
    WORD cursor;
  } rows[] = {{115, ECameraNav::Rotate, 138}, {116, ECameraNav::Move, 136}, {117, ECameraNav::Zoom, 137},
              {118, ECameraNav::Perspective, 139}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.button);
    CCameraNavTool* tool = CameraNavTool(row.button);
    ASSERT_NE(tool, nullptr);
    // The lookup by button and the general tool table must lead to the same object, or the state
    // set through one would be missed through the other.
    EXPECT_EQ(FindTool(row.button), tool);
    EXPECT_EQ(tool->flags, 0x3u);
    EXPECT_EQ(tool->Kind(), row.kind);
    EXPECT_EQ(tool->Cursor(), row.cursor);
    EXPECT_EQ(tool->window, EditorStatusBar().m_hWnd);
    // The cursor is loaded from the running program itself, so the test executable has to carry
    // the cursor resources too.
    EXPECT_NE(LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(row.cursor)), nullptr);
  }
  // 119 is the first number after the four buttons; it must give null, not a neighbouring tool.
  EXPECT_EQ(CameraNavTool(119), nullptr);
}

TEST_F(CameraNavToolTest, AClickOnAStatusBarButtonSelectsItsTool) {
  for (int button : {kNavRotateButton, kNavMoveButton, kNavZoomButton, kNavPerspectiveButton}) {
    SCOPED_TRACE(button);
    HWND control = GetDlgItem(EditorStatusBar().m_hWnd, button);
    ASSERT_NE(control, nullptr);
    // This is the notification a button sends its parent when clicked. SendMessageA returns only
    // after it has been handled, so the checks can follow at once.
    SendMessageA(EditorStatusBar().m_hWnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(control));
    EXPECT_EQ(g_pCurrentEditTool, CameraNavTool(button));
    EXPECT_TRUE(StatusButtonChecked(button));
  }
}

// Covers the whole way from a mouse click on the button to a changed camera, where the test before
// it only sends the button's notification.
TEST_F(CameraNavToolTest, AClickOnTheZoomButtonMakesALeftDragZoom) {
  HWND control = GetDlgItem(EditorStatusBar().m_hWnd, kNavZoomButton);
  ASSERT_NE(control, nullptr);
  EXPECT_TRUE(IsWindowEnabled(control));
  ASSERT_TRUE(XxxTestClick(control, 3, 3));
  EXPECT_EQ(g_pCurrentEditTool, CameraNavTool(kNavZoomButton));
  EXPECT_TRUE(StatusButtonChecked(kNavZoomButton));
  const float zoom = view->Camera().m_fDistance;
  Press(WM_LBUTTONDOWN, 300, 200, MK_LBUTTON);
  MoveTo(300, 150);
  Press(WM_LBUTTONUP, 300, 150);
  // The drag goes up from y 200 to 150, so dy is -50 and the distance falls by 50 * 0.008 = 0.4.
  EXPECT_FLOAT_EQ(view->Camera().m_fDistance, zoom - 50 * 0.008f);
}

TEST_F(CameraNavToolTest, HoldingPanOverTheDefaultToolPansLeavesThatToolCurrentAndPutsTheCursorBack) {
  SelectEditTool(kDefaultToolId);
  CEditTool* current = g_pCurrentEditTool;
  ASSERT_EQ(current, FindTool(kDefaultToolId));
  MoveTo(300, 200);
  const POINT start = Cursor();
  // Windows keeps a counter for the cursor, not a yes or no, so the checks compare with the count
  // found here. The begin must take one off and the end must give exactly one back.
  const int shown = XxxCursorShowCount();
  // The copy serves as the model: the same MoveRelative is applied to it, so the test checks how
  // pixels become a pan and not the camera's own arithmetic.
  CW3Camera expected = view->Camera();
  const std::size_t undoBefore = document->undoCount;

  Hold(kNavMoveButton, kHoldBegin);
  EXPECT_EQ(g_pNavigationOverride, CameraNavTool(kNavMoveButton));
  EXPECT_EQ(GetCapture(), window);
  EXPECT_EQ(XxxCursorShowCount(), shown - 1);
  // The hold marks the tool as dragging although no mouse button has gone down.
  EXPECT_EQ(CameraNavTool(kNavMoveButton)->leftBusy, 1);
  MoveTo(320, 210);  // dx 20, dy 10
  // Vertical movement pans along the view and horizontal movement across it with the sign turned:
  // dy 10 gives 0.5, dx 20 gives -1.0.
  expected.MoveRelative(10 * 0.05f, -20 * 0.05f);
  EXPECT_FLOAT_EQ(view->Camera().m_vTarget.x, expected.m_vTarget.x);
  EXPECT_FLOAT_EQ(view->Camera().m_vTarget.z, expected.m_vTarget.z);
  EXPECT_EQ(XxxCursorId(GetCursor()), kNavMoveCursor);
  EXPECT_EQ(g_pCurrentEditTool, current);
  // While the override runs, a left press is its own, not the tool's.
  const auto callsBefore = PlaceholderTool(kDefaultToolId)->calls.size();
  Press(WM_LBUTTONDOWN, 330, 220, MK_LBUTTON);
  // The placeholder tool records the calls it gets, so an unchanged count shows that the press did
  // not reach it.
  EXPECT_EQ(PlaceholderTool(kDefaultToolId)->calls.size(), callsBefore);

  Hold(kNavMoveButton, kHoldEnd);
  EXPECT_EQ(g_pNavigationOverride, nullptr);
  EXPECT_EQ(g_pPickLock, nullptr);
  EXPECT_NE(GetCapture(), window);
  EXPECT_EQ(CameraNavTool(kNavMoveButton)->leftBusy, 0);
  // The drag left the cursor at 320, 210 or beyond; the end must bring it back to 300, 200, where
  // the hold began.
  EXPECT_EQ(Cursor().x, start.x);
  EXPECT_EQ(Cursor().y, start.y);
  EXPECT_EQ(XxxCursorShowCount(), shown);
  EXPECT_EQ(g_pCurrentEditTool, current);
  // Camera navigation records nothing.
  EXPECT_EQ(document->undoCount, undoBefore);
  EXPECT_FALSE(document->IsRecordingUndo());
}

// Here the override and the current tool are one object, so a mouse move could reach it by both
// ways. The target must shift by one pan of 0.5 and -1.0, not by two.
TEST_F(CameraNavToolTest, HoldingPanWhileMoveIsCurrentPansOnceAMove) {
  SelectEditTool(kNavMoveButton);
  ASSERT_EQ(g_pCurrentEditTool, CameraNavTool(kNavMoveButton));
  MoveTo(300, 200);
  CW3Camera expected = view->Camera();
  Hold(kNavMoveButton, kHoldBegin);
  MoveTo(320, 210);
  expected.MoveRelative(10 * 0.05f, -20 * 0.05f);
  EXPECT_FLOAT_EQ(view->Camera().m_vTarget.x, expected.m_vTarget.x);
  EXPECT_FLOAT_EQ(view->Camera().m_vTarget.z, expected.m_vTarget.z);
  Hold(kNavMoveButton, kHoldEnd);
  EXPECT_EQ(g_pCurrentEditTool, CameraNavTool(kNavMoveButton));
  // The byte belongs to the tool itself, so one left at 1 would make the still current tool look
  // as if a drag were running.
  EXPECT_EQ(CameraNavTool(kNavMoveButton)->leftBusy, 0);
}

// Puts the view's camera angles and the editor's free camera back when the
// test ends: a rotation would otherwise reach the next session in the
// process through the free camera the closing view keeps.
class CKeptCamera {
 public:
  // Holds the camera by reference, so the camera must outlive this object; the angles and the free
  // camera are copied as they are now.
  explicit CKeptCamera(CW3Camera& camera)
      : camera_(camera), pitch_(camera.m_fPitch), yaw_(camera.m_fYaw), free_(g_EditorFreeCamera) {}
  // Runs however the test body is left, a failed ASSERT included, and before the fixture's
  // TearDown, because the object is local to the body.
  ~CKeptCamera() {
    camera_.SetAngles(pitch_, yaw_);
    g_EditorFreeCamera = free_;
  }
  // A copy would put the same state back a second time, at another moment.
  CKeptCamera(const CKeptCamera&) = delete;
  CKeptCamera& operator=(const CKeptCamera&) = delete;

 private:
  CW3Camera& camera_;
  float pitch_, yaw_;
  SEditorFreeCamera free_;
};

TEST_F(CameraNavToolTest, TheOverridePinsTheViewsPicksToWhereItBegan) {
  const CKeptCamera kept(view->Camera());
  MoveTo(320, 240);
  // PickCell reads the client point from this variable and writes the cell into it, so afterwards
  // it no longer holds pixels.
  POINT cell{320, 240};
  // A hit is not demanded. The tool must only come to the same answer as the view did at the same
  // point just before the hold.
  const bool hit = view->PickCell(&cell);
  Hold(kNavRotateButton, kHoldBegin);
  CCameraNavTool* tool = CameraNavTool(kNavRotateButton);
  EXPECT_EQ(tool->pickHit, hit);
  if (hit) {
    EXPECT_EQ(tool->pickCell.x, cell.x);
    EXPECT_EQ(tool->pickCell.y, cell.y);
  }
  MoveTo(10, 10);
  // Preset to a value off the map, so that outputs left unwritten do not pass for a pinned cell.
  LONG column = -2, row = -2;
  // The point 10, 10 is far from 320, 240, yet the answer must be the one stored when the hold
  // began. Without the lock, a turning camera would change the cell under a resting cursor.
  EXPECT_EQ(view->PickSquare(10, 10, &column, &row), hit);
  EXPECT_EQ(column, tool->pickCell.x);
  EXPECT_EQ(row, tool->pickCell.y);
  // The end also releases the pick lock, which is global and would otherwise go on answering later
  // picks.
  Hold(kNavRotateButton, kHoldEnd);
}

TEST_F(CameraNavToolTest, ABeginWhileTheCurrentToolIsBusyDoesNothingAndAnEndAfterItNeither) {
  SelectEditTool(kDefaultToolId);
  // Set by hand, this stands for a drag of the current tool; the begin must leave the override,
  // the lock, the capture and the cursor count alone.
  g_pCurrentEditTool->leftBusy = 1;
  const int shown = XxxCursorShowCount();
  MoveTo(300, 200);
  const POINT start = Cursor();
  Hold(kNavMoveButton, kHoldBegin);
  EXPECT_EQ(g_pNavigationOverride, nullptr);
  EXPECT_EQ(g_pPickLock, nullptr);
  EXPECT_NE(GetCapture(), window);
  EXPECT_EQ(XxxCursorShowCount(), shown);
  g_pCurrentEditTool->leftBusy = 0;
  // Moves the cursor off the start, so that an end which wrongly put it back to 300 would show in
  // the last check.
  MoveTo(310, 210);
  Hold(kNavMoveButton, kHoldEnd);  // nothing began: the cursor stays and is not shown twice
  EXPECT_EQ(XxxCursorShowCount(), shown);
  EXPECT_NE(Cursor().x, start.x);
}

TEST_F(CameraNavToolTest, ARightPressDuringARotateDragPutsTheCameraBackAndEndsTheDrag) {
  SelectEditTool(kNavRotateButton);
  ASSERT_EQ(g_pCurrentEditTool, CameraNavTool(kNavRotateButton));
  CCameraNavTool* tool = CameraNavTool(kNavRotateButton);
  const float angle = view->Camera().m_fPitch;
  const float rotation = view->Camera().m_fYaw;
  Press(WM_LBUTTONDOWN, 300, 200, MK_LBUTTON);
  EXPECT_EQ(tool->leftBusy, 1);
  EXPECT_EQ(GetCapture(), window);
  MoveTo(340, 220);  // dx 40, dy 20
  // A pixel turns the camera by a quarter of a degree: dy 20 adds 5 to the pitch and dx 40 adds 10
  // to the yaw.
  EXPECT_FLOAT_EQ(view->Camera().m_fPitch, angle + 5.0f);
  EXPECT_FLOAT_EQ(view->Camera().m_fYaw, rotation + 10.0f);
  EXPECT_TRUE(tool->moved);
  // The left button is still down, so the message carries both button flags.
  Press(WM_RBUTTONDOWN, 340, 220, MK_RBUTTON | MK_LBUTTON);
  EXPECT_FLOAT_EQ(view->Camera().m_fPitch, angle);
  EXPECT_FLOAT_EQ(view->Camera().m_fYaw, rotation);
  EXPECT_EQ(tool->leftBusy, 0);
  // A drag leaves its mark in three places, the tool's byte, this global flag and the mouse
  // capture, and the cancel has to clear them all.
  EXPECT_FALSE(g_bLeftDrag);
  EXPECT_NE(GetCapture(), window);
  // Cancelling a drag keeps the tool. Only a right press without a drag goes on to the default
  // tool, as the next test shows.
  EXPECT_EQ(g_pCurrentEditTool, tool);
  // The answer itself: 2 during a drag, 0 without one.
  tool->OnLButtonDown(view, 0, 0, 0);
  // The two calls have the same arguments; the first ends the drag, so the second meets an idle
  // tool and gets the other answer.
  EXPECT_EQ(tool->OnRButtonDown(view, 0, 0, 0, true), kEditRightReleaseLeft);
  EXPECT_EQ(tool->OnRButtonDown(view, 0, 0, 0, true), kEditRightNotHandled);
}

TEST_F(CameraNavToolTest, ARightPressWithRotateCurrentAndNoDragSelectsTheDefaultTool) {
  SelectEditTool(kNavRotateButton);
  ASSERT_EQ(g_pCurrentEditTool, CameraNavTool(kNavRotateButton));
  Press(WM_RBUTTONDOWN, 300, 200, MK_RBUTTON);
  EXPECT_EQ(g_pCurrentEditTool, FindTool(kDefaultToolId));
}

TEST_F(CameraNavToolTest, LockedAngleKeepsThePitchAndLockedRotationTheYaw) {
  const struct {
    bool lockAngle, lockRotation;
    float pitchChange, yawChange;
  } cases[] = {{false, false, 5.0f, 10.0f}, {true, false, 0.0f, 10.0f}, {false, true, 5.0f, 0.0f}};
  SelectEditTool(kNavRotateButton);
  for (const auto& c : cases) {
    // The angle lock counts 2 and the rotation lock 1, so a failure traced as 2 belongs to the
    // case with only the angle locked.
    SCOPED_TRACE(c.lockAngle * 2 + c.lockRotation);
    CheckStatusButton(kLockCameraAngleButton, c.lockAngle);
    CheckStatusButton(kLockCameraRotationButton, c.lockRotation);
    // Read again for each case, because the camera keeps the turn of the case before: after the
    // first one the pitch is already 5 higher and the yaw 10.
    const float angle = view->Camera().m_fPitch;
    const float rotation = view->Camera().m_fYaw;
    Press(WM_LBUTTONDOWN, 300, 200, MK_LBUTTON);
    MoveTo(340, 220);
    Press(WM_LBUTTONUP, 340, 220);
    EXPECT_FLOAT_EQ(view->Camera().m_fPitch, angle + c.pitchChange);
    EXPECT_FLOAT_EQ(view->Camera().m_fYaw, rotation + c.yawChange);
    EXPECT_EQ(CameraNavTool(kNavRotateButton)->leftBusy, 0);
  }
  // The last case leaves the rotation lock on, so both buttons are released here.
  CheckStatusButton(kLockCameraAngleButton, false);
  CheckStatusButton(kLockCameraRotationButton, false);
}

TEST_F(CameraNavToolTest, TheGameCameraWrapsTheRotationIntoPlusMinus180) {
  SetEditorFreeCameraMode(false);
  view->SetCameraMode(false, false);
  // (The view's game camera limits the rotation further; here it may turn.)
  view->Camera().m_fYawMin = -180.0f;
  view->Camera().m_fYawMax = 180.0f;
  // Starts 5 degrees short of the limit, so that the drag has to cross it: 175 + 10 = 185, which
  // wraps to 185 - 360 = -175. A clamp would stop at 180 instead.
  view->Camera().SetAngles(view->Camera().m_fPitch, 175.0f);
  SelectEditTool(kNavRotateButton);
  Press(WM_LBUTTONDOWN, 300, 200, MK_LBUTTON);
  MoveTo(340, 200);  // 40 px: 10 degrees
  Press(WM_LBUTTONUP, 340, 200);
  EXPECT_FLOAT_EQ(view->Camera().m_fYaw, -175.0f);
  // The mode is the editor's, not this view's alone, so it is switched back on before the test
  // ends.
  SetEditorFreeCameraMode(true);
}

TEST_F(CameraNavToolTest, ZoomAndPerspectiveDragsAndTheWheel) {
  SelectEditTool(kNavZoomButton);
  const float zoom = view->Camera().m_fDistance;
  Press(WM_LBUTTONDOWN, 300, 200, MK_LBUTTON);
  MoveTo(300, 250);  // dy 50
  Press(WM_LBUTTONUP, 300, 250);
  // Dragging down moves the camera away: dy 50 adds 0.4 to the distance.
  EXPECT_FLOAT_EQ(view->Camera().m_fDistance, zoom + 50 * 0.008f);

  SelectEditTool(kNavPerspectiveButton);
  const float perspective = view->Camera().m_fFieldOfView;
  Press(WM_LBUTTONDOWN, 300, 200, MK_LBUTTON);
  MoveTo(300, 190);  // dy -10
  Press(WM_LBUTTONUP, 300, 190);
  // The perspective goes against the vertical movement, a quarter per pixel: dy -10 widens the
  // field of view by 2.5.
  EXPECT_FLOAT_EQ(view->Camera().m_fFieldOfView, perspective + 2.5f);

  const float before = view->Camera().m_fDistance;
  // The perspective tool is still current here. The wheel command names the zoom button itself and
  // so works under another tool.
  EditorCommandTargets().CameraToolCommand(kNavZoomButton, kWheelZoomIn);
  EXPECT_FLOAT_EQ(view->Camera().m_fDistance, before - 2.4f);
  EditorCommandTargets().CameraToolCommand(kNavZoomButton, kWheelZoomOut);
  EditorCommandTargets().CameraToolCommand(kNavZoomButton, kWheelZoomOut);
  // One step in and two steps out of 2.4 each: -2.4 + 4.8 leaves the camera 2.4 farther than
  // before.
  EXPECT_FLOAT_EQ(view->Camera().m_fDistance, before + 2.4f);
  // The other tools take no wheel command.
  LRESULT result = 0;
  EXPECT_FALSE(CameraNavTool(kNavMoveButton)->OnCommand(WM_COMMAND, kWheelZoomIn, 0, view, &result));
}

TEST_F(CameraNavToolTest, TheArrowKeysPanOnlyWhileTheMainWindowIsInFront) {
  const struct {
    // A 0 marks an unused second key and is skipped when the keys are pressed and released.
    UINT keys[2];
    float a, b;  // the pan: along the view, across it
  } cases[] = {{{VK_LEFT, VK_RIGHT}, 0.0f, 0.0f}, {{VK_UP, 0}, 2.0f, 0.0f},   {{VK_DOWN, 0}, -2.0f, 0.0f},
               {{VK_LEFT, 0}, 0.0f, -2.0f},       {{VK_RIGHT, VK_UP}, 2.0f, 2.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys[0]);
    for (UINT key : c.keys)
      if (key != 0) XxxSetKeyDown(key, true);
    CW3Camera expected = view->Camera();
    // Each held key adds its own 2.0, so left and right together cancel out, while right and up
    // together pan both ways at once.
    expected.MoveRelative(c.a, c.b);
    PanByArrowKeys(view);
    EXPECT_FLOAT_EQ(view->Camera().m_vTarget.x, expected.m_vTarget.x);
    EXPECT_FLOAT_EQ(view->Camera().m_vTarget.z, expected.m_vTarget.z);
    // The key states last beyond one pass; a key left down would add its pan to the next case.
    for (UINT key : c.keys)
      if (key != 0) XxxSetKeyDown(key, false);
  }
  // Through the view's refresh while it has the focus.
  XxxSetKeyDown(VK_UP, true);
  SetFocus(window);
  // Copied after the focus is set and right before the refresh, so that the model and the view
  // start from the same target.
  CW3Camera expected = view->Camera();
  expected.MoveRelative(2.0f, 0.0f);
  view->RefreshCursorCell();
  EXPECT_FLOAT_EQ(view->Camera().m_vTarget.z, expected.m_vTarget.z);
  // Another window in front: no panning.
  HWND other = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  // The up key is still held from the step before, so only the check for the front window can keep
  // the camera still.
  SetForegroundWindow(other);
  const float z = view->Camera().m_vTarget.z;
  PanByArrowKeys(view);
  EXPECT_FLOAT_EQ(view->Camera().m_vTarget.z, z);
  DestroyWindow(other);
  XxxSetKeyDown(VK_UP, false);
}

TEST_F(CameraNavToolTest, SelectingAPaletteToolClearsItsBusyBytesAndAnotherToolKeepsThem) {
  // The palette flag alone decides: with it the bytes are cleared, with or without the square mode
  // flag, and without it they stay 1.
  const struct {
    std::uint32_t flags;
    std::uint8_t after;
  } cases[] = {{kEditToolPalette, 0}, {kEditToolPalette | kEditToolSquareMode, 0}, {0, 1}};
  const CPlaceholderRow row;
  ASSERT_TRUE(row.Made());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    // Selects another tool first, so that the selection below is a real change of tool in every
    // case.
    SelectEditTool(kNavZoomButton);
    CPlaceholderTool* tool = PlaceholderTool(row.Button());
    tool->flags = c.flags;
    tool->leftBusy = tool->rightBusy = 1;
    SelectEditTool(row.Button());
    EXPECT_EQ(g_pCurrentEditTool, tool);
    EXPECT_EQ(tool->leftBusy, c.after);
    EXPECT_EQ(tool->rightBusy, c.after);
    // In the last case the bytes are kept on purpose; they are cleared by hand so that the tool
    // does not stay busy when the zoom tool is selected next.
    tool->leftBusy = tool->rightBusy = 0;
  }
  CCameraNavTool* zoom = CameraNavTool(kNavZoomButton);
  zoom->leftBusy = zoom->rightBusy = 1;
  // The placeholder is current at this point, so this too is a change of tool, now to a camera
  // tool.
  SelectEditTool(kNavZoomButton);
  EXPECT_EQ(zoom->leftBusy, 0);
  EXPECT_EQ(zoom->rightBusy, 0);
}

TEST_F(CameraNavToolTest, TheMiddleButtonBindingStartsTheOverrideUnlessTheCurrentToolIsBusy) {
  RegisterEditorKeyBindings();
  SelectEditTool(kDefaultToolId);
  g_pCurrentEditTool->leftBusy = 1;
  // False means that the command was not carried out: the binding asks the current tool's busy
  // byte before it begins a hold.
  EXPECT_FALSE(EditorKeyCommand(WM_MBUTTONDOWN, window, 0));
  EXPECT_EQ(g_pNavigationOverride, nullptr);
  g_pCurrentEditTool->leftBusy = 0;
  // Pressing the middle button begins the hold of the move tool and releasing it ends the hold, so
  // the two must come as a pair.
  EXPECT_TRUE(EditorKeyCommand(WM_MBUTTONDOWN, window, 0));
  EXPECT_EQ(g_pNavigationOverride, CameraNavTool(kNavMoveButton));
  EXPECT_TRUE(EditorKeyCommand(WM_MBUTTONUP, window, 0));
  EXPECT_EQ(g_pNavigationOverride, nullptr);
  // Takes the binding table out again, so that it is in force for this test only.
  EditorSetKeyBindingTable(nullptr, 0);
}

}  // namespace
