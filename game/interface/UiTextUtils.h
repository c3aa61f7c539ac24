// Small utilities of the interface: the GUI height of a GUI width, the
// rescaling of child windows and UTF-8 decoding.
#pragma once

#include "platform/win32/Win32Types.h"

class CGuiObject;

namespace ui {

// 600 for 800, 768 for 1024, 1024 for 1280, else 0.
int GetHeightForWidth(int width);
// Every child of the window, depth first (children before their parent),
// gets its rectangle scaled: left and right by xRatio, top and bottom by
// yRatio, each cut to an integer. The window itself keeps its rectangle.
void RescaleChildren(CGuiObject* window, float xRatio, float yRatio);

}  // namespace ui

// The character code of the UTF-8 sequence at bytes (zero-terminated) and
// its length in bytes. Sequences follow RFC 3629: 1 to 4 bytes, at most
// U+10FFFF, no overlong forms and no surrogates; anything else gives the
// length 0 and the code 0.
DWORD DecodeUtf8Char(const unsigned char* bytes, int* length);

// The decoded character at a position, kept until the position changes.
class CUtf8CharCache {
 public:
  DWORD Get(const unsigned char* position, int* length);

 private:
  const unsigned char* m_pPosition = nullptr;
  DWORD m_dwCode = 0;
  int m_nLength = 0;
};

// Whether a valid sequence starts at the position.
bool IsUtf8CharStart(const unsigned char* position);
