// The effects that are one element each: prayer, the ogre's smash, the fire
// rain's spread, teleporting, the mine trap, the building-site helper, the
// mana vortex and the four upgrades of the target's owner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/pathfinder/PathFinder.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResources.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/SyncRand.h"
#include "spells/context/ActionContext.h"
#include "spells/researches/NamedEffects.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/SelfDestruct.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/death/DiePart.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/worldgrid/WorldGrid.h"

namespace named_effects_test {

// Drives single effects directly through Execute on a small world grid and reads the outcome from
// entities, type records and the action context. The fixture builds the grid, makes players 1 and
// 2 enemies and places the units; a context then names caster, target and mode. In the effects
// that tell modes apart, mode 1 acts on the world while mode 2 leaves it alone, with some of them
// writing an estimate into fTotalA and fTotalB. Several tests dress an existing test type as the
// one an effect looks for by rewriting its unique id, so these ids have to be put back afterwards.
// Game time, player records and the random stream are global and outlive a single test.
struct TreeDeleter {
  void operator()(_VirtualStruct* e) const {
    // Trees are released through the struct's own Delete, not a delete expression. unique_ptr
    // never calls its deleter with null, so the check matters for a direct call only.
    if (e != nullptr) e->Delete();
  }
};
using TreePtr = std::unique_ptr<_TgActElement, TreeDeleter>;

// The text is a row number with a leading #, the count of its arguments, then the arguments:
// "#10080 1 5" is row 10080 with the one argument 5. A pair in braces counts as one argument. The
// builder ends with this function, while the tree lives on in the returned pointer.
TreePtr Build(const std::string& text) {
  CActionTreeBuilder builder;
  return TreePtr(builder.BuildFromText(text.c_str()));
}

// SetUp and TearDown mirror each other: query buffers and pool come first and go last, and the
// entities' on-world data is deleted while the grid still exists.
class NamedEffectsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override {
    CreateQueryMarkBuffers();
    CAreaQuery::InitPool();
    grid = AWorld::CreateWorld(w.World().MapEntity(), kTestMapSize, kTestMapSize);
    // The relation is stored once per side, so both records are set to make the two players
    // enemies of each other.
    g_aPlayerRecords[1].aucRelations[2] = kRelationEnemy;
    g_aPlayerRecords[2].aucRelations[1] = kRelationEnemy;
    // Tests rewrite the archer type's unique id freely, since the value saved here is written back
    // in TearDown even after a failed assertion.
    savedArcherId = w.World().Type(TT_ARCHER).etiIndex.dwUniqueId;
  }
  void TearDown() override {
    w.World().Type(TT_ARCHER).etiIndex.dwUniqueId = savedArcherId;
    CAreaQuery::FreePool();
    // The on-world data belongs to the grid's world, so it is deleted before DeleteWorld takes the
    // grid away.
    for (SEntity* e : placed) CAOnWorld::DeleteOnWorldData(e);
    AWorld::DeleteWorld(w.World().MapEntity());
    FreeQueryMarkBuffers();
  }
  // A unit on the world grid in the cell (x, y): world units are two a cell.
  SEntity* Place(WORD type, SHORT x, SHORT y, BYTE owner, float hp = 10.0f) {
    // Cell 10 covers the world units 20 to 22, so 2 x 10 + 1 = 21 is its centre. The unit gets its
    // on-world data before it is positioned, and its hit points last, so the given values stand
    // whatever the type record holds.
    SEntity* e = w.Spawn(type, x, y, owner);
    CAOnWorld::CreateOnWorldData(e, grid);
    CAOnWorld::PlaceEntity(e, {2.0f * x + 1.0f, 2.0f * y + 1.0f, 0.0f}, false, grid);
    e->fHp = hp;
    e->fMaxHp = 100.0f;
    // An entity missing from this list would keep its on-world data when the grid is deleted.
    placed.push_back(e);
    return e;
  }
  // Kind 1 makes the target the entity itself; the teleport tests overwrite dwKind to try other
  // kinds of target.
  SActionContext Context(SEntity* caster, SEntity* target, DWORD mode) {
    SActionContext c;
    // Totals, dwWord and result flags start at 0. Tests that expect no flags after a run rely on
    // this.
    std::memset(&c, 0, sizeof c);
    c.dwCaster = ActionEntityHandle(caster);
    c.dwTarget = ActionEntityHandle(target);
    c.dwMode = mode;
    c.dwKind = 1;
    return c;
  }
  // An entity without a die part, or a world without the die controller, counts as not dying;
  // otherwise a part in any state but IDLE counts as dying.
  static bool Dying(const SEntity* e) {
    CDiePart* part = g_pCADie != nullptr ? g_pCADie->GetDiePart(e) : nullptr;
    return part != nullptr && part->GetState() != CThinker::IDLE;
  }

