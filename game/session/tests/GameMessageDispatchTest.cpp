// The game messages through the game peer and the dispatcher of the
// started sample skirmish: selections and orders, the frame stamp, pause
// and game speed, resource gifts and their refusals, the notices, and a
// replay of the recorded messages that reproduces the game.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ai/AIPlayerHolder.h"
#include "ai/army/AITeam.h"
#include "ai/chat/AIChat.h"
#include "ai/strategy/AIRaceSkirmish.h"
#include "core/errors/ErrorMessages.h"
#include "files/Console.h"
#include "game/players/Player.h"
#include "game/players/PlayerSession.h"
#include "game/SimulationRunner.h"
#include "game/session/GameControl.h"
#include "game/session/GameFrameCalls.h"
#include "chess/ChessComponent.h"
#include "game/session/GameMessageDispatch.h"
#include "game/session/OutOfSyncCheck.h"
#include "game/session/tests/SessionTestSupport.h"
#include "game/tests/SimulationTestSupport.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerStatistics.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerCrc.h"
#include "gameserver/server/SyncRand.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "net/NetNotices.h"
#include "net/NetStatusMessages.h"
#include "net/NetSystem.h"
#include "net/NetTransport.h"
#include "net/tests/NetTurnsWorld.h"
#include "triggers/TriggerVariables.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "gamedata/entities/EntityType.h"
#include "menus/FrontEnd.h"
#include "world/entities/EntityManager.h"

