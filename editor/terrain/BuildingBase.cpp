/*
 * Lets a building type's base be painted on a small map, with the terrain selection mask as the
 * working copy. PlaceBuilding fills that mask from a stored record. Mouse strokes then change it
 * through PaintBase, and DrawBase turns the marks into terrain after each change. A finished
 * stroke, like an undo, goes back to the dialog through StoreIntoDialog. One file-wide stroke
 * object holds the undo record, and leftBusy ties press, move, release and cancel together. The
 * building itself is placed through a replaceable world interface, which remembers one marked
 * entity at a time.
 */
#include "editor/terrain/BuildingBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/shell/EditorWorld.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/BrushPreview.h"
#include "editor/tools/BrushWeights.h"
#include "editor/tools/TerrainSelection.h"
#include "editor/tools/UndoRecording.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"
#include "world/map/MapGameData.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainLayers.h"

namespace {

// The layout bit of a window whose controls run right to left.
constexpr LONG kLayoutRightToLeft = 0x00400000L;
// A coordinate this close below the next whole number counts as it.
constexpr float kCellFloorBias = 0.5f - 1.0f / 2046.0f;

CBuildingBaseTool g_BuildingBaseTool;
UndoRecording g_BuildingBaseStroke;
PFN_MakeEntityTreeDialog g_pfnMakeEntityTreeDialog = nullptr;
// Not owned: an object set here must outlive its use or be replaced by null, which brings the
// default back at the next call.
IBuildingBaseWorld* g_pBuildingBaseWorld = nullptr;

IBuildingBaseWorld& BaseWorld() {
  return g_pBuildingBaseWorld != nullptr ? *g_pBuildingBaseWorld : DefaultBuildingBaseWorld();
}

// The grid of the map's own dimension, made when the map has none yet (a
// new scenario's map gets its dimension when something first stands on it).
DimensionGrid* MapGrid(CMap* map) {
  if (map == nullptr || g_pEditorWorld == nullptr) return nullptr;
  if (map->m_eidOwn.uqId != 0) {
    SEntity* own = g_pEditorWorld->GetAt(map->m_eidOwn.wId);
    if (own != nullptr && own->Id.uqId == map->m_eidOwn.uqId)
      if (DimensionGrid* grid = g_pEditorWorld->GetDimensionGrid(own)) return grid;
  }
  SEntity* made = g_pEditorWorld->CreateMapDimension(map, true);
  return made != nullptr ? g_pEditorWorld->GetDimensionGrid(made) : nullptr;
}

// The editor world's placement: the building stands on the shown map's
// grid for the neutral owner; the tool's building is known by its id.
class CEditorBuildingBaseWorld final : public IBuildingBaseWorld {
 public:
  // A mark counts only while the same world still holds an entity in use with that id and the type
  // it was created with. When one of these fails the mark is dropped, so a later call returns null
  // without a search.
  SEntity* FindMarked() override {
    if (g_pEditorWorld == nullptr || marked_ == 0) return nullptr;
    // Another world (another document) may hand out the same id.
    SEntity* entity = world_ == g_pEditorWorld ? g_pEditorWorld->FindById(marked_) : nullptr;
    if (entity == nullptr || !g_pEditorWorld->IsInUse(entity) || entity->wTypeIndex != type_) {
      marked_ = 0;
      return nullptr;
    }
    return entity;
  }
  // The mark is compared and dropped before the removal, while the entity can still be read.
  void Delete(SEntity* entity) override {
    if (g_pEditorWorld == nullptr || entity == nullptr) return;
    if (entity->Id.uqId == marked_) marked_ = 0;
    g_pEditorWorld->RemoveEntity(entity);
  }
  void SubtractFootprintOrigin(std::int32_t /*type*/, LONG* /*x*/, LONG* /*y*/) override {}
  SEntity* Create(std::int32_t type, LONG x, LONG y) override {
    // The type is narrowed to a WORD below, so values outside 0 to 65535 are refused here. That
    // includes kBuildingBaseNoType (-1), which would otherwise turn into 65535.
    if (g_pEditorWorld == nullptr || type < 0 || type > 0xFFFF) return nullptr;
    DimensionGrid* grid = MapGrid(g_pActiveView != nullptr ? g_pActiveView->GetMap() : nullptr);
    if (grid == nullptr) return nullptr;
    CellPos cell;
    cell.x = static_cast<SHORT>(x);
    cell.y = static_cast<SHORT>(y);
    SEntity* entity = g_pEditorWorld->CreateEntityAt(grid, cell, static_cast<WORD>(type), kEditorNeutralOwner,
                                                     nullptr, 0.0f, 0.0f);
    if (entity != nullptr) {
      // Only one building is remembered. A second Create overwrites the mark, and the earlier
      // building can then no longer be found, so callers delete the old one first.
      marked_ = entity->Id.uqId;
      world_ = g_pEditorWorld;
      type_ = entity->wTypeIndex;
    }
    return entity;
  }

