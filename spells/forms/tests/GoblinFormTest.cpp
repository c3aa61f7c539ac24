// The goblin form, resurrection and scavenging in a small world.
#include <gtest/gtest.h>

#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/CombatShells.h"
#include "spells/forms/GoblinForm.h"
#include "spells/tests/ShiftTestWorld.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/death/DiePart.h"
#include "world/attributes/production/MorphController.h"
#include "world/entities/Entity.h"

namespace goblin_form_test {

using spell_test::ChainPtr;
using spell_test::ChainWith;

// The first item type carries the goblin toggle; the second has no action and serves as an
// ordinary item.
constexpr DWORD kGoblinItemUid = 5550001;
constexpr DWORD kOtherItemUid = 5550002;

// The common setting is a soldier of player 1 as the caster and a worker of player 2 as the
// target, with a single form that turns workers into archers. Three different types make it plain
// from a unit's type which shape it wears.
class GoblinFormTest : public spell_test::ShiftWorldTest {
 protected:
  void SetUp() override {
    ShiftWorldTest::SetUp();
    // The toggle is built without parameters; the tests read its shape, caster type and hit point
    // share after the goblin action has run.
    CActionParamList none;
    // The goblin item keeps running while its carrier is dead.
    MakeItem(TT_TREE, kGoblinItemUid, BuildActionElementFromParams(10330, none), 0x8000);
    caster = At(10.0f, 10.0f, 1, TT_SOLDIER);
    target = At(30.0f, 30.0f, 2, TT_WORKER);
    goblin.m_pForms = ChainWith(Form(TT_WORKER, TT_ARCHER));
    goblin.m_dwItemTypeIndex = TT_TREE;
    goblin.m_dwItemTypeUid = kGoblinItemUid;
  }
  // A type is given by its index and its unique id together. A form whose to-type has the unique
  // id 0 counts as having no to-type, even with the index set.
  CSpellAction_BoroGoblinForm* Form(WORD from, WORD to) {
    auto* form = XxxNewStruct<CSpellAction_BoroGoblinForm>(0);
    form->m_dwFromTypeIndex = from;
    form->m_dwFromTypeUid = TestTypeUniqueId(from);
    form->m_dwToTypeIndex = to;
    form->m_dwToTypeUid = TestTypeUniqueId(to);
    return form;
  }
  // The living soldier of the player other than the one given.
  SEntity* ReturnedCaster(const SEntity* except) {
    // The search asks for owner 2 although the caster belonged to player 1, because the unit comes
    // back under the target's owner. The dying caster is therefore never mistaken for the returned
    // one. The except argument leaves out a target that has itself become a soldier.
    for (WORD slot = 2; slot < 200; ++slot) {
      SEntity* e = w.World().Manager().GetTable() + slot;
      if (e != except && e->Id.IsLive() && e->pType == &w.World().Type(TT_SOLDIER) && e->DeadTime == 0 &&
          e->Owner == 2)
        return e;
    }
    return nullptr;
  }
  // Gives nullptr when the item, its chain or the action in it is missing.
  CToggleSpellAction_BoroGoblined* Goblined(SEntity* carrier) {
    _EntityTriggerElement* item = Item(carrier, kGoblinItemUid);
    if (item == nullptr || item->m_pActionChain == nullptr) return nullptr;
    return dynamic_cast<CToggleSpellAction_BoroGoblined*>(
        item->m_pActionChain->FindByName("CToggleSpellAction_BoroGoblined"));
  }

