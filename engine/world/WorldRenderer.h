// The world renderer: the game-side layer over the 3-D engine that draws
// the battlefield of a running game. It owns the drawers of terrain,
// decals, entities, shadows, tracks, weather and debug shapes, sets the
// engine's lights, fog, sampler and stencil states around them and runs
// them each frame in the order of a fixed table of 60 passes.
//
// While a renderer exists, g_pWorldRenderer names it.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/device/W3DeviceResource.h"
#include "engine/objects/W3Material.h"
#include "engine/world/CameraTrack.h"
#include "engine/world/EntityDrawRules.h"
#include "engine/world/EntityRenderer.h"
#include "engine/world/GroundDecalRenderer.h"
#include "engine/world/SwayAnimator.h"
#include "engine/world/WorldDebugDraw.h"
#include "engine/world/WorldDrawTypes.h"
#include "engine/world/WorldMarks.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/win32/Win32Types.h"
#include "world/map/WorldRenderGlobals.h"

class CDebugShapeRenderer;
class CMap;
class CWorldAttribute;
class CWorldRenderer;
struct CW3ObjectInstance;
struct D3DXVECTOR3;
struct SEntity;

// The world renderer while one exists (its constructor sets it, its
// destructor clears it).
extern CWorldRenderer* g_pWorldRenderer;
// 1 while the fog of war is not drawn this frame.
extern BYTE fogOfWarOff;

class CEntityRenderer;
class CEntityTrailRenderer;
class CFrameStatistics;
class CGroundDecalRenderer;
class CResourceSource;
class CShadowMap;
class CSoundDebugOverlay;
class CTerrainRenderer;
class CTrackRenderer;
class CVisibleArea;
class CW3BillboardQuad;
class CW3Camera;
class CW3DebugShape;
class CW3Device;
class CW3Font;
class CW3Object;
class CW3SpriteBatch;
class CW3Texture;
class CWeatherRenderer;
class CWorldEffectChain;
struct MapEnvironmentEntry;
struct SPlayerRecord;

// One entry of the pass table: the pass code and the flag bits handed to it.
// A model's ground height grid: width x height floats, row by row.
struct SModelHeightGrid {
  LONG width = 0;
  LONG height = 0;
  std::vector<float> heights;
};

struct SWorldPass {
  BYTE code;
  BYTE flags;
};
inline constexpr std::size_t kWorldPassCount = 60;
// The passes of a frame in order, ended by {0, 0}.
extern const SWorldPass g_aWorldPasses[kWorldPassCount + 1];

// Told of every pass the frame runs (after its skip conditions), in order.
class IWorldPassListener {
 public:
  virtual ~IWorldPassListener() = default;
  virtual void OnPass(int code, DWORD flags) = 0;
};

// The texture group of the world's textures.
inline constexpr int kWorldTextureGroup = 2;
// The three mark textures, in the order they are loaded.
inline constexpr const char* kWorldMarkTextureNames[3] = {
    "gui\\other\\shadowmark.tga", "gui\\other\\BuildingPlace.tga", "gui\\other\\sm_catapult.tga"};
inline constexpr const char* kWorldBackgroundObjectName = "building_background.gobj";
// The folder of captured frames under the user's save folder, and the
// longest capture prefix taken.
inline constexpr const char* kWorldCaptureFolder = "Capture";
inline constexpr std::size_t kWorldCapturePrefixMax = 64;
// The map flag that keeps the fog of war off.
inline constexpr DWORD kMapFlagNoFog = 0x4;
// The entity flag of the entities whose nearness to the line of sight the
// camera measures.
inline constexpr DWORD kEntityFlagCameraProximity = 0x20000000u;

class CWorldRenderer final : public CW3DeviceResource {
 public:
  explicit CWorldRenderer(CW3Device* device);
  CWorldRenderer(const CWorldRenderer&) = delete;
  CWorldRenderer& operator=(const CWorldRenderer&) = delete;
  // Clears g_pWorldRenderer, releases the resources and leaves the
  // device's resource list.
  ~CWorldRenderer();

  // The renderer keeps no device objects of its own.
  DWORD ReleaseDeviceData() override { return 0x00048000u; }
  DWORD RestoreDeviceData() override { return 0x00048000u; }

