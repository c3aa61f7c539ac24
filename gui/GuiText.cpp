/*
 * Walks UTF-8 text one character or mark at a time and turns it into quads, sizes, line breaks or
 * byte indices. The functions that need a font first get its face through TextFace, then run their
 * own loop over the bytes. Measure supplies the sizes that alignment, padding and the ellipsis
 * rely on, so a change to how it treats marks, tabs or kerning has to be matched in GuiDrawTextEx,
 * or text lands off its box. No state is kept here between calls. The colour functions at the end
 * are plain arithmetic and use no font.
 */
#include "gui/GuiText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/containers/Utf8Decode.h"
#include "engine/device/W3Device.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiFont.h"

namespace {

// The result can still be null when there is no default font either, so each caller tests it
// before use.
CGuiFontFace* TextFace(CW3Font* font) {
  if (font == nullptr) font = GuiGetDefaultFont();
  return font != nullptr ? font->GetFace() : nullptr;
}

// A negative count means the whole zero-terminated text. Otherwise the search stays within
// byteCount, so the text needs no terminator: "ab", a zero byte and "cd" with a count of 5 give 2.
INT TextLength(const char* text, INT byteCount) {
  if (text == nullptr) return 0;
  if (byteCount < 0) return static_cast<INT>(std::strlen(text));
  const void* zero = std::memchr(text, 0, static_cast<std::size_t>(byteCount));
  return zero != nullptr ? static_cast<INT>(static_cast<const char*>(zero) - text) : byteCount;
}

// Bytes of a colour mark at text[i] within length: 9 with its eight
// digits, 1 when fewer than eight follow (the mark is dropped).
INT ColourMarkBytes(INT i, INT length) { return length - i > 8 ? 9 : 1; }

// A character that is no hexadecimal digit counts as 0, so a malformed colour mark still takes up
// its eight digits.
INT HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// Reads exactly eight characters, the first as the highest four bits: "00FF8000" gives 0x00FF8000.
// The caller has to make sure that all eight exist, which ColourMarkBytes returning 9 tells it.
DWORD ReadColourDigits(const char* digits) {
  DWORD value = 0;
  for (int i = 0; i < 8; ++i) value = value << 4 | static_cast<DWORD>(HexDigit(digits[i]));
  return value;
}

// The next tab stop after the pen x (relative to the line start).
INT NextTabStop(INT x, INT tabSize) {
  // With a tab size of 32, x = 10 goes to 32 and x = 32 goes on to 64, since a pen already on a
  // stop moves to the next one. A negative x counts as 0. This test also keeps the division below
  // from a zero divisor.
  if (tabSize <= 0) return x + std::abs(tabSize);
  const INT rel = std::max(x, 0);
  return (rel / tabSize + 1) * tabSize;
}

// The character at text[i]: its code and byte count.
INT CharAt(const char* text, INT i, INT length, DWORD& code) {
  // The count is at least 1, so a loop adding it to its index moves on even over bytes for which
  // the decoder reports no length.
  const INT n = DecodeUtf8Sequence(text + i, length - i, code);
  return n > 0 ? n : 1;
}

// The code of the character after the one of n bytes at i; 0 at the end.
DWORD NextCode(const char* text, INT i, INT length) {
  // Here i is already the position of the following character; callers pass i + n. The 0 at the
  // end of the text is what the kerning lookup then gets as its second code.
  DWORD code = 0;
  if (i < length) DecodeUtf8Sequence(text + i, length - i, code);
  return code;
}

// Width of the bytes [from, to) of one line as measuring walks it.
INT MeasureSpan(CGuiFontFace* face, const char* text, INT from, INT to, INT tabSize, INT tabOrigin);

struct SMeasure {
  INT width = 0;
  INT height = 0;
};

// Adds up advances in x for the current line and keeps the widest line in result.width, while
// moves collects the vertical steps. The face must not be null. Colour marks take no width.
SMeasure Measure(CGuiFontFace* face, const char* text, INT length, INT tabSize, INT tabOrigin) {
  SMeasure result;
  const INT lineHeight = face->GetLineHeight();
  const bool kerned = face->HasKerning();
  INT x = 0, moves = 0;
  bool any = false;
  for (INT i = 0; i < length;) {
    const char c = text[i];
    if (c == GUI_MARK_COLOUR) {
      i += ColourMarkBytes(i, length);
    } else if (c == GUI_MARK_TAB) {
      if (tabSize > 0) {
        // The tab stop is counted from the line start, not from where this text begins. With
        // tabOrigin 10, x 5 and tab size 32, m is 15 and x becomes 22, which is 32 from the line
        // start. The second modulo keeps m from being negative when the sum is.
        const INT m = ((tabOrigin + x) % tabSize + tabSize) % tabSize;
        x = x + tabSize - m;
      } else {
        x += std::abs(tabSize);
      }
      ++i;
    } else if (c == GUI_MARK_NEWLINE || c == GUI_MARK_HALFLINE) {
      result.width = std::max(result.width, x);
      x = 0;
      moves += c == GUI_MARK_NEWLINE ? lineHeight : lineHeight / 2;
      any = true;
      ++i;
    } else if (c == GUI_MARK_RIGHTALIGN) {
      ++i;
      if (tabSize > 0) {
        // The text after this mark ends at the tab stop, so the pen goes straight there and the
        // text itself is skipped. The scan leaves the closing mark in place for the main loop to
        // handle.
        x = NextTabStop(tabOrigin + x, tabSize) - tabOrigin;
        while (i < length && text[i] != GUI_MARK_NEWLINE && text[i] != GUI_MARK_RIGHTALIGN) ++i;
      }
    } else {
      // An ASCII byte is its own code; only a byte from 0x80 up may lead a
      // longer sequence. Each character is kerned with the one after it.
      const auto lead = static_cast<unsigned char>(c);
      DWORD code = lead;
      const INT n = lead < 0x80 ? 1 : CharAt(text, i, length, code);
      x += face->GetAdvance(code);
      i += n;
      // Kerning is looked up with the following character, which is decoded only for faces that
      // have kerning.
      if (kerned) {
        DWORD next = 0;
        if (i < length) {
          const auto following = static_cast<unsigned char>(text[i]);
          next = following;
          if (following >= 0x80) DecodeUtf8Sequence(text + i, length - i, next);
        }
        x += face->GetKerningOfKerned(code, next);
      }
    }
  }
  result.width = std::max(result.width, x);
  result.height = moves;
  // The last line adds its own height to the moves: two lines of height 12 give 12 + 12 = 24. Text
  // with neither width nor a line move has height 0.
  if (result.width != 0 || any) result.height += lineHeight;
  return result;
}

INT MeasureSpan(CGuiFontFace* face, const char* text, INT from, INT to, INT tabSize, INT tabOrigin) {
  return Measure(face, text + from, to - from, tabSize, tabOrigin).width;
}

}  // namespace

