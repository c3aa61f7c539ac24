// The sample skirmish played by computer players on both sides (-ai 0),
// with their race tactics switched on for these runs: two runs print the
// same lines, pinned in game/tests/data/SkirmishDuel.expected; runs saved
// at frames 1,000, 4,500 and 5,401 (and the rush mode's at 900, 1,500 and
// 2,401),
// continued in a fresh process from the run's file and from the
// game's saved game, repeat every gathering's growth, state line, computer
// player line and army line (the runner's own comparison, -expect), every
// entity and the computer players' entry. Then what the players do, as far
// as their lines show it, the human side's attack on the computer player
// (data/scenarios/SkirmishAttack.script) and the rush mode; and the watch
// that fails a run whose computer player stops giving orders.
//
// The test build runs the first 6,000 frames. The pinned output is remade
// on purpose only:
//   VORNA_REPIN_SKIRMISHDUEL=1 build/test/game_tests --gtest_filter='SimulationAiDuel.*'
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "ai/strategy/AIRaceSkirmish.h"
#include "core/objects/Crc32.h"
#include "game/SimulationRunner.h"
#include "game/SimulationSave.h"
#include "game/gamefiles/GameFileArchive.h"
#include "game/players/Player.h"
#include "gameserver/players/PlayerRecords.h"
#include "game/tests/SimulationTestSupport.h"
#include "files/PropertyArchive.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"

namespace {

namespace fs = std::filesystem;

constexpr LONG kDuelFrames = 6000;
constexpr const char* kDuelRepin = "VORNA_REPIN_SKIRMISHDUEL";
std::string DuelPinnedPath() { return VornaSourcePath("/game/tests/data/SkirmishDuel.expected"); }

// A word's number after its keyword in a computer player's line ("workers",
// "built", ...); -1 when the line has no such word.
long DuelValue(const std::string& line, const std::string& word) {
  std::istringstream words(line);
  for (std::string next; words >> next;)
    if (next == word && words >> next) return std::strtol(next.c_str(), nullptr, 10);
  return -1;
}

// The computer player line of the slot at the frame (empty: none).
std::string DuelLine(const std::vector<std::string>& ai, long frame, int slot) {
  const std::string head = "ai " + std::to_string(frame) + ": player " + std::to_string(slot) + " ";
  for (const std::string& line : ai)
    if (line.rfind(head, 0) == 0) return line;
  return std::string();
}

// The army lines of the frame.
std::vector<std::string> DuelArmies(const std::vector<std::string>& ai, long frame) {
  std::vector<std::string> armies;
  const std::string head = "army " + std::to_string(frame) + ": ";
  for (const std::string& line : ai)
    if (line.rfind(head, 0) == 0) armies.push_back(line);
  return armies;
}

// The lines a run prints that two runs compare: gathering, state, ai and
// army lines (the trigger lines aside).
std::vector<std::string> DuelCompared(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("triggers ", 0) != 0) lines.push_back(line);
  return lines;
}

class SimulationAiDuel : public SimTestRunFixture {
 protected:
  SimulationAiDuel() : SimTestRunFixture("vorna-ai-duel-") {}

  SSimulationOptions DuelOptions(LONG frames = kDuelFrames) const {
    SSimulationOptions options = FolderOptions("Skirmish.scn", frames);
    options.dwComputerSlots = 1u << 0;
    options.bPrintArmies = true;
    return options;
  }
  // The runs' child processes take the race tactics' switch as it stands
  // here.
  SRun RunPlaying(const SSimulationOptions& options, const std::string& name, bool raceTactics = true) {
    const bool kept = AIRaceTacticsEnabled();
    AISetRaceTacticsEnabled(raceTactics);
    SRun run = Run(options, name);
    AISetRaceTacticsEnabled(kept);
    return run;
  }
  SSimulationOptions RushOptions() const {
    SSimulationOptions options = FolderOptions("Skirmish.scn", 3000);
    options.bRushMode = true;
    options.bPrintArmies = true;
    return options;
  }

