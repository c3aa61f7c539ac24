// Targets and their attach chains: self-targets, re-targeting, the change
// that keeps type and flags, releasing everything that aims at an entity,
// distances, the 58-byte saved record, and the chain order a load gives
// back.
#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/math/WorldStream.h"

namespace {

class AttributeTargetTest : public ::testing::Test {
 protected:
  void SetUp() override { w.SetFrame(5); }
  MoveTarget* TargetOf(SEntity* e) { return g_pCAMove->GetMovePart(e)->GetMoveTarget(); }
  CAttributeTestWorld w;
};

TEST_F(AttributeTargetTest, AFreshTargetHasAnIdAndIsOnNoChain) {
  // A soldier's parts make their targets in the controllers' order, each
  // taking the next id: the Move target's id lies among them, and a second
  // soldier's is as many ids further.
  const DWORD before = CAttributeTarget::m_stdwId;
  SEntity* unit = w.Spawn(TT_SOLDIER, 2, 2);
  const DWORD taken = CAttributeTarget::m_stdwId - before;
  EXPECT_GT(TargetOf(unit)->uniqueId, before);
  EXPECT_LE(TargetOf(unit)->uniqueId, before + taken);
  SEntity* second = w.Spawn(TT_SOLDIER, 4, 2);
  EXPECT_EQ(TargetOf(second)->uniqueId, TargetOf(unit)->uniqueId + taken);
  EXPECT_EQ(TargetOf(unit)->riseTime, 5u);
  EXPECT_EQ(TargetOf(unit)->target.kind, Complexid::KIND_NONE);
}

TEST_F(AttributeTargetTest, ASelfTargetStandsOnNoChain) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 2, 2);
  TargetOf(unit)->SetTargetEntity(unit, 1, 0);
  EXPECT_EQ(unit->AttachChain.GetCount(), 0);
  EXPECT_EQ(g_pCAMove->GetTargetEntity(unit), unit);
  TargetOf(unit)->ClearTarget();
  EXPECT_EQ(unit->AttachChain.GetCount(), 0);
  EXPECT_EQ(TargetOf(unit)->target.kind, Complexid::KIND_NONE);
}

TEST_F(AttributeTargetTest, RetargetingMovesTheTargetBetweenChains) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 2, 2);
  SEntity* a = w.Spawn(TT_TOWER, 8, 8);
  SEntity* b = w.Spawn(TT_TOWER, 12, 8);
  TargetOf(unit)->SetTargetEntity(a, 2, 4);
  EXPECT_EQ(a->AttachChain.GetCount(), 1);
  TargetOf(unit)->SetTargetEntity(b, 2, 4);
  EXPECT_EQ(a->AttachChain.GetCount(), 0);
  EXPECT_EQ(b->AttachChain.GetCount(), 1);
  // A map position is never on a chain.
  TargetOf(unit)->SetTargetPos(a->mpPos, 2, 4);
  EXPECT_EQ(b->AttachChain.GetCount(), 0);
}

TEST_F(AttributeTargetTest, ChangeTargetKeepsTypeAndFlagsAndRenewsTheRest) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 2, 2);
  SEntity* a = w.Spawn(TT_TOWER, 8, 8);
  SEntity* b = w.Spawn(TT_TOWER, 12, 8);
  Complexid toA;
  toA.AssignEntityId(a->Id);
  const DWORD value[2] = {11, 12};
  TargetOf(unit)->SetTarget(&toA, 7, 0x21, value);
  w.SetFrame(60);
  Complexid toB;
  toB.AssignEntityId(b->Id);
  const DWORD last = CAttributeTarget::m_stdwId;
  TargetOf(unit)->ChangeTarget(&toB);
  const MoveTarget* t = TargetOf(unit);
  EXPECT_EQ(t->type, 7);
  EXPECT_EQ(t->flags, 0x21u);
  EXPECT_EQ(t->value[0], 0u);
  EXPECT_EQ(t->value[1], 0u);
  EXPECT_EQ(t->uniqueId, last + 1);
  EXPECT_EQ(t->riseTime, 60u);
  EXPECT_EQ(a->AttachChain.GetCount(), 0);
  EXPECT_EQ(b->AttachChain.GetCount(), 1);
}

TEST_F(AttributeTargetTest, ReleasingTheAttachedEmptiesEveryAttackersTarget) {
  SEntity* victim = w.Spawn(TT_SOLDIER, 10, 10);
  std::vector<SEntity*> attackers;
  for (SHORT i = 0; i < 3; ++i) {
    attackers.push_back(w.Spawn(TT_SOLDIER, i, 0));
    TargetOf(attackers.back())->SetTargetEntity(victim, 2, 1);
  }
  ASSERT_EQ(victim->AttachChain.GetCount(), 3);
  ReleaseAttached(victim);
  EXPECT_EQ(victim->AttachChain.GetCount(), 0);
  for (SEntity* attacker : attackers) {
    EXPECT_EQ(TargetOf(attacker)->target.kind, Complexid::KIND_NONE);
    EXPECT_EQ(g_pCAMove->GetTargetEntity(attacker), nullptr);
  }
}

