// The reach lists of a base (made at most every 60 s and only when asked,
// from the main building or the base's own position, each unit once, by
// power kind) and the known-base search through the path-finder's answers
// (range, mode, the first base of the relation, half the search's value).
#include <gtest/gtest.h>

#include <vector>

#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/bases/AIBasePlacement.h"
#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

// Replaces the path query and the unit power behind a base with scripted answers. The query logs
// its arguments in `calls` and then replays `visits` in order; the power is 2.5 for an (entity,
// kind) pair in `powered` and 0 for the rest. The state is static because the table holds plain
// function pointers, whose lambdas can't capture, so it outlives a test and has to be cleared
// before the next one.
struct SReachWorld {
  struct SVisit {
    SEntity* entity;
    float value;
  };
  struct SCall {
    SEntity* from;
    SHORT x;
    float range;
    BYTE mode;
  };
  static inline std::vector<SVisit> visits;
  static inline std::vector<SCall> calls;
  // Power by entity and kind.
  static inline std::vector<std::pair<const SEntity*, int>> powered;
  static void Clear() {
    visits.clear();
    calls.clear();
    powered.clear();
  }
  static const SAIBaseFacts& Facts() {
    static const SAIBaseFacts s_Facts = {
        .pfnReachQuery =
            [](const MapPos& from, SEntity* entity, CAIPlayer*, float range, BYTE mode,
               bool (*visit)(SEntity*, float, void*), void* context) {
              calls.push_back({entity, from.sp.x, range, mode});
              // A visitor that returns true ends the replay, so entries after the accepted one are
              // never seen.
              for (const SVisit& v : visits)
                if (visit(v.entity, v.value, context)) return;
            },
        .pfnUnitPower =
            [](const SAIEntity* unit, int kind) {
              for (const auto& [entity, k] : powered)
                if (entity == unit->pEntity && k == kind) return 2.5f;
              return 0.0f;
            },
    };
    return s_Facts;
  }
};

class AIBaseReach : public AIEconomy {
 protected:
  // The table is installed before the base is created, so whatever the base asks from then on
  // reaches the scripted world.
  void SetUp() override {
    InitFastMathTables();
    AIEconomy::SetUp();
    SReachWorld::Clear();
    AISetBaseFacts(&SReachWorld::Facts());
    // With this flag on its type, the building from Hall() counts as the base's main building; the
    // barracks of the search test don't get it here.
    world.TypeOf(kAIEcoTownHall).dwFlags |= kAIMainBuildingFlag;
    g_aPlayerRecords[kAITestSlot].aucRelations[kAITestEnemySlot] = kRelationEnemy;
    player->m_dwClock = 100000;
    player->m_bThinking = 1;
    base = bases->CreateBase("R", Cell(30, 30), 0);
  }
  void TearDown() override {
    // Unit() put these elements into the records by hand. The slot is emptied before Delete() so
    // that the record holds no dangling pointer when the base fixture tears down.
    for (SAIEntity* record : m_Armed) {
      CAIE* element = record->apElements[eAIElementMover];
      record->apElements[eAIElementMover] = nullptr;
      element->Delete();
    }
    player->m_bThinking = 0;
    AISetBaseFacts(nullptr);
    AIEconomy::TearDown();
  }
  // A unit with an army element, visited by the query.
  SEntity* Unit(SHORT x, SHORT y, std::vector<int> kinds) {
    SEntity* entity = world.SpawnOf(kAIEcoSwordsman, kAITestSlot, x, y);
    SAIEntity& record = Bind(entity);
    record.apElements[eAIElementMover] = AINew<CAIE>(player);
    m_Armed.push_back(&record);
    for (int kind : kinds) SReachWorld::powered.push_back({entity, kind});
    // The 1.0 is the query's own value for the unit. The distances checked below follow from the
    // cells instead.
    SReachWorld::visits.push_back({entity, 1.0f});
    return entity;
  }
  SEntity* Hall() {
    SEntity* hall = world.SpawnOf(kAIEcoTownHall, kAITestSlot, 30, 30);
    base->AddMember(bases->RegisterBuilding(&Bind(hall), false)->GetMember());
    return hall;
  }

  CAIP_Base* base = nullptr;
  std::vector<SAIEntity*> m_Armed;
};

TEST_F(AIBaseReach, TwoQueriesWithin60SecondsMakeTheListsOnce) {
  Unit(34, 30, {0});
  EXPECT_EQ(base->SumPower(0), 2.5f);
  // One tick short of the period the lists still stand, and SumPower() and MinDistance() read the
  // same ones; the tick added below makes them due.
  player->m_dwClock += kAIBaseReachPeriod - 1;
  EXPECT_EQ(base->SumPower(0), 2.5f);
  (void)base->MinDistance(Cell(30, 30), 0);
  EXPECT_EQ(SReachWorld::calls.size(), 1u);
  EXPECT_EQ(base->GetReachRefreshCount(), 1u);
  player->m_dwClock += 1;
  (void)base->SumPower(0);
  EXPECT_EQ(SReachWorld::calls.size(), 2u);
  // Nothing while the player does not think.
  player->m_bThinking = 0;
  player->m_dwClock += 10 * kAIBaseReachPeriod;
  (void)base->SumPower(0);
  EXPECT_EQ(SReachWorld::calls.size(), 2u);
}

