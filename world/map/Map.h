// One map level: vertex and cell grids of the ground, per-cell summaries and
// stacks, level settings, environment tracks and the objects built on them.
#pragma once

#include <vector>

#include "core/containers/XxxString.h"
#include "core/system/BuildVariant.h"
#include "engine/W3Image.h"
#include "platform/win32/Win32MessageBox.h"
#include "world/map/MapObjectLists.h"
#include "world/map/StaticLight.h"
#include "world/math/Vectors.h"
#include "world/entities/WorldAccess.h"

// Map positions the code keeps per stored map cell: the game works in half
// cells and doubles what a map file stores in cells; the editor's build
// keeps cells.
inline constexpr LONG kMapCellScale = kXxxEditorBuild ? 1 : 2;

class CMapEnvironment;
struct MapEnvironmentEntry;
class CMapGrid;
class CTerrain;
class StaticLightControl;
class W3Minimap;
class CW3Camera;
class CW3Device;
class CW3Object;
class CWorldStream;
struct STilesetRecord;
struct STerrainKind;
struct STerrainTexture;
struct STextureItem;
struct STextureTileSet;

// Level flags.
inline constexpr DWORD MAP_FLAG_OWNS_SHARED = 0x01;
inline constexpr DWORD MAP_FLAG_CAVE = 0x02;
inline constexpr DWORD MAP_FLAG_HIDE_FOGSHADER = 0x04;
inline constexpr DWORD MAP_FLAG_CAMERA_HEIGHTMAP = 0x08;
inline constexpr DWORD MAP_FLAG_NOT_SELECTABLE = 0x10;
inline constexpr DWORD MAP_FLAG_NO_BLACK_FRAME = 0x20;
inline constexpr DWORD MAP_FLAG_CATACOMB = 0x40;

// Cell flags.
inline constexpr BYTE MAP_CELL_DIAGONAL = 0x01;
inline constexpr BYTE MAP_CELL_DIAGONAL_COPY = 0x02;
inline constexpr BYTE MAP_CELL_FIXED_DIAGONAL = 0x10;
inline constexpr BYTE MAP_CELL_FLAT = 0x40;

// Cell-stack flags.
inline constexpr BYTE MAP_STACK_LOADED = 0x02;
inline constexpr BYTE MAP_STACK_MARK = 0x04;
inline constexpr int kMapStackDepth = 16;

// The largest width or height in cells a map may have.
inline constexpr LONG kMapMaxCells = 512;
// The largest height a map may hold: the loader keeps heights as whole
// thousandths in a 32-bit integer, so a height beyond this does not fit.
inline constexpr float kMapMaxHeight = 2147483.0f;
// What one scenario may hold in all, checked by the readers before they
// allocate: a scenario file is outside input, and a few kilobytes of map
// blocks must not ask for gigabytes.
inline constexpr DWORD kScenarioMaxMaps = 32;
// Four maps of the largest size, counted at the size the maps are made.
inline constexpr DWORD kScenarioMaxMapCells = 4 * kMapMaxCells * kMapMaxCells;
inline constexpr DWORD kMapTilesetColorNone = 0xFF8C4740u;
inline constexpr DWORD kMapPreviewRenderFlags = 101567;
inline constexpr DWORD kMapTerrainKindA = 0x75b1656u;
inline constexpr DWORD kMapTerrainKindB = 0xe2118c1u;

struct SMapCellSummary {
  float fAvgHeight;
  BYTE ucSlope;
};

struct SMapVertex {
  float fHeight;
  float fHeight2;
  DWORD dwColor;   // 0x00RRGGBB
  DWORD dwAlpha;   // alpha << 24
  BYTE aNormal[4];  // x, y, z packed, 0
};

// One texture entry of a cell: the item and, per corner, alpha, u, v. The
// ground texture model (CTerrain) names its entries by terrain texture.
struct SMapTextureEntry {
  const STextureItem* pItem;
  const STerrainTexture* pTexture;
  BYTE aCorner[4][3];
};

struct SMapCellRecord {
  SMapVertex* pVertex;  // the corner vertex (x, y)
  float fValue;
  BYTE ucFlags;
  WORD wTexCount;
  SMapTextureEntry aTex[4];
};

struct SMapVertexColor {
  DWORD dwColor;  // 0x00RRGGBB
  BYTE ucIntensity;
  BYTE ucBlend;
};

