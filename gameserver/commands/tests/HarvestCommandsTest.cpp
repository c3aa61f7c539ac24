// The harvest, garrison, ungarrison and rally commands.
#include <gtest/gtest.h>

#include "gameserver/commands/CmdHarvest.h"
#include "gameserver/commands/tests/CommandFamilyFakes.h"

namespace {

// Drives harvest, garrison, ungarrison and rally orders through a command container over a fake
// world, then checks which controller calls were recorded and which follow-up commands are left
// alive. A test fills the sets and maps of f with what the fake controllers shall answer, queues
// or issues an order, and steps a frame with t.Frame() so that it executes. The results are read
// from f, from x.Living() by command type, from the unit's queue and from the posted messages. The
// table tests keep one world for their rows, so a row resets the answers it depends on and removes
// what it left behind.
class HarvestCommands : public ::testing::Test {
 protected:
  // Must stay the first member: t, f and c are initialised from it in declaration order.
  CFamilyTestWorld x;
  CCommandTestWorld& t = x.t;
  CFamilyFakeServices& f = x.f;
  CommandContainer* c = t.Container();
};

// An order either starts a harvest, becomes a walk because the unit is no harvester, or ends with
// neither when there is no resource to go to.
TEST_F(HarvestCommands, HarvestStartsWalksOrEnds) {
  SEntity* worker = t.Spawn(TT_WORKER, 10, 10);
  SEntity* tree = t.Spawn(TT_TREE, 20, 10, 0);
  SEntity* mine = t.Spawn(TT_GOLDMINE, 24, 10, 0);
  f.resourceKind = {{tree, 1}, {mine, 2}};
  f.gatherable = {tree, mine};
  const CEntityRefArray ids = CCommandTestWorld::Ids({worker});
  struct SCase {
    const char* name;
    bool harvester;
    SEntity* target;
    SEntity* remembered;
    BYTE param;
    DWORD flags;
    SEntity* harvested;
    // Follows the parameter: 0, 1 and 2 give modes 1, 3 and 5 in the rows below.
    BYTE mode;
    // 2 for a plain order, 0 with AttackMove. A row that walks expects the same number as the move
    // flags of its walk; the first row has neither, so its value is not compared.
    BYTE queue;
    bool walks;
  } cases[] = {
      {"no target, nothing remembered", true, nullptr, nullptr, 0, 0, nullptr, 0, 0, false},
      {"the remembered resource", true, nullptr, mine, 0, 0, mine, 1, 2, false},
      {"parameter 1", true, tree, nullptr, 1, 0, tree, 3, 2, false},
      {"parameter 2 with AttackMove", true, tree, mine, 2, kCmdFlagAttackMove, tree, 5, 0, false},
      {"a unit that cannot harvest walks", false, tree, nullptr, 0, 0, nullptr, 0, 2, true},
      {"walks with AttackMove", false, tree, nullptr, 0, kCmdFlagAttackMove, nullptr, 0, 0, true},
  };
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.name);
    f.harvesters.clear();
    if (k.harvester) f.harvesters.insert(worker);
    f.remembered.clear();
    if (k.remembered != nullptr) f.remembered[worker] = k.remembered;
    f.harvests.clear();
    // A row without a target points at bare ground, so the harvest can come only from the
    // remembered resource.
    const Complexid target = k.target != nullptr ? CCommandTestWorld::On(k.target) : t.At(40, 40);
    c->Queue(new CmdHarvest(t.Control(), &ids, 1, 0, &target, k.param, k.flags));
    t.Frame();
    if (k.harvested == nullptr) {
      EXPECT_TRUE(f.harvests.empty());
    } else {
      ASSERT_EQ(f.harvests.size(), 1u);
      EXPECT_EQ(f.harvests[0].resource, k.harvested);
      EXPECT_EQ(f.harvests[0].kind, f.resourceKind[k.harvested]);
      EXPECT_EQ(f.harvests[0].mode, k.mode);
      EXPECT_EQ(f.harvests[0].queue, k.queue);
    }
    const std::vector<CmdBase*> walks = x.Living(eCmdMove);
    ASSERT_EQ(walks.size(), k.walks ? 1u : 0u);
    if (k.walks) {
      const CmdMove* walk = static_cast<const CmdMove*>(walks[0]);
      EXPECT_EQ(walk->m_cParam, kHarvestWalkParam);
      // AttackMove is not handed on as a command flag; it shows in the move flags checked next.
      EXPECT_EQ(walk->m_dwFlags, kCmdFlagPrev);
      EXPECT_EQ(walk->m_dwMoveFlags, k.queue);
      EXPECT_EQ(walk->m_Target.GetEntity(), k.target);
      EXPECT_EQ(walk->m_Entities.GetCount(), 1);
      // The next row counts living walks too and must find just its own.
      delete walks[0];
    }
    g_pACommand->ClearCommands(worker);
  }
}

