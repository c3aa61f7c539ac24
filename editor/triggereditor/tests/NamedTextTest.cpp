/*
 * Checks how words, lines and marked spans are read out of a text from a given place. Each read
 * copies its find into a second object and answers where the next read may start, or -1 with that
 * object left as it was, so the checks look at both results. The classifying of a block's word
 * needs no object.
 */
#include "editor/triggereditor/NamedText.h"

#include <gtest/gtest.h>

namespace {

struct SReadCase {
  const char* text;
  int from;
  const char* word;
  int next;
};

TEST(NamedTextReadWord, SkipsBlanksAndNewlinesAndAnswersThePlaceAfterTheTerminator) {
  // At the end of the text the answer is one past the length: in "  a\nb" the b at 4 ends at 5, so
  // the next place is 6. Starting at 5, at 6 or at -1 finds nothing.
  const SReadCase cases[] = {
      {"  a\nb", 0, "a", 4},  {"  a\nb", 4, "b", 6},     {"  a\nb", 5, nullptr, -1}, {"  a\nb", 6, nullptr, -1},
      {"  a\nb", -1, nullptr, -1}, {"one two", 3, "two", 8}, {" \n \n", 0, nullptr, -1}, {"", 0, nullptr, -1},
      {"word", 0, "word", 5}, {"x\n\ny", 2, "y", 5},
  };
  for (const SReadCase& c : cases) {
    NamedText reader("stsTriggerString");
    reader.text = c.text;
    NamedText word("stsWord");
    word.text = "untouched";
    EXPECT_EQ(reader.ReadWord(word, c.from), c.next) << c.text << " from " << c.from;
    EXPECT_STREQ(word.text.GetText(), c.word != nullptr ? c.word : "untouched") << c.text << " from " << c.from;
  }
}

TEST(NamedTextReadLine, NeverAnswersALastLineWithoutNewline) {
  NamedText reader;
  reader.text = "first line\nlast line";
  NamedText line;
  EXPECT_EQ(reader.ReadLine(line, 0), 11);
  EXPECT_STREQ(line.text.GetText(), "first line");
  line.text = "kept";
  EXPECT_EQ(reader.ReadLine(line, 11), -1);
  EXPECT_STREQ(line.text.GetText(), "kept");
  NamedText empty;
  EXPECT_EQ(empty.ReadLine(line, 0), -1);
  reader.text = "\n";
  EXPECT_EQ(reader.ReadLine(line, 0), 1);
  EXPECT_STREQ(line.text.GetText(), "");
}

// The answer skips one character behind the span: the closing quote stands at 16, the blank at 17,
// and the next place is 18. In the same way the ">" at 38 gives 40.
TEST(NamedTextReadBetween, CopiesQuotedAndAngleBracketedSpans) {
  NamedText reader;
  reader.text = "Say \"Hello there\" now <12-Tower at 4,5> and <COLORS> red blue <COLORS> end";
  NamedText span;
  // A quoted span: the closing quote is looked for from just after the opening one.
  EXPECT_EQ(reader.ReadBetween(span, "\"", "\"", 0), 18);
  EXPECT_STREQ(span.text.GetText(), "\"Hello there\"");
  // An angle-bracketed span.
  EXPECT_EQ(reader.ReadBetween(span, "<", ">", 18), 40);
  EXPECT_STREQ(span.text.GetText(), "<12-Tower at 4,5>");
  // A key that is its own end marker finds its next occurrence.
  EXPECT_EQ(reader.ReadBetween(span, "<COLORS>", "<COLORS>", 40), 71);
  EXPECT_STREQ(span.text.GetText(), "<COLORS> red blue <COLORS>");
  span.text = "kept";
  EXPECT_EQ(reader.ReadBetween(span, "<SOUNDS>", ">", 0), -1);
  EXPECT_EQ(reader.ReadBetween(span, "\"", "#", 0), -1);
  EXPECT_EQ(reader.ReadBetween(span, "\"", "\"", 99), -1);
  EXPECT_STREQ(span.text.GetText(), "kept");
}

TEST(NamedTextClassifyBlockWord, KnowsConditionAndActionInAnyCase) {
  // 1 is a condition, 0 an action and -1 neither; the whole word must match, and null is accepted.
  const struct {
    const char* word;
    int kind;
  } cases[] = {{"condition", 1}, {"CONDITION", 1}, {"Action", 0}, {"ACTIONx", -1}, {"CONDITION_START", -1}, {"", -1},
               {nullptr, -1}};
  for (const auto& c : cases) EXPECT_EQ(ClassifyBlockWord(c.word), c.kind) << (c.word != nullptr ? c.word : "null");
}

}  // namespace
