// The standard damage element's draws, texts, values and test, and the
// spell actions of death: kill, share of the hit points, death at a touch,
// demolition and the life link.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "files/StringBuffer.h"
#include "gamedata/actions/ActionFactory.h"
#include "gameserver/players/PlayerRecords.h"
#include "spells/damage/DeathActions.h"
#include "spells/damage/StandardHpModify.h"
#include "spells/tests/SpellTestWorld.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/entities/EntityWorldAccess.h"

namespace death_actions_test {

using spell_test::ClassId;
using spell_test::LoadElement;
using spell_test::PutDword;
using spell_test::PutFloat;
using spell_test::SaveElement;

using spell_test::ChainPtr;
using spell_test::Deleter;
using spell_test::ElementPtr;

using spell_test::Only;

// The link counts are reached through free functions, not through the fixture's world, so they are
// cleared here to keep one test's links out of the next.
class DeathActionsTest : public spell_test::SpellWorldTest {
 protected:
  void TearDown() override {
    ResetLifeLinkCounts();
    spell_test::SpellWorldTest::TearDown();
  }
};

// ---- _TAE_StandardHpModify

TEST_F(DeathActionsTest, AnAmountBelowTheMeanIsFoldedAboutIt) {
  // The plain amount is 10 + 10 * u and the mean is 15. An amount up to and including the mean is
  // mirrored within the lower half, as 10 + 15 - amount: u = 0.2 gives 12, which becomes 13, and u
  // = 0.5 gives 15, which becomes 10. Above the mean it stays, so u = 0.7 gives 17.
  _TAE_StandardHpModify element(0, 10.0f, 20.0f);
  struct Case {
    float u;
    float amount;
  } cases[] = {{0.0f, 15.0f}, {0.2f, 13.0f}, {0.5f, 10.0f}, {0.7f, 17.0f}, {0.95f, 19.5f}};
  for (const Case& c : cases) EXPECT_NEAR(element.AmountFor(c.u), c.amount, 1e-5f) << c.u;
  // Refresh draws at random, so the loop can check just the bounds: the minimum may come out, the
  // maximum may not.
  for (int i = 0; i < 200; ++i) {
    element.Refresh();
    ASSERT_GE(element.m_fAmount, 10.0f);
    ASSERT_LT(element.m_fAmount, 20.0f);
  }
  // Equal bounds leave nothing to draw, and folding 25 about a mean of 25 gives 25 again, so an
  // exact comparison holds.
  _TAE_StandardHpModify fixed(0, 25.0f, 25.0f);
  fixed.Refresh();
  EXPECT_EQ(fixed.m_fAmount, 25.0f);
}

TEST_F(DeathActionsTest, TheDescriptionAddsAPlusOnlyAfterMoreThanOneCharacter) {
  // The third and fourth rows hold the boundary: one character before the text brings no plus, two
  // bring one. Equal bounds are written as a single number, and the last row shows rounding to the
  // nearest whole number, 2.4 to 2 and 7.6 to 8. The trailing space belongs to the expected text.
  struct Case {
    float minimum, maximum;
    const char* before;
    const char* after;
  } cases[] = {
      {25, 25, "", "25 "},
      {10, 20, "", "10 - 20 "},
      {10, 20, "x", "x10 - 20 "},
      {10, 20, "xy", "xy+10 - 20 "},
      {25, 25, "abc", "abc+25 "},
      {2.4f, 7.6f, "", "2 - 8 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    _TAE_StandardHpModify element(0, c.minimum, c.maximum);
    CStringBuffer text(c.before);
    element.Describe(&text, 0, nullptr);
    EXPECT_STREQ(text.GetText(), c.after);
  }
}

TEST_F(DeathActionsTest, TheBonusOfTheDamageModifiersIsDescribedAndCollected) {
  SEntity* soldier = At(10, 10, 1);
  CAttackPart* part = CAAttack::GetAttackPart(soldier);
  ASSERT_NE(part, nullptr);
  // The element's damage type 1 has to match the type the modifiers are added under below, or no
  // bonus would be found.
  _TAE_StandardHpModify element(1, 10.0f, 20.0f);
  struct Case {
    float add;
    const char* text;
  } cases[] = {{4.0f, "+4"}, {-3.0f, "-3"}, {0.0f, ""}, {0.4f, ""}, {2.6f, "+3"}};
  // The text rounds the bonus and leaves out a zero, so 0.4 writes nothing and 2.6 writes +3. The
  // collected line keeps the unrounded value, which is why it is compared with c.add itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.add);
    part->m_DamageModify.Add(1, 0.0f, c.add, 0.0f);
    CStringBuffer text;
    element.Describe(&text, 2, soldier);
    EXPECT_STREQ(text.GetText(), c.text);
    std::vector<SDamageInfoEntry> lines;
    SDamageInfoRecord record{soldier, &lines};
    element.CollectInfo(&record);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].fMin, 10.0f);
    EXPECT_EQ(lines[0].fMax, 20.0f);
    EXPECT_NEAR(lines[0].fBonus, c.add, 1e-5f);
    EXPECT_EQ(lines[0].dwDamageType, 1u);
    // Modifiers add up, so each case takes its own back; otherwise -3 after 4 would be described
    // as +1.
    part->m_DamageModify.Remove(1, 0.0f, c.add, 0.0f);
  }
  // Nothing for an entity without Attack data.
  SEntity* building = At(20, 20, 1, TT_BUILDING);
  CStringBuffer text;
  element.Describe(&text, 2, building);
  EXPECT_STREQ(text.GetText(), "");
  std::vector<SDamageInfoEntry> lines;
  SDamageInfoRecord record{building, &lines};
  element.CollectInfo(&record);
  EXPECT_TRUE(lines.empty());
}

