// The channel pool: its sets and types, the start rule, stealing, mutes,
// parking and reviving loops, fades, volumes and the speaking count.
#include <gtest/gtest.h>

#include "sound/device/SampleData.h"
#include "sound/engine/tests/ChannelPoolFixture.h"

namespace {

using soundenginetest::g_bTestCinematic;
using soundenginetest::g_dwTestTick;

// Shares its base's name so that the TEST_F lines below pick up this class. The set numbers used
// throughout are 0 for 2-D stereo, 1 for 2-D mono and 2 for 3-D mono.
class ChannelPoolTest : public soundenginetest::ChannelPoolTest {
 protected:
  // The instance on channel i of a set.
  const se::CSoundInstance* Holder(int set, int i) { return m_Pool.GetSet(set)->channels[i]->pInstance; }
  se::CVoice* Voice(int set, int i) { return m_Pool.GetSet(set)->channels[i]->pVoice; }
};

// ---------------------------------------------------------------------------
// Set-up.

TEST_F(ChannelPoolTest, SetsAndTypeTable) {
  // The two numbers size the mono 2-D set and the 3-D set. The stereo set has two channels
  // whatever is asked.
  ASSERT_EQ(InitPool(6, 24), XXX_OK);
  ASSERT_EQ(m_Pool.GetSetCount(), 3);
  struct SetRow {
    DWORD rate;
    int kind;
    DWORD count;
    WORD channels;
  } sets[] = {{44100, se::SE_SET_2D_STEREO, 2, 2},
              {22050, se::SE_SET_2D_MONO, 6, 1},
              {22050, se::SE_SET_3D_MONO, 24, 1}};
  for (int i = 0; i < 3; ++i) {
    const se::CChannelSet* set = m_Pool.GetSet(i);
    EXPECT_EQ(set->dwBufferParam, 1000u) << i;
    EXPECT_EQ(set->dwRate, sets[i].rate) << i;
    EXPECT_EQ(set->iKind, sets[i].kind) << i;
    EXPECT_EQ(set->uCount, sets[i].count) << i;
    ASSERT_EQ(set->channels.size(), sets[i].count) << i;
    for (const auto& channel : set->channels) {
      EXPECT_EQ(channel->pVoice->GetFormat()->dwSampleRate, sets[i].rate) << i;
      EXPECT_EQ(channel->pVoice->GetChannels(), sets[i].channels) << i;
      EXPECT_EQ(channel->pInstance, nullptr);
      EXPECT_EQ(channel->dwFadeTime, 0u);
    }
  }
  // Two stereo voices and six mono ones make eight.
  EXPECT_EQ(m_Device.Get2DVoiceCount(), 8);
  EXPECT_EQ(m_Device.Get3DVoiceCount(), 24);
  // Rows run in channel type order, 0 to 7. Dialogue ranks highest with 750 and ambient lowest
  // with 100; in the 3-D set general (500) stands above selection, movement and combat, and the
  // stealing tests below rest on that order.
  struct TypeRow {
    DWORD priority;
    int set;
  } types[] = {{700, 0}, {600, 1}, {400, 2}, {300, 2}, {200, 2}, {500, 2}, {100, 2}, {750, 1}};
  ASSERT_EQ(m_Pool.GetTypeCount(), 8);
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(m_Pool.GetType(t)->dwPriority, types[t].priority) << t;
    EXPECT_EQ(m_Pool.GetType(t)->pSet, m_Pool.GetSet(types[t].set)) << t;
    EXPECT_EQ(m_Pool.GetType(t)->dwRate, m_Pool.GetSet(types[t].set)->dwRate) << t;
  }
  // The stream voice is not an extra one: it is the voice of the stereo set's first channel.
  EXPECT_EQ(m_Pool.GetStreamVoice(), Voice(0, 0));
  m_Pool.Release();
  EXPECT_EQ(m_Device.Get2DVoiceCount(), 0);
  EXPECT_EQ(m_Device.Get3DVoiceCount(), 0);
}

TEST_F(ChannelPoolTest, ChannelCounts) {
  // The 3-D count is capped at 24, so 25 and 30 both give 24. A count of -1 read as unsigned is
  // huge and meets the same cap, while for the 2-D set it gives no voices.
  struct Case {
    int n2D, n3D;
    size_t voices2D, voices3D;
  } cases[] = {
      {6, 24, 6, 24}, {3, 30, 3, 24}, {0, 25, 0, 24}, {2, 0, 2, 0},
      {-1, 4, 0, 4},   // a negative 2-D count makes an empty set
      {1, -1, 1, 24},  // the 3-D count is held as an unsigned number
  };
  for (const Case& c : cases) {
    ASSERT_EQ(InitPool(c.n2D, c.n3D), XXX_OK) << c.n2D << " " << c.n3D;
    EXPECT_EQ(m_Pool.GetSet(1)->channels.size(), c.voices2D) << c.n2D;
    EXPECT_EQ(m_Pool.GetSet(2)->channels.size(), c.voices3D) << c.n3D;
    // The 2 is the stereo set, which is there even when no mono voices are asked for.
    EXPECT_EQ(m_Device.Get2DVoiceCount(), static_cast<int>(2 + c.voices2D));
    EXPECT_EQ(m_Device.Get3DVoiceCount(), static_cast<int>(c.voices3D));
    m_Pool.Release();
  }
}

TEST_F(ChannelPoolTest, AVoiceThatCannotBeMadeEndsItsSet) {
  // Buffers are made in set order: the two stream voices, then the 2-D
  // voices; the fourth fails, so the 2-D set keeps one voice.
  XxxDSoundNullFailCreateBuffer(4, DSERR_OUTOFMEMORY);
  // Init still reports success when a buffer fails, so its result does not tell that the pool has
  // fewer voices than asked.
  ASSERT_EQ(InitPool(3, 2), XXX_OK);
  EXPECT_EQ(m_Pool.GetSet(0)->channels.size(), 2u);
  EXPECT_EQ(m_Pool.GetSet(1)->channels.size(), 1u);
  // uCount keeps the number asked for, here 3, while the channel list holds the one that was made.
  // A loop over channels has to go by the list's size.
  EXPECT_EQ(m_Pool.GetSet(1)->uCount, 3u);
  EXPECT_EQ(m_Pool.GetSet(2)->channels.size(), 2u);  // the next set goes on
  EXPECT_EQ(m_Device.Get2DVoiceCount(), 3);
}

