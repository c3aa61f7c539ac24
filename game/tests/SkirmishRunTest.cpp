// The sample skirmish (Scenarios\Skirmish.scn with data/scenarios/
// Skirmish.script, 3,000 frames), each run in a child process of its own
// (the game data and the game server are process-wide): two runs print the
// same output, which is the output pinned in game/tests/data/
// Skirmish.expected; a run saved at a gathering and continued in a fresh
// process agrees with the uninterrupted one; damaged saves of the skirmish
// load with a result code or are refused; the sample's weapons hurt.
//
// The pinned output is remade on purpose only, by one command (README.md,
// "The sample skirmish"):
//   VORNA_REPIN_SKIRMISH=1 build/test/game_tests --gtest_filter='SkirmishRun.*'
#include <gtest/gtest.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "VornaTestPaths.h"
#include "ai/strategy/AIRaceSkirmish.h"
#include "files/XxxLanguage.h"
#include "gameserver/players/PlayerRecords.h"
#include "game/SimulationRunner.h"
#include "game/SimulationSave.h"
#include "game/gamefiles/GameFileArchive.h"
#include "game/session/GameControl.h"
#include "game/session/GameControlCalls.h"
#include "game/tests/SimulationTestSupport.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/players/PlayerResources.h"
#include "gameserver/server/GameServer.h"
#include "gamedata/actions/ActionDefinition.h"
#include "spells/context/ActionContext.h"
#include "spells/damage/StandardHpModify.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/Damage.h"
#include "world/attributes/combat/OnDamage.h"
#include "core/thinkers/Thinker.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/death/DiePart.h"
#include "world/attributes/production/ProduceController.h"
#include "world/attributes/production/ProductionQueue.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityInfo.h"
#include "world/entities/EntityManager.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSkirmishScenario = "Skirmish.scn";
std::string SkirmishScriptPath() { return VornaSourcePath("/data/scenarios/Skirmish.script"); }
std::string SkirmishPinnedPath() { return VornaSourcePath("/game/tests/data/Skirmish.expected"); }
constexpr LONG kSkirmishFrames = 3000;
// The environment variable that rewrites the pinned output.
constexpr const char* kSkirmishRepin = "VORNA_REPIN_SKIRMISH";

// The scenario triggers' line at each gathering ("triggers <frame>: ...")
// and the statistics at the end ("stats ...") are left out: the
// skirmish's lines are its gathering and state lines.
bool IsSkirmishTriggerLine(const std::string& line) {
  return line.rfind("triggers ", 0) == 0 || line.rfind("stats", 0) == 0;
}

std::vector<std::string> SkirmishLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!IsSkirmishTriggerLine(line)) lines.push_back(line);
  return lines;
}

// What the sample skirmish's units and buildings did, as one uninterrupted
// run shows it frame by frame: one line an event, "<frame> <event>
// <unique number> <owner> ...":
//   placed <unique> <owner> <kind>        stood at the start (kind 1 a
//                                         unit, 2 a building)
//   trained <unique> <owner> <gold> <wood>  a unit that came later, with
//                                         the production cost of its type
//   site <unique> <owner> <gold> <wood>   a building begun later, with the
//                                         build cost of its type
//   built <unique> <owner>                such a building finished
//   dies <unique> <owner> <kind> by <p>   the entity began to die, killed
//                                         by player p (255: by none)
//   queued <producer> <owner> <gold> <wood>  at the end: a product still in
//                                         a producer's queue (paid when
//                                         ordered), with its type's cost
// Only the players' entities (slots 0 to 11) of kinds 1 and 2 are watched.
class CSkirmishTrace {
 public:
  explicit CSkirmishTrace(std::FILE* file) : m_pFile(file) {}
  void Look(LONG frame, bool start) {
    SEntitySlotIterator it(nullptr);
    while (SEntity* e = it.Next()) {
      if (e->pType == nullptr || e->Owner >= 12 || (e->pType->cType != 1 && e->pType->cType != 2)) continue;
      const unsigned unique = static_cast<unsigned>(e->Id.uqId);
      const int kind = e->pType->cType;
      SSeen& seen = m_Seen[unique];
      if (!seen.bKnown) {
        seen.bKnown = true;
        if (start) {
          std::fprintf(m_pFile, "%d placed %u %u %d\n", static_cast<int>(frame), unique, unsigned{e->Owner}, kind);
          seen.bBuilt = true;
        } else {
          const float* cost = kind == 1 ? GetEntityTypeAltCost(e->pType) : GetEntityTypeCost(e->pType);
          std::fprintf(m_pFile, "%d %s %u %u %.0f %.0f\n", static_cast<int>(frame), kind == 1 ? "trained" : "site",
                       unique, unsigned{e->Owner}, cost != nullptr ? static_cast<double>(cost[0]) : 0.0,
                       cost != nullptr ? static_cast<double>(cost[1]) : 0.0);
          seen.bBuilt = kind == 1;
        }
      }
      if (!seen.bBuilt && g_pCAOnBuild != nullptr && g_pCAOnBuild->IsBuilt(e)) {
        seen.bBuilt = true;
        std::fprintf(m_pFile, "%d built %u %u\n", static_cast<int>(frame), unique, unsigned{e->Owner});
      }
      const bool dying = e->DeadTime != 0 || (g_pCADie != nullptr && g_pCADie->IsDying(e));
      if (dying && !seen.bDied) {
        seen.bDied = true;
        const auto* part = g_pCADie != nullptr ? static_cast<const CDiePart*>(g_pCADie->GetPart(e)) : nullptr;
        std::fprintf(m_pFile, "%d dies %u %u %d by %u\n", static_cast<int>(frame), unique, unsigned{e->Owner}, kind,
                     part != nullptr ? unsigned{part->m_ucKillerPlayer} : 255u);
      }
    }
  }

  // What the producers still have in their queues when the run ends.
  void LookQueues(LONG frame) {
    if (g_pCAProduce == nullptr) return;
    SEntitySlotIterator it(nullptr);
    while (SEntity* e = it.Next()) {
      if (e->pType == nullptr || e->Owner >= 12) continue;
      const ProducePart* part = g_pCAProduce->GetProducePart(e);
      if (part == nullptr) continue;
      std::vector<const ProduceItem*> items;
      for (int i = 0; i < part->GetRunningCount(); ++i) items.push_back(part->GetRunningItem(i));
      for (int i = 0; i < part->GetWaitingCount(); ++i) items.push_back(part->GetWaitingItem(i));
      for (const ProduceItem* item : items) {
        const SEntityType* type = item != nullptr ? item->GetProductType() : nullptr;
        if (type == nullptr) continue;
        const float* cost = type->cType == 1 ? GetEntityTypeAltCost(type) : GetEntityTypeCost(type);
        std::fprintf(m_pFile, "%d queued %u %u %.0f %.0f\n", static_cast<int>(frame), static_cast<unsigned>(e->Id.uqId),
                     unsigned{e->Owner}, cost != nullptr ? static_cast<double>(cost[0]) : 0.0,
                     cost != nullptr ? static_cast<double>(cost[1]) : 0.0);
      }
    }
  }

 private:
  struct SSeen {
    bool bKnown = false;
    bool bBuilt = false;
    bool bDied = false;
  };
  std::FILE* m_pFile;
  std::map<unsigned, SSeen> m_Seen;
};

// One uninterrupted run of the skirmish with its statistics at the end and
// its trace, made once in a child process and shared by the tests that
// read it (each run is a whole game: CI time).
struct SSkirmishShared {
  fs::path folder;
  int status = -1;
  std::string out;
  std::string errors;
  std::string trace;
  ~SSkirmishShared() {
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
  }
};

const SSkirmishShared& SkirmishShared() {
  static const std::unique_ptr<SSkirmishShared> shared = [] {
    auto made = std::make_unique<SSkirmishShared>();
    made->folder = fs::temp_directory_path() / ("vorna-skirmish-shared-" + std::to_string(getpid()));
    fs::remove_all(made->folder);
    fs::create_directories(made->folder);
    const fs::path out = made->folder / "whole.out";
    const fs::path err = made->folder / "whole.err";
    const fs::path trace = made->folder / "whole.trace";
    const int answer = SimTestInChild([&] {
      SSimulationOptions options;
      options.strScenario = kSkirmishScenario;
      options.iLastFrame = kSkirmishFrames;
      options.strSaveFolder = made->folder.string();
      options.strDumpFolder = made->folder.string();
      options.strScriptPath = SkirmishScriptPath();
      options.bPrintStatistics = true;
      std::FILE* o = std::fopen(out.c_str(), "wb");
      std::FILE* e = std::fopen(err.c_str(), "wb");
      std::FILE* t = std::fopen(trace.c_str(), "wb");
      if (o == nullptr || e == nullptr || t == nullptr) return 98;
      int status = kSimExitOk;
      {
        CSimulation run(options, o, e);
        CSkirmishTrace watch(t);
        if (!run.Start()) {
          status = kSimExitFailed;
        } else {
          watch.Look(run.GetFrame(), true);
          while (status == kSimExitOk && !run.AtEnd()) {
            if (!run.Step()) status = run.Failed() ? kSimExitFailed : kSimExitOutOfSync;
            watch.Look(run.GetFrame(), false);
          }
          watch.LookQueues(run.GetFrame());
          if (status == kSimExitOk && !run.Finish()) status = run.Failed() ? kSimExitFailed : kSimExitOutOfSync;
        }
      }
      std::fclose(o);
      std::fclose(e);
      std::fclose(t);
      return 10 + status;
    });
    made->status = answer >= 10 && answer < 97 ? answer - 10 : -1;
    made->out = SimTestReadText(out);
    made->errors = SimTestReadText(err);
    made->trace = SimTestReadText(trace);
    return made;
  }();
  return *shared;
}

class SkirmishTest : public SimTestRunFixture {
 protected:
  SkirmishTest() : SimTestRunFixture("vorna-skirmish-") {}

