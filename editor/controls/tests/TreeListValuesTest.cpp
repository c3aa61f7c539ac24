// The cell values: texts of every kind and their reading back, the edit's
// validation, the flag sets and the named value lists behind them.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "editor/controls/DefineFile.h"
#include "editor/controls/TreeListCtrl.h"
#include "editor/controls/TreeListEditors.h"

namespace {

// A number is cut to the width of its kind: 200 becomes -56 (200 - 256) in kind 2, 256 becomes 0
// in kind 3, and -1 becomes 4294967295 in kind 7. Kind 1 stores 1 for any number other than zero,
// so 5 reads back as 1.
TEST(TreeListValuesTest, NumbersFormatAndParseByKind) {
  struct Case {
    int kind;
    const char* text;
    const char* formatted;
  };
  const Case cases[] = {
      {1, "5", "1"},       {1, "0", "0"},         {2, "-128", "-128"},     {2, "200", "-56"},
      {3, "255", "255"},   {3, "256", "0"},       {4, "-32768", "-32768"}, {5, "65535", "65535"},
      {5, "65536", "0"},   {6, "-2147483648", "-2147483648"},              {7, "4294967295", "4294967295"},
      {7, "-1", "4294967295"}, {10, "1.5", "1.5"}, {10, "-.5", "-0.5"},    {16, "1,2.5,-3", "1,2.5,-3"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.kind) + " " + test.text);
    // Large enough for the widest kind in the table, the three floats of kind 16. The formatter
    // reads the same bytes back, so each case is a round trip.
    unsigned char value[16] = {};
    ASSERT_TRUE(ParseCellValue(test.text, test.kind, value));
    CString text;
    ASSERT_TRUE(FormatCellValue(value, test.kind, text));
    EXPECT_EQ(text, CString(test.formatted));
  }
}

// For these kinds the parser returns true even when it stored nothing, so a caller cannot learn
// from the result whether the value changed.
TEST(TreeListValuesTest, TextsThatAreNoNumberLeaveSignedAndFloatValuesAlone) {
  int number = 33;
  EXPECT_TRUE(ParseCellValue("abc", 6, &number));
  EXPECT_EQ(number, 33);
  float real = 2.5f;
  EXPECT_TRUE(ParseCellValue("", 10, &real));
  EXPECT_EQ(real, 2.5f);
  float vector[3] = {1, 2, 3};
  // Two parts where three are needed: the vector is left as it was, and the first component stays
  // 1 instead of becoming 4.
  EXPECT_TRUE(ParseCellValue("4,5", 16, vector));
  EXPECT_EQ(vector[0], 1.0f);
  // Kinds without a meaning format and parse nothing.
  for (int kind : {0, 8, 9, 11, 12, 13, 17, 27}) {
    CString text;
    EXPECT_FALSE(FormatCellValue(&number, kind, text)) << kind;
    EXPECT_FALSE(ParseCellValue("1", kind, &number)) << kind;
  }
}

// Kind 7 reports a failed reading, unlike the signed and float kinds. Leading spaces are skipped
// and digits are read up to the first other character, so "12many" gives 12. The text "0" must
// succeed, which keeps a real zero apart from a failure.
TEST(TreeListValuesTest, AnUnsignedCellRefusesATextThatIsNoNumber) {
  struct Case {
    const char* text;
    bool read;
    DWORD value;
  };
  const Case cases[] = {
      {"many", false, 77}, {"", false, 77},    {"-", false, 77},     {"+", false, 77},
      {" x1", false, 77},  {" 12", true, 12},  {"12many", true, 12}, {"0", true, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text);
    // Starts at a number that no text in the table yields, so an unwanted write shows up even when
    // it stores 0.
    DWORD value = 77;
    EXPECT_EQ(ParseCellValue(test.text, 7, &value), test.read);
    EXPECT_EQ(value, test.value);
  }
}

TEST(TreeListValuesTest, AnOnOffCellRefusesATextThatIsNoNumber) {
  struct Case {
    const char* text;
    bool read;
    BYTE value;
  };
  // The cell starts on: a refused text must not turn it off.
  const Case cases[] = {
      {"off", false, 1}, {"", false, 1},   {"-", false, 1},    {" x0", false, 1},
      {"0", true, 0},    {" 0", true, 0},  {"0abc", true, 0},  {"1", true, 1},
      {"7", true, 1},    {"-1", true, 1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text);
    BYTE value = 1;
    EXPECT_EQ(ParseCellValue(test.text, 1, &value), test.read);
    EXPECT_EQ(value, test.value);
  }
}

