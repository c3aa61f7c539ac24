// GDI drawing on the bitmaps of memory DCs and window surfaces
// (Win32Paint.h): system colours, pens and brushes, rectangles, lines,
// pixels, blits, text boxes, edges and frame controls, image lists.
// Coordinates are the DC's pixels; everything drawn is clipped to the
// selected bitmap. Colours are COLORREF (red in the low byte); the pixels
// are 32-bit, blue, green, red and an unused byte.
#pragma once

#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"
#include "platform/win32/Win32Windows.h"

using HBRUSH = void*;
using HPEN = void*;

// ---------------------------------------------------------------------------
// System colours: a fixed classic table (index, colour).
inline constexpr int COLOR_SCROLLBAR = 0;          // 200, 200, 200
inline constexpr int COLOR_BACKGROUND = 1;         // 0, 128, 128
inline constexpr int COLOR_ACTIVECAPTION = 2;      // 0, 0, 128
inline constexpr int COLOR_INACTIVECAPTION = 3;    // 128, 128, 128
inline constexpr int COLOR_MENU = 4;               // 192, 192, 192
inline constexpr int COLOR_WINDOW = 5;             // 255, 255, 255
inline constexpr int COLOR_WINDOWFRAME = 6;        // 0, 0, 0
inline constexpr int COLOR_MENUTEXT = 7;           // 0, 0, 0
inline constexpr int COLOR_WINDOWTEXT = 8;         // 0, 0, 0
inline constexpr int COLOR_CAPTIONTEXT = 9;        // 255, 255, 255
inline constexpr int COLOR_ACTIVEBORDER = 10;      // 192, 192, 192
inline constexpr int COLOR_INACTIVEBORDER = 11;    // 192, 192, 192
inline constexpr int COLOR_APPWORKSPACE = 12;      // 128, 128, 128
inline constexpr int COLOR_HIGHLIGHT = 13;         // 0, 0, 128
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;     // 255, 255, 255
inline constexpr int COLOR_BTNFACE = 15;           // 192, 192, 192
inline constexpr int COLOR_BTNSHADOW = 16;         // 128, 128, 128
inline constexpr int COLOR_GRAYTEXT = 17;          // 128, 128, 128
inline constexpr int COLOR_BTNTEXT = 18;           // 0, 0, 0
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;  // 192, 192, 192
inline constexpr int COLOR_BTNHIGHLIGHT = 20;      // 255, 255, 255
inline constexpr int COLOR_3DDKSHADOW = 21;        // 0, 0, 0
inline constexpr int COLOR_3DLIGHT = 22;           // 223, 223, 223
inline constexpr int COLOR_INFOTEXT = 23;          // 0, 0, 0
inline constexpr int COLOR_INFOBK = 24;            // 255, 255, 225
inline constexpr int COLOR_3DFACE = COLOR_BTNFACE;
inline constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
inline constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
inline constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
inline constexpr int COLOR_BTNHILIGHT = COLOR_BTNHIGHLIGHT;

// The colour of the table; 0 for an index outside it.
COLORREF GetSysColor(int index);
// A stock brush of the colour (never deleted); null outside the table.
HBRUSH GetSysColorBrush(int index);

// ---------------------------------------------------------------------------
// Pens and brushes. A pen draws lines and outlines of its width (PS_SOLID;
// PS_NULL draws nothing); a brush fills (BS_SOLID; the null brush fills
// nothing). They are selected with SelectObject and deleted with
// DeleteObject, as fonts and bitmaps are (Win32Gdi.h). A new DC has the
// black pen and the white brush.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_NULL = 5;
// Null for a style other than the above or a negative width; dashes and
// dots are drawn solid.
HPEN CreatePen(int style, int width, COLORREF colour);
HBRUSH CreateSolidBrush(COLORREF colour);

inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int DEFAULT_GUI_FONT = 17;
// The stock objects above (the font: "MS Shell Dlg" of character height 11,
// drawn with DejaVu Sans as Win32Gdi.h's other faces); null for another
// index.
HGDIOBJ GetStockObject(int index);