  SRun Run(const SSimulationOptions& options, const std::string& name, const std::filesystem::path& cwd = {}) {
    SRun run = SimTestRunFixture::Run(options, name, cwd);
    std::erase_if(run.lines, IsSkirmishTriggerLine);
    return run;
  }

  // The shared uninterrupted run as a run of the fixture.
  static SRun Shared() {
    const SSkirmishShared& shared = SkirmishShared();
    SRun run;
    run.status = shared.status;
    run.out = shared.out;
    run.errors = shared.errors;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("state ", 0) == 0)
        run.states.push_back(line);
      else if (line.rfind("ai ", 0) == 0 || line.rfind("army ", 0) == 0)
        run.ai.push_back(line);
      else if (!IsSkirmishTriggerLine(line))
        run.lines.push_back(line);
    }
    return run;
  }

  SSimulationOptions Options(LONG frames = kSkirmishFrames) const {
    SSimulationOptions options = FolderOptions(kSkirmishScenario, frames);
    options.strScriptPath = SkirmishScriptPath();
    return options;
  }

  // Writes the bytes as a file of the test's folder; its path.
  std::string WriteFile(const std::string& name, const std::vector<BYTE>& bytes) const {
    const fs::path path = m_Folder / name;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
};

// The pair of a gathering line, high word first, and its frame.
unsigned long long SkirmishPair(const std::string& line, int index) {
  std::istringstream words(line);
  std::string word;
  words >> word;
  for (int i = 0; i <= index; ++i) words >> word;
  return std::stoull(word, nullptr, 16);
}

long SkirmishFrame(const std::string& line) { return std::stol(line.substr(0, line.find(' '))); }

using SkirmishRun = SkirmishTest;

TEST_F(SkirmishRun, TwoProcessesPrintThePinnedOutput) {
  // The first is the shared run, which adds its statistics at the end.
  const SRun first = Shared();
  const SRun second = Run(Options(), "second");
  ASSERT_EQ(first.status, kSimExitOk) << first.errors;
  ASSERT_EQ(second.status, kSimExitOk) << second.errors;
  EXPECT_EQ(first.out.substr(0, first.out.find("\nstats ") + 1), second.out);
  EXPECT_EQ(second.out.find("stats"), std::string::npos);
  // Frames 30 to 3,000: each gathering line followed by the state line of
  // its frame, and every 300 frames the computer player's line.
  const std::vector<std::string> lines = SkirmishLines(first.out);
  ASSERT_EQ(lines.size(), 210u);
  std::vector<std::string> computer;
  std::vector<std::string> gatherings;
  for (const std::string& line : lines) (line.rfind("ai ", 0) == 0 ? computer : gatherings).push_back(line);
  ASSERT_EQ(gatherings.size(), 200u);
  ASSERT_EQ(computer.size(), 10u);
  for (std::size_t i = 0; i < computer.size(); ++i)
    EXPECT_EQ(computer[i].rfind("ai " + std::to_string(300 * (i + 1)) + ": player 1 race 0 strategy ", 0), 0u)
        << computer[i];
  // The scenario's end-game rule watches from its first second to the end
  // without deciding the game: no result line.
  EXPECT_NE(first.out.find("triggers 3000: running 1 "), std::string::npos);
  EXPECT_EQ(first.out.find("result "), std::string::npos);
  for (std::size_t i = 0; i < gatherings.size(); i += 2) {
    const std::string frame = std::to_string(30 * (i / 2 + 1));
    EXPECT_EQ(gatherings[i].substr(0, frame.size() + 1), frame + " ") << i;
    EXPECT_EQ(gatherings[i + 1].rfind("state " + frame + ": player 0 units ", 0), 0u) << gatherings[i + 1];
  }
  // Both players start with their 12 units (player 1's scout east of
  // player 0's base makes it 13) and 2 buildings; the script gives player 0
  // 250 gold and 250 wood, player 1 400 and 350.
  EXPECT_EQ(first.states.front(),
            "state 30: player 0 units 12 buildings 2 gold 250.0 wood 250.0 stone 0.0 gem 0.0; "
            "player 1 units 13 buildings 2 gold 400.0 wood 350.0 stone 0.0 gem 0.0");
  // Frame 120: player 0's barracks is placed and paid (150 gold, 100 wood);
  // player 1's computer player has not spent anything yet.
  EXPECT_EQ(first.states[3],
            "state 120: player 0 units 12 buildings 3 gold 100.0 wood 150.0 stone 0.0 gem 0.0; "
            "player 1 units 13 buildings 2 gold 400.0 wood 350.0 stone 0.0 gem 0.0");
  // Frame 630: player 0's peasant (50 gold) has come out of its town hall.
  EXPECT_EQ(first.states[20].rfind("state 630: player 0 units 13 buildings 3 ", 0), 0u) << first.states[20];
  EXPECT_NE(first.states[20].find("player 1 units 13 buildings 2 "), std::string::npos) << first.states[20];
  // Frame 690: player 1's strategy has placed its barracks by its town hall:
  // 150 gold and 100 wood paid from what its miners brought in (440).
  EXPECT_NE(first.states[22].find("player 1 units 13 buildings 3 gold 290.0 wood 250.0 "), std::string::npos)
      << first.states[22];
  // Player 0's army attacks up the hill, where player 1's start army stands:
  // player 0 loses its first swordsman by frame 1,410; player 1's first
  // new peasant (its town hall trains peasants only) has come out by then
  // and its first loss comes by 1,650.
  EXPECT_EQ(first.states[45].rfind("state 1380: player 0 units 13 ", 0), 0u) << first.states[45];
  EXPECT_EQ(first.states[46].rfind("state 1410: player 0 units 12 ", 0), 0u) << first.states[46];
  EXPECT_NE(first.states[47].find("player 1 units 14 buildings 3 "), std::string::npos) << first.states[47];
  EXPECT_NE(first.states[53].find("player 1 units 14 "), std::string::npos) << first.states[53];
  EXPECT_NE(first.states[54].find("player 1 units 13 "), std::string::npos) << first.states[54];
  // Player 1 wins the fight: player 0 loses its four swordsmen, its three
  // archers, its wyvern and the swordsman its barracks made (out by 2,070),
  // player 1 one swordsman and its wyvern, and trains more units. Player 0
  // ends with its five peasants; player 1 with 16 units and five
  // buildings (its town hall and tower, the barracks, the chapel and a
  // cottage), and 100 gold that its plans' reservations keep from a fifth
  // peasant. Player 0's woodcutter felled
  // its oak and brought four loads of wood home (40); player 1's wood is
  // what the script gave it less its barracks, chapel and cottage.
  EXPECT_EQ(first.states[68].rfind("state 2070: player 0 units 7 buildings 3 ", 0), 0u) << first.states[68];
  EXPECT_EQ(first.states.back(),
            "state 3000: player 0 units 5 buildings 3 gold 100.0 wood 190.0 stone 0.0 gem 0.0; "
            "player 1 units 16 buildings 5 gold 100.0 wood 130.0 stone 0.0 gem 0.0");
  // Its last line: five units trained (four peasants and a swordsman) and
  // three buildings finished since the start, and its strategic army on its
  // way to player 0's town hall (24,24 in the army's cells).
  EXPECT_NE(computer.back().find(" trained 5 built 3 "), std::string::npos) << computer.back();
  EXPECT_NE(computer.back().find(" strategic 6 Advance 77,74 "), std::string::npos) << computer.back();
  EXPECT_NE(computer.back().find(" exceptions 0"), std::string::npos) << computer.back();
  // The orders reached the command sum; player 1's computer player follows
  // no script of orders: its commands are its strategy's, summed apart
  // from the players' orders.
  EXPECT_NE(SkirmishPair(first.lines.front(), 4), SkirmishPair(first.lines.back(), 4));
  EXPECT_NE(SkirmishPair(first.lines.front(), 5), SkirmishPair(first.lines.back(), 5));
  EXPECT_EQ(first.errors.find("computer player 1 gives"), std::string::npos) << first.errors;
  EXPECT_EQ(first.errors.find("not available yet"), std::string::npos) << first.errors;
  EXPECT_EQ(first.errors.find("has no type"), std::string::npos) << first.errors;
  // Two of the script's orders find no unit and are named (the run goes
  // on): archer 15, which the self-kill at 2,200 names, fell at 2,013, and
  // at 2,450 player 0 has no archer left to attack with.
  EXPECT_NE(first.errors.find("simulate: script line 102: selfkill: unit 15 does not exist"), std::string::npos)
      << first.errors;
  EXPECT_NE(first.errors.find("simulate: script line 97: attack: player 0 has no live unit of type 22"),
            std::string::npos)
      << first.errors;
  std::size_t named = 0;
  for (std::size_t at = first.errors.find("script line "); at != std::string::npos;
       at = first.errors.find("script line ", at + 1))
    ++named;
  EXPECT_EQ(named, 2u) << first.errors;
  // The pinned output: rewritten when asked, compared otherwise.
  const char* repin = std::getenv(kSkirmishRepin);
  if (repin != nullptr && *repin != '\0') {
    std::ofstream file(SkirmishPinnedPath(), std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) file << line << '\n';
    ASSERT_TRUE(file.good()) << SkirmishPinnedPath();
    std::printf("The skirmish's pinned output was rewritten: %s\n", SkirmishPinnedPath().c_str());
    return;
  }
  const std::string pinned = SimTestReadText(SkirmishPinnedPath());
  ASSERT_FALSE(pinned.empty()) << SkirmishPinnedPath();
  const std::vector<std::string> expected = SkirmishLines(pinned);
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    ASSERT_EQ(lines[i], expected[i]) << "line " << i + 1 << " differs from the pinned output; when the change is meant, "
                                     << kSkirmishRepin << "=1 rewrites it";
  // The runner's own comparison with the pinned lines agrees to the end.
  SSimulationOptions checked = Options();
  checked.strExpectPath = SkirmishPinnedPath();
  const SRun compared = Run(checked, "compared");
  EXPECT_EQ(compared.status, kSimExitOk) << compared.errors;
}

