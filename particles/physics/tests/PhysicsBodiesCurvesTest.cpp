// The physics library's sphere bodies, curves and scratch buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/errors/XxxException.h"
#include "core/memory/MemoryControl.h"
#include "particles/physics/PhysicsBodies.h"
#include "particles/physics/PhysicsCurves.h"
#include "particles/physics/PhysicsParticles.h"
#include "platform/win32/Win32Memory.h"

namespace {

// One call of the event callback, kept in the order of arrival. In these tests kind 0 is a hit and
// kind 1 is coming to rest; reason 0 is the body's box, 1 the ground and 2 another body, which is
// then named in other.
struct SPhysicsBodyEvent {
  HPBODY body;
  int kind;
  int reason;
  HPBODY other;
};

void RecordPhysicsBodyEvent(HPBODY body, int kind, int reason, HPBODY other, void* user) {
  // The user pointer must be the vector registered in SetUp, since the cast cannot check its type.
  static_cast<std::vector<SPhysicsBodyEvent>*>(user)->push_back({body, kind, reason, other});
}

// Bodies, settings and the context belong to the whole process, so each test starts from a
// shut-down library and a fresh context. Bodies are not freed one by one: the shutdown in TearDown
// frees those that a test leaves behind.
class PhysicsBodies : public ::testing::Test {
 protected:
  void SetUp() override {
    // InitPhysics answers 1 while a context exists, so one left by an earlier test has to go
    // first.
    ShutdownPhysics();
    ASSERT_EQ(InitPhysics(), 0);
    SetPhysicsEventCallback(&RecordPhysicsBodyEvent, &m_Events);
  }
  void TearDown() override { ShutdownPhysics(); }

  // Makes a body with user value 0 and the radius of 1 that new bodies start with. The expected
  // positions in the collision and ground tests depend on that radius.
  static HPBODY Body(float x, float y, float z, float vx, float vy, float vz, int flags) {
    HPBODY b = CreatePhysicsBody(0, flags);
    SetPhysicsBodyPosition(b, x, y, z);
    SetPhysicsBodyVelocity(b, vx, vy, vz);
    return b;
  }

