// What the game's order markers read of a selected unit on a small world:
// the targets of its queued commands (only when more than one is queued)
// and the rally targets of a host whose shell lets them show.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/interface/MapViewScene.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/garrison/OnGarrison.h"

namespace {

Complexid MarkerFactsTargetOf(const SEntity* entity) {
  return Complexid(Complexid::KIND_ENTITY, entity->Id, MapPos());
}

TEST(MapViewMarkerFacts, QueuedTargetsAreTheValidOnesOfAQueueOfMoreThanOne) {
  CAttributeTestWorld w;
  w.SetFrame(10);
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4);
  SEntity* first = w.Spawn(TT_SOLDIER, 8, 8);
  SEntity* second = w.Spawn(TT_SOLDIER, 12, 12);
  ASSERT_NE(unit, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  CommandChainList* queue = g_pACommand->GetQueue(unit);
  ASSERT_NE(queue, nullptr);
  IMapViewMarkerFacts& facts = GameMapViewMarkerFacts();
  std::vector<Complexid> targets;

  auto* move = new CTestCmd(eCmdMove);
  move->m_Target = MarkerFactsTargetOf(first);
  queue->AddCommand(move, 0);
  facts.GetQueuedTargets(unit, &targets);
  EXPECT_TRUE(targets.empty()) << "a single command shows no queued marker";

  auto* next = new CTestCmd(eCmdMove);
  next->m_Target = MarkerFactsTargetOf(second);
  queue->AddCommand(next, 0);
  queue->AddCommand(new CTestCmd(eCmdMove), 0);  // no target
  facts.GetQueuedTargets(unit, &targets);
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_TRUE(targets[0].eid.SameEntity(first->Id));
  EXPECT_TRUE(targets[1].eid.SameEntity(second->Id));

  std::vector<Complexid> none;
  facts.GetQueuedTargets(nullptr, &none);
  EXPECT_TRUE(none.empty());
}

TEST(MapViewMarkerFacts, RallyTargetsShowUnlessTheShellHidesThem) {
  CAttributeTestWorld w;
  w.SetFrame(10);
  SEntity* host = w.Spawn(TT_BUILDING, 10, 10);
  SEntity* target = w.Spawn(TT_SOLDIER, 20, 20);
  ASSERT_NE(host, nullptr);
  ASSERT_NE(target, nullptr);
  GarrisonHostPart* part = g_pCAOnGarrison->GetHostPart(host);
  ASSERT_NE(part, nullptr);
  part->m_Rally = {MarkerFactsTargetOf(target), Complexid()};
  IMapViewMarkerFacts& facts = GameMapViewMarkerFacts();
  std::vector<Complexid> rally;
  facts.GetRallyTargets(host, &rally);
  ASSERT_EQ(rally.size(), 1u);
  EXPECT_TRUE(rally[0].eid.SameEntity(target->Id));

  OnGarrisonShell& shell = *w.World().Type(TT_BUILDING).OnGarrisonShell;
  shell.dwFlags |= 0x8;
  rally.clear();
  facts.GetRallyTargets(host, &rally);
  EXPECT_TRUE(rally.empty());
  // A unit without a garrison shell has none.
  facts.GetRallyTargets(target, &rally);
  EXPECT_TRUE(rally.empty());
}

}  // namespace
