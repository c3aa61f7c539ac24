/*
 * Builds a keyed path one point at a time, samples it as frame matrices and draws it for
 * debugging. Reserve allocates the point array and Push fills it in order, correcting the previous
 * point's direction when a new segment arrives. Sample and Draw read the stored directions and
 * turn them into axes through W3MakeFrameMatrix. Sample searches forward from the start and stops
 * at the first key that is large enough, so points need to be pushed with keys rising in unsigned
 * order.
 */
#include "engine/device/W3LineStrip.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "core/memory/MemoryControl.h"
#include "core/errors/XxxException.h"
#include "engine/device/W3Device.h"

namespace {

constexpr float kAxisLength = 0.5f;
constexpr float kLabelLift = 1.0f;
constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;
constexpr D3DCOLOR kRightColour = 0xFFFF0000u;
constexpr D3DCOLOR kUpColour = 0xFF00FF00u;
constexpr D3DCOLOR kDirectionColour = 0xFF0000FFu;

D3DXVECTOR3 Normalised(const D3DXVECTOR3& v) {
  D3DXVECTOR3 out;
  D3DXVec3Normalize(&out, &v);
  return out;
}

SW3LineVertex Vertex(const D3DXVECTOR3& p, D3DCOLOR colour) { return SW3LineVertex{p.x, p.y, p.z, colour}; }

D3DXVECTOR3 Row(const D3DXMATRIX& m, int row) { return D3DXVECTOR3(m.m[row][0], m.m[row][1], m.m[row][2]); }

// A projected coordinate as a pixel; false when it lies outside what a
// pixel position can hold.
bool ToPixel(float value, INT* pixel) {
  // The negated test also rejects NaN, for which both comparisons are false. The bounds lie inside
  // the range of an INT; converting a float beyond that range is undefined.
  if (!(value > -1.0e9f && value < 1.0e9f)) return false;
  *pixel = static_cast<INT>(value);
  return true;
}

}  // namespace

void W3MakeFrameMatrix(const D3DXVECTOR3* position, const D3DXVECTOR3* direction, D3DXMATRIX* out) {
  const D3DXVECTOR3 d = *direction;
  // (0, 1, 0) x d written out. For d = (0, 0, 1), right is (1, 0, 0) and up becomes (0, 1, 0). Up
  // is not normalised: with d and right perpendicular and of unit length, their cross product
  // already has length 1.
  const D3DXVECTOR3 right = Normalised(D3DXVECTOR3(d.z, 0.0f, -d.x));
  D3DXVECTOR3 up;
  D3DXVec3Cross(&up, &d, &right);
  *out = D3DXMATRIX(right.x, right.y, right.z, 0.0f, up.x, up.y, up.z, 0.0f, d.x, d.y, d.z, 0.0f, position->x,
                    position->y, position->z, 1.0f);
}

void CW3LineStrip::Reserve(UINT n) {
  Clear();
  if (n == 0) return;
  // Keeps the byte count from overflowing the DWORD that XxxAlloc takes. A throw here or in
  // XxxAlloc leaves the empty state that Clear has just set.
  if (n > std::numeric_limits<DWORD>::max() / sizeof(SW3PathPoint)) throw CXxxException(XXX_E_OUTOFMEMORY);
  m_pPoints = static_cast<SW3PathPoint*>(
      XxxAlloc(static_cast<DWORD>(n * sizeof(SW3PathPoint)), 0, __FILE__, __LINE__, nullptr, nullptr));
  m_nCapacity = n;
  m_nCount = 0;
}

INT CW3LineStrip::Push(INT key, const D3DXVECTOR3& position) {
  if (m_nCount >= m_nCapacity) return -1;
  SW3PathPoint& point = m_pPoints[m_nCount];
  point.nKey = key;
  point.vPosition = position;
  point.vDirection = D3DXVECTOR3();
  if (m_nCount > 0) {
    SW3PathPoint& previous = m_pPoints[m_nCount - 1];
    point.vDirection = Normalised(position - previous.vPosition);
    // The previous point held the direction of its incoming segment; adding the outgoing one and
    // normalising gives the bisector. For points (0,0,0), (1,0,0), (1,0,1) the middle one goes
    // from (1,0,0) to about (0.71,0,0.71). The newest point keeps its incoming direction until
    // another follows.
    previous.vDirection = Normalised(previous.vDirection + point.vDirection);
  }
  return static_cast<INT>(m_nCount++);
}

UINT CW3LineStrip::Pop() {
  if (m_nCount > 0) --m_nCount;
  return m_nCount;
}

void CW3LineStrip::Clear() {
  XxxFree(m_pPoints);
  m_pPoints = nullptr;
  m_nCapacity = 0;
  m_nCount = 0;
}

