#include "editor/data/EditorMinimap.h"

#include <algorithm>
#include <cmath>

#include "editor/data/EditorMap.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {

constexpr DWORD kMinimapShown = 0x01;
constexpr DWORD kMinimapOwnerColor = 0x02;
constexpr DWORD kMinimapNeverDrawn = 0x400000;

PFNEDITORCELLBLOCKED g_pCellBlocked = nullptr;
void* g_pCellBlockedContext = nullptr;

}  // namespace

void SetEditorCellBlockedTest(PFNEDITORCELLBLOCKED test, void* context) {
  g_pCellBlocked = test;
  g_pCellBlockedContext = context;
}

CEditorMinimapLayers::CEditorMinimapLayers(CEditorMap& map, LONG width, LONG height)
    : m_Map(map), m_iWidth(std::max<LONG>(width, 0)), m_iHeight(std::max<LONG>(height, 0)) {
  const std::size_t pixels = static_cast<std::size_t>(m_iWidth) * static_cast<std::size_t>(m_iHeight);
  m_Entities.assign(pixels, 0);
  m_Overlay.assign(pixels, 0);
  BuildMinimapProjection(&map, {0, 0, map.m_iWidth, map.m_iHeight}, {0, 0, m_iWidth, m_iHeight}, &m_Projection);
}

DWORD CEditorMinimapLayers::ColorOf(const SEntity* entity, const SEntityType& type) const {
  if ((type.dwFlags2 & kMinimapOwnerColor) != 0)
    return entity->Owner < kPlayerSlotCount ? g_aPlayerRecords[entity->Owner].dwDisplayColor : 0;
  return type.dwMinimapColor;
}

void CEditorMinimapLayers::DrawDot(std::vector<DWORD>& layer, const SEntity* entity, DWORD color) {
  const SMinimapRect rect =
      MinimapEntityRect(m_Projection, 0.0f, 0.0f, entity->fpCenterPos.x, entity->fpCenterPos.y, true);
  MinimapBlit({layer.data(), m_iWidth, m_iHeight}, rect, nullptr, color | 0xFF000000u);
}

void CEditorMinimapLayers::DrawEntityLayer(DWORD flags) {
  if ((flags & (kEditorMinimapEntities | kEditorMinimapCliffs)) == 0 || !m_bDirty) return;
  std::fill(m_Entities.begin(), m_Entities.end(), 0u);
  m_Walk.clear();
  if (IEditorMapSite* site = GetEditorMapSite()) site->CollectEntities(m_Map, m_Walk);
  for (const SEntity* entity : m_Walk) {
    const SEntityType* type = entity->pType;
    if (type == nullptr) continue;
    if ((type->dwFlags & kEditorTypeCliffElement) != 0) {
      if ((flags & kEditorMinimapCliffs) == 0) continue;
      const LONG cx = static_cast<LONG>(std::floor(entity->fpCenterPos.x));
      const LONG cy = static_cast<LONG>(std::floor(entity->fpCenterPos.y));
      if (cx >= 0 && cy >= 0 && cx < m_Map.m_iWidth && cy < m_Map.m_iHeight &&
          (m_Map.GetCell(cx, cy)->ucFlags & kEditorMinimapHiddenCell) != 0)
        continue;
      DrawDot(m_Entities, entity, m_Map.m_dwTilesetColor);
      continue;
    }
    if ((flags & kEditorMinimapEntities) == 0 || (type->dwFlags2 & kMinimapShown) == 0) continue;
    DrawDot(m_Entities, entity, ColorOf(entity, *type));
  }
  MinimapSmoothLayer({m_Entities.data(), m_iWidth, m_iHeight});
  m_bDirty = false;
}

void CEditorMinimapLayers::DrawClassLayer(DWORD flags) {
  if ((flags & (kEditorMinimapUnits1 | kEditorMinimapUnits2 | kEditorMinimapUnits3)) == 0) return;
  m_Walk.clear();
  if (IEditorMapSite* site = GetEditorMapSite()) site->CollectEntities(m_Map, m_Walk);
  for (const SEntity* entity : m_Walk) {
    const SEntityType* type = entity->pType;
    if (type == nullptr || (type->dwFlags2 & kMinimapShown) == 0 || NEntityType::IsMinimapSpecial(*type)) continue;
    if (type->iMinimapImage != 0 || (type->dwFlags & kEditorTypeCliffElement) != 0) continue;
    if ((type->dwFlags & kMinimapNeverDrawn) != 0) continue;
    DWORD classFlag = 0;
    switch (type->cType) {
      case 1: classFlag = kEditorMinimapUnits1; break;
      case 2: classFlag = kEditorMinimapUnits2; break;
      case 3: classFlag = kEditorMinimapUnits3; break;
      default: break;
    }
    if ((flags & classFlag) == 0) continue;
    if (type->cType == 3 && entity->Id.kind >= 4) continue;
    DrawDot(m_Entities, entity, ColorOf(entity, *type));
  }
}

void CEditorMinimapLayers::DrawTerrainOverlay(DWORD flags) {
  if ((flags & kEditorMinimapOverlay) == 0 || m_Map.m_pCellSummaries == nullptr) return;
  for (LONG py = 0; py < m_iHeight; ++py)
    for (LONG px = 0; px < m_iWidth; ++px) {
      const float mx = m_Projection.Ox() + m_Projection.Sx() * static_cast<float>(px);
      const float my = m_Projection.Oy() + m_Projection.Sy() * static_cast<float>(py);
      const LONG cx = static_cast<LONG>(std::floor(mx));
      const LONG cy = static_cast<LONG>(std::floor(my));
      if (cx < 0 || cy < 0 || cx >= m_Map.m_iWidth || cy >= m_Map.m_iHeight) continue;
      DWORD& pixel = m_Overlay[static_cast<std::size_t>(px + py * m_iWidth)];
      const SMapCellSummary* summary = m_Map.GetCellSummary(cx, cy);
      if (summary->fAvgHeight >= kEditorOverlayHighHeight) {
        pixel = kEditorOverlayHigh;
        continue;
      }
      const bool inside = cx >= 2 && cy >= 2 && cx < m_Map.m_iWidth - 2 && cy < m_Map.m_iHeight - 2;
      const bool blocked = g_pCellBlocked != nullptr && g_pCellBlocked(g_pCellBlockedContext, m_Map, cx, cy);
      if (inside && !blocked) {
        if (summary->ucSlope > kEditorOverlayMaxSlope) pixel = kEditorOverlaySteep;
        continue;
      }
      pixel = kEditorOverlayBlocked;
    }
}
