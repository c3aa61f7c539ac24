// Window messages from SDL's events. A backend that shows a window record in
// an SDL window attaches the two; from then on PeekMessageA and GetMessageA,
// on the thread that owns the record, take that window's events off SDL's
// queue and turn them into the record's messages:
// - sent to the window procedure inside PeekMessageA, as Windows sends them:
//   WM_SIZE (SIZE_RESTORED, SIZE_MINIMIZED or SIZE_MAXIMIZED with the client
//   size), WM_ACTIVATE (WA_ACTIVE or WA_INACTIVE), WM_ACTIVATEAPP (to every
//   attached window of the thread when the first of them gains the focus, or
//   when none has it any more at the end of a pump) and WM_CLOSE;
// - posted: WM_KEYDOWN and WM_KEYUP, or WM_SYSKEYDOWN and WM_SYSKEYUP while
//   Alt is held without Ctrl and for F10 and Alt itself (wParam the virtual
//   key, lParam repeat count 1, the PC scan code in bits 16 to 23, the
//   extended flag in bit 24, Alt in bit 29, the previous state in bit 30 and
//   the transition in bit 31); WM_CHAR for each typed character, in the
//   Windows-1252 code page ('?' for others), with the lParam of the key-down
//   that typed it (for a window made with the wide class, the whole code
//   point instead, one message per character); WM_MOUSEMOVE, the button
//   messages (a second click is the
//   double click) and WM_MOUSEWHEEL (120 a notch, the cursor on the screen)
//   with the MK_ flags of the buttons and of Shift and Ctrl.
// Keys without a PC scan code make no key message. Events of SDL windows
// that are not attached are dropped; other events
// (quit, devices, audio) stay on SDL's queue. Without SDL's video nothing is
// taken, so headless runs never touch SDL.
#pragma once

#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

// Attaches the SDL window (its SDL window id) to a window record; a null
// window detaches it (detaching the focused window leaves the application
// inactive without a message). An id is attached to one window at a time.
void XxxAttachSdlWindow(unsigned sdlWindowId, HWND window);

// The SDL window id attached to a record (0 for none), and the record an
// SDL window id is attached to (null for none).
unsigned XxxAttachedSdlWindowId(HWND window);
HWND XxxSdlWindowRecord(unsigned sdlWindowId);
// Whether any SDL window is attached to a record.
bool XxxAnySdlWindowAttached();

// Turns the pending SDL events of the attached windows owned by the calling
// thread into messages (PeekMessageA calls it).
void XxxPumpSdlWindowEvents();
