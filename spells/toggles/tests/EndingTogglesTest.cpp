// Toggles that end their own trigger: when each condition ends it, through
// the trigger step, and their images.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionDefinition.h"
#include "gameserver/rules/EntityTriggers.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/death/DieController.h"
#include "spells/tests/SpellTestWorld.h"
#include "spells/toggles/EndingToggles.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace ending_toggles_test {

// Each test gets a fresh fixture and with it a fresh world; Attach puts a chain on a unit and Step
// runs it again on demand.
class EndingTogglesTest : public ::testing::Test {
 protected:
  // Adding the trigger also switches its chain on, so frame, time and type must be set before this
  // call. The pointer returned is only borrowed: the tests leave it alone once the trigger count
  // has dropped to 0.
  _EntityTriggerElement* Attach(SEntity* unit, const char* text) {
    auto* trigger = new _EntityTriggerElement(nullptr, EntityId());
    trigger->m_pActionChain = spell_test::BuildChainOf(text);
    trigger->m_iInterval = 100;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(g_pCAOnTrigger->AddEntityTrigger(unit, trigger, false));
    return trigger;
  }
  // One more run of the trigger's chain.
  void Step(SEntity* unit, _EntityTriggerElement* trigger) {
    // A zero count makes the trigger due at once, whatever is left of its interval of 100.
    trigger->m_iFireCount = 0;
    g_pCAOnTrigger->StepTriggers(unit);
  }
  CAttributeTestWorld w;
};

TEST_F(EndingTogglesTest, WithoutConditionsOnlyAChangeOfTypeEndsTheTrigger) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4, 1);
  w.SetFrame(10);
  _EntityTriggerElement* trigger = Attach(unit, "#10327 1 0");
  auto* toggle = static_cast<CToggleSpellAction_RemoveItemOn*>(trigger->m_pActionChain->GetElementAt(0));
  EXPECT_EQ(toggle->m_dwStartFrame, 10u);
  EXPECT_EQ(toggle->m_dwTypeUid, unit->pType->etiIndex.dwUniqueId);
  // An attack after the start does not end it without condition 0x1.
  CAAttack::GetAttackPart(unit)->m_dwLastShootingFrame = 20;
  Step(unit, trigger);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(unit), 1);
  // Swapping the type pointer stands for a change of type; the toggle compares the unique id it
  // stored at the start with the current one.
  unit->pType = &w.World().Type(TT_ARCHER);
  // With equal ids the next step would have no change to notice.
  ASSERT_NE(unit->pType->etiIndex.dwUniqueId, toggle->m_dwTypeUid);
  Step(unit, trigger);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(unit), 0);
}

TEST_F(EndingTogglesTest, AnAttackAfterTheStartEndsItWithTheAttackCondition) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4, 1);
  w.SetFrame(10);
  _EntityTriggerElement* trigger = Attach(unit, "#10327 1 1");
  // The frame of the start itself is not later.
  CAAttack::GetAttackPart(unit)->m_dwLastShootingFrame = 10;
  Step(unit, trigger);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(unit), 1);
  // The attack must be strictly later than the start: 10 against 10 keeps the trigger, 11 against
  // 10 ends it.
  CAAttack::GetAttackPart(unit)->m_dwLastShootingFrame = 11;
  Step(unit, trigger);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(unit), 0);
}

TEST_F(EndingTogglesTest, WhileMorphingTheStartIsKept) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4, 1);
  CToggleSpellAction_RemoveItemOn toggle;
  // Marker values that differ from what a normal start would store, such as frame 50, so an
  // overwrite would show.
  toggle.m_dwStartFrame = 3;
  toggle.m_dwTypeUid = 77;
  g_pCAOnTrigger->m_bMorphing = 1;
  w.SetFrame(50);
  // Called directly, without a trigger, so that only the morphing flag decides whether the start
  // is taken anew.
  toggle.SwitchOn(unit);
  g_pCAOnTrigger->m_bMorphing = 0;
  EXPECT_EQ(toggle.m_dwStartFrame, 3u);
  EXPECT_EQ(toggle.m_dwTypeUid, 77u);
}

