// The command base, container and control: which entities take a command,
// when two orders are the same, where a command lands in the entity
// queues, the checksums of queued commands, the saved command list and
// the names and dumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "chess/ChessComponent.h"
#include "gameserver/commands/CmdHarvest.h"
#include "gameserver/commands/tests/CommandTestSupport.h"
#include "gameserver/server/GameServerCrc.h"
#include "world/attributes/combat/AttackPath.h"

namespace {

class CommandBase : public ::testing::Test {
 protected:
  CCommandTestWorld t;
};

TEST_F(CommandBase, WhichEntitiesTakeWhichCommands) {
  // Buildings that take orders: towers (a building without an order queue
  // takes none).
  SEntity* site = t.Spawn(TT_TOWER, 10, 10);
  SEntity* queueless = t.Spawn(TT_BUILDING, 24, 10);
  SEntity* archer = t.Spawn(TT_ARCHER, 12, 10);
  SEntity* tower = t.Spawn(TT_TOWER, 14, 10);
  SEntity* held = t.Spawn(TT_SOLDIER, 16, 10);
  SEntity* dying = t.Spawn(TT_SOLDIER, 18, 10);
  SEntity* soldier = t.Spawn(TT_SOLDIER, 20, 10);
  SEntity* locked = t.Spawn(TT_SOLDIER, 22, 10);
  t.fake.unfinished.insert(site);
  t.fake.garrisoned.insert(archer);
  t.fake.occupants[tower] = {archer};
  held->PauseCount = 1;
  dying->DeadTime = 500;
  g_pACommand->LockCommands(locked);
  struct SCase {
    const char* name;
    SEntity* entity;
    BYTE type;
    DWORD flags;
    bool takes;
  } cases[] = {
      {"site, self kill", site, eCmdSelfKill, 0, true},
      {"site, set rally", site, eCmdSetRally, 0, true},
      {"site, move", site, eCmdMove, 0, false},
      {"site, pause", site, eCmdPause, 0, false},
      {"garrisoned archer, attack", archer, eCmdAttack, 0, true},
      {"garrisoned archer, move", archer, eCmdMove, 0, false},
      {"garrisoned archer, ungarrison", archer, eCmdUnGarrison, 0, true},
      {"host, ungarrison", tower, eCmdUnGarrison, 0, true},
      {"soldier, ungarrison", soldier, eCmdUnGarrison, 0, false},
      {"soldier, move", soldier, eCmdMove, 0, true},
      {"held, pause", held, eCmdPause, 0, true},
      {"held, move", held, eCmdMove, 0, false},
      {"held, self kill", held, eCmdSelfKill, 0, false},
      {"held, server's move", held, eCmdMove, kCmdFlagGSCommand, false},
      {"dying, pause", dying, eCmdPause, 0, false},
      {"dying, self kill", dying, eCmdSelfKill, 0, false},
      {"dying, server's attack", dying, eCmdAttack, kCmdFlagGSCommand, false},
      {"locked, move", locked, eCmdMove, 0, false},
      {"no queue, self kill", queueless, eCmdSelfKill, 0, false},
      {"locked, server's move", locked, eCmdMove, kCmdFlagGSCommand, true},
      {"locked, move ignoring the lock", locked, eCmdMove, kCmdFlagIgnoreLock, true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CTypedCmd command(c.type, nullptr, 1, c.flags);
    EXPECT_EQ(command.CanApplyTo(c.entity), c.takes);
  }
}

TEST_F(CommandBase, TheChessBoardTakesNoOrderBeforeTheGameIsUnderWay) {
  SEntity* piece = t.Spawn(TT_SOLDIER, 10, 10);
  SEntity* elsewhere = t.Spawn(TT_SOLDIER, 12, 10);
  piece->mpPos.eidMap.uqId = 2;
  elsewhere->mpPos.eidMap.uqId = 3;
  CTypedCmd command(eCmdMove, nullptr, 1, 0);
  struct SCase {
    BYTE active, started;
    SEntity* entity;
    bool takes;
  } cases[] = {{1, 0, piece, false}, {1, 1, piece, true}, {0, 0, piece, true}, {1, 0, elsewhere, true}};
  for (const SCase& c : cases) {
    g_AXChess.m_bActive = c.active;
    g_AXChess.m_bStarted = c.started;
    EXPECT_EQ(command.CanApplyTo(c.entity), c.takes) << int(c.active) << int(c.started);
  }
  g_AXChess.m_bActive = 0;
  g_AXChess.m_bStarted = 0;
}

TEST_F(CommandBase, SameOrders) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  SEntity* other = t.Spawn(TT_SOLDIER, 12, 10);
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit});
  auto mk = [&](const Complexid& target, BYTE param, DWORD flags) {
    return std::make_unique<CmdMove>(t.Control(), &ids, 1, 0, &target, param, flags, 0, 0.0f, 0.0f);
  };
  const Complexid here = t.At(20, 20);
  Complexid hereOtherFloat = here;
  hereOtherFloat.mpPos.fp.x += 0.4f;
  hereOtherFloat.mpPos.sp.level = 1;
  auto a = mk(here, 0, kCmdFlagAttackMove);
  struct SCase {
    const char* name;
    std::unique_ptr<CmdBase> other;
    bool same;
  } cases[] = {
      {"only Next differs", mk(here, 0, kCmdFlagAttackMove | kCmdFlagNext), true},
      {"float position and level differ", mk(hereOtherFloat, 0, kCmdFlagAttackMove), true},
      {"AttackMove differs", mk(here, 0, 0), false},
      {"parameter differs", mk(here, 3, kCmdFlagAttackMove), false},
      {"cell differs", mk(t.At(21, 20), 0, kCmdFlagAttackMove), false},
      {"entity target", mk(CCommandTestWorld::On(other), 0, kCmdFlagAttackMove), false},
      {"type differs", std::make_unique<CmdPatrol>(t.Control(), &ids, 1, 0, &here, 0, 0), false},
  };
  for (const SCase& c : cases) EXPECT_EQ(a->IsSameAs(c.other.get()), c.same) << c.name;
  EXPECT_FALSE(a->IsSameAs(nullptr));
  // Without a valid target only flags and parameter count.
  auto loose = mk(Complexid(), 0, 0);
  auto anywhere = mk(here, 0, kCmdFlagNext);
  EXPECT_TRUE(loose->IsSameAs(anywhere.get()));
  CmdFormation f1(t.Control(), &ids, 1, 0, &here, 0, 0, 1000.0f);
  CmdFormation f2(t.Control(), &ids, 1, 0, &here, 0, 0, 1000.0f);
  EXPECT_FALSE(f1.IsSameAs(&f2));
  EXPECT_FALSE(f1.IsSameAs(&f1));
}

