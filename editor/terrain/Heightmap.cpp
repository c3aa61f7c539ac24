/*
 * Edits the terrain heights (fHeight) and camera heights (fHeight2) of the map's vertices, by
 * brush stroke or over the selection: raise, level, smooth, or draw the camera heights toward the
 * terrain. A press opens an undo recording and stamps the brush weights; Apply then finds the work
 * area, records the old values through RecordArea and writes new ones by weight. Changes by the
 * first three tools go on to RefreshAfter. Undo swaps recorded and live values and marks the
 * vertices in the same brush weights. Where an editor map has a base height layer, terrain records
 * hold its values instead of fHeight.
 */
#include "editor/terrain/Heightmap.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/memory/MemoryControl.h"
#include "editor/data/EditorMap.h"
#include "editor/data/MapCellPass.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/terrain/EdgeTurning.h"
#include "editor/terrain/HeightmapSettings.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"

namespace {

// One set of options for the four tools. Palette commands write it and Apply reads it again at
// each step, so a changed height or level takes effect from the next step of a running stroke.
SHeightOptions g_HeightOptions;
int g_iRebuildCount = 0;

CTerrainRaiseTool g_RaiseTool;
CTerrainLevelTool g_LevelTool;
CTerrainSmoothTool g_SmoothTool;
CCameraHeightTool g_CameraHeightTool;

CMap* ViewMap(CEditorView* view) { return view != nullptr ? view->GetMap() : nullptr; }

// The upper bounds are inclusive because there is one more vertex than cells in each direction: on
// a map 64 cells wide, x = 64 is still the right border vertex.
bool VertexOnMap(CEditorView* view, int x, int y) {
  CMap* map = ViewMap(view);
  return map != nullptr && x >= 0 && y >= 0 && x <= map->m_iWidth && y <= map->m_iHeight;
}

// Index into the vertex array and into the base height layer, both stored row by row with width +
// 1 entries to a row. At width 64, vertex (3, 2) is 3 + 2 * 65 = 133. Using the cell width here
// would slant the rows.
std::size_t HeightIndex(const CMap* map, LONG x, LONG y) {
  return static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(map->m_iWidth + 1);
}

void SetHeightStepBit(CEditTool& tool, bool on) {
  if (on)
    tool.flags |= kEditToolCellChangeMoves;
  else
    tool.flags &= ~kEditToolCellChangeMoves;
}

bool HeightBoxChecked(HWND group, int id) {
  HWND box = group != nullptr ? GetDlgItem(group, id) : nullptr;
  return box != nullptr && SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void ShowHeightBox(HWND group, int id, bool on) {
  if (HWND box = group != nullptr ? GetDlgItem(group, id) : nullptr)
    SendMessageA(box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

void EnableHeightControl(HWND group, int id, bool on) {
  if (HWND control = group != nullptr ? GetDlgItem(group, id) : nullptr) EnableWindow(control, on ? TRUE : FALSE);
}

void SetHeightTrackBar(HWND group, int id, int minimum, int maximum, int position) {
  HWND bar = group != nullptr ? GetDlgItem(group, id) : nullptr;
  if (bar == nullptr) return;
  SendMessageA(bar, TBM_SETRANGE, TRUE, MAKELPARAM(minimum, maximum));
  SendMessageA(bar, TBM_SETPOS, TRUE, position);
}

// A track bar's position when the message comes from that bar; -1 else.
int HeightTrackBarPosition(UINT message, LPARAM lParam, HWND group, int id) {
  // A horizontal track bar passes its own handle in lParam, which tells two bars of one window
  // apart. Position 0 is valid, so -1 marks a foreign message and callers test for >= 0.
  if (message != WM_HSCROLL || group == nullptr) return -1;
  HWND bar = GetDlgItem(group, id);
  if (bar == nullptr || reinterpret_cast<HWND>(lParam) != bar) return -1;
  return static_cast<int>(SendMessageA(bar, TBM_GETPOS, 0, 0));
}

bool IsHeightClick(UINT message, WPARAM wParam, int id) {
  return message == WM_COMMAND && LOWORD(wParam) == id && HIWORD(wParam) == BN_CLICKED;
}

// A check box of a height group and the option it sets; a step box also
// sets the tool's cell-change bit.
struct SHeightBox {
  int id;
  BYTE* option;
  bool step;
};

// A click on one of the boxes: its option taken from the box. The box's id,
// or 0 for any other message.
int TakeHeightBox(CEditTool& tool, UINT message, WPARAM wParam, std::initializer_list<SHeightBox> boxes) {
  // The new state is read from the control itself, so this relies on the box having toggled before
  // its click is reported. An id of 0 cannot be used in the list, since 0 means that no box
  // matched.
  for (const SHeightBox& box : boxes) {
    if (!IsHeightClick(message, wParam, box.id)) continue;
    *box.option = HeightBoxChecked(tool.window, box.id) ? 1 : 0;
    if (box.step) SetHeightStepBit(tool, *box.option != 0);
    return box.id;
  }
  return 0;
}

// Marks a message as handled: the result is zeroed if the caller wants one, and the return is true
// so that OnCommand can return it directly.
bool HeightCommandTaken(LRESULT* result) {
  if (result != nullptr) *result = 0;
  return true;
}

}  // namespace

SHeightOptions& HeightOptions() { return g_HeightOptions; }
void ResetHeightOptions() { g_HeightOptions = SHeightOptions{}; }

CTerrainRaiseTool& TerrainRaiseTool() { return g_RaiseTool; }
CTerrainLevelTool& TerrainLevelTool() { return g_LevelTool; }
CTerrainSmoothTool& TerrainSmoothTool() { return g_SmoothTool; }
CCameraHeightTool& CameraHeightTool() { return g_CameraHeightTool; }

// ------------------------------------------------------------ float array

float* CFloatArray::Resize(DWORD count) {
  // An unchanged count keeps the buffer and its contents. Any other count frees the old buffer
  // first, so nothing is carried over, and a count of 0 leaves no buffer at all.
  if (count == count_) return data_;
  Release();
  count_ = count;
  if (count > 0)
    data_ = static_cast<float*>(XxxAlloc(count * static_cast<DWORD>(sizeof(float)), 0, __FILE__, __LINE__, nullptr,
                                         nullptr));
  return data_;
}

void CFloatArray::Release() {
  if (data_ != nullptr) XxxFree(data_);
  data_ = nullptr;
  count_ = 0;
}

// ------------------------------------------------------------ heights

float ClampHeight(float value) { return std::clamp(value, kHeightMinimum, kHeightMaximum); }

// The layer is offered only if it has an entry for each vertex, so callers may index it with
// HeightIndex without a further check. A null result means that fHeight itself is the value to
// edit and record.
float* TerrainLayer(CMap* map) {
  auto* editorMap = dynamic_cast<CEditorMap*>(map);
  if (editorMap != nullptr && editorMap->m_BaseHeights.size() >= map->m_dwVertexCount)
    return editorMap->m_BaseHeights.data();
  return nullptr;
}

// Recalculates the cells that touch a rectangle of vertices, or the whole map when none is given.
// With a base height layer the editor map does the work; otherwise the cells are recalculated
// directly.
void RebuildVertexHeights(CMap* map, const SBrushRect* vertices) {
  if (map == nullptr) return;
  ++g_iRebuildCount;
  CellRect cells{0, 0, map->m_iWidth - 1, map->m_iHeight - 1};
  // A vertex x is a corner of cells x - 1 and x, so the cell range starts one before the vertex
  // range and ends at the same number. Vertices 5 to 7 give cells 4 to 7; the limits cut this at
  // the map's border, where vertex 0 has no cell before it.
  if (vertices != nullptr)
    cells = {std::max<LONG>(vertices->left - 1, 0), std::max<LONG>(vertices->top - 1, 0),
             std::min<LONG>(vertices->right, map->m_iWidth - 1), std::min<LONG>(vertices->bottom, map->m_iHeight - 1)};
  if (auto* editorMap = dynamic_cast<CEditorMap*>(map); editorMap != nullptr && TerrainLayer(map) != nullptr) {
    if (vertices != nullptr)
      editorMap->RebuildHeightsIn(cells);
    else
      editorMap->RebuildHeights(true, &cells, nullptr);
    return;
  }
  RecalcMapCellsIn(*map, SMapCellRect{cells.left, cells.top, cells.right, cells.bottom});
}

int HeightRebuildCount() { return g_iRebuildCount; }
void ResetHeightRebuildCount() { g_iRebuildCount = 0; }

// Finds the vertices an edit may touch and the weights to apply. False means that there is nothing
// to work on, which the tools' Apply treats as success, not as a failed edit.
bool HeightWorkArea(CEditorView* view, bool stroke, SHeightWorkArea* area) {
  CMap* map = ViewMap(view);
  if (map == nullptr || map->m_iWidth <= 0 || map->m_iHeight <= 0) return false;
  area->stroke = stroke;
  if (stroke) {
    SBrushRect cells{};
    if (!GetBrushRect(view, &cells, 0)) return false;
    // Brush cells to vertices: the last cell's far corners belong to the area too. Cells 3 to 5
    // span vertices 3 to 6. The clamp afterwards uses the map's size as the highest vertex number.
    area->vertices = {cells.left, cells.top, cells.right + 1, cells.bottom + 1};
    if (!ClampBrushRect(&area->vertices, map->m_iWidth, map->m_iHeight)) return false;
    area->weights = ViewBrushWeights(view);
  } else {
    // The selection has no rectangle of its own here, so the whole vertex grid is walked and the
    // weights alone decide which vertices change.
    area->vertices = {0, 0, map->m_iWidth, map->m_iHeight};
    area->weights = ViewVertexSelection(view);
  }
  return area->weights != nullptr;
}

// Levels 0 to 5 give 1, 1, 9, 17, 25 and 33 passes. Levels 0 and 1 both run once; they differ in
// strength, because level 0 is run with the weights divided.
int SmoothPassCount(int level) {
  level = std::clamp(level, 0, 5);
  return level == 0 ? 1 : 8 * level - 7;
}

namespace {

// The smoothing over values at a stride (in floats) from each other.
void SmoothStrided(float* values, std::size_t stride, LONG width, LONG height, const SBrushRect& area,
                   const BYTE* weights, bool divide, float* rowA, float* rowB) {
  // Replaces each weighted value by a blend of itself and the mean of its 3 by 3 neighbourhood.
  // Results go straight into the live field, so the two row buffers keep the values from before
  // the pass; without them a vertex would average neighbours that are already smoothed, and the
  // result would drift in the direction of the loop. Each buffer needs width + 3 floats.
  const LONG row = width + 1;
  auto at = [&](LONG x, LONG y) -> float& {
    return values[(static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * row) * stride];
  };
  // One column more on each side than is changed, as the neighbours of the outermost vertices are
  // read from the buffer too. The limits keep the copy on the map.
  const LONG copyLeft = std::max<LONG>(area.left - 1, 0);
  const LONG copyRight = std::min<LONG>(area.right + 1, width);
  float* previous = rowB;
  float* current = rowA;
  for (LONG y = area.top; y <= area.bottom; ++y) {
    // The row's values before this pass, indexed by x + 1.
    for (LONG x = copyLeft; x <= copyRight; ++x) current[x + 1] = at(x, y);
    for (LONG x = area.left; x <= area.right; ++x) {
      const BYTE w = weights[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * row];
      // Weight 1 counts as no weight, here as in the other tools' loops.
      if (w < 2) continue;
      float sum = 0.0f;
      int count = 0;
      if (x > 0 && x < width && y > 0 && y < height) {
        // Inside the map: the nine values in the order of the edge case's
        // loops below, so that the sums are the same to the bit.
        const float* above = y > area.top ? previous + x : nullptr;
        if (above != nullptr) {
          sum += above[0];
          sum += above[1];
          sum += above[2];
        } else {
          sum += at(x - 1, y - 1);
          sum += at(x, y - 1);
          sum += at(x + 1, y - 1);
        }
        sum += current[x];
        sum += current[x + 1];
        sum += current[x + 2];
        // The row below has not been reached in this pass, so its live values are still the old
        // ones.
        sum += at(x - 1, y + 1);
        sum += at(x, y + 1);
        sum += at(x + 1, y + 1);
        count = 9;
      } else {
        // On the map's border the neighbours that do not exist are left out and the count shrinks
        // with them: six values along a side, four in a corner. The mean is therefore not pulled
        // toward zero at the edge.
        const LONG x0 = std::max<LONG>(x - 1, 0), x1 = std::min<LONG>(x + 1, width);
        for (LONG ny = y - 1; ny <= y + 1; ++ny) {
          if (ny < 0 || ny > height) continue;
          for (LONG nx = x0; nx <= x1; ++nx) {
            float v;
            if (ny == y)
              v = current[nx + 1];
            else if (ny < y)
              v = y > area.top ? previous[nx + 1] : at(nx, ny);
            else
              v = at(nx, ny);
            sum += v;
            ++count;
          }
        }
      }
      const float mean = sum / static_cast<float>(count);
      // Dividing cuts the strength to about an eighth. With old value 10, mean 20 and weight 255,
      // the divided weight is 31 and the result about 11.2, where the full weight gives 20.
      // Weights below 8 become 0 and leave the value as it was.
      const int weight = divide ? (w >> 3) : w;
      const float old = current[x + 1];
      at(x, y) = (mean * static_cast<float>(weight) + old * static_cast<float>(255 - weight)) / 255.0f;
    }
    // The row just done becomes the one above, still with its values from before the pass; the
    // other buffer is refilled at the next row.
    std::swap(previous, current);
  }
}

}  // namespace

void SmoothField(float* values, LONG width, LONG height, const SBrushRect& vertices, const BYTE* weights, bool divide,
                 float* rowA, float* rowB) {
  SmoothStrided(values, 1, width, height, vertices, weights, divide, rowA, rowB);
}

// ------------------------------------------------------------ the stroke

void CHeightToolBase::Shutdown() {
  recording_.Forget();
  leftBusy = rightBusy = 0;
}

void CHeightToolBase::Activate(CEditorView* view, bool active) {
  if (active) {
    SetActiveEditBrush(&TerrainBrush());
    return;
  }
  // The hover stamp would otherwise stay in the view's weights after the tool is left. The brush
  // is given up only if it is still the terrain brush, so one that another tool has already
  // installed is kept.
  if (view != nullptr) ClearBrushWeights(view, false);
  if (ActiveEditBrush() == &TerrainBrush()) SetActiveEditBrush(nullptr);
}

void CHeightToolBase::StampAt(CEditorView* view, int x, int y) {
  // The old stamp has to go first, or weights from earlier cursor positions would add to the area
  // that Apply changes. Off the map the weights simply stay empty.
  ClearBrushWeights(view, false);
  if (VertexOnMap(view, x, y)) StampBrush(view, x, y, TerrainBrushSize(), nullptr);
}

bool CHeightToolBase::OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags,
                                  bool inside) {
  if (view == nullptr) return false;
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  const bool onMap = VertexOnMap(view, x, y);
  // Without a stroke this only shows the brush under the cursor. During one, a step is applied if
  // the cursor is on the map, has really moved and the left button is reported as held; a failed
  // step returns before the redraw.
  if (leftBusy == 0) {
    StampAt(view, x, y);
  } else if (inside) {
    StampAt(view, x, y);
    if (onMap && (dx != 0 || dy != 0) && (keyFlags & kEditKeyLeftButton) != 0 && !Apply(view, true, false))
      return true;
  } else {
    if (!onMap) return true;
    ClearBrushWeights(view, false);
  }
  view->Render(true);
  return true;
}

bool CHeightToolBase::OnMouseLeave(CEditorView* view) {
  if (leftBusy == 0 && view != nullptr) {
    ClearBrushWeights(view, false);
    view->Render(true);
  }
  return false;
}

bool CHeightToolBase::OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t /*keyFlags*/) {
  leftBusy = 1;
  changed_ = false;
  if (!VertexOnMap(view, x, y)) return true;
  // The recording has to be open before the first Apply, which adds its undo block to it. If it
  // cannot be opened, the busy flag is taken back so that later moves only show the brush.
  if (!recording_.Begin(view->GetDocument(), this, StrokeName(view))) {
    leftBusy = 0;
    return false;
  }
  StampAt(view, x, y);
  if (!Apply(view, true, false)) return false;
  view->Render(true);
  return true;
}

void CHeightToolBase::OnLButtonUp(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                  bool /*inside*/) {
  // The steps have refreshed only their own work areas; a stroke that changed something is
  // finished here with a rebuild of the whole map, after the recording is closed.
  if (leftBusy == 0 && !recording_.IsOpen()) return;
  leftBusy = 0;
  if (changed_ && view != nullptr && view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
  recording_.End();
  if (changed_) RebuildVertexHeights(ViewMap(view));
}

// Ends a stroke like OnLButtonUp but leaves out the rebuild of the whole map, so a caller that
// needs one has to do it. A second call finds nothing busy or open and does nothing.
void CHeightToolBase::EndStrokeRedrawn(CEditorView* view) {
  if (leftBusy == 0 && !recording_.IsOpen()) return;
  leftBusy = 0;
  if (changed_ && view != nullptr && view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
  recording_.End();
}

std::int32_t CHeightToolBase::OnRButtonDown(CEditorView* /*view*/, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                            bool /*inside*/) {
  // During a left stroke, the right button cancels it: the recording is cancelled instead of
  // ended, and the return value asks for the left button to be released. With no stroke running
  // the press is left to others.
  if (leftBusy == 0) return kEditRightNotHandled;
  leftBusy = 0;
  recording_.Cancel();
  return kEditRightReleaseLeft;
}

void CHeightToolBase::GetStatusText(CEditorView* view, int x, int /*y*/) {
  // Draws the brush weights over the view; no text is set here. An x of -1 stands for no position,
  // and views that cannot be edited get no overlay.
  if (x == -1 || view == nullptr || !view->IsEditable()) return;
  DrawWeightOverlay(view, false, nullptr, ViewEditMode(view));
}

// Applies the tool once over the selection as one undo step. True does not mean that heights
// changed: Apply also succeeds on an empty selection, so callers look at changed_, which is
// cleared first.
bool CHeightToolBase::RunSelection(CEditorView* view, const char* name) {
  if (view == nullptr || view->GetDocument() == nullptr || ViewMap(view) == nullptr) return false;
  changed_ = false;
  if (!recording_.Begin(view->GetDocument(), this, name, 0, true)) return false;
  const bool applied = Apply(view, false, false);
  if (!applied) {
    recording_.Cancel();
    return false;
  }
  recording_.End();
  return true;
}

// Saves the old values of the marked vertices and must run before Apply writes any of them. False
// means that the edit may not go on; the busy flags are then cleared, which also ends the stroke
// for later moves.
bool CHeightToolBase::RecordArea(CEditorView* view, const SHeightWorkArea& area, bool camera, bool cameraBlock) {
  CMap* map = ViewMap(view);
  // The count sizes the block and the loop below fills it, so both must agree on which vertices
  // are marked: those with a weight other than 0 inside the area.
  const std::int32_t n = CountBrushWeights(view, area.stroke ? kAreaBrushMarks : kAreaSelectionMarks, &area.vertices);
  void* data = recording_.AddBlock(cameraBlock ? CameraBlockSize(n) : HeightBlockSize(n));
  if (!recording_.CanChange()) {
    leftBusy = rightBusy = 0;
    return false;
  }
  if (data == nullptr) return true;  // going on without undo
  auto* bytes = static_cast<std::uint8_t*>(data);
  // Two block layouts exist. The general one starts with a header that tells camera from terrain
  // values; the camera tool's has no header, since it holds nothing but camera heights. Replay
  // must be told the same layout.
  if (!cameraBlock) {
    SHeightBlockHeader header{};
    header.camera = camera ? 1 : 0;
    std::memcpy(bytes, &header, sizeof(header));
    bytes += sizeof(header);
  }
  float* layer = TerrainLayer(map);
  const BrushWeightMap& weights = *area.weights;
  for (LONG y = area.vertices.top; y <= area.vertices.bottom; ++y)
    for (LONG x = area.vertices.left; x <= area.vertices.right; ++x) {
      // Weight 1 is recorded although the tools skip it. That does no harm, as its stored and live
      // values are equal when they are swapped.
      if (weights.At(x, y) == 0) continue;
      const std::size_t i = HeightIndex(map, x, y);
      // With a layer present its value is saved, not fHeight; ReplayHeightRecords picks its target
      // in the same order, and the two choices have to stay alike.
      const float value = (camera || layer == nullptr) ? (camera ? map->m_pVertices[i].fHeight2
                                                                 : map->m_pVertices[i].fHeight)
                                                       : layer[i];
      const SHeightRecord record{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), value};
      std::memcpy(bytes, &record, sizeof(record));
      bytes += sizeof(record);
    }
  // The block carries no count, so this closing record is what stops the replay.
  const SHeightRecord end{kHeightRecordEnd, 0, 0.0f};
  std::memcpy(bytes, &end, sizeof(end));
  return true;
}

// Brings cells, diagonals and colours up to date after heights were written. A stroke leaves the
// drawing to its mouse handler, while a selection edit redraws the document's views here.
bool CHeightToolBase::RefreshAfter(CEditorView* view, const SHeightWorkArea& area) {
  // The rebuild recalculates the cells of the work area and the ring
  // around it, which holds every marked vertex's cells: the refresh then
  // only turns the diagonals and refreshes the colours.
  RebuildVertexHeights(ViewMap(view), &area.vertices);
  // The marks must name the weights that Apply used: the stamped brush for a stroke, the vertex
  // selection otherwise.
  const bool turned =
      area.stroke ? UpdateTerrainArea(view, kAreaBrushRect | kAreaBrushMarks | kAreaCellsRecalculated, nullptr)
                  : UpdateTerrainArea(view, kAreaSelectionMarks | kEdgeMayContinue | kAreaCellsRecalculated, nullptr);
  if (!turned) {
    leftBusy = rightBusy = 0;
    return false;
  }
  if (!area.stroke && view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
  return true;
}

namespace {

// Replays a block of height records: each stored value swapped with the
// live one, its vertex marked in the brush weights.
bool ReplayHeightRecords(CEditorView* view, void* data, bool cameraBlock) {
  CMap* map = ViewMap(view);
  if (map == nullptr || data == nullptr) return false;
  auto* bytes = static_cast<std::uint8_t*>(data);
  bool camera = cameraBlock;
  if (!cameraBlock) {
    SHeightBlockHeader header;
    std::memcpy(&header, bytes, sizeof(header));
    camera = header.camera != 0;
    bytes += sizeof(header);
  }
  float* layer = TerrainLayer(map);
  BrushWeightMap* weights = ViewBrushWeights(view);
  for (;; bytes += sizeof(SHeightRecord)) {
    SHeightRecord record;
    std::memcpy(&record, bytes, sizeof(record));
    // Tested before x is used as a coordinate, because the closing record names no vertex.
    if (record.x == kHeightRecordEnd) break;
    if (record.x > map->m_iWidth || record.y > map->m_iHeight) return false;
    const std::size_t i = HeightIndex(map, record.x, record.y);
    float& live = camera ? map->m_pVertices[i].fHeight2 : (layer != nullptr ? layer[i] : map->m_pVertices[i].fHeight);
    // The swap lets one block serve both undo and redo. With 12 recorded and 15 live, undo leaves
    // 12 live and 15 in the block, and the next replay turns them round again. The record must
    // therefore be copied back into the block.
    std::swap(live, record.value);
    std::memcpy(bytes, &record, sizeof(record));
    // The marks gather over the blocks of a step and tell FinishReplay which vertices to refresh.
    if (weights != nullptr) weights->Set(record.x, record.y, 255);
  }
  return true;
}

void FinishReplay(CEditorView* view, int mode, bool rebuild) {
  if (ViewMap(view) == nullptr) return;
  // With a layer, the replay has swapped only layer values and left fHeight alone, so the rebuild
  // comes before the refresh of the area.
  if (rebuild) RebuildVertexHeights(ViewMap(view));
  // The weights are cleared only after UpdateTerrainArea, which finds its vertices through them. A
  // cancelled stroke refreshes the cursor cell in its own view; undo and redo redraw the
  // document's views.
  if (IsCancelMode(mode)) {
    UpdateTerrainArea(view, kAreaBrushRect | kAreaBrushMarks, nullptr);
    ClearBrushWeights(view, false);
    view->RefreshCursorCell();
  } else {
    UpdateTerrainArea(view, kAreaBrushMarks, nullptr);
    ClearBrushWeights(view, false);
    if (view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
  }
}

}  // namespace

bool CHeightToolBase::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int mode) {
  return ReplayHeightBlock(view, data, mode);
}

bool ReplayHeightBlock(CEditorView* view, void* data, int mode) {
  // A replay is a sequence: the begin call empties the weights so that only replayed vertices are
  // marked, the calls between swap one block each, and the end call rebuilds and redraws once for
  // them together.
  if (IsBeginMode(mode)) {
    if (ViewMap(view) != nullptr) ClearBrushWeights(view, false);
    return true;
  }
  if (IsEndMode(mode)) {
    FinishReplay(view, mode, true);
    return true;
  }
  return ReplayHeightRecords(view, data, false);
}

// ------------------------------------------------------------ Raise/lower

namespace {
bool g_bRaiseChanged = false;
bool g_bSmoothChanged = false;
}  // namespace

const char* CTerrainRaiseTool::StrokeName(CEditorView* view) const {
  return IsCameraHeightEditing(ViewMap(view)) ? kRaiseStrokeCameraName : kRaiseStrokeName;
}

void CTerrainRaiseTool::CaptureStartHeights(CEditorView* view) {
  CMap* map = ViewMap(view);
  // Taken anew at each press on the map, before the first step, so that a stroke's limit is
  // measured from the heights it found. Without the once-only option the copy is not needed and is
  // skipped.
  if (!HeightOptions().onceOnly || map == nullptr) return;
  const bool camera = IsCameraHeightEditing(map);
  float* start = startHeights_.Resize(map->m_dwVertexCount);
  for (DWORD i = 0; i < map->m_dwVertexCount; ++i)
    start[i] = camera ? map->m_pVertices[i].fHeight2 : map->m_pVertices[i].fHeight;
}

bool CTerrainRaiseTool::Apply(CEditorView* view, bool stroke, bool lower) {
  SHeightWorkArea area{};
  if (!HeightWorkArea(view, stroke, &area)) return true;
  CMap* map = ViewMap(view);
  const bool camera = IsCameraHeightEditing(map);
  if (!RecordArea(view, area, camera, false)) return false;
  float* layer = TerrainLayer(map);
  float s = HeightOptions().raiseHeight;
  if (lower) s = -s;
  const bool once = HeightOptions().onceOnly && startHeights_.Count() == map->m_dwVertexCount;
  bool changed = false;
  for (LONG y = area.vertices.top; y <= area.vertices.bottom; ++y)
    for (LONG x = area.vertices.left; x <= area.vertices.right; ++x) {
      const BYTE w = area.weights->At(x, y);
      if (w < 2) continue;
      const std::size_t i = HeightIndex(map, x, y);
      SMapVertex& vertex = map->m_pVertices[i];
      const float v = camera ? vertex.fHeight2 : vertex.fHeight;
      // The step in proportion to the weight: with a raise height of 2, weight 51 is a fifth and
      // adds 0.4, and weight 255 adds the full 2.
      float next = v + s * static_cast<float>(w) / 255.0f;
      if (once) {
        // Repeated steps of a stroke may not pass the starting height by more than one full step.
        // From 10 with height 2, raising stops at 12; when lowering, s is negative, so the limit
        // is 8 and the comparison turns round.
        const float limit = startHeights_.Data()[i] + s;
        next = lower ? std::max(next, limit) : std::min(next, limit);
      }
      next = ClampHeight(next);
      if (camera) {
        vertex.fHeight2 = next;
      } else {
        vertex.fHeight = next;
        // The layer moves by the change left after clamping, not by s, so its distance to fHeight
        // stays the same even where the height limit cut the step short.
        if (layer != nullptr) layer[i] += next - v;
      }
      changed = true;
    }
  if (!changed) return true;
  changed_ = g_bRaiseChanged = true;
  return RefreshAfter(view, area);
}

bool CTerrainRaiseTool::OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags,
                                    bool inside) {
  if (view == nullptr) return false;
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  const bool inverse = HeightOptions().raiseInverse != 0;
  // The right button counts as a stroke only with the inverse option on. The step's direction
  // follows rightBusy, and the held button is checked against the one that runs the stroke.
  const bool running = leftBusy != 0 || (rightBusy != 0 && inverse);
  const bool onMap = VertexOnMap(view, x, y);
  if (!running) {
    StampAt(view, x, y);
  } else if (inside) {
    StampAt(view, x, y);
    const bool button = leftBusy != 0 ? (keyFlags & kEditKeyLeftButton) != 0
                                      : (rightBusy != 0 && inverse && (keyFlags & kEditKeyRightButton) != 0);
    if (onMap && (dx != 0 || dy != 0) && button && !Apply(view, true, rightBusy != 0)) return true;
  } else {
    if (!onMap) return true;
    ClearBrushWeights(view, false);
  }
  view->Render(true);
  return true;
}

bool CTerrainRaiseTool::OnMouseLeave(CEditorView* view) {
  if (leftBusy == 0 && rightBusy == 0 && view != nullptr) {
    ClearBrushWeights(view, false);
    view->Render(true);
  }
  return false;
}

bool CTerrainRaiseTool::OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t /*keyFlags*/) {
  leftBusy = 1;
  changed_ = false;
  g_bRaiseChanged = false;
  if (!VertexOnMap(view, x, y)) return true;
  // A left press during a right stroke takes that stroke over: it goes on in the recording already
  // open, and opening a second one is skipped.
  if (rightBusy == 0 && !recording_.Begin(view->GetDocument(), this, StrokeName(view))) {
    leftBusy = 0;
    return false;
  }
  CaptureStartHeights(view);
  StampAt(view, x, y);
  if (!Apply(view, true, false)) return false;
  // The flag is read here before it is cleared below. Once it is 0, releasing the right button
  // finds nothing to end, and the left button alone closes the stroke.
  view->Render(rightBusy != 0);
  rightBusy = 0;
  return true;
}

// Shared by both buttons' release: views first, then the end of the recording, then the rebuild of
// the whole map if something changed.
void CTerrainRaiseTool::EndStroke(CEditorView* view) {
  if (changed_ && view != nullptr && view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
  recording_.End();
  if (changed_) RebuildVertexHeights(ViewMap(view));
}

void CTerrainRaiseTool::OnLButtonUp(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                    bool /*inside*/) {
  if (leftBusy == 0) return;
  leftBusy = 0;
  EndStroke(view);
}

std::int32_t CTerrainRaiseTool::OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) {
  // Without the inverse option the right button keeps its usual part and cancels a left stroke.
  // With it, the press starts a lowering stroke, or takes over a raising one just as the left
  // press does in the other direction.
  if (HeightOptions().raiseInverse == 0) return CHeightToolBase::OnRButtonDown(view, x, y, keyFlags, inside);
  rightBusy = 1;
  changed_ = false;
  g_bRaiseChanged = false;
  if (!VertexOnMap(view, x, y)) return kEditRightCapture;
  if (leftBusy == 0 && !recording_.Begin(view->GetDocument(), this, StrokeName(view))) {
    rightBusy = 0;
    return kEditRightReleaseLeft;
  }
  CaptureStartHeights(view);
  StampAt(view, x, y);
  if (!Apply(view, true, true)) return kEditRightReleaseLeft;
  view->Render(true);
  leftBusy = 0;
  return kEditRightCapture;
}

void CTerrainRaiseTool::OnRButtonUp(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                    bool /*inside*/) {
  if (rightBusy == 0) return;
  rightBusy = 0;
  EndStroke(view);
}

// Runs the selection edit under the name that fits the edited heights. The whole-map rebuild is
// left out for camera heights, as the terrain heights did not change.
bool CHeightToolBase::RunHeightSelection(CEditorView* view, const char* terrainName, const char* cameraName) {
  const bool camera = IsCameraHeightEditing(ViewMap(view));
  if (!RunSelection(view, camera ? cameraName : terrainName)) return false;
  if (changed_ && !camera) RebuildVertexHeights(ViewMap(view));
  return true;
}

bool CTerrainRaiseTool::RaiseSelection(CEditorView* view) {
  return RunHeightSelection(view, kRaiseSelectionName, kRaiseSelectionCameraName);
}

void CTerrainRaiseTool::RegisterVariables() { LoadHeightOptionsFromSettings(); }

void CTerrainRaiseTool::UpdatePalette() { SetHeightStepBit(*this, HeightOptions().raiseStep != 0); }

bool CTerrainRaiseTool::OnCommand(UINT message, WPARAM wParam, LPARAM /*lParam*/, CEditorView* view,
                                  LRESULT* result) {
  SHeightOptions& h = HeightOptions();
  if (TakeHeightBox(*this, message, wParam,
                    {{kRaiseStepBox, &h.raiseStep, true}, {kRaiseInverseBox, &h.raiseInverse, false},
                     {kRaiseOnceBox, &h.onceOnly, false}}) != 0)
    return HeightCommandTaken(result);
  if (!IsHeightClick(message, wParam, kRaiseSelectionButton)) return false;
  // A click without a view does nothing but still counts as taken, so it is not passed on.
  if (view != nullptr) RaiseSelection(view);
  return HeightCommandTaken(result);
}

// ------------------------------------------------------------ Level

const char* CTerrainLevelTool::StrokeName(CEditorView* view) const {
  return IsCameraHeightEditing(ViewMap(view)) ? kLevelStrokeCameraName : kLevelStrokeName;
}

bool CTerrainLevelTool::OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags) {
  // The height under the cursor has to be read before the base class starts the stroke, because
  // its first step may already change that vertex. The value then stays the target for the whole
  // stroke.
  if (HeightOptions().autoSetHeight != 0 && VertexOnMap(view, x, y)) {
    CMap* map = ViewMap(view);
    const std::size_t i = HeightIndex(map, x, y);
    float* layer = TerrainLayer(map);
    autoHeight_ = IsCameraHeightEditing(map) ? map->m_pVertices[i].fHeight2
                                             : (layer != nullptr ? layer[i] : map->m_pVertices[i].fHeight);
  }
  return CHeightToolBase::OnLButtonDown(view, x, y, keyFlags);
}

