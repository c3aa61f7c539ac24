#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/dsound/DSoundMixer.h"
#include "platform/tests/DSoundTestDevice.h"

namespace {

class DSoundMixerTest : public CDSoundTestDevice {};

// Left and right of a stereo rendering, frame by frame.
std::vector<SHORT> MixerChannel(const std::vector<SHORT>& stereo, int channel) {
  std::vector<SHORT> values;
  for (size_t i = channel; i < stereo.size(); i += 2) values.push_back(stereo[i]);
  return values;
}

// Interleaves the same value list into both channels.
std::vector<SHORT> MixerBoth(const std::vector<SHORT>& left, const std::vector<SHORT>& right) {
  std::vector<SHORT> stereo;
  for (size_t i = 0; i < left.size(); ++i) {
    stereo.push_back(left[i]);
    stereo.push_back(right[i]);
  }
  return stereo;
}

const std::vector<SHORT> kMixerLeft = {10000, -10000, 32767, -32768, 1, -1, 12345, 0};
const std::vector<SHORT> kMixerRight = {-10000, 10000, -32768, 32767, -1, 1, 0, 12345};

TEST(DSoundMixerLawTest, GainFromAttenuationIsRoundedFixedPoint) {
  struct SCase {
    LONG attenuation;
    double factor;
    LONG gain;
  };
  const SCase cases[] = {
      {0, 1.0, 65536},  {600, 1.0, 32846},   {2000, 1.0, 6554}, {9999, 1.0, 1}, {10000, 1.0, 0},
      {0, 0.5, 32768},  {0, 1.0 / 3, 21845}, {0, 0.0, 0},       {20000, 1.0, 0},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(XxxDSoundGainQ16(c.attenuation, c.factor), c.gain) << c.attenuation << " " << c.factor;
  }
}

TEST(DSoundMixerLawTest, InterpolationAndScaleRoundTowardsMinusInfinity) {
  EXPECT_EQ(XxxDSoundInterpolate(1000, 2001, 32768), 1500);
  EXPECT_EQ(XxxDSoundInterpolate(2001, -3000, 32768), -500);
  EXPECT_EQ(XxxDSoundInterpolate(-32768, 32767, 65535), 32766);
  EXPECT_EQ(XxxDSoundScale(32767, 65536), 32767);
  EXPECT_EQ(XxxDSoundScale(-32768, 65536), -32768);
  EXPECT_EQ(XxxDSoundScale(-1, 32768), 0);
  EXPECT_EQ(XxxDSoundStep(22050, 44100), 32768u);
  EXPECT_EQ(XxxDSoundStep(44100, 44100), 65536u);
  EXPECT_EQ(XxxDSoundStep(100, 192000), 34u);
}

TEST(DSoundMixerLawTest, WriteLeadIsTenMillisecondsBelowTheBufferSize) {
  EXPECT_EQ(XxxDSoundWriteLead(44100, 4, 176400), 1764u);
  EXPECT_EQ(XxxDSoundWriteLead(22050, 2, 44100), 440u);
  EXPECT_EQ(XxxDSoundWriteLead(44100, 4, 8), 4u);   // two frames: one of lead
  EXPECT_EQ(XxxDSoundWriteLead(44100, 4, 4), 0u);   // one frame: none
  EXPECT_EQ(XxxDSoundWriteLead(100, 1, 100), 1u);   // at least one frame
}

// The buffer at full volume and centre pan renders its own samples.
TEST_F(DSoundMixerTest, FullVolumeRendersTheSamplesExactly) {
  const std::vector<SHORT> samples = MixerBoth(kMixerLeft, kMixerRight);
  IDirectSoundBuffer* buffer = MakeFilled(kDSoundTestFlags2D, 44100, 2, samples);
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(Render(8), samples);
  // And again after wrapping.
  EXPECT_EQ(Render(8), samples);
}

TEST_F(DSoundMixerTest, VolumeAndPanTable) {
  struct SCase {
    LONG volume;
    LONG pan;
    std::vector<SHORT> left;
    std::vector<SHORT> right;
  };
  const std::vector<SHORT> silence(8, 0);
  const SCase cases[] = {
      // 10^(-0.3) as 32846 / 65536.
      {-600, 0, {5012, -5012, 16422, -16423, 1, -1, 6187, 0}, {-5012, 5012, -16423, 16422, -1, 1, 0, 6187}},
      // Hard left: the right channel is silent, the left as it is.
      {0, -10000, kMixerLeft, silence},
      {0, 10000, silence, kMixerRight},
      // Pan 2000: the left 20 dB lower (6554 / 65536).
      {0, 2000, {1000, -1000, 3277, -3277, 0, 0, 1235, 0}, kMixerRight},
      {-10000, 0, silence, silence},
  };
  for (const SCase& c : cases) {
    IDirectSoundBuffer* buffer = MakeFilled(kDSoundTestFlags2D, 44100, 2, MixerBoth(kMixerLeft, kMixerRight));
    ASSERT_EQ(buffer->SetVolume(c.volume), DS_OK);
    ASSERT_EQ(buffer->SetPan(c.pan), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    const std::vector<SHORT> out = Render(8);
    EXPECT_EQ(MixerChannel(out, 0), c.left) << c.volume << " " << c.pan;
    EXPECT_EQ(MixerChannel(out, 1), c.right) << c.volume << " " << c.pan;
    ASSERT_EQ(buffer->Stop(), DS_OK);
  }
}

TEST_F(DSoundMixerTest, TwoFullScaleBuffersClamp) {
  const std::vector<SHORT> samples = {30000, -30000, 32767, -32768, 20000, -20000};
  MakeFilled(kDSoundTestFlags2D, 44100, 2, samples)->Play(0, 0, 0);
  MakeFilled(kDSoundTestFlags2D, 44100, 2, samples)->Play(0, 0, 0);
  EXPECT_EQ(Render(3), (std::vector<SHORT>{32767, -32768, 32767, -32768, 32767, -32768}));
}

// 22,050 Hz mono into 44,100 Hz stereo: every other output frame lies half
// way between two frames; a one-shot buffer interpolates its last frame
// towards itself and then stops.
TEST_F(DSoundMixerTest, HalfRateMonoInterpolatesIntoBothChannels) {
  IDirectSoundBuffer* buffer = MakeFilled(kDSoundTestFlags2D, 22050, 1, {1000, 2001, -3000, 7});
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  const std::vector<SHORT> out = Render(10);
  const std::vector<SHORT> expected = {1000, 1500, 2001, -500, -3000, -1497, 7, 7, 0, 0};
  EXPECT_EQ(MixerChannel(out, 0), expected);
  EXPECT_EQ(MixerChannel(out, 1), expected);
  EXPECT_EQ(Status(buffer), 0u);
}

// A looping buffer interpolates its last frame towards its first.
TEST_F(DSoundMixerTest, LoopingBufferInterpolatesAcrossTheWrap) {
  IDirectSoundBuffer* buffer = MakeFilled(kDSoundTestFlags2D, 22050, 1, {1000, 3000});
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(MixerChannel(Render(6), 0), (std::vector<SHORT>{1000, 2000, 3000, 2000, 1000, 2000}));
}

TEST_F(DSoundMixerTest, EightBitSamplesAreCentredOn128) {
  IDirectSoundBuffer* buffer = Make(kDSoundTestFlags2D, 44100, 1, 8, 5);
  const BYTE bytes[] = {128, 0, 255, 200, 127};
  Fill(buffer, 0, bytes, sizeof(bytes));
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  EXPECT_EQ(MixerChannel(Render(5), 0), (std::vector<SHORT>{0, -32768, 32512, 18432, -256}));
}

// A new 8-bit buffer holds silence (128), not full negative samples.
TEST_F(DSoundMixerTest, NewEightBitBufferIsSilent) {
  IDirectSoundBuffer* buffer = Make(kDSoundTestFlags2D, 44100, 2, 8, 64);
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(Render(32), std::vector<SHORT>(64, 0));
}

TEST_F(DSoundMixerTest, MonoOutputAveragesStereoAndIgnoresPan) {
  ASSERT_EQ(SetOutput(44100, 1), DS_OK);
  IDirectSoundBuffer* buffer = MakeFilled(kDSoundTestFlags2D, 44100, 2, {1000, 3001, -1000, -2001, 32767, 32767});
  ASSERT_EQ(buffer->SetPan(-10000), DS_OK);
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  EXPECT_EQ(Render(3), (std::vector<SHORT>{2000, -1501, 32767}));
}

// Nothing playing renders silence; a stopped buffer is not heard.
TEST_F(DSoundMixerTest, StoppedBuffersAreNotHeard) {
  MakeFilled(kDSoundTestFlags2D, 44100, 2, {5, 5, 5, 5});
  EXPECT_EQ(Render(4), std::vector<SHORT>(8, 0));
}

// ---------------------------------------------------------------------------
// 3-D.

class DSound3DTest : public CDSoundTestDevice {
 protected:
  void SetUp() override {
    CDSoundTestDevice::SetUp();
    DSBUFFERDESC desc = DSoundTestDesc(DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, nullptr);
    ASSERT_EQ(m_pDS->CreateSoundBuffer(&desc, &m_pPrimary, nullptr), DS_OK);
    ASSERT_EQ(m_pPrimary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&m_pListener)), DS_OK);
    m_pSource = MakeFilled(kDSoundTestFlags3D, 44100, 1, {10000, -10000, 12345, 32767});
    ASSERT_NE(m_pSource, nullptr);
    ASSERT_EQ(m_pSource->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&m_p3D)), DS_OK);
    ASSERT_EQ(m_pSource->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  }
  void TearDown() override {
    if (m_p3D != nullptr) m_p3D->Release();
    if (m_pListener != nullptr) m_pListener->Release();
    if (m_pPrimary != nullptr) m_pPrimary->Release();
    CDSoundTestDevice::TearDown();
  }
  // The four samples scaled by a gain on each side.
  static std::vector<SHORT> Scaled(LONG left, LONG right) {
    std::vector<SHORT> out;
    for (SHORT s : {10000, -10000, 12345, 32767}) {
      out.push_back(static_cast<SHORT>(XxxDSoundScale(s, left)));
      out.push_back(static_cast<SHORT>(XxxDSoundScale(s, right)));
    }
    return out;
  }

  IDirectSoundBuffer* m_pPrimary = nullptr;
  IDirectSound3DListener* m_pListener = nullptr;
  IDirectSoundBuffer* m_pSource = nullptr;
  IDirectSound3DBuffer* m_p3D = nullptr;
};

