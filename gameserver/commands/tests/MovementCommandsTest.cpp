// The movement, formation and pause commands: what each asks of the Move
// controller and the other controllers, and how each leaves the queue.
#include <gtest/gtest.h>

#include "gameserver/commands/tests/CommandTestSupport.h"

namespace {

class MovementCommands : public ::testing::Test {
 protected:
  // Googletest builds a fresh fixture for each test, so queues, counters and recorded moves start
  // out empty and no test depends on the order in which they run.
  CCommandTestWorld t;
};

// Parameter 0 selects move kind 22, while 5, 22 and 255 go through unchanged as the kind. Bit 1 is
// added to the caller's flags: 0 becomes 1, 0x40 becomes 0x41, and 1 stays 1.
TEST_F(MovementCommands, MoveKindFlagsAndRanges) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit});
  const Complexid to = t.At(30, 30);
  struct SCase {
    BYTE param;
    DWORD moveFlags;
    BYTE kind;
    DWORD flags;
  } cases[] = {{0, 0, 22, 1}, {5, 0, 5, 1}, {22, 0x40, 22, 0x41}, {255, 1, 255, 1}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(int(c.param));
    // The recorded moves are dropped before each case, so the size check below counts the move of
    // this case alone.
    t.fake.moves.clear();
    t.Container()->Queue(new CmdMove(t.Control(), &ids, 1, 0, &to, c.param, 0, c.moveFlags, 0.25f, 4.0f));
    t.Frame();
    ASSERT_EQ(t.fake.moves.size(), 1u);
    EXPECT_EQ(t.fake.moves[0].kind, c.kind);
    EXPECT_EQ(t.fake.moves[0].flags, c.flags);
    EXPECT_EQ(t.fake.moves[0].minRange, 0.25f);
    EXPECT_EQ(t.fake.moves[0].maxRange, 4.0f);
    EXPECT_TRUE(t.fake.moves[0].target.Equals(to));
  }
  // The controller's answer decides whether the move stays at the head.
  t.fake.moveAnswer = false;
  // The last accepted move is still queued at this point. It has to go first, or the empty queue
  // and the living count of zero below would say nothing about the refused move.
  g_pACommand->ClearCommands(unit);
  t.Container()->Queue(new CmdMove(t.Control(), &ids, 1, 0, &to, 0, 0, 0, 0.0f, 0.0f));
  t.Frame();
  EXPECT_TRUE(t.Queue(unit).empty());
  EXPECT_EQ(t.Living(), 0u);
}

TEST_F(MovementCommands, PrepareStopsWhatTheEntityAndItsOccupantsDo) {
  SEntity* tower = t.Spawn(TT_TOWER, 10, 10);
  SEntity* inside = t.Spawn(TT_ARCHER, 10, 10);
  // Preparing an entity looks up its occupants as well, so the archer is registered inside the
  // tower and both are anchored before the stop is queued.
  t.fake.occupants[tower] = {inside};
  t.fake.anchored = {tower, inside};
  const CEntityRefArray ids = CCommandTestWorld::Ids({tower});
  // A stop reaches the occupants; a move does not stop the move it starts.
  t.Container()->Queue(new CmdStop(t.Control(), &ids, 1, 0, nullptr, 0, 0));
  t.Frame();
  EXPECT_EQ(t.fake.movesStopped[tower], 1);
  EXPECT_EQ(t.fake.movesStopped[inside], 1);
  // Checked as a lower bound, unlike the move stops, because the test does not fix how many of the
  // steps clear the occupant's target.
  EXPECT_GE(t.fake.attackCleared[inside], 1);
  EXPECT_EQ(t.fake.stops[tower], 1);
  EXPECT_EQ(t.fake.triggerStops[tower], 1);
  EXPECT_TRUE(t.fake.anchored.empty());
  const Complexid to = t.At(30, 30);
  // The stop emptied the anchored set, so the tower is anchored again to see whether the second
  // order leaves it there.
  t.fake.anchored = {tower};
  t.Container()->Queue(new CmdMove(t.Control(), &ids, 1, 0, &to, 0, kCmdFlagAICommand, 0, 0.0f, 0.0f));
  t.Frame();
  // The count is still the 1 left by the stop above; a second stop here would mean that the move
  // had cancelled itself while preparing.
  EXPECT_EQ(t.fake.movesStopped[tower], 1);
  // A computer player's order keeps the anchor.
  EXPECT_EQ(t.fake.anchored.count(tower), 1u);
}

