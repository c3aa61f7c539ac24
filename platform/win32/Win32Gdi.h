// The GDI subset that rasterises text into memory bitmaps: memory device
// contexts, TrueType fonts drawn by FreeType, and 32-bit device-independent
// bitmap sections.
//
// Fonts: the face name picks a file through one fixed table ("Arial" the
// metric-compatible sans face, "Courier New" the metric-compatible mono
// face, any other name DejaVu Sans); a weight of 600 or more takes the bold
// file and italic the italic file (slanted by hand where a family has none).
// Text bytes are Windows-1252. Positive heights are cell heights (ascent plus
// descent), negative ones character heights (the em square); 0 gives a
// character height of 12. Quality NONANTIALIASED_QUALITY draws with one-bit
// coverage, every other quality with grey levels. Glyph ink is clipped to its
// cell vertically (ascent above, descent below the baseline).
//
// Handles are ours: a DC or object handle is valid from its creation to its
// deletion, any other value is refused.
#pragma once

#include <cstddef>

#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

// HDC, the display DC, DeleteDC and GetDeviceCaps come from Win32Messages.h;
// they serve the memory DCs of this file too.
using HGDIOBJ = void*;
using HFONT = void*;
using HBITMAP = void*;
using COLORREF = DWORD;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
constexpr BYTE GetRValue(COLORREF colour) { return static_cast<BYTE>(colour & 0xFF); }
constexpr BYTE GetGValue(COLORREF colour) { return static_cast<BYTE>((colour >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF colour) { return static_cast<BYTE>((colour >> 16) & 0xFF); }

// Map modes: only MM_TEXT (one logical unit per pixel, y downwards).
inline constexpr int MM_TEXT = 1;

// GetDeviceCaps indices.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// Font weights.
inline constexpr int FW_DONTCARE = 0;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_SEMIBOLD = 600;
inline constexpr int FW_BOLD = 700;

// Character sets, precisions, qualities, pitches and families.
inline constexpr DWORD ANSI_CHARSET = 0;
inline constexpr DWORD DEFAULT_CHARSET = 1;
inline constexpr DWORD OUT_DEFAULT_PRECIS = 0;
inline constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
inline constexpr DWORD DEFAULT_QUALITY = 0;
inline constexpr DWORD DRAFT_QUALITY = 1;
inline constexpr DWORD PROOF_QUALITY = 2;
inline constexpr DWORD NONANTIALIASED_QUALITY = 3;
inline constexpr DWORD ANTIALIASED_QUALITY = 4;
inline constexpr DWORD DEFAULT_PITCH = 0;
inline constexpr DWORD FIXED_PITCH = 1;
inline constexpr DWORD VARIABLE_PITCH = 2;
inline constexpr DWORD FF_DONTCARE = 0x00;
inline constexpr DWORD FF_ROMAN = 0x10;
inline constexpr DWORD FF_SWISS = 0x20;
inline constexpr DWORD FF_MODERN = 0x30;

// TEXTMETRICA::tmPitchAndFamily bits. TMPF_FIXED_PITCH set means the font is
// NOT of fixed pitch.
inline constexpr BYTE TMPF_FIXED_PITCH = 0x01;
inline constexpr BYTE TMPF_VECTOR = 0x02;
inline constexpr BYTE TMPF_TRUETYPE = 0x04;
inline constexpr BYTE TMPF_DEVICE = 0x08;

// ExtTextOutA options.
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;

// Bitmap headers.
inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

// A character's widths: A from the pen to the ink's left edge (negative when
// the ink starts left of the pen), B the ink's width, C from the ink's right
// edge to the next pen position; A + B + C is the advance.
struct ABC {
  int abcA;
  UINT abcB;
  int abcC;
};

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // negative: rows from the top down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

// A memory DC (the reference DC is not looked at). It starts with map mode
// MM_TEXT, black text on a white background, a default font (DejaVu Sans,
// character height 12) and a 1 x 1 default bitmap. DeleteDC deletes it.
HDC CreateCompatibleDC(HDC reference);
// The previous mode; 0 for a bad DC or any mode but MM_TEXT.
int SetMapMode(HDC dc, int mode);
// The previous colour; CLR_INVALID for a bad DC.
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);
// GetDeviceCaps of a memory DC: LOGPIXELSX and LOGPIXELSY 96; HORZRES,
// VERTRES and BITSPIXEL of the selected bitmap; 0 otherwise.

// The memory-DC halves of DeleteDC and GetDeviceCaps: false when dc is not
// a memory DC.
bool XxxGdiDeleteMemoryDc(HDC dc);
bool XxxGdiMemoryDcCaps(HDC dc, int index, int* value);
// Logical pixels per inch of every DC.
inline constexpr int XXX_GDI_LOGICAL_PIXELS = 96;

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
// Only 32-bit BI_RGB sections; *bits receives the pixels (zeroed, 4 bytes a
// pixel: blue, green, red, unused), which live until the bitmap is deleted.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// Selects a font or bitmap and returns the one it replaces; null on failure.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Deletes a font or bitmap; FALSE for a bad handle or an object that is
// selected into a DC.
BOOL DeleteObject(HGDIOBJ object);

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
BOOL GetCharABCWidthsA(HDC dc, UINT first, UINT last, ABC* widths);
// Draws count bytes of text with the top left of the first cell at (x, y):
// the cells' background in the background colour, then the glyphs blended in
// the text colour. ETO_OPAQUE also fills rect (when given) with the
// background colour first; ETO_CLIPPED keeps all drawing inside rect. dx,
// when given, holds each character's advance.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx);

// For the drawing calls (Win32GdiDraw.h) and the window surfaces
// (Win32Paint.h): the pixels of a bitmap, or of the bitmap selected into a
// DC, valid until it is deleted (the records are used on one thread).
struct SXxxGdiPixels {
  BYTE* bits = nullptr;
  LONG width = 0;
  LONG height = 0;
  bool topDown = true;

  BYTE* Pixel(LONG x, LONG y) const {
    const LONG row = topDown ? y : height - 1 - y;
    return bits + (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  }
};
bool XxxGdiDcPixels(HDC dc, SXxxGdiPixels* pixels);
bool XxxGdiBitmapPixels(HBITMAP bitmap, SXxxGdiPixels* pixels);
// Whether ExtTextOutA leaves the cells' background alone (SetBkMode
// TRANSPARENT, Win32GdiDraw.h); false for a bad DC.
bool XxxGdiSetTransparentText(HDC dc, bool transparent, bool* previous);
bool XxxGdiTransparentText(HDC dc);
bool XxxGdiTextColours(HDC dc, COLORREF* text, COLORREF* background);
