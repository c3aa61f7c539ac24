#include "files/IConsole.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "files/tests/ConsoleTestSupport.h"
#include "gui/GuiKeyEvents.h"

// Callers hold the console through the interfaces and never destroy it
// through them: Shutdown does.
static_assert(std::is_base_of_v<IConsole, IGameConsole>);
static_assert(std::is_base_of_v<IGameConsole, CConsole>);
static_assert(std::is_abstract_v<IConsole> && std::is_abstract_v<IGameConsole>);
static_assert(!std::is_destructible_v<IConsole> && !std::is_destructible_v<IGameConsole>);

namespace {

constexpr DWORD kKeyQ = 16;

std::vector<std::string> g_Calls;
DWORD RecordCall(int argc, const char** argv, void* userData) {
  std::string call = static_cast<const char*>(userData);
  for (int i = 1; i < argc; ++i) call += std::string(" ") + argv[i];
  g_Calls.push_back(call);
  return 0;
}
// Records its call and fails, so that the GUI offers the key to the next
// connected handler.
DWORD RecordAndFail(int argc, const char** argv, void* userData) {
  RecordCall(argc, argv, userData);
  return CONSOLE_E_BADARG;
}

SGuiKeyEvent KeyDown(DWORD key) {
  SGuiKeyEvent event;
  event.wKey = static_cast<WORD>(key);
  return event;
}

// A key hook that counts its calls and takes nothing.
struct SCountingHook {
  int nCalls = 0;
  INT OnKey(SGuiKeyEvent, INT) {
    ++nCalls;
    return 0;
  }
};

void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

}  // namespace

class ConsoleInterfaceTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    game = GetGameConsole();
    iface = game;
    g_Calls.clear();
  }
  std::string Value(const char* name) {
    const char* text = iface->GetVariableString(iface->FindVariable(name));
    return text != nullptr ? text : "<none>";
  }
  // A bind group that is active, with a key bound to the text.
  void BindQ(const char* text) {
    CBindGroup* group = iface->CreateBindGroup("common", nullptr);
    ASSERT_NE(group, nullptr);
    iface->SetBindGroupActive(group, true, false);
    ASSERT_EQ(iface->Bind(kKeyQ, BIND_KEYCODE | BIND_PRESS, group, "%s", text), 0u);
  }

  IGameConsole* game = nullptr;
  IConsole* iface = nullptr;
};

TEST_F(ConsoleInterfaceTest, TheGlobalInterfaceIsTheConsoleUntilShutdown) {
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game, static_cast<IGameConsole*>(console));
  game->Shutdown();
  EXPECT_EQ(GetGameConsole(), nullptr);
  EXPECT_EQ(g_pConsole, nullptr);
  // A new console can be made once the old one is gone.
  ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
  EXPECT_NE(GetGameConsole(), nullptr);
}

TEST_F(ConsoleInterfaceTest, VariablesRegisteredSetAndResetThroughTheInterface) {
  int index = 0;
  ASSERT_EQ(iface->RegisterVariable("g_Speed", "2.5", 0, nullptr, nullptr, &index), 0u);
  ASSERT_NE(index, 0);
  EXPECT_EQ(iface->FindVariable("G_SPEED"), index);
  EXPECT_EQ(iface->SetVariable(index, "%d%s", 7, "5"), 0u);
  EXPECT_STREQ(iface->GetVariableString(index), "75");
  EXPECT_EQ(iface->GetVariableFloat(index), 75.0f);
  EXPECT_STREQ(iface->GetVariableDefault(index), "2.5");
  EXPECT_EQ(iface->GetVariableDefaultFloat(index), 2.5f);
  EXPECT_EQ(iface->GetVariableChangeCount(index), 1u);
  EXPECT_STREQ(iface->GetRegisteredDefault("g_speed"), "2.5");
  // Typed input sees the same variable.
  EXPECT_EQ(TypeOne("g_Speed"), "\"g_Speed\" is:\"75\" default:\"2.5\"");
  EXPECT_EQ(iface->ResetVariable(index), 0u);
  EXPECT_STREQ(iface->GetVariableString(index), "2.5");

  // A read-only variable refuses typed input but not the program's own text.
  EXPECT_EQ(iface->AddVariableFlags(index, CONSOLE_FLAG_READONLY), CONSOLE_FLAG_READONLY | 0x01u);
  iface->ExecuteAsUser("g_Speed 9");
  EXPECT_STREQ(iface->GetVariableString(index), "2.5");
  EXPECT_EQ(iface->Execute("Set g_Speed 9"), XXX_OK);
  EXPECT_STREQ(iface->GetVariableString(index), "9");

  // Bad indices answer 0 or null with the reason in the last error.
  SetLastError(0);
  EXPECT_EQ(iface->GetVariableString(0), nullptr);
  EXPECT_EQ(GetLastError(), CONSOLE_E_BADARG);
  EXPECT_EQ(iface->FindVariable("g_Missing"), 0);
  EXPECT_EQ(GetLastError(), CONSOLE_E_NOTFOUND);
}