  CAttributeTestWorld w;
  // Belongs to the map entity's world: it is made by CreateWorld and goes with DeleteWorld, so the
  // fixture never deletes it.
  CWorldAttribute* grid = nullptr;
  std::vector<SEntity*> placed;
  DWORD savedArcherId = 0;
};

TEST(NamedEffectsGrid, GridPositionsRoundDownFromTheCellCentre) {
  struct Case {
    float value;
    SHORT cell;
  };
  // The values separate rounding down from its neighbours: rounding to nearest would turn 5.5 into
  // 6, and cutting off the fraction would turn -0.3 into 0 instead of -1.
  const Case cases[] = {{5.0f, 5}, {5.4995f, 5}, {5.5f, 5}, {5.9f, 5}, {6.0f, 6}, {-0.3f, -1}, {0.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(GridPosFromVector(c.value), c.cell);
  }
}

// The spread is 3.5 x age / 1000 and stays at 3.5 from 1000 on. An age of 300 gives 0.3 x 3.5 =
// 1.05, and 999 is the last value below the cap.
TEST(NamedEffectsGrid, FireRainSpreadGrowsForOneSecond) {
  EXPECT_FLOAT_EQ(_TAE_Action_EntityFireRain::Spread(0), 0.0f);
  EXPECT_FLOAT_EQ(_TAE_Action_EntityFireRain::Spread(300), 1.05f);
  EXPECT_FLOAT_EQ(_TAE_Action_EntityFireRain::Spread(999), 3.4965f);
  EXPECT_FLOAT_EQ(_TAE_Action_EntityFireRain::Spread(1000), 3.5f);
  EXPECT_FLOAT_EQ(_TAE_Action_EntityFireRain::Spread(60000), 3.5f);
}

// The element itself remembers whether it has raised the unit, so its runs alternate whatever
// context they get. With the amount 5 the unit goes from 3 to 8 and back to 3.
TEST_F(NamedEffectsTest, PrayerRaisesThenTakesBackAndNeverKills) {
  SEntity* unit = Place(TT_SOLDIER, 10, 10, 1, 3.0f);
  unit->fMaxHp = 10.0f;
  TreePtr tree = Build("#10080 1 5");
  // The pointer looks into the tree, which has to stay alive as long as the effect is used.
  _TgActElement* prayer = tree->FindByName("_TAE_Prayer");
  ASSERT_NE(prayer, nullptr);
  SActionContext first = Context(unit, unit, 1);
  prayer->Execute(&first);
  EXPECT_FLOAT_EQ(unit->fHp, 8.0f);
  EXPECT_EQ(first.dwResultFlags, 0u);
  SActionContext second = Context(unit, unit, 1);
  prayer->Execute(&second);
  EXPECT_FLOAT_EQ(unit->fHp, 3.0f);
  // The run that takes the points back is the one that asks for the trigger's end; the raising run
  // left the flags at 0.
  EXPECT_EQ(second.dwResultFlags, kActionResultEndTriggerToo);
  // A unit that fell to 4 meanwhile is left at 1.
  prayer->Execute(&first);
  // The third run has raised the unit to 8 again. Falling to 4 before the take-back would give 4 -
  // 5 = -1, and the effect stops at 1.
  unit->fHp = 4.0f;
  prayer->Execute(&second);
  EXPECT_FLOAT_EQ(unit->fHp, 1.0f);
}

// The headings 90, 45 and 135 lie within 60 degrees of 90, the heading to the target, while -90
// does not. With dwWord set, fTotalA counts the entities hit and fTotalB adds up their hit points,
// but both are 0 for fewer than three.
TEST_F(NamedEffectsTest, OgreSmashEvaluatesOnlyThreeOrMoreInTheSector) {
  SEntity* ogre = Place(TT_SOLDIER, 10, 10, 1);
  SEntity* target = Place(TT_SOLDIER, 11, 10, 2, 10.0f);  // heading 90
  Place(TT_SOLDIER, 11, 11, 2, 20.0f);                    // heading 45
  Place(TT_SOLDIER, 9, 10, 2, 40.0f);                     // heading -90: outside
  _TAE_OgreBummHit hit(-60.0f, 60.0f, 0);
  // With dwWord at 0 the run gives the flat estimate 1 and 1, although only two entities stand in
  // the sector.
  SActionContext plain = Context(ogre, target, 2);
  hit.Execute(&plain);
  EXPECT_EQ(plain.fTotalA, 1.0f);
  EXPECT_EQ(plain.fTotalB, 1.0f);
  SActionContext two = Context(ogre, target, 2);
  two.dwWord = 1;
  // Starting at 9 shows that the totals are written as 0 and not merely left untouched.
  two.fTotalA = two.fTotalB = 9.0f;
  hit.Execute(&two);
  EXPECT_EQ(two.fTotalA, 0.0f);
  EXPECT_EQ(two.fTotalB, 0.0f);
  Place(TT_SOLDIER, 11, 9, 2, 5.0f);  // heading 135
  SActionContext three = Context(ogre, target, 2);
  three.dwWord = 1;
  hit.Execute(&three);
  EXPECT_EQ(three.fTotalA, 3.0f);
  // 10 + 20 + 5 = 35. The entity behind the ogre would have made it 75.
  EXPECT_EQ(three.fTotalB, 35.0f);
}

// An acting run needs no three victims: here only two stand in the sector and both are dealt with.
// An ordinary type starts dying at once, while the resistant type gets a trigger that carries the
// throw.
TEST_F(NamedEffectsTest, OgreSmashKillsAtOnceButThrowsTheResistantType) {
  SEntity* ogre = Place(TT_SOLDIER, 10, 10, 1);
  // Facing 90 points the ogre at its target in the next cell, which puts the third unit straight
  // behind it.
  ogre->Dir = 90.0f;
  SEntity* target = Place(TT_SOLDIER, 11, 10, 2);
  // Only the archer type takes on the resistant id, so the soldiers in the same sector remain
  // ordinary victims.
  w.World().Type(TT_ARCHER).etiIndex.dwUniqueId = kOgreBummResistantUniqueId;
  SEntity* heavy = Place(TT_ARCHER, 11, 11, 2);
  SEntity* behind = Place(TT_SOLDIER, 9, 10, 2);
  _TAE_OgreBummHit hit(-60.0f, 60.0f, 0);
  SActionContext acting = Context(ogre, target, 1);
  hit.Execute(&acting);
  EXPECT_TRUE(Dying(target));
  EXPECT_FALSE(Dying(behind));
  EXPECT_FALSE(Dying(heavy));
  ASSERT_NE(g_pCAOnTrigger, nullptr);
  EntityTriggerPart* part = g_pCAOnTrigger->GetTriggerPart(heavy);
  ASSERT_NE(part, nullptr);
  ASSERT_EQ(part->GetCount(), 1);
  _TgActionChain* chain = part->GetAt(0)->m_pActionChain;
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->dwChainKind, 6u);
  // The thrown entity carries the throw in its own trigger. The element holds the heading from the
  // ogre to the victim, 45 for one cell along each axis, and the attacker's id.
  auto* bumm = dynamic_cast<_TAE_OgreBumm*>(chain->FindByName("_TAE_OgreBumm"));
  ASSERT_NE(bumm, nullptr);
  // The heading comes from the arc-cosine table.
  EXPECT_NEAR(bumm->fAngle, 45.0f, 0.01f);
  EXPECT_TRUE(bumm->attacker.SameEntity(ogre->Id));
  // A second smash passes over the entity already thrown.
  SActionContext again = Context(ogre, target, 1);
  // The victim's part must still hold one trigger. A second one would make the same entity land
  // twice.
  hit.Execute(&again);
  EXPECT_EQ(part->GetCount(), 1);
}

