// The LAN desktop on the recording GUI: a game hosted by a second test
// process on 127.0.0.1 is listed and joined into the LAN staging room; a
// join that nobody answers, or to an address that is none, shows the code's
// text.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/errors/ErrorMessages.h"
#include "game/profile/PlayerProfile.h"
#include "gamedata/tables/GameData.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/controls/GuiComboBox.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiTextBox.h"
#include "menus/LanDesktop.h"
#include "menus/staging/StagingRoomMenu.h"
#include "menus/CreateGameWnd.h"
#include "menus/FrontEnd.h"
#include "menus/staging/StagingRoomMenu.h"
#include "menus/tests/MenuTestSupport.h"
#include "net/GameStagingRoom.h"
#include "net/RoomKeys.h"
#include "net/StagingRoomMgr.h"
#include "net/tests/StagingRoomFixture.h"
#include "platform/win32/Win32Time.h"

namespace {

// The host process: a LAN room "Evening" of Alda on a port of the system's
// choice, told to the parent through the pipe; it runs until the parent
// closes its end of the other pipe (at most 20 s).
[[noreturn]] void HostProcess(int portOut, int stopIn) {
  // The table is handed over by address, so it is declared outside the block below and outlives
  // the host that plays with it.
  SStagingColors colors;
  SetPlayerColorTable(&colors.table);
  DWORD unused = 0;
  // The status stays 1 unless the room opens and the port is written whole; the parent reads it
  // back with waitpid at the end of its test.
  int status = 1;
  {
    SStagingSide host(&unused, "Alda", true);
    host.mgr.SetClock(nullptr);
    host.UseSlots(2);
    host.settings.SetType(1);
    if (host.mgr.OpenTransport(0) == 0 && host.mgr.OpenRoom("Evening", -1, "", false, 0, nullptr) == 0) {
      const WORD port = host.mgr.Transport().GetPort();
      // The parent blocks in read until these two bytes arrive. If the room did not open, nothing
      // is written and the process exits, which closes the pipe; the parent's read then returns 0
      // bytes and its assertion fails instead of hanging.
      if (write(portOut, &port, sizeof(port)) == static_cast<ssize_t>(sizeof(port))) status = 0;
      const DWORD start = GetTickCount();
      // The unsigned difference stays right when the tick count wraps past zero.
      while (status == 0 && GetTickCount() - start < 20000) {
        host.mgr.Think();
        pollfd stop{stopIn, POLLIN, 0};
        // Nothing is ever written to this pipe. When the parent closes its end, poll reports the
        // hang-up even though just POLLIN was asked for, and the loop ends. The 2 ms time-out also
        // paces the calls to Think.
        if (poll(&stop, 1, 2) > 0) break;
      }
    }
  }
  // The host has been destroyed at the end of the block above. _exit then skips the exit handlers
  // and static destructors that the fork copied from the test program.
  _exit(status);
}

// The guest, the staging room and the LAN desktop live in this process. The guest runs on m_dwNow,
// which Step moves, so a time-out can be hit to the millisecond without real waiting.
class LanDesktopTest : public menus_test::MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    // The first test changes the global profile's name, so it is kept here and put back in
    // TearDown.
    m_strProfileName = g_PlayerProfile.GetName();
    // Adding 4 skips the "Gui\" prefix: "Gui\LanDesktop1280.xml" is read from
    // "data/gui/LanDesktop1280.xml".
    for (const char* name : {"Gui\\LanDesktop1280.xml", "Gui\\MenuMessageBox.xml"})
      m_Files.Put(name, menus_test::SourceBytes(std::string("data/gui/") + (name + 4)));
    m_Files.Put(STAGINGROOM_LAN_LAYOUT, menus_test::SourceBytes("menus/staging/tests/fixtures/Room.xml"));
    m_Files.Put(STAGINGROOM_FORCE_LAYOUT, menus_test::SourceBytes("menus/staging/tests/fixtures/Force.xml"));
    m_Files.Put(STAGINGROOM_ROW_LAYOUT, menus_test::SourceBytes("menus/staging/tests/fixtures/Row.xml"));
    SetPlayerColorTable(&m_Colors.table);
    CPlayer::SetMaxNumNormalPlayers(8);
    CPlayer::SetTeamGroupCount(1);
    for (const char* race : {"Human", "Beast", "Fallen"}) {
      SRace r;
      std::snprintf(r.szName, sizeof(r.szName), "%s", race);
      g_GameData.m_Races.Add(r);
    }
    // The guest gets the address of m_dwNow, not its value, so later steps reach it.
    m_pGuest = std::make_unique<SStagingSide>(&m_dwNow, "Brun", true);
    m_pGuest->UseSlots(2);
    ASSERT_EQ(m_pGuest->mgr.OpenTransport(0), 0u);
    m_pRoom = std::make_unique<CStagingRoomMenu>(false, false);
    GuiGetActiveDesktop()->AddChild(m_pRoom.get());
    // The global is a plain pointer to the room that m_pRoom owns; TearDown sets it to null before
    // the room goes.
    g_pLanStagingRoom = m_pRoom.get();
    m_pDesktop = std::make_unique<CLanDesktop>();
    GuiGetActiveDesktop()->AddChild(m_pDesktop.get());
    m_pDesktop->SetManager(&m_pGuest->mgr);
  }
  void TearDown() override {
    // The desktop goes first because it was given a pointer to the guest's manager; the guest
    // itself is destroyed after the room.
    m_pDesktop.reset();
    // The screens the builder made stand on the menu's desktop, which the GUI
    // deletes.
    ui::ReleaseFrontEnd();
    SetCreateGameCalls(SCreateGameCalls{});
    SetStagingRoomExits(SStagingRoomExits{});
    g_pLanStagingRoom = nullptr;
    m_pRoom.reset();
    m_pGuest.reset();
    SetPlayerColorTable(nullptr);
    CPlayer::SetMaxNumNormalPlayers(0);
    CPlayer::SetTeamGroupCount(0);
    g_GameData.m_Races.Reset();
    g_PlayerProfile.SetName(m_strProfileName.c_str());
    MenuFixture::TearDown();
  }
  // One step of the guest's side: its socket and room, then the desktop's
  // frame, with the clock moved on.
  void Step(DWORD ms) {
    // The order matters: the clock moves first, then the socket and room work at the new time, so
    // the desktop's frame sees what arrived in the same step.
    m_dwNow += ms;
    m_pGuest->mgr.Think();
    m_pDesktop->OnFrame();
  }
  std::string BoxText() { return m_pDesktop->GetMessageBox().GetTextLabel()->GetText().GetText(); }
  void Type(const char* text) {
    // Without the Clear, a second address would be added below the one typed before it.
    m_pDesktop->GetAddressBox()->Clear();
    m_pDesktop->GetAddressBox()->AddLine(text, '\n');
  }

  SStagingColors m_Colors;
  DWORD m_dwNow = 1000;
  std::string m_strProfileName;
  std::unique_ptr<SStagingSide> m_pGuest;
  std::unique_ptr<CStagingRoomMenu> m_pRoom;
  std::unique_ptr<CLanDesktop> m_pDesktop;
};

