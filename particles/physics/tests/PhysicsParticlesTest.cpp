// The physics library's particle systems: the ring, the emission forms, the
// four step rules, the velocity modes, the ground and the log.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "core/errors/FatalError.h"
#include "gameserver/server/SyncRand.h"
#include "particles/physics/PhysicsParticles.h"

namespace {

// The system list, the numbering and the settings are shared by the whole process, so both ends of
// a test shut the library down. That is why tests may leave systems undestroyed and may expect the
// first one to have number 1. The helpers give exact start values and read a slot's vectors into
// arrays; no test needs InitPhysics for the particle functions.
class PhysicsParticles : public ::testing::Test {
 protected:
  void SetUp() override { ShutdownPhysics(); }
  void TearDown() override { ShutdownPhysics(); }

  // A system whose particles start at p with velocity v, exactly (an
  // emitter cube of half-size 0 and a spread of 0).
  static HPPS ExactSystem(const float p[3], const float v[3]) {
    // With half-size 0 and spread 0 the random draws add nothing, so results can be compared
    // exactly.
    HPPS s = CreatePhysicsParticleSystem();
    SetPhysicsParticleEmitter(s, p[0], p[1], p[2], 0.0f);
    SetPhysicsParticleVelocity(s, v[0], v[1], v[2], 0.0f);
    return s;
  }
  static void Position(HPPS s, DWORD i, float out[3]) { GetPhysicsParticlePosition(s, i, &out[0], &out[1], &out[2]); }
  static void Velocity(HPPS s, DWORD i, float out[3]) { GetPhysicsParticleVelocity(s, i, &out[0], &out[1], &out[2]); }
  // Like Position, this reads through the library and so includes the system's offset.
  static void Start(HPPS s, DWORD i, float out[3]) {
    GetPhysicsParticleStartPosition(s, i, &out[0], &out[1], &out[2]);
  }
};

// The cursor is the next slot to write. Filling the last slot sends it back to 0 at once and marks
// the ring as wrapped. From then on the count is the limit, and each emission replaces the
// particle at the cursor.
TEST_F(PhysicsParticles, TheRingCountsItsLiveParticles) {
  HPPS s = CreatePhysicsParticleSystem();
  EXPECT_EQ(GetPhysicsParticleCount(s), 0u);
  EmitPhysicsParticles(s, 3);
  EXPECT_EQ(GetPhysicsParticleCount(s), 3u);
  // 3 + 9997 fills the pool exactly, so the wrap happens without a single slot being overwritten.
  EmitPhysicsParticles(s, kPhysicsMaxParticles - 3);
  EXPECT_EQ(GetPhysicsParticleCount(s), kPhysicsMaxParticles);
  EXPECT_EQ(s->dwCursor, 0u);
  EXPECT_EQ(s->bWrapped, 1);
  EmitPhysicsParticles(s, 1);
  EXPECT_EQ(GetPhysicsParticleCount(s), kPhysicsMaxParticles);
  EXPECT_EQ(s->dwCursor, 1u);

  // The next emission overwrites slot 1 and leaves slots 0 and 2.
  SetPhysicsParticleEmitter(s, 7.0f, 8.0f, 9.0f, 0.0f);
  // Slots 0 and 2 are the neighbours of the slot about to be written. Their start positions are
  // kept to show that one emission touches one slot.
  float before0[3], before2[3], after[3];
  Start(s, 0, before0);
  Start(s, 2, before2);
  EmitPhysicsParticles(s, 1);
  Start(s, 1, after);
  EXPECT_EQ(after[0], 7.0f);
  EXPECT_EQ(after[1], 8.0f);
  EXPECT_EQ(after[2], 9.0f);
  float now0[3], now2[3];
  Start(s, 0, now0);
  Start(s, 2, now2);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(now0[a], before0[a]);
    EXPECT_EQ(now2[a], before2[a]);
  }
}

// The limit is taken unsigned and held to 10000, so 0xFFFFFFFF, the pattern of -1, gives the full
// pool. These rings have not wrapped, so the count is the cursor: from 8, limit 5 cuts it to 5, 9
// leaves it at 8 and 0 empties the system.
TEST_F(PhysicsParticles, TheLimitIsHeldToTheRingAndLowersTheCursor) {
  struct SCase {
    DWORD cursorBefore;
    DWORD limit;
    DWORD expectLimit;
    DWORD expectCursor;
  };
  const SCase cases[] = {
      {8, 20000, 10000, 8}, {8, 10000, 10000, 8}, {8, 10001, 10000, 8}, {8, 0xFFFFFFFFu, 10000, 8},
      {8, 5, 5, 5},         {8, 8, 8, 8},         {8, 9, 9, 8},         {8, 0, 0, 0},
  };
  for (const SCase& c : cases) {
    HPPS s = CreatePhysicsParticleSystem();
    EmitPhysicsParticles(s, c.cursorBefore);
    EXPECT_EQ(SetPhysicsParticleLimit(s, c.limit), c.expectLimit) << c.limit;
    EXPECT_EQ(s->dwLimit, c.expectLimit) << c.limit;
    EXPECT_EQ(s->dwCursor, c.expectCursor) << c.limit;
    EXPECT_EQ(GetPhysicsParticleCount(s), c.expectCursor) << c.limit;
    // Each system carries its whole pool inside it, so it is freed before the next case.
    DestroyPhysicsParticleSystem(s);
  }
}

