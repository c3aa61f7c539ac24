// The search for the nearest enemy fighter around a unit of the computer
// player, over the bucket chains of a small world grid.
#include <gtest/gtest.h>

#include <vector>

#include "ai/analysis/AINearestEnemy.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/tests/AIRecordTestSupport.h"
#include "ai/tests/AITestWorld.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/entities/WorldAccess.h"
#include "world/tests/BucketEntityGrid.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

// Puts the previous entity grid back after the bucket grid.
struct SGridAccessRestore {
  SGridAccessRestore() : pPrevious(GetEntityGridAccess()) {}
  ~SGridAccessRestore() { SetEntityGridAccess(pPrevious); }
  IEntityGridAccess* pPrevious;
};

// The entity table's answers, with every entity in the one world of the
// bucket grid, installed while it lives.
class CBucketWorldAccess : public CEntityWorldAccess {
 public:
  CBucketWorldAccess() : m_pPrevious(GetWorldAccess()) { SetWorldAccess(this); }
  ~CBucketWorldAccess() override { SetWorldAccess(m_pPrevious); }
  SWorld* GetWorld(const SEntity*) override { return &m_World; }

 private:
  IWorldAccess* m_pPrevious;
  SWorld m_World{};
};

class AINearestEnemyTest : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    EnsureShapeTable();
    // The player records start afresh for every test.
    for (int slot : {kAITestEnemySlot, kAITestNeutralSlot, 12})
      g_aPlayerRecords[slot].aucRelations[kAITestSlot] = kRelationEnemy;
  }
  // A unit of the owner at the cell, known to the player, with a mover
  // element and the data markers.
  SAIEntity& Unit(CAIPlayer& player, DWORD typeId, BYTE owner, SHORT x, SHORT y, std::initializer_list<int> data) {
    SEntity* entity = world.SpawnOf(typeId, owner, x, y);
    for (int d : data) entity->apData[d] = &marker;
    given.push_back(entity);
    SAIEntity& record = AIBindTestRecord(player, entity);
    AIGiveTestElement(player, record, eAIElementMover);
    grid.Put(entity);
    return record;
  }
  void ClearMarkers() {
    for (SEntity* e : given)
      for (void*& d : e->apData)
        if (d == &marker) d = nullptr;
  }
  ~AINearestEnemyTest() override { ClearMarkers(); }

  CAITestWorld world;
  SGridAccessRestore restore;
  CBucketEntityGrid grid{kTestMapSize * 2};
  CBucketWorldAccess access;
  long long marker[64] = {};
  std::vector<SEntity*> given;
};

const std::initializer_list<int> kSoldier = {ED_MOVE, ED_ATTACK};
const std::initializer_list<int> kWorker = {ED_MOVE, ED_ATTACK, ED_HARVEST};

TEST_F(AINearestEnemyTest, NothingHostileWithinRangeGivesNone) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  SAIEntity& own = Unit(player, 12, kAITestSlot, 20, 20, kSoldier);
  // An own soldier beside it and an enemy soldier far away.
  Unit(player, 12, kAITestSlot, 21, 20, kSoldier);
  Unit(player, 12, kAITestEnemySlot, 60, 60, kSoldier);
  const SAINearestEnemy found = FindNearestEnemyFighter(own, false);
  EXPECT_EQ(found.pEntity, nullptr);
  EXPECT_EQ(found.fDistance, 99999.0f);
}

TEST_F(AINearestEnemyTest, PassesOverWorkersNeutralsAndUnitsOnTheirWayOut) {
  const struct {
    const char* what;
    BYTE owner;
    std::initializer_list<int> data;
    bool removed;
    bool skipHostileNeutral;
    bool passedOver;
  } cases[] = {
      {"enemy soldier", kAITestEnemySlot, kSoldier, false, false, false},
      {"enemy worker", kAITestEnemySlot, kWorker, false, false, true},
      {"enemy tower", kAITestEnemySlot, {ED_ATTACK}, false, false, true},
      {"enemy soldier being removed", kAITestEnemySlot, kSoldier, true, false, true},
      {"player 13", kAITestNeutralSlot, kSoldier, false, false, false},
      {"player 13, skipped", kAITestNeutralSlot, kSoldier, false, true, true},
      {"player 12", 12, kSoldier, false, false, true},
  };
  CAIPlayer& player = NewPlayer(kAITestSlot);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SAIEntity& own = Unit(player, 12, kAITestSlot, 20, 20, kSoldier);
    // The unit of the case near, an enemy soldier farther.
    SAIEntity& near = Unit(player, 12, c.owner, 22, 20, c.data);
    SAIEntity& soldier = Unit(player, 12, kAITestEnemySlot, 26, 20, kSoldier);
    if (c.removed) near.pEntity->DeadTime = 7;
    const SAINearestEnemy found = FindNearestEnemyFighter(own, c.skipHostileNeutral);
    EXPECT_EQ(found.pEntity, c.passedOver ? soldier.pEntity : near.pEntity);
    EXPECT_GT(found.fDistance, 0.0f);
    EXPECT_LT(found.fDistance, kAINearestEnemyRange);
    near.pEntity->DeadTime = 0;
    grid.Clear();
    ClearMarkers();
    given.clear();
  }
}

TEST_F(AINearestEnemyTest, AnEnemyTheAIDoesNotKnowAsAFighterIsPassedOver) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  SAIEntity& own = Unit(player, 12, kAITestSlot, 20, 20, kSoldier);
  SAIEntity& unknown = Unit(player, 12, kAITestEnemySlot, 22, 20, kSoldier);
  unknown.apElements[eAIElementMover] = nullptr;
  EXPECT_EQ(FindNearestEnemyFighter(own, false).pEntity, nullptr);
}

}  // namespace
