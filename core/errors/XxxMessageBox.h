// The core's own boxes, for when the game's GUI cannot be trusted: the modal
// message box of asserts, warnings and the fatal report, the small modeless
// box window that start-up code keeps open while it works, and the step that
// minimises the program's top-most windows so that a box can be seen.
// Texts are UTF-8.
#pragma once

#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Types.h"

// Box window layout, in dialog units of the box font.
inline constexpr int XXX_BOX_TEXT_ID = 101;
inline constexpr int XXX_BOX_CLOSE_ID = 1;
inline constexpr int XXX_BOX_BUTTON_WIDTH = 90;
inline constexpr int XXX_BOX_BUTTON_HEIGHT = 25;

// The box's result (IDOK, IDYES, ...). A null text counts as empty; a null
// caption stays null (the box's own default caption).
int XxxMessageBox(HWND owner, const char* text, const char* caption, UINT type);

// Minimises every top-level, non-child window of the process that is
// top-most, shows the cursor for each and returns the last of them (null
// when none). When placement is given, its length is set and it receives
// that window's placement from before it was minimised, so that restoring
// it brings the window back.
HWND XxxMinimizeTopmostWindows(WINDOWPLACEMENT* placement);

// The modeless box window with the text centred and, with withClose, a
// "Close" button that destroys it. Null when it cannot be built (nothing is
// left behind).
HWND XxxMessageBoxWindow(HWND owner, const char* text, const char* caption, bool withClose);
void XxxMessageBoxWindowSetText(HWND window, const char* text);
// Greys or enables the "Close" button.
void XxxMessageBoxWindowEnableClose(HWND window, bool enable);
void XxxMessageBoxWindowClose(HWND window);
