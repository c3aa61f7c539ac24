// Keyboard-layout functions: key names, virtual keys and scan codes of the
// standard US layout, from fixed tables keyed by PC scan codes (set 1).
// Extended keys carry the extended flag (bit 24 of a key-message parameter,
// or 0xE000 in a scan code given to MapVirtualKeyA).
#pragma once

#include "platform/win32/Win32Types.h"

// Virtual-key codes the tables use.
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_PAUSE = 0x13;
inline constexpr UINT VK_CAPITAL = 0x14;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_SNAPSHOT = 0x2C;
inline constexpr UINT VK_INSERT = 0x2D;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_F1 = 0x70;
inline constexpr UINT VK_NUMLOCK = 0x90;
inline constexpr UINT VK_LSHIFT = 0xA0;
inline constexpr UINT VK_RSHIFT = 0xA1;
inline constexpr UINT VK_LCONTROL = 0xA2;
inline constexpr UINT VK_RCONTROL = 0xA3;
inline constexpr UINT VK_LMENU = 0xA4;
inline constexpr UINT VK_RMENU = 0xA5;

// Map types of MapVirtualKeyA.
inline constexpr UINT MAPVK_VK_TO_VSC = 0;
inline constexpr UINT MAPVK_VSC_TO_VK = 1;
inline constexpr UINT MAPVK_VK_TO_CHAR = 2;
inline constexpr UINT MAPVK_VSC_TO_VK_EX = 3;

// The name of the key in bits 16 to 24 of lParam (scan code and extended
// flag), copied into buffer and cut to size - 1 characters. Answers the
// characters copied; 0 (and an empty buffer) for a key without a name. An
// extended code without a name of its own gives the name of the plain key.
int GetKeyNameTextA(LONG lParam, LPSTR buffer, int size);

// The virtual key (low byte) and shift state (high byte: 1 shift) that type
// the character; -1 when no key does.
SHORT VkKeyScanA(CHAR ch);

// Translates between virtual keys, scan codes and characters; 0 when there
// is no translation or the map type is unknown.
UINT MapVirtualKeyA(UINT code, UINT mapType);
