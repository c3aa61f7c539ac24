/*
 * Checks the text template and the conversions between UTF-8 and UTF-16 by comparing whole results
 * with expected bytes or code units. Template cases go through a helper that sets the arguments in
 * order and returns the built text. Conversion cases are tables that pass lengths in bytes, so
 * broken and cut sequences can be given exactly. Output strings often start with old text, which
 * shows whether a call replaces or keeps it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/containers/XxxCharConversion.h"
#include "core/containers/XxxTextTemplate.h"

namespace {

// Arguments are set in list order, so the first one fills {0}. The result is copied by length, not
// up to a terminator.
std::string Build(const char* text, const std::vector<const char*>& args) {
  CXxxTextTemplate t{CXxxString(text)};
  for (const char* arg : args) t.SetArg(CXxxString(arg));
  const CXxxString out = t.Build();
  return std::string(out.GetText(), static_cast<size_t>(out.GetLength()));
}

// A placeholder without an argument becomes empty, so "x{0}y{1}z" with no arguments gives "xyz". A
// brace that opens no valid placeholder stays as text.
TEST(XxxTextTemplateTest, PlaceholdersInAnyOrder) {
  struct Case {
    const char* text;
    std::vector<const char*> args;
    const char* expected;
  } cases[] = {
      {"P{0}Q{1}", {"A", "B"}, "PAQB"},
      {"{1}Q{0}", {"A", "B"}, "BQA"},
      {"{0}{0}", {"A"}, "AA"},
      {"{{0}", {"A", "B"}, "{0}"},
      {"a{b", {"A"}, "a{b"},
      {"{x}", {"A"}, "{x}"},
      {"x{0}y{1}z", {}, "xyz"},
      {"end{", {"A"}, "end{"},
      {"}{0", {"A"}, "}{0"},
      {"", {"A"}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Build(c.text, c.args), c.expected) << c.text;
}

TEST(XxxTextTemplateTest, SeventeenthSegmentStaysLiteral) {
  // Sixteen placeholders: the last does not fit and stays text.
  std::string text;
  for (int i = 0; i < 16; ++i) text += "{0}";
  CXxxTextTemplate t{CXxxString(text.c_str())};
  EXPECT_EQ(t.GetSegmentCount(), CXxxTextTemplate::kMaxSegments);
  t.SetArg(CXxxString("a"));
  const CXxxString out = t.Build();
  EXPECT_EQ(std::string(out.GetText()), std::string(15, 'a') + "{0}");
}

TEST(XxxTextTemplateTest, SetArgCopyHoldsAPrivateText) {
  CXxxTextTemplate t{CXxxString("<{0}>")};
  CXxxString arg("v");
  t.SetArgCopy(arg);
  // A count of 1 shows that the template holds no reference to the argument's buffer.
  EXPECT_EQ(arg.GetRefCount(), 1);
  CXxxString out("old");
  t.BuildTo(out);
  EXPECT_STREQ(out.GetText(), "<v>");
}

// Joins byte pairs low byte first, so 3D D8 gives 0xD83D. Unsigned bytes prevent sign extension.
std::vector<unsigned> Units(const CXxxString& wide) {
  std::vector<unsigned> units;
  const auto* b = reinterpret_cast<const unsigned char*>(wide.GetText());
  for (int i = 0; i + 1 < wide.GetLength(); i += 2) units.push_back(b[i] | (b[i + 1] << 8));
  return units;
}

TEST(XxxCharConversionTest, WideToUtf8) {
  struct Case {
    std::u16string in;
    int extraByte;
    std::string expected;
  } cases[] = {
      {u"A", 0, "A"},
      {u"\u00e9", 0, "\xc3\xa9"},
      {u"\u20ac", 0, "\xe2\x82\xac"},
      {u"\U0001F600", 0, "\xf0\x9f\x98\x80"},
      {std::u16string(1, u'\xD83D'), 0, ""},  // high surrogate at the end is dropped
      {u"ab", 1, "ab"},                          // a final odd byte is ignored
  };
  for (const Case& c : cases) {
    CXxxString out("previous");
    // The length is in bytes: "ab" with one extra byte passes 5.
    XxxWideToUtf8(out, c.in.data(), static_cast<int>(c.in.size() * 2) + c.extraByte);
    EXPECT_EQ(std::string(out.GetText(), static_cast<size_t>(out.GetLength())), c.expected);
    EXPECT_EQ(out.GetText()[out.GetLength()], '\0');
  }
  // Zero input length empties the output here, while XxxUtf8ToWide below leaves its output
  // untouched.
  CXxxString out("previous");
  XxxWideToUtf8(out, u"x", 0);
  EXPECT_EQ(out.GetLength(), 0);
}

TEST(XxxCharConversionTest, Utf8ToWide) {
  struct Case {
    std::string in;
    std::vector<unsigned> expected;
  } cases[] = {
      {"Hi", {0x48, 0x69}},
      {"\xf0\x9f\x98\x80", {0xD83D, 0xDE00}},
      {"\xc3\xa9", {0xE9}},
      {"\x80" "a\xff", {0x61}},          // stray continuation and 0xFF skipped
      {"a\xe2\x82", {0x61}},             // cut short: dropped
      {"\xf8\x88\x80\x80\x80", {}},      // beyond U+10FFFF: dropped
  };
  for (const Case& c : cases) {
    CXxxString out;
    XxxUtf8ToWide(c.in.data(), static_cast<int>(c.in.size()), out);
    EXPECT_EQ(Units(out), c.expected) << c.in;
    EXPECT_EQ(out.GetLength(), static_cast<int>(c.expected.size() * 2));
    // Two terminator bytes follow the text, inside the buffer.
    EXPECT_EQ(out.GetText()[out.GetLength()], '\0');
    EXPECT_EQ(out.GetText()[out.GetLength() + 1], '\0');
    EXPECT_LT(out.GetLength() + 1, out.GetCapacity());
    EXPECT_EQ(XxxWideByteCountWithTerminator(out), out.GetLength() + 2);
  }
  CXxxString kept("kept");
  XxxUtf8ToWide("abc", 0, kept);
  EXPECT_STREQ(kept.GetText(), "kept");
}

// Covers sequences of one to four bytes. The way back takes the wide text's length in bytes, not
// units.
TEST(XxxCharConversionTest, RoundTrip) {
  const std::string utf8 = "Gr\xc3\xbc\xc3\x9f \xf0\x9f\x98\x80 \xe2\x82\xac";
  CXxxString wide;
  XxxUtf8ToWide(utf8.data(), static_cast<int>(utf8.size()), wide);
  CXxxString back;
  XxxWideToUtf8(back, reinterpret_cast<const char16_t*>(wide.GetText()), wide.GetLength());
  EXPECT_EQ(std::string(back.GetText(), static_cast<size_t>(back.GetLength())), utf8);
}

}  // namespace
