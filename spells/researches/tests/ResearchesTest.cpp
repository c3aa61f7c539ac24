// The researches: what a finished research changes on the player's entities
// and on the player's own copy of the types, and the rows that build them.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/rules/EntityTriggers.h"
#include "gameserver/rules/SuperWeapons.h"
#include "gameserver/server/GameServer.h"
#include "spells/elements/CallElements.h"
#include "spells/elements/ItemElements.h"
#include "spells/damage/ManaActions.h"
#include "spells/researches/Researches.h"
#include "spells/forms/ShapeShift.h"
#include "spells/damage/StandardHpModify.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/sight/SightController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityItemRegistry.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"

namespace researches_test {

// Runs researches for player 1 and checks that the player's living entities and own type records
// change while player 2's stay as they were. A row is built from text and run as a tree with the
// building as caster and target, or a single element is executed on a context directly. The
// world's type records are filled before the players' copies are made from them, and the units are
// spawned after that. All soldier records begin with one shared weapon shell, so a weapon research
// has to give the player's record a shell of its own before it changes anything. Later parts cover
// replaying finished researches, morphing a type and researches that hand out an item's trigger.
struct TreeDeleter {
  void operator()(_VirtualStruct* e) const {
    if (e != nullptr) e->Delete();
  }
};
using TreePtr = std::unique_ptr<_TgActElement, TreeDeleter>;

// The tree is independent of the builder, which ends here. A row may take other rows as arguments,
// so one text can describe a whole nested research.
TreePtr Build(const std::string& text) {
  CActionTreeBuilder builder;
  return TreePtr(builder.BuildFromText(text.c_str()));
}

// A type reference holds both the index and the unique id; the two must name the same type.
SEntityTypeRef Ref(WORD index) { return SEntityTypeRef{index, TestTypeUniqueId(index)}; }

// "{unique id,index}" of a test type.
std::string Key(WORD index) {
  // The text puts the unique id first, the reverse of Ref: index 7 with the unique id 107 would be
  // written {107,7}.
  return "{" + std::to_string(TestTypeUniqueId(index)) + "," + std::to_string(index) + "}";
}

// The weapon shell the type's first weapon entry points at.
WeaponShell* SharedWeaponOf(const SEntityType* type) {
  // Looks without changing anything and answers null when the type has no attack shell or no
  // weapon. GetOwnWeaponShell differs: it gives the type a shell of its own when it still uses the
  // shared one.
  return type != nullptr && type->AttackShell != nullptr && !type->AttackShell->weapons.empty()
             ? type->AttackShell->weapons[0].pWeapon
             : nullptr;
}

// The players' own tables go after the world that points at them.
struct PlayerTypesGuard {
  ~PlayerTypesGuard() { ReleasePlayerEntityTypes(); }
};

// Player 1 owns the building that runs the researches and one soldier; player 2 owns a soldier
// that has to stay unchanged.
class ResearchesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A weapon every soldier record shares, with a mana cost and its chains.
    shared.fMana = 10.0f;
    // The tests below calculate from these values, so changing one here changes their expected
    // results.
    shared.fRange = 4.0f;
    shared.fReloadTime = 1000.0f;
    shared.fAttackTime = 500.0f;
    shared.fLaunchTime = 200.0f;
    shared.fNumBullet = 2.0f;
    shared.fNumMaxBullet = 3.0f;
    // The weapon starts inactive so that the activating research has a bit to clear.
    shared.dwFlags = kWeaponInactiveBit;
    // The chains take their cost from the shell, so the mana value has to be set before they are
    // built.
    BuildWeaponManaChains(shared);
    auto* damage = XxxNewStruct<_TgActionChain>(0);
    // The modifier's minimum is 5 and its maximum 7; the damage research adds to these two.
    damage->AddElement(XxxNewStruct<_TAE_StandardHpModify>(0, DWORD{0}, 5.0f, 7.0f, BYTE{1}));
    shared.Shot.pTgAC_TargetAction.pChain = damage;
    // The shell is entered in the world's record before the players' copies exist, which is how
    // both players come to share it.
    w.World().Type(TT_SOLDIER).AttackShell->weapons.emplace_back().pWeapon = &shared;
    // In this order: hit points 50 of 80, then mana 5 of 20.
    w.World().Type(TT_SOLDIER).fP = {50.0f, 80.0f, 5.0f, 20.0f};
    w.World().Type(TT_BUILDING).fP = {400.0f, 400.0f, 0.0f, 0.0f};
    w.World().Type(TT_BUILDING).OnGarrisonShell->cNumMaxGarrisoner = 4;
    w.World().Type(TT_BUILDING).OnGarrisonShell->dwFlags = 0x3;
    w.World().Type(TT_WORKER).BuildShell->fBuildSpace = 1.0f;
    w.World().Type(TT_WORKER).MoveShell->fPathUnitPerFrame = 0.5f;
    // The copies are made from the records as they stand now. A change to a world record after
    // this line would not be in them.
    InitPlayerEntityTypes();
    builder = w.Spawn(TT_BUILDING, 10, 10, 1);
    soldier = w.Spawn(TT_SOLDIER, 4, 4, 1);
    theirs = w.Spawn(TT_SOLDIER, 6, 4, 2);
  }
  void TearDown() override { shared.Shot.pTgAC_TargetAction.ReleaseChain(); }

  // Caster and target are the same entity, as when a building finishes a research. Mode 1 lets the
  // elements act.
  SActionContext ContextOf(SEntity* caster) {
    SActionContext context{};
    context.dwCaster = ActionEntityHandle(caster);
    context.dwTarget = context.dwCaster;
    context.dwKind = 1;
    context.dwMode = 1;
    return context;
  }
  // The research's tree run as a finished research runs it: the building
  // as caster and target.
  void Run(_TgActElement* tree, SEntity* caster) {
    // A fatal assertion leaves this helper only. The calling test goes on to its own checks, which
    // then fail as well.
    ASSERT_NE(tree, nullptr);
    // The views are reset before and after the run, so that no run works with those of another
    // tree.
    ResetActionViews();
    SActionChainResult result;
    RunActionChain(&result, caster, caster, 1, tree, 1, 0, 0, caster->Owner, 0, nullptr, nullptr);
    ResetActionViews();
  }
  // The lookup is made anew at each call, so tests see the record the player has at that moment.
  SEntityType* Mine(WORD index) { return GetPlayerEntityType(index, 1); }
  SEntityType* Theirs(WORD index) { return GetPlayerEntityType(index, 2); }

  // Members are destroyed from the last to the first: the world goes, then the guard releases the
  // players' tables, and last the weapon shell that both of them point at.
  WeaponShell shared;
  PlayerTypesGuard guard;
  CAttributeTestWorld w;
  SEntity* builder = nullptr;
  SEntity* soldier = nullptr;
  SEntity* theirs = nullptr;
};