TEST_F(AIBaseReach, WithoutMainBuildingTheListsComeFromTheBasesPositionAndThereIsNoNearestUnit) {
  Unit(34, 30, {0});
  // The result is null for lack of a main building, not for lack of units: the query ran and its
  // list holds one.
  EXPECT_EQ(base->NearestUnit(0), nullptr);
  ASSERT_EQ(SReachWorld::calls.size(), 1u);
  EXPECT_EQ(SReachWorld::calls[0].from, nullptr);
  EXPECT_EQ(SReachWorld::calls[0].x, 30);
  EXPECT_EQ(SReachWorld::calls[0].range, kAIReachRadius);
  EXPECT_EQ(base->GetReachList(0).size(), 1u);
  SEntity* hall = Hall();
  // The new hall alone doesn't renew the lists, so the clock has to pass the period before a query
  // starts from it.
  player->m_dwClock += kAIBaseReachPeriod;
  EXPECT_NE(base->NearestUnit(0), nullptr);
  ASSERT_EQ(SReachWorld::calls.size(), 2u);
  EXPECT_EQ(SReachWorld::calls[1].from, hall);
}

TEST_F(AIBaseReach, EachUnitIsListedOnceUnderEveryKindItHasPowerOf) {
  Hall();
  // Visited first but 20 cells from the hall, against 6 for `near`, so the nearest unit can't
  // simply be the first one listed.
  SEntity* far = Unit(50, 30, {0, 2});
  SEntity* near = Unit(36, 30, {0});
  Unit(40, 30, {});
  // Met twice by the query: listed once.
  SReachWorld::visits.push_back({near, 2.0f});
  EXPECT_EQ(base->NearestUnit(0)->pEntity, near);
  EXPECT_EQ(base->GetReachList(0).size(), 2u);
  EXPECT_EQ(base->GetReachList(1).size(), 0u);
  ASSERT_EQ(base->GetReachList(2).size(), 1u);
  EXPECT_EQ(base->GetReachList(2)[0]->pEntity, far);
  // Two units at 2.5 each; listing `near` twice would give 7.5.
  EXPECT_EQ(base->SumPower(0), 5.0f);
  // No unit has power of kind 1, so the distance keeps its 9999 start value.
  EXPECT_EQ(base->MinDistance(Cell(50, 30), 1), 9999.0f);
  // Only `far` at x 50 is of kind 2: 4 cells from x 54 are a distance of 2.0, two cells to the
  // unit.
  EXPECT_NEAR(base->MinDistance(Cell(54, 30), 2), 2.0f, 1e-3f);
  EXPECT_EQ(base->NearestUnit(1), nullptr);
}

TEST_F(AIBaseReach, TheKnownBaseSearchEndsAtTheFirstBaseOfTheRelationWithHalfItsValue) {
  SEntity* ownBuilding = world.SpawnOf(kAIEcoBarracks, kAITestSlot, 12, 10);
  base->AddMember(bases->RegisterBuilding(&Bind(ownBuilding), false)->GetMember());
  SEntity* loose = world.SpawnOf(kAIEcoBarracks, kAITestEnemySlot, 14, 10);
  // Registered but added to no base, so the search has to pass over this enemy building.
  bases->RegisterBuilding(&Bind(loose), false);
  CAIP_BaseEnemy* enemy = bases->CreateEnemyBase("E", Cell(20, 10));
  SEntity* member = world.SpawnOf(kAIEcoBarracks, kAITestEnemySlot, 20, 10);
  enemy->AddMember(bases->RegisterBuilding(&Bind(member), false)->GetMember());
  // The own building has the wrong relation and `loose` has no base, so the first match is
  // `member` at 7.0, giving 3.5. Going on to the second visit would give 4.5.
  SReachWorld::visits = {{ownBuilding, 1.0f}, {loose, 2.0f}, {member, 7.0f}, {member, 9.0f}};
  struct SCase {
    float radius;
    BYTE mode;
  };
  // The query's range is twice the radius (40, 49.8 and 50), and the mode changes from 2 to 3 at
  // radius 25 exactly.
  for (const SCase& c : {SCase{20.0f, 2}, SCase{24.9f, 2}, SCase{25.0f, 3}}) {
    SReachWorld::calls.clear();
    float distance = 0.0f;
    EXPECT_EQ(bases->KnownBaseNear(kRelationEnemy, Cell(10, 10), c.radius, &distance), enemy);
    EXPECT_EQ(distance, 3.5f);
    ASSERT_EQ(SReachWorld::calls.size(), 1u);
    EXPECT_EQ(SReachWorld::calls[0].range, 2.0f * c.radius);
    EXPECT_EQ(SReachWorld::calls[0].mode, c.mode);
  }
  // The own player's base for the ally relation; none of the neutral one.
  EXPECT_EQ(bases->KnownBaseNear(kRelationAlly, Cell(10, 10), 20.0f, nullptr), base);
  float distance = 0.0f;
  // A search without a match still writes the distance, replacing the 0 with 99999.
  EXPECT_EQ(bases->KnownBaseNear(kRelationNeutral, Cell(10, 10), 20.0f, &distance), nullptr);
  EXPECT_EQ(distance, 99999.0f);
}

}  // namespace

namespace {

TEST_F(AIBaseReach, ABasePlanBuildsItsReachListsAtOnceFromItsPosition) {
  Unit(34, 30, {1});
  CAIP_BasePlan* plan = bases->CreatePlan(Cell(44, 30), nullptr);
  // CreatePlan() has already run the query here, before any list was asked for.
  ASSERT_EQ(SReachWorld::calls.size(), 1u);
  EXPECT_EQ(SReachWorld::calls[0].x, 44);
  EXPECT_EQ(plan->GetReachList(1).size(), 1u);
  // Asked again within the period: the lists stand.
  EXPECT_EQ(plan->SumPower(1), 2.5f);
  EXPECT_EQ(SReachWorld::calls.size(), 1u);
}

}  // namespace
