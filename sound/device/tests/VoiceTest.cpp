// 2-D voices on the null backend, their output compared sample by sample:
// static and streamed play, the refill of the ring, pause and resume, the
// start offset, the volume law and the pan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sound/device/tests/SoundDeviceFixture.h"

namespace {

using sounddevtest::Pattern;
using sounddevtest::WaveImage;

// Plays 2-D voices and compares what the null output renders with the PCM the samples were made
// from. SetUp starts the device and makes one default voice, which PlaySample can restart again
// and again within a test. PlaySample chooses the mode: a sound that fits the buffer and does not
// loop is written once, anything else is streamed. Render advances the output alone, while a
// streamed voice also needs UpdateVoices to refill its ring and to notice its end;
// RenderWithPasses alternates the two.
class VoiceTest : public sounddevtest::SoundDeviceTest {
 protected:
  void SetUp() override {
    SoundDeviceTest::SetUp();
    // A fatal failure in SetUp keeps googletest from running the test body, so the tests use
    // m_pVoice without checking it.
    ASSERT_EQ(InitDevice(), XXX_OK);
    m_pVoice = New2DVoice();
    ASSERT_NE(m_pVoice, nullptr);
  }

  // Belongs to the device's voice list, which destroys it at Shutdown; no test deletes it.
  se::CVoice2D* m_pVoice = nullptr;
};

// 0.3 seconds of 22,050 Hz mono.
constexpr size_t kShortFrames = 6615;
// One second of the voice: its buffer.
constexpr DWORD kSecond = 22050;

// Where the output differs from the expected samples (-1: nowhere).
long FirstDifference(const std::vector<SHORT>& out, const std::vector<short>& expected) {
  // A difference in length counts as a difference at the end of the shorter one: 900 samples
  // against 1000 give 900, even if an earlier sample differs as well.
  if (out.size() != expected.size()) return static_cast<long>(std::min(out.size(), expected.size()));
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != expected[i]) return static_cast<long>(i);
  }
  return -1;
}

TEST_F(VoiceTest, OneSecondBufferAtTheVoiceFormat) {
  EXPECT_EQ(m_pVoice->GetBufferBytes(), 44100u);
  EXPECT_EQ(m_pVoice->GetChannels(), 1u);
  EXPECT_EQ(m_pVoice->GetState(), se::CVoice::STATE_IDLE);
  EXPECT_FALSE(m_pVoice->IsPlaying());
  LONG volume = 1, pan = 1;
  ASSERT_EQ(m_pVoice->GetBuffer()->GetVolume(&volume), DS_OK);
  ASSERT_EQ(m_pVoice->GetBuffer()->GetPan(&pan), DS_OK);
  EXPECT_EQ(volume, 0);
  EXPECT_EQ(pan, 0);
  // Bytes per second are rate * channels * 2: 44100 * 2 * 2 = 176400, against 22050 * 1 * 2 =
  // 44100 for the default voice.
  se::CVoice2D* stereo = New2DVoice(44100, true);
  ASSERT_NE(stereo, nullptr);
  EXPECT_EQ(stereo->GetBufferBytes(), 176400u);
  EXPECT_EQ(stereo->GetChannels(), 2u);
  se::SVoiceFormat tenth;
  // A larger divisor means a shorter buffer: 10000 gives a tenth of a second, 4410 bytes.
  tenth.dwBufferDivisor = 10000;
  se::CVoice2D* small = nullptr;
  ASSERT_EQ(m_Device.Create2DVoice(tenth, &small), XXX_OK);
  EXPECT_EQ(small->GetBufferBytes(), 4410u);
}

