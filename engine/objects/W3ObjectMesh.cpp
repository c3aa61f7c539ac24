// The object's mesh parts: building them, their flags, their vertex and
// index buffers, and the per-draw fills of morphing, coloured and skinned
// meshes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "engine/device/W3BufferPool.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3DeviceResults.h"
#include "engine/objects/W3Object.h"

namespace {

// The position and normal a corner names (zero for a mesh without normals).
void ObjectMeshCornerOf(const CW3Mesh& mesh, const SW3Corner& corner, SW3Float3* position, SW3Float3* normal) {
  // A negative index becomes a huge unsigned number, so the one bounds test below rejects it as
  // well as an index past the end.
  const std::size_t p = static_cast<std::size_t>(corner.iPosition);
  const std::size_t n = static_cast<std::size_t>(corner.iNormal);
  *position = p < mesh.m_Positions.size() ? mesh.m_Positions[p] : SW3Float3{};
  *normal = n < mesh.m_Normals.size() ? mesh.m_Normals[n] : SW3Float3{};
}

// The material a range names as drawn: its fallback while the device's
// reduced texture-stage mode is on.
const CW3Material* ObjectMeshDrawnMaterial(const CW3Material& material, const CW3Device* device) {
  // Without a fallback the material itself is used, even in reduced mode.
  if (device != nullptr && device->m_bReducedStages != 0 && material.m_pFallback != nullptr) {
    return material.m_pFallback.get();
  }
  return &material;
}

// A morphing mesh fits its dynamic range only when all its corners do; a
// larger one is drawn unmorphed from a static range.
bool ObjectMeshMorphs(const CW3Mesh& mesh) {
  // The product is formed in 64 bits so that a large mesh cannot wrap round and seem to fit.
  // CreateMeshBuffers asks this once and records the answer in m_bDynamic.
  return W3IsMorphed(mesh) &&
         static_cast<unsigned long long>(mesh.m_Corners.size()) * W3MeshStride(mesh) <= W3_MORPH_BYTES;
}

}  // namespace

// Keeps m_Parts parallel to the model's meshes and m_ShaderMasks parallel to its materials. It has
// to run before ComputePartFlags and CreateMeshBuffers, which follow m_pMesh without a null check.
void CW3Object::BuildMeshParts() {
  if (m_Model.m_Meshes.empty()) return;
  m_ShaderMasks.assign(m_Model.m_Materials.size(), 0u);
  // With an unchanged mesh count the parts are reused together with the buffers they hold;
  // CreateMeshBuffers releases those later.
  if (m_Parts.size() != m_Model.m_Meshes.size()) {
    m_Parts.clear();
    for (std::size_t i = 0; i < m_Model.m_Meshes.size(); ++i) m_Parts.push_back(std::make_unique<CW3MeshPart>());
  }
  for (std::size_t i = 0; i < m_Parts.size(); ++i) {
    CW3MeshPart& part = *m_Parts[i];
    CW3Mesh& mesh = m_Model.m_Meshes[i];
    // Points into the model's vector, so anything that reallocates or replaces the meshes calls
    // for another run of this method.
    part.m_pMesh = &mesh;
    DWORD mask = W3_VARIANT_EVERY_MESH;
    // A mesh gets one of these two bits, never both: skinned meshes take no vertex colours, and
    // SetVertexColours and FillVertexColours keep to the same split.
    mask |= W3IsSkinned(mesh) ? W3_VARIANT_SKINNED : W3_VARIANT_VERTEX_COLOURS;
    if (W3IsGridMesh(mesh)) mask |= W3_VARIANT_CELL_TABLE;
    if ((mesh.m_dwFlags & W3_MESH_HEIGHT_ALPHA) != 0) mask |= W3_VARIANT_HEIGHT_ALPHA;
    part.m_dwVariantMask = mask;
    for (const SW3DrawRange& range : mesh.m_DrawRanges) {
      if (range.iMaterial >= 0 && static_cast<std::size_t>(range.iMaterial) < m_ShaderMasks.size()) {
        // A material collects the bits of every mesh that draws with it. One shared by a skinned
        // and an unskinned mesh ends up with both the skinned and the vertex-colour bit.
        m_ShaderMasks[static_cast<std::size_t>(range.iMaterial)] |= mask;
      }
    }
    // Dropped first, so a reused part whose mesh is no longer skinned keeps no palette. New
    // matrices start as identity and are defined even before the first FillBonePalette.
    part.m_pBonePalette.reset();
    if (W3IsSkinned(mesh)) {
      part.m_pBonePalette = std::make_unique<CW3BonePalette>();
      part.m_pBonePalette->Matrices.resize(mesh.m_Bones.size());
      for (D3DXMATRIX& matrix : part.m_pBonePalette->Matrices) D3DXMatrixIdentity(&matrix);
    }
  }
}