// The figure under a heading in a player's statistics lines ("stats
// <slot> <page>: <heading> <figure>; ..."), and the text after it (the
// balance of a harvested resource, "(0)"); -1 and "" when missing.
long SkirmishFigure(const std::string& out, int slot, const std::string& heading, std::string* after = nullptr) {
  std::istringstream lines(out);
  const std::string head = "stats " + std::to_string(slot) + " ";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(head, 0) != 0 || line.find(": ") == std::string::npos) continue;
    std::istringstream columns(line.substr(line.find(": ") + 2));
    for (std::string column; std::getline(columns, column, ';');) {
      if (!column.empty() && column[0] == ' ') column.erase(0, 1);
      if (column.rfind(heading + " ", 0) != 0) continue;
      std::istringstream words(column.substr(heading.size() + 1));
      long figure = -1;
      words >> figure;
      if (after != nullptr) std::getline(words >> std::ws, *after);
      return figure;
    }
  }
  return -1;
}

// What the trace of the shared run counts for a player.
struct SSkirmishCounts {
  int placedUnits = 0;
  int placedBuildings = 0;
  int trained = 0;
  int sites = 0;
  int built = 0;
  int queued = 0;         // still in a producer's queue at the end
  int unitsLost = 0;      // to another player
  int unitsKilled = 0;    // of another player
  int givenUp = 0;        // its own units it killed (the self-kill order)
  int buildingsLost = 0;
  int buildingsDestroyed = 0;
  long goldSpent = 0;
  long woodSpent = 0;
};

std::vector<SSkirmishCounts> SkirmishCountsOf(const std::string& trace) {
  std::vector<SSkirmishCounts> counts(12);
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    long frame = 0;
    std::string event;
    unsigned unique = 0, owner = 0;
    words >> frame >> event >> unique >> owner;
    if (owner >= counts.size()) continue;
    SSkirmishCounts& c = counts[owner];
    if (event == "placed") {
      int kind = 0;
      words >> kind;
      ++(kind == 1 ? c.placedUnits : c.placedBuildings);
    } else if (event == "trained" || event == "site") {
      long gold = 0, wood = 0;
      words >> gold >> wood;
      ++(event == "trained" ? c.trained : c.sites);
      c.goldSpent += gold;
      c.woodSpent += wood;
    } else if (event == "queued") {
      long gold = 0, wood = 0;
      words >> gold >> wood;
      ++c.queued;
      c.goldSpent += gold;
      c.woodSpent += wood;
    } else if (event == "built") {
      ++c.built;
    } else if (event == "dies") {
      int kind = 0;
      std::string by;
      unsigned killer = 255;
      words >> kind >> by >> killer;
      if (killer == owner) {
        ++c.givenUp;
      } else if (killer < counts.size()) {
        ++(kind == 1 ? c.unitsLost : c.buildingsLost);
        ++(kind == 1 ? counts[killer].unitsKilled : counts[killer].buildingsDestroyed);
      }
    }
  }
  return counts;
}

// The end-game statistics of the skirmish, as -stats prints them at the
// end of the shared run, agree with what the run's units and buildings
// did (its trace): a kill counts for the killer's player and a loss for
// the victim's, a unit given up by its own player's self-kill order in
// neither; the units and buildings produced are those that stood at the
// start and those finished later; the gold and wood spent are the costs of
// the sites placed and the units trained, paid when ordered, and the
// harvested amounts what came in: the stock the script set and every load
// delivered, so that harvested less spent is what the player holds at the
// end. The figures the skirmish is known for are pinned too.
TEST(SkirmishStatistics, TheFiguresCountWhatTheUnitsAndBuildingsDid) {
  const SSkirmishShared& run = SkirmishShared();
  ASSERT_EQ(run.status, kSimExitOk) << run.errors;
  ASSERT_FALSE(run.trace.empty());
  const std::vector<SSkirmishCounts> counts = SkirmishCountsOf(run.trace);
  std::vector<std::string> states;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("state ", 0) == 0) states.push_back(line);
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE("player " + std::to_string(p));
    const SSkirmishCounts& c = counts[static_cast<std::size_t>(p)];
    const auto figure = [&](const char* heading) { return SkirmishFigure(run.out, p, heading); };
    EXPECT_EQ(figure("Units Produced"), c.placedUnits + c.trained);
    EXPECT_EQ(figure("Units Killed"), c.unitsKilled);
    EXPECT_EQ(figure("Units Lost"), c.unitsLost);
    EXPECT_EQ(figure("Building Produced"), c.placedBuildings + c.built);
    EXPECT_EQ(figure("Building Destroyed"), c.buildingsDestroyed);
    EXPECT_EQ(figure("Building Lost"), c.buildingsLost);
    EXPECT_EQ(figure("Gold Spent"), c.goldSpent);
    EXPECT_EQ(figure("Wood Spent"), c.woodSpent);
    for (const auto& [harvested, spent, word] :
         {std::tuple<const char*, const char*, const char*>{"Gold Harvested", "Gold Spent", "gold"},
          {"Wood Harvested", "Wood Spent", "wood"}, {"Gem Harvested", "Gem Spent", "gem"}}) {
      std::string balance;
      const long in = SkirmishFigure(run.out, p, harvested, &balance);
      // No gifts between the players: the balance is 0.
      EXPECT_EQ(balance, "(0)") << harvested;
      EXPECT_EQ(in - figure(spent), static_cast<long>(SimTestStateValue(states, kSkirmishFrames, p, word))) << word;
      // The stock the script set by frame 30, and what was delivered.
      EXPECT_GE(in, static_cast<long>(SimTestStateValue(states, 30, p, word))) << word;
    }
    // Gold came in: more than the stock of the start.
    EXPECT_GT(figure("Gold Harvested"), static_cast<long>(SimTestStateValue(states, 30, p, "gold")));
    // The killers gained experience.
    EXPECT_GT(figure("Xp Gained"), 0);
    // The scores are made of the figures.
    EXPECT_EQ(figure("Resource Score"),
              figure("Gold Harvested") + figure("Wood Harvested") / 2 + 2 * figure("Gem Harvested"));
    EXPECT_EQ(figure("Total Score"), figure("Unit Score") + figure("Building Score") + figure("Resource Score"));
    // Player 0 trains the script's peasant and swordsman; player 1's race
    // strategy has its town hall train four peasants and its barracks a
    // swordsman; the plan of a fifth peasant is not ordered by the end (the
    // gold the other plans hold leaves too little for it). Player 0 loses nine units to
    // player 1 (its four swordsmen of the start, three archers, its wyvern
    // and its new swordsman), player 1 two to player 0 (a swordsman and its
    // wyvern).
    EXPECT_EQ(c.trained, p == 0 ? 2 : 5);
    EXPECT_EQ(c.queued, 0);
    EXPECT_EQ(c.unitsLost, p == 0 ? 9 : 2);
    EXPECT_EQ(c.unitsKilled, p == 0 ? 2 : 9);
  }
  // Player 0 starts with 12 units and 2 buildings and builds one barracks
  // (150 gold, 100 wood) besides its peasant (50 gold) and swordsman (90
  // gold); the archer its script gives up has fallen before. Player 1 has
  // its scout more, builds a barracks, a chapel (60 gold, 80 wood) and a
  // cottage (60 gold, 40 wood), all three finished when the figures are
  // taken, and pays for four peasants (50 gold each) and a swordsman.
  // Player 0's woodcutter brings four loads of wood home (40); player 1's
  // builds instead.
  EXPECT_EQ(SkirmishFigure(run.out, 0, "Wood Harvested"), 250 + 40);
  EXPECT_EQ(SkirmishFigure(run.out, 1, "Wood Harvested"), 350);
  EXPECT_EQ(counts[0].placedUnits, 12);
  EXPECT_EQ(counts[1].placedUnits, 13);
  EXPECT_EQ(counts[0].givenUp, 0);
  EXPECT_EQ(counts[1].givenUp, 0);
  EXPECT_EQ(SkirmishFigure(run.out, 0, "Building Produced"), 3);
  EXPECT_EQ(SkirmishFigure(run.out, 1, "Building Produced"), 5);
  EXPECT_EQ(SkirmishFigure(run.out, 0, "Gold Spent"), 150 + 50 + 90);
  EXPECT_EQ(SkirmishFigure(run.out, 1, "Gold Spent"), 150 + 60 + 60 + 4 * 50 + 90);
  EXPECT_EQ(SkirmishFigure(run.out, 0, "Wood Spent"), 100);
  EXPECT_EQ(SkirmishFigure(run.out, 1, "Wood Spent"), 100 + 80 + 40);
  // Every player's lines: a heading with the name (player 0's is the
  // profile's), four pages; then the game time.
  const std::string statistics = run.out.substr(std::min(run.out.size(), run.out.find("\nstats ")));
  EXPECT_EQ(statistics.rfind("\nstats 0: ", 0), 0u) << statistics;
  EXPECT_NE(statistics.find("\nstats 0 0: Unit Score "), std::string::npos) << statistics;
  EXPECT_NE(run.out.find("\nstats 1: Meadow Lord [Hard Computer]\n"), std::string::npos);
  EXPECT_NE(run.out.find("\nstats: Game Time: 00:01:38\n"), std::string::npos);
  EXPECT_EQ(run.out.find("stats 2"), std::string::npos);
}

// The entities file of a run to `frames`: per slot its words.
std::vector<std::vector<std::string>> SkirmishEntityRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows(64);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string word; words >> word;) row.push_back(word);
    const unsigned long slot = std::stoul(row.at(0));
    if (slot < rows.size()) rows[slot] = row;
  }
  return rows;
}

