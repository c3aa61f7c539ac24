// The weather emitter over a ring-counting particle system.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "gamedata/tables/WeatherEmitter.h"

namespace {

// Counts particles the way a physics particle system keeps its ring.
class CRingSystem : public IWeatherParticleSystem {
 public:
  explicit CRingSystem(bool hasSource) : m_bHasSource(hasSource) {}
  void Emit(int n) override { Advance(n); }
  // The request is recorded even when there is no source to make particles from. Tests can thus
  // tell what the emitter asked for from what the system then holds.
  void EmitFromSource(int n) override {
    m_Emitted.push_back(n);
    if (m_bHasSource) Advance(n);
  }
  void EmitFromSourceAtSourceHeight(int n) override { EmitFromSource(n); }
  void SetSpawnVector(float, float, float) override {}
  void SetStepKind(int) override {}
  void SetVelocityMode(int) override {}
  // Takes what it is given: the cap is the emitter's.
  void SetMaxParticles(int n) override {
    m_iMax = n;
    // Pulls the write place back under a lowered limit: 200 particles in a ring cut to 50 leave
    // m_iWrite at 50 and the count at 50.
    if (m_iWrite > m_iMax) m_iWrite = m_iMax;
  }
  // Once the ring has wrapped, m_iWrite is merely the next place to overwrite, so the count is the
  // full size.
  int GetParticleCount() const override { return m_bFull ? m_iMax : m_iWrite; }
  void SetArea(float, float, float) override {}
  void SetStepParameter(DWORD) override {}
  void SetBounds(float a, float, float, float, float, float) override { m_fFirstBound = a; }
  void SetEmitCentre(float, float, float, float) override {}
  void SetVelocity(float x, float, float, float) override { m_fVelocityX = x; }
  void SetVelocityAndRedraw(float x, float, float, float) override { m_fVelocityX = x; }
  void SetSystemFlag(int) override {}
  void GetParticle(int i, float* a, float* b, float* c) const override { *a = *b = *c = static_cast<float>(i); }

  bool m_bHasSource;
  int m_iMax = 0;
  int m_iWrite = 0;
  bool m_bFull = false;
  float m_fFirstBound = 0.0f;
  float m_fVelocityX = 0.0f;
  std::vector<int> m_Emitted;

 private:
  // With m_iMax 3, four particles move m_iWrite through 1, 2, 0 and 1; the third sets m_bFull, and
  // the count stays 3 from there. A ring of size 0 takes nothing.
  void Advance(int n) {
    for (int i = 0; i < n && m_iMax > 0; ++i) {
      if (++m_iWrite >= m_iMax) {
        m_iWrite = 0;
        m_bFull = true;
      }
    }
  }
};

struct EmitterWith {
  // The declaration order matters: system is initialised first and then handed to emitter. Tests
  // look at the system through the kept pointer.
  explicit EmitterWith(bool hasSource) : system(new CRingSystem(hasSource)), emitter(system) {}
  CRingSystem* system;
  CWeatherEmitter emitter;
};

}  // namespace

TEST(WeatherEmitter, ParticleCountIsCappedAt10000) {
  struct SCase {
    int iAsked;
    int iHeld;
  };
  // The cases sit just below, on and above the limit, and one lies far beyond it.
  for (const SCase c : {SCase{9999, 9999}, SCase{10000, 10000}, SCase{10001, 10000}, SCase{15000, 10000}}) {
    SCOPED_TRACE(c.iAsked);
    EmitterWith w(true);
    w.emitter.SetParticleCount(c.iAsked);
    EXPECT_EQ(w.system->m_iMax, c.iHeld);
    // Only what the system can hold is emitted.
    ASSERT_EQ(w.system->m_Emitted.size(), 1u);
    // The system starts empty, so the difference to emit is the whole capped count: asked for
    // 15000, it gets one call for 10000.
    EXPECT_EQ(w.system->m_Emitted[0], c.iHeld);
    // The limit must hold on this path too, which sets the maximum without emitting.
    w.emitter.SetMaxParticles(c.iAsked);
    EXPECT_EQ(w.system->m_iMax, c.iHeld);
  }
}

TEST(WeatherEmitter, LoweringTheCountDropsParticlesAndEmitsNone) {
  EmitterWith w(true);
  w.emitter.SetParticleCount(500);
  // Forgets the 500 emitted by the first call, so that anything found below comes from the
  // lowering.
  w.system->m_Emitted.clear();
  w.emitter.SetParticleCount(200);
  EXPECT_EQ(w.emitter.GetParticleCount(), 200);
  EXPECT_TRUE(w.system->m_Emitted.empty());
}

