// The interface's console variables and commands: what is registered with
// which defaults, flags and user data, and what the handlers and change
// callbacks do, with and without a game and an interface.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/dialogs/OptionsDialog.h"
#include "game/interface/GameUiHud.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/controls/GuiButton.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "net/NetSystem.h"

namespace {

using gameui_test::GameUiFixture;

// Adds a record of outgoing net messages to the interface fixture. The sink is a plain function
// pointer, so both Record and the list it fills are static, and SetUp has to empty the list
// because it outlives the single test object.
class UiConsoleTest : public GameUiFixture {
 protected:
  void SetUp() override {
    GameUiFixture::SetUp();
    s_Sent.clear();
    CNetGamePeer::SetMessageSink(&Record);
  }
  void TearDown() override {
    // The recorder is taken out before the base fixture is torn down, so nothing sent during that
    // teardown lands in the list.
    CNetGamePeer::SetMessageSink(nullptr);
    GameUiFixture::TearDown();
  }
  // Copies the bytes out of the sender's buffer, so a test can compare them long after the call
  // has returned. The last argument is not recorded.
  static void Record(BYTE player, const BYTE* record, DWORD size, DWORD) {
    s_Sent.push_back({player, std::vector<BYTE>(record, record + size)});
  }
  struct SSent {
    BYTE player;
    std::vector<BYTE> bytes;
  };
  static inline std::vector<SSent> s_Sent;
};

TEST_F(UiConsoleTest, VariablesAreRegisteredWithTheirDefaultsAndFlags) {
  struct SRow {
    const char* name;
    const char* text;
    DWORD flags;
  };
  const SRow rows[] = {
      {"gfx_Fogshader", "1", 0},          {"ui_LoadGameRequest", "", 0},      {"ui_ClearOnStartSelect", "0", 0},
      {"ui_AllowEmptySelection", "1", 0}, {"ui_SelectBusyWorkers", "0", 0},   {"ui_FastSpecButtons", "1", 0},
      {"ui_NoEndGame", "0", 0},           {"ui_DisableMapScroll", "0", 0},    {"ui_SetMapCameraTime", "500", 0},
      {"ui_SetMapCameraMove", "10.00", 0}, {"ui_CameraPanFactor", "0.04", 0}, {"ui_CameraMoveFactor", "0.82", 0},
      {"ui_CameraScrollFactor", "2.00", 0}, {"ui_MapScrollSpeed", "1.00", 0}, {"ui_DetailedTooltip", "1", 0},
      {"ui_UnitPortraitOn", "1", 0},      {"ui_UnitPortraitPicture", "0", 0}, {"ui_SetMapCameraFX", "1", 0},
      {"ui_RightClickAttackMove", "0", 0}, {"ui_OneClickGarrison", "0", 0},   {"ui_MinimapView", "0", 0},
      {"ui_MinimapView2", "0", 0},        {"ui_AllyColorMode", "0", 0},       {"ui_Formation", "0", 0},
      {"ui_MultipleCommand", "0", 0x100}, {"ui_CameraGoForward", "0", 0x100}, {"ui_CameraGoBack", "0", 0x100},
      {"ui_CameraGoLeft", "0", 0x100},    {"ui_CameraGoRight", "0", 0x100},   {"ui_CameraRotateLeft", "0", 0x100},
      {"ui_CameraRotateRight", "0", 0x100}, {"ui_CameraRotateUp", "0", 0x100}, {"ui_CameraRotateDown", "0", 0x100},
      {"ui_CameraZoomingIn", "0", 0x100}, {"ui_CameraZoomingOut", "0", 0x100}, {"ui_CameraLock", "0", 0},
      {"ui_HideBridges", "0", 0x100},     {"ui_HideHUD", "0", 0},             {"ui_BuildCommand", "0", 0},
      {"ui_FindCommand", "0", 0},         {"ui_CampaignDifficulty", "1", 0},  {"ui_LastCampaign", "0", 0},
      {"ui_DontWaitKeypressAfterLoad", "0", 0},
      {"ui_Resolution", "1280", 0x08},    {"ui_FullScreen", "0", 0x40},       {"g_GameSpeed", "30", 0},
  };
  // Index 0 counts as not found, so 0 also serves as the start of the order check. Each index must
  // exceed the one before it, which means a variable registered at another place fails here even
  // when its default and flags are right.
  int last = 0;
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.name);
    const int index = g_pConsole->FindVariable(row.name);
    ASSERT_GT(index, 0);
    EXPECT_GT(index, last);  // in the order of the table
    last = index;
    // The default is compared as text and not as a number: "10.00" passes for ui_SetMapCameraMove,
    // while "10" would fail.
    EXPECT_STREQ(g_pConsole->GetVariableDefault(index), row.text);
    // The mask keeps bits 1 to 8, which hold the table's 0x08, 0x40 and 0x100. Bit 0 and the bits
    // from 9 upward are ignored, so flags of 0x101 would still match a row with 0x100.
    EXPECT_EQ(g_pConsole->GetVariableFlags(index) & 0x1FE, row.flags);
  }
}