// Before the impact time the throw waits as long as the attacker lives and ends itself once the
// attacker is dead. When the time has come it lands, even though the same ogre is dead by then.
TEST_F(NamedEffectsTest, TheThrowLandsAfterItsTimeOrEndsWhenTheAttackerDies) {
  SEntity* ogre = Place(TT_SOLDIER, 10, 10, 1);
  SEntity* thrown = Place(TT_SOLDIER, 11, 11, 2);
  ASSERT_NE(g_pGameServer, nullptr);
  g_pGameServer->m_iGameTime = 1000;
  _TAE_OgreBumm waiting(45.0f, ogre->Id);
  // With the game time at 1000 the impact lies 4000 ahead, so a first run has nothing to do.
  waiting.dwImpactTime = 5000;
  SActionContext alive = Context(thrown, thrown, 1);
  waiting.Execute(&alive);
  EXPECT_EQ(alive.dwResultFlags, 0u);
  EXPECT_FALSE(Dying(thrown));
  // A DeadTime other than 0 marks the ogre as dead.
  ogre->DeadTime = 500;
  SActionContext gone = Context(thrown, thrown, 1);
  waiting.Execute(&gone);
  // The victim's throw is called off: both end flags are set and nothing has killed it.
  EXPECT_EQ(gone.dwResultFlags, kActionResultEndTrigger | kActionResultEndTriggerToo);
  _TAE_OgreBumm landing(45.0f, ogre->Id);
  SActionContext now = Context(thrown, thrown, 1);
  landing.Execute(&now);
  EXPECT_EQ(landing.bDone, 1);
  EXPECT_TRUE(Dying(thrown));
  // The victim ends up facing back along its flight: 45 - 180 = -135.
  EXPECT_FLOAT_EQ(thrown->Dir, -135.0f);
  // The game server is global, so its clock goes back to 0 for the tests that follow.
  g_pGameServer->m_iGameTime = 0;
}