TEST_F(ConsoleInterfaceTest, CommandsRunCheckedOrUncheckedByTheirFlags) {
  int index = 0;
  ASSERT_EQ(iface->RegisterCommand("Fire", &RecordCall, const_cast<char*>("Fire"), 0, &index), 0u);
  EXPECT_EQ(iface->FindCommand("fire"), index);
  struct Case {
    DWORD flags;
    bool asUser;
    bool runs;
  } cases[] = {
      {0, true, true},
      {0, false, true},
      {CONSOLE_FLAG_INTERNAL, true, false},
      {CONSOLE_FLAG_INTERNAL, false, true},
      {CONSOLE_FLAG_DEVELOPER, true, false},
      {CONSOLE_FLAG_DEVELOPER, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << (c.asUser ? " as user" : " as program"));
    g_Calls.clear();
    iface->SetCommandFlags(index, c.flags);
    if (c.asUser) {
      iface->ExecuteAsUser("Fire %d %s", 1, "now");
    } else {
      iface->Execute("Fire %d %s", 1, "now");
    }
    EXPECT_EQ(g_Calls, c.runs ? std::vector<std::string>{"Fire 1 now"} : std::vector<std::string>{});
  }
  void* userData = nullptr;
  EXPECT_EQ(iface->GetCommandHandler(index, &userData), &RecordCall);
  EXPECT_STREQ(static_cast<const char*>(userData), "Fire");
  EXPECT_EQ(iface->RemoveCommand("Fire"), 0u);
  EXPECT_EQ(iface->FindCommand("Fire"), 0);
}

TEST_F(ConsoleInterfaceTest, AliasesAndBindingsThroughTheInterface) {
  ASSERT_TRUE(XxxSucceeded(iface->SetAlias("Boost", "set g_%s %d", "Power", 3)));
  EXPECT_STREQ(iface->GetAlias("boost"), "set g_Power 3");
  iface->ExecuteAsUser("Boost");
  EXPECT_EQ(Value("g_Power"), "3");
  SetLastError(0);
  EXPECT_EQ(iface->GetAlias("Nothing"), nullptr);
  EXPECT_EQ(GetLastError(), CONSOLE_E_NOTFOUND);

  BindQ("Boost");
  CBindGroup* group = iface->FindBindGroup("COMMON");
  ASSERT_NE(group, nullptr);
  EXPECT_STREQ(iface->GetBindGroupName(group), "common");
  EXPECT_STREQ(iface->FindBindingText(kKeyQ, BIND_KEYCODE | BIND_PRESS, group), "Boost");
  DWORD flags = 0;
  DWORD keys[2] = {0, 0};
  ASSERT_TRUE(iface->ParseKeyName("+Q", &flags, keys));
  EXPECT_EQ(keys[0], kKeyQ);
  EXPECT_STREQ(iface->FindBindingText(keys[0], flags, group), "Boost");
  // Unbinding through typed text removes what the interface bound.
  iface->ExecuteAsUser("Unbind Q common");
  EXPECT_EQ(iface->FindBindingText(kKeyQ, BIND_KEYCODE | BIND_PRESS, group), nullptr);
}