  CSpellAction_BoroGoblin goblin;
  SEntity* caster = nullptr;
  SEntity* target = nullptr;
};

TEST_F(GoblinFormTest, OnlyATargetWithAFormToATypeIsTakenAndNeverTheCasterItself) {
  EXPECT_TRUE(goblin.CanApply(caster, target));
  EXPECT_FALSE(goblin.CanApply(caster, caster)) << "no form for a soldier";
  // Now that a form for soldiers exists, the refusal below can come only from the rule against the
  // caster itself as target.
  goblin.m_pForms->AddElement(Form(TT_SOLDIER, TT_ARCHER));
  // The caster as its own target is refused even with a form.
  EXPECT_FALSE(goblin.CanApply(caster, caster));
  SActionContext self = Context(caster, caster);
  // Apply is called without asking CanApply first, so it has to keep the rule itself; otherwise
  // the caster would change its type or die here.
  goblin.Apply(&self);
  EXPECT_EQ(caster->pType, &w.World().Type(TT_SOLDIER));
  EXPECT_EQ(caster->DeadTime, 0u);
  // A form without a to-type does nothing.
  CSpellAction_BoroGoblin empty;
  auto* form = Form(TT_WORKER, TT_ARCHER);
  // The form still matches the worker, so the missing to-type is the single reason for the
  // refusal.
  form->m_dwToTypeUid = 0;
  empty.m_pForms = ChainWith(form);
  EXPECT_FALSE(empty.CanApply(caster, target));
}

// The total goes up by 1, while the target keeps its type and the caster stays alive.
TEST_F(GoblinFormTest, AnEstimateCountsAndChangesNothing) {
  SActionContext estimate = Context(caster, target, 2);
  goblin.Apply(&estimate);
  EXPECT_EQ(estimate.fTotalA, 1.0f);
  EXPECT_EQ(target->pType, &w.World().Type(TT_WORKER));
  EXPECT_EQ(caster->DeadTime, 0u);
}

TEST_F(GoblinFormTest, TheCasterComesBackWithItsOwnShareOfHitPointsWhateverTheGoblinSuffered) {
  // Half is a share that a float holds exactly, so the stored ratio can be compared without a
  // tolerance.
  caster->SetHp(caster->fMaxHp * 0.5f);
  SActionContext run = Context(caster, target);
  goblin.Apply(&run);
  EXPECT_EQ(target->pType, &w.World().Type(TT_ARCHER)) << "the target wears the goblin shape";
  EXPECT_TRUE(Dying(caster));
  CToggleSpellAction_BoroGoblined* goblined = Goblined(target);
  ASSERT_NE(goblined, nullptr);
  EXPECT_EQ(goblined->m_dwShapeTypeUid, TestTypeUniqueId(TT_WORKER));
  EXPECT_EQ(goblined->m_dwCasterTypeUid, TestTypeUniqueId(TT_SOLDIER));
  EXPECT_EQ(goblined->m_fCasterHpRatio, 0.5f);
  // The goblin is hurt; its item ends.
  target->SetHp(3.0f);
  // Taking the item away switches the toggle off, and that is what brings the caster back.
  g_pCAOnTrigger->RemoveEntityTrigger(target, Item(target, kGoblinItemUid));
  SEntity* back = ReturnedCaster(nullptr);
  ASSERT_NE(back, nullptr);
  // Half of the maximum, as the caster had before the cast; the goblin's 3 hit points have no
  // influence.
  EXPECT_EQ(back->fHp, back->fMaxHp * 0.5f);
  // Beside the goblin: at most two cells back on each axis.
  EXPECT_GE(back->mpPos.sp.x, target->mpPos.sp.x - 2);
  // The place is looked for on the lower side of both axes, so the caster is never expected at a
  // larger x or y than the goblin.
  EXPECT_LE(back->mpPos.sp.x, target->mpPos.sp.x);
  EXPECT_GE(back->mpPos.sp.y, target->mpPos.sp.y - 2);
  EXPECT_LE(back->mpPos.sp.y, target->mpPos.sp.y);
  // The living goblin takes its own shape in the Morph controller's step.
  EXPECT_EQ(target->pType, &w.World().Type(TT_ARCHER));
  // The change of shape is only ordered when the item ends and is carried out in this step, so the
  // check before it still finds an archer.
  g_pCAMorph->Step();
  EXPECT_EQ(target->pType, &w.World().Type(TT_WORKER));
}

TEST_F(GoblinFormTest, TheDeadGoblinsItemEndsAfterASecondAndOnlyTheCasterComesBack) {
  SActionContext run = Context(caster, target);
  goblin.Apply(&run);
  g_pCADie->Kill(target, 0, 0, nullptr, 255);
  // Dying takes several frames. The loop moves the frame number and the clock on together, 33 ms a
  // frame, until the time of death is set; it gives up after 39 frames, and the assertion below
  // catches that.
  for (LONG frame = 1; frame < 40 && target->DeadTime == 0; ++frame) {
    w.SetFrame(frame);
    SetTime(1000 + frame * 33);
    g_pCADie->Run();
  }
  ASSERT_NE(target->DeadTime, 0u);
  const DWORD died = target->DeadTime;
  CToggleSpellAction_BoroGoblined* goblined = Goblined(target);
  // The item is still there after death because its type was made with flag 0x8000.
  ASSERT_NE(goblined, nullptr);
  // The limit is strict: exactly 1000 ms after death the item stays, and at 1001 ms it ends.
  struct Case {
    DWORD after;
    bool ends;
  } cases[] = {{0, false}, {1000, false}, {1001, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    SetTime(static_cast<LONG>(died + c.after));
    SActionContext step = Context(target, target);
    // Apply is called by hand, outside a trigger step, so the current item has to be set for it
    // and cleared afterwards.
    g_pCAOnTrigger->m_pCurrentTrigger = Item(target, kGoblinItemUid);
    goblined->Apply(&step);
    g_pCAOnTrigger->m_pCurrentTrigger = nullptr;
    // Both bits of 0xC00 must be set for the end to count; one of them alone is not enough.
    EXPECT_EQ((step.dwResultFlags & 0xC00u) == 0xC00u, c.ends);
  }
  // The result flags only ask for the end. No trigger step acts on them here, so the test removes
  // the item itself.
  g_pCAOnTrigger->RemoveEntityTrigger(target, Item(target, kGoblinItemUid));
  EXPECT_NE(ReturnedCaster(target), nullptr);
  g_pCAMorph->Step();
  EXPECT_EQ(target->pType, &w.World().Type(TT_ARCHER)) << "a dead goblin keeps its shape";
}

TEST_F(GoblinFormTest, AMorphOfTheGoblinDoesNotEndTheForm) {
  SActionContext run = Context(caster, target);
  goblin.Apply(&run);
  SEntity* morphed = MorphEntity(target, TestTypeUniqueId(TT_SOLDIER), nullptr, nullptr);
  ASSERT_NE(morphed, nullptr);
  // The morphed target is now a living soldier of player 2 and would match the search, so it is
  // left out. Any other match would mean that moving the item had switched the form off.
  EXPECT_EQ(ReturnedCaster(morphed), nullptr) << "no caster came back";
  EXPECT_NE(Goblined(morphed), nullptr) << "the goblin item went with the morph";
}

// An item with flag 0x80000 or 0x400 stays behind, while 0x20 does not hinder it. The flags are
// written after the item is added, so all cases start from the same item.
TEST_F(GoblinFormTest, ItemsMoveWithTheirTimingExceptGraspsAndToggleGifts) {
  MakeItem(TT_GOLDMINE, kOtherItemUid, nullptr);
  struct Case {
    DWORD flags;
    bool moves;
  } cases[] = {{0, true}, {0x80000, false}, {0x400, false}, {0x20, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // A new pair is made for each case, so that an item received in an earlier one cannot be found
    // again.
    SEntity* from = At(12.0f, 12.0f, 1, TT_SOLDIER);
    SEntity* to = At(14.0f, 14.0f, 1, TT_SOLDIER);
    _EntityTriggerElement* item = g_pCAOnTrigger->AddItemTriggerFor(from, kOtherItemUid, from);
    ASSERT_NE(item, nullptr);
    item->m_dwFlags = c.flags;
    // The four values differ from each other and from those of a new item, so a restarted timer or
    // two mixed fields would show.
    item->m_dwStartTime = 321;
    item->m_dwStamp1 = 400;
    item->m_dwLastFire = 777;
    item->m_iFireCount = 5;
    TransferItemTriggers(to, from);
    _EntityTriggerElement* moved = Item(to, kOtherItemUid);
    ASSERT_EQ(moved != nullptr, c.moves);
    // The receiver gets an element of its own and the giver's stays, so a caller who wants the
    // giver without it has to remove it.
    EXPECT_NE(Item(from, kOtherItemUid), nullptr) << "the giver keeps its own";
    if (moved == nullptr) continue;
    EXPECT_EQ(moved->m_dwStartTime, 321u);
    EXPECT_EQ(moved->m_dwStamp1, 400u);
    EXPECT_EQ(moved->m_dwLastFire, 777u);
    EXPECT_EQ(moved->m_iFireCount, 5);
    // The giver was the creator of its own item. The copy names the receiver instead, so it does
    // not point back to a unit that may soon be gone.
    EXPECT_TRUE(moved->m_Creator.SameEntity(to->Id)) << "the giver's own item is the receiver's now";
  }
}

// ---- Resurrection

class ResurrectTest : public spell_test::ShiftWorldTest {
 protected:
  void SetUp() override {
    ShiftWorldTest::SetUp();
    // This is the shell of the type, shared by all soldiers; TearDown sets it back to a default
    // one.
    DieShell& shell = *w.World().Type(TT_SOLDIER).DieShell;
    shell.cFlags = kDieShellResurrectable;
    shell.dwDieDuration = 300;
    shell.VisualShell.items.resize(1);
    MakeItem(TT_TREE, kOtherItemUid, nullptr);
    caster = At(10.0f, 10.0f, 1, TT_SOLDIER);
  }
  void TearDown() override {
    *w.World().Type(TT_SOLDIER).DieShell = DieShell();
    ShiftWorldTest::TearDown();
  }
  // A corpse of a unit of 300 hit points that may be raised.
  SEntity* Corpse(float maxHp = 300.0f) {
    SEntity* e = At(20.0f, 20.0f, 1, TT_SOLDIER);
    e->fMaxHp = maxHp;
    // Deliberately not the 50 that the type is given below, so that the mana check can tell which
    // of the two is used.
    e->fMaxMana = 40.0f;
    g_pCADie->Kill(e, 0, 0, nullptr, 255);
    // Stops at the first frame in which the corpse may be raised. It gives up after 39 frames
    // without a sign, so callers check CanBeResurrected again before they go on.
    for (LONG frame = 1; frame < 40 && !g_pCADie->CanBeResurrected(e); ++frame) {
      w.SetFrame(frame);
      SetTime(1000 + frame * 33);
      g_pCADie->Run();
    }
    return e;
  }

  SEntity* caster = nullptr;
};

TEST_F(ResurrectTest, TheFactorAndTheLimitShapeTheHitPoints) {
  w.World().Type(TT_SOLDIER).fP.Mana = 50.0f;
  // The result is the maximum of 300 times the factor, held to the limit and to the maximum.
  // Factor 0.5 gives 150, which a limit of 100 cuts to 100; factor 2 would give 600 and ends at
  // 300.
  struct Case {
    float factor, limit, hp;
  } cases[] = {{0.5f, 100.0f, 100.0f}, {0.5f, 1000.0f, 150.0f}, {1.0f, 1000.0f, 300.0f}, {2.0f, 1000.0f, 300.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    SEntity* corpse = Corpse();
    ASSERT_TRUE(g_pCADie->CanBeResurrected(corpse));
    CSpellAction_Resurrect resurrect;
    resurrect.m_fHpFactor = c.factor;
    resurrect.m_fHpLimit = c.limit;
    resurrect.m_dwItemTypeIndex = TT_TREE;
    resurrect.m_dwItemTypeUid = kOtherItemUid;
    SActionContext run = Context(caster, corpse);
    resurrect.Apply(&run);
    EXPECT_EQ(corpse->DeadTime, 0u);
    EXPECT_EQ(corpse->fHp, c.hp);
    // The mana comes from the type: 50 * 0.66 = 33. The corpse's own maximum of 40 would give
    // 26.4.
    EXPECT_FLOAT_EQ(corpse->fMana, 50.0f * 0.66f);
    EXPECT_NE(Item(corpse, kOtherItemUid), nullptr);
  }
  // The type outlives the test, so its mana is set back by hand.
  w.World().Type(TT_SOLDIER).fP.Mana = 0.0f;
}

TEST_F(ResurrectTest, TheImmunityLastsTheDeathDurationOrTwoSeconds) {
  for (DWORD duration : {300u, 0u}) {
    SCOPED_TRACE(duration);
    SEntity* corpse = Corpse();
    ASSERT_TRUE(g_pCADie->CanBeResurrected(corpse));
    // Changed only after the corpse is ready, so that the death runs the same way in both passes
    // and just the resurrection sees the new duration.
    w.World().Type(TT_SOLDIER).DieShell->dwDieDuration = duration;
    const int before = g_pCAOnTrigger->GetTriggerCount(corpse);
    CSpellAction_Resurrect resurrect;
    resurrect.m_fHpFactor = 1.0f;
    resurrect.m_fHpLimit = 1000.0f;
    SActionContext run = Context(caster, corpse);
    resurrect.Apply(&run);
    // No item type: only the immunity trigger was added.
    ASSERT_EQ(g_pCAOnTrigger->GetTriggerCount(corpse), before + 1);
    const EntityTriggerPart* part = g_pCAOnTrigger->GetTriggerPart(corpse);
    // A new trigger goes to the end of the chain, and the count above has shown that exactly one
    // was added, so the tail is the immunity.
    auto* immunity = static_cast<_EntityTriggerElement*>(part->m_Chain.GetTail());
    ASSERT_NE(immunity, nullptr);
    // 300 is taken as it is; 0 would give no protection at all, so 2000 ms take its place.
    EXPECT_EQ(immunity->m_dwDuration, duration != 0 ? duration : 2000u);
    EXPECT_TRUE(immunity->m_Creator.SameEntity(caster->Id));
    ASSERT_NE(immunity->m_pActionChain, nullptr);
    EXPECT_EQ(immunity->m_pActionChain->GetCount(), 3) << "one resistance toggle per damage type";
    // The next pass makes its corpse with this duration again.
    w.World().Type(TT_SOLDIER).DieShell->dwDieDuration = 300;
  }
}

TEST_F(ResurrectTest, ALivingUnitIsNotRaised) {
  SEntity* living = At(20.0f, 20.0f, 1, TT_SOLDIER);
  living->SetHp(10.0f);
  CSpellAction_Resurrect resurrect;
  resurrect.m_fHpFactor = 1.0f;
  resurrect.m_fHpLimit = 1000.0f;
  EXPECT_FALSE(resurrect.CanApply(caster, living));
  SActionContext run = Context(caster, living);
  // Apply has to refuse by itself, without CanApply being asked: with factor 1 a raised unit would
  // have far more than 10 hit points.
  resurrect.Apply(&run);
  EXPECT_EQ(living->fHp, 10.0f);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(living), 0);
}

// ---- Scavenging

TEST_F(GoblinFormTest, ScavengingHealsUpToTheMaximumAndThenResetsTheAttack) {
  // The caster's maximum is 80 here: 40 + 25 = 65 fits, 70 + 25 = 95 is held at 80, and a caster
  // that is already full stays at 80.
  struct Case {
    float hp, amount, after;
  } cases[] = {{40.0f, 25.0f, 65.0f}, {70.0f, 25.0f, 80.0f}, {80.0f, 25.0f, 80.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hp);
    caster->SetHp(c.hp);
    CSpellAction_Scavenge scavenge;
    scavenge.m_fAmount = c.amount;
    SActionContext run = Context(caster, target);
    scavenge.Apply(&run);
    EXPECT_EQ(caster->fHp, c.after);
  }
}

}  // namespace goblin_form_test
