/*
 * Pins down the matrix routines with small inputs whose results can be worked out by hand. The
 * composing functions are compared with explicit products, the two kinds of split are told apart
 * by scales where the estimate and the true length differ, and keys are checked by turning them
 * back into matrices. Zero rows come up repeatedly, since they are where a division could produce
 * NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/W3RotationFogBlend.h"
#include "engine/camera/W3Transform.h"

namespace {

void ExpectVectorNear(const D3DXVECTOR3& v, float x, float y, float z, float tolerance = 1e-5f) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

// Comparing bit patterns makes the check exact even for the tiny value expected for a zero row.
DWORD Bits(float value) {
  DWORD bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

TEST(W3Transform, MakeTransformTurnsThenPlaces) {
  const D3DXVECTOR3 angles(0, 90, 0), position(1, 2, 3), scale(1, 1, 1), point(0, 0, 1);
  D3DXMATRIX m;
  W3MakeTransform(&m, &angles, &position, &scale);
  D3DXVECTOR3 out;
  // A turn of 90 degrees about y takes (0, 0, 1) to (1, 0, 0); adding the position (1, 2, 3) gives
  // (2, 2, 3).
  ExpectVectorNear(*D3DXVec3TransformCoord(&out, &point, &m), 2, 2, 3);
}

TEST(W3Transform, MakeTransformOrderIsScaleYawPitchRoll) {
  // Three different angles and uneven scales make any other order of the factors give another
  // matrix.
  const D3DXVECTOR3 angles(20, -35, 60), position(-4, 0.5f, 9), scale(2, 3, 0.5f);
  D3DXMATRIX m;
  W3MakeTransform(&m, &angles, &position, &scale);
  D3DXMATRIX s, ry, rx, rz;
  D3DXMatrixScaling(&s, 2, 3, 0.5f);
  D3DXMatrixRotationY(&ry, -35 * kW3DegreesToRadians);
  D3DXMatrixRotationX(&rx, 20 * kW3DegreesToRadians);
  D3DXMatrixRotationZ(&rz, 60 * kW3DegreesToRadians);
  D3DXMATRIX expected = s * ry * rx * rz;
  expected._41 = -4;
  expected._42 = 0.5f;
  expected._43 = 9;
  // Exact equality works because the expected matrix is formed by the same multiplications in the
  // same order.
  EXPECT_TRUE(m == expected);
}

TEST(W3Transform, MakeAxesTransformKeepsFourthColumn) {
  const D3DXVECTOR3 forward(1, 0, 0), up(0, 1, 0), scale(2, 3, 4), position(7, 8, 9);
  // The fourth column starts with recognisable values: the first three must survive, while the
  // last goes from 0 to 1.
  D3DXMATRIX m(0, 0, 0, 0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f, 0, 0, 0, 0);
  W3MakeAxesTransform(&m, &forward, &up, &scale, &position);
  // up x forward = (0, 0, -1): the right axis of a left-handed frame.
  const D3DXMATRIX expected(0, 0, -2, 0.5f, 0, 3, 0, 0.25f, 4, 0, 0, 0.125f, 7, 8, 9, 1);
  EXPECT_TRUE(m == expected);
}

TEST(W3Transform, EstimateIsTheBitPatternRoot) {
  const struct {
    float squared;
    DWORD lengthBits;
  } cases[] = {
      {16.0f, Bits(4.0f)},    {9.0f, Bits(3.125f)},  {1.0f, Bits(1.0f)},
      {0.25f, Bits(0.5f)},    {2.0f, 0x3FC00000u},   {0.5f, 0x3F400000u},  // 1.5 and 0.75
      {0.0f, 0x1FC00000u},  // a zero row gives a tiny positive length
  };
  // For 2.0 the bits lie 0x00800000 above those of 1.0; half of that added back gives 0x3FC00000,
  // or 1.5 instead of 1.414.
  for (const auto& c : cases) EXPECT_EQ(Bits(W3EstimateRowLength(c.squared)), c.lengthBits) << c.squared;
}

TEST(W3Transform, DecomposeTakesExactRowLengths) {
  D3DXMATRIX m;
  D3DXMATRIX r;
  D3DXMatrixRotationYawPitchRoll(&r, 0.4f, 0.0f, 0.0f);
  D3DXMatrixScaling(&m, 3, 2, 5);
  // Scaling stands on the left so that it stretches whole rows of the rotation, which is what the
  // split measures.
  m = m * r;
  m._41 = 5;
  m._42 = 6;
  m._43 = 7;
  D3DXVECTOR3 scale, translation;
  D3DXMATRIX rotation;
  W3DecomposeMatrix(&m, &scale, &rotation, &translation);
  ExpectVectorNear(scale, 3.0f, 2.0f, 5.0f, 1e-6f);  // the estimate would give about 3.04 for 3
  ExpectVectorNear(translation, 5, 6, 7, 0);
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column) EXPECT_NEAR(rotation.m[row][column], r.m[row][column], 1e-6f);
  EXPECT_EQ(rotation._41, 0.0f);
  EXPECT_EQ(rotation._44, 1.0f);
  D3DXQUATERNION q;
  // The type of the third argument selects the quaternion overload; scale and translation are left
  // out.
  W3DecomposeMatrix(&m, nullptr, &q, nullptr);
  EXPECT_NEAR(q.x, 0.0f, 1e-6f);
  EXPECT_NEAR(q.z, 0.0f, 1e-6f);
  // A quaternion holds half the angle, 0.4 / 2 = 0.2. The absolute values allow for q and -q being
  // the same rotation.
  EXPECT_NEAR(std::fabs(q.y), std::sin(0.2f), 1e-5f);
  EXPECT_NEAR(std::fabs(q.w), std::cos(0.2f), 1e-5f);
  // A zero row has length 0 and leaves its rotation row zero.
  m._21 = m._22 = m._23 = 0.0f;
  W3DecomposeMatrix(&m, &scale, &rotation, nullptr);
  EXPECT_EQ(scale.y, 0.0f);
  EXPECT_EQ(rotation._21, 0.0f);
  EXPECT_EQ(rotation._22, 0.0f);
}

TEST(W3Transform, SplitUsesTheEstimate) {
  D3DXMATRIX m;
  D3DXMATRIX r;
  D3DXMatrixRotationYawPitchRoll(&r, 0.4f, 0.0f, 0.0f);  // keeps row lengths exact
  D3DXMatrixScaling(&m, 4, 4, 4);
  m = m * r;
  m._41 = 5;
  m._42 = 6;
  m._43 = 7;
  D3DXVECTOR3 scale, translation;
  D3DXMATRIX rotation;
  W3SplitTransform(&m, &scale, &rotation, &translation);
  // Only the second row is untouched by the turn about y; the others carry rounding and are
  // compared with a tolerance.
  EXPECT_EQ(scale.y, 4.0f);  // row 2 is (0, 4, 0): exactly 16 squared
  ExpectVectorNear(scale, 4.0f, 4.0f, 4.0f, 1e-5f);
  ExpectVectorNear(translation, 5, 6, 7, 0);
  EXPECT_NEAR(rotation._11, r._11, 1e-6f);
  EXPECT_NEAR(rotation._13, r._13, 1e-6f);
  EXPECT_EQ(rotation._14, 0.0f);
  EXPECT_EQ(rotation._41, 0.0f);
  EXPECT_EQ(rotation._44, 1.0f);

  D3DXMatrixScaling(&m, 3, 3, 3);
  W3SplitTransform(&m, &scale, &rotation, &translation);
  EXPECT_EQ(scale.x, 3.125f);
  EXPECT_EQ(scale.z, 3.125f);
  // The rows are divided by the estimate, so they come out at 3 / 3.125 = 0.96 and not at unit
  // length.
  EXPECT_EQ(rotation._22, 3.0f / 3.125f);
}

TEST(W3Transform, SplitOptionalNormalisesExactlyWithoutScale) {
  D3DXMATRIX m;
  D3DXMatrixScaling(&m, 3, 5, 0);
  m._12 = 4;  // row 1 = (3, 4, 0): length 5
  m._41 = 1;
  D3DXMATRIX rotation;
  D3DXVECTOR3 translation;
  // The null scale pointer selects the square root, so the first row becomes (3/5, 4/5, 0).
  W3SplitTransformOptional(&m, nullptr, &rotation, &translation);
  EXPECT_FLOAT_EQ(rotation._11, 0.6f);
  EXPECT_FLOAT_EQ(rotation._12, 0.8f);
  EXPECT_EQ(rotation._22, 1.0f);
  EXPECT_EQ(rotation._33, 0.0f);  // a zero row stays zero
  EXPECT_EQ(translation.x, 1.0f);
  // With a scale output the estimate divides instead.
  D3DXVECTOR3 scale;
  W3SplitTransformOptional(&m, &scale, nullptr, nullptr);
  // For 25 the estimate is 5.125, which is why the true length 5 must not appear.
  EXPECT_EQ(scale.x, W3EstimateRowLength(25.0f));
  EXPECT_NE(scale.x, 5.0f);
}

TEST(W3Transform, KeyAndMatrixRoundTrip) {
  // Each case lists angles in degrees, position and scale.
  const D3DXVECTOR3 cases[][3] = {
      {{10, 20, 30}, {1, 2, 3}, {1, 1, 1}},
      {{-45, 180, 0}, {0, 0, 0}, {2, 0.5f, 3}},
      {{0, 0, 179}, {-5, 4, 0.25f}, {0.1f, 0.1f, 0.1f}},
  };
  for (const auto& c : cases) {
    D3DXMATRIX m;
    W3MakeTransform(&m, &c[0], &c[1], &c[2]);
    const SW3NodeKey key = W3KeyFromMatrix(&m);
    ExpectVectorNear(key.vScale, c[2].x, c[2].y, c[2].z);
    ExpectVectorNear(key.vTranslation, c[1].x, c[1].y, c[1].z, 0);
    // Matrices are compared instead of quaternions, whose sign is not unique.
    const D3DXMATRIX back = W3MatrixFromKey(&key);
    for (int r = 0; r < 4; ++r)
      for (int col = 0; col < 4; ++col) EXPECT_NEAR(back.m[r][col], m.m[r][col], 2e-5f);
  }
}

TEST(W3Transform, KeyOfMatrixWithZeroRow) {
  D3DXMATRIX m;
  D3DXMatrixScaling(&m, 2, 0, 1);
  const SW3NodeKey key = W3KeyFromMatrix(&m);
  EXPECT_EQ(key.vScale.y, 0.0f);
  // With a zero row there is no proper rotation to recover, so only the absence of NaN is
  // required.
  EXPECT_FALSE(std::isnan(key.qRotation.x) || std::isnan(key.qRotation.w));
}

TEST(W3Transform, BlendKeys) {
  SW3NodeKey a, b;
  a.vTranslation = D3DXVECTOR3(0, 0, 0);
  b.vTranslation = D3DXVECTOR3(10, -4, 2);
  a.vScale = D3DXVECTOR3(1, 1, 1);
  b.vScale = D3DXVECTOR3(3, 1, 0);
  W3QuatFromAxisAngle(&a.qRotation, 1.2f, 1, 2, 3, FALSE);
  b.qRotation = a.qRotation;
  for (float t : {0.0f, 0.3f, 1.0f}) {
    // Blending a key with itself must return the same rotation bit for bit, whatever t is.
    const SW3NodeKey same = W3BlendKeys(&a, &a, t);
    EXPECT_TRUE(same.qRotation == a.qRotation) << t;
  }
  // The negated quaternion is the same rotation. Without taking the shorter arc, the halfway blend
  // would cancel out to zero instead of giving a's rotation back.
  b.qRotation = {-a.qRotation.x, -a.qRotation.y, -a.qRotation.z, -a.qRotation.w};
  const SW3NodeKey half = W3BlendKeys(&a, &b, 0.5f);
  EXPECT_TRUE(half.qRotation == a.qRotation);
  ExpectVectorNear(half.vTranslation, 5, -2, 1, 0);
  ExpectVectorNear(half.vScale, 2, 1, 0.5f, 0);
}

}  // namespace
