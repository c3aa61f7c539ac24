/*
 * Drives the console's key bindings from both ends: names and command lines go in as text, key
 * events as records, and the tests compare the printed output, the stored bindings and the number
 * of command runs. The fixture gives each test an active group "common" and two commands, one that
 * counts its runs in g_nRuns and one that fails. Tables of typed lines run in order on one
 * console, so a row can depend on the rows before it.
 */
#include "files/KeyBinding.h"

#include <gtest/gtest.h>

#include <string>

#include "core/errors/ResultCodes.h"
#include "files/tests/ConsoleTestSupport.h"
#include "gui/GuiKeyEvents.h"

namespace {

constexpr DWORD kKeyQ = 16;
constexpr DWORD kKeyEsc = 1;

// Outlives each test, so a test that counts runs sets it to 0 first.
int g_nRuns = 0;
DWORD CountRun(int, const char**, void*) {
  ++g_nRuns;
  return 0;
}
DWORD FailRun(int, const char**, void*) { return CONSOLE_E_BADARG; }

// A key record of the key code with its repeat and Shift flags.
SGuiKeyEvent KeyEvent(DWORD key, bool /*down*/, bool repeat = false, bool shift = false) {
  SGuiKeyEvent event;
  event.bShift = shift ? 1 : 0;
  event.bLeftShift = event.bShift;
  event.wKey = static_cast<WORD>(key);
  event.bRepeat = repeat ? 1 : 0;
  return event;
}

}  // namespace

class KeyBindingTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    common = console->CreateBindGroup("common", nullptr);
    console->SetBindGroupActive(common, true, false);
    // The locked group stays active while other groups are pushed and popped, but gives way when
    // the console window is open; PushAndPopSwitchTopLevelGroups checks both.
    console->SetLockedBindGroup(common);
    console->RegisterCommand("Exit", &CountRun, nullptr, 0, nullptr);
    console->RegisterCommand("Fails", &FailRun, nullptr, 0, nullptr);
  }
  CBindGroup* common = nullptr;
};

