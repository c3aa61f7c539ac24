// The reader of trigger element parameters.
#include <gtest/gtest.h>

#include <cstring>

#include "triggers/elements/ParamCursor.h"

namespace {

// A cursor walks once through a parameter text, with Expect stepping over key words and the Read
// methods storing the values between them. The calls return the cursor, so they chain in the order
// of the text. A key that is not next sets a flag, and the following number or word read then
// gives zero or an empty text, clears the flag and leaves the position alone. The tests check both
// the stored value and the position that remains, since a wrong position would spoil every later
// read.
TEST(ParamCursor, KeysAndNumbersInOrder) {
  LONG player = -1;
  LONG team = -1;
  ParamCursor cursor("PLAYER 3 TO TEAM 2");
  cursor.Expect("Player").ReadInt(player).Expect("to").Expect("Team").ReadInt(team);
  EXPECT_EQ(player, 3);
  EXPECT_EQ(team, 2);
  EXPECT_TRUE(cursor.IsAtEnd());
}

TEST(ParamCursor, MissingKeyGivesZeroAndLeavesTheValue) {
  LONG player = -1;
  LONG team = -1;
  ParamCursor cursor("PLAYER 3 TEAM 2");
  // The key "to" is not next, so the flag is set and the cursor stays before TEAM.
  cursor.Expect("Player").ReadInt(player).Expect("to");
  EXPECT_TRUE(cursor.IsKeyMissing());
  // Expect finds TEAM and steps over it, but the flag from the earlier miss is still up. ReadInt
  // therefore stores 0, clears the flag and leaves " 2" unread.
  cursor.Expect("Team").ReadInt(team);
  EXPECT_EQ(player, 3);
  EXPECT_EQ(team, 0);
  EXPECT_FALSE(cursor.IsKeyMissing());
  EXPECT_STREQ(cursor.GetPosition(), " 2");
}

TEST(ParamCursor, KeyFurtherOnIsMissing) {
  LONG value = -1;
  ParamCursor cursor("A B KEY 5");
  // Keys are compared with the next word only, without searching ahead. The text stays whole even
  // though KEY comes later.
  cursor.Expect("key").ReadInt(value);
  EXPECT_EQ(value, 0);
  EXPECT_STREQ(cursor.GetPosition(), "A B KEY 5");
}

TEST(ParamCursor, KeyThatBeginsALongerWordTakesTheWord) {
  LONG value = -1;
  ParamCursor cursor("DURATION:S 7");
  // "Duration" matches the start of "DURATION:S" without regard to case, and the rest of that word
  // is skipped with it. Otherwise ":S" would stand in front of the 7.
  cursor.Expect("Duration").ReadInt(value);
  EXPECT_EQ(value, 7);
}

TEST(ParamCursor, NumberReadings) {
  // ReadInt turns a negative number into 0, ReadIntSigned keeps it. Both cut decimals and ignore
  // an exponent, so "3E2" is 3 as an integer and 300 as a float. Values out of range are held at
  // the largest LONG or float.
  const struct {
    const char* text;
    LONG asInt;
    LONG asSigned;
    float asFloat;
  } cases[] = {
      {"-7", 0, -7, -7.0f},
      {"12.9", 12, 12, 12.9f},
      {"-0.5", 0, 0, -0.5f},
      {"3E2", 3, 3, 300.0f},
      {" +4", 4, 4, 4.0f},
      {"99999999999", 2147483647, 2147483647, 1.0e11f},
      {"X", 0, 0, 0.0f},
      {"", 0, 0, 0.0f},
      {"1E99", 1, 1, 3.40282347e38f},
  };
  for (const auto& c : cases) {
    // Starting from -1 shows that a reading of 0 was really stored. Each reader below gets its own
    // cursor, so all of them begin at the start of the text.
    LONG value = -1;
    ParamCursor(c.text).ReadInt(value);
    EXPECT_EQ(value, c.asInt) << c.text;
    ParamCursor(c.text).ReadIntSigned(value);
    EXPECT_EQ(value, c.asSigned) << c.text;
    float real = -1.0f;
    ParamCursor(c.text).ReadFloat(real);
    EXPECT_FLOAT_EQ(real, c.asFloat) << c.text;
  }
}

TEST(ParamCursor, ANumberIsConsumedWhole) {
  LONG value = 0;
  LONG next = 0;
  ParamCursor cursor("12.9 5");
  // The first read takes "12.9" as a whole although it keeps just 12; the next one then begins at
  // the 5 and not at ".9".
  cursor.ReadInt(value).ReadInt(next);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(next, 5);
  EXPECT_TRUE(cursor.IsAtEnd());
}

TEST(ParamCursor, ValueAtTheEndIsZeroAndStaysAtTheEnd) {
  LONG first = 0;
  LONG value = -1;
  float real = -1.0f;
  ParamCursor cursor("8");
  cursor.ReadInt(first).ReadInt(value).ReadFloat(real);
  EXPECT_EQ(first, 8);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(real, 0.0f);
  EXPECT_TRUE(cursor.IsAtEnd());
}

TEST(ParamCursor, UnreadableValueLeavesThePosition) {
  LONG value = -1;
  ParamCursor cursor(" ABC 4");
  // A value that cannot be read is stored as 0, and even the leading blank stays unread.
  cursor.ReadInt(value);
  EXPECT_EQ(value, 0);
  EXPECT_STREQ(cursor.GetPosition(), " ABC 4");
}

TEST(ParamCursor, QuotedTexts) {
  // One leading blank is skipped and the character after it is taken as the opening quote. With a
  // capacity of 4 three characters and the terminator are kept, yet the cursor still passes the
  // closing quote. Without a closing quote the text runs to the end.
  const struct {
    const char* text;
    int capacity;
    const char* read;
    const char* rest;
  } cases[] = {
      {" \"HELLO WORLD\" 5", 64, "HELLO WORLD", " 5"},
      {"\"AB\"", 64, "AB", ""},
      // Two blanks: the second is taken for the quote, the copy stops at
      // the real one.
      {"  \"AB\" 5", 64, "", " 5"},
      {" \"ABCDEF\" 5", 4, "ABC", " 5"},
      {" \"OPEN", 64, "OPEN", ""},
  };
  for (const auto& c : cases) {
    char field[64];
    // Filling the field first means that the expected text and its terminator can only come from
    // ReadQuoted.
    std::memset(field, 'x', sizeof field);
    ParamCursor cursor(c.text);
    cursor.ReadQuoted(field, c.capacity);
    EXPECT_STREQ(field, c.read) << c.text;
    EXPECT_STREQ(cursor.GetPosition(), c.rest) << c.text;
  }
}

TEST(ParamCursor, QuotedTextIsReadAfterAMissingKey) {
  char field[16] = "";
  ParamCursor cursor(" \"AB\"");
  // Unlike the number and word readers, ReadQuoted reads on after a missing key and leaves the
  // flag set.
  cursor.Expect("Name:").ReadQuoted(field, sizeof field);
  EXPECT_STREQ(field, "AB");
  EXPECT_TRUE(cursor.IsKeyMissing());
}

TEST(ParamCursor, Words) {
  char field[6] = "old";
  ParamCursor cursor(" ALPHA BETAGAMMA");
  cursor.ReadWord(field, sizeof field);
  EXPECT_STREQ(field, "ALPHA");
  // The field holds five characters and a terminator, so BETAGAMMA is cut to BETAG, but the cursor
  // passes the entire word.
  cursor.ReadWord(field, sizeof field);
  EXPECT_STREQ(field, "BETAG");
  EXPECT_TRUE(cursor.IsAtEnd());
  // At the end of the text the field keeps its old content, whereas after a missing key, below, it
  // is emptied.
  cursor.ReadWord(field, sizeof field);
  EXPECT_STREQ(field, "BETAG");
  ParamCursor missing("WORD");
  missing.Expect("Key").ReadWord(field, sizeof field);
  EXPECT_STREQ(field, "");
  EXPECT_FALSE(missing.IsKeyMissing());
}

TEST(ParamCursor, UnitReferences) {
  LONG unit = 55;
  ParamCursor cursor(" <1027-GATE GUARD> 4");
  // The number in front of the dash is the result, and the text between the brackets stays
  // available in the scratch buffer.
  cursor.ReadUnitRef(unit);
  EXPECT_EQ(unit, 1027);
  EXPECT_STREQ(cursor.GetScratch(), "1027-GATE GUARD");
  EXPECT_STREQ(cursor.GetPosition(), " 4");
  // Without a leading number the old value is kept and not zeroed; the negative number in the next
  // case is refused in the same way.
  ParamCursor(" <GATE GUARD>").ReadUnitRef(unit);
  EXPECT_EQ(unit, 1027);
  ParamCursor(" <-3-NAME>").ReadUnitRef(unit);
  EXPECT_EQ(unit, 1027);
  ParamCursor("<12>").ReadUnitRef(unit);
  EXPECT_EQ(unit, 12);
  // A name longer than the scratch: the number is kept, the rest passed.
  std::string longer = "<77-" + std::string(300, 'N') + "> 9";
  ParamCursor cursorLong(longer.c_str());
  cursorLong.ReadUnitRef(unit);
  EXPECT_EQ(unit, 77);
  // The scratch keeps 127 characters of the bracketed text, while the cursor still moves behind
  // the closing bracket.
  EXPECT_EQ(std::strlen(cursorLong.GetScratch()), 127u);
  EXPECT_STREQ(cursorLong.GetPosition(), " 9");
}

TEST(ParamCursor, IndexPrefix) {
  LONG value = 8;
  EXPECT_TRUE(ParseTriggerIndexPrefix("42-NAME", value));
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(ParseTriggerIndexPrefix(" 7", value));
  EXPECT_EQ(value, 7);
  // Digits must come first, apart from blanks. The three failures leave the 7 from the successful
  // call in place.
  EXPECT_FALSE(ParseTriggerIndexPrefix("NAME-5", value));
  EXPECT_FALSE(ParseTriggerIndexPrefix("", value));
  EXPECT_FALSE(ParseTriggerIndexPrefix(nullptr, value));
  EXPECT_EQ(value, 7);
  // Only 255 characters are looked at.
  const std::string far = std::string(255, ' ') + "5";
  EXPECT_FALSE(ParseTriggerIndexPrefix(far.c_str(), value));
  // With 254 blanks the digit is the 255th character, the last one looked at; with 255 blanks,
  // above, it falls just outside.
  const std::string near = std::string(254, ' ') + "5";
  EXPECT_TRUE(ParseTriggerIndexPrefix(near.c_str(), value));
  EXPECT_EQ(value, 5);
}

}  // namespace