// The new maximum is (old + add) x (1 + factor). The hit points take the add, are cut to the new
// maximum and are then scaled. With the factor -0.5, 400 of 400 gets the maximum 200, is cut to
// 200 and ends at 100.
TEST_F(ResearchesTest, BuildingHitPointsFollowTheAddThenScaleRule) {
  struct Case {
    float add, factor, hp, maxHp, wantHp, wantMax;
  };
  const Case cases[] = {
      {100.0f, 0.5f, 200.0f, 400.0f, 450.0f, 750.0f},  // (200 + 100) x 1.5
      {0.0f, 0.5f, 200.0f, 400.0f, 300.0f, 600.0f},    // no first SetHp, still scaled
      {0.0f, -0.5f, 400.0f, 400.0f, 100.0f, 200.0f},   // cut to the lower maximum, then scaled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.add);
    builder->fHp = c.hp;
    builder->fMaxHp = c.maxHp;
    ApplyBuildingHpRule(builder, c.add, c.factor);
    EXPECT_FLOAT_EQ(builder->fHp, c.wantHp);
    EXPECT_FLOAT_EQ(builder->fMaxHp, c.wantMax);
  }
  // On a type the hit points stay within 0 and the new maximum.
  struct TypeCase {
    float add, factor, hp, maxHp, wantHp, wantMax;
  };
  // In the second case the maximum becomes 500 x 0.5 = 250, and the hit points go from 500 to 250
  // to 125. In the third, 100 - 300 falls below zero and is raised to 0, while the maximum becomes
  // 100.
  const TypeCase typeCases[] = {
      {100.0f, 0.5f, 400.0f, 400.0f, 750.0f, 750.0f},
      {100.0f, -0.5f, 400.0f, 400.0f, 125.0f, 250.0f},
      {-300.0f, 0.0f, 100.0f, 400.0f, 0.0f, 100.0f},
  };
  for (const TypeCase& c : typeCases) {
    SCOPED_TRACE(c.add);
    SEntityType type;
    type.fP = {c.hp, c.maxHp, 0.0f, 0.0f};
    ApplyBuildingHpRule(&type, c.add, c.factor);
    EXPECT_FLOAT_EQ(type.fP.Hp, c.wantHp);
    EXPECT_FLOAT_EQ(type.fP.MaxHp, c.wantMax);
  }
}

// The living building starts at half and ends at (200 + 100) x 1.5 = 450, while the type record
// starts full and ends at 750. The player's soldiers are not buildings and keep their 80.
TEST_F(ResearchesTest, BuildingHpResearchChangesOnlyThePlayersBuildingsAndBuildingTypes) {
  SEntity* other = w.Spawn(TT_BUILDING, 20, 20, 2);
  // Both buildings start from the same values, so a difference afterwards comes from the owner
  // alone.
  builder->fHp = other->fHp = 200.0f;
  builder->fMaxHp = other->fMaxHp = 400.0f;
  soldier->fHp = 50.0f;
  soldier->fMaxHp = 80.0f;
  TreePtr tree = Build("#20000 2 100 0.5");
  Run(tree.get(), builder);
  ASSERT_EQ(builder->Id.kind, 2);
  {
    EXPECT_FLOAT_EQ(builder->fHp, 450.0f);
    EXPECT_FLOAT_EQ(builder->fMaxHp, 750.0f);
  }
  EXPECT_FLOAT_EQ(other->fMaxHp, 400.0f);
  EXPECT_FLOAT_EQ(soldier->fMaxHp, 80.0f);
  EXPECT_FLOAT_EQ(Mine(TT_BUILDING)->fP.MaxHp, 750.0f);
  EXPECT_FLOAT_EQ(Mine(TT_BUILDING)->fP.Hp, 750.0f);
  EXPECT_FLOAT_EQ(Theirs(TT_BUILDING)->fP.MaxHp, 400.0f);
  EXPECT_FLOAT_EQ(Mine(TT_SOLDIER)->fP.MaxHp, 80.0f);
}

// The two targets calculate differently: the type's speed is multiplied by 1 + value, and the
// living unit's bonus has the value added. With -0.2 the type goes from 0.5 to 0.4 and the bonus
// drops by 0.2.
TEST_F(ResearchesTest, MoveSpeedBelowTheThresholdChangesNothingAndOtherwiseBothTargets) {
  const float speed = Mine(TT_WORKER)->MoveShell->fPathUnitPerFrame;
  SEntity* worker = w.Spawn(TT_WORKER, 8, 8, 1);
  MovePart* part = g_pCAMove != nullptr ? g_pCAMove->GetMovePart(worker) : nullptr;
  ASSERT_NE(part, nullptr);
  const float bonus = part->Speed;
  TreePtr small = Build("#20001 2 " + Key(TT_WORKER) + " 0.005");
  Run(small.get(), builder);
  // Compared exactly, since a value under the threshold must not touch the speed at all.
  EXPECT_EQ(Mine(TT_WORKER)->MoveShell->fPathUnitPerFrame, speed);
  if (part != nullptr) EXPECT_EQ(part->Speed, bonus);
  TreePtr slower = Build("#20001 2 " + Key(TT_WORKER) + " -0.2");
  Run(slower.get(), builder);
  EXPECT_FLOAT_EQ(Mine(TT_WORKER)->MoveShell->fPathUnitPerFrame, speed * 0.8f);
  EXPECT_EQ(Theirs(TT_WORKER)->MoveShell->fPathUnitPerFrame, speed);
  if (part != nullptr) EXPECT_FLOAT_EQ(part->Speed, bonus - 0.2f);
}