TEST_F(UiConsoleTest, CommandsAreRegisteredWithTheirUserDataAndLocks) {
  struct SRow {
    const char* name;
    int userData;
    bool locked;
  };
  const SRow rows[] = {
      {"gui_Resize", 0, false},          {"gui_Command", 0, false},         {"ui_SkipIngameMovie", 0, false},
      {"ui_ShowIngameMenu", 0, true},    {"ui_ShowOptions", 0, false},      {"ui_ShowQuestWindow", 0, false},
      {"ui_ShowAllyWindow", 0, false},   {"ui_ShowLeaderBoard", 0, false},  {"ui_ShowChatLog", 0, false},
      {"Pause", 0, true},                {"cmd_FindNextIdleWorker", 0, false}, {"cmd_FindAllIdleWorker", 0, false},
      {"cmd_FindSelection", 0, false},   {"cmd_SelectNextType", 0, false},  {"ui_Esc", 0, false},
      {"ui_PutSignal", 0, false},        {"ui_ChatTo", 0, false},           {"ui_ChatToAllies", 253, false},
      {"ui_ChatToEveryone", 255, false}, {"ui_ChatToObservers", 254, false}, {"ui_SkyboxColor", 0, false},
      {"ui_CameraCenter", 0, false},     {"ui_CameraUp", 1, false},         {"ui_CameraDown", 2, false},
      {"ui_CameraLeft", 3, false},       {"ui_CameraRight", 4, false},      {"ui_CameraZoomIn", 5, false},
      {"ui_CameraZoomOut", 6, false},    {"ui_FocusLastMessage", 0, true},  {"ui_ToggleMap", 0, false},
      {"ui_ToggleMapPrev", 0, false},    {"ui_ToggleMapStraight", 0, false}, {"ui_ToggleMapPrevStraight", 0, false},
      {"ui_ToggleSecondMinimap", 0, false}, {"Restart", 4, true},         {"Quit", 0, true},
      {"QuitNow", 12345, false},         {"Exit", 6, true},                 {"g_SpecEntityCmd", 0, true},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.name);
    const int index = g_pConsole->FindCommand(row.name);
    ASSERT_GT(index, 0);
    void* data = nullptr;
    ASSERT_NE(g_pConsole->GetCommandHandler(index, &data), nullptr);
    // The user data pointer carries a small integer and not an address, such as 0 to 6 for the
    // camera steps or 253 to 255 for the chat groups. It must never be dereferenced.
    EXPECT_EQ(reinterpret_cast<intptr_t>(data), row.userData);
    EXPECT_EQ((g_pConsole->GetCommandFlags(index) & CONSOLE_FLAG_INTERNAL) != 0, row.locked);
  }
  EXPECT_STREQ(g_pConsole->GetAlias("g_ToggleMap"), "ui_ToggleMap");
  for (const char* group : {"Pause", "IngameMovie"}) {
    EXPECT_FALSE(g_pConsole->IsBindGroupActive(g_pConsole->FindBindGroup(group))) << group;
  }
}

// Uses no fixture, because it needs a console on which the interface has not registered anything
// yet. It therefore creates, releases and shuts down its own.
TEST(UiConsoleRegistration, SecondRegistrationChangesNothing) {
  ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
  // A variable a script made before gets the interface's default, flags and
  // change callback.
  g_pConsole->RegisterVariable("ui_FullScreen", "7", 0, nullptr, nullptr, nullptr);
  ui::InitConsoleVariables();
  const int full = g_pConsole->FindVariable("ui_FullScreen");
  EXPECT_STREQ(g_pConsole->GetVariableDefault(full), "0");
  EXPECT_EQ(g_pConsole->GetVariableFlags(full) & CONSOLE_FLAG_TESTER, CONSOLE_FLAG_TESTER);
  void* data = nullptr;
  EXPECT_NE(g_pConsole->GetVariableCallback(full, &data), nullptr);
  // The second run registers nothing again: values stay as set.
  const int variables = g_pConsole->GetVariableCount();
  const int commands = g_pConsole->GetCommandCount();
  // Both values differ from the default "0". Had the second run registered the variables again
  // with their defaults, the texts would be back at "0".
  g_pConsole->SetVariableText(g_pConsole->FindVariable("ui_Formation"), "2");
  g_pConsole->SetVariableText(g_pConsole->FindVariable("ui_NoEndGame"), "1");
  ui::InitConsoleVariables();
  EXPECT_EQ(g_pConsole->GetVariableCount(), variables);
  EXPECT_EQ(g_pConsole->GetCommandCount(), commands);
  EXPECT_STREQ(g_pConsole->GetVariableString(g_pConsole->FindVariable("ui_Formation")), "2");
  EXPECT_STREQ(g_pConsole->GetVariableString(g_pConsole->FindVariable("ui_NoEndGame")), "1");
  // The interface lets go of its variables while the console still exists. The global pointer is
  // then cleared, so no later test finds a console that has been shut down.
  ui::ReleaseConsoleVariables();
  g_pConsole->Shutdown();
  g_pConsole = nullptr;
}