// Player 0's swordsman walks into its watch tower as the script orders: at
// frame 270 it is inside, at the tower's own position; the tower lets it out
// at frame 280, and at frame 900 (before the battle, in which it may fall)
// it stands elsewhere, with its army at the foot of the hill. Player 1's
// computer player puts no one into its tower: its swordsman stands apart
// from it.
TEST_F(SkirmishRun, TheSwordsmanEntersItsWatchTowerAndLeavesIt) {
  SSimulationOptions inside = Options(270);
  inside.strEntitiesPath = (m_Folder / "inside.entities").string();
  const SRun in = Run(inside, "inside");
  ASSERT_EQ(in.status, kSimExitOk) << in.errors;
  SSimulationOptions end = Options(900);
  end.strEntitiesPath = (m_Folder / "end.entities").string();
  const SRun out = Run(end, "end");
  ASSERT_EQ(out.status, kSimExitOk) << out.errors;
  const auto atTower = SkirmishEntityRows(SimTestReadText(m_Folder / "inside.entities"));
  const auto atEnd = SkirmishEntityRows(SimTestReadText(m_Folder / "end.entities"));
  // Slot: tower, swordsman; the position is words 4 and 5.
  const int tower = 4;
  const int swordsman = 9;
  ASSERT_EQ(atTower[swordsman].size(), 10u);
  ASSERT_EQ(atTower[tower].size(), 10u);
  EXPECT_EQ(atTower[swordsman][4], atTower[tower][4]);
  EXPECT_EQ(atTower[swordsman][5], atTower[tower][5]);
  ASSERT_EQ(atEnd[swordsman].size(), 10u);
  EXPECT_NE(atEnd[swordsman][4], atEnd[tower][4]);
  // Player 1's tower 18 and swordsman 23.
  ASSERT_EQ(atTower[23].size(), 10u);
  ASSERT_EQ(atTower[18].size(), 10u);
  EXPECT_NE(atTower[23][4], atTower[18][4]);
}

// The three command sums (pairs 4, 5 and 6: the players' orders, the
// computer player's and the game server's own) add the ids of the
// commanded entities and targets, and a loaded game makes an entity anew
// in another slot with another unique number when its slot is taken: an
// order to the same units may then add another amount after a load.
// What both runs must share is when orders are given: a gathering's growth
// of each of the three sums is zero in the continued run exactly where it is
// zero in the uninterrupted one.
bool SkirmishOrdersAlike(const std::string& loadedBefore, const std::string& loaded, const std::string& wholeBefore,
                         const std::string& whole) {
  for (const int pair : {4, 5, 6})
    if ((SkirmishPair(loaded, pair) == SkirmishPair(loadedBefore, pair)) !=
        (SkirmishPair(whole, pair) == SkirmishPair(wholeBefore, pair)))
      return false;
  return true;
}

// ---- Saves at a spread of gatherings.
//
// The skirmish saved at gathering frames (30 to 2,970) and each save
// continued in a fresh process prints the same gathering lines (the pairs
// that read state directly, the growth of every running sum), the same
// state lines and the same entities at frame 3,000 as the uninterrupted
// run. In CI a spread of frames runs; VORNA_SKIRMISH_ALL_SAVES=1 saves at
// every 30th frame (VORNA_SKIRMISH_ALL_SAVES=<i>/<n>: the frames whose
// gathering number's remainder by n is i, so that n processes share them).

// Frames of the spread: the first gathering, the halls training, the
// builders walking, the armies at the foot of the hill, the barracks
// finished, the battle's end, the self-kills behind, the stop orders, the
// last gathering.
constexpr LONG kSkirmishSpread[] = {30, 150, 300, 600, 870, 1200, 2190, 2460, 2730, 2970};

// The frames to save at: the spread, or all of them (or one share) when
// the switch is set.
std::vector<LONG> SkirmishSaveFrames() {
  const char* all = std::getenv("VORNA_SKIRMISH_ALL_SAVES");
  if (all == nullptr || *all == '\0') return {std::begin(kSkirmishSpread), std::end(kSkirmishSpread)};
  unsigned index = 0;
  unsigned count = 1;
  if (std::sscanf(all, "%u/%u", &index, &count) != 2 || count == 0 || index >= count) {
    index = 0;
    count = 1;
  }
  std::vector<LONG> frames;
  for (LONG frame = 30; frame < kSkirmishFrames; frame += 30)
    if (static_cast<unsigned>(frame / 30) % count == index) frames.push_back(frame);
  return frames;
}

// A run saved at `frame` (one past a gathering, so that both runs gather on
// the same frames) and continued in a fresh process. From the second
// gathering on: the random pointer as it stands, the growth of every
// running sum from one gathering to the next but the three command sums, and
// for those whether they grew at all (SkirmishOrdersAlike).
class SkirmishContinued : public SkirmishTest {
 protected:
  struct SPair {
    SRun whole;
    SRun loaded;
    // The uninterrupted run's gathering and state lines after the save.
    std::vector<std::string> lines;
    std::vector<std::string> states;
    // The uninterrupted run's entities file, written at its end.
    std::string entities;
  };

  // The frames the tests below continue from, besides those of
  // SavedAtAnyGatheringItAgreesToTheEnd (SkirmishSaveFrames).
  static constexpr LONG kContinuedFrames[] = {31, 301, 1351, 1501};
  static std::string SaveName(LONG frame) { return "at" + std::to_string(frame) + ".sav"; }

  // The uninterrupted run, saved at every frame the tests continue from (a
  // save leaves the game as it is), with its saves, its output
  // ("whole.out") and its entities file ("whole.entities") in a folder of
  // its own: run once in the process, by the first test that needs it, and
  // removed after the suite.
  struct SUninterrupted {
    fs::path folder;
    SRun run;
    std::string entities;
  };
  static inline SUninterrupted* s_pUninterrupted = nullptr;
  static void TearDownTestSuite() {
    if (s_pUninterrupted == nullptr) return;
    std::error_code ignored;
    fs::remove_all(s_pUninterrupted->folder, ignored);
    delete s_pUninterrupted;
    s_pUninterrupted = nullptr;
  }
  const SUninterrupted& Uninterrupted() {
    if (s_pUninterrupted == nullptr) {
      auto* shared = new SUninterrupted;
      shared->folder = fs::temp_directory_path() / ("vorna-skirmish-" + std::to_string(getpid()) + "-uninterrupted");
      fs::remove_all(shared->folder);
      fs::create_directories(shared->folder);
      SSimulationOptions whole = Options();
      whole.strSaveFolder = shared->folder.string();
      whole.strDumpFolder = shared->folder.string();
      std::vector<LONG> frames(std::begin(kContinuedFrames), std::end(kContinuedFrames));
      for (const LONG frame : SkirmishSaveFrames())
        if (std::find(frames.begin(), frames.end(), frame) == frames.end()) frames.push_back(frame);
      std::sort(frames.begin(), frames.end());
      for (const LONG frame : frames) whole.extraSaves.emplace_back(frame, SaveName(frame));
      whole.strEntitiesPath = (shared->folder / "whole.entities").string();
      shared->run = Run(whole, "whole");
      std::ofstream out(shared->folder / "whole.out", std::ios::binary | std::ios::trunc);
      out << shared->run.out;
      out.close();
      shared->entities = SimTestReadText(shared->folder / "whole.entities");
      s_pUninterrupted = shared;
    }
    return *s_pUninterrupted;
  }
  // A file of the uninterrupted run's folder.
  fs::path WholeFile(const std::string& name) { return Uninterrupted().folder / name; }

  // With `gameFile` the continued run loads the game's saved game written
  // beside the run's own save, and compares its lines with the whole run's
  // itself too (-expect).
  SPair RunBoth(LONG frame, bool gameFile = false) {
    SPair runs;
    const std::string name = SaveName(frame);
    EXPECT_NE(std::find(std::begin(kContinuedFrames), std::end(kContinuedFrames), frame), std::end(kContinuedFrames))
        << frame << " is not among the frames the uninterrupted run saves at";
    runs.whole = Uninterrupted().run;
    runs.entities = Uninterrupted().entities;
    SSimulationOptions continued = Options();
    continued.strScenario.clear();
    continued.strLoadPath =
        (gameFile ? WholeFile(SimGameSaveName(name)) : SimTestContinuedSave(WholeFile(name))).string();
    if (gameFile) continued.strExpectPath = WholeFile("whole.out").string();
    continued.strEntitiesPath = (m_Folder / "loaded.entities").string();
    runs.loaded = Run(continued, "loaded");
    const std::size_t skip = static_cast<std::size_t>(frame / 30);
    if (runs.whole.lines.size() == 100 && runs.whole.states.size() == 100) {
      runs.lines.assign(runs.whole.lines.begin() + static_cast<long>(skip), runs.whole.lines.end());
      runs.states.assign(runs.whole.states.begin() + static_cast<long>(skip), runs.whole.states.end());
    }
    return runs;
  }