// Twelve emissions into ten slots end with the cursor at 2. Lowering the limit does not clear the
// wrapped mark, so the count follows the limit down to 4 and 1 and up again to 7. The cursor moves
// down only when it lies above the new limit: 2 stays under limit 4 and becomes 1 under limit 1.
TEST_F(PhysicsParticles, AWrappedSystemCountsItsLimitEvenAfterItIsLowered) {
  HPPS s = CreatePhysicsParticleSystem();
  SetPhysicsParticleLimit(s, 10);
  EmitPhysicsParticles(s, 12);
  EXPECT_EQ(s->dwCursor, 2u);
  EXPECT_EQ(GetPhysicsParticleCount(s), 10u);
  SetPhysicsParticleLimit(s, 4);
  EXPECT_EQ(GetPhysicsParticleCount(s), 4u);
  EXPECT_EQ(s->dwCursor, 2u);
  SetPhysicsParticleLimit(s, 1);
  EXPECT_EQ(GetPhysicsParticleCount(s), 1u);
  EXPECT_EQ(s->dwCursor, 1u);
  SetPhysicsParticleLimit(s, 7);
  EXPECT_EQ(GetPhysicsParticleCount(s), 7u);
}

// Without the jump of the cursor, the next emissions would replace live particles from slot 3
// while the new slots 10 to 19 stayed empty.
TEST_F(PhysicsParticles, AFullRingThatGrowsFillsItsNewSlotsFirst) {
  const float p[3] = {1.0f, 1.0f, 1.0f};
  const float v[3] = {1.0f, 1.0f, 1.0f};
  HPPS s = ExactSystem(p, v);
  SetPhysicsParticleLimit(s, 10);
  EmitPhysicsParticles(s, 13);  // wrapped, cursor 3
  SetPhysicsParticleLimit(s, 20);
  // A wrapped ring counts its new slots at once, before anything has been emitted into them.
  EXPECT_EQ(GetPhysicsParticleCount(s), 20u);
  EXPECT_EQ(s->dwCursor, 10u);
  SetPhysicsParticleEmitter(s, 5.0f, 5.0f, 5.0f, 0.0f);
  // Nothing is written, so the cursor stays at 10 for the emission below.
  EXPECT_EQ(EmitPhysicsParticlesInBounds(s, 0), 0u);
  // Fills slots 10 to 19. The cursor reaches the limit of 20 and returns to 0.
  EmitPhysicsParticles(s, 10);
  EXPECT_EQ(s->dwCursor, 0u);
  for (DWORD i = 0; i < 20; ++i) {
    float q[3];
    Start(s, i, q);
    // The start x tells the old particles (1) from the new ones (5).
    EXPECT_EQ(q[0], i < 10 ? 1.0f : 5.0f) << i;
  }
  // Lowered and raised again to the same size: the cursor stays where it was.
  SetPhysicsParticleLimit(s, 20);
  EXPECT_EQ(s->dwCursor, 0u);
  SetPhysicsParticleLimit(s, 15);
  EXPECT_EQ(s->dwCursor, 0u);
}

TEST_F(PhysicsParticles, EmissionIntoTheBoxNeedsABox) {
  HPPS s = CreatePhysicsParticleSystem();
  // Puts the cursor at 2, so that the answer 0 of a refused emission cannot be mistaken for the
  // cursor.
  EmitPhysicsParticles(s, 2);
  EXPECT_EQ(EmitPhysicsParticlesInBounds(s, 5), 0u);
  EmitPhysicsParticlesAtTop(s, 5);
  EXPECT_EQ(s->dwCursor, 2u);
  EXPECT_EQ(GetPhysicsParticleCount(s), 2u);

  // The arguments are the min corner and then the max corner, while the stored box alternates min
  // and max.
  SetPhysicsParticleBounds(s, 0.0f, 1.0f, 2.0f, 10.0f, 11.0f, 12.0f);
  // Slots 2, 3 and 4 are written, so the answer is 5.
  EXPECT_EQ(EmitPhysicsParticlesInBounds(s, 3), 5u);
  // The answer for nothing written is 0, not the present cursor of 5.
  EXPECT_EQ(EmitPhysicsParticlesInBounds(s, 0), 0u);
  for (DWORD i = 2; i < 5; ++i) {
    float p[3];
    Position(s, i, p);
    EXPECT_TRUE(p[0] >= 0.0f && p[0] < 10.0f) << p[0];
    EXPECT_TRUE(p[1] >= 1.0f && p[1] < 11.0f) << p[1];
    EXPECT_TRUE(p[2] >= 2.0f && p[2] < 12.0f) << p[2];
  }
  EmitPhysicsParticlesAtTop(s, 4);
  for (DWORD i = 5; i < 9; ++i) {
    float p[3];
    Position(s, i, p);
    // Exactly max y, not a draw near it. The four particles fill slots 5 to 8.
    EXPECT_EQ(p[1], 11.0f);
  }
  // The slot after the last one written, before the wrap to 0.
  SetPhysicsParticleLimit(s, 12);
  // From cursor 9 the three particles take slots 9 to 11. The answer is 12 although the cursor has
  // already gone back to 0, so a caller must not use it as the next slot unchecked.
  EXPECT_EQ(EmitPhysicsParticlesInBounds(s, 3), 12u);
  EXPECT_EQ(s->dwCursor, 0u);
  EXPECT_EQ(s->bWrapped, 1);
}

