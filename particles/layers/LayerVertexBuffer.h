// The dynamic vertex buffer of the strip-drawing layers: a range of the
// device's shared dynamic ring, locked once per batch, written and drawn
// from. It sits in the device's resource list, so a device reset drops the
// range before and makes it again after.
#pragma once

#include "core/errors/ResultCodes.h"
#include "engine/device/W3DeviceResource.h"
#include "platform/d3d9/D3D9Interfaces.h"

class CW3Device;
class CW3VertexRange;

class CLayerVertexBuffer final : public CW3DeviceResource {
 public:
  CLayerVertexBuffer() = default;
  // Leaves the device's list when it has a device, then drops the range.
  ~CLayerVertexBuffer();

  // Stores the layout, joins the device's resource list and makes the range.
  DWORD Init(CW3Device* pDevice, UINT stride, UINT vertexCount, DWORD fvf);
  // Makes the range: stride x vertex count bytes, dynamic and write-only,
  // in the default pool; the device's result.
  DWORD Restore();
  // Drops the range when there is one.
  void Release();
  DWORD ReleaseDeviceData() override {
    Release();
    return XXX_OK;
  }
  DWORD RestoreDeviceData() override { return Restore(); }

  // Locks room for count vertices of the ring: with discard, a request that
  // does not fit behind the last range starts the ring again; without, it
  // follows the last range and may be granted fewer vertices near the end.
  // On success *ppVertices and *pGranted tell the room; on failure both are
  // 0 and the engine's error is returned.
  DWORD Lock(UINT count, void** ppVertices, UINT* pGranted, BOOL discard);
  // Unlocks and draws the primitives from the locked range's first vertex
  // + firstVertex. Succeeds at once when nothing is locked; a count of 0
  // unlocks without drawing; a failed unlock keeps the lock.
  DWORD UnlockAndDraw(D3DPRIMITIVETYPE type, UINT firstVertex, UINT primitiveCount);
  // The same with an indexed draw.
  DWORD UnlockAndDrawIndexed(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minIndex, UINT vertexCount,
                             UINT startIndex, UINT primitiveCount);

  CW3Device* GetDevice() const { return m_pDevice; }
  CW3VertexRange* GetRange() const { return m_pRange; }
  UINT GetCapacity() const { return m_nCapacity; }
  UINT GetStride() const { return m_nStride; }
  DWORD GetFvf() const { return m_dwFvf; }
  UINT GetFirstVertex() const { return m_nFirstVertex; }
  int GetLockCount() const { return m_nLocks; }

 private:
  DWORD Unlock();

  CW3Device* m_pDevice = nullptr;
  CW3VertexRange* m_pRange = nullptr;
  UINT m_nCapacity = 0;
  UINT m_nStride = 0;
  DWORD m_dwFvf = 0;
  UINT m_nFirstVertex = 0;
  int m_nLocks = 0;
};