TEST_F(ResearchesTest, GarrisonNumberRoundsWithTheSmallBias) {
  struct Case {
    float value;
    int added;
  };
  // 1/2046 is added before rounding to the nearest whole number: 1.4996
  // reaches the half, 1.4995 (1.49998 with the bias) does not.
  const Case cases[] = {{1.4996f, 2}, {1.4995f, 1}, {1.4f, 1}, {-0.6f, -1}, {0.4f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Refers to the field in the record itself. Every case sets it back to 4, because the research
    // adds to what it finds.
    BYTE& capacity = Mine(TT_BUILDING)->OnGarrisonShell->cNumMaxGarrisoner;
    capacity = 4;
    CResearch_ModifyGarrisonNumber research(Ref(TT_BUILDING), c.value);
    SActionContext context = ContextOf(builder);
    research.Execute(&context);
    // A negative value rounds away from zero in the same manner: -0.6 with the bias is about
    // -0.5995, which gives -1 and a capacity of 3.
    EXPECT_EQ(capacity, 4 + c.added);
  }
  EXPECT_EQ(Theirs(TT_BUILDING)->OnGarrisonShell->cNumMaxGarrisoner, 4);
}

// Both bits are set before the run, so 0x3 turning into 0x2 shows that bit 0x1 is cleared and its
// neighbour is kept.
TEST_F(ResearchesTest, GarrisonerCanShotClearsOnlyTheFirstFlag) {
  CResearch_GarrisonerCanShot research(Ref(TT_BUILDING));
  SActionContext context = ContextOf(builder);
  research.Execute(&context);
  EXPECT_EQ(Mine(TT_BUILDING)->OnGarrisonShell->dwFlags, 0x2u);
  EXPECT_EQ(Theirs(TT_BUILDING)->OnGarrisonShell->dwFlags, 0x3u);
}

// The new cost is old x (1 + factor) + add. From 10 this gives 0, then -2, then 10 x 1.5 + 1 = 16.
// At 0 or below the weapon loses its mana chains, while a negative cost is stored as it is.
TEST_F(ResearchesTest, ManaCostReductionRebuildsOrDropsTheManaChains) {
  struct Case {
    float factor, add;
    bool chains;
    float cost;
  };
  const Case cases[] = {{-1.0f, 0.0f, false, 0.0f}, {0.0f, -12.0f, false, -2.0f}, {0.5f, 1.0f, true, 16.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.add);
    // The same weapon serves all three cases. The last one therefore starts without chains and
    // shows that they are built anew.
    WeaponShell* weapon = GetOwnWeaponShell(Mine(TT_SOLDIER), 0);
    ASSERT_NE(weapon, nullptr);
    weapon->fMana = 10.0f;
    CResearch_ManaCostReduction research(Ref(TT_SOLDIER), c.factor, c.add);
    SActionContext context = ContextOf(builder);
    research.Execute(&context);
    EXPECT_FLOAT_EQ(weapon->fMana, c.cost);
    if (!c.chains) {
      EXPECT_EQ(weapon->Shot.pTgAC_Condition.pChain, nullptr);
      EXPECT_EQ(weapon->Shot.pTgAC_SelfAction.pChain, nullptr);
      continue;
    }
    auto* check = dynamic_cast<CSpellAction_ManaCheck*>(
        weapon->Shot.pTgAC_Condition.pChain->FindByName("CSpellAction_ManaCheck"));
    auto* use = dynamic_cast<CSpellAction_ManaChange*>(
        weapon->Shot.pTgAC_SelfAction.pChain->FindByName("CSpellAction_ManaChange"));
    ASSERT_NE(check, nullptr);
    ASSERT_NE(use, nullptr);
    EXPECT_FLOAT_EQ(check->fRequired, 16.0f);
    // The check holds the cost as a positive amount, while the use is a mana change and therefore
    // carries it with a minus sign.
    EXPECT_FLOAT_EQ(use->fAmount, -16.0f);
  }
  // The other player's soldiers keep the shared weapon as it was.
  EXPECT_EQ(SharedWeaponOf(Theirs(TT_SOLDIER)), &shared);
  // The player's record had its own shell before the first change, so the cost of the shared one
  // is still 10.
  EXPECT_FLOAT_EQ(shared.fMana, 10.0f);
}

// The cost goes from 10 to 10 x 1.5 = 15 in three places that have to agree: the shell's value,
// the check and the use. Scaling one of them twice would give 22.5.
TEST_F(ResearchesTest, SpellManaCostScalesTheFirstCheckAndUseOfEachWeaponOnce) {
  CResearch_ModifySpellManaCost research(Ref(TT_SOLDIER), 0.5f);
  SActionContext context = ContextOf(builder);
  research.Execute(&context);
  WeaponShell* weapon = GetOwnWeaponShell(Mine(TT_SOLDIER), 0);
  ASSERT_NE(weapon, nullptr);
  // The type has left the shared shell, which is what keeps the change away from the other
  // players.
  EXPECT_NE(weapon, &shared);
  EXPECT_FLOAT_EQ(weapon->fMana, 15.0f);
  auto* check =
      dynamic_cast<CSpellAction_ManaCheck*>(weapon->Shot.pTgAC_Condition.pChain->FindByName("CSpellAction_ManaCheck"));
  auto* use = dynamic_cast<CSpellAction_ManaChange*>(
      weapon->Shot.pTgAC_SelfAction.pChain->FindByName("CSpellAction_ManaChange"));
  ASSERT_NE(check, nullptr);
  ASSERT_NE(use, nullptr);
  EXPECT_FLOAT_EQ(check->fRequired, 15.0f);
  EXPECT_FLOAT_EQ(use->fAmount, -15.0f);
  // The shared weapon of the other players is untouched.
  auto* sharedCheck =
      dynamic_cast<CSpellAction_ManaCheck*>(shared.Shot.pTgAC_Condition.pChain->FindByName("CSpellAction_ManaCheck"));
  ASSERT_NE(sharedCheck, nullptr);
  // The own shell must have copies of the chains too. With shared chains this check would now ask
  // for 15.
  EXPECT_FLOAT_EQ(sharedCheck->fRequired, 10.0f);
  // The player's soldiers fire the player's own weapon from now on.
  if (CWeapon* fired = CAAttack::GetWeapon(soldier, 0)) EXPECT_EQ(fired->m_pShell, weapon);
  // The other player's soldier has not been moved to a new shell; it fires the shared one.
  if (CWeapon* fired = CAAttack::GetWeapon(theirs, 0)) EXPECT_EQ(fired->m_pShell, &shared);
}

// A positive headroom is counted as provided and a negative one as used. Adding 5 turns -3 into 2,
// so the unit moves from one counter to the other, and 4 becomes 9. A value of 0 stays 0, and the
// 99 appears in no result.
TEST_F(ResearchesTest, HeadroomChangesOnlyNonZeroValuesAndKeepsThePlayersCountersBalanced) {
  signed char* headroom = Mine(TT_SOLDIER)->SquareBaseShell->HeadRoom;
  headroom[0] = 0;
  headroom[1] = -3;
  headroom[2] = 4;
  // The player's counters as they stand with the one soldier counted.
  SPlayerRecord& record = g_aPlayerRecords[1];
  // The type was edited by hand above, so the counters are set to fit: the soldier uses 3 of one
  // kind and provides 4 of another. The research takes off the old amounts before it puts on the
  // new ones, which balances only from matching counters.
  record.aiHeadroomProvided[1] = 0;
  record.aiHeadroomProvided[2] = 4;
  record.aiHeadroomUsed[1] = 3;
  CResearch_ModifyHeadroom research(Ref(TT_SOLDIER), 99, 5);
  SActionContext context = ContextOf(builder);
  research.Execute(&context);
  EXPECT_EQ(headroom[0], 0);
  EXPECT_EQ(headroom[1], 2);
  EXPECT_EQ(headroom[2], 9);
  // The soldier now provides 2 and 9 and uses nothing.
  EXPECT_EQ(record.aiHeadroomProvided[1], 2);
  EXPECT_EQ(record.aiHeadroomProvided[2], 9);
  EXPECT_EQ(record.aiHeadroomUsed[1], 0);
}

// The new maximum is old x (1 + factor) + add, and the mana takes the given share of the
// difference, kept between 0 and the new maximum. In the third case the maximum grows by 10 and
// half of it goes to the mana: 5 + 5 = 10. In the last, 5 - 10 is raised to 0.
TEST_F(ResearchesTest, MaxManaKeepsManaWithShareZeroUnlessAboveTheNewMaximum) {
  struct Case {
    float factor, add, share, mana, maxMana, wantMana, wantMax;
  };
  const Case cases[] = {
      {0.5f, 0.0f, 0.0f, 5.0f, 20.0f, 5.0f, 30.0f},
      {-0.5f, 0.0f, 0.0f, 15.0f, 20.0f, 10.0f, 10.0f},
      {0.0f, 10.0f, 0.5f, 5.0f, 20.0f, 10.0f, 30.0f},
      {0.0f, -10.0f, 1.0f, 5.0f, 20.0f, 0.0f, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mana);
    soldier->fMana = c.mana;
    soldier->fMaxMana = c.maxMana;
    // Unit and record start equal, so the same expected values show that both follow one rule.
    Mine(TT_SOLDIER)->fP.Mana = c.mana;
    Mine(TT_SOLDIER)->fP.MaxMana = c.maxMana;
    CResearch_ModifyMaxMana research(Ref(TT_SOLDIER), c.factor, c.add, c.share);
    SActionContext context = ContextOf(builder);
    research.Execute(&context);
    EXPECT_FLOAT_EQ(soldier->fMana, c.wantMana);
    EXPECT_FLOAT_EQ(soldier->fMaxMana, c.wantMax);
    EXPECT_FLOAT_EQ(Mine(TT_SOLDIER)->fP.Mana, c.wantMana);
    EXPECT_FLOAT_EQ(Mine(TT_SOLDIER)->fP.MaxMana, c.wantMax);
  }
}

// The first text has a single argument and so names no type. Both trees must still build and run
// without an effect on the unit or the record.
TEST_F(ResearchesTest, MaxManaWithoutATypeAndTheUpgradeLevelChangeNothing) {
  soldier->fMaxMana = 20.0f;
  for (const char* text : {"#20008 1 0.5", "#10054 0"}) {
    SCOPED_TRACE(text);
    TreePtr tree = Build(text);
    Run(tree.get(), builder);
    EXPECT_FLOAT_EQ(soldier->fMaxMana, 20.0f);
    EXPECT_FLOAT_EQ(Mine(TT_SOLDIER)->fP.MaxMana, 20.0f);
  }
}

// The factor is 1 / number of builders, so 4 gives 0.25 for building and for repairing. The number
// 0 has no reciprocal and leaves the record as it is.
TEST_F(ResearchesTest, TeamworkSetsBothFactorsAndZeroBuildersLeavesTheType) {
  CResearch_Teamwork none(Ref(TT_WORKER), 0);
  SActionContext context = ContextOf(builder);
  none.Execute(&context);
  EXPECT_EQ(Mine(TT_WORKER)->BuildShell->fBuildSpace, 1.0f);
  TreePtr tree = Build("#20018 2 " + Key(TT_WORKER) + " 4");
  Run(tree.get(), builder);
  EXPECT_EQ(Mine(TT_WORKER)->BuildShell->fBuildSpace, 0.25f);
  EXPECT_EQ(Mine(TT_WORKER)->BuildShell->fRepairSpace, 0.25f);
  EXPECT_EQ(Theirs(TT_WORKER)->BuildShell->fBuildSpace, 1.0f);
}

// An action that is one element in a chain's clothing (another class name).
class CSingleAction : public _TgActionChain {
 public:
  CSingleAction() = default;
  CSingleAction(const CSingleAction&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSingleAction, "_TgActElement")
  const char* GetClassName() const override { return "CSingleAction"; }
};

// The research tells a chain by its class name, since the single action also derives from the
// chain class and a cast would not separate them. A single action is moved into a new chain and
// the addition follows it; a real chain just gets one more element.
TEST_F(ResearchesTest, AddActionToItemWrapsASingleActionAndAppendsToAChain) {
  SEntityType* item = Mine(TT_BUILDING);
  item->EntityItemType = std::make_unique<EntityItemType>();
  auto* single = XxxNewStruct<CSingleAction>(0);
  item->EntityItemType->pAction.pChain = single;
  auto* copied = XxxNewStruct<_TAE_StandardHpModify>(0, DWORD{0}, 1.0f, 1.0f, BYTE{1});
  CResearch_AddActionToItem research(Ref(TT_BUILDING), copied);
  SActionContext context = ContextOf(builder);
  research.Execute(&context);
  _TgActionChain* chain = item->EntityItemType->pAction.pChain;
  ASSERT_NE(chain, nullptr);
  EXPECT_STREQ(chain->GetClassName(), "_TgActionChain");
  ASSERT_EQ(chain->GetCount(), 2);
  // The old action is the same object as before, now owned by the new chain. The added one is a
  // clone, so the research keeps its own and can add it again.
  EXPECT_EQ(chain->GetElementAt(0), single);
  EXPECT_NE(chain->GetElementAt(1), copied);
  EXPECT_STREQ(chain->GetElementAt(1)->GetClassName(), "_TAE_StandardHpModify");
  // A chain takes another copy at its end.
  research.Execute(&context);
  EXPECT_EQ(item->EntityItemType->pAction.pChain, chain);
  EXPECT_EQ(chain->GetCount(), 3);
  // The item part was put on the player's record for this test only and is removed before the
  // tables are released.
  item->EntityItemType.reset();
}

// The units have to be changed before the type. In the other order the difference would be taken
// from the new maximum, 1.5 x 130 + 10 - 130 = 75 instead of 50.
TEST_F(ResearchesTest, MaxHpUsesTheTypesOldMaximumForTheUnits) {
  soldier->fHp = 40.0f;
  soldier->fMaxHp = 80.0f;
  Mine(TT_SOLDIER)->fP = {50.0f, 80.0f, 0.0f, 0.0f};
  TreePtr tree = Build("#20016 3 " + Key(TT_SOLDIER) + " 0.5 10");
  Run(tree.get(), builder);
  // Delta = 1.5 x 80 + 10 - 80 = 50, for the unit and then the type.
  EXPECT_FLOAT_EQ(soldier->fMaxHp, 130.0f);
  // The difference goes to the current hit points too: 40 + 50 = 90 for the unit, and 50 + 50 =
  // 100 for the record.
  EXPECT_FLOAT_EQ(soldier->fHp, 90.0f);
  EXPECT_FLOAT_EQ(Mine(TT_SOLDIER)->fP.MaxHp, 130.0f);
  EXPECT_FLOAT_EQ(Mine(TT_SOLDIER)->fP.Hp, 100.0f);
  EXPECT_FLOAT_EQ(Theirs(TT_SOLDIER)->fP.MaxHp, 80.0f);
}

// The research replaces the weapon's projectile and appends a clone of its action to the damage
// chain. It keeps the original, so a further run has something to clone.
TEST_F(ResearchesTest, FireArrowGivesTheWeaponItsProjectileAndAFreshCloneEachRun) {
  auto* action = XxxNewStruct<_TAE_StandardHpModify>(0, DWORD{0}, 2.0f, 2.0f, BYTE{1});
  CResearch_FireArrow research(Ref(TT_SOLDIER), 0, Ref(TT_FLYER), action);
  SActionContext context = ContextOf(builder);
  research.Execute(&context);
  WeaponShell* weapon = GetOwnWeaponShell(Mine(TT_SOLDIER), 0);
  ASSERT_NE(weapon, nullptr);
  ASSERT_FALSE(weapon->Shot.bullets.empty());
  EXPECT_EQ(weapon->Shot.bullets[0].etiBulletType, Ref(TT_FLYER));
  _TgActionChain* damage = weapon->Shot.pTgAC_TargetAction.pChain;
  ASSERT_NE(damage, nullptr);
  // The modifier from the fixture stays first and the clone comes second; the shared chain below
  // still has its single element.
  ASSERT_EQ(damage->GetCount(), 2);
  EXPECT_NE(damage->GetElementAt(1), action);
  EXPECT_EQ(research.m_pAction, action);
  EXPECT_EQ(shared.Shot.pTgAC_TargetAction.pChain->GetCount(), 1);
  // A clone of the research owns a clone of the action.
  TreePtr copy(static_cast<_TgActElement*>(research.Clone()));
  // Two researches holding the same action would both release it, so the clone has to be a deep
  // copy.
  EXPECT_NE(static_cast<CResearch_FireArrow*>(copy.get())->m_pAction, action);
}

// Four researches run one after another on one weapon. Each has to change the record's shell and,
// where the living unit keeps a value of its own, that value as well.
TEST_F(ResearchesTest, WeaponResearchesChangeTheTypesWeaponAndTheUnitsOwnValues) {
  CWeapon* fired = CAAttack::GetWeapon(soldier, 0);
  ASSERT_NE(fired, nullptr);
  // The unit's own values are noted before the first run, since the checks at the end look at the
  // differences.
  const float range = fired != nullptr ? fired->m_fRange : 0.0f;
  const float charge = fired != nullptr ? fired->m_fCharge : 0.0f;
  TreePtr rangeTree = Build("#10072 3 " + Key(TT_SOLDIER) + " 0 2");
  Run(rangeTree.get(), builder);
  TreePtr cooldown = Build("#20012 3 " + Key(TT_SOLDIER) + " 0 1.0");
  Run(cooldown.get(), builder);
  TreePtr bullets = Build("#20015 3 " + Key(TT_SOLDIER) + " 3 0");
  Run(bullets.get(), builder);
  TreePtr activate = Build("#10079 2 " + Key(TT_SOLDIER) + " 0");
  Run(activate.get(), builder);
  WeaponShell* weapon = GetOwnWeaponShell(Mine(TT_SOLDIER), 0);
  ASSERT_NE(weapon, nullptr);
  EXPECT_FLOAT_EQ(weapon->fRange, 6.0f);
  // With the value 1.0 the three times are divided by 1 + 1: 1000, 500 and 200 become 500, 250 and
  // 100.
  EXPECT_FLOAT_EQ(weapon->fReloadTime, 500.0f);
  EXPECT_FLOAT_EQ(weapon->fAttackTime, 250.0f);
  EXPECT_FLOAT_EQ(weapon->fLaunchTime, 100.0f);
  // Both bullet numbers get the 3 added: 2 becomes 5 and 3 becomes 6.
  EXPECT_FLOAT_EQ(weapon->fNumBullet, 5.0f);
  EXPECT_FLOAT_EQ(weapon->fNumMaxBullet, 6.0f);
  EXPECT_EQ(weapon->dwFlags & kWeaponInactiveBit, 0u);
  // The shared shell stays inactive with its range of 4, so the other player's soldiers gain
  // nothing from these runs.
  EXPECT_EQ(shared.dwFlags & kWeaponInactiveBit, kWeaponInactiveBit);
  EXPECT_FLOAT_EQ(shared.fRange, 4.0f);
  if (fired != nullptr) {
    // The unit's own range grows by 4 where the record's grows by 2; the two are not kept on the
    // same scale.
    EXPECT_FLOAT_EQ(fired->m_fRange, range + 4.0f);
    EXPECT_FLOAT_EQ(fired->m_fCharge, charge + 3.0f);
    EXPECT_EQ(fired->m_dwFlags & kWeaponInactiveBit, 0u);
  }
}

// The pair 2 and 4 is added to the modifier's 5 and 7, giving 7 and 11. Reaching the modifier
// twice would give 9 and 15.
TEST_F(ResearchesTest, DamageResearchesHandTheirPairToTheHitPointModifierOnce) {
  TreePtr tree = Build("#10071 5 " + Key(TT_SOLDIER) + " 0 2 4 0");
  Run(tree.get(), builder);
  WeaponShell* weapon = GetOwnWeaponShell(Mine(TT_SOLDIER), 0);
  ASSERT_NE(weapon, nullptr);
  auto* modifier =
      dynamic_cast<_TAE_StandardHpModify*>(weapon->Shot.pTgAC_TargetAction.pChain->FindByName("_TAE_StandardHpModify"));
  ASSERT_NE(modifier, nullptr);
  EXPECT_FLOAT_EQ(modifier->m_fMin, 7.0f);
  EXPECT_FLOAT_EQ(modifier->m_fMax, 11.0f);
  auto* sharedModifier =
      dynamic_cast<_TAE_StandardHpModify*>(shared.Shot.pTgAC_TargetAction.pChain->FindByName("_TAE_StandardHpModify"));
  ASSERT_NE(sharedModifier, nullptr);
  EXPECT_FLOAT_EQ(sharedModifier->m_fMin, 5.0f);
}

// While a saved game is loading the research must not hand out a weapon. The same tree runs once
// with the flag set and once without, and only the second run adds one.
TEST_F(ResearchesTest, SuperWeaponResearchHandsAWeaponUnlessTheServerIsLoading) {
  ASSERT_NE(g_pGameServer, nullptr);
  CSuperWeaponControl* saved = g_pGameServer->m_pSuperWeaponControl;
  CSuperWeaponControl control;
  // A local control takes the server's place so that its count can be checked alone.
  g_pGameServer->m_pSuperWeaponControl = &control;
  const int before = control.GetCount();
  TreePtr tree = Build("#20019 11 " + Key(TT_TOWER) + " {9999,0} {9999,0} 5 10 1 2 7 0 {9999,0} 0");
  g_bLoadingGameState = true;
  Run(tree.get(), builder);
  g_bLoadingGameState = false;
  EXPECT_EQ(control.GetCount(), before);
  Run(tree.get(), builder);
  // Put back before the fatal assertion that follows; otherwise a failure would leave the server
  // pointing at a local object that is gone.
  g_pGameServer->m_pSuperWeaponControl = saved;
  ASSERT_EQ(control.GetCount(), before + 1);
  EXPECT_NE(control.Find(1, 7), nullptr);
}

// The values of a twice-wrapped research.
std::vector<float> ValuesOf(_TgActElement* element) {
  // An element of another class gives an empty list. The test refuses empty lists, because two of
  // them would compare as equal.
  if (auto* move = dynamic_cast<CResearch_ModifyMoveSpeed*>(element)) return {move->m_fValue};
  if (auto* sight = dynamic_cast<CResearch_ModifySightRange*>(element)) return {sight->m_fValue};
  if (auto* damage = dynamic_cast<CResearch_DamageModifier*>(element)) return {damage->m_fA, damage->m_fB};
  return {};
}

// One row makes two parts: the first applies the research to the player's entities, the second to
// the type. Both parts own their element, so they need two objects with the same values.
TEST_F(ResearchesTest, TwiceWrappedRowsMakeTwoSeparateElementsWithEqualValues) {
  for (const std::string& text : {"#20001 2 " + Key(TT_SOLDIER) + " 0.5", "#20003 2 " + Key(TT_SOLDIER) + " 2.0",
                                  "#20006 4 " + Key(TT_SOLDIER) + " {0,0} 1 2"}) {
    SCOPED_TRACE(text);
    TreePtr tree = Build(text);
    auto* chain = dynamic_cast<_TgActionChain*>(tree.get());
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(chain->GetCount(), 2);
    // The entity part is the outer chain's first child, and its own first element holds the tree
    // that is applied to the entities.
    auto* onEntities = dynamic_cast<_TAE_ECall_ERA_OnAPEByT*>(
        dynamic_cast<_TgActionChain*>(chain->GetElementAt(0))->GetElementAt(0));
    ASSERT_NE(onEntities, nullptr);
    _TgActElement* first = dynamic_cast<_TgActionChain*>(onEntities->pElement)->GetElementAt(0);
    // The type application stores its tree in a static item.
    _TgActElement* second = nullptr;
    auto* application = dynamic_cast<_TgActionChain*>(chain->GetElementAt(1));
    ASSERT_NE(application, nullptr);
    // The type part is searched for a static item whose value is a chain, so the test does not
    // depend on the item's place among the elements.
    for (int i = 0; i < application->GetCount(); ++i)
      if (auto* stored = dynamic_cast<_TAE_StItem_Static*>(application->GetElementAt(i)))
        if (auto* tree = dynamic_cast<_TgActionChain*>(stored->pValue)) second = tree->GetElementAt(0);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(ValuesOf(first), ValuesOf(second));
    EXPECT_FALSE(ValuesOf(first).empty());
  }
}

}  // namespace researches_test

