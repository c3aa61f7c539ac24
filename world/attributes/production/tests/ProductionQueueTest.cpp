// The production queue: orders and their limits, costs and refunds, stages,
// the finish of units, upgrades and researches, stock, and the saved record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gameserver/commands/CommandServices.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResources.h"
#include "world/areas/AreaLoadOrder.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/death/DieController.h"
#include "world/entities/EntityRefs.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/production/tests/ProductionTestSupport.h"
#include "world/entities/EntityQuery.h"
#include "world/math/WorldStream.h"
#include "world/worldgrid/WorldGrid.h"
#include "world/tests/ByteFixture.h"

namespace {

// Starts each test with one TT_BUILDING as the producer, set at map cell 20, 20, whose queue the
// tests drive through g_pCAProduce. Player 1 pays for its orders, and his record is where the
// tests read gold, committed totals and headroom. Production moves on through world->Frames(n), so
// whatever is read between an Order and the next Frames call shows what the order did by itself.
class ProductionQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = std::make_unique<ProductionWorld>();
    producer = world->Make(TT_BUILDING, 20, 20);
    ASSERT_NE(producer, nullptr);
    ASSERT_NE(world->Part(producer), nullptr);
    // Reading the posted messages also empties the list. This call throws away whatever making the
    // producer posted, so that a test which compares the list sees only what its own steps caused.
    world->Posted();
  }
  void TearDown() override { world.reset(); }

  // Orders one product of the given type at the producer and tells whether it was accepted. True
  // doesn't mean that the production has started: the order may be waiting for a free place in the
  // running chain or for headroom.
  bool Order(WORD type) { return g_pCAProduce->Order(producer, &world->Type(type), producer, 0, 0); }
  // Resource 0 of player 1. The tests expect 1000 at the start and a soldier to cost 50, so one
  // paid soldier leaves 950.
  float Gold() const { return g_aPlayerRecords[1].afResources[0]; }
  CAttributeTestWorld* w() { return world->w.get(); }

  std::unique_ptr<ProductionWorld> world;
  SEntity* producer = nullptr;
};

// Six orders fill the queue: the first starts at once and the other five wait, so the seventh is
// refused. The gold goes from 1000 to 950 for the running soldier, while 5 * 50 = 250 stands in
// afQueuedResources as promised but not yet taken. A refused order must leave the queue at six.
TEST_F(ProductionQueueTest, TheSixthWaitingOrderIsRefused) {
  // One runs at once, five wait: the fifth waiting is the limit.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(Order(TT_SOLDIER)) << i;
  EXPECT_EQ(g_pCAProduce->GetRunningCount(producer), 1u);
  EXPECT_EQ(world->Part(producer)->GetWaitingCount(), kProduceWaitingLimit);
  EXPECT_FALSE(Order(TT_SOLDIER));
  EXPECT_EQ(g_pCAProduce->GetQueuedCount(producer), 6u);
  EXPECT_EQ(g_pCAProduce->GetWaitingCount(1, TT_SOLDIER), 5u);
  // Only the running one was paid for; the waiting ones are committed.
  EXPECT_EQ(Gold(), 1000.0f - ProductionWorld::kSoldierGold);
  EXPECT_EQ(g_aPlayerRecords[1].afQueuedResources[0], 5 * ProductionWorld::kSoldierGold);
  EXPECT_EQ(g_aPlayerRecords[1].afUsingResources[0], ProductionWorld::kSoldierGold);
}

// A research can be under way once per producer, whether it runs or waits. CountOf takes the chain
// as its last argument: 0 counts the running items and 1 the waiting ones, which is why both are
// looked at before the second order is tried.
TEST_F(ProductionQueueTest, ASecondOrderOfAResearchIsRefusedWhileTheFirstRunsOrWaits) {
  ASSERT_TRUE(Order(TT_ARCHER));
  EXPECT_EQ(g_pCAProduce->CountOf(producer, &world->Type(TT_ARCHER), 0), 1u);
  EXPECT_FALSE(Order(TT_ARCHER));
  // Emptying the queue lifts the refusal, so the same research can be ordered afresh further down.
  // That it is accepted there shows that a cancelled research leaves no mark behind.
  g_pCAProduce->CancelAll(producer);
  // Behind a soldier the research waits; a second is refused all the same.
  ASSERT_TRUE(Order(TT_SOLDIER));
  ASSERT_TRUE(Order(TT_ARCHER));
  EXPECT_EQ(g_pCAProduce->CountOf(producer, &world->Type(TT_ARCHER), 1), 1u);
  EXPECT_FALSE(Order(TT_ARCHER));
  // Units may be ordered again and again.
  EXPECT_TRUE(Order(TT_SOLDIER));
}

// One row of the refund table. queuePays sets the server switch that makes an order cost its price
// as soon as it is queued, and cancelWaiting picks which of the two orders is cancelled. The two
// gold values are what player 1 holds after both orders and after the cancel.
struct SRefundCase {
  const char* name;
  bool queuePays;
  bool cancelWaiting;
  float goldAfterOrders;
  float goldAfterCancel;
};

class ProductionRefundTest : public ProductionQueueTest, public ::testing::WithParamInterface<SRefundCase> {};

