/*
 * Checks the text helpers for numbers, blanks, formatting, wildcards, dates, GUIDs and versions
 * against fixed results. Outputs are often preset to a value the call must replace, which shows
 * that the function wrote them itself.
 */
#include "core/containers/TextUtilities.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "core/objects/XxxVersion.h"

namespace {

TEST(StrToL, ChoosesTheBaseAndReportsFailures) {
  // Each row gives the value, the errno and the number of characters consumed. "010" is decimal
  // 10, not octal, while "0x" selects base 16. "  -42z" consumes 5: two blanks, the sign and two
  // digits. Text without digits consumes nothing, and a number too large is clamped but still
  // consumed whole.
  struct Case {
    const char* text;
    LONG value;
    int error;
    int consumed;
  } cases[] = {
      {"0x1F", 31, 0, 4},  {"010", 10, 0, 3},     {"abc", 0, EINVAL, 0}, {"0", 0, 0, 1},
      {"  -42z", -42, 0, 5}, {"+0", 0, 0, 2},     {"", 0, EINVAL, 0},    {"-", 0, EINVAL, 0},
      {"0X10", 16, 0, 4},  {"99999999999", 2147483647, ERANGE, 11},
  };
  for (const Case& c : cases) {
    const char* end = nullptr;
    // A preset value, so that the rows expecting 0 show that success resets errno.
    errno = 12345;
    EXPECT_EQ(XxxStrToL(c.text, &end, -1, -1), c.value) << c.text;
    EXPECT_EQ(errno, c.error) << c.text;
    EXPECT_EQ(end - c.text, c.consumed) << c.text;
  }
  errno = 0;
  EXPECT_EQ(XxxStrToL("123", nullptr, 10, 2), 12);  // limit: characters read
  EXPECT_EQ(XxxStrToUL("ff", nullptr, 16, -1), 255u);
  // The minus sign is accepted and the value wraps to the largest 32-bit number.
  EXPECT_EQ(XxxStrToUL("-1", nullptr, -1, -1), 0xFFFFFFFFu);
  errno = 0;
  // This is 2^32, one more than fits, so the result is clamped and ERANGE reports it.
  EXPECT_EQ(XxxStrToUL("4294967296", nullptr, -1, -1), 0xFFFFFFFFu);
  EXPECT_EQ(errno, ERANGE);
  EXPECT_EQ(XxxStrToL(nullptr, nullptr, -1, -1), 0);
  EXPECT_EQ(errno, EINVAL);
}

TEST(SkipBlanks, StopsAtTheFirstVisibleCharacter) {
  EXPECT_STREQ(XxxSkipBlanks(" \t\r\nabc "), "abc ");
  EXPECT_STREQ(XxxSkipBlanks("   "), "");
  EXPECT_EQ(XxxSkipBlanks(nullptr), nullptr);
}

TEST(Format, AlwaysTerminates) {
  // Room for five characters and the terminator.
  char buffer[6];
  EXPECT_EQ(XxxFormat(buffer, sizeof(buffer), "%s", "abc"), 3);
  EXPECT_STREQ(buffer, "abc");
  // The result is the full length, 6, although only five characters were stored. A result not
  // below the buffer size thus shows that text was cut.
  EXPECT_EQ(XxxFormat(buffer, sizeof(buffer), "%s", "abcdef"), 6);
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_EQ(XxxFormat(buffer, sizeof(buffer), "%d", 12345), 5);
  EXPECT_STREQ(buffer, "12345");
}

TEST(WildcardCompare, MatchesNamesLikeTheConsole) {
  // '*' matches any run, even an empty one, '?' exactly one character and '#' a digit; case is
  // ignored. A length of 3 limits the comparison to "abc" in "abcdef" and "abcxyz", while -1 takes
  // the whole text.
  struct Case {
    const char* text;
    const char* pattern;
    int length;
    bool match;
  } cases[] = {
      {"g_Gamma", "g_*", -1, true},   {"SetA", "Set?", -1, true},   {"Set", "Set?", -1, false},
      {"v7", "v#", -1, true},         {"vx", "v#", -1, false},      {"G_GAMMA", "g_gamma", -1, true},
      {"abcXdef", "a**def", -1, true}, {"abcdef", "*cd*", -1, true}, {"abc", "abd", -1, false},
      {"abcdef", "abcxyz", 3, true},  {"", "*", -1, true},          {"ab", "", -1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XxxWildcardCompare(c.text, c.pattern, c.length, nullptr) == 0, c.match)
        << c.text << " / " << c.pattern;
  }
  int matched = -1;
  // A mismatch returns the difference of the two characters, here -1, and matched tells how many
  // characters agreed before it.
  EXPECT_EQ(XxxWildcardCompare("abc", "abd", -1, &matched), 'c' - 'd');
  EXPECT_EQ(matched, 2);
  EXPECT_EQ(XxxWildcardCompare("g_Gamma", "g_*", -1, &matched), 0);
  EXPECT_EQ(matched, 7);
}

TEST(FormatDate, DateTimeAndFileNameForms) {
  SYSTEMTIME t{};
  t.wYear = 2024;
  t.wMonth = 3;
  t.wDay = 7;
  t.wHour = 9;
  t.wMinute = 5;
  t.wSecond = 1;
  char buffer[32];
  XxxFormatDate(&t, buffer, sizeof(buffer), false, false);
  EXPECT_STREQ(buffer, "2024-03-07 09:05:01");
  // The first flag turns the colons into dashes, as Windows file names cannot hold colons; the
  // second drops the time.
  XxxFormatDate(&t, buffer, sizeof(buffer), true, false);
  EXPECT_STREQ(buffer, "2024-03-07 09-05-01");
  XxxFormatDate(&t, buffer, sizeof(buffer), true, true);
  EXPECT_STREQ(buffer, "2024-03-07");
  XxxFormatDate(&t, nullptr, 0, false, false);  // does nothing
}

TEST(Guid, FormatsAndParsesTheStandardText) {
  GUID g{0x12345678, 0x9abc, 0xdef0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};
  char text[XXX_GUID_TEXT_SIZE];
  XxxFormatGuid(g, text, sizeof(text));
  EXPECT_STREQ(text, "12345678-9abc-def0-0123-456789abcdef");
  GUID back{};
  // Upper-case digits are accepted on input, though formatting writes lower case.
  ASSERT_TRUE(XxxParseGuid(&back, "12345678-9ABC-def0-0123-456789abcdef"));
  EXPECT_EQ(std::memcmp(&back, &g, sizeof(g)), 0);

  // In order: a digit short, a letter that is not hexadecimal, a wrong separator, empty, null and
  // a digit too many.
  const char* bad[] = {"12345678-9abc-def0-0123-456789abcde", "12345678-9abc-def0-0123-456789abcdeg",
                       "12345678+9abc-def0-0123-456789abcdef", "", nullptr,
                       "12345678-9abc-def0-0123-456789abcdef0"};
  for (const char* b : bad) {
    // Starts filled, so the zeros below show that a failed parse clears the output.
    GUID out = g;
    EXPECT_FALSE(XxxParseGuid(&out, b)) << (b ? b : "null");
    EXPECT_EQ(out.Data1, 0u);
    EXPECT_EQ(out.Data4[7], 0);
  }
}

TEST(Version, ParsesAndFormats) {
  XxxVersion v{};
  // The leading zero of "05" is not kept, so formatting gives "1.5b" again without it.
  ASSERT_TRUE(v.Parse("1.05b.123(d)"));
  EXPECT_EQ(v.m_byMajor, 1);
  EXPECT_EQ(v.m_byMinor, 5);
  EXPECT_EQ(v.m_chLetter, 'b');
  EXPECT_EQ(v.m_wBuild, 123);
  EXPECT_EQ(v.m_wRevision, 0);
  EXPECT_EQ(v.m_byKind, 2);
  char text[32];
  EXPECT_EQ(v.Format(text, sizeof(text), true), 11);
  EXPECT_STREQ(text, "1.5b.123(d)");
  // Without the flag the build number is left out, but the letter and the kind stay.
  v.Format(text, sizeof(text), false);
  EXPECT_STREQ(text, "1.5b(d)");

  ASSERT_TRUE(v.Parse("2.10.7.9(rd)"));
  v.Format(text, sizeof(text), true);
  EXPECT_STREQ(text, "2.10.7.9(rd)");

  // A single letter may follow the minor number, and a dot must come before the build. 256 and
  // 70000 are too large for 8 and 16 bits.
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"1.2x", true},  {"1.2x.3", true}, {"1.2xy", false}, {"1.2x3", false},
               {"1", false},    {"1.", false},    {"1.2.", false},  {"1.2(x)", false},
               {"256.1", false}, {"1.2.70000", false}, {"a.b", false}, {"1.2(d)x", false}};
  for (const Case& c : cases) {
    XxxVersion w{};
    // Preset to 9, so that the 0 expected after a failure must come from Parse.
    w.m_byMajor = 9;
    EXPECT_EQ(w.Parse(c.text), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(w.m_byMajor, 0) << c.text;
    }
  }
}

}  // namespace
