// A computer player's orders as unit commands: the translation of each
// kind, the notification that marks an order executed, and the retiring of
// executed orders.
#include <gtest/gtest.h>

#include "ai/AIOrder.h"
#include "gameserver/commands/CmdBuild.h"
#include "gameserver/commands/CmdCombat.h"
#include "gameserver/commands/tests/CommandFamilyFakes.h"

namespace {

// The tests turn orders from the fixture's Order() into commands with MakeAIOrderCommand and
// compare the fields on both sides. The last test goes the whole way: orders enter a pool, are
// issued to the test world's container and run in one frame. The fixture installs its own command
// services, so an execution notice travels from the command through them to the pool, which marks
// the order. Retiring then reports to the order's owner, which here just records the ids in the
// order it is told.
class CAIOrderTestOwner : public IAIOrderOwner {
 public:
  void OnOrderDone(const CAIOrder& order) override { done.push_back(order.dwId); }
  std::vector<DWORD> done;
};

// Hands the execution notices to the pool, as the AI object does.
class CAIOrderTestServices : public CFamilyFakeServices {
 public:
  // The tests that only translate orders leave the pool null, and a notice is then dropped.
  void NotifyCommandExecuted(const CmdBase* command) override {
    if (pool != nullptr && command != nullptr) pool->OnCommandExecuted(*command);
  }
  // Borrowed, not owned: it points at a pool local to a test body, which dies before the fixture
  // does.
  CAIOrderPool* pool = nullptr;
};

class AIOrders : public ::testing::Test {
 protected:
  AIOrders() {
    SetCommandServices(&f);
    unit = t.Spawn(TT_SOLDIER, 10, 10, 2);
    other = t.Spawn(TT_SOLDIER, 20, 10, 2);
    tree = t.Spawn(TT_TREE, 30, 10, 0);
  }
  // Members are destroyed in reverse order, f before t. Putting t's own fake back first keeps the
  // installed services from pointing at a dead object while t is torn down.
  ~AIOrders() override { SetCommandServices(&t.fake); }

  // The group owner 2 matches the owner the unit was spawned with, and is the player number
  // expected on the command.
  CAIOrder Order(BYTE kind, DWORD id) {
    CAIOrder order;
    order.ucKind = kind;
    order.dwId = id;
    order.Units = CCommandTestWorld::Ids({unit});
    order.ucGroupOwner = 2;
    return order;
  }

  CCommandTestWorld t;
  CAIOrderTestServices f;
  SEntity* unit = nullptr;
  SEntity* other = nullptr;
  SEntity* tree = nullptr;
  // Replaces the random draw with half the range, so drawn values can be predicted: a range of 40
  // gives 20.
  std::function<LONG(LONG)> random = [](LONG range) { return range / 2; };
};

TEST_F(AIOrders, EachKindBecomesItsCommand) {
  struct SCase {
    BYTE kind;
    BYTE type;
  } cases[] = {{1, eCmdHarvest},       {2, eCmdProduce},   {3, eCmdBuild},       {4, eCmdInvalid},
               {5, eCmdSetRally},      {6, eCmdFormation}, {7, eCmdSelfKill},    {8, eCmdStop},
               {9, eCdmSetAggression}, {10, eCmdGarrison}, {11, eCmdUnGarrison}, {12, eCmdSetWeaponTargetingMode},
               {13, eCmdAttack},       {14, eCmdInvalid},  {0, eCmdInvalid}};
  for (const SCase& k : cases) {
    SCOPED_TRACE(int(k.kind));
    // A different id for each kind, 513 for kind 13 for example, so the number found on the
    // command must come from this very order.
    CAIOrder order = Order(k.kind, 500u + k.kind);
    CmdBase* command = MakeAIOrderCommand(order, t.Control(), random);
    if (k.type == eCmdInvalid) {
      EXPECT_EQ(command, nullptr);
      // Kinds 4, 14 and 0 end here after other kinds have made commands, so the zero count also
      // relies on each pass deleting its command.
      EXPECT_EQ(t.Living(), 0u);
      continue;
    }
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetType(), k.type);
    // The order's id travels in PlayerUid; it is what ties a command back to its order.
    EXPECT_EQ(command->PlayerUid, 500u + k.kind);
    EXPECT_EQ(command->m_cPlayer, 2);
    EXPECT_TRUE(command->HasFlag(kCmdFlagAICommand));
    ASSERT_EQ(command->m_Entities.GetCount(), 1);
    EXPECT_EQ(command->m_Entities[0].dwUnique, unit->Id.uqId);
    delete command;
  }
}

