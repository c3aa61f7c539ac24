// The baked point lighting of one map's terrain: the lights that reach each
// 8 x 8 block of vertices are gathered once and summed per vertex into a
// diffuse and a specular grid that the world renderer reads. A change
// relights only the rectangle its lights can reach.
#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/objects/W3MeshPart.h"
#include "platform/win32/Win32Types.h"
#include "world/map/StaticLight.h"

struct SMapCellRect;

class CMap;
class CW3Object;
class IPropertyArchive;
struct SEntity;

// The colours of one lit model part, one word per vertex (0x00RRGGBB).
struct PartLighting {
  LONG iPart = 0;
  DWORD dwBytes = 0;
  std::vector<DWORD> Diffuse;
  std::vector<DWORD> Specular;
};

// Bit of EntityLighting::dwFlags: some part received light in the last
// relight of the entity.
inline constexpr DWORD kEntityLightingLit = 0x1;

// The baked colours of one entity's model, and the set of them the model
// is handed before it is drawn.
struct EntityLighting {
  DWORD dwFlags = 0;
  CW3Object* pModel = nullptr;
  EntityId eid;
  std::vector<PartLighting> Parts;
  std::vector<SW3VertexColourEntry> Entries;
  SW3VertexColourSet Set;
};

// Entity flag (dwFlags2): the entity takes static light whatever its kind,
// and its model accepts restricted lights.
inline constexpr DWORD kEntityTakesStaticLight = 0x4000000;
// Entities of these id kinds take static light.
inline constexpr signed char kStaticLightKindBuilding = 2;
inline constexpr signed char kStaticLightKindObject = 3;
// A building waits in the building list until more than this share of it is
// built.
inline constexpr float kStaticLightBuiltShare = 0.5f;
// At most this many pending entities are lit per frame.
inline constexpr std::size_t kStaticLightPendingPerFrame = 3;

// Whether an entity takes static light: kind 2 or 3, or the entity flag.
bool TakesStaticLight(const SEntity* entity);
// The model an entity is drawn with: the visual entity's current
// animation's object, else the first object of its type's default visual
// set; null without one.
CW3Object* StaticLightModelOf(const SEntity* entity);
// The map an entity stands on (through its world grid), or null.
CMap* StaticLightMapOf(const SEntity* entity);

class StaticLightControl {
 public:
  using ProgressCallback = std::function<void(float)>;

  explicit StaticLightControl(CMap& map);
  StaticLightControl(const StaticLightControl&) = delete;
  StaticLightControl& operator=(const StaticLightControl&) = delete;

  // Full recalculation: every map light derived, then the vertices inside
  // the map's outer three rows and columns relit.
  void RecalcWithProgress(const ProgressCallback& progress);
  // Per-frame step at game time now: up to three pending entities lit,
  // fades stepped at most every 40 ms. Returns whether anything was relit.
  bool Update(DWORD now);
  // Buildings more than half built move to the pending list; pending
  // entities get their permanent lights (or, without light definitions,
  // their model lit): incrementally at most three from the end of the list,
  // else all of them. Returns whether it took any entry.
  bool ProcessPending(bool incremental);
  // A new or changed entity: a building waits until it is half built, any
  // other entity for the next frame. Ignored when it is on no map.
  void QueueEntity(SEntity* entity);
  // now: the entity's permanent lights at once; else it waits in the
  // building list.
  void OnEntityChanged(SEntity* entity, bool now);
  // The entity's visual is gone: its lights and its colours are dropped,
  // and it waits no more.
  void OnEntityRemoved(const EntityId& entity, bool relight);
  // on: the entity's fading lights are made, fading in from now; off: its
  // fading lights fade out from now.
  void SetEntityLightsFading(SEntity* entity, const EntityId& id, bool on, DWORD now);
  // A waiting entity replaced by another (a morph): the first entry of the
  // old id in each list takes the new id; nothing when the old entity is
  // lit already.
  void ReplaceWaitingEntity(const EntityId& oldId, const EntityId& newId);
  // The entity's permanent lights appended and what they reach relit.
  // False when the entity has no model or its model no light definitions.
  bool AddEntityLights(SEntity* entity);
  // The colours of an entity's model from the lights around it.
  void RelightEntity(SEntity* entity);
  // Every entity of a rectangle of cells relit; records left unlit freed.
  void RelightEntitiesInRect(LONG x0, LONG y0, LONG x1, LONG y1);
  // The same over a rectangle, or the whole map when none is given.
  void RecalcArea(const SMapCellRect* rect);
  // Before a draw: the entity's colours handed to the model when they were
  // made for that very model (true), else the model told it has none.
  bool ApplyModelLighting(CW3Object* model, const EntityId& entity);
  // After a draw: the model told it has no static colours.
  void ClearModelLighting(CW3Object* model);
  const EntityLighting* FindEntityLighting(const EntityId& entity) const;
  std::size_t GetEntityLightingCount() const { return m_Entities.size(); }
  // Relights the vertices of a rectangle of grid coordinates (its outer
  // row and column on every side stay as they are).
  void RelightVertices(LONG x0, LONG y0, LONG x1, LONG y1);
  // Deletes every restricted light.
  void RemoveRestrictedLights();
  // The editor's: every entity's permanent lights moved to where the
  // entity now stands.
  void RefreshEntityLightPositions();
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
  // The light made from a model definition for an entity.
  StaticLight LightOfDefinition(const SEntity* entity, const ModelLightDef& def) const;
  void FreeEntityLighting(DWORD key);
  void FreePart(PartLighting& part);
  // One part's colours from the gathered lights; whether any is not zero.
  bool ComputePart(CW3Object& model, LONG part, const D3DXMATRIX& world, const std::vector<float>& ground,
                   PartLighting& out);
  void RebuildColourSet(EntityLighting& record);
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
  std::unordered_map<DWORD, EntityLighting> m_Entities;
};

