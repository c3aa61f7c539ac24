// The item spell actions: infestation, stone form, corrosion stacks, the
// return from a shape-shift, the grasp, spell stealing, resource gifts and
// cursed trees; their rows and saved images.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/CombatShells.h"
#include "gameserver/players/PlayerRecords.h"
#include "spells/elements/CallElements.h"
#include "spells/items/ItemGiving.h"
#include "spells/items/ItemSpellActions.h"
#include "spells/tests/ItemTestSupport.h"
#include "spells/tests/SpellTestWorld.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/entities/EntityManager.h"

namespace item_spell_actions_test {

using spell_item_test::Carried;
using spell_item_test::CItemTypes;
using namespace spell_test;

// Runs the item spell actions on a caster of player 1 and a target of player 2 and checks the
// items carried, the deaths and the resources that result. Many tests run an action twice: first
// in mode 2, which adds to fTotalA and must change nothing, then in mode 1, which acts. The
// fixture makes the players enemies of one another and gives the target an armour whose impression
// decides whether an effect takes hold. SpellStealTest and CurseTreeTest build on it with
// receivers and a tree. The last tests build actions from rows and take saved images apart.
class ItemSpellActionsTest : public SpellWorldTest {
 protected:
  void SetUp() override {
    SpellWorldTest::SetUp();
    // Players 0 to 2 are allies of themselves and enemies of the other two, so the owner number
    // alone decides friend or enemy in the tests.
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) g_aPlayerRecords[a].aucRelations[b] = a == b ? kRelationAlly : kRelationEnemy;
    friendly = items.Make(TT_GOLDMINE);
    enemy = items.Make(TT_WORKER);
    stacked = items.Make(TT_ARCHER);
    caster = At(10, 10, 1);
    target = At(12, 10, 2);
    Armour(target, 1.0f);
  }
  // The impression of every damage type of the entity.
  void Armour(SEntity* e, float impression) {
    // Three entries cover the damage types 0 to 2; the actions run in these tests use types 0 and
    // 1.
    armour.SizeResistances(3);
    for (auto& point : armour.resistances) point.fImpression = impression;
    // The record keeps a pointer to the fixture's one armour, not a copy. Entities armoured here
    // share it, so a later call with another impression changes the earlier ones too.
    AOnDamage::GetRecord(e)->pOnDamage = &armour;
  }

  CItemTypes items{w.World()};
  OnDamage armour;
  SEntityTypeKey friendly;
  SEntityTypeKey enemy;
  SEntityTypeKey stacked;
  SEntity* caster = nullptr;
  SEntity* target = nullptr;
};

TEST_F(ItemSpellActionsTest, InfestationTakesTheItemOfTheRelationAndTheCastersLife) {
  struct Case {
    BYTE targetOwner;
    bool carriesEnemyItem;
    float impression;
    int friendlyAfter;
    int enemyAfter;
    bool casterDies;
  };
  // The last two rows bracket the floor of the impression: 0.009 leaves the host alone and the
  // caster alive, while 0.01 itself is enough. In the first row the host already has the enemy
  // item, so the caster does not give its life for a second one.
  const Case cases[] = {
      {2, true, 1.0f, 0, 1, false},    // an enemy already infested
      {1, true, 1.0f, 1, 0, true},     // a friend: the enemy item is replaced
      {2, false, 1.0f, 0, 1, true},    // an enemy
      {2, false, 0.009f, 0, 0, false}, // nearly immune
      {2, false, 0.01f, 0, 1, true},   // at the floor
  };
  // The first item is for a host friendly to the caster, the second for an enemy.
  CSpellAction_Infest infest(SDamageTypeRef{1, 0}, friendly, enemy);
  for (const Case& c : cases) {
    // Both entities are new in each round, because a successful infestation kills its caster and
    // leaves an item on the host.
    SEntity* source = At(10, 14, 1);
    SEntity* host = At(12, 14, c.targetOwner);
    Armour(host, c.impression);
    if (c.carriesEnemyItem) g_pCAOnTrigger->AddItemTriggerFor(host, enemy.dwUniqueId, nullptr);
    // The estimate comes first, while the caster still lives and the host is unchanged; its total
    // must foretell whether the acting run succeeds.
    SActionContext estimate = Context(source, host, 2);
    infest.Execute(&estimate);
    EXPECT_FALSE(Dying(source));
    SActionContext run = Context(source, host, 1);
    infest.Execute(&run);
    EXPECT_EQ(Carried(host, friendly), c.friendlyAfter) << int(c.targetOwner) << " " << c.impression;
    EXPECT_EQ(Carried(host, enemy), c.enemyAfter) << int(c.targetOwner) << " " << c.impression;
    DWORD flags = 0;
    EXPECT_EQ(Dying(source, &flags), c.casterDies);
    EXPECT_EQ(run.dwResultFlags, c.casterDies ? kInfestResultFlags : 0u);
    EXPECT_EQ(estimate.fTotalA, c.casterDies ? 1.0f : 0.0f);
  }
}

