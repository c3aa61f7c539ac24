// Army compositions: registration with the player's composition control
// (made on demand, joined once), the unit types taken and their counts,
// the production flags, the complete-and-gathered test, the pending test,
// the served composition of equal priorities, the status text, and the
// record (by hand, read back to the same bytes, refused counts and bytes).
#include <gtest/gtest.h>

#include <algorithm>

#include "ai/AIComponent.h"
#include "ai/army/AIArmy.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/army/AIArmyCompositionControl.h"
#include "ai/economy/AIPlanProduce.h"
#include "ai/strategy/AIArmyComposition.h"
#include "ai/strategy/tests/AIStrategyTestSupport.h"
#include "gamedata/entities/ConstructionShells.h"

namespace {

// A composition control of the tests: it keeps the handles in order and
// serves the neediest composition.
class CAITestCompositionControl : public CAITactics, public IAICompositionControl {
 public:
  explicit CAITestCompositionControl(CAIPlayer* player) {
    InitThink(player, 1000);
    Activate();
  }
  AI_DECLARE_CLASS(CAITestCompositionControl, "CAITactics_ArmyCompositionControl")
  void AddComposition(CAIArmyComposition* composition) override {
    m_Handles.push_back(composition->GetHandle());
    ++m_iAdded;
  }
  bool RemoveComposition(CAIArmyComposition* composition) override {
    const auto before = m_Handles.size();
    std::erase_if(m_Handles, [&](const CXxxObjectHandle& h) { return h.id == composition->GetHandle().id; });
    return m_Handles.size() != before;
  }
  CAIArmyComposition* GetServedComposition() const override { return AIChooseNeediestComposition(m_Handles); }

  std::vector<CXxxObjectHandle> m_Handles;
  int m_iAdded = 0;
};

CAIThink* AITestNewControl(CAIPlayer* player) { return AINew<CAITestCompositionControl>(player, player); }

class AIArmyCompositions : public AIStrategyTest {
 protected:
  void SetUp() override {
    AIStrategyTest::SetUp();
    for (DWORD id : {kAIEcoSwordsman, DWORD{22}}) world.TypeOf(id).OnProduceShell = std::make_unique<OnProduceShell>();
  }
  void TearDown() override {
    for (CAIArmyComposition* c : m_Made) c->Delete();
    if (CAIThink* control = player->FindThinkNode(kAICompositionControlClass)) control->Delete();
    if (m_pArmy != nullptr) m_pArmy->Delete();
    AIStrategyTest::TearDown();
  }
  CAIArmyComposition* New(float priority, float target = 0.0f, CAIP_Army* army = nullptr) {
    m_Made.push_back(AINew<CAIArmyComposition>(player, player, priority, target, army, BYTE{0}, DWORD{43}));
    return m_Made.back();
  }
  CAIP_Army* Army() {
    if (m_pArmy == nullptr) m_pArmy = AINew<CAIP_Army>(player, player, "Test army");
    return m_pArmy;
  }
  CAIThinkNodeFactory m_Factory{kAICompositionControlClass, &AITestNewControl};
  std::vector<CAIArmyComposition*> m_Made;
  CAIP_Army* m_pArmy = nullptr;
};

TEST_F(AIArmyCompositions, RegisterMakesTheControlOnceAndJoinsItOnce) {
  EXPECT_EQ(AIFindCompositionControl(player), nullptr);
  CAIArmyComposition* c = New(1.0f);
  EXPECT_FALSE(c->IsRegistered());
  c->Register();
  auto* control = dynamic_cast<CAITestCompositionControl*>(AIFindCompositionControl(player));
  ASSERT_NE(control, nullptr);
  EXPECT_TRUE(c->IsRegistered());
  c->Register();
  EXPECT_EQ(control->m_iAdded, 1);
  EXPECT_EQ(control->m_Handles.size(), 1u);
  // A second composition joins the same control.
  New(2.0f)->Register();
  EXPECT_EQ(control->m_Handles.size(), 2u);
  c->Unregister();
  EXPECT_FALSE(c->IsRegistered());
  EXPECT_EQ(control->m_Handles.size(), 1u);
  // Destroying a registered composition unregisters it.
  m_Made.back()->Delete();
  m_Made.pop_back();
  EXPECT_TRUE(control->m_Handles.empty());
}

TEST_F(AIArmyCompositions, WithoutTheTestsFactoryThePlayersOwnControlIsMade) {
  // The test's factory makes none: the registered control class does.
  m_Factory.m_pfnCreate = nullptr;
  CAIArmyComposition* c = New(1.0f);
  c->Register();
  EXPECT_TRUE(c->IsRegistered());
  auto* control = dynamic_cast<CAITactics_ArmyCompositionControl*>(player->FindThinkNode(kAICompositionControlClass));
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->GetCompositions().count, 1);
  // Unregister without a control only clears the mark.
  control->Delete();
  c->Unregister();
  EXPECT_FALSE(c->IsRegistered());
}

