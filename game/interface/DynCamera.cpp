/*
 * Turns camera requests into motion. RotateBy, ZoomBy and MoveRelative add to pending amounts, and
 * Update moves a share of these into the angles, target and distance that the base camera holds.
 * Console variables, looked up by name, choose the path: cam_DynamicCamera picks between a smooth
 * payout and one whole step, while cam_LimitsEnable and cam_FreeRotation decide which clamps
 * apply. A locked camera refuses the requests. The cam_ handlers reach their camera through user
 * data kept in the console, so InitConsoleCommands has to run before BindConsoleCommands.
 */
#include "game/interface/DynCamera.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "files/Console.h"
#include "platform/win32/Win32Time.h"
#include "world/map/Map.h"
#include "world/visual/W3Entity.h"

namespace {

PFNDYNCAMERACLOCK g_pfnGameClock = nullptr;

// A null clock is a valid setting: the time then comes from W3GameTime.
DWORD GameNow() { return g_pfnGameClock != nullptr ? g_pfnGameClock() : W3GameTime(); }

constexpr DWORD kFlagDisabled = CONSOLE_FLAG_INTERNAL;
constexpr DWORD kFlagTester = CONSOLE_FLAG_TESTER;
constexpr DWORD kFlagNoArchive = CONSOLE_FLAG_NOARCHIVE;

// A console variable counts as set when its value is not 0; one that is not
// registered counts as clear.
bool IsSet(const char* name) {
  if (g_pConsole == nullptr) return false;
  const int index = g_pConsole->FindVariable(name);
  return index > 0 && g_pConsole->GetVariableFloat(index) != 0.0f;
}

bool LimitsEnable() { return IsSet("cam_LimitsEnable"); }
bool FreeRotation() { return IsSet("cam_FreeRotation"); }
bool Dynamic() { return IsSet("cam_DynamicCamera"); }

float Clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

// A whole argument read as a number; false for an empty or partly numeric
// text.
bool ParseNumber(const char* text, float* out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // The end test rejects trailing text, so "12x" fails as a whole instead of giving 12. The bound
  // of 3.0e38 lies just under the largest float, so the narrowing below cannot overflow.
  if (end == text || *end != '\0' || !std::isfinite(value) || std::fabs(value) > 3.0e38) return false;
  *out = static_cast<float>(value);
  return true;
}

// Pays out a pending pair: the whole of it when its length is at most
// limit, else the part min(length, cap) * factor / length of it. Answers
// the amounts to add.
bool StepPending(float* a, float* b, float limit, float cap, float factor, float* stepA, float* stepB) {
  const float length = std::sqrt(*a * *a + *b * *b);
  // Leaving here also keeps a zero length out of the division below.
  if (length == 0.0f) return false;
  // A share of the rest would only approach zero, so a short rest is paid whole and the pair
  // becomes exactly 0.
  if (length <= limit) {
    *stepA = *a;
    *stepB = *b;
    *a = 0.0f;
    *b = 0.0f;
    return true;
  }
  // The cap bounds the speed over a long way, and the factor lets the motion ease out. With cap 25
  // and factor 0.8, a pending length of 10 pays 8 and leaves 2, while one of 100 pays 20. Both
  // parts take the same share, so the direction is kept.
  const float f = (length < cap ? length : cap) * factor / length;
  *stepA = *a * f;
  *stepB = *b * f;
  *a -= *stepA;
  *b -= *stepB;
  return true;
}

// The camera a cam_ command acts on.
CDynCamera* Bound(void* userData) { return static_cast<CDynCamera*>(userData); }

DWORD CmdSetPos(int argc, const char** argv, void* userData) {
  CDynCamera* camera = Bound(userData);
  float x = 0.0f, z = 0.0f;
  if (camera == nullptr || argc < 3 || !ParseNumber(argv[1], &x) || !ParseNumber(argv[2], &z)) return 0;
  // Whole numbers; one beyond the range of an integer moves nothing.
  constexpr float kLimit = 2147483520.0f;
  if (std::fabs(x) > kLimit || std::fabs(z) > kLimit) return 0;
  // The cut goes toward zero: 12.9 gives 12 and -3.7 gives -3.
  camera->SetGroundPosition(std::trunc(x), std::trunc(z));
  return 0;
}

DWORD CmdSetAngle(int argc, const char** argv, void* userData) {
  CDynCamera* camera = Bound(userData);
  if (camera == nullptr) return 0;
  float rotX = 0.0f;
  if (argc < 2 || !ParseNumber(argv[1], &rotX)) {
    g_pConsole->Print("cam_SetAngle: Please specify RotX angle!");
    return 0;
  }
  g_pConsole->Print("cam_SetAngle: RotX set from [%f] to [%f]", camera->m_fPitch, rotX);
  camera->SetAngles(rotX, 0.0f);
  float distance = 0.0f;
  if (argc >= 3 && ParseNumber(argv[2], &distance)) {
    g_pConsole->Print("cam_SetAngle: Distance set from [%f] to [%f]", camera->m_fDistance, distance);
    camera->SetDistance(distance);
  }
  // Amounts still pending from before the command would otherwise be paid on top of the new angles
  // and distance.
  camera->ResetMotion();
  return 0;
}

DWORD CmdGetAngle(int, const char**, void* userData) {
  CDynCamera* camera = Bound(userData);
  if (camera == nullptr) return 0;
  const float rotX = camera->GetPitch();
  const float rotY = camera->GetYaw();
  const float distance = camera->GetDistance();
  g_pConsole->Print("cam_GetAngle: RotX=%f RotY=%f Dist=%f", rotX, rotY, distance);
  return 0;
}

DWORD CmdHigherLimits(int argc, const char** argv, void* userData) {
  CDynCamera* camera = Bound(userData);
  if (camera == nullptr) return 0;
  float value = 0.0f;
  if (argc < 2 || !ParseNumber(argv[1], &value)) {
    g_pConsole->Print("cam_SetAngle: missing argument: 0/1");
    return 0;
  }
  const bool higher = value != 0.0f;
  DynCameraApplyLimitSet(camera, higher);
  g_pConsole->Print(higher ? "cam_SetAngle: higher limits enabled." : "cam_SetAngle: higher limits disabled.");
  camera->ResetMotion();
  return 0;
}

// Stores exactly three numbers; anything else changes nothing.
void StoreTriple(int argc, const char** argv, float out[3]) {
  // The numbers go into a local copy first, so a bad third one does not leave the first two
  // stored. The command name counts as an argument, hence the test for 4.
  float values[3];
  if (argc != 4) return;
  for (int i = 0; i < 3; ++i)
    if (!ParseNumber(argv[i + 1], &values[i])) return;
  for (int i = 0; i < 3; ++i) out[i] = values[i];
}

DWORD CmdSetIdleMoveMaxPos(int argc, const char** argv, void* userData) {
  if (CDynCamera* camera = Bound(userData)) StoreTriple(argc, argv, camera->m_afIdleMaxPos);
  return 0;
}

DWORD CmdSetIdleMovePosSpeed(int argc, const char** argv, void* userData) {
  if (CDynCamera* camera = Bound(userData)) StoreTriple(argc, argv, camera->m_afIdlePosSpeed);
  return 0;
}

// Accepted for old scripts; they change nothing.
DWORD CmdAccepted(int, const char**, void*) { return 0; }

struct SCameraCommand {
  const char* name;
  PFNCONSOLECOMMAND handler;
};

// Registering, binding and unbinding all walk this table, so a new command needs an entry only
// here.
constexpr SCameraCommand kCommands[] = {
    {"cam_SetPos", CmdSetPos},
    {"cam_SetAngle", CmdSetAngle},
    {"cam_GetAngle", CmdGetAngle},
    {"cam_HigherLimits", CmdHigherLimits},
    {"cam_SetIdleMoveMaxPos", CmdSetIdleMoveMaxPos},
    {"cam_SetIdleMovePosSpeed", CmdSetIdleMovePosSpeed},
    {"cam_SetIdleMoveMaxAngle", CmdAccepted},
    {"cam_SetIdleMoveAngleSpeed", CmdAccepted},
    {"cam_SetRotationXSensitivity", CmdAccepted},
    {"cam_SetRotationZSensitivity", CmdAccepted},
};

// Each set variable adds a fixed amount per call of Update, not per unit of time, so the turning
// speed follows the frame rate. The lock and the limits are left to RotateBy and ZoomBy.
void KeyTurning(CDynCamera* camera) {
  if (IsSet("ui_CameraRotateLeft")) camera->RotateBy(0.0f, 5.0f);
  if (IsSet("ui_CameraRotateRight")) camera->RotateBy(0.0f, -5.0f);
  if (IsSet("ui_CameraRotateUp")) camera->RotateBy(5.0f, 0.0f);
  if (IsSet("ui_CameraRotateDown")) camera->RotateBy(-5.0f, 0.0f);
  if (IsSet("ui_CameraZoomingIn")) camera->ZoomBy(-1.0f);
  if (IsSet("ui_CameraZoomingOut")) camera->ZoomBy(1.0f);
}

}  // namespace

