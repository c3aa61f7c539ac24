// The sound device: start-up and its failures, the listener kinds, samples,
// the volume range, the fill average and shutdown.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/system/OsLayer.h"
#include "sound/device/tests/SoundDeviceFixture.h"

namespace {

using sounddevtest::Pattern;
using sounddevtest::SoundDeviceTest;
using sounddevtest::WaveImage;

// Runs CSoundDevice on the null output and checks its return codes and getters from Init to
// Shutdown. Most tests share the fixture's m_Device, started through InitDevice; those that need a
// fresh or altered device build a local one and call Init themselves. Output failures are
// requested from the backend before the call that should meet them, and the request lives in the
// backend, not in the device. Samples and voices belong to the device's lists, so Shutdown ends
// their life and every pointer a test still holds to them.
TEST_F(SoundDeviceTest, InitStartsTheThreadAndMakesTheSoftwareListener) {
  ASSERT_EQ(InitDevice(), XXX_OK);
  EXPECT_TRUE(m_Device.HasThread());
  EXPECT_NE(dynamic_cast<se::CSoftwareListener*>(m_Device.GetListener()), nullptr);
  EXPECT_TRUE(XxxIsThreadSafe());
  // Read back from the output object, so it shows the format that was really set there; GetFormat
  // below shows what the device remembers.
  const WAVEFORMATEX output = XxxDSoundOutputFormat(m_Device.GetDirectSound());
  EXPECT_EQ(output.nSamplesPerSec, 22050u);
  EXPECT_EQ(output.nChannels, 1);
  EXPECT_EQ(output.wBitsPerSample, 16);
  EXPECT_EQ(m_Device.GetFormat().dwSampleRate, 22050u);
  EXPECT_EQ(m_Device.GetFreeChannels(), 0u);
  EXPECT_EQ(m_Device.GetFree3DChannels(), 0u);
  m_Device.Shutdown();
  EXPECT_FALSE(m_Device.HasThread());
  EXPECT_EQ(m_Device.GetDirectSound(), nullptr);
  EXPECT_EQ(m_Device.GetListener(), nullptr);
}

// Kind 2 matches no listener, and the thread is already running when that is found. A failed Init
// can therefore leave a thread behind, and Shutdown has to be called after it just as after a good
// one.
TEST_F(SoundDeviceTest, UnknownListenerKindFailsAfterTheThreadStartedAndShutsDownCleanly) {
  EXPECT_EQ(InitDevice(2), XXX_E_OUTOFMEMORY);
  EXPECT_TRUE(m_Device.HasThread());
  EXPECT_EQ(m_Device.GetListener(), nullptr);
  // A non-null address that is never dereferenced. It lets the check below prove that
  // Create3DVoice wrote null on failure and did not merely leave the variable alone.
  se::CVoice3D* voice = reinterpret_cast<se::CVoice3D*>(&m_Device);
  EXPECT_EQ(m_Device.Create3DVoice(se::SVoiceFormat(), &voice), XXX_E_OUTOFMEMORY);
  EXPECT_EQ(voice, nullptr);
  EXPECT_EQ(m_Device.Get3DVoiceCount(), 0);
  m_Device.Shutdown();
  EXPECT_FALSE(m_Device.HasThread());
}

// Every case stops Init at an earlier point than the unknown listener kind does, so no thread may
// exist afterwards.
TEST_F(SoundDeviceTest, OutputFailuresGiveTheirCodesBeforeTheThreadStarts) {
  struct Case {
    const char* what;
    void (*arrange)();
    DWORD expected;
  } cases[] = {
      {"no output object", [] { XxxDSoundNullFailCreate(DSERR_NODRIVER); }, se::SE_E_NODEVICE},
      {"priority level refused", [] { XxxDSoundNullFailCooperativeLevel(DSERR_ALLOCATED); }, se::SE_E_NODEVICE},
      {"primary buffer refused", [] { XxxDSoundNullFailCreateBuffer(1, DSERR_OUTOFMEMORY); }, se::SE_E_BUFFER},
      {"primary format refused", [] { XxxDSoundNullFailSetFormat(DSERR_BADFORMAT); }, se::SE_E_BUFFER},
  };
  for (const Case& c : cases) {
    // A new device for each case, so no state of one failed Init reaches the next.
    se::CSoundDevice device;
    c.arrange();
    se::SDeviceFormat format;
    EXPECT_EQ(device.Init(format, nullptr), c.expected) << c.what;
    EXPECT_FALSE(device.HasThread()) << c.what;
    EXPECT_EQ(device.GetListener(), nullptr) << c.what;
    device.Shutdown();
    // Drops the requested failure before the next case arms its own. The checks above are EXPECTs,
    // which carry on after a mismatch, so this is reached for a failing case too.
    XxxDSoundNullRestoreDefaults();
  }
}

TEST_F(SoundDeviceTest, HardwareListenerPassesItsValuesToTheOutput) {
  ASSERT_EQ(InitDevice(se::SE_LISTENER_HARDWARE), XXX_OK);
  auto* listener = dynamic_cast<se::CHardwareListener*>(m_Device.GetListener());
  ASSERT_NE(listener, nullptr);
  IDirectSound3DListener* output = listener->GetInterface();
  ASSERT_NE(output, nullptr);
  // Start values the output would not report here, so a 0 read below must have been written by the
  // call.
  float x = -1, y = -1, z = -1, factor = -1;
  ASSERT_EQ(output->GetPosition(&x, &y, &z), DS_OK);
  ASSERT_EQ(output->GetDistanceFactor(&factor), DS_OK);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(z, 0.0f);
  EXPECT_EQ(factor, 1.0f);

  EXPECT_EQ(m_Device.SetListener(D3DVECTOR{1.0f, 2.0f, 3.0f}, 2.5f), XXX_OK);
  ASSERT_EQ(output->GetPosition(&x, &y, &z), DS_OK);
  ASSERT_EQ(output->GetDistanceFactor(&factor), DS_OK);
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(y, 2.0f);
  EXPECT_EQ(z, 3.0f);
  EXPECT_EQ(factor, 2.5f);
  EXPECT_EQ(m_Device.GetListenerPosition().y, 2.0f);
  EXPECT_EQ(m_Device.GetListenerDistanceFactor(), 2.5f);

  // The output refuses what is not finite or not above 0.
  EXPECT_EQ(m_Device.SetListenerPosition(D3DVECTOR{NAN, 0.0f, 0.0f}), se::SE_E_BUFFER);
  // The hardware listener refuses a factor of 0, while the device with a software listener accepts
  // it; callers can't rely on one answer for both kinds.
  EXPECT_EQ(m_Device.SetListenerDistanceFactor(0.0f), se::SE_E_BUFFER);
  // A refused position must leave the former one in force: x is still 1 from the SetListener call
  // above.
  ASSERT_EQ(output->GetPosition(&x, &y, &z), DS_OK);
  EXPECT_EQ(x, 1.0f);
}

TEST_F(SoundDeviceTest, HardwareListenerWithoutItsPrimaryBufferFails) {
  // The first buffer is the output format's primary, the second the
  // listener's.
  XxxDSoundNullFailCreateBuffer(2, DSERR_OUTOFMEMORY);
  // The thread starts before the listener is made, so this failure too leaves it running.
  EXPECT_EQ(InitDevice(se::SE_LISTENER_HARDWARE), se::SE_E_BUFFER);
  EXPECT_TRUE(m_Device.HasThread());
}

// The thread's priority is asked for, not demanded: a refusal leaves the
// device working.
class RefusedPriorityDevice : public se::CSoundDevice {
 public:
  // Set in the constructor because Init starts the thread and must find the value in place by
  // then.
  RefusedPriorityDevice() { m_nThreadPriority = 99; }
};

TEST_F(SoundDeviceTest, RefusedThreadPriorityKeepsTheSound) {
  RefusedPriorityDevice device;
  se::SDeviceFormat format;
  EXPECT_EQ(device.Init(format, nullptr), XXX_OK);
  EXPECT_TRUE(device.HasThread());
  device.Shutdown();
  EXPECT_FALSE(device.HasThread());
}

// Both voices play so quietly that their buffers sit at the bottom of the range. Each change of
// the range then shows up directly as the buffer's volume, without another PlaySample.
TEST_F(SoundDeviceTest, VolumeRangeIsClampedAndEveryVoiceAppliesItAgain) {
  ASSERT_EQ(InitDevice(), XXX_OK);
  se::CVoice2D* voice2D = New2DVoice();
  se::CVoice3D* voice3D = New3DVoice();
  ASSERT_NE(voice2D, nullptr);
  ASSERT_NE(voice3D, nullptr);
  EXPECT_EQ(m_Device.GetVolumeRange(), -2000.0f);
  se::CSampleData* sample = NewSample(WaveImage(Pattern(2205)));
  se::SPlayParams quiet;
  quiet.fVolume = 0.005f;  // below the audible gain: the range itself
  ASSERT_EQ(voice2D->PlaySample(sample, quiet, 1.0f), XXX_OK);
  ASSERT_EQ(voice3D->PlaySample(sample, quiet, 1.0f), XXX_OK);

  // Decibels go in and hundredths of a decibel are stored, held between -10000 and 0. So -35.5
  // becomes -3550, -150 would be -15000 and ends at -10000, and 5 would be 500 and ends at 0.
  struct Case {
    float decibels;
    float stored;
  } cases[] = {{-150.0f, -10000.0f}, {5.0f, 0.0f}, {-20.0f, -2000.0f}, {-100.0f, -10000.0f}, {-100.01f, -10000.0f},
               {0.0f, 0.0f},         {-35.5f, -3550.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(m_Device.SetVolumeRange(c.decibels), XXX_OK);
    EXPECT_EQ(m_Device.GetVolumeRange(), c.stored) << c.decibels;
    // 1 lies above the highest buffer volume, 0, so a value that was never written can't pass.
    LONG volume2D = 1, volume3D = 1;
    ASSERT_EQ(voice2D->GetBuffer()->GetVolume(&volume2D), DS_OK);
    ASSERT_EQ(voice3D->GetBuffer()->GetVolume(&volume3D), DS_OK);
    EXPECT_EQ(volume2D, static_cast<LONG>(c.stored)) << c.decibels;
    EXPECT_EQ(volume3D, static_cast<LONG>(c.stored)) << c.decibels;
  }
}

// Counts what CreateSample asks of each sample kind.
class CountingDevice : public se::CSoundDevice {
 public:
  int m_nWave = 0;
  int m_nOgg = 0;

 protected:
  // Counts and then lets the base class make the sample, so CreateSample behaves as it does on a
  // plain device.
  se::CSampleData* NewWaveSample() override {
    ++m_nWave;
    return se::CSoundDevice::NewWaveSample();
  }
  se::CSampleData* NewOggSample() override {
    ++m_nOgg;
    return se::CSoundDevice::NewOggSample();
  }
};

TEST_F(SoundDeviceTest, CreateSampleTriesWaveFirstAndOggOnlyWhenWaveRefuses) {
  CountingDevice device;
  se::SDeviceFormat format;
  ASSERT_EQ(device.Init(format, nullptr), XXX_OK);

  const std::vector<BYTE> wave = WaveImage(Pattern(1000));
  se::CSampleData* sample = nullptr;
  ASSERT_EQ(device.CreateSample(wave.data(), static_cast<DWORD>(wave.size()), &sample), XXX_OK);
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->GetKind(), se::CSampleData::KIND_WAVE);
  EXPECT_EQ(device.m_nWave, 1);
  EXPECT_EQ(device.m_nOgg, 0);
  EXPECT_EQ(device.GetSampleCount(), 1);
  // The new sample is owned by the device's list; the caller gets a pointer to it, not the duty to
  // delete it.
  EXPECT_EQ(sample->GetOwner(), &device.GetSamples());

  std::vector<BYTE> ogg;
  ASSERT_TRUE(soundfiles::WriteOggVorbis(22050, 1, Pattern(4410), 0.0f, &ogg));
  ASSERT_EQ(device.CreateSample(ogg.data(), static_cast<DWORD>(ogg.size()), &sample), XXX_OK);
  EXPECT_EQ(sample->GetKind(), se::CSampleData::KIND_OGG);
  // The Ogg image was offered to a wave sample first, hence the second wave attempt; the refused
  // wave sample is not listed.
  EXPECT_EQ(device.m_nWave, 2);
  EXPECT_EQ(device.m_nOgg, 1);
  EXPECT_EQ(device.GetSampleCount(), 2);
  device.Shutdown();
}

TEST_F(SoundDeviceTest, CreateSampleRefusesWhatNoKindTakesAndListsNothing) {
  ASSERT_EQ(InitDevice(), XXX_OK);
  std::vector<BYTE> noise(3000);
  // Fixed arithmetic instead of a random source, so each run sees the same bytes: 0 for i = 0, 187
  // for i = 1.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<BYTE>((i * 2654435761u) >> 13);
  std::vector<BYTE> cut = WaveImage(Pattern(100));
  cut.resize(30);  // the header without its data
  const std::vector<std::vector<BYTE>> images = {noise, cut, {}};
  for (const std::vector<BYTE>& image : images) {
    // On failure CreateSample leaves the caller's pointer as it was, unlike the voice creators,
    // which set it to null.
    se::CSampleData* sentinel = reinterpret_cast<se::CSampleData*>(&m_Device);
    se::CSampleData* sample = sentinel;
    EXPECT_EQ(m_Device.CreateSample(image.data(), static_cast<DWORD>(image.size()), &sample), se::SE_E_NOSAMPLE);
    EXPECT_EQ(sample, sentinel);
  }
  EXPECT_EQ(m_Device.GetSampleCount(), 0);
}

// The first fill is taken whole, later ones give (average + fill) / 2 rounded down: (100 + 51) / 2
// is 75, then (75 + 10) / 2 is 42. In the last step 21 + 0xFFFFFFFF needs 33 bits; a sum wrapped
// to 32 bits would give 10 instead of 0x8000000A.
TEST_F(SoundDeviceTest, AverageFillTakesTheFirstAndThenHalvesTheSum) {
  ASSERT_EQ(InitDevice(), XXX_OK);
  struct Step {
    DWORD fill;
    DWORD average;
  } steps[] = {{100, 100}, {51, 75}, {10, 42}, {0, 21}, {0xFFFFFFFFu, 0x8000000Au}};
  for (const Step& s : steps) {
    m_Device.NoteFill(s.fill);
    EXPECT_EQ(m_Device.GetAverageFill(), s.average) << s.fill;
  }
}

TEST_F(SoundDeviceTest, MembersPastThirtyTwoGrowTheListInOrder) {
  ASSERT_EQ(InitDevice(), XXX_OK);
  const std::vector<BYTE> image = WaveImage(Pattern(16));
  std::vector<se::CSampleData*> samples;
  for (int i = 0; i < 33; ++i) {
    samples.push_back(NewSample(image));
    // Checked after the 32nd sample: a list that is exactly full must not have grown yet. The 33rd
    // doubles it.
    if (i == 31) { EXPECT_EQ(m_Device.GetSamples().GetCapacity(), 32); }
  }
  EXPECT_EQ(m_Device.GetSamples().GetCapacity(), 64);
  ASSERT_EQ(m_Device.GetSampleCount(), 33);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(m_Device.GetSamples().GetAt(i), samples[i]) << i;
}

TEST_F(SoundDeviceTest, ShutdownDestroysMembersThatOthersStillHold) {
  ASSERT_EQ(InitDevice(), XXX_OK);
  se::CSampleData* sample = NewSample(WaveImage(Pattern(500)));
  // Extra references do not keep a member alive past Shutdown, so neither sample nor voice may be
  // touched after it.
  sample->AddRef();
  sample->AddRef();
  se::CVoice2D* voice = New2DVoice();
  voice->AddRef();
  // Playing at Shutdown, so the voice still has a reader on the sample when both are destroyed.
  ASSERT_EQ(voice->PlaySample(sample, se::SPlayParams(), 1.0f), XXX_OK);
  m_Device.Shutdown();
  // The leak check of the test run sees anything left behind.
  EXPECT_EQ(m_Device.GetSampleCount(), 0);
  EXPECT_EQ(m_Device.Get2DVoiceCount(), 0);
  EXPECT_EQ(m_Device.GetSamples().GetCapacity(), 0);
  // Repeating Shutdown on a device that is already down must find nothing left to do.
  m_Device.Shutdown();
}

TEST_F(SoundDeviceTest, VoiceFailuresLeaveNothingListed) {
  ASSERT_EQ(InitDevice(), XXX_OK);
  // Armed after InitDevice, so the first buffer counted from here is the voice's own and not the
  // primary.
  XxxDSoundNullFailCreateBuffer(1, DSERR_OUTOFMEMORY);
  se::CVoice2D* voice2D = reinterpret_cast<se::CVoice2D*>(&m_Device);
  EXPECT_EQ(m_Device.Create2DVoice(se::SVoiceFormat(), &voice2D), se::SE_E_BUFFER);
  EXPECT_EQ(voice2D, nullptr);
  se::SVoiceFormat noDivisor;
  // The buffer size is obtained by dividing by this value, so 0 has to come back as an error code.
  noDivisor.dwBufferDivisor = 0;
  se::CVoice3D* voice3D = nullptr;
  EXPECT_EQ(m_Device.Create3DVoice(noDivisor, &voice3D), se::SE_E_BUFFER);
  EXPECT_EQ(voice3D, nullptr);
  se::SVoiceFormat badBits;
  badBits.wBitsPerSample = 12;
  EXPECT_EQ(m_Device.Create2DVoice(badBits, &voice2D), se::SE_E_BUFFER);
  EXPECT_EQ(m_Device.Get2DVoiceCount(), 0);
  EXPECT_EQ(m_Device.Get3DVoiceCount(), 0);
}

}  // namespace