bool CTerrainLevelTool::Apply(CEditorView* view, bool stroke, bool /*lower*/) {
  SHeightWorkArea area{};
  if (!HeightWorkArea(view, stroke, &area)) return true;
  CMap* map = ViewMap(view);
  const bool camera = IsCameraHeightEditing(map);
  if (!RecordArea(view, area, camera, false)) return false;
  float* layer = TerrainLayer(map);
  // The picked height belongs to a press, so a selection edit uses the typed level height even
  // when the automatic option is on.
  const float target = (stroke && HeightOptions().autoSetHeight != 0) ? autoHeight_ : HeightOptions().levelHeight;
  bool changed = false;
  for (LONG y = area.vertices.top; y <= area.vertices.bottom; ++y)
    for (LONG x = area.vertices.left; x <= area.vertices.right; ++x) {
      const BYTE w = area.weights->At(x, y);
      if (w < 2) continue;
      const std::size_t i = HeightIndex(map, x, y);
      SMapVertex& vertex = map->m_pVertices[i];
      float& value = camera ? vertex.fHeight2 : (layer != nullptr ? layer[i] : vertex.fHeight);
      const float v = value;
      // Moves by the weight's share of the distance: from 10 toward 20, weight 51 gives 12, and a
      // second step 13.6. Full weight takes the target itself, which avoids a rounding remainder.
      const float next = ClampHeight(w == 255 ? target : v + (target - v) * static_cast<float>(w) / 255.0f);
      value = next;
      // With a layer, the level is reached in the layer, and fHeight follows by the same change.
      // The raise tool works the other way round, from fHeight to the layer.
      if (!camera && layer != nullptr) vertex.fHeight += next - v;
      changed = true;
    }
  if (!changed) return true;
  changed_ = true;
  return RefreshAfter(view, area);
}