TEST_F(MovementCommands, APatrolOfEightArrivesWithinTwoAndComesBack) {
  std::vector<SEntity*> units;
  CEntityRefArray ids;
  for (SHORT i = 0; i < 8; ++i) {
    units.push_back(t.Spawn(TT_SOLDIER, static_cast<SHORT>(10 + i), 10));
    ids.Add(NEntityRefs::ToRef(units.back()->Id));
  }
  const Complexid to = t.At(40, 40);
  CmdPatrol* patrol = new CmdPatrol(t.Control(), &ids, 1, 0, &to, 0, 0);
  // The command was constructed with flags 0, so the attack-move flag comes from the patrol itself
  // and not from the caller.
  EXPECT_TRUE(patrol->HasFlag(kCmdFlagAttackMove));
  t.Container()->Queue(patrol);
  t.Frame();
  ASSERT_EQ(t.fake.moves.size(), 8u);
  // The patrols back home run in the next frame and queue up behind.
  t.Frame();
  // The count stays at eight although the return patrols have run by now: queued behind the first
  // patrol, they must not start a move of their own yet.
  ASSERT_EQ(t.fake.moves.size(), 8u);
  for (const CFakeCommandServices::SMove& m : t.fake.moves) {
    EXPECT_EQ(m.kind, kMoveKindPatrol);
    EXPECT_EQ(m.flags, 1u);
    EXPECT_EQ(m.minRange, 0.0f);
    EXPECT_EQ(m.maxRange, 2.0f);
    EXPECT_TRUE(m.target.Equals(to));
  }
  // Behind the patrol each unit holds its own patrol back home.
  for (SEntity* unit : units) {
    const std::vector<CmdBase*> queue = t.Queue(unit);
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0], patrol);
    EXPECT_EQ(queue[1]->GetType(), eCmdPatrol);
    EXPECT_TRUE(queue[1]->HasFlag(kCmdFlagNext));
    // The outward patrol is one command shared by all eight units, but each return patrol holds a
    // single unit, since every unit has its own place to go back to.
    EXPECT_EQ(queue[1]->m_Entities.GetCount(), 1);
    EXPECT_TRUE(queue[1]->m_Target.mpPos.Equals(unit->mpPos));
  }
  // One shared outward patrol and eight return patrols make nine commands.
  EXPECT_EQ(t.Living(), 9u);
}

TEST_F(MovementCommands, FormationsThatHaveNothingToPlaceAreGoneAtOnce) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  SEntity* other = t.Spawn(TT_SOLDIER, 12, 10);
  struct SCase {
    const char* name;
    CEntityRefArray ids;
    Complexid target;
  } cases[] = {
      {"one unit onto itself", CCommandTestWorld::Ids({unit}), CCommandTestWorld::On(unit)},
      {"outside the playable area", CCommandTestWorld::Ids({unit, other}), t.At(CTestMapSide::kPlayableLow - 1, 30)},
      {"no target", CCommandTestWorld::Ids({unit, other}), Complexid()},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    t.Container()->Queue(new CmdFormation(t.Control(), &c.ids, 1, 0, &c.target, 0, kCmdFlagGSCommand, 0.0f));
    t.Frame();
    // The builder was not even asked, so these cases are turned down before that point. In the
    // refused build further down the counter does rise to 1, because there the attempt itself is
    // made.
    EXPECT_EQ(t.fake.formationsBuilt, 0);
    EXPECT_TRUE(t.Queue(unit).empty());
    EXPECT_EQ(t.Living(), 0u);
  }
  // A formation that could not be built sends nobody.
  t.fake.buildFormations = false;
  const CEntityRefArray both = CCommandTestWorld::Ids({unit, other});
  const Complexid to = t.At(30, 30);
  t.Container()->Queue(new CmdFormation(t.Control(), &both, 1, 0, &to, 0, 0, 0.0f));
  t.Frame();
  EXPECT_EQ(t.fake.formationsBuilt, 1);
  EXPECT_TRUE(t.Queue(unit).empty());
  EXPECT_EQ(t.Living(), 0u);
}