TEST_F(AIOrders, AnAttackOrderWithATargetActivatesTheWeapon) {
  // Keyed by unit and weapon index: the order names index 2, and the command must carry the type
  // id found there.
  f.weaponTypeIds[{unit, 2}] = 0x5151;
  struct SCase {
    const char* name;
    BYTE hasTarget;
    BYTE type;
  } cases[] = {{"with a target", 1, eCmdActivateWeapon}, {"without", 0, eCmdAttack}};
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.name);
    CAIOrder order = Order(eAIOrderAttack, 77);
    order.iWeaponIndex = 2;
    order.dwOrderFlags = kCmdFlagNext;
    order.bHasTarget = k.hasTarget;
    // Set in both cases, so bHasTarget alone decides the command type; the plain attack still
    // carries this target.
    order.Target.AssignEntity(other);
    CmdBase* command = MakeAIOrderCommand(order, t.Control(), random);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetType(), k.type);
    EXPECT_EQ(command->PlayerUid, 77u);
    // The order's own flags survive, with the AI flag added to them.
    EXPECT_EQ(command->m_dwFlags, kCmdFlagNext | kCmdFlagAICommand);
    EXPECT_EQ(command->m_Target.GetEntity(), other);
    // Each of the two classes has its own weapon field, so the cast has to follow the command's
    // type.
    const DWORD weapon = k.type == eCmdAttack ? static_cast<CmdAttack*>(command)->m_dwWeaponId
                                              : static_cast<CmdActivateWeapon*>(command)->m_dwWeaponId;
    EXPECT_EQ(weapon, 0x5151u);
    delete command;
  }
}

TEST_F(AIOrders, OrderFieldsReachTheirCommands) {
  // Build: the named entity while it lives, else the position; the variant
  // is drawn with the order's value.
  CAIOrder build = Order(eAIOrderBuild, 3);
  build.mpPos.FromCell(t.w.World().MapEntity()->Id, 30, 30);
  build.eidEntity = tree->Id;
  build.wEntityType = TT_TOWER;
  build.lBuildValue = 40;
  CmdBuild* onEntity = static_cast<CmdBuild*>(MakeAIOrderCommand(build, t.Control(), random));
  EXPECT_EQ(onEntity->m_Target.GetEntity(), tree);
  EXPECT_EQ(onEntity->m_iRandomObj, 20);
  EXPECT_EQ(onEntity->m_wEntityType, TT_TOWER);
  delete onEntity;
  // The changed unique id no longer matches the tree, so the order names no living entity and
  // falls back to cell 30, 30.
  build.eidEntity.uqId += 1000;
  CmdBuild* onPosition = static_cast<CmdBuild*>(MakeAIOrderCommand(build, t.Control(), random));
  EXPECT_EQ(onPosition->m_Target.kind, Complexid::KIND_MAPPOS);
  EXPECT_EQ(onPosition->m_Target.mpPos.sp.x, 30);
  delete onPosition;
  // Formation: attack-move unless the order holds fire, its facing and
  // its two values; a cell held by an entity of id kind 2 becomes that
  // entity.
  CAIOrder move = Order(eAIOrderFormation, 6);
  move.Target = t.At(40, 40);
  // Cleared so that the 40.0 expected below has to be filled in by the translation.
  move.Target.mpPos.fp = {0.0f, 0.0f, 0.0f};
  move.fFacing = 45.0f;
  move.adwExtra[0] = 11;
  move.adwExtra[1] = 12;
  CmdFormation* formation = static_cast<CmdFormation*>(MakeAIOrderCommand(move, t.Control(), random));
  EXPECT_TRUE(formation->HasFlag(kCmdFlagAttackMove));
  EXPECT_EQ(formation->fDir, 45.0f);
  EXPECT_EQ(formation->m_dwAiData[0], 11u);
  EXPECT_EQ(formation->m_dwAiData[1], 12u);
  EXPECT_EQ(formation->m_Target.mpPos.fp.x, 40.0f);
  delete formation;
  // Despite its name, setting this field takes the attack-move flag away; left at its default
  // above, the flag was on.
  move.ucAttack = 1;
  formation = static_cast<CmdFormation*>(MakeAIOrderCommand(move, t.Control(), random));
  EXPECT_FALSE(formation->HasFlag(kCmdFlagAttackMove));
  delete formation;
  // Harvest, garrison, rally, aggression and targeting modes.
  CAIOrder harvest = Order(eAIOrderHarvest, 1);
  harvest.eidSecond = tree->Id;
  CmdBase* command = MakeAIOrderCommand(harvest, t.Control(), random);
  EXPECT_EQ(command->m_Target.GetEntity(), tree);
  delete command;
  CAIOrder aggression = Order(eAIOrderAggression, 9);
  aggression.ucAggression = 3;
  command = MakeAIOrderCommand(aggression, t.Control(), random);
  EXPECT_EQ(command->m_cParam, 3);
  delete command;
  CAIOrder modes = Order(eAIOrderTargetingMode, 12);
  // Three different values, so that two swapped fields would show.
  modes.ucMode = 1, modes.ucModeParam = 2, modes.ucWeaponId = 3;
  auto* mode = static_cast<CmdSetWeaponTargetingMode*>(MakeAIOrderCommand(modes, t.Control(), random));
  EXPECT_EQ(mode->m_cMode, 1);
  EXPECT_EQ(mode->m_cModeParam, 2);
  EXPECT_EQ(mode->m_cWeaponId, 3);
  delete mode;
  CAIOrder produce = Order(eAIOrderProduce, 2);
  produce.dwTypeUniqueId = TestTypeUniqueId(TT_SOLDIER);
  command = MakeAIOrderCommand(produce, t.Control(), random);
  EXPECT_EQ(static_cast<CmdProduce*>(command)->m_dwTypeUniqueId, TestTypeUniqueId(TT_SOLDIER));
  delete command;
}

