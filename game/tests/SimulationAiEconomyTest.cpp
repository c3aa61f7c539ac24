// The computer player's economy on the sample skirmish: slot 1's computer
// player is asked for a barracks and a swordsman through its plans; the
// game server's commands place the site, finish the building and make the
// unit. Saved while the building plan waits for its builders and the
// production plan looks for a producer, loaded and continued, the same
// happens at the same frames.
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
constexpr DWORD kBarracksType = 1003;
constexpr DWORD kSwordsmanType = 1002;
constexpr BYTE kComputerSlot = 1;
// The plans are made after the player's first thinks; the save comes
// shortly after, before any builder reached the site.
constexpr LONG kPlansFrame = 40;
constexpr LONG kSaveFrame = 46;
constexpr LONG kLastFrame = 2400;
// A free site east of slot 1's town hall (cells).
constexpr SHORT kSiteX = 118;
constexpr SHORT kSiteY = 102;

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

// What a run saw, one line each the first time it happened: "plans <frame>
// <build> <produce>" (the plans made), "placed <frame> <slot>" (the plan's
// building), "sent <frame> <builders>" (its first builders went out),
// "built <frame> <slot>", "ordered <frame>" (the production
// plan's order went out), "unit <frame> <slot>" (a new swordsman of slot 1)
// and "build done <frame>" / "produce done <frame>" (the plan ended).
class SAiEconomyWatch {
 public:
  void Baseline() {
    SEntitySlotIterator all(nullptr);
    while (SEntity* entity = all.Next())
      if (entity->Owner == kComputerSlot && entity->pType != nullptr &&
          entity->pType->etiIndex.dwUniqueId == kSwordsmanType)
        m_Swordsmen.insert(entity->Id.uqId);
  }
  void Look(LONG frame, std::FILE* out) {
    CAIPlayer* player = ComputerPlayer();
    if (player == nullptr) return;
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
      std::fprintf(out, "ordered %d\n", static_cast<int>(frame));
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
  }

 private:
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

// Slot 1's player asked for a barracks at the site and a swordsman.
bool MakePlans(std::FILE* out, LONG frame) {
  CAIPlayer* player = ComputerPlayer();
  const SEntityType* barracks = GetEntityTypeByUniqueId(kBarracksType);
  const SEntityType* swordsman = GetEntityTypeByUniqueId(kSwordsmanType);
  if (player == nullptr || barracks == nullptr || swordsman == nullptr || g_pEntityManager == nullptr) return false;
  MapPos site;
  site.FromCell(g_pEntityManager->GetTable()[0].Id, kSiteX, kSiteY);
  CAIPlan_Build* build = player->NewBuildPlan(1, 0, site, barracks, nullptr, CAIPlan_Build::kScheduleLimitLong, 0, 2,
                                              2, 0, nullptr);
  if (build == nullptr) return false;
  build->SetWantedBuilders(2);
  CAIPlan_Produce* produce = player->NewProducePlan(swordsman, nullptr, 0, nullptr);
  std::fprintf(out, "plans %d %d %d\n", static_cast<int>(frame), build != nullptr ? 1 : 0, produce != nullptr ? 1 : 0);
  return true;
}

struct SAiEconomyRun {
  int status = -1;
  std::vector<std::string> lines;
  std::string errors;
};

class SimulationAiEconomy : public SimTestRunFixture {
 protected:
  SimulationAiEconomy() : SimTestRunFixture("vorna-ai-economy-") {}

  SAiEconomyRun Run(const std::string& name, bool save, bool load) {
    const fs::path out = m_Folder / (name + ".out");
    const fs::path err = m_Folder / (name + ".err");
    const fs::path seen = m_Folder / (name + ".seen");
    SSimulationOptions options;
    options.strScenario = load ? std::string() : std::string("Skirmish.scn");
    if (load) options.strLoadPath = SimTestContinuedSave(m_Folder / "plans.sav").string();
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
        CSimulation run(options, o, e);
        SAiEconomyWatch watch;
        if (!run.Start()) {
          status = 1;
        } else {
          watch.Baseline();
          if (load) watch.Look(run.GetFrame(), s);
          while (status == 0 && !run.AtEnd()) {
            if (!run.Step()) status = 2;
            const LONG frame = run.GetFrame();
            if (!load && frame == kPlansFrame) {
              watch.Baseline();
              if (!MakePlans(s, frame)) status = 3;
            }
            if (!load && save && frame == kSaveFrame && !run.Save("plans.sav")) status = 4;
            watch.Look(frame, s);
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

// Made at frame 40, the production plan finds the town hall (the sample
// data's town hall trains swordsmen too) and orders at once; the swordsman
// comes out at frame 790. The building plan sends its builder two frames
// later.
TEST_F(SimulationAiEconomy, ThePlansOrderAndTheSwordsmanIsMade) {
  const SAiEconomyRun whole = Run("whole", false, false);
  ASSERT_EQ(whole.status, 0) << whole.errors;
  const std::vector<std::string> start(whole.lines.begin(), whole.lines.begin() + std::min<std::size_t>(whole.lines.size(), 4));
  EXPECT_EQ(start, (std::vector<std::string>{"plans 40 1 1", "ordered 40", "sent 42 1", "unit 790 52"}))
      << Joined(whole.lines);
}

// The lines of a plan's state that a continued run sees at once.
bool Loaded(const std::string& line) { return line.rfind("sent ", 0) == 0 || line.rfind("ordered ", 0) == 0; }

// Saved at frame 46 (the builder on its way, the swordsman in the town
// hall's queue), loaded and continued: the swordsman comes out at the same
// frame, and the continued run sees what the whole one saw after the save.
TEST_F(SimulationAiEconomy, ASavedAndContinuedGameMakesTheSwordsmanAtTheSameFrame) {
  const SAiEconomyRun whole = Run("whole", true, false);
  ASSERT_EQ(whole.status, 0) << whole.errors;
  const SAiEconomyRun continued = Run("continued", false, true);
  ASSERT_EQ(continued.status, 0) << continued.errors;
  std::vector<std::string> after;
  for (const std::string& line : whole.lines) {
    const std::size_t at = line.find_first_of("0123456789");
    if (at != std::string::npos && std::stol(line.substr(at)) > kSaveFrame && !Loaded(line)) after.push_back(line);
  }
  std::vector<std::string> seen;
  for (const std::string& line : continued.lines) {
    const std::size_t at = line.find_first_of("0123456789");
    if (at != std::string::npos && std::stol(line.substr(at)) > kSaveFrame && !Loaded(line)) seen.push_back(line);
  }
  // The loaded plans, seen at the continued run's first look: the builder
  // sent, the order given.
  ASSERT_GE(continued.lines.size(), 2u);
  EXPECT_EQ(continued.lines[0].substr(0, 5), "sent ");
  EXPECT_EQ(continued.lines[0].substr(continued.lines[0].rfind(' ')), " 1");
  EXPECT_EQ(continued.lines[1].substr(0, 8), "ordered ");
  EXPECT_TRUE(HasLine(after, "unit 790 "));
  EXPECT_EQ(seen, after) << Joined(continued.lines);
}

}  // namespace
