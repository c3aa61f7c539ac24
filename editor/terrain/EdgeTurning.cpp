/*
 * Flips or re-chooses the diagonal bit of map squares and keeps both kinds of change undoable. The
 * tool opens a recording at the press, ToggleEdge adds a block for a square before flipping it,
 * and the release ends the recording. The automatic path works on an area: AutoTurnEdges has the
 * snapshot action store the old bits, then TurnMapEdges chooses new ones from the corner heights.
 * The tool borrows the view's brush weights as scratch marks for the colour update and clears them
 * afterwards.
 */
#include "editor/terrain/EdgeTurning.h"

#include <algorithm>
#include <cmath>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "world/map/Map.h"

namespace {

CEdgeTurnTool g_EdgeTurnTool;
CEdgeSnapshotAction g_EdgeSnapshotAction;

// Tests squares, not vertices: the last valid x is the width less one, so the far row and column
// of vertices count as off the map.
bool OnMap(CEditorView* view, int x, int y) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  return map != nullptr && x >= 0 && y >= 0 && x < map->m_iWidth && y < map->m_iHeight;
}

// Reaches one vertex beyond the square in x and y, so the square itself must lie on the map.
void MarkCorners(BrushWeightMap* weights, LONG x, LONG y) {
  if (weights == nullptr) return;
  weights->Set(x, y, 255);
  weights->Set(x + 1, y, 255);
  weights->Set(x + 1, y + 1, 255);
  weights->Set(x, y + 1, 255);
}

// Brush marks win when both flags are set. A null result makes the callers take every square of
// the area.
const BrushWeightMap* AreaMarks(CEditorView* view, std::uint32_t flags) {
  if ((flags & kAreaBrushMarks) != 0) return ViewBrushWeights(view);
  if ((flags & kAreaSelectionMarks) != 0) return ViewVertexSelection(view);
  return nullptr;
}

}  // namespace

CEdgeTurnTool& EdgeTurnTool() { return g_EdgeTurnTool; }
CEdgeSnapshotAction& EdgeSnapshotAction() { return g_EdgeSnapshotAction; }

void CEdgeTurnTool::Shutdown() {
  recording_.Forget();
  leftBusy = 0;
}

// The block is added before the bit changes, so a refusal leaves the square untouched. It also
// clears leftBusy, which keeps later moves of the stroke from flipping more squares.
bool CEdgeTurnTool::ToggleEdge(CEditorView* view, int x, int y) {
  auto* block = recording_.Add<SEdgeTurnBlock>();
  if (!recording_.CanChange()) {
    leftBusy = 0;
    return false;
  }
  // The block can be null although changing is allowed; the flip then goes ahead with nothing to
  // fill in.
  if (block != nullptr) *block = {static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(x)};
  CMap* map = view->GetMap();
  // XOR is its own inverse, so the block needs only the position, and crossing a square twice in
  // one stroke restores it.
  map->GetCell(x, y)->ucFlags ^= MAP_CELL_DIAGONAL;
  if (BrushWeightMap* weights = ViewBrushWeights(view)) {
    // Clearing first limits the colour update to this square's corners; clearing again afterwards
    // keeps the marks from being taken for a brush.
    ClearBrushWeights(view, false);
    MarkCorners(weights, x, y);
    UpdateVertexColorArea(view, kAreaBrushRect | kAreaBrushMarks, nullptr);
    ClearBrushWeights(view, false);
  }
  changed_ = true;
  return true;
}

bool CEdgeTurnTool::OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) {
  if (view == nullptr) return false;
  const bool onMap = OnMap(view, x, y);
  // A move without displacement must not flip, or it would turn back the square that the press has
  // just turned.
  if (leftBusy != 0 && inside && onMap && (dx != 0 || dy != 0) && (keyFlags & kEditKeyLeftButton) != 0) {
    if (!ToggleEdge(view, x, y)) return true;
    view->Render(true);
    return true;
  }
  if (leftBusy == 0 || inside || onMap) view->Render(true);
  return true;
}