// The order of the draws is part of the behaviour: position y, x, z, then velocity y, x, z.
// Drawing in another order would give other particles for the same seed.
TEST_F(PhysicsParticles, DrawsTakeYThenXThenZFromTheRuntimeGenerator) {
  // The runtime generator after a seed of 1: 41, 18467, 6334, 26500,
  // 19169, 15724. A box of 0..32768 turns each draw into its value, and a
  // spread of 16384 around 0 into the value less 16384.
  HPPS s = CreatePhysicsParticleSystem();
  SetPhysicsParticleBounds(s, 0.0f, 0.0f, 0.0f, 32768.0f, 32768.0f, 32768.0f);
  SetPhysicsParticleVelocity(s, 0.0f, 0.0f, 0.0f, 16384.0f);
  // Seeded directly before the emission, so that the emission takes the first numbers of the
  // sequence.
  XxxSrand(1);
  EmitPhysicsParticlesInBounds(s, 1);
  float p[3], v[3];
  Position(s, 0, p);
  Velocity(s, 0, v);
  EXPECT_EQ(p[1], 41.0f);
  EXPECT_EQ(p[0], 18467.0f);
  EXPECT_EQ(p[2], 6334.0f);
  // The fourth draw, 26500, lies in a range of -16384 to 16384, which gives 10116.
  EXPECT_EQ(v[1], 26500.0f - 16384.0f);
  EXPECT_EQ(v[0], 19169.0f - 16384.0f);
  EXPECT_EQ(v[2], 15724.0f - 16384.0f);

  // The scale mode draws once for all three axes: f = 1 - 0.5 + r / 32768.
  SetPhysicsParticleVelocityMode(s, kPhysicsVelocityScale);
  SetPhysicsParticleVelocity(s, 2.0f, 4.0f, -8.0f, 0.5f);
  SetPhysicsParticleEmitter(s, 0.0f, 0.0f, 0.0f, 0.0f);
  XxxSrand(1);
  // The position takes three draws even from a cube of half-size 0, so the velocity factor comes
  // from the fourth number again.
  EmitPhysicsParticles(s, 1);
  // 0.5 + 0.8087 = about 1.3087, the same factor for all axes, so the direction of the base
  // velocity is kept.
  const float f = 0.5f + 26500.0f / 32768.0f;
  Velocity(s, 1, v);
  EXPECT_FLOAT_EQ(v[0], 2.0f * f);
  EXPECT_FLOAT_EQ(v[1], 4.0f * f);
  EXPECT_FLOAT_EQ(v[2], -8.0f * f);
}

TEST_F(PhysicsParticles, EmissionSetsTheParticlesRecord) {
  const float p[3] = {1.0f, 2.0f, 3.0f};
  const float v[3] = {0.5f, -0.25f, 4.0f};
  HPPS s = ExactSystem(p, v);
  // Only the y part goes into the particle's record. The 9s would show up if another axis were
  // copied.
  SetPhysicsParticleGravity(s, 9.0f, -0.5f, 9.0f);
  SetPhysicsParticleOffset(s, 10.0f, 20.0f, 30.0f);
  // Marked dead by hand, because an emission must bring the slot back to life.
  s->aParticles[0].bDead = 1;
  EmitPhysicsParticles(s, 1);
  const SPhysicsParticle& q = s->aParticles[0];
  EXPECT_EQ(q.bDead, 0);
  EXPECT_EQ(q.fGravity, -0.5f);
  EXPECT_EQ(q.fInitialVy, -0.25f);
  float out[3];
  Position(s, 0, out);
  // The offset is added when a position is read: 1 + 10 = 11. Start positions get it too.
  EXPECT_EQ(out[0], 11.0f);
  EXPECT_EQ(out[1], 22.0f);
  EXPECT_EQ(out[2], 33.0f);
  Start(s, 0, out);
  EXPECT_EQ(out[2], 33.0f);
  float g[3];
  GetPhysicsParticleGravity(s, &g[0], &g[1], &g[2]);
  EXPECT_EQ(g[1], -0.5f);
}

