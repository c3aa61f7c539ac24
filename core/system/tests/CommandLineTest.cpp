/*
 * Checks how XxxCommandLine cuts a text into words and finds options among them. One table of
 * texts is compared word by word through Word, then a single line is searched with FindOption, and
 * last a line with too many words is cut off. The tests share no state, as each builds its own
 * line.
 */
#include "core/system/CommandLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Uses start and length together, so the word needs no terminator of its own. n must be below
// GetWordCount(), because GetWord gives null outside the list.
std::string Word(const XxxCommandLine& line, int n) {
  return std::string(line.GetWord(n), static_cast<size_t>(line.GetWordLength(n)));
}

TEST(CommandLine, SplitsWordsAndQuotes) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"-piC:\\Games -mi", {"-piC:\\Games", "-mi"}},
      {"  a   b  ", {"a", "b"}},
      {"\"C:\\Program Files\\Vorna\" -x", {"C:\\Program Files\\Vorna", "-x"}},
      {"a\"b c", {"a\"b c"}},          // a quote inside a word stays in it
      {"-p\"x y\" z", {"-p\"x y", "z"}},  // the closing quote is left out
      {"\"\"", {""}},
      {"", {}},
      {nullptr, {}},
  };
  for (const Case& c : cases) {
    XxxCommandLine line(c.text);
    // A wrong count ends the test here, before the loop asks for words that the line lacks.
    ASSERT_EQ(line.GetWordCount(), static_cast<int>(c.words.size())) << (c.text ? c.text : "null");
    for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(Word(line, static_cast<int>(i)), c.words[i]);
    EXPECT_EQ(line.GetWord(line.GetWordCount()), nullptr);
    EXPECT_EQ(line.GetWordLength(line.GetWordCount()), 0);
    EXPECT_EQ(line.GetWord(-1), nullptr);
  }
  XxxCommandLine quoted("\"a b\" c");
  EXPECT_TRUE(quoted.GetWordQuoted(0));
  EXPECT_FALSE(quoted.GetWordQuoted(1));
}

TEST(CommandLine, FindsOptionsAndTheirValues) {
  XxxCommandLine line("-piC:\\Games -mi /pd\"D:\\Save Games\" -PS");
  int length = -1;
  int index = -1;
  const char* value = line.FindOption("pi", &length, 0, &index);
  ASSERT_NE(value, nullptr);
  // The word has 11 characters; the sign and "pi" take 3, which leaves 8 for the value.
  EXPECT_EQ(std::string(value, 8), "C:\\Games");
  EXPECT_EQ(length, 8);
  EXPECT_EQ(index, 0);

  value = line.FindOption("mi", &length, 0, &index);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(index, 1);

  value = line.FindOption("pd", &length, 0, &index);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(std::string(value, static_cast<size_t>(length)), "\"D:\\Save Games");

  EXPECT_EQ(line.FindOption("ps", &length, 0, &index), nullptr);  // names are case-sensitive
  EXPECT_EQ(line.FindOption("pi", &length, 1, &index), nullptr);  // search starts at word 1
  EXPECT_EQ(line.FindOption("mix", &length, 0, &index), nullptr);  // the name must fit the word
  EXPECT_EQ(line.FindOption(nullptr, &length, 0, &index), nullptr);
  // A name matches as a prefix: "P" fits "-PS". Both output pointers may be null.
  EXPECT_NE(line.FindOption("P", nullptr, 0, nullptr), nullptr);
}

TEST(CommandLine, TakesAtMost128Words) {
  std::string text;
  // Words w0 to w129 are offered; w127 is the last one kept.
  for (int i = 0; i < 130; ++i) text += "w" + std::to_string(i) + " ";
  XxxCommandLine line(text.c_str());
  EXPECT_EQ(line.GetWordCount(), XXX_COMMANDLINE_MAX_WORDS);
  EXPECT_EQ(Word(line, 127), "w127");
}

}  // namespace
