// The issue functions: what each builds and queues from an order, and the
// orders they drop, trim or spread.
#include <gtest/gtest.h>

#include "chess/ChessComponent.h"
#include "gameserver/commands/CmdBuild.h"
#include "gameserver/commands/CmdCombat.h"
#include "gameserver/commands/CmdHarvest.h"
#include "gameserver/commands/tests/CommandFamilyFakes.h"

namespace {

// Calls the container's issue functions and inspects the commands they build, mostly before a
// frame has run, so that the checks see the order as issued and not its effects. The entities
// passed in are narrowed by owner and ability, or spread over several commands, according to the
// answers set in f. x.Living() lists the commands of one type in the order they were issued, which
// the indexed checks rely on. Commands stay alive between calls, so tests that count again for a
// new row delete the earlier ones first.
class IssueCommands : public ::testing::Test {
 protected:
  CFamilyTestWorld x;
  CCommandTestWorld& t = x.t;
  CFamilyFakeServices& f = x.f;
  CommandContainer* c = t.Container();
};

// Makes a weapon that is ready and has range 5. The tests pass the same id here as in the key of
// f.weapons, for example 7 with {a, 7}.
SCmdWeapon IssueWeapon(DWORD id, DWORD flags, bool canFire = true) {
  SCmdWeapon weapon;
  weapon.dwId = id;
  weapon.dwFlags = flags;
  weapon.bCanFire = canFire;
  weapon.bReady = true;
  weapon.fRange = 5.0f;
  return weapon;
}

TEST_F(IssueCommands, AttackTargetsThatMakeNothing) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  SEntity* foe = t.Spawn(TT_SOLDIER, 20, 10, 2);
  // An id whose entity is gone: its unique number no longer matches.
  Complexid onGone = CCommandTestWorld::On(foe);
  // Only this copy of the id is changed; the foe itself lives on and is the target of later rows.
  onGone.eid.uqId += 1000;
  // One cell past the limit is dropped, while the last row aims at kPlayableHigh itself and is
  // accepted, so the limit is inclusive.
  const Complexid outside = t.At(CTestMapSide::kPlayableHigh + 1, 20);
  struct SCase {
    const char* name;
    Complexid target;
    // The ordered unit belongs to player 1. An order of player 2 for it makes nothing unless the
    // trigger flag lifts the owner check.
    BYTE player;
    DWORD flags;
    size_t made;
  } cases[] = {
      {"gone entity", onGone, 1, 0, 0},
      {"outside the playable area", outside, 1, 0, 0},
      {"no target", Complexid(), 1, 0, 0},
      {"another player's unit", CCommandTestWorld::On(foe), 2, 0, 0},
      {"a trigger moves anyone", CCommandTestWorld::On(foe), 2, kCmdFlagScenarioTrigger, 1},
      {"the own unit", CCommandTestWorld::On(foe), 1, 0, 1},
      {"at the edge", t.At(CTestMapSide::kPlayableHigh, 20), 1, 0, 1},
  };
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.name);
    c->IssueAttack(CCommandTestWorld::Ids({unit}), k.player, 0, k.flags, k.target, 0);
    EXPECT_EQ(x.Living(eCmdAttack).size(), k.made);
    // The total is compared as well, so a command of another type made by mistake would show.
    EXPECT_EQ(t.Living(), k.made);
    for (CmdBase* made : x.Living(eCmdAttack)) {
      EXPECT_EQ(made->m_cPlayer, k.player);
      EXPECT_EQ(made->PlayerUid, 0u);
      // The next row counts from zero again.
      delete made;
    }
  }
}

