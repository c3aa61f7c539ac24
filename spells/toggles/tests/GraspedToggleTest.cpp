// The grip of a grasped entity: the holder's lock and record, the place in
// front of the holder, the end when the holder changes shape, the type that
// takes no damage in a grip, and a grip carried through a save.
#include <gtest/gtest.h>

#include <vector>

#include "core/errors/ResultCodes.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CommandServices.h"
#include "gamedata/actions/ActionDefinition.h"
#include "gameserver/players/PlayerRecords.h"
#include "spells/toggles/GraspedToggle.h"
#include "spells/items/ItemGiving.h"
#include "spells/items/ItemSpellActions.h"
#include "spells/damage/StandardHpModify.h"
#include "spells/tests/ItemTestSupport.h"
#include "spells/tests/SpellTestWorld.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/control/CommandController.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/shapes/EntityDistance.h"

namespace grasped_toggle_test {

using spell_item_test::Carried;
using spell_item_test::CItemTypes;
using namespace spell_test;

class GraspedToggleTest : public SpellWorldTest {
 protected:
  void SetUp() override {
    SpellWorldTest::SetUp();
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) g_aPlayerRecords[a].aucRelations[b] = a == b ? kRelationAlly : kRelationEnemy;
    grip = items.Make(TT_ARCHER);
    caster = At(10, 10, 1, TT_ARCHER);
    target = At(12, 10, 2);
    armour.SizeResistances(3);
    for (auto& point : armour.resistances) point.fImpression = 1.0f;
    AOnDamage::GetRecord(target)->pOnDamage = &armour;
    g_pCAAttack->m_iGraspCount = 0;
  }
  void TearDown() override {
    w.World().Type(TT_SOLDIER).ucGraspFlags = 0;
    SpellWorldTest::TearDown();
  }
  // The grip item's chain: what the test puts in, then the grasped toggle.
  void ItemChain(_TgActElement* first = nullptr) {
    auto* chain = XxxNewStruct<_TgActionChain>(0);
    if (first != nullptr) chain->AddElement(first);
    chain->AddElement(XxxNewStruct<CToggleSpellAction_Grasped>(0));
    w.World().Type(TT_ARCHER).EntityItemType->pAction.pChain = chain;
    for (int player = 0; player < 4; ++player)
      if (SEntityType* copy = GetPlayerEntityType(TT_ARCHER, player))
        if (copy != &w.World().Type(TT_ARCHER) && copy->EntityItemType != nullptr)
          copy->EntityItemType->pAction.pChain = XxxNewStruct<_TgActionChain>(0, *chain);
  }
  _EntityTriggerElement* Grasp(DWORD flags = kGraspDefaultFlags) {
    CSpellAction_Grasp grasp(grip, flags);
    SActionContext run = Context(caster, target, 1);
    grasp.Execute(&run);
    _EntityTriggerElement* trigger = g_pCAOnTrigger->FindEntityTrigger(target, grip.dwUniqueId);
    if (trigger != nullptr) trigger->m_iInterval = 100;
    return trigger;
  }
  static CToggleSpellAction_Grasped* GripOf(_EntityTriggerElement* trigger) {
    return static_cast<CToggleSpellAction_Grasped*>(trigger->m_pActionChain->FindByName(kGraspedElementName));
  }
  void Step(_EntityTriggerElement* trigger) {
    trigger->m_iFireCount = 0;
    g_pCAOnTrigger->StepTriggers(target);
  }
  BYTE AttackLocks() const { return CAAttack::GetAttackPart(caster)->m_ucLockCount; }

  CItemTypes items{w.World()};
  OnDamage armour;
  SEntityTypeKey grip;
  SEntity* caster = nullptr;
  SEntity* target = nullptr;
};

