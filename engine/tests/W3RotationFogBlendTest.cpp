/*
 * Checks the engine's rotation, fog and blend helpers against values worked out by hand or by
 * D3DX. The rotation tests build quaternions from an axis and an angle, then send them through the
 * slerp, the matrix conversions and the axis angles. The fog tests read a pair of constants, used
 * as out[0] - depth x out[1]. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/W3RotationFogBlend.h"

namespace {

constexpr float kDegToRad = 0.017453292f;

// Compares component by component, so q and -q count as different although they are the same
// rotation. A caller that can get either sign has to settle the sign first.
void ExpectQuatNear(const D3DXQUATERNION& q, float x, float y, float z, float w, float tolerance = 1e-6f) {
  EXPECT_NEAR(q.x, x, tolerance);
  EXPECT_NEAR(q.y, y, tolerance);
  EXPECT_NEAR(q.z, z, tolerance);
  EXPECT_NEAR(q.w, w, tolerance);
}

TEST(W3Rotation, SlerpOfQuaternionAndItsNegationGivesTheFirst) {
  D3DXQUATERNION q;
  W3QuatFromAxisAngle(&q, 0.8f, 1.0f, 2.0f, -0.5f, FALSE);
  const D3DXQUATERNION negated{-q.x, -q.y, -q.z, -q.w};
  D3DXQUATERNION out;
  W3QuatSlerp(&out, &q, &negated, 0.5f);
  EXPECT_TRUE(out == q);
}

TEST(W3Rotation, SlerpFollowsTheShorterArc) {
  D3DXQUATERNION a, b, expected, out;
  W3QuatFromAxisAngle(&a, 0.0f, 0.0f, 1.0f, 0.0f, TRUE);
  W3QuatFromAxisAngle(&b, 90.0f * kDegToRad, 0.0f, 1.0f, 0.0f, TRUE);
  W3QuatFromAxisAngle(&expected, 30.0f * kDegToRad, 0.0f, 1.0f, 0.0f, TRUE);
  W3QuatSlerp(&out, &a, &b, 1.0f / 3.0f);
  ExpectQuatNear(out, expected.x, expected.y, expected.z, expected.w);
  // The same rotation written with the opposite sign takes the same path.
  const D3DXQUATERNION negated{-b.x, -b.y, -b.z, -b.w};
  // The dot product of a and -b is -0.7071. Without a change of sign, a third of the way would be
  // 90 degrees backwards instead of 30 forwards.
  W3QuatSlerp(&out, &a, &negated, 1.0f / 3.0f);
  ExpectQuatNear(out, expected.x, expected.y, expected.z, expected.w);
}

TEST(W3Rotation, QuatFromMatrixOfHalfTurnAboutY) {
  D3DXMATRIX m;
  D3DXMatrixRotationY(&m, 180.0f * kDegToRad);
  m._11 = m._33 = -1.0f;  // exactly: trace -1
  // The sine of the float nearest to pi is not quite 0, and the comparisons below allow no
  // difference. As 1 + trace is 0, w cannot be the divisor here; y = sqrt(1 + 1 + 1 + 1) / 2 = 1
  // can.
  m._13 = m._31 = 0.0f;
  D3DXQUATERNION q;
  W3QuatFromMatrix(&q, &m);
  EXPECT_EQ(q.x, 0.0f);
  EXPECT_EQ(q.y, 1.0f);
  EXPECT_EQ(q.z, 0.0f);
  EXPECT_EQ(q.w, 0.0f);
}

TEST(W3Rotation, QuatFromMatrixOnEqualDiagonalTakesTheLowerIndex) {
  // A half turn about (1, 1, 0) / sqrt 2: diagonal (0, 0, -1).
  const D3DXMATRIX m(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1);
  D3DXQUATERNION q;
  W3QuatFromMatrix(&q, &m);
  const float h = std::sqrt(0.5f);
  ExpectQuatNear(q, h, h, 0.0f, 0.0f);
}

// Rotations as axis (not unit) and angle in degrees.
struct SAxisAngle {
  float x, y, z, degrees;
};
// At 200 and 270 degrees w is negative (cos 135 = -0.7071 for 270), and the half turns bring w to
// about 0 with each axis as the largest component in turn.
constexpr SAxisAngle kRotations[] = {
    {1, 0, 0, 30},   {0, 1, 0, -75},  {0, 0, 1, 179},  {1, 1, 1, 120}, {1, -2, 0.5f, 200},
    {0, 1, 0, 180},  {1, 0, 0, 180},  {0, 0, 1, 180},  {3, 1, -2, 270}, {0.2f, 0, 1, 5},
};

TEST(W3Rotation, MatrixAndQuaternionRoundTrip) {
  for (const SAxisAngle& r : kRotations) {
    SCOPED_TRACE(r.degrees);
    D3DXQUATERNION q, back;
    W3QuatFromAxisAngle(&q, r.degrees * kDegToRad, r.x, r.y, r.z, FALSE);
    D3DXMATRIX m;
    W3QuatToMatrix(&q, &m);
    // The matrix agrees with the D3DX rotation of a point.
    D3DXVECTOR3 axis(r.x, r.y, r.z), p(0.3f, -1.0f, 2.0f), rotated;
    D3DXVec3Normalize(&axis, &axis);
    D3DXVec3TransformNormal(&rotated, &p, &m);
    // Length and the share along the axis stay the same for a turn by any angle, so these two
    // checks test the axis only; the way back to a quaternion tests the angle.
    EXPECT_NEAR(D3DXVec3Length(&rotated), D3DXVec3Length(&p), 1e-5f);
    EXPECT_NEAR(D3DXVec3Dot(&rotated, &axis), D3DXVec3Dot(&p, &axis), 1e-5f);
    W3QuatFromMatrix(&back, &m);
    const float sign = back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w < 0.0f ? -1.0f : 1.0f;
    ExpectQuatNear(back, sign * q.x, sign * q.y, sign * q.z, sign * q.w, 2e-6f);
  }
}

TEST(W3Rotation, QuatToMatrixMatchesD3DXRotations) {
  D3DXQUATERNION q;
  D3DXMATRIX fromQuat, expected;
  W3QuatFromAxisAngle(&q, 0.7f, 0.0f, 0.0f, 1.0f, TRUE);
  W3QuatToMatrix(&q, &fromQuat);
  D3DXMatrixRotationZ(&expected, 0.7f);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(fromQuat.m[r][c], expected.m[r][c], 1e-6f);
}

TEST(W3Rotation, AxisAngleNormalisesUnlessTold) {
  D3DXQUATERNION q;
  EXPECT_EQ(W3QuatFromAxisAngle(&q, 2.0f, 0.0f, 4.0f, 0.0f, FALSE), FALSE);
  ExpectQuatNear(q, 0.0f, std::sin(1.0f), 0.0f, std::cos(1.0f));
  EXPECT_EQ(W3QuatFromAxisAngle(&q, 2.0f, 0.0f, 4.0f, 0.0f, TRUE), TRUE);
  EXPECT_NEAR(q.y, 4.0f * std::sin(1.0f), 1e-6f);
}

TEST(W3Rotation, AxisAnglesOfRotationAboutY) {
  D3DXQUATERNION q;
  W3QuatFromAxisAngle(&q, 40.0f * kDegToRad, 0.0f, 1.0f, 0.0f, TRUE);
  float a = -1.0f, b = -1.0f, c = -1.0f;
  W3QuatAxisAngles(&q, &a, &b, &c);
  EXPECT_NEAR(a, 40.0f * kDegToRad, 1e-3f);
  // Near 1 the arc cosine magnifies rounding: an error of 6e-8 in the cosine is about 3.5e-4 in
  // the angle.
  EXPECT_NEAR(b, 0.0f, 1e-3f);
  EXPECT_NEAR(c, 40.0f * kDegToRad, 1e-3f);
  W3QuatAxisAngles(&q, nullptr, &b, nullptr);  // outputs may be left out
  // A slightly long quaternion still gives numbers, not NaN.
  const D3DXQUATERNION halfTurn{1.0000001f, 0.0f, 0.0f, 0.0f};
  // The cosine for the second axis, 1 - 2 x 1.0000001 squared, lies just below -1, where an arc
  // cosine without a limit gives NaN.
  W3QuatAxisAngles(&halfTurn, &a, &b, &c);
  EXPECT_FLOAT_EQ(b, 3.14159265f);
}

TEST(W3Fog, DistanceConstants) {
  SW3FogParams fog;
  fog.fStart = 10.0f;
  fog.fEnd = 30.0f;
  fog.fBias = 0.25f;
  float out[2];
  W3DistanceFogConstants(&fog, out, 0.75f);
  // The slope is 1 / (30 - 10) = 0.05. The offset is 30 x 0.05 = 1.5, plus 1 - 0.75 for the
  // factor, plus the bias of 0.25.
  EXPECT_FLOAT_EQ(out[1], 0.05f);
  EXPECT_FLOAT_EQ(out[0], 1.5f + 0.25f + 0.25f);
  // The fog value c - depth x k is full at the start and gone at the end
  // (with factor 1 and no bias).
  fog.fBias = 0.0f;
  W3DistanceFogConstants(&fog, out, 1.0f);
  EXPECT_FLOAT_EQ(out[0] - 10.0f * out[1], 1.0f);
  EXPECT_FLOAT_EQ(out[0] - 30.0f * out[1], 0.0f);
}

TEST(W3Fog, DistanceConstantsWithStartEqualToEnd) {
  SW3FogParams fog;
  fog.fStart = fog.fEnd = 20.0f;
  fog.fBias = 0.5f;
  float out[2];
  W3DistanceFogConstants(&fog, out, 0.25f);
  // With no range to divide by, the slope is 0 and the end distance drops out of the offset.
  EXPECT_EQ(out[0], 1.0f - 0.25f + 0.5f);
  EXPECT_EQ(out[1], 0.0f);
}

TEST(W3Fog, HeightConstants) {
  SW3FogParams fog;
  fog.fStart = 2.0f;
  fog.fEnd = 6.0f;
  D3DXMATRIX m;
  D3DXMatrixScaling(&m, 1.0f, 2.0f, 1.0f);  // second column length 2: s = 0.5
  m._42 = 3.0f;
  float out[2];
  // The ends are scaled by s and moved by _42: 2 x 0.5 + 3 = 4 and 6 x 0.5 + 3 = 6. The slope is 1
  // / (6 - 4) and the offset 6 x 0.5 = 3.
  W3HeightFogConstants(&fog, &m, out, 1.0f);  // a = 4, b = 6
  EXPECT_FLOAT_EQ(out[1], 0.5f);
  EXPECT_FLOAT_EQ(out[0], 3.0f);
  // A flat matrix (second column 0) and equal ends give k = 0.
  const D3DXMATRIX flat;
  W3HeightFogConstants(&fog, &flat, out, 1.0f);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[0], 0.0f);
}

TEST(W3Blend, CodesMapToDirect3DValues) {
  // Indices count from 0 and the Direct3D values from 1, so index 4 gives 5 in both columns. The
  // rows sit on both sides of each limit: 4 is the last operation, 12 the last blend.
  const struct {
    int index, blend, op;
  } cases[] = {
      {-1, -1, -1},
      {0, D3DBLEND_ZERO, D3DBLENDOP_ADD},
      {4, D3DBLEND_SRCALPHA, D3DBLENDOP_MAX},
      {5, D3DBLEND_INVSRCALPHA, -1},
      {12, D3DBLEND_BOTHINVSRCALPHA, -1},
      {13, -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(W3BlendFromIndex(c.index), c.blend) << c.index;
    EXPECT_EQ(W3BlendOpFromIndex(c.index), c.op) << c.index;
  }
}

}  // namespace