TEST_F(DeathActionsTest, ModifiedValuesMoveTheRangeAndTheTestChangesNothing) {
  _TAE_StandardHpModify element(0, 10.0f, 20.0f);
  float values[2] = {2.0f, 4.0f};
  // The two values are added to the bounds, not put in their place: 10 + 2 and 20 + 4, with the
  // mean following to 18. The amount must lie in the moved range too, so one drawn before the
  // change may not remain below 12.
  element.ModifyValues(values);
  EXPECT_EQ(element.m_fMin, 12.0f);
  EXPECT_EQ(element.m_fMax, 24.0f);
  EXPECT_EQ(element.m_fMean, 18.0f);
  EXPECT_GE(element.m_fAmount, 12.0f);

  SEntity* caster = At(10, 10, 1);
  SEntity* enemy = At(12, 10, 2);
  const float hp = enemy->fHp;
  // CanApply answers whether the element would have an effect; the hit points are compared
  // afterwards because the answer must not cost the enemy any.
  EXPECT_TRUE(element.CanApply(caster, enemy));
  EXPECT_EQ(enemy->fHp, hp);
  // Healing a unit that lacks nothing has no effect.
  _TAE_StandardHpModify heal(0, 10.0f, 10.0f, 2);
  EXPECT_FALSE(heal.CanApply(caster, enemy));
  // Five missing hit points are enough for the heal to count, and they must still be missing after
  // the question.
  enemy->fHp = hp - 5.0f;
  EXPECT_TRUE(heal.CanApply(caster, enemy));
  EXPECT_EQ(enemy->fHp, hp - 5.0f);
  EXPECT_FALSE(heal.CanApply(caster, nullptr));
}

TEST_F(DeathActionsTest, TheHealingAndHitVisualRowsMakeTheirElements) {
  // All three rows get the same damage type and amount. They differ in the mode and in whether a
  // hit visual is passed, which 10044 does without.
  struct Case {
    int id;
    BYTE mode;
    DWORD visual, show;
  } cases[] = {{10044, 2, 0, 0}, {30001, 2, 6, 1006}, {30002, 1, 6, 1006}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CActionParamList params;
    // The first number of this reference becomes the damage type. Of the hit visual's reference,
    // the first number becomes the visual type and the second the show word.
    params.AddReference(SActionRef{2, 50});
    // One amount fills both bounds, so these elements have a fixed value of 7 and no spread.
    params.AddFloat(7.0f);
    if (c.id != 10044) params.AddReference(SActionRef{6, 1006});
    ChainPtr chain(BuildActionElementFromParams(c.id, params));
    auto* element = Only<_TAE_StandardHpModify>(chain.get());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_bMode, c.mode);
    EXPECT_EQ(element->m_dwDamageType, 2u);
    EXPECT_EQ(element->m_fMin, 7.0f);
    EXPECT_EQ(element->m_fMax, 7.0f);
    EXPECT_EQ(element->m_dwHitVisualType, c.visual);
    EXPECT_EQ(element->m_dwShowHitVisual, c.show);
  }
}

// ---- the actions

