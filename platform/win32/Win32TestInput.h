// The headless test driver: the user's actions on window records, through
// the same entry as a display's input (XxxDeliverInput, Win32Presenter.h),
// each followed by a pump of the calling thread's queue (unless the call
// comes from inside a pump hook or a modal loop, whose own loop then takes
// the messages). The pump offers each message to the dialog it belongs to
// first (IsDialogMessageA), as a program's loop does.
#pragma once

#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Types.h"

// A point in the window's client coordinates: press and release (button:
// XXX_INPUT_LEFT, _RIGHT or _MIDDLE), with the modifiers held.
bool XxxTestClick(HWND window, int x, int y, UINT modifiers = 0, int button = XXX_INPUT_LEFT);
// Two clicks at once: the second press is a double click where the class
// takes them.
bool XxxTestDoubleClick(HWND window, int x, int y, UINT modifiers = 0);
bool XxxTestMouseDown(HWND window, int x, int y, UINT modifiers = 0, int button = XXX_INPUT_LEFT);
bool XxxTestMouseUp(HWND window, int x, int y, UINT modifiers = 0, int button = XXX_INPUT_LEFT);
bool XxxTestMouseMove(HWND window, int x, int y, UINT modifiers = 0);
bool XxxTestWheel(HWND window, int x, int y, int delta, UINT modifiers = 0);
// A key pressed and released (with the modifier keys held around it), the
// messages of each key taken before the next.
bool XxxTestKey(UINT virtualKey, UINT modifiers = 0);
bool XxxTestKeyDown(UINT virtualKey);
bool XxxTestKeyUp(UINT virtualKey);
// Typed Windows-1252 text.
bool XxxTestType(const char* text);
// A command chosen from the window's menu bar.
bool XxxTestChooseMenu(HWND window, UINT command);
// Dispatches every message waiting for the calling thread.
void XxxTestPumpMessages();