bool CTerrainLevelTool::LevelSelection(CEditorView* view) {
  return RunHeightSelection(view, kLevelSelectionName, kLevelSelectionCameraName);
}

void CTerrainLevelTool::UpdatePalette() {
  const bool manual = HeightOptions().autoSetHeight == 0;
  // The typed height has no effect on strokes while the height is picked from the map, so its edit
  // field and spin control are enabled only in manual mode.
  EnableHeightControl(window, kLevelHeightEdit, manual);
  EnableHeightControl(window, kLevelHeightSpin, manual);
  SetHeightStepBit(*this, HeightOptions().levelStep != 0);
}

bool CTerrainLevelTool::OnCommand(UINT message, WPARAM wParam, LPARAM /*lParam*/, CEditorView* view,
                                  LRESULT* result) {
  SHeightOptions& h = HeightOptions();
  if (const int box = TakeHeightBox(*this, message, wParam,
                                    {{kLevelStepBox, &h.levelStep, true}, {kLevelAutoBox, &h.autoSetHeight, false}});
      box != 0) {
    if (box == kLevelAutoBox) {
      EnableHeightControl(window, kLevelHeightEdit, h.autoSetHeight == 0);
      EnableHeightControl(window, kLevelHeightSpin, h.autoSetHeight == 0);
    }
    return HeightCommandTaken(result);
  }
  if (!IsHeightClick(message, wParam, kLevelSelectionButton)) return false;
  if (view != nullptr) LevelSelection(view);
  return HeightCommandTaken(result);
}

