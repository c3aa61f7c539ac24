// The army's formations: who may join, leaving and moving between
// formations, and which members get the group order when.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIOrder.h"
#include "ai/analysis/AIRaceTables.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIFormation.h"
#include "ai/army/tests/AIArmyTestSupport.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/entities/Entity.h"

namespace {

// Builds small armies on a test world and checks which group orders their formations raise. Row()
// puts soldiers into an army and one formation, a test then changes a target, flag, clock or
// position, and IssueOrders() returns how many members it listed. The orders themselves are read
// back from the player's event pool, which keeps growing during a test. A formation remembers its
// last order, so a test that changes something other than target or members often calls
// InvalidateOrderCache() first.
class AIFormation : public AIArmy {
 protected:
  CAIE_Army* Member(SAIEntity* record) { return AIArmyElementOf(record, false); }
  // An army of soldiers in a row from (x, y), each two cells apart, all in
  // one formation.
  CAIP_Army* Row(const char* name, int count, SHORT x, SHORT y, CAIP_Formation** formation) {
    // The unit joins the army before the formation. A count of 3 from x = 10 gives soldiers at 10,
    // 12 and 14, positions which the distance and centre tests rely on.
    CAIP_Army* army = Army(name);
    *formation = army->NewFormation();
    for (int i = 0; i < count; ++i) {
      SAIEntity* unit = Unit(TT_SOLDIER, static_cast<SHORT>(x + 2 * i), y);
      army->AddUnit(unit);
      (*formation)->AddMember(Member(unit));
    }
    return army;
  }
  // The group orders raised so far: their unit counts in order.
  std::vector<size_t> GroupOrders() const {
    // The pool is not emptied between calls, so the list holds the orders since the start of the
    // test, oldest first.
    std::vector<size_t> counts;
    const CAIOrderPool& events = m_pPlayer->GetEvents();
    for (size_t i = 0; i < events.GetCount(); ++i)
      if (events.GetAt(i)->ucKind == eAIOrderFormation) counts.push_back(events.GetAt(i)->Units.GetCount());
    return counts;
  }
  const CAIOrder* LastGroupOrder() const {
    const CAIOrderPool& events = m_pPlayer->GetEvents();
    // The index is tested before it is lowered, so the unsigned count stops cleanly at 0 and an
    // empty pool gives null.
    for (size_t i = events.GetCount(); i-- > 0;)
      if (events.GetAt(i)->ucKind == eAIOrderFormation) return events.GetAt(i);
    return nullptr;
  }
  MapPos Cell(SHORT x, SHORT y) {
    // The cell has to be set before FloatFromCell(), which derives the float position from it.
    MapPos pos;
    pos.eidMap = game.w.World().MapEntity()->Id;
    pos.sp = CellPos{x, y, 0};
    pos.FloatFromCell();
    return pos;
  }
};

// Archers stand for the extra-range type of the Daravezaz table while it
// lives.
class CExtraRangeArchers {
 public:
  // The type's id is exchanged both in the world's table and in each player's own copy, where
  // there is one, so that a unit of any test player is seen as the extra-range type. The race
  // table is rebuilt afterwards because it has to be made from the changed ids.
  CExtraRangeArchers(CAttackTestGame& game, CAIPlayer& player) : m_Player(player) {
    const DWORD id = CAIP_RaceTable::GetEntryId(2, kAIExtraRangeEntries[2]);
    std::vector<SEntityType*> types = {&game.w.World().Type(TT_ARCHER)};
    for (int p = 0; p < kTestPlayerCount; ++p)
      if (SEntityType* type = GetPlayerEntityType(TT_ARCHER, p)) types.push_back(type);
    for (SEntityType* type : types) {
      m_Kept.emplace_back(type, type->etiIndex.dwUniqueId);
      type->etiIndex.dwUniqueId = id;
    }
    Rebuild();
  }
  // The ids go back first and the table is rebuilt after them; the other way round it would be
  // built from the exchanged ids and outlive this object with them.
  ~CExtraRangeArchers() {
    for (auto [type, id] : m_Kept) type->etiIndex.dwUniqueId = id;
    Rebuild();
  }
  // A copy would restore the ids and rebuild the table a second time, possibly while the first
  // still needs them changed.
  CExtraRangeArchers(const CExtraRangeArchers&) = delete;
  CExtraRangeArchers& operator=(const CExtraRangeArchers&) = delete;