  // Where the textures and objects are read from (the game's files).
  void SetResourceSource(CResourceSource* source) { m_pSource = source; }
  CResourceSource* GetResourceSource() const { return m_pSource; }
  // Creates the drawers and loads the mark textures: 0 on success,
  // 0x80048008 when an allocation fails, else the failing step's code.
  DWORD LoadResources(SPlayerRecord* players, LONG viewingPlayer);
  // Destroys the drawers (a running capture is stopped and "gfx_Capture"
  // reads "0" afterwards in every case).
  void ReleaseResources();

  void SetCamera(CW3Camera* camera) { m_pCamera = camera; }
  void SetViewingPlayer(LONG player);
  DWORD SetMap(CMap* map);
  void SetEnvironment(const MapEnvironmentEntry* environment) { m_pEnvironment = environment; }
  void SetMeasureNode(void*) {}
  // The desktop width the frame reads (-1: the GUI's active desktop).
  void SetDesktopWidth(INT width) { m_nDesktopWidth = width; }
  void SetStatistics(CFrameStatistics* statistics) { m_pStatistics = statistics; }
  void SetSoundOverlay(CSoundDebugOverlay* overlay) { m_pSoundOverlay = overlay; }
  void SetPassListener(IWorldPassListener* listener) { m_pPassListener = listener; }
  // The user's save folder; captured frames go into its "Capture" folder.
  void SetSaveFolder(const char* folder) { m_strSaveFolder = folder != nullptr ? folder : ""; }
  // The file prefix of the running capture (folder and name).
  const std::string& GetCapturePrefix() const { return m_strCapturePrefix; }

  // What the map view holds for the marks of the frame: the siege units of
  // the local player's selection (their firing sectors, pass 29) and the
  // building placement (its ghosts in the placing player's colour while it
  // is active, pass 31). Both stay until they are set again.
  void SetSiegeSelection(std::vector<SSiegeSectorUnit> units) { m_SiegeSelection = std::move(units); }
  const std::vector<SSiegeSectorUnit>& GetSiegeSelection() const { return m_SiegeSelection; }
  void SetPlacementGhosts(bool active, std::vector<SPlacementRecord> records, D3DCOLOR colour) {
    m_bPlacementActive = active;
    m_PlacementRecords = std::move(records);
    m_dwPlacementColour = colour;
  }
  bool IsPlacementActive() const { return m_bPlacementActive; }
  const std::vector<SPlacementRecord>& GetPlacementGhosts() const { return m_PlacementRecords; }
  D3DCOLOR GetPlacementColour() const { return m_dwPlacementColour; }
  // The placement's ground decals (its cells, or the old style's rectangle),
  // drawn with the placement mark texture before the ghosts (pass 31).
  void SetPlacementDecals(std::vector<SGroundDecalRecord> decals) { m_PlacementDecals = std::move(decals); }
  const std::vector<SGroundDecalRecord>& GetPlacementDecals() const { return m_PlacementDecals; }
  // The game world's cell-mark grid (not owned; null: none) and the
  // placement overlay over it (on: nothing changes; off: the grid's
  // placement marks are cleared).
  void SetCellMarkGrid(SCellMarkGrid* grid) { m_pCellMarks = grid; }
  SCellMarkGrid* GetCellMarkGrid() const { return m_pCellMarks; }
  void SetPlacementMarks(bool on) { ::SetPlacementMarks(m_pCellMarks, on); }

  // Draws one frame: level of the map, the view's visible rectangle and the
  // frame flags (bit 1 render the shadow map, bit 2 the footprint grid).
  void Draw(LONG level, const SWorldView& view, DWORD unused, DWORD flags);

  // Light 0 of the device from one of the four light sets (on), or off.
  void SetTerrainLight(bool on);
  void SetEntityLight(bool on);
  void SetLightRecord1(bool on);
  void SetLightRecord2(bool on);
  void SelectLightSet(int set, bool on);

