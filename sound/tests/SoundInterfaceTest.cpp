// The sound interface's start-up, failure rules, console variables, update
// rate, listener and pause.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "engine/camera/W3Camera.h"
#include "sound/SoundInterface.h"
#include "sound/device/Voice.h"
#include "sound/tests/SoundInterfaceFixture.h"

namespace soundenginetest {
namespace {

// Checks the interface's life cycle and what the console variables do at each stage. PreInit
// registers the variables, Init reads them to build the sample store, device and channel pool, and
// Release undoes that while the variables stay registered. A test therefore sets a variable
// between PreInit and Init to shape the start-up, or after Init to see its callback act at once.
// The rest covers a missing device, sound switched off, the update rate, the listener and pausing.
constexpr DWORD kD = CONSOLE_FLAG_DEVELOPER;
constexpr DWORD kNA = CONSOLE_FLAG_NOARCHIVE;
constexpr DWORD kS = CONSOLE_FLAG_SYSTEM;

// One expected registration. The value is compared as text, so "2.0" and "2" would differ, and the
// flags are compared on the three bits named above, ignoring others the console may set.
struct SVariableRow {
  const char* name;
  const char* value;
  DWORD flags;
};

// The variables in their order of registration.
const SVariableRow kVariables[] = {
    {"snd_SoundVolume", "0.58", 0},
    {"snd_MusicVolume", "0.41", 0},
    {"snd_TalkVolume", "0.66", 0},
    {"snd_MuteSound", "0", 0},
    {"snd_MuteMusic", "0", 0},
    {"snd_MuteTalk", "0", 0},
    {"snd_MuteAmbient", "0", 0},
    {"snd_UnitResponses", "1", 0},
    {"snd_MovieVolume", "1.0", kD | kNA},
    {"snd_Fps", "20", kD | kNA},
    {"snd_BaseMinVolume_dB", "-100", kD | kNA},
    {"snd_ShowDebug", "0", kD | kNA},
    {"snd_UseOnly2DChannels", "0", 0},
    {"snd_3DRefAngle", "2.0", kD | kNA},
    {"snd_3DRefCameraDistance", "27.0", kD | kNA},
    {"snd_3DRefLength", "5.0", kD | kNA},
    {"snd_Hardware3D", "0", 0},
    {"snd_Max3DChannels", "24", kD | kNA},
    {"snd_Max2DChannels", "6", kD | kNA},
    {"snd_Active", "1", kD},
    {"snd_Failed", "0", kS},
};

TEST_F(SoundInterfaceTest, PreInitRegistersTheVariablesInOrder) {
  ASSERT_EQ(Sound().PreInit(), XXX_OK);
  // FindVariable gives 0 for an unknown name, so 0 is also a lower bound for the first index. Each
  // index must then exceed the one before, which proves the order.
  int previous = 0;
  for (const SVariableRow& row : kVariables) {
    const int index = g_pConsole->FindVariable(row.name);
    ASSERT_GT(index, 0) << row.name;
    EXPECT_GT(index, previous) << row.name;
    previous = index;
    EXPECT_STREQ(g_pConsole->GetVariableString(index), row.value) << row.name;
    EXPECT_EQ(g_pConsole->GetVariableFlags(index) & (kD | kNA | kS), row.flags) << row.name;
  }
}

// A missing console isn't an error, but the interface must not count as pre-initialised, since no
// variable was registered.
TEST_F(SoundInterfaceTest, PreInitWithoutAConsoleSucceedsDoingNothing) {
  g_pConsole->Shutdown();
  EXPECT_EQ(Sound().PreInit(), XXX_OK);
  EXPECT_FALSE(Sound().IsPreInitialised());
}

TEST_F(SoundInterfaceTest, AFailingRegistrationStopsPreInitWithItsCode) {
  // A command holds the name of the tenth variable: the nine before it are
  // registered, the rest are not.
  int command = 0;
  // Commands and variables share their names, so this command makes the registration of the
  // variable "snd_Fps" fail.
  ASSERT_EQ(g_pConsole->RegisterCommand("snd_Fps", [](int, const char**, void*) -> DWORD { return 1; }, nullptr, 0,
                                        &command),
            0u);
  EXPECT_EQ(Sound().PreInit(), CONSOLE_E_NAMEUSED);
  // Registration stops at the failure without undoing the earlier steps: the ninth variable is
  // still there, the eleventh and the last are not.
  EXPECT_GT(g_pConsole->FindVariable("snd_MovieVolume"), 0);
  EXPECT_EQ(g_pConsole->FindVariable("snd_BaseMinVolume_dB"), 0);
  EXPECT_EQ(g_pConsole->FindVariable("snd_Failed"), 0);
}

// Callers that time something by a sound's length still need durations with sound off, so Init
// builds a store without a device and the play call answers from the sample, queuing nothing.
TEST_F(SoundInterfaceTest, SoundOffGivesADevicelessStoreThatStillTellsDurations) {
  ASSERT_EQ(Sound().PreInit(), XXX_OK);
  Set("snd_Active", "0");
  ASSERT_EQ(Sound().Init(&m_Source, nullptr), XXX_OK);
  EXPECT_FALSE(Sound().m_bActive);
  EXPECT_TRUE(Sound().m_bSampleStoreOnly);
  EXPECT_EQ(Sound().GetDevice(), nullptr);
  EXPECT_EQ(Sound().GetChannelPool(), nullptr);
  ASSERT_NE(Sound().GetSampleStore(), nullptr);
  EXPECT_EQ(Sound().GetSampleStore()->GetDevice(), nullptr);

  SoundDesc* desc = NewDesc(se::eCT_UI, {"b.wav"});
  LoadVariants(desc);
  DWORD duration = 0;
  Sound().PlaySound(desc->dwUniqueId, nullptr, 0, 0, &duration, 0);
  EXPECT_EQ(duration, 300u);
  EXPECT_EQ(Pending(), 0);
  // A variant without a sample tells 0.
  desc->sounds[0].pSample = nullptr;
  // A marker to show that 0 is really written. This differs from a bad table index with sound on,
  // which leaves the caller's value alone.
  duration = 77;
  Sound().PlaySound(desc->dwUniqueId, nullptr, 0, 0, &duration, 0);
  EXPECT_EQ(duration, 0u);
}

// A recorded failure makes Init open the device even with "snd_Active" at 0. Success clears the
// record but doesn't switch sound on, so there is a device and a pool while m_bActive stays false.
TEST_F(SoundInterfaceTest, SoundOffAfterAFailedRunTriesTheDeviceAgain) {
  ASSERT_EQ(Sound().PreInit(), XXX_OK);
  Set("snd_Active", "0");
  Set("snd_Failed", "1");
  ASSERT_EQ(Sound().Init(&m_Source, nullptr), XXX_OK);
  EXPECT_NE(Sound().GetDevice(), nullptr);
  EXPECT_NE(Sound().GetChannelPool(), nullptr);
  EXPECT_EQ(Get("snd_Failed"), "0");
  EXPECT_FALSE(Sound().m_bActive);
  EXPECT_FALSE(Sound().m_bInitFailed);
  // Inactive: nothing plays.
  SoundDesc* desc = NewDesc(se::eCT_UI, {"shot.wav"});
  LoadVariants(desc);
  Sound().PlaySound(desc->dwUniqueId, nullptr, 0, 0, nullptr, 0);
  EXPECT_EQ(Pending(), 0);
}

TEST_F(SoundInterfaceTest, ADeviceThatCannotBeMadeIsToldOnceAndTheGameGoesOn) {
  // Makes the next attempt to create the device fail. One attempt uses it up, which is why it is
  // armed again for the second run and the last Init succeeds.
  XxxDSoundNullFailCreate(DSERR_NODRIVER);
  // Init still returns success. The failure shows in m_bInitFailed, in "snd_Failed" and in the
  // store without a device.
  ASSERT_EQ(Start(), XXX_OK);
  EXPECT_TRUE(Sound().m_bInitFailed);
  EXPECT_FALSE(Sound().m_bActive);
  EXPECT_EQ(Sound().GetDevice(), nullptr);
  EXPECT_EQ(Sound().GetChannelPool(), nullptr);
  EXPECT_TRUE(Sound().m_bSampleStoreOnly);
  EXPECT_EQ(Get("snd_Failed"), "1");

  // The next run: the configuration script brings "snd_Failed" back; the
  // same failure is not told again.
  g_pConsole->Shutdown();
  ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
  m_pSound = std::make_unique<se::CInterface>();
  m_pSound->SetDescTable(&m_Table);
  ASSERT_EQ(Sound().PreInit(), XXX_OK);
  // Has to follow PreInit, which registers the variable, and come before Init, which reads it to
  // tell a new failure from one already reported.
  Set("snd_Failed", "1");
  XxxDSoundNullFailCreate(DSERR_NODRIVER);
  ASSERT_EQ(Sound().Init(&m_Source, nullptr), XXX_OK);
  // False although the device failed again: the flag marks a failure still to be told, and
  // "snd_Failed" was already 1. The record itself stays at 1.
  EXPECT_FALSE(Sound().m_bInitFailed);
  EXPECT_FALSE(Sound().m_bActive);
  EXPECT_EQ(Get("snd_Failed"), "1");

  // And a run whose device opens clears it.
  Sound().Release();
  // PreInit isn't repeated, because Release leaves the console variables in place.
  ASSERT_EQ(Sound().Init(&m_Source, nullptr), XXX_OK);
  EXPECT_TRUE(Sound().m_bActive);
  EXPECT_EQ(Get("snd_Failed"), "0");
}

TEST_F(SoundInterfaceTest, VolumesSetBeforeInitAreAppliedByInit) {
  ASSERT_EQ(Sound().PreInit(), XXX_OK);
  Set("snd_SoundVolume", "0.25");
  Set("snd_MusicVolume", "0.5");
  Set("snd_MuteTalk", "1");
  // No pool yet: nothing changes at once.
  EXPECT_EQ(Sound().GetMasterSoundVolume(), 0.0f);
  ASSERT_EQ(Sound().Init(&m_Source, nullptr), XXX_OK);
  EXPECT_FLOAT_EQ(Sound().GetMasterSoundVolume(), 0.25f);
  EXPECT_FLOAT_EQ(Sound().GetMasterMusicVolume(), 0.5f);
  EXPECT_FLOAT_EQ(Sound().GetMasterTalkVolume(), 0.66f);
  EXPECT_TRUE(Sound().GetChannelPool()->IsTypeMuted(se::eCT_Dialogue));
  EXPECT_FALSE(Sound().GetChannelPool()->IsTypeMuted(se::eCT_UI));
  // After Init an assignment acts at once.
  Set("snd_SoundVolume", "0.75");
  EXPECT_FLOAT_EQ(Sound().GetMasterSoundVolume(), 0.75f);
  // Mute variables aren't limited to 0 and 1: 2 mutes as well.
  Set("snd_MuteSound", "2");
  EXPECT_TRUE(Sound().GetChannelPool()->IsTypeMuted(se::eCT_UI));
}

TEST_F(SoundInterfaceTest, TheReferenceAngleTakesTheIntegerPartButInitReadsTheFloat) {
  ASSERT_EQ(Sound().PreInit(), XXX_OK);
  Set("snd_3DRefAngle", "2.7");
  // The callback cuts 2.7 down to 2, while Init reads the same text as a float and gets 2.7. The
  // value in use thus depends on whether it was set before or after Init.
  EXPECT_EQ(Sound().Get3DReference().fAngle, 2.0f);
  ASSERT_EQ(Sound().Init(&m_Source, nullptr), XXX_OK);
  EXPECT_FLOAT_EQ(Sound().Get3DReference().fAngle, 2.7f);
  const se::S3DReference& ref = Sound().Get3DReference();
  // The factor is pi / 180, turning degrees into radians. With a length of 5 and an angle of 2.7
  // degrees the distance is about 106.0.
  EXPECT_FLOAT_EQ(ref.fDistance, ref.fLength / std::tan(ref.fAngle * 0.017453292f));
  Set("snd_3DRefLength", "7.9");
  EXPECT_EQ(Sound().Get3DReference().fLength, 7.0f);
  Set("snd_3DRefCameraDistance", "30.5");
  EXPECT_EQ(Sound().Get3DReference().fCameraDistance, 30.0f);
  // ref is a reference, so it sees the later changes. The length callback works the distance out
  // again, with 7 and the angle of 2.7 that Init left, to about 148.4; the camera distance has no
  // part in it.
  EXPECT_FLOAT_EQ(ref.fDistance, 7.0f / std::tan(2.7f * 0.017453292f));
}

TEST_F(SoundInterfaceTest, TheDefaultsGiveADistanceFactorOfAbout5Point3) {
  ASSERT_EQ(Start(), XXX_OK);
  const se::S3DReference& ref = Sound().Get3DReference();
  // 5 / tan(2 degrees) is about 143.2, and divided by the camera distance of 27 it gives about
  // 5.30.
  EXPECT_NEAR(ref.fDistance / ref.fCameraDistance, 5.30f, 0.01f);
}

TEST_F(SoundInterfaceTest, ConsoleValuesReadAsTheCLibraryReadsThem) {
  struct SCase {
    const char* text;
    float f;
    int i;
  };
  // The integer reading stops at the first character that isn't a digit, so "1e9" is 1 there but a
  // thousand million as a float. Leading blanks and trailing letters do no harm, and integers out
  // of range stop at the limits of int.
  const SCase cases[] = {{"", 0.0f, 0},       {"abc", 0.0f, 0},  {"1e9", 1e9f, 1},      {"-5", -5.0f, -5},
                         {"2.7", 2.7f, 2},    {" 3x", 3.0f, 3},  {"99999999999", 1e11f, INT_MAX},
                         {"-99999999999", -1e11f, INT_MIN}};
  for (const SCase& c : cases) {
    EXPECT_FLOAT_EQ(se::SoundValueFloat(c.text), c.f) << c.text;
    EXPECT_EQ(se::SoundValueInt(c.text), c.i) << c.text;
  }
}

TEST_F(SoundInterfaceTest, ChannelCountsStayWithinTheirLimits) {
  struct SCase {
    const char* n2D;
    const char* n3D;
    size_t voices2D;
    size_t voices3D;
  };
  // Counts are read as floats and then cut: "2.9" gives 2, and "1e9" reaches the upper limit,
  // where an integer reading would give 1. Negative numbers and plain words give 0.
  const SCase cases[] = {
      {"6", "24", 6, 24},        {"6", "25", 6, 24},   {"-5", "3", 0, 3}, {"abc", "", 0, 0},
      {"1e9", "1e9", static_cast<size_t>(se::SE_MAX_2D_CHANNELS), 24}, {"64", "2.9", 64, 2}, {"65", "0", 64, 0},
  };
  for (const SCase& c : cases) {
    ASSERT_EQ(Sound().PreInit(), XXX_OK);
    Set("snd_Max2DChannels", c.n2D);
    Set("snd_Max3DChannels", c.n3D);
    ASSERT_EQ(Sound().Init(&m_Source, nullptr), XXX_OK);
    const se::CChannelPool* pool = Sound().GetChannelPool();
    // A pool is made even when both counts are 0; its sets are then just empty.
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->GetSet(se::CChannelPool::SET_2D)->channels.size(), c.voices2D) << c.n2D;
    EXPECT_EQ(pool->GetSet(se::CChannelPool::SET_3D)->channels.size(), c.voices3D) << c.n3D;
    // Each round needs a new pool, as the counts take effect in Init. PreInit has to succeed again
    // on the next round, with its variables already registered.
    Sound().Release();
  }
}

TEST_F(SoundInterfaceTest, AnyTextInTheCallbacksIsSafe) {
  ASSERT_EQ(Start(), XXX_OK);
  const char* names[] = {"snd_SoundVolume", "snd_MusicVolume", "snd_TalkVolume", "snd_MuteSound",
                         "snd_MuteMusic",   "snd_MuteTalk",    "snd_MuteAmbient", "snd_Fps",
                         "snd_BaseMinVolume_dB", "snd_ShowDebug", "snd_UseOnly2DChannels", "snd_3DRefAngle",
                         "snd_3DRefCameraDistance", "snd_3DRefLength"};
  for (const char* name : names) {
    // The order matters for the checks below: "-5" comes last, so that is the value each variable
    // is left with.
    for (const char* text : {"", "abc", "1e9", "-5"}) Set(name, text);
  }
  // The interface passes -5 on unclamped, to the volume as well as to the angle. The Think at the
  // end then runs a whole update with these values.
  EXPECT_FLOAT_EQ(Sound().GetMasterSoundVolume(), -5.0f);
  EXPECT_EQ(Sound().Get3DReference().fAngle, -5.0f);
  EXPECT_TRUE(Sound().m_bActive);
  Think();
}

TEST_F(SoundInterfaceTest, ThinkUpdatesAtMost30TimesASecondWhateverSndFps) {
  ASSERT_EQ(Start(), XXX_OK);
  SoundDesc* desc = NewDesc(se::eCT_UI, {"shot.wav"});
  LoadVariants(desc);
  // The three rates lie below, far above and near the default, and none of them may change the
  // interval, which is 1000 / 30, or 33 ms in whole milliseconds.
  for (const char* fps : {"20", "1000", "1"}) {
    Set("snd_Fps", fps);
    Think(40);
    const DWORD last = Sound().m_dwLastUpdate;
    EXPECT_EQ(last, g_dwTestTick);
    // 20 ms later: nothing, not even a waiting sound starts.
    Sound().PlaySound(desc->dwUniqueId, nullptr, 0, 0, nullptr, 0);
    // The clock is 20 ms past the last update. The starting of waiting sounds is part of the
    // update, so it is held back too.
    Think(20);
    EXPECT_EQ(Sound().m_dwLastUpdate, last);
    EXPECT_EQ(Pending(), 1);
    // 33 ms after the last update it runs.
    Think(13);
    EXPECT_EQ(Sound().m_dwLastUpdate, g_dwTestTick);
    EXPECT_EQ(Pending(), 0);
    // Clears the one-shot just started, so that the next rate begins with empty lists.
    Sound().StopAll();
  }
  EXPECT_EQ(Sound().m_uUpdateRate, 30u);
}

TEST_F(SoundInterfaceTest, TheListenerStandsAboveTheCentreOfTheGroundAtTheCameraHeight) {
  ASSERT_EQ(Start(), XXX_OK);
  CW3Camera camera;
  camera.SetPosition(100.0f, 0.0f, -50.0f);
  const float height = camera.GetEyePosition().y;
  // The x values add up to 80 and the second ones to 27. 27 isn't a multiple of 4, so the expected
  // -6.75 would catch an average taken in integers.
  const INT corners[4][2] = {{10, 20}, {30, 20}, {31, -6}, {9, -7}};
  Sound().SetListener(&camera, corners);
  const D3DVECTOR at = Sound().GetDevice()->GetListenerPosition();
  // The centre is (20, -6.75), with the second ground axis negated to become z. The camera's own x
  // and z, 100 and -50, play no part; it gives the height alone.
  EXPECT_FLOAT_EQ(at.x, 80 * 0.25f);
  EXPECT_FLOAT_EQ(at.y, height);
  EXPECT_FLOAT_EQ(at.z, 27 * -0.25f);
  const se::S3DReference& ref = Sound().Get3DReference();
  EXPECT_FLOAT_EQ(Sound().GetDevice()->GetListenerDistanceFactor(), ref.fDistance / ref.fCameraDistance);
  // A 3-D voice takes the committed listener: its distance follows.
  SoundDesc* desc = NewDesc(se::eCT_General, {"loop.wav"});
  LoadVariants(desc);
  // Offsets of 3 and 4 at the same height give a distance of exactly 5.
  const se::SSoundSource source = PositionSource(at.x + 3.0f, at.y, at.z + 4.0f);
  Sound().PlaySound(desc->dwUniqueId, &source, 0, 0, nullptr, 0);
  Think();
  ASSERT_EQ(Playing(), 1);
  // 5 units away in sound space, times the factor (the voices measure with
  // the rough square root, within a few per cent).
  auto* voice = static_cast<se::CVoice3D*>(Sound().GetChannelPool()->GetPlaying()->m_pChannel->pVoice);
  const float expected = 5.0f * Sound().GetDevice()->GetListenerDistanceFactor();
  // 5 times the factor of about 5.3 is near 26.5, so 4 per cent allows roughly 1.06 either way.
  EXPECT_NEAR(voice->GetListenerDistance(), expected, 0.04f * expected);
}

TEST_F(SoundInterfaceTest, PauseHoldsEverythingButMusic) {
  ASSERT_EQ(Start(), XXX_OK);
  SoundDesc* music = NewDesc(se::eCT_Music, {"loop.wav"}, true);
  SoundDesc* click = NewDesc(se::eCT_UI, {"loop.wav"});
  LoadVariants(music);
  LoadVariants(click);
  Sound().PlaySound(music->dwUniqueId, nullptr, 0, 0, nullptr, 0);
  Sound().PlaySound(click->dwUniqueId, nullptr, 0, 0, nullptr, 0);
  Think();
  ASSERT_EQ(Playing(), 2);
  Sound().Pause();
  EXPECT_TRUE(Sound().m_bPaused);
  for (se::CSoundInstance* i = Sound().GetChannelPool()->GetPlaying(); i != nullptr; i = i->m_pNext) {
    // One comparison covers both sounds: the click must be paused and the music must not.
    EXPECT_EQ(i->m_pChannel->pVoice->IsPaused(), i->m_pDesc == click);
  }
  // Nothing starts while paused.
  Sound().PlaySound(click->dwUniqueId, nullptr, 0, 0, nullptr, 0);
  Think();
  // The click asked for during the pause isn't lost; it stays in the waiting list through an
  // update that is otherwise due.
  EXPECT_EQ(Pending(), 1);
  Sound().Resume();
  EXPECT_FALSE(Sound().m_bPaused);
  for (se::CSoundInstance* i = Sound().GetChannelPool()->GetPlaying(); i != nullptr; i = i->m_pNext) {
    EXPECT_FALSE(i->m_pChannel->pVoice->IsPaused());
  }
}

TEST_F(SoundInterfaceTest, ReleaseClearsTheDescriptorsSamples) {
  ASSERT_EQ(Start(), XXX_OK);
  SoundDesc* desc = NewDesc(se::eCT_UI, {"a.wav", "b.wav"});
  LoadVariants(desc);
  ASSERT_NE(desc->sounds[0].pSample, nullptr);
  Sound().Release();
  // The descriptors belong to the table and outlive the store, so Release has to clear their
  // sample pointers or they would point at samples that are gone.
  EXPECT_EQ(desc->sounds[0].pSample, nullptr);
  EXPECT_EQ(desc->sounds[1].pSample, nullptr);
  EXPECT_EQ(Sound().GetSampleStore(), nullptr);
  // The failure step runs Release too.
  ASSERT_EQ(Sound().Init(&m_Source, nullptr), XXX_OK);
  LoadVariants(desc);
  XxxDSoundNullFailCreate(DSERR_NODRIVER);
  // Called on a running interface: the failed device leads to a Release, and that clears the
  // pointers loaded just before.
  ASSERT_EQ(Sound().Init(&m_Source, nullptr), XXX_OK);
  EXPECT_EQ(desc->sounds[0].pSample, nullptr);
}

TEST_F(SoundInterfaceTest, LoadSampleNeedsSoundOnOrADevicelessStore) {
  // Before Init there is no store to load from, so the result is null even for a file that the
  // source has.
  EXPECT_EQ(Sound().LoadSample("a.wav", false, 0), nullptr);
  ASSERT_EQ(Start(), XXX_OK);
  se::CSample* sample = Sound().LoadSample("a.wav", false, 0);
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->GetDuration(), 100u);
  EXPECT_EQ(Sound().LoadSample("missing.wav", false, 0), nullptr);
}

