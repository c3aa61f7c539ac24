#include "engine/world/ShadowMap.h"

#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3RenderTarget.h"

CShadowMap::~CShadowMap() { delete m_pTarget; }

DWORD CShadowMap::Create(UINT size) {
  delete m_pTarget;
  m_pTarget = nullptr;
  if (m_pDevice == nullptr) return W3_E_INVALIDARG;
  const D3DFORMAT formats[2] = {D3DFMT_R5G6B5, m_pDevice->GetPresentParameters().BackBufferFormat};
  DWORD result = W3_E_INVALIDARG;
  for (D3DFORMAT format : formats) {
    auto* target = new CW3RenderTarget();
    result = target->Init(m_pDevice, size, size, format);
    if (!XxxFailed(result)) {
      m_pTarget = target;
      return XXX_OK;
    }
    delete target;
  }
  return result;
}
