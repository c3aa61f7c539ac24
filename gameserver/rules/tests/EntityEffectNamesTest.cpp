/*
 * Checks the table of fixed entity effects: its names, kinds and bit positions, the shortcut
 * pointers into it, and the bits that item types get after it. Build fills this static state and
 * the shared trigger definition table, and Release empties both, so the fixture runs the pair
 * around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gamedata/entities/EconomyShells.h"
#include "gameserver/rules/EntityEffectNames.h"
#include "gameserver/rules/EntityTriggers.h"

namespace {

struct EntityEffectNamesTest : ::testing::Test {
  void SetUp() override { EntityEffectNames::Build(); }
  void TearDown() override { EntityEffectNames::Release(); }
};

TEST_F(EntityEffectNamesTest, TheNineteenDefinitionsHoldTheirNamesKindsPositionsAndBits) {
  ASSERT_EQ(EntityEffectNames::GetCount(), 19);
  // The rows sit at the edges of the bytes. Bit n lies in byte n / 8 with mask 1 << (n % 8): 15
  // gives byte 1 and 0x80, 16 gives byte 2 and 0x01.
  const struct {
    DWORD id;
    const char* name;
    BYTE kind;
    BYTE byteIndex;
    BYTE mask;
  } rows[] = {{0, "Common", 3, 0, 0x01},         {1, "PlayerIdChanged", 1, 0, 0x02}, {7, "MineTrap1Hold", 1, 0, 0x80},
              {8, "Heal1", 1, 1, 0x01},          {15, "Prayer", 1, 1, 0x80},         {16, "Invisibility2", 1, 2, 0x01},
              {18, "ProtectionShield", 1, 2, 0x04}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const SEntityEffectDefinition* d = EntityEffectNames::GetById(row.id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::string(d->Record.strName.GetText()), row.name);
    EXPECT_EQ(d->Record.SettleType, row.kind);
    EXPECT_EQ(d->Bit, (TriggerBitCursor{row.byteIndex, row.mask}));
  }
  for (DWORD i = 0; i < 19; ++i) {
    const SEntityEffectDefinition* d = EntityEffectNames::GetById(i);
    EXPECT_EQ(d->dwId, i);
    EXPECT_EQ(d->dwPosition, i);
    EXPECT_EQ(d->Record.SettleType, i == 0 ? 3 : 1) << i;
  }
  EXPECT_EQ(EntityEffectNames::GetById(19), nullptr);
  // The next free bit follows the last definition: 19 is byte 2, mask 0x08.
  EXPECT_EQ(EntityEffectNames::GetNextBit(), (TriggerBitCursor{2, 0x08}));
}

TEST_F(EntityEffectNamesTest, TheShortcutsNameTheirDefinitions) {
  ASSERT_NE(EntityEffectNames::s_pMineTrapHold, nullptr);
  EXPECT_STREQ(EntityEffectNames::s_pMineTrapHold->Record.strName.GetText(), "MineTrap1Hold");
  EXPECT_STREQ(EntityEffectNames::s_pStoneSkin->Record.strName.GetText(), "StoneSkin");
  EXPECT_STREQ(EntityEffectNames::s_pBless->Record.strName.GetText(), "Bless");
  EXPECT_STREQ(EntityEffectNames::s_pBloodLust->Record.strName.GetText(), "BloodLust");
  // TearDown calls Release once more after this, so releasing an already empty table has to work.
  EntityEffectNames::Release();
  EXPECT_EQ(EntityEffectNames::GetCount(), 0);
  EXPECT_EQ(EntityEffectNames::GetById(0), nullptr);
  EXPECT_EQ(EntityEffectNames::s_pBless, nullptr);
  EXPECT_TRUE(GetTriggerDefinitionTable().GetFixed().empty());
}

TEST_F(EntityEffectNamesTest, TheFirstItemTypeGetsTheBitAfterTheFixedDefinitions) {
  CTriggerDefinitionTable& table = GetTriggerDefinitionTable();
  ASSERT_EQ(table.GetFixed().size(), 19u);
  EntityItemType first;
  EntityItemType second;
  ASSERT_NE(table.AssignItemBit(&first, nullptr), nullptr);
  ASSERT_NE(table.AssignItemBit(&second, nullptr), nullptr);
  EXPECT_EQ(table.FindItemBit(&first)->Position, (TriggerBitCursor{2, 0x08}));
  // Each new item type moves on by one bit: the second gets bit 20, byte 2 with mask 0x10.
  EXPECT_EQ(table.FindItemBit(&second)->Position, (TriggerBitCursor{2, 0x10}));
  // A new game starts again after the same 19.
  EntityEffectNames::Build();
  EntityItemType third;
  EXPECT_EQ(table.AssignItemBit(&third, nullptr)->Position, (TriggerBitCursor{2, 0x08}));
}

}  // namespace