TEST_F(VoiceTest, ShortSoundPlaysStaticallyOnceThenSilence) {
  const std::vector<short> pcm = Pattern(kShortFrames);
  se::CSampleData* sample = NewSample(WaveImage(pcm));
  ASSERT_EQ(m_pVoice->PlaySample(sample, se::SPlayParams(), 1.0f), XXX_OK);
  EXPECT_EQ(m_pVoice->GetState(), se::CVoice::STATE_STATIC);
  EXPECT_TRUE(m_pVoice->IsPlaying());
  // The sound has only 13230 bytes, but the whole buffer is filled; the rest is silence, so
  // nothing of an earlier sound can be heard after it.
  EXPECT_EQ(m_Device.GetAverageFill(), 44100u);

  std::vector<short> expected = pcm;
  // Two seconds, twice the buffer: if the buffer looped, the sound would come back in the second
  // half.
  expected.resize(2 * kSecond, 0);
  const std::vector<SHORT> out = RenderWithPasses(2 * kSecond, 1000);
  EXPECT_EQ(FirstDifference(out, expected), -1);
  EXPECT_FALSE(m_pVoice->IsPlaying());
  // A static voice keeps its state; the engine learns the end from the
  // buffer.
  EXPECT_EQ(m_pVoice->GetState(), se::CVoice::STATE_STATIC);
  // Passes do not refill a static voice, so the average is still the one PlaySample left.
  EXPECT_EQ(m_Device.GetAverageFill(), 44100u);
}

// The ring holds 22050 frames and the sound 6615, which does not divide it evenly. The sound's
// seam therefore falls at a different place in the ring on each lap.
TEST_F(VoiceTest, LoopingShortSoundStreamsWithoutAGap) {
  const std::vector<short> pcm = Pattern(kShortFrames);
  se::CSampleData* sample = NewSample(WaveImage(pcm));
  se::SPlayParams params;
  params.bLoop = 1;
  ASSERT_EQ(m_pVoice->PlaySample(sample, params, 1.0f), XXX_OK);
  EXPECT_EQ(m_pVoice->GetState(), se::CVoice::STATE_STREAMED);

  // Passes of about 50 ms, as the thread makes them.
  const std::vector<SHORT> out = RenderWithPasses(3 * kSecond + 777, 1102);
  std::vector<short> expected(out.size());
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = pcm[i % pcm.size()];
  EXPECT_EQ(FirstDifference(out, expected), -1);
  EXPECT_TRUE(m_pVoice->IsPlaying());
  EXPECT_EQ(m_pVoice->GetPlayedBytes(), (3 * kSecond + 777) * 2);
}

TEST_F(VoiceTest, LongSoundStreamsAndStopsAtTheFirstPassAfterItsLength) {
  // 1.5 seconds: larger than the buffer, so it streams without looping.
  const std::vector<short> pcm = Pattern(kSecond * 3 / 2, 7);
  se::CSampleData* sample = NewSample(WaveImage(pcm));
  ASSERT_EQ(m_pVoice->PlaySample(sample, se::SPlayParams(), 1.0f), XXX_OK);
  ASSERT_EQ(m_pVoice->GetState(), se::CVoice::STATE_STREAMED);
  // 33075 frames of 2 bytes. This is the length the played bytes must pass before a pass may stop
  // the voice.
  const DWORD length = m_pVoice->GetReader()->GetOutputLength();
  EXPECT_EQ(length, 66150u);

  std::vector<SHORT> out;
  int passesAfterLength = 0;
  // The limit of 200 turns a voice that never stops into a failed check instead of an endless
  // loop.
  for (int pass = 0; pass < 200 && m_pVoice->GetState() != se::CVoice::STATE_IDLE; ++pass) {
    const std::vector<SHORT> part = Render(1000);
    out.insert(out.end(), part.begin(), part.end());
    // Read before the pass, because the pass may stop the voice. Each render plays 2000 bytes:
    // 66000 after 33 of them is still within 66150, 68000 after the 34th is past it, so that pass
    // stops the voice.
    const DWORD played = m_pVoice->GetPlayedBytes();
    m_Device.UpdateVoices();
    if (played > length) ++passesAfterLength;
    // Still streaming while the played bytes have not passed the length.
    if (played <= length) { EXPECT_EQ(m_pVoice->GetState(), se::CVoice::STATE_STREAMED) << pass; }
  }
  EXPECT_EQ(m_pVoice->GetState(), se::CVoice::STATE_IDLE);
  EXPECT_EQ(passesAfterLength, 1);
  EXPECT_FALSE(m_pVoice->IsPlaying());
  EXPECT_EQ(m_pVoice->GetReader(), nullptr);
  std::vector<short> expected = pcm;
  // What was rendered between the sound's end and the stopping pass must be silence: 34000 frames
  // out, 33075 of sound, 925 zeros.
  expected.resize(out.size(), 0);
  EXPECT_EQ(FirstDifference(out, expected), -1);
}

