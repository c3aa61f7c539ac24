/*
 * Drives one console through typed lines and direct calls and checks its table of variables and
 * commands. The handlers below feed what they see into globals, which the tests read after a
 * command or a change has gone through. Most tests use the fixture's console and look at both ways
 * in: typed text, which is held to an entry's flags, and the program's own calls, which largely
 * are not. Getters report failure through the last error, so that code is set to a known value
 * before a call whose answer alone would be ambiguous.
 */
#include "files/Console.h"

#include <gtest/gtest.h>

#include <string>

#include "core/errors/ResultCodes.h"
#include "files/ConVarRef.h"
#include "files/tests/ConsoleTestSupport.h"

namespace {

// Shared by the whole program run, so a test sets it to 0 before it counts.
int g_nCalls = 0;
// Returns the word count including the command's own name, for instance 3 for "count a b". Such a
// small result is not a failure: the typed line still ends with XXX_OK.
DWORD CountingHandler(int argc, const char** argv, void*) {
  ++g_nCalls;
  return static_cast<DWORD>(argc);
}

// As a change callback, a result of 0 turns the new value down.
DWORD RefuseAll(int, const char**, void*) { return 0; }

std::string g_strLastCallbackText;
// A change arrives as three words with the new text last. The result 1 lets the change through.
DWORD AcceptAndRemember(int argc, const char** argv, void*) {
  g_strLastCallbackText = argc == 3 ? argv[2] : "";
  return 1;
}

}  // namespace

// Makes its own console without the fixture, because only one can exist at a time and the refusals
// must be seen before there is one.
TEST(ConsoleCreation, VersionOptionsAndSecondConsoleAreRefused) {
  EXPECT_EQ(CreateConsole(0, CONSOLE_VERSION + 1), CONSOLE_E_EXISTS);
  EXPECT_EQ(CreateConsole(0x10000, CONSOLE_VERSION), CONSOLE_E_EXISTS);
  ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
  EXPECT_EQ(CreateConsole(0, CONSOLE_VERSION), CONSOLE_E_EXISTS);
  // A new console already has its built-in commands and variables.
  EXPECT_NE(g_pConsole->FindCommand("Bind"), 0);
  EXPECT_NE(g_pConsole->FindVariable("UseDefKeyNames"), 0);
  g_pConsole->Shutdown();
  EXPECT_EQ(g_pConsole, nullptr);
}

// The lines run in order on the same console. The first "set" makes Foo with 5 as both value and
// default, and "FOO 7" changes only the value while the first spelling of the name stays. Toggle
// turns any nonzero value into 0, so 7 becomes 0 and then 1, and reset brings back 5. The percent
// signs in Pct are printed as they are.
TEST_F(ConsoleTest, TypedLinesPrintTheirOutput) {
  struct Case {
    const char* line;
    const char* printed;
  } cases[] = {
      {"set Foo 5", ""},
      {"foo", "\"Foo\" is:\"5\" default:\"5\""},
      {"FOO 7", ""},
      {"foo", "\"Foo\" is:\"7\" default:\"5\""},
      {"set Pct 100%d%s", ""},
      {"pct", "\"Pct\" is:\"100%d%s\" default:\"100%d%s\""},
      {"set Foo", "Usage: Set <variable> <value>"},
      {"nosuch 1", "Unknown command \"nosuch\" - type cmdlist for the list of available commands"},
      {"toggle", "Usage: Toggle <variable>"},
      {"toggle foo", ""},
      {"foo", "\"Foo\" is:\"0\" default:\"5\""},
      {"toggle foo", ""},
      {"foo", "\"Foo\" is:\"1\" default:\"5\""},
      {"reset foo", ""},
      {"foo", "\"Foo\" is:\"5\" default:\"5\""},
      {"reset nosuch", "Usage: Reset <variable>"},
  };
  for (const auto& c : cases) EXPECT_EQ(TypeOne(c.line), c.printed) << c.line;
}

TEST_F(ConsoleTest, UnknownCommandAndBadArgumentsGiveTheirCodes) {
  Type("nosuch");
  EXPECT_EQ(lastResult, CONSOLE_E_NOTFOUND);
  EXPECT_EQ(GetLastError(), CONSOLE_E_NOTFOUND);
  Type("set x");
  EXPECT_EQ(lastResult, CONSOLE_E_BADARG);
  // The failed "set" must not leave a variable without a value behind.
  EXPECT_EQ(console->FindVariable("x"), 0);
}