// ---------------------------------------------------------------------------
// The start rule.

TEST_F(ChannelPoolTest, StartRuleOneInstanceAtATime) {
  ASSERT_EQ(InitPool(), XXX_OK);
  // Types with a limit: the last start of each row is refused.
  struct Case {
    // The pool is not emptied between rows. Music plays on the stereo set, UI and dialogue take
    // the two mono voices and the three ambient loops fill the 3-D set, so the allowed starts just
    // fit.
    DWORD type;
    int allowed;
  } cases[] = {{se::eCT_Music, 1}, {se::eCT_UI, 1}, {se::eCT_Dialogue, 1}, {se::eCT_Ambient, 3}};
  for (const Case& c : cases) {
    SoundDesc* desc = NewDesc(c.type, c.type == se::eCT_Ambient);
    for (int i = 0; i < c.allowed; ++i) {
      ASSERT_TRUE(Start(c.type == se::eCT_Ambient ? AtPosition(desc, 1.0f, 0.0f, 0.0f) : NewInstance(desc)))
          << c.type << " " << i;
    }
    EXPECT_EQ(desc->nPlaying, static_cast<DWORD>(c.allowed));
    se::CSoundInstance* extra = c.type == se::eCT_Ambient ? AtPosition(desc, 1.0f, 0.0f, 0.0f) : NewInstance(desc);
    // CanStart does not look for a free channel, so a false here comes from the limit for the type
    // and not from a full set. It has to be asked before Start, which deletes the refused
    // instance.
    EXPECT_FALSE(m_Pool.CanStart(extra)) << c.type;
    DWORD result = 0;
    EXPECT_FALSE(Start(extra, &result)) << c.type;
    EXPECT_EQ(result, XXX_E_FAIL);
  }
  // Types without a limit: four general sounds of one descriptor.
  SoundDesc* general = NewDesc(se::eCT_General);
  // Starting again with four 3-D voices gives each general sound a channel of its own, so no start
  // can fail for lack of one.
  m_Pool.Release();
  ASSERT_EQ(InitPool(2, 4), XXX_OK);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Start(AtPosition(general, 1.0f, 0.0f, 0.0f))) << i;
  EXPECT_EQ(general->nPlaying, 4u);
}

TEST_F(ChannelPoolTest, RepeatGuard) {
  ASSERT_EQ(InitPool(), XXX_OK);
  // A second start of the same descriptor is refused up to 29 ms after the first and allowed from
  // 30 ms on.
  struct Case {
    DWORD gap;
    bool second;
  } cases[] = {{0, false}, {29, false}, {30, true}, {31, true}};
  for (const Case& c : cases) {
    // A fresh descriptor for each row keeps the last start time of the row before out of the
    // result.
    SoundDesc* desc = NewDesc(se::eCT_General);
    ASSERT_TRUE(Start(AtPosition(desc, 1.0f, 0.0f, 0.0f)));
    Advance(c.gap);
    se::CSoundInstance* second = AtPosition(desc, 1.0f, 0.0f, 0.0f);
    // Calls the pool directly, since the fixture's Start moves the clock on by 40 ms and would
    // step past the guard being measured.
    const DWORD result = m_Pool.StartInstance(second);
    EXPECT_EQ(XxxSucceeded(result), c.second) << c.gap;
    // A refused instance still belongs to the caller; one that started belongs to the pool and
    // must not be deleted here.
    if (XxxFailed(result)) delete second;
    EXPECT_EQ(desc->nPlaying, c.second ? 2u : 1u) << c.gap;
    m_Pool.Release();
    ASSERT_EQ(InitPool(), XXX_OK);
  }
  // A refused start leaves the last start where it was.
  SoundDesc* desc = NewDesc(se::eCT_Music);
  ASSERT_TRUE(Start(NewInstance(desc)));
  const DWORD first = desc->dwLastStart;
  // Start moves the clock by 40 ms first, so a refusal that did record its time would show up as a
  // different dwLastStart.
  EXPECT_FALSE(Start(NewInstance(desc)));
  EXPECT_EQ(desc->dwLastStart, first);
}