TEST_F(CommandBase, AnOrderEveryEntityAlreadyRunsRestartsThemAndIsGoneInItsFrame) {
  SEntity* a = t.Spawn(TT_SOLDIER, 10, 10);
  SEntity* b = t.Spawn(TT_SOLDIER, 12, 10);
  const CEntityRefArray ids = CCommandTestWorld::Ids({a, b});
  const Complexid to = t.At(30, 30);
  CmdMove* first = new CmdMove(t.Control(), &ids, 1, 7, &to, 0, 0, 0, 0.0f, 0.0f);
  ASSERT_TRUE(t.Container()->Queue(first));
  t.Frame();
  ASSERT_EQ(t.fake.moves.size(), 2u);
  ASSERT_EQ(t.Queue(a), std::vector<CmdBase*>{first});
  ASSERT_EQ(t.Living(), 1u);
  ASSERT_TRUE(t.Container()->Queue(new CmdMove(t.Control(), &ids, 1, 8, &to, 0, kCmdFlagNext, 0, 0.0f, 0.0f)));
  EXPECT_EQ(t.Living(), 2u);
  t.Frame();
  // The second order is gone; the first ran again on both.
  EXPECT_EQ(t.Living(), 1u);
  EXPECT_EQ(t.Queue(a), std::vector<CmdBase*>{first});
  EXPECT_EQ(t.Queue(b), std::vector<CmdBase*>{first});
  EXPECT_EQ(t.fake.moves.size(), 4u);
  // A player without a computer player is told nothing it would not be
  // told; the order's uid goes with the notice.
  ASSERT_EQ(t.fake.notified.size(), 2u);
  EXPECT_EQ(t.fake.notified[1], (std::pair<BYTE, DWORD>{1, 8}));
}

TEST_F(CommandBase, OrdersOfAPeerMoveOnlyItsOwnEntities) {
  SEntity* mine = t.Spawn(TT_SOLDIER, 10, 10, 1);
  SEntity* theirs = t.Spawn(TT_SOLDIER, 12, 10, 2);
  const CEntityRefArray ids = CCommandTestWorld::Ids({mine, theirs});
  const Complexid to = t.At(30, 30);
  struct SCase {
    DWORD flags;
    bool theirsMoves;
  } cases[] = {{0, false}, {kCmdFlagAICommand, false}, {kCmdFlagGSCommand, true}, {kCmdFlagScenarioTrigger, true}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.flags);
    g_pACommand->ClearCommands(mine);
    g_pACommand->ClearCommands(theirs);
    t.Container()->Queue(new CmdMove(t.Control(), &ids, 1, 0, &to, 0, c.flags, 0, 0.0f, 0.0f));
    t.Frame();
    EXPECT_EQ(t.Queue(mine).size(), 1u);
    EXPECT_EQ(t.Queue(theirs).size(), c.theirsMoves ? 1u : 0u);
  }
}

// Where a new command lands in a queue that already holds commands.
TEST_F(CommandBase, DispatchIntoTheQueues) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit});
  CommandChainList* queue = g_pACommand->GetQueue(unit);
  ASSERT_NE(queue, nullptr);
  enum EHeld { kScripted, kPlayer };
  struct SCase {
    const char* name;
    EHeld held;
    int count;
    DWORD flags;
    int expectCount;
    int expectAt;  // the new command's place, -1 for the tail
  } cases[] = {
      {"Next behind scripted commands replaces them", kScripted, 2, kCmdFlagNext, 1, 0},
      {"Next behind a player's commands is appended", kPlayer, 2, kCmdFlagNext, 3, -1},
      {"Prev goes to the head", kPlayer, 2, kCmdFlagPrev, 3, 0},
      {"a plain order clears the queue", kPlayer, 2, 0, 1, 0},
      {"300 queued: appended", kPlayer, 300, kCmdFlagNext, 301, -1},
      {"301 queued: emptied first", kPlayer, 301, kCmdFlagNext, 1, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    queue->ClearCommands();
    for (int i = 0; i < c.count; ++i) {
      CTypedCmd* held = new CTypedCmd(eCmdSetRally, &ids, 1, c.held == kScripted ? kCmdFlagGSCommand : 0);
      queue->AddCommand(held, 0);
      held->SetIdle();
    }
    const Complexid to = t.At(40, 40);
    CmdMove* added = new CmdMove(t.Control(), &ids, 1, 0, &to, 0, c.flags, 0, 0.0f, 0.0f);
    t.Container()->Queue(added);
    t.Frame();
    const std::vector<CmdBase*> now = t.Queue(unit);
    ASSERT_EQ(static_cast<int>(now.size()), c.expectCount);
    EXPECT_EQ(now[c.expectAt < 0 ? now.size() - 1 : c.expectAt], added);
  }
  queue->ClearCommands();
  EXPECT_EQ(t.Living(), 0u);
}