// A running timed move holds a start time read from the earlier clock, so the clock should change
// only while no move runs.
void DynCameraSetGameClock(PFNDYNCAMERACLOCK clock) { g_pfnGameClock = clock; }

DWORD DynCameraGameNow() { return GameNow(); }

// Only the ranges change; the present angles and distance stay until something moves them. With
// limits on and a pitch of 80 left from the higher set, RotateBy(1, 0) under the normal set leaves
// -10 pending, which leads back to 70.
void DynCameraApplyLimitSet(CDynCamera* camera, bool higher) {
  if (camera->m_bLocked) return;
  camera->m_fPitchMin = higher ? 1.0f : 33.0f;
  camera->m_fPitchMax = higher ? 90.0f : 70.0f;
  camera->m_fYawMin = higher ? -40.0f : -30.0f;
  camera->m_fYawMax = higher ? 34.0f : 30.0f;
  camera->m_fDistanceMin = higher ? 12.0f : 22.0f;
  camera->m_fDistanceMax = higher ? 74.0f : 28.0f;
}

CDynCamera::CDynCamera() = default;

CDynCamera::CDynCamera(const CDynCamera& other) : CW3Camera() { CopyFrom(other); }

CDynCamera::~CDynCamera() = default;

// The fields are copied by hand, so a new member has to be added here too. The terrain map is
// shared, not owned, and the console commands stay bound to the camera they were bound to.
void CDynCamera::CopyFrom(const CDynCamera& other) {
  if (this == &other) return;
  CW3Camera::operator=(other);
  m_fRestRotX = other.m_fRestRotX;
  m_fRestRotY = other.m_fRestRotY;
  m_fTerrainHeight = other.m_fTerrainHeight;
  m_fPendingX = other.m_fPendingX;
  m_fPendingZ = other.m_fPendingZ;
  m_fPendingRotX = other.m_fPendingRotX;
  m_fPendingRotY = other.m_fPendingRotY;
  m_fPendingDistance = other.m_fPendingDistance;
  m_fIdleRotX = other.m_fIdleRotX;
  m_fIdleRotY = other.m_fIdleRotY;
  m_dwMoveStart = other.m_dwMoveStart;
  m_dwMoveTimeLeft = other.m_dwMoveTimeLeft;
  m_fMoveLeftX = other.m_fMoveLeftX;
  m_fMoveLeftZ = other.m_fMoveLeftZ;
  m_fMoveTargetX = other.m_fMoveTargetX;
  m_fMoveTargetZ = other.m_fMoveTargetZ;
  for (int i = 0; i < 3; ++i) {
    m_afIdleMaxPos[i] = other.m_afIdleMaxPos[i];
    m_afIdlePosSpeed[i] = other.m_afIdlePosSpeed[i];
  }
  for (int i = 0; i < 2; ++i) {
    m_afIdleMaxAngle[i] = other.m_afIdleMaxAngle[i];
    m_afIdleAngleSpeed[i] = other.m_afIdleAngleSpeed[i];
  }
  m_pTerrainMap = other.m_pTerrainMap;
}

