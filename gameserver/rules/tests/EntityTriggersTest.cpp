/*
 * Runs item triggers on an entity through their firing check with a hand-set game time, then
 * clones, saves and loads them, and finally tests how trigger definitions get their bits. The
 * fixture gives the gold mine type an item record whose chain holds one test element that writes
 * to a shared log. Make puts flags and timing into that record and creates an instance, which has
 * its own copy of the chain. Fires then runs the check and learns from the growth of the log
 * whether the chain ran. Flags on the element must therefore be set before Make.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/errors/XxxLog.h"
#include "core/system/XxxSystem.h"
#include "gameserver/rules/EntityTriggers.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/control/tests/ActionTestElements.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityItemRegistry.h"
#include "world/math/WorldStream.h"

namespace {

class EntityTriggersTest : public ::testing::Test {
 protected:
  // The action log and the item registry outlive a single test, so both are emptied before the
  // record is filled; entries left by an earlier test would otherwise be counted here.
  EntityTriggersTest() {
    ActionTestLog().clear();
    GetEntityItemRegistry().Reset();
    SEntityType& item = w.World().Type(TT_GOLDMINE);
    item.EntityItemType = std::make_unique<EntityItemType>();
    item.EntityItemType->SettleType = 3;
    item.EntityItemType->dwCallFrequency = 3000;
    item.EntityItemType->dwLifeTime = 9000;
    auto* chain = XxxNewStruct<_TgActionChain>(0);
    element = NewTestElement<CTestResultElement>("fire", 1.0f, 0.0f, 0, 0);
    chain->AddElement(element);
    item.EntityItemType->pAction.pChain = chain;
    entity = w.Spawn(TT_SOLDIER, 5, 5, 1);
  }
  ~EntityTriggersTest() override {
    // The record's reference releases the chain.
    w.World().Type(TT_GOLDMINE).EntityItemType.reset();
    ActionTestLog().clear();
  }
  const SEntityType* Item() { return &w.World().Type(TT_GOLDMINE); }
  // An instance of the item with the flags and timing given.
  std::unique_ptr<_EntityTriggerElement> Make(DWORD flags, LONG interval, LONG limit = 0) {
    // The values go into the one shared record, so a second Make changes what the record says.
    // Triggers made earlier keep the flags, interval and limit they were created with, which lets
    // a test hold two different ones side by side.
    Item()->EntityItemType->dwFlags = flags;
    Item()->EntityItemType->dwCallFrequency = static_cast<DWORD>(interval);
    Item()->EntityItemType->dwLifeTime = static_cast<DWORD>(limit);
    return std::unique_ptr<_EntityTriggerElement>(CreateEntityTrigger(Item(), entity->Id));
  }
  void SetTime(DWORD ms) { w.Server()->m_iGameTime = static_cast<LONG>(ms); }
  // Runs the firing step; answers whether the chain ran.
  bool Fires(_EntityTriggerElement& trigger, bool eventPass = false, bool* first = nullptr, bool* second = nullptr) {
    // The instance runs its copy of the chain: the log counts the runs.
    const std::size_t before = ActionTestLog().size();
    // Both start as true, so a false seen by the caller proves that the check cleared the flag and
    // did not just leave it alone.
    bool a = true;
    bool b = true;
    SEntityTriggerFireContext context;
    context.bEventPass = eventPass;
    // The return value does not tell whether the chain ran: it is also true for a trigger past its
    // limit. It is kept in last, and a test reads it as whether the walk over the triggers goes
    // on.
    last = CheckEntityTriggerFire(trigger, entity, &a, &b, context);
    if (first != nullptr) *first = a;
    if (second != nullptr) *second = b;
    return ActionTestLog().size() != before;
  }

  CAttributeTestWorld w;
  CTestResultElement* element = nullptr;
  SEntity* entity = nullptr;
  bool last = true;
};

// The record says 3000 and 9000 in each case. 0x20 turns that into 500 and 550, 0x10 into 500 and
// 0, while 0x04 and no flag leave the record's values.
TEST_F(EntityTriggersTest, FixedTimingFlagsOverrideTheDefinitionsValues) {
  const struct {
    DWORD flags;
    LONG interval;
    LONG limit;
  } cases[] = {
      {0x20, 500, 550},
      {0x10, 500, 0},
      {0x30, 500, 0},  // 0x10 wins
      {0x04, 3000, 9000},
      {0x00, 3000, 9000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    auto trigger = Make(c.flags, 3000, 9000);
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->m_iInterval, c.interval);
    EXPECT_EQ(trigger->m_iLimit, c.limit);
    EXPECT_EQ(trigger->m_dwFlags, c.flags);
    EXPECT_EQ(trigger->m_iFireCount, 0);
    ASSERT_NE(trigger->m_pActionChain, nullptr);
    EXPECT_NE(trigger->m_pActionChain, Item()->EntityItemType->pAction.pChain);
  }
  // The fixture gives the tree type no item record, and creation answers null for it.
  EXPECT_EQ(CreateEntityTrigger(&w.World().Type(TT_TREE), entity->Id), nullptr);
}

TEST_F(EntityTriggersTest, IntervalZeroWithTheLimitedFlagFiresOnTheFirstCheckOnly) {
  // The limit is 0 as well, by Make's default, yet the check at 700 still fires: a zero interval
  // with this flag means one firing, whatever the time.
  auto trigger = Make(kEntityTriggerLimited, 0);
  SetTime(700);
  EXPECT_TRUE(Fires(*trigger));
  EXPECT_EQ(trigger->m_dwLastFire, 700u);
  EXPECT_EQ(trigger->m_iFireCount, 1);
  for (DWORD t : {733u, 5000u, 100000u}) {
    SetTime(t);
    EXPECT_FALSE(Fires(*trigger)) << t;
  }
  EXPECT_EQ(trigger->m_iFireCount, 1);
  // Without the flag an interval of 0 never fires.
  auto never = Make(0, 0);
  EXPECT_FALSE(Fires(*never));
}

// With the start at 0 and one firing counted, the next is due after two whole intervals, 2 x 1000
// = 2000. The time of the last firing plus one interval does not decide it, or 1500 would fire.
TEST_F(EntityTriggersTest, AnIntervalOf1000FiresAgainAt2000NotAt1500) {
  auto trigger = Make(0, 1000);
  trigger->m_dwStartTime = 0;
  trigger->m_iFireCount = 1;
  SetTime(1500);
  EXPECT_FALSE(Fires(*trigger));
  SetTime(1999);
  EXPECT_FALSE(Fires(*trigger));
  SetTime(2000);
  EXPECT_TRUE(Fires(*trigger));
  EXPECT_EQ(trigger->m_iFireCount, 2);
  EXPECT_EQ(trigger->m_dwLastFire, 2000u);
  // A trigger that never fired fires at its first check.
  auto fresh = Make(0, 1000);
  // The clock still stands at 2000, so only 100 of the 1000 ms have passed since the start; the
  // fire count of 0 is what lets it fire.
  fresh->m_dwStartTime = 1900;
  EXPECT_TRUE(Fires(*fresh));
}

// The limit is exclusive: 999 still fires, 1000 does not. An expired trigger answers true, so the
// triggers after it still get their turn.
TEST_F(EntityTriggersTest, ALimitedTriggerStopsAtItsLimit) {
  auto trigger = Make(kEntityTriggerLimited, 100, 1000);
  trigger->m_dwCreateTime = 0;
  trigger->m_dwStartTime = 0;
  SetTime(0);
  EXPECT_TRUE(Fires(*trigger));
  SetTime(999);
  EXPECT_TRUE(Fires(*trigger));
  SetTime(1000);
  EXPECT_FALSE(Fires(*trigger));
  EXPECT_TRUE(last);
}

// The entity has been given no attack target, so there is nothing to follow. The check ends before
// the firing is counted, and both out flags report it.
TEST_F(EntityTriggersTest, AFollowingTriggerWithoutItsAttackTargetSetsBothFlags) {
  auto trigger = Make(kEntityTriggerFollowsAttack, 100);
  bool first = false;
  bool second = false;
  EXPECT_FALSE(Fires(*trigger, false, &first, &second));
  EXPECT_TRUE(last);
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(trigger->m_iFireCount, 0);
  // Without the flag both stay clear.
  auto plain = Make(0, 100);
  EXPECT_TRUE(Fires(*plain, false, &first, &second));
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
}

// The attack the trigger goes with: while the entity's attack target holds
// the number the entity recorded, the trigger fires as usual; once the
// target's number changes, both out flags are set and nothing runs.
TEST_F(EntityTriggersTest, AFollowingTriggerEndsWhenItsTargetsNumberChanges) {
  SEntity* target = w.Spawn(TT_SOLDIER, 9, 9, 2);
  CAttackPart* mine = CAAttack::GetAttackPart(entity);
  CAttackPart* theirs = CAAttack::GetAttackPart(target);
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  mine->m_pTarget->target.AssignEntity(target);
  ASSERT_EQ(CAAttack::GetTargetEntity(entity), target);
  mine->m_dwAttackCounter = 5;
  theirs->m_dwAttackCounter = 5;
  auto trigger = Make(kEntityTriggerFollowsAttack, 100);
  bool first = true;
  bool second = true;
  EXPECT_TRUE(Fires(*trigger, false, &first, &second));
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
  theirs->m_dwAttackCounter = 6;
  // 1000 is far beyond the interval of 100, so timing cannot be what holds this firing back; only
  // the changed number is left as the reason.
  SetTime(1000);
  EXPECT_FALSE(Fires(*trigger, false, &first, &second));
  EXPECT_TRUE(last);
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(trigger->m_iFireCount, 1);
  mine->m_pTarget->target = Complexid();
}

// Both passes happen at 5000 ms, so the second firing shows that no time has to elapse between
// firings within the pass.
TEST_F(EntityTriggersTest, EventPassTriggersFireOnlyDuringThePass) {
  auto trigger = Make(kEntityTriggerFixedAura, 0);
  SetTime(5000);
  EXPECT_FALSE(Fires(*trigger, false));
  EXPECT_TRUE(Fires(*trigger, true));
  EXPECT_TRUE(Fires(*trigger, true));
}

TEST_F(EntityTriggersTest, TheChainsResultStopsTheWalkOrAsksTheControllerToAct) {
  const struct {
    DWORD flags;
    bool goOn;
    bool first;
  } cases[] = {{0, true, false}, {0x1000, false, false}, {0x0400, true, true}, {0x2000, true, true}, {0x0800, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    // Set before Make, because the instance copies the chain when it is created and would not see
    // a later change to this element.
    element->m_dwFlags = c.flags;
    auto trigger = Make(0, 100);
    bool first = false;
    EXPECT_TRUE(Fires(*trigger, false, &first));
    // Only 0x1000 ends the walk, and it leaves the first out flag clear; the other three flags set
    // the out flag and let the walk go on.
    EXPECT_EQ(last, c.goOn);
    EXPECT_EQ(first, c.first);
  }
}

TEST_F(EntityTriggersTest, ATriggerNeedingAMarkedCellFiresOnlyOnOne) {
  auto trigger = Make(kEntityTriggerNeedsMarkedCell, 100);
  // (Static for the capture-less callback; set here, since a static keeps
  // the value of an earlier run of the test in the same process.)
  static bool s_Marked;
  s_Marked = false;
  SEntityTriggerFireContext context;
  context.pfnTouchesMarkedCell = [](const SEntity*) { return s_Marked; };
  bool a = false;
  bool b = false;
  // Called directly, since Fires builds a context of its own that has no marked cell callback.
  EXPECT_TRUE(CheckEntityTriggerFire(*trigger, entity, &a, &b, context));
  EXPECT_EQ(ActionTestLog().size(), 0u);
  // The firing was counted all the same.
  EXPECT_EQ(trigger->m_iFireCount, 1);
  s_Marked = true;
  SetTime(1000);
  EXPECT_TRUE(CheckEntityTriggerFire(*trigger, entity, &a, &b, context));
  EXPECT_EQ(ActionTestLog().size(), 1u);
}

// Unlike the marked cell and the unfinished building, a dying entity stops the trigger before the
// count, which stays at 0.
TEST_F(EntityTriggersTest, ADyingEntitysTriggerFiresOnlyWithItsFlag) {
  auto plain = Make(0, 100);
  auto lasting = Make(kEntityTriggerWhileDying, 100);
  entity->DeadTime = 33;
  ASSERT_TRUE(g_pCADie->IsDying(entity));
  EXPECT_FALSE(Fires(*plain));
  EXPECT_EQ(plain->m_iFireCount, 0);
  EXPECT_TRUE(Fires(*lasting));
  entity->DeadTime = 0;
}

TEST_F(EntityTriggersTest, AnUnfinishedBuildingCountsTheFiringButRunsNothing) {
  SEntity* site = w.Spawn(TT_BUILDING, 9, 9, 1);
  OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(site);
  if (part == nullptr) GTEST_SKIP() << "the test building has no OnBuild part";
  part->Progress = 40.0f;
  // Make and Fires both work on this member, so replacing it moves the whole test onto the
  // building.
  entity = site;
  auto trigger = Make(0, 100);
  EXPECT_FALSE(Fires(*trigger));
  // The counted firing uses up its turn: with a count of 1 and an interval of 100 the next one is
  // due at 200, the time set below.
  EXPECT_EQ(trigger->m_iFireCount, 1);
  part->Progress = 100.0f;
  SetTime(200);
  EXPECT_TRUE(Fires(*trigger));
}

TEST_F(EntityTriggersTest, ACloneIsASeparateInstanceWithItsOwnChain) {
  auto trigger = Make(kEntityTriggerLimited, 250, 900);
  trigger->m_iFireCount = 3;
  std::unique_ptr<_EntityTriggerElement> copy(trigger->Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), trigger.get());
  EXPECT_NE(copy->m_Handle.id, trigger->m_Handle.id);
  EXPECT_NE(copy->m_pActionChain, trigger->m_pActionChain);
  ASSERT_NE(copy->m_pActionChain, nullptr);
  EXPECT_EQ(copy->m_pActionChain->GetCount(), 1);
  EXPECT_EQ(copy->m_iInterval, 250);
  EXPECT_EQ(copy->m_iLimit, 900);
  EXPECT_EQ(copy->m_iFireCount, 3);
  // The definition is shared between the two, while the handle and the chain are not.
  EXPECT_EQ(copy->m_pDefinition, trigger->m_pDefinition);
  EXPECT_EQ(w.Server()->m_pObjectIdTable->Resolve(nullptr, copy->m_Handle.id).GetObject(), copy.get());
  // Firing the copy (its fourth firing is due at 750, before the limit at
  // 900) leaves the original as it was.
  SetTime(800);
  // For a limited trigger three firings make the next due at 3 x 250 = 750. The unlimited rule,
  // one interval later, would give 1000 and nothing would run at 800.
  EXPECT_TRUE(Fires(*copy));
  EXPECT_EQ(trigger->m_iFireCount, 3);
}

TEST_F(EntityTriggersTest, ALoadedInstanceKeepsItsObjectIdSoReferencesResolve) {
  _EntityTriggerElement* trigger = CreateEntityTrigger(Item(), entity->Id);
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(entity, trigger, false));
  // Taken before the load, which replaces the trigger; afterwards the old pointer must not be used
  // and only the id still leads to the instance.
  const DWORD id = trigger->m_Handle.id;
  CWorldStream writer(1);
  g_pCAOnTrigger->SerializeEntityData(entity, writer);
  const std::vector<BYTE> bytes = writer.GetBuffer();
  // Loading replaces the entity's triggers by the saved ones.
  CWorldStream reader(3, bytes.data(), bytes.size());
  g_pCAOnTrigger->SerializeEntityData(entity, reader);
  _EntityTriggerElement* loaded = g_pCAOnTrigger->FindTriggerByUid(entity, id);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(w.Server()->m_pObjectIdTable->Resolve(nullptr, id).GetObject(), loaded);
}

// ---- Bit positions.

TEST(TriggerBitCursor, AdvancesThroughTheBitsOfEachByteInTurn) {
  CTriggerDefinitionTable table;
  table.SetCursor({0, 1});
  std::vector<STriggerBitAssignment> definitions(19);
  // 19 bits fill bytes 0 and 1 and three bits of byte 2, so the cursor ends at the fourth bit
  // there, mask 8.
  for (STriggerBitAssignment& definition : definitions) ASSERT_TRUE(table.AssignTriggerBit(&definition, nullptr));
  EXPECT_EQ(definitions[0].Position, (TriggerBitCursor{0, 1}));
  EXPECT_EQ(definitions[7].Position, (TriggerBitCursor{0, 0x80}));
  EXPECT_EQ(definitions[8].Position, (TriggerBitCursor{1, 1}));
  EXPECT_EQ(table.GetCursor(), (TriggerBitCursor{2, 8}));
  TriggerBitCursor cursor{3, 0x80};
  cursor.Advance();
  EXPECT_EQ(cursor, (TriggerBitCursor{4, 1}));
}

TEST(TriggerBitCursor, EveryGameStartsAtTheFirstBitWithTheTableBeforeTheTypes) {
  std::vector<SEntityType> types(5);
  types[2].EntityItemType = std::make_unique<EntityItemType>();
  types[4].EntityItemType = std::make_unique<EntityItemType>();
  CTriggerDefinitionTable table;
  for (int game = 0; game < 2; ++game) {
    SCOPED_TRACE(game);
    // The three fixed definitions take masks 1, 2 and 4, then types 2 and 4 take 8 and 0x10. The
    // last argument is an inclusive index, as type 4 gets a bit. The second round must give the
    // same positions, so nothing carries over from the first.
    table.StartGame(3, types.data(), 4);
    ASSERT_EQ(table.GetFixed().size(), 3u);
    EXPECT_EQ(table.GetFixed()[2].Position, (TriggerBitCursor{0, 4}));
    ASSERT_NE(table.FindTypeBit(&types[2]), nullptr);
    EXPECT_EQ(table.FindTypeBit(&types[2])->Position, (TriggerBitCursor{0, 8}));
    EXPECT_EQ(table.FindTypeBit(&types[4])->Position, (TriggerBitCursor{0, 0x10}));
    EXPECT_EQ(table.FindTypeBit(&types[4])->pOwner, &types[4]);
    EXPECT_EQ(table.FindTypeBit(&types[3]), nullptr);
  }
}

TEST(TriggerBitCursor, PositionsPastTheBitSetAreRefused) {
  CTriggerDefinitionTable table;
  // 1023 fixed definitions leave one of the 128 x 8 = 1024 bits, the top bit of byte 127.
  table.StartGame(1023, nullptr, 0);
  STriggerBitAssignment last;
  ASSERT_TRUE(table.AssignTriggerBit(&last, nullptr));
  EXPECT_EQ(last.Position, (TriggerBitCursor{127, 0x80}));
  STriggerBitAssignment beyond;
  // Emptied first, so that the text searched below can only come from this refusal.
  XxxStaticSystem().log.TearDown();
  EXPECT_FALSE(table.AssignTriggerBit(&beyond, nullptr));
  // The refusal is logged with the cursor that ran out.
  EXPECT_NE(XxxMainLogText().find("AssignTriggerBit: no bit left for the trigger definition of the trigger table "
                               "(byte 128, mask 0x01)"),
            std::string::npos);
  XxxStaticSystem().log.TearDown();
  // A refusal leaves both the assignment and the cursor as they were, so asking again is refused
  // in the same way.
  EXPECT_FALSE(beyond.bAssigned);
  EXPECT_EQ(beyond.Position, (TriggerBitCursor{0, 0}));
  EXPECT_EQ(table.GetCursor(), (TriggerBitCursor{128, 1}));
  // A cursor never set hands out nothing either.
  CTriggerDefinitionTable unset;
  EXPECT_FALSE(unset.AssignTriggerBit(&beyond, nullptr));
}

}  // namespace