// Of the five cases only one is turned back: switching the shader off in a running game with a
// remote player, by someone who is not an observer. There "0" becomes "1" again and a cheat
// message goes out. Taking away the game, the remote player or the player role, or writing "2",
// lets the value stand.
TEST_F(UiConsoleTest, FogShaderGuard) {
  struct SRow {
    const char* name;
    bool running;
    bool remote;
    bool observer;
    const char* value;
    const char* stored;
    bool cheatSent;
  };
  const SRow rows[] = {
      {"no game", false, true, false, "0", "0", false},
      {"network player turns it off", true, true, false, "0", "1", true},
      {"network player turns it on", true, true, false, "2", "2", false},
      {"existing observer", true, true, true, "0", "0", false},
      {"single player", true, false, false, "0", "0", false},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The players are set up anew for each row, since a remote player or an observer from the row
    // before would change the case. The last row, for instance, needs a session without the remote
    // player that the row above it added.
    CPlayer::InitGame();
    CPlayer::SetLocalPlayer(0);
    CPlayer* local = CPlayer::Get(0);
    local->SetType(kPlayerTypeHuman);
    local->SetExisting(true);
    // Clears every session flag the previous row left, so that only the flags set below count.
    SetFlags(~0u, false);
    SetFlags(GAMECONTROL_FLAG_CUSTOM, true);
    if (row.observer) {
      ASSERT_TRUE(local->SetObserver());
    }
    if (row.remote) AddRemotePlayer();
    SetFlags(GAMECONTROL_FLAG_RUNNING, row.running);
    SetSilent("gfx_Fogshader", "1");
    // Emptied directly before the line under test, so messages caused by the preparation are not
    // counted.
    s_Sent.clear();
    Run((std::string("gfx_Fogshader ") + row.value).c_str());
    EXPECT_EQ(Value("gfx_Fogshader"), row.stored);
    if (row.cheatSent) {
      // An assertion and not an expectation, because the next lines read element 0.
      ASSERT_EQ(s_Sent.size(), 1u);
      EXPECT_EQ(s_Sent[0].player, 0);
      EXPECT_EQ(s_Sent[0].bytes, (std::vector<BYTE>{kNetMsgCheat, 0}));
    } else {
      EXPECT_TRUE(s_Sent.empty());
    }
  }
}

// What is stored is the lowest bit of the number and not whether it is nonzero: 3 gives 1, 4 gives
// 0 and -1 gives 1. In the flags, the first variable at 1 removes 0x18CA7 from 0x18CBF, leaving
// 0x18, and the second at 1 removes 0x8. Both together leave 0x10.
TEST_F(UiConsoleTest, MinimapViewStoresZeroOrOneAndHandsTheFlags) {
  GameUI& ui = MakeUi();
  struct SRow {
    const char* line;
    const char* first;
    const char* second;
    DWORD flags;
  };
  // The rows build on each other, since each line sets one variable and the other keeps its value.
  // The second row shows "1" for ui_MinimapView2 only because the first row set it. Lines with 4
  // put the first variable back to 0, so that the next odd number has something to change.
  const SRow rows[] = {
      {"ui_MinimapView2 1", "0", "1", 0x18CB7}, {"ui_MinimapView 3", "1", "1", 0x10},
      {"ui_MinimapView2 0", "1", "0", 0x18},    {"ui_MinimapView 4", "0", "0", 0x18CBF},
      {"ui_MinimapView -1", "1", "0", 0x18},
      // A number past the range of int stands at its end (odd); one that is
      // no number is 0.
      {"ui_MinimapView 4", "0", "0", 0x18CBF},   {"ui_MinimapView 1e13", "1", "0", 0x18},
      {"ui_MinimapView nan", "0", "0", 0x18CBF}, {"ui_MinimapView -1e13", "0", "0", 0x18CBF},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.line);
    Run(row.line);
    EXPECT_EQ(Value("ui_MinimapView"), row.first);
    EXPECT_EQ(Value("ui_MinimapView2"), row.second);
    EXPECT_EQ(ui.GetMinimapMode(), row.flags);
  }
}