  // The frames a game is saved at and continued from, and the later frame
  // whose save holds the computer players' entry the continued runs match.
  struct SSavedFrames {
    std::vector<LONG> frames;
    LONG later;
  };
  static SSavedFrames DuelSaves() { return {{1000, 4500, 5401}, 5700}; }
  static SSavedFrames RushSaves() { return {{900, 1500, 2401}, 2700}; }
  // An uninterrupted game saved at every frame of its SSavedFrames (a save
  // leaves the game as it is, which the continued runs show), with its
  // saves, its output ("whole.out") and its entities file
  // ("whole.entities") in a folder of its own: run once in the process, by
  // the first test that needs it, and removed after the suite.
  struct SSavedWhole {
    fs::path folder;
    SRun run;
  };
  static inline SSavedWhole* s_pSavedDuel = nullptr;
  static inline SSavedWhole* s_pSavedRush = nullptr;
  static void TearDownTestSuite() {
    for (SSavedWhole** saved : {&s_pSavedDuel, &s_pSavedRush}) {
      if (*saved == nullptr) continue;
      std::error_code ignored;
      fs::remove_all((*saved)->folder, ignored);
      delete *saved;
      *saved = nullptr;
    }
  }
  const SSavedWhole& SavedWhole(SSimulationOptions options, const SSavedFrames& saves, SSavedWhole*& shared,
                                const char* name) {
    if (shared == nullptr) {
      auto* made = new SSavedWhole;
      made->folder = fs::temp_directory_path() / ("vorna-ai-duel-" + std::to_string(getpid()) + "-" + name);
      fs::remove_all(made->folder);
      fs::create_directories(made->folder);
      options.strSaveFolder = made->folder.string();
      options.strDumpFolder = made->folder.string();
      for (const LONG frame : saves.frames) options.extraSaves.emplace_back(frame, "at" + std::to_string(frame) + ".sav");
      options.extraSaves.emplace_back(saves.later, "later.sav");
      options.strEntitiesPath = (made->folder / "whole.entities").string();
      made->run = RunPlaying(options, "whole");
      std::ofstream out(made->folder / "whole.out", std::ios::binary | std::ios::trunc);
      out << made->run.out;
      shared = made;
    }
    return *shared;
  }
  // The whole game (6,000 frames), once in the process for the tests that
  // read it.
  const SSavedWhole& DuelWhole() { return SavedWhole(DuelOptions(), DuelSaves(), s_pSavedDuel, "duel"); }
  const SRun& Whole() { return DuelWhole().run; }
  // The rush mode's game (3,000 frames), once in the process.
  const SSavedWhole& RushWhole() { return SavedWhole(RushOptions(), RushSaves(), s_pSavedRush, "rush"); }
  void ExpectContinuedExactly(const SSimulationOptions& options, const SSavedWhole& whole, const SSavedFrames& saves);
  void ExpectReplayedAlike(const SSimulationOptions& options, const std::string& name);
};