TEST_F(DSound3DTest, GainByDistanceAndSide) {
  struct SCase {
    float x, y, z;
    LONG left, right;
  };
  const SCase cases[] = {
      {0, 0, 0, 65536, 65536},      // at the listener: full gain
      {0, 0, 1, 65536, 65536},      // at the minimum distance
      {0, 0, 2, 32768, 32768},      // twice the minimum distance: half
      {0, 0, -4, 16384, 16384},     // behind, four times: a quarter
      {0, 2, 0, 32768, 32768},      // above: no side
      {3, 0, 0, 0, 21845},          // straight right: the left hears nothing
      {-3, 0, 0, 21845, 0},         // straight left
  };
  for (const SCase& c : cases) {
    ASSERT_EQ(m_p3D->SetPosition(c.x, c.y, c.z, DS3D_IMMEDIATE), DS_OK);
    EXPECT_EQ(Render(4), Scaled(c.left, c.right)) << c.x << " " << c.y << " " << c.z;
  }
}

TEST_F(DSound3DTest, SourceToTheRightIsQuieterOnTheLeft) {
  ASSERT_EQ(m_pListener->SetOrientation(0, 0, 1, 0, 1, 0, DS3D_IMMEDIATE), DS_OK);
  ASSERT_EQ(m_p3D->SetPosition(1, 0, 1, DS3D_IMMEDIATE), DS_OK);
  const std::vector<SHORT> out = Render(4);
  for (size_t i = 0; i < out.size(); i += 2) {
    EXPECT_LT(std::abs(out[i]), std::abs(out[i + 1])) << i;
    EXPECT_NE(out[i], 0) << i;
  }
}

