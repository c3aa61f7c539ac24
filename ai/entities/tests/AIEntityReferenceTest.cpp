// The references that point at a record: a build assignment registers its
// copies with the worker and the plan and hands the worker's builder to
// the plan; its copy is a copy of the whole record; its end leaves both
// lists, tells the plan and deletes what it owns, also when the worker died.
#include <gtest/gtest.h>

#include <vector>

#include "ai/entities/AIBuilder.h"
#include "ai/entities/AIEntity.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/tests/AIRecordTestSupport.h"
#include "ai/tests/AITestWorld.h"

namespace {

// The plan's side of the assignments, as the build plans will keep it.
struct SAIPlanCalls {
  static inline std::vector<SAIEntityRef*> kept;
  static inline std::vector<DWORD> ended, removed;
  static const SAIPlanLinks& Links() {
    static const SAIPlanLinks s_Links = {
        [](CAIP&, SAIEntityRef* copy) { kept.push_back(copy); },
        [](CAIP&, DWORD number) {
          removed.push_back(number);
          for (auto it = kept.begin(); it != kept.end(); ++it)
            if ((*it)->dwNumber == number) {
              AIFreeObject(*it);
              kept.erase(it);
              break;
            }
        },
        [](CAIP&, const SAIBuildAssignment& assignment) { ended.push_back(assignment.dwNumber); }};
    return s_Links;
  }
  static void Clear() {
    kept.clear();
    ended.clear();
    removed.clear();
  }
};

class AIEntityReference : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    SAIPlanCalls::Clear();
    AISetPlanLinks(&SAIPlanCalls::Links());
    player = &NewPlayer(kAITestSlot);
    worker = world.SpawnOf(15, kAITestSlot, 6, 6);
    record = &AIBindTestRecord(*player, worker);
    builder = static_cast<CAIE_Builder*>(AICreateBuilderElement(*player, *record, worker));
    record->apElements[eAIElementBuilder] = builder;
    plan = AINew<CAITestModule>(player, player, 100u);
    site.mpPos = world.CellTarget(9, 11).mpPos;
    site.awPlacement[0] = 7;
    site.awPlacement[1] = 2;
  }
  void TearDown() override {
    for (SAIEntityRef* copy : SAIPlanCalls::kept) AIFreeObject(copy);
    SAIPlanCalls::Clear();
    AISetPlanLinks(nullptr);
    if (plan != nullptr) plan->Delete();
    m_Players.clear();
    AITest::TearDown();
  }
  SAIBuildAssignment* Assign() {
    player->m_dwClock = 900;
    return SAIEntityRef::CreateBuildAssignment(player, record, site, plan, 5, 0x00030004u, 77);
  }
  CAITestWorld world;
  CAIPlayer* player = nullptr;
  SEntity* worker = nullptr;
  SAIEntity* record = nullptr;
  CAIE_Builder* builder = nullptr;
  CAITestModule* plan = nullptr;
  SAIBuildSite site{};
};

TEST_F(AIEntityReference, ABuildAssignmentRegistersItsCopiesAndGivesThePlanTheBuilder) {
  SAIBuildAssignment* assignment = Assign();
  ASSERT_NE(assignment, nullptr);
  EXPECT_EQ(assignment->ucKind, kAIRefBuildAssignment);
  EXPECT_EQ(assignment->dwTime, 900u);
  EXPECT_EQ(assignment->pAIPlayer, player);
  EXPECT_EQ(assignment->hRecord.GetRecord(), record);
  EXPECT_TRUE(assignment->Order.mpPos.sp.x == site.mpPos.sp.x && assignment->Order.mpPos.sp.y == site.mpPos.sp.y);
  EXPECT_EQ(assignment->Order.awPlacement[0], 7);
  EXPECT_EQ(assignment->Order.awPlacement[1], 2);
  EXPECT_EQ(assignment->pPlan, plan);
  EXPECT_EQ(assignment->dwPlanEntry, 5u);
  EXPECT_EQ(assignment->wValueLow, 4);
  EXPECT_EQ(assignment->wValueHigh, 3);
  EXPECT_EQ(assignment->dwValue, 77u);
  EXPECT_EQ(assignment->dwNumber, 1u);
  // The worker's list and the plan each hold a copy of their own.
  auto* mine = static_cast<SAIBuildAssignment*>(AIFindReferenceOfKind(*record, kAIRefBuildAssignment));
  ASSERT_NE(mine, nullptr);
  ASSERT_EQ(SAIPlanCalls::kept.size(), 1u);
  for (SAIEntityRef* copy : {static_cast<SAIEntityRef*>(mine), SAIPlanCalls::kept[0]}) {
    EXPECT_NE(copy, assignment);
    EXPECT_EQ(copy->dwNumber, 1u);
    EXPECT_EQ(static_cast<SAIBuildAssignment*>(copy)->dwValue, 77u);
  }
  EXPECT_EQ(builder->GetOwner(), plan);
  EXPECT_TRUE(builder->IsBusy());
  // A second one takes the next number.
  SAIBuildAssignment* second = Assign();
  EXPECT_EQ(second->dwNumber, 2u);
  EXPECT_EQ(record->References.dwCount, 2u);
  player->ReleaseReference(second);
  player->ReleaseReference(assignment);
}