// ---------------------------------------------------------------- requests

BOOL CDynCamera::RotateBy(float dRotX, float dRotY) {
  if (m_bLocked) return 0;
  m_fPendingRotX += dRotX;
  m_fPendingRotY += dRotY;
  if (LimitsEnable() && !FreeRotation() && m_bLimitsEnabled) {
    // The clamp works on the goal, the present angle plus all that is pending, so repeated
    // requests cannot pile up beyond a limit. At pitch 55 with a maximum of 70, a request of 20
    // leaves 15 pending.
    m_fPendingRotX = Clamp(m_fPitch + m_fPendingRotX, m_fPitchMin, m_fPitchMax) - m_fPitch;
    m_fPendingRotY = Clamp(m_fYaw + m_fPendingRotY, m_fYawMin, m_fYawMax) - m_fYaw;
  }
  return 1;
}

BOOL CDynCamera::ZoomBy(float dDistance) {
  if (m_bLocked) return 0;
  m_fPendingDistance += dDistance;
  const bool limits = LimitsEnable();
  if (limits && m_bLimitsEnabled) {
    const float goal = m_fDistance + m_fPendingDistance;
    // Only the limit in the direction of the pending zoom is tested, so a camera beyond one limit
    // can still come back in small steps. At distance 26 with a maximum of 28, a request of 5 is
    // cut to 2.
    if (m_fPendingDistance > 0.0f) {
      if (goal > m_fDistanceMax) m_fPendingDistance = m_fDistanceMax - m_fDistance;
    } else if (goal < m_fDistanceMin) {
      m_fPendingDistance = m_fDistanceMin - m_fDistance;
    }
  }
  // Zooming in lowers the pitch, zooming out raises it.
  if (limits && !FreeRotation()) m_fPendingRotX += dDistance;
  return 1;
}