// A site counts as unfinished while its progress is below 100. An estimate reports 1 in fTotalA
// for such a site, and only an acting run sets the part's flags.
TEST_F(NamedEffectsTest, BuilderHelpMarksOnlyUnfinishedSitesAndFlagsOnlyInModeOne) {
  SEntity* site = Place(TT_BUILDING, 10, 10, 1);
  ASSERT_NE(g_pCAOnBuild, nullptr);
  OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(site);
  ASSERT_NE(part, nullptr);
  part->Progress = 40.0f;
  part->Flags = 0;
  _TAE_ECall_BuilderImpSummonAction help;
  SActionContext estimate = Context(site, site, 2);
  // The 5 shows that the estimate is assigned; adding to it would give 6.
  estimate.fTotalA = 5.0f;
  help.Execute(&estimate);
  EXPECT_EQ(estimate.fTotalA, 1.0f);
  EXPECT_EQ(part->Flags, 0);
  SActionContext acting = Context(site, site, 1);
  help.Execute(&acting);
  EXPECT_EQ(part->Flags, 0x2 | 0x8);
  part->Progress = 100.0f;
  // The flags of the run before are cleared, so a bit found below could only come from the
  // finished site.
  part->Flags = 0;
  SActionContext finished = Context(site, site, 1);
  help.Execute(&finished);
  EXPECT_EQ(finished.fTotalA, 0.0f);
  EXPECT_EQ(part->Flags, 0);
}

// Hit points and maximum are both multiplied by 1.2, so a record at half stays at half: 50 of 100
// becomes 60 of 120. The change happens in mode 2 as well, so this effect does not treat that mode
// as a mere estimate.
TEST_F(NamedEffectsTest, FortifyScalesTheListedTypesOfTheOwner) {
  SEntityType& type = w.World().Type(TT_ARCHER);
  type.etiIndex.dwUniqueId = 14;
  struct Case {
    float hp, maxHp, wantHp, wantMax;
  };
  const Case cases[] = {{100.0f, 100.0f, 120.0f, 120.0f}, {50.0f, 100.0f, 60.0f, 120.0f}};
  SEntity* unit = Place(TT_SOLDIER, 4, 4, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hp);
    type.fP.Hp = c.hp;
    type.fP.MaxHp = c.maxHp;
    // A new element for each case, so that no state of an earlier run can play a part.
    _TAE_Fortify fortify;
    SActionContext context = Context(unit, unit, 2);
    fortify.Execute(&context);
    EXPECT_FLOAT_EQ(type.fP.Hp, c.wantHp);
    EXPECT_FLOAT_EQ(type.fP.MaxHp, c.wantMax);
  }
  // These four calls test both edges of one range of ids: 40 and 47 are the last ones inside, 39
  // and 48 the first ones outside.
  EXPECT_TRUE(_TAE_Fortify::IsFortified(40));
  EXPECT_TRUE(_TAE_Fortify::IsFortified(47));
  EXPECT_FALSE(_TAE_Fortify::IsFortified(48));
  EXPECT_FALSE(_TAE_Fortify::IsFortified(39));
}

// The effect adds to what it finds, so running it twice counts twice: 2 + 4 + 4 = 10. The second
// headroom value stays at 1.
TEST_F(NamedEffectsTest, PeasantHousesAddFourEachRunToTheFirstHeadroomValue) {
  SEntityType& type = w.World().Type(TT_ARCHER);
  type.etiIndex.dwUniqueId = kPeasantHouseUniqueId;
  type.SquareBaseShell->HeadRoom[0] = 2;
  type.SquareBaseShell->HeadRoom[1] = 1;
  SEntity* unit = Place(TT_SOLDIER, 4, 4, 1);
  _TAE_UpgradePeasantHouses upgrade;
  for (int run = 0; run < 2; ++run) {
    SActionContext context = Context(unit, unit, 2);
    upgrade.Execute(&context);
  }
  EXPECT_EQ(type.SquareBaseShell->HeadRoom[0], 10);
  EXPECT_EQ(type.SquareBaseShell->HeadRoom[1], 1);
}

