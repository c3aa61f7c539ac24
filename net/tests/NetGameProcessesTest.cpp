// A game between two processes on the real clock: the host opens a LAN
// room, the guest joins, both count down to the start, the rooms hand their
// connections to each side's game peer, and both run 300 frames of the
// stand-in game in lock step; the guest's move order at its frame 40 runs
// at frame 43 on both. The guest reports what it saw through a pipe.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "net/tests/NetTurnsWorld.h"
#include "net/tests/StagingRoomFixture.h"
#include "platform/win32/Win32Time.h"

namespace {

// The checksums of frames 0-300 folded into one value, and where the one
// record ran.
std::string ProcessesSummary(const CTurnsWorld& world) {
  DWORD fold = 0;
  for (size_t f = 0; f <= 300 && f < world.checksumAt.size(); ++f) fold = fold * 16777619u ^ world.checksumAt[f];
  std::string text = "frames " + std::to_string(world.checksumAt.size() > 300 ? 301 : world.checksumAt.size()) +
                     " fold " + std::to_string(fold);
  for (const STurnsApplied& a : world.applied)
    text += " applied " + std::to_string(a.ucSender) + "@" + std::to_string(a.dwFrame);
  return text;
}

// Runs the room to the start, hands over and plays to frame 301; false
// when a step did not come within its time.
bool ProcessesPlay(SStagingSide& side, CNetGamePeer& peer, CTurnsWorld& world, bool guest) {
  DWORD start = GetTickCount();
  while (!side.Has("starts")) {
    if (GetTickCount() - start > 5000) return false;
    side.mgr.Think();
    Sleep(1);
  }
  peer.SetDispatcher(&world);
  peer.SetFrameHost(&world);
  peer.StartGame(nullptr);
  if (!side.mgr.HandOverToPeer(&peer)) return false;
  peer.EnterGameMode();
  start = GetTickCount();
  bool sent = false;
  while (world.frame < 301) {
    if (GetTickCount() - start > 10000) return false;
    side.mgr.Think();
    peer.Think(0, 0, 0);
    world.RunFrame();
    if (guest && !sent && world.frame == 40) {
      SNetMsgStop stop;
      const std::vector<BYTE> record = NetEncode(stop);
      sent = peer.Send(1, record.data(), static_cast<DWORD>(record.size()), 0);
    }
  }
  // The last turns reach the other side before this one goes.
  for (int i = 0; i < 50; ++i) {
    side.mgr.Think();
    Sleep(2);
  }
  return true;
}

TEST(NetGameProcesses, TwoProcessesPlayInLockStepAfterTheRoomStarts) {
  SStagingColors colors;
  SetPlayerColorTable(&colors.table);
  DWORD unused = 0;
  SStagingSide host(&unused, "Alda", true);
  host.mgr.SetClock(nullptr);
  host.UseSlots(2);
  ASSERT_EQ(host.mgr.OpenTransport(0), 0u);
  ASSERT_EQ(host.mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
  const std::string address = host.Address();
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    std::string seen = "not joined";
    {
      SStagingSide guest(&unused, "Brun", true);
      guest.mgr.SetClock(nullptr);
      guest.UseSlots(2);
      CNetGamePeer peer;
      CTurnsWorld world;
      if (guest.mgr.OpenTransport(0) == 0 && guest.mgr.JoinRoom(address.c_str(), nullptr) == 0)
        seen = ProcessesPlay(guest, peer, world, true) ? ProcessesSummary(world) : "stopped " + ProcessesSummary(world);
      peer.EndGame();
    }
    const ssize_t written = write(report[1], seen.data(), seen.size());
    close(report[1]);
    _exit(written == static_cast<ssize_t>(seen.size()) ? 0 : 1);
  }
  close(report[1]);
  DWORD start = GetTickCount();
  bool counting = false;
  while (!counting && GetTickCount() - start < 5000) {
    host.mgr.Think();
    if (host.aTable[1].HasFlag(kPlayerFlagExisting)) counting = host.mgr.StartCountdown(200, 100) == 0;
    Sleep(1);
  }
  ASSERT_TRUE(counting);
  CNetGamePeer peer;
  CTurnsWorld world;
  const bool played = ProcessesPlay(host, peer, world, false);
  const bool hostLed = peer.IsHost();
  peer.EndGame();
  std::string seen;
  char buffer[512];
  for (ssize_t got = 0; (got = read(report[0], buffer, sizeof(buffer))) > 0;) seen.append(buffer, static_cast<size_t>(got));
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  SetPlayerColorTable(nullptr);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(played);
  EXPECT_TRUE(hostLed);
  EXPECT_EQ(seen, ProcessesSummary(world));
  EXPECT_NE(ProcessesSummary(world).find("frames 301 "), std::string::npos);
  EXPECT_NE(ProcessesSummary(world).find(" applied 1@43"), std::string::npos);
}

}  // namespace