TEST_F(DeathActionsTest, AShareOfTheMaximumKillsAUnitLeftBelowOne) {
  // The maximum is 100, so 50 percent of it takes 50: 80 leaves 30, 51.5 leaves 1.5 and lives, and
  // 1 would fall to -49, which ends as 0 and a death. Taken from the current 80 instead, the same
  // percentage costs 40.
  struct Case {
    float hp;
    float percent;
    bool ofMaximum;
    float left;
    bool dies;
  } cases[] = {
      {1.0f, 50.0f, true, 0.0f, true},
      {80.0f, 50.0f, true, 30.0f, false},
      {80.0f, 50.0f, false, 40.0f, false},
      {51.5f, 50.0f, true, 1.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hp);
    // The first case kills its target, so every case gets a fresh pair of entities.
    SEntity* caster = At(10, 10, 1);
    SEntity* target = At(12, 10, 2);
    target->fMaxHp = 100.0f;
    target->fHp = c.hp;
    CSpellAction_PercentDamage action(c.percent, c.ofMaximum);
    SActionContext context = Context(caster, target);
    action.Execute(&context);
    EXPECT_EQ(target->fHp, c.left);
    DWORD flags = 0;
    EXPECT_EQ(Dying(target, &flags), c.dies);
    // The death flags are compared in their low byte only; higher bits are left out of the check.
    if (c.dies) EXPECT_EQ(flags & 0xFF, kPercentDamageDeathFlags);
  }
  SEntity* target = At(14, 10, 2);
  const float hp = target->fHp;
  CSpellAction_PercentDamage action(50.0f, true);
  // The last argument, 2, makes this context an estimate. It needs no caster here, adds 1 to both
  // totals and leaves the hit points alone.
  SActionContext estimate = Context(nullptr, target, 2);
  action.Execute(&estimate);
  EXPECT_EQ(target->fHp, hp);
  EXPECT_EQ(estimate.fTotalA, 1.0f);
  EXPECT_EQ(estimate.fTotalB, 1.0f);
}

TEST_F(DeathActionsTest, ADemolitionRefundsTheFractionOfABuildingsCostsAndKillsAnything) {
  // Four different costs, so that a refund booked to the wrong resource would show. At one half
  // they give 50, 20, 10 and 5.
  w.World().Type(TT_BUILDING).OnBuildShell->resources = SResourceValues{{100.0f, 40.0f, 20.0f, 10.0f}};
  SEntity* building = At(20, 20, 1, TT_BUILDING);
  SEntity* soldier = At(24, 20, 1);
  ASSERT_NE(building->apData[ED_ONBUILD], nullptr);
  CActionParamList params;
  // A fraction of 0 is read as the default of one half; the 0.25 at the end of the test is kept as
  // given.
  params.AddFloat(0.0f);
  ChainPtr chain(BuildActionElementFromParams(10216, params));
  auto* demolition = Only<CSpellAction_Demolition>(chain.get());
  ASSERT_NE(demolition, nullptr);
  EXPECT_EQ(demolition->fFraction, 0.5f);
  // Noted before the estimate runs, so anything the estimate paid out would spoil the sums checked
  // after the real run.
  const float before[4] = {g_aPlayerRecords[1].afResources[0], g_aPlayerRecords[1].afResources[1],
                           g_aPlayerRecords[1].afResources[2], g_aPlayerRecords[1].afResources[3]};
  SActionContext estimate = Context(nullptr, building, 2);
  demolition->Execute(&estimate);
  EXPECT_EQ(estimate.fTotalA, 1.0f);
  EXPECT_FALSE(Dying(building));
  SActionContext context = Context(nullptr, building);
  demolition->Execute(&context);
  const float refund[4] = {50.0f, 20.0f, 10.0f, 5.0f};
  // The context has no caster, and the refund still reaches player 1, the owner of the building.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g_aPlayerRecords[1].afResources[i], before[i] + refund[i]) << i;
  EXPECT_TRUE(Dying(building));
  // A unit without OnBuild data: nothing back, dead all the same.
  context = Context(nullptr, soldier);
  demolition->Execute(&context);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g_aPlayerRecords[1].afResources[i], before[i] + refund[i]) << i;
  EXPECT_TRUE(Dying(soldier));
  // A target that is already dying gives nothing again.
  context = Context(nullptr, building);
  demolition->Execute(&context);
  // The stock stays at one refund of 50 above the start, not two.
  EXPECT_EQ(g_aPlayerRecords[1].afResources[0], before[0] + refund[0]);

  CActionParamList quarter;
  quarter.AddFloat(0.25f);
  ChainPtr other(BuildActionElementFromParams(10216, quarter));
  ASSERT_NE(Only<CSpellAction_Demolition>(other.get()), nullptr);
  EXPECT_EQ(Only<CSpellAction_Demolition>(other.get())->fFraction, 0.25f);
}