// Each effect multiplies the speed of its own type and then derives the step from the new speed as
// kMoveStepScale / speed. The step has to follow the speed, because both are stored side by side
// in the move shell.
TEST_F(NamedEffectsTest, SailAndRocArmourSlowTheTypeAndSetItsStep) {
  struct Case {
    DWORD uniqueId;
    bool sail;
    float factor;
  };
  const Case cases[] = {{kSailTypeUniqueId, true, 0.8f}, {kRocTypeUniqueId, false, 0.8333333f}};
  SEntityType& type = w.World().Type(TT_ARCHER);
  SEntity* unit = Place(TT_SOLDIER, 4, 4, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uniqueId);
    type.etiIndex.dwUniqueId = c.uniqueId;
    type.MoveShell->fPathUnitPerFrame = 0.5f;
    // 7 is merely a value the effect has to overwrite; in the last part below the same 7 has to
    // survive.
    type.MoveShell->fMoveTime = 7.0f;
    SActionContext context = Context(unit, unit, 1);
    if (c.sail) {
      _TAE_Sail sail;
      sail.Execute(&context);
    } else {
      _TAE_RocLighterArmour roc;
      roc.Execute(&context);
    }
    const float speed = 0.5f * c.factor;
    EXPECT_FLOAT_EQ(type.MoveShell->fPathUnitPerFrame, speed);
    EXPECT_FLOAT_EQ(type.MoveShell->fMoveTime, kMoveStepScale / speed);
  }
  // A speed of 0 keeps the step.
  type.etiIndex.dwUniqueId = kSailTypeUniqueId;
  // The step is a quotient by the speed, so a speed of 0 would divide by zero. The effect leaves
  // the old step in that case.
  type.MoveShell->fPathUnitPerFrame = 0.0f;
  type.MoveShell->fMoveTime = 7.0f;
  _TAE_Sail sail;
  SActionContext context = Context(unit, unit, 1);
  sail.Execute(&context);
  EXPECT_EQ(type.MoveShell->fMoveTime, 7.0f);
}

// The class name shows which element a row builds and dwChainKind which kind its chain gets. Row
// 10030 also shows its three arguments arriving in order as fMinAngle, fMaxAngle and dwKept.
TEST_F(NamedEffectsTest, RowsBuildOneElementChainsOfTheirKinds) {
  struct Case {
    const char* text;
    const char* element;
    DWORD kind;
  };
  const Case cases[] = {
      {"#10011 0", "_TAE_ManaWortexRay1", 0},      {"#10012 0", "_TAE_ECall_BuilderImpSummonAction", 1},
      {"#10030 3 -45 45 7", "_TAE_OgreBummHit", 7}, {"#10032 0", "_TAE_ECall_SetMineTrap1", 0},
      {"#10033 0", "_TAE_MineTrap1Action", 0},       {"#10055 0", "_TAE_Bless", 0},
      {"#10084 0", "_TAE_UpgradePeasantHouses", 0}, {"#10085 0", "_TAE_Fortify", 0},
      {"#10086 0", "_TAE_Sail", 0},                  {"#10087 0", "_TAE_RocLighterArmour", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TreePtr tree = Build(c.text);
    auto* chain = dynamic_cast<_TgActionChain*>(tree.get());
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(chain->GetCount(), 1);
    EXPECT_STREQ(chain->GetElementAt(0)->GetClassName(), c.element);
    EXPECT_EQ(chain->dwChainKind, c.kind);
  }
  // 10007 and 10046: a chain whose only child is the effect's chain.
  for (const char* text : {"#10007 0", "#10046 0"}) {
    // These rows wrap once more than those in the table, so the effect is found two levels down.
    TreePtr tree = Build(text);
    auto* outer = dynamic_cast<_TgActionChain*>(tree.get());
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(outer->GetCount(), 1);
    auto* inner = dynamic_cast<_TgActionChain*>(outer->GetElementAt(0));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetCount(), 1);
  }
  TreePtr create = Build("#10045 1 {5,4}");
  auto* inner = dynamic_cast<_TgActionChain*>(dynamic_cast<_TgActionChain*>(create.get())->GetElementAt(0));
  ASSERT_NE(inner, nullptr);
  // The creating element comes second in the inner chain; code that expects it at index 0 would
  // find another element.
  ASSERT_EQ(inner->GetCount(), 2);
  EXPECT_STREQ(inner->GetElementAt(1)->GetClassName(), "_TAE_Action_CreateEntity");
  TreePtr smash = Build("#10030 3 -45 45 7");
  auto* ogre = dynamic_cast<_TAE_OgreBummHit*>(dynamic_cast<_TgActionChain*>(smash.get())->GetElementAt(0));
  ASSERT_NE(ogre, nullptr);
  EXPECT_EQ(ogre->fMinAngle, -45.0f);
  EXPECT_EQ(ogre->fMaxAngle, 45.0f);
  EXPECT_EQ(ogre->dwKept, 7u);
}

}  // namespace named_effects_test