namespace researches_test {

// Replaying runs the finish tree of a research that the player's type state marks as done,
// bringing a fresh type record up to date. Here the worker's record must change once per replay.
TEST_F(ResearchesTest, AFinishedResearchIsMadeAgainOnceOnANewTable) {
  ASSERT_NE(g_aPlayerEntity[1], nullptr);
  SEntityType* research = Mine(TT_ARCHER);
  research->cType = 8;
  research->OnProduceShell = std::make_unique<OnProduceShell>();
  // Row 1000000 groups as many rows as its count says. The last argument of row 10070 is the group
  // of the two researches, so they hang two levels below the root.
  TreePtr tree = Build("#1000000 1 #10070 4 {9999,0} {9999,0} {9999,0} #1000000 2 #20001 2 " + Key(TT_WORKER) +
                       " -0.2 #20016 3 " + Key(TT_WORKER) + " 0.5 0");
  // The tree leaves the smart pointer here, and the research's record holds it from now on.
  research->OnProduceShell->OnFinish.pTgAction.pChain = dynamic_cast<_TgActionChain*>(tree.release());
  ASSERT_NE(research->OnProduceShell->OnFinish.pTgAction.pChain, nullptr);
  Mine(TT_WORKER)->fP = {40.0f, 40.0f, 0.0f, 0.0f};
  const float speed = Mine(TT_WORKER)->MoveShell->fPathUnitPerFrame;
  ReplayFinishedResearches();
  EXPECT_EQ(Mine(TT_WORKER)->MoveShell->fPathUnitPerFrame, speed);  // not finished yet
  // This is the mark of a finished research. The replay before it found 0 and left the worker's
  // record alone.
  g_aPlayerRecords[1].adwTypeState[TT_ARCHER] = 1;
  ReplayFinishedResearches();
  // The type record changes once, by both researches.
  EXPECT_FLOAT_EQ(Mine(TT_WORKER)->MoveShell->fPathUnitPerFrame, speed * 0.8f);
  // 40 x 1.5 = 60, and the speed is at 0.8 of its start. Applying the researches twice would have
  // given 90 and 0.64.
  EXPECT_FLOAT_EQ(Mine(TT_WORKER)->fP.MaxHp, 60.0f);
  EXPECT_EQ(Theirs(TT_WORKER)->MoveShell->fPathUnitPerFrame, speed);
  research->OnProduceShell.reset();
}

}  // namespace researches_test

