// Marks laid on the ground: the ground-quad device resource (a unit quad on
// the ground plane) and the decal drawer built on it, which projects a
// texture onto the terrain cells under a rotated rectangle, lays flat quads
// and sector rings, and queues decals while the frame collects them so that
// they are drawn later pass by pass with the blend states of their call.
#pragma once

#include <vector>

#include "engine/device/W3DeviceResource.h"
#include "engine/world/WorldDrawTypes.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/win32/Win32Types.h"

class CMap;
class CTerrainRenderer;
class CW3Device;
struct IDirect3DBaseTexture9;
struct IDirect3DIndexBuffer9;
struct IDirect3DVertexBuffer9;

// The ground quad's vertex: position, colour, texture coordinates (24 bytes).
struct SGroundQuadVertex {
  float x, y, z;
  D3DCOLOR colour;
  float u, v;
};
static_assert(sizeof(SGroundQuadVertex) == 24, "the quad format's layout");
inline constexpr DWORD kGroundQuadFvf = 0x142;  // XYZ | DIFFUSE | TEX1

// The decals' vertex: position, colour, specular, texture coordinates.
struct SDecalVertex {
  float x, y, z;
  D3DCOLOR colour;
  D3DCOLOR specular;
  float u, v;
};
static_assert(sizeof(SDecalVertex) == 28, "the decal format's layout");
inline constexpr DWORD kDecalFvf = 0x1C2;  // XYZ | DIFFUSE | SPECULAR | TEX1

inline constexpr DWORD kDecalRingQuads = 9216;
inline constexpr float kDecalProjectionBias = 0.00024414435f;
inline constexpr DWORD kDecalNoPointer = 0x80049002u;

// A visible rectangle in cells, inclusive.
struct SDecalRect {
  LONG x0 = 0;
  LONG y0 = 0;
  LONG x1 = -1;
  LONG y1 = -1;
};

class CGroundQuadResource : public CW3DeviceResource {
 public:
  CGroundQuadResource() = default;
  virtual ~CGroundQuadResource();

  virtual DWORD ReleaseDeviceObjects();
  // Releases, then makes the quad buffer (96 bytes, write-only, default
  // pool) and fills it.
  virtual DWORD CreateDeviceObjects();
  // Stores the device, links into its resource list and makes the buffers.
  virtual DWORD Init(CW3Device* device);
  virtual void SetVisibleRect(const SDecalRect& rect) { m_Rect = rect; }

  DWORD ReleaseDeviceData() override { return ReleaseDeviceObjects(); }
  DWORD RestoreDeviceData() override { return CreateDeviceObjects(); }

  IDirect3DVertexBuffer9* GetQuadBuffer() const { return m_pQuad; }
  const SDecalRect& GetVisibleRect() const { return m_Rect; }

 protected:
  // Unlinks from the device's list (each destructor releases its own).
  void Unlink();
  DWORD ReleaseQuad();

  CW3Device* m_pDevice = nullptr;
  IDirect3DVertexBuffer9* m_pQuad = nullptr;
  DWORD m_dwMode = 0;
  SDecalRect m_Rect;
  BYTE m_ucFlag = 0;
  bool m_bLinked = false;
};

// A decal filed while deferring. The texture is not referenced: the caller
// keeps it alive until the flush.
struct SQueuedDecal {
  DWORD key;
  CMap* map;
  float x, y, z, width, depth;
  D3DCOLOR colour;
  float angle;
  IDirect3DBaseTexture9* texture;
};

// Key bits of a queued decal.
inline constexpr DWORD kDecalKeyKindMask = 0x3;
inline constexpr int kDecalKeyPassShift = 2;
inline constexpr int kDecalKeyDestBlendShift = 4;
inline constexpr int kDecalKeySrcBlendShift = 8;
inline constexpr int kDecalKeyBlendOpShift = 12;
inline constexpr DWORD kDecalKeyBasesOnly = 0x10000;

// A building base as the decals see it: the level it stands at, the size of
// its link grid, its own small map and one mark byte per vertex of that map
// (rows of n + 1, m + 1 rows). The caller keeps it alive for the frame.
struct SDecalBuildingBase {
  float level = 0.0f;
  LONG linkWidth = 0;
  LONG linkHeight = 0;
  const CMap* map = nullptr;
  const BYTE* marks = nullptr;
};

// A registered base and the cells it covers (inclusive).
struct SDecalBaseEntry {
  const SDecalBuildingBase* base;
  LONG x0, y0, x1, y1;
};

class CGroundDecalRenderer : public CGroundQuadResource {
 public:
  CGroundDecalRenderer();
  ~CGroundDecalRenderer() override;

  DWORD ReleaseDeviceObjects() override;
  DWORD CreateDeviceObjects() override;
  virtual DWORD DrawDecal(float x, float y, float z, float width, float depth, int kind, D3DCOLOR colour, float angle,
                          const float* textureRect);

