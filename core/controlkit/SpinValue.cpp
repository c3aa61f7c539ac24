// The spin field's values: reading an edit text within a row's limits,
// the text of a value, and the row's four value types.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/controlkit/SpinControl.h"

// Holds value within the row's minimum and maximum, then within the integer type's range, which
// has the last word. WXSpinParseText and WXSpinValueFromFloat both go through it. With limits 0
// and 10, 42 gives 10 and sets clamped.
float WXSpinClamp(const SWXControlBinding& row, float value, bool* clamped) {
  float result = value;
  // NaN fails both comparisons below and would slip through them, so it becomes the minimum first.
  if (std::isnan(result)) result = row.minimum;
  if (result < row.minimum) result = row.minimum;
  if (result > row.maximum) result = row.maximum;
  // The value must also fit the variable's type.
  const BYTE type = static_cast<BYTE>(row.valueType);
  // 4294967040 is the largest float below 2^32; 4294967295 would round up to 2^32, which no longer
  // fits a DWORD.
  const float top = type == WX_VALUE_BYTE ? 255.0f : type == WX_VALUE_WORD ? 65535.0f : 4294967040.0f;
  if (type != WX_VALUE_FLOAT) {
    if (result < 0.0f) result = 0.0f;
    if (result > top) result = top;
  }
  if (clamped != nullptr) *clamped = result != value;
  return result;
}

float WXSpinValueToFloat(const SWXControlBinding& row, DWORD raw) {
  switch (static_cast<BYTE>(row.valueType)) {
    case WX_VALUE_BYTE: return static_cast<float>(raw & 0xFF);
    case WX_VALUE_WORD: return static_cast<float>(raw & 0xFFFF);
    case WX_VALUE_DWORD: return static_cast<float>(raw);
    default: {
      float value;
      std::memcpy(&value, &raw, sizeof value);
      return value;
    }
  }
}

DWORD WXSpinValueFromFloat(const SWXControlBinding& row, float value) {
  // Clamping comes first because converting an out-of-range float to an integer is undefined. The
  // casts then drop the fraction, 7.9 to 7.
  const float safe = WXSpinClamp(row, value, nullptr);
  switch (static_cast<BYTE>(row.valueType)) {
    case WX_VALUE_BYTE: return static_cast<BYTE>(safe);
    case WX_VALUE_WORD: return static_cast<WORD>(safe);
    case WX_VALUE_DWORD: return static_cast<DWORD>(safe);
    default: {
      DWORD raw;
      std::memcpy(&raw, &safe, sizeof raw);
      return raw;
    }
  }
}

float WXSpinParseText(const SWXControlBinding& row, const char* text, bool* clamped) {
  char kept[16] = {};
  int length = 0;
  const bool decimals = static_cast<BYTE>(row.decimals) != 0;
  // Reads at most 15 characters, so kept stays zero-terminated. Unwanted characters are skipped,
  // not stopped at: "7x" gives 7, and null or digitless text gives 0 before clamping.
  for (int i = 0; i < 15 && text != nullptr && text[i] != 0; ++i) {
    const char c = text[i];
    if ((c >= '0' && c <= '9') || c == '-' || (decimals && c == '.')) kept[length++] = c;
  }
  const float value = static_cast<float>(std::strtod(kept, nullptr));
  return WXSpinClamp(row, value, clamped);
}

void WXSpinFormat(const SWXControlBinding& row, float value, char* text, int size) {
  const int decimals = static_cast<BYTE>(row.decimals) > 9 ? 9 : static_cast<BYTE>(row.decimals);
  std::snprintf(text, static_cast<size_t>(size), "%1.*f", decimals, static_cast<double>(value));
}

