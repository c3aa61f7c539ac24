// The neutral monsters' camps: how the clustering splits the monsters, how
// a group finds its target and for how long it keeps it, which monsters
// walk home, the attack radius, and the group's saved record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/army/AINeutralMonsters.h"
#include "ai/army/tests/AIArmyTestSupport.h"
#include "ai/objects/AISave.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/VirtualClassType.h"
#include "world/shapes/EntityDistance.h"
#include "world/entities/EntityRefs.h"

namespace {

// Fixture for the camp tests. Soldiers carry the 1.0 shell as weapon 0 and the 40.0 shell as
// weapon 1, so a test chooses an attacker's reach by index. The clock starts at 20000 ms, from
// which the expected times below are counted.
class AINeutralMonsters : public AIArmy {
 protected:
  void SetUp() override {
    AIArmy::SetUp();
    m_pNear = game.Shell(910001, 1.0f);
    m_pFar = game.Shell(910002, 40.0f);
    game.Arm(TT_SOLDIER, {m_pNear, m_pFar});
    SetTime(20000);
  }
  void TearDown() override {
    // The check is set through a free function and is not part of the fixture, so it is cleared
    // here, where a test that stopped at a failed assertion passes as well.
    AISetMovingUnderOrderCheck(nullptr);
    AIArmy::TearDown();
  }
  // Moves the server's game time and the player's clock together; with only one of them moved,
  // code that reads the other would still see the old time.
  void SetTime(DWORD ms) {
    game.w.Server()->m_iGameTime = static_cast<LONG>(ms);
    Player().m_dwClock = ms;
  }
  // Makes a group of the units in the order given. The place and facing each unit has at this call
  // become its home, so a test that wants a strayed monster moves it afterwards. The caller
  // deletes the group, unless the group has deleted itself.
  CAITactics_NeutralMonsterGroup* Group(std::initializer_list<SAIEntity*> units) {
    std::vector<CAIE*> cluster;
    for (SAIEntity* record : units) cluster.push_back(AIMoverOf(record));
    return AINew<CAITactics_NeutralMonsterGroup>(&Player(), &Player(), cluster);
  }
  // The attacker aims at the monster with its weapon of that index.
  static void Aim(SAIEntity* attacker, SAIEntity* monster, BYTE weapon) {
    CAttackPart* part = CAAttack::GetAttackPart(attacker->pEntity);
    part->m_pCurrentWeapon = part->m_apWeapons[weapon];
    // The entry in ListB is what makes the monster report this attacker to FindTarget and
    // GetAttackRadius; clearing the list takes the report back.
    monster->pEntity->ListB.AddEntity(attacker->pEntity);
  }
  static void MoveTo(SAIEntity* record, SHORT x, SHORT y) {
    record->pEntity->mpPos.sp.x = x;
    record->pEntity->mpPos.sp.y = y;
    // The float position must follow the cell that was just written, or the unit would stand at
    // two different places depending on which one a distance is taken from.
    record->pEntity->mpPos.FloatFromCell();
  }
  // The group orders raised so far.
  std::vector<const CAIOrder*> GroupOrders() const {
    std::vector<const CAIOrder*> orders;
    // Orders of earlier thinks stay in this pool, so the tests note the number before a think and
    // look only at what was added behind it.
    const CAIOrderPool& events = m_pPlayer->GetEvents();
    for (size_t i = 0; i < events.GetCount(); ++i)
      if (events.GetAt(i)->ucKind == eAIOrderFormation) orders.push_back(events.GetAt(i));
    return orders;
  }
  std::vector<BYTE> Save(CAITactics_NeutralMonsterGroup& group) {
    CXxxDArrayBase array;
    {
      // The stream lives in a scope of its own, so the bytes are copied out of the array only
      // after the stream is closed.
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      AISetStreamPlayer(&stream, &Player());
      // Save and Load both reset the check words, so that writing and reading start from the same
      // state.
      AIResetCheckWords(stream);
      group.Serialize(stream);
      AISetStreamPlayer(nullptr, nullptr);
    }
    return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
  }
  // Reads a group back from its bytes. On success it returns the group with code 0; on a refused
  // record it returns null with the code of the exception. Exceptions of other types pass through
  // and fail the test.
  CAITactics_NeutralMonsterGroup* Load(std::vector<BYTE> bytes, DWORD* code) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    AISetStreamPlayer(&stream, &Player());
    AIResetCheckWords(stream);
    Player().m_pCurrentArchive = &stream;
    CAITactics_NeutralMonsterGroup* read = nullptr;
    *code = 0;
    try {
      read = CVirtualClassType::LoadObjectAs<CAITactics_NeutralMonsterGroup>(stream);
    } catch (CXxxCException& e) {
      *code = e.GetCode();
    }
    // Reached after a success and after a caught exception alike: the stream is local, so neither
    // the player nor the stream registration may go on pointing at it after the return.
    Player().m_pCurrentArchive = nullptr;
    AISetStreamPlayer(nullptr, nullptr);
    return read;
  }

