// Shape shifting in a small world: refusals, the enemy item, the item that
// remembers the old form, the weapon that ends a shift, and the return.
#include <gtest/gtest.h>

#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "spells/forms/ShapeShift.h"
#include "spells/tests/ShiftTestWorld.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/production/MorphController.h"
#include "world/entities/Entity.h"

namespace shape_shift_test {

constexpr DWORD kShiftItemUid = 5560001;
constexpr DWORD kEnemyItemUid = 5560002;

// Fixture that turns plain unit types into what a shift needs: the tree and gold mine types become
// its two items, and the tower type becomes the source of the shifted unit's weapon.
class ShapeShiftTest : public spell_test::ShiftWorldTest {
 protected:
  void SetUp() override {
    ShiftWorldTest::SetUp();
    MakeItem(TT_TREE, kShiftItemUid, nullptr);
    MakeItem(TT_GOLDMINE, kEnemyItemUid, nullptr);
    SetUid(TT_TOWER, kShiftWeaponSourceUid);
    weapons = &w.World().Type(TT_TOWER).AttackShell->weapons;
    weapons->resize(2);
    (*weapons)[0].pWeapon = &first;
    (*weapons)[1].pWeapon = &second;
    first.dwUniqueId = 71;
    second.dwUniqueId = 72;
  }
  void TearDown() override {
    // first and second die with the fixture while the list belongs to the tower type, so the list
    // is emptied before it can hold dangling pointers.
    weapons->clear();
    ShiftWorldTest::TearDown();
  }
  static SShiftTypeKey Key(WORD type) { return SShiftTypeKey{type, TestTypeUniqueId(type)}; }
  // The mimicry of 10214 and the fixed form of 10217.
  static CSpellAction_ShapeShift Mimicry(DWORD duration) {
    // The empty form key selects mimicry: the caster takes the target's type, and the second key
    // names the item given when the target is an enemy.
    return CSpellAction_ShapeShift(SShiftTypeKey{TT_TREE, kShiftItemUid}, SShiftTypeKey{TT_GOLDMINE, kEnemyItemUid},
                                   duration, SShiftTypeKey{}, nullptr, nullptr);
  }
  static CSpellAction_ShapeShift Into(WORD form, DWORD duration) {
    // Here the form is fixed and the enemy item key is empty, and it is the target, not the
    // caster, that changes.
    return CSpellAction_ShapeShift(SShiftTypeKey{TT_TREE, kShiftItemUid}, SShiftTypeKey{}, duration, Key(form), nullptr,
                                   nullptr);
  }
  // Kills the unit and steps the die controller until DeadTime is set. The loop gives up after
  // frame 39, so a caller has to check DeadTime itself. Frames are 33 ms apart: frame 1 runs at
  // 1033, frame 39 at 2287.
  void RunDeath(SEntity* e) {
    g_pCADie->Kill(e, 0, 0, nullptr, 255);
    for (LONG frame = 1; frame < 40 && e->DeadTime == 0; ++frame) {
      w.SetFrame(frame);
      SetTime(1000 + frame * 33);
      g_pCADie->Run();
    }
  }

  std::vector<SAttackWeapon>* weapons = nullptr;
  WeaponShell first;
  WeaponShell second;
};

TEST_F(ShapeShiftTest, MimicryOfTheCastersOwnTypeIsRefused) {
  SEntity* caster = At(10.0f, 10.0f, 1, TT_SOLDIER);
  SEntity* target = At(14.0f, 10.0f, 2, TT_SOLDIER);
  CSpellAction_ShapeShift shift = Mimicry(5000);
  EXPECT_FALSE(shift.CanApply(caster, target));
  SActionContext run = Context(caster, target);
  // Apply is called although CanApply said no, because it has to refuse by itself: no item and no
  // result flags.
  shift.Apply(&run);
  EXPECT_EQ(Item(caster, kShiftItemUid), nullptr);
  EXPECT_EQ(run.dwResultFlags, 0u);
  // A target that already carries the item is refused too.
  SEntity* worker = At(18.0f, 10.0f, 2, TT_WORKER);
  // The same caster and shift pass before the item is added and fail after it, so the item alone
  // makes the difference.
  EXPECT_TRUE(shift.CanApply(caster, worker));
  g_pCAOnTrigger->AddItemTriggerFor(worker, kShiftItemUid, worker);
  EXPECT_FALSE(shift.CanApply(caster, worker));
}

TEST_F(ShapeShiftTest, TheEnemyItemLastsTheDurationLessATenthOfASecondAndAtLeastThat) {
  Enemies(1, 2);
  // The enemy item's time is the duration less 100, but not under 100: 5000 gives 4900, 150 would
  // give 50 and is raised to 100, 200 lands exactly on 100, and 201 gives 101.
  struct Case {
    DWORD duration, enemy;
  } cases[] = {{5000, 4900}, {150, 100}, {200, 100}, {201, 101}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration);
    // New units per case, since the previous caster has become a worker itself, and mimicry of the
    // caster's own type is refused.
    SEntity* caster = At(10.0f, 10.0f, 1, TT_SOLDIER);
    SEntity* target = At(14.0f, 10.0f, 2, TT_WORKER);
    CSpellAction_ShapeShift shift = Mimicry(c.duration);
    SActionContext run = Context(caster, target);
    shift.Apply(&run);
    EXPECT_EQ(caster->pType, &w.World().Type(TT_WORKER)) << "the caster takes the target's form";
    EXPECT_NE(run.dwResultFlags & 0x200u, 0u);
    _EntityTriggerElement* enemy = Item(caster, kEnemyItemUid);
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(enemy->m_dwDuration, c.enemy);
    // Both bits have to be set; comparing with the mask is stricter than testing for non-zero,
    // which one bit would satisfy.
    EXPECT_EQ(enemy->m_dwFlags & 0x60u, 0x60u);
    ASSERT_NE(Item(caster, kShiftItemUid), nullptr);
    EXPECT_EQ(Item(caster, kShiftItemUid)->m_dwDuration, c.duration);
  }
  // A target of an ally gives no enemy item.
  SEntity* caster = At(10.0f, 20.0f, 1, TT_SOLDIER);
  SEntity* friendly = At(14.0f, 20.0f, 1, TT_WORKER);
  CSpellAction_ShapeShift shift = Mimicry(5000);
  SActionContext run = Context(caster, friendly);
  shift.Apply(&run);
  EXPECT_NE(Item(caster, kShiftItemUid), nullptr);
  EXPECT_EQ(Item(caster, kEnemyItemUid), nullptr);
}

