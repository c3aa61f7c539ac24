// Small built-in meshes with which the renderer marks places and ranges in
// the 3-D view (a sphere, a bell and a box, drawn in one flat colour), and
// the vertex buffer of a camera-facing quad. Both keep their buffers in the
// default pool and are made again after every device reset.
#pragma once

#include "engine/device/W3Allocated.h"
#include "engine/device/W3DeviceResource.h"
#include "engine/device/W3LineStrip.h"
#include "platform/d3d9/D3D9Interfaces.h"
#include "platform/d3d9/D3DXMath.h"

class CW3Device;

enum EW3DebugShapeKind : INT {
  W3_SHAPE_SPHERE = 1,
  W3_SHAPE_BELL = 2,
  W3_SHAPE_BOX = 3,
};

class CW3DebugShape final : public CW3DeviceResource, public SW3Allocated {
 public:
  static constexpr UINT kVertexBytes = 1024;
  static constexpr UINT kIndexBytes = 792;

  CW3DebugShape() = default;
  // Releases and unregisters.
  ~CW3DebugShape();

  // Stores the device and the kind and registers; RestoreDeviceData then
  // builds the mesh.
  void Attach(CW3Device* device, INT kind);
  DWORD ReleaseDeviceData() override;
  // Makes the buffers and fills them with the mesh of the kind: 0x80048002
  // for an unknown kind (the shape then has no buffers and draws nothing),
  // the mapped Direct3D error when a buffer cannot be made or filled.
  DWORD RestoreDeviceData() override;

  // Draws the mesh with the world matrix in one colour (the vertex colours
  // are not used) and puts the world transform, lighting, the texture
  // factor and the stage-0 setup back afterwards.
  DWORD Draw(const D3DMATRIX* world, D3DCOLOR colour);
  // Draw with the world matrix of the scale, the rotation in degrees and
  // the position.
  DWORD DrawAt(const D3DXVECTOR3* position, const D3DXVECTOR3* scale, const D3DXVECTOR3* rotation, D3DCOLOR colour);

  INT GetKind() const { return m_nKind; }
  INT GetVertexCount() const { return m_nVertexCount; }
  INT GetTriangleCount() const { return m_nTriangleCount; }
  IDirect3DVertexBuffer9* GetVertexBuffer() const { return m_pVertexBuffer; }
  IDirect3DIndexBuffer9* GetIndexBuffer() const { return m_pIndexBuffer; }

 private:
  CW3Device* m_pDevice = nullptr;
  IDirect3DVertexBuffer9* m_pVertexBuffer = nullptr;
  IDirect3DIndexBuffer9* m_pIndexBuffer = nullptr;
  INT m_nKind = 0;
  INT m_nVertexCount = 0;
  INT m_nTriangleCount = 0;
  bool m_bRegistered = false;
};

// Vertex of the camera-facing quad: position, colour and texture
// coordinates.
struct SW3BillboardVertex {
  float x, y, z;
  D3DCOLOR colour;
  float u, v;
};
static_assert(sizeof(SW3BillboardVertex) == 24);
inline constexpr DWORD W3_BILLBOARD_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x142

class CW3BillboardQuad final : public CW3DeviceResource, public SW3Allocated {
 public:
  static constexpr INT kCapacity = 40;

  CW3BillboardQuad();
  ~CW3BillboardQuad();

  // Stores the device, registers and makes the buffer.
  DWORD Attach(CW3Device* device);
  DWORD ReleaseDeviceData() override;
  // A dynamic write-only buffer of 40 vertices in the default pool; the
  // write cursor starts again at 0.
  DWORD RestoreDeviceData() override;
  // The orientation turns the quad's plane to face the camera: the current
  // view matrix transposed, without its translation.
  void FaceCamera();

  const D3DXMATRIX& GetOrientation() const { return m_Orientation; }
  const D3DXVECTOR3& GetCorner(int i) const { return m_Corners[i]; }
  float GetU(int i) const { return m_TexCoords[i][0]; }
  float GetV(int i) const { return m_TexCoords[i][1]; }
  INT GetCursor() const { return m_nCursor; }
  bool GetDepthTest() const { return m_bDepthTest; }
  void SetDepthTest(bool on) { m_bDepthTest = on; }
  IDirect3DVertexBuffer9* GetVertexBuffer() const { return m_pVertexBuffer; }

 private:
  CW3Device* m_pDevice = nullptr;
  IDirect3DVertexBuffer9* m_pVertexBuffer = nullptr;
  INT m_nCursor = 0;
  D3DXMATRIX m_Orientation;
  D3DXVECTOR3 m_Corners[4];
  float m_TexCoords[4][2];
  bool m_bDepthTest = true;
  bool m_bRegistered = false;
};
