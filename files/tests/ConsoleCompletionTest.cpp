// The console window's history of entered lines and the completion of
// entry names while typing and with the Tab key.
#include <gtest/gtest.h>

#include <string>

#include "files/ConsoleCompletion.h"
#include "files/tests/ConsoleTestSupport.h"

namespace {

// Stands in as the handler for names that are only completed, so its result is of no interest
// here.
DWORD Nop(int, const char**, void*) { return 0; }

// One line more than the history holds is stored, so that the ring has wrapped once before it is
// browsed.
TEST(ConsoleHistory, KeepsTheLast128LinesAndBrowsesThemRoundAbout) {
  CConsoleHistory history;
  // An empty history has nothing to browse and answers null. An empty line is not stored, so the
  // count stays 0.
  EXPECT_EQ(history.BrowseOlder(), nullptr);
  history.Store("");
  EXPECT_EQ(history.GetCount(), 0);
  for (int i = 1; i <= 129; ++i) history.Store(("line " + std::to_string(i)).c_str());
  EXPECT_EQ(history.GetCount(), 128);
  // Line 129 went into slot 0, over line 1.
  EXPECT_STREQ(history.GetSlot(0), "line 129");
  EXPECT_STREQ(history.GetSlot(1), "line 2");
  EXPECT_STREQ(history.GetRecent(0), "line 129");
  EXPECT_STREQ(history.GetRecent(127), "line 2");
  EXPECT_EQ(history.GetRecent(128), nullptr);
  // The first step to an older line gives the newest one itself, not the one before it.
  EXPECT_STREQ(history.BrowseOlder(), "line 129");
  EXPECT_STREQ(history.BrowseOlder(), "line 128");
  EXPECT_STREQ(history.BrowseNewer(), "line 129");
  EXPECT_STREQ(history.BrowseNewer(), "line 2");  // wraps to the oldest
  EXPECT_STREQ(history.BrowseOlder(), "line 129");  // and back round
}

TEST(ConsoleHistory, AFewLinesWrapWithinTheSlotsInUse) {
  CConsoleHistory history;
  for (const char* text : {"a", "b", "c"}) history.Store(text);
  // With three lines stored, the fourth step back goes from "a" straight to "c" and does not pass
  // through empty slots.
  const char* older[] = {"c", "b", "a", "c"};
  for (const char* expected : older) EXPECT_STREQ(history.BrowseOlder(), expected);
  EXPECT_STREQ(history.BrowseNewer(), "a");
  EXPECT_EQ(history.GetSlot(3), nullptr);
}

class ConsoleCompletionTest : public ConsoleTest {};

TEST_F(ConsoleCompletionTest, TypingCompletesToTheFirstOfferedEntryInTableOrder) {
  console->RegisterCommand("zz_Hidden", &Nop, nullptr, CONSOLE_FLAG_HIDDEN, nullptr);
  console->RegisterCommand("zz_Inner", &Nop, nullptr, CONSOLE_FLAG_INTERNAL, nullptr);
  console->RegisterCommand("zz_Tester", &Nop, nullptr, CONSOLE_FLAG_TESTER, nullptr);
  console->RegisterVariable("zz_Volume", "3", 0, nullptr, nullptr, nullptr);
  console->RegisterCommand("zz_Vanish", &Nop, nullptr, 0, nullptr);
  // The typed letters stay as typed; the rest comes from the name.
  struct SCase {
    const char* typed;
    const char* shown;
    std::size_t selectFrom;
  };
  // For "zz_" the three flagged commands are passed over although they were registered first;
  // "zz_va" rules out zz_Volume and reaches zz_Vanish. A backquote is dropped and stops
  // completion, so "Var`" stays "Var".
  const SCase cases[] = {
      {"v", "varList", 1},           {"V", "VarList", 1},        {"zz_", "zz_Volume", 3},
      {"ZZ_V", "ZZ_Volume", 4},      {"zz_va", "zz_vanish", 5},  {"zz_h", "zz_h", 4},
      {"zz_i", "zz_i", 4},           {"zz_t", "zz_t", 4},        {"nothing", "nothing", 7},
      {"", "", 0},                   {"Var`", "Var", 3},         {"`", "", 0},
  };
  for (const SCase& c : cases) {
    // No case expects 99, so a call that leaves the position unwritten fails.
    std::size_t from = 99;
    EXPECT_EQ(ConsoleCompleteTyped(*console, c.typed, &from), c.shown) << c.typed;
    EXPECT_EQ(from, c.selectFrom) << c.typed;
  }
}

TEST_F(ConsoleCompletionTest, TabPrintsEveryMatchAfterTheMarkWhenThereAreSeveral) {
  console->RegisterCommand("zz_Alpha", &Nop, nullptr, 0, nullptr);
  console->RegisterCommand("zz_AlpHorn", &Nop, nullptr, 0, nullptr);
  console->RegisterCommand("zz_Beta", &Nop, nullptr, 0, nullptr);
  int matches = 0;
  output.lines.clear();
  // Both names agree in seven letters when case is ignored. The typed "zz_a" is kept and "lph" is
  // added.
  EXPECT_EQ(ConsoleCompleteTab(*console, "zz_a", &matches), "zz_alph");  // "h" and "H" are shared
  EXPECT_EQ(matches, 2);
  std::string printed;
  for (const std::string& line : output.lines) printed += line + "|";
  EXPECT_NE(printed.find("---"), std::string::npos);
  EXPECT_LT(printed.find("---"), printed.find("zz_Alpha"));
  EXPECT_LT(printed.find("zz_Alpha"), printed.find("zz_AlpHorn"));
  output.lines.clear();
  // A single match gives the name in its registered spelling with a space after it, and nothing is
  // listed.
  EXPECT_EQ(ConsoleCompleteTab(*console, "zz_b", &matches), "zz_Beta ");
  EXPECT_EQ(matches, 1);
  EXPECT_EQ(ConsoleCompleteTab(*console, "zz_q", &matches), "zz_q");
  EXPECT_EQ(matches, 0);
  EXPECT_TRUE(output.lines.empty());
}

}  // namespace
