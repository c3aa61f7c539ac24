// A computer player that follows the shipped sample script: slot 1 of the
// sample skirmish is given "Sample1"; it takes no race tactic, and through
// the script interface alone it plans a barracks, builds it and trains
// peasants and swordsmen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "ai/AIConsole.h"
#include "ai/AIPlayerHolder.h"
#include "ai/economy/AIPlan.h"
#include "ai/entities/AIEntity.h"
#include "ai/objects/AIThink.h"
#include "ai/player/AIPlayer.h"
#include "ai/script/AIServerScript.h"
#include "ai/strategy/AIRaceSkirmish.h"
#include "game/SimulationRunner.h"
#include "game/tests/SimulationTestSupport.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"

namespace {

namespace fs = std::filesystem;

constexpr BYTE kScriptSlot = 1;
// Four minutes of game time: the barracks stands after about 100 s.
constexpr LONG kScriptFrames = 7200;
// The sample data's peasant, swordsman and barracks.
constexpr DWORD kPeasant = 1001;
constexpr DWORD kSwordsman = 12;
constexpr DWORD kBarracks = 40;

// The unique numbers of every own swordsman seen so far (the sample's
// swordsmen meet the enemy's: the trained ones are told by their numbers).
std::set<DWORD> g_Seen;
void See(DWORD uniqueId) {
  SEntitySlotIterator all(nullptr);
  while (SEntity* entity = all.Next())
    if (entity->Owner == kScriptSlot && entity->pType != nullptr && entity->pType->etiIndex.dwUniqueId == uniqueId)
      g_Seen.insert(entity->Id.uqId);
}

int CountOwn(DWORD uniqueId) {
  int count = 0;
  SEntitySlotIterator all(nullptr);
  while (SEntity* entity = all.Next())
    if (entity->Owner == kScriptSlot && entity->DeadTime == 0 && entity->pType != nullptr &&
        entity->pType->etiIndex.dwUniqueId == uniqueId)
      ++count;
  return count;
}

// Whether any think node of the player is a race skirmish tactic.
bool HasRaceTactic(const CAIPlayer& player) {
  for (const _VElement* node = player.GetThinkNodes()->head; node != nullptr; node = node->next) {
    const auto* think = dynamic_cast<const CAIThink*>(node);
    if (think == nullptr) continue;
    const std::string name = think->GetClassName();
    if (name == "CAITactics_Human_Multi5" || name == "CAITactics_Horde_Multi1" ||
        name == "CAITactics_Daravezaz_Multi1")
      return true;
  }
  return false;
}

class SimulationAiScriptPlay : public SimTestRunFixture {
 protected:
  SimulationAiScriptPlay() : SimTestRunFixture("vorna-ai-script-play-") {}
};

TEST_F(SimulationAiScriptPlay, TheSampleScriptBuildsAndTrainsAndNoRaceTacticRuns) {
  const fs::path out = m_Folder / "run.out";
  const fs::path err = m_Folder / "run.err";
  const fs::path lines = m_Folder / "run.lines";
  SSimulationOptions options;
  options.strScenario = "Skirmish.scn";
  options.iLastFrame = kScriptFrames;
  options.strSaveFolder = m_Folder.string();
  options.strDumpFolder = m_Folder.string();
  const int answer = SimTestInChild([&] {
    std::FILE* o = std::fopen(out.c_str(), "wb");
    std::FILE* e = std::fopen(err.c_str(), "wb");
    std::FILE* l = std::fopen(lines.c_str(), "wb");
    if (o == nullptr || e == nullptr || l == nullptr) return 98;
    int status = kSimExitOk;
    {
      AIInstallRecordSteps();
      AIInstallSetUpLinks();
      AISetRaceTacticsEnabled(true);
      std::memset(g_AIConsole.m_aszPlayerTexts, 0, sizeof g_AIConsole.m_aszPlayerTexts);
      std::strcpy(g_AIConsole.m_aszPlayerTexts[kScriptSlot], "Sample1");
      CSimulation run(options, o, e);
      if (!run.Start()) {
        status = kSimExitFailed;
      } else {
        See(kSwordsman);
        std::fprintf(l, "start %d %d %d\n", CountOwn(kPeasant), static_cast<int>(g_Seen.size()), CountOwn(kBarracks));
        while (status == kSimExitOk && !run.AtEnd()) {
          if (!run.Step()) status = run.Failed() ? kSimExitFailed : kSimExitOutOfSync;
          See(kSwordsman);
        }
        CAIPlayer* computer = g_aPlayerRecords[kScriptSlot].pAIHolder != nullptr
                                  ? g_aPlayerRecords[kScriptSlot].pAIHolder->GetPlayer()
                                  : nullptr;
        if (computer != nullptr) {
          const CAIServerScript* script = computer->GetScript();
          std::fprintf(l, "script %s %d\n", script != nullptr ? script->GetName().c_str() : "-",
                       script != nullptr && script->HasEntry() ? 1 : 0);
          std::fprintf(l, "race %d\n", HasRaceTactic(*computer) ? 1 : 0);
          std::fprintf(l, "end %d %d %d\n", CountOwn(kPeasant), static_cast<int>(g_Seen.size()), CountOwn(kBarracks));
        }
        if (status == kSimExitOk && !run.Finish()) status = run.Failed() ? kSimExitFailed : kSimExitOutOfSync;
      }
    }
    std::fclose(o);
    std::fclose(e);
    std::fclose(l);
    return 10 + status;
  });
  ASSERT_EQ(answer, 10 + kSimExitOk) << SimTestReadText(err);
  std::istringstream text(SimTestReadText(lines));
  int peasants0 = -1, swordsmen0 = -1, barracks0 = -1, peasants = -1, swordsmen = -1, barracks = -1, race = -1,
      entry = -1;
  char name[64] = {};
  for (std::string line; std::getline(text, line);) {
    std::sscanf(line.c_str(), "start %d %d %d", &peasants0, &swordsmen0, &barracks0);
    std::sscanf(line.c_str(), "script %63s %d", name, &entry);
    std::sscanf(line.c_str(), "race %d", &race);
    std::sscanf(line.c_str(), "end %d %d %d", &peasants, &swordsmen, &barracks);
  }
  SCOPED_TRACE(SimTestReadText(lines));
  EXPECT_STREQ(name, "Sample1");
  EXPECT_EQ(entry, 1);
  EXPECT_EQ(race, 0);
  ASSERT_GE(peasants0, 0);
  EXPECT_GT(peasants, peasants0);
  EXPECT_GT(barracks, barracks0);
  // Swordsmen were trained (more were seen than stood at the start).
  EXPECT_GT(swordsmen, swordsmen0);
}

}  // namespace