TEST_F(ShapeShiftTest, AnEstimateCountsAndShiftsNothing) {
  SEntity* caster = At(10.0f, 10.0f, 1, TT_SOLDIER);
  SEntity* target = At(14.0f, 10.0f, 2, TT_WORKER);
  CSpellAction_ShapeShift shift = Into(TT_SOLDIER, 3000);
  // The third argument makes this context an estimate: Apply adds 1 to fTotalA and leaves type and
  // items alone.
  SActionContext estimate = Context(caster, target, 2);
  shift.Apply(&estimate);
  EXPECT_EQ(estimate.fTotalA, 1.0f);
  EXPECT_EQ(target->pType, &w.World().Type(TT_WORKER));
  EXPECT_EQ(Item(target, kShiftItemUid), nullptr);
}

TEST_F(ShapeShiftTest, TheShiftedUnitCarriesTheOldFormAndAWeaponAndReturnsWhenTheItemEnds) {
  SEntity* caster = At(10.0f, 10.0f, 1, TT_SOLDIER);
  SEntity* target = At(14.0f, 10.0f, 2, TT_WORKER);
  CSpellAction_ShapeShift shift = Into(TT_SOLDIER, 3000);
  // An arbitrary mark, followed further down into the return element to show that the shift hands
  // its return visuals on.
  shift.m_vsReturn.iLightSource = 4;
  SActionContext run = Context(caster, target);
  shift.Apply(&run);
  ASSERT_EQ(target->pType, &w.World().Type(TT_SOLDIER));
  _EntityTriggerElement* item = Item(target, kShiftItemUid);
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->m_pActionChain, nullptr);
  auto* back = dynamic_cast<CSpellAction_ShapeShiftBack*>(item->m_pActionChain->FindByName("CSpellAction_ShapeShiftBack"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_OldForm.dwUniqueId, TestTypeUniqueId(TT_WORKER));
  EXPECT_EQ(back->m_Item.dwUniqueId, kShiftItemUid);
  EXPECT_EQ(back->m_vsReturn.iLightSource, 4);
  // The weapon of the source type: its first for an ordinary form.
  ASSERT_EQ(CAAttack::GetWeaponCount(target), 1);
  EXPECT_EQ(CAAttack::GetWeapon(target, 0)->m_pShell, &first);
  // Before the end nothing changes; at the end the morph is queued and
  // carried out in the Morph controller's next step.
  SetTime(static_cast<LONG>(item->m_dwStartTime + 2999));
  g_pCAOnTrigger->StepTriggers(target);
  ASSERT_NE(Item(target, kShiftItemUid), nullptr);
  // The item is read here for the last time; the step that follows takes it off the unit.
  SetTime(static_cast<LONG>(item->m_dwStartTime + 3000));
  g_pCAOnTrigger->StepTriggers(target);
  EXPECT_EQ(Item(target, kShiftItemUid), nullptr);
  EXPECT_EQ(target->pType, &w.World().Type(TT_SOLDIER));
  g_pCAMorph->Step();
  EXPECT_EQ(target->pType, &w.World().Type(TT_WORKER));
}

