// The general selection: a byte per map cell (0 or 255), the source of the
// layer copy, the paste and the mirroring. Painted in odd-aligned 2 x 2
// blocks with the height page's brush size and shape, or chosen by cliff
// level; not recorded for undo. Also the cell brush and the cell-selection
// operations that the cliff selection shares, and the group's layer options.
#pragma once

#include <cstdint>

#include "editor/tools/CliffLevelSelection.h"
#include "editor/tools/EditAction.h"

class CEditorView;
class CMap;
class CTerrainBrush;

inline constexpr int kGeneralSelectionButton = 160;
inline constexpr int kGeneralSelectionGroup = 1355;
inline constexpr std::uint32_t kGeneralSelectionToolFlags = 0x372051;
inline constexpr int kCellBrushCommand = 1320;

// The group's buttons.
inline constexpr int kGeneralHorizontalFlip = 1440;
inline constexpr int kGeneralVerticalFlip = 1441;
inline constexpr int kGeneralRotateLeft = 1442;
inline constexpr int kGeneralRotateRight = 1122;
inline constexpr int kGeneralMoreMirroring = 1443;
inline constexpr int kGeneralCliffLevelCheck = 1995;

// The copy's layer bits.
inline constexpr std::uint32_t kCopyTextures = 0x1;
inline constexpr std::uint32_t kCopyCustomColors = 0x2;
inline constexpr std::uint32_t kCopyHeights = 0x4;
inline constexpr std::uint32_t kCopyCliffs = 0x8;
inline constexpr std::uint32_t kCopyPassability = 0x10;
inline constexpr std::uint32_t kCopyLights = 0x40;
inline constexpr std::uint32_t kCopyBuildings = 0x80;
inline constexpr std::uint32_t kCopyGroundUnits = 0x100;
inline constexpr std::uint32_t kCopyAirUnits = 0x200;
inline constexpr std::uint32_t kCopyObjects = 0x400;
inline constexpr std::uint32_t kCopyAmbientSounds = 0x800;
inline constexpr std::uint32_t kCopyAnyEntity = 0xF80;

extern bool g_bGeneralCliffLevelSelect;
extern bool g_bCopyTextures;
extern bool g_bCopyCustomColors;
extern bool g_bCopyHeights;
extern bool g_bCopyCliffs;
extern bool g_bCopyPassability;
extern bool g_bCopyLights;
extern bool g_bCopyBuildings;
extern bool g_bCopyGroundUnits;
extern bool g_bCopyAirUnits;
extern bool g_bCopyObjects;
extern bool g_bCopyAmbientSounds;
extern bool g_bRotateFacing;
extern bool g_bKeepCliffVariations;

// One check box of the group: its option, control, text, default and layer
// bit (0: not a layer).
struct SGeneralSelectionOption {
  bool* option;
  int control;
  const char* text;
  bool defaultValue;
  std::uint32_t layer;
};
extern const SGeneralSelectionOption g_GeneralSelectionOptions[14];
// The layer bits of the ticked layer boxes.
std::uint32_t GeneralCopyLayers();

// Where the flip and rotate buttons (transform 0 to 3) and "More
// mirroring..." go: the paste tool's buffer and the mirroring sheet install
// their receivers (none: the buttons do nothing).
using PFNGENERALTRANSFORM = void (*)(CEditorView* view, int transform);
using PFNGENERALMIRRORING = void (*)(CEditorView* view);
void SetGeneralSelectionReceivers(PFNGENERALTRANSFORM transform, PFNGENERALMIRRORING mirroring);

// ---------------------------------------------------------------- cell bytes

// The editor map's general selection and cliff selection mask (cell count
// bytes; null when the map is not an editor map).
BYTE* GeneralSelectionBytes(CMap* map);
BYTE* CliffSelectionBytes(CMap* map);

// The cell brush: the terrain brush's slots, made the active brush while a
// cell selection tool paints.
CTerrainBrush& CellBrush();
// buffer null: the brush weights, indexed by cell.
void ClearCellWeights(CEditorView* view, BYTE* buffer);
void StampCellBrush(CEditorView* view, LONG x, LONG y, int size, BYTE* buffer, bool erase);
// The same footprint into a cell buffer of width x height (type: square 0,
// circle 1).
void StampCellFootprint(BYTE* cells, LONG width, LONG height, LONG x, LONG y, int size, int type, bool erase);
void DrawCellOverlay(CEditorView* view, const BYTE* buffer, bool selected);
bool HasGeneralSelection(CEditorView* view, const BYTE* buffer);

// The odd-aligned block holding cell (x, y) set (erase: cleared) unless it
// touches the outer ring of cells.
void MarkCellBlock(BYTE* cells, LONG width, LONG height, LONG x, LONG y, bool erase);
// Every cell but the outer ring selected (after a clear), and the inner
// cells inverted.
void SelectInnerCells(BYTE* cells, LONG width, LONG height);
void InvertInnerCells(BYTE* cells, LONG width, LONG height);

// The press of a cell-painting tool outside the cliff-level mode: a plain
// press clears the buffer first, Alt erases; false when (x, y) is off the
// map.
bool BeginCellStroke(CEditorView* view, int x, int y, std::uint32_t keyFlags, BYTE* buffer);

class CCellCliffLevelHandler final : public CCliffLevelHandler {
 public:
  void Begin(CEditorView* view, bool clear) override;
  void Mark(CEditorView* view, LONG x, LONG y, bool deselect) override;
};

class CGeneralSelectionTool final : public CEditTool {
 public:
  CGeneralSelectionTool() {
    flags = kGeneralSelectionToolFlags;
    commandId = kGeneralSelectionButton;
  }
  void ResetOptions() override;
  void InitPalette() override {}
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  void Activate(CEditorView* view, bool active) override;
  bool OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) override;
  bool OnMouseLeave(CEditorView* /*view*/) override { return true; }
  bool OnLButtonDownEx(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags,
                       bool doubleClick) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  std::int32_t OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  void GetStatusTextEx(CEditorView* view, const POINT* cursor, int x, int y) override;
  void SelectAll(CEditorView* view) override;
  void ClearSelection(CEditorView* view) override;
  void InvertSelection(CEditorView* view) override;

  CCellCliffLevelHandler cliffLevelHandler;
};
CGeneralSelectionTool& GeneralSelectionTool();

// The shared parts of the cell tools' slots.
bool CellOnMap(CEditorView* view, int x, int y);
void DrawCellToolOverlay(CEditorView* view, const POINT* cursor, int x, int y, const BYTE* selection,
                         bool cliffLevelMode, bool busy);
