/*
 * Runs console scripts as text, as typed lines and as files in a scratch folder, and checks the
 * variables, result codes and printed lines they leave behind. Text goes through ExecuteScript
 * directly or through the Exec command, which looks a name up in the script folder; SaveConfig
 * goes the other way and writes the console's state as a script that Exec can read back. The
 * fixture's console keeps its variables and modes within a test, so later steps and table rows
 * build on earlier ones.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/errors/ResultCodes.h"
#include "files/tests/ConsoleTestSupport.h"

namespace {

void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

// Keeps carriage returns in the result, so the saved files can be compared with exact "\r\n" line
// ends.
std::string ReadText(const std::string& path) {
  const std::vector<unsigned char> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

class ConsoleScriptTest : public ConsoleTest {
 protected:
  std::string Value(const char* name) {
    const char* text = console->GetVariableString(console->FindVariable(name));
    return text != nullptr ? text : "<none>";
  }
  // The null second argument keeps the length limits in force, whereas an empty string there lifts
  // them. The last argument is false so that the text is not echoed into the output.
  DWORD Run(const std::string& text) { return console->ExecuteScript(text.c_str(), nullptr, 0, true, false); }
};

TEST_F(ConsoleScriptTest, StatementsWordsQuotesAndComments) {
  struct Case {
    const char* text;
    const char* a;
    const char* b;
  } cases[] = {
      {"set a 1; set b 2", "1", "2"},
      {"set a \"1; set b 2\"", "1; set b 2", "<none>"},
      {"set a \"x\"y\" z", "x\"y", "<none>"},
      {"set a 1 // set b 2\nset b 3", "1", "3"},
      {"set a 1 // comment \\\nset b 2", "1", "<none>"},
      {"set a /* set b 2; */ 4", "4", "<none>"},
      {"set a \"// not a comment\"", "// not a comment", "<none>"},
      {"set a \" lead\ttab\"", " lead\ttab", "<none>"},
      {"\n;;  set a 5 ;\r\n set b 6\r\n", "5", "6"},
      {"set a \\\"quote\\\" ; and\\\\ \\nline\"", "quote\" ; and\\ \nline", "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    console->Execute("unaliasall");
    ASSERT_EQ(Run(c.text), XXX_OK);
    EXPECT_EQ(Value("a"), c.a);
    EXPECT_EQ(Value("b"), c.b);
    console->RegisterVariable("a", "", 0, nullptr, nullptr, nullptr);
    if (console->FindVariable("b") != 0) console->SetVariableText(console->FindVariable("b"), "<none>");
  }
}

TEST_F(ConsoleScriptTest, OverLongStatementsLinesAndOpenQuotesStopTheText) {
  // 600 bytes of words: the statements before it ran, the rest did not.
  EXPECT_EQ(Run("set a 1\nset x " + std::string(600, 'v') + "\nset b 2"), CONSOLE_E_BADARG);
  EXPECT_EQ(Value("a"), "1");
  EXPECT_EQ(Value("x"), "<none>");
  EXPECT_EQ(Value("b"), "<none>");
  EXPECT_FALSE(output.lines.empty());  // the reason is printed

  // The statement and the comment mark take 10 bytes and the filling 501, which makes 511, the
  // longest line accepted.
  std::string line = "set c 1 //";
  line += std::string(511 - line.size(), 'c');
  ASSERT_EQ(line.size(), 511u);
  EXPECT_EQ(Run(line + "\n"), XXX_OK);
  EXPECT_EQ(Value("c"), "1");
  // 10 + 502 = 512 bytes is one too many, even though the excess is only comment. The line is
  // measured before its statement runs, so d is never set.
  EXPECT_EQ(Run("set d 1 //" + std::string(502, 'd')), CONSOLE_E_BADARG);
  EXPECT_EQ(Value("d"), "<none>");
  // Typed lines echo ">" and the line; bindings measure nothing.
  output.lines.clear();
  EXPECT_EQ(console->ExecuteScript("set e 1", nullptr, 0, true, true), XXX_OK);
  ASSERT_FALSE(output.lines.empty());
  EXPECT_EQ(output.lines[0], ">set e 1");
  // This line has 610 bytes and still runs, because the second argument is an empty string and not
  // null.
  EXPECT_EQ(console->ExecuteScript(("set f 1 //" + std::string(600, 'f')).c_str(), "", 0, true, false), XXX_OK);

  // The open quote is found only when its own statement is reached, so g has already been set.
  EXPECT_EQ(Run("set g 1; set h \"open"), CONSOLE_E_BADARG);
  EXPECT_EQ(Value("g"), "1");
  EXPECT_EQ(Value("h"), "<none>");
  // A null text is a bad argument, while an empty text is simply nothing to do and gives 0.
  EXPECT_EQ(console->ExecuteScript(nullptr, nullptr, 0, true, false), CONSOLE_E_BADARG);
  EXPECT_EQ(console->ExecuteScript("", nullptr, 0, true, false), 0u);
}

