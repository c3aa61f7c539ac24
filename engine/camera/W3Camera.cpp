/*
 * Turns a target, two angles, a distance and a lens into matrices, culling planes and map corners,
 * doing the work when a result is asked for. Setters store a value and raise a flag for the part
 * it affects; the view and projection getters first apply the limits, then rebuild what is flagged
 * and lower those flags. A separate flag, m_bChanged, guards the ground data and stays up until
 * ComputeGroundQuad has run. That method drives the rest in a fixed order: corner rays, their hits
 * on the ground, the frustum planes, then the integer corners. Interpolate feeds blended values
 * through the same setters, so the flags follow.
 */
#include "engine/camera/W3Camera.h"

#include <cmath>

#include "core/system/FloatRounding.h"
#include "engine/W3RotationFogBlend.h"
#include "engine/camera/W3Transform.h"

namespace {

// The largest finite float, used as a target limit that no finite coordinate can exceed.
constexpr float kFloatMax = 3.4028235e38f;

// Pulls value into [low, high]; true when it moved.
bool ClampInto(float* value, float low, float high) {
  float clamped = *value;
  // The low end is tested first, so with a reversed range the high end wins.
  if (clamped < low) clamped = low;
  if (clamped > high) clamped = high;
  // An unmoved value must report false, because callers raise their dirty flags on true and would
  // otherwise rebuild on every read.
  if (clamped == *value) return false;
  *value = clamped;
  return true;
}

// Both ends count as inside, matching ClampInto, so a value just clamped to a limit passes.
bool InRange(float value, float low, float high) { return value >= low && value <= high; }

float Lerp(float u, float v, float t) { return u + t * (v - u); }

// Width over height of a viewport; false for an empty one, whose aspect
// would be no number.
bool ViewportAspect(const RECT* viewport, float* aspect) {
  // The right and bottom edges are exclusive, so 0 to 800 by 0 to 600 gives 800 / 600 = 1.333. On
  // failure *aspect is left untouched, and callers preload it with the aspect to keep.
  const LONG width = viewport->right - viewport->left;
  const LONG height = viewport->bottom - viewport->top;
  if (width == 0 || height == 0) return false;
  *aspect = static_cast<float>(width) / static_cast<float>(height);
  return true;
}

// The forward axis of a view whose rotation is q: the third column of the
// rotation matrix of q.
D3DXVECTOR3 ForwardOf(const D3DXQUATERNION& q) {
  // The identity gives (0, 0, 1). A pitch of 90 gives q = (-0.707, 0, 0, 0.707) and so (0, -1, 0),
  // straight down. The formula expects a unit quaternion.
  return D3DXVECTOR3(2.0f * q.x * q.z - 2.0f * q.y * q.w, 2.0f * q.y * q.z + 2.0f * q.x * q.w,
                     1.0f - 2.0f * q.x * q.x - 2.0f * q.y * q.y);
}

// Positive when b points to the left of a, seen with x to the right and z upward: (1, 0) and (0,
// 1) give 1. Zero means the two are parallel.
float Cross2(float ax, float az, float bx, float bz) { return ax * bz - az * bx; }

}  // namespace