// Entry needs a host that is the player's own, allied or of slot 12, and then the host's consent.
// The later rows withhold the consent and vary who gave the order, the garrison class and bit 10,
// which decide between a report, silence and a walk.
TEST_F(HarvestCommands, GarrisonIntoAHost) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  SEntity* tower = t.Spawn(TT_TOWER, 20, 10, 2);
  f.occupants[tower] = {};
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit});
  const Complexid host = CCommandTestWorld::On(tower);
  struct SCase {
    const char* name;
    BYTE hostOwner;
    bool allied;
    bool inside;
    bool accepts;
    BYTE garrisonClass;
    DWORD flags;
    size_t entries;
    // 4 for a plain order, 2 with AttackMove; compared only where an entry is expected.
    BYTE queue;
    // An accepted order remains in the unit's queue after the frame, while a refused one is gone
    // from it.
    bool stays;
    size_t reports;
    size_t walks;
  } cases[] = {
      {"a hostile host", 2, false, false, true, 0, 0, 0, 0, false, 0, 0},
      {"an allied host", 2, true, false, true, 0, 0, 1, 4, true, 0, 0},
      {"a host of slot 12", 12, false, false, true, 0, kCmdFlagAttackMove, 1, 2, true, 0, 0},
      {"the own host", 1, false, false, true, 0, 0, 1, 4, true, 0, 0},
      {"already inside a host: refused by the base check", 1, false, true, true, 0, 0, 0, 0, false, 0, 0},
      {"refused: the player hears it", 1, false, false, false, 0, 0, 0, 0, false, 1, 0},
      {"refused, the server's order: silent", 1, false, false, false, 0, kCmdFlagGSCommand, 0, 0, false, 0, 0},
      {"refused, class 1 without bit 10", 1, false, false, false, 1, 0, 0, 0, false, 1, 0},
      {"refused, class 1 with bit 10: walks there", 1, false, false, false, 1, kCmdFlagGarrison, 0, 0, false, 0, 1},
  };
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.name);
    tower->Owner = k.hostOwner;
    f.allies.clear();
    // The pair is ordered: the ordering player first, the host's owner second.
    if (k.allied) f.allies.insert({1, k.hostOwner});
    f.garrisoned.clear();
    if (k.inside) f.garrisoned.insert(unit);
    f.accepts.clear();
    if (k.accepts) f.accepts.insert(unit);
    f.garrisonClass[unit] = k.garrisonClass;
    f.entries.clear();
    // Built before it is queued, because the row with the unit already inside calls the step
    // directly.
    CmdGarrison* order = new CmdGarrison(t.Control(), &ids, 1, 0, &host, 0, k.flags);
    // A unit inside a host takes only attacks: the step refuses it before
    // it could answer that the unit is in already.
    if (k.inside) {
      EXPECT_FALSE(order->ExecuteOnEntity(unit));
      EXPECT_TRUE(f.entries.empty());
      delete order;
      // The order was deleted by hand and must not reach the queue. This also skips the checks of
      // queue, reports and walks for the row.
      continue;
    }
    c->Queue(order);
    t.Frame();
    ASSERT_EQ(f.entries.size(), k.entries);
    if (k.entries != 0) {
      EXPECT_EQ(f.entries[0].host, tower);
      EXPECT_EQ(f.entries[0].queue, k.queue);
    }
    EXPECT_EQ(t.Queue(unit).size(), k.stays ? 1u : 0u);
    // Taken in each row, also where none is expected, so that a report is not counted again in the
    // next one.
    const auto posted = x.posted.Take();
    ASSERT_EQ(posted.size(), k.reports);
    if (k.reports != 0) {
      EXPECT_EQ(posted[0].kind, kMsgCannotGarrison);
      EXPECT_TRUE(posted[0].first.SameEntity(unit->Id));
      EXPECT_EQ(posted[0].value1, 1);
    }
    const std::vector<CmdBase*> walks = x.Living(eCmdMove);
    ASSERT_EQ(walks.size(), k.walks);
    if (k.walks != 0) {
      EXPECT_EQ(walks[0]->m_cParam, kGarrisonWalkParam);
      EXPECT_EQ(walks[0]->m_dwFlags, kGarrisonWalkFlags);
      // The walk leads to the spot where the tower stands, not to the tower as an entity.
      EXPECT_EQ(walks[0]->m_Target.kind, Complexid::KIND_MAPPOS);
      EXPECT_TRUE(walks[0]->m_Target.mpPos.Equals(tower->mpPos));
      delete walks[0];
    }
    g_pACommand->ClearCommands(unit);
  }
}

