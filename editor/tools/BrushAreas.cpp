/*
 * Turns flags, rectangles and per-vertex byte maps into work on the shown map: recalculating
 * cells, counting marks and drawing coloured quads. One static pair of byte maps serves whichever
 * map was asked for last, and MarksFor resizes the pair when the map or its size changes. For
 * drawing, VisibleSpans yields rows of columns, GridRectIterator walks them, WeightQuadColours
 * colours each cell, and the quads collect in one shared list until SubmitOverlay draws and
 * empties it. A build must therefore be followed by its submit before another overlay resets the
 * list.
 */
#include "editor/tools/BrushAreas.h"

#include <algorithm>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/terrain/EdgeTurning.h"
#include "engine/device/W3Device.h"
#include "engine/world/WorldRenderer.h"
#include "world/map/Map.h"
#include "world/map/VisibleArea.h"

namespace {

struct SShownMapMarks {
  const CMap* map = nullptr;
  BrushWeightMap weights;
  BrushWeightMap selection;
};

SShownMapMarks& Marks() {
  static SShownMapMarks marks;
  return marks;
}

// The result points into the one static pair, so asking for a view with a different map replaces
// the marks of the map before.
SShownMapMarks* MarksFor(CEditorView* view) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (map == nullptr || map->m_iWidth <= 0 || map->m_iHeight <= 0) return nullptr;
  SShownMapMarks& marks = Marks();
  // The size is compared as well as the pointer, because the same map object may change its
  // dimensions in place.
  if (marks.map != map || marks.weights.Width() != map->m_iWidth || marks.weights.Height() != map->m_iHeight) {
    marks.map = map;
    marks.weights.Resize(map->m_iWidth, map->m_iHeight);
    marks.selection.Resize(map->m_iWidth, map->m_iHeight);
  }
  return &marks;
}

// Brush marks win when both flags are set, unlike CountBrushWeights, which then counts the
// vertices of either map. Null means that the area is not masked.
const BYTE* AreaMask(SShownMapMarks* marks, std::uint32_t flags) {
  if ((flags & kAreaBrushMarks) != 0) return marks->weights.Data();
  if ((flags & kAreaSelectionMarks) != 0) return marks->selection.Data();
  return nullptr;
}

}  // namespace

// The view and its map must exist; the callers here establish that through MarksFor first. A given
// rectangle takes precedence over kAreaBrushRect. The bounds are inclusive cells, so a map 64 wide
// ends at column 63.
bool GetAreaRect(CEditorView* view, std::uint32_t flags, const SBrushRect* rect, SBrushRect* out) {
  CMap* map = view->GetMap();
  if (rect != nullptr)
    *out = *rect;
  else if ((flags & kAreaBrushRect) != 0)
    GetBrushRect(view, out, 0);
  else
    *out = {0, 0, map->m_iWidth - 1, map->m_iHeight - 1};
  return ClampBrushRect(out, map->m_iWidth - 1, map->m_iHeight - 1);
}

BrushWeightMap* ViewBrushWeights(CEditorView* view) {
  SShownMapMarks* marks = MarksFor(view);
  return marks != nullptr ? &marks->weights : nullptr;
}

BrushWeightMap* ViewVertexSelection(CEditorView* view) {
  SShownMapMarks* marks = MarksFor(view);
  return marks != nullptr ? &marks->selection : nullptr;
}

void ReleaseViewBrushWeights() {
  SShownMapMarks& marks = Marks();
  // A null map matches no real one, so the next MarksFor call sizes both maps again.
  marks.map = nullptr;
  marks.weights.Resize(0, 0);
  marks.selection.Resize(0, 0);
}

DWORD ViewEditMode(CEditorView* view) {
  return view != nullptr ? (view->Settings().modeWord & kViewEditModeMask) : kViewSquareMode;
}

void ClearBrushWeights(CEditorView* view, bool all) {
  if (BrushWeightMap* weights = ViewBrushWeights(view)) weights->Clear(all);
}

bool GetBrushRect(CEditorView* view, SBrushRect* rect, int margin) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (map == nullptr || rect == nullptr) return false;
  // With margin 0, m is 41: visible columns 50 to 80 become 9 to 121 before clamping.
  const LONG m = (margin == 0 ? 40 : margin) + 1;
  const LONG* v = view->VisibleRange();
  *rect = {v[0] - m, v[1] - m, v[2] + m, v[3] + m};
  return ClampBrushRect(rect, map->m_iWidth - 1, map->m_iHeight - 1);
}

