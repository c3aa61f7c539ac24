/*
 * Raises or lowers the selected vertices as the mouse is dragged up or down, and hands other
 * presses to an installed selection stroke. BeginDrag decides which: on a fully selected place
 * without Ctrl or Alt it records heights and diagonals and sets leftBusy; elsewhere it calls the
 * stroke and keeps in forwarding_ whether the press was taken. Moves and the release then follow
 * these two flags, forwarding_ first. Selecting works only after SetTerrainSelectStroke has
 * installed a stroke.
 */
#include "editor/terrain/HeightDrag.h"

#include <algorithm>
#include <cstring>

#include "editor/data/EditorMap.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/terrain/EdgeTurning.h"
#include "editor/terrain/Heightmap.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/TerrainSelection.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"

namespace {

CHeightSelectionTool g_HeightSelectionTool;
// Null until a stroke is installed, so each use tests it first. The pointer is not owned here, and
// the stroke must outlive its use.
ITerrainSelectStroke* g_pSelectStroke = nullptr;

CMap* DragMap(CEditorView* view) { return view != nullptr ? view->GetMap() : nullptr; }

// The far edge is included because heights belong to vertices, which number one more than the
// squares in each direction.
bool DragCellOnMap(CEditorView* view, int x, int y) {
  CMap* map = DragMap(view);
  return map != nullptr && x >= 0 && y >= 0 && x <= map->m_iWidth && y <= map->m_iHeight;
}

void ShowDragCursor() { SetCursor(LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kHeightDragCursor))); }

// The terrain selection tool behind the stroke interface.
class CTerrainSelectToolStroke final : public ITerrainSelectStroke {
 public:
  CEditTool& Tool() override { return TerrainSelectTool(); }
  bool BeginStroke(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags, bool /*doubleClick*/,
                   bool* taken) override {
    return TerrainSelectTool().BeginStroke(view, point, x, y, keyFlags, taken);
  }
  void DrawHover(CEditorView* view, const POINT* point, int x, int y) override {
    TerrainSelectTool().DrawHover(view, point, x, y);
  }
};

}  // namespace

// Built at the first call and kept until the program ends, so its address may be installed as the
// stroke. Calling this does not install it.
ITerrainSelectStroke& TerrainSelectToolStroke() {
  static CTerrainSelectToolStroke stroke;
  return stroke;
}

void SetTerrainSelectStroke(ITerrainSelectStroke* stroke) { g_pSelectStroke = stroke; }
ITerrainSelectStroke* TerrainSelectStroke() { return g_pSelectStroke; }
CHeightSelectionTool& HeightSelectionTool() { return g_HeightSelectionTool; }

// In vertex mode one vertex decides, otherwise all four corners of the square. Only the full
// weight 255 counts, so a soft selection edge at 254 cannot be grabbed, though its vertices move
// with a drag begun elsewhere.
bool CHeightSelectionTool::IsFullySelectedCell(CEditorView* view, int x, int y) {
  CMap* map = DragMap(view);
  const BrushWeightMap* selection = ViewVertexSelection(view);
  if (map == nullptr || selection == nullptr || x < 0 || y < 0) return false;
  if (ViewEditMode(view) == kBrushVertexMode)
    return x <= map->m_iWidth && y <= map->m_iHeight && selection->At(x, y) == 255;
  if (x >= map->m_iWidth || y >= map->m_iHeight) return false;
  return selection->At(x, y) == 255 && selection->At(x + 1, y) == 255 && selection->At(x, y + 1) == 255 &&
         selection->At(x + 1, y + 1) == 255;
}

// Also decides in BeginDrag whether a press drags. With Ctrl or Alt held it declines, so such a
// press goes to the selection stroke even over selected ground.
bool CHeightSelectionTool::SetDragCursorIfSelected(CEditorView* view, int x, int y, std::uint32_t keyFlags) {
  if ((keyFlags & (kEditKeyCtrl | kEditKeyAlt)) != 0 || !IsFullySelectedCell(view, x, y)) return false;
  ShowDragCursor();
  return true;
}

