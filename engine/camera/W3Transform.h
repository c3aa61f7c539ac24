// Small matrix routines shared by the engine and its users: world matrices
// from angles, position and scale or from a forward and an up axis, the split
// of a matrix into scale, rotation and translation, and the decomposed node
// key of animations. Matrices are row-vector (translation in the fourth row);
// angles in degrees turn into radians with the factor 0.017453292.
#pragma once

#include "platform/d3d9/D3DXMath.h"

inline constexpr float kW3DegreesToRadians = 0.017453292f;
inline constexpr float kW3RadiansToDegrees = 57.29578f;

// One node of an animation: translation, scale and rotation.
struct SW3NodeKey {
  D3DXVECTOR3 vTranslation;
  D3DXVECTOR3 vScale;
  D3DXQUATERNION qRotation;
};

// out = scaling x rotation about y x about x x about z, with position as the
// fourth row. Angles in degrees.
void W3MakeTransform(D3DXMATRIX* out, const D3DXVECTOR3* angles, const D3DXVECTOR3* position,
                     const D3DXVECTOR3* scale);
// Rows (up x forward) sx, up sy, forward sz and (position, 1). Only the first
// three entries of rows 1 to 3 are written.
void W3MakeAxesTransform(D3DXMATRIX* out, const D3DXVECTOR3* forward, const D3DXVECTOR3* up,
                         const D3DXVECTOR3* scale, const D3DXVECTOR3* position);

// The length of a row from its squared length by the bit-pattern estimate:
// exact for powers of 4, a few per cent off otherwise.
float W3EstimateRowLength(float squaredLength);

// Splits m into the estimated row lengths, the rotation (rows divided by
// them) and the translation.
void W3SplitTransform(const D3DMATRIX* m, D3DXVECTOR3* scale, D3DXMATRIX* rotation, D3DXVECTOR3* translation);
// The same with every output optional; without a scale output the rotation
// rows are normalised exactly.
void W3SplitTransformOptional(const D3DMATRIX* m, D3DXVECTOR3* scale, D3DXMATRIX* rotation,
                              D3DXVECTOR3* translation);

// m split exactly: scale = the lengths of the first three rows, rotation =
// those rows divided by their lengths (a zero row stays zero), translation =
// the fourth row. Every output is optional.
void W3DecomposeMatrix(const D3DMATRIX* m, D3DXVECTOR3* scale, D3DXMATRIX* rotation, D3DXVECTOR3* translation);
// The same with the rotation as a quaternion.
void W3DecomposeMatrix(const D3DMATRIX* m, D3DXVECTOR3* scale, D3DXQUATERNION* rotation, D3DXVECTOR3* translation);

SW3NodeKey W3KeyFromMatrix(const D3DMATRIX* m);
D3DXMATRIX W3MatrixFromKey(const SW3NodeKey* key);
// Translation and scale blended linearly, rotation spherically on the
// shorter arc; the result is not renormalised.
SW3NodeKey W3BlendKeys(const SW3NodeKey* a, const SW3NodeKey* b, float t);
