// The OnTrigger controller's walk fires each trigger through the firing
// step of the game rules: at once the first time, then when due;
// aura triggers only in the controller's aura tick; never on a dying
// entity.
#include <gtest/gtest.h>

#include <memory>

#include "gameserver/rules/EntityTriggers.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/control/tests/ActionTestElements.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityItemRegistry.h"

namespace {

class OnTriggerFireTest : public ::testing::Test {
 protected:
  OnTriggerFireTest() {
    ActionTestLog().clear();
    GetEntityItemRegistry().Reset();
    SEntityType& item = w.World().Type(TT_GOLDMINE);
    item.EntityItemType = std::make_unique<EntityItemType>();
    item.EntityItemType->SettleType = 3;
    auto* chain = XxxNewStruct<_TgActionChain>(0);
    chain->AddElement(NewTestElement<CTestResultElement>("fire", 1.0f, 0.0f, 0, 0));
    item.EntityItemType->pAction.pChain = chain;
    entity = w.Spawn(TT_SOLDIER, 5, 5, 1);
  }
  ~OnTriggerFireTest() override {
    w.World().Type(TT_GOLDMINE).EntityItemType.reset();
    GetEntityItemRegistry().Reset();
    ActionTestLog().clear();
  }
  // Attaches an instance of the item with the flags and interval.
  void Attach(DWORD flags, DWORD interval) {
    EntityItemType& record = *w.World().Type(TT_GOLDMINE).EntityItemType;
    record.dwFlags = flags;
    record.dwCallFrequency = interval;
    record.dwLifeTime = 0;
    g_pCAOnTrigger->AddEntityTrigger(entity, CreateEntityTrigger(&w.World().Type(TT_GOLDMINE), entity->Id), false);
  }
  void SetTime(DWORD ms) { w.Server()->m_iGameTime = static_cast<LONG>(ms); }
  // One walk of the entity's triggers; the runs of the chain it made.
  std::size_t Walk() {
    const std::size_t before = ActionTestLog().size();
    g_pCAOnTrigger->StepTriggers(entity);
    return ActionTestLog().size() - before;
  }

  CAttributeTestWorld w;
  SEntity* entity = nullptr;
};

TEST_F(OnTriggerFireTest, ATriggerFiresAtOnceThenWhenItsNextTimeIsDue) {
  SetTime(1000);
  Attach(0, 300);
  EXPECT_EQ(Walk(), 1u) << "the first firing is at once";
  EXPECT_EQ(Walk(), 0u);
  // The next firing is due at the start plus the interval times the
  // firings so far plus one.
  SetTime(1599);
  EXPECT_EQ(Walk(), 0u);
  SetTime(1600);
  EXPECT_EQ(Walk(), 1u);
  // A dying entity's trigger does not fire.
  g_pCADie->Kill(entity, 8, 0, nullptr, 255);
  ASSERT_TRUE(g_pCADie->IsDying(entity));
  SetTime(5000);
  EXPECT_EQ(Walk(), 0u);
}

TEST_F(OnTriggerFireTest, AnAuraFiresOnlyInTheAuraTick) {
  SetTime(1000);
  Attach(0x20, 0);
  g_pCAOnTrigger->m_bAuraTick = 0;
  EXPECT_EQ(Walk(), 0u);
  g_pCAOnTrigger->m_bAuraTick = 1;
  EXPECT_EQ(Walk(), 1u);
  g_pCAOnTrigger->m_bAuraTick = 0;
}

// A chain that asks to act through its result ends its own trigger; the
// entity lives on.
TEST_F(OnTriggerFireTest, AChainAskingToActEndsItsTriggerAndTheEntityLives) {
  auto* element = static_cast<CTestResultElement*>(
      w.World().Type(TT_GOLDMINE).EntityItemType->pAction.pChain->GetElementAt(0));
  element->m_dwFlags = 0x0400;
  SetTime(1000);
  Attach(0, 300);
  ASSERT_EQ(g_pCAOnTrigger->GetTriggerCount(entity), 1);
  EXPECT_EQ(Walk(), 1u);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(entity), 0);
  EXPECT_FALSE(g_pCADie->IsDying(entity));
}

// A trigger that goes with an attack, on an entity that attacks nothing:
// the trigger's entity is killed and the chain does not run.
TEST_F(OnTriggerFireTest, ATriggerOfAnAttackThatIsOverKillsItsEntity) {
  SetTime(1000);
  Attach(0x10000, 300);
  EXPECT_EQ(Walk(), 0u);
  EXPECT_TRUE(g_pCADie->IsDying(entity));
}

}  // namespace
