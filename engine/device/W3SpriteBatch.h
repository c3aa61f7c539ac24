// Sprites in the 3-D world: small textured quads given by their centres.
// The batch keeps the current size, rotation, colours, texture rectangle
// and orientation, works out the four corner offsets once, and writes four
// vertices a sprite into a dynamic vertex buffer used as a ring. With fog
// on it draws through one of its two vertex shaders (linear fog from depth
// or from height).
#pragma once

#include "engine/W3FogParams.h"
#include "engine/device/W3Allocated.h"
#include "engine/device/W3DeviceResource.h"
#include "platform/d3d9/D3D9Interfaces.h"

class CW3Device;
class CW3VertexShader;

struct SW3SpriteVertex {
  float x, y, z;
  D3DCOLOR colour;
  float u, v;
};
static_assert(sizeof(SW3SpriteVertex) == 24);

// XYZ | DIFFUSE | TEX1.
inline constexpr DWORD W3_SPRITE_FVF = 0x142;
inline constexpr INT W3_SPRITE_MAX_QUADS = 16383;  // the last index stays 16-bit

extern const D3DVERTEXELEMENT9 g_W3SpriteElements[];

class CW3SpriteBatch final : public CW3DeviceResource, public SW3Allocated {
 public:
  CW3SpriteBatch() = default;
  ~CW3SpriteBatch();

  // The count is held to 1..16383 quads. Registers with the device, makes
  // the two fog shaders and the buffers; answers the first failure.
  DWORD Init(CW3Device* device, INT quads);
  DWORD ReleaseDeviceData() override;
  // Makes the buffers again, fills the indices and starts the ring at 0.
  DWORD RestoreDeviceData() override;

  // Faces the camera: orientation from the current view, white corners, the
  // whole texture, half sizes 1, no angles, no extra matrix.
  void BeginFacingCamera();
  // Orientation from the current view with the chosen axes held to the
  // world's.
  void BeginOriented(bool keepX, bool keepY, bool keepZ);
  // Sizes and angles in degrees.
  void SetSizeAndRotation(float width, float height, float roll, float yaw, float pitch);
  void SetHalfSize(float halfWidth, float halfHeight);
  void SetPitch(float degrees);
  void SetRoll(float degrees);
  void SetYaw(float degrees);
  // The corners follow at their next recomputation.
  void SetExtraMatrix(const D3DMATRIX* matrix, bool on);
  void SetTexRect(float u0, float v0, float u1, float v1);
  void SetColor(D3DCOLOR colour);
  void SetCornerColors(D3DCOLOR c0, D3DCOLOR c1, D3DCOLOR c2, D3DCOLOR c3);
  // null switches fog off.
  void SetFog(const SW3FogParams* fog);
  void ResetRing() { m_bResetRing = true; }

  // Reserves room for up to quads sprites (held to the capacity) and
  // answers the lock's result. A failed lock grants 0 and leaves the ring
  // as it was.
  DWORD Lock(INT quads, INT* granted, bool setIdentityWorld);
  // Writes one sprite at centre; W3_E_INVALIDARG (nothing written) without
  // an open lock or past the granted count.
  DWORD AddSprite(const D3DVECTOR& centre);
  // Unlocks and draws what was written.
  DWORD Flush();

  INT GetQuadCapacity() const { return m_nQuadCapacity; }
  INT GetVertexCapacity() const { return m_nVertexCapacity; }
  INT GetCursor() const { return m_nCursor; }
  INT GetLockFirstVertex() const { return m_nLockFirstVertex; }
  INT GetQuadsWritten() const { return m_nQuadsWritten; }
  INT GetOpenLocks() const { return m_nOpenLocks; }
  const D3DVECTOR& GetCorner(int k) const { return m_Corners[k]; }
  const SW3FogParams& GetFog() const { return m_Fog; }
  CW3VertexShader* GetDistanceFogShader() const { return m_pDistanceFogShader; }
  CW3VertexShader* GetHeightFogShader() const { return m_pHeightFogShader; }
  IDirect3DVertexBuffer9* GetVertexBuffer() const { return m_pVertexBuffer; }
  IDirect3DIndexBuffer9* GetIndexBuffer() const { return m_pIndexBuffer; }
  // The cursor where the next lock would start (tests and diagnostics).
  void SetCursor(INT vertex) { m_nCursor = vertex; }

 private:
  void ComputeCorners();
  void ReadView(D3DMATRIX* view) const;

  float m_fU0 = 0.0f, m_fV0 = 0.0f, m_fU1 = 1.0f, m_fV1 = 1.0f;
  D3DCOLOR m_Colours[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  float m_fHalfWidth = 1.0f, m_fHalfHeight = 1.0f;
  INT m_nQuadCapacity = 0;
  INT m_nVertexCapacity = 0;
  INT m_nCursor = 0;
  INT m_nQuadsWritten = 0;
  INT m_nLockFirstVertex = 0;
  INT m_nGranted = 0;
  CW3Device* m_pDevice = nullptr;
  IDirect3DVertexBuffer9* m_pVertexBuffer = nullptr;
  IDirect3DIndexBuffer9* m_pIndexBuffer = nullptr;
  SW3SpriteVertex* m_pWrite = nullptr;
  D3DMATRIX m_Orientation = {};
  D3DVECTOR m_Corners[4] = {};
  float m_fYaw = 0.0f, m_fPitch = 0.0f, m_fRoll = 0.0f;
  bool m_bExtraMatrix = false;
  D3DMATRIX m_ExtraMatrix = {};
  SW3FogParams m_Fog;
  INT m_nOpenLocks = 0;
  bool m_bResetRing = false;
  CW3VertexShader* m_pDistanceFogShader = nullptr;
  CW3VertexShader* m_pHeightFogShader = nullptr;
};