TEST_F(ConsoleScriptTest, ExecRunsScriptsOfTheScriptFolderOnly) {
  WriteText(folder / "Startup.con", "set started 1\r\nset tst 2\r\n");
  int tester = 0;
  console->RegisterVariable("tst", "0", CONSOLE_FLAG_TESTER, nullptr, nullptr, &tester);
  // The name is given without its ending; Exec finds Startup.con in the script folder.
  EXPECT_EQ(TypeOne("Exec Startup"), "");
  EXPECT_EQ(Value("started"), "1");
  EXPECT_EQ(console->GetVariableDefault(tester), std::string("0"));
  EXPECT_EQ(console->GetVariableString(tester), std::string("0"));  // set by the script, read as default while gated
  // The count shows that the script's value was taken, although the getter still answers with the
  // default.
  EXPECT_EQ(console->GetVariableChangeCount(tester), 1u);

  EXPECT_EQ(TypeOne("Exec"), "Usage: Exec <path>");
  EXPECT_EQ(TypeOne("Exec Missing"), "Exec: Cannot open file!");
  EXPECT_EQ(lastResult, CONSOLE_E_OPEN);

  ScratchFolder elsewhere;
  WriteText(elsewhere / "evil.con", "set evil 1\r\n");
  // The file exists and its full path is given, so the refusal comes from its place outside the
  // script folder.
  const std::string outside = "Exec \"" + (elsewhere / "evil.con") + "\"";
  EXPECT_EQ(TypeOne(outside.c_str()), "Exec: Cannot open file!");
  // The folder has to exist for the next path to pass through it: into sub, back out, and then one
  // level above the script folder.
  std::filesystem::create_directory(folder / "sub");
  EXPECT_EQ(TypeOne("Exec ./sub/../../x"), "Exec: Cannot open file!");
  EXPECT_EQ(Value("evil"), "<none>");
  // Once its folder is the data folder, the very line that was refused before runs.
  console->SetDataFolder(elsewhere.Path().c_str());
  Type(outside.c_str());
  EXPECT_EQ(Value("evil"), "1");

  WriteText(folder / "Empty.con", "");
  EXPECT_EQ(TypeOne("Exec Empty"), "");
  EXPECT_EQ(lastResult, XXX_OK);
  // The depth is back at 0 after runs that succeeded and runs that failed alike.
  EXPECT_EQ(console->GetScriptDepth(), 0);
}