BOOL CDynCamera::MoveRelative(float right, float forward) {
  if (m_bLocked) return 0;
  // The request is turned by the yaw, which is in degrees, to get ground axes. At yaw 0 right is
  // +x and forward is +z; at yaw 90 forward becomes -x.
  const float a = -m_fYaw * 0.017453292f;
  const float c = std::cos(a), s = std::sin(a);
  float dx = c * right + s * forward;
  float dz = c * forward - s * right;
  const bool limits = LimitsEnable();
  if (limits && m_bLimitsEnabled) {
    const float goalX = m_vTarget.x + m_fPendingX;
    const float goalZ = m_vTarget.z + m_fPendingZ;
    auto inside = [this](float x, float z) {
      return x >= m_vTargetMin.x && x <= m_vTargetMax.x && z >= m_vTargetMin.z && z <= m_vTargetMax.z;
    };
    const bool wasInside = inside(goalX, goalZ);
    if (!inside(goalX + dx, goalZ + dz)) {
      // From a goal that is already outside, a step that ends outside again is dropped without any
      // lean, while one that leads back inside passes. From inside, each axis is cut on its own:
      // with a maximum x of 100, a goal of 98 and a step of 5 leave 2, and the camera slides along
      // the edge.
      if (!wasInside) return 1;
      dx = Clamp(goalX + dx, m_vTargetMin.x, m_vTargetMax.x) - goalX;
      dz = Clamp(goalZ + dz, m_vTargetMin.z, m_vTargetMax.z) - goalZ;
    }
  }
  m_fPendingX += dx;
  m_fPendingZ += dz;
  if (limits) {
    // The lean follows the requested amounts, not the turned ones: 10 forward takes 3 off the
    // pending pitch, 10 to the right takes 3 off the pending yaw.
    m_fPendingRotX -= 0.3f * forward;
    m_fPendingRotY -= 0.3f * right;
  }
  return 1;
}

BOOL CDynCamera::SetGroundPosition(float x, float z) {
  if (m_bLocked) return 0;
  // A jump replaces the pan and turn still to be paid, which would otherwise carry the camera away
  // from the new point. A pending zoom is kept.
  m_fPendingX = 0.0f;
  m_fPendingZ = 0.0f;
  m_fPendingRotX = 0.0f;
  m_fPendingRotY = 0.0f;
  if (LimitsEnable() && !FreeRotation()) SetAngles(m_fRestRotX, m_fRestRotY);
  if (!CW3Camera::SetGroundPosition(x, z)) return 0;
  FollowTerrain();
  return 1;
}

