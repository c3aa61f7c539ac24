// The computer player's economy on the sample skirmish: slot 1's computer
// player is asked for a barracks and a swordsman through its plans; the
// game server's commands place the site, finish the building and make the
// unit, and the unit's report ends the production plan. Saved while the
// plans wait or work, loaded and continued, the same happens at the same
// frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "ai/AIPlayerHolder.h"
#include "ai/economy/AIEconomyFacts.h"
#include "ai/economy/AIPlan.h"
#include "ai/economy/AIPlanProduce.h"
#include "ai/entities/AIEntity.h"
#include "ai/entities/AIUnitTests.h"
#include "ai/player/AIPlayer.h"
#include "ai/strategy/AIRaceSkirmish.h"
#include "game/SimulationRunner.h"
#include "game/tests/SimulationTestSupport.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldIds.h"

namespace {

namespace fs = std::filesystem;

// The sample data's barracks (it trains swordsmen) and swordsman.
constexpr DWORD kBarracksType = 40;
constexpr DWORD kSwordsmanType = 12;
constexpr BYTE kComputerSlot = 1;
// The plans are made after the player's first thinks; the save comes
// shortly after, before any builder reached the site.
constexpr LONG kPlansFrame = 40;
constexpr LONG kSaveFrame = 46;
// A save while the builder raises the barracks.
constexpr LONG kWorkSaveFrame = 400;
constexpr LONG kLastFrame = 2400;
// A free site beside slot 1's town hall (112, 112), in the scenario's cells
// (the map grid's cells are half as wide), away from where player 0's
// script builds.
constexpr SHORT kSiteX = 104;
constexpr SHORT kSiteY = 104;
// The town hall (the scenario's main building of the race, 1268).
constexpr DWORD kTownHallType = 98;

CAIPlayer* ComputerPlayer() {
  CAIPlayerHolder* holder = g_aPlayerRecords[kComputerSlot].pAIHolder;
  return holder != nullptr ? holder->GetPlayer() : nullptr;
}

template <typename T>
T* PlanOf(const CAIPlayer& player) {
  for (_VElement* node = player.GetThinkNodes()->head; node != nullptr; node = node->next)
    if (auto* found = dynamic_cast<T*>(node)) return found;
  return nullptr;
}

// What the test asks of slot 1's player: a barracks and a swordsman from
// the first producer found (the town hall), or a barracks and, once it is
// finished, a swordsman made there.
enum class EAiEconomyAsk { kBothAtOnce, kSwordsmanFromTheBarracks };

// Slot 1's player asked for a swordsman at the producer (the first one
// found without).
bool AskForSwordsman(std::FILE* out, LONG frame, SAIEntity* producer) {
  CAIPlayer* player = ComputerPlayer();
  const SEntityType* swordsman = GetEntityTypeByUniqueId(kSwordsmanType);
  if (player == nullptr || swordsman == nullptr) return false;
  CAIPlan_Produce* produce = player->NewProducePlan(swordsman, nullptr, 0, producer);
  if (producer != nullptr)
    std::fprintf(out, "produce plan %d %d\n", static_cast<int>(frame), produce != nullptr ? 1 : 0);
  return produce != nullptr;
}

// What a run saw, one line each the first time it happened: "plans <frame>
// <build> <produce>" (the plans made), "placed <frame> <slot>" (the plan's
// building), "sent <frame> <builders>" (its first builders went out),
// "built <frame> <slot>", "produce plan <frame> 1" (the swordsman asked
// of the finished barracks), "ordered <frame> <producer slot>" (the
// production plan's order went out), "unit <frame> <slot>" (a new swordsman
// of slot 1) and "build done <frame>" / "produce done <frame>" (the plan
// ended).
class SAiEconomyWatch {
 public:
  explicit SAiEconomyWatch(EAiEconomyAsk ask) : m_eAsk(ask) {}
  void Baseline() {
    SEntitySlotIterator all(nullptr);
    while (SEntity* entity = all.Next())
      if (entity->Owner == kComputerSlot && entity->pType != nullptr &&
          entity->pType->etiIndex.dwUniqueId == kSwordsmanType)
        m_Swordsmen.insert(entity->Id.uqId);
  }
  // False when the swordsman could not be asked for.
  bool Look(LONG frame, std::FILE* out) {
    CAIPlayer* player = ComputerPlayer();
    if (player == nullptr) return true;
    const CAIPlan_Build* build = PlanOf<CAIPlan_Build>(*player);
    const CAIPlan_Produce* produce = PlanOf<CAIPlan_Produce>(*player);
    if (build != nullptr) m_bHadBuild = true;
    if (produce != nullptr) m_bHadProduce = true;
    if (build != nullptr && build->HasBuilding() && m_Building.uqId == 0) {
      m_Building = build->GetBuilding()->eid;
      std::fprintf(out, "placed %d %d\n", static_cast<int>(frame), static_cast<int>(m_Building.wId));
    }
    if (m_Building.uqId != 0 && !m_bBuilt) {
      const SEntity* building = m_Building.Resolve();
      if (building != nullptr && AIGameEconomyFacts().pfnIsBuilt(building)) {
        m_bBuilt = true;
        std::fprintf(out, "built %d %d\n", static_cast<int>(frame), static_cast<int>(m_Building.wId));
      }
    }
    if (build != nullptr && build->GetBuildersSent() != 0 && !m_bSent) {
      m_bSent = true;
      std::fprintf(out, "sent %d %u\n", static_cast<int>(frame), static_cast<unsigned>(build->GetBuildersSent()));
    }
    if (produce != nullptr && produce->GetOrder() != 0 && !m_bOrdered) {
      m_bOrdered = true;
      const SAIEntity* producer = produce->GetProducer();
      std::fprintf(out, "ordered %d %d\n", static_cast<int>(frame),
                   producer != nullptr ? static_cast<int>(producer->eid.wId) : 0);
    }
    if (m_bHadBuild && build == nullptr && !m_bBuildDone) {
      m_bBuildDone = true;
      std::fprintf(out, "build done %d\n", static_cast<int>(frame));
    }
    if (m_bHadProduce && produce == nullptr && !m_bProduceDone) {
      m_bProduceDone = true;
      std::fprintf(out, "produce done %d\n", static_cast<int>(frame));
    }
    SEntitySlotIterator all(nullptr);
    while (SEntity* entity = all.Next())
      if (entity->Owner == kComputerSlot && entity->pType != nullptr &&
          entity->pType->etiIndex.dwUniqueId == kSwordsmanType && m_Swordsmen.insert(entity->Id.uqId).second)
        std::fprintf(out, "unit %d %d\n", static_cast<int>(frame), static_cast<int>(entity->Id.wId));
    // The finished barracks is asked for the swordsman once its plan ended.
    if (m_eAsk == EAiEconomyAsk::kSwordsmanFromTheBarracks && m_bBuildDone && m_bBuilt && !m_bHadProduce) {
      SEntity* barracks = m_Building.Resolve();
      SAIEntity* record = barracks != nullptr ? player->GetEntityRecord(barracks) : nullptr;
      m_bHadProduce = true;
      return record != nullptr && AskForSwordsman(out, frame, record);
    }
    return true;
  }

