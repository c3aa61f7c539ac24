/*
 * Checks CW3AnimSet through its getters, on small sets built by hand. Translation and Key make
 * single poses with a recognisable x, TwoAnimations combines them into a set, and State names the
 * animations, frames and blend factor a getter is asked for. The set keeps computed node matrices
 * per state, so a test that edits tracks after a matrix was computed has to set m_bAlwaysRecompute
 * before it asks for the same state again.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/objects/W3AnimSet.h"

namespace {

// Elements 12 to 14 are the fourth row, so x comes back as _41 of the matrix that GetNodeMatrix
// returns.
SW3Matrix16 Translation(float x, float y, float z) {
  SW3Matrix16 m;
  m.af[0] = m.af[5] = m.af[10] = m.af[15] = 1.0f;
  m.af[12] = x;
  m.af[13] = y;
  m.af[14] = z;
  return m;
}

// No rotation (w = 1) and unit scale, so only x moves the node.
SW3NodeKey Key(float x) {
  SW3NodeKey key;
  key.vTranslation = D3DXVECTOR3(x, 0.0f, 0.0f);
  key.vScale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
  key.qRotation.w = 1.0f;
  return key;
}

// Two animations of a root with matrices and a child with keys, and one of
// every scalar track.
CW3AnimSet TwoAnimations() {
  CW3AnimSet set;
  // Base 0 fills the first animation and base 10 the second, so a value shows its source: a root
  // _41 of 11 is entry 1 of the second animation.
  for (float base : {0.0f, 10.0f}) {
    SW3Animation animation;
    SW3NodeTrack root;
    root.Matrices = {Translation(base, 0, 0), Translation(base + 1, 0, 0), Translation(base + 2, 0, 0)};
    SW3NodeTrack child;
    child.iParent = 0;
    child.Keys = {Key(base + 100), Key(base + 200)};
    animation.NodeTracks = {root, child};
    animation.MorphWeights = {{{base, base + 1}}};
    animation.TintTracks = {{base + 0.5f}};
    animation.AlphaTracks = {{base + 0.25f, base + 0.75f}};
    // The two animations differ at frame 1 only: {1, 1} against {1, 0}.
    animation.VisibilityTracks = {{1, base == 0.0f ? BYTE{1} : BYTE{0}}};
    SW3CameraRecord record;
    for (int i = 0; i < 13; ++i) record.af[i] = base + static_cast<float>(i);
    animation.CameraTracks = {{record}};
    animation.ValueTracks = {{7, 8}};
    // Three is the root's length. The other tracks are shorter, so a frame valid for the animation
    // can still lie past the end of a track.
    animation.iFrameCount = 3;
    set.m_Animations.push_back(animation);
  }
  // Done after the last push_back; a set is completed this way before its first GetNodeMatrix.
  set.ResizeNodeCache();
  return set;
}

// The first animation is index 0 here, and a second of -1 means that nothing is blended.
SW3AnimState State(LONG frame, LONG second = -1, LONG secondFrame = 0, float blend = 0.0f) {
  return SW3AnimState{0, frame, second, secondFrame, blend};
}

TEST(W3AnimSet, OneMatrixTrackGivesItAtEveryFrame) {
  CW3AnimSet set;
  SW3Animation animation;
  SW3NodeTrack node;
  node.Matrices = {Translation(4, 5, 6)};
  animation.NodeTracks = {node};
  set.m_Animations = {animation};
  set.ResizeNodeCache();
  for (LONG frame : {0, 1, 29, 1000}) EXPECT_EQ(set.GetNodeMatrix(State(frame), 0)->_41, 4.0f) << frame;
}

TEST(W3AnimSet, FramesPastTheTrackGiveItsLastEntry) {
  CW3AnimSet set = TwoAnimations();
  EXPECT_EQ(set.GetNodeMatrix(State(2), 0)->_41, 2.0f);
  EXPECT_EQ(set.GetNodeMatrix(State(3), 0)->_41, 2.0f);
  EXPECT_EQ(set.GetNodeMatrix(State(-5), 0)->_41, 0.0f);
  // The alpha track has two entries, so frame 99 gives the second, 0.75.
  EXPECT_EQ(set.GetAlpha(State(99), 0), 0.75f);
}

TEST(W3AnimSet, ChildIsItsLocalMatrixTimesItsParents) {
  CW3AnimSet set = TwoAnimations();
  const D3DXMATRIX child = *set.GetNodeMatrix(State(1), 1);
  EXPECT_EQ(child._41, 200.0f + 1.0f);
  // Translations alone cannot show the order of the product, since 200 + 1 equals 1 + 200. A
  // quarter turn about z in the child's key makes the order visible.
  set.m_Animations[0].NodeTracks[1].Keys[1].qRotation = D3DXQUATERNION();
  set.m_Animations[0].NodeTracks[1].Keys[1].qRotation.z = 0.70710677f;
  set.m_Animations[0].NodeTracks[1].Keys[1].qRotation.w = 0.70710677f;
  // State(1) was computed above; without this the matrix from before the edit could come back.
  set.m_bAlwaysRecompute = TRUE;
  D3DXMATRIX local = W3MatrixFromKey(&set.m_Animations[0].NodeTracks[1].Keys[1]);
  D3DXMATRIX parent;
  std::memcpy(parent.m, set.m_Animations[0].NodeTracks[0].Matrices[1].af, sizeof(parent.m));
  D3DXMATRIX expected;
  D3DXMatrixMultiply(&expected, &local, &parent);
  const D3DXMATRIX* rotated = set.GetNodeMatrix(State(1), 1);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(rotated->m[r][c], expected.m[r][c]) << r << c;
  }
}

TEST(W3AnimSet, BlendFactorZeroAndOneGiveEachAnimation) {
  CW3AnimSet set = TwoAnimations();
  struct SCase {
    float blend;
    float base;
  } cases[] = {{0.0f, 0.0f}, {1.0f, 10.0f}};
  for (const SCase& c : cases) {
    const SW3AnimState state = State(1, 1, 1, c.blend);
    EXPECT_FLOAT_EQ(set.GetNodeMatrix(state, 0)->_41, c.base + 1) << c.blend;
    // Child key plus root: 200 + 1 = 201 for the first animation, 210 + 11 = 221 for the second.
    EXPECT_FLOAT_EQ(set.GetNodeMatrix(state, 1)->_41, c.base + 200 + c.base + 1) << c.blend;
    EXPECT_EQ(set.GetMorphWeight(state, 0, 0), c.base + 1) << c.blend;
    EXPECT_EQ(set.GetTint(state, 0), c.base + 0.5f) << c.blend;
    EXPECT_EQ(set.GetAlpha(state, 0), c.base + 0.75f) << c.blend;
    EXPECT_EQ(set.GetCameraRecord(state, 0)->af[10], c.base + 10) << c.blend;
  }
  // Halfway between 0.5 and 10.5.
  EXPECT_FLOAT_EQ(set.GetTint(State(0, 1, 0, 0.5f), 0), 5.5f);
  // Frame 1 of the first animation holds 8; the second animation at frame 0 would give 7.
  EXPECT_EQ(set.GetValue(State(1, 1, 0, 1.0f), 0), 8) << "never blended";
}

// The blend factor plays no part: at 0 the second animation can still hide the object.
TEST(W3AnimSet, VisibilityWhileBlendingIsTheAnd) {
  CW3AnimSet set = TwoAnimations();
  EXPECT_TRUE(set.GetVisibility(State(0, 1, 0, 0.0f), 0));
  EXPECT_FALSE(set.GetVisibility(State(1, 1, 1, 0.0f), 0)) << "the second animation hides it";
  EXPECT_TRUE(set.GetVisibility(State(1), 0));
  EXPECT_FALSE(set.GetVisibility(State(1), 5)) << "no such track";
}

TEST(W3AnimSet, NodeCacheComputesOncePerState) {
  CW3AnimSet set = TwoAnimations();
  set.GetNodeMatrix(State(1), 1);
  EXPECT_EQ(set.GetComputations(), 2) << "the child and its parent";
  set.GetNodeMatrix(State(1), 1);
  // The root's matrix was kept when the child was computed, so asking for it costs nothing.
  set.GetNodeMatrix(State(1), 0);
  EXPECT_EQ(set.GetComputations(), 2);
  set.GetNodeMatrix(State(1, -1, 0, 0.7f), 0);
  EXPECT_EQ(set.GetComputations(), 2) << "the blend factor without a second animation";
  // With a second animation the blend factor belongs to the state. Only the root is asked for, so
  // the count rises by one.
  set.GetNodeMatrix(State(1, 1, 0, 0.7f), 0);
  EXPECT_EQ(set.GetComputations(), 3);
  set.GetNodeMatrix(State(1, 1, 0, 0.8f), 0);
  EXPECT_EQ(set.GetComputations(), 4);
  set.m_bAlwaysRecompute = TRUE;
  set.GetNodeMatrix(State(1, 1, 0, 0.8f), 0);
  EXPECT_EQ(set.GetComputations(), 5);
}

TEST(W3AnimSet, NodeTransformOfARootKeyIsTakenDirectly) {
  CW3AnimSet set = TwoAnimations();
  SW3NodeKey key = Key(5.0f);
  key.vScale = D3DXVECTOR3(3.0f, 3.0f, 3.0f);
  // The root still has its matrices, which would give x = 0; the expected 5 shows that the keys
  // are used.
  set.m_Animations[0].NodeTracks[0].Keys = {key};
  D3DXVECTOR3 scale;
  D3DXMATRIX rotation;
  D3DXVECTOR3 translation;
  set.GetNodeTransform(State(0), 0, &scale, &rotation, &translation);
  EXPECT_EQ(scale.x, 3.0f) << "the key's scale, not the row-length estimate";
  EXPECT_EQ(translation.x, 5.0f);
  EXPECT_EQ(rotation._11, 1.0f);
  // A child is split from its matrix: the estimate of a scale of 3 is 3.125.
  set.m_Animations[0].NodeTracks[0].Keys = {Key(5.0f)};
  set.m_Animations[0].NodeTracks[1].Keys = {key};
  set.GetNodeTransform(State(0), 1, &scale, &rotation, &translation);
  EXPECT_EQ(scale.y, 3.125f);
  // The child's own 5 plus the root's 5.
  EXPECT_EQ(translation.x, 10.0f);
  D3DXMATRIX exact;
  // Outputs may be null. Dividing the row by the estimate would give 3 / 3.125 = 0.96 here instead
  // of 1.
  set.GetNodeTransformOptional(State(0), 1, nullptr, &exact, nullptr);
  EXPECT_FLOAT_EQ(exact._22, 1.0f) << "rows normalised exactly without a scale output";
}

TEST(W3AnimSet, ParentLoopInMemoryEndsAndMissingNodesAreIdentity) {
  CW3AnimSet set = TwoAnimations();
  // The child's parent is already node 0, so this closes the loop 0, 1, 0; the walk up the parents
  // has to end.
  set.m_Animations[0].NodeTracks[0].iParent = 1;
  set.m_bAlwaysRecompute = TRUE;
  EXPECT_NE(set.GetNodeMatrix(State(0), 1), nullptr);
  EXPECT_EQ(set.GetNodeMatrix(State(0), 7)->_41, 0.0f);
  // The first field is the animation, and the set has no number 5.
  EXPECT_EQ(set.GetNodeMatrix(SW3AnimState{5, 0, -1, 0, 0.0f}, 0)->_11, 1.0f);
}

}  // namespace