// The tower cannot walk to the unit, so the roles of the order are swapped and the swapped order
// needs a frame of its own.
TEST_F(HarvestCommands, AStationaryHostOrderedOntoAUnitTakesItIn) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  SEntity* tower = t.Spawn(TT_TOWER, 20, 10);
  f.immobile = {tower};
  f.occupants[tower] = {};
  // Both permissions name the unit, although the order is given to the tower.
  f.mayEnter = {unit};
  f.accepts = {unit};
  c->IssueGarrison(CCommandTestWorld::Ids({tower}), 1, 0, 0, CCommandTestWorld::On(unit));
  t.Frame();
  // The order is turned round: the unit is sent into the tower.
  EXPECT_TRUE(f.entries.empty());
  const std::vector<CmdBase*> turned = x.Living(eCmdGarrison);
  ASSERT_EQ(turned.size(), 1u);
  EXPECT_EQ(turned[0]->m_Target.GetEntity(), tower);
  ASSERT_EQ(turned[0]->m_Entities.GetCount(), 1);
  EXPECT_EQ(turned[0]->m_Entities[0].dwUnique, unit->Id.uqId);
  // The first frame only made the swapped order; the entry is recorded when that one runs.
  t.Frame();
  ASSERT_EQ(f.entries.size(), 1u);
  EXPECT_EQ(f.entries[0].entity, unit);
  EXPECT_EQ(f.entries[0].host, tower);
}

// The target has no entry in f.occupants, not even an empty one as the towers have, so it is no
// host and the order needs another outcome.
TEST_F(HarvestCommands, AGarrisonOntoAnEntityWithoutRoom) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  SEntity* other = t.Spawn(TT_SOLDIER, 14, 10);
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit});
  const Complexid target = CCommandTestWorld::On(other);
  struct SCase {
    const char* name;
    bool takesIn;
    DWORD flags;
    size_t takenIn;
    size_t formations;
    size_t reports;
  } cases[] = {{"the unit takes it in", true, 0, 1, 0, 0},
               {"bit 10: walks to it in formation", false, kCmdFlagGarrison, 0, 1, 0},
               {"the server's order: in formation", false, kCmdFlagGSCommand, 0, 1, 0},
               {"otherwise the player hears it", false, 0, 0, 0, 1}};
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.name);
    f.takesIn.clear();
    if (k.takesIn) f.takesIn.insert(unit);
    f.takenIn.clear();
    c->Queue(new CmdGarrison(t.Control(), &ids, 1, 0, &target, 0, k.flags));
    t.Frame();
    EXPECT_EQ(f.takenIn.size(), k.takenIn);
    const std::vector<CmdBase*> formations = x.Living(eCmdFormation);
    ASSERT_EQ(formations.size(), k.formations);
    if (k.formations != 0) {
      EXPECT_EQ(formations[0]->m_Target.GetEntity(), other);
      delete formations[0];
    }
    EXPECT_EQ(x.posted.Take().size(), k.reports);
    g_pACommand->ClearCommands(unit);
  }
}

TEST_F(HarvestCommands, UngarrisonAndRally) {
  SEntity* tower = t.Spawn(TT_TOWER, 20, 10);
  SEntity* inside = t.Spawn(TT_SOLDIER, 20, 10);
  SEntity* barracks = t.Spawn(TT_BUILDING, 30, 10);
  f.occupants[tower] = {inside};
  f.garrisoned = {inside};
  // The same order works from both ends: given to the host it releases the occupants, given to an
  // occupant it makes that one leave.
  c->IssueUnGarrison(CCommandTestWorld::Ids({tower}), 1, 0, 0, t.At(40, 40));
  c->IssueUnGarrison(CCommandTestWorld::Ids({inside}), 1, 0, 0, t.At(40, 40));
  t.Frame();
  EXPECT_EQ(f.released[tower], 1);
  EXPECT_EQ(f.left[inside], 1);
  // What the controllers answer decides: the tower's release runs on.
  EXPECT_EQ(t.Queue(tower).size(), 1u);
  EXPECT_TRUE(t.Queue(inside).empty());
  // The release still running would otherwise break the closing check that no command is alive.
  g_pACommand->ClearCommands(tower);
  // A building under construction takes a rally point too.
  f.unfinished = {barracks};
  c->IssueSetRally(CCommandTestWorld::Ids({barracks}), 1, 0, 0, t.At(40, 40));
  c->IssueSetRally(CCommandTestWorld::Ids({barracks}), 1, 0, kCmdFlagNext, t.At(44, 40));
  t.Frame();
  // Both orders run in one frame and in the order of issue; the second value is true for the one
  // issued with kCmdFlagNext.
  EXPECT_EQ(f.rally, (std::vector<std::pair<SEntity*, bool>>{{barracks, false}, {barracks, true}}));
  EXPECT_EQ(t.Living(), 0u);
}

}  // namespace
