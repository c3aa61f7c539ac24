/*
 * Follows the player table through the steps of a game: registering its console variable, writing
 * and reading the start parameters, drawing races, and releasing per-player objects at the end.
 * PreStartGame is the centre of it, as it works on a stream in either direction and also runs with
 * none.
 */
#include <vector>

#include "ai/AIPlayerHolder.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "files/Console.h"
#include "game/players/tests/PlayerTestSupport.h"

namespace {

// Shuts the console down on every way out of the test, including the early return of a failed
// ASSERT.
struct SConsoleGone {
  ~SConsoleGone() {
    if (g_pConsole != nullptr) g_pConsole->Shutdown();
  }
};

TEST_F(PlayerTableTest, InitRegistersTheRandomStartLocationsSwitch) {
  ASSERT_EQ(g_pConsole, nullptr);
  EXPECT_EQ(CPlayer::Init(), kPlayerInitOk);  // no console: nothing to register
  ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
  SConsoleGone gone;
  EXPECT_EQ(CPlayer::Init(), kPlayerInitOk);
  const int index = g_pConsole->FindVariable("plr_RandomStartLocations");
  ASSERT_GE(index, 0);
  EXPECT_STREQ(g_pConsole->GetVariableString(index), "1");
  EXPECT_NE(g_pConsole->GetVariableFlags(index) & 0x40u, 0u);
  // A second start keeps the registered variable.
  EXPECT_EQ(CPlayer::Init(), kPlayerInitOk);
  EXPECT_EQ(g_pConsole->FindVariable("plr_RandomStartLocations"), index);

  // The start parameters carry the switch: 1 unless the variable reads 0.
  CXxxDArrayBase array;
  {
    // Each stream lives in a block of its own, so the writer is gone before the next stream opens
    // the same array. Every PreStartGame call adds one byte, which makes two in the end.
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    CPlayer::PreStartGame(&stream);
  }
  // A tester variable reads its default outside the tester mode.
  ASSERT_EQ(g_pConsole->SetVariableDefault(index, "0"), 0u);
  {
    CXxxMemStream stream(CXxxMemStream::kModeAppend, &array);
    CPlayer::PreStartGame(&stream);
  }
  ASSERT_EQ(array.count, 2u);
  EXPECT_EQ(array.items[0], 1);
  EXPECT_EQ(array.items[1], 0);
  CXxxMemStream reader(CXxxMemStream::kModeRead, &array);
  // When reading, the switch comes from the stream and not from the console variable: the first
  // byte gives 1 although the variable now reads 0.
  CPlayer::PreStartGame(&reader);
  EXPECT_EQ(CPlayer::GetRandomStartLocations(), 1);
  CPlayer::PreStartGame(&reader);
  EXPECT_EQ(CPlayer::GetRandomStartLocations(), 0);
}

TEST_F(PlayerTableTest, PreStartGameDrawsTheRacesOfPlayersWithoutOne) {
  Join(0, kPlayerTypeHuman, 0);
  Join(1, kPlayerTypeHuman, 1).SetNationId(2);
  Join(12, kPlayerTypeCampaignAI, 5);
  P(12).SetNationId(-1);
  P(3).SetType(kPlayerTypeHuman);  // does not exist
  CPlayer::PreStartGame(nullptr);
  // The flag records that the race was drawn and not chosen. RecreateGame relies on it to put
  // player 0 back to -1 while player 1 keeps his 2.
  EXPECT_TRUE(P(0).HasFlag(kPlayerFlagRandomRace));
  EXPECT_GE(P(0).GetNationId(), 0);
  EXPECT_FALSE(P(1).HasFlag(kPlayerFlagRandomRace));
  EXPECT_EQ(P(1).GetNationId(), 2);
  EXPECT_FALSE(P(12).HasFlag(kPlayerFlagRandomRace));
  EXPECT_EQ(P(12).GetNationId(), -1);
  EXPECT_FALSE(P(3).HasFlag(kPlayerFlagRandomRace));
  // A restart draws the race again.
  CPlayer::RecreateGame();
  EXPECT_EQ(P(0).GetNationId(), -1);
  EXPECT_EQ(P(1).GetNationId(), 2);
  // A saved game draws no race.
  g_PlayerSession.iGameMode = kSessionSavedGame;
  P(0).SetNationId(-1);
  CPlayer::PreStartGame(nullptr);
  EXPECT_EQ(P(0).GetNationId(), -1);
}

TEST_F(PlayerTableTest, EndingAGameFreesTheComputerPlayersAndIncomeMeters) {
  // The record takes over the holder. Computer players go in PreEndGame already, while the income
  // meters last until EndGame, so the checks between the two calls see one gone and the other
  // still there.
  g_aPlayerRecords[3].pAIHolder = new CAIPlayerHolder(3, nullptr);
  g_aPlayerRecords[4].CreateIncomeMeters();
  CPlayer::CreateGame();
  CPlayer::PreEndGame();
  EXPECT_EQ(g_aPlayerRecords[3].pAIHolder, nullptr);
  EXPECT_FALSE(CPlayer::IsGameCreated());
  EXPECT_TRUE(g_aPlayerRecords[4].apIncome[0]);
  CPlayer::EndGame();
  EXPECT_FALSE(g_aPlayerRecords[4].apIncome[0]);
}

}  // namespace
