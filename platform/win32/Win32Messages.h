// Windows and their message queues, as far as the core's timers and the
// headless runs need them. A window belongs to the thread that made it; each
// thread has one queue, filled from any thread and emptied by its owner.
// Sent notifications to a window of another thread wait in that queue and
// reach the window procedure inside the owner's PeekMessageA; posted
// messages are handed back by PeekMessageA.
#pragma once

#include "platform/win32/Win32Types.h"

using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct POINT {
  LONG x;
  LONG y;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

// Message numbers. The system's messages lie below WM_USER (0x400); those
// that the records' callers give a number for have that number, the others
// are numbers of ours, each documented where its record handles it.
inline constexpr UINT WM_NULL = 0x0000u;
inline constexpr UINT WM_MOVE = 0x0003u;
inline constexpr UINT WM_SIZE = 0x0005u;
inline constexpr UINT WM_ACTIVATE = 0x0006u;
inline constexpr UINT WM_SETFOCUS = 0x0007u;
inline constexpr UINT WM_KILLFOCUS = 0x0008u;
inline constexpr UINT WM_ENABLE = 0x000Au;
inline constexpr UINT WM_SETREDRAW = 0x000Bu;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000Eu;
inline constexpr UINT WM_CLOSE = 0x0010u;
inline constexpr UINT WM_QUERYENDSESSION = 0x0011u;
inline constexpr UINT WM_QUIT = 0x0012u;
inline constexpr UINT WM_ERASEBKGND = 0x0014u;
inline constexpr UINT WM_SYSCOLORCHANGE = 0x0015u;
inline constexpr UINT WM_ENDSESSION = 0x0016u;
inline constexpr UINT WM_SHOWWINDOW = 0x0018u;
inline constexpr UINT WM_ACTIVATEAPP = 0x001Cu;
inline constexpr UINT WM_CANCELMODE = 0x001Fu;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021u;
inline constexpr UINT WM_DRAWITEM = 0x002Bu;
inline constexpr UINT WM_MEASUREITEM = 0x002Cu;
inline constexpr UINT WM_DELETEITEM = 0x002Du;
inline constexpr UINT WM_NEXTDLGCTL = 0x0028u;
inline constexpr UINT WM_SETFONT = 0x0030u;
inline constexpr UINT WM_GETFONT = 0x0031u;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047u;
inline constexpr UINT WM_NOTIFY = 0x004Eu;
inline constexpr UINT WM_INPUTLANGCHANGE = 0x0051u;
inline constexpr UINT WM_CONTEXTMENU = 0x007Bu;
inline constexpr UINT WM_DISPLAYCHANGE = 0x007Eu;
inline constexpr UINT WM_GETICON = 0x007Fu;
inline constexpr UINT WM_SETICON = 0x0080u;
inline constexpr UINT WM_NCHITTEST = 0x0084u;
inline constexpr UINT WM_NCPAINT = 0x0085u;
inline constexpr UINT WM_NCACTIVATE = 0x0086u;
inline constexpr UINT WM_GETDLGCODE = 0x0087u;
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0u;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1u;
inline constexpr UINT WM_NCLBUTTONUP = 0x00A2u;
inline constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3u;
inline constexpr UINT WM_NCRBUTTONDOWN = 0x00A4u;
inline constexpr UINT WM_NCRBUTTONUP = 0x00A5u;
inline constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6u;
inline constexpr UINT WM_NCMBUTTONDOWN = 0x00A7u;
inline constexpr UINT WM_NCMBUTTONUP = 0x00A8u;
inline constexpr UINT WM_KEYFIRST = 0x0100u;
inline constexpr UINT WM_KEYDOWN = 0x0100u;
inline constexpr UINT WM_KEYUP = 0x0101u;
inline constexpr UINT WM_CHAR = 0x0102u;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104u;
inline constexpr UINT WM_SYSKEYUP = 0x0105u;
inline constexpr UINT WM_SYSCHAR = 0x0106u;
inline constexpr UINT WM_KEYLAST = 0x0108u;
inline constexpr UINT WM_UNICHAR = 0x0109u;
inline constexpr UINT WM_INITDIALOG = 0x0110u;
inline constexpr UINT WM_SYSCOMMAND = 0x0112u;
inline constexpr UINT WM_TIMER = 0x0113u;
inline constexpr UINT WM_HSCROLL = 0x0114u;
inline constexpr UINT WM_VSCROLL = 0x0115u;
inline constexpr UINT WM_INITMENU = 0x0116u;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117u;
inline constexpr UINT WM_MENUSELECT = 0x011Fu;
inline constexpr UINT WM_ENTERIDLE = 0x0121u;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133u;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134u;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135u;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136u;
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137u;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138u;
inline constexpr UINT WM_MOUSEFIRST = 0x0200u;
inline constexpr UINT WM_MOUSEMOVE = 0x0200u;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201u;
inline constexpr UINT WM_LBUTTONUP = 0x0202u;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203u;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204u;
inline constexpr UINT WM_RBUTTONUP = 0x0205u;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206u;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207u;
inline constexpr UINT WM_MBUTTONUP = 0x0208u;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209u;
inline constexpr UINT WM_MOUSEWHEEL = 0x020Au;
inline constexpr UINT WM_XBUTTONDOWN = 0x020Bu;
inline constexpr UINT WM_XBUTTONUP = 0x020Cu;
inline constexpr UINT WM_XBUTTONDBLCLK = 0x020Du;
inline constexpr UINT WM_MOUSELAST = 0x020Du;
inline constexpr UINT WM_PARENTNOTIFY = 0x0210u;
inline constexpr UINT WM_ENTERMENULOOP = 0x0211u;
inline constexpr UINT WM_EXITMENULOOP = 0x0212u;
inline constexpr UINT WM_SIZING = 0x0214u;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215u;
inline constexpr UINT WM_MOVING = 0x0216u;
inline constexpr UINT WM_ENTERSIZEMOVE = 0x0231u;
inline constexpr UINT WM_EXITSIZEMOVE = 0x0232u;
inline constexpr UINT WM_MDIACTIVATE = 0x0222u;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3u;
inline constexpr UINT WM_CUT = 0x0300u;
inline constexpr UINT WM_COPY = 0x0301u;
inline constexpr UINT WM_PASTE = 0x0302u;
inline constexpr UINT WM_CLEAR = 0x0303u;
inline constexpr UINT WM_UNDO = 0x0304u;
// The private ranges: WM_USER to 0x7FFF for a window class's own
// messages, WM_APP to 0xBFFF for the program's.
inline constexpr UINT WM_USER = 0x0400u;
inline constexpr UINT WM_APP = 0x8000u;

// WM_SIZE's wParam, WM_ACTIVATE's wParam.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;
inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;

// Mouse messages' wParam: held buttons and keys; the X button in the high
// word of the X-button messages; the wheel's turn in the high word of
// WM_MOUSEWHEEL.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;
inline constexpr WPARAM MK_XBUTTON1 = 0x0020;
inline constexpr WPARAM MK_XBUTTON2 = 0x0040;
inline constexpr WORD XBUTTON1 = 0x0001;
inline constexpr WORD XBUTTON2 = 0x0002;
inline constexpr int WHEEL_DELTA = 120;

inline constexpr UINT PM_NOREMOVE = 0x0000u;
inline constexpr UINT PM_REMOVE = 0x0001u;

// WM_SIZING's wParam: the edge or corner being dragged.
inline constexpr WPARAM WMSZ_LEFT = 1;
inline constexpr WPARAM WMSZ_RIGHT = 2;
inline constexpr WPARAM WMSZ_TOP = 3;
inline constexpr WPARAM WMSZ_TOPLEFT = 4;
inline constexpr WPARAM WMSZ_TOPRIGHT = 5;
inline constexpr WPARAM WMSZ_BOTTOM = 6;
inline constexpr WPARAM WMSZ_BOTTOMLEFT = 7;
inline constexpr WPARAM WMSZ_BOTTOMRIGHT = 8;

constexpr WORD LOWORD(DWORD_PTR value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(DWORD_PTR value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr DWORD MAKELONG(WORD low, WORD high) { return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16); }
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) { return MAKELONG(low, high); }
constexpr LPARAM MAKELPARAM(WORD low, WORD high) { return static_cast<LPARAM>(MAKELONG(low, high)); }
// The signed coordinates of a mouse message's lParam.
constexpr int GET_X_LPARAM(LPARAM lParam) { return static_cast<SHORT>(lParam & 0xFFFF); }
constexpr int GET_Y_LPARAM(LPARAM lParam) { return static_cast<SHORT>((lParam >> 16) & 0xFFFF); }

// Makes a window without a frame that only receives messages; proc (not
// null) handles them. Null with ERROR_INVALID_PARAMETER for a null proc.
HWND XxxCreateMessageWindow(WNDPROC proc);
// Removes the window with the windows it owns and its children; messages
// still queued for them are dropped. The owned windows go first; then every
// marked window of the tree gets WM_DESTROY (0x0002), the window before its
// children, and WM_NCDESTROY (0x0082), the children before the window, at
// its procedure on the calling thread. A window that holds the capture or
// the focus gives it up first; its timers stop.
BOOL DestroyWindow(HWND window);
// Marks a window (as CreateWindowExA/W does) to be told of its destruction;
// false for no window.
bool XxxSendDestroyMessages(HWND window);
BOOL IsWindow(HWND window);
// The identifier of the thread that owns the window (0 for no window).
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);