struct SCellStack {
  const STerrainKind* apKinds[kMapStackDepth];
  BYTE ucCount;
  BYTE ucFlags;
};

// The pooled chain of animated minimap signals.
struct SMapSignal {
  SMapSignal* pNext;
  SMapSignal* pPrev;
  CW3Object* pObject;
  LONG iCellX;
  LONG iCellY;
  DWORD dwStartTime;
};

class CMapSignalList {
 public:
  CMapSignalList() = default;
  CMapSignalList(const CMapSignalList&) = delete;
  CMapSignalList& operator=(const CMapSignalList&) = delete;
  ~CMapSignalList() { Destroy(); }

  // A node from the free chain (a new one when it is empty), made active.
  SMapSignal* Add(CW3Object* object, LONG x, LONG y, DWORD startTime);
  // Moves an active node to the free chain.
  void Expire(SMapSignal* node);
  void Clear();
  void Destroy();
  void AssignFrom(const CMapSignalList& other);
  void Reserve(DWORD count);

  DWORD m_dwCount = 10;
  BYTE m_bCleared = 0;
  SMapSignal* m_pActiveHead = nullptr;
  SMapSignal* m_pActiveTail = nullptr;
  DWORD m_dwActiveCount = 0;
  SMapSignal* m_pFreeHead = nullptr;
  DWORD m_dwFreeCount = 0;
};

// The head of a scenario's chain of maps and the scenario's settings the map
// reads. The scenario object carries one.
// What the maps read so far take of a scenario's limits.
struct SMapReadTotals {
  DWORD dwMaps = 0;
  DWORD dwCells = 0;
  DWORD dwEnvKeys = 0;
};

struct SMapChainOwner {
  CMap* pFirstMap = nullptr;
  // The environment the maps of the chain play over game time (the
  // scenario's own); none for a bare chain.
  CMapEnvironment* pEnvironment = nullptr;
  BYTE bSkipStoredMinimapLayers = 0;
  // Counted by the map reader; the scenario loader starts them from the
  // maps it already holds.
  SMapReadTotals readTotals;
};

// Sub-chunks of the map block kept with the grids: the minimap layers block
// and the preview picture as stored bytes, and the map's placed lights.
struct SMapStoredChunks {
  std::vector<MapLight> lights;
  std::vector<BYTE> minimapLayers;
  std::vector<BYTE> preview;
};

// The link grid of a level placed in a world: its width and height (the
// level lies in its world shifted by half of each) and one mark byte per
// vertex of the level, in rows of the level's width + 1. A cell whose four
// corner marks sum to 8 is where the level opens onto the world. Width and
// height 0: the level is not placed in a world. The linked map is the map
// of the world the level opens onto (not owned).
struct SMapLinkGrid {
  LONG lWidth = 0;
  LONG lHeight = 0;
  std::vector<BYTE> marks;
  CMap* pLinked = nullptr;
};
inline constexpr int kMapLinkOpenSum = 8;

// A rectangle of cells, inclusive.
struct SMapCellRect {
  LONG x0;
  LONG y0;
  LONG x1;
  LONG y1;
};

class CMap {
 public:
  CMap(LONG width, LONG height, SMapChainOwner* scenario);
  CMap(const CMap& other);
  CMap& operator=(const CMap&) = delete;
  virtual ~CMap();

  // A shallow copy: the other map's grids are shared (the caller of a
  // shelter copy gives it its own with MakeOwnGrids). A map that stands in
  // its chain keeps its place there (its successor and chain owner) and
  // takes copies of the other map's grids of its own.
  void CopyFrom(const CMap& other);
  void SetTileset(const STilesetRecord* record);
  void SetName(const char* name);

  CMap* GetNextMap() const;
  CMap* GetPrevMap() const;
  CMap* GetNextSelectableMap() const;
  CMap* GetPrevSelectableMap() const;
  int CountSelectableMaps() const;
  SWorld* GetWorld() const;
  MapPos MakeMapPos(LONG x, LONG y) const;
  void ClampCamera(CW3Camera* camera) const;
  // The game camera's position limits from the playable rectangle (halved:
  // x from left/2 + 10 to right/2 - 10, z from top/2 + 6 to bottom/2 - 6, a
  // crossed pair meets at its midpoint); nothing for a map with flag 0x10 or
  // a locked camera.
  void SetCameraLimits(CW3Camera* camera) const;
  void WriteCameraLimits(CW3Camera* camera) const;
  void SetPlayableRect(const SPlayableRect& rect);