  // The camera's proximity value from the flagged entities of the draw
  // list.
  void UpdateCameraProximity();
  // The frame's building bases: the own level of every visual entity that
  // stands on the shown map with a level placed in it, registered with the
  // decals (held until the next frame's).
  void RegisterBuildingBases();
  const std::vector<SDecalBuildingBase>& GetBuildingBases() const { return m_FrameBases; }
  // Picking and projection (WorldRendererPicking.cpp): the terrain cell
  // under a screen point on the shown map or on a given one, the pixel of a
  // world position, and texts and textures drawn at world positions.
  bool PickTerrain(LONG screenX, LONG screenY, POINT* cellOut, D3DVECTOR* pointOut, const RECT* viewport,
                   bool roundToVertex, float heightOffset);
  bool PickTerrainOfMap(CMap* map, LONG screenX, LONG screenY, POINT* cellOut, D3DVECTOR* pointOut,
                        const RECT* viewport, bool roundToVertex, float heightOffset);
  void ProjectToScreen(const D3DVECTOR& position, LONG* xOut, LONG* yOut) const;
  DWORD DrawTextAtWorldPos(const D3DVECTOR& position, const char* text, DWORD colour, bool shadow, bool useGuiFont);
  DWORD DrawTextureAtWorldPos(const D3DVECTOR& position, CW3Texture* texture, DWORD colour);
  // The entity under a screen point: with a level (its world) the entities
  // of an area query over viewRect (cells of the level's grid, right and
  // bottom exclusive; null: twice the level map's size, all of it), without
  // one the whole entity table; the nearest hit in front of the camera, the
  // first found at equal distance. False when none.
  bool PickEntity(LONG screenX, LONG screenY, CWorldAttribute* level, const RECT* viewRect, const RECT* viewport,
                  SEntity** entityOut, D3DVECTOR* pointOut);
  // The same over the bridges of the entity table alone: entities that
  // carry a map level of their own and stand in none.
  bool PickBridge(LONG screenX, LONG screenY, const RECT* viewport, SEntity** bridgeOut, D3DVECTOR* pointOut);
  // The model's ray test in its own space: the distance to the nearest
  // collision triangle in front of the origin and the hit, -1.0 when none
  // (or no model). No flag changes the test yet.
  static float IntersectModelRay(const CW3ObjectInstance* model, const D3DXVECTOR3& origin,
                                 const D3DXVECTOR3& direction, D3DXVECTOR3* hitOut, DWORD flags);
  // The model's ground height grid (its first value grid that holds cells,
  // floats row by row) after posing its animation at frame 0; false when the
  // model cannot be loaded or has no such grid.
  static bool ModelHeightGrid(const CW3ObjectInstance* model, SModelHeightGrid* gridOut);
  // view x projection x viewport of the device's current state.
  void UpdateWorldToScreen();
  const D3DMATRIX& GetWorldToScreen() const { return m_WorldToScreen; }


  CCameraTrack& GetCameraTrack() { return m_CameraTrack; }
  IWorldDebugDraw* GetDebugDraw();