bool CEdgeTurnTool::OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t /*keyFlags*/) {
  leftBusy = 1;
  changed_ = false;
  if (!OnMap(view, x, y)) {
    leftBusy = 0;
    return false;
  }
  if (!recording_.Begin(view->GetDocument(), this, kEdgeTurnActionName)) {
    leftBusy = 0;
    return false;
  }
  ToggleEdge(view, x, y);
  view->Render(true);
  return true;
}

void CEdgeTurnTool::OnLButtonUp(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/, bool /*inside*/) {
  // A refused block clears leftBusy in mid-stroke, so the recording is tested as well; otherwise
  // this release would leave it open.
  if (leftBusy == 0 && !recording_.IsOpen()) return;
  leftBusy = 0;
  if (changed_ && view != nullptr && view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
  recording_.End();
}

std::int32_t CEdgeTurnTool::OnRButtonDown(CEditorView* /*view*/, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                          bool /*inside*/) {
  if (leftBusy == 0) return kEditRightNotHandled;
  leftBusy = 0;
  recording_.Cancel();
  return kEditRightReleaseLeft;
}

bool CEdgeTurnTool::OnMouseLeave(CEditorView* view) {
  if (leftBusy == 0 && view != nullptr) view->Render(true);
  return false;
}

// Each order walks the outline back to its starting corner and then crosses the square, so one
// strip of six points draws all five lines. With the bit set, 0-1-2-3-0 is followed by 0-2;
// without it, 1-2-3-0-1 is followed by 1-3.
void EdgeStripCorners(bool diagonal, int out[6]) {
  static const int turned[6] = {0, 1, 2, 3, 0, 2};
  static const int plain[6] = {1, 2, 3, 0, 1, 3};
  const int* from = diagonal ? turned : plain;
  for (int i = 0; i < 6; ++i) out[i] = from[i];
}

void CEdgeTurnTool::GetStatusText(CEditorView* view, int x, int y) {
  if (x == -1 || !OnMap(view, x, y) || !view->IsEditable()) return;
  CMap* map = view->GetMap();
  const LONG cx[4] = {x, x + 1, x + 1, x};
  const LONG cy[4] = {y, y, y + 1, y + 1};
  const D3DCOLOR colour = MarkColourToArgb(BrushMarkColours().brushEdge) | 0xFF000000u;
  int order[6];
  EdgeStripCorners((map->GetCell(x, y)->ucFlags & MAP_CELL_DIAGONAL) != 0, order);
  SViewOverlayVertex strip[6];
  for (int i = 0; i < 6; ++i) {
    const int k = order[i];
    // The lines are lifted by 0.1 to stand clear of the ground, and map y becomes negative z.
    strip[i] = {static_cast<float>(cx[k]), map->GetVertex(cx[k], cy[k])->fHeight + 0.1f, -static_cast<float>(cy[k]),
                colour, 0xFF000000u};
  }
  DrawBrushLines(strip, 6, D3DPT_LINESTRIP);
}

// A replay comes in three phases that share the brush weights: begin clears them, each block flips
// its square and marks the corners, and end recolours what was marked and clears again. The same
// flip serves undo and redo.
bool CEdgeTurnTool::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int mode) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (IsBeginMode(mode)) {
    ClearBrushWeights(view, false);
    return true;
  }
  if (IsEndMode(mode)) {
    if (map == nullptr) return true;
    UpdateVertexColorArea(view, kAreaBrushMarks, nullptr);
    ClearBrushWeights(view, false);
    if (IsCancelMode(mode))
      view->RefreshCursorCell();
    else if (view->GetDocument() != nullptr)
      view->GetDocument()->RedrawViews(true);
    return true;
  }
  if (data == nullptr || map == nullptr) return false;
  const auto* block = static_cast<const SEdgeTurnBlock*>(data);
  if (block->x >= map->m_iWidth || block->y >= map->m_iHeight) return false;
  map->GetCell(block->x, block->y)->ucFlags ^= MAP_CELL_DIAGONAL;
  MarkCorners(ViewBrushWeights(view), block->x, block->y);
  return true;
}