TEST_F(GraspedToggleTest, TheGraspLocksTheHolderAndFillsTheGrip) {
  ItemChain();
  ASSERT_NE(CAAttack::GetAttackPart(caster), nullptr);
  _EntityTriggerElement* trigger = Grasp(kGraspGround | kGraspSizeClass0);
  ASSERT_NE(trigger, nullptr);
  CToggleSpellAction_Grasped* held = GripOf(trigger);
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(held->m_Holder.SameEntity(caster->Id));
  EXPECT_EQ(held->m_dwHolderTypeIndex, static_cast<DWORD>(TT_ARCHER));
  EXPECT_EQ(held->m_dwHolderTypeUid, caster->pType->etiIndex.dwUniqueId);
  EXPECT_EQ(held->m_HolderLock.m_dwFlags, kGraspHolderLock);
  EXPECT_TRUE(held->m_HolderLock.m_Entity.SameEntity(caster->Id));
  EXPECT_TRUE(held->m_GraspCount.SameEntity(caster->Id));
  EXPECT_EQ(g_pCAAttack->m_iGraspCount, 1);
  // 776: the attack lock and the blocked command types 2 and 9.
  EXPECT_EQ(AttackLocks(), 1);
  EXPECT_TRUE(g_pACommand->IsCommandBlocked(caster, 2));
  EXPECT_TRUE(g_pACommand->IsCommandBlocked(caster, 9));
  EXPECT_TRUE(CAAttack::GetAttackPart(caster)->m_HeldEntity.SameEntity(target->Id));
  // The held entity's trigger is marked.
  EXPECT_NE(trigger->m_dwFlags & kEntityTriggerGrasped, 0u);
}

TEST_F(GraspedToggleTest, FlagTwentyLocksTheHolderWith808) {
  ItemChain();
  // 49 holds flag 0x20.
  _EntityTriggerElement* trigger = Grasp(kGraspDefaultFlags);
  ASSERT_NE(trigger, nullptr);
  EXPECT_EQ(GripOf(trigger)->m_HolderLock.m_dwFlags, kGraspHolderStrongLock);
}

TEST_F(GraspedToggleTest, TheHeldEntityHangsInFrontOfTheHolderUntilTheHolderChangesShape) {
  ItemChain();
  caster->Dir = 90.0f;
  _EntityTriggerElement* trigger = Grasp();
  ASSERT_NE(trigger, nullptr);
  Step(trigger);
  const float reach = 2.0f * GetEntityHalfSize(caster);
  EXPECT_NEAR(target->fpPos.x, caster->fpCenterPos.x + reach, 1e-4f);
  EXPECT_NEAR(target->fpPos.y, caster->fpCenterPos.y, 1e-4f);
  EXPECT_EQ(target->fpPos.z, kGraspedHeight);
  EXPECT_EQ(target->Dir, 90.0f);
  ASSERT_EQ(Carried(target, grip), 1);
  // Another shape: the grip ends and everything is given back.
  caster->pType = &w.World().Type(TT_SOLDIER);
  Step(trigger);
  EXPECT_EQ(Carried(target, grip), 0);
  EXPECT_EQ(AttackLocks(), 0);
  EXPECT_FALSE(g_pACommand->IsCommandBlocked(caster, 2));
  EXPECT_FALSE(g_pACommand->IsCommandBlocked(caster, 9));
  EXPECT_FALSE(CAAttack::GetAttackPart(caster)->m_HeldEntity.IsValid());
  EXPECT_EQ(g_pCAAttack->m_iGraspCount, 0);
}

TEST_F(GraspedToggleTest, AHolderThatIsGoneEndsTheGrip) {
  ItemChain();
  _EntityTriggerElement* trigger = Grasp();
  ASSERT_NE(trigger, nullptr);
  GripOf(trigger)->m_Holder = EntityId();
  Step(trigger);
  EXPECT_EQ(Carried(target, grip), 0);
  // The lock record still names the holder: it is released.
  EXPECT_EQ(AttackLocks(), 0);
}