namespace named_effects_test {

// The ray looks for an entity with bit 0x40 in dwFlags2 and adds 2 to resource 3 of that entity's
// owner. The target's owner gets nothing, and without a holder nobody does.
TEST_F(NamedEffectsTest, TheVortexRayPaysTheOwnerOfTheFirstHolderOfTheResource) {
  SEntity* target = Place(TT_SOLDIER, 10, 10, 1);
  SEntity* holder = Place(TT_SOLDIER, 12, 10, 2);
  // The player records are global and may hold amounts from earlier tests, so the checks compare
  // with the amounts found here.
  const float before = g_aPlayerRecords[2].afResources[3];
  const float mine = g_aPlayerRecords[1].afResources[3];
  _TAE_ManaWortexRay1 ray;
  SActionContext nothing = Context(target, target, 1);
  ray.Execute(&nothing);
  EXPECT_EQ(g_aPlayerRecords[2].afResources[3], before);
  holder->dwFlags2 |= 0x40;
  SActionContext pays = Context(target, target, 1);
  ray.Execute(&pays);
  EXPECT_FLOAT_EQ(g_aPlayerRecords[2].afResources[3], before + 2.0f);
  EXPECT_EQ(g_aPlayerRecords[1].afResources[3], mine);
  // A query left open would keep its place in the pool, so the effect has to close its search.
  EXPECT_EQ(CAreaQuery::GetOpenCount(), 0);
}

}  // namespace named_effects_test

namespace named_effects_test {

// The new entity appears at the source's centre plus an offset on each axis of at most the spread,
// which depends on the source's age. It belongs to the source's owner.
TEST_F(NamedEffectsTest, FireRainDropsItsEntityWithinTheSpreadOfItsSourcesAge) {
  SEntityType& flame = w.World().Type(TT_FLYER);
  const DWORD savedFlameId = flame.etiIndex.dwUniqueId;
  flame.etiIndex.dwUniqueId = kFireRainTypeUniqueId;
  SEntity* source = Place(TT_SOLDIER, 20, 20, 1);
  ASSERT_NE(g_pGameServer, nullptr);
  struct Case {
    DWORD age;
    float spread;
  };
  for (const Case& c : {Case{300, 1.05f}, Case{1000, 3.5f}}) {
    SCOPED_TRACE(c.age);
    source->BoreTime = 100;
    // Born at 100 and looked at 100 + age, the source is exactly 300 or 1000 old.
    g_pGameServer->m_iGameTime = static_cast<LONG>(100 + c.age);
    // The flame of the first round is still there in the second, so the new one is recognised by
    // its absence from this list.
    std::vector<SEntity*> before;
    SEntitySlotIterator slots(nullptr);
    while (SEntity* e = slots.Next()) before.push_back(e);
    // The offsets come from the synchronised stream, x first.
    CSyncRand ahead = CSyncRand::st_Global;
    // The copy is advanced in place of the global stream, so the effect draws the same two numbers
    // afterwards.
    ASSERT_TRUE(ahead.HasTable());
    const float rx = static_cast<float>(ahead.Next()) * ahead.m_fRecScale;
    const float ry = static_cast<float>(ahead.Next()) * ahead.m_fRecScale;
    _TAE_Action_EntityFireRain rain;
    SActionContext context = Context(source, source, 1);
    rain.Execute(&context);
    SEntity* made = nullptr;
    SEntitySlotIterator after(nullptr);
    while (SEntity* e = after.Next())
      if (e->wTypeIndex == TT_FLYER && std::find(before.begin(), before.end(), e) == before.end()) made = e;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Owner, 1);
    EXPECT_LE(std::fabs(made->fpPos.x - source->fpCenterPos.x), c.spread + 0.5f);
    EXPECT_LE(std::fabs(made->fpPos.y - source->fpCenterPos.y), c.spread + 0.5f);
    // A random number from 0 to 1 is stretched to -1 to 1 and multiplied by the spread: 0.75 at
    // the spread 1.05 gives an offset of 0.525.
    EXPECT_FLOAT_EQ(made->fpPos.x, source->fpCenterPos.x + (rx * 2.0f - 1.0f) * c.spread);
    EXPECT_FLOAT_EQ(made->fpPos.y, source->fpCenterPos.y + (ry * 2.0f - 1.0f) * c.spread);
  }
  g_pGameServer->m_iGameTime = 0;
  // TearDown restores the archer's id only, so the flyer's has to be put back here.
  flame.etiIndex.dwUniqueId = savedFlameId;
}

}  // namespace named_effects_test