 private:
  void Rebuild() {
    SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
    // A reference to the player's own slot, so the new table assigned below replaces the deleted
    // one there and no stale pointer is left.
    CAIP*& table = m_Player.m_apRaceRecords[2];
    table->Delete();
    table = AINew<CAIP_RaceTableDaravezaz>(&m_Player, &m_Player);
  }
  CAIPlayer& m_Player;
  std::vector<std::pair<SEntityType*, DWORD>> m_Kept;
};

TEST_F(AIFormation, FifteenAlikeUnitsFitAndASixteenthOrAnotherRangeClassIsRefused) {
  CExtraRangeArchers archers(game, Player());
  CAIP_Formation* formation = nullptr;
  CAIP_Army* army = Row("Full", 14, 10, 10, &formation);
  SAIEntity* archer = Unit(TT_ARCHER, 10, 14);
  army->AddUnit(archer);
  ASSERT_TRUE(AIMoverOf(archer)->IsExtraRangeType());
  ASSERT_FALSE(AIMoverOf(army->FirstMember()->GetRecord())->IsExtraRangeType());
  // Fourteen soldiers: a fifteenth soldier fits, an archer never.
  SAIEntity* fifteenth = Unit(TT_SOLDIER, 40, 10);
  army->AddUnit(fifteenth);
  // With 14 members there is still room, so the archer is refused for its range class alone. The
  // soldier asked about next shows that the place is free.
  EXPECT_FALSE(formation->CanAccept(Member(archer)));
  EXPECT_TRUE(formation->CanAccept(Member(fifteenth)));
  formation->AddMember(Member(fifteenth));
  EXPECT_EQ(formation->GetMemberCount(), CAIP_Formation::GetMaxMembers());
  SAIEntity* sixteenth = Unit(TT_SOLDIER, 42, 10);
  army->AddUnit(sixteenth);
  // The sixteenth is of the right class, so here it is the full count of 15 that refuses it.
  EXPECT_FALSE(formation->CanAccept(Member(sixteenth)));
  EXPECT_EQ(formation->GetUnitClass(), 0u);
  EXPECT_EQ(formation->GetSpreadRadius(), 5.0f);
  // A formation of archers takes archers, not soldiers; an empty one any.
  CAIP_Formation* ranged = army->NewFormation();
  EXPECT_TRUE(ranged->CanAccept(Member(sixteenth)));
  // An empty formation reports class 0 just as one of soldiers does, so the class alone does not
  // tell whether an archer may join.
  EXPECT_EQ(ranged->GetUnitClass(), 0u);
  ranged->AddMember(Member(archer));
  EXPECT_EQ(ranged->GetUnitClass(), 1u);
  // The same soldier was accepted while the formation was empty; its first member has fixed the
  // class.
  EXPECT_FALSE(ranged->CanAccept(Member(sixteenth)));
  EXPECT_EQ(ranged->GetSpreadRadius(), 0.5f);
}

TEST_F(AIFormation, TheLastMemberLeavingEmptiesTheFormationAndTheArmyDropsIt) {
  CAIP_Formation* formation = nullptr;
  CAIP_Army* army = Row("Two", 2, 10, 10, &formation);
  CAIE_Army* first = army->FirstMember();
  CAIE_Army* second = Member(army->GetElements().head->next != nullptr
                                 ? CAIP_Army::MemberOf(army->GetElements().head->next)->GetRecord()
                                 : nullptr);
  ASSERT_NE(second, nullptr);
  // Starts as true so that the check below proves RemoveMember() writes false even when it removes
  // nothing.
  bool emptied = true;
  // Not a member of another formation: nothing happens.
  CAIP_Formation* other = army->NewFormation();
  other->RemoveMember(first, &emptied);
  EXPECT_FALSE(emptied);
  EXPECT_EQ(first->GetFormation(), formation);
  formation->RemoveMember(first, &emptied);
  EXPECT_FALSE(emptied);
  EXPECT_EQ(first->GetFormation(), nullptr);
  EXPECT_EQ(formation->GetMemberCount(), 1u);
  formation->RemoveMember(second, &emptied);
  EXPECT_TRUE(emptied);
  // Through the element the army drops the emptied formation.
  other->AddMember(first);
  // RemoveMember() only reports that the formation is empty. The army still lists it, next to the
  // other one that now holds the first member.
  ASSERT_EQ(army->GetFormationCount(), 2u);
  first->LeaveFormation();
  EXPECT_EQ(army->GetFormationCount(), 1u);
  // The survivor is the formation emptied by hand above: LeaveFormation() drops the one the member
  // left, not every empty one.
  EXPECT_EQ(army->m_Formations[0], formation);
  // A member leaving the army leaves its formation with it.
  formation->AddMember(second);
  second->LeaveArmy();
  EXPECT_EQ(second->GetFormation(), nullptr);
  EXPECT_EQ(army->GetFormationCount(), 0u);
}

TEST_F(AIFormation, AddingAMemberOfAnotherFormationMovesItAndBothCountChanges) {
  CAIP_Formation* a = nullptr;
  CAIP_Army* army = Row("Move", 2, 10, 10, &a);
  CAIP_Formation* b = army->NewFormation();
  CAIE_Army* member = army->FirstMember();
  // The counts are taken after the setup, because filling the formation in Row() may already have
  // raised them.
  const DWORD changesA = a->m_dwChangeCount;
  const DWORD changesB = b->m_dwChangeCount;
  b->AddMember(member);
  EXPECT_EQ(member->GetFormation(), b);
  EXPECT_EQ(a->GetMemberCount(), 1u);
  EXPECT_EQ(b->GetMemberCount(), 1u);
  EXPECT_EQ(b->GetFirstMember(), member);
  // The removal from the old formation counts there and the addition counts in the new one, one
  // step each.
  EXPECT_EQ(a->m_dwChangeCount, changesA + 1);
  EXPECT_EQ(b->m_dwChangeCount, changesB + 1);
  // Adding it again where it is keeps it once (and counts both steps).
  b->AddMember(member);
  EXPECT_EQ(b->GetMemberCount(), 1u);
  // One step for the first addition, then a removal and an addition for the second: 1 + 2 = 3.
  EXPECT_EQ(b->m_dwChangeCount, changesB + 3);
  EXPECT_EQ(army->GetFormationCount(), 2u);
  // JoinFormation does the same from the element's side.
  member->JoinFormation(a);
  EXPECT_EQ(a->GetMemberCount(), 2u);
  // The move took the last member out of b, so the army dropped it and lists a alone.
  EXPECT_EQ(army->GetFormationCount(), 1u);
}

TEST_F(AIFormation, AnUnchangedFormationIsNotOrderedAgainUnlessAMemberIsFarFromTheTarget) {
  CAIP_Formation* formation = nullptr;
  CAIP_Army* army = Row("Cache", 3, 10, 10, &formation);
  // Without a target nothing is ordered.
  EXPECT_EQ(formation->IssueOrders(), 0u);
  EXPECT_TRUE(GroupOrders().empty());
  // The target within 10 of every member.
  formation->SetTargetPos(Cell(14, 14));
  // The members stand at x = 10, 12 and 14 with y = 10, so the furthest is four cells off in x and
  // four in y. That keeps the distance rule out of this part.
  EXPECT_EQ(formation->IssueOrders(), 3u);
  EXPECT_EQ(GroupOrders(), (std::vector<size_t>{3}));
  const CAIOrder* order = LastGroupOrder();
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->Target.mpPos.sp.x, 14);
  EXPECT_EQ(order->ucAttack, 0);
  EXPECT_EQ(order->fFacing, kAINoFacing);
  EXPECT_EQ(order->adwExtra[0], army->GetHandle().id);
  // Target and members are as before, so the call returns 0 and raises no order.
  EXPECT_EQ(formation->IssueOrders(), 0u);
  EXPECT_EQ(GroupOrders().size(), 1u);
  // A new target orders again; so does a new member.
  formation->SetTargetPos(Cell(16, 14));
  EXPECT_EQ(formation->IssueOrders(), 3u);
  SAIEntity* late = Unit(TT_SOLDIER, 12, 12);
  army->AddUnit(late);
  formation->AddMember(Member(late));
  EXPECT_EQ(formation->IssueOrders(), 4u);
  EXPECT_EQ(formation->IssueOrders(), 0u);
  // A member more than 10 from the target: every time.
  army->FirstMember()->GetEntity()->mpPos.sp = CellPos{30, 14, 0};
  // From x = 30 to the target at x = 16 are 14 cells, over the limit of 10. One distant member
  // makes the whole formation be ordered, not just itself.
  EXPECT_EQ(formation->IssueOrders(), 4u);
  EXPECT_EQ(formation->IssueOrders(), 4u);
  EXPECT_EQ(GroupOrders(), (std::vector<size_t>{3, 3, 4, 4, 4}));
  // With the threat known its direction goes along as the facing.
  army->FirstMember()->GetEntity()->mpPos.sp = CellPos{10, 10, 0};
  army->m_bThreatKnown = 1;
  army->m_fThreatAngle = 45.0f;
  army->m_ThreatPos = Cell(50, 50);
  // The threat is neither a new target nor a new member, so the cache is dropped by hand to get an
  // order that carries it.
  formation->InvalidateOrderCache();
  EXPECT_EQ(formation->IssueOrders(), 4u);
  EXPECT_EQ(LastGroupOrder()->fFacing, 45.0f);
  EXPECT_EQ(LastGroupOrder()->mpPos.sp.x, 50);
}

