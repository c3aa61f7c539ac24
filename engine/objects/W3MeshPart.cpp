/*
 * Turns mesh corners into the bytes of a vertex buffer and gives back the buffers of a mesh part.
 * The lists a mesh carries choose its layout: W3MeshStride gives the size and W3WriteMeshVertex
 * the matching content, so a change to one needs the same change in the other. The coloured layout
 * is separate and has one size for every mesh.
 */
#include "engine/objects/W3MeshPart.h"

#include <algorithm>
#include <cstring>

#include "engine/device/W3BufferPool.h"

// The pointers are cleared, so a further call, such as the one from the destructor, does nothing.
void CW3MeshPart::ReleaseBuffers() {
  if (m_pVertexRange != nullptr) {
    m_pVertexRange->Free();
    m_pVertexRange = nullptr;
  }
  if (m_pIndexBuffer != nullptr) {
    m_pIndexBuffer->Release();
    m_pIndexBuffer = nullptr;
  }
}

UINT W3MeshStride(const CW3Mesh& mesh) {
  // Bones win over cell pairs: a mesh with both takes the 64-byte layout and stores no cell index.
  if (W3IsSkinned(mesh)) return W3_SKINNED_STRIDE;
  return W3IsGridMesh(mesh) ? W3_GRID_STRIDE : W3_PLAIN_STRIDE;
}

float W3CornerCellIndex(const CW3Mesh& mesh, const SW3Corner& corner) {
  // A negative index becomes a huge unsigned value here, so the one comparison below rejects both
  // ends of the range.
  const std::size_t position = static_cast<std::size_t>(corner.iPosition);
  if (position >= mesh.m_CellPairs.size()) return 0.0f;
  const SW3CellPair& pair = mesh.m_CellPairs[position];
  // With a cell width of 4, the pair x = 3, z = 2 gives 5 * 2 + 3 = 13. With a width of 10, x = 0,
  // z = 7 gives 77, which is limited to 63.
  const LONG index = (mesh.m_iCellWidth + 1) * static_cast<LONG>(pair.z) + static_cast<LONG>(pair.x);
  return static_cast<float>(std::clamp<LONG>(index, 0, W3_CELL_TABLE_REGISTERS - 1));
}

namespace {

void MeshPartPut(BYTE*& out, const void* data, std::size_t bytes) {
  std::memcpy(out, data, bytes);
  out += bytes;
}

void MeshPartPutFloat(BYTE*& out, float value) { MeshPartPut(out, &value, sizeof(value)); }

// Position, normal and (when the mesh has them) texture coordinates: the
// first 32 bytes of every layout.
BYTE* MeshPartPutCommon(const CW3Mesh& mesh, const SW3Corner& corner, const SW3Float3& position,
                        const SW3Float3& normal, BYTE* out) {
  MeshPartPut(out, &position, sizeof(position));
  MeshPartPut(out, &normal, sizeof(normal));
  const std::size_t texCoord = static_cast<std::size_t>(corner.iTexCoord);
  if (!mesh.m_TexCoords.empty() && texCoord < mesh.m_TexCoords.size()) {
    std::memcpy(out, &mesh.m_TexCoords[texCoord], sizeof(SW3Float2));
  }
  // Steps over the coordinates even when none were written, so that what follows starts at byte 32
  // in each layout.
  return out + sizeof(SW3Float2);
}

SW3Float3 MeshPartNormalOf(const CW3Mesh& mesh, const SW3Corner& corner) {
  const std::size_t normal = static_cast<std::size_t>(corner.iNormal);
  return normal < mesh.m_Normals.size() ? mesh.m_Normals[normal] : SW3Float3{};
}

}  // namespace

// The corner must be a valid index into m_Corners. Position and normal come from the caller, which
// lets it pass values other than the mesh's own.
void W3WriteMeshVertex(const CW3Mesh& mesh, std::size_t corner, const SW3Float3& position, const SW3Float3& normal,
                       BYTE* pOut) {
  const SW3Corner& c = mesh.m_Corners[corner];
  BYTE* out = MeshPartPutCommon(mesh, c, position, normal, pOut);
  if (W3IsSkinned(mesh)) {
    float indices[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (corner < mesh.m_SkinInfluences.size()) {
      const std::vector<SW3SkinInfluence>& influences = mesh.m_SkinInfluences[corner];
      // Influences after the fourth are dropped without rescaling the rest, and unused places keep
      // index 0 and weight 0. The two arrays add 32 bytes to the common 32.
      for (std::size_t k = 0; k < influences.size() && k < 4; ++k) {
        indices[k] = static_cast<float>(influences[k].iPalette);
        weights[k] = influences[k].fWeight;
      }
    }
    MeshPartPut(out, indices, sizeof(indices));
    MeshPartPut(out, weights, sizeof(weights));
  } else if (W3IsGridMesh(mesh)) {
    MeshPartPutFloat(out, W3CornerCellIndex(mesh, c));
  }
}

void W3WriteColouredVertex(const CW3Mesh& mesh, std::size_t corner, DWORD colour1, DWORD colour2, BYTE* pOut) {
  const SW3Corner& c = mesh.m_Corners[corner];
  const std::size_t position = static_cast<std::size_t>(c.iPosition);
  // A corner whose position index is out of range is written at the origin.
  const SW3Float3 at = position < mesh.m_Positions.size() ? mesh.m_Positions[position] : SW3Float3{};
  BYTE* out = MeshPartPutCommon(mesh, c, at, MeshPartNormalOf(mesh, c), pOut);
  MeshPartPut(out, &colour1, sizeof(colour1));
  MeshPartPut(out, &colour2, sizeof(colour2));
  MeshPartPutFloat(out, W3IsGridMesh(mesh) ? W3CornerCellIndex(mesh, c) : W3_NO_CELL_INDEX);
}

// For example 0x80FF8040 at 0.5 gives 0x807F4020: red 255 becomes 127.5 and is cut to 127, green
// 128 becomes 64, blue 64 becomes 32.
DWORD W3ScaleColour(DWORD colour, float brightness) {
  DWORD result = colour & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const float scaled = static_cast<float>((colour >> shift) & 0xFFu) * brightness;
    // Truncated toward zero; a brightness above 1 saturates the channel
    // instead of running into its neighbour.
    const LONG channel = scaled >= 255.0f ? 255 : (scaled > 0.0f ? static_cast<LONG>(scaled) : 0);
    result |= static_cast<DWORD>(channel) << shift;
  }
  return result;
}