TEST_F(AttributeTargetTest, NotifyingTheAttachedPointsThemAtTheReplacement) {
  SEntity* old = w.Spawn(TT_TOWER, 10, 10);
  SEntity* replacement = w.Spawn(TT_TOWER, 10, 10);
  SEntity* a = w.Spawn(TT_SOLDIER, 1, 1);
  SEntity* b = w.Spawn(TT_SOLDIER, 2, 1);
  TargetOf(a)->SetTargetEntity(old, 2, 8);
  TargetOf(b)->SetTargetEntity(old, 3, 9);
  NotifyAttached(old, replacement);
  EXPECT_EQ(old->AttachChain.GetCount(), 0);
  EXPECT_EQ(replacement->AttachChain.GetCount(), 2);
  EXPECT_EQ(g_pCAMove->GetTargetEntity(a), replacement);
  EXPECT_EQ(TargetOf(b)->type, 3);
  EXPECT_EQ(TargetOf(b)->flags, 9u);
}

TEST_F(AttributeTargetTest, ATargetOfAReleasedEntityIsNoEntity) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 2, 2);
  SEntity* gone = w.Spawn(TT_TOWER, 8, 8);
  TargetOf(unit)->SetTargetEntity(gone, 2, 0);
  w.World().Manager().ReleaseEntitySlot(gone);
  EXPECT_EQ(g_pCAMove->GetTargetEntity(unit), nullptr);
  EXPECT_EQ(TargetOf(unit)->DistanceToTarget(unit), 0.0f);
  // Reusing the slot puts nothing on the new entity's chain.
  SEntity* reused = w.Spawn(TT_TOWER, 9, 9);
  TargetOf(unit)->ClearTarget();
  EXPECT_EQ(reused->AttachChain.GetCount(), 0);
}

TEST_F(AttributeTargetTest, DistancesToEntitiesPositionsAndOtherWorlds) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 2, 2);
  SEntity* other = w.Spawn(TT_TOWER, 5, 6);
  TargetOf(unit)->SetTargetEntity(other, 2, 0);
  EXPECT_FLOAT_EQ(TargetOf(unit)->DistanceToTarget(unit), 5.0f);
  int otherWorld = 0;
  other->pWorldPlace = &otherWorld;
  EXPECT_EQ(TargetOf(unit)->DistanceToTarget(unit), 9999.0f);
  MapPos pos;
  pos.FromCell(w.World().MapEntity()->Id, 2, 5);
  TargetOf(unit)->SetTargetPos(pos, 1, 0);
  EXPECT_FLOAT_EQ(TargetOf(unit)->DistanceToTarget(unit), 3.0f);
  TargetOf(unit)->ClearTarget();
  EXPECT_EQ(TargetOf(unit)->DistanceToTarget(unit), 0.0f);
  other->pWorldPlace = nullptr;
}

