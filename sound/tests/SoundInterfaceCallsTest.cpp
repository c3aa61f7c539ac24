// The scenario sound operations of the sound engine's interface in their
// recording form: the calls and the volume state they leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/SoundInterface.h"

namespace {

// Calls the scenario sound operations on an interface that is never initialised, then compares the
// text record and the volumes they leave. Each accepted call adds one line holding its name and
// arguments, and volumes are kept by sound or group number for later reads.
class SoundCallsTest : public ::testing::Test {
 protected:
  void TearDown() override { sound.ResetScenarioSounds(); }
  se::CInterface sound;
};

// Arguments are written as given, and floats without trailing zeros: 2.0 becomes "2", 10.5 stays
// "10.5".
TEST_F(SoundCallsTest, CallsAreRecordedInOrder) {
  sound.PlaySound(7, 0);
  sound.PlaySound(7, 250);
  sound.PlaySound3D(8, 10.5f, 2.0f, -10.5f);
  sound.PlaySoundAtUnit(9, 12, 345);
  sound.AttachSound(9, 12, 345);
  sound.MoveSound(8, 1.0f, 0.0f, -1.0f);
  sound.StopSound(7, 1000);
  EXPECT_EQ(sound.GetRecordedCalls(),
            (std::vector<std::string>{"play 7 0", "play 7 250", "play3d 8 10.5 2 -10.5", "playunit 9 12 345",
                                      "attach 9 12 345", "move 8 1 0 -1", "stop 7 1000"}));
}

TEST_F(SoundCallsTest, VolumesAreKeptPerSoundAndGroup) {
  EXPECT_FLOAT_EQ(sound.GetSoundVolume(3), 1.0f);
  sound.SetSoundVolume(3, 0.25f);
  sound.SetSoundVolume(4, 0.5f);
  sound.SetSoundVolume(3, 0.75f);
  EXPECT_FLOAT_EQ(sound.GetSoundVolume(3), 0.75f);
  EXPECT_FLOAT_EQ(sound.GetSoundVolume(4), 0.5f);
  sound.SetGroupVolume(2, 0.3f, 0);
  // kGroupCount is the first number past the valid groups. Setting it or -1 changes nothing and is
  // not recorded, so the last line is still that of group 2; reading such a group gives 0, not the
  // default 1.
  sound.SetGroupVolume(se::CInterface::kGroupCount, 0.3f, 0);
  sound.SetGroupVolume(-1, 0.3f, 0);
  EXPECT_FLOAT_EQ(sound.GetGroupVolume(2), 0.3f);
  EXPECT_FLOAT_EQ(sound.GetGroupVolume(se::CInterface::kGroupCount), 0.0f);
  EXPECT_EQ(sound.GetRecordedCalls().back(), "group 2 0.3 0");
}

TEST_F(SoundCallsTest, TheAnimationModeLowersMusicAndAmbienceAndRestoresThem) {
  sound.SetIngameAnimationMode(true);
  EXPECT_TRUE(sound.IsIngameAnimationMode());
  EXPECT_FLOAT_EQ(sound.GetGroupVolume(4), 0.5f);
  EXPECT_FLOAT_EQ(sound.GetGroupVolume(5), 0.5f);
  EXPECT_FLOAT_EQ(sound.GetGroupVolume(7), 1.0f);
  // Leaving the mode sets groups 4 and 5 back to 1 and ends with "resume music"; group 7, set to 1
  // on entry, is not set again.
  sound.SetIngameAnimationMode(false);
  EXPECT_FALSE(sound.IsIngameAnimationMode());
  EXPECT_FLOAT_EQ(sound.GetGroupVolume(4), 1.0f);
  EXPECT_FLOAT_EQ(sound.GetGroupVolume(5), 1.0f);
  EXPECT_EQ(sound.GetRecordedCalls(),
            (std::vector<std::string>{"animation 1", "group 4 0.5 1000", "group 5 0.5 1000", "group 7 1 1000",
                                      "animation 0", "group 4 1 2500", "group 5 1 2500", "resume music"}));
}

// The record holds 4096 lines and drops the oldest: of 5000 calls the first 904, numbers 0 to 903,
// are gone.
TEST_F(SoundCallsTest, TheRecordKeepsTheNewestCalls) {
  for (LONG i = 0; i < 5000; ++i) sound.PlaySound(i, 0);
  ASSERT_EQ(sound.GetRecordedCalls().size(), 4096u);
  EXPECT_EQ(sound.GetRecordedCalls().front(), "play 904 0");
  EXPECT_EQ(sound.GetRecordedCalls().back(), "play 4999 0");
}

}  // namespace