// The capacity includes the closing zero: with 8, seven characters of "123456789" are kept and the
// zero goes to index 7. Longer text is cut and still counts as a success.
TEST(TreeListValuesTest, AKindFourteenTextIsCutToItsArrayCapacity) {
  char buffer[10];
  // Fills the array with a marker, so that the two bytes past the capacity of 8 reveal a write
  // beyond it.
  std::memset(buffer, 'x', sizeof(buffer));
  ASSERT_TRUE(ParseCellValue("123456789", 14, buffer, 8));
  EXPECT_STREQ(buffer, "1234567");
  EXPECT_EQ(buffer[8], 'x');
  EXPECT_EQ(buffer[9], 'x');
  // The exact fit: seven characters and the closing zero use all 8 bytes, and nothing is cut.
  ASSERT_TRUE(ParseCellValue("1234567", 14, buffer, 8));
  EXPECT_STREQ(buffer, "1234567");
  // Without a capacity nothing is copied.
  EXPECT_FALSE(ParseCellValue("abc", 14, buffer, 0));
  EXPECT_STREQ(buffer, "1234567");
  CString text;
  ASSERT_TRUE(FormatCellValue(buffer, 14, text));
  EXPECT_EQ(text, CString("1234567"));
}

TEST(TreeListValuesTest, NumbersUseAPointWhateverTheUsersLocale) {
  // Copied into a string at once, because later setlocale calls may overwrite the text that the
  // returned pointer refers to.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  const char* comma = nullptr;
  // The same locale is spelled differently from system to system. The first name that can be set
  // stays active for the checks below.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      comma = name;
      break;
    }
  }
  if (comma == nullptr) {
    std::setlocale(LC_ALL, previous.c_str());
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  float value = 1.5f;
  CString text;
  // From here on the checks use EXPECT and not ASSERT: a failure must not leave the test early, or
  // the changed locale would stay in force for the tests that follow in the same process.
  EXPECT_TRUE(FormatCellValue(&value, 10, text));
  EXPECT_EQ(text, CString("1.5"));
  float read = 0;
  EXPECT_TRUE(ParseCellValue("2.25", 10, &read));
  EXPECT_EQ(read, 2.25f);
  CTLInPlaceEdit* edit = CTLInPlaceEdit::NewFloat(0, 1, 10, 0.5f, -10, 10);
  EXPECT_TRUE(edit->CheckText("1.5"));
  EXPECT_EQ(edit->m_Text, CString("0.5"));
  delete edit;
  std::setlocale(LC_ALL, previous.c_str());
}

