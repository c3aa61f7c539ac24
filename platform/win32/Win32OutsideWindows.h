// Windows of other programs that this one sends data to: a tool that wants
// messages of a window class listens on a Unix-domain socket named after
// the class in the user's runtime folder ($XDG_RUNTIME_DIR/<class>).
// FindWindowA finds such a tool, and SendMessageA with WM_COPYDATA sends it
// the record and waits for its answer.
//
// Only the user's own tools are reached: the runtime folder must be an
// absolute path owned by the user and closed to others, the socket must be
// the user's and closed to others (mode 0600), and the process at the other
// end must run as the same user. Class names are plain names, never paths.
//
// Wire form of one message (little-endian): the tag (32 bits), the byte
// count (32 bits), the bytes; the tool answers with one 32-bit word, which
// SendMessageA returns.
#pragma once

#include <string>

#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

inline constexpr UINT WM_COPYDATA = 0x004Au;

struct COPYDATASTRUCT {
  ULONG_PTR dwData;
  DWORD cbData;
  void* lpData;
};

// The largest record one message may carry.
inline constexpr DWORD kXxxOutsideCopyDataLimit = 1u << 20;
// How long a send waits for the tool's answer (milliseconds); no answer in
// that time gives 0, as a window that did not handle the message.
inline constexpr int kXxxOutsideAnswerTimeout = 10000;

// The first tool listening for the class (the window name is not used);
// null with ERROR_FILE_NOT_FOUND when none is, or when the class name, the
// runtime folder or the socket do not pass the checks above.
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
// True when the handle is one FindWindowA gave.
bool XxxIsOutsideWindow(HWND window);
// WM_COPYDATA to an outside window: the tool's answer, or 0 when the tool
// is gone, refuses the peer checks, does not answer, or the record is
// larger than the limit.
LRESULT XxxSendOutsideCopyData(HWND window, WPARAM wParam, const COPYDATASTRUCT* data);
// The socket path of a class: "<runtime folder>/<class>"; empty when the
// class name is not a plain name or there is no runtime folder.
std::string XxxOutsideWindowPath(LPCSTR className);

// The listening side: this program as the tool of a class. It listens on
// the socket of the class in the runtime folder (which must be the user's
// and closed to others); the socket gets mode 0600, a stale socket of an
// earlier run is replaced. The caller makes sure that only one process
// listens for the class (an instance lock). 0 with *listener set, or a
// Win32 error (ERROR_FILE_NOT_FOUND when there is no usable runtime folder).
DWORD XxxListenAsOutsideWindow(LPCSTR className, int* listener);
// What a listener hands a message to: the tag and the bytes (no terminator
// added); the answer goes back to the sender.
using PFNXXXOUTSIDERECEIVER = LRESULT (*)(void* context, DWORD tag, const BYTE* bytes, DWORD size);
// Why a connection was turned away (for the log): 1 another user's peer,
// 2 a record over the limit, 3 a cut or late record.
using PFNXXXOUTSIDEREFUSAL = void (*)(void* context, int reason);
// Takes the connections waiting now, without waiting for new ones: each
// peer must run as this user (SO_PEERCRED), its record must be within
// kXxxOutsideCopyDataLimit and arrive within a second; the others are
// closed unanswered and reported. The number of records handed over.
int XxxPollOutsideWindow(int listener, PFNXXXOUTSIDERECEIVER receiver, void* context,
                         PFNXXXOUTSIDEREFUSAL refusal = nullptr);
// Stops listening and removes the socket.
void XxxStopOutsideWindow(int listener, LPCSTR className);
// Tests: the user id a peer is taken to run as (a negative value: the
// peer's own).
void XxxSetOutsidePeerUidForTests(long uid);
