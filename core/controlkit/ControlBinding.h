// The control-binding row: one dialog control tied to a program variable.
// It is also the description of a spin control ("WXUpDownEx") and of a
// kit button ("WXButtonEx"); the control keeps a pointer to its row in its
// user word (GWLP_USERDATA). A table of rows ends with a row whose control
// identifier is 0.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Types.h"

// Value types of a spin row.
inline constexpr BYTE WX_VALUE_BYTE = 0;
inline constexpr BYTE WX_VALUE_WORD = 1;
inline constexpr BYTE WX_VALUE_DWORD = 2;
inline constexpr BYTE WX_VALUE_FLOAT = 3;

// Control kinds, filled in by the binding.
inline constexpr BYTE WX_KIND_BUTTON = 1;
inline constexpr BYTE WX_KIND_BUTTON_EX = 2;
inline constexpr BYTE WX_KIND_SPIN = 3;

struct SWXControlBinding {
  std::int32_t id = 0;
  // The spin's decimals (its low byte), or the button's image index.
  std::uint16_t decimals = 0;
  float minimum = 0.0f;
  float maximum = 0.0f;
  // The spin's step; a colour button keeps its colour in the same place.
  union {
    float step;
    DWORD colour;
  };
  // The spin's value type (its low byte), or the button's flags.
  std::uint16_t valueType = 0;
  void* variable = nullptr;
  BYTE radioValue = 0;
  BYTE kind = 0;
  // Spin options: keep an accepted live change as the new reference value;
  // ignore the edit's change notices the control causes itself; raised
  // while the control writes its own edit text.
  BYTE keepLiveValue = 0;
  BYTE ignoreOwnText = 0;
  BYTE settingText = 0;

  SWXControlBinding() : step(0.0f) {}
};