TEST_F(AIArmyCompositions, UnitTypesTakenAndTheirCounts) {
  CAIArmyComposition* c = New(1.0f);
  c->AddUnitType(T(kAIEcoSwordsman), 5, 0.0f);
  c->AddUnitType(T(22), 3, 40.0f);
  ASSERT_EQ(c->m_Queue.entries.size(), 2u);
  const SAICompositionEntry& fixed = c->m_Queue.entries[0];
  EXPECT_EQ(fixed.lNumber, 5);
  EXPECT_EQ(fixed.lFixed, 5);
  EXPECT_EQ(fixed.fLimit, 101.0f);
  EXPECT_EQ(fixed.dwFlag, 0u);
  EXPECT_EQ(c->m_Queue.entries[1].lFixed, 0);
  EXPECT_EQ(c->m_Queue.entries[1].fRatio, 40.0f);
  EXPECT_EQ(c->GetWanted(T(22)), 3);
  // The fourth amount of the production record gives flag 2.
  world.TypeOf(kAIEcoSwordsman).OnProduceShell->resources.af[3] = 1.0f;
  c->AddUnitType(T(kAIEcoSwordsman), 6, 0.0f);
  EXPECT_EQ(c->m_Queue.entries[0].dwFlag, 2u);
  EXPECT_EQ(c->m_Queue.entries[0].lFixed, 6);
  // Number and ratio 0 take the entry out.
  c->AddUnitType(T(kAIEcoSwordsman), 0, 0.0f);
  ASSERT_EQ(c->m_Queue.entries.size(), 1u);
  // No production record (and not the Daravezaz place 16): not taken.
  c->AddUnitType(T(kAIEcoPeasant), 2, 0.0f);
  // No move shell: never taken.
  world.TypeOf(kAIEcoBarracks).OnProduceShell = std::make_unique<OnProduceShell>();
  c->AddUnitType(T(kAIEcoBarracks), 2, 0.0f);
  EXPECT_EQ(c->m_Queue.entries.size(), 1u);
}

TEST_F(AIArmyCompositions, ProductionFlagsFollowTheOptionWord) {
  CAIArmyComposition* c = New(1.0f);
  const struct {
    DWORD options;
    DWORD flags;
  } cases[] = {{0, 2}, {0x10, 3}, {0x4, 0}, {0x14, 1}, {0x8, 2}};
  for (const auto& k : cases) {
    c->m_Queue.dwOptions = k.options;
    EXPECT_EQ(c->GetProductionFlags(), k.flags) << k.options;
  }
}

TEST_F(AIArmyCompositions, CompleteAndTogetherAndNothingPending) {
  CAIArmyComposition* c = New(1.0f);
  // Without an army: neither complete nor pending.
  EXPECT_FALSE(c->IsCompleteAndTogether());
  EXPECT_TRUE(AIHasNothingPending(c));
  EXPECT_TRUE(AIHasNothingPending(nullptr));
  CAIP_Army* army = Army();
  c->SetArmy(army);
  EXPECT_EQ(c->m_Queue.hArmy.id, army->GetHandle().id);
  c->AddUnitType(T(22), 0, 50.0f);
  EXPECT_TRUE(c->IsCompleteAndTogether());
  c->Register();
  std::string text;
  c->PrintStatus(text);
  EXPECT_EQ(text, "\nCAIArmyComposition  Prod 0, \nCompletedAndTogether"
                  "Ranger  Num 0 Has 0   Rat 50.0\nResource 0/0");
  // A wanted unit that the army lacks.
  c->AddUnitType(T(kAIEcoSwordsman), 1, 0.0f);
  EXPECT_FALSE(c->IsCompleteAndTogether());
  EXPECT_TRUE(c->HasMissingUnit());
  // Pending: planned or just produced units, or the army's supply.
  EXPECT_TRUE(AIHasNothingPending(c));
  c->m_Queue.dwPlanned = 1;
  EXPECT_FALSE(AIHasNothingPending(c));
  c->m_Queue.dwPlanned = 0;
  c->m_Queue.wJustProduced = 1;
  EXPECT_FALSE(AIHasNothingPending(c));
  c->m_Queue.wJustProduced = 0;
  army->m_dwSupplyCount = 2;
  EXPECT_FALSE(AIHasNothingPending(c));
  army->m_dwSupplyCount = 0;
  // A stale army reference.
  m_pArmy->Delete();
  m_pArmy = nullptr;
  EXPECT_EQ(c->GetArmy(), nullptr);
  EXPECT_TRUE(AIHasNothingPending(c));
  EXPECT_FALSE(c->IsCompleteAndTogether());
}