TEST_F(ItemSpellActionsTest, CorrosionAtItsLimitReplacesTheOldest) {
  for (int i = 0; i < 3; ++i) g_pCAOnTrigger->AddItemTriggerFor(target, stacked.dwUniqueId, nullptr);
  const EntityTriggerPart* part = g_pCAOnTrigger->GetTriggerPart(target);
  // Fetched before the run, because its place shifts once the oldest one goes. With three carried
  // and a limit of 3, the one at index 1 must be the first found afterwards.
  _EntityTriggerElement* secondOldest = part->GetAt(1);
  CSpellAction_CorrosiveBreath breath(SDamageTypeRef{0, 0}, stacked, 3);
  SActionContext estimate = Context(caster, target, 2);
  breath.Execute(&estimate);
  // Being at the limit does not lower the estimate: a replacement counts as much as a fresh item.
  EXPECT_EQ(estimate.fTotalA, 1.0f);
  EXPECT_EQ(Carried(target, stacked), 3);
  SActionContext run = Context(caster, target, 1);
  breath.Execute(&run);
  EXPECT_EQ(Carried(target, stacked), 3);
  EXPECT_EQ(g_pCAOnTrigger->FindEntityTrigger(target, stacked.dwUniqueId), secondOldest);
  // Below the limit a fresh one joins.
  CSpellAction_CorrosiveBreath wide(SDamageTypeRef{0, 0}, stacked, 4);
  // Three are carried and the limit is 4, so the new one is added and the oldest stays.
  wide.Execute(&run);
  EXPECT_EQ(Carried(target, stacked), 4);
  // An impression of 0.001 is too little.
  Armour(target, 0.001f);
  wide.Execute(&run);
  EXPECT_EQ(Carried(target, stacked), 4);
}

// The action is a toggle that looks at what the target carries: the first acting run gives the
// item, the second takes it away. The estimate stays at 0 and moves nothing.
TEST_F(ItemSpellActionsTest, StoneFormTwiceLeavesNoStoneAndNeverCounts) {
  CSpellAction_ToggleStoneForm stone(stacked);
  SActionContext estimate = Context(caster, target, 2);
  stone.Execute(&estimate);
  EXPECT_EQ(estimate.fTotalA, 0.0f);
  EXPECT_EQ(Carried(target, stacked), 0);
  SActionContext run = Context(caster, target, 1);
  stone.Execute(&run);
  EXPECT_EQ(Carried(target, stacked), 1);
  // The target is recorded as the creator of its own stone form, although the caster ran the
  // action; the grasp records the caster instead.
  EXPECT_EQ(g_pCAOnTrigger->FindEntityTrigger(target, stacked.dwUniqueId)->m_Creator.uqId, target->Id.uqId);
  stone.Execute(&run);
  EXPECT_EQ(Carried(target, stacked), 0);
}