void CW3LineStrip::Sample(INT key, D3DXMATRIX* out) const {
  if (m_nCount == 0) {
    D3DXMatrixIdentity(out);
    return;
  }
  const SW3PathPoint* point = &m_pPoints[0];
  if (key != 0) {
    // Starting at 1 keeps i - 1 valid for the interpolation below. With a single point the loop
    // ends at once and that point is used.
    UINT i = 1;
    while (i < m_nCount && static_cast<DWORD>(m_pPoints[i].nKey) < static_cast<DWORD>(key)) ++i;
    if (i >= m_nCount) {
      point = &m_pPoints[m_nCount - 1];
    } else if (m_pPoints[i].nKey == key) {
      point = &m_pPoints[i];
    } else {
      const SW3PathPoint& a = m_pPoints[i - 1];
      const SW3PathPoint& b = m_pPoints[i];
      // Widened so that the difference of two far apart keys cannot overflow an INT. With keys 100
      // and 200 around key 150, span is 100 and t is 0.5. Span is 0 when the first two points
      // share a key above the one asked for; t = 0 then picks the first point.
      const long long span = static_cast<long long>(b.nKey) - a.nKey;
      const float t = span == 0 ? 0.0f : static_cast<float>(static_cast<long long>(key) - a.nKey) / static_cast<float>(span);
      const D3DXVECTOR3 position = a.vPosition + (b.vPosition - a.vPosition) * t;
      const D3DXVECTOR3 direction = Normalised(a.vDirection + (b.vDirection - a.vDirection) * t);
      W3MakeFrameMatrix(&position, &direction, out);
      return;
    }
  }
  W3MakeFrameMatrix(&point->vPosition, &point->vDirection, out);
}

void CW3LineStrip::Draw(CW3Device* device) const {
  if (device == nullptr || m_nCount < 2) return;
  // Sized for the axes, six vertices a point; the strip drawn first borrows the leading m_nCount
  // entries. Reuse is possible because DrawPrimitiveUP has consumed the data when it returns.
  std::vector<SW3LineVertex> vertices(static_cast<std::size_t>(m_nCount) * 6);
  device->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  device->SetTexture(0, nullptr, 0);
  device->SetFvfNoShader(W3_LINE_FVF);
  device->CommitRenderStates();
  for (UINT i = 0; i < m_nCount; ++i) vertices[i] = Vertex(m_pPoints[i].vPosition, kWhite);
  device->DrawPrimitiveUP(D3DPT_LINESTRIP, m_nCount - 1, vertices.data(), sizeof(SW3LineVertex));

  for (UINT i = 0; i < m_nCount; ++i) {
    D3DXMATRIX frame;
    W3MakeFrameMatrix(&m_pPoints[i].vPosition, &m_pPoints[i].vDirection, &frame);
    const D3DXVECTOR3& p = m_pPoints[i].vPosition;
    SW3LineVertex* v = &vertices[static_cast<std::size_t>(i) * 6];
    v[0] = Vertex(p, kRightColour);
    v[1] = Vertex(p + Row(frame, 0) * kAxisLength, kRightColour);
    v[2] = Vertex(p, kUpColour);
    v[3] = Vertex(p + Row(frame, 1) * kAxisLength, kUpColour);
    v[4] = Vertex(p, kDirectionColour);
    v[5] = Vertex(p + Row(frame, 2) * kAxisLength, kDirectionColour);
  }
  device->DrawPrimitiveUP(D3DPT_LINELIST, m_nCount * 3, vertices.data(), sizeof(SW3LineVertex));

  CW3DebugFont* font = nullptr;
  if (XxxSucceeded(device->GetDebugFont(&font)) && font != nullptr) {
    D3DXMATRIX view, projection;
    device->GetTransformCached(D3DTS_VIEW, &view);
    device->GetTransformCached(D3DTS_PROJECTION, &projection);
    const D3DVIEWPORT9& vp = device->GetD3DViewport();
    const float halfWidth = static_cast<float>(vp.Width) / 2.0f;
    const float halfHeight = static_cast<float>(vp.Height) / 2.0f;
    // Maps clip space to pixels with y pointing down. For an 800 x 600 viewport at the origin, (0,
    // 0) becomes (400, 300) and (-1, 1) becomes (0, 0), once the caller has divided by w.
    const D3DXMATRIX viewport(halfWidth, 0.0f, 0.0f, 0.0f, 0.0f, -halfHeight, 0.0f, 0.0f, 0.0f, 0.0f,
                              vp.MaxZ - vp.MinZ, 0.0f, static_cast<float>(vp.X) + halfWidth,
                              static_cast<float>(vp.Y) + halfHeight, vp.MinZ, 1.0f);
    D3DXMATRIX screen;
    D3DXMatrixMultiply(&screen, &view, &projection);
    D3DXMatrixMultiply(&screen, &screen, &viewport);
    for (UINT i = 0; i < m_nCount; ++i) {
      const D3DXVECTOR3 lifted = m_pPoints[i].vPosition + D3DXVECTOR3(0.0f, kLabelLift, 0.0f);
      D3DXVECTOR4 h;
      D3DXVec3Transform(&h, &lifted, &screen);
      // A point at or behind the eye has no place on the screen.
      INT x = 0, y = 0;
      if (!(h.w > 0.0f) || !ToPixel(h.x / h.w, &x) || !ToPixel(h.y / h.w, &y)) continue;
      char label[16];
      std::snprintf(label, sizeof(label), "%d", m_pPoints[i].nKey);
      device->DrawDebugText(font, 0, x, y, label, kWhite, 0, 0, nullptr);
    }
  }
  device->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
}
