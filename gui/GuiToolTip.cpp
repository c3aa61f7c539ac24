/*
 * Keeps one module-wide record with the font, the last text and its box. GuiDrawToolTip checks the
 * time since the hover began, measures the text only when the record is stale or the text differs,
 * then paints fill, frame and text. The box is placed from the cursor at that measuring, so it
 * stays put while the mouse moves on. Leaving the time span or setting a font marks the record
 * stale, and the next drawing measures again.
 */
#include "gui/GuiToolTip.h"

#include <algorithm>
#include <cstring>

#include "engine/texture/W3Texture.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiCursor.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiFont.h"
#include "gui/GuiText.h"
#include "core/containers/Utf8Decode.h"
#include "gui/GuiPropertyKinds.h"
#include "platform/win32/Win32Time.h"

namespace {

constexpr DWORD kShowAfterMs = 1000;
constexpr DWORD kHideAfterMs = 15000;

struct SToolTip {
  IGuiToolTipFont* pFont = nullptr;
  bool bLaidOut = false;
  std::string text;
  SRect box;
  INT nLayouts = 0;
};
SToolTip g_ToolTip;

// The GUI's own tool-tip font.
class CGuiToolTipFont : public IGuiToolTipFont {
 public:
  INT GetHeight() const override { return GuiGetFontHeight(GuiGetToolTipFont()); }
  INT GetAdvance(DWORD code) const override { return GuiGetCharAdvance(GuiGetToolTipFont(), code); }
  void DrawText(INT x, INT y, const char* text, DWORD colour) override {
    GuiDrawText(x, y, colour, text, GuiGetToolTipFont(), 0);
  }
};
CGuiToolTipFont g_GuiToolTipFont;

// A font given through GuiSetToolTipFont wins; null means that no tool tip can be drawn.
IGuiToolTipFont* ToolTipFont() {
  if (g_ToolTip.pFont != nullptr) return g_ToolTip.pFont;
  return GuiGetToolTipFont() != nullptr ? &g_GuiToolTipFont : nullptr;
}

// Keeps the box on the screen: a box past the bottom edge flips above its
// top (ending where it began); one past the right edge moves left; one past
// the left or top edge moves in.
SRect KeepOnScreen(SRect box, const SRect& screen) {
  const INT w = box.Width(), h = box.Height();
  // With the screen's bottom at 600, a box from 580 to 610 becomes 550 to 580.
  if (box.bottom > screen.bottom) {
    box.bottom = box.top;
    box.top = GuiSub(box.bottom, h);
  }
  if (box.right > screen.right) {
    box.right = screen.right;
    box.left = GuiSub(box.right, w);
  }
  // The left and top checks come last, so a box larger than the screen shows its top left part.
  if (box.left < screen.left) {
    box.left = screen.left;
    box.right = GuiAdd(box.left, w);
  }
  if (box.top < screen.top) {
    box.top = screen.top;
    box.bottom = GuiAdd(box.top, h);
  }
  return box;
}

void Layout(IGuiToolTipFont* font, const char* text) {
  const SPoint mouse = GuiGetCursorPosition();
  const INT x = mouse.x;
  INT y = mouse.y;
  if (g_pGui != nullptr && g_pGui->m_pDefaultCursorTexture != nullptr) {
    y = GuiAdd(y, g_pGui->m_pDefaultCursorTexture->GetHeight());
  }
  const INT lineHeight = font->GetHeight();
  long long height = lineHeight, width = 0, line = 0;
  // Lines are measured by their characters, not their bytes.
  const INT length = static_cast<INT>(std::strlen(text));
  for (INT i = 0; i < length;) {
    DWORD code = 0;
    // At least one byte is consumed per turn, so the loop ends even if the decoder reports no
    // length.
    const INT n = std::max(1, DecodeUtf8Sequence(text + i, length - i, code));
    if (code == '\n') {
      height += lineHeight + 1;
      width = std::max(width, line);
      line = 0;
    } else {
      line += font->GetAdvance(code);
    }
    i += n;
  }
  // The last line has no newline after it and is counted here.
  width = std::max(width, line);
  // Two lines of height 12, the wider one 40, measure 40 by 25 (12 + 13) and get a 50 by 31 box;
  // GuiDrawToolTip starts the text 5 right and 3 down, half of that padding.
  SRect box{x, y, GuiClampCoord(x + width + 10), GuiClampCoord(y + height + 6)};
  if (CGuiDesktop* desktop = GuiGetActiveDesktop()) box = KeepOnScreen(box, desktop->GetObjectRect());
  g_ToolTip.text = text;
  g_ToolTip.box = box;
  g_ToolTip.bLaidOut = true;
  ++g_ToolTip.nLayouts;
}

}  // namespace

void GuiSetToolTipFont(IGuiToolTipFont* font) {
  g_ToolTip.pFont = font;
  g_ToolTip.bLaidOut = false;
}

bool GuiDrawToolTip(const char* text, DWORD hoverStart) {
  IGuiToolTipFont* font = ToolTipFont();
  if (font == nullptr || text == nullptr) return false;
  // Unsigned subtraction survives a wrap of the tick count: from 0xFFFFFF00 to 0x00000400 it gives
  // 0x500, or 1280 ms, so the tip shows.
  const DWORD since = GetTickCount() - hoverStart;
  if (since < kShowAfterMs || since > kHideAfterMs) {
    g_ToolTip.bLaidOut = false;
    return false;
  }
  if (!g_ToolTip.bLaidOut || g_ToolTip.text != text) Layout(font, text);
  const SRect& box = g_ToolTip.box;
  // Drawn at the screen's origin, whatever clip level is current.
  SGuiDrawTarget& target = GuiDrawTarget();
  // The target is shared with other drawing, so both origins are put back before the return.
  const INT ox = target.nOriginX, oy = target.nOriginY;
  target.nOriginX = 0;
  target.nOriginY = 0;
  GuiDrawImage(nullptr, &box, nullptr, nullptr, 0xFFFFFFE8u, 0, 0, 1, nullptr, 0);
  GuiDrawFrameStyle(box, GUI_FRAME_PLAIN, 1, 255, 0);
  font->DrawText(box.left + 5, box.top + 3, text, 0xFF000000u);
  target.nOriginX = ox;
  target.nOriginY = oy;
  return true;
}

SRect GuiGetToolTipBox() { return g_ToolTip.box; }
INT GuiGetToolTipLayoutCount() { return g_ToolTip.nLayouts; }

// The whole record is replaced, so the font that was set and the layout count go too.
void GuiResetToolTip() { g_ToolTip = SToolTip{}; }