namespace researches_test {

// A research tree like the sample's (speed and maximum of the workers)
// run twice: every run changes the player's living workers and its worker
// type again, from the values the run before left.
TEST_F(ResearchesTest, AResearchRunTwiceChangesTheUnitsAndTheTypeTwice) {
  // Set before the worker is spawned, because a new unit takes its hit points from the player's
  // record.
  Mine(TT_WORKER)->fP = {40.0f, 40.0f, 0.0f, 0.0f};
  SEntity* worker = w.Spawn(TT_WORKER, 8, 8, 1);
  ASSERT_EQ(worker->fMaxHp, 40.0f);
  MovePart* part = g_pCAMove != nullptr ? g_pCAMove->GetMovePart(worker) : nullptr;
  ASSERT_NE(part, nullptr);
  // Read from the part and not assumed to be 0, as the runs below add to it.
  const float bonus = part->Speed;
  const float speed = Mine(TT_WORKER)->MoveShell->fPathUnitPerFrame;
  TreePtr tree = Build("#1000000 2 #20001 2 " + Key(TT_WORKER) + " -0.2 #20016 3 " + Key(TT_WORKER) + " 0.5 0");
  // 40 x 1.5 = 60 and 60 x 1.5 = 90: the second run starts from the maximum that the first one
  // left.
  const float maxima[] = {60.0f, 90.0f};
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Run(tree.get(), builder);
    // The unit's bonus adds up, to -0.2 and then -0.4, while the type's factor multiplies to 0.8
    // and then 0.64. After two runs they no longer describe the same change.
    EXPECT_FLOAT_EQ(part->Speed, bonus - 0.2f * static_cast<float>(run + 1));
    EXPECT_FLOAT_EQ(Mine(TT_WORKER)->MoveShell->fPathUnitPerFrame, speed * (run == 0 ? 0.8f : 0.64f));
    EXPECT_EQ(Mine(TT_WORKER)->fP.MaxHp, maxima[run]);
    EXPECT_EQ(worker->fMaxHp, maxima[run]);
    // The worker was at full strength, and since the hit points gain the same amount as the
    // maximum it stays full.
    EXPECT_EQ(worker->fHp, maxima[run]);
  }
  EXPECT_EQ(Theirs(TT_WORKER)->MoveShell->fPathUnitPerFrame, speed);
}

