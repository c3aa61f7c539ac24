// The computer player's AI events: raised into the event list with the
// next sequence number and a clone in each receiver's inbox, suppressed
// while events are off (and the aggression and unit-mode orders while the
// player is suspended), marked done by the execution of their command,
// handed to their receivers and freed at the next think; saved with the
// player between raising and execution; and bad saved events refused.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "ai/entities/AIBuilder.h"
#include "ai/entities/AIEntity.h"
#include "ai/player/tests/AIRecordTestSupport.h"
#include "core/memory/BlockMemoryControl.h"
#include "core/memory/MemoryControl.h"
#include "core/memory/MemoryPoison.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CmdBuild.h"
#include "gameserver/commands/tests/CommandTestSupport.h"
#include "world/tests/TestWorld.h"

namespace {

class AIEvent : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    player = &NewPlayer(1);
    unit = world.Spawn(TT_WORKER, 1, 10, 10);
    other = world.Spawn(TT_BUILDING, 1, 20, 20);
    tree = world.Spawn(TT_TREE, 0, 30, 10);
    unitRecord = &AIBindTestRecord(*player, unit);
    otherRecord = &AIBindTestRecord(*player, other);
    treeRecord = &AIBindTestRecord(*player, tree);
    unitElement = AIGiveTestElement(*player, *unitRecord, eAIElementMover);
    otherElement = AIGiveTestElement(*player, *otherRecord, eAIElementProducer);
    treeElement = AIGiveTestElement(*player, *treeRecord, eAIElementResourceSource);
  }
  void TearDown() override {
    m_Players.clear();
    AITest::TearDown();
  }
  // The execution of the event's command as the game server reports it.
  void Execute(const CAIOrder& event) {
    std::unique_ptr<CmdBase> command(MakeAIOrderCommand(event, nullptr, {}));
    ASSERT_NE(command, nullptr);
    player->OnEventExecuted(*command);
  }
  // Raises one event of the kind by its form; null when none was raised.
  CAIOrder* RaiseKind(BYTE kind) {
    Complexid at = world.CellTarget(5, 5);
    MapPos pos;
    switch (kind) {
      case eAIOrderHarvest:
        return player->OrderHarvest(unit, tree, 3, 4);
      case eAIOrderProduce:
        return player->RaiseProduce(other, 77, nullptr);
      case eAIOrderBuild:
        return player->OrderBuild(unit, TT_BUILDING, pos, nullptr, 5, nullptr);
      case eAIOrderSetRally:
        return player->RaiseSetRally(other, pos);
      case eAIOrderFormation:
        return player->OrderMove(CCommandTestWorld::Ids({unit}), at, true, 90.0f, 1, nullptr);
      case eAIOrderSelfKill:
        return player->RaiseSelfKill(unit);
      case eAIOrderStop:
        return player->RaiseStop(unit);
      case eAIOrderAggression:
        return player->QueueAggression(unit, 2);
      case eAIOrderGarrison:
        return player->OrderGarrison(unit, other);
      case eAIOrderUnGarrison:
        return player->OrderUnload(unit);
      case eAIOrderTargetingMode:
        return player->QueueUnitMode(unit, 1, 2, 3);
      case eAIOrderAttack:
        return player->QueueUnitOrder(unit, at, 1, 0, 1);
      default:
        return nullptr;
    }
  }

  CTestWorld world;
  CAIPlayer* player = nullptr;
  SEntity* unit = nullptr;
  SEntity* other = nullptr;
  SEntity* tree = nullptr;
  SAIEntity* unitRecord = nullptr;
  SAIEntity* otherRecord = nullptr;
  SAIEntity* treeRecord = nullptr;
  CAITestRoleElement* unitElement = nullptr;
  CAITestRoleElement* otherElement = nullptr;
  CAITestRoleElement* treeElement = nullptr;
};

