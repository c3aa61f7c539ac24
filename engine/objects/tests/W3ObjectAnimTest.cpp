#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/objects/tests/W3ObjectFixture.h"

namespace {

// A skinned triangle whose one bone follows node 0, with an identity
// inverse bind matrix.
CW3ModelData AnimTestSkinnedModel() {
  CW3ModelData model;
  CW3Mesh mesh;
  mesh.m_Positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh.m_Corners = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  mesh.m_Triangles = {{{0, 1, 2}, 0}};
  SW3Bone bone;
  bone.iTrack = 0;
  bone.afInverseBind[0] = bone.afInverseBind[5] = bone.afInverseBind[10] = bone.afInverseBind[15] = 1.0f;
  mesh.m_Bones = {bone};
  model.m_Meshes = {mesh};
  return model;
}

class W3ObjectAnimTest : public W3ObjectFixture {
 protected:
  std::unique_ptr<CW3Object> Loaded(const char* name, const CW3ModelData& model, const CW3AnimSet& anims) {
    m_Main.Put(name, ObjectFileOf(model, anims));
    DWORD result = 0;
    auto object = NewObject(name, &result);
    EXPECT_EQ(result, XXX_OK);
    return object;
  }
};

TEST_F(W3ObjectAnimTest, PositionsAndFramesBecomeFramesOfTheAnimation) {
  CW3AnimSet anims;
  anims.m_Animations = {NodeStepAnimation(31, 1.0f), NodeStepAnimation(4, 1.0f)};
  auto object = Loaded("walk.gobj", AnimTestSkinnedModel(), anims);
  struct SCase {
    LONG animation;
    bool position;
    float value;  // position, or frame
    LONG frame;
  };
  const SCase cases[] = {
      {0, true, 1.0f, 30},    // asks for frame 31, the last is 30
      {0, true, 0.5f, 16},    // 15.5 and the small constant round up
      {0, true, 0.0f, 0},
      {1, true, 0.5f, 2},
      {1, true, 1.0f, 3},
      {0, false, -4.0f, 0},
      {0, false, 30.0f, 30},
      {0, false, 31.0f, 30},
      {1, false, 9.0f, 3},
  };
  for (const SCase& c : cases) {
    const DWORD result = c.position ? object->SetAnimPosition(c.animation, c.value, 7)
                                    : object->SetAnimFrame(c.animation, static_cast<LONG>(c.value), 7);
    ASSERT_EQ(result, XXX_OK);
    EXPECT_EQ(object->GetCurrentFrame(), c.frame) << c.animation << " " << c.value;
    EXPECT_EQ(object->GetAnimState().iFrame, c.frame);
    EXPECT_EQ(object->GetCurrentAnimation(), c.animation);
    // The palette was filled for the frame.
    EXPECT_EQ(object->GetPart(0)->m_pBonePalette->iKey, c.frame);
    EXPECT_FLOAT_EQ(object->GetPart(0)->m_pBonePalette->Matrices[0]._14, static_cast<float>(c.frame + 1));
  }
  EXPECT_EQ(object->GetAnimCount(), 2);
  EXPECT_EQ(object->GetAnimFrameCount(1), 4);
  EXPECT_EQ(object->GetAnimFrameCount(5), 31);  // an unknown index counts as the first
}

TEST_F(W3ObjectAnimTest, ModelWithoutAnimationsHasOneFrameAndTheIdentity) {
  auto object = Loaded("still.gobj", AnimTestSkinnedModel(), CW3AnimSet());
  EXPECT_EQ(object->GetAnimCount(), 0);
  EXPECT_EQ(object->GetAnimFrameCount(0), 1);
  ASSERT_EQ(object->SetAnimFrame(0, 5, 0), XXX_OK);
  EXPECT_EQ(object->GetCurrentFrame(), 0);
  const D3DXMATRIX* matrix = object->EvalAnim(0, 3, 0);
  ASSERT_NE(matrix, nullptr);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  EXPECT_EQ(std::memcmp(matrix, &identity, sizeof(identity)), 0);
  // The palette of the rest pose is the inverse bind matrix.
  EXPECT_EQ(std::memcmp(&object->GetPart(0)->m_pBonePalette->Matrices[0], &identity, sizeof(identity)), 0);

  DWORD result = 0;
  auto missing = NewObject("missing.gobj", &result);
  EXPECT_EQ(missing->EvalAnim(0, 0, 0), nullptr);
  EXPECT_EQ(missing->GetAnimCount(), 0);
  EXPECT_EQ(missing->SetAnimFrame(0, 0, 0), 0x80004005u);
}

TEST_F(W3ObjectAnimTest, SecondaryAnimationIsBlendedIntoThePalettes) {
  CW3AnimSet anims;
  anims.m_Animations = {NodeStepAnimation(3, 1.0f), NodeStepAnimation(3, 10.0f)};
  auto object = Loaded("blend.gobj", AnimTestSkinnedModel(), anims);
  struct SCase {
    LONG second;
    LONG secondFrame;
    float blend;
    LONG expectedSecondFrame;
    float translation;  // of the bone at primary frame 1 (x 2)
  };
  const SCase cases[] = {
      {1, 0, 0.5f, 0, 6.0f},     // halfway from 2 to 10
      {1, 2, 0.25f, 2, 9.0f},    // a quarter of the way from 2 to 30
      {1, 99, 1.0f, 2, 30.0f},   // past the end: the last frame
      {1, -3, 1.0f, 0, 10.0f},   // negative: frame 0
      {-1, 2, 0.5f, -1, 2.0f},   // a negative index clears it
  };
  for (const SCase& c : cases) {
    ASSERT_EQ(object->SetBlendAnim(c.second, c.secondFrame, c.blend), XXX_OK);
    EXPECT_EQ(object->GetAnimState().iSecondAnimation, c.second);
    if (c.second >= 0) {
      EXPECT_EQ(object->GetAnimState().iSecondFrame, c.expectedSecondFrame);
    }
    ASSERT_EQ(object->SetAnimFrame(0, 1, 0), XXX_OK);
    EXPECT_FLOAT_EQ(object->GetPart(0)->m_pBonePalette->Matrices[0]._14, c.translation) << c.secondFrame;
  }
  // The relative form: 0.5 of 3 frames is frame 2.
  ASSERT_EQ(object->SetBlendAnimPosition(1, 0.5f, 1.0f), XXX_OK);
  EXPECT_EQ(object->GetAnimState().iSecondFrame, 2);
  ASSERT_EQ(object->SetBlendAnimPosition(-1, 0.5f, 1.0f), XXX_OK);
  EXPECT_EQ(object->GetAnimState().iSecondAnimation, -1);
}

TEST_F(W3ObjectAnimTest, EvalAnimLimitsFramesPastTheEndAndPassesNegativeFramesOn) {
  CW3AnimSet anims;
  anims.m_Animations = {NodeStepAnimation(3, 1.0f)};
  auto object = Loaded("eval.gobj", AnimTestSkinnedModel(), anims);
  // A blend set for drawing does not reach EvalAnim.
  ASSERT_EQ(object->SetBlendAnim(0, 0, 1.0f), XXX_OK);
  struct SCase {
    LONG frame;
    float translation;
  };
  const SCase cases[] = {{0, 1.0f}, {2, 3.0f}, {3, 3.0f}, {50, 3.0f}};
  for (const SCase& c : cases) {
    const D3DXMATRIX* matrix = object->EvalAnim(0, c.frame, 0);
    ASSERT_NE(matrix, nullptr);
    EXPECT_FLOAT_EQ(matrix->_41, c.translation) << c.frame;
  }
  // Frame 50 is asked as frame 2: answered from frame 2's cache entry.
  object->EvalAnim(0, 2, 0);
  int before = object->GetAnimSet().GetComputations();
  object->EvalAnim(0, 50, 0);
  EXPECT_EQ(object->GetAnimSet().GetComputations(), before);
  // Frame -1 reaches the animation set as -1: a state of its own, computed
  // again rather than answered from frame 0's cache entry.
  object->EvalAnim(0, 0, 0);
  before = object->GetAnimSet().GetComputations();
  object->EvalAnim(0, -1, 0);
  EXPECT_EQ(object->GetAnimSet().GetComputations(), before + 1);
}

// Records what it is told and moves every node 100 along y.
class CAnimTestObserver : public IW3DrawObserver {
 public:
  bool OnMesh(LONG, const CW3Mesh&) override { return true; }
  void OnMeshDone(LONG, const CW3Mesh&) override {}
  void OnBegin(CW3Object* pObject) override { begun.push_back(pObject); }
  void OnFrame(LONG iFrame) override { frames.push_back(iFrame); }
  void OnWorldMatrix(const D3DMATRIX&) override {}
  void OnNodeMatrix(int, const SW3NodeTrack&, D3DXMATRIX* pMatrix, LONG iFrame) override {
    pMatrix->_42 += 100.0f;
    nodeFrames.push_back(iFrame);
  }
  std::vector<CW3Object*> begun;
  std::vector<LONG> frames;
  std::vector<LONG> nodeFrames;
};

TEST_F(W3ObjectAnimTest, ObserverSeesEveryPoseAndHooksTheNodes) {
  CW3AnimSet anims;
  anims.m_Animations = {NodeStepAnimation(3, 1.0f)};
  auto object = Loaded("seen.gobj", AnimTestSkinnedModel(), anims);
  CAnimTestObserver observer;
  object->SetObserver(&observer);
  ASSERT_EQ(object->SetAnimFrame(0, 9, 0), XXX_OK);
  ASSERT_EQ(object->SetAnimFrame(0, -2, 0), XXX_OK);
  EXPECT_EQ(observer.begun, (std::vector<CW3Object*>{object.get(), object.get()}));
  EXPECT_EQ(observer.frames, (std::vector<LONG>{2, 0}));
  EXPECT_EQ(observer.nodeFrames, (std::vector<LONG>{2, 0}));
  // The hook's change reaches the palette (row 1 of the transposed matrix).
  EXPECT_FLOAT_EQ(object->GetPart(0)->m_pBonePalette->Matrices[0]._24, 100.0f);

  // A reset request: nodes are computed again even for the same pose, and
  // the pose clears only the object's request.
  ASSERT_EQ(object->SetAnimFrame(0, 0, 0), XXX_OK);
  EXPECT_EQ(observer.nodeFrames.size(), 2u);  // served from the cache
  object->RequestAnimReset();
  EXPECT_TRUE(object->IsAnimResetRequested());
  ASSERT_EQ(object->SetAnimFrame(0, 0, 0), XXX_OK);
  EXPECT_FALSE(object->IsAnimResetRequested());
  EXPECT_TRUE(object->GetAnimSet().m_bAlwaysRecompute);
  EXPECT_EQ(observer.nodeFrames.size(), 3u);

  object->SetObserver(nullptr);
  ASSERT_EQ(object->SetAnimFrame(0, 1, 0), XXX_OK);
  EXPECT_EQ(observer.frames.size(), 4u);
  EXPECT_FLOAT_EQ(object->GetPart(0)->m_pBonePalette->Matrices[0]._24, 0.0f);
}

TEST_F(W3ObjectAnimTest, LightSetBlending) {
  CW3ModelData model;
  model.m_LightSets.resize(3);
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < W3_LIGHT_SET_FLOATS; ++i) model.m_LightSets[k].af[i] = static_cast<float>(100 * k + i);
  }
  auto object = Loaded("lights.gobj", model, CW3AnimSet());
  ASSERT_EQ(object->Realize(), XXX_OK);
  struct SCase {
    bool on;
    LONG b, c;
    float t;
    bool blends;
    LONG lower, higher;
    float lowerWeight;
    float first, last;  // floats 0 and 21 of the current light set
  };
  const SCase cases[] = {
      {true, 1, 1, 0.3f, true, 1, -1, 1.0f, 100.0f, 121.0f},
      {true, 2, 0, 0.25f, true, 0, 2, 0.75f, 50.0f, 71.0f},
      {true, 0, 2, 0.25f, true, 0, 2, 0.25f, 150.0f, 171.0f},
      {true, 0, 1, 1.0f, true, 0, 1, 1.0f, 0.0f, 21.0f},
      {false, 0, 1, 0.5f, false, 0, 0, 0.0f, 0.0f, 0.0f},
      {true, 3, 0, 0.5f, false, 0, 0, 0.0f, 0.0f, 0.0f},
      {true, 0, -1, 0.5f, false, 0, 0, 0.0f, 0.0f, 0.0f},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.on << " " << c.b << " " << c.c << " " << c.t);
    const float* set = object->BlendLightSets(c.on, c.b, c.c, c.t);
    EXPECT_EQ(set != nullptr, c.blends);
    EXPECT_EQ(object->IsLightSetBlendOn(), c.blends);
    if (!c.blends) continue;
    EXPECT_EQ(set, object->GetCurrentLightSet());
    EXPECT_EQ(object->GetLowerLightSet(), c.lower);
    EXPECT_EQ(object->GetHigherLightSet(), c.higher);
    EXPECT_FLOAT_EQ(object->GetLowerLightSetWeight(), c.lowerWeight);
    EXPECT_FLOAT_EQ(set[0], c.first);
    EXPECT_FLOAT_EQ(set[21], c.last);
  }

  // One light set: nothing to blend.
  CW3ModelData single;
  single.m_LightSets.resize(1);
  auto lone = Loaded("lone.gobj", single, CW3AnimSet());
  EXPECT_EQ(lone->BlendLightSets(true, 0, 0, 0.5f), nullptr);
  EXPECT_FALSE(lone->IsLightSetBlendOn());
}

}  // namespace
