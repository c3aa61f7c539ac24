// Seeds of the map and scenario targets: maps and scenarios that hold every
// kind of sub-chunk their readers know, and chunk streams cut down to the
// fuzzer's input length.
#pragma once

#include "fuzz/FuzzTarget.h"

class CMap;
class CScenario;
class CFakeMapGameData;

// Fills every grid, stack, picture, stored block, track and setting of the
// map that its writer stores; the stacks name the game data's terrain kinds.
void FuzzFillMap(CMap& map, const CFakeMapGameData& data);
// Minimap layers of 4 x 4 pixels in place of the 192 x 192 blank ones the
// writer makes for a map without layers (two leaves of 73,728 bytes).
void FuzzSmallMinimapLayers(CMap& map);
// Settings, texts, locations, trigger script, id lists, start locations,
// cameras, water materials and extra sound ids.
void FuzzFillScenario(CScenario& scenario);
// The chunk stream without the maps' preview pictures (73,732 bytes each,
// which only the preview scan reads), so that a map seed fits the fuzzer's
// input length. The stream is copied item by item.
FuzzBytes FuzzWithoutPreviewPictures(const FuzzBytes& stream);
