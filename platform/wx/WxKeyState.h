// GetAsyncKeyState on an X11 display: the keys the X server holds down,
// whichever program's window has the focus (the trainer polls its hot keys
// while the game is in front), read from the server's key map on the
// connection the toolkit opened. Never the input devices themselves.
#pragma once

#include "platform/win32/Win32Types.h"

// Makes GetAsyncKeyState answer from the X display (an X11 Display*, the
// toolkit's own connection); null returns it to the records' key state.
void XxxWxUseX11KeyState(void* display);
// The X key codes that hold the virtual key down (up to 2: the two keys of
// a pair such as VK_SHIFT); answers how many. 0 for a key with none on the
// display's keyboard map, or with no display in use.
int XxxWxX11KeyCodes(int virtualKey, unsigned codes[2]);