 private:
  DWORD marked_ = 0;
  const CEditorWorld* world_ = nullptr;
  WORD type_ = 0;
};

BrushWeightMap* BaseMask(CEditorView* view) { return view != nullptr ? TerrainSelection(view) : nullptr; }

// Vertices outnumber cells by one in each direction, hence the inclusive upper bounds: a map 16
// cells wide accepts x from 0 to 16 and refuses 17.
bool BaseVertexOnMap(CEditorView* view, LONG x, LONG y) {
  const CMap* map = view != nullptr ? view->GetMap() : nullptr;
  return map != nullptr && x >= 0 && y >= 0 && x <= map->m_iWidth && y <= map->m_iHeight;
}

// One byte per vertex. The undo block is allocated, filled and swapped by this count, so these
// uses must keep agreeing on it.
std::size_t BaseMaskBytes(const BrushWeightMap& mask) { return mask.VertexCount(); }

}  // namespace

CBuildingBaseTool& BuildingBaseTool() { return g_BuildingBaseTool; }

void SetEntityTreeDialogFactory(PFN_MakeEntityTreeDialog make) { g_pfnMakeEntityTreeDialog = make; }

// The far edge is pulled in first and the near edge fixed last, so the near edge wins. On a 1920
// wide screen a 300 wide panel at 1800 moves to 1620, while a 2000 wide one would get -80 and ends
// at 0.
void ClampPanelToScreen(LONG* x, LONG* y, LONG width, LONG height, LONG screenWidth, LONG screenHeight) {
  const auto clamp = [](LONG at, LONG size, LONG screen) {
    if (at + size > screen) at = screen - size;
    return at < 0 ? 0 : at;
  };
  *x = clamp(*x, width, screenWidth);
  *y = clamp(*y, height, screenHeight);
}

IBuildingBaseWorld& DefaultBuildingBaseWorld() {
  // Created on first use and kept from then on, so the marked building is remembered between
  // calls.
  static CEditorBuildingBaseWorld world;
  return world;
}

void SetBuildingBaseWorld(IBuildingBaseWorld* world) { g_pBuildingBaseWorld = world; }

// Taking off slightly less than a half before rounding to nearest gives a floor with a small
// tolerance: 8.5 gives 8 and 7.99 gives 7, but 7.9998 gives 8.
LONG CellFloor(float value) { return static_cast<LONG>(std::lround(value - kCellFloorBias)); }

void LoadBaseMask(BrushWeightMap& mask, const BYTE* record) {
  BYTE* marks = mask.Data();
  const std::size_t count = BaseMaskBytes(mask);
  for (std::size_t i = 0; i < count; ++i) marks[i] = record != nullptr && record[i] != 0 ? kBuildingBaseMark : 0;
}

// Only a full mark of 255 becomes 1; a partial brush weight such as 128 is stored as 0. The record
// must have room for one byte per mask vertex.
void StoreBaseRecord(const BrushWeightMap& mask, BYTE* record) {
  const BYTE* marks = mask.Data();
  const std::size_t count = BaseMaskBytes(mask);
  for (std::size_t i = 0; i < count; ++i) record[i] = marks[i] == kBuildingBaseMark ? 1 : 0;
}

void CBuildingBaseTool::Shutdown() {
  g_BuildingBaseStroke.Forget();
  CloseDialog();
  leftBusy = rightBusy = 0;
}

