// The cells of the shown map that the camera can see: for each map row from
// a first to a last row, the first and last visible cell. The map view
// computes it every frame; the terrain drawing and the entity walk read its
// spans (through the visible-cell list). The object also keeps the camera
// basis and the frustum slopes of the view's point test.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/entities/AreaQuery.h"
#include "world/math/Vectors.h"

class CMap;
class CW3Camera;

inline constexpr int kVisibleAreaMaxRows = 1024;
// The terrain drawing's batch limit.
inline constexpr DWORD kVisibleAreaMaxCells = 9216;

// Sines of the four side angles, scaled: x runs from depth x left to depth
// x right, y from depth x bottom to depth x top.
struct SFrustumSlopes {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
};

class CVisibleArea {
 public:
  // World space (x, height, z); world z is minus the map's y.
  Vec3 vCamera{0.0f, 0.0f, 0.0f};
  Vec3 vLook{0.0f, 0.0f, 0.0f};
  Vec3 vRight{0.0f, 0.0f, 0.0f};
  Vec3 vUp{0.0f, 0.0f, 0.0f};
  float fHalfViewAngle = 0.0f;
  float fAspect = 0.0f;
  float fFarDistance = 0.0f;
  SFrustumSlopes slopes;
  SFrustumSlopes wideSlopes;
  CMap* pMap = nullptr;
  CW3Camera* pCamera = nullptr;
  // Pair i: first and last visible cell of row iFirstRow + i; (0, 0) for a
  // row without a visible cell.
  LONG aiSpans[kVisibleAreaMaxRows][2] = {};
  DWORD dwCellTotal = 0;
  LONG iFirstX = 0;
  LONG iFirstRow = 0;
  LONG iLastX = 0;
  LONG iLastRow = 0;

  // The view's point test of a world point: within the far distance and
  // between the slopes (the narrow ones when narrow is set, else the wide).
  bool IsPointInView(const Vec3& point, bool narrow) const;
  // The spans as the visible-cell list the cursors walk (empty: no rows).
  SVisibleCellList GetCellList() const;
};

// Fills the area for the map seen through the camera in the viewport
// (x0, y0, x1, y1). A map without cells, a viewport without height or a
// camera looking away from the map gives the empty area.
void ComputeVisibleArea(CVisibleArea* area, CMap* map, CW3Camera* camera, const LONG viewport[4]);

// Clips a convex polygon against planes (Sutherland-Hodgman); points are
// (x, height, map y).
class CConvexClipper {
 public:
  struct SPlane {
    float a, b, c, d;
  };
  CConvexClipper();
  // The plane a x + b y + c z + d = 0, normalised; a null normal is kept
  // as it is (it keeps every point).
  void AddPlane(float a, float b, float c, float d);
  // The plane through the point with the normal (d = -normal . point).
  void AddPlaneThrough(const Vec3& point, const Vec3& normal);
  void AddVertex(const Vec3& point);
  void ClearVertices() { m_Input.clear(); }
  // The polygon after every plane: what lies on the planes' positive side.
  const std::vector<Vec3>& Clip();

 private:
  std::vector<SPlane> m_Planes;
  std::vector<Vec3> m_Input;
  std::vector<Vec3> m_Work[2];
};