// The ring has two slots. The first emission fills slot 0 in the spread mode, and the next two, in
// a mode that leaves velocities alone, write slot 1 and then slot 0 again. Slot 1 shows the zeros
// of a new system, slot 0 its earlier velocity.
TEST_F(PhysicsParticles, VelocityModesAndTheirRenewal) {
  const float p[3] = {0.0f, 0.0f, 0.0f};
  const float v[3] = {1.0f, 2.0f, 3.0f};
  HPPS s = ExactSystem(p, v);
  SetPhysicsParticleLimit(s, 2);
  EmitPhysicsParticles(s, 1);
  // Any other mode: the slot keeps what it had, zero when never used.
  SetPhysicsParticleVelocityMode(s, 2);
  SetPhysicsParticleVelocity(s, 9.0f, 9.0f, 9.0f, 0.0f);
  EmitPhysicsParticles(s, 2);
  float out[3];
  Velocity(s, 1, out);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[2], 0.0f);
  Velocity(s, 0, out);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[2], 3.0f);
  // The landing velocity is taken from the base velocity in every mode, so here it differs from
  // the velocity y of 2 the slot still has.
  EXPECT_EQ(s->aParticles[0].fInitialVy, 9.0f);

  // The scale mode with spread 0 takes the base velocity as it is.
  HPPS t = ExactSystem(p, v);
  SetPhysicsParticleVelocityMode(t, kPhysicsVelocityScale);
  EmitPhysicsParticles(t, 1);
  Velocity(t, 0, out);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], 2.0f);
  EXPECT_EQ(out[2], 3.0f);
}

// Six emissions into four slots leave the cursor at 2. Slots 2 and 3 are live as well, yet keep
// their old velocity, because the renewal stops at the cursor and not at the live count.
TEST_F(PhysicsParticles, ResetVelocityRenewsTheSlotsBelowTheCursorOnly) {
  const float p[3] = {0.0f, 0.0f, 0.0f};
  const float v[3] = {1.0f, 1.0f, 1.0f};
  HPPS s = ExactSystem(p, v);
  SetPhysicsParticleLimit(s, 4);
  EmitPhysicsParticles(s, 6);  // wrapped, cursor 2
  ASSERT_EQ(s->dwCursor, 2u);
  ResetPhysicsParticleVelocity(s, 5.0f, 6.0f, 7.0f, 0.0f);
  const float expectX[4] = {5.0f, 5.0f, 1.0f, 1.0f};
  for (DWORD i = 0; i < 4; ++i) {
    float out[3];
    Velocity(s, i, out);
    EXPECT_EQ(out[0], expectX[i]) << i;
  }
  // The new base velocity is stored too, so later emissions use it.
  EXPECT_EQ(s->afVelocity[1], 6.0f);
  EXPECT_EQ(s->fSpread, 0.0f);
}

// One particle stepped once by a rule; the position and velocity after.
struct SPhysicsStepCase {
  // Named in a failure message, since all the rules share one test.
  const char* name;
  int type;
  float p[3];
  float v[3];
  // Becomes the system's acceleration y; x and z stay 0.
  float gravity;
  bool grid;  // a 4 x 4 grid of cell size 1 at height 0, else none
  float expectP[3];
  float expectV[3];
};

