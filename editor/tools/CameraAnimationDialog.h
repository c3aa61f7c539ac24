// The camera path preview (CCameraPreviewDlg, template 1276), the camera
// animation player's window: a small modeless window without a caption,
// placed by the player at the work area's corner. It
// shows the loaded file's name, its length and the play time ("%ds %dms")
// and a slider over the length; "Load" asks for a ".gobj" file and plays
// it, "Play", "Pause" and "Stop" drive the player, a slider move sets the
// time, and "Close" hides the window (the player stays the current tool).
#pragma once

#include <memory>
#include <string>

#include "editor/tools/CameraAnimation.h"
#include "platform/win32/Win32Types.h"

inline constexpr WORD kCameraAnimationDialog = 1276;
// Its controls.
inline constexpr int kCameraAnimationFileName = 1912;
inline constexpr int kCameraAnimationLoad = 1906;
inline constexpr int kCameraAnimationPlay = 1903;
inline constexpr int kCameraAnimationPause = 1911;
inline constexpr int kCameraAnimationStop = 1904;
inline constexpr int kCameraAnimationSliderStart = 1910;
inline constexpr int kCameraAnimationSlider = 1905;
inline constexpr int kCameraAnimationTotal = 1907;
inline constexpr int kCameraAnimationTimeLabel = 1909;
inline constexpr int kCameraAnimationTime = 1908;
inline constexpr int kCameraAnimationClose = 1913;

// "%ds %dms" of the milliseconds.
std::string FormatAnimationTime(DWORD milliseconds);

// The preview window (a CCameraPreviewDlg) made from its layout, hidden
// until the player places it (null when the layout cannot be made).
std::unique_ptr<ICameraAnimationWindow> MakeCameraAnimationWindow();
// The window's handle (null for another window kind or none).
HWND CameraAnimationWindowHandle(const ICameraAnimationWindow* window);
