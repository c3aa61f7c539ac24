// Reads the display's screen back (the X server's picture of it), for the
// tests and the screenshots of the desktop programs' windows.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

// The width x height pixels at (x, y) of the screen as 0x00RRGGBB values,
// rows from the top. False with no X display, an empty or too large area
// (more than 16,777,216 pixels), or an area outside the screen.
bool XxxWxReadScreen(int x, int y, int width, int height, std::vector<DWORD>* pixels);
