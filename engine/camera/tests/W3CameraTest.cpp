/*
 * Checks CW3Camera through its public fields and getters. Most tests set up a camera, call a
 * setter and then ask for a matrix, because limits are applied and matrices rebuilt on reading
 * rather than on setting. The dirty flags and m_bChanged are therefore checked before and after
 * such reads, and the order of calls inside a test matters. Two derived cameras step into the
 * virtual calls, one to count ground computations and one to supply fixed corner rays. Each test
 * makes its own cameras, so tests do not depend on one another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/W3RotationFogBlend.h"
#include "engine/camera/W3Camera.h"
#include "engine/camera/W3Transform.h"

namespace {

// The 800 by 600 size is where the factor 4/3 in the expected values comes from.
const RECT kViewport{0, 0, 800, 600};

// A tolerance of 0 asks for exact equality, which several tests use for values that must be copied
// or clamped without rounding.
void ExpectVectorNear(const D3DXVECTOR3& v, float x, float y, float z, float tolerance = 1e-5f) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

// Counts the ground computations.
class CCountingCamera : public CW3Camera {
 public:
  // Counting works only because the camera reaches this function through a virtual call. The base
  // still does the work, so the cached corners are real ones.
  void ComputeGroundQuad(const RECT* viewport, float lowHeight, float highHeight) override {
    ++m_iComputations;
    CW3Camera::ComputeGroundQuad(viewport, lowHeight, highHeight);
  }
  int m_iComputations = 0;
};

// Corner rays chosen by the test instead of the view's.
class CFixedRaysCamera : public CW3Camera {
 public:
  // The base runs first so that anything it does to the camera besides filling the rays still
  // happens; its rays are then replaced.
  void ComputeCornerRays(const RECT* viewport, D3DXVECTOR3 rays[4]) override {
    CW3Camera::ComputeCornerRays(viewport, rays);
    for (int i = 0; i < 4; ++i) rays[i] = m_avRays[i];
  }
  // Must be filled before the ground quad is computed. Index 0 stands for the bottom-left corner,
  // as in the base.
  D3DXVECTOR3 m_avRays[4];
};

TEST(W3Camera, NewCameraLooksDownAtFortyFiveDegrees) {
  CW3Camera camera;
  ExpectVectorNear(camera.GetForward(), 0.0f, -0.7071068f, 0.7071068f, 1e-6f);
  ExpectVectorNear(camera.GetEyePosition(), 0.0f, 22.627417f, -22.627417f, 1e-4f);
  // The view matrix puts the target straight ahead at the distance, the eye
  // at the origin.
  const D3DXMATRIX& view = camera.GetViewMatrix();
  D3DXVECTOR3 out;
  const D3DXVECTOR3 target(0, 0, 0);
  // D3DXVec3TransformCoord returns its output pointer, so the result can be dereferenced in place.
  ExpectVectorNear(*D3DXVec3TransformCoord(&out, &target, &view), 0, 0, 32, 1e-4f);
  const D3DXVECTOR3 eye = camera.GetEyePosition();
  ExpectVectorNear(*D3DXVec3TransformCoord(&out, &eye, &view), 0, 0, 0, 1e-4f);
  // Reading the view matrix has settled the camera, so neither flag may remain set.
  EXPECT_FALSE(camera.m_bRotationDirty);
  EXPECT_FALSE(camera.m_bPositionDirty);
}

// SetPosition takes map coordinates: z = 20 becomes -20 in the world. The eye then lies a further
// 22.627417 behind, at about z = -42.63.
TEST(W3Camera, TargetEntersWorldSpaceWithNegatedZ) {
  CW3Camera camera;
  camera.SetPosition(10.0f, 2.0f, 20.0f);
  const D3DXMATRIX& view = camera.GetViewMatrix();
  const D3DXVECTOR3 world(10.0f, 2.0f, -20.0f);
  D3DXVECTOR3 out;
  ExpectVectorNear(*D3DXVec3TransformCoord(&out, &world, &view), 0, 0, 32, 1e-4f);
  ExpectVectorNear(camera.GetEyePosition(), 10.0f, 2.0f + 22.627417f, -20.0f - 22.627417f, 1e-4f);
}

TEST(W3Camera, SetAnglesReportsChanges) {
  CW3Camera camera;
  // A new camera may still have flags raised. Building the view lowers the rotation flag, and
  // m_bChanged is cleared by hand, so that what follows comes from SetAngles alone.
  camera.GetViewMatrix();
  camera.m_bChanged = 0;
  // 45 and 0 are already the current angles, so the call must report no change and raise nothing.
  EXPECT_EQ(camera.SetAngles(45.0f, 0.0f), 0);
  EXPECT_FALSE(camera.m_bRotationDirty);
  EXPECT_FALSE(camera.m_bChanged);
  EXPECT_EQ(camera.SetAngles(46.0f, 0.0f), 1);
  EXPECT_TRUE(camera.m_bRotationDirty);
  EXPECT_TRUE(camera.m_bChanged);
  EXPECT_EQ(camera.RotateBy(0.0f, 0.0f), 0);
  EXPECT_EQ(camera.RotateBy(-1.0f, 0.0f), 1);
  // 46 - 1 is exact in floating point, which is why plain equality holds.
  EXPECT_EQ(camera.m_fPitch, 45.0f);
}

// Runs every listed setter twice on a fresh camera, first locked and then unlocked. The first run
// must leave the fields alone, and the second proves that the arguments would have changed
// something. Margins are checked separately at the end because the lock does not cover them.
TEST(W3Camera, LockedCameraIgnoresEverySetterButMargins) {
  using Setter = std::function<BOOL(CW3Camera&)>;
  D3DXMATRIX turned;
  D3DXMatrixRotationY(&turned, 0.5f);
  D3DXQUATERNION q;
  W3QuatFromAxisAngle(&q, 0.5f, 0.0f, 1.0f, 0.0f, TRUE);
  const D3DXVECTOR3 delta(1, 1, 1);
  const struct {
    const char* name;
    Setter set;
    // What the setter returns while locked. SetViewMatrix and SetOrientation answer 1 although
    // they change nothing; the two setters without a result are wrapped to return 0.
    BOOL lockedResult;
  } setters[] = {
      {"MoveBy", [](CW3Camera& c) { return c.MoveBy(1, 2, 3); }, 0},
      {"MoveBy vector", [&](CW3Camera& c) { return c.MoveBy(&delta); }, 0},
      {"RotateBy", [](CW3Camera& c) { return c.RotateBy(5, 5); }, 0},
      {"SetPosition", [](CW3Camera& c) { return c.SetPosition(4, 5, 6); }, 0},
      {"SetPosition vector", [&](CW3Camera& c) { return c.SetPosition(&delta); }, 0},
      {"SetHeight", [](CW3Camera& c) { return c.SetHeight(3); }, 0},
      {"SetGroundPosition", [](CW3Camera& c) { return c.SetGroundPosition(3, 4); }, 0},
      {"SetAngles", [](CW3Camera& c) { return c.SetAngles(10, 20); }, 0},
      {"SetDistance", [](CW3Camera& c) { return c.SetDistance(30); }, 0},
      {"ZoomBy", [](CW3Camera& c) { return c.ZoomBy(2); }, 0},
      {"SetFieldOfView", [](CW3Camera& c) { return c.SetFieldOfView(40); }, 0},
      {"ChangeFieldOfViewBy", [](CW3Camera& c) { return c.ChangeFieldOfViewBy(3); }, 0},
      {"MoveRelative", [](CW3Camera& c) { return c.MoveRelative(3, 4); }, 0},
      {"SetViewMatrix", [&](CW3Camera& c) { return c.SetViewMatrix(&turned); }, 1},
      {"SetOrientation", [&](CW3Camera& c) { return c.SetOrientation(&q); }, 1},
      {"SetClipPlanes", [](CW3Camera& c) { c.SetClipPlanes(2, 500); return BOOL{0}; }, 0},
      {"SetViewDistance", [](CW3Camera& c) { c.SetViewDistance(50); return BOOL{0}; }, 0},
  };
  for (const auto& s : setters) {
    SCOPED_TRACE(s.name);
    CW3Camera camera;
    // Both matrices are built before locking so that the projection and view flags are already
    // down. Otherwise the flag check below would fail for reasons unrelated to the setter.
    camera.GetViewMatrix();
    camera.GetProjectionMatrix(&kViewport);
    camera.m_bChanged = 0;
    camera.m_bLocked = 1;
    // A full copy taken after the lock is set, used as the reference for both runs.
    const CW3Camera before = camera;
    EXPECT_EQ(s.set(camera), s.lockedResult);
    EXPECT_EQ(camera.m_vTarget, before.m_vTarget);
    EXPECT_EQ(camera.m_fPitch, before.m_fPitch);
    EXPECT_EQ(camera.m_fYaw, before.m_fYaw);
    EXPECT_EQ(camera.m_fDistance, before.m_fDistance);
    EXPECT_EQ(camera.m_fFieldOfView, before.m_fFieldOfView);
    EXPECT_EQ(camera.m_fNearPlane, before.m_fNearPlane);
    EXPECT_EQ(camera.m_fFarPlane, before.m_fFarPlane);
    EXPECT_EQ(camera.m_fViewDistance, before.m_fViewDistance);
    EXPECT_TRUE(camera.m_mView == before.m_mView);
    EXPECT_FALSE(camera.m_bChanged || camera.m_bRotationDirty || camera.m_bPositionDirty ||
                 camera.m_bProjectionDirty);
    // Unlocked, the same setter changes the camera.
    camera.m_bLocked = 0;
    // Guards against a table entry that passes the camera's current value, which would make the
    // locked check meaningless.
    s.set(camera);
    // A new table entry must alter at least one of these fields; a change to m_fYaw or m_fFarPlane
    // alone does not count here.
    const bool changed = !(camera.m_vTarget == before.m_vTarget) || camera.m_fPitch != before.m_fPitch ||
                         camera.m_fDistance != before.m_fDistance || camera.m_fFieldOfView != before.m_fFieldOfView ||
                         camera.m_fNearPlane != before.m_fNearPlane || camera.m_fViewDistance != before.m_fViewDistance;
    EXPECT_TRUE(changed);
  }
  CW3Camera camera;
  camera.m_bLocked = 1;
  camera.m_bChanged = 0;
  // Even with the lock set, the margins are stored and m_bChanged is raised.
  camera.SetMargins(2, 2, 2, 2, 2, 2);
  float m[6];
  camera.GetMargins(&m[0], &m[1], &m[2], &m[3], &m[4], &m[5]);
  EXPECT_EQ(m[5], 2.0f);
  EXPECT_TRUE(camera.m_bChanged);
}

// SetDistance stores 50 as given and reports a change. The limit of 37 is applied only when the
// view matrix is next read, so IsPositionInLimits can be false in between.
TEST(W3Camera, DistanceIsClampedOnlyWithLimits) {
  CW3Camera camera;
  EXPECT_EQ(camera.SetDistance(50.0f), 1);
  EXPECT_EQ(camera.m_fDistance, 50.0f);
  EXPECT_FALSE(camera.IsPositionInLimits());
  camera.GetViewMatrix();
  EXPECT_EQ(camera.m_fDistance, 37.0f);
  EXPECT_TRUE(camera.IsPositionInLimits());
  // With the target at the world origin, the view's z translation is the distance itself.
  EXPECT_NEAR(camera.GetViewMatrix()._43, 37.0f, 1e-5f);

  // With limits off, the same sequence of calls keeps 50.
  CW3Camera free;
  free.m_bLimitsEnabled = 0;
  free.SetDistance(50.0f);
  free.GetViewMatrix();
  EXPECT_EQ(free.GetDistance(), 50.0f);
}

// The limits apply to the stored map coordinates, before z is negated: x goes from -5 to 0 and z
// from 12 to 10, while y stays at 50 although its maximum is 10.
TEST(W3Camera, TargetXAndZAreClampedButNotY) {
  CW3Camera camera;
  camera.m_vTargetMin = D3DXVECTOR3(0, 0, 0);
  camera.m_vTargetMax = D3DXVECTOR3(10, 10, 10);
  camera.SetPosition(-5.0f, 50.0f, 12.0f);
  camera.GetViewMatrix();
  ExpectVectorNear(camera.m_vTarget, 0.0f, 50.0f, 10.0f, 0);
}

// The angle is first reduced by whole turns with its sign kept, and only then clamped. 450 becomes
// 90 and passes, -370 becomes -10, while -100 is under a full turn and is cut to -90.
TEST(W3Camera, AnglesTakeTheRemainderThenTheLimits) {
  const struct {
    float pitch, yaw, clampedPitch, clampedYaw;
  } cases[] = {
      {450.0f, 0.0f, 90.0f, 0.0f},
      {-100.0f, 0.0f, -90.0f, 0.0f},
      {30.0f, 190.0f, 30.0f, 180.0f},
      {30.0f, -370.0f, 30.0f, -10.0f},
      {90.0f, -180.0f, 90.0f, -180.0f},  // at the limits: unchanged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pitch);
    CW3Camera camera;
    camera.SetAngles(c.pitch, c.yaw);
    // The getter applies the limits, so the check that follows sees settled angles.
    EXPECT_EQ(camera.GetPitch(), c.clampedPitch);
    EXPECT_EQ(camera.GetYaw(), c.clampedYaw);
    EXPECT_TRUE(camera.AreAnglesInLimits());
  }
  // Here no getter runs in between, so the angles are tested as they were set: 450 counts as 90
  // and passes, but -100 is still outside.
  CW3Camera camera;
  camera.SetAngles(450.0f, 0.0f);
  EXPECT_TRUE(camera.AreAnglesInLimits());  // the test uses the remainder too
  camera.SetAngles(-100.0f, 0.0f);
  EXPECT_FALSE(camera.AreAnglesInLimits());
}

// The limits are 1 and 90 degrees, both inclusive.
TEST(W3Camera, FieldOfViewIsClampedOnTheNextProjection) {
  const struct {
    float set, clamped;
  } cases[] = {{0.5f, 1.0f}, {120.0f, 90.0f}, {1.0f, 1.0f}, {90.0f, 90.0f}};
  for (const auto& c : cases) {
    CW3Camera camera;
    camera.SetFieldOfView(c.set);
    // Has to be asked before the projection is read, because that read replaces the stored value
    // with the clamped one.
    EXPECT_EQ(camera.IsFieldOfViewInLimits(), c.set == c.clamped);
    const D3DXMATRIX& projection = camera.GetProjectionMatrix(&kViewport);
    EXPECT_EQ(camera.m_fFieldOfView, c.clamped);
    // _22 is the cotangent of half the angle: 1 for 90 degrees but about 114.6 for 1 degree, hence
    // the wider tolerance.
    EXPECT_NEAR(projection._22, 1.0f / std::tan(c.clamped * 0.5f * kW3DegreesToRadians), 1e-3f);
  }
}

TEST(W3Camera, ProjectionFollowsTheViewportAspect) {
  CW3Camera camera;
  // Taken as a copy, since the getter returns a reference to a matrix that later calls rebuild.
  const D3DXMATRIX first = camera.GetProjectionMatrix(&kViewport);
  EXPECT_NEAR(first._11 * (4.0f / 3.0f), first._22, 1e-5f);
  // The default planes are 1 and 1000, so _33 = far / (far - near) = 1000/999 and _43 = -near x
  // 1000/999.
  EXPECT_FLOAT_EQ(first._33, 1000.0f / 999.0f);
  EXPECT_FLOAT_EQ(first._43, -1000.0f / 999.0f);
  // With row vectors this entry carries the view depth into w for the perspective division.
  EXPECT_EQ(first._34, 1.0f);
  // Without a viewport the cached matrix comes back.
  EXPECT_TRUE(camera.GetProjectionMatrix(nullptr) == first);
  // 400 by 100 gives an aspect of 4. The corner is off the origin so that using right and bottom
  // instead of the differences would show.
  const RECT wide{10, 20, 410, 120};
  EXPECT_NEAR(camera.GetProjectionMatrix(&wide)._11 * 4.0f, first._22, 1e-5f);
  // An empty viewport keeps the last aspect.
  const RECT empty{5, 5, 5, 5};
  EXPECT_EQ(camera.GetProjectionMatrix(&empty)._11, camera.GetProjectionMatrix(&wide)._11);
  // A 0 by 0 rectangle has no ratio, so the 4 of the wide viewport must still be stored.
  EXPECT_EQ(camera.m_fAspect, 4.0f);
}

TEST(W3Camera, ViewProjectionIsViewTimesProjection) {
  CW3Camera camera;
  camera.SetAngles(30.0f, 20.0f);
  const D3DXMATRIX vp = camera.GetViewProjectionMatrix(&kViewport);
  // The order matters: row vectors pass through the view first and the projection second.
  const D3DXMATRIX expected = camera.GetViewMatrix() * camera.GetProjectionMatrix(&kViewport);
  EXPECT_TRUE(vp == expected);
  // A viewport of another shape is taken even when no flag is set.
  const RECT square{0, 0, 500, 500};
  // Only the rectangle differs from the last call, so the camera has to compare aspects as well as
  // its flags.
  const D3DXMATRIX squareVp = camera.GetViewProjectionMatrix(&square);
  EXPECT_EQ(camera.m_fAspect, 1.0f);
  EXPECT_TRUE(squareVp == camera.GetViewMatrix() * camera.GetProjectionMatrix(&square));
}

// The corner ray of the bottom-left corner in view space.
D3DXVECTOR3 BottomLeftRayInView(CW3Camera& camera) {
  // The ray is a direction, so it is brought into view space by TransformNormal, which leaves out
  // the view's translation.
  D3DXVECTOR3 rays[4];
  camera.ComputeCornerRays(&kViewport, rays);
  D3DXVECTOR3 inView;
  return *D3DXVec3TransformNormal(&inView, &rays[0], &camera.GetViewMatrix());
}

TEST(W3Camera, CornerAnglesNeverGoBelowTenDegrees) {
  CW3Camera camera;
  // The first and fourth margins belong to the bottom and left edges. Half the default field of
  // view is 11 degrees, so 11 - 20 + 3 = -6 would fall far below the floor of 10.
  camera.SetMargins(-20.0f, 1.0f, 1.0f, -20.0f, 1.0f, 1.0f);
  const D3DXVECTOR3 ray = BottomLeftRayInView(camera);
  // Bottom-left: -sin(10) up and -sin(10) x aspect right, cos(11) ahead.
  const float c = std::cos(11.0f * kW3DegreesToRadians), s = std::sin(10.0f * kW3DegreesToRadians);
  // Dividing by z cancels the normalisation of the ray, leaving the ratio of the unnormalised
  // parts.
  EXPECT_NEAR(ray.y / ray.z, -s / c, 1e-5f);
  EXPECT_NEAR(ray.x / ray.z, -s * (4.0f / 3.0f) / c, 1e-5f);
  EXPECT_NEAR(D3DXVec3Length(&ray), 1.0f, 1e-6f);
  // With the default margin of 1 the angle is 11 + 1 + 3 = 15 degrees.
  camera.SetMargins(1, 1, 1, 1, 1, 1);
  const D3DXVECTOR3 wide = BottomLeftRayInView(camera);
  EXPECT_NEAR(wide.y / wide.z, -std::sin(15.0f * kW3DegreesToRadians) / c, 1e-5f);
}

// The cache depends on the camera's state, the margins and the two heights. Each step changes one
// of these, or none, and the counter tells whether the quad was computed again.
TEST(W3Camera, GroundCornersAreCachedUntilSomethingChanges) {
  CCountingCamera camera;
  INT first[8], second[8];
  camera.GetGroundCorners(first, &kViewport, 0.0f, 0.0f);
  camera.GetGroundCorners(second, &kViewport, 0.0f, 0.0f);
  EXPECT_EQ(camera.m_iComputations, 1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(first[i], second[i]);
  // The returned pointer leads into the camera's own array, so what it points to changes with the
  // next computation.
  EXPECT_EQ(camera.GetGroundCorner(2, &kViewport, 0.0f, 0.0f), camera.m_aiGroundCorners[2]);
  EXPECT_EQ(camera.m_iComputations, 1);
  camera.GetGroundCorners(second, &kViewport, 0.0f, 5.0f);  // other heights
  EXPECT_EQ(camera.m_iComputations, 2);
  camera.MoveBy(1.0f, 0.0f, 0.0f);
  camera.GetGroundCorner(0, &kViewport, 0.0f, 5.0f);
  EXPECT_EQ(camera.m_iComputations, 3);
  // Setting margins equal to the current ones must not discard the cache.
  camera.SetMargins(1, 1, 1, 1, 1, 1);  // the same margins: no change
  camera.GetGroundCorner(0, &kViewport, 0.0f, 5.0f);
  EXPECT_EQ(camera.m_iComputations, 3);
  // Valid corner indices run from 0 to 3; anything else gives a null pointer.
  EXPECT_EQ(camera.GetGroundCorner(4, &kViewport, 0.0f, 5.0f), nullptr);
  EXPECT_EQ(camera.GetGroundCorner(-1, &kViewport, 0.0f, 5.0f), nullptr);
}

TEST(W3Camera, GroundQuadLookingStraightDownIsSymmetric) {
  CW3Camera camera;
  camera.SetPosition(10.0f, 0.0f, 20.0f);
  camera.SetAngles(90.0f, 0.0f);
  INT corners[8];
  camera.GetGroundCorners(corners, &kViewport, 0.0f, 0.0f);
  ExpectVectorNear(camera.GetForward(), 0, -1, 0, 1e-6f);
  const D3DXVECTOR3* q = camera.m_avGroundQuad;
  // World target (10, 0, -20): opposite corners mirror each other.
  for (int i = 0; i < 2; ++i) {
    // Opposite corners average to the point below the eye, so their sums are 2 x 10 = 20 in x and
    // 2 x -20 = -40 in z.
    EXPECT_NEAR(q[i].x + q[i + 2].x, 20.0f, 1e-3f);
    EXPECT_NEAR(q[i].z + q[i + 2].z, -40.0f, 1e-3f);
    EXPECT_EQ(q[i].y, 0.0f);
  }
  // Corners 0 and 1 share the bottom edge: the same z, and x mirrored about 10.
  EXPECT_NEAR(q[0].x + q[1].x, 20.0f, 1e-3f);
  EXPECT_NEAR(q[0].z - q[1].z, 0.0f, 1e-3f);
  // In map units (x, -z) the corners mirror about (10, 20).
  EXPECT_EQ(corners[0] + corners[4], 20);
  EXPECT_EQ(corners[1] + corners[5], 40);
  EXPECT_EQ(corners[2] + corners[6], 20);
  EXPECT_EQ(corners[3] + corners[7], 40);
  // The sums above would also hold if all corners fell on one point, so this makes sure the quad
  // has a width.
  EXPECT_NE(corners[0], corners[2]);
}

TEST(W3Camera, MarginsWidenTheMergedGroundQuad) {
  CW3Camera wide;
  wide.SetAngles(90.0f, 0.0f);
  wide.SetMargins(2, 0, 0, 0, 1, 1);  // only the bottom edge moves
  wide.ComputeGroundQuad(&kViewport, 0.0f, 0.0f);
  // The bottom corner rays widen by the margin too; compare the merge alone.
  D3DXVECTOR3 merged[4];
  // The output starts as a copy of the low quad, and the same quad is passed as both low and high.
  // Any difference afterwards comes from the margins alone.
  for (int i = 0; i < 4; ++i) merged[i] = wide.m_avLowQuad[i];
  wide.MergeGroundQuads(wide.m_avLowQuad, wide.m_avLowQuad, merged);
  // Looking straight down with yaw 0, the bottom of the screen points towards -z, so a margin of 2
  // lowers z by 2 on corners 0 and 1 only.
  EXPECT_NEAR(merged[0].z, wide.m_avLowQuad[0].z - 2.0f, 1e-4f);
  EXPECT_NEAR(merged[1].z, wide.m_avLowQuad[1].z - 2.0f, 1e-4f);
  EXPECT_NEAR(merged[2].z, wide.m_avLowQuad[2].z, 1e-4f);
  EXPECT_NEAR(merged[0].x, wide.m_avLowQuad[0].x, 1e-4f);
  EXPECT_EQ(merged[0].y, wide.m_avLowQuad[0].y);
}

// A ray that does not reach the ground within range is cut at its full reach, and that end point
// is moved along the view's up axis until its height is the ground's.
TEST(W3Camera, RaysThatMissTheGroundSlideAlongTheUpAxis) {
  CFixedRaysCamera camera;
  camera.SetAngles(30.0f, 0.0f);
  // Two rays parallel to the ground, one pointing up, one hitting it.
  camera.m_avRays[0] = D3DXVECTOR3(-0.6f, 0.0f, 0.8f);
  camera.m_avRays[1] = D3DXVECTOR3(0.6f, 0.0f, 0.8f);
  camera.m_avRays[2] = D3DXVECTOR3(0.0f, 0.6f, 0.8f);
  camera.m_avRays[3] = D3DXVECTOR3(0.0f, -0.6f, 0.8f);
  camera.ComputeGroundQuad(&kViewport, 0.0f, 0.0f);
  const D3DXVECTOR3 eye = camera.GetEyePosition();
  const D3DXMATRIX& view = camera.GetViewMatrix();
  const D3DXVECTOR3 up(view._12, view._22, view._32);
  // The reach is the view distance divided by the cosine of half the field of view: 100 / cos(11
  // degrees), about 101.9.
  const float reach = camera.m_fViewDistance / std::cos(11.0f * kW3DegreesToRadians);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const D3DXVECTOR3 end = eye + camera.m_avRays[i] * reach;
    const D3DXVECTOR3 point = camera.m_avLowQuad[i];
    EXPECT_EQ(point.y, 0.0f);
    const D3DXVECTOR3 offset = point - end;
    D3DXVECTOR3 cross;
    D3DXVec3Cross(&cross, &offset, &up);
    // A zero cross product means that the shift from the ray's end to the ground point is parallel
    // to the up axis.
    EXPECT_NEAR(D3DXVec3Length(&cross), 0.0f, 1e-3f);
  }
  // The fourth ray hits the ground within reach.
  const float t = eye.y / 0.6f;
  // The eye is 32 x sin(30 degrees) = 16 high, so the ray travels 16 / 0.6, about 26.7, and lands
  // some 21.3 ahead.
  ExpectVectorNear(camera.m_avLowQuad[3], eye.x, 0.0f, eye.z + 0.8f * t, 1e-3f);
}

// A rotation of 30 degrees about x is read back as -30 in m_fYaw with m_fPitch at 0, so the
// recovered angles are not the ones SetAngles would take for the same view.
TEST(W3Camera, SetOrientationRecoversAnglesFromTheQuaternion) {
  CW3Camera camera;
  D3DXQUATERNION q;
  W3QuatFromAxisAngle(&q, 30.0f * kW3DegreesToRadians, 1.0f, 0.0f, 0.0f, TRUE);
  camera.m_bChanged = 0;
  EXPECT_NE(camera.SetOrientation(&q), 0);
  EXPECT_NEAR(camera.m_fPitch, 0.0f, 1e-5f);
  EXPECT_NEAR(camera.m_fYaw, -30.0f, 1e-3f);
  // The rotation flag must stay down, or the next read would rebuild the rotation from the angles
  // and lose the quaternion. The position flag is raised because the translation depends on the
  // new rotation.
  EXPECT_FALSE(camera.m_bRotationDirty);
  EXPECT_TRUE(camera.m_bPositionDirty);
  EXPECT_TRUE(camera.m_bChanged);
  // The next view keeps the rotation and rebuilds only the translation.
  D3DXMATRIX rotation;
  W3QuatToMatrix(&q, &rotation);
  const D3DXMATRIX& view = camera.GetViewMatrix();
  // Exact equality shows that the rotation part was kept and not recomputed.
  EXPECT_EQ(view._23, rotation._23);
  EXPECT_EQ(view._32, rotation._32);
  EXPECT_NEAR(view._43, 32.0f, 1e-5f);
  ExpectVectorNear(camera.GetForward(), rotation._13, rotation._23, rotation._33, 0);
}

TEST(W3Camera, SetViewMatrixTakesTheWholeMatrix) {
  CW3Camera source;
  source.SetAngles(20.0f, 0.0f);
  const D3DXMATRIX view = source.GetViewMatrix();
  CW3Camera camera;
  EXPECT_NE(camera.SetViewMatrix(&view), 0);
  EXPECT_TRUE(camera.m_mView == view);
  // Reads the field and not the getter, so the forward axis has to be stored by SetViewMatrix
  // itself.
  ExpectVectorNear(camera.m_vForward, source.GetForward().x, source.GetForward().y, source.GetForward().z);
  // A pure pitch comes back in the yaw field, as the angle recovery reads.
  EXPECT_NEAR(camera.m_fYaw, -20.0f, 1e-3f);
  EXPECT_NEAR(camera.m_fPitch, 0.0f, 1e-3f);
}

// Strictly between the ends numbers are blended; at or beyond an end the whole camera is copied,
// lock and limit switch included.
TEST(W3Camera, InterpolateBlendsAndCopiesAtTheEnds) {
  CW3Camera a, b, out;
  a.SetPosition(0.0f, 0.0f, 0.0f);
  b.SetPosition(10.0f, 4.0f, -6.0f);
  a.SetAngles(40.0f, -10.0f);
  b.SetAngles(60.0f, 30.0f);
  a.SetDistance(28.0f);
  b.SetDistance(36.0f);
  b.SetFieldOfView(30.0f);
  b.SetClipPlanes(3.0f, 500.0f);
  b.SetViewDistance(60.0f);
  b.m_fFreeParameter = 2.0f;
  b.m_fDistanceMax = 80.0f;
  a.m_fLastLowHeight = 7.0f;
  out.Interpolate(a, b, 0.5f);
  ExpectVectorNear(out.m_vTarget, 5.0f, 2.0f, -3.0f, 0);
  EXPECT_EQ(out.GetPitch(), 50.0f);
  EXPECT_EQ(out.GetYaw(), 10.0f);
  EXPECT_EQ(out.GetDistance(), 32.0f);
  // The default of 22 and b's 30 average to 26. Likewise the planes give (1 + 3) / 2 = 2 and (1000
  // + 500) / 2 = 750, and the view distance (100 + 60) / 2 = 80.
  EXPECT_EQ(out.m_fFieldOfView, 26.0f);
  EXPECT_EQ(out.m_fNearPlane, 2.0f);
  EXPECT_EQ(out.m_fFarPlane, 750.0f);
  EXPECT_EQ(out.m_fViewDistance, 80.0f);
  EXPECT_EQ(out.m_fFreeParameter, 1.0f);
  // The blended camera has its limits switched off, so reading it does not clamp the blended
  // values.
  EXPECT_FALSE(out.m_bLimitsEnabled);
  EXPECT_FALSE(out.m_bLocked);
  // The limit comes from b and the last low height from a; neither is averaged.
  EXPECT_EQ(out.m_fDistanceMax, 80.0f);
  EXPECT_EQ(out.m_fLastLowHeight, 7.0f);

  b.m_bLocked = 1;
  out.Interpolate(a, b, 1.0f);
  EXPECT_EQ(out.m_vTarget, b.m_vTarget);
  EXPECT_EQ(out.m_fPitch, b.m_fPitch);
  EXPECT_EQ(out.m_fDistance, b.m_fDistance);
  EXPECT_EQ(out.m_fFieldOfView, b.m_fFieldOfView);
  EXPECT_EQ(out.m_fFreeParameter, b.m_fFreeParameter);
  EXPECT_EQ(out.m_bLocked, 1);
  EXPECT_EQ(out.m_bLimitsEnabled, 1);
  EXPECT_TRUE(out.m_mView == b.m_mView);
  // A factor below 0 gives a copy of a, not an extrapolation. It also replaces an output that the
  // previous call left locked.
  out.Interpolate(a, b, -0.5f);
  EXPECT_EQ(out.m_vTarget, a.m_vTarget);
  EXPECT_EQ(out.m_fDistance, a.m_fDistance);
}

TEST(W3Camera, InterpolateTurnsALockedTransitionCamera) {
  CW3Camera a, b, out;
  b.SetAngles(65.0f, 0.0f);
  out.m_bLocked = 1;  // a running transition keeps its output locked
  out.Interpolate(a, b, 0.5f);
  EXPECT_EQ(out.GetPitch(), 55.0f);
  // Blending clears the lock, so it is set again to test a second step: 45 + 20 x 0.75 = 60.
  out.m_bLocked = 1;
  out.Interpolate(a, b, 0.75f);
  EXPECT_EQ(out.GetPitch(), 60.0f);
}

TEST(W3Camera, PointTestHonoursThePlaneMargins) {
  CW3Camera camera;
  INT corners[8];
  // The corners are not looked at; the call runs the ground computation before points are tested.
  camera.GetGroundCorners(corners, &kViewport, 0.0f, 0.0f);
  const D3DXVECTOR3 eye = camera.GetEyePosition();
  const D3DXVECTOR3 forward = camera.GetForward();
  // The near plane lies 1 ahead of the eye.
  const D3DXVECTOR3 halfOut = eye + forward * 0.5f;
  const D3DXVECTOR3 farOut = eye + forward * -0.5f;
  const D3DXVECTOR3 inside = eye + forward * 20.0f;
  EXPECT_EQ(camera.IsPointInFrustum(&inside), 1);
  // Half a unit behind the near plane is within the default margin of 1. The next point, half a
  // unit behind the eye, is 1.5 away from the plane and fails.
  EXPECT_EQ(camera.IsPointInFrustum(&halfOut), 1);
  EXPECT_EQ(camera.IsPointInFrustum(&farOut), 0);
  // Beyond the view distance (100) plus the far margin.
  const D3DXVECTOR3 beyond = eye + forward * 101.5f;
  EXPECT_EQ(camera.IsPointInFrustum(&beyond), 0);
  const D3DXVECTOR3 atFar = eye + forward * 100.5f;
  EXPECT_EQ(camera.IsPointInFrustum(&atFar), 1);
  // Every plane is unit length and the inside is on its positive side.
  for (int i = 0; i < 6; ++i) {
    const D3DXPLANE& p = camera.GetFrustumPlanes()[i];
    EXPECT_NEAR(p.a * p.a + p.b * p.b + p.c * p.c, 1.0f, 1e-5f) << i;
    EXPECT_GT(D3DXPlaneDotCoord(&p, &inside), 0.0f) << i;
  }
  // Far to the side is outside.
  const D3DXVECTOR3 aside = inside + D3DXVECTOR3(30.0f, 0.0f, 0.0f);
  // At a depth of 20 the view is about 20 x tan(11 degrees) x 4/3 = 5.2 wide on each side, so 30
  // is well outside even with the margins.
  EXPECT_EQ(camera.IsPointInFrustum(&aside), 0);
}

TEST(W3Camera, MoveRelativeGoesAlongTheGroundView) {
  for (float yaw : {0.0f, 30.0f, -120.0f}) {
    SCOPED_TRACE(yaw);
    CW3Camera camera;
    camera.m_fYawMin = -360.0f;
    camera.SetAngles(45.0f, yaw);
    const D3DXVECTOR3 forward = camera.GetForward();
    const D3DXMATRIX& view = camera.GetViewMatrix();
    // The right axis is the first column of the view matrix, copied here before the camera moves.
    const D3DXVECTOR3 right(view._11, view._21, view._31);
    EXPECT_EQ(camera.MoveRelative(2.0f, 0.0f), 1);
    // World movement (dx, -dz) runs along the forward axis on the ground.
    const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    // The forward axis dips below the horizon, so its ground part is shorter than 1, about 0.707
    // at 45 degrees. Dividing by that length makes the step a full 2 units.
    EXPECT_NEAR(camera.m_vTarget.x, 2.0f * forward.x / length, 1e-5f);
    EXPECT_NEAR(-camera.m_vTarget.z, 2.0f * forward.z / length, 1e-5f);
    // Back to the origin, so that the sideways step is measured on its own.
    camera.SetPosition(0.0f, 0.0f, 0.0f);
    camera.MoveRelative(0.0f, 3.0f);
    // The right axis is level and already of unit length, so no division is needed.
    EXPECT_NEAR(camera.m_vTarget.x, 3.0f * right.x, 1e-5f);
    EXPECT_NEAR(-camera.m_vTarget.z, 3.0f * right.z, 1e-5f);
  }
}

TEST(W3Camera, CopyKeepsEveryField) {
  CW3Camera a;
  a.SetAngles(30.0f, 10.0f);
  a.GetGroundCorners(a.m_aiGroundCorners[0], &kViewport, 0.0f, 0.0f);
  a.m_bFree = 1;
  CW3Camera b;
  // Assigns to an existing camera, so the assignment operator is tested and not the copy
  // constructor.
  b = a;
  EXPECT_TRUE(b.m_mView == a.m_mView);
  // The last elements of the arrays are compared, which a copy of only the first ones would miss.
  EXPECT_EQ(b.m_aiGroundCorners[3][1], a.m_aiGroundCorners[3][1]);
  EXPECT_EQ(b.m_aFrustumPlanes[5].d, a.m_aFrustumPlanes[5].d);
  EXPECT_EQ(b.m_bFree, 1);
}

}  // namespace
