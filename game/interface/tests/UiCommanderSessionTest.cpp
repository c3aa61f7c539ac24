// The commander's messages through the local game peer and the game's
// dispatcher, with no message caught on the way: a selection and an order
// reach the command container for exactly those units in the next frame,
// and a short game steered by the commander runs the same twice.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ai/strategy/AIRaceSkirmish.h"
#include "game/interface/tests/UiCommanderTestSupport.h"
#include "game/session/GameMessageDispatch.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/SyncRand.h"
#include "net/NetSystem.h"

namespace {

using namespace uicmd_test;

void RunFrames(int frames) {
  for (int i = 0; i < frames; ++i) {
    g_llSessionTestClockNs += static_cast<LONGLONG>(g_pGameServer->m_i64FrameLength) * 1000;
    g_GameControl.Think();
  }
}

DWORD QueuedMoves() { return g_pGameServer->GetCommandContainer()->GetControl()->GetQueuedCount(eCmdMove); }

Complexid CellTarget(WORD near, SHORT dx, SHORT dy) {
  MapPos pos;
  const SEntity* e = Unit(near);
  pos.FromCell(e->mpPos.eidMap, static_cast<SHORT>(e->mpPos.sp.x + dx), static_cast<SHORT>(e->mpPos.sp.y + dy));
  pos.FloatFromCell();
  Complexid target;
  target.AssignMapPos(pos);
  return target;
}

TEST(UiCommanderSession, ASelectionAndAMoveReachTheCommandContainerInTheNextFrame) {
  const int answer = SimTestInChild([] {
    // The opponent plays no race strategy here: these orders' units are
    // watched against units that stand still.
    AISetRaceTacticsEnabled(false);
    CHILD_CHECK(StartCommanderGame());
    CNetGamePeer::SetMessageSink(nullptr);
    const Vec3 before[] = {Unit(9)->fpPos, Unit(10)->fpPos, Unit(11)->fpPos};
    g_UiCommander.SetSelection(Group({9, 10}));
    const DWORD moves = QueuedMoves();
    CHILD_CHECK(g_UiCommander.OrderMove(CellTarget(9, 8, 8), false) == 1);
    // Not applied before the frame.
    CHILD_CHECK(QueuedMoves() == moves);
    CHILD_CHECK(g_GameMessageDispatcher.GetSelection(0).empty());
    RunFrames(1);
    const std::vector<EntityId>& kept = g_GameMessageDispatcher.GetSelection(0);
    CHILD_CHECK(kept.size() == 2 && kept[0].SameEntity(IdOf(9)) && kept[1].SameEntity(IdOf(10)));
    CHILD_CHECK(QueuedMoves() == moves + 1);
    // The recording holds both messages as sent, in order.
    const std::vector<SNetRecordedMessage>& recording = CNet::GetPeer()->GetRecording();
    CHILD_CHECK(recording.size() >= 2);
    CHILD_CHECK(recording[recording.size() - 2].record == UnitListBytes(kNetMsgSelection, {9, 10}));
    CHILD_CHECK(recording.back().record[0] == kNetMsgMove && recording.back().ucSender == 0);
    RunFrames(40);
    auto moved = [](const Vec3& a, const Vec3& b) { return a.x != b.x || a.y != b.y; };
    CHILD_CHECK(moved(before[0], Unit(9)->fpPos) && moved(before[1], Unit(10)->fpPos));
    CHILD_CHECK(!moved(before[2], Unit(11)->fpPos));
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// A short game steered by the commander; the positions of player 0's units
// at its end, as text.
int SteeredGame(const std::string& out) {
  // A game's synchronised random numbers start from the clock's second:
  // both runs start from one seed, as the peers of a game do.
  const DWORD seed = 4711;
  CSyncRand::st_SetFixedStartSeed(&seed);
  CHILD_CHECK(StartCommanderGame());
  CNetGamePeer::SetMessageSink(nullptr);
  g_UiCommander.SetSelection(Group({5, 6}));
  CHILD_CHECK(g_UiCommander.OrderHarvest(EntityTarget(kGoldMine), false) == 1);
  RunFrames(2);
  g_UiCommander.SetSelection(Group({9, 10, 11, 12}));
  g_UiCommander.CreateGroup(1);
  CHILD_CHECK(g_UiCommander.OrderMove(CellTarget(9, 10, 6), false) == 1);
  RunFrames(20);
  g_UiCommander.SetSelection(Group({13, 14, 15}));
  g_UiCommander.CreateGroup(2);
  g_UiCommander.SelectSuperGroup(0);
  g_UiCommander.ToggleGroupInSuperGroup(1);
  g_UiCommander.ToggleGroupInSuperGroup(2);
  CHILD_CHECK(g_UiCommander.OrderMove(CellTarget(13, -4, 9), true) == 1);
  RunFrames(480);
  std::ofstream file(out);
  // Player 0's resources: the miners' loads.
  for (float amount : g_aPlayerRecords[0].afResources) {
    char line[64];
    std::snprintf(line, sizeof(line), "resource %a\n", amount);
    file << line;
  }
  for (WORD slot = 3; slot <= 16; ++slot) {
    const SEntity* e = Unit(slot);
    char line[128];
    std::snprintf(line, sizeof(line), "%u %a %a %a\n", static_cast<unsigned>(slot), e->fpPos.x, e->fpPos.y, e->fpPos.z);
    file << line;
  }
  return file.good() ? 0 : 2;
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(UiCommanderSession, AGameSteeredByTheCommanderRunsTheSameTwice) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("uicmd-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string first = (folder / "first.txt").string();
  const std::string second = (folder / "second.txt").string();
  EXPECT_EQ(SimTestInChild([&] { return SteeredGame(first); }), 0);
  EXPECT_EQ(SimTestInChild([&] { return SteeredGame(second); }), 0);
  const std::string a = ReadAll(first);
  EXPECT_FALSE(a.empty());
  // The miners brought gold (none at the start).
  EXPECT_EQ(a.rfind("resource 0x0p+0\n", 0), std::string::npos) << a.substr(0, 40);
  EXPECT_EQ(a, ReadAll(second));
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
