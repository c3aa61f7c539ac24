/*
 * Checks the lookups by name and by network id against hand-filled records of the static player
 * table. Each test resets the table, plants values on both sides of the limit at 27, and compares
 * the returned pointer with the record's own address. The tests use no fixture, so each one ends
 * by resetting both the table and the player records for whatever runs next.
 */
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

TEST(PlayerByNameTest, FindsAPlayerByItsNetIdAmongTheRecordsBelow27) {
  CPlayer::InitGame();
  const struct {
    int slot;
    DWORD low, high;
  } held[] = {{0, 5, 0}, {6, 0x11, 0x22}, {26, 1, 1}, {27, 9, 9}};
  for (const auto& h : held) {
    // Element 0 holds the low half: slot 6 with 0x11 and 0x22 is looked up as 0x0000002200000011.
    CPlayer::s_aTable[h.slot].m_adwNetId[0] = h.low;
    CPlayer::s_aTable[h.slot].m_adwNetId[1] = h.high;
  }
  EXPECT_EQ(FindPlayerByNetId(5), &CPlayer::s_aTable[0]);
  EXPECT_EQ(FindPlayerByNetId(0x0000002200000011ull), &CPlayer::s_aTable[6]);
  EXPECT_EQ(FindPlayerByNetId(0x0000000100000001ull), &CPlayer::s_aTable[26]);
  // Record 27 is no player's; the low half alone is not the id; 0 is none.
  EXPECT_EQ(FindPlayerByNetId(0x0000000900000009ull), nullptr);
  EXPECT_EQ(FindPlayerByNetId(0x11), nullptr);
  EXPECT_EQ(FindPlayerByNetId(0), nullptr);
  CPlayer::InitGame();
  ResetPlayerRecords();
}

}  // namespace