// ------------------------------------------------------------ Smooth

const char* CTerrainSmoothTool::StrokeName(CEditorView* view) const {
  return IsCameraHeightEditing(ViewMap(view)) ? kSmoothStrokeCameraName : kSmoothStrokeName;
}

bool CTerrainSmoothTool::Apply(CEditorView* view, bool stroke, bool /*lower*/) {
  SHeightWorkArea area{};
  if (!HeightWorkArea(view, stroke, &area)) return true;
  CMap* map = ViewMap(view);
  const bool camera = IsCameraHeightEditing(map);
  if (!RecordArea(view, area, camera, false)) return false;
  float* layer = TerrainLayer(map);
  bool any = false;
  // Read directly by SmoothStrided, which expects one byte per vertex in the same row order as
  // HeightIndex.
  const BYTE* weights = area.weights->Data();
  for (LONG y = area.vertices.top; y <= area.vertices.bottom && !any; ++y)
    for (LONG x = area.vertices.left; x <= area.vertices.right; ++x)
      if (area.weights->At(x, y) >= 2) {
        any = true;
        break;
      }
  if (!any) return true;
  // The row buffers: one float per vertex of a row and one on each side.
  std::vector<float> rows(2 * static_cast<std::size_t>(map->m_iWidth + 3));
  // Each half holds width + 3 floats: vertices 0 to width sit at 1 to width + 1, with a spare
  // entry at both ends.
  float* rowA = rows.data();
  float* rowB = rowA + (map->m_iWidth + 3);
  const int level = std::clamp(HeightOptions().smoothLevel, 0, 5);
  const int passes = SmoothPassCount(level);
  float* values;
  std::size_t stride;
  // Heights inside the vertex array lie one whole vertex apart, so the stride is the vertex size
  // in floats; in the layer they are adjacent. With a layer only its values are smoothed, and
  // fHeight is left to the rebuild in RefreshAfter.
  if (camera || layer == nullptr) {
    values = camera ? &map->m_pVertices[0].fHeight2 : &map->m_pVertices[0].fHeight;
    stride = sizeof(SMapVertex) / sizeof(float);
  } else {
    values = layer;
    stride = 1;
  }
  // The passes share one undo block, recorded above, so undo returns to the heights from before
  // the first of them. A later pass works on the result of the one before.
  for (int pass = 0; pass < passes; ++pass)
    SmoothStrided(values, stride, map->m_iWidth, map->m_iHeight, area.vertices, weights, level == 0, rowA, rowB);
  changed_ = g_bSmoothChanged = true;
  return RefreshAfter(view, area);
}

