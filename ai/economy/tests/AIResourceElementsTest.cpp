// The source, depot and gatherer elements: slots by kind and amount, the
// fill and saturation rules, a depot's count of the sources around it, the
// gatherer's kind matches and idle test, and the resource tactic brought
// forward by a new own gatherer; a worker's job in its saved record.
#include <gtest/gtest.h>

#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"

namespace {

using AIResourceElements = AIEconomy;

TEST_F(AIResourceElements, SlotsFollowTheKindAndTheAmount) {
  const struct {
    LONG kind;
    float amount;
    bool slot0, slot1;
  } cases[] = {
      {0, 50, false, true}, {1, 50, true, false}, {2, 50, false, false}, {3, 50, false, true}, {1, 0, false, false},
  };
  for (const auto& c : cases) {
    CAIE_Source* source = Source(5, 5, c.kind, c.amount);
    EXPECT_EQ(source->GetSlot(0) != nullptr, c.slot0) << c.kind;
    EXPECT_EQ(source->GetSlot(1) != nullptr, c.slot1) << c.kind;
    EXPECT_EQ(source->HasAnySlot(), c.slot0 || c.slot1) << c.kind;
    // Every query takes 99; another kind matches no slot.
    EXPECT_EQ(source->HasSlot(3, kAIAnyKind), c.slot0 || c.slot1) << c.kind;
    EXPECT_FALSE(source->HasSlot(3, (c.kind + 1) % 4)) << c.kind;
  }
  // Group 2 wants both slots, 3 either; a used-up source loses its slot.
  CAIE_Source* gold = Source(6, 6, 0, 10);
  EXPECT_TRUE(gold->HasSlot(1, 0));
  EXPECT_FALSE(gold->HasSlot(2, 0));
  EXPECT_FALSE(gold->HasSlot(0, 0));
  SAITestEconomy::resources[gold->GetEntity()].amount = 0;
  gold->UpdateSlots();
  EXPECT_FALSE(gold->HasAnySlot());
  EXPECT_EQ(gold->GetAmountOfKind(0), 0.0f);
  SAITestEconomy::resources[gold->GetEntity()].amount = 7;
  gold->UpdateSlots();
  EXPECT_TRUE(gold->HasSlot(1, 0));
  EXPECT_EQ(gold->GetAmountOfKind(0), 7.0f);
  EXPECT_EQ(gold->GetAmountOfKind(3), 0.0f);
}

TEST_F(AIResourceElements, SaturationByKindAndFill) {
  // Without gathering data the fill is the plain sum (the base value).
  const struct {
    LONG kind;
    float base;
    bool host, busy;
    bool notSaturated;
    float fill;
  } cases[] = {
      {3, 88.0f, false, true, false, 88.0f},   {3, 87.5f, false, true, true, 87.5f},
      {0, 99.9f, false, true, true, 99.9f},    {0, 100.0f, false, true, false, 100.0f},
      {0, 88.0f, true, true, false, 88.0f},    {0, 87.5f, true, true, true, 87.5f},
      {1, 500.0f, false, false, true, 99.9f},  // a wood source nobody works
      {1, 10.0f, false, true, false, -1.0f},   // worked wood: not one of the kinds
  };
  for (const auto& c : cases) {
    CAIE_Source* source = Source(5, 5, c.kind, 100);
    auto& data = SAITestEconomy::resources[source->GetEntity()];
    data.gatherData = false;
    data.base = c.base;
    data.host = c.host;
    data.busy = c.busy;
    float fill = -1.0f;
    EXPECT_EQ(source->IsNotSaturated(3, &fill), c.notSaturated) << c.kind << " " << c.base;
    EXPECT_EQ(fill, c.fill) << c.kind << " " << c.base;
  }
  // With gathering data: the base value over the most gatherers, in percent;
  // no matching slot answers false.
  CAIE_Source* gold = Source(7, 7, 0, 100);
  auto& data = SAITestEconomy::resources[gold->GetEntity()];
  data.base = 3.0f;
  data.most = 4.0f;
  EXPECT_EQ(gold->GetFill(), 75.0f);
  EXPECT_FALSE(gold->IsNotSaturated(0, nullptr));
  data.most = 0.0f;
  EXPECT_EQ(gold->GetFill(), 3.0f);
}

TEST_F(AIResourceElements, TheExpectedHarvestOfTheEstimate) {
  // c = 2 x 3; divisor 6 + (4 / 2 + 2) x 195 x 2 x 1.15 + 3333.3333.
  EXPECT_NEAR(AIExpectedHarvest(10.0f, 2.0f, 3.0f, 4.0f), 60.0f / 5133.3333f, 1e-7);
  EXPECT_EQ(AIExpectedHarvest(10.0f, 0.0f, 3.0f, 4.0f), 0.0f);
  CAIE_Source* gold = Source(7, 7, 0, 100);
  CAIE_Gatherer* worker = Gatherer(8, 8);
  SAITestEconomy::workers[worker->GetEntity()].capacity = 10.0f;
  EXPECT_EQ(gold->GetExpectedHarvestValue(worker->GetEntity(), 0, nullptr), 0.0f);
  CAIE_Depot* hall = Depot(7, 11);
  EXPECT_NEAR(gold->GetExpectedHarvestValue(worker->GetEntity(), 0, hall->GetEntity()), 10.0f / 5128.3333f, 1e-7);
}

TEST_F(AIResourceElements, ADepotCountsTheSourcesAroundIt) {
  CAIE_Depot* hall = Depot(30, 30);
  struct SPlaced {
    SHORT dx;
    LONG kind;
    LONG land;
  };
  // Kind 2 (no slot), gold at 13 (too far), gold at 12, wood at 13, wood of
  // another land.
  const SPlaced placed[] = {{5, 2, 0}, {13, 0, 0}, {12, 0, 0}, {13, 1, 0}, {6, 1, 1}};
  for (const SPlaced& p : placed) {
    CAIE_Source* source = Source(static_cast<SHORT>(30 + p.dx), 30, p.kind, 100);
    auto& data = SAITestEconomy::resources[source->GetEntity()];
    data.places = 3;
    data.most = 4.0f;
    data.base = 2.0f;  // 50 %
    SAITestEconomy::lands[source->GetEntity()] = p.land;
    SAITestEconomy::near.push_back(source->GetEntity());
  }
  hall->RefreshStats();
  const SAIDepotStats& stats = hall->GetStats();
  EXPECT_EQ(stats.aKinds[0].wCount1, 1);
  EXPECT_EQ(stats.aKinds[0].wPlaces1, 3);
  EXPECT_EQ(stats.aKinds[0].fMean1, 50.0f);
  EXPECT_EQ(stats.aKinds[1].wCount0, 1);
  EXPECT_EQ(stats.aKinds[1].wPlaces0, 3);
  EXPECT_EQ(stats.aKinds[2].wCount0 + stats.aKinds[2].wCount1, 0);
  EXPECT_EQ(stats.aKinds[3].wCount1, 0);
  EXPECT_EQ(hall->CountPlaces(), 6u);
  // A second refresh starts from zero.
  SAITestEconomy::near.clear();
  hall->RefreshStats();
  EXPECT_EQ(hall->CountPlaces(), 0u);
}

TEST_F(AIResourceElements, AWoodMeanAbove100ClearsTheBestWoodSource) {
  const struct {
    float secondBase;  // of 4 gatherers
    bool bestKept;
  } cases[] = {{5.6f, true}, {6.4f, false}};  // means 95 and 105
  for (const auto& c : cases) {
    SAITestEconomy::near.clear();
    CAIE_Depot* hall = Depot(30, 30);
    CAIE_Source* first = Source(33, 30, 1, 100);
    CAIE_Source* second = Source(34, 30, 1, 100);
    for (auto [source, base] : {std::pair{first, 2.0f}, std::pair{second, c.secondBase}}) {
      auto& data = SAITestEconomy::resources[source->GetEntity()];
      data.most = 4.0f;
      data.base = base;
      SAITestEconomy::near.push_back(source->GetEntity());
    }
    // Only a source that harvests itself has a value: the first one.
    SAITestEconomy::workers[first->GetEntity()].capacity = 10.0f;
    hall->RefreshStats();
    const SAIDepotKindStats& wood = hall->GetStats().aKinds[1];
    EXPECT_EQ(wood.wCount0, 2);
    EXPECT_EQ(wood.eidBest0.SameEntity(first->GetEntity()->Id), c.bestKept) << c.secondBase;
    EXPECT_EQ(wood.fBest0 > 0.0f, c.bestKept) << c.secondBase;
  }
}

TEST_F(AIResourceElements, AssignedKindMatches) {
  CAIE_Gatherer* own = Gatherer(5, 5);
  CAIE_Gatherer* other = Gatherer(6, 6, kAITestEnemySlot);
  SAITestEconomy::workers[other->GetEntity()].harvesting = 3;
  const struct {
    LONG assigned;
    LONG asked;
    bool own, other;
  } cases[] = {
      {-1, kAIAnyKind, false, true}, {-1, 0, false, false}, {0, kAIAnyKind, true, true},
      {0, 0, true, false},           {0, 1, false, false},  {1, 3, false, true},
  };
  for (const auto& c : cases) {
    own->SetAssignedKind(c.assigned);
    other->SetAssignedKind(c.assigned);
    EXPECT_EQ(own->AssignedKindMatches(c.asked), c.own) << c.assigned << " " << c.asked;
    EXPECT_EQ(other->AssignedKindMatches(c.asked), c.other) << c.assigned << " " << c.asked;
  }
}

TEST_F(AIResourceElements, IdleAndGathering) {
  CAIE_Gatherer* worker = Gatherer(5, 5);
  SEntity* unit = worker->GetEntity();
  EXPECT_TRUE(worker->IsIdle(true));
  EXPECT_TRUE(worker->IsIdle(false));
  EXPECT_FALSE(worker->IsGathering(3, nullptr, nullptr));
  // Harvesting gold: gathering in group 1, no longer idle for new work.
  SAITestEconomy::workers[unit].harvesting = 0;
  LONG kind = -1;
  int group = -1;
  EXPECT_TRUE(worker->IsGathering(3, &kind, &group));
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(group, 1);
  EXPECT_FALSE(worker->IsGathering(0, nullptr, nullptr));
  EXPECT_FALSE(worker->IsIdle(false));
  EXPECT_TRUE(worker->IsIdle(true));
  EXPECT_TRUE(worker->HasHarvestOrder(0));
  EXPECT_TRUE(worker->HasHarvestOrder(kAIAnyKind));
  EXPECT_FALSE(worker->HasHarvestOrder(1));
  // Reserved, fighting or flagged: never idle, gathering nothing.
  worker->SetReserved(true);
  EXPECT_FALSE(worker->IsIdle(true));
  EXPECT_FALSE(worker->CanGather(3));
  worker->SetReserved(false);
  SAITestActivity::attackTarget.insert(unit);
  EXPECT_FALSE(worker->IsIdle(true));
  SAITestActivity::attackTarget.clear();
  worker->GetRecord()->ucState = 1;
  EXPECT_FALSE(worker->IsIdle(true));
  EXPECT_FALSE(worker->CanGather(2));
  worker->GetRecord()->ucState = 0;
  // A unit that cannot harvest wood cannot gather in group 0.
  SAITestEconomy::workers[unit].canHarvest = {3};
  EXPECT_FALSE(worker->CanGather(0));
  EXPECT_TRUE(worker->CanGather(1));
  EXPECT_TRUE(worker->CanGather(7));
}

// A stand-in of the resource tactic: it is found by its class name.
class CAITestResourceTactic : public CAITactics {
 public:
  CAITestResourceTactic(CAIPlayer* player, DWORD interval) { InitThink(player, interval); }
  const char* GetClassName() const override { return "CAITactics_Resource1"; }
};

TEST_F(AIResourceElements, ANewOwnGathererBringsTheResourceTacticTo90Ms) {
  auto* tactic = AINew<CAITestResourceTactic>(player, player, 5000);
  player->AddThinkNode(tactic);
  player->m_dwClock = 20000;
  tactic->m_Timer.m_dwLast = 19000;
  // Another player's gatherer changes nothing.
  Gatherer(5, 5, kAITestEnemySlot);
  EXPECT_EQ(tactic->m_Timer.m_dwLast, 19000u);
  Gatherer(6, 6);
  player->m_bThinking = 1;
  player->m_dwClock = 20089;
  EXPECT_FALSE(tactic->m_Timer.IsDue());
  player->m_dwClock = 20090;
  EXPECT_TRUE(tactic->m_Timer.IsDue());
  player->m_bThinking = 0;
}

TEST_F(AIResourceElements, TheElementsJoinTheirListsAndLeaveThem) {
  CAIP_ResMgr* manager = AIGetResMgr(player);
  ASSERT_NE(manager, nullptr);
  CAIE_Depot* hall = Depot(5, 5);
  CAIE_Gatherer* worker = Gatherer(6, 6);
  CAIE_Source* gold = Source(7, 7, 0, 10);
  EXPECT_EQ(hall->GetPart(), manager->GetResPlanner1());
  EXPECT_EQ(worker->GetPart(), manager->GetResPlanner2());
  EXPECT_EQ(gold->GetPart(), manager->GetResPlanner3());
  EXPECT_EQ(manager->GetResPlanner2()->GetElements().count, 1u);
  worker->GetRecord()->ReleaseRecord();
  EXPECT_EQ(manager->GetResPlanner2()->GetElements().count, 0u);
}

}  // namespace

