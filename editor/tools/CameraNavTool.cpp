/*
 * Turns mouse drags, wheel commands and held keys into changes of the view's camera. Four fixed
 * tools share one class, and kind_ selects what a drag changes, saves and restores. As the
 * selected tool, one gets the mouse directly; while its key is held, BeginOverride installs
 * override_ as the pick lock and sends the view a left press, so the same press, move and release
 * methods run through it. EndOverride must follow each begun hold, as it clears the two global
 * pointers and shows the cursor again.
 */
#include "editor/tools/CameraNavTool.h"

#include <cmath>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorWindows.h"
#include "editor/shell/ToolPalette.h"
#include "engine/camera/W3Camera.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32Windows.h"

CCameraNavTool* g_pNavigationOverride = nullptr;

namespace {

// Degrees of rotation and angle, cells of panning, zoom and field-of-view
// degrees per pixel of mouse movement.
constexpr float kRotatePerPixel = 0.25f;
constexpr float kPanPerPixel = 0.05f;
constexpr float kZoomPerPixel = 0.008f;
constexpr float kPerspectivePerPixel = 0.25f;
// One wheel notch counts as this many pixels of zoom drag.
constexpr float kWheelPixels = 300.0f;
// Cells an arrow key pans a refresh.
constexpr float kArrowPan = 2.0f;

// These objects live as long as the program. Each one's override_ keeps a pointer back to its
// tool, so a tool must not be copied or moved.
CCameraNavTool g_RotateTool(ECameraNav::Rotate, kNavRotateCursor);
CCameraNavTool g_MoveTool(ECameraNav::Move, kNavMoveCursor);
CCameraNavTool g_ZoomTool(ECameraNav::Zoom, kNavZoomCursor);
CCameraNavTool g_PerspectiveTool(ECameraNav::Perspective, kNavPerspectiveCursor);

// A missing bar or button counts as unchecked, which means no lock.
bool StatusButtonChecked(int id) {
  HWND bar = EditorStatusBar().m_hWnd;
  HWND button = bar != nullptr ? GetDlgItem(bar, id) : nullptr;
  return button != nullptr && SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The top bit of the result marks a key that is down, which makes the signed value negative.
bool KeyDown(int key) { return GetAsyncKeyState(key) < 0; }

}  // namespace

// The pointer leads to a static object; the caller must not delete it.
CCameraNavTool* CameraNavTool(int button) {
  switch (button) {
    case kNavRotateButton:
      return &g_RotateTool;
    case kNavMoveButton:
      return &g_MoveTool;
    case kNavZoomButton:
      return &g_ZoomTool;
    case kNavPerspectiveButton:
      return &g_PerspectiveTool;
    default:
      return nullptr;
  }
}

CCameraNavTool::CCameraNavTool(ECameraNav kind, WORD cursor) : kind_(kind), cursor_(cursor), override_(this) {
  flags = kEditToolPalette | kEditToolNeutral;
}

// The high word is tested for hold codes first, whatever the low word says; wheel commands carry 0
// there and only the Zoom tool takes them. A hold that is ignored still returns true, so it counts
// as handled.
bool CCameraNavTool::OnCommand(UINT message, WPARAM wParam, LPARAM /*lParam*/, CEditorView* view,
                               LRESULT* /*result*/) {
  if (message != WM_COMMAND) return false;
  const WORD code = HIWORD(wParam);
  const WORD id = LOWORD(wParam);
  if (code == kHoldBegin) {
    // A busy tool keeps the mouse; the hold is ignored.
    if (IsToolBusy() || view == nullptr || g_pNavigationOverride != nullptr) return true;
    BeginOverride(view);
    return true;
  }
  if (code == kHoldEnd) {
    if (g_pCurrentEditTool != this && IsToolBusy()) return true;
    // Only the override that began ends (a refused begin leaves nothing).
    if (g_pNavigationOverride == this) EndOverride(view);
    return true;
  }
  if (kind_ == ECameraNav::Zoom && code == 0 && (id == kWheelZoomIn || id == kWheelZoomOut)) {
    if (view == nullptr) return true;
    // A notch in is worth a drag of 300 pixels upward: -300 * 0.008 passes -2.4 to ZoomBy.
    const float pixels = id == kWheelZoomIn ? -kWheelPixels : kWheelPixels;
    if (view->Camera().ZoomBy(pixels * kZoomPerPixel)) {
      Refresh(view);
      moved = true;
    }
    return true;
  }
  return false;
}

// The order matters: pick first, then fill override_, then set the globals, then send the press.
// Needs a view, which OnCommand checks.
void CCameraNavTool::BeginOverride(CEditorView* view) {
  HWND window = view->GetWindow();
  GetCursorPos(&savedCursor);
  pickCell = pickCell2 = POINT{-1, -1};
  pickWorld = pickWorld2 = D3DVECTOR{0.0f, 0.0f, 0.0f};
  pickHit = pickHit2 = false;
  POINT client = savedCursor;
  if (window != nullptr) ScreenToClient(window, &client);
  RECT area{};
  if (window != nullptr) GetClientRect(window, &area);
  // With the cursor outside the client area nothing is picked, and both hit flags stay false with
  // cells of -1, -1.
  if (client.x >= area.left && client.x < area.right && client.y >= area.top && client.y < area.bottom) {
    // Picked while no override answers the view's picks.
    LONG column = -1, row = -1;
    if (view->PickSquare(client.x, client.y, &column, &row) && view->PickSquarePoint(client, &pickWorld)) {
      pickCell = POINT{column, row};
      pickHit = true;
    }
    if (view->PickVertex(client.x, client.y, &column, &row) && view->PickVertexPoint(client.x, client.y, &pickWorld2)) {
      pickCell2 = POINT{column, row};
      pickHit2 = true;
    }
  }
  override_.screenPoint = savedCursor;
  override_.squareValid = pickHit;
  override_.square = pickCell;
  override_.squarePoint = pickWorld;
  override_.vertexValid = pickHit2;
  override_.vertex = pickCell2;
  override_.vertexPoint = pickWorld2;
  // Stays false until the press sent below reaches OnLButtonDown.
  override_.active = false;
  // SendMessageA returns only after the view has handled the press, so both pointers must already
  // be set for it to reach this tool.
  g_pNavigationOverride = this;
  g_pPickLock = &override_;
  // The view takes the press as the override's and captures the mouse.
  if (window != nullptr)
    SendMessageA(window, WM_LBUTTONDOWN, 0, MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y)));
  // Windows counts these calls, so this one needs exactly one ShowCursor(TRUE), made in
  // EndOverride.
  ShowCursor(FALSE);
}

