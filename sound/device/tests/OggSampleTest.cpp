// Ogg Vorbis samples and their reader, on tones encoded in the test with
// libvorbisenc (through the writer of the sound tool).
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "sound/device/OggCursor.h"
#include "sound/device/SampleData.h"
#include "sound/device/SampleReader.h"
#include "tools/sound/SoundWriter.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes OggTone(DWORD rate, WORD channels, double frequency, DWORD ms, double volume) {
  Bytes image;
  EXPECT_TRUE(soundfiles::WriteOggVorbis(rate, channels, soundfiles::RenderTone(rate, channels, frequency, ms, volume),
                                         0.4f, &image));
  return image;
}

DWORD Size(const Bytes& b) { return static_cast<DWORD>(b.size()); }

std::vector<int> Left16(const Bytes& bytes, DWORD channels) {
  std::vector<int> out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2 * channels) {
    out.push_back(static_cast<short>(static_cast<WORD>(bytes[i] | bytes[i + 1] << 8)));
  }
  return out;
}

// Rising zero crossings per second.
double Frequency(const std::vector<int>& s, std::size_t from, std::size_t to, DWORD rate) {
  int crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) ++crossings;
  }
  return crossings * static_cast<double>(rate) / static_cast<double>(to - from);
}

double Rms(const std::vector<int>& s, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

class OggSample : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_pTone = new Bytes(OggTone(44100, 2, 440.0, 1000, 0.5)); }
  static void TearDownTestSuite() {
    delete s_pTone;
    s_pTone = nullptr;
  }
  static const Bytes& Tone() { return *s_pTone; }
  static Bytes* s_pTone;
};

Bytes* OggSample::s_pTone = nullptr;

TEST_F(OggSample, RefusedAsWaveAcceptedAsOgg) {
  se::CWaveSampleData wave;
  EXPECT_EQ(wave.Load(Tone().data(), Size(Tone())), XXX_E_BADFORMAT);
  se::COggSampleData ogg;
  ASSERT_EQ(ogg.Load(Tone().data(), Size(Tone())), XXX_OK);
  EXPECT_EQ(ogg.GetKind(), se::CSampleData::KIND_OGG);
  EXPECT_EQ(ogg.GetFormat().dwSampleRate, 44100u);
  EXPECT_EQ(ogg.GetFormat().nChannels, 2);
  EXPECT_EQ(ogg.GetFormat().nBitsPerSample, 16);
  EXPECT_EQ(ogg.GetFormat().dwDuration, 1000u);
  EXPECT_EQ(ogg.GetFormat().dwPcmBytes, 176400u);
  // The sample keeps its own copy of the whole image.
  ASSERT_EQ(ogg.GetDataSize(), Size(Tone()));
  EXPECT_NE(ogg.GetData(), Tone().data());
  EXPECT_EQ(0, std::memcmp(ogg.GetData(), Tone().data(), Tone().size()));

  se::SSampleFormat format;
  ASSERT_TRUE(se::ProbeSoundFormat(Tone().data(), Size(Tone()), &format));
  EXPECT_EQ(format.dwSampleRate, 44100u);
  EXPECT_EQ(format.nChannels, 2);
  EXPECT_EQ(format.dwPcmBytes, 176400u);
  EXPECT_EQ(se::GetSoundDuration(Tone().data(), Size(Tone())), 1000u);
}