TEST_F(AIEvent, AnEventTakesTheNextSequenceAndCloneInEachReceiversInbox) {
  player->m_dwClock = 500;
  CAIOrder* harvest = player->OrderHarvest(unit, tree, 3, 4);
  ASSERT_NE(harvest, nullptr);
  EXPECT_EQ(harvest->dwId, 1u);
  EXPECT_EQ(player->GetEventSequence(), 1u);
  EXPECT_EQ(harvest->ucKind, eAIOrderHarvest);
  EXPECT_EQ(harvest->dwCreated, 500u);
  EXPECT_EQ(harvest->pAIPlayer, player);
  EXPECT_EQ(harvest->ucGroupOwner, 1);
  EXPECT_TRUE(harvest->eidSecond.SameEntity(tree->Id));
  ASSERT_EQ(harvest->Units.GetCount(), 1);
  // The unit element took the first byte before.
  ASSERT_EQ(unitElement->m_Prepared.size(), 1u);
  EXPECT_EQ(unitElement->m_Prepared[0], (std::pair<BYTE, DWORD>{eAIOrderHarvest, 3}));
  // One clone for each receiver: not done, owning nothing, made now.
  ASSERT_EQ(unitRecord->dwInboxCount, 1u);
  ASSERT_EQ(treeRecord->dwInboxCount, 1u);
  EXPECT_EQ(unitRecord->pInboxFirst->dwId, 1u);
  EXPECT_NE(unitRecord->pInboxFirst, harvest);
  EXPECT_EQ(player->FindEvent(1), harvest);
  // The group order has no receiver.
  CAIOrder* move = RaiseKind(eAIOrderFormation);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->dwId, 2u);
  EXPECT_FLOAT_EQ(move->fFacing, 90.0f);
  EXPECT_EQ(unitRecord->dwInboxCount, 1u);
  CAIOrder* noFacing =
      player->OrderMove(CCommandTestWorld::Ids({unit}), world.CellTarget(1, 1), false, 90.0f, 0, nullptr);
  EXPECT_FLOAT_EQ(noFacing->fFacing, kAINoFacing);
  EXPECT_EQ(player->GetEvents().GetCount(), 3u);
}

TEST_F(AIEvent, TheEventsOffAndSuspendedTables) {
  const struct {
    BYTE kind;
    bool whileOff;
    bool whileSuspended;
  } cases[] = {{1, true, true},   {2, true, true},   {3, true, true},   {5, false, true},  {6, true, true},
               {7, false, true},  {8, true, true},   {9, false, false}, {10, false, true}, {11, false, true},
               {12, false, false}, {13, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.kind));
    player->m_bEventsOff = 0;
    player->SetSuspended(false);
    CAIOrder* raised = RaiseKind(c.kind);
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->ucKind, c.kind);
    const size_t before = player->GetEvents().GetCount();
    player->m_bEventsOff = 1;
    EXPECT_EQ(RaiseKind(c.kind) != nullptr, c.whileOff);
    player->m_bEventsOff = 0;
    player->SetSuspended(true);
    EXPECT_EQ(RaiseKind(c.kind) != nullptr, c.whileSuspended);
    player->SetSuspended(false);
    EXPECT_EQ(player->GetEvents().GetCount(), before + (c.whileOff ? 1 : 0) + (c.whileSuspended ? 1 : 0));
  }
  // A suppressed garrison or unload leaves the unit element untouched.
  unitElement->m_Prepared.clear();
  player->m_bEventsOff = 1;
  EXPECT_EQ(player->OrderGarrison(unit, other), nullptr);
  EXPECT_EQ(player->OrderUnload(unit), nullptr);
  EXPECT_TRUE(unitElement->m_Prepared.empty());
  player->m_bEventsOff = 0;
  player->m_dwClock = 1234;
  ASSERT_NE(player->OrderGarrison(unit, other), nullptr);
  ASSERT_NE(player->OrderUnload(unit), nullptr);
  EXPECT_EQ(unitElement->m_Prepared,
            (std::vector<std::pair<BYTE, DWORD>>{{eAIOrderGarrison, 1234}, {eAIOrderUnGarrison, 0}}));
}

TEST_F(AIEvent, AggressionOnlyForALivingUnitWithThisPlayersRecord) {
  EXPECT_NE(player->QueueAggression(unit, 1), nullptr);
  unit->DeadTime = 4;
  EXPECT_EQ(player->QueueAggression(unit, 1), nullptr);
  unit->DeadTime = 0;
  SEntity* stranger = world.Spawn(TT_SOLDIER, 2, 40, 40);
  EXPECT_EQ(player->QueueAggression(stranger, 1), nullptr);
  EXPECT_EQ(player->QueueAggression(nullptr, 1), nullptr);
  // A harvest needs the worker's unit data.
  unitRecord->apElements[eAIElementMover] = nullptr;
  EXPECT_EQ(player->OrderHarvest(unit, tree, 1, 1), nullptr);
  unitRecord->apElements[eAIElementMover] = unitElement;
  EXPECT_EQ(player->GetEvents().GetCount(), 1u);
}