TEST_F(AIFormation, EngagedMembersKeepFightingUnlessTheFormationHoldsFire) {
  game.Arm(TT_SOLDIER, {game.Shell(901, 4.0f)});
  CAIP_Formation* formation = nullptr;
  CAIP_Army* army = Row("Fight", 3, 10, 10, &formation);
  SAIEntity* foe = Unit(TT_SOLDIER, 20, 10, kArmyEnemySlot);
  CAIE_Army* fighter = army->FirstMember();
  Engage(fighter->GetRecord(), foe);
  ASSERT_TRUE(AIMoverOf(fighter->GetRecord())->IsEngaged());
  formation->SetTargetPos(Cell(14, 14));
  SAIEntity* first = nullptr;
  EXPECT_TRUE(formation->IsReadyToEngage(&first));
  EXPECT_EQ(first, fighter->GetRecord());
  // Of three members one is fighting and is left out, which leaves two.
  EXPECT_EQ(formation->IssueOrders(), 2u);
  // Holding fire: the engaged member is ordered too, and the order holds
  // fire.
  formation->m_bHoldFire = 1;
  // The out pointer still holds the fighter from the call above, so the null checked next shows
  // that it is cleared when the answer is false.
  EXPECT_FALSE(formation->IsReadyToEngage(&first));
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(formation->IssueOrders(), 3u);
  EXPECT_EQ(LastGroupOrder()->ucAttack, 1);
  EXPECT_EQ(formation->m_bLastHoldFire, 1);
  formation->m_bHoldFire = 0;
  // The army's flag that orders engaged members too.
  army->m_dwArmyFlags2 |= kAIArmy2OrderEngaged;
  EXPECT_EQ(formation->IssueOrders(), 3u);
  Disengage(fighter->GetRecord());
}

