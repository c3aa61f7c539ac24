// The spin field's edit text, which the user types: any bytes read into
// each of the four value types with a few rows of limits and decimals give
// a value within the limits, and the rewritten text reads back as the same
// value and the same text. The same bytes as the clipboard text that the
// colour chooser pastes: ignored (nothing written), or four values 0 to 255
// whose own text reads back as the same four.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/controlkit/ColorChooser.h"
#include "core/controlkit/SpinControl.h"
#include "fuzz/FuzzSupport.h"

namespace {

void SpinTextFuzzCheck(bool ok) {
  if (!ok) std::abort();
}

struct SSpinTextFuzzRow {
  float minimum, maximum;
  int decimals;
};

constexpr SSpinTextFuzzRow kSpinTextFuzzRows[] = {
    {0.0f, 10.0f, 0}, {-5.0f, 5.0f, 2}, {0.0f, 255.0f, 0}, {-1000.0f, 65535.0f, 3}, {0.0f, 4294967040.0f, 0},
    // More decimals than the text shows (at most 9).
    {0.0f, 1.0f, 12},
};

bool SpinTextFuzzRun(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (BYTE type = WX_VALUE_BYTE; type <= WX_VALUE_FLOAT; ++type) {
    for (const SSpinTextFuzzRow& limits : kSpinTextFuzzRows) {
      SWXControlBinding row;
      row.minimum = limits.minimum;
      row.maximum = limits.maximum;
      row.step = 1.0f;
      row.decimals = static_cast<std::uint16_t>(limits.decimals);
      row.valueType = type;
      const float value = WXSpinParseText(row, text.c_str(), nullptr);
      SpinTextFuzzCheck(value >= row.minimum && value <= row.maximum);
      const DWORD stored = WXSpinValueFromFloat(row, value);
      const float back = WXSpinValueToFloat(row, stored);
      SpinTextFuzzCheck(back >= row.minimum && back <= row.maximum);
      char rewritten[64];
      WXSpinFormat(row, value, rewritten, sizeof rewritten);
      const float again = WXSpinParseText(row, rewritten, nullptr);
      char twice[64];
      WXSpinFormat(row, again, twice, sizeof twice);
      SpinTextFuzzCheck(std::strcmp(rewritten, twice) == 0);
      SpinTextFuzzCheck(WXSpinValueFromFloat(row, again) == WXSpinValueFromFloat(row, WXSpinParseText(row, twice, nullptr)));
    }
  }
  // As clipboard text for Paste.
  BYTE values[4] = {1, 2, 3, 4};
  if (WXParseColourText(text.data(), text.size(), values)) {
    char again[32];
    std::snprintf(again, sizeof again, "%d %d %d %d", values[0], values[1], values[2], values[3]);
    BYTE back[4] = {};
    SpinTextFuzzCheck(WXParseColourText(again, std::strlen(again), back));
    SpinTextFuzzCheck(std::memcmp(values, back, 4) == 0);
  } else {
    SpinTextFuzzCheck(values[0] == 1 && values[1] == 2 && values[2] == 3 && values[3] == 4);
  }
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(spin_text) {
  FuzzRunReader([&] { return SpinTextFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(spin_text) {
  return {
      FuzzBytesOf("12abc"), FuzzBytesOf("1.50"), FuzzBytesOf("-3.25x"), FuzzBytesOf("--3"),
      FuzzBytesOf("0000000000000049"), FuzzBytesOf(""), FuzzBytesOf("4294967295"), FuzzBytesOf("-.5."),
      FuzzBytesOf("10 20 30 40"), FuzzBytesOf("10 20 30 300"), FuzzBytesOf(" 0\t255\n7 8 "), FuzzBytesOf("1 2 3 4 5"),
  };
}