TEST_F(CommandBase, QueueChecksumsByOrigin) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit});
  CommandContainer* c = t.Container();
  // Outside the playable area (one past its edge) the order vanishes.
  const Complexid outside = t.At(CTestMapSide::kPlayableHigh + 1, 20);
  EXPECT_FALSE(c->Queue(new CmdMove(t.Control(), &ids, 1, 0, &outside, 0, 0, 0, 0.0f, 0.0f)));
  EXPECT_FALSE(c->Queue(new CmdMove(t.Control(), &ids, 1, 0, &outside, 0, kCmdFlagScenarioTrigger, 0, 0.f, 0.f)));
  EXPECT_EQ(c->GetCrc(), 0u);
  EXPECT_EQ(c->GetAICrc(), 0u);
  EXPECT_EQ(c->GetGSCrc(), 0u);
  EXPECT_EQ(t.Living(), 0u);
  t.Frame();
  EXPECT_TRUE(t.fake.moves.empty());
  // At the edge, and the server's own order outside, are accepted.
  const Complexid edge = t.At(CTestMapSide::kPlayableHigh, 20);
  CmdMove* player = new CmdMove(t.Control(), &ids, 1, 0, &edge, 0, 0, 0, 0.0f, 0.0f);
  const ULONGLONG playerCrc = player->GetCrc();
  EXPECT_TRUE(c->Queue(player));
  CmdMove* server = new CmdMove(t.Control(), &ids, 1, 0, &outside, 0, kCmdFlagGSCommand, 0, 0.0f, 0.0f);
  const ULONGLONG serverCrc = server->GetCrc();
  EXPECT_TRUE(c->Queue(server));
  CmdMove* ai = new CmdMove(t.Control(), &ids, 1, 0, &outside, 0, kCmdFlagAICommand | kCmdFlagGSCommand, 0, 0.f, 0.f);
  const ULONGLONG aiCrc = ai->GetCrc();
  EXPECT_TRUE(c->Queue(ai));
  const ULONGLONG frame = XxxGetGameServerFrame();
  EXPECT_EQ(c->GetCrc(), playerCrc + frame);
  EXPECT_EQ(c->GetGSCrc(), serverCrc + frame);
  EXPECT_EQ(c->GetAICrc(), aiCrc + frame);
  EXPECT_EQ(t.Control()->GetQueuedCount(eCmdMove), 3u);
}

// Two peers that queue the same orders agree; an order that reaches one a
// frame later moves its sum by one.
TEST(CommandPeers, SameOrdersSameChecksumsAFrameLateDiffersByOne) {
  auto run = [](LONG delay) {
    CCommandTestWorld t;
    SEntity* a = t.Spawn(TT_SOLDIER, 10, 10);
    SEntity* b = t.Spawn(TT_SOLDIER, 12, 10, 2);
    const Complexid to = t.At(30, 30);
    const CEntityRefArray ia = CCommandTestWorld::Ids({a});
    const CEntityRefArray ib = CCommandTestWorld::Ids({b});
    CmdMove* first = new CmdMove(t.Control(), &ia, 1, 0, &to, 0, 0, 0, 0.0f, 0.0f);
    CmdMove* second = new CmdMove(t.Control(), &ib, 2, 0, &to, 3, kCmdFlagNext, 0, 0.0f, 0.0f);
    CmdMove* ai = new CmdMove(t.Control(), &ib, 2, 9, &to, 0, kCmdFlagAICommand, 0, 0.0f, 0.0f);
    CmdMove* gs = new CmdMove(t.Control(), &ia, 1, 0, &to, 0, kCmdFlagGSCommand, 0, 0.0f, 0.0f);
    t.Container()->Queue(first);
    t.Container()->Queue(ai);
    t.Container()->Queue(gs);
    t.w.SetFrame(10 + delay);
    t.Container()->Queue(second);
    t.Frame();
    return std::vector<ULONGLONG>{t.Container()->GetCrc(), t.Container()->GetAICrc(), t.Container()->GetGSCrc()};
  };
  const std::vector<ULONGLONG> one = run(0);
  const std::vector<ULONGLONG> two = run(0);
  const std::vector<ULONGLONG> late = run(1);
  EXPECT_EQ(one, two);
  EXPECT_NE(one[0], 0u);
  EXPECT_EQ(late[0], one[0] + 1);
  EXPECT_EQ(late[1], one[1]);
  EXPECT_EQ(late[2], one[2]);
}

TEST_F(CommandBase, FrameChecksumsCarryTheCommandSums) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit});
  const Complexid to = t.At(30, 30);
  t.Container()->Queue(new CmdMove(t.Control(), &ids, 1, 0, &to, 0, 0, 0, 0.0f, 0.0f));
  t.Container()->Queue(new CmdMove(t.Control(), &ids, 1, 0, &to, 0, kCmdFlagAICommand, 0, 0.0f, 0.0f));
  t.Container()->Queue(new CmdMove(t.Control(), &ids, 1, 0, &to, 0, kCmdFlagGSCommand, 0, 0.0f, 0.0f));
  t.w.SetFrame(29);
  t.Frame();
  const GameServerCrc* crc = t.w.Server()->m_pGameServerCrc;
  EXPECT_EQ(crc->GetPair(GameServerCrc::kCrcCommandContainer), t.Container()->GetCrc() + 30);
  EXPECT_EQ(crc->GetPair(GameServerCrc::kCrcAICommandContainer), t.Container()->GetAICrc());
  EXPECT_EQ(crc->GetPair(GameServerCrc::kCrcGSCommandContainer), t.Container()->GetGSCrc());
  EXPECT_NE(t.Container()->GetAICrc(), 0u);
}

// --- the saved command list --------------------------------------------------

TEST_F(CommandBase, AnEmptyListIsTheEndMarkAlone) {
  EXPECT_EQ(t.SaveCommands(), std::vector<BYTE>{252});
  EXPECT_EQ(t.LoadCommands({252}), 0u);
  EXPECT_EQ(t.Living(), 0u);
}