  BYTE GetFogShade(LONG x, LONG y, int player) const;
  void FillFogShadeImage(const SMapCellRect& sourceRect, BYTE* buffer, LONG pitch, LONG rows, int player,
                         const SMapCellRect& destRect) const;

  bool IsTopKindA(LONG x, LONG y) const;
  bool IsDoubleKindB(LONG x, LONG y) const;
  bool IsPlainGround(LONG x, LONG y) const;
  bool IsNotDoubleKindB(LONG x, LONG y) const;

  void AllocGrids();
  void FreeGrids();
  // Gives a copy ground arrays of its own (corners, cells with their
  // corner links, heights, stacks, colours, cell and corner bytes, stored
  // chunks), copied from those it shared; a missing corner grid is made
  // zeroed. The map then frees them itself. Throws the allocation failure
  // and then still shares what it shared.
  void MakeOwnGrids();
  // Whether the map is one of the maps its chain owner lists.
  bool IsInItsChain() const;
  bool OwnsGrids() const { return m_bOwnsGrids; }

  // Accessors; callers keep x, y inside the grids.
  SMapVertex* GetVertex(LONG x, LONG y) const { return &m_pVertices[x + y * (m_iWidth + 1)]; }
  SMapCellRecord* GetCell(LONG x, LONG y) const { return &m_pCells[x + y * m_iWidth]; }
  LONG GetCellIndex(LONG x, LONG y) const { return x + y * m_iWidth; }
  SMapCellSummary* GetCellSummary(LONG x, LONG y) const { return &m_pCellSummaries[x + y * m_iWidth]; }

  // Surface computations (MapSurface.cpp).
  float GetHeightAt(float x, float y, BYTE useSecond) const;
  float GetHeightAtVec(const Vec3& position, BYTE useSecond) const;
  // The cells' mean heights and slopes, the height range and the vertex
  // normals of the rectangle (all when null); with a mask only the cells of
  // the marked vertices. RecalcCellSummaries leaves the normals as they are.
  void RecalcCells(const SMapCellRect* rect, const BYTE* vertexMask);
  void RecalcCellSummaries(const SMapCellRect* rect, const BYTE* vertexMask);
  void RecalcCell(SMapVertex* vertex, float* summaryHeight, LONG x, LONG y);
  void RecalcHeightRange();
  void ChooseDiagonals(const SMapCellRect* rect, const BYTE* vertexMask);
  bool TriangleHasCorner(LONG cellIndex, int triangle, int corner) const;
  void GetTriangleNormal(LONG cellIndex, int triangle, Vec3* out, BYTE flat) const;
  void GetVertexNormal(Vec3* out, LONG vx, LONG vy, BYTE flat) const;
  void RecalcNormals(const SMapCellRect& rect, BYTE flat);
  void UpdateVertexNormal(LONG vx, LONG vy, BYTE flat);
  void UpdateVertexColors(const SMapCellRect* rect, const BYTE* vertexMask);
  // Each drawn frame: selects this map in its scenario's environment at game
  // time now and blends its light; the environment's current record (its
  // light and material), or null without a ready environment.
  const MapEnvironmentEntry* UpdateEnvironment(DWORD now);
  // Draws and expires the signals at the game time: a signal whose object's
  // animation 0 (frames of 33.333 ms) ended before now goes to the free
  // chain; one that has begun, on a cell inside cellRect (inclusive), is
  // drawn at the screen point that maps cellRect onto screenRect, in clip
  // space of the device's viewport (from the viewport's own corner), a
  // tenth of its size, posed at (now - start) x 0.03 frames, over the depth
  // buffer. The map is the renderer's current map meanwhile.
  void DrawSignals(CW3Device* device, const RECT& screenRect, const RECT& cellRect);
  void InitHeightsFromEntity();
  // Heights = base plus a grid of columns x rows heights centred on the map,
  // or base + 0.5 everywhere when there is no grid or it does not fit.
  void InitHeightsFromGrid(float base, const float* grid, LONG columns, LONG rows);
  void FillTextureEntry(const STextureTileSet* tileSet, BYTE weight, int index);
  void RecalcTextureCoords();
  bool PickVertexAlongRay(const Vec3& origin, const Vec3& direction, LONG* outX, LONG* outY) const;
  void SerializePlayableRect(CWorldStream& stream);