TEST_F(GraspedToggleTest, ATypeWithoutDamageInAGripLosesTheHitAndTheLifetime) {
  // The hit sits in an inner chain: it goes from the chain that holds it.
  auto* inner = XxxNewStruct<_TgActionChain>(0);
  inner->AddElement(XxxNewStruct<_TAE_StandardHpModify>(0, 0u, 5.0f, 5.0f));
  ItemChain(inner);
  w.World().Type(TT_ARCHER).EntityItemType->dwLifeTime = 5000;
  w.World().Type(TT_ARCHER).EntityItemType->dwFlags |= kEntityTriggerLimited;
  w.World().Type(TT_SOLDIER).ucGraspFlags = kGraspTypeNoDamage;
  _EntityTriggerElement* trigger = Grasp();
  ASSERT_NE(trigger, nullptr);
  EXPECT_EQ(trigger->m_iLimit, 0);
  EXPECT_EQ(trigger->m_pActionChain->FindByName("_TAE_StandardHpModify"), nullptr);
  auto* kept = static_cast<_TgActionChain*>(trigger->m_pActionChain->GetElementAt(0));
  EXPECT_EQ(kept->GetCount(), 0);
  ASSERT_NE(GripOf(trigger), nullptr);

  // A type without the bit keeps both.
  SEntity* other = At(14, 10, 2);
  AOnDamage::GetRecord(other)->pOnDamage = &armour;
  w.World().Type(TT_SOLDIER).ucGraspFlags = 0;
  target = other;
  _EntityTriggerElement* plain = Grasp();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->m_iLimit, 5000);
  EXPECT_NE(plain->m_pActionChain->FindByName("_TAE_StandardHpModify"), nullptr);
}

TEST_F(GraspedToggleTest, TheImageHoldsTheHolderAndItsLockButNotTheGraspCount) {
  ItemChain();
  _EntityTriggerElement* trigger = Grasp();
  ASSERT_NE(trigger, nullptr);
  const std::vector<BYTE> bytes = SaveElement(GripOf(trigger));
  // By hand: class id, type index and unique id, the holder's id (kind,
  // padding, slot, number), the lock flags and the locked id again.
  ASSERT_EQ(GripOf(trigger)->m_HolderLock.m_dwFlags, kGraspHolderStrongLock);
  std::vector<BYTE> expected;
  PutDword(expected, ClassId("CToggleSpellAction_Grasped"));
  PutDword(expected, TT_ARCHER);
  PutDword(expected, caster->pType->etiIndex.dwUniqueId);
  const std::vector<BYTE> id = {static_cast<BYTE>(caster->Id.kind), 0, static_cast<BYTE>(caster->Id.wId & 0xFF),
                                static_cast<BYTE>(caster->Id.wId >> 8)};
  expected.insert(expected.end(), id.begin(), id.end());
  PutDword(expected, caster->Id.uqId);
  PutDword(expected, kGraspHolderStrongLock);
  expected.insert(expected.end(), id.begin(), id.end());
  PutDword(expected, caster->Id.uqId);
  EXPECT_EQ(bytes, expected);
  // Every cut fails with the read code.
  for (std::size_t n = 4; n < bytes.size(); ++n) {
    DWORD code = 0;
    EXPECT_EQ(LoadElement(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)), &code),
              nullptr);
    EXPECT_EQ(code, XXX_E_STREAMREAD) << n;
  }
}

TEST_F(GraspedToggleTest, AGripLoadedMidwayGoesOnAndReleasesTheHolderWithoutTouchingTheCount) {
  ItemChain();
  caster->Dir = 180.0f;
  _EntityTriggerElement* trigger = Grasp();
  ASSERT_NE(trigger, nullptr);
  Step(trigger);
  const Vec3 before = target->fpPos;
  // The grip as a load gives it back, in place of the one saved.
  CToggleSpellAction_Grasped* saved = GripOf(trigger);
  _VirtualStruct* loaded = LoadElement(SaveElement(saved));
  ASSERT_NE(loaded, nullptr);
  auto* back = dynamic_cast<CToggleSpellAction_Grasped*>(loaded);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->m_GraspCount.IsValid());
  trigger->m_pActionChain->m_Elements.Remove(saved);
  saved->Delete();
  trigger->m_pActionChain->AddElement(back);
  Step(trigger);
  EXPECT_NEAR(target->fpPos.x, before.x, 1e-4f);
  EXPECT_NEAR(target->fpPos.y, before.y, 1e-4f);
  EXPECT_EQ(target->fpPos.z, kGraspedHeight);
  EXPECT_EQ(Carried(target, grip), 1);
  EXPECT_EQ(AttackLocks(), 1);
  // The holder changes shape: the loaded grip ends and releases it; the
  // grasp count raised before the save stays as it is.
  caster->pType = &w.World().Type(TT_SOLDIER);
  Step(trigger);
  EXPECT_EQ(Carried(target, grip), 0);
  EXPECT_EQ(AttackLocks(), 0);
  EXPECT_FALSE(g_pACommand->IsCommandBlocked(caster, 9));
  EXPECT_FALSE(CAAttack::GetAttackPart(caster)->m_HeldEntity.IsValid());
  EXPECT_EQ(g_pCAAttack->m_iGraspCount, 1);
}