TEST_F(ItemSpellActionsTest, GraspWithFlags49HoldsGroundUnitsOfSizeClass0Only) {
  CSpellAction_Grasp grasp(stacked, kGraspDefaultFlags);
  EXPECT_TRUE(grasp.CanApply(caster, target));
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing. It gets both
    // the entity and its type, as some cases change one and some the other.
    void (*change)(SEntity*, SEntityType&);
  };
  const Case cases[] = {
      {"size class 1", [](SEntity*, SEntityType& type) { type.cSizeType = 1; }},
      {"size class 2", [](SEntity*, SEntityType& type) { type.cSizeType = 2; }},
      {"in the air", [](SEntity* e, SEntityType&) { e->ucLayer = 1; }},
      {"dead", [](SEntity* e, SEntityType&) { e->DeadTime = 5; }},
  };
  for (const Case& c : cases) {
    SEntityType saved;
    // The size class belongs to the type, which other soldiers share, so it is saved here and put
    // back before the next case. The layer and DeadTime are reset for the same reason: a case must
    // fail through its own change alone.
    saved.cSizeType = w.World().Type(TT_SOLDIER).cSizeType;
    const BYTE layer = target->ucLayer;
    c.change(target, w.World().Type(TT_SOLDIER));
    EXPECT_FALSE(grasp.CanApply(caster, target)) << c.what;
    SActionContext run = Context(caster, target, 1);
    // Execute is called even though CanApply refused, to show that it checks the conditions itself
    // and gives no item.
    grasp.Execute(&run);
    EXPECT_EQ(Carried(target, stacked), 0) << c.what;
    w.World().Type(TT_SOLDIER).cSizeType = saved.cSizeType;
    target->ucLayer = layer;
    target->DeadTime = 0;
  }
  // Immune to damage type 0.
  Armour(target, 0.0f);
  // An impression of 0 blocks the grasp completely. The armour is set back to 1 afterwards, or the
  // flier below would be refused for the wrong reason.
  EXPECT_FALSE(grasp.CanApply(caster, target));
  Armour(target, 1.0f);
  // The air flag lets fliers in.
  target->ucLayer = 1;
  // These flags replace the default ones and leave out the ground, so the same unit is accepted in
  // layer 1 and refused in layer 0.
  CSpellAction_Grasp airGrasp(stacked, kGraspAir | kGraspSizeClass0);
  EXPECT_TRUE(airGrasp.CanApply(caster, target));
  target->ucLayer = 0;
  EXPECT_FALSE(airGrasp.CanApply(caster, target));
}

TEST_F(ItemSpellActionsTest, GraspGivesTheItemOnceWithTheCasterAsSource) {
  CSpellAction_Grasp grasp(stacked, kGraspDefaultFlags);
  SActionContext estimate = Context(caster, target, 2);
  grasp.Execute(&estimate);
  EXPECT_EQ(estimate.fTotalA, 1.0f);
  EXPECT_EQ(Carried(target, stacked), 0);
  SActionContext run = Context(caster, target, 1);
  grasp.Execute(&run);
  // Fatal, because the next line reads through the trigger that was found.
  ASSERT_EQ(Carried(target, stacked), 1);
  EXPECT_EQ(g_pCAOnTrigger->FindEntityTrigger(target, stacked.dwUniqueId)->m_Creator.uqId, caster->Id.uqId);
  // Held already: no second grasp.
  EXPECT_FALSE(grasp.CanApply(caster, target));
  grasp.Execute(&run);
  EXPECT_EQ(Carried(target, stacked), 1);
}

class SpellStealTest : public ItemSpellActionsTest {
 protected:
  void SetUp() override {
    // The base comes first: it clears the way for new item types and places the caster and target
    // that the lines below rely on.
    ItemSpellActionsTest::SetUp();
    fromEnemy = items.Make(TT_TOWER, kStealFromEnemy);
    plain = items.Make(TT_BUILDING);
    // The caster itself would be a receiver near the target: the steals
    // come from one far away.
    caster->DeadTime = 1;
    // At (40, 40) the caster is far outside the radius of 5 around the target, so it cannot
    // receive what it steals.
    caster = At(40, 40, 1);
  }
  SEntityTypeKey fromEnemy;
  SEntityTypeKey plain;
};

TEST_F(SpellStealTest, TriggersWithoutTheStealFlagsStay) {
  g_pCAOnTrigger->AddItemTriggerFor(target, plain.dwUniqueId, nullptr);
  // A friend that could receive the item stands one step away, so the missing steal flag is the
  // one thing that keeps the item in place.
  At(13, 10, 1);
  CSpellAction_SpellSteal steal(0, 5.0f);
  EXPECT_FALSE(steal.CanApply(caster, target));
  SActionContext run = Context(caster, target, 1);
  steal.Execute(&run);
  EXPECT_EQ(Carried(target, plain), 1);
  EXPECT_EQ(run.fTotalA, 0.0f);
}