void CHeightSelectionTool::Shutdown() {
  recording_.Forget();
  leftBusy = 0;
  forwarding_ = false;
}

bool CHeightSelectionTool::OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view,
                                     LRESULT* result) {
  return g_pSelectStroke != nullptr && g_pSelectStroke->Tool().OnCommand(message, wParam, lParam, view, result);
}

// Replays heights only; the diagonals recorded by BeginDrag are in a block of EdgeSnapshotAction,
// which restores them itself.
bool CHeightSelectionTool::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int mode) {
  return ReplayHeightBlock(view, data, mode);
}

void CHeightSelectionTool::Activate(CEditorView* view, bool active) {
  if (g_pSelectStroke != nullptr) g_pSelectStroke->Tool().Activate(view, active);
  forwarding_ = false;
}

// All the undo data of a drag is recorded here, before any height changes; the moves add none.
bool CHeightSelectionTool::BeginDrag(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags,
                                     bool doubleClick) {
  changed_ = false;
  if (!DragCellOnMap(view, x, y)) return false;
  if (!SetDragCursorIfSelected(view, x, y, keyFlags)) {
    if (g_pSelectStroke == nullptr) return false;
    bool taken = false;
    const bool answer = g_pSelectStroke->BeginStroke(view, point, x, y, keyFlags, doubleClick, &taken);
    // Whether the stroke took the press is separate from its answer: the answer goes back to the
    // caller, while taken routes the moves and the release.
    forwarding_ = taken;
    return answer;
  }
  CMap* map = DragMap(view);
  const bool camera = IsCameraHeightEditing(map);
  if (!recording_.Begin(view->GetDocument(), this, camera ? kRaiseStrokeCameraName : kRaiseStrokeName))
    return false;
  const SBrushRect all{0, 0, map->m_iWidth, map->m_iHeight};
  // The rectangle is in vertices, hence the full width and height as last indices. The count sizes
  // the block, so it must agree with the loop below, which writes one record for each nonzero
  // weight and then an end record.
  const std::int32_t n = CountBrushWeights(view, kAreaSelectionMarks, &all);
  void* data = recording_.AddBlock(HeightBlockSize(n));
  if (!recording_.CanChange()) return false;
  if (data != nullptr) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    SHeightBlockHeader header{};
    header.camera = camera ? 1 : 0;
    std::memcpy(bytes, &header, sizeof(header));
    bytes += sizeof(header);
    const float* layer = TerrainLayer(map);
    const BrushWeightMap& selection = *ViewVertexSelection(view);
    for (LONG vy = 0; vy <= map->m_iHeight; ++vy)
      for (LONG vx = 0; vx <= map->m_iWidth; ++vx) {
        if (selection.At(vx, vy) == 0) continue;
        const SMapVertex& vertex = *map->GetVertex(vx, vy);
        const std::size_t i = static_cast<std::size_t>(vx + vy * (map->m_iWidth + 1));
        // The value saved is the one the drag edits: the camera height, else the terrain layer's
        // own value if there is a layer, else the vertex height.
        const float value = camera ? vertex.fHeight2 : (layer != nullptr ? layer[i] : vertex.fHeight);
        const SHeightRecord record{static_cast<std::uint16_t>(vx), static_cast<std::uint16_t>(vy), value};
        std::memcpy(bytes, &record, sizeof(record));
        bytes += sizeof(record);
      }
    const SHeightRecord end{kHeightRecordEnd, 0, 0.0f};
    std::memcpy(bytes, &end, sizeof(end));
  }
  // Moving heights can turn edges, so the old diagonals are saved once here and later updates pass
  // kEdgeNoRecord. If this is refused, the action already opened must be cancelled.
  if (!EdgeSnapshotAction().Record(view, kAreaSelectionMarks, nullptr)) {
    recording_.Cancel();
    return false;
  }
  leftBusy = 1;
  // Off only while heights are dragged; the release and the right-button cancel both set it again.
  flags &= ~kEditToolCellChangeMoves;
  ClearBrushWeights(view, false);
  view->Render(true);
  forwarding_ = false;
  return true;
}

