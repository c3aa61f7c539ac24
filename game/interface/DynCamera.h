// The camera of the in-game map view: an orbit camera whose moves, turns and
// zooms are first collected as pending amounts and paid out over the
// following frames by Update. It leans while it pans and springs back to its
// rest angles, may sway when idle, follows the terrain of the shown map, keeps
// inside limits that the console switch cam_LimitsEnable turns on, and can
// travel to a point over a given game time.
//
// The cam_ console commands act on the one camera bound to them
// (BindConsoleCommands); while none is bound they are disabled.
#pragma once

#include "engine/camera/W3Camera.h"
#include "platform/win32/Win32Types.h"

class CMap;

// The game clock the timed moves run on (milliseconds). Null restores the
// game server's clock.
using PFNDYNCAMERACLOCK = DWORD (*)();
void DynCameraSetGameClock(PFNDYNCAMERACLOCK clock);
// The game clock's present time.
DWORD DynCameraGameNow();

class CDynCamera : public CW3Camera {
 public:
  static constexpr float kRestRotX = 55.0f;
  static constexpr float kRestRotY = 0.0f;

  CDynCamera();
  CDynCamera(const CDynCamera& other);
  CDynCamera& operator=(const CDynCamera& other) = delete;
  ~CDynCamera() override;

  // Base operations, with the game camera's rules. SetGroundPosition is the
  // camera's SetPositionXZ; ClampPosition, ClampAngles and ClampFieldOfView
  // its three validations.
  BOOL RotateBy(float dRotX, float dRotY) override;
  BOOL SetGroundPosition(float x, float z) override;
  const D3DXQUATERNION& GetOrientation() override;
  BOOL ZoomBy(float dDistance) override;
  void ClampPosition() override;
  void ClampAngles() override;
  void ClampFieldOfView() override;
  BOOL MoveRelative(float right, float forward) override;

  virtual void ResetMotion();
  virtual void UnbindConsoleCommands();
  virtual BOOL FollowTerrain();
  virtual BOOL Settle();

  // Copies the base state and every field of the game camera.
  void CopyFrom(const CDynCamera& other);
  // The per-frame step: idle sway, key turning, then the pending rotation,
  // the pull back to the rest angles, the timed move, the pending position
  // and distance, and the terrain height.
  void Update();
  // Travels to (x, z) over time game milliseconds; a time of 0 moves there at
  // once.
  BOOL MoveTo(float x, float z, DWORD time);
  // Ends a timed move; answers the locked flag.
  BOOL StopTimedMove();
  void SetRestRotation(float rotX, float rotY);
  void SetIdleMove(bool on);
  bool IsTimedMoveRunning() const { return m_dwMoveStart != 0; }

  // Registers the cam_ commands (disabled) and variables; once at start-up.
  static void InitConsoleCommands();
  // Makes this camera the one the cam_ commands act on and enables them.
  void BindConsoleCommands();

  // The map whose terrain the camera follows (the shown map; may be null).
  void SetTerrainMap(CMap* map) { m_pTerrainMap = map; }
  CMap* GetTerrainMap() const { return m_pTerrainMap; }

  float m_fRestRotX = kRestRotX;
  float m_fRestRotY = kRestRotY;
  float m_fTerrainHeight = 0.0f;
  float m_fPendingX = 0.0f;
  float m_fPendingZ = 0.0f;
  float m_fPendingRotX = 0.0f;
  float m_fPendingRotY = 0.0f;
  float m_fPendingDistance = 0.0f;
  float m_fIdleRotX = 0.0f;
  float m_fIdleRotY = 0.0f;
  // Game milliseconds at the last step of the timed move; 0 when none runs.
  DWORD m_dwMoveStart = 0;
  DWORD m_dwMoveTimeLeft = 0;
  float m_fMoveLeftX = 0.0f;
  float m_fMoveLeftZ = 0.0f;
  float m_fMoveTargetX = 0.0f;
  float m_fMoveTargetZ = 0.0f;
  // Idle settings of the console; nothing reads them.
  float m_afIdleMaxPos[3] = {};
  float m_afIdlePosSpeed[3] = {};
  float m_afIdleMaxAngle[2] = {};
  float m_afIdleAngleSpeed[2] = {};

 private:
  CMap* m_pTerrainMap = nullptr;
};

// The limit sets of the camera: normal (as the map view creates it) and the
// higher one of cam_HigherLimits 1.
void DynCameraApplyLimitSet(CDynCamera* camera, bool higher);