TEST_F(MovementCommands, AFormationPlacesTheGroupAndReleasesItWithTheCommand) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  SEntity* gun = t.Spawn(TT_SOLDIER, 12, 10);
  t.fake.immobile = {gun};
  t.fake.attacking = {unit, gun};
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit, gun});
  const Complexid to = t.At(30, 30);
  // Directions 45 and -179.5 without the attack-move flag reach the builder as a facing with the
  // order kept. Direction 180 with that flag arrives with neither, so no facing value is compared
  // for it.
  struct SCase {
    float dir;
    DWORD flags;
    bool hasFacing;
    bool keepOrder;
  } cases[] = {{45.0f, 0, true, true}, {180.0f, kCmdFlagAttackMove, false, false}, {-179.5f, 0, true, true}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.dir);
    // The counter runs on over all cases, so each case compares with the value it started from.
    const int built = t.fake.formationsBuilt;
    t.Container()->Queue(new CmdFormation(t.Control(), &ids, 1, 0, &to, 3, c.flags, c.dir));
    t.Frame();
    EXPECT_EQ(t.fake.formationsBuilt, built + 1);
    EXPECT_EQ(t.fake.formationKind, 3);
    EXPECT_EQ(t.fake.formationHasFacing, c.hasFacing);
    EXPECT_EQ(t.fake.formationKeepOrder, c.keepOrder);
    if (c.hasFacing) {
      EXPECT_EQ(t.fake.formationFacing, c.dir);
    }
  }
  // Every entity step clears the attack target; the group step cleared it
  // once more for the one that cannot walk, while it still had one.
  EXPECT_EQ(t.fake.attackCleared[unit], 3);
  // Three formations give three entity steps for each unit. The gun gets one more clear from the
  // first group step, after which it no longer attacks, so its total is 3 + 1 = 4.
  EXPECT_EQ(t.fake.attackCleared[gun], 4);
  EXPECT_GE(t.fake.formationWalks[unit], 1);
  // Each new formation replaced the last in the queue; the last goes with
  // the queue.
  const int released = t.fake.formationsReleased;
  // The second formation released the first and the third released the second; the third is still
  // held by the queues.
  EXPECT_EQ(released, 2);
  // The last formation command covers both units, so both queues are emptied before the release
  // count is read.
  g_pACommand->ClearCommands(unit);
  g_pACommand->ClearCommands(gun);
  EXPECT_EQ(t.fake.formationsReleased, 3);
  EXPECT_GE(t.fake.slotsCleared[unit], 3);
  EXPECT_EQ(t.Living(), 0u);
}

