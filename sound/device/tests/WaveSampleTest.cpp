// WAV samples from file images made byte by byte: the chunks accepted and
// refused, the format limits, the duration and what a refusal keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/objects/RiffChunks.h"
#include "gamedata/sounds/CustomSound.h"
#include "sound/device/SampleData.h"

namespace {

using Bytes = std::vector<BYTE>;

// Least significant byte first, as RIFF stores its numbers: 0x01020304 is appended as 04 03 02 01.
void Put32(Bytes& b, DWORD v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
}
// Takes a DWORD but writes just its low 16 bits, so 257 becomes 01 01. The format cases pass their
// values through here unchecked.
void Put16(Bytes& b, DWORD v) {
  b.push_back(static_cast<BYTE>(v));
  b.push_back(static_cast<BYTE>(v >> 8));
}

// A chunk: identifier, size (the body's unless given), body, pad byte.
Bytes Chunk(const char* id, const Bytes& body, long long declaredSize = -1) {
  Bytes b(id, id + 4);
  // declaredSize is a long long so that -1 can mean "use the body's size" while 0xFFFFFF00 still
  // arrives as a large size of its own.
  Put32(b, declaredSize >= 0 ? static_cast<DWORD>(declaredSize) : static_cast<DWORD>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  // The pad byte is not counted in the size field: a 3-byte body declares 3 but takes 8 + 3 + 1 =
  // 12 bytes.
  if (body.size() % 2 != 0) b.push_back(0);
  return b;
}

// The "fmt " body: tag, channels, rate, byte rate, block align, bits, then
// extra zero bytes up to size (or cut to size).
Bytes Fmt(DWORD tag, DWORD channels, DWORD rate, DWORD bits, DWORD size = 16) {
  Bytes b;
  Put16(b, tag);
  Put16(b, channels);
  Put32(b, rate);
  // For 22,050 Hz mono at 16 bits this is 44100 bytes a second and the block align below is 2. Odd
  // depths are written just as mechanically: 4-bit mono gets a block align of 0.
  Put32(b, rate * channels * bits / 8);
  Put16(b, channels * bits / 8);
  Put16(b, bits);
  // The fields above fill exactly 16 bytes, so a size of 14 cuts off the bit depth and 18 adds two
  // zero bytes.
  b.resize(size, 0);
  return b;
}

// The RIFF size counts the form type and the chunks but not the first 8 bytes, so it is the
// image's length less 8. The chunks are joined as given, already padded by Chunk, in whatever
// order a case wants.
Bytes Riff(const std::vector<Bytes>& chunks, const char* form = "WAVE") {
  Bytes b = {'R', 'I', 'F', 'F'};
  Bytes body(form, form + 4);
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Put32(b, static_cast<DWORD>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// Neighbouring bytes differ and the pattern repeats only after 256 bytes, so data copied from a
// wrong offset does not compare equal in the short samples.
Bytes Pcm(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<BYTE>(i * 7 + 1);
  return b;
}

DWORD Load(se::CWaveSampleData& sample, const Bytes& image) {
  return sample.Load(image.data(), static_cast<DWORD>(image.size()));
}

// What a refused load has to leave: no data pointer, a size of 0 and a zeroed format. It takes the
// base class because it needs nothing specific to WAV.
void ExpectNothingKept(const se::CSampleData& sample) {
  EXPECT_EQ(sample.GetData(), nullptr);
  EXPECT_EQ(sample.GetDataSize(), 0u);
  EXPECT_EQ(sample.GetFormat().dwSampleRate, 0u);
  EXPECT_EQ(sample.GetFormat().dwPcmBytes, 0u);
  EXPECT_EQ(sample.GetFormat().dwDuration, 0u);
}

// Cases that load all carry the same 8 data bytes, so one comparison serves them all. In "odd
// chunk before data" the 3-byte body is followed by a pad byte; a reader that forgot it would look
// for "data" one byte early. "data one byte past the end" declares 9 bytes over a body of 8, which
// has no pad byte to hide the shortage.
TEST(WaveSample, ChunkLayouts) {
  const Bytes data = Pcm(8);
  struct Case {
    const char* name;
    Bytes image;
    DWORD result;
  } cases[] = {
      {"plain", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", data)}), XXX_OK},
      {"fmt of 18 bytes", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16, 18)), Chunk("data", data)}), XXX_OK},
      {"fmt of 14 bytes", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16, 14)), Chunk("data", data)}), XXX_E_BADFORMAT},
      {"format tag 3", Riff({Chunk("fmt ", Fmt(3, 1, 22050, 16)), Chunk("data", data)}), XXX_E_BADFORMAT},
      {"LIST before data", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("LIST", Bytes(10, 'x')), Chunk("data", data)}),
       XXX_OK},
      {"LIST before fmt", Riff({Chunk("LIST", Bytes(4, 'x')), Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", data)}),
       XXX_OK},
      {"odd chunk before data", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("note", Bytes(3, 'y')), Chunk("data", data)}),
       XXX_OK},
      {"data before fmt", Riff({Chunk("data", data), Chunk("fmt ", Fmt(1, 1, 22050, 16))}), XXX_E_BADFORMAT},
      {"no data", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16))}), XXX_E_BADFORMAT},
      {"no fmt", Riff({Chunk("data", data)}), XXX_E_BADFORMAT},
      // Longer than the bytes left: refused before anything is allocated
      // (an allocation of that size would fail with 0x80048008 instead).
      {"data past the end", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", data, 0xFFFFFF00u)}),
       XXX_E_BADFORMAT},
      {"data one byte past the end", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", data, 9)}),
       XXX_E_BADFORMAT},
      {"fmt past the end", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16), 0x7FFFFFFF)}), XXX_E_BADFORMAT},
      {"form AVI", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", data)}, "AVI "), XXX_E_BADFORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    se::CWaveSampleData sample;
    EXPECT_EQ(Load(sample, c.image), c.result);
    if (c.result == XXX_OK) {
      // This has to be an ASSERT: the memcmp below reads data.size() bytes from the sample and
      // must not run on a shorter one.
      ASSERT_EQ(sample.GetDataSize(), data.size());
      EXPECT_EQ(0, std::memcmp(sample.GetData(), data.data(), data.size()));
      EXPECT_EQ(sample.GetFormat().dwPcmBytes, data.size());
    } else {
      ExpectNothingKept(sample);
    }
  }
}