TEST_F(ConsoleTest, ReRegistrationTakesTheModulesDefaultAndFlags) {
  Type("set Foo 5");
  int index = 0;
  // The variable made by typing keeps its index, but its value and default both become the
  // module's "1". GetRegisteredDefault still answers with the "5" it was first made with.
  ASSERT_EQ(console->RegisterVariable("Foo", "1", CONSOLE_FLAG_SYSTEM, nullptr, nullptr, &index), 0u);
  EXPECT_EQ(index, console->FindVariable("foo"));
  EXPECT_STREQ(console->GetVariableString(index), "1");
  EXPECT_STREQ(console->GetVariableDefault(index), "1");
  // The changed mark is masked out because this test is only about the flags given at
  // registration.
  EXPECT_EQ(console->GetVariableFlags(index) & ~CONSOLE_FLAG_CHANGED, CONSOLE_FLAG_SYSTEM);
  EXPECT_STREQ(console->GetRegisteredDefault("FOO"), "5");
}

TEST_F(ConsoleTest, NamesAreCheckedAndSharedByAllKinds) {
  // Variables and commands share one set of names, compared without regard to case, so neither
  // kind can take a name the other holds.
  EXPECT_EQ(console->RegisterVariable("Bind", "1", 0, nullptr, nullptr, nullptr), CONSOLE_E_NAMEUSED);
  EXPECT_EQ(console->RegisterCommand("set", &CountingHandler, nullptr, 0, nullptr), CONSOLE_E_NAMEUSED);
  EXPECT_EQ(console->RegisterCommand("9lives", &CountingHandler, nullptr, 0, nullptr), CONSOLE_E_BADNAME);
  EXPECT_EQ(console->RegisterCommand(nullptr, &CountingHandler, nullptr, 0, nullptr), CONSOLE_E_BADARG);
  EXPECT_EQ(console->RegisterCommand("ok", nullptr, nullptr, 0, nullptr), CONSOLE_E_BADARG);
  EXPECT_EQ(console->RegisterVariable("a-b", "1", 0, nullptr, nullptr, nullptr), CONSOLE_E_BADNAME);
  // The leading digit, the hyphen and the space each become an underscore, and the length stays
  // the same.
  EXPECT_STREQ(console->MakeValidName("9a-b c").GetText(), "_a_b_c");
  EXPECT_TRUE(console->IsValidName("_x9"));
  EXPECT_FALSE(console->IsValidName(""));
}

TEST_F(ConsoleTest, GettersGiveZeroWithTheReasonInTheLastError) {
  int command = console->FindCommand("Bind");
  // Four ways to be wrong: the "no entry" index, an entry of the other kind, an index past the end
  // and a negative one.
  const int badIndices[] = {0, command, console->GetTableSize() + 5, -1};
  for (int index : badIndices) {
    // Cleared before each getter, since a code left by the one before would let the next check
    // pass by itself.
    SetLastError(0);
    EXPECT_EQ(console->GetVariableString(index), nullptr) << index;
    EXPECT_EQ(GetLastError(), CONSOLE_E_BADARG) << index;
    SetLastError(0);
    EXPECT_EQ(console->GetVariableFloat(index), 0.0f) << index;
    EXPECT_EQ(GetLastError(), CONSOLE_E_BADARG) << index;
    SetLastError(0);
    EXPECT_EQ(console->GetVariableFlags(index), 0u) << index;
    EXPECT_EQ(GetLastError(), CONSOLE_E_BADARG) << index;
  }
  SetLastError(0);
  // The check on the kind works the other way too: a variable's index is refused by a command
  // getter.
  EXPECT_EQ(console->GetCommandFlags(console->FindVariable("UseDefKeyNames")), 0u);
  EXPECT_EQ(GetLastError(), CONSOLE_E_BADARG);
  // A true 0 is told apart by 0x00048000.
  int zero = 0;
  ASSERT_EQ(console->RegisterVariable("Zero", "0", 0, nullptr, nullptr, &zero), 0u);
  // An old failure is put in place first, so the check proves that a successful getter overwrites
  // it with XXX_OK.
  SetLastError(CONSOLE_E_BADARG);
  EXPECT_EQ(console->GetVariableFloat(zero), 0.0f);
  EXPECT_EQ(GetLastError(), XXX_OK);
  SetLastError(0);
  EXPECT_EQ(console->FindVariable("NoSuch"), 0);
  EXPECT_EQ(GetLastError(), CONSOLE_E_NOTFOUND);
}

