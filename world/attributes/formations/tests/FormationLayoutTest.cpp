/*
 * Checks how a formation lays its members out: column count, priority buckets, rows and slots, the
 * pairing of members with positions, and the fallback when no layout is found. Tests add units to
 * the fixture's group and give an order, which solves the layout at once, then read rows, slots
 * and member records from the ground chain. A few tests call a single stage directly, such as
 * OrderRows, PickCentreSlot or MatchBlock, with hand-set input. The callback services.stand
 * decides which positions a unit may take, so it has to be set before the order that should see
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "world/attributes/movement/SquareBase.h"
#include "world/attributes/formations/tests/FormationTestSupport.h"
#include "world/entities/Entity.h"

namespace {

using FormationLayoutTest = FormationFixture;

// Positions come out of float spacing and direction arithmetic, so 30 + 1.8 need not compare equal
// to 31.8; a hundredth is far below the spacing of 1.8 between neighbours.
bool FormationNear(float a, float b) { return std::fabs(a - b) < 0.01f; }

// From four members up, the table follows the square root rounded up: 10 has root 3.16 and gives
// 4, 150 has root 12.25 and gives 13. One and three members both get 3 columns, so a small group
// stands in a single row.
TEST_F(FormationLayoutTest, ColumnsFollowTheMemberCount) {
  // Squares of odd numbers land on k + 0.4995112 and stay at k.
  const std::pair<LONG, LONG> cases[] = {{1, 3},  {3, 3},  {4, 2},   {5, 3},   {9, 3},  {10, 4},  {16, 4},
                                         {17, 5}, {25, 5}, {49, 7},  {73, 9},  {81, 9}, {121, 11}, {150, 13}};
  for (const auto& [members, columns] : cases) EXPECT_EQ(EntFormChain::ColumnsFor(members), columns) << members;
}

// The bucket is the priority divided by ten, rounded down: 19 gives 1 and 20 gives 2. The pairs
// sit on both sides of a boundary, and 255 is the largest value a BYTE key can hold.
TEST_F(FormationLayoutTest, PrioritiesOfOneTenShareABucket) {
  const std::pair<BYTE, LONG> cases[] = {{0, 0}, {9, 0}, {10, 1}, {14, 1}, {19, 1}, {20, 2}, {21, 2}, {255, 25}};
  for (const auto& [key, bucket] : cases) EXPECT_EQ(EntFormChain::Bucket(key), bucket) << int(key);
}

// The two types are added alternately, so a result that merely followed the order of adding would
// fail. Groups must come out by ascending key, 5 before 20, whatever unit was added first.
TEST_F(FormationLayoutTest, GroupsAreSortedByPriorityAndTheLargestLastMemberRepresents) {
  w->World().Type(TT_ARCHER).SquareBaseShell->fGroundRadius = 0.5f;
  SEntity* s1 = Unit(TT_SOLDIER, 10, 10, 20);
  SEntity* a1 = Unit(TT_ARCHER, 12, 10, 5);
  SEntity* s2 = Unit(TT_SOLDIER, 14, 10, 20);
  SEntity* a2 = Unit(TT_ARCHER, 16, 10, 5);
  EntFormChain& chain = Group().GetGround();
  for (SEntity* e : {s1, a1, s2, a2}) Group().AddMember(e);
  // The archer's priority was last set to 5, the soldier's to 20.
  chain.BuildGroups();
  // Stops the test here if the count is wrong, since the next lines follow the head and its next
  // pointer without a null check.
  ASSERT_EQ(chain.GetGroups().GetCount(), 2);
  const auto* first = static_cast<const CFormationGroupNode*>(chain.GetGroups().GetHead());
  const auto* second = static_cast<const CFormationGroupNode*>(first->next);
  EXPECT_EQ(first->key, 5);
  EXPECT_EQ(first->count, 2);
  // Both archers have the same type and so the same size; on this tie the one added later, a2,
  // represents the group. The same holds for s2 over s1.
  EXPECT_EQ(first->representative, a2);
  EXPECT_EQ(second->key, 20);
  EXPECT_EQ(second->representative, s2);
  // Sorting brings equal units together in group order and keeps the order of adding within a
  // type, so a1 stays before a2.
  chain.SortBySameUnit();
  const SEntity* expected[] = {a1, a2, s1, s2};
  int i = 0;
  for (CEntityListNode* node = chain.GetUnits().GetHead(); node != nullptr; node = CEntityList::NextOf(node), ++i)
    EXPECT_EQ(node->m_Id.Resolve(), expected[i]);
  EXPECT_EQ(i, 4);
}

// The units are added as right, left, middle, while they stand at x 14, 10 and 12. Goals must
// follow where they stand and not the list, or their paths would cross.
TEST_F(FormationLayoutTest, ThreeMembersStandInOneRowAndKeepTheirOrder) {
  SEntity* left = Unit(TT_SOLDIER, 10, 10, 10);
  SEntity* right = Unit(TT_SOLDIER, 14, 10, 10);
  SEntity* middle = Unit(TT_SOLDIER, 12, 10, 10);
  for (SEntity* e : {right, left, middle}) Group().AddMember(e);
  const float north = 0.0f;
  Order(30, 30, 1, &north);
  EntFormChain& chain = Group().GetGround();
  // A solve that works sets m_ucOk and leaves m_ucFailed at 0; the two flags are separate fields,
  // so both are checked.
  EXPECT_EQ(chain.m_ucOk, 1);
  EXPECT_EQ(chain.m_ucFailed, 0);
  EXPECT_FLOAT_EQ(chain.m_fSpacing, 1.8f);
  ASSERT_EQ(chain.GetMemberCount(), 3);
  // Spacing 1.8 across the facing: x 28.2, 30 and 31.8 on the row y = 30.
  float xOf[3] = {};
  for (int i = 0; i < 3; ++i) {
    const SFormationMemberRecord& record = chain.GetRecord(i);
    EXPECT_FLOAT_EQ(record.target.fp.y, 30.0f);
    const SEntity* member = record.member.Resolve();
    // Sorts the goals by unit, 0 for left, 1 for middle and 2 for right, because the order of the
    // records is not what this test fixes.
    xOf[member == left ? 0 : member == middle ? 1 : 2] = record.target.fp.x;
  }
  EXPECT_TRUE(FormationNear(xOf[0], 28.2f)) << xOf[0];
  EXPECT_TRUE(FormationNear(xOf[1], 30.0f)) << xOf[1];
  EXPECT_TRUE(FormationNear(xOf[2], 31.8f)) << xOf[2];
  // The cell of a goal is its float position rounded down, so x 28.2 lies in cell 28. Both forms
  // of the position have to agree in a record.
  EXPECT_EQ(chain.GetRecord(0).target.sp.x, static_cast<SHORT>(std::floor(chain.GetRecord(0).target.fp.x)));
}

// The destination x of 12 is midway between the units at 10 and 14, so the group heads straight
// along +y and left and right stay plain x comparisons. No facing is given here, unlike in the
// test before.
TEST_F(FormationLayoutTest, TwoMembersSideBySideKeepTheirSidesWhicheverWayTheyAreListed) {
  for (bool leftFirst : {true, false}) {
    // Drops the group of the earlier round; the next Group() call then works on a new one, so its
    // members do not add up across rounds.
    group.reset();
    SEntity* left = Unit(TT_SOLDIER, 10, 20, 10);
    SEntity* right = Unit(TT_SOLDIER, 14, 20, 10);
    Group().AddMember(leftFirst ? left : right);
    Group().AddMember(leftFirst ? right : left);
    Order(12, 40);
    MapPos leftGoal;
    MapPos rightGoal;
    ASSERT_TRUE(Group().GetMemberGoal(left, &leftGoal));
    ASSERT_TRUE(Group().GetMemberGoal(right, &rightGoal));
    EXPECT_LT(leftGoal.fp.x, rightGoal.fp.x) << leftFirst;
  }
}

// With 10 and 21 the buckets are 1 and 2, so the second pair opens a new row: 2 and 2. With 10 and
// 14 both are bucket 1 and the four run on in row 0. The column count is 2 in both cases, so a row
// can end up with more valid slots than m_iColumns.
TEST_F(FormationLayoutTest, ABucketChangeStartsANewRowAndOneBucketRunsOn) {
  struct SCase {
    BYTE second;
    int row0;
    int row1;
  };
  for (const SCase& c : {SCase{21, 2, 2}, SCase{14, 4, 0}}) {
    group.reset();
    for (SHORT i = 0; i < 2; ++i) Group().AddMember(Unit(TT_SOLDIER, static_cast<SHORT>(10 + i), 10, 10));
    for (SHORT i = 0; i < 2; ++i) Group().AddMember(Unit(TT_ARCHER, static_cast<SHORT>(20 + i), 10, c.second));
    const float north = 0.0f;
    Order(30, 30, 1, &north);
    const EntFormChain& chain = Group().GetGround();
    EXPECT_EQ(chain.m_iColumns, 2);
    EXPECT_EQ(chain.m_ucOk, 1);
    EXPECT_EQ(ValidInRow(chain, 0), c.row0) << int(c.second);
    EXPECT_EQ(ValidInRow(chain, 1), c.row1) << int(c.second);
  }
}

TEST_F(FormationLayoutTest, ABucketChangeOnColumnZeroStartsTheNextGroupThere) {
  // Priorities 10 (two) and 14 (one) fill the first row of three; the run
  // then ends with the row, so the workers (21) start on column 0 of the
  // second row at once.
  SEntity* workers[2];
  for (SHORT i = 0; i < 2; ++i) Group().AddMember(Unit(TT_SOLDIER, static_cast<SHORT>(10 + i), 10, 10));
  Group().AddMember(Unit(TT_ARCHER, 14, 10, 14));
  for (SHORT i = 0; i < 2; ++i) {
    workers[i] = Unit(TT_WORKER, static_cast<SHORT>(20 + i), 10, 21);
    Group().AddMember(workers[i]);
  }
  const float north = 0.0f;
  Order(30, 30, 1, &north);
  const EntFormChain& chain = Group().GetGround();
  // Five members have a root of 2.24, which rounds up to 3 columns. That makes the first three
  // members end exactly at the row's edge, the case under test.
  EXPECT_EQ(chain.m_iColumns, 3);
  EXPECT_EQ(chain.m_ucOk, 1);
  EXPECT_EQ(ValidInRow(chain, 0), 3);
  EXPECT_EQ(ValidInRow(chain, 1), 2);
  // Slots 0 and 1 being valid shows that the bucket change did not skip a column or leave an empty
  // row after the full one.
  EXPECT_EQ(chain.GetRow(1).slots[0].valid, 1);
  EXPECT_EQ(chain.GetRow(1).slots[1].valid, 1);
  // The workers stand in that second row.
  for (SEntity* worker : workers) {
    MapPos goal;
    ASSERT_TRUE(Group().GetMemberGoal(worker, &goal));
    // Compared without tolerance: a member's goal has to be the very y of the slot's position, not
    // one computed a second time.
    EXPECT_EQ(goal.fp.y, chain.GetRow(1).slots[0].pos.fp.y);
  }
}

// 73 is picked because its root of 8.54 gives 9 columns, one more than the eight a row accepts.
// Nine rows of 8 hold 72 members, and the last one goes to the tenth row.
TEST_F(FormationLayoutTest, ARowTakesAtMostEightInTheFirstPass) {
  for (SHORT i = 0; i < 73; ++i)
    Group().AddMember(Unit(TT_SOLDIER, static_cast<SHORT>(2 + i % 40), static_cast<SHORT>(2 + i / 40), 10));
  const float north = 0.0f;
  Order(30, 40, 1, &north);
  const EntFormChain& chain = Group().GetGround();
  EXPECT_EQ(chain.m_iColumns, 9);
  EXPECT_EQ(chain.m_ucOk, 1);
  EXPECT_EQ(chain.GetMemberCount(), 73);
  for (int row = 0; row < 9; ++row) EXPECT_EQ(ValidInRow(chain, row), 8) << row;
  EXPECT_EQ(ValidInRow(chain, 9), 1);
}

// With 151 members the solve still succeeds, yet the record count stays at 150. The member added
// last is the one left out: FindMemberRecord gives a negative index for it and StartMemberMove
// returns false.
TEST_F(FormationLayoutTest, AtMost150MembersGetARecord) {
  for (int count : {150, 151}) {
    // Starts the round with 151 from an empty group; otherwise the 150 members of the first round
    // would still be in it.
    group.reset();
    std::vector<SEntity*> units;
    for (int i = 0; i < count; ++i) {
      units.push_back(Unit(TT_SOLDIER, static_cast<SHORT>(2 + i % 60), static_cast<SHORT>(2 + i / 60), 10));
      Group().AddMember(units.back());
    }
    const float north = 0.0f;
    Order(30, 40, 1, &north);
    const EntFormChain& chain = Group().GetGround();
    EXPECT_EQ(chain.m_ucOk, 1) << count;
    EXPECT_EQ(chain.GetMemberCount(), 150) << count;
    // The one past the limit has no record and is refused.
    EXPECT_EQ(chain.FindMemberRecord(units.back()) < 0, count == 151);
    EXPECT_EQ(Group().StartMemberMove(units.back()), count == 150);
  }
}

// Eight members get 3 columns, which would normally take three rows. With the rows behind closed
// to the others, the front row has to take all eight, well past the column count, and the solve
// still counts as a success.
TEST_F(FormationLayoutTest, TheSecondPassFillsWhatTheFirstLeftShort) {
  // Only the front row (y 31.8 facing north from y 30) is open to the
  // representative; the nearest member stands anywhere.
  SEntity* nearest = Unit(TT_SOLDIER, 30, 28, 10);
  Group().AddMember(nearest);
  for (SHORT i = 0; i < 7; ++i) Group().AddMember(Unit(TT_SOLDIER, static_cast<SHORT>(10 + i), 10, 10));
  // Captures the pointer by value, so the callback stays valid for as long as services keeps it.
  // It has to be in place before Order, which runs the solve.
  services.stand = [nearest](const SEntity* e, const MapPos& p) {
    return e == nearest || FormationNear(p.fp.y, 31.8f);
  };
  const float north = 0.0f;
  Order(30, 30, 1, &north);
  const EntFormChain& chain = Group().GetGround();
  EXPECT_EQ(chain.m_iColumns, 3);
  EXPECT_EQ(chain.m_ucOk, 1);
  EXPECT_EQ(chain.m_ucFailed, 0);
  EXPECT_EQ(Group().m_ucFacingValid, 1);
  EXPECT_EQ(ValidInRow(chain, 0), 8);
  for (int i = 0; i < chain.GetMemberCount(); ++i)
    EXPECT_TRUE(FormationNear(chain.GetRecord(i).target.fp.y, 31.8f));
}

// Rows are stored outwards from the centre: 0, then 1 in front, 2 behind, 3 further in front and
// so on. OrderRows turns this into front to back; for five used rows that is 3, 1, 0, 2, 4,
// followed by the even rows behind them. With one row nothing moves.
TEST_F(FormationLayoutTest, RowsAreOrderedFrontToBack) {
  EntFormChain& chain = Group().GetGround();
  // Tags each row with 100 plus its index, so a moved row can be recognised and told from a
  // cleared one, which reads 0.
  for (int r = 0; r < kFormationRowCount; ++r) chain.Row(r).anchor.sp.x = static_cast<SHORT>(100 + r);
  chain.OrderRows(1);
  for (int r = 0; r < kFormationRowCount; ++r) EXPECT_EQ(chain.GetRow(r).anchor.sp.x, 100 + r);
  chain.OrderRows(5);
  const int expected[] = {3, 1, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28};
  int r = 0;
  for (int old : expected) EXPECT_EQ(chain.GetRow(r++).anchor.sp.x, 100 + old) << r;
  // The seventeen rows kept come first; whatever follows them must be cleared and not hold a stale
  // copy of a moved row.
  for (; r < kFormationRowCount; ++r) EXPECT_EQ(chain.GetRow(r).anchor.sp.x, 0) << r;
}

// A slot's number is 4 minus its lateral offset. For slots 7 and 9 the numbers are 8 and 9, the
// sum 17 halves to 8, which is offset -4 and so slot 7 again. The result need not be a valid slot:
// with none valid it is 8.
TEST_F(FormationLayoutTest, TheCentreSlotIsTheMeanOfTheValidLateralNumbers) {
  // Storage order 0..9 has the lateral offsets 0, -1, +1, -2, +2, -3, +3,
  // -4, +4, -5; the numbers run from +4 (0) to -5 (9).
  struct SCase {
    std::set<int> valid;
    int centre;
  };
  const SCase cases[] = {
      {{}, 8},            // no valid slot: number 0, offset +4
      {{0}, 0},           // number 4
      {{0, 2, 4}, 2},     // numbers 4, 3, 2: 3, offset +1
      {{1, 3}, 1},        // numbers 5, 6: 5 (integer division), offset -1
      {{7, 9}, 7},        // numbers 8, 9: 8, offset -4
  };
  EntFormChain& chain = Group().GetGround();
  for (const SCase& c : cases) {
    // Writes the flag of every slot in the row, so nothing from the previous case remains.
    for (int j = 0; j < kFormationSlotsPerRow; ++j) chain.Row(0).slots[j].valid = c.valid.count(j) ? 1 : 0;
    EXPECT_EQ(chain.PickCentreSlot(), c.centre);
  }
}

// Without a facing there is no direction to spread along, so slots collapse onto their row's
// anchor and the four members share the destination as goal. The anchors are sampled at every
// seventh row.
TEST_F(FormationLayoutTest, WithoutFacingEverySlotIsTheAnchor) {
  for (SHORT i = 0; i < 4; ++i) Group().AddMember(Unit(TT_SOLDIER, static_cast<SHORT>(10 + 2 * i), 10, 10));
  const float none = kFormationNoFacing;
  Order(30, 30, 1, &none);
  const EntFormChain& chain = Group().GetGround();
  for (int r = 0; r < kFormationRowCount; r += 7)
    for (const SFormationSlot& slot : chain.GetRow(r).slots) {
      EXPECT_EQ(slot.pos.fp.x, chain.GetRow(r).anchor.fp.x);
      EXPECT_EQ(slot.pos.fp.y, chain.GetRow(r).anchor.fp.y);
    }
  ASSERT_EQ(chain.GetMemberCount(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(chain.GetRecord(i).target.fp.x, 30.0f);
    EXPECT_EQ(chain.GetRecord(i).target.fp.y, 30.0f);
  }
}

// When no position passes, the solve still leaves one record per member, in the order of adding,
// with the destination cell as goal. Callers can therefore start members after a failure too; the
// facing is marked invalid.
TEST_F(FormationLayoutTest, AFailedSolveSendsEveryoneToTheDestination) {
  SEntity* a = Unit(TT_SOLDIER, 10, 10, 10);
  SEntity* b = Unit(TT_SOLDIER, 12, 10, 10);
  Group().AddMember(a);
  Group().AddMember(b);
  services.stand = [](const SEntity*, const MapPos&) { return false; };
  Order(30, 31);
  const EntFormChain& chain = Group().GetGround();
  EXPECT_EQ(chain.m_ucFailed, 1);
  EXPECT_EQ(chain.m_ucOk, 0);
  EXPECT_EQ(Group().m_ucFacingValid, 0);
  ASSERT_EQ(chain.GetMemberCount(), 2);
  EXPECT_TRUE(chain.GetRecord(0).member.SameEntity(a->Id));
  EXPECT_TRUE(chain.GetRecord(1).member.SameEntity(b->Id));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(chain.GetRecord(i).target.sp.x, 30);
    EXPECT_EQ(chain.GetRecord(i).target.sp.y, 31);
  }
  // The next solve that works clears the failure.
  services.stand = nullptr;
  // The chain reference from above is still good here, because a new order reuses the same group
  // and its chain.
  Order(30, 31);
  EXPECT_EQ(chain.m_ucFailed, 0);
  EXPECT_EQ(chain.m_ucOk, 1);
}

// The third argument of Order is the layout flag. With 0 the positions are not tested at all,
// which standCalls shows, and the two priorities make no difference to the goals.
TEST_F(FormationLayoutTest, WithoutTheLayoutFlagEveryoneGoesToTheDestination) {
  Group().AddMember(Unit(TT_SOLDIER, 10, 10, 10));
  Group().AddMember(Unit(TT_ARCHER, 12, 10, 20));
  Order(30, 31, 0);
  const EntFormChain& chain = Group().GetGround();
  ASSERT_EQ(chain.GetMemberCount(), 2);
  EXPECT_EQ(services.standCalls, 0);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(chain.GetRecord(i).target.sp.y, 31);
}

TEST_F(FormationLayoutTest, ALeaderSpreadsTheMembersOverTheCellsAroundItsFootprint) {
  SEntity* leader = w->Spawn(TT_BUILDING, 30, 30);
  // The layout around a leader needs its footprint shape, so the test stops early if the building
  // has no square base part or no shape.
  ASSERT_NE(leader, nullptr);
  ASSERT_NE(g_pCASquareBase->GetSquareBasePart(leader), nullptr);
  ASSERT_NE(g_pCASquareBase->GetSquareBasePart(leader)->GetShape(), nullptr);
  SEntity* members[3];
  for (SHORT i = 0; i < 3; ++i) {
    members[i] = Unit(TT_SOLDIER, static_cast<SHORT>(10 + 2 * i), 10, 10);
    Group().AddMember(members[i]);
  }
  // The cells west of the leader are closed.
  services.stand = [](const SEntity*, const MapPos& p) { return p.sp.x >= 30; };
  FormationTarget target;
  Complexid onLeader;
  onLeader.AssignEntity(leader);
  target.SetTarget(&onLeader, 1, 0, nullptr);
  target.fStopDir = 0.0f;
  // Build is called directly, because the target here is an entity and the fixture's Order takes a
  // cell.
  EntFormChain& chain = Group().GetGround();
  ASSERT_TRUE(chain.Build(&target));
  EXPECT_EQ(chain.m_ucOk, 1);
  ASSERT_EQ(chain.GetMemberCount(), 3);
  for (int i = 0; i < 3; ++i) {
    const MapPos& p = chain.GetRecord(i).target;
    EXPECT_GE(p.sp.x, 30);
    EXPECT_LE(std::abs(p.sp.x - 30), 12);
    EXPECT_LE(std::abs(p.sp.y - 30), 12);
    // Compares each pair once, (1,0), (2,0) and (2,1), and asks for at least half the spacing, so
    // two members cannot share a cell.
    for (int j = 0; j < i; ++j) {
      const MapPos& q = chain.GetRecord(j).target;
      EXPECT_GE(std::hypot(p.fp.x - q.fp.x, p.fp.y - q.fp.y), chain.m_fSpacing * 0.5f);
    }
  }
  // No cell that passes: the solve fails.
  services.stand = [](const SEntity*, const MapPos&) { return false; };
  // Building again on the same chain replaces the three earlier goals; with a leader the fallback
  // goal is the leader's own position.
  chain.Build(&target);
  EXPECT_EQ(chain.m_ucFailed, 1);
  EXPECT_EQ(chain.GetMemberCount(), 3);
  EXPECT_TRUE(chain.GetRecord(0).target.Equals(leader->mpPos));
}

TEST_F(FormationLayoutTest, ALoneMemberPairsWithItsPositionAndCentredMembersTakeTheFixedDirection) {
  EntFormChain& chain = Group().GetGround();
  const EntityId map = w->World().MapEntity()->Id;
  auto at = [&](SHORT x, SHORT y) {
    MapPos p;
    // The cell has to be set first, as the float position is derived from it.
    p.FromCell(map, x, y);
    p.FloatFromCell();
    return p;
  };
  // One member: its radius is 0.
  SEntity* lone = Unit(TT_SOLDIER, 5, 5, 10);
  MapPos one[1] = {at(40, 41)};
  EntityId outMembers[2];
  MapPos outPositions[2];
  ASSERT_EQ(chain.MatchBlock(&lone, one, 1, outMembers, outPositions), 1);
  EXPECT_TRUE(outMembers[0].SameEntity(lone->Id));
  EXPECT_TRUE(outPositions[0].Equals(one[0]));

  // Members stacked across the line of the positions on the same centre:
  // the direction is +y, so the lanes run across x, east first (without a
  // direction every key would tie and the first member would take the
  // first position).
  SEntity* south = Unit(TT_SOLDIER, 11, 9, 10);
  SEntity* north = Unit(TT_SOLDIER, 11, 11, 10);
  SEntity* pair[2] = {south, north};
  // The positions at x 8 and 14 on y 10 have their centre at (11, 10), and so do the members at y
  // 9 and 11. No direction can be taken from centre to centre, which forces the fixed one.
  MapPos two[2] = {at(8, 10), at(14, 10)};
  ASSERT_EQ(chain.MatchBlock(pair, two, 2, outMembers, outPositions), 2);
  EXPECT_TRUE(outMembers[0].SameEntity(south->Id));
  EXPECT_EQ(outPositions[0].sp.x, 14);
  EXPECT_TRUE(outMembers[1].SameEntity(north->Id));
  EXPECT_EQ(outPositions[1].sp.x, 8);
}

// Priorities 10 and 30 lie in buckets 1 and 3, so each block holds one member whose distance from
// the block's centre is 0. Dividing by that radius would give NaN, which then spreads into the
// goals.
TEST_F(FormationLayoutTest, BlocksOfOneMemberEachArePairedWithoutNaN) {
  SEntity* a = Unit(TT_SOLDIER, 10, 10, 10);
  SEntity* b = Unit(TT_ARCHER, 14, 10, 30);
  Group().AddMember(a);
  Group().AddMember(b);
  const float north = 0.0f;
  Order(30, 30, 1, &north);
  const EntFormChain& chain = Group().GetGround();
  ASSERT_EQ(chain.GetMemberCount(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(std::isnan(chain.GetRecord(i).target.fp.x));
    EXPECT_FALSE(std::isnan(chain.GetRecord(i).target.fp.y));
  }
  EXPECT_TRUE(chain.GetRecord(0).member.SameEntity(a->Id));
  EXPECT_TRUE(chain.GetRecord(1).member.SameEntity(b->Id));
}

}  // namespace