void CBuildingBaseTool::InitPalette() { CloseDialog(); }

// The window is destroyed before its object is released. Without a dialog this does nothing, so it
// can be called repeatedly.
void CBuildingBaseTool::CloseDialog() {
  if (dialog_ == nullptr) return;
  dialog_->Destroy();
  dialog_.reset();
}

bool CBuildingBaseTool::CanSelect(CEditorView* view) {
  CEditorDocument* document = view != nullptr ? view->GetDocument() : g_pActiveDocument;
  // Nothing to lose: the list is cleared without asking.
  if (document == nullptr || document->actionCount == 0) return true;
  return document->ConfirmClearUndo(kBuildingBaseCaption);
}

void CBuildingBaseTool::Activate(CEditorView* view, bool active) {
  if (!active) {
    // A stroke still in progress is cancelled rather than ended, and nothing is stored into the
    // dialog.
    if (leftBusy != 0) g_BuildingBaseStroke.Cancel();
    leftBusy = 0;
    g_RendererDragSwitches[0] = g_RendererDragSwitches[1] = 0;
    CloseDialog();
    if (view != nullptr) ClearBrushWeights(view, false);
    // The active brush is reset only while it is still the terrain brush, so one set by another
    // tool in the meantime stays.
    if (ActiveEditBrush() == &TerrainBrush()) SetActiveEditBrush(nullptr);
    return;
  }
  SetActiveEditBrush(&TerrainBrush());
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  // Multiples of 16 pass without a warning, so 32 x 32 is accepted and 24 x 16 is not. The warning
  // does not stop the activation.
  if (map != nullptr && (map->m_iWidth % kBuildingBaseMapSize != 0 || map->m_iHeight % kBuildingBaseMapSize != 0))
    MessageBoxA(EditorMainWindow(), kBuildingBaseSizeMessage, kBuildingBaseCaption, MB_OK | MB_ICONWARNING);
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  if (document != nullptr) document->ClearUndo();
  SBrushOptions& options = BrushOptions();
  options.curved = true;
  options.pinch = 0.0f;
  options.bubble = 1.0f;
  BuildBrushProfile(true);
  EnablePinchBubble(true);
  // An existing dialog is kept when the tool is activated again. The sizes passed are vertex
  // counts, one more than the cells. A dialog whose window cannot be created is dropped, and the
  // tool goes on without one.
  if (dialog_ == nullptr && map != nullptr && g_pfnMakeEntityTreeDialog != nullptr) {
    const int terrainSet = map->m_pTileset != nullptr ? static_cast<int>(map->m_pTileset->dwUniqueId) : 0;
    dialog_ = g_pfnMakeEntityTreeDialog(map->m_iWidth + 1, map->m_iHeight + 1, terrainSet);
    if (dialog_ != nullptr && !dialog_->Create()) dialog_.reset();
  }
  if (dialog_ == nullptr || dialog_->Window() == nullptr) return;
  // The dialog's corner at the work area's top-left, or top-right when the
  // main window's layout runs right to left.
  RECT area{};
  GetViewArea(&area);
  POINT topLeft{area.left, area.top};
  POINT bottomRight{area.right, area.bottom};
  HWND main = EditorMainWindow();
  if (main != nullptr) {
    ClientToScreen(main, &topLeft);
    ClientToScreen(main, &bottomRight);
  }
  RECT own{};
  GetWindowRect(dialog_->Window(), &own);
  LONG x = topLeft.x;
  LONG y = topLeft.y;
  if (main != nullptr && (GetWindowLongA(main, GWL_EXSTYLE) & kLayoutRightToLeft) != 0)
    x = bottomRight.x - (own.right - own.left);
  // A main window partly off the screen would carry the panel with it.
  ClampPanelToScreen(&x, &y, own.right - own.left, own.bottom - own.top, GetSystemMetrics(SM_CXSCREEN),
                     GetSystemMetrics(SM_CYSCREEN));
  // The flags make the call ignore the zero size and the null window order, so only the position
  // changes.
  SetWindowPos(dialog_->Window(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(dialog_->Window(), SW_SHOW);
}

void CBuildingBaseTool::PlaceBuilding(std::int32_t type, std::uint32_t placement, const BYTE* record,
                                      bool clearUndo) {
  CEditorView* view = g_pActiveView;
  CEditorDocument* document = view != nullptr ? view->GetDocument() : g_pActiveDocument;
  if (clearUndo && document != nullptr) document->ClearUndo();
  IBuildingBaseWorld& world = BaseWorld();
  // The old building must go before Create moves the mark to the new one.
  if (SEntity* old = world.FindMarked()) world.Delete(old);
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (type != kBuildingBaseNoType && map != nullptr) {
    // Whole division gives the middle cell, (8, 8) on a 16 x 16 map.
    LONG x = map->m_iWidth / 2, y = map->m_iHeight / 2;
    world.SubtractFootprintOrigin(type, &x, &y);
    float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if ((placement & kBuildingBaseHalfX) != 0) fx += 0.5f;
    if ((placement & kBuildingBaseHalfY) != 0) fy += 0.5f;
    world.Create(type, CellFloor(fx), CellFloor(fy));
  }
  // The mask is loaded even when no building was placed, so choosing no type with a null record
  // also empties the drawn base.
  if (BrushWeightMap* mask = BaseMask(view)) LoadBaseMask(*mask, record);
  DrawBase(view);
}

void CBuildingBaseTool::PaintBase(CEditorView* view, LONG x, LONG y, bool clearFirst, bool erase) {
  BrushWeightMap* mask = BaseMask(view);
  if (mask == nullptr) return;
  if (clearFirst) std::memset(mask->Data(), 0, BaseMaskBytes(*mask));
  if (erase)
    EraseBrush(view, x, y, TerrainBrushSize(), mask);
  else
    StampBrush(view, x, y, TerrainBrushSize(), mask, false);
  DrawBase(view);
}

void CBuildingBaseTool::DrawBase(CEditorView* view) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  CTerrain* terrain = map != nullptr ? map->m_pTerrain : nullptr;
  const BrushWeightMap* mask = BaseMask(view);
  if (terrain == nullptr || mask == nullptr) return;
  // Without a dialog the first base terrain is used. An index outside 0 to 2 leaves base null, and
  // the loop then clears marked vertices as well.
  const int index = dialog_ != nullptr ? dialog_->BaseTerrainIndex() : 0;
  const STerrain* base = index >= 0 && index < kBuildingBaseTerrainCount ? CTerrain::GetBaseTerrain(index) : nullptr;
  // Terrain and mask may differ in size; only the vertices both have are visited.
  const LONG columns = std::min<LONG>(terrain->m_iColumns, mask->Width() + 1);
  const LONG rows = std::min<LONG>(terrain->m_iRows, mask->Height() + 1);
  for (LONG y = 0; y < rows; ++y)
    for (LONG x = 0; x < columns; ++x) {
      TerrainVertex* vertex = terrain->GetVertex(x, y);
      if (vertex == nullptr) continue;
      if (mask->At(x, y) == kBuildingBaseMark && base != nullptr) {
        terrain->SetCellChannel(base, x, y);
        continue;
      }
      // The overlay weights are zeroed while noting whether one was set, so a vertex that was
      // already bare is not reported as changed.
      bool marked = false;
      for (float& weight : vertex->afOverlay) {
        marked = marked || weight != 0.0f;
        weight = 0.0f;
      }
      if (marked) terrain->VertexChanged(x, y);
    }
  terrain->FlushDirtyCells();
}

void CBuildingBaseTool::StoreIntoDialog(CEditorView* view) {
  const BrushWeightMap* mask = BaseMask(view);
  if (dialog_ == nullptr || mask == nullptr) return;
  dialog_->StoreBase(mask->Data(), mask->Width() + 1, mask->Height() + 1);
}

bool CBuildingBaseTool::OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags,
                                    bool inside) {
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  if (view == nullptr) return true;
  const bool onMap = BaseVertexOnMap(view, x, y);
  // The preview is rebuilt at the cursor on each move. Painting also needs a real movement, since
  // the press has already stamped its own vertex, and the left button still held. clearFirst stays
  // false so that a drag adds to what the press began.
  if (leftBusy == 0 || inside) {
    ClearBrushWeights(view, false);
    if (onMap) StampBrush(view, x, y, TerrainBrushSize(), nullptr);
    if (leftBusy != 0 && onMap && (dx != 0 || dy != 0) && (keyFlags & kEditKeyLeftButton) != 0)
      PaintBase(view, x, y, false, (keyFlags & kEditKeyAlt) != 0);
  } else if (onMap) {
    ClearBrushWeights(view, false);
  }
  return true;
}

