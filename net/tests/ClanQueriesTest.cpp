// The clan page's request bodies, reply lines, tag codec and error keys.
#include <gtest/gtest.h>

#include <string>

#include "net/lobby/ClanQueries.h"

namespace {

using NGameNet::BuildClanRequest;
using NGameNet::ClanTagFromText;
using NGameNet::ClanTagToText;
using NGameNet::EClanReply;
using NGameNet::ParseClanReplyLine;
using NGameNet::SClanReply;
using NGameNet::SClanRequest;

// Leaves the text fields at their defaults. Tests that need a name, tag, description or message
// set them afterwards.
SClanRequest ClanRequestOf(int command, DWORD id) {
  SClanRequest request;
  request.iCommand = command;
  request.dwId = id;
  return request;
}

TEST(ClanQueriesTest, EachCommandSendsItsExactBody) {
  const struct {
    int command;
    // The command decides whether the id is written as target, as cid or not at all. The largest
    // DWORD must come out unsigned, as 4294967295.
    DWORD id;
    // Compared as a whole, so the order of the fields counts too. An empty body stands for a
    // command number that has no request, such as 4, 13 or -1.
    const char* body;
  } cases[] = {
      {NGameNet::kClanQuery, 0, "query=1"},
      {NGameNet::kClanDestroy, 0, "cmd=2&query=1"},
      {NGameNet::kClanMakeLeader, 42, "cmd=3&target=42&query=1"},
      {NGameNet::kClanInvite, 42, "cmd=5&target=42"},
      {NGameNet::kClanAccept, 7, "cmd=6&cid=7"
                                 "&query=1"},
      {NGameNet::kClanLeave, 0, "cmd=7&query=1"},
      {NGameNet::kClanDecline, 7, "cmd=9&cid=7&query=1"},
      {NGameNet::kClanKick, 42, "cmd=10&target=42&query=1"},
      {NGameNet::kClanPromote, 4294967295u, "cmd=11&target=4294967295&query=1"},
      {NGameNet::kClanDemote, 42, "cmd=12&target=42&query=1"},
      {4, 42, ""},
      {13, 42, ""},
      {-1, 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildClanRequest(ClanRequestOf(c.command, c.id)), c.body) << c.command;
}

TEST(ClanQueriesTest, CreateAndSetDataEncodeTheirTexts) {
  SClanRequest create = ClanRequestOf(NGameNet::kClanCreate, 0);
  create.strName = "Red Hand";
  create.strTag = "RH.";
  // The line break is there to be escaped: "\r\n" becomes %0d%0a with lower-case digits, while
  // spaces become "+". In the message below, "&" becomes %26, so it cannot start a new field, and
  // "%" becomes %25.
  create.strDescription = "We ride\r\nat dawn";
  create.strMessage = "50% & more";
  EXPECT_EQ(BuildClanRequest(create),
            "cmd=1&clanname=Red+Hand&clantag=RH%2e&clandesc=We+ride%0d%0aat+dawn&clanmsg=50%25+%26+more&query=1");
  // The copy still carries a name and a tag, which shows that this command leaves them out. An
  // empty message is still sent, as "clanmsg=".
  SClanRequest setData = create;
  setData.iCommand = NGameNet::kClanSetData;
  setData.strMessage = "";
  EXPECT_EQ(BuildClanRequest(setData), "cmd=8&clandesc=We+ride%0d%0aat+dawn&clanmsg=&query=1");
}

TEST(ClanQueriesTest, TagNumbersGiveTheirTexts) {
  // Top bits 01 (three characters), groups 0, 1, 2.
  EXPECT_EQ(ClanTagToText((1u << 30) | (0u << 24) | (1u << 18) | (2u << 12)), "ABC");
  // Top bits 00: two characters from bits 24-29 and 18-23 only.
  EXPECT_EQ(ClanTagToText((25u << 24) | (26u << 18) | (63u << 12) | 63u), "Za");
  // Top bits 11 mean five characters, and each group of 63 is the last of the alphabet, "-".
  EXPECT_EQ(ClanTagToText(0xFFFFFFFFu), "-----");
  // Top bits 10 mean four characters: 62 is ".", 52 is "0", 61 is "9" and 1 is "B".
  EXPECT_EQ(ClanTagToText((2u << 30) | (62u << 24) | (52u << 18) | (61u << 12) | (1u << 6)), ".09B");
  DWORD number = 0;
  ASSERT_TRUE(ClanTagFromText("ABC", number));
  // "A" is group 0 and adds nothing, so the length bits, B at bit 18 and C at bit 12 remain:
  // 1073741824 + 262144 + 8192 = 1074012160, the number the clantag reply line uses below.
  EXPECT_EQ(number, (1u << 30) | (1u << 18) | (2u << 12));
}

TEST(ClanQueriesTest, EveryTagRoundTrips) {
  // A character's position is its six-bit group: "A" is 0, "a" 26, "0" 52, "." 62 and "-" 63.
  // Changing the order would change every tag's number.
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-";
  ASSERT_EQ(alphabet.size(), 64u);
  int checked = 0;
  // An ASSERT inside the lambda leaves only the lambda, so a failing tag is reported and the loops
  // go on. The counter rises just for tags that passed both ways.
  auto check = [&](const std::string& tag) {
    DWORD number = 0;
    ASSERT_TRUE(ClanTagFromText(tag, number)) << tag;
    ASSERT_EQ(ClanTagToText(number), tag);
    ++checked;
  };
  // Every tag of two and three characters.
  for (char a : alphabet)
    for (char b : alphabet) {
      check(std::string{a, b});
      for (char c : alphabet) check(std::string{a, b, c});
    }
  // Every character at every place of four and five characters.
  for (size_t place = 0; place < 5; ++place)
    for (char c : alphabet) {
      // Trying all tags of four characters would take 64^4, over 16 million, so one place varies
      // at a time from a fixed tag.
      std::string four = "aZ9-";
      std::string five = "-.0zA";
      if (place < 4) {
        four[place] = c;
        check(four);
      }
      five[place] = c;
      check(five);
    }
  // The short tags alone make 4096 + 262144 = 266240 checks, so this fails if the three-character
  // loop did not really run.
  EXPECT_GT(checked, 64 * 64 * 64);
}

TEST(ClanQueriesTest, TagsOutsideTheRulesAreRefused) {
  // Lengths 0, 1 and 6 fall outside the allowed two to five. The others have a permitted length
  // and are refused for a character outside the alphabet.
  const char* bad[] = {"", "A", "ABCDEF", "A B", "AB_", "AB\xc3\xa4", "A<"};
  for (const char* tag : bad) {
    // A value no refused tag may change: the output is written only on success.
    DWORD number = 7;
    EXPECT_FALSE(ClanTagFromText(tag, number)) << tag;
    EXPECT_EQ(number, 7u);
  }
  DWORD number = 0;
  EXPECT_TRUE(ClanTagFromText("AB", number));
  EXPECT_TRUE(ClanTagFromText("ABCDE", number));
}

TEST(ClanQueriesTest, ReplyLinesReadTheirValues) {
  const struct {
    const char* line;
    EClanReply kind;
    // Values are decoded, with "+" as a space and %xx as a byte, and a clan name is cut to 20
    // characters. An error becomes a text key that ends at the first "<" or ">", or at the end of
    // the line if neither comes.
    const char* text;
    // The rank, for rank and member lines. Values above 6 read as 0, but the line keeps its kind
    // and its other fields, so Bo with rank 9 still has id 44.
    int number;
    DWORD id;
    // Taken from the digit in the keyword, so "invitation4" gives 4.
    int slot;
  } cases[] = {
      {"clanrank<5>", EClanReply::Rank, "", 5, 0, 0},
      {"clanrank<6>", EClanReply::Rank, "", 6, 0, 0},
      // A rank the service should not send reads as none.
      {"clanrank<9>", EClanReply::Rank, "", 0, 0, 0},
      {"clanrank<4294967295>", EClanReply::Rank, "", 0, 0, 0},
      {"clanid<7>", EClanReply::ClanId, "", 0, 7, 0},
      {"clanname<Red+Hand%21>", EClanReply::Name, "Red Hand!", 0, 0, 0},
      {"clanname<abcdefghijklmnopqrstuvwxyz>", EClanReply::Name, "abcdefghijklmnopqrst", 0, 0, 0},
      {"clantag<1074012160>", EClanReply::Tag, "ABC", 0, 1074012160u, 0},
      {"clandesc<one%0d%0atwo>", EClanReply::Description, "one\r\ntwo", 0, 0, 0},
      {"clanmsg<hi+all>", EClanReply::Message, "hi all", 0, 0, 0},
      {"clanmemberstart", EClanReply::MemberStart, "", 0, 0, 0},
      {"clanmemberend", EClanReply::MemberEnd, "", 0, 0, 0},
      {"clanmember<Ann<6<42>", EClanReply::Member, "Ann", 6, 42, 0},
      // A doubled terminator inside the name is one character.
      {"clanmember<A<<n>n<3<43>", EClanReply::Member, "A<n>n", 3, 43, 0},
      {"clanmember<Bo<9<44>", EClanReply::Member, "Bo", 0, 44, 0},
      {"invitation0<Red Hand<7>", EClanReply::Invitation, "Red Hand", 0, 7, 0},
      {"invitation4<Blue<<s<8>", EClanReply::Invitation, "Blue<s", 0, 8, 4},
      {"end", EClanReply::End, "", 0, 0, 0},
      {"error<Alreadyinvited>", EClanReply::Error, "Menu.Clan.Error.Inviteerror", 0, 0, 0},
      {"error<Rank>", EClanReply::Error, "Menu.Clan.Error.Rank", 0, 0, 0},
      {"error<Rank<x>", EClanReply::Error, "Menu.Clan.Error.Rank", 0, 0, 0},
      {"error<NoEnd", EClanReply::Error, "Menu.Clan.Error.NoEnd", 0, 0, 0},
  };
  for (const auto& c : cases) {
    const SClanReply reply = ParseClanReplyLine(c.line);
    EXPECT_EQ(reply.kind, c.kind) << c.line;
    EXPECT_EQ(reply.strText, c.text) << c.line;
    EXPECT_EQ(reply.iNumber, c.number) << c.line;
    EXPECT_EQ(reply.dwId, c.id) << c.line;
    EXPECT_EQ(reply.iSlot, c.slot) << c.line;
  }
}

TEST(ClanQueriesTest, LongValuesAreCutAtTheirLimits) {
  const std::string text1023(1023, 'd');
  // The "x" is character 1024 and is dropped; the next line shows that exactly 1023 characters
  // pass untouched.
  EXPECT_EQ(ParseClanReplyLine(("clandesc<" + text1023 + "x>").c_str()).strText, text1023);
  EXPECT_EQ(ParseClanReplyLine(("clanmsg<" + text1023 + ">").c_str()).strText, text1023);
  EXPECT_EQ(ParseClanReplyLine(("invitation1<" + text1023 + "xy<3>").c_str()).strText, text1023);
  const std::string name255(255, 'n');
  const SClanReply member = ParseClanReplyLine(("clanmember<" + name255 + "nn<3<5>").c_str());
  EXPECT_EQ(member.strText, name255);
  // The two surplus characters of the name are skipped, not taken for the next field, so the rank
  // and id after it still read correctly.
  EXPECT_EQ(member.dwId, 5u);
  const std::string name20(20, 'c');
  EXPECT_EQ(ParseClanReplyLine(("clanname<" + name20 + ">").c_str()).strText, name20);
  EXPECT_EQ(ParseClanReplyLine(("clanname<" + name20 + "c>").c_str()).strText, name20);
  // The whole key is at most 255 characters.
  const std::string key = ParseClanReplyLine(("error<" + std::string(300, 'e') + ">").c_str()).strText;
  // The prefix "Menu.Clan.Error." is 16 characters, which leaves room for 239 of the 300.
  EXPECT_EQ(key.size(), 255u);
  EXPECT_EQ(key.compare(0, 16, "Menu.Clan.Error."), 0);
}

TEST(ClanQueriesTest, LinesThatDoNotReadAreIgnored) {
  // Numbers must be plain decimal digits that fit in 32 bits: signs, spaces, hexadecimal and
  // 4294967296 are refused. Broken % escapes, missing fields or end marks, slot 5 and keywords in
  // another case also make the whole line ignored.
  const char* bad[] = {
      "",
      "clanrank<>",
      "clanrank<5",
      "clanrank<-1>",
      "clanrank<+5>",
      "clanrank< 5>",
      "clanid<4294967296>",
      "clanid<12345678901>",
      "clanid<0x10>",
      "clanname<bad%zz>",
      "clanname<unended",
      "clandesc<%4>",
      "clantag<ABC>",
      "clanmember<Ann<6>",
      "clanmember<Ann<six<42>",
      "clanmember<Ann<6<42",
      "invitation5<Red<7>",
      "invitation0Red<7>",
      "invitation0<Red<seven>",
      "clanranks",
      "Error<Rank>",
      "xp<3>",
  };
  for (const char* line : bad) EXPECT_EQ(ParseClanReplyLine(line).kind, EClanReply::Ignored) << line;
  EXPECT_EQ(ParseClanReplyLine(nullptr).kind, EClanReply::Ignored);
}

TEST(ClanQueriesTest, RankKeysCoverTheSevenRanksOnly) {
  EXPECT_STREQ(NGameNet::ClanRankKey(0), "null");
  EXPECT_STREQ(NGameNet::ClanRankKey(1), "invited");
  EXPECT_STREQ(NGameNet::ClanRankKey(6), "Menu.Clan.Ranks.Leader");
  // Ranks outside 0 to 6 give the text "null", the same as rank 0, and not a null pointer.
  EXPECT_STREQ(NGameNet::ClanRankKey(7), "null");
  EXPECT_STREQ(NGameNet::ClanRankKey(-1), "null");
}

}  // namespace