TEST_F(CommandBase, EveryOriginsOrdersAreSaved) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit});
  const Complexid to = t.At(30, 30);
  const DWORD origins[] = {0, kCmdFlagAICommand, kCmdFlagGSCommand, kCmdFlagScenarioTrigger};
  for (DWORD flags : origins)
    t.Container()->Queue(new CmdMove(t.Control(), &ids, 1, 0, &to, 0, flags, 0, 0.0f, 0.0f));
  const std::vector<BYTE> saved = t.SaveCommands();
  // Nothing ran: the list goes back into an empty control.
  while (t.Control()->GetFirstThinker() != nullptr) delete t.Control()->GetFirstThinker();
  ASSERT_EQ(t.LoadCommands(saved), 0u);
  std::vector<DWORD> loaded;
  for (CThinker* at = t.Control()->GetFirstThinker(); at != nullptr; at = at->GetNextInControl())
    loaded.push_back(static_cast<CmdBase*>(at)->m_dwFlags);
  std::sort(loaded.begin(), loaded.end());
  EXPECT_EQ(loaded, (std::vector<DWORD>{0, kCmdFlagAICommand, kCmdFlagGSCommand, kCmdFlagScenarioTrigger}));
}

// Little-endian bytes of a hand-made command list.
struct SCmdHandBytes {
  std::vector<BYTE> b;
  void u8(unsigned v) { b.push_back(static_cast<BYTE>(v)); }
  void u16(unsigned v) { u8(v & 0xFF), u8(v >> 8); }
  void u32(DWORD v) { u16(v & 0xFFFF), u16(v >> 16); }
  void f32(float f) {
    DWORD v;
    std::memcpy(&v, &f, 4);
    u32(v);
  }
  // The type byte, the thinker part (no sleep, active) and the base record
  // of a command of player 1 for one entity, up to its target.
  void Head(BYTE type, DWORD flags, BYTE param, DWORD playerUid, DWORD riseFrame, DWORD serial, const EntityId& unit) {
    u8(type);
    u8(0), u8(1);  // sleep frames, active
    u8(1);         // player
    u32(flags);
    u8(param);
    u32(playerUid);
    u32(riseFrame);
    u32(serial);
    u8(0);         // acted
    u32(1);        // one entity
    u8(static_cast<BYTE>(unit.kind)), u8(0), u16(unit.wId), u32(unit.uqId);
  }
};

// A unit asked to make room is given a passive move by the server: the
// save carries it (its head command decides whether the unit is asked
// again). Its record is the base record alone, made here by hand from the
// layout.
TEST_F(CommandBase, TheServersPassiveMovesAreSaved) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  t.Container()->IssuePassiveMove(CommandContainer::Alone(unit), 1, 0, kCmdFlagGSCommand | kCmdFlagPrev);
  CmdBase* passive = nullptr;
  for (CThinker* at = t.Control()->GetFirstThinker(); at != nullptr; at = at->GetNextInControl())
    if (static_cast<CmdBase*>(at)->GetType() == eCmdPassiveMove) passive = static_cast<CmdBase*>(at);
  ASSERT_NE(passive, nullptr);
  const DWORD serial = passive->m_dwSerial;
  SCmdHandBytes hand;
  hand.Head(25, 0x48, 0, 0, passive->RiseFrame, serial, unit->Id);  // CmdPassiveMove, GSCommand | Prev
  for (int i = 0; i < 37; ++i) hand.u8(0);                           // no target
  hand.u8(252);
  const std::vector<BYTE>& b = hand.b;
  const std::vector<BYTE> saved = t.SaveCommands();
  EXPECT_EQ(saved, b);
  while (t.Control()->GetFirstThinker() != nullptr) delete t.Control()->GetFirstThinker();
  ASSERT_EQ(t.LoadCommands(b), 0u);
  ASSERT_EQ(t.Living(), 1u);
  const CmdBase* loaded = t.Control()->FindBySerial(serial);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetType(), eCmdPassiveMove);
  EXPECT_EQ(loaded->m_dwFlags, kCmdFlagGSCommand | kCmdFlagPrev);
  EXPECT_EQ(t.SaveCommands(), b);
}

// The automatic attack's orders (the walk back, the pause and the attack,
// each the server's own): a save carries them in the order they were made,
// and the loaded control holds them as before.
TEST_F(CommandBase, TheAutomaticAttacksOrdersAreSavedInTheirOrder) {
  SEntity* unit = t.Spawn(TT_ARCHER, 10, 10);
  SEntity* enemy = t.Spawn(TT_SOLDIER, 14, 10, 2);
  const CEntityRefArray alone = CommandContainer::Alone(unit);
  t.Container()->IssueMove(alone, 1, t.At(10, 10), 2, kCmdFlagAttackMove | kCmdFlagGSCommand, 0, 0.0f, 0.0f);
  t.Container()->IssuePause(alone, 1, 1, kCmdFlagGSCommand | kCmdFlagPrev);
  t.Container()->IssueAttack(alone, 1, 1, kCmdFlagGSCommand | kCmdFlagPrev, CCommandTestWorld::On(enemy), 0);
  std::vector<std::pair<BYTE, DWORD>> before;
  for (CThinker* at = t.Control()->GetFirstThinker(); at != nullptr; at = at->GetNextInControl())
    before.emplace_back(static_cast<CmdBase*>(at)->GetType(), static_cast<CmdBase*>(at)->m_dwSerial);
  ASSERT_EQ(before.size(), 3u);
  const std::vector<BYTE> saved = t.SaveCommands();
  // Oldest first: the move, the pause, the attack.
  ASSERT_GT(saved.size(), 1u);
  EXPECT_EQ(saved[0], eCmdMove);
  while (t.Control()->GetFirstThinker() != nullptr) delete t.Control()->GetFirstThinker();
  ASSERT_EQ(t.LoadCommands(saved), 0u);
  ASSERT_EQ(t.Living(), 3u);
  std::vector<std::pair<BYTE, DWORD>> loaded;
  for (CThinker* at = t.Control()->GetFirstThinker(); at != nullptr; at = at->GetNextInControl()) {
    const CmdBase* command = static_cast<CmdBase*>(at);
    EXPECT_TRUE(command->HasFlag(kCmdFlagGSCommand));
    loaded.emplace_back(command->GetType(), command->m_dwSerial);
  }
  std::sort(before.begin(), before.end());
  std::sort(loaded.begin(), loaded.end());
  EXPECT_EQ(loaded, before);
  EXPECT_EQ(t.SaveCommands(), saved);
}