 private:
  EAiEconomyAsk m_eAsk;
  std::set<DWORD> m_Swordsmen;
  EntityId m_Building;
  bool m_bHadBuild = false;
  bool m_bHadProduce = false;
  bool m_bBuilt = false;
  bool m_bOrdered = false;
  bool m_bSent = false;
  bool m_bBuildDone = false;
  bool m_bProduceDone = false;
};

// The site on the map of slot 1's town hall, in the grid's cells.
bool SiteOnHallsMap(MapPos* site) {
  SEntitySlotIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    if (entity->Owner != kComputerSlot || entity->pType == nullptr ||
        entity->pType->etiIndex.dwUniqueId != kTownHallType)
      continue;
    site->FromCell(entity->mpPos.eidMap, static_cast<SHORT>(2 * kSiteX + 1), static_cast<SHORT>(2 * kSiteY + 1));
    site->FloatFromCell();
    return site->IsOnGrid();
  }
  return false;
}

// Slot 1's player asked for a barracks at the site and, at once or later, a
// swordsman.
bool MakePlans(std::FILE* out, LONG frame, EAiEconomyAsk ask) {
  CAIPlayer* player = ComputerPlayer();
  const SEntityType* barracks = GetEntityTypeByUniqueId(kBarracksType);
  if (player == nullptr || barracks == nullptr || g_pEntityManager == nullptr) return false;
  MapPos site;
  if (!SiteOnHallsMap(&site)) return false;
  CAIPlan_Build* build = player->NewBuildPlan(1, 0, site, barracks, nullptr, CAIPlan_Build::kScheduleLimitLong, 0, 2,
                                              2, 0, nullptr);
  if (build == nullptr) return false;
  build->SetWantedBuilders(2);
  const bool produce = ask == EAiEconomyAsk::kBothAtOnce && AskForSwordsman(out, frame, nullptr);
  std::fprintf(out, "plans %d 1 %d\n", static_cast<int>(frame), produce ? 1 : 0);
  return ask != EAiEconomyAsk::kBothAtOnce || produce;
}

struct SAiEconomyRun {
  int status = -1;
  std::vector<std::string> lines;
  std::string errors;
};