bool CTerrainSmoothTool::SmoothSelection(CEditorView* view) {
  return RunHeightSelection(view, kSmoothSelectionName, kSmoothSelectionCameraName);
}

void CTerrainSmoothTool::UpdatePalette() {
  SetHeightTrackBar(window, kSmoothLevelBar, 0, 5, HeightOptions().smoothLevel);
  SetHeightStepBit(*this, HeightOptions().smoothStep != 0);
}

bool CTerrainSmoothTool::OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) {
  SHeightOptions& h = HeightOptions();
  if (const int position = HeightTrackBarPosition(message, lParam, window, kSmoothLevelBar); position >= 0) {
    h.smoothLevel = std::clamp(position, 0, 5);
    return HeightCommandTaken(result);
  }
  if (TakeHeightBox(*this, message, wParam, {{kSmoothStepBox, &h.smoothStep, true}}) != 0)
    return HeightCommandTaken(result);
  if (!IsHeightClick(message, wParam, kSmoothSelectionButton)) return false;
  if (view != nullptr) SmoothSelection(view);
  return HeightCommandTaken(result);
}

// ------------------------------------------------------------ Camera height

const char* CCameraHeightTool::StrokeName(CEditorView* /*view*/) const { return kCameraStrokeName; }

bool CCameraHeightTool::Apply(CEditorView* view, bool stroke, bool /*lower*/) {
  SHeightWorkArea area{};
  if (!HeightWorkArea(view, stroke, &area)) return true;
  CMap* map = ViewMap(view);
  if (!RecordArea(view, area, true, true)) return false;
  // The level is a percentage, turned into a share between 0.01 and 1.
  const float p = static_cast<float>(std::clamp(HeightOptions().cameraLevel, 1, 100)) * 0.01f;
  for (LONG y = area.vertices.top; y <= area.vertices.bottom; ++y)
    for (LONG x = area.vertices.left; x <= area.vertices.right; ++x) {
      const BYTE w = area.weights->At(x, y);
      if (w < 2) continue;
      SMapVertex& vertex = map->m_pVertices[HeightIndex(map, x, y)];
      const float h = w == 255 ? p : (static_cast<float>(w) / 255.0f) * p;
      // Draws the camera height toward the terrain height. With level 50, full weight, camera 20
      // and terrain 10, one step gives 15 and the next 12.5; level 100 reaches 10 at once. Only
      // fHeight2 is written, so no cells are rebuilt.
      vertex.fHeight2 = ClampHeight((1.0f - h) * vertex.fHeight2 + h * vertex.fHeight);
    }
  return true;
}

