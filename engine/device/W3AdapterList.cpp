/*
 * Fills a list of display adapters by asking a Direct3D 9 interface what each one's hardware
 * device can do. Init stores the interface and runs Enumerate, which builds one record per
 * adapter, has EnumerateModes collect its modes, and sorts them before storing the record.
 * CheckMode filters each candidate mode: format, device type and depth formats decide whether it
 * is kept, while multisample types are only noted. A usable desktop mode stays in slot 0, marked
 * by bDesktop, which SortModes relies on.
 */
#include "engine/device/W3AdapterList.h"

#include <cstring>
#include <utility>

#include "core/errors/ResultCodes.h"

namespace {

// Depth formats in the order they are tried, with their bits.
constexpr struct {
  D3DFORMAT format;
  DWORD bit;
} kDepthFormats[] = {
    {D3DFMT_D32, W3_DEPTH_D32},     {D3DFMT_D24X8, W3_DEPTH_D24X8}, {D3DFMT_D16, W3_DEPTH_D16},
    {D3DFMT_D15S1, W3_DEPTH_D15S1}, {D3DFMT_D24S8, W3_DEPTH_D24S8}, {D3DFMT_D24X4S4, W3_DEPTH_D24X4S4},
};

// The full-screen formats whose modes are listed, in this order.
constexpr D3DFORMAT kModeFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5};

// Only the desktop mode can bring in R8G8B8 or R5G6B5, since kModeFormats lists just the other
// two.
bool IsRenderFormat(D3DFORMAT format) {
  return format == D3DFMT_R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5;
}

// Resets field by field, because modes is a container that must free its own storage and cannot be
// wiped with memset.
void ClearDeviceInfo(SW3DeviceInfo* info, D3DDEVTYPE type) {
  std::memset(&info->caps, 0, sizeof info->caps);
  info->deviceType = type;
  info->modes.DestroyAndFree();
  info->bDesktop = 0;
}

// Ascending by format, width, height and refresh rate.
bool ComesAfter(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
  // Formats compare by their D3DFORMAT number, so X8R8G8B8 (22) comes before X1R5G5B5 (24).
  if (a.Format != b.Format) return a.Format > b.Format;
  if (a.Width != b.Width) return a.Width > b.Width;
  if (a.Height != b.Height) return a.Height > b.Height;
  return a.RefreshRate > b.RefreshRate;
}

}  // namespace

CW3AdapterList::CW3AdapterList() = default;

CW3AdapterList::~CW3AdapterList() = default;

DWORD CW3AdapterList::Init(IDirect3D9* d3d) {
  m_pD3D = d3d;
  Enumerate();
  return XXX_OK;
}

SW3AdapterInfo* CW3AdapterList::GetAdapter(int index) {
  if (index < 0 || index >= m_Adapters.GetCount()) return nullptr;
  return &m_Adapters[index];
}

DWORD CW3AdapterList::Enumerate() {
  const UINT count = m_pD3D->GetAdapterCount();
  for (UINT adapter = 0; adapter < count; ++adapter) {
    SW3AdapterInfo record;
    // A skipped adapter leaves no entry, so list index and ordinal can differ: if adapter 0 fails,
    // adapter 1 sits at index 0 with nOrdinal 1.
    record.nOrdinal = static_cast<INT>(adapter);
    std::memset(&record.identifier, 0, sizeof record.identifier);
    ClearDeviceInfo(&record.hal, D3DDEVTYPE_HAL);
    ClearDeviceInfo(&record.ref, D3DDEVTYPE_REF);
    if (FAILED(m_pD3D->GetAdapterIdentifier(adapter, 0, &record.identifier))) continue;
    // This fails only when the capabilities cannot be read, which skips the adapter; an empty mode
    // list ends the whole enumeration instead.
    if (FAILED(EnumerateModes(adapter, &record.hal))) continue;
    if (record.hal.modes.GetCount() == 0) return static_cast<DWORD>(E_FAIL);
    SortModes(&record.hal);
    SortModes(&record.ref);
    m_Adapters.Add(record);
  }
  return XXX_OK;
}