// A file whose RIFF form is not "RIFF" at all, and an empty or null image.
TEST(WaveSample, ForeignAndEmptyImages) {
  Bytes image = Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", Pcm(4))});
  // Only the first four bytes change, so the chunks behind them are still valid and the refusal
  // can come from the form alone.
  std::memcpy(image.data(), "RIFX", 4);
  se::CWaveSampleData sample;
  EXPECT_EQ(Load(sample, image), XXX_E_BADFORMAT);
  EXPECT_EQ(sample.Load(nullptr, 0), XXX_E_BADFORMAT);
  EXPECT_EQ(sample.Load(image.data(), 0), XXX_E_BADFORMAT);
  // The kind belongs to the class and does not depend on a load having succeeded: this sample has
  // had nothing but refusals.
  EXPECT_EQ(sample.GetKind(), se::CSampleData::KIND_WAVE);
}

// Every cut of a valid image is refused; the whole one loads.
TEST(WaveSample, EveryTruncationIsRefused) {
  // The image is 12 + 24 + 12 + 14 = 62 bytes, so the cuts run from 0 to 61. A cut at 48 falls
  // cleanly between chunks and fails for lack of data; one at 61 leaves the data a byte short.
  const Bytes image = Riff({Chunk("fmt ", Fmt(1, 2, 11025, 8)), Chunk("LIST", Bytes(3, 'z')), Chunk("data", Pcm(6))});
  se::CWaveSampleData sample;
  for (DWORD cut = 0; cut < image.size(); ++cut) {
    EXPECT_EQ(sample.Load(image.data(), cut), XXX_E_BADFORMAT) << cut;
    ExpectNothingKept(sample);
  }
  // The same object took all the refusals before this, so it also shows that they leave the sample
  // usable.
  EXPECT_EQ(Load(sample, image), XXX_OK);
}

