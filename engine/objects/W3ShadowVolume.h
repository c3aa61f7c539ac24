// The shadow volume of a mesh: an edge list made once from its triangles,
// and per light direction the silhouette (edges between a face turned to
// the light and one turned away, or no face) extruded away from the light
// into quads. The renderer draws them with whatever stencil states it set.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32Types.h"

class CW3Mesh;

// An edge between positions a and b; face0 has it as a to b, face1 (or -1)
// as b to a.
struct SW3VolumeEdge {
  LONG a = 0;
  LONG b = 0;
  LONG face0 = -1;
  LONG face1 = -1;
};

class CW3ShadowVolume {
 public:
  // The positions, face normals and edges of the triangles (positions
  // through the corners); a triangle naming a corner or position out of
  // range, or of no area, is left out.
  void Build(const CW3Mesh& mesh);
  void Build(const std::vector<D3DXVECTOR3>& positions, const std::vector<LONG>& triangleIndices);

  // The silhouette toward a light shining along direction (object space)
  // extruded by distance along it: two triangles (six positions) per
  // silhouette edge appended to out, each quad wound as its lit face runs
  // the edge. The number of silhouette edges.
  std::size_t Extrude(const D3DXVECTOR3& direction, float distance, std::vector<D3DXVECTOR3>* out) const;

  const std::vector<SW3VolumeEdge>& GetEdges() const { return m_Edges; }
  std::size_t GetFaceCount() const { return m_FaceNormals.size(); }

 private:
  std::vector<D3DXVECTOR3> m_Positions;
  std::vector<D3DXVECTOR3> m_FaceNormals;
  std::vector<SW3VolumeEdge> m_Edges;
};
