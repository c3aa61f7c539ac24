// The baked point lighting of one map's terrain: the lights that reach each
// 8 x 8 block of vertices are gathered once and summed per vertex into a
// diffuse and a specular grid that the world renderer reads. A change
// relights only the rectangle its lights can reach.
#pragma once

#include <functional>
#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/map/StaticLight.h"

class CMap;
class IPropertyArchive;

class StaticLightControl {
 public:
  using ProgressCallback = std::function<void(float)>;

  explicit StaticLightControl(CMap& map);
  StaticLightControl(const StaticLightControl&) = delete;
  StaticLightControl& operator=(const StaticLightControl&) = delete;

  // Full recalculation: every map light derived, then the vertices inside
  // the map's outer three rows and columns relit.
  void RecalcWithProgress(const ProgressCallback& progress);
  // Per-frame step at game time now: fades stepped at most every 40 ms.
  // Returns whether anything was relit.
  bool Update(DWORD now);
  // Relights the vertices of a rectangle of grid coordinates (its outer
  // row and column on every side stay as they are).
  void RelightVertices(LONG x0, LONG y0, LONG x1, LONG y1);
  // Deletes every restricted light.
  void RemoveRestrictedLights();
  // Starts fading out, from game time now, the entity's lights that belong
  // to its life (fading lights); permanent lights stay.
  void FadeOutEntityLights(const EntityId& entity, DWORD now);
  // Deletes the entity's lights; with relight, relights what they reached.
  // Returns whether any was deleted.
  bool RemoveEntityLights(const EntityId& entity, bool relight);
  // Appends a light of the control (its values derived); returns its index.
  std::size_t AddLight(const StaticLight& light);
  // Lights within a horizontal squared margin of a centre: the map's lights
  // from last to first, then the control's; restricted ones only when
  // accepted (the terrain accepts them all).
  void GatherLights(float x, float z, float margin, bool acceptRestricted);
  void GatherLightsForTerrain(float x, float z, float margin);

  // Entities waiting for their permanent lights, and buildings waiting to
  // be half built.
  std::vector<EntityId>& GetPending() { return m_Pending; }
  std::vector<EntityId>& GetBuilding() { return m_Building; }
  // Whether the saved state holds anything of this map: a waiting entity
  // or a fading light.
  bool HasSavedState() const;
  // The map's block of the "StaticLightControl" entry, and one light of it
  // read from the block just entered (appended with its values derived).
  void WriteState(IPropertyArchive& archive) const;
  void ReadSavedLight(IPropertyArchive& archive);

  DWORD GetDiffuse(LONG column, LONG row) const { return m_Diffuse[column + row * m_iVertexWidth]; }
  DWORD GetSpecular(LONG column, LONG row) const { return m_Specular[column + row * m_iVertexWidth]; }
  const DWORD* GetDiffuseGrid() const { return m_Diffuse.data(); }
  const DWORD* GetSpecularGrid() const { return m_Specular.data(); }
  LONG GetVertexWidth() const { return m_iVertexWidth; }
  LONG GetVertexHeight() const { return m_iVertexHeight; }
  int GetMemoryUsed() const { return m_iMemoryUsed; }
  const std::vector<StaticLight>& GetLights() const { return m_Lights; }
  const std::vector<const MapLight*>& GetGathered() const { return m_Gathered; }

 private:
  void RelightVertexBlock(LONG bx, LONG by, LONG columns, LONG rows);
  void Relight(LightRect rect, LONG margin);
  std::vector<MapLight>* MapLights() const;

  CMap& m_Map;
  int m_iMemoryUsed = 0;
  LONG m_iVertexWidth = 0;
  LONG m_iVertexHeight = 0;
  DWORD m_dwLastFadeUpdate = 0;
  std::vector<const MapLight*> m_Gathered;
  std::vector<StaticLight> m_Lights;
  std::vector<DWORD> m_Diffuse;
  std::vector<DWORD> m_Specular;
  ProgressCallback m_Progress;
  std::vector<EntityId> m_Pending;
  std::vector<EntityId> m_Building;
};

// The map's control, made when first asked for; the map frees it.
StaticLightControl& GetStaticLightControl(CMap& map);

// The full recalculation of every map of a chain, without progress.
void RecalculateAllStaticLights(CMap* firstMap);

// The saved-game entry "StaticLightControl": one block per map of the chain
// that has waiting entities or fading lights (nothing when skip is set).
void WriteStaticLightState(CMap* firstMap, IPropertyArchive& archive, bool skip);
// Reads the entry back into the maps of the chain; blocks naming no map of
// the chain, and what comes before a block's map id, are passed over. A
// value of the wrong width throws the archive's exception (0x80048811).
void ReadStaticLightState(CMap* firstMap, IPropertyArchive* archive);