TEST_F(SimulationAiDuel, TwoRunsPrintThePinnedLines) {
  const SRun& first = Whole();
  // The second run makes the runner's own comparison with the pinned lines
  // (-expect), unless they are being rewritten.
  const char* repin = std::getenv(kDuelRepin);
  const bool repinning = repin != nullptr && *repin != '\0';
  SSimulationOptions checked = DuelOptions();
  if (!repinning) checked.strExpectPath = DuelPinnedPath();
  const SRun second = RunPlaying(checked, "second");
  ASSERT_EQ(first.status, kSimExitOk) << first.errors;
  ASSERT_EQ(second.status, kSimExitOk) << second.errors;
  EXPECT_EQ(first.out, second.out);
  // Every 300 frames a line of each computer player, slot 0 then slot 1,
  // then their armies.
  ASSERT_EQ(first.states.size(), static_cast<std::size_t>(kDuelFrames / 30));
  for (long frame = 300; frame <= kDuelFrames; frame += 300) {
    EXPECT_FALSE(DuelLine(first.ai, frame, 0).empty()) << frame;
    EXPECT_FALSE(DuelLine(first.ai, frame, 1).empty()) << frame;
    EXPECT_FALSE(DuelArmies(first.ai, frame).empty()) << frame;
  }
  EXPECT_EQ(first.errors.find("AIException"), std::string::npos) << first.errors;
  const std::vector<std::string> lines = DuelCompared(first.out);
  if (repinning) {
    std::ofstream file(DuelPinnedPath(), std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) file << line << '\n';
    ASSERT_TRUE(file.good()) << DuelPinnedPath();
    std::printf("The duel's pinned output was rewritten: %s\n", DuelPinnedPath().c_str());
    return;
  }
  const std::vector<std::string> pinned = DuelCompared(SimTestReadText(DuelPinnedPath()));
  ASSERT_EQ(lines.size(), pinned.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    ASSERT_EQ(lines[i], pinned[i]) << "line " << i + 1 << " differs from the pinned output; when the change is meant, "
                                   << kDuelRepin << "=1 rewrites it";
  // The runner's own comparison with the pinned lines (the second run's)
  // agreed to the end.
  EXPECT_EQ(second.status, kSimExitOk) << second.errors;
}

// A game saved at some frames and each save continued in a fresh process,
// once from the run's own file and once from the game's saved game beside
// it: the continued run repeats every gathering's growth, state line,
// computer player line and army line of the uninterrupted one (the runner's
// own comparison, -expect), ends with every entity as it ended (in the
// slots the load gave), and at a later frame its computer players' entry is
// byte for byte the uninterrupted run's. Loading the run's file and saving
// it again at once gives the computer players' entry it holds.
void SimulationAiDuel::ExpectContinuedExactly(const SSimulationOptions& options, const SSavedWhole& shared,
                                              const SSavedFrames& saves) {
  const std::vector<LONG>& frames = saves.frames;
  const LONG later = saves.later;
  const SRun& whole = shared.run;
  ASSERT_EQ(whole.status, kSimExitOk) << whole.errors;
  const std::vector<std::string> entities = SimEntityStates(SimTestReadText(shared.folder / "whole.entities"));
  ASSERT_GT(entities.size(), 30u);
  std::vector<BYTE> bytes;
  SSimSave wholeLater;
  ASSERT_TRUE(SimTestReadSave(shared.folder / "later.sav", bytes, wholeLater));
  ASSERT_FALSE(wholeLater.ai.empty());
  for (const LONG frame : frames) {
    const std::string name = "at" + std::to_string(frame) + ".sav";
    for (const bool gameFile : {false, true}) {
      SCOPED_TRACE("saved at " + std::to_string(frame) + (gameFile ? " (the game's saved game)" : " (the run's file)"));
      const std::string run = (gameFile ? "game" : "run") + std::to_string(frame);
      // Continued without -ai: the save keeps which slots computer players
      // play.
      SSimulationOptions continued = options;
      continued.dwComputerSlots = 0;
      continued.strScenario.clear();
      continued.strLoadPath = (shared.folder / (gameFile ? SimGameSaveName(name) : name)).string();
      continued.strExpectPath = (shared.folder / "whole.out").string();
      continued.strEntitiesPath = (m_Folder / (run + ".entities")).string();
      continued.extraSaves.emplace_back(later, run + "-later.sav");
      if (!gameFile) continued.strSaveWhenLoaded = run + "-again.sav";
      const SRun loaded = RunPlaying(continued, run);
      ASSERT_EQ(loaded.status, kSimExitOk) << loaded.errors;
      // Every ai and army line from the first after the save on.
      std::vector<std::string> tail;
      for (const std::string& line : whole.ai)
        if (std::stol(line.substr(line.find(' ') + 1)) > frame) tail.push_back(line);
      EXPECT_FALSE(tail.empty());
      EXPECT_EQ(loaded.ai, tail);
      EXPECT_EQ(SimEntityStates(SimTestReadText(m_Folder / (run + ".entities"))), entities);
      SSimSave loadedLater;
      ASSERT_TRUE(SimTestReadSave(m_Folder / (run + "-later.sav"), bytes, loadedLater));
      EXPECT_EQ(XxxCrc32(loadedLater.ai.data(), loadedLater.ai.size(), nullptr),
                XxxCrc32(wholeLater.ai.data(), wholeLater.ai.size(), nullptr));
      EXPECT_TRUE(loadedLater.ai == wholeLater.ai);
      if (gameFile) continue;
      SSimSave saved;
      SSimSave again;
      ASSERT_TRUE(SimTestReadSave(shared.folder / name, bytes, saved));
      ASSERT_TRUE(SimTestReadSave(m_Folder / (run + "-again.sav"), bytes, again));
      EXPECT_TRUE(again.ai == saved.ai);
    }
  }
}

// The computer players against each other: saved while the first barracks
// goes up (1,000), while the strategic army walks (4,500) and on a frame
// between two thinks (5,401).
TEST_F(SimulationAiDuel, SavedAndContinuedItRepeatsEveryLineAndEntity) {
  ExpectContinuedExactly(DuelOptions(), DuelWhole(), DuelSaves());
}

// The rush mode, saved while the rush army forms (900), while it attacks
// (1,500) and between two thinks with members and other units dead but not
// yet gone (2,401).
TEST_F(SimulationAiDuel, TheRushModeSavedAndContinuedRepeatsEveryLineAndEntity) {
  ExpectContinuedExactly(RushOptions(), RushWhole(), RushSaves());
}

// Damaged copies of the computer players' game saved at frame 1,000: its
// computer players' entry cut at its first and last two points and 12 more
// spread through it, and 8 seeded byte changes in it (the file's CRC made
// anew). Each is loaded in one child process, one after the other: a cut is
// refused with the entry's code (0x80048005 for a read past its end,
// 0x80048811 for what its reader refuses), a changed byte loads or is
// refused with one of the two; the run ends cleanly, and after a refusal no
// player slot keeps a computer player. The whole save then loads in the
// same process.
TEST_F(SimulationAiDuel, DamagedComputerPlayerEntriesAreRefusedWithTheirCodes) {
  SSimulationOptions saving = DuelOptions(1001);
  saving.extraSaves.emplace_back(1000, "at1000.sav");
  ASSERT_EQ(RunPlaying(saving, "whole").status, kSimExitOk);
  std::vector<BYTE> bytes;
  SSimSave save;
  ASSERT_TRUE(SimTestReadSave(m_Folder / "at1000.sav", bytes, save));
  const std::size_t size = save.ai.size();
  ASSERT_GT(size, 1000u);
  struct SDamage {
    std::string name;
    std::vector<BYTE> file;
    bool cut;
  };
  std::vector<SDamage> saves;
  for (std::size_t cut = 0; cut < size; ++cut) {
    if (cut >= 2 && cut + 2 < size && cut % (size / 12) != 0) continue;
    SSimSave damaged = save;
    damaged.ai.resize(cut);
    saves.push_back({"AI.bin cut to " + std::to_string(cut), BuildSimulationSave(damaged), true});
  }
  unsigned seed = 241;
  for (int i = 0; i < 8; ++i) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t at = ((seed >> 8) & 0xFFFFFFu) % size;
    seed = seed * 1103515245u + 12345u;
    SSimSave damaged = save;
    damaged.ai[at] ^= static_cast<BYTE>(1 + ((seed >> 8) & 0xFFFFFFu) % 255);
    saves.push_back({"AI.bin byte " + std::to_string(at) + " changed", BuildSimulationSave(damaged), false});
  }
  saves.push_back({"whole", bytes, false});
  const fs::path results = m_Folder / "results.txt";
  const fs::path path = m_Folder / "damaged.sav";
  const bool kept = AIRaceTacticsEnabled();
  AISetRaceTacticsEnabled(true);
  SimTestInChild([&] {
    std::FILE* summary = std::fopen(results.c_str(), "wb");
    if (summary == nullptr) return 98;
    for (std::size_t i = 0; i < saves.size(); ++i) {
      alarm(120);
      {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(saves[i].file.data()),
                   static_cast<std::streamsize>(saves[i].file.size()));
      }
      SSimulationOptions options;
      options.strLoadPath = path.string();
      options.iLastFrame = 1010;
      options.bPrintArmies = true;
      options.strSaveFolder = m_Folder.string();
      options.strDumpFolder = m_Folder.string();
      char errText[8192] = {};
      std::FILE* out = std::fopen("/dev/null", "wb");
      std::FILE* err = fmemopen(errText, sizeof errText - 1, "w");
      const int status = out != nullptr && err != nullptr ? RunSimulation(options, out, err) : -1;
      if (out != nullptr) std::fclose(out);
      if (err != nullptr) std::fclose(err);
      int holders = 0;
      for (const SPlayerRecord& record : g_aPlayerRecords) holders += record.pAIHolder != nullptr ? 1 : 0;
      const char* damaged = std::strstr(errText, "\" is damaged [");
      std::fprintf(summary, "%zu %d %d %s\n", i, status, holders,
                   damaged != nullptr ? std::string(damaged + 14, 10).c_str() : "-");
      std::fflush(summary);
    }
    std::fclose(summary);
    return 0;
  });
  AISetRaceTacticsEnabled(kept);
  std::vector<std::string> lines;
  {
    std::istringstream in(SimTestReadText(results));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), saves.size()) << "the load of \"" << saves[std::min(lines.size(), saves.size() - 1)].name
                                        << "\" ended the process";
  int refused = 0;
  for (std::size_t i = 0; i < saves.size(); ++i) {
    std::istringstream line(lines[i]);
    std::size_t index = 0;
    int status = -1;
    int holders = -1;
    std::string code;
    line >> index >> status >> holders >> code;
    ASSERT_EQ(index, i);
    const std::string& name = saves[i].name;
    EXPECT_EQ(holders, 0) << name;
    if (name == "whole") {
      EXPECT_EQ(status, kSimExitOk) << name;
      continue;
    }
    if (saves[i].cut) EXPECT_EQ(status, kSimExitFailed) << name;
    if (status == kSimExitOk) continue;
    ++refused;
    EXPECT_EQ(status, kSimExitFailed) << name;
    EXPECT_TRUE(code == "0x80048005" || code == "0x80048811") << name << ": " << code;
    if (saves[i].cut && name != "AI.bin cut to 0") EXPECT_EQ(code, "0x80048005") << name;
  }
  std::printf("%zu damaged computer player entries: %d refused\n", saves.size() - 1, refused);
}

