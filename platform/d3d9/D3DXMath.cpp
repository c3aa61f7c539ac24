/*
 * Implements the vector, plane and matrix arithmetic as free functions, with no state shared
 * between calls. The larger routines are built from the smaller ones: a plane from points goes
 * through cross product, normalisation and point-normal form, and yaw-pitch-roll multiplies three
 * single-axis rotations. Results that depend on several input elements are computed in a local and
 * stored at the end, which is what lets an output be the same object as an input. Determinant and
 * inverse share one double-precision cofactor routine. No pointer is checked for null, except the
 * optional determinant of the inverse.
 */
#include "platform/d3d9/D3DXMath.h"

#include <cmath>

D3DXMATRIX::D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                       float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
    : D3DMATRIX{} {
  // The arguments arrive row by row, so i / 4 is the row and i % 4 the column: m23 is values[6]
  // and lands in m[1][2].
  const float values[16] = {m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44};
  for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = values[i];
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& other) const {
  D3DXMATRIX result;
  D3DXMatrixMultiply(&result, this, &other);
  return result;
}

// Exact comparison without a tolerance: 0 and -0 count as equal, and a matrix holding a NaN is
// unequal even to itself.
bool D3DXMATRIX::operator==(const D3DXMATRIX& other) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (m[r][c] != other.m[r][c]) return false;
  return true;
}

// ---------------------------------------------------------------- vectors

float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

float D3DXVec3LengthSq(const D3DXVECTOR3* v) { return D3DXVec3Dot(v, v); }

float D3DXVec3Length(const D3DXVECTOR3* v) { return std::sqrt(D3DXVec3LengthSq(v)); }

D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  // Kept in a local because out may be a or b; writing x at once would spoil the y and z terms.
  const D3DXVECTOR3 result(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
  *out = result;
  return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
  const float length = D3DXVec3Length(v);
  // Only a length of exactly zero is caught, which includes vectors so short that their squares
  // underflow to zero. A NaN length fails this test and carries through to the result.
  if (length == 0.0f) {
    *out = D3DXVECTOR3();
    return out;
  }
  const float k = 1.0f / length;
  *out = D3DXVECTOR3(v->x * k, v->y * k, v->z * k);
  return out;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DMATRIX* m) {
  D3DXVECTOR4 result;
  // Row vector times matrix: each result component uses one column, and the implied fourth
  // component 1 adds the translation from row four.
  result.x = v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41;
  result.y = v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42;
  result.z = v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43;
  result.w = v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44;
  *out = result;
  return out;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DMATRIX* m) {
  D3DXVECTOR4 h;
  D3DXVec3Transform(&h, v, m);
  // After a perspective projection w holds the view depth, so this division makes distant points
  // move towards the centre. It is skipped for w = 0 to avoid infinities.
  if (h.w != 0.0f) {
    const float k = 1.0f / h.w;
    *out = D3DXVECTOR3(h.x * k, h.y * k, h.z * k);
  } else {
    *out = D3DXVECTOR3(h.x, h.y, h.z);
  }
  return out;
}

D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DMATRIX* m) {
  // The length is not restored, so a matrix that scales also scales the direction; callers needing
  // a unit vector normalise afterwards.
  const D3DXVECTOR3 result(v->x * m->_11 + v->y * m->_21 + v->z * m->_31,
                           v->x * m->_12 + v->y * m->_22 + v->z * m->_32,
                           v->x * m->_13 + v->y * m->_23 + v->z * m->_33);
  *out = result;
  return out;
}

// ---------------------------------------------------------------- planes

D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) {
  D3DXPLANE result;
  result.a = normal->x;
  result.b = normal->y;
  result.c = normal->z;
  // Chosen so that the point itself gives zero. Point (0, 5, 0) with normal (0, 1, 0) gives d =
  // -5, and D3DXPlaneDotCoord then returns 2 for (0, 7, 0).
  result.d = -D3DXVec3Dot(point, normal);
  *out = result;
  return out;
}

D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                               const D3DXVECTOR3* p3) {
  const D3DXVECTOR3 e1 = *p2 - *p1;
  const D3DXVECTOR3 e2 = *p3 - *p1;
  D3DXVECTOR3 normal;
  // Points (0,0,0), (1,0,0), (0,1,0) give the normal (0, 0, 1); swapping the last two flips it.
  // Points on one line give a zero cross product, which normalisation leaves zero, so the plane
  // comes out with all coefficients zero.
  D3DXVec3Cross(&normal, &e1, &e2);
  D3DXVec3Normalize(&normal, &normal);
  const D3DXVECTOR3 point = *p1;
  return D3DXPlaneFromPointNormal(out, &point, &normal);
}