// Each case makes one step of 1. Bounce and land move the particle by its old velocity and only
// then add gravity: "land above" goes from y 2 to 1 and leaves with -1.5. Wrap ignores gravity and
// moves by the box size, -0.5 + 10 = 9.5, while land puts the particle on the opposite face
// itself, so x 10.5 becomes 0 and not 0.5.
TEST_F(PhysicsParticles, StepRules) {
  const SPhysicsStepCase cases[] = {
      // Wrap in the box (0..10 on every axis); the top does not wrap.
      {"wrap below", 1, {5, 0.5f, 5}, {0, -1, 0}, -7, false, {5, 9.5f, 5}, {0, -1, 0}},
      {"wrap above", 1, {5, 9.5f, 5}, {0, 1, 0}, 0, false, {5, 10.5f, 5}, {0, 1, 0}},
      {"wrap x over", 1, {9.5f, 5, 5}, {1, 0, 0}, 0, false, {0.5f, 5, 5}, {1, 0, 0}},
      {"wrap x under", 1, {0.5f, 5, 5}, {-1, 0, 0}, 0, false, {9.5f, 5, 5}, {-1, 0, 0}},
      {"wrap z over", 1, {5, 5, 9.5f}, {0, 0, 1}, 0, false, {5, 5, 0.5f}, {0, 0, 1}},
      {"wrap z under", 1, {5, 5, 0.5f}, {0, 0, -1}, 0, false, {5, 5, 9.5f}, {0, 0, -1}},
      {"wrap inside", 1, {5, 5, 5}, {1, 1, 1}, 0, false, {6, 6, 6}, {1, 1, 1}},
      // Land: at or below min y (0) the particle sits on the ground with its
      // first vertical velocity, and jumps to the opposite face.
      {"land x over", 2, {9.5f, 1, 5}, {1, -1, 0}, -0.5f, false, {0, 0, 5}, {1, -1, 0}},
      {"land x under", 2, {0.5f, 1, 5}, {-1, -2, 0}, -0.5f, false, {10, 0, 5}, {-1, -2, 0}},
      {"land z over", 2, {5, 1, 9.5f}, {0, -1, 1}, 0, false, {5, 0, 0}, {0, -1, 1}},
      {"land z under", 2, {5, 1, 0.5f}, {0, -1, -1}, 0, false, {5, 0, 10}, {0, -1, -1}},
      {"land inside", 2, {5, 2, 5}, {0, -3, 0}, -0.5f, false, {5, 0, 5}, {0, -3, 0}},
      {"land above", 2, {5, 2, 5}, {0, -1, 0}, -0.5f, false, {5, 1, 5}, {0, -1.5f, 0}},
      // Bounce with restitution 0.99 on a flat ground at 0: 0.99 of the
      // horizontal velocity, -0.9702 of the vertical one.
      {"bounce no grid", 0, {1, 0.5f, 1}, {2, -1, 3}, 0, false, {3, 0, 4}, {1.98f, 0.9702f, 2.97f}},
      {"bounce flat grid", 0, {1, 0.5f, 1}, {0.5f, -1, 0.25f}, 0, true, {1.5f, 0, 1.25f}, {0.495f, 0.9702f, 0.2475f}},
      {"bounce gravity", 0, {1, 0.5f, 1}, {0, -1, 0}, -1, false, {1, 0, 1}, {0, 1.9404f, 0}},
      {"bounce above", 0, {1, 5, 1}, {1, -1, 1}, -0.5f, false, {2, 4, 2}, {1, -1.5f, 1}},
      // Orbit: the start x is the phase; a start x of 0 stays at x 0.
      {"orbit", 3, {0, 2, 3}, {0.5f, 0.25f, 0.125f}, 0, false, {0, 2 * std::sin(0.25f), 3 * std::sin(0.125f)},
       {0.5f, 0.25f, 0.125f}},
  };
  for (const SPhysicsStepCase& c : cases) {
    // Removes the system and the ground grid of the case before, so that one system is stepped and
    // a case without grid really has none.
    ShutdownPhysics();
    if (c.grid) {
      // A new grid has undefined contents, so every cell gets its height before the step reads
      // any.
      CreatePhysicsGround(4, 4, 1.0f);
      for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) SetPhysicsGroundHeight(k, r, 0.0f);
    }
    HPPS s = ExactSystem(c.p, c.v);
    SetPhysicsParticleType(s, c.type);
    // Has to come before the emission, which copies the gravity into the particle.
    SetPhysicsParticleGravity(s, 0.0f, c.gravity, 0.0f);
    SetPhysicsParticleBounds(s, 0.0f, 0.0f, 0.0f, 10.0f, 10.0f, 10.0f);
    EmitPhysicsParticles(s, 1);
    ParticleSystemControlStep();
    float p[3], v[3];
    Position(s, 0, p);
    Velocity(s, 0, v);
    for (int a = 0; a < 3; ++a) {
      // Results such as 0.99 x 0.98 = 0.9702 are rounded in float, hence the tolerance.
      EXPECT_NEAR(p[a], c.expectP[a], 1e-5f) << c.name << " axis " << a;
      EXPECT_NEAR(v[a], c.expectV[a], 1e-5f) << c.name << " axis " << a;
    }
  }
}

// The orbit works out each position from the start position and the number of steps, y = start y x
// sin(velocity y x steps), so rounding does not add up over the 50 steps. With a start x of 0 the
// particle stays at 0 in spite of its x velocity of 3.
TEST_F(PhysicsParticles, OrbitAndDeadParticlesOverManySteps) {
  const float p[3] = {0.0f, 1.0f, 1.0f};
  const float v[3] = {3.0f, 0.5f, 0.5f};
  HPPS s = ExactSystem(p, v);
  SetPhysicsParticleType(s, kPhysicsStepOrbit);
  EmitPhysicsParticles(s, 1);
  for (int step = 1; step <= 50; ++step) {
    ParticleSystemStep(s);
    float q[3];
    Position(s, 0, q);
    EXPECT_EQ(q[0], 0.0f) << step;
    EXPECT_NEAR(q[1], std::sin(0.5f * static_cast<float>(step)), 1e-5f) << step;
  }
  EXPECT_EQ(s->dwSteps, 50u);

  // The bounce skips a dead particle.
  HPPS b = ExactSystem(p, v);
  EmitPhysicsParticles(b, 2);
  // Only slot 0 is dead. Slot 1 has the same start and velocity and shows what the skipped step
  // would have done.
  b->aParticles[0].bDead = 1;
  ParticleSystemStep(b);
  float q[3];
  Position(b, 0, q);
  EXPECT_EQ(q[0], 0.0f);
  Position(b, 1, q);
  EXPECT_EQ(q[0], 3.0f);
}