// What the two computer players do in the test build's 6,000 frames, as
// their lines show it. Pinned are only the floors the players meet; the
// others are reported (each player's finished buildings and trained units
// stay at 0 in these frames).
TEST_F(SimulationAiDuel, BothPlayersHarvestAndNoThinkFails) {
  const SRun& run = Whole();
  ASSERT_EQ(run.status, kSimExitOk) << run.errors;
  for (int slot = 0; slot < 2; ++slot) {
    SCOPED_TRACE("player " + std::to_string(slot));
    // By frame 3,000 at least 4 workers harvest (in some line up to it).
    long most = -1;
    for (long frame = 300; frame <= 3000; frame += 300)
      most = std::max(most, DuelValue(DuelLine(run.ai, frame, slot), "workers"));
    EXPECT_GE(most, 4);
    // Its gold or wood grew between two state lines after frame 1,500.
    bool grew = false;
    for (long frame = 1530; frame <= kDuelFrames && !grew; frame += 30)
      grew = SimTestStateValue(run.states, frame, slot, "gold") > SimTestStateValue(run.states, frame - 30, slot, "gold") ||
             SimTestStateValue(run.states, frame, slot, "wood") > SimTestStateValue(run.states, frame - 30, slot, "wood");
    EXPECT_TRUE(grew);
    for (long frame = 300; frame <= kDuelFrames; frame += 300) {
      const std::string line = DuelLine(run.ai, frame, slot);
      EXPECT_EQ(DuelValue(line, "exceptions"), 0) << line;
      // The think count: one think every third frame.
      EXPECT_EQ(DuelValue(line, "thinks"), frame / 3) << line;
      EXPECT_EQ(DuelValue(line, "bases"), 1) << line;
    }
    std::printf("player %d at frame %ld: %s\n", slot, static_cast<long>(kDuelFrames),
                DuelLine(run.ai, kDuelFrames, slot).c_str());
  }
  EXPECT_EQ(run.errors.find("AIException"), std::string::npos) << run.errors;
}

