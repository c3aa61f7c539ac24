// The contract between the window records and a presenter that shows them
// on a display (the wxWidgets presenter of the desktop programs). The
// records hold every state and behaviour; a presenter only shows them and
// feeds them the user's input:
// - the record watcher hears of every record made, destroyed, moved or
//   re-stacked, shown or hidden, enabled or disabled, re-texted,
//   re-styled, given or denied the focus, invalidated for painting, or
//   whose control state changed (a check, a selection, items, a range, a
//   position, a caret), so that the presenter brings its widget up to date;
// - the pump hook runs inside PeekMessageA when the queue is empty, so that
//   the display's events are taken while the program waits for messages
//   (modal loops included);
// - XxxDeliverInput is the one way in for the user's input: it turns a
//   click, a move, a wheel turn, a key or typed text into the messages the
//   program expects (below). The headless test driver (Win32TestInput.h)
//   uses the same entry.
// Everything here runs on the thread that owns the records.
#pragma once

#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

enum class EXxxRecordChange {
  Created,
  Destroyed,
  Moved,  // place, size or Z order
  Shown,  // WS_VISIBLE set or cleared
  Enabled,
  Text,
  Style,
  Focus,
  Invalidated,   // waits for painting (its surface will change)
  ControlState,  // a control's own state: check, selection, items, range, position, caret
  Menu,          // the window's menu bar or a menu item
  Capture,       // the mouse capture was taken (the window the holder) or given up (the one that held it)
  Cursor,        // the program set the cursor's shape, place or show count (the window null)
};

// Called on the changing thread, outside the records' locks; the window is
// still a window while it hears of its destruction. One watcher; null
// removes it.
using PFNXXXRECORDWATCHER = void (*)(void* context, HWND window, EXxxRecordChange change);
void XxxSetRecordWatcher(PFNXXXRECORDWATCHER watcher, void* context);
// For the records: tells the watcher.
void XxxNotifyRecordChange(HWND window, EXxxRecordChange change);

// Runs when PeekMessageA finds nothing; after it the queue is looked at
// once more. One hook; null removes it.
using PFNXXXPUMPHOOK = void (*)(void* context);
void XxxSetPumpHook(PFNXXXPUMPHOOK hook, void* context);
// For the queue: runs the hook and answers whether there was one. A hook
// that is running is not entered again.
bool XxxRunPumpHook();
bool XxxPumpHookIsSet();
// Whether the calling thread is inside the pump hook.
bool XxxPumpHookRunning();

// Runs where GetMessageA would wait for its queue (after PeekMessageA and
// the pump hook found nothing): waits at most milliseconds for the
// display's next event and handles what came, then the queue is looked at
// once more. Without it GetMessageA sleeps on its queue. One wait; null
// removes it. It is not entered while the pump hook or the wait runs on
// the thread.
using PFNXXXPUMPWAIT = void (*)(void* context, DWORD milliseconds);
void XxxSetPumpWait(PFNXXXPUMPWAIT wait, void* context);
// For the queue: runs the wait and answers whether it ran.
bool XxxRunPumpWait(DWORD milliseconds);

// The classes whose windows a display shows as OpenGL surfaces, which the
// device draws into instead of the records' painting (the editor's render
// windows, its views and its minimap): marked by name (compared without
// regard to case) before their windows are shown. Without a display the
// mark changes nothing.
void XxxMarkGlSurfaceClass(const char* className, bool surface);
bool XxxIsGlSurfaceWindow(HWND window);

// The work area of the display (SPI_GETWORKAREA, Win32Desktop.h); null
// returns to the whole screen.
void XxxSetDisplayWorkArea(const RECT* area);
void XxxGetDisplayWorkArea(RECT* area);

// The user's input.
enum class EXxxInputKind { MouseMove, ButtonDown, ButtonUp, Wheel, KeyDown, KeyUp, Text, MenuCommand };
inline constexpr int XXX_INPUT_LEFT = 0;
inline constexpr int XXX_INPUT_RIGHT = 1;
inline constexpr int XXX_INPUT_MIDDLE = 2;
inline constexpr UINT XXX_INPUT_SHIFT = 0x1;
inline constexpr UINT XXX_INPUT_CONTROL = 0x2;
inline constexpr UINT XXX_INPUT_ALT = 0x4;

