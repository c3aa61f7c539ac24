#include "platform/dinput/DInput8.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

const GUID IID_IDirectInput8A = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
const DIDATAFORMAT c_dfDIJoystick2 = {sizeof(DIDATAFORMAT), 16, 1, sizeof(DIJOYSTATE2), 0, nullptr};

namespace {

bool g_bSdlBackend = false;

class CDInputDevice;
// The devices alive, for XxxDInputLoseDevices.
std::set<CDInputDevice*>& Devices() {
  static std::set<CDInputDevice*> devices;
  return devices;
}

// A device's instance identifier carries SDL's joystick instance id.
GUID InstanceGuid(SDL_JoystickID id) {
  GUID guid = {};
  guid.Data1 = static_cast<DWORD>(id);
  guid.Data2 = 0x4A53;  // "SJ"
  guid.Data3 = 0x0800;
  return guid;
}

// An SDL axis (-32768 to 32767) as DirectInput's raw number (0 to 65535).
LONG AxisValue(SDL_Joystick* joystick, int axis) {
  if (axis >= SDL_JoystickNumAxes(joystick)) return 32768;
  return static_cast<LONG>(SDL_JoystickGetAxis(joystick, axis)) + 32768;
}

DWORD HatValue(SDL_Joystick* joystick, int hat) {
  if (hat >= SDL_JoystickNumHats(joystick)) return 0xFFFFFFFFu;
  switch (SDL_JoystickGetHat(joystick, hat)) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFFu;
  }
}

class CDInputDevice final : public IDirectInputDevice8A {
 public:
  explicit CDInputDevice(SDL_Joystick* joystick) : m_pJoystick(joystick) { Devices().insert(this); }

  ULONG AddRef() override { return ++m_uRefs; }
  ULONG Release() override {
    const ULONG left = --m_uRefs;
    if (left == 0) delete this;
    return left;
  }
  HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
    if (format == nullptr || format->dwDataSize != sizeof(DIJOYSTATE2)) return DIERR_INVALIDPARAM;
    if (m_bAcquired) return DIERR_INVALIDPARAM;
    m_bFormat = true;
    return DI_OK;
  }
  HRESULT SetCooperativeLevel(HWND, DWORD flags) override {
    const bool exclusive = (flags & DISCL_EXCLUSIVE) != 0, shared = (flags & DISCL_NONEXCLUSIVE) != 0;
    const bool fore = (flags & DISCL_FOREGROUND) != 0, back = (flags & DISCL_BACKGROUND) != 0;
    if (exclusive == shared || fore == back) return DIERR_INVALIDPARAM;
    return DI_OK;
  }
  HRESULT Acquire() override {
    if (!m_bFormat) return DIERR_INVALIDPARAM;
    if (!SDL_JoystickGetAttached(m_pJoystick)) return DIERR_INPUTLOST;
    if (m_bAcquired) return DI_NOEFFECT;
    m_bAcquired = true;
    return DI_OK;
  }
  HRESULT Unacquire() override {
    if (!m_bAcquired) return DI_NOEFFECT;
    m_bAcquired = false;
    return DI_OK;
  }
  HRESULT Poll() override {
    if (!m_bAcquired) return DIERR_NOTACQUIRED;
    if (!SDL_JoystickGetAttached(m_pJoystick)) {
      m_bAcquired = false;
      return DIERR_INPUTLOST;
    }
    SDL_JoystickUpdate();
    return DI_OK;
  }
  HRESULT GetDeviceState(DWORD size, void* data) override {
    if (data == nullptr || size != sizeof(DIJOYSTATE2)) return DIERR_INVALIDPARAM;
    if (!m_bAcquired) return DIERR_NOTACQUIRED;
    DIJOYSTATE2 state = {};
    LONG* axes[8] = {&state.lX, &state.lY, &state.lZ, &state.lRx, &state.lRy, &state.lRz, &state.rglSlider[0],
                     &state.rglSlider[1]};
    for (int i = 0; i < 8; ++i) *axes[i] = AxisValue(m_pJoystick, i);
    for (int i = 0; i < 4; ++i) state.rgdwPOV[i] = HatValue(m_pJoystick, i);
    const int buttons = SDL_JoystickNumButtons(m_pJoystick);
    for (int i = 0; i < 128 && i < buttons; ++i) state.rgbButtons[i] = SDL_JoystickGetButton(m_pJoystick, i) ? 0x80 : 0;
    std::memcpy(data, &state, sizeof(state));
    return DI_OK;
  }

  void Lose() { m_bAcquired = false; }

 private:
  ~CDInputDevice() override {
    Devices().erase(this);
    SDL_JoystickClose(m_pJoystick);
  }

  SDL_Joystick* m_pJoystick;
  ULONG m_uRefs = 1;
  bool m_bFormat = false;
  bool m_bAcquired = false;
};