TEST_F(SoundInterfaceTest, MovieVoiceAndVolume) {
  EXPECT_EQ(Sound().GetMovieVoice(), nullptr);
  ASSERT_EQ(Start(), XXX_OK);
  // The movie voice is the pool's stream voice, so there is none until Init has built the pool.
  EXPECT_EQ(Sound().GetMovieVoice(), Sound().GetChannelPool()->GetStreamVoice());
  EXPECT_FLOAT_EQ(Sound().GetMovieVolume(), 1.0f);
  Set("snd_MovieVolume", "0.3");
  // No Init or Think is needed after the change; the new volume is seen at the next call.
  EXPECT_FLOAT_EQ(Sound().GetMovieVolume(), 0.3f);
  EXPECT_TRUE(Sound().AreUnitResponsesEnabled());
  Set("snd_UnitResponses", "0");
  EXPECT_FALSE(Sound().AreUnitResponsesEnabled());
}

TEST_F(SoundInterfaceTest, BaseMinVolumeReachesTheDevice) {
  ASSERT_EQ(Sound().PreInit(), XXX_OK);
  Set("snd_BaseMinVolume_dB", "-40");
  ASSERT_EQ(Sound().Init(&m_Source, nullptr), XXX_OK);
  // The variable is in decibels and the device's range in hundredths of one: -40 * 100 = -4000. A
  // later assignment goes straight through to the device.
  EXPECT_FLOAT_EQ(Sound().GetDevice()->GetVolumeRange(), -4000.0f);
  Set("snd_BaseMinVolume_dB", "-60");
  EXPECT_FLOAT_EQ(Sound().GetDevice()->GetVolumeRange(), -6000.0f);
}

