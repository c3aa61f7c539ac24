// A path of keyed points in world space. Every point carries an integer key
// (a time in the caller's units) and a unit direction that the path keeps
// equal to the bisector of the point's two segments as points are appended.
// The path can be sampled at any key as a frame matrix and can draw itself
// with axes and key labels for debugging.
#pragma once

#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32Types.h"

class CW3Device;

struct SW3PathPoint {
  INT nKey;
  D3DXVECTOR3 vPosition;
  D3DXVECTOR3 vDirection;
};

// Vertex of the debug lines: position and colour.
struct SW3LineVertex {
  float x, y, z;
  D3DCOLOR colour;
};
static_assert(sizeof(SW3LineVertex) == 16);
inline constexpr DWORD W3_LINE_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;  // 0x42

// The frame at p looking along d: rows (right, 0), (up, 0), (d, 0), (p, 1)
// with right = normalise((0, 1, 0) x d) and up = d x right. A direction
// along the y axis leaves right and up zero.
void W3MakeFrameMatrix(const D3DXVECTOR3* position, const D3DXVECTOR3* direction, D3DXMATRIX* out);

class CW3LineStrip {
 public:
  CW3LineStrip() = default;
  CW3LineStrip(const CW3LineStrip&) = delete;
  CW3LineStrip& operator=(const CW3LineStrip&) = delete;
  ~CW3LineStrip() { Clear(); }

  // Room for n points; the points held are dropped. Throws CXxxException
  // 0x80048008 when no memory is left (the path is then empty).
  void Reserve(UINT n);
  // The new point's index, or -1 when the path is full (nothing changes).
  INT Push(INT key, const D3DXVECTOR3& position);
  // Removes the last point when there is one; the new count.
  UINT Pop();
  // Frees the points; capacity and count 0.
  void Clear();
  // The frame at key: the first point for key 0, the last point past the
  // last key, else interpolated between the two points around the key (keys
  // compared unsigned). An empty path gives the identity.
  void Sample(INT key, D3DXMATRIX* out) const;
  // The path as a white line strip, each point's right, up and direction
  // axes as red, green and blue lines half a unit long, and each key as a
  // label above its point. Needs two points at least.
  void Draw(CW3Device* device) const;

  UINT GetCapacity() const { return m_nCapacity; }
  UINT GetCount() const { return m_nCount; }
  const SW3PathPoint& GetPoint(UINT index) const { return m_pPoints[index]; }

 private:
  UINT m_nCapacity = 0;
  UINT m_nCount = 0;
  SW3PathPoint* m_pPoints = nullptr;
};