  WeaponShell* m_pNear = nullptr;
  WeaponShell* m_pFar = nullptr;
};

TEST_F(AINeutralMonsters, NeighboursAreLookedForAmongLaterUnitsOnly) {
  SAIEntity* a = Unit(TT_SOLDIER, 10, 10);
  SAIEntity* b = Unit(TT_SOLDIER, 30, 10);
  SAIEntity* c = Unit(TT_SOLDIER, 20, 10);
  const float ac = AIMoverOf(a)->xmGetDistFromAnother(*AIMoverOf(c));
  const float bc = AIMoverOf(b)->xmGetDistFromAnother(*AIMoverOf(c));
  const float ab = AIMoverOf(a)->xmGetDistFromAnother(*AIMoverOf(b));
  // C stands at 20, halfway between A at 10 and B at 30, so both its distances are shorter than
  // A-B. The mean of the two lengths joins C to either of them, but not A to B.
  const float radius = (std::max(ac, bc) + ab) * 0.5f;
  ASSERT_LT(std::max(ac, bc), radius);
  ASSERT_GT(ab, radius);
  CAIP_NeutralClusters clusters(&Player());
  for (SAIEntity* record : {a, b, c}) clusters.AddUnit(AIMoverOf(record));
  // A null unit is passed over: the node count below stays at three.
  clusters.AddUnit(nullptr);
  clusters.Cluster(radius);
  ASSERT_EQ(clusters.GetNodes().size(), 3u);
  // A is first and takes C. C then looks only behind itself, where nothing is left, so it does not
  // reach the earlier B. When B's turn comes C is already taken, and B stays alone.
  const std::vector<std::vector<CAIE*>> expected = {{AIMoverOf(a), AIMoverOf(c)}, {AIMoverOf(b)}};
  EXPECT_EQ(clusters.GetClusters(), expected);
  // A chain through a later node is followed depth first: with B first,
  // B-C and C-A make one cluster {B, C, A}.
  CAIP_NeutralClusters chained(&Player());
  for (SAIEntity* record : {b, c, a}) chained.AddUnit(AIMoverOf(record));
  chained.Cluster(radius);
  const std::vector<std::vector<CAIE*>> one = {{AIMoverOf(b), AIMoverOf(c), AIMoverOf(a)}};
  EXPECT_EQ(chained.GetClusters(), one);
}

