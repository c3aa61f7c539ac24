// The PCM converter: setups by kind and step, exact output samples, and the
// byte counts of each call.
#include <gtest/gtest.h>

#include <vector>

#include "sound/device/PcmConverter.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes Le16(std::initializer_list<int> samples) {
  Bytes bytes;
  for (int s : samples) {
    bytes.push_back(static_cast<BYTE>(s));
    bytes.push_back(static_cast<BYTE>(static_cast<unsigned>(s) >> 8));
  }
  return bytes;
}

std::vector<int> Samples16(const BYTE* p, DWORD bytes) {
  std::vector<int> out;
  for (DWORD i = 0; i + 1 < bytes; i += 2) out.push_back(static_cast<short>(static_cast<WORD>(p[i] | p[i + 1] << 8)));
  return out;
}

struct ConvertCase {
  const char* name;
  DWORD outRate;
  bool outStereo;
  DWORD srcRate;
  bool srcStereo;
  DWORD srcBits;
  Bytes source;
  DWORD destBytes;
  bool converting;
  int kind;  // checked when converting
  DWORD step;  // checked when resampling
  DWORD consumed;
  std::vector<int> output;
};

TEST(PcmConverter, SetupsAndOutputs) {
  const ConvertCase cases[] = {
      {"16-bit mono to stereo, doubled rate", 44100, true, 22050, false, 16, Le16({100, -200, 300}), 400, true, 14,
       32768, 6, {100, 100, 100, 100, -200, -200, -200, -200, 300, 300, 300, 300}},
      {"16-bit stereo to mono, halved rate", 22050, false, 44100, true, 16,
       Le16({1000, 2000, 5, 5, 30000, 30000, 7, 7, -20000, -20000, 1, 1}), 400, true, 7, 131072, 24,
       {3000, 32767, -32767}},
      {"8-bit stereo silence floor to mono", 22050, false, 22050, true, 8, Bytes{0, 0, 128, 128, 255, 255}, 400, true, 1,
       0, 6, {-32767, 0, 32767}},
      {"8-bit mono", 22050, false, 22050, false, 8, Bytes{0, 128, 255}, 400, true, 0, 0, 3, {-32768, 0, 32512}},
      {"8-bit stereo to stereo", 22050, true, 22050, true, 8, Bytes{0, 255}, 400, true, 9, 0, 2, {-32768, 32512}},
      {"16-bit mono to stereo", 22050, true, 22050, false, 16, Le16({-5, 9}), 400, true, 10, 0, 4, {-5, -5, 9, 9}},
      {"16-bit stereo to mono, 10 bytes into 400", 22050, false, 22050, true, 16, Le16({1, 2, 3, 4, 5}), 400, true, 3,
       0, 8, {3, 7}},
      // An 8-bit mono sound at half the voice's rate: one source byte per
      // two output frames, never a zero charge.
      {"8-bit mono 11025 into 22050", 22050, false, 11025, false, 8, Bytes{128, 255, 0}, 400, true, 4, 32768, 3,
       {0, 0, 32512, 32512, -32768, -32768}},
      {"8-bit mono 11025 into 22050, room for 3 frames", 22050, false, 11025, false, 8, Bytes{128, 255, 0}, 6, true, 4,
       32768, 1, {0, 0, 32512}},
      {"16-bit mono quadrupled", 44100, false, 11025, false, 16, Le16({1, 2}), 400, true, 6, 16384, 4,
       {1, 1, 1, 1, 2, 2, 2, 2}},
      // 96,000 Hz: the step's product passes 32 bits.
      {"96000 Hz 16-bit mono into 22050", 22050, false, 96000, false, 16, Le16({10, 11, 12, 13, 14, 15, 16, 17, 18, 19}),
       400, true, 6, 285326, 20, {10, 14}},
      {"96000 Hz, room for one frame", 22050, false, 96000, false, 16, Le16({10, 11, 12, 13, 14, 15, 16, 17, 18, 19}), 2,
       true, 6, 285326, 8, {10}},
      // Source frames fewer than one step: used up without output.
      {"96000 Hz, three frames left", 22050, false, 96000, false, 16, Le16({10, 11, 12}), 400, true, 6, 285326, 6, {}},
      {"room for less than one output frame", 44100, true, 22050, false, 16, Le16({100, 200}), 3, true, 14, 32768, 0, {}},
      {"odd trailing source byte, 16-bit stereo to mono", 22050, false, 22050, true, 16, Bytes{1, 0, 2, 0, 9}, 400, true,
       3, 0, 4, {3}},
  };
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(c.name);
    se::CPcmConverter converter;
    converter.Setup(c.outRate, c.outStereo, c.srcRate, c.srcStereo, c.srcBits);
    EXPECT_EQ(converter.IsConverting(), c.converting);
    if (c.converting) {
      EXPECT_EQ(converter.GetKind(), c.kind);
    }
    if (c.step != 0) {
      EXPECT_EQ(converter.GetStep(), c.step);
    }
    std::vector<BYTE> dest(c.destBytes + 8, 0xEE);
    DWORD consumed = static_cast<DWORD>(c.source.size());
    DWORD written = c.destBytes;
    converter.Convert(c.source.data(), &consumed, dest.data(), &written);
    EXPECT_EQ(consumed, c.consumed);
    EXPECT_EQ(Samples16(dest.data(), written), c.output);
    // Nothing is written past the reported bytes.
    for (DWORD i = written; i < dest.size(); ++i) EXPECT_EQ(dest[i], 0xEE) << i;
  }
}