void GuiDrawTextEx(INT x, INT y, const char* text, INT length, DWORD colour, CW3Font* font, INT tabSize) {
  length = TextLength(text, length);
  if (length <= 0) return;
  CGuiFontFace* face = TextFace(font);
  const SGuiDrawTarget& target = GuiDrawTarget();
  CW3Device* device = target.pDevice;
  if (face == nullptr || device == nullptr) return;
  // A colour whose alpha byte is 0 is drawn opaque, so callers may pass plain RRGGBB: 0x00FF00
  // becomes 0xFF00FF00.
  if (colour < 0x1000000u) colour |= 0xFF000000u;

  const INT lineHeight = face->GetLineHeight();
  const INT trim = face->GetLeftTrim();
  // A text placed this far off any screen shows nothing, and its pen would
  // leave the 32-bit range.
  constexpr long long kFarthest = 1LL << 24;
  // The sum is made in 64 bits because x plus the origin could overflow an INT before the range
  // test sees it.
  const long long startX = static_cast<long long>(x) + target.nOriginX;
  const long long startY = static_cast<long long>(y) + target.nOriginY;
  if (startX < -kFarthest || startX > kFarthest || startY < -kFarthest || startY > kFarthest) return;
  const INT lineX = static_cast<INT>(startX);
  INT penX = lineX;
  INT penY = static_cast<INT>(startY);
  DWORD current = colour;
  DWORD previous = 0;
  // Each character takes at least one byte and adds at most one quad, so the byte length is an
  // upper bound for the batch. No return lies between here and FlushQuadBatch, which has to end
  // the batch.
  device->BeginQuadBatch(length, false);
  for (INT i = 0; i < length;) {
    const char c = text[i];
    switch (c) {
      case GUI_MARK_COLOUR: {
        const INT n = ColourMarkBytes(i, length);
        if (n == 9) {
          // The alpha digits of the mark are ignored: with 0xFF102030 current, the digits 00FF0000
          // give 0xFFFF0000.
          const DWORD value = (current & 0xFF000000u) | (ReadColourDigits(text + i + 1) & 0xFFFFFFu);
          current = value == 0xFFFFFFFFu ? colour : value;
        }
        i += n;
        continue;
      }
      case GUI_MARK_TAB:
        penX = lineX + NextTabStop(penX - lineX, tabSize);
        ++i;
        continue;
      case GUI_MARK_NEWLINE:
      case GUI_MARK_HALFLINE:
        penY += c == GUI_MARK_NEWLINE ? lineHeight : lineHeight / 2;
        penX = lineX;
        ++i;
        continue;
      case GUI_MARK_RIGHTALIGN: {
        ++i;
        if (tabSize > 0) {
          INT end = i;
          while (end < length && text[end] != GUI_MARK_NEWLINE && text[end] != GUI_MARK_RIGHTALIGN) ++end;
          // The width has to be known before the first glyph is drawn. With the pen 10 from the
          // line start, a tab size of 100 and a span 30 wide, drawing starts at 70 and ends at
          // 100. The loop then draws the span as ordinary text.
          const INT width = MeasureSpan(face, text, i, end, tabSize, penX - lineX);
          penX = lineX + NextTabStop(penX - lineX, tabSize) - width;
        }
        continue;
      }
      case GUI_MARK_LINESTART:
        penX = lineX;
        ++i;
        continue;
      default: break;
    }
    DWORD code = 0;
    const INT n = CharAt(text, i, length, code);
    i += n;
    const SGuiGlyph glyph = face->GetGlyph(code);
    const INT kerning = face->GetKerning(previous, code);
    if (glyph.pTexture != nullptr) {
      // nBottom is the last row of the glyph, hence the + 1: rows 0 to 11 make a height of 12. The
      // left trim is cut from the texture side only, and the destination takes the size of the
      // source, so glyphs are never scaled.
      const RECT source{glyph.nLeft + trim, glyph.nTop, glyph.nRight, glyph.nBottom + 1};
      const INT left = penX + kerning + glyph.nBearing;
      const RECT dest{left, penY, left + (source.right - source.left), penY + (source.bottom - source.top)};
      device->AddBatchQuad(glyph.pTexture, &dest, &source, current);
    }
    // Kerning or a negative advance can't pull the pen back to the left of where it was.
    penX = std::max(penX, penX + kerning + glyph.nAdvance);
    previous = code;
  }
  device->FlushQuadBatch();
}