TEST_F(AIFormation, ThePlayerOfSlotTwelveOrdersEveryMember) {
  // The player is switched before the army is made, so that army, formation and units belong to
  // slot twelve.
  UsePlayer(kAIOrderAllSlot);
  game.Arm(TT_SOLDIER, {game.Shell(901, 4.0f)});
  CAIP_Formation* formation = nullptr;
  CAIP_Army* army = Row("Twelve", 3, 10, 10, &formation);
  SAIEntity* foe = Unit(TT_SOLDIER, 20, 10, kArmyEnemySlot);
  Engage(army->FirstMember()->GetRecord(), foe);
  formation->SetTargetPos(Cell(14, 14));
  // The same fight leaves two of three ordered for the usual player; here the engaged member is
  // listed as well.
  EXPECT_EQ(formation->IssueOrders(), 3u);
  Disengage(army->FirstMember()->GetRecord());
}

TEST_F(AIFormation, AHeldBackArmyHoldsFireButForItsLeadFormationInSurroundMode) {
  CAIP_Formation* lead = nullptr;
  CAIP_Army* army = Row("Held", 2, 10, 10, &lead);
  CAIP_Formation* other = army->NewFormation();
  struct SCase {
    const char* what;
    bool heldBack;
    BYTE halt0, halt1;
    BYTE close;
    bool leadHolds, otherHolds;
  };
  // Either halt byte or being held back is enough to hold fire. The last case differs from the
  // second in the close byte alone, and this frees the lead formation while the other still holds.
  const SCase cases[] = {
      {"free", false, 0, 0, 0, false, false},
      {"held back", true, 0, 0, 0, true, true},
      {"first halt byte", false, 1, 0, 0, true, true},
      {"second halt byte", false, 0, 1, 0, true, true},
      {"held back in surround mode", true, 0, 0, 1, false, true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    army->SetHeldBack(c.heldBack);
    army->m_abHalt[0] = c.halt0;
    army->m_abHalt[1] = c.halt1;
    army->m_bClose = c.close;
    // Set in every case, so the first four also show that being the engaged formation changes
    // nothing while the close byte is 0.
    army->m_pEngagedFormation = lead;
    EXPECT_EQ(lead->HoldsFire(), c.leadHolds);
    EXPECT_EQ(other->HoldsFire(), c.otherHolds);
  }
  army->m_bClose = 0;
  army->m_pEngagedFormation = nullptr;
}

TEST_F(AIFormation, WithASpacingRadiusTheNearGetFourTheFarOneAndOnlyTheFarAreOrdered) {
  CAIP_Formation* formation = nullptr;
  CAIP_Army* army = Row("Spaced", 4, 10, 10, &formation);
  // Members at x = 10, 12, 14, 16; the centre at 10 with radius 3: a
  // soldier's half size is taken off each distance.
  army->m_Spacing.mpCentre = Cell(10, 10);
  army->m_Spacing.fRadius = 3.0f;
  formation->SetTargetPos(Cell(30, 30));
  std::vector<CAIE_Army*> nearList, farList;
  formation->SplitBySpacing(nearList, farList);
  ASSERT_EQ(nearList.size() + farList.size(), 4u);
  // The exact split hangs on the soldier's half size, so it is not fixed here. The bounds below
  // demand that x = 10 is near and that 14 and 16 are far; only the member at 12 may fall either
  // way.
  const size_t nearCount = nearList.size();
  ASSERT_GT(nearCount, 0u);
  ASSERT_GT(farList.size(), 0u);
  for (CAIE_Army* member : nearList) EXPECT_LE(member->GetEntity()->mpPos.sp.x, 13);
  for (CAIE_Army* member : farList) EXPECT_GE(member->GetEntity()->mpPos.sp.x, 12);
  const size_t before = GroupOrders().size();
  // The near members get no part in the group order, though they are in the formation: the count
  // returned is that of the far list.
  EXPECT_EQ(formation->IssueOrders(), farList.size());
  EXPECT_EQ(GroupOrders().size(), before + 1);
  EXPECT_EQ(static_cast<size_t>(LastGroupOrder()->Units.GetCount()), farList.size());
  for (CAIE_Army* member : nearList) {
    const std::vector<BYTE> orders = AggressionOrders(member->GetRecord());
    ASSERT_FALSE(orders.empty());
    // The last aggression order is the one that stands, so earlier ones in the pool do not matter.
    EXPECT_EQ(orders.back(), kAISpacingNearAggression);
  }
  for (CAIE_Army* member : farList) {
    const std::vector<BYTE> orders = AggressionOrders(member->GetRecord());
    ASSERT_FALSE(orders.empty());
    EXPECT_EQ(orders.back(), kAISpacingFarAggression);
  }
  // The cache does not hold with a spacing radius: every call orders.
  EXPECT_EQ(formation->IssueOrders(), farList.size());
}

// The game time the formations read, set by the test.
DWORD g_dwFormationTestTime = 0;
// The time source is installed as the address of a plain function, which is why the time it
// returns lives in a global.
DWORD FormationTestTime() { return g_dwFormationTestTime; }

class CFormationTestTime {
 public:
  // The time is set before the source is installed, so no reader sees the value of an earlier
  // test.
  explicit CFormationTestTime(DWORD now) {
    g_dwFormationTestTime = now;
    AISetGameTimeSource(&FormationTestTime);
  }
  ~CFormationTestTime() { AISetGameTimeSource(nullptr); }
  CFormationTestTime(const CFormationTestTime&) = delete;
  CFormationTestTime& operator=(const CFormationTestTime&) = delete;
};

TEST_F(AIFormation, AMemberIsLeftOutOfTheOrdersBeforeItsReadyTime) {
  CFormationTestTime time(50000);
  CAIP_Formation* formation = nullptr;
  CAIP_Army* army = Row("Ready", 3, 10, 10, &formation);
  CAIE_Army* pulled = army->FirstMember();
  formation->SetTargetPos(Cell(14, 14));
  struct SCase {
    const char* what;
    DWORD ready;
    DWORD listed;
  };
  // The results fit ready minus now taken as a signed 32-bit number, with a positive one meaning
  // wait. 50001 - 50000 = 1 waits and 0 does not. 50000 + 0x7FFFFFFF is the largest step ahead and
  // waits, while 0xFFFFF000 - 50000 comes out as -54096 and is long past. A plain comparison would
  // make that last member wait.
  const SCase cases[] = {
      {"ready a millisecond later", 50001, 2},
      {"ready now", 50000, 3},
      {"ready long ago", 1000, 3},
      // The clock has wrapped since the time was set: it lies ahead.
      {"ready just past the wrap", 50000u + 0x7FFFFFFFu, 2},
      {"ready before the wrap", 0xFFFFF000u, 3},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    pulled->m_dwReadyTime = c.ready;
    // A changed ready time alone is not relied on to renew the order, so every case starts without
    // the cache.
    formation->InvalidateOrderCache();
    EXPECT_EQ(formation->IssueOrders(), c.listed);
    const CAIOrder* order = LastGroupOrder();
    ASSERT_NE(order, nullptr);
    bool listed = false;
    for (int i = 0; i < order->Units.GetCount(); ++i)
      listed = listed || order->Units[i].wSlot == pulled->GetEntity()->Id.wId;
    // A count of 3 would not show who is missing when it is 2, so the pulled member itself is
    // looked up in the order.
    EXPECT_EQ(listed, c.listed == 3);
  }
  // No ready time is no wait, also once the clock has passed half its
  // range.
  g_dwFormationTestTime = 0x80000010u;
  // Zero has to be a case of its own: 0 - 0x80000010 is 0x7FFFFFF0, which as a signed difference
  // would lie ahead and keep the member waiting.
  pulled->m_dwReadyTime = 0;
  formation->InvalidateOrderCache();
  EXPECT_EQ(formation->IssueOrders(), 3u);
  // One millisecond ahead of the clock, so waiting still works in the upper half of the range.
  pulled->m_dwReadyTime = 0x80000011u;
  formation->InvalidateOrderCache();
  EXPECT_EQ(formation->IssueOrders(), 2u);
  g_dwFormationTestTime = 50000;
  // The spacing split leaves it out too while it is not ready.
  pulled->m_dwReadyTime = 60000;
  army->m_Spacing.mpCentre = Cell(10, 10);
  army->m_Spacing.fRadius = 3.0f;
  std::vector<CAIE_Army*> nearList, farList;
  formation->SplitBySpacing(nearList, farList);
  EXPECT_EQ(nearList.size() + farList.size(), 2u);
  // The total of 2 could also come from a wrong member missing; this shows that it is the pulled
  // one, absent from the near and the far list alike.
  EXPECT_EQ(std::count(nearList.begin(), nearList.end(), pulled) + std::count(farList.begin(), farList.end(), pulled),
            0);
  pulled->m_dwReadyTime = 0;
}

TEST_F(AIFormation, ThePlayerOfSlotTwelveOrdersAMemberBeforeItsReadyTime) {
  CFormationTestTime time(50000);
  UsePlayer(kAIOrderAllSlot);
  CAIP_Formation* formation = nullptr;
  CAIP_Army* army = Row("Twelve", 3, 10, 10, &formation);
  army->FirstMember()->m_dwReadyTime = 90000;
  formation->SetTargetPos(Cell(14, 14));
  // The first member's time lies 40000 milliseconds ahead and would leave two for another player.
  EXPECT_EQ(formation->IssueOrders(), 3u);
}

TEST_F(AIFormation, TheArmysCloseTargetIsTheGroupsTargetWhileTheArmyClosesInOnIt) {
  CAIP_Formation* formation = nullptr;
  CAIP_Army* army = Row("Attack", 2, 10, 10, &formation);
  // The enemy stands at x = 20 and the formation's target is x = 19, so the two can be told apart
  // in the order.
  SAIEntity* foe = Unit(TT_SOLDIER, 20, 10, kArmyEnemySlot);
  army->m_hCloseTarget.SetFrom(foe);
  formation->SetTargetPos(Cell(19, 10));
  struct SCase {
    const char* what;
    BYTE close, closeTarget;
    bool atFoe;
  };
  // Both bytes are needed: one without the other leaves the order at the formation's position.
  const SCase cases[] = {
      {"not in close combat", 0, 1, false},
      {"in close combat, held back", 1, 0, false},
      {"closing in", 1, 1, true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    army->m_bClose = c.close;
    army->m_bCloseTarget = c.closeTarget;
    formation->InvalidateOrderCache();
    ASSERT_EQ(formation->IssueOrders(), 2u);
    const CAIOrder* order = LastGroupOrder();
    ASSERT_NE(order, nullptr);
    if (c.atFoe) {
      EXPECT_EQ(order->Target.kind, Complexid::KIND_ENTITY);
      EXPECT_EQ(order->Target.GetEntity(), foe->pEntity);
    } else {
      EXPECT_EQ(order->Target.kind, Complexid::KIND_MAPPOS);
      EXPECT_EQ(order->Target.mpPos.sp.x, 19);
    }
    // The formation keeps its own target for its order cache.
    EXPECT_EQ(formation->GetTarget().kind, Complexid::KIND_MAPPOS);
  }
  // A dead close target is no target.
  foe->pEntity->DeadTime = 1;
  // Both bytes are still 1 from the last case, so the death alone turns the order back to the
  // position.
  formation->InvalidateOrderCache();
  ASSERT_EQ(formation->IssueOrders(), 2u);
  EXPECT_EQ(LastGroupOrder()->Target.kind, Complexid::KIND_MAPPOS);
  foe->pEntity->DeadTime = 0;
  army->m_bClose = 0;
  army->m_bCloseTarget = 0;
}

TEST_F(AIFormation, TheCentreIsTheMembersMeanCellAndTheLeadPositionTheFirstMembers) {
  CAIP_Formation* formation = nullptr;
  CAIP_Army* army = Row("Centre", 3, 10, 10, &formation);
  army->FirstMember()->GetEntity()->mpPos.sp.y = 13;
  const CellPos centre = formation->GetCentre();
  EXPECT_EQ(centre.x, 12);  // (10 + 12 + 14) / 3
  EXPECT_EQ(centre.y, 11);  // (13 + 10 + 10) / 3
  MapPos lead;
  formation->GetLeadMapPos(&lead);
  EXPECT_EQ(lead.sp.y, 13);
  // The second member lies two cells from the first (x) and three (y).
  CAIE_Army* second = CAIP_Army::MemberOf(army->GetElements().head->next);
  // The distance runs from the first member, moved to (10, 13), to the second at (12, 10), and not
  // from the centre (12, 11).
  EXPECT_FLOAT_EQ(formation->GetDistanceFromFirst(second),
                  CellDistanceRaw(CellPos{10, 13, 0}, CellPos{12, 10, 0}));
  CAIP_Formation* empty = army->NewFormation();
  // The variable still holds the first formation's lead cell with x = 10, so the 0 below shows
  // that an empty formation overwrites it.
  empty->GetLeadMapPos(&lead);
  EXPECT_EQ(lead.sp.x, 0);
  EXPECT_EQ(empty->GetFirstMember(), nullptr);
}

}  // namespace
