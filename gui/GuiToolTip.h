// The default tool tip: the text in a light box with a plain frame below
// the mouse cursor, shown from one second after the hover started until
// fifteen seconds after it. Its layout is kept for the last text.
#pragma once

#include <string>

#include "gui/GuiRect.h"
#include "platform/win32/Win32Types.h"

// What the tool tip needs of a font: the line height, each character's
// advance and drawing a line of text. Without one set, the GUI's tool-tip
// font is used when it exists.
class IGuiToolTipFont {
 public:
  virtual ~IGuiToolTipFont() = default;
  virtual INT GetHeight() const = 0;
  virtual INT GetAdvance(DWORD code) const = 0;
  virtual void DrawText(INT x, INT y, const char* text, DWORD colour) = 0;
};

// The font tool tips are drawn in; none draws no tool tips.
void GuiSetToolTipFont(IGuiToolTipFont* font);

// Draws the tool tip of the text for a hover that started at hoverStart
// (tick count); false when nothing was drawn.
bool GuiDrawToolTip(const char* text, DWORD hoverStart);
// The box of the last laid-out tool tip (screen coordinates) and how many
// layouts were made.
SRect GuiGetToolTipBox();
INT GuiGetToolTipLayoutCount();
// Forgets the laid-out text.
void GuiResetToolTip();
