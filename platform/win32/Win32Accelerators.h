// Accelerator tables: keys that become commands. A table comes from the
// program's RT_ACCELERATOR resources (the binary form that tools/ makes
// from our text layouts: entries of 8 bytes, each a WORD of F flags - 0x80
// on the last entry -, a WORD key - a virtual key with FVIRTKEY, else a
// character -, a WORD command and a WORD 0; every entry checked against
// the block) or from ACCEL records.
//
// TranslateAcceleratorA looks at WM_KEYDOWN / WM_SYSKEYDOWN (virtual keys,
// with exactly the Shift, Control and Alt keys the entry names held) and
// WM_CHAR / WM_SYSCHAR (characters); for the first entry that matches it
// sends the window WM_INITMENU when it has a menu bar, then WM_COMMAND
// with the command and 1 in the high word - unless the command is a
// disabled or greyed item of that menu bar - and answers TRUE (the message
// is not to be dispatched). Handles that are no tables are refused with
// ERROR_INVALID_HANDLE.
#pragma once

#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

using HACCEL = void*;

inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FNOINVERT = 0x02;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;
// The last entry of a resource table.
inline constexpr WORD XXX_ACCEL_LAST = 0x80;

struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};

// Null with ERROR_RESOURCE_NAME_NOT_FOUND for no resource,
// ERROR_INVALID_PARAMETER for a bad one.
HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name);
// The same reader over a block of size bytes.
HACCEL XxxLoadAcceleratorsFromBytes(const BYTE* bytes, std::size_t size);
// Null with ERROR_INVALID_PARAMETER for no entries or a null array.
HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count);
// Copies up to count entries out (or, with a null array, answers how many
// there are).
int CopyAcceleratorTableA(HACCEL table, ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
int TranslateAcceleratorA(HWND window, HACCEL table, const MSG* message);