// A route record by hand: n points on the map from cell (x0, 20) on, the
// break point at the first, the flags, size 1.5, request frame 9, range
// 4.0, the target entity, start and break point on the map.
void HandRoute(SCmdHandBytes& hand, const EntityId& map, const EntityId& target, SHORT x0, DWORD n) {
  hand.u32(n);
  for (DWORD i = 0; i < n; ++i) {
    hand.u8(static_cast<BYTE>(map.kind)), hand.u8(0), hand.u16(map.wId), hand.u32(map.uqId);
    hand.u16(static_cast<WORD>(x0 + static_cast<SHORT>(i))), hand.u16(20);
  }
  hand.u32(0);                                // break-point index
  hand.u8(0), hand.u8(1), hand.u8(0), hand.u8(1);  // final, success, straight, received
  hand.f32(1.5f);
  hand.u32(9);
  hand.f32(4.0f);
  hand.u8(1);  // target: an entity
  for (int i = 0; i < 28; ++i) hand.u8(0);
  hand.u8(static_cast<BYTE>(target.kind)), hand.u8(0), hand.u16(target.wId), hand.u32(target.uqId);
  for (int k = 0; k < 2; ++k) {  // start and break point
    hand.u8(static_cast<BYTE>(map.kind)), hand.u8(0), hand.u16(map.wId), hand.u32(map.uqId);
    hand.u16(static_cast<WORD>(x0)), hand.u16(20), hand.u16(0);
    hand.f32(static_cast<float>(x0)), hand.f32(20.0f), hand.f32(0.0f);
  }
}

// A group attack keeps each unit's planned route with the command: its
// record carries them (made here by hand from the layout), so that a game
// saved before the units' first steps walks them after loading.
TEST_F(CommandBase, AGroupAttacksPlannedRoutesAreInItsRecord) {
  SEntity* first = t.Spawn(TT_SOLDIER, 10, 20);
  SEntity* second = t.Spawn(TT_SOLDIER, 10, 24);
  SEntity* enemy = t.Spawn(TT_SOLDIER, 40, 20, 2);
  const EntityId map = t.w.World().MapEntity()->Id;
  SCmdHandBytes hand;
  hand.Head(2, 0, 0, 0, 10, 61, first->Id);  // CmdAttack, serial 61
  hand.b[22] = 2;                            // two entities
  hand.u8(static_cast<BYTE>(second->Id.kind)), hand.u8(0), hand.u16(second->Id.wId), hand.u32(second->Id.uqId);
  hand.u8(1);  // target: the enemy
  for (int i = 0; i < 28; ++i) hand.u8(0);
  hand.u8(static_cast<BYTE>(enemy->Id.kind)), hand.u8(0), hand.u16(enemy->Id.wId), hand.u32(enemy->Id.uqId);
  hand.u32(0);  // weapon id
  hand.u32(2);  // two planned routes
  for (SEntity* unit : {second, first}) {
    hand.u8(static_cast<BYTE>(unit->Id.kind)), hand.u8(0), hand.u16(unit->Id.wId), hand.u32(unit->Id.uqId);
    HandRoute(hand, map, enemy->Id, unit == first ? 11 : 31, unit == first ? 3 : 2);
  }
  hand.u8(252);
  ASSERT_EQ(t.LoadCommands(hand.b), 0u);
  CmdBase* attack = t.Control()->FindBySerial(61);
  ASSERT_NE(attack, nullptr);
  ASSERT_EQ(attack->GetEntityDataCount(), 2);
  const CAttackPath* route = attack->FindEntityData(first);
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(route->m_pEntity, first);
  ASSERT_EQ(route->GetPointCount(), 3);
  EXPECT_EQ(route->GetPoints()[2].x, 13);
  EXPECT_EQ(route->m_bSuccess, 1);
  EXPECT_EQ(route->m_dwPathAskTime, 9u);
  EXPECT_EQ(route->m_cidTarget.eid.Resolve(), enemy);
  ASSERT_NE(attack->FindEntityData(second), nullptr);
  EXPECT_EQ(attack->FindEntityData(second)->GetPoints()[0].x, 31);
  // Written again: the same bytes.
  EXPECT_EQ(t.SaveCommands(), hand.b);
}

// The routes' count and entities are checked: more routes than entities or
// an entity named twice is refused with 0x80048811, a cut route with
// 0x80048005, and no command is left from the failed list.
TEST_F(CommandBase, BadPlannedRoutesAreRefused) {
  SEntity* first = t.Spawn(TT_SOLDIER, 10, 20);
  SEntity* enemy = t.Spawn(TT_SOLDIER, 40, 20, 2);
  const EntityId map = t.w.World().MapEntity()->Id;
  SEntity* second = t.Spawn(TT_SOLDIER, 10, 24);
  // With twice, the command has both units and both routes are the
  // first's.
  auto list = [&](DWORD count, int routes, bool twice, std::size_t cut) {
    SCmdHandBytes hand;
    hand.Head(2, 0, 0, 0, 10, 61, first->Id);
    if (twice) {
      hand.b[22] = 2;
      hand.u8(static_cast<BYTE>(second->Id.kind)), hand.u8(0), hand.u16(second->Id.wId), hand.u32(second->Id.uqId);
    }
    hand.u8(1);
    for (int i = 0; i < 28; ++i) hand.u8(0);
    hand.u8(static_cast<BYTE>(enemy->Id.kind)), hand.u8(0), hand.u16(enemy->Id.wId), hand.u32(enemy->Id.uqId);
    hand.u32(0);
    hand.u32(count);
    for (int r = 0; r < routes; ++r) {
      const SEntity* unit = r == 0 || twice ? first : second;
      hand.u8(static_cast<BYTE>(unit->Id.kind)), hand.u8(0), hand.u16(unit->Id.wId), hand.u32(unit->Id.uqId);
      HandRoute(hand, map, enemy->Id, 11, 2);
    }
    hand.u8(252);
    if (cut != 0) hand.b.resize(hand.b.size() - cut);
    return hand.b;
  };
  struct SCase {
    DWORD count;
    int routes;
    bool twice;
    std::size_t cut;
    DWORD code;
  } const cases[] = {
      {1, 1, false, 0, 0},                  // one route for the one entity (at the limit)
      {2, 2, false, 0, XXX_E_BADFORMAT},    // more routes than entities (one past)
      {0xFFFFFFFFu, 0, false, 0, XXX_E_BADFORMAT},
      {2, 2, true, 0, XXX_E_BADFORMAT},     // one entity named twice
      {1, 1, false, 20, XXX_E_STREAMREAD},  // cut inside the route
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(t.LoadCommands(list(c.count, c.routes, c.twice, c.cut)), c.code) << c.count << " " << c.cut;
    EXPECT_EQ(t.Living(), c.code == 0 ? 1u : 0u);
    while (t.Control()->GetFirstThinker() != nullptr) delete t.Control()->GetFirstThinker();
  }
}

