// The build tactic base: the flags it asks the worker part for a building
// with, what the worker part then plans, and its save step.
#include <gtest/gtest.h>

#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "ai/production/AIBuildTactic.h"
#include "ai/production/AIWorkers.h"
#include "core/objects/VirtualClassType.h"
#include "gamedata/entities/ConstructionShells.h"

namespace {

class AIBuildTactic : public AIEconomy {
 protected:
  void SetUp() override {
    AIEconomy::SetUp();
    tactic = AINew<CAITactics_Build>(player);
    tactic->Init(player);
    barracks = &world.TypeOf(kAIEcoBarracks);
  }
  CAIPlan_Build* LastPlan() const {
    CAIPlan_Build* last = nullptr;
    for (_VElement* node = player->GetThinkNodes()->head; node != nullptr; node = node->next)
      if (auto* plan = dynamic_cast<CAIPlan_Build*>(node)) last = plan;
    return last;
  }

  CAITactics_Build* tactic = nullptr;
  const SEntityType* barracks = nullptr;
};

TEST_F(AIBuildTactic, TheFlagsOfARequest) {
  const struct {
    bool checkCost;
    bool longOrder;
    DWORD flags;
  } cases[] = {{false, false, 6}, {true, false, 7}, {false, true, 22}, {true, true, 23}};
  for (const auto& c : cases) EXPECT_EQ(CAITactics_Build::RequestFlags(c.checkCost, c.longOrder), c.flags);
}

TEST_F(AIBuildTactic, WithoutAPositionTheWorkerPartSearchesThePlace) {
  Worker(10, 10);
  // No base knows a place yet: nothing is planned.
  EXPECT_FALSE(tactic->RequestBuilding(barracks, false, nullptr, false));
  EXPECT_FALSE(AIGetWorkers(player)->IsPlaceFound());
  EXPECT_EQ(LastPlan(), nullptr);
}

TEST_F(AIBuildTactic, APlaceGivenIsPlannedWithTheOrderOfTheFlags) {
  const MapPos at = Cell(40, 40);
  // Flags 2 and 4: without an idle builder nothing is planned.
  EXPECT_FALSE(tactic->RequestBuilding(barracks, false, &at, false));
  Worker(10, 10);
  ASSERT_TRUE(tactic->RequestBuilding(barracks, false, &at, false));
  ASSERT_NE(LastPlan(), nullptr);
  EXPECT_EQ(LastPlan()->GetFlags(), CAIP_Workers::kShortOrderMode);
  EXPECT_EQ(LastPlan()->GetLimitBefore(), CAIP_Workers::kShortOrderTimeOut);
  ASSERT_TRUE(tactic->RequestBuilding(barracks, false, &at, true));
  EXPECT_EQ(LastPlan()->GetFlags(), CAIP_Workers::kLongOrderMode);
  EXPECT_EQ(LastPlan()->GetLimitBefore(), CAIP_Workers::kLongOrderTimeOut);
  // With checkCost the price must be affordable.
  world.TypeOf(kAIEcoBarracks).OnBuildShell->resources.af[1] = 80.0f;
  EXPECT_FALSE(tactic->RequestBuilding(barracks, true, &at, false));
  SAITestEconomy::stock[1] = 80.0f;
  EXPECT_TRUE(tactic->RequestBuilding(barracks, true, &at, false));
}

TEST_F(AIBuildTactic, SaveBaseWritesTheTacticBaseOnlyWhenSaving) {
  const std::vector<BYTE> base = Bytes([&](CXxxMemStream& stream) {
    AISetStreamPlayer(&stream, player);
    player->m_pCurrentArchive = &stream;
    tactic->SaveBase(stream);
    player->m_pCurrentArchive = nullptr;
    AISetStreamPlayer(nullptr, nullptr);
  });
  // The think part: check, id, check, creation time, think count, reserved
  // words, active byte, the timer's interval, last firing and delay.
  EXPECT_EQ(base.size(), 12u + 4 + 4 + 4 + 2 + 1 + 12);
  // The whole record is its class id, the kind byte (0: a plain build
  // tactic) and that part.
  const std::vector<BYTE> record = Save(tactic);
  ASSERT_EQ(record.size(), base.size() + 5);
  EXPECT_EQ(record[4], kAIBuildKindPlain);
  EXPECT_EQ(record[0] | record[1] << 8, static_cast<int>(XxxFindVirtualClassType("CAITactics_Build")->GetIndex()));
  // Reading, it takes nothing from the stream.
  std::vector<BYTE> bytes = base;
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  tactic->SaveBase(stream);
  EXPECT_EQ(stream.GetRemaining(), bytes.size());
  // Read back through its creator, the same bytes again.
  const DWORD id = tactic->GetHandle().id;
  tactic->Delete();
  tactic = nullptr;
  DWORD code = 0;
  CAIThink* loaded = Load(record, &code);
  ASSERT_EQ(code, 0u);
  auto* build = dynamic_cast<CAITactics_Build*>(loaded);
  ASSERT_NE(build, nullptr);
  EXPECT_EQ(build->GetHandle().id, id);
  EXPECT_EQ(Save(build), record);
  tactic = build;
}

}  // namespace