namespace {

// The skirmish's entity slots (data/scenarios/Skirmish.script).
constexpr WORD kSwordsmen0[] = {9, 10, 11, 12};
constexpr WORD kSwordsman1 = 23;

bool StartDispatchSkirmish() {
  if (!StartSessionSkirmish(1000000)) return false;
  g_GameControl.Think();
  return CPlayer::GetLocalPlayerId() == 0;
}

// The frame checksums' gathering lines and state lines the passes saw,
// as the headless runner prints them.
std::string g_GatheringLines;
DWORD g_dwGatherings = 0;

// Passes of one frame each.
void RunFrames(int frames) {
  for (int i = 0; i < frames; ++i) {
    g_llSessionTestClockNs += static_cast<LONGLONG>(g_pGameServer->m_i64FrameLength) * 1000;
    g_GameControl.Think();
    const GameServerCrc* crc = g_pGameServer->m_pGameServerCrc;
    if (crc == nullptr || crc->GetGatherings() == g_dwGatherings) continue;
    g_dwGatherings = crc->GetGatherings();
    const LONG frame = g_pGameServer->m_iServerFrame;
    g_GatheringLines += FormatSimulationLine(frame, crc->GetPairs()) + "\n" + FormatSimulationState(frame) + "\n";
  }
}

EntityId IdOf(WORD slot) { return g_pEntityTable[slot].Id; }
Vec3 PosOf(WORD slot) { return g_pEntityTable[slot].fpPos; }
bool Moved(WORD slot, const Vec3& before) {
  const Vec3 now = PosOf(slot);
  return now.x != before.x || now.y != before.y;
}

template <class T>
bool Send(BYTE player, const T& message) {
  const std::vector<BYTE> record = NetEncode(message);
  return CNetGamePeer::SendGameMessage(player, record.data(), static_cast<DWORD>(record.size()), 0);
}

SNetMsgSelection Selection(std::initializer_list<WORD> slots) {
  SNetMsgSelection m;
  for (WORD slot : slots) m.ids.push_back(IdOf(slot));
  return m;
}

SNetMsgMove MoveToCell(WORD near, SHORT dx, SHORT dy) {
  SNetMsgMove m;
  MapPos pos;
  const SEntity& e = g_pEntityTable[near];
  pos.FromCell(e.mpPos.eidMap, static_cast<SHORT>(e.mpPos.sp.x + dx), static_cast<SHORT>(e.mpPos.sp.y + dy));
  pos.FloatFromCell();
  m.target.AssignMapPos(pos);
  return m;
}

DWORD QueuedMoves() { return g_pGameServer->GetCommandContainer()->GetControl()->GetQueuedCount(eCmdMove); }

TEST(GameMessageDispatch, SelectionThenMoveMovesTheSelectedUnitsOnly) {
  const int answer = SimTestInChild([] {
    // The opponent plays no race strategy here: these orders' units are
    // watched against units that stand still.
    AISetRaceTacticsEnabled(false);
    CHILD_CHECK(StartDispatchSkirmish());
    Vec3 before[4];
    for (int i = 0; i < 4; ++i) before[i] = PosOf(kSwordsmen0[i]);
    const Vec3 archer = PosOf(13);
    const Vec3 archer2 = PosOf(14);
    // An order without a selection or an active list does nothing.
    const DWORD moves = QueuedMoves();
    CHILD_CHECK(Send(0, MoveToCell(9, 6, 6)));
    RunFrames(1);
    CHILD_CHECK(QueuedMoves() == moves);
    // A foreign unit in the selection is dropped.
    CHILD_CHECK(Send(0, Selection({9, 10, kSwordsman1})));
    CHILD_CHECK(Send(0, MoveToCell(9, 6, 6)));
    const LONG frame = g_pGameServer->m_iServerFrame;
    RunFrames(1);
    CHILD_CHECK(QueuedMoves() == moves + 1);
    const std::vector<EntityId>& kept = g_GameMessageDispatcher.GetSelection(0);
    CHILD_CHECK(kept.size() == 2 && kept[0].SameEntity(IdOf(9)) && kept[1].SameEntity(IdOf(10)));
    // Dispatched before the next frame, stamped with it.
    const std::vector<SNetRecordedMessage>& recording = CNet::GetPeer()->GetRecording();
    CHILD_CHECK(recording.size() >= 2);
    CHILD_CHECK(recording.back().dwFrame == static_cast<DWORD>(frame));
    CHILD_CHECK(recording.back().record[0] == kNetMsgMove);
    RunFrames(40);
    // Units 11 and 12 stand in their way and may step aside to make room;
    // the archers stand apart.
    CHILD_CHECK(Moved(9, before[0]) && Moved(10, before[1]));
    CHILD_CHECK(!Moved(13, archer) && !Moved(14, archer2));
    const Vec3 foreign = PosOf(kSwordsman1);
    const Vec3 standing = PosOf(11);
    RunFrames(1);
    CHILD_CHECK(!Moved(kSwordsman1, foreign) && !Moved(11, standing));
    // The active list takes over when the selection is emptied by kind 10.
    SNetMsgActiveList active;
    active.ids = {IdOf(11)};
    CHILD_CHECK(Send(0, active));
    CHILD_CHECK(Send(0, MoveToCell(11, -4, 2)));
    RunFrames(40);
    CHILD_CHECK(g_GameMessageDispatcher.GetSelection(0).empty());
    CHILD_CHECK(Moved(11, standing) && !Moved(13, archer) && !Moved(14, archer2));
    // Of the order flags only the option, queue and default-order bits
    // come from a peer.
    SNetMsgMove flagged = MoveToCell(11, 2, 2);
    flagged.dwFlags = 0xFFFFFFFFu;
    CHILD_CHECK(Send(0, flagged));
    RunFrames(1);
    CommandControl* control = g_pGameServer->GetCommandContainer()->GetControl();
    const CmdBase* last = control->FindBySerial(control->GetCommandCounter());
    CHILD_CHECK(last != nullptr && last->GetType() == eCmdMove);
    CHILD_CHECK(last->m_dwFlags == kNetOrderFlagsAllowed);
    // A message of a player this machine does not speak for is dropped.
    CHILD_CHECK(Send(1, Selection({kSwordsman1})));
    RunFrames(1);
    CHILD_CHECK(g_GameMessageDispatcher.GetSelection(1).empty());
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// While a chess game runs, a player's plain move of a unit (formation 0,
// what a right click with one unit selected sends) reaches the chess rules
// as a formation order does: here, without a board, it queues nothing and
// the unit stays; once the game is no chess game the same order moves it.
TEST(GameMessageDispatch, AMoveOnAChessBoardGoesToTheChessRules) {
  const int answer = SimTestInChild([] {
    AISetRaceTacticsEnabled(false);
    CHILD_CHECK(StartDispatchSkirmish());
    CommandControl* control = g_pGameServer->GetCommandContainer()->GetControl();
    const Vec3 before = PosOf(9);
    const DWORD moves = QueuedMoves();
    const DWORD formations = control->GetQueuedCount(eCmdFormation);
    g_AXChess.m_bActive = 1;
    g_AXChess.m_bStarted = 1;
    CHILD_CHECK(Send(0, Selection({9})));
    CHILD_CHECK(Send(0, MoveToCell(9, 6, 6)));
    RunFrames(30);
    CHILD_CHECK(QueuedMoves() == moves && control->GetQueuedCount(eCmdFormation) == formations);
    CHILD_CHECK(!Moved(9, before));
    g_AXChess.m_bActive = 0;
    g_AXChess.m_bStarted = 0;
    CHILD_CHECK(Send(0, MoveToCell(9, 6, 6)));
    RunFrames(1);
    CHILD_CHECK(QueuedMoves() == moves + 1);
    RunFrames(40);
    CHILD_CHECK(Moved(9, before));
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(GameMessageDispatch, PauseAndGameSpeedReachTheSessionAndTheServer) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartDispatchSkirmish());
    std::vector<SNetNotice> notices;
    auto keep = [](const SNetNotice& n, void* user) { static_cast<std::vector<SNetNotice>*>(user)->push_back(n); };
    for (DWORD kind : {kNetNoticePause, kNetNoticeResume}) NetSubscribeNotices(kind, keep, &notices);
    // The status hub (the sound listens to it) hears the pause and the resume.
    CMessageControl statusHub("NetStatusTest");
    CMessageControl statusListener("StatusListener");
    g_pNetStatusMessages = &statusHub;
    for (BYTE kind : {kNetStatusPause, kNetStatusResume}) statusListener.Subscribe(&statusHub, kind);
    SNetMsgPause pause;
    pause.bRequest = 1;
    pause.ucReason = 4;
    CHILD_CHECK(Send(0, pause));
    RunFrames(1);
    CHILD_CHECK((g_GameControl.GetFlags() & GAMECONTROL_FLAG_PAUSED_MESSAGE) != 0);
    const LONG frame = g_pGameServer->m_iServerFrame;
    RunFrames(3);
    CHILD_CHECK(g_pGameServer->m_iServerFrame == frame);
    pause.bRequest = 0;
    CHILD_CHECK(Send(0, pause));
    RunFrames(2);
    CHILD_CHECK((g_GameControl.GetFlags() & GAMECONTROL_FLAG_PAUSED_MESSAGE) == 0);
    CHILD_CHECK(g_pGameServer->m_iServerFrame > frame);
    CHILD_CHECK(notices.size() == 2 && notices[0].dwKind == kNetNoticePause && notices[1].dwKind == kNetNoticeResume);
    CHILD_CHECK(notices[0].adwValues[0] == 0 && notices[0].adwValues[1] == 4);
    CHILD_CHECK(statusListener.QueueLength(&statusHub) == 2);
    CHILD_CHECK(statusListener.GetNextMessage(&statusHub)->type == kNetStatusPause);
    CHILD_CHECK(statusListener.GetNextMessage(&statusHub)->type == kNetStatusResume);
    g_pNetStatusMessages = nullptr;

    g_pConsole = new CConsole();
    g_pConsole->RegisterVariable("g_GameSpeed", "30", 0, nullptr, nullptr, nullptr);
    const struct {
      DWORD speed;
      DWORD rate;
    } cases[] = {{60, 60}, {0, 60}, {1001, 60}, {1000, 1000}, {15, 15}};
    for (const auto& c : cases) {
      SNetMsgGameSpeed speed;
      speed.dwSpeed = c.speed;
      CHILD_CHECK(Send(0, speed));
      RunFrames(1);
      CHILD_CHECK(g_pGameServer->m_iFramesPerSecond == c.rate);
      CHILD_CHECK(g_pGameServer->m_i64FrameLength == 1000000ull / c.rate);
      CHILD_CHECK(g_pConsole->GetVariableString(g_pConsole->FindVariable("g_GameSpeed")) == std::to_string(c.rate));
    }
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

std::vector<BYTE> GiftRecord(BYTE receiver, BYTE resource, LONG amount) {
  SNetMsgGiveResources gift;
  gift.ucReceiver = receiver;
  gift.ucResource = resource;
  gift.iAmount = amount;
  return NetEncode(gift);
}

// Each check of a gift at its limit and one past it: the slots 0 to 11,
// the kinds gold, wood and gem, an amount above 0; a gift larger than the
// giver's stock moves the stock.
TEST(GameMessageDispatch, ResourceGiftsAreCheckedAndClampedToTheGiversStock) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartDispatchSkirmish());
    for (int id : {1, 11, 12}) CPlayer::Get(id)->SetExisting(true);
    const struct {
      const char* name;
      BYTE sender;
      BYTE receiver;
      BYTE resource;
      LONG amount;
      float stock;
      DWORD code;
      float moved;
    } cases[] = {
        {"wood", 0, 1, 1, 100, 300.0f, 0, 100.0f},
        {"gold", 0, 1, 0, 100, 300.0f, 0, 100.0f},
        {"gem", 0, 1, 3, 100, 300.0f, 0, 100.0f},
        {"kind 2", 0, 1, 2, 100, 300.0f, kNetRecordBad, 0.0f},
        {"kind 4", 0, 1, 4, 100, 300.0f, kNetRecordBad, 0.0f},
        {"to player 11", 0, 11, 1, 100, 300.0f, 0, 100.0f},
        {"to player 12", 0, 12, 1, 100, 300.0f, kNetRecordBad, 0.0f},
        {"from player 11", 11, 1, 1, 100, 300.0f, 0, 100.0f},
        {"from player 12", 12, 1, 1, 100, 300.0f, kNetRecordBad, 0.0f},
        {"to the giver", 1, 1, 1, 100, 300.0f, kNetRecordBad, 0.0f},
        {"to a player who does not exist", 0, 9, 1, 100, 300.0f, kNetRecordBad, 0.0f},
        {"amount 1", 0, 1, 1, 1, 300.0f, 0, 1.0f},
        {"amount 0", 0, 1, 1, 0, 300.0f, kNetRecordBad, 0.0f},
        {"a negative amount", 0, 1, 1, -50, 300.0f, kNetRecordBad, 0.0f},
        {"the whole stock", 0, 1, 1, 300, 300.0f, 0, 300.0f},
        {"one more than the stock", 0, 1, 1, 301, 300.0f, 0, 300.0f},
        {"the window's rounded stock", 0, 1, 1, 250, 249.5f, 0, 249.5f},
        {"a giver with nothing", 0, 1, 1, 100, 0.0f, 0, 0.0f},
        {"a giver in debt", 0, 1, 1, 100, -5.0f, 0, 0.0f},
    };
    for (const auto& c : cases) {
      g_aPlayerRecords[c.receiver].afResources[c.resource % kPlayerResourceCount] = 10.0f;
      g_aPlayerRecords[c.sender].afResources[c.resource % kPlayerResourceCount] = c.stock;
      const std::vector<BYTE> record = GiftRecord(c.receiver, c.resource, c.amount);
      const DWORD code = g_GameMessageDispatcher.Apply(c.sender, record.data(), static_cast<DWORD>(record.size()), false);
      const float* from = g_aPlayerRecords[c.sender].afResources;
      const float* to = g_aPlayerRecords[c.receiver].afResources;
      const int r = c.resource % kPlayerResourceCount;
      if (code != c.code || (c.receiver != c.sender && (from[r] != c.stock - c.moved || to[r] != 10.0f + c.moved)))
        std::fprintf(stderr, "case %s: %#x, %g, %g\n", c.name, static_cast<unsigned>(code), from[r], to[r]);
      CHILD_CHECK(code == c.code);
      if (c.receiver != c.sender) {
        CHILD_CHECK(from[r] == c.stock - c.moved);
        CHILD_CHECK(to[r] == 10.0f + c.moved);
      } else {
        CHILD_CHECK(from[r] == c.stock);
      }
    }
    // Through the peer: the clamped gift moves exactly the giver's stock,
    // and both trade balances follow it.
    PlayerStatistics* giver = GetPlayerStatisticsTarget(0);
    PlayerStatistics* taker = GetPlayerStatisticsTarget(1);
    CHILD_CHECK(giver != nullptr && taker != nullptr);
    const float giverBalance = giver->m_afTradeBalance[3];
    const float takerBalance = taker->m_afTradeBalance[3];
    g_aPlayerRecords[0].afResources[3] = 37.25f;
    g_aPlayerRecords[1].afResources[3] = 0.0f;
    SNetMsgGiveResources gift;
    gift.ucReceiver = 1;
    gift.ucResource = 3;
    gift.iAmount = 1000;
    CHILD_CHECK(Send(0, gift));
    RunFrames(1);
    CHILD_CHECK(g_aPlayerRecords[0].afResources[3] == 0.0f);
    CHILD_CHECK(g_aPlayerRecords[1].afResources[3] == 37.25f);
    CHILD_CHECK(giver->m_afTradeBalance[3] == giverBalance - 37.25f);
    CHILD_CHECK(taker->m_afTradeBalance[3] == takerBalance + 37.25f);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(GameMessageDispatch, ChatSignalCheatAndRelationsBecomeNotices) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartDispatchSkirmish());
    g_PlayerSession.bLockTeams = false;
    g_PlayerSession.iGameType = 0;
    std::vector<SNetNotice> notices;
    auto keep = [](const SNetNotice& n, void* user) { static_cast<std::vector<SNetNotice>*>(user)->push_back(n); };
    for (DWORD kind : {kNetNoticeChat, kNetNoticeSignal, kNetNoticeCheat, kNetNoticeRelation})
      NetSubscribeNotices(kind, keep, &notices);
    CNetGamePeer* peer = CNet::GetPeer();
    SNetMsgChat chat;
    chat.strText = "hello there";
    std::vector<BYTE> record = NetEncode(chat);
    CHILD_CHECK(peer->SendChatMessage(0, 253, record.data(), static_cast<DWORD>(record.size())));
    SNetMsgSignal signal;
    signal.ucSignal = 0;
    signal.target = MoveToCell(9, 1, 1).target;
    record = NetEncode(signal);
    CHILD_CHECK(peer->SendChatMessage(0, 253, record.data(), static_cast<DWORD>(record.size())));
    SNetMsgCheat cheat;
    cheat.ucValue = 2;
    CHILD_CHECK(Send(0, cheat));
    SNetMsgRelation relation;
    relation.ucPlayer = 1;
    relation.ucValue = 0;
    CHILD_CHECK(Send(0, relation));
    RunFrames(1);
    CHILD_CHECK(notices.size() == 4);
    CHILD_CHECK(notices[0].dwKind == kNetNoticeChat && notices[0].adwValues[0] == 0 &&
                notices[0].adwValues[1] == 253 && notices[0].strText == "hello there");
    CHILD_CHECK(notices[1].dwKind == kNetNoticeSignal && notices[1].target.kind == Complexid::KIND_MAPPOS &&
                notices[1].target.mpPos.sp.x == signal.target.mpPos.sp.x);
    CHILD_CHECK(notices[2].dwKind == kNetNoticeCheat && notices[2].adwValues[1] == 2);
    CHILD_CHECK(notices[3].dwKind == kNetNoticeRelation && notices[3].adwValues[1] == 1);
    CHILD_CHECK(CPlayer::GetRelation(0, 1) == 0);
    // The chat line joined the triggers' chat list in its frame (the
    // signal did not).
    const std::vector<STriggerChatLine>& lines = GetTriggerChatList();
    CHILD_CHECK(lines.size() == 1);
    CHILD_CHECK(lines[0].ucSender == 0 && lines[0].text == "hello there");
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// The skirmish of this process as the host of a game between machines,
// with a stand-in guest (its own peer and transport on 127.0.0.1) that
// plays slot 1: the guest's selection and move of its swordsman, queued at
// its frame F, reach the game at frame F + 3 and move the unit; while the
// guest is silent the game holds its frame, waits for players (session
// flag bit 12) once the silence lasts longer than ordinary lag, and goes on
// once the guest's turns come again.
TEST(GameMessageDispatch, AGuestMachinesOrdersRunAtTheirTurnAndItsSilenceHoldsTheFrame) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartDispatchSkirmish());
    CNetTransport hostTransport;
    CNetTransport guestTransport;
    CHILD_CHECK(hostTransport.Open(0) == 0 && guestTransport.Open(0) == 0);
    // The session's stepped clock, so that the waits are measured in passes.
    for (CNetTransport* t : {&hostTransport, &guestTransport})
      t->SetClock([] { return static_cast<QWORD>(g_llSessionTestClockNs / 1000); });
    sockaddr_in toGuest{}, toHost{};
    toGuest.sin_family = toHost.sin_family = AF_INET;
    toGuest.sin_addr.s_addr = toHost.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    toGuest.sin_port = htons(guestTransport.GetPort());
    toHost.sin_port = htons(hostTransport.GetPort());
    CHILD_CHECK(hostTransport.AddConnection(1, toGuest) && guestTransport.AddConnection(1, toHost));
    CNetGamePeer* host = CNet::GetPeer();
    CTurnsForwarder hostForwarder(*host);
    hostTransport.SetListener(&hostForwarder);
    CNetGamePeer guest;
    CTurnsWorld world;
    CTurnsForwarder guestForwarder(guest);
    guestTransport.SetListener(&guestForwarder);
    const DWORD base = static_cast<DWORD>(g_pGameServer->m_iServerFrame);
    world.frame = base;
    guest.SetDispatcher(&world);
    guest.SetFrameHost(&world);
    guest.SetOwnedPlayers(2);
    guest.StartGame(nullptr);
    guest.StartNetworkGame(&guestTransport, false, 1, {});
    guest.EnterGameMode();
    host->SetOwnedPlayers(1);
    host->StartNetworkGame(&hostTransport, true, 0, {{1, 2}});
    bool guestRuns = true;
    auto pass = [&] {
      hostTransport.Think();
      if (guestRuns) {
        guestTransport.Think();
        guest.Think(0, 0, 0);
        world.RunFrame();
      }
      RunFrames(1);
    };
    while (world.frame < base + 10) pass();
    const Vec3 before = PosOf(kSwordsman1);
    const DWORD queuedAt = world.frame;
    std::vector<BYTE> record = NetEncode(Selection({kSwordsman1}));
    CHILD_CHECK(guest.Send(1, record.data(), static_cast<DWORD>(record.size()), 0));
    record = NetEncode(MoveToCell(kSwordsman1, 3, 3));
    CHILD_CHECK(guest.Send(1, record.data(), static_cast<DWORD>(record.size()), 0));
    for (int i = 0; i < 60; ++i) pass();
    const std::vector<SNetRecordedMessage>& recording = host->GetRecording();
    CHILD_CHECK(recording.size() == 2);
    CHILD_CHECK(recording[0].ucSender == 1 && recording[0].dwFrame == queuedAt + kNetTurnLead);
    CHILD_CHECK(recording[1].record[0] == kNetMsgMove && recording[1].dwFrame == queuedAt + kNetTurnLead);
    CHILD_CHECK(Moved(kSwordsman1, before));
    CHILD_CHECK(world.applied.size() == 2 && world.applied[1].dwFrame == queuedAt + kNetTurnLead);
    // The guest falls silent: the game waits with its frame held.
    guestRuns = false;
    for (int i = 0; i < 10; ++i) pass();
    const LONG held = g_pGameServer->m_iServerFrame;
    for (int i = 0; i < 10; ++i) pass();
    CHILD_CHECK(g_pGameServer->m_iServerFrame == held);
    // Twenty passes are a lag, not yet a wait for players.
    CHILD_CHECK(host->IsWaiting());
    CHILD_CHECK((g_GameControl.GetFlags() & GAMECONTROL_FLAG_WAITING) == 0);
    AdvanceSessionTestClockUs(kNetWaitShownAfter);
    RunFrames(1);
    CHILD_CHECK(g_pGameServer->m_iServerFrame == held);
    CHILD_CHECK((g_GameControl.GetFlags() & GAMECONTROL_FLAG_WAITING) != 0);
    CHILD_CHECK(host->IsWaiting());
    guestRuns = true;
    for (int i = 0; i < 10; ++i) pass();
    CHILD_CHECK(g_pGameServer->m_iServerFrame > held);
    CHILD_CHECK((g_GameControl.GetFlags() & GAMECONTROL_FLAG_WAITING) == 0);
    host->Leave(0, kNetLeaveCode);
    guest.EndGame();
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// A machine dropped by the network: its player is disconnected and has
// left, the HUD's "has left the game" notice comes once, and the game runs
// on. A guest that lost its host leaves the game and the main menu shows
// why.
TEST(GameMessageDispatch, ADroppedPlayerLeavesOnceAndALostHostEndsTheGame) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartDispatchSkirmish());
    std::vector<SNetNotice> notices;
    auto keep = [](const SNetNotice& n, void* user) { static_cast<std::vector<SNetNotice>*>(user)->push_back(n); };
    NetSubscribeNotices(kNetNoticePlayerLeft, keep, &notices);
    const int disconnected = CPlayer::Counters().disconnected;
    g_GameMessageDispatcher.OnPlayerDropped(1);
    g_GameMessageDispatcher.OnPlayerDropped(1);
    CHILD_CHECK(notices.size() == 1);
    CHILD_CHECK(notices[0].adwValues[0] == 1);
    CHILD_CHECK(CPlayer::Get(1)->HasFlag(kPlayerFlagDisconnected));
    CHILD_CHECK(CPlayer::Get(1)->HasFlag(kPlayerFlagLeft));
    CHILD_CHECK(CPlayer::Counters().disconnected == disconnected + 1);
    CHILD_CHECK(!CPlayer::Get(0)->HasFlag(kPlayerFlagDisconnected));
    const LONG frame = g_pGameServer->m_iServerFrame;
    RunFrames(5);
    CHILD_CHECK(g_pGameServer->m_iServerFrame == frame + 5);
    g_GameMessageDispatcher.OnHostLost(0x8004A034u);
    CHILD_CHECK((g_GameControl.GetFlags() & GAMECONTROL_FLAG_LEAVING) != 0);
    CHILD_CHECK(ui::HasPendingMessageBox());
    CHILD_CHECK(ui::GetPendingMessageText() == XxxGetErrorText(0x8004A034u));
    // Straight to the main menu: no statistics of the cut-off game.
    CHILD_CHECK(g_GameControl.TakeSkipStatistics());
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(GameMessageDispatch, MessagesTheGameCannotTakeAreRefusedAndChangeNothing) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartDispatchSkirmish());
    CHILD_CHECK(Send(0, Selection({9, 10})));
    RunFrames(1);
    CommandControl* control = g_pGameServer->GetCommandContainer()->GetControl();
    const SEntityType* type = GetEntityType(1);
    CHILD_CHECK(type != nullptr);
    SNetMsgProduce wrongId;
    wrongId.dwTypeIndex = 1;
    wrongId.dwUniqueId = type->etiIndex.dwUniqueId + 1;
    SNetMsgProduce noType;
    noType.dwTypeIndex = 0;
    SNetMsgProduce pastTable;
    pastTable.dwTypeIndex = 0xFFFF;
    SNetMsgMove formation = MoveToCell(9, 2, 2);
    formation.iFormation = 3;
    SNetMsgSave path;
    path.strName = "..\\Other.sav";
    SNetMsgChat chat;
    chat.dwRecipient = 12;
    const struct {
      const char* name;
      std::vector<BYTE> record;
      DWORD code;
    } cases[] = {
        {"a type whose unique id differs", NetEncode(wrongId), kNetRecordBad},
        {"type index 0", NetEncode(noType), kNetRecordBad},
        {"a type past the table", NetEncode(pastTable), kNetRecordBad},
        {"formation 3", NetEncode(formation), kNetRecordBad},
        {"a save name with a folder", NetEncode(path), kNetRecordBad},
        {"chat to player 12", NetEncode(chat), kNetRecordBad},
        {"a cut move", std::vector<BYTE>{kNetMsgMove, 2, 0}, kNetRecordCut},
    };
    ClearTriggerChatList();
    for (const auto& c : cases) {
      const DWORD serial = control->GetCommandCounter();
      const DWORD code = g_GameMessageDispatcher.Apply(0, c.record.data(), static_cast<DWORD>(c.record.size()), false);
      if (code != c.code) std::fprintf(stderr, "case %s: %#x\n", c.name, static_cast<unsigned>(code));
      CHILD_CHECK(code == c.code);
      CHILD_CHECK(control->GetCommandCounter() == serial);
    }
    CHILD_CHECK(g_GameControl.GetPendingSave().GetLength() == 0);
    CHILD_CHECK(GetTriggerChatList().empty());  // a refused chat line reaches no trigger
    CHILD_CHECK(g_GameMessageDispatcher.GetSelection(0).size() == 2);
    // The same type by its own unique id is taken.
    SNetMsgProduce produce;
    produce.dwTypeIndex = 1;
    produce.dwUniqueId = type->etiIndex.dwUniqueId;
    const std::vector<BYTE> record = NetEncode(produce);
    CHILD_CHECK(g_GameMessageDispatcher.Apply(0, record.data(), static_cast<DWORD>(record.size()), false) == 0);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// The index of the sample's type of this name (0: none).
DWORD TypeIndexOf(const char* name) {
  for (int i = 1; i <= g_wEntityTypeCount; ++i) {
    const SEntityType* type = GetEntityType(i);
    if (type != nullptr && std::strcmp(type->szName.GetText(), name) == 0) return static_cast<DWORD>(i);
  }
  return 0;
}

Complexid EntityTarget(WORD slot) {
  Complexid target;
  target.AssignEntityId(IdOf(slot));
  return target;
}

// Each unit order reaches the issue of its own kind for the sender's
// selection: the command it queues is of that kind, for the sender, with
// the units the sender chose.
TEST(GameMessageDispatch, EveryUnitOrderQueuesTheCommandOfItsKind) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartDispatchSkirmish());
    const DWORD peasant = TypeIndexOf("Peasant");
    const DWORD barracks = TypeIndexOf("Barracks");
    CHILD_CHECK(peasant != 0 && barracks != 0);
    const Complexid ground = MoveToCell(9, 6, 6).target;
    SNetMsgMove formation = MoveToCell(9, 6, 6);
    formation.iFormation = 1;
    SNetMsgAttack attack;
    attack.target = EntityTarget(kSwordsman1);
    SNetMsgBuild build;
    build.wType = static_cast<WORD>(barracks);
    build.site = MoveToCell(8, 4, 4).target;
    SNetMsgWall wall;
    wall.wType = static_cast<WORD>(barracks);
    wall.pos = ground.mpPos;
    wall.afValues[0] = 4.0f;
    SNetMsgBuildTwoSites twoSites;
    twoSites.firstSite = MoveToCell(8, 4, 4).target;
    twoSites.wFirstType = static_cast<WORD>(barracks);
    twoSites.secondSite = MoveToCell(8, 10, 4).target;
    twoSites.wSecondType = static_cast<WORD>(barracks);
    SNetMsgProduce produce;
    produce.dwTypeIndex = peasant;
    produce.dwUniqueId = GetEntityType(static_cast<int>(peasant))->etiIndex.dwUniqueId;
    SNetMsgHarvest harvest;
    harvest.target = IdOf(31);
    SNetMsgGarrison garrison;
    garrison.target = EntityTarget(4);
    SNetMsgUnGarrison unload;
    unload.target = ground;
    SNetMsgRally rally;
    rally.target = ground;
    SNetMsgCancelProduction cancel;
    SNetMsgActivateWeapon weapon;
    SNetMsgAutoCast autoCast;
    autoCast.dwState = 1;
    SNetMsgAutoRepair autoRepair;
    autoRepair.ucValue = 1;
    SNetMsgPatrol patrol;
    patrol.target = ground;
    SNetMsgPickUp pickUp;
    pickUp.target = ground;
    SNetMsgSelfKill selfKill;
    const struct {
      const char* name;
      std::vector<WORD> units;
      std::vector<BYTE> record;
      BYTE command;
      // How many units the command holds (a build of two sites takes one
      // worker).
      LONG holds;
    } cases[] = {
        {"move", {9, 10}, NetEncode(MoveToCell(9, 6, 6)), eCmdMove, 2},
        {"move in formation", {9, 10}, NetEncode(formation), eCmdFormation, 2},
        {"stop", {9, 10}, NetEncode(SNetMsgStop{}), eCmdStop, 2},
        {"attack", {9, 10}, NetEncode(attack), eCmdAttack, 2},
        {"build", {8}, NetEncode(build), eCmdBuild, 1},
        {"wall", {8}, NetEncode(wall), eCmdBuildWall2, 1},
        {"two sites", {7, 8}, NetEncode(twoSites), eCmdBuild, 1},
        {"produce", {3}, NetEncode(produce), eCmdProduce, 1},
        {"harvest", {5}, NetEncode(harvest), eCmdHarvest, 1},
        {"garrison", {9}, NetEncode(garrison), eCmdGarrison, 1},
        {"unload", {4}, NetEncode(unload), eCmdUnGarrison, 1},
        {"rally point", {3}, NetEncode(rally), eCmdSetRally, 1},
        {"cancel production", {3}, NetEncode(cancel), eCmdCancelProduction, 1},
        {"activate weapon", {13, 14}, NetEncode(weapon), eCmdActivateWeapon, 2},
        {"auto-cast", {13, 14}, NetEncode(autoCast), eCmdSetAutoCast, 2},
        {"auto-repair", {5, 6}, NetEncode(autoRepair), eCmdSetAutoRepair, 2},
        {"hold position", {9, 10}, NetEncode(SNetMsgHoldPosition{}), eCmdHoldPosition, 2},
        {"patrol", {9, 10}, NetEncode(patrol), eCmdPatrol, 2},
        {"pick up", {9, 10}, NetEncode(pickUp), eCmdPickupItem, 2},
        {"self-kill", {11, 12}, NetEncode(selfKill), eCmdSelfKill, 2},
    };
    CommandControl* control = g_pGameServer->GetCommandContainer()->GetControl();
    for (const auto& c : cases) {
      SNetMsgSelection selection;
      for (WORD slot : c.units) selection.ids.push_back(IdOf(slot));
      const std::vector<BYTE> chosen = NetEncode(selection);
      CHILD_CHECK(g_GameMessageDispatcher.Apply(0, chosen.data(), static_cast<DWORD>(chosen.size()), false) == 0);
      const DWORD serial = control->GetCommandCounter();
      const DWORD code = g_GameMessageDispatcher.Apply(0, c.record.data(), static_cast<DWORD>(c.record.size()), false);
      const CmdBase* last = control->FindBySerial(control->GetCommandCounter());
      const bool right = code == 0 && control->GetCommandCounter() > serial && last != nullptr &&
                         last->GetType() == c.command && last->m_cPlayer == 0 &&
                         last->m_Entities.GetCount() == c.holds;
      if (!right)
        std::fprintf(stderr, "case %s: code %#x, commands %u -> %u, type %d, units %d\n", c.name,
                     static_cast<unsigned>(code), static_cast<unsigned>(serial),
                     static_cast<unsigned>(control->GetCommandCounter()), last != nullptr ? last->GetType() : -1,
                     last != nullptr ? static_cast<int>(last->m_Entities.GetCount()) : -1);
      CHILD_CHECK(right);
    }
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// The positions of every live entity, as text.
std::string EntityLines() {
  std::string text;
  for (DWORD slot = 1; slot < kEntityTableSize; ++slot) {
    const SEntity& e = g_pEntityTable[slot];
    if (e.pType == nullptr || e.Id.Resolve() != &e) continue;
    char line[128];
    std::snprintf(line, sizeof(line), "%u %u %.6f %.6f %.3f\n", static_cast<unsigned>(slot), e.Owner, e.fpPos.x,
                  e.fpPos.y, e.fHp);
    text += line;
  }
  return text;
}