// The listener's orientation decides which side is right: facing +x with
// +y up, a source at +z is on the left.
TEST_F(DSound3DTest, ListenerOrientationTurnsTheSides) {
  ASSERT_EQ(m_pListener->SetOrientation(1, 0, 0, 0, 1, 0, DS3D_IMMEDIATE), DS_OK);
  ASSERT_EQ(m_p3D->SetPosition(0, 0, 3, DS3D_IMMEDIATE), DS_OK);
  EXPECT_EQ(Render(4), Scaled(21845, 0));
}

TEST_F(DSound3DTest, ListenerPositionAndRolloff) {
  ASSERT_EQ(m_p3D->SetPosition(0, 0, 2, DS3D_IMMEDIATE), DS_OK);
  ASSERT_EQ(m_pListener->SetRolloffFactor(2.0f, DS3D_IMMEDIATE), DS_OK);
  EXPECT_EQ(Render(4), Scaled(16384, 16384));
  ASSERT_EQ(m_pListener->SetRolloffFactor(0.0f, DS3D_IMMEDIATE), DS_OK);
  EXPECT_EQ(Render(4), Scaled(65536, 65536));
  ASSERT_EQ(m_pListener->SetRolloffFactor(1.0f, DS3D_IMMEDIATE), DS_OK);
  ASSERT_EQ(m_pListener->SetPosition(0, 0, 4, DS3D_IMMEDIATE), DS_OK);
  EXPECT_EQ(Render(4), Scaled(32768, 32768));
  // Distance and Doppler factors and velocities are kept but change nothing.
  ASSERT_EQ(m_pListener->SetDistanceFactor(10.0f, DS3D_IMMEDIATE), DS_OK);
  ASSERT_EQ(m_pListener->SetDopplerFactor(0.0f, DS3D_IMMEDIATE), DS_OK);
  ASSERT_EQ(m_pListener->SetVelocity(5, 0, 0, DS3D_IMMEDIATE), DS_OK);
  ASSERT_EQ(m_p3D->SetVelocity(0, 0, -5, DS3D_IMMEDIATE), DS_OK);
  EXPECT_EQ(Render(4), Scaled(32768, 32768));
}

