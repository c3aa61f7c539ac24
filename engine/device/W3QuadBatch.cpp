/*
 * Collects textured quads in a locked piece of a dynamic vertex range and draws them in runs.
 * Begin merely records the request; the first AddQuad after it sets the states and takes a lock. A
 * change of texture, a full lock or Flush ends the run through DrawPending.
 */
#include "engine/device/W3QuadBatch.h"

#include <algorithm>

#include "engine/device/W3BufferPool.h"
#include "engine/device/W3Device.h"

CW3QuadBatch::~CW3QuadBatch() {
  ReleaseDeviceData();
  if (m_pDevice != nullptr) m_pDevice->RemoveResource(this);
}

DWORD CW3QuadBatch::Attach(CW3Device* device, INT capacity) {
  m_pDevice = device;
  m_nCapacity = capacity;
  device->AddResource(this);
  for (SW3TextVertex& corner : m_Corners) corner = SW3TextVertex{0.0f, 0.0f, 0.0f, 1.0f, 0, 0, 0.0f, 0.0f};
  return RestoreDeviceData();
}

DWORD CW3QuadBatch::ReleaseDeviceData() {
  if (m_pRange != nullptr) {
    // A range still locked must be unlocked before it is freed.
    if (m_bLocked) m_pRange->Unlock();
    m_pRange->Free();
    m_pRange = nullptr;
  }
  m_bLocked = false;
  m_nFree = 0;
  m_nWritten = 0;
  m_pWrite = nullptr;
  return XXX_OK;
}

DWORD CW3QuadBatch::RestoreDeviceData() {
  ReleaseDeviceData();
  return m_pDevice->AllocVertexRange(static_cast<UINT>(m_nCapacity) * kQuadBytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                     W3_TEXT_FVF, D3DPOOL_DEFAULT, sizeof(SW3TextVertex), &m_pRange);
}

void CW3QuadBatch::Begin(INT quads, bool depth) {
  m_bBeginRequest = true;
  m_nAsk = std::min(quads, m_nCapacity);
  // Forgets quads not yet drawn, so Flush has to come before the next Begin. A lock left open is
  // closed by the next AddQuad, which finds m_nFree at 0.
  m_nFree = 0;
  m_nWritten = 0;
  m_nFirstVertex = 0;
  m_bDepth = depth;
}

void CW3QuadBatch::BindTexture(CW3Texture* texture) {
  m_pTexture = texture;
  m_pDevice->SetTexture(0, texture, 0);
}

void CW3QuadBatch::DrawPending() {
  // The buffer must be unlocked before Direct3D draws from it. m_nFree may stay above 0, which is
  // why AddQuad tests m_bLocked as well.
  if (m_bLocked) {
    m_pRange->Unlock();
    m_bLocked = false;
  }
  if (m_nWritten > 0) {
    m_pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, m_nFirstVertex, static_cast<UINT>(m_nWritten) * 2);
  }
  m_nWritten = 0;
}

DWORD CW3QuadBatch::AddQuad(CW3Texture* texture) {
  if (m_pRange == nullptr) return W3_E_NODEVICEOBJECT;
  if (m_bBeginRequest) {
    m_bBeginRequest = false;
    m_nFree = 0;
    m_pDevice->Set2DStates();
    m_pDevice->SetFvfNoShader(W3_TEXT_FVF);
    BindTexture(texture);
    m_pRange->SetStream(0);
    if (m_bDepth) {
      m_pDevice->SetRenderStateCached(D3DRS_ZENABLE, TRUE);
      m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
    }
  }
  if (texture != m_pTexture) {
    DrawPending();
    BindTexture(texture);
  }
  if (m_nFree <= 0 || !m_bLocked) {
    DrawPending();
    const INT ask = std::max(m_nAsk, 1);
    // A grant too small for one quad (the ring's end) is given back and the
    // ring started again.
    for (bool force : {false, true}) {
      void* data = nullptr;
      UINT byteOffset = 0, granted = 0;
      const DWORD result =
          m_pRange->Lock(0, static_cast<UINT>(ask) * kQuadBytes, &data, &byteOffset, force, &granted);
      if (XxxFailed(result)) return result;
      m_bLocked = true;
      m_pWrite = static_cast<SW3TextVertex*>(data);
      m_nFree = static_cast<INT>(granted / kQuadBytes);
      m_nFirstVertex = byteOffset / sizeof(SW3TextVertex);
      m_nWritten = 0;
      if (m_nFree > 0) break;
      DrawPending();
    }
    if (m_nFree <= 0) return W3_E_NODEVICEOBJECT;
    // A partial grant leaves the rest for the next lock: 100 asked and 60 granted makes the next
    // request 40.
    m_nAsk = m_nFree >= ask ? kFollowingLock : ask - m_nFree;
  }
  // Two triangles sharing the diagonal from corner 0 to corner 2; a triangle list needs both ends
  // of it twice.
  static constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
  for (int corner : kOrder) *m_pWrite++ = m_Corners[corner];
  --m_nFree;
  ++m_nWritten;
  return XXX_OK;
}

DWORD CW3QuadBatch::Flush() {
  DrawPending();
  if (m_bDepth) {
    m_pDevice->SetRenderStateCached(D3DRS_ZENABLE, TRUE);
    m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  }
  return XXX_OK;
}