// With a weapon id the order keeps the units that can use that weapon; with id 0 it takes the
// units as given and may add occupants who shoot.
TEST_F(IssueCommands, AttackWithAWeaponKeepsTheArmedAndAddsShootingOccupants) {
  SEntity* a = t.Spawn(TT_ARCHER, 10, 10);
  SEntity* b = t.Spawn(TT_ARCHER, 11, 10);
  SEntity* unarmed = t.Spawn(TT_SOLDIER, 12, 10);
  SEntity* tower = t.Spawn(TT_TOWER, 14, 10);
  SEntity* shooter = t.Spawn(TT_ARCHER, 14, 10);
  SEntity* idle = t.Spawn(TT_WORKER, 14, 10);
  SEntity* foe = t.Spawn(TT_SOLDIER, 30, 10, 2);
  f.weapons[{a, 7}] = IssueWeapon(7, 0);
  f.weapons[{b, 7}] = IssueWeapon(7, 0);
  // This leaves one attacker of three: a has weapon 7 and may use it on the target, b has it but
  // may not, and the third has no such weapon.
  f.cannotInfluence.insert({b, 7});
  // Two occupants, of which only the one in f.shooters may join an attack.
  f.occupants[tower] = {shooter, idle};
  f.shooters = {shooter};
  const Complexid target = CCommandTestWorld::On(foe);
  c->IssueAttack(CCommandTestWorld::Ids({a, b, unarmed}), 1, 0, 0, target, 7);
  ASSERT_EQ(x.Living(eCmdAttack).size(), 1u);
  CmdAttack* attack = static_cast<CmdAttack*>(x.Living(eCmdAttack)[0]);
  EXPECT_EQ(attack->m_Entities.GetCount(), 1);
  EXPECT_EQ(attack->m_Entities[0].dwUnique, a->Id.uqId);
  EXPECT_EQ(attack->m_dwWeaponId, 7u);
  // Removed so that the three orders below are entries 0 to 2 of the next list.
  delete attack;
  // Any weapon: the tower's shooting occupant joins (once), a computer
  // player's order takes the set as it is.
  c->IssueAttack(CCommandTestWorld::Ids({tower, shooter}), 1, 0, 0, target, 0);
  c->IssueAttack(CCommandTestWorld::Ids({tower}), 1, 0, 0, target, 0);
  c->IssueAttack(CCommandTestWorld::Ids({tower}), 1, 0, kCmdFlagAICommand, target, 0);
  const std::vector<CmdBase*> made = x.Living(eCmdAttack);
  ASSERT_EQ(made.size(), 3u);
  // The first order names tower and shooter and stays at two instead of counting the shooter
  // twice. The second names the tower alone and grows to two. The idle worker is in neither.
  EXPECT_EQ(made[0]->m_Entities.GetCount(), 2);
  EXPECT_EQ(made[1]->m_Entities.GetCount(), 2);
  EXPECT_EQ(made[1]->m_Entities[1].dwUnique, shooter->Id.uqId);
  // Ordered by a computer player, the tower stays alone.
  EXPECT_EQ(made[2]->m_Entities.GetCount(), 1);
}

// Of several units whose weapon has the single caster flag, the first in the order keeps it and
// the others are dropped; units whose weapon lacks the flag are not affected.
TEST_F(IssueCommands, OnlyTheFirstSingleCasterKeepsAnActivateWeaponOrder) {
  SEntity* a = t.Spawn(TT_ARCHER, 10, 10);
  SEntity* b = t.Spawn(TT_ARCHER, 11, 10);
  SEntity* c3 = t.Spawn(TT_ARCHER, 12, 10);
  SEntity* other = t.Spawn(TT_SOLDIER, 13, 10);
  for (SEntity* e : {a, b, c3}) f.weapons[{e, 9}] = IssueWeapon(9, kWeaponFlagSingleCaster);
  f.weapons[{other, 9}] = IssueWeapon(9, 0);
  c->IssueActivateWeapon(CCommandTestWorld::Ids({a, b, c3, other}), 1, 0, 0, 9);
  ASSERT_EQ(x.Living(eCmdActivateWeapon).size(), 1u);
  const CmdBase* order = x.Living(eCmdActivateWeapon)[0];
  // Four units go in and two remain: a as the first single caster, and the soldier, whose weapon
  // has no flag.
  ASSERT_EQ(order->m_Entities.GetCount(), 2);
  EXPECT_EQ(order->m_Entities[0].dwUnique, a->Id.uqId);
  EXPECT_EQ(order->m_Entities[1].dwUnique, other->Id.uqId);
  // Prev unless queued.
  EXPECT_TRUE(order->HasFlag(kCmdFlagPrev));
  c->IssueActivateWeapon(CCommandTestWorld::Ids({b}), 1, 0, kCmdFlagNext, 9);
  // Index 1 is the order just issued, since the earlier one is still alive.
  EXPECT_FALSE(x.Living(eCmdActivateWeapon)[1]->HasFlag(kCmdFlagPrev));
}