// Without their race tactics the computer players give no orders of their
// own: three game minutes after the start the watch fails the run, names
// the player and writes its brain page; unwatched the run ends well.
TEST_F(SimulationAiDuel, AComputerPlayerThatGivesNoOrderForThreeMinutesFailsTheRun) {
  const SRun idle = RunPlaying(DuelOptions(), "idle", false);
  EXPECT_EQ(idle.status, kSimExitFailed) << idle.errors;
  const std::string head = "computer player 0 has given no order since frame ";
  const std::size_t at = idle.errors.find(head);
  ASSERT_NE(at, std::string::npos) << idle.errors;
  const long since = std::strtol(idle.errors.c_str() + at + head.size(), nullptr, 10);
  // The run stopped 3 game minutes (5,400 frames) after the last order.
  const std::string stopped = "simulate: frame " + std::to_string(since + kSimStoppedFrames) + ": " + head;
  EXPECT_NE(idle.errors.find(stopped), std::string::npos) << idle.errors;
  EXPECT_EQ(idle.states.size(), static_cast<std::size_t>((since + kSimStoppedFrames) / 30));
  // Its brain page: the player's name, resources and headroom.
  const std::size_t brain = idle.errors.find("computer player 0's brain:\n");
  ASSERT_NE(brain, std::string::npos) << idle.errors;
  EXPECT_NE(idle.errors.find("Gold 250/250  Wood 250/250", brain), std::string::npos) << idle.errors;
  SSimulationOptions unwatched = DuelOptions();
  unwatched.bFailStoppedComputers = false;
  const SRun quiet = RunPlaying(unwatched, "unwatched", false);
  EXPECT_EQ(quiet.status, kSimExitOk) << quiet.errors;
  EXPECT_EQ(quiet.states.size(), static_cast<std::size_t>(kDuelFrames / 30));
}

// The slot -ai names is a skirmish computer player's slot, in the player
// table and in its slot record (what the computer player's military asks
// before it forms a strategic army), from the first frame on; a save keeps
// it, so the run's own save and the game's saved game beside it, loaded
// without -ai, give slot 0 the same type again. Slot 1 is the scenario's
// own computer player; no other slot changes.
TEST_F(SimulationAiDuel, TheAiSlotIsASkirmishComputerPlayersSlotAndItsSavesKeepIt) {
  // 0: as asked; 1 to 3 the slot types of slots 0, 1 and 2 at the start;
  // 4 and 5 the player table's types of slots 0 and 2.
  const auto types = [this](const SSimulationOptions& options) {
    return SimTestInChild([&options, this] {
      std::FILE* out = std::fopen((m_Folder / "types.out").c_str(), "wb");
      std::FILE* err = std::fopen((m_Folder / "types.err").c_str(), "wb");
      if (out == nullptr || err == nullptr) return 98;
      int answer = 0;
      {
        CSimulation run(options, out, err);
        if (!run.Start()) {
          answer = 1;
        } else if (g_aPlayerRecords[0].dwSlotType != kPlayerTypeSkirmishAI) {
          answer = 2;
        } else if (g_aPlayerRecords[1].dwSlotType != kPlayerTypeSkirmishAI) {
          answer = 3;
        } else if (g_aPlayerRecords[2].dwSlotType == kPlayerTypeSkirmishAI) {
          answer = 4;
        } else if (CPlayer::Get(0)->GetType() != kPlayerTypeSkirmishAI) {
          answer = 5;
        } else if (CPlayer::Get(2)->IsComputer()) {
          answer = 6;
        }
        while (answer == 0 && !run.AtEnd())
          if (!run.Step()) answer = 7;
      }
      std::fclose(out);
      std::fclose(err);
      return answer;
    });
  };
  SSimulationOptions whole = DuelOptions(400);
  whole.strSaveFolder = m_Folder.string();
  whole.extraSaves.emplace_back(301, "types.sav");
  ASSERT_EQ(types(whole), 0) << SimTestReadText(m_Folder / "types.err");
  // Played as a skirmish computer player, slot 0 sends its start army off
  // as its strategic army by its first computer player line.
  std::vector<std::string> ai;
  std::istringstream out(SimTestReadText(m_Folder / "types.out"));
  for (std::string line; std::getline(out, line);) ai.push_back(line);
  const std::string first = DuelLine(ai, 300, 0);
  EXPECT_GE(DuelValue(first, "strategic"), 4) << first;
  EXPECT_NE(first.find(" Advance "), std::string::npos) << first;
  for (const std::string& saved : {std::string("types.sav"), SimGameSaveName("types.sav")}) {
    SCOPED_TRACE(saved);
    SSimulationOptions loaded = DuelOptions(400);
    loaded.strScenario.clear();
    loaded.dwComputerSlots = 0;
    loaded.strLoadPath =
        (saved == "types.sav" ? SimTestContinuedSave(m_Folder / saved) : m_Folder / saved).string();
    EXPECT_EQ(types(loaded), 0) << SimTestReadText(m_Folder / "types.err");
  }
}

// A human slot the scenario does not have is refused before the game runs.
TEST_F(SimulationAiDuel, AComputerPlayerForASlotTheScenarioHasNotIsRefused) {
  SSimulationOptions options = DuelOptions(60);
  options.dwComputerSlots = 1u << 5;
  const SRun run = RunPlaying(options, "absent");
  EXPECT_EQ(run.status, kSimExitFailed);
  EXPECT_NE(run.errors.find("simulate: -ai 5: the scenario has no player in slot 5"), std::string::npos) << run.errors;
  EXPECT_TRUE(run.states.empty());
}

