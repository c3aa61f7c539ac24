// The physics library's curves.
#include "particles/physics/PhysicsCurves.h"

#include <cmath>
#include <cstdio>

#include "core/memory/MemoryControl.h"

namespace {

inline float ClampCurveT(float t) {
  if (!(t >= 0.0f)) return 0.0f;  // NaN too
  return t > 1.0f ? 1.0f : t;
}

// Node i, or (0, 0, 0) past the last one (a weight of 0 stands there).
inline const float* CurveNodeOrZero(const SPhysicsCurve& c, int i) {
  static const float kZero[3] = {0.0f, 0.0f, 0.0f};
  return i >= 0 && i < c.iCount ? c.afNodes[i] : kZero;
}

void PolylinePoint(const SPhysicsCurve& c, float t, float out[3]) {
  const int n = c.iCount;
  // The n nodes bound n - 1 segments that take equal shares of t: with 5 nodes and t = 0.6, b is
  // 2.4, so the point lies 0.4 of the way from node 2 to node 3.
  const float b = static_cast<float>(n - 1) * t;
  const int k = static_cast<int>(b);
  const float f = b - static_cast<float>(k);
  const float* p = CurveNodeOrZero(c, k);
  // At t = 1, k is the last node and f is 0; that node then stands in for the next one, which does
  // not exist.
  const float* q = k + 1 < n ? c.afNodes[k + 1] : p;
  for (int a = 0; a < 3; ++a) out[a] = p[a] + (q[a] - p[a]) * f;
}

void BezierPoint(const SPhysicsCurve& c, float t, float out[3]) {
  const int n = c.iCount;
  // The Bernstein weights C(n - 1, i) t^i (1 - t)^(n - 1 - i), taken through
  // their logarithms so that long curves neither overflow nor underflow.
  if (t <= 0.0f || t >= 1.0f || n == 1) {
    // The ends are copied directly because the logarithm of 0 is minus infinity, and its product
    // with an exponent of 0 would be NaN.
    const float* p = c.afNodes[t >= 1.0f ? n - 1 : 0];
    for (int a = 0; a < 3; ++a) out[a] = p[a];
    return;
  }
  const double lt = std::log(static_cast<double>(t));
  const double lu = std::log1p(-static_cast<double>(t));
  const double lgn = std::lgamma(static_cast<double>(n));
  double sum[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < n; ++i) {
    // lgamma(m + 1) is the logarithm of m!, so the three lgamma terms give C(n - 1, i). With 3
    // nodes and t = 0.5 the weights come to 0.25, 0.5 and 0.25.
    const double w =
        std::exp(lgn - std::lgamma(i + 1.0) - std::lgamma(static_cast<double>(n - i)) + i * lt + (n - 1 - i) * lu);
    for (int a = 0; a < 3; ++a) sum[a] += w * c.afNodes[i][a];
  }
  for (int a = 0; a < 3; ++a) out[a] = static_cast<float>(sum[a]);
}

void BSplinePoint(const SPhysicsCurve& c, float t, float out[3]) {
  const int n = c.iCount;
  const float w = 0.166666f;
  const float b = static_cast<float>(n - 3) * t;
  const float whole = std::trunc(b);
  // k is the last of the four nodes in use: 5 nodes and t = 0.75 give b = 1.5, so nodes 1 to 4
  // with u = 0.5. At t = 1, k equals n, one past the end, and CurveNodeOrZero answers for it with
  // weight 0.
  const int k = static_cast<int>(whole) + 3;
  const float u = b - whole;
  const float v = 1.0f - u;
  const float inner = 3.0f * (u * v + 1.0f);
  const float weights[4] = {v * v * v * w, (v * inner + 1.0f) * w, (u * inner + 1.0f) * w, u * u * u * w};
  for (int a = 0; a < 3; ++a) out[a] = 0.0f;
  for (int j = 0; j < 4; ++j) {
    const float* p = CurveNodeOrZero(c, k - 3 + j);
    for (int a = 0; a < 3; ++a) out[a] += p[a] * weights[j];
  }
}

}  // namespace

HPCURVE CreatePhysicsCurve(int mode) {
  auto* c = static_cast<HPCURVE>(XxxGlobalAlloc(XXX_ALLOC_ZEROFILL, sizeof(SPhysicsCurve)));
  c->iMode = mode;
  return c;
}

void AddNode(HPCURVE c, float x, float y, float z) {
  if (c == nullptr || c->iCount >= kPhysicsCurveMaxNodes) return;
  float* p = c->afNodes[c->iCount++];
  p[0] = x;
  p[1] = y;
  p[2] = z;
}

int RemovePhysicsCurveNode(HPCURVE c) {
  if (c == nullptr) return 0;
  if (c->iCount > 0) --c->iCount;
  return c->iCount;
}

int GetPhysicsCurveNodeCount(HPCURVE c) { return c != nullptr ? c->iCount : 0; }

void GetPhysicsCurvePoint(HPCURVE c, float t, float* x, float* y, float* z) {
  // A null curve leaves the outputs as they were, whereas an empty one writes zeros.
  if (c == nullptr) return;
  t = ClampCurveT(t);
  float out[3] = {0.0f, 0.0f, 0.0f};
  if (c->iCount > 0) {
    if (c->iMode == kPhysicsCurvePolyline) PolylinePoint(*c, t, out);
    if (c->iMode == kPhysicsCurveBezier) BezierPoint(*c, t, out);
    if (c->iMode == kPhysicsCurveBSpline && c->iCount > 3) BSplinePoint(*c, t, out);
  }
  if (x != nullptr) *x = out[0];
  if (y != nullptr) *y = out[1];
  if (z != nullptr) *z = out[2];
}

bool WritePhysicsCurve(HPCURVE c, const char* path, float scale) {
  if (c == nullptr || path == nullptr) return false;
  FILE* file = std::fopen(path, "w");
  if (file == nullptr) return false;
  bool written = true;
  for (int i = 0; i < c->iCount; ++i) {
    const float* p = c->afNodes[i];
    // The print stands before the && so that later nodes are still written after a failure, while
    // the result stays false.
    written = std::fprintf(file, "AddNode(hCurve, %.2ff, %.2ff, %.2ff);\n", static_cast<double>(p[0] / scale),
                           static_cast<double>(p[1] / scale), static_cast<double>(p[2] / scale)) > 0 &&
              written;
  }
  // fclose comes first, so the file is closed even after a failed write, and an error in flushing
  // the last data counts too.
  return std::fclose(file) == 0 && written;
}

void DeletePhysicsCurve(HPCURVE c) { XxxGlobalFree(c); }
