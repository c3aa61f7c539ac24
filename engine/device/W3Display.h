// The engine's entry point: opens Direct3D 9, holds the adapters with their
// display modes, fills and validates the display settings from the few values
// the configuration knows, and creates the one device or hands it new
// settings for a mode change. The owner shuts the device down before
// releasing the display.
#pragma once

#include "engine/device/W3AdapterList.h"
#include "engine/device/W3Device.h"

class CW3Display {
 public:
  CW3Display() = default;
  CW3Display(const CW3Display&) = delete;
  CW3Display& operator=(const CW3Display&) = delete;
  ~CW3Display() { Release(); }

  // 0x80049003 without Direct3D 9 or when no adapter has a usable mode;
  // 0x80048008 when out of memory.
  DWORD Init(BOOL stencilWanted);
  DWORD FillPresentParams(INT width, INT height, DWORD bitDepth, BOOL windowed, HWND window,
                          SW3DisplaySettings* settings);
  // Takes the requested depth bits and multisample type into the settings
  // where the device type supports them; what it refuses comes back changed
  // (16 depth bits, multisample 0) and leaves the settings' value alone.
  SW3DisplaySettings* ValidateDepthAndMultisample(DWORD* depthBits, DWORD* multiSample, SW3DisplaySettings* settings);
  // Whether any adapter lists a mode of exactly this size and format.
  bool FindMode(INT width, INT height, D3DFORMAT format);
  // A new device in *device (Init) or, when *device is set, a mode change of
  // it (Reset). 0x80048002 for settings that name no adapter.
  DWORD CreateDevice(SW3DisplaySettings* settings, CW3Device** device);
  void Release();

  IDirect3D9* GetD3D() const { return m_pD3D; }
  int GetAdapterCount() const;
  SW3AdapterInfo* GetAdapter(int index) const;
  int GetModeCount(int adapter) const;
  SW3DisplayMode* GetMode(int adapter, int mode) const;
  bool IsStencilWanted() const { return m_bStencilWanted != 0; }

 private:
  BYTE m_bStencilWanted = 1;
  IDirect3D9* m_pD3D = nullptr;
  CW3AdapterList* m_pAdapters = nullptr;
};
