// The physics library's curves: polylines, Bezier curves and uniform cubic
// B-splines through up to 4096 nodes.
#pragma once

#include "platform/win32/Win32Types.h"

inline constexpr int kPhysicsCurveMaxNodes = 4096;

inline constexpr int kPhysicsCurvePolyline = 0;
inline constexpr int kPhysicsCurveBezier = 1;
inline constexpr int kPhysicsCurveBSpline = 2;

struct SPhysicsCurve {
  int iCount;
  int iMode;
  float afNodes[kPhysicsCurveMaxNodes][3];
};
using HPCURVE = SPhysicsCurve*;

// A curve without nodes. Throws CXxxException 0x80048008 when no memory is
// left.
HPCURVE CreatePhysicsCurve(int mode);
// Appends a node; a full curve (4096 nodes) takes no more.
void AddNode(HPCURVE curve, float x, float y, float z);
// Drops the last node when there is one; answers the count afterwards.
int RemovePhysicsCurveNode(HPCURVE curve);
int GetPhysicsCurveNodeCount(HPCURVE curve);
// The point at t, clamped to 0..1; (0, 0, 0) for a curve that cannot give
// one (no nodes; a B-spline of 3 nodes or fewer; an unknown mode).
void GetPhysicsCurvePoint(HPCURVE curve, float t, float* x, float* y, float* z);
// Writes one line "AddNode(hCurve, x, y, z);" per node, each coordinate
// divided by scale with two decimals and the letter f, to the file at path
// (created or emptied). False when the file cannot be written.
bool WritePhysicsCurve(HPCURVE curve, const char* path, float scale);
void DeletePhysicsCurve(HPCURVE curve);