void CCameraHeightTool::OnLButtonUp(CEditorView* /*view*/, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                    bool /*inside*/) {
  if (leftBusy == 0 && !recording_.IsOpen()) return;
  // Only the recording has to be closed: this tool's Apply never sets changed_ and leaves the
  // terrain heights alone, so the base class's redraw and rebuild are not needed.
  leftBusy = 0;
  recording_.End();
}

bool CCameraHeightTool::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int mode) {
  if (IsBeginMode(mode)) {
    if (ViewMap(view) != nullptr) ClearBrushWeights(view, false);
    return true;
  }
  if (IsEndMode(mode)) {
    // No rebuild, as the replay swaps camera heights only. The blocks are read in the layout
    // without a header, matching what RecordArea and ResetCamera write for this tool.
    FinishReplay(view, mode, false);
    return true;
  }
  return ReplayHeightRecords(view, data, true);
}

bool CCameraHeightTool::ModifySelection(CEditorView* view) { return RunSelection(view, kCameraSelectionName); }

// Sets the camera heights back to the terrain heights over the whole map as one undo step,
// whatever the brush or selection.
bool CCameraHeightTool::ResetCamera(CEditorView* view) {
  CMap* map = ViewMap(view);
  if (map == nullptr || view->GetDocument() == nullptr) return false;
  if (!recording_.Begin(view->GetDocument(), this, kCameraResetName, 0, true)) return false;
  const std::int32_t n = static_cast<std::int32_t>(map->m_dwVertexCount);
  void* data = recording_.AddBlock(CameraBlockSize(n));
  if (!recording_.CanChange()) return false;
  auto* bytes = static_cast<std::uint8_t*>(data);
  for (LONG y = 0; y <= map->m_iHeight; ++y)
    for (LONG x = 0; x <= map->m_iWidth; ++x) {
      SMapVertex& vertex = *map->GetVertex(x, y);
      // Without a block the reset goes on and just leaves no undo data. The old camera height is
      // stored before the line below overwrites it.
      if (bytes != nullptr) {
        const SHeightRecord record{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), vertex.fHeight2};
        std::memcpy(bytes, &record, sizeof(record));
        bytes += sizeof(record);
      }
      vertex.fHeight2 = vertex.fHeight;
    }
  if (bytes != nullptr) {
    const SHeightRecord end{kHeightRecordEnd, 0, 0.0f};
    std::memcpy(bytes, &end, sizeof(end));
  }
  recording_.End();
  return true;
}

