// What a 3D object holds after its GOBJ file was read: meshes, materials,
// collision and overlay sets, grids, points, named tracks and nodes, light
// sets and the model's flags. Lists are filled by the GOBJ reader.
#pragma once

#include <vector>

#include "core/containers/XxxString.h"
#include "engine/objects/W3Material.h"
#include "platform/win32/Win32Types.h"

struct SW3Float3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};
struct SW3Float2 {
  float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(SW3Float3) == 12 && sizeof(SW3Float2) == 8);

// One vertex of a mesh's vertex buffer.
struct SW3Corner {
  LONG iPosition = 0;
  LONG iNormal = 0;
  LONG iTexCoord = 0;
};
static_assert(sizeof(SW3Corner) == 12);

struct SW3SkinInfluence {
  DWORD dwUnused = 0;
  float fWeight = 0.0f;
  LONG iPalette = 0;
};
static_assert(sizeof(SW3SkinInfluence) == 12);

struct SW3Triangle {
  LONG aiCorners[3] = {0, 0, 0};
  DWORD dwExtra = 0;
};
static_assert(sizeof(SW3Triangle) == 16);

struct SW3Bone {
  LONG iTrack = 0;
  float afInverseBind[16] = {};
};
static_assert(sizeof(SW3Bone) == 68);

struct SW3MorphTarget {
  std::vector<SW3Float3> PositionOffsets;
  std::vector<SW3Float3> NormalOffsets;
};

struct SW3DrawRange {
  LONG iPrimitiveType = 0;
  LONG iStartIndex = 0;
  LONG iPrimitiveCount = 0;
  LONG iMaterial = -1;
  LONG iMinVertex = 0;
  LONG iVertexCount = 0;
  std::vector<LONG> Palette;  // bone indices, -1 for an empty entry
};

struct SW3CellPair {
  BYTE x = 0;
  BYTE z = 0;
};
static_assert(sizeof(SW3CellPair) == 2);

class CW3Mesh {
 public:
  CXxxString m_strName;
  DWORD m_dwFlags = 0;
  LONG m_iVisibilityTrack = -1;
  LONG m_iTransformTrack = -1;
  LONG m_iTintTrack = -1;
  LONG m_iAlphaTrack = -1;
  std::vector<SW3Float3> m_Positions;
  std::vector<SW3Float3> m_Normals;
  std::vector<SW3Float2> m_TexCoords;
  LONG m_iCellWidth = 0;
  LONG m_iCellHeight = 0;
  std::vector<SW3CellPair> m_CellPairs;
  LONG m_iMorphWeightTrack = -1;
  std::vector<SW3MorphTarget> m_MorphTargets;
  std::vector<SW3Corner> m_Corners;
  std::vector<std::vector<SW3SkinInfluence>> m_SkinInfluences;
  std::vector<SW3Triangle> m_Triangles;
  std::vector<SW3Bone> m_Bones;
  std::vector<SW3DrawRange> m_DrawRanges;
  DWORD m_dwUnread = 0;
  LONG m_iMeshLevel = -1;
  LONG m_iLightSet = -1;
};

// A triangle's plane and its three edge planes (a, b, c, d each).
struct SW3CollisionTriangle {
  float af[16] = {};
};
static_assert(sizeof(SW3CollisionTriangle) == 64);

// The collision triangle of the corners a, b, c: its plane, facing where
// (b - a) x (c - a) points, and its edge planes, each facing the inside.
// False, and nothing written, when the corners span no area.
bool W3MakeCollisionTriangle(const float* a, const float* b, const float* c, SW3CollisionTriangle* out);

struct SW3OverlayRecord {
  DWORD adw[11] = {};
};
static_assert(sizeof(SW3OverlayRecord) == 44);

struct SW3ValueGrid {
  LONG iWidth = 0;
  LONG iHeight = 0;
  std::vector<DWORD> Values;
};

struct SW3Point {
  DWORD dwKey = 0;
  SW3Float3 Position;
};
static_assert(sizeof(SW3Point) == 16);

struct CW3NamedTrack {
  CXxxString strName;
  LONG iCameraTrack = -1;
  LONG iValueTrack = -1;
};

struct CW3NamedNode {
  CXxxString strName;
  LONG iTrack = -1;
};

struct SW3FourWords {
  DWORD adw[4] = {};
};
static_assert(sizeof(SW3FourWords) == 16);

// Colours A, B and C, a colour factor, the light's ambient, diffuse and
// specular colours and its direction.
struct CW3LightSet {
  float af[22] = {};
};
static_assert(sizeof(CW3LightSet) == 88);

struct SW3Record36 {
  DWORD dwFirst = 0;
  SW3Float3 Position;
  DWORD adw[5] = {};
};
static_assert(sizeof(SW3Record36) == 36);

class CW3ModelData {
 public:
  std::vector<CW3Mesh> m_Meshes;
  std::vector<std::vector<SW3CollisionTriangle>> m_CollisionSets;
  std::vector<std::vector<SW3OverlayRecord>> m_OverlaySets;
  std::vector<CW3Material> m_Materials;
  std::vector<SW3ValueGrid> m_Grids;
  std::vector<SW3Point> m_Points;
  std::vector<CW3NamedTrack> m_NamedTracks;
  std::vector<CW3NamedNode> m_NamedNodes;
  std::vector<SW3FourWords> m_FourWords;
  std::vector<CW3LightSet> m_LightSets;
  std::vector<SW3Record36> m_Records36;
  DWORD m_dwFlags = 0;
  LONG m_iValue = 0;
};
