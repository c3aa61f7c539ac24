// The terrain tool's display of the texture layers the map draws a cell with.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

class CEditorMap;
class CMap;

// "1. <name>  2. <name>  " for the layers of the cell's record; empty for a
// cell outside the map.
std::string CellTexturesText(const CMap& map, LONG column, LONG row);
// The text as the status bar's message (duration 0) when the cursor cell
// lies inside the map.
void ShowCellTextures(const CMap& map, LONG column, LONG row);

// The main menu's rebuild of every overlay channel of a map's terrain, the
// map's buildings (through the editor's site) laying their decals again.
void RebuildMapChannels(CEditorMap& map);
