// 3-D voices: the software kind's distance gain and pan, the listener's
// changes reaching every voice, and the hardware kind handing its position
// to the output's 3-D buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sound/device/tests/SoundDeviceFixture.h"

namespace {

using sounddevtest::Pattern;
using sounddevtest::WaveImage;

class Voice3DTest : public sounddevtest::SoundDeviceTest {
 protected:
  // A playing software voice (looping, so it plays until stopped).
  se::CSoftwareVoice3D* PlayingSoftwareVoice(float minimum, float maximum, bool mute) {
    auto* voice = dynamic_cast<se::CSoftwareVoice3D*>(New3DVoice());
    EXPECT_NE(voice, nullptr);
    if (voice == nullptr) return nullptr;
    se::SPlayParams params;
    params.bLoop = 1;
    params.fMinDistance = minimum;
    params.fMaxDistance = maximum;
    params.bMuteAtMaxDistance = mute ? 1 : 0;
    EXPECT_EQ(voice->PlaySample(Sample(), params, 1.0f), XXX_OK);
    return voice;
  }

  se::CSampleData* Sample() {
    if (m_pSample == nullptr) m_pSample = NewSample(WaveImage(Pattern(4410)));
    return m_pSample;
  }

  static LONG BufferVolume(se::CVoice* voice) {
    LONG volume = 1;
    EXPECT_EQ(voice->GetBuffer()->GetVolume(&volume), DS_OK);
    return volume;
  }
  static LONG BufferPan(se::CVoice* voice) {
    LONG pan = 1;
    EXPECT_EQ(voice->GetBuffer()->GetPan(&pan), DS_OK);
    return pan;
  }

  se::CSampleData* m_pSample = nullptr;
};

TEST_F(Voice3DTest, SoftwareDistanceGain) {
  ASSERT_EQ(InitDevice(), XXX_OK);
  struct Case {
    float x;
    float minimum, maximum;
    bool mute;
    float gain;
    bool stops;
  } cases[] = {
      {5.0f, 10.0f, 20.0f, false, 1.0f, false},   // inside the minimum
      {40.0f, 10.0f, 20.0f, false, 0.5f, false},  // beyond the maximum: minimum / maximum
      {40.0f, 10.0f, 20.0f, true, 1.0f, true},    // muted there
      {16.0f, 8.0f, 64.0f, false, 0.5f, false},   // between: minimum / distance
      {16.0f, 8.0f, 16.0f, true, 1.0f, true},     // at the maximum itself
      {16.0f, 16.0f, 64.0f, true, 1.0f, false},   // at the minimum itself
  };
  for (const Case& c : cases) {
    se::CSoftwareVoice3D* voice = PlayingSoftwareVoice(c.minimum, c.maximum, c.mute);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->SetPosition(D3DVECTOR{c.x, 0.0f, 0.0f}), XXX_OK);
    if (c.stops) {
      EXPECT_EQ(voice->GetState(), se::CVoice::STATE_IDLE) << c.x;
      EXPECT_FALSE(voice->IsPlaying()) << c.x;
      EXPECT_TRUE(voice->IsBeyondMaxDistance()) << c.x;
    } else {
      EXPECT_EQ(voice->GetState(), se::CVoice::STATE_STREAMED) << c.x;
      EXPECT_EQ(voice->GetGain(), c.gain) << c.x;
      EXPECT_EQ(BufferVolume(voice), c.gain == 1.0f ? 0 : -301) << c.x;
      EXPECT_FALSE(voice->IsBeyondMaxDistance()) << c.x;
    }
  }
}