bool CBuildingBaseTool::OnMouseLeave(CEditorView* view) {
  if (leftBusy == 0 && view != nullptr) {
    ClearBrushWeights(view, false);
    view->Render(true);
  }
  return true;
}

bool CBuildingBaseTool::OnLButtonDownEx(CEditorView* view, const POINT* /*point*/, int x, int y,
                                        std::uint32_t keyFlags, bool /*doubleClick*/) {
  leftBusy = 1;
  BrushWeightMap* mask = BaseMask(view);
  if (mask == nullptr || !BaseVertexOnMap(view, x, y)) return true;
  // The stroke paints even when the document keeps no record of it.
  if (g_BuildingBaseStroke.Begin(view->GetDocument(), this, kBuildingBaseStrokeName)) {
    auto* block = static_cast<BYTE*>(g_BuildingBaseStroke.AddBlock(static_cast<std::int32_t>(BaseMaskBytes(*mask))));
    // The copy must be taken before PaintBase, which may clear the whole mask.
    if (block != nullptr) std::memcpy(block, mask->Data(), BaseMaskBytes(*mask));
  }
  const bool erase = (keyFlags & kEditKeyAlt) != 0;
  // A plain press starts a new base, Ctrl adds to the present one and Alt erases from it. Alt wins
  // when both are held.
  const bool keep = erase || (keyFlags & kEditKeyCtrl) != 0;
  PaintBase(view, x, y, !keep, erase);
  return true;
}

