// The conditions over the caster's player, and the spell actions that
// choose a chain by the target's level or by a selection.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gamedata/actions/ActionFactory.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/rules/SuperWeapons.h"
#include "gameserver/server/GameServer.h"
#include "spells/elements/Conditions.h"
#include "spells/elements/DispatchActions.h"
#include "spells/damage/SpellEntity.h"
#include "spells/context/SpellFailureRecord.h"
#include "spells/tests/SpellTestWorld.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/ActionChain.h"
#include "world/map/Map.h"

namespace conditions_test {

using spell_test::ChainWith;
using spell_test::ClassId;
using spell_test::CProbe;
using spell_test::LoadElement;
using spell_test::PutDword;
using spell_test::SaveElement;

using spell_test::ChainPtr;
using spell_test::Deleter;
using spell_test::ElementPtr;

// Answers a fixed verdict.
class CFixed : public CCondition {
 public:
  // The verdict is fixed at construction and copied with the element, so a clone gives the same
  // answer. This lets tests look at the wrapping element without setting up any counters.
  explicit CFixed(bool verdict) : m_bVerdict(verdict) {}
  CFixed(const CFixed&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CFixed, "_TgActElement")
  bool Evaluate(SActionContext* context) override { return Answer(context, m_bVerdict); }
  bool m_bVerdict;
};

// Each test starts with a caster of player 1, the player whose record SetWord changes. A test that
// skips SetWord therefore sees the counters as the base fixture leaves them.
class ConditionsTest : public spell_test::SpellWorldTest {
 protected:
  void SetUp() override {
    // The base sets up the world in which At() places the entity, so it has to come first.
    spell_test::SpellWorldTest::SetUp();
    caster = At(10, 10, 1);
  }
  void SetWord(WORD type, int word, WORD value) {
    // The counters lie in one flat array, kTypeCounterCount words for each type: word w of type t
    // is at t * kTypeCounterCount + w. at() throws for an index past the end instead of writing
    // into other memory.
    g_aPlayerRecords[1].awTypeCounters.at(static_cast<std::size_t>(type) * kTypeCounterCount +
                                          static_cast<std::size_t>(word)) = value;
  }
  // The verdict and the result byte the condition leaves.
  bool Ask(CCondition& condition, DWORD kind = 1, SEntity* target = nullptr) {
    // Without a target the caster is its own target. The 2 is the argument with which the dispatch
    // tests below make an estimating context.
    SActionContext context = Context(caster, target != nullptr ? target : caster, 2, kind);
    // 0xEE is neither of the two answers, so a condition that returns a verdict without writing
    // the byte fails here.
    context.bResultByte = 0xEE;
    const bool verdict = condition.Evaluate(&context);
    EXPECT_EQ(context.bResultByte, verdict ? 1 : 0);
    return verdict;
  }
  // Pairs the index with its unique id. The id is needed: a key with id 0 asks nothing.
  static SActionRef Type(WORD index) { return SActionRef{index, TestTypeUniqueId(index)}; }

