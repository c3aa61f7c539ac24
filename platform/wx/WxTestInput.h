// Test support of the desktop programs: real input through the toolkit
// (XTest under X11, through wxUIActionSimulator) on the widget that shows
// a record, so that a test goes the user's whole way, and a record's
// top-level window read back from the X server as a picture.
#pragma once

#include "platform/win32/Win32Types.h"

// Clicks (left button) the record's client point, then runs the toolkit
// and the records' queue until the click has come through. False when the
// presenter shows no window for the record or the point is outside it.
bool XxxDesktopClick(HWND record, int x, int y);
// Moves the pointer (no button) to the record's client point, then runs
// the toolkit and the records' queue until the move has come through.
// False as XxxDesktopClick.
bool XxxDesktopMovePointer(HWND record, int x, int y);
// The pointer's place on the screen, and a move of it (no button) to a
// point of the screen: a test that moves the pointer puts it back, so that
// a later program on the same display is not shown hovered.
bool XxxDesktopPointerOnScreen(int* x, int* y);
bool XxxDesktopMovePointerOnScreen(int x, int y);
// Types the text (Windows-1252; its printable ASCII characters, the others
// have no key to type them with) with the pointer over the record's window
// and the records' focus on the record. False as XxxDesktopClick, or for
// a character that cannot be typed (nothing is typed then).
bool XxxDesktopType(HWND record, const char* text);
// Writes the client area of the record's top-level window (with the menu
// bar above it, for a frame that has one), as the X server shows it, as a
// 32-bit TGA (top row first, alpha 255). False with no
// display, no window for the record, or a file that cannot be written.
bool XxxDesktopScreenshot(HWND record, const char* path);
// Runs the toolkit and the records' queue a few rounds (the X server's
// answers come in its own time).
void XxxDesktopSettle(int rounds = 10);
