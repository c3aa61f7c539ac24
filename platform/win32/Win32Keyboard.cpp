/*
 * Answers the Win32 keyboard queries from one constant table of the US layout, without asking the
 * system which layout is active. Each row ties a scan code to its virtual keys, its name and the
 * characters it types. Lookups go by scan code, virtual key or character and walk the rows from
 * the top, so the order of the rows decides which key wins when a value occurs twice. Nothing here
 * changes at run time, so the functions share no mutable state.
 */
#include "platform/win32/Win32Keyboard.h"

#include <cstring>

namespace {

// One physical key. Scan codes are unique in the table, but virtual keys are not: Enter (0x1C) and
// Num Enter (0x11C) both carry VK_RETURN.
struct SKeyRow {
  UINT scan;      // scan code, 0x100 added for extended keys
  UINT vk;        // virtual key without left/right distinction
  UINT vkEx;      // virtual key with it (0: same as vk)
  const char* name;
  char plain;     // character typed without shift (0: none)
  char shifted;   // character typed with shift (0: none)
};

// Lies just above the eight bits of a scan code, so an extended key cannot collide with its plain
// twin: 0x1D is Ctrl, 0x11D is Right Ctrl.
constexpr UINT kExt = 0x100;

// The US layout.
constexpr SKeyRow kRows[] = {
    {0x01, VK_ESCAPE, 0, "Esc", 0x1B, 0},
    {0x02, '1', 0, "1", '1', '!'},
    {0x03, '2', 0, "2", '2', '@'},
    {0x04, '3', 0, "3", '3', '#'},
    {0x05, '4', 0, "4", '4', '$'},
    {0x06, '5', 0, "5", '5', '%'},
    {0x07, '6', 0, "6", '6', '^'},
    {0x08, '7', 0, "7", '7', '&'},
    {0x09, '8', 0, "8", '8', '*'},
    {0x0A, '9', 0, "9", '9', '('},
    {0x0B, '0', 0, "0", '0', ')'},
    {0x0C, 0xBD, 0, "-", '-', '_'},
    {0x0D, 0xBB, 0, "=", '=', '+'},
    {0x0E, VK_BACK, 0, "Backspace", '\b', 0},
    {0x0F, VK_TAB, 0, "Tab", '\t', 0},
    {0x10, 'Q', 0, "Q", 'q', 'Q'},
    {0x11, 'W', 0, "W", 'w', 'W'},
    {0x12, 'E', 0, "E", 'e', 'E'},
    {0x13, 'R', 0, "R", 'r', 'R'},
    {0x14, 'T', 0, "T", 't', 'T'},
    {0x15, 'Y', 0, "Y", 'y', 'Y'},
    {0x16, 'U', 0, "U", 'u', 'U'},
    {0x17, 'I', 0, "I", 'i', 'I'},
    {0x18, 'O', 0, "O", 'o', 'O'},
    {0x19, 'P', 0, "P", 'p', 'P'},
    {0x1A, 0xDB, 0, "[", '[', '{'},
    {0x1B, 0xDD, 0, "]", ']', '}'},
    {0x1C, VK_RETURN, 0, "Enter", '\r', 0},
    {0x1D, VK_CONTROL, VK_LCONTROL, "Ctrl", 0, 0},
    {0x1E, 'A', 0, "A", 'a', 'A'},
    {0x1F, 'S', 0, "S", 's', 'S'},
    {0x20, 'D', 0, "D", 'd', 'D'},
    {0x21, 'F', 0, "F", 'f', 'F'},
    {0x22, 'G', 0, "G", 'g', 'G'},
    {0x23, 'H', 0, "H", 'h', 'H'},
    {0x24, 'J', 0, "J", 'j', 'J'},
    {0x25, 'K', 0, "K", 'k', 'K'},
    {0x26, 'L', 0, "L", 'l', 'L'},
    {0x27, 0xBA, 0, ";", ';', ':'},
    {0x28, 0xDE, 0, "'", '\'', '"'},
    {0x29, 0xC0, 0, "`", '`', '~'},
    {0x2A, VK_SHIFT, VK_LSHIFT, "Shift", 0, 0},
    {0x2B, 0xDC, 0, "\\", '\\', '|'},
    {0x2C, 'Z', 0, "Z", 'z', 'Z'},
    {0x2D, 'X', 0, "X", 'x', 'X'},
    {0x2E, 'C', 0, "C", 'c', 'C'},
    {0x2F, 'V', 0, "V", 'v', 'V'},
    {0x30, 'B', 0, "B", 'b', 'B'},
    {0x31, 'N', 0, "N", 'n', 'N'},
    {0x32, 'M', 0, "M", 'm', 'M'},
    {0x33, 0xBC, 0, ",", ',', '<'},
    {0x34, 0xBE, 0, ".", '.', '>'},
    {0x35, 0xBF, 0, "/", '/', '?'},
    {0x36, VK_SHIFT, VK_RSHIFT, "Right Shift", 0, 0},
    {0x37, 0x6A, 0, "Num *", '*', 0},
    {0x38, VK_MENU, VK_LMENU, "Alt", 0, 0},
    {0x39, VK_SPACE, 0, "Space", ' ', 0},
    {0x3A, VK_CAPITAL, 0, "Caps Lock", 0, 0},
    {0x3B, VK_F1 + 0, 0, "F1", 0, 0},
    {0x3C, VK_F1 + 1, 0, "F2", 0, 0},
    {0x3D, VK_F1 + 2, 0, "F3", 0, 0},
    {0x3E, VK_F1 + 3, 0, "F4", 0, 0},
    {0x3F, VK_F1 + 4, 0, "F5", 0, 0},
    {0x40, VK_F1 + 5, 0, "F6", 0, 0},
    {0x41, VK_F1 + 6, 0, "F7", 0, 0},
    {0x42, VK_F1 + 7, 0, "F8", 0, 0},
    {0x43, VK_F1 + 8, 0, "F9", 0, 0},
    {0x44, VK_F1 + 9, 0, "F10", 0, 0},
    {0x45, VK_PAUSE, 0, "Pause", 0, 0},
    {0x46, 0x91, 0, "Scroll Lock", 0, 0},
    {0x47, 0x67, 0, "Num 7", 0, 0},
    {0x48, 0x68, 0, "Num 8", 0, 0},
    {0x49, 0x69, 0, "Num 9", 0, 0},
    {0x4A, 0x6D, 0, "Num -", '-', 0},
    {0x4B, 0x64, 0, "Num 4", 0, 0},
    {0x4C, 0x65, 0, "Num 5", 0, 0},
    {0x4D, 0x66, 0, "Num 6", 0, 0},
    {0x4E, 0x6B, 0, "Num +", '+', 0},
    {0x4F, 0x61, 0, "Num 1", 0, 0},
    {0x50, 0x62, 0, "Num 2", 0, 0},
    {0x51, 0x63, 0, "Num 3", 0, 0},
    {0x52, 0x60, 0, "Num 0", 0, 0},
    {0x53, 0x6E, 0, "Num Del", 0, 0},
    {0x54, VK_SNAPSHOT, 0, "Sys Req", 0, 0},
    {0x56, 0xE2, 0, "<", 0, 0},
    {0x57, VK_F1 + 10, 0, "F11", 0, 0},
    {0x58, VK_F1 + 11, 0, "F12", 0, 0},
    {kExt | 0x1C, VK_RETURN, 0, "Num Enter", 0, 0},
    {kExt | 0x1D, VK_CONTROL, VK_RCONTROL, "Right Ctrl", 0, 0},
    {kExt | 0x35, 0x6F, 0, "Num /", '/', 0},
    {kExt | 0x37, VK_SNAPSHOT, 0, "Prnt Scrn", 0, 0},
    {kExt | 0x38, VK_MENU, VK_RMENU, "Right Alt", 0, 0},
    {kExt | 0x45, VK_NUMLOCK, 0, "Num Lock", 0, 0},
    {kExt | 0x46, 0x03, 0, "Break", 0, 0},
    {kExt | 0x47, VK_HOME, 0, "Home", 0, 0},
    {kExt | 0x48, VK_UP, 0, "Up", 0, 0},
    {kExt | 0x49, VK_PRIOR, 0, "Page Up", 0, 0},
    {kExt | 0x4B, VK_LEFT, 0, "Left", 0, 0},
    {kExt | 0x4D, VK_RIGHT, 0, "Right", 0, 0},
    {kExt | 0x4F, VK_END, 0, "End", 0, 0},
    {kExt | 0x50, VK_DOWN, 0, "Down", 0, 0},
    {kExt | 0x51, VK_NEXT, 0, "Page Down", 0, 0},
    {kExt | 0x52, VK_INSERT, 0, "Insert", 0, 0},
    {kExt | 0x53, VK_DELETE, 0, "Delete", 0, 0},
    {kExt | 0x5B, 0x5B, 0, "Left Windows", 0, 0},
    {kExt | 0x5C, 0x5C, 0, "Right Windows", 0, 0},
    {kExt | 0x5D, 0x5D, 0, "Application", 0, 0},
};

// Gives nullptr for the gaps in the table, such as 0x55.
const SKeyRow* FindScan(UINT scan) {
  for (const SKeyRow& row : kRows) {
    if (row.scan == scan) return &row;
  }
  return nullptr;
}

// The first row (plain keys before extended ones) with the virtual key,
// with or without left/right distinction.
const SKeyRow* FindVirtualKey(UINT vk) {
  for (const SKeyRow& row : kRows) {
    // Zero in vkEx means "none" and must not match: without the test a lookup of virtual key 0
    // would find the first row, Esc. VK_SHIFT and VK_LSHIFT both stop at row 0x2A, while VK_RSHIFT
    // matches only through vkEx, at row 0x36.
    if (row.vk == vk || (row.vkEx != 0 && row.vkEx == vk)) return &row;
  }
  return nullptr;
}

// A scan code as MapVirtualKeyA takes it: 0xE0 or 0xE1 in the high byte
// marks an extended key.
UINT ScanFromMapCode(UINT code) {
  const UINT prefix = (code >> 8) & 0xFFu;
  // 0xE01D becomes 0x11D, the form the table uses.
  if (prefix == 0xE0 || prefix == 0xE1) return kExt | (code & 0xFFu);
  // Any other prefix gives 0, which no row has as its scan code, so callers can read it as "no
  // key".
  if (prefix != 0) return 0;
  return code & 0xFFu;
}

}  // namespace