TEST_F(ConsoleTest, ChangeCallbackCanRefuseAndSeesTheNewText) {
  int index = 0;
  // The callback does not stand in the way of the registration itself: the variable starts with
  // its "3".
  ASSERT_EQ(console->RegisterVariable("Locked", "3", 0, &RefuseAll, nullptr, &index), 0u);
  // A refused change still returns 0. Callers can tell it only from the unchanged text and the
  // unchanged count.
  EXPECT_EQ(console->SetVariable(index, "%d", 9), 0u);
  EXPECT_STREQ(console->GetVariableString(index), "3");
  EXPECT_EQ(console->GetVariableChangeCount(index), 0u);
  // The silent setter does not let the callback refuse, so the same value now goes in.
  EXPECT_EQ(console->SetVariableSilent(index, "9"), XXX_OK);
  EXPECT_STREQ(console->GetVariableString(index), "9");

  int watched = 0;
  ASSERT_EQ(console->RegisterVariable("Watched", "a", 0, &AcceptAndRemember, nullptr, &watched), 0u);
  Type("Watched \"two words\"");
  EXPECT_EQ(g_strLastCallbackText, "two words");
  EXPECT_STREQ(console->GetVariableString(watched), "two words");
  EXPECT_EQ(console->GetVariableFlags(watched) & CONSOLE_FLAG_CHANGED, CONSOLE_FLAG_CHANGED);
  EXPECT_EQ(console->GetVariableChangeCount(watched), 1u);
}

TEST_F(ConsoleTest, GrowingTextRebuildsTheRecordAndKeepsIndexAndName) {
  int index = 0;
  ASSERT_EQ(console->RegisterVariable("Grow", "abc", 0, nullptr, nullptr, &index), 0u);
  // Far longer than the three letters the variable was registered with, so the new text cannot fit
  // in the space of the old.
  const std::string longText(40, 'x');
  EXPECT_EQ(console->SetVariableText(index, longText.c_str()), 0u);
  EXPECT_EQ(console->FindVariable("grow"), index);
  EXPECT_STREQ(console->GetVariableString(index), longText.c_str());
  EXPECT_STREQ(console->GetVariableDefault(index), "abc");
  EXPECT_EQ(console->SetVariableText(index, "7.5"), 0u);
  // The number follows the text at each change, so a shorter text after a long one must give 7.5.
  EXPECT_FLOAT_EQ(console->GetVariableFloat(index), 7.5f);
  EXPECT_EQ(console->ResetVariable(index), 0u);
  EXPECT_STREQ(console->GetVariableString(index), "abc");
}

TEST_F(ConsoleTest, ReadOnlyTesterHiddenAndNoResetRules) {
  int ro = 0, tester = 0, hidden = 0, keep = 0;
  ASSERT_EQ(console->RegisterVariable("ro", "1", CONSOLE_FLAG_READONLY, nullptr, nullptr, &ro), 0u);
  ASSERT_EQ(console->RegisterVariable("tst", "1", CONSOLE_FLAG_TESTER, nullptr, nullptr, &tester), 0u);
  ASSERT_EQ(console->RegisterVariable("hid", "1", CONSOLE_FLAG_HIDDEN, nullptr, nullptr, &hidden), 0u);
  ASSERT_EQ(console->RegisterVariable("keep", "1", CONSOLE_FLAG_NORESET, nullptr, nullptr, &keep), 0u);

  EXPECT_EQ(TypeOne("set ro 2"), "");  // refused quietly
  EXPECT_STREQ(console->GetVariableString(ro), "1");
  // Unlike "set", which is refused without a word, giving the name itself with a value answers as
  // if the variable were unknown.
  Type("ro 2");
  EXPECT_EQ(lastResult, CONSOLE_E_NOTFOUND);

  // The value is stored but stays out of sight while tester mode is off; both getters then answer
  // with the default.
  console->SetVariableSilent(tester, "5");
  EXPECT_STREQ(console->GetVariableString(tester), "1");  // gated: reads as its default
  EXPECT_FLOAT_EQ(console->GetVariableFloat(tester), 1.0f);
  Type("tst 9");
  EXPECT_EQ(lastResult, CONSOLE_E_NOTFOUND);

  // Asking for a hidden variable gives the message for an unknown name, yet the next line shows
  // that a typed value is still accepted.
  EXPECT_EQ(TypeOne("hid"), "Unknown command \"hid\" - type cmdlist for the list of available commands");
  Type("hid 4");
  EXPECT_STREQ(console->GetVariableString(hidden), "4");

  console->SetVariableSilent(keep, "8");
  // Reset reports success here although the flag makes it leave the value alone.
  EXPECT_EQ(console->ResetVariable(keep), 0u);
  EXPECT_STREQ(console->GetVariableString(keep), "8");
  // The program's own text is not checked.
  EXPECT_EQ(console->Execute("set ro 3"), XXX_OK);
  EXPECT_STREQ(console->GetVariableString(ro), "3");
}

