/*
 * Checks the shared string, its views, the formatting helpers and the text hash against exact
 * texts, lengths and capacities. Copies share one counted buffer until one of them changes, so
 * many cases keep a second copy and check that it still has the old text. Capacity counts the
 * terminator's place, which explains the figures that are one above the length. A memory control
 * that counts blocks shows when buffers are taken and given back, and a simple hash written here
 * gives the expected values for the real one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/memory/MemoryControl.h"
#include "core/containers/XxxFormat.h"
#include "core/containers/XxxString.h"

namespace {

// A static text of this file, built before main: it must be usable at once.
CXxxString g_StaticText;

// Takes the stored length and not the terminator, so a wrong length shows up in the comparison.
std::string Text(const CXxxString& s) { return std::string(s.GetText(), static_cast<size_t>(s.GetLength())); }

TEST(XxxStringTest, SharedEmptyTextIsUsableBeforeEntryAndNeverChanges) {
  EXPECT_TRUE(g_StaticText.IsSharedEmpty());
  CXxxString a;
  CXxxString b;
  EXPECT_EQ(a.GetText(), b.GetText());
  EXPECT_EQ(a.GetCapacity(), 0);
  // The count is compared with its own earlier value, because other empty strings, such as the
  // static one above, hold references to the same text.
  const int refs = a.GetRefCount();
  {
    CXxxString c(a);
    EXPECT_EQ(c.GetRefCount(), refs + 1);
  }
  EXPECT_EQ(a.GetRefCount(), refs);

  a.Append("x", 1);
  EXPECT_FALSE(a.IsSharedEmpty());
  // One character, 32 spare places and the terminator make 34. The shared empty text has no room,
  // so Append must take a new buffer and leave b as it was.
  EXPECT_EQ(a.GetCapacity(), 34);
  EXPECT_EQ(Text(a), "x");
  EXPECT_EQ(b.GetLength(), 0);
  EXPECT_EQ(b.GetText()[0], '\0');
}

TEST(XxxStringTest, CopiesShareUntilOneChanges) {
  CXxxString a("hello");
  EXPECT_EQ(a.GetCapacity(), 6);  // exact buffer
  CXxxString b(a);
  EXPECT_EQ(a.GetText(), b.GetText());
  EXPECT_EQ(a.GetRefCount(), 2);
  // The buffer has two owners here, so SetAt first gives b its own copy; afterwards each string is
  // the only owner of its text.
  b.SetAt(0, 'j');
  EXPECT_EQ(Text(a), "hello");
  EXPECT_EQ(Text(b), "jello");
  EXPECT_TRUE(a.IsUnshared());
  EXPECT_TRUE(b.IsUnshared());
  b.SetAt(99, 'z');  // outside the text: ignored
  EXPECT_EQ(Text(b), "jello");
  // The last place changes; the terminator's place and those before the
  // text do not.
  b.SetAt(4, 'y');
  b.SetAt(5, 'z');
  b.SetAt(-1, 'z');
  EXPECT_EQ(Text(b), "jelly");
  EXPECT_EQ(b.GetText()[5], '\0');
}

// The blocks of the strings made while it lives, counted as they are taken
// and given back. Every string made in its scope must end in it.
class CountedStrings : public CGlobalMemoryControl {
 public:
  // Becomes the global memory control for its lifetime and puts the earlier one back at the end,
  // so such objects must end in the reverse order of their creation.
  CountedStrings() : m_previous(g_pMemoryControl) { g_pMemoryControl = this; }
  ~CountedStrings() { g_pMemoryControl = m_previous; }
  void* Alloc(DWORD size, DWORD flags, const char* file, int line, CMemoryTag* tag) override {
    void* block = CGlobalMemoryControl::Alloc(size, flags, file, line, tag);
    // A failed allocation is not counted, since no Free will follow for it.
    if (block != nullptr) ++m_blocks;
    return block;
  }
  void Free(SXxxBlockHeader* header) override {
    // Lowers the count for any block, so a string made before this object and freed during its
    // life would take the count below the truth.
    --m_blocks;
    CGlobalMemoryControl::Free(header);
  }
  int Blocks() const { return m_blocks; }

 private:
  CMemoryControl* m_previous;
  int m_blocks = 0;
};

TEST(XxxStringTest, BuffersAreFreedAtTheLastReference) {
  CountedStrings counted;
  {
    CXxxString a("shared text");
    EXPECT_EQ(counted.Blocks(), 1);
    {
      CXxxString b(a);
      CXxxString c;
      // c held the shared empty text, which is no block of its own, so the count stays at 1.
      c = b;
      EXPECT_EQ(counted.Blocks(), 1);
      c.SetAt(0, 'S');  // c takes a private buffer
      EXPECT_EQ(counted.Blocks(), 2);
      c.Append(" and more", 9);  // the grown buffer takes its place
      EXPECT_EQ(counted.Blocks(), 2);
    }
    EXPECT_EQ(counted.Blocks(), 1);
    EXPECT_EQ(a.GetRefCount(), 1);
    a.MakeEmpty();  // an unshared buffer is kept for reuse
    EXPECT_EQ(counted.Blocks(), 1);
    // With an empty text, FreeExtra gives the whole block back. The Assign after it takes a new
    // one, which the end of the scope must free.
    a.FreeExtra();
    EXPECT_EQ(counted.Blocks(), 0);
    a.Assign("again", 5);
  }
  EXPECT_EQ(counted.Blocks(), 0);
}

TEST(XxxStringTest, GrowthBufferKeepsThirtyTwoSparePlaces) {
  CXxxString s("abc");
  s.Append("d", 1);  // capacity 4 exact: no room
  // The new length 4 plus 32 spare places and the terminator gives 37. The loop then reaches 36
  // characters, which with the terminator fills the buffer; one more needs a new one.
  EXPECT_EQ(s.GetCapacity(), 4 + 33);
  const char* before = s.GetText();
  for (int i = 0; i < 32; ++i) s.Append("e", 1);
  EXPECT_EQ(s.GetText(), before);  // 36 characters still fit in 37 places
  s.Append("f", 1);
  EXPECT_NE(s.GetText(), before);
  EXPECT_EQ(s.GetLength(), 37);
}

TEST(XxxStringTest, AssigningAPartOfItselfGoesThroughANewBuffer) {
  CXxxString s("abcdef");
  s.Append("", 0);
  // The source lies in the buffer that is being rewritten, so it must be read before its
  // characters are overwritten or its block is freed.
  s.Assign(s.GetText() + 2, 3);
  EXPECT_EQ(Text(s), "cde");
  CXxxString t("xyz");
  t.Append(t.GetText(), t.GetLength());
  EXPECT_EQ(Text(t), "xyzxyz");
  // The source "yz" at place 4 goes in after the first x: "x" + "yz" + "yzxyz".
  t.Insert(1, t.GetText() + 4, 2);
  EXPECT_EQ(Text(t), "xyzyzxyz");
  t.AssignCStr(t.GetText() + 5);
  EXPECT_EQ(Text(t), "xyz");
}

// The end is exclusive and -1 means the end of the text. A negative start counts as 0 and an end
// past the text is cut back, so -5 to 2 removes "ab". An empty or reversed range removes nothing.
TEST(XxxStringTest, DeleteAndRanges) {
  struct Case {
    int from, to;
    const char* expected;
  } cases[] = {{3, 1, "abcdef"}, {2, -1, "ab"}, {-5, 2, "cdef"}, {1, 100, "a"}, {0, 6, ""}, {4, 4, "abcdef"}};
  for (const Case& c : cases) {
    CXxxString s("abcdef");
    CXxxString shared(s);
    s.Delete(c.from, c.to);
    EXPECT_EQ(Text(s), c.expected) << c.from << "," << c.to;
    EXPECT_EQ(Text(shared), "abcdef");
  }
  CXxxString s("abcdef");
  EXPECT_EQ(s.GetRange(4, 2).GetLength(), 0);
  EXPECT_EQ(std::string(s.GetRange(1, 3).GetText(), 2), "bc");
}

// An empty range is not an insertion point: 2 to 2 changes nothing, while 5 to -1 covers the last
// character. Each range runs on a shared and on an unshared buffer, as the first has to be copied
// before the change.
TEST(XxxStringTest, ReplaceRangeReplacesOnlyANonEmptyRange) {
  struct Case {
    int from, to;
    const char* expected;
  } cases[] = {{2, 2, "abcdef"}, {3, 1, "abcdef"}, {6, 6, "abcdef"}, {6, -1, "abcdef"}, {-3, 0, "abcdef"},
               {2, 3, "abXYdef"}, {5, 6, "abcdeXY"}, {5, -1, "abcdeXY"}, {-1, 1, "XYbcdef"}};
  for (const Case& c : cases) {
    CXxxString s("abcdef");
    CXxxString shared(s);
    CXxxString unshared("abcdef");
    s.ReplaceRange("XY", 2, c.from, c.to);
    unshared.ReplaceRange("XY", 2, c.from, c.to);
    EXPECT_EQ(Text(s), c.expected) << c.from << "," << c.to;
    EXPECT_EQ(Text(unshared), c.expected) << c.from << "," << c.to;
    EXPECT_EQ(Text(shared), "abcdef");
  }
}

TEST(XxxStringTest, EndsWithAtEveryLength) {
  struct Case {
    const char* tail;
    bool caseSensitive;
    bool expected;
  } cases[] = {{"", true, true},       {"f", true, true},         {"def", true, true},
               {"DEF", false, true},   {"DEF", true, false},      {"abcdef", true, true},
               {"ABCDEF", false, true}, {"xabcdef", true, false}, {"abcdeg", true, false}};
  const CXxxString s("abcdef");
  for (const Case& c : cases)
    EXPECT_EQ(s.EndsWith(c.tail, static_cast<int>(std::strlen(c.tail)), c.caseSensitive), c.expected) << c.tail;
  EXPECT_TRUE(CXxxString().EndsWith("", 0, true));
  EXPECT_FALSE(CXxxString().EndsWith("a", 1, true));
}

TEST(XxxStringTest, TrimAnswers) {
  CXxxString right("axx");
  // TrimRight answers 1 although two characters went, which is the length left. TrimLeft answers
  // 2, the number of characters removed.
  EXPECT_EQ(right.TrimRight('x'), 1);
  EXPECT_EQ(Text(right), "a");
  CXxxString left("xxa");
  EXPECT_EQ(left.TrimLeft('x'), 2);
  EXPECT_EQ(Text(left), "a");
}

TEST(XxxStringTest, ReplaceCases) {
  CXxxString s("aa");
  // The search goes on behind the inserted text. Otherwise each new "a" would match again and the
  // call would not end.
  EXPECT_EQ(s.ReplaceAll("a", 1, "aa", 2, 0, true), 2);
  EXPECT_EQ(Text(s), "aaaa");

  CXxxString t("One one ONE");
  EXPECT_EQ(t.ReplaceAll("one", 3, "2", 1, 0, false), 3);
  EXPECT_EQ(Text(t), "2 2 2");

  CXxxString u("one one");
  // The start place 1 skips the match at 0, so the one at 4 is replaced.
  EXPECT_TRUE(u.ReplaceFirst("one", 3, "x", 1, 1, true));
  EXPECT_EQ(Text(u), "one x");
  EXPECT_FALSE(u.ReplaceFirst("zz", 2, "x", 1, 0, true));

  CXxxString v("abcabc");
  CXxxString vShared(v);
  EXPECT_EQ(v.ReplaceChar('B', 'x', 0, -1, false), 2);
  EXPECT_EQ(Text(v), "axcaxc");
  EXPECT_EQ(Text(vShared), "abcabc");

  // Searching for the string's own text while it changes.
  CXxxString w("ab");
  // Both arguments point into the string being changed, so their characters must still be readable
  // when the result is built.
  EXPECT_EQ(w.ReplaceAll(w.GetText(), 2, w.GetText(), 1, 0, true), 1);
  EXPECT_EQ(Text(w), "a");
}

TEST(XxxStringTest, ExtractRemovesTheRange) {
  CXxxString s("hello world");
  CXxxString shared(s);
  CXxxString part = s.Extract(5, -1);
  EXPECT_EQ(Text(part), " world");
  EXPECT_EQ(Text(s), "hello");
  EXPECT_EQ(Text(shared), "hello world");
  EXPECT_EQ(s.Extract(3, 3).GetLength(), 0);
  EXPECT_EQ(Text(s), "hello");
}

TEST(XxxStringTest, HashIgnoresAsciiCase) {
  // Upper case is folded first, so both texts give 97 * 5 + 98 = 583.
  EXPECT_EQ(CXxxString("AB").Hash(), 583u);
  EXPECT_EQ(CXxxString("ab").Hash(), 583u);
  EXPECT_EQ(CXxxString("").Hash(), 0u);
  // Characters above 127 count as negative values.
  EXPECT_EQ(CXxxString("\xff").Hash(), 0xFFFFFFFFu);
}

TEST(XxxStringTest, FormatKeepsLongResultsWhole) {
  CXxxString s;
  s.Format("%d-%s", 42, "x");
  EXPECT_EQ(Text(s), "42-x");
  const std::string big(3000, 'q');
  s.Format("%s!", big.c_str());
  EXPECT_EQ(s.GetLength(), 3001);
  EXPECT_EQ(Text(s), big + "!");
  // Exactly the buffer size fits without another round.
  const std::string exact(1024, 'e');
  s.Format("%s", exact.c_str());
  EXPECT_EQ(s.GetLength(), 1024);
}

TEST(XxxStringTest, FormatWrapperAnswersMinusOneOnOverflow) {
  char buffer[8];
  // Seven characters and the terminator fill the eight places. With eight characters the call
  // reports overflow, yet the buffer holds the first seven and is terminated.
  EXPECT_EQ(XxxSnprintf(buffer, sizeof(buffer), "%s", "1234567"), 7);
  EXPECT_EQ(XxxSnprintf(buffer, sizeof(buffer), "%s", "12345678"), XXX_FORMAT_OVERFLOW);
  EXPECT_STREQ(buffer, "1234567");
  EXPECT_EQ(XxxSnprintf(buffer, sizeof(buffer), nullptr), 0);
  EXPECT_STREQ(buffer, "");
}

TEST(XxxStringTest, BufferControl) {
  CXxxString s("abc");
  // GetBuffer sets the length to 10 at once, before anything is written. UpdateLength must follow
  // the direct write to bring it back to the terminator, here 2; FreeExtra then leaves 2 + 1 = 3
  // places.
  char* p = s.GetBuffer(10);
  std::strcpy(p, "xy");
  EXPECT_EQ(s.GetLength(), 10);
  s.UpdateLength();
  EXPECT_EQ(Text(s), "xy");
  s.FreeExtra();
  EXPECT_EQ(s.GetCapacity(), 3);
  EXPECT_EQ(s.GetBuffer(-1), nullptr);
  EXPECT_EQ(s.GetLength(), 0);
  s.Reserve(5);
  EXPECT_EQ(s.GetCapacity(), 6);
}

TEST(XxxStringTest, CaseAppendAndInsert) {
  CXxxString s("MiXed\xc4");
  CXxxString shared(s);
  s.MakeLower();
  // Only ASCII letters change; the byte 0xC4 stays the same in both directions.
  EXPECT_EQ(Text(s), "mixed\xc4");
  s.MakeUpper();
  EXPECT_EQ(Text(s), "MIXED\xc4");
  EXPECT_EQ(Text(shared), "MiXed\xc4");
  // The letters at both ends of each range, and the characters next to them.
  CXxxString edges("`az{@AZ[");
  edges.MakeUpper();
  EXPECT_EQ(Text(edges), "`AZ{@AZ[");
  edges.Assign("`az{@AZ[", 8);
  edges.MakeLower();
  EXPECT_EQ(Text(edges), "`az{@az[");

  CXxxString n;
  n.AppendInt(-12);
  // This number is above the largest 32-bit signed value and must be written without a sign.
  n.AppendUInt(4000000000u);
  n.AppendRepeat('.', 2);
  n.AppendRepeat('.', -3);
  // A negative place means the start and one past the end means the end; a negative repeat count
  // above adds nothing.
  n.InsertRepeat(-4, '<', 1);
  n.Insert(100, ">", 1);
  EXPECT_EQ(Text(n), "<-124000000000..>");

  CXxxString c = StringConcat(n, "+", 1);
  EXPECT_EQ(Text(n), "<-124000000000..>");
  EXPECT_TRUE(c.EndsWith(".>+", 3, true));
  StringDropRight(c, 3);
  EXPECT_EQ(Text(c), "<-124000000000.");
  c.AssignChar('z');
  EXPECT_EQ(Text(c), "z");
}

TEST(XxxStringTest, ViewSearchAndCompare) {
  const CXxxStringView v = CXxxStringView::FromCStr("abcabc");
  EXPECT_EQ(v.Find("bc", 2, 0, -1, true), 1);
  EXPECT_EQ(v.Find("bc", 2, 2, -1, true), 4);
  // The match at 4 would need place 5, which the exclusive end leaves out. An empty search text is
  // never found.
  EXPECT_EQ(v.Find("bc", 2, 2, 5, true), -1);
  EXPECT_EQ(v.Find("BC", 2, 0, -1, false), 1);
  EXPECT_EQ(v.Find("", 0, 0, -1, true), -1);
  EXPECT_EQ(v.ReverseFind("bc", 2, -1, true), 4);
  EXPECT_EQ(v.ReverseFind("bc", 2, 3, true), 1);
  EXPECT_EQ(v.ReverseFindChar('a', -1, true), 3);
  EXPECT_EQ(v.ReverseFindChar('A', 2, false), 0);
  EXPECT_TRUE(v.StartsWith("ABC", 3, false));
  EXPECT_FALSE(v.StartsWith("abcabcd", 7, true));

  struct Case {
    const char* a;
    const char* b;
    bool caseSensitive;
    int sign;
  } cases[] = {{"abc", "abcd", true, -1}, {"ABC", "abc", false, 0}, {"ABC", "abc", true, -1},
               {"\xc4", "\xe4", false, -1}, {"b", "a", true, 1}};
  for (const Case& c : cases) {
    const int r = CXxxStringView::FromCStr(c.a).Compare(CXxxStringView::FromCStr(c.b), c.caseSensitive);
    // Only the sign of the answer counts, so it is reduced to -1, 0 or 1 before the comparison.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
  }

  CXxxString s("Key");
  EXPECT_TRUE(StringEqualsCStr(s, "Key"));
  EXPECT_FALSE(StringEqualsCStr(s, "key"));
  EXPECT_TRUE(StringEqualsN(s, "KEY", 3, false));
  EXPECT_TRUE(StringEquals(s, CXxxString("Key")));
  EXPECT_EQ(StringFind(s, 'E', -3, false), 1);
  EXPECT_EQ(StringFind(s, 'E', 0, true), -1);
}

TEST(XxxStringTest, NegativeCountsAndNullTextsCountAsNothing) {
  CXxxString s(nullptr);
  EXPECT_TRUE(s.IsSharedEmpty());
  s.Append(nullptr, 5);
  s.Append("abc", -1);
  s.Assign(nullptr, 3);
  EXPECT_EQ(s.GetLength(), 0);
}

}  // namespace

namespace {

// The hash rule character by character, as the maps rely on it.
std::uint32_t ReferenceHash(const std::string& text) {
  std::uint32_t h = 0;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    // The cast to signed char makes 0xFF count as -1 whether plain char is signed or not. The
    // unsigned arithmetic wraps at 32 bits, which is part of the rule.
    h = h * 5u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
  }
  return h;
}

// Every length up to two runs, in buffers of exactly that size (the sanitizer
// sees a read past the end), ASCII and with a byte above 0x7F at each place.
TEST(XxxStringTest, HashReadsOnlyTheText) {
  const std::string ascii = "Unit_Type_7919ZZ";
  for (size_t length = 0; length <= ascii.size(); ++length) {
    // The round with -1 keeps the text pure ASCII; the others put the high byte at one place each.
    for (int high = -1; high < static_cast<int>(length); ++high) {
      std::string text = ascii.substr(0, length);
      if (high >= 0) text[static_cast<size_t>(high)] = '\xC3';
      // The copy has no terminator, so the hash must rely on the length alone. A zero length still
      // gets one byte, to have a valid pointer.
      std::unique_ptr<char[]> exact(new char[length == 0 ? 1 : length]);
      std::memcpy(exact.get(), text.data(), length);
      EXPECT_EQ(XxxHashText(exact.get(), static_cast<int>(length)), ReferenceHash(text)) << text;
    }
  }
}

TEST(XxxStringTest, HashOfLongTextsMatchesTheRule) {
  const std::string samples[] = {"Game Data\\Scenarios\\Campaign\\Chapter01.scn",
                                 "@[`{ZAza\x7f\x80\xff\xc3\xa9 MIXED case TEXT_09 ~~",
                                 "ABCDEFGH", "abcdefgh12345678", "\xff\xff\xff\xff\xff\xff\xff\xffQ"};
  for (const std::string& s : samples) {
    // Each prefix is hashed too, so a text is cut at every distance from a run's end. The samples
    // include the neighbours of the letter ranges, such as @ and [, which must not be folded.
    for (size_t cut = 0; cut <= s.size(); ++cut) {
      const std::string part = s.substr(0, cut);
      EXPECT_EQ(XxxHashText(part.data(), static_cast<int>(part.size())), ReferenceHash(part)) << part;
    }
  }
}

}  // namespace
