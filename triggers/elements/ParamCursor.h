// The reader of a trigger element's parameter text. It walks the text from
// left to right: Expect checks the key words an element expects, the Read
// operations take the values behind them. Reading is positional and
// forgiving: a missing key or value gives 0 (an empty text, an unchanged
// unit number) and never stops the element from being built.
//
// To skip the item means to advance the position by at least one character
// and then up to the next blank or the end of the text; the position never
// moves past the end.
#pragma once

#include "platform/win32/Win32Types.h"

struct TriggerLocation;

class ParamCursor {
 public:
  static constexpr int kScratchSize = 128;

  // A cursor on a zero-terminated text owned by the caller (null reads as
  // an empty text).
  explicit ParamCursor(const char* text);

  // The key, upper-cased, found case-sensitively at the position or one
  // character after it: the item is skipped (a key that begins a longer
  // word consumes the whole word). Otherwise the missing-key flag is set
  // and the position stays.
  ParamCursor& Expect(const char* key);
  // A decimal whole number (blanks before it passed over, a sign allowed,
  // reading stops at the first other character); negative numbers read as
  // 0. After a missing key: 0, the flag cleared, the position left.
  ParamCursor& ReadInt(LONG& value);
  // As ReadInt, negative numbers kept.
  ParamCursor& ReadIntSigned(LONG& value);
  // A real number (digits with an optional fraction and exponent); 0.0 when
  // none can be read. Numbers beyond the float range read as the largest
  // float of their sign.
  ParamCursor& ReadFloat(float& value);
  // One word, at most capacity - 1 characters. At the end of the text the
  // field keeps its text; after a missing key it becomes empty (the flag
  // cleared, the position left).
  ParamCursor& ReadWord(char* field, int capacity);
  // The text between double quotes, at most capacity - 1 characters: one
  // blank at the position is stepped over, then one more character (the
  // opening quote); the copy runs to the next double quote or the end. The
  // missing-key flag is neither tested nor cleared.
  ParamCursor& ReadQuoted(char* field, int capacity);
  // "<number-name>": blanks and the "<" are stepped over, the text up to
  // ">" (at most 127 characters) goes into the scratch, and its leading
  // number (ParseTriggerIndexPrefix) becomes the unit number; without one
  // the number keeps its value.
  ParamCursor& ReadUnitRef(LONG& unit);
  // 'name': blanks and the opening quote are stepped over, the name up to
  // the closing quote (at most 127 characters) goes into the scratch and
  // fills the location (ParseStartLocation). After a missing key, or
  // without a quote, the location stays as it is (the flag cleared).
  ParamCursor& ReadLocation(TriggerLocation& location);

  const char* GetPosition() const { return m_pszPos; }
  bool IsAtEnd() const { return *m_pszPos == '\0'; }
  bool IsKeyMissing() const { return m_bMissingKey != 0; }
  const char* GetScratch() const { return m_szScratch; }

 private:
  void SkipItem(const char* from);
  // True (with the flag cleared) when a missing key stands before the value.
  bool TakeMissingKey();
  ParamCursor& ReadWhole(LONG& value, bool keepNegative);

  const char* m_pszPos;
  char m_szScratch[kScratchSize] = {};
  BYTE m_bMissingKey = 0;
};

// The number written before the first "-" of a text (at most 255
// characters looked at), read as a decimal whole number after optional
// blanks. False, with value untouched, when no number stands there.
bool ParseTriggerIndexPrefix(const char* text, LONG& value);
