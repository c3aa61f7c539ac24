/*
 * Builds world matrices from their parts and takes them apart again into row lengths, rotation
 * rows and the fourth row. Everything rests on the row-vector order of scale first, then rotation,
 * then translation, so the length of a rotation row is its scale. The splitting functions differ
 * in how they measure that length, by a bit-pattern estimate or by a true square root, and then
 * share one step that divides the rows. The functions keep no state, and the key functions carry
 * the same split over to quaternions for blending.
 */
#include "engine/camera/W3Transform.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/W3RotationFogBlend.h"

namespace {

D3DXVECTOR3 Row(const D3DMATRIX* m, int row) { return D3DXVECTOR3(m->m[row][0], m->m[row][1], m->m[row][2]); }

// Rotation rows: the first three rows divided by their lengths, fourth
// entries 0, fourth row (0, 0, 0, 1). A zero length leaves the row zero.
void RotationFromRows(const D3DMATRIX* m, const float lengths[3], D3DXMATRIX* rotation) {
  D3DXMATRIX result;
  for (int r = 0; r < 3; ++r) {
    // Dividing by a zero length would fill the row with NaN. An estimated length never gets here
    // as zero, since a zero row is estimated as tiny but positive, and 0 divided by that is still
    // 0.
    if (lengths[r] == 0.0f) continue;
    for (int c = 0; c < 3; ++c) result.m[r][c] = m->m[r][c] / lengths[r];
  }
  result._44 = 1.0f;
  *rotation = result;
}

}  // namespace

void W3MakeTransform(D3DXMATRIX* out, const D3DXVECTOR3* angles, const D3DXVECTOR3* position,
                     const D3DXVECTOR3* scale) {
  D3DXMATRIX s, ry, rx, rz;
  D3DXMatrixScaling(&s, scale->x, scale->y, scale->z);
  D3DXMatrixRotationY(&ry, angles->y * kW3DegreesToRadians);
  D3DXMatrixRotationX(&rx, angles->x * kW3DegreesToRadians);
  D3DXMatrixRotationZ(&rz, angles->z * kW3DegreesToRadians);
  *out = s * ry * rx * rz;
  // The product has no translation of its own, so writing the row directly places the object
  // without scaling or turning the position.
  out->_41 = position->x;
  out->_42 = position->y;
  out->_43 = position->z;
  out->_44 = 1.0f;
}

void W3MakeAxesTransform(D3DXMATRIX* out, const D3DXVECTOR3* forward, const D3DXVECTOR3* up,
                         const D3DXVECTOR3* scale, const D3DXVECTOR3* position) {
  D3DXVECTOR3 right;
  // The axes are not normalised here: their lengths multiply the scale, and axes that are not
  // perpendicular shorten the right row.
  D3DXVec3Cross(&right, up, forward);
  const D3DXVECTOR3 rows[3] = {right * scale->x, *up * scale->y, *forward * scale->z};
  for (int r = 0; r < 3; ++r) {
    out->m[r][0] = rows[r].x;
    out->m[r][1] = rows[r].y;
    out->m[r][2] = rows[r].z;
  }
  out->_41 = position->x;
  out->_42 = position->y;
  out->_43 = position->z;
  out->_44 = 1.0f;
}

float W3EstimateRowLength(float squaredLength) {
  // A signed integer is needed because inputs below 1.0 give a negative difference. For 9.0 the
  // bits 0x41100000 become 0x40480000, which is 3.125 instead of 3.
  std::int32_t bits;
  std::memcpy(&bits, &squaredLength, sizeof bits);
  // The exponent is halved around the bias of 1.0; the shift keeps the sign.
  const std::int32_t estimate = ((bits - 0x3F800000) >> 1) + 0x3F800000;
  float length;
  std::memcpy(&length, &estimate, sizeof length);
  return length;
}