// A garrison order keeps whether its entry paths are planned (0 or 1) with
// its routes: a loaded order plans them again only when the game that saved
// it had not. Another value is refused with 0x80048811.
TEST_F(CommandBase, AGarrisonOrderKeepsWhetherItsPathsArePlanned) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 20);
  SEntity* host = t.Spawn(TT_TOWER, 20, 20);
  for (BYTE planned : {0, 1, 2}) {
    SCmdHandBytes hand;
    hand.Head(8, 0, 0, 0, 10, 70, unit->Id);
    hand.u8(1);
    for (int i = 0; i < 28; ++i) hand.u8(0);
    hand.u8(static_cast<BYTE>(host->Id.kind)), hand.u8(0), hand.u16(host->Id.wId), hand.u32(host->Id.uqId);
    hand.u8(0), hand.u8(1);  // entered, follow-up
    hand.u8(planned);
    hand.u32(0);  // no routes
    hand.u8(252);
    EXPECT_EQ(t.LoadCommands(hand.b), planned <= 1 ? 0u : XXX_E_BADFORMAT) << int(planned);
    if (planned <= 1) {
      const auto* loaded = dynamic_cast<const CmdGarrison*>(t.Control()->FindBySerial(70));
      ASSERT_NE(loaded, nullptr);
      EXPECT_EQ(loaded->m_dwEntryPrepared, planned);
      EXPECT_EQ(t.SaveCommands(), hand.b);
    }
    EXPECT_EQ(t.Living(), planned <= 1 ? 1u : 0u);
    while (t.Control()->GetFirstThinker() != nullptr) delete t.Control()->GetFirstThinker();
  }
}

// A move record made by hand from the layout: type, thinker part, the
// base record, the move flags and the two ranges, then the end mark.
std::vector<BYTE> HandMadeMove(const EntityId& unit, const EntityId& map) {
  SCmdHandBytes hand;
  hand.Head(7, 0x5, 0, 77, 9, 41, unit);  // CmdMove, AttackMove | Next, PlayerUid 77, RiseFrame 9, serial 41
  hand.u8(2);                   // target: a map position
  hand.u8(static_cast<BYTE>(map.kind)), hand.u8(0), hand.u16(map.wId), hand.u32(map.uqId);
  hand.u16(30), hand.u16(31), hand.u16(0), hand.u16(0);  // cell, level, padding
  hand.f32(30.0f), hand.f32(31.0f), hand.f32(0.0f);
  hand.u8(0), hand.u8(0), hand.u16(0), hand.u32(0);  // no entity
  hand.u32(0x100);              // move flags
  hand.f32(1.5f), hand.f32(6.0f);    // ranges
  hand.u8(252);
  return hand.b;
}

TEST_F(CommandBase, AHandMadeMoveLoadsAndRunsInTheFirstFrame) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  const std::vector<BYTE> bytes = HandMadeMove(unit->Id, t.w.World().MapEntity()->Id);
  ASSERT_EQ(t.LoadCommands(bytes), 0u);
  CmdMove* move = dynamic_cast<CmdMove*>(t.Control()->FindBySerial(41));
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->m_dwFlags, 5u);
  EXPECT_EQ(move->PlayerUid, 77u);
  EXPECT_EQ(move->RiseFrame, 9u);
  EXPECT_EQ(move->m_dwMoveFlags, 0x100u);
  EXPECT_EQ(move->m_Target.mpPos.sp.x, 30);
  EXPECT_EQ(t.Control()->GetQueuedCount(eCmdMove), 1u);
  // The writer gives back the same bytes.
  EXPECT_EQ(t.SaveCommands(), bytes);
  t.Frame();
  ASSERT_EQ(t.fake.moves.size(), 1u);
  EXPECT_EQ(t.fake.moves[0].entity, unit);
  EXPECT_EQ(t.fake.moves[0].kind, kMoveKindDefault);
  EXPECT_EQ(t.fake.moves[0].flags, 0x101u);
  EXPECT_EQ(t.fake.moves[0].minRange, 1.5f);
  EXPECT_EQ(t.fake.moves[0].maxRange, 6.0f);
}

TEST_F(CommandBase, AMoveQueuedBeforeTheSaveRunsAfterTheLoadAsItWouldHave) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit});
  const Complexid to = t.At(30, 30);
  t.Container()->Queue(new CmdMove(t.Control(), &ids, 1, 0, &to, 4, 0, 0x20, 0.5f, 3.0f));
  const std::vector<BYTE> saved = t.SaveCommands();
  t.Frame();
  ASSERT_EQ(t.fake.moves.size(), 1u);
  const CFakeCommandServices::SMove uninterrupted = t.fake.moves[0];
  g_pACommand->ClearCommands(unit);
  ASSERT_EQ(t.Living(), 0u);
  ASSERT_EQ(t.LoadCommands(saved), 0u);
  t.Frame();
  ASSERT_EQ(t.fake.moves.size(), 2u);
  const CFakeCommandServices::SMove continued = t.fake.moves[1];
  EXPECT_EQ(continued.kind, 4);
  EXPECT_EQ(continued.kind, uninterrupted.kind);
  EXPECT_EQ(continued.flags, uninterrupted.flags);
  EXPECT_EQ(continued.minRange, uninterrupted.minRange);
  EXPECT_EQ(continued.maxRange, uninterrupted.maxRange);
  EXPECT_TRUE(continued.target.Equals(uninterrupted.target));
}

