// The unit-type count list: counting a unit set by type, committing onto a
// scratch stack, feeding a side record, scaling to a budget and printing.
#include <gtest/gtest.h>

#include <string>

#include "ai/analysis/AIMilitaryPower.h"
#include "ai/analysis/AITypeCount.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/tests/AIRecordTestSupport.h"
#include "ai/tests/AITestWorld.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "world/math/ScratchStack.h"

namespace {

class AITypeCountTest : public AITest {
 protected:
  AITypeCountTest() { stack.Create(4096); }
  SAIEntity& Unit(CAIPlayer& player, DWORD typeId, SHORT x, SHORT y) {
    return AIBindTestRecord(player, world.SpawnOf(typeId, kAITestSlot, x, y));
  }
  CAITestWorld world;
  CScratchStack stack;
};

TEST_F(AITypeCountTest, AUnitListCountsByTypeInOrderOfFirstAppearanceAndPrints) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  CAIEntityIdHeap heap(&player);
  heap.Add(&Unit(player, 22, 4, 4), 0);
  heap.Add(&Unit(player, 22, 6, 4), 0);
  heap.Add(&Unit(player, 12, 8, 4), 0);
  CAITypeCountList local;
  CScratchMark mark(true, &stack);
  CAITypeCount* list = local.FromUnitList(&heap, &stack);
  ASSERT_NE(list, &local);
  ASSERT_EQ(list->GetCount(), 2u);
  EXPECT_EQ(list->GetEntry(0).pType, &world.TypeOf(22));
  EXPECT_EQ(list->GetEntry(0).fCount, 2.0f);
  EXPECT_EQ(list->GetEntry(1).pType, &world.TypeOf(12));
  EXPECT_EQ(list->GetEntry(1).fCount, 1.0f);
  std::string text = "Army:\n";
  list->AppendText(text);
  EXPECT_EQ(text, "Army:\n0, Ranger  (2)\n1, Swordsman  (1)\n");
  // Without a stack the list itself answers; a dead unit is not counted.
  heap.Begin()->m_Handle.Resolve()->pEntity->DeadTime = 3;
  EXPECT_EQ(local.FromUnitList(&heap, nullptr), &local);
  ASSERT_EQ(local.GetCount(), 2u);
  EXPECT_EQ(local.GetEntry(0).fCount, 1.0f);
  EXPECT_EQ(local.FromUnitList(nullptr, nullptr)->GetCount(), 0u);
}

TEST_F(AITypeCountTest, AddSumsIntoTheEntryOfItsTypeAndAFullListRefusesANewType) {
  CAITypeCountList local;
  EXPECT_EQ(local.Add(&world.TypeOf(12), 1.5f), 0);
  EXPECT_EQ(local.Add(&world.TypeOf(22), 1.0f), 1);
  EXPECT_EQ(local.Add(&world.TypeOf(12), 2.0f), 0);
  EXPECT_EQ(local.GetEntry(0).fCount, 3.5f);
  CScratchMark mark(true, &stack);
  CAITypeCount* committed = local.Commit(stack);
  // The committed block has room for exactly its entries.
  EXPECT_EQ(committed->GetCapacity(), 2u);
  EXPECT_EQ(committed->Add(&world.TypeOf(22), 1.0f), 1);
  DWORD code = 0;
  try {
    committed->Add(&world.TypeOf(46), 1.0f);
  } catch (CXxxException& e) {
    code = e.GetCode();
  }
  EXPECT_EQ(code, XXX_E_OUTOFMEMORY);
  EXPECT_EQ(committed->GetCount(), 2u);
  EXPECT_EQ(committed->GetEntry(1).fCount, 2.0f);
}

TEST_F(AITypeCountTest, CommitOnAFullStackThrowsAndLeavesTheStackAsItWas) {
  CAITypeCountList local;
  local.Add(&world.TypeOf(12), 1.0f);
  CScratchMark mark(true, &stack);
  stack.Alloc(4096 - 8);
  BYTE* top = stack.top;
  DWORD code = 0;
  try {
    local.Commit(stack);
  } catch (CXxxException& e) {
    code = e.GetCode();
  }
  EXPECT_EQ(code, XXX_E_OUTOFMEMORY);
  EXPECT_EQ(stack.top, top);
}