// The harvesters are dealt out one by one, each to a resource of the ordered kind that still has
// room, and the unit that cannot harvest walks to the ordered tree in formation.
TEST_F(IssueCommands, FourWorkersSplitOverTheNearestTreesAndASoldierWalks) {
  SEntity* tree = t.Spawn(TT_TREE, 30, 30, 0);
  SEntity* near = t.Spawn(TT_TREE, 32, 30, 0);
  SEntity* mine = t.Spawn(TT_GOLDMINE, 31, 30, 0);
  SEntity* far = t.Spawn(TT_TREE, 36, 30, 0);
  std::vector<SEntity*> workers;
  for (SHORT i = 0; i < 4; ++i) workers.push_back(t.Spawn(TT_WORKER, static_cast<SHORT>(10 + i), 10));
  SEntity* soldier = t.Spawn(TT_SOLDIER, 9, 10);
  f.harvesters.insert(workers.begin(), workers.end());
  f.resourceKind = {{tree, 1}, {near, 1}, {far, 1}, {mine, 2}};
  // Room for two loads on the first tree, one on the next, plenty on the
  // last; the gold mine is another kind.
  f.capacity = {{tree, 20.0f}, {near, 10.0f}, {mine, 99.0f}, {far, 50.0f}};
  f.around = {tree, mine, near, far};
  // The soldier stands between the workers on purpose of the index checks: taking it out must not
  // change the order in which the workers are dealt out.
  c->IssueHarvest(CCommandTestWorld::Ids({workers[0], soldier, workers[1], workers[2], workers[3]}), 1, 0, 0,
                  CCommandTestWorld::On(tree));
  const std::vector<CmdBase*> harvests = x.Living(eCmdHarvest);
  ASSERT_EQ(harvests.size(), 4u);
  const SEntity* expected[] = {tree, tree, near, far};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(harvests[i]->m_Entities.GetCount(), 1);
    EXPECT_EQ(harvests[i]->m_Entities[0].dwUnique, workers[i]->Id.uqId);
    EXPECT_EQ(harvests[i]->m_Target.GetEntity(), expected[i]);
    // One worker each: parameter 2.
    EXPECT_EQ(harvests[i]->m_cParam, 2);
  }
  const std::vector<CmdBase*> walks = x.Living(eCmdFormation);
  ASSERT_EQ(walks.size(), 1u);
  ASSERT_EQ(walks[0]->m_Entities.GetCount(), 1);
  EXPECT_EQ(walks[0]->m_Entities[0].dwUnique, soldier->Id.uqId);
  EXPECT_EQ(walks[0]->m_Target.GetEntity(), tree);
  // A single search of radius 6 supplies targets for the four workers.
  EXPECT_EQ(f.searches, std::vector<int>{6});
}

// Guards against an endless search: with no room anywhere, the spreading still has to finish and
// give each worker an order.
TEST_F(IssueCommands, HarvestSpreadingEndsWhenNoResourceHasRoom) {
  SEntity* tree = t.Spawn(TT_TREE, 30, 30, 0);
  SEntity* a = t.Spawn(TT_WORKER, 10, 10);
  SEntity* b = t.Spawn(TT_WORKER, 11, 10);
  f.harvesters = {a, b};
  // The tree gets no entry in f.capacity, which the fake reports as no room.
  f.resourceKind = {{tree, 1}};
  f.around = {tree};
  // Every search finds only a tree without room: the search starts again
  // once per worker (radius 3) and each worker still gets its order.
  c->IssueHarvest(CCommandTestWorld::Ids({a, b}), 1, 1, 0, CCommandTestWorld::On(tree));
  ASSERT_EQ(x.Living(eCmdHarvest).size(), 2u);
  // A parameter of 1 is kept, where the order with 0 in the test above became 2.
  EXPECT_EQ(x.Living(eCmdHarvest)[1]->m_cParam, 1);
  // The first search has radius 6; then each of the two workers causes one more with radius 3,
  // which gives three in all.
  EXPECT_EQ(f.searches, (std::vector<int>{6, 3, 3}));
}