TEST_F(ChannelPoolTest, StartRuleTable) {
  ASSERT_EQ(InitPool(), XXX_OK);
  // Distances in sound space: minimum 7.24, maximum 72.4, cut-off 144.8
  // unless the row changes them.
  struct Case {
    // One row for each reason to refuse a start, beside a near twin that passes. Visibility counts
    // for unit sources alone, and it also holds back a 2-D sound of a hidden unit. Cinematic mode
    // lifts that rule. Muted music still starts, because its mute pauses the voice instead of
    // refusing it.
    const char* what;
    DWORD type;
    int source;         // 0 none, 1 unit, 2 position
    float x;            // sound-space x of the source
    float maxDistance;  // game units
    float cutoff;       // game units
    bool muteAtMax;
    bool visible;
    bool cinematic;
    int muteCategory;  // -1 none
    bool starts;
  } cases[] = {
      {"near 3-D", se::eCT_General, 2, 50.0f, 1000, 2000, false, true, false, -1, true},
      {"beyond the cut-off", se::eCT_General, 2, 150.0f, 1000, 2000, false, true, false, -1, false},
      {"beyond the maximum, not muted there", se::eCT_General, 2, 100.0f, 1000, 2000, false, true, false, -1, true},
      {"beyond the maximum, muted there", se::eCT_General, 2, 100.0f, 1000, 2000, true, true, false, -1, false},
      {"within the maximum, muted there", se::eCT_General, 2, 50.0f, 1000, 2000, true, true, false, -1, true},
      {"2-D ignores distance", se::eCT_UI, 2, 500.0f, 1000, 2000, true, true, false, -1, true},
      {"unit in sight", se::eCT_Combat, 1, 10.0f, 1000, 2000, false, true, false, -1, true},
      {"unit in the fog", se::eCT_Combat, 1, 10.0f, 1000, 2000, false, false, false, -1, false},
      {"unit in the fog, cinematic", se::eCT_Combat, 1, 10.0f, 1000, 2000, false, false, true, -1, true},
      {"2-D sound of a unit in the fog", se::eCT_Dialogue, 1, 10.0f, 1000, 2000, false, false, false, -1, false},
      {"sound muted: UI", se::eCT_UI, 0, 0.0f, 1000, 2000, false, true, false, se::SE_CATEGORY_SOUND, false},
      {"sound muted: combat", se::eCT_Combat, 2, 10.0f, 1000, 2000, false, true, false, se::SE_CATEGORY_SOUND, false},
      {"sound muted: ambient", se::eCT_Ambient, 2, 10.0f, 1000, 2000, false, true, false, se::SE_CATEGORY_SOUND, true},
      {"talk muted: selection", se::eCT_Selection, 1, 10.0f, 1000, 2000, false, true, false, se::SE_CATEGORY_TALK,
       false},
      {"talk muted: dialogue", se::eCT_Dialogue, 0, 0.0f, 1000, 2000, false, true, false, se::SE_CATEGORY_TALK, false},
      {"talk muted: general", se::eCT_General, 2, 10.0f, 1000, 2000, false, true, false, se::SE_CATEGORY_TALK, true},
      {"ambient muted", se::eCT_Ambient, 2, 10.0f, 1000, 2000, false, true, false, se::SE_CATEGORY_AMBIENT, false},
      {"music muted: music starts", se::eCT_Music, 0, 0.0f, 1000, 2000, false, true, false, se::SE_CATEGORY_MUSIC,
       true},
  };
  for (const Case& c : cases) {
    g_bTestCinematic = c.cinematic;
    if (c.muteCategory >= 0) m_Pool.SetMute(c.muteCategory, true);
    SoundDesc* desc = NewDesc(c.type);
    // These values go in before the instance is made, because Setup copies and scales them: 1000
    // game units become 72.4 and 2000 become 144.8. A change to the descriptor afterwards would
    // not reach the instance.
    desc->fMaxDistance = c.maxDistance;
    desc->fCutoffDistance = c.cutoff;
    desc->bMuteAtMaxDistance = c.muteAtMax;
    se::CSoundInstance* instance = nullptr;
    if (c.source == 1) {
      // A unit's sound x is half its world x, so a row with x 10 puts the unit at world 20.
      const EntityId unit = m_Units.Add(2.0f * c.x, 0.0f);
      m_Units.Get(unit).bVisible = c.visible;
      instance = AtUnit(desc, unit);
    } else if (c.source == 2) {
      instance = AtPosition(desc, c.x, 0.0f, 0.0f);
    } else {
      instance = NewInstance(desc);
    }
    // Every row starts on an empty pool with free channels, so the rule and the actual start have
    // to agree. The question comes first because Start deletes an instance that is refused.
    EXPECT_EQ(m_Pool.CanStart(instance), c.starts) << c.what;
    EXPECT_EQ(Start(instance), c.starts) << c.what;
    // The mute is lifted and the pool made anew, so that no row inherits the mute or the busy
    // channels of the one before.
    if (c.muteCategory >= 0) m_Pool.SetMute(c.muteCategory, false);
    m_Pool.Release();
    ASSERT_EQ(InitPool(), XXX_OK);
  }
}

// While a unit speaks, a further selection or movement sound of that unit is refused. The rule
// goes by unit, so b may answer while a is still speaking.
TEST_F(ChannelPoolTest, AUnitThatSpeaksGivesNoFurtherResponse) {
  ASSERT_EQ(InitPool(), XXX_OK);
  const EntityId a = m_Units.Add(10.0f, 0.0f);
  const EntityId b = m_Units.Add(20.0f, 0.0f);
  SoundDesc* selection = NewDesc(se::eCT_Selection);
  SoundDesc* movement = NewDesc(se::eCT_Movement);
  SoundDesc* combat = NewDesc(se::eCT_Combat);
  ASSERT_TRUE(Start(AtUnit(selection, a)));
  EXPECT_EQ(m_Units.Speaking(a), 1);
  EXPECT_EQ(m_Head.m_nCalls, 1);
  EXPECT_TRUE(m_Head.m_LastEntity.SameEntity(a));
  EXPECT_EQ(m_Head.m_dwLastMs, 200u);  // the sample's length
  EXPECT_FALSE(Start(AtUnit(movement, a)));
  EXPECT_FALSE(Start(AtUnit(selection, a)));
  EXPECT_TRUE(Start(AtUnit(combat, a)));  // not a response
  // The combat sound got a voice but did not raise the count: it is neither speech nor a reason to
  // animate the portrait.
  EXPECT_EQ(m_Units.Speaking(a), 1);
  EXPECT_TRUE(Start(AtUnit(movement, b)));
  EXPECT_EQ(m_Units.Speaking(b), 1);
  // One call for a's selection sound and one for b's movement sound. The two refused responses and
  // the combat sound made none.
  EXPECT_EQ(m_Head.m_nCalls, 2);
}

// ---------------------------------------------------------------------------
// Stealing and parking.

TEST_F(ChannelPoolTest, NoChannelFromAHigherPriority) {
  ASSERT_EQ(InitPool(), XXX_OK);
  // Loops of priority 500 hold all three 3-D channels, so a combat sound at 200 finds neither a
  // free channel nor one it may take.
  for (int i = 0; i < k3D; ++i) ASSERT_TRUE(Start(AtPosition(NewDesc(se::eCT_General, true), 10.0f, 0.0f, 0.0f)));
  SoundDesc* desc = NewDesc(se::eCT_Combat);
  se::CSoundInstance* combat = AtPosition(desc, 10.0f, 0.0f, 0.0f);
  // The start rule passes although the start then fails: whether a channel can be had is decided
  // later, inside StartInstance.
  EXPECT_TRUE(m_Pool.CanStart(combat));
  DWORD result = 0;
  EXPECT_FALSE(Start(combat, &result));
  EXPECT_EQ(result, XXX_E_FAIL);
  EXPECT_EQ(desc->dwLastStart, g_dwTestTick);  // allowed, so the start counts
  EXPECT_EQ(m_Pool.CountPlaying(), k3D);
  EXPECT_EQ(m_Pool.CountParked(), 0);
}

