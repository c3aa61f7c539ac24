/*
 * Tests the environment that plays a map's key tracks: a clock picks the current time, the two
 * keys around it are blended, and the result is kept in one entry per map. The fixture links two
 * maps and sets the keys; a test then calls SetupAfterLoad, selects a map and updates the groups
 * it wants to see. An entry's dirty bits decide what is blended again, so changed keys or times
 * count only after it has been invalidated. Further tests cover saving, the weather emitters and
 * the values handed to the renderer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"
#include "gamedata/tables/WeatherEmitter.h"
#include "world/map/Map.h"
#include "world/map/MapEnvironment.h"

namespace {

// Two small maps in a chain, each with the reset tracks (one key of 60,000
// ms per track).
class MapEnvironmentTest : public ::testing::Test {
 protected:
  // Declared before the maps that point to it, so it is destroyed after them.
  SMapChainOwner owner;
  CMap first{8, 8, &owner};
  CMap second{8, 8, &owner};
  CMapEnvironment env;

  void SetUp() override {
    // SetupAfterLoad is given the first map only and reaches the second through this link.
    first.m_pNextMap = &second;
    owner.pFirstMap = &first;
  }
  // Members are destroyed in reverse order, so second goes before first. Unlinking them keeps
  // first from pointing at a map that no longer exists.
  void TearDown() override { first.m_pNextMap = nullptr; }

  // Light-set keys of the given durations on both maps (the time line's
  // lengths come from the first map's).
  void LightKeys(const std::vector<DWORD>& durations) {
    for (CMap* map : {&first, &second}) {
      CEnvTrack<SEnvLightSetKey>& track = map->m_Tracks.m_LightSet;
      while (track.GetCount() < durations.size()) CMapObjectLists::DefaultLightSet(*track.Append());
      for (DWORD i = 0; i < durations.size(); ++i) track[i].dwDuration = durations[i];
    }
  }
  void ShadowKeys(const std::vector<float>& values) {
    CEnvTrack<SEnvShadowKey>& track = first.m_Tracks.m_Shadow;
    // The reset track already holds a key, which would otherwise stay in front of the given
    // values.
    track.RemoveAll();
    for (float v : values) *track.Append() = {60000, v};
  }
  // Sets the time directly, without playing, at 50 ms a frame. The entries must be invalidated
  // too, since a group that is already blended would keep its old result at the new time.
  void At(DWORD time) {
    env.m_dwCurrentTime = time;
    env.m_dwCurrentFrame = time / 50;
    env.InvalidateEntries();
  }
};

TEST_F(MapEnvironmentTest, OneKeyPerTrackGivesThatKeyInEveryGroup) {
  first.m_Tracks.m_Shadow[0].fBrightness = 0.3f;
  first.m_Tracks.m_Fog[0] = {60000, 1, 10.0f, 90.0f, 0x00112233u};
  first.m_Tracks.m_LightSet[0].Material.fPower = 7.0f;
  first.m_Tracks.m_GroupSet[0].aGroups[2].dwValue = 9;
  first.m_Tracks.m_BytePairTrack[0].ucValue = 4;
  env.SetupAfterLoad(&first);
  // The stop time is the total length less the last key's duration, which leaves 0 when there is
  // only one key.
  EXPECT_EQ(env.m_dwTotalLength, 60000u);
  EXPECT_EQ(env.m_dwStopTime, 0u);
  env.SelectMap(&first, 5000);
  MapEnvironmentEntry* e = env.GetCurrentEntry();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->dwDirty, kEnvGroupsAll);
  env.UpdateAll();
  EXPECT_EQ(e->dwDirty, 0u);
  EXPECT_FLOAT_EQ(e->fShadow, 0.3f);
  EXPECT_EQ(e->bFogEnable, 1);
  EXPECT_EQ(e->fFogStart, 10.0f);
  EXPECT_EQ(e->dwFogColor, 0x00112233u);
  EXPECT_EQ(e->Material.fPower, 7.0f);
  EXPECT_EQ(e->aGroups[2].dwValue, 9u);
  // With a single key there is nothing to blend, so there is no pair of keys and the weight stays
  // 0.
  EXPECT_EQ(e->pGroupSetFrom, nullptr);
  EXPECT_EQ(e->ucByteA, 4);
  EXPECT_EQ(e->fByteWeight, 0.0f);
  EXPECT_EQ(e->bObjectLightSetPresent, 1);
  EXPECT_EQ(e->iPhase, -1);
  // A group is blended once per frame: a changed key waits for the next.
  first.m_Tracks.m_Shadow[0].fBrightness = 0.9f;
  env.UpdateScalarBlend();
  EXPECT_FLOAT_EQ(e->fShadow, 0.3f);
}

TEST_F(MapEnvironmentTest, KeysBlendByTimeAndTheLastBlendsBackToTheFirst) {
  LightKeys({60000, 60000, 60000});
  ShadowKeys({0.0f, 1.0f, 0.2f});
  env.SetupAfterLoad(&first);
  EXPECT_EQ(env.m_dwTotalLength, 180000u);
  EXPECT_EQ(env.m_dwStopTime, 120000u);
  // Half way through key 0, 30000 gives 0.5. At 90000 the value is half way from 1.0 to 0.2, which
  // is 0.6, and at 150000 half way from 0.2 back to 0.0, which is 0.1. From the end of the track
  // on, the last key's own value holds.
  struct Case {
    DWORD time;
    float shadow;
  } const cases[] = {{0, 0.0f}, {30000, 0.5f}, {60000, 1.0f}, {90000, 0.6f}, {120000, 0.2f}, {150000, 0.1f},
                     {180000, 0.2f}, {500000, 0.2f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    At(c.time);
    // Nothing is playing, so the clock value 0 leaves the time set by At untouched.
    env.SelectMap(&first, 0);
    env.UpdateScalarBlend();
    EXPECT_FLOAT_EQ(env.GetCurrentEntry()->fShadow, c.shadow);
  }
  // The loop has left the time at 500000, past the end of the track, where one key is found
  // instead of a pair.
  const auto keys = env.FindKeys(first.m_Tracks.m_Shadow);
  EXPECT_EQ(keys.iCount, 1);
  At(150000);
  const auto back = env.FindKeys(first.m_Tracks.m_Shadow);
  EXPECT_EQ(back.pA, &first.m_Tracks.m_Shadow[2]);
  EXPECT_EQ(back.pB, &first.m_Tracks.m_Shadow[0]);
  // Key 2 starts at 120000, so the factor is (150000 - 120000) / 60000.
  EXPECT_FLOAT_EQ(back.fFactor, 0.5f);
}

TEST_F(MapEnvironmentTest, ARunFromKeyOneStopsInsideTheLastKey) {
  LightKeys({60000, 40000, 30000});
  env.SetupAfterLoad(&first);
  // The -1 stands for no target key, which makes this a plain run along the time line. It starts
  // at 60000, the place where key 1 begins.
  env.StartPlaying(1, -1, 1000);
  EXPECT_EQ(env.m_bIsPlaying, 1);
  EXPECT_EQ(env.m_bIsFreesPlay, 0);
  EXPECT_EQ(env.m_dwOffsetTime1, 60000u);
  env.SelectMap(&first, 21000);
  // 20000 ms have passed since the start at 1000: 60000 + 20000 = 80000, or frame 1600 at 50 ms
  // each.
  EXPECT_EQ(env.m_dwCurrentTime, 80000u);
  EXPECT_EQ(env.m_dwCurrentFrame, 1600u);
  env.SelectMap(&first, 1000 + 40000);
  // 40000 ms would lead to 100000, which is the stop time 130000 - 30000. The run ends one
  // millisecond short of it, so that the time still lies in key 1.
  EXPECT_EQ(env.m_dwCurrentTime, 99999u);
  EXPECT_EQ(env.m_bIsPlaying, 0);
  // Out of range keys leave the time line alone.
  for (LONG a : {-1, 3}) {
    env.StartPlaying(a, -1, 5);
    EXPECT_EQ(env.m_bIsPlaying, 0);
  }
  env.StartPlaying(0, 3, 5);
  EXPECT_EQ(env.m_bIsPlaying, 0);
  // A transition from key 2 to key 0 over key 2's duration.
  env.StartPlaying(2, 0, 5000);
  // A target key switches to free play: from 60000 + 40000 = 100000, where key 2 begins, to 0,
  // where key 0 begins.
  EXPECT_EQ(env.m_bIsFreesPlay, 1);
  EXPECT_EQ(env.m_dwFreePlayTimeLength, 30000u);
  EXPECT_EQ(env.m_dwOffsetTime1, 100000u);
  EXPECT_EQ(env.m_dwOffsetTime2, 0u);
  env.SelectMap(&first, 5000 + 30000);
  EXPECT_EQ(env.m_bIsPlaying, 0);
  // At its end a transition takes the target's time, with the rate left at 1.
  EXPECT_EQ(env.m_dwCurrentTime, 0u);
  EXPECT_EQ(env.m_fFreePlayRate, 1.0f);
}

TEST_F(MapEnvironmentTest, AReversedForwardTransitionMirrorsItsStart) {
  LightKeys({60000, 20000});
  env.SetupAfterLoad(&first);
  env.PlayForward(10000);
  EXPECT_EQ(env.m_dwStartTime, 10000u);
  EXPECT_EQ(env.m_dwOffsetTime1, 0u);
  EXPECT_EQ(env.m_dwOffsetTime2, 60000u);
  EXPECT_EQ(env.m_dwFreePlayTimeLength, 60000u);
  env.SelectMap(&first, 40000);
  // 30000 of 60000 ms have passed, which is half the way.
  EXPECT_EQ(env.m_dwCurrentTime, 30000u);
  EXPECT_FLOAT_EQ(env.m_fFreePlayRate, 0.5f);
  // Forward again while running forward: nothing changes.
  env.PlayForward(40000);
  EXPECT_EQ(env.m_dwStartTime, 10000u);
  env.PlayBack(40000);
  // To carry on from the point reached, the way back must have 30000 ms left, so the start becomes
  // 40000 - (60000 - 30000) = 10000. It equals the old start only because the turn comes exactly
  // half way; the swapped offsets show the change.
  EXPECT_EQ(env.m_dwStartTime, 10000u);
  EXPECT_EQ(env.m_dwOffsetTime1, 60000u);
  EXPECT_EQ(env.m_dwOffsetTime2, 0u);
  // The transition runs to its end at key 0.
  env.SelectMap(&first, 70000);
  EXPECT_EQ(env.m_bIsPlaying, 0);
  EXPECT_EQ(env.m_dwCurrentTime, 0u);
  // At time 0 and stopped, back does nothing; forward starts again.
  env.PlayBack(80000);
  EXPECT_EQ(env.m_bIsPlaying, 0);
}

TEST_F(MapEnvironmentTest, FogEnableSwitchesWhereTheFactorRoundsToOne) {
  LightKeys({60000, 60000});
  CEnvTrack<SEnvFogKey>& fog = first.m_Tracks.m_Fog;
  // The keys are this long so that a step of 1 ms moves the factor by only a millionth. The times
  // used go past the light keys' total, as a track is searched by its own durations.
  fog[0] = {1000000, 0, 0.0f, 100.0f, 0x00000000u};
  *fog.Append() = {1000000, 1, 10.0f, 200.0f, 0x00FF8040u};
  env.SetupAfterLoad(&first);
  struct Case {
    DWORD time;  // in a key of 1,000,000 ms: factor = time / 1e6
    BYTE enable;
  } const cases[] = {{499000, 0}, {499511, 0}, {499512, 1}, {500000, 1}};
  // The switch comes just below the middle, between 0.499511 and 0.499512, and not at 0.5 itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    At(c.time);
    env.SelectMap(&first, 0);
    env.UpdateFogBlend();
    EXPECT_EQ(env.GetCurrentEntry()->bFogEnable, c.enable);
  }
  // The last case left the time half way: 0xFF gives 127.5, cut to 0x7F, while 0x80 and 0x40 are
  // halved to 0x40 and 0x20.
  EXPECT_EQ(env.GetCurrentEntry()->dwFogColor, 0x007F4020u);
  EXPECT_FLOAT_EQ(env.GetCurrentEntry()->fFogEnd, 150.0f);
}

TEST_F(MapEnvironmentTest, MapsGetEntriesAndPhasesFollowTheirDurations) {
  env.SetupAfterLoad(&first);
  // One entry for each map in the chain. A map outside the chain gets its entry when it is first
  // selected, and selecting a known map again adds none.
  EXPECT_EQ(env.GetEntries().size(), 2u);
  SMapChainOwner otherOwner;
  CMap other(8, 8, &otherOwner);
  env.SelectMap(&other, 0);
  ASSERT_EQ(env.GetEntries().size(), 3u);
  EXPECT_EQ(env.GetCurrentEntry()->pMap, &other);
  EXPECT_EQ(env.GetCurrentEntry()->dwDirty, kEnvGroupsAll);
  env.SelectMap(&second, 0);
  EXPECT_EQ(env.GetEntries().size(), 3u);
  EXPECT_EQ(env.GetCurrentEntry()->pMap, &second);

  // After a lead of 100 ms the phases go up and come down again with the same durations: phase 1
  // from 100, 2 from 110, 3 from 130, 2 again from 160, 1 from 180, and none from 190.
  second.m_Tracks.m_adwPhase[0] = 100;
  second.m_Tracks.m_adwPhase[1] = 10;
  second.m_Tracks.m_adwPhase[2] = 20;
  second.m_Tracks.m_adwPhase[3] = 30;
  struct Case {
    DWORD time;
    LONG phase;
  } const cases[] = {{99, -1}, {100, 1}, {110, 2}, {130, 3}, {160, 2}, {180, 1}, {189, 1}, {190, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    At(c.time);
    env.SelectMap(&second, 0);
    env.UpdatePhase();
    EXPECT_EQ(env.GetCurrentEntry()->iPhase, c.phase);
  }
}

// A track may have no keys at all. The update must then report the layer as absent instead of
// reading a first key that does not exist.
TEST_F(MapEnvironmentTest, EmptyLayerTracksAreAbsent) {
  first.m_Tracks.m_ObjectLightSet.RemoveAll();
  first.m_Tracks.m_BytePairTrack.RemoveAll();
  env.SetupAfterLoad(&first);
  env.SelectMap(&first, 0);
  env.UpdateAll();
  EXPECT_EQ(env.GetCurrentEntry()->bObjectLightSetPresent, 0);
  EXPECT_EQ(env.GetCurrentEntry()->ucByteB, 0);
}

TEST_F(MapEnvironmentTest, GroupSetBlendsAllButWordsTwoAndThree) {
  LightKeys({60000, 60000});
  CEnvTrack<SEnvGroupSetKey>& track = first.m_Tracks.m_GroupSet;
  CMapObjectLists::DefaultGroupSet(*track.Append());
  track[0].dwDuration = track[1].dwDuration = 60000;
  // Both keys get the same simple range, 0 to 10, so at half time a blended word reads 5 and an
  // unblended one still reads 0.
  for (int w = 0; w < 5; ++w) {
    track[0].aGroups[1].afValues[w] = 0.0f;
    track[1].aGroups[1].afValues[w] = 10.0f;
  }
  track[0].aGroups[1].dwValue = 0;
  track[1].aGroups[1].dwValue = 5;
  env.SetupAfterLoad(&first);
  At(30000);
  env.SelectMap(&first, 0);
  env.UpdateGroupSetBlend();
  const MapEnvironmentEntry* e = env.GetCurrentEntry();
  EXPECT_EQ(e->pGroupSetFrom, &track[0]);
  EXPECT_EQ(e->pGroupSetTo, &track[1]);
  const SEnvGroup& g = e->aGroups[1];
  EXPECT_FLOAT_EQ(g.afValues[0], 5.0f);
  EXPECT_FLOAT_EQ(g.afValues[1], 5.0f);
  EXPECT_FLOAT_EQ(g.afValues[2], 0.0f);
  EXPECT_FLOAT_EQ(g.afValues[3], 0.0f);
  EXPECT_FLOAT_EQ(g.afValues[4], 5.0f);
  // Whole numbers are cut, not rounded: half way from 0 to 5 is 2.5 and gives 2.
  EXPECT_EQ(g.dwValue, 2u);
}

// Each of the four bytes is blended on its own, the top one included. Factors outside 0 to 1 are
// allowed: 0x80 with 0xFF at 2.0 comes to 382 and is held at 255, and at -2.0 it comes to -126 and
// is held at 0.
TEST(MapEnvironmentColor, ChannelsBlendTruncatedAndClamped) {
  EXPECT_EQ(BlendColor(0x00000000u, 0xFF0000FFu, 0.5f), 0x7F00007Fu);
  EXPECT_EQ(BlendColor(0x10203040u, 0x10203040u, 0.3f), 0x10203040u);
  EXPECT_EQ(BlendColor(0x00000080u, 0x000000FFu, 2.0f), 0x000000FFu);
  EXPECT_EQ(BlendColor(0x00000080u, 0x000000FFu, -2.0f), 0x00000000u);
}

std::vector<BYTE> MapEnvWrite(const CMapEnvironment& env, bool skip) {
  CMemoryStream stream;
  stream.OpenWrite(0, 4096);
  CBinPropertyArchive ar(&stream);
  ar.BeginWrite();
  env.WriteKeyed(ar, skip);
  stream.WriteByte(CHUNK_TYPE_END);
  ar.GetArchive().SetStream(nullptr);
  return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// Returns nothing because ASSERT macros need a void function. A BeginRead that returns true counts
// as a failure.
void MapEnvRead(CMapEnvironment& env, const std::vector<BYTE>& bytes) {
  CMemoryStream stream;
  stream.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CBinPropertyArchive ar(&stream);
  // A failed assertion returns early and ReadKeyed may throw, so the stream is detached by a
  // destructor, which runs on each way out and before ar and the stream are destroyed.
  struct Detach {
    CBinPropertyArchive& ar;
    ~Detach() { ar.GetArchive().SetStream(nullptr); }
  } detach{ar};
  ASSERT_FALSE(ar.BeginRead());
  env.ReadKeyed(&ar);
}

TEST(MapEnvironmentSaved, WeatherEntryRoundTrips) {
  CMapEnvironment env;
  env.m_bIsPlaying = 1;
  env.m_bIsFreesPlay = 1;
  env.m_dwStartTime = 123;
  env.m_dwOffsetTime1 = 456;
  env.m_dwOffsetTime2 = 789;
  env.m_dwFreePlayTimeLength = 1011;
  env.m_fFreePlayRate = 0.25f;
  env.m_dwCurrentTime = 1213;
  env.m_dwCurrentFrame = 24;
  CMapEnvironment back;
  MapEnvRead(back, MapEnvWrite(env, false));
  EXPECT_EQ(back.m_bIsPlaying, 1);
  EXPECT_EQ(back.m_bIsFreesPlay, 1);
  EXPECT_EQ(back.m_dwStartTime, 123u);
  EXPECT_EQ(back.m_dwOffsetTime1, 456u);
  EXPECT_EQ(back.m_dwOffsetTime2, 789u);
  EXPECT_EQ(back.m_dwFreePlayTimeLength, 1011u);
  EXPECT_EQ(back.m_fFreePlayRate, 0.25f);
  EXPECT_EQ(back.m_dwCurrentTime, 1213u);
  EXPECT_EQ(back.m_dwCurrentFrame, 24u);
  // The blended results are not saved, so reading marks the entries to be built anew.
  EXPECT_EQ(back.m_bResetEntries, 1);
  // Skipped: nothing written, and reading nothing clears free play only.
  const std::vector<BYTE> empty = MapEnvWrite(env, true);
  // The 8 bytes of the header and the end byte.
  EXPECT_EQ(empty.size(), 9u);
  MapEnvRead(back, empty);
  EXPECT_EQ(back.m_bIsFreesPlay, 0);
  EXPECT_EQ(back.m_dwCurrentTime, 1213u);
  // No archive (a new game): the entries go stale, nothing else changes.
  back.m_bResetEntries = 0;
  back.ReadKeyed(nullptr);
  EXPECT_EQ(back.m_bResetEntries, 1);
  EXPECT_EQ(back.m_dwStartTime, 123u);
}

// The entry laid out by hand: header, "CurrentTime" (id 400 = 0x190, two-byte
// id: header 0x04), an unknown id 999 and "IsPlaying" with a four-byte value
// where a byte belongs.
TEST(MapEnvironmentSaved, HandMadeEntryReadsKnownIdsAndRefusesBadSizes) {
  // The value 10 27 00 00 is 0x2710, or 10000. Id 999 is stepped over by its stated size of 2;
  // otherwise its bytes would be taken for the next header and "IsPlaying" would be missed.
  const std::vector<BYTE> good = {0xCF, 0x70, 0xFE, 0xED, 1, 0, 0, 0, 0x04, 0x90, 0x01, 4, 0x10, 0x27, 0, 0,
                                  0x04, 0xE7, 0x03, 2, 9, 9, 0x00, 100, 1, 1, 0x02};
  CMapEnvironment env;
  MapEnvRead(env, good);
  EXPECT_EQ(env.m_dwCurrentTime, 10000u);
  EXPECT_EQ(env.m_bIsPlaying, 1);
  std::vector<BYTE> bad = {0xCF, 0x70, 0xFE, 0xED, 1, 0, 0, 0, 0x00, 100, 4, 1, 0, 0, 0, 0x02};
  CMapEnvironment other;
  try {
    MapEnvRead(other, bad);
    // Reached only when the read did not throw. Without this line a reader that accepts the wrong
    // size would pass unnoticed.
    ADD_FAILURE() << "a four-byte bool was read";
  } catch (CXxxException& e) {
    EXPECT_EQ(e.GetCode(), 0x80048811u);
  }
  EXPECT_EQ(other.m_bIsPlaying, 0);
}

// Records what the environment hands a weather emitter's particle system.
class MapEnvWeatherSystem : public IWeatherParticleSystem {
 public:
  void Emit(int) override {}
  void EmitFromSource(int) override {}
  void EmitFromSourceAtSourceHeight(int) override {}
  void SetSpawnVector(float, float, float) override {}
  void SetStepKind(int) override {}
  void SetVelocityMode(int) override {}
  void SetMaxParticles(int n) override { iMax = n; }
  int GetParticleCount() const override { return 0; }
  void SetArea(float x, float y, float z) override { afArea[0] = x, afArea[1] = y, afArea[2] = z; }
  void SetStepParameter(DWORD) override {}
  void SetBounds(float, float, float, float, float, float) override {}
  void SetEmitCentre(float x, float y, float z, float spread) override {
    afCentre[0] = x, afCentre[1] = y, afCentre[2] = z, afCentre[3] = spread;
  }
  void SetVelocity(float x, float y, float z, float spread) override {
    afVelocity[0] = x, afVelocity[1] = y, afVelocity[2] = z, afVelocity[3] = spread;
  }
  void SetVelocityAndRedraw(float, float, float, float) override {}
  void SetSystemFlag(int) override {}
  void GetParticle(int, float* a, float* b, float* c) const override { *a = *b = *c = 0.0f; }

  // The start values -1 and 9 mark what was never set.
  int iMax = -1;
  float afArea[3] = {9.0f, 9.0f, 9.0f};
  float afCentre[4] = {9.0f, 9.0f, 9.0f, 9.0f};
  float afVelocity[4] = {9.0f, 9.0f, 9.0f, 9.0f};
};

TEST_F(MapEnvironmentTest, WeatherLayersGoToTheFirstSecondAndFourthEmitters) {
  first.m_Tracks.m_Weather1[0].Layer1 = {300, 1.0f, 2.0f, 3.0f, 4.0f, 0.5f};
  first.m_Tracks.m_Weather23[0].Layer2 = {20000, 5.0f, 6.0f, 7.0f, 8.0f, 1.0f};
  first.m_Tracks.m_Weather23[0].Layer3 = {40, 9.0f, 10.0f, 11.0f, 12.0f, 2.5f};
  MapEnvWeatherSystem* systems[4] = {new MapEnvWeatherSystem, new MapEnvWeatherSystem, new MapEnvWeatherSystem,
                                     new MapEnvWeatherSystem};
  CWeatherEmitter e0(systems[0]), e1(systems[1]), e2(systems[2]), e3(systems[3]);
  CWeatherEmitter* const emitters[4] = {&e0, &e1, &e2, &e3};
  // Nothing before a map is selected.
  env.ApplyWeather(emitters);
  EXPECT_EQ(systems[0]->iMax, -1);

  env.SetupAfterLoad(&first);
  env.SelectMap(&first, 0);
  env.ApplyWeather(emitters);
  // Layer 1: the fixed area, alpha and count; its vector is not passed on.
  EXPECT_EQ(systems[0]->afArea[2], -0.001f);
  // 0.5 * 255 = 127.5 is cut to 127.
  EXPECT_EQ(e0.m_ucAlpha, 127);
  EXPECT_EQ(systems[0]->iMax, 300);
  // Still the start value: the layer's vector and fourth value reached neither the centre nor the
  // velocity.
  EXPECT_EQ(systems[0]->afCentre[0], 9.0f);
  EXPECT_EQ(systems[0]->afVelocity[0], 9.0f);
  // Layer 2: its vector and value to the emit centre; the count is capped
  // by the system's limit.
  EXPECT_EQ(systems[1]->afArea[2], -0.03f);
  EXPECT_EQ(systems[1]->afCentre[0], 5.0f);
  EXPECT_EQ(systems[1]->afCentre[3], 8.0f);
  EXPECT_EQ(e1.m_ucAlpha, 255);
  EXPECT_EQ(systems[1]->iMax, 10000);
  // The third emitter is left alone.
  EXPECT_EQ(systems[2]->iMax, -1);
  EXPECT_EQ(e2.m_ucAlpha, 255);
  // Layer 3: its vector and value to the base velocity; an alpha above 1
  // keeps to the byte.
  EXPECT_EQ(systems[3]->afArea[2], -0.03f);
  // The second component is checked because the first one of this layer is 9, the same as the
  // start value, and would prove nothing.
  EXPECT_EQ(systems[3]->afVelocity[1], 10.0f);
  EXPECT_EQ(systems[3]->afVelocity[3], 12.0f);
  EXPECT_EQ(e3.m_afVelocity[2], 11.0f);
  EXPECT_EQ(e3.m_ucAlpha, 255);
  EXPECT_EQ(systems[3]->iMax, 40);
}

TEST_F(MapEnvironmentTest, TheRendererReadsGroupsOrItsFixedValues) {
  // Both arrays start at 0, so the 1.0 expected below can only come from the calls.
  float pair[2] = {0.0f, 0.0f};
  float ambient[3] = {0.0f, 0.0f, 0.0f};
  // No environment, and an environment with no map selected yet.
  for (CMapEnvironment* none : {static_cast<CMapEnvironment*>(nullptr), &env}) {
    EXPECT_EQ(EnvShadowBrightness(none), 0.5f);
    EnvFactorPair(none, pair);
    EXPECT_EQ(pair[0], 1.0f);
    EXPECT_EQ(pair[1], 1.0f);
    EnvAmbientColor(none, ambient);
    EXPECT_EQ(ambient[2], 1.0f);
    EXPECT_EQ(EnvPhase(none), -1);
  }
  EXPECT_EQ(env.UpdatedGroup(kEnvGroupFog), nullptr);

  first.m_Tracks.m_Shadow[0].fBrightness = 0.25f;
  first.m_Tracks.m_Ambient[0].fRed = 0.125f;
  first.m_Tracks.m_Fog[0] = {60000, 1, 10.0f, 90.0f, 0x00112233u};
  env.SetupAfterLoad(&first);
  env.SelectMap(&first, 0);
  // No update was called before this: the helper has its own group blended when it is asked for.
  EXPECT_EQ(EnvShadowBrightness(&env), 0.25f);
  EnvAmbientColor(&env, ambient);
  EXPECT_EQ(ambient[0], 0.125f);
  EXPECT_EQ(EnvPhase(&env), -1);  // the default phase durations
  const MapEnvironmentEntry* fog = env.UpdatedGroup(kEnvGroupFog);
  ASSERT_NE(fog, nullptr);
  EXPECT_EQ(fog->dwFogColor, 0x00112233u);
  EXPECT_EQ(fog->dwDirty & kEnvGroupFog, 0u);
  // Asking for fog blends fog alone; the light set stays dirty until something needs it.
  EXPECT_NE(fog->dwDirty & kEnvGroupLightSet, 0u);
  // A bit that names no group answers nothing.
  EXPECT_EQ(env.UpdatedGroup(0x4000), nullptr);
  // Two valid bits together do not name one group, so they are refused like an unknown bit.
  EXPECT_EQ(env.UpdatedGroup(kEnvGroupFog | kEnvGroupShadow), nullptr);
}

}  // namespace
