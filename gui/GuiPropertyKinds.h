// The kinds of GUI object properties: their names and widths, the GUI's
// enumerations with their names, and the reading and writing of values as
// the texts that layout files and the layout editor carry.
#pragma once

#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

// Texts of GUI objects.
using CGuiString = CXxxString;

enum EGuiPropertyKind : INT {
  GUI_PROP_NONE = 0,
  GUI_PROP_BOOL = 1,
  GUI_PROP_SBYTE = 2,
  GUI_PROP_SWORD = 3,
  GUI_PROP_SDWORD = 4,
  GUI_PROP_BYTE = 5,
  GUI_PROP_WORD = 6,
  GUI_PROP_DWORD = 7,
  GUI_PROP_FLOAT = 8,
  GUI_PROP_INT = 9,
  GUI_PROP_STRING = 10,         // CGuiString
  GUI_PROP_RECT = 11,           // SRect
  GUI_PROP_POINT = 12,          // SPoint
  GUI_PROP_ALIGN = 13,          // EGuiAlign
  GUI_PROP_CURSOR = 14,         // EGuiCursor
  GUI_PROP_FRAME = 15,          // EGuiFrame
  GUI_PROP_SCROLLBARMODE = 16,  // EGuiScrollBarMode
  GUI_PROP_TEXTURE = 17,        // CW3Texture*
  GUI_PROP_FONT = 18,           // CW3Font*
  GUI_PROP_FOCUSMODE = 19,      // EGuiFocusMode
  GUI_PROP_TEXTUREMODE = 20,    // TextureMode
};
inline constexpr INT GUI_PROP_KIND_COUNT = 20;

struct SGuiPropertyKindInfo {
  const char* pszName;
  INT nWidth;  // bytes of the member (pointer-sized for texts, textures and fonts)
};
// The kind's name and width; null outside 1 to 20.
const SGuiPropertyKindInfo* GuiGetPropertyKindInfo(INT kind);

enum EGuiFrame : INT {
  GUI_FRAME_NOFRAME = 0,
  GUI_FRAME_PLAIN = 1,
  GUI_FRAME_RAISED = 2,
  GUI_FRAME_SUNKEN = 3,
  GUI_FRAME_EIGHTMARK = 4,
  GUI_FRAME_TILEDTEXTURE = 5,
};

enum EGuiAlign : INT {
  GUI_ALIGN_NOALIGN = 0,
  GUI_ALIGN_BOTTOMLEFT = 1,
  GUI_ALIGN_BOTTOM = 2,
  GUI_ALIGN_BOTTOMRIGHT = 3,
  GUI_ALIGN_MIDLEFT = 4,
  GUI_ALIGN_MIDDLE = 5,
  GUI_ALIGN_MIDRIGHT = 6,
  GUI_ALIGN_TOPLEFT = 7,
  GUI_ALIGN_TOP = 8,
  GUI_ALIGN_TOPRIGHT = 9,
  GUI_ALIGN_ICONONLEFT = 10,
  GUI_ALIGN_ICONONTOP = 11,
  GUI_ALIGN_STRECHED = 12,
  GUI_ALIGN_TILED = 13,
  GUI_ALIGN_CENTERED = 14,
};

enum EGuiCursor : INT {
  GUI_CURSOR_NORMAL = 0,
  GUI_CURSOR_WAIT = 1,
  GUI_CURSOR_HAND = 2,
  GUI_CURSOR_CANNOT = 3,
  GUI_CURSOR_IBEAM = 4,
  GUI_CURSOR_SIZENWSE = 5,
  GUI_CURSOR_SIZENS = 6,
  GUI_CURSOR_SIZENESW = 7,
  GUI_CURSOR_SIZEWE = 8,
  GUI_CURSOR_SIZEALL = 9,
  GUI_CURSOR_HAND2 = 10,
  GUI_CURSOR_HAND3 = 11,
  GUI_CURSOR_E1 = 12,
};

enum EGuiScrollBarMode : INT {
  GUI_SCROLLBAR_OFF = 0,
  GUI_SCROLLBAR_ON = 1,
  GUI_SCROLLBAR_AUTO = 2,
};

enum TextureMode : INT {
  GUI_TEXTUREMODE_STRECHED = 0,
  GUI_TEXTUREMODE_TILED = 1,
  GUI_TEXTUREMODE_ONLYONCE = 2,
};

// A bit set: Tab 1, Click 2, Wheel 4, Transparent 8; 16 is StrongFocus.
enum EGuiFocusMode : INT {
  GUI_FOCUS_NOFOCUS = 0,
  GUI_FOCUS_TAB = 1,
  GUI_FOCUS_CLICK = 2,
  GUI_FOCUS_WHEEL = 4,
  GUI_FOCUS_TRANSPARENT = 8,
  GUI_FOCUS_STRONG = 16,
};

// The name of an enumeration value of kinds 13, 14, 15, 16, 19 and 20; ""
// for a value without a name (focus modes 9 to 15, values outside the
// table) or another kind.
const char* GuiGetEnumName(INT kind, INT value);
// The value of a name of that kind's enumeration, compared exactly after
// spaces are trimmed at both ends; false when no name matches (an empty
// focus-mode name never matches).
bool GuiFindEnumValue(INT kind, const char* text, INT* value);

// Number scans of the property texts. White space is skipped first; a text
// without a number reads 0. Values beyond 32 bits are clamped to the 32-bit
// range of the scan (signed for the decimal scan, unsigned for the others;
// a minus sign before an unsigned number negates it as the standard scans
// do, and a result above 32 bits is clamped to 0xFFFFFFFF).
INT GuiScanInt(const char* text, const char** end = nullptr);
DWORD GuiScanUnsigned(const char* text, const char** end = nullptr);
DWORD GuiScanHex(const char* text, const char** end = nullptr);
// A float: 0 when no number is read, NaN reads 0, values beyond the float
// range read as the largest float of that sign.
float GuiScanFloat(const char* text);
// A double as a float: NaN is 0, values beyond the float range the largest
// float of that sign.
float GuiClampToFloat(double value);

// The written form of a float: rounded to thousandths, the integer part, a
// point and three digits; a negative value is "-" and its magnitude's form
// (no sign when it rounds to 0). Not-a-number writes "0.000".
CGuiString GuiFormatFloat(float value);

// An SRect text: four numbers, each token's leading spaces skipped; a third
// or fourth token beginning with "+" is a width or height added to left or
// top; missing numbers read 0.
struct SRect;
struct SPoint;
SRect GuiParseRectText(const char* text);
// Two numbers; missing ones read 0.
SPoint GuiParsePointText(const char* text);