const D3DXQUATERNION& CDynCamera::GetOrientation() {
  // The sway is added only here. m_fPitch and m_fYaw stay free of it, so the limits and the pull
  // to the rest angles work on the plain values.
  if (m_bRotationDirty) m_qOrientation = W3OrbitOrientation(m_fPitch + m_fIdleRotX, m_fYaw + m_fIdleRotY);
  return m_qOrientation;
}

// ---------------------------------------------------------------- validation

void CDynCamera::ClampPosition() {
  if (LimitsEnable() && m_bLimitsEnabled) CW3Camera::ClampPosition();
}

void CDynCamera::ClampAngles() {
  if (!LimitsEnable() || FreeRotation()) return;
  // The rotation is held in its limits whether or not the limits are active.
  const BOOL active = m_bLimitsEnabled;
  // The flag is raised just for the base call and then put back, so ClampPosition and
  // ClampFieldOfView still see the real setting.
  m_bLimitsEnabled = 1;
  CW3Camera::ClampAngles();
  m_bLimitsEnabled = active;
}

void CDynCamera::ClampFieldOfView() {
  if (LimitsEnable() && m_bLimitsEnabled) CW3Camera::ClampFieldOfView();
}

// ---------------------------------------------------------------- motion

void CDynCamera::ResetMotion() {
  m_fPendingX = m_fPendingZ = 0.0f;
  m_fPendingRotX = m_fPendingRotY = 0.0f;
  m_fPendingDistance = 0.0f;
  m_fIdleRotX = m_fIdleRotY = 0.0f;
  m_dwMoveStart = 0;
  m_dwMoveTimeLeft = 0;
  m_fMoveLeftX = m_fMoveLeftZ = 0.0f;
  // Angles given to SetRestRotation are lost here, so they have to be set after a reset, not
  // before.
  m_fRestRotX = kRestRotX;
  m_fRestRotY = kRestRotY;
}

BOOL CDynCamera::FollowTerrain() {
  if (m_bLocked || m_pTerrainMap == nullptr) return 0;
  const DWORD flags = m_pTerrainMap->m_dwFlags;
  const float height = (flags & MAP_FLAG_CAVE) != 0
                           ? 0.0f
                           : m_pTerrainMap->GetHeightAt(m_vTarget.x, m_vTarget.z,
                                                        (flags & MAP_FLAG_CAMERA_HEIGHTMAP) != 0 ? 1 : 0);
  // An unchanged height leaves the dirty flags alone, so standing on even ground does not mark the
  // camera as changed in every frame.
  if (height == m_vTarget.y) return 0;
  m_fTerrainHeight = height;
  m_vTarget.y = height;
  m_bPositionDirty = 1;
  m_bChanged = 1;
  return 1;
}

BOOL CDynCamera::Settle() { return FollowTerrain(); }

BOOL CDynCamera::MoveTo(float x, float z, DWORD time) {
  if (m_bLocked) return 0;
  if (time == 0) {
    // Nothing to spread over: the camera goes there now.
    m_dwMoveStart = 0;
    SetGroundPosition(x, z);
    return 1;
  }
  m_dwMoveTimeLeft = time;
  // The way is measured from the present target, and a second call replaces a running move. These
  // amounts and the time left shrink together in Update.
  m_fMoveLeftX = x - m_vTarget.x;
  m_fMoveLeftZ = z - m_vTarget.z;
  m_dwMoveStart = GameNow();
  // A start at game time 0 would read as no move.
  if (m_dwMoveStart == 0) m_dwMoveStart = 1;
  m_fMoveTargetX = x;
  m_fMoveTargetZ = z;
  return 1;
}

BOOL CDynCamera::StopTimedMove() {
  // A locked camera keeps its timed move. Amounts already pending are not dropped, so a dynamic
  // camera may still glide a little after the stop.
  if (!m_bLocked) m_dwMoveStart = 0;
  return m_bLocked;
}