  // The gatherings from the second on, up to `count` gatherings (all by
  // default).
  static void ExpectSumsAgree(const SPair& runs, std::size_t count = std::string::npos) {
    const std::vector<std::string>& tail = runs.lines;
    ASSERT_EQ(runs.loaded.lines.size(), tail.size());
    for (std::size_t i = 0; i < tail.size(); ++i)
      ASSERT_EQ(SkirmishFrame(runs.loaded.lines[i]), SkirmishFrame(tail[i]));
    for (std::size_t i = 1; i < std::min(count, tail.size()); ++i) {
      EXPECT_EQ(SkirmishPair(runs.loaded.lines[i], 3), SkirmishPair(tail[i], 3)) << i;
      for (int pair = 0; pair < 18; ++pair) {
        if (pair == 3 || pair == 4 || pair == 5 || pair == 6) continue;
        EXPECT_EQ(SkirmishPair(runs.loaded.lines[i], pair) - SkirmishPair(runs.loaded.lines[i - 1], pair),
                  SkirmishPair(tail[i], pair) - SkirmishPair(tail[i - 1], pair))
            << "gathering " << i << " pair " << pair;
      }
      EXPECT_TRUE(SkirmishOrdersAlike(runs.loaded.lines[i - 1], runs.loaded.lines[i], tail[i - 1], tail[i]))
          << "gathering " << i << ": orders given in one run only";
    }
  }
  // Both runs ended well, gathered `gatherings` times after the save, and
  // agree to the end: every gathering's sums, every state line and every
  // entity at the last frame (in the slots and with the unique numbers the
  // load gave).
  void ExpectAgreesToTheEnd(const SPair& runs, std::size_t gatherings,
                            const std::string& loadedEntities = "loaded.entities") {
    ASSERT_EQ(runs.whole.status, kSimExitOk) << runs.whole.errors;
    ASSERT_EQ(runs.loaded.status, kSimExitOk) << runs.loaded.errors;
    ASSERT_EQ(runs.lines.size(), gatherings);
    ExpectSumsAgree(runs);
    EXPECT_EQ(runs.loaded.states, runs.states);
    ASSERT_EQ(runs.loaded.states.size(), gatherings);
    const std::string& entities = runs.entities;
    EXPECT_GT(std::count(entities.begin(), entities.end(), '\n'), 35);
    EXPECT_EQ(SimEntityStates(SimTestReadText(m_Folder / loadedEntities)), SimEntityStates(entities));
  }
  // The same comparison of the lines as a verdict (the entities aside).
  static bool LinesAgree(const SPair& runs) {
    const std::vector<std::string>& tail = runs.lines;
    if (runs.loaded.lines.size() != tail.size() || runs.loaded.states != runs.states) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
      if (SkirmishFrame(runs.loaded.lines[i]) != SkirmishFrame(tail[i])) return false;
      if (SkirmishPair(runs.loaded.lines[i], 3) != SkirmishPair(tail[i], 3)) return false;
      if (i == 0) continue;
      for (int pair = 0; pair < 18; ++pair) {
        if (pair == 3 || pair == 4 || pair == 5 || pair == 6) continue;
        if (SkirmishPair(runs.loaded.lines[i], pair) - SkirmishPair(runs.loaded.lines[i - 1], pair) !=
            SkirmishPair(tail[i], pair) - SkirmishPair(tail[i - 1], pair))
          return false;
      }
      if (!SkirmishOrdersAlike(runs.loaded.lines[i - 1], runs.loaded.lines[i], tail[i - 1], tail[i])) return false;
    }
    return true;
  }

};

// Saved just after the first gathering (frame 31), before any order but the
// resources: the continued run gives the later orders itself and agrees
// with the uninterrupted one to the end.
TEST_F(SkirmishContinued, SavedAtTheFirstGatheringItAgreesToTheEnd) {
  // Frames 60 to 3,000, as the whole run gathered them.
  const SPair runs = RunBoth(31);
  ExpectAgreesToTheEnd(runs, 99u);
  if (HasFatalFailure()) return;
  // The load makes every entity again in its free slot under its old id:
  // the entities end under the same ids in both games, and the players'
  // command sum grows by the same amounts.
  const std::string whole = Uninterrupted().entities;
  const std::string loaded = SimTestReadText(m_Folder / "loaded.entities");
  EXPECT_EQ(SimEntityStates(loaded), SimEntityStates(whole));
  EXPECT_EQ(loaded, whole);
  for (std::size_t i = 1; i < runs.lines.size(); ++i) {
    const unsigned long long wholeGrowth = SkirmishPair(runs.lines[i], 4) - SkirmishPair(runs.lines[i - 1], 4);
    const unsigned long long loadedGrowth =
        SkirmishPair(runs.loaded.lines[i], 4) - SkirmishPair(runs.loaded.lines[i - 1], 4);
    EXPECT_EQ(wholeGrowth, loadedGrowth) << i;
  }
}

// Saved at frame 1,351, before the script's attack up the hill, while
// player 1's town hall trains the swordsman its strategy ordered at 667:
// the continued game agrees with the uninterrupted one to the end. At frame
// 1,383 a unit dies that five attackers aim at: their attacks stop and
// their next commands start in the order in which they aimed at it, in the
// continued game as well (the load puts the targets back on the dying
// unit's chain in that order), so at 1,420 the swordsman and the archer
// draw their damage in the same order in both runs.
TEST_F(SkirmishContinued, SavedBeforeTheAttackUpTheHillItAgreesToTheEnd) {
  const SPair runs = RunBoth(1351);
  ExpectAgreesToTheEnd(runs, 55u);
}

// Saved at frame 301, while player 0's town hall trains its peasant, its
// builder walks to its barracks site (not started yet), the miners go
// back and forth and player 1's start army walks with its strategic army:
// the hall comes back with its production (the peasant comes out by frame
// 630 as in the uninterrupted run), the builder goes on walking (it starts
// building when it arrives, not at once) and the walkers see what they
// saw; player 1's strategy places its barracks later (667) in both runs. The continued run agrees with the
// uninterrupted one to the end: every gathering, every state line and every
// entity at frame 3,000.
TEST_F(SkirmishContinued, SavedWhileTheHallsTrainItAgreesToTheEnd) {
  const SPair runs = RunBoth(301);
  // Frames 330 to 3,000.
  ExpectAgreesToTheEnd(runs, 90u);
  if (HasFatalFailure()) return;
  EXPECT_EQ(runs.loaded.states[10].rfind("state 630: player 0 units 13 buildings 3 ", 0), 0u) << runs.loaded.states[10];
  EXPECT_NE(runs.loaded.states[10].find("player 1 units 13 buildings 2 "), std::string::npos) << runs.loaded.states[10];
  EXPECT_NE(runs.loaded.states[12].find("player 1 units 13 buildings 3 "), std::string::npos) << runs.loaded.states[12];
}

// Saved at frame 1,501, after deliveries and spending, with player 0's
// barracks standing and its swordsman waiting to be made, player 1's
// barracks being raised, while the armies fight on the hilltop: the save holds the players' resources, so the
// continued players go on with what they had (before, they started again
// from nothing), and the barracks and what it makes come back with it.
// The miners are on their trips between the town hall and the inside of
// their mine: their trips, the battle, the raid and the end go on alike, in
// the state lines and in the running sums of every gathering to frame
// 3,000.
TEST_F(SkirmishContinued, SavedAfterDeliveriesThePlayersKeepTheirResources) {
  const SPair runs = RunBoth(1501);
  ASSERT_EQ(runs.whole.status, kSimExitOk) << runs.whole.errors;
  ASSERT_EQ(runs.loaded.status, kSimExitOk) << runs.loaded.errors;
  // Frames 1,530 to 3,000.
  ASSERT_EQ(runs.states.size(), 50u);
  ASSERT_EQ(runs.loaded.states.size(), 50u);
  EXPECT_EQ(runs.loaded.states.front(),
            "state 1530: player 0 units 12 buildings 3 gold 30.0 wood 160.0 stone 0.0 gem 0.0; "
            "player 1 units 14 buildings 3 gold 250.0 wood 250.0 stone 0.0 gem 0.0");
  // Frames 1,530 to 3,000: the deliveries, the wood, the losses and the end.
  for (std::size_t i = 0; i < runs.states.size(); ++i) EXPECT_EQ(runs.loaded.states[i], runs.states[i]) << i;
  ExpectSumsAgree(runs, static_cast<int>(runs.lines.size()));
  EXPECT_EQ(runs.states[14].rfind("state 1950: ", 0), 0u) << runs.states[14];
}

// Saved at frame 1,501 (the resources spent, the armies fighting) as
// the game's own saved game, the one written beside the run's save: the
// game control loads the archive, the run's entry in it gives back the
// target counter, the trigger presentation and the free records, and the
// continued run agrees with the uninterrupted one as the run's own save
// does, in its own comparison (-expect) and in every gathering, state line
// and entity. It saves again at 2,191 (both files), and that saved game
// continued in a third process agrees too.
TEST_F(SkirmishContinued, SavedAsTheGamesSavedGameItAgreesToTheEnd) {
  const SPair runs = RunBoth(1501, true);
  ExpectAgreesToTheEnd(runs, 50u);
  if (HasFatalFailure()) return;
  {
    CGameFileArchive archive;
    archive.ReadArchiveHeader(WholeFile("at1501.game.sav").c_str());
    EXPECT_EQ(archive.GetKind(), 1);
    EXPECT_TRUE(archive.HasEntry("GameServer.bin"));
    EXPECT_TRUE(archive.HasEntry("AI.bin"));
    EXPECT_TRUE(archive.HasEntry(kRunStateEntry));
  }
  // The game's own start takes it as the in-game "Load" does: the game
  // stands two frames after the saved one.
  const fs::path saved = WholeFile("at1501.game.sav");
  const int started = SimTestInChild([&saved] {
    g_GameControl.InitGame(true, false);
    if (g_GameControl.CreateGame(saved.c_str(), nullptr, -1, -1, nullptr) != GAMECONTROL_OK) return 1;
    const DWORD code = g_GameControl.StartGame();
    const LONG frame = g_pGameServer != nullptr ? g_pGameServer->m_iServerFrame : -1;
    const int mode = g_GameControl.GetGameMode();
    g_GameControl.EndGame();
    return code == 0 && mode == GAMECONTROL_MODE_SAVEDGAME && frame == 1503 ? 0 : 2;
  });
  EXPECT_EQ(started, 0);
  SSimulationOptions again = Options();
  again.strScenario.clear();
  again.strLoadPath = WholeFile("at1501.game.sav").string();
  again.extraSaves.emplace_back(2191, "at2191.sav");
  const SRun saving = Run(again, "saving");
  ASSERT_EQ(saving.status, kSimExitOk) << saving.errors;
  EXPECT_TRUE(fs::exists(m_Folder / "at2191.sav"));
  SSimulationOptions third = Options();
  third.strScenario.clear();
  third.strLoadPath = (m_Folder / "at2191.game.sav").string();
  third.strExpectPath = WholeFile("whole.out").string();
  third.strEntitiesPath = (m_Folder / "third.entities").string();
  const SRun last = Run(third, "third");
  ASSERT_EQ(last.status, kSimExitOk) << last.errors;
  SPair tail;
  tail.whole = runs.whole;
  tail.loaded = last;
  tail.lines.assign(runs.whole.lines.begin() + 73, runs.whole.lines.end());
  tail.states.assign(runs.whole.states.begin() + 73, runs.whole.states.end());
  EXPECT_TRUE(LinesAgree(tail));
  EXPECT_EQ(SimEntityStates(SimTestReadText(m_Folder / "third.entities")),
            SimEntityStates(Uninterrupted().entities));
}