// Two soldiers are ordered, one running and one waiting. With the switch off just the running one
// is paid, 1000 - 50 = 950; with it on both are, 1000 - 100 = 900. Cancelling gives back what that
// item has cost: 50 for a paid one, nothing for a waiting one that wasn't charged.
TEST_P(ProductionRefundTest, CancelledOrdersAreRefundedAsTheSwitchSays) {
  const SRefundCase& c = GetParam();
  // The switch has to be set before the orders, since it decides at the moment of queueing whether
  // the price is taken.
  g_ServerRules.m_abSwitch[ServerRules::ProduceQueueTakeResource] = c.queuePays ? 1 : 0;
  ASSERT_TRUE(Order(TT_SOLDIER));
  ASSERT_TRUE(Order(TT_SOLDIER));
  EXPECT_EQ(Gold(), c.goldAfterOrders);
  // Index 0 is the running item, 1 the waiting one.
  g_pCAProduce->Cancel(producer, c.cancelWaiting ? 1 : 0);
  // No frame runs between the cancel and this check. In the case of the running item without the
  // switch the gold is back at 1000, so Cancel itself doesn't start the waiting order; otherwise
  // its 50 would already be gone and 950 would be left.
  EXPECT_EQ(Gold(), c.goldAfterCancel);
  EXPECT_EQ(g_pCAProduce->GetQueuedCount(producer), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProductionRefundTest,
    ::testing::Values(
        // Without the switch a waiting order has cost nothing yet.
        SRefundCase{"WaitingWithoutSwitch", false, true, 950.0f, 950.0f},
        SRefundCase{"WaitingWithSwitch", true, true, 900.0f, 950.0f},
        SRefundCase{"RunningWithoutSwitch", false, false, 950.0f, 1000.0f},
        SRefundCase{"RunningWithSwitch", true, false, 900.0f, 950.0f}),
    [](const ::testing::TestParamInfo<SRefundCase>& info) { return info.param.name; });

// CancelLast takes from the end of the queue, so the first call removes the waiting soldier and
// clears afQueuedResources, and the second removes the running one and clears afUsingResources.
// The two totals are kept apart, and each has to come back to exactly zero, or later orders would
// be weighed against sums that nobody owes.
TEST_F(ProductionQueueTest, CancellingAWaitingOrderClearsTheCommittedTotals) {
  ASSERT_TRUE(Order(TT_SOLDIER));
  ASSERT_TRUE(Order(TT_SOLDIER));
  g_pCAProduce->CancelLast(producer);
  EXPECT_EQ(g_aPlayerRecords[1].afQueuedResources[0], 0.0f);
  EXPECT_EQ(g_pCAProduce->GetWaitingCount(1, TT_SOLDIER), 0u);
  g_pCAProduce->CancelLast(producer);
  EXPECT_EQ(g_aPlayerRecords[1].afUsingResources[0], 0.0f);
  EXPECT_EQ(g_pCAProduce->GetQueuedCount(producer), 0u);
  EXPECT_EQ(Gold(), 1000.0f);
}

TEST_F(ProductionQueueTest, MissingHeadroomAtTheStartPostsMessage28AndTheOrderWaits) {
  // A negative HeadRoom is what a type needs, a positive one what it provides. The soldier now
  // needs 1 while player 1 has 0, so the order is accepted but can't start.
  world->Type(TT_SOLDIER).SquareBaseShell->HeadRoom[0] = -1;
  g_aPlayerRecords[1].aiHeadroomProvided[0] = 0;
  ASSERT_TRUE(Order(TT_SOLDIER));
  // The list is compared as a whole: the missing headroom is reported once and no start message is
  // posted along with it.
  EXPECT_EQ(world->PostedKinds(), std::vector<BYTE>{kProduceMsgNoHeadroom});
  EXPECT_EQ(g_pCAProduce->GetRunningCount(producer), 0u);
  EXPECT_EQ(world->Part(producer)->GetWaitingCount(), 1);
  // Room comes: the next frame starts it.
  g_aPlayerRecords[1].aiHeadroomProvided[0] = 10;
  world->Frames(1);
  EXPECT_EQ(g_pCAProduce->GetRunningCount(producer), 1u);
  // Headroom is taken when the training starts, not when the order is queued, so the count goes up
  // to 1 with this frame.
  EXPECT_EQ(g_aPlayerRecords[1].aiHeadroomUsed[0], 1);
}

// A unit takes its owner's headroom from its training on and while it
// stands, whether it was trained or made whole (as a scenario's units are);
// its death gives it back. A loaded game counts it all again from what
// stands and what is being trained.
TEST_F(ProductionQueueTest, AUnitHoldsItsHeadroomFromItsTrainingOnUntilItDies) {
  SPlayerRecord& owner = g_aPlayerRecords[1];
  world->Type(TT_SOLDIER).SquareBaseShell->HeadRoom[0] = -1;
  // The producer is already standing, so this new value isn't added to what its owner has. The 10
  // set on the next line is thus the whole provision until the recount further down finds 4.
  world->Type(TT_BUILDING).SquareBaseShell->HeadRoom[0] = 4;
  owner.aiHeadroomProvided[0] = 10;
  // The later checks are made against this value, so they hold whatever was in use before the
  // first soldier was made.
  const LONG used = owner.aiHeadroomUsed[0];
  SEntity* made = world->Make(TT_SOLDIER, 40, 40);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(owner.aiHeadroomUsed[0], used + 1);
  ASSERT_TRUE(Order(TT_SOLDIER));
  EXPECT_EQ(owner.aiHeadroomUsed[0], used + 2);
  world->Frames(3);
  ASSERT_EQ(g_pCAProduce->GetQueuedCount(producer), 0u);
  // The count stays at used + 2 from the start of the training until after the finish. If the
  // finished unit took headroom of its own while the training kept its share it would read used +
  // 3, and if the training gave its share back without the unit taking it, used + 1.
  EXPECT_EQ(owner.aiHeadroomUsed[0], used + 2) << "the trained unit holds what its training held";
  ASSERT_NE(g_pCADie, nullptr);
  g_pCADie->Kill(made, 0, 0, nullptr, 255);
  world->Frames(1);
  EXPECT_EQ(owner.aiHeadroomUsed[0], used + 1);
  // One more in training, then the count made again: the producer (made
  // before its type provided any) gives 4, the standing soldier and the one
  // in training take 1 each.
  ASSERT_TRUE(Order(TT_SOLDIER));
  // A plainly wrong value, to show that the recount starts from nothing instead of correcting the
  // old number. The expected 2 is the trained soldier plus the one in training; the killed one is
  // no longer counted.
  owner.aiHeadroomUsed[0] = 50;
  CPlayerResources::RecountHeadroom(nullptr);
  EXPECT_EQ(owner.aiHeadroomUsed[0], 2);
  EXPECT_EQ(owner.aiHeadroomProvided[0], 4);
}

TEST_F(ProductionQueueTest, StagesAreAnnouncedAndTheUnitComesOutNextToTheProducer) {
  // The number of soldiers alive before the order. The check at the end asks for one more than
  // this, so it doesn't rest on the count being zero at the start.
  const WORD standing = GetEntityTypeCount(g_aPlayerRecords[1], TT_SOLDIER, kTypeCounterAlive);
  ASSERT_TRUE(Order(TT_SOLDIER));
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[1], TT_SOLDIER, kTypeCounterInProduction), 1);
  // This reading empties the list, which is why the start message is missing from the list
  // expected after the three frames.
  EXPECT_EQ(world->PostedKinds(), std::vector<BYTE>{kProduceMsgStarted});
  world->Frames(3);
  const auto posted = world->Posted();
  const std::vector<std::pair<BYTE, LONG>> expected = {
      {kProduceMsgStage, 1}, {kProduceMsgStage, 2}, {kProduceMsgStage, 3},
      {kProduceMsgFinished, static_cast<LONG>(TestTypeUniqueId(TT_SOLDIER))}};
  // Kinds, values and order must all match: the three stages in turn and then the finish. The
  // value is the stage number for a stage message and the product's unique id for the finish.
  EXPECT_EQ(posted, expected);
  EXPECT_EQ(g_pCAProduce->GetQueuedCount(producer), 0u);
  // The order is no longer under way; the unit stands.
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[1], TT_SOLDIER, kTypeCounterInProduction), 0);
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[1], TT_SOLDIER, kTypeCounterAlive), standing + 1);
  EXPECT_EQ(g_pCAProduce->GetFinishedByKind(1, 1), 1u);
  // The unit stands on a free cell just outside the producer's footprint.
  int soldiers = 0;
  // The walk starts at slot 1 and takes in the highest slot. An entry whose uqId is 0 holds no
  // entity and is passed over before its type is compared.
  for (DWORD slot = 1; slot <= w()->World().Manager().GetHighestSlot(); ++slot) {
    SEntity* e = &w()->World().Manager().GetTable()[slot];
    if (e->Id.uqId == 0 || e->pType != &world->Type(TT_SOLDIER)) continue;
    ++soldiers;
    EXPECT_EQ(e->Owner, 1);
    EXPECT_LE(std::abs(e->spPos.x - producer->spPos.x), 4);
    EXPECT_LE(std::abs(e->spPos.y - producer->spPos.y), 4);
  }
  EXPECT_EQ(soldiers, 1);
}

