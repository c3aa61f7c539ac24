// The base list's front point of a base: the base's position without an
// enemy base or a path, else the first path node beyond 5.0 of the main
// building (the last node at most); and the front point of a training
// building of a base.
#include <gtest/gtest.h>

#include <vector>

#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/bases/AIBasePlacement.h"
#include "ai/economy/tests/AIEconomyTestSupport.h"

namespace {

struct SPathWorld {
  static inline std::vector<MapPos> nodes;
  static inline bool found = true;
  static inline SEntity* target = nullptr;
  static const SAIBaseFacts& Facts() {
    static const SAIBaseFacts s_Facts = {
        .pfnPathNodes =
            [](const MapPos&, const MapPos&, SEntity* aim, CAIPlayer*, std::vector<MapPos>* out) {
              target = aim;
              *out = nodes;
              return found;
            },
    };
    return s_Facts;
  }
};

class AIBaseFront : public AIEconomy {
 protected:
  void SetUp() override {
    InitFastMathTables();
    AIEconomy::SetUp();
    SPathWorld::nodes.clear();
    SPathWorld::found = true;
    SPathWorld::target = nullptr;
    AISetBaseFacts(&SPathWorld::Facts());
    world.TypeOf(kAIEcoTownHall).dwFlags |= kAIMainBuildingFlag;
    base = bases->CreateBase("F", Cell(10, 10), 0);
    hall = world.SpawnOf(kAIEcoTownHall, kAITestSlot, 12, 10);
    base->AddMember(bases->RegisterBuilding(&Bind(hall), false)->GetMember());
  }
  void TearDown() override {
    AISetBaseFacts(nullptr);
    AIEconomy::TearDown();
  }
  CAIP_Base* base = nullptr;
  SEntity* hall = nullptr;
};

TEST_F(AIBaseFront, WithoutAnEnemyBaseOrAPathTheFrontPointIsTheBasesPosition) {
  SPathWorld::nodes = {Cell(30, 10)};
  MapPos front;
  bases->GetFrontPoint(&front, base);
  EXPECT_TRUE(front.Equals(Cell(10, 10)));
  bases->CreateEnemyBase("E", Cell(50, 10));
  SPathWorld::found = false;
  bases->GetFrontPoint(&front, base);
  EXPECT_TRUE(front.Equals(Cell(10, 10)));
}

TEST_F(AIBaseFront, TheFrontPointIsTheFirstNodeBeyond5OfTheMainBuilding) {
  CAIP_BaseEnemy* enemy = bases->CreateEnemyBase("E", Cell(50, 10));
  SEntity* enemyHall = world.SpawnOf(kAIEcoTownHall, kAITestEnemySlot, 50, 10);
  enemy->AddMember(bases->RegisterBuilding(&Bind(enemyHall), false)->GetMember());
  struct SCase {
    std::vector<MapPos> nodes;
    SHORT x;
  };
  // From the hall at (12, 10): 10 cells are 5.0, 11 cells 5.5.
  const SCase cases[] = {
      {{Cell(12, 10), Cell(18, 10), Cell(22, 10), Cell(23, 10), Cell(30, 10)}, 23},
      {{Cell(14, 10), Cell(22, 10)}, 22},
      {{Cell(24, 10), Cell(40, 10)}, 24},
  };
  for (const SCase& c : cases) {
    SPathWorld::nodes = c.nodes;
    MapPos front;
    bases->GetFrontPoint(&front, base);
    EXPECT_EQ(front.sp.x, c.x);
    EXPECT_EQ(SPathWorld::target, enemyHall);
  }
  // A training building of the base rallies there; one of no base at its
  // own place.
  SPathWorld::nodes = {Cell(30, 10)};
  EXPECT_EQ(bases->GetFrontPoint(bases->FindBuilding(player->GetEntityRecord(hall))->GetRecord()).sp.x, 30);
  SEntity* loose = world.SpawnOf(kAIEcoBarracks, kAITestSlot, 40, 40);
  EXPECT_EQ(bases->GetFrontPoint(&Bind(loose)).sp.x, 40);
}

}  // namespace
