// The ground of the shown map level as the camera sees it: texture layer
// after texture layer, batched by texture and lit per vertex, over only the
// visible cells (at most 9,216); single coloured cells and footprint cells
// for overlays; the debug grid and normals; and the search for the cell
// under a screen point. Everything is drawn from one dynamic vertex buffer
// used as a ring and one static index buffer of quads.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/device/W3DeviceResource.h"
#include "engine/world/FogOfWarTexture.h"
#include "engine/world/WorldDrawTypes.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32Types.h"
#include "world/scenario/Scenario.h"
#include "world/terrain/TerrainLayers.h"  // kTerrainCellWater

class CMap;
class CResourceSource;
class CShadowMap;
class CVisibleArea;
class CW3Device;
class CW3PixelShader;
class CW3Texture;
class CW3VertexShader;
class StaticLightControl;
struct IDirect3DIndexBuffer9;
struct IDirect3DVertexBuffer9;
struct SPlayerRecord;
struct STerrainTexture;

inline constexpr DWORD kTerrainMaxCells = 9216;
inline constexpr DWORD kTerrainRingVertices = 73728;
inline constexpr DWORD kTerrainIndexCount = 6 * kTerrainMaxCells;
inline constexpr float kTerrainProjectionBias = 0.00024414435f;

// Cell flags the drawing reads.
inline constexpr BYTE kTerrainCellCornerOrder = 0x01;
inline constexpr BYTE kTerrainCellFlat = 0x10;
inline constexpr BYTE kTerrainCellSkipA = 0x20;
inline constexpr BYTE kTerrainCellSkipB = 0x40;

// The vertex the programs read (32 bytes).
struct STerrainVertex {
  float x, y, z;
  D3DCOLOR colour;
  D3DCOLOR colour2;
  D3DCOLOR normal;
  float u, v;
};
static_assert(sizeof(STerrainVertex) == 32, "the vertex declaration's layout");
extern const D3DVERTEXELEMENT9 g_TerrainVertexElements[];

// A vertex built once a frame for every visible cell corner.
struct STerrainPrebuilt {
  float x, y, z;
  D3DCOLOR colour;
  D3DCOLOR colour2;
  D3DCOLOR normal;
};
static_assert(sizeof(STerrainPrebuilt) == 24, "four a cell, 9,216 cells: 884,736 bytes");

struct STerrainBatchEntry {
  DWORD visibleIndex;
  WORD x;
  WORD y;
};

// An entry of a cell list: the cell and its four corner colours (corners
// top-left, top-right, bottom-right, bottom-left).
struct STerrainCellEntry {
  WORD x;
  WORD y;
  D3DCOLOR colours[4];
};

// An entry of a footprint: the cell offset, a value not read here, and the
// texture coordinates of its four corners in corner order.
struct STerrainFootprintCell {
  INT dx;
  INT dy;
  DWORD unused;
  float uv[4][2];
};

// The vertex programs, in the order they are made.
enum ETerrainProgram {
  kTerrainProgramPlain,
  kTerrainProgramLit,
  kTerrainProgramFogged,
  kTerrainProgramUnfogged,
  kTerrainProgramDistanceFaded,
  kTerrainProgramProjected,
  kTerrainProgramDepthFogLayer,
  kTerrainProgramHeightFogLayer,
  kTerrainProgramWater1,
  kTerrainProgramWater2,
  kTerrainProgramProjectedWater1,
  kTerrainProgramProjectedWater2,
  kTerrainProgramCount
};

// The token streams of the programs (null for the projected program, which
// is assembled from its text) and the projected program's text.
extern const DWORD* const g_apTerrainProgramTokens[kTerrainProgramCount];
extern const char g_szTerrainProjectedSource[];

// The water's pixel shaders, assembled from tools/shaders/water/: water
// pair 1 and pair 2 in version 1.1, then in version 2.0.
extern const DWORD* const g_apTerrainWaterPixelTokens[];
inline constexpr int kTerrainWaterPixel11 = 0;
inline constexpr int kTerrainWaterPixel20 = 2;

// The texture factor of the fixed-function water: alpha = opacity x 255,
// red, green and blue = the direction's x, y and z x 127 + 128.
D3DCOLOR TerrainWaterTextureFactor(float opacity, const float direction[3]);

inline constexpr const char* kTerrainWaterBumpTexture = "Particle\\waterspecular.tga";
inline constexpr const char* kTerrainWaterReflectionTexture = "Particle\\waterref.tga";

class CTerrainRenderer final : public CW3DeviceResource {
 public:
  // Resolves a layer's terrain texture to the device texture bound for it.
  using TextureResolver = std::function<CW3Texture*(const STerrainTexture*)>;

