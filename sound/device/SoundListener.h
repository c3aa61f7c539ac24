// The listener of the sound device: where the ear stands and how world
// units turn into distances. The software kind keeps the values for the
// software 3-D voices; the hardware kind passes them to the output layer's
// 3-D listener as well.
#pragma once

#include "platform/d3d9/D3D9Types.h"
#include "platform/dsound/DSoundInterfaces.h"
#include "platform/win32/Win32Types.h"

namespace se {

class CSoundDevice;

class CSoundListener {
 public:
  explicit CSoundListener(CSoundDevice* pDevice) : m_pDevice(pDevice) {}
  CSoundListener(const CSoundListener&) = delete;
  CSoundListener& operator=(const CSoundListener&) = delete;

  virtual DWORD SetPosition(const D3DVECTOR& position) = 0;
  virtual DWORD SetDistanceFactor(float fFactor) = 0;
  virtual DWORD SetPositionAndDistanceFactor(const D3DVECTOR& position, float fFactor) = 0;
  virtual ~CSoundListener() = default;
  virtual DWORD Init() = 0;

  const D3DVECTOR& GetPosition() const { return m_Position; }
  float GetDistanceFactor() const { return m_fDistanceFactor; }

 protected:
  CSoundDevice* m_pDevice;
  D3DVECTOR m_Position{0.0f, 0.0f, 0.0f};
  float m_fDistanceFactor = 1.0f;
};

// Kind 0: stores the values, then every 3-D voice applies them
// (CSoundDevice::CommitSettings).
class CSoftwareListener final : public CSoundListener {
 public:
  using CSoundListener::CSoundListener;

  DWORD SetPosition(const D3DVECTOR& position) override;
  DWORD SetDistanceFactor(float fFactor) override;
  DWORD SetPositionAndDistanceFactor(const D3DVECTOR& position, float fFactor) override;
  DWORD Init() override;
};

// Kind 1: the output layer's 3-D listener does the work; a refused call is
// 0x80049801.
class CHardwareListener final : public CSoundListener {
 public:
  using CSoundListener::CSoundListener;
  ~CHardwareListener() override;

  DWORD SetPosition(const D3DVECTOR& position) override;
  DWORD SetDistanceFactor(float fFactor) override;
  DWORD SetPositionAndDistanceFactor(const D3DVECTOR& position, float fFactor) override;
  // Opens the 3-D listener through a primary buffer with 3-D control and
  // sets it up: distance factor 1, facing +z with +y up, no Doppler shift,
  // at the origin, roll-off 1, not moving.
  DWORD Init() override;

  IDirectSound3DListener* GetInterface() const { return m_p3DListener; }

 private:
  IDirectSound3DListener* m_p3DListener = nullptr;
};

}  // namespace se
