/*
 * Polls one DirectInput device and applies its axes and buttons to a copy of the interface's
 * camera, which is then handed back. RegisterGameControllerVariables has to run before a
 * controller is made, because the constructor copies the variable handles. Init keeps the first
 * device that can be acquired; Think then reads the state, looks up the settings and moves, turns
 * and zooms the camera. The free functions at the end manage the one global controller.
 */
#include "game/periphery/GameController.h"

#include <cmath>

#include "files/Console.h"
#include "game/interface/DynCamera.h"
#include "game/interface/UiHooks.h"
#include "gui/Gui.h"
#include "platform/win32/Win32Time.h"

// Indexed by EGameControllerSetting, so the names and the enum must change together.
const char* const kGameControllerSettingNames[kJoySettingCount] = {
    "ui_JoyPanAxisX",  "ui_JoyPanAxisY",     "ui_JoyPanSpeed",      "ui_JoyTurnAxisX", "ui_JoyTurnAxisY",
    "ui_JoyTurnSpeed", "ui_JoyZoomInButton", "ui_JoyZoomOutButton", "ui_JoyZoomSpeed"};

CGameController* g_pGameController = nullptr;

namespace {

IGameControllerCamera g_DefaultControllerCamera;

// The variables' handles (0: none).
int g_aiSettingHandles[kJoySettingCount] = {};

}  // namespace

void RegisterGameControllerVariables() {
  // Cleared first, so that without a console no handle of an earlier one remains.
  for (int& handle : g_aiSettingHandles) handle = 0;
  if (g_pConsole == nullptr) return;
  for (int i = 0; i < kJoySettingCount; ++i) {
    int index = 0;
    g_pConsole->RegisterVariable(kGameControllerSettingNames[i], "0", 0, nullptr, nullptr, &index);
    // When registering yields no handle, the variable is looked up by name; 0 then marks a setting
    // that reads as 0.
    if (index <= 0) index = g_pConsole->FindVariable(kGameControllerSettingNames[i]);
    g_aiSettingHandles[i] = index > 0 ? index : 0;
  }
}

std::unique_ptr<CDynCamera> IGameControllerCamera::Copy() {
  CDynCamera* camera = ui::globals::GetCamera();
  if (camera == nullptr) return nullptr;
  return std::make_unique<CDynCamera>(*camera);
}

// The interface's camera changes only here; the poll works on the copy until then.
DWORD IGameControllerCamera::HandBack(const CDynCamera& camera) {
  ui::globals::SetCamera(camera);
  return 0;
}

CGameController::CGameController() {
  for (int i = 0; i < kJoySettingCount; ++i) m_aiSettings[i] = g_aiSettingHandles[i];
}

// Called for each attached controller. A device that fails a step is released and the search goes
// on; the first that passes all of them is kept and ends it.
BOOL CGameController::EnumCallback(LPCDIDEVICEINSTANCEA instance, void* reference) {
  auto* self = static_cast<CGameController*>(reference);
  IDirectInputDevice8A* device = nullptr;
  if (self->m_pDirectInput->CreateDevice(instance->guidInstance, &device, nullptr) < 0 || device == nullptr)
    return DIENUM_CONTINUE;
  HWND window = g_pGui != nullptr ? g_pGui->m_hWindow : nullptr;
  // DirectInput wants the data format and the cooperative level set before Acquire, so the order
  // matters.
  if (device->SetDataFormat(&c_dfDIJoystick2) < 0 ||
      device->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_FOREGROUND) < 0 || device->Acquire() < 0) {
    device->Release();
    return DIENUM_CONTINUE;
  }
  self->m_pDevice = device;
  return DIENUM_STOP;
}

// Finding no device is not a failure: m_pDevice stays null and Think returns at once.
DWORD CGameController::Init() {
  void* out = nullptr;
  const HRESULT created = DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &out, nullptr);
  if (created < 0) return static_cast<DWORD>(created);
  m_pDirectInput = static_cast<IDirectInput8A*>(out);
  const HRESULT listed = m_pDirectInput->EnumDevices(DI8DEVCLASS_GAMECTRL, &EnumCallback, this, DIEDFL_ATTACHEDONLY);
  if (listed < 0) return static_cast<DWORD>(listed);
  return kOk;
}