// The stored column tells whether the change callback let the new text stand. With a GUI, 1152 is
// turned back to 1280 and 1024 is kept; without a GUI, 1152 is kept too. The formation number is
// not limited: 7 stays 7.
TEST_F(UiConsoleTest, VariableCallbacksTable) {
  MakeUi();
  struct SRow {
    const char* name;
    DWORD flags;     // session flags while the line runs
    bool gui;        // with the GUI's desktop
    const char* line;
    const char* variable;
    const char* stored;
  };
  const SRow rows[] = {
      {"resolution 1152 with a GUI", 0, true, "ui_Resolution 1152", "ui_Resolution", "1280"},
      {"resolution 1024 with a GUI", 0, true, "ui_Resolution 1024", "ui_Resolution", "1024"},
      {"resolution 1152 without a GUI", 0, false, "ui_Resolution 1152", "ui_Resolution", "1152"},
      {"full screen refused", 0, true, "ui_FullScreen 1", "ui_FullScreen", "0"},
      {"formation as given", 0, true, "ui_Formation 7", "ui_Formation", "7"},
      {"find command without a game", 0, true, "ui_FindCommand 1", "ui_FindCommand", "0"},
      {"find command while paused", GAMECONTROL_FLAG_RUNNING | GAMECONTROL_FLAG_PAUSED_USER, true,
       "ui_FindCommand 1", "ui_FindCommand", "0"},
      {"find command in a game", GAMECONTROL_FLAG_RUNNING, true, "ui_FindCommand 1", "ui_FindCommand", "1"},
      {"game speed goes out as a message", GAMECONTROL_FLAG_RUNNING, true, "g_GameSpeed 40", "g_GameSpeed", "30"},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.name);
    SetFlags(~0u, false);
    SetFlags(row.flags, true);
    // The silent writes give each row the same start without running the callbacks. Without them
    // the 1024 accepted in the second row would be the start value of the third.
    g_pConsole->SetVariableSilent(g_pConsole->FindVariable("ui_Resolution"), "1280");
    g_pConsole->SetVariableSilent(g_pConsole->FindVariable("ui_FindCommand"), "0");
    Gui* saved = g_pGui;
    // The GUI is missing only while the line runs. The pointer is put back before any check,
    // because later rows and the fixture's teardown work with it.
    if (!row.gui) g_pGui = nullptr;
    Run(row.line);
    g_pGui = saved;
    // The tester variable reads as its default unless tester mode is on.
    if (std::strcmp(row.variable, "ui_FullScreen") == 0) {
      const auto* variable = static_cast<SConsoleVariable*>(g_pConsole->GetEntry(g_pConsole->FindVariable(row.variable)));
      EXPECT_STREQ(variable->currentText, row.stored);
    } else {
      EXPECT_EQ(Value(row.variable), row.stored);
    }
  }
  // The speed message of the refused change.
  ASSERT_FALSE(s_Sent.empty());
  // The speed follows the message number as four bytes, lowest first, so 40, 0, 0, 0 is 40. The
  // variable itself still reads 30 in the table: the console line sends a request and does not
  // change the local value.
  EXPECT_EQ(s_Sent.back().bytes, (std::vector<BYTE>{kNetMsgGameSpeed, 40, 0, 0, 0}));
  // The find command's groups.
  EXPECT_TRUE(g_pConsole->IsBindGroupActive(g_pConsole->FindBindGroup("FindCommands")));
  EXPECT_FALSE(g_pConsole->IsBindGroupActive(g_pConsole->FindBindGroup("PrefixKeys")));
}

// Any value but 0 hides the areas, and the number is stored as given: 7 stays "7" and hides them
// like 1. The sequence returns to 0 twice, so showing them again is tested after each kind of
// hiding.
TEST_F(UiConsoleTest, DisableMapScrollShowsTheScrollAreasExactlyAtZero) {
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  const char* names[] = {"MapScrollLeft", "MapScrollRight", "MapScrollUp", "MapScrollDown"};
  std::vector<CGuiCustomWindow*> areas;
  for (const char* name : names) {
    // The areas are put on the desktop under fixed names, and nothing else in the test connects
    // them with the variable.
    areas.push_back(new CGuiCustomWindow(name, SRect{0, 0, 10, 10}));
    desktop->AddChild(areas.back());
  }
  for (const char* value : {"1", "0", "7", "0"}) {
    SCOPED_TRACE(value);
    Run((std::string("ui_DisableMapScroll ") + value).c_str());
    EXPECT_EQ(Value("ui_DisableMapScroll"), value);
    for (CGuiCustomWindow* area : areas) EXPECT_EQ(area->IsVisible(), std::strcmp(value, "0") == 0);
  }
  for (CGuiCustomWindow* area : areas) {
    // The test owns the windows. Each one leaves the desktop before it is deleted, or the desktop
    // would keep a pointer to freed memory.
    desktop->RemoveChild(area);
    delete area;
  }
}