// The game recorded to frame 1,500 as the game writes its replay and
// played back in a fresh process: every gathering equal to the replay's own
// checksums and to the line the game printed, every state line too.
void SimulationAiDuel::ExpectReplayedAlike(const SSimulationOptions& options, const std::string& name) {
  const SRun recorded = RunPlaying(options, name);
  ASSERT_EQ(recorded.status, kSimExitOk) << recorded.errors;
  EXPECT_NE(recorded.errors.find("simulate: wrote the replay of frames 1 to 1500 to"), std::string::npos)
      << recorded.errors;
  SSimulationOptions replay;
  replay.strLoadPath = options.strReplayPath;
  const SRun played = RunPlaying(replay, name + "-played");
  ASSERT_EQ(played.status, kSimExitOk) << played.errors;
  EXPECT_NE(played.out.find("replay 1500 frames, 50 checksums compared"), std::string::npos) << played.out;
  // The gathering lines (the game's trigger lines are not the replay's).
  auto gatherings = [](const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const std::string& line : lines)
      if (!line.empty() && line[0] >= '0' && line[0] <= '9') kept.push_back(line);
    return kept;
  };
  ASSERT_EQ(gatherings(recorded.lines).size(), 50u);
  EXPECT_EQ(gatherings(played.lines), gatherings(recorded.lines));
  EXPECT_EQ(played.states, recorded.states);
}

// The game against the computer player (slot 0 the scenario's human, who
// gives no order) plays back from its replay alike. A game continued from a
// save has no replay of its own: asking for one stops the run before it
// plays.
TEST_F(SimulationAiDuel, TheGameAgainstItPlaysBackFromItsReplayWithEveryChecksumEqual) {
  SSimulationOptions options = DuelOptions(1500);
  options.dwComputerSlots = 0;
  options.strReplayPath = (m_Folder / "duel.rep").string();
  options.extraSaves.emplace_back(900, "at900.sav");
  ExpectReplayedAlike(options, "recorded");
  if (HasFatalFailure()) return;
  SSimulationOptions continued = options;
  continued.strScenario.clear();
  continued.dwComputerSlots = 0;
  continued.extraSaves.clear();
  continued.strLoadPath = (m_Folder / "at900.sav").string();
  continued.strReplayPath = (m_Folder / "continued.rep").string();
  const SRun refused = RunPlaying(continued, "continued");
  EXPECT_EQ(refused.status, kSimExitFailed);
  EXPECT_NE(refused.errors.find("simulate: -replay records a new game; a game continued by -load has no replay of its "
                                "own"),
            std::string::npos)
      << refused.errors;
  EXPECT_TRUE(refused.states.empty());
  EXPECT_FALSE(fs::exists(continued.strReplayPath));
}

// The two computer players' game (-ai 0): the replay's stored players keep
// slot 0 a skirmish computer player, so its replay starts the same two
// computer players and plays back alike.
TEST_F(SimulationAiDuel, TheAiAgainstAiGamePlaysBackFromItsReplayWithEveryChecksumEqual) {
  SSimulationOptions options = DuelOptions(1500);
  options.strReplayPath = (m_Folder / "duel-ai.rep").string();
  ExpectReplayedAlike(options, "duel");
}

// A script's order for a slot a computer player plays is refused before
// the game runs, by its line.
TEST_F(SimulationAiDuel, AScriptOrderForAComputerPlayersSlotIsRefused) {
  SSimulationOptions options = DuelOptions(60);
  options.strScriptText = "3 resources 0 250 250 0 0\n40 1 19 stop\n40 0 5 stop\n";
  const SRun run = RunPlaying(options, "ordered");
  EXPECT_EQ(run.status, kSimExitFailed);
  EXPECT_NE(run.errors.find("simulate: script line 3: player 0 is played by a computer player (-ai); the script gives "
                            "it no orders"),
            std::string::npos)
      << run.errors;
  EXPECT_TRUE(run.states.empty());
}

// The human side's army walks to the computer player's base from frame
// 300 on: the computer player's lines and armies, two runs alike. With
// the computer player building by its strategy, its strategic army meets
// the attackers on the way and falls back before them; the attackers
// follow it into the base, its army joins the base's defend army there
// (about frame 2,400), whose line shows its outburst target, and when the
// attackers are dead the defend army stands still again; the run goes to
// frame 3,900. (An attack that starts later, such as at frame 600, meets
// the strategic army when it has grown strong enough to beat the attackers
// at the base alone, and the defend army never gains a member.)
constexpr long kAttackStart = 300;
constexpr long kAttackFrames = 3900;

