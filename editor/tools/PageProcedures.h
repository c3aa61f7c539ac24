// The procedures of the unit page (dialog 230) and the list parts of the
// lights and cameras page (dialog 232): the map locations list (1351) and the
// camera list (1884) set up when the page is made, their notifications turned
// into calls of the map locations tool and the camera list tool (check box
// and hidden flag, F2 and the label edit, a click that moves the camera or
// answers the trigger editor's location pick), and the lists' own Delete
// key.
#pragma once

#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

inline constexpr int kUnitPage = 230;
inline constexpr int kCameraGroup = 1152;

LRESULT UnitPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// The subclass procedures of the two lists.
LRESULT LocationListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CameraListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);

// The camera list of the lights and cameras page set up (its column, style
// and subclass); false when the page has no such list.
bool SetUpCameraList(HWND page);
// A WM_NOTIFY of the lights and cameras page: the answer, with *handled
// set when it came from the camera list while a view is active.
LRESULT CameraListNotify(LPARAM lParam, bool* handled);