TEST(PcmConverter, SameFormatCopiesWithoutConverting) {
  se::CPcmConverter converter;
  converter.Setup(22050, false, 22050, false, 16);
  EXPECT_FALSE(converter.IsConverting());
  Bytes source(100);
  for (int i = 0; i < 100; ++i) source[i] = static_cast<BYTE>(i);
  Bytes dest(60, 0);
  DWORD consumed = 100, written = 60;
  converter.Convert(source.data(), &consumed, dest.data(), &written);
  EXPECT_EQ(consumed, 60u);
  EXPECT_EQ(written, 60u);
  EXPECT_EQ(dest, Bytes(source.begin(), source.begin() + 60));
  // 16-bit stereo to stereo at the same rate is a copy too.
  converter.Setup(44100, true, 44100, true, 16);
  EXPECT_FALSE(converter.IsConverting());
}

// Whatever the rates, a resampling call that is limited by its room
// consumes whole source frames, and one limited by the source consumes it
// all; the source frame read never lies past the source.
TEST(PcmConverter, ResamplingConsumesWholeFramesAtEveryRate) {
  const DWORD rates[] = {8000, 11025, 22050, 44100, 48000, 65536, 96000, 192000};
  for (DWORD srcRate : rates) {
    for (DWORD outRate : {22050u, 44100u}) {
      for (int srcKind = 0; srcKind < 4; ++srcKind) {
        const bool stereo = (srcKind & 1) != 0;
        const DWORD bits = (srcKind & 2) != 0 ? 16 : 8;
        se::CPcmConverter converter;
        converter.Setup(outRate, false, srcRate, stereo, bits);
        const DWORD frameBytes = converter.GetSourceFrameBytes();
        const Bytes source(frameBytes * 37 + 1, 0x80);
        for (DWORD room : {2u, 6u, 14u, 400u, 10000u}) {
          SCOPED_TRACE(testing::Message() << srcRate << " -> " << outRate << " kind " << srcKind << " room " << room);
          Bytes dest(room);
          DWORD consumed = static_cast<DWORD>(source.size());
          DWORD written = room;
          converter.Convert(source.data(), &consumed, dest.data(), &written);
          EXPECT_LE(written, room);
          if (consumed != source.size()) {
            EXPECT_EQ(consumed % frameBytes, 0u);
            EXPECT_GT(written, 0u);
          }
        }
      }
    }
  }
}

// Calls limited by their room keep the fraction of a source frame they
// passed: any call size gives the same output as one large call, and even
// a step far below one frame makes progress.
TEST(PcmConverter, SmallCallsResampleAtTheTrueRatio) {
  struct Case {
    DWORD outRate, srcRate, srcBits;
    Bytes source;
  } cases[] = {
      {22050, 11025, 8, Bytes{128, 255, 0, 64, 192}},
      {44100, 11025, 16, Le16({1, -2, 3, -4, 5, -6, 7})},
      {22050, 44100, 16, Le16({1, -2, 3, -4, 5, -6, 7, -8, 9})},
      {22050, 96000, 16, Le16({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21})},
  };
  for (const Case& c : cases) {
    se::CPcmConverter converter;
    converter.Setup(c.outRate, false, c.srcRate, false, c.srcBits);
    Bytes whole(100000);
    DWORD consumed = static_cast<DWORD>(c.source.size());
    DWORD written = static_cast<DWORD>(whole.size());
    converter.Convert(c.source.data(), &consumed, whole.data(), &written);
    ASSERT_EQ(consumed, c.source.size());
    whole.resize(written);
    for (DWORD room : {2u, 6u, 10u}) {
      SCOPED_TRACE(testing::Message() << c.srcRate << " -> " << c.outRate << " in " << room << "-byte calls");
      converter.Setup(c.outRate, false, c.srcRate, false, c.srcBits);
      Bytes pieces;
      DWORD at = 0;
      for (int call = 0; call < 1000 && at < c.source.size(); ++call) {
        Bytes dest(room);
        DWORD used = static_cast<DWORD>(c.source.size()) - at;
        DWORD made = room;
        converter.Convert(c.source.data() + at, &used, dest.data(), &made);
        at += used;
        pieces.insert(pieces.end(), dest.begin(), dest.begin() + made);
      }
      EXPECT_EQ(at, c.source.size());
      EXPECT_EQ(Samples16(pieces.data(), static_cast<DWORD>(pieces.size())),
                Samples16(whole.data(), static_cast<DWORD>(whole.size())));
    }
  }
  // One 16-bit frame at 1 Hz into 22,050 Hz: the step is 2, and 4,096-byte
  // calls still use the frame up.
  se::CPcmConverter converter;
  converter.Setup(22050, false, 1, false, 16);
  EXPECT_EQ(converter.GetStep(), 2u);
  const Bytes frame = Le16({1234});
  Bytes dest(4096);
  int calls = 0;
  DWORD used = 0;
  for (; calls < 100 && used == 0; ++calls) {
    used = 2;
    DWORD made = 4096;
    converter.Convert(frame.data(), &used, dest.data(), &made);
    EXPECT_EQ(made, 4096u);
  }
  EXPECT_EQ(used, 2u);
  EXPECT_EQ(calls, 16);  // 32,768 output frames of 2,048 a call
}

}  // namespace