void CCameraNavTool::EndOverride(CEditorView* view) {
  HWND window = view != nullptr ? view->GetWindow() : nullptr;
  // The capture is given up only if the view's window holds it, so another window's capture is
  // left alone.
  if (window != nullptr && GetCapture() == window) ReleaseCapture();
  // Called by hand to finish the drag; it also makes the render that Refresh held back during the
  // hold. A null view is allowed, and the cursor is still given back.
  OnLButtonUp(view, 0, 0, 0, true);
  g_pNavigationOverride = nullptr;
  if (g_pPickLock == &override_) g_pPickLock = nullptr;
  SetCursorPos(savedCursor.x, savedCursor.y);
  ShowCursor(TRUE);
}

void CCameraNavTool::Activate(CEditorView* view, bool active) {
  if (active && view != nullptr) view->Render(true);
}

bool CCameraNavTool::OnMouseMove(CEditorView* view, int /*x*/, int /*y*/, int dx, int dy, std::uint32_t /*keyFlags*/,
                                 bool /*inside*/) {
  SetCursor(LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(cursor_)));
  // When this tool is both override and current tool, each move arrives twice, and only the pass
  // with overrideMove_ set may drag; otherwise the camera would move at double speed.
  const bool drags = leftBusy != 0 && (g_pNavigationOverride != this || overrideMove_);
  if (drags && (dx != 0 || dy != 0) && view != nullptr && Drag(view->Camera(), dx, dy)) {
    Refresh(view);
    moved = true;
  }
  return true;
}

bool CCameraNavTool::OnLButtonDown(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/) {
  leftBusy = 1;
  override_.active = true;
  // A wheel zoom sets this flag as well, so it is cleared to make the release's render depend on
  // this drag.
  moved = false;
  if (view != nullptr) SaveCamera(view->Camera());
  return true;
}

void CCameraNavTool::OnLButtonUp(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                 bool /*inside*/) {
  leftBusy = 0;
  override_.active = false;
  if (moved && view != nullptr) view->Render(true);
}

