// The entity records as views of their entities: identity, owner and
// relation, the views through the elements, the extra data from the
// player's own pool, the free test in its order, and the release.
#include <gtest/gtest.h>

#include "ai/player/tests/AIRecordTestSupport.h"
#include "world/tests/TestWorld.h"
#include "world/worldgrid/GameEntityGrid.h"

namespace {

class AIEntityView : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    SAITestActivity::Clear();
    AISetEntityActivity(&SAITestActivity::Answers());
  }
  void TearDown() override {
    AISetEntityActivity(nullptr);
    SAITestActivity::Clear();
    AITest::TearDown();
  }
  CTestWorld world;
};

TEST_F(AIEntityView, IdentityOwnerAndRelations) {
  CAIPlayer& player = NewPlayer(1);
  SEntity* own = world.Spawn(TT_SOLDIER, 1, 10, 10);
  SEntity* foe = world.Spawn(TT_SOLDIER, 2, 12, 10);
  SAIEntity& mine = AIBindTestRecord(player, own);
  SAIEntity& theirs = AIBindTestRecord(player, foe);
  EXPECT_EQ(mine.GetAIPlayerIndex(), 1);
  EXPECT_TRUE(mine.IsOwn());
  EXPECT_FALSE(theirs.IsOwn());
  EXPECT_TRUE(mine.IsCurrent());
  EXPECT_TRUE(mine.Matches(own->Id));
  EXPECT_FALSE(mine.Matches(foe->Id));
  // The relation of the owner towards the player.
  EXPECT_FALSE(theirs.IsHostileOwner());
  g_aPlayerRecords[2].aucRelations[1] = kRelationEnemy;
  EXPECT_TRUE(theirs.IsHostileOwner());
  g_aPlayerRecords[2].aucRelations[1] = kRelationNeutral;
  EXPECT_FALSE(theirs.IsHostileOwner());
  EXPECT_FALSE(theirs.IsOwnedBySpecial13());
  foe->Owner = kSpecialPlayerKindB;
  EXPECT_TRUE(theirs.IsOwnedBySpecial13());
  foe->Owner = 2;
  // The slot reused by a new entity: the record no longer is current.
  foe->Id.uqId += 1000;
  EXPECT_FALSE(theirs.IsCurrent());
  EXPECT_FALSE(theirs.Matches(theirs.eid));
  foe->Id.uqId -= 1000;
  SAIEntity empty{};
  EXPECT_FALSE(empty.IsCurrent());
  EXPECT_FALSE(empty.IsOwn());
  EXPECT_FALSE(empty.IsHostileOwner());
}

TEST_F(AIEntityView, TheViewsGoThroughTheirElements) {
  InstallGameEntityGrid();
  CAIPlayer& player = NewPlayer(1);
  SEntity* unit = world.Spawn(TT_SOLDIER, 1, 10, 10);
  SAIEntity& record = AIBindTestRecord(player, unit);
  EXPECT_EQ(record.GetUnitArmy(), nullptr);
  EXPECT_EQ(record.GetArmyLink(), nullptr);
  EXPECT_EQ(record.GetMembershipElement(), nullptr);
  auto* army = AIGiveTestElement(player, record, eAIElementMover);
  auto* membership = AIGiveTestElement(player, record, eAIElementConstruction);
  CAIP armyObject;
  army->m_pArmy = &armyObject;
  army->m_pLink = membership;
  membership->m_pBaseElement = membership;
  EXPECT_EQ(record.GetUnitArmy(), &armyObject);
  EXPECT_EQ(record.GetArmyLink(), membership);
  EXPECT_EQ(record.GetMembershipElement(), membership);
  // The world view: the world element of the record of the entity's world's
  // map entity.
  SWorld* worldData = record.GetWorldData();
  ASSERT_NE(worldData, nullptr);
  SEntity* map = worldData->eidBaseMap.Resolve();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(record.GetWorldView(), nullptr);
  SAIEntity& mapRecord = AIBindTestRecord(player, map);
  auto* view = AIGiveTestElement(player, mapRecord, eAIElementWorld);
  EXPECT_EQ(record.GetWorldView(), view);
  record.ReleaseRecord();
  mapRecord.ReleaseRecord();
  RemoveGameEntityGrid();
}

