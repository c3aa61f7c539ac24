// The sound thread at real speed: the output renders on the null backend's
// own thread while the device's thread refills a looping voice. Waits are
// generous and end as soon as the sound has played, so a loaded machine
// passes as well.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "platform/dsound/DSoundBackend.h"
#include "platform/win32/Win32Time.h"
#include "sound/device/SoundDevice.h"
#include "sound/device/Voice.h"
#include "sound/device/tests/SoundDeviceFixture.h"

namespace {

// The null backend with no failures on request, and the clock given (null:
// the real one).
void PrepareOutput(PFNXXXTICKSOURCE clock) {
  XxxSetDSoundBackend(EXxxDSoundBackend::Null);
  XxxDSoundNullRestoreDefaults();
  XxxSetTickCountSource(clock);
}

// 22,050 Hz 16-bit mono output.
DWORD InitMono(se::CSoundDevice& device) {
  se::SDeviceFormat format;
  format.dwSampleRate = 22050;
  format.bStereo = 0;
  return device.Init(format, nullptr);
}

TEST(SoundThread, LoopingVoiceAtRealSpeedIsRefilledWithoutUnderruns) {
  PrepareOutput(nullptr);
  se::CSoundDevice device;
  ASSERT_EQ(InitMono(device), XXX_OK);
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

std::atomic<DWORD> g_TestTick{5000};
DWORD TestTick() { return g_TestTick.load(); }

// The thread's own pass, made when the test clock moves: the refill is the
// exact one a pass makes, whenever the thread gets to it.
TEST(SoundThread, ThreadRunsItsPassWhenTheClockMoves) {
  PrepareOutput(&TestTick);
  {
    se::CSoundDevice device;
    ASSERT_EQ(InitMono(device), XXX_OK);
    se::CVoice2D* voice = nullptr;
    ASSERT_EQ(device.Create2DVoice(se::SVoiceFormat(), &voice), XXX_OK);
    const std::vector<BYTE> image = sounddevtest::WaveImage(sounddevtest::Pattern(6615));
    se::CSampleData* sample = nullptr;
    ASSERT_EQ(device.CreateSample(image.data(), static_cast<DWORD>(image.size()), &sample), XXX_OK);
    se::SPlayParams params;
    params.bLoop = 1;
    device.Lock();
    ASSERT_EQ(voice->PlaySample(sample, params, 1.0f), XXX_OK);
    ASSERT_EQ(voice->GetBuffer()->SetCurrentPosition(100), DS_OK);
    device.Unlock();
    g_TestTick += 50;
    // The wait ends when the pass is seen; the deadline is only there so
    // that a broken thread fails instead of hanging.
    for (int i = 0; i < 3000 && voice->GetWriteCursor() == 0; ++i) Sleep(10);
    EXPECT_EQ(voice->GetWriteCursor(), 96u);
    EXPECT_EQ(voice->GetPlayedBytes(), 100u);
    device.Shutdown();
    EXPECT_FALSE(device.HasThread());
  }
  XxxSetTickCountSource(nullptr);
}

// Voices added while the thread walks the list and refills them: the
// list's storage moves twice (past 32 and past 64 voices) while every voice
// added so far keeps streaming.
TEST(SoundThread, VoicesAddedWhileTheThreadRunsAreListedInOrder) {
  PrepareOutput(nullptr);
  se::CSoundDevice device;
  ASSERT_EQ(InitMono(device), XXX_OK);
  const std::vector<BYTE> image = sounddevtest::WaveImage(sounddevtest::Pattern(2205));
  se::CSampleData* sample = nullptr;
  ASSERT_EQ(device.CreateSample(image.data(), static_cast<DWORD>(image.size()), &sample), XXX_OK);
  ASSERT_EQ(XxxDSoundNullStartThread(device.GetDirectSound()), DS_OK);
  se::SVoiceFormat tenth;
  tenth.dwBufferDivisor = 10000;
  se::SPlayParams params;
  params.bLoop = 1;
  std::vector<se::CVoice2D*> voices;
  for (int i = 0; i < 70; ++i) {
    se::CVoice2D* voice = nullptr;
    ASSERT_EQ(device.Create2DVoice(tenth, &voice), XXX_OK);
    ASSERT_EQ(voice->PlaySample(sample, params, 1.0f), XXX_OK);
    voices.push_back(voice);
    Sleep(1);
  }
  EXPECT_EQ(XxxDSoundNullStopThread(device.GetDirectSound()), DS_OK);
  ASSERT_EQ(device.Get2DVoiceCount(), 70);
  for (int i = 0; i < 70; ++i) {
    EXPECT_EQ(static_cast<se::CVoice2D*>(device.GetVoices2D().GetAt(i)), voices[i]) << i;
    EXPECT_EQ(voices[i]->GetState(), se::CVoice::STATE_STREAMED) << i;
  }
  device.Shutdown();
}

// A voice is listed and taken off its list only under the device's lock:
// while another thread holds it (as the sound thread does for a pass),
// both wait. (The pause before the check can only make a missing lock go
// unnoticed, never fail a working one.)
TEST(SoundThread, ListChangesWaitForTheDeviceLock) {
  PrepareOutput(nullptr);
  se::CSoundDevice device;
  ASSERT_EQ(InitMono(device), XXX_OK);
  se::CVoice2D* first = nullptr;
  ASSERT_EQ(device.Create2DVoice(se::SVoiceFormat(), &first), XXX_OK);

  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    device.Lock();
    held = true;
    while (!release) Sleep(1);
    device.Unlock();
  });
  while (!held) Sleep(1);
  std::atomic<bool> done{false};
  se::CVoice2D* second = nullptr;
  std::thread adder([&] {
    device.Create2DVoice(se::SVoiceFormat(), &second);
    first->Release();
    done = true;
  });
  Sleep(100);
  EXPECT_FALSE(done.load());
  release = true;
  holder.join();
  adder.join();
  EXPECT_TRUE(done.load());
  ASSERT_EQ(device.Get2DVoiceCount(), 1);
  EXPECT_EQ(device.GetVoices2D().GetAt(0), second);
  device.Shutdown();
}

}  // namespace