int GetKeyNameTextA(LONG lParam, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  // Done before the lookup, so that a key without a name still leaves a terminated, empty string.
  buffer[0] = '\0';
  const UINT bits = static_cast<UINT>(lParam);
  // An lParam of 0x011D0000 holds scan code 0x1D with the extended bit set, so the row looked up
  // is 0x11D, "Right Ctrl".
  const UINT scan = (bits >> 16) & 0xFFu;
  const bool extended = (bits & (1u << 24)) != 0;
  const SKeyRow* row = FindScan(extended ? (kExt | scan) : scan);
  // An extended 0x36, for example, has no row of its own and gets the name of the plain one,
  // "Right Shift".
  if (row == nullptr && extended) row = FindScan(scan);
  if (row == nullptr) return 0;
  const int length = static_cast<int>(std::strlen(row->name));
  // One byte is kept for the terminator: with size 4, "Backspace" is cut to "Bac" and the answer
  // is 3.
  const int copied = length < size - 1 ? length : size - 1;
  std::memcpy(buffer, row->name, static_cast<std::size_t>(copied));
  buffer[copied] = '\0';
  return copied;
}

SHORT VkKeyScanA(CHAR ch) {
  // A zero in plain or shifted means "none"; without this test '\0' would match the empty shifted
  // field of the Esc row.
  if (ch == '\0') return -1;
  for (const SKeyRow& row : kRows) {
    if (row.scan & kExt) continue;  // the keypad types nothing the main keys do not
    // The main keys come before the keypad rows, so '*' is found as shifted 8 and answers 0x138,
    // not as Num *.
    if (row.plain == ch) return static_cast<SHORT>(row.vk);
    if (row.shifted == ch) return static_cast<SHORT>(0x100u | row.vk);
  }
  return -1;
}

