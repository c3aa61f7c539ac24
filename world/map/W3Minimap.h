// The minimap of a map: the ground seen from above, sampled from the
// terrain textures that the terrain composed into the cell records and
// built coarse to fine over several updates, a shading picture from the
// vertex normals, the slot-2 ground, objects, markers and fog layers, and
// their composite written into a caller's buffer in a Direct3D pixel format.
//
// The minimap reads data only: the terrain textures reach it as locked
// texel blocks through the texture source that the renderer installs
// (SetMinimapTextureSource), never as device objects.
#pragma once

#include <vector>

#include "core/system/BuildVariant.h"
#include "platform/win32/Win32Types.h"
#include "world/map/MinimapMarkers.h"
#include "world/map/MinimapPixels.h"
#include "world/math/Vectors.h"

class CMap;
class CW3Device;
class CW3Image;
struct SEntity;
struct SEntityType;
struct STerrainTexture;

// Render flags of W3Minimap::Update.
inline constexpr DWORD MINIMAP_TERRAIN = 0x1;
inline constexpr DWORD MINIMAP_UNITS3 = 0x2;
inline constexpr DWORD MINIMAP_STARTS = 0x4;
inline constexpr DWORD MINIMAP_UNITS2 = 0x8;
inline constexpr DWORD MINIMAP_UNITS1 = 0x10;
inline constexpr DWORD MINIMAP_RESOURCES = 0x20;
inline constexpr DWORD MINIMAP_LIGHT = 0x80;
inline constexpr DWORD MINIMAP_ENVIRONMENT = 0x400;
inline constexpr DWORD MINIMAP_OBJECTS = 0x800;
inline constexpr DWORD MINIMAP_SHADING = 0x1000;
inline constexpr DWORD MINIMAP_VIEW = 0x2000;
inline constexpr DWORD MINIMAP_FOG = 0x4000;
inline constexpr DWORD MINIMAP_SLOT2 = 0x8000;
inline constexpr DWORD MINIMAP_TILESET_OBJECTS = 0x10000;
inline constexpr DWORD MINIMAP_STORED = 0x20000;

// The map's minimap: 192 x 192 pixels in four levels (the editor's build
// keeps 168 x 168).
inline constexpr DWORD kMinimapSide = kXxxEditorBuild ? 168 : 192;
inline constexpr DWORD kMinimapLevels = 4;
// The most levels a minimap takes (a level count is a shift of the sides).
inline constexpr LONG kMinimapMaxLevels = 16;
// Pixels outside the map in the shading layer.
inline constexpr DWORD kMinimapShadingOutside = 0x007F7F7Fu;
// The slot-2 ground colour.
inline constexpr DWORD kMinimapSlot2Color = 0x003B263Eu;
// The blue that water cells are tinted towards, and by how much.
inline constexpr DWORD kMinimapWaterColor = 0xFF0000FFu;
inline constexpr DWORD kMinimapWaterAlpha = 111;

// Where the minimap finds the texels of a terrain texture: the renderer
// locks its texture's top level for reading. Lock gives false when the
// texture cannot be locked (then Unlock is not called for it).
class IMinimapTextureSource {
 public:
  virtual ~IMinimapTextureSource() = default;
  virtual bool LockForReading(const STerrainTexture* texture, SMinimapTexels* texels) = 0;
  virtual void Unlock(const STerrainTexture* texture) = 0;
};

// Installs the source of every minimap (null: none, so that no texture can
// be locked); returns the one installed before.
IMinimapTextureSource* SetMinimapTextureSource(IMinimapTextureSource* source);
IMinimapTextureSource* GetMinimapTextureSource();

// Where the markers find the texels of an entity type's minimap image (its
// 1-based texture number): Lock gives false when it cannot be locked.
class IMinimapImageSource {
 public:
  virtual ~IMinimapImageSource() = default;
  virtual bool LockImage(LONG image, SMinimapTexels* texels) = 0;
  virtual void UnlockImage(LONG image) = 0;
};
IMinimapImageSource* SetMinimapImageSource(IMinimapImageSource* source);
IMinimapImageSource* GetMinimapImageSource();

