// The 8-bit text class: formatting past any fixed buffer, parts clamped to
// the text, searching, case and blanks, and the buffer hand-out.
#include <gtest/gtest.h>

#include <string>

#include "platform/mfc/MfcString.h"

namespace {

// Checks CString by comparing its results with literal texts and positions. The tests share no
// state, but within a test the steps build on one string, so their order matters.
TEST(MfcStringTest, FormatGrowsToFitAndAppends) {
  CString text;
  text.Format("%d-%s", 42, std::string(1000, 'z').c_str());
  EXPECT_EQ(text.GetLength(), 1003);
  EXPECT_EQ(text.Left(3), CString("42-"));
  text.Format("%u|%g", 7u, 1.5);
  EXPECT_EQ(text, CString("7|1.5"));
  text.AppendFormat("+%c", 'q');
  EXPECT_EQ(text, CString("7|1.5+q"));
}

TEST(MfcStringTest, PartsAreClampedToTheText) {
  const CString text("abcdef");
  struct SCase {
    CString got;
    const char* pszExpected;
  };
  // A start below zero counts from the first character without shortening the part: Mid(-3, 2)
  // gives "ab". A start past the end, as in Mid(9), gives an empty text.
  const SCase cases[] = {{text.Left(2), "ab"},       {text.Left(99), "abcdef"}, {text.Left(-1), ""},
                         {text.Mid(4), "ef"},        {text.Mid(2, 2), "cd"},    {text.Mid(5, 9), "f"},
                         {text.Mid(9), ""},          {text.Mid(-3, 2), "ab"},   {text.Right(2), "ef"},
                         {text.Right(10), "abcdef"}, {text.Right(0), ""}};
  for (const SCase& c : cases) EXPECT_EQ(c.got, CString(c.pszExpected)) << c.pszExpected;
  // The index equal to the length is allowed and reads the terminator.
  EXPECT_EQ(text.GetAt(6), '\0');
  EXPECT_EQ(text[1], 'b');
}

TEST(MfcStringTest, FindCompareCaseAndBlanks) {
  CString text("  Hello World\t\r\n");
  // The two leading blanks count, so "H" is at 2, the first "o" at 6 and the second at 9.
  EXPECT_EQ(text.Find('o'), 6);
  EXPECT_EQ(text.Find('o', 7), 9);
  EXPECT_EQ(text.Find("World"), 8);
  EXPECT_EQ(text.Find("world"), -1);
  EXPECT_EQ(text.Find('o', 99), -1);
  EXPECT_EQ(text.ReverseFind('l'), 11);
  text.Trim();
  EXPECT_EQ(text, CString("Hello World"));
  EXPECT_EQ(text.CompareNoCase("hello world"), 0);
  EXPECT_LT(text.CompareNoCase("hello worlds"), 0);
  EXPECT_GT(text.Compare("Hello"), 0);
  text.MakeUpper();
  EXPECT_EQ(text, CString("HELLO WORLD"));
  text.MakeLower();
  EXPECT_EQ(text, CString("hello world"));
  // Bytes above 0x7F keep their case.
  CString accents("\xC9t\xE9");
  accents.MakeUpper();
  EXPECT_EQ(accents, CString("\xC9T\xE9"));
  // Each "o" becomes two characters, so the text grows from 11 to 13.
  EXPECT_EQ(text.Replace("o", "00"), 2);
  EXPECT_EQ(text, CString("hell00 w00rld"));
}

TEST(MfcStringTest, BuffersAndConcatenation) {
  CString text("ab");
  char* buffer = text.GetBuffer(10);
  // GetBuffer(10) leaves room for ten characters and the terminator, hence 11.
  std::snprintf(buffer, 11, "%s", "xyz");
  // Without an argument the length is measured up to the terminator, here 3.
  text.ReleaseBuffer();
  EXPECT_EQ(text.GetLength(), 3);
  buffer = text.GetBufferSetLength(5);
  buffer[0] = 'k';
  // An explicit length cuts the text there, whatever the other four characters hold.
  text.ReleaseBuffer(1);
  EXPECT_EQ(text, CString("k"));
  const CString joined = CString("a") + "b" + CString("c") + 'd';
  EXPECT_EQ(joined, CString("abcd"));
  CString grown;
  grown += "x";
  grown += CString("y");
  grown += 'z';
  EXPECT_EQ(grown, CString("xyz"));
  EXPECT_STREQ(static_cast<LPCSTR>(grown), "xyz");
}

}  // namespace
