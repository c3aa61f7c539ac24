// Message hooks of a thread: procedures that see a thread's mouse input,
// key input or sent messages before the windows do. A hook belongs to the
// thread it was set for and is only called on that thread; the newest hook
// of a kind is called first and reaches the next one with CallNextHookEx.
// A hook that does not pass a message on keeps it from the hooks after it;
// a mouse or keyboard hook that answers non-zero also keeps the input from
// the window (it is dropped).
#pragma once

#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

using HHOOK = void*;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

// The kinds of hooks.
inline constexpr int WH_KEYBOARD = 2;
inline constexpr int WH_CALLWNDPROC = 4;
inline constexpr int WH_MOUSE = 7;

// The codes a hook is called with: the input is being taken from the queue.
inline constexpr int HC_ACTION = 0;

inline constexpr DWORD ERROR_INVALID_HOOK_HANDLE = 1404;

// WH_CALLWNDPROC's lParam: the message sent (wParam is non-zero when it
// comes from another thread; here always 0).
struct CWPSTRUCT {
  LPARAM lParam;
  WPARAM wParam;
  UINT message;
  HWND hwnd;
};

// WH_MOUSE's lParam (wParam is the mouse message): the cursor on the
// screen, the window the message is for and where the point lies on it.
struct MOUSEHOOKSTRUCT {
  POINT pt;
  HWND hwnd;
  UINT wHitTestCode;
  ULONG_PTR dwExtraInfo;
};
// WH_KEYBOARD gets the virtual key in wParam and the key message's lParam
// (repeat count, scan code, flags; bit 31 set for a release).

// Sets a hook for the thread (threadId, never 0: global hooks do not
// exist here); the module is not looked at. Null with
// ERROR_INVALID_PARAMETER for another kind, a null procedure or thread 0.
HHOOK SetWindowsHookExA(int kind, HOOKPROC proc, HINSTANCE module, DWORD threadId);
// FALSE with ERROR_INVALID_HOOK_HANDLE for a handle that is no (longer a)
// hook.
BOOL UnhookWindowsHookEx(HHOOK hook);
// Calls the hook after hook in its chain; 0 when it is the last.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// For the queue: runs the calling thread's WH_MOUSE or WH_KEYBOARD hooks
// on input that is being taken, and answers whether they kept it back.
bool XxxInputHooksSwallow(const MSG& message);
// For SendMessageA: runs the calling thread's WH_CALLWNDPROC hooks.
void XxxRunCallWndProcHooks(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