DWORD CW3AdapterList::EnumerateModes(UINT adapter, SW3DeviceInfo* info) {
  if (FAILED(m_pD3D->GetDeviceCaps(adapter, info->deviceType, &info->caps))) return static_cast<DWORD>(E_FAIL);
  info->bDesktop = 0;
  SW3DisplayMode mode;
  std::memset(&mode, 0, sizeof mode);
  if (SUCCEEDED(m_pD3D->GetAdapterDisplayMode(adapter, &mode.mode)) &&
      SUCCEEDED(CheckMode(adapter, info, &mode, true))) {
    info->modes.Add(mode);
    info->bDesktop = 1;
  }
  for (D3DFORMAT format : kModeFormats) {
    const UINT modes = m_pD3D->GetAdapterModeCount(adapter, format);
    for (UINT i = 0; i < modes; ++i) {
      std::memset(&mode, 0, sizeof mode);
      if (FAILED(m_pD3D->EnumAdapterModes(adapter, format, i, &mode.mode))) continue;
      if (SUCCEEDED(CheckMode(adapter, info, &mode, false))) info->modes.Add(mode);
    }
  }
  return XXX_OK;
}

DWORD CW3AdapterList::CheckMode(UINT adapter, SW3DeviceInfo* info, SW3DisplayMode* mode, bool windowed) {
  const D3DFORMAT format = mode->mode.Format;
  if (!IsRenderFormat(format)) return static_cast<DWORD>(E_FAIL);
  if (FAILED(m_pD3D->CheckDeviceType(adapter, info->deviceType, format, format, windowed ? TRUE : FALSE))) {
    return static_cast<DWORD>(E_FAIL);
  }
  if (FAILED(CheckDepthFormats(adapter, info, mode))) return static_cast<DWORD>(E_FAIL);
  CheckMultiSample(adapter, info, mode, windowed);
  return XXX_OK;
}

DWORD CW3AdapterList::CheckDepthFormats(UINT adapter, SW3DeviceInfo* info, SW3DisplayMode* mode) {
  const D3DFORMAT format = mode->mode.Format;
  mode->dwDepthFormats = 0;
  for (const auto& depth : kDepthFormats) {
    // The depth surface must exist under this display format and also pair with a render target of
    // it. If D24X8 and D16 pass, the result is 2 | 4 = 6; with no bit set the mode is rejected.
    if (SUCCEEDED(m_pD3D->CheckDeviceFormat(adapter, info->deviceType, format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                            depth.format)) &&
        SUCCEEDED(m_pD3D->CheckDepthStencilMatch(adapter, info->deviceType, format, format, depth.format))) {
      mode->dwDepthFormats |= depth.bit;
    }
  }
  return mode->dwDepthFormats != 0 ? XXX_OK : static_cast<DWORD>(E_FAIL);
}

void CW3AdapterList::CheckMultiSample(UINT adapter, SW3DeviceInfo* info, SW3DisplayMode* mode, bool windowed) {
  mode->dwMultiSample = 0;
  // Types 0 and 1 are no multisampling and the non-maskable kind, so the sample counts start at 2.
  // If 2 and 4 work, bits 1 and 3 give 0xA.
  for (DWORD type = 2; type <= 16; ++type) {
    if (SUCCEEDED(m_pD3D->CheckDeviceMultiSampleType(adapter, info->deviceType, mode->mode.Format,
                                                     windowed ? TRUE : FALSE, static_cast<D3DMULTISAMPLE_TYPE>(type),
                                                     nullptr))) {
      mode->dwMultiSample |= 1u << (type - 1);
    }
  }
}

void CW3AdapterList::SortModes(SW3DeviceInfo* info) {
  // Keeps the desktop mode in slot 0 out of the sort. Swapping whole entries keeps depth and
  // multisample bits with their mode.
  const int first = info->bDesktop ? 1 : 0;
  const int count = info->modes.GetCount();
  for (int i = first; i < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      if (ComesAfter(info->modes[i].mode, info->modes[j].mode)) std::swap(info->modes[i], info->modes[j]);
    }
  }
}