// Row 20017 through its composite: the type application changes armour,
// then impression, of damage types 4, 5, 6 and 11 of the player's copy of
// the type, by its two values; the other damage types, the other player's
// copy and the units themselves stay as they were.
TEST_F(ResearchesTest, FortifiedArmourChangesFourDamageTypesOfThePlayersTypeCopy) {
  for (SEntityType* type : {Mine(TT_SOLDIER), Theirs(TT_SOLDIER)}) {
    // Damage type 11 is the highest one the research changes, so the list needs at least 12
    // entries.
    type->onDamage.SizeResistances(12);
    for (SDamageResistance& r : type->onDamage.resistances) r = {1.0f, 2.0f, 0.5f};
  }
  const float hp = soldier->fHp;
  TreePtr tree = Build("#20017 3 " + Key(TT_SOLDIER) + " 1.5 0.25");
  Run(tree.get(), builder);
  for (std::size_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    const bool changed = i == 4 || i == 5 || i == 6 || i == 11;
    const SDamageResistance& mine = Mine(TT_SOLDIER)->onDamage.resistances[i];
    EXPECT_EQ(mine.fHitPercentage, 1.0f);
    // 2 + 1.5 = 3.5 here and 0.5 + 0.25 = 0.75 below. All of these values are exact in binary, so
    // they can be compared without a tolerance.
    EXPECT_EQ(mine.fArmour, changed ? 3.5f : 2.0f);
    EXPECT_EQ(mine.fImpression, changed ? 0.75f : 0.5f);
    EXPECT_EQ(Theirs(TT_SOLDIER)->onDamage.resistances[i], (SDamageResistance{1.0f, 2.0f, 0.5f}));
  }
  EXPECT_EQ(soldier->fHp, hp);
}

// A living soldier of the player turns into an archer, while a dead one and the other player's
// keep their type.
TEST_F(ResearchesTest, MorphTypeTurnsThePlayersLivingUnitsOfTheType) {
  SEntity* dead = w.Spawn(TT_SOLDIER, 14, 4, 1);
  dead->DeadTime = 5;
  // The id is kept and not the pointer, because the morph may put a new record in place of the old
  // one.
  const EntityId mine = soldier->Id;
  TreePtr tree = Build("#20024 2 " + Key(TT_SOLDIER) + " " + Key(TT_ARCHER));
  Run(tree.get(), builder);
  SEntity* turned = mine.GetRecord();
  if (turned != nullptr && turned->pType != nullptr) {
    EXPECT_EQ(turned->pType->etiIndex.dwUniqueId, TestTypeUniqueId(TT_ARCHER));
  } else {
    // The morph gave the unit a new record of the new type.
    int archers = 0;
    SEntitySlotIterator entities(nullptr);
    while (SEntity* e = entities.Next())
      if (e->Owner == 1 && e->wTypeIndex == TT_ARCHER) ++archers;
    EXPECT_EQ(archers, 1);
  }
  EXPECT_EQ(theirs->pType->etiIndex.dwUniqueId, TestTypeUniqueId(TT_SOLDIER));
  EXPECT_EQ(dead->pType->etiIndex.dwUniqueId, TestTypeUniqueId(TT_SOLDIER));
}