TEST_F(SimulationAiDuel, TheHumanSidesAttackOnTheComputerPlayerPlaysAlikeTwice) {
  SSimulationOptions options = FolderOptions("Skirmish.scn", kAttackFrames);
  options.strScriptPath = VornaSourcePath("/data/scenarios/SkirmishAttack.script");
  options.bPrintArmies = true;
  const SRun first = RunPlaying(options, "attack");
  const SRun second = RunPlaying(options, "attack2");
  ASSERT_EQ(first.status, kSimExitOk) << first.errors;
  ASSERT_EQ(second.status, kSimExitOk) << second.errors;
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(first.errors.find("script line"), std::string::npos) << first.errors;
  for (long frame = 300; frame <= kAttackFrames; frame += 300) {
    EXPECT_FALSE(DuelLine(first.ai, frame, 1).empty()) << frame;
    EXPECT_TRUE(DuelLine(first.ai, frame, 0).empty()) << frame;
  }
  // The main base's defend army (" <base>  1.DefendArmy") stands from the
  // start; some time after the attack started its members rose, in its
  // army line and in the ai line's defence count.
  auto defend = [&](long frame) {
    for (const std::string& line : DuelArmies(first.ai, frame))
      if (line.find(" 1.Base  1.DefendArmy\"") != std::string::npos) return line;
    return std::string();
  };
  auto members = [&](long frame) {
    long count = -1, at = 0;
    return std::sscanf(defend(frame).c_str(), "army %ld: 1 %ld", &at, &count) == 2 ? count : -1;
  };
  const long before = members(kAttackStart);
  ASSERT_GE(before, 0);
  long after = before;
  for (long frame = 1500; frame <= kAttackFrames; frame += 300) after = std::max(after, members(frame));
  EXPECT_GT(after, before) << defend(kAttackFrames);
  // Before the attack the defend army waits at its gathering point; once
  // the attackers are in the base its line shows the point of its outburst
  // or withdraw defence instead.
  auto target = [&](long frame) {
    char cell[32] = {};
    long count = 0, at = 0;
    return std::sscanf(defend(frame).c_str(), "army %ld: 1 %ld %31s", &at, &count, cell) == 3 ? std::string(cell)
                                                                                               : std::string();
  };
  const std::string gathering = target(kAttackStart);
  ASSERT_FALSE(gathering.empty());
  bool defended = false;
  for (long frame = 1500; frame <= kAttackFrames; frame += 300)
    if (members(frame) > 0 && target(frame) != gathering) defended = true;
  EXPECT_TRUE(defended) << defend(kAttackFrames);
  long defence = 0;
  for (long frame = 1500; frame <= kAttackFrames; frame += 300)
    defence = std::max(defence, DuelValue(DuelLine(first.ai, frame, 1), "defence"));
  EXPECT_GE(defence, 1);
}

// The rush mode: the computer player's armies, two runs alike.
TEST_F(SimulationAiDuel, TheRushModePlaysAlikeTwice) {
  const SSimulationOptions options = RushOptions();
  const SRun& first = RushWhole().run;
  const SRun second = RunPlaying(options, "rush2");
  ASSERT_EQ(first.status, kSimExitOk) << first.errors;
  ASSERT_EQ(second.status, kSimExitOk) << second.errors;
  EXPECT_EQ(first.out, second.out);
  // No race strategy in the rush mode.
  EXPECT_EQ(DuelValue(DuelLine(first.ai, 900, 1), "kind"), 0) << DuelLine(first.ai, 900, 1);
  EXPECT_NE(DuelLine(first.ai, 900, 1).find(" strategy none kind "), std::string::npos) << DuelLine(first.ai, 900, 1);
  // By frame 900 the computer player's army "Rush" has members and its
  // target in player 0's half of the map (map cells below 128, twice the
  // scenario's); the target moves with the enemy it goes for.
  std::vector<std::string> rush;
  for (const std::string& line : first.ai)
    if (line.size() > 7 && line.compare(line.size() - 7, 7, " \"Rush\"") == 0) rush.push_back(line);
  std::string at900;
  for (const std::string& line : rush)
    if (line.rfind("army 900: 1 ", 0) == 0) at900 = line;
  ASSERT_FALSE(at900.empty());
  int members = 0, x = 0, y = 0;
  ASSERT_EQ(std::sscanf(at900.c_str(), "army 900: 1 %d %d,%d", &members, &x, &y), 3) << at900;
  EXPECT_GE(members, 1);
  EXPECT_LT(x, 128);
  EXPECT_LT(y, 128);
  std::vector<std::string> targets;
  for (const std::string& line : rush) {
    const std::size_t at = line.find(' ', line.find(": 1 ") + 4);
    const std::string target = line.substr(at + 1, line.find(' ', at + 1) - at - 1);
    if (targets.empty() || targets.back() != target) targets.push_back(target);
  }
  EXPECT_GE(targets.size(), 2u);
}