TEST_F(AINeutralMonsters, TheGroupingMakesOneGroupPerCampAndSetsTheGuardDistance) {
  SAIEntity* a = Unit(TT_SOLDIER, 10, 10);
  SAIEntity* b = Unit(TT_SOLDIER, 12, 10);
  SAIEntity* far = Unit(TT_SOLDIER, 50, 50);
  // Another player's unit stays out.
  SAIEntity* foe = Unit(TT_SOLDIER, 11, 11, kArmyEnemySlot);
  // One more than the distance from A to B, so these two share a camp, while the unit at (50, 50)
  // is beyond it.
  const float radius = AIMoverOf(a)->xmGetDistFromAnother(*AIMoverOf(b)) + 1.0f;
  ASSERT_LT(radius, AIMoverOf(a)->xmGetDistFromAnother(*AIMoverOf(far)));
  EXPECT_EQ(AIGroupNeutralMonsters(&Player(), radius), 2u);
  std::vector<CAITactics_NeutralMonsterGroup*> groups;
  // The new groups are found among the player's think nodes. The checks below rely on their order
  // there: the camp of A first, then the distant unit.
  for (_VElement* e = Player().GetThinkNodes()->head; e != nullptr; e = e->next)
    if (auto* group = dynamic_cast<CAITactics_NeutralMonsterGroup*>(e)) groups.push_back(group);
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_EQ(groups[0]->GetNodeCount(), 2u);
  EXPECT_EQ(groups[0]->FirstNode()->m_hUnit.Resolve(), a);
  EXPECT_EQ(groups[1]->GetNodeCount(), 1u);
  EXPECT_EQ(groups[1]->FirstNode()->m_hUnit.Resolve(), far);
  EXPECT_EQ(groups[0]->m_Timer.m_dwInterval, 500u);
  // The reach of 5 is given to the grouped monsters, the single one included; the foe between A
  // and B keeps its own.
  for (SAIEntity* record : {a, b, far}) EXPECT_EQ(CAAttack::GetAttackPart(record->pEntity)->m_fTargetingReach, 5.0f);
  EXPECT_NE(CAAttack::GetAttackPart(foe->pEntity)->m_fTargetingReach, 5.0f);
  // The military's look-up takes a group's living units.
  CAIEntityIdHeap heap(&Player());
  groups[0]->AddGroupUnits(heap);
  EXPECT_EQ(heap.GetCount(), 2u);
  // Deleted from the collected vector and not during the walk above, because a deleted node's next
  // pointer can no longer be followed.
  for (CAITactics_NeutralMonsterGroup* group : groups) group->Delete();
}

TEST_F(AINeutralMonsters, AnAttackerOutOfItsHalfRangeIsNoTargetAndATargetIsKeptFor5000ms) {
  SAIEntity* monster = Unit(TT_SOLDIER, 10, 10);
  SAIEntity* distant = Unit(TT_SOLDIER, 30, 10, kArmyEnemySlot);
  CAITactics_NeutralMonsterGroup* group = Group({monster});
  const float gap = EntityOutlineDistanceHalf(distant->pEntity, monster->pEntity, true);
  // The gap has to lie between the two half ranges. Otherwise changing the weapon would not change
  // whether the attacker counts as a target, and the two cases below would prove nothing.
  ASSERT_GT(gap, CAAttack::GetAttackPart(distant->pEntity)->m_apWeapons[0]->GetHalfRange());
  ASSERT_LE(gap, CAAttack::GetAttackPart(distant->pEntity)->m_apWeapons[1]->GetHalfRange());
  // The short weapon does not reach the monster: not the target.
  Aim(distant, monster, 0);
  EXPECT_EQ(group->FindTarget(), nullptr);
  // The long one does.
  Aim(distant, monster, 1);
  EXPECT_EQ(group->FindTarget(), distant->pEntity);
  // The time of the last report is noted with the target; the 5000 ms are counted from it.
  EXPECT_EQ(group->m_dwTargetTime, 20000u);
  // No monster reports it any more: kept up to 4999 ms, gone at 5000.
  monster->pEntity->ListB.Clear();
  SetTime(24999);
  // Returning a kept target does not renew its time. If this call at 24999 did, the target would
  // still be there at 25000.
  EXPECT_EQ(group->FindTarget(), distant->pEntity);
  SetTime(25000);
  EXPECT_EQ(group->FindTarget(), nullptr);
  // A monster's own attack target comes first.
  Engage(monster, distant);
  // ListB is empty here, so the target can come only from the monster's own attack. It is noted
  // with the present time, which starts a new period at 25000.
  EXPECT_EQ(group->FindTarget(), distant->pEntity);
  EXPECT_EQ(group->m_dwTargetTime, 25000u);
  Disengage(monster);
  group->Delete();
}