TEST_F(MovementCommands, PauseOneEndsAtOnceAnyOtherHoldsTheQueue) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit});
  const Complexid to = t.At(30, 30);
  struct SCase {
    BYTE param;
    bool holds;
  } cases[] = {{1, false}, {0, true}, {2, true}, {72, true}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(int(c.param));
    // A holding pause from the previous case would still be at the head, with its move behind it,
    // so each case begins with an emptied queue.
    g_pACommand->ClearCommands(unit);
    t.fake.moves.clear();
    t.Container()->Queue(new CmdPause(t.Control(), &ids, 1, 0, nullptr, c.param, 0));
    // The next flag puts the move behind the pause instead of replacing it, which makes the move a
    // probe: it starts only once the pause has left the head.
    t.Container()->Queue(new CmdMove(t.Control(), &ids, 1, 0, &to, 0, kCmdFlagNext, 0, 0.0f, 0.0f));
    // Several frames are run so that a pause which ends has time to hand over to the move, and a
    // pause which holds is seen to hold for more than one frame.
    for (int frame = 0; frame < 3; ++frame) t.Frame();
    const std::vector<CmdBase*> queue = t.Queue(unit);
    if (c.holds) {
      ASSERT_EQ(queue.size(), 2u);
      EXPECT_EQ(queue[0]->GetType(), eCmdPause);
      EXPECT_TRUE(t.fake.moves.empty());
    } else {
      EXPECT_EQ(t.fake.moves.size(), 1u);
    }
  }
  // Clearing the queue releases the held unit.
  g_pACommand->ClearCommands(unit);
  EXPECT_EQ(t.Living(), 0u);
}

TEST_F(MovementCommands, AHeldUnitTakesOnlyAPause) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  // The count is set by hand, so the unit is held without any pause command in its queue and the
  // refusal below can come only from the count.
  unit->PauseCount = 1;
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit});
  t.Container()->Queue(new CmdStop(t.Control(), &ids, 1, 0, nullptr, 0, 0));
  t.Frame();
  EXPECT_TRUE(t.Queue(unit).empty());
  t.Container()->Queue(new CmdPause(t.Control(), &ids, 1, 0, nullptr, 72, kCmdFlagGSCommand));
  t.Frame();
  ASSERT_EQ(t.Queue(unit).size(), 1u);
  EXPECT_EQ(t.Queue(unit)[0]->GetType(), eCmdPause);
  // No command raised this count, so none will lower it; the test takes back its own change.
  unit->PauseCount = 0;
}

TEST_F(MovementCommands, HoldPositionAnchorsOnlyAnUnanchoredUnit) {
  SEntity* free = t.Spawn(TT_SOLDIER, 10, 10);
  SEntity* anchored = t.Spawn(TT_SOLDIER, 12, 10);
  t.fake.anchored = {anchored};
  const CEntityRefArray ids = CCommandTestWorld::Ids({free, anchored});
  // The server's order: the anchor of the prepared unit is not released.
  t.Container()->Queue(new CmdHoldPosition(t.Control(), &ids, 1, 0, nullptr, 0, kCmdFlagGSCommand));
  t.Frame();
  EXPECT_EQ(t.fake.stops[free], 1);
  // The lookup uses count rather than indexing, which would add an entry. No entry at all shows
  // that the anchored unit was passed over, not stopped and then anchored again.
  EXPECT_EQ(t.fake.stops.count(anchored), 0u);
  EXPECT_EQ(t.fake.movesStopped.count(anchored), 0u);
  EXPECT_EQ(t.fake.anchored, (std::set<SEntity*>{free, anchored}));
  EXPECT_TRUE(t.Queue(anchored).empty());
  EXPECT_EQ(t.Living(), 0u);
}

TEST_F(MovementCommands, AnItemIsPickedUpOnlyWithinTwo) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  SEntity* item = t.Spawn(TT_TREE, 11, 10);
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit});
  const Complexid on = CCommandTestWorld::On(item);
  // The limit is inclusive: 2.0 is close enough and 2.01 is not. The last case is well within
  // range, but a nonzero dead time still keeps the item from being taken.
  struct SCase {
    float distance;
    DWORD deadTime;
    bool picked;
  } cases[] = {{2.5f, 0, false}, {2.01f, 0, false}, {2.0f, 0, true}, {0.0f, 0, true}, {1.0f, 40, false}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.distance);
    t.fake.picked.clear();
    // The range comes from this value and not from the spawn positions, which stay the same in
    // every case.
    t.fake.distance = c.distance;
    item->DeadTime = c.deadTime;
    t.Container()->Queue(new CmdPickupItem(t.Control(), &ids, 1, 0, &on, 0, 0));
    t.Frame();
    EXPECT_EQ(t.fake.picked.size(), c.picked ? 1u : 0u);
    // The order leaves the queue whether or not the item was taken, so a unit too far away does
    // not keep the command waiting.
    EXPECT_TRUE(t.Queue(unit).empty());
  }
  item->DeadTime = 0;
}