// A pass writes whole steps of 32 bytes and never beyond the play cursor. With the cursor at 100
// three steps fit and 96 bytes are written; at 30 none fits, and the pass writes nothing.
TEST_F(VoiceTest, PassRefillsUpToThePlayCursorInWholeSteps) {
  se::CSampleData* sample = NewSample(WaveImage(Pattern(kShortFrames)));
  struct Case {
    DWORD cursor;
    DWORD filled;
  } cases[] = {{100, 96}, {30, 0}, {32, 32}, {62, 32}, {44098, 44096}};
  for (const Case& c : cases) {
    se::SPlayParams params;
    params.bLoop = 1;
    ASSERT_EQ(m_pVoice->PlaySample(sample, params, 1.0f), XXX_OK);
    ASSERT_EQ(m_pVoice->GetWriteCursor(), 0u);
    // Taken after PlaySample, which notes a full buffer itself. In the first case the average is
    // 44100 here and (44100 + 96) / 2 = 22098 after the pass.
    const DWORD before = m_Device.GetAverageFill();
    // Moves the play cursor directly, as if that many bytes had been played, without rendering
    // them.
    ASSERT_EQ(m_pVoice->GetBuffer()->SetCurrentPosition(c.cursor), DS_OK);
    m_Device.UpdateVoices();
    EXPECT_EQ(m_pVoice->GetWriteCursor(), c.filled) << c.cursor;
    EXPECT_EQ(m_pVoice->GetPlayedBytes(), c.cursor) << c.cursor;
    // A pass that writes nothing does not note a fill of 0, which would halve the average.
    const DWORD expectedAverage = c.filled == 0 ? before : (before + c.filled) / 2;
    EXPECT_EQ(m_Device.GetAverageFill(), expectedAverage) << c.cursor;
  }
}

TEST_F(VoiceTest, WriteCursorWrapsAroundTheRing) {
  se::CSampleData* sample = NewSample(WaveImage(Pattern(kShortFrames)));
  se::SPlayParams params;
  params.bLoop = 1;
  ASSERT_EQ(m_pVoice->PlaySample(sample, params, 1.0f), XXX_OK);
  ASSERT_EQ(m_pVoice->GetBuffer()->SetCurrentPosition(43990), DS_OK);
  m_Device.UpdateVoices();
  EXPECT_EQ(m_pVoice->GetWriteCursor(), 43968u);
  // A cursor lower than at the last pass means the ring has gone round: 110 bytes to its end and
  // 200 from its start bring the played bytes from 43990 to 44300.
  ASSERT_EQ(m_pVoice->GetBuffer()->SetCurrentPosition(200), DS_OK);
  m_Device.UpdateVoices();
  // 332 bytes free, 320 of them written: 132 to the end, 188 from the start.
  EXPECT_EQ(m_pVoice->GetWriteCursor(), 188u);
  EXPECT_EQ(m_pVoice->GetPlayedBytes(), 44300u);
}

TEST_F(VoiceTest, PausedStaticVoiceResumesAndPlaysTheRestOnce) {
  const std::vector<short> pcm = Pattern(kShortFrames, 3);
  se::CSampleData* sample = NewSample(WaveImage(pcm));
  ASSERT_EQ(m_pVoice->PlaySample(sample, se::SPlayParams(), 1.0f), XXX_OK);
  std::vector<SHORT> heard = Render(2000);
  m_pVoice->Pause();
  EXPECT_TRUE(m_pVoice->IsPaused());
  EXPECT_FALSE(m_pVoice->IsPlaying());
  const std::vector<SHORT> paused = Render(3000);
  EXPECT_EQ(FirstDifference(paused, std::vector<short>(3000, 0)), -1);
  // The flag and the position must survive a repeated pause, or the rest would not join up with
  // what was heard before.
  m_pVoice->Pause();  // a second pause changes nothing
  m_pVoice->Resume();
  EXPECT_FALSE(m_pVoice->IsPaused());
  EXPECT_TRUE(m_pVoice->IsPlaying());
  const std::vector<SHORT> rest = Render(2 * kSecond);
  // The paused stretch is left out, so the part before the pause and the part after it must
  // together give the unbroken sound.
  heard.insert(heard.end(), rest.begin(), rest.end());
  std::vector<short> expected = pcm;
  expected.resize(heard.size(), 0);
  EXPECT_EQ(FirstDifference(heard, expected), -1);
  EXPECT_FALSE(m_pVoice->IsPlaying());
}