TEST_F(UiConsoleTest, ShowOptionsPassesTheModeOfTheSession) {
  struct SRow {
    DWORD flags;
    int mode;
  };
  // A session that is merely created still counts as outside a game and gives mode 1. From the
  // start of the game onward the mode is 0.
  const SRow rows[] = {{0, 1}, {GAMECONTROL_FLAG_CREATED, 1}, {GAMECONTROL_FLAG_STARTING, 0},
                       {GAMECONTROL_FLAG_RUNNING, 0}};
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.flags);
    SetFlags(~0u, false);
    SetFlags(row.flags, true);
    // The dialog must be hidden before each row, because a visible one keeps the mode it was
    // opened with.
    ui::globals::HideOptionsDialog();
    Run("ui_ShowOptions");
    COptionsDialog* dialog = ui::globals::GetOptionsDialog();
    EXPECT_TRUE(dialog->IsVisible());
    EXPECT_EQ(dialog->GetMode(), row.mode);
    EXPECT_EQ(dialog->GetParent(), GuiGetActiveDesktop());
  }
  // Already visible: nothing changes.
  SetFlags(~0u, false);
  // With all flags cleared a fresh opening would give mode 1. The dialog still has the 0 of the
  // last row, which proves that the command left it alone.
  Run("ui_ShowOptions");
  EXPECT_EQ(ui::globals::GetOptionsDialog()->GetMode(), 0);
  // The dialog's own button hides it.
  ui::globals::GetOptionsDialog()->GetCloseButton().Click();
  EXPECT_FALSE(ui::globals::IsOptionsDialogVisible());
}

TEST_F(UiConsoleTest, ChatToFindsTheRecipient) {
  GameUI& ui = MakeUi();
  CGuiCustomWindow input("ChatInput", SRect{0, 0, 10, 10});
  input.SetVisible(false);
  ui.Hud().pChatInput = &input;
  SetFlags(GAMECONTROL_FLAG_RUNNING, true);
  CPlayer::SetLocalPlayer(0);
  // The two names differ only in case. "BERTHA" matches both, and the expected 3 shows that case
  // is ignored and that the lower player number wins.
  CPlayer::Get(3)->SetName("Bertha");
  CPlayer::Get(5)->SetName("bertha");
  struct SRow {
    const char* line;
    int recipient;  // -1: refused
    const char* printed;
  };
  // Numbers are checked against particular players and not just an upper limit: 14 is accepted
  // while 12 and 13 are refused. 256 must be refused before it is narrowed to a byte, where it
  // would become player 0.
  const SRow rows[] = {
      {"ui_ChatTo BERTHA", 3, nullptr},
      {"ui_ChatTo 7", 7, nullptr},
      {"ui_ChatTo 14", 14, nullptr},
      {"ui_ChatTo 12", -1, "Recipient player id not valid!"},
      {"ui_ChatTo 13", -1, "Recipient player id not valid!"},
      {"ui_ChatTo 256", -1, "Recipient player id not valid!"},
      {"ui_ChatTo Nobody", -1, "Recipient player id not valid!"},
      {"ui_ChatTo", -1, "Please specify recipient player's id!"},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.line);
    // Input, recipient and output go back to their start for each row. The input has to be hidden,
    // since an open one makes the command do nothing, as the end of this test shows.
    input.SetVisible(false);
    ui::ResetChatRecipient();
    m_Output.lines.clear();
    Run(row.line);
    EXPECT_EQ(ui::GetChatRecipient(), row.recipient);
    EXPECT_EQ(input.IsVisible(), row.recipient >= 0);
    if (row.printed != nullptr) {
      EXPECT_TRUE(m_Output.Printed(row.printed));
    } else {
      EXPECT_TRUE(m_Output.lines.empty());
    }
  }
  // An open chat input is left alone.
  input.SetVisible(true);
  ui::ResetChatRecipient();
  Run("ui_ChatTo 3");
  EXPECT_EQ(ui::GetChatRecipient(), -1);
  // The input window lives on the stack of this test, so the HUD must forget it before the fixture
  // is torn down.
  ui.Hud().pChatInput = nullptr;
}