TEST_F(SpellStealTest, AnEnemysEffectGoesToTheFirstFittingFriend) {
  // The plain item is given first, so the steal has to pass over it to find the one it may take.
  g_pCAOnTrigger->AddItemTriggerFor(target, plain.dwUniqueId, nullptr);
  g_pCAOnTrigger->AddItemTriggerFor(target, fromEnemy.dwUniqueId, nullptr);
  // Near the target: an enemy of the caster, a friend that carries the item
  // already, a dead friend, a friendly building and the friend that fits.
  At(13, 10, 2);
  SEntity* carrying = At(12, 11, 1);
  g_pCAOnTrigger->AddItemTriggerFor(carrying, fromEnemy.dwUniqueId, nullptr);
  SEntity* dead = At(12, 12, 1);
  dead->DeadTime = 3;
  At(11, 12, 1, TT_BUILDING);
  // At (14, 12) it is about 2.8 from the target, within the radius of 5. The others near the
  // target fail on one point each: side, item already held, death or being a building.
  SEntity* receiver = At(14, 12, 1);
  CSpellAction_SpellSteal steal(0, 5.0f);
  EXPECT_TRUE(steal.CanApply(caster, target));
  // The estimate counts 1 for the theft to come but leaves the item with the target.
  SActionContext estimate = Context(caster, target, 2);
  steal.Execute(&estimate);
  EXPECT_EQ(estimate.fTotalA, 1.0f);
  EXPECT_EQ(Carried(target, fromEnemy), 1);
  SActionContext run = Context(caster, target, 1);
  steal.Execute(&run);
  EXPECT_EQ(Carried(target, fromEnemy), 0);
  EXPECT_EQ(Carried(target, plain), 1);
  EXPECT_EQ(Carried(receiver, fromEnemy), 1);
  EXPECT_EQ(Carried(carrying, fromEnemy), 1);
  EXPECT_EQ(Carried(dead, fromEnemy), 0);
  dead->DeadTime = 0;
}

TEST_F(SpellStealTest, AnEffectWithBothFlagsGoesToTheOtherSideOfItsHolder) {
  // With both flags the holder may be on either side; its relation to the caster decides which
  // side receives the item.
  const SEntityTypeKey both = items.Make(TT_FLYER, kStealFromEnemy | kStealFromFriend);
  // Held by an enemy of the caster: a friend of the caster gets it.
  g_pCAOnTrigger->AddItemTriggerFor(target, both.dwUniqueId, nullptr);
  SEntity* enemyNear = At(13, 10, 2);
  SEntity* friendNear = At(14, 12, 1);
  CSpellAction_SpellSteal steal(0, 5.0f);
  SActionContext run = Context(caster, target, 1);
  steal.Execute(&run);
  EXPECT_EQ(Carried(friendNear, both), 1);
  EXPECT_EQ(Carried(enemyNear, both), 0);
  // Held by a friend of the caster: an enemy of the caster gets it.
  SActionContext back = Context(caster, friendNear, 1);
  steal.Execute(&back);
  EXPECT_EQ(Carried(friendNear, both), 0);
  // The target lost its item in the first steal, so it and the other enemy both qualify as
  // receivers. The sum accepts either, but the item must arrive exactly once.
  EXPECT_EQ(Carried(enemyNear, both) + Carried(target, both), 1);
}

TEST_F(SpellStealTest, WithoutAReceiverTheEffectIsOnlyTaken) {
  g_pCAOnTrigger->AddItemTriggerFor(target, fromEnemy.dwUniqueId, nullptr);
  // Some 27 away from the target, well beyond the radius of 5. The item is still removed, so
  // finding a receiver is no condition for the theft.
  SEntity* far = At(30, 30, 1);
  CSpellAction_SpellSteal steal(0, 5.0f);
  SActionContext run = Context(caster, target, 1);
  steal.Execute(&run);
  EXPECT_EQ(Carried(target, fromEnemy), 0);
  EXPECT_EQ(Carried(far, fromEnemy), 0);
  EXPECT_EQ(Carried(caster, fromEnemy), 0);
  // A friend of the caster is no target for a steal from an enemy.
  SEntity* own = At(16, 16, 1);
  g_pCAOnTrigger->AddItemTriggerFor(own, fromEnemy.dwUniqueId, nullptr);
  EXPECT_FALSE(steal.CanApply(caster, own));
}

TEST_F(ItemSpellActionsTest, ResourceGiftsComeOnlyInActingRuns) {
  float before[kPlayerResourceCount];
  std::memcpy(before, g_aPlayerRecords[1].afResources, sizeof before);
  // Unlike CSpellAction_AddResource, this gift goes to the caster's owner and is paid in mode 1
  // but not in mode 2. The three amounts fill slots 0, 1 and 3: 10, 20 and 40.
  CSpellAction_GiveResource gift(10.0f, 20.0f, 40.0f);
  SActionContext estimate = Context(caster, target, 2);
  gift.Execute(&estimate);
  EXPECT_EQ(estimate.fTotalA, 0.0f);
  EXPECT_EQ(std::memcmp(before, g_aPlayerRecords[1].afResources, sizeof before), 0);
  SActionContext run = Context(caster, target, 1);
  gift.Execute(&run);
  const float added[kPlayerResourceCount] = {10.0f, 20.0f, 0.0f, 40.0f};
  for (int i = 0; i < kPlayerResourceCount; ++i)
    EXPECT_EQ(g_aPlayerRecords[1].afResources[i], before[i] + added[i]) << i;
}

