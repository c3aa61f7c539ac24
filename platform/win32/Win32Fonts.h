// Fonts described by a record (CreateFontIndirectA) and the system's
// non-client metrics (SystemParametersInfoA with SPI_GETNONCLIENTMETRICS,
// Win32Desktop.h): the caption, menu, status and message fonts are the
// substitute dialog font of Win32Gdi.h ("MS Shell Dlg", 11 pixels; the
// caption font bold), and the sizes the record layer's windows use.
#pragma once

#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Types.h"

inline constexpr int LF_FACESIZE = 32;

struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];  // read up to its first 0 or its end
};

// Null with ERROR_INVALID_PARAMETER for a null record.
HFONT CreateFontIndirectA(const LOGFONTA* font);

struct NONCLIENTMETRICSA {
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONTA lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONTA lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONTA lfMenuFont;
  LOGFONTA lfStatusFont;
  LOGFONTA lfMessageFont;
};

// Fills the record (cbSize must be its size); false otherwise.
bool XxxGetNonClientMetrics(NONCLIENTMETRICSA* metrics);