UINT MapVirtualKeyA(UINT code, UINT mapType) {
  switch (mapType) {
    case MAPVK_VK_TO_VSC: {
      const SKeyRow* row = FindVirtualKey(code);
      // The extended flag is dropped here: VK_RIGHT is found at 0x14D and answers 0x4D.
      return row != nullptr ? (row->scan & 0xFFu) : 0;
    }
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX: {
      const UINT scan = ScanFromMapCode(code);
      const SKeyRow* row = scan != 0 ? FindScan(scan) : nullptr;
      if (row == nullptr) return 0;
      // For scan code 0x36 the EX type answers VK_RSHIFT and the plain type VK_SHIFT. A key
      // without sides answers the same for both.
      return mapType == MAPVK_VSC_TO_VK_EX && row->vkEx != 0 ? row->vkEx : row->vk;
    }
    case MAPVK_VK_TO_CHAR: {
      const SKeyRow* row = FindVirtualKey(code);
      if (row == nullptr || (row->scan & kExt) || row->plain == 0) return 0;
      const unsigned char c = static_cast<unsigned char>(row->plain);
      // The table holds letters as typed without shift, but the answer is the capital: 'q' becomes
      // 'Q'. Going through unsigned char keeps the result from being sign-extended.
      return (c >= 'a' && c <= 'z') ? static_cast<UINT>(c - 'a' + 'A') : c;
    }
    default:
      return 0;
  }
}