void CDynCamera::SetRestRotation(float rotX, float rotY) {
  m_fRestRotX = rotX;
  m_fRestRotY = rotY;
}

void CDynCamera::SetIdleMove(bool on) {
  if (g_pConsole == nullptr) return;
  const int index = g_pConsole->FindVariable("cam_IdleMove");
  if (index > 0) g_pConsole->SetVariableText(index, on ? "1" : "0");
}

void CDynCamera::Update() {
  const bool dynamic = Dynamic();
  if (IsSet("cam_IdleMove")) {
    // The sway runs on the system tick, not on the game clock. The shared factor s has a period of
    // about 10.5 seconds, so both angles pass through zero together, and neither leaves the range
    // of -1.5 to 1.5.
    const float t = static_cast<float>(GetTickCount()) * 0.00001f;
    const float s = std::sin(59.69026f * t);
    m_fIdleRotX = 1.5f * s * std::sin(53.407078f * t);
    m_fIdleRotY = 1.5f * s * std::cos(15.707964f * t);
    m_bRotationDirty = 1;
    m_bChanged = 1;
  }
  KeyTurning(this);

  // Rotation.
  if (!dynamic) {
    if (m_fPendingRotX != 0.0f || m_fPendingRotY != 0.0f) {
      CW3Camera::SetAngles(m_fPitch + m_fPendingRotX, m_fYaw + m_fPendingRotY);
      m_fPendingRotX = m_fPendingRotY = 0.0f;
    }
  } else {
    float stepX = 0.0f, stepY = 0.0f;
    if (StepPending(&m_fPendingRotX, &m_fPendingRotY, 0.06f, 25.0f, 0.8f, &stepX, &stepY)) {
      // The step goes into the fields directly and not through SetAngles, so the flags have to be
      // set by hand.
      m_fPitch += stepX;
      m_fYaw += stepY;
      m_bRotationDirty = 1;
      m_bChanged = 1;
    }
    if (IsSet("cam_RotateToCenter") && !FreeRotation() && LimitsEnable()) {
      // The pull adds a fifth of the gap to the pending turn, which is paid from the next frame
      // on: at pitch 45 with a rest of 55 it adds 2. Inside 0.05 on both axes the angles snap to
      // rest, which ends the approach and lets the flags stay clear.
      const float dX = m_fRestRotX - m_fPitch;
      const float dY = m_fRestRotY - m_fYaw;
      if (std::fabs(dX) < 0.05f && std::fabs(dY) < 0.05f) {
        if (dX != 0.0f || dY != 0.0f) {
          m_fPitch = m_fRestRotX;
          m_fYaw = m_fRestRotY;
          m_bRotationDirty = 1;
          m_bChanged = 1;
        }
      } else {
        m_fPendingRotX += 0.2f * dX;
        m_fPendingRotY += 0.2f * dY;
      }
    }
  }

  // Timed move.
  if (m_dwMoveStart != 0) {
    const BOOL locked = m_bLocked;
    m_bLocked = 0;
    const DWORD now = GameNow();
    // Unsigned subtraction gives the right span even when the clock wraps: from 4294967291 to 5 it
    // is 10.
    const DWORD elapsed = now - m_dwMoveStart;
    if (elapsed > m_dwMoveTimeLeft || m_dwMoveTimeLeft == 0) {
      // The end of the move (also a move whose time ran out exactly, which
      // has nothing left to divide).
      m_dwMoveStart = 0;
      SetGroundPosition(m_fMoveTargetX, m_fMoveTargetZ);
    } else {
      // The share is taken of what is left, which keeps the speed even. For 10 units in 1000 ms, a
      // frame of 100 ms takes 1 and leaves 9 for 900 ms; the next such frame takes a ninth of 9,
      // again 1. When elapsed equals the time left, the share is 1 and the next Update ends the
      // move.
      const float f = static_cast<float>(elapsed) / static_cast<float>(m_dwMoveTimeLeft);
      const float stepX = f * m_fMoveLeftX;
      const float stepZ = f * m_fMoveLeftZ;
      // The step becomes a pending amount, so this block has to stand before the position block,
      // which starts to pay it in the same Update.
      MoveRelative(stepX, stepZ);
      m_bLocked = locked;
      m_fMoveLeftX -= stepX;
      m_fMoveLeftZ -= stepZ;
      m_dwMoveTimeLeft -= elapsed;
      m_dwMoveStart = now != 0 ? now : 1;
    }
  }

  // Position.
  if (!dynamic) {
    // The goal is computed before the call, which clears the pending pair. Without the test, every
    // frame would drop pending turns and could put the angles back to rest.
    if (m_fPendingX != 0.0f || m_fPendingZ != 0.0f) SetGroundPosition(m_vTarget.x + m_fPendingX, m_vTarget.z + m_fPendingZ);
  } else {
    float stepX = 0.0f, stepZ = 0.0f;
    if (StepPending(&m_fPendingX, &m_fPendingZ, 0.05f, 12.0f, 0.6f, &stepX, &stepZ)) {
      m_vTarget.x += stepX;
      m_vTarget.z += stepZ;
      m_bPositionDirty = 1;
      m_bChanged = 1;
    }
  }

  // Distance.
  if (!dynamic) {
    CW3Camera::SetDistance(m_fDistance + m_fPendingDistance);
    m_fPendingDistance = 0.0f;
  } else if (m_fPendingDistance != 0.0f) {
    float step = m_fPendingDistance;
    // A pending zoom out of 5 pays 0.8 and leaves 4.2, and one of 1 pays 0.4. A rest of at most
    // 0.01 is paid whole, so the motion ends.
    if (std::fabs(m_fPendingDistance) > 0.01f) step = 0.4f * (m_fPendingDistance < 2.0f ? m_fPendingDistance : 2.0f);
    m_fDistance += step;
    m_fPendingDistance -= step;
    m_bPositionDirty = 1;
    m_bChanged = 1;
  }

  // This comes last because the height has to match the target as the steps above left it.
  FollowTerrain();
}