// A trigger without an item whose chain holds shape-shift returns to the
// forms, in order.
_EntityTriggerElement* GiveReturns(SEntity* entity, std::initializer_list<WORD> forms) {
  // The trigger has no item, so its chain is filled by hand. The entity holds the trigger after
  // AddEntityTrigger; the returned pointer serves for looking at the returns later.
  auto* trigger = new _EntityTriggerElement(nullptr, entity->Id);
  trigger->m_pActionChain = XxxNewStruct<_TgActionChain>(0);
  for (WORD form : forms)
    trigger->m_pActionChain->AddElement(
        XxxNewStruct<CSpellAction_ShapeShiftBack>(0, SShiftTypeKey{form, TestTypeUniqueId(form)}));
  EXPECT_TRUE(g_pCAOnTrigger->AddEntityTrigger(entity, trigger, false));
  return trigger;
}

// Gives the unique id of the form that the element at n leads back to, or 0 when that element is
// not a shape-shift return.
DWORD ReturnFormAt(const _EntityTriggerElement* trigger, int n) {
  auto* back = dynamic_cast<CSpellAction_ShapeShiftBack*>(trigger->m_pActionChain->GetElementAt(n));
  return back != nullptr ? back->m_OldForm.dwUniqueId : 0;
}

// Three rules meet here. A unit with the reserved item's trigger is not morphed, a shifted unit of
// the player has its way back changed to the new type, and in each trigger only the first matching
// return is changed.
TEST_F(ResearchesTest, MorphTypeKeepsTheReservedItemsHoldersAndRetargetsTheReturnsToTheType) {
  ASSERT_NE(g_pCAOnTrigger, nullptr);
  // The reserved item's type lives as long as the test program: the
  // holder's trigger points at it until the world goes.
  static SEntityType reserved;
  reserved.etiIndex.dwUniqueId = kResearchReservedItemUniqueId;
  SEntity* holder = w.Spawn(TT_SOLDIER, 14, 4, 1);
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(holder, new _EntityTriggerElement(&reserved, holder->Id), false));
  // Shifted units: one of the player's, whose first return to the soldier
  // follows the morph, the second of that trigger not; one of the other
  // player's, which keeps its return.
  SEntity* shifted = w.Spawn(TT_WORKER, 18, 4, 1);
  // The first return names another form and is passed over, so the match is at index 1. Index 2
  // names the soldier as well and shows that the search stops after one change.
  _EntityTriggerElement* mine = GiveReturns(shifted, {TT_ARCHER, TT_SOLDIER, TT_SOLDIER});
  // A second trigger on the same unit is searched on its own, so its return changes although the
  // first trigger already had a match.
  _EntityTriggerElement* second = GiveReturns(shifted, {TT_SOLDIER});
  SEntity* other = w.Spawn(TT_WORKER, 22, 4, 2);
  _EntityTriggerElement* others = GiveReturns(other, {TT_SOLDIER});

  CResearch_MorphType research(Ref(TT_SOLDIER), Ref(TT_ARCHER));
  SActionContext context = ContextOf(builder);
  research.Execute(&context);

  // The fixture's soldier turned, the holder did not.
  int archers = 0;
  SEntitySlotIterator entities(nullptr);
  while (SEntity* e = entities.Next())
    if (e->Owner == 1 && e->pType != nullptr && e->pType->etiIndex.dwUniqueId == TestTypeUniqueId(TT_ARCHER)) ++archers;
  // One archer means that the fixture's soldier turned; a second would mean that the holder had
  // turned too.
  EXPECT_EQ(archers, 1);
  EXPECT_EQ(holder->pType->etiIndex.dwUniqueId, TestTypeUniqueId(TT_SOLDIER));
  EXPECT_EQ(shifted->pType->etiIndex.dwUniqueId, TestTypeUniqueId(TT_WORKER));
  EXPECT_EQ(ReturnFormAt(mine, 0), TestTypeUniqueId(TT_ARCHER));
  EXPECT_EQ(ReturnFormAt(mine, 1), TestTypeUniqueId(TT_ARCHER));
  EXPECT_EQ(ReturnFormAt(mine, 2), TestTypeUniqueId(TT_SOLDIER));
  EXPECT_EQ(ReturnFormAt(second, 0), TestTypeUniqueId(TT_ARCHER));
  auto* back = dynamic_cast<CSpellAction_ShapeShiftBack*>(mine->m_pActionChain->GetElementAt(1));
  ASSERT_NE(back, nullptr);
  // Index and unique id have to change together, or the return would name two different types.
  EXPECT_EQ(back->m_OldForm.dwIndex, static_cast<DWORD>(TT_ARCHER));
  EXPECT_EQ(ReturnFormAt(others, 0), TestTypeUniqueId(TT_SOLDIER));
  g_pCAOnTrigger->RemoveEntityTrigger(holder, g_pCAOnTrigger->FindEntityTrigger(holder, kResearchReservedItemUniqueId));
}

// With the game server's morph-swap switch on, a type morph swaps the
// exchanged-entity references of the player's two type copies, when both
// carry one and the old type is not type 64; otherwise they stay.
TEST_F(ResearchesTest, MorphTypeSwapsTheExchangedReferencesOnlyWithTheSwitchOn) {
  ASSERT_NE(g_pGameServer, nullptr);
  SEntityType* soldier = GetPlayerEntityType(TT_SOLDIER, 1);
  SEntityType* archer = GetPlayerEntityType(TT_ARCHER, 1);
  ASSERT_NE(soldier, nullptr);
  ASSERT_NE(archer, nullptr);
  const SEntityTypeRef a{7, 700};
  const SEntityTypeRef b{8, 800};
  struct SCase {
    // The cases vary one condition at a time from the first, the only one that swaps: switch off,
    // no reference on one side, then on the other, and the exempt type.
    DWORD swap;
    SEntityTypeRef soldierHas;
    SEntityTypeRef archerHas;
    DWORD soldierUniqueId;
    bool swapped;
  };
  const DWORD own = soldier->etiIndex.dwUniqueId;
  const SCase cases[] = {
      {1, a, b, own, true},
      {0, a, b, own, false},
      {1, a, SEntityTypeRef{}, own, false},
      {1, SEntityTypeRef{}, b, own, false},
      {1, a, b, kMorphSwapExemptType, false},
  };
  const DWORD keptSwitch = g_pGameServer->m_dwMorphSwap;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.soldierUniqueId);
    SCOPED_TRACE(c.swap);
    g_pGameServer->m_dwMorphSwap = c.swap;
    soldier->etiExchanged = c.soldierHas;
    archer->etiExchanged = c.archerHas;
    // The record and the research's reference get the same unique id, so that the exempt case
    // still finds its type.
    soldier->etiIndex.dwUniqueId = c.soldierUniqueId;
    SEntityTypeRef from = Ref(TT_SOLDIER);
    from.dwUniqueId = c.soldierUniqueId;
    CResearch_MorphType research(from, Ref(TT_ARCHER));
    SActionContext context = ContextOf(builder);
    research.Execute(&context);
    // Put back before the checks, because later rounds and the other helpers expect the soldier's
    // own id.
    soldier->etiIndex.dwUniqueId = own;
    EXPECT_EQ(soldier->etiExchanged, c.swapped ? c.archerHas : c.soldierHas);
    EXPECT_EQ(archer->etiExchanged, c.swapped ? c.soldierHas : c.archerHas);
  }
  // The switch belongs to the global server, so the value from before the test is restored.
  g_pGameServer->m_dwMorphSwap = keptSwitch;
  soldier->etiExchanged = archer->etiExchanged = SEntityTypeRef{};
}

}  // namespace researches_test

