// The sample data set's menu sounds through the interface, end to end: the
// menu music rendered by the null backend equals the same file played on a
// bare voice of a device at the volume of its descriptor and the default
// music volume, and soundplay writes that output into its file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

#include "VornaTestPaths.h"
#include "gamedata/resources/ResourceSource.h"
#include "gamedata/tables/GameData.h"
#include "sound/device/Voice.h"
#include "sound/tests/SoundInterfaceFixture.h"
#include "tools/soundplay/SoundPlayer.h"

namespace soundenginetest {
namespace {

// Plays the sample data's menu sounds through the interface, renders them on the null backend and
// compares the 16-bit output value by value. The reference is the same file on a voice of a
// separate device, and the same output is then compared with the file soundplay writes. The
// fixture puts the game's descriptor table in place of the base fixture's, and sound stays off
// until a test calls StartOnData. The last test needs no device and checks soundplay's command
// line alone.
std::string DataFolder() { return VornaBuildPath("/data/"); }
constexpr DWORD kRate = 44100;

class SoundDataTest : public SoundInterfaceTest {
 protected:
  void SetUp() override {
    SoundInterfaceTest::SetUp();
    ASSERT_EQ(m_Data.Init(DataFolder().c_str()), 0u) << "the sample data is built by the target vorna_data";
    Sound().SetDescTable(&m_GameTable);
  }
  void TearDown() override {
    // The interface goes first, since it was started on m_Data's resource root and must not
    // outlive it.
    SoundInterfaceTest::TearDown();
    m_Data.Shutdown();
  }

  // Sound on over the data folder's files.
  DWORD StartOnData() {
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_EQ(Sound().PreInit(), XXX_OK);
    return Sound().Init(m_Data.m_pRoot, nullptr);
  }
  // FindIndexById answers with a 1-based index and GetByIndex takes a 0-based one, hence the -1.
  SoundDesc* Desc(DWORD id) { return m_GameTable.GetByIndex(m_GameTable.FindIndexById(id) - 1); }

  // The file played on a bare 44,100 Hz stereo voice of a device of its
  // own, with the interface's volume range and the factors given, rendered
  // in the steps of SoundPlayRender.
  std::vector<SHORT> RenderBare(const char* name, float group, const se::SPlayParams& params, DWORD ms) {
    se::CSoundDevice device;
    se::SDeviceFormat format;
    EXPECT_EQ(device.Init(format, nullptr), XXX_OK);
    device.SetVolumeRange(-100.0f);
    SResourceData* file = m_Data.m_pRoot->Open(name);
    EXPECT_NE(file, nullptr) << name;
    if (file == nullptr) return {};
    se::CSampleData* sample = nullptr;
    EXPECT_EQ(device.CreateSample(file->data, static_cast<DWORD>(file->size), &sample), XXX_OK);
    file->Release();
    se::SVoiceFormat voiceFormat;
    voiceFormat.dwSampleRate = kRate;
    voiceFormat.bStereo = 1;
    se::CVoice2D* voice = nullptr;
    EXPECT_EQ(device.Create2DVoice(voiceFormat, &voice), XXX_OK);
    std::vector<SHORT> output;
    if (sample != nullptr && voice != nullptr) {
      // The group volume is written straight into the voice and applied before the sample starts,
      // so the first rendered frame already has it.
      voice->m_fGroupVolume.store(group);
      voice->ApplyVolume();
      EXPECT_EQ(voice->PlaySample(sample, params, 1.0f), XXX_OK);
      // Each step renders 2205 frames; 1000 ms make 20 steps and 88,200 values, two for each
      // frame. A length that is no multiple of 50 is rounded up to the next step.
      for (DWORD done = 0; done < ms; done += 50) {
        const std::vector<SHORT> step = XxxDSoundNullRender(device.GetDirectSound(), kRate * 50 / 1000);
        output.insert(output.end(), step.begin(), step.end());
        device.UpdateVoices();
      }
    }
    device.Shutdown();
    return output;
  }

