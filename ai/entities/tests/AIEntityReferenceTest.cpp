// The references that point at a record: a build assignment registers its
// copies with the worker and the plan and hands the worker's builder to
// the plan; its copy is a copy of the whole record; its end leaves both
// lists, tells the plan and deletes what it owns, also when the worker died.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ai/entities/AIBuilder.h"
#include "ai/entities/AIEntity.h"
#include "ai/objects/AISave.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/tests/AIRecordTestSupport.h"
#include "ai/tests/AITestWorld.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"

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
              // Frees the copy before its entry goes and stops there, because erase makes the
              // iterator invalid. A number that is not in the list is still noted in `removed` but
              // frees nothing.
              AIFreeObject(*it);
              kept.erase(it);
              break;
            }
        },
        [](CAIP&, const SAIBuildAssignment& assignment) { ended.push_back(assignment.dwNumber); }};
    return s_Links;
  }
  // Forgets the pointers without freeing the copies, so `kept` must be empty by then or, as in
  // TearDown, its copies freed just before.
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
    // The builder is made directly and put in its slot by hand, so these tests need no
    // SetUpElements. The record is bound first, since the builder is made for it.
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
    // The assignment takes the clock as its dwTime, so 900 is expected there. The packed argument
    // 0x00030004 comes back split: low word 4 in wValueLow, high word 3 in wValueHigh.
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
  // Neither copy is the object the caller got, yet both carry its number, by which the end of the
  // assignment finds them again.
  for (SAIEntityRef* copy : {static_cast<SAIEntityRef*>(mine), SAIPlanCalls::kept[0]}) {
    EXPECT_NE(copy, assignment);
    EXPECT_EQ(copy->dwNumber, 1u);
    EXPECT_EQ(static_cast<SAIBuildAssignment*>(copy)->dwValue, 77u);
  }
  // The plan that was passed becomes the builder's owner. The busy answer comes from the pending
  // assignment in the worker's list, as no build job was given here.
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
  // The clone stands in no list, so its links are null. It must not share pAttached either, or two
  // references would delete the same object.
  EXPECT_EQ(copy->pNext, nullptr);
  EXPECT_EQ(copy->pPrev, nullptr);
  EXPECT_EQ(copy->pAttached, nullptr);
  EXPECT_EQ(copy->dwPlanEntry, 5u);
  EXPECT_EQ(copy->Order.awPlacement[0], 7);
  EXPECT_EQ(copy->wValueHigh, 3);
  // Freed directly, since a clone was registered with no one and ReleaseReference would also
  // report an end to the plan.
  AIFreeObject(copy);
  // Counted while the attached object still lives. The release frees the assignment and its two
  // copies too, yet the count falls by one, so references are not counted on this chain.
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
    // The number is read before the release, which deletes the assignment. `kept` below copies the
    // head of the chain by value, so its dwCount stays at what it was before the release.
    const DWORD number = assignment->dwNumber;
    SAIEntityRefChain kept = record->References;
    if (c.workerGone) {
      // The slot now names another entity and the record follows it, while the assignment still
      // refers to the unique number it was made with. The release therefore leaves the worker's
      // list as it is, but the plan must be told as before.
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
      // The one block over is the worker's copy; the assignment and the plan's copy are gone.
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

TEST_F(AIEntityReference, TheEndOfAnAssignmentTakesOnlyItsOwnCopy) {
  // A loaded game makes its queued unit orders' references again with new
  // numbers: one may carry the number of a saved assignment.
  SAIUnitOrderRef* order = SAIEntityRef::CreateUnitOrder(player, record, Complexid(), 0, 0, 0);
  SAIBuildAssignment* assignment = Assign();
  // The order was made first and heads the worker's list, ahead of the assignment's copy. With
  // equal numbers a search by number alone would take the order, so the kind must match as well.
  order->dwNumber = assignment->dwNumber;
  ASSERT_EQ(record->References.pFirst, order);
  player->ReleaseReference(assignment);
  EXPECT_EQ(record->References.dwCount, 1u);
  EXPECT_EQ(record->References.pFirst, order);
  AIFreeReference(order);
  EXPECT_EQ(record->References.dwCount, 0u);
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

// A record's saved state made by hand: shelter time, count, then each
// reference's kind, time and number (idle-worker entries only).
std::vector<BYTE> AIRecordStateBytes(DWORD shelter, DWORD count, std::initializer_list<std::array<DWORD, 3>> refs) {
  std::vector<BYTE> bytes;
  // Writes the low byte first: 900 is 0x384 and goes out as 84 03 00 00 in hex.
  auto u32 = [&](DWORD v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  u32(shelter);
  u32(count);
  for (const auto& ref : refs) {
    // The kind takes a single byte, so a reference is 9 bytes long and a state with one of them 4
    // + 4 + 9 = 17.
    bytes.push_back(static_cast<BYTE>(ref[0]));
    u32(ref[1]);
    u32(ref[2]);
  }
  return bytes;
}

// Turns the outcome into one code: the exception's own when the reader refuses, XXX_E_FAIL when it
// leaves bytes unread, XXX_OK when it used up exactly what it was given. `bytes` is taken by
// value, so the stream works on a private copy and the caller's bytes stay as they are.
DWORD AIReadRecordState(CAIPlayer& player, SAIEntity& record, std::vector<BYTE> bytes) {
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(bytes.size()), bytes.data());
  AISetStreamPlayer(&stream, &player);
  try {
    AISerializeRecordState(stream, player, record);
  } catch (CXxxException& e) {
    return e.GetCode();
  }
  return stream.GetRemaining() == 0 ? XXX_OK : XXX_E_FAIL;
}

TEST_F(AIEntityReference, ARecordsStateIsSavedAndReadBack) {
  record->dwShelterTime = 4000;
  SAIEntityRef* idle = player->ReturnToIdlePool(worker);
  player->m_dwClock = 900;
  SAIBuildAssignment* assignment =
      SAIEntityRef::CreateBuildAssignment(player, record, site, nullptr, 5, 0x00030004u, 77);
  // A queued unit order is not saved with the record: it comes back with
  // its event.
  SAIUnitOrderRef* order = SAIEntityRef::CreateUnitOrder(player, record, Complexid(), 1, 2, 3);
  auto write = [](CAIPlayer& owner, SAIEntity& from) {
    return Bytes([&](CXxxMemStream& stream) {
      AISetStreamPlayer(&stream, &owner);
      AISerializeRecordState(stream, owner, from);
    });
  };
  const std::vector<BYTE> saved = write(*player, *record);
  CAIPlayer& other = NewPlayer(kAITestSlot);
  // The reader refuses numbers above the player's last one, so the new player has to take over the
  // counter before it reads the saved references.
  other.m_dwReferenceNumber = player->m_dwReferenceNumber;
  SAIEntity& again = AIBindTestRecord(other, worker);
  ASSERT_EQ(AIReadRecordState(other, again, saved), XXX_OK);
  EXPECT_EQ(again.dwShelterTime, 4000u);
  ASSERT_EQ(again.References.dwCount, 2u);
  auto* first = static_cast<SAIEntityRef*>(again.References.pFirst);
  EXPECT_EQ(first->ucKind, kAIRefIdleWorker);
  EXPECT_EQ(first->dwNumber, idle->dwNumber);
  EXPECT_EQ(first->dwTime, idle->dwTime);
  auto* second = static_cast<SAIBuildAssignment*>(first->pNext);
  EXPECT_EQ(second->ucKind, kAIRefBuildAssignment);
  EXPECT_EQ(second->dwNumber, assignment->dwNumber);
  EXPECT_EQ(second->Order.awPlacement[0], 7);
  EXPECT_EQ(second->Order.mpPos.sp.x, site.mpPos.sp.x);
  EXPECT_EQ(second->dwPlanEntry, 5u);
  EXPECT_EQ(second->wValueLow, 4);
  EXPECT_EQ(second->wValueHigh, 3);
  EXPECT_EQ(second->dwValue, 77u);
  // The handle is made for the record being read and must not lead back to the one that was
  // written.
  EXPECT_EQ(second->hRecord.GetRecord(), &again);
  // Written again: the same bytes.
  EXPECT_EQ(write(other, again), saved);
  AIFreeReference(order);
  player->ReleaseReference(assignment);
  player->ReleaseReference(idle);
}

TEST_F(AIEntityReference, BadSavedReferencesAreRefused) {
  // Numbers 1 to 3 count as given out, so 3 is the highest a saved reference may carry.
  player->m_dwReferenceNumber = 3;
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD code;
    // What is left in the record afterwards. With a count of 2 and bytes for one reference, the
    // first one is complete, yet it must not remain: a refused state leaves 0.
    DWORD references;
  } cases[] = {
      {"none", AIRecordStateBytes(5, 0, {}), XXX_OK, 0},
      {"the last number", AIRecordStateBytes(5, 1, {{kAIRefIdleWorker, 9, 3}}), XXX_OK, 1},
      {"a number past the last", AIRecordStateBytes(5, 1, {{kAIRefIdleWorker, 9, 4}}), XXX_E_BADFORMAT, 0},
      {"number 0", AIRecordStateBytes(5, 1, {{kAIRefIdleWorker, 9, 0}}), XXX_E_BADFORMAT, 0},
      {"a unit order", AIRecordStateBytes(5, 1, {{kAIRefUnitOrder, 9, 1}}), XXX_E_BADFORMAT, 0},
      {"an army membership", AIRecordStateBytes(5, 1, {{1, 9, 1}}), XXX_E_BADFORMAT, 0},
      {"a count past the bytes", AIRecordStateBytes(5, 2, {{kAIRefIdleWorker, 9, 1}}), XXX_E_BADFORMAT, 0},
      {"a count of 2^32 - 1", AIRecordStateBytes(5, 0xFFFFFFFFu, {}), XXX_E_BADFORMAT, 0},
  };
  for (const auto& c : cases) {
    SAIEntity fresh{};
    fresh.pAIPlayer = player;
    EXPECT_EQ(AIReadRecordState(*player, fresh, c.bytes), c.code) << c.what;
    EXPECT_EQ(fresh.References.dwCount, c.references) << c.what;
    while (auto* ref = static_cast<SAIEntityRef*>(fresh.References.pFirst)) {
      AIRemoveReference(fresh, ref);
      AIFreeObject(ref);
    }
  }
}

}  // namespace