void GuiDrawText(INT x, INT y, DWORD colour, const char* text, CW3Font* font, INT tabSize) {
  GuiDrawTextEx(x, y, text, -1, colour, font, tabSize);
}

void GuiDrawTextAligned(const SRect& rect, INT align, DWORD colour, const char* text, CW3Font* font) {
  if (text == nullptr) return;
  // Measured with tab size 0 because it is drawn with tab size 0 below; different values would
  // align a box of the wrong width.
  const SPoint size = GuiMeasureText(font, text, -1, 0, 0);
  const SPoint at = GuiAlignPosition(rect, align, size.x, size.y);
  GuiDrawText(rect.left + at.x, rect.top + at.y - 1, colour, text, font, 0);
}

void GuiDrawTextInRect(const SRect& rect, DWORD alignFlags, DWORD colour, const char* text, CW3Font* font) {
  if (text == nullptr) return;
  const SPoint size = GuiMeasureText(font, text, -1, 0, 0);
  // The box is aligned in a rectangle of the same size placed at 0, 0, so its corner comes out as
  // an offset to add to the real rectangle.
  SRect box{0, 0, size.x, size.y};
  box.AlignIn(SRect{0, 0, rect.Width(), rect.Height()}, alignFlags);
  GuiDrawText(rect.left + box.left, rect.top + box.top - 1, colour, text, font, 0);
}

SPoint GuiMeasureText(CW3Font* font, const char* text, INT byteCount, INT tabSize, INT tabOrigin) {
  CGuiFontFace* face = TextFace(font);
  if (face == nullptr || text == nullptr) return SPoint{};
  const SMeasure m = Measure(face, text, TextLength(text, byteCount), tabSize, tabOrigin);
  return SPoint{m.width, m.height};
}