class CurseTreeTest : public ItemSpellActionsTest {
 protected:
  void SetUp() override {
    // Gives the tree type the resource kind that the curse works on. The change is made in the
    // world's own type, so TearDown has to undo it.
    w.World().Type(TT_TREE).OnHarvestShell->cResourceType = kCurseTreeResourceKind;
    ItemSpellActionsTest::SetUp();
    tree = At(20, 20, 12, TT_TREE);
    // The tower type stands in for the timed-life item.
    savedTowerId = w.World().Type(TT_TOWER).etiIndex.dwUniqueId;
    // The creature's lifetime is looked up as a trigger with this id, so a type must carry it. The
    // table is handed over again after the change, and the type is then made an item.
    w.World().Type(TT_TOWER).etiIndex.dwUniqueId = kTimedTriggerTypeUniqueId;
    SetGlobalEntityTypes(w.World().Types().data(), kTestTypeCount);
    items.Make(TT_TOWER);
  }
  void TearDown() override {
    // The base is torn down before the ids change back, so its clean-up still sees the types as
    // the test used them.
    ItemSpellActionsTest::TearDown();
    w.World().Type(TT_TREE).OnHarvestShell->cResourceType = 0;
    w.World().Type(TT_TOWER).etiIndex.dwUniqueId = savedTowerId;
    SetGlobalEntityTypes(w.World().Types().data(), kTestTypeCount);
  }
  void Wood(float amount) { g_pCAOnGather->GetResourcePart(tree)->m_fResourceAmount = amount; }
  // The soldiers of player 1 other than the caster.
  std::vector<SEntity*> Creatures() {
    std::vector<SEntity*> found;
    SEntityOwnerIterator walk(1);
    // The walk ends with null. The caster is left out because it is a soldier of player 1 too and
    // would be counted as a creature.
    while (SEntity* e = walk.Next())
      if (e != caster && e->pType != nullptr && e->pType->etiIndex.index == TT_SOLDIER) found.push_back(e);
    return found;
  }
  SEntity* tree = nullptr;
  DWORD savedTowerId = 0;
};

TEST_F(CurseTreeTest, AnExhaustedTreeStays) {
  // Without wood the tree is refused by CanApply, and a run made anyway neither kills it nor
  // creates a creature.
  Wood(0.0f);
  CSpellAction_CurseTree curse(SEntityTypeKey{TT_SOLDIER, w.World().Type(TT_SOLDIER).etiIndex.dwUniqueId}, 2.5f);
  EXPECT_FALSE(curse.CanApply(caster, tree));
  SActionContext run = Context(caster, tree, 1);
  curse.Execute(&run);
  EXPECT_FALSE(Dying(tree));
  EXPECT_TRUE(Creatures().empty());
}

TEST_F(CurseTreeTest, ATreeWithWoodBecomesTheCastersCreature) {
  Wood(50.0f);
  // The lifetime is chosen so that cutting and rounding differ: 2.5999 s are 2599.9 ms, which
  // become 2599 when cut and would be 2600 when rounded.
  CSpellAction_CurseTree curse(SEntityTypeKey{TT_SOLDIER, w.World().Type(TT_SOLDIER).etiIndex.dwUniqueId}, 2.5999f);
  EXPECT_TRUE(curse.CanApply(caster, tree));
  SActionContext estimate = Context(caster, tree, 2);
  curse.Execute(&estimate);
  EXPECT_EQ(estimate.fTotalA, 1.0f);
  EXPECT_FALSE(Dying(tree));
  SActionContext run = Context(caster, tree, 1);
  curse.Execute(&run);
  EXPECT_TRUE(Dying(tree));
  const std::vector<SEntity*> creatures = Creatures();
  // Fatal, because the checks below read the first creature. Exactly one may appear, since the
  // estimate before it must not have made any.
  ASSERT_EQ(creatures.size(), 1u);
  EXPECT_EQ(creatures[0]->Owner, 1);
  EXPECT_TRUE(creatures[0]->mpPos.Equals(tree->mpPos));
  // 2.5999 s live 2599 ms: the fraction is dropped.
  const _EntityTriggerElement* life = g_pCAOnTrigger->FindEntityTrigger(creatures[0], kTimedTriggerTypeUniqueId);
  ASSERT_NE(life, nullptr);
  EXPECT_EQ(life->m_dwDuration, 2599u);
}

