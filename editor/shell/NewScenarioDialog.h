// The new-scenario dialog (132): the size of a new map from the preset
// lists or the custom fields, its season, default tile set and default
// terrain. Titled "New map" it asks for a further map of the open
// scenario, whose season cannot change. The choices are remembered in the
// window-layout settings and offered again.
#pragma once

#include "platform/win32/Win32Types.h"

inline constexpr WORD kNewScenarioDialog = 132;
// Its controls.
inline constexpr int kNewScenarioWidthList = 1003;
inline constexpr int kNewScenarioHeightList = 1117;
inline constexpr int kNewScenarioCustomWidth = 1193;
inline constexpr int kNewScenarioCustomWidthSpin = 1230;
inline constexpr int kNewScenarioCustomHeight = 1196;
inline constexpr int kNewScenarioCustomHeightSpin = 1124;
inline constexpr int kNewScenarioSquare = 1056;
inline constexpr int kNewScenarioCustom = 1010;
inline constexpr int kNewScenarioSeasonList = 1616;
inline constexpr int kNewScenarioTilesetList = 1189;
inline constexpr int kNewScenarioTerrainList = 1190;

inline constexpr char kNewMapCaption[] = "New map";
// The sizes the two lists offer, and the custom fields' range and step.
inline constexpr LONG kNewScenarioPresetSizes[] = {16, 32, 64, 128, 192, 256, 384, 512};
inline constexpr int kNewScenarioPresetCount = 8;
inline constexpr LONG kNewScenarioMinSize = 16;
inline constexpr LONG kNewScenarioMaxSize = 512;
inline constexpr LONG kNewScenarioSizeStep = 8;

// The remembered choices: tags of the window-layout block (10) of the
// settings.
inline constexpr DWORD kNewScenarioSquareTag = 70;
inline constexpr DWORD kNewScenarioCustomTag = 80;
inline constexpr DWORD kNewScenarioWidthTag = 90;
inline constexpr DWORD kNewScenarioHeightTag = 100;
inline constexpr DWORD kNewScenarioWidthIndexTag = 110;
inline constexpr DWORD kNewScenarioHeightIndexTag = 120;
inline constexpr DWORD kNewScenarioTilesetTag = 151;
inline constexpr DWORD kNewScenarioTerrainTag = 161;
inline constexpr DWORD kNewScenarioSeasonTag = 165;

// Runs the dialog. A null season selects the "New map" mode (the remembered
// season shown, fixed). On OK the width and height (where asked for), the
// tile set and terrain ids and, in scenario mode, the season id are
// stored and the answer is true; on Cancel (or a dialog that could not
// run) nothing is stored and the answer is false.
bool ShowNewScenarioDialog(HWND parent, LONG* width, LONG* height, DWORD* tilesetId, DWORD* terrainId,
                           DWORD* seasonId);

class CEditorDocument;
struct SEditorNewScenario;
// A further map of the chosen size, tile set and terrain at the end of the
// document's maps (its id one past the largest), added to the view's maps
// and shown. XXX_OK, 0x80048001 for a size outside 1 to 512 cells, or
// 0x80048008 when it could not be made (shown in an error box).
DWORD EditorAddMap(CEditorDocument& document, const SEditorNewScenario& values);

// Whether a terrain of a tile set can be chosen for a season index. The
// game data keeps no per-season exclusion of terrains (each season finds
// its textures through the default folder), so every terrain exists in
// every season.
bool TerrainExistsInSeason(const struct STerrain& terrain, int seasonIndex);
