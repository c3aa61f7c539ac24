/*
 * Table and spot checks of the pure room-key rules: who may change a player or game key, which
 * values fit, and how text and numbers from the wire are read. No room or socket is needed,
 * because asker and room state are passed in as plain values.
 */
#include "net/RoomKeys.h"

#include <gtest/gtest.h>

namespace {

TEST(RoomKeys, PlayerKeyRulesAndRanges) {
  // The host holds no slot here, so its allowed rows rest on its role; the guest may touch slot 1
  // and is refused slot 0.
  const SRoomAsker host{true, -1};
  const SRoomAsker guest{false, 1};
  SRoomRuleState open;
  // Eight colours make 0 to 7 the valid ids, so 7 passes and 8 fails.
  open.iColorCount = 8;
  // Each variant copies the open state and flips one flag, so a refusal can be traced to that
  // flag.
  SRoomRuleState noTeams = open;
  noTeams.bTeamChange = false;
  SRoomRuleState locked = open;
  locked.bCountdownLocks = true;
  using namespace RoomKeys;
  // Some values are packed. A type carries a second number in its next byte: 3 | 3 << 8 is 771. A
  // team may have 28 added, so 42 is 14 + 28 and passes while 43 fails, or be complemented: -15 is
  // ~14 and passes, -16 is ~15 and fails.
  const struct {
    SRoomAsker asker;
    SRoomRuleState state;
    int slot;
    int key;
    LONG value;
    bool allowed;
  } cases[] = {
      {guest, open, 1, kColor, 7, true},        {guest, open, 1, kColor, 8, false},
      {guest, open, 1, kColor, -1, false},      {guest, open, 0, kColor, 3, false},
      {host, open, 0, kColor, 3, true},         {guest, open, 1, kNation, -1, true},
      {guest, open, 1, kNation, 2, true},       {guest, open, 1, kNation, 3, false},
      {guest, open, 1, kNation, -2, false},     {guest, open, 1, kHandicap, 50, true},
      {guest, open, 1, kHandicap, 49, false},   {guest, open, 1, kHandicap, 100, true},
      {guest, open, 1, kHandicap, 101, false},  {guest, open, 1, kHasGameFiles, -1, true},
      {guest, open, 1, kHasGameFiles, 100, true}, {guest, open, 1, kHasGameFiles, 101, false},
      {guest, open, 1, kHasGameFiles, -2, false}, {guest, open, 1, kType, 2, false},
      {host, open, 1, kType, 7, true},          {host, open, 1, kType, 8, false},
      {host, open, 1, kType, 3 | 3 << 8, true}, {host, open, 1, kType, 3 | 4 << 8, false},
      {host, open, 1, kType, 3 | 0xFE << 8, true}, {host, open, 1, kType, 3 | 0xFD << 8, false},
      {guest, open, 1, kTeam, 14, true},        {guest, open, 1, kTeam, 15, false},
      {guest, open, 1, kTeam, 27, true},        {guest, open, 1, kTeam, 26, false},
      {guest, open, 1, kTeam, 42, true},        {guest, open, 1, kTeam, 43, false},
      {guest, open, 1, kTeam, -15, true},       {guest, open, 1, kTeam, -16, false},
      {guest, noTeams, 1, kTeam, 3, false},     {guest, locked, 1, kTeam, 3, false},
      {host, locked, 1, kTeam, 3, false},       {guest, locked, 1, kColor, 3, true},
      {guest, open, 1, kSlot, 26, true},        {guest, open, 1, kSlot, 27, false},
      {guest, locked, 1, kSlot, 2, false},      {host, open, 26, kColor, 1, true},
      {host, open, 27, kColor, 1, false},       {host, open, -1, kColor, 1, false},
      {host, open, 1, 80, 1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RoomMayChangePlayerKey(c.asker, c.state, c.slot, c.key, c.value), c.allowed)
        << "key " << c.key << " value " << c.value << " slot " << c.slot << (c.asker.bHost ? " host" : " guest");
}

TEST(RoomKeys, GameKeysAreTheHostsAndInRange) {
  using namespace RoomKeys;
  const SRoomAsker host{true, -1};
  EXPECT_FALSE(RoomMayChangeGameKey(SRoomAsker{false, 1}, kSpeed, 2, "2"));
  EXPECT_TRUE(RoomMayChangeGameKey(host, kTeamChange, 1, "1"));
  EXPECT_FALSE(RoomMayChangeGameKey(host, kTeamChange, 2, "2"));
  EXPECT_TRUE(RoomMayChangeGameKey(host, kCampaignSize, 0, "0"));
  EXPECT_FALSE(RoomMayChangeGameKey(host, kCampaignSize, -1, "-1"));
  // The number is 0 in both calls, so the text's length alone decides: 32 characters fit, 33 do
  // not.
  EXPECT_TRUE(RoomMayChangeGameKey(host, kGameTypeName, 0, std::string(32, 'a').c_str()));
  EXPECT_FALSE(RoomMayChangeGameKey(host, kGameTypeName, 0, std::string(33, 'a').c_str()));
  EXPECT_FALSE(RoomMayChangeGameKey(host, 72, 0, "0"));
}

TEST(RoomKeys, TextsAreCleanedAndNumbersWhole) {
  // The literals are split because a hex escape would swallow the following b or c as another
  // digit.
  EXPECT_EQ(RoomCleanText("a\x01" "b\x1F" "c d", 7, 31), "abc d");
  EXPECT_EQ(RoomCleanText("abcdef", 6, 3), "abc");
  LONG value = 0;
  EXPECT_TRUE(RoomParseValue("-2147483648", value));
  // Written as a subtraction because 2147483648 does not fit an int.
  EXPECT_EQ(value, -2147483647 - 1);
  EXPECT_FALSE(RoomParseValue("2147483648", value));
  EXPECT_FALSE(RoomParseValue("", value));
  EXPECT_FALSE(RoomParseValue("-", value));
  // strtol would read 1 from this text and the next; here the digits must reach the end and no
  // plus is taken.
  EXPECT_FALSE(RoomParseValue("1 ", value));
  EXPECT_FALSE(RoomParseValue("+1", value));
  EXPECT_FALSE(RoomParseValue(nullptr, value));
}

}  // namespace