// All the dirty flags start raised, so the identity orientation and matrices are only placeholders
// until the first build. Limits start enabled: the target is unbounded, but the distance is held
// to 27 to 37 around its initial 32.
CW3Camera::CW3Camera()
    : m_vTarget(0.0f, 0.0f, 0.0f),
      m_fPitch(45.0f),
      m_fYaw(0.0f),
      m_fDistance(32.0f),
      m_fFieldOfView(22.0f),
      m_fAspect(1.2f),
      m_fNearPlane(1.0f),
      m_fFarPlane(1000.0f),
      m_fViewDistance(100.0f),
      m_fFreeParameter(0.0f),
      m_qOrientation{0.0f, 0.0f, 0.0f, 1.0f},
      m_bRotationDirty(1),
      m_bPositionDirty(1),
      m_bProjectionDirty(1),
      m_bChanged(1),
      m_bLocked(0),
      m_bLimitsEnabled(1),
      m_vTargetMin(-kFloatMax, -kFloatMax, -kFloatMax),
      m_vTargetMax(kFloatMax, kFloatMax, kFloatMax),
      m_fPitchMin(-90.0f),
      m_fPitchMax(90.0f),
      m_fYawMin(-180.0f),
      m_fYawMax(180.0f),
      m_fDistanceMin(27.0f),
      m_fDistanceMax(37.0f),
      m_fFieldOfViewMin(1.0f),
      m_fFieldOfViewMax(90.0f),
      m_fLastLowHeight(0.0f),
      m_fLastHighHeight(0.0f),
      m_afMargins{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
      m_aiGroundCorners{},
      m_aFrustumPlanes{} {
  D3DXMatrixIdentity(&m_mView);
  D3DXMatrixIdentity(&m_mProjection);
  D3DXMatrixIdentity(&m_mViewProjection);
}

CW3Camera::~CW3Camera() = default;

// ---------------------------------------------------------------- setters

BOOL CW3Camera::MoveBy(float dx, float dy, float dz) {
  // Goes through the virtual SetPosition, so the lock, the change test and any override in a
  // derived camera apply to relative moves too.
  return SetPosition(m_vTarget.x + dx, m_vTarget.y + dy, m_vTarget.z + dz);
}

BOOL CW3Camera::MoveBy(const D3DXVECTOR3* delta) { return MoveBy(delta->x, delta->y, delta->z); }

BOOL CW3Camera::RotateBy(float dpitch, float dyaw) { return SetAngles(m_fPitch + dpitch, m_fYaw + dyaw); }

BOOL CW3Camera::SetPosition(float x, float y, float z) {
  // Returns 0 when locked or when nothing differs. Skipping equal values keeps m_bChanged down, so
  // a caller that sets the same position each frame does not force the ground quad to be
  // recomputed.
  if (m_bLocked || (m_vTarget.x == x && m_vTarget.y == y && m_vTarget.z == z)) return 0;
  m_vTarget = D3DXVECTOR3(x, y, z);
  m_bPositionDirty = 1;
  m_bChanged = 1;
  return 1;
}

BOOL CW3Camera::SetPosition(const D3DXVECTOR3* target) { return SetPosition(target->x, target->y, target->z); }

BOOL CW3Camera::SetHeight(float y) {
  if (m_bLocked || m_vTarget.y == y) return 0;
  m_vTarget.y = y;
  m_bPositionDirty = 1;
  m_bChanged = 1;
  return 1;
}

BOOL CW3Camera::SetGroundPosition(float x, float z) {
  if (m_bLocked || (m_vTarget.x == x && m_vTarget.z == z)) return 0;
  m_vTarget.x = x;
  m_vTarget.z = z;
  m_bPositionDirty = 1;
  m_bChanged = 1;
  return 1;
}

// Values are stored as given; wrapping and limits wait for ClampAngles. Only the rotation flag is
// needed, since GetViewMatrix rebuilds the translation when either flag is up.
BOOL CW3Camera::SetAngles(float pitch, float yaw) {
  if (m_bLocked || (m_fPitch == pitch && m_fYaw == yaw)) return 0;
  m_fPitch = pitch;
  m_fYaw = yaw;
  m_bRotationDirty = 1;
  m_bChanged = 1;
  return 1;
}

namespace {

// Takes the rotation of q: the forward axis and the angles recovered from it.
// The view matrix's rotation has been set by the caller.
void TakeRotation(CW3Camera* camera, const D3DXQUATERNION& q) {
  camera->m_qOrientation = q;
  camera->m_vForward = ForwardOf(q);
  float a = 0.0f, b = 0.0f;
  // W3OrbitOrientation builds its turns from the negated angles, so the recovered ones are negated
  // back into pitch and yaw.
  W3QuatAxisAngles(&q, &a, &b, nullptr);
  camera->m_fPitch = -a * kW3RadiansToDegrees;
  camera->m_fYaw = -b * kW3RadiansToDegrees;
  // The orientation, forward axis and matrix rotation already agree. Leaving this flag up would
  // rebuild them from pitch and yaw alone and lose any roll in q. The translation still depends on
  // the new rotation, hence the position flag.
  camera->m_bRotationDirty = 0;
  camera->m_bPositionDirty = 1;
  camera->m_bChanged = 1;
}

}  // namespace

// Only the rotation of the given matrix lasts: the next GetViewMatrix overwrites its translation
// row from the target and distance. Unlike the other setters this returns 1 even when locked.
BOOL CW3Camera::SetViewMatrix(const D3DMATRIX* view) {
  if (m_bLocked) return 1;
  m_mView = *view;
  D3DXQUATERNION q;
  W3QuatFromMatrix(&q, view);
  TakeRotation(this, q);
  return 1;
}

BOOL CW3Camera::SetOrientation(const D3DXQUATERNION* orientation) {
  if (m_bLocked) return 1;
  W3QuatToMatrix(orientation, &m_mView);
  TakeRotation(this, *orientation);
  return 1;
}

D3DXQUATERNION W3OrbitOrientation(float pitch, float yaw) {
  D3DXQUATERNION qx, qy;
  W3QuatFromAxisAngle(&qx, -pitch * kW3DegreesToRadians, 1.0f, 0.0f, 0.0f, TRUE);
  W3QuatFromAxisAngle(&qy, -yaw * kW3DegreesToRadians, 0.0f, 1.0f, 0.0f, TRUE);
  // Hamilton product qx qy.
  D3DXQUATERNION q;
  // The order matters. With qx first, the view's right axis has y = 2(xy - zw) = 0 and stays
  // level; with the factors swapped, a view both tilted and turned would also roll.
  q.w = qx.w * qy.w - (qx.x * qy.x + qx.y * qy.y + qx.z * qy.z);
  q.x = qx.w * qy.x + qy.w * qx.x + (qx.y * qy.z - qx.z * qy.y);
  q.y = qx.w * qy.y + qy.w * qx.y + (qx.z * qy.x - qx.x * qy.z);
  q.z = qx.w * qy.z + qy.w * qx.z + (qx.x * qy.y - qx.y * qy.x);
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // Rescaling removes rounding drift, which ForwardOf would turn into a forward axis of the wrong
  // length. The test avoids dividing by zero.
  if (length != 0.0f) {
    const float k = 1.0f / length;
    q = {q.x * k, q.y * k, q.z * k, q.w * k};
  }
  return q;
}

const D3DXQUATERNION& CW3Camera::GetOrientation() {
  // The flag is left up on purpose: GetViewMatrix and GetForward test it after this call to know
  // that their own values are stale. The angles are used as they stand, so those callers run
  // ClampAngles first.
  if (m_bRotationDirty) m_qOrientation = W3OrbitOrientation(m_fPitch, m_fYaw);
  return m_qOrientation;
}

BOOL CW3Camera::SetDistance(float distance) {
  if (m_bLocked || m_fDistance == distance) return 0;
  m_fDistance = distance;
  m_bPositionDirty = 1;
  m_bChanged = 1;
  return 1;
}

BOOL CW3Camera::ZoomBy(float delta) { return SetDistance(m_fDistance + delta); }

BOOL CW3Camera::SetFieldOfView(float degrees) {
  if (m_bLocked || m_fFieldOfView == degrees) return 0;
  m_fFieldOfView = degrees;
  m_bProjectionDirty = 1;
  m_bChanged = 1;
  return 1;
}

BOOL CW3Camera::ChangeFieldOfViewBy(float delta) { return SetFieldOfView(m_fFieldOfView + delta); }

// The projection is flagged even for equal planes, but m_bChanged rises only on a real difference,
// so repeated calls do not cost a new ground quad.
void CW3Camera::SetClipPlanes(float nearPlane, float farPlane) {
  if (m_bLocked) return;
  if (m_fNearPlane != nearPlane || m_fFarPlane != farPlane) m_bChanged = 1;
  m_fNearPlane = nearPlane;
  m_fFarPlane = farPlane;
  m_bProjectionDirty = 1;
}

void CW3Camera::SetViewDistance(float viewDistance) {
  if (m_bLocked) return;
  m_fViewDistance = viewDistance;
}

// ---------------------------------------------------------------- getters

const D3DXMATRIX& CW3Camera::GetViewMatrix() {
  // Clamping comes first because it can raise the flags tested below. After SetOrientation, for
  // example, angles outside the limits raise the rotation flag again and the orientation is
  // rebuilt from the clamped angles.
  ClampPosition();
  ClampAngles();
  GetOrientation();
  if (m_bRotationDirty) {
    m_vForward = ForwardOf(m_qOrientation);
    W3QuatToMatrix(&m_qOrientation, &m_mView);
  }
  if (m_bRotationDirty || m_bPositionDirty) {
    const D3DXVECTOR3 target(m_vTarget.x, m_vTarget.y, -m_vTarget.z);
    const D3DXVECTOR3 negated = -target;
    D3DXVECTOR3 row;
    // The translation is the negated target turned into view space, plus the distance along z. The
    // target therefore lands at (0, 0, m_fDistance), in the middle of the view, and m_vEye lands
    // at the origin.
    D3DXVec3TransformNormal(&row, &negated, &m_mView);
    m_mView._41 = row.x;
    m_mView._42 = row.y;
    m_mView._43 = row.z + m_fDistance;
    m_mView._44 = 1.0f;
    m_vEye = target - m_vForward * m_fDistance;
  }
  m_bRotationDirty = 0;
  m_bPositionDirty = 0;
  return m_mView;
}

const D3DXMATRIX& CW3Camera::GetProjectionMatrix(const RECT* viewport) {
  ClampFieldOfView();
  if (viewport == nullptr) return m_mProjection;
  float aspect = m_fAspect;
  // An empty viewport leaves aspect at m_fAspect, so the projection keeps its last shape.
  ViewportAspect(viewport, &aspect);
  if (aspect != m_fAspect) m_bProjectionDirty = 1;
  if (m_bProjectionDirty) {
    m_fAspect = aspect;
    D3DXMatrixPerspectiveFovLH(&m_mProjection, m_fFieldOfView * kW3DegreesToRadians, m_fAspect, m_fNearPlane,
                               m_fFarPlane);
    m_bProjectionDirty = 0;
  }
  return m_mProjection;
}

const D3DXMATRIX& CW3Camera::GetViewProjectionMatrix(const RECT* viewport) {
  // A viewport of another shape needs a new projection too, even when no
  // flag says so.
  float aspect = m_fAspect;
  const bool reshaped = viewport != nullptr && ViewportAspect(viewport, &aspect) && aspect != m_fAspect;
  if (m_bRotationDirty || m_bPositionDirty || m_bProjectionDirty || reshaped) {
    const D3DXMATRIX view = GetViewMatrix();
    // Vectors are rows here, so the view is the left factor and applies first.
    D3DXMatrixMultiply(&m_mViewProjection, &view, &GetProjectionMatrix(viewport));
  }
  return m_mViewProjection;
}

const D3DXVECTOR3& CW3Camera::GetForward() {
  // The rotation flag stays up after this, because m_mView has not been rebuilt and GetViewMatrix
  // must still do it.
  if (m_bRotationDirty) {
    ClampAngles();
    GetOrientation();
    m_vForward = ForwardOf(m_qOrientation);
  }
  return m_vForward;
}

const D3DXVECTOR3& CW3Camera::GetEyePosition() {
  if (m_bRotationDirty || m_bPositionDirty) {
    // GetForward and ClampPosition both run before the eye is placed, since the eye depends on the
    // clamped angles, target and distance. The flags stay up for GetViewMatrix.
    GetForward();
    ClampPosition();
    const D3DXVECTOR3 target(m_vTarget.x, m_vTarget.y, -m_vTarget.z);
    m_vEye = target - m_vForward * m_fDistance;
  }
  return m_vEye;
}

float CW3Camera::GetPitch() {
  // Reading can change the camera: an angle outside its limits is stored back clamped and the
  // rotation is flagged.
  ClampAngles();
  return m_fPitch;
}

float CW3Camera::GetYaw() {
  ClampAngles();
  return m_fYaw;
}

float CW3Camera::GetDistance() {
  ClampPosition();
  return m_fDistance;
}

// ---------------------------------------------------------------- limits

void CW3Camera::ClampPosition() {
  if (!m_bLimitsEnabled) return;
  bool moved = ClampInto(&m_vTarget.x, m_vTargetMin.x, m_vTargetMax.x);
  // The |= form runs every clamp; a short-circuit || would skip the later ones once one value had
  // moved.
  moved |= ClampInto(&m_vTarget.z, m_vTargetMin.z, m_vTargetMax.z);
  moved |= ClampInto(&m_fDistance, m_fDistanceMin, m_fDistanceMax);
  if (moved) {
    m_bPositionDirty = 1;
    m_bChanged = 1;
  }
}

void CW3Camera::ClampAngles() {
  if (!m_bLimitsEnabled) return;
  // fmod keeps the sign and only drops whole turns: 370 becomes 10 and -370 becomes -10. It does
  // not fold into -180 to 180, so with the default limits a yaw of 190 stops at 180.
  const float pitch = std::fmod(m_fPitch, 360.0f);
  const float yaw = std::fmod(m_fYaw, 360.0f);
  bool moved = pitch != m_fPitch || yaw != m_fYaw;
  m_fPitch = pitch;
  m_fYaw = yaw;
  moved |= ClampInto(&m_fPitch, m_fPitchMin, m_fPitchMax);
  moved |= ClampInto(&m_fYaw, m_fYawMin, m_fYawMax);
  if (moved) {
    m_bRotationDirty = 1;
    m_bChanged = 1;
  }
}

void CW3Camera::ClampFieldOfView() {
  if (!m_bLimitsEnabled) return;
  if (ClampInto(&m_fFieldOfView, m_fFieldOfViewMin, m_fFieldOfViewMax)) {
    m_bProjectionDirty = 1;
    m_bChanged = 1;
  }
}

BOOL CW3Camera::IsPositionInLimits() {
  return InRange(m_vTarget.x, m_vTargetMin.x, m_vTargetMax.x) && InRange(m_vTarget.z, m_vTargetMin.z, m_vTargetMax.z) &&
         InRange(m_fDistance, m_fDistanceMin, m_fDistanceMax);
}

BOOL CW3Camera::AreAnglesInLimits() {
  // Wraps as ClampAngles does but stores nothing, and answers even while the limits are disabled.
  return InRange(std::fmod(m_fPitch, 360.0f), m_fPitchMin, m_fPitchMax) &&
         InRange(std::fmod(m_fYaw, 360.0f), m_fYawMin, m_fYawMax);
}

BOOL CW3Camera::IsFieldOfViewInLimits() { return InRange(m_fFieldOfView, m_fFieldOfViewMin, m_fFieldOfViewMax); }

// ---------------------------------------------------------------- frustum and ground

void CW3Camera::ComputeCornerRays(const RECT* viewport, D3DXVECTOR3 rays[4]) {
  const D3DXMATRIX& view = GetViewMatrix();
  // Called for its side effects: it clamps the field of view and brings m_fAspect in line with the
  // viewport, and both are read below.
  GetProjectionMatrix(viewport);
  GetEyePosition();
  const float half = m_fFieldOfView * 0.5f;
  float sines[4];
  for (int side = kBottom; side <= kLeft; ++side) {
    // Each side opens wider than the real half angle, so the covered area errs on the large side.
    // With the defaults it is 11 + 1 + 3 = 15 degrees; a 4 degree field of view gives 6, raised to
    // 10. The margin counts as degrees here, but as a distance in MergeGroundQuads and
    // IsPointInFrustum.
    float angle = half + m_afMargins[side] + 3.0f;
    if (angle < 10.0f) angle = 10.0f;
    sines[side] = std::sin(angle * kW3DegreesToRadians);
  }
  // The columns of the view rotation are the camera's axes in world space.
  const D3DXVECTOR3 right(view._11, view._21, view._31);
  const D3DXVECTOR3 up(view._12, view._22, view._32);
  const D3DXVECTOR3 forward(view._13, view._23, view._33);
  const D3DXVECTOR3 ahead = forward * std::cos(half * kW3DegreesToRadians);
  const D3DXVECTOR3 left = right * (sines[kLeft] * m_fAspect);
  const D3DXVECTOR3 rightSide = right * (sines[kRight] * m_fAspect);
  const D3DXVECTOR3 down = up * sines[kBottom];
  const D3DXVECTOR3 top = up * sines[kTop];
  // left and down are positive lengths along right and up, so they are subtracted. The corners run
  // bottom left, bottom right, top right, top left; the edge from corner k to k + 1 is then side k
  // of the margin and plane indices.
  rays[0] = ahead - left - down;
  rays[1] = ahead + rightSide - down;
  rays[2] = ahead + rightSide + top;
  rays[3] = ahead - left + top;
  // Unit length lets ComputeGroundQuad treat its ray parameter as a distance from the eye.
  for (int i = 0; i < 4; ++i) D3DXVec3Normalize(&rays[i], &rays[i]);
}

// Needs m_avCornerRays, m_vEye and m_vForward to be current, which ComputeGroundQuad ensures by
// computing the rays first.
void CW3Camera::ComputeFrustumPlanes() {
  const D3DXVECTOR3 eye = m_vEye;
  const D3DXVECTOR3 forward = m_vForward;
  for (int side = kBottom; side <= kLeft; ++side) {
    const D3DXVECTOR3 a = eye + m_avCornerRays[side];
    const D3DXVECTOR3 b = eye + m_avCornerRays[(side + 1) % 4];
    // The point order makes each side's normal face into the frustum. Reversing it would make
    // IsPointInFrustum reject what is visible.
    D3DXPlaneFromPoints(&m_aFrustumPlanes[side], &a, &b, &eye);
  }
  const D3DXVECTOR3 nearPoint = eye + forward * m_fNearPlane;
  D3DXPlaneFromPointNormal(&m_aFrustumPlanes[kNear], &nearPoint, &forward);
  // Culling stops at the nearer of the two distances: with the defaults at 100, not at the far
  // plane's 1000.
  const float reach = m_fViewDistance < m_fFarPlane ? m_fViewDistance : m_fFarPlane;
  const D3DXVECTOR3 farPoint = eye + forward * reach;
  const D3DXVECTOR3 backward = -forward;
  D3DXPlaneFromPointNormal(&m_aFrustumPlanes[kFar], &farPoint, &backward);
  // With unit normals a plane's dot product is a true distance, which IsPointInFrustum compares
  // with the margins.
  for (D3DXPLANE& plane : m_aFrustumPlanes) D3DXPlaneNormalize(&plane, &plane);
}

// Picks the outer of the two quads edge by edge, pushes each chosen edge outward by its margin,
// then intersects neighbouring edges to get the corners. Only x and z of out are written.
void CW3Camera::MergeGroundQuads(const D3DXVECTOR3 low[4], const D3DXVECTOR3 high[4], D3DXVECTOR3 out[4]) {
  // Each edge as a line on the ground: a point and a direction.
  float px[4], pz[4], dx[4], dz[4];
  for (int k = 0; k < 4; ++k) {
    const int next = (k + 1) % 4;
    const float lowDx = low[next].x - low[k].x;
    const float lowDz = low[next].z - low[k].z;
    // The corners run counter-clockwise in x and z, so a positive result puts the high corner
    // inside the low edge, and the low edge is kept. For a low edge from (0, 0) to (10, 0) and a
    // high corner at (0, 2) it is 10 * 2 - 0 = 20.
    if (lowDx * (high[k].z - low[k].z) - lowDz * (high[k].x - low[k].x) > 0.0f) {
      px[k] = low[k].x;
      pz[k] = low[k].z;
      dx[k] = lowDx;
      dz[k] = lowDz;
    } else {
      px[k] = high[k].x;
      pz[k] = high[k].z;
      dx[k] = high[next].x - high[k].x;
      dz[k] = high[next].z - high[k].z;
    }
    const float length = std::sqrt(dx[k] * dx[k] + dz[k] * dz[k]);
    const float margin = m_afMargins[k];
    // A zero-length edge has no direction to move across and stays put. Otherwise the shift is to
    // the outer side: an edge along +x with margin 1 moves by -1 in z.
    if (margin != 0.0f && length != 0.0f) {
      px[k] += margin * dz[k] / length;
      pz[k] -= margin * dx[k] / length;
    }
  }
  for (int k = 0; k < 4; ++k) {
    // The previous edge, which shares corner k: for k = 0 it is edge 3.
    const int j = (k + 3) % 4;
    // Line k meets line j where px[k] + s dx[k] = px[j] + u dx[j].
    const float denominator = Cross2(dx[k], dz[k], dx[j], dz[j]);
    float s = 0.0f;
    // Parallel edges never meet; s then stays 0 and the corner is the start of line k.
    if (denominator != 0.0f) s = Cross2(px[j] - px[k], pz[j] - pz[k], dx[j], dz[j]) / denominator;
    out[k].x = px[k] + s * dx[k];
    out[k].z = pz[k] + s * dz[k];
  }
}

void CW3Camera::ComputeGroundQuad(const RECT* viewport, float lowHeight, float highHeight) {
  ComputeCornerRays(viewport, m_avCornerRays);
  const float halfAngle = m_fFieldOfView * 0.5f * kW3DegreesToRadians;
  // The view distance is measured along the forward axis, so a slanted ray needs more length to
  // get that deep: 100 at a half angle of 11 degrees gives about 101.9.
  const float reach = m_fViewDistance / std::cos(halfAngle);
  const float start = std::cos(halfAngle) * m_fNearPlane;
  const D3DXVECTOR3 eye = m_vEye;
  const D3DXVECTOR3 up(m_mView._12, m_mView._22, m_mView._32);

  auto groundPoints = [&](float height, D3DXVECTOR3 quad[4]) {
    for (int i = 0; i < 4; ++i) {
      const D3DXVECTOR3& ray = m_avCornerRays[i];
      if (ray.y != 0.0f) {
        // Distance along the ray to the height: an eye at 20 above height 0 with ray.y = -0.5
        // gives 20 / 0.5 = 40. A ray that climbs away from the ground gives a negative t and fails
        // the range test.
        const float t = (eye.y - height) / -ray.y;
        if (t >= start && t <= reach) {
          quad[i] = eye + ray * t;
          quad[i].y = height;
          continue;
        }
      }
      // No hit within reach: the far end of the ray slid along the up axis
      // down (or up) to the height. An up axis parallel to the ground cannot
      // slide; the far end is then only dropped to the height.
      const D3DXVECTOR3 end = eye + ray * reach;
      const float slide = up.y != 0.0f ? (end.y - height) / -up.y : 0.0f;
      quad[i] = D3DXVECTOR3(end.x + slide * up.x, height, end.z + slide * up.z);
    }
  };
  groundPoints(lowHeight, m_avLowQuad);
  if (highHeight == lowHeight) {
    for (int i = 0; i < 4; ++i) m_avHighQuad[i] = m_avLowQuad[i];
  } else {
    groundPoints(highHeight, m_avHighQuad);
  }

  // Must follow ComputeCornerRays, whose rays, eye and forward axis it reads.
  ComputeFrustumPlanes();

  if (lowHeight == highHeight) {
    for (int i = 0; i < 4; ++i) m_avGroundQuad[i] = m_avLowQuad[i];
    MergeGroundQuads(m_avLowQuad, m_avHighQuad, m_avGroundQuad);
  } else {
    for (int i = 0; i < 4; ++i) m_avGroundQuad[i] = m_avLowQuad[i];
  }

  for (int i = 0; i < 4; ++i) {
    m_aiGroundCorners[i][0] = XxxFloatToInt(m_avGroundQuad[i].x);
    // World z is negated back into the map's coordinate.
    m_aiGroundCorners[i][1] = -XxxFloatToInt(m_avGroundQuad[i].z);
  }
  m_fLastLowHeight = lowHeight;
  m_fLastHighHeight = highHeight;
  // Cleared last, because the clamps run by ComputeCornerRays may have raised it; clearing it
  // earlier would cause a second, needless computation.
  m_bChanged = 0;
}

const INT* CW3Camera::GetGroundCorner(int index, const RECT* viewport, float lowHeight, float highHeight) {
  if (index < 0 || index > 3) return nullptr;
  // The heights are arguments rather than camera state, so no flag covers them and they are
  // compared with those of the last computation.
  if (m_bChanged || lowHeight != m_fLastLowHeight || highHeight != m_fLastHighHeight)
    ComputeGroundQuad(viewport, lowHeight, highHeight);
  return m_aiGroundCorners[index];
}

void CW3Camera::GetGroundCorners(INT out[8], const RECT* viewport, float lowHeight, float highHeight) {
  if (m_bChanged || lowHeight != m_fLastLowHeight || highHeight != m_fLastHighHeight)
    ComputeGroundQuad(viewport, lowHeight, highHeight);
  for (int i = 0; i < 4; ++i) {
    out[2 * i] = m_aiGroundCorners[i][0];
    out[2 * i + 1] = m_aiGroundCorners[i][1];
  }
}

const D3DXPLANE* CW3Camera::GetFrustumPlanes() { return m_aFrustumPlanes; }

void CW3Camera::SetMargins(float bottom, float right, float top, float left, float nearMargin, float farMargin) {
  const float margins[6] = {bottom, right, top, left, nearMargin, farMargin};
  for (int i = 0; i < 6; ++i) {
    // Margins affect the rays, planes and ground quad but neither matrix, so only m_bChanged is
    // raised.
    if (m_afMargins[i] != margins[i]) m_bChanged = 1;
    m_afMargins[i] = margins[i];
  }
}

void CW3Camera::GetMargins(float* bottom, float* right, float* top, float* left, float* nearMargin,
                           float* farMargin) {
  *bottom = m_afMargins[kBottom];
  *right = m_afMargins[kRight];
  *top = m_afMargins[kTop];
  *left = m_afMargins[kLeft];
  *nearMargin = m_afMargins[kNear];
  *farMargin = m_afMargins[kFar];
}

// The point is in world space, with z already negated. The planes are those of the last
// ComputeFrustumPlanes call; nothing is refreshed here. With a margin of 1, a point 0.5 outside a
// plane still counts as inside.
BOOL CW3Camera::IsPointInFrustum(const D3DXVECTOR3* point) {
  for (int i = 0; i < 6; ++i)
    if (D3DXPlaneDotCoord(&m_aFrustumPlanes[i], point) < -m_afMargins[i]) return 0;
  return 1;
}

BOOL CW3Camera::MoveRelative(float a, float b) {
  const float yaw = m_fYaw * kW3DegreesToRadians;
  const float s = std::sin(yaw), c = std::cos(yaw);
  // a moves along the view direction on the ground and b to its right. At yaw 0, a lowers the
  // map's z, which is world +z; at yaw 90, a raises x and b raises the map's z.
  return SetGroundPosition(m_vTarget.x + a * s + b * c, m_vTarget.z + b * s - a * c);
}

// ---------------------------------------------------------------- transition

void CW3Camera::Interpolate(CW3Camera& a, CW3Camera& b, float t) {
  // Brings both cameras up to date first, so the blend starts from angles, targets and distances
  // already within their limits. This can modify a and b.
  a.GetViewMatrix();
  b.GetViewMatrix();
  if (t <= 0.0f) {
    *this = a;
    return;
  }
  if (t >= 1.0f) {
    *this = b;
    return;
  }
  // Everything is read before anything is written, so this camera may be a
  // or b itself.
  const float pitch = Lerp(a.m_fPitch, b.m_fPitch, t);
  // Angles blend as plain numbers: from 170 to -170 the halfway yaw is 0.
  const float yaw = Lerp(a.m_fYaw, b.m_fYaw, t);
  const D3DXVECTOR3 target(Lerp(a.m_vTarget.x, b.m_vTarget.x, t), Lerp(a.m_vTarget.y, b.m_vTarget.y, t),
                           Lerp(a.m_vTarget.z, b.m_vTarget.z, t));
  const float distance = Lerp(a.m_fDistance, b.m_fDistance, t);
  const float fieldOfView = Lerp(a.m_fFieldOfView, b.m_fFieldOfView, t);
  const float nearPlane = Lerp(a.m_fNearPlane, b.m_fNearPlane, t);
  const float farPlane = Lerp(a.m_fFarPlane, b.m_fFarPlane, t);
  const float viewDistance = Lerp(a.m_fViewDistance, b.m_fViewDistance, t);
  const float freeParameter = Lerp(a.m_fFreeParameter, b.m_fFreeParameter, t);
  const float lastLow = a.m_fLastLowHeight, lastHigh = a.m_fLastHighHeight;
  // The ranges are not blended; they come from b, the camera being moved towards.
  const CW3Camera& limits = b;
  const D3DXVECTOR3 targetMin = limits.m_vTargetMin, targetMax = limits.m_vTargetMax;
  const float pitchMin = limits.m_fPitchMin, pitchMax = limits.m_fPitchMax;
  const float yawMin = limits.m_fYawMin, yawMax = limits.m_fYawMax;
  const float distanceMin = limits.m_fDistanceMin, distanceMax = limits.m_fDistanceMax;
  const float fieldOfViewMin = limits.m_fFieldOfViewMin, fieldOfViewMax = limits.m_fFieldOfViewMax;

  // The output of a running transition is kept locked between steps: unlock
  // before the first setter, or the angles would never move.
  m_bLocked = 0;
  // With limits off, later reads leave the blended values alone. The ranges copied below take
  // effect only once limits are enabled again.
  m_bLimitsEnabled = 0;
  SetAngles(pitch, yaw);
  m_vTargetMin = targetMin;
  m_vTargetMax = targetMax;
  m_fPitchMin = pitchMin;
  m_fPitchMax = pitchMax;
  m_fYawMin = yawMin;
  m_fYawMax = yawMax;
  m_fDistanceMin = distanceMin;
  m_fDistanceMax = distanceMax;
  m_fFieldOfViewMin = fieldOfViewMin;
  m_fFieldOfViewMax = fieldOfViewMax;
  m_fLastLowHeight = lastLow;
  m_fLastHighHeight = lastHigh;
  SetPosition(&target);
  SetDistance(distance);
  SetFieldOfView(fieldOfView);
  SetClipPlanes(nearPlane, farPlane);
  SetViewDistance(viewDistance);
  m_fFreeParameter = freeParameter;
}