TEST_F(VoiceTest, ResumeOfAPlayingVoiceKeepsThePausedFlag) {
  se::CSampleData* sample = NewSample(WaveImage(Pattern(kShortFrames)));
  ASSERT_EQ(m_pVoice->PlaySample(sample, se::SPlayParams(), 1.0f), XXX_OK);
  m_pVoice->Pause();
  // Starts the buffer behind the voice's back. Resume acts on a voice whose buffer is stopped;
  // here it finds the buffer running and leaves the flag set.
  ASSERT_EQ(m_pVoice->GetBuffer()->Play(0, 0, 0), DS_OK);
  m_pVoice->Resume();
  EXPECT_TRUE(m_pVoice->IsPaused());
  // Play clears the flag.
  ASSERT_EQ(m_pVoice->PlaySample(sample, se::SPlayParams(), 1.0f), XXX_OK);
  EXPECT_FALSE(m_pVoice->IsPaused());
}

TEST_F(VoiceTest, StartOffsetIsTakenWithinTheSoundAndPlaysFromTheBufferStart) {
  const std::vector<short> pcm = Pattern(kShortFrames, 5);
  se::CSampleData* sample = NewSample(WaveImage(pcm));
  // The start time is taken modulo the duration: 400 ms of 300 ms leaves 100 ms, which is 2205
  // frames at 22,050 Hz, and 300 ms leaves 0. A loop with bLoopDependOnTime set ignores the start
  // time.
  struct Case {
    DWORD startTime;
    BYTE loop;
    BYTE dependOnTime;
    size_t firstFrame;
  } cases[] = {
      {100, 0, 0, 2205},  // 100 ms in
      {400, 0, 0, 2205},  // 400 ms of a 300 ms sound
      {300, 0, 0, 0},     {0, 0, 0, 0},
      {100, 1, 1, 0},     // a loop that follows the clock starts at the beginning
      {100, 1, 0, 2205},
  };
  for (const Case& c : cases) {
    se::SPlayParams params;
    params.dwStartTime = c.startTime;
    params.bLoop = c.loop;
    params.bLoopDependOnTime = c.dependOnTime;
    ASSERT_EQ(m_pVoice->PlaySample(sample, params, 1.0f), XXX_OK);
    const std::vector<SHORT> out = Render(1000);
    // The first rendered frame must already be the one at the offset, with no silence or earlier
    // sound before it.
    std::vector<short> expected(pcm.begin() + static_cast<long>(c.firstFrame),
                                pcm.begin() + static_cast<long>(c.firstFrame) + 1000);
    EXPECT_EQ(FirstDifference(out, expected), -1) << c.startTime << " " << int(c.loop) << int(c.dependOnTime);
  }
}

TEST_F(VoiceTest, EmptySoundWithAStartTimePlaysSilence) {
  se::CSampleData* sample = NewSample(WaveImage({}));
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->GetFormat().dwDuration, 0u);
  se::SPlayParams params;
  // With a duration of 0 there is nothing to take a remainder by, so a start time must not lead to
  // a division here.
  params.dwStartTime = 50;
  ASSERT_EQ(m_pVoice->PlaySample(sample, params, 1.0f), XXX_OK);
  EXPECT_EQ(m_pVoice->GetState(), se::CVoice::STATE_STATIC);
  EXPECT_EQ(FirstDifference(Render(1000), std::vector<short>(1000, 0)), -1);
}