TEST_F(Voice3DTest, SoftwarePanFollowsTheSide) {
  ASSERT_EQ(InitDevice(), XXX_OK);
  struct Case {
    D3DVECTOR position;
    LONG pan;
    float recorded;
  } cases[] = {
      {{1024.0f, 0.0f, 0.0f}, 10000, 1.0f},   // far right
      {{-1024.0f, 0.0f, 0.0f}, -9980, 0.0f},  // far left stops short of the end
      {{1000.0f, 0.0f, 0.0f}, 10000, -1.0f},  // a rough distance above 1000: above 0.99 all the same
      {{0.0f, 0.0f, 50.0f}, 0, 0.5f},         // straight ahead
      {{0.0f, 0.0f, 0.0f}, 0, 0.5f},          // at the listener
      {{3.0f, 0.0f, 4.0f}, 3981, -1.0f},      // to the front right, 5.125 away
  };
  for (const Case& c : cases) {
    se::CSoftwareVoice3D* voice = PlayingSoftwareVoice(1.0f, 10000.0f, false);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->SetPosition(c.position), XXX_OK);
    EXPECT_EQ(BufferPan(voice), c.pan) << c.position.x;
    if (c.recorded >= 0.0f) { EXPECT_NEAR(voice->GetPan(), c.recorded, 1e-6f) << c.position.x; }
  }
}

TEST_F(Voice3DTest, RoughDistanceIsScaledByTheListenersFactor) {
  ASSERT_EQ(InitDevice(), XXX_OK);
  se::CSoftwareVoice3D* voice = PlayingSoftwareVoice(8.0f, 64.0f, true);
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(voice->SetPosition(D3DVECTOR{0.0f, 16.0f, 0.0f}), XXX_OK);
  EXPECT_EQ(voice->GetListenerDistance(), 16.0f);
  // The rough root of 2 is 1.5: 0x3F800000 + (0x00800000 >> 1).
  EXPECT_EQ(m_Device.SetListener(D3DVECTOR{1.0f, 16.0f, 1.0f}, 2.0f), XXX_OK);
  EXPECT_EQ(voice->GetListenerDistance(), 3.0f);
  // Scaled distances against scaled limits: the same gain as unscaled.
  EXPECT_EQ(voice->GetGain(), 1.0f);
  EXPECT_EQ(m_Device.SetListenerDistanceFactor(0.0f), XXX_OK);
  EXPECT_EQ(voice->GetListenerDistance(), 0.0f);
  EXPECT_EQ(BufferPan(voice), 0);
  EXPECT_TRUE(voice->IsPlaying());
}

TEST_F(Voice3DTest, ListenerMovesReachEveryVoiceInTurn) {
  ASSERT_EQ(InitDevice(), XXX_OK);
  se::CSoftwareVoice3D* near = PlayingSoftwareVoice(8.0f, 64.0f, false);
  se::CSoftwareVoice3D* far = PlayingSoftwareVoice(8.0f, 64.0f, true);
  ASSERT_NE(near, nullptr);
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(near->SetPosition(D3DVECTOR{16.0f, 0.0f, 0.0f}), XXX_OK);
  EXPECT_EQ(far->SetPosition(D3DVECTOR{-16.0f, 0.0f, 0.0f}), XXX_OK);
  EXPECT_EQ(near->GetGain(), 0.5f);
  EXPECT_EQ(far->GetGain(), 0.5f);
  EXPECT_EQ(m_Device.SetListenerPosition(D3DVECTOR{16.0f, 0.0f, 0.0f}), XXX_OK);
  EXPECT_EQ(near->GetGain(), 1.0f);
  EXPECT_EQ(BufferPan(near), 0);
  EXPECT_EQ(far->GetGain(), 0.25f);  // 32 away
  EXPECT_EQ(BufferPan(far), -9980);
  EXPECT_EQ(m_Device.SetListenerPosition(D3DVECTOR{80.0f, 0.0f, 0.0f}), XXX_OK);
  EXPECT_EQ(far->GetState(), se::CVoice::STATE_IDLE);
  EXPECT_EQ(near->GetState(), se::CVoice::STATE_STREAMED);
  // An idle voice is left alone by the next commit.
  EXPECT_EQ(m_Device.SetListenerPosition(D3DVECTOR{-16.0f, 0.0f, 0.0f}), XXX_OK);
  EXPECT_EQ(far->GetGain(), 0.25f);
  EXPECT_TRUE(far->IsBeyondMaxDistance());
}