D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* plane) {
  const float length = std::sqrt(plane->a * plane->a + plane->b * plane->b + plane->c * plane->c);
  D3DXPLANE result;
  // With a zero normal the result keeps its default zeros, so d is dropped too. Otherwise (0, 2,
  // 0, -6) becomes (0, 1, 0, -3), the same set of points.
  if (length != 0.0f) {
    const float k = 1.0f / length;
    result.a = plane->a * k;
    result.b = plane->b * k;
    result.c = plane->c * k;
    result.d = plane->d * k;
  }
  *out = result;
  return out;
}

// The value is a signed distance only when the plane's normal has unit length; otherwise it is
// scaled by that length, though its sign still tells the side.
float D3DXPlaneDotCoord(const D3DXPLANE* plane, const D3DXVECTOR3* v) {
  return plane->a * v->x + plane->b * v->y + plane->c * v->z + plane->d;
}

// ---------------------------------------------------------------- matrices

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
  *out = D3DXMATRIX();
  out->_11 = out->_22 = out->_33 = out->_44 = 1.0f;
  return out;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DMATRIX* a, const D3DMATRIX* b) {
  // Each element needs a whole row of a and column of b, so writing straight into out would
  // corrupt later elements when out is a or b.
  D3DXMATRIX result;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      result.m[r][c] = a->m[r][0] * b->m[0][c] + a->m[r][1] * b->m[1][c] + a->m[r][2] * b->m[2][c] +
                       a->m[r][3] * b->m[3][c];
  *out = result;
  return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DMATRIX* m) {
  D3DXMATRIX result;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) result.m[r][c] = m->m[c][r];
  *out = result;
  return out;
}

D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* out, const D3DMATRIX* a, const D3DMATRIX* b) {
  D3DXMATRIX product;
  D3DXMatrixMultiply(&product, a, b);
  return D3DXMatrixTranspose(out, &product);
}

namespace {

// The cofactor matrix of m by Laplace expansion over 2 x 2 minors of the
// upper and lower row pairs, in double precision; returns the determinant.
double Cofactors(const D3DMATRIX* m, double cof[4][4]) {
  // Widened before any multiplication, so that the differences of products below lose less
  // precision than they would in float.
  double a[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) a[r][c] = m->m[r][c];
  // Minors of rows 0-1 and of rows 2-3, for each pair of columns.
  auto minor2 = [&](int r0, int r1, int c0, int c1) { return a[r0][c0] * a[r1][c1] - a[r0][c1] * a[r1][c0]; };
  // The suffix 0 to 5 stands for the column pairs 01, 02, 03, 12, 13, 23, in the same order for s
  // (upper rows) and t (lower rows).
  const double s0 = minor2(0, 1, 0, 1), s1 = minor2(0, 1, 0, 2), s2 = minor2(0, 1, 0, 3);
  const double s3 = minor2(0, 1, 1, 2), s4 = minor2(0, 1, 1, 3), s5 = minor2(0, 1, 2, 3);
  const double t0 = minor2(2, 3, 0, 1), t1 = minor2(2, 3, 0, 2), t2 = minor2(2, 3, 0, 3);
  const double t3 = minor2(2, 3, 1, 2), t4 = minor2(2, 3, 1, 3), t5 = minor2(2, 3, 2, 3);

  // Cofactors of rows 0 and 1 combine the other upper row with the lower minors t; those of rows 2
  // and 3 combine the other lower row with s. The sign is negative where row + column is odd.
  cof[0][0] = a[1][1] * t5 - a[1][2] * t4 + a[1][3] * t3;
  cof[0][1] = -(a[1][0] * t5 - a[1][2] * t2 + a[1][3] * t1);
  cof[0][2] = a[1][0] * t4 - a[1][1] * t2 + a[1][3] * t0;
  cof[0][3] = -(a[1][0] * t3 - a[1][1] * t1 + a[1][2] * t0);
  cof[1][0] = -(a[0][1] * t5 - a[0][2] * t4 + a[0][3] * t3);
  cof[1][1] = a[0][0] * t5 - a[0][2] * t2 + a[0][3] * t1;
  cof[1][2] = -(a[0][0] * t4 - a[0][1] * t2 + a[0][3] * t0);
  cof[1][3] = a[0][0] * t3 - a[0][1] * t1 + a[0][2] * t0;
  cof[2][0] = a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3;
  cof[2][1] = -(a[3][0] * s5 - a[3][2] * s2 + a[3][3] * s1);
  cof[2][2] = a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0;
  cof[2][3] = -(a[3][0] * s3 - a[3][1] * s1 + a[3][2] * s0);
  cof[3][0] = -(a[2][1] * s5 - a[2][2] * s4 + a[2][3] * s3);
  cof[3][1] = a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1;
  cof[3][2] = -(a[2][0] * s4 - a[2][1] * s2 + a[2][3] * s0);
  cof[3][3] = a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0;
  // Expansion along row 0, reusing the cofactors just stored.
  return a[0][0] * cof[0][0] + a[0][1] * cof[0][1] + a[0][2] * cof[0][2] + a[0][3] * cof[0][3];
}

}  // namespace

