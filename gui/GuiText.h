// Text in the GUI's fonts: drawing with the in-band marks, measuring,
// wrapping, fitting with an ellipsis, padding and finding the character
// under a horizontal position. Texts are UTF-8; a null font means the
// default font, and without a default font the functions do nothing.
//
// Marks (bytes in the text):
//   8  colour: eight hexadecimal digits AARRGGBB follow; the alpha stays,
//      RRGGBB replace the colour; 0xFFFFFFFF brings back the caller's
//      colour. A mark with fewer than eight digits before the text ends is
//      dropped and the rest drawn in the current colour.
//   9  tab: to the next multiple of the tab size from the line start (a tab
//      size of 0 or less moves by its magnitude)
//   10 new line; 11 half a line down
//   12 the text up to the next line feed or byte 12 ends at the next tab
//      stop (ignored with a tab size of 0 or less)
//   13 back to the line start (drawing only)
#pragma once

#include "core/containers/XxxString.h"
#include "gui/GuiRect.h"
#include "platform/win32/Win32Types.h"

class CW3Font;

inline constexpr char GUI_MARK_COLOUR = 8;
inline constexpr char GUI_MARK_TAB = 9;
inline constexpr char GUI_MARK_NEWLINE = 10;
inline constexpr char GUI_MARK_HALFLINE = 11;
inline constexpr char GUI_MARK_RIGHTALIGN = 12;
inline constexpr char GUI_MARK_LINESTART = 13;

// Draws length bytes of text (up to a zero byte) with its top-left at
// (x, y) from the current drawing origin, in one quad batch.
void GuiDrawTextEx(INT x, INT y, const char* text, INT length, DWORD colour, CW3Font* font, INT tabSize);
void GuiDrawText(INT x, INT y, DWORD colour, const char* text, CW3Font* font, INT tabSize);
// The measured box placed in the rectangle by the EGuiAlign value, drawn
// one pixel higher.
void GuiDrawTextAligned(const SRect& rect, INT align, DWORD colour, const char* text, CW3Font* font);
// The same with SRect::AlignIn's flags (GUI_ALIGNIN_...).
void GuiDrawTextInRect(const SRect& rect, DWORD alignFlags, DWORD colour, const char* text, CW3Font* font);

// Width (widest line) and height of byteCount bytes of the text (-1: all);
// tabOrigin is how far the text starts after its line start.
SPoint GuiMeasureText(CW3Font* font, const char* text, INT byteCount, INT tabSize, INT tabOrigin);
// Line breaks into the text so that its lines fit width.
void GuiWrapText(CXxxString& text, INT width, CW3Font* font);
// Breaks at the first space or line feed after every charsPerLine bytes of
// a line; trimEnd removes trailing carriage returns and line feeds.
void WrapTextByCharCount(CXxxString& text, INT charsPerLine, bool trimEnd);
// A single line wider than width is cut and ends in "..."; true when cut.
bool GuiFitText(CXxxString& text, INT width, CW3Font* font);
// The byte index of the character at x on the first line.
INT GuiCharIndexAtX(CW3Font* font, const char* text, INT x);
// A single-line text gets the spaces that fit into width; true when some
// were added.
bool GuiPadText(CXxxString& text, INT width, CW3Font* font);
// The text without its marks: colour marks with their digits, and bytes 8
// to 13 (tab and line feed included).
CXxxString GuiStripTextMarks(const char* text);

// The contrast of two colours' RGB, from 1 (alike) to 21 (black and white):
// the lighter relative luminance plus 0.05 over the darker plus 0.05.
float GuiContrast(DWORD first, DWORD second);
// The contrast that text keeps with what lies behind it.
inline constexpr float GUI_LEGIBLE_CONTRAST = 4.5f;
// The colour, darkened with its hue kept, so that white text over it keeps
// the legible contrast; a dark enough colour comes back as it is, its alpha
// always.
DWORD GuiDarkenUnderWhiteText(DWORD colour);