void CBuildingBaseTool::OnLButtonUp(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                    bool /*inside*/) {
  if (leftBusy == 0) return;
  leftBusy = 0;
  // No stroke is open when Begin refused it or the press missed the map. The mask is stored either
  // way, after the stroke has closed.
  if (g_BuildingBaseStroke.IsOpen()) g_BuildingBaseStroke.End();
  StoreIntoDialog(view);
}

void CBuildingBaseTool::OnCaptureChanged(CEditorView* view) {
  // A lost capture ends the stroke as its release would.
  if (leftBusy != 0) OnLButtonUp(view, 0, 0, 0, false);
}

std::int32_t CBuildingBaseTool::OnRButtonDown(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                              bool /*inside*/) {
  if (leftBusy == 0) return kEditRightNotHandled;
  // Cleared first, so the release that follows returns at once and stores nothing.
  leftBusy = 0;
  if (g_BuildingBaseStroke.IsOpen()) g_BuildingBaseStroke.Cancel();
  DrawBase(view);
  return kEditRightReleaseLeft;
}

bool CBuildingBaseTool::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int mode) {
  if (!IsBlockMode(mode) || data == nullptr) return true;
  BrushWeightMap* mask = BaseMask(view);
  if (mask == nullptr) return false;
  auto* block = static_cast<BYTE*>(data);
  // Swapping lets one block serve both directions: after an undo it holds the stroke's result,
  // ready for the redo. Terrain and dialog record are then brought in line with the mask.
  std::swap_ranges(block, block + BaseMaskBytes(*mask), mask->Data());
  DrawBase(view);
  StoreIntoDialog(view);
  return true;
}

void CBuildingBaseTool::GetStatusTextEx(CEditorView* view, const POINT* /*cursor*/, int x, int y) {
  if (view == nullptr) return;
  // The high bit of GetKeyState is set while the key is down. Both switches follow Shift at each
  // call, and deactivating the tool resets them.
  const BYTE shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0 ? 1 : 0;
  g_RendererDragSwitches[0] = g_RendererDragSwitches[1] = shift;
  DrawSelectionOverlay(view, true);
  if (leftBusy == 0 && BaseVertexOnMap(view, x, y) && view->IsEditable())
    DrawWeightOverlay(view, false, ViewBrushWeights(view), ViewEditMode(view));
}
