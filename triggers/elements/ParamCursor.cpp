#include "triggers/elements/ParamCursor.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* SkipBlanks(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

// A decimal whole number at p (blanks first, then a sign): the characters
// it spans end at *end; false when no digit follows. Values beyond the
// 32-bit range are held at its limits.
bool ScanWhole(const char* p, LONG& value, const char** end) {
  p = SkipBlanks(p);
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if (!IsDigit(*p)) return false;
  long long number = 0;
  while (IsDigit(*p)) {
    if (number <= 2147483648LL) number = number * 10 + (*p - '0');
    ++p;
  }
  if (negative) number = -number;
  if (number > 2147483647LL) number = 2147483647LL;
  if (number < -2147483648LL) number = -2147483648LL;
  value = static_cast<LONG>(number);
  *end = p;
  return true;
}

// A real number at p: blanks, a sign, digits with an optional fraction
// (at least one digit in all) and an optional exponent.
bool ScanReal(const char* p, float& value, const char** end) {
  p = SkipBlanks(p);
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  int digits = 0;
  while (IsDigit(*p)) ++p, ++digits;
  if (*p == '.') {
    ++p;
    while (IsDigit(*p)) ++p, ++digits;
  }
  if (digits == 0) return false;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (IsDigit(*q)) {
      while (IsDigit(*q)) ++q;
      p = q;
    }
  }
  const std::string text(start, static_cast<size_t>(p - start));
  double number = std::strtod(text.c_str(), nullptr);
  if (number > FLT_MAX) number = FLT_MAX;
  if (number < -FLT_MAX) number = -FLT_MAX;
  value = static_cast<float>(number);
  *end = p;
  return true;
}

}  // namespace

ParamCursor::ParamCursor(const char* text) : m_pszPos(text != nullptr ? text : "") {}

void ParamCursor::SkipItem(const char* from) {
  const char* p = from;
  if (*p != '\0') ++p;
  while (*p != '\0' && *p != ' ') ++p;
  m_pszPos = p;
}

bool ParamCursor::TakeMissingKey() {
  if (m_bMissingKey == 0) return false;
  m_bMissingKey = 0;
  return true;
}

ParamCursor& ParamCursor::Expect(const char* key) {
  std::string upper(key != nullptr ? key : "");
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const char* found = std::strstr(m_pszPos, upper.c_str());
  if (found != nullptr && (found == m_pszPos || (*m_pszPos != '\0' && found == m_pszPos + 1))) {
    // A key of punctuation alone ("[", "]") is taken by itself, so that the
    // number written against it ("[5]") is still there to be read; a key
    // with a letter or digit takes the rest of its word.
    const bool punctuation =
        !upper.empty() && std::none_of(upper.begin(), upper.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) != 0;
        });
    if (punctuation) {
      m_pszPos = found + upper.size();
    } else {
      SkipItem(m_pszPos);
    }
  } else {
    m_bMissingKey = 1;
  }
  return *this;
}

ParamCursor& ParamCursor::ReadWhole(LONG& value, bool keepNegative) {
  if (TakeMissingKey()) {
    value = 0;
    return *this;
  }
  const char* end = nullptr;
  LONG number = 0;
  if (!ScanWhole(m_pszPos, number, &end)) {
    value = 0;
    return *this;
  }
  float real = 0.0f;
  const char* realEnd = nullptr;
  if (!keepNegative && ScanReal(m_pszPos, real, &realEnd) && real < 0.0f) number = 0;
  value = number;
  // A closing bracket written against the number ("[5]") is left for the
  // key that reads it.
  if (*end == ']') {
    m_pszPos = end;
  } else {
    SkipItem(m_pszPos);
  }
  return *this;
}

ParamCursor& ParamCursor::ReadInt(LONG& value) { return ReadWhole(value, false); }

ParamCursor& ParamCursor::ReadIntSigned(LONG& value) { return ReadWhole(value, true); }

ParamCursor& ParamCursor::ReadFloat(float& value) {
  if (TakeMissingKey()) {
    value = 0.0f;
    return *this;
  }
  const char* end = nullptr;
  float number = 0.0f;
  if (!ScanReal(m_pszPos, number, &end)) {
    value = 0.0f;
    return *this;
  }
  value = number;
  SkipItem(m_pszPos);
  return *this;
}

ParamCursor& ParamCursor::ReadWord(char* field, int capacity) {
  if (field == nullptr || capacity <= 0) return *this;
  if (TakeMissingKey()) {
    field[0] = '\0';
    return *this;
  }
  const char* p = SkipBlanks(m_pszPos);
  if (*p == '\0') return *this;
  int n = 0;
  while (p[n] != '\0' && p[n] != ' ' && n < capacity - 1) {
    field[n] = p[n];
    ++n;
  }
  field[n] = '\0';
  SkipItem(m_pszPos);
  return *this;
}

ParamCursor& ParamCursor::ReadQuoted(char* field, int capacity) {
  if (field == nullptr || capacity <= 0) return *this;
  const char* p = m_pszPos;
  if (*p == ' ') ++p;
  if (*p != '\0') ++p;
  int n = 0;
  while (p[n] != '\0' && p[n] != '"') {
    if (n < capacity - 1) field[n] = p[n];
    ++n;
  }
  field[n < capacity - 1 ? n : capacity - 1] = '\0';
  SkipItem(p + n);
  return *this;
}

ParamCursor& ParamCursor::ReadUnitRef(LONG& unit) {
  const char* p = SkipBlanks(m_pszPos);
  if (*p != '\0') ++p;
  int n = 0;
  while (p[n] != '\0' && p[n] != '>' && n < kScratchSize - 1) {
    m_szScratch[n] = p[n];
    ++n;
  }
  m_szScratch[n] = '\0';
  p += n;
  // A name longer than the scratch: the rest of it up to ">" is passed over.
  while (*p != '\0' && *p != '>') ++p;
  if (*p == '>') ++p;
  m_pszPos = p;
  ParseTriggerIndexPrefix(m_szScratch, unit);
  return *this;
}

bool ParseTriggerIndexPrefix(const char* text, LONG& value) {
  if (text == nullptr) return false;
  char prefix[256];
  int n = 0;
  while (n < 255 && text[n] != '\0' && text[n] != '-') {
    prefix[n] = text[n];
    ++n;
  }
  prefix[n] = '\0';
  const char* end = nullptr;
  LONG number = 0;
  if (!ScanWhole(prefix, number, &end)) return false;
  value = number;
  return true;
}