// A grip switched on while a game is loaded finds its entity as the save
// left it and stops nothing; one switched on after the load (the load's
// remap table kept) stops what the entity does, as in a game never saved.
TEST_F(GraspedToggleTest, AGripStopsItsEntityUnlessTheGameIsLoading) {
  struct CStops : ICommandServices {
    void Stop(SEntity* entity) override { stopped.push_back(entity); }
    std::vector<SEntity*> stopped;
  } stops;
  ICommandServices* const services = SetCommandServices(&stops);
  std::vector<DWORD> remap(kLoadRemapSize, 0);
  DWORD* const kept = g_pLoadRemap;
  g_pLoadRemap = remap.data();
  CToggleSpellAction_Grasped grip;
  {
    const CGameStateLoadingScope loading;
    grip.SwitchOn(target);
  }
  EXPECT_TRUE(stops.stopped.empty());
  grip.SwitchOn(target);
  EXPECT_EQ(stops.stopped, std::vector<SEntity*>{target});
  g_pLoadRemap = kept;
  SetCommandServices(services);
}

// The holder's blocked command types and attack lock live in no saved
// record: a loaded game's holder has none until the loaded grip is switched
// on again, which raises them once; its end takes them away.
TEST_F(GraspedToggleTest, AGripAttachedAgainByALoadLocksItsHolderAgain) {
  ItemChain();
  _EntityTriggerElement* trigger = Grasp();
  ASSERT_NE(trigger, nullptr);
  CToggleSpellAction_Grasped* saved = GripOf(trigger);
  _VirtualStruct* loaded = LoadElement(SaveElement(saved));
  ASSERT_NE(loaded, nullptr);
  auto* back = dynamic_cast<CToggleSpellAction_Grasped*>(loaded);
  ASSERT_NE(back, nullptr);
  // The holder as a load makes it.
  saved->m_HolderLock.Unlock();
  ASSERT_EQ(AttackLocks(), 0);
  ASSERT_FALSE(g_pACommand->IsCommandBlocked(caster, 2));
  trigger->m_pActionChain->m_Elements.Remove(saved);
  saved->Delete();
  trigger->m_pActionChain->AddElement(back);
  back->SwitchOn(target);
  EXPECT_EQ(AttackLocks(), 1);
  EXPECT_TRUE(g_pACommand->IsCommandBlocked(caster, 2));
  EXPECT_TRUE(g_pACommand->IsCommandBlocked(caster, 9));
  EXPECT_FALSE(g_pACommand->IsCommandBlocked(caster, eCmdMove));
  EXPECT_EQ(back->m_HolderLock.m_dwFlags, kGraspHolderStrongLock);
  caster->pType = &w.World().Type(TT_SOLDIER);
  Step(trigger);
  EXPECT_EQ(Carried(target, grip), 0);
  EXPECT_EQ(AttackLocks(), 0);
  EXPECT_FALSE(g_pACommand->IsCommandBlocked(caster, 2));
  EXPECT_FALSE(g_pACommand->IsCommandBlocked(caster, 9));
}

TEST_F(GraspedToggleTest, TheRowMakesAnEmptyGrip) {
  ElementPtr tree(CActionTreeBuilder().BuildFromText("#10321 0"));
  auto* held = Only<CToggleSpellAction_Grasped>(static_cast<_TgActElement*>(tree.get()));
  ASSERT_NE(held, nullptr);
  EXPECT_FALSE(held->m_Holder.IsValid());
  EXPECT_EQ(held->m_HolderLock.m_dwFlags, 0u);
}

}  // namespace grasped_toggle_test