// The four-player island map: four computer players in two teams (slot 0,
// which a run gives the local human as the main menu's skirmish does, by
// -ai 0), each with its line every 300 frames; two runs alike.
TEST_F(SimulationAiDuel, TheFourPlayerIslandMapPlaysAlikeTwice) {
  SSimulationOptions options = FolderOptions("SkirmishFour.scn", 600);
  options.dwComputerSlots = 1u << 0;
  options.bPrintArmies = true;
  const SRun first = RunPlaying(options, "four");
  const SRun second = RunPlaying(options, "four2");
  ASSERT_EQ(first.status, kSimExitOk) << first.errors;
  ASSERT_EQ(second.status, kSimExitOk) << second.errors;
  EXPECT_EQ(first.out, second.out);
  ASSERT_EQ(first.states.size(), 20u);
  for (int slot = 0; slot < 4; ++slot) {
    EXPECT_NE(first.states.back().find("player " + std::to_string(slot) + " units 8 buildings 2 "), std::string::npos)
        << first.states.back();
    EXPECT_EQ(DuelValue(DuelLine(first.ai, 600, slot), "bases"), 1) << DuelLine(first.ai, 600, slot);
  }
  EXPECT_EQ(first.errors.find("AIException"), std::string::npos) << first.errors;
  // The army lines give map cells, twice the scenario description's: on
  // this 256 x 256 map every target lies within 0 to 511, and the armies
  // of the east bases (description cells 228 to 244) stand past 256.
  std::istringstream lines(first.out);
  int armies = 0;
  int east = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("army ", 0) != 0) continue;
    int frame = 0, slot = 0, members = 0, x = -1, y = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "army %d: %d %d %d,%d", &frame, &slot, &members, &x, &y), 5) << line;
    ++armies;
    EXPECT_TRUE(x >= 0 && x < 512 && y >= 0 && y < 512) << line;
    if (x >= 256) ++east;
  }
  EXPECT_GT(armies, 0);
  EXPECT_GT(east, 0);
}

// The dispatched messages a replay recorded (its "Network" entry).
std::vector<SNetRecordedMessage> RecordedMessages(const std::string& path) {
  CGameFileArchive reader;
  reader.ReadArchiveHeader(path.c_str());
  CBinPropertyArchive archive(reader.OpenBinaryEntry("Network", false));
  std::vector<SNetRecordedMessage> messages;
  EXPECT_EQ(CNetGamePeer::ReadNetworkEntry(archive, messages), 0u);
  return messages;
}

// A little-endian word of an AI chat message's payload.
DWORD PayloadWord(const std::vector<BYTE>& payload, std::size_t at) {
  DWORD word = 0;
  if (at + 4 <= payload.size()) std::memcpy(&word, payload.data() + at, 4);
  return word;
}

// The four-player map with slot 0 the local human (no -ai): its scripted
// chat lines to the allies go to its ally's computer player (slot 1) as
// the game's chat does, which makes player 0 its leader and follows it:
// AI chat messages (kind 45) of player 0 in the recorded orders, code 1
// (leader 0) and code 2 for computer player 1 only (the enemies 2 and 3
// hear nothing), its answers on the allies' chat, and its strategic army's
// target at the leader's army (its swordsmen stand at cells 52,52; left to
// itself the army goes east, past cell 256).
TEST_F(SimulationAiDuel, TheFourPlayerMapsAllyFollowsItsHumanLeadersChat) {
  SSimulationOptions options = FolderOptions("SkirmishFour.scn", 300);
  options.bPrintArmies = true;
  options.strScriptText = "30 chat 0 I'm the leader\n60 chat 0 Follow me\n";
  options.bLocalSlotGiven = true;
  options.iLocalSlot = 0;
  options.strReplayPath = (m_Folder / "led.rep").string();
  const SRun run = RunPlaying(options, "led");
  ASSERT_EQ(run.status, kSimExitOk) << run.errors;
  std::vector<std::vector<DWORD>> orders;
  std::vector<std::string> answers;
  for (const SNetRecordedMessage& m : RecordedMessages(options.strReplayPath)) {
    ASSERT_FALSE(m.record.empty());
    if (m.record[0] == kNetMsgAIChat) {
      SNetMsgAIChat chat;
      ASSERT_EQ(NetDecode(m.record.data(), static_cast<DWORD>(m.record.size()), chat), 0u);
      EXPECT_EQ(m.ucSender, 0);
      std::vector<DWORD> words;
      for (std::size_t at = 0; at + 4 <= chat.payload.size(); at += 4) words.push_back(PayloadWord(chat.payload, at));
      orders.push_back(words);
    } else if (m.record[0] == kNetMsgChat) {
      SNetMsgChat chat;
      ASSERT_EQ(NetDecode(m.record.data(), static_cast<DWORD>(m.record.size()), chat), 0u);
      answers.push_back(std::to_string(m.ucSender) + " " + chat.strText);
    }
  }
  // Computer player, answer-to player, code and its arguments.
  const std::vector<std::vector<DWORD>> expected = {{1, 0, 1, 0}, {1, 0, 2}};
  EXPECT_EQ(orders, expected);
  const std::vector<std::string> said = {"0 .ai1 Yes master, you are my leader.",
                                         "0 .ai1 Yes master, I follow your lead."};
  EXPECT_EQ(answers, said);
  std::string strategic;
  for (const std::string& line : DuelArmies(run.ai, 300))
    if (line.rfind("army 300: 1 ", 0) == 0 && line.find("\"1.StrategicArmy\"") != std::string::npos) strategic = line;
  int members = 0, x = 0, y = 0;
  ASSERT_EQ(std::sscanf(strategic.c_str(), "army 300: 1 %d %d,%d", &members, &x, &y), 3) << strategic;
  EXPECT_GE(members, 1);
  EXPECT_LE(std::abs(x - 52), 8) << strategic;
  EXPECT_LE(std::abs(y - 52), 8) << strategic;
}

}  // namespace