namespace named_effects_test {

// The game's map side for the path finder's placement checks.
struct GameMapSideScope {
  // As a scope object the map side is removed even when a failed assertion leaves the test early.
  GameMapSideScope() { InstallGameMapSide(); }
  ~GameMapSideScope() { RemoveGameMapSide(); }
};

// A teleport needs three things: acting mode, a target kind that yields a position, and a cell the
// path finder accepts. When one is lacking, the caster keeps its cell.
TEST_F(NamedEffectsTest, TeleportLeavesTheCasterWhereItMayNotStand) {
  ASSERT_NE(g_pPathFinder, nullptr);
  GameMapSideScope mapSide;
  SEntity* caster = Place(TT_SOLDIER, 10, 10, 1);
  // Markers that are not on the world grid name a free cell and one just
  // off the map.
  SEntity* free = w.Spawn(TT_SOLDIER, 30, 30, 2);
  SEntity* taken = w.Spawn(TT_SOLDIER, 40, 40, 2);
  taken->mpPos.sp.x = -1;
  // Makes sure the refusal comes from the path finder; without this the blocked run would prove
  // nothing.
  ASSERT_FALSE(g_pPathFinder->CanPlaceEntity(caster, taken->mpPos, false));
  _TAE_Action_Teleport teleport;
  SActionContext blocked = Context(caster, taken, 1);
  teleport.Execute(&blocked);
  EXPECT_EQ(caster->mpPos.sp.x, 10);
  EXPECT_EQ(caster->mpPos.sp.y, 10);
  // An evaluating run and a target kind without a position move nothing.
  SActionContext estimate = Context(caster, free, 2);
  teleport.Execute(&estimate);
  SActionContext other = Context(caster, free, 1);
  other.dwKind = 3;
  teleport.Execute(&other);
  EXPECT_EQ(caster->mpPos.sp.x, 10);
  // Where the path finder lets it stand, it goes.
  SActionContext go = Context(caster, free, 1);
  // The marker was spawned but not placed on the grid, so its cell is free for the caster.
  ASSERT_TRUE(g_pPathFinder->CanPlaceEntity(caster, free->mpPos, false));
  teleport.Execute(&go);
  EXPECT_EQ(caster->mpPos.sp.x, 30);
  EXPECT_EQ(caster->mpPos.sp.y, 30);
}

// For target kind 4 the destination is the position the target's flight aims at, not the cell the
// target is in: the missile is at 12, 10 and the caster arrives at 30, 31.
TEST_F(NamedEffectsTest, TeleportToAFlyingTargetGoesWhereItsFlightAims) {
  ASSERT_NE(g_pPathFinder, nullptr);
  GameMapSideScope mapSide;
  SEntityType& flyer = w.World().Type(TT_FLYER);
  // The shell is given to the type before the missile is spawned, so that the missile has a flight
  // part to read.
  flyer.SelfDestructShell = std::make_unique<SelfDestructShell>();
  SEntity* caster = Place(TT_SOLDIER, 10, 10, 1);
  SEntity* missile = w.Spawn(TT_FLYER, 12, 10, 1);
  SelfDestructPart* flight = g_pCASelfDestruct != nullptr ? g_pCASelfDestruct->GetSelfDestructPart(missile) : nullptr;
  ASSERT_NE(flight, nullptr);
  // A flight that aims at no position names no destination.
  flight->TargetPos = MapPos{};
  SActionContext unaimed = Context(caster, missile, 1);
  unaimed.dwKind = 4;
  _TAE_Action_Teleport teleport;
  teleport.Execute(&unaimed);
  EXPECT_EQ(caster->mpPos.sp.x, 10);
  flight->TargetPos = caster->mpPos;
  flight->TargetPos.sp = {30, 31, 0};
  // The cell was changed by hand, so the float position still belongs to the caster's cell until
  // it is derived again.
  flight->TargetPos.FloatFromCell();
  ASSERT_TRUE(g_pPathFinder->CanPlaceEntity(caster, flight->TargetPos, false));
  SActionContext aimed = Context(caster, missile, 1);
  aimed.dwKind = 4;
  teleport.Execute(&aimed);
  EXPECT_EQ(caster->mpPos.sp.x, 30);
  EXPECT_EQ(caster->mpPos.sp.y, 31);
  flyer.SelfDestructShell.reset();
}

// The new entity belongs to the target's owner, player 2, and not to the caster's. Estimating and
// acting both write 1 into the total, but only acting creates.
TEST_F(NamedEffectsTest, CreatingAtTheTargetCountsEveryRunAndMakesTheItemsTypeForTheTargetsOwner) {
  SEntity* caster = Place(TT_SOLDIER, 10, 10, 1);
  SEntity* target = Place(TT_SOLDIER, 20, 22, 2);
  auto towers = [] {
    std::vector<SEntity*> found;
    SEntitySlotIterator slots(nullptr);
    while (SEntity* e = slots.Next())
      if (e->wTypeIndex == TT_TOWER) found.push_back(e);
    return found;
  };
  // The type index lies in the first item of the run.
  _TAE_Action_CreateEntity create(8);
  const DWORD index = TT_TOWER;
  SActionContext estimate = Context(caster, target, 2);
  // The item area is plain bytes, so the index is copied in; a cast would depend on its alignment.
  std::memcpy(estimate.abItems, &index, sizeof index);
  create.Execute(&estimate);
  EXPECT_FLOAT_EQ(estimate.fTotalA, 1.0f);
  EXPECT_FLOAT_EQ(estimate.fTotalB, 1.0f);
  EXPECT_TRUE(towers().empty());
  SActionContext act = Context(caster, target, 1);
  std::memcpy(act.abItems, &index, sizeof index);
  create.Execute(&act);
  EXPECT_FLOAT_EQ(act.fTotalA, 1.0f);
  const std::vector<SEntity*> made = towers();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->Owner, 2);
  const SEntityType& tower = w.World().Type(TT_TOWER);
  // The x position is moved back by half the type's width on the grid: a width of 2 moves it by 1.
  // A type without an on-world shell is not moved.
  const float halfWidth = tower.OnWorldShell != nullptr ? 0.5f * static_cast<float>(tower.OnWorldShell->iWidth) : 0.0f;
  EXPECT_FLOAT_EQ(made[0]->fpPos.x, target->fpCenterPos.x - halfWidth);
}