// Remembers in breakAt the last space that could become a line feed and, once the line has reached
// width, goes back to it and measures again from there. With every character 10 wide and width 40,
// "ab cd" reaches 40 after the c, so the space turns into a line feed and the walk resumes at the
// c.
void GuiWrapText(CXxxString& text, INT width, CW3Font* font) {
  CGuiFontFace* face = TextFace(font);
  if (face == nullptr) return;
  std::string s(text.GetText(), static_cast<std::size_t>(text.GetLength()));
  INT length = static_cast<INT>(s.size());
  INT line = 0;
  INT breakAt = 0;
  for (INT i = 0; i < length;) {
    if (s[i] == '\0') break;
    if (line >= width) {
      // 0 stands for no remembered space, so a space at the very start is never used. A position
      // that already holds a line feed has been spent and must not be taken again.
      if (breakAt != 0 && s[breakAt] != '\n') {
        s[breakAt] = '\n';
        i = breakAt + 1;
        line = 0;
        continue;
      }
      // Without a usable space the line is broken before the current character, which i always
      // points to the start of, so no UTF-8 sequence is split. The pass then goes on to that
      // character, which guarantees progress even when width is 0 or less.
      s.insert(static_cast<std::size_t>(i), 1, '\n');
      ++length;
      breakAt = i;
      ++i;
      line = 0;
    }
    const char c = s[i];
    if (c == '\n') {
      // A break remembered on an earlier line stays there.
      line = 0;
      breakAt = 0;
      ++i;
      continue;
    }
    if (c == GUI_MARK_COLOUR) {
      i += ColourMarkBytes(i, length);
      continue;
    }
    if (c == GUI_MARK_HALFLINE || c == GUI_MARK_RIGHTALIGN || c == GUI_MARK_LINESTART) {
      ++i;
      continue;
    }
    // Only the last space of a run is remembered, so the next line doesn't begin with the rest of
    // the run.
    if (c == ' ' && i + 1 < length && s[i + 1] != ' ' && s[i + 1] != '\0') breakAt = i;
    DWORD code = 0;
    const INT n = CharAt(s.data(), i, length, code);
    line += face->GetGlyph(code).nAdvance + face->GetKerning(code, NextCode(s.data(), i + n, length));
    i += n;
  }
  text.Assign(s.data(), static_cast<int>(s.size()));
}

// Never breaks inside a word: with charsPerLine 2, "aaaa bbb" passes the limit at the fourth a,
// and the search from there finds the space, giving "aaaa" and "bbb". Counting starts at the
// second byte of the text. It counts bytes, not characters, but replaces only spaces and line
// feeds, so UTF-8 sequences stay whole.
void WrapTextByCharCount(CXxxString& text, INT charsPerLine, bool trimEnd) {
  std::string s(text.GetText(), static_cast<std::size_t>(text.GetLength()));
  const std::size_t length = s.size();
  INT count = 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (s[i] == '\n') {
      count = 0;
      continue;
    }
    if (++count <= charsPerLine) continue;
    std::size_t j = i;
    while (j < length && s[j] != ' ' && s[j] != '\n') ++j;
    if (j == length) break;
    s[j] = '\n';
    i = j;
    count = 0;
  }
  if (trimEnd) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
  }
  text.Assign(s.data(), static_cast<int>(s.size()));
}

bool GuiFitText(CXxxString& text, INT width, CW3Font* font) {
  CGuiFontFace* face = TextFace(font);
  if (face == nullptr) return false;
  static const char kEllipsis[] = "...";
  const INT ellipsis = Measure(face, kEllipsis, 3, 0, 0).width;
  // Half an ellipsis is held back as a margin: a width of 100 and an ellipsis of 12 leave 82 for
  // the text. If not even the ellipsis and margin fit, the text is left alone.
  INT room = width - ellipsis - ellipsis / 2;
  if (room < 0) return false;
  const char* s = text.GetText();
  const INT length = text.GetLength();
  for (INT i = 0; i < length;) {
    const char c = s[i];
    if (c == '\0') return false;
    if (c == '\n') return false;
    if (c == GUI_MARK_COLOUR) {
      i += ColourMarkBytes(i, length);
      continue;
    }
    if (c == GUI_MARK_TAB || c == GUI_MARK_HALFLINE || c == GUI_MARK_RIGHTALIGN || c == GUI_MARK_LINESTART) {
      ++i;
      continue;
    }
    DWORD code = 0;
    const INT n = CharAt(s, i, length, code);
    room -= face->GetGlyph(code).nAdvance + face->GetKerning(code, NextCode(s, i + n, length));
    if (room < 0) {
      // s points into text, so the shortened string is built separately before text is
      // overwritten. The cut falls at i, the start of the character that no longer fits.
      CXxxString cut(s, i);
      cut.Append(kEllipsis, 3);
      text = cut;
      return true;
    }
    i += n;
  }
  return false;
}

