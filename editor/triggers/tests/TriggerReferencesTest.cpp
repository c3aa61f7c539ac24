// The name sanitisers and the quoted replacement the trigger references use.
#include <gtest/gtest.h>

#include <string>

#include "editor/triggers/TriggerReferences.h"

namespace {

TEST(TriggerReferencesTest, SanitisersTurnQuotesBracketsAndAmpersands) {
  // The & becomes a blank between two blanks, hence three in a row.
  EXPECT_EQ(SanitizeTriggerName("it's (a) & b"), "it\"s [a]   b");
  EXPECT_EQ(SanitizeTriggerName("say \"hi\""), "say \"hi\"");
  EXPECT_EQ(SanitizeCameraName("it's (a) & \"b\""), "its [a]   b");
  // A name of nothing but quotes ends up empty.
  EXPECT_EQ(SanitizeCameraName("''\"\""), "");
}

TEST(TriggerReferencesTest, OnlyWholeQuotedNamesAreReplaced) {
  struct Case {
    std::string text;
    char quote;
    int count;
    std::string result;
  };
  // A longer name, another case, a missing quote or the other kind of quote is no match. In
  // ''Gate'' the inner pair matches and the outer quotes stay.
  const Case cases[] = {
      {"'Gate' and 'Gate'", '\'', 2, "'Wall' and 'Wall'"},
      {"'Gatehouse' 'gate' Gate", '\'', 0, "'Gatehouse' 'gate' Gate"},
      {"\"Gate\" 'Gate'", '"', 1, "\"Wall\" 'Gate'"},
      {"''Gate''", '\'', 1, "''Wall''"},
      {"", '\'', 0, ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(ReplaceQuoted(&text, c.quote, "Gate", "Wall"), c.count) << c.text;
    EXPECT_EQ(text, c.result) << c.text;
  }
  // A replacement that contains the name is not replaced again.
  std::string text = "'a' 'a'";
  // The search goes on at offset 5, behind the first ''a''.
  EXPECT_EQ(ReplaceQuoted(&text, '\'', "a", "'a'"), 2);
  EXPECT_EQ(text, "''a'' ''a''");
}

}  // namespace