  explicit CTerrainRenderer(CW3Device* device);
  CTerrainRenderer(const CTerrainRenderer&) = delete;
  CTerrainRenderer& operator=(const CTerrainRenderer&) = delete;
  ~CTerrainRenderer();

  // Arrays, buffers, the fog-of-war texture, the programs and the water
  // textures: 0 on success, 0x80048008 when memory runs out, 0x80049001
  // below vertex shader 1.1 (or pixel shader 1.1 with pixel-shader water),
  // else the first failing step's code.
  DWORD Init(SPlayerRecord* players, LONG viewingPlayer, bool pixelShaderWater);
  DWORD ReleaseDeviceData() override;
  DWORD RestoreDeviceData() override;

  // Where the water textures and the layer textures are read from.
  void SetResourceSource(CResourceSource* source) { m_pSource = source; }
  void SetTextureResolver(TextureResolver resolver) { m_Resolver = std::move(resolver); }
  void SetViewingPlayer(LONG player) { m_lViewingPlayer = player; }
  LONG GetViewingPlayer() const { return m_lViewingPlayer; }
  bool UsesPixelShaders() const { return m_bPixelShaderWater; }
  void SetMap(CMap* map) {
    if (map != m_pMap) m_bDirty = true;
    m_pMap = map;
  }
  CMap* GetMap() const { return m_pMap; }
  bool IsDirty() const { return m_bDirty; }
  // The static-light control in use; another one marks the object dirty.
  void SetStaticLights(const StaticLightControl* lights) {
    if (lights != m_pStaticLights) m_bDirty = true;
    m_pStaticLights = lights;
  }
  // The terrain light and material of the frame.
  void SetLighting(const SWorldLightBlock& light, const SWorldLightSet& material) {
    m_Light = light;
    m_Material = material;
  }
  // The visible area the world renderer's frame hands on (the map view
  // computes it).
  void SetVisibleArea(const CVisibleArea* area) { m_pFrameArea = area; }
  const CVisibleArea* GetVisibleArea() const { return m_pFrameArea; }

  // Once a frame before any draw: restarts the ring, takes the transforms
  // of the device's state frame, the map and the visible area, and rebuilds
  // the prebuilt vertices.
  void SetView(CMap* map, const CVisibleArea* area);
  void SetView(CMap* map, const SWorldView&) { SetView(map, m_pFrameArea); }
  void RebuildVertices();
  void SetFog(bool on, const SWorldFogRecord& fog);

  DWORD DrawLayers(DWORD ignored);
  DWORD DrawCellList(const std::vector<STerrainCellEntry>& list, bool keepDepthTest);
  DWORD DrawCell(LONG x, LONG y, D3DCOLOR colour, bool keepDepthTest);
  DWORD DrawCell(LONG x, LONG y, const D3DCOLOR colours[4], bool keepDepthTest);
  DWORD DrawFootprintCells(LONG dx, LONG dy, const std::vector<STerrainFootprintCell>& cells, BYTE alpha);
  DWORD DrawGrid(bool fine);
  DWORD DrawTriangleNormals(DWORD ignored);
  DWORD DrawVertexNormals(DWORD ignored);
  // Per byte a + b, each byte at most 255.
  static DWORD AddColorSaturated(DWORD a, DWORD b);
  // The cell under a screen point (and the hit point in world space).
  bool Pick(LONG screenX, LONG screenY, POINT* cellOut, D3DXVECTOR3* hitOut, const RECT* viewport,
            bool roundToVertex, float heightOffset);
  // The same on another map (a structure's own ground): every cell of it.
  bool PickMap(CMap* map, LONG screenX, LONG screenY, POINT* cellOut, D3DXVECTOR3* hitOut, const RECT* viewport,
               bool roundToVertex, float heightOffset);

  // The fog-of-war texture's frame update from the visible rectangle.
  DWORD UpdateFogOfWar(CMap* map, const SWorldView& view, LONG player, SPlayerRecord* players, bool enabled);
  CFogOfWarTexture& GetFogOfWar() { return m_FogOfWar; }