TEST_F(CurseTreeTest, ALifetimeOf0GivesNoTimedLife) {
  Wood(50.0f);
  // A lifetime of 0 does not mean that the creature ends at once: it appears as usual and gets no
  // trigger to limit its life.
  CSpellAction_CurseTree curse(SEntityTypeKey{TT_SOLDIER, w.World().Type(TT_SOLDIER).etiIndex.dwUniqueId}, 0.0f);
  SActionContext run = Context(caster, tree, 1);
  curse.Execute(&run);
  const std::vector<SEntity*> creatures = Creatures();
  ASSERT_EQ(creatures.size(), 1u);
  EXPECT_EQ(g_pCAOnTrigger->FindEntityTrigger(creatures[0], kTimedTriggerTypeUniqueId), nullptr);
}

TEST_F(ItemSpellActionsTest, TheReturnFromAShapeShiftNeedsAPlaceForAFlier) {
  // Static because the hook is a plain function pointer: its lambda can capture nothing and reads
  // this flag directly.
  static bool s_Free = false;
  const PFN_MORPHFREEPLACE saved = g_pfnMorphFreePlace;
  g_pfnMorphFreePlace = [](CMapGrid*, MapPos*, const SEntityType*, float radius) {
    // Answers yes only for the expected distance, so a search with another radius would fail the
    // case that has a free place.
    return radius == kShapeShiftBackFreeDistance && s_Free;
  };
  CSpellAction_ClientShapeShiftBack back(stacked);
  struct Case {
    BYTE layer;
    bool free;
    int after;
  };
  // A flier without a free place keeps its shape and one with a place returns. The unit on the
  // ground returns even though the hook would say no, so the place does not matter to it.
  for (const Case& c : {Case{1, false, 1}, Case{1, true, 0}, Case{0, false, 0}}) {
    g_pCAOnTrigger->AddItemTriggerFor(target, stacked.dwUniqueId, nullptr);
    target->ucLayer = c.layer;
    s_Free = c.free;
    SActionContext estimate = Context(caster, target, 2);
    back.Execute(&estimate);
    EXPECT_EQ(estimate.fTotalA, c.after == 0 ? 1.0f : 0.0f);
    SActionContext run = Context(caster, target, 1);
    back.Execute(&run);
    EXPECT_EQ(Carried(target, stacked), c.after) << int(c.layer) << c.free;
    // The first case leaves the item on the target; without this the next one would start with
    // two.
    RemoveCarriedItem(target, stacked.dwUniqueId);
  }
  target->ucLayer = 0;
  // The hook is global and would otherwise still serve the tests that run after this one.
  g_pfnMorphFreePlace = saved;
}

// ---- rows and saved images