// Admission is decided when the order is issued, from f.mayEnter and without a frame: units that
// may not enter are left out, and an order left empty is not built but reported.
TEST_F(IssueCommands, GarrisonAdmissionAndReports) {
  SEntity* tower = t.Spawn(TT_TOWER, 30, 30);
  SEntity* a = t.Spawn(TT_SOLDIER, 10, 10);
  SEntity* b = t.Spawn(TT_SOLDIER, 11, 10);
  f.occupants[tower] = {};
  const Complexid host = CCommandTestWorld::On(tower);
  struct SCase {
    const char* name;
    std::set<SEntity*> mayEnter;
    DWORD flags;
    // 0 stands for no command at all, not for a command without entities.
    int entities;
    size_t posted;
  } cases[] = {
      {"both may enter", {a, b}, 0, 2, 0},
      {"one may enter", {b}, 0, 1, 0},
      {"none may enter: the player hears it", {}, 0, 0, 1},
      {"bit 10 skips the admission", {}, kCmdFlagGarrison, 2, 0},
  };
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.name);
    f.mayEnter = k.mayEnter;
    c->IssueGarrison(CCommandTestWorld::Ids({a, b}), 1, 0, k.flags, host);
    const std::vector<CmdBase*> made = x.Living(eCmdGarrison);
    ASSERT_EQ(made.size(), k.entities > 0 ? 1u : 0u);
    if (!made.empty()) {
      EXPECT_EQ(made[0]->m_Entities.GetCount(), k.entities);
    }
    const auto posted = x.posted.Take();
    ASSERT_EQ(posted.size(), k.posted);
    if (k.posted != 0) {
      EXPECT_EQ(posted[0].kind, kMsgCannotGarrison);
      EXPECT_EQ(posted[0].value1, 1);
    }
    for (CmdBase* command : made) delete command;
  }
}

// Several buildings ordered onto one unit would all call for it, so a single building is chosen to
// carry the order.
TEST_F(IssueCommands, AGarrisonOfBuildingsSendsTheLeastOccupiedAlone) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 30, 30);
  SEntity* full = t.Spawn(TT_TOWER, 10, 10);
  SEntity* light = t.Spawn(TT_TOWER, 14, 10);
  SEntity* over = t.Spawn(TT_TOWER, 18, 10);
  f.immobile = {full, light, over};
  // The lowest figure wins: 2 against 5 and 999. The winner is passed last, so choosing simply the
  // first building would fail.
  f.room = {{full, 5}, {light, 2}, {over, 999}};
  c->IssueGarrison(CCommandTestWorld::Ids({over, full, light}), 1, 0, 0, CCommandTestWorld::On(unit));
  ASSERT_EQ(x.Living(eCmdGarrison).size(), 1u);
  const CmdBase* order = x.Living(eCmdGarrison)[0];
  ASSERT_EQ(order->m_Entities.GetCount(), 1);
  EXPECT_EQ(order->m_Entities[0].dwUnique, light->Id.uqId);
}

TEST_F(IssueCommands, APickupQueuesAMoveThenThePickup) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  SEntity* item = t.Spawn(TT_TREE, 12, 10, 0);
  c->IssuePickupItem(CCommandTestWorld::Ids({unit}), 1, CCommandTestWorld::On(item), 4, kCmdFlagAttackMove);
  ASSERT_EQ(t.Living(), 2u);
  const std::vector<CmdBase*> moves = x.Living(eCmdMove);
  const std::vector<CmdBase*> pickups = x.Living(eCmdPickupItem);
  ASSERT_EQ(moves.size(), 1u);
  ASSERT_EQ(pickups.size(), 1u);
  // The serials follow the order of creation, so the move has to be made before the pickup.
  EXPECT_LT(moves[0]->m_dwSerial, pickups[0]->m_dwSerial);
  EXPECT_EQ(static_cast<CmdMove*>(moves[0])->m_dwMoveFlags, 2u);
  EXPECT_EQ(static_cast<CmdMove*>(moves[0])->m_fMaxRange, 0.0f);
  EXPECT_EQ(moves[0]->m_dwFlags, kCmdFlagAttackMove);
  // Only the pickup gets kCmdFlagNext, which lets it wait behind the move instead of replacing it.
  EXPECT_EQ(pickups[0]->m_dwFlags, kCmdFlagAttackMove | kCmdFlagNext);
  EXPECT_EQ(pickups[0]->m_Target.GetEntity(), item);
  // In the next frame the move runs first and the pickup waits behind it.
  t.Frame();
  const std::vector<CmdBase*> queue = t.Queue(unit);
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0]->GetType(), eCmdMove);
  EXPECT_EQ(queue[1]->GetType(), eCmdPickupItem);
}