// The result is a caret position between characters, from 0 to the byte length, which is also the
// answer for an x beyond the text.
INT GuiCharIndexAtX(CW3Font* font, const char* text, INT x) {
  if (text == nullptr) return 0;
  const INT length = static_cast<INT>(std::strlen(text));
  CGuiFontFace* face = TextFace(font);
  if (face == nullptr) return 0;
  INT pen = 0;
  for (INT i = 0; i < length;) {
    const char c = text[i];
    if (c == GUI_MARK_NEWLINE || c == GUI_MARK_HALFLINE) return x == pen ? i : i + 1;
    if (c == GUI_MARK_COLOUR) {
      i = std::min(length, i + 9);
      continue;
    }
    DWORD code = 0;
    const INT n = CharAt(text, i, length, code);
    const INT span = face->GetGlyph(code).nAdvance + face->GetKerning(code, NextCode(text, i + n, length));
    // The halves of a character decide the side: with the pen at 20 and a span of 10, x = 25 gives
    // the index before it and x = 26 the one after it.
    if (x <= pen + span) return x > pen + span / 2 ? i + n : i;
    pen += span;
    i += n;
  }
  return length;
}

bool GuiPadText(CXxxString& text, INT width, CW3Font* font) {
  CGuiFontFace* face = TextFace(font);
  if (face == nullptr) return false;
  const SMeasure m = Measure(face, text.GetText(), text.GetLength(), 0, 0);
  // Text with a line feed or half-line move measures higher than one line and is refused; empty
  // text has height 0 and passes.
  if (m.height > face->GetLineHeight()) return false;
  const INT space = face->GetGlyph(' ').nAdvance + face->GetKerning(' ', ' ');
  if (space <= 0) return false;
  const INT room = width - m.width;
  if (room < space) return false;
  // Rounded down so the text never grows past width: 30 pixels of room and spaces 8 wide give 3
  // spaces.
  text.AppendRepeat(' ', room / space);
  return true;
}

CXxxString GuiStripTextMarks(const char* text) {
  CXxxString out;
  if (text == nullptr) return out;
  const INT length = static_cast<INT>(std::strlen(text));
  std::string s;
  s.reserve(static_cast<std::size_t>(length));
  for (INT i = 0; i < length;) {
    const char c = text[i];
    if (c == GUI_MARK_COLOUR) {
      i += ColourMarkBytes(i, length);
    } else if (c >= GUI_MARK_TAB && c <= GUI_MARK_LINESTART) {
      ++i;
    } else {
      s.push_back(c);
      ++i;
    }
  }
  out.Assign(s.data(), static_cast<int>(s.size()));
  return out;
}

namespace {

// The relative luminance of an RGB colour (its sRGB channels made linear).
float GuiLuminance(DWORD colour) {
  // The mask keeps the lowest byte, so shifting the wanted channel down is enough and alpha never
  // counts.
  const auto linear = [](DWORD channel) {
    const float c = static_cast<float>(channel & 0xFFu) / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
  };
  return 0.2126f * linear(colour >> 16) + 0.7152f * linear(colour >> 8) + 0.0722f * linear(colour);
}

}  // namespace

// The order of the arguments doesn't matter, and the 0.05 keeps the divisor above zero for black.
float GuiContrast(DWORD first, DWORD second) {
  const float a = GuiLuminance(first), b = GuiLuminance(second);
  return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f);
}

// Grey 0x808080 has a contrast of about 3.9 with white, below 4.5; one step turns each 128 into
// 112, and 0x707070 passes at about 4.9.
DWORD GuiDarkenUnderWhiteText(DWORD colour) {
  DWORD shown = colour;
  // Each step takes an eighth off every channel; 40 steps reach black.
  for (int step = 0; step < 40 && GuiContrast(shown, 0xFFFFFFu) < GUI_LEGIBLE_CONTRAST; ++step) {
    DWORD next = shown & 0xFF000000u;
    // Each channel is scaled on its own so nothing carries into its neighbour. Rounding down makes
    // any channel above 0 shrink at every step.
    for (int shift = 0; shift < 24; shift += 8) next |= (((shown >> shift) & 0xFFu) * 7 / 8) << shift;
    shown = next;
  }
  return shown;
}