// Queues a message for the window's thread and returns at once. A null
// window posts to the calling thread's queue.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure at once on the owner's thread; from another
// thread the message is queued for the owner and the call returns at once.
BOOL SendNotifyMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Delivers the sent notifications waiting for the calling thread, then looks
// for a message of window (null: any) whose number lies in [first, last]
// (both 0: any number), in this order: posted messages (input among them,
// which passes the thread's mouse and keyboard hooks when it is taken:
// Win32Hooks.h), WM_PAINT for a window of the thread that waits for
// painting (Win32Paint.h), WM_TIMER for a timer of the thread that is due
// (Win32Timers.h). With PM_REMOVE the message is taken from the queue.
// When nothing is found, the pump hook (Win32Presenter.h) runs once and the
// queue is looked at again.
BOOL PeekMessageA(MSG* message, HWND window, UINT first, UINT last, UINT removeFlags);
// Calls the window's procedure; WM_TIMER with a timer procedure in lParam
// calls that procedure instead (also for a null window).
LRESULT DispatchMessageA(const MSG* message);
// Waits until PeekMessageA with PM_REMOVE finds a message and takes it:
// FALSE for WM_QUIT, TRUE for any other, -1 (ERROR_INVALID_PARAMETER) for a
// null message.
BOOL GetMessageA(MSG* message, HWND window, UINT first, UINT last);
// Characters reach the queue as WM_CHAR right behind the key-down that
// typed them (see Win32SdlEvents.h), so this adds nothing; TRUE for the
// key-down messages, FALSE for the others.
BOOL TranslateMessage(const MSG* message);
// Posts WM_QUIT with the exit code to the calling thread's queue.
void PostQuitMessage(int exitCode);

// For the record layer's input entry (Win32Presenter.h): queues a mouse or
// key message for the window's thread, marked as input so that the thread's
// hooks see it when it is taken. pt is the cursor on the screen.
BOOL XxxPostInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, POINT pt);
// Whether the calling thread's queue holds a posted message (of any kind).
bool XxxThreadHasPostedMessages();
// The last message taken by PeekMessageA on the calling thread.
DWORD GetMessageTime();
POINT XxxGetMessagePos();

// Device contexts, for the display's colour depth.
using HDC = void*;
inline constexpr int BITSPIXEL = 12;
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* mode);
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);
// The colour depth the headless display reports (32 unless a test sets another).
void XxxSetDisplayBitsPerPixel(int bits);
