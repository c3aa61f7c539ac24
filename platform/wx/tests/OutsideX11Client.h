// Another X client for the presenter's tests: a window of its own on the
// display, given the X focus, and key presses made through XTest while it
// has it (so they are not the presenter's windows' keys).
#pragma once

// Opens the client's own connection and window and gives it the focus.
// False with no X display or without XTest.
bool XxxOutsideClientOpen();
// Presses or lets go of the key with the X key symbol's name ("q",
// "Shift_R"); false when the display has no key for it.
bool XxxOutsideClientKey(const char* keySymbol, bool down);
// Whether the client's window has the X focus.
bool XxxOutsideClientHasFocus();
void XxxOutsideClientClose();
