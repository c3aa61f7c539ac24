#include <gtest/gtest.h>

#include "game/players/Player.h"
#include "game/players/PlayerByName.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

TEST(PlayerByNameTest, FindsAPlayerByItsExactNameAmongTheRecordsBelow27) {
  CPlayer::InitGame();
  CPlayer::s_aTable[6].SetName("Alda");
  CPlayer::s_aTable[26].SetName("Last");
  CPlayer::s_aTable[27].SetName("None");
  EXPECT_EQ(FindPlayerByName("Alda"), &CPlayer::s_aTable[6]);
  EXPECT_EQ(FindPlayerByName("Last"), &CPlayer::s_aTable[26]);
  EXPECT_EQ(FindPlayerByName("None"), nullptr);
  EXPECT_EQ(FindPlayerByName("alda"), nullptr);
  EXPECT_EQ(FindPlayerByName("Ald"), nullptr);
  EXPECT_EQ(FindPlayerByName(""), nullptr);
  EXPECT_EQ(FindPlayerByName(nullptr), nullptr);
  CPlayer::InitGame();
  ResetPlayerRecords();
}

}  // namespace