// A change made with DS3D_IMMEDIATE is heard from the next rendered block
// on, and the volume applies on top of the 3-D gain.
TEST_F(DSound3DTest, ImmediateChangeIsHeardInTheNextBlock) {
  EXPECT_EQ(Render(4), Scaled(65536, 65536));
  ASSERT_EQ(m_p3D->SetPosition(0, 0, 2, DS3D_IMMEDIATE), DS_OK);
  EXPECT_EQ(Render(4), Scaled(32768, 32768));
  ASSERT_EQ(m_pSource->SetVolume(-600), DS_OK);
  const LONG gain = XxxDSoundGainQ16(600, 0.5);
  EXPECT_EQ(gain, 16423);
  EXPECT_EQ(Render(4), Scaled(gain, gain));
  ASSERT_EQ(m_p3D->SetMode(DS3DMODE_DISABLE, DS3D_IMMEDIATE), DS_OK);
  EXPECT_EQ(Render(4), Scaled(32846, 32846));
}

TEST_F(DSound3DTest, SettersRefuseWhatTheyCannotRender) {
  struct SCase {
    const char* what;
    HRESULT result;
    HRESULT expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const SCase cases[] = {
      {"deferred position", m_p3D->SetPosition(1, 0, 0, DS3D_DEFERRED), DSERR_INVALIDPARAM},
      {"not finite", m_p3D->SetPosition(nan, 0, 0, DS3D_IMMEDIATE), DSERR_INVALIDPARAM},
      {"head-relative", m_p3D->SetMode(DS3DMODE_HEADRELATIVE, DS3D_IMMEDIATE), DSERR_INVALIDPARAM},
      {"mode normal", m_p3D->SetMode(DS3DMODE_NORMAL, DS3D_IMMEDIATE), DS_OK},
      {"roll-off at most", m_pListener->SetRolloffFactor(10.0f, DS3D_IMMEDIATE), DS_OK},
      {"roll-off past", m_pListener->SetRolloffFactor(10.5f, DS3D_IMMEDIATE), DSERR_INVALIDPARAM},
      {"roll-off below", m_pListener->SetRolloffFactor(-0.5f, DS3D_IMMEDIATE), DSERR_INVALIDPARAM},
      {"doppler past", m_pListener->SetDopplerFactor(10.5f, DS3D_IMMEDIATE), DSERR_INVALIDPARAM},
      {"distance factor 0", m_pListener->SetDistanceFactor(0.0f, DS3D_IMMEDIATE), DSERR_INVALIDPARAM},
      {"parallel orientation", m_pListener->SetOrientation(0, 1, 0, 0, 2, 0, DS3D_IMMEDIATE), DSERR_INVALIDPARAM},
      {"zero front", m_pListener->SetOrientation(0, 0, 0, 0, 1, 0, DS3D_IMMEDIATE), DSERR_INVALIDPARAM},
  };
  for (const SCase& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  // The refused roll-off left the accepted one (10) in place: at distance 2
  // the gain is 2^-10 = 64 / 65536.
  ASSERT_EQ(m_p3D->SetPosition(0, 0, 2, DS3D_IMMEDIATE), DS_OK);
  EXPECT_EQ(Render(4), Scaled(64, 64));
}

}  // namespace