TEST_F(ConsoleTest, VarListShowsFlagsAndMatchesWildcards) {
  console->RegisterVariable("g_Name", "n", CONSOLE_FLAG_SYSTEM | CONSOLE_FLAG_NORESET, nullptr, nullptr, nullptr);
  console->RegisterVariable("G_game", "g", CONSOLE_FLAG_READONLY | CONSOLE_FLAG_NOARCHIVE, nullptr, nullptr, nullptr);
  console->RegisterVariable("g_other", "o", 0, nullptr, nullptr, nullptr);
  console->RegisterVariable("g_hidden", "h", CONSOLE_FLAG_HIDDEN, nullptr, nullptr, nullptr);
  const std::vector<std::string> all = Type("varlist g_");
  // One line for the flags, three variables and the total. The hidden variable is neither shown
  // nor counted.
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0], "  flags: s=system ; t=tester ; d=developer ; r=readonly ; nr=noreset ; na=noarchive");
  EXPECT_EQ(all[1], "  s       nr    \"g_Name\" \"n\"");
  EXPECT_EQ(all[2], "        r    na \"G_game\" \"g\"");
  EXPECT_EQ(all[4], "  3 variables");
  // The question mark stands for one letter and case is ignored, so g_Name and G_game match and
  // g_other does not: two variables plus two other lines.
  const std::vector<std::string> some = Type("varlist g_?ame");
  ASSERT_EQ(some.size(), 4u);
  EXPECT_EQ(some[3], "  2 variables");
  // With -log nothing is printed to the console.
  EXPECT_TRUE(Type("varlist g_ -log").empty());
}

TEST_F(ConsoleTest, CommandsRunWithTheirArgumentsAndCanBeRemoved) {
  int index = 0;
  ASSERT_EQ(console->RegisterCommand("Count", &CountingHandler, nullptr, 0, &index), 0u);
  g_nCalls = 0;
  // Two statements on one typed line, in different case, both reach the same handler.
  Type("count a b; COUNT");
  EXPECT_EQ(g_nCalls, 2);
  EXPECT_EQ(lastResult, XXX_OK);
  EXPECT_EQ(TypeOne("cmdlist cou"), " Count1 command");
  // The call answers with the flags now in force. From here on typed input can neither run the
  // command nor see it in the list.
  EXPECT_EQ(console->AddCommandFlags(index, CONSOLE_FLAG_INTERNAL), CONSOLE_FLAG_INTERNAL);
  Type("count");
  EXPECT_EQ(lastResult, CONSOLE_E_NOTFOUND);
  EXPECT_EQ(TypeOne("cmdlist cou"), "0 commands");
  EXPECT_EQ(console->RemoveCommand("count"), 0u);
  EXPECT_EQ(console->FindCommand("count"), 0);
  // The index became invalid with the removal by name, so using it again is a bad argument.
  EXPECT_EQ(console->UnregisterCommand(index), CONSOLE_E_BADARG);
}

TEST_F(ConsoleTest, ConVarRefBindsOnceByName) {
  // Binding before the variable exists finds nothing and gives 0.
  ConVarRef early;
  EXPECT_EQ(early.Bind("Later"), 0);
  int index = 0;
  console->RegisterVariable("Later", "2.5", 0, nullptr, nullptr, &index);
  ConVarRef ref;
  EXPECT_EQ(ref.Bind("later"), index);
  // The reference keeps the name as it was given to Bind, not the registered spelling "Later".
  EXPECT_STREQ(ref.GetName(), "later");
  EXPECT_FLOAT_EQ(console->GetVariableFloat(ref.GetIndex()), 2.5f);
}
