// One mouse event as the GUI delivers it to its objects.
#pragma once

#include "platform/win32/Win32Types.h"

struct SGuiMouseEvent {
  // The nine modifier flags in the key event's order: Ctrl, Shift, Alt, then
  // the left and the right one of each.
  BYTE abModifiers[9] = {};
  BYTE bWheelUp = 0;
  BYTE bWheelDown = 0;
  BYTE bDoubleClick = 0;
  BYTE bLeftPressed = 0;    // pressed in this event
  BYTE bMiddlePressed = 0;
  BYTE bRightPressed = 0;
  INT nDx = 0;  // movement since the previous event
  INT nDy = 0;
  INT x = 0;  // relative to the receiving object
  INT y = 0;
  BYTE bLeftHeld = 0;
  BYTE bMiddleHeld = 0;
  BYTE bRightHeld = 0;
};