TEST_F(AIEvent, DoneEventsAreDeliveredAtTheNextThinkAndFreed) {
  CAIOrder* harvest = player->OrderHarvest(unit, tree, 3, 4);
  CAIOrder* move = RaiseKind(eAIOrderFormation);
  CAIOrder* stop = player->RaiseStop(unit);
  const DWORD harvestId = harvest->dwId;
  const DWORD moveId = move->dwId;
  const DWORD stopId = stop->dwId;
  Execute(*harvest);
  Execute(*move);
  EXPECT_TRUE(harvest->IsExecuted());
  ThinkAt(*player, 3, 99);
  // The harvest to both receivers; the group order to none; the stop waits.
  EXPECT_EQ(unitElement->m_Delivered, (std::vector<DWORD>{harvestId}));
  EXPECT_EQ(treeElement->m_Delivered, (std::vector<DWORD>{harvestId}));
  EXPECT_EQ(player->FindEvent(harvestId), nullptr);
  EXPECT_EQ(player->FindEvent(moveId), nullptr);
  ASSERT_NE(player->FindEvent(stopId), nullptr);
  // The clones went with their events.
  EXPECT_EQ(unitRecord->dwInboxCount, 1u);
  EXPECT_EQ(unitRecord->pInboxFirst->dwId, stopId);
  EXPECT_EQ(treeRecord->dwInboxCount, 0u);
  // A second notice of the same command changes nothing.
  Execute(*player->FindEvent(stopId));
  Execute(*player->FindEvent(stopId));
  ThinkAt(*player, 6, 198);
  EXPECT_EQ(unitElement->m_Delivered, (std::vector<DWORD>{harvestId, stopId}));
  EXPECT_EQ(player->GetEvents().GetCount(), 0u);
  EXPECT_EQ(unitRecord->dwInboxCount, 0u);
}

TEST_F(AIEvent, AnEventWhoseReceiverDiedIsFreedWithoutTouchingAnInbox) {
  CAIOrder* stop = player->RaiseStop(unit);
  CAIOrder* other2 = player->RaiseStop(other);
  const DWORD stopId = stop->dwId;
  Execute(*stop);
  // The unit's record goes (its entity died) with its inbox.
  unitRecord->ReleaseRecord();
  EXPECT_EQ(otherRecord->dwInboxCount, 1u);
  player->RetireEvents();
  EXPECT_EQ(player->FindEvent(stopId), nullptr);
  EXPECT_EQ(otherRecord->dwInboxCount, 1u);
  EXPECT_NE(player->FindEvent(other2->dwId), nullptr);
  // The slot's new entity does not receive the old one's events.
  SAIEntity& rebound = AIBindTestRecord(*player, unit);
  unit->Id.uqId += 50;
  rebound.eid = unit->Id;
  Execute(*player->FindEvent(other2->dwId));
  player->RetireEvents();
  EXPECT_EQ(rebound.dwInboxCount, 0u);
  EXPECT_EQ(otherElement->m_Delivered.size(), 1u);
}

TEST_F(AIEvent, ABuildEventTakesThePlaceFlagsAndTheSite) {
  MapPos pos;
  CAIOrder* build = player->OrderBuild(unit, TT_BUILDING, pos, nullptr, 5, nullptr);
  std::unique_ptr<CmdBase> command(MakeAIOrderCommand(*build, nullptr, [](LONG) { return 0; }));
  auto* asBuild = dynamic_cast<CmdBuild*>(command.get());
  ASSERT_NE(asBuild, nullptr);
  asBuild->m_ucPlaceFlags = kBuildPlacedNewSite;
  asBuild->m_eidPlacedSite = other->Id;
  player->OnEventExecuted(*command);
  EXPECT_EQ(build->ucPlaceFlags, kBuildPlacedNewSite);
  EXPECT_TRUE(build->eidPlacedSite.SameEntity(other->Id));
  // A command of another sequence number marks nothing.
  CAIOrder* stop = player->RaiseStop(unit);
  CAIOrder copy = *stop;
  copy.dwId = 999;
  std::unique_ptr<CmdBase> stray(MakeAIOrderCommand(copy, nullptr, {}));
  player->OnEventExecuted(*stray);
  EXPECT_FALSE(stop->IsExecuted());
}