// ---------------------------------------------------------------- console

void CDynCamera::InitConsoleCommands() {
  if (g_pConsole == nullptr) return;
  // The commands start without a camera, which is why the handlers test their user data for null.
  for (const SCameraCommand& command : kCommands)
    g_pConsole->RegisterCommand(command.name, command.handler, nullptr, kFlagDisabled, nullptr);
  char distance[32];
  std::snprintf(distance, sizeof(distance), "%f", 26.0);
  struct {
    const char* name;
    const char* value;
    DWORD flags;
  } const variables[] = {
      {"cam_LimitsEnable", "1", kFlagNoArchive},
      {"cam_RotateToCenter", "1", kFlagNoArchive | kFlagTester},
      {"cam_FreeRotation", "0", kFlagNoArchive | kFlagTester},
      {"cam_DynamicCamera", "1", 0},
      {"cam_IdleMove", "0", 0},
      {"cam_Distance", distance, 0},
  };
  for (const auto& variable : variables)
    g_pConsole->RegisterVariable(variable.name, variable.value, variable.flags, nullptr, nullptr, nullptr);
}

void CDynCamera::BindConsoleCommands() {
  if (g_pConsole == nullptr) return;
  for (const SCameraCommand& command : kCommands) {
    const int index = g_pConsole->FindCommand(command.name);
    if (index <= 0) continue;
    // The console keeps a plain pointer and the destructor does not take it back, so
    // UnbindConsoleCommands has to run before this camera is destroyed. Binding another camera
    // simply replaces this one.
    g_pConsole->SetCommandUserData(index, this);
    g_pConsole->RemoveCommandFlags(index, kFlagDisabled);
  }
}

void CDynCamera::UnbindConsoleCommands() {
  if (g_pConsole == nullptr) return;
  for (const SCameraCommand& command : kCommands) {
    const int index = g_pConsole->FindCommand(command.name);
    // The owner test keeps a camera that was replaced from disabling the commands of the one bound
    // after it.
    if (index <= 0 || g_pConsole->GetCommandUserData(index) != this) continue;
    g_pConsole->SetCommandUserData(index, nullptr);
    g_pConsole->AddCommandFlags(index, kFlagDisabled);
  }
}