TEST_F(ChannelPoolTest, AHigherPriorityTakesTheFirstLowestChannel) {
  ASSERT_EQ(InitPool(), XXX_OK);
  // Three is the limit for ambient sounds of one descriptor and also the size of the 3-D set, so
  // these loops fill it exactly.
  SoundDesc* ambient = NewDesc(se::eCT_Ambient, true, "Brook");
  se::CSoundInstance* loops[k3D];
  for (auto& loop : loops) {
    loop = AtPosition(ambient, 10.0f, 0.0f, 0.0f);
    ASSERT_TRUE(Start(loop));
  }
  ASSERT_EQ(Holder(2, 0), loops[0]);
  se::CSoundInstance* general = AtPosition(NewDesc(se::eCT_General), 10.0f, 0.0f, 0.0f);
  ASSERT_TRUE(Start(general));
  // All three loops have priority 100, and among equals the first channel is taken.
  EXPECT_EQ(Holder(2, 0), general);
  EXPECT_EQ(m_Pool.GetParked(), loops[0]);
  EXPECT_EQ(loops[0]->m_pChannel, nullptr);
  // A parked loop does not count as playing, so it leaves room under the descriptor's limit while
  // it waits.
  EXPECT_EQ(ambient->nPlaying, 2u);
  EXPECT_EQ(m_Pool.CountPlaying(), k3D);

  // While every channel is busy the loop stays parked.
  Advance(40);
  // The channels now hold one general sound and two ambient loops. The parked loop may take
  // neither a higher priority nor its equals, so it goes on waiting.
  Update();
  EXPECT_EQ(m_Pool.GetParked(), loops[0]);
  // The general sound ends: the loop comes back on its channel.
  m_Pool.StopInstance(general, true, 0);
  Advance(40);
  Update();
  EXPECT_EQ(m_Pool.CountParked(), 0);
  EXPECT_EQ(Holder(2, 0), loops[0]);
  EXPECT_EQ(ambient->nPlaying, 3u);
}

TEST_F(ChannelPoolTest, AnInaudible3DVoiceIsTakenBeforeStealing) {
  ASSERT_EQ(InitPool(), XXX_OK);
  // Three loops of the highest 3-D priority, the second muted at its
  // maximum distance and then carried beyond it.
  se::CSoundInstance* loops[k3D];
  // General loops outrank combat, so ordinary stealing cannot help the combat sound below. If it
  // starts, it got its channel because a voice was inaudible.
  for (int i = 0; i < k3D; ++i) {
    SoundDesc* desc = NewDesc(se::eCT_General, true);
    // All three loops will be beyond their maximum distance, but just the middle one is silent
    // there, and that makes its channel the one to take.
    desc->bMuteAtMaxDistance = i == 1;
    loops[i] = AtPosition(desc, 10.0f, 0.0f, 0.0f);
    ASSERT_TRUE(Start(loops[i]));
  }
  m_Device.SetListenerPosition(D3DVECTOR{-75.0f, 0.0f, 0.0f});  // 85 away: beyond 72.4
  ASSERT_TRUE(static_cast<se::CVoice3D*>(Voice(2, 1))->IsBeyondMaxDistance());
  // At -70 the new sound is 5 away from the moved listener and passes the distance rule itself.
  se::CSoundInstance* combat = AtPosition(NewDesc(se::eCT_Combat), -70.0f, 0.0f, 0.0f);
  ASSERT_TRUE(Start(combat));
  EXPECT_EQ(Holder(2, 1), combat);
  // The loop that lost its voice is parked, not destroyed, since it has a source and loops.
  EXPECT_EQ(m_Pool.GetParked(), loops[1]);
}

// ---------------------------------------------------------------------------
// Mutes.

TEST_F(ChannelPoolTest, MutingSoundsLeavesAmbientLoops) {
  // Two mono and four 3-D voices give the five sounds a channel each, so what disappears later is
  // the work of the mute and not of stealing.
  ASSERT_EQ(InitPool(2, 4), XXX_OK);
  SoundDesc* ui = NewDesc(se::eCT_UI);
  SoundDesc* combat = NewDesc(se::eCT_Combat);
  SoundDesc* general = NewDesc(se::eCT_General);
  SoundDesc* ambient = NewDesc(se::eCT_Ambient, true);
  SoundDesc* talk = NewDesc(se::eCT_Dialogue);
  ASSERT_TRUE(Start(NewInstance(ui)));
  ASSERT_TRUE(Start(AtPosition(combat, 1.0f, 0.0f, 0.0f)));
  ASSERT_TRUE(Start(AtPosition(general, 1.0f, 0.0f, 0.0f)));
  se::CSoundInstance* loop = AtPosition(ambient, 1.0f, 0.0f, 0.0f);
  ASSERT_TRUE(Start(loop));
  ASSERT_TRUE(Start(NewInstance(talk)));
  ASSERT_EQ(m_Pool.CountPlaying(), 5);

  m_Pool.SetMute(se::SE_CATEGORY_SOUND, true);
  // The ambient loop and the dialogue remain: the sound category covers UI, combat and general,
  // while ambient and talk have mutes of their own.
  EXPECT_EQ(m_Pool.CountPlaying(), 2);
  EXPECT_EQ(m_Pool.CountParked(), 0);  // one-shots are destroyed
  EXPECT_EQ(ui->nPlaying + combat->nPlaying + general->nPlaying, 0u);
  EXPECT_EQ(ambient->nPlaying, 1u);
  EXPECT_EQ(talk->nPlaying, 1u);
  EXPECT_NE(loop->m_pChannel, nullptr);
  EXPECT_TRUE(m_Pool.IsTypeMuted(se::eCT_Combat));
  EXPECT_FALSE(m_Pool.IsTypeMuted(se::eCT_Ambient));
}

