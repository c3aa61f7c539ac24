// The device side of one model mesh: its index buffer, its range of a
// pooled vertex buffer, its flags and the bone palette of a skinned mesh,
// and the vertex layouts the meshes are written in.
#pragma once

#include <memory>
#include <vector>

#include "engine/objects/W3ModelData.h"
#include "platform/d3d9/D3D9Interfaces.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32Types.h"

class CW3VertexRange;

// Part flags.
inline constexpr DWORD W3_PART_SOME_ALPHA = 0x01;  // some draw range uses an alpha-blended material
inline constexpr DWORD W3_PART_ALL_ALPHA = 0x02;   // every draw range does (or there are none)

// Vertex-shader variant bits a mesh asks of the materials it names.
inline constexpr DWORD W3_VARIANT_SKINNED = 0x01;
inline constexpr DWORD W3_VARIANT_VERTEX_COLOURS = 0x10;
inline constexpr DWORD W3_VARIANT_CELL_TABLE = 0x20;
inline constexpr DWORD W3_VARIANT_HEIGHT_ALPHA = 0x40;
// Flat colour, distance fog, overlay colour and height fog: every mesh.
inline constexpr DWORD W3_VARIANT_EVERY_MESH = 0x28A;

// Vertex strides.
inline constexpr UINT W3_PLAIN_STRIDE = 32;
inline constexpr UINT W3_GRID_STRIDE = 36;
inline constexpr UINT W3_SKINNED_STRIDE = 64;
inline constexpr UINT W3_COLOURED_STRIDE = 44;

// The dynamic range of a morphing mesh.
inline constexpr DWORD W3_MORPH_USAGE = 0x208;
inline constexpr UINT W3_MORPH_BYTES = 0x80000;

// Lowest palette index of a mesh without influences, and of one whose
// smallest index is above the limit.
inline constexpr LONG W3_NO_PALETTE_INDEX = 9999;
inline constexpr LONG W3_PALETTE_INDEX_LIMIT = 1024;

// Registers of the cell table of the shaders: a grid mesh's cells beyond
// them share the last register.
inline constexpr LONG W3_CELL_TABLE_REGISTERS = 64;

// Cell index of a coloured vertex of a mesh without cell pairs.
inline constexpr float W3_NO_CELL_INDEX = 9.0f;

// One entry of a vertex-colour set: the part it colours and two colour lists
// (32-bit ARGB, one colour per corner of the part's mesh).
struct SW3VertexColourEntry {
  LONG iPart = 0;
  DWORD dwUnused = 0;
  const DWORD* pColours1 = nullptr;
  const DWORD* pColours2 = nullptr;
};

// Entries sorted by part index.
struct SW3VertexColourSet {
  const SW3VertexColourEntry* pEntries = nullptr;
  LONG nCount = 0;
};

// The bone matrices of a skinned part as the draw uploads them (transposed),
// and the frame they were filled for (-1 never).
struct CW3BonePalette {
  LONG iKey = -1;
  std::vector<D3DXMATRIX> Matrices;
};

class CW3MeshPart {
 public:
  CW3MeshPart() = default;
  CW3MeshPart(const CW3MeshPart&) = delete;
  CW3MeshPart& operator=(const CW3MeshPart&) = delete;
  ~CW3MeshPart() { ReleaseBuffers(); }

  // Frees the vertex range and releases the index buffer.
  void ReleaseBuffers();

  DWORD m_dwFlags = 0;
  IDirect3DIndexBuffer9* m_pIndexBuffer = nullptr;
  CW3VertexRange* m_pVertexRange = nullptr;
  LONG m_iDynamicBaseVertex = 0;
  BYTE m_bDynamic = 0;
  std::unique_ptr<CW3BonePalette> m_pBonePalette;
  CW3Mesh* m_pMesh = nullptr;
  LONG m_iLowestPalette = W3_NO_PALETTE_INDEX;
  // The shader variant bits the mesh asks for.
  DWORD m_dwVariantMask = 0;
};

inline bool W3IsSkinned(const CW3Mesh& mesh) { return !mesh.m_Bones.empty(); }
inline bool W3IsMorphed(const CW3Mesh& mesh) { return !mesh.m_MorphTargets.empty(); }
inline bool W3IsGridMesh(const CW3Mesh& mesh) { return !mesh.m_CellPairs.empty(); }

// 64 for a skinned mesh, 36 for a grid mesh, else 32.
UINT W3MeshStride(const CW3Mesh& mesh);
// The cell index of a corner: (width + 1) x z cell + x cell of its
// position's cell pair, limited to the 64 registers of the cell table.
float W3CornerCellIndex(const CW3Mesh& mesh, const SW3Corner& corner);

// Writes one corner in the mesh's layout at pOut (stride bytes). Texture
// coordinates are left as they are when the mesh has none; a mesh without
// normals writes zero normals.
void W3WriteMeshVertex(const CW3Mesh& mesh, std::size_t corner, const SW3Float3& position, const SW3Float3& normal,
                       BYTE* pOut);
// Writes one corner in the coloured layout: position, normal, texture
// coordinates, the two colours and the cell index.
void W3WriteColouredVertex(const CW3Mesh& mesh, std::size_t corner, DWORD colour1, DWORD colour2, BYTE* pOut);
// A colour's red, green and blue times the brightness, each truncated and
// limited to 0..255; alpha kept.
DWORD W3ScaleColour(DWORD colour, float brightness);
