// The editing objects the trigger editor's dialog and its text editor
// share: the font set of the trigger trees (four fonts of one description:
// the default face, 8 points on the display, normal weight), which the
// coloured labels take their first two fonts from, and the row of line
// words over the trigger trees.
#pragma once

#include "platform/win32/Win32Gdi.h"

inline constexpr int kTriggerSharedFontCount = 4;
inline constexpr int kTriggerSharedFontPoints = 8;

// Makes what does not exist yet.
void CreateSharedEditingObjects();
// Destroys what exists: the fonts (the labels then have none) and the
// row's word windows.
void DestroySharedEditingObjects();
// Font index of the set (0 to 3); null before CreateSharedEditingObjects
// and for other indexes.
HFONT GetTriggerSharedFont(int index);
// The height the fonts are made with for a display of this many pixels per
// logical inch: the points scaled to pixels, rounded, negated.
LONG TriggerSharedFontHeight(int pixelsPerInch);