void W3SplitTransform(const D3DMATRIX* m, D3DXVECTOR3* scale, D3DXMATRIX* rotation, D3DXVECTOR3* translation) {
  W3SplitTransformOptional(m, scale, rotation, translation);
}

void W3SplitTransformOptional(const D3DMATRIX* m, D3DXVECTOR3* scale, D3DXMATRIX* rotation,
                              D3DXVECTOR3* translation) {
  float lengths[3];
  for (int r = 0; r < 3; ++r) {
    const D3DXVECTOR3 row = Row(m, r);
    const float squared = row.x * row.x + row.y * row.y + row.z * row.z;
    lengths[r] = scale != nullptr ? W3EstimateRowLength(squared) : std::sqrt(squared);
  }
  if (scale != nullptr) *scale = D3DXVECTOR3(lengths[0], lengths[1], lengths[2]);
  if (rotation != nullptr) RotationFromRows(m, lengths, rotation);
  // The fourth row is read after the rotation has been written, so rotation must not point to m
  // when the translation is wanted too.
  if (translation != nullptr) *translation = Row(m, 3);
}

void W3DecomposeMatrix(const D3DMATRIX* m, D3DXVECTOR3* scale, D3DXMATRIX* rotation, D3DXVECTOR3* translation) {
  float lengths[3];
  for (int r = 0; r < 3; ++r) {
    const D3DXVECTOR3 row = Row(m, r);
    lengths[r] = D3DXVec3Length(&row);
  }
  if (scale != nullptr) *scale = D3DXVECTOR3(lengths[0], lengths[1], lengths[2]);
  if (rotation != nullptr) RotationFromRows(m, lengths, rotation);
  if (translation != nullptr) *translation = Row(m, 3);
}

void W3DecomposeMatrix(const D3DMATRIX* m, D3DXVECTOR3* scale, D3DXQUATERNION* rotation, D3DXVECTOR3* translation) {
  D3DXMATRIX matrix;
  // The local matrix lets the scale and translation come out even when no quaternion is wanted.
  W3DecomposeMatrix(m, scale, &matrix, translation);
  if (rotation != nullptr) W3QuatFromMatrix(rotation, &matrix);
}

SW3NodeKey W3KeyFromMatrix(const D3DMATRIX* m) {
  SW3NodeKey key;
  float lengths[3];
  for (int r = 0; r < 3; ++r) {
    const D3DXVECTOR3 row = Row(m, r);
    lengths[r] = D3DXVec3Length(&row);
  }
  key.vScale = D3DXVECTOR3(lengths[0], lengths[1], lengths[2]);
  D3DXMATRIX rotation;
  RotationFromRows(m, lengths, &rotation);
  W3QuatFromMatrix(&key.qRotation, &rotation);
  key.vTranslation = Row(m, 3);
  return key;
}

D3DXMATRIX W3MatrixFromKey(const SW3NodeKey* key) {
  D3DXMATRIX m;
  W3QuatToMatrix(&key->qRotation, &m);
  const float scales[3] = {key->vScale.x, key->vScale.y, key->vScale.z};
  // Scaling whole rows undoes the division in W3KeyFromMatrix and matches the scale-first order of
  // W3MakeTransform.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m.m[r][c] *= scales[r];
  m._41 = key->vTranslation.x;
  m._42 = key->vTranslation.y;
  m._43 = key->vTranslation.z;
  m._44 = 1.0f;
  return m;
}

SW3NodeKey W3BlendKeys(const SW3NodeKey* a, const SW3NodeKey* b, float t) {
  SW3NodeKey key;
  // t is not clamped here, so values outside 0 to 1 extrapolate translation and scale.
  key.vTranslation = a->vTranslation + (b->vTranslation - a->vTranslation) * t;
  key.vScale = a->vScale + (b->vScale - a->vScale) * t;
  W3QuatSlerp(&key.qRotation, &a->qRotation, &b->qRotation, t);
  return key;
}
