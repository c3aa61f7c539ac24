// The sound thread at real speed: the output renders on the null backend's
// own thread while the device's thread refills a looping voice. Waits are
// generous and end as soon as the sound has played, so a loaded machine
// passes as well.
#include <gtest/gtest.h>

#include <vector>

#include "core/errors/ResultCodes.h"
#include "platform/dsound/DSoundBackend.h"
#include "platform/win32/Win32Time.h"
#include "sound/device/SoundDevice.h"
#include "sound/device/Voice.h"
#include "sound/device/tests/SoundDeviceFixture.h"

namespace {

TEST(SoundThread, LoopingVoiceAtRealSpeedIsRefilledWithoutUnderruns) {
  XxxSetDSoundBackend(EXxxDSoundBackend::Null);
  XxxDSoundNullRestoreDefaults();
  XxxSetTickCountSource(nullptr);
  se::CSoundDevice device;
  se::SDeviceFormat format;
  format.dwSampleRate = 22050;
  format.bStereo = 0;
  ASSERT_EQ(device.Init(format, nullptr), XXX_OK);
  se::CVoice2D* voice = nullptr;
  ASSERT_EQ(device.Create2DVoice(se::SVoiceFormat(), &voice), XXX_OK);
  const std::vector<BYTE> image = sounddevtest::WaveImage(sounddevtest::Pattern(6615));
  se::CSampleData* sample = nullptr;
  ASSERT_EQ(device.CreateSample(image.data(), static_cast<DWORD>(image.size()), &sample), XXX_OK);
  se::SPlayParams params;
  params.bLoop = 1;
  ASSERT_EQ(voice->PlaySample(sample, params, 1.0f), XXX_OK);
  const DWORD firstFill = device.GetAverageFill();
  ASSERT_EQ(firstFill, voice->GetBufferBytes());

  ASSERT_EQ(XxxDSoundNullStartThread(device.GetDirectSound()), DS_OK);
  // One second of sound (plus a little), however long the machine takes.
  const DWORD start = GetTickCount();
  while (voice->GetPlayedBytes() < 46000 && GetTickCount() - start < 30000) Sleep(10);
  // The thread's refills follow the play cursor: at least one has happened
  // once the cursor has gone round the whole buffer.
  const DWORD refilled = device.GetAverageFill();
  EXPECT_EQ(XxxDSoundNullStopThread(device.GetDirectSound()), DS_OK);
  EXPECT_GE(voice->GetPlayedBytes(), 46000u);
  EXPECT_NE(refilled, firstFill);
  EXPECT_EQ(XxxDSoundUnderruns(device.GetDirectSound()), 0u);
  EXPECT_EQ(voice->GetState(), se::CVoice::STATE_STREAMED);
  EXPECT_TRUE(voice->IsPlaying());
  device.Shutdown();
  EXPECT_FALSE(device.HasThread());
}

}  // namespace