TEST_F(ConsoleInterfaceTest, TheScriptFolderDecidesWhereExecLooks) {
  ScratchFolder first;
  ScratchFolder second;
  WriteText(first / "Startup.con", "set g_From first\n");
  WriteText(second / "Startup.con", "set g_From second\n");
  struct Case {
    const ScratchFolder* folder;
    const char* expected;
  } cases[] = {{&first, "first"}, {&second, "second"}, {&first, "first"}};
  for (const Case& c : cases) {
    game->SetScriptFolder(c.folder->Path().c_str());
    EXPECT_EQ(iface->ExecuteAsUser("Exec Startup"), XXX_OK);
    EXPECT_EQ(Value("g_From"), c.expected);
  }
  // The fixture's own folder holds no such script.
  game->SetScriptFolder(folder.Path().c_str());
  EXPECT_EQ(iface->ExecuteAsUser("Exec Startup"), CONSOLE_E_OPEN);
  EXPECT_EQ(Value("g_From"), "first");
}

TEST_F(ConsoleInterfaceTest, GameGuiConnectsKeyEventsToTheBindings) {
  iface->RegisterCommand("Fire", &RecordCall, const_cast<char*>("Fire"), 0, nullptr);
  BindQ("Fire");
  // Before the GUI is tied in, key events do not reach the bindings.
  EXPECT_FALSE(GuiDispatchKeyEvent(KeyDown(kKeyQ), 1));
  EXPECT_TRUE(g_Calls.empty());

  EXPECT_EQ(game->InitGameGui(), 0u);
  EXPECT_EQ(game->InitGameGui(), 0u);
  EXPECT_TRUE(GuiDispatchKeyEvent(KeyDown(kKeyQ), 1));
  EXPECT_EQ(g_Calls, std::vector<std::string>{"Fire"});
  EXPECT_FALSE(console->IsBindingRunning());

  game->ReleaseGameGui(false);
  EXPECT_FALSE(GuiDispatchKeyEvent(KeyDown(kKeyQ), 1));
  EXPECT_EQ(g_Calls.size(), 1u);
  game->ReleaseGameGui(false);

  // The GUI can come back.
  EXPECT_EQ(game->InitGameGui(), 0u);
  EXPECT_TRUE(GuiDispatchKeyEvent(KeyDown(kKeyQ), 1));
  EXPECT_EQ(g_Calls.size(), 2u);
}

TEST_F(ConsoleInterfaceTest, InitGameGuiTwiceConnectsTheConsoleOnce) {
  // A failing binding lets the GUI offer the key to every later handler: a
  // second connection of the console would run the binding again.
  iface->RegisterCommand("Misfire", &RecordAndFail, const_cast<char*>("Misfire"), 0, nullptr);
  BindQ("Misfire");
  game->InitGameGui();
  game->InitGameGui();
  EXPECT_FALSE(GuiDispatchKeyEvent(KeyDown(kKeyQ), 1));
  EXPECT_EQ(g_Calls, std::vector<std::string>{"Misfire"});
}

TEST_F(ConsoleInterfaceTest, ReleasingOrDestroyingTheConsoleLeavesOtherHooksConnected) {
  SCountingHook counter;
  int& s_nOther = counter.nCalls;
  CGuiKeyHook other(&counter, &SCountingHook::OnKey);
  GuiGetKeyHooks().Add(&other);
  iface->RegisterCommand("Misfire", &RecordAndFail, const_cast<char*>("Misfire"), 0, nullptr);
  BindQ("Misfire");

  game->ReleaseGameGui(false);  // never initialised: nothing happens
  game->InitGameGui();
  GuiDispatchKeyEvent(KeyDown(kKeyQ), 1);
  EXPECT_EQ(g_Calls.size(), 1u);
  EXPECT_EQ(s_nOther, 1);

  game->ReleaseGameGui(false);
  GuiDispatchKeyEvent(KeyDown(kKeyQ), 1);
  EXPECT_EQ(g_Calls.size(), 1u);
  EXPECT_EQ(s_nOther, 2);

  // A console destroyed while connected leaves the hook: no event reaches it.
  game->InitGameGui();
  game->Shutdown();
  EXPECT_FALSE(GuiDispatchKeyEvent(KeyDown(kKeyQ), 1));
  EXPECT_EQ(g_Calls.size(), 1u);
  EXPECT_EQ(s_nOther, 3);
  GuiGetKeyHooks().Remove(&other);
}
