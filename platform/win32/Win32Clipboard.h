// The clipboard. It is opened by one thread at a time; data are global
// memory blocks that the clipboard owns once they are set. With a display,
// CF_TEXT and CF_UNICODETEXT are the desktop's clipboard (through SDL,
// which holds UTF-8), so that text copied in the program pastes into other
// programs and back; a headless run keeps every format in a store of its
// own. The two text formats stand for each other: a text set in one is
// read in the other, converted.
#pragma once

#include <string>

#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Types.h"

inline constexpr UINT CF_TEXT = 1;
// Zero-terminated UTF-16. Text that comes from other programs (malformed
// UTF-8) and unpaired surrogates set by the program become U+FFFD on the
// way; each block is converted once, in one pass.
inline constexpr UINT CF_UNICODETEXT = 13;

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

// Chooses where CF_TEXT lives: the desktop's clipboard through SDL (true;
// SDL's video must be running) or the in-process store (false, the
// default). XxxChooseMessageBoxBackend chooses it with the message boxes.
void XxxUseSystemClipboard(bool system);
bool XxxSystemClipboardInUse();

// CF_TEXT is Windows-1252; the desktop's clipboard holds UTF-8. Characters
// that Windows-1252 lacks, and malformed UTF-8, become '?'.
std::string XxxWindows1252ToUtf8(const char* text);
std::string XxxUtf8ToWindows1252(const char* text);

// How many text conversions between the clipboard's formats (and the
// desktop's UTF-8) have run since the start: one per text that crossed.
unsigned long long XxxClipboardConversionCount();
