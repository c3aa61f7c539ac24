// The kit's colour chooser, "Choose Color" (dialog 28005): one colour as
// red, green and blue, as hue, saturation and value (all 0 to 255) and
// optionally its alpha, through a hue and value field, a whiteness bar,
// seven ramps and seven numeric fields. A colour holds red in bits 0-7,
// green 8-15, blue 16-23 and alpha 24-31.
#pragma once

#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

// Called after every change while "Apply immediately" is on (final 0) and
// once when the dialog closes (final 1: the result on OK, the reference
// colour on Cancel).
using PFNWXCOLORCALLBACK = void (*)(DWORD colour, DWORD argument1, DWORD argument2, DWORD argument3, int final);

// The dialog's controls.
inline constexpr int WX_IDC_COLOR_FIELD = 1001;
inline constexpr int WX_IDC_COLOR_WHITENESS = 1002;
inline constexpr int WX_IDC_COLOR_RED_RAMP = 1003;
inline constexpr int WX_IDC_COLOR_RED_EDIT = 1004;
inline constexpr int WX_IDC_COLOR_RED_SPIN = 1005;
inline constexpr int WX_IDC_COLOR_GREEN_RAMP = 1006;
inline constexpr int WX_IDC_COLOR_BLUE_RAMP = 1010;
inline constexpr int WX_IDC_COLOR_HUE_RAMP = 1013;
inline constexpr int WX_IDC_COLOR_SAT_RAMP = 1016;
inline constexpr int WX_IDC_COLOR_VALUE_RAMP = 1019;
inline constexpr int WX_IDC_COLOR_HUE_STRIP = 1022;
inline constexpr int WX_IDC_COLOR_VALUE_STRIP = 1023;
inline constexpr int WX_IDC_COLOR_WHITENESS_STRIP = 1024;
inline constexpr int WX_IDC_COLOR_APPLY = 1025;
inline constexpr int WX_IDC_COLOR_ALPHA_RAMP = 1026;
inline constexpr int WX_IDC_COLOR_ALPHA_EDIT = 1027;
inline constexpr int WX_IDC_COLOR_ALPHA_SPIN = 1028;
inline constexpr int WX_IDC_COLOR_PREVIEW = 1009;
inline constexpr int WX_IDC_COLOR_COPY = 1029;
inline constexpr int WX_IDC_COLOR_PASTE = 1030;

struct SWXHsv {
  int hue, saturation, value;
};
struct SWXRgb {
  int red, green, blue;
};
SWXHsv WXRgbToHsv(int red, int green, int blue);
SWXRgb WXHsvToRgb(int hue, int saturation, int value);
// The fully saturated colour of a hue, as (red, green, blue).
SWXRgb WXHueColour(int hue);
// Clipboard text of a colour: exactly four decimal numbers 0 to 255,
// separated by blanks; false for any other text (out untouched).
bool WXParseColourText(const char* text, size_t length, BYTE out[4]);

// Runs the dialog modally; the chosen colour, or the given one when
// cancelled (or without the kit's drawing surface, or without memory for
// the state: the last error is then 0x80048008).
DWORD WXDialogBox(HWND owner, DWORD colour, BYTE* applyImmediately, PFNWXCOLORCALLBACK callback, DWORD argument1,
                  DWORD argument2, DWORD argument3, const char* caption, bool alpha);
// The same dialog modeless (null on failure); its state is freed with it.
HWND WXCreateColorDialog(HWND owner, DWORD colour, BYTE* applyImmediately, PFNWXCOLORCALLBACK callback,
                         DWORD argument1, DWORD argument2, DWORD argument3, const char* caption, bool alpha);
void WXSetDialogColor(HWND dialog, int red, int green, int blue);
DWORD WXGetDialogColor(HWND dialog);
DWORD WXGetDialogReference(HWND dialog);
void WXSetDialogReference(HWND dialog, DWORD colour);
// Live dialog states (tests: the modeless form frees its own).
int WXTestColorDialogStates();