TEST_F(SkirmishContinued, SavedAtAnyGatheringItAgreesToTheEnd) {
  const std::vector<LONG> frames = SkirmishSaveFrames();
  const SRun& uninterrupted = Uninterrupted().run;
  ASSERT_EQ(uninterrupted.status, kSimExitOk) << uninterrupted.errors;
  ASSERT_EQ(uninterrupted.lines.size(), 100u);
  ASSERT_EQ(uninterrupted.states.size(), 100u);
  const std::vector<std::string> entities = SimEntityStates(Uninterrupted().entities);
  std::vector<LONG> parted;
  for (LONG frame : frames) {
    SCOPED_TRACE("saved at frame " + std::to_string(frame));
    SSimulationOptions continued = Options();
    continued.strScenario.clear();
    continued.strLoadPath = SimTestContinuedSave(WholeFile(SaveName(frame))).string();
    const std::string loadedEntities = "loaded" + std::to_string(frame) + ".entities";
    continued.strEntitiesPath = (m_Folder / loadedEntities).string();
    SPair runs;
    runs.whole = uninterrupted;
    runs.entities = Uninterrupted().entities;
    runs.loaded = Run(continued, "loaded" + std::to_string(frame));
    ASSERT_EQ(runs.loaded.status, kSimExitOk) << runs.loaded.errors;
    // The gatherings after the save's frame (the one of that frame came
    // before the save).
    const std::size_t skip = static_cast<std::size_t>(frame / 30);
    runs.lines.assign(uninterrupted.lines.begin() + static_cast<long>(skip), uninterrupted.lines.end());
    runs.states.assign(uninterrupted.states.begin() + static_cast<long>(skip), uninterrupted.states.end());
    const bool agrees = LinesAgree(runs) &&
                        SimEntityStates(SimTestReadText(m_Folder / loadedEntities)) == entities;
    if (!agrees) parted.push_back(frame);
    if (agrees) continue;
    // The first difference, named.
    ExpectAgreesToTheEnd(runs, 100 - skip, loadedEntities);
  }
  EXPECT_TRUE(parted.empty()) << "saves that part from the uninterrupted run: " << ::testing::PrintToString(parted);
}

// ---- The computer player alone.
//
// The sample skirmish for 12 game minutes (21,600 frames) with no script:
// player 0 gives no order and player 1's computer player follows no
// script of orders; it plays by its race tactic (switched on for these
// runs). Two runs agree in every line and entity, and a run saved at 6
// minutes and continued in a fresh process agrees with the uninterrupted
// one to the end; no think of a computer player fails.
class SkirmishSelfPlaying : public SkirmishContinued {
 protected:
  static constexpr LONG kFrames = 21600;
  static constexpr LONG kSaveFrame = 10800;

  SSimulationOptions AloneOptions(const std::string& entities) const {
    SSimulationOptions options = FolderOptions(kSkirmishScenario, kFrames);
    options.strEntitiesPath = (m_Folder / entities).string();
    // Alone on the map, its miners and woodcutters bring gold and wood in
    // and it may stand without an order for more than 3 game minutes,
    // which the runner's watch would fail. These runs pin what it does,
    // standing still included.
    options.bFailStoppedComputers = false;
    return options;
  }
  // The runs' child processes take the switch as it stands here.
  SRun RunWithRaceTactics(const SSimulationOptions& options, const std::string& name) {
    const bool kept = AIRaceTacticsEnabled();
    AISetRaceTacticsEnabled(true);
    SRun run = Run(options, name);
    AISetRaceTacticsEnabled(kept);
    return run;
  }
};

TEST_F(SkirmishSelfPlaying, TwelveMinutesAgreeInTwoRunsAndSavedAtSixMinutes) {
  SSimulationOptions whole = AloneOptions("whole.entities");
  whole.extraSaves.emplace_back(kSaveFrame, "at10800.sav");
  SPair runs;
  runs.whole = RunWithRaceTactics(whole, "whole");
  const SRun repeat = RunWithRaceTactics(AloneOptions("repeat.entities"), "repeat");
  ASSERT_EQ(runs.whole.status, kSimExitOk) << runs.whole.errors;
  ASSERT_EQ(repeat.status, kSimExitOk) << repeat.errors;
  ASSERT_EQ(runs.whole.lines.size(), static_cast<std::size_t>(kFrames / 30));
  ASSERT_EQ(runs.whole.states.size(), static_cast<std::size_t>(kFrames / 30));
  // The save in the first run changes nothing in it.
  EXPECT_EQ(runs.whole.out, repeat.out);
  EXPECT_EQ(SimTestReadText(m_Folder / "whole.entities"), SimTestReadText(m_Folder / "repeat.entities"));
  for (const SRun* run : {static_cast<const SRun*>(&runs.whole), &repeat}) {
    EXPECT_EQ(run->errors.find("AIException"), std::string::npos) << run->errors;
    EXPECT_EQ(run->errors.find("computer player 1 gives"), std::string::npos) << run->errors;
  }
  // The computer player's miners bring gold in all game long. It spends
  // as it earns (its town hall trains peasant after peasant, and each new
  // house makes room for more), so its stock at the save and at the end is
  // below the start's; what came in is the sum of its stock's rises from
  // gathering to gathering, and both before the save and after it more
  // came in than the stock of the start. At the end it holds more than at
  // the save.
  const double start = SimTestStateValue(runs.whole.states, 30, 1, "gold");
  double inBefore = 0, inAfter = 0;
  for (LONG frame = 60; frame <= kFrames; frame += 30) {
    const double rise = SimTestStateValue(runs.whole.states, frame, 1, "gold") -
                        SimTestStateValue(runs.whole.states, frame - 30, 1, "gold");
    if (rise > 0) (frame <= kSaveFrame ? inBefore : inAfter) += rise;
  }
  EXPECT_GT(inBefore, start);
  EXPECT_GT(inAfter, start);
  EXPECT_GT(SimTestStateValue(runs.whole.states, kFrames, 1, "gold"),
            SimTestStateValue(runs.whole.states, kSaveFrame, 1, "gold"));
  EXPECT_LT(SimTestStateValue(runs.whole.states, kFrames, 1, "gold"), start);
  // The race tactic plays: without it the computer player's first 6
  // minutes go otherwise.
  SSimulationOptions without = AloneOptions("without.entities");
  without.iLastFrame = kSaveFrame;
  const bool kept = AIRaceTacticsEnabled();
  AISetRaceTacticsEnabled(false);
  const SRun idle = Run(without, "without");
  AISetRaceTacticsEnabled(kept);
  ASSERT_EQ(idle.status, kSimExitOk) << idle.errors;
  ASSERT_EQ(idle.states.size(), static_cast<std::size_t>(kSaveFrame / 30));
  EXPECT_NE(idle.states, std::vector<std::string>(runs.whole.states.begin(),
                                                  runs.whole.states.begin() + static_cast<long>(idle.states.size())));
  // Continued from the save at 6 minutes: every gathering, state line and
  // entity at the end as in the uninterrupted run.
  SSimulationOptions continued = AloneOptions("loaded.entities");
  continued.strScenario.clear();
  continued.strLoadPath = SimTestContinuedSave(m_Folder / "at10800.sav").string();
  runs.loaded = RunWithRaceTactics(continued, "loaded");
  ASSERT_EQ(runs.loaded.status, kSimExitOk) << runs.loaded.errors;
  EXPECT_EQ(runs.loaded.errors.find("AIException"), std::string::npos) << runs.loaded.errors;
  EXPECT_EQ(runs.loaded.errors.find("computer player 1 gives"), std::string::npos) << runs.loaded.errors;
  const std::size_t skip = static_cast<std::size_t>(kSaveFrame / 30);
  runs.lines.assign(runs.whole.lines.begin() + static_cast<long>(skip), runs.whole.lines.end());
  runs.states.assign(runs.whole.states.begin() + static_cast<long>(skip), runs.whole.states.end());
  runs.entities = SimTestReadText(m_Folder / "whole.entities");
  ExpectAgreesToTheEnd(runs, static_cast<std::size_t>(kFrames / 30) - skip);
}

// ---- Damaged saves of the skirmish.

// A damaged save and what loading it must give.
struct SSkirmishDamage {
  std::string strName;
  std::vector<BYTE> file;
  // Or "GameServer.bin" of the whole save cut to this length, the file
  // made when it is loaded (the full set of cuts would not fit in memory).
  std::size_t serverCut = std::string::npos;
};

// Loads every save in one child process (the game data started once), each
// continued to frame 33; per save one line "<index> <status> <first report
// line>" into the results file. A crash or a hang ends the child: the
// results stop at the save that did it.
std::vector<std::string> SkirmishLoadAll(const fs::path& folder, const SSimSave& whole,
                                         const std::vector<SSkirmishDamage>& saves) {
  const fs::path results = folder / "results.txt";
  SimTestInChild([&] {
    std::FILE* summary = std::fopen(results.c_str(), "wb");
    if (summary == nullptr) return 98;
    for (std::size_t i = 0; i < saves.size(); ++i) {
      // A load that hangs ends the child.
      alarm(120);
      const fs::path path = folder / "damaged.sav";
      {
        std::vector<BYTE> made;
        if (saves[i].serverCut != std::string::npos) {
          SSimSave damaged = whole;
          damaged.server.resize(saves[i].serverCut);
          made = BuildSimulationSave(damaged);
        }
        const std::vector<BYTE>& bytes = saves[i].serverCut != std::string::npos ? made : saves[i].file;
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      }
      SSimulationOptions options;
      options.strLoadPath = path.string();
      options.strScriptPath = SkirmishScriptPath();
      options.iLastFrame = 33;
      options.strSaveFolder = folder.string();
      options.strDumpFolder = folder.string();
      char errText[4096] = {};
      std::FILE* out = std::fopen("/dev/null", "wb");
      std::FILE* err = fmemopen(errText, sizeof errText - 1, "w");
      const int status = out != nullptr && err != nullptr ? RunSimulation(options, out, err) : -1;
      if (out != nullptr) std::fclose(out);
      if (err != nullptr) std::fclose(err);
      std::string report(errText);
      // The first report of the load (the data's notes on the game's types
      // come first, and the script's orders after the short run's last
      // frame are named before the load).
      std::string first;
      for (const std::string& line : SkirmishLines(report))
        if (line.rfind("simulate: ", 0) == 0 && line.find("(-frames): never given") == std::string::npos) {
          first = line;
          break;
        }
      std::fprintf(summary, "%zu %d %s\n", i, status, first.c_str());
      std::fflush(summary);
    }
    std::fclose(summary);
    return 0;
  });
  return SkirmishLines(SimTestReadText(results));
}