TEST_F(VoiceTest, VolumeLaw) {
  se::CSampleData* sample = NewSample(WaveImage(Pattern(kShortFrames)));
  // The buffer gets 1000 * log10(volume), rounded to the nearest whole number: 0.5 gives -301 and
  // 0.0101 gives -1996. Gains of 0.01 and less end at the volume range, -2000 by default. The
  // applied volume is held between 0 and 1, with NaN taken as 0, but keeps small values such as
  // 0.005 although the buffer can't tell them apart.
  struct Case {
    float volume;
    LONG buffer;
    float applied;
  } cases[] = {
      {0.5f, -301, 0.5f},    {0.1f, -1000, 0.1f},    {0.005f, -2000, 0.005f}, {2.0f, 0, 1.0f},
      {1.0f, 0, 1.0f},       {0.01f, -2000, 0.01f},  {0.0101f, -1996, 0.0101f}, {0.0f, -2000, 0.0f},
      {-1.0f, -2000, 0.0f},  {NAN, -2000, 0.0f},
  };
  for (const Case& c : cases) {
    se::SPlayParams params;
    params.fVolume = c.volume;
    ASSERT_EQ(m_pVoice->PlaySample(sample, params, 1.0f), XXX_OK);
    LONG volume = 1;
    ASSERT_EQ(m_pVoice->GetBuffer()->GetVolume(&volume), DS_OK);
    EXPECT_EQ(volume, c.buffer) << c.volume;
    EXPECT_EQ(m_pVoice->GetVolume(), c.applied) << c.volume;
    EXPECT_EQ(m_pVoice->GetGain(), 1.0f);
  }
  // Every factor counts: play volume, group volume and gain.
  se::SPlayParams params;
  // The third argument scales the play volume, so it stands at 0.5 from here on.
  ASSERT_EQ(m_pVoice->PlaySample(sample, params, 0.5f), XXX_OK);
  m_pVoice->m_fGroupVolume = 0.4f;
  // Applies the volume at once and so picks up the group volume set above: 0.5 * 0.4 * 0.5 = 0.1,
  // which is -1000.
  EXPECT_EQ(m_pVoice->SetGain(0.5f), XXX_OK);
  LONG volume = 1;
  ASSERT_EQ(m_pVoice->GetBuffer()->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, -1000);
  m_pVoice->m_fGroupVolume = 1.0f;
  // Writing m_fGroupVolume does not reach the buffer by itself; this call does it. 0.5 * 1.0 * 0.5
  // = 0.25 gives -602.
  EXPECT_EQ(m_pVoice->ApplyVolume(), XXX_OK);
  ASSERT_EQ(m_pVoice->GetBuffer()->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, -602);
}

// A sample of a kind no reader plays.
class UnknownKindSample : public se::CSampleData {
 public:
  // Kind 3 has no reader, so PlaySample has to refuse the sample.
  UnknownKindSample() : se::CSampleData(3) {}
  DWORD Load(const BYTE*, DWORD) override { return XXX_OK; }
};

TEST_F(VoiceTest, SampleOfUnknownKindIsRefusedAndTheVoicePlaysOn) {
  se::CSampleData* sample = NewSample(WaveImage(Pattern(kShortFrames)));
  se::SPlayParams params;
  params.bLoop = 1;
  params.fVolume = 0.5f;
  ASSERT_EQ(m_pVoice->PlaySample(sample, params, 1.0f), XXX_OK);
  se::CSampleReader* reader = m_pVoice->GetReader();
  UnknownKindSample unknown;
  se::SPlayParams other;
  // Differs from the 0.5 now playing, so it would show if PlaySample stored the new parameters
  // before finding out that it has no reader for the sample.
  other.fVolume = 0.1f;
  EXPECT_EQ(m_pVoice->PlaySample(&unknown, other, 1.0f), se::SE_E_NOSAMPLE);
  EXPECT_EQ(m_pVoice->GetState(), se::CVoice::STATE_STREAMED);
  EXPECT_EQ(m_pVoice->GetReader(), reader);
  EXPECT_TRUE(m_pVoice->IsPlaying());
  EXPECT_EQ(m_pVoice->GetPlayParams().fVolume, 0.5f);
  EXPECT_EQ(m_pVoice->GetVolume(), 0.5f);
  // Nothing to play is no failure and changes nothing either.
  EXPECT_EQ(m_pVoice->PlaySample(nullptr, other, 1.0f), XXX_OK);
  // Play takes the reader from its caller; a null one counts as nothing to play, like a null
  // sample in PlaySample.
  EXPECT_EQ(m_pVoice->Play(sample, nullptr, other, 1.0f), XXX_OK);
  EXPECT_EQ(m_pVoice->GetReader(), reader);
}