TEST_F(PhysicsParticles, WrapAndLandWithoutABoxLeaveTheParticles) {
  const float p[3] = {1.0f, 1.0f, 1.0f};
  const float v[3] = {1.0f, -5.0f, 1.0f};
  // 7 is no step type. Any movement would show, since the velocity would take y from 1 to -4.
  for (int type : {kPhysicsStepWrap, kPhysicsStepLand, 7}) {
    HPPS s = ExactSystem(p, v);
    SetPhysicsParticleType(s, type);
    EmitPhysicsParticles(s, 1);
    ParticleSystemStep(s);
    float q[3];
    Position(s, 0, q);
    EXPECT_EQ(q[1], 1.0f) << type;
    DestroyPhysicsParticleSystem(s);
  }
}

TEST_F(PhysicsParticles, OnlyLiveSlotsMove) {
  const float p[3] = {0.0f, 0.0f, 0.0f};
  const float v[3] = {1.0f, 0.0f, 0.0f};
  HPPS s = ExactSystem(p, v);
  SetPhysicsParticleType(s, kPhysicsStepBounce);
  SetPhysicsParticleLimit(s, 3);
  EmitPhysicsParticles(s, 2);
  // Given a velocity so that a step running up to the limit of 3, instead of the cursor at 2,
  // would move it.
  s->aParticles[2].afVelocity[0] = 1.0f;  // not live: the ring has not reached it
  ParticleSystemStep(s);
  EXPECT_EQ(s->aParticles[1].afPosition[0], 1.0f);
  EXPECT_EQ(s->aParticles[2].afPosition[0], 0.0f);
}

TEST_F(PhysicsParticles, NullHandlesDoNothing) {
  EXPECT_EQ(GetPhysicsParticleCount(nullptr), 0u);
  EXPECT_EQ(SetPhysicsParticleLimit(nullptr, 5), 0u);
  EXPECT_EQ(EmitPhysicsParticlesInBounds(nullptr, 5), 0u);
  EmitPhysicsParticles(nullptr, 5);
  EmitPhysicsParticlesAtTop(nullptr, 5);
  ResetPhysicsParticleVelocity(nullptr, 1, 1, 1, 1);
  SetPhysicsParticleBounds(nullptr, 0, 0, 0, 1, 1, 1);
  ParticleSystemStep(nullptr);
  DestroyPhysicsParticleSystem(nullptr);
  // Values of their own, so that an output written for a null handle is noticed.
  float x = 4.0f, y = 5.0f, z = 6.0f;
  GetPhysicsParticlePosition(nullptr, 0, &x, &y, &z);
  GetPhysicsParticleVelocity(nullptr, 0, &x, &y, &z);
  GetPhysicsParticleGravity(nullptr, &x, &y, &z);
  EXPECT_EQ(x, 4.0f);
  EXPECT_EQ(y, 5.0f);
  EXPECT_EQ(z, 6.0f);
  // A slot past the pool leaves the outputs too.
  HPPS s = CreatePhysicsParticleSystem();
  // 10000 is the first index outside the pool. 9999, read next, is inside it: the slot was never
  // emitted, but reads as 0 because a new system is zero-filled.
  GetPhysicsParticlePosition(s, kPhysicsMaxParticles, &x, &y, &z);
  EXPECT_EQ(x, 4.0f);
  GetPhysicsParticlePosition(s, kPhysicsMaxParticles - 1, &x, &y, &z);
  EXPECT_EQ(x, 0.0f);
}