TEST_F(DeathActionsTest, AKillOfTheCasterInAnEstimateChangesNothingAndCountsBothTotals) {
  SEntity* caster = At(10, 10, 1);
  SEntity* target = At(12, 10, 2);
  for (int id : {10237, 10238}) {
    SCOPED_TRACE(id);
    CActionParamList params;
    // Both ids take no parameters; the id alone decides whether the caster or the target is to
    // die.
    ChainPtr chain(BuildActionElementFromParams(id, params));
    auto* kill = Only<CSpellAction_Kill>(chain.get());
    ASSERT_NE(kill, nullptr);
    EXPECT_EQ(kill->dwKillCaster, id == 10238 ? 1u : 0u);
    SActionContext estimate = Context(caster, target, 2);
    kill->Execute(&estimate);
    EXPECT_EQ(estimate.fTotalA, 1.0f);
    EXPECT_EQ(estimate.fTotalB, 1.0f);
    EXPECT_FALSE(Dying(caster));
    EXPECT_FALSE(Dying(target));
  }
  CSpellAction_Kill killCaster(1);
  SActionContext context = Context(caster, target);
  killCaster.Execute(&context);
  EXPECT_TRUE(Dying(caster));
  EXPECT_FALSE(Dying(target));
  CSpellAction_Kill killTarget(0);
  // The first caster is dying by now, so a second one is needed to show that killing the target
  // spares the caster.
  SEntity* other = At(14, 10, 2);
  context = Context(other, target);
  killTarget.Execute(&context);
  EXPECT_TRUE(Dying(target));
  EXPECT_FALSE(Dying(other));
}

TEST_F(DeathActionsTest, DeathOnTouchWaitsForAUnitOfAnotherOwnerThanTheNeutrals) {
  SEntity* target = At(20, 20, 1);
  // These two and the tree stand 3 away, within the reach of 4, so it is their owner or type that
  // rules them out and not the distance. The far unit of player 2, about 28 away, is left out by
  // distance alone.
  At(23, 20, 12);
  At(20, 23, 13);
  SEntity* tree = At(17, 20, 2, TT_TREE);
  SEntity* far = At(40, 40, 2);
  CSpellAction_DieOnTouch action(4.0f);
  SActionContext context = Context(target, target);
  action.Execute(&context);
  EXPECT_FALSE(Dying(target)) << "neutral owners and a tree touch nobody";
  // At (22, 22) the enemy is about 2.8 from the target, within reach. The estimate comes first,
  // while the target is still alive, to show that it holds back even with a valid toucher present.
  SEntity* enemy = At(22, 22, 2);
  context = Context(target, target, 2);
  action.Execute(&context);
  EXPECT_FALSE(Dying(target)) << "an estimate does nothing";
  context = Context(target, target);
  action.Execute(&context);
  EXPECT_TRUE(Dying(target));
  // The unit that touched is recorded as the killer, not the caster, which here is the target
  // itself.
  EXPECT_EQ(g_pCADie->GetKiller(target), enemy);
  (void)tree;
  (void)far;
}

TEST_F(DeathActionsTest, LinkedLivesShareTheirHitPointsAndDieTogether) {
  std::vector<SEntity*> units;
  CEntityList list;
  for (int i = 0; i < 4; ++i) {
    SEntity* unit = At(10.0f + 3.0f * static_cast<float>(i), 10.0f, 1);
    unit->fMaxHp = 100.0f;
    unit->fHp = 100.0f;
    units.push_back(unit);
    list.AddEntity(unit);
  }
  std::vector<ChainPtr> links;
  // Only the first link is built as the sharing one. Building the chains already divides: 100
  // becomes 100 / 4 = 25, once for the group and not again for each link.
  for (int i = 0; i < 4; ++i) links.emplace_back(BuildLifeLinkChain(&list, i == 0));
  for (SEntity* unit : units) {
    EXPECT_EQ(unit->fHp, 25.0f);
    EXPECT_EQ(unit->fMaxHp, 25.0f);
    EXPECT_EQ(GetLifeLinkCount(unit), 4u);
  }
  // The sharing link evens the hit points out.
  units[1]->fHp = 5.0f;
  SActionContext context = Context(units[0], units[0]);
  // The four hold 25 + 5 + 25 + 25 = 80 together, so each ends at 20. Running the one sharing link
  // is enough for all of them.
  links[0]->GetElementAt(0)->Execute(&context);
  for (SEntity* unit : units) EXPECT_EQ(unit->fHp, 20.0f);
  // One dies: each other link kills its caster at its next run.
  g_pCADie->Kill(units[2], 0, 0, nullptr, 255);
  // Each link runs with its own unit as caster, since a link ends its caster and not the whole
  // group. The run for units[2] meets a unit that is already dying.
  for (int i = 0; i < 4; ++i) {
    SActionContext run = Context(units[static_cast<std::size_t>(i)], units[static_cast<std::size_t>(i)]);
    links[static_cast<std::size_t>(i)]->GetElementAt(0)->Execute(&run);
  }
  for (SEntity* unit : units) EXPECT_TRUE(Dying(unit));
  EXPECT_EQ(GetLifeLinkCount(units[0]), 0u);
  // Switching a link off clears the entity's count.
  SetLifeLinkCount(units[3], 4);
  // The count was set to 4 by hand just above, so the 0 that follows comes from SwitchOff.
  links[3]->GetElementAt(0)->SwitchOff(units[3]);
  EXPECT_EQ(GetLifeLinkCount(units[3]), 0u);
}

