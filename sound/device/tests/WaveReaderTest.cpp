// The WAV reader: looping without a gap, silence and the end flag past the
// end, the output length, Seek's whole frames, partial trailing frames, and
// a second Open starting afresh.
#include <gtest/gtest.h>

#include <vector>

#include "core/errors/ResultCodes.h"
#include "sound/device/SampleData.h"
#include "sound/device/SampleReader.h"
#include "tools/sound/SoundWriter.h"

namespace {

using Bytes = std::vector<BYTE>;

DWORD Count(const Bytes& b) { return static_cast<DWORD>(b.size()); }

// A WAV sample of the given data bytes (written as they are).
struct WaveSample {
  WaveSample(DWORD rate, WORD channels, WORD bits, const Bytes& data, soundfiles::SWaveLayout layout = {}) {
    // The writer takes 16-bit samples; the data is put in afterwards so
    // that any byte pattern (and an odd size) can be had.
    Bytes image = soundfiles::WriteWave(rate, channels, bits, {}, layout);
    const DWORD dataSize = Count(data);
    for (int i = 0; i < 4; ++i) image[image.size() - 4 + i] = static_cast<BYTE>(dataSize >> (8 * i));
    image.insert(image.end(), data.begin(), data.end());
    result = sample.Load(image.data(), Count(image));
  }
  se::CWaveSampleData sample;
  DWORD result;
};

Bytes Ramp16(int frames, int channels) {
  Bytes b;
  for (int i = 0; i < frames * channels; ++i) {
    const int v = (i + 1) * 37;
    b.push_back(static_cast<BYTE>(v));
    b.push_back(static_cast<BYTE>(v >> 8));
  }
  return b;
}

Bytes ReadAll(se::CSampleReader& reader, DWORD bytes, DWORD step) {
  Bytes out(bytes);
  for (DWORD at = 0; at < bytes; at += step) {
    EXPECT_EQ(reader.Read(out.data() + at, std::min(step, bytes - at)), XXX_OK);
  }
  return out;
}

TEST(WaveReader, LoopingGoesOnFromTheFirstByteWithoutAGap) {
  const Bytes data = Ramp16(100, 1);
  WaveSample wave(22050, 1, 16, data);
  ASSERT_EQ(wave.result, XXX_OK);
  se::CWaveReader reader;
  ASSERT_EQ(reader.Init(), XXX_OK);
  reader.SetOutputFormat(22050, false);
  se::SPlayParams params;
  params.bLoop = 1;
  ASSERT_EQ(reader.Open(&wave.sample, &params), XXX_OK);
  EXPECT_FALSE(reader.IsConverting());
  for (DWORD step : {450u, 200u, 66u}) {
    SCOPED_TRACE(step);
    ASSERT_EQ(reader.Open(&wave.sample, &params), XXX_OK);
    const Bytes out = ReadAll(reader, 5 * Count(data) / 2, step);
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], data[i % data.size()]) << i;
    EXPECT_FALSE(reader.IsEnded());
  }
}

// Converting (8-bit at 11,025 Hz into a 22,050 Hz voice): each byte gives
// two frames, across the loop's seam too.
TEST(WaveReader, LoopingConvertsAcrossTheSeam) {
  const Bytes data = {128, 255, 0, 64, 192};
  WaveSample wave(11025, 1, 8, data);
  ASSERT_EQ(wave.result, XXX_OK);
  se::CWaveReader reader;
  reader.SetOutputFormat(22050, false);
  se::SPlayParams params;
  params.bLoop = 1;
  ASSERT_EQ(reader.Open(&wave.sample, &params), XXX_OK);
  EXPECT_TRUE(reader.IsConverting());
  const Bytes out = ReadAll(reader, 4 * 23, 8);
  for (std::size_t frame = 0; frame < out.size() / 2; ++frame) {
    const int expected = (data[(frame / 2) % data.size()] - 128) * 256;
    const int got = static_cast<short>(static_cast<WORD>(out[2 * frame] | out[2 * frame + 1] << 8));
    ASSERT_EQ(got, expected) << frame;
  }
}

