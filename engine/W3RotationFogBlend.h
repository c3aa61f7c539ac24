// Quaternion helpers shared by the animation code and the camera, the two
// constants of the engine's fog vertex shaders, and the mapping of the blend
// codes stored in materials to Direct3D blend values.
//
// Quaternions are (x, y, z, w) with w the scalar part; matrices are row-major
// in the row-vector convention, so (i, j) below is m[i - 1][j - 1].
#pragma once

#include "engine/W3FogParams.h"
#include "platform/d3d9/D3DXMath.h"

// The rotation matrix of a unit quaternion; the fourth row and column are
// (0, 0, 0, 1).
void W3QuatToMatrix(const D3DXQUATERNION* q, D3DXMATRIX* out);
// The quaternion of the rotation in the upper 3 x 3 of m.
void W3QuatFromMatrix(D3DXQUATERNION* out, const D3DMATRIX* m);
// The rotation by angle (radians) about the axis (x, y, z); unless unitAxis
// is set the axis is normalised first (a zero axis stays zero). Returns
// unitAxis.
BOOL W3QuatFromAxisAngle(D3DXQUATERNION* out, float angle, float x, float y, float z, BOOL unitAxis);
// The angles (radians) that the rotated x, y and z axes make with the
// unrotated ones; each output may be null.
void W3QuatAxisAngles(const D3DXQUATERNION* q, float* a, float* b, float* c);
// Spherical interpolation on the shorter arc, linear for nearly equal
// rotations; the result is not normalised.
void W3QuatSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2, float t);

// The fog constants (c, k) of the distance-fog shader, whose fog value is
// c - depth x k; fogFactor scales how far the fog goes.
void W3DistanceFogConstants(const SW3FogParams* fog, float out[2], float fogFactor);
// The fog constants of the height-fog shader for the world matrix m.
void W3HeightFogConstants(const SW3FogParams* fog, const D3DMATRIX* m, float out[2], float fogFactor);

// Blend code 0 to 12 of a material: the D3DBLEND value 1 to 13; -1 for any
// other code.
int W3BlendFromIndex(int index);
// Blend operation code 0 to 4: D3DBLENDOP_ADD to D3DBLENDOP_MAX; -1 for any
// other code.
int W3BlendOpFromIndex(int index);
