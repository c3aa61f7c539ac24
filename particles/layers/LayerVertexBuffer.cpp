/*
 * Wraps one range of the device's vertex memory and tracks whether it is locked. Init stores the
 * layout and registers with the device, Restore allocates from the stored layout, and Release
 * gives the range back but keeps the layout, which is what lets a reset drop and remake it. Each
 * successful Lock is meant to be followed by one of the two draw calls, which unlock before
 * drawing.
 */
#include "particles/layers/LayerVertexBuffer.h"

#include "core/errors/ResultCodes.h"
#include "engine/device/W3BufferPool.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3DeviceResults.h"

CLayerVertexBuffer::~CLayerVertexBuffer() {
  if (m_pDevice != nullptr) m_pDevice->RemoveResource(this);
  m_pDevice = nullptr;
  Release();
}

DWORD CLayerVertexBuffer::Init(CW3Device* pDevice, UINT stride, UINT vertexCount, DWORD fvf) {
  // When moving to another device, the buffer leaves the old device's list first; otherwise that
  // device would still hold it as a resource.
  if (m_pDevice != nullptr && m_pDevice != pDevice) m_pDevice->RemoveResource(this);
  Release();
  m_pDevice = pDevice;
  m_nStride = stride;
  m_nCapacity = vertexCount;
  m_dwFvf = fvf;
  if (pDevice == nullptr) return W3_E_INVALIDARG;
  pDevice->AddResource(this);
  return Restore();
}

DWORD CLayerVertexBuffer::Restore() {
  Release();
  if (m_pDevice == nullptr) return W3_E_INVALIDARG;
  // The product is taken in 64 bits so the range check can work: 32 bytes x 200,000,000 vertices
  // is 6,400,000,000, which would wrap to 2,105,032,704 in 32 bits and pass as a valid size.
  const unsigned long long bytes = static_cast<unsigned long long>(m_nStride) * m_nCapacity;
  if (m_nStride == 0 || bytes == 0 || bytes > 0xFFFFFFFFull) return W3_E_INVALIDARG;
  return m_pDevice->AllocVertexRange(static_cast<UINT>(bytes), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, m_dwFvf,
                                     D3DPOOL_DEFAULT, m_nStride, &m_pRange);
}

void CLayerVertexBuffer::Release() {
  if (m_pRange != nullptr) {
    // A range still locked is unlocked before it is freed.
    if (m_nLocks > 0) m_pRange->Unlock();
    m_pRange->Free();
    m_pRange = nullptr;
  }
  m_nLocks = 0;
}

DWORD CLayerVertexBuffer::Lock(UINT count, void** ppVertices, UINT* pGranted, BOOL discard) {
  if (ppVertices != nullptr) *ppVertices = nullptr;
  if (pGranted != nullptr) *pGranted = 0;
  if (m_pRange == nullptr) return W3_E_NODEVICEOBJECT;
  // The ring is the range's buffer; a request beyond the capacity asks for
  // the capacity.
  const UINT asked = count < m_nCapacity ? count : m_nCapacity;
  void* data = nullptr;
  UINT byteOffset = 0;
  UINT granted = 0;
  const DWORD result = m_pRange->Lock(0, asked * m_nStride, &data, &byteOffset, discard != 0, &granted);
  if (XxxFailed(result)) return result;
  if (ppVertices != nullptr) *ppVertices = data;
  // The range counts in bytes and a partial vertex is dropped: 100 bytes granted at stride 24 give
  // 4 vertices.
  if (pGranted != nullptr) *pGranted = granted / m_nStride;
  // Kept for the draw that follows: a byte offset of 480 at stride 24 is vertex 20, so
  // UnlockAndDraw with firstVertex 0 starts at 20.
  m_nFirstVertex = byteOffset / m_nStride;
  ++m_nLocks;
  return XXX_OK;
}

DWORD CLayerVertexBuffer::Unlock() {
  const DWORD result = m_pRange->Unlock();
  if (XxxFailed(result)) return result;
  return XXX_OK;
}

DWORD CLayerVertexBuffer::UnlockAndDraw(D3DPRIMITIVETYPE type, UINT firstVertex, UINT primitiveCount) {
  if (m_nLocks <= 0 || m_pRange == nullptr) return XXX_OK;
  const DWORD unlocked = Unlock();
  if (XxxFailed(unlocked)) return unlocked;
  if (primitiveCount != 0) {
    // The stream and the cached render states must be in place before the draw, which uses
    // whatever the device has current.
    m_pRange->SetStream(0);
    m_pDevice->CommitRenderStates();
    m_pDevice->DrawPrimitive(type, firstVertex + m_nFirstVertex, primitiveCount);
  }
  --m_nLocks;
  return XXX_OK;
}

DWORD CLayerVertexBuffer::UnlockAndDrawIndexed(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minIndex,
                                               UINT vertexCount, UINT startIndex, UINT primitiveCount) {
  if (m_nLocks <= 0 || m_pRange == nullptr) return XXX_OK;
  const DWORD unlocked = Unlock();
  if (XxxFailed(unlocked)) return unlocked;
  if (primitiveCount != 0 && m_pDevice->GetD3DDevice() != nullptr) {
    m_pRange->SetStream(0);
    m_pDevice->CommitRenderStates();
    m_pDevice->GetD3DDevice()->DrawIndexedPrimitive(type, baseVertexIndex, minIndex, vertexCount, startIndex,
                                                    primitiveCount);
  }
  --m_nLocks;
  return XXX_OK;
}