// For SelectObject and DeleteObject of Win32Gdi.cpp: the pens and brushes'
// side. XxxGdiDrawSelect answers whether object is a pen or brush (and then
// *previous the one it replaced); XxxGdiDrawDelete whether it was one
// (*deleted: FALSE while selected); XxxGdiDrawForgetDc drops a deleted DC.
bool XxxGdiDrawSelect(HDC dc, HGDIOBJ object, HGDIOBJ* previous);
bool XxxGdiDrawDelete(HGDIOBJ object, BOOL* deleted);
void XxxGdiDrawForgetDc(HDC dc);

// ---------------------------------------------------------------------------
// Shapes. Rectangles exclude their right and bottom edges.
// FillRect accepts a system colour index plus one as the brush.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// A one-pixel frame inside the rectangle in the brush's colour.
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// Outline in the pen, inside filled with the brush.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
// The previous colour of the pixel... as set (the colour set); -1 outside
// the bitmap or for a bad DC.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
// CLR_INVALID outside the bitmap or for a bad DC.
COLORREF GetPixel(HDC dc, int x, int y);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
// A line in the pen from the current position to (x, y), the end pixel
// left out; (x, y) becomes the current position.
BOOL LineTo(HDC dc, int x, int y);
// Filled with the brush (even-odd rule), outlined with the pen.
BOOL Polygon(HDC dc, const POINT* points, int count);

// ---------------------------------------------------------------------------
// Blits between DCs. Raster operations: SRCCOPY, SRCAND, SRCPAINT,
// SRCINVERT, BLACKNESS, WHITENESS, PATCOPY (the brush of the target).
inline constexpr DWORD SRCCOPY = 0x00CC0020u;
inline constexpr DWORD SRCPAINT = 0x00EE0086u;
inline constexpr DWORD SRCAND = 0x008800C6u;
inline constexpr DWORD SRCINVERT = 0x00660046u;
inline constexpr DWORD PATCOPY = 0x00F00021u;
inline constexpr DWORD BLACKNESS = 0x00000042u;
inline constexpr DWORD WHITENESS = 0x00FF0062u;
// FALSE for a bad DC or another operation.
BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop);
// Scales by nearest pixel (negative sizes mirror).
BOOL StretchBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop);
// Copies the source's pixels, leaving out those of the transparent colour.
BOOL TransparentBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                    int sourceWidth, int sourceHeight, UINT transparent);

inline constexpr DWORD BI_BITFIELDS = 3;
// Draws a device-independent picture (BI_RGB of 24 or 32 bits, or
// BI_BITFIELDS of 16 or 32 bits with the three masks after the header;
// bottom-up unless the height is negative) scaled into the rectangle.
// Answers the rows drawn; 0 for a bad DC, a bad header or another operation
// than SRCCOPY.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// A 32-bit bitmap of the size (zeroed); null for a size out of range.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);

// ---------------------------------------------------------------------------
// Text. SetBkMode TRANSPARENT draws text without its cells' background.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
// The previous mode; 0 for a bad DC or mode.
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
COLORREF GetTextColor(HDC dc);
COLORREF GetBkColor(HDC dc);

// The width (advances) and height (the font's cell) of count bytes.
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size);

inline constexpr UINT DT_TOP = 0x0000u;
inline constexpr UINT DT_LEFT = 0x0000u;
inline constexpr UINT DT_CENTER = 0x0001u;
inline constexpr UINT DT_RIGHT = 0x0002u;
inline constexpr UINT DT_VCENTER = 0x0004u;
inline constexpr UINT DT_BOTTOM = 0x0008u;
inline constexpr UINT DT_WORDBREAK = 0x0010u;
inline constexpr UINT DT_SINGLELINE = 0x0020u;
inline constexpr UINT DT_NOCLIP = 0x0100u;
inline constexpr UINT DT_CALCRECT = 0x0400u;
inline constexpr UINT DT_NOPREFIX = 0x0800u;
inline constexpr UINT DT_END_ELLIPSIS = 0x00008000u;
// Draws the text (count -1: to its terminator) in the rectangle, clipped to
// it unless DT_NOCLIP. Lines break at "\n" unless DT_SINGLELINE, and at
// spaces with DT_WORDBREAK; DT_CENTER and DT_RIGHT place each line, and
// (single line only) DT_VCENTER and DT_BOTTOM the line. Unless
// DT_NOPREFIX, "&" underlines the next character and "&&" draws one "&".
// DT_END_ELLIPSIS ends a line too wide with "..." after as many characters
// as fit. DT_CALCRECT draws nothing and sets the rectangle's right and
// bottom to the text's extent. Answers the height of the text; 0 for a bad
// DC.
int DrawTextA(HDC dc, LPCSTR text, int count, RECT* rect, UINT format);

