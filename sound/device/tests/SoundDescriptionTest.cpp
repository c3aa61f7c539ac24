// The tone descriptions that the sound tool turns into sound files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "sound/device/SampleData.h"
#include "tools/sound/SoundWriter.h"

#include "VornaTestPaths.h"

namespace {

TEST(SoundDescription, ReadsStatementsAndRefusesBadLines) {
  soundfiles::SSoundDescription description;
  std::string error;
  ASSERT_TRUE(soundfiles::ParseSoundDescription(
      "# a click\nrate 11025\nchannels 2\nbits 8\nquality 0.5\ntone 440 100 0.5 10 20\nsilence 50\ntone 880 10 1\n",
      &description, &error))
      << error;
  EXPECT_EQ(description.dwRate, 11025u);
  EXPECT_EQ(description.wChannels, 2);
  EXPECT_EQ(description.wBits, 8);
  ASSERT_EQ(description.parts.size(), 3u);
  EXPECT_EQ(description.parts[0].dwAttackMs, 10u);
  EXPECT_EQ(description.parts[0].dwReleaseMs, 20u);
  EXPECT_EQ(description.parts[1].dFrequency, 0.0);
  // 100 + 50 + 10 ms at 11,025 Hz, two channels.
  EXPECT_EQ(soundfiles::RenderSound(description).size(), (1102u + 551u + 110u) * 2);

  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"rate 0\ntone 1 1 1\n", "line 1: rate must be 1 to 192000"},
      {"rate 192001\ntone 1 1 1\n", "line 1: rate must be 1 to 192000"},
      {"channels 3\n", "line 1: channels must be 1 or 2"},
      {"bits 24\n", "line 1: bits must be 8 or 16"},
      {"tone 440 100 1.5\n", "line 1: tone needs <Hz> <ms up to 600000> <volume 0..1> [<attack ms> [<release ms>]]"},
      {"\ntone 440\n", "line 2: tone needs <Hz> <ms up to 600000> <volume 0..1> [<attack ms> [<release ms>]]"},
      {"tone 440 1 1 1 1 1\n", "line 1: too many values"},
      {"tone 440 600001 1\n", "line 1: tone needs <Hz> <ms up to 600000> <volume 0..1> [<attack ms> [<release ms>]]"},
      {"silence 600001\n", "line 1: silence needs <ms> (at most 600000)"},
      {"volume 3\n", "line 1: unknown statement"},
      {"# nothing\n", "line 0: no tone or silence"},
  };
  for (const Case& c : cases) {
    soundfiles::SSoundDescription unchanged;
    EXPECT_FALSE(soundfiles::ParseSoundDescription(c.text, &unchanged, &error)) << c.text;
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(unchanged.parts.empty());
  }
}

TEST(SoundDescription, EnvelopeRisesAndFalls) {
  soundfiles::SSoundDescription description;
  std::string error;
  ASSERT_TRUE(soundfiles::ParseSoundDescription("rate 1000\ntone 250 100 1 20 20\n", &description, &error));
  const std::vector<short> s = soundfiles::RenderSound(description);
  ASSERT_EQ(s.size(), 100u);
  // 250 Hz at 1000 Hz: peaks every fourth sample from 1; the first is
  // scaled by the attack (1/20), the middle ones are full, the last by the
  // release.
  EXPECT_EQ(s[1], 1638);
  EXPECT_EQ(s[41], 32767);
  EXPECT_EQ(s[97], 4915);
  EXPECT_EQ(s[0], 0);
}

// The sample data's descriptions give sounds that the device loads, of the
// described format and length.
TEST(SoundDescription, SampleDataSoundsLoad) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(VORNA_SOURCE_DIR) + "/data/sounds")) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    soundfiles::SSoundDescription description;
    std::string error;
    ASSERT_TRUE(soundfiles::ParseSoundDescription(text, &description, &error)) << error;
    DWORD ms = 0;
    for (const soundfiles::SSoundPart& part : description.parts) ms += part.dwLengthMs;
    ASSERT_EQ(name.substr(name.size() - 8), ".ogg.txt");
    std::vector<BYTE> image;
    ASSERT_TRUE(soundfiles::WriteOggVorbis(description.dwRate, description.wChannels, soundfiles::RenderSound(description),
                                           description.fQuality, &image));
    se::SSampleFormat format;
    ASSERT_TRUE(se::ProbeSoundFormat(image.data(), static_cast<DWORD>(image.size()), &format));
    EXPECT_EQ(format.dwSampleRate, description.dwRate);
    EXPECT_EQ(format.nChannels, description.wChannels);
    EXPECT_NEAR(static_cast<double>(format.dwDuration), ms, 1.0);
    ++count;
  }
  // The menu's music and click; a death, a hit, a launch, three selection
  // answers, two move answers, an attack answer, three annoyed answers and
  // a ready sound; the game's music, the leave jingles (lost and won); the
  // race's thirteen announcements (the refused site among them) and four
  // interface sounds (the site placed, the message and the two quest ends).
  EXPECT_EQ(count, 35);
}

}  // namespace
