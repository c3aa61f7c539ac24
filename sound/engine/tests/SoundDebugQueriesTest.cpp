// The read-only queries behind the sound debug listing.
#include <gtest/gtest.h>

#include "sound/SoundDebug.h"
#include "sound/device/SampleData.h"
#include "sound/engine/SoundStats.h"
#include "sound/engine/tests/ChannelPoolFixture.h"

namespace {

using soundenginetest::g_dwTestTick;

// Checks the channel pool's count and info queries, then the statistics object and the engine's
// debug service. The info tests hand in a record that Untouched has filled with marker values,
// then read back which fields the query wrote and which kept their marker. A pool test calls
// InitPool, starts or parks its instances and only then asks; index 0 is the newest sound.
// StatisticsObject works on the fixture's device alone and leaves the pool unused.
class SoundDebugQueriesTest : public soundenginetest::ChannelPoolTest {
 protected:
  // A record whose every field says "not written".
  static se::SSoundDebugInfo Untouched() {
    se::SSoundDebugInfo info;
    for (float& v : info.vPosition) v = -1.0f;
    // 7 is neither 0 nor 1, so a flag that a query leaves unwritten fails a comparison with either
    // value.
    info.b3D = 7;
    info.fMinDistance = info.fMaxDistance = info.fCutoffDistance = -2.0f;
    info.strName = "untouched";
    info.bConverting = 7;
    info.fVolume = info.fPan = -3.0f;
    info.nPlayedMs = info.nDurationMs = -4;
    return info;
  }
};

TEST_F(SoundDebugQueriesTest, NothingPlaying) {
  ASSERT_EQ(InitPool(), XXX_OK);
  EXPECT_EQ(m_Pool.CountPlaying(), 0);
  EXPECT_EQ(m_Pool.CountParked(), 0);
  se::SSoundDebugInfo info = Untouched();
  // With an empty pool index 0 is already past the end, so both queries refuse it.
  EXPECT_FALSE(m_Pool.GetPlayingInfo(0, &info));
  EXPECT_FALSE(m_Pool.GetParkedInfo(0, &info));
  const se::SSoundDebugInfo same = Untouched();
  // A refused query must leave the caller's record as it was, so the fields are held against a
  // second fresh record.
  EXPECT_EQ(info.vPosition[0], same.vPosition[0]);
  EXPECT_EQ(info.b3D, same.b3D);
  EXPECT_EQ(info.fMinDistance, same.fMinDistance);
  EXPECT_STREQ(info.strName.GetText(), "untouched");
  EXPECT_EQ(info.nPlayedMs, same.nPlayedMs);
  EXPECT_EQ(info.nDurationMs, same.nDurationMs);
}

TEST_F(SoundDebugQueriesTest, APlaying3DInstance) {
  ASSERT_EQ(InitPool(), XXX_OK);
  SoundDesc* desc = NewDesc(se::eCT_Combat, true, "Sword clash");
  const EntityId unit = m_Units.Add(20.0f, 30.0f, 4.0f);
  se::CSoundInstance* instance = AtUnit(desc, unit, m_Store.Load("fast.wav", false, 1));
  ASSERT_TRUE(Start(instance));
  // Start, Render and Update run in this order before the query, which is then expected to report
  // about 100 ms played.
  Render(100);
  Update();
  se::CVoice* voice = instance->m_pChannel->pVoice;

  se::SSoundDebugInfo info = Untouched();
  ASSERT_TRUE(m_Pool.GetPlayingInfo(0, &info));
  // The checks below read the record after this refused call, so they would also fail if a query
  // with a bad index wrote into it.
  EXPECT_FALSE(m_Pool.GetPlayingInfo(1, &info));
  EXPECT_EQ(m_Pool.CountPlaying(), 1);
  // The unit stands at (20, 30) with height 4. The sound's place is (0.5 * 20, 4, -0.5 * 30), that
  // is (10, 4, -15).
  EXPECT_EQ(info.vPosition[0], 10.0f);
  EXPECT_EQ(info.vPosition[1], 4.0f);
  EXPECT_EQ(info.vPosition[2], -15.0f);
  EXPECT_EQ(info.b3D, 1);
  EXPECT_FLOAT_EQ(info.fMinDistance, 100.0f * se::SE_DISTANCE_SCALE);
  EXPECT_FLOAT_EQ(info.fMaxDistance, 1000.0f * se::SE_DISTANCE_SCALE);
  EXPECT_FLOAT_EQ(info.fCutoffDistance, 2000.0f * se::SE_DISTANCE_SCALE);
  EXPECT_EQ(info.fPan, voice->GetPan());
  EXPECT_NE(info.fPan, 0.5f);  // the unit stands to one side
  // The voice counts its play time a thousand times finer than the record does: about 100,000
  // there becomes 100 here after the factor and the rounding.
  EXPECT_EQ(info.nPlayedMs, static_cast<LONG>(se::SoundRoundBytes(voice->GetPlayTime() * 0.001)));
  EXPECT_NEAR(info.nPlayedMs, 100, 3);
  EXPECT_EQ(info.nDurationMs, 1000);
  EXPECT_EQ(info.bConverting, 1);  // 44,100 Hz into a 22,050 Hz voice
  EXPECT_EQ(info.fVolume, voice->GetVolume());
  EXPECT_GT(info.fVolume, 0.0f);
  EXPECT_STREQ(info.strName.GetText(), "Sword clash");
}

TEST_F(SoundDebugQueriesTest, APlaying2DInstanceLeavesDistancesAndPan) {
  ASSERT_EQ(InitPool(), XXX_OK);
  // A UI sound at a position still plays in 2-D.
  se::CSoundInstance* instance = AtPosition(NewDesc(se::eCT_UI, false, "Click"), 3.0f, 2.0f, 1.0f);
  ASSERT_TRUE(Start(instance));
  se::SSoundDebugInfo info = Untouched();
  ASSERT_TRUE(m_Pool.GetPlayingInfo(0, &info));
  EXPECT_EQ(info.b3D, 0);
  EXPECT_EQ(info.vPosition[0], 3.0f);
  EXPECT_EQ(info.vPosition[2], 1.0f);
  // A 2-D sound has no distances and no pan to report. The query still succeeds, and these four
  // fields keep their markers, so a reader must look at b3D before using them.
  EXPECT_EQ(info.fMinDistance, -2.0f);
  EXPECT_EQ(info.fMaxDistance, -2.0f);
  EXPECT_EQ(info.fCutoffDistance, -2.0f);
  EXPECT_EQ(info.fPan, -3.0f);
  // Nothing was rendered since Start, so this is a written 0 and not the marker -4.
  EXPECT_EQ(info.nPlayedMs, 0);
  EXPECT_EQ(info.nDurationMs, 200);
  EXPECT_EQ(info.bConverting, 0);
  EXPECT_STREQ(info.strName.GetText(), "Click");
}

TEST_F(SoundDebugQueriesTest, ParkedInstances) {
  ASSERT_EQ(InitPool(), XXX_OK);
  // One parked loop of each type; the list is newest first.
  for (DWORD type = 0; type < se::SE_CHANNEL_TYPE_COUNT; ++type) {
    // The type doubles as the x coordinate, which lets the loop below tell which instance an index
    // returned.
    m_Pool.Park(AtPosition(NewDesc(type, true, "Loop"), static_cast<float>(type), 0.0f, 0.0f));
  }
  EXPECT_EQ(m_Pool.CountParked(), 8);
  EXPECT_EQ(m_Pool.CountPlaying(), 0);
  for (DWORD type = 0; type < se::SE_CHANNEL_TYPE_COUNT; ++type) {
    se::SSoundDebugInfo info = Untouched();
    // Type 0 was parked first and is the oldest, so it sits at index 7; type 7 was parked last and
    // sits at index 0.
    ASSERT_TRUE(m_Pool.GetParkedInfo(7 - static_cast<int>(type), &info)) << type;
    // Music, UI and dialogue stay 2-D even though these instances have a position.
    const bool b3D = type != se::eCT_Music && type != se::eCT_UI && type != se::eCT_Dialogue;
    EXPECT_EQ(info.b3D, b3D ? 1 : 0) << type;
    EXPECT_EQ(info.vPosition[0], static_cast<float>(type)) << type;
    EXPECT_EQ(info.fMaxDistance, b3D ? 1000.0f * se::SE_DISTANCE_SCALE : -2.0f) << type;
    EXPECT_STREQ(info.strName.GetText(), "Loop");
    // Only the place and the name.
    EXPECT_EQ(info.nPlayedMs, -4) << type;
    EXPECT_EQ(info.fVolume, -3.0f) << type;
  }
  se::SSoundDebugInfo info = Untouched();
  // Eight instances are parked, so 7 is the last valid index. 8 is the first one past the end, and
  // a negative index is refused as well.
  EXPECT_FALSE(m_Pool.GetParkedInfo(8, &info));
  EXPECT_FALSE(m_Pool.GetParkedInfo(-1, &info));
}

TEST_F(SoundDebugQueriesTest, StatisticsObject) {
  se::CSoundStats stats(&m_Device);
  m_Device.m_dwDebugCounter[0] = 7;
  m_Device.m_dwDebugCounter[1] = 9;
  // The device's counters do not show through by themselves; the object holds a copy that changes
  // when TakeDeviceCounters is called.
  EXPECT_EQ(stats.m_dwCounter[0], 0u);
  stats.TakeDeviceCounters();
  EXPECT_EQ(stats.m_dwCounter[0], 7u);
  EXPECT_EQ(stats.m_dwCounter[1], 9u);
  ASSERT_EQ(m_Device.SetListenerPosition(D3DVECTOR{1.0f, 2.0f, 3.0f}), XXX_OK);
  const D3DVECTOR listener = stats.GetListenerPosition();
  EXPECT_EQ(listener.x, 1.0f);
  EXPECT_EQ(listener.y, 2.0f);
  EXPECT_EQ(listener.z, 3.0f);
  // Built without a device, the object has nothing to copy from, and its counters stay 0.
  se::CSoundStats none;
  none.TakeDeviceCounters();
  EXPECT_EQ(none.m_dwCounter[1], 0u);
}

TEST_F(SoundDebugQueriesTest, TheEnginesDebugServiceListsThePoolsPlayingSounds) {
  ASSERT_EQ(InitPool(), XXX_OK);
  se::CSoundDebug& debug = se::GetEngineSoundDebug();
  ASSERT_TRUE(Start(AtPosition(NewDesc(se::eCT_General, false, "Horn"), 5.0f, 1.0f, -2.0f)));
  ASSERT_TRUE(Start(NewInstance(NewDesc(se::eCT_UI, false, "Click"))));
  EXPECT_EQ(debug.GetSourceCount(), 0);  // not connected
  // A failed ASSERT returns from the test at once. The destructor disconnects the pool on that
  // path too, so the debug service is not left pointing at a pool that dies with the fixture.
  struct SDisconnect {
    se::CSoundDebug& debug;
    ~SDisconnect() { debug.SetChannelPool(nullptr); }
  } disconnect{debug};
  debug.SetChannelPool(&m_Pool);
  // Both sounds were started before the pool was connected, so the service reads the pool's
  // present state and does not depend on having seen the starts.
  ASSERT_EQ(debug.GetSourceCount(), 2);
  se::SSoundSourceDebug source;
  ASSERT_TRUE(debug.GetSource(1, &source));  // the older one
  EXPECT_TRUE(source.is3D);
  EXPECT_EQ(source.position[0], 5.0f);
  EXPECT_EQ(source.position[2], -2.0f);
  EXPECT_FLOAT_EQ(source.distances[0], 100.0f * se::SE_DISTANCE_SCALE);
  EXPECT_FLOAT_EQ(source.distances[1], 1000.0f * se::SE_DISTANCE_SCALE);
  EXPECT_FLOAT_EQ(source.distances[2], 2000.0f * se::SE_DISTANCE_SCALE);
  EXPECT_EQ(source.name, "Horn");
  // The record still holds the horn's data with is3D true, so the false below proves that the
  // field was written again.
  ASSERT_TRUE(debug.GetSource(0, &source));
  EXPECT_FALSE(source.is3D);
  EXPECT_EQ(source.name, "Click");
  EXPECT_FALSE(debug.GetSource(2, &source));
  debug.SetChannelPool(nullptr);
  EXPECT_EQ(debug.GetSourceCount(), 0);
}

}  // namespace
