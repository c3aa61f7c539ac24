/*
 * Finds the map cells the camera sees, as one span of columns per map row. ComputeVisibleArea
 * copies the camera's basis and slopes into the area, casts the viewport's corner rays onto the
 * lowest and highest ground, and has CConvexClipper cut each footprint to the map. The bounding
 * rectangle of the footprints limits the search; IsPointInView then tests cell centres inside it
 * to trim the rows. The basis and slopes must therefore be set before the first row is tested.
 * GetCellList hands the finished spans to readers.
 */
#include "world/map/VisibleArea.h"

#include <cmath>

#include "core/system/FloatRounding.h"
#include "engine/camera/W3Camera.h"
#include "world/map/Map.h"

namespace {

constexpr float kVisibleDegToRad = 3.14159265358979f / 180.0f;
// Side angles never drop below this many degrees; the wide ones are widened
// by this much beyond the camera's own widening.
constexpr float kVisibleMinSideAngle = 10.0f;
constexpr float kVisibleWideExtra = 3.0f;

inline float VisDot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float SideAngle(float angle) { return angle < kVisibleMinSideAngle ? kVisibleMinSideAngle : angle; }

// Angles are in degrees. Left and bottom come out negative, so that depth times slope gives the
// lower limit on each axis. Only the horizontal pair is scaled by the aspect: 30 degrees at an
// aspect of 1.5 gives left -0.75, right 0.75, top 0.5 and bottom -0.5.
SFrustumSlopes SlopesOf(float left, float top, float right, float bottom, float aspect) {
  SFrustumSlopes s;
  s.left = -std::sin(left * kVisibleDegToRad) * aspect;
  s.top = std::sin(top * kVisibleDegToRad);
  s.right = std::sin(right * kVisibleDegToRad) * aspect;
  s.bottom = -std::sin(bottom * kVisibleDegToRad);
  return s;
}

// The bounding rectangle of the projected footprint, in whole cells.
struct SVisibleRect {
  bool set = false;
  LONG x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  void Add(LONG x, LONG y) {
    if (!set) {
      x0 = x1 = x;
      y0 = y1 = y;
      set = true;
      return;
    }
    if (x < x0) x0 = x;
    if (x > x1) x1 = x;
    if (y < y0) y0 = y;
    if (y > y1) y1 = y;
  }
};

}  // namespace

CConvexClipper::CConvexClipper() {
  m_Planes.reserve(8);
  m_Input.reserve(40);
  m_Work[0].reserve(40);
  m_Work[1].reserve(40);
}

void CConvexClipper::AddPlane(float a, float b, float c, float d) {
  const float length = std::sqrt(a * a + b * b + c * c);
  if (length > 0.0f) {
    a /= length;
    b /= length;
    c /= length;
    d /= length;
  }
  m_Planes.push_back({a, b, c, d});
}

void CConvexClipper::AddPlaneThrough(const Vec3& point, const Vec3& normal) {
  AddPlane(normal.x, normal.y, normal.z, -VisDot(normal, point));
}

void CConvexClipper::AddVertex(const Vec3& point) { m_Input.push_back(point); }

const std::vector<Vec3>& CConvexClipper::Clip() {
  if (m_Planes.empty()) return m_Input;
  // The input is copied, so it survives and Clip can run on it again. The two work buffers swap
  // roles at each plane: one is read while the other is filled. The returned reference points into
  // this object and may change with the next Clip.
  m_Work[0] = m_Input;
  int current = 0;
  for (const SPlane& plane : m_Planes) {
    const std::vector<Vec3>& in = m_Work[current];
    std::vector<Vec3>& out = m_Work[1 - current];
    out.clear();
    const std::size_t n = in.size();
    // A polygon lying wholly in the plane has no area on either side.
    bool onPlane = n > 0;
    for (std::size_t i = 0; i < n; ++i) {
      const Vec3& p = in[i];
      const Vec3& q = in[(i + 1) % n];
      const float cp = plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d;
      const float cq = plane.a * q.x + plane.b * q.y + plane.c * q.z + plane.d;
      if (cp != 0.0f) onPlane = false;
      // A point whose distance is no number is outside, and no crossing
      // with it is made.
      if (cp >= 0.0f) out.push_back(p);
      if (cp == cp && cq == cq && (cp >= 0.0f) != (cq >= 0.0f)) {
        // The ends lie on different sides here, so cp - cq is not 0. With cp = 3 and cq = -1, t is
        // 0.75 and the crossing sits three quarters of the way from p to q.
        const float t = cp / (cp - cq);
        out.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t});
      }
    }
    current = 1 - current;
    if (onPlane) {
      m_Work[current].clear();
      break;
    }
  }
  return m_Work[current];
}