// Rates from 1 to 192000, one or two channels and 8 or 16 bits are accepted. 257 channels and 264
// bits have low bytes of 1 and 8, so they would pass if a value were narrowed to a byte before its
// check.
TEST(WaveSample, FormatLimits) {
  struct Case {
    DWORD channels, rate, bits, result;
  } cases[] = {
      {1, 22050, 16, XXX_OK},          {2, 44100, 8, XXX_OK},           {1, 1, 16, XXX_OK},
      {2, 192000, 16, XXX_OK},         {2, 192001, 16, XXX_E_BADFORMAT}, {1, 0, 16, XXX_E_BADFORMAT},
      {0, 22050, 16, XXX_E_BADFORMAT}, {3, 22050, 16, XXX_E_BADFORMAT},  {257, 22050, 16, XXX_E_BADFORMAT},
      {1, 22050, 0, XXX_E_BADFORMAT},  {1, 22050, 4, XXX_E_BADFORMAT},   {1, 22050, 24, XXX_E_BADFORMAT},
      {1, 22050, 32, XXX_E_BADFORMAT}, {1, 22050, 264, XXX_E_BADFORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels " << c.rate << " Hz " << c.bits << " bits");
    se::CWaveSampleData sample;
    const Bytes image = Riff({Chunk("fmt ", Fmt(1, c.channels, c.rate, c.bits)), Chunk("data", Pcm(16))});
    EXPECT_EQ(Load(sample, image), c.result);
    if (c.result == XXX_OK) {
      EXPECT_EQ(sample.GetFormat().dwSampleRate, c.rate);
      EXPECT_EQ(sample.GetFormat().nChannels, c.channels);
      EXPECT_EQ(sample.GetFormat().nBitsPerSample, c.bits);
    }
  }
}

// Durations are whole milliseconds, rounded down. 176399 bytes at 44,100 Hz, 16-bit stereo, hold
// 44099 whole frames, or 999.98 ms, which gives 999. Empty data still loads, with a duration of 0.
TEST(WaveSample, DurationAndProbe) {
  struct Case {
    DWORD channels, rate, bits, dataBytes, duration;
  } cases[] = {
      {1, 22050, 16, 44100, 1000}, {2, 11025, 8, 22050, 1000}, {2, 44100, 16, 176399, 999},
      {1, 22050, 16, 0, 0},        {2, 192000, 16, 768, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataBytes);
    const Bytes image = Riff({Chunk("fmt ", Fmt(1, c.channels, c.rate, c.bits)), Chunk("data", Pcm(c.dataBytes))});
    se::CWaveSampleData sample;
    ASSERT_EQ(Load(sample, image), XXX_OK);
    EXPECT_EQ(sample.GetFormat().dwDuration, c.duration);
    // The duration and the format read straight from the image must agree with what Load stored.
    EXPECT_EQ(se::GetSoundDuration(image.data(), static_cast<DWORD>(image.size())), c.duration);
    se::SSampleFormat format;
    ASSERT_TRUE(se::ProbeSoundFormat(image.data(), static_cast<DWORD>(image.size()), &format));
    EXPECT_EQ(format.dwSampleRate, c.rate);
    EXPECT_EQ(format.nChannels, c.channels);
    EXPECT_EQ(format.nBitsPerSample, c.bits);
    // The byte count is the chunk's own, not rounded to whole frames: 176399 stays 176399.
    EXPECT_EQ(format.dwPcmBytes, c.dataBytes);
    EXPECT_EQ(format.dwDuration, c.duration);
    EXPECT_TRUE(se::ProbeSoundFormat(image.data(), static_cast<DWORD>(image.size()), nullptr));
  }
  const Bytes junk(64, 0x5A);
  se::SSampleFormat untouched;
  // A marker value: a failed probe must leave the caller's structure as it was.
  untouched.dwSampleRate = 77;
  EXPECT_FALSE(se::ProbeSoundFormat(junk.data(), static_cast<DWORD>(junk.size()), &untouched));
  EXPECT_EQ(untouched.dwSampleRate, 77u);
  EXPECT_EQ(se::GetSoundDuration(junk.data(), static_cast<DWORD>(junk.size())), 0u);
}

// A failed load after a good one leaves the sample empty.
TEST(WaveSample, RefusalAfterALoadKeepsNothing) {
  // The second image differs only in its format tag, so the 10 bytes of the first load have to be
  // dropped because of the refusal itself.
  se::CWaveSampleData sample;
  ASSERT_EQ(Load(sample, Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", Pcm(10))})), XXX_OK);
  EXPECT_EQ(Load(sample, Riff({Chunk("fmt ", Fmt(3, 1, 22050, 16)), Chunk("data", Pcm(10))})), XXX_E_BADFORMAT);
  ExpectNothingKept(sample);
}

// The walker itself: the pad byte of an odd chunk, the bounds, and the
// custom sound check that reads its format through it.
TEST(RiffChunks, WalkAndBounds) {
  const Bytes image = Riff({Chunk("abcd", Bytes(3, 1)), Chunk("efgh", Bytes(2, 2))});
  SXxxRiffChunk chunk;
  ASSERT_TRUE(XxxRiffIsForm(image.data(), static_cast<DWORD>(image.size()), XxxRiffId("WAVE")));
  // The walk starts at 12, past the RIFF header and form type. The "abcd" chunk takes 8 + 3 + 1
  // bytes, so the "efgh" header is at 24, its body at 32 and its end at 34, the image's size.
  ASSERT_TRUE(XxxRiffFindChunk(image.data(), static_cast<DWORD>(image.size()), 12, XxxRiffId("efgh"), &chunk));
  EXPECT_EQ(chunk.dwOffset, 12u + 8 + 4 + 8);
  EXPECT_EQ(chunk.dwSize, 2u);
  EXPECT_EQ(chunk.NextOffset(), static_cast<DWORD>(image.size()));
  // Without its last byte the second chunk runs past the end.
  EXPECT_FALSE(XxxRiffFindChunk(image.data(), static_cast<DWORD>(image.size() - 1), 12, XxxRiffId("efgh"), &chunk));
  EXPECT_FALSE(XxxRiffFindChunk(image.data(), static_cast<DWORD>(image.size()), 12, XxxRiffId("zzzz"), &chunk));
  EXPECT_FALSE(XxxRiffReadChunk(image.data(), static_cast<DWORD>(image.size()), 0xFFFFFFF0u, &chunk));
  // A body ending at 4 GiB - 1 gives a next offset that does not wrap.
  SXxxRiffChunk last;
  // The sum is 0xFFFFFFFF already. The size is odd, so adding the pad byte as well would wrap the
  // offset to 0 and send a walk back to the start.
  last.dwOffset = 0xFFFFFFF0u;
  last.dwSize = 0x0Fu;
  EXPECT_EQ(last.NextOffset(), 0xFFFFFFFFu);

  SWaveFormat format;
  // The 1-byte "note" puts a pad byte ahead of "fmt ", so reading the format depends on the same
  // padding rule.
  const Bytes wave = Riff({Chunk("note", Bytes(1, 9)), Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", Pcm(4))});
  ASSERT_TRUE(ReadWaveFormat(wave.data(), static_cast<DWORD>(wave.size()), &format));
  EXPECT_EQ(format.wChannels, 2);
  EXPECT_EQ(format.dwSamplesPerSec, 44100u);
  EXPECT_TRUE(IsAcceptedCustomSound(wave.data(), static_cast<DWORD>(wave.size())));
}

}  // namespace