// Must run before the bits change. It makes two passes over the area, one to count the squares and
// one to fill the block, and both must use the same test or the records would not fit the size
// asked for.
bool CEdgeSnapshotAction::Record(CEditorView* view, std::uint32_t flags, const SBrushRect* rect) {
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  if (!BrushOptions().autoTurnEdges || document == nullptr || !document->IsRecordingUndo()) return true;
  CMap* map = view->GetMap();
  SBrushRect area{};
  if (map == nullptr || !GetAreaRect(view, flags, rect, &area)) return true;
  const BrushWeightMap* marks = AreaMarks(view, flags);
  // Only the square's (x, y) corner is tested, while TurnMapEdges wants all four marked, so with
  // the same area and marks the snapshot may hold squares that are not turned.
  auto counted = [&](LONG x, LONG y) { return marks == nullptr || marks->At(x, y) != 0; };
  std::int32_t n = 0;
  for (LONG y = area.top; y <= area.bottom; ++y)
    for (LONG x = area.left; x <= area.right; ++x)
      if (counted(x, y)) ++n;
  void* data = nullptr;
  // One extra record is for the end mark: three counted squares take four records, 16 bytes.
  const std::int32_t size = static_cast<std::int32_t>(sizeof(SEdgeDiagonalRecord)) * (n + 1);
  if (!document->AddUndoData(this, size, &data, 0, (flags & kEdgeMayContinue) != 0)) return false;
  if (data == nullptr) return true;
  auto* record = static_cast<SEdgeDiagonalRecord*>(data);
  for (LONG y = area.top; y <= area.bottom; ++y)
    for (LONG x = area.left; x <= area.right; ++x) {
      if (!counted(x, y)) continue;
      // The bit shares a word with y, so y = 5 with the diagonal set is stored as 0x8005. This
      // needs y below 0x8000 and x below 0xFFFF, the end mark.
      const bool diagonal = (map->GetCell(x, y)->ucFlags & MAP_CELL_DIAGONAL) != 0;
      *record++ = {static_cast<std::uint16_t>(x),
                   static_cast<std::uint16_t>(static_cast<std::uint16_t>(y) | (diagonal ? kEdgeDiagonalBit : 0))};
    }
  record->x = kEdgeRecordEnd;
  record->y = 0;
  return true;
}

// Swaps the recorded and the live bits, so the same block serves the next replay in the other
// direction. A record 0x8005 over a clear square sets the square's bit and becomes 0x0005.
bool CEdgeSnapshotAction::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int mode) {
  if (!IsBlockMode(mode)) return true;
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (data == nullptr || map == nullptr) return false;
  for (auto* record = static_cast<SEdgeDiagonalRecord*>(data); record->x != kEdgeRecordEnd; ++record) {
    const LONG x = record->x, y = record->y & 0x7FFF;
    if (x >= map->m_iWidth || y >= map->m_iHeight) return false;
    BYTE& cell = map->GetCell(x, y)->ucFlags;
    const bool recorded = (record->y & kEdgeDiagonalBit) != 0;
    const bool live = (cell & MAP_CELL_DIAGONAL) != 0;
    if (recorded && !live) cell |= MAP_CELL_DIAGONAL;
    if (!recorded && live) cell &= static_cast<BYTE>(~MAP_CELL_DIAGONAL);
    // The record now holds the state it replaced (which may be the same).
    record->y = static_cast<std::uint16_t>((record->y & ~kEdgeDiagonalBit) | (live ? kEdgeDiagonalBit : 0));
  }
  return true;
}