// What a player remembers of an entity of the map: the image of it that the
// visual side keeps for that player's view.
struct SMinimapRemembered {
  const SEntityType* pType = nullptr;
  // The live server entity behind the image, or null (its last attack
  // makes the marker blink).
  const SEntity* pEntity = nullptr;
  // The view's stored position, in cells.
  float x = 0.0f;
  float y = 0.0f;
  // The owner the player last saw.
  BYTE ucOwner = 0;
  // The view is marked out of sight (its cells were never seen), greyed as
  // remembered (seen before, not now), or seen now by the server side's
  // test (then the server pass draws units and buildings).
  bool bOutOfSight = false;
  bool bRemembered = false;
  bool bSeenNow = false;
};

// Where the markers find the remembered images of a map under the fog: the
// visual-entity control answers from its static grid.
class IMinimapMemorySource {
 public:
  virtual ~IMinimapMemorySource() = default;
  // Each image of the map whose view for the player names a type and that
  // overlaps the rectangle of cells (both edges included), once.
  virtual void Collect(const CMap& map, const SMinimapRect& cells, int player,
                       std::vector<SMinimapRemembered>* out) = 0;
  // Whether the image of a garrison host is hidden for the player.
  virtual bool IsHiddenFor(const SEntity* host, int player) = 0;
};
IMinimapMemorySource* SetMinimapMemorySource(IMinimapMemorySource* source);

// A start location as the markers see it: x = -1 for none.
struct SMinimapStart {
  LONG iX = -1;
  LONG iY = 0;
  DWORD dwMapId = 0;
};
inline constexpr int kMinimapStartCount = 14;
// The type whose minimap image marks resource clusters.
inline constexpr DWORD kMinimapClusterTypeId = 163791455u;
// The colour of the camera view outline, and of the band the map view
// draws over the minimap window.
inline constexpr DWORD kMinimapViewLineColor = 0xFFFFFFFFu;
inline constexpr DWORD kMinimapViewBandColor = 0x7FFFFFC0u;
// The marker position of an entity in cells.
void MinimapMarkerPosition(const SEntity* entity, float* x, float* y);

// The four values of the projection matrix the minimap uses: map position =
// (ox + sx * px, oy + sy * py) for picture pixel (px, py).
struct SMinimapProjection {
  float m[4][4];
  float Sx() const { return m[0][0]; }
  float Sy() const { return m[1][1]; }
  float Ox() const { return m[3][0]; }
  float Oy() const { return m[3][1]; }
};

struct SMinimapRect {
  LONG x0;
  LONG y0;
  LONG x1;
  LONG y1;
  bool operator==(const SMinimapRect&) const = default;
};

// The view rectangle (x0, y0, x1, y1) in cells shown centred and uniformly
// scaled in the pixel rectangle; the map's proportions decide which side
// sets the scale.
void BuildMinimapProjection(const CMap* map, const SMinimapRect& view, const SMinimapRect& pixels,
                            SMinimapProjection* out);
// The square around a map of width x height: side = the longer side, centred
// across the shorter one.
SMinimapRect MinimapSquareRect(LONG width, LONG height);
// value x (to / from), for keeping one side of a size pair in proportion.
LONG MinimapScaleToAspect(LONG value, LONG to, LONG from);

class W3Minimap {
 public:
  W3Minimap();
  W3Minimap(const W3Minimap&) = delete;
  W3Minimap& operator=(const W3Minimap&) = delete;
  ~W3Minimap();

  // Pictures of w x h pixels in n levels (1 to kMinimapMaxLevels; others
  // are clamped) for the map; XXX_OK. Allocation failures throw the memory
  // control's exception.
  DWORD Create(CMap* map, LONG w, LONG h, LONG n);
  void ResetScan();
  void Restart();
  void SetCoarseToFine(bool on);
  void SetIncremental(bool on) { m_bIncremental = on ? 1 : 0; }
  void Invalidate();
  // The view in cells (null: the whole map); a rectangle that does not lie
  // inside the map is clamped to it, an empty one is the whole map.
  void SetViewRect(const SMinimapRect* rect);
  // The map view's rectangle for a map: its playable rectangle in cells, or
  // null (the whole map) when that lies within 4 cells of every edge.
  static bool PlayableViewRect(const CMap& map, SMinimapRect* out);

  // The whole pipeline into the caller's buffer, which must have the
  // minimap's own size: XXX_OK, or XXX_E_FAIL with nothing written for a
  // minimap without pictures, a null buffer, another size or a pitch
  // narrower than a row.
  DWORD Update(void* pixels, LONG width, LONG height, LONG pitch, DWORD format, DWORD flags,
               const CW3Image* stored);

