// The sample skirmish with the game's sound on the null device: the game
// server's messages start the sample sounds that the sample types name
// (counted per sound and pinned), and the run's check values are those of
// the run without sound (the pinned skirmish output): the sound draws no
// synchronised random number and writes nothing the simulation reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "game/SimulationRunner.h"
#include "game/tests/SimulationTestSupport.h"
#include "gamedata/sounds/SoundDesc.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/tables/GameData.h"
#include "platform/dsound/DSoundBackend.h"
#include "sound/SoundInterface.h"
#include "sound/events/SoundEventHandler.h"

namespace {

constexpr LONG kSoundSkirmishFrames = 3000;
// The sample sounds of the events: a death, a weapon's hit and launch, a
// garrison (the menu click).
constexpr DWORD kSampleDie = 7100300;
constexpr DWORD kSampleHit = 7100400;
constexpr DWORD kSampleLaunch = 7100500;
constexpr DWORD kSampleGarrison = 6612558;

class SoundSkirmishTest : public SimTestRunFixture {
 protected:
  SoundSkirmishTest() : SimTestRunFixture("vorna-sound-skirmish-") {}
};

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Counts the waiting instances of each descriptor, then drops them.
void TakeStarted(se::CInterface& sound, std::map<DWORD, int>& counts) {
  for (se::CSoundInstance* i = sound.GetPending(); i != nullptr; i = i->m_pNext) ++counts[i->m_pDesc->dwUniqueId];
  sound.StopAll();
}

TEST_F(SoundSkirmishTest, ServerMessagesStartTheSampleSoundsAndLeaveTheSimulationAlone) {
  const std::string outPath = (m_Folder / "run.out").string();
  const std::string countsPath = (m_Folder / "counts.txt").string();
  const int answer = SimTestInChild([&] {
    XxxSetDSoundBackend(EXxxDSoundBackend::Null);
    se::CInterface sound;
    CHILD_CHECK(sound.Init(g_GameData.m_pRoot, nullptr) == 0x00048000u);
    CSoundDescTable table(&g_GameData.m_SoundEvents);
    table.InitFromGameData(nullptr);
    CHILD_CHECK(table.GetCount() == 30);
    sound.SetDescTable(&table);
    // The samples, as the game start's preload loads them.
    for (int i = 1; i <= table.GetCount(); ++i) {
      for (SSoundItem& item : sound.GetDesc(i)->sounds) item.pSample = sound.LoadSample(item.iSoundIndex.GetText(), false, 0);
    }
    SSimulationOptions options = FolderOptions("Skirmish.scn", kSoundSkirmishFrames);
    options.strScriptPath = VornaSourcePath("/data/scenarios/Skirmish.script");
    std::FILE* out = std::fopen(outPath.c_str(), "wb");
    std::FILE* err = std::fopen((m_Folder / "run.err").c_str(), "wb");
    CHILD_CHECK(out != nullptr && err != nullptr);
    std::map<DWORD, int> counts;
    // The runner starts the sound events with its game and ends them with
    // it; the sounds of the start and its two first frames are not counted.
    g_SoundEventHandler.SetInterface(&sound);
    {
      CSimulation run(options, out, err);
      CHILD_CHECK(run.Start());
      TakeStarted(sound, counts);
      counts.clear();
      while (!run.AtEnd()) {
        CHILD_CHECK(run.Step());
        TakeStarted(sound, counts);
      }
    }
    g_SoundEventHandler.SetInterface(nullptr);
    std::fclose(out);
    std::fclose(err);
    std::ofstream file(countsPath);
    for (const auto& [id, n] : counts) file << id << " " << n << "\n";
    sound.Release();
    return 0;
  });
  ASSERT_EQ(answer, 0) << SimTestReadText(m_Folder / "run.err");
  std::map<DWORD, int> counts;
  std::ifstream file(countsPath);
  for (DWORD id = 0; file >> id;) file >> counts[id];
  // Deaths (kind 1), hits (17: the instant hits; a hit in the frame of its
  // target's death went with the target's sounds), launches (16) and
  // garrisons and their ends (11, 12).
  // Deaths: the nine units player 0 loses to player 1's computer player,
  // player 1's two losses and the oak player 0's woodcutter fells.
  EXPECT_EQ(counts[kSampleDie], 12);
  EXPECT_EQ(counts[kSampleHit], 200);
  EXPECT_EQ(counts[kSampleLaunch], 213);
  // Garrisons and their ends: three (fewer since player 1 builds a chapel
  // and a cottage besides its barracks, and its town hall trains peasants
  // only).
  EXPECT_EQ(counts[kSampleGarrison], 3);
  EXPECT_EQ(counts.size(), 4u);
  // The same check values as the run without sound, frame by frame.
  const std::vector<std::string> pinned =
      TextLines(SimTestReadText(VornaSourcePath("/game/tests/data/Skirmish.expected")));
  // The scenario triggers' lines ("triggers <frame>: ...") are not pinned.
  std::vector<std::string> lines = TextLines(SimTestReadText(outPath));
  std::erase_if(lines, [](const std::string& line) { return line.rfind("triggers ", 0) == 0; });
  ASSERT_FALSE(lines.empty());
  ASSERT_GE(pinned.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], pinned[i]) << i;
}

}  // namespace
