/*
 * Evaluates animation tracks for a requested state: one animation at a frame, optionally blended
 * with a second animation at its own frame. Node matrices are computed recursively through the
 * parents and kept in a cache with one entry per node, which is reused while the state stays the
 * same. The other tracks (morph weights, tints, alphas, visibility, values and camera records) are
 * looked up anew at each call. ResizeNodeCache has to run after the animations are filled in,
 * because a node without a cache entry evaluates to the identity.
 */
#include "engine/objects/W3AnimSet.h"

#include <cstring>

#include "engine/W3RotationFogBlend.h"

namespace {

// The track rule: fewer than two entries give the first; a frame past the
// entries gives the last one (and before them the first).
template <typename T>
const T* At(const std::vector<T>& track, LONG frame) {
  if (track.empty()) return nullptr;
  // Frames at or below 0 are handled before the conversion: a negative frame turned into an
  // unsigned index would be huge and would give the last entry instead of the first. With four
  // entries, frame 2 gives entry 2 and frame 10 gives entry 3.
  if (track.size() < 2 || frame <= 0) return &track[0];
  const std::size_t index = static_cast<std::size_t>(frame);
  return &track[index < track.size() ? index : track.size() - 1];
}

// Unlike At, this does not clamp: a column outside the range is a missing track and gives null.
template <typename T>
const T* Column(const std::vector<T>& columns, int column) {
  return column >= 0 && static_cast<std::size_t>(column) < columns.size() ? &columns[static_cast<std::size_t>(column)]
                                                                          : nullptr;
}

// The node's key at the frame: its stored key, or its matrix decomposed.
bool KeyAt(const SW3NodeTrack& track, LONG frame, SW3NodeKey* key) {
  // Stored keys win over matrices when a track has both. With neither, the result is false and
  // *key is left as it was.
  if (const SW3NodeKey* stored = At(track.Keys, frame)) {
    *key = *stored;
    return true;
  }
  // Decomposing the matrix lets a track that holds only matrices take part in key blending.
  if (const SW3Matrix16* matrix = At(track.Matrices, frame)) {
    D3DMATRIX m;
    std::memcpy(m.m, matrix->af, sizeof(m.m));
    *key = W3KeyFromMatrix(&m);
    return true;
  }
  return false;
}

// t is not clamped: 0 gives a, 1 gives b, and values outside that range extrapolate. Blend(2, 6,
// 0.25) is 3.
float Blend(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

// The first animation sets the size for the whole set. An unchanged count keeps the entries with
// their cached matrices. A new count replaces them all with entries whose state is -1, which no
// request that reaches the comparison can match, and leaves matrix pointers handed out earlier
// invalid.
void CW3AnimSet::ResizeNodeCache() {
  const std::size_t count = m_Animations.empty() ? 0 : m_Animations[0].NodeTracks.size();
  if (m_NodeCache.size() == count) return;
  std::vector<SW3NodeCacheEntry>(count).swap(m_NodeCache);
}

const SW3Animation* CW3AnimSet::Animation(LONG index) const {
  return index >= 0 && static_cast<std::size_t>(index) < m_Animations.size() ? &m_Animations[static_cast<std::size_t>(index)]
                                                                              : nullptr;
}

const SW3Animation* CW3AnimSet::Second(const SW3AnimState& state) const {
  return state.iSecondAnimation >= 0 ? Animation(state.iSecondAnimation) : nullptr;
}

// The result points into the node's cache entry or at m_Identity, so it holds only until the node
// is computed again or the cache is resized. Copy it to keep it.
const D3DXMATRIX* CW3AnimSet::GetNodeMatrix(const SW3AnimState& state, int iNode) { return NodeMatrix(state, iNode, 0); }

const D3DXMATRIX* CW3AnimSet::NodeMatrix(const SW3AnimState& state, int iNode, int iDepth) {
  D3DXMatrixIdentity(&m_Identity);
  const SW3Animation* animation = Animation(state.iAnimation);
  // Both limits are needed: the cache is sized by the first animation, while the requested one may
  // have fewer or more nodes.
  if (animation == nullptr || iNode < 0 || static_cast<std::size_t>(iNode) >= m_NodeCache.size() ||
      static_cast<std::size_t>(iNode) >= animation->NodeTracks.size()) {
    return &m_Identity;
  }
  const SW3NodeTrack& track = animation->NodeTracks[static_cast<std::size_t>(iNode)];
  SW3NodeCacheEntry& entry = m_NodeCache[static_cast<std::size_t>(iNode)];
  const bool bBlending = state.iSecondAnimation >= 0;
  const SW3AnimState& cached = entry.State;
  // The second frame and the blend factor count only while a second animation is named. With
  // iSecondAnimation at -1, a change of iSecondFrame from 0 to 7 is still served from the cache.
  if (!m_bAlwaysRecompute && cached.iAnimation == state.iAnimation && cached.iFrame == state.iFrame &&
      cached.iSecondAnimation == state.iSecondAnimation &&
      (!bBlending || (cached.iSecondFrame == state.iSecondFrame && cached.fBlend == state.fBlend))) {
    return &entry.Matrix;
  }
  // Parents that have to be computed are counted as well: the first request for a node two levels
  // below its root adds three.
  ++m_nComputations;
  entry.State.iAnimation = state.iAnimation;
  entry.State.iFrame = state.iFrame;
  entry.State.iSecondAnimation = state.iSecondAnimation;
  if (bBlending) {
    entry.State.iSecondFrame = state.iSecondFrame;
    entry.State.fBlend = state.fBlend;
  }

  D3DXMATRIX local;
  D3DXMatrixIdentity(&local);
  const SW3Animation* second = Second(state);
  const SW3NodeTrack* secondTrack =
      second != nullptr && static_cast<std::size_t>(iNode) < second->NodeTracks.size() ? &second->NodeTracks[static_cast<std::size_t>(iNode)] : nullptr;
  SW3NodeKey a;
  SW3NodeKey b;
  // Blending needs a key from both animations. If the second animation, its node or its data is
  // missing, the first animation is used alone; its matrix, when it has no keys, is then copied as
  // it is, without a detour through a key. A track with no data leaves the identity.
  if (secondTrack != nullptr && KeyAt(track, state.iFrame, &a) && KeyAt(*secondTrack, state.iSecondFrame, &b)) {
    const SW3NodeKey blended = W3BlendKeys(&a, &b, state.fBlend);
    local = W3MatrixFromKey(&blended);
  } else if (const SW3NodeKey* key = At(track.Keys, state.iFrame)) {
    local = W3MatrixFromKey(key);
  } else if (const SW3Matrix16* matrix = At(track.Matrices, state.iFrame)) {
    std::memcpy(local.m, matrix->af, sizeof(local.m));
  }
  // Parents were checked at load; the depth bound keeps a set built
  // otherwise from recursing without end.
  if (track.iParent >= 0 && static_cast<std::size_t>(iDepth) < m_NodeCache.size()) {
    const D3DXMATRIX parent = *NodeMatrix(state, track.iParent, iDepth + 1);
    // Direct3D transforms row vectors, so local times parent applies the node's own transform
    // first and the parent's after it. The parent is evaluated for the same state, blending
    // included.
    D3DXMatrixMultiply(&entry.Matrix, &local, &parent);
  } else {
    entry.Matrix = local;
  }
  // The hook sees the matrix with the parents applied, and what it changes stays in the cache and
  // reaches the children through their parent matrix. It does not run when the cache answers, so a
  // hook whose result varies while the state stays the same needs m_bAlwaysRecompute.
  if (m_pNodeHook != nullptr) m_pNodeHook->OnNodeMatrix(iNode, track, &entry.Matrix, state.iFrame);
  return &entry.Matrix;
}

void CW3AnimSet::DecomposeNodeMatrix(const SW3AnimState& state, int iNode, D3DXVECTOR3* pScale,
                                     D3DXMATRIX* pRotation, D3DXVECTOR3* pTranslation) {
  W3DecomposeMatrix(GetNodeMatrix(state, iNode), pScale, pRotation, pTranslation);
}

void CW3AnimSet::GetNodeTransform(const SW3AnimState& state, int iNode, D3DXVECTOR3* pScale, D3DXMATRIX* pRotation,
                                  D3DXVECTOR3* pTranslation) {
  NodeTransform(state, iNode, pScale, pRotation, pTranslation, false);
}

void CW3AnimSet::GetNodeTransformOptional(const SW3AnimState& state, int iNode, D3DXVECTOR3* pScale,
                                          D3DXMATRIX* pRotation, D3DXVECTOR3* pTranslation) {
  NodeTransform(state, iNode, pScale, pRotation, pTranslation, true);
}

void CW3AnimSet::NodeTransform(const SW3AnimState& state, int iNode, D3DXVECTOR3* pScale, D3DXMATRIX* pRotation,
                               D3DXVECTOR3* pTranslation, bool bOptional) {
  const SW3Animation* animation = Animation(state.iAnimation);
  const SW3NodeTrack* track = animation != nullptr ? Column(animation->NodeTracks, iNode) : nullptr;
  D3DXMATRIX matrix;
  // A root has no parents to apply, so its stored data is read directly. This path bypasses the
  // cache, the blending and the node hook.
  if (track != nullptr && track->iParent < 0) {
    if (const SW3NodeKey* key = At(track->Keys, state.iFrame)) {
      if (pScale != nullptr) *pScale = key->vScale;
      if (pTranslation != nullptr) *pTranslation = key->vTranslation;
      if (pRotation != nullptr) W3QuatToMatrix(&key->qRotation, pRotation);
      return;
    }
    if (const SW3Matrix16* stored = At(track->Matrices, state.iFrame)) std::memcpy(matrix.m, stored->af, sizeof(matrix.m));
    else D3DXMatrixIdentity(&matrix);
  } else {
    matrix = *GetNodeMatrix(state, iNode);
  }
  // Here the split receives the caller's pointers as they are, nulls included. The other form
  // splits into locals first and copies only the parts asked for.
  if (bOptional) {
    W3SplitTransformOptional(&matrix, pScale, pRotation, pTranslation);
    return;
  }
  D3DXVECTOR3 scale;
  D3DXMATRIX rotation;
  D3DXVECTOR3 translation;
  W3SplitTransform(&matrix, &scale, &rotation, &translation);
  if (pScale != nullptr) *pScale = scale;
  if (pRotation != nullptr) *pRotation = rotation;
  if (pTranslation != nullptr) *pTranslation = translation;
}

// Looks up a list, then a target in it, then the frame. Without a value in the first animation the
// weight is 0, even if the second has one; without one in the second, the first is returned
// unblended. Weights 0.2 and 0.6 at a blend of 0.5 give 0.4.
float CW3AnimSet::GetMorphWeight(const SW3AnimState& state, int iList, int iTarget) {
  auto value = [&](const SW3Animation* animation, LONG frame, float* out) {
    if (animation == nullptr) return false;
    const std::vector<W3FloatTrack>* list = Column(animation->MorphWeights, iList);
    const W3FloatTrack* track = list != nullptr ? Column(*list, iTarget) : nullptr;
    const float* v = track != nullptr ? At(*track, frame) : nullptr;
    if (v == nullptr) return false;
    *out = *v;
    return true;
  };
  float a = 0.0f;
  float b = 0.0f;
  if (!value(Animation(state.iAnimation), state.iFrame, &a)) return 0.0f;
  if (value(Second(state), state.iSecondFrame, &b)) return Blend(a, b, state.fBlend);
  return a;
}

// The member pointer selects which set of tracks is read, so tints and alphas share the fallbacks
// used for morph weights.
float CW3AnimSet::FloatTrackValue(const SW3AnimState& state, std::vector<W3FloatTrack> SW3Animation::*tracks,
                                  int iColumn) {
  const SW3Animation* first = Animation(state.iAnimation);
  const W3FloatTrack* track = first != nullptr ? Column(first->*tracks, iColumn) : nullptr;
  const float* a = track != nullptr ? At(*track, state.iFrame) : nullptr;
  if (a == nullptr) return 0.0f;
  const SW3Animation* second = Second(state);
  const W3FloatTrack* other = second != nullptr ? Column(second->*tracks, iColumn) : nullptr;
  const float* b = other != nullptr ? At(*other, state.iSecondFrame) : nullptr;
  return b != nullptr ? Blend(*a, *b, state.fBlend) : *a;
}

float CW3AnimSet::GetTint(const SW3AnimState& state, int iColumn) {
  return FloatTrackValue(state, &SW3Animation::TintTracks, iColumn);
}

float CW3AnimSet::GetAlpha(const SW3AnimState& state, int iColumn) {
  return FloatTrackValue(state, &SW3Animation::AlphaTracks, iColumn);
}

// Visibility is not weighted by the blend factor: the column must be visible in both animations. A
// second animation that exists but has no entry for the column hides it, whereas the float tracks
// fall back to the first animation.
BOOL CW3AnimSet::GetVisibility(const SW3AnimState& state, int iColumn) {
  const SW3Animation* first = Animation(state.iAnimation);
  const std::vector<BYTE>* track = first != nullptr ? Column(first->VisibilityTracks, iColumn) : nullptr;
  const BYTE* a = track != nullptr ? At(*track, state.iFrame) : nullptr;
  if (a == nullptr) return FALSE;
  const SW3Animation* second = Second(state);
  if (second == nullptr) return *a != 0;
  const std::vector<BYTE>* other = Column(second->VisibilityTracks, iColumn);
  const BYTE* b = other != nullptr ? At(*other, state.iSecondFrame) : nullptr;
  return *a != 0 && b != nullptr && *b != 0;
}

// Whole numbers are not blended; the second animation is ignored. A missing track also gives 0,
// and HasValueTrack tells that apart from a stored 0.
LONG CW3AnimSet::GetValue(const SW3AnimState& state, int iColumn) {
  const SW3Animation* first = Animation(state.iAnimation);
  const std::vector<LONG>* track = first != nullptr ? Column(first->ValueTracks, iColumn) : nullptr;
  const LONG* value = track != nullptr ? At(*track, state.iFrame) : nullptr;
  return value != nullptr ? *value : 0;
}

BOOL CW3AnimSet::HasValueTrack(int iAnimation, int iColumn) {
  const SW3Animation* animation = Animation(iAnimation);
  const std::vector<LONG>* track = animation != nullptr ? Column(animation->ValueTracks, iColumn) : nullptr;
  return track != nullptr && !track->empty();
}

// The result points either at the record stored in the animation or at m_RecordResult, which a
// later call may overwrite. Callers that need two records at once have to copy the first.
const SW3CameraRecord* CW3AnimSet::GetCameraRecord(const SW3AnimState& state, int iColumn) {
  const SW3Animation* first = Animation(state.iAnimation);
  const std::vector<SW3CameraRecord>* track = first != nullptr ? Column(first->CameraTracks, iColumn) : nullptr;
  const SW3CameraRecord* a = track != nullptr ? At(*track, state.iFrame) : nullptr;
  if (a == nullptr) {
    m_RecordResult = SW3CameraRecord();
    return &m_RecordResult;
  }
  const SW3Animation* second = Second(state);
  const std::vector<SW3CameraRecord>* other = second != nullptr ? Column(second->CameraTracks, iColumn) : nullptr;
  const SW3CameraRecord* b = other != nullptr ? At(*other, state.iSecondFrame) : nullptr;
  if (b == nullptr) return a;
  // Each of the thirteen floats is blended by itself: fields of view of 1.0 and 0.6 at a blend of
  // 0.25 give 0.9.
  for (int i = 0; i < 13; ++i) m_RecordResult.af[i] = Blend(a->af[i], b->af[i], state.fBlend);
  return &m_RecordResult;
}
