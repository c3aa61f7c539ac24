// The view's marks of entities: the placement preview of a type at a
// position (its cells and its model tinted by whether it may stand there),
// the squares of the categories drawn as squares and the start locations.
#include <algorithm>
#include <cmath>
#include <vector>

#include "editor/data/EditorDrawModes.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWorld.h"
#include "editor/tools/EditAction.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/StartLocations.h"
#include "game/players/Player.h"
#include "gamedata/tables/ColorTable.h"
#include "engine/camera/W3Transform.h"
#include "engine/device/W3DebugShape.h"
#include "engine/objects/W3Object.h"
#include "engine/world/WorldRenderer.h"
#include "gamedata/entities/EntityType.h"
#include "platform/win32/Win32Time.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/math/Vectors.h"
#include "world/shapes/GridShape.h"

namespace {

constexpr D3DCOLOR kPlacementFree = 0x3000FF00u;
constexpr D3DCOLOR kPlacementBlocked = 0xFFFF0000u;
constexpr D3DCOLOR kSquareFootprint = 0xFFFF00FFu;

// The type's footprint at the facing: the cells of its ground shape
// (offsets from the position's cell) and the shape's kind; a type without
// a ground shape stands on its cell alone as a square.
struct SPreviewFootprint {
  std::vector<CellPos> cells;
  LONG kind = GRIDSHAPE_SQUARE;
  float width = 1.0f;
  float depth = 1.0f;
};

SPreviewFootprint PreviewFootprint(const SEntityType& type, float facing) {
  SPreviewFootprint footprint;
  const CGridShape* shape = type.OnWorldShell != nullptr ? type.OnWorldShell->GetFootprintShape(facing) : nullptr;
  if (shape != nullptr && shape->iNumCells > 0 && shape->pCells != nullptr) {
    footprint.cells.assign(shape->pCells, shape->pCells + shape->iNumCells);
    footprint.kind = shape->iKind;
  } else {
    footprint.cells.push_back(CellPos{});
  }
  LONG minX = footprint.cells[0].x, maxX = minX, minY = footprint.cells[0].y, maxY = minY;
  for (const CellPos& c : footprint.cells) {
    minX = std::min<LONG>(minX, c.x);
    maxX = std::max<LONG>(maxX, c.x);
    minY = std::min<LONG>(minY, c.y);
    maxY = std::max<LONG>(maxY, c.y);
  }
  footprint.width = static_cast<float>(maxX - minX + 1);
  footprint.depth = static_cast<float>(maxY - minY + 1);
  return footprint;
}

// The model's colours tinted: red and blue halved and green raised by 1.6
// where the type may stand, red raised and the others halved where not.
SW3ObjectColors TintedColours(const SW3ObjectColors* own, bool allowed, float opacity) {
  SW3ObjectColors tint{};
  if (own != nullptr) {
    tint = *own;
  } else {
    for (int i = 0; i < 4; ++i) tint.afDiffuse[i] = tint.afAmbient[i] = 1.0f;
    tint.fPower = 10.0f;
  }
  const float factors[3] = {allowed ? 0.5f : 1.6f, allowed ? 1.6f : 0.5f, 0.5f};
  for (int i = 0; i < 3; ++i) {
    tint.afDiffuse[i] *= factors[i];
    tint.afAmbient[i] *= factors[i];
    tint.afSpecular[i] *= factors[i];
  }
  tint.afDiffuse[3] = opacity;
  return tint;
}

}  // namespace