TEST_F(CommandBase, QueuesFindTheirCommandsAgainBySerial) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit});
  const Complexid to = t.At(30, 30);
  t.Container()->Queue(new CmdMove(t.Control(), &ids, 1, 0, &to, 0, 0, 0, 0.0f, 0.0f));
  t.Frame();
  ASSERT_EQ(t.Queue(unit).size(), 1u);
  const DWORD serial = t.Queue(unit)[0]->m_dwSerial;
  const std::vector<BYTE> commands = t.SaveCommands();
  const std::vector<BYTE> queues = CAttributeTestWorld::Save(t.w.Main());
  g_pACommand->ClearCommands(unit);
  ASSERT_EQ(t.Living(), 0u);
  ASSERT_EQ(t.LoadCommands(commands), 0u);
  ASSERT_EQ(CAttributeTestWorld::Load(t.w.Main(), queues), 0u);
  const std::vector<CmdBase*> now = t.Queue(unit);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0]->m_dwSerial, serial);
  EXPECT_EQ(now[0]->m_iRefCount, 1);
  EXPECT_EQ(now[0]->GetState(), CThinker::IDLE);
}

// Orders waiting for their frame run after a load in the order they were
// given, and new orders never take the serial of a loaded one.
TEST_F(CommandBase, ALoadKeepsTheOrderOfWaitingCommandsAndTheirSerials) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit});
  const Complexid to = t.At(30, 30);
  for (int i = 0; i < 3; ++i) t.Container()->Queue(new CmdPause(t.Control(), &ids, 1, 0, nullptr, 0, 0));
  t.Container()->Queue(new CmdMove(t.Control(), &ids, 1, 0, &to, 0, 0, 0, 0.0f, 0.0f));
  auto activeSerials = [&] {
    std::vector<DWORD> serials;
    for (CXxxLinkItem* at = t.Control()->GetActiveChain().GetHead(); at != nullptr; at = at->next)
      serials.push_back(static_cast<CmdBase*>(static_cast<CThinker*>(at))->m_dwSerial);
    return serials;
  };
  const std::vector<DWORD> before = activeSerials();
  ASSERT_EQ(before, (std::vector<DWORD>{1, 2, 3, 4}));
  const std::vector<BYTE> saved = t.SaveCommands();
  while (t.Control()->GetFirstThinker() != nullptr) delete t.Control()->GetFirstThinker();
  ASSERT_EQ(t.LoadCommands(saved), 0u);
  EXPECT_EQ(activeSerials(), before);
  EXPECT_EQ(t.SaveCommands(), saved);
  // The last given, the move, is the one the unit carries out.
  t.Frame();
  ASSERT_EQ(t.Queue(unit).size(), 1u);
  EXPECT_EQ(t.Queue(unit)[0]->GetType(), eCmdMove);
  // A command made after loading serial 41 takes 42.
  g_pACommand->ClearCommands(unit);
  ASSERT_EQ(t.LoadCommands(HandMadeMove(unit->Id, t.w.World().MapEntity()->Id)), 0u);
  CmdPause next(t.Control(), &ids, 1, 0, nullptr, 0, 0);
  EXPECT_EQ(next.m_dwSerial, 42u);
}

TEST_F(CommandBase, OutOfSyncDumpListsEveryCommand) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit});
  new CmdPause(t.Control(), &ids, 1, 0, nullptr, 0, kCmdFlagGSCommand);
  new CmdStop(t.Control(), &ids, 1, 0, nullptr, 0, 0);
  std::string text;
  t.Control()->OutOfSyncDump(text, 0x1234567800000009ull);
  EXPECT_NE(text.find("\n CommandContainer CRC: 9\n"), std::string::npos);
  const std::string rule = std::string(60, '-') + "\nCommand dump:    type: ";
  std::size_t rules = 0;
  for (std::size_t at = text.find(rule); at != std::string::npos; at = text.find(rule, at + 1)) ++rules;
  EXPECT_EQ(rules, 2u);
  EXPECT_NE(text.find(rule + "CmdStop"), std::string::npos);
  EXPECT_NE(text.find(rule + "CmdPause"), std::string::npos);
}

TEST_F(CommandBase, ATypeWithoutAClassIsAFormatError) {
  for (int type : {0, 22, 23, 24, 28, 200, 251, 253, 255}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(t.LoadCommands({static_cast<BYTE>(type), 0, 1}), 0x80048811u);
    EXPECT_EQ(t.Living(), 0u);
  }
  // What was read before the bad type is not left behind.
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  std::vector<BYTE> bytes = HandMadeMove(unit->Id, t.w.World().MapEntity()->Id);
  bytes.back() = 23;
  EXPECT_EQ(t.LoadCommands(bytes), 0x80048811u);
  EXPECT_EQ(t.Living(), 0u);
}

TEST_F(CommandBase, EveryTruncationIsAShortStreamAndLeavesNothing) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit});
  const Complexid to = t.At(30, 30);
  t.Container()->Queue(new CmdMove(t.Control(), &ids, 1, 0, &to, 0, 0, 0, 0.0f, 0.0f));
  t.Container()->Queue(new CmdFormation(t.Control(), &ids, 1, 0, &to, 0, 0, 45.0f));
  t.Container()->Queue(new CmdPause(t.Control(), &ids, 1, 0, nullptr, 0, 0));
  const std::vector<BYTE> saved = t.SaveCommands();
  while (t.Control()->GetFirstThinker() != nullptr) delete t.Control()->GetFirstThinker();
  for (std::size_t n = 0; n < saved.size(); ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(t.LoadCommands(std::vector<BYTE>(saved.begin(), saved.begin() + n)), 0x80048005u);
    ASSERT_EQ(t.Living(), 0u);
  }
  EXPECT_EQ(t.LoadCommands(saved), 0u);
  EXPECT_EQ(t.Living(), 3u);
}