// The two modes' switches: typed input neither sees nor sets them, a script
// file does; tester entries then answer typed input, developer entries only
// with the developer switch, which opens the tester entries too.
TEST_F(ConsoleScriptTest, AScriptFileSwitchesTesterAndDeveloperModeOn) {
  console->RegisterCommand("zz_Tester", [](int, const char**, void*) -> DWORD { return 0; }, nullptr,
                           CONSOLE_FLAG_TESTER, nullptr);
  console->RegisterCommand("zz_Developer", [](int, const char**, void*) -> DWORD { return 0; }, nullptr,
                           CONSOLE_FLAG_DEVELOPER, nullptr);
  EXPECT_FALSE(console->IsTesterMode());
  // The attempt is refused without a message, so only the unchanged mode shows it.
  EXPECT_EQ(TypeOne("set con_TesterMode 1"), "");
  EXPECT_EQ(TypeOne("set con_DeveloperMode 1"), "");
  EXPECT_FALSE(console->IsTesterMode());
  EXPECT_FALSE(console->IsDeveloperMode());
  Type("zz_Tester");
  EXPECT_EQ(lastResult, CONSOLE_E_NOTFOUND);
  struct SCase {
    const char* script;
    bool tester;
    bool developer;
  };
  // The rows build on each other. The second turns the tester switch off, yet tester mode stays on
  // because developer mode includes it. The third only turns the developer switch off, and both
  // modes end since the tester switch is still 0.
  const SCase cases[] = {{"set con_TesterMode 1\r\n", true, false},
                         {"set con_TesterMode 0\r\nset con_DeveloperMode 1\r\n", true, true},
                         {"set con_DeveloperMode 0\r\n", false, false}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.script);
    WriteText(folder / "Modes.con", c.script);
    Type("Exec Modes");
    EXPECT_EQ(console->IsTesterMode(), c.tester);
    EXPECT_EQ(console->IsDeveloperMode(), c.developer);
    Type("zz_Tester");
    // A gated command answers as if it did not exist, so "not found" must appear exactly when the
    // mode is off.
    EXPECT_EQ(lastResult == CONSOLE_E_NOTFOUND, !c.tester);
    Type("zz_Developer");
    EXPECT_EQ(lastResult == CONSOLE_E_NOTFOUND, !c.developer);
  }
  // A saved configuration never keeps a mode.
  WriteText(folder / "Modes.con", "set con_DeveloperMode 1\r\n");
  // The developer switch is on at the time of saving, so its value differs from the usual one and
  // is still left out of the file.
  Type("Exec Modes");
  Type("SaveConfig Saved");
  EXPECT_EQ(ReadText(folder / "Saved.con").find("con_"), std::string::npos);
}

TEST_F(ConsoleScriptTest, ScriptsThatRunThemselvesStopAtTheNestingLimit) {
  WriteText(folder / "Loop.con", "set n 1\nExec Loop\n");
  Type("Exec Loop");
  EXPECT_EQ(lastResult, CONSOLE_E_BADARG);
  // The first pass set n before the script called itself. The refusal at the limit comes back up
  // as the result of the typed line, and each level gives its depth back.
  EXPECT_EQ(Value("n"), "1");
  EXPECT_EQ(console->GetScriptDepth(), 0);
}

