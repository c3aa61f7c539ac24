// Plain-text maps: a size line " w,h" and one row of digit codes per grid
// row. Bridges keep their walkable maps in this form below
// "Game Data\bridges".
#pragma once

#include "platform/win32/Win32Types.h"

class CMap;

// The longest row (and so the widest and highest grid) a text map may have:
// the row buffer of the format holds 255 characters.
inline constexpr LONG kTextMapMaxCells = 255;
// The folder of the bridges' maps.
inline constexpr const char* kBridgeMapFolder = "Game Data\\bridges\\";

// Reads the text map at path (through the data-file reader) into a new map
// of w / 2 by h / 2 cells whose grid holds the codes on layer 0, with the
// name copied (cut to the map's name field). None when the file cannot be
// opened, the size line is not " w,h" with 2 <= w, h <= 255, a row is
// missing, shorter than w or longer than 255 characters, or a character of
// the first w is not a digit. With an odd size the last column or row has
// no cells and is checked but not stored.
CMap* TextMapFormat(const char* path, const char* name);

// A bridge's map name from the data: a plain file name (no "..", no
// separators, no drive or absolute form, not empty, at most 63 characters).
bool IsPlainBridgeMapName(const char* name);
// TextMapFormat of "Game Data\bridges\" + name, for a plain name only; the
// caller then runs UpdateAllEdgeMasks on the new map's grid.
CMap* LoadBridgeTextMap(const char* name);