// The records the load binds again: each entity's record bound, with the
// role elements the test gave them before.
struct SAIEventRebind {
  static void SetUp(CAIPlayer& player, SAIEntity& record, SEntity* entity) {
    if (entity->pType == nullptr) return;
    AIBindTestRecord(player, entity);
    const int role = entity->wTypeIndex == TT_WORKER     ? eAIElementMover
                     : entity->wTypeIndex == TT_BUILDING ? eAIElementProducer
                     : entity->wTypeIndex == TT_TREE     ? eAIElementResourceSource
                                                         : -1;
    if (role >= 0 && record.apElements[role] == nullptr) AIGiveTestElement(player, record, role);
  }
  // Player 1's computer player, whose records the load sets up with
  // SetUp (steps must outlive the load; AISetRecordSteps(nullptr) ends it).
  static CAIPlayer& StartPlayer(SAIRecordSteps& steps) {
    g_aPlayerRecords[1].dwFlags |= kPlayerFlagExisting;
    g_aPlayerRecords[1].pAIHolder = new CAIPlayerHolder(1, nullptr);
    steps.pfnSetUp = &SAIEventRebind::SetUp;
    AISetRecordSteps(&steps);
    return *g_aPlayerRecords[1].pAIHolder->GetPlayer();
  }
};

TEST_F(AIEvent, ABuildEventSavedBeforeItsExecutionIsDeliveredAsInTheUninterruptedRun) {
  ASSERT_TRUE(LoadTestSyncTable());
  SAIRecordSteps steps;
  CAIPlayer& saving = SAIEventRebind::StartPlayer(steps);
  for (SEntity* entity : {unit, other, tree}) SAIEventRebind::SetUp(saving, *saving.GetEntityRecord(entity), entity);
  MapPos pos = world.CellTarget(8, 8).mpPos;
  saving.m_dwClock = 700;
  (void)saving.RaiseStop(unit);
  CAIOrder* build = saving.OrderBuild(unit, TT_BUILDING, pos, nullptr, 5, nullptr);
  (void)saving.OrderHarvest(unit, tree, 1, 2);
  const DWORD buildId = build->dwId;
  // Both runs go on from here: the command executes with its site.
  auto executeAndRetire = [&](CAIPlayer& p) {
    std::unique_ptr<CmdBase> command(MakeAIOrderCommand(*p.FindEvent(buildId), nullptr, [](LONG) { return 0; }));
    auto* asBuild = static_cast<CmdBuild*>(command.get());
    asBuild->m_ucPlaceFlags = kBuildPlacedNewSite;
    asBuild->m_eidPlacedSite = other->Id;
    p.OnEventExecuted(*command);
    auto* mover = static_cast<CAITestRoleElement*>(p.GetBoundRecord(unit)->apElements[eAIElementMover]);
    const CAIOrder done = *p.FindEvent(buildId);
    p.RetireEvents();
    return std::make_tuple(mover->m_Delivered, done.ucPlaceFlags, done.eidPlacedSite.wId, done.eidPlacedSite.uqId, done.mpPos.sp.x,
                           done.dwCreated, p.GetBoundRecord(unit)->dwInboxCount, p.GetEvents().GetCount());
  };
  const std::vector<BYTE> entry = WrittenEntry();
  const auto uninterrupted = executeAndRetire(saving);
  ASSERT_EQ(ReadEntry(entry), XXX_OK);
  CAIPlayer& loaded = *g_aPlayerRecords[1].pAIHolder->GetPlayer();
  EXPECT_EQ(loaded.GetEventSequence(), 3u);
  ASSERT_EQ(loaded.GetEvents().GetCount(), 3u);
  EXPECT_EQ(loaded.GetBoundRecord(unit)->dwInboxCount, 3u);
  EXPECT_EQ(loaded.GetBoundRecord(tree)->dwInboxCount, 1u);
  EXPECT_EQ(WrittenEntry(), entry);
  const auto continued = executeAndRetire(loaded);
  EXPECT_EQ(continued, uninterrupted);
  EXPECT_EQ(std::get<0>(continued), (std::vector<DWORD>{buildId}));
  AISetRecordSteps(nullptr);
  DeleteAIPlayers();
}

