// The lobby chat's client against a real chat server (ngircd, started by
// the test on a free loopback port with a configuration written at test
// time; skipped with a message where the program is missing): the
// registration and its refusals, two clients meeting in a room's channel,
// channel and private messages with their control bytes removed, leaving,
// and the server going away. The line reader and the nick helpers are
// checked on their own.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "net/Lobby.h"
#include "net/lobby/ChatClient.h"
#include "net/tests/ChatServerTestSupport.h"
#include "net/tests/LobbyTlsTestSupport.h"

namespace {

using NGameNet::CChatClient;
using NGameNet::ChatNickOf;
using NGameNet::kChatStateRegistered;
using NGameNet::SChatLine;

// What one client heard, as lines.
struct SChatHeard {
  // Events are kept in arrival order, one string each. Comparing the whole vector therefore also
  // proves that no other event came, while Has finds one line and says nothing about order or
  // repeats.
  std::vector<std::string> lines;
  INT Registered(DWORD code) { return Add("registered " + Hex(code)); }
  INT Disconnected(DWORD code, const char*) { return Add("disconnected " + Hex(code)); }
  // The fields are joined by single spaces, so an expected event can be written as one string:
  // channel "#Mvt_chat" and nick "Alda`7" give "joined #Mvt_chat Alda`7".
  INT Joined(const char* channel, const char* nick) { return Add(std::string("joined ") + channel + " " + nick); }
  INT Parted(const char* channel, const char* nick) { return Add(std::string("parted ") + channel + " " + nick); }
  INT Quit(const char* nick) { return Add(std::string("quit ") + nick); }
  INT Names(const char* channel) { return Add(std::string("names ") + channel); }
  INT Message(const char* target, const char* from, const char* text) {
    return Add(std::string("message ") + target + " " + from + " " + text);
  }
  INT Add(const std::string& line) {
    lines.push_back(line);
    return 0;
  }
  // Codes become eight upper-case hexadecimal digits, so success reads "registered 00000000".
  // Eight digits and the terminator fit well inside the 16 bytes.
  static std::string Hex(DWORD code) {
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(code));
    return text;
  }
  bool Has(const std::string& line) const {
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  }
  // Every sink is built with this object's address, so a recorder must stay where it was made for
  // as long as a client may raise events into it.
  CEventSink<INT, DWORD> registered{this, &SChatHeard::Registered};
  CEventSink<INT, DWORD, const char*> disconnected{this, &SChatHeard::Disconnected};
  CEventSink<INT, const char*, const char*> joined{this, &SChatHeard::Joined};
  CEventSink<INT, const char*, const char*> parted{this, &SChatHeard::Parted};
  CEventSink<INT, const char*> quit{this, &SChatHeard::Quit};
  CEventSink<INT, const char*> names{this, &SChatHeard::Names};
  CEventSink<INT, const char*, const char*, const char*> message{this, &SChatHeard::Message};
  // Hands the client pointers to this object's own sinks. Call it before the client connects or is
  // fed lines, or the first events go unrecorded.
  void Bind(CChatClient& client) {
    client.m_OnRegistered.Add(&registered);
    client.m_OnDisconnected.Add(&disconnected);
    client.m_OnJoined.Add(&joined);
    client.m_OnParted.Add(&parted);
    client.m_OnQuit.Add(&quit);
    client.m_OnNames.Add(&names);
    client.m_OnMessage.Add(&message);
  }
};

class ChatClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and the test body is not run, so no test meets a null
    // m_pServer. A failed ASSERT_TRUE on Start below stops the body in the same way.
    if (NgircdProgram() == nullptr) GTEST_SKIP() << "ngircd is not installed: the chat client's server tests are skipped";
    m_pServer = std::make_unique<CNgircdProcess>(m_Folder.Path());
    ASSERT_TRUE(m_pServer->Start());
  }
  // Steps the clients until the condition holds (at most 10 s).
  static bool PumpUntil(std::vector<CChatClient*> clients, const std::function<bool()>& done) {
    // 2000 rounds with a sleep of 5 ms give the 10 s, plus the time spent in Think. The condition
    // is checked after every listed client has been stepped, so one that already holds costs no
    // sleep.
    for (int i = 0; i < 2000; ++i) {
      for (CChatClient* c : clients) c->Think();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Declared before the server because members are destroyed in reverse order: the process is
  // stopped and waited for while the folder object holding its configuration and log still exists.
  CLobbydFolder m_Folder;
  std::unique_ptr<CNgircdProcess> m_pServer;
};

TEST_F(ChatClientTest, TwoPlayersMeetInTheRoomsChannelAndTalk) {
  CChatClient a, b;
  SChatHeard heardA, heardB;
  heardA.Bind(a);
  heardB.Bind(b);
  const std::string nickA = ChatNickOf("Alda", 7), nickB = ChatNickOf("Bera", 8);
  // A return of 0 says only that the attempt has begun. The outcome arrives later as a registered
  // event while the client is pumped, which is why even a wrong password gets 0 from Connect.
  ASSERT_EQ(a.Connect(m_pServer->Address(), nickA, kChatPassword), 0u);
  ASSERT_EQ(b.Connect(m_pServer->Address(), nickB, kChatPassword), 0u);
  // Waiting for any first event, not for success, lets a refusal show up at once in the comparison
  // below instead of as a 10 s timeout.
  ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return !heardA.lines.empty() && !heardB.lines.empty(); }));
  EXPECT_EQ(heardA.lines, std::vector<std::string>{"registered 00000000"});
  EXPECT_EQ(b.GetState(), kChatStateRegistered);
  const std::string channel = NGameNet::ChatChannelOfRoom("Mvt chat");
  ASSERT_EQ(a.Join(channel), 0u);
  // A must be in the channel before B asks to join. Otherwise the server could take the two joins
  // in either order, and A might never hear "joined" for B.
  ASSERT_TRUE(PumpUntil({&a}, [&] { return heardA.Has("names " + channel); }));
  ASSERT_EQ(b.Join(channel), 0u);
  ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return heardB.Has("names " + channel) && heardA.Has("joined " + channel + " " + nickB); }));
  ASSERT_NE(b.Members(channel), nullptr);
  EXPECT_EQ(*b.Members(channel), (std::set<std::string>{nickA, nickB}));
  // Control bytes go; a line that reads like a command is only text.
  ASSERT_EQ(a.Say(channel, "hi\bffff3333 there"), 0u);
  ASSERT_EQ(a.Say(nickB, "/quit"), 0u);
  // The private message was sent second on the same connection, so once it has arrived the channel
  // text before it has been handled too. The next check needs no pumping of its own.
  ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return heardB.Has("message " + nickB + " " + nickA + " /quit"); }));
  // The \b in the sent text is a single backspace byte. It alone is dropped and its neighbours
  // close up, so "hi\bffff3333" arrives as "hiffff3333".
  EXPECT_TRUE(heardB.Has("message " + channel + " " + nickA + " hiffff3333 there"));
  // A's own channel text does not come back to him.
  EXPECT_FALSE(heardA.Has("message " + channel + " " + nickA + " hiffff3333 there"));
  // The quiet mode's answer is not waited for; the room goes on.
  EXPECT_EQ(a.SetQuiet(channel, true), 0u);
  ASSERT_EQ(a.Part(channel), 0u);
  ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return heardB.Has("parted " + channel + " " + nickA); }));
  EXPECT_EQ(*b.Members(channel), std::set<std::string>{nickB});
  EXPECT_FALSE(a.IsInChannel(channel));
  // A leaves the server.
  ASSERT_EQ(a.Join(channel), 0u);
  // B has to see A back in the channel before A disconnects. B's set already held just nickB after
  // the part, so without this wait the check after the quit could pass without the quit having
  // removed anything.
  ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.Members(channel)->count(nickA) == 1; }));
  a.Disconnect("bye");
  // Only B is stepped from here on, so A's leaving has to reach the server without another Think
  // on A.
  ASSERT_TRUE(PumpUntil({&b}, [&] { return heardB.Has("quit " + nickA); }));
  EXPECT_EQ(*b.Members(channel), std::set<std::string>{nickB});
  EXPECT_EQ(a.Join(channel), kLobbyNotConnected);
}