TEST_F(VoiceTest, EachKindPlaysThroughItsOwnReader) {
  se::CSampleData* wave = NewSample(WaveImage(Pattern(kShortFrames)));
  std::vector<BYTE> image;
  ASSERT_TRUE(soundfiles::WriteOggVorbis(22050, 1, Pattern(kShortFrames), 0.0f, &image));
  se::CSampleData* ogg = NewSample(image);
  ASSERT_EQ(m_pVoice->PlaySample(ogg, se::SPlayParams(), 1.0f), XXX_OK);
  EXPECT_NE(dynamic_cast<se::COggReader*>(m_pVoice->GetReader()), nullptr);
  EXPECT_EQ(m_pVoice->GetState(), se::CVoice::STATE_STATIC);
  // Played over the Ogg sound without a Stop between them: the voice must swap its reader for one
  // of the new kind.
  ASSERT_EQ(m_pVoice->PlaySample(wave, se::SPlayParams(), 1.0f), XXX_OK);
  EXPECT_NE(dynamic_cast<se::CWaveReader*>(m_pVoice->GetReader()), nullptr);
  m_pVoice->Stop();
  EXPECT_EQ(m_pVoice->GetState(), se::CVoice::STATE_IDLE);
  EXPECT_FALSE(m_pVoice->IsPlaying());
  EXPECT_EQ(m_pVoice->GetReader(), nullptr);
}

TEST_F(VoiceTest, PlayTimeFollowsThePlayedBytes) {
  se::CSampleData* sample = NewSample(WaveImage(Pattern(kShortFrames)));
  se::SPlayParams params;
  params.bLoop = 1;
  ASSERT_EQ(m_pVoice->PlaySample(sample, params, 1.0f), XXX_OK);
  RenderWithPasses(kSecond / 2, 1000);
  // Half a second is 11025 frames or 22050 bytes, the same number as kSecond. Divided by 44100
  // bytes per second that is 0.5 s, reported in microseconds.
  EXPECT_EQ(m_pVoice->GetPlayedBytes(), kSecond);
  EXPECT_DOUBLE_EQ(m_pVoice->GetPlayTime(), 500000.0);
  // A stereo voice at twice the rate: four times the bytes, the same time.
  se::CVoice2D* stereo = New2DVoice(44100, true);
  ASSERT_EQ(stereo->PlaySample(sample, params, 1.0f), XXX_OK);
  // 4410 output frames are 0.2 s. The stereo voice uses 176400 bytes per second, so 35280 bytes
  // have been played.
  RenderWithPasses(4410, 1000);
  EXPECT_EQ(stereo->GetPlayedBytes(), 35280u);
  EXPECT_DOUBLE_EQ(stereo->GetPlayTime(), 200000.0);
}

TEST_F(VoiceTest, PanPositionsTheVoice) {
  // Positions run from 0 (left) to 1 (right) and map to (position - 0.5) * 20000, so 0.25 gives
  // -5000. For 2.0 the buffer's pan stops at 10000, while GetAppliedPan still returns the 2.0 that
  // was asked for.
  struct Case {
    float position;
    LONG pan;
  } cases[] = {{0.25f, -5000}, {1.0f, 10000}, {0.0f, -10000}, {0.5f, 0}, {0.75f, 5000}, {2.0f, 10000}};
  for (const Case& c : cases) {
    EXPECT_EQ(m_pVoice->SetPan(c.position), XXX_OK);
    LONG pan = 1;
    ASSERT_EQ(m_pVoice->GetBuffer()->GetPan(&pan), DS_OK);
    EXPECT_EQ(pan, c.pan) << c.position;
    EXPECT_EQ(m_pVoice->GetAppliedPan(), c.position);
  }
}

}  // namespace
