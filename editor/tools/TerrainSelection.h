// The terrain selection: a weight byte per vertex of the shown map (0 not
// selected, 255 fully, between them the brush's soft edge) that the height
// and vertex colour tools work on. Painted with the height page's brush,
// chosen by cliff level, selected whole, inverted and cleared, every change
// undoable.
#pragma once

#include <cstdint>

#include "editor/tools/CliffLevelSelection.h"
#include "editor/tools/EditAction.h"
#include "editor/tools/UndoRecording.h"

#include "editor/tools/BrushWeights.h"

inline constexpr std::uint32_t kTerrainSelectToolFlags = 0x377051;
inline constexpr int kTerrainCliffLevelCheck = 222;
// The height page's "General settings" group, which holds the box.
inline constexpr int kTerrainSettingsGroup = 22;
inline constexpr char kTerrainSelectAllName[] = "Terrain select all";
inline constexpr char kTerrainInvertName[] = "Terrain invert selection";
inline constexpr char kTerrainClearName[] = "Terrain clear selection";
inline constexpr char kTerrainCliffLevelName[] = "Terrain cliff level selection";

// One record of the selection's undo block; a record whose x is -1 ends the
// list.
#pragma pack(push, 1)
struct STerrainSelectionRecord {
  std::int16_t x;
  std::int16_t y;
  std::uint8_t weight;
  std::uint8_t unused;
};
#pragma pack(pop)
static_assert(sizeof(STerrainSelectionRecord) == 6, "a selection record is 6 bytes");
inline constexpr std::int16_t kTerrainSelectionEnd = -1;

// One stroke step's records over a vertex area: the vertices with a brush
// mark and, with replace, those with a weight. Count gives their number;
// Record writes them (at most count, then the terminator, when a block is
// given) and with replace clears their weights.
int CountSelectionStep(const BrushWeightMap& weights, const BrushWeightMap& selection, const SBrushRect& area,
                       bool replace);
void RecordSelectionStep(const BrushWeightMap& weights, BrushWeightMap& selection, const SBrushRect& area, bool replace,
                         STerrainSelectionRecord* block, int count);

// The "Cliff level select mode" box of the height page.
extern bool g_bTerrainCliffLevelSelect;

// The terrain selection of the view's map (null without a map).
BrushWeightMap* TerrainSelection(CEditorView* view);

class CTerrainCliffLevelHandler final : public CCliffLevelHandler {
 public:
  void Begin(CEditorView* view, bool clear) override;
  void Mark(CEditorView* view, LONG x, LONG y, bool deselect) override;

 private:
  // The recording was refused: the region changes nothing.
  bool refused_ = false;
};

class CTerrainSelectTool final : public CEditTool {
 public:
  CTerrainSelectTool() { flags = kTerrainSelectToolFlags; }

  void ResetOptions() override;
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void Activate(CEditorView* view, bool active) override;
  bool OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) override;
  bool OnMouseLeave(CEditorView* view) override;
  bool OnLButtonDownEx(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags,
                       bool doubleClick) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  std::int32_t OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  void GetStatusTextEx(CEditorView* view, const POINT* cursor, int x, int y) override;
  void SelectAll(CEditorView* view) override;
  void ClearSelection(CEditorView* view) override;
  void InvertSelection(CEditorView* view) override;

  // The left press (also for the height page's selection tool): *taken is
  // true unless the cliff-level mode runs; true when the view captures.
  bool BeginStroke(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags, bool* taken);
  void DrawHover(CEditorView* view, const POINT* point, int x, int y);
  // Records every vertex's weight as one action under the name; false when
  // the action was refused (the caller then changes nothing).
  bool RecordAll(CEditorView* view, const char* name);
  // One stroke step at vertex (x, y).
  void Paint(CEditorView* view, int x, int y, bool replace, bool erase);

  CTerrainCliffLevelHandler& CliffLevelHandler() { return handler_; }
  bool StrokeOpen() const { return recording_.IsOpen(); }

 private:
  void EndStroke();

  CTerrainCliffLevelHandler handler_;
  UndoRecording recording_;
};
CTerrainSelectTool& TerrainSelectTool();
