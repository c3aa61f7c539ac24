/*
 * Opens Direct3D, keeps its interface and the adapter list, and turns a few requested values into
 * settings a device can be made from. Init has to succeed first, because the settings and the
 * lookups rely on the adapter list it builds. Settings start in FillPresentParams with defaults
 * for the first adapter, can pass through ValidateDepthAndMultisample, which replaces a default
 * only with a supported value, and end in CreateDevice. Without an adapter list the getters answer
 * 0 or null.
 */
#include "engine/device/W3Display.h"

#include <cstring>
#include <new>

#include "core/errors/XxxException.h"

namespace {

// The first mode of a device type carries the depth codes and multisample
// types it supports.
const SW3DisplayMode* SupportRecord(const SW3DisplaySettings* settings) {
  if (settings->pDeviceType == nullptr || settings->pDeviceType->modes.GetCount() == 0) return nullptr;
  return &settings->pDeviceType->modes[0];
}

}  // namespace

DWORD CW3Display::Init(BOOL stencilWanted) {
  // Lets a second Init start from nothing; the pointers set below would otherwise overwrite
  // objects still held.
  Release();
  m_bStencilWanted = stencilWanted ? 1 : 0;
  m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
  if (m_pD3D == nullptr) return W3_E_NOD3D9;
  try {
    m_pAdapters = new CW3AdapterList;
  } catch (const CXxxException&) {
    return XXX_E_OUTOFMEMORY;
  }
  const DWORD result = m_pAdapters->Init(m_pD3D);
  if (XxxFailed(result)) return result;
  // Settings are filled from the first adapter: without one nothing can be
  // created.
  if (m_pAdapters->GetCount() == 0) return W3_E_NOD3D9;
  return XXX_OK;
}

DWORD CW3Display::FillPresentParams(INT width, INT height, DWORD bitDepth, BOOL windowed, HWND window,
                                    SW3DisplaySettings* settings) {
  std::memset(settings, 0, sizeof *settings);
  settings->bWindowed = windowed ? 1 : 0;
  settings->nWidth = width;
  settings->nHeight = height;
  settings->dwBitDepth = bitDepth;
  settings->hWindow = window;
  settings->byDepthCode = static_cast<BYTE>(m_bStencilWanted ? W3_DEPTH_D24S8 : W3_DEPTH_D16);
  settings->byMultiSample = 0;
  settings->dwFlags = W3_DISPLAY_VSYNC;
  settings->pAdapter = GetAdapter(0);
  settings->pDeviceType = settings->pAdapter != nullptr ? &settings->pAdapter->hal : nullptr;
  settings->dwBehaviour = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  if (settings->pDeviceType != nullptr) {
    const D3DCAPS9& caps = settings->pDeviceType->caps;
    // The low word of the version holds major and minor: 1.1 is 0x0101 and passes, 1.0 is 0x0100
    // and stays with software vertex processing, as does a card without hardware transform and
    // lighting.
    if ((caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) && (caps.VertexShaderVersion & 0xFFFFu) > 0x0100u) {
      settings->dwBehaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    }
  }
  return XXX_OK;
}

SW3DisplaySettings* CW3Display::ValidateDepthAndMultisample(DWORD* depthBits, DWORD* multiSample,
                                                            SW3DisplaySettings* settings) {
  const SW3DisplayMode* support = SupportRecord(settings);
  const DWORD depthCodes = support != nullptr ? support->dwDepthFormats : 0;
  const DWORD multiSamples = support != nullptr ? support->dwMultiSample : 0;
  DWORD candidate = 0;
  if (!m_bStencilWanted) {
    candidate = *depthBits == 16   ? W3_DEPTH_D16
                : *depthBits == 24 ? W3_DEPTH_D24X8
                : *depthBits == 32 ? W3_DEPTH_D32
                                   : 0;
  } else {
    // With a stencil wanted only formats that carry stencil bits qualify, so a request for 32 bits
    // has no candidate and is refused.
    candidate = *depthBits == 16 ? W3_DEPTH_D15S1 : *depthBits == 24 ? W3_DEPTH_D24S8 : 0;
  }
  if (candidate == 0 || (depthCodes & candidate) == 0) {
    *depthBits = 16;
  } else {
    settings->byDepthCode = static_cast<BYTE>(candidate);
  }
  const DWORD type = *multiSample;
  // Bit type - 1 of the mask stands for a type: 4 samples test 1 << 3 = 0x8. Type 1 is refused
  // like 0, and the limit of 16 keeps the shift inside the mask.
  if (type > 1 && type <= 16 && (multiSamples & (1u << (type - 1))) != 0) {
    settings->byMultiSample = static_cast<BYTE>(type);
  } else {
    *multiSample = 0;
  }
  return settings;
}

bool CW3Display::FindMode(INT width, INT height, D3DFORMAT format) {
  for (int a = 0; a < GetAdapterCount(); ++a) {
    for (const SW3DisplayMode& mode : GetAdapter(a)->hal.modes) {
      // Formats must be equal, not merely alike: a search for A8R8G8B8 does not find a mode listed
      // as X8R8G8B8.
      if (static_cast<INT>(mode.mode.Width) == width && static_cast<INT>(mode.mode.Height) == height &&
          mode.mode.Format == format) {
        return true;
      }
    }
  }
  return false;
}

DWORD CW3Display::CreateDevice(SW3DisplaySettings* settings, CW3Device** device) {
  if (settings == nullptr || settings->pAdapter == nullptr || settings->pDeviceType == nullptr || device == nullptr) {
    return W3_E_INVALIDARG;
  }
  // An existing device object is kept and given the new settings, so the caller's pointer does not
  // change.
  if (*device != nullptr) return (*device)->Reset(settings);
  try {
    *device = new CW3Device;
  } catch (const CXxxException&) {
    return XXX_E_OUTOFMEMORY;
  }
  return (*device)->Init(this, settings);
}

void CW3Display::Release() {
  delete m_pAdapters;
  m_pAdapters = nullptr;
  if (m_pD3D != nullptr) {
    // IUnknown::Release returns the number of references left, so the loop drops all of them,
    // including any taken elsewhere; nothing may use the interface afterwards.
    while (m_pD3D->Release() > 0) {
    }
    m_pD3D = nullptr;
  }
}

int CW3Display::GetAdapterCount() const { return m_pAdapters != nullptr ? m_pAdapters->GetCount() : 0; }

SW3AdapterInfo* CW3Display::GetAdapter(int index) const {
  return m_pAdapters != nullptr ? m_pAdapters->GetAdapter(index) : nullptr;
}

int CW3Display::GetModeCount(int adapter) const {
  const SW3AdapterInfo* info = GetAdapter(adapter);
  return info != nullptr ? info->hal.modes.GetCount() : 0;
}

SW3DisplayMode* CW3Display::GetMode(int adapter, int mode) const {
  SW3AdapterInfo* info = GetAdapter(adapter);
  if (info == nullptr || mode < 0 || mode >= info->hal.modes.GetCount()) return nullptr;
  return &info->hal.modes[mode];
}