TEST_F(AINeutralMonsters, TheAttackRadiusIsAtLeast16AndItsCacheShrinksOnlyAfter5000ms) {
  SAIEntity* monster = Unit(TT_SOLDIER, 10, 10);
  SAIEntity* attacker = Unit(TT_SOLDIER, 14, 10, kArmyEnemySlot);
  CAITactics_NeutralMonsterGroup* group = Group({monster});
  // Without an attacker the lower limit of 16 is the result.
  EXPECT_FLOAT_EQ(group->GetAttackRadius(), 16.0f);
  Aim(attacker, monster, 1);
  const float half = CAAttack::GetAttackPart(attacker->pEntity)->m_apWeapons[1]->GetHalfRange();
  // The radius is the attacker's half range plus 4, so only a half range above 12 gets past the
  // limit of 16. At exactly 12 the sum would be 16 and the attacker could not be told from the
  // limit.
  ASSERT_GT(half, 12.0f);
  // A larger radius replaces the cached 16 at once, with the clock still at 20000; only shrinking
  // has to wait.
  EXPECT_FLOAT_EQ(group->GetAttackRadius(), half + 4.0f);
  monster->pEntity->ListB.Clear();
  SetTime(24999);
  // Read 4999 ms after the larger value was stored, the cache still holds although the attacker is
  // gone, and reading it does not extend its time.
  EXPECT_FLOAT_EQ(group->GetAttackRadius(), half + 4.0f);
  SetTime(25000);
  EXPECT_FLOAT_EQ(group->GetAttackRadius(), 16.0f);
  group->Delete();
}