// The alpha flags depend on the material as drawn, so they hold for the device's texture-stage
// mode at the time of the call.
void CW3Object::ComputePartFlags() {
  for (std::unique_ptr<CW3MeshPart>& each : m_Parts) {
    CW3MeshPart& part = *each;
    CW3Mesh& mesh = *part.m_pMesh;
    if (mesh.m_iCellHeight != 0 && W3IsGridMesh(mesh)) ComputeCellGrid(mesh);

    part.m_dwFlags = 0;
    // Starts true and is cleared by the first range that is opaque or names no valid material. A
    // mesh without ranges therefore gets W3_PART_ALL_ALPHA but not W3_PART_SOME_ALPHA.
    bool allTransparent = true;
    for (const SW3DrawRange& range : mesh.m_DrawRanges) {
      if (range.iMaterial < 0 || static_cast<std::size_t>(range.iMaterial) >= m_Model.m_Materials.size()) {
        allTransparent = false;
        continue;
      }
      const CW3Material* material =
          ObjectMeshDrawnMaterial(m_Model.m_Materials[static_cast<std::size_t>(range.iMaterial)], m_pDevice);
      if ((material->m_dwFlags & W3_MATERIAL_ALPHA_BLENDED) != 0) {
        part.m_dwFlags |= W3_PART_SOME_ALPHA;
      } else {
        allTransparent = false;
      }
    }
    if (allTransparent) part.m_dwFlags |= W3_PART_ALL_ALPHA;

    // Three outcomes: W3_NO_PALETTE_INDEX when the mesh is unskinned or has no influences, -1 when
    // even the lowest index is above the limit, otherwise that index. Influences on 5, 3 and 9
    // give 3.
    part.m_iLowestPalette = W3_NO_PALETTE_INDEX;
    if (W3IsSkinned(mesh)) {
      bool any = false;
      LONG lowest = 0;
      for (const std::vector<SW3SkinInfluence>& influences : mesh.m_SkinInfluences) {
        for (const SW3SkinInfluence& influence : influences) {
          // The first influence replaces the starting 0, which would otherwise win over every
          // positive index.
          lowest = any ? std::min(lowest, influence.iPalette) : influence.iPalette;
          any = true;
        }
      }
      if (any) part.m_iLowestPalette = lowest > W3_PALETTE_INDEX_LIMIT ? -1 : lowest;
    }
  }
}

