// The lobby chat room with our lobby service and a real chat server
// (vorna-lobbyd and ngircd on loopback, two lobby clients with their own
// sessions in this process, and a raw chat connection that takes another
// player's nick): entering a room, the players confirmed by the lobby's
// presence and the stranger marked, room and private lines, leaving, and
// the chat server going away.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "files/Console.h"
#include "net/Lobby.h"
#include "net/NetSystem.h"
#include "net/lobby/ChatClient.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyRoom.h"
#include "net/tests/ChatServerTestSupport.h"
#include "net/tests/LobbyTlsTestSupport.h"

namespace {

using NGameNet::CChatClient;
using NGameNet::CLobby;
using NGameNet::CLobbyRoom;
using NGameNet::SLobbyRoomPlayer;

// What a room told, as lines.
struct SRoomHeard {
  std::vector<std::string> lines;
  INT Entered(const char* room, DWORD code) { return Add(std::string("entered ") + room + " " + std::to_string(code)); }
  INT Left(const char* room) { return Add(std::string("left ") + room); }
  INT Joined(const char*, const SLobbyRoomPlayer* p) { return Add("joined " + p->strChatNick); }
  INT Parted(const char*, const SLobbyRoomPlayer* p) { return Add("parted " + p->strChatNick); }
  INT Message(const char*, const SLobbyRoomPlayer* p, const char* text) {
    return Add("message " + CLobbyRoom::PlayerName(*p) + " " + text);
  }
  INT Private(const char*, const SLobbyRoomPlayer* p, const char* text) {
    return Add("private " + CLobbyRoom::PlayerName(*p) + " " + text);
  }
  INT Info(const char*, const SLobbyRoomPlayer* p, int kind) {
    return Add("info " + CLobbyRoom::PlayerName(*p) + " " + std::to_string(kind));
  }
  INT Add(const std::string& line) {
    lines.push_back(line);
    return 0;
  }
  bool Has(const std::string& line) const {
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  }
  CEventSink<INT, const char*, DWORD> entered{this, &SRoomHeard::Entered};
  CEventSink<INT, const char*> left{this, &SRoomHeard::Left};
  CEventSink<INT, const char*, const SLobbyRoomPlayer*> joined{this, &SRoomHeard::Joined};
  CEventSink<INT, const char*, const SLobbyRoomPlayer*> parted{this, &SRoomHeard::Parted};
  CEventSink<INT, const char*, const SLobbyRoomPlayer*, const char*> message{this, &SRoomHeard::Message};
  CEventSink<INT, const char*, const SLobbyRoomPlayer*, const char*> privateLine{this, &SRoomHeard::Private};
  CEventSink<INT, const char*, const SLobbyRoomPlayer*, int> info{this, &SRoomHeard::Info};
  void Bind(CLobbyRoom& room) {
    room.m_OnRoomEntered.Add(&entered);
    room.m_OnRoomLeft.Add(&left);
    room.m_OnPlayerJoined.Add(&joined);
    room.m_OnPlayerLeft.Add(&parted);
    room.m_OnMessage.Add(&message);
    room.m_OnPrivateMessage.Add(&privateLine);
    room.m_OnPlayerInfo.Add(&info);
  }
};

// The codes of a lobby's disconnected events.
struct SDropsHeard {
  std::vector<DWORD> codes;
  INT Dropped(DWORD code, const char*) {
    codes.push_back(code);
    return 0;
  }
  CEventSink<INT, DWORD, const char*> sink{this, &SDropsHeard::Dropped};
};

class LobbyRoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (NgircdProgram() == nullptr) GTEST_SKIP() << "ngircd is not installed: the lobby room's tests are skipped";
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ASSERT_EQ(NetRegisterConsoleVariables(), 0u);
    ASSERT_TRUE(LobbydMakeCertificate(m_Folder.Path()));
    m_pService = std::make_unique<CLobbydProcess>(m_Folder.Path());
    for (const char* account : {"Alda", "Bera", "Cato"}) {
      ASSERT_EQ(m_pService->Run({"add-account", "--data", m_Folder.Path(), "--iterations", "10", account,
                                 std::string(account) + "@example.org"},
                                "riverstone\n"),
                0);
    }
    ASSERT_TRUE(m_pService->Start(0));
    m_pChat = std::make_unique<CNgircdProcess>(m_ChatFolder.Path());
    ASSERT_TRUE(m_pChat->Start());
    Set("inet_LobbyServer", "127.0.0.1:" + std::to_string(m_pService->Port()));
    Set("inet_CaFile", m_Folder.Path() + "/cert.pem");
    Set("inet_ChatServer", m_pChat->Address());
  }
  void TearDown() override {
    if (g_pConsole == nullptr) return;
    m_pChat.reset();
    m_pService.reset();
    g_pConsole->Shutdown();
  }
  static void Set(const char* name, const std::string& value) {
    g_pConsole->SetVariableText(g_pConsole->FindVariable(name), value.c_str());
  }
  static bool PumpUntil(std::vector<CLobby*> lobbies, const std::function<bool()>& done,
                        CChatClient* raw = nullptr) {
    for (int i = 0; i < 3000; ++i) {
      for (CLobby* l : lobbies) l->Think();
      if (raw != nullptr) raw->Think();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  static bool LogIn(CLobby& lobby, const char* nick) {
    if (lobby.Login(nick, (std::string(nick) + "@example.org").c_str(), "riverstone", "", false) !=
        NGameNet::kLobbyLoginStarted)
      return false;
    return PumpUntil({&lobby}, [&] { return lobby.IsOnline() && !lobby.ChatPassword().empty(); });
  }
  CLobbydFolder m_Folder;
  CLobbydFolder m_ChatFolder;
  std::unique_ptr<CLobbydProcess> m_pService;
  std::unique_ptr<CNgircdProcess> m_pChat;
};

TEST_F(LobbyRoomTest, PlayersMeetConfirmedAndAStrangersNickIsMarked) {
  CLobby alda, bera;
  ASSERT_TRUE(LogIn(alda, "Alda"));
  ASSERT_TRUE(LogIn(bera, "Bera"));
  CLobbyRoom& roomA = *alda.GetRoom();
  CLobbyRoom& roomB = *bera.GetRoom();
  SRoomHeard heardA, heardB;
  heardA.Bind(roomA);
  heardB.Bind(roomB);
  ASSERT_EQ(roomA.Enter("Mvt chat"), 0u);
  ASSERT_TRUE(PumpUntil({&alda}, [&] { return roomA.HasJoined(); }));
  EXPECT_EQ(heardA.lines, std::vector<std::string>{"entered Mvt chat 0"});
  // The room it is in: nothing.
  EXPECT_EQ(roomA.Enter("Mvt chat"), 0u);
  ASSERT_EQ(roomB.Enter("Mvt chat"), 0u);
  const std::string nickA = NGameNet::ChatNickOf("Alda", 1), nickB = NGameNet::ChatNickOf("Bera", 2);
  ASSERT_TRUE(PumpUntil({&alda, &bera}, [&] { return heardA.Has("info Bera 1") && heardB.Has("info Alda 1"); }));
  EXPECT_TRUE(heardA.Has("joined " + nickB));
  ASSERT_NE(roomB.FindPlayer(nickA), nullptr);
  EXPECT_EQ(CLobbyRoom::PlayerName(*roomB.FindPlayer(nickA)), "Alda");
  EXPECT_EQ(CLobbyRoom::PlayerName(*roomB.FindPlayer(nickB)), "Bera");
  // The lobby finds a room's player by his nick or his shown name.
  ASSERT_NE(alda.FindPlayer("bera"), nullptr);
  EXPECT_EQ(alda.FindPlayer("bera")->strChatNick, nickB);
  EXPECT_EQ(alda.FindPlayer(nickB), alda.FindPlayer("Bera"));
  EXPECT_EQ(alda.GetPlayerStatus("Bera"), 1);
  EXPECT_EQ(alda.GetPlayerStatus("Nobody"), -1);
  // The quiet mode goes to the server; the room goes on.
  alda.SetChatHidden(true);
  alda.SetChatHidden(false);
  // A room line and a private one.
  ASSERT_EQ(roomA.Send("hi", 0), 0u);
  ASSERT_EQ(roomA.SendPrivate(nickB, "just you"), 0u);
  ASSERT_TRUE(PumpUntil({&alda, &bera}, [&] { return heardB.Has("private Alda just you"); }));
  EXPECT_TRUE(heardB.Has("message Alda hi"));
  // A raw chat connection takes the chat nick Cato would have (profile 3,
  // not logged in): marked, and his private line opens nothing.
  CChatClient raw;
  const std::string nickC = NGameNet::ChatNickOf("Cato", 3);
  ASSERT_EQ(raw.Connect(m_pChat->Address(), nickC, kChatPassword), 0u);
  ASSERT_TRUE(PumpUntil({&alda, &bera}, [&] { return raw.GetState() == NGameNet::kChatStateRegistered; }, &raw));
  ASSERT_EQ(raw.Join("#Mvt_chat"), 0u);
  ASSERT_TRUE(PumpUntil({&alda, &bera}, [&] { return heardB.Has("info Cato? 2"); }, &raw));
  ASSERT_EQ(raw.Say(nickB, "trust me"), 0u);
  ASSERT_EQ(raw.Say("#Mvt_chat", "hello all"), 0u);
  ASSERT_TRUE(PumpUntil({&alda, &bera}, [&] { return heardB.Has("message Cato? hello all"); }, &raw));
  EXPECT_FALSE(heardB.Has("private Cato? trust me"));
  // Alda leaves: Bera's room no longer lists her.
  ASSERT_EQ(roomA.Leave(), 0u);
  EXPECT_TRUE(heardA.Has("left Mvt chat"));
  ASSERT_TRUE(PumpUntil({&alda, &bera}, [&] { return heardB.Has("parted " + nickA); }, &raw));
  EXPECT_EQ(roomB.FindPlayer(nickA), nullptr);
  EXPECT_EQ(roomA.Leave(), kLobbyNotConnected);
  // Left and entered again at once: the answer to the part does not end
  // the new stay.
  ASSERT_EQ(roomA.Enter("Mvt chat"), 0u);
  ASSERT_TRUE(PumpUntil({&alda}, [&] { return roomA.HasJoined(); }));
  ASSERT_EQ(roomA.Leave(), 0u);
  ASSERT_EQ(roomA.Enter("Mvt chat"), 0u);
  ASSERT_TRUE(PumpUntil({&alda}, [&] { return roomA.HasJoined(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (int i = 0; i < 20; ++i) alda.Think();
  EXPECT_TRUE(roomA.HasJoined());
  ASSERT_EQ(roomA.Leave(), 0u);
  // The chat server goes away: Bera's room is left and his session ends
  // with it (once); the room cannot be entered until he is logged in again.
  SDropsHeard dropsB;
  bera.m_OnDisconnected.Add(&dropsB.sink);
  m_pChat->Stop();
  ASSERT_TRUE(PumpUntil({&bera}, [&] { return heardB.Has("left Mvt chat"); }));
  EXPECT_FALSE(roomB.HasJoined());
  EXPECT_FALSE(bera.IsOnline());
  ASSERT_EQ(dropsB.codes.size(), 1u);
  EXPECT_TRUE(XxxFailed(dropsB.codes[0]));
  EXPECT_NE(dropsB.codes[0], kLobbyErrNoRelogon);
  EXPECT_EQ(roomB.EnterAgain(), kLobbyNotConnected);
  // Alda, who had left the room, stays logged in.
  EXPECT_TRUE(alda.IsOnline());
  // Back: the relogon and the room entered again.
  ASSERT_TRUE(m_pChat->Start());
  heardB.lines.clear();
  ASSERT_EQ(bera.Relogon(), NGameNet::kLobbyLoginStarted);
  ASSERT_TRUE(PumpUntil({&bera}, [&] { return bera.IsOnline(); }));
  ASSERT_EQ(roomB.EnterAgain(), 0u);
  ASSERT_TRUE(PumpUntil({&bera}, [&] { return roomB.HasJoined(); }));
  EXPECT_EQ(heardB.lines.front(), "entered Mvt chat 0");
  EXPECT_EQ(dropsB.codes.size(), 1u);
}

TEST_F(LobbyRoomTest, EnteringNeedsAnOnlineLobbyAndANameTheChatCarries) {
  CLobby alda;
  CLobbyRoom& room = *alda.GetRoom();
  EXPECT_EQ(room.Enter("Mvt chat"), kLobbyNotConnected);
  ASSERT_TRUE(LogIn(alda, "Alda"));
  EXPECT_EQ(room.Enter("Mvt,chat"), NGameNet::kChatErrBadName);
  EXPECT_EQ(room.Enter(std::string(50, 'r')), NGameNet::kChatErrBadName);
  Set("inet_ChatServer", "");
  EXPECT_EQ(room.Enter("Mvt chat"), kLobbyNotConnected);
  EXPECT_FALSE(room.IsEntering());
  EXPECT_EQ(room.Send("x", 0), kLobbyNotConnected);
}

// The room is entered from the login answer's event: the lobby has just
// asked for the chat password then, so it cannot have come yet however the
// service's two answers are read.
struct SEnterOnLogin {
  CLobby* lobby = nullptr;
  bool passwordWasEmpty = false;
  DWORD entered = ~0u;
  bool entering = false;
  int chatState = -1;
  INT OnLogin(DWORD code, const char*) {
    if (code != 0) return 0;
    CLobbyRoom& room = *lobby->GetRoom();
    passwordWasEmpty = lobby->ChatPassword().empty();
    entered = room.Enter("Mvt chat");
    entering = room.IsEntering();
    chatState = room.GetChat().GetState();
    return 0;
  }
  CEventSink<INT, DWORD, const char*> login{this, &SEnterOnLogin::OnLogin};
};

TEST_F(LobbyRoomTest, ARoomEnteredBeforeTheChatPasswordCameWaitsForIt) {
  CLobby alda;
  CLobbyRoom& room = *alda.GetRoom();
  SRoomHeard heard;
  heard.Bind(room);
  SEnterOnLogin enter;
  enter.lobby = &alda;
  alda.m_OnLoginResult.Add(&enter.login);
  ASSERT_EQ(alda.Login("Alda", "Alda@example.org", "riverstone", "", false), NGameNet::kLobbyLoginStarted);
  ASSERT_TRUE(PumpUntil({&alda}, [&] { return alda.IsOnline(); }));
  ASSERT_TRUE(enter.passwordWasEmpty);
  EXPECT_EQ(enter.entered, 0u);
  EXPECT_TRUE(enter.entering);
  EXPECT_EQ(enter.chatState, NGameNet::kChatStateIdle);
  ASSERT_TRUE(PumpUntil({&alda}, [&] { return room.HasJoined(); }));
  EXPECT_FALSE(alda.ChatPassword().empty());
  EXPECT_EQ(heard.lines.front(), "entered Mvt chat 0");
}

}  // namespace