class SimulationAiEconomy : public SimTestRunFixture {
 protected:
  SimulationAiEconomy() : SimTestRunFixture("vorna-ai-economy-") {}

  // A run from the scenario (saved at saveFrame when it is not 0) or, with
  // load, from the save made at saveFrame.
  SAiEconomyRun Run(const std::string& name, EAiEconomyAsk ask, LONG saveFrame, bool load) {
    const fs::path out = m_Folder / (name + ".out");
    const fs::path err = m_Folder / (name + ".err");
    const fs::path seen = m_Folder / (name + ".seen");
    const std::string saveName = "plans" + std::to_string(saveFrame) + ".sav";
    SSimulationOptions options;
    options.strScenario = load ? std::string() : std::string("Skirmish.scn");
    if (load) options.strLoadPath = SimTestContinuedSave(m_Folder / saveName).string();
    options.iLastFrame = kLastFrame;
    options.strSaveFolder = m_Folder.string();
    options.strDumpFolder = m_Folder.string();
    options.strScriptPath = VornaSourcePath("/data/scenarios/Skirmish.script");
    const int answer = SimTestInChild([&] {
      std::FILE* o = std::fopen(out.c_str(), "wb");
      std::FILE* e = std::fopen(err.c_str(), "wb");
      std::FILE* s = std::fopen(seen.c_str(), "wb");
      if (o == nullptr || e == nullptr || s == nullptr) return 98;
      int status = 0;
      {
        AIInstallRecordSteps();
        AIInstallSetUpLinks();
        // The economy is driven by hand here: the computer player takes no
        // race tactic of its own (the child process's setting only).
        AISetRaceTacticsEnabled(false);
        CSimulation run(options, o, e);
        SAiEconomyWatch watch(ask);
        if (!run.Start()) {
          status = 1;
        } else {
          watch.Baseline();
          if (load && !watch.Look(run.GetFrame(), s)) status = 5;
          while (status == 0 && !run.AtEnd()) {
            if (!run.Step()) status = 2;
            const LONG frame = run.GetFrame();
            if (!load && frame == kPlansFrame) {
              watch.Baseline();
              if (!MakePlans(s, frame, ask)) status = 3;
            }
            if (!load && saveFrame != 0 && frame == saveFrame && !run.Save(saveName)) status = 4;
            if (status == 0 && !watch.Look(frame, s)) status = 5;
          }
        }
      }
      std::fclose(o);
      std::fclose(e);
      std::fclose(s);
      return 10 + status;
    });
    SAiEconomyRun run;
    run.status = answer >= 10 && answer < 97 ? answer - 10 : -1;
    run.errors = SimTestReadText(err);
    std::istringstream text(SimTestReadText(seen));
    for (std::string line; std::getline(text, line);) run.lines.push_back(line);
    return run;
  }
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& line : lines)
    if (line.rfind(start, 0) == 0) return true;
  return false;
}

// The lines of the plans' state that a continued run sees at once: the
// site placed, the builders sent and, when the save holds an ordered
// production plan, its order.
const std::vector<std::string> kLoadedLines = {"placed ", "sent ", "ordered "};
const std::vector<std::string> kLoadedBuildLines = {"placed ", "sent "};

// The lines of frames after the save, but those of the loaded state.
std::vector<std::string> After(const std::vector<std::string>& lines, LONG saveFrame,
                               const std::vector<std::string>& loaded = kLoadedLines) {
  std::vector<std::string> after;
  for (const std::string& line : lines) {
    const std::size_t at = line.find_first_of("0123456789");
    const bool state = std::any_of(loaded.begin(), loaded.end(),
                                   [&line](const std::string& start) { return line.rfind(start, 0) == 0; });
    if (at != std::string::npos && std::stol(line.substr(at)) > saveFrame && !state) after.push_back(line);
  }
  return after;
}

// Made at frame 40, the production plan finds no producer of the
// swordsman (the sample data's town hall trains peasants only) and waits;
// the building plan sends its builder two frames later, the site stands at
// frame 45 in slot 48 and the barracks is finished at frame 1030. The
// waiting plan orders the swordsman from it at the player's next think,
// the swordsman comes out at frame 1782 and its report ends the plan. The
// swordsman takes slot 51: player 0's script places its barracks (frame 90)
// and its town hall's peasant comes out (frame 630) before it, and slot 1's
// player, driven by the test alone, makes nothing else.
const std::vector<std::string> kBothLines = {"plans 40 1 1",   "sent 42 1",         "placed 45 48",
                                             "built 1030 48",  "ordered 1032 48",   "build done 1032",
                                             "produce done 1782", "unit 1782 51"};

