// The property kinds' table, the GUI enumerations' names and the number
// scans and forms of the property texts.
#include "gui/GuiPropertyKinds.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/GuiRect.h"

namespace {

constexpr INT kGuiPointerWidth = static_cast<INT>(sizeof(void*));

const SGuiPropertyKindInfo kGuiPropertyKinds[GUI_PROP_KIND_COUNT] = {
    {"bool", 1},         {"sbyte", 1},      {"sword", 2},       {"sdword", 4},
    {"byte", 1},         {"word", 2},       {"dword", 4},       {"float", 4},
    {"int", 4},          {"CGuiString", kGuiPointerWidth},         {"SRect", 16},
    {"SPoint", 8},       {"EGuiAlign", 4},  {"EGuiCursor", 4},  {"EGuiFrame", 4},
    {"EGuiScrollBarMode", 4},               {"CW3Texture", kGuiPointerWidth},
    {"CW3Font", kGuiPointerWidth},             {"EGuiFocusMode", 4},
    {"TextureMode", 4},
};
static_assert(sizeof(CGuiString) == sizeof(void*), "a text member is one pointer");

const char* const kGuiAlignNames[] = {"NoAlign",  "BottomLeft", "Bottom",     "BottomRight", "MidLeft",
                                   "Middle",   "MidRight",   "TopLeft",    "Top",         "TopRight",
                                   "IconOnLeft", "IconOnTop", "Streched",  "Tiled",       "Centered"};
const char* const kGuiCursorNames[] = {"normal", "wait",   "hand",    "cannot", "ibeam", "sizenwse", "sizens",
                                    "sizenesw", "sizewe", "sizeall", "hand2", "hand3", "e1"};
const char* const kGuiFrameNames[] = {"NoFrame", "Plain", "Raised", "Sunken", "EightMark", "TiledTexture"};
const char* const kGuiScrollBarNames[] = {"Off", "On", "Auto"};
const char* const kGuiTextureModeNames[] = {"Streched", "Tiled", "OnlyOnce"};
const char* const kGuiFocusNames[] = {"NoFocus", "Tab", "Click", "Tab,Click", "Wheel", "Tab,Wheel",
                                   "Click,Wheel", "Tab,Click,Wheel", "Transparent", "", "", "", "", "", "", "",
                                   "StrongFocus"};

struct SGuiEnumNameTable {
  const char* const* names;
  INT count;
};

template <std::size_t N>
constexpr SGuiEnumNameTable GuiEnumTableOf(const char* const (&names)[N]) {
  return {names, static_cast<INT>(N)};
}

SGuiEnumNameTable GuiEnumNamesOf(INT kind) {
  switch (kind) {
    case GUI_PROP_ALIGN: return GuiEnumTableOf(kGuiAlignNames);
    case GUI_PROP_CURSOR: return GuiEnumTableOf(kGuiCursorNames);
    case GUI_PROP_FRAME: return GuiEnumTableOf(kGuiFrameNames);
    case GUI_PROP_SCROLLBARMODE: return GuiEnumTableOf(kGuiScrollBarNames);
    case GUI_PROP_TEXTUREMODE: return GuiEnumTableOf(kGuiTextureModeNames);
    case GUI_PROP_FOCUSMODE: return GuiEnumTableOf(kGuiFocusNames);
    default: return {nullptr, 0};
  }
}

// The 64-bit scan of the standard functions, saturated; end at the text
// when no number was read.
template <class T, class F>
T GuiScan64(const char* text, const char** end, F convert, int base) {
  if (text == nullptr) {
    if (end != nullptr) *end = text;
    return 0;
  }
  char* stop = nullptr;
  errno = 0;
  const T value = convert(text, &stop, base);
  if (end != nullptr) *end = stop;
  return value;
}

DWORD GuiScanClampedUnsigned(const char* text, const char** end, int base) {
  const char* stop = nullptr;
  const unsigned long long value = GuiScan64<unsigned long long>(text, &stop, std::strtoull, base);
  if (end != nullptr) *end = stop;
  return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(value);
}

}  // namespace

const SGuiPropertyKindInfo* GuiGetPropertyKindInfo(INT kind) {
  if (kind < 1 || kind > GUI_PROP_KIND_COUNT) return nullptr;
  return &kGuiPropertyKinds[kind - 1];
}

const char* GuiGetEnumName(INT kind, INT value) {
  const SGuiEnumNameTable table = GuiEnumNamesOf(kind);
  if (value < 0 || value >= table.count) return "";
  return table.names[value];
}

bool GuiFindEnumValue(INT kind, const char* text, INT* value) {
  const SGuiEnumNameTable table = GuiEnumNamesOf(kind);
  if (table.names == nullptr || text == nullptr) return false;
  while (*text == ' ') ++text;
  std::size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') --length;
  if (length == 0) return false;
  for (INT i = 0; i < table.count; ++i) {
    if (std::strlen(table.names[i]) == length && std::memcmp(table.names[i], text, length) == 0) {
      if (value != nullptr) *value = i;
      return true;
    }
  }
  return false;
}

INT GuiScanInt(const char* text, const char** end) {
  const long long value = GuiScan64<long long>(text, end, std::strtoll, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<INT>(value);
}

DWORD GuiScanUnsigned(const char* text, const char** end) { return GuiScanClampedUnsigned(text, end, 10); }
DWORD GuiScanHex(const char* text, const char** end) { return GuiScanClampedUnsigned(text, end, 16); }

float GuiClampToFloat(double value) {
  if (std::isnan(value)) return 0.0f;
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

float GuiScanFloat(const char* text) {
  if (text == nullptr) return 0.0f;
  char* stop = nullptr;
  const double value = std::strtod(text, &stop);
  if (stop == text) return 0.0f;
  return GuiClampToFloat(value);
}

CGuiString GuiFormatFloat(float value) {
  double magnitude = static_cast<double>(value);
  if (std::isnan(magnitude)) magnitude = 0.0;
  const bool negative = magnitude < 0.0;
  if (negative) magnitude = -magnitude;
  const double thousandths = std::floor(magnitude * 1000.0 + 0.5);
  const double whole = std::floor(thousandths / 1000.0);
  double fraction = thousandths - whole * 1000.0;
  if (!(fraction >= 0.0)) fraction = 0.0;
  if (fraction > 999.0) fraction = 999.0;
  char text[400];
  std::snprintf(text, sizeof(text), "%s%.0f.%03d", negative && thousandths > 0.0 ? "-" : "", whole,
                static_cast<int>(fraction));
  return CGuiString(text);
}

SRect GuiParseRectText(const char* text) {
  INT values[4] = {};
  bool plus[4] = {};
  const char* p = text != nullptr ? text : "";
  for (int i = 0; i < 4; ++i) {
    while (*p == ' ') ++p;
    if (*p == '\0') break;
    plus[i] = *p == '+';
    values[i] = GuiScanInt(p);
    while (*p != '\0' && *p != ' ') ++p;
  }
  SRect rect{values[0], values[1], values[2], values[3]};
  const auto add = [](INT base, INT size) {
    const long long sum = static_cast<long long>(base) + size;
    return static_cast<INT>(sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : sum);
  };
  if (plus[2]) rect.right = add(rect.left, values[2]);
  if (plus[3]) rect.bottom = add(rect.top, values[3]);
  return rect;
}

SPoint GuiParsePointText(const char* text) {
  SPoint point;
  const char* p = text != nullptr ? text : "";
  const char* end = p;
  point.x = GuiScanInt(p, &end);
  if (end == p) return SPoint{0, 0};
  point.y = GuiScanInt(end, &p);
  return point;
}