  // Stored pictures of the scenario file (w x h pixels, rows of pitch
  // bytes, size bytes in all). A picture whose size is not the minimap's or
  // whose bytes do not hold its rows is not taken: false.
  bool LoadStoredGround(const BYTE* pixels, LONG width, LONG height, LONG pitch, DWORD size, DWORD format);
  bool LoadStoredShading(const BYTE* pixels, LONG width, LONG height, LONG pitch, DWORD size, DWORD format);
  void Release();

  // The markers layer cleared and drawn again: units, resources, clusters,
  // the view outline and the start crosses that the flags ask for (the
  // projection is the last update's). Update calls it.
  void DrawMarkers(DWORD flags);
  // The scenario's start locations (up to kMinimapStartCount).
  void SetStartLocations(const SMinimapStart* starts, int count);
  // The resource clusters of the map's resources, rebuilt from the entities
  // of the map's world grid.
  void BuildResourceClusters();
  // Clusters from the marker positions of the map's cluster resources.
  void SetResourceClusters(const std::vector<SMinimapPoint>& points);
  const std::vector<SMinimapCluster>& GetClusters() const { return m_Clusters; }
  // The four ground points (x, y in cells) of the camera view; the map view
  // keeps them up to date.
  void SetViewCorners(const float corners[4][2]);
  // The view outline as a translucent band over the minimap window drawn
  // on screen at rect (x0, y0, x1, y1).
  void DrawViewQuad(CW3Device* device, const SMinimapRect& screen) const;
  // The corner i projected onto the picture.
  void ViewCornerPixel(int i, LONG* px, LONG* py) const;
  bool AreObjectsDirty() const { return m_bObjectsDirty != 0; }

  // State the map view and the tests look at.
  bool IsScanActive() const { return m_bScanActive != 0; }
  bool IsShadingDirty() const { return m_bShadingDirty != 0; }
  bool IsFogDirty() const { return m_bFogDirty != 0; }
  bool IsSlot2Dirty() const { return m_bSlot2Dirty != 0; }
  void SetFogDirty() { m_bFogDirty = 1; }
  // The terrain's call when the slot-2 texture of a cell changed.
  void MarkSlot2Dirty() { m_bSlot2Dirty = 1; }
  LONG GetWidth() const { return m_iPicWidth; }
  LONG GetHeight() const { return m_iPicHeight; }
  LONG GetLevelCount() const { return m_iLevelCount; }
  LONG GetCurrentLevel() const { return m_iCurrentLevel; }
  LONG GetPixelsDone() const { return m_iPixelsDone; }
  const SMinimapRect& GetViewRect() const { return m_ViewRect; }
  const SMinimapProjection& GetProjection() const { return m_Projection; }
  const SMinimapRect& GetPixelWindow() const { return m_PixelWindow; }
  const SMinimapRect& GetQueryRect() const { return m_QueryRect; }
  const DWORD* GetLevelImage(LONG level) const { return m_Levels[static_cast<std::size_t>(level)]; }
  const DWORD* GetDisplayImage() const { return m_pDisplay; }
  const DWORD* GetShadingLayer() const { return m_pShading; }
  const DWORD* GetSlot2Layer() const { return m_pSlot2; }
  const BYTE* GetFogLayer() const { return m_pFog; }
  DWORD* GetObjectsLayer() { return m_pObjects; }
  DWORD* GetMarkersLayer() { return m_pMarkers; }
  DWORD GetAmbient() const { return m_dwAmbient; }

  // Game time at which the light set-up reads the map environment (the map
  // view sets it each frame).
  DWORD m_dwEnvironmentTime = 0;