  // The library holds the address of this vector as the callback's user pointer. TearDown shuts
  // the library down while the vector still exists.
  std::vector<SPhysicsBodyEvent> m_Events;
};

// The global settings come before the creation because a new body takes its box, acceleration and
// rest thresholds from them. The bounds differ on every axis so that a mixed-up axis shows.
TEST_F(PhysicsBodies, ANewBodyTakesTheValuesAtStart) {
  SetPhysicsWorldBounds(-10.0f, -20.0f, -30.0f, 10.0f, 20.0f, 30.0f);
  SetPhysicsGravity(0.0f, -0.5f, 0.0f);
  SetPhysicsRestThreshold(0.1f, 0.2f, 0.3f);
  HPBODY b = CreatePhysicsBody(77, kPhysicsBodyStepped);
  EXPECT_EQ(GetPhysicsBodyUserValue(b), 77);
  EXPECT_EQ(GetPhysicsBodyRadius(b), 1.0f);
  // The world bounds drawn in by the radius of 1, so that they limit the centre: -10 + 1 = -9 and
  // 10 - 1 = 9. The order is min, max for each axis, unlike the arguments of
  // SetPhysicsWorldBounds.
  const float box[6] = {-9.0f, 9.0f, -19.0f, 19.0f, -29.0f, 29.0f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b->afBox[i], box[i]) << i;
  EXPECT_EQ(b->afAcceleration[1], -0.5f);
  EXPECT_EQ(b->afRest[2], 0.3f);
  EXPECT_EQ(b->fMass, 1.0f);
  EXPECT_EQ(b->fCollisionRestitution, 0.8f);
  EXPECT_EQ(b->fWallRestitution, 0.9f);
  EXPECT_EQ(b->fOwnerFloat, 0.1f);
  EXPECT_EQ(b->afSpin[0], 1.0f);
  // A new radius works the box out again from the world bounds: -10 + 2 = -8 for min x and 30 - 2
  // = 28 for max z.
  SetPhysicsBodyRadius(b, 2.0f);
  EXPECT_EQ(b->afBox[0], -8.0f);
  EXPECT_EQ(b->afBox[5], 28.0f);
  SetPhysicsCoefficient(b, 0, 0.25f);
  SetPhysicsCoefficient(b, 1, 0.5f);
  SetPhysicsCoefficient(b, 3, 4.0f);
  // Coefficient 2 is the global ground restitution and belongs to no body, so it is set even with
  // a null handle. Index 9 in the next call names no coefficient and must leave the four checked
  // values alone.
  SetPhysicsCoefficient(nullptr, 2, 0.75f);
  SetPhysicsCoefficient(b, 9, 99.0f);
  EXPECT_EQ(b->fWallRestitution, 0.25f);
  EXPECT_EQ(b->fCollisionRestitution, 0.5f);
  EXPECT_EQ(b->fFourthCoefficient, 4.0f);
  EXPECT_EQ(GetPhysicsGroundRestitution(), 0.75f);
}

TEST_F(PhysicsBodies, TwoTouchingSpheresShareTheirMomentum) {
  // At y 50 both spheres are well above the flat ground at 0, so the only event is their own
  // contact.
  HPBODY a = Body(0.0f, 50.0f, 0.0f, 1.0f, 0.0f, 0.0f, kPhysicsBodyStepped | kPhysicsBodyColliding);
  HPBODY b = Body(1.5f, 50.0f, 0.0f, 0.0f, 0.0f, 0.0f, kPhysicsBodyColliding);
  // Set by hand so that the hit has something to wake: b must no longer be at rest afterwards.
  b->bAtRest = 1;
  PhysicsBodyControlStep();
  // Moved out to touch b; with k = 0.8 x 0.8 and w = (1 + k) / 2:
  // v = w - k, v' = w.
  float p[3], va[3], vb[3];
  GetPhysicsBodyPosition(a, &p[0], &p[1], &p[2]);
  // The radii add up to 2 and b is at 1.5, so a is put back to 1.5 - 2 = -0.5.
  EXPECT_FLOAT_EQ(p[0], -0.5f);
  GetPhysicsBodyVelocity(a, &va[0], &va[1], &va[2]);
  GetPhysicsBodyVelocity(b, &vb[0], &vb[1], &vb[2]);
  // With k = 0.64 and w = 0.82 this is 0.82 - 0.64. Both masses are 1, so the two velocities must
  // still add up to the 1.0 that a brought in.
  EXPECT_FLOAT_EQ(va[0], 0.18f);
  EXPECT_FLOAT_EQ(vb[0], 0.82f);
  EXPECT_FLOAT_EQ(va[0] + vb[0], 1.0f);
  EXPECT_EQ(IsPhysicsBodyAtRest(b), 0);
  // The pair is reported once, for the stepped body a, with b as the other one.
  ASSERT_EQ(m_Events.size(), 1u);
  EXPECT_EQ(m_Events[0].body, a);
  EXPECT_EQ(m_Events[0].kind, 0);
  EXPECT_EQ(m_Events[0].reason, 2);
  EXPECT_EQ(m_Events[0].other, b);
  // The spin follows the horizontal speed.
  EXPECT_FLOAT_EQ(a->afAngularVelocity[1], 0.18f * 0.18f);
  // b is not stepped: it has not moved.
  GetPhysicsBodyPosition(b, &p[0], &p[1], &p[2]);
  EXPECT_EQ(p[0], 1.5f);
}

TEST_F(PhysicsBodies, ABodyBouncesOffItsBoxAndComesToRest) {
  HPBODY b = Body(4.5f, 50.0f, 0.0f, 6.0f, 0.0f, 0.0f, kPhysicsBodyStepped);
  // A box given directly limits the centre and is not drawn in by the radius: the body below stops
  // at 5, not at 4.
  SetPhysicsBodyBox(b, -5.0f, 0.0f, -5.0f, 5.0f, 100.0f, 5.0f);
  PhysicsBodyControlStep();
  float p[3], v[3];
  GetPhysicsBodyPosition(b, &p[0], &p[1], &p[2]);
  GetPhysicsBodyVelocity(b, &v[0], &v[1], &v[2]);
  // The step would reach 4.5 + 6 = 10.5, so the body is put on the face at 5 and its velocity
  // becomes -0.9 x 6 = -5.4.
  EXPECT_EQ(p[0], 5.0f);
  EXPECT_FLOAT_EQ(v[0], -5.4f);
  ASSERT_EQ(m_Events.size(), 1u);
  EXPECT_EQ(m_Events[0].reason, 0);

  // Below every threshold after the bounce: at rest, and it stays put.
  m_Events.clear();
  SetPhysicsBodyRestThreshold(b, 1.0f, 1.0f, 1.0f);
  // With 0.5 the bounce turns 1.5 into -0.75, below the threshold of 1. The earlier 0.9 would
  // leave 1.35 and the body would go on moving.
  SetPhysicsCoefficient(b, 0, 0.5f);
  SetPhysicsBodyPosition(b, 4.5f, 50.0f, 0.0f);
  SetPhysicsBodyVelocity(b, 1.5f, 0.2f, 0.0f);
  PhysicsBodyControlStep();
  EXPECT_EQ(IsPhysicsBodyAtRest(b), 1);
  EXPECT_EQ(GetPhysicsBodySpeed(b), 0.0f);
  // The hit is reported first and the coming to rest second. The second event repeats reason 0,
  // the box that caused it.
  ASSERT_EQ(m_Events.size(), 2u);
  EXPECT_EQ(m_Events[1].kind, 1);
  EXPECT_EQ(m_Events[1].reason, 0);
  SetPhysicsBodyAngularVelocity(b, 0.0f, 1.0f, 0.0f);
  // Compared with the value before the step, because the earlier steps may already have turned the
  // body.
  const float rotation = b->afRotation[1];
  PhysicsBodyControlStep();
  GetPhysicsBodyPosition(b, &p[0], &p[1], &p[2]);
  EXPECT_EQ(p[0], 5.0f);
  EXPECT_EQ(b->afRotation[1], rotation + 1.0f);  // rotation goes on at rest
  // The body is at rest already, so stopping it again must not report a second rest event.
  StopPhysicsBody(b);
  EXPECT_EQ(m_Events.size(), 2u);
}

TEST_F(PhysicsBodies, TheGroundReflectsOrStopsLikeAWall) {
  // Falling on flat ground: reflected with 0.8 x 0.9.
  HPBODY b = Body(0.0f, 1.5f, 0.0f, 0.0f, -1.0f, 0.0f, kPhysicsBodyStepped);
  PhysicsBodyControlStep();
  float p[3], v[3];
  GetPhysicsBodyPosition(b, &p[0], &p[1], &p[2]);
  GetPhysicsBodyVelocity(b, &v[0], &v[1], &v[2]);
  // The centre would fall to 0.5, but a sphere of radius 1 on ground at height 0 has its centre at
  // 1.
  EXPECT_EQ(p[1], 1.0f);
  // 0.8 x 0.9 = 0.72, which makes this 0.72 x 0.44 = 0.3168 upwards.
  EXPECT_FLOAT_EQ(v[1], 0.72f * (-1.0f + 2.0f * 0.72f));
  ASSERT_EQ(m_Events.size(), 1u);
  EXPECT_EQ(m_Events[0].reason, 1);

  // Deep under the ground: a wall, the horizontal velocity turns.
  HPBODY w = Body(0.0f, -2.0f, 0.0f, 1.0f, 0.0f, 1.0f, kPhysicsBodyStepped);
  // Takes b out of the stepping but does not free it: its position is still read through the
  // handle below.
  RemovePhysicsBody(b);
  PhysicsBodyControlStep();
  GetPhysicsBodyVelocity(w, &v[0], &v[1], &v[2]);
  // The wall turns the horizontal velocity at full size, without a restitution factor, and does
  // not lift the body out of the ground.
  EXPECT_EQ(v[0], -1.0f);
  EXPECT_EQ(v[2], -1.0f);
  GetPhysicsBodyPosition(w, &p[0], &p[1], &p[2]);
  EXPECT_EQ(p[1], -2.0f);
  // b left the stepped list: it did not move again.
  GetPhysicsBodyPosition(b, &p[0], &p[1], &p[2]);
  EXPECT_EQ(p[1], 1.0f);
}

// Velocities lie from -range up to, but not including, range. Positions keep the radius clear of
// both ends: for x, size 10 and radius 0.5 give 0.5 up to 9.5.
TEST_F(PhysicsBodies, RandomSettersStayInTheirRanges) {
  HPBODY b = CreatePhysicsBody(0, 0);
  SetPhysicsBodyRadius(b, 0.5f);
  for (int i = 0; i < 100; ++i) {
    SetPhysicsBodyRandomVelocity(b, 1.0f, 2.0f, 3.0f);
    SetPhysicsBodyRandomPosition(b, 10.0f, 20.0f, 30.0f);
    const float range[3] = {1.0f, 2.0f, 3.0f};
    const float size[3] = {10.0f, 20.0f, 30.0f};
    for (int a = 0; a < 3; ++a) {
      EXPECT_GE(b->afVelocity[a], -range[a]);
      EXPECT_LT(b->afVelocity[a], range[a]);
      EXPECT_GE(b->afPosition[a], 0.5f);
      EXPECT_LT(b->afPosition[a], size[a] - 0.5f);
    }
  }
  LinkPhysicsBodies(b, CreatePhysicsBody(0, 0));
  EXPECT_EQ(GetPhysicsBodyLinkCount(b), 1);
}

TEST(PhysicsCurves, PointsOfTheThreeModes) {
  HPCURVE line = CreatePhysicsCurve(kPhysicsCurvePolyline);
  AddNode(line, 0.0f, 0.0f, 0.0f);
  AddNode(line, 2.0f, 4.0f, 6.0f);
  AddNode(line, 4.0f, 0.0f, -2.0f);
  HPCURVE bezier = CreatePhysicsCurve(kPhysicsCurveBezier);
  AddNode(bezier, 0.0f, 0.0f, 0.0f);
  AddNode(bezier, 2.0f, 4.0f, 6.0f);
  AddNode(bezier, 4.0f, 0.0f, -2.0f);
  HPCURVE spline = CreatePhysicsCurve(kPhysicsCurveBSpline);
  // The last x of 10 breaks the even spacing, so the two ends give clearly different sums: 0 + 4 +
  // 2 = 6 at the start and 2 + 12 + 10 = 24 at the end, each times w.
  const float nodes[5][3] = {{0, 0, 0}, {1, 6, 0}, {2, 0, 12}, {3, 6, 0}, {10, 0, 6}};
  for (const auto& n : nodes) AddNode(spline, n[0], n[1], n[2]);
  // Keep the six digits: 24 x 0.166666 is 3.999984, which is 1.6e-5 away from the 4 an exact sixth
  // gives, more than the tolerance below.
  const float w = 0.166666f;
  const float nan = std::numeric_limits<float>::quiet_NaN();

  struct SCase {
    HPCURVE curve;
    float t;
    float expect[3];
  };
  const SCase cases[] = {
      {line, 1.0f, {4, 0, -2}},
      {line, 0.5f, {2, 4, 6}},
      {line, 0.25f, {1, 2, 3}},
      {line, -1.0f, {0, 0, 0}},
      {line, 2.0f, {4, 0, -2}},
      {line, nan, {0, 0, 0}},
      {bezier, 0.5f, {2, 2, 2.5f}},
      {bezier, 0.0f, {0, 0, 0}},
      {bezier, 1.0f, {4, 0, -2}},
      {bezier, 7.0f, {4, 0, -2}},
      {spline, 1.0f, {(2 + 4 * 3 + 10) * w, (0 + 24 + 0) * w, (12 + 0 + 6) * w}},
      {spline, 0.0f, {(0 + 4 + 2) * w, (0 + 24 + 0) * w, (0 + 0 + 12) * w}},
      {spline, -3.0f, {(0 + 4 + 2) * w, (0 + 24 + 0) * w, (0 + 0 + 12) * w}},
  };
  for (const SCase& c : cases) {
    // No case expects -1, so an output that was not written is noticed.
    float p[3] = {-1, -1, -1};
    GetPhysicsCurvePoint(c.curve, c.t, &p[0], &p[1], &p[2]);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(p[a], c.expect[a], 1e-5f) << c.curve->iMode << " t " << c.t;
  }

  // A B-spline of three nodes, and every mode without nodes: (0, 0, 0).
  RemovePhysicsCurveNode(spline);
  // The answer is the number of nodes left: five nodes, less the two removed.
  EXPECT_EQ(RemovePhysicsCurveNode(spline), 3);
  for (HPCURVE c : {spline, CreatePhysicsCurve(kPhysicsCurvePolyline), CreatePhysicsCurve(kPhysicsCurveBezier)}) {
    float p[3] = {-1, -1, -1};
    GetPhysicsCurvePoint(c, 0.5f, &p[0], &p[1], &p[2]);
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_EQ(p[1], 0.0f);
    // The spline is spared here because it is deleted with the other named curves below.
    if (c != spline) DeletePhysicsCurve(c);
  }
  DeletePhysicsCurve(line);
  DeletePhysicsCurve(bezier);
  DeletePhysicsCurve(spline);
}

TEST(PhysicsCurves, NodesStopAtTheirRoom) {
  HPCURVE c = CreatePhysicsCurve(kPhysicsCurvePolyline);
  EXPECT_EQ(RemovePhysicsCurveNode(c), 0);
  // Each node's x is its own index, so the end point of the curve tells which node is the last.
  for (int i = 0; i < kPhysicsCurveMaxNodes; ++i) AddNode(c, static_cast<float>(i), 0.0f, 0.0f);
  EXPECT_EQ(GetPhysicsCurveNodeCount(c), kPhysicsCurveMaxNodes);
  AddNode(c, -1.0f, 0.0f, 0.0f);
  EXPECT_EQ(GetPhysicsCurveNodeCount(c), kPhysicsCurveMaxNodes);
  float x = 0.0f;
  // Null is allowed for the coordinates that are not wanted.
  GetPhysicsCurvePoint(c, 1.0f, &x, nullptr, nullptr);
  // The end is still the last node that fitted. Had the extra node replaced it, x would be -1.
  EXPECT_EQ(x, static_cast<float>(kPhysicsCurveMaxNodes - 1));
  EXPECT_EQ(RemovePhysicsCurveNode(c), kPhysicsCurveMaxNodes - 1);
  EXPECT_EQ(GetPhysicsCurveNodeCount(nullptr), 0);
  EXPECT_EQ(RemovePhysicsCurveNode(nullptr), 0);
  AddNode(nullptr, 1.0f, 2.0f, 3.0f);
  DeletePhysicsCurve(c);
}

TEST(PhysicsCurves, TheWriterWritesOneLinePerNode) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("physics-curve-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "curve.txt").string();
  {
    // The inner block closes this stream before the writer opens the same path. The old text is
    // there to show that the file is replaced, not appended to.
    std::ofstream old(path);
    old << "left over text that must go\n";
  }
  HPCURVE c = CreatePhysicsCurve(kPhysicsCurveBSpline);
  AddNode(c, 1.0f, 2.0f, 3.0f);
  AddNode(c, -3.0f, 0.5f, 10.0f);
  // Every coordinate is divided by the last argument and written with two decimals: -3 / 2 gives
  // -1.50.
  EXPECT_TRUE(WritePhysicsCurve(c, path.c_str(), 2.0f));
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "AddNode(hCurve, 0.50f, 1.00f, 1.50f);\n"
            "AddNode(hCurve, -1.50f, 0.25f, 5.00f);\n");
  // The writer does not create folders, so it reports failure here.
  EXPECT_FALSE(WritePhysicsCurve(c, (folder / "missing" / "curve.txt").string().c_str(), 2.0f));
  EXPECT_FALSE(WritePhysicsCurve(nullptr, path.c_str(), 2.0f));
  DeletePhysicsCurve(c);
  std::filesystem::remove_all(folder);
}

