// The keyed points of a model (the places where effects start, for
// example), grouped by key, with the same points carried into the world by
// the last transform.
#pragma once

#include <vector>

#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32Types.h"

class CW3PointGroup {
 public:
  explicit CW3PointGroup(DWORD dwKey) : m_dwKey(dwKey) {}

  DWORD GetKey() const { return m_dwKey; }
  // Appends a model point; its transformed copy starts equal to it.
  void Add(const D3DXVECTOR3& point) {
    // The lists grow 32 points at a time.
    if (m_ModelPoints.size() == m_ModelPoints.capacity()) {
      m_ModelPoints.reserve(m_ModelPoints.size() + 32);
      m_TransformedPoints.reserve(m_ModelPoints.size() + 32);
    }
    m_ModelPoints.push_back(point);
    m_TransformedPoints.push_back(point);
  }
  // Every model point through the matrix (as a point); the transformed list.
  const std::vector<D3DXVECTOR3>& Transform(const D3DMATRIX& matrix) {
    for (std::size_t i = 0; i < m_ModelPoints.size(); ++i) {
      D3DXVec3TransformCoord(&m_TransformedPoints[i], &m_ModelPoints[i], &matrix);
    }
    return m_TransformedPoints;
  }
  const std::vector<D3DXVECTOR3>& GetModelPoints() const { return m_ModelPoints; }
  const std::vector<D3DXVECTOR3>& GetTransformedPoints() const { return m_TransformedPoints; }

 private:
  DWORD m_dwKey = 0;
  std::vector<D3DXVECTOR3> m_ModelPoints;
  std::vector<D3DXVECTOR3> m_TransformedPoints;
};