TEST_F(UiConsoleTest, SkyboxColourTakesHexOrTriplet) {
  MakeUi();
  struct SRow {
    const char* line;
    DWORD colour;
    bool message;
  };
  // Both notations give the same colour: 255, 128, 0 is FF, 80, 00, and the alpha FF is added in
  // front. Wrong input gives opaque black. The message appears for a wrong count of arguments, but
  // not for a single word that is no hexadecimal number.
  const SRow rows[] = {
      {"ui_SkyboxColor FF8000", 0xFFFF8000u, false},
      {"ui_SkyboxColor 255 128 0", 0xFFFF8000u, false},
      {"ui_SkyboxColor 1 2", 0xFF000000u, true},
      {"ui_SkyboxColor", 0xFF000000u, true},
      {"ui_SkyboxColor zz", 0xFF000000u, false},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.line);
    // Starts from 0, which has no alpha and so differs from the opaque black 0xFF000000. A handler
    // that wrote nothing would be noticed.
    m_MapView.background = 0;
    m_Output.lines.clear();
    Run(row.line);
    EXPECT_EQ(m_MapView.background, row.colour);
    EXPECT_EQ(m_Output.Printed("Please specify a hexadecimal color value, or integer triplet as rgb values!"),
              row.message);
  }
}

TEST_F(UiConsoleTest, ResizeScalesTheWindowsFromTheirCurrentSize) {
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  const SRect desk = desktop->GetObjectRect();
  auto* outer = new CGuiCustomWindow("Outer", SRect{100, 200, 611, 713});
  auto* inner = new CGuiCustomWindow("Inner", SRect{10, 10, 53, 61});
  outer->AddChild(inner);
  desktop->AddChild(outer);
  Run("gui_Resize 1024");  // one number: nothing
  EXPECT_EQ(outer->GetObjectRect(), (SRect{100, 200, 611, 713}));
  Run("gui_Resize 0 768");
  EXPECT_EQ(outer->GetObjectRect(), (SRect{100, 200, 611, 713}));
  Run("gui_Resize 1024 768");
  // Each edge is scaled by new over current desktop size and cut to a whole number. Here that is
  // 1024/1280 = 0.8 across and 768/1024 = 0.75 down: right edge 611 * 0.8 = 488.8 gives 488,
  // bottom 713 * 0.75 = 534.75 gives 534. Child windows are scaled in the same way.
  EXPECT_EQ(outer->GetObjectRect(), (SRect{80, 150, 488, 534}));
  EXPECT_EQ(inner->GetObjectRect(), (SRect{8, 7, 42, 45}));
  Run("gui_Resize 1024 768");
  // The desktop keeps its size, so the same command shrinks the windows once more instead of doing
  // nothing: 488 * 0.8 = 390.4 gives 390. Cut-off fractions add up over repeated calls.
  EXPECT_EQ(outer->GetObjectRect(), (SRect{64, 112, 390, 400}));
  EXPECT_EQ(inner->GetObjectRect(), (SRect{6, 5, 33, 33}));
  EXPECT_EQ(desktop->GetObjectRect(), desk);
  desktop->RemoveChild(outer);
  delete outer;
}

TEST_F(UiConsoleTest, EndCommands) {
  struct SRow {
    const char* line;
    bool multiplayer;
    bool stopped;
    int endCode;
    const char* box;
  };
  // Restart ends the interface with code 3, but only outside multiplayer. Quit and Exit merely
  // open a box and leave the interface running, and Exit already sets its end code 6 while the box
  // is still waiting for an answer.
  const SRow rows[] = {
      {"Restart", false, true, 3, nullptr},
      {"Restart", true, false, 0, nullptr},
      {"QuitNow", false, true, 0, nullptr},
      {"Quit", false, false, 0, "QuitConfirmBox"},
      {"Exit", false, false, 6, "ExitConfirmBox"},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.line);
    // Every row gets a new interface, because the stopped state, the end code and the box would
    // otherwise carry over into the next one.
    GameUI& ui = MakeUi();
    SetFlags(GAMECONTROL_FLAG_RUNNING, true);
    NetInitialize(row.multiplayer);
    // The locked commands run from the program's own lines.
    g_pConsole->Execute("%s", row.line);
    // Multiplayer is switched off again before the checks, so a failed assertion cannot leave it
    // on for later tests.
    NetInitialize(false);
    EXPECT_EQ(ui.IsStopped(), row.stopped);
    EXPECT_EQ(ui.GetEndCode(), row.endCode);
    if (row.box != nullptr) {
      ASSERT_NE(ui.GetConfirmBox(), nullptr);
      EXPECT_STREQ(ui.GetConfirmBox()->GetName().GetText(), row.box);
    } else {
      EXPECT_EQ(ui.GetConfirmBox(), nullptr);
    }
    ui::globals::DeleteGameUi();
  }
}