TEST_F(ChannelPoolTest, MutingAmbientParksLoopsUntilUnmuted) {
  ASSERT_EQ(InitPool(), XXX_OK);
  SoundDesc* ambient = NewDesc(se::eCT_Ambient, true);
  se::CSoundInstance* loop = AtPosition(ambient, 1.0f, 0.0f, 0.0f);
  ASSERT_TRUE(Start(loop));
  // The mute takes the voice at once, without an Update. The loop is parked because it can come
  // back, where a one-shot would be destroyed.
  m_Pool.SetMute(se::SE_CATEGORY_AMBIENT, true);
  EXPECT_EQ(m_Pool.GetParked(), loop);
  EXPECT_EQ(ambient->nPlaying, 0u);
  Advance(100);
  Update();
  EXPECT_EQ(m_Pool.GetParked(), loop);  // no revival while muted
  m_Pool.SetMute(se::SE_CATEGORY_AMBIENT, false);
  EXPECT_EQ(m_Pool.GetParked(), loop);  // unmuting starts nothing by itself
  // Revival is the work of Update, so after an unmute the loop is heard from the next Update on.
  Update();
  EXPECT_EQ(m_Pool.CountParked(), 0);
  EXPECT_NE(loop->m_pChannel, nullptr);
}

TEST_F(ChannelPoolTest, MutingMusicPausesItWhereItWas) {
  ASSERT_EQ(InitPool(), XXX_OK);
  SoundDesc* music = NewDesc(se::eCT_Music, false, "Theme");
  // The descriptor does not loop, but the one-second sample is given in place of the 200 ms one,
  // so the track cannot run out in the 300 ms rendered here.
  se::CSoundInstance* track = NewInstance(music, m_pLoop);
  ASSERT_TRUE(Start(track));
  se::CVoice* voice = track->m_pChannel->pVoice;
  Render(100);
  const DWORD played = voice->GetPlayedBytes();
  EXPECT_GT(played, 0u);
  m_Pool.SetMute(se::SE_CATEGORY_MUSIC, true);
  EXPECT_TRUE(voice->IsPaused());
  // Rendering while paused has to leave the played bytes alone; this is what tells a pause from a
  // voice that runs on silently.
  Render(100);
  Advance(40);
  Update();
  EXPECT_EQ(m_Pool.GetPlaying(), track);  // paused, not ended
  EXPECT_EQ(voice->GetPlayedBytes(), played);
  m_Pool.SetMute(se::SE_CATEGORY_MUSIC, false);
  EXPECT_FALSE(voice->IsPaused());
  EXPECT_TRUE(voice->IsPlaying());
  Render(100);
  EXPECT_GT(voice->GetPlayedBytes(), played);

  // A track started while music is muted starts paused.
  m_Pool.StopInstance(track, true, 0);
  // The mute is set before the second start, so the pause has to come from the start itself and
  // not from the change of the mute.
  m_Pool.SetMute(se::SE_CATEGORY_MUSIC, true);
  se::CSoundInstance* second = NewInstance(NewDesc(se::eCT_Music), m_pLoop);
  ASSERT_TRUE(Start(second));
  EXPECT_TRUE(second->m_pChannel->pVoice->IsPaused());
}

// ---------------------------------------------------------------------------
// Lifetime.

TEST_F(ChannelPoolTest, ALoopBeyondTheCutoffFadesOutIsParkedAndComesBack) {
  ASSERT_EQ(InitPool(), XXX_OK);
  // Sound space: maximum 72.4, cut-off 144.8; the unit's sound x is half
  // its world x.
  SoundDesc* ambient = NewDesc(se::eCT_Ambient, true);
  const EntityId unit = m_Units.Add(40.0f, 0.0f);
  se::CSoundInstance* loop = AtUnit(ambient, unit);
  ASSERT_TRUE(Start(loop));
  // The channel is kept aside because the instance loses its pointer to it when it is parked.
  se::CChannel* channel = loop->m_pChannel;
  Update();
  EXPECT_EQ(static_cast<se::CVoice3D*>(channel->pVoice)->GetPosition().x, 20.0f);

  // World 320 is 160 in sound space, past the cut-off of 144.8, so the next Update moves the voice
  // and begins the descriptor's fade of 300 ms.
  m_Units.MoveTo(unit, 320.0f, 0.0f);  // 160 away
  Update();
  EXPECT_EQ(static_cast<se::CVoice3D*>(channel->pVoice)->GetPosition().x, 160.0f);  // it follows the unit
  EXPECT_TRUE(channel->bFadeOut);
  EXPECT_EQ(channel->dwFadeTime, 300u);
  // A fade of 300 ms is still running at 300 and over at 301, so this Update is the one that parks
  // the loop.
  Advance(301);
  Update();
  EXPECT_EQ(m_Pool.GetParked(), loop);
  EXPECT_EQ(ambient->nPlaying, 0u);

  // Within the cut-off but beyond the maximum: still parked.
  m_Units.MoveTo(unit, 200.0f, 0.0f);  // 100 away
  Advance(40);
  Update();
  EXPECT_EQ(m_Pool.GetParked(), loop);
  // Within both: back.
  m_Units.MoveTo(unit, 100.0f, 0.0f);  // 50 away
  Advance(40);
  Update();
  EXPECT_EQ(m_Pool.CountParked(), 0);
  EXPECT_NE(loop->m_pChannel, nullptr);
  EXPECT_EQ(ambient->nPlaying, 1u);
}

TEST_F(ChannelPoolTest, AOneShotBeyondTheCutoffWithoutFadeEndsAtOnce) {
  ASSERT_EQ(InitPool(), XXX_OK);
  SoundDesc* general = NewDesc(se::eCT_General);
  // Has to be set before AtUnit, whose Setup copies the fade into the instance.
  general->dwFadeOut = 0;
  const EntityId unit = m_Units.Add(40.0f, 0.0f);
  ASSERT_TRUE(Start(AtUnit(general, unit)));
  m_Units.MoveTo(unit, 320.0f, 0.0f);
  // With no fade to wait for, the same Update that finds the sound too far away ends it. A
  // one-shot is destroyed and not parked, so coming back into range would not bring it back.
  Update();
  EXPECT_EQ(m_Pool.CountPlaying(), 0);
  EXPECT_EQ(m_Pool.CountParked(), 0);
  EXPECT_EQ(general->nPlaying, 0u);
}

