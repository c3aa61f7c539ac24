/*
 * Checks that setting a player's result copies that slot's live statistics and score into a
 * separate result table. Later changes to the player record therefore stay out of the result until
 * a result is set again. Both tables are global, so the fixture clears them before and after each
 * test to keep one test's slots out of the next.
 */
#include <gtest/gtest.h>

#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResult.h"

namespace {

class PlayerResultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlayerRecords();
    ResetServerPlayerResults();
  }
  void TearDown() override {
    ResetServerPlayerResults();
    ResetPlayerRecords();
  }
};

TEST_F(PlayerResultTest, AResultKeepsTheStatisticsAsTheyStoodAndALaterOneTakesThemAgain) {
  SPlayerRecord& record = g_aPlayerRecords[4];
  record.statistics.adwNumTotalEntityProduced[2] = 7;
  record.fPoint = 12.5f;
  // Without an entity table there is nothing to kill; the record is kept.
  SetServerPlayerResult(4, kPlayerResultLost);
  record.statistics.adwNumTotalEntityProduced[2] = 9;
  record.fPoint = 20.0f;
  // The pointer is fetched once and read again after the second result and after the reset, so the
  // test also relies on a slot's result staying at the same address.
  const SPlayerFinalResult* final = GetServerPlayerResult(4);
  ASSERT_NE(final, nullptr);
  EXPECT_EQ(final->bFinal, 1);
  EXPECT_EQ(final->iResult, kPlayerResultLost);
  EXPECT_EQ(final->statistics.adwNumTotalEntityProduced[2], 7u);
  EXPECT_EQ(final->fPoint, 12.5f);
  SetServerPlayerResult(4, kPlayerResultWon);
  EXPECT_EQ(final->iResult, kPlayerResultWon);
  EXPECT_EQ(final->statistics.adwNumTotalEntityProduced[2], 9u);
  EXPECT_EQ(GetServerPlayerResult(3)->bFinal, 0);
  ResetServerPlayerResults();
  EXPECT_EQ(final->bFinal, 0);
}

TEST_F(PlayerResultTest, SlotsOutsideTheRecordsAreLeftAlone) {
  // These are the nearest values on either side of the valid range 0 to kPlayerSlotCount - 1.
  for (int slot : {-1, kPlayerSlotCount}) {
    SetServerPlayerResult(slot, kPlayerResultLost);
    EXPECT_EQ(GetServerPlayerResult(slot), nullptr);
  }
  // The last slot is the limit.
  SetServerPlayerResult(kPlayerSlotCount - 1, kPlayerResultLost);
  EXPECT_EQ(GetServerPlayerResult(kPlayerSlotCount - 1)->bFinal, 1);
  for (int slot = 0; slot < kPlayerSlotCount - 1; ++slot) EXPECT_EQ(GetServerPlayerResult(slot)->bFinal, 0) << slot;
}

}  // namespace