// A loaded entity takes its maximum from its type again (80 of 80 for a
// unit saved at 20 of 20): switched on while the game is read, the sharing
// link divides the linked entities' hit points and maximum by their number
// once more and sets their counts; the others, and any link switched on in
// a running game, change nothing.
TEST_F(DeathActionsTest, ALoadedSharingLinkDividesTheMaximaTheLoadGaveBack) {
  std::vector<SEntity*> units;
  CEntityList list;
  for (int i = 0; i < 4; ++i) {
    SEntity* unit = At(10.0f + 3.0f * static_cast<float>(i), 10.0f, 1);
    unit->fMaxHp = 80.0f;
    unit->fHp = 80.0f;
    units.push_back(unit);
    list.AddEntity(unit);
  }
  std::vector<ChainPtr> links;
  for (int i = 0; i < 4; ++i) links.emplace_back(BuildLifeLinkChain(&list, i == 0));
  // Switched on in a running game: nothing.
  for (std::size_t i = 0; i < 4; ++i) links[i]->GetElementAt(0)->SwitchOn(units[i]);
  // Building the links made this 80 / 4 = 20; a second division by SwitchOn would show as 5.
  for (SEntity* unit : units) EXPECT_EQ(unit->fMaxHp, 20.0f);
  // As the load gives them back: the type's maximum, three at the full
  // share, one at half.
  ResetLifeLinkCounts();
  for (SEntity* unit : units) unit->fMaxHp = unit->fHp = 80.0f;
  units[1]->fHp = 40.0f;
  {
    // The loading state lasts as long as this object, so the links have to be switched on inside
    // the block.
    const CGameStateLoadingScope loading;
    for (std::size_t i = 0; i < 4; ++i) links[i]->GetElementAt(0)->SwitchOn(units[i]);
  }
  for (SEntity* unit : units) {
    EXPECT_EQ(unit->fMaxHp, 20.0f);
    // The damaged unit keeps its half share: 40 / 4 = 10 against a maximum of 20. All four links
    // are switched on, yet the division happens once.
    EXPECT_EQ(unit->fHp, unit == units[1] ? 10.0f : 20.0f);
    EXPECT_EQ(GetLifeLinkCount(unit), 4u);
  }
}