TEST_F(AIArmyCompositions, OfEqualPrioritiesTheFirstRegisteredIsServed) {
  CAIArmyComposition* a = New(2.0f);
  CAIArmyComposition* b = New(5.0f);
  CAIArmyComposition* c = New(5.0f);
  for (CAIArmyComposition* x : {a, b, c}) {
    x->AddUnitType(T(kAIEcoSwordsman), 1, 0.0f);
    x->Register();
  }
  IAICompositionControl* control = AIFindCompositionControl(player);
  EXPECT_EQ(control->GetServedComposition(), b);
  // A complete one is passed over.
  b->AddUnitType(T(kAIEcoSwordsman), 0, 0.0f);
  EXPECT_EQ(control->GetServedComposition(), c);
  c->AddUnitType(T(kAIEcoSwordsman), 0, 0.0f);
  EXPECT_EQ(control->GetServedComposition(), a);
  a->AddUnitType(T(kAIEcoSwordsman), 0, 0.0f);
  EXPECT_EQ(control->GetServedComposition(), nullptr);
}

TEST_F(AIArmyCompositions, ADeadHandleInTheMiddleHidesNothingAfterIt) {
  CAIArmyComposition* a = New(2.0f);
  CAIArmyComposition* gone = New(9.0f);
  CAIArmyComposition* b = New(5.0f);
  for (CAIArmyComposition* x : {a, gone, b}) {
    x->AddUnitType(T(kAIEcoSwordsman), 1, 0.0f);
    x->Register();
  }
  auto* control = dynamic_cast<CAITestCompositionControl*>(AIFindCompositionControl(player));
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->GetServedComposition(), gone);
  // The middle one goes without unregistering: its handle stays, dead.
  gone->m_bRegistered = 0;
  std::erase(m_Made, gone);
  gone->Delete();
  ASSERT_EQ(control->m_Handles.size(), 3u);
  EXPECT_EQ(control->GetServedComposition(), b);
  b->AddUnitType(T(kAIEcoSwordsman), 0, 0.0f);
  EXPECT_EQ(control->GetServedComposition(), a);
}

// The player's own control plans the production of the neediest
// composition first, of equal ones the first registered, until every
// composition is served or the producer refuses; without a producer it
// plans nothing.
TEST_F(AIArmyCompositions, TheControlPlansTheNeediestProductionFirst) {
  InitFastMathTables();
  InitDistanceTable();
  m_Factory.m_pfnCreate = nullptr;
  CAIArmyComposition* low = New(2.0f);
  CAIArmyComposition* high = New(5.0f);
  CAIArmyComposition* same = New(5.0f);
  low->AddUnitType(T(kAIEcoSwordsman), 1, 0.0f);
  high->AddUnitType(T(kAIEcoSwordsman), 2, 0.0f);
  same->AddUnitType(T(kAIEcoSwordsman), 1, 0.0f);
  for (CAIArmyComposition* x : {low, high, same}) x->Register();
  auto* control = dynamic_cast<CAITactics_ArmyCompositionControl*>(player->FindThinkNode(kAICompositionControlClass));
  ASSERT_NE(control, nullptr);
  const auto owners = [&] {
    std::vector<CAIArmyComposition*> order;
    for (_VElement* node = player->GetThinkNodes()->head; node != nullptr; node = node->next)
      if (const auto* plan = dynamic_cast<const CAIPlan_Produce*>(node))
        for (CAIArmyComposition* x : {low, high, same})
          if (plan->GetOwner().id == x->GetHandle().id) order.push_back(x);
    return order;
  };
  control->Produce();
  EXPECT_TRUE(owners().empty());
  // One producer takes three plans and then refuses: the round ends there.
  Producer(10, 10, 10, {kAIEcoSwordsman});
  control->Produce();
  EXPECT_EQ(owners(), (std::vector<CAIArmyComposition*>{high, high, same}));
  EXPECT_EQ(control->GetNeediest(), low);
  Producer(40, 40, 10, {kAIEcoSwordsman});
  control->Produce();
  EXPECT_EQ(owners(), (std::vector<CAIArmyComposition*>{high, high, same, low}));
  EXPECT_EQ(control->GetNeediest(), nullptr);
  // Served: a second round plans nothing more.
  control->Produce();
  EXPECT_EQ(owners().size(), 4u);
}