  // What the frame and the loading left.
  CW3Device* GetDevice() const { return m_pDevice; }
  CTerrainRenderer* GetTerrain() const { return m_pTerrain; }
  CEntityRenderer* GetEntities() const { return m_pEntities; }
  CGroundDecalRenderer* GetDecals() const { return m_pDecals; }
  CEntityTrailRenderer* GetTrails() const { return m_pTrails; }
  // The effects and target marks the frame draws.
  CWorldEffectChain* GetEffects() const { return m_pEffects; }
  CShadowMap* GetShadowMap() const { return m_pShadowMap; }
  CW3SpriteBatch* GetSprites() const { return m_pSprites; }
  CW3Texture* GetMarkTexture(int i) const { return i >= 0 && i < 3 ? m_apMarkTextures[i] : nullptr; }
  // The marker meshes by shape kind: 0 the bell, 1 the box, 2 the sphere
  // (null for another kind or before the resources are loaded).
  CW3DebugShape* GetMarkerShape(int kind) const { return kind >= 0 && kind < 3 ? m_apDebugMeshes[kind] : nullptr; }
  CW3Object* GetBackgroundObject() const { return m_pBackgroundObject; }
  LONG GetShadowLevel() const { return m_lShadowLevel; }
  DWORD GetFrameFlags() const { return m_dwFrameFlags; }
  // Bit 0 the fog of war, bit 1 the fog shader's detail.
  DWORD GetFogFlags() const { return m_dwFogFlags; }
  bool IsCapturing() const { return m_bCapturing; }
  bool AreMipStatesSet() const { return m_bMipStatesSet; }
  bool HasStencilSilhouettes() const { return m_bStencilSilhouettes; }
  bool IsDecalPassOpen() const { return m_bDecalPassOpen; }
  const SWorldPoint& GetShadowTarget() const { return m_ShadowTarget; }
  const SWorldFogRecord& GetFog() const { return m_Fog; }
  float GetUnitLightFactor() const { return m_fUnitLightFactor; }
  float GetOtherLightFactor() const { return m_fOtherLightFactor; }
  float GetShadowIntensity() const { return m_fShadowIntensity; }
  LONG GetLightIndex() const { return m_lLightIndex; }
  DWORD GetSunColor() const { return m_dwSunColor; }
  const float* GetLightColor() const { return m_afLightColor; }
  const SWorldLightBlock& GetTerrainLightBlock() const { return m_TerrainLight; }
  const SWorldLightBlock& GetEntityLightBlock() const { return m_EntityLight; }
  const SWorldLightSet& GetLightSetA() const { return m_LightSetA; }
  const SWorldLightSet& GetLightSetB() const { return m_LightSetB; }
  const D3DLIGHT9& GetLightRecord1() const { return m_LightRecord1; }
  const D3DLIGHT9& GetLightRecord2() const { return m_LightRecord2; }
  // The frame's wind (its wave set and blend) and the bindings the entity
  // passes were handed.
  const SSwayWaveSet& GetWind() const { return m_Wind; }
  const SSwayBlend& GetWindBlend() const { return m_WindBlend; }
  const float* GetObjectLightSet(int i) const { return m_afObjectLightSets[i & 1]; }
  DWORD GetFrameTime() const { return m_dwFrameTime; }

  // The device's stencil bits: those of its depth code (D24S8 8, D24X4S4 4,
  // D15S1 1, others 0).
  static int StencilBits(CW3Device* device);
  // A capture prefix is taken only as a bare name: no path separators, no
  // "..", 1 to 64 characters.
  static bool IsCapturePrefixAllowed(const char* prefix);
  // The proximity value of the smallest squared distance from the line of
  // sight (-1 when no entity counted).
  static float ProximityOfDistance(float squaredDistance);

 private:
  bool PickNearest(LONG screenX, LONG screenY, CWorldAttribute* level, const RECT* viewRect, const RECT* viewport,
                   bool bridgesOnly, SEntity** entityOut, D3DVECTOR* pointOut);
  // LoadResources' steps; a part whose own set-up runs out of memory throws.
  DWORD LoadResourceParts(SPlayerRecord* players, LONG viewingPlayer);
  void RunPass(int code, DWORD flags);
  void DrawStructurePass(int a, int b);
  // What the entity passes read of the frame: the light sets, the light
  // selector and the wind; then, once the shadow map is rendered and the
  // fog of war updated, their bindings.
  void FillFrameInputs(SEntityFrame& frame);
  void FillFrameBindings(SEntityFrame& frame);
  // Pass 22: the hidden units' stencil marks filled in their owners' colours.
  void FillPlayerSilhouettes();
  void DrawFootprintPass(int a);
  // The game server's time in milliseconds (0 without a server) and the
  // visible area the map view computed for the frame (null: none).
  static DWORD GameTime();
  const CVisibleArea* VisibleArea() const;
  // The footprint grid of the map being drawn over the visible rectangle
  // (the frame's step 15); the count of cubes drawn.
  LONG DrawFootprintGrid();
  // The shadow casters drawn into the shadow map (levels 2 to 4 with frame
  // flag bit 1 and a map); the entity passes' shader constants follow the
  // camera in every case. Whether any caster was drawn.
  bool RenderShadowMap(DWORD flags);
  void RestoreMipFilter();
  void SetMipStates(float bias);
  void StencilOff();
  void UpdateCapture();
  void StopCapture();
  void CopyEnvironment();
  void ApplyLight(const float ambient[4], const float diffuse[4], const float specular[4], const float direction[3]);
  INT DesktopWidth() const;

