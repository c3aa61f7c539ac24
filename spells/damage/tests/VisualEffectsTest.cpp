// The visual-effect services and the spell that settles a visual: what they
// attach or create, how long it lasts, and the spell's saved form.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/objects/W3Object.h"
#include "gamedata/actions/ActionFactory.h"
#include "spells/elements/CompositeBuilders.h"
#include "spells/damage/StandardHpModify.h"
#include "spells/damage/VisualEffects.h"
#include "spells/tests/ShiftTestWorld.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypeCopy.h"
#include "world/entities/EntityTypes.h"

namespace visual_effects_test {

using namespace spell_test;

// A 3D object of one animation of the given frame count.
struct SAnimatedObject {
  // When this body runs, object and instance are both constructed already, so instance was given
  // the address of an object that receives its single animation only here.
  explicit SAnimatedObject(LONG frames) {
    std::vector<SW3Animation> animations(1);
    animations[0].iFrameCount = frames;
    object.InitFromModel(nullptr, nullptr, "effect object", CW3ModelData(), animations, false, 0, nullptr);
  }
  // Has to stay declared ahead of instance: members are built in this order and destroyed in
  // reverse, so the object outlives the instance that was given its address.
  CW3Object object;
  CW3ObjectInstance instance{&object, 0};
};

// Gives each test a world in which the effect item exists, plus a one-item visual whose object has
// a 29-frame animation. The visual points into the fixture member animated, so a set copied from
// it must not be followed once the fixture is gone.
class VisualEffectsTest : public ShiftWorldTest {
 protected:
  void SetUp() override {
    ShiftWorldTest::SetUp();
    // The failure state is reset both before and after a test, so a failure recorded by one cannot
    // show up in the VisualEffectServicesFailed check of another.
    ClearVisualEffectFailure();
    MakeItem(TT_TREE, kEffectItemUniqueId, nullptr);
    visual.items.resize(1);
    visual.items[0].pObject = &animated.instance;
    // The object holds one animation, so index 3 names none of them. The value serves to recognise
    // the item in a copied set, and the 990 ms expected below shows that the length does not
    // follow this index.
    visual.items[0].iAnimIndex = 3;
  }
  void TearDown() override {
    ClearVisualEffectFailure();
    ShiftWorldTest::TearDown();
  }
  // A snapshot of entity pointers, taken before a call so that the test can tell afterwards
  // whether an entity was added.
  std::vector<SEntity*> AllEntities() {
    std::vector<SEntity*> all;
    SEntityIterator it(nullptr);
    while (SEntity* e = it.Next()) all.push_back(e);
    return all;
  }