// Limits are inclusive, so -128 passes and -129 fails. A number past 32 bits is refused instead of
// wrapping to 0, and "1e5" is refused although its value lies within the limits. For texts the
// limit counts characters without a closing zero: with 8, eight characters pass and nine do not.
TEST(TreeListValuesTest, TheEditAcceptsOnlyTextsOfItsKindWithinItsLimits) {
  struct Case {
    const char* name;
    // Created while the table is built and deleted by the loop below, so every entry has to be
    // visited even after a failed check.
    CTLInPlaceEdit* edit;
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"unsigned 255", CTLInPlaceEdit::NewUnsigned(0, 1, 3, 0, 0, 255), "255", true},
      {"unsigned 256", CTLInPlaceEdit::NewUnsigned(0, 1, 3, 0, 0, 255), "256", false},
      {"unsigned -1", CTLInPlaceEdit::NewUnsigned(0, 1, 3, 0, 0, 255), "-1", false},
      {"unsigned trailing spaces", CTLInPlaceEdit::NewUnsigned(0, 1, 7, 0, 0, 0xFFFFFFFFu), "12  ", true},
      {"unsigned inner space", CTLInPlaceEdit::NewUnsigned(0, 1, 7, 0, 0, 0xFFFFFFFFu), "1 2", false},
      {"unsigned past 32 bits", CTLInPlaceEdit::NewUnsigned(0, 1, 7, 0, 0, 0xFFFFFFFFu), "4294967296", false},
      {"signed lowest", CTLInPlaceEdit::NewSigned(0, 1, 2, 0, -128, 127), "-128", true},
      {"signed one below", CTLInPlaceEdit::NewSigned(0, 1, 2, 0, -128, 127), "-129", false},
      {"signed empty", CTLInPlaceEdit::NewSigned(0, 1, 6, 0, -5, 5), "", false},
      {"signed minus only", CTLInPlaceEdit::NewSigned(0, 1, 6, 0, -5, 5), "-", false},
      {"float 1.5", CTLInPlaceEdit::NewFloat(0, 1, 10, 0, -100, 100), "1.5", true},
      {"float -.5", CTLInPlaceEdit::NewFloat(0, 1, 10, 0, -100, 100), "-.5", true},
      {"float 1.5.2", CTLInPlaceEdit::NewFloat(0, 1, 10, 0, -100, 100), "1.5.2", false},
      {"float 1e5", CTLInPlaceEdit::NewFloat(0, 1, 10, 0, -1e9f, 1e9f), "1e5", false},
      {"float above", CTLInPlaceEdit::NewFloat(0, 1, 10, 0, -100, 100), "100.5", false},
      {"vector 1,2,3", CTLInPlaceEdit::NewText(0, 1, 16, "", 0), "1,2,3", true},
      {"vector 1.5,-2,0", CTLInPlaceEdit::NewText(0, 1, 16, "", 0), "1.5,-2,0", true},
      {"vector 1,2", CTLInPlaceEdit::NewText(0, 1, 16, "", 0), "1,2", false},
      {"vector 1,,3", CTLInPlaceEdit::NewText(0, 1, 16, "", 0), "1,,3", false},
      {"text of 8", CTLInPlaceEdit::NewText(0, 1, 14, "", 8), "12345678", true},
      {"text of 9", CTLInPlaceEdit::NewText(0, 1, 14, "", 8), "123456789", false},
      {"text without limit", CTLInPlaceEdit::NewText(0, 1, 15, "", 0), "any length of text at all", true},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(test.edit->CheckText(test.text), test.valid) << test.name;
    delete test.edit;
  }
}

// The text is made from the starting value with the sign of its kind. 4000000000 lies above the
// largest signed 32-bit number, 2147483647, and would come out negative if it were formatted as
// signed.
TEST(TreeListValuesTest, TheEditStartsWithTheValuesText) {
  struct Case {
    CTLInPlaceEdit* edit;
    const char* text;
  };
  const Case cases[] = {
      {CTLInPlaceEdit::NewSigned(0, 1, 6, -7, -10, 10), "-7"},
      {CTLInPlaceEdit::NewUnsigned(0, 1, 7, 4000000000u, 0, 0xFFFFFFFFu), "4000000000"},
      {CTLInPlaceEdit::NewFloat(0, 1, 10, 0.25f, -1, 1), "0.25"},
      {CTLInPlaceEdit::NewText(0, 1, 15, "name", 0), "name"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(test.edit->m_Text, CString(test.text));
    delete test.edit;
  }
}

// Names the bits 1 and 4 and leaves bit 2 without a name, which gives the tests a gap between two
// named flags.
class TreeListFlagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_list.Add("a", 1);
    m_list.Add("c", 4);
  }
  DefineFile m_list;
};

// The value 5 is 1 + 4 and reads "a & c". With 7 the unnamed bit 2 is set as well, and the two
// groups of kinds treat it differently. If no set bit has a name in kind 26, the text is the same
// as for an empty set.
TEST_F(TreeListFlagsTest, AFlagSetReadsAsTheNamesOfItsBits) {
  struct Case {
    int kind;
    DWORD bits;
    const char* text;
  };
  const Case cases[] = {
      {21, 0, "Nothing"}, {21, 5, "a & c"}, {22, 4, "c"}, {23, 1, "a"},
      // A bit without a name leaves only its separator (kinds 21 to 23) or
      // is dropped (kinds 24 to 26).
      {21, 7, "a &  & c"}, {24, 7, "a & c"}, {26, 0x80000002u, "Nothing"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.kind) + " " + std::to_string(test.bits));
    DWORD value = test.bits;
    CString text;
    ASSERT_TRUE(FormatListValue(&value, test.kind, &m_list, text));
    EXPECT_EQ(text, CString(test.text));
  }
  m_list.SetEmptyText("None");
  DWORD zero = 0;
  CString text;
  ASSERT_TRUE(FormatListValue(&zero, 23, &m_list, text));
  EXPECT_EQ(text, CString("None"));
  // The text for an empty set comes from the list, so without a list the built-in "Nothing" is
  // used again.
  ASSERT_TRUE(FormatListValue(&zero, 23, nullptr, text));
  EXPECT_EQ(text, CString("Nothing"));
}