// A group order of a whole army is saved with all its units and read back:
// 7 units filled the 64 bytes a single world value may take, and 8 or
// more (the skirmish's start army of 8) were written but refused by the
// load.
TEST_F(AIEvent, AGroupOrderOfManyUnitsIsSavedAndReadBackWithAllOfThem) {
  ASSERT_TRUE(LoadTestSyncTable());
  int spawned = 0;
  for (const int count : {7, 8, 40}) {
    SCOPED_TRACE(count);
    SAIRecordSteps steps;
    CAIPlayer& saving = SAIEventRebind::StartPlayer(steps);
    std::vector<SEntity*> units;
    for (int i = 0; i < count; ++i) {
      SEntity* soldier = world.Spawn(TT_WORKER, 1, 40 + spawned % 20, 40 + spawned / 20);
      ++spawned;
      units.push_back(soldier);
      SAIEventRebind::SetUp(saving, AIBindTestRecord(saving, soldier), soldier);
    }
    CEntityRefArray ids;
    for (SEntity* soldier : units) ids.Add(NEntityRefs::ToRef(soldier->Id));
    CAIOrder* move = saving.OrderMove(ids, world.CellTarget(5, 5), true, 90.0f, 1, nullptr);
    ASSERT_NE(move, nullptr);
    ASSERT_EQ(move->Units.GetCount(), static_cast<std::size_t>(count));
    const DWORD id = move->dwId;
    const std::vector<BYTE> entry = WrittenEntry();
    ASSERT_EQ(ReadEntry(entry), XXX_OK);
    CAIPlayer& loaded = *g_aPlayerRecords[1].pAIHolder->GetPlayer();
    const CAIOrder* read = loaded.FindEvent(id);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Units.GetCount(), static_cast<std::size_t>(count));
    EXPECT_EQ(WrittenEntry(), entry);
    AISetRecordSteps(nullptr);
    DeleteAIPlayers();
  }
}

}  // namespace

namespace {

// A pool whose identifiers do not rise (the landed orders of a tactic) is
// searched whole; the event list by halving: both find each order and mark
// it once.
TEST(AIEventList, FindsEachOrderWhetherTheIdsRiseOrNot) {
  for (const std::vector<DWORD>& ids : {std::vector<DWORD>{2, 5, 9, 14}, std::vector<DWORD>{9, 2, 14, 5}}) {
    CAIOrderPool pool;
    for (DWORD id : ids) {
      auto order = std::make_unique<CAIOrder>();
      order->ucKind = eAIOrderStop;
      order->dwId = id;
      pool.Add(std::move(order));
    }
    for (DWORD id : ids) {
      ASSERT_NE(pool.Find(id), nullptr) << id;
      EXPECT_EQ(pool.Find(id)->dwId, id);
    }
    EXPECT_EQ(pool.Find(3), nullptr);
    EXPECT_EQ(pool.Find(15), nullptr);
    EXPECT_EQ(pool.Find(0), nullptr);
    std::unique_ptr<CmdBase> command(MakeAIOrderCommand(*pool.Find(5), nullptr, {}));
    pool.OnCommandExecuted(*command);
    EXPECT_TRUE(pool.Find(5)->IsExecuted());
    EXPECT_FALSE(pool.Find(9)->IsExecuted());
    pool.RetireExecuted();
    EXPECT_EQ(pool.Find(5), nullptr);
    EXPECT_NE(pool.Find(14), nullptr);
    EXPECT_EQ(pool.GetCount(), 3u);
  }
}

TEST_F(AIEvent, InboxClonesComeFromThePlayersMemoryAndGoBackToIt) {
  const DWORD before = AIBlocksInUse(*player);
  CAIOrder* harvest = player->OrderHarvest(unit, tree, 3, 4);
  ASSERT_NE(harvest, nullptr);
  // One clone for each of the two receivers.
  EXPECT_EQ(AIBlocksInUse(*player), before + 2);
  for (CAIOrder* clone : {unitRecord->pInboxFirst, treeRecord->pInboxFirst}) {
    ASSERT_NE(clone, nullptr);
    SXxxBlockHeader* header = XxxFindBlockHeader(clone);
    ASSERT_NE(header, nullptr);
    const CMemoryControl* owner = XxxPeekOwner(header);
    const auto* page = dynamic_cast<const _BAS_Block*>(owner);
    EXPECT_TRUE(owner == player->GetMemory() || (page != nullptr && page->m_pControl == player->GetMemory()));
  }
  Execute(*harvest);
  player->RetireEvents();
  EXPECT_EQ(AIBlocksInUse(*player), before);
  // A record released with a clone in its inbox gives it back too (and its
  // one element).
  player->RaiseStop(unit);
  EXPECT_EQ(AIBlocksInUse(*player), before + 1);
  unitRecord->ReleaseRecord();
  EXPECT_EQ(AIBlocksInUse(*player), before - 1);
}

TEST_F(AIEvent, AQueuedUnitOrderKeepsItsReferenceUntilItsEventGoes) {
  const Complexid at = world.CellTarget(5, 5);
  CAIOrder* order = player->QueueUnitOrder(unit, at, 3, 0, 1);
  ASSERT_NE(order, nullptr);
  auto* ref = static_cast<SAIUnitOrderRef*>(AIFindReferenceOfKind(*unitRecord, kAIRefUnitOrder));
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(order->pReference, ref);
  EXPECT_EQ(ref->hRecord.GetRecord(), unitRecord);
  EXPECT_EQ(ref->pAIPlayer, player);
  EXPECT_TRUE(ref->Target.Equals(at));
  EXPECT_EQ(ref->dwValue1, 3u);
  EXPECT_EQ(ref->dwValue2, 0u);
  EXPECT_EQ(ref->ucFlag, 1);
  EXPECT_NE(ref->dwNumber, 0u);
  // The inbox clone does not own it.
  EXPECT_EQ(unitRecord->pInboxFirst->pReference, nullptr);
  // Not done: it stays; done and retired: it goes with the event.
  player->RetireEvents();
  EXPECT_TRUE(AIHasReferenceOfKind(*unitRecord, kAIRefUnitOrder));
  Execute(*order);
  player->RetireEvents();
  EXPECT_FALSE(AIHasReferenceOfKind(*unitRecord, kAIRefUnitOrder));
  EXPECT_EQ(unitRecord->References.dwCount, 0u);
  // An order for an entity without a record of this player raises its
  // event without a reference.
  SEntity* stranger = world.Spawn(TT_WORKER, 1, 40, 40);
  CAIOrder* loose = player->QueueUnitOrder(stranger, at, 0, 0, 0);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->pReference, nullptr);
}

