// Another X client's key presses for the trainer's display test: XTest
// presses sent to the X server, which the trainer sees in the server's key
// map whatever window has the focus. (X11's headers stay in its source.)
#pragma once

// Holds the key of the key symbol ("KP_1") down for the milliseconds on the
// display; false without the display, the XTest extension or the key.
bool PressX11Key(const char* display, const char* keySymbol, int milliseconds);
// Whether the display can be opened and has the XTest extension.
bool X11KeyPressesAvailable(const char* display);
