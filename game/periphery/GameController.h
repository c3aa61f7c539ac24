// A game controller (joystick or pad) that steers the in-game camera: each
// poll turns two axis pairs and two buttons into camera moves, turns and
// zoom steps. The nine settings are console variables (default "0", so the
// controller moves nothing until a user sets them).
#pragma once

#include <memory>

#include "platform/dinput/DInput8.h"
#include "platform/win32/Win32Types.h"

class CDynCamera;

// The settings in their order.
enum EGameControllerSetting {
  kJoyPanAxisX,
  kJoyPanAxisY,
  kJoyPanSpeed,
  kJoyTurnAxisX,
  kJoyTurnAxisY,
  kJoyTurnSpeed,
  kJoyZoomInButton,
  kJoyZoomOutButton,
  kJoyZoomSpeed,
  kJoySettingCount
};
extern const char* const kGameControllerSettingNames[kJoySettingCount];

// Registers the nine variables ("0", flags 0) with the console there is;
// their handles go to every controller made afterwards (none without a
// console).
void RegisterGameControllerVariables();

// Where the poll takes the interface's camera and hands it back: the
// interface's own by default; tests install their own.
class IGameControllerCamera {
 public:
  virtual ~IGameControllerCamera() = default;
  // A copy of the interface's camera; null without one.
  virtual std::unique_ptr<CDynCamera> Copy();
  // Hands the copy back; the result of that.
  virtual DWORD HandBack(const CDynCamera& camera);
};

class CGameController {
 public:
  static constexpr DWORD kOk = 0x48000;
  static constexpr float kZoomStepPerMs = 0.030000001f;

  CGameController();
  ~CGameController() { Release(); }
  CGameController(const CGameController&) = delete;
  CGameController& operator=(const CGameController&) = delete;

  // 0x48000, or the failing DirectInput result.
  DWORD Init();
  // The result of handing the camera back, or a failing DirectInput result;
  // at once without a device.
  DWORD Think();
  void Release();

  bool HasDevice() const { return m_pDevice != nullptr; }
  // The state read by the last poll (tests).
  const DIJOYSTATE2& GetState() const { return m_State; }
  // An axis value (-1 to almost 1; 0 outside 0-23) and a button (false
  // outside 0-127) of the last state.
  float AxisValue(int axis) const;
  bool ButtonPressed(int button) const;
  // A setting as a number, and as an integer (round(setting - 0.49951124)).
  float SettingValue(int setting) const;
  int SettingNumber(int setting) const;

  void SetCamera(IGameControllerCamera* camera) { m_pCamera = camera; }
  using PFNTICKS = DWORD (*)();
  void SetClock(PFNTICKS clock) { m_pfnClock = clock; }

  IDirectInput8A* m_pDirectInput = nullptr;
  IDirectInputDevice8A* m_pDevice = nullptr;
  DWORD m_dwLastTick = 0;
  int m_aiSettings[kJoySettingCount] = {};

 private:
  static BOOL EnumCallback(LPCDIDEVICEINSTANCEA instance, void* reference);

  DIJOYSTATE2 m_State = {};
  IGameControllerCamera* m_pCamera = nullptr;
  PFNTICKS m_pfnClock = nullptr;
};

// The session's controller: made by CGameControl::Init, polled by every
// pass of its think, freed with the session.
extern CGameController* g_pGameController;
// Makes and initialises g_pGameController (its result), polls it (false
// without one) and frees it.
DWORD CreateGameController();
bool ThinkGameController();
void DeleteGameController();