TEST_F(OggSample, DamagedImagesAreRefused) {
  struct Case {
    const char* name;
    Bytes image;
  } cases[] = {
      {"empty", {}},
      {"first page only", Bytes(Tone().begin(), Tone().begin() + 58)},
      {"half the headers", Bytes(Tone().begin(), Tone().begin() + 200)},
      {"not Ogg", Bytes(4000, 0x4F)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    se::COggSampleData ogg;
    EXPECT_EQ(ogg.Load(c.image.data(), Size(c.image)), XXX_E_BADFORMAT);
    EXPECT_EQ(ogg.GetData(), nullptr);
    EXPECT_EQ(ogg.GetDataSize(), 0u);
    EXPECT_EQ(ogg.GetFormat().dwDuration, 0u);
    EXPECT_FALSE(se::ProbeSoundFormat(c.image.data(), Size(c.image), nullptr));
  }
}

// Rates beyond what the layer plays are refused like WAV ones: the rate of
// the identification header is changed and its page's checksum made again.
TEST_F(OggSample, RatesOutsideTheLimitsAreRefused) {
  struct Case {
    DWORD rate;
    DWORD result;
  } cases[] = {{192000, XXX_OK}, {192001, XXX_E_BADFORMAT}, {400000, XXX_E_BADFORMAT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    Bytes image = Tone();
    // The first page: 27 header bytes, one segment of 30 bytes, then the
    // packet: type 1, "vorbis", version (4), channels (1), rate (4).
    ASSERT_EQ(image[26], 1);
    const std::size_t rateAt = 28 + 12;
    for (int i = 0; i < 4; ++i) image[rateAt + i] = static_cast<BYTE>(c.rate >> (8 * i));
    ogg_page page;
    page.header = image.data();
    page.header_len = 28;
    page.body = image.data() + 28;
    page.body_len = image[27];
    ogg_page_checksum_set(&page);
    se::COggSampleData ogg;
    EXPECT_EQ(ogg.Load(image.data(), Size(image)), c.result);
  }
}

TEST_F(OggSample, ReadBackHasTheWrittenToneAndLevel) {
  se::COggSampleData ogg;
  ASSERT_EQ(ogg.Load(Tone().data(), Size(Tone())), XXX_OK);
  se::COggReader reader;
  ASSERT_EQ(reader.Init(), XXX_OK);
  reader.SetOutputFormat(44100, true);
  se::SPlayParams params;
  ASSERT_EQ(reader.Open(&ogg, &params), XXX_OK);
  EXPECT_FALSE(reader.IsConverting());
  EXPECT_EQ(reader.GetOutputLength(), 176400u);
  Bytes out(176400);
  ASSERT_EQ(reader.Read(out.data(), Size(out)), XXX_OK);
  const std::vector<int> left = Left16(out, 2);
  // Lossy coding: the pitch within 1 %, the level within 10 % of
  // 0.5 x 32767 / sqrt(2).
  EXPECT_NEAR(Frequency(left, 4410, 39690, 44100), 440.0, 4.4);
  EXPECT_NEAR(Rms(left, 4410, 39690), 0.5 * 32767 / std::sqrt(2.0), 1158.0);

  // To a mono voice at 22,050 Hz: the same pitch, twice the level (the
  // channels are summed).
  reader.SetOutputFormat(22050, false);
  ASSERT_EQ(reader.Open(&ogg, &params), XXX_OK);
  EXPECT_TRUE(reader.IsConverting());
  EXPECT_EQ(reader.GetOutputLength(), 44100u);
  Bytes mono(44100);
  ASSERT_EQ(reader.Read(mono.data(), Size(mono)), XXX_OK);
  const std::vector<int> samples = Left16(mono, 1);
  EXPECT_NEAR(Frequency(samples, 2205, 19845, 22050), 440.0, 4.4);
  EXPECT_NEAR(Rms(samples, 2205, 19845), 32767 / std::sqrt(2.0), 2317.0);
}

// Seeking to 0 right after Open: the next Read starts with the first
// decoded samples, once, as a plain decode through vorbisfile gives them.
TEST_F(OggSample, SeekToStartAfterOpenReadsTheFirstSamplesOnce) {
  se::SOggCursor cursor;
  cursor.pImage = Tone().data();
  cursor.dwSize = Size(Tone());
  OggVorbis_File file;
  ASSERT_EQ(ov_open_callbacks(&cursor, &file, nullptr, 0, se::OggCursorCallbacks()), 0);
  Bytes plain;
  char buffer[4096];
  int bitstream = 0;
  while (plain.size() < 100000) {
    const long got = ov_read(&file, buffer, sizeof(buffer), 0, 2, 1, &bitstream);
    ASSERT_GT(got, 0);
    plain.insert(plain.end(), buffer, buffer + got);
  }
  ov_clear(&file);
  plain.resize(100000);

  se::COggSampleData ogg;
  ASSERT_EQ(ogg.Load(Tone().data(), Size(Tone())), XXX_OK);
  se::COggReader reader;
  ASSERT_EQ(reader.Init(), XXX_OK);
  reader.SetOutputFormat(44100, true);
  se::SPlayParams params;
  ASSERT_EQ(reader.Open(&ogg, &params), XXX_OK);
  EXPECT_EQ(reader.Seek(0), 0);
  Bytes read(100000);
  ASSERT_EQ(reader.Read(read.data(), Size(read)), XXX_OK);
  EXPECT_EQ(read, plain);
  // Without the seek the reader starts the same way.
  ASSERT_EQ(reader.Open(&ogg, &params), XXX_OK);
  ASSERT_EQ(reader.Read(read.data(), Size(read)), XXX_OK);
  EXPECT_EQ(read, plain);
}

TEST_F(OggSample, NonLoopingEndsInSilenceLoopingGoesOn) {
  se::COggSampleData ogg;
  ASSERT_EQ(ogg.Load(Tone().data(), Size(Tone())), XXX_OK);
  se::COggReader reader;
  ASSERT_EQ(reader.Init(), XXX_OK);
  reader.SetOutputFormat(22050, false);
  se::SPlayParams params;
  ASSERT_EQ(reader.Open(&ogg, &params), XXX_OK);
  const DWORD length = reader.GetOutputLength();
  ASSERT_EQ(length, 44100u);
  Bytes out(4096);
  DWORD read = 0;
  while (!reader.IsEnded() && read <= length + se::COggReader::DECODE_CHUNK_BYTES) {
    ASSERT_EQ(reader.Read(out.data(), Size(out)), XXX_OK);
    read += Size(out);
  }
  EXPECT_TRUE(reader.IsEnded());
  EXPECT_GE(read, length);
  ASSERT_EQ(reader.Read(out.data(), Size(out)), XXX_OK);
  EXPECT_EQ(out, Bytes(out.size(), 0));

  // Looping: three lengths later the tone still sounds.
  params.bLoop = 1;
  ASSERT_EQ(reader.Open(&ogg, &params), XXX_OK);
  EXPECT_FALSE(reader.IsEnded());
  Bytes three(3 * length);
  ASSERT_EQ(reader.Read(three.data(), Size(three)), XXX_OK);
  EXPECT_FALSE(reader.IsEnded());
  const std::vector<int> samples = Left16(three, 1);
  for (int second = 0; second < 3; ++second) {
    EXPECT_GT(Rms(samples, second * 22050 + 2205, second * 22050 + 19845), 15000.0) << second;
  }
}

// A stream whose pages are damaged after the headers still reaches its end
// (silence for the damage), looping or not, without hanging.
TEST_F(OggSample, DamagedStreamStillEnds) {
  // Pages start with "OggS"; the first two hold the headers, the last
  // gives the length: the ones between are damaged.
  Bytes image = OggTone(44100, 2, 440.0, 6000, 0.5);
  std::vector<std::size_t> pages;
  for (std::size_t i = 0; i + 4 <= image.size(); ++i) {
    if (std::memcmp(image.data() + i, "OggS", 4) == 0) pages.push_back(i);
  }
  ASSERT_GE(pages.size(), 4u);
  for (std::size_t i = pages[2] + 40; i < pages.back(); i += 29) image[i] ^= 0x5A;
  se::COggSampleData ogg;
  ASSERT_EQ(ogg.Load(image.data(), Size(image)), XXX_OK);
  se::COggReader reader;
  ASSERT_EQ(reader.Init(), XXX_OK);
  reader.SetOutputFormat(44100, true);
  se::SPlayParams params;
  ASSERT_EQ(reader.Open(&ogg, &params), XXX_OK);
  Bytes out(4096);
  DWORD read = 0;
  const DWORD limit = reader.GetOutputLength() + se::COggReader::DECODE_CHUNK_BYTES;
  while (!reader.IsEnded() && read <= limit) {
    reader.Read(out.data(), Size(out));
    read += Size(out);
  }
  EXPECT_TRUE(reader.IsEnded());
  // Looping, the damaged stream keeps delivering whole reads.
  params.bLoop = 1;
  ASSERT_EQ(reader.Open(&ogg, &params), XXX_OK);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(reader.Read(out.data(), Size(out)), XXX_OK);
}

// A stream without a single sample: looping, it ends as if it did not
// loop, with silence and no spinning.
TEST(OggReader, LoopingStreamWithoutSamplesEnds) {
  Bytes image;
  ASSERT_TRUE(soundfiles::WriteOggVorbis(22050, 1, {}, 0.3f, &image));
  se::COggSampleData ogg;
  ASSERT_EQ(ogg.Load(image.data(), Size(image)), XXX_OK);
  EXPECT_EQ(ogg.GetFormat().dwDuration, 0u);
  EXPECT_EQ(ogg.GetFormat().dwPcmBytes, 0u);
  se::COggReader reader;
  ASSERT_EQ(reader.Init(), XXX_OK);
  reader.SetOutputFormat(22050, false);
  se::SPlayParams params;
  params.bLoop = 1;
  ASSERT_EQ(reader.Open(&ogg, &params), XXX_OK);
  Bytes out(4096, 0xEE);
  ASSERT_EQ(reader.Read(out.data(), Size(out)), XXX_OK);
  EXPECT_EQ(out, Bytes(out.size(), 0));
  EXPECT_TRUE(reader.IsEnded());
  EXPECT_EQ(reader.GetOutputLength(), 0u);
}

TEST(OggReader, SecondOpenResetsEndAndConverter) {
  const Bytes monoImage = OggTone(22050, 1, 300.0, 200, 0.5);
  const Bytes stereoImage = OggTone(44100, 2, 300.0, 200, 0.5);
  se::COggSampleData mono, stereo;
  ASSERT_EQ(mono.Load(monoImage.data(), Size(monoImage)), XXX_OK);
  ASSERT_EQ(stereo.Load(stereoImage.data(), Size(stereoImage)), XXX_OK);
  se::COggReader reader;
  ASSERT_EQ(reader.Init(), XXX_OK);
  reader.SetOutputFormat(44100, true);
  se::SPlayParams params;
  ASSERT_EQ(reader.Open(&mono, &params), XXX_OK);
  EXPECT_TRUE(reader.IsConverting());
  Bytes out(100000);
  reader.Read(out.data(), Size(out));
  ASSERT_TRUE(reader.IsEnded());
  ASSERT_EQ(reader.Open(&stereo, &params), XXX_OK);
  EXPECT_FALSE(reader.IsEnded());
  EXPECT_FALSE(reader.IsConverting());
  EXPECT_EQ(reader.GetFormat(), &stereo.GetFormat());
  EXPECT_EQ(reader.GetOutputLength(), 35280u);
  Bytes first(8192);
  reader.Read(first.data(), Size(first));
  EXPECT_NE(first, Bytes(first.size(), 0));
  // Unopened and without Init, a reader gives silence and refuses to open.
  se::COggReader bare;
  EXPECT_EQ(bare.Open(&stereo, &params), XXX_E_BADFORMAT);
  EXPECT_EQ(bare.Seek(0), OV_EINVAL);
  Bytes silent(64, 0xEE);
  EXPECT_EQ(bare.Read(silent.data(), Size(silent)), XXX_OK);
  EXPECT_EQ(silent, Bytes(64, 0));
}

}  // namespace