// Works in steps: each move adds its own dy to the present heights, not to those at the press.
void CHeightSelectionTool::DragHeights(CEditorView* view, int dy, std::uint32_t keyFlags) {
  ShowDragCursor();
  if (dy == 0 || (keyFlags & kEditKeyLeftButton) == 0) return;
  CMap* map = DragMap(view);
  const BrushWeightMap* selection = ViewVertexSelection(view);
  if (map == nullptr || selection == nullptr) return;
  const float d = static_cast<float>(dy) * kHeightDragPerPixel;
  const bool camera = IsCameraHeightEditing(map);
  float* layer = TerrainLayer(map);
  for (LONG y = 0; y <= map->m_iHeight; ++y)
    for (LONG x = 0; x <= map->m_iWidth; ++x) {
      const BYTE w = selection->At(x, y);
      // Weight 1 is recorded but not moved, so the undo block may hold more vertices than the drag
      // changes.
      if (w < 2) continue;
      SMapVertex& vertex = *map->GetVertex(x, y);
      const float v = camera ? vertex.fHeight2 : vertex.fHeight;
      // The weight scales the step: with d = 10, weight 255 moves a vertex by 10 and weight 51 by
      // 2. Clamping at each step means that travel beyond the limit is lost and not given back
      // when the mouse returns.
      const float next = ClampHeight(v + static_cast<float>(w) * d / 255.0f);
      if (camera) {
        vertex.fHeight2 = next;
      } else {
        vertex.fHeight = next;
        // The layer gets the difference after clamping, not the raw step. If only 5 of a step of 8
        // fits below the limit, the layer also rises by 5 and stays in line with the vertex.
        if (layer != nullptr) layer[static_cast<std::size_t>(x + y * (map->m_iWidth + 1))] += next - v;
      }
      changed_ = true;
    }
  RebuildVertexHeights(map);
  UpdateTerrainArea(view, kAreaBrushRect | kAreaSelectionMarks | kEdgeNoRecord, nullptr);
  view->Render(true);
}

bool CHeightSelectionTool::OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags,
                                       bool inside) {
  if (view == nullptr) return false;
  // A taken press keeps its moves even when they pass over selected ground, where the drag cursor
  // would otherwise take over.
  if (forwarding_) return g_pSelectStroke != nullptr && g_pSelectStroke->Tool().OnMouseMove(view, x, y, dx, dy, keyFlags, inside);
  if (leftBusy != 0) {
    DragHeights(view, dy, keyFlags);
    return true;
  }
  if (SetDragCursorIfSelected(view, x, y, keyFlags)) {
    // A press here would drag, so the brush mark of the selection tool is removed.
    ClearBrushWeights(view, false);
    view->Render(true);
    return true;
  }
  return g_pSelectStroke != nullptr && g_pSelectStroke->Tool().OnMouseMove(view, x, y, dx, dy, keyFlags, inside);
}

bool CHeightSelectionTool::OnMouseLeave(CEditorView* view) {
  if (forwarding_) return g_pSelectStroke != nullptr && g_pSelectStroke->Tool().OnMouseLeave(view);
  if (leftBusy == 0 && view != nullptr) {
    ClearBrushWeights(view, false);
    view->Render(true);
  }
  return false;
}

bool CHeightSelectionTool::OnLButtonDownEx(CEditorView* view, const POINT* point, int x, int y,
                                           std::uint32_t keyFlags, bool doubleClick) {
  return BeginDrag(view, point, x, y, keyFlags, doubleClick);
}