// Soldiers can enter hosts; the producer takes in up to `capacity` of them.
class ProductionThroughHostTest : public ProductionQueueTest {
 protected:
  void SetUp() override {
    // The base SetUp must run first, since it creates the world and the producer that the lines
    // below work on.
    ProductionQueueTest::SetUp();
    SEntityType& soldier = world->Type(TT_SOLDIER);
    // The soldier type gets a garrison shell here, with an occupied space of 1, before any soldier
    // is made. In a host of capacity 4, as OpenHost sets it, one soldier therefore fits with room
    // to spare.
    soldier.GarrisonShell = std::make_unique<GarrisonShell>();
    soldier.GarrisonShell->cOccupiedSpace = 1;
    // HostMessages counts what the listener has received, so the host messages have to be
    // subscribed to before a unit is trained.
    world->listener.Subscribe(w()->Server()->m_pMessageControl, kHostMsgFirstIn);
    world->listener.Subscribe(w()->Server()->m_pMessageControl, kHostMsgLastOut);
  }
  // Lets the producer take in the kinds of unit given by the mask, up to a space of 4. With
  // rallyOnItself its rally target becomes the producer itself, which is how a host is told to
  // keep a finished unit inside; without it the rally is left as it was.
  void OpenHost(DWORD allowed, bool rallyOnItself) {
    GarrisonHostPart* host = g_pCAOnGarrison->GetHostPart(producer);
    ASSERT_NE(host, nullptr);
    host->m_dwAllowedKinds = allowed;
    host->m_ucCapacity = 4;
    if (!rallyOnItself) return;
    Complexid self;
    self.AssignEntity(producer);
    g_pCAOnGarrison->SetRally(producer, self, 0);
  }
  // Orders a soldier, runs the three frames its training takes and gives back the first soldier
  // found by slot, or null when none has come out. It assumes that no other soldier stands in the
  // world. The order is checked with EXPECT_TRUE because the ASSERT macros can't be used in a
  // function that returns a value.
  SEntity* TrainOne() {
    EXPECT_TRUE(Order(TT_SOLDIER));
    world->Frames(3);
    for (DWORD slot = 1; slot <= w()->World().Manager().GetHighestSlot(); ++slot) {
      SEntity* e = &w()->World().Manager().GetTable()[slot];
      if (e->Id.uqId != 0 && e->pType == &world->Type(TT_SOLDIER)) return e;
    }
    return nullptr;
  }
  // Counts the messages of one kind, but Posted empties the whole list, so messages of other kinds
  // are gone as well. A second call without new events in between answers 0.
  int HostMessages(BYTE kind) {
    int n = 0;
    for (const auto& [k, value] : world->Posted()) n += k == kind ? 1 : 0;
    return n;
  }
};

TEST_F(ProductionThroughHostTest, AHostRalliedOnItselfThatAcceptsTheUnitKeepsItInside) {
  // Both conditions are needed for the unit to stay: the mask admits it and the rally points at
  // the producer itself. The cases below drop the rally, and one of them the mask too, and there
  // the unit leaves again.
  OpenHost(kHostEnterSize0, true);
  SEntity* soldier = TrainOne();
  ASSERT_NE(soldier, nullptr);
  EXPECT_EQ(g_pCAGarrison->GetHost(soldier), producer);
  EXPECT_TRUE(g_pCAGarrison->IsGarrisonedIn(soldier, producer));
  EXPECT_EQ(g_pCAOnGarrison->GetOccupantCount(producer), 1);
}

// How the host is opened for one run: the mask of the kinds it admits and whether it is rallied on
// itself.
struct SPassThroughCase {
  DWORD allowed;
  bool rallyOnItself;
};

class ProductionPassThroughTest : public ProductionThroughHostTest,
                                  public ::testing::WithParamInterface<SPassThroughCase> {};

INSTANTIATE_TEST_SUITE_P(Hosts, ProductionPassThroughTest,
                         ::testing::Values(SPassThroughCase{kHostEnterSize0, false},  // rallied elsewhere
                                           SPassThroughCase{0, false}));              // admits nobody to stay

TEST_P(ProductionPassThroughTest, AnyOtherHostLetsTheUnitPassThroughAndOut) {
  // Even with a mask of 0 the finished unit goes in first and leaves by the exits. The mask and
  // the rally decide whether it stays, not whether it passes through.
  OpenHost(GetParam().allowed, GetParam().rallyOnItself);
  SEntity* soldier = TrainOne();
  ASSERT_NE(soldier, nullptr);
  EXPECT_EQ(HostMessages(kHostMsgFirstIn), 1) << "the unit went in";
  // Leaving takes frames of its own after the training, so the test gives it 60 before it looks at
  // the occupants.
  world->Frames(60);
  EXPECT_FALSE(g_pCAGarrison->IsGarrisonedIn(soldier, producer));
  EXPECT_EQ(g_pCAOnGarrison->GetOccupantCount(producer), 0) << "and came out by the producer's exits";
}

TEST_F(ProductionQueueTest, CancellingAShownItemPostsStage65535) {
  ASSERT_TRUE(Order(TT_SOLDIER));
  // One frame is enough for the first stage to be shown. Those messages are then thrown away, so
  // the list compared below holds just what the cancel posts.
  world->Frames(1);
  world->Posted();
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[1], TT_SOLDIER, kTypeCounterInProduction), 1);
  g_pCAProduce->Cancel(producer, 0);
  const std::vector<std::pair<BYTE, LONG>> expected = {{kProduceMsgStage, kProduceStageCancelled}};
  EXPECT_EQ(world->Posted(), expected);
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[1], TT_SOLDIER, kTypeCounterInProduction), 0);
}

// A place finder with the signature of FindProducePlace that reports no free place and leaves the
// cell unwritten. Set into g_pfnFindProducePlace, it keeps a finished unit from coming out.
bool ProductionNoPlace(SEntity*, const SEntityType*, CellPos*) { return false; }

TEST_F(ProductionQueueTest, AFinishedUnitWithoutAFreePlaceWaitsAndIsTriedAgain) {
  g_pfnFindProducePlace = &ProductionNoPlace;
  ASSERT_TRUE(Order(TT_SOLDIER));
  // Three of the five frames do the work; in the other two the item is done but finds no place. It
  // stays in the running chain with bDone set, and its progress must stand still at three frames'
  // worth of work.
  world->Frames(5);
  ProduceItem* item = g_pCAProduce->GetRunningItem(producer, 0);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->bDone, 1);
  EXPECT_FLOAT_EQ(item->fProgress, 3 * kProduceWorkPerFrame);  // no work after the finish
  // With the real finder back, the next frame tries the waiting item again and puts it out. The
  // finish message comes at that moment, with no further stage message.
  g_pfnFindProducePlace = &FindProducePlace;
  world->Posted();
  world->Frames(1);
  EXPECT_EQ(g_pCAProduce->GetQueuedCount(producer), 0u);
  EXPECT_EQ(world->PostedKinds(), std::vector<BYTE>{kProduceMsgFinished});
}