TEST_F(EndingTogglesTest, TheImageHoldsTheFiveWordsInOrder) {
  CToggleSpellAction_RemoveItemOn toggle;
  toggle.m_dwTypeIndex = 1;
  toggle.m_dwTypeUid = 2;
  toggle.m_dwStartFrame = 3;
  toggle.m_dwStartTime = 4;
  toggle.m_dwConditions = 5;
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  toggle.Serialize(writer);
  std::vector<BYTE> bytes(static_cast<const BYTE*>(array.GetItems()),
                          static_cast<const BYTE*>(array.GetItems()) + array.count);
  ASSERT_EQ(bytes.size(), 4u + 12u + 20u);
  // The fields begin at byte 16, after the class id (4) and the base words (12). Each holds its
  // own position, so the low bytes at 16, 20, 24, 28 and 32 read 1 to 5, and two swapped fields
  // would be noticed.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bytes[16 + 4 * static_cast<size_t>(i)], i + 1);
  CXxxMemStream reader;
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  _VirtualStruct* loaded = CVirtualClassType::LoadObject(reader);
  auto* back = dynamic_cast<CToggleSpellAction_RemoveItemOn*>(loaded);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_dwConditions, 5u);
  EXPECT_EQ(back->m_dwStartTime, 4u);
  loaded->Delete();
}

TEST_F(EndingTogglesTest, TheTrapDoorSinksAtItsSpeedAndKeepsItsTriggerRunning) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4, 1);
  // The sinking is measured from the time of the last step, so the clock has to be at 0 before the
  // toggle is switched on.
  w.Server()->m_iGameTime = 0;
  _EntityTriggerElement* trigger = Attach(unit, "#10329 2 1 0");
  auto* toggle = static_cast<CToggleSpellAction_TrapDoorDeath*>(trigger->m_pActionChain->GetElementAt(0));
  EXPECT_EQ(toggle->m_fSpeed, 1.0f);
  // Switching on already starts the unit's death; without this flag on the trigger the sinking
  // could not go on while it dies.
  EXPECT_NE(trigger->m_dwFlags & kEntityTriggerWhileDying, 0u);
  EXPECT_TRUE(g_pACommand->IsCommandBlocked(unit, 0));
  EXPECT_TRUE(g_pCADie->IsDying(unit) || g_pCADie->IsDead(unit));
  // Taken after the start and before the first Apply, as the reference for the depth.
  const float height = unit->fpPos.z;
  SActionContext context;
  // Zeroed as a whole, so that no field Apply may look at is left undefined.
  std::memset(&context, 0, sizeof context);
  context.dwMode = 1;
  context.dwTarget = ActionEntityHandle(unit);
  // Ten seconds at speed 1: ten deep, not yet past.
  for (LONG t = 1000; t <= 10000; t += 1000) {
    // Each pass is 1000 ms at speed 1 and adds 1.0 to the depth, so ten passes give 10.0.
    w.Server()->m_iGameTime = t;
    toggle->Apply(&context);
  }
  EXPECT_EQ(toggle->m_fDepth, 10.0f);
  // The limit is tested before a step, not after it: 10.0 is not past ten, so another 500 ms still
  // adds 0.5 and the depth ends at 10.5.
  w.Server()->m_iGameTime = 10500;
  toggle->Apply(&context);
  EXPECT_EQ(toggle->m_fDepth, 10.5f);
  EXPECT_EQ(toggle->m_dwLastTime, 10500u);
  // Compared with a tolerance, since the subtraction from an arbitrary height may round, while the
  // depth itself is a sum of exact binary values.
  EXPECT_FLOAT_EQ(unit->fpPos.z, height - 10.5f);
  // Past ten: no more sinking.
  w.Server()->m_iGameTime = 12000;
  toggle->Apply(&context);
  EXPECT_EQ(toggle->m_fDepth, 10.5f);
  // An estimate counts.
  SActionContext estimate = context;
  // Mode 2 only adds to the total, here from 0 to 1, where mode 1 carries the effect out.
  estimate.dwMode = 2;
  estimate.fTotalA = 0.0f;
  toggle->Apply(&estimate);
  EXPECT_EQ(estimate.fTotalA, 1.0f);
  // Removing the trigger switches the toggle off, which must give back the command block taken at
  // the start.
  g_pCAOnTrigger->RemoveEntityTrigger(unit, trigger);
  EXPECT_FALSE(g_pACommand->IsCommandBlocked(unit, 0));
}

}  // namespace ending_toggles_test