// Leaves the drag cursor alone while the mouse is still over selected ground. Elsewhere it puts
// back the brush mark and the arrow; it draws only when no height changed, because OnLButtonUp
// redraws the views after a change.
void CHeightSelectionTool::CursorAfterDrag(CEditorView* view, int x, int y, bool inside) {
  if (!inside || !DragCellOnMap(view, x, y) || IsFullySelectedCell(view, x, y)) return;
  ClearBrushWeights(view, false);
  StampBrush(view, x, y, TerrainBrushSize(), nullptr);
  if (!changed_) view->Render(true);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

void CHeightSelectionTool::OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) {
  if (forwarding_) {
    forwarding_ = false;
    if (g_pSelectStroke != nullptr) g_pSelectStroke->Tool().OnLButtonUp(view, x, y, keyFlags, inside);
    // Passes no keys, so Ctrl or Alt still held from the selection stroke does not hide that the
    // new selection can be dragged.
    if (inside) SetDragCursorIfSelected(view, x, y, 0);
    return;
  }
  if (leftBusy == 0) return;
  leftBusy = 0;
  flags |= kEditToolCellChangeMoves;
  CursorAfterDrag(view, x, y, inside);
  if (changed_) {
    // Runs before the recording ends, so the final edge turning still belongs to the drag's undo
    // step.
    UpdateTerrainArea(view, kAreaSelectionMarks | kEdgeNoRecord, nullptr);
    if (view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
  }
  recording_.End();
  RebuildVertexHeights(DragMap(view));
}

std::int32_t CHeightSelectionTool::OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags,
                                                 bool inside) {
  // forwarding_ stays set, so that OnRButtonUpEx can pass the matching release to the same tool.
  if (forwarding_)
    return g_pSelectStroke != nullptr ? g_pSelectStroke->Tool().OnRButtonDown(view, x, y, keyFlags, inside)
                                      : kEditRightNotHandled;
  if (leftBusy == 0) return kEditRightNotHandled;
  leftBusy = 0;
  flags |= kEditToolCellChangeMoves;
  recording_.Cancel();
  // Comes after the cancel, with the flags already reset, so the brush mark is placed in the idle
  // state.
  CursorAfterDrag(view, x, y, inside);
  return kEditRightReleaseLeft;
}

void CHeightSelectionTool::OnRButtonUpEx(CEditorView* view, const POINT* /*point*/, int x, int y,
                                         std::uint32_t keyFlags, bool inside) {
  if (forwarding_ && g_pSelectStroke != nullptr) g_pSelectStroke->Tool().OnRButtonUp(view, x, y, keyFlags, inside);
}

// Nothing is drawn while heights are dragged. When idle, the selection overlay comes first and the
// stroke's hover over it, left out on fully selected ground because a press there drags instead of
// selecting.
void CHeightSelectionTool::GetStatusTextEx(CEditorView* view, const POINT* cursor, int x, int y) {
  if (leftBusy != 0 && !forwarding_) return;
  DrawSelectionOverlay(view, true);
  if (x != -1 && !IsFullySelectedCell(view, x, y) && view != nullptr && view->IsEditable() &&
      g_pSelectStroke != nullptr)
    g_pSelectStroke->DrawHover(view, cursor, x, y);
}

// This and the two commands below change the selection through the installed stroke's tool and do
// nothing without one.
void CHeightSelectionTool::SelectAll(CEditorView* view) {
  if (g_pSelectStroke != nullptr) g_pSelectStroke->Tool().SelectAll(view);
}
void CHeightSelectionTool::ClearSelection(CEditorView* view) {
  if (g_pSelectStroke != nullptr) g_pSelectStroke->Tool().ClearSelection(view);
}
void CHeightSelectionTool::InvertSelection(CEditorView* view) {
  if (g_pSelectStroke != nullptr) g_pSelectStroke->Tool().InvertSelection(view);
}
