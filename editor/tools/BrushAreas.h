// What every brush-driven tool shares around the weight map: the weight
// map and vertex selection of the shown map, the brush rectangle, counting
// marked vertices, refreshing the terrain after a change, the list of
// coloured cell quads the terrain renderer draws, and the walk over the
// visible cells.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "editor/shell/EditorView.h"
#include "editor/tools/BrushWeights.h"
#include "engine/world/TerrainRenderer.h"

class CEditorView;
class CVisibleArea;

// The brush weights and the vertex selection of the view's map, sized to
// it (made again, zeroed, when the view shows another map or size); null
// without a map.
BrushWeightMap* ViewBrushWeights(CEditorView* view);
BrushWeightMap* ViewVertexSelection(CEditorView* view);
// Lets both go (the document closes).
void ReleaseViewBrushWeights();

// Flags of the area helpers.
inline constexpr std::uint32_t kAreaBrushRect = 0x1;
inline constexpr std::uint32_t kAreaBrushMarks = 0x2;
inline constexpr std::uint32_t kAreaSelectionMarks = 0x4;
// The caller has just recalculated the area's cells (UpdateTerrainArea
// skips its own recalculation).
inline constexpr std::uint32_t kAreaCellsRecalculated = 0x20;

// Zeroes what the brushes wrote since the last clear (all: the whole map).
void ClearBrushWeights(CEditorView* view, bool all);
// The view's visible cells widened by margin + 1 (margin 0: 40), clamped
// to the map's cells; false without a map.
bool GetBrushRect(CEditorView* view, SBrushRect* rect, int margin);
// The cells of an area helper: the given rectangle, the brush rectangle
// (kAreaBrushRect) or the whole map; clamped to the cells, false when
// nothing is left.
bool GetAreaRect(CEditorView* view, std::uint32_t flags, const SBrushRect* rect, SBrushRect* out);
// The vertices with a non-zero byte in the area.
int CountBrushWeights(CEditorView* view, std::uint32_t flags, const SBrushRect* rect);
void RecalcCellsArea(CEditorView* view, std::uint32_t flags, const SBrushRect* rect);
void UpdateVertexColorArea(CEditorView* view, std::uint32_t flags, const SBrushRect* rect);
// Cells recalculated (unless kAreaCellsRecalculated), the diagonals turned
// (unless a replay runs), the vertex colours refreshed; false when the
// diagonals' undo block was refused.
bool UpdateTerrainArea(CEditorView* view, std::uint32_t flags, const SBrushRect* rect);

// The quads the overlays hand to the terrain renderer (the view's shared
// list of cell marks).
std::vector<STerrainCellEntry>& CellOverlayList();
void AppendOverlayQuad(LONG x, LONG y, D3DCOLOR c0, D3DCOLOR c1, D3DCOLOR c2, D3DCOLOR c3);
void AppendOverlayQuad(LONG x, LONG y, D3DCOLOR colour);
// Hands the list to the view's terrain renderer and empties it.
void SubmitOverlay(CEditorView* view, bool keepDepthTest);
void ResetOverlay();

// The visible cells as rows of spans.
struct SGridSpanSet {
  LONG firstRow = 0;
  std::vector<std::pair<LONG, LONG>> spans;  // first and last column of each row
  DWORD cellCount = 0;
};
// From the renderer's visible area, or the view's visible rectangle.
SGridSpanSet VisibleSpans(CEditorView* view);
SGridSpanSet SpansOfRect(const SBrushRect& cells);

class GridRectIterator {
 public:
  void Init(const SGridSpanSet* set);
  void Next();
  bool IsDone() const { return set_ == nullptr || index_ >= set_->cellCount; }
  LONG Column() const { return column_; }
  LONG Row() const { return row_; }

 private:
  const SGridSpanSet* set_ = nullptr;
  DWORD index_ = 0;
  LONG column_ = 0;
  LONG row_ = 0;
};

// The overlay colours of the marks (settings colours 0x00BBGGRR).
struct SBrushMarkColours {
  std::uint32_t brushVertex = 0x000000FF;
  std::uint32_t brushSquare = 0x0000FFFF;
  std::uint32_t brushEdge = 0x0000FF00;
  std::uint32_t selection = 0x00FF8000;
};
SBrushMarkColours& BrushMarkColours();
// A settings colour with red and blue swapped, alpha 0.
D3DCOLOR MarkColourToArgb(std::uint32_t colour);

// The weights (null: the brush weights) as translucent quads over the
// visible cells in square and edge mode; in vertex mode the view's vertex
// marks.
void DrawWeightOverlay(CEditorView* view, bool solid, const BrushWeightMap* weights, DWORD mode);
void DrawSelectionOverlay(CEditorView* view, bool solid);
// The quads of the weights over the visible cells left in CellOverlayList.
void BuildWeightOverlay(CEditorView* view, bool solid, const BrushWeightMap* weights, D3DCOLOR rgb);
// The quad colours of one cell from its corner bytes; false when no corner
// holds 2 or more.
bool WeightQuadColours(D3DCOLOR rgb, bool solid, const BYTE corners[4], D3DCOLOR out[4]);
// The view's edit mode (its mode word's mode bits).
DWORD ViewEditMode(CEditorView* view);

// Lines straight through the view's device: stages 0 and 1 unbound,
// lighting off, 20-byte vertices of position, diffuse and specular; a line
// list goes in batches of at most 512 lines. Lighting is on again after.
inline constexpr unsigned kBrushLineBatch = 512;
void DrawBrushLines(const SViewOverlayVertex* vertices, unsigned count, D3DPRIMITIVETYPE type);