int CountBrushWeights(CEditorView* view, std::uint32_t flags, const SBrushRect* rect) {
  SShownMapMarks* marks = MarksFor(view);
  if (marks == nullptr) return 0;
  CMap* map = view->GetMap();
  // The bounds here are vertices, one more than the cells in each direction: 64 cells have the
  // vertices 0 to 64.
  SBrushRect r{0, 0, map->m_iWidth, map->m_iHeight};
  if (rect != nullptr) {
    r = *rect;
  } else if ((flags & kAreaBrushRect) != 0) {
    GetBrushRect(view, &r, 0);
    // The brush rectangle comes back in cells; one more column and row takes in the far corners of
    // its last cells. A rectangle from the caller is taken as vertices already and is not widened.
    ++r.right;
    ++r.bottom;
  }
  if (!ClampBrushRect(&r, map->m_iWidth, map->m_iHeight)) return 0;
  // Without a mark flag the brush weights are counted. With both flags a vertex marked in both
  // maps still counts once.
  const bool useWeights = (flags & kAreaBrushMarks) != 0 || (flags & kAreaSelectionMarks) == 0;
  const bool useSelection = (flags & kAreaSelectionMarks) != 0;
  int count = 0;
  for (LONG y = r.top; y <= r.bottom; ++y)
    for (LONG x = r.left; x <= r.right; ++x)
      if ((useWeights && marks->weights.At(x, y) != 0) || (useSelection && marks->selection.At(x, y) != 0)) ++count;
  return count;
}

void RecalcCellsArea(CEditorView* view, std::uint32_t flags, const SBrushRect* rect) {
  SShownMapMarks* marks = MarksFor(view);
  SBrushRect r{};
  // The marks are tested first because GetAreaRect uses the view and its map without checking
  // them.
  if (marks == nullptr || !GetAreaRect(view, flags, rect, &r)) return;
  const SMapCellRect cells{r.left, r.top, r.right, r.bottom};
  view->GetMap()->RecalcCells(&cells, AreaMask(marks, flags));
}

void UpdateVertexColorArea(CEditorView* view, std::uint32_t flags, const SBrushRect* rect) {
  SShownMapMarks* marks = MarksFor(view);
  SBrushRect r{};
  if (marks == nullptr || !GetAreaRect(view, flags, rect, &r)) return;
  const SMapCellRect cells{r.left, r.top, r.right, r.bottom};
  view->GetMap()->UpdateVertexColors(&cells, AreaMask(marks, flags));
}

// Having no map counts as success. On a refusal the cells are already recalculated, but the vertex
// colours are not refreshed.
bool UpdateTerrainArea(CEditorView* view, std::uint32_t flags, const SBrushRect* rect) {
  if (view == nullptr || view->GetMap() == nullptr) return true;
  if ((flags & kAreaCellsRecalculated) == 0) RecalcCellsArea(view, flags, rect);
  CEditorDocument* document = view->GetDocument();
  // Turning diagonals needs an undo block of its own, so it is left out while undo or redo replays
  // recorded changes.
  const bool replaying = document != nullptr && (document->stateFlags & (kDocUndoing | kDocRedoing)) != 0;
  if (!replaying && !AutoTurnEdges(view, flags, rect)) return false;
  UpdateVertexColorArea(view, flags, rect);
  return true;
}

std::vector<STerrainCellEntry>& CellOverlayList() { return ViewCellMarks(); }

// Coordinates are narrowed to 16 bits, so they must be from 0 to 65535; -1 would become 65535.
void AppendOverlayQuad(LONG x, LONG y, D3DCOLOR c0, D3DCOLOR c1, D3DCOLOR c2, D3DCOLOR c3) {
  CellOverlayList().push_back({static_cast<WORD>(x), static_cast<WORD>(y), {c0, c1, c2, c3}});
}

void AppendOverlayQuad(LONG x, LONG y, D3DCOLOR colour) { AppendOverlayQuad(x, y, colour, colour, colour, colour); }

void SubmitOverlay(CEditorView* view, bool keepDepthTest) {
  std::vector<STerrainCellEntry>& list = CellOverlayList();
  CWorldRenderer* renderer = view != nullptr ? view->GetRenderer() : nullptr;
  if (!list.empty() && renderer != nullptr && renderer->GetTerrain() != nullptr)
    renderer->GetTerrain()->DrawCellList(list, keepDepthTest);
  // The list is emptied even when there was no terrain to draw it, so old quads don't show up in a
  // later overlay.
  list.clear();
}