TEST(WaveReader, NonLoopingEndsWithSilenceAfterTheOutputLength) {
  struct Case {
    DWORD rate;
    WORD channels, bits;
    DWORD dataBytes;
    DWORD outRate;
    bool outStereo;
    DWORD outputLength;
  } cases[] = {
      {22050, 1, 16, 44100, 44100, true, 176400},  // 1000 ms
      {22050, 1, 16, 44100, 22050, false, 44100},
      {11025, 2, 8, 22050, 22050, false, 44100},
      {44100, 2, 16, 17640, 22050, true, 8820},  // 100 ms
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " " << c.channels << " " << c.bits << " -> " << c.outRate);
    Bytes data(c.dataBytes, c.bits == 8 ? 200 : 0x40);
    WaveSample wave(c.rate, c.channels, c.bits, data);
    ASSERT_EQ(wave.result, XXX_OK);
    se::CWaveReader reader;
    reader.SetOutputFormat(c.outRate, c.outStereo);
    se::SPlayParams params;
    ASSERT_EQ(reader.Open(&wave.sample, &params), XXX_OK);
    EXPECT_EQ(reader.GetOutputLength(), c.outputLength);
    const Bytes out = ReadAll(reader, c.outputLength + 5000, 4096);
    EXPECT_TRUE(reader.IsEnded());
    // The sound fills exactly the output length, silence follows.
    for (DWORD i = 0; i < c.outputLength; ++i) ASSERT_NE(out[i], 0) << i;
    for (std::size_t i = c.outputLength; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
    ASSERT_EQ(reader.GetFormat(), &wave.sample.GetFormat());
  }
}

TEST(WaveReader, SeekRoundsDownToAWholeFrame) {
  WaveSample wave(22050, 2, 16, Ramp16(1000, 2));
  ASSERT_EQ(wave.result, XXX_OK);
  se::CWaveReader reader;
  reader.SetOutputFormat(22050, true);
  se::SPlayParams params;
  ASSERT_EQ(reader.Open(&wave.sample, &params), XXX_OK);
  struct Case {
    DWORD ms, offset;
  } cases[] = {{0, 0}, {1, 88}, {3, 264} /* 264.6 rounds to 265, down to 264 */, {45, 3968}, {46, 4000}, {1000, 4000}};
  for (const Case& c : cases) {
    EXPECT_EQ(reader.Seek(c.ms), 0);
    EXPECT_EQ(reader.GetReadOffset(), c.offset) << c.ms;
  }
  // Sought to the end, a non-looping read is silence and the end.
  Bytes out(64, 0xEE);
  ASSERT_EQ(reader.Read(out.data(), Count(out)), XXX_OK);
  EXPECT_EQ(out, Bytes(64, 0));
  EXPECT_TRUE(reader.IsEnded());
}

