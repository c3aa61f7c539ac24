// The object's shadow volumes, drawn for the stencil shadows.
#include <vector>

#include "engine/device/W3Device.h"
#include "engine/objects/W3Object.h"
#include "engine/objects/W3ShadowVolume.h"

// False means nothing was drawn: no device, a world matrix without an inverse, or no silhouette
// edge.
bool CW3Object::DrawShadowVolume(const D3DMATRIX& world, const D3DXVECTOR3& lightDirection, float distance) {
  if (m_pDevice == nullptr || m_pDevice->GetD3DDevice() == nullptr) return false;
  if (!m_bShadowVolumesBuilt) {
    m_ShadowVolumes.assign(m_Model.m_Meshes.size(), CW3ShadowVolume());
    for (std::size_t i = 0; i < m_Model.m_Meshes.size(); ++i) m_ShadowVolumes[i].Build(m_Model.m_Meshes[i]);
    // A model that still has no meshes leaves the flag false, so the build is tried again on the
    // next call.
    m_bShadowVolumesBuilt = !m_Model.m_Meshes.empty();
  }
  // The light into object space (a direction: no translation).
  D3DXMATRIX inverse;
  if (D3DXMatrixInverse(&inverse, nullptr, &world) == nullptr) return false;
  D3DXVECTOR3 local;
  // The inverse keeps distance in world units: with a world scale of 2 and distance 10, a unit
  // light becomes half as long here, extrudes by 5 and is drawn 10 long.
  D3DXVec3TransformNormal(&local, &lightDirection, &inverse);
  std::vector<D3DXVECTOR3> triangles;
  for (const CW3ShadowVolume& volume : m_ShadowVolumes) volume.Extrude(local, distance, &triangles);
  if (triangles.empty()) return false;
  m_pDevice->SetTransformCached(D3DTS_WORLD, &world);
  m_pDevice->SetTexture(0, nullptr, 0);
  m_pDevice->SetFvfNoShader(D3DFVF_XYZ);
  m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(triangles.size() / 3), triangles.data(),
                             sizeof(D3DXVECTOR3));
  return true;
}
