// The Ogg Vorbis side of the custom sound check, on identification pages
// made by hand from the stream's layout: the page header (27 bytes), one
// lacing value of 30, and the 30-byte identification packet.
#include <gtest/gtest.h>

#include <vector>

#include "gamedata/sounds/CustomSound.h"

namespace {

std::vector<BYTE> OggPage(BYTE channels, DWORD rate) {
  std::vector<BYTE> page = {'O', 'g', 'g', 'S', 0, 0x02};
  page.resize(26, 0);  // granule, serial, sequence and checksum: zero
  page.push_back(1);   // one segment
  page.push_back(30);  // of 30 bytes
  const BYTE id[] = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, channels};
  page.insert(page.end(), id, id + sizeof(id));
  for (int i = 0; i < 4; ++i) page.push_back(static_cast<BYTE>(rate >> (8 * i)));
  page.resize(page.size() + 14, 0);  // bit rates, block sizes, framing
  page.back() = 1;
  return page;
}

TEST(OggFormat, TheIdentificationHeaderGivesChannelsAndRate) {
  const std::vector<BYTE> page = OggPage(2, 44100);
  SWaveFormat format;
  ASSERT_TRUE(ReadOggVorbisFormat(page.data(), static_cast<DWORD>(page.size()), &format));
  EXPECT_EQ(format.wChannels, 2);
  EXPECT_EQ(format.dwSamplesPerSec, 44100u);
  EXPECT_EQ(format.wBitsPerSample, 16);
}

TEST(OggFormat, OnlyTheTwoFormatsOfTheStoreAreAccepted) {
  const struct {
    BYTE channels;
    DWORD rate;
    bool accepted;
  } cases[] = {{2, 44100, true}, {1, 22050, true}, {1, 44100, false}, {2, 22050, false}, {2, 48000, false}};
  for (const auto& c : cases) {
    const std::vector<BYTE> page = OggPage(c.channels, c.rate);
    EXPECT_EQ(IsAcceptedCustomSound(page.data(), static_cast<DWORD>(page.size())), c.accepted)
        << int(c.channels) << " " << c.rate;
  }
}

TEST(OggFormat, CutOrForeignHeadersAreRefused) {
  const std::vector<BYTE> page = OggPage(2, 44100);
  SWaveFormat format;
  // The header needs 27 + 1 + 16 bytes: one fewer is refused.
  EXPECT_TRUE(ReadOggVorbisFormat(page.data(), 44, &format));
  for (DWORD cut = 0; cut < 44; ++cut) EXPECT_FALSE(ReadOggVorbisFormat(page.data(), cut, &format)) << cut;
  const struct {
    std::size_t at;
    BYTE value;
  } changes[] = {{0, 'o'}, {4, 1}, {5, 0}, {26, 0}, {27, 15}, {28, 3}, {30, 'V'}, {35, 1}};
  for (const auto& c : changes) {
    std::vector<BYTE> bad = page;
    bad[c.at] = c.value;
    EXPECT_FALSE(ReadOggVorbisFormat(bad.data(), static_cast<DWORD>(bad.size()), &format)) << c.at;
  }
  // A segment count larger than the data.
  std::vector<BYTE> segments = page;
  segments[26] = 200;
  EXPECT_FALSE(ReadOggVorbisFormat(segments.data(), static_cast<DWORD>(segments.size()), &format));
  EXPECT_FALSE(ReadOggVorbisFormat(nullptr, 100, &format));
}

}  // namespace