// The world's cells are two map cells wide: a producer in the far half of
// the map (its map cells past the world's width) still finds the free place
// beside it, and that place's world cell holds nothing.
TEST_F(ProductionQueueTest, AProducerInTheFarHalfOfTheMapFindsAPlaceBesideIt) {
  CWorldAttribute* grid = GetEntityWorld(producer);
  ASSERT_NE(grid, nullptr);
  // Twelve map cells short of the far edge, as the map has two map cells for each world cell. With
  // a width of 64, for example, this gives 64 * 2 - 12 = 116, well past 64. The check below fails
  // for a world 12 cells wide or less, where the place wouldn't be in the far half.
  const SHORT far = static_cast<SHORT>(grid->GetWidth() * 2 - 12);
  ASSERT_GT(far, grid->GetWidth());
  SEntity* farProducer = world->Make(TT_BUILDING, far, far);
  ASSERT_NE(farProducer, nullptr);
  // The near producer goes through the same checks as the far one, so a mix-up of the two cell
  // sizes shows up as a difference between them.
  for (SEntity* at : {producer, farProducer}) {
    CellPos place{};
    ASSERT_TRUE(FindProducePlace(at, &world->Type(TT_SOLDIER), &place)) << at->spPos.x;
    EXPECT_LE(std::abs(place.x - at->spPos.x), 4) << place.x;
    EXPECT_LE(std::abs(place.y - at->spPos.y), 4) << place.y;
    CCellQuery query;
    // The place is in map cells and the query wants world cells, hence the halving: map cell 116
    // lies in world cell 58.
    ASSERT_TRUE(query.Begin(grid, place.x / 2, place.y / 2));
    EXPECT_EQ(query.Next(), nullptr);
    query.End();
  }
  // The unit it makes comes out there.
  ASSERT_TRUE(g_pCAProduce->Order(farProducer, &world->Type(TT_SOLDIER), farProducer, 0, 0));
  world->Frames(4);
  EXPECT_EQ(g_pCAProduce->GetQueuedCount(farProducer), 0u);
}

TEST_F(ProductionQueueTest, AnUpgradeAppearsAtTheProducersOwnCell) {
  SEntityType& tower = world->Type(TT_TOWER);
  // The type is turned into an upgrade before it is ordered. A build time of 30 is less than one
  // frame's work, so a single frame finishes it. Unlike a trained unit it isn't given a free cell
  // beside the producer but the producer's own position.
  tower.cType = kProduceKindUpgrade;
  tower.OnProduceShell = std::make_unique<OnProduceShell>();
  tower.OnProduceShell->fBuildTime = 30.0f;
  ASSERT_TRUE(Order(TT_TOWER));
  world->Frames(1);
  EXPECT_EQ(g_pCAProduce->GetQueuedCount(producer), 0u);
  SEntity* made = nullptr;
  for (DWORD slot = 1; slot <= w()->World().Manager().GetHighestSlot(); ++slot) {
    SEntity* e = &w()->World().Manager().GetTable()[slot];
    if (e->Id.uqId != 0 && e->pType == &tower) made = e;
  }
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->spPos.x, producer->spPos.x);
  EXPECT_EQ(made->spPos.y, producer->spPos.y);
}

TEST_F(ProductionQueueTest, AResearchRunsItsChainAndBecomesAvailable) {
  EXPECT_EQ(g_aPlayerRecords[1].adwTypeState[TT_ARCHER], 0u);
  ASSERT_TRUE(Order(TT_ARCHER));
  // The research needs seven frames in all. Looking after the sixth and again after the seventh
  // pins the finish to that one frame, and the type's state changes from 0 to 1 with it.
  world->Frames(6);
  EXPECT_EQ(g_pCAProduce->GetQueuedCount(producer), 1u);
  world->Frames(1);
  EXPECT_EQ(g_pCAProduce->GetQueuedCount(producer), 0u);
  EXPECT_EQ(g_aPlayerRecords[1].adwTypeState[TT_ARCHER], 1u);
  // The research level is done and no longer under way.
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[1], TT_ARCHER, kTypeCounterAlive), 1);
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[1], TT_ARCHER, kTypeCounterInProduction), 0);
  EXPECT_EQ(g_aPlayerRecords[1].afResources[1], 970.0f);
}

TEST_F(ProductionQueueTest, AForbiddenProductIsNotProduced) {
  // A type state of 2 forbids the product to this player, while 0 lets it be ordered. The guard
  // below is a separate refusal: it stops an order even though the state allows it, and it is
  // global, so it has to be cleared again.
  g_aPlayerRecords[1].adwTypeState[TT_SOLDIER] = 2;
  EXPECT_FALSE(Order(TT_SOLDIER));
  g_aPlayerRecords[1].adwTypeState[TT_SOLDIER] = 0;
  g_bProduceSimulationGuard = true;
  EXPECT_FALSE(Order(TT_SOLDIER));
  g_bProduceSimulationGuard = false;
  EXPECT_TRUE(Order(TT_SOLDIER));
}

TEST_F(ProductionQueueTest, AnUnfinishedProducerOrAPoorOwnerCannotOrder) {
  g_aPlayerRecords[1].afResources[0] = ProductionWorld::kSoldierGold - 1.0f;
  EXPECT_FALSE(Order(TT_SOLDIER));
  // Exactly the price is enough; one gold less was refused just above. Since the owner now holds
  // the price of one soldier, the last order can succeed only if the refused ones took nothing.
  g_aPlayerRecords[1].afResources[0] = ProductionWorld::kSoldierGold;
  // At 50 the producer is still being built and takes no orders, and IsProducerReady gives the
  // same answer. At 100 it is ready.
  g_pCAOnBuild->GetOnBuildPart(producer)->Progress = 50.0f;
  EXPECT_FALSE(Order(TT_SOLDIER));
  EXPECT_FALSE(g_pCAProduce->IsProducerReady(producer));
  g_pCAOnBuild->GetOnBuildPart(producer)->Progress = 100.0f;
  EXPECT_TRUE(Order(TT_SOLDIER));
  // Not in the table.
  EXPECT_FALSE(Order(TT_WORKER));
}

// A producer that sells from stock. Its type has a single product, the soldier, with a maximum of
// 2 in stock, and its part gains 0.25 of a soldier per frame.
class ProductionStockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = std::make_unique<ProductionWorld>();
    // The shell belongs to the type, so it is changed before the producer is made from it. The row
    // m_Table[0] written below is then the soldier's.
    ProduceShell& shell = *world->Type(TT_BUILDING).ProduceShell;
    shell.cFlags = kProduceShellStock;
    shell.produceableTypes = {{ProductionRef(TT_SOLDIER), 0, 0, 2}};
    producer = world->Make(TT_BUILDING, 20, 20);
    ASSERT_NE(producer, nullptr);
    world->Part(producer)->m_Table[0].fRate = 0.25f;
    world->Posted();
  }
  std::unique_ptr<ProductionWorld> world;
  SEntity* producer = nullptr;
};

TEST_F(ProductionStockTest, RateAQuarterGainsOneUnitEveryFourFramesUpToTheMaximum) {
  const SEntityType* soldier = &world->Type(TT_SOLDIER);
  // Frames to run and the stock expected after them. Three frames gather 0.75 and give nothing,
  // the fourth reaches 1.0 and adds a soldier, and the eighth adds the second. Eight more frames
  // would bring two more, but the maximum of 2 holds.
  const std::vector<std::pair<int, LONG>> steps = {{3, 0}, {1, 1}, {3, 1}, {1, 2}, {8, 2}};
  for (const auto& [frames, stock] : steps) {
    world->Frames(frames);
    EXPECT_EQ(g_pCAProduce->GetStockCount(producer, soldier), stock);
  }
  EXPECT_EQ(g_pCAProduce->GetStockMax(producer, soldier), 2);
  // A full stock doesn't save up fractions. The exact comparison is sound because 0.25 and its
  // sums have exact values in binary.
  EXPECT_EQ(g_pCAProduce->GetStockAccumulator(producer, soldier), 0.0f);
}

