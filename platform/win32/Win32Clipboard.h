// The clipboard: one store for the whole program (a headless run has no
// desktop to share it with). It is opened by one thread at a time; data are
// global memory blocks that the clipboard owns once they are set.
#pragma once

#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Types.h"

inline constexpr UINT CF_TEXT = 1;

// FALSE with ERROR_ACCESS_DENIED while another thread has it open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Frees every block on the clipboard; the clipboard must be open.
BOOL EmptyClipboard();
BOOL IsClipboardFormatAvailable(UINT format);
// The block of a format, owned by the clipboard; null when there is none or
// the clipboard is not open by the caller.
HANDLE GetClipboardData(UINT format);
// Hands data (from GlobalAlloc) to the clipboard, replacing the block of that
// format. Returns data, or null when the clipboard is not open by the caller
// (the caller then keeps the block).
HANDLE SetClipboardData(UINT format, HANDLE data);