TEST_F(LanDesktopTest, AGameOfAnotherProcessIsListedAndJoinedIntoTheStagingRoom) {
  int portPipe[2], stopPipe[2];
  ASSERT_EQ(pipe(portPipe), 0);
  ASSERT_EQ(pipe(stopPipe), 0);
  // The child goes straight into HostProcess, which does not return, so no assertion or later test
  // runs twice.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(portPipe[0]);
    // The child must drop its own copy of the stop pipe's write end; while it held one, the
    // parent's close would cause no hang-up.
    close(stopPipe[1]);
    HostProcess(portPipe[1], stopPipe[0]);
  }
  // The parent drops its copy of the write end for the same reason: a host that dies early then
  // ends the read below.
  close(portPipe[1]);
  close(stopPipe[0]);
  WORD port = 0;
  ASSERT_EQ(read(portPipe[0], &port, sizeof(port)), static_cast<ssize_t>(sizeof(port)));
  close(portPipe[0]);
  const std::string address = "127.0.0.1:" + std::to_string(port);
  // A fresh process's record holds the default name's key; the player
  // joins under the profile's name.
  m_pGuest->aTable[0].SetName("Player.1.Name");
  g_PlayerProfile.SetName("Brun");
  // The targets are set before the desktop is shown, because showing it already makes the first
  // refresh.
  m_pDesktop->SetQueryTargets({address});
  m_pDesktop->SetVisible(true);
  EXPECT_EQ(m_pDesktop->GetRefreshCount(), 1);
  // Listed within two refreshes.
  for (int i = 0; i < 400 && m_pDesktop->GetListedGames().empty(); ++i) {
    // The guest's clock gains 20 ms a round, 8 s over all 400 rounds, while the real 2 ms sleep
    // lets the host process run and answer.
    Step(20);
    Sleep(2);
  }
  ASSERT_EQ(m_pDesktop->GetListedGames().size(), 1u);
  EXPECT_LE(m_pDesktop->GetRefreshCount(), 3);
  const SLanGame& game = m_pDesktop->GetListedGames()[0];
  EXPECT_EQ(game.strGameName, "Evening");
  EXPECT_EQ(game.strHostName, "Alda");
  EXPECT_EQ(game.iPlayers, 1);
  ASSERT_EQ(m_pDesktop->GetGameList()->GetRowCount(), 1);
  EXPECT_EQ(m_pDesktop->GetGameList()->GetRootItem()->GetSubItem(0)->GetText().GetText(),
            CLanDesktop::GameLine(game));
  ASSERT_TRUE(m_pDesktop->GetGameList()->SelectItemByData(0));
  EXPECT_EQ(m_pDesktop->JoinAddress(), address);
  m_pDesktop->GetJoinButton()->Click();
  EXPECT_TRUE(m_pDesktop->IsJoining());
  for (int i = 0; i < 1000 && !m_pRoom->IsVisible(); ++i) {
    // Here the guest's clock gains 1 ms for at least 2 ms of real time, so the host has more real
    // time to answer than the guest's clock counts.
    Step(1);
    Sleep(2);
  }
  EXPECT_TRUE(m_pRoom->IsVisible());
  EXPECT_FALSE(m_pDesktop->IsVisible());
  // The host sits in slot 0, so the guest gets the next one.
  EXPECT_EQ(m_pGuest->mgr.LocalSlot(), 1);
  EXPECT_STREQ(m_pGuest->aTable[0].GetName(), "Alda");
  EXPECT_STREQ(m_pGuest->aTable[1].GetName(), "Brun");
  // Both names stand in the room's rows.
  for (int i = 0; i < 20; ++i) Step(1);
  EXPECT_STREQ(m_pRoom->GetPlayerRow(0)->m_pTypeCmb->GetShownText().GetText(), "Alda");
  EXPECT_STREQ(m_pRoom->GetPlayerRow(1)->m_pTypeCmb->GetShownText().GetText(), "Brun");
  // This close ends the host's loop; waiting for the child before it would last until the host's
  // own 20 s limit.
  close(stopPipe[1]);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(LanDesktopTest, AJoinNobodyAnswersShowsItsText) {
  // A socket that never reads.
  SStagingSide silent(&m_dwNow, "Cora", true);
  // The transport is open, so the address is a real one, but nobody calls this side's Think and
  // what the guest sends stays unanswered.
  ASSERT_EQ(silent.mgr.OpenTransport(0), 0u);
  m_pDesktop->SetQueryTargets({});
  m_pDesktop->SetVisible(true);
  Type(silent.Address().c_str());
  m_pDesktop->GetJoinButton()->Click();
  EXPECT_TRUE(m_pDesktop->IsJoining());
  EXPECT_TRUE(m_pDesktop->IsDisabled());
  // The time-out is reached exactly, not passed: one millisecond before it there is no box, and
  // the next single millisecond opens it.
  Step(kRoomJoinTimeout - 1);
  EXPECT_FALSE(m_pDesktop->GetMessageBox().IsOpen());
  Step(1);
  ASSERT_TRUE(m_pDesktop->GetMessageBox().IsOpen());
  EXPECT_EQ(BoxText(), XxxGetErrorText(kRoomErrorNoAnswer));
  EXPECT_FALSE(m_pDesktop->IsJoining());
  EXPECT_FALSE(m_pDesktop->IsDisabled());
  EXPECT_FALSE(m_pRoom->IsVisible());
  m_pDesktop->GetMessageBox().Close(MENUMB_OK);
}