TEST(GameMessageDispatch, RecordedMessagesPlayedBackReproduceTheGame) {
  const int answer = SimTestInChild([] {
    // Both games start from one synchronised stream, as a replay starts
    // from its game's start block.
    const DWORD seed = 7;
    CSyncRand::st_SetFixedStartSeed(&seed);
    CHILD_CHECK(StartDispatchSkirmish());
    const LONG start = g_pGameServer->m_iServerFrame;
    g_GatheringLines.clear();
    g_dwGatherings = g_pGameServer->m_pGameServerCrc != nullptr ? g_pGameServer->m_pGameServerCrc->GetGatherings() : 0;
    CHILD_CHECK(Send(0, Selection({9, 10, 13})));
    CHILD_CHECK(Send(0, MoveToCell(9, 8, 3)));
    RunFrames(15);
    SNetMsgMove attack = MoveToCell(9, 12, 12);
    attack.dwFlags = kNetOrderFlagOption;
    CHILD_CHECK(Send(0, attack));
    RunFrames(10);
    CHILD_CHECK(Send(0, Selection({11, 12})));
    CHILD_CHECK(Send(0, MoveToCell(11, -3, 5)));
    RunFrames(60);
    const LONG end = g_pGameServer->m_iServerFrame;
    const std::string live = EntityLines();
    const std::string liveGatherings = g_GatheringLines;
    // 85 frames: the gatherings of frames 30, 60 and 90 at most.
    CHILD_CHECK(liveGatherings.find("state ") != std::string::npos);
    const std::vector<SNetRecordedMessage> recording = CNet::GetPeer()->GetRecording();
    CHILD_CHECK(recording.size() == 5);
    g_GameControl.LeaveGame(false);
    g_GameControl.EndGame();

    CHILD_CHECK(StartDispatchSkirmish());
    CHILD_CHECK(g_pGameServer->m_iServerFrame == start);
    g_GatheringLines.clear();
    g_dwGatherings = g_pGameServer->m_pGameServerCrc != nullptr ? g_pGameServer->m_pGameServerCrc->GetGatherings() : 0;
    CNet::GetPeer()->SetReplay(recording);
    RunFrames(end - start);
    CHILD_CHECK(g_pGameServer->m_iServerFrame == end);
    const std::string replayed = EntityLines();
    if (replayed != live) std::fprintf(stderr, "live:\n%s\nreplayed:\n%s\n", live.c_str(), replayed.c_str());
    CHILD_CHECK(replayed == live);
    // The frame checksums gathered on the way agree line for line.
    if (g_GatheringLines != liveGatherings)
      std::fprintf(stderr, "live:\n%s\nreplayed:\n%s\n", liveGatherings.c_str(), g_GatheringLines.c_str());
    CHILD_CHECK(g_GatheringLines == liveGatherings);
    CHILD_CHECK(CNet::GetPeer()->GetRecording() == recording);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// During a replay the interface lets its viewer command nothing; the
// replayed orders still move their senders' units, and only theirs.
TEST(GameMessageDispatch, AReplayedOrderMovesItsSendersUnitsOnly) {
  const int answer = SimTestInChild([] {
    // The opponent plays no race strategy here: these orders' units are
    // watched against units that stand still.
    AISetRaceTacticsEnabled(false);
    CHILD_CHECK(StartDispatchSkirmish());
    const int mode = g_PlayerSession.iGameMode;
    g_PlayerSession.iGameMode = kSessionReplay;
    const Vec3 own = PosOf(9), other = PosOf(kSwordsman1);
    const auto apply = [](const std::vector<BYTE>& record) {
      return g_GameMessageDispatcher.Apply(0, record.data(), static_cast<DWORD>(record.size()), true);
    };
    CHILD_CHECK(apply(NetEncode(Selection({9, kSwordsman1}))) == 0);
    CHILD_CHECK(apply(NetEncode(MoveToCell(9, 8, 3))) == 0);
    g_PlayerSession.iGameMode = mode;
    RunFrames(15);
    CHILD_CHECK(Moved(9, own));
    CHILD_CHECK(!Moved(kSwordsman1, other));
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// The frame control's kind 3 acts in the live game; read back from a
// replay it changes nothing.
TEST(GameMessageDispatch, AReplayedTuningChangesNothing) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartDispatchSkirmish());
    SNetMsgTuning tuning;
    tuning.dwSubCommand = kSyncTuneBaseDelay;
    tuning.fValue = 250.0f;
    const std::vector<BYTE> record = NetEncode(tuning);
    const int before = g_OutOfSyncCheck.GetBaseDelay();
    CHILD_CHECK(before != 250);
    const BYTE host = static_cast<BYTE>(CPlayer::GetLocalPlayerId());
    CHILD_CHECK(g_GameMessageDispatcher.Apply(host, record.data(), static_cast<DWORD>(record.size()), true) == 0);
    CHILD_CHECK(g_OutOfSyncCheck.GetBaseDelay() == before);
    CHILD_CHECK(g_GameMessageDispatcher.Apply(host, record.data(), static_cast<DWORD>(record.size()), false) == 0);
    CHILD_CHECK(g_OutOfSyncCheck.GetBaseDelay() == 250);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// ---- The ally chat's messages.

std::vector<std::string> g_AIChatSaid;
std::vector<std::vector<BYTE>> g_AIChatSent;
void AIChatTestSay(int ai, const char* text) { g_AIChatSaid.push_back(std::to_string(ai) + " " + text); }
void AIChatTestSend(BYTE, const BYTE* payload, DWORD size) { g_AIChatSent.emplace_back(payload, payload + size); }

// A computer player of slot 5 allied with the local player 0, who leads
// it: the local player's signal and chat line to the allies become its
// lines, and a kind-45 message reaches its chat in the frame it is carried
// out; a record cut short is refused and reaches no computer player.
TEST(GameMessageDispatch, AIChatMessagesReachTheComputerPlayersChat) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartDispatchSkirmish());
    for (int slot : {0, 5}) {
      g_aPlayerRecords[slot].aucRelations[slot == 0 ? 5 : 0] = kRelationAlly;
    }
    auto* holder = new CAIPlayerHolder(5, nullptr);
    g_aPlayerRecords[5].pAIHolder = holder;
    CAIP_Chat* chat = AIGetChat(holder->GetPlayer());
    CHILD_CHECK(chat != nullptr);
    AIGetTeam(holder->GetPlayer())->m_nLeader = 0;
    const SAIChatHooks hooks = {.pfnSendMessage = &AIChatTestSend, .pfnSay = &AIChatTestSay};
    AISetChatHooks(&hooks);
    CNetGamePeer* peer = CNet::GetPeer();
    SNetMsgChat line;
    line.strText = "Follow me";
    std::vector<BYTE> record = NetEncode(line);
    CHILD_CHECK(peer->SendChatMessage(0, 253, record.data(), static_cast<DWORD>(record.size())));
    SNetMsgSignal signal;
    signal.target = MoveToCell(9, 1, 1).target;
    record = NetEncode(signal);
    CHILD_CHECK(peer->SendChatMessage(0, 253, record.data(), static_cast<DWORD>(record.size())));
    RunFrames(1);
    // The lines leave as the local player's orders (at the player's think,
    // or now).
    chat->Think();
    std::vector<BYTE> follow, mark;
    for (DWORD word : {5u, 0u, static_cast<DWORD>(kAIChatFollow)}) AIChatPutDword(follow, word);
    for (DWORD word : {5u, 0u, static_cast<DWORD>(kAIChatSignal)}) AIChatPutDword(mark, word);
    AIChatPutPos(mark, signal.target.mpPos);
    CHILD_CHECK(g_AIChatSent.size() == 2 && g_AIChatSent[0] == follow && g_AIChatSent[1] == mark);
    // The order itself, and one cut short.
    SNetMsgAIChat order;
    for (DWORD word : {5u, 0u, static_cast<DWORD>(kAIChatFollow)}) AIChatPutDword(order.payload, word);
    CHILD_CHECK(Send(0, order));
    record = NetEncode(order);
    record.resize(record.size() - 1);
    CHILD_CHECK(peer->DispatchMessage(0, record.data(), static_cast<DWORD>(record.size()), false) == kNetRecordCut);
    RunFrames(1);
    // Carried out at the player's think in the frame, or now.
    chat->Think();
    CHILD_CHECK(AIGetTeam(holder->GetPlayer())->m_nRole == 3);
    CHILD_CHECK(g_AIChatSaid.size() == 1 && g_AIChatSaid[0] == "5 Yes master, I follow your lead.");
    AISetChatHooks(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