// Laying a trap costs the caster its trap item, the trigger whose item type has the settle type
// kMineTrapTriggerKind. An estimate must leave the item in place, because the acting run still
// needs it.
TEST_F(NamedEffectsTest, AMineTrapTakesTheCastersTrapItemAndLaysTheTrapAtTheTarget) {
  // The trap's type stands in for the trap; the caster's trap item is a
  // trigger of kind 6.
  SEntityType& trapType = w.World().Type(TT_TOWER);
  const DWORD savedTrapId = trapType.etiIndex.dwUniqueId;
  trapType.etiIndex.dwUniqueId = kMineTrapTypeUniqueId;
  // Static, because the trigger refers to this type and would otherwise be left with a dangling
  // pointer when the test body ends before the world does.
  static SEntityType trapItem;
  trapItem.etiIndex.dwUniqueId = 4242;
  trapItem.EntityItemType = std::make_unique<EntityItemType>();
  trapItem.EntityItemType->SettleType = static_cast<BYTE>(kMineTrapTriggerKind);
  SEntity* caster = Place(TT_SOLDIER, 10, 10, 1);
  SEntity* target = Place(TT_SOLDIER, 20, 22, 2);
  auto traps = [&] {
    std::vector<SEntity*> found;
    SEntitySlotIterator slots(nullptr);
    while (SEntity* e = slots.Next())
      if (e->wTypeIndex == TT_TOWER) found.push_back(e);
    return found;
  };
  _TAE_ECall_SetMineTrap1 lay;
  // Without the trap item, and in an evaluating run, nothing is laid.
  SActionContext none = Context(caster, target, 1);
  lay.Execute(&none);
  EXPECT_TRUE(traps().empty());
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(caster, new _EntityTriggerElement(&trapItem, caster->Id), false));
  SActionContext estimate = Context(caster, target, 2);
  lay.Execute(&estimate);
  EXPECT_TRUE(traps().empty());
  ASSERT_NE(g_pCAOnTrigger->FindEntityTriggerByKind(caster, kMineTrapTriggerKind), nullptr);
  SActionContext act = Context(caster, target, 1);
  lay.Execute(&act);
  EXPECT_EQ(g_pCAOnTrigger->FindEntityTriggerByKind(caster, kMineTrapTriggerKind), nullptr);
  const std::vector<SEntity*> laid = traps();
  ASSERT_EQ(laid.size(), 1u);
  // Unlike the creating effect above, the trap belongs to the caster's owner although the target
  // is player 2's.
  EXPECT_EQ(laid[0]->Owner, 1);
  EXPECT_EQ(laid[0]->mpPos.sp.x, 20);
  EXPECT_EQ(laid[0]->mpPos.sp.y, 22);
  // The item is used up: a second run lays nothing.
  lay.Execute(&act);
  EXPECT_EQ(traps().size(), 1u);
  trapType.etiIndex.dwUniqueId = savedTrapId;
}

}  // namespace named_effects_test