TEST_F(ChatClientTest, AWrongPasswordAndATakenNickAreRefused) {
  CChatClient a, b, c;
  SChatHeard heardA, heardB, heardC;
  heardA.Bind(a);
  heardB.Bind(b);
  heardC.Bind(c);
  ASSERT_EQ(a.Connect(m_pServer->Address(), "Alda`7", "wrongcandle"), 0u);
  ASSERT_TRUE(PumpUntil({&a}, [&] { return !heardA.lines.empty(); }));
  // ngircd answers a wrong password with its ERROR line and closes (a
  // server sending 464 first gets 0x8004A071, see the fed lines below).
  EXPECT_EQ(heardA.lines, std::vector<std::string>{"registered 8004A073"});
  EXPECT_EQ(a.GetState(), NGameNet::kChatStateIdle);
  // B must be registered before C tries, or either of them could win the nick.
  ASSERT_EQ(b.Connect(m_pServer->Address(), "Bera`8", kChatPassword), 0u);
  ASSERT_TRUE(PumpUntil({&b}, [&] { return !heardB.lines.empty(); }));
  // The nick differs from B's in the case of one letter only. IRC compares nicks without regard to
  // case, so the server treats it as taken.
  ASSERT_EQ(c.Connect(m_pServer->Address(), "bera`8", kChatPassword), 0u);
  ASSERT_TRUE(PumpUntil({&b, &c}, [&] { return !heardC.lines.empty(); }));
  EXPECT_EQ(heardC.lines, std::vector<std::string>{"registered 8004A072"});
  // Names the protocol cannot carry are refused before anything is sent.
  EXPECT_EQ(c.Connect(m_pServer->Address(), "bad nick", kChatPassword), NGameNet::kChatErrBadName);
  // 29 characters is one more than the MaxNickLength of 28 in the test server's configuration.
  EXPECT_EQ(c.Connect(m_pServer->Address(), std::string(29, 'n'), kChatPassword), NGameNet::kChatErrBadName);
  // This address has no port. The failure comes back as Connect's return value, so nothing has to
  // be pumped.
  EXPECT_EQ(c.Connect("nowhere", "Cato`9", kChatPassword), kLobbyNotConnected);
  EXPECT_EQ(b.Join("no channel"), NGameNet::kChatErrBadName);
  // In IRC a comma separates several targets, so such a name would address two channels at once. B
  // is registered here, which means the refusal is about the name and not about a missing
  // connection.
  EXPECT_EQ(b.Say("#a,#b", "x"), NGameNet::kChatErrBadName);
}

TEST_F(ChatClientTest, TheServerGoingAwayEndsTheRegisteredConnection) {
  CChatClient a;
  SChatHeard heard;
  heard.Bind(a);
  ASSERT_EQ(a.Connect(m_pServer->Address(), "Alda`7", kChatPassword), 0u);
  ASSERT_TRUE(PumpUntil({&a}, [&] { return !heard.lines.empty(); }));
  ASSERT_EQ(a.Join("#Mvt_chat"), 0u);
  // Membership is confirmed first, so that the later IsInChannel check shows it was cleared when
  // the connection ended.
  ASSERT_TRUE(PumpUntil({&a}, [&] { return a.IsInChannel("#Mvt_chat"); }));
  m_pServer->Stop();
  ASSERT_TRUE(PumpUntil({&a}, [&] { return heard.lines.size() >= 2; }));
  // ngircd says goodbye with its ERROR line before it closes.
  const std::string last = heard.lines.back();
  // An ERROR line gives 8004A073, as the fed lines further down show. The other code is accepted
  // as well, so the test does not depend on the goodbye being read.
  EXPECT_TRUE(last == "disconnected 8004A073" || last == "disconnected 8004A034") << last;
  EXPECT_EQ(a.GetState(), NGameNet::kChatStateIdle);
  EXPECT_FALSE(a.IsInChannel("#Mvt_chat"));
  // It is back: a new connection registers.
  ASSERT_TRUE(m_pServer->Start());
  // Emptied so that the wait and the comparison below see the second registration alone. Start
  // keeps a port once chosen, so the address is the same as before.
  heard.lines.clear();
  ASSERT_EQ(a.Connect(m_pServer->Address(), "Alda`7", kChatPassword), 0u);
  ASSERT_TRUE(PumpUntil({&a}, [&] { return !heard.lines.empty(); }));
  EXPECT_EQ(heard.lines, std::vector<std::string>{"registered 00000000"});
}