TEST_F(AITypeCountTest, ScaleToBudgetScalesByCostAndRoundsUpWithTheTolerance) {
  // A production cost of 10 for the swordsman, a build cost of 20 for the
  // tower, no cost for the ranger.
  world.TypeOf(12).OnProduceShell = std::make_unique<OnProduceShell>();
  world.TypeOf(12).OnProduceShell->resources.af[0] = 10.0f;
  world.TypeOf(46).OnBuildShell->resources.af[0] = 20.0f;
  EXPECT_EQ(CAITypeCount::UnitCost(&world.TypeOf(12)), 10.0f);
  EXPECT_EQ(CAITypeCount::UnitCost(&world.TypeOf(46)), 20.0f);
  EXPECT_EQ(CAITypeCount::UnitCost(&world.TypeOf(22)), 0.0f);
  EXPECT_EQ(CAITypeCount::UnitCost(nullptr), 0.0f);
  const struct {
    float count;
    float budget;
    bool roundUp;
    float expected;
  } cases[] = {
      {2.3f, 23.0f, true, 3.0f},  // factor 1: 2.3 rounds up to 3
      {2.0f, 20.0f, true, 2.0f},  // a whole count stays
      {2.0f, 20.0009f, true, 2.0f},  // within the tolerance above a whole count
      {2.0f, 40.0f, false, 4.0f},
      {4.0f, 10.0f, false, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    CAITypeCountList local;
    local.Add(&world.TypeOf(12), c.count);
    local.ScaleToBudget(c.budget, c.roundUp);
    EXPECT_EQ(local.GetEntry(0).fCount, c.expected);
  }
  // Two types: the factor is budget over the summed cost (10 x 1 + 20 x 2).
  CAITypeCountList mixed;
  mixed.Add(&world.TypeOf(12), 1.0f);
  mixed.Add(&world.TypeOf(46), 2.0f);
  mixed.ScaleToBudget(100.0f, false);
  EXPECT_EQ(mixed.GetEntry(0).fCount, 2.0f);
  EXPECT_EQ(mixed.GetEntry(1).fCount, 4.0f);
  // Nothing that costs: the counts stay; an empty list stays empty.
  CAITypeCountList free;
  free.Add(&world.TypeOf(22), 3.0f);
  free.ScaleToBudget(100.0f, true);
  EXPECT_EQ(free.GetEntry(0).fCount, 3.0f);
  CAITypeCountList empty;
  empty.ScaleToBudget(100.0f, true);
  EXPECT_EQ(empty.GetCount(), 0u);
}

TEST_F(AITypeCountTest, AddToPowerFeedsEveryEntryInOrder) {
  CAITypeCountList local;
  local.Add(&world.TypeOf(12), 2.0f);
  local.Add(&world.TypeOf(22), 3.0f);
  local.Add(&world.TypeOf(30), 1.0f);
  CAIMilitaryPower power;
  power.Reset();
  local.AddToPower(power);
  EXPECT_EQ(power.m_iCount, 6);
}

TEST_F(AITypeCountTest, AppendTextKeepsWholeLinesWithinTheLimit) {
  CAITypeCountList local;
  local.Add(&world.TypeOf(12), 1.0f);
  local.Add(&world.TypeOf(22), 12.0f);
  const std::string first = "0, Swordsman  (1)\n";
  const std::string both = first + "1, Ranger  (12)\n";
  const struct {
    std::size_t limit;
    std::string expected;
  } cases[] = {{both.size(), both}, {both.size() - 1, first}, {first.size(), first},
               // Not even one whole line fits: the text is cut at the limit.
               {first.size() - 1, first.substr(0, first.size() - 1)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    std::string text;
    local.AppendText(text, c.limit);
    EXPECT_EQ(text, c.expected);
    EXPECT_LE(text.size(), c.limit);
  }
}

}  // namespace