TEST_F(ProductionStockTest, SellingTakesFromTheStockAndAnEmptyStockPosts41) {
  const SEntityType* soldier = &world->Type(TT_SOLDIER);
  world->Part(producer)->m_Table[0].iStock = 1;
  // The buyer, player 1, pays the usual price when the unit is taken. The second sale finds the
  // stock at 0, so it posts a message and leaves the gold at 950.
  g_pCAProduce->SellFromStock(producer, soldier, 1, 0);
  EXPECT_EQ(g_pCAProduce->GetStockCount(producer, soldier), 0);
  EXPECT_EQ(g_aPlayerRecords[1].afResources[0], 1000.0f - ProductionWorld::kSoldierGold);
  world->Posted();
  g_pCAProduce->SellFromStock(producer, soldier, 1, 0);
  EXPECT_EQ(world->PostedKinds(), std::vector<BYTE>{kProduceMsgStockEmpty});
  EXPECT_EQ(g_aPlayerRecords[1].afResources[0], 1000.0f - ProductionWorld::kSoldierGold);
}

TEST_F(ProductionStockTest, AUnitSoldFromStockGoesOutThroughItsProducer) {
  SEntityType& soldier = world->Type(TT_SOLDIER);
  soldier.GarrisonShell = std::make_unique<GarrisonShell>();
  soldier.GarrisonShell->cOccupiedSpace = 1;
  GarrisonHostPart* host = g_pCAOnGarrison->GetHostPart(producer);
  ASSERT_NE(host, nullptr);
  host->m_dwAllowedKinds = kHostEnterSize0;
  host->m_ucCapacity = 4;
  Complexid self;
  self.AssignEntity(producer);
  g_pCAOnGarrison->SetRally(producer, self, 0);
  world->Part(producer)->m_Table[0].iStock = 1;
  g_pCAProduce->SellFromStock(producer, &soldier, 1, 0);
  // No frame has run since the sale, so the sold unit enters the host within SellFromStock itself,
  // not in a later step.
  EXPECT_EQ(g_pCAOnGarrison->GetOccupantCount(producer), 1) << "the host took the sold unit in";
}

// ---- queries -------------------------------------------------------------------------

TEST_F(ProductionQueueTest, ScaleCostWithFactorOneAnswersTheCallersValues) {
  const float cost[4] = {10.0f, 20.0f, 30.0f, 40.0f};
  // This compares addresses, not contents: with a factor of 1 the caller's own array comes back.
  // With 0.5 the answer is a different array, holding 10 * 0.5 = 5 and 40 * 0.5 = 20, so callers
  // must not take the result for their own storage.
  EXPECT_EQ(g_pCAProduce->ScaleCost(producer, cost), cost);
  world->Part(producer)->m_fCostModifier = 0.5f;
  const float* scaled = g_pCAProduce->ScaleCost(producer, cost);
  ASSERT_NE(scaled, cost);
  EXPECT_EQ(scaled[0], 5.0f);
  EXPECT_EQ(scaled[3], 20.0f);
}

TEST_F(ProductionQueueTest, GetProducibleWrapsTheIndexAroundTheTable) {
  ASSERT_EQ(g_pCAProduce->GetProducibleCount(producer), 3);
  // The table has three rows, so index 5 answers row 5 - 3 = 2, the tower.
  EXPECT_EQ(g_pCAProduce->GetProducible(producer, 5), ProductionRef(TT_TOWER));
  EXPECT_EQ(g_pCAProduce->GetProducible(producer, 0), ProductionRef(TT_SOLDIER));
  int index = -1;
  EXPECT_TRUE(g_pCAProduce->FindProducible(producer, ProductionRef(TT_ARCHER), &index));
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(g_pCAProduce->FindProducibleKey(producer, TT_TOWER, &index));
  EXPECT_EQ(index, 2);
  EXPECT_TRUE(g_pCAProduce->ProducesMobileUnits(producer));
  SEntity* soldier = world->Make(TT_SOLDIER, 40, 40);
  // A soldier has no production table. The wrapped index must not be worked out from a count of
  // zero, and the answer is an empty reference; the average remaining time has a fixed value for
  // the same case.
  EXPECT_EQ(g_pCAProduce->GetProducible(soldier, 5), SEntityTypeRef());
  EXPECT_EQ(g_pCAProduce->GetAverageRemaining(soldier), kProduceNoRemaining);
}

TEST_F(ProductionQueueTest, GetFreeWaitingNeverGoesBelowZero) {
  // An empty producer answers 1, and one order brings that to 0. With three orders the plain
  // difference would be 1 - 3 = -2, so the result has to be held at 0. This isn't the room left
  // under the waiting limit, which still allows further orders here.
  EXPECT_EQ(g_pCAProduce->GetFreeWaiting(producer), 1u);
  ASSERT_TRUE(Order(TT_SOLDIER));
  EXPECT_EQ(g_pCAProduce->GetFreeWaiting(producer), 0u);
  ASSERT_TRUE(Order(TT_SOLDIER));
  ASSERT_TRUE(Order(TT_SOLDIER));
  EXPECT_EQ(g_pCAProduce->GetFreeWaiting(producer), 0u);
  // Average remaining: three soldiers of 99 ms over one running slot.
  EXPECT_EQ(g_pCAProduce->GetAverageRemaining(producer), 297.0f);
}

TEST_F(ProductionQueueTest, CanProduceTypeWaitsForTheMinimumTime) {
  SEntityType& soldier = world->Type(TT_SOLDIER);
  soldier.OnProduceShell->dwMinTimeToProduce = 1000;
  // One millisecond short of the minimum time is refused and the exact time passes, so the limit
  // itself belongs to the allowed range.
  w()->Server()->m_iGameTime = 999;
  EXPECT_FALSE(g_pCAProduce->CanProduceType(producer, &soldier));
  w()->Server()->m_iGameTime = 1000;
  EXPECT_TRUE(g_pCAProduce->CanProduceType(producer, &soldier));
  // Without an OnProduceShell: only the producer's flag lets it through.
  EXPECT_FALSE(g_pCAProduce->CanProduceType(producer, &world->Type(TT_WORKER)));
  world->Type(TT_BUILDING).ProduceShell->cFlags = kProduceShellSkipCondition;
  EXPECT_TRUE(g_pCAProduce->CanProduceType(producer, &world->Type(TT_WORKER)));
}

TEST_F(ProductionQueueTest, TheContainersCancelAllRefundsTheQueue) {
  ASSERT_TRUE(Order(TT_SOLDIER));
  ASSERT_TRUE(Order(TT_SOLDIER));
  // Goes through the attribute container and not through g_pCAProduce, so the production part has
  // to be reached by the container's own CancelAll. The running soldier's 50 comes back, and the
  // waiting one had cost nothing, which makes 1000 again.
  w()->Main()->CancelAll(producer, 0, 0, nullptr);
  EXPECT_EQ(g_pCAProduce->GetQueuedCount(producer), 0u);
  EXPECT_EQ(Gold(), 1000.0f);
  EXPECT_EQ(g_aPlayerRecords[1].aiHeadroomUsed[0], 0);
}

