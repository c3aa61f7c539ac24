// The display adapters of a Direct3D 9 interface: for each one its
// identifier, the capabilities of its hardware device and the display modes
// in which that device renders with a depth buffer, each with the depth
// formats and multisample types that work in it.
#pragma once

#include "core/containers/XxxDArray.h"
#include "engine/device/W3Allocated.h"
#include "platform/d3d9/D3D9Interfaces.h"

// Depth-format bits, shared with the depth code of the display settings.
inline constexpr DWORD W3_DEPTH_D32 = 1;
inline constexpr DWORD W3_DEPTH_D24X8 = 2;
inline constexpr DWORD W3_DEPTH_D16 = 4;
inline constexpr DWORD W3_DEPTH_D15S1 = 8;
inline constexpr DWORD W3_DEPTH_D24S8 = 16;
inline constexpr DWORD W3_DEPTH_D24X4S4 = 32;

struct SW3DisplayMode {
  D3DDISPLAYMODE mode;
  DWORD dwDepthFormats;  // W3_DEPTH_* bits
  DWORD dwMultiSample;   // bit t - 1: multisample type t works
};

struct SW3DeviceInfo {
  D3DCAPS9 caps;
  D3DDEVTYPE deviceType;
  CXxxDArray<SW3DisplayMode> modes;
  // The first mode is the current desktop mode (windowed use).
  INT bDesktop;
};

struct SW3AdapterInfo {
  INT nOrdinal;
  D3DADAPTER_IDENTIFIER9 identifier;
  SW3DeviceInfo hal;
  SW3DeviceInfo ref;  // device type only; its caps and modes stay empty
};

class CW3AdapterList : public SW3Allocated {
 public:
  CW3AdapterList();
  CW3AdapterList(const CW3AdapterList&) = delete;
  CW3AdapterList& operator=(const CW3AdapterList&) = delete;
  ~CW3AdapterList();

  // Stores the interface (not owned) and enumerates; 0x00048000 whatever the
  // enumeration gave.
  DWORD Init(IDirect3D9* d3d);
  // 0x00048000, or E_FAIL when an adapter's hardware device has no usable
  // mode (the adapters recorded before it stay).
  DWORD Enumerate();

  int GetCount() const { return m_Adapters.GetCount(); }
  SW3AdapterInfo* GetAdapter(int index);

 private:
  DWORD EnumerateModes(UINT adapter, SW3DeviceInfo* info);
  DWORD CheckMode(UINT adapter, SW3DeviceInfo* info, SW3DisplayMode* mode, bool windowed);
  DWORD CheckDepthFormats(UINT adapter, SW3DeviceInfo* info, SW3DisplayMode* mode);
  void CheckMultiSample(UINT adapter, SW3DeviceInfo* info, SW3DisplayMode* mode, bool windowed);
  static void SortModes(SW3DeviceInfo* info);

  CXxxDArray<SW3AdapterInfo> m_Adapters;
  IDirect3D9* m_pD3D = nullptr;
};
