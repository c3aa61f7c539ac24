// A match the automatch found becomes one game: in a child process with the
// sample data set, the matched host sets the map up from the install
// folder's "Scenario\Skirmish\" and opens the program's room for the
// match's players with no computer player; the matched guest (a second
// room manager on loopback) joins, the host's room counts down by itself
// and both rooms start the game with the same players in the same slots.
// The matched guest's side in two processes: the guest's program sets the
// map up and joins the host, which runs in a process of its own, and both
// start the same scenario with the same two players.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "files/Console.h"
#include "files/XxxLanguage.h"
#include "game/gamefiles/tests/GameFileTestSupport.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/tests/SimulationTestSupport.h"
#include "gamedata/resources/ResourceRoot.h"
#include "gamedata/tables/GameData.h"
#include "menus/AutoMatchGameSetup.h"
#include "menus/tests/MenuTestSupport.h"
#include "net/NetRoom.h"
#include "net/NetSystem.h"
#include "net/StagingRoomMgr.h"
#include "net/lobby/AutoMatch.h"
#include "net/tests/StagingRoomFixture.h"
#include "platform/win32/Win32Time.h"

namespace {

// Notes a room's game start.
struct SStartNote {
  std::vector<std::string>* events = nullptr;
  const char* name = "";
  INT OnStarts(CStagingRoomMgr*) {
    events->push_back(name);
    return 0;
  }
};

class AutoMatchGameSetupTest : public menus_test::MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    m_Link.install = m_Tree.Folder("install");
    m_Link.save = m_Tree.Folder("save");
    m_Link.profile = m_Tree.Folder("save/Profiles/Alda");
    XxxSetGameSessionLink(&m_Link);
  }
  void TearDown() override {
    XxxSetGameSessionLink(nullptr);
    MenuFixture::TearDown();
  }
  CTempTree m_Tree;
  CTestSessionLink m_Link;
  DWORD m_dwNow = 5000;
};