// Corruptions of the second of two records: each gives its code, and the
// first command, read already, is not left behind.
TEST_F(CommandBase, ACorruptSecondRecordGivesItsCodeAndFreesTheFirst) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  const std::vector<BYTE> one = HandMadeMove(unit->Id, t.w.World().MapEntity()->Id);
  const std::size_t record = one.size() - 1;
  std::vector<BYTE> two(one.begin(), one.end() - 1);
  two.insert(two.end(), one.begin(), one.end());
  // The second command's serial (at 17 in its record): one serial names one
  // command.
  ++two[record + 17];
  ASSERT_EQ(t.LoadCommands(two), 0u);
  ASSERT_EQ(t.Living(), 2u);
  while (t.Control()->GetFirstThinker() != nullptr) delete t.Control()->GetFirstThinker();
  struct SCase {
    const char* name;
    std::size_t offset;
    BYTE value;
    DWORD code;
  } cases[] = {
      {"type without a class", 0, 24, 0x80048811u},
      {"thinker state above waiting", 2, 4, 0x80048811u},
      {"entity count past the end", 22, 0xFF, 0x80048005u},
      {"end mark missing", record, 0, 0x80048811u},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> bytes = two;
    bytes[c.offset == record ? bytes.size() - 1 : record + c.offset] = c.value;
    EXPECT_EQ(t.LoadCommands(bytes), c.code);
    EXPECT_EQ(t.Living(), 0u);
  }
}

TEST_F(CommandBase, AnEntityCountBeyondTheBytesLeftIsRefused) {
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  std::vector<BYTE> bytes = HandMadeMove(unit->Id, t.w.World().MapEntity()->Id);
  // The count sits behind type, thinker part and 19 bytes of fields.
  const std::size_t at = 1 + 2 + 19;
  // 58 bytes follow the count: 8 ids would need 64 (0x80048005); a count
  // past the entity table's 16,000 slots is refused first (0x80048811).
  const DWORD counts[] = {8u, 16001u, 0x10000000u, 0xFFFFFFFFu};
  for (DWORD count : counts) {
    std::memcpy(bytes.data() + at, &count, 4);
    EXPECT_EQ(t.LoadCommands(bytes), count == 8u ? 0x80048005u : 0x80048811u) << count;
    EXPECT_EQ(t.Living(), 0u);
  }
}

// --- names, checksum and dump -----------------------------------------------

TEST(CommandNames, TypeAndMeasureNames) {
  EXPECT_STREQ(GetCommandTypeName(7), "eCmdMove");
  EXPECT_STREQ(GetCommandTypeName(0x100 + 27), "eCmdPause");
  EXPECT_STREQ(GetCommandTypeName(13), "eCdmSetAggression");
  for (DWORD type = 28; type < 256; ++type) EXPECT_EQ(GetCommandTypeName(type), nullptr) << type;
  for (DWORD type : {0u, 20u, 22u, 23u, 24u, 25u, 26u, 27u, 28u, 255u})
    EXPECT_STREQ(CommandControl::GetTypeMeasureName(type), "NoNameCommandID") << type;
  EXPECT_STREQ(CommandControl::GetTypeMeasureName(1), "CsvCmd_ActivateWeapon");
  EXPECT_STREQ(CommandControl::GetTypeMeasureName(19), "CsvCmd_SetAutoCast");
  EXPECT_STREQ(CommandControl::GetTypeMeasureName(21), "CsvCmd_WaitForBuildingSite");
}

TEST_F(CommandBase, ChecksumAndDumpOfAFixedCommand) {
  SEntity* a = t.Spawn(TT_SOLDIER, 10, 10);
  SEntity* b = t.Spawn(TT_SOLDIER, 12, 10);
  const CEntityRefArray ids = CCommandTestWorld::Ids({a, b});
  const Complexid to = t.At(30, 31);
  CmdMove move(t.Control(), &ids, 3, 12, &to, 5, kCmdFlagAttackMove | kCmdFlagNext | kCmdFlagScenarioTrigger, 0x30,
               1.0f, 2.5f);
  EXPECT_EQ(move.GetCrc(), 2213019955ull);
  std::string dump;
  move.Dump(dump);
  EXPECT_EQ(dump,
            "Command dump:    type: CmdMove to player: 3 \n"
            "EntityIdSet dump - num entities: 2 \n"
            "  id: 6  uid: 6  name: Soldier \n"
            "  id: 7  uid: 7  name: Soldier \n"
            " mpPos: wId:2 uqId:2 - Ground Dimension sp: (30,31) fp: (30.000000 (0x41f00000),0.000000 (0x0),31.000000 "
            "(0x41f80000))\n"
            "Flags: \n  AttackMove: 1\n  Next: 1\n  Prev: 0\n  SelfKillAll: 0\n  AICommand: 0\n  GSCommand: 0\n"
            "  ScenarioTrigger: 1 \n"
            " PlayerUid: 12 RiseFrame 10  \n"
            " m_dwMoveFlags: 48 m_fMinRange:1.000000 (0x3f800000) m_fMaxRange:2.500000 (0x40200000)");
  // The formation's sum differs from the move's by its own field (the bits
  // of -90.0) less the move flags, parameter and flag word it lacks.
  CmdFormation formation(t.Control(), &ids, 3, 0, &to, 1, 0, -90.0f);
  EXPECT_EQ(formation.GetCrc(), 5479596154ull);
  EXPECT_EQ(formation.GetCrc() - move.GetCrc(), 0xC2B40000ull - 0x30 - (5 - 1) - 0x85);
  std::string fdump;
  formation.Dump(fdump);
  const std::string tail = "  fDir: -90.000000 (0xc2b40000)";
  ASSERT_GE(fdump.size(), tail.size());
  EXPECT_EQ(fdump.substr(fdump.size() - tail.size()), tail);
  EXPECT_EQ(fdump.find("m_dwMoveFlags"), std::string::npos);
}

}  // namespace
