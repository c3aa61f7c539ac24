// What the sound device's tests share: a device on the null backend with
// the tick clock standing still (so the sound thread runs no pass of its
// own and each test runs the passes itself), sample sounds whose every
// sample is non-zero, and the null backend's rendering.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "platform/dsound/DSoundBackend.h"
#include "platform/win32/Win32Time.h"
#include "sound/device/SoundDevice.h"
#include "sound/device/Voice.h"
#include "tools/sound/SoundWriter.h"

namespace sounddevtest {

inline DWORD StandingTick() { return 123456u; }

// n samples of a pattern that is never 0 and never repeats within 6,000.
inline std::vector<short> Pattern(size_t n, int seed = 0) {
  std::vector<short> samples(n);
  for (size_t i = 0; i < n; ++i) {
    const int v = static_cast<int>((i * 7919 + static_cast<size_t>(seed) * 104729) % 24001) - 12000;
    samples[i] = static_cast<short>(v == 0 ? 1 : v);
  }
  return samples;
}

inline std::vector<BYTE> WaveImage(const std::vector<short>& samples, DWORD rate = 22050, WORD channels = 1) {
  return soundfiles::WriteWave(rate, channels, 16, samples);
}

class SoundDeviceTest : public ::testing::Test {
 protected:
  static constexpr DWORD kRate = 22050;

  void SetUp() override {
    XxxSetDSoundBackend(EXxxDSoundBackend::Null);
    XxxDSoundNullRestoreDefaults();
    XxxSetTickCountSource(&StandingTick);
  }
  void TearDown() override {
    m_Device.Shutdown();
    XxxDSoundNullRestoreDefaults();
    XxxSetTickCountSource(nullptr);
  }

  // 22,050 Hz, 16-bit output, mono unless asked, with the listener kind.
  DWORD InitDevice(DWORD listenerKind = se::SE_LISTENER_SOFTWARE, bool stereo = false) {
    se::SDeviceFormat format;
    format.dwSampleRate = kRate;
    format.nBitsPerSample = 16;
    format.bStereo = stereo ? 1 : 0;
    format.dwListenerKind = listenerKind;
    return m_Device.Init(format, nullptr);
  }

  se::CVoice2D* New2DVoice(DWORD rate = kRate, bool stereo = false) {
    se::SVoiceFormat format;
    format.dwSampleRate = rate;
    format.bStereo = stereo ? 1 : 0;
    se::CVoice2D* voice = nullptr;
    EXPECT_EQ(m_Device.Create2DVoice(format, &voice), XXX_OK);
    return voice;
  }

  se::CVoice3D* New3DVoice() {
    se::SVoiceFormat format;
    se::CVoice3D* voice = nullptr;
    EXPECT_EQ(m_Device.Create3DVoice(format, &voice), XXX_OK);
    return voice;
  }

  se::CSampleData* NewSample(const std::vector<BYTE>& image) {
    se::CSampleData* sample = nullptr;
    EXPECT_EQ(m_Device.CreateSample(image.data(), static_cast<DWORD>(image.size()), &sample), XXX_OK);
    return sample;
  }

  std::vector<SHORT> Render(DWORD frames) { return XxxDSoundNullRender(m_Device.GetDirectSound(), frames); }

  // Renders frames in blocks of block frames with one pass of the sound
  // thread after each block.
  std::vector<SHORT> RenderWithPasses(DWORD frames, DWORD block) {
    std::vector<SHORT> out;
    while (out.size() < frames) {
      const DWORD n = std::min<DWORD>(block, frames - static_cast<DWORD>(out.size()));
      std::vector<SHORT> part = Render(n);
      out.insert(out.end(), part.begin(), part.end());
      m_Device.UpdateVoices();
    }
    return out;
  }

  se::CSoundDevice m_Device;
};

}  // namespace sounddevtest
