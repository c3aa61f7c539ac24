// The files the game's sound plays: a scenario's own sound files ("cs\"
// names, which its package put into the game data's preloaded files) reach
// the sample store as the data set's do.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "gamedata/resources/ResourceRoot.h"
#include "gamedata/resources/ResourceSource.h"
#include "gamedata/tables/GameData.h"
#include "sound/SoundInterface.h"
#include "sound/engine/SampleStore.h"

namespace {

// A WAV file of 22,050 Hz, mono, 16 bits with `samples` samples of
// silence, from the format's byte layout.
std::vector<BYTE> GameSoundFilesWave(DWORD samples) {
  std::vector<BYTE> bytes;
  auto text = [&](const char* four) { bytes.insert(bytes.end(), four, four + 4); };
  auto word = [&](DWORD value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
  };
  const DWORD data = samples * 2;
  text("RIFF");
  word(36 + data, 4);
  text("WAVE");
  text("fmt ");
  word(16, 4);
  word(1, 2);          // PCM
  word(1, 2);          // mono
  word(22050, 4);      // samples a second
  word(22050 * 2, 4);  // bytes a second
  word(2, 2);          // block
  word(16, 2);         // bits
  text("data");
  word(data, 4);
  bytes.insert(bytes.end(), data, 0);
  return bytes;
}

// The game data's root replaced by an empty one over a preloaded set of
// the test's own while it lives.
class GameSoundFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pKept = g_GameData.m_pRoot;
    m_Root.SetPreloadSet(&m_Preloaded);
    g_GameData.m_pRoot = &m_Root;
  }
  void TearDown() override { g_GameData.m_pRoot = m_pKept; }
  CResourcePreloadSet m_Preloaded;
  CResourceRoot m_Root;
  CResourceRoot* m_pKept = nullptr;
};

TEST_F(GameSoundFilesTest, AScenariosOwnFileIsOpenedByItsName) {
  const std::vector<BYTE> wave = GameSoundFilesWave(2205);
  m_Preloaded.AddPreloaded("cs\\Tone.wav", wave.data(), static_cast<int>(wave.size()));
  CResourceSource* files = se::GameSoundFiles();
  ASSERT_NE(files, nullptr);
  EXPECT_TRUE(files->Exists("cs\\Tone.wav"));
  EXPECT_FALSE(files->Exists("cs\\Other.wav"));
  // The prefix is exact in its letter case; the data set has no such file.
  EXPECT_FALSE(files->Exists("CS\\Tone.wav"));
  SResourceData* opened = files->Open(".\\cs\\Tone.wav");
  ASSERT_NE(opened, nullptr);
  ASSERT_EQ(opened->size, static_cast<int>(wave.size()));
  EXPECT_EQ(std::memcmp(opened->data, wave.data(), wave.size()), 0);
  opened->Release();
  EXPECT_EQ(files->Open("cs\\Other.wav"), nullptr);
}

// A store without a device, as a run without a window has, learns the
// file's length through the game's sound files: 2,205 samples at 22,050 Hz.
TEST_F(GameSoundFilesTest, TheSampleStoreLoadsAScenariosOwnFile) {
  const std::vector<BYTE> wave = GameSoundFilesWave(2205);
  m_Preloaded.AddPreloaded("cs\\Tone.wav", wave.data(), static_cast<int>(wave.size()));
  se::CSampleStore store;
  ASSERT_EQ(store.Init(nullptr, se::GameSoundFiles()), XXX_OK);
  se::CSample* sample = store.Load("cs\\Tone.wav", false, 1);
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->GetDuration(), 100u);
  sample->Release();
  EXPECT_EQ(store.Load("cs\\Missing.wav", false, 1), nullptr);
}

}  // namespace