TEST(ChatLineTest, LinesAreReadStrictly) {
  const struct {
    // A std::string, because one case holds a zero byte: its explicit length of 9 keeps the "\0b"
    // that a plain literal would lose. The long PING cases sit on the limit: "PING :" is 6
    // characters, so kChatLineMax - 5 more make one too many and kChatLineMax - 6 just fit.
    std::string line;
    bool good;
    // Holds the prefix up to the "!", or the server's name, and is empty for a line without a
    // prefix.
    const char* nick;
    const char* command;
    // A parameter starting with ":" takes the rest of the line, spaces included, and may be empty.
    // Fifteen parameters are accepted and a sixteenth refuses the line.
    std::vector<std::string> params;
  } cases[] = {
      {":Alda`7!~alda@127.0.0.1 PRIVMSG #Mvt_chat :hi there", true, "Alda`7", "PRIVMSG", {"#Mvt_chat", "hi there"}},
      {"PING :chat.vorna.test", true, "", "PING", {"chat.vorna.test"}},
      {":chat.vorna.test 353 Alda`7 = #Mvt_chat :@Alda`7 Bera`8", true, "chat.vorna.test", "353",
       {"Alda`7", "=", "#Mvt_chat", "@Alda`7 Bera`8"}},
      {":srv 001 Alda`7 :", true, "srv", "001", {"Alda`7", ""}},
      {"QUIT", true, "", "QUIT", {}},
      {std::string(NGameNet::kChatLineMax - 5, 'x').insert(0, "PING :"), false, "", "", {}},
      {"PING :" + std::string(NGameNet::kChatLineMax - 6, 'x'), true, "", "PING",
       {std::string(NGameNet::kChatLineMax - 6, 'x')}},
      {"", false, "", "", {}},
      {":", false, "", "", {}},
      {": PING", false, "", "", {}},
      {":!x PING", false, "", "", {}},
      {":srv", false, "", "", {}},
      {":srv 01 x", false, "", "", {}},
      {":srv 0001 x", false, "", "", {}},
      {":srv PRIV-MSG x", false, "", "", {}},
      {"PING  two", false, "", "", {}},
      {"PING ", false, "", "", {}},
      {std::string("PING :a\0b", 9), false, "", "", {}},
      {"PING :a\rb", false, "", "", {}},
      {"CMD 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15", true, "", "CMD",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"}},
      {"CMD 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", false, "", "", {}},
  };
  for (const auto& c : cases) {
    SChatLine read;
    // Left over on purpose: refused lines expect an empty command, so the parser must clear its
    // result even when it returns false.
    read.strCommand = "stale";
    EXPECT_EQ(NGameNet::ParseChatLine(c.line, read), c.good) << c.line.substr(0, 60);
    EXPECT_EQ(read.strNick, c.nick) << c.line.substr(0, 60);
    EXPECT_EQ(read.strCommand, c.command) << c.line.substr(0, 60);
    EXPECT_EQ(read.params, c.params) << c.line.substr(0, 60);
  }
}

TEST(ChatLineTest, NicksChannelsAndTheirSuffixes) {
  const struct {
    // Characters a nick cannot hold become "_", byte by byte, so the two UTF-8 bytes of "Ä" give
    // "__". A digit or "-" is replaced only in first place, and an empty name becomes "_".
    const char* nickname;
    DWORD profile;
    // The name is cut to 20 characters, then come a backtick and the profile in base 36 with
    // lower-case letters: 35 is "z", 36 is "10". The largest profile takes six digits, so the
    // longest nick is 20 + 1 + 6 = 27 characters.
    const char* nick;
  } nicks[] = {
      {"Alda", 7, "Alda`7"},
      {"Alda", 36, "Alda`10"},
      {"Al da!", 35, "Al_da_`z"},
      {"9lives-x", 1, "_lives-x`1"},
      {"-dash", 1, "_dash`1"},
      {"abcdefghijklmnopqrstuvwxyz", 0x7FFFFFFFu, "abcdefghijklmnopqrst`zik0zj"},
      {"", 5, "_`5"},
      {"Ärger", 2, "__rger`2"},
  };
  for (const auto& n : nicks) {
    const std::string nick = ChatNickOf(n.nickname, n.profile);
    EXPECT_EQ(nick, n.nick) << n.nickname;
    EXPECT_TRUE(NGameNet::IsChatNick(nick)) << nick;
    DWORD profile = 0;
    EXPECT_TRUE(NGameNet::ChatNickProfile(nick, profile)) << nick;
    EXPECT_EQ(profile, n.profile) << nick;
  }
  EXPECT_EQ(NGameNet::RemoveChatNickSuffix("Alda`7"), "Alda");
  EXPECT_EQ(NGameNet::RemoveChatNickSuffix("Alda"), "Alda");
  // A suffix is removed only if it reads as a profile number. Nothing after the backtick, or an
  // upper-case digit as in the next line, leaves the nick whole.
  EXPECT_EQ(NGameNet::RemoveChatNickSuffix("Alda`"), "Alda`");
  EXPECT_EQ(NGameNet::RemoveChatNickSuffix("Alda`X1"), "Alda`X1");
  DWORD profile = 0;
  EXPECT_FALSE(NGameNet::ChatNickProfile("Alda`zik0zk", profile));  // past 2^31 - 1
  EXPECT_FALSE(NGameNet::ChatNickProfile("Alda`0", profile));
  EXPECT_EQ(NGameNet::ChatChannelOfRoom("Mvt chat"), "#Mvt_chat");
  EXPECT_EQ(NGameNet::ChatChannelOfRoom("Mvt DE"), "#Mvt_DE");
  // The limit is 50 characters with the "#" counted, so 49 more pass and 50 more do not.
  EXPECT_TRUE(NGameNet::IsChatChannel("#" + std::string(49, 'c')));
  EXPECT_FALSE(NGameNet::IsChatChannel("#" + std::string(50, 'c')));
  EXPECT_FALSE(NGameNet::IsChatChannel("#"));
  EXPECT_FALSE(NGameNet::IsChatChannel("Mvt_chat"));
}

// Lines fed without a server: what the client answers and drops.
TEST(ChatLineTest, FedLinesPingsRefusalsAndStrangers) {
  CChatClient client;
  SChatHeard heard;
  heard.Bind(client);
  client.BeginWithoutConnection("Alda`7");
  client.HandleLine("PING :srv");
  EXPECT_EQ(client.TakeOutput(), "PONG :srv\r\n");
  // Before the welcome, other lines are not taken.
  client.HandleLine(":Bera`8!b@h PRIVMSG Alda`7 :early");
  // A 001 without its nick parameter does not count as the welcome, so the client stays
  // unregistered.
  client.HandleLine(":srv 001");
  EXPECT_TRUE(heard.lines.empty());
  // The refusal gets a client of its own, because the first one must still be waiting for its
  // welcome below.
  CChatClient refused;
  SChatHeard heardRefused;
  heardRefused.Bind(refused);
  refused.BeginWithoutConnection("Cato`9");
  refused.HandleLine(":srv 464 Cato`9 :Password incorrect");
  EXPECT_EQ(heardRefused.lines, std::vector<std::string>{"registered 8004A071"});
  client.HandleLine(":srv 001 Alda`7 :Welcome");
  EXPECT_EQ(client.GetState(), kChatStateRegistered);
  client.HandleLine(":Alda`7!a@h JOIN #Mvt_chat");
  // The "@" and "+" status marks are stripped from the names, and "bad!nick" is left out since it
  // is no nick. The names event is raised by the 366 that ends the list, not by this line.
  client.HandleLine(":srv 353 Alda`7 = #Mvt_chat :@Alda`7 +Bera`8 bad!nick");
  client.HandleLine(":srv 366 Alda`7 #Mvt_chat :End");
  // Channel names are looked up without regard to case.
  ASSERT_NE(client.Members("#mvt_CHAT"), nullptr);
  EXPECT_EQ(*client.Members("#Mvt_chat"), (std::set<std::string>{"Alda`7", "Bera`8"}));
  // A message for another nick, a channel not joined, empty after the
  // control bytes, or from a prefix that is no nick: dropped.
  client.HandleLine(":Bera`8!b@h PRIVMSG Cato`9 :not mine");
  client.HandleLine(":Bera`8!b@h PRIVMSG #Other :elsewhere");
  client.HandleLine(":Bera`8!b@h PRIVMSG #Mvt_chat :\x01\x02");
  client.HandleLine(":1bad!b@h PRIVMSG #Mvt_chat :who");
  // The literal is split after \x01 because a hexadecimal escape takes every hex digit that
  // follows, and the "AC" of ACTION would be read as part of it.
  client.HandleLine(":Bera`8!b@h PRIVMSG #Mvt_chat :\x01" "ACTION waves\x01");
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"registered 00000000", "joined #Mvt_chat Alda`7",
                                                   "names #Mvt_chat", "message #Mvt_chat Bera`8 ACTION waves"}));
  // Being kicked ends the client's own membership just as leaving does.
  client.HandleLine(":Bera`8!b@h KICK #Mvt_chat Alda`7 :out");
  EXPECT_FALSE(client.IsInChannel("#Mvt_chat"));
  // Once registered, an ERROR line is reported as disconnected. Before the welcome the same code
  // arrives in the registered event, as with the wrong password above.
  client.HandleLine("ERROR :Closing\x07 link");
  EXPECT_EQ(heard.lines.back(), "disconnected 8004A073");
  EXPECT_EQ(client.GetState(), NGameNet::kChatStateIdle);
}

}  // namespace
