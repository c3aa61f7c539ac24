// The statistics object of the sound debug listing: the listener's place
// and the device's two debug counters as last taken.
#pragma once

#include "platform/d3d9/D3D9Types.h"
#include "platform/win32/Win32Types.h"

namespace se {

class CSoundDevice;

class CSoundStats {
 public:
  explicit CSoundStats(CSoundDevice* pDevice = nullptr) : m_pDevice(pDevice) {}

  void SetDevice(CSoundDevice* pDevice) { m_pDevice = pDevice; }
  // The device's listener position (the origin without a device).
  D3DVECTOR GetListenerPosition() const;
  // Copies the device's two counters (nothing without a device).
  void TakeDeviceCounters();

  DWORD m_dwCounter[2] = {0, 0};

 private:
  CSoundDevice* m_pDevice;
};

}  // namespace se