TEST_F(ShapeShiftTest, TheElementOfTheShiftWeaponsHitUndoesTheShift) {
  SEntity* caster = At(10.0f, 10.0f, 1, TT_SOLDIER);
  SEntity* target = At(14.0f, 10.0f, 2, TT_WORKER);
  CSpellAction_ShapeShift shift = Into(TT_SOLDIER, 3000);
  SActionContext run = Context(caster, target);
  shift.Apply(&run);
  ASSERT_NE(Item(target, kShiftItemUid), nullptr);
  CActionParamList params;
  // Row 10215 needs just the item to remove, and the unit that was hit is both caster and target
  // of the chain.
  params.AddReference(SActionRef{TT_TREE, kShiftItemUid});
  spell_test::ChainPtr hit(BuildActionElementFromParams(10215, params));
  ASSERT_NE(hit, nullptr);
  SActionContext self = Context(target, target);
  // No time has passed, so the item's removal, and not the end of its duration, is what queues the
  // morph carried out below.
  hit->Execute(&self);
  EXPECT_EQ(Item(target, kShiftItemUid), nullptr);
  g_pCAMorph->Step();
  EXPECT_EQ(target->pType, &w.World().Type(TT_WORKER));
}

TEST_F(ShapeShiftTest, AKilledShiftedUnitIsNotMorphedBack) {
  SEntity* caster = At(10.0f, 10.0f, 1, TT_SOLDIER);
  SEntity* target = At(14.0f, 10.0f, 2, TT_WORKER);
  CSpellAction_ShapeShift shift = Into(TT_SOLDIER, 3000);
  SActionContext run = Context(caster, target);
  shift.Apply(&run);
  ASSERT_EQ(target->pType, &w.World().Type(TT_SOLDIER));
  RunDeath(target);
  ASSERT_NE(target->DeadTime, 0u);
  // Whether the item outlives the death is left open. If it is still there, removing it by hand
  // runs the path that would queue a morph back.
  if (_EntityTriggerElement* item = Item(target, kShiftItemUid)) g_pCAOnTrigger->RemoveEntityTrigger(target, item);
  g_pCAMorph->Step();
  EXPECT_EQ(target->pType, &w.World().Type(TT_SOLDIER));
}

TEST_F(ShapeShiftTest, AGroundTargetTakesAFlyingFormOnlyWhereThatFormMayStand) {
  // Terrain index 1 marks the form as a flying one; with 0 it would count as a ground form and go
  // untested.
  w.World().Type(TT_FLYER).cTerrainIndex = 1;
  struct Case {
    WORD form;
    BYTE targetLayer;
    bool offTheGrid;
    bool allowed;
  } cases[] = {
      {TT_FLYER, 0, true, false},   // nowhere to stand
      {TT_FLYER, 0, false, true},   // free air above the target
      {TT_SOLDIER, 0, true, true},  // a ground form is not tested
      {TT_FLYER, 1, true, true},    // a flying target is not tested
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.form) * 100 + c.targetLayer * 10 + c.offTheGrid);
    SEntity* caster = At(10.0f, 10.0f, 1, TT_ARCHER);
    SEntity* target = At(14.0f, 10.0f, 2, TT_WORKER);
    target->ucLayer = c.targetLayer;
    // The position is moved off the grid after the unit was placed normally, so there is no cell
    // where the flying form could stand.
    if (c.offTheGrid) target->mpPos.sp.x = 500;
    EXPECT_EQ(Into(c.form, 3000).CanApply(caster, target), c.allowed);
    target->ucLayer = 0;
  }
  w.World().Type(TT_FLYER).cTerrainIndex = 0;
}

TEST_F(ShapeShiftTest, TheSpecialFormAsksTheSamePlayerTestOfBothOwners) {
  // The form key built below has to carry this same id, since the id is what selects the owner
  // test.
  SetUid(TT_ARCHER, kShiftSpecialFormUid);
  struct Case {
    BYTE casterKind, targetKind;
    bool casterTakesPart, targetTakesPart;
    bool allowed;
  } cases[] = {
      {6, 3, true, true, true},    // both pass
      {1, 1, true, true, true},    // both fail alike
      {6, 1, true, true, false},   // only the caster's passes
      {3, 3, true, false, false},  // the target's player takes no part
  };
  // The two owners need equal results, not success: kinds 6 and 3 pass and agree, 1 and 1 fail and
  // agree, 6 against 1 differ. In the last row kind 3 would pass, but without flag 0x4 the
  // target's player fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.casterKind) * 10 + c.targetKind);
    g_aPlayerRecords[1].ucKind = c.casterKind;
    g_aPlayerRecords[2].ucKind = c.targetKind;
    g_aPlayerRecords[1].dwFlags = c.casterTakesPart ? 0x4u : 0u;
    g_aPlayerRecords[2].dwFlags = c.targetTakesPart ? 0x4u : 0u;
    SEntity* caster = At(10.0f, 10.0f, 1, TT_SOLDIER);
    SEntity* target = At(14.0f, 10.0f, 2, TT_WORKER);
    CSpellAction_ShapeShift shift(SShiftTypeKey{TT_TREE, kShiftItemUid}, SShiftTypeKey{}, 3000,
                                  SShiftTypeKey{TT_ARCHER, kShiftSpecialFormUid}, nullptr, nullptr);
    EXPECT_EQ(shift.CanApply(caster, target), c.allowed);
  }
  g_aPlayerRecords[1].ucKind = g_aPlayerRecords[2].ucKind = 0;
}

}  // namespace shape_shift_test