float CGameController::AxisValue(int axis) const {
  if (axis < 0 || axis > 23) return 0.0f;
  // X, Y, Z, X rotation, Y rotation, Z rotation for position, velocity,
  // acceleration and force; the sliders are skipped.
  static const LONG DIJOYSTATE2::*const kAxes[24] = {
      &DIJOYSTATE2::lX,  &DIJOYSTATE2::lY,  &DIJOYSTATE2::lZ,  &DIJOYSTATE2::lRx,  &DIJOYSTATE2::lRy,  &DIJOYSTATE2::lRz,
      &DIJOYSTATE2::lVX, &DIJOYSTATE2::lVY, &DIJOYSTATE2::lVZ, &DIJOYSTATE2::lVRx, &DIJOYSTATE2::lVRy, &DIJOYSTATE2::lVRz,
      &DIJOYSTATE2::lAX, &DIJOYSTATE2::lAY, &DIJOYSTATE2::lAZ, &DIJOYSTATE2::lARx, &DIJOYSTATE2::lARy, &DIJOYSTATE2::lARz,
      &DIJOYSTATE2::lFX, &DIJOYSTATE2::lFY, &DIJOYSTATE2::lFZ, &DIJOYSTATE2::lFRx, &DIJOYSTATE2::lFRy, &DIJOYSTATE2::lFRz};
  // A raw 0 gives -1, 32768 gives 0 and 65535 just under 1.
  return static_cast<float>(m_State.*kAxes[axis]) * (1.0f / 32768.0f) - 1.0f;
}

bool CGameController::ButtonPressed(int button) const {
  if (button < 0 || button > 127) return false;
  // DirectInput sets the high bit of a button's byte while it is down.
  return (m_State.rgbButtons[button] & 0x80) != 0;
}

float CGameController::SettingValue(int setting) const {
  if (setting < 0 || setting >= kJoySettingCount || g_pConsole == nullptr || m_aiSettings[setting] <= 0) return 0.0f;
  return g_pConsole->GetVariableFloat(m_aiSettings[setting]);
}

int CGameController::SettingNumber(int setting) const {
  // Works nearly like rounding down: 2 gives nearbyint(1.5005) = 2, and 2.9 gives
  // nearbyint(2.4005) = 2.
  return static_cast<int>(std::nearbyint(SettingValue(setting) - 0.49951124f));
}

DWORD CGameController::Think() {
  if (m_pDevice == nullptr) return 0;
  // Poll fails when the device was lost, for example to another window, so it is acquired again
  // before the read.
  if (m_pDevice->Poll() < 0) {
    const HRESULT acquired = m_pDevice->Acquire();
    if (acquired < 0) return static_cast<DWORD>(acquired);
  }
  const HRESULT read = m_pDevice->GetDeviceState(sizeof(m_State), &m_State);
  if (read < 0) return static_cast<DWORD>(read);

  IGameControllerCamera& access = m_pCamera != nullptr ? *m_pCamera : g_DefaultControllerCamera;
  std::unique_ptr<CDynCamera> camera = access.Copy();
  if (camera == nullptr) return 0;
  const float panSpeed = SettingValue(kJoyPanSpeed);
  camera->MoveRelative(AxisValue(SettingNumber(kJoyPanAxisY)) * panSpeed,
                       AxisValue(SettingNumber(kJoyPanAxisX)) * panSpeed);
  const float turnSpeed = SettingValue(kJoyTurnSpeed);
  camera->RotateBy(AxisValue(SettingNumber(kJoyTurnAxisY)) * turnSpeed,
                   AxisValue(SettingNumber(kJoyTurnAxisX)) * turnSpeed);
  const DWORD now = m_pfnClock != nullptr ? m_pfnClock() : GetTickCount();
  const bool zoomIn = ButtonPressed(SettingNumber(kJoyZoomInButton));
  const bool zoomOut = ButtonPressed(SettingNumber(kJoyZoomOutButton));
  // Both buttons together cancel out. With the default settings both numbers are 0, the same
  // button, so no zoom happens.
  if (zoomIn != zoomOut) {
    // Time since the last pass: 100 ms give a step of 3. The first pass has no earlier tick and
    // uses 1. The unsigned difference stays right when the tick counter wraps.
    const float step = m_dwLastTick != 0 ? static_cast<float>(now - m_dwLastTick) * kZoomStepPerMs : 1.0f;
    const float amount = SettingValue(kJoyZoomSpeed) * step;
    camera->ZoomBy(zoomIn ? -amount : amount);
  }
  // Set without a zoom too, so that a later press does not count the idle time before it.
  m_dwLastTick = now;
  return access.HandBack(*camera);
}

// The device goes before the DirectInput object that made it. The pointers are cleared, so a
// second call, as from the destructor, does nothing.
void CGameController::Release() {
  if (m_pDevice != nullptr) {
    m_pDevice->Unacquire();
    m_pDevice->Release();
    m_pDevice = nullptr;
  }
  if (m_pDirectInput != nullptr) {
    m_pDirectInput->Release();
    m_pDirectInput = nullptr;
  }
}

// The new controller stays in place whatever Init returns, until DeleteGameController frees it.
DWORD CreateGameController() {
  DeleteGameController();
  g_pGameController = new CGameController();
  return g_pGameController->Init();
}

// The result tells only whether there is a controller; a failing poll is dropped and tried again
// on the next call.
bool ThinkGameController() {
  if (g_pGameController == nullptr) return false;
  g_pGameController->Think();
  return true;
}

void DeleteGameController() {
  delete g_pGameController;
  g_pGameController = nullptr;
}
