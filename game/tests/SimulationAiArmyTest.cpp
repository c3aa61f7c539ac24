// Two armies of the sample skirmish's computer player, its swordsmen and
// its archers, walk across the map at player 0's base while player 0's
// swordsmen and archers walk at them, through the game's own simulation;
// they meet and fight. The group orders the armies give, their lines (with
// the computer player's whole record) and the runs' state lines are the
// same in a second run and in a run saved while both armies wait for their
// stragglers and continued in a fresh process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "ai/AIComponent.h"
#include "ai/AIPlayerHolder.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIFormation.h"
#include "ai/army/AIMilitary.h"
#include "ai/entities/AIEntity.h"
#include "ai/entities/AIUnitTests.h"
#include "ai/entities/AIWorldUnitElement.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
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

constexpr LONG kArmyRunFrames = 1800;
// The save: while the swordsmen wait for their stragglers (the runs below
// check it).
constexpr LONG kArmyRunSave = 450;
// The frame the computer player's armies are made at.
constexpr LONG kArmyRunMuster = 30;
// The gathering the continued run's lines start at.
constexpr LONG kArmyRunContinued = 480;
constexpr int kArmyComputerSlot = 1;

// The skirmish's start as its script gives it, then player 0's swordsmen
// and archers set out for player 1's base; the computer player's own
// script is left out (its armies lead its units).
const char kArmyRunScript[] =
    "3 resources 0 250 250 0 0\n"
    "3 resources 1 400 350 0 0\n"
    "40 0 9,10,11,12 formation 150,150\n"
    "60 0 13,14,15 move 146,146\n";

// The entity slots of the scenario: player 1's swordsmen, archers, and
// player 0's town hall.
const WORD kArmySwordsmen[] = {23, 24, 25, 26};
const WORD kArmyArchers[] = {27, 28, 29};
constexpr WORD kArmyEnemyHall = 3;

CAIPlayer* ArmyComputerPlayer() {
  const CAIPlayerHolder* holder = g_aPlayerRecords[kArmyComputerSlot].pAIHolder;
  return holder != nullptr ? holder->GetPlayer() : nullptr;
}

SEntity* EntityAt(WORD slot) {
  SEntity* table = g_pEntityManager != nullptr ? g_pEntityManager->GetTable() : nullptr;
  if (table == nullptr || slot >= kEntityTableSize || table[slot].Id.uqId == 0) return nullptr;
  return &table[slot];
}

// A tactic army of the units, in the formation kind, sent to the hall;
// false when a unit or the hall is missing.
bool MusterArmy(CAIPlayer& player, const char* name, const WORD* slots, std::size_t count, BYTE kind) {
  CAIP_Military* military = AIGetMilitary(&player);
  const SEntity* hall = EntityAt(kArmyEnemyHall);
  if (military == nullptr || hall == nullptr) return false;
  CAIP_Army* army = military->CreateTacticArmy(name);
  if (army == nullptr) return false;
  for (std::size_t i = 0; i < count; ++i) {
    SEntity* unit = EntityAt(slots[i]);
    SAIEntity* record = unit != nullptr ? player.GetEntityRecord(unit) : nullptr;
    if (record == nullptr || record->pEntity != unit) return false;
    army->AddUnit(record);
  }
  army->SetFormation(kind);
  army->SetRecallAggression(true);
  army->m_bRole = kAIArmyRoleAttack;
  army->SetTarget(hall->mpPos);
  return army->GetMemberCount() == count;
}

// "orders <frame>: ..." of every group order a formation gave in the
// frame: the army, the formation, the units listed, the target cell and
// the hold-fire byte.
std::string OrdersLine(LONG frame, std::vector<DWORD>& seen) {
  std::string line;
  CAIPlayer* player = ArmyComputerPlayer();
  CAIP_Military* military = player != nullptr ? AIGetMilitary(player) : nullptr;
  if (military == nullptr) return line;
  std::size_t index = 0;
  for (_VElement* node = military->GetArmyChain().head; node != nullptr; node = node->next) {
    const CAIP_Army* army = military->ArmyOf(node);
    if (army == nullptr) continue;
    for (const CAIP_Formation* formation : army->m_Formations) {
      if (seen.size() <= index) seen.resize(index + 1, 0);
      const SAIFormationOrder& cache = formation->m_OrderCache;
      if (cache.dwChangeCount != 0 && cache.dwFrame != seen[index]) {
        seen[index] = cache.dwFrame;
        char word[160];
        std::snprintf(word, sizeof word, " %s/%s %lu->%d,%d hold %d", army->GetName(), formation->GetName(),
                      static_cast<unsigned long>(cache.dwListed), cache.Target.mpPos.sp.x, cache.Target.mpPos.sp.y,
                      static_cast<int>(cache.bHoldFire));
        line += word;
      }
      ++index;
    }
  }
  return line.empty() ? line : "orders " + std::to_string(frame) + ":" + line;
}