  CGameData m_Data;
  // Must stay declared after m_Data, whose event table it is built on: members are constructed in
  // the order of their declaration.
  CSoundDescTable m_GameTable{&m_Data.m_SoundEvents};
};

TEST_F(SoundDataTest, TheMenuSoundsAreTheLoopingMusicAndTheClick) {
  const SoundDesc* music = Desc(se::SE_MENU_MUSIC_ID);
  const SoundDesc* click = Desc(se::SE_MENU_CLICK_ID);
  ASSERT_NE(music, nullptr);
  ASSERT_NE(click, nullptr);
  EXPECT_TRUE(music->bLoop);
  EXPECT_EQ(music->ChannelType, static_cast<DWORD>(se::eCT_Music));
  EXPECT_FALSE(click->bLoop);
  EXPECT_EQ(click->ChannelType, static_cast<DWORD>(se::eCT_UI));

  // Nothing loads while sound is off.
  Sound().LoadMenuSounds();
  EXPECT_EQ(music->sounds[0].pSample, nullptr);
  ASSERT_EQ(StartOnData(), XXX_OK);
  Sound().LoadMenuSounds();
  ASSERT_NE(music->sounds[0].pSample, nullptr);
  ASSERT_NE(click->sounds[0].pSample, nullptr);
  // One reference, and still one after the second LoadMenuSounds below: a variant that has its
  // sample is not loaded again.
  EXPECT_EQ(music->sounds[0].pSample->m_nRefs, 1);
  EXPECT_EQ(music->sounds[0].pSample->m_iScope, 0);
  EXPECT_FALSE(music->sounds[0].pSample->m_bDeferred);
  EXPECT_GT(click->sounds[0].pSample->GetDuration(), 0u);
  // Again: the variants keep their samples and references.
  Sound().LoadMenuSounds();
  EXPECT_EQ(music->sounds[0].pSample->m_nRefs, 1);
  Sound().Release();
  // The descriptor belongs to the test's table and outlives the release; its sample pointer is
  // cleared, so nothing dangles.
  EXPECT_EQ(music->sounds[0].pSample, nullptr);
}

TEST_F(SoundDataTest, TheMenuMusicSoundsAsTheFileOnABareVoice) {
  ASSERT_EQ(StartOnData(), XXX_OK);
  Sound().LoadMenuSounds();
  const SoundDesc* music = Desc(se::SE_MENU_MUSIC_ID);
  ASSERT_NE(music, nullptr);
  // Pinned because the bare voice below is given the same 0.92; a changed descriptor should fail
  // here and not as an unexplained difference in the output.
  ASSERT_EQ(music->fVolume, 0.92f);
  const std::vector<SHORT> played = SoundPlayRender(Sound(), se::SE_MENU_MUSIC_ID, 1000);
  ASSERT_EQ(played.size(), kRate * 2);
  // Guards against two silent outputs passing as equal: more than 1000 of the 88,200 values must
  // lie beyond 1000 either way.
  int loud = 0;
  for (SHORT s : played) loud += s > 1000 || s < -1000 ? 1 : 0;
  EXPECT_GT(loud, 1000);
  Sound().Release();

  se::SPlayParams params;
  params.fVolume = 0.92f;
  params.bLoop = 1;
  const std::vector<SHORT> bare = RenderBare(music->sounds[0].iSoundIndex.GetText(), 0.41f, params, 1000);
  ASSERT_EQ(bare.size(), played.size());
  // The size itself means "no difference". One index is reported instead of thousands of failures;
  // 44,100, for example, would be frame 22,050, half a second in.
  size_t firstDifference = bare.size();
  for (size_t i = 0; i < bare.size() && firstDifference == bare.size(); ++i) {
    if (bare[i] != played[i]) firstDifference = i;
  }
  EXPECT_EQ(firstDifference, bare.size());
}

TEST_F(SoundDataTest, SoundplayWritesTheRenderIntoItsFile) {
  ASSERT_EQ(StartOnData(), XXX_OK);
  Sound().LoadMenuSounds();
  const std::vector<SHORT> played = SoundPlayRender(Sound(), se::SE_MENU_MUSIC_ID, 1000);
  // SoundPlayRun gets the interface switched off and starts it itself from the options' data
  // folder.
  Sound().Release();

  // The process id keeps test runs at the same time from writing to one file.
  const std::filesystem::path wav =
      std::filesystem::temp_directory_path() / ("soundplay-" + std::to_string(::getpid()) + ".wav");
  SSoundPlayOptions options;
  options.strDataFolder = DataFolder();
  options.dwSoundId = se::SE_MENU_MUSIC_ID;
  options.dwMilliseconds = 1000;
  options.strWavPath = wav.string();
  ASSERT_EQ(SoundPlayRun(Sound(), options), 0);
  std::ifstream in(wav, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Removed before the checks, so a failing one leaves no file behind, and the last check can tell
  // that the refused run made none.
  std::filesystem::remove(wav);
  // The canonical 44-byte header, then the samples.
  ASSERT_EQ(bytes.size(), 44 + played.size() * 2);
  EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
  // The header keeps the channel count in two bytes at offset 22 and the rate in four at 24. The
  // zeroed DWORD lets the two-byte copy read correctly on a little-endian machine.
  DWORD channelsAndRate[2] = {0, 0};
  std::memcpy(&channelsAndRate[0], bytes.data() + 22, 2);
  std::memcpy(&channelsAndRate[1], bytes.data() + 24, 4);
  EXPECT_EQ(channelsAndRate[0], 2u);
  EXPECT_EQ(channelsAndRate[1], kRate);
  EXPECT_EQ(std::memcmp(bytes.data() + 44, played.data(), played.size() * 2), 0);

  // An unknown id: no file, status 1.
  options.dwSoundId = 12345;
  EXPECT_EQ(SoundPlayRun(Sound(), options), 1);
  EXPECT_FALSE(std::filesystem::exists(wav));
}

// Covers the defaults and the limits: 3000 ms without -seconds, the largest DWORD accepted as an
// id and one more refused. A length of 0, of 600.5 seconds or "nan" is refused, as are a second id
// and an option without its value.
TEST(SoundPlayOptionsTest, CommandLines) {
  struct SCase {
    std::vector<const char*> words;
    bool ok;
    DWORD id;
    DWORD ms;
    const char* wav;
  };
  const SCase cases[] = {
      {{"soundplay", "171019"}, true, 171019, 3000, ""},
      {{"soundplay", "-seconds", "1.5", "-wav", "out.wav", "7"}, true, 7, 1500, "out.wav"},
      {{"soundplay", "-data", "d", "4294967295"}, true, 0xFFFFFFFFu, 3000, ""},
      {{"soundplay"}, false, 0, 0, ""},
      {{"soundplay", "4294967296"}, false, 0, 0, ""},
      {{"soundplay", "-5"}, false, 0, 0, ""},
      {{"soundplay", "12abc"}, false, 0, 0, ""},
      {{"soundplay", "1", "2"}, false, 0, 0, ""},
      {{"soundplay", "1", "-seconds"}, false, 0, 0, ""},
      {{"soundplay", "1", "-seconds", "0"}, false, 0, 0, ""},
      {{"soundplay", "1", "-seconds", "600.5"}, false, 0, 0, ""},
      {{"soundplay", "1", "-seconds", "nan"}, false, 0, 0, ""},
  };
  for (const SCase& c : cases) {
    std::vector<char*> argv;
    // The parser takes main's char* array; the cast only fits the type, and the literals behind it
    // must not be written to.
    for (const char* w : c.words) argv.push_back(const_cast<char*>(w));
    SSoundPlayOptions options;
    std::string why;
    const bool ok = SoundPlayParseOptions(static_cast<int>(argv.size()), argv.data(), &options, &why);
    EXPECT_EQ(ok, c.ok) << c.words.back();
    // Refused lines carry only filler values in the table, so their options are not compared.
    if (!ok || !c.ok) continue;
    EXPECT_EQ(options.dwSoundId, c.id);
    EXPECT_EQ(options.dwMilliseconds, c.ms);
    EXPECT_EQ(options.strWavPath, c.wav);
  }
}

}  // namespace
}  // namespace soundenginetest
