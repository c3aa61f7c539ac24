/*
 * Turns font records into CreateFontA calls and fills the non-client metrics record from
 * GetSystemMetrics values, a few fixed sizes and dialog fonts. The two public functions are
 * independent and share no state; the metrics carry font descriptions, not handles, so a caller
 * still has to pass one to CreateFontIndirectA to get a font.
 */
#include "platform/win32/Win32Fonts.h"

#include <cstring>
#include <string>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Windows.h"

namespace {

// The zeroed record supplies the final 0 of the face name, since strncpy gets one byte less than
// the array. The negative height asks for an em of 11 pixels, not a cell of 11.
LOGFONTA DialogFont(LONG weight) {
  LOGFONTA font{};
  font.lfHeight = -11;
  font.lfWeight = weight;
  font.lfCharSet = static_cast<BYTE>(DEFAULT_CHARSET);
  std::strncpy(font.lfFaceName, "MS Shell Dlg", LF_FACESIZE - 1);
  return font;
}

}  // namespace

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (font == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The face name need not end in 0 within its array.
  const std::string face(font->lfFaceName, strnlen(font->lfFaceName, LF_FACESIZE));
  return CreateFontA(font->lfHeight, font->lfWidth, font->lfEscapement, font->lfOrientation, font->lfWeight,
                     font->lfItalic, font->lfUnderline, font->lfStrikeOut, font->lfCharSet, font->lfOutPrecision,
                     font->lfClipPrecision, font->lfQuality, font->lfPitchAndFamily, face.c_str());
}

bool XxxGetNonClientMetrics(NONCLIENTMETRICSA* metrics) {
  // The size check comes before any write, so a refused record stays untouched.
  if (metrics == nullptr || metrics->cbSize != sizeof(NONCLIENTMETRICSA)) return false;
  metrics->iBorderWidth = GetSystemMetrics(SM_CXBORDER);
  metrics->iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
  metrics->iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
  metrics->iCaptionWidth = GetSystemMetrics(SM_CYCAPTION) - 1;
  metrics->iCaptionHeight = GetSystemMetrics(SM_CYCAPTION) - 1;
  metrics->lfCaptionFont = DialogFont(FW_BOLD);
  metrics->iSmCaptionWidth = 12;
  metrics->iSmCaptionHeight = 15;
  metrics->lfSmCaptionFont = DialogFont(FW_BOLD);
  metrics->iMenuWidth = GetSystemMetrics(SM_CYMENU) - 1;
  metrics->iMenuHeight = GetSystemMetrics(SM_CYMENU) - 1;
  metrics->lfMenuFont = DialogFont(FW_NORMAL);
  metrics->lfStatusFont = DialogFont(FW_NORMAL);
  metrics->lfMessageFont = DialogFont(FW_NORMAL);
  return true;
}
