/*
 * Lists a mesh's edges with the one or two faces on each, then for a light direction finds the
 * edges between lit and unlit faces and stretches them into side quads. Build must run before
 * Extrude, which reads only what Build stored; the mesh form of Build flattens corners to position
 * indices and hands them to the list form. The volume has sides only, without caps.
 */
#include "engine/objects/W3ShadowVolume.h"

#include <map>
#include <utility>

#include "engine/objects/W3ModelData.h"

void CW3ShadowVolume::Build(const CW3Mesh& mesh) {
  std::vector<D3DXVECTOR3> positions;
  positions.reserve(mesh.m_Positions.size());
  for (const SW3Float3& p : mesh.m_Positions) positions.emplace_back(p.x, p.y, p.z);
  std::vector<LONG> indices;
  indices.reserve(mesh.m_Triangles.size() * 3);
  for (const SW3Triangle& triangle : mesh.m_Triangles) {
    for (LONG corner : triangle.aiCorners) {
      const bool known = corner >= 0 && static_cast<std::size_t>(corner) < mesh.m_Corners.size();
      // The -1 keeps the indices in threes, and the other Build then drops the whole triangle.
      indices.push_back(known ? mesh.m_Corners[static_cast<std::size_t>(corner)].iPosition : -1);
    }
  }
  Build(positions, indices);
}

void CW3ShadowVolume::Build(const std::vector<D3DXVECTOR3>& positions, const std::vector<LONG>& triangleIndices) {
  m_Positions = positions;
  m_FaceNormals.clear();
  m_Edges.clear();
  // The edge of each ordered pair, found again from its other side.
  std::map<std::pair<LONG, LONG>, std::size_t> open;
  const LONG count = static_cast<LONG>(positions.size());
  for (std::size_t t = 0; t + 2 < triangleIndices.size(); t += 3) {
    const LONG v[3] = {triangleIndices[t], triangleIndices[t + 1], triangleIndices[t + 2]};
    if (v[0] < 0 || v[1] < 0 || v[2] < 0 || v[0] >= count || v[1] >= count || v[2] >= count) continue;
    const D3DXVECTOR3 e1 = positions[v[1]] - positions[v[0]];
    const D3DXVECTOR3 e2 = positions[v[2]] - positions[v[0]];
    D3DXVECTOR3 normal;
    D3DXVec3Cross(&normal, &e1, &e2);
    if (normal.x == 0.0f && normal.y == 0.0f && normal.z == 0.0f) continue;
    const LONG face = static_cast<LONG>(m_FaceNormals.size());
    m_FaceNormals.push_back(normal);
    for (int k = 0; k < 3; ++k) {
      const LONG a = v[k], b = v[(k + 1) % 3];
      // Triangles 0,1,2 and 1,3,2 share one edge: the first stores (1,2), the second looks up its
      // own 2 to 1 reversed and becomes face1, giving five edges in all.
      const auto other = open.find({b, a});
      if (other != open.end() && m_Edges[other->second].face1 == -1) {
        m_Edges[other->second].face1 = face;
        // Removed once paired, so a third face on the same two positions starts an edge of its
        // own.
        open.erase(other);
        continue;
      }
      open[{a, b}] = m_Edges.size();
      m_Edges.push_back(SW3VolumeEdge{a, b, face, -1});
    }
  }
}

std::size_t CW3ShadowVolume::Extrude(const D3DXVECTOR3& direction, float distance,
                                     std::vector<D3DXVECTOR3>* out) const {
  // The normals are not unit length, as only the sign matters. A missing face counts as unlit, so
  // the open edge of a lit face belongs to the silhouette.
  const auto lit = [&](LONG face) {
    return face >= 0 && D3DXVec3Dot(&m_FaceNormals[static_cast<std::size_t>(face)], &direction) < 0.0f;
  };
  const D3DXVECTOR3 away = direction * distance;
  std::size_t silhouette = 0;
  for (const SW3VolumeEdge& edge : m_Edges) {
    const bool lit0 = lit(edge.face0), lit1 = lit(edge.face1);
    if (lit0 == lit1) continue;
    // Along the edge as its lit face runs it.
    const D3DXVECTOR3& from = m_Positions[static_cast<std::size_t>(lit0 ? edge.a : edge.b)];
    const D3DXVECTOR3& to = m_Positions[static_cast<std::size_t>(lit0 ? edge.b : edge.a)];
    const D3DXVECTOR3 farFrom = from + away, farTo = to + away;
    if (out != nullptr) out->insert(out->end(), {from, to, farTo, from, farTo, farFrom});
    ++silhouette;
  }
  return silhouette;
}