void CCameraHeightTool::UpdatePaletteState(CEditorView* view) {
  // Goes through the one tool instance for its window, so the state shown belongs to that palette
  // group.
  HWND group = CameraHeightTool().window;
  CMap* map = ViewMap(view);
  const bool cameraMap = map != nullptr && (map->m_dwFlags & MAP_FLAG_CAMERA_HEIGHTMAP) != 0;
  // On a map without camera heights, or with no map, the editing mode is switched off, so the
  // other tools go back to terrain heights. The controls are then disabled and the box shown
  // unchecked.
  if (!cameraMap) SetEditCameraHeight(false);
  ShowHeightBox(group, kEditCameraBox, cameraMap && IsEditCameraHeightOn());
  for (int id : {kEditCameraBox, kEnableDepthBox, kCameraHeightButton, kCameraSelectionButton, kCameraResetButton,
                 kCameraStepBox, kCameraLevelLabel, kCameraLevelBar})
    EnableHeightControl(group, id, cameraMap);
}

void CCameraHeightTool::UpdatePalette() {
  SetHeightTrackBar(window, kCameraLevelBar, 1, 100, HeightOptions().cameraLevel);
  SetHeightStepBit(*this, HeightOptions().cameraStep != 0);
  UpdatePaletteState(g_pActiveView);
}

bool CCameraHeightTool::OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) {
  SHeightOptions& h = HeightOptions();
  if (const int position = HeightTrackBarPosition(message, lParam, window, kCameraLevelBar); position >= 0) {
    h.cameraLevel = std::clamp(position, 1, 100);
  } else if (TakeHeightBox(*this, message, wParam,
                           {{kCameraStepBox, &h.cameraStep, true}, {kEnableDepthBox, &h.enableDepth, false}}) != 0) {
  } else if (IsHeightClick(message, wParam, kEditCameraBox)) {
    SetEditCameraHeight(HeightBoxChecked(window, kEditCameraBox));
    // Called after the mode is set, so that on a map without camera heights the mode is turned off
    // again and the box cleared.
    UpdatePaletteState(view);
  } else if (IsHeightClick(message, wParam, kCameraSelectionButton)) {
    if (view != nullptr) ModifySelection(view);
  } else if (IsHeightClick(message, wParam, kCameraResetButton)) {
    if (view != nullptr) ResetCamera(view);
  } else {
    return false;
  }
  return HeightCommandTaken(result);
}
