// The per-player power table: its 2-second refresh per slot, a refresh
// forced by other filter flags, nothing while the player does not think,
// and the strongest-enemy choice (lower slot on ties, slot 0 without
// enemies).
#include <gtest/gtest.h>

#include <memory>

#include "ai/army/AIPlayerPowerTable.h"
#include "ai/player/AIPlayer.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/math/FastMath.h"

namespace {

constexpr BYTE kOwnSlot = 1;
constexpr DWORD kStart = 10000;

class AIPlayerPowerTable : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFastMathTables();
    for (int a = 0; a < kPlayerSlotCount; ++a)
      for (int b = 0; b < kRelationPlayerCount; ++b) m_Kept[a][b] = g_aPlayerRecords[a].aucRelations[b];
    AllAllied();
    player = std::make_unique<CAIPlayer>(kOwnSlot, nullptr, nullptr);
    player->m_dwClock = kStart;
    player->m_bThinking = 1;
    table.Init(player.get());
  }
  void TearDown() override {
    player.reset();
    for (int a = 0; a < kPlayerSlotCount; ++a)
      for (int b = 0; b < kRelationPlayerCount; ++b) g_aPlayerRecords[a].aucRelations[b] = m_Kept[a][b];
  }
  static void AllAllied() {
    for (int a = 0; a < kPlayerSlotCount; ++a)
      for (int b = 0; b < kRelationPlayerCount; ++b) g_aPlayerRecords[a].aucRelations[b] = kRelationAlly;
  }
  // A mark in the slot's record that a refresh clears.
  void Mark(int slot, float strength) {
    table.GetEntry(slot).Power.m_iCount = 77;
    table.GetEntry(slot).Power.m_fValue = strength;
  }

  std::unique_ptr<CAIPlayer> player;
  CAIPlayerPowerTable table;
  BYTE m_Kept[kPlayerSlotCount][kRelationPlayerCount] = {};
};

TEST_F(AIPlayerPowerTable, TheSameFlagsWithinThePeriodComputeOnceAndOtherFlagsComputeAgain) {
  struct SCase {
    DWORD secondFlags;
    DWORD after;
    LONG countAfter;  // 77: the record was kept, 0: it was made again
  };
  const SCase cases[] = {
      {0x0, 1999, 77},  // same flags, one before the period: kept
      {0x0, 2000, 0},   // same flags at the period: made again
      {0x4, 1, 0},      // other flags: made again at once
  };
  for (const SCase& c : cases) {
    table.Init(player.get());
    player->m_dwClock = kStart;
    table.Refresh(kOwnSlot, 0x0);
    EXPECT_EQ(table.GetEntry(kOwnSlot).Timer.m_dwLast, kStart);
    Mark(kOwnSlot, 5.0f);
    player->m_dwClock = kStart + c.after;
    table.Refresh(kOwnSlot, c.secondFlags);
    EXPECT_EQ(table.GetEntry(kOwnSlot).Power.m_iCount, c.countAfter) << c.after << " " << c.secondFlags;
    EXPECT_EQ(table.GetEntry(kOwnSlot).dwFlags, c.secondFlags);
  }
}

TEST_F(AIPlayerPowerTable, NothingIsMadeWhileThePlayerDoesNotThinkEvenWithOtherFlags) {
  table.Refresh(kOwnSlot, 0x0);
  Mark(kOwnSlot, 5.0f);
  player->m_bThinking = 0;
  player->m_dwClock = kStart + 50000;
  table.Refresh(kOwnSlot, 0x4);
  EXPECT_EQ(table.GetEntry(kOwnSlot).Power.m_iCount, 77);
  EXPECT_EQ(table.GetEntry(kOwnSlot).dwFlags, 0u);
  EXPECT_EQ(table.GetEntry(kOwnSlot).Timer.m_dwLast, kStart);
}

TEST_F(AIPlayerPowerTable, AClearedRecordKeepsItsThreeSectionTagsAndCountsNoUnitWithoutSource) {
  Mark(3, 9.0f);
  table.Refresh(3, 0);
  const CAIMilitaryPower& power = table.GetEntry(3).Power;
  EXPECT_EQ(power.m_iCount, 0);
  EXPECT_EQ(power.m_fValue, 0.0f);
  for (int i = 0; i < kAIPowerClasses; ++i) EXPECT_EQ(power.m_aClasses[i].iClass, i);
}

TEST_F(AIPlayerPowerTable, WithoutEnemiesTheStrongestEnemyIsSlotZero) {
  for (int slot = 0; slot < kAIPowerTableSlots; ++slot) {
    table.Refresh(slot, 0);
    Mark(slot, 10.0f + static_cast<float>(slot));
  }
  EXPECT_EQ(table.GetStrongestEnemy(0), 0);
}

TEST_F(AIPlayerPowerTable, TheStrongestEnemyWinsAndEqualStrengthKeepsTheLowerSlot) {
  struct SCase {
    float strengths[4];  // slots 2 to 5, all enemies
    int strongest;
  };
  const SCase cases[] = {
      {{1.0f, 3.0f, 2.0f, 0.5f}, 3},
      {{4.0f, 4.0f, 4.0f, 1.0f}, 2},
      {{1.0f, 2.0f, 6.0f, 6.0f}, 4},
      {{0.0f, 0.0f, 0.0f, 0.0f}, 2},
  };
  for (int slot = 2; slot <= 5; ++slot) {
    g_aPlayerRecords[kOwnSlot].aucRelations[slot] = kRelationEnemy;
  }
  // A stronger ally and the own player never count.
  for (const SCase& c : cases) {
    table.Init(player.get());
    for (int slot = 0; slot < kAIPowerTableSlots; ++slot) table.Refresh(slot, 0);
    Mark(0, 100.0f);
    Mark(kOwnSlot, 100.0f);
    for (int i = 0; i < 4; ++i) Mark(2 + i, c.strengths[i]);
    EXPECT_EQ(table.GetStrongestEnemy(0), c.strongest);
    EXPECT_EQ(table.GetStrongestEnemyStrength(), c.strengths[c.strongest - 2]);
    EXPECT_EQ(table.GetStrongestEnemyCount(), 77);
  }
}

TEST_F(AIPlayerPowerTable, TheOwnQueriesAskWithFlagsZero) {
  table.Refresh(kOwnSlot, 0x8);
  Mark(kOwnSlot, 7.5f);
  // Flags 0 differ from 0x8: made again.
  EXPECT_EQ(table.GetOwnCount(), 0);
  Mark(kOwnSlot, 7.5f);
  EXPECT_EQ(table.GetOwnStrength(), 7.5f);
  EXPECT_EQ(table.GetOwnRecord(0).m_iCount, 77);
}

}  // namespace