TEST_F(DeathActionsTest, ALifeLinkSavesItsShareByteAndItsList) {
  SEntity* a = At(10, 10, 1);
  SEntity* b = At(12, 10, 1);
  CEntityList list;
  list.AddEntity(a);
  list.AddEntity(b);
  CSpellAction_LifeLink link(&list, false);
  // Set by hand to a value other than the one passed to the constructor, so the saved byte is seen
  // to come from the field.
  link.m_bShare = 1;
  const std::vector<BYTE> bytes = SaveElement(&link);
  // Class id, share byte, count, two 8-byte ids.
  ASSERT_EQ(bytes.size(), 4u + 1u + 4u + 16u);
  DWORD id;
  std::memcpy(&id, bytes.data(), 4);
  EXPECT_EQ(id, ClassId("CSpellAction_LifeLink"));
  EXPECT_EQ(bytes[4], 1);
  // The count begins at offset 5, right after the share byte, and is stored with its low byte
  // first, so a count of 2 shows there.
  EXPECT_EQ(bytes[5], 2);
  ElementPtr loaded(LoadElement(bytes));
  auto* back = dynamic_cast<CSpellAction_LifeLink*>(loaded.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_bShare, 1);
  ASSERT_EQ(back->m_Linked.GetCount(), 2);
  // The saved ids are resolved against the running world, so both entities must still exist when
  // the link is loaded.
  EXPECT_TRUE(back->m_Linked.Contains(a));
  EXPECT_TRUE(back->m_Linked.Contains(b));
  // A count the record cannot hold is refused before anything is read.
  std::vector<BYTE> cut(bytes.begin(), bytes.begin() + 9);
  // The count still says 2, but just one id follows: 17 bytes instead of 25.
  cut.insert(cut.end(), bytes.begin() + 9, bytes.begin() + 17);
  DWORD code = 0;
  EXPECT_EQ(LoadElement(cut, &code), nullptr);
  EXPECT_EQ(code, 0x80048005u);
  // The first five bytes are the class id and the share byte; a huge count follows them with no
  // ids behind it.
  std::vector<BYTE> huge(bytes.begin(), bytes.begin() + 5);
  PutDword(huge, 0xFFFFFFFFu);
  EXPECT_EQ(LoadElement(huge, &code), nullptr);
  EXPECT_EQ(code, 0x80048005u);
}

TEST_F(DeathActionsTest, TheRawActionsSaveTheirImagesAfterThreeZeroWords) {
  struct Case {
    const char* name;
    std::function<_VirtualStruct*()> make;
    std::vector<BYTE> tail;
  };
  auto floatBytes = [](float v) {
    std::vector<BYTE> b;
    PutFloat(b, v);
    return b;
  };
  std::vector<Case> cases;
  cases.push_back({"CSpellAction_Kill", [] { return XxxNewStruct<CSpellAction_Kill>(0, DWORD{1}); }, {1, 0, 0, 0}});
  cases.push_back({"CSpellAction_DieOnTouch", [] { return XxxNewStruct<CSpellAction_DieOnTouch>(0, 2.5f); },
                   floatBytes(2.5f)});
  cases.push_back({"CSpellAction_Demolition", [] { return XxxNewStruct<CSpellAction_Demolition>(0, 0.25f); },
                   floatBytes(0.25f)});
  std::vector<BYTE> percent = floatBytes(33.0f);
  // The flag takes four bytes in the image, one for its value and three of padding, and the
  // padding must be zero for the comparison to hold.
  percent.insert(percent.end(), {1, 0, 0, 0});
  cases.push_back({"CSpellAction_PercentDamage",
                   [] { return XxxNewStruct<CSpellAction_PercentDamage>(0, 33.0f, true); }, percent});
  // The standard element with a range, a drawn amount and a hit visual:
  // damage type, minimum, maximum, mean, mode (padded), amount, hit visual
  // type, show word.
  std::vector<BYTE> range;
  PutDword(range, 2);
  for (float v : {6.0f, 14.0f, 10.0f}) PutFloat(range, v);
  range.insert(range.end(), {1, 0, 0, 0});
  PutFloat(range, 11.5f);
  PutDword(range, 7);
  PutDword(range, 1007);
  cases.push_back({"_TAE_StandardHpModify",
                   [] {
                     auto* hit = XxxNewStruct<_TAE_StandardHpModify>(0, DWORD{2}, 6.0f, 14.0f, BYTE{1});
                     // The amount is normally drawn at random, so it is set to a fixed value to
                     // make the saved bytes predictable.
                     hit->m_fAmount = 11.5f;
                     hit->m_dwHitVisualType = 7;
                     hit->m_dwShowHitVisual = 1007;
                     return hit;
                   },
                   range});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ElementPtr element(c.make());
    std::vector<BYTE> expected;
    PutDword(expected, ClassId(c.name));
    // Twelve zero bytes, the three words between the class id and the action's own fields.
    for (int i = 0; i < 12; ++i) expected.push_back(0);
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(SaveElement(element.get()), expected);
    // The expected bytes are loaded instead of the saved ones, and saving the result must give
    // them back, so reader and writer are held to the same layout.
    ElementPtr back(LoadElement(expected));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(SaveElement(back.get()), expected);
    DWORD code = 0;
    // One byte less than the full image must be refused with a code, not loaded with a partly
    // filled last field.
    EXPECT_EQ(LoadElement(std::vector<BYTE>(expected.begin(), expected.end() - 1), &code), nullptr);
    EXPECT_EQ(code, 0x80048005u);
  }
}

}  // namespace death_actions_test