  // The water, fog and projection passes (TerrainWaterPasses.cpp). Each
  // walks the visible cells: 0x00048000 on success, E_FAIL on an empty
  // visible area (DrawFogOfWar succeeds instead), the mapped Direct3D error
  // when a lock fails (the states stay as they were at that moment).
  //
  // The scenario's water material, and the milliseconds the layers scroll
  // at (none: the tick count at each draw).
  void SetWaterMaterial(const SWaterMaterial& material) { m_WaterMaterial = material; }
  const SWaterMaterial& GetWaterMaterial() const { return m_WaterMaterial; }
  void SetWaterTime(std::optional<DWORD> milliseconds) { m_WaterTime = milliseconds; }
  // Nothing without a visible water cell or with an opacity of 4/255 or
  // less. The two values are not read.
  DWORD DrawWater(DWORD ignored = 0, bool ignored2 = false);
  // The water multiplied by a texture the caller binds to stage 1 (pixel
  // shaders) or 0, projected through textureMatrix.
  DWORD DrawWaterProjected(const D3DMATRIX& textureMatrix, DWORD ignored, D3DCOLOR colour);
  // The fog-of-war texture multiplied over the ground (or the water).
  DWORD DrawFogOfWar(DWORD ignored, bool useFog, bool onWater);
  // A coloured fog layer: start, end, colour (0: nothing) and the record's
  // byte choosing the height program over the depth one.
  DWORD DrawFogLayer(const SWorldFogRecord& layer, bool onWater);
  // Untextured white surfaces of the water or of the land, for the stencil.
  DWORD DrawSurfaceMask(bool water);
  // A texture the caller binds, projected through matrix onto the cells of
  // the rectangle (x0, y0, x1, y1 inclusive, cut to the visible one) or of
  // the whole visible rectangle.
  DWORD DrawProjectedTextureRect(const RECT& rect, const D3DMATRIX& matrix, D3DCOLOR colour);
  DWORD DrawProjectedTexture(const D3DMATRIX& matrix, D3DCOLOR colour);
  // The constants of the water programs (and with pixel, of the water pixel
  // shaders) and the texture factor.
  void SetWaterConstants(bool pixel);
  CW3PixelShader* GetWaterPixelShader(int i) const { return i >= 0 && i < 2 ? m_apWaterPixelShaders[i] : nullptr; }
  // The shadow map the frame projects (not owned; null: none).
  void SetShadowMap(CShadowMap* map) { m_pShadowMap = map; }
  CShadowMap* GetShadowMap() const { return m_pShadowMap; }
  // The shadow map with a target multiplied over the visible ground (stage
  // 0), or over the water: stage 1, or stage 0 with the device's
  // reduced-stage flag or when the water is drawn by the fixed stages
  // (which read the projection from stage 0). The flag is not read.
  DWORD ApplyShadowToTerrain();
  DWORD ApplyShadowToWater(bool fogOfWar = false);

  // What the frame left, for the tests and the drawers that build on it.
  DWORD GetVisibleCellCount() const { return m_dwVisibleCells; }
  BYTE GetHighestLayerCount() const { return m_ucHighestLayers; }
  bool HasWater() const { return m_bAnyWater != 0; }
  const STerrainPrebuilt* GetPrebuilt() const { return m_pPrebuilt; }
  const D3DMATRIX& GetBiasedProjection() const { return m_BiasedProjection; }
  const D3DMATRIX& GetViewProjectionT() const { return m_ViewProjectionT; }
  const D3DMATRIX& GetBiasedViewProjectionT() const { return m_BiasedViewProjectionT; }
  CW3VertexShader* GetProgram(int i) const { return i >= 0 && i < kTerrainProgramCount ? m_apPrograms[i] : nullptr; }
  IDirect3DVertexBuffer9* GetVertexBuffer() const { return m_pVertexBuffer; }
  IDirect3DIndexBuffer9* GetIndexBuffer() const { return m_pIndexBuffer; }
  CW3Texture* GetWaterTexture(int i) const { return i == 0 ? m_pWaterBump : i == 1 ? m_pWaterReflection : nullptr; }
  BYTE* GetScratch() const { return m_pScratch; }
  DWORD GetRingStart() const { return m_dwRingStart; }
  DWORD GetRingEnd() const { return m_dwRingEnd; }
  // The spans kept by SetView: row first .. last, cells first .. last of
  // each (an empty row has first > last).
  LONG GetFirstRow() const { return m_lFirstRow; }
  LONG GetRowCount() const { return static_cast<LONG>(m_Spans.size() / 2); }
  const LONG* GetSpan(LONG row) const;
  bool HasLoggedOverflow() const { return m_bOverflowLogged; }

  // The ring: room for n vertices from the ring's next start (the first
  // lock after SetView, or a forced one, starts at 0 with a discard lock).
  DWORD LockVertices(DWORD n, STerrainVertex** out, DWORD* granted, bool force = false);