TEST_F(ProductionQueueTest, TheCommandsReachTheQueueThroughTheirServices) {
  ICommandServices* services = GetCommandServices();
  SEntity* second = world->Make(TT_BUILDING, 40, 20);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(services->CanProduce(producer, &world->Type(TT_SOLDIER)));
  EXPECT_FALSE(services->CanProduce(producer, &world->Type(TT_WORKER)));
  EXPECT_FALSE(services->IsProducing(producer));
  EXPECT_TRUE(services->StartProduction(producer, &world->Type(TT_SOLDIER)));
  services->QueueProduction(producer, &world->Type(TT_SOLDIER));
  EXPECT_TRUE(services->IsProducing(producer));
  // The producer with less work left comes first; a gone one goes last.
  CEntityRefArray producers;
  producers.Add(NEntityRefs::ToRef(producer->Id));
  // Slot 9999 holds no entity. The reference is put in the middle so that the ordering really has
  // to move it to the end; it is kept in the array, not dropped.
  producers.Add(SXxxEntityRef{3, 9999, 1});
  producers.Add(NEntityRefs::ToRef(second->Id));
  services->OrderProducers(producers, &world->Type(TT_SOLDIER));
  // The first producer has two soldiers in its queue and the second has none, so the second comes
  // to the front.
  EXPECT_EQ(NEntityRefs::ToId(producers[0]).Resolve(), second);
  EXPECT_EQ(NEntityRefs::ToId(producers[1]).Resolve(), producer);
  EXPECT_EQ(producers[2].wSlot, 9999);
  // Index 1 is the waiting soldier, which leaves the running one. The value 255 is no position in
  // that queue of one, yet it clears what is left.
  services->CancelProduction(producer, 1);
  EXPECT_EQ(g_pCAProduce->GetQueuedCount(producer), 1u);
  services->CancelProduction(producer, 255);
  EXPECT_EQ(g_pCAProduce->GetQueuedCount(producer), 0u);
  EXPECT_EQ(Gold(), 1000.0f);
}

TEST_F(ProductionQueueTest, CanOrderAnswersTheProductsTableSlot) {
  // Set to a value that neither answer uses, so the checks prove that CanOrder wrote it: the row
  // of the product, or -1 when the table doesn't have it.
  int slot = 9;
  EXPECT_TRUE(g_pCAProduce->CanOrder(producer, TT_ARCHER, &slot, 0));
  EXPECT_EQ(slot, 1);
  EXPECT_FALSE(g_pCAProduce->CanOrder(producer, TT_WORKER, &slot, 0));
  EXPECT_EQ(slot, -1);
  // A full running chain refuses unless flag 2 lets it through.
  ASSERT_TRUE(Order(TT_SOLDIER));
  // CanOrder asks for a free place in the running chain, whereas Order would still accept the
  // soldier and let it wait. The flag drops that one question.
  EXPECT_FALSE(g_pCAProduce->CanOrder(producer, TT_SOLDIER, &slot, 0));
  EXPECT_TRUE(g_pCAProduce->CanOrder(producer, TT_SOLDIER, &slot, kProduceSkipSlot));
  EXPECT_EQ(slot, 0);
}

TEST_F(ProductionQueueTest, TheProduceBlockOfTheContainerSavesAndLoadsTheQueue) {
  ASSERT_TRUE(Order(TT_SOLDIER));
  ASSERT_TRUE(Order(TT_ARCHER));
  world->Frames(1);
  const std::vector<BYTE> saved = CAttributeTestWorld::Save(w()->Main());
  // Copied before CancelAll, because the item it is read from is gone after that.
  const float progress = g_pCAProduce->GetRunningItem(producer, 0)->fProgress;
  g_pCAProduce->CancelAll(producer);
  ASSERT_EQ(CAttributeTestWorld::Load(w()->Main(), saved, 0), 0u);
  ASSERT_EQ(g_pCAProduce->GetQueuedCount(producer), 2u);
  EXPECT_EQ(g_pCAProduce->GetRunningItem(producer, 0)->fProgress, progress);
  EXPECT_EQ(g_pCAProduce->GetWaitingItem(producer, 0)->product, ProductionRef(TT_ARCHER));
  // Saving once more must give the same bytes, which also covers the fields that aren't compared
  // one by one above.
  EXPECT_EQ(CAttributeTestWorld::Save(w()->Main()), saved);
}

// ---- records -------------------------------------------------------------------------

std::vector<BYTE> ProductionItemFixture(BYTE fill) {
  // The 68-byte item as the layout gives it; the object word, the links and
  // every padding byte hold `fill`.
  std::vector<BYTE> bytes;
  // The fill makes two uses possible: a noisy value for reading, to show that these bytes are
  // ignored, and 0 for the record that writing has to give. The offsets beside the lines add up to
  // 68.
  for (int i = 0; i < 12; ++i) bytes.push_back(fill);    // 0: object word, links
  PutU32(bytes, 0xA1B2C3D4u);                             // 12: order word
  bytes.push_back(1);                                     // 16: owner
  for (int i = 0; i < 3; ++i) bytes.push_back(fill);
  PutU32(bytes, TT_SOLDIER);                              // 20: product
  PutU32(bytes, TestTypeUniqueId(TT_SOLDIER));
  PutU32(bytes, 0x42480000u);                             // 28: progress 50.0
  bytes.push_back(1);                                     // 32: done
  for (int i = 0; i < 3; ++i) bytes.push_back(fill);
  PutU32(bytes, 3);                                       // 36: level record
  PutU32(bytes, 0x41200000u);
  // The low byte comes first, so 0x34 and 0x12 are read back as 0x1234.
  bytes.push_back(0x34);                                  // 44: level word
  bytes.push_back(0x12);
  bytes.push_back(7);                                     // 46: byte
  bytes.push_back(fill);
  PutU32(bytes, TT_TOWER);                                // 48: morph target
  PutU32(bytes, TestTypeUniqueId(TT_TOWER));
  PutU32(bytes, 2);                                       // 56: shown stage
  PutU32(bytes, 3);                                       // 60: stage count
  bytes.push_back(1);                                     // 64: trigger flag
  for (int i = 0; i < 3; ++i) bytes.push_back(fill);
  return bytes;
}

TEST(ProduceItemRecordTest, The68ByteRecordReadsAtItsOffsetsAndWritesZerosForPointersAndPadding) {
  const std::vector<BYTE> written = ProductionItemFixture(0xEE);
  ASSERT_EQ(written.size(), kProduceItemRecordSize);
  // Mode 3 reads from the given bytes and mode 1, used below, writes into a buffer of its own.
  // Serialize serves both, so one sequence of fields decides the layout in both directions.
  CWorldStream in(3, written.data(), written.size());
  ProduceItem item;
  item.Serialize(in);
  EXPECT_EQ(in.GetRemaining(), 0u);
  EXPECT_EQ(item.dwOrderWord, 0xA1B2C3D4u);
  EXPECT_EQ(item.ucOwner, 1);
  EXPECT_EQ(item.product, ProductionRef(TT_SOLDIER));
  EXPECT_EQ(item.fProgress, 50.0f);
  EXPECT_EQ(item.bDone, 1);
  EXPECT_EQ(item.adwLevel[0], 3u);
  EXPECT_EQ(item.adwLevel[1], 0x41200000u);
  EXPECT_EQ(item.wLevel, 0x1234);
  EXPECT_EQ(item.ucByte, 7);
  EXPECT_EQ(item.morphTarget, ProductionRef(TT_TOWER));
  EXPECT_EQ(item.dwShownStage, 2u);
  EXPECT_EQ(item.dwStageCount, 3u);
  EXPECT_EQ(item.bTrigger, 1);
  CWorldStream out(1);
  item.Serialize(out);
  // The item was read from a record filled with 0xEE and is compared with one filled with 0.
  // Anything carried over from the object word, the links or the padding would show here.
  EXPECT_EQ(out.GetBuffer(), ProductionItemFixture(0));
}