TEST_F(UiConsoleTest, SpecEntityCommandPressesButtonsOneToTwentyFour) {
  GameUI& ui = MakeUi();
  SetFlags(GAMECONTROL_FLAG_RUNNING, true);
  std::vector<int> clicked;
  // Notes the number of the clicked button in a list shared by all buttons, which keeps the order
  // of the clicks as well.
  struct SCount {
    std::vector<int>* out;
    int n;
    INT Clicked(CGuiButton*) {
      out->push_back(n);
      return 1;
    }
  };
  std::vector<std::unique_ptr<CGuiButton>> buttons;
  std::vector<std::unique_ptr<SCount>> counts;
  std::vector<std::unique_ptr<CGuiButtonEventSink>> sinks;
  for (int i = 0; i < SGameUiHud::kSpecButtons; ++i) {
    buttons.push_back(std::make_unique<CGuiButton>("Spec", SRect{0, 0, 10, 10}));
    // The sinks hold raw pointers to these counters. Each counter is allocated on its own, so its
    // address stays the same when the vector grows.
    counts.push_back(std::make_unique<SCount>(SCount{&clicked, i}));
    sinks.push_back(std::make_unique<CGuiButtonEventSink>(counts.back().get(), &SCount::Clicked));
    buttons.back()->m_Clicked.Add(sinks.back().get());
    ui.Hud().apSpecButtons[i] = buttons.back().get();
  }
  // The first five lines press nothing: 0 and 25 lie just outside the range, and the others give
  // no usable number. Then 1 presses index 0, 12 presses index 11, and 13 presses index 11
  // followed by index 0.
  for (const char* line : {"g_SpecEntityCmd 0", "g_SpecEntityCmd 25", "g_SpecEntityCmd", "g_SpecEntityCmd x",
                           "g_SpecEntityCmd -3", "g_SpecEntityCmd 1", "g_SpecEntityCmd 12", "g_SpecEntityCmd 13"}) {
    g_pConsole->Execute("%s", line);
  }
  // 13 to 24 are the second page: on the first page "Spec12" (the page
  // switch) is clicked first, then the item's button.
  EXPECT_EQ(clicked, (std::vector<int>{0, 11, 11, 0}));
  // The page is set by hand, since the sinks only take notes. On the second page no switch is
  // needed, and 24 goes straight to index 24 - 13 = 11.
  ui.Hud().bSpecSecondPage = true;
  g_pConsole->Execute("g_SpecEntityCmd 24");
  EXPECT_EQ(clicked, (std::vector<int>{0, 11, 11, 0, 11}));
  SetFlags(GAMECONTROL_FLAG_PAUSED_USER, true);
  g_pConsole->Execute("g_SpecEntityCmd 24");
  EXPECT_EQ(clicked.size(), 5u);
  // The buttons are destroyed when this function ends, before the fixture's teardown. The loop
  // takes references so that it clears the HUD's own pointers and not copies.
  for (CGuiButton*& button : ui.Hud().apSpecButtons) button = nullptr;
}

TEST_F(UiConsoleTest, CameraStepsTurnAndZoomTheMapViewCamera) {
  MakeUi();
  SetFlags(GAMECONTROL_FLAG_RUNNING, true);
  for (const char* line : {"ui_CameraCenter", "ui_CameraUp", "ui_CameraDown", "ui_CameraLeft", "ui_CameraRight",
                           "ui_CameraZoomIn", "ui_CameraZoomOut"}) {
    Run(line);
  }
  // Seven lines make eight calls. Centring makes none here, the four directions turn by 6 once
  // each, and each zoom step makes a zero rotation before it zooms.
  EXPECT_EQ(m_MapView.calls, (std::vector<std::string>{"Rotate 0 6", "Rotate 0 -6", "Rotate -6 0", "Rotate 6 0",
                                                        "Rotate 0 0", "Zoom -1", "Rotate 0 0", "Zoom 1"}));
  m_MapView.calls.clear();
  // The two obstacles are tested one at a time: first a locked view in a running game, then a free
  // view without a game.
  m_MapView.locked = true;
  Run("ui_CameraUp");
  SetFlags(GAMECONTROL_FLAG_RUNNING, false);
  m_MapView.locked = false;
  Run("ui_CameraUp");
  EXPECT_TRUE(m_MapView.calls.empty());
}

TEST_F(UiConsoleTest, PutSignalWaitsForThePlaceOfTheSignal) {
  GameUI& ui = MakeUi();
  SetFlags(GAMECONTROL_FLAG_RUNNING, true);
  // Makes sure that the slot is not already pressed, or the check after the command would prove
  // nothing.
  ASSERT_NE(ui.Hud().iPressedCommand, kCommandSlotPutSignal);
  // Without a selection too: the signal needs no unit.
  Run("ui_PutSignal");
  EXPECT_EQ(ui.Hud().iPressedCommand, kCommandSlotPutSignal);
  ui.CancelTargetMode();
  EXPECT_NE(ui.Hud().iPressedCommand, kCommandSlotPutSignal);
}