bool CEditorView::DrawEntityPlacement(float x, float z, int typeIndex, int owner, int variant, float facing) {
  if (map_ == nullptr || typeIndex <= 0 || typeIndex > 0xFFFF) return false;
  const CellPos cell = Vec3{x, z, 0.0f}.ToCell();
  if (cell.x < 0 || cell.y < 0 || cell.x >= map_->m_iWidth || cell.y >= map_->m_iHeight) return false;
  const SEntityType* type = owner < 0 ? GetEntityType(typeIndex) : GetEditorPlayerEntityType(owner, typeIndex);
  if (type == nullptr) return false;
  // The world's checks ask for a player's table; the global types are the
  // neutral player's.
  const BYTE checkOwner = owner < 0 ? kEditorNeutralOwner : static_cast<BYTE>(owner);
  const WORD index = static_cast<WORD>(typeIndex);
  DimensionGrid* grid = EditorMapGrid(map_, false);
  const SPreviewFootprint footprint = PreviewFootprint(*type, facing);
  const float centreX = x + footprint.width * 0.5f;
  const float centreZ = z + footprint.depth * 0.5f;

  // The cells: translucent green where the type may stand, red elsewhere.
  std::vector<STerrainCellEntry>& marks = ViewCellMarks();
  for (const CellPos& offset : footprint.cells) {
    const LONG cx = cell.x + offset.x, cy = cell.y + offset.y;
    if (cx < 0 || cy < 0 || cx >= map_->m_iWidth || cy >= map_->m_iHeight) continue;
    const bool free = g_pEditorWorld != nullptr && grid != nullptr &&
                      g_pEditorWorld->CanStandOn(grid, CellPos{static_cast<SHORT>(cx), static_cast<SHORT>(cy)},
                                                 index, checkOwner);
    const D3DCOLOR colour = free ? kPlacementFree : kPlacementBlocked;
    marks.push_back({static_cast<WORD>(cx), static_cast<WORD>(cy), {colour, colour, colour, colour}});
  }
  FlushCellMarks();

  // The world accepts the footprint there and the placing check agrees
  // (which also gives the height the entity would stand at).
  float height = 0.0f;
  const bool placeable = CanPlaceEntityType(grid, index, cell, checkOwner, facing, &height);
  const bool allowed = placeable && g_pEditorWorld->CanPlace(grid, cell, index, checkOwner, &footprint.cells);
  if (renderer_ == nullptr || device_ == nullptr) return allowed;

  const CW3ObjectInstance* instance = type->vsDefault.GetItem(variant);
  CW3Object* model = instance != nullptr ? instance->pObject : nullptr;
  if (model != nullptr) {
    const float opacity = allowed ? 1.0f : 0.4f;
    const SW3ObjectColors* own = model->GetColors();
    const float factor = model->GetColorFactor();
    const SW3ObjectColors tint = TintedColours(own, allowed, opacity);
    model->SetAnimFrame(0, 0, static_cast<LONG>(GetTickCount()));
    // The type's scale as its visual entities take it: x, height, y.
    const float* s = type->VisualObject.afScale;
    const D3DXVECTOR3 scale(s[0], s[2], s[1]);
    const D3DXVECTOR3 rotation(0.0f, -facing, 0.0f);
    const D3DXVECTOR3 position(centreX, height, -centreZ);
    D3DXMATRIX world;
    W3MakeTransform(&world, &rotation, &position, &scale);
    model->SetColors(&tint, factor);
    model->Draw(world, 0xFFFFFFFFu, 1.0f, opacity);
    model->SetColors(own, factor);
    return allowed;
  }
  // Without a model the marker of the footprint's kind stands for it,
  // scaled by the footprint's size.
  if (CW3DebugShape* marker = renderer_->GetMarkerShape(static_cast<int>(footprint.kind))) {
    const D3DXVECTOR3 position(x, height, -z);
    const float size = std::max(footprint.width, footprint.depth);
    const D3DXVECTOR3 scale(footprint.width * 0.5f, size * 0.5f, footprint.depth * 0.5f);
    const D3DXVECTOR3 rotation(0.0f, 0.0f, 0.0f);
    marker->DrawAt(&position, &scale, &rotation, allowed ? 0xFF00FF00u : 0xFFFF0000u);
  }
  return allowed;
}

void CEditorView::DrawSquareFootprints() {
  if (map_ == nullptr || g_pEditorWorld == nullptr) return;
  if (g_DrawModeGroundUnits != kDrawSquare && g_DrawModeAirUnits != kDrawSquare && g_DrawModeBuildings != kDrawSquare &&
      g_DrawModeObjects != kDrawSquare)
    return;
  const DimensionGrid* grid = EditorMapGrid(map_, false);
  if (grid == nullptr) return;
  bool begun = false;
  const DWORD highest = g_pEditorWorld->GetHighestSlot();
  for (DWORD slot = kEditorFirstSlot; slot <= highest; ++slot) {
    const SEntity* entity = g_pEditorWorld->GetAt(slot);
    if (entity == nullptr || g_pEditorWorld->GetEntityGrid(entity) != grid) continue;
    if (!IsEntityInDrawMode(entity, kDrawSquare)) continue;
    const CellPos* anchor = grid->GetAnchor(entity);
    const std::vector<CellPos>* offsets = grid->GetOffsets(entity);
    if (anchor == nullptr || offsets == nullptr) continue;
    if (!begun) {
      SetOverlayStates(true);
      begun = true;
    }
    // DrawCellMark skips the cells outside the map.
    for (const CellPos& offset : *offsets) DrawCellMark(anchor->x + offset.x, anchor->y + offset.y, kSquareFootprint);
  }
  if (begun) SetOverlayStates(false);
}

void CEditorView::DrawStartLocations() {
  if (map_ == nullptr || document_ == nullptr || renderer_ == nullptr) return;
  const bool toolCurrent = g_pCurrentEditTool != nullptr && g_pCurrentEditTool->commandId == kStartLocationButton;
  const SSettingValue* always = EditorSetting(20, 80, 130);
  if (!toolCurrent && (always == nullptr || always->number == 0)) return;
  CW3DebugShape* marker = renderer_->GetMarkerShape(0);
  if (marker == nullptr) return;
  for (int slot = 0; slot < kScenarioPlayerSlots; ++slot) {
    const SStartLocation& entry = document_->m_aStartLocations[slot];
    if (entry.iX == -1 || document_->FindMapById(entry.dwMapId) != map_) continue;
    if (entry.iX < 0 || entry.iY < 0 || entry.iX >= map_->m_iWidth || entry.iY >= map_->m_iHeight) continue;
    const D3DXVECTOR3 position(static_cast<float>(entry.iX), map_->GetVertex(entry.iX, entry.iY)->fHeight,
                               -static_cast<float>(entry.iY));
    const D3DXVECTOR3 scale(1.0f, 1.0f, 1.0f);
    const D3DXVECTOR3 rotation(0.0f, 0.0f, 0.0f);
    const D3DCOLOR colour = CPlayer::s_aTable[slot].GetColorEntry().dwColor | 0xFF000000u;
    marker->DrawAt(&position, &scale, &rotation, colour);
  }
}