// Answering true refuses the allocation, whatever its size.
bool RefuseEveryGlobalBlock(SIZE_T) { return true; }

TEST(EnsureGlobalBuffer, KeepsALargeEnoughBlockAndReplacesASmallerOne) {
  void* buffer = nullptr;
  void* first = EnsureGlobalBuffer(&buffer, 100);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(buffer, first);
  // The allocator may give more than the 100 bytes asked for, so the edge between keeping and
  // replacing is tested at the usable size.
  const std::size_t usable = XxxBlockSize(first);
  EXPECT_GE(usable, 100u);
  EXPECT_EQ(EnsureGlobalBuffer(&buffer, 10), first);
  EXPECT_EQ(EnsureGlobalBuffer(&buffer, usable), first);
  // One byte over the usable size is enough to replace the block.
  void* second = EnsureGlobalBuffer(&buffer, usable + 1);
  EXPECT_EQ(buffer, second);
  EXPECT_GE(XxxBlockSize(second), usable + 1);
  static_cast<unsigned char*>(second)[usable] = 1;  // the whole block is usable

  // A refused allocation: the exception of the memory control, and the old
  // block is gone rather than left behind a stale pointer.
  GlobalAllocSetRefusalHook(&RefuseEveryGlobalBlock);
  // Stays 0 when nothing is thrown, which then fails the check of the code.
  DWORD code = 0;
  try {
    // Only a request larger than the present block reaches the allocator and its refusal hook.
    EnsureGlobalBuffer(&buffer, usable * 4);
  } catch (CXxxException& e) {
    code = e.GetCode();
  }
  // The hook applies beyond this buffer, so it has to go before anything else allocates.
  GlobalAllocSetRefusalHook(nullptr);
  EXPECT_EQ(code, 0x80048008u);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(XxxBlockSize(nullptr), 0u);
}

}  // namespace