// Whether a report names a result code or a refusal of the save.
bool SkirmishRefused(const std::string& report) {
  return report.find("[0x8004") != std::string::npos ||
         report.find("is not a scenario name of the data set") != std::string::npos ||
         report.find("is not in the data set") != std::string::npos;
}

using SkirmishSave = SkirmishTest;

// Every truncation point of the scenario's name and of the start block,
// and of "GameServer.bin" its first and last 16 points and 40 more spread
// through the rest (every point with VORNA_SKIRMISH_ALL_CUTS=1: the full set,
// a long run; VORNA_SKIRMISH_ALL_CUTS=<i>/<n>: the points whose remainder by
// n is i, so that n processes share the full set), each in a file that is
// whole otherwise (its CRC made anew): a
// refusal with its code, never a crash. Then a seeded set of flipped bytes:
// in "GameServer.bin" (CRC made anew) a load or a code, in the file as it
// stands the CRC's refusal.
TEST_F(SkirmishSave, DamagedSavesLoadWithACodeOrAreRefused) {
  SSimulationOptions whole = Options(32);
  whole.extraSaves.emplace_back(31, "at31.sav");
  ASSERT_EQ(Run(whole, "whole").status, kSimExitOk);
  std::vector<BYTE> bytes;
  SSimSave save;
  ASSERT_TRUE(SimTestReadSave(m_Folder / "at31.sav", bytes, save));
  ASSERT_GT(save.server.size(), 10000u);
  ASSERT_EQ(save.strScenario, kSkirmishScenario);
  // The start block ends with the 4 bytes of the target counter and the
  // entity table's part, which a block may leave out (the part, or both).
  const std::size_t entityCut = save.startBlock.size() - SimTestStartBlockEntityPartSize(save.startBlock);
  const std::size_t counterCut = entityCut - 4;

  std::vector<SSkirmishDamage> saves;
  saves.push_back({"whole", bytes});
  for (std::size_t cut = 0; cut < save.strScenario.size(); ++cut) {
    SSimSave damaged = save;
    damaged.strScenario.resize(cut);
    saves.push_back({"name cut to " + std::to_string(cut), BuildSimulationSave(damaged)});
  }
  for (std::size_t cut = 0; cut < save.startBlock.size(); ++cut) {
    SSimSave damaged = save;
    damaged.startBlock.resize(cut);
    saves.push_back({"start block cut to " + std::to_string(cut), BuildSimulationSave(damaged)});
  }
  const std::size_t serverSize = save.server.size();
  // The cuts of "GameServer.bin" loaded: a spread (the test), all of them,
  // or one share of them.
  const std::size_t spread = serverSize / 40;
  unsigned shardIndex = 0;
  unsigned shardCount = 0;
  const char* all = std::getenv("VORNA_SKIRMISH_ALL_CUTS");
  const bool full = all != nullptr && *all != '\0';
  if (full && (std::sscanf(all, "%u/%u", &shardIndex, &shardCount) != 2 || shardIndex >= shardCount)) shardCount = 0;
  auto taken = [&](std::size_t cut) {
    if (full) return shardCount == 0 || cut % shardCount == shardIndex;
    return cut < 16 || cut + 16 >= serverSize || cut % spread == 0;
  };
  for (std::size_t cut = 0; cut < serverSize; ++cut) {
    if (!taken(cut)) continue;
    SSkirmishDamage damage;
    damage.strName = "GameServer.bin cut to " + std::to_string(cut);
    damage.serverCut = cut;
    saves.push_back(std::move(damage));
  }
  const std::size_t firstFlip = saves.size();
  constexpr int kServerFlips = 32;
  SimSeededSaveChanges(save, bytes, 85, kServerFlips, 8, "flipped", [&](std::string name, std::vector<BYTE> file) {
    saves.push_back({std::move(name), std::move(file)});
  });
  const std::size_t firstRawFlip = firstFlip + kServerFlips;

  // Last, in the same process after every refusal, the whole save again:
  // no refused load leaves anything behind that stops a good one.
  saves.push_back({"whole again", bytes});

  const std::vector<std::string> results = SkirmishLoadAll(m_Folder, save, saves);
  ASSERT_EQ(results.size(), saves.size()) << "the load of \"" << saves[results.size() < saves.size() ? results.size() : 0].strName
                                          << "\" ended the process";
  int loaded = 0;
  for (std::size_t i = 0; i < saves.size(); ++i) {
    std::istringstream line(results[i]);
    std::size_t index = 0;
    int status = -1;
    line >> index >> status;
    std::string report;
    std::getline(line, report);
    ASSERT_EQ(index, i);
    const std::string& name = saves[i].strName;
    const bool mayLoad = i == 0 || name == "start block cut to " + std::to_string(counterCut) ||
                         name == "start block cut to " + std::to_string(entityCut) ||
                         (i >= firstFlip && i < firstRawFlip) || name == "whole again";
    if (name == "whole again") {
      EXPECT_EQ(status, kSimExitOk) << report;
    }
    if (status == kSimExitOk) {
      EXPECT_TRUE(mayLoad) << name << " loaded";
      ++loaded;
      continue;
    }
    EXPECT_EQ(status, kSimExitFailed) << name << ":" << report;
    EXPECT_TRUE(SkirmishRefused(report)) << name << ":" << report;
    if (i >= firstRawFlip && name != "whole again") {
      EXPECT_NE(report.find("is damaged [0x80048811]"), std::string::npos) << name << ":" << report;
    }
    if (name.rfind("GameServer.bin cut", 0) == 0) {
      EXPECT_NE(report.find("is damaged [0x80048005]"), std::string::npos) << name << ":" << report;
    }
  }
  // The whole save (twice) and the one without the target counter load.
  EXPECT_GE(loaded, 3);
  std::printf("%zu damaged saves of the skirmish: %d loaded, %zu refused\n", saves.size(), loaded,
              saves.size() - static_cast<std::size_t>(loaded));
}

// ---- The sample's types in the running skirmish.

// The entity of a slot of the running game (the scenario places them in
// the order of data/scenarios/Skirmish.txt).
SEntity* SkirmishEntity(WORD slot) {
  SEntity& e = g_pEntityTable[slot];
  return e.Id.IsLive() ? &e : nullptr;
}

// The weapon's hit: a chain holding one damaging hit-point change between
// the two amounts, of the damage type.
int SkirmishHitOf(const SEntity* e, float minimum, float maximum, DWORD damageType) {
  const CWeapon* weapon = e != nullptr ? CAAttack::GetPrimaryWeapon(e) : nullptr;
  if (weapon == nullptr || weapon->m_pShell == nullptr) return 1;
  const _TgActionChain* chain = weapon->m_pShell->Shot.pTgAC_TargetAction.pChain;
  if (chain == nullptr || chain->GetCount() != 1) return 2;
  const _TgActElement* element = chain->GetElementAt(0);
  if (element == nullptr || std::strcmp(element->GetClassName(), kStandardHpModifyClass) != 0) return 3;
  const auto* hit = static_cast<const _TAE_StandardHpModify*>(element);
  if (hit->m_fMin != minimum || hit->m_fMax != maximum || hit->m_dwDamageType != damageType) return 4;
  return 0;
}

