/*
 * Scales the rectangles of a window's descendants and decodes UTF-8 one character at a time. The
 * cache and the start test both go through the one decoder, which reports a failure as length 0,
 * so code 0 with length 1 is a real zero byte.
 */
#include "game/interface/UiTextUtils.h"

#include <vector>

#include "game/session/GameControlCalls.h"
#include "gui/GuiObject.h"

namespace ui {

int GetHeightForWidth(int width) { return GameUiHeightForWidth(width); }

void RescaleChildren(CGuiObject* window, float xRatio, float yRatio) {
  if (window == nullptr) return;
  std::vector<CGuiObject*> children;
  // The children are copied to a list first, so resizing them cannot disturb the walk over the
  // window's own child list.
  for (INT i = 0; i < window->GetChildCount(); ++i) children.push_back(window->GetChildAt(i));
  for (CGuiObject* child : children) {
    RescaleChildren(child, xRatio, yRatio);
    const SRect r = child->GetObjectRect();
    child->SetObjectRect(static_cast<INT>(static_cast<float>(r.left) * xRatio),
                         static_cast<INT>(static_cast<float>(r.top) * yRatio),
                         static_cast<INT>(static_cast<float>(r.right) * xRatio),
                         static_cast<INT>(static_cast<float>(r.bottom) * yRatio));
  }
}

}  // namespace ui

DWORD DecodeUtf8Char(const unsigned char* bytes, int* length) {
  int dummy = 0;
  int& out = length != nullptr ? *length : dummy;
  out = 0;
  if (bytes == nullptr) return 0;
  const unsigned char lead = bytes[0];
  int count = 0;
  DWORD code = 0;
  DWORD smallest = 0;
  if (lead < 0x80) {
    out = 1;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    count = 2;
    code = lead & 0x1F;
    smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    count = 3;
    code = lead & 0x0F;
    smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    count = 4;
    code = lead & 0x07;
    smallest = 0x10000;
  } else {
    return 0;  // a continuation byte, or a lead of the old 5- and 6-byte forms
  }
  // A zero byte ends the text and is no continuation: the walk never
  // passes it.
  for (int i = 1; i < count; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends as
    // 0x20AC.
    code = code << 6 | (bytes[i] & 0x3F);
  }
  // The overlong pair C0 80 decodes to 0, below its smallest value 0x80, and is refused here.
  if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  out = count;
  return code;
}

DWORD CUtf8CharCache::Get(const unsigned char* position, int* length) {
  // Only the address is compared, so text rewritten in place still gives the earlier code.
  if (position != m_pPosition || position == nullptr) {
    m_pPosition = position;
    m_dwCode = DecodeUtf8Char(position, &m_nLength);
  }
  if (length != nullptr) *length = m_nLength;
  return m_dwCode;
}

bool IsUtf8CharStart(const unsigned char* position) {
  int length = 0;
  DecodeUtf8Char(position, &length);
  return length > 0;
}