// Builds part by part and returns at the first failure, leaving the parts already done with their
// buffers. Without a device it still succeeds if no mesh has corners or triangles.
DWORD CW3Object::CreateMeshBuffers() {
  IDirect3DDevice9* d3d = m_pDevice != nullptr ? m_pDevice->GetD3DDevice() : nullptr;
  for (std::unique_ptr<CW3MeshPart>& each : m_Parts) {
    CW3MeshPart& part = *each;
    const CW3Mesh& mesh = *part.m_pMesh;
    // Lets the method be called again: old buffers go before new ones are made, and the dynamic
    // state is worked out afresh.
    part.ReleaseBuffers();
    part.m_bDynamic = 0;
    part.m_iDynamicBaseVertex = 0;
    const UINT stride = W3MeshStride(mesh);
    const std::size_t corners = mesh.m_Corners.size();
    if (corners > 0) {
      if (d3d == nullptr) return W3_E_NODEVICEOBJECT;
      // Checked in 64 bits because the size is narrowed to UINT on the next line.
      if (static_cast<unsigned long long>(corners) * stride > 0xFFFFFFFFull) return XXX_E_OUTOFMEMORY;
      const UINT bytes = static_cast<UINT>(corners * stride);
      // A morphing mesh gets a range of the full W3_MORPH_BYTES, whatever its own size, and
      // FillMorphedVertices rewrites it later. Other meshes get exactly the bytes they need,
      // written once here.
      const bool dynamic = ObjectMeshMorphs(mesh);
      CW3VertexRange* range = nullptr;
      const DWORD allocated = dynamic ? m_pDevice->AllocVertexRange(W3_MORPH_BYTES, W3_MORPH_USAGE, 0,
                                                                    D3DPOOL_DEFAULT, stride, &range)
                                      : m_pDevice->AllocVertexRange(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                                                    stride, &range);
      if (XxxFailed(allocated)) return allocated;
      // Handed to the part before the lock, so the early returns below do not lose the range.
      part.m_pVertexRange = range;
      part.m_bDynamic = dynamic ? 1 : 0;
      void* data = nullptr;
      UINT offset = 0;
      UINT granted = 0;
      const DWORD locked = range->Lock(0, bytes, &data, &offset, true, &granted);
      if (XxxFailed(locked)) return locked;
      // A shorter grant cannot hold all the vertices. The range has to be unlocked before leaving,
      // as the lock itself succeeded.
      if (granted < bytes) {
        range->Unlock();
        return W3_E_D3DCALL;
      }
      // The lock chooses where the vertices land, and drawing has to start there: offset 3200 with
      // stride 32 is vertex 100.
      if (dynamic) part.m_iDynamicBaseVertex = static_cast<LONG>(offset / stride);
      BYTE* out = static_cast<BYTE*>(data);
      // Writes the unmorphed shape. For a morphing mesh too large for the dynamic range this is
      // the shape that stays.
      for (std::size_t c = 0; c < corners; ++c) {
        SW3Float3 position;
        SW3Float3 normal;
        ObjectMeshCornerOf(mesh, mesh.m_Corners[c], &position, &normal);
        W3WriteMeshVertex(mesh, c, position, normal, out + c * stride);
      }
      const DWORD unlocked = range->Unlock();
      if (XxxFailed(unlocked)) return unlocked;
    }

    const std::size_t triangles = mesh.m_Triangles.size();
    if (triangles > 0) {
      if (d3d == nullptr) return W3_E_NODEVICEOBJECT;
      // Six bytes a triangle: three corners, each a 16-bit index.
      if (static_cast<unsigned long long>(triangles) * 6 > 0xFFFFFFFFull) return XXX_E_OUTOFMEMORY;
      const UINT bytes = static_cast<UINT>(triangles * 6);
      // Direct3D 9 requires default-pool buffers to be released before a device reset, so this one
      // has to be created again after it.
      HRESULT hr = d3d->CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                          &part.m_pIndexBuffer, nullptr);
      if (FAILED(hr)) {
        part.m_pIndexBuffer = nullptr;
        return W3MapD3DError(hr);
      }
      void* data = nullptr;
      // Offset and size of zero lock the whole buffer.
      hr = part.m_pIndexBuffer->Lock(0, 0, &data, 0);
      if (FAILED(hr)) return W3MapD3DError(hr);
      WORD* out = static_cast<WORD*>(data);
      for (const SW3Triangle& triangle : mesh.m_Triangles) {
        for (LONG corner : triangle.aiCorners) *out++ = static_cast<WORD>(static_cast<DWORD>(corner) & 0xFFFFu);
      }
      hr = part.m_pIndexBuffer->Unlock();
      if (FAILED(hr)) return W3MapD3DError(hr);
    }
  }
  return XXX_OK;
}