TEST_F(AutoMatchGameSetupTest, TheMatchedHostsRoomTakesTheGuestAndBothStartTheGame) {
  const int answer = SimTestInChild([this] {
    if (g_pConsole == nullptr) CHILD_CHECK(CreateConsole(0, CONSOLE_VERSION) == 0u);
    CHILD_CHECK(NetRegisterConsoleVariables() == 0u);
    // The data set's skirmish map as the 1 vs 1 mode's only map.
    SResourceData* bytes = g_GameData.m_pRoot->Open("Scenarios\\Skirmish.scn");
    CHILD_CHECK(bytes != nullptr && bytes->size > 0);
    WriteFileBytes((m_Tree.root / "install/Scenario/Skirmish/Duel.scn").string(),
                   std::vector<BYTE>(bytes->data, bytes->data + bytes->size));
    bytes->Release();
    CAutoMatch& automatch = CAutoMatch::Instance();
    automatch.SetMapList(0, {{"Duel", 3}});
    CPlayer::InitGame();
    ReleaseStagingRoomMgr();
    CStagingRoomMgr* host = GetStagingRoomMgr();
    CHILD_CHECK(host->OpenTransport(0) == 0u);
    host->SetClock([this] { return m_dwNow; });
    std::vector<std::string> events;
    SStartNote hostNote{&events, "host starts"};
    CEventSink<INT, CStagingRoomMgr*> hostStarts{&hostNote, &SStartNote::OnStarts};
    host->m_OnGameStarts.Add(&hostStarts);

    CAutoMatchGameSetup setup(automatch);
    SAutoMatchFound found;
    found.uMatch = 41;
    found.iMode = 0;
    found.iPlayers = 2;
    found.bHost = true;
    // A map bit the mode does not list is refused before anything is set up.
    found.iMap = 4;
    CHILD_CHECK(setup.Start(found) == kAutoMatchErrNoMap);
    CHILD_CHECK(host->m_pRoom == nullptr);
    found.iMap = 3;
    CHILD_CHECK(setup.Start(found) == 0u);
    CHILD_CHECK(host->m_pRoom != nullptr);
    CHILD_CHECK(host->m_iMaxPlayers == 2);
    // Only this player is in the room; the scenario's other slots are open.
    CHILD_CHECK(host->CountPlayers() == 1);
    for (int slot = 0; slot < kPlayerNormalCount; ++slot) {
      const CPlayer* p = host->Player(slot);
      if (p != nullptr && p->HasFlag(kPlayerFlagExisting)) CHILD_CHECK(p->GetLocation() == kPlayerLocal);
    }

    SStagingSide guest(&m_dwNow, "Brun", true);
    CHILD_CHECK(guest.mgr.OpenTransport(0) == 0u);
    SStartNote guestNote{&events, "guest starts"};
    CEventSink<INT, CStagingRoomMgr*> guestStarts{&guestNote, &SStartNote::OnStarts};
    guest.mgr.m_OnGameStarts.Add(&guestStarts);
    const std::string address = "127.0.0.1:" + std::to_string(host->Transport().GetPort());
    CHILD_CHECK(guest.mgr.JoinRoom(address.c_str(), nullptr) == 0u);
    bool counted = false;
    for (int i = 0; i < 4000 && events.size() < 2; ++i) {
      m_dwNow += 5;
      host->Think();
      guest.mgr.Think();
      if (host->m_pRoom != nullptr && host->m_pRoom->IsCountdownRunning()) counted = true;
      Sleep(0);
    }
    // The room counted down by itself once both were in, and both started.
    CHILD_CHECK(counted);
    CHILD_CHECK(events.size() == 2u);
    CHILD_CHECK(host->CountPlayers() == 2);
    // Both rooms hold the same two players in the same slots.
    for (int slot = 0; slot < kPlayerNormalCount; ++slot) {
      const CPlayer* mine = host->Player(slot);
      const CPlayer* theirs = guest.mgr.Player(slot);
      const bool a = mine != nullptr && mine->HasFlag(kPlayerFlagExisting);
      const bool b = theirs != nullptr && theirs->HasFlag(kPlayerFlagExisting);
      CHILD_CHECK(a == b);
      if (a) CHILD_CHECK(std::string(mine->GetName()) == theirs->GetName());
    }
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// What the host's process tells the guest's once its game started.
struct SHostReport {
  GUID scenario{};
  char names[2][32] = {};
};

// The host's process of the two-process match: sets the match up as its
// host, tells its port through the pipe, and runs until its room started
// the game with the guest in it; then tells its scenario's identifier.
int RunMatchedHost(int out, DWORD& now) {
  CAutoMatch& automatch = CAutoMatch::Instance();
  CStagingRoomMgr* host = GetStagingRoomMgr();
  CHILD_CHECK(host->OpenTransport(0) == 0u);
  host->SetClock([&now] { return now; });
  std::vector<std::string> events;
  SStartNote note{&events, "host starts"};
  CEventSink<INT, CStagingRoomMgr*> starts{&note, &SStartNote::OnStarts};
  host->m_OnGameStarts.Add(&starts);
  CAutoMatchGameSetup setup(automatch);
  SAutoMatchFound found;
  found.uMatch = 42;
  found.iMode = 1;
  found.iMap = 3;
  found.iPlayers = 2;
  found.bHost = true;
  CHILD_CHECK(setup.Start(found) == 0u);
  const WORD port = host->Transport().GetPort();
  CHILD_CHECK(write(out, &port, sizeof(port)) == static_cast<ssize_t>(sizeof(port)));
  for (int i = 0; i < 6000 && events.empty(); ++i) {
    now += 5;
    host->Think();
    usleep(1000);
  }
  CHILD_CHECK(events.size() == 1u);
  CHILD_CHECK(host->CountPlayers() == 2);
  CHILD_CHECK(host->LocalSlot() == 0);
  SHostReport report;
  report.scenario = host->LocalScenario();
  for (int slot = 0; slot < 2; ++slot) {
    CHILD_CHECK(host->Player(slot)->HasFlag(kPlayerFlagExisting));
    std::snprintf(report.names[slot], sizeof(report.names[slot]), "%s", host->Player(slot)->GetName());
  }
  CHILD_CHECK(write(out, &report, sizeof(report)) == static_cast<ssize_t>(sizeof(report)));
  // The guest's last messages go out before the process ends.
  for (int i = 0; i < 200; ++i) {
    now += 5;
    host->Think();
    usleep(1000);
  }
  return 0;
}

TEST_F(AutoMatchGameSetupTest, TheMatchedGuestJoinsTheHostsProcessAndBothStartTheSameScenario) {
  const int answer = SimTestInChild([this] {
    if (g_pConsole == nullptr) CHILD_CHECK(CreateConsole(0, CONSOLE_VERSION) == 0u);
    CHILD_CHECK(NetRegisterConsoleVariables() == 0u);
    SResourceData* bytes = g_GameData.m_pRoot->Open("Scenarios\\Skirmish.scn");
    CHILD_CHECK(bytes != nullptr && bytes->size > 0);
    WriteFileBytes((m_Tree.root / "install/Scenario/Skirmish/Duel.scn").string(),
                   std::vector<BYTE>(bytes->data, bytes->data + bytes->size));
    bytes->Release();
    CAutoMatch& automatch = CAutoMatch::Instance();
    automatch.SetMapList(1, {{"Duel", 3}});
    ReleaseStagingRoomMgr();
    int pipeEnds[2] = {-1, -1};
    CHILD_CHECK(pipe(pipeEnds) == 0);
    std::fflush(nullptr);
    const pid_t hostPid = fork();
    CHILD_CHECK(hostPid >= 0);
    if (hostPid == 0) {
      close(pipeEnds[0]);
      CPlayer::InitGame();
      DWORD now = 5000;
      const int code = [&] { return RunMatchedHost(pipeEnds[1], now); }();
      std::fflush(nullptr);
      _exit(code);
    }
    close(pipeEnds[1]);
    WORD port = 0;
    CHILD_CHECK(read(pipeEnds[0], &port, sizeof(port)) == static_cast<ssize_t>(sizeof(port)));
    CHILD_CHECK(port != 0);

    // This process is the matched guest: the program's manager and records.
    CPlayer::InitGame();
    CStagingRoomMgr* guest = GetStagingRoomMgr();
    CHILD_CHECK(guest->OpenTransport(0) == 0u);
    guest->SetClock([this] { return m_dwNow; });
    std::vector<std::string> events;
    SStartNote note{&events, "guest starts"};
    CEventSink<INT, CStagingRoomMgr*> starts{&note, &SStartNote::OnStarts};
    guest->m_OnGameStarts.Add(&starts);
    CAutoMatchGameSetup setup(automatch);
    SAutoMatchFound found;
    found.uMatch = 42;
    found.iMode = 1;
    found.iMap = 3;
    found.iPlayers = 2;
    found.bHost = false;
    found.strAddress = "127.0.0.1:" + std::to_string(port);
    // The guest sets the map up itself and joins the host's address.
    CHILD_CHECK(setup.Start(found) == 0u);
    CHILD_CHECK(guest->m_pRoom != nullptr);
    CHILD_CHECK(!guest->m_pRoom->IsHost());
    for (int i = 0; i < 6000 && events.empty(); ++i) {
      m_dwNow += 5;
      guest->Think();
      usleep(1000);
    }
    CHILD_CHECK(events == std::vector<std::string>{"guest starts"});
    // The host's two players in the same slots, this player in the second.
    CHILD_CHECK(guest->CountPlayers() == 2);
    CHILD_CHECK(guest->LocalSlot() == 1);
    SHostReport report;
    CHILD_CHECK(read(pipeEnds[0], &report, sizeof(report)) == static_cast<ssize_t>(sizeof(report)));
    for (int slot = 0; slot < 2; ++slot) CHILD_CHECK(std::string(guest->Player(slot)->GetName()) == report.names[slot]);
    // One game: the host's scenario is this computer's file of the map.
    const GUID mine = guest->LocalScenario();
    const GUID none{};
    CHILD_CHECK(std::memcmp(&mine, &report.scenario, sizeof(GUID)) == 0);
    CHILD_CHECK(std::memcmp(&mine, &none, sizeof(GUID)) != 0);
    close(pipeEnds[0]);
    int status = 0;
    CHILD_CHECK(waitpid(hostPid, &status, 0) == hostPid);
    CHILD_CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