// Each fighter carries its weapon with its hit, the town hall takes gold
// and wood, the gold mine and the oak have their worker places (the mine
// entered by its workers, the oak to be felled first), the wyvern flies, the two
// players start as enemies. Then an archer of player 0, walked up to an archer of player 1, is
// set on it through the attack controller (the orders of the script do not
// reach it yet): its arrows take 5 to 9 hit points each until it dies.
TEST_F(SkirmishTest, TheSampleTypesArmWorkAndFly) {
  const int answer = SimTestInChild([&] {
    SSimulationOptions options = Options(1100);
    options.strScriptPath.clear();
    options.strScriptText = "40 0 13 move 122,122\n40 1 27 move 126,126\n";
    // Player 1's archer goes where this script sends it, nowhere else: its
    // computer player plays no race strategy (the child process's switch).
    AISetRaceTacticsEnabled(false);
    std::FILE* out = std::fopen((m_Folder / "types.out").c_str(), "wb");
    std::FILE* err = std::fopen((m_Folder / "types.err").c_str(), "wb");
    CSimulation run(options, out, err);
    if (!run.Start()) return 10;
    // Slots: 3 town hall, 5 peasant, 9 swordsman, 13 and 14 archers, 16
    // wyvern, 4 watch tower; 27 an archer of player 1; 31 a gold mine, 32
    // an oak.
    if (SkirmishHitOf(SkirmishEntity(9), 8.0f, 12.0f, 0) != 0) return 11;
    if (SkirmishHitOf(SkirmishEntity(13), 5.0f, 9.0f, 1) != 0) return 12;
    if (SkirmishHitOf(SkirmishEntity(4), 10.0f, 14.0f, 1) != 0) return 13;
    // The worker's axe: one amount, its minimum and maximum alike.
    if (SkirmishHitOf(SkirmishEntity(5), 4.0f, 4.0f, 0) != 0) return 14;
    if (SkirmishHitOf(SkirmishEntity(16), 6.0f, 9.0f, 0) != 0) return 15;
    const SEntity* hall = SkirmishEntity(3);
    if (!CanReceiveResource(hall, 0) || !CanReceiveResource(hall, 1) || CanReceiveResource(hall, 2)) return 16;
    const SEntity* mine = SkirmishEntity(31);
    const SEntity* oak = SkirmishEntity(32);
    if (mine == nullptr || !mine->pType->OnHarvestShell || mine->pType->OnHarvestShell->cWorkSpace != 4) return 17;
    if (oak == nullptr || !oak->pType->OnHarvestShell || oak->pType->OnHarvestShell->cWorkSpace != 2 ||
        oak->pType->OnHarvestShell->cResourceType != 1)
      return 18;
    // The mine is worked from inside: the miners enter it (it takes four,
    // harvesters only, and stands at full hit points, which a world-owned
    // host needs to let anyone in); the oak is felled first.
    if (g_pCAOnGather == nullptr || mine->apData[ED_ONGARRISON] == nullptr || mine->fHp != mine->fMaxHp ||
        !g_pCAOnGarrison->CanAccept(mine, SkirmishEntity(5)) || g_pCAOnGarrison->CanAccept(mine, SkirmishEntity(9)) ||
        g_pCAOnGather->IsReady(oak))
      return 30;
    if (SkirmishEntity(16)->ucLayer != 1 || SkirmishEntity(13)->ucLayer != 0) return 19;
    if (!SkirmishEntity(5)->pType->TrackShell) return 20;
    // The players of the two forces start as enemies.
    if (!IsPlayerEnemyOf(0, 1) || !IsPlayerEnemyOf(1, 0) || GetPlayerRelation(0, 0) != kRelationAlly) return 29;
    while (!run.AtEnd())
      if (!run.Step()) return 21;
    SEntity* victim = SkirmishEntity(27);
    // The two archers came within sight of each other, and each player's
    // view showed it the other's archer: idle, they shot at each other on
    // their own (an arrow takes 5 to 9).
    const SEntity* shooter = SkirmishEntity(13);
    if (victim == nullptr || shooter == nullptr || victim->DeadTime != 0 || shooter->DeadTime != 0) return 22;
    if (victim->fHp > 75.0f || victim->fHp < 62.0f || shooter->fHp > 75.0f || shooter->fHp < 62.0f) return 35;
    // The game keeps a view of the map for each player taking part (the
    // two players and the world's own two); the other slots share the
    // default view, which sees everything. The archer's own sight has
    // marked the cells around it in player 0's view.
    const CMapGrid* grid = victim->mpPos.GetMapGrid();
    if (grid == nullptr) return 31;
    for (int slot : {0, 1, 12, 13})
      if (grid->GetOwnPlayerView(slot) == nullptr) return 32;
    if (grid->GetOwnPlayerView(0) == grid->GetOwnPlayerView(1) || grid->GetOwnPlayerView(5) != nullptr) return 33;
    const SEntity* archer = SkirmishEntity(13);
    const SVisibilityCell* seen = grid->GetOwnPlayerView(0)->GetCell(static_cast<DWORD>(archer->mpPos.sp.x / 2),
                                                                      static_cast<DWORD>(archer->mpPos.sp.y / 2));
    if (seen == nullptr || seen->ucLitCount == 0) return 34;
    // The victim shoots back as well; the shooter, healed, outlasts it.
    SkirmishEntity(13)->fHp = SkirmishEntity(13)->fMaxHp;
    Complexid target;
    target.AssignEntity(victim);
    if (!g_pCAAttack->StartAttack(SkirmishEntity(13), target, nullptr, kAttackOrdered, 0, nullptr, nullptr)) return 23;
    float last = victim->fHp;
    int hits = 0;
    for (int frame = 0; frame < 900 && victim->DeadTime == 0; ++frame) {
      if (!run.Step()) return 24;
      if (victim->fHp < last) {
        ++hits;
        // The killing arrow ends the loop; every other one takes 5 to 9.
        if (victim->DeadTime != 0) break;
        const float taken = last - victim->fHp;
        if (taken < 5.0f || taken > 9.0f) return 25;
      }
      last = victim->fHp;
    }
    // The hit that left it below one hit point killed it: player 1
    // counts one unit less.
    if (hits < 9 || victim->fHp >= 1.0f || victim->DeadTime == 0) return 26;
    for (int frame = 0; frame < 60; ++frame)
      if (!run.Step()) return 27;
    const std::string state = FormatSimulationState(run.GetFrame());
    if (state.find("; player 1 units 12 buildings 2 ") == std::string::npos) return 28;
    std::fclose(out);
    std::fclose(err);
    return 0;
  });
  EXPECT_EQ(answer, 0) << SimTestReadText(m_Folder / "types.err");
}

// No fighter of the sample is immune to a kind of damage: the armour of
// every unit takes a part of cuts (kind 0: swords, axes, claws) and of
// arrows (kind 1). Chain armour takes 80% of a cut: a 10-point cut leaves a
// swordsman 8 hit points less (before, chain armour took none of it, and no
// sword, axe or claw could hurt a swordsman, an archer or a wyvern).
TEST_F(SkirmishTest, EveryFighterOfTheSampleTakesCutsAndArrows) {
  const int answer = SimTestInChild([&] {
    SSimulationOptions options = Options(3);
    options.strScriptPath.clear();
    std::FILE* out = std::fopen((m_Folder / "armour.out").c_str(), "wb");
    std::FILE* err = std::fopen((m_Folder / "armour.err").c_str(), "wb");
    CSimulation run(options, out, err);
    if (!run.Start()) return 10;
    // Slots: 5 peasant, 9 swordsman, 13 archer, 16 wyvern of player 0; 23
    // swordsman, 27 archer, 30 wyvern of player 1.
    for (int slot : {5, 9, 13, 16, 23, 27, 30}) {
      const SEntity* unit = SkirmishEntity(slot);
      if (unit == nullptr) return 11;
      for (int kind : {0, 1}) {
        Vec3 point;
        if (!AOnDamage::GetDamagePoint(&point, AOnDamage::GetRecord(unit), kind)) return 12;
        if (!(point.z > 0.0f)) return 13;
      }
    }
    SEntity* swordsman = SkirmishEntity(23);
    const float before = swordsman->fHp;
    const float taken = DealDamage(nullptr, swordsman, 0, 10.0f, kDamageHurt, nullptr, 1, 0, 0);
    if (taken != 8.0f || swordsman->fHp != before - 8.0f) return 14;
    std::fclose(out);
    std::fclose(err);
    return 0;
  });
  EXPECT_EQ(answer, 0) << SimTestReadText(m_Folder / "armour.err");
}

// The hit-point nodes of the data's trees: 10002 keeps the damage type's
// index, the minimum and the maximum; 10001 one amount as both.
TEST(SkirmishHitPointNodes, BuildTheirDamageElement) {
  struct Case {
    const char* text;
    DWORD damageType;
    float minimum;
    float maximum;
  } cases[] = {
      {"#10001 2 {17,3} 7.5", 3, 7.5f, 7.5f},
      {"#10002 6 {401,0} 8 12 0 0 0", 0, 8.0f, 12.0f},
      {"#10002 6 {402,1} 5 9 1.5 7 7", 1, 5.0f, 9.0f},
  };
  for (const Case& c : cases) {
    CActionTreeBuilder builder;
    std::unique_ptr<_TgActElement, void (*)(_TgActElement*)> built(builder.BuildFromText(c.text),
                                                                    [](_TgActElement* e) { e->Delete(); });
    const auto* chain = dynamic_cast<const _TgActionChain*>(built.get());
    ASSERT_NE(chain, nullptr) << c.text;
    ASSERT_EQ(chain->GetCount(), 1) << c.text;
    const auto* hit = dynamic_cast<const _TAE_StandardHpModify*>(chain->GetElementAt(0));
    ASSERT_NE(hit, nullptr) << c.text;
    EXPECT_EQ(hit->m_dwDamageType, c.damageType) << c.text;
    EXPECT_EQ(hit->m_fMin, c.minimum) << c.text;
    EXPECT_EQ(hit->m_fMax, c.maximum) << c.text;
    EXPECT_EQ(hit->m_bMode, 1) << c.text;
  }
}

}  // namespace

namespace {

// The miners of player 0 go into their gold mine (world-owned, at full hit
// points, which such a host needs to let anyone in), work inside, come out
// and take the gold to the town hall, trip after trip: in 1,000 frames the
// first miner goes in and comes out twice and delivers twice 10 gold.
TEST_F(SkirmishTest, TheMinersEnterTheirMineWorkInsideAndDeliverTripAfterTrip) {
  const int answer = SimTestInChild([&] {
    SSimulationOptions options = Options(1000);
    std::FILE* out = std::fopen((m_Folder / "mine.out").c_str(), "wb");
    std::FILE* err = std::fopen((m_Folder / "mine.err").c_str(), "wb");
    CSimulation run(options, out, err);
    if (!run.Start()) return 10;
    SEntity* mine = SkirmishEntity(31);
    if (mine == nullptr || mine->apData[ED_ONGARRISON] == nullptr || mine->fHp != mine->fMaxHp) return 11;
    int framesInside = 0;
    int exits = 0;
    float delivered = 0.0f;
    bool wasInside = false;
    float lastLoad = 0.0f;
    while (!run.AtEnd()) {
      if (!run.Step()) return 12;
      SEntity* miner = SkirmishEntity(5);
      const CHarvestPart* part = miner != nullptr ? g_pCAHarvest->GetHarvestPart(miner) : nullptr;
      if (part == nullptr) return 13;
      const bool inside = g_pCAGarrison->IsGarrisonedIn(miner, mine);
      framesInside += inside ? 1 : 0;
      if (wasInside && !inside) ++exits;
      wasInside = inside;
      // A load handed over outside the mine went to the town hall.
      const float load = part->m_fCarringAmount[kResourceKindGold];
      if (load < lastLoad && !inside) delivered += lastLoad - load;
      lastLoad = load;
    }
    if (framesInside == 0) return 14;
    if (exits != 2) return 15;
    if (delivered != 20.0f) return 16;
    if (g_pCAOnGarrison->GetOccupantCount(mine) > 2) return 17;
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