TEST_F(AIOrders, ExecutedOrdersAreMarkedAndRetired) {
  CAIOrderPool pool(random);
  f.pool = &pool;
  CAIOrderTestOwner owner;
  const BYTE kinds[] = {eAIOrderStop, eAIOrderFormation, eAIOrderSetRally, eAIOrderBuild};
  // Incremented before use: stop is 101, formation 102, rally 103 and build 104.
  DWORD id = 100;
  for (BYTE kind : kinds) {
    auto order = std::make_unique<CAIOrder>(Order(kind, ++id));
    order->pOwner = &owner;
    order->Target = t.At(40, 40);
    order->mpPos.FromCell(t.w.World().MapEntity()->Id, 40, 40);
    order->wEntityType = TT_BUILDING;
    // The pool takes ownership; from here on the orders are reached through Find().
    pool.Add(std::move(order));
  }
  // The stop, the formation and the build run; the rally order waits.
  SEntity* site = t.Spawn(TT_BUILDING, 50, 50, 2);
  // The build needs a builder and a site from the fake services; the site handed out here is the
  // one the order must name afterwards.
  f.builders = {unit};
  f.sitePool = {site};
  EXPECT_TRUE(pool.Issue(*pool.Find(101), t.Container()));
  EXPECT_TRUE(pool.Issue(*pool.Find(102), t.Container()));
  EXPECT_TRUE(pool.Issue(*pool.Find(104), t.Container()));
  t.Frame();
  EXPECT_TRUE(pool.Find(101)->IsExecuted());
  EXPECT_TRUE(pool.Find(102)->IsExecuted());
  // Never issued, so no command exists that could mark it.
  EXPECT_FALSE(pool.Find(103)->IsExecuted());
  ASSERT_TRUE(pool.Find(104)->IsExecuted());
  // Execution also writes the build's outcome back into the order: how it was placed and which
  // entity is the site.
  EXPECT_EQ(pool.Find(104)->ucPlaceFlags, kBuildPlacedNewSite);
  EXPECT_TRUE(pool.Find(104)->eidPlacedSite.SameEntity(site->Id));
  // Takes out 101, 102 and 104, leaving just the waiting rally order.
  pool.RetireExecuted();
  EXPECT_EQ(pool.GetCount(), 1u);
  EXPECT_NE(pool.Find(103), nullptr);
  // The formation's owner is not told.
  EXPECT_EQ(owner.done, (std::vector<DWORD>{101, 104}));
  // Kind 4 makes nothing to issue.
  g_pACommand->ClearCommands(unit);
  EXPECT_FALSE(pool.Issue(Order(eAIOrderNone, 200), t.Container()));
  EXPECT_EQ(t.Living(), 0u);
  // The pool dies at the end of this body while the services live on, so the link is cut first.
  f.pool = nullptr;
}

}  // namespace