// Without a left drag the press is passed on as not handled. During one, the camera goes back to
// its start and leftBusy is cleared, so further moves do nothing until the next left press.
std::int32_t CCameraNavTool::OnRButtonDown(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                           bool /*inside*/) {
  if (leftBusy == 0) return kEditRightNotHandled;
  if (view != nullptr && RestoreCamera(view->Camera())) Refresh(view);
  leftBusy = 0;
  override_.active = false;
  return kEditRightReleaseLeft;
}

// Keeps only what this kind of drag changes, and must match RestoreCamera case by case. Zoom and
// Perspective leave saved2 unused; Move keeps x and z but not the height.
void CCameraNavTool::SaveCamera(CW3Camera& camera) {
  switch (kind_) {
    case ECameraNav::Rotate:
      saved1 = camera.m_fPitch;
      saved2 = camera.m_fYaw;
      break;
    case ECameraNav::Move:
      saved1 = camera.m_vTarget.x;
      saved2 = camera.m_vTarget.z;
      break;
    case ECameraNav::Zoom:
      saved1 = camera.m_fDistance;
      break;
    case ECameraNav::Perspective:
      saved1 = camera.m_fFieldOfView;
      break;
  }
}

bool CCameraNavTool::RestoreCamera(CW3Camera& camera) {
  switch (kind_) {
    case ECameraNav::Rotate:
      return camera.SetAngles(saved1, saved2) != 0;
    case ECameraNav::Move:
      return camera.SetGroundPosition(saved1, saved2) != 0;
    case ECameraNav::Zoom:
      return camera.SetDistance(saved1) != 0;
    case ECameraNav::Perspective:
      return camera.SetFieldOfView(saved1) != 0;
  }
  return false;
}

// True when the camera reports a change; OnMouseMove refreshes the view only then.
bool CCameraNavTool::Drag(CW3Camera& camera, int dx, int dy) {
  const float fx = static_cast<float>(dx);
  const float fy = static_cast<float>(dy);
  switch (kind_) {
    case ECameraNav::Rotate: {
      const float angle = StatusButtonChecked(kLockCameraAngleButton) ? 0.0f : fy * kRotatePerPixel;
      const float turn = StatusButtonChecked(kLockCameraRotationButton) ? 0.0f : fx * kRotatePerPixel;
      // Adding 3780, which is 180 plus ten full turns, keeps the fmod operand positive for
      // ordinary angles, as fmod keeps the sign. A rotation of 190 gives 3970, remainder 10, and
      // so -170; exactly 180 becomes -180.
      float rotation = camera.m_fYaw + turn;
      // The game camera keeps its rotation within -180 to 180.
      if (!EditorFreeCameraMode()) rotation = std::fmod(rotation + 3780.0f, 360.0f) - 180.0f;
      return camera.SetAngles(camera.m_fPitch + angle, rotation) != 0;
    }
    case ECameraNav::Move:
      // The camera moves against the sideways drag: 100 pixels to the right pass -5 cells as the
      // second value.
      return camera.MoveRelative(fy * kPanPerPixel, -fx * kPanPerPixel) != 0;
    case ECameraNav::Zoom:
      return camera.ZoomBy(fy * kZoomPerPixel) != 0;
    case ECameraNav::Perspective:
      // Dragging up widens the view: 40 pixels up add 10 degrees.
      return camera.ChangeFieldOfViewBy(-fy * kPerspectivePerPixel) != 0;
  }
  return false;
}

void CCameraNavTool::Refresh(CEditorView* view) {
  view->UpdateViewport();
  if (g_pNavigationOverride == nullptr) view->Render(true);
}

void PanByArrowKeys(CEditorView* view) {
  if (view == nullptr) return;
  HWND main = EditorMainWindow();
  // GetAsyncKeyState reports keys whichever window has the focus, so without this test typing in
  // another program would pan the map.
  if (main == nullptr || GetForegroundWindow() != main) return;
  float x = 0.0f, z = 0.0f;
  const bool left = KeyDown(VK_LEFT), right = KeyDown(VK_RIGHT);
  // Opposite keys held together cancel out.
  if (left != right) x = left ? -kArrowPan : kArrowPan;
  const bool up = KeyDown(VK_UP), down = KeyDown(VK_DOWN);
  if (up != down) z = up ? -kArrowPan : kArrowPan;
  if (x == 0.0f && z == 0.0f) return;
  // Same argument order as the Move drag: the up arrow passes 2 as the first value, like a drag of
  // 40 pixels down.
  view->Camera().MoveRelative(-z, x);
  // Only the viewport is updated; rendering is left to the caller.
  view->UpdateViewport();
}