 private:
  void SetupLight(DWORD flags);
  void BuildSlot2Layer(DWORD flags);
  void ScanTerrain(DWORD flags);
  void BuildShadingLayer();
  void BuildFogLayer();
  void DrawUnits(const std::vector<SEntity*>& entities, const std::vector<SMinimapRemembered>& remembered,
                 DWORD flags);
  bool DrawUnit(SEntity* entity, const SEntityType& type, DWORD flags);
  void DrawRememberedUnit(const SMinimapRemembered& image, DWORD flags);
  void DrawResources(const std::vector<SEntity*>& entities, const std::vector<SMinimapRemembered>& remembered,
                     DWORD flags);
  void DrawClusters(const std::vector<SEntity*>& entities, const std::vector<SMinimapRemembered>& remembered,
                    DWORD flags);
  // Marks the first cluster whose box holds the cell.
  void MarkCluster(LONG x, LONG y);
  void DrawViewOutline();
  void BuildObjectsLayer(DWORD flags);
  void DrawStartLocations();
  // The marker of a type at (x, y) in the layer, with its image or filled.
  void DrawMarker(DWORD* layer, const SEntityType& type, float x, float y, DWORD color, bool useImage);
  void Composite(BYTE* pixels, LONG width, LONG height, LONG pitch, DWORD format, DWORD flags,
                 const CW3Image* stored);
  // The ground colour of one picture position; false when a texture cannot
  // be locked.
  bool GroundColor(float mx, float my, DWORD flags, DWORD* out);
  DWORD LightFactor(LONG cx, LONG cy, float fx, float fy, DWORD flags) const;
  // The vertex normals of a cell's four corners interpolated at (fx, fy).
  Vec3 CellNormal(LONG cx, LONG cy, float fx, float fy) const;
  // The map's vertex normal, worked out once an update: the layers ask for
  // each vertex once for every picture position around it.
  Vec3 VertexNormal(LONG vx, LONG vy) const;
  bool CellInView(LONG cx, LONG cy) const;
  const SMinimapTexels* LockTexture(const STerrainTexture* texture);
  void UnlockTextures();
  DWORD* LayerAlloc();
  void FreeBuffers();

  struct SLockedTexture {
    const STerrainTexture* pTexture;
    SMinimapTexels texels;
  };

  CMap* m_pMap = nullptr;
  LONG m_iMapWidth = 0;
  LONG m_iMapHeight = 0;
  LONG m_iPicWidth = 0;
  LONG m_iPicHeight = 0;
  float m_fAspectX = 1.0f;
  float m_fAspectY = 1.0f;
  LONG m_iLevelCount = 0;
  LONG m_iCurrentLevel = 0;
  std::vector<DWORD*> m_Levels;
  DWORD* m_pPrevLevel = nullptr;
  LONG m_iPrevWidth = 0;
  LONG m_iPrevHeight = 0;
  LONG m_iBudget = 0;
  LONG m_iScanX = 0;
  LONG m_iScanY = 0;
  LONG m_iPixelsDone = 0;
  BYTE m_bCoarseToFine = 1;
  BYTE m_bIncremental = 1;
  DWORD m_dwAmbient = 0xFFFFFFFFu;
  DWORD m_dwAdditive = 0;
  DWORD m_dwDiffuse = 0xFFFFFFFFu;
  float m_afLightDir[3] = {0.0f, 1.0f, 0.0f};
  BYTE m_bScanActive = 1;
  BYTE m_bShadingDirty = 1;
  BYTE m_bObjectsDirty = 1;
  BYTE m_bSlot2Dirty = 1;
  BYTE m_bFogDirty = 1;
  DWORD* m_pDisplay = nullptr;
  DWORD* m_pSlot2 = nullptr;
  DWORD* m_pWorking = nullptr;
  DWORD* m_pShading = nullptr;
  DWORD* m_pObjects = nullptr;
  DWORD* m_pMarkers = nullptr;
  BYTE* m_pFog = nullptr;
  SMinimapRect m_ViewRect = {0, 0, 0, 0};
  SMinimapRect m_LastViewRect = {0, 0, 0, 0};
  SMinimapProjection m_Projection = {};
  SMinimapRect m_PixelWindow = {0, 0, 0, 0};
  SMinimapRect m_QueryRect = {0, 0, 0, 0};
  std::vector<SLockedTexture> m_Locked;
  std::vector<LONG> m_FogColumns;
  // The vertex normals of the update in progress: an entry holds when its
  // stamp is the update's (m_dwNormalStamp, 0 outside an update).
  struct SVertexNormal {
    Vec3 normal;
    DWORD stamp;
  };
  mutable std::vector<SVertexNormal> m_VertexNormals;
  LONG m_iNormalRow = 0;
  DWORD m_dwNormalStamp = 0;
  DWORD m_dwLastNormalStamp = 0;
  SMinimapStart m_aStarts[kMinimapStartCount];
  std::vector<SMinimapCluster> m_Clusters;
  float m_afViewCorners[4][2] = {};
};