// The flags add up from 0x01 key code, 0x10 press, 0x20 release, 0x40 repeat, 0x100 shift, 0x200
// ctrl and 0x400 alt: "ctrl+alt*Q" is 0x600 + 0x40 + 0x01 = 0x641. With no sign the mode is press.
// A bare "Shift" or "Ctrl" gives both the left and the right key.
TEST_F(KeyBindingTest, KeyNamesParseToKeysAndFlags) {
  struct Case {
    const char* text;
    bool ok;
    DWORD flags;
    DWORD key0;
    DWORD key1;
  } cases[] = {
      {"Q", true, 0x11, kKeyQ, 0},
      {"+Esc", true, 0x11, kKeyEsc, 0},
      {"escape", true, 0x11, kKeyEsc, 0},
      {"-Q", true, 0x21, kKeyQ, 0},
      {"shift+Q", true, 0x111, kKeyQ, 0},
      {"ctrl+alt*Q", true, 0x641, kKeyQ, 0},
      {"control + shift - Q", true, 0x321, kKeyQ, 0},
      {"Shift", true, 0x11, 42, 54},
      {"Ctrl", true, 0x11, 29, 285},
      {"Page Up", true, 0x11, 329, 0},  // a layout name with a space
      {"*Mouse4", true, 0x41, 516, 0},
      {"*WheelUp", false, 0, 0, 0},
      {"ctrl+ctrl+Q", false, 0, 0, 0},
      {"meta+Q", false, 0, 0, 0},
      {"NoSuchKey", false, 0, 0, 0},
      {"+", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    DWORD flags = 0;
    // Preset to 7, so that a second key of 0 proves the parser wrote it.
    DWORD keys[2] = {7, 7};
    ASSERT_EQ(console->ParseKeyName(c.text, &flags, keys), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(flags, c.flags) << c.text;
    EXPECT_EQ(keys[0], c.key0) << c.text;
    EXPECT_EQ(keys[1], c.key1) << c.text;
  }
}

TEST_F(KeyBindingTest, KeyToNameWritesWhatParsesBack) {
  const DWORD keys[] = {kKeyQ, kKeyEsc, 42, 285, 329, 516, 88};
  const DWORD flagSets[] = {0x11, 0x21, 0x41, 0x111, 0x311, 0x721};
  for (DWORD key : keys) {
    for (DWORD flags : flagSets) {
      char name[256];
      console->KeyToName(key, flags, name);
      DWORD parsed = 0;
      DWORD parsedKeys[2] = {0, 0};
      ASSERT_TRUE(console->ParseKeyName(name, &parsed, parsedKeys)) << name;
      EXPECT_EQ(parsedKeys[0], key) << name;
      // Modifiers of a key that is itself that modifier are not written.
      DWORD expected = flags;
      if (key == 42) expected &= ~BIND_SHIFT;
      if (key == 285) expected &= ~BIND_CTRL;
      EXPECT_EQ(parsed, expected) << name;
    }
  }
  char name[256];
  console->KeyToName(0, 0x111, name);
  EXPECT_STREQ(name, "");
  // The sign before the key doubles as the press mode, and the modifiers come in the order shift,
  // ctrl, alt.
  console->KeyToName(kKeyQ, 0x711, name);
  EXPECT_STREQ(name, "shift+ctrl+alt+Q");
}

// Binding "Shift" reaches both shift keys, while unbinding it here clears the left one and leaves
// the right. "Bind Q *" prints nothing for an unbound key, where "Bind Q" prints an empty entry.
TEST_F(KeyBindingTest, BindCommandLinesAndTheirOutput) {
  struct Case {
    const char* line;
    const char* printed;
  } cases[] = {
      {"Bind +Esc Common Exit", ""},
      {"Bind Esc", "+Esc \"common\" \"Exit\"\r\n"},
      {"Bind Esc common", "+Esc \"common\" \"Exit\"\r\n"},
      {"Bind Esc nosuch", "invalid group: \"nosuch\""},
      {"Bind Q", "Q \"\" \"\""},
      {"Bind", "Usage: Bind [{+|-|*}]<key> [<group> <command>]"},
      {"Bind foo+Q common x", "Usage: Bind [+|-|*]<key> [<group> <command>]"},
      {"Bind shift+Q Hud \"say hi\"", ""},
      {"Bind shift+Q", "shift+Q \"Hud\" \"say hi\"\r\n"},
      {"Bind Q *", ""},
      {"Bind Shift Common X", ""},
      {"Bind LShift", "+LShift \"common\" \"X\"\r\n"},
      {"Unbind Shift Common", ""},
      {"Bind LShift", "LShift \"\" \"\""},
      {"Bind RShift", "+RShift \"common\" \"X\"\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(TypeOne(c.line), c.printed) << c.line;
  // The bind line that named "Hud" created the group, directly under the root.
  EXPECT_EQ(console->FindBindGroup("hud")->GetParent(), console->GetRootBindGroup());
}

TEST_F(KeyBindingTest, ListingsCountBindingsKeysAndCommandBindings) {
  Type("Bind +Esc common Exit; Bind -Q common \"Exit now\"");
  const std::vector<std::string> list = Type("BindList");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], "+Esc \"common\" \"Exit\"\r\n");
  EXPECT_EQ(list[1], "-Q \"common\" \"Exit now\"\r\n");
  EXPECT_EQ(list[2], "2 bindings");
  // "Exit now" counts as well as "Exit", since its text begins with the command.
  EXPECT_EQ(TypeOne("CmdBindList Exit"), "2 bindings");
  EXPECT_EQ(TypeOne("CmdBindList"), "Usage: CmdBindList <command>");
  EXPECT_EQ(TypeOne("CmdBindList nosuch"), "unknown command: nosuch");
  const std::vector<std::string> keys = Type("KeyNameList");
  ASSERT_GT(keys.size(), 100u);
  EXPECT_EQ(keys[0], "  Default\tAlias\tLayout");
  EXPECT_EQ(keys[1], " Escape\tEsc\tEsc");
  Type("UnbindAll");
  EXPECT_EQ(TypeOne("BindList"), "0 bindings");
  EXPECT_EQ(TypeOne("CmdBindList Exit"), "0 bindings");
}

TEST_F(KeyBindingTest, PressModesMoveBetweenTextsOfOneKey) {
  ASSERT_EQ(console->Bind(kKeyQ, BIND_KEYCODE | BIND_PRESS, common, "A"), 0u);
  ASSERT_EQ(console->Bind(kKeyQ, BIND_KEYCODE | BIND_RELEASE, common, "B"), 0u);
  EXPECT_STREQ(console->FindBindingText(kKeyQ, BIND_KEYCODE | BIND_PRESS, common), "A");
  EXPECT_STREQ(console->FindBindingText(kKeyQ, BIND_KEYCODE | BIND_RELEASE, common), "B");
  // "b" equals the stored "B" when case is ignored, so press joins that entry instead of getting
  // one of its own. "A" loses its only mode and its entry goes, which leaves one entry with the
  // first spelling.
  ASSERT_EQ(console->Bind(kKeyQ, BIND_KEYCODE | BIND_PRESS, common, "b"), 0u);
  SKeyBinding* only = common->GetFirstBinding(kKeyQ);
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(only->pNext, nullptr);
  EXPECT_STREQ(only->strText.GetText(), "B");
  EXPECT_EQ(only->dwFlags & BIND_MODES, BIND_PRESS | BIND_RELEASE);
  // Removing one press mode keeps the text for the other.
  EXPECT_EQ(console->RemoveBinding(kKeyQ, BIND_KEYCODE | BIND_PRESS, common), 0u);
  EXPECT_EQ(console->FindBindingText(kKeyQ, BIND_KEYCODE | BIND_PRESS, common), nullptr);
  EXPECT_STREQ(console->FindBindingText(kKeyQ, BIND_KEYCODE | BIND_RELEASE, common), "B");
  EXPECT_EQ(console->RemoveBinding(kKeyQ, BIND_KEYCODE | BIND_PRESS, common), CONSOLE_E_NOTFOUND);
  // Keys given as virtual keys and characters, and refused ones.
  EXPECT_EQ(console->Bind('W', BIND_PRESS, common, "w"), 0u);
  EXPECT_STREQ(console->FindBindingText(17, BIND_KEYCODE, common), "w");
  EXPECT_EQ(console->Bind('e', BIND_CHARACTER, common, "e"), 0u);
  EXPECT_STREQ(console->FindBindingText(18, BIND_KEYCODE, common), "e");
  // Refused in turn are a key code out of range, a virtual key out of range, two kinds of key at
  // once, and a null group. The missing mode is not the reason, since 'e' above was accepted
  // without one.
  EXPECT_EQ(console->Bind(600, BIND_KEYCODE, common, "x"), CONSOLE_E_BADARG);
  EXPECT_EQ(console->Bind(300, 0, common, "x"), CONSOLE_E_BADARG);
  EXPECT_EQ(console->Bind(kKeyQ, BIND_KEYCODE | BIND_CHARACTER, common, "x"), CONSOLE_E_BADARG);
  EXPECT_EQ(console->Bind(kKeyQ, BIND_KEYCODE, nullptr, "x"), CONSOLE_E_BADARG);
}

TEST_F(KeyBindingTest, KeyEventsRunTheActiveBinding) {
  g_nRuns = 0;
  Type("Bind LShift common Exit; Bind *Q common Exit");
  // The event carries the shift flag, but on the shift key itself that flag is left out of the
  // match, so the binding without modifiers runs.
  EXPECT_TRUE(console->DispatchKeyEvent(KeyEvent(42, true, false, true), true));  // shift held on shift itself
  EXPECT_EQ(g_nRuns, 1);
  EXPECT_FALSE(console->DispatchKeyEvent(KeyEvent(kKeyQ, true), true));  // only "*" is bound
  EXPECT_TRUE(console->DispatchKeyEvent(KeyEvent(kKeyQ, true, true), true));
  EXPECT_EQ(g_nRuns, 2);
  console->SetBindGroupActive(common, false, false);
  EXPECT_FALSE(console->DispatchKeyEvent(KeyEvent(42, true), true));
  EXPECT_FALSE(console->IsBindingRunning());

  // The GUI's key hooks offer the event to the console.
  console->SetBindGroupActive(common, true, false);
  CGuiKeyHook hook(console, &CConsole::DispatchKeyEvent);
  // The hook is a local object in a shared list, so it has to be removed before the test ends. The
  // group is still active at the last dispatch, so the false result comes from the removal.
  GuiGetKeyHooks().Add(&hook);
  EXPECT_TRUE(GuiDispatchKeyEvent(KeyEvent(42, true), 1));
  GuiGetKeyHooks().Remove(&hook);
  EXPECT_FALSE(GuiDispatchKeyEvent(KeyEvent(42, true), 1));
  EXPECT_EQ(g_nRuns, 3);
}

TEST_F(KeyBindingTest, AFailingBindingLetsTheChildGroupsTry) {
  CBindGroup* child = console->CreateBindGroup("Child", common);
  console->SetBindGroupActive(child, true, false);
  // The parent's binding is tried first and fails, which passes the key on to the active child.
  // Neither binding names a mode, and both answer to a press.
  console->BindText(kKeyQ, BIND_KEYCODE, common, "Fails");
  console->BindText(kKeyQ, BIND_KEYCODE, child, "Exit");
  g_nRuns = 0;
  EXPECT_TRUE(console->DispatchKeyEvent(KeyEvent(kKeyQ, true), true));
  EXPECT_EQ(g_nRuns, 1);
}

TEST_F(KeyBindingTest, PushAndPopSwitchTopLevelGroups) {
  CBindGroup* hud = console->CreateBindGroup("Hud", nullptr);
  CBindGroup* menu = console->CreateBindGroup("Menu", nullptr);
  CBindGroup* sub = console->CreateBindGroup("Sub", menu);
  console->PushBindGroup(hud);
  EXPECT_TRUE(hud->IsActive());
  // "Sub" lies under "Menu", so the push switches off the top-level "Hud", returns it, and makes
  // "Sub" active through its parent. The pop reverses this and returns the group that is active
  // again.
  EXPECT_EQ(console->PushBindGroup(sub), hud);
  EXPECT_FALSE(hud->IsActive());
  EXPECT_TRUE(console->IsBindGroupActive(sub));
  EXPECT_TRUE(common->IsActive());
  EXPECT_EQ(console->PopBindGroup(sub), hud);
  EXPECT_TRUE(hud->IsActive());
  EXPECT_FALSE(menu->IsActive());
  // With the console window open, "Console" stays on top and "common" is off.
  console->SetWindowOpen(true);
  console->PushBindGroup(menu);
  EXPECT_TRUE(console->GetConsoleBindGroup()->IsActive());
  EXPECT_FALSE(common->IsActive());
  // A group cannot be moved under itself.
  EXPECT_EQ(console->CreateBindGroup("Menu", sub), nullptr);
  EXPECT_EQ(console->CreateBindGroup("bad name", nullptr), nullptr);
}

// The text is stored whole and split at its semicolon when the alias runs. The %s has to come
// through as plain characters, which shows that the text is not used as a format. A name that is
// already a command, such as "set", is refused.
TEST_F(KeyBindingTest, AliasesRunTheirTextAsItStands) {
  struct Case {
    const char* line;
    const char* printed;
  } cases[] = {
      {"alias", "Usage: Alias <name> [<command>]"},
      {"alias go", "Usage: Alias <name> [command]"},
      {"alias go \"set Foo 3; set Bar %s\"", ""},
      {"alias go", "\"go\" is:\"set Foo 3; set Bar %s\""},
      {"go", ""},
      {"foo", "\"Foo\" is:\"3\" default:\"3\""},
      {"bar", "\"Bar\" is:\"%s\" default:\"%s\""},
      {"aliaslist", " go \"set Foo 3; set Bar %s\"1 alias"},
      {"alias set x", "Cannot find message for error code: 0x8004800e"},
      {"unaliasall", ""},
      {"aliaslist", "0 aliases"},
  };
  for (const auto& c : cases) EXPECT_EQ(TypeOne(c.line), c.printed) << c.line;
}

TEST_F(KeyBindingTest, SelfReferringAliasesStopAtTheNestingLimit) {
  Type("alias loop loop");
  Type("loop");
  EXPECT_EQ(lastResult, CONSOLE_E_BADARG);
  Type("alias ping pong; alias pong ping; set after 1");
  // The failed alias does not stop the rest of the line: "after" becomes 2, yet the result of the
  // line is still the error.
  Type("ping; set after 2");
  EXPECT_EQ(lastResult, CONSOLE_E_BADARG);
  EXPECT_STREQ(console->GetVariableString(console->FindVariable("after")), "2");
}