TEST_F(PhysicsParticles, SystemsStepInCreationOrderUntilDestroyed) {
  HPPS a = CreatePhysicsParticleSystem();
  HPPS b = CreatePhysicsParticleSystem();
  HPPS c = CreatePhysicsParticleSystem();
  EXPECT_EQ(a->dwId, 1u);
  EXPECT_EQ(c->dwId, 3u);
  EXPECT_EQ(GetPhysicsParticleSystemCount(), 3);
  EXPECT_EQ(a->fRestitution, 0.99f);
  EXPECT_EQ(a->dwLimit, kPhysicsMaxParticles);
  EXPECT_EQ(a->pBounds, nullptr);
  ParticleSystemControlStep();
  // Taken out of the middle of the list: a and c must both still be reached by the next step.
  DestroyPhysicsParticleSystem(b);
  EXPECT_EQ(GetPhysicsParticleSystemCount(), 2);
  ParticleSystemControlStep();
  EXPECT_EQ(a->dwSteps, 2u);
  EXPECT_EQ(c->dwSteps, 2u);
  DestroyPhysicsParticleSystem(a);
  DestroyPhysicsParticleSystem(c);
  EXPECT_EQ(GetPhysicsParticleSystemCount(), 0);
  // The list is empty at this point, so this also shows that it can be filled again.
  HPPS d = CreatePhysicsParticleSystem();
  ParticleSystemControlStep();
  EXPECT_EQ(d->dwSteps, 1u);
}

TEST_F(PhysicsParticles, NewSystemsTakeTheDefaultAcceleration) {
  // Set before the creation, which is when a system takes the default over.
  SetPhysicsGravity(0.5f, -2.0f, 0.25f);
  HPPS s = CreatePhysicsParticleSystem();
  float g[3];
  GetPhysicsParticleGravity(s, &g[0], &g[1], &g[2]);
  EXPECT_EQ(g[0], 0.5f);
  EXPECT_EQ(g[1], -2.0f);
  EXPECT_EQ(g[2], 0.25f);
}

