// The animations of a 3D object and the evaluation of their tracks at a
// frame, optionally blended with a second animation.
#pragma once

#include <vector>

#include "core/containers/XxxString.h"
#include "engine/camera/W3Transform.h"
#include "platform/win32/Win32Types.h"

static_assert(sizeof(SW3NodeKey) == 40, "node keys are stored as ten floats");

struct SW3Matrix16 {
  float af[16] = {};
};
static_assert(sizeof(SW3Matrix16) == 64);

// Eye, viewing direction, up vector, a tenth value, field of view in
// radians, near and far plane.
struct SW3CameraRecord {
  float af[13] = {};
};
static_assert(sizeof(SW3CameraRecord) == 52);

struct SW3NodeTrack {
  CXxxString strName;
  LONG iParent = -1;
  DWORD dwValue = 0;
  std::vector<SW3Matrix16> Matrices;
  std::vector<SW3NodeKey> Keys;
};

using W3FloatTrack = std::vector<float>;

struct SW3Animation {
  std::vector<SW3NodeTrack> NodeTracks;
  std::vector<std::vector<W3FloatTrack>> MorphWeights;
  std::vector<std::vector<SW3CameraRecord>> CameraTracks;
  std::vector<std::vector<LONG>> ValueTracks;
  std::vector<std::vector<BYTE>> VisibilityTracks;
  std::vector<W3FloatTrack> TintTracks;
  std::vector<W3FloatTrack> AlphaTracks;
  LONG iFrameCount = 0;
  CXxxString strName;
};

// The question put to every evaluation: an animation at a frame, optionally
// blended with a second one (index -1 for none) by the blend factor.
struct SW3AnimState {
  LONG iAnimation = 0;
  LONG iFrame = 0;
  LONG iSecondAnimation = -1;
  LONG iSecondFrame = 0;
  float fBlend = 0.0f;
};

struct SW3NodeCacheEntry {
  SW3AnimState State{-1, -1, -1, 0, 0.0f};
  D3DXMATRIX Matrix;
};

// Called after every node matrix is computed; may change the matrix.
class IW3NodeHook {
 public:
  virtual ~IW3NodeHook() = default;
  virtual void OnNodeMatrix(int iNode, const SW3NodeTrack& track, D3DXMATRIX* pMatrix, LONG iFrame) = 0;
};

class CW3AnimSet {
 public:
  void SetNodeHook(IW3NodeHook* pHook) { m_pNodeHook = pHook; }
  // One cache entry per node track of the first animation.
  void ResizeNodeCache();
  // The node's matrix in object space (its parents applied); identity for a
  // node or animation that does not exist.
  const D3DXMATRIX* GetNodeMatrix(const SW3AnimState& state, int iNode);
  // The node split into scale, a pure rotation matrix and translation: a
  // root with keys from its key at the first animation's frame (no
  // blending), any other node from its matrix. The optional form computes
  // only the outputs given.
  // The node's matrix (GetNodeMatrix) split into the lengths of its first
  // three rows, those rows divided by them, and its fourth row.
  void DecomposeNodeMatrix(const SW3AnimState& state, int iNode, D3DXVECTOR3* pScale, D3DXMATRIX* pRotation,
                           D3DXVECTOR3* pTranslation);
  void GetNodeTransform(const SW3AnimState& state, int iNode, D3DXVECTOR3* pScale, D3DXMATRIX* pRotation,
                        D3DXVECTOR3* pTranslation);
  void GetNodeTransformOptional(const SW3AnimState& state, int iNode, D3DXVECTOR3* pScale, D3DXMATRIX* pRotation,
                                D3DXVECTOR3* pTranslation);
  float GetMorphWeight(const SW3AnimState& state, int iList, int iTarget);
  BOOL GetVisibility(const SW3AnimState& state, int iColumn);
  float GetTint(const SW3AnimState& state, int iColumn);
  float GetAlpha(const SW3AnimState& state, int iColumn);
  LONG GetValue(const SW3AnimState& state, int iColumn);
  BOOL HasValueTrack(int iAnimation, int iColumn);
  const SW3CameraRecord* GetCameraRecord(const SW3AnimState& state, int iColumn);
  // Node matrices computed since construction (not served from the cache).
  int GetComputations() const { return m_nComputations; }

  std::vector<SW3Animation> m_Animations;
  BOOL m_bAlwaysRecompute = FALSE;

 private:
  const SW3Animation* Animation(LONG index) const;
  const SW3Animation* Second(const SW3AnimState& state) const;
  const D3DXMATRIX* NodeMatrix(const SW3AnimState& state, int iNode, int iDepth);
  void NodeTransform(const SW3AnimState& state, int iNode, D3DXVECTOR3* pScale, D3DXMATRIX* pRotation,
                     D3DXVECTOR3* pTranslation, bool bOptional);
  float FloatTrackValue(const SW3AnimState& state, std::vector<W3FloatTrack> SW3Animation::*tracks, int iColumn);

  IW3NodeHook* m_pNodeHook = nullptr;
  std::vector<SW3NodeCacheEntry> m_NodeCache;
  SW3CameraRecord m_RecordResult;
  D3DXMATRIX m_Identity;
  int m_nComputations = 0;
};
