#include <gtest/gtest.h>

#include <cmath>

#include "engine/world/SwayAnimator.h"
#include "engine/world/tests/LinkedLevel.h"
#include "world/map/Map.h"
#include "world/visual/W3EntityDummy.h"

namespace {

SSwayWaveSet Wind(float direction, float amplitude) {
  SSwayWaveSet set;
  set.direction = direction;
  set.phase = 0.0f;
  for (int i = 0; i < 4; ++i) {
    set.bones[i].amplitude = amplitude * static_cast<float>(i + 1);
    set.bones[i].periodMs = 1000;
    set.bones[i].positionFrequency = 0.5f;
  }
  return set;
}

D3DXMATRIX Translation(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  m._41 = x;
  m._42 = y;
  m._43 = z;
  return m;
}

void ExpectMatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << r << "," << c;
}

TEST(SwayAnimator, Strength) {
  const struct {
    bool dying;
    DWORD now;
    float weight;
    float strength;
  } cases[] = {
      {true, 5000, 0.0f, 1.0f},  {true, 6000, 0.0f, 0.5f},   {true, 7000, 1.0f, 0.0f},
      {true, 9000, 1.0f, 0.0f},  {false, 9000, 0.0001f, 0.0f}, {false, 9000, 0.00011f, 1.0f},
      {false, 9000, 0.0f, 0.0f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(SwayStrength(c.dying, c.now, 5000, c.weight), c.strength) << c.now;
}

TEST(SwayAnimator, PhaseIsAQuickRoot) {
  EXPECT_FLOAT_EQ(SwayPhase(0.0f, 2.0f), 2.0f);
  EXPECT_FLOAT_EQ(SwayPhase(1.0f, 0.0f), 1.0f);
  // 3-4-5: x^2 + z^2 = 25 gives the bit root 5.125, close to 5.
  EXPECT_FLOAT_EQ(SwayPhase(3.0f, 4.0f), 5.125f);
}

TEST(SwayAnimator, OneBoneAgainstTheWaveFormulas) {
  SSwayWaveSet set = Wind(0.125f, 0.3f);
  set.phase = 0.2f;
  set.bones[1].biasPhase = 0.4f;
  set.bones[1].directionOffset = 0.05f;
  set.bones[1].periodMs = 1600;
  const DWORD time = 2500;
  const float phase = 3.0f;
  const float strength = 0.75f;
  // By hand for bone 1 (amplitude 0.6).
  const double bias = std::sin((0.4 + 0.2) * 1.5707964);
  const double timeTerm = 2500.0 * 3.1415927 / 1600.0;
  const double turn = (0.05 + 0.125) * 6.2831855;
  const double h = std::sin(timeTerm + std::sin(3.0 * 0.5)) * 0.6 + bias;
  const double a1 = h * 0.75 * std::cos(turn) * 1.5707964;
  const double a2 = h * 0.75 * std::sin(turn) * 1.5707964;
  SSwayQuat first, second;
  SwayBoneRotations(set, 1, time, phase, strength, &first, &second);
  EXPECT_NEAR(first.y, std::sin(a1), 1e-5);
  EXPECT_NEAR(first.w, std::cos(a1), 1e-5);
  EXPECT_NEAR(second.z, std::sin(a2), 1e-5);
  EXPECT_NEAR(second.w, std::cos(a2), 1e-5);
  EXPECT_EQ(first.x, 0.0f);
  EXPECT_EQ(second.x, 0.0f);

  // The bone matrix is the rotation of the product: a point on x turned
  // about y by 2 a1, then about z by 2 a2 (the quaternions hold the full
  // angle as their half angle).
  CSwayAnimator animator;
  animator.Update(time, phase, strength, &set, nullptr);
  ASSERT_TRUE(animator.IsOn());
  const SSwayQuat q = SwayQuatMultiply(first, second);
  D3DXMATRIX expected;
  SwayQuatToMatrix(q, &expected);
  ExpectMatrixNear(animator.GetBone(1), expected);
  // Rotation matrices keep lengths.
  const D3DXMATRIX& m = animator.GetBone(1);
  EXPECT_NEAR(m._11 * m._11 + m._12 * m._12 + m._13 * m._13, 1.0f, 1e-5f);
  // Pure y rotation checks the matrix convention: x turns towards -z.
  D3DXMATRIX yOnly;
  SwayQuatToMatrix({0.0f, std::sin(0.25f), 0.0f, std::cos(0.25f)}, &yOnly);
  EXPECT_NEAR(yOnly._11, std::cos(0.5f), 1e-6f);
  EXPECT_NEAR(yOnly._13, -std::sin(0.5f), 1e-6f);
}

TEST(SwayAnimator, BlendOfTwoWaveSets) {
  const SSwayWaveSet a = Wind(0.0f, 0.02f);
  const SSwayWaveSet b = Wind(0.0f, 0.06f);
  const float phase = 1.0f;
  CSwayAnimator onlyA, onlyB, blended;
  onlyA.Update(250, phase, 1.0f, &a, nullptr);
  onlyB.Update(250, phase, 1.0f, &b, nullptr);
  SSwayBlend blend{&a, &b, 0.0f};
  blended.Update(250, phase, 1.0f, &b, &blend);
  ExpectMatrixNear(blended.GetBone(2), onlyA.GetBone(2));
  blend.weight = 1.0f;
  blended.Update(250, phase, 1.0f, &a, &blend);
  ExpectMatrixNear(blended.GetBone(2), onlyB.GetBone(2));
  // Direction 0 turns about y alone: halfway the angle is the mean (the
  // angles are small, so the shortest arc is the direct one).
  SSwayQuat qa, qb, unused;
  SwayBoneRotations(a, 2, 250, phase, 1.0f, &qa, &unused);
  SwayBoneRotations(b, 2, 250, phase, 1.0f, &qb, &unused);
  const float mean = 0.5f * (std::atan2(qa.y, qa.w) + std::atan2(qb.y, qb.w));
  blend.weight = 0.5f;
  blended.Update(250, phase, 1.0f, &a, &blend);
  D3DXMATRIX expected;
  SwayQuatToMatrix({0.0f, std::sin(mean), 0.0f, std::cos(mean)}, &expected);
  ExpectMatrixNear(blended.GetBone(2), expected);
}

TEST(SwayAnimator, NodesAndTheOffState) {
  const SSwayWaveSet set = Wind(0.3f, 0.4f);
  CSwayAnimator animator;
  const D3DXMATRIX node = Translation(1.0f, 2.0f, 3.0f);
  D3DXMATRIX m = node;
  // Never updated or without wind: nodes stay as they are.
  animator.TransformNode(0, &m);
  ExpectMatrixNear(m, node);
  animator.Update(400, 2.0f, 1.0f, &set, nullptr);
  animator.Update(400, 2.0f, 1.0f, nullptr, nullptr);
  EXPECT_FALSE(animator.IsOn());
  animator.TransformNode(2, &m);
  ExpectMatrixNear(m, node);

  animator.Update(400, 2.0f, 1.0f, &set, nullptr);
  // Bone index below 0: not a sway node.
  m = node;
  animator.TransformNode(-1, &m);
  ExpectMatrixNear(m, node);
  // The bone turns first, then the node's own transform (translation kept).
  m = node;
  animator.TransformNode(3, &m);
  D3DXMATRIX expected;
  D3DXMatrixMultiply(&expected, &animator.GetBone(3), &node);
  ExpectMatrixNear(m, expected);
  EXPECT_FLOAT_EQ(m._41, 1.0f);
  // Index 4 and above use bone 3.
  D3DXMATRIX high = node;
  animator.TransformNode(7, &high);
  ExpectMatrixNear(high, m);
  // Strength 0 bends nothing (bias 0 with phase 0).
  animator.Update(400, 2.0f, 0.0f, &set, nullptr);
  m = node;
  animator.TransformNode(1, &m);
  ExpectMatrixNear(m, node);
}

TEST(SwayAnimator, DefaultValueSource) {
  CEffectValueSource source;
  const struct {
    LONG kind;
    float value;
  } cases[] = {{0, 1000.0f}, {1, 0.5f}, {2, 2000.0f}, {3, 5.0f}, {4, 0.0f}, {7, 0.0f}, {-1, 0.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(source.GetValue(c.kind), c.value) << c.kind;
  EXPECT_FLOAT_EQ(source.GetGroundHeight(3.0f, 4.0f), 0.0f);
}

TEST(SwayAnimator, SwayBonesAreNamedSwayAndADigit) {
  const struct {
    const char* name;
    int bone;
  } cases[] = {{"sway0", 0}, {"sway3", 3}, {"sway7", 7}, {"sway", -1}, {"sway10", -1},
               {"Sway1", -1}, {"swayA", -1}, {"trunk", -1}, {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(SwayBoneOfName(c.name), c.bone) << c.name;
  EXPECT_EQ(SwayBoneOfName(nullptr), -1);
}

TEST(SwayAnimator, AsNodeHookItTurnsOnlySwayNodesAndHighBonesUseBoneThree) {
  SSwayWaveSet wind;
  wind.direction = 0.125f;
  for (int i = 0; i < 4; ++i) {
    wind.bones[i].amplitude = 0.1f * static_cast<float>(i + 1);
    wind.bones[i].periodMs = 1000;
    wind.bones[i].biasPhase = 0.5f;
  }
  CSwayAnimator sway;
  sway.Update(250, 1.0f, 1.0f, &wind, nullptr);
  auto hooked = [&](const char* name) {
    SW3NodeTrack track;
    track.strName = name;
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 1.0f, 2.0f, 3.0f);
    sway.OnNodeMatrix(0, track, &m, 0);
    return m;
  };
  D3DXMATRIX plain;
  D3DXMatrixTranslation(&plain, 1.0f, 2.0f, 3.0f);
  EXPECT_EQ(hooked("trunk"), plain);
  D3DXMATRIX expected;
  D3DXMatrixMultiply(&expected, &sway.GetBone(3), &plain);
  EXPECT_EQ(hooked("sway3"), expected);
  EXPECT_EQ(hooked("sway6"), expected);
  D3DXMatrixMultiply(&expected, &sway.GetBone(1), &plain);
  EXPECT_EQ(hooked("sway1"), expected);
  EXPECT_NE(hooked("sway1"), plain);
  // Without a wind record nothing bends.
  sway.Update(250, 1.0f, 1.0f, nullptr, nullptr);
  EXPECT_EQ(hooked("sway1"), plain);
}

TEST(SwayAnimator, EntityValueSource) {
  CW3EntityDummy attachment;
  attachment.StartTime = 4321;
  attachment.fSpeed = 1.25f;
  CEntityEffectValueSource with(nullptr, &attachment, nullptr);
  CEntityEffectValueSource without(nullptr, nullptr, nullptr);
  const struct {
    LONG kind;
    float with, without;
  } cases[] = {{0, 0.0f, 0.0f}, {1, 0.0f, 0.0f}, {2, 4321.0f, 0.0f}, {3, 2.5f, 0.0f}, {7, 0.0f, 0.0f}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(with.GetValue(c.kind), c.with) << c.kind;
    EXPECT_FLOAT_EQ(without.GetValue(c.kind), c.without) << c.kind;
  }
  EXPECT_FLOAT_EQ(without.GetGroundHeight(3.0f, 4.0f), 0.0f);
}

// A level linked into a world, its 8 x 8 link grid open from cell column 6
// on (column 5 has two open corners of four): the ground under a world
// point is the world's where the level's cell half the grid back opens onto
// it, else the level's at that shifted point. The level rises with x, the
// world is flat at 20.
TEST(SwayAnimator, GroundHeightThroughALinkedLevel) {
  CMap world(20, 20, nullptr);
  world.InitHeightsFromGrid(19.5f, nullptr, 0, 0);
  CMap level(16, 12, nullptr);
  for (LONG y = 0; y <= 12; ++y)
    for (LONG x = 0; x <= 16; ++x) level.GetVertex(x, y)->fHeight = static_cast<float>(x);
  level.RecalcCells(nullptr, nullptr);
  CEntityEffectValueSource plain(nullptr, nullptr, &level);
  EXPECT_FLOAT_EQ(plain.GetGroundHeight(6.0f, 8.0f), 6.0f);
  OpenLevelOntoWorld(level, &world, 8, 6);
  CEntityEffectValueSource linked(nullptr, nullptr, &level);
  const struct {
    float x, y, height;
  } cases[] = {
      {6.0f, 8.0f, 2.0f},    // level cell (2, 4): closed, the level's height at (2, 4)
      {14.0f, 8.0f, 20.0f},  // level cell (10, 4): open
      {10.0f, 8.0f, 20.0f},  // column 6, the first open one
      {9.0f, 8.0f, 5.0f},    // column 5: marks sum to 4
      {9.4f, 8.0f, 5.4f},    // rounds to column 5
      {9.6f, 8.0f, 20.0f},   // rounds to column 6
  };
  for (const auto& c : cases) EXPECT_NEAR(linked.GetGroundHeight(c.x, c.y), c.height, 1e-4f) << c.x;
}

}  // namespace
