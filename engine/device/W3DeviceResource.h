// Base of every engine object that owns Direct3D objects a device reset
// destroys. The device keeps its resources in a doubly linked list, newest
// at the head: before a reset it calls ReleaseDeviceData from the head to
// the tail, after a successful reset RestoreDeviceData from the tail back to
// the head. Each derived class keeps its own device pointer, registers with
// CW3Device::AddResource when it is attached and unregisters in its
// destructor after its own ReleaseDeviceData.
#pragma once

#include "platform/win32/Win32Types.h"

class CW3Device;

class CW3DeviceResource {
 public:
  CW3DeviceResource() = default;
  CW3DeviceResource(const CW3DeviceResource&) = delete;
  CW3DeviceResource& operator=(const CW3DeviceResource&) = delete;

  // Frees the Direct3D objects that a reset loses.
  virtual DWORD ReleaseDeviceData() = 0;
  // Makes them again after a reset; a failure stops the device's restore walk.
  virtual DWORD RestoreDeviceData() = 0;

  CW3DeviceResource* GetPrevResource() const { return m_pPrevResource; }
  CW3DeviceResource* GetNextResource() const { return m_pNextResource; }

 protected:
  // Not virtual: each derived destructor is called directly and unregisters
  // itself.
  ~CW3DeviceResource() = default;

 private:
  friend class CW3Device;

  CW3DeviceResource* m_pPrevResource = nullptr;
  CW3DeviceResource* m_pNextResource = nullptr;
};