TEST_F(ChannelPoolTest, FadeOutReachesZeroThenEnds) {
  ASSERT_EQ(InitPool(), XXX_OK);
  // Uses the one-second sample on a UI sound, which has no position, so that distance plays no
  // part in the gains measured.
  se::CSoundInstance* instance = NewInstance(NewDesc(se::eCT_UI), m_pLoop);
  ASSERT_TRUE(Start(instance));
  se::CVoice* voice = instance->m_pChannel->pVoice;
  const DWORD start = g_dwTestTick;
  m_Pool.StopInstance(instance, false, 0);  // the descriptor's 300 ms
  // The gain is 1 - elapsed / 300, so 75 ms gives 0.75 and 150 ms gives 0.5.
  struct Step {
    DWORD at;
    float gain;
  } steps[] = {{0, 1.0f}, {75, 0.75f}, {150, 0.5f}, {300, 0.0f}};
  for (const Step& s : steps) {
    // The clock is set from the start of the fade and not added to, so the rows do not depend on
    // each other.
    g_dwTestTick = start + s.at;
    Update();
    // At 300 ms the sound is silent but still in the playing list. It leaves at 301, so code that
    // looks between the two must expect an instance at volume zero.
    ASSERT_EQ(m_Pool.GetPlaying(), instance) << s.at;
    EXPECT_FLOAT_EQ(voice->GetPlayVolume(), s.gain) << s.at;
  }
  EXPECT_EQ(voice->GetVolume(), 0.0f);
  g_dwTestTick = start + 301;
  Update();
  EXPECT_EQ(m_Pool.CountPlaying(), 0);
  EXPECT_FALSE(voice->IsPlaying());
}

TEST_F(ChannelPoolTest, FadeInRaisesThePlayVolumeLinearly) {
  ASSERT_EQ(InitPool(), XXX_OK);
  SoundDesc* desc = NewDesc(se::eCT_UI);
  // Setup gets a fade-in of 0 from the fixture and then takes the descriptor's 200 ms; a nonzero
  // argument would win over it.
  desc->dwFadeIn = 200;
  se::CSoundInstance* instance = NewInstance(desc, m_pLoop);
  ASSERT_TRUE(Start(instance));
  se::CChannel* channel = instance->m_pChannel;
  // The voice starts silent, so nothing is heard at full volume before the first Update.
  EXPECT_EQ(channel->pVoice->GetPlayVolume(), 0.0f);
  EXPECT_FALSE(channel->bFadeOut);
  const DWORD start = g_dwTestTick;
  // The gain is elapsed / 200 and stops at 1. dwFadeTime holds the whole length of the fade, not
  // the rest of it, and drops to 0 when the fade is done; the last row shows that later updates
  // leave the gain alone.
  struct Step {
    DWORD at;
    float gain;
    DWORD fadeLeft;
  } steps[] = {{50, 0.25f, 200}, {100, 0.5f, 200}, {199, 0.995f, 200}, {200, 1.0f, 0}, {300, 1.0f, 0}};
  for (const Step& s : steps) {
    g_dwTestTick = start + s.at;
    Update();
    EXPECT_FLOAT_EQ(channel->pVoice->GetPlayVolume(), s.gain) << s.at;
    EXPECT_EQ(channel->dwFadeTime, s.fadeLeft) << s.at;
  }
}

TEST_F(ChannelPoolTest, Volumes) {
  ASSERT_EQ(InitPool(), XXX_OK);
  SoundDesc* general = NewDesc(se::eCT_General);
  general->fVolumeFactor = 0.5f;
  SoundDesc* selection = NewDesc(se::eCT_Selection);
  se::CSoundInstance* a = AtPosition(general, 1.0f, 0.0f, 0.0f);
  se::CSoundInstance* b = AtUnit(selection, m_Units.Add(2.0f, 0.0f));
  a->m_Play.bLoop = b->m_Play.bLoop = 1;
  ASSERT_TRUE(Start(a));
  ASSERT_TRUE(Start(b));
  se::CVoice* va = a->m_pChannel->pVoice;
  se::CVoice* vb = b->m_pChannel->pVoice;
  // Group and master volume are still 1, so what is left is the descriptor's factor of 0.5.
  EXPECT_FLOAT_EQ(va->m_fGroupVolume.load(), 0.5f);

  // A group volume reaches only later sounds...
  m_Pool.SetGroupVolume(se::eCT_General, 0.5f);
  EXPECT_FLOAT_EQ(va->m_fGroupVolume.load(), 0.5f);
  // The effective volume is group times master and leaves out the descriptor's factor. It already
  // shows the new group volume, which the playing voice has not taken up.
  EXPECT_FLOAT_EQ(m_Pool.GetEffectiveVolume(se::eCT_General), 0.5f);
  // ...until the master volume of its category changes.
  m_Pool.SetMasterVolume(se::SE_CATEGORY_SOUND, 0.8f);
  // Master 0.8, group 0.5 and factor 0.5 make 0.2. Changing the master works out the voices of its
  // category again and so brings in the group volume set earlier.
  EXPECT_FLOAT_EQ(va->m_fGroupVolume.load(), 0.8f * 0.5f * 0.5f);
  EXPECT_FLOAT_EQ(vb->m_fGroupVolume.load(), 1.0f);  // talk
  m_Pool.SetMasterVolume(se::SE_CATEGORY_TALK, 0.25f);
  EXPECT_FLOAT_EQ(vb->m_fGroupVolume.load(), 0.25f);
  EXPECT_FLOAT_EQ(m_Pool.GetMasterVolume(se::SE_CATEGORY_TALK), 0.25f);
  // A later sound gets group x master x factor at once.
  se::CSoundInstance* c = AtPosition(general, 1.0f, 0.0f, 0.0f);
  ASSERT_TRUE(Start(c));
  EXPECT_FLOAT_EQ(c->m_pChannel->pVoice->m_fGroupVolume.load(), 0.5f * 0.8f * 0.5f);
  // The descriptor's factor for its sounds with a voice.
  m_Pool.SetDescriptorVolume(general, 2.0f);
  // The new factor of 2 times group 0.5 times master 0.8 makes 0.8, for both sounds of this
  // descriptor. The selection sound has another descriptor and keeps its 0.25.
  EXPECT_FLOAT_EQ(va->m_fGroupVolume.load(), 2.0f * 0.4f);
  EXPECT_FLOAT_EQ(c->m_pChannel->pVoice->m_fGroupVolume.load(), 2.0f * 0.4f);
  EXPECT_FLOAT_EQ(vb->m_fGroupVolume.load(), 0.25f);
  // Types beyond the table have no volume.
  EXPECT_EQ(m_Pool.GetEffectiveVolume(8), 0.0f);
}

