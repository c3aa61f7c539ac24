// The lobby protocol's codec: form encoding and its strict decoder, request
// and answer lines, as the service and the client read them.
#include <gtest/gtest.h>

#include <string>

#include "net/lobby/LobbyProtocol.h"

namespace {

// Encoding is stricter than decoding: the encoder escapes '.' as %2e in lowercase hex, while the
// decoder takes either hex case and also lets '-', '_', '.' and '~' through unescaped.
TEST(LobbyProtocol, FormEncodingKeepsLettersAndDigitsOnly) {
  EXPECT_EQ(FormEncode("Alda 7"), "Alda+7");
  EXPECT_EQ(FormEncode("a@b.c"), "a%40b%2ec");
  // The explicit length 4 keeps the leading zero byte, where a plain C string would end at once.
  EXPECT_EQ(FormEncode(std::string("\x00\xff+%", 4)), "%00%ff%2b%25");
  std::string out = "kept";
  const std::pair<const char*, const char*> good[] = {
      {"Alda+7", "Alda 7"}, {"a%40B%2Ec", "a@B.c"}, {"", ""}, {"%2b%2B", "++"}, {"a-b_c.d~", "a-b_c.d~"}};
  for (const auto& [text, decoded] : good) {
    ASSERT_TRUE(FormDecode(text, out)) << text;
    EXPECT_EQ(out, decoded) << text;
  }
  for (const char* bad : {"%", "%4", "%4g", "%g4", "a b", "a&b", "a=b", "\x7f", "\x01"}) {
    // Reset before each case, so the check below proves that a refused text leaves the caller's
    // string untouched.
    out = "kept";
    EXPECT_FALSE(FormDecode(bad, out)) << bad;
    EXPECT_EQ(out, "kept") << bad;
  }
}

TEST(LobbyProtocol, RequestLines) {
  SLobbyLine line;
  ASSERT_EQ(ParseLobbyRequest("LOGIN nick=Alda&email=a%40b.c&pass=x+y", line), 0u);
  EXPECT_EQ(line.strVerb, "LOGIN");
  ASSERT_EQ(line.fields.size(), 3u);
  EXPECT_EQ(*line.Field("email"), "a@b.c");
  EXPECT_EQ(*line.Field("pass"), "x y");
  EXPECT_EQ(line.Field("country"), nullptr);
  // The same line object is parsed into again: the three LOGIN fields must be gone afterwards.
  ASSERT_EQ(ParseLobbyRequest("PING", line), 0u);
  EXPECT_TRUE(line.fields.empty());
  std::string sixteen;
  // Builds f0=1&f1=1 up to f15=1. Sixteen fields are the most a request may carry; a seventeenth
  // refuses the whole line.
  for (int i = 0; i < 16; ++i) sixteen += (i ? "&f" : "f") + std::to_string(i) + "=1";
  EXPECT_EQ(ParseLobbyRequest("SET " + sixteen, line), 0u);
  EXPECT_EQ(ParseLobbyRequest("SET " + sixteen + "&f16=1", line), kLobbyErrBadEncoding);
  // "PING x=" is 7 characters, so this line is exactly kLobbyLineMax long and still accepted; one
  // more character is too long.
  const std::string longest = "PING x=" + std::string(kLobbyLineMax - 7, 'a');
  EXPECT_EQ(ParseLobbyRequest(longest, line), 0u);
  EXPECT_EQ(ParseLobbyRequest(longest + "a", line), kLobbyErrLineTooLong);
  for (const char* bad : {"", "login", "LOGIN ", "LOGIN nick", "LOGIN =a", "LOGIN Nick=a", "LOGIN a=1&a=2", "LOGIN a=1&",
                          "ABCDEFGHIJKLMNOPQ", "LOGIN abcdefghijklmnopq=1", "LOGIN a=%zz", "LO GIN"})
    EXPECT_EQ(ParseLobbyRequest(bad, line), kLobbyErrBadEncoding) << bad;
}

TEST(LobbyProtocol, AnswerLines) {
  SLobbyLine line;
  ASSERT_EQ(ParseLobbyAnswer("OK LOGIN profile=7&token=ab", line), 0u);
  EXPECT_EQ(line.strVerb, "OK");
  EXPECT_EQ(line.strName, "LOGIN");
  EXPECT_EQ(*line.Field("profile"), "7");
  // The text after an ERR code is plain, not form encoded, and control bytes are dropped from it.
  ASSERT_EQ(ParseLobbyAnswer("ERR 8004A044 wrong\x01 password\x1b", line), 0u);
  EXPECT_EQ(line.strName, "8004A044");
  EXPECT_EQ(line.strText, "wrong password");
  ASSERT_EQ(ParseLobbyAnswer("EV NOTICE text=Maintenance+at+noon", line), 0u);
  EXPECT_EQ(*line.Field("text"), "Maintenance at noon");
  // An ERR code needs eight hex digits: 8004A04 has seven, and 8004A04G ends in a non-digit.
  for (const char* bad : {"OK", "OK ", "ERR 8004A04 x", "ERR 8004A04G x", "HELLO there", "OK login", "EV NOTICE text=%"})
    EXPECT_EQ(ParseLobbyAnswer(bad, line), kLobbyErrBadEncoding) << bad;
  // Dropping the newline keeps the answer on a single line.
  EXPECT_EQ(FormatLobbyError(0x8004A040u, "unknown\nrequest"), "ERR 8004A040 unknownrequest");
  EXPECT_EQ(FormatLobbyOk("STATUS", {{"status", "1"}, {"text", "a b"}}), "OK STATUS status=1&text=a+b");
}

}  // namespace