// "armies <frame>: ..." of the computer player's armies: each army's
// debug line, its members, formations, waiting and close-combat bytes and
// each formation's members and target; then the CRC-32 of the player's
// whole record.
std::string ArmiesLine(LONG frame, bool* waiting) {
  std::string line = "armies " + std::to_string(frame) + ":";
  const CAIPlayerHolder* holder = g_aPlayerRecords[kArmyComputerSlot].pAIHolder;
  CAIPlayer* player = holder != nullptr ? holder->GetPlayer() : nullptr;
  CAIP_Military* military = player != nullptr ? AIGetMilitary(player) : nullptr;
  if (military == nullptr) return line + " none";
  for (_VElement* node = military->GetArmyChain().head; node != nullptr; node = node->next) {
    const CAIP_Army* army = military->ArmyOf(node);
    if (army == nullptr) continue;
    std::string text;
    army->GetDebugText(text, true);
    for (char& c : text)
      if (c == '\n') c = '|';
    char word[160];
    std::snprintf(word, sizeof word, " [%s] %s members %lu ordering %d close %d chasing %d", army->GetName(),
                  text.c_str(), static_cast<unsigned long>(army->GetMemberCount()),
                  static_cast<int>(army->m_bOrdering), static_cast<int>(army->m_bClose),
                  static_cast<int>(army->m_bChasing));
    line += word;
    if (army->m_bOrdering != 0 && waiting != nullptr) *waiting = true;
    for (const CAIP_Formation* formation : army->m_Formations) {
      std::snprintf(word, sizeof word, " {%s %lu ->%d,%d}", formation->GetName(),
                    static_cast<unsigned long>(formation->GetMemberCount()), formation->GetTarget().mpPos.sp.x,
                    formation->GetTarget().mpPos.sp.y);
      line += word;
    }
  }
  char crc[32];
  std::snprintf(crc, sizeof crc, " record:%08X", static_cast<unsigned>(SimAiRecordCrc(*holder)));
  return line + crc;
}

struct SArmyRun {
  int status = -1;
  std::vector<std::string> gatherings;
  std::vector<std::string> states;
  std::vector<std::string> orders;
  std::vector<std::string> armies;
  // "waiting <frame>" of every frame from the muster on at whose end an
  // army waited for its stragglers.
  std::vector<LONG> waiting;
  std::string errors;
};

class SimulationAiArmies : public SimTestRunFixture {
 protected:
  SimulationAiArmies() : SimTestRunFixture("vorna-ai-armies-") {}

  SArmyRun Run(const std::string& name, bool save, bool load) {
    const fs::path out = m_Folder / (name + ".out");
    const fs::path err = m_Folder / (name + ".err");
    const fs::path ai = m_Folder / (name + ".ai");
    SSimulationOptions options;
    options.strScenario = load ? std::string() : std::string("Skirmish.scn");
    if (load) options.strLoadPath = SimTestContinuedSave(m_Folder / "armies.sav").string();
    options.iLastFrame = kArmyRunFrames;
    options.strSaveFolder = m_Folder.string();
    options.strDumpFolder = m_Folder.string();
    options.strScriptText = kArmyRunScript;
    if (save) options.extraSaves.emplace_back(kArmyRunSave, "armies.sav");
    const int answer = SimTestInChild([&] {
      std::FILE* o = std::fopen(out.c_str(), "wb");
      std::FILE* e = std::fopen(err.c_str(), "wb");
      std::FILE* a = std::fopen(ai.c_str(), "wb");
      if (o == nullptr || e == nullptr || a == nullptr) return 98;
      int status = kSimExitOk;
      {
        // The two armies mustered here alone: the computer player plays
        // no race strategy of its own (which would train and march more).
        AISetRaceTacticsEnabled(false);
        AIInstallRecordSteps();
        AIInstallSetUpLinks();
        CSimulation run(options, o, e);
        std::vector<DWORD> seen;
        if (!run.Start()) {
          status = kSimExitFailed;
        } else {
          // A continued run takes the orders of the saved formations as
          // given.
          if (load) OrdersLine(0, seen);
          while (status == kSimExitOk && !run.AtEnd()) {
            if (!run.Step()) status = run.Failed() ? kSimExitFailed : kSimExitOutOfSync;
            const LONG frame = run.GetFrame();
            CAIPlayer* computer = ArmyComputerPlayer();
            if (!load && frame == kArmyRunMuster &&
                (computer == nullptr ||
                 !MusterArmy(*computer, "Swords", kArmySwordsmen, std::size(kArmySwordsmen), kAIFormationTight) ||
                 !MusterArmy(*computer, "Bows", kArmyArchers, std::size(kArmyArchers), kAIFormationSafeLoose)))
              status = kSimExitFailed;
            if (frame < kArmyRunMuster) continue;
            const std::string orders = OrdersLine(frame, seen);
            if (!orders.empty()) std::fprintf(a, "%s\n", orders.c_str());
            bool waiting = false;
            const std::string armies = ArmiesLine(frame, &waiting);
            if (waiting) std::fprintf(a, "waiting %d\n", static_cast<int>(frame));
            if (frame % 30 == 0) std::fprintf(a, "%s\n", armies.c_str());
          }
          if (status == kSimExitOk && !run.Finish()) status = run.Failed() ? kSimExitFailed : kSimExitOutOfSync;
        }
      }
      std::fclose(o);
      std::fclose(e);
      std::fclose(a);
      return 10 + status;
    });
    SArmyRun run;
    run.status = answer >= 10 && answer < 97 ? answer - 10 : -1;
    run.errors = SimTestReadText(err);
    SimAiSplitOutput(SimTestReadText(out), run.gatherings, run.states);
    std::istringstream records(SimTestReadText(ai));
    for (std::string line; std::getline(records, line);) {
      if (line.rfind("waiting ", 0) == 0)
        run.waiting.push_back(std::stol(line.substr(8)));
      else
        (line.rfind("orders ", 0) == 0 ? run.orders : run.armies).push_back(line);
    }
    return run;
  }
};