TEST_F(ChannelPoolTest, TheLastPositionIsThePlayTimeInMs) {
  ASSERT_EQ(InitPool(), XXX_OK);
  SoundDesc* desc = NewDesc(se::eCT_UI);
  se::CSoundInstance* instance = NewInstance(desc, m_pLoop);
  ASSERT_TRUE(Start(instance));
  se::CVoice* voice = instance->m_pChannel->pVoice;
  Render(250);
  // Read before the stop, which takes the voice away from the instance. No rendering comes between
  // the two, so the stored position must match this value exactly: about 250000 microseconds
  // become 250 ms.
  const double us = voice->GetPlayTime();
  EXPECT_NEAR(us, 250000.0, 2000.0);
  m_Pool.StopInstance(instance, true, 0);
  EXPECT_EQ(desc->dwLastPosition, se::SoundRoundBytes(us * 0.001));
  EXPECT_EQ(desc->nPlaying, 0u);
}

TEST_F(ChannelPoolTest, AnEndedSoundLeavesAtTheNextUpdate) {
  ASSERT_EQ(InitPool(), XXX_OK);
  SoundDesc* desc = NewDesc(se::eCT_UI);
  // 200 ms of sound in a buffer of one second, played once.
  se::CSoundInstance* instance = NewInstance(desc);
  ASSERT_TRUE(Start(instance));
  // The 200 ms of sound are over, but the voice still plays out its buffer of one second, so the
  // instance stays in the list.
  Render(500);
  Update();
  EXPECT_EQ(m_Pool.GetPlaying(), instance);
  // Now 1100 ms have been rendered, which is past the end of the buffer. The instance leaves in
  // the Update that follows, not while rendering.
  Render(600);
  Update();
  EXPECT_EQ(m_Pool.CountPlaying(), 0);
  EXPECT_EQ(desc->nPlaying, 0u);
}

TEST_F(ChannelPoolTest, ASpeakingCountFollowsTheResponsesVoice) {
  ASSERT_EQ(InitPool(), XXX_OK);
  const EntityId unit = m_Units.Add(10.0f, 0.0f);
  SoundDesc* response = NewDesc(se::eCT_Selection);
  se::CSoundInstance* instance = AtUnit(response, unit);
  ASSERT_TRUE(Start(instance));
  EXPECT_EQ(m_Units.Speaking(unit), 1);
  // The speaking count falls together with the voice, so the unit may answer again straight away.
  m_Pool.StopInstance(instance, true, 0);
  EXPECT_EQ(m_Units.Speaking(unit), 0);

  // A voice that refuses the sample: the count rises and falls again, the
  // portrait was told, the channel is free and the instance in no list.
  class CNoKindSample final : public se::CSampleData {
   public:
    CNoKindSample() : CSampleData(99) {}
    DWORD Load(const BYTE*, DWORD) override { return XXX_E_FAIL; }
  };
  se::CSample* bad = m_Store.Load("bad.wav", true, 1);
  // The data is put in by hand, so that the start gets as far as the voice before it fails and the
  // undoing of a half-made start can be checked.
  bad->m_pData = new CNoKindSample;
  bad->m_dwDuration = 1;  // counts as loaded
  const int calls = m_Head.m_nCalls;
  instance = AtUnit(response, unit, bad);
  g_dwTestTick += 40;
  // Calls the pool directly because the fixture's Start would delete the failed instance, whose
  // fields are looked at below. The 40 ms added just before keep the repeat guard out of it.
  const DWORD result = m_Pool.StartInstance(instance);
  EXPECT_EQ(result, se::SE_E_NOSAMPLE);
  EXPECT_EQ(instance->m_ppHead, nullptr);
  EXPECT_EQ(instance->m_pChannel, nullptr);
  EXPECT_FALSE(instance->m_bCounted);
  // A start that fails late has to undo what it did: the descriptor's count, the unit's speaking
  // count, the channel and the list. The call to the portrait is the one thing not taken back.
  EXPECT_EQ(response->nPlaying, 0u);
  EXPECT_EQ(m_Units.Speaking(unit), 0);
  EXPECT_EQ(m_Head.m_nCalls, calls + 1);
  EXPECT_EQ(m_Pool.CountPlaying(), 0);
  for (const auto& channel : m_Pool.GetSet(2)->channels) EXPECT_EQ(channel->pInstance, nullptr);
  delete instance;
}

TEST_F(ChannelPoolTest, AParkedResponseStoppedLaterEndsNoSecondSpeech) {
  ASSERT_EQ(InitPool(), XXX_OK);
  const EntityId unit = m_Units.Add(10.0f, 0.0f);
  se::CSoundInstance* loop = AtUnit(NewDesc(se::eCT_Selection, true), unit);
  ASSERT_TRUE(Start(loop));
  EXPECT_EQ(m_Units.Speaking(unit), 1);
  m_Pool.SetMute(se::SE_CATEGORY_TALK, true);  // the loop loses its voice and is parked
  ASSERT_EQ(m_Pool.GetParked(), loop);
  // Parking ended the speech, so the count is already 0 while the loop waits.
  EXPECT_EQ(m_Units.Speaking(unit), 0);
  // With this flag the stop removes the loop for good instead of leaving it parked.
  loop->m_bNoPark = true;
  m_Pool.StopInstance(loop, true, 0);
  EXPECT_EQ(m_Pool.CountParked(), 0);
  // The loop had no voice left to give up, so the count must not fall a second time, to -1.
  EXPECT_EQ(m_Units.Speaking(unit), 0);
  m_Pool.SetMute(se::SE_CATEGORY_TALK, false);
}