TEST(WeatherEmitter, RaisingTheCountEmitsTheDifferenceFromTheSource) {
  for (bool hasSource : {true, false}) {
    EmitterWith w(hasSource);
    // The ring starts with size 0 and would take nothing; 1000 places leave room for the 200.
    w.system->SetMaxParticles(1000);
    w.emitter.Emit(200);
    w.emitter.SetParticleCount(500);
    // Emit does not go through the source, so the 200 are not recorded and the list holds the
    // difference, 500 - 200 = 300. With a source the ring then fills to 500; without one it stays
    // at 200.
    EXPECT_EQ(w.system->m_Emitted, std::vector<int>{300});
    EXPECT_EQ(w.emitter.GetParticleCount(), hasSource ? 500 : 200);
  }
}

TEST(WeatherEmitter, KeepsItsOwnCopies) {
  EmitterWith w(true);
  w.emitter.SetBounds(1, 2, 3, 4, 5, 6);
  // The six arguments are stored interleaved, the first with the fourth, the second with the fifth
  // and the third with the sixth.
  const float bounds[6] = {1, 4, 2, 5, 3, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(w.emitter.m_afBounds[i], bounds[i]);
  EXPECT_EQ(w.system->m_fFirstBound, 1.0f);
  w.emitter.SetTriple(7, 8, 9);
  // The second and third arguments change places in the stored triple: 7, 8, 9 is kept as 7, 9, 8.
  EXPECT_EQ(w.emitter.m_asTriple[0], 7);
  EXPECT_EQ(w.emitter.m_asTriple[1], 9);
  EXPECT_EQ(w.emitter.m_asTriple[2], 8);
  w.emitter.SetAreaAndCount(3, 4, 5, 1);
  EXPECT_EQ(w.emitter.m_afVelocity[2], 5.0f);
  EXPECT_EQ(w.system->m_fVelocityX, 3.0f);
}

TEST(WeatherEmitter, PairsNeverPassTwelvePlaces) {
  EmitterWith w(true);
  for (int i = 0; i < CWeatherEmitter::kMaxPairs; ++i) EXPECT_TRUE(w.emitter.AddPair(i, -i));
  // The thirteenth pair is refused and the twelve stored ones stay as they were.
  EXPECT_FALSE(w.emitter.AddPair(99, 99));
  EXPECT_EQ(w.emitter.m_ucPairCount, 12);
  EXPECT_EQ(w.emitter.m_afPairs[11][0], 11.0f);
}

TEST(WeatherEmitter, WithoutASystemNothingHappens) {
  CWeatherEmitter emitter(nullptr);
  emitter.SetParticleCount(500);
  emitter.Emit(5);
  emitter.SetBounds(1, 2, 3, 4, 5, 6);
  EXPECT_EQ(emitter.GetParticleCount(), 0);
  // Without a system even the emitter's own copy of the bounds stays at its default.
  EXPECT_EQ(emitter.m_afBounds[0], 0.0f);
  // Starting at 1 shows that GetParticle writes zeros to its outputs, not that it leaves them
  // alone.
  float a = 1, b = 1, c = 1;
  emitter.GetParticle(0, &a, &b, &c);
  EXPECT_EQ(a + b + c, 0.0f);
  EXPECT_EQ(emitter.m_asTriple[0], 1);
}

TEST(WeatherEmitter, FloorModTakesTheSignOfTheDivisor) {
  struct Case {
    // The first and third cases tell this from fmod, whose result has the sign of the dividend: -1
    // by 4 gives 3 here and -1 there, and 5 by -4 gives -3 here and 1 there.
    float a, b, result;
  } cases[] = {{-1, 4, 3}, {5, 4, 1}, {5, -4, -3}, {-8, 4, 0}, {2.5f, 1, 0.5f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(FloorMod(c.a, c.b), c.result) << c.a << " " << c.b;
}

namespace {

// Records what the default constructor gives a new system.
class CRecordingSystem : public CRingSystem {
 public:
  CRecordingSystem() : CRingSystem(true) {}
  void SetEmitCentre(float x, float y, float z, float spread) override {
    // One bit per setter, 1, 2 and 4: the sum 7 in the test means all three were called, however
    // often.
    m_iCalls |= 1;
    m_fSum += x + y + z + spread;
  }
  void SetVelocity(float x, float y, float z, float spread) override {
    m_iCalls |= 2;
    m_fSum += x + y + z + spread;
  }
  void SetBounds(float a, float b, float c, float d, float e, float f) override {
    m_iCalls |= 4;
    m_fSum += a + b + c + d + e + f;
  }
  int m_iCalls = 0;
  float m_fSum = 0.0f;
};

IWeatherParticleSystem* MakeRecordingSystem() { return new CRecordingSystem(); }

}  // namespace

TEST(WeatherEmitter, ANewEmitterGivesItsSystemAnEmptyCubeVelocityAndBox) {
  const PFN_CREATEWEATHERSYSTEM saved = g_pfnCreateWeatherParticleSystem;
  g_pfnCreateWeatherParticleSystem = &MakeRecordingSystem;
  CWeatherEmitter emitter;
  // The hook is global, so it is put back right after the constructor has used it, before any
  // check can end the test early.
  g_pfnCreateWeatherParticleSystem = saved;
  // The cast succeeds only if the emitter got its system from the hook.
  auto* system = dynamic_cast<CRecordingSystem*>(emitter.GetSystem());
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->m_iCalls, 7);
  EXPECT_EQ(system->m_fSum, 0.0f);
  EXPECT_EQ(emitter.m_iPlacement, CWeatherEmitter::kPlacementNone);
  EXPECT_STREQ(emitter.m_pszName, "");
  EXPECT_EQ(emitter.m_ucKind, 0);
  EXPECT_EQ(emitter.m_pTexture, nullptr);
  EXPECT_EQ(emitter.m_dwColor, 0u);
  EXPECT_EQ(emitter.m_ucRampActive, 0);
  EXPECT_EQ(emitter.m_asTriple[2], 1);
  EXPECT_EQ(emitter.m_ucPairCount, 0);
}

TEST(WeatherEmitter, AxisLocksTakeOnlyTheThreeAxes) {
  struct SCase {
    int axis;
    BYTE expect[3];
  };
  // An axis of -1 or 3 is out of range and must set no lock, nor write outside the three places.
  const SCase cases[] = {{0, {1, 0, 0}}, {1, {0, 1, 0}}, {2, {0, 0, 1}}, {-1, {0, 0, 0}}, {3, {0, 0, 0}}};
  for (const SCase& c : cases) {
    CWeatherEmitter emitter(nullptr);
    emitter.SetAxisLock(c.axis);
    for (int a = 0; a < 3; ++a) EXPECT_EQ(emitter.m_aucAxisLock[a], c.expect[a]) << c.axis;
  }
  CWeatherEmitter emitter(nullptr);
  // The address just has to be recognisable: the test compares the pointer and does not use a
  // texture behind it.
  emitter.SetTexture(reinterpret_cast<CW3Texture*>(&emitter));
  EXPECT_EQ(emitter.m_pTexture, reinterpret_cast<CW3Texture*>(&emitter));
}

TEST(WeatherEmitter, TheRampMovesTheCountByItsStepUntilItPassesTheTarget) {
  EmitterWith w(true);
  w.emitter.SetParticleCount(0);
  w.emitter.SetRampStep(10.0f);
  w.emitter.StartRamp(25);
  EXPECT_EQ(w.emitter.m_fRampCurrent, 0.0f);
  // From 0 in steps of 10: the third step would give 30, which passes 25, so the count is set to
  // 25 and the ramp ends.
  const int up[] = {10, 20, 25};
  for (int expect : up) {
    EXPECT_EQ(w.emitter.UpdateRamp(), 1);
    EXPECT_EQ(w.emitter.GetParticleCount(), expect);
  }
  EXPECT_EQ(w.emitter.m_ucRampActive, 0);
  EXPECT_EQ(w.emitter.UpdateRamp(), 0);

  // Down to 5: 15, then 5 exactly, which does not pass the target: the ramp
  // stays on but has nothing more to do.
  w.emitter.StartRamp(5);
  // A new ramp starts from the count in force, not from where it stood before.
  EXPECT_EQ(w.emitter.m_fRampCurrent, 25.0f);
  EXPECT_EQ(w.emitter.UpdateRamp(), 1);
  EXPECT_EQ(w.emitter.GetParticleCount(), 15);
  EXPECT_EQ(w.emitter.UpdateRamp(), 1);
  EXPECT_EQ(w.emitter.GetParticleCount(), 5);
  EXPECT_EQ(w.emitter.m_ucRampActive, 1);
  EXPECT_EQ(w.emitter.UpdateRamp(), 0);
  EXPECT_EQ(w.emitter.GetParticleCount(), 5);

  // A step of no size leaves the count; an endless one reaches the target
  // in one frame.
  w.emitter.SetRampStep(0.0f);
  w.emitter.StartRamp(50);
  EXPECT_EQ(w.emitter.UpdateRamp(), 1);
  EXPECT_EQ(w.emitter.GetParticleCount(), 5);
  w.emitter.SetRampStep(std::numeric_limits<float>::infinity());
  EXPECT_EQ(w.emitter.UpdateRamp(), 1);
  EXPECT_EQ(w.emitter.GetParticleCount(), 50);
  EXPECT_EQ(w.emitter.m_ucRampActive, 0);

  // With no system there is no count to move, so an update reports nothing done even after a ramp
  // was started.
  CWeatherEmitter none(nullptr);
  none.SetRampStep(1.0f);
  none.StartRamp(10);
  EXPECT_EQ(none.UpdateRamp(), 0);
}