TEST_F(TreeListFlagsTest, NormalizingDropsTheBitsWithoutAName) {
  DefineFile list;
  list.Add("a", 1);
  list.Add("b", 2);
  BYTE value = 7;
  // Starts with all bits set, so that neither 3 nor 0 can be expected below unless the call wrote
  // its result.
  BYTE normalized = 0xFF;
  CString text;
  // Of the bits in 7 = 1 + 2 + 4 only the first two have names in this list, leaving 3. A value of
  // 4 has no named bit at all, which counts as an empty set and not as an error.
  ASSERT_TRUE(NormalizeFlagSet(&value, 24, &list, text, &normalized));
  EXPECT_EQ(text, CString("a & b"));
  EXPECT_EQ(normalized, 3);
  value = 4;
  ASSERT_TRUE(NormalizeFlagSet(&value, 24, &list, text, &normalized));
  EXPECT_EQ(text, CString("Nothing"));
  EXPECT_EQ(normalized, 0);
}

TEST_F(TreeListFlagsTest, ListTextsParseBackIntoTheKindsWidth) {
  // Needs nine bits, one more than a byte holds. Read as kind 18 it keeps its low eight bits, so
  // 0x1FF becomes 0xFF.
  m_list.Add("wide", 0x1FF);
  WORD word = 0;
  EXPECT_TRUE(ParseListValue("a & c", 22, &m_list, &word));
  EXPECT_EQ(word, 5);
  EXPECT_TRUE(ParseListValue("Nothing", 22, &m_list, &word));
  EXPECT_EQ(word, 0);
  // An unknown name in a flag set is passed over, and the known ones still count: the result is 1
  // and the call succeeds.
  EXPECT_TRUE(ParseListValue("a & unknown", 22, &m_list, &word));
  EXPECT_EQ(word, 1);
  BYTE byte = 0;
  EXPECT_TRUE(ParseListValue("wide", 18, &m_list, &byte));
  EXPECT_EQ(byte, 0xFF);
  BYTE kept = 9;
  // A single name must match exactly, so "A" does not find "a". Here an unknown name makes the
  // call fail, unlike in a flag set.
  EXPECT_FALSE(ParseListValue("A", 18, &m_list, &kept));
  int whole = 0;
  EXPECT_TRUE(ParseListValue("c", 20, &m_list, &whole));
  EXPECT_EQ(whole, 4);
  CString text;
  EXPECT_TRUE(FormatListValue(&whole, 20, &m_list, text));
  EXPECT_EQ(text, CString("c"));
}

TEST(DefineFileTest, SearchesCompareNamesExactly) {
  DefineFile list;
  list.Add("None", 0);
  list.Add("Selectable", 1);
  list.Add("Selectable", 7);
  int value = -5;
  // A failed search leaves the output alone, which is why -5 is still there afterwards.
  EXPECT_FALSE(list.FindValue("selectable", &value));
  EXPECT_EQ(value, -5);
  // The name appears twice, with 1 and with 7, and the first entry wins. The second one can still
  // be reached through its value.
  EXPECT_TRUE(list.FindValue("Selectable", &value));
  EXPECT_EQ(value, 1);
  EXPECT_STREQ(list.FindName(7), "Selectable");
  EXPECT_EQ(list.FindName(3), nullptr);
  EXPECT_EQ(list.IndexOfValue(7, 3), -1);
  // Only values matter for this question: 0, 1 and 7 differ although a name is repeated. Adding
  // another entry with the value 1 ends it.
  EXPECT_TRUE(list.HasUniqueValues());
  list.Add("Twice", 1);
  EXPECT_FALSE(list.HasUniqueValues());
}