TEST_F(UiConsoleTest, HideHudKeepsTheCameraWheelRectangle) {
  GameUI& ui = MakeUi();
  SetFlags(GAMECONTROL_FLAG_RUNNING, true);
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  auto* wheel = new CGuiCustomWindow("CameraWheel", SRect{1100, 900, 1200, 1000});
  desktop->AddChild(wheel);
  ui.Hud().pCameraWheel = wheel;
  CGuiCustomWindow view("MapView", SRect{0, 0, 100, 100});
  ui.Hud().pMapView = &view;
  Run("ui_HideHUD 1");
  // While the HUD is hidden the wheel's window becomes a strip across the full width, from 800 to
  // 1024. Its own rectangle must be remembered meanwhile, because showing the HUD puts back
  // exactly the old numbers.
  EXPECT_EQ(wheel->GetObjectRect(), (SRect{0, 800, 1280, 1024}));
  EXPECT_TRUE(wheel->IsVisible());
  EXPECT_TRUE(view.IsVisible());
  Run("ui_HideHUD 0");
  EXPECT_EQ(wheel->GetObjectRect(), (SRect{1100, 900, 1200, 1000}));
  EXPECT_EQ(Value("ui_HideHUD"), "0");
  // With remote players the value is stored without effect.
  AddRemotePlayer();
  Run("ui_HideHUD 1");
  EXPECT_EQ(wheel->GetObjectRect(), (SRect{1100, 900, 1200, 1000}));
  EXPECT_EQ(Value("ui_HideHUD"), "1");
  // The view is a local object, so the HUD's pointer to it must go before this function returns.
  ui.Hud().pMapView = nullptr;
}

TEST_F(UiConsoleTest, GuiCommandSavesAFontOnlyUnderAPlainNameInTheSaveFolder) {
  // The process number keeps test runs going on at the same time out of each other's folder. The
  // slash at the end is needed, because the file name is appended directly.
  const std::string folder = ::testing::TempDir() + "gameui_font_" + std::to_string(::getpid()) + "/";
  std::filesystem::create_directories(folder);
  std::snprintf(g_Startup.szSavePath, sizeof(g_Startup.szSavePath), "%s", folder.c_str());
  ASSERT_NE(GuiGetDefaultFont(), nullptr);
  const char* name = nullptr;
  for (const char* candidate : {GUI_DEFAULT_FONT_NAME}) {
    if (GuiGetFont(candidate) != nullptr) {
      name = candidate;
      break;
    }
  }
  struct SRow {
    std::string line;
    bool saved;
  };
  std::vector<SRow> rows = {
      {"gui_Command savefont", false},
      {"gui_Command SaveFont x", false},
      {"gui_Command savefont NoSuchFont", false},
  };
  // The rows that expect a file exist only if the default font can be found by its name. Otherwise
  // just the refusals are tested. A further word after a valid name is refused as well.
  if (name != nullptr) {
    rows.push_back({std::string("gui_Command savefont ") + name, true});
    rows.push_back({std::string("gui_Command savefont ") + name + " extra", false});
  }
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.line);
    m_Output.lines.clear();
    Run(row.line.c_str());
    EXPECT_EQ(m_Output.Printed("Saved font to " + folder + (name != nullptr ? name : "") + ".tga"), row.saved);
  }
  if (name != nullptr) {
    EXPECT_TRUE(std::filesystem::exists(folder + name + ".tga"));
  }
  std::filesystem::remove_all(folder);
  // The save path is global and its folder has just been deleted, so it is emptied for the tests
  // that follow.
  g_Startup.szSavePath[0] = 0;
}

TEST_F(UiConsoleTest, PauseAsksEveryPeerToPauseOrGoOn) {
  MakeUi();
  // No game running: nothing.
  SetFlags(GAMECONTROL_FLAG_RUNNING, false);
  Run("Pause");
  EXPECT_TRUE(s_Sent.empty());
  SetFlags(GAMECONTROL_FLAG_RUNNING, true);
  Run("Pause");
  // The command only sends a request, so the test sets the paused state itself. The second byte of
  // the message then changes from 1, pause, to 0, go on.
  SetFlags(GAMECONTROL_FLAG_PAUSED_USER, true);
  Run("Pause");
  ASSERT_EQ(s_Sent.size(), 2u);
  EXPECT_EQ(s_Sent[0].bytes, (std::vector<BYTE>{1, 1, 0}));
  EXPECT_EQ(s_Sent[1].bytes, (std::vector<BYTE>{1, 0, 0}));
}

}  // namespace