TEST_F(ChannelPoolTest, StopInstanceFadesOrStops) {
  ASSERT_EQ(InitPool(), XXX_OK);
  // An immediate stop beats both fade lengths, a fade passed in beats the descriptor's, and 0
  // passed in means the descriptor's own. With both at 0 the sound stops at once.
  struct Case {
    bool immediate;
    DWORD fadeMs;
    DWORD ownFadeOut;
    DWORD fade;  // 0: stopped at once
  } cases[] = {{false, 0, 300, 300}, {false, 100, 300, 100}, {false, 100, 0, 100},
               {false, 0, 0, 0},     {true, 100, 300, 0},    {true, 0, 300, 0}};
  for (const Case& c : cases) {
    SoundDesc* desc = NewDesc(se::eCT_UI);
    desc->dwFadeOut = c.ownFadeOut;
    se::CSoundInstance* instance = NewInstance(desc);
    ASSERT_TRUE(Start(instance));
    // Kept aside because the instance must not be touched after a stop that ends it; the channel
    // lives on in the pool.
    se::CChannel* channel = instance->m_pChannel;
    m_Pool.StopInstance(instance, c.immediate, c.fadeMs);
    if (c.fade != 0) {
      EXPECT_EQ(channel->pInstance, instance) << c.fadeMs << " " << c.ownFadeOut;
      EXPECT_TRUE(channel->bFadeOut);
      EXPECT_EQ(channel->dwFadeTime, c.fade);
      EXPECT_EQ(channel->dwFadeStart, g_dwTestTick);
      // Ends the fading sound before the next row, so that the counts below hold for both
      // branches.
      m_Pool.StopInstance(instance, true, 0);
    } else {
      EXPECT_EQ(channel->pInstance, nullptr) << c.immediate << " " << c.fadeMs << " " << c.ownFadeOut;
      EXPECT_FALSE(channel->pVoice->IsPlaying());
    }
    EXPECT_EQ(m_Pool.CountPlaying(), 0);
    EXPECT_EQ(desc->nPlaying, 0u);
  }
}

TEST_F(ChannelPoolTest, ADeferredMissingFilePlaysNothing) {
  ASSERT_EQ(InitPool(), XXX_OK);
  se::CSample* missing = m_Store.Load("missing.wav", true, 1);
  ASSERT_NE(missing, nullptr);
  SoundDesc* desc = NewDesc(se::eCT_UI);
  se::CSoundInstance* instance = NewInstance(desc, missing);
  // The start succeeds although the file is missing: the instance holds a channel whose voice does
  // not play, and the next Update clears it away. Success here does not mean that something is
  // heard.
  ASSERT_TRUE(Start(instance));
  EXPECT_EQ(m_Source.Opens("missing.wav"), 1);
  EXPECT_FALSE(instance->m_pChannel->pVoice->IsPlaying());
  Update();
  EXPECT_EQ(m_Pool.CountPlaying(), 0);
  EXPECT_EQ(desc->nPlaying, 0u);
  // The failed load is not remembered as final; a new start opens the source again, so a file that
  // turns up later can still be played.
  ASSERT_TRUE(Start(NewInstance(desc, missing)));
  EXPECT_EQ(m_Source.Opens("missing.wav"), 2);  // asked again
}

TEST_F(ChannelPoolTest, SoundsOfAnotherWorldLeave) {
  ASSERT_EQ(InitPool(), XXX_OK);
  SWorld shown;
  shown.eidBaseMap.wId = 1;
  shown.eidBaseMap.uqId = 11;
  // A copy at another address but with the same base map entity. Worlds are compared by that
  // entity, so a comparison of pointers would wrongly send away the sounds of this unit.
  SWorld sameMap = shown;  // another record of the same map entity
  SWorld other;
  other.eidBaseMap.wId = 2;
  other.eidBaseMap.uqId = 12;
  const EntityId here = m_Units.Add(10.0f, 0.0f, 0.0f, &sameMap);
  const EntityId there = m_Units.Add(10.0f, 0.0f, 0.0f, &other);
  se::CSoundInstance* loopHere = AtUnit(NewDesc(se::eCT_General, true), here);
  se::CSoundInstance* loopThere = AtUnit(NewDesc(se::eCT_General, true), there);
  se::CSoundInstance* shotThere = AtUnit(NewDesc(se::eCT_General), there);
  ASSERT_TRUE(Start(loopHere));
  ASSERT_TRUE(Start(loopThere));
  ASSERT_TRUE(Start(shotThere));
  // Both sounds of the other world lose their voices: the one-shot is destroyed and the loop is
  // parked.
  Update(&shown);
  EXPECT_EQ(m_Pool.GetPlaying(), loopHere);
  EXPECT_EQ(m_Pool.CountPlaying(), 1);
  EXPECT_EQ(m_Pool.GetParked(), loopThere);  // parked, and not revived here
  Advance(40);
  // Free channels are not enough for a revival; the loop's world has to be the one shown as well.
  Update(&shown);
  EXPECT_EQ(m_Pool.GetParked(), loopThere);
  Update(&other);  // the view moved to the other world
  EXPECT_NE(loopThere->m_pChannel, nullptr);
}

TEST_F(ChannelPoolTest, PauseAllLeavesMusic) {
  ASSERT_EQ(InitPool(), XXX_OK);
  se::CSoundInstance* music = NewInstance(NewDesc(se::eCT_Music), m_pLoop);
  se::CSoundInstance* ui = NewInstance(NewDesc(se::eCT_UI), m_pLoop);
  ASSERT_TRUE(Start(music));
  ASSERT_TRUE(Start(ui));
  m_Pool.PauseAll();
  EXPECT_FALSE(music->m_pChannel->pVoice->IsPaused());
  EXPECT_TRUE(ui->m_pChannel->pVoice->IsPaused());
  // A paused voice must not be taken for one that has ended, or the Update would remove the UI
  // sound and ResumeAll would find nothing to resume.
  Update();
  EXPECT_EQ(m_Pool.CountPlaying(), 2);
  m_Pool.ResumeAll();
  EXPECT_FALSE(ui->m_pChannel->pVoice->IsPaused());
}

}  // namespace