TEST_F(LanDesktopTest, TheTypedAddressGoesBeforeTheListAndABadOneIsRefused) {
  m_pDesktop->SetQueryTargets({});
  m_pDesktop->SetVisible(true);
  EXPECT_EQ(m_pDesktop->JoinAddress(), "");
  // Nothing to join: nothing happens.
  m_pDesktop->GetJoinButton()->Click();
  EXPECT_FALSE(m_pDesktop->IsJoining());
  EXPECT_FALSE(m_pDesktop->GetMessageBox().IsOpen());
  // The spaces on both sides are left out of the join address.
  Type("  localhost:9000 ");
  EXPECT_EQ(m_pDesktop->JoinAddress(), "localhost:9000");
  // The first has a part above 255, the second is a host name other than localhost, and the third
  // has a port above 65535.
  for (const char* bad : {"300.1.2.3", "host.example", "1.2.3.4:70000"}) {
    SCOPED_TRACE(bad);
    Type(bad);
    m_pDesktop->GetJoinButton()->Click();
    ASSERT_TRUE(m_pDesktop->GetMessageBox().IsOpen());
    // The text is that of an unanswered join, but it comes at once: no Step runs between the click
    // and the box.
    EXPECT_EQ(BoxText(), XxxGetErrorText(kRoomErrorNoAnswer));
    EXPECT_FALSE(m_pDesktop->IsJoining());
    EXPECT_EQ(m_pGuest->mgr.m_pRoom, nullptr);
    // The box must be closed before the next address, or the next check for an open box would pass
    // on this one.
    m_pDesktop->GetMessageBox().Close(MENUMB_OK);
  }
}

}  // namespace