  SAnimatedObject animated{29};  // 990 ms
  SVisualSet visual;
};

TEST_F(VisualEffectsTest, AttachAnswersTheTriggersPairAndKeepsACopyOfTheVisual) {
  SEntity* unit = At(10, 10, 1);
  const SVisualEffectPair pair = AttachVisualEffect(unit, &visual, 500);
  ASSERT_FALSE(pair.IsEmpty());
  _EntityTriggerElement* trigger = Item(unit, kEffectItemUniqueId);
  ASSERT_NE(trigger, nullptr);
  EXPECT_EQ(pair.dwTriggerId, trigger->m_Handle.id);
  // The pair carries an id and a slot and no pointer, which is why it can still be looked up after
  // the trigger is removed.
  EXPECT_EQ(pair.dwCarrierSlot, unit->Id.wId);
  EXPECT_EQ(FindVisualEffectTrigger(pair), trigger);
  EXPECT_EQ(trigger->m_dwDuration, 500u);
  EXPECT_EQ(trigger->m_Creator.wId, unit->Id.wId);
  ASSERT_NE(trigger->m_pVisual, nullptr);
  ASSERT_EQ(trigger->m_pVisual->GetCount(), 1);
  EXPECT_EQ(trigger->m_pVisual->items[0].pObject, &animated.instance);
  EXPECT_EQ(trigger->m_pVisual->items[0].iAnimIndex, 3);
  // A copy goes with a copied trigger.
  std::unique_ptr<_EntityTriggerElement> copy(trigger->Clone());
  ASSERT_NE(copy->m_pVisual, nullptr);
  // Different addresses with equal contents: Clone duplicates the set, so removing the original
  // trigger below does not take the clone's visual with it.
  EXPECT_NE(copy->m_pVisual.get(), trigger->m_pVisual.get());
  EXPECT_EQ(copy->m_pVisual->GetCount(), 1);
  // Once the trigger is gone the pair names nothing.
  g_pCAOnTrigger->RemoveEntityTrigger(unit, trigger);
  EXPECT_EQ(FindVisualEffectTrigger(pair), nullptr);
  EXPECT_FALSE(VisualEffectServicesFailed());
}

TEST_F(VisualEffectsTest, NothingIsAttachedForAMissingOrEmptySetOrWithoutTheItem) {
  SEntity* unit = At(10, 10, 1);
  SVisualSet empty;
  // The casts give both list entries one type; with a bare nullptr beside &empty the loop could
  // not deduce the element type of the list.
  for (const SVisualSet* set : {static_cast<const SVisualSet*>(nullptr), static_cast<const SVisualSet*>(&empty)}) {
    const SVisualEffectPair pair = AttachVisualEffect(unit, set, 500);
    EXPECT_EQ(pair.dwTriggerId, 0u);
    EXPECT_EQ(pair.dwCarrierSlot, 0u);
  }
  EXPECT_EQ(Item(unit, kEffectItemUniqueId), nullptr);
  EXPECT_TRUE(AttachVisualEffect(nullptr, &visual, 500).IsEmpty());
  // Neither the all-zero pair that a refused attach answers nor an id with a slot nobody occupies
  // may resolve to a trigger.
  EXPECT_EQ(FindVisualEffectTrigger(SVisualEffectPair{}), nullptr);
  EXPECT_EQ(FindVisualEffectTrigger(SVisualEffectPair{5, 0xFFFFu}), nullptr);
}

TEST_F(VisualEffectsTest, ADurationOfMinusOneLastsTheFirstAnimation) {
  struct Case {
    LONG frames;
    LONG asked;
    DWORD expected;
  };
  // The expected times fit (frames + 1) * 33 ms: 29 frames give 30 * 33 = 990, and 0 frames still
  // give 33. Only -1 asks for this; 0 stays 0, and 1234 is kept although the animation is shorter.
  for (const Case& c : {Case{29, -1, 990}, Case{0, -1, 33}, Case{29, 0, 0}, Case{29, 1234, 1234}}) {
    SAnimatedObject object(c.frames);
    SVisualSet set;
    set.items.resize(1);
    set.items[0].pObject = &object.instance;
    EXPECT_EQ(VisualEffectDuration(&set, c.asked), c.expected) << c.frames << " " << c.asked;
  }
  // An item without an object has no animation.
  SVisualSet bare;
  bare.items.resize(1);
  // Without an object the answer is 0, not the 33 ms of an object with zero frames. A missing set
  // also gives 0, even when 700 ms were asked for.
  EXPECT_EQ(VisualEffectDuration(&bare, -1), 0u);
  EXPECT_EQ(VisualEffectDuration(nullptr, 700), 0u);
}

TEST_F(VisualEffectsTest, AnEffectEntityBelongsToPlayerTwelveAndHoldsTheVisual) {
  // Lends the worker type the unique id by which the service looks for its entity type. Without
  // this step creation fails, as the test after this one shows.
  SetUid(TT_WORKER, kEffectEntityUniqueId);
  const std::vector<SEntity*> before = AllEntities();
  // The fractions show that the cell is cut off and not rounded: 30.75 has to land in cell 30, not
  // 31.
  const Vec3 place{20.25f, 30.75f, 0.0f};
  SEntity* made = CreateVisualEffectEntity(w.World().MapEntity()->Id, place, &visual, -1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(std::find(before.begin(), before.end(), made), before.end());
  EXPECT_EQ(made->Owner, kEffectEntityOwner);
  ASSERT_NE(made->pType, nullptr);
  EXPECT_EQ(made->pType->etiIndex.dwUniqueId, kEffectEntityUniqueId);
  EXPECT_EQ(made->spPos.x, 20);
  EXPECT_EQ(made->spPos.y, 30);
  _EntityTriggerElement* trigger = Item(made, kEffectItemUniqueId);
  ASSERT_NE(trigger, nullptr);
  EXPECT_NE(trigger->m_dwFlags & kEffectEntityTriggerFlag, 0u);
  // The -1 passed at creation is already turned into the animation's length when the trigger is
  // stored.
  EXPECT_EQ(trigger->m_dwDuration, 990u);
  ASSERT_NE(trigger->m_pVisual, nullptr);
  EXPECT_EQ(trigger->m_pVisual->items[0].pObject, &animated.instance);
  // At an entity: its level and place.
  SEntity* unit = At(12, 14, 1);
  SEntity* at = CreateVisualEffectAt(unit, &visual, 200);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->spPos.x, 12);
  EXPECT_EQ(at->spPos.y, 14);
  EXPECT_EQ(Item(at, kEffectItemUniqueId)->m_dwDuration, 200u);
  EXPECT_FALSE(VisualEffectServicesFailed());
}

TEST_F(VisualEffectsTest, NoEffectEntityWithoutASetOrWithoutTheType) {
  const std::vector<SEntity*> before = AllEntities();
  SVisualSet empty;
  const EntityId map = w.World().MapEntity()->Id;
  EXPECT_EQ(CreateVisualEffectEntity(map, Vec3{20.0f, 20.0f, 0.0f}, &empty, 100), nullptr);
  EXPECT_EQ(CreateVisualEffectEntity(map, Vec3{20.0f, 20.0f, 0.0f}, nullptr, 100), nullptr);
  // The game has no effect entity type.
  EXPECT_EQ(CreateVisualEffectEntity(map, Vec3{20.0f, 20.0f, 0.0f}, &visual, 100), nullptr);
  EXPECT_EQ(CreateVisualEffectAt(nullptr, &visual, 100), nullptr);
  // An unchanged count shows that a refused call leaves no half-made entity in the world.
  EXPECT_EQ(AllEntities().size(), before.size());
}

TEST_F(VisualEffectsTest, SettleEffectShowsTheVisualForItsAnimationAndCountsInAnEstimate) {
  SEntity* caster = At(10, 10, 1);
  SEntity* target = At(12, 10, 2);
  CSpell_SettleEffect spell;
  spell.m_Visual = visual;
  // Mode 2 is the estimate: it adds 1 to the total and must leave the target untouched. It runs
  // ahead of the acting run, because a trigger left by that run would spoil the check for none.
  SActionContext estimate = Context(caster, target, 2);
  spell.Execute(&estimate);
  EXPECT_EQ(estimate.fTotalA, 1.0f);
  EXPECT_EQ(Item(target, kEffectItemUniqueId), nullptr);
  SActionContext run = Context(caster, target);
  spell.Execute(&run);
  _EntityTriggerElement* trigger = Item(target, kEffectItemUniqueId);
  ASSERT_NE(trigger, nullptr);
  EXPECT_EQ(trigger->m_dwDuration, 990u);
  EXPECT_EQ(run.fTotalA, 0.0f);
  // No target entity: nothing, not even a count.
  SActionContext place = Context(caster, target, 2, 2);
  // Run as an estimate on purpose: an acting run adds nothing to the total anyway, so only mode 2
  // can show that the count was left out.
  spell.Execute(&place);
  EXPECT_EQ(place.fTotalA, 0.0f);
}

// A damage element with its show word set shows the hit visual of the
// type it names on the unit it hits, for the length of the visual's first
// animation: only in an acting run and only when the hit took effect.
TEST_F(VisualEffectsTest, AHitShowsTheHitVisualOfTheNamedTypeOnTheTarget) {
  SEntity* caster = At(10, 10, 1);
  SEntity* target = At(12, 10, 2);
  target->fMaxHp = 100.0f;
  target->fHp = 50.0f;
  SEntityType* shown = GetEntityType(TT_TREE);
  ASSERT_NE(shown, nullptr);
  // The visual sits on the tree type, not on the target's own type, so a shown effect proves that
  // the element looked up the type it names.
  shown->vsHitVisual = visual;
  struct Case {
    DWORD mode;
    float amount;
    DWORD show;
    DWORD visualType;
    bool shows;
  };
  // The first case shows the visual and each later one changes a single condition: estimate mode,
  // a hit of 0, the show word off, a type that was given no visual, and an index without a type.
  for (const Case& c : {Case{1, 5.0f, 1, TT_TREE, true}, Case{2, 5.0f, 1, TT_TREE, false},
                        Case{1, 0.0f, 1, TT_TREE, false}, Case{1, 5.0f, 0, TT_TREE, false},
                        Case{1, 5.0f, 1, TT_SOLDIER, false}, Case{1, 5.0f, 1, 0xFFFFu, false}}) {
    target->fHp = 50.0f;
    _TAE_StandardHpModify element(0, c.amount, c.amount, 1);
    element.m_dwHitVisualType = c.visualType;
    element.m_dwShowHitVisual = c.show;
    SActionContext run = Context(caster, target, c.mode);
    element.Execute(&run);
    _EntityTriggerElement* trigger = Item(target, kEffectItemUniqueId);
    EXPECT_EQ(trigger != nullptr, c.shows) << c.mode << " " << c.amount << " " << c.show << " " << c.visualType;
    if (trigger != nullptr) {
      EXPECT_EQ(trigger->m_dwDuration, 990u);
      ASSERT_NE(trigger->m_pVisual, nullptr);
      EXPECT_EQ(trigger->m_pVisual->items[0].pObject, &animated.instance);
      // Removed so that the next case starts clean; a leftover trigger would be found again and
      // make a case that expects none fail.
      g_pCAOnTrigger->RemoveEntityTrigger(target, trigger);
    }
  }
  // Emptied because the set points at animated, which ends with the fixture, while the type was
  // changed in place.
  shown->vsHitVisual = SVisualSet();
}

// A player's copy of a type keeps the effect shell's hit visual and grasp
// flags of the global type.
TEST_F(VisualEffectsTest, APlayersCopyOfATypeKeepsTheEffectShell) {
  SEntityType from;
  from.vsHitVisual = visual;
  from.ucGraspFlags = 1;
  SEntityType to;
  AssignEntityType(to, from);
  // EXPECT lets the test go on after a mismatch, so the release at the end is still reached.
  EXPECT_EQ(to.vsHitVisual.GetCount(), 1);
  EXPECT_EQ(to.ucGraspFlags, 1);
  ReleaseCopiedEntityType(to);
}

TEST_F(VisualEffectsTest, SettleEffectSavesItsSetAfterTheClassId) {
  CSpell_SettleEffect spell;
  spell.m_Visual.items.resize(2);
  spell.m_Visual.items[0].iAnimIndex = 4;
  spell.m_Visual.items[1].fChance = 0.5f;
  spell.m_Visual.dwFlags = SVisualSet::kRandomItem;
  const std::vector<BYTE> bytes = SaveElement(&spell);
  // The class id, then exactly the set's own form.
  CXxxDArrayBase array;
  CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
  // Serialize runs on a copy, so writing the expected bytes cannot touch the spell that is
  // compared.
  SVisualSet copy = spell.m_Visual;
  copy.Serialize(stream);
  std::vector<BYTE> expected;
  PutDword(expected, ClassId("CSpell_SettleEffect"));
  expected.insert(expected.end(), array.items, array.items + array.count);
  EXPECT_EQ(bytes, expected);
  DWORD code = 0;
  ElementPtr loaded(LoadElement(bytes, &code));
  EXPECT_EQ(code, 0u);
  auto* back = dynamic_cast<CSpell_SettleEffect*>(loaded.get());
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->m_Visual.GetCount(), 2);
  EXPECT_EQ(back->m_Visual.items[0].iAnimIndex, 4);
  EXPECT_EQ(back->m_Visual.items[1].fChance, 0.5f);
  EXPECT_EQ(back->m_Visual.dwFlags, SVisualSet::kRandomItem);
  // A cut set fails the load with the set reader's code.
  for (std::size_t keep : {std::size_t{4}, bytes.size() - 1}) {
    // Keeping 4 bytes leaves just the class id and no set at all; keeping all but one cuts the set
    // at its last byte. Both ends of the range must give the same code.
    std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
    ElementPtr none(LoadElement(cut, &code));
    EXPECT_EQ(none, nullptr) << keep;
    EXPECT_EQ(code, 0x80048005u) << keep;
  }
}

TEST_F(VisualEffectsTest, Row10114BuildsASettleEffectInItsOwnChain) {
  // Registration has to come first, since the lookup of the row and the build both depend on it.
  XxxRegisterCompositeBuilders();
  ASSERT_NE(FindActionElementInfo(10114), nullptr);
  CActionParamList params;
  ChainPtr chain(BuildActionElementFromParams(10114, params));
  ASSERT_NE(chain, nullptr);
  EXPECT_NE(Only<CSpell_SettleEffect>(chain.get()), nullptr);
}

}  // namespace visual_effects_test