// The map's control, made when first asked for; the map frees it.
StaticLightControl& GetStaticLightControl(CMap& map);

// The full recalculation of every map of a chain, without progress.
void RecalculateAllStaticLights(CMap* firstMap);
// Restricted lights dropped on every map of a chain.
void RemoveRestrictedStaticLights(CMap* firstMap);

// What the visual entities tell the static lights, on the entity's map, or
// on every map of the chain when its id no longer names an entity: an
// entity made or changed (queued), an entity announced again when the
// visuals are rebuilt (now: its lights at once), an entity's visual gone
// (its lights removed and what they reached relit), and a trigger
// switching an entity's fading lights (a valid entity that takes no static
// light is ignored).
void NotifyStaticLightsOfEntity(CMap* firstMap, const EntityId& entity);
void NotifyStaticLightsEntityChanged(CMap* firstMap, const EntityId& entity, bool now);
void NotifyStaticLightsEntityRemoved(CMap* firstMap, const EntityId& entity);
void SetStaticLightsFading(CMap* firstMap, const EntityId& entity, bool on, DWORD now);
// A waiting entity replaced by another, on the map of the new one (nothing
// when that id is stale or its entity is on no map).
void ReplaceWaitingStaticLightEntity(const EntityId& oldId, const EntityId& newId);

// The chain of maps the visual entities' notifications reach (null: none);
// installs the notifications in the visual side. A new or newly seen
// entity is queued on its map; between the begin and the end of an update
// (the visual entities rebuilt after a change of shared vision) each
// announced entity gets its lights at once when seen, else once it is
// built, after the restricted lights were dropped, and the end
// recalculates every map.
void InstallStaticLightNotifications(CMap* firstMap);
void NotifyStaticLightsOfEntityGone(const EntityId& entity);
void StaticLightsBeginUpdate();
void SetStaticLightsOfEntity(const EntityId& entity, bool seen);
void StaticLightsEndUpdate();
// The shown map's per-frame step at game time now: its static lights
// (the map marked changed when they were relit) and its environment.
void StepShownMapLights(const EntityId& mapEntity, DWORD now);

// The saved-game entry "StaticLightControl": one block per map of the chain
// that has waiting entities or fading lights (nothing when skip is set).
void WriteStaticLightState(CMap* firstMap, IPropertyArchive& archive, bool skip);
// Reads the entry back into the maps of the chain; blocks naming no map of
// the chain, and what comes before a block's map id, are passed over. A
// value of the wrong width throws the archive's exception (0x80048811).
void ReadStaticLightState(CMap* firstMap, IPropertyArchive* archive);