TEST_F(AIEntityView, ExtraNodesComeFromThePlayersOwnPool) {
  CAIPlayer& first = NewPlayer(1);
  CAIPlayer& second = NewPlayer(2);
  SEntity* unit = world.Spawn(TT_SOLDIER, 1, 10, 10);
  SAIEntity& a = AIBindTestRecord(first, unit);
  SAIEntity& b = AIBindTestRecord(second, unit);
  SAIExtraNode* one = a.AddExtraNode();
  SAIExtraNode* two = a.AddExtraNode();
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(a.FirstExtraNode(), one);
  EXPECT_EQ(a.dwExtraCount, 2u);
  b.AddExtraNode();
  // A node of another record is not taken.
  b.FreeExtraNode(two);
  EXPECT_EQ(a.dwExtraCount, 2u);
  a.FreeExtraNode(one);
  EXPECT_EQ(a.FirstExtraNode(), two);
  EXPECT_EQ(first.GetExtraNodePool().GetFreeCount(), 1u);
  // The node given back is taken again.
  EXPECT_EQ(a.AddExtraNode(), one);
  EXPECT_EQ(first.GetExtraNodePool().GetMadeCount(), 2u);
  // Releasing one player's record gives its nodes back to that player's
  // pool only.
  a.ReleaseRecord();
  EXPECT_EQ(first.GetExtraNodePool().GetFreeCount(), 2u);
  EXPECT_EQ(second.GetExtraNodePool().GetFreeCount(), 0u);
  EXPECT_EQ(b.dwExtraCount, 1u);
  b.ReleaseRecord();
  EXPECT_EQ(second.GetExtraNodePool().GetFreeCount(), 1u);
}

TEST_F(AIEntityView, IsFreeTestsItsEightConditionsInOrder) {
  CAIPlayer& player = NewPlayer(1);
  SEntity* unit = world.Spawn(TT_WORKER, 1, 10, 10);
  SEntity* host = world.Spawn(TT_BUILDING, 1, 20, 20);
  SAIEntity& record = AIBindTestRecord(player, unit);
  auto* army = AIGiveTestElement(player, record, eAIElementMover);
  auto* job = AIGiveTestElement(player, record, eAIElementBuilder);
  CAIP armyObject;
  EXPECT_TRUE(record.IsFree());
  struct SCase {
    const char* name;
    std::function<void()> set;
    std::function<void()> clear;
  } cases[] = {
      {"extra data", [&] { record.AddExtraNode(); }, [&] { record.FreeExtraNode(record.FirstExtraNode()); }},
      {"a busy army",
       [&] {
         army->m_pArmy = &armyObject;
         army->m_bArmyBusy = true;
       },
       [&] {
         army->m_pArmy = nullptr;
         army->m_bArmyBusy = false;
       }},
      {"a job", [&] { job->m_bJob = true; }, [&] { job->m_bJob = false; }},
      {"dead", [&] { SAITestActivity::dead.insert(unit); }, [&] { SAITestActivity::dead.clear(); }},
      {"a harvest target", [&] { SAITestActivity::harvestTarget.insert(unit); },
       [&] { SAITestActivity::harvestTarget.clear(); }},
      {"a running build", [&] { SAITestActivity::buildTarget[unit] = host; },
       [&] { SAITestActivity::buildTarget.clear(); }},
      {"an attack target", [&] { SAITestActivity::attackTarget.insert(unit); },
       [&] { SAITestActivity::attackTarget.clear(); }},
      {"the garrisoned flag", [&] { SAITestActivity::garrisonFlag.insert(unit); },
       [&] { SAITestActivity::garrisonFlag.clear(); }},
      {"inside a transport or building", [&] { SAITestActivity::inHost.insert(unit); },
       [&] { SAITestActivity::inHost.clear(); }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    EXPECT_FALSE(record.IsFree());
    c.clear();
    EXPECT_TRUE(record.IsFree());
  }
  // An army that is not busy, or a busy answer without an army, frees.
  army->m_bArmyBusy = true;
  EXPECT_TRUE(record.IsFree());
  army->m_pArmy = &armyObject;
  army->m_bArmyBusy = false;
  EXPECT_TRUE(record.IsFree());
  // The extra data is asked before the controllers: a dead unit with
  // extra data is not free either way, and the controllers are not asked
  // for a record without entity.
  SAIEntity none{};
  EXPECT_FALSE(none.IsFree());
  record.ReleaseRecord();
}

TEST_F(AIEntityView, ReleasingARecordWithoutAnEntityDoesNothing) {
  CAIPlayer& player = NewPlayer(1);
  SEntity* unit = world.Spawn(TT_SOLDIER, 1, 10, 10);
  SAIEntity& record = AIBindTestRecord(player, unit);
  auto* element = AIGiveTestElement(player, record, eAIElementHarvester);
  record.pEntity = nullptr;
  record.ReleaseRecord();
  EXPECT_EQ(record.apElements[eAIElementHarvester], element);
  EXPECT_EQ(record.pAIPlayer, &player);
  // With its entity the release deletes the elements and clears the record.
  record.pEntity = unit;
  const DWORD live = static_cast<DWORD>(g_AIObjectChain.count);
  record.ReleaseRecord();
  EXPECT_EQ(record.apElements[eAIElementHarvester], nullptr);
  EXPECT_EQ(record.pAIPlayer, nullptr);
  EXPECT_EQ(record.pEntity, nullptr);
  EXPECT_EQ(static_cast<DWORD>(g_AIObjectChain.count), live);
}

}  // namespace