TEST_F(AIEntityReference, ACloneCopiesTheWholeRecordButNotWhatItOwns) {
  SAIBuildAssignment* assignment = Assign();
  assignment->pAttached = AINew<CAITestModule>(player, player, 100u);
  auto* copy = static_cast<SAIBuildAssignment*>(assignment->Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->pNext, nullptr);
  EXPECT_EQ(copy->pPrev, nullptr);
  EXPECT_EQ(copy->pAttached, nullptr);
  EXPECT_EQ(copy->dwPlanEntry, 5u);
  EXPECT_EQ(copy->Order.awPlacement[0], 7);
  EXPECT_EQ(copy->wValueHigh, 3);
  AIFreeObject(copy);
  const DWORD before = g_AIObjectChain.count;
  player->ReleaseReference(assignment);
  // The attached object went with the reference.
  EXPECT_EQ(g_AIObjectChain.count, before - 1);
}

TEST_F(AIEntityReference, TheEndOfAnAssignmentLeavesBothListsAndTellsThePlan) {
  const struct {
    const char* what;
    bool workerGone;
  } cases[] = {{"a living worker", false}, {"a worker whose slot holds another entity", true}};
  for (const auto& c : cases) {
    SAIPlanCalls::Clear();
    const DWORD before = AIBlocksInUse(*player);
    SAIBuildAssignment* assignment = Assign();
    const DWORD number = assignment->dwNumber;
    SAIEntityRefChain kept = record->References;
    if (c.workerGone) {
      worker->Id.uqId += 1000;
      record->eid = worker->Id;
    }
    player->ReleaseReference(assignment);
    EXPECT_EQ(SAIPlanCalls::ended, std::vector<DWORD>{number}) << c.what;
    EXPECT_EQ(SAIPlanCalls::removed, std::vector<DWORD>{number}) << c.what;
    EXPECT_TRUE(SAIPlanCalls::kept.empty()) << c.what;
    if (c.workerGone) {
      // The old worker's list is not touched: its copy stays until the
      // player's memory goes.
      EXPECT_EQ(record->References.dwCount, kept.dwCount) << c.what;
      worker->Id.uqId -= 1000;
      record->eid = worker->Id;
      EXPECT_EQ(AIBlocksInUse(*player), before + 1) << c.what;
      auto* left = AIFindReferenceOfKind(*record, kAIRefBuildAssignment);
      AIRemoveReference(*record, left);
      AIFreeObject(left);
    } else {
      EXPECT_EQ(record->References.dwCount, 0u) << c.what;
      EXPECT_EQ(AIBlocksInUse(*player), before) << c.what;
    }
  }
}

TEST_F(AIEntityReference, NothingIsMadeWithoutAPlayerOrARecord) {
  EXPECT_EQ(SAIEntityRef::CreateBuildAssignment(nullptr, record, site, plan, 0, 0, 0), nullptr);
  EXPECT_EQ(SAIEntityRef::CreateBuildAssignment(player, nullptr, site, plan, 0, 0, 0), nullptr);
  EXPECT_EQ(SAIEntityRef::CreateUnitOrder(player, nullptr, Complexid(), 0, 0, 0), nullptr);
  // Without a plan nothing but the worker's copy is made; the builder has
  // no owner.
  SAIBuildAssignment* alone = SAIEntityRef::CreateBuildAssignment(player, record, site, nullptr, 0, 0, 0);
  ASSERT_NE(alone, nullptr);
  EXPECT_TRUE(SAIPlanCalls::kept.empty());
  EXPECT_EQ(builder->GetOwner(), nullptr);
  EXPECT_EQ(record->References.dwCount, 1u);
  player->ReleaseReference(alone);
  EXPECT_EQ(record->References.dwCount, 0u);
  EXPECT_TRUE(SAIPlanCalls::ended.empty());
  player->ReleaseReference(nullptr);
}

}  // namespace
