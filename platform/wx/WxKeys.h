// The user's keys as the records know them: wx's key codes (with GDK's key
// value, which tells the left and right modifier keys apart) turned into
// the virtual keys and PC scan codes (set 1, 0xE0 in the high byte for an
// extended key) that the keyboard table and the SDL attachment give, and
// typed characters turned into the records' Windows-1252 bytes.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

struct SXxxWxKey {
  UINT vk = 0;    // the virtual key of the key messages; 0: no key the records know
  UINT scan = 0;  // the PC scan code
};

// wxKeyCode is wxKeyEvent::GetKeyCode(), rawKeyCode GetRawKeyCode() (GDK's
// key value; only the modifier keys look at it).
SXxxWxKey XxxWxKeyOf(int wxKeyCode, unsigned rawKeyCode);

// The Windows-1252 byte of a typed character (a Unicode code point), '?'
// for one that Windows-1252 lacks; empty for the control characters, which
// the key messages type themselves.
std::string XxxWxTypedText(unsigned codePoint);

// The control character that Ctrl with the key types, as Windows types it
// (Ctrl+A 0x01 ... Ctrl+Z 0x1A, Ctrl+[ 0x1B, Ctrl+\ 0x1C, Ctrl+] 0x1D);
// wxKeyCode is the character event's key code, which the toolkit may give
// as the control character itself. 0 for a key that types none with Ctrl.
unsigned char XxxWxControlCharacter(int wxKeyCode);