TEST_F(ConsoleScriptTest, SaveConfigWritesValuesAndUserBindingsThatReadBack) {
  CBindGroup* common = console->CreateBindGroup("common", nullptr);
  console->SetBindGroupActive(common, true, false);
  console->RegisterCommand("Exit", [](int, const char**, void*) -> DWORD { return 0; }, nullptr, 0, nullptr);
  // Bindings made between these two calls count as defaults, and SaveConfig leaves them out.
  console->BeginDefaultBinds();
  console->BindText(57, BIND_KEYCODE, common, "Exit");
  console->EndDefaultBinds();
  Type("Bind +Esc common Exit");
  console->BindText(329, BIND_KEYCODE, common, "say \" hi");
  // Written without escapes, these texts would change the script: the first would close its quotes
  // and run quit, the second would split its line. The third shows that percent signs are not
  // taken as formats.
  const char* tricky[] = {"x\" ; quit ; \"", "two\nlines\r\n", "100%s %d", "\"", "ends with quote\"", "back\\slash\\"};
  for (int i = 0; i < 6; ++i) {
    const std::string name = "v" + std::to_string(i);
    int index = 0;
    console->RegisterVariable(name.c_str(), "", 0, nullptr, nullptr, &index);
    console->SetVariableText(index, tricky[i]);
  }
  // None of these three belongs in an ordinary save; sys is written only with the -s switch.
  console->RegisterVariable("sys", "s", CONSOLE_FLAG_SYSTEM, nullptr, nullptr, nullptr);
  console->RegisterVariable("hid", "h", CONSOLE_FLAG_HIDDEN, nullptr, nullptr, nullptr);
  console->RegisterVariable("na", "n", CONSOLE_FLAG_NOARCHIVE, nullptr, nullptr, nullptr);
  console->SetAliasText("hello", "v0 \"q\" ", false);

  WriteText(folder / "Config.con", "old");
  EXPECT_EQ(TypeOne("SaveConfig Config"), "");
  EXPECT_EQ(lastResult, XXX_OK);
  // The earlier Config.con is replaced, and no temporary file stays beside it.
  EXPECT_FALSE(std::filesystem::exists(folder / "Config.con.tmp"));
  const std::string saved = ReadText(folder / "Config.con");
  // A find that starts at 0 and searches backwards can match only at the very beginning, so this
  // fixes the header and the first binding byte for byte.
  EXPECT_EQ(saved.rfind("//\r\n// Generated config script\r\n//\r\n\r\n// key binds:\r\nbind +Esc \"common\" \"Exit\"\r\n", 0),
            0u);
  EXPECT_EQ(saved.find("Space"), std::string::npos);  // default bindings are not saved
  EXPECT_EQ(saved.find("set sys"), std::string::npos);
  EXPECT_EQ(saved.find("set hid"), std::string::npos);
  EXPECT_EQ(saved.find("set na "), std::string::npos);
  // The file clears the aliases before it defines its own, so reading it replaces the present set
  // and does not add to it.
  EXPECT_NE(saved.find("\r\n// aliases:\r\nunaliasall\r\n"), std::string::npos);

  // Change everything, then read the saved file back.
  for (int i = 0; i < 6; ++i) console->SetVariableText(console->FindVariable(("v" + std::to_string(i)).c_str()), "z");
  Type("UnbindAll; UnaliasAll");
  output.lines.clear();
  EXPECT_EQ(console->ExecuteAsUser("Exec Config"), XXX_OK);
  EXPECT_TRUE(output.lines.empty());  // "quit" never ran as a statement
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Value(("v" + std::to_string(i)).c_str()), tricky[i]) << i;
  EXPECT_STREQ(console->FindBindingText(1, BIND_KEYCODE, common), "Exit");
  EXPECT_STREQ(console->FindBindingText(329, BIND_KEYCODE, common), "say \" hi");
  EXPECT_STREQ(console->GetAlias("hello"), "v0 \"q\" ");

  EXPECT_EQ(TypeOne("SaveConfig -s System"), "");
  const std::string system = ReadText(folder / "System.con");
  // The whole file is compared: a system save has no sections for bindings or aliases and no
  // ordinary variables.
  EXPECT_EQ(system, "//\r\n// Generated config script\r\n//\r\n\r\n// variables:\r\nset sys \"s\"\r\n");
  EXPECT_EQ(TypeOne("SaveConfig"), "Usage: SaveConfig [{-s|/s}] <path>");
}

TEST_F(ConsoleScriptTest, SaveConfigCreatesMissingFoldersAndReportsFailures) {
  EXPECT_EQ(TypeOne("SaveConfig ./Profiles/One/Config"), "");
  EXPECT_EQ(lastResult, XXX_OK);
  EXPECT_TRUE(std::filesystem::exists(folder / "Profiles/One/Config.con"));
  // A plain file now has the name that the next path needs as a folder, so the folder cannot be
  // created.
  WriteText(folder / "file", "x");
  Type("SaveConfig ./file/Config");
  EXPECT_EQ(lastResult, CONSOLE_E_CREATEPATH);
  char path[CONSOLE_PATH_SIZE];
  console->ResolveScriptPath(path, sizeof(path), "Startup");
  // A bare name gets the script folder, a backslash and the ending .con; an absolute path with an
  // ending of its own is left as it is.
  EXPECT_EQ(std::string(path), folder.Path() + "\\Startup.con");
  console->ResolveScriptPath(path, sizeof(path), "/abs/x.txt");
  EXPECT_STREQ(path, "/abs/x.txt");
}
