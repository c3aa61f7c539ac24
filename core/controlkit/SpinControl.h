// "WXUpDownEx": the kit's spin control for a numeric edit (its buddy, the
// window before it in Z order). Its description is its binding row.
#pragma once

#include "core/controlkit/ControlBinding.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

// Messages to the control.
inline constexpr UINT WX_SPIN_SETVALUE = 1127;  // lParam: value (wParam & 2: a float); wParam & 1 notifies
inline constexpr UINT WX_SPIN_GETVALUE = 1128;  // lParam: out value; wParam: rewrite the text
inline constexpr UINT WX_SPIN_STEP = 0x9116;    // wParam steps, lParam direction (0: the pressed half)
inline constexpr UINT WX_SPIN_RESET = 0x9101;
// Notifications to the parent (wParam the control identifier).
inline constexpr UINT WX_SPIN_TRACKSTART = 0x9111;  // lParam the control; non-zero refuses the click
inline constexpr UINT WX_SPIN_TRACKCHANGED = 0x9112;
inline constexpr UINT WX_SPIN_TRACKSAME = 0x9113;
inline constexpr UINT WX_SPIN_TEXTCHANGE = 0x9114;  // lParam SWXSpinChange*; non-zero refuses it
inline constexpr UINT WX_SPIN_VALUESET = 0x9115;    // lParam SWXSpinChange*

// Kinds of a text change.
inline constexpr int WX_SPIN_ENTER = 1;
inline constexpr int WX_SPIN_LEFT_EDIT = 2;
inline constexpr int WX_SPIN_TYPING = 3;
inline constexpr int WX_SPIN_SET = 4;

// Values are in the row's type: a byte or a 16-bit word zero-extended, a
// 32-bit word, or a float's bits.
struct SWXSpinChange {
  DWORD value;
  DWORD previous;
  HWND control;
  int kind;
};

// The auto-repeat: the first further step after this long, then each tick.
inline constexpr DWORD WX_SPIN_REPEAT_DELAY_MS = 300;
inline constexpr DWORD WX_SPIN_REPEAT_TICK_MS = 50;

// The value within the row's limits and its type's range (not-a-number
// becomes the minimum); *clamped (may be null) tells whether it changed.
float WXSpinClamp(const SWXControlBinding& row, float value, bool* clamped);
// A value in the row's type as a float, and a float (already within the
// row's limits) in the row's type (integers truncated toward zero).
float WXSpinValueToFloat(const SWXControlBinding& row, DWORD raw);
DWORD WXSpinValueFromFloat(const SWXControlBinding& row, float value);
// Reads an edit text as the row reads it (at most 15 characters, only
// digits, "-" and, with decimals, "."), clamped to the row's limits; sets
// *clamped when it had to be.
float WXSpinParseText(const SWXControlBinding& row, const char* text, bool* clamped);
// The text of a value with the row's decimals ("%1.<decimals>f").
void WXSpinFormat(const SWXControlBinding& row, float value, char* text, int size);

LRESULT WXSpinWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// For the thread hooks: a sent message (true when it was an edit's
// notice the spin took), an Enter key-down.
bool WXSpinWatchMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool WXSpinEnterPressed();