 private:
  struct SCellCorners {
    LONG order[4];
  };
  template <class F>
  void ForEachVisible(F&& f) const;
  DWORD DrawQuads(DWORD quads);
  DWORD DrawLines(DWORD lines);
  void BindBuffers();
  void SetMatrixConstants(bool biased);
  void SetLightingConstants(bool biased);
  void SetFogConstants(int reg);
  CW3Texture* ResolveTexture(const STerrainTexture* texture);
  // The corner heights of a cell, all at the lowest with the flat flag.
  static void CornerHeightsOf(const CMap& map, LONG x, LONG y, BYTE flags, float out[4]);
  void CornerHeights(LONG x, LONG y, BYTE flags, float out[4]) const;
  DWORD DrawLineList(const std::vector<STerrainVertex>& lines);
  // The normals' lines: the fogged program with the plain matrix.
  DWORD DrawNormalLines(const std::vector<STerrainVertex>& lines);
  bool IsVisible(LONG x, LONG y) const;
  LONG VisibleIndexOf(LONG x, LONG y) const;
  void ClampCamera();
  bool PickOn(CMap* map, bool visibleOnly, LONG screenX, LONG screenY, POINT* cellOut, D3DXVECTOR3* hitOut,
              const RECT* viewport, bool roundToVertex, float heightOffset);
  void FreeArrays();
  // The visible cells the test picks into m_pBatch; their count.
  template <class F>
  DWORD CollectCells(F&& pick);
  // Draws the collected cells as quads, fill writing each one's four
  // vertices: XXX_OK or the failure of a lock or draw.
  template <class F>
  DWORD DrawCollected(DWORD count, F&& fill);
  // A water cell's flat quad or a cell's quad at its terrain heights, in
  // the cell's corner order, colours and coordinates zero.
  void FlatWaterQuad(LONG x, LONG y, STerrainVertex out[4]) const;
  void TerrainQuad(LONG x, LONG y, STerrainVertex out[4]) const;
  float WaterSeconds() const;

  CW3Device* m_pDevice;
  CMap* m_pMap = nullptr;
  LONG m_lWidth = 0;
  LONG m_lHeight = 0;
  const CVisibleArea* m_pArea = nullptr;
  const CVisibleArea* m_pFrameArea = nullptr;
  LONG m_alRect[4] = {};
  BYTE m_bDirty = 1;
  BYTE m_ucHighestLayers = 0;
  int m_nPassStamp = 0;
  int* m_pStamps = nullptr;
  STerrainBatchEntry* m_pBatch = nullptr;
  STerrainPrebuilt* m_pPrebuilt = nullptr;
  BYTE* m_pScratch = nullptr;
  DWORD m_dwRingCapacity = kTerrainRingVertices;
  IDirect3DVertexBuffer9* m_pVertexBuffer = nullptr;
  IDirect3DIndexBuffer9* m_pIndexBuffer = nullptr;
  BYTE m_bRingRestart = 1;
  BYTE m_bAnyWater = 0;
  D3DMATRIX m_View = {};
  D3DMATRIX m_Projection = {};
  D3DMATRIX m_BiasedProjection = {};
  D3DMATRIX m_ViewProjectionT = {};
  D3DMATRIX m_BiasedViewProjectionT = {};
  DWORD m_dwRingStart = 0;
  DWORD m_dwRingEnd = 0;
  bool m_bPixelShaderWater = false;
  SPlayerRecord* m_pPlayers = nullptr;
  LONG m_lViewingPlayer = 0;
  const StaticLightControl* m_pStaticLights = nullptr;
  // The fog block: flag, colour (r, g, b, 0 on / 1 off), the two linear
  // coefficients, 1 and 0, four further values.
  BYTE m_bFog = 0;
  float m_afFogBlock[12] = {};
  CFogOfWarTexture m_FogOfWar;
  CW3VertexShader* m_apPrograms[kTerrainProgramCount] = {};
  CW3PixelShader* m_apWaterPixelShaders[2] = {};
  CW3Texture* m_pWaterBump = nullptr;
  CW3Texture* m_pWaterReflection = nullptr;
  SWaterMaterial m_WaterMaterial = DefaultWaterMaterial();
  std::optional<DWORD> m_WaterTime;
  CShadowMap* m_pShadowMap = nullptr;

  // Our own working state.
  CResourceSource* m_pSource = nullptr;
  TextureResolver m_Resolver;
  std::unordered_map<const STerrainTexture*, CW3Texture*> m_ResolvedTextures;
  SWorldLightBlock m_Light = {};
  SWorldLightSet m_Material = {};
  // The visible spans kept by SetView (first, last per row from
  // m_lFirstRow) and the visible index of each row's first cell.
  LONG m_lFirstRow = 0;
  std::vector<LONG> m_Spans;
  std::vector<LONG> m_RowStart;
  DWORD m_dwVisibleCells = 0;
  bool m_bOverflowLogged = false;
  bool m_bRegistered = false;
};

template <class F>
void CTerrainRenderer::ForEachVisible(F&& f) const {
  LONG index = 0;
  const LONG rows = static_cast<LONG>(m_Spans.size() / 2);
  for (LONG i = 0; i < rows; ++i) {
    const LONG y = m_lFirstRow + i;
    for (LONG x = m_Spans[static_cast<std::size_t>(2 * i)]; x <= m_Spans[static_cast<std::size_t>(2 * i + 1)]; ++x) {
      f(x, y, index++);
    }
  }
}