// A player's order touches only that player's units, while orders of the server and of triggers
// reach the units of others too. This is checked for building, moving and direct assignment.
TEST_F(IssueCommands, OrdersDropTheEntitiesOfOtherPlayers) {
  SEntity* own = t.Spawn(TT_WORKER, 10, 10);
  SEntity* other = t.Spawn(TT_WORKER, 11, 10, 2);
  SEntity* fresh = t.Spawn(TT_WORKER, 12, 10);
  SEntity* site = t.Spawn(TT_BUILDING, 20, 20);
  // Both of these already build the site, so a repeated order restarts them; the third worker has
  // no site yet.
  f.buildTarget = {{own, site}, {other, site}};
  f.builders = {own, other, fresh};
  struct SCase {
    const char* name;
    DWORD flags;
    // State of player 2's worker afterwards: still 5 if the order left it alone, 0 if it was
    // restarted.
    BYTE otherState;
  } cases[] = {{"a player", 0, 5}, {"the server", kCmdFlagGSCommand, 0}, {"a trigger", kCmdFlagScenarioTrigger, 0}};
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.name);
    // Workers already building the site restart instead of taking the
    // order: only those the order may touch.
    g_pACommand->GetQueue(own)->SetActionState(5);
    g_pACommand->GetQueue(other)->SetActionState(5);
    c->IssueBuild(CCommandTestWorld::Ids({other, own, fresh}), 1, 0, k.flags, CCommandTestWorld::On(site), TT_BUILDING,
                  0);
    EXPECT_EQ(g_pACommand->GetQueue(own)->m_ucActionState, 0);
    EXPECT_EQ(g_pACommand->GetQueue(other)->m_ucActionState, k.otherState);
    const std::vector<CmdBase*> made = x.Living(eCmdBuild);
    // In each row the command holds just the fresh worker. The foreign one is missing from it even
    // where the order may touch it, because it restarted.
    ASSERT_EQ(made.size(), 1u);
    ASSERT_EQ(made[0]->m_Entities.GetCount(), 1);
    EXPECT_EQ(made[0]->m_Entities[0].dwUnique, fresh->Id.uqId);
    delete made[0];
  }
  // Another player's units alone make nothing.
  c->IssueMove(CCommandTestWorld::Ids({other}), 1, t.At(30, 30), 0, 0, 0, 0.0f, 0.0f);
  EXPECT_EQ(t.Living(), 0u);
  // A direct assignment takes only an own worker.
  c->IssueBuildAt(CCommandTestWorld::Ids({other}), 1, 0, 0, CCommandTestWorld::On(site), TT_BUILDING, t.At(40, 40),
                  TT_BUILDING);
  EXPECT_TRUE(f.joined.empty());
  EXPECT_EQ(t.Living(), 0u);
  // The foreign worker comes first in the list and has to be passed over for the own one.
  c->IssueBuildAt(CCommandTestWorld::Ids({other, own}), 1, 0, 0, CCommandTestWorld::On(site), TT_BUILDING, t.At(40, 40),
                  TT_BUILDING);
  ASSERT_EQ(f.joined.size(), 1u);
  EXPECT_EQ(f.joined[0].first, own);
  EXPECT_EQ(f.GetLastPlacedSite().Resolve(), site);
  // The joined first site: the two orders for the second site follow.
  EXPECT_EQ(x.Living(eCmdBuild).size(), 2u);
}

// One worker gets the whole chain: build at the first site, an order towards the second, and build
// there. The unit that is no builder is skipped although it is listed first.
TEST_F(IssueCommands, BuildAtQueuesTheChainedOrders) {
  SEntity* worker = t.Spawn(TT_WORKER, 10, 10);
  SEntity* cannot = t.Spawn(TT_WORKER, 11, 10);
  f.builders = {worker};
  const Complexid first = t.At(30, 30);
  const Complexid second = t.At(40, 40);
  c->IssueBuildAt(CCommandTestWorld::Ids({cannot, worker}), 1, 6, kCmdFlagAttackMove, first, TT_BUILDING, second,
                  TT_TOWER);
  const std::vector<CmdBase*> made = x.Living(eCmdBuild);
  ASSERT_EQ(made.size(), 3u);
  // The middle order carries parameter 3 and type 0 instead of the caller's 6 and a building type,
  // and already aims at the second site. The two build orders have the chain flag, and the orders
  // after the first have kCmdFlagNext to line up behind it. AttackMove is handed to all three.
  struct SExpect {
    BYTE param;
    DWORD flags;
    WORD type;
    bool onFirst;
  } expect[] = {{6, kCmdFlagAttackMove | kCmdFlagBuildChain, TT_BUILDING, true},
                {3, kCmdFlagAttackMove | kCmdFlagNext, 0, false},
                {6, kCmdFlagAttackMove | kCmdFlagNext | kCmdFlagBuildChain, TT_TOWER, false}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const CmdBuild* build = static_cast<const CmdBuild*>(made[i]);
    ASSERT_EQ(build->m_Entities.GetCount(), 1);
    EXPECT_EQ(build->m_Entities[0].dwUnique, worker->Id.uqId);
    EXPECT_EQ(build->m_cParam, expect[i].param);
    EXPECT_EQ(build->m_dwFlags, expect[i].flags);
    EXPECT_EQ(build->m_wEntityType, expect[i].type);
    EXPECT_TRUE(build->m_Target.Equals(expect[i].onFirst ? first : second));
  }
}