TEST_F(AttributeTargetTest, TheSavedRecordIs58BytesInItsOrder) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 2, 2);
  SEntity* aimed = w.Spawn(TT_TOWER, 8, 8);
  const DWORD value[2] = {0x33, 0x44};
  Complexid toAimed;
  toAimed.AssignEntityId(aimed->Id);
  MoveTarget* t = TargetOf(unit);
  t->SetTarget(&toAimed, 9, 0x01020304, value);
  t->uniqueId = 0x11;
  t->riseTime = 0x22;
  std::vector<BYTE> expected = {0x04, 0x03, 0x02, 0x01,                 // flags
                                9,                                      // type
                                0x11, 0,    0,    0,                    // unique id
                                0x22, 0,    0,    0,                    // rise time
                                0x33, 0,    0,    0,    0x44, 0, 0, 0,  // value
                                1};                                     // kind
  expected.insert(expected.end(), 28, 0);                               // map position block
  expected.push_back(static_cast<BYTE>(aimed->Id.kind));
  expected.push_back(0);
  expected.push_back(static_cast<BYTE>(aimed->Id.wId));
  expected.push_back(static_cast<BYTE>(aimed->Id.wId >> 8));
  for (int i = 0; i < 4; ++i) expected.push_back(static_cast<BYTE>(aimed->Id.uqId >> (8 * i)));
  ASSERT_EQ(expected.size(), kAttributeTargetRecordSize);
  CWorldStream out(1);
  t->CAttributeTarget::Serialize(out);
  EXPECT_EQ(out.GetBuffer(), expected);

  // Read in mode 3 by another unit's target: it joins the aimed entity's
  // chain and keeps the saved id, rise time and value.
  SEntity* reader = w.Spawn(TT_SOLDIER, 3, 3);
  w.SetFrame(90);
  const DWORD counter = CAttributeTarget::m_stdwId;
  CWorldStream in(3, expected.data(), expected.size());
  TargetOf(reader)->CAttributeTarget::Serialize(in);
  const MoveTarget* r = TargetOf(reader);
  EXPECT_EQ(r->flags, 0x01020304u);
  EXPECT_EQ(r->type, 9);
  EXPECT_EQ(r->uniqueId, 0x11u);
  EXPECT_EQ(r->riseTime, 0x22u);
  EXPECT_EQ(r->value[0], 0x33u);
  EXPECT_EQ(r->value[1], 0x44u);
  // The counter goes on past the loaded id, never back.
  EXPECT_EQ(CAttributeTarget::m_stdwId, std::max<DWORD>(counter, 0x11));
  EXPECT_EQ(aimed->AttachChain.GetCount(), 2);
  // A loaded game's counter starts afresh: a record whose id lies above it
  // carries the counter on (read again, at the counter, it leaves it), so
  // the next target's id is new.
  for (const DWORD above : {counter + 1000, counter + 1000}) {
    std::vector<BYTE> later = expected;
    for (int i = 0; i < 4; ++i) later[5 + i] = static_cast<BYTE>(above >> (8 * i));
    CWorldStream again(3, later.data(), later.size());
    TargetOf(reader)->CAttributeTarget::Serialize(again);
    EXPECT_EQ(TargetOf(reader)->uniqueId, above);
    EXPECT_EQ(CAttributeTarget::m_stdwId, above);
  }
  TargetOf(reader)->SetTarget(&toAimed, 9, 0, value);
  EXPECT_EQ(TargetOf(reader)->uniqueId, counter + 1001);
  // Every shorter record fails with the read error.
  for (std::size_t size = 0; size < expected.size(); ++size) {
    CWorldStream cut(3, expected.data(), size);
    try {
      TargetOf(reader)->CAttributeTarget::Serialize(cut);
      ADD_FAILURE() << size;
    } catch (CXxxException& e) {
      EXPECT_EQ(e.GetCode(), XXX_E_STREAMREAD) << size;
    }
  }
}

// Three soldiers aim at a tower one after the other: its chain holds their
// targets in that order, and releasing the tower clears them in that order
// (the order in which their attacks stop and their next commands start).
// Loaded in another order, the targets go back to the places their saved
// ids give them, and a target aimed after the load joins the tail.
TEST_F(AttributeTargetTest, LoadedTargetsTakeTheirAimingOrderOnTheChain) {
  SEntity* tower = w.Spawn(TT_TOWER, 8, 8);
  std::vector<SEntity*> soldiers;
  for (int i = 0; i < 4; ++i) soldiers.push_back(w.Spawn(TT_SOLDIER, 2 + 2 * i, 2));
  // Aimed in the order 2, 0, 1: the ids follow that order.
  for (const int i : {2, 0, 1}) TargetOf(soldiers[static_cast<std::size_t>(i)])->SetTargetEntity(tower, 1, 0);
  const auto chainOrder = [&] {
    std::vector<const CXxxLinkItem*> order;
    for (const CXxxLinkItem* item = tower->AttachChain.GetHead(); item != nullptr; item = item->next)
      order.push_back(item);
    return order;
  };
  const std::vector<const CXxxLinkItem*> aimed = {TargetOf(soldiers[2]), TargetOf(soldiers[0]),
                                                  TargetOf(soldiers[1])};
  ASSERT_EQ(chainOrder(), aimed);
  std::vector<std::vector<BYTE>> records;
  for (std::size_t i = 0; i < 3; ++i) {
    CWorldStream out(1);
    TargetOf(soldiers[i])->CAttributeTarget::Serialize(out);
    records.push_back(out.GetBuffer());
    TargetOf(soldiers[i])->ClearTarget();
  }
  ASSERT_EQ(tower->AttachChain.GetCount(), 0);
  // The load reads them by soldier: 0, 1, 2 (and again 1, 2, 0).
  for (const std::vector<std::size_t>& readOrder :
       {std::vector<std::size_t>{0, 1, 2}, std::vector<std::size_t>{1, 2, 0}}) {
    for (const std::size_t i : readOrder) {
      CWorldStream in(3, records[i].data(), records[i].size());
      TargetOf(soldiers[i])->CAttributeTarget::Serialize(in);
    }
    EXPECT_EQ(chainOrder(), aimed);
  }
  TargetOf(soldiers[3])->SetTargetEntity(tower, 1, 0);
  std::vector<const CXxxLinkItem*> after = aimed;
  after.push_back(TargetOf(soldiers[3]));
  EXPECT_EQ(chainOrder(), after);
}

}  // namespace
