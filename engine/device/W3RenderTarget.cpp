/*
 * Builds a render-target texture through CW3Device and switches the device's drawing onto it and
 * back. Init stores size and format, so RestoreDeviceData can rebuild the texture without
 * arguments after ReleaseDeviceData has dropped it. Begin swaps the target, depth surface and
 * viewport, holding references to the old surfaces if asked, and End puts those back. Begin and
 * End pairs do not nest, because there is one set of saved state.
 */
#include "engine/device/W3RenderTarget.h"

#include "engine/device/W3Device.h"
#include "engine/device/W3Display.h"

CW3RenderTarget::~CW3RenderTarget() {
  ReleaseDeviceData();
  if (m_bRegistered) m_pDevice->RemoveResource(this);
  m_bRegistered = false;
  m_pDevice = nullptr;
}

DWORD CW3RenderTarget::Init(CW3Device* device, UINT width, UINT height, D3DFORMAT format) {
  if (device == nullptr) return W3_E_INVALIDARG;
  if (m_bRegistered) {
    // The old device has to be left while m_pDevice still points to it.
    ReleaseDeviceData();
    m_pDevice->RemoveResource(this);
    m_bRegistered = false;
  }
  m_pDevice = device;
  m_nWidth = width;
  m_nHeight = height;
  m_Format = format;
  const DWORD result = RestoreDeviceData();
  if (XxxFailed(result)) return result;
  // Registration waits for success, so m_bRegistered tells the destructor and a later Init whether
  // there is an entry to remove.
  m_pDevice->AddResource(this);
  m_bRegistered = true;
  return result;
}

void CW3RenderTarget::ForgetRemembered() {
  if (m_pSavedTarget != nullptr) m_pSavedTarget->Release();
  if (m_pSavedDepth != nullptr) m_pSavedDepth->Release();
  m_pSavedTarget = nullptr;
  m_pSavedDepth = nullptr;
  m_bRemembered = false;
}

DWORD CW3RenderTarget::ReleaseDeviceData() {
  if (m_pSurface != nullptr) m_pSurface->Release();
  if (m_pTexture != nullptr) m_pTexture->Release();
  m_pSurface = nullptr;
  m_pTexture = nullptr;
  // Remembered surfaces would keep the device from being reset.
  ForgetRemembered();
  return XXX_OK;
}

DWORD CW3RenderTarget::RestoreDeviceData() {
  ReleaseDeviceData();
  IDirect3DDevice9* d3d = m_pDevice != nullptr ? m_pDevice->GetD3DDevice() : nullptr;
  const SW3AdapterInfo* adapter = m_pDevice != nullptr ? m_pDevice->GetAdapterInfo() : nullptr;
  const SW3DeviceInfo* type = m_pDevice != nullptr ? m_pDevice->GetDeviceTypeInfo() : nullptr;
  if (d3d == nullptr || adapter == nullptr || type == nullptr || m_pDevice->GetDisplay() == nullptr) {
    return W3_E_INVALIDARG;
  }
  IDirect3D9* direct3d = m_pDevice->GetDisplay()->GetD3D();
  // The tests run in order, each needing the one before. A failure part of the way, such as a
  // texture without its surface, is cleared as a whole below.
  if (direct3d == nullptr ||
      FAILED(direct3d->CheckDeviceFormat(static_cast<UINT>(adapter->nOrdinal), type->deviceType,
                                         m_pDevice->GetDisplayFormat(), D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
                                         m_Format)) ||
      FAILED(d3d->CreateTexture(m_nWidth, m_nHeight, 1, D3DUSAGE_RENDERTARGET, m_Format, D3DPOOL_DEFAULT, &m_pTexture,
                                nullptr)) ||
      m_pTexture == nullptr || FAILED(m_pTexture->GetSurfaceLevel(0, &m_pSurface)) || m_pSurface == nullptr) {
    ReleaseDeviceData();
    return W3_E_INVALIDARG;
  }
  return XXX_OK;
}

void CW3RenderTarget::Begin(const RECT* viewport, bool remember) {
  if (m_pSurface == nullptr || viewport == nullptr) return;
  IDirect3DDevice9* d3d = m_pDevice->GetD3DDevice();
  ForgetRemembered();
  if (remember) {
    // Both getters add a reference, which ForgetRemembered gives back. Without a bound depth
    // surface m_pSavedDepth stays null, and End then binds none.
    d3d->GetRenderTarget(0, &m_pSavedTarget);
    d3d->GetDepthStencilSurface(&m_pSavedDepth);
    m_pDevice->GetViewport(&m_SavedViewport, &m_fSavedMinZ, &m_fSavedMaxZ);
    m_bRemembered = true;
  }
  d3d->SetRenderTarget(0, m_pSurface);
  d3d->SetDepthStencilSurface(nullptr);
  // SetRenderTarget resets the viewport to the whole target, so this has to come after it.
  m_pDevice->SetViewport(viewport, 0.0f, 1.0f);
}

void CW3RenderTarget::BeginFull(UINT width, UINT height, bool remember) {
  // On a 512 by 512 target, a width of 0 and a height of 256 give (0, 0, 512, 256).
  const RECT whole{0, 0, static_cast<LONG>(width != 0 ? width : m_nWidth),
                   static_cast<LONG>(height != 0 ? height : m_nHeight)};
  Begin(&whole, remember);
}

void CW3RenderTarget::End() {
  if (!m_bRemembered) return;
  IDirect3DDevice9* d3d = m_pDevice->GetD3DDevice();
  if (m_pSavedTarget != nullptr) d3d->SetRenderTarget(0, m_pSavedTarget);
  d3d->SetDepthStencilSurface(m_pSavedDepth);
  m_pDevice->SetViewport(&m_SavedViewport, m_fSavedMinZ, m_fSavedMaxZ);
  ForgetRemembered();
}
