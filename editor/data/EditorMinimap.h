// The layers the editor draws over a map's minimap: its entities (ordinary
// ones and cliff elements switched separately), the units by class, the
// special objects with their markers and the overlay that shows where the
// ground is too high, too steep or blocked.
//
// A type's minimap picture kind is the kind byte of its harvest shell, as
// in the game's minimap: 0 objects shown by a marker, 1 objects drawn on
// the entity layer, any other value objects drawn as special objects; a
// type without the shell has no minimap picture.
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
// Minimap picture kinds (see above); kEditorMinimapNoPicture for none.
inline constexpr int kEditorMinimapNoPicture = -1;
inline constexpr int kEditorMinimapMarkerKind = 0;
inline constexpr int kEditorMinimapEntityKind = 1;
int GetEditorMinimapPictureKind(const SEntityType& type);

// One marker of the map: the cell rectangle of a special object with a
// picture of the marker kind, and whether such an object stands in it now.
struct SEditorMinimapMarker {
  LONG x0 = 0;
  LONG y0 = 0;
  LONG x1 = 0;
  LONG y1 = 0;
  bool bFlagged = false;
  bool Contains(LONG x, LONG y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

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
  // The special objects with a picture of neither the marker nor the
  // entity kind (0x20), in their types' minimap colour: the markers layer
  // cleared first, then drawn.
  void DrawSpecialObjects(DWORD flags);
  // One marker record per special object of the marker kind on the map:
  // the cells of its footprint (its rounded centre without one), unflagged.
  void RebuildMarkers();
  // With 0x20: every record flagged whose rectangle holds the rounded
  // centre of such an object now on the map (the others unflagged), and
  // the marker picture (of the type 163791455) drawn untinted onto the
  // markers layer at the centre of every flagged rectangle.
  void DrawMarkers(DWORD flags);
  // The ground overlay (0x40) over the overlay layer.
  void DrawTerrainOverlay(DWORD flags);
  void MarkDirty() { m_bDirty = true; }
  bool IsDirty() const { return m_bDirty; }

  const std::vector<DWORD>& GetEntityLayer() const { return m_Entities; }
  const std::vector<DWORD>& GetMarkerLayer() const { return m_Markers; }
  const std::vector<SEditorMinimapMarker>& GetMarkers() const { return m_MarkerRecords; }
  const std::vector<DWORD>& GetOverlayLayer() const { return m_Overlay; }
  std::vector<DWORD>& GetOverlayLayer() { return m_Overlay; }
  const SMinimapProjection& GetProjection() const { return m_Projection; }

 private:
  // The entity at its centre plus its type's minimap offset: its minimap
  // picture tinted by the colour when it has one, else a dot.
  void DrawEntity(std::vector<DWORD>& layer, const SEntity* entity, DWORD color, bool usePicture);
  DWORD ColorOf(const SEntity* entity, const SEntityType& type) const;
  void CollectEntities();

  CEditorMap& m_Map;
  LONG m_iWidth;
  LONG m_iHeight;
  SMinimapProjection m_Projection;
  std::vector<DWORD> m_Entities;
  std::vector<DWORD> m_Markers;
  std::vector<DWORD> m_Overlay;
  std::vector<SEditorMinimapMarker> m_MarkerRecords;
  std::vector<SEntity*> m_Walk;
  bool m_bDirty = true;
};
