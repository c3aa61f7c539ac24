#include "gui/GuiRect.h"

void SRect::Offset(INT dx, INT dy) {
  left += dx;
  right += dx;
  top += dy;
  bottom += dy;
}

void SRect::AlignIn(const SRect& outer, DWORD flags) {
  const INT width = right - left;
  const INT height = bottom - top;
  if (flags & GUI_ALIGNIN_HCENTER) {
    left = (outer.right + left - right - outer.left) / 2;
    right = left + width;
  }
  if (flags & GUI_ALIGNIN_VCENTER) {
    top = (outer.bottom + top - bottom - outer.top) / 2;
    bottom = top + height;
  }
  if (flags & GUI_ALIGNIN_LEFT) {
    left = outer.left;
    right = left + width;
  } else if (flags & GUI_ALIGNIN_RIGHT) {
    right = outer.right;
    left = right - width;
  }
  if (flags & GUI_ALIGNIN_TOP) {
    top = outer.top;
    bottom = top + height;
  } else if (flags & GUI_ALIGNIN_BOTTOM) {
    bottom = outer.bottom;
    top = bottom - height;
  }
}