bool AutoTurnEdges(CEditorView* view, std::uint32_t flags, const SBrushRect* rect) {
  if (!BrushOptions().autoTurnEdges) return true;
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (map == nullptr) return true;
  CEditorDocument* document = view->GetDocument();
  // The snapshot has to precede the turning, and a refusal leaves the edges as they are. Callers
  // that have already recorded the diagonals pass kEdgeNoRecord.
  if ((flags & kEdgeNoRecord) == 0 && document != nullptr && document->IsRecordingUndo() &&
      !EdgeSnapshotAction().Record(view, flags, rect))
    return false;
  SBrushRect area{};
  if (!GetAreaRect(view, flags, rect, &area)) return true;
  const BrushWeightMap* marks = AreaMarks(view, flags);
  // The marks are passed as a plain array, which TurnMapEdges indexes with map width + 1 entries
  // to a row.
  TurnMapEdges(*map, area, marks != nullptr ? marks->Data() : nullptr);
  return true;
}

void TurnMapEdges(CMap& map, const SBrushRect& squares, const BYTE* vertexMask) {
  if (map.m_pVertices == nullptr || map.m_pCells == nullptr) return;
  // Each square on its own: its split follows its own four corners, by the
  // rule of CMap::ChooseDiagonals for a one-square rectangle.
  const LONG left = std::max<LONG>(squares.left, 0);
  const LONG top = std::max<LONG>(squares.top, 0);
  const LONG right = std::min<LONG>(squares.right, map.m_iWidth - 1);
  const LONG bottom = std::min<LONG>(squares.bottom, map.m_iHeight - 1);
  // There is one more vertex than squares in a row. The corners below are therefore 0 (x, y), 1 (x
  // + 1, y), 2 (x, y + 1) and 3 (x + 1, y + 1), with 2 and 3 the other way round than in
  // EdgeStripCorners.
  const LONG row = map.m_iWidth + 1;
  for (LONG y = top; y <= bottom; ++y)
    for (LONG x = left; x <= right; ++x) {
      SMapCellRecord* cell = map.GetCell(x, y);
      if ((cell->ucFlags & MAP_CELL_FIXED_DIAGONAL) != 0) continue;
      const LONG v = x + y * row;
      if (vertexMask != nullptr &&
          (vertexMask[v] == 0 || vertexMask[v + 1] == 0 || vertexMask[v + row] == 0 || vertexMask[v + row + 1] == 0))
        continue;
      const SMapVertex* corner = map.m_pVertices + v;
      const float h0 = corner[0].fHeight, h1 = corner[1].fHeight, h2 = corner[row].fHeight, h3 = corner[row + 1].fHeight;
      // The corner of the largest magnitude (the last of equals), p, and the
      // one across from it, o, held as values so that no array is indexed.
      bool outer = true;
      float hp = h0, ho = h3, fp = std::fabs(h0);
      const float f1 = std::fabs(h1), f2 = std::fabs(h2), f3 = std::fabs(h3);
      if (f1 >= fp) hp = h1, ho = h2, fp = f1, outer = false;
      if (f2 >= fp) hp = h2, ho = h1, fp = f2, outer = false;
      if (f3 >= fp) hp = h3, ho = h0, outer = true;
      // The two other corners: 1 and 2 beside an outer corner (0 or 3),
      // else 0 and 3.
      const float ha = outer ? h1 : h0, hb = outer ? h2 : h3;
      // A ridge needs a peak above zero whose opposite corner rises more than a quarter of the way
      // from each side corner to the peak. With h0 = 10 and h1 = h2 = 0 the limit is 2.5: h3 = 8
      // makes a ridge, h3 = 2 does not.
      const bool ridge = hp > 0.0f && ho > ha + (hp - ha) * 0.25f && ho > hb + (hp - hb) * 0.25f;
      // A set bit joins corners 0 and 3, a clear one 1 and 2. A ridge is split along its crest;
      // otherwise the split joins the two side corners, leaving the peak or pit in a triangle of
      // its own. Level ground always ends with the bit clear, since corner 3 wins the ties and no
      // ridge is found.
      const bool diagonal = ridge ? outer : !outer;
      cell->ucFlags =
          static_cast<BYTE>(diagonal ? cell->ucFlags | MAP_CELL_DIAGONAL : cell->ucFlags & ~MAP_CELL_DIAGONAL);
    }
}
