// What the interface does with a transmission of the triggers: the sound
// mix and its return.
#include <gtest/gtest.h>

#include "game/interface/GameTriggerView.h"
#include "platform/win32/Win32Time.h"
#include "sound/SoundInterface.h"
#include "triggers/TriggerTransmission.h"

namespace {

TEST(GameTriggerView, ATransmissionMixesTheSoundGroupsUntilItsEnd) {
  const LONG groups[] = {0, 3, 5, 7, 1};
  float before[5] = {};
  for (int i = 0; i < 5; ++i) {
    se::g_Interface.SetGroupVolume(groups[i], 0.5f, 0);
    before[i] = se::g_Interface.GetGroupVolume(groups[i]);
  }
  STriggerTransmissionShow show;
  show.iTotalMs = 4200;
  show.bLast = true;
  ShowGameTransmission(show);
  // A second one while the mode is on keeps the volumes it found first.
  ShowGameTransmission(show);
  const float mixed[5] = {0.75f, 0.75f, 0.75f, 1.0f, 0.5f};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(se::g_Interface.GetGroupVolume(groups[i]), mixed[i]) << groups[i];
  ASSERT_TRUE(GetGameTransmissionMix().bOn);
  // Not yet over: nothing changes; over: the volumes come back.
  const DWORD end = GetGameTransmissionMix().dwEndTick;
  StepGameTransmissionMix(end - 1);
  EXPECT_TRUE(GetGameTransmissionMix().bOn);
  StepGameTransmissionMix(end);
  EXPECT_FALSE(GetGameTransmissionMix().bOn);
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(se::g_Interface.GetGroupVolume(groups[i]), before[i]) << groups[i];
  for (LONG group : groups) se::g_Interface.SetGroupVolume(group, 1.0f, 0);
}

}  // namespace