TEST(ProduceItemRecordTest, ACutItemRecordFailsWith80048005) {
  std::vector<BYTE> bytes = ProductionItemFixture(0);
  // One byte short, 67 of 68, is already enough to fail, although what is missing is just the last
  // byte of padding.
  bytes.pop_back();
  CWorldStream in(3, bytes.data(), bytes.size());
  ProduceItem item;
  try {
    item.Serialize(in);
    ADD_FAILURE() << "no exception";
  } catch (CXxxException& e) {
    EXPECT_EQ(e.GetCode(), XXX_E_STREAMREAD);
  }
}

// Reads a part from bytes and turns the outcome into a number: the code of the exception, 0 when
// the record was read to its end, or 1 when bytes were left over. The last one lets a test notice
// a record that is longer than the part takes.
DWORD ProductionLoad(ProducePart* part, const std::vector<BYTE>& bytes) {
  CWorldStream in(3, bytes.data(), bytes.size());
  try {
    part->SerializePart(in);
  } catch (CXxxException& e) {
    return e.GetCode();
  }
  return in.GetRemaining() == 0 ? 0 : 1;
}

TEST_F(ProductionQueueTest, ThePartRecordRoundTripsAndRestoresTheTotals) {
  ASSERT_TRUE(Order(TT_SOLDIER));
  ASSERT_TRUE(Order(TT_ARCHER));
  world->Frames(1);
  CWorldStream out(1);
  world->Part(producer)->SerializePart(out);
  const std::vector<BYTE> saved = out.GetBuffer();
  // Counts, two items, three stocks and the part's place.
  EXPECT_EQ(saved.size(), 4 + 68 + 4 + 68 + 3 * 4 + 4u);
  const float using0 = g_aPlayerRecords[1].afUsingResources[0];
  const float queued1 = g_aPlayerRecords[1].afQueuedResources[1];
  // The part still holds the queue that was saved. The totals must come out the same as before, so
  // the old items' shares have to leave them when the loaded ones are added; otherwise the 50 gold
  // in use would become 100.
  ASSERT_EQ(ProductionLoad(world->Part(producer), saved), 0u);
  EXPECT_EQ(g_aPlayerRecords[1].afUsingResources[0], using0);
  EXPECT_EQ(g_aPlayerRecords[1].afQueuedResources[1], queued1);
  EXPECT_EQ(g_pCAProduce->GetWaitingCount(1, TT_ARCHER), 1u);
  CWorldStream again(1);
  world->Part(producer)->SerializePart(again);
  EXPECT_EQ(again.GetBuffer(), saved);
}

// Two producers woken in the order B, A (A made first) are saved, linked
// again in the order of their entities, as a load links them, and loaded:
// they step B first, so B's soldier takes the lower slot of the two
// finished in one frame. A third one, resting when saved, rests after the
// load too (a load makes it awake).
TEST_F(ProductionQueueTest, ProducersStepInTheirSavedOrderAfterALoad) {
  SEntity* second = world->Make(TT_BUILDING, 40, 20);
  SEntity* resting = world->Make(TT_BUILDING, 20, 40);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(resting, nullptr);
  // With nothing to make, the producers go to rest in this frame. The two orders then wake them in
  // the order second, producer, while the third stays asleep.
  world->Frames(1);
  ASSERT_TRUE(g_pCAProduce->Order(second, &world->Type(TT_SOLDIER), second, 0, 0));
  ASSERT_TRUE(Order(TT_SOLDIER));
  const std::vector<const CXxxLinkItem*> saved = {world->Part(second), world->Part(producer)};
  ASSERT_EQ(ThinkerStepOrder(*g_pCAProduce), saved);
  const std::vector<BYTE> bytes = CAttributeTestWorld::Save(w()->Main());
  // The parts are all set idle before the first is activated again, so the chain is rebuilt from
  // empty in the order producer, second, resting. That differs from the saved order both in
  // sequence and in length, so the load has to put both right.
  for (SEntity* e : {producer, second, resting}) world->Part(e)->SetIdle();
  for (SEntity* e : {producer, second, resting}) world->Part(e)->Activate();
  ASSERT_EQ(CAttributeTestWorld::Load(w()->Main(), bytes), 0u);
  EXPECT_EQ(ThinkerStepOrder(*g_pCAProduce), saved);
  world->Frames(3);
  std::vector<SEntity*> soldiers;
  // The walk goes up through the slots, so soldiers[0] has the lower one. The producers stand 20
  // cells apart in x, and a distance of 4 can fit just one of them.
  for (DWORD slot = 1; slot <= w()->World().Manager().GetHighestSlot(); ++slot) {
    SEntity* e = &w()->World().Manager().GetTable()[slot];
    if (e->Id.uqId != 0 && e->pType == &world->Type(TT_SOLDIER)) soldiers.push_back(e);
  }
  ASSERT_EQ(soldiers.size(), 2u);
  EXPECT_LE(std::abs(soldiers[0]->spPos.x - second->spPos.x), 4);
  EXPECT_LE(std::abs(soldiers[1]->spPos.x - producer->spPos.x), 4);
}

// A record read on its own (not as the controller's block) reads its place
// and leaves the order of the controller's thinkers as it is.
TEST_F(ProductionQueueTest, ARecordReadOnItsOwnLeavesTheStepOrder) {
  SEntity* second = world->Make(TT_BUILDING, 40, 20);
  ASSERT_NE(second, nullptr);
  world->Frames(1);
  ASSERT_TRUE(g_pCAProduce->Order(second, &world->Type(TT_SOLDIER), second, 0, 0));
  ASSERT_TRUE(Order(TT_SOLDIER));
  CWorldStream out(1);
  world->Part(second)->SerializePart(out);
  const std::vector<BYTE> record = out.GetBuffer();
  // Its place: the head of the active chain.
  ASSERT_GE(record.size(), 4u);
  EXPECT_EQ(std::vector<BYTE>(record.end() - 4, record.end()), (std::vector<BYTE>{0, 0, 0, 0}));
  // Going idle and waking again puts the second producer behind the first. The record still says
  // place 0, so if the load acted on it, the order checked at the end would be turned round.
  world->Part(second)->SetIdle();
  world->Part(second)->Activate();
  const std::vector<const CXxxLinkItem*> now = {world->Part(producer), world->Part(second)};
  ASSERT_EQ(ThinkerStepOrder(*g_pCAProduce), now);
  ASSERT_EQ(ProductionLoad(world->Part(second), record), 0u);
  EXPECT_EQ(ThinkerStepOrder(*g_pCAProduce), now);
}

// One record to load: the counts written into it, whether its last byte is cut off, and the code
// the load must give, 0 for success.
struct SBadPartCase {
  const char* name;
  DWORD running;
  DWORD waiting;
  bool cut;
  DWORD code;
};

class ProductionBadRecordTest : public ProductionQueueTest, public ::testing::WithParamInterface<SBadPartCase> {};

