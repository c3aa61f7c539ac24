/*
 * Checks the matrix, vector and plane routines of D3DXMath.h against hand-worked numbers and
 * against identities that must hold for random input. Points are row vectors on the left of a
 * matrix, so a product reads in the order its transforms apply, and translation sits in the fourth
 * row. Two helpers compare results element by element within a tolerance, and RandomTransform
 * feeds the inverse test. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/d3d9/D3DXMath.h"

namespace {

constexpr float kPi = 3.14159265f;

void ExpectMatrixNear(const D3DMATRIX& a, const D3DMATRIX& b, float tolerance) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "element " << r + 1 << "," << c + 1;
}

void ExpectVectorNear(const D3DXVECTOR3& v, float x, float y, float z, float tolerance = 1e-5f) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

// A random well-conditioned world matrix: scale, rotation, translation.
D3DXMATRIX RandomTransform(std::mt19937& rng) {
  std::uniform_real_distribution<float> angle(-kPi, kPi);
  // The lower bound keeps the matrix invertible: its determinant lies between 0.5 cubed, 0.125,
  // and 2 cubed, 8.
  std::uniform_real_distribution<float> scale(0.5f, 2.0f);
  std::uniform_real_distribution<float> offset(-10.0f, 10.0f);
  D3DXMATRIX s, r, t;
  // C++ leaves the order of these rng calls open, so compilers may hand the drawn values to
  // different axes; callers can rely on the ranges, not on particular matrices.
  D3DXMatrixScaling(&s, scale(rng), scale(rng), scale(rng));
  D3DXMatrixRotationYawPitchRoll(&r, angle(rng), angle(rng), angle(rng));
  D3DXMatrixTranslation(&t, offset(rng), offset(rng), offset(rng));
  return s * r * t;
}

TEST(D3DXMath, InverseTimesMatrixIsIdentity) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> any(-3.0f, 3.0f);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  for (int i = 0; i < 200; ++i) {
    D3DXMATRIX m = RandomTransform(rng);
    // Odd rounds overwrite all sixteen elements, with off-diagonal values from -3 to 3 and
    // diagonal ones from 5 to 11, so the inverse cannot assume a last column of 0, 0, 0, 1.
    if (i % 2 == 1) {
      // A general matrix with a projective column, kept well away from singular.
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = any(rng) + (r == c ? 8.0f : 0.0f);
    }
    D3DXMATRIX inverse;
    float determinant = 0.0f;
    ASSERT_EQ(D3DXMatrixInverse(&inverse, &determinant, &m), &inverse);
    EXPECT_NE(determinant, 0.0f);
    ExpectMatrixNear(m * inverse, identity, 1e-5f);
    ExpectMatrixNear(inverse * m, identity, 1e-5f);
  }
}

TEST(D3DXMath, InverseOfSingularMatrixIsNullAndLeavesOutput) {
  D3DXMATRIX m(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 1, 0);  // row 2 = 2 x row 1
  D3DXMATRIX out(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
  const D3DXMATRIX before = out;
  // Starts nonzero so that the check for 0 proves the determinant was written even though the call
  // returned null.
  float determinant = 5.0f;
  EXPECT_EQ(D3DXMatrixInverse(&out, &determinant, &m), nullptr);
  EXPECT_EQ(determinant, 0.0f);
  EXPECT_TRUE(out == before);
  const D3DXMATRIX zero;
  EXPECT_EQ(D3DXMatrixInverse(&out, nullptr, &zero), nullptr);
}

TEST(D3DXMath, KnownInverseAndDeterminant) {
  D3DXMATRIX m;
  D3DXMatrixScaling(&m, 2.0f, 4.0f, 0.5f);
  // With row vectors x' = 2x + 6, so the inverse is x = 0.5x' - 3, which puts -3 in _41. The
  // determinant is 2 * 4 * 0.5 = 4.
  m._41 = 6.0f;
  D3DXMATRIX inverse;
  float determinant = 0.0f;
  ASSERT_NE(D3DXMatrixInverse(&inverse, &determinant, &m), nullptr);
  EXPECT_FLOAT_EQ(determinant, 4.0f);
  EXPECT_FLOAT_EQ(inverse._11, 0.5f);
  EXPECT_FLOAT_EQ(inverse._22, 0.25f);
  EXPECT_FLOAT_EQ(inverse._33, 2.0f);
  EXPECT_FLOAT_EQ(inverse._41, -3.0f);
}

TEST(D3DXMath, MultiplyIsRowTimesColumnAndTransposeVariants) {
  const D3DXMATRIX a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  D3DXMATRIX b;
  D3DXMatrixTranslation(&b, 10.0f, 20.0f, 30.0f);
  D3DXMATRIX product;
  D3DXMatrixMultiply(&product, &a, &b);
  // Row 1 of a is (1, 2, 3, 4): its w of 4 picks up 4 x the translation.
  EXPECT_EQ(product._11, 41.0f);
  EXPECT_EQ(product._12, 82.0f);
  EXPECT_EQ(product._13, 123.0f);
  EXPECT_EQ(product._14, 4.0f);
  D3DXMATRIX transposed;
  D3DXMatrixTranspose(&transposed, &a);
  EXPECT_EQ(transposed._12, 5.0f);
  EXPECT_EQ(transposed._41, 4.0f);
  D3DXMATRIX both;
  // This yields the transpose of a * b, so _21 here is product._12, 82.
  D3DXMatrixMultiplyTranspose(&both, &a, &b);
  EXPECT_EQ(both._21, 82.0f);
  EXPECT_EQ(both._41, 4.0f);
  // The output may alias an input.
  D3DXMATRIX aliased = a;
  D3DXMatrixMultiply(&aliased, &aliased, &b);
  EXPECT_TRUE(aliased == product);
}

TEST(D3DXMath, RotationsTurnAxesLeftHanded) {
  const float quarter = kPi / 2.0f;
  const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  D3DXMATRIX r;
  D3DXVECTOR3 v;
  D3DXMatrixRotationX(&r, quarter);
  ExpectVectorNear(*D3DXVec3TransformNormal(&v, &y, &r), 0, 0, 1);
  D3DXMatrixRotationY(&r, quarter);
  ExpectVectorNear(*D3DXVec3TransformNormal(&v, &z, &r), 1, 0, 0);
  D3DXMatrixRotationZ(&r, quarter);
  ExpectVectorNear(*D3DXVec3TransformNormal(&v, &x, &r), 0, 1, 0);
}

TEST(D3DXMath, YawPitchRollIsRollThenPitchThenYaw) {
  // Each row holds yaw, pitch and roll, which belong to Y, X and Z in that order; the last two
  // rows isolate yaw and roll.
  const float angles[][3] = {{0.3f, -1.1f, 2.0f}, {-2.5f, 0.7f, -0.2f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 3.0f}};
  for (const auto& a : angles) {
    D3DXMATRIX rz, rx, ry, combined;
    D3DXMatrixRotationZ(&rz, a[2]);
    D3DXMatrixRotationX(&rx, a[1]);
    D3DXMatrixRotationY(&ry, a[0]);
    D3DXMatrixRotationYawPitchRoll(&combined, a[0], a[1], a[2]);
    ExpectMatrixNear(combined, rz * rx * ry, 1e-6f);
  }
}

TEST(D3DXMath, TransformCoordDividesByWAndNormalIgnoresTranslation) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, 1.0f, 2.0f, 3.0f);
  m._44 = 2.0f;
  m._14 = 1.0f;  // w = x + 2
  const D3DXVECTOR3 p(2.0f, 4.0f, 6.0f);
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &p, &m);
  ExpectVectorNear(out, 0.75f, 1.5f, 2.25f);  // (3, 6, 9) / 4
  D3DXVECTOR4 h;
  D3DXVec3Transform(&h, &p, &m);
  EXPECT_FLOAT_EQ(h.w, 4.0f);
  // Only the upper 3x3 part counts here, and that is the identity, so p comes back unchanged, with
  // no division by w.
  D3DXVec3TransformNormal(&out, &p, &m);
  ExpectVectorNear(out, 2.0f, 4.0f, 6.0f);
}

TEST(D3DXMath, PerspectiveFovLHMapsNearAndFarToZeroAndOne) {
  D3DXMATRIX p;
  // A right-angle field of view gives _22 = cot(45 degrees) = 1, and the aspect ratio of 2 halves
  // that for _11. With _34 = 1 and _44 = 0, w becomes the view depth.
  D3DXMatrixPerspectiveFovLH(&p, kPi / 2.0f, 2.0f, 1.0f, 101.0f);
  EXPECT_NEAR(p._11, 0.5f, 1e-6f);
  EXPECT_NEAR(p._22, 1.0f, 1e-6f);
  EXPECT_EQ(p._34, 1.0f);
  EXPECT_EQ(p._44, 0.0f);
  D3DXVECTOR3 out;
  const D3DXVECTOR3 nearPoint(0, 0, 1), farPoint(0, 0, 101), edge(0, 50, 50);
  EXPECT_NEAR(D3DXVec3TransformCoord(&out, &nearPoint, &p)->z, 0.0f, 1e-6f);
  EXPECT_NEAR(D3DXVec3TransformCoord(&out, &farPoint, &p)->z, 1.0f, 1e-6f);
  EXPECT_NEAR(D3DXVec3TransformCoord(&out, &edge, &p)->y, 1.0f, 1e-6f);  // 45 degrees up: top edge
}

TEST(D3DXMath, PerspectiveOffCenterLHMapsTheNearRectangleToTheUnitSquare) {
  D3DXMATRIX p;
  // Width 4 and height 2 at near distance 1 give _11 = 2/4 and _22 = 2/2. The window is off
  // centre, so _31 = -(-1 + 3)/4 = -0.5 and _32 = -(-2 + 0)/2 = 1 shift x and y in proportion to
  // depth.
  D3DXMatrixPerspectiveOffCenterLH(&p, -1.0f, 3.0f, -2.0f, 0.0f, 1.0f, 11.0f);
  EXPECT_FLOAT_EQ(p._11, 0.5f);
  EXPECT_FLOAT_EQ(p._22, 1.0f);
  EXPECT_FLOAT_EQ(p._31, -0.5f);
  EXPECT_FLOAT_EQ(p._32, 1.0f);
  D3DXVECTOR3 out;
  // The near rectangle's corners reach the corners of the unit square, depth 0.
  const D3DXVECTOR3 lowLeft(-1, -2, 1), highRight(3, 0, 1), farCorner(33, 0, 11);
  ExpectVectorNear(*D3DXVec3TransformCoord(&out, &lowLeft, &p), -1, -1, 0);
  ExpectVectorNear(*D3DXVec3TransformCoord(&out, &highRight, &p), 1, 1, 0);
  ExpectVectorNear(*D3DXVec3TransformCoord(&out, &farCorner, &p), 1, 1, 1);
}

TEST(D3DXMath, VectorRoutines) {
  const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
  D3DXVECTOR3 out;
  ExpectVectorNear(*D3DXVec3Cross(&out, &x, &y), 0, 0, 1);
  const D3DXVECTOR3 v(3, 0, 4);
  EXPECT_FLOAT_EQ(D3DXVec3Length(&v), 5.0f);
  ExpectVectorNear(*D3DXVec3Normalize(&out, &v), 0.6f, 0.0f, 0.8f);
  const D3DXVECTOR3 zero;
  // The sevens show that a zero vector is written out as zero, not left alone or divided by its
  // length.
  out = D3DXVECTOR3(7, 7, 7);
  D3DXVec3Normalize(&out, &zero);
  EXPECT_TRUE(out == zero);
}

TEST(D3DXMath, PlaneFromPointsFollowsWinding) {
  const D3DXVECTOR3 a(0, 2, 0), b(0, 2, 1), c(1, 2, 0);
  D3DXPLANE plane;
  // The normal is (b - a) x (c - a) = (0, 0, 1) x (1, 0, 0) = (0, 1, 0), and d = -2 puts a on the
  // plane. Swapping the last two points turns the normal and d around.
  D3DXPlaneFromPoints(&plane, &a, &b, &c);
  EXPECT_FLOAT_EQ(plane.a, 0.0f);
  EXPECT_FLOAT_EQ(plane.b, 1.0f);
  EXPECT_FLOAT_EQ(plane.c, 0.0f);
  EXPECT_FLOAT_EQ(plane.d, -2.0f);
  D3DXPlaneFromPoints(&plane, &a, &c, &b);
  EXPECT_FLOAT_EQ(plane.b, -1.0f);
  EXPECT_FLOAT_EQ(plane.d, 2.0f);
  const D3DXVECTOR3 above(5, 7, -3);
  EXPECT_FLOAT_EQ(D3DXPlaneDotCoord(&plane, &above), -5.0f);
}

TEST(D3DXMath, PlaneNormalizeScalesD) {
  const D3DXPLANE plane{0.0f, 0.0f, 4.0f, 8.0f};
  D3DXPLANE out;
  D3DXPlaneNormalize(&out, &plane);
  EXPECT_FLOAT_EQ(out.c, 1.0f);
  EXPECT_FLOAT_EQ(out.d, 2.0f);
  // A plane without a normal has no length to divide by; d must come out as 0, not infinite.
  const D3DXPLANE flat{0.0f, 0.0f, 0.0f, 3.0f};
  D3DXPlaneNormalize(&out, &flat);
  EXPECT_EQ(out.d, 0.0f);
}

}  // namespace