void ResetOverlay() { CellOverlayList().clear(); }

// Each row gets a span even if it is empty, since a row is found by its distance from firstRow.
// Columns 3 to 5 over two rows give a cellCount of 6.
SGridSpanSet SpansOfRect(const SBrushRect& cells) {
  SGridSpanSet set;
  set.firstRow = cells.top;
  for (LONG y = cells.top; y <= cells.bottom; ++y) {
    set.spans.emplace_back(cells.left, cells.right);
    if (cells.right >= cells.left) set.cellCount += static_cast<DWORD>(cells.right - cells.left + 1);
  }
  return set;
}

SGridSpanSet VisibleSpans(CEditorView* view) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (map == nullptr) return {};
  const CWorldRenderer* renderer = view->GetRenderer();
  const CTerrainRenderer* terrain = renderer != nullptr ? renderer->GetTerrain() : nullptr;
  const CVisibleArea* area = terrain != nullptr ? terrain->GetVisibleArea() : nullptr;
  // The renderer's area is used when it belongs to this map and holds cells; otherwise the view's
  // visible rectangle stands in.
  if (area != nullptr && area->pMap == map && area->dwCellTotal != 0) {
    SGridSpanSet set;
    set.firstRow = area->iFirstRow;
    for (LONG row = area->iFirstRow; row <= area->iLastRow && row - area->iFirstRow < kVisibleAreaMaxRows; ++row) {
      const LONG* span = area->aiSpans[row - area->iFirstRow];
      // A span beyond the map turns out inverted: 70 to 80 on a map 64 wide becomes 70 to 63,
      // which counts as 0 cells but keeps its place in the row order.
      const LONG first = std::max<LONG>(span[0], 0), last = std::min<LONG>(span[1], map->m_iWidth - 1);
      set.spans.emplace_back(first, last);
      set.cellCount += static_cast<DWORD>(std::max<LONG>(last - first + 1, 0));
    }
    // Rows past the map's are cut off: the walk stays on the cells.
    while (!set.spans.empty() && set.firstRow + static_cast<LONG>(set.spans.size()) > map->m_iHeight) {
      const auto& s = set.spans.back();
      // cellCount must shrink with the spans, because the iterator stops by that count and not by
      // the number of rows.
      set.cellCount -= static_cast<DWORD>(std::max<LONG>(s.second - s.first + 1, 0));
      set.spans.pop_back();
    }
    return set;
  }
  const LONG* v = view->VisibleRange();
  SBrushRect cells{v[0], v[1], v[2], v[3]};
  if (!ClampBrushRect(&cells, map->m_iWidth - 1, map->m_iHeight - 1)) return {};
  return SpansOfRect(cells);
}

// The set is kept by pointer and must outlive the walk unchanged. Its cellCount must equal the
// cells in its spans, or the walk would index past the last row.
void GridRectIterator::Init(const SGridSpanSet* set) {
  set_ = set;
  index_ = 0;
  row_ = set != nullptr ? set->firstRow : 0;
  column_ = set != nullptr && !set->spans.empty() ? set->spans.front().first : 0;
  // Rows without a cell are passed over.
  while (set_ != nullptr && !IsDone() && column_ > set_->spans[static_cast<std::size_t>(row_ - set_->firstRow)].second) {
    // This ends inside the spans: a cellCount above zero means that some later row has a cell.
    ++row_;
    column_ = set_->spans[static_cast<std::size_t>(row_ - set_->firstRow)].first;
  }
}

void GridRectIterator::Next() {
  if (IsDone()) return;
  ++index_;
  // After the last cell there may be no further row, so the search below must not start. With
  // spans 3-4, 7-6 and 2-2 the walk gives columns 3 and 4, passes over the inverted row, gives 2
  // and stops at index 3.
  if (IsDone()) return;
  const auto row = [&](LONG r) { return set_->spans[static_cast<std::size_t>(r - set_->firstRow)]; };
  if (column_ < row(row_).second) {
    ++column_;
    return;
  }
  do {
    ++row_;
    column_ = row(row_).first;
  } while (column_ > row(row_).second);
}

SBrushMarkColours& BrushMarkColours() {
  static SBrushMarkColours colours;
  return colours;
}