  CW3Device* m_pDevice;
  CResourceSource* m_pSource = nullptr;
  CTerrainRenderer* m_pTerrain = nullptr;
  CW3DebugShape* m_apDebugMeshes[3] = {};
  CShadowMap* m_pShadowMap = nullptr;
  SPlayerRecord* m_pPlayers = nullptr;
  CW3Texture* m_apMarkTextures[3] = {};
  SWorldView m_View;
  CGroundDecalRenderer* m_pDecals = nullptr;
  std::vector<SDecalBuildingBase> m_FrameBases;
  CW3BillboardQuad* m_pBillboard = nullptr;
  CW3SpriteBatch* m_pSprites = nullptr;
  CTrackRenderer* m_pTracks = nullptr;
  CWeatherRenderer* m_pWeather = nullptr;
  CEntityTrailRenderer* m_pTrails = nullptr;
  CDebugShapeRenderer* m_pDebugShapes = nullptr;
  CFrameStatistics* m_pStatistics = nullptr;
  CEntityRenderer* m_pEntities = nullptr;
  CW3Camera* m_pCamera = nullptr;
  const MapEnvironmentEntry* m_pEnvironment = nullptr;
  CSoundDebugOverlay* m_pSoundOverlay = nullptr;
  CWorldEffectChain* m_pEffects = nullptr;
  CW3Object* m_pBackgroundObject = nullptr;
  CCameraTrack m_CameraTrack;
  D3DMATRIX m_WorldToScreen = {};
  D3DLIGHT9 m_LightRecord1 = {};
  SWorldLightSet m_LightSetB = {};
  float m_afLightColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  SWorldLightSet m_LightSetA = {};
  D3DLIGHT9 m_LightRecord2 = {};
  SWorldLightBlock m_TerrainLight = {};
  SWorldLightBlock m_EntityLight = {};
  DWORD m_dwSunColor = 0;
  DWORD m_dwFrameFlags = 0;
  LONG m_lViewingPlayer = 0;
  bool m_bCapturing = false;
  bool m_bPendingTouch = false;
  bool m_bStencilSilhouettes = true;
  bool m_bDrawAirGroundPos = true;
  bool m_bDecalPassOpen = false;
  CW3Font* m_pTextFont = nullptr;
  DWORD m_dwFrameTime = 0;
  LONG m_lShadowLevel = 0;

  // The frame's working values.
  CMap* m_pMap = nullptr;
  INT m_nDesktopWidth = -1;
  IWorldPassListener* m_pPassListener = nullptr;
  bool m_bMipStatesSet = false;
  bool m_bSkipTerrain = false;
  bool m_bSkipEntities = false;
  bool m_bFootStepDebug = false;
  DWORD m_dwFogFlags = 0;
  DWORD m_dwWeatherLightColor = 0;
  SWorldPoint m_ShadowTarget;
  SWorldFogRecord m_Fog;
  float m_fUnitLightFactor = 1.0f;
  float m_fOtherLightFactor = 1.0f;
  float m_fShadowIntensity = 0.5f;
  LONG m_lLightIndex = -1;
  bool m_bDebugTextureLogged = false;
  std::vector<SSiegeSectorUnit> m_SiegeSelection;
  std::vector<SPlacementRecord> m_PlacementRecords;
  std::vector<SGroundDecalRecord> m_PlacementDecals;
  bool m_bPlacementActive = false;
  D3DCOLOR m_dwPlacementColour = 0;
  SCellMarkGrid* m_pCellMarks = nullptr;
  // What the entity passes borrow of the frame: the objects' light-set
  // blocks, the wind's wave sets and blend, and the shadow-map and
  // fog-of-war bindings.
  struct SLightSelector final : IEntityLightSelector {
    CWorldRenderer* owner = nullptr;
    void SelectLightSet(int set, bool on) override { owner->SelectLightSet(set, on); }
  } m_LightSelector;
  float m_afObjectLightSets[2][kEntityObjectLightSetFloats] = {};
  SSwayWaveSet m_Wind;
  SSwayWaveSet m_WindFrom;
  SSwayWaveSet m_WindTo;
  SSwayBlend m_WindBlend;
  SW3MapProvider m_ShadowBinding;
  SW3MapProvider m_FogBinding;
  std::string m_strSaveFolder;
  std::string m_strCapturePrefix;
};
