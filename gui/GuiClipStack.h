// The clip stack of the GUI: every object draws relative to its parent;
// each push moves the drawing origin to a rectangle's top-left corner and,
// when clipping, limits drawing to it through the device viewport. Level 0
// is the active desktop's object rectangle.
#pragma once

#include "gui/GuiRect.h"

// Pushes the rectangle (relative to the current origin); false when nothing
// of it is visible. Every push is followed by a pop, also after false. A
// push past the last level is refused (false) and its pop does nothing.
bool GuiPushClipRect(const SRect& rect, bool clip);
void GuiPopClipRect();
// The device viewport = the active desktop's object rectangle.
void GuiResetViewport();
// Level 0 = rect with clipping, depth 1, origin at its corner.
void GuiResetClipStack(const SRect& rect);
int GuiGetClipDepth();
