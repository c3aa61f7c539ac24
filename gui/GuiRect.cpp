#include "gui/GuiRect.h"

void SRect::Offset(INT dx, INT dy) {
  left = GuiAdd(left, dx);
  right = GuiAdd(right, dx);
  top = GuiAdd(top, dy);
  bottom = GuiAdd(bottom, dy);
}

void SRect::AlignIn(const SRect& outer, DWORD flags) {
  const INT width = Width();
  const INT height = Height();
  if (flags & GUI_ALIGNIN_HCENTER) {
    left = GuiClampCoord((static_cast<long long>(outer.right) + left - right - outer.left) / 2);
    right = GuiAdd(left, width);
  }
  if (flags & GUI_ALIGNIN_VCENTER) {
    top = GuiClampCoord((static_cast<long long>(outer.bottom) + top - bottom - outer.top) / 2);
    bottom = GuiAdd(top, height);
  }
  if (flags & GUI_ALIGNIN_LEFT) {
    left = outer.left;
    right = GuiAdd(left, width);
  } else if (flags & GUI_ALIGNIN_RIGHT) {
    right = outer.right;
    left = GuiSub(right, width);
  }
  if (flags & GUI_ALIGNIN_TOP) {
    top = outer.top;
    bottom = GuiAdd(top, height);
  } else if (flags & GUI_ALIGNIN_BOTTOM) {
    bottom = outer.bottom;
    top = GuiSub(bottom, height);
  }
}