TEST_F(AIArmyCompositions, StatusTextOfAShortComposition) {
  CAIArmyComposition* c = New(1.0f, 500.0f, Army());
  std::string text;
  // Nothing wanted and an army: complete and gathered.
  c->PrintStatus(text);
  EXPECT_EQ(text, "\nCAIArmyComposition  Prod 0, \nCompletedAndTogetherResource 0/500");
  c->AddUnitType(T(kAIEcoSwordsman), 4, 0.0f);
  c->AddUnitType(T(22), 0, 30.0f);
  text.clear();
  c->PrintStatus(text);
  EXPECT_EQ(text,
            "\nCAIArmyComposition  Prod 0, \nNot registered\n"
            "Swordsman  Num 4 Has 0   Rat 0.0\nRanger  Num 0 Has 0   Rat 30.0\nResource 0/500");
  // Another composition of greater priority is served.
  CAIArmyComposition* served = New(9.0f, 100.0f);
  served->AddUnitType(T(22), 1, 0.0f);
  served->Register();
  c->Register();
  text.clear();
  c->PrintStatus(text);
  EXPECT_EQ(text,
            "\nCAIArmyComposition  Prod 0, \nWaiting for priority\n"
            "Swordsman  Num 4 Has 0   Rat 0.0\nRanger  Num 0 Has 0   Rat 30.0\nResource 0/500");
  // Served itself: the counts, and no shortage line without planned units.
  served->AddUnitType(T(22), 0, 0.0f);
  text.clear();
  c->PrintStatus(text);
  EXPECT_EQ(text,
            "\nCAIArmyComposition  Prod 0, \nPlaned,0 Supply,0 JustProduced,0 Completed 0\n"
            "Swordsman  Num 4 Has 0   Rat 0.0\nRanger  Num 0 Has 0   Rat 30.0\nResource 0/500");
  served->AddUnitType(T(22), 1, 0.0f);
  // Two units planned, short of headroom (one node) and resources (the
  // other).
  c->m_Queue.dwSerial = 7;
  c->m_Queue.dwPlanned = 2;
  c->m_Queue.wJustProduced = 1;
  c->m_Queue.fResourceWorth = 120.4f;
  c->m_Queue.planned = {{0, 0, 1}, {1, 0, 0}};
  text.clear();
  c->PrintStatus(text);
  EXPECT_EQ(text,
            "\nCAIArmyComposition  Prod 7, \nPlaned,2 Supply,0 JustProduced,1 Completed 0\n"
            "NoResourceToComplete\nNoHeadroomToComplete\n"
            "Swordsman  Num 4 Has 0   Rat 0.0\nRanger  Num 0 Has 0   Rat 30.0\nResource 120/500");
}

