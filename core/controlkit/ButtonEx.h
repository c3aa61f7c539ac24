// "WXButtonEx": the kit's owner-drawn button for tool palettes and panels:
// an image from the button strip, a text, a check or radio button drawn
// pressed, a colour swatch that opens the colour chooser, or the title
// button of a rollup. Its description and state are its binding row
// (decimals: the image index, -1 for a text button; valueType: the flags;
// colour: the swatch's colour).
#pragma once

#include "core/controlkit/ControlBinding.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

// Flags of a button's row.
inline constexpr WORD WX_BUTTON_RADIO = 0x0001;
inline constexpr WORD WX_BUTTON_CHECKBOX = 0x0002;
inline constexpr WORD WX_BUTTON_DISABLED = 0x0004;
inline constexpr WORD WX_BUTTON_PRESSED = 0x0008;
inline constexpr WORD WX_BUTTON_HOT = 0x0010;
inline constexpr WORD WX_BUTTON_CHECKED = 0x0020;
inline constexpr WORD WX_BUTTON_FLAT = 0x0040;
inline constexpr WORD WX_BUTTON_AT_ONCE = 0x0080;
inline constexpr WORD WX_BUTTON_CENTRED = 0x0100;
inline constexpr WORD WX_BUTTON_COLOUR = 0x0200;
inline constexpr WORD WX_BUTTON_FLOAT_COLOUR = 0x0400;
inline constexpr WORD WX_BUTTON_ROLLUP = 0x0800;
inline constexpr WORD WX_BUTTON_TAKES_COLOUR = 0x1000;
inline constexpr WORD WX_BUTTON_ALPHA = 0x2000;

// Messages.
inline constexpr UINT WX_KIT_INIT = 0x9101;        // sent by the binding; a rollup title answers 1 on failure
inline constexpr UINT WX_BUTTON_SETCOLOR = 0x9121;  // wParam the colour, or a pointer to four floats

// The pressed look shows once the button is held this long.
inline constexpr DWORD WX_BUTTON_PRESS_DELAY_MS = 30;

// Four channels 0..1 as a colour (red in the low byte, alpha in the high
// one): each the nearest integer to f x 255 + 0.5 / 1023, held within
// 0..255, not-a-number as 0.
DWORD WXPackFloatColour(const float channels[4]);
// The colour over the chooser's checkerboard of 8-pixel squares at (x, y)
// (the square at 0, 0 light): 0x00BBGGRR.
DWORD WXCheckerBlend(DWORD colour, int x, int y);

// Builds the three bands (normal, disabled, checked) from a loaded strip
// of count images of width x height; null when a bitmap cannot be made.
HBITMAP WXBuildButtonBands(HBITMAP strip, int count, int width, int height, const DWORD* colours);

LRESULT WXButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// For a colour button (0x0200 or 0x2000): the modal colour chooser with
// the button's colour; a different result goes to the button through
// 0x9121. The result, or -1 for another button.
DWORD WXPickButtonColor(HWND owner, HWND button);