// A trailing partial frame is the end of the data: no read without
// progress, looping or not; data without a whole frame ends at once.
TEST(WaveReader, PartialFramesAndEmptyData) {
  const Bytes data = {1, 0, 2, 0, 3, 0, 4, 0, 9};  // two 16-bit stereo frames and a byte
  WaveSample wave(22050, 2, 16, data);
  ASSERT_EQ(wave.result, XXX_OK);
  se::CWaveReader reader;
  reader.SetOutputFormat(22050, false);
  se::SPlayParams params;
  ASSERT_EQ(reader.Open(&wave.sample, &params), XXX_OK);
  Bytes out(16, 0xEE);
  ASSERT_EQ(reader.Read(out.data(), Count(out)), XXX_OK);
  EXPECT_EQ(out, (Bytes{3, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(reader.IsEnded());

  params.bLoop = 1;
  ASSERT_EQ(reader.Open(&wave.sample, &params), XXX_OK);
  ASSERT_EQ(reader.Read(out.data(), Count(out)), XXX_OK);
  EXPECT_EQ(out, (Bytes{3, 0, 7, 0, 3, 0, 7, 0, 3, 0, 7, 0, 3, 0, 7, 0}));
  EXPECT_FALSE(reader.IsEnded());

  // Not converting (16-bit mono to mono), a loop of two samples and a
  // stray byte repeats the two samples, never the byte.
  WaveSample odd(22050, 1, 16, Bytes{1, 0, 2, 0, 9});
  ASSERT_EQ(odd.result, XXX_OK);
  ASSERT_EQ(reader.Open(&odd.sample, &params), XXX_OK);
  EXPECT_FALSE(reader.IsConverting());
  ASSERT_EQ(reader.Read(out.data(), Count(out)), XXX_OK);
  EXPECT_EQ(out, (Bytes{1, 0, 2, 0, 1, 0, 2, 0, 1, 0, 2, 0, 1, 0, 2, 0}));
  params.bLoop = 0;
  ASSERT_EQ(reader.Open(&odd.sample, &params), XXX_OK);
  ASSERT_EQ(reader.Read(out.data(), Count(out)), XXX_OK);
  EXPECT_EQ(out, (Bytes{1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(reader.IsEnded());
  params.bLoop = 1;

  for (const Bytes& tiny : {Bytes{}, Bytes{5}, Bytes{5, 6, 7}}) {
    SCOPED_TRACE(tiny.size());
    WaveSample small(22050, 2, 16, tiny);
    ASSERT_EQ(small.result, XXX_OK);
    ASSERT_EQ(reader.Open(&small.sample, &params), XXX_OK);
    Bytes silent(32, 0xEE);
    ASSERT_EQ(reader.Read(silent.data(), Count(silent)), XXX_OK);
    EXPECT_EQ(silent, Bytes(32, 0));
    EXPECT_TRUE(reader.IsEnded());
  }
}

// A looping sample shorter than one step of a strong down-sampling gives no
// output frame in a pass: it ends instead of spinning.
TEST(WaveReader, LoopingSampleThatGivesNoOutputEnds) {
  WaveSample wave(192000, 1, 16, Ramp16(3, 1));
  ASSERT_EQ(wave.result, XXX_OK);
  se::CWaveReader reader;
  reader.SetOutputFormat(22050, false);
  se::SPlayParams params;
  params.bLoop = 1;
  ASSERT_EQ(reader.Open(&wave.sample, &params), XXX_OK);
  Bytes out(100, 0xEE);
  ASSERT_EQ(reader.Read(out.data(), Count(out)), XXX_OK);
  EXPECT_EQ(out, Bytes(100, 0));
  EXPECT_TRUE(reader.IsEnded());
}

TEST(WaveReader, SecondOpenResetsPositionEndAndConverter) {
  WaveSample first(11025, 1, 8, Bytes(50, 200));
  WaveSample second(22050, 1, 16, Ramp16(40, 1));
  ASSERT_EQ(first.result, XXX_OK);
  ASSERT_EQ(second.result, XXX_OK);
  se::CWaveReader reader;
  reader.SetOutputFormat(22050, false);
  se::SPlayParams params;
  ASSERT_EQ(reader.Open(&first.sample, &params), XXX_OK);
  EXPECT_TRUE(reader.IsConverting());
  ReadAll(reader, 1000, 1000);
  ASSERT_TRUE(reader.IsEnded());
  ASSERT_EQ(reader.Open(&second.sample, &params), XXX_OK);
  EXPECT_FALSE(reader.IsEnded());
  EXPECT_FALSE(reader.IsConverting());
  EXPECT_EQ(reader.GetReadOffset(), 0u);
  EXPECT_EQ(second.sample.GetFormat().dwDuration, 1u);
  EXPECT_EQ(reader.GetOutputLength(), 44u);
  Bytes out(20);
  ASSERT_EQ(reader.Read(out.data(), Count(out)), XXX_OK);
  const Bytes data = Ramp16(40, 1);
  EXPECT_EQ(out, Bytes(data.begin(), data.begin() + 20));
}

TEST(WaveReader, WriterLayoutsLoadWithTheirData) {
  const std::vector<short> samples = soundfiles::RenderTone(11025, 2, 1000.0, 20, 0.5);
  for (WORD bits : {8, 16}) {
    for (int layout = 0; layout < 4; ++layout) {
      soundfiles::SWaveLayout options;
      options.bListChunk = (layout & 1) != 0;
      options.bOddChunk = (layout & 2) != 0;
      const Bytes image = soundfiles::WriteWave(11025, 2, bits, samples, options);
      se::CWaveSampleData sample;
      ASSERT_EQ(sample.Load(image.data(), Count(image)), XXX_OK) << bits << " " << layout;
      EXPECT_EQ(sample.GetDataSize(), samples.size() * bits / 8);
      EXPECT_EQ(sample.GetFormat().dwDuration, 19u);  // 220 frames at 11,025 Hz: 19.95 ms
    }
  }
}

}  // namespace