// Rewrites the part's vertices for the current m_AnimState. It works only on parts that
// CreateMeshBuffers marked dynamic; on false nothing new was written and m_iDynamicBaseVertex
// keeps its former value.
bool CW3Object::FillMorphedVertices(CW3MeshPart& part) {
  if (part.m_bDynamic == 0 || part.m_pVertexRange == nullptr || part.m_pMesh == nullptr) return false;
  const CW3Mesh& mesh = *part.m_pMesh;
  const UINT stride = W3MeshStride(mesh);
  // Needs no overflow test: a part is marked dynamic only when this product is at most
  // W3_MORPH_BYTES.
  const UINT bytes = static_cast<UINT>(mesh.m_Corners.size() * stride);
  void* data = nullptr;
  UINT offset = 0;
  UINT granted = 0;
  if (XxxFailed(part.m_pVertexRange->Lock(0, bytes, &data, &offset, true, &granted))) return false;
  if (granted < bytes) {
    part.m_pVertexRange->Unlock();
    return false;
  }
  // May differ from one fill to the next, so a draw has to read it after the fill.
  part.m_iDynamicBaseVertex = static_cast<LONG>(offset / stride);
  // Looked up once per target, since the weights are the same for all corners.
  std::vector<float> weights(mesh.m_MorphTargets.size());
  for (std::size_t k = 0; k < weights.size(); ++k) {
    weights[k] = m_AnimSet.GetMorphWeight(m_AnimState, mesh.m_iMorphWeightTrack, static_cast<int>(k));
  }
  const bool skinned = W3IsSkinned(mesh);
  BYTE* out = static_cast<BYTE*>(data);
  for (std::size_t c = 0; c < mesh.m_Corners.size(); ++c) {
    const SW3Corner& corner = mesh.m_Corners[c];
    SW3Float3 position;
    SW3Float3 normal;
    ObjectMeshCornerOf(mesh, corner, &position, &normal);
    const std::size_t p = static_cast<std::size_t>(corner.iPosition);
    const std::size_t n = static_cast<std::size_t>(corner.iNormal);
    // Each target adds its weighted offset to the base shape. A base x of 1 with weights 0.5 and
    // 0.25 and offsets 2 and 4 becomes 1 + 1 + 1 = 3. A target with a shorter offset list leaves
    // the remaining positions or normals alone.
    for (std::size_t k = 0; k < weights.size(); ++k) {
      const SW3MorphTarget& target = mesh.m_MorphTargets[k];
      if (p < target.PositionOffsets.size()) {
        position.x += weights[k] * target.PositionOffsets[p].x;
        position.y += weights[k] * target.PositionOffsets[p].y;
        position.z += weights[k] * target.PositionOffsets[p].z;
      }
      if (n < target.NormalOffsets.size()) {
        normal.x += weights[k] * target.NormalOffsets[n].x;
        normal.y += weights[k] * target.NormalOffsets[n].y;
        normal.z += weights[k] * target.NormalOffsets[n].z;
      }
    }
    // The sum of offsets changes the normal's length, so it is scaled back to one: (0, 3, 4)
    // becomes (0, 0.6, 0.8). A zero normal stays zero to avoid dividing by zero. Skinned meshes
    // are written with the length as summed.
    if (!skinned) {
      const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
      if (length > 0.0f) {
        normal.x /= length;
        normal.y /= length;
        normal.z /= length;
      }
    }
    W3WriteMeshVertex(mesh, c, position, normal, out + c * stride);
  }
  part.m_pVertexRange->Unlock();
  return true;
}

// Keeps the caller's pointer, not a copy, so the set and its lists must outlive their use by
// FillVertexColours. The old set is dropped first; any refusal leaves the object with none.
bool CW3Object::SetVertexColours(const SW3VertexColourSet* pSet) {
  m_bVertexColourSetActive = 0;
  m_pVertexColourSet = nullptr;
  if (XxxFailed(EnsureLoaded())) return false;
  if (m_pEffectLink != nullptr || pSet == nullptr || pSet->pEntries == nullptr || pSet->nCount <= 0) return false;
  LONG entry = 0;
  // Walks parts and entries side by side, which expects entries in ascending part order. Entries
  // for parts 0, 2 and 5 on a three-part object match 0 and 2, and 5 is never reached.
  for (std::size_t i = 0; i < m_Parts.size() && entry < pSet->nCount; ++i) {
    // Entries of parts passed already (a list out of order) are stepped over.
    while (entry < pSet->nCount && pSet->pEntries[entry].iPart < static_cast<LONG>(i)) ++entry;
    if (entry < pSet->nCount && pSet->pEntries[entry].iPart == static_cast<LONG>(i)) {
      // An entry for a skinned part is consumed but does not activate the set, so a set naming
      // only skinned parts is refused.
      if (!W3IsSkinned(*m_Parts[i]->m_pMesh)) m_bVertexColourSetActive = 1;
      ++entry;
    }
  }
  if (m_bVertexColourSetActive != 0) m_pVertexColourSet = pSet;
  return m_bVertexColourSetActive != 0;
}

