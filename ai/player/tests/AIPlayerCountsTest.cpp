// What the computer player counts: its own entities of a type with the
// think nodes working towards it, the enemies' of a type, its race's supply
// with and without the think nodes' goals, and its complete entities; its
// entity records; and where each notification code goes.
#include <gtest/gtest.h>

#include <memory>

#include "ai/objects/AIE.h"
#include "ai/objects/tests/AITestSupport.h"
#include "gamedata/entities/FootprintShells.h"
#include "gameserver/server/GameServerComponent.h"
#include "world/tests/TestWorld.h"

namespace {

using AIPlayerCounts = AITest;

// The first (standing) and second (under way) counters of a type for a
// slot.
void AICountsSet(int slot, int type, WORD standing, WORD underWay) {
  // The counters lie flat, one run of kTypeCounterCount values per type. The resize zero-fills
  // what it adds and keeps what is there, so a type that was never set reads as 0 and a second
  // call for the same slot leaves the other types' counters alone.
  std::vector<WORD>& counters = g_aPlayerRecords[slot].awTypeCounters;
  counters.resize((kTestTypeCount + 1) * kTypeCounterCount);
  counters[static_cast<std::size_t>(type) * kTypeCounterCount + kTypeCounterAlive] = standing;
  counters[static_cast<std::size_t>(type) * kTypeCounterCount + kTypeCounterInProduction] = underWay;
}

// The type's own counter is read first, then one is added for a think node in the think list whose
// goal is that type. The one soldier under way is not added: 3 standing and 1 under way give 3,
// and the activated node makes it 4.
TEST_F(AIPlayerCounts, OwnedEntitiesCountWithTheGoalsOfTheThinkNodes) {
  CTestWorld world;
  CAIPlayer& player = NewPlayer(1);
  SEntityType& soldier = world.Type(TT_SOLDIER);
  AICountsSet(1, TT_SOLDIER, 3, 1);
  EXPECT_EQ(player.CountOwned(TT_SOLDIER), 3);
  EXPECT_EQ(player.CountOwned(&soldier), 3);
  auto* planning = AINew<CAITestModule>(&player, &player, 0u);
  planning->m_pGoal = &soldier;
  EXPECT_EQ(player.CountOwned(&soldier), 3);  // not yet in the think list
  planning->Activate();
  EXPECT_EQ(player.CountOwned(&soldier), 4);
  EXPECT_EQ(player.CountOwnedGoals(&soldier), 1);
  EXPECT_EQ(player.CountOwned(TT_SOLDIER), 4);
  EXPECT_EQ(player.CountOwned(static_cast<const SEntityType*>(nullptr)), 0);
  EXPECT_EQ(player.CountOwned(TT_ARCHER), 0);
  // The hostile players' soldiers: standing, and with those under way.
  AICountsSet(0, TT_SOLDIER, 5, 2);
  AICountsSet(2, TT_SOLDIER, 7, 4);
  // The relation is read from the other player's record towards slot 1. While slot 2 is neutral
  // its soldiers are left out, so slot 0 alone gives 5 standing, or 5 + 2 = 7 with those under
  // way.
  g_aPlayerRecords[0].aucRelations[1] = kRelationEnemy;
  g_aPlayerRecords[2].aucRelations[1] = kRelationNeutral;
  EXPECT_EQ(player.CountHostileOfType(&soldier, true), 5u);
  EXPECT_EQ(player.CountHostileOfType(&soldier, false), 7u);
  g_aPlayerRecords[2].aucRelations[1] = kRelationEnemy;
  // Both slots are hostile now: (5 + 2) + (7 + 4) = 18.
  EXPECT_EQ(player.CountHostileOfType(&soldier, false), 18u);
  EXPECT_TRUE(player.AcceptsEntity(nullptr));
  planning->Delete();
}

// The sign of a goal's HeadRoom decides where it goes: the house's 5 raises the capacity, the
// unit's -3 raises the use. With goals the capacity is 10 + 5 = 15 and the use 8 + 3 = 11, leaving
// 4. Leaving the goals out changes the capacity alone; the use still includes them, so 10 - 11
// would be -1.
TEST_F(AIPlayerCounts, TheSupplyCountsTheGoalsWhenAsked) {
  CTestWorld world;
  CAIPlayer& player = NewPlayer(1);
  g_aPlayerRecords[1].aiHeadroomProvided[0] = 10;
  g_aPlayerRecords[1].aiHeadroomUsed[0] = 8;
  SEntityType house;
  house.SquareBaseShell = std::make_unique<SquareBaseShell>();
  house.SquareBaseShell->HeadRoom[0] = 5;
  SEntityType unit;
  unit.SquareBaseShell = std::make_unique<SquareBaseShell>();
  unit.SquareBaseShell->HeadRoom[0] = -3;
  auto* building = AINew<CAITestModule>(&player, &player, 0u);
  auto* training = AINew<CAITestModule>(&player, &player, 0u);
  building->m_pGoal = &house;
  training->m_pGoal = &unit;
  building->Activate();
  training->Activate();
  EXPECT_EQ(player.GetCapacity(false), 10);
  EXPECT_EQ(player.GetCapacity(true), 15);
  EXPECT_EQ(player.GetUsedCapacity(), 11);
  EXPECT_EQ(player.GetFreeCapacity(true), 4);
  // Never below 0.
  EXPECT_EQ(player.GetFreeCapacity(false), 0);
  // The nodes point at the two types on this test's stack, and the player outlives the test body,
  // so they have to go before the types do.
  building->Delete();
  training->Delete();
}

// The entity passed in supplies the type and is itself counted. Of the five spawned, the other
// player's soldier, the archer and the one with a DeadTime drop out, which leaves 2.
TEST_F(AIPlayerCounts, OnlyOwnCompleteLiveEntitiesOfTheTypeCount) {
  CTestWorld world;
  CAIPlayer& player = NewPlayer(1);
  SEntity* one = world.Spawn(TT_SOLDIER, 1, 5, 5);
  world.Spawn(TT_SOLDIER, 1, 6, 6);
  world.Spawn(TT_SOLDIER, 2, 7, 7);
  world.Spawn(TT_ARCHER, 1, 8, 8);
  SEntity* dead = world.Spawn(TT_SOLDIER, 1, 9, 9);
  dead->DeadTime = 100;
  EXPECT_EQ(player.CountCompletedOfType(one), 2u);
  EXPECT_EQ(player.CountCompletedOfType(nullptr), 0u);
}

TEST_F(AIPlayerCounts, ARecordWithoutEntityIsNotReleased) {
  CTestWorld world;
  CAIPlayer& player = NewPlayer(1);
  SAIEntity& record = player.GetEntityRecords()[40];
  auto* element = AINew<CAIE>(&player, nullptr);
  record.apElements[eAIElementBuilder] = element;
  // No entity: the record keeps its element.
  record.ReleaseRecord();
  EXPECT_EQ(record.apElements[eAIElementBuilder], element);
  // With an entity: the elements go and the record is all zero again.
  SEntity* unit = world.Spawn(TT_SOLDIER, 1, 5, 5);
  // The binding is done by hand here: entity, identifier and player are filled in before the
  // record is linked into the player's list of bound records. The release has to undo that link as
  // well, or the list would keep a cleared record.
  record.pEntity = unit;
  record.eid = unit->Id;
  record.pAIPlayer = &player;
  player.LinkBoundRecord(&record);
  ASSERT_EQ(player.GetFirstBoundRecord(), &record);
  record.ReleaseRecord();
  // The release has deleted the element, so the local pointer is compared no more and must not be
  // deleted again.
  EXPECT_EQ(record.apElements[eAIElementBuilder], nullptr);
  EXPECT_EQ(record.pEntity, nullptr);
  EXPECT_EQ(record.eid.uqId, 0u);
  EXPECT_EQ(player.GetFirstBoundRecord(), nullptr);
  // Records are found by the entity's slot number, so an entity gets its record even when nothing
  // is bound to it.
  EXPECT_EQ(player.GetEntityRecord(unit), &player.GetEntityRecords()[unit->Id.wId]);
  EXPECT_EQ(player.GetEntityRecord(nullptr), nullptr);
}

// The record steps per code: set up, updated, released (an element of the
// record deleted).
struct SAINotifySteps {
  // The steps are plain function pointers without a context argument, so the counts live in
  // statics and have to be reset before they are read for a new case.
  static inline int setUps = 0;
  static inline int updates = 0;
  static void SetUp(CAIPlayer&, SAIEntity&, SEntity*) { ++setUps; }
  static void Update(CAIPlayer&, SAIEntity&, SEntity*) { ++updates; }
};

TEST_F(AIPlayerCounts, EachNotificationCodeGoesWhereItBelongs) {
  CTestWorld world;
  SEntity* unit = world.Spawn(TT_SOLDIER, 1, 5, 5);
  SAIRecordSteps steps;
  steps.pfnSetUp = &SAINotifySteps::SetUp;
  steps.pfnUpdate = &SAINotifySteps::Update;
  AISetRecordSteps(&steps);
  CAIPlayer& player = NewPlayer(1);
  CAITestModule* listeners[7] = {};
  for (int list = 0; list < 7; ++list) {
    listeners[list] = AINew<CAITestModule>(&player, &player, 0u);
    listeners[list]->Listen(list);
  }
  // Code 11 does the work of 2 and 1 together: the old elements go, then set-up and update are
  // both counted. Code 9 is the one that both updates the record and reaches a listener. No code
  // here reaches list 1, and 12 and 0 do nothing at all.
  const struct {
    LONG code;
    int setUps;
    int updates;
    bool released;
    int list;  // the listener chain that hears it (-1: none)
  } cases[] = {{1, 1, 1, false, -1}, {2, 0, 0, true, -1}, {3, 0, 1, false, -1}, {4, 0, 1, false, -1},
               {5, 0, 0, false, 0},  {6, 0, 0, false, 2}, {7, 0, 0, false, 3},  {8, 0, 0, false, 4},
               {9, 0, 1, false, 5},  {10, 0, 0, false, 6}, {11, 1, 1, true, -1}, {12, 0, 0, false, -1},
               {0, 0, 0, false, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    SAIEntity& record = *player.GetEntityRecord(unit);
    // Set again for each case, because a release clears the record and a record without an entity
    // would ignore the next release.
    record.pEntity = unit;
    auto* element = AINew<CAIE>(&player, nullptr);
    // This element is the probe for a release: if the slot is empty after processing, the record
    // was released.
    record.apElements[eAIElementMover] = element;
    SAINotifySteps::setUps = SAINotifySteps::updates = 0;
    for (CAITestModule* listener : listeners) listener->m_Heard.clear();
    CSvMsg_1Entity1Param message(1);
    message.m_eidEntity = unit->Id;
    message.m_lValue = c.code;
    message.m_dwData = 9;
    player.QueueNotification(dynamic_cast<CSvMsg_1Entity1Param*>(message.Clone()));
    player.ProcessNotifications();
    // The queue is emptied whatever the code, including those that lead to no action.
    EXPECT_EQ(player.GetNotifications()->count, 0);
    EXPECT_EQ(SAINotifySteps::setUps, c.setUps);
    EXPECT_EQ(SAINotifySteps::updates, c.updates);
    EXPECT_EQ(record.apElements[eAIElementMover] == nullptr, c.released);
    // A kept element is taken out of the record and deleted here so that the next case can put in
    // its own. After a release it is already gone, and deleting it again would free it twice.
    if (!c.released) {
      record.apElements[eAIElementMover] = nullptr;
      element->Delete();
    }
    for (int list = 0; list < 7; ++list) {
      const bool heard = list == c.list;
      // This stops the test on a mismatch because the entry at index 0 is read right after it.
      ASSERT_EQ(listeners[list]->m_Heard.size(), heard ? 1u : 0u) << list;
      if (!heard) continue;
      const CAITestModule::SHeard& event = listeners[list]->m_Heard[0];
      // The first chain gets the data value as its first argument, without the slot and code that
      // the others receive before it.
      if (list == 0) {
        EXPECT_EQ(event.event, 5);
        EXPECT_EQ(event.a, 9u);
      } else {
        // The entity's slot, the code and the data.
        EXPECT_EQ(event.event, c.code);
        EXPECT_EQ(event.a, unit->Id.wId);
        EXPECT_EQ(event.b, static_cast<DWORD>(c.code));
        EXPECT_EQ(event.c, 9u);
      }
    }
  }
  // A notification of another kind is dropped.
  CSvMsg_1Entity1Param other(3);
  other.m_eidEntity = unit->Id;
  // Code 1 would run the set-up step in a message of kind 1, so a count of 0 shows that the kind
  // is checked before the code.
  other.m_lValue = 1;
  SAINotifySteps::setUps = 0;
  player.QueueNotification(dynamic_cast<CSvMsg_1Entity1Param*>(other.Clone()));
  player.ProcessNotifications();
  EXPECT_EQ(SAINotifySteps::setUps, 0);
  for (CAITestModule* listener : listeners) listener->Delete();
}

}  // namespace