namespace researches_test {

// The record takes the whole value, 6 + 2.7 = 8.7, while the living unit's range is counted in
// cells and grows by 2. A value as small as 0.1 changes neither.
TEST_F(ResearchesTest, SightRangeGrowsTheUnitsByTheWholeCellsAndTheTypeByTheValue) {
  ASSERT_NE(g_pCASight, nullptr);
  Mine(TT_SOLDIER)->SightShell->fRadius = 6.0f;
  // With the level radius at 0, the later check shows that the research raises the plain radius
  // alone.
  Mine(TT_SOLDIER)->SightShell->fLevelRadius = 0.0f;
  const float theirRadius = Theirs(TT_SOLDIER)->SightShell->fRadius;
  const LONG range = g_pCASight->GetSightRange(soldier);
  TreePtr small = Build("#20003 2 " + Key(TT_SOLDIER) + " 0.1");
  Run(small.get(), builder);
  EXPECT_EQ(Mine(TT_SOLDIER)->SightShell->fRadius, 6.0f);
  EXPECT_EQ(g_pCASight->GetSightRange(soldier), range);
  TreePtr wider = Build("#20003 2 " + Key(TT_SOLDIER) + " 2.7");
  Run(wider.get(), builder);
  EXPECT_FLOAT_EQ(Mine(TT_SOLDIER)->SightShell->fRadius, 8.7f);
  EXPECT_EQ(Mine(TT_SOLDIER)->SightShell->fLevelRadius, 0.0f);
  EXPECT_EQ(Theirs(TT_SOLDIER)->SightShell->fRadius, theirRadius);
  // The unit's range can be checked only if the soldier has a sight part.
  if (CASight::GetSightPart(soldier) != nullptr) EXPECT_EQ(g_pCASight->GetSightRange(soldier), range + 2);
}

}  // namespace researches_test

namespace researches_test {

// The tree type stands for an item: its record is registered for the game.
class ResearchItemsTest : public ResearchesTest {
 protected:
  // The base fixture comes first, since it creates the players' records that are given the item
  // here.
  void SetUp() override {
    ResearchesTest::SetUp();
    GetEntityItemRegistry().Reset();
    auto record = std::make_unique<EntityItemType>();
    record->SettleType = 3;
    // The registry gets a plain pointer, taken before the record moves into the tree type, which
    // then owns it. Moving the smart pointer does not move the record.
    GetEntityItemRegistry().Register(record.get());
    w.World().Type(TT_TREE).EntityItemType = std::move(record);
    // The players' records of the item share the global one's item record.
    for (int player = 0; player < 4; ++player)
      if (SEntityType* copy = GetPlayerEntityType(TT_TREE, player);
          copy != nullptr && copy != &w.World().Type(TT_TREE) && copy->EntityItemType == nullptr)
        copy->EntityItemType.reset(w.World().Type(TT_TREE).EntityItemType.get());
    item = Ref(TT_TREE);
  }
  void TearDown() override {
    // Type triggers refer to the item, so they go while its record still exists.
    CAOnTrigger::ReleaseTypeTriggers();
    // The players' copies hold the same item record as the world's tree type. They let go of it
    // without deleting, so that the one owner below deletes it once.
    for (int player = 0; player < 4; ++player)
      if (SEntityType* copy = GetPlayerEntityType(TT_TREE, player);
          copy != nullptr && copy != &w.World().Type(TT_TREE) &&
          copy->EntityItemType.get() == w.World().Type(TT_TREE).EntityItemType.get())
        (void)copy->EntityItemType.release();
    w.World().Type(TT_TREE).EntityItemType.reset();
    GetTriggerDefinitionTable().BeginGame(0);
    GetEntityItemRegistry().Reset();
    ResearchesTest::TearDown();
  }
  SEntityTypeRef item;
};

// The item's trigger reaches the living soldier and the player's type record in one run. Player
// 2's soldier and record get none.
TEST_F(ResearchItemsTest, SettleItemGivesTheUnitsAndTheTypeTheItemsTrigger) {
  CResearch_SettleItem research(Ref(TT_SOLDIER), item);
  SActionContext context = ContextOf(builder);
  research.Execute(&context);
  EXPECT_EQ(g_pCAOnTrigger->CountEntityTriggers(soldier, item.dwUniqueId), 1);
  EXPECT_EQ(g_pCAOnTrigger->CountEntityTriggers(theirs, item.dwUniqueId), 0);
  EXPECT_NE(CAOnTrigger::FindTypeTrigger(Mine(TT_SOLDIER), item.dwUniqueId), nullptr);
  EXPECT_EQ(CAOnTrigger::FindTypeTrigger(Theirs(TT_SOLDIER), item.dwUniqueId), nullptr);
}

// The first run finds no trigger of the item, so it adds one and sets its amount to the add value,
// 2. From then on a run changes the amount in place as old x 1.5 + 2.
TEST_F(ResearchItemsTest, ManaRegenerationAddsTheTriggerOnceThenScalesItsAmount) {
  CResearch_ModifyManaRegenerate research(Ref(TT_SOLDIER), 0.5f, 2.0f, item);
  SActionContext context = ContextOf(builder);
  research.Execute(&context);
  _EntityTriggerElement* trigger = g_pCAOnTrigger->FindEntityTrigger(soldier, item.dwUniqueId);
  ASSERT_NE(trigger, nullptr);
  ASSERT_NE(trigger->m_pActionChain, nullptr);
  // The pointer is still good after the second run, because the trigger is changed and not
  // replaced.
  auto* change = dynamic_cast<CSpellAction_ManaChange*>(trigger->m_pActionChain->FindByName("CSpellAction_ManaChange"));
  ASSERT_NE(change, nullptr);
  EXPECT_FLOAT_EQ(change->fAmount, 2.0f);
  _EntityTriggerElement* typeTrigger = CAOnTrigger::FindTypeTrigger(Mine(TT_SOLDIER), item.dwUniqueId);
  ASSERT_NE(typeTrigger, nullptr);
  research.Execute(&context);
  // 2 x 1.5 + 2 on the unit's trigger; the unit has still one.
  EXPECT_EQ(g_pCAOnTrigger->CountEntityTriggers(soldier, item.dwUniqueId), 1);
  EXPECT_FLOAT_EQ(change->fAmount, 5.0f);
  auto* typeChange =
      dynamic_cast<CSpellAction_ManaChange*>(typeTrigger->m_pActionChain->FindByName("CSpellAction_ManaChange"));
  ASSERT_NE(typeChange, nullptr);
  // The type's trigger has a chain of its own and follows the same steps, 2 and then 5, as the
  // unit's.
  EXPECT_FLOAT_EQ(typeChange->fAmount, 5.0f);
}

}  // namespace researches_test
