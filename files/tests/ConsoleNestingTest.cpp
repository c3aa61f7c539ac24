// A text that runs itself (an alias naming itself once or twice, two
// aliases naming each other) is refused at the nesting limit and the user
// hears of it once for each line typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/errors/ErrorMessages.h"
#include "files/tests/ConsoleTestSupport.h"

TEST_F(ConsoleTest, SelfRunningAliasReportsItsRefusalOncePerTypedLine) {
  const std::string refusal = XxxGetErrorText(CONSOLE_E_BADARG);
  struct Case {
    const char* setUp;
    const char* line;
  } cases[] = {
      {"alias a \"a;a\"", "a"},
      {"alias b b", "b"},
      {"alias c d; alias d \"c;c;c\"", "c"},
      {"alias a \"a;a\"", "a; a"},  // one typed line running it twice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Type(c.setUp);
    for (int typed = 0; typed < 2; ++typed) {
      const std::vector<std::string> lines = Type(c.line);
      EXPECT_EQ(lastResult, CONSOLE_E_BADARG);
      EXPECT_EQ(std::count(lines.begin(), lines.end(), refusal), 1) << lines.size() << " lines";
      EXPECT_EQ(lines.size(), 1u);
    }
    // The console goes on as before.
    Type("set after 5");
    EXPECT_STREQ(console->GetVariableString(console->FindVariable("after")), "5");
  }
}
