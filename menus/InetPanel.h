// The plain container window with which the online screens group the
// controls they build in code. It has no look of its own (the layout that
// names it may give it one) and one rule: it is transparent to the mouse
// wherever none of its visible, non-transparent children lies, so that a
// large grouping panel never swallows clicks meant for what lies beside or
// below its children.
#pragma once

#include "gui/GuiPropertyKinds.h"
#include "gui/GuiWindow.h"

class CInetPanel : public CGuiWindow {
 public:
  // The name (nameLength characters, not necessarily terminated) and the
  // rectangle in pixels of the 1280 x 1024 base resolution.
  CInetPanel(const char* name, INT nameLength, const SRect& rect) : CGuiWindow(name, nameLength, rect) {
    SetPropertyByName("TitleBarHeight", static_cast<BYTE>(0));
    SetPropertyByName("FrameSize", static_cast<BYTE>(0));
    SetPropertyByName("Frame", static_cast<INT>(GUI_FRAME_NOFRAME));
    SetBackground(nullptr);
    SetClientRect(SRect{0, 0, rect.Width(), rect.Height()});
  }
  // A hit exactly where a visible child that is not mouse-transparent lies
  // (at any depth, even where that child draws nothing).
  bool HitTest(const SPoint& point) override { return ChildFromPoint(point) != nullptr; }
};
