// The colour chooser's clipboard text, which any program may have filled.
#include "core/controlkit/ColorChooser.h"

// Reads the text in one pass and writes out only once exactly four numbers have been found. The
// limit is tested after each digit, so value stays below 2560 and cannot overflow: "256" fails at
// its 6, "1 2 3" at the final count.
bool WXParseColourText(const char* text, size_t length, BYTE out[4]) {
  if (text == nullptr) return false;
  int values[4] = {};
  int count = 0;
  size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < length) {
    if (blank(text[i])) {
      ++i;
      continue;
    }
    if (text[i] < '0' || text[i] > '9' || count == 4) return false;
    int value = 0;
    while (i < length && text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + (text[i] - '0');
      if (value > 255) return false;
      ++i;
    }
    if (i < length && !blank(text[i])) return false;
    values[count++] = value;
  }
  if (count != 4) return false;
  for (int k = 0; k < 4; ++k) out[k] = static_cast<BYTE>(values[k]);
  return true;
}