TEST_F(ItemSpellActionsTest, TheRowsBuildTheActionsWithTheirFixedValues) {
  SActionRef a;
  // The index and the unique id differ, so a field filled from the wrong half of the reference
  // shows up in the checks.
  a.dwValue = 7;
  a.dwUniqueId = 70;
  {
    CActionParamList params;
    params.AddReference(a);
    ChainPtr chain(BuildActionElementFromParams(10218, params));
    auto* grasp = Only<CSpellAction_Grasp>(chain.get());
    ASSERT_NE(grasp, nullptr);
    // The flags are not among the parameters: the row adds the 49 itself.
    EXPECT_EQ(grasp->m_dwGraspFlags, 49u);
    EXPECT_EQ(grasp->m_GraspItem.dwUniqueId, 70u);
  }
  {
    CActionParamList params;
    params.AddInteger(0);
    params.AddFloat(6.5f);
    ChainPtr chain(BuildActionElementFromParams(10221, params));
    auto* steal = Only<CSpellAction_SpellSteal>(chain.get());
    ASSERT_NE(steal, nullptr);
    // The parameter was 0 and the field is 1, so the row does not simply pass the number on.
    EXPECT_EQ(steal->m_dwDetachFirst, 1u);
    EXPECT_EQ(steal->m_fRadius, 6.5f);
  }
  {
    CActionParamList params;
    params.AddFloat(1.0f);
    params.AddFloat(2.0f);
    params.AddFloat(3.0f);
    ChainPtr chain(BuildActionElementFromParams(10224, params));
    auto* gift = Only<CSpellAction_GiveResource>(chain.get());
    ASSERT_NE(gift, nullptr);
    const float expected[4] = {1.0f, 2.0f, 0.0f, 3.0f};
    EXPECT_EQ(std::memcmp(gift->m_afAmounts, expected, sizeof expected), 0);
  }
  {
    CActionParamList params;
    params.AddReference(a);
    params.AddFloat(4.0f);
    params.AddText(SActionTextParam());
    ChainPtr chain(BuildActionElementFromParams(10213, params));
    auto* curse = Only<CSpellAction_CurseTree>(chain.get());
    ASSERT_NE(curse, nullptr);
    EXPECT_EQ(curse->m_Creature.dwIndex, 7u);
    EXPECT_EQ(curse->m_fLifetime, 4.0f);
  }
  {
    SActionRef damage;
    damage.dwValue = 2;
    CActionParamList params;
    params.AddReference(damage);
    params.AddReference(a);
    params.AddInteger(3);
    ChainPtr chain(BuildActionElementFromParams(10212, params));
    auto* breath = Only<CSpellAction_CorrosiveBreath>(chain.get());
    ASSERT_NE(breath, nullptr);
    EXPECT_EQ(breath->m_DamageType.dwIndex, 2u);
    EXPECT_EQ(breath->m_Item.dwIndex, 7u);
    EXPECT_EQ(breath->m_iStackLimit, 3);
  }
  struct Row {
    int id;
    int references;
    const char* name;
  };
  // For these rows the class of the first element is enough to check; the same reference fills all
  // their parameters.
  for (const Row& row : {Row{10208, 3, "CSpellAction_Infest"}, Row{10211, 1, "CSpellAction_ToggleStoneForm"},
                         Row{10215, 1, "CSpellAction_ClientShapeShiftBack"}}) {
    CActionParamList params;
    for (int i = 0; i < row.references; ++i) params.AddReference(a);
    ChainPtr chain(BuildActionElementFromParams(row.id, params));
    ASSERT_NE(chain, nullptr);
    EXPECT_STREQ(chain->GetElementAt(0)->GetClassName(), row.name);
  }
}

TEST_F(ItemSpellActionsTest, EveryImageRoundTripsAndACutOneFails) {
  std::vector<ElementPtr> actions;
  actions.emplace_back(XxxNewStruct<CSpellAction_Infest>(0, SDamageTypeRef{1, 2}, SEntityTypeKey{3, 4}, SEntityTypeKey{5, 6}));
  actions.emplace_back(XxxNewStruct<CSpellAction_ToggleStoneForm>(0, SEntityTypeKey{7, 8}));
  actions.emplace_back(XxxNewStruct<CSpellAction_CorrosiveBreath>(0, SDamageTypeRef{1, 0}, SEntityTypeKey{9, 10}, 3));
  actions.emplace_back(XxxNewStruct<CSpellAction_ClientShapeShiftBack>(0, SEntityTypeKey{11, 12}));
  actions.emplace_back(XxxNewStruct<CSpellAction_Grasp>(0, SEntityTypeKey{13, 14}, 49u));
  actions.emplace_back(XxxNewStruct<CSpellAction_SpellSteal>(0, 1u, 4.5f));
  actions.emplace_back(XxxNewStruct<CSpellAction_GiveResource>(0, 1.0f, 2.0f, 3.0f));
  auto* curse = XxxNewStruct<CSpellAction_CurseTree>(0, SEntityTypeKey{15, 16}, 2.5f);
  // The curse gets a chain so that its image has a nested action in it, and the round trip covers
  // that part too.
  curse->m_pChain = ChainWith(XxxNewStruct<CSpellAction_GiveResource>(0, 5.0f, 0.0f, 0.0f));
  actions.emplace_back(curse);
  // In the order of the actions above, without the 4 bytes of the class id. The 0 for the curse
  // skips the size check, as its image also holds a chain and a visual set.
  const DWORD sizes[] = {CSpellAction_Infest::kImageBytes,
                         kToggleBaseBytes + CSpellAction_ToggleStoneForm::kFieldBytes,
                         CSpellAction_CorrosiveBreath::kImageBytes,
                         CSpellAction_ClientShapeShiftBack::kImageBytes,
                         CSpellAction_Grasp::kImageBytes,
                         CSpellAction_SpellSteal::kImageBytes,
                         CSpellAction_GiveResource::kImageBytes,
                         0};
  for (std::size_t i = 0; i < actions.size(); ++i) {
    const std::vector<BYTE> bytes = SaveElement(actions[i].get());
    if (sizes[i] != 0) {
      ASSERT_EQ(bytes.size(), 4u + sizes[i]) << actions[i]->GetClassName();
    }
    ElementPtr loaded(LoadElement(bytes));
    ASSERT_NE(loaded, nullptr) << actions[i]->GetClassName();
    EXPECT_STREQ(loaded->GetClassName(), actions[i]->GetClassName());
    // Comparing the bytes of a second save covers every saved field without naming one.
    EXPECT_EQ(SaveElement(loaded.get()), bytes) << actions[i]->GetClassName();
    // One missing byte at the end must be enough to fail the load, whichever action the image
    // belongs to.
    std::vector<BYTE> cut(bytes.begin(), bytes.end() - 1);
    DWORD code = 0;
    EXPECT_EQ(LoadElement(cut, &code), nullptr);
    EXPECT_EQ(code, XXX_E_STREAMREAD) << actions[i]->GetClassName();
  }
}