// A worker's job in its bound record, read from bytes made by hand; the
// code a refused read throws (0 for none).
DWORD ReadJob(std::vector<BYTE> bytes, SAIEntity& record, DWORD* left = nullptr) {
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  DWORD code = 0;
  try {
    AISerializeGathererState(stream, record);
  } catch (CXxxCException& e) {
    code = e.GetCode();
  }
  if (left != nullptr) *left = stream.GetRemaining();
  return code;
}

TEST_F(AIResourceElements, AWorkersJobIsSavedWithItsRecordAndReadBack) {
  CAIE_Gatherer* worker = Gatherer(5, 5);
  SAIEntity& record = *worker->GetRecord();
  const auto write = [&] { return AITest::Bytes([&](CXxxMemStream& s) { AISerializeGathererState(s, record); }); };
  // The layout: present, the kind as i32, the reserved byte.
  EXPECT_EQ(write(), (std::vector<BYTE>{1, 0xFF, 0xFF, 0xFF, 0xFF, 0}));
  worker->SetAssignedKind(1);
  worker->SetReserved(true);
  EXPECT_EQ(write(), (std::vector<BYTE>{1, 1, 0, 0, 0, 1}));
  // A new worker's element takes the saved job.
  CAIE_Gatherer* fresh = Gatherer(6, 6);
  ASSERT_EQ(ReadJob({1, 3, 0, 0, 0, 1}, *fresh->GetRecord()), 0u);
  EXPECT_EQ(fresh->GetAssignedKind(), 3);
  EXPECT_TRUE(fresh->IsReserved());
  ASSERT_EQ(ReadJob({1, 0xFF, 0xFF, 0xFF, 0xFF, 0}, *fresh->GetRecord()), 0u);
  EXPECT_EQ(fresh->GetAssignedKind(), -1);
  EXPECT_FALSE(fresh->IsReserved());
  // A record without a gatherer writes 0 and drops a saved job it reads.
  SAIEntity& hall = *Depot(7, 7)->GetRecord();
  EXPECT_EQ(AITest::Bytes([&](CXxxMemStream& s) { AISerializeGathererState(s, hall); }), std::vector<BYTE>{0});
  DWORD left = 99;
  EXPECT_EQ(ReadJob({1, 2, 0, 0, 0, 0, 7}, hall, &left), 0u);
  EXPECT_EQ(left, 1u);
  EXPECT_EQ(hall.apElements[eAIElementHarvester], nullptr);
}

TEST_F(AIResourceElements, ADamagedJobIsRefusedAndLeavesTheWorkersJob) {
  CAIE_Gatherer* worker = Gatherer(5, 5);
  worker->SetAssignedKind(2);
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"present byte 2", {2, 0, 0, 0, 0, 0}, XXX_E_BADFORMAT},
      {"kind 4 (one past the last)", {1, 4, 0, 0, 0, 0}, XXX_E_BADFORMAT},
      {"kind -2 (one below none)", {1, 0xFE, 0xFF, 0xFF, 0xFF, 0}, XXX_E_BADFORMAT},
      {"reserved byte 2", {1, 0, 0, 0, 0, 2}, XXX_E_BADFORMAT},
      {"cut in the kind", {1, 0, 0}, XXX_E_STREAMREAD},
      {"cut before the reserved byte", {1, 0, 0, 0, 0}, XXX_E_STREAMREAD},
      {"nothing", {}, XXX_E_STREAMREAD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadJob(c.bytes, *worker->GetRecord()), c.code);
    EXPECT_EQ(worker->GetAssignedKind(), 2);
    EXPECT_FALSE(worker->IsReserved());
  }
}
