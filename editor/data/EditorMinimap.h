// The layers the editor draws over a map's minimap: its entities (ordinary
// ones and cliff elements switched separately), the units by class and the
// overlay that shows where the ground is too high, too steep or blocked.
#pragma once

#include <vector>

#include "world/map/MinimapMarkers.h"
#include "world/map/W3Minimap.h"

class CEditorMap;
struct SEntity;
struct SEntityType;

// Layer flags of the editor's minimap update.
inline constexpr DWORD kEditorMinimapUnits3 = 0x02;
inline constexpr DWORD kEditorMinimapUnits2 = 0x08;
inline constexpr DWORD kEditorMinimapUnits1 = 0x10;
inline constexpr DWORD kEditorMinimapSpecial = 0x20;
inline constexpr DWORD kEditorMinimapOverlay = 0x40;
inline constexpr DWORD kEditorMinimapEntities = 0x800;
inline constexpr DWORD kEditorMinimapCliffs = 0x10000;
// The overlay's colours: too high, too steep, blocked or at the edge.
inline constexpr DWORD kEditorOverlayHigh = 0x808000FFu;
inline constexpr DWORD kEditorOverlaySteep = 0x80C000C0u;
inline constexpr DWORD kEditorOverlayBlocked = 0x80800040u;
inline constexpr float kEditorOverlayHighHeight = 8.0f;
inline constexpr BYTE kEditorOverlayMaxSlope = 35;
// The cell flag that hides a cliff element from the minimap.
inline constexpr BYTE kEditorMinimapHiddenCell = 0x80;

// Whether a cell is blocked for the overlay: the map's entities with a
// blocking footprint there (the editor world answers; none: free).
using PFNEDITORCELLBLOCKED = bool (*)(void* context, const CEditorMap& map, LONG x, LONG y);
void SetEditorCellBlockedTest(PFNEDITORCELLBLOCKED test, void* context);

class CEditorMinimapLayers {
 public:
  // The layers of the minimap's picture size over the whole map.
  CEditorMinimapLayers(CEditorMap& map, LONG width, LONG height);

  // Nothing unless 0x800 or 0x10000 is asked for and the layer is dirty;
  // the layer cleared, the map's entities drawn, smoothed, marked clean.
  void DrawEntityLayer(DWORD flags);
  // Units without a picture by class (0x10, 0x08, 0x02), onto the layer.
  void DrawClassLayer(DWORD flags);
  // The ground overlay (0x40) over the overlay layer.
  void DrawTerrainOverlay(DWORD flags);
  void MarkDirty() { m_bDirty = true; }
  bool IsDirty() const { return m_bDirty; }

  const std::vector<DWORD>& GetEntityLayer() const { return m_Entities; }
  const std::vector<DWORD>& GetOverlayLayer() const { return m_Overlay; }
  std::vector<DWORD>& GetOverlayLayer() { return m_Overlay; }
  const SMinimapProjection& GetProjection() const { return m_Projection; }

 private:
  void DrawDot(std::vector<DWORD>& layer, const SEntity* entity, DWORD color);
  DWORD ColorOf(const SEntity* entity, const SEntityType& type) const;

  CEditorMap& m_Map;
  LONG m_iWidth;
  LONG m_iHeight;
  SMinimapProjection m_Projection;
  std::vector<DWORD> m_Entities;
  std::vector<DWORD> m_Overlay;
  std::vector<SEntity*> m_Walk;
  bool m_bDirty = true;
};