TEST_F(AIEvent, AWorkerGoesIntoAShelterAndOutAgain) {
  SAIEntity& workerRecord = *unitRecord;
  CAIE* made = AICreateBuilderElement(*player, workerRecord, unit);
  auto* builder = static_cast<CAIE_Builder*>(made);
  workerRecord.apElements[eAIElementBuilder] = made;
  // Busy with an assignment of a plan: the builder lets it go first.
  auto* plan = AINew<CAITestModule>(player, player, 100u);
  SAIBuildSite site{};
  SAIBuildAssignment* assignment = SAIEntityRef::CreateBuildAssignment(player, &workerRecord, site, plan, 0, 0, 0);
  ASSERT_NE(assignment, nullptr);
  EXPECT_EQ(builder->GetOwner(), plan);
  ASSERT_TRUE(builder->IsBusy());
  player->m_dwClock = 4321;
  CAIOrder* in = player->SendIntoShelter(unit, other);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->ucKind, eAIOrderGarrison);
  EXPECT_TRUE(in->eidSecond.SameEntity(other->Id));
  EXPECT_EQ(workerRecord.dwShelterTime, 4321u);
  EXPECT_EQ(builder->GetOwner(), nullptr);
  CAIOrder* out = player->OrderOutOfShelter(unit);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->ucKind, eAIOrderUnGarrison);
  EXPECT_EQ(out->Receiver.pRecord, &workerRecord);
  EXPECT_EQ(workerRecord.dwShelterTime, 0u);
  // No record of this player: nothing.
  SEntity* stranger = world.Spawn(TT_WORKER, 1, 40, 40);
  EXPECT_EQ(player->SendIntoShelter(stranger, other), nullptr);
  EXPECT_EQ(player->OrderOutOfShelter(stranger), nullptr);
  player->ReleaseReference(assignment);
  plan->Delete();
}

TEST_F(AIEvent, AWorkerGivenBackJoinsTheIdlePoolOnce) {
  CAIE* made = AICreateBuilderElement(*player, *unitRecord, unit);
  unitRecord->apElements[eAIElementBuilder] = made;
  const DWORD before = AIBlocksInUse(*player);
  static_cast<CAIE_Builder*>(made)->Release(true);
  SAIEntityRef* idle = AIFindReferenceOfKind(*unitRecord, kAIRefIdleWorker);
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(AIBlocksInUse(*player), before + 1);
  EXPECT_EQ(player->ReturnToIdlePool(unit), idle);
  EXPECT_EQ(unitRecord->References.dwCount, 1u);
  EXPECT_EQ(player->ReturnToIdlePool(world.Spawn(TT_WORKER, 1, 40, 40)), nullptr);
  player->ReleaseReference(idle);
  EXPECT_EQ(unitRecord->References.dwCount, 0u);
  EXPECT_EQ(AIBlocksInUse(*player), before);
}

}  // namespace