bool CW3Object::FillVertexColours(LONG iPart, const CW3Mesh& mesh, float fBrightness) {
  if (m_pVertexColourSet == nullptr || m_pVertexColorRange == nullptr || W3IsSkinned(mesh)) return false;
  const SW3VertexColourEntry* entry = nullptr;
  // Searches from the start for each part, so unlike SetVertexColours it does not depend on the
  // order; the first entry of a part wins.
  for (LONG i = 0; i < m_pVertexColourSet->nCount; ++i) {
    if (m_pVertexColourSet->pEntries[i].iPart == iPart) {
      entry = &m_pVertexColourSet->pEntries[i];
      break;
    }
  }
  // Both lists are needed, and each must hold a colour for every corner of the mesh, as the loop
  // below reads them by corner number.
  if (entry == nullptr || entry->pColours1 == nullptr || entry->pColours2 == nullptr) return false;
  const std::size_t corners = mesh.m_Corners.size();
  // The vertices have to stay strictly below the range's size; an exact fit is refused too.
  if (static_cast<unsigned long long>(corners) * W3_COLOURED_STRIDE >= W3_VERTEX_COLOR_BYTES) return false;
  const UINT bytes = static_cast<UINT>(corners * W3_COLOURED_STRIDE);
  void* data = nullptr;
  UINT offset = 0;
  UINT granted = 0;
  if (XxxFailed(m_pVertexColorRange->Lock(0, bytes, &data, &offset, false, &granted))) return false;
  if (granted < bytes) {
    m_pVertexColorRange->Unlock();
    return false;
  }
  // Held by the object, not the part: filling another part overwrites it, so each part has to be
  // drawn, or the value taken, before the next fill.
  m_iColouredBaseVertex = static_cast<LONG>(offset / W3_COLOURED_STRIDE);
  BYTE* out = static_cast<BYTE*>(data);
  for (std::size_t c = 0; c < corners; ++c) {
    W3WriteColouredVertex(mesh, c, W3ScaleColour(entry->pColours1[c], fBrightness),
                          W3ScaleColour(entry->pColours2[c], fBrightness), out + c * W3_COLOURED_STRIDE);
  }
  m_pVertexColorRange->Unlock();
  return true;
}

// The pose comes from m_AnimState, which must be set beforehand. iFrame does not select it; it is
// only stored as the key of what the palette holds.
void CW3Object::FillBonePalette(CW3MeshPart& part, LONG iFrame) {
  if (part.m_pBonePalette == nullptr || part.m_pMesh == nullptr) return;
  CW3BonePalette& palette = *part.m_pBonePalette;
  const std::vector<SW3Bone>& bones = part.m_pMesh->m_Bones;
  palette.iKey = iFrame;
  palette.Matrices.resize(bones.size());
  for (std::size_t i = 0; i < bones.size(); ++i) {
    D3DXMATRIX inverseBind;
    std::memcpy(inverseBind.m, bones[i].afInverseBind, sizeof(inverseBind.m));
    const D3DXMATRIX* node = m_AnimSet.GetNodeMatrix(m_AnimState, bones[i].iTrack);
    // The inverse bind comes first, taking a vertex into the bone's space, and the node matrix
    // then places it in the pose. The product is stored transposed, the layout in which shader
    // constants take one column per register.
    D3DXMatrixMultiplyTranspose(&palette.Matrices[i], &inverseBind, node);
  }
}
