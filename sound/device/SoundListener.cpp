/*
 * Keeps the ear's position and distance factor and passes each change on at once. The software
 * listener stores the values and lets CommitSettings recompute the 3-D voices. The hardware
 * listener also sends them to a DirectSound 3-D listener, which Init must have opened first;
 * without it the setters store the value and fail.
 */
#include "sound/device/SoundListener.h"

#include "core/errors/ResultCodes.h"
#include "sound/device/SoundDevice.h"

namespace se {

// ---------------------------------------------------------------------------
// Software listener.

DWORD CSoftwareListener::SetPosition(const D3DVECTOR& position) {
  m_Position = position;
  return m_pDevice->CommitSettings();
}

DWORD CSoftwareListener::SetDistanceFactor(float fFactor) {
  m_fDistanceFactor = fFactor;
  return m_pDevice->CommitSettings();
}

// Both values are stored before the single commit, so the voices are recomputed once and not with
// a new position and an old factor.
DWORD CSoftwareListener::SetPositionAndDistanceFactor(const D3DVECTOR& position, float fFactor) {
  m_Position = position;
  m_fDistanceFactor = fFactor;
  return m_pDevice->CommitSettings();
}

DWORD CSoftwareListener::Init() { return XXX_OK; }

// ---------------------------------------------------------------------------
// Hardware listener.

CHardwareListener::~CHardwareListener() {
  if (m_p3DListener != nullptr) m_p3DListener->Release();
}

DWORD CHardwareListener::SetPosition(const D3DVECTOR& position) {
  m_Position = position;
  if (m_p3DListener == nullptr) return SE_E_BUFFER;
  if (FAILED(m_p3DListener->SetPosition(position.x, position.y, position.z, DS3D_IMMEDIATE))) return SE_E_BUFFER;
  return XXX_OK;
}

DWORD CHardwareListener::SetDistanceFactor(float fFactor) {
  m_fDistanceFactor = fFactor;
  if (m_p3DListener == nullptr) return SE_E_BUFFER;
  if (FAILED(m_p3DListener->SetDistanceFactor(fFactor, DS3D_IMMEDIATE))) return SE_E_BUFFER;
  return XXX_OK;
}

DWORD CHardwareListener::SetPositionAndDistanceFactor(const D3DVECTOR& position, float fFactor) {
  const DWORD result = SetPosition(position);
  // A refused position still leaves the new factor stored, though unsent, so the getters return
  // both new values.
  if (XxxFailed(result)) {
    m_fDistanceFactor = fFactor;
    return result;
  }
  return SetDistanceFactor(fFactor);
}

DWORD CHardwareListener::Init() {
  IDirectSound8* directSound = m_pDevice->GetDirectSound();
  if (directSound == nullptr) return SE_E_BUFFER;
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  // DirectSound gives out its listener only through a primary buffer with 3-D control; size and
  // wave format stay zero, as a primary buffer requires.
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
  desc.guid3DAlgorithm = DS3DALG_DEFAULT;
  IDirectSoundBuffer* primary = nullptr;
  if (FAILED(directSound->CreateSoundBuffer(&desc, &primary, nullptr)) || primary == nullptr) return SE_E_BUFFER;
  void* object = nullptr;
  const HRESULT queried = primary->QueryInterface(IID_IDirectSound3DListener, &object);
  // The queried interface holds its own reference, so this one is given back whether or not the
  // query worked.
  primary->Release();
  if (FAILED(queried) || object == nullptr) return SE_E_BUFFER;
  // Kept before the setup calls, so the destructor releases it if one of them fails.
  m_p3DListener = static_cast<IDirectSound3DListener*>(object);
  m_fDistanceFactor = 1.0f;
  m_Position = D3DVECTOR{0.0f, 0.0f, 0.0f};
  IDirectSound3DListener* l = m_p3DListener;
  if (FAILED(l->SetDistanceFactor(1.0f, DS3D_IMMEDIATE)) ||
      FAILED(l->SetOrientation(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, DS3D_IMMEDIATE)) ||
      FAILED(l->SetDopplerFactor(0.0f, DS3D_IMMEDIATE)) || FAILED(l->SetPosition(0.0f, 0.0f, 0.0f, DS3D_IMMEDIATE)) ||
      FAILED(l->SetRolloffFactor(1.0f, DS3D_IMMEDIATE)) || FAILED(l->SetVelocity(0.0f, 0.0f, 0.0f, DS3D_IMMEDIATE))) {
    return SE_E_BUFFER;
  }
  return XXX_OK;
}

}  // namespace se