TEST_F(MovementCommands, APassiveMoveStaysUnderWay) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit});
  t.Container()->Queue(new CmdPassiveMove(t.Control(), &ids, 1, 0, nullptr, 0, 0));
  t.Frame();
  t.Frame();
  // Two frames have run but the passive move was started once; the command then stays at the head
  // without starting it again.
  EXPECT_EQ(t.fake.passiveMoves[unit], 1);
  ASSERT_EQ(t.Queue(unit).size(), 1u);
  EXPECT_EQ(t.Queue(unit)[0]->GetType(), eCmdPassiveMove);
}

TEST_F(MovementCommands, ALoadedFormationBuildsItsFormationAnew) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  SEntity* other = t.Spawn(TT_SOLDIER, 12, 10);
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit, other});
  const Complexid to = t.At(30, 30);
  t.Container()->Queue(new CmdFormation(t.Control(), &ids, 1, 0, &to, 2, 0, 30.0f));
  t.Frame();
  ASSERT_EQ(t.fake.formationsBuilt, 1);
  const std::vector<BYTE> saved = t.SaveCommands();
  // Both queues are emptied so that no live command is left, and the command found after loading
  // can only have come from the saved bytes.
  g_pACommand->ClearCommands(unit);
  g_pACommand->ClearCommands(other);
  ASSERT_EQ(t.Living(), 0u);
  ASSERT_EQ(t.LoadCommands(saved, 3), 0u);
  // No frame has run since the load, so reading in mode 3 built the second formation itself, with
  // the saved direction of 30.
  EXPECT_EQ(t.fake.formationsBuilt, 2);
  EXPECT_EQ(t.fake.formationFacing, 30.0f);
  CmdFormation* loaded = dynamic_cast<CmdFormation*>(t.Control()->GetFirstThinker());
  ASSERT_NE(loaded, nullptr);
  EXPECT_NE(loaded->GetFormation(), nullptr);
  // Read in another mode, the formation is left to the next run.
  delete loaded;
  ASSERT_EQ(t.LoadCommands(saved, 0), 0u);
  // The count is still 2: reading the same bytes in mode 0 restores the command without asking the
  // builder.
  EXPECT_EQ(t.fake.formationsBuilt, 2);
}

}  // namespace

namespace {

TEST_F(MovementCommands, StopEntityActivitiesEndsEverythingAndEmptiesTheQueue) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit});
  t.fake.attacking = {unit};
  // A pause with parameter 0 holds the head of the queue, which keeps the stop behind it from
  // running and leaves two commands to be removed.
  t.Container()->Queue(new CmdPause(t.Control(), &ids, 1, 0, nullptr, 0, 0));
  t.Container()->Queue(new CmdStop(t.Control(), &ids, 1, 0, nullptr, 0, kCmdFlagNext));
  t.Frame();
  ASSERT_EQ(t.Queue(unit).size(), 2u);
  const int stops = t.fake.stops[unit];
  StopEntityActivities(unit);
  EXPECT_TRUE(t.Queue(unit).empty());
  EXPECT_EQ(t.Living(), 0u);
  // Exactly one more stop is counted, and it comes from the call itself, since the queued stop was
  // removed without having run.
  EXPECT_EQ(t.fake.stops[unit], stops + 1);
  EXPECT_TRUE(t.fake.attacking.empty());
  // Nothing for no entity.
  StopEntityActivities(nullptr);
}

}  // namespace