TEST_P(ProductionBadRecordTest, BadCountsAndCutRecordsFailTheLoadAndLeaveThePart) {
  const SBadPartCase& c = GetParam();
  // Gives the part a running soldier, so that a failed load has something it could damage.
  ASSERT_TRUE(Order(TT_SOLDIER));
  std::vector<BYTE> bytes;
  PutU32(bytes, c.running);
  // At most one running item is written, and below at most five waiting ones, whatever the counts
  // say. In the cases past the limit the count therefore promises one item more than the record
  // holds.
  for (DWORD i = 0; i < c.running && i < 1; ++i) {
    const std::vector<BYTE> item = ProductionItemFixture(0);
    bytes.insert(bytes.end(), item.begin(), item.end());
  }
  PutU32(bytes, c.waiting);
  for (DWORD i = 0; i < c.waiting && i < kProduceWaitingLimit; ++i) {
    const std::vector<BYTE> item = ProductionItemFixture(0);
    bytes.insert(bytes.end(), item.begin(), item.end());
  }
  for (int i = 0; i < 3; ++i) PutU32(bytes, 0);
  PutU32(bytes, kAreaNoPlace);
  if (c.cut) bytes.resize(bytes.size() - 1);
  EXPECT_EQ(ProductionLoad(world->Part(producer), bytes), c.code);
  // A good record replaces the queue, so just the failed loads are checked here. The cut record
  // fails in its very last field, after its items have been read, and still the soldier must be
  // running with its 50 gold in use.
  if (c.code != 0) {
    // The queue the part had is untouched.
    EXPECT_EQ(g_pCAProduce->GetRunningCount(producer), 1u);
    EXPECT_EQ(world->Part(producer)->GetWaitingCount(), 0);
    EXPECT_EQ(g_aPlayerRecords[1].afUsingResources[0], ProductionWorld::kSoldierGold);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProductionBadRecordTest,
    ::testing::Values(SBadPartCase{"RunningAtLimit", 1, 0, false, 0},
                      SBadPartCase{"RunningPastLimit", 2, 0, false, XXX_E_STREAMREAD},
                      SBadPartCase{"WaitingAtLimit", 1, 5, false, 0},
                      SBadPartCase{"WaitingPastLimit", 1, 6, false, XXX_E_STREAMREAD},
                      SBadPartCase{"Cut", 1, 1, true, XXX_E_STREAMREAD}),
    [](const ::testing::TestParamInfo<SBadPartCase>& info) { return info.param.name; });

TEST_F(ProductionQueueTest, AnItemOfNoTypeFailsTheLoadWith80048811) {
  std::vector<BYTE> bytes;
  PutU32(bytes, 1);
  std::vector<BYTE> item = ProductionItemFixture(0);
  item[24] ^= 0xFF;  // the product's unique id names no type
  bytes.insert(bytes.end(), item.begin(), item.end());
  PutU32(bytes, 0);
  for (int i = 0; i < 3; ++i) PutU32(bytes, 0);
  PutU32(bytes, kAreaNoPlace);
  // The record is complete, so this is the code for a bad format and not the one for a failed
  // read. No item of it may reach the queue.
  EXPECT_EQ(ProductionLoad(world->Part(producer), bytes), XXX_E_BADFORMAT);
  EXPECT_EQ(g_pCAProduce->GetQueuedCount(producer), 0u);
}

// An item's stage count is at most the stages an item is given (3), and
// the stage it shows at most its count: each at its limit and one past.
TEST_F(ProductionQueueTest, StagesOfALoadedItemAreInRange) {
  const struct {
    const char* name;
    DWORD shown;
    DWORD count;
    DWORD code;
  } cases[] = {
      {"the last stage shown", 3, 3, 0},
      {"one past the count", 4, 3, XXX_E_BADFORMAT},
      {"a count at the limit", 0, kProduceDefaultStages, 0},
      {"a count one past it", 0, kProduceDefaultStages + 1, XXX_E_BADFORMAT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> bytes;
    PutU32(bytes, 1);
    std::vector<BYTE> item = ProductionItemFixture(0);
    // Overwrites the shown stage at offset 56 and the stage count at 60, low byte first, in an
    // otherwise valid item.
    for (int i = 0; i < 4; ++i) {
      item[56 + i] = static_cast<BYTE>(c.shown >> (8 * i));
      item[60 + i] = static_cast<BYTE>(c.count >> (8 * i));
    }
    bytes.insert(bytes.end(), item.begin(), item.end());
    PutU32(bytes, 0);
    for (int i = 0; i < 3; ++i) PutU32(bytes, 0);
    PutU32(bytes, kAreaNoPlace);
    EXPECT_EQ(ProductionLoad(world->Part(producer), bytes), c.code);
    EXPECT_EQ(g_pCAProduce->GetQueuedCount(producer), c.code == 0 ? 1u : 0u);
    // An empty record to clear the part between the cases: two counts and three stocks make 20
    // zero bytes, followed by the place. Without it, the queue of a good case would still be there
    // after the next failed load, and the expected count of 0 would be wrong.
    std::vector<BYTE> empty(20, 0);
    PutU32(empty, kAreaNoPlace);
    ProductionLoad(world->Part(producer), empty);
  }
}

}  // namespace

namespace {

// Adds nothing to the fixture; it gives the tests about a change of owner a group of their own.
class ProductionOwnerChangeTest : public ProductionQueueTest {};

TEST_F(ProductionOwnerChangeTest, AProducerChangingSidesDropsItsQueue) {
  ASSERT_TRUE(Order(TT_SOLDIER));
  ASSERT_TRUE(Order(TT_SOLDIER));
  ASSERT_EQ(g_pCAProduce->GetQueuedCount(producer), 2u);
  g_pCADie->ChangeOwner(producer, 2);
  EXPECT_EQ(producer->Owner, 2);
  EXPECT_EQ(g_pCAProduce->GetQueuedCount(producer), 0u);
  // The same owner again: nothing changes, the new order stays.
  g_aPlayerRecords[2].afResources[0] = 1000.0f;
  g_aPlayerRecords[2].aiHeadroomProvided[0] = 100;
  ASSERT_TRUE(Order(TT_SOLDIER));
  // Handing the producer to the owner it already has must not count as a change, or the order just
  // placed would be dropped.
  g_pCADie->ChangeOwner(producer, 2);
  EXPECT_EQ(g_pCAProduce->GetQueuedCount(producer), 1u);
}

TEST_F(ProductionOwnerChangeTest, AConvertedProducerDropsItsQueueBeforeItGoes) {
  ASSERT_TRUE(Order(TT_SOLDIER));
  ASSERT_TRUE(Order(TT_SOLDIER));
  // The waiting soldier's 50 gold, promised by player 1. It is read before the conversion to make
  // sure that the zero expected later is a real change.
  const float committed = g_aPlayerRecords[1].afQueuedResources[0];
  ASSERT_GT(committed, 0.0f);
  // Unlike ChangeOwner, which keeps the same entity, this gives back another one for the new
  // owner. The old producer's queue must be cleared and player 1's committed gold released, and
  // the new producer starts with an empty queue instead of taking over the orders.
  SEntity* made = g_pCADie->ConvertOwner(producer, 2);
  ASSERT_NE(made, producer);
  EXPECT_EQ(g_pCAProduce->GetQueuedCount(producer), 0u);
  EXPECT_EQ(g_aPlayerRecords[1].afQueuedResources[0], 0.0f);
  EXPECT_EQ(g_pCAProduce->GetQueuedCount(made), 0u);
}

}  // namespace
