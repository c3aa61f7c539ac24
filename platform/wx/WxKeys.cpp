/*
 * Translates the toolkit's keyboard input into what Windows key and character messages carry, with
 * constant tables and arithmetic and no state of its own. XxxWxKeyOf serves key presses, trying
 * letters and digits, then function keys, then modifiers, and last the table of the remaining
 * keys. Typed characters take a separate path: XxxWxTypedText converts ordinary text, and
 * XxxWxControlCharacter works out what a key types together with Ctrl.
 */
#include "platform/wx/WxKeys.h"

#include <wx/defs.h>

#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Unicode.h"

namespace {
namespace wxkeys {

// One wx key code with its virtual key and scan code. Several rows may share a virtual key and
// differ only in the scan: WXK_HOME gives VK_HOME with 0xE047, WXK_NUMPAD_HOME gives VK_HOME with
// 0x47.
struct SKeyRow {
  int wx;
  UINT vk;
  UINT scan;
};

// (The keypad's keys come twice: with Num Lock its digits, without it the
// keys printed under them, on the keypad's own scan codes.)
constexpr SKeyRow kKeyRows[] = {
    {WXK_BACK, VK_BACK, 0x0E},
    {WXK_TAB, VK_TAB, 0x0F},
    {WXK_RETURN, VK_RETURN, 0x1C},
    {WXK_ESCAPE, VK_ESCAPE, 0x01},
    {WXK_SPACE, VK_SPACE, 0x39},
    {WXK_DELETE, VK_DELETE, 0xE053},
    {WXK_INSERT, VK_INSERT, 0xE052},
    {WXK_HOME, VK_HOME, 0xE047},
    {WXK_END, VK_END, 0xE04F},
    {WXK_PAGEUP, VK_PRIOR, 0xE049},
    {WXK_PAGEDOWN, VK_NEXT, 0xE051},
    {WXK_LEFT, VK_LEFT, 0xE04B},
    {WXK_UP, VK_UP, 0xE048},
    {WXK_RIGHT, VK_RIGHT, 0xE04D},
    {WXK_DOWN, VK_DOWN, 0xE050},
    {WXK_PAUSE, VK_PAUSE, 0x45},
    {WXK_CAPITAL, VK_CAPITAL, 0x3A},
    {WXK_NUMLOCK, VK_NUMLOCK, 0xE045},
    {WXK_SCROLL, 0x91, 0x46},
    {WXK_PRINT, VK_SNAPSHOT, 0xE037},
    {WXK_SNAPSHOT, VK_SNAPSHOT, 0xE037},
    {WXK_WINDOWS_LEFT, VK_LWIN, 0xE05B},
    {WXK_WINDOWS_RIGHT, VK_RWIN, 0xE05C},
    {WXK_WINDOWS_MENU, VK_APPS, 0xE05D},
    {WXK_MENU, VK_APPS, 0xE05D},
    {WXK_NUMPAD0, VK_NUMPAD0, 0x52},
    {WXK_NUMPAD1, VK_NUMPAD1, 0x4F},
    {WXK_NUMPAD2, VK_NUMPAD2, 0x50},
    {WXK_NUMPAD3, VK_NUMPAD3, 0x51},
    {WXK_NUMPAD4, VK_NUMPAD4, 0x4B},
    {WXK_NUMPAD5, VK_NUMPAD5, 0x4C},
    {WXK_NUMPAD6, VK_NUMPAD6, 0x4D},
    {WXK_NUMPAD7, VK_NUMPAD7, 0x47},
    {WXK_NUMPAD8, VK_NUMPAD8, 0x48},
    {WXK_NUMPAD9, VK_NUMPAD9, 0x49},
    {WXK_NUMPAD_INSERT, VK_INSERT, 0x52},
    {WXK_NUMPAD_END, VK_END, 0x4F},
    {WXK_NUMPAD_DOWN, VK_DOWN, 0x50},
    {WXK_NUMPAD_PAGEDOWN, VK_NEXT, 0x51},
    {WXK_NUMPAD_LEFT, VK_LEFT, 0x4B},
    {WXK_NUMPAD_BEGIN, 0x0C, 0x4C},
    {WXK_NUMPAD_RIGHT, VK_RIGHT, 0x4D},
    {WXK_NUMPAD_HOME, VK_HOME, 0x47},
    {WXK_NUMPAD_UP, VK_UP, 0x48},
    {WXK_NUMPAD_PAGEUP, VK_PRIOR, 0x49},
    {WXK_NUMPAD_DELETE, VK_DELETE, 0x53},
    {WXK_NUMPAD_DECIMAL, VK_DECIMAL, 0x53},
    {WXK_NUMPAD_MULTIPLY, VK_MULTIPLY, 0x37},
    {WXK_NUMPAD_ADD, VK_ADD, 0x4E},
    {WXK_NUMPAD_SUBTRACT, VK_SUBTRACT, 0x4A},
    {WXK_NUMPAD_DIVIDE, VK_DIVIDE, 0xE035},
    {WXK_NUMPAD_ENTER, VK_RETURN, 0xE01C},
    {WXK_NUMPAD_SPACE, VK_SPACE, 0x39},
    {WXK_NUMPAD_TAB, VK_TAB, 0x0F},
    {WXK_NUMPAD_EQUAL, 0xBB, 0x0D},
    // The US layout's punctuation keys (wx gives the character of the key
    // without Shift).
    {';', 0xBA, 0x27},
    {'=', 0xBB, 0x0D},
    {',', 0xBC, 0x33},
    {'-', 0xBD, 0x0C},
    {'.', 0xBE, 0x34},
    {'/', 0xBF, 0x35},
    {'`', 0xC0, 0x29},
    {'[', 0xDB, 0x1A},
    {'\\', 0xDC, 0x2B},
    {']', 0xDD, 0x1B},
    {'\'', 0xDE, 0x28},
};

// F1-F24 (F13 and up on the scan codes keyboards with them send).
constexpr UINT kFunctionScans[24] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58,
                                     0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x76};

// GDK's key values of the right-hand modifier keys.
constexpr unsigned kGdkShiftRight = 0xFFE2;
constexpr unsigned kGdkControlRight = 0xFFE4;
constexpr unsigned kGdkAltRight = 0xFFEA;
constexpr unsigned kGdkAltGr = 0xFE03;  // ISO_Level3_Shift, the right Alt of many layouts
// The right Meta key, which XxxWxKeyOf counts as a right Alt.
constexpr unsigned kGdkMetaRight = 0xFFE8;

}  // namespace wxkeys
}  // namespace