// Splits the offset from the camera into a depth h along the look vector and the sideways and
// upward parts. A point behind the camera needs no test of its own: a negative h swaps the order
// of the two limits, and no x can meet them. At h = 10 with slopes -0.5 and 0.5, x must lie from
// -5 to 5.
bool CVisibleArea::IsPointInView(const Vec3& point, bool narrow) const {
  const Vec3 v = Vec3::Subtract(point, vCamera);
  const float h = VisDot(v, vLook);
  if (h > fFarDistance) return false;
  const Vec3 side{v.x - vLook.x * h, v.y - vLook.y * h, v.z - vLook.z * h};
  const float x = VisDot(side, vRight);
  const float y = VisDot(side, vUp);
  const SFrustumSlopes& s = narrow ? slopes : wideSlopes;
  return h * s.left <= x && x <= h * s.right && h * s.bottom <= y && y <= h * s.top;
}

SVisibleCellList CVisibleArea::GetCellList() const {
  SVisibleCellList list;
  list.iCellCount = static_cast<LONG>(dwCellTotal);
  list.iFirstRow = iFirstRow;
  // Rows 3 to 7 count as 5. An empty area has first and last row both 0, which would count as 1
  // without this test.
  list.iRowCount = dwCellTotal > 0 ? iLastRow - iFirstRow + 1 : 0;
  list.pSpans = aiSpans;
  return list;
}