TEST_F(SoundInterfaceTest, TheHardware3DVariableChoosesTheListenerKind) {
  // Any value above 0 chooses hardware. "0.5" tells a float reading from an integer one, which
  // would give 0, and "-1" shows that non-zero isn't enough.
  for (const char* value : {"0", "1", "0.5", "-1"}) {
    ASSERT_EQ(Sound().PreInit(), XXX_OK);
    Set("snd_Hardware3D", value);
    ASSERT_EQ(Sound().Init(&m_Source, nullptr), XXX_OK);
    const bool hardware = se::SoundValueFloat(value) > 0.0f;
    EXPECT_EQ(Sound().GetDevice()->GetFormat().dwListenerKind,
              hardware ? se::SE_LISTENER_HARDWARE : se::SE_LISTENER_SOFTWARE)
        << value;
    Sound().Release();
  }
}

TEST_F(SoundInterfaceTest, WhileInactiveTheCallsDoNothing) {
  ASSERT_EQ(Sound().PreInit(), XXX_OK);
  Set("snd_Active", "0");
  // Together with "snd_Active" at 0 this gives a device while sound is inactive. Without a device
  // the calls would have nothing to change and the test would prove little.
  Set("snd_Failed", "1");
  ASSERT_EQ(Sound().Init(&m_Source, nullptr), XXX_OK);
  ASSERT_FALSE(Sound().m_bActive);
  ASSERT_NE(Sound().GetDevice(), nullptr);
  const D3DVECTOR before = Sound().GetDevice()->GetListenerPosition();
  const INT corners[4][2] = {{100, 100}, {100, 100}, {100, 100}, {100, 100}};
  // The corners average to 100, so a listener that did move would show it. The null camera is not
  // a problem here, because the inactive interface leaves before using it.
  Sound().SetListener(nullptr, corners);
  EXPECT_EQ(Sound().GetDevice()->GetListenerPosition().x, before.x);
  Think();
  EXPECT_EQ(Sound().m_dwLastUpdate, 0u);
  Sound().Pause();
  EXPECT_FALSE(Sound().m_bPaused);
  // Null although this start-up also builds a pool: what counts is whether sound is active.
  EXPECT_EQ(Sound().GetMovieVoice(), nullptr);
}

TEST_F(SoundInterfaceTest, TheDuckingDeadlineIsNowPlusTheDelayOrNone) {
  // Needs neither PreInit nor Init. The deadline is an absolute tick, so the delay counts from
  // this call, and 0 stands for no deadline rather than for one that is due now.
  Sound().ScheduleDuckingEnd(2500);
  EXPECT_EQ(Sound().m_dwDuckingEnd, g_dwTestTick + 2500);
  Sound().ScheduleDuckingEnd(0);
  EXPECT_EQ(Sound().m_dwDuckingEnd, 0u);
}

}  // namespace
}  // namespace soundenginetest