// ---------------------------------------------------------------------------
// Edges and frame controls, in the classic colours.
inline constexpr UINT BDR_RAISEDOUTER = 0x0001u;
inline constexpr UINT BDR_SUNKENOUTER = 0x0002u;
inline constexpr UINT BDR_RAISEDINNER = 0x0004u;
inline constexpr UINT BDR_SUNKENINNER = 0x0008u;
inline constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
inline constexpr UINT BF_LEFT = 0x0001u;
inline constexpr UINT BF_TOP = 0x0002u;
inline constexpr UINT BF_RIGHT = 0x0004u;
inline constexpr UINT BF_BOTTOM = 0x0008u;
inline constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
inline constexpr UINT BF_MIDDLE = 0x0800u;
inline constexpr UINT BF_ADJUST = 0x2000u;
// The outer edge on the rectangle's border, the inner one inside it: a
// raised outer edge is light (3D light) at the left and top and dark (3D
// dark shadow) at the right and bottom, a raised inner edge white and grey
// (shadow); sunken edges swap them (outer: shadow and white, inner: dark
// shadow and light). BF_MIDDLE fills the inside with the face colour;
// BF_ADJUST shrinks the rectangle by the edges drawn.
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);
// A dotted frame (every other pixel inverted) inside the rectangle.
BOOL DrawFocusRect(HDC dc, const RECT* rect);

inline constexpr UINT DFC_SCROLL = 3;
inline constexpr UINT DFC_BUTTON = 4;
inline constexpr UINT DFCS_SCROLLUP = 0x0000u;
inline constexpr UINT DFCS_SCROLLDOWN = 0x0001u;
inline constexpr UINT DFCS_SCROLLLEFT = 0x0002u;
inline constexpr UINT DFCS_SCROLLRIGHT = 0x0003u;
inline constexpr UINT DFCS_BUTTONCHECK = 0x0000u;
inline constexpr UINT DFCS_BUTTONRADIO = 0x0004u;
inline constexpr UINT DFCS_BUTTONPUSH = 0x0010u;
inline constexpr UINT DFCS_INACTIVE = 0x0100u;
inline constexpr UINT DFCS_PUSHED = 0x0200u;
inline constexpr UINT DFCS_CHECKED = 0x0400u;
inline constexpr UINT DFCS_FLAT = 0x4000u;
// DFC_SCROLL: a raised button (sunken when pushed) with a black arrow
// (grey when inactive) pointing up, down, left or right, a triangle whose
// base is half the smaller side, centred. DFC_BUTTON: a push button (a
// raised or pushed edge on the face colour), or a 13 x 13 check box (a
// sunken white box, a tick when checked) or radio button centred in the
// rectangle. FALSE for another type.
BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state);

// ---------------------------------------------------------------------------
// Image lists: pictures of one size in a row, each with a mask.
using HIMAGELIST = void*;
inline constexpr UINT ILC_MASK = 0x0001u;
inline constexpr UINT ILC_COLOR24 = 0x0018u;
inline constexpr UINT ILC_COLOR32 = 0x0020u;
inline constexpr UINT ILD_NORMAL = 0x0000u;
inline constexpr UINT ILD_TRANSPARENT = 0x0001u;
// Null for a size out of range (1 to 1024).
HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
// Adds the bitmap's pictures (its width divided by the list's), the pixels
// of the mask colour left out; answers the first new index or -1.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height);
// Draws a picture's pixels, those left out by its mask excepted.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