TEST_F(AINeutralMonsters, AnIdleMonsterFarFromHomeWalksBackAndOneMovingUnderAnOrderIsLeftAlone) {
  // Distances count half a cell's width: 4 cells are 2 from home and bring an order, 3 cells are
  // 1.5 and bring none. The limit therefore lies above 1.5 and no higher than 2.
  const struct {
    const char* what;
    SHORT cells;
    bool moving;
    bool ordered;
  } cases[] = {
      {"two from home", 4, false, true},
      {"one and a half", 3, false, false},
      {"two, moving under an order", 4, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SAIEntity* monster = Unit(TT_SOLDIER, 10, 10);
    // The facing is set before the group is made, since it is recorded with the home and comes
    // back as the facing of the order.
    monster->pEntity->Dir = 90.0f;
    CAITactics_NeutralMonsterGroup* group = Group({monster});
    MoveTo(monster, static_cast<SHORT>(10 + c.cells), 10);
    // The plus sign turns the lambda into a plain function pointer, which gives both branches of
    // the conditional a common type.
    AISetMovingUnderOrderCheck(c.moving ? +[](const SEntity*) { return true; } : nullptr);
    // The pool still holds the orders of the cases before, so the check is on the increase and not
    // on the total.
    const std::size_t before = GroupOrders().size();
    group->Think();
    const std::vector<const CAIOrder*> orders = GroupOrders();
    ASSERT_EQ(orders.size() - before, c.ordered ? 1u : 0u);
    if (c.ordered) {
      const CAIOrder* order = orders.back();
      ASSERT_EQ(order->Units.GetCount(), 1);
      EXPECT_EQ(order->Units[0], NEntityRefs::ToRef(monster->pEntity->Id));
      MapPos home;
      ASSERT_TRUE(order->Target.GetMapPos(&home));
      EXPECT_EQ(home.sp.x, 10);
      EXPECT_EQ(home.sp.y, 10);
      EXPECT_EQ(order->fFacing, 90.0f);
    }
    group->Delete();
  }
}

TEST_F(AINeutralMonsters, MonstersWithinTheAttackRadiusAttackTogetherAndOnesDrawnFarAwayGoBack) {
  SAIEntity* a = Unit(TT_SOLDIER, 10, 10);
  SAIEntity* b = Unit(TT_SOLDIER, 12, 10);
  SAIEntity* strayed = Unit(TT_SOLDIER, 14, 10);
  SAIEntity* lost = Unit(TT_SOLDIER, 16, 10);
  SAIEntity* foe = Unit(TT_SOLDIER, 16, 12, kArmyEnemySlot);
  CAITactics_NeutralMonsterGroup* group = Group({a, b, strayed, lost});
  // Strayed: 4 from home (half distance), still within the attack radius
  // (16) of the camp: it joins. Lost: beyond it: it goes home. A, which
  // fights the foe of its own accord, gives the target and is left to its
  // fight.
  MoveTo(strayed, 22, 10);
  // Along one axis alone this is 50 cells from A, or 25 in half distance, which is already more
  // than the attack radius of 16.
  MoveTo(lost, 60, 60);
  Engage(a, foe);
  const std::size_t before = GroupOrders().size();
  group->Think();
  // The foe is known only as A's own target and is in no monster's ListB, so its weapon does not
  // widen the radius.
  EXPECT_FLOAT_EQ(group->m_fAttackRadius, 16.0f);
  const std::vector<const CAIOrder*> orders = GroupOrders();
  ASSERT_EQ(orders.size(), before + 2);
  // Within one think the way home is ordered before the attack, which is why the two orders are
  // read by fixed positions.
  const CAIOrder* home = orders[before];
  ASSERT_EQ(home->Units.GetCount(), 1);
  EXPECT_EQ(home->Units[0], NEntityRefs::ToRef(lost->pEntity->Id));
  const CAIOrder* attack = orders[before + 1];
  // Units stand in the order of the group's nodes: A is left out because it is fighting, and B
  // comes before the strayed monster.
  ASSERT_EQ(attack->Units.GetCount(), 2);
  EXPECT_EQ(attack->Units[0], NEntityRefs::ToRef(b->pEntity->Id));
  EXPECT_EQ(attack->Units[1], NEntityRefs::ToRef(strayed->pEntity->Id));
  MapPos at;
  ASSERT_TRUE(attack->Target.GetMapPos(&at));
  EXPECT_EQ(at.sp.x, foe->pEntity->mpPos.sp.x);
  EXPECT_EQ(at.sp.y, foe->pEntity->mpPos.sp.y);
  // The order to go home carries a facing, the attack order carries none.
  EXPECT_EQ(attack->fFacing, kAINoFacing);
  // B engaged too: only the strayed monster is sent.
  Engage(b, foe);
  group->Think();
  const std::vector<const CAIOrder*> next = GroupOrders();
  // The count is only a lower bound, since the lost monster may be sent home again in this think.
  // The attack comes last, so it is the order looked at.
  ASSERT_GE(next.size(), before + 3);
  EXPECT_EQ(next.back()->Units.GetCount(), 1);
  Disengage(a);
  Disengage(b);
  group->Delete();
}

TEST_F(AINeutralMonsters, AGroupWhoseMonstersAllDiedDeletesItself) {
  SAIEntity* a = Unit(TT_SOLDIER, 10, 10);
  SAIEntity* b = Unit(TT_SOLDIER, 12, 10);
  CAITactics_NeutralMonsterGroup* group = Group({a, b});
  // The handle is taken while the group exists. After the last think the pointer must not be used,
  // and only the handle can tell that the object is gone.
  const CXxxObjectHandle handle = group->GetHandle();
  a->pEntity->DeadTime = 1;
  // One dead monster costs the group one node. The group lives on as long as a living monster is
  // left.
  group->Think();
  ASSERT_EQ(AIObjectOf(handle), group);
  EXPECT_EQ(group->GetNodeCount(), 1u);
  b->pEntity->DeadTime = 1;
  group->Think();
  EXPECT_EQ(AIObjectOf(handle), nullptr);
  EXPECT_EQ(Player().FindThinkNode(kAINeutralGroupClass), nullptr);
  // The group has deleted itself, so there is no Delete here. The units are set back to living
  // before the fixture takes the world down.
  a->pEntity->DeadTime = 0;
  b->pEntity->DeadTime = 0;
}

// The record behind the tactic part, by hand: the node chain (its class
// id, the count, each node with its class id, the 8-byte id, the 28-byte
// home and the facing), the radius and its time, the target and its time.
TEST_F(AINeutralMonsters, TheSavedRecordMatchesTheLayoutAndALoadedGroupKeepsItsTarget) {
  SAIEntity* monster = Unit(TT_SOLDIER, 10, 12);
  SAIEntity* foe = Unit(TT_SOLDIER, 14, 12, kArmyEnemySlot);
  monster->pEntity->Dir = 45.0f;
  CAITactics_NeutralMonsterGroup* group = Group({monster});
  Aim(foe, monster, 1);
  // Besides the check, this call and the next fill the target, the radius and both times, so that
  // the record holds real values and the time 20000 twice.
  ASSERT_EQ(group->FindTarget(), foe->pEntity);
  (void)group->GetAttackRadius();
  // From here on the target can be known only through the group's own fields, which is what the
  // loaded group has to show.
  monster->pEntity->ListB.Clear();
  const std::vector<BYTE> bytes = Save(*group);
  CArmyBytes tail;
  // The chain's class id is looked up by name, since it is an index in the class table.
  tail.U32(XxxFindVirtualClassType("CAIChain")->GetIndex());
  tail.U32(1);
  tail.U32(86);
  tail.Id(monster->pEntity->Id);
  const MapPos& home = monster->pEntity->mpPos;
  // The home's 28 bytes are 8 for the map's id, 8 for the four words x, y, level and a zero, and
  // 12 for the three floats.
  tail.Id(home.eidMap);
  tail.U16(10);
  tail.U16(12);
  tail.U16(static_cast<WORD>(home.sp.level));
  tail.U16(0);
  tail.F32(home.fp.x);
  tail.F32(home.fp.y);
  tail.F32(home.fp.z);
  tail.F32(45.0f);
  tail.F32(group->m_fAttackRadius);
  tail.U32(20000);
  tail.Id(foe->pEntity->Id);
  tail.U32(20000);
  // Only the end of the record is compared, as the tactic part in front has a layout of its own.
  // The check on the size keeps the subtraction below inside the vector.
  ASSERT_GT(bytes.size(), tail.Size());
  const std::vector<BYTE> end(bytes.end() - static_cast<std::ptrdiff_t>(tail.Size()), bytes.end());
  EXPECT_EQ(end, tail.m_Bytes);
  // Save, load, save: the same bytes; the loaded group keeps its target
  // for the rest of the 5000 ms though no monster reports it.
  group->Delete();
  DWORD code = 0;
  CAITactics_NeutralMonsterGroup* read = Load(bytes, &code);
  ASSERT_NE(read, nullptr) << std::hex << code;
  EXPECT_EQ(Save(*read), bytes);
  SetTime(24000);
  EXPECT_EQ(read->FindTarget(), foe->pEntity);
  read->Delete();
}

TEST_F(AINeutralMonsters, BadRecordsAreRefusedWithTheirCodes) {
  SAIEntity* monster = Unit(TT_SOLDIER, 10, 12);
  CAITactics_NeutralMonsterGroup* group = Group({monster});
  const std::vector<BYTE> bytes = Save(*group);
  group->Delete();
  // The count's place: behind the tactic part and the chain's class id.
  const std::size_t tailBytes = 8 + 44 + 4 + 4 + 8 + 4;
  // The 72 bytes are the chain's class id and count (8), one node (44: class id 4, unit id 8, home
  // 28, facing 4), the radius and its time (8), the target's id (8) and its time (4). Stepping
  // over the class id gives the count's place.
  const std::size_t countAt = bytes.size() - tailBytes + 4;
  DWORD code = 0;
  // The code shows where reading stopped: 2 and 4096 are accepted as counts and then run out of
  // bytes, while 4097 is refused for the count itself.
  struct {
    const char* what;
    DWORD count;
    DWORD expected;
  } cases[] = {
      {"one node more than the bytes hold", 2, XXX_E_STREAMREAD},
      {"a count at the limit, past the bytes", 4096, XXX_E_STREAMREAD},
      {"a count past the limit", 4097, XXX_E_BADFORMAT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case changes a fresh copy, so no damage carries over to the next one.
    std::vector<BYTE> bad = bytes;
    std::memcpy(bad.data() + countAt, &c.count, 4);
    EXPECT_EQ(Load(bad, &code), nullptr);
    EXPECT_EQ(code, c.expected);
  }
  // Cut short in the last field.
  EXPECT_EQ(Load(std::vector<BYTE>(bytes.begin(), bytes.end() - 2), &code), nullptr);
  EXPECT_EQ(code, XXX_E_STREAMREAD);
  // A monster that is gone loads as a dead handle and is purged.
  monster->pEntity->DeadTime = 1;
  CAITactics_NeutralMonsterGroup* read = Load(bytes, &code);
  ASSERT_NE(read, nullptr) << std::hex << code;
  // Loading keeps the node even though its monster is dead; it is the listing of units below that
  // finds nothing behind it.
  EXPECT_EQ(read->GetNodeCount(), 1u);
  std::vector<SAIEntity*> units;
  read->ListUnits(units);
  EXPECT_TRUE(units.empty());
  monster->pEntity->DeadTime = 0;
  read->Delete();
}

// The neutral monsters' player groups its monsters at its first think, and
// at no later one.
TEST_F(AINeutralMonsters, TheNeutralPlayersFirstThinkGroupsItsMonstersOnce) {
  SEntity* a = game.Place(TT_SOLDIER, 10, 10, kAINeutralMonsterSlot);
  SEntity* b = game.Place(TT_SOLDIER, 50, 50, kAINeutralMonsterSlot);
  // Whether this slot can hold a unit depends on the test world, so a missing unit skips the test
  // and does not fail it.
  if (a == nullptr || b == nullptr) GTEST_SKIP() << "the test world places no unit of slot 13";
  CAIPlayer neutral(kAINeutralMonsterSlot, nullptr, nullptr);
  neutral.m_dwClock = 20000;
  // This player is made by hand, so its records have to be bound and given their elements before
  // the first think can find monsters to group.
  for (SEntity* entity : {a, b}) {
    SAIEntity* record = neutral.GetEntityRecord(entity);
    record->Bind(&neutral, entity);
    record->SetUpElements();
  }
  auto groups = [&neutral] {
    DWORD count = 0;
    for (_VElement* e = neutral.GetThinkNodes()->head; e != nullptr; e = e->next)
      count += dynamic_cast<CAITactics_NeutralMonsterGroup*>(e) != nullptr ? 1 : 0;
    return count;
  };
  ASSERT_EQ(neutral.m_bFirstThink, 1);
  neutral.PreThink();
  // The two monsters are 40 cells apart on both axes and make two camps. Grouping again in the
  // second think would raise the number, so the same 2 afterwards shows that it ran once.
  EXPECT_EQ(groups(), 2u);
  neutral.PreThink();
  EXPECT_EQ(groups(), 2u);
  // The entities belong to the test world and outlive this local player, so their records are
  // unbound before it goes out of scope.
  for (SEntity* entity : {a, b}) neutral.GetEntityRecord(entity)->Unbind();
}

}  // namespace
