// The worker manager in the sample skirmish: slot 1's computer player,
// given only its worker manager beside the parts every player has, keeps
// its peasants harvesting; its gold and wood grow in the state lines, and
// two runs and one continued from a save agree on every gathering.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <algorithm>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "ai/AIPlayerHolder.h"
#include "ai/economy/AIResourceElements.h"
#include "ai/entities/AIEntity.h"
#include "ai/objects/AIChainElement.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIResMgr.h"
#include "ai/production/AITacticsResource.h"
#include "ai/strategy/AIRaceSkirmish.h"
#include "game/SimulationRunner.h"
#include "game/tests/SimulationTestSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"

namespace {

namespace fs = std::filesystem;

constexpr LONG kAIGatherFrames = 3000;
// The manager comes after the player's first think (its base is founded
// then); the save lies one past a gathering.
constexpr LONG kAIGatherStart = 40;
constexpr LONG kAIGatherSave = 1501;
const std::string kAIGatherScript = VornaSourcePath("/data/scenarios/Skirmish.script");

struct SAIGatherRun {
  int status = -1;
  std::vector<std::string> states;
  // "workers <frame>: <peasants> harvesting <n> ordered <n> gathered
  // <gold> <wood> idle[ <unique number>...]" every 300 frames.
  std::vector<std::string> workers;
  std::string errors;
};

// Slot 1's peasants (the units its gatherer elements stand for): how many,
// how many harvest and how many have a harvest order waiting.
std::string AIGatherWorkersLine(LONG frame, const CAIPlayer& player) {
  int peasants = 0;
  int harvesting = 0;
  int ordered = 0;
  std::string idle;
  const CAIP_ResMgr* manager = AIGetResMgr(&player);
  const CAIP* list = manager != nullptr ? manager->GetResPlanner2() : nullptr;
  for (const _VElement* node = list != nullptr ? list->GetElements().head : nullptr; node != nullptr;
       node = node->next) {
    const auto* gatherer = dynamic_cast<const CAIE_Gatherer*>(static_cast<const CAIElementLink*>(node)->m_pElement);
    const SEntity* entity = gatherer != nullptr ? gatherer->GetEntity() : nullptr;
    if (entity == nullptr || entity->DeadTime != 0 || entity->Owner != player.GetSlot()) continue;
    ++peasants;
    LONG kind = -1;
    int phase = -1;
    if (gatherer->GetHarvestJob(&kind, &phase))
      ++harvesting;
    else if (gatherer->HasHarvestOrder(kAIAnyKind))
      ++ordered;
    else if (gatherer->IsIdle(false))
      idle += " " + std::to_string(entity->Id.uqId);
  }
  const SPlayerRecord& record = g_aPlayerRecords[player.GetSlot()];
  char line[160];
  std::snprintf(line, sizeof line, "workers %d: %d harvesting %d ordered %d gathered %.1f %.1f idle",
                static_cast<int>(frame), peasants, harvesting, ordered,
                static_cast<double>(record.afResourceGathered[0]), static_cast<double>(record.afResourceGathered[1]));
  return line + idle;
}

class SimulationAiGathering : public SimTestRunFixture {
 protected:
  SimulationAiGathering() : SimTestRunFixture("vorna-ai-gathering-") {}

