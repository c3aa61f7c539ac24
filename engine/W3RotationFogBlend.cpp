/*
 * Converts between quaternions, matrices and axis angles, interpolates rotations, and works out
 * fog constants and Direct3D blend values. The functions keep no state; what ties the conversions
 * together is the sign convention: W3QuatFromMatrix relies on differences such as _23 - _32 = 4xw
 * that W3QuatToMatrix puts in.
 */
#include "engine/W3RotationFogBlend.h"

#include <cmath>

namespace {

float* Component(D3DXQUATERNION* q, int index) {
  switch (index) {
    case 0:
      return &q->x;
    case 1:
      return &q->y;
    default:
      return &q->z;
  }
}

// acos of a value that rounding may have pushed just outside [-1, 1].
float SafeAcos(float value) {
  if (value > 1.0f) value = 1.0f;
  if (value < -1.0f) value = -1.0f;
  return std::acos(value);
}

}  // namespace

void W3QuatToMatrix(const D3DXQUATERNION* q, D3DXMATRIX* out) {
  const float x = q->x, y = q->y, z = q->z, w = q->w;
  D3DXMATRIX m;
  m._11 = 1.0f - 2.0f * (y * y + z * z);
  m._12 = 2.0f * (x * y + z * w);
  m._13 = 2.0f * (x * z - y * w);
  m._21 = 2.0f * (x * y - z * w);
  m._22 = 1.0f - 2.0f * (x * x + z * z);
  m._23 = 2.0f * (y * z + x * w);
  m._31 = 2.0f * (x * z + y * w);
  m._32 = 2.0f * (y * z - x * w);
  m._33 = 1.0f - 2.0f * (x * x + y * y);
  m._44 = 1.0f;
  *out = m;
}

void W3QuatFromMatrix(D3DXQUATERNION* out, const D3DMATRIX* m) {
  const float trace = m->_11 + m->_22 + m->_33;
  D3DXQUATERNION q;
  // For a rotation the trace is 4ww - 1, so s is 2w. The identity has trace 3: s is 2, w is 1.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f);
    const float r = 0.5f / s;
    q.w = s * 0.5f;
    q.x = (m->_23 - m->_32) * r;
    q.y = (m->_31 - m->_13) * r;
    q.z = (m->_12 - m->_21) * r;
  } else {
    // With w small, the largest diagonal element picks the component to divide by, which keeps s
    // well away from 0. A half turn about x has the diagonal 1, -1, -1: i is 0, the radicand 4, s
    // 2 and x 1.
    int i = 0;
    if (m->m[1][1] > m->m[0][0]) i = 1;
    if (m->m[2][2] > m->m[i][i]) i = 2;
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    float radicand = m->m[i][i] - (m->m[j][j] + m->m[k][k]) + 1.0f;
    if (radicand < 0.0f) radicand = 0.0f;  // not a rotation: no NaN
    const float s = std::sqrt(radicand);
    const float r = s != 0.0f ? 0.5f / s : s;
    *Component(&q, i) = s * 0.5f;
    q.w = (m->m[j][k] - m->m[k][j]) * r;
    *Component(&q, j) = (m->m[i][j] + m->m[j][i]) * r;
    *Component(&q, k) = (m->m[i][k] + m->m[k][i]) * r;
  }
  *out = q;
}

BOOL W3QuatFromAxisAngle(D3DXQUATERNION* out, float angle, float x, float y, float z, BOOL unitAxis) {
  D3DXVECTOR3 axis(x, y, z);
  if (!unitAxis) D3DXVec3Normalize(&axis, &axis);
  const float s = std::sin(angle * 0.5f);
  out->x = axis.x * s;
  out->y = axis.y * s;
  out->z = axis.z * s;
  out->w = std::cos(angle * 0.5f);
  return unitAxis;
}

void W3QuatAxisAngles(const D3DXQUATERNION* q, float* a, float* b, float* c) {
  const float xx = q->x * q->x, yy = q->y * q->y, zz = q->z * q->z;
  // The cosines are the diagonal of the matrix W3QuatToMatrix builds; a quarter turn about z gives
  // pi/2, pi/2 and 0.
  if (a != nullptr) *a = SafeAcos(1.0f - 2.0f * (yy + zz));
  if (b != nullptr) *b = SafeAcos(1.0f - 2.0f * (xx + zz));
  if (c != nullptr) *c = SafeAcos(1.0f - 2.0f * (xx + yy));
}

void W3QuatSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2, float t) {
  D3DXQUATERNION b = *q2;
  float d = q1->x * b.x + q1->y * b.y + q1->z * b.z + q1->w * b.w;
  if (d < 0.0f) {
    d = -d;
    b = {-b.x, -b.y, -b.z, -b.w};
  }
  float k1 = 1.0f - t;
  float k2 = t;
  // Keeps the sine from nearing 0 and acos from a d that rounding pushed above 1.
  if (1.0f - d > 0.000001f) {
    const float angle = std::acos(d);
    const float sine = std::sin(angle);
    k1 = std::sin((1.0f - t) * angle) / sine;
    k2 = std::sin(t * angle) / sine;
  }
  // Both inputs are copied before out is written, so out may be q1 or q2.
  const D3DXQUATERNION a = *q1;
  out->x = k1 * a.x + k2 * b.x;
  out->y = k1 * a.y + k2 * b.y;
  out->z = k1 * a.z + k2 * b.z;
  out->w = k1 * a.w + k2 * b.w;
}

void W3DistanceFogConstants(const SW3FogParams* fog, float out[2], float fogFactor) {
  // Start 100 and end 300 with factor 1 and no bias give k 0.005 and c 1.5: fog value 1 at depth
  // 100, 0 at 300.
  const float k = fog->fEnd != fog->fStart ? 1.0f / (fog->fEnd - fog->fStart) : 0.0f;
  out[0] = fog->fEnd * k + (1.0f - fogFactor) + fog->fBias;
  out[1] = k;
}

void W3HeightFogConstants(const SW3FogParams* fog, const D3DMATRIX* m, float out[2], float fogFactor) {
  // The second column's length is the scale m gives to world y. Scale 2, _42 10, start 0 and end
  // 100 make a 10 and b 60.
  const float length = std::sqrt(m->_12 * m->_12 + m->_22 * m->_22 + m->_32 * m->_32);
  const float s = length != 0.0f ? 1.0f / length : length;
  const float e = m->_42;
  const float a = s * fog->fStart + e;
  const float b = e + s * fog->fEnd;
  const float k = b != a ? 1.0f / (b - a) : 0.0f;
  out[0] = b * k + (1.0f - fogFactor) + fog->fBias;
  out[1] = k;
}

// The D3DBLEND values run on without a gap: code 4 gives 5, D3DBLEND_SRCALPHA.
int W3BlendFromIndex(int index) { return index >= 0 && index <= 12 ? index + D3DBLEND_ZERO : -1; }

int W3BlendOpFromIndex(int index) { return index >= 0 && index <= 4 ? index + D3DBLENDOP_ADD : -1; }