  void SetTerrain(CTerrainRenderer* terrain) { m_pTerrain = terrain; }
  // Once a frame: the map, the ring restarted, the queue emptied, the
  // device's projection and its biased copy; the view (cells) becomes the
  // visible rectangle.
  void BeginFrame(CMap* map, const SWorldView& view);
  void SetDeferring(bool on) { m_bDeferring = on ? 1 : 0; }
  bool IsDeferring() const { return m_bDeferring != 0; }
  void SetPass(int pass) { m_nPass4 = (pass & 3) * 4; }
  void ClearQueue() { m_Queue.clear(); }
  void FlushQueue(int kind, int pass, bool all);
  DWORD DrawSector(float x, float z, float direction, float aperture, float inner, float outer, D3DCOLOR colour);

  // Registers a base for this frame unless it is registered already.
  void AddBase(const SDecalBuildingBase* base);
  // Whether a registered base covers the cell with its four corner marks
  // there all 0.
  bool IsCellOnClearBase(LONG x, LONG y) const;
  const std::vector<SDecalBaseEntry>& GetBases() const { return m_Bases; }
  // The half link-grid shift of a level placed in a world: decal positions
  // move by minus half the link grid's width and height (0, 0 for a map
  // that is not such a level).
  void SetLevelShift(LONG linkWidth, LONG linkHeight) {
    m_lShiftW = linkWidth;
    m_lShiftH = linkHeight;
  }
  LONG GetLevelShiftWidth() const { return m_lShiftW; }
  LONG GetLevelShiftHeight() const { return m_lShiftH; }
  // The last sector's centre, direction, aperture and radii.
  void GetSector(float* x, float* z, float* direction, float* aperture, float* inner, float* outer) const {
    *x = m_fX;
    *z = m_fZ;
    *direction = m_fDirection;
    *aperture = m_fAperture;
    *inner = m_fInner;
    *outer = m_fOuter;
  }
  void SetLit(bool on) { m_bLit = on ? 1 : 0; }
  bool IsLit() const { return m_bLit != 0; }
  void SetBasesOnly(bool on) { m_bBasesOnly = on ? 1 : 0; }
  bool IsBasesOnly() const { return m_bBasesOnly != 0; }
  void SetMap(CMap* map) { m_pMap = map; }
  CMap* GetMap() const { return m_pMap; }
  const std::vector<SQueuedDecal>& GetQueue() const { return m_Queue; }
  IDirect3DVertexBuffer9* GetRing() const { return m_pRing; }
  IDirect3DIndexBuffer9* GetIndexBuffer() const { return m_pIndices; }
  DWORD GetRingStart() const { return m_dwStart; }
  DWORD GetRingEnd() const { return m_dwEnd; }
  const D3DMATRIX& GetBiasedProjection() const { return m_BiasedProjection; }
  // The texture matrix of a projected decal (rows 1 to 3 carry the
  // two-component transform); textureRect u0, v0, u1, v1 or null.
  static D3DMATRIX TextureMatrix(float x, float z, float width, float depth, float angle, const float* textureRect);

 private:
  DWORD DrawFlat(float width, float depth, D3DCOLOR colour, float angle);
  DWORD DrawProjected(float width, float depth, D3DCOLOR colour, float angle, const float* textureRect);
  // Fills and draws the cells of the box (inclusive), in as many locks as
  // the ring needs; with a sector, the texture coordinates are the ring's.
  DWORD DrawBox(LONG x0, LONG y0, LONG x1, LONG y1, D3DCOLOR colour, bool sector);
  bool FillCell(LONG x, LONG y, D3DCOLOR colour, SDecalVertex* out) const;
  // Step one of a cell: the quad on the first clear base that holds it.
  bool FillOnBase(LONG x, LONG y, D3DCOLOR colour, SDecalVertex* out) const;
  void SectorCoordinates(SDecalVertex& v) const;
  // The box clamped to the map and the visible rectangle; false when empty.
  bool ClampBox(float fx0, float fy0, float fx1, float fy1, bool round, LONG* box) const;
  void SetDrawStates(D3DCOLOR colour, bool texture, const D3DMATRIX* matrix);
  void RestoreDrawStates(bool texture);

  IDirect3DVertexBuffer9* m_pRing = nullptr;
  IDirect3DIndexBuffer9* m_pIndices = nullptr;
  int m_nKind = 0;
  BYTE m_bLit = 0;
  BYTE m_bDeferring = 0;
  int m_nPass4 = 0;
  D3DMATRIX m_Projection = {};
  D3DMATRIX m_BiasedProjection = {};
  DWORD m_dwStart = 0;
  DWORD m_dwEnd = 0;
  BYTE m_bRestart = 1;
  float m_fX = 0.0f, m_fY = 0.0f, m_fZ = 0.0f;
  float m_fDirection = 0.0f, m_fSin = 0.0f, m_fCos = 1.0f, m_fAperture = 0.0f;
  float m_fInner = 0.0f, m_fOuter = 0.0f, m_fInvRange = 0.0f, m_fPhiScale = 0.0f;
  BYTE m_bBasesOnly = 0;
  CMap* m_pMap = nullptr;
  std::vector<SQueuedDecal> m_Queue;
  std::vector<SDecalBaseEntry> m_Bases;
  LONG m_lShiftW = 0;
  LONG m_lShiftH = 0;

  CTerrainRenderer* m_pTerrain = nullptr;
  D3DMATRIX m_SavedWorld = {};
  DWORD m_dwSavedAddressU = 0, m_dwSavedAddressV = 0;
};