float D3DXMatrixDeterminant(const D3DMATRIX* m) {
  double cof[4][4];
  return static_cast<float>(Cofactors(m, cof));
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DMATRIX* m) {
  double cof[4][4];
  const double det = Cofactors(m, cof);
  // Stored before the singularity test, so the caller gets the determinant even when null is
  // returned. The float can read 0 although the inverse succeeds: a uniform scale of 1e-16 has
  // determinant 1e-48, too small for float but not for double.
  if (determinant != nullptr) *determinant = static_cast<float>(det);
  // Only an exact zero or a non-finite value is refused; a nearly singular matrix is still
  // inverted, with large elements.
  if (det == 0.0 || !std::isfinite(det)) return nullptr;
  const double k = 1.0 / det;
  D3DXMATRIX result;
  // The inverse is the transposed cofactor matrix over the determinant.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) result.m[r][c] = static_cast<float>(cof[c][r] * k);
  *out = result;
  return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
  D3DXMatrixIdentity(out);
  out->_11 = sx;
  out->_22 = sy;
  out->_33 = sz;
  return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
  D3DXMatrixIdentity(out);
  out->_41 = x;
  out->_42 = y;
  out->_43 = z;
  return out;
}

// A positive angle turns +y towards +z: at 90 degrees (0, 1, 0) becomes (0, 0, 1), up to rounding.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
  const float s = std::sin(angle), c = std::cos(angle);
  D3DXMatrixIdentity(out);
  out->_22 = c;
  out->_23 = s;
  out->_32 = -s;
  out->_33 = c;
  return out;
}

// A positive angle turns +z towards +x, hence the minus sign at _13 where the other two rotations
// have theirs below the diagonal.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
  const float s = std::sin(angle), c = std::cos(angle);
  D3DXMatrixIdentity(out);
  out->_11 = c;
  out->_13 = -s;
  out->_31 = s;
  out->_33 = c;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
  const float s = std::sin(angle), c = std::cos(angle);
  D3DXMatrixIdentity(out);
  out->_11 = c;
  out->_12 = s;
  out->_21 = -s;
  out->_22 = c;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
  D3DXMATRIX rz, rx, ry;
  D3DXMatrixRotationZ(&rz, roll);
  D3DXMatrixRotationX(&rx, pitch);
  D3DXMatrixRotationY(&ry, yaw);
  D3DXMATRIX zx;
  // With row vectors the leftmost matrix acts first, so the order of these two products is what
  // makes roll come before pitch and yaw last.
  D3DXMatrixMultiply(&zx, &rz, &rx);
  return D3DXMatrixMultiply(out, &zx, &ry);
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar) {
  const float yScale = 1.0f / std::tan(fovY * 0.5f);
  // With near 1 and far 2, depth is 2 and _43 is -2: z = 1 gives (2 - 2) / 1 = 0 and z = 2 gives
  // (4 - 2) / 2 = 1. The two distances must differ.
  const float depth = zFar / (zFar - zNear);
  *out = D3DXMATRIX();
  out->_11 = yScale / aspect;
  out->_22 = yScale;
  out->_33 = depth;
  // Copies the view z into w for the later division; _44 stays 0 so that w is exactly z.
  out->_34 = 1.0f;
  out->_43 = -zNear * depth;
  return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* out, float left, float right, float bottom, float top,
                                             float zNear, float zFar) {
  const float depth = zFar / (zFar - zNear);
  *out = D3DXMATRIX();
  out->_11 = 2.0f * zNear / (right - left);
  out->_22 = 2.0f * zNear / (top - bottom);
  // Shifts the volume's centre onto the axis; zero when left = -right. For left 0, right 2 and
  // near 1, _11 is 1 and _31 is -1, so on the near plane x = 0 maps to -1 and x = 2 to 1.
  out->_31 = (left + right) / (left - right);
  out->_32 = (top + bottom) / (bottom - top);
  out->_33 = depth;
  out->_34 = 1.0f;
  out->_43 = -zNear * depth;
  return out;
}