TEST_F(ItemSpellActionsTest, TheCurseTreeFormIsItsImageItsChainAndItsVisualSet) {
  CSpellAction_CurseTree curse(SEntityTypeKey{15, 16}, 2.5f);
  curse.m_pChain = ChainWith(XxxNewStruct<CSpellAction_GiveResource>(0, 5.0f, 0.0f, 0.0f));
  const std::vector<BYTE> bytes = SaveElement(&curse);
  ASSERT_GT(bytes.size(), 4u + kCurseTreeImageBytes + 4u);
  // The key and the lifetime end the 48-byte image; the chain's presence
  // flag follows it.
  std::vector<BYTE> image;
  // Nine zero words are 36 bytes; the key's two words and the lifetime bring them to 48. The next
  // word is the 1 that announces the chain.
  for (DWORD i = 0; i < 9; ++i) PutDword(image, 0);
  PutDword(image, 15);
  PutDword(image, 16);
  PutFloat(image, 2.5f);
  PutDword(image, 1);
  // Starts behind the class id and compares just this leading part; the chain and the visual set
  // follow it.
  EXPECT_TRUE(std::equal(image.begin(), image.end(), bytes.begin() + 4));
  ElementPtr loaded(LoadElement(bytes));
  auto* back = dynamic_cast<CSpellAction_CurseTree*>(loaded.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_Creature.dwUniqueId, 16u);
  EXPECT_EQ(back->m_fLifetime, 2.5f);
  ASSERT_NE(back->m_pChain, nullptr);
  EXPECT_NE(Only<CSpellAction_GiveResource>(back->m_pChain), nullptr);
  // A chain flag that is neither 0 nor 1.
  std::vector<BYTE> bad = bytes;
  // The flag lies at byte 52, behind the 4 of the class id and the 48 of the image. Its low byte
  // goes from 1 to 2, which is reported as bad format and not as a read error.
  bad[4 + kCurseTreeImageBytes] = 2;
  DWORD code = 0;
  EXPECT_EQ(LoadElement(bad, &code), nullptr);
  EXPECT_EQ(code, XXX_E_BADFORMAT);
  // A copy owns a copy of the chain.
  ElementPtr copy(curse.Clone());
  // With a shared pointer, the copy and the original would both hold the same chain.
  EXPECT_NE(static_cast<CSpellAction_CurseTree*>(copy.get())->m_pChain, curse.m_pChain);
}

TEST_F(ItemSpellActionsTest, TheCorrosionImageIsTheDamageTypeTheItemAndTheLimit) {
  std::vector<BYTE> bytes;
  // The image is written by hand, so the order of the fields is checked independently of
  // SaveElement: class id, three zero words, damage type (2, 0), item (9, 4500) and limit 3, 36
  // bytes in total.
  PutDword(bytes, ClassId("CSpellAction_CorrosiveBreath"));
  for (int i = 0; i < 3; ++i) PutDword(bytes, 0);
  PutDword(bytes, 2);
  PutDword(bytes, 0);
  PutDword(bytes, 9);
  PutDword(bytes, 4500);
  PutDword(bytes, 3);
  ElementPtr loaded(LoadElement(bytes));
  auto* breath = dynamic_cast<CSpellAction_CorrosiveBreath*>(loaded.get());
  ASSERT_NE(breath, nullptr);
  EXPECT_EQ(breath->m_DamageType.dwIndex, 2u);
  EXPECT_EQ(breath->m_Item.dwIndex, 9u);
  EXPECT_EQ(breath->m_Item.dwUniqueId, 4500u);
  EXPECT_EQ(breath->m_iStackLimit, 3);
  EXPECT_EQ(SaveElement(breath), bytes);
}

}  // namespace item_spell_actions_test