// The lines from the frame on.
std::vector<std::string> ArmyLinesFrom(const std::vector<std::string>& lines, LONG frame) {
  std::vector<std::string> from;
  for (const std::string& line : lines) {
    const std::size_t at = line.find_first_of("0123456789");
    if (at != std::string::npos && std::stol(line.substr(at)) >= frame) from.push_back(line);
  }
  return from;
}

TEST_F(SimulationAiArmies, TwoArmiesOfTheSkirmishGiveTheSameOrdersInTwoRunsAndAContinuedOne) {
  const SArmyRun first = Run("first", true, false);
  const SArmyRun second = Run("second", false, false);
  ASSERT_EQ(first.status, kSimExitOk) << first.errors;
  ASSERT_EQ(second.status, kSimExitOk) << second.errors;
  // Both armies walked: their formations ordered again and again along
  // the way, they waited for their stragglers (among others at the save),
  // the swordsmen chased what they met, and units fell.
  ASSERT_GT(first.orders.size(), 20u);
  ASSERT_EQ(first.armies.size(), static_cast<std::size_t>((kArmyRunFrames - kArmyRunMuster) / 30 + 1));
  std::string orders;
  for (const std::string& line : first.orders) orders += line + "\n";
  EXPECT_NE(orders.find(" Swords/"), std::string::npos);
  EXPECT_NE(orders.find(" Bows/"), std::string::npos);
  EXPECT_NE(first.armies.front().find("[Swords]"), std::string::npos) << first.armies.front();
  EXPECT_NE(first.armies.front().find("[Bows]"), std::string::npos) << first.armies.front();
  EXPECT_NE(std::find(first.waiting.begin(), first.waiting.end(), kArmyRunSave), first.waiting.end());
  EXPECT_TRUE(std::any_of(first.armies.begin(), first.armies.end(),
                          [](const std::string& line) { return line.find("chasing 1") != std::string::npos; }));
  EXPECT_GE(SimTestStateValue(first.states, kArmyRunFrames, kArmyComputerSlot, "units"), 0.0f);
  EXPECT_LT(SimTestStateValue(first.states, kArmyRunFrames, kArmyComputerSlot, "units"),
            SimTestStateValue(first.states, kArmyRunMuster, kArmyComputerSlot, "units"));
  // The second run: the same orders, armies and game.
  EXPECT_EQ(first.orders, second.orders);
  EXPECT_EQ(first.armies, second.armies);
  EXPECT_EQ(first.waiting, second.waiting);
  EXPECT_EQ(first.gatherings, second.gatherings);
  EXPECT_EQ(first.states, second.states);
  // Saved at the wait and continued in a fresh process: the same from the
  // first gathering after the save on.
  const SArmyRun continued = Run("continued", false, true);
  ASSERT_EQ(continued.status, kSimExitOk) << continued.errors;
  EXPECT_EQ(continued.orders, ArmyLinesFrom(first.orders, kArmyRunSave + 1));
  EXPECT_EQ(continued.armies, ArmyLinesFrom(first.armies, kArmyRunContinued));
  EXPECT_EQ(continued.states, ArmyLinesFrom(first.states, kArmyRunContinued));
  // (The continued game's start runs the two frames after the save.)
  std::vector<LONG> waitingAfter;
  for (LONG frame : first.waiting)
    if (frame > kArmyRunSave + 2) waitingAfter.push_back(frame);
  EXPECT_EQ(continued.waiting, waitingAfter);
}

}  // namespace