TEST_F(SimulationAiEconomy, ThePlansOrderAndTheSwordsmanIsMade) {
  const SAiEconomyRun whole = Run("whole", EAiEconomyAsk::kBothAtOnce, 0, false);
  ASSERT_EQ(whole.status, 0) << whole.errors;
  EXPECT_EQ(whole.lines, kBothLines) << Joined(whole.lines);
}

// Saved at frame 46 (the builder on its way, the production plan waiting
// for a producer), loaded and continued: the barracks is finished, the
// swordsman ordered from it and made at the same frames, and the continued
// run sees what the whole one saw after the save.
TEST_F(SimulationAiEconomy, ASavedAndContinuedGameMakesTheSwordsmanAtTheSameFrame) {
  const SAiEconomyRun whole = Run("whole", EAiEconomyAsk::kBothAtOnce, kSaveFrame, false);
  ASSERT_EQ(whole.status, 0) << whole.errors;
  EXPECT_EQ(whole.lines, kBothLines) << Joined(whole.lines);
  const SAiEconomyRun continued = Run("continued", EAiEconomyAsk::kBothAtOnce, kSaveFrame, true);
  ASSERT_EQ(continued.status, 0) << continued.errors;
  const std::vector<std::string> after = After(whole.lines, kSaveFrame, kLoadedBuildLines);
  // The loaded plans, seen at the continued run's first look: the site
  // placed, the builder sent, no order yet.
  ASSERT_GE(continued.lines.size(), 2u);
  EXPECT_EQ(continued.lines[0].substr(0, 7), "placed ");
  EXPECT_EQ(continued.lines[1].substr(0, 5), "sent ");
  EXPECT_EQ(continued.lines[1].substr(continued.lines[1].rfind(' ')), " 1");
  EXPECT_FALSE(HasLine(continued.lines, "ordered 4"));
  EXPECT_TRUE(HasLine(after, "ordered 1032 48"));
  EXPECT_TRUE(HasLine(after, "unit 1782 51"));
  EXPECT_EQ(After(continued.lines, kSaveFrame, kLoadedBuildLines), after) << Joined(continued.lines);
}

// The barracks' whole way: its builder sent at frame 42, the site placed
// at 45, the building raised by that builder and finished at 1030, the plan
// ended at the player's next think; asked then, the barracks (48) gets the
// order at the production plan's first think and trains the swordsman,
// whose report ends the plan in the frame it comes out (slot 51, after
// player 0's barracks and peasant).
const std::vector<std::string> kBarracksLines = {
    "plans 40 1 0",        "sent 42 1",       "placed 45 48",       "built 1030 48",  "build done 1032",
    "produce plan 1032 1", "ordered 1033 48", "produce done 1782", "unit 1782 51"};

TEST_F(SimulationAiEconomy, TheBarracksIsBuiltAndTrainsTheSwordsman) {
  const SAiEconomyRun whole = Run("barracks", EAiEconomyAsk::kSwordsmanFromTheBarracks, 0, false);
  ASSERT_EQ(whole.status, 0) << whole.errors;
  EXPECT_EQ(whole.lines, kBarracksLines) << Joined(whole.lines);
}

// Saved at frame 400, while the builder raises the barracks, loaded and
// continued: the loaded plan goes on with its building and its builder; the
// barracks is finished, asked for the swordsman and trains it at the same
// frames as in the uninterrupted run.
TEST_F(SimulationAiEconomy, ASaveWhileTheBarracksIsRaisedReachesTheSameFrames) {
  const SAiEconomyRun whole = Run("barracks", EAiEconomyAsk::kSwordsmanFromTheBarracks, kWorkSaveFrame, false);
  ASSERT_EQ(whole.status, 0) << whole.errors;
  EXPECT_EQ(whole.lines, kBarracksLines) << Joined(whole.lines);
  const SAiEconomyRun continued =
      Run("continued", EAiEconomyAsk::kSwordsmanFromTheBarracks, kWorkSaveFrame, true);
  ASSERT_EQ(continued.status, 0) << continued.errors;
  // At its first look the loaded plan has its building and its builder.
  ASSERT_GE(continued.lines.size(), 2u);
  EXPECT_EQ(continued.lines[0].substr(0, 7), "placed ");
  EXPECT_EQ(continued.lines[0].substr(continued.lines[0].rfind(' ')), " 48");
  EXPECT_EQ(continued.lines[1].substr(0, 5), "sent ");
  EXPECT_EQ(continued.lines[1].substr(continued.lines[1].rfind(' ')), " 1");
  const std::vector<std::string> after = After(whole.lines, kWorkSaveFrame, kLoadedBuildLines);
  EXPECT_EQ(after, (std::vector<std::string>(kBarracksLines.begin() + 3, kBarracksLines.end())));
  EXPECT_EQ(After(continued.lines, kWorkSaveFrame, kLoadedBuildLines), after) << Joined(continued.lines);
}

}  // namespace
