// Sample objects for the GOBJ tests and fuzz seeds: a model with every list
// filled and an animation set with every kind of track, all indices valid.
#pragma once

#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3ModelData.h"

namespace gobj_samples {

// The count must not exceed the size of m_Layers, as each layer is indexed directly. Zero gives a
// material with no layer filled.
inline CW3Material SampleMaterial(int layers) {
  CW3Material material;
  material.m_dwFlags = 1;
  material.m_iLayerCount = layers;
  for (int i = 0; i < layers; ++i) {
    SW3MaterialLayer& layer = material.m_Layers[i];
    layer.strTexture = i == 0 ? "rock_pc.tga" : "detail.tga";
    // Varies by layer: three layers get 10, 11 and 12 frames per second, and 0, 1 and 0 for back
    // and forth.
    layer.dwFramesPerSecond = 10 + static_cast<DWORD>(i);
    layer.bLoop = 1;
    layer.bBackAndForth = static_cast<BYTE>(i & 1);
    layer.dwClock = 1;
    layer.dwMapping = 2;
    layer.dwAddress = 1;
    layer.afProjectionDirection[1] = -1.0f;
    layer.afProjectionCentre[0] = 3.5f;
    layer.fProjectionU = 0.25f;
    layer.fProjectionV = 0.5f;
    layer.bAnimated = 1;
    layer.aAnimated[W3_ANIM_U_OFFSET] = {2, 1.0f, 0.0f, 1.0f, 0.0f, 0};
    layer.aAnimated[W3_ANIM_ROTATION] = {3, 0.5f, 0.25f, 2.0f, 1.0f, 1};
    layer.dwColorOp = 3;
    layer.dwColorArg1 = 0x25;
    layer.dwColorArg2 = 0x45;
    layer.dwColorArg4 = 7;
    layer.dwAlphaOp = 1;
    layer.dwAlphaArg1 = 5;
    layer.dwAlphaArg2 = 1;
    layer.dwAlphaArg4 = 9;
  }
  material.m_dwTextureFactorMode = 2;
  material.m_dwTextureFactor = 0xFF336699u;
  material.m_dwSourceBlend = 1;
  material.m_dwDestBlend = 2;
  material.m_dwBlendOp = 3;
  material.m_bObjectShading = 1;
  return material;
}

// Numbers its tracks after SampleAnimation: transform track 1 is the child node, and the
// visibility, tint, alpha and morph weight tracks 0 are the first of their lists. A change to the
// tracks there must be matched here.
inline CW3Mesh SampleMesh() {
  CW3Mesh mesh;
  mesh.m_strName = "body";
  mesh.m_dwFlags = 0x12;
  mesh.m_iVisibilityTrack = 0;
  mesh.m_iTransformTrack = 1;
  mesh.m_iTintTrack = 0;
  mesh.m_iAlphaTrack = 0;
  mesh.m_Positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  mesh.m_Normals = {{0, 0, 1}, {0, 0, -1}};
  mesh.m_TexCoords = {{0, 0}, {1, 0}, {0, 1}};
  mesh.m_iCellWidth = 2;
  mesh.m_iCellHeight = 3;
  mesh.m_CellPairs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  mesh.m_iMorphWeightTrack = 0;
  SW3MorphTarget target;
  // One offset for each of the four positions, then one for each of the two normals.
  target.PositionOffsets = {{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}, {1, 1, 1}};
  target.NormalOffsets = {{0, 0.25f, 0}, {0.25f, 0, 0}};
  mesh.m_MorphTargets = {target, target};
  // The columns stay below 4, 2 and 3, the sizes of the position, normal and texture coordinate
  // lists.
  mesh.m_Corners = {{0, 0, 0}, {1, 0, 1}, {2, 1, 2}, {3, 1, 0}};
  // Lists of one, two, no and one influences, so uneven and empty lists are both present.
  mesh.m_SkinInfluences = {{{0, 1.0f, 0}}, {{0, 0.5f, 0}, {0, 0.5f, 1}}, {}, {{7, 1.0f, 1}}};
  // The two triangles share corners 1 and 2 and run that edge in opposite ways, as neighbours on
  // one surface do.
  mesh.m_Triangles = {{{0, 1, 2}, 0}, {{1, 3, 2}, 5}};
  SW3Bone bone;
  bone.iTrack = 1;
  bone.afInverseBind[0] = bone.afInverseBind[5] = bone.afInverseBind[10] = bone.afInverseBind[15] = 1.0f;
  mesh.m_Bones = {bone, bone};
  SW3DrawRange range;
  range.iPrimitiveType = 4;
  range.iStartIndex = 0;
  range.iPrimitiveCount = 2;
  range.iMaterial = 0;
  range.iMinVertex = 0;
  range.iVertexCount = 4;
  range.Palette = {0, -1, 1};
  SW3DrawRange plain = range;
  // The second range differs from the first only in its material index of -1 and its empty
  // palette.
  plain.iMaterial = -1;
  plain.Palette.clear();
  mesh.m_DrawRanges = {range, plain};
  mesh.m_dwUnread = 77;
  mesh.m_iMeshLevel = 1;
  mesh.m_iLightSet = 0;
  return mesh;
}

// The shift sets animations apart: it goes into the root's second matrix, the child's key
// translation and the second tint value.
inline SW3Animation SampleAnimation(const char* name, float shift) {
  SW3Animation animation;
  SW3NodeTrack root;
  root.strName = "root";
  root.dwValue = 3;
  SW3Matrix16 identity;
  identity.af[0] = identity.af[5] = identity.af[10] = identity.af[15] = 1.0f;
  root.Matrices = {identity, identity};
  root.Matrices[1].af[12] = shift;
  SW3NodeTrack child;
  child.strName = "child";
  child.iParent = 0;
  SW3NodeKey key;
  key.vTranslation.x = shift;
  key.vScale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
  key.qRotation.w = 1.0f;
  child.Keys = {key, key, key};
  animation.NodeTracks = {root, child};
  animation.MorphWeights = {{{0.0f, 0.5f, 1.0f}, {}}};
  SW3CameraRecord record;
  record.af[10] = 0.8f;
  record.af[12] = 1000.0f;
  animation.CameraTracks = {{record, record}};
  animation.ValueTracks = {{1, 2, 3}, {}};
  animation.VisibilityTracks = {{1, 0, 1}};
  animation.TintTracks = {{0.5f, shift}};
  animation.AlphaTracks = {{1.0f}};
  animation.iFrameCount = 3;
  animation.strName = name;
  return animation;
}

inline CW3ModelData SampleModel() {
  CW3ModelData model;
  CW3Mesh second;
  second.m_strName = "post_flat";
  // The second mesh is given nothing but a name, so its lists are empty.
  model.m_Meshes = {SampleMesh(), second};
  SW3CollisionTriangle triangle;
  triangle.af[2] = 1.0f;
  model.m_CollisionSets = {{triangle}, {}};
  SW3OverlayRecord overlay;
  overlay.adw[2] = 0;
  model.m_OverlaySets = {{overlay, overlay}};
  CW3Material material = SampleMaterial(3);
  material.m_pFallback = std::make_unique<CW3Material>(SampleMaterial(1));
  // push_back copies the material, so CW3Material must stay copyable although it holds a fallback
  // made with std::make_unique.
  model.m_Materials.push_back(material);
  model.m_Materials.push_back(SampleMaterial(8));
  // A grid of 2 by 2 takes four values; the second grid has no cells.
  model.m_Grids = {{2, 2, {1, 2, 3, 4}}, {0, 0, {}}};
  model.m_Points = {{5, {1, 2, 3}}};
  CW3NamedTrack track;
  track.strName = "camera";
  track.iCameraTrack = 0;
  // Value track 1 exists in SampleAnimation but is empty.
  track.iValueTrack = 1;
  model.m_NamedTracks = {track};
  CW3NamedNode node;
  node.strName = "rflag";
  node.iTrack = 1;
  model.m_NamedNodes = {node};
  model.m_FourWords = {{{1, 2, 3, 4}}};
  CW3LightSet light;
  light.af[21] = -1.0f;
  model.m_LightSets = {light, light};
  SW3Record36 record;
  record.dwFirst = 9;
  record.adw[4] = 11;
  model.m_Records36 = {record};
  model.m_dwFlags = 0x22;
  model.m_iValue = -5;
  return model;
}

// Both animations have the same track layout, so the track numbers in SampleModel hold for either.
inline CW3AnimSet SampleAnimSet() {
  CW3AnimSet set;
  set.m_Animations.push_back(SampleAnimation("walk", 1.0f));
  set.m_Animations.push_back(SampleAnimation("run", 2.0f));
  return set;
}

}  // namespace gobj_samples