TEST_F(AIArmyCompositions, ARecordByHandAndBackToTheSameBytes) {
  CAIP_Army* army = Army();
  player->GetObjectIdTable().nextId = 50;
  auto hand = [&](DWORD entries, std::size_t cut) {
    m_dwChecks = 0;
    std::vector<BYTE> out;
    U32(out, ClassId("CAIArmyComposition"));
    Check(out);
    U32(out, 40);  // its id
    Check(out);
    Check(out);  // the production record
    for (DWORD v : {DWORD{43}, DWORD{0x10}, DWORD{3}, DWORD{2}}) U32(out, v);
    out.insert(out.end(), {1, 0});
    F32(out, 75.0f);
    F32(out, 300.0f);
    U32(out, army->GetHandle().id);
    U32(out, entries);
    U32(out, CAITestWorld::IndexOf(kAIEcoSwordsman));
    U32(out, kAIEcoSwordsman);
    out.insert(out.end(), {255, 0, 0, 0});
    F32(out, 0.0f);
    U32(out, 2);
    F32(out, 101.0f);
    U32(out, 4);
    U32(out, 4);
    U32(out, 1);  // one planned node
    out.insert(out.end(), {0, 1, 0});
    Check(out);
    F32(out, 300.0f);
    F32(out, 3.5f);
    out.insert(out.end(), {0, 1});
    U32(out, army->GetHandle().id);
    U32(out, 1234);  // the last hand-over
    Check(out);      // no unit waiting
    U32(out, 0);
    Check(out);
    out.resize(out.size() - cut);
    return out;
  };
  DWORD code = 0;
  CAIArmyComposition* c = LoadAs<CAIArmyComposition>(hand(1, 0), &code);
  ASSERT_EQ(code, 0u);
  ASSERT_NE(c, nullptr);
  m_Made.push_back(c);
  EXPECT_EQ(c->GetHandle().id, 40u);
  EXPECT_EQ(c->GetArmy(), army);
  EXPECT_EQ(c->m_fPriority, 3.5f);
  EXPECT_EQ(c->m_bExtraOption, 1);
  EXPECT_EQ(c->GetWanted(T(kAIEcoSwordsman)), 4);
  EXPECT_EQ(c->m_Queue.dwSerial, 3u);
  EXPECT_EQ(c->m_Queue.planned.size(), 1u);
  EXPECT_EQ(c->GetProductionFlags(), 3u);
  EXPECT_EQ(c->m_dwLastHandOver, 1234u);
  EXPECT_EQ(Write([&](CXxxMemStream& s) { c->Serialize(s); }), hand(1, 0));
  c->Delete();
  m_Made.clear();
  // An entry count past the bytes; bytes cut short.
  EXPECT_EQ(LoadAs<CAIArmyComposition>(hand(1000, 0), &code), nullptr);
  EXPECT_EQ(code, XXX_E_STREAMREAD);
  EXPECT_EQ(LoadAs<CAIArmyComposition>(hand(1, 3), &code), nullptr);
  EXPECT_EQ(code, XXX_E_STREAMREAD);
}

TEST_F(AIArmyCompositions, InlineRecordWithItsPresenceByte) {
  CAIArmyComposition* c = New(4.0f, 200.0f, Army());
  c->AddUnitType(T(22), 2, 10.0f);
  CAIHandle<CAIArmyComposition> reference(c);
  const std::vector<BYTE> bytes = Write([&](CXxxMemStream& s) { AISerializeCompositionInline(s, reference); });
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes[0], 1);
  c->Delete();
  m_Made.clear();
  CAIHandle<CAIArmyComposition> read;
  EXPECT_EQ(Read(bytes, [&](CXxxMemStream& s) { AISerializeCompositionInline(s, read); }), 0u);
  ASSERT_TRUE(read.IsValid());
  m_Made.push_back(read.Get());
  EXPECT_EQ(read.Get()->m_fResourceTarget, 200.0f);
  EXPECT_EQ(read.Get()->GetWanted(T(22)), 2);
  EXPECT_EQ(Write([&](CXxxMemStream& s) { AISerializeCompositionInline(s, read); }), bytes);
  // None: the byte 0, read back as none.
  CAIHandle<CAIArmyComposition> none;
  EXPECT_EQ(Write([&](CXxxMemStream& s) { AISerializeCompositionInline(s, none); }), std::vector<BYTE>{0});
  CAIHandle<CAIArmyComposition> cleared(read.Get());
  EXPECT_EQ(Read({0}, [&](CXxxMemStream& s) { AISerializeCompositionInline(s, cleared); }), 0u);
  EXPECT_FALSE(cleared.IsValid());
  EXPECT_EQ(Read({2}, [&](CXxxMemStream& s) { AISerializeCompositionInline(s, cleared); }), XXX_E_BADFORMAT);
}

}  // namespace