TEST_F(PhysicsParticles, TheGroundWithAndWithoutGrid) {
  // Without grid: flat at 0, normal up, every coordinate cell 0.
  EXPECT_EQ(GetPhysicsGroundHeight(3, -7), 0.0f);
  // Without a grid there is no cell size to divide by, and every coordinate belongs to cell 0.
  EXPECT_EQ(PhysicsGroundCell(123.0f, false), 0);
  float n[3];
  PhysicsGroundNormal(0, 0, n);
  EXPECT_EQ(n[0], 0.0f);
  EXPECT_EQ(n[1], 1.0f);
  SetPhysicsGroundHeight(0, 0, 7.0f);  // no grid: nothing
  EXPECT_EQ(GetPhysicsGroundHeight(0, 0), 0.0f);

  // Four columns and three rows of cells 2 wide: x from 0 to 8, z from 0 to 6.
  CreatePhysicsGround(4, 3, 2.0f);
  // Needed before the first read, because a new grid's contents are undefined.
  ClearPhysicsGround();
  EXPECT_EQ(GetPhysicsGroundHeight(1, 1), kPhysicsGroundCleared);
  SetPhysicsGroundHeight(-5, 99, 7.0f);  // clamped to column 0, row 2
  EXPECT_EQ(GetPhysicsGroundHeight(0, 2), 7.0f);
  SetPhysicsGroundHeight(3, 0, 1.0f);
  // Column 4 is clamped to 3 and row -1 to 0, the cell that was just set.
  EXPECT_EQ(GetPhysicsGroundHeight(4, -1), 1.0f);
  EXPECT_EQ(GetPhysicsGroundCellSize(), 2.0f);

  // Cells of coordinates: truncated, clamped; NaN and infinities too.
  struct SCell {
    float value;
    bool row;
    int expect;
  };
  // 5.9 / 2 = 2.95 is cut to 2, and 8.0 / 2 = 4 is clamped to the last column, 3. The flag picks
  // the side to clamp to: a huge value gives row 2 but column 3.
  const SCell cells[] = {
      {5.9f, false, 2},
      {7.9f, false, 3},
      {8.0f, false, 3},
      {-0.5f, false, 0},
      {-3.0f, false, 0},
      {5.9f, true, 2},
      {1e30f, true, 2},
      {-1e30f, true, 0},
      {std::numeric_limits<float>::quiet_NaN(), false, 0},
      {std::numeric_limits<float>::infinity(), false, 3},
      {-std::numeric_limits<float>::infinity(), true, 0},
  };
  for (const SCell& c : cells) EXPECT_EQ(PhysicsGroundCell(c.value, c.row), c.expect) << c.value;

  // A slope rising along x: the normal leans back against it.
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 4; ++k) SetPhysicsGroundHeight(k, r, static_cast<float>(k) * 2.0f);
  // Heights rise by 2 over a cell width of 2, a slope of 45 degrees, so the x and y parts have the
  // same size.
  PhysicsGroundNormal(1, 1, n);
  EXPECT_NEAR(n[0], -std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(n[1], std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(n[2], 0.0f, 1e-6f);

  // A cell size of 0 leaves the ground without grid.
  CreatePhysicsGround(4, 3, 0.0f);
  // The earlier grid is gone even though no new one took its place.
  EXPECT_EQ(GetPhysicsGroundHeight(0, 2), 0.0f);
  PhysicsGroundNormal(0, 0, n);
  EXPECT_EQ(n[1], 1.0f);
}

TEST_F(PhysicsParticles, TheGlobalSettingsStartAtTheirValues) {
  float box[6];
  GetPhysicsWorldBounds(box);
  // The order is the three minima and then the three maxima, so index 0 is min x and index 5 is
  // max z.
  EXPECT_EQ(box[0], -9999.0f);
  EXPECT_EQ(box[5], 9999.0f);
  EXPECT_EQ(GetPhysicsGroundRestitution(), 0.9f);
  EXPECT_EQ(GetPhysicsGroundMaxStep(), 1.0f);
  EXPECT_EQ(IsPhysicsLogging(), 0);
  // The settings above were readable without a context. The first call creates one, and the second
  // answers 1 because it exists.
  EXPECT_EQ(InitPhysics(), 0);
  EXPECT_EQ(InitPhysics(), 1);
  EXPECT_EQ(IsPhysicsLogging(), 0);
}

// Adds a log folder of its own to the particle fixture, so that the tests neither read nor leave a
// log anywhere else.
class PhysicsLog : public PhysicsParticles {
 protected:
  void SetUp() override {
    PhysicsParticles::SetUp();
    m_Folder = std::filesystem::temp_directory_path() / ("physics-log-" + std::to_string(getpid()));
    std::filesystem::create_directories(m_Folder);
    SetPhysicsLogFolder(m_Folder.c_str());
  }
  void TearDown() override {
    // The library is shut down before the folder it logs into is removed.
    PhysicsParticles::TearDown();
    std::filesystem::remove_all(m_Folder);
  }
  // Reads the file afresh on each call. A missing file also gives an empty text, so tests that
  // care about the difference ask LogExists.
  std::string Log() const {
    std::ifstream in(m_Folder / kPhysicsLogName);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool LogExists() const { return std::filesystem::exists(m_Folder / kPhysicsLogName); }

  std::filesystem::path m_Folder;
};

TEST_F(PhysicsLog, LinesAreWrittenOnlyWhileLoggingIsOn) {
  HPPS s = CreatePhysicsParticleSystem();
  SetPhysicsParticleType(s, kPhysicsStepWrap);
  EmitPhysicsParticles(s, 3);
  // Stepped with logging off, so this step must not even create the file.
  ParticleSystemControlStep();
  EXPECT_FALSE(LogExists());

  SetPhysicsLogging(1);
  EXPECT_EQ(IsPhysicsLogging(), 1);
  ParticleSystemControlStep();
  // The system is named by its creation number, which is 1 because SetUp restarted the numbering.
  EXPECT_EQ(Log(), "ParticleSystemControlStep\nParticleSystemStep HPPS: 1, type: 1, particle num: 3\n");

  SetPhysicsLogging(0);
  ParticleSystemControlStep();
  // Switching off stops the writing but keeps what the file holds.
  EXPECT_EQ(Log(), "ParticleSystemControlStep\nParticleSystemStep HPPS: 1, type: 1, particle num: 3\n");

  // Switching on again empties the file first; on while on keeps it.
  SetPhysicsLogging(1);
  EXPECT_EQ(Log(), "");
  LogPhysicsParticles("a %d", 1);
  // The value does not differ from the switch, so the file is not emptied and the line above
  // survives.
  SetPhysicsLogging(1);
  EXPECT_EQ(Log(), "a 1\n");
}

TEST_F(PhysicsLog, WithoutAFolderOfItsOwnTheLogGoesWhereTheProgramKeepsItsLog) {
  // Keeping the log on disk lasts for the process: a child does it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The exit code 2 tells a log that could not be kept from a child that went through.
    if (!XxxKeepLogOnDisk(m_Folder.c_str())) _exit(2);
    // Null drops the folder given in SetUp, which would otherwise hide the fallback.
    SetPhysicsLogFolder(nullptr);
    SetPhysicsLogging(1);
    LogPhysicsParticles("kept");
    // Leaves without running TearDown, which would remove the folder before the parent reads it.
    // No stdio buffers are flushed either, so the line must have reached the file when the log
    // call returned.
    _exit(0);
  }
  int status = 0;
  // The log may be read only once the child has ended.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Log(), "kept\n");
}

TEST_F(PhysicsLog, ALongLineIsCutToTheBuffer) {
  SetPhysicsLogging(1);
  const std::string text(5000, 'x');
  LogPhysicsParticles("%s", text.c_str());
  // The line feed is not part of the cut: 4095 characters and the feed, 4096 in all.
  EXPECT_EQ(Log(), std::string(4095, 'x') + "\n");
  // A folder that does not exist: nothing is written, nothing fails.
  SetPhysicsLogFolder((m_Folder / "missing").c_str());
  // The log creates the file but not its folder, so this line is dropped.
  LogPhysicsParticles("lost");
  EXPECT_FALSE(std::filesystem::exists(m_Folder / "missing"));
}

}  // namespace