// Issues several kinds of order for the same pair of units and checks the arguments that each kind
// stores in its own way.
TEST_F(IssueCommands, TypeSpecificArguments) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  SEntity* barracks = t.Spawn(TT_BUILDING, 20, 20);
  f.producers = {barracks};
  const CEntityRefArray both = CCommandTestWorld::Ids({unit, barracks});
  c->IssueProduce(both, 1, 0, 0, &t.w.World().Type(TT_SOLDIER));
  c->IssueSelfKill(both, 1, BYTE{1}, BYTE{0});
  c->IssueSelfKill(both, 1, BYTE{1}, BYTE{1});
  c->IssueSelfKill(both, 1, BYTE{0}, BYTE{0});
  c->IssueSetWeaponTargetingMode(both, 1, 0, 0, 3, 2);
  c->IssueAutoCast(both, 1, 1, 0, 44, 1);
  c->IssueAutoRepair(both, 1, 0, 0, 1);
  c->IssuePassiveMove(both, 1, 0, 0);
  c->IssueSetAggression(both, 1, 2, 0);
  const std::vector<CmdBase*> produce = x.Living(eCmdProduce);
  ASSERT_EQ(produce.size(), 1u);
  // Of the two units only the barracks is a producer, so the soldier is dropped.
  EXPECT_EQ(produce[0]->m_Entities.GetCount(), 1);
  EXPECT_EQ(static_cast<CmdProduce*>(produce[0])->m_dwTypeUniqueId, TestTypeUniqueId(TT_SOLDIER));
  const std::vector<CmdBase*> kills = x.Living(eCmdSelfKill);
  ASSERT_EQ(kills.size(), 3u);
  // The two bytes of each call fold into one parameter: 1 and 0 give 1, 1 and 1 give 2, 0 and 0
  // give 0.
  EXPECT_EQ(kills[0]->m_cParam, 1);
  EXPECT_EQ(kills[1]->m_cParam, 2);
  EXPECT_EQ(kills[2]->m_cParam, 0);
  const auto* mode = static_cast<CmdSetWeaponTargetingMode*>(x.Living(eCmdSetWeaponTargetingMode)[0]);
  EXPECT_EQ(mode->m_cMode, 3);
  EXPECT_EQ(mode->m_cWeaponId, 2);
  EXPECT_EQ(mode->m_cModeParam, 0);
  EXPECT_TRUE(x.Living(eCmdSetAutoCast)[0]->HasFlag(kCmdFlagPrev));
  EXPECT_TRUE(x.Living(eCmdSetAutoRepair)[0]->HasFlag(kCmdFlagPrev));
  // A passive move carries no destination.
  EXPECT_FALSE(x.Living(eCmdPassiveMove)[0]->m_Target.IsValid());
  EXPECT_EQ(x.Living(eCdmSetAggression)[0]->m_cParam, 2);
}

// While a chess game is active and started, these player orders make no command.
TEST_F(IssueCommands, ChessGameTurnsMovesAside) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  g_AXChess.m_bActive = 1;
  g_AXChess.m_bStarted = 1;
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit});
  c->IssueStop(ids, 1, 0, 0);
  c->IssuePatrol(ids, 1, 0, 0, t.At(30, 30));
  c->IssueHoldPosition(ids, 1, 0, 0);
  c->IssueFormation(ids, 1, 0, 0, t.At(30, 30));
  c->IssueAttack(ids, 1, 0, 0, t.At(30, 30), 0);
  EXPECT_EQ(t.Living(), 0u);
  // The server's own formation and attack still go.
  c->IssueFormation(ids, 1, 0, kCmdFlagGSCommand, t.At(30, 30));
  c->IssueAttack(ids, 1, 0, kCmdFlagGSCommand, t.At(30, 30), 0);
  EXPECT_EQ(t.Living(), 2u);
  // g_AXChess is global and outlives the fixture, so it has to be reset for later tests. The
  // checks above are EXPECT and not ASSERT, so a failure there does not return before this point.
  g_AXChess.m_bActive = 0;
  g_AXChess.m_bStarted = 0;
}

}  // namespace