  CMapSignalList m_Signals;
  CMapGrid* m_pMapGrid = nullptr;
  DWORD m_dwFlags = 0;
  BYTE m_bChanged = 0;
  DWORD m_dwMapId = 0;
  LONG m_iMapIndex = 0;
  EntityId m_eidSecond;
  EntityId m_eidOwn;
  SHORT m_asReserved[6] = {};
  BYTE m_ucBorder = 2;
  LONG m_aiReserved[8] = {};
  SPlayableRect m_PlayRect = {0, 0, 0, 0};
  SPlayableRect m_PlayRect2 = {0, 0, 0, 0};
  LONG m_iWidth = 0;
  LONG m_iHeight = 0;
  SWorld* m_pWorld = nullptr;
  DWORD m_dwVertexCount = 0;
  DWORD m_dwCellCount = 0;
  float m_fCameraStartX = -1.0f;
  float m_fCameraStartY = -1.0f;
  // Bit i set once player i has explored this level (its sight revealed a
  // cell of it) or may look at it.
  DWORD m_dwExploredMask = 0;
  // Set by whatever places the level in a world (none for a plain map).
  SMapLinkGrid m_LinkGrid;
  bool IsPlacedInWorld() const { return m_LinkGrid.lWidth != 0 || m_LinkGrid.lHeight != 0; }
  // The sum of the four corner marks of cell (x, y) of the level; 0 for a
  // cell outside it or a link grid without marks.
  int GetLinkMarkSum(LONG x, LONG y) const;
  SMapCellSummary* m_pCellSummaries = nullptr;
  SMapVertex* m_pVertices = nullptr;
  SMapCellRecord* m_pCells = nullptr;
  SMapVertexColor* m_pVertexColors = nullptr;
  DWORD m_dwTilesetColor = kMapTilesetColorNone;
  CW3Image m_MinimapPicture;
  BYTE* m_pVertexBytes = nullptr;
  float m_fLowestHeight = 0.0f;
  float m_fHighestHeight = 0.0f;
  CMap* m_pNextMap = nullptr;
  SMapChainOwner* m_pScenario = nullptr;
  char m_szName[32] = {};
  const STilesetRecord* m_pTileset = nullptr;
  DWORD m_dwPreviewRenderFlags = 0;
  BYTE* m_pCellBytes = nullptr;
  DWORD m_dwStoredValueD = 0;
  CMapObjectLists m_Tracks;
  CXxxString m_strCameraName;
  float m_afCameraFactors[6] = {4.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  SCellStack* m_pCellStacks = nullptr;
  float* m_pVertexValues = nullptr;
  DWORD m_dwVertexValueCount = 0;
  // Shared with shelter copies like the grids.
  SMapStoredChunks* m_pStoredChunks = nullptr;
  // The ground texture model of the level (its own in every copy).
  CTerrain* m_pTerrain = nullptr;
  // The baked point lighting of this map, made when first asked for
  // (GetStaticLightControl) and freed with the map's own parts.
  StaticLightControl* m_pStaticLights = nullptr;
  // The map's minimap (192 x 192 pixels in four levels), made when first
  // asked for and freed with the map's own parts; a copy makes its own.
  W3Minimap* m_pMinimap = nullptr;
  W3Minimap& GetMinimap();

 private:
  // Set by MakeOwnGrids: the shared parts are this map's own.
  bool m_bOwnsGrids = false;

  bool FreesSharedParts() const;
  void FreeSharedParts();
  void ReleaseOwnParts();
  void CopyOwnParts(const CMap& other);
  // Every field of the other map (grids shared, own parts copied).
  void CopyAll(const CMap& other);
  const SCellStack* GetStack(LONG x, LONG y) const;
  void RecalcCellsWith(const SMapCellRect* rect, const BYTE* vertexMask, bool normals);
};

// Colour mixing of a vertex colour record: the colour scaled by blend and
// intensity, and the alpha (1 - blend) in the top byte.
void VertexColorToRgba(DWORD rgb, BYTE intensity, BYTE blend, DWORD* outColor, DWORD* outAlpha);
void PackNormal(const Vec3& normal, BYTE* packed);
Vec3 UnpackNormal(const BYTE* packed);