void ComputeVisibleArea(CVisibleArea* area, CMap* map, CW3Camera* camera, const LONG viewport[4]) {
  if (area == nullptr) return;
  area->pMap = map;
  area->pCamera = camera;
  // Cleared before the checks, so that the early returns below leave an empty area and not the
  // previous frame's spans.
  for (auto& span : area->aiSpans) span[0] = span[1] = 0;
  area->dwCellTotal = 0;
  area->iFirstX = area->iFirstRow = area->iLastX = area->iLastRow = 0;
  if (map == nullptr || camera == nullptr || viewport == nullptr) return;
  const LONG W = map->m_iWidth;
  const LONG H = map->m_iHeight;
  if (W <= 0 || H <= 0 || map->m_pCellSummaries == nullptr || viewport[3] == viewport[1]) return;

  // 1-3: the camera's basis and the slopes of the point test.
  const D3DXMATRIX& view = camera->GetViewMatrix();
  const D3DXVECTOR3 eye = camera->GetEyePosition();
  area->vCamera = {eye.x, eye.y, eye.z};
  area->vLook = {view._13, view._23, view._33};
  area->vRight = {view._11, view._21, view._31};
  area->vUp = {view._12, view._22, view._32};
  area->fFarDistance = camera->m_fFarPlane;
  area->fAspect = static_cast<float>(viewport[2] - viewport[0]) / static_cast<float>(viewport[3] - viewport[1]);
  const float fov = camera->m_fFieldOfView;
  area->fHalfViewAngle = fov * 0.5f;
  const float side = SideAngle(fov * 0.5f);
  area->slopes = SlopesOf(side, side, side, side, area->fAspect);
  float widen[6] = {};
  camera->GetMargins(&widen[0], &widen[1], &widen[2], &widen[3], &widen[4], &widen[5]);
  // The margins run bottom, right, top, left.
  area->wideSlopes = SlopesOf(SideAngle(side + widen[3] + kVisibleWideExtra), SideAngle(side + widen[2] + kVisibleWideExtra),
                              SideAngle(side + widen[1] + kVisibleWideExtra), SideAngle(side + widen[0] + kVisibleWideExtra),
                              area->fAspect);

  // 5-6: the footprint of the corner rays at the lowest and highest ground,
  // clipped to the map.
  RECT rect{viewport[0], viewport[1], viewport[2], viewport[3]};
  D3DXVECTOR3 rays[4];
  camera->ComputeCornerRays(&rect, rays);
  CConvexClipper clipper;
  const float fw = static_cast<float>(W);
  const float fh = static_cast<float>(H);
  // The four planes keep 0 <= x <= W and 0 <= z <= H, where z is the map's y. None of them limits
  // the height, so the heights given to the vertices below do not affect the bounds.
  clipper.AddPlaneThrough({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
  clipper.AddPlaneThrough({fw, 0.0f, fh}, {0.0f, 0.0f, -1.0f});
  clipper.AddPlaneThrough({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
  clipper.AddPlaneThrough({fw, 0.0f, fh}, {-1.0f, 0.0f, 0.0f});
  // A corner ray slants away from the look direction, so it must run further than the far distance
  // to reach that depth. A field of view of 60 degrees and a far distance of 100 give about 115.
  const float farReach = area->fFarDistance / std::cos(fov * 0.5f * kVisibleDegToRad);
  float levels[2] = {map->m_fLowestHeight, map->m_fHighestHeight};
  const int levelCount = levels[0] != levels[1] ? 2 : 1;
  SVisibleRect bounds;
  for (int i = 0; i < levelCount; ++i) {
    const float level = levels[i];
    if (level < eye.y) {
      clipper.ClearVertices();
      for (const D3DXVECTOR3& ray : rays) {
        if (ray.y < 0.0f) {
          // Eye at 10, ground at 2 and ray.y = -0.5 give t = 16. The z is negated because map y
          // runs against world z.
          const float t = (eye.y - level) / -ray.y;
          clipper.AddVertex({eye.x + t * ray.x, 0.0f, -eye.z - t * ray.z});
        } else {
          clipper.AddVertex({eye.x + farReach * ray.x, eye.y + farReach * ray.y, -eye.z - farReach * ray.z});
        }
      }
      for (const Vec3& p : clipper.Clip()) bounds.Add(XxxFloatToInt(p.x), XxxFloatToInt(p.z));
    } else {
      bounds.Add(XxxFloatToInt(eye.x), XxxFloatToInt(-eye.z));
    }
  }

  // 7: the rectangle on the map.
  if (!bounds.set || bounds.x0 >= W || bounds.y0 >= H || bounds.x1 < 0 || bounds.y1 < 0) return;
  const LONG minX = bounds.x0 < 0 ? 0 : bounds.x0;
  const LONG minY = bounds.y0 < 0 ? 0 : bounds.y0;
  // Clipping allows x up to W itself, one past the last cell.
  const LONG maxX = bounds.x1 > W - 1 ? W - 1 : bounds.x1;
  const LONG maxY = bounds.y1 > H - 1 ? H - 1 : bounds.y1;

  // 8: each row trimmed from both ends to its first and last visible cell.
  auto visible = [&](LONG x, LONG y) {
    // A cell is judged by its centre at its average height: cell (2, 5) is tested at x 2.5 and z
    // -5.5. The wide slopes are used, so cells slightly outside the narrow ones still count.
    const Vec3 centre{static_cast<float>(x) + 0.5f, map->GetCellSummary(x, y)->fAvgHeight,
                      -(static_cast<float>(y) + 0.5f)};
    return area->IsPointInView(centre, false);
  };
  bool anyRow = false;
  for (LONG y = minY; y < maxY; ++y) {
    if (anyRow && y - area->iFirstRow >= kVisibleAreaMaxRows) break;
    LONG left = minX;
    while (left < maxX && !visible(left, y)) ++left;
    // A skipped row keeps its (0, 0) span and does not move iLastRow, but once a first row exists
    // it still takes up a place in aiSpans.
    if (left >= maxX) continue;
    LONG right = maxX;
    while (right > left && !visible(right, y)) --right;
    // One extra cell on each side, kept inside the map and not inside the search rectangle.
    if (left > 0) --left;
    if (right < W - 1) ++right;
    if (!anyRow) {
      anyRow = true;
      area->iFirstRow = y;
      area->iFirstX = left;
      area->iLastX = right;
    }
    if (left < area->iFirstX) area->iFirstX = left;
    if (right > area->iLastX) area->iLastX = right;
    area->iLastRow = y;
    area->dwCellTotal += static_cast<DWORD>(right - left + 1);
    // A row that overshoots the limit is shortened on its right: 9210 cells plus a row of 10 make
    // 9220, so right moves back by 4 and the total becomes 9216.
    if (area->dwCellTotal > kVisibleAreaMaxCells) {
      right -= static_cast<LONG>(area->dwCellTotal - kVisibleAreaMaxCells);
      area->dwCellTotal = kVisibleAreaMaxCells;
    }
    area->aiSpans[y - area->iFirstRow][0] = left;
    area->aiSpans[y - area->iFirstRow][1] = right;
    if (area->dwCellTotal >= kVisibleAreaMaxCells) break;
  }

  // 9: one more row like the last, when it fits (never for an empty area).
  if (area->dwCellTotal > 0 && area->dwCellTotal < kVisibleAreaMaxCells && area->iLastRow < H - 1 &&
      area->iLastRow - area->iFirstRow + 1 < kVisibleAreaMaxRows) {
    const LONG* last = area->aiSpans[area->iLastRow - area->iFirstRow];
    const DWORD width = static_cast<DWORD>(last[1] - last[0] + 1);
    if (area->dwCellTotal + width <= kVisibleAreaMaxCells) {
      area->aiSpans[area->iLastRow + 1 - area->iFirstRow][0] = last[0];
      area->aiSpans[area->iLastRow + 1 - area->iFirstRow][1] = last[1];
      ++area->iLastRow;
      area->dwCellTotal += width;
    }
  }
}