  SAIGatherRun Run(const std::string& name, bool save, bool load, bool manager = true) {
    const fs::path out = m_Folder / (name + ".out");
    const fs::path err = m_Folder / (name + ".err");
    const fs::path lines = m_Folder / (name + ".workers");
    SSimulationOptions options;
    options.strScenario = load ? std::string() : std::string("Skirmish.scn");
    if (load) options.strLoadPath = SimTestContinuedSave(m_Folder / "gather.sav").string();
    options.iLastFrame = kAIGatherFrames;
    options.strSaveFolder = m_Folder.string();
    options.strDumpFolder = m_Folder.string();
    options.strScriptPath = kAIGatherScript;
    if (save) options.extraSaves.emplace_back(kAIGatherSave, "gather.sav");
    const int answer = SimTestInChild([&] {
      std::FILE* o = std::fopen(out.c_str(), "wb");
      std::FILE* e = std::fopen(err.c_str(), "wb");
      std::FILE* w = std::fopen(lines.c_str(), "wb");
      if (o == nullptr || e == nullptr || w == nullptr) return 98;
      int status = kSimExitOk;
      {
        AIInstallRecordSteps();
        AIInstallSetUpLinks();
        // The economy is driven by hand here: the computer player takes no
        // race tactic of its own (the child process's setting only).
        AISetRaceTacticsEnabled(false);
        CSimulation run(options, o, e);
        if (!run.Start()) {
          status = kSimExitFailed;
        } else {
          while (status == kSimExitOk && !run.AtEnd()) {
            if (!run.Step()) status = run.Failed() ? kSimExitFailed : kSimExitOutOfSync;
            CAIPlayer* computer =
                g_aPlayerRecords[1].pAIHolder != nullptr ? g_aPlayerRecords[1].pAIHolder->GetPlayer() : nullptr;
            if (computer == nullptr) continue;
            if (manager && !load && run.GetFrame() == kAIGatherStart) (void)AINew<CAITactics_Resource1>(computer, computer);
            if (run.GetFrame() % 300 == 0) std::fprintf(w, "%s\n", AIGatherWorkersLine(run.GetFrame(), *computer).c_str());
          }
          if (status == kSimExitOk && !run.Finish()) status = run.Failed() ? kSimExitFailed : kSimExitOutOfSync;
        }
      }
      std::fclose(o);
      std::fclose(e);
      std::fclose(w);
      return 10 + status;
    });
    SAIGatherRun run;
    run.status = answer >= 10 && answer < 97 ? answer - 10 : -1;
    run.errors = SimTestReadText(err);
    std::istringstream text(SimTestReadText(out));
    for (std::string line; std::getline(text, line);)
      if (line.rfind("state ", 0) == 0) run.states.push_back(line);
    std::istringstream workers(SimTestReadText(lines));
    for (std::string line; std::getline(workers, line);) run.workers.push_back(line);
    return run;
  }
};

// The lines of the frame on.
std::vector<std::string> AIGatherFrom(const std::vector<std::string>& lines, LONG frame) {
  std::vector<std::string> from;
  for (const std::string& line : lines) {
    const std::size_t at = line.find_first_of("0123456789");
    if (at != std::string::npos && std::stol(line.substr(at)) >= frame) from.push_back(line);
  }
  return from;
}

// The figures of a workers line.
struct SAIGatherFigures {
  int frame = 0, peasants = 0, harvesting = 0, ordered = 0;
  float gold = 0.0f, wood = 0.0f;
  std::vector<unsigned> idle;
};
bool AIGatherRead(const std::string& line, SAIGatherFigures* out) {
  int used = 0;
  if (std::sscanf(line.c_str(), "workers %d: %d harvesting %d ordered %d gathered %f %f idle%n", &out->frame,
                  &out->peasants, &out->harvesting, &out->ordered, &out->gold, &out->wood, &used) != 6 ||
      used == 0)
    return false;
  std::istringstream rest(line.substr(static_cast<std::size_t>(used)));
  for (unsigned id = 0; rest >> id;) out->idle.push_back(id);
  return true;
}

TEST_F(SimulationAiGathering, ThePeasantsKeepGatheringAndTheRunsAgree) {
  // The skirmish without the manager: only the script's miners gather.
  const SAIGatherRun plain = Run("plain", false, false, false);
  ASSERT_EQ(plain.status, kSimExitOk) << plain.errors;
  const SAIGatherRun first = Run("first", true, false);
  ASSERT_EQ(first.status, kSimExitOk) << first.errors;
  const SAIGatherRun second = Run("second", false, false);
  ASSERT_EQ(second.status, kSimExitOk) << second.errors;
  ASSERT_FALSE(first.states.empty());
  EXPECT_EQ(first.states, second.states);
  EXPECT_EQ(first.workers, second.workers);
  // A peasant of the manager's game that stands idle at a gathering (its
  // harvest just ended) has its next job by the next one, and the gathered
  // gold grows (the sample's few miners give wood nobody: the rules send
  // workers to wood only beside 7 miners).
  ASSERT_EQ(first.workers.size(), static_cast<std::size_t>(kAIGatherFrames / 300));
  SAIGatherFigures last;
  for (const std::string& line : first.workers) {
    SCOPED_TRACE(line);
    SAIGatherFigures figures;
    ASSERT_TRUE(AIGatherRead(line, &figures));
    EXPECT_GT(figures.peasants, 0);
    for (unsigned id : figures.idle)
      EXPECT_EQ(std::count(last.idle.begin(), last.idle.end(), id), 0) << id;
    EXPECT_LE(figures.idle.size(), 1u);
    EXPECT_GE(figures.gold, last.gold);
    EXPECT_GE(figures.wood, last.wood);
    last = figures;
  }
  // It gathers more gold than the game without it, whose peasants stand
  // idle once the script has used them.
  SAIGatherFigures alone;
  ASSERT_FALSE(plain.workers.empty());
  ASSERT_TRUE(AIGatherRead(plain.workers.back(), &alone)) << plain.workers.back();
  EXPECT_GT(last.gold, alone.gold) << first.workers.back() << "\n" << plain.workers.back();
  EXPECT_GE(last.wood, alone.wood) << first.workers.back() << "\n" << plain.workers.back();
  EXPECT_GE(alone.idle.size(), 2u) << plain.workers.back();
  // Saved at frame 1501 and continued in a fresh process: the same states
  // and workers from the next gathering on.
  const SAIGatherRun continued = Run("continued", false, true);
  ASSERT_EQ(continued.status, kSimExitOk) << continued.errors;
  EXPECT_EQ(continued.states, AIGatherFrom(first.states, 1530));
  EXPECT_EQ(continued.workers, AIGatherFrom(first.workers, 1530));
}

}  // namespace
