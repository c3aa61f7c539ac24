// The field army of the sample skirmish's computer player: its start army
// gathers in its base's lobby army, the skirmish military pulls it into
// "1.StrategicArmy", and the strategic tactic leads it across the map at
// player 0's base, which stands, and attacks it; through the game's own
// simulation. A second run and runs continued from saves taken on the way
// give the same lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "VornaTestPaths.h"
#include "ai/AIComponent.h"
#include "ai/AIPlayerHolder.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITacticsStrategic.h"
#include "ai/entities/AIEntity.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "ai/strategy/AIRaceSkirmish.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/objects/Crc32.h"
#include "core/objects/XxxMemStream.h"
#include "game/SimulationAi.h"
#include "game/SimulationRunner.h"
#include "game/tests/SimulationAiTestSupport.h"
#include "game/tests/SimulationTestSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"

namespace {

namespace fs = std::filesystem;

constexpr LONG kFieldArmyFrames = 4500;
constexpr LONG kFieldArmyFirstSave = 1200;
constexpr LONG kFieldArmySecondSave = 2100;
constexpr int kFieldArmyComputer = 1;
// Player 0's town hall (entity slot 3) stands at scenario cell 12, 12.
constexpr WORD kFieldArmyEnemyHall = 3;

// The skirmish's start resources; player 0's fighting units walk off to
// the north-west corner, away from the road between the bases, and its base
// stands with its tower and workers; the computer player's own military
// leads its units (the armies of equal strength would hold each other off).
const char kFieldArmyScript[] =
    "3 resources 0 250 250 0 0\n"
    "3 resources 1 400 350 0 0\n"
    "40 0 9,10,11,12,13,14,15,16 move 16,236\n";

CAIPlayer* FieldArmyComputer() {
  const CAIPlayerHolder* holder = g_aPlayerRecords[kFieldArmyComputer].pAIHolder;
  return holder != nullptr ? holder->GetPlayer() : nullptr;
}

const SEntity* FieldArmyEnemyHall() {
  SEntity* table = g_pEntityManager != nullptr ? g_pEntityManager->GetTable() : nullptr;
  if (table == nullptr || table[kFieldArmyEnemyHall].Id.uqId == 0) return nullptr;
  return &table[kFieldArmyEnemyHall];
}

// "field <frame>: ..." of the computer player: each army's name and member
// count; the strategic army's centre cell, its distance to player 0's
// hall, its target kind, state and mode; the CRC-32 of the player's whole
// record.
std::string FieldArmyLine(LONG frame) {
  std::string line = "field " + std::to_string(frame) + ":";
  const CAIPlayerHolder* holder = g_aPlayerRecords[kFieldArmyComputer].pAIHolder;
  CAIPlayer* player = FieldArmyComputer();
  CAIP_Military* military = player != nullptr ? AIGetMilitary(player) : nullptr;
  if (military == nullptr) return line + " none";
  for (_VElement* node = military->GetArmyChain().head; node != nullptr; node = node->next) {
    const CAIP_Army* army = military->ArmyOf(node);
    if (army == nullptr) continue;
    line += " [" + std::string(army->GetName()) + "] " + std::to_string(army->GetMemberCount());
  }
  const CAITactics_Army_Strategic1* tactic = AIGetStrategicTactic(player);
  const CAIP_Army* strategic = military->GetStrategicArmy();
  if (tactic != nullptr && strategic != nullptr && strategic->GetMemberCount() != 0) {
    MapPos at;
    strategic->GetMapPos(&at);
    const SEntity* hall = FieldArmyEnemyHall();
    const float distance = hall != nullptr ? MapPos::CellDistance(at, hall->mpPos) : -1.0f;
    char word[200];
    std::snprintf(word, sizeof word, " at %d,%d hall %d target %s state %s mode %s", at.sp.x, at.sp.y,
                  static_cast<int>(distance), CAITactics_Army_Strategic1::TargetKindName(tactic->m_eTargetKind),
                  CAITactics_Army_Strategic1::StateName(tactic->m_eStrategicState),
                  CAITactics_Army_Strategic1::ModeName(tactic->m_eMode));
    line += word;
  }
  char crc[32];
  std::snprintf(crc, sizeof crc, " record:%08X", static_cast<unsigned>(SimAiRecordCrc(*holder)));
  return line + crc;
}

struct SFieldArmyRun {
  int status = -1;
  std::vector<std::string> gatherings;
  std::vector<std::string> states;
  std::vector<std::string> field;
  std::string errors;
};

class SimulationAiFieldArmy : public SimTestRunFixture {
 protected:
  SimulationAiFieldArmy() : SimTestRunFixture("vorna-ai-field-") {}