// For example 0x00FF8000 becomes 0x000080FF. WeightQuadColours puts in the alpha later.
D3DCOLOR MarkColourToArgb(std::uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

bool WeightQuadColours(D3DCOLOR rgb, bool solid, const BYTE corners[4], D3DCOLOR out[4]) {
  // Alpha is half the weight, so corners of 0 or 1 would be fully transparent; out is left
  // unwritten then.
  if (corners[0] < 2 && corners[1] < 2 && corners[2] < 2 && corners[3] < 2) return false;
  rgb &= 0x00FFFFFFu;
  // A solid cell with four corners at 255 gets alpha 0x9F instead of the 0x7F that halving gives,
  // so fully covered cells stand out from the edge.
  const bool full = solid && corners[0] == 255 && corners[1] == 255 && corners[2] == 255 && corners[3] == 255;
  for (int k = 0; k < 4; ++k)
    out[k] = full ? (rgb | 0x9F000000u) : (rgb | (static_cast<D3DCOLOR>(corners[k] >> 1) << 24));
  return true;
}

void DrawWeightOverlay(CEditorView* view, bool solid, const BrushWeightMap* given, DWORD mode) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (map == nullptr) return;
  const SBrushMarkColours& colours = BrushMarkColours();
  // Passing a map also selects the selection colour, whatever that map holds.
  const BrushWeightMap* weights = given != nullptr ? given : ViewBrushWeights(view);
  if (weights == nullptr || weights->Empty()) return;
  if ((mode & kViewEditModeMask) == kViewVertexMode) {
    const std::uint32_t c = given != nullptr ? colours.selection : colours.brushVertex;
    view->DrawVertexGrid(MarkColourToArgb(c), true, weights->Data());
    return;
  }
  const std::uint32_t c =
      given != nullptr ? colours.selection
                       : ((mode & kViewEditModeMask) == kViewEdgeMode ? colours.brushEdge : colours.brushSquare);
  BuildWeightOverlay(view, solid, weights, MarkColourToArgb(c));
  SubmitOverlay(view, true);
}

void BuildWeightOverlay(CEditorView* view, bool solid, const BrushWeightMap* weights, D3DCOLOR rgb) {
  // Resetting before the checks leaves the list empty on an early return too.
  ResetOverlay();
  if (view == nullptr || view->GetMap() == nullptr || weights == nullptr || weights->Empty()) return;
  const SGridSpanSet set = VisibleSpans(view);
  GridRectIterator it;
  for (it.Init(&set); !it.IsDone(); it.Next()) {
    const LONG x = it.Column(), y = it.Row();
    // The corners run around the cell from (x, y), in the order the quad's colours are appended.
    // The last cell of a row reads one column past itself.
    const BYTE corners[4] = {weights->At(x, y), weights->At(x + 1, y), weights->At(x + 1, y + 1), weights->At(x, y + 1)};
    D3DCOLOR quad[4];
    if (WeightQuadColours(rgb, solid, corners, quad)) AppendOverlayQuad(x, y, quad[0], quad[1], quad[2], quad[3]);
  }
}

void DrawSelectionOverlay(CEditorView* view, bool solid) {
  DrawWeightOverlay(view, solid, ViewVertexSelection(view), ViewEditMode(view));
}

void DrawBrushLines(const SViewOverlayVertex* vertices, unsigned count, D3DPRIMITIVETYPE type) {
  CW3Device* device = CEditorView::Device();
  if (device == nullptr || count < 2) return;
  device->SetTexture(0, nullptr, 0);
  device->SetTexture(1, nullptr, 0);
  device->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  device->SetFvfNoShader(kViewOverlayFvf);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  device->SetTransformCached(D3DTS_WORLD, &identity);
  if (type == D3DPT_LINELIST) {
    // Each round advances 1024 vertices: 1500 vertices make batches of 512 and 238 lines. An odd
    // last vertex is dropped.
    for (unsigned first = 0; first + 1 < count; first += 2 * kBrushLineBatch) {
      const unsigned lines = std::min<unsigned>((count - first) / 2, kBrushLineBatch);
      device->CommitRenderStates();
      device->DrawPrimitiveUP(D3DPT_LINELIST, lines, vertices + first, sizeof(SViewOverlayVertex));
    }
  } else {
    device->CommitRenderStates();
    // The count fits a line strip, where 5 points make 4 lines.
    device->DrawPrimitiveUP(type, count - 1, vertices, sizeof(SViewOverlayVertex));
  }
  // Lighting is switched on whatever it was before; the unbound textures, the vertex format and
  // the identity world transform stay set for the next drawing.
  device->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  device->CommitRenderStates();
}