SXxxWxKey XxxWxKeyOf(int wxKeyCode, unsigned rawKeyCode) {
  using namespace wxkeys;
  // Virtual keys of letters are the capitals' codes, so 'a' (97) becomes 'A' (65). Left in lower
  // case, a letter would match no range or row below and come back as no key.
  if (wxKeyCode >= 'a' && wxKeyCode <= 'z') wxKeyCode -= 'a' - 'A';
  if ((wxKeyCode >= 'A' && wxKeyCode <= 'Z') || (wxKeyCode >= '0' && wxKeyCode <= '9')) {
    const auto vk = static_cast<UINT>(wxKeyCode);
    return SXxxWxKey{vk, MapVirtualKeyA(vk, MAPVK_VK_TO_VSC) & 0xFF};
  }
  if (wxKeyCode >= WXK_F1 && wxKeyCode <= WXK_F24) {
    // Runs from 0 to 23 and so stays inside kFunctionScans. F13 has index 12, which gives VK_F1 +
    // 12 and scan 0x64.
    const int index = wxKeyCode - WXK_F1;
    return SXxxWxKey{VK_F1 + static_cast<UINT>(index), kFunctionScans[index]};
  }
  switch (wxKeyCode) {
    // The modifiers keep the virtual key that names no side; only the scan code tells left from
    // right. A raw value that is not a known right-hand key counts as the left one. Right Shift
    // has a scan of its own, 0x36, while right Ctrl and Alt are the left scans with 0xE0 in front.
    case WXK_SHIFT: return SXxxWxKey{VK_SHIFT, rawKeyCode == kGdkShiftRight ? 0x36u : 0x2Au};
    case WXK_CONTROL: return SXxxWxKey{VK_CONTROL, rawKeyCode == kGdkControlRight ? 0xE01Du : 0x1Du};
    case WXK_ALT:
      return SXxxWxKey{VK_MENU, rawKeyCode == kGdkAltRight || rawKeyCode == kGdkAltGr || rawKeyCode == kGdkMetaRight
                                    ? 0xE038u
                                    : 0x38u};
    default: break;
  }
  for (const SKeyRow& row : kKeyRows) {
    if (row.wx == wxKeyCode) return SXxxWxKey{row.vk, row.scan};
  }
  return SXxxWxKey{};
}

std::string XxxWxTypedText(unsigned codePoint) {
  // Surrogate halves are not characters by themselves, and a value above 0x10FFFF has no UTF-16
  // form, so both are refused before the arithmetic below.
  if (codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0xD800 && codePoint < 0xE000) || codePoint > 0x10FFFF) {
    return std::string();
  }
  // The character as UTF-16, UTF-8, then the records' code page.
  char16_t units[2] = {static_cast<char16_t>(codePoint), 0};
  std::size_t length = 1;
  // Beyond 0xFFFF one unit is too small and a surrogate pair replaces it. For 0x1F600 the rest is
  // 0xF600: its upper bits, 0x3D, give 0xD83D and its low ten bits, 0x200, give 0xDE00.
  if (codePoint >= 0x10000) {
    units[0] = static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
    units[1] = static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
    length = 2;
  }
  return XxxUtf8ToWindows1252(XxxUtf16ToUtf8Replacing(units, length).c_str());
}

unsigned char XxxWxControlCharacter(int wxKeyCode) {
  if (wxKeyCode >= 1 && wxKeyCode <= 26) return static_cast<unsigned char>(wxKeyCode);
  // Small and capital letters give the same result, so Shift or Caps Lock changes nothing: 'c' and
  // 'C' both give 3.
  if (wxKeyCode >= 'a' && wxKeyCode <= 'z') return static_cast<unsigned char>(wxKeyCode - 'a' + 1);
  if (wxKeyCode >= 'A' && wxKeyCode <= 'Z') return static_cast<unsigned char>(wxKeyCode - 'A' + 1);
  // Each of these is the key's own code with only the low five bits kept: '[' is 0x5B and gives
  // 0x1B.
  switch (wxKeyCode) {
    case '[': return 0x1B;
    case '\\': return 0x1C;
    case ']': return 0x1D;
    default: return 0;
  }
}