TEST_F(Voice3DTest, SoftwarePanIsHeardOnOneSide) {
  ASSERT_EQ(InitDevice(se::SE_LISTENER_SOFTWARE, true), XXX_OK);
  se::CSoftwareVoice3D* voice = PlayingSoftwareVoice(2000.0f, 10000.0f, false);
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(voice->SetPosition(D3DVECTOR{1024.0f, 0.0f, 0.0f}), XXX_OK);
  const std::vector<SHORT> out = Render(2000);
  ASSERT_EQ(out.size(), 4000u);
  const std::vector<short> pcm = Pattern(4410);
  for (size_t i = 0; i < 2000; ++i) {
    ASSERT_EQ(out[2 * i], 0) << i;
    ASSERT_EQ(out[2 * i + 1], pcm[i]) << i;
  }
}

TEST_F(Voice3DTest, HardwareVoiceHandsItsPositionToTheOutput) {
  ASSERT_EQ(InitDevice(se::SE_LISTENER_HARDWARE, true), XXX_OK);
  auto* voice = dynamic_cast<se::CHardwareVoice3D*>(New3DVoice());
  ASSERT_NE(voice, nullptr);
  ASSERT_NE(voice->Get3DBuffer(), nullptr);
  EXPECT_EQ(voice->GetChannels(), 1u);
  EXPECT_EQ(voice->GetBufferBytes(), 44100u);
  se::SPlayParams params;
  params.bLoop = 1;
  ASSERT_EQ(voice->PlaySample(Sample(), params, 1.0f), XXX_OK);
  EXPECT_EQ(voice->SetPosition(D3DVECTOR{3.0f, 4.0f, 5.0f}), XXX_OK);
  float x = 0, y = 0, z = 0;
  ASSERT_EQ(voice->Get3DBuffer()->GetPosition(&x, &y, &z), DS_OK);
  EXPECT_EQ(x, 3.0f);
  EXPECT_EQ(y, 4.0f);
  EXPECT_EQ(z, 5.0f);
  EXPECT_EQ(voice->GetPosition().z, 5.0f);
  // The gain and pan are the output's business.
  EXPECT_EQ(voice->Apply3D(), XXX_OK);
  EXPECT_EQ(voice->GetGain(), 1.0f);
  EXPECT_EQ(BufferVolume(voice), 0);
  EXPECT_EQ(voice->SetPosition(D3DVECTOR{NAN, 0.0f, 0.0f}), se::SE_E_BUFFER);

  // Straight to the right (within the output's minimum distance): only the
  // right channel hears it.
  EXPECT_EQ(voice->SetPosition(D3DVECTOR{0.5f, 0.0f, 0.0f}), XXX_OK);
  const std::vector<SHORT> out = Render(2205);
  ASSERT_EQ(out.size(), 4410u);
  const std::vector<short> pcm = Pattern(4410);
  for (size_t i = 0; i < 2205; ++i) {
    ASSERT_EQ(out[2 * i], 0) << i;
    ASSERT_EQ(out[2 * i + 1], pcm[i]) << i;
  }
  // A tenth of a second of mono 16-bit sound.
  EXPECT_EQ(voice->GetPlayedBytes(), 4410u);
  EXPECT_DOUBLE_EQ(voice->GetPlayTime(), 100000.0);
}

TEST_F(Voice3DTest, IdleVoiceCountsAsBeyondReach) {
  ASSERT_EQ(InitDevice(), XXX_OK);
  se::CVoice3D* voice = New3DVoice();
  ASSERT_NE(voice, nullptr);
  EXPECT_TRUE(voice->IsBeyondMaxDistance());
  EXPECT_EQ(voice->GetChannels(), 1u);
  // Apply3D leaves a voice that does not play as it is.
  EXPECT_EQ(voice->SetPosition(D3DVECTOR{500.0f, 0.0f, 0.0f}), XXX_OK);
  EXPECT_EQ(BufferPan(voice), 0);
  EXPECT_EQ(voice->GetGain(), 1.0f);
}

}  // namespace
