#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "core/errors/XxxLog.h"
#include "net/GameStagingRoom.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "net/NetAddress.h"
#include "net/NetGamePeer.h"
#include "net/NetPeer.h"
#include "net/NetSystem.h"
#include "net/RoomKeys.h"
#include "net/StagingRules.h"
#include "net/tests/StagingRoomFixture.h"
#include "platform/win32/Win32Time.h"

namespace {

using StagingRoomMgrTest = StagingRoomFixture;

TEST_F(StagingRoomMgrTest, GuestJoinsAndBothSeeTheSameRoom) {
  m_A->UseSlots(2);
  m_B->UseSlots(2);
  m_A->settings.SetType(1);
  m_A->settings.SetSpeed(3);
  m_A->settings.SetLockTeams(true);
  ASSERT_EQ(m_A->mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
  EXPECT_EQ(m_A->mgr.m_iMaxPlayers, 2);
  ASSERT_EQ(m_B->mgr.JoinRoom(m_A->Address().c_str(), nullptr), 0u);
  Pump();
  EXPECT_EQ(m_B->Count("result 00000000"), 1u);
  EXPECT_EQ(m_A->Count("joined 1 Brun"), 1u);
  EXPECT_EQ(m_B->mgr.LocalSlot(), 1);
  for (int s = 0; s < kPlayerNormalCount; ++s) {
    EXPECT_EQ(m_A->aTable[s].HasFlag(kPlayerFlagExisting), m_B->aTable[s].HasFlag(kPlayerFlagExisting)) << s;
    EXPECT_STREQ(m_A->aTable[s].GetName(), m_B->aTable[s].GetName()) << s;
  }
  EXPECT_STREQ(m_B->aTable[0].GetName(), "Alda");
  for (int key : {71, 9, 73, 74, 75, 76, 77})
    EXPECT_EQ(m_B->mgr.GameKeyText(key), m_A->mgr.GameKeyText(key)) << key;
  EXPECT_EQ(m_B->settings.GetSpeed(), 3);
  EXPECT_EQ(m_B->settings.GetType(), 1);
  EXPECT_TRUE(m_B->settings.IsLockTeams());
  // The two machines' peers are connected, as the player table asks.
  const QWORD a = static_cast<QWORD>(m_A->aTable[0].m_adwNetId[1]) << 32 | m_A->aTable[0].m_adwNetId[0];
  const QWORD b = static_cast<QWORD>(m_A->aTable[1].m_adwNetId[1]) << 32 | m_A->aTable[1].m_adwNetId[0];
  EXPECT_NE(a, b);
  EXPECT_EQ(m_B->aTable[1].m_adwNetId[0], m_A->aTable[1].m_adwNetId[0]);
  EXPECT_TRUE(dynamic_cast<CGameStagingRoom*>(m_A->mgr.m_pRoom)->IsConnectedPair(0, 1));
  EXPECT_TRUE(dynamic_cast<CGameStagingRoom*>(m_B->mgr.m_pRoom)->IsConnectedPair(1, 0));
}

// The guest's slots are the host's: slots the scenario lacks are gone on
// both machines, an empty slot keeps its open or closed state.
TEST_F(StagingRoomMgrTest, GuestSeesOnlyTheHostsSlots) {
  m_A->UseSlots(4);
  m_A->aTable[2].SetType(kPlayerTypeClosed);
  ASSERT_EQ(m_A->mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
  ASSERT_EQ(m_B->mgr.JoinRoom(m_A->Address().c_str(), nullptr), 0u);
  Pump();
  ASSERT_EQ(m_B->Count("result 00000000"), 1u);
  ASSERT_EQ(m_B->mgr.LocalSlot(), 1);
  struct SCase {
    int slot;
    DWORD type;
    bool valid;
  };
  const SCase cases[] = {{2, kPlayerTypeClosed, true}, {3, kPlayerTypeOpen, true},   {4, kPlayerTypeInvalid, false},
                         {5, kPlayerTypeInvalid, false}, {11, kPlayerTypeInvalid, false}};
  for (const SCase& c : cases) {
    const CPlayer& p = m_B->aTable[c.slot];
    EXPECT_EQ(p.GetType(), c.type) << c.slot;
    EXPECT_EQ(p.IsValid(), c.valid) << c.slot;
    EXPECT_FALSE(p.HasFlag(kPlayerFlagExisting)) << c.slot;
  }
  EXPECT_TRUE(m_B->aTable[0].IsValid());
  EXPECT_TRUE(m_B->aTable[1].IsValid());
}

TEST_F(StagingRoomMgrTest, ReplayRoomUsesTheExtraSlots) {
  m_A->mgr.SetGameKind(2);
  m_A->aTable[0].SetExisting(false);
  m_A->aTable[15].SetName("Alda");
  m_A->aTable[15].SetType(kPlayerTypeHuman);
  m_A->aTable[15].SetExisting(true);
  m_A->aTable[16].SetType(kPlayerTypeOpen);
  for (int s = 17; s <= 26; ++s) m_A->aTable[s].SetType(kPlayerTypeInvalid);
  for (int s = 1; s < kPlayerNormalCount; ++s) m_A->aTable[s].SetType(kPlayerTypeOpen);
  ASSERT_EQ(m_A->mgr.OpenRoom("Replay", -1, "", false, 0, nullptr), 0u);
  EXPECT_EQ(m_A->mgr.m_iFirstSlot, 15);
  EXPECT_EQ(m_A->mgr.m_iLastSlot, 26);
  EXPECT_EQ(m_A->mgr.LocalSlot(), 15);
  ASSERT_EQ(m_B->mgr.JoinRoom(m_A->Address().c_str(), nullptr), 0u);
  Pump();
  EXPECT_EQ(m_B->Count("result 00000000"), 1u);
  EXPECT_EQ(m_B->mgr.m_iGameKind, 2);
  EXPECT_EQ(m_B->mgr.m_iFirstSlot, 15);
  EXPECT_EQ(m_B->mgr.LocalSlot(), 16);
  EXPECT_STREQ(m_B->aTable[15].GetName(), "Alda");
  EXPECT_FALSE(m_B->aTable[0].HasFlag(kPlayerFlagExisting));
  EXPECT_EQ(m_A->Count("joined 16 Brun"), 1u);
}

TEST_F(StagingRoomMgrTest, GuestKeyRequestsAreJudgedByTheHost) {
  HostAndJoin();
  // Allowed: its own colour.
  m_B->mgr.SendPlayerKey(&m_B->aTable[1], 81, "%d", 3);
  Pump();
  EXPECT_EQ(m_A->Count("player 1 81 3 -1"), 1u);
  EXPECT_EQ(m_B->Count("player 1 81 3 -1"), 1u);
  EXPECT_EQ(m_A->aTable[1].GetColorId(), 3);
  EXPECT_EQ(m_B->aTable[1].GetColorId(), 3);
  struct SCase {
    int slot;
    int key;
    const char* text;
  } refused[] = {
      {0, 81, "2"},    // another player's slot
      {1, 83, "3"},    // the type: host only
      {1, 81, "8"},    // the colour table's count
      {1, 82, "49"},   // handicap below 50
      {1, 82, "101"},  // handicap above 100
      {1, 79, "3"},    // nation past 2
      {1, 25, "15"},   // no such team
      {1, 25, "29"},   // the leader mark is the host's to give
      {1, 84, "101"},  // a percentage past 100
      {1, 81, "3x"},   // not a number
  };
  for (const SCase& c : refused) {
    m_A->events.clear();
    m_B->events.clear();
    m_B->mgr.SendPlayerKey(&m_B->aTable[c.slot], c.key, "%s", c.text);
    Pump();
    EXPECT_TRUE(m_A->events.empty()) << c.key << " " << c.text;
    ASSERT_EQ(m_B->events.size(), 1u) << c.key << " " << c.text;
    EXPECT_EQ(m_B->events[0], "error 8004A035 " + std::to_string(c.key));
  }
  EXPECT_EQ(m_A->aTable[0].GetColorId(), -1);
  EXPECT_EQ(m_A->aTable[1].GetType(), kPlayerTypeHuman);
  EXPECT_EQ(m_A->aTable[1].GetColorId(), 3);
  EXPECT_EQ(m_A->aTable[1].m_iHandicap, 100);
  // A game key from a guest is the host's alone.
  m_A->events.clear();
  m_B->events.clear();
  const int type = m_A->settings.GetType();
  m_B->mgr.SendGameKey(71, "%d", 1);
  Pump();
  EXPECT_EQ(m_B->events, std::vector<std::string>{"error 8004A035 71"});
  EXPECT_EQ(m_A->settings.GetType(), type);
}

// A guest may move itself to the observers only where its team box offers
// that entry: the host refuses team 27 while the Observers setting is none
// or on defeat, and for a must-fill slot of a game on the scenario's own
// settings.
TEST_F(StagingRoomMgrTest, TheObserversTeamOnlyWhenTheSettingOffersIt) {
  HostAndJoin();
  struct SCase {
    int observers;
    int type;
    bool mustFill;
    bool taken;
  } cases[] = {
      {0, 1, false, false}, {1, 1, false, false}, {2, 1, false, true},
      {3, 1, false, true},  {2, 0, true, false},  {2, 0, false, true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.observers) + " type " + std::to_string(c.type) + (c.mustFill ? " must-fill" : ""));
    // Back on team 0 first (always allowed).
    ASSERT_TRUE(m_A->mgr.StorePlayerKey(1, RoomKeys::kTeam, "0"));
    ASSERT_TRUE(m_A->mgr.StoreGameKey(RoomKeys::kObservers, std::to_string(c.observers).c_str()));
    ASSERT_TRUE(m_A->mgr.StoreGameKey(RoomKeys::kGameType, std::to_string(c.type).c_str()));
    m_A->aTable[1].ScenarioDefinition().ucHumanPlayable = c.mustFill ? 1 : 0;
    EXPECT_EQ(StagingMayObserve(m_A->mgr, 1), c.taken);
    Pump();
    m_A->events.clear();
    m_B->events.clear();
    m_B->mgr.SendPlayerKey(&m_B->aTable[1], RoomKeys::kTeam, "%d", kTeamObservers);
    Pump();
    EXPECT_EQ(m_A->aTable[1].GetTeam(), c.taken ? kTeamObservers : 0);
    const std::vector<std::string> answer =
        c.taken ? std::vector<std::string>{} : std::vector<std::string>{"error 8004A035 25"};
    std::vector<std::string> errors;
    for (const std::string& e : m_B->events)
      if (e.rfind("error", 0) == 0) errors.push_back(e);
    EXPECT_EQ(errors, answer);
  }
  // Nor may the host put a computer or its own slot there against the rule.
  ASSERT_TRUE(m_A->mgr.StorePlayerKey(1, RoomKeys::kTeam, "0"));
  ASSERT_TRUE(m_A->mgr.StoreGameKey(RoomKeys::kObservers, "0"));
  std::vector<SRoomKeyChange> changes;
  EXPECT_EQ(m_A->mgr.HostChangePlayerKey(SRoomAsker{true, 0}, 0, RoomKeys::kTeam, "27", changes), kRoomErrorRefused);
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(m_A->aTable[0].GetTeam(), 0);
}

TEST_F(StagingRoomMgrTest, RefusalsAreLoggedOncePerConnectionAndKey) {
  HostAndJoin();
  const size_t from = XxxMainLogText().size();
  for (int i = 0; i < 3; ++i) m_B->mgr.SendPlayerKey(&m_B->aTable[1], 82, "%d", 49);
  m_B->mgr.SendPlayerKey(&m_B->aTable[1], 83, "%d", 2);
  Pump();
  const std::string log = XxxMainLogText().substr(from);
  size_t refusals = 0;
  for (size_t at = log.find("Staging room: refused key"); at != std::string::npos;
       at = log.find("Staging room: refused key", at + 1))
    ++refusals;
  EXPECT_EQ(refusals, 2u) << log;
  EXPECT_EQ(m_B->Count("error 8004A035 82"), 3u);
}

TEST_F(StagingRoomMgrTest, HostChangesReachTheGuest) {
  HostAndJoin();
  const std::string speed = m_A->mgr.GameKeyText(73);
  m_A->mgr.SendPlayerKey(&m_A->aTable[1], 83, "%d", 3 | 2 << 8);
  m_A->mgr.SendGameKey(73, "%d", 4);
  Pump();
  EXPECT_EQ(m_B->Count("player 1 83 515 2"), 1u);
  EXPECT_EQ(m_B->aTable[1].GetType(), 3u);
  EXPECT_EQ(m_B->aTable[1].m_iDifficulty, 2);
  EXPECT_EQ(m_A->Count("game 73 4 " + speed), 1u);
  EXPECT_EQ(m_B->Count("game 73 4 " + speed), 1u);
  EXPECT_EQ(m_B->settings.GetSpeed(), 4);
  // A guest's chat goes through the host to everyone.
  m_B->mgr.m_pRoom->SendChat("hello\x08 there", 0);
  Pump();
  EXPECT_EQ(m_A->Count("chat 1 hello there"), 1u);
  EXPECT_EQ(m_B->Count("chat 1 hello there"), 1u);
}

TEST_F(StagingRoomMgrTest, TeamLeaderPassesLeadership) {
  m_A->UseSlots(3);
  m_B->UseSlots(3);
  ASSERT_EQ(m_A->mgr.OpenRoom("Teams", -1, "", false, 0, nullptr), 0u);
  m_A->mgr.AdmitPlayer(2, "Cora", 77, false, false);
  ASSERT_EQ(m_B->mgr.JoinRoom(m_A->Address().c_str(), nullptr), 0u);
  Pump();
  ASSERT_EQ(m_B->mgr.LocalSlot(), 1);
  // Slot 1 (B) leads team 4; slot 2 is in it too; slot 0 is elsewhere.
  m_A->mgr.SendPlayerKey(&m_A->aTable[1], 25, "%d", 4 + 28);
  m_A->mgr.SendPlayerKey(&m_A->aTable[2], 25, "%d", 4);
  Pump();
  ASSERT_TRUE(m_B->aTable[1].HasFlag(kPlayerFlagTeamLeader));
  // A non-leader's complement changes nothing.
  m_A->events.clear();
  m_A->mgr.SendPlayerKey(&m_A->aTable[2], 25, "%d", ~4);
  Pump();
  EXPECT_TRUE(m_A->events.empty());
  EXPECT_TRUE(m_A->aTable[1].HasFlag(kPlayerFlagTeamLeader));
  // The leader's complement gives the mark to slot 2.
  m_B->mgr.SendPlayerKey(&m_B->aTable[1], 25, "%d", ~4);
  Pump();
  for (SStagingSide* side : {m_A.get(), m_B.get()}) {
    EXPECT_FALSE(side->aTable[1].HasFlag(kPlayerFlagTeamLeader));
    EXPECT_TRUE(side->aTable[2].HasFlag(kPlayerFlagTeamLeader));
    EXPECT_EQ(side->aTable[2].GetTeam(), 4);
    EXPECT_EQ(side->Count("player 2 25 32 4"), 1u);
    EXPECT_EQ(side->Count("player 1 25 4 32"), 1u);
  }
}

TEST_F(StagingRoomMgrTest, KickedGuestLeaves) {
  HostAndJoin();
  m_A->mgr.Kick(&m_A->aTable[1], "bye");
  Pump();
  EXPECT_EQ(m_A->Count("left 1 8004A010"), 1u);
  EXPECT_EQ(m_B->Count("left 1 8004A010"), 1u);
  EXPECT_EQ(m_B->mgr.m_pRoom, nullptr);
  EXPECT_FALSE(m_A->aTable[1].HasFlag(kPlayerFlagExisting));
  EXPECT_EQ(m_A->mgr.FindOpenSlot(), 1);
  // A guest cannot kick.
  HostAndJoin();
  m_B->mgr.Kick(&m_B->aTable[0], "");
  Pump();
  EXPECT_EQ(m_B->events, std::vector<std::string>{"error 8004A035 0"});
  EXPECT_TRUE(m_A->aTable[0].HasFlag(kPlayerFlagExisting));
}

TEST_F(StagingRoomMgrTest, CountdownReachesGuestAndStartsTheGame) {
  HostAndJoin();
  std::vector<BYTE> block(3000);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<BYTE>(i * 7);
  m_A->mgr.SetStartDataSource([&] { return block; });
  ASSERT_EQ(m_A->mgr.StartCountdown(5000, 2500), 0u);
  EXPECT_EQ(m_A->mgr.StartCountdown(5000, 2500), kRoomErrorRefused);
  Pump(1, 0);
  EXPECT_EQ(m_A->Count("countdown 5000"), 1u);
  EXPECT_EQ(m_B->Count("countdown 5000"), 1u);
  Pump(10, 100);
  EXPECT_TRUE(m_B->mgr.m_pRoom->IsCountdownRunning());
  EXPECT_EQ(m_A->mgr.m_pRoom->CountdownRemaining(), 4000u);
  EXPECT_EQ(m_A->mgr.m_pRoom->CountdownElapsed(), 1000u);
  EXPECT_LE(m_B->mgr.m_pRoom->CountdownRemaining(), 4000u + 10);
  m_A->mgr.CancelCountdown();
  Pump();
  EXPECT_EQ(m_A->Count("cancelled"), 1u);
  EXPECT_EQ(m_B->Count("cancelled"), 1u);
  EXPECT_FALSE(m_B->mgr.m_pRoom->IsCountdownRunning());
  EXPECT_EQ(m_B->mgr.m_pRoom->CountdownRemaining(), 0x7FFFFFFFu);
  // Again, to the end.
  ASSERT_EQ(m_A->mgr.StartCountdown(5000, 2500), 0u);
  Pump(60, 100);
  EXPECT_EQ(m_A->Count("starts"), 1u);
  EXPECT_EQ(m_B->Count("starts"), 1u);
  EXPECT_EQ(m_B->mgr.m_pRoom->StartData(), block);
}

// A slot the scenario marks must-fill holds the start of a new game on the
// scenario's settings until a player takes it.
TEST_F(StagingRoomMgrTest, MustFillSlotsHoldTheStartUntilAPlayerTakesThem) {
  m_A->UseSlots(2);
  m_B->UseSlots(2);
  m_A->aTable[1].ScenarioDefinition().ucHumanPlayable = 1;
  m_A->settings.SetType(0);
  ASSERT_EQ(m_A->mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
  EXPECT_FALSE(m_A->mgr.m_bMustFillFilled);
  EXPECT_EQ(m_A->mgr.StartCountdown(300, 100), kRoomErrorRefused);
  Pump();
  EXPECT_EQ(m_A->Count("countdown 300"), 0u);
  // Other game types keep no marks.
  struct SCase {
    const char* type;
    bool filled;
  };
  for (const SCase& c : {SCase{"1", true}, SCase{"2", true}, SCase{"0", false}}) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(m_A->mgr.StoreGameKey(RoomKeys::kGameType, c.type));
    EXPECT_EQ(m_A->mgr.m_bMustFillFilled, c.filled);
  }
  // A guest takes the slot: the host may start.
  ASSERT_EQ(m_B->mgr.JoinRoom(m_A->Address().c_str(), nullptr), 0u);
  Pump();
  ASSERT_EQ(m_B->mgr.LocalSlot(), 1);
  EXPECT_TRUE(m_A->mgr.m_bMustFillFilled);
  ASSERT_EQ(m_A->mgr.StartCountdown(300, 100), 0u);
  Pump();
  // The guest goes: the slot is empty again and the countdown stops.
  m_B->mgr.LeaveRoom(0, 0x00048000);
  Pump();
  EXPECT_FALSE(m_A->mgr.m_bMustFillFilled);
  EXPECT_EQ(m_A->Count("cancelled"), 1u);
  EXPECT_EQ(m_A->mgr.StartCountdown(300, 100), kRoomErrorRefused);
  // A saved game keeps its own players: no marks.
  m_A->mgr.SetGameKind(1);
  ASSERT_EQ(m_A->mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
  EXPECT_TRUE(m_A->mgr.m_bMustFillFilled);
}

// The host's block carries its start table; the guest reads it with a game
// peer of its own and compares the scenario it names with its file's.
TEST_F(StagingRoomMgrTest, GuestStartsOnlyWithTheScenarioTheHostsBlockNames) {
  const GUID ours{0x5CE7A810u, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  const GUID other{0x5CE7A811u, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same ? "same scenario" : "other scenario");
    HostAndJoin();
    m_A->mgr.SetLocalScenarioSource([&] { return same ? ours : other; });
    m_A->mgr.SetStartDataSource([&] {
      CNetGamePeer table;
      EXPECT_TRUE(m_A->mgr.FillStartTable(table));
      CXxxDArrayBase array;
      CXxxMemStream out(CXxxMemStream::kModeWrite, &array);
      table.SerializeStartData(out);
      return std::vector<BYTE>(array.items, array.items + array.count);
    });
    CNetGamePeer guestPeer;
    m_B->mgr.SetStartBlockReader([&](const std::vector<BYTE>& block, GUID& named) {
      std::vector<BYTE> bytes(block);
      CXxxMemStream in;
      in.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(bytes.size()), bytes.data());
      guestPeer.SerializeStartData(in);
      named = guestPeer.GetStartScenario();
      return DWORD{0};
    });
    const QWORD a = static_cast<QWORD>(m_A->aTable[0].m_adwNetId[1]) << 32 | m_A->aTable[0].m_adwNetId[0];
    const QWORD b = static_cast<QWORD>(m_A->aTable[1].m_adwNetId[1]) << 32 | m_A->aTable[1].m_adwNetId[0];
    ASSERT_EQ(m_A->mgr.StartCountdown(300, 100), 0u);
    Pump(10, 50);
    ASSERT_TRUE(guestPeer.HasStartTable());
    EXPECT_EQ(guestPeer.GetNetId(0), a);
    EXPECT_EQ(guestPeer.GetNetId(1), b);
    EXPECT_EQ(guestPeer.GetMachineMasks(), (std::vector<DWORD>{1u, 2u}));
    EXPECT_EQ(m_A->Count("starts"), 1u);
    if (same) {
      EXPECT_EQ(m_B->Count("starts"), 1u);
      EXPECT_TRUE(m_B->mgr.m_pRoom != nullptr && m_B->mgr.m_pRoom->IsActive());
    } else {
      // The game does not start here: the guest leaves, and the host sees
      // it go at once.
      EXPECT_EQ(m_B->Count("starts"), 0u);
      EXPECT_EQ(m_B->Count("left 1 8004A037"), 1u);
      EXPECT_EQ(m_B->mgr.m_pRoom, nullptr);
      EXPECT_EQ(m_A->Count("left 1 8004A034"), 1u);
      EXPECT_FALSE(m_A->aTable[1].HasFlag(kPlayerFlagExisting));
    }
  }
}

// A guest whose game is set up on another scenario, or on none (it joined
// from the LAN desktop), takes its own file of the identifier the host's
// block names through the scenario loader; a block naming the zero
// identifier, or one this computer has no file of, or a loader that does
// not end on that scenario, makes the guest leave with 0x8004A037.
TEST_F(StagingRoomMgrTest, AGuestTakesItsOwnFileOfTheHostsScenarioOrLeaves) {
  const GUID hosts{0x5CE7A810u, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  const GUID others{0x5CE7A811u, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  struct SCase {
    const char* what;
    GUID named;     // the identifier the host's block names
    GUID guests;    // the scenario the guest's game is on before the start
    DWORD loader;   // the loader's answer
    bool switches;  // whether the loader sets the guest's game on the named one
    int loads;      // the loader's calls
    bool starts;
  };
  const SCase cases[] = {
      {"the same scenario: nothing to load", hosts, hosts, 0, false, 0, true},
      {"none set up yet: the file of that identifier", hosts, GUID{}, 0, true, 1, true},
      {"another scenario: the file of that identifier", hosts, others, 0, true, 1, true},
      {"no file of that identifier", hosts, GUID{}, kRoomErrorNoGameFile, false, 1, false},
      {"the file cannot be set up", hosts, others, 0x8004A802u, false, 1, false},
      {"a loader that leaves another scenario", hosts, others, 0, false, 1, false},
      {"the zero identifier matches no file, not even none", GUID{}, GUID{}, 0, false, 0, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    HostAndJoin();
    GUID local = c.guests;
    int loads = 0;
    std::vector<BYTE> loadedBlock;
    m_B->mgr.SetLocalScenarioSource([&] { return local; });
    m_B->mgr.SetStartBlockReader([&](const std::vector<BYTE>&, GUID& named) {
      named = c.named;
      return DWORD{0};
    });
    m_B->mgr.SetScenarioLoader([&](const GUID& id, const std::vector<BYTE>& block) {
      ++loads;
      EXPECT_EQ(std::memcmp(&id, &c.named, sizeof(GUID)), 0);
      loadedBlock = block;
      if (c.switches) local = id;
      return c.loader;
    });
    m_A->mgr.SetStartDataSource([] { return std::vector<BYTE>{7, 8, 9}; });
    ASSERT_EQ(m_A->mgr.StartCountdown(300, 100), 0u);
    Pump(10, 50);
    EXPECT_EQ(loads, c.loads);
    if (c.loads > 0) EXPECT_EQ(loadedBlock, (std::vector<BYTE>{7, 8, 9}));
    EXPECT_EQ(m_A->Count("starts"), 1u);
    if (c.starts) {
      EXPECT_EQ(m_B->Count("starts"), 1u);
      EXPECT_EQ(m_B->mgr.LocalSlot(), 1);
      EXPECT_TRUE(m_B->mgr.m_pRoom != nullptr && m_B->mgr.m_pRoom->IsActive());
    } else {
      EXPECT_EQ(m_B->Count("starts"), 0u);
      EXPECT_EQ(m_B->Count("left 1 8004A037"), 1u) << ::testing::PrintToString(m_B->events);
      EXPECT_EQ(m_B->mgr.m_pRoom, nullptr);
      EXPECT_EQ(m_A->Count("left 1 8004A034"), 1u);
    }
    m_A->mgr.LeaveRoom(0, 0x00048000);
    m_B->mgr.LeaveRoom(0, 0x00048000);
    Pump();
  }
}

// A guest whose reader refuses the block leaves with the reader's code.
TEST_F(StagingRoomMgrTest, GuestLeavesWhenItCannotReadTheHostsBlock) {
  HostAndJoin();
  m_B->mgr.SetStartBlockReader([](const std::vector<BYTE>&, GUID&) { return DWORD{0x80048811u}; });
  ASSERT_EQ(m_A->mgr.StartCountdown(300, 100), 0u);
  Pump(10, 50);
  EXPECT_EQ(m_B->Count("starts"), 0u);
  EXPECT_EQ(m_B->Count("left 1 80048811"), 1u);
}

TEST_F(StagingRoomMgrTest, GuestLeavingCancelsTheCountdown) {
  HostAndJoin();
  ASSERT_EQ(m_A->mgr.StartCountdown(5000, 2500), 0u);
  Pump();
  m_B->mgr.LeaveRoom(0, 0x00048000);
  Pump();
  EXPECT_EQ(m_A->Count("left 1 8004A034"), 1u);
  EXPECT_EQ(m_A->Count("cancelled"), 1u);
  EXPECT_FALSE(m_A->mgr.m_pRoom->IsCountdownRunning());
}

TEST_F(StagingRoomMgrTest, JoinRefusals) {
  // Full: a third machine finds both slots taken.
  HostAndJoin(2);
  m_C = std::make_unique<SStagingSide>(&m_dwNow, "Cora", true);
  ASSERT_EQ(m_C->mgr.OpenTransport(0), 0u);
  ASSERT_EQ(m_C->mgr.JoinRoom(m_A->Address().c_str(), nullptr), 0u);
  Pump();
  EXPECT_EQ(m_C->events, std::vector<std::string>{"result 8004A030"});
  EXPECT_EQ(m_C->mgr.m_pRoom, nullptr);
  EXPECT_TRUE(m_A->events.empty());
  // Counting down.
  m_A->mgr.LeaveRoom(0, 0);
  m_A->UseSlots(3);
  ASSERT_EQ(m_A->mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
  ASSERT_EQ(m_A->mgr.StartCountdown(5000, 2500), 0u);
  m_C->events.clear();
  ASSERT_EQ(m_C->mgr.JoinRoom(m_A->Address().c_str(), nullptr), 0u);
  Pump();
  EXPECT_EQ(m_C->events, std::vector<std::string>{"result 8004A031"});
  // Another protocol version.
  m_A->mgr.CancelCountdown();
  m_C->events.clear();
  m_C->mgr.SetJoinVersion(kNetProtocolVersion + 1);
  ASSERT_EQ(m_C->mgr.JoinRoom(m_A->Address().c_str(), nullptr), 0u);
  Pump();
  EXPECT_EQ(m_C->events, std::vector<std::string>{"result 8004A032"});
  EXPECT_FALSE(m_A->aTable[1].HasFlag(kPlayerFlagExisting));
}

TEST_F(StagingRoomMgrTest, ARoomWithAPasswordAdmitsOnlyAJoinThatCarriesIt) {
  const std::string password = "k3Q9zT0aWm7Lr2Xb5Nc8Vd1Ye4Uf6G";
  ASSERT_EQ(password.size(), 30u);
  m_A->UseSlots(2);
  m_B->UseSlots(2);
  ASSERT_TRUE(m_A->mgr.SetRoomPassword(password));
  ASSERT_EQ(m_A->mgr.OpenRoom("##Team##Alda_1", 2, "", true, 0, nullptr), 0u);
  EXPECT_EQ(m_A->mgr.RoomPassword(), password);
  struct SCase {
    const char* what;
    std::string given;
  };
  const SCase refused[] = {
      {"none", ""},
      {"another", "k3Q9zT0aWm7Lr2Xb5Nc8Vd1Ye4Uf6H"},
      {"one byte short", password.substr(0, 29)},
      {"upper case of another", "K3Q9ZT0AWM7LR2XB5NC8VD1YE4UF6G"},
  };
  for (const SCase& c : refused) {
    m_B->events.clear();
    ASSERT_TRUE(m_B->mgr.SetRoomPassword(c.given)) << c.what;
    ASSERT_EQ(m_B->mgr.JoinRoom(m_A->Address().c_str(), nullptr), 0u) << c.what;
    Pump();
    EXPECT_EQ(m_B->events, std::vector<std::string>{"result 8004A035"}) << c.what;
    EXPECT_EQ(m_B->mgr.m_pRoom, nullptr) << c.what;
    EXPECT_TRUE(m_B->mgr.RoomPassword().empty()) << c.what;
    EXPECT_TRUE(m_A->events.empty()) << c.what;
    EXPECT_FALSE(m_A->aTable[1].HasFlag(kPlayerFlagExisting)) << c.what;
  }
  // A refused join leaves every record open: Brun sets his own up again.
  m_B->events.clear();
  m_B->aTable[0].SetName("Brun");
  m_B->aTable[0].SetType(kPlayerTypeHuman);
  m_B->aTable[0].SetExisting(true);
  ASSERT_TRUE(m_B->mgr.SetRoomPassword(password));
  ASSERT_EQ(m_B->mgr.JoinRoom(m_A->Address().c_str(), nullptr), 0u);
  Pump();
  EXPECT_TRUE(m_B->Has("result 00000000"));
  EXPECT_EQ(m_A->events, std::vector<std::string>{"joined 1 Brun"});
  EXPECT_EQ(m_B->mgr.RoomPassword(), password);
  // The password held for that room only: leaving wipes it, and the next
  // room is open to a join without one.
  m_B->mgr.LeaveRoom(0, 0x00048000);
  EXPECT_TRUE(m_B->mgr.RoomPassword().empty());
  Pump();
  m_A->mgr.LeaveRoom(0, 0);
  EXPECT_TRUE(m_A->mgr.RoomPassword().empty());
  ASSERT_EQ(m_A->mgr.OpenRoom("Evening", 2, "", false, 0, nullptr), 0u);
  EXPECT_TRUE(m_A->mgr.RoomPassword().empty());
  m_B->events.clear();
  ASSERT_EQ(m_B->mgr.JoinRoom(m_A->Address().c_str(), nullptr), 0u);
  Pump();
  EXPECT_TRUE(m_B->Has("result 00000000"));
}

TEST_F(StagingRoomMgrTest, ARoomPasswordAtItsLimitsAndAJoinRequestMadeByHand) {
  struct SCase {
    std::string password;
    bool kept;
  };
  const SCase cases[] = {
      {std::string(30, 'p'), true},
      {std::string(31, 'p'), false},
      {"", true},
      {"with blank", false},
      {"tab\there", false},
      {std::string("del\x7f"), false},
      {"!~", true},
  };
  m_A->UseSlots(3);
  for (const SCase& c : cases) {
    EXPECT_EQ(m_A->mgr.SetRoomPassword(c.password), c.kept) << c.password;
    ASSERT_EQ(m_A->mgr.OpenRoom("Evening", 3, "", true, 0, nullptr), 0u);
    EXPECT_EQ(m_A->mgr.RoomPassword(), c.kept ? c.password : "") << c.password;
    m_A->mgr.LeaveRoom(0, 0);
  }
  // The request's body: the name, then the password, each a length byte
  // and its bytes.
  ASSERT_TRUE(m_A->mgr.SetRoomPassword("abc"));
  ASSERT_EQ(m_A->mgr.OpenRoom("Evening", 3, "", true, 0, nullptr), 0u);
  m_A->events.clear();
  m_C = std::make_unique<SStagingSide>(&m_dwNow, "Cora", true);
  ASSERT_EQ(m_C->mgr.OpenTransport(0), 0u);
  sockaddr_in host{};
  ASSERT_TRUE(NetParseAddress(&host, m_A->Address().c_str()));
  const std::vector<BYTE> right{4, 'C', 'o', 'r', 'a', 3, 'a', 'b', 'c'};
  const std::vector<BYTE> tooLong = [] {
    std::vector<BYTE> b{4, 'C', 'o', 'r', 'a', 31};
    b.insert(b.end(), 31, 'a');
    return b;
  }();
  const std::vector<BYTE> cut{4, 'C', 'o', 'r', 'a', 3, 'a', 'b'};
  const std::vector<BYTE> extra{4, 'C', 'o', 'r', 'a', 3, 'a', 'b', 'c', 0};
  // The room's letters with control bytes among them are another password
  // (a name loses its control bytes; a password keeps every byte).
  const std::vector<BYTE> controls{4, 'C', 'o', 'r', 'a', 6, 0, 'a', 3, 'b', 0, 'c'};
  for (const std::vector<BYTE>* bad : {&tooLong, &cut, &extra, &controls}) {
    ASSERT_TRUE(m_C->mgr.Transport().SendPacket(host, kNetPacketJoinRequest, 0, bad->data(),
                                                static_cast<DWORD>(bad->size())));
    Pump();
  }
  EXPECT_TRUE(m_A->events.empty());
  EXPECT_FALSE(m_A->aTable[1].HasFlag(kPlayerFlagExisting));
  ASSERT_TRUE(m_C->mgr.Transport().SendPacket(host, kNetPacketJoinRequest, 0, right.data(),
                                              static_cast<DWORD>(right.size())));
  Pump();
  EXPECT_EQ(m_A->events, std::vector<std::string>{"joined 1 Cora"});
}

TEST_F(StagingRoomMgrTest, NobodyListeningGivesNoAnswerAfterFiveSeconds) {
  const std::string address = m_A->Address();
  m_A->mgr.Transport().Close();
  ASSERT_EQ(m_B->mgr.JoinRoom(address.c_str(), nullptr), 0u);
  Pump(49, 100);
  EXPECT_TRUE(m_B->events.empty());
  Pump(1, 100);
  EXPECT_EQ(m_B->events, std::vector<std::string>{"result 8004A033"});
  EXPECT_EQ(m_B->mgr.m_pRoom, nullptr);
}

TEST_F(StagingRoomMgrTest, SilentGuestIsDroppedAfterTheTimeout) {
  HostAndJoin();
  // B's socket closes without a leave.
  m_B->mgr.Transport().Close();
  Pump(149, 100);
  EXPECT_TRUE(m_A->events.empty());
  Pump(2, 100);
  EXPECT_EQ(m_A->events, std::vector<std::string>{"left 1 8004A034"});
  EXPECT_EQ(m_A->mgr.FindOpenSlot(), 1);
}

TEST_F(StagingRoomMgrTest, LeaveDatagramDropsAtOnce) {
  HostAndJoin();
  m_B->mgr.LeaveRoom(0, 0x00048000);
  Pump(1, 1);
  EXPECT_EQ(m_A->events, std::vector<std::string>{"left 1 8004A034"});
}

TEST_F(StagingRoomMgrTest, LanQueryIsAnsweredUnlessCountingDown) {
  m_A->UseSlots(2);
  ASSERT_EQ(m_A->mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
  ASSERT_TRUE(m_B->mgr.SendLanQuery(m_A->Address().c_str()));
  Pump();
  ASSERT_EQ(m_B->mgr.LanGames().size(), 1u);
  const SLanGame& game = m_B->mgr.LanGames()[0];
  EXPECT_EQ(game.strGameName, "Evening");
  EXPECT_EQ(game.strHostName, "Alda");
  EXPECT_EQ(game.iPlayers, 1);
  EXPECT_EQ(game.iMaxPlayers, 2);
  ASSERT_EQ(m_A->mgr.StartCountdown(5000, 2500), 0u);
  ASSERT_TRUE(m_B->mgr.SendLanQuery(m_A->Address().c_str()));
  Pump();
  EXPECT_TRUE(m_B->mgr.LanGames().empty());
  // A room behind a password is not listed.
  m_A->mgr.LeaveRoom(0, 0);
  ASSERT_TRUE(m_A->mgr.SetRoomPassword(std::string(kRoomPasswordMax, 'p')));
  ASSERT_EQ(m_A->mgr.OpenRoom("##Team##Alda_1", 2, "", true, 0, nullptr), 0u);
  ASSERT_TRUE(m_B->mgr.SendLanQuery(m_A->Address().c_str()));
  Pump();
  EXPECT_TRUE(m_B->mgr.LanGames().empty());
}

TEST_F(StagingRoomMgrTest, ManyKeyChangesArriveOnceInOrderOverALossyLink) {
  HostAndJoin();
  m_A->mgr.Transport().SetTestLoss(3, true);
  m_B->mgr.Transport().SetTestLoss(3, true);
  for (int i = 0; i < 500; ++i) m_A->mgr.SendPlayerKey(&m_A->aTable[1], 82, "%d", 50 + i % 51);
  for (int i = 0; i < 400 && m_B->events.size() < 500; ++i) Pump(1, 20);
  std::vector<std::string> expected;
  int old = 100;
  for (int i = 0; i < 500; ++i) {
    const int now = 50 + i % 51;
    if (now == old) continue;
    expected.push_back("player 1 82 " + std::to_string(now) + " " + std::to_string(old));
    old = now;
  }
  EXPECT_EQ(m_B->events, expected) << m_A->mgr.Transport().Counters().dwSent << " sent, "
                                    << m_B->mgr.Transport().Counters().dwReceived << " received, "
                                    << m_B->mgr.Transport().Counters().dwDropped << " dropped";
  EXPECT_GT(m_A->mgr.Transport().Counters().dwResent, 0u);
}

TEST(StagingRoomLocal, LocalRoomRaisesTheSameKeySignals) {
  SStagingColors colors;
  SetPlayerColorTable(&colors.table);
  DWORD now = 0;
  SStagingSide side(&now, "Alda", false);
  side.UseSlots(4);
  ASSERT_EQ(side.mgr.OpenRoom("Skirmish", -1, "", false, 0, nullptr), 0u);
  EXPECT_EQ(dynamic_cast<CLocalStagingRoom*>(side.mgr.m_pRoom) != nullptr, true);
  EXPECT_FALSE(side.mgr.Transport().IsOpen());
  EXPECT_FALSE(side.mgr.m_pRoom->HasRelay());
  EXPECT_STREQ(side.mgr.m_pRoom->RelayAddress(), "");
  side.mgr.SendPlayerKey(&side.aTable[0], 81, "%d", 5);
  side.mgr.SendPlayerKey(&side.aTable[0], 82, "%d", 49);
  side.mgr.SendGameKey(78, "%d", 0);
  EXPECT_EQ(side.events, (std::vector<std::string>{"player 0 81 5 -1", "game 78 0 1"}));
  EXPECT_FALSE(side.mgr.m_bTeamChange);
  side.events.clear();
  ASSERT_EQ(side.mgr.StartCountdown(1000, 500), 0u);
  EXPECT_TRUE(side.mgr.m_pRoom->IsBusy());
  now = 999;
  side.mgr.Think();
  EXPECT_EQ(side.events, std::vector<std::string>{"countdown 1000"});
  now = 1000;
  side.mgr.Think();
  side.mgr.Think();
  EXPECT_EQ(side.events, (std::vector<std::string>{"countdown 1000", "starts"}));
  SetPlayerColorTable(nullptr);
}

TEST(StagingRoomLocal, CloseStagingRoomLeavesOnce) {
  CStagingRoomMgr* manager = GetStagingRoomMgr();
  CPlayer table[kPlayerTableSize];
  CGameSettings settings;
  table[0].SetName("Alda");
  table[0].SetType(kPlayerTypeHuman);
  table[0].SetExisting(true);
  manager->SetRecords(table, &settings);
  manager->SetNetworked(false);
  ASSERT_EQ(manager->OpenRoom("Skirmish", -1, "", false, 0, nullptr), 0u);
  ASSERT_NE(manager->m_pRoom, nullptr);
  CloseStagingRoom();
  EXPECT_EQ(manager->m_pRoom, nullptr);
  // A second room is a new session: closing it leaves it too (a player who
  // cancels back and creates again gets a room that can be left).
  ASSERT_EQ(manager->OpenRoom("Skirmish", -1, "", false, 0, nullptr), 0u);
  CloseStagingRoom();
  EXPECT_EQ(manager->m_pRoom, nullptr);
  NetShutdownSession();
  ReleaseStagingRoomMgr();
}

// The single-player screens call NetInitialize(false) after the LAN road
// made the manager's rooms LAN rooms: the next room is a local one.
TEST(StagingRoomLocal, NetInitializeFalseMakesTheRoomsLocalAgain) {
  CStagingRoomMgr* manager = GetStagingRoomMgr();
  CPlayer table[kPlayerTableSize];
  CGameSettings settings;
  table[0].SetName("Alda");
  table[0].SetType(kPlayerTypeHuman);
  table[0].SetExisting(true);
  manager->SetRecords(table, &settings);
  manager->SetNetworked(true);
  manager->SetDetached(true);
  ASSERT_EQ(manager->OpenRoom("Lan", -1, "", false, 0, nullptr), 0u);
  EXPECT_NE(dynamic_cast<CGameStagingRoom*>(manager->m_pRoom), nullptr);
  CloseStagingRoom();
  ASSERT_EQ(manager->m_pRoom, nullptr);
  EXPECT_EQ(NetInitialize(false), 0u);
  EXPECT_FALSE(NetIsMultiplayer());
  ASSERT_EQ(manager->OpenRoom("Skirmish", -1, "", false, 0, nullptr), 0u);
  EXPECT_NE(dynamic_cast<CLocalStagingRoom*>(manager->m_pRoom), nullptr);
  // NetInitialize began a new session: this room is left on closing too.
  CloseStagingRoom();
  EXPECT_EQ(manager->m_pRoom, nullptr);
  NetShutdownSession();
  ReleaseStagingRoomMgr();
}

}  // namespace

namespace {

// Host and guest in two processes on the real clock: the guest joins, picks
// its colour, and both run a short countdown to the game's start; the guest
// reports what it saw through a pipe.
TEST(StagingRoomProcesses, TwoProcessesSetUpAGame) {
  SStagingColors colors;
  SetPlayerColorTable(&colors.table);
  DWORD unused = 0;
  SStagingSide host(&unused, "Alda", true);
  host.mgr.SetClock(nullptr);
  host.UseSlots(2);
  ASSERT_EQ(host.mgr.OpenTransport(0), 0u);
  ASSERT_EQ(host.mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
  const std::vector<BYTE> block = {1, 2, 3, 4, 5};
  host.mgr.SetStartDataSource([&] { return block; });
  const std::string address = host.Address();
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    SStagingSide guest(&unused, "Brun", true);
    guest.mgr.SetClock(nullptr);
    guest.UseSlots(2);
    std::string seen;
    if (guest.mgr.OpenTransport(0) == 0 && guest.mgr.JoinRoom(address.c_str(), nullptr) == 0) {
      bool asked = false;
      const DWORD start = GetTickCount();
      while (GetTickCount() - start < 5000 && !guest.Has("starts")) {
        guest.mgr.Think();
        if (!asked && guest.Has("result 00000000")) {
          guest.mgr.SendPlayerKey(&guest.aTable[1], 81, "%d", 6);
          asked = true;
        }
        Sleep(1);
      }
      seen = std::string(guest.Has("result 00000000") ? "joined" : "not joined") + " " + guest.aTable[0].GetName() +
             " colour " + std::to_string(guest.aTable[1].GetColorId()) + (guest.Has("countdown 300") ? " countdown" : "") +
             (guest.Has("starts") ? " starts" : "") +
             (guest.mgr.m_pRoom != nullptr && guest.mgr.m_pRoom->StartData() == block ? " block" : "");
    }
    const ssize_t written = write(report[1], seen.data(), seen.size());
    close(report[1]);
    _exit(written == static_cast<ssize_t>(seen.size()) ? 0 : 1);
  }
  close(report[1]);
  const DWORD start = GetTickCount();
  bool counting = false;
  while (GetTickCount() - start < 5000 && !host.Has("starts")) {
    host.mgr.Think();
    if (!counting && host.aTable[1].GetColorId() == 6) counting = host.mgr.StartCountdown(300, 100) == 0;
    Sleep(1);
  }
  // The last messages reach the guest before the host goes.
  for (int i = 0; i < 50; ++i) {
    host.mgr.Think();
    Sleep(2);
  }
  char buffer[256] = {};
  const ssize_t got = read(report[0], buffer, sizeof(buffer) - 1);
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0), "joined Alda colour 6 countdown starts block");
  EXPECT_EQ(host.Count("joined 1 Brun"), 1u);
  EXPECT_EQ(host.Count("starts"), 1u);
  SetPlayerColorTable(nullptr);
}

}  // namespace

#include "files/Console.h"
#include "net/NetSystem.h"

namespace {

// The multiplayer menu's start of the network: the game port from the
// console, a port in use refused with 0x8004A036, the socket opened once.
TEST(StagingRoomNetInitialize, OpensTheGamePortOnce) {
  const bool ownConsole = g_pConsole == nullptr;
  if (ownConsole) ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
  ASSERT_EQ(NetRegisterConsoleVariables(), 0u);
  const int portVariable = g_pConsole->FindVariable("net_GamePort");
  ASSERT_GT(portVariable, 0);
  EXPECT_EQ(net_DropTimeout(), 15000u);
  ReleaseStagingRoomMgr();
  CNetTransport holder;
  ASSERT_EQ(holder.Open(0), 0u);
  const WORD port = holder.GetPort();
  g_pConsole->SetVariableText(portVariable, std::to_string(port).c_str());
  EXPECT_EQ(NetInitialize(true), kRoomErrorStart);
  EXPECT_TRUE(NetIsMultiplayer());
  EXPECT_FALSE(GetStagingRoomMgr()->Transport().IsOpen());
  holder.Close();
  EXPECT_EQ(NetInitialize(true), 0u);
  EXPECT_EQ(GetStagingRoomMgr()->Transport().GetPort(), port);
  EXPECT_EQ(NetInitialize(true), 0u);
  EXPECT_EQ(NetInitialize(false), 0u);
  EXPECT_FALSE(NetIsMultiplayer());
  ReleaseStagingRoomMgr();
  g_pConsole->SetVariableText(portVariable, "8871");
  if (ownConsole) {
    delete g_pConsole;
    g_pConsole = nullptr;
  }
}

}  // namespace

namespace {

// What a side heard of team room map masks.
struct STeamMapsHeard {
  std::vector<DWORD> masks;
  INT OnMaps(CStagingRoomMgr*, DWORD mask) { return masks.push_back(mask), 0; }
  CEventSink<INT, CStagingRoomMgr*, DWORD> sink{this, &STeamMapsHeard::OnMaps};
};

// The team room's map mask goes from the host to its guests as room message
// 13 (the mask, 32 bits, little-endian); a guest's own call sends nothing,
// and a message of that kind of another length is dropped.
TEST_F(StagingRoomMgrTest, TheHostsTeamMapMaskReachesItsGuests) {
  HostAndJoin(3);
  m_C = std::make_unique<SStagingSide>(&m_dwNow, "Cato", true);
  ASSERT_EQ(m_C->mgr.OpenTransport(0), 0u);
  m_C->UseSlots(3);
  ASSERT_EQ(m_C->mgr.JoinRoom(m_A->Address().c_str(), nullptr), 0u);
  Pump();
  ASSERT_TRUE(m_C->Has("result 00000000"));
  STeamMapsHeard a, b, c;
  m_A->mgr.m_OnTeamMaps.Add(&a.sink);
  m_B->mgr.m_OnTeamMaps.Add(&b.sink);
  m_C->mgr.m_OnTeamMaps.Add(&c.sink);
  m_A->mgr.SendTeamMaps(0x80000005u);
  Pump();
  EXPECT_EQ(b.masks, std::vector<DWORD>{0x80000005u});
  EXPECT_EQ(c.masks, std::vector<DWORD>{0x80000005u});
  EXPECT_TRUE(a.masks.empty());
  // A guest is no host: nothing leaves it.
  m_B->mgr.SendTeamMaps(0x7u);
  Pump();
  EXPECT_TRUE(a.masks.empty());
  EXPECT_EQ(c.masks, std::vector<DWORD>{0x80000005u});
  // The host's message as bytes made by hand, and two of other lengths.
  auto* guest = dynamic_cast<CGameStagingRoom*>(m_B->mgr.m_pRoom);
  ASSERT_NE(guest, nullptr);
  const BYTE made[] = {13, 0x21, 0x43, 0x65, 0x87};
  guest->OnMessage(guest->HostConnection(), made, sizeof(made));
  const BYTE shorter[] = {13, 0x21, 0x43, 0x65};
  guest->OnMessage(guest->HostConnection(), shorter, sizeof(shorter));
  const BYTE longer[] = {13, 0x21, 0x43, 0x65, 0x87, 0};
  guest->OnMessage(guest->HostConnection(), longer, sizeof(longer));
  EXPECT_EQ(b.masks, (std::vector<DWORD>{0x80000005u, 0x87654321u}));
  // From another connection than the host's it is not taken.
  guest->OnMessage(guest->HostConnection() + 1, made, sizeof(made));
  EXPECT_EQ(b.masks.size(), 2u);
}

}  // namespace
