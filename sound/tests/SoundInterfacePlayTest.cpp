// Playing, moving and stopping sounds through the interface: variants,
// delays, the start pass's order and world rules, ambient loops, the
// instance set-up, stops, fades, volumes and moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gamedata/entities/EntityType.h"
#include "sound/device/Voice.h"
#include "sound/tests/SoundInterfaceFixture.h"
#include "triggers/RandomIndex.h"
#include "world/entities/WorldAccess.h"

namespace soundenginetest {
namespace {

// Drives an initialised interface over the null device and checks what its play, stop, move and
// volume calls leave behind. A play call puts an instance at the head of the waiting list. The
// next update then starts it on a voice, parks it or drops it, so the tests call Think between
// queuing a sound and looking at the playing or parked list. Time comes from the test clock, which
// Think moves on, so delays and fades are exact. Descriptors need their samples loaded after Init,
// because Release clears them.
class SoundPlayTest : public SoundInterfaceTest {
 protected:
  // The base set-up has to come first: it makes the console, the sample files and the interface
  // that Start then initialises. ASSERT_EQ ends the set-up at once if Init reports an error.
  void SetUp() override {
    SoundInterfaceTest::SetUp();
    ASSERT_EQ(Start(), XXX_OK);
  }
  // A descriptor with its variants loaded.
  SoundDesc* Loaded(DWORD type, std::initializer_list<const char*> files, bool loop = false) {
    // The samples come from the running interface's store, so this works only between Init and
    // Release. A test that restarts the interface has to make its descriptors after the restart.
    SoundDesc* desc = NewDesc(type, files, loop);
    LoadVariants(desc);
    return desc;
  }
  // Queues by unique id, not by table index, and starts nothing itself. The duration is written
  // during the call, so a test can read it without a Think.
  void Play(const SoundDesc* desc, const se::SSoundSource* source = nullptr, DWORD* duration = nullptr,
            DWORD delay = 0) {
    Sound().PlaySound(desc->dwUniqueId, source, 0, 0, duration, delay);
  }
  // Walks from the head, where the newest started instance stands, so the result runs from newest
  // to oldest. Tests that don't care about the order sort it first.
  std::vector<const SoundDesc*> PlayingDescs() {
    std::vector<const SoundDesc*> descs;
    for (se::CSoundInstance* i = Sound().GetChannelPool()->GetPlaying(); i != nullptr; i = i->m_pNext) {
      descs.push_back(i->m_pDesc);
    }
    return descs;
  }
};

// With a single variant there is nothing to draw. dwCreationTime, which serves as the position in
// the random sequence, has to keep its 17, while the duration is still that of b.wav, 300 ms.
TEST_F(SoundPlayTest, OneVariantNeverConsultsTheRandomState) {
  SoundDesc* desc = Loaded(se::eCT_UI, {"b.wav"});
  desc->dwCreationTime = 17;
  DWORD duration = 0;
  Play(desc, nullptr, &duration);
  EXPECT_EQ(duration, 300u);
  EXPECT_EQ(desc->dwCreationTime, 17u);
}

TEST_F(SoundPlayTest, TwoToFourVariantsDrawFromThePreparedSequences) {
  const char* files[] = {"a.wav", "b.wav", "c.wav", "shot.wav"};
  const DWORD lengths[] = {100, 300, 500, 200};
  // Begins at 2 because one variant takes no draw. Each round builds a descriptor with the first n
  // files, so a drawn index v must give lengths[v].
  for (DWORD n = 2; n <= 4; ++n) {
    SoundDesc* desc = NewDesc(se::eCT_UI, {});
    for (DWORD v = 0; v < n; ++v) {
      SSoundItem item;
      item.iSoundIndex = files[v];
      desc->AppendSound(item);
    }
    LoadVariants(desc);
    // Starts near the end of the 64 positions so that five draws cross the wrap: the state goes
    // 62, 63, 0, 1, 2.
    desc->dwCreationTime = 61;
    for (DWORD step = 0; step < 5; ++step) {
      DWORD duration = 0;
      Play(desc, nullptr, &duration);
      // The position moves on before it is used: from 61 the first draw reads entry 62 of the
      // sequence for n variants, not entry 61.
      const DWORD state = (62 + step) % 64;
      EXPECT_EQ(desc->dwCreationTime, state) << n;
      EXPECT_EQ(duration, lengths[RandomIndexSequence(n)[state]]) << n << " " << step;
    }
  }
}

TEST_F(SoundPlayTest, IndicesAndVariantsOutsideTheTablePlayNothing) {
  SoundDesc* desc = Loaded(se::eCT_UI, {"a.wav", "b.wav"});
  SoundDesc* empty = NewDesc(se::eCT_UI, {});
  SoundDesc* nameless = NewDesc(se::eCT_UI, {""});
  const int count = m_Table.GetCount();
  // A marker no variant could give. Still reading 99 after the bad calls shows that the interface
  // leaves the caller's duration alone when it rejects the index, rather than writing 0.
  DWORD duration = 99;
  // Table indices start at 1, so 0 is refused like the negative one. count + 1 is the first index
  // past the end, since count itself names the last descriptor.
  for (int index : {0, -1, count + 1, 1000000}) {
    Sound().PlaySoundIndex(index, nullptr, 0, &duration, -1, 0, 0);
  }
  // A variant index at or past the count.
  Sound().PlaySoundIndex(IndexOf(desc), nullptr, 0, &duration, 2, 0, 0);
  // Variant -1 leaves the choice to the interface, which finds nothing to choose in a descriptor
  // without variants.
  Sound().PlaySoundIndex(IndexOf(empty), nullptr, 0, &duration, -1, 0, 0);
  Sound().PlaySoundIndex(IndexOf(nameless), nullptr, 0, &duration, -1, 0, 0);
  Sound().PlaySound(123456789, nullptr, 0, 0, &duration, 0);
  EXPECT_EQ(Pending(), 0);
  EXPECT_EQ(duration, 99u);
  // The last valid variant plays.
  Sound().PlaySoundIndex(IndexOf(desc), nullptr, 0, &duration, 1, 0, 0);
  EXPECT_EQ(Pending(), 1);
  EXPECT_EQ(duration, 300u);
}

// The start tick is fixed when the sound is queued, as the tick of the call plus the delay, and
// each update compares the clock with it.
TEST_F(SoundPlayTest, ADelayedSoundStartsOnTheFirstThinkAfterTheDelay) {
  SoundDesc* desc = Loaded(se::eCT_UI, {"loop.wav"});
  const DWORD start = g_dwTestTick;
  Play(desc, nullptr, nullptr, 2700);
  ASSERT_EQ(Pending(), 1);
  EXPECT_EQ(Sound().GetPending()->dwStartTick, start + 2700);
  // Thinks 40 ms apart: it waits while the delay runs and starts on the
  // first one after it.
  DWORD startedAt = 0;
  for (int i = 0; i < 100 && startedAt == 0; ++i) {
    Think(40);
    if (Pending() == 0) {
      startedAt = g_dwTestTick;
    } else {
      // Still waiting is right only while the delay runs. After 67 steps the clock stands at start
      // + 2680, and the 68th step, at start + 2720, has to start the sound.
      ASSERT_LT(g_dwTestTick, start + 2700);
    }
  }
  EXPECT_GE(startedAt, start + 2700);
  // One step past the deadline is the latest start allowed: 2700 + 40 = 2740. The limit of 100
  // steps ends the loop if the sound never starts.
  EXPECT_LT(startedAt, start + 2740);
  EXPECT_EQ(Playing(), 1);
}

// Both Thinks are 40 ms apart, long enough for a full update, so it is the flag that keeps the
// sound waiting and not the update rate. The held sound is kept, and starts on the first update
// after the flag clears.
TEST_F(SoundPlayTest, HeldStartsWaitUntilTheFlagClears) {
  SoundDesc* desc = Loaded(se::eCT_UI, {"loop.wav"});
  Sound().m_bHoldStarts = true;
  Play(desc);
  Think();
  Think();
  EXPECT_EQ(Pending(), 1);
  EXPECT_EQ(Playing(), 0);
  Sound().m_bHoldStarts = false;
  Think();
  EXPECT_EQ(Pending(), 0);
  EXPECT_EQ(Playing(), 1);
}

TEST_F(SoundPlayTest, ThreeDOneShotsStartNearestFirstAndTakeOnlyLowerPriorities) {
  // Four 3-D voices, held by two combat sounds (priority 200) and two
  // general sounds (500).
  Sound().Release();
  // Init reads the channel count when it builds the pool, so the change has to fall between
  // Release and the second Init. The variable stays registered across Release, so PreInit isn't
  // needed again.
  Set("snd_Max3DChannels", "4");
  ASSERT_EQ(Sound().Init(&m_Source, nullptr), XXX_OK);
  std::vector<SoundDesc*> old;
  for (DWORD type : {se::eCT_Combat, se::eCT_Combat, se::eCT_General, se::eCT_General}) {
    old.push_back(Loaded(type, {"loop.wav"}));
    const se::SSoundSource at = PositionSource(1.0f, 0.0f, 0.0f);
    Play(old.back(), &at);
  }
  // The four must hold their voices before the one-shots are queued. In the same pass they would
  // compete for free voices instead of being displaced.
  Think();
  ASSERT_EQ(Playing(), 4);
  // Fifteen general one-shots queued near to far (the pass walks the
  // newest, farthest first): the nearest two take the combat sounds'
  // voices, the rest find none and go.
  std::vector<SoundDesc*> shots;
  for (int i = 0; i < 15; ++i) {
    shots.push_back(Loaded(se::eCT_General, {"shot.wav"}));
    const se::SSoundSource at = PositionSource(static_cast<float>(16 + i), 0.0f, 0.0f);
    Play(shots.back(), &at);
  }
  ASSERT_EQ(Pending(), 15);
  Think();
  EXPECT_EQ(Pending(), 0);
  std::vector<const SoundDesc*> playing = PlayingDescs();
  // Sorting both lists by pointer compares which sounds play without asking for an order. The
  // order is checked separately, by the head of the list.
  std::sort(playing.begin(), playing.end());
  // General sounds don't displace others of their own priority: old[2] and old[3] stay, and the
  // two combat voices go to shots[0] and shots[1], at distances 16 and 17.
  std::vector<const SoundDesc*> expected = {old[2], old[3], shots[0], shots[1]};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(playing, expected);
  // The nearest started first: it went to the head of the list second.
  EXPECT_EQ(Sound().GetChannelPool()->GetPlaying()->m_pDesc, shots[1]);
}

TEST_F(SoundPlayTest, ASoundForAnotherMapThanTheViewsIsDroppedButALoopIsParked) {
  SWorld shown;
  shown.eidBaseMap.wId = 1;
  shown.eidBaseMap.uqId = 11;
  SWorld other;
  other.eidBaseMap.wId = 2;
  other.eidBaseMap.uqId = 22;
  // The unit stands on the second map, so a sound tied to it belongs there whichever map the view
  // shows.
  const EntityId unit = m_Units.Add(10.0f, 10.0f, 0.0f, &other);
  SoundDesc* shot = Loaded(se::eCT_General, {"shot.wav"});
  SoundDesc* loop = Loaded(se::eCT_Ambient, {"loop.wav"}, true);
  const se::SSoundSource at = UnitSource(unit);
  Play(shot, &at);
  Play(loop, &at);
  // The filter names the map in view. The one-shot is discarded for good, while the loop is kept
  // without a voice so that it can return when its map is shown.
  Think(40, &shown);
  EXPECT_EQ(Pending(), 0);
  EXPECT_EQ(Playing(), 0);
  ASSERT_EQ(Parked(), 1);
  EXPECT_EQ(Sound().GetChannelPool()->GetParked()->m_pDesc, loop);
  // On its own map the one-shot plays (and the parked loop comes back).
  Play(shot, &at);
  Think(40, &other);
  const std::vector<const SoundDesc*> playing = PlayingDescs();
  // Counts the one-shot instead of comparing the whole list, because the loop may be playing again
  // beside it.
  EXPECT_EQ(std::count(playing.begin(), playing.end(), shot), 1);
}

// The swap needs a looping sound and a non-zero second or third ambient field. The first field is
// set throughout, so the {0, 0} case shows that it doesn't cause the swap alone, though it names
// the loop that is played.
TEST_F(SoundPlayTest, ALoopAtAUnitWithAmbientSoundsPlaysTheUnitsAmbientLoop) {
  SoundDesc* loop = Loaded(se::eCT_Ambient, {"loop.wav"}, true);
  SoundDesc* ambient = Loaded(se::eCT_Ambient, {"b.wav"}, true);
  ambient->dwFadeIn = 250;
  SoundDesc* shot = Loaded(se::eCT_General, {"shot.wav"});
  SEntityType withAmbient;
  withAmbient.wAmbientSound1 = static_cast<WORD>(IndexOf(ambient));
  SEntityType plain;
  plain.wAmbientSound1 = static_cast<WORD>(IndexOf(ambient));
  struct SCase {
    WORD w2;
    WORD w3;
    const SoundDesc* played;
    const SoundDesc* expected;
  };
  const SCase cases[] = {
      {1, 0, loop, ambient}, {0, 1, loop, ambient}, {0, 0, loop, loop}, {1, 1, shot, shot}};
  for (const SCase& c : cases) {
    withAmbient.wAmbientSound2 = c.w2;
    withAmbient.wAmbientSound3 = c.w3;
    const EntityId unit = m_Units.Add(5.0f, 5.0f);
    m_Units.Get(unit).entity->pType = &withAmbient;
    const se::SSoundSource at = UnitSource(unit);
    // The start offset of 120 ms is passed on purpose: when the unit's own loop takes over, the
    // offset must be dropped, because it belonged to the sound asked for.
    Sound().PlaySound(c.played->dwUniqueId, &at, 120, 0, nullptr, 0);
    ASSERT_EQ(Pending(), 1);
    const se::CSoundInstance* instance = Sound().GetPending();
    EXPECT_EQ(instance->m_pDesc, c.expected);
    if (c.expected == ambient) {
      // Offset 0 and the ambient descriptor's own fade-in.
      EXPECT_EQ(instance->m_Play.dwStartTime, 0u);
      EXPECT_EQ(instance->dwFadeIn, 250u);
    }
    // Empties the waiting list so that the next case again finds exactly one instance, its own.
    Sound().StopAll();
  }
}

TEST_F(SoundPlayTest, TheInstanceSetUpScalesDistancesAndClampsTheChannelType) {
  // Type 9 is outside the channel types and has to end up as a general sound.
  SoundDesc* desc = Loaded(9, {"shot.wav"});
  desc->fMinDistance = 1000.0f;
  desc->fMaxDistance = 2000.0f;
  desc->fCutoffDistance = 3000.0f;
  const se::SSoundSource at = PositionSource(1.0f, 2.0f, 3.0f);
  Sound().PlaySound(desc->dwUniqueId, &at, 40, 0, nullptr, 0);
  ASSERT_EQ(Pending(), 1);
  const se::CSoundInstance* instance = Sound().GetPending();
  // Descriptor distances are scaled once, when the instance is made: 1000 becomes about 72.4, 2000
  // about 144.8 and 3000 about 217.2. The descriptor keeps its own values.
  EXPECT_FLOAT_EQ(instance->m_Play.fMinDistance, 1000.0f * 0.07240773f);
  EXPECT_FLOAT_EQ(instance->m_Play.fMaxDistance, 2000.0f * 0.07240773f);
  EXPECT_FLOAT_EQ(instance->fCutoffDistance, 3000.0f * 0.07240773f);
  EXPECT_EQ(instance->eChannelType, static_cast<DWORD>(se::eCT_General));
  EXPECT_EQ(instance->m_Play.dwStartTime, 40u);
  EXPECT_EQ(instance->m_vPos.x, 1.0f);
  EXPECT_EQ(instance->m_vPos.z, 3.0f);
  // Only 2-D channels: type 1.
  Set("snd_UseOnly2DChannels", "1");
  // The first instance is still waiting behind this one. GetPending gives the head, which is the
  // newest, so the checks below read the second call's instance.
  Sound().PlaySound(desc->dwUniqueId, &at, 0, 0, nullptr, 0);
  EXPECT_EQ(Sound().GetPending()->eChannelType, static_cast<DWORD>(se::eCT_UI));
  EXPECT_FALSE(Sound().GetPending()->Is3D());
}

TEST_F(SoundPlayTest, StopVoicesWithADescriptorAndAUnitStopsOneOnly) {
  const EntityId unit = m_Units.Add(5.0f, 5.0f);
  const EntityId other = m_Units.Add(6.0f, 5.0f);
  SoundDesc* desc = Loaded(se::eCT_General, {"loop.wav"});
  const se::SSoundSource at = UnitSource(unit);
  const se::SSoundSource atOther = UnitSource(other);
  Play(desc, &at);
  Think();
  Play(desc, &at);
  Think();
  Play(desc, &atOther);
  Think();
  ASSERT_EQ(Playing(), 3);
  // A position as the filter matches nothing.
  const se::SSoundSource place = PositionSource(2.5f, 0.0f, -2.5f);
  Sound().StopVoices(IndexOf(desc), &place, true, true, 0);
  EXPECT_EQ(Playing(), 3);
  // Two instances match both the descriptor and the unit, yet one call ends one of them: three
  // playing become two. The instance at the other unit doesn't match.
  Sound().StopVoices(IndexOf(desc), &at, true, true, 0);
  EXPECT_EQ(Playing(), 2);
  // The descriptor alone: all of them.
  Sound().StopVoices(IndexOf(desc), nullptr, true, true, 0);
  EXPECT_EQ(Playing(), 0);
}

TEST_F(SoundPlayTest, StopSoundFadesOverTheFadeOutOrStopsAtOnce) {
  SoundDesc* desc = Loaded(se::eCT_UI, {"loop.wav"});
  Play(desc);
  Think();
  ASSERT_EQ(Playing(), 1);
  // Asks for a fade with a time of 0, and the channel still gets 300 ms. The instance stays on the
  // playing list while it fades, so it is still counted.
  Sound().StopSound(desc->dwUniqueId, true, 0);
  ASSERT_EQ(Playing(), 1);
  const se::CChannel* channel = Sound().GetChannelPool()->GetPlaying()->m_pChannel;
  EXPECT_TRUE(channel->bFadeOut);
  EXPECT_EQ(channel->dwFadeTime, 300u);
  // Gone once the fade is over.
  Think(200);
  EXPECT_EQ(Playing(), 1);
  // The fade began at the stop call, so the clock is now 200 + 140 = 340 ms into it, past the 300.
  // The update is what takes the instance off the list.
  Think(140);
  EXPECT_EQ(Playing(), 0);

  Play(desc);
  Think();
  ASSERT_EQ(Playing(), 1);
  // Without a fade the 500 is ignored, and the sound leaves the list during the call, with no
  // update needed.
  Sound().StopSound(desc->dwUniqueId, false, 500);
  EXPECT_EQ(Playing(), 0);
}

TEST_F(SoundPlayTest, ATransmissionPlaysTheEntryItWasCountedForAndFadesTheOneBefore) {
  SoundDesc* speech = Loaded(se::eCT_UI, {"a.wav", "c.wav", "b.wav"});
  SoundDesc* next = Loaded(se::eCT_UI, {"loop.wav"}, true);
  // Entry 1 is the second variant, c.wav. Naming the entry instead of drawing one keeps the sample
  // in step with whatever was timed for it.
  Sound().StartTransmissionSample(IndexOf(speech), 1, 500);
  Think();
  ASSERT_EQ(Playing(), 1);
  const se::CSoundInstance* first = Sound().GetChannelPool()->GetPlaying();
  EXPECT_STREQ(first->m_pSample->m_strName.GetText(), "c.wav");
  EXPECT_EQ(Sound().GetTransmissionSound(), IndexOf(speech));
  // The next one fades the first out over its 500 ms and starts.
  Sound().StartTransmissionSample(IndexOf(next), -1, 500);
  // The replacement is only queued so far. The one sound still playing is the old one, already
  // fading, and the next Think brings both together.
  ASSERT_EQ(Playing(), 1);
  EXPECT_TRUE(first->m_pChannel->bFadeOut);
  EXPECT_EQ(first->m_pChannel->dwFadeTime, 500u);
  Think();
  std::vector<const SoundDesc*> playing = PlayingDescs();
  std::sort(playing.begin(), playing.end());
  std::vector<const SoundDesc*> both{next, speech};
  std::sort(both.begin(), both.end());
  EXPECT_EQ(playing, both);
  // None: the one before stops at once with no fade (the first still fades
  // out), nothing new plays.
  Sound().StartTransmissionSample(0, -1, 0);
  EXPECT_EQ(PlayingDescs(), (std::vector<const SoundDesc*>{speech}));
  EXPECT_EQ(Sound().GetTransmissionSound(), 0);
  const std::vector<std::string>& calls = Sound().GetRecordedCalls();
  ASSERT_GE(calls.size(), 3u);
  // Three transmission calls were made, so the third record from the end is the first of them. It
  // holds the index, entry and fade exactly as passed.
  EXPECT_EQ(calls[calls.size() - 3], "transmission " + std::to_string(IndexOf(speech)) + " 1 500");
  EXPECT_EQ(calls.back(), "transmission 0 -1 0");
}

TEST_F(SoundPlayTest, ResumeSoundPlaysFromWhereTheStoppedOneWas) {
  SoundDesc* desc = Loaded(se::eCT_UI, {"loop.wav"});
  Play(desc);
  Think();
  ASSERT_EQ(Playing(), 1);
  // Moves the voice about 400 ms into the 1000 ms sample. The checks allow 50 ms either way, as
  // the position needn't fall exactly on the rendered length.
  Render(400);
  Sound().StopSound(desc->dwUniqueId, false, 0);
  ASSERT_EQ(Playing(), 0);
  EXPECT_GE(desc->dwLastPosition, 350u);
  EXPECT_LE(desc->dwLastPosition, 450u);
  // Takes its start offset from the position that the stop stored in the descriptor, and plays
  // without a source.
  Sound().PlaySoundDefault(desc->dwUniqueId);
  ASSERT_EQ(Pending(), 1);
  EXPECT_EQ(Sound().GetPending()->m_Play.dwStartTime, desc->dwLastPosition);
  EXPECT_FALSE(Sound().GetPending()->m_bHasSource);
}

TEST_F(SoundPlayTest, AGroupVolumeIsHeardOnlyInSoundsStartedAfterwards) {
  SoundDesc* first = Loaded(se::eCT_UI, {"loop.wav"});
  SoundDesc* second = Loaded(se::eCT_UI, {"loop.wav"});
  Play(first);
  Think();
  const se::CVoice* before = Sound().GetChannelPool()->GetPlaying()->m_pChannel->pVoice;
  EXPECT_FLOAT_EQ(before->m_fGroupVolume.load(), 0.58f);
  Sound().SetGroupVolume(se::eCT_UI, 0.5f);
  // Type 8 is no valid group, and the call must not disturb the voice already playing.
  Sound().SetGroupVolume(8, 0.1f);
  EXPECT_FLOAT_EQ(before->m_fGroupVolume.load(), 0.58f);
  Play(second);
  Think();
  const se::CVoice* after = Sound().GetChannelPool()->GetPlaying()->m_pChannel->pVoice;
  ASSERT_NE(after, before);
  // The group's 0.5 times the default sound volume 0.58 gives 0.29. The older voice keeps 0.58,
  // because the factor is taken when a sound starts.
  EXPECT_FLOAT_EQ(after->m_fGroupVolume.load(), 0.5f * 0.58f);
  EXPECT_FLOAT_EQ(before->m_fGroupVolume.load(), 0.58f);
}

TEST_F(SoundPlayTest, MoveSoundMovesTheFirstWaitingPlayingAndParkedInstance) {
  SoundDesc* desc = Loaded(se::eCT_General, {"loop.wav"}, true);
  const se::SSoundSource near = PositionSource(1.0f, 0.0f, 0.0f);
  // The default cutoff of 2000 scales to about 144.8, so a loop at 500 is out of range and gets
  // parked, while the one at 1 plays.
  const se::SSoundSource far = PositionSource(500.0f, 0.0f, 0.0f);
  Play(desc, &near);
  Think();
  Play(desc, &far);
  Think();
  ASSERT_EQ(Playing(), 1);
  ASSERT_EQ(Parked(), 1);
  // The 5000 ms delay keeps both instances waiting, so the three lists are filled at the same
  // moment.
  Play(desc, &far, nullptr, 5000);
  Play(desc, &far, nullptr, 5000);
  ASSERT_EQ(Pending(), 2);
  const se::SSoundSource there = PositionSource(7.0f, 8.0f, 9.0f);
  Sound().MoveSound(desc->dwUniqueId, there);
  const se::CSoundInstance* moved[] = {Sound().GetPending(), Sound().GetChannelPool()->GetPlaying(),
                                       Sound().GetChannelPool()->GetParked()};
  for (const se::CSoundInstance* i : moved) {
    EXPECT_EQ(i->m_vPos.x, 7.0f);
    EXPECT_EQ(i->m_vPos.y, 8.0f);
    EXPECT_EQ(i->m_vPos.z, 9.0f);
  }
  // One instance per list is moved. The head is the newest of the two waiting, and the older one
  // behind it stays at 500.
  EXPECT_EQ(Sound().GetPending()->m_pNext->m_vPos.x, 500.0f);
}

TEST_F(SoundPlayTest, StopAllLeavesNothing) {
  SoundDesc* loop = Loaded(se::eCT_General, {"loop.wav"}, true);
  SoundDesc* click = Loaded(se::eCT_UI, {"loop.wav"});
  const se::SSoundSource far = PositionSource(500.0f, 0.0f, 0.0f);
  Play(loop, &far);
  Play(click);
  Think();
  Play(click, nullptr, nullptr, 3000);
  ASSERT_EQ(Playing(), 1);
  ASSERT_EQ(Parked(), 1);
  ASSERT_EQ(Pending(), 1);
  Sound().StopAll();
  EXPECT_EQ(Playing(), 0);
  EXPECT_EQ(Parked(), 0);
  EXPECT_EQ(Pending(), 0);
  // The descriptor's own count of playing instances has to fall with the list; a count left over
  // would outlive the sounds it stands for.
  EXPECT_EQ(click->nPlaying, 0u);
}

TEST_F(SoundPlayTest, SetSoundVolumeReachesThePlayingSounds) {
  SoundDesc* desc = Loaded(se::eCT_UI, {"loop.wav"});
  Play(desc);
  Think();
  const se::CVoice* voice = Sound().GetChannelPool()->GetPlaying()->m_pChannel->pVoice;
  // Unlike a group volume, a descriptor's factor acts on voices already playing: 0.5 * 0.58 = 0.29
  // at once, with no update between.
  Sound().SetSoundVolume(static_cast<LONG>(desc->dwUniqueId), 0.5f);
  EXPECT_FLOAT_EQ(desc->fVolumeFactor, 0.5f);
  EXPECT_FLOAT_EQ(voice->m_fGroupVolume.load(), 0.5f * 0.58f);
  Sound().ResetSoundVolume(desc->dwUniqueId);
  EXPECT_FLOAT_EQ(desc->fVolumeFactor, 1.0f);
  EXPECT_FLOAT_EQ(voice->m_fGroupVolume.load(), 0.58f);
}

TEST_F(SoundPlayTest, TheTriggerCallsPlayWhatTheyRecord) {
  const EntityId unit = m_Units.Add(5.0f, 5.0f);
  SoundDesc* desc = Loaded(se::eCT_General, {"loop.wav"});
  const LONG id = static_cast<LONG>(desc->dwUniqueId);
  Sound().PlaySound(id, 0);
  Sound().PlaySound3D(id, 1.0f, 2.0f, 3.0f);
  Sound().PlaySoundAtUnit(id, unit.wId, unit.uqId);
  ASSERT_EQ(Pending(), 3);
  // The newest is at the head, so the chain runs backwards through the calls: at the unit, then at
  // the position, then the plain sound without a source.
  const se::CSoundInstance* atUnit = Sound().GetPending();
  EXPECT_EQ(atUnit->m_Source.bKind, 0);
  EXPECT_TRUE(atUnit->m_Source.Entity.SameEntity(unit));
  EXPECT_EQ(atUnit->m_pNext->m_vPos.z, 3.0f);
  EXPECT_FALSE(atUnit->m_pNext->m_pNext->m_bHasSource);
  Sound().MoveSound(id, 4.0f, 5.0f, 6.0f);
  EXPECT_EQ(Sound().GetPending()->m_vPos.x, 4.0f);
  Sound().StopSound(id, 0);
  // Stopping by id also removes instances that have not started, here all three, without waiting
  // for an update.
  EXPECT_EQ(Pending(), 0);
  // Three plays, one move and one stop: each call is recorded once, in whichever form it was made.
  EXPECT_EQ(Sound().GetRecordedCalls().size(), 5u);
}

}  // namespace
}  // namespace soundenginetest