struct SXxxInput {
  EXxxInputKind kind = EXxxInputKind::MouseMove;
  POINT screen{0, 0};      // the mouse kinds: the cursor on the screen
  int button = XXX_INPUT_LEFT;  // ButtonDown, ButtonUp
  int wheel = 0;           // Wheel: WHEEL_DELTA a notch, positive away from the user
  UINT key = 0;            // KeyDown, KeyUp: the virtual key; MenuCommand: the command
  UINT scan = 0;           // KeyDown, KeyUp: the PC scan code (0xE0 in the high byte for an
                           // extended key); 0: the key's own from the keyboard table
  const char* text = nullptr;  // Text: Windows-1252 characters
  UINT modifiers = 0;      // the XXX_INPUT_ keys held (mouse kinds, Text)
  HWND window = nullptr;   // MenuCommand: the window whose menu bar is used
};

// Delivers one input, as Windows would:
// - mouse kinds move the cursor; the message goes to the window holding the
//   capture (in its client coordinates), else to the deepest window under
//   the cursor that does not answer WM_NCHITTEST with HTTRANSPARENT: a
//   client message (WM_MOUSEMOVE, WM_LBUTTONDOWN, ...; a second press
//   within GetDoubleClickTime and 4 pixels is a double click for classes
//   with CS_DBLCLKS) or its non-client form (WM_NCMOUSEMOVE, ... with the
//   hit code). The window under the cursor is sent WM_SETCURSOR first; a
//   press activates its top-level window (WM_MOUSEACTIVATE); a window that
//   is disabled (or lies in one) gets nothing; leaving a tracked window
//   posts WM_MOUSELEAVE. The wheel goes to the focus (else the window under
//   the cursor) as WM_MOUSEWHEEL;
// - keys go to the focus (else the active window): WM_KEYDOWN / WM_KEYUP,
//   the scan code given (or the key's own) in lParam; a Shift, Ctrl or Alt
//   given with its right-hand scan code holds VK_RSHIFT, VK_RCONTROL or
//   VK_RMENU down, with another scan code the left-hand key,
//   or WM_SYSKEYDOWN / WM_SYSKEYUP with Alt (or for F10 and Alt itself);
//   Backspace, Tab, Enter and Escape also type their character (WM_CHAR);
//   typed text is one WM_CHAR a character (WM_SYSCHAR, Alt in lParam's
//   bit 29, when the modifiers hold Alt without Ctrl; a control character
//   such as Ctrl+A's 0x01 is typed as any other);
// - MenuCommand chooses a command of the window's menu bar: the window gets
//   WM_INITMENU and WM_INITMENUPOPUP for the pop-up that holds the item,
//   then, when the item is enabled, WM_COMMAND.
// Messages are posted to the owner's queue (input passes the thread's
// hooks when it is taken, Win32Hooks.h); WM_SETCURSOR, WM_MOUSEACTIVATE and
// the menu messages are sent. False when nothing could take the input.
bool XxxDeliverInput(const SXxxInput& input);

// What XxxDeliverInput was last given of a kind: how many inputs of the
// kind it has been given so far (0 before the first) and the last one's
// cursor point (the mouse kinds). A caller that made input on a display
// waits for its arrival by this, rather than for a time.
struct SXxxDeliveredInput {
  unsigned long long count = 0;
  POINT screen{0, 0};
};
SXxxDeliveredInput XxxLastDeliveredInput(EXxxInputKind kind);

// The user resizing a top-level window by one of its edges (WMSZ_LEFT ...
// WMSZ_BOTTOMRIGHT) to the proposed window rectangle (screen
// coordinates): the window is sent WM_ENTERSIZEMOVE, then WM_SIZING with
// the edge and the rectangle, which it may change (a smallest size, say),
// is placed at the rectangle it left, and is sent WM_EXITSIZEMOVE. The
// placed rectangle is written back. False (nothing sent) for a window that
// is not one, a child, or an edge out of range.
bool XxxDeliverSizing(HWND window, WPARAM edge, RECT* proposed);