class CDirectInput final : public IDirectInput8A {
 public:
  explicit CDirectInput(bool sdl) : m_bSdl(sdl) {}
  ULONG AddRef() override { return ++m_uRefs; }
  ULONG Release() override {
    const ULONG left = --m_uRefs;
    if (left == 0) delete this;
    return left;
  }
  HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKA callback, void* reference, DWORD) override {
    if (callback == nullptr) return DIERR_INVALIDPARAM;
    if (!m_bSdl || (deviceClass != DI8DEVCLASS_GAMECTRL && deviceClass != DI8DEVCLASS_ALL)) return DI_OK;
    SDL_JoystickUpdate();
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
      DIDEVICEINSTANCEA instance = {};
      instance.dwSize = sizeof(instance);
      instance.guidInstance = InstanceGuid(SDL_JoystickGetDeviceInstanceID(i));
      instance.dwDevType = DI8DEVTYPE_JOYSTICK;
      const char* name = SDL_JoystickNameForIndex(i);
      std::snprintf(instance.tszInstanceName, sizeof(instance.tszInstanceName), "%s", name != nullptr ? name : "");
      std::snprintf(instance.tszProductName, sizeof(instance.tszProductName), "%s", name != nullptr ? name : "");
      if (callback(&instance, reference) == DIENUM_STOP) break;
    }
    return DI_OK;
  }
  HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8A** device, void*) override {
    if (device == nullptr) return DIERR_INVALIDPARAM;
    *device = nullptr;
    if (!m_bSdl) return DIERR_DEVICENOTREG;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
      const GUID candidate = InstanceGuid(SDL_JoystickGetDeviceInstanceID(i));
      if (std::memcmp(&guid, &candidate, sizeof(GUID)) != 0) continue;
      SDL_Joystick* joystick = SDL_JoystickOpen(i);
      if (joystick == nullptr) return DIERR_DEVICENOTREG;
      *device = new CDInputDevice(joystick);
      return DI_OK;
    }
    return DIERR_DEVICENOTREG;
  }

 private:
  ~CDirectInput() override = default;
  bool m_bSdl;
  ULONG m_uRefs = 1;
};

}  // namespace

HRESULT DirectInput8Create(HINSTANCE, DWORD version, const GUID& iid, void** out, void*) {
  if (out == nullptr) return DIERR_INVALIDPARAM;
  *out = nullptr;
  if (version < DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
  if (version > DIRECTINPUT_VERSION) return DIERR_BETADIRECTINPUTVERSION;
  if (std::memcmp(&iid, &IID_IDirectInput8A, sizeof(GUID)) != 0) return DIERR_INVALIDPARAM;
  *out = static_cast<IDirectInput8A*>(new CDirectInput(g_bSdlBackend));
  return DI_OK;
}

bool XxxChooseDInputBackend(const char* name) {
  const bool sdl = name != nullptr && std::strcmp(name, "sdl") == 0;
  if (sdl && SDL_WasInit(SDL_INIT_JOYSTICK) == 0 && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    g_bSdlBackend = false;
    return false;
  }
  g_bSdlBackend = sdl;
  return true;
}

void XxxDInputLoseDevices() {
  for (CDInputDevice* device : Devices()) device->Lose();
}