  // A run from the scenario (saving at both save frames when asked), or
  // continued from the named save.
  SFieldArmyRun Run(const std::string& name, bool save, const std::string& load) {
    const fs::path out = m_Folder / (name + ".out");
    const fs::path err = m_Folder / (name + ".err");
    const fs::path ai = m_Folder / (name + ".ai");
    SSimulationOptions options;
    options.strScenario = !load.empty() ? std::string() : std::string("Skirmish.scn");
    if (!load.empty()) options.strLoadPath = SimTestContinuedSave(m_Folder / load).string();
    options.iLastFrame = kFieldArmyFrames;
    options.strSaveFolder = m_Folder.string();
    options.strDumpFolder = m_Folder.string();
    options.strScriptText = kFieldArmyScript;
    if (save) {
      options.extraSaves.emplace_back(kFieldArmyFirstSave, "field1200.sav");
      options.extraSaves.emplace_back(kFieldArmySecondSave, "field2100.sav");
    }
    const int answer = SimTestInChild([&] {
      std::FILE* o = std::fopen(out.c_str(), "wb");
      std::FILE* e = std::fopen(err.c_str(), "wb");
      std::FILE* a = std::fopen(ai.c_str(), "wb");
      if (o == nullptr || e == nullptr || a == nullptr) return 98;
      int status = kSimExitOk;
      {
        AIInstallRecordSteps();
        AIInstallSetUpLinks();
        AISetRaceTacticsEnabled(true);
        CSimulation run(options, o, e);
        if (!run.Start()) {
          status = kSimExitFailed;
        } else {
          while (status == kSimExitOk && !run.AtEnd()) {
            if (!run.Step()) status = run.Failed() ? kSimExitFailed : kSimExitOutOfSync;
            if (run.GetFrame() % 30 == 0) std::fprintf(a, "%s\n", FieldArmyLine(run.GetFrame()).c_str());
          }
          if (status == kSimExitOk && !run.Finish()) status = run.Failed() ? kSimExitFailed : kSimExitOutOfSync;
        }
      }
      std::fclose(o);
      std::fclose(e);
      std::fclose(a);
      return 10 + status;
    });
    SFieldArmyRun run;
    run.status = answer >= 10 && answer < 97 ? answer - 10 : -1;
    run.errors = SimTestReadText(err);
    SimAiSplitOutput(SimTestReadText(out), run.gatherings, run.states);
    std::istringstream field(SimTestReadText(ai));
    for (std::string line; std::getline(field, line);) run.field.push_back(line);
    return run;
  }
};

// The lines from the gathering of the frame on.
std::vector<std::string> FieldArmyFrom(const std::vector<std::string>& lines, LONG frame) {
  std::vector<std::string> from;
  for (const std::string& line : lines) {
    const std::size_t at = line.find_first_of("0123456789");
    if (at != std::string::npos && std::stol(line.substr(at)) >= frame) from.push_back(line);
  }
  return from;
}

// The number after the word in the line; -1 without the word.
int FieldArmyValue(const std::string& line, const std::string& word) {
  const std::size_t at = line.find(" " + word + " ");
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + word.size() + 2);
}

TEST_F(SimulationAiFieldArmy, TheStartArmyFormsTheStrategicArmyThatAdvancesAndAttacksInEveryRun) {
  const SFieldArmyRun first = Run("first", true, std::string());
  const SFieldArmyRun second = Run("second", false, std::string());
  ASSERT_EQ(first.status, kSimExitOk) << first.errors;
  ASSERT_EQ(second.status, kSimExitOk) << second.errors;
  ASSERT_EQ(first.field.size(), static_cast<std::size_t>(kFieldArmyFrames / 30));
  // The start army (four swordsmen, three archers, the wyvern) went from
  // the base's lobby army into the strategic army at the first gathering;
  // the lobby army stays empty and takes what comes later.
  EXPECT_NE(first.field.front().find("1.LobbyArmy] 0 [1.StrategicArmy] 8 "), std::string::npos)
      << first.field.front();
  // It walks at player 0's hall: from over 200 away to within 40, then
  // attacks what it meets there (player 0's tower and workers fall), and
  // stands at the hall at the end.
  const int start = FieldArmyValue(first.field.front(), "hall");
  EXPECT_GT(start, 200) << first.field.front();
  int nearest = start;
  int lastDistance = start;
  bool attacked = false;
  for (const std::string& line : first.field) {
    const int distance = FieldArmyValue(line, "hall");
    if (distance < 0) continue;
    EXPECT_LE(distance, lastDistance + 15) << line;
    lastDistance = distance;
    nearest = std::min(nearest, distance);
    if (line.find(" mode Attack ") != std::string::npos) attacked = true;
  }
  EXPECT_LT(nearest, 10);
  EXPECT_TRUE(attacked);
  EXPECT_NE(first.field.back().find("[1.StrategicArmy] "), std::string::npos) << first.field.back();
  EXPECT_LT(FieldArmyValue(first.field.back(), "hall"), 40) << first.field.back();
  EXPECT_LT(SimTestStateValue(first.states, kFieldArmyFrames, 0, "buildings"),
            SimTestStateValue(first.states, 300, 0, "buildings"));
  EXPECT_LT(SimTestStateValue(first.states, kFieldArmyFrames, 0, "units"),
            SimTestStateValue(first.states, 300, 0, "units"));
  // The second run: the same armies, records and game.
  EXPECT_EQ(first.field, second.field);
  EXPECT_EQ(first.gatherings, second.gatherings);
  EXPECT_EQ(first.states, second.states);
  // Saved on the way (at frames 1,200 and 2,100, while it walks at the
  // base) and continued in a fresh process: the same from the first
  // gathering after the save on.
  for (const auto& [frame, save] : {std::pair<LONG, const char*>{kFieldArmyFirstSave, "field1200.sav"},
                                    std::pair<LONG, const char*>{kFieldArmySecondSave, "field2100.sav"}}) {
    const SFieldArmyRun continued = Run("continued" + std::to_string(frame), false, save);
    ASSERT_EQ(continued.status, kSimExitOk) << continued.errors;
    EXPECT_EQ(continued.field, FieldArmyFrom(first.field, frame + 30)) << frame;
    EXPECT_EQ(continued.states, FieldArmyFrom(first.states, frame + 30)) << frame;
  }
}

}  // namespace