TEST(DefineFileTest, ANewListsEmptyTextIsNothing) {
  DefineFile list;
  EXPECT_STREQ(list.GetEmptyText(), "Nothing");
  list.SetEmptyText("No flags");
  EXPECT_STREQ(list.GetEmptyText(), "No flags");
  // A copy does not take over the changed empty text but starts with the default one.
  DefineFile copy(list);
  EXPECT_STREQ(copy.GetEmptyText(), "Nothing");
}

TEST(DefineFileTest, NextFreeValueHandsOutSuccessiveFreeValues) {
  DefineFile list;
  list.Add("one", 1);
  list.Add("three", 3);
  // The search begins one above the argument and skips listed values. Repeating the call moves on
  // although nothing was added: 2, then 4 because 3 is taken, then 5.
  EXPECT_EQ(list.NextFreeValue(0), 2);
  EXPECT_EQ(list.NextFreeValue(0), 4);
  EXPECT_EQ(list.NextFreeValue(0), 5);
  // Another starting number begins a new search: 3 is taken, so the answer is 4, even though 4 was
  // handed out before.
  EXPECT_EQ(list.NextFreeValue(2), 4);
  DefineFile empty;
  EXPECT_EQ(empty.NextFreeValue(9), 10);
}

TEST(DefineFileTest, IndexesOutsideTheListAreRefused) {
  DefineFile list;
  list.Add("a", 1);
  list.Add("b", 2);
  list.Add("c", 3);
  int value = 77;
  EXPECT_STREQ(list.GetAt(2, &value), "c");
  EXPECT_EQ(value, 3);
  value = 77;
  for (int index : {-1, 3, 5}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(list.GetAt(index, &value), nullptr);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(list.GetName(index), nullptr);
    // The 0 for a bad index looks the same as a stored 0, so a caller that must tell them apart
    // needs GetAt or GetName, which return null.
    EXPECT_EQ(list.GetValue(index), 0);
    EXPECT_FALSE(list.Rename(index, "x"));
    EXPECT_FALSE(list.RemoveAt(index));
  }
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_TRUE(list.Rename(1, "bee"));
  EXPECT_STREQ(list.GetName(1), "bee");
  // Later entries move down by one, so "bee" goes from index 1 to index 0 and indexes kept from
  // before no longer match.
  EXPECT_TRUE(list.RemoveAt(0));
  EXPECT_STREQ(list.GetName(0), "bee");
  EXPECT_EQ(list.GetCount(), 2);
}

TEST(DefineFileTest, SortsAndTheOtherQueries) {
  DefineFile list;
  list.Add("beta", 5);
  list.Add("Alpha", -2);
  list.Add("gamma", 5);
  list.Add("delta", 9);
  int index = -1;
  EXPECT_EQ(list.GetMaxValue(&index), 9);
  EXPECT_EQ(index, 3);
  // Three names have five letters; the index reported is that of the first, "Alpha".
  EXPECT_EQ(list.GetLongestName(&index), 5);
  EXPECT_EQ(index, 1);
  list.SortByName(true, true);
  EXPECT_STREQ(list.GetName(0), "Alpha");
  EXPECT_STREQ(list.GetName(3), "gamma");
  list.SortByName(false, false);
  EXPECT_STREQ(list.GetName(0), "gamma");
  EXPECT_STREQ(list.GetName(3), "Alpha");
  list.SortByValue(true);
  EXPECT_EQ(list.GetValue(0), -2);
  EXPECT_EQ(list.GetValue(3), 9);
  // Two entries hold the value 5, and one call removes just one of them, so the count goes from 4
  // to 3.
  list.RemoveValue(5);
  EXPECT_EQ(list.GetCount(), 3);
  DefineFile other;
  other.Add("x", 100);
  // Copying adds to the target and keeps what it had: 1 + 3 gives 4. AppendFrom then adds the
  // three entries once more, which makes 7.
  list.CopyTo(other);
  EXPECT_EQ(other.GetCount(), 4);
  other.AppendFrom(list);
  EXPECT_EQ(other.GetCount(), 7);
  DefineFile empty;
  index = 42;
  // An empty list answers with the lowest int and leaves the index untouched. The number is
  // written as a subtraction because 2147483648 does not fit an int, so negating it would not give
  // an int constant.
  EXPECT_EQ(empty.GetMaxValue(&index), -2147483647 - 1);
  EXPECT_EQ(empty.GetLongestName(&index), 0);
  EXPECT_EQ(index, 42);
}

}  // namespace