  // Ask() reads this member each time, so a test can change the asking entity by pointing it at a
  // building.
  SEntity* caster = nullptr;
};

TEST_F(ConditionsTest, AnOwnedTypeIsFoundThroughItsFollowUpTypesEachVisitedOnce) {
  SEntityType& soldier = w.World().Type(TT_SOLDIER);
  SEntityType& archer = w.World().Type(TT_ARCHER);
  CConditionHasEntity condition(Type(TT_SOLDIER), false, false);
  EXPECT_FALSE(Ask(condition));
  // Only the upgraded form is owned.
  soldier.etiLevelUp = {TT_ARCHER, TestTypeUniqueId(TT_ARCHER)};
  SetWord(TT_ARCHER, kConditionWordCount, 1);
  EXPECT_TRUE(Ask(condition));
  // A cycle in the data ends with what it found.
  SetWord(TT_ARCHER, kConditionWordCount, 0);
  // Soldier leads to archer and archer back to soldier. The search ends because it visits a type
  // once; without that rule it would run round the circle for ever.
  archer.etiLevelUp = {TT_SOLDIER, TestTypeUniqueId(TT_SOLDIER)};
  EXPECT_FALSE(Ask(condition));
  SetWord(TT_SOLDIER, kConditionWordCount, 2);
  EXPECT_TRUE(Ask(condition));
  // A key without a unique id asks nothing.
  CConditionHasEntity none(SActionRef{TT_SOLDIER, 0}, false, false);
  EXPECT_FALSE(Ask(none));
  // Both links are emptied again, so the circle does not stay in the world's type data.
  soldier.etiLevelUp = {};
  archer.etiLevelUp = {};
}

TEST_F(ConditionsTest, ALiveSearchForBuiltEntitiesPassesOverSitesAndTheDead) {
  SEntity* building = At(20, 20, 1, TT_BUILDING);
  OnBuildPart* site = g_pCAOnBuild->GetOnBuildPart(building);
  ASSERT_NE(site, nullptr);
  // Anything short of kOnBuildComplete is a building site. The same entity then answers
  // differently to the two conditions, which differ only in their last flag.
  site->Progress = 40.0f;
  CConditionHasEntity builtOnly(Type(TT_BUILDING), true, true);
  CConditionHasEntity any(Type(TT_BUILDING), true, false);
  EXPECT_FALSE(Ask(builtOnly));
  EXPECT_TRUE(Ask(any));
  site->Progress = kOnBuildComplete;
  EXPECT_TRUE(Ask(builtOnly));
  // Another player's building does not count; nor does a dead one.
  CConditionHasEntity tower(Type(TT_TOWER), true, false);
  // The only tower belongs to player 2 at first. Adding one for player 1 turns the answer round,
  // so ownership alone made the difference.
  At(30, 30, 2, TT_TOWER);
  EXPECT_FALSE(Ask(tower));
  SEntity* own = At(34, 30, 1, TT_TOWER);
  EXPECT_TRUE(Ask(tower));
  // A non-zero DeadTime marks the entity as dead though it still stands in the world; the live
  // search has to look at it.
  own->DeadTime = 77;
  EXPECT_FALSE(Ask(tower));
}

TEST_F(ConditionsTest, TheResearchCountersAnswerByTheirWords) {
  CConditionNumResearched below3(Type(TT_TOWER), 3, true);
  // Runs across the limit: 2 is below 3 and answers yes, 3 itself answers no.
  for (WORD done : {0, 1, 2, 3, 4}) {
    SetWord(TT_TOWER, kConditionWordCount, done);
    EXPECT_EQ(Ask(below3), done < 3) << done;
  }
  // The flag is the wanted state. Both conditions read the same word and must give opposite
  // answers for 0 and for 1.
  CConditionIsResearched notYet(Type(TT_TOWER), false);
  CConditionIsResearched done(Type(TT_TOWER), true);
  SetWord(TT_TOWER, kConditionWordResearched, 0);
  EXPECT_TRUE(Ask(notYet));
  EXPECT_FALSE(Ask(done));
  SetWord(TT_TOWER, kConditionWordResearched, 1);
  EXPECT_FALSE(Ask(notYet));
  EXPECT_TRUE(Ask(done));
  CConditionNotUnderResearch player(Type(TT_TOWER), false);
  CConditionNotUnderProduce produce(Type(TT_TOWER));
  EXPECT_TRUE(Ask(player));
  EXPECT_TRUE(Ask(produce));
  // An order alone holds back the research condition but not the produce one, which reads only the
  // word for work under way.
  SetWord(TT_TOWER, kConditionWordOrdered, 1);
  EXPECT_FALSE(Ask(player));
  EXPECT_TRUE(Ask(produce));
  // The order is cleared first, so that the word set next accounts for both answers by itself.
  SetWord(TT_TOWER, kConditionWordOrdered, 0);
  SetWord(TT_TOWER, kConditionWordUnderWay, 1);
  EXPECT_FALSE(Ask(player));
  EXPECT_FALSE(Ask(produce));
}

TEST_F(ConditionsTest, APerCasterResearchTestAnswersAtOnceForItsOwnPositionTarget) {
  CConditionNotUnderResearch perCaster(Type(TT_TOWER), true);
  // The caster has no Produce data: no, unless the target is the caster
  // itself as a target of kind 2.
  EXPECT_FALSE(Ask(perCaster, 1));
  // Ask() puts the caster in as target, and with kind 2 that answers yes before any Produce data
  // is needed. The next check keeps kind 2 but names another entity, and the answer is no again.
  EXPECT_TRUE(Ask(perCaster, 2));
  SEntity* other = At(12, 10, 1);
  EXPECT_FALSE(Ask(perCaster, 2, other));
  // A building that produces nothing of the type.
  SEntity* building = At(20, 20, 1, TT_BUILDING);
  // The check on the building means something only if it really has Produce data, unlike the first
  // caster.
  ASSERT_NE(building->apData[ED_PRODUCE], nullptr);
  caster = building;
  EXPECT_TRUE(Ask(perCaster, 1));
}

TEST_F(ConditionsTest, NotNegatesTheInnerVerdictAndOwnsItsElement) {
  // The inner elements are made on the heap because the condition owns and ends them. A CFixed on
  // the stack must not be handed over.
  CCondition_Not yes(XxxNewStruct<CFixed>(0, true));
  CCondition_Not no(XxxNewStruct<CFixed>(0, false));
  EXPECT_FALSE(Ask(yes));
  EXPECT_TRUE(Ask(no));
  CCondition_Not empty(nullptr);
  // The clone has to bring its own inner element, or two owners would end the same one. Asked
  // afterwards, it still gives the negated answer.
  ElementPtr copy(yes.Clone());
  ASSERT_NE(static_cast<CCondition_Not*>(copy.get())->pInner, nullptr);
  EXPECT_NE(static_cast<CCondition_Not*>(copy.get())->pInner, yes.pInner);
  EXPECT_FALSE(Ask(*static_cast<CCondition_Not*>(copy.get())));
  // Saved, a condition is a plain element.
  const std::vector<BYTE> bytes = SaveElement(&yes);
  std::vector<BYTE> expected;
  PutDword(expected, ClassId("_TgActElement"));
  // Four bytes of class id are everything that is written, so the inner element is not saved
  // either.
  EXPECT_EQ(bytes, expected);
}

TEST_F(ConditionsTest, TheSuperWeaponConditionNamesWhyItCannotBeUsed) {
  CSuperWeaponControl* control = w.Server()->m_pSuperWeaponControl;
  ASSERT_NE(control, nullptr);
  CCondition_SuperWeapon condition(7);
  // A value that no check here expects, so that the reason found below was surely written by the
  // condition.
  g_SpellFailureRecord.dwReason = 99;
  EXPECT_FALSE(Ask(condition));
  EXPECT_EQ(g_SpellFailureRecord.dwReason, kSpellFailureNoSuperWeapon);
  // The weapon's kind 7 is what the condition looks for. It starts without a charge, so the later
  // steps can tell a missing launcher from a weapon still charging.
  SSuperWeaponParams params;
  params.iWeaponTypeIndex = TT_TOWER;
  params.iWeaponTypeId = static_cast<LONG>(TestTypeUniqueId(TT_TOWER));
  params.iKind = 7;
  params.iChargeTime = 10;
  params.iInitialChargeTime = 10;
  params.iInitialCharges = 0;
  params.iMaxCharges = 1;
  CSuperWeapon* weapon = control->Add(1, params);
  ASSERT_NE(weapon, nullptr);
  // The reasons come in order: first no weapon of the kind, then no building to launch it, and
  // last no charge. Each step here removes one obstacle and meets the next.
  EXPECT_FALSE(Ask(condition));
  EXPECT_EQ(g_SpellFailureRecord.dwReason, kSpellFailureNoLauncher);
  SEntity* tower = At(30, 30, 1, TT_TOWER);
  // The tower must be finished before the weapon accepts it as its building, which the next line
  // makes sure of.
  g_pCAOnBuild->GetOnBuildPart(tower)->Progress = kOnBuildComplete;
  ASSERT_EQ(weapon->FindBuilding(), tower);
  EXPECT_FALSE(Ask(condition));
  EXPECT_EQ(g_SpellFailureRecord.dwReason, kSpellFailureCharging);
  // Another player's weapon of the kind is not this player's.
  CSuperWeaponControl& same = *control;
  SSuperWeaponParams charged = params;
  charged.iInitialCharges = 1;
  // Player 2 now has a charged weapon of kind 7, yet the answer for player 1 stays "charging".
  same.Add(2, charged);
  EXPECT_FALSE(Ask(condition));
  EXPECT_EQ(g_SpellFailureRecord.dwReason, kSpellFailureCharging);
  CCondition_SuperWeapon other(8);
  // The parameters are used again with kind 8 and one charge. The finished tower serves as
  // launcher here too, so nothing stands in the way.
  params.iKind = 8;
  params.iInitialCharges = 1;
  control->Add(1, params);
  // Set to 0 to show that a yes leaves the record without a reason.
  g_SpellFailureRecord.dwReason = 0;
  EXPECT_TRUE(Ask(other));
  EXPECT_EQ(g_SpellFailureRecord.dwReason, 0u);
  // The estimating run of a chain empties the record first.
  g_SpellFailureRecord.dwReason = 5;
  ChainPtr chain(ChainWith(XxxNewStruct<CFixed>(0, true)));
  // The run answers 1 for the true verdict, and the 5 written above is gone although the chain
  // itself failed nothing.
  EXPECT_EQ(RunActionChainKind2(caster, caster, 1, chain.get()), 1);
  EXPECT_EQ(g_SpellFailureRecord.dwReason, 0u);
}

TEST_F(ConditionsTest, WarriorBladesStayBelowTheBuildingsLimit) {
  CConditionWarriorBlade condition;
  EXPECT_FALSE(Ask(condition)) << "a unit has no blades";
  SEntity* building = At(20, 20, 1, TT_BUILDING);
  caster = building;
  EXPECT_FALSE(Ask(condition)) << "no limit";
  // A reference to the record kept under the building's id: what is written through it is what the
  // condition reads next.
  SSuperWeaponBuildingCharges& blades = w.Server()->m_pSuperWeaponControl->TakeBuildingCharges(building->Id);
  blades.iMaxCharges = 2;
  // 1 is below the limit 2 and answers yes; at 2 the limit is reached and the answer is no.
  blades.iCharges = 1;
  EXPECT_TRUE(Ask(condition));
  blades.iCharges = 2;
  EXPECT_FALSE(Ask(condition));
  CCondition_ItemOnCaller item(SActionRef{TT_TOWER, 4242});
  EXPECT_FALSE(Ask(item));
}

TEST_F(ConditionsTest, TheRowsBuildTheirConditions) {
  // Three rows build the same class and differ only in the two flags, which the text does not
  // carry.
  struct Case {
    int id;
    bool live, built;
  } hasEntity[] = {{10067, false, false}, {21010, true, false}, {21011, true, true}};
  for (const Case& c : hasEntity) {
    SCOPED_TRACE(c.id);
    CActionParamList params;
    params.AddReference(Type(TT_TOWER));
    // Builds straight from a parameter list, without any definition text, so this test does not
    // depend on the parser.
    ChainPtr chain(BuildActionElementFromParams(c.id, params));
    ASSERT_NE(chain, nullptr);
    auto* condition = dynamic_cast<CConditionHasEntity*>(chain->GetElementAt(0));
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(condition->bSearchLive != 0, c.live);
    EXPECT_EQ(condition->bBuiltOnly != 0, c.built);
    EXPECT_EQ(condition->Type.dwValue, TT_TOWER);
    // One class stands for three ids, so the element has to tell its row from its flags or keep
    // it; either way the id must come back.
    EXPECT_EQ(condition->GetElementId(), c.id);
  }
  CActionParamList params;
  params.AddReference(Type(TT_TOWER));
  params.AddInteger(3);
  ChainPtr num(BuildActionElementFromParams(21003, params));
  auto* limit = dynamic_cast<CConditionNumResearched*>(num->GetElementAt(0));
  ASSERT_NE(limit, nullptr);
  EXPECT_EQ(limit->iLimit, 3);
  // The list holds just a type and the 3. That the limit counts as "below" comes from row 21003.
  EXPECT_EQ(limit->bBelow, 1);
  CActionParamList notParams;
  notParams.AddElement(ChainWith(XxxNewStruct<CFixed>(0, true)));
  ChainPtr negation(BuildActionElementFromParams(21009, notParams));
  auto* notElement = dynamic_cast<CCondition_Not*>(negation->GetElementAt(0));
  ASSERT_NE(notElement, nullptr);
  EXPECT_NE(notElement->pInner, nullptr);
  // The chain answers yes, so its negation must answer no: the row really hands its element to the
  // condition.
  EXPECT_FALSE(Ask(*notElement));
}

// ---- the dispatching actions

class DispatchTest : public spell_test::SpellWorldTest {
 protected:
  // The flags are cleared while the world still exists, before the base takes it down.
  void TearDown() override {
    w.World().Map()->m_dwFlags = 0;
    spell_test::SpellWorldTest::TearDown();
  }
};

TEST_F(DispatchTest, TheTargetsLevelChoosesTheChainCaveFirst) {
  SEntity* caster = At(10, 10, 1);
  SEntity* target = At(12, 10, 2);
  std::vector<SEntity*> first, second, third;
  // Each probe writes the entities it acted on into its own vector, which shows afterwards which
  // chain ran. The argument order is the order of m_apChains.
  CSpellAction_TargetMapDepend action(XxxNewStruct<CProbe>(0, &first), XxxNewStruct<CProbe>(0, &second),
                                      XxxNewStruct<CProbe>(0, &third));
  CMap* level = w.World().Map();
  // The cave flag is tested before the catacomb flag, so a level with both gets chain 1 and not 2.
  // The bit 0x10 is neither and falls to chain 0.
  struct Case {
    DWORD flags;
    int chain;
  } cases[] = {{0, 0}, {MAP_FLAG_CAVE, 1}, {MAP_FLAG_CATACOMB, 2}, {MAP_FLAG_CAVE | MAP_FLAG_CATACOMB, 1}, {0x10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    level->m_dwFlags = c.flags;
    EXPECT_EQ(action.ChooseChain(level), action.m_apChains[c.chain]);
  }
  EXPECT_EQ(action.ChooseChain(nullptr), action.m_apChains[0]);
  // A cast runs the chosen chain of the target's level once.
  ASSERT_EQ(GetEntityMapPos(target).GetMap(), level);
  level->m_dwFlags = MAP_FLAG_CAVE | MAP_FLAG_CATACOMB;
  SActionContext context = Context(caster, target);
  action.Execute(&context);
  EXPECT_EQ(second, (std::vector<SEntity*>{target}));
  EXPECT_TRUE(first.empty());
  EXPECT_TRUE(third.empty());
  // The chosen chain is missing: nothing, and an estimate adds nothing.
  std::vector<SEntity*> only;
  CSpellAction_TargetMapDepend sparse(nullptr, XxxNewStruct<CProbe>(0, &only), nullptr);
  // A catacomb picks chain 2, which is missing. The action must not fall back to the chain it does
  // have.
  level->m_dwFlags = MAP_FLAG_CATACOMB;
  SActionContext estimate = Context(caster, target, 2);
  sparse.Execute(&estimate);
  EXPECT_TRUE(only.empty());
  EXPECT_EQ(estimate.fTotalA, 0.0f);
  EXPECT_EQ(estimate.fTotalB, 0.0f);
  EXPECT_EQ(sparse.FindByName("CProbe"), sparse.m_apChains[1]->GetElementAt(0));
  // The search covers what lies inside the chains; the action does not find itself by its own
  // name.
  EXPECT_EQ(sparse.FindByName("CSpellAction_TargetMapDepend"), nullptr);
}

TEST_F(DispatchTest, TheActionChainRunsOnceWhenTheSelectionFindsAnyone) {
  SEntity* caster = At(10, 10, 1);
  SEntity* target = At(30, 30, 2);
  std::vector<SEntity*> acted;
  // Enemies of the caster within 4 of the target.
  auto makeAction = [&] {
    auto* selection = XxxNewStruct<CSpellEntity>(0, kSpellAreaCircle, BYTE{1}, 4.0f, SActionRef{0xFFFFFFFFu, 0},
                                                 XxxNewStruct<CProbe>(0), DWORD{kSpellTargetNotFocus}, DWORD{0});
    return std::unique_ptr<CSpellAction_ConditionExecute, Deleter>(
        XxxNewStruct<CSpellAction_ConditionExecute>(0, selection, XxxNewStruct<CProbe>(0, &acted)));
  };
  auto action = makeAction();
  SActionContext context = Context(caster, target);
  // The target stands alone, and as the focus it does not count, so the selection is empty and the
  // action chain stays idle.
  action->Execute(&context);
  EXPECT_TRUE(acted.empty());
  SActionContext estimate = Context(caster, target, 2);
  action->Execute(&estimate);
  EXPECT_EQ(estimate.fTotalA, 0.0f);
  // Both newcomers are 2 away from the target and so inside the radius of 4.
  At(32, 30, 2);
  At(30, 32, 2);
  context = Context(caster, target);
  action->Execute(&context);
  // Two entities were found, but the action ran once and on the target. The selection only answers
  // whether there is anyone.
  EXPECT_EQ(acted, (std::vector<SEntity*>{target}));
  // A fresh context, because the totals are kept in it and the check below wants those of this run
  // alone.
  estimate = Context(caster, target, 2);
  action->Execute(&estimate);
  // The total is that of the one action run; the two selected entities add nothing of their own.
  EXPECT_EQ(estimate.fTotalA, 1.0f);
  // Still the single entry of the real cast: an estimate counts without acting.
  EXPECT_EQ(acted.size(), 1u);
}

TEST_F(DispatchTest, TheRowsAndSavedFormsKeepTheChains) {
  CActionParamList params;
  params.AddElement(ChainWith(XxxNewStruct<CFixed>(0, true)));
  // A null element keeps its place in the list, so the third chain stays at index 2 and does not
  // move up.
  params.AddElement(nullptr);
  params.AddElement(ChainWith(XxxNewStruct<CFixed>(0, false)));
  ChainPtr chain(BuildActionElementFromParams(10233, params));
  auto* depend = dynamic_cast<CSpellAction_TargetMapDepend*>(chain->GetElementAt(0));
  ASSERT_NE(depend, nullptr);
  EXPECT_NE(depend->m_apChains[0], nullptr);
  EXPECT_EQ(depend->m_apChains[1], nullptr);
  EXPECT_NE(depend->m_apChains[2], nullptr);
  std::vector<BYTE> bytes = SaveElement(depend);
  DWORD id;
  // Copied out by memcpy, since a byte buffer gives no promise of alignment for a DWORD.
  std::memcpy(&id, bytes.data(), 4);
  EXPECT_EQ(id, ClassId("CSpellAction_TargetMapDepend"));
  ElementPtr back(LoadElement(bytes));
  auto* loaded = dynamic_cast<CSpellAction_TargetMapDepend*>(back.get());
  ASSERT_NE(loaded, nullptr);
  EXPECT_NE(loaded->m_apChains[0], nullptr);
  // The gap is kept through saving and loading, so the other chains remain with their own levels.
  EXPECT_EQ(loaded->m_apChains[1], nullptr);
  EXPECT_NE(loaded->m_apChains[2], nullptr);

  CActionParamList executeParams;
  executeParams.AddElement(ChainWith(XxxNewStruct<CFixed>(0, true)));
  executeParams.AddElement(ChainWith(XxxNewStruct<CFixed>(0, false)));
  ChainPtr executeChain(BuildActionElementFromParams(10239, executeParams));
  auto* execute = dynamic_cast<CSpellAction_ConditionExecute*>(executeChain->GetElementAt(0));
  ASSERT_NE(execute, nullptr);
  bytes = SaveElement(execute);
  // Class id, the 40-byte image, two chains, the visual set.
  ASSERT_GT(bytes.size(), 44u);
  // Bytes 4 to 43 are the image. All of them are 0, so no pointer value gets into the saved form;
  // the chains follow after it.
  for (std::size_t i = 4; i < 44; ++i) EXPECT_EQ(bytes[i], 0) << i;
  // The reset frees the action loaded before, so "loaded" must not be used after this line.
  back.reset(LoadElement(bytes));
  auto* executeBack = dynamic_cast<CSpellAction_ConditionExecute*>(back.get());
  ASSERT_NE(executeBack, nullptr);
  EXPECT_NE(executeBack->m_pSelection, nullptr);
  EXPECT_NE(executeBack->m_pAction, nullptr);
  // Saving what was loaded gives the same bytes, which also covers the parts that have no check of
  // their own.
  EXPECT_EQ(SaveElement(executeBack), bytes);
  DWORD code = 0;
  // 30 bytes hold the class id and 26 of the 40 image bytes, so the data ends inside the image.
  // The load answers null and reports through the code.
  EXPECT_EQ(LoadElement(std::vector<BYTE>(bytes.begin(), bytes.begin() + 30), &code), nullptr);
  EXPECT_EQ(code, 0x80048005u);
}

}  // namespace conditions_test
