// The in-game menu: which buttons each kind of game allows, the hold of
// the game across "Options", "Restart" and "Quit", the keys that close it
// and the load and save dialogs it opens and ends.
#include <gtest/gtest.h>

#include "game/dialogs/IngameMenu.h"
#include "game/dialogs/LoadDialog.h"
#include "game/dialogs/OptionsDialog.h"
#include "game/dialogs/SaveDialog.h"
#include "game/dialogs/tests/FileDialogsTestSupport.h"
#include "game/interface/GameUi.h"
#include "game/interface/UiGlobals.h"
#include "gui/GuiInteraction.h"

namespace {

using filedialog_test::Facts;
using filedialog_test::FileDialogFixture;

// Drives CIngameMenu by direct calls: a test sets Facts(), shows the menu, presses a button or
// sends a key, then reads the outcome from the menu's getters, GuiGetModal() and Sent(). Sent()
// keeps the pause messages in order, so comparing the whole vector also proves that nothing else
// was sent in between. Tests about the confirm box, the end code or the load request build a
// GameUI with MakeUi() and take the menu from its Hud(); the others use a menu of their own. A
// dialog that the menu has closed is counted by RetiredGameObjectCount() until
// FlushRetiredGameObjects() runs.
class IngameMenuTest : public FileDialogFixture {
 protected:
  // Sets the virtual key and nothing else, so a test that needs other parts of the event must fill
  // them in itself.
  static SGuiKeyEvent Key(DWORD key) {
    SGuiKeyEvent event;
    event.dwVirtualKey = key;
    return event;
  }
};

TEST_F(IngameMenuTest, ShowingDisablesWhatTheGameDoesNotAllow) {
  struct Case {
    const char* what;
    int mode;
    bool multiplayer, host, chess, observer;
    int observers;
    bool save, load, restart;  // enabled
  };
  // Save needs a host, or an observer with Observers 3, outside replays and chess. Load and
  // Restart both go away in a network game, but chess takes only Load: its row ends false, false,
  // true.
  const Case cases[] = {
      {"single-player game", 0, false, true, false, false, 0, true, true, true},
      {"loaded saved game", 1, false, true, false, false, 0, true, true, true},
      {"replay", 2, false, true, false, false, 0, false, true, true},
      {"network host", 0, true, true, false, false, 0, true, false, false},
      {"joined player", 0, true, false, false, false, 0, false, false, false},
      {"chess game", 0, false, true, true, false, 0, false, false, true},
      {"observer, Observers 2", 0, true, true, false, true, 2, false, false, false},
      {"observer, Observers 1", 0, true, true, false, true, 1, false, false, false},
      {"referee, Observers 3", 0, true, true, false, true, 3, true, false, false},
  };
  // One menu serves all the rows, so each showing has to work out the buttons afresh. Save goes
  // off for the replay and must come back on for the network host right after it.
  CIngameMenu menu;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The facts must stand before SetVisible(true), because the buttons are checked as that
    // showing leaves them. The values follow the member order of SIngameGameFacts.
    Facts() = SIngameGameFacts{c.mode, c.multiplayer, c.host, c.chess, c.observer, c.observers};
    menu.SetVisible(true);
    EXPECT_EQ(!menu.GetButton(INGAMEMENU_SAVE)->IsDisabled(), c.save);
    EXPECT_EQ(!menu.GetButton(INGAMEMENU_LOAD)->IsDisabled(), c.load);
    EXPECT_EQ(!menu.GetButton(INGAMEMENU_RESTART)->IsDisabled(), c.restart);
    for (INT i : {INGAMEMENU_RESUME, INGAMEMENU_OPTIONS, INGAMEMENU_QUIT}) {
      EXPECT_FALSE(menu.GetButton(i)->IsDisabled());
    }
    // Hiding makes the next row start from a real change from hidden to shown.
    menu.SetVisible(false);
  }
}

TEST_F(IngameMenuTest, SaveInAReplayDoesNothingEvenWhenRun) {
  Facts().iGameMode = 2;
  CIngameMenu menu;
  menu.SetVisible(true);
  // Calls the handler directly instead of Click(), so the refusal in game mode 2 is tested apart
  // from the button's disabled state.
  menu.OnButton(menu.GetButton(INGAMEMENU_SAVE));
  EXPECT_EQ(menu.GetSaveDialog(), nullptr);
  EXPECT_EQ(GuiGetModal(), &menu);
}

TEST_F(IngameMenuTest, OptionsKeepsTheGamePausedUntilTheOptionsClose) {
  RunGame(false);
  CIngameMenu menu;
  menu.SetVisible(true);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"request 0"}));
  menu.GetButton(INGAMEMENU_OPTIONS)->Click();
  EXPECT_FALSE(menu.IsVisible());
  ASSERT_TRUE(ui::globals::IsOptionsDialogVisible());
  // No release between the menu's hiding and the options' showing.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"request 0", "request 0"}));
  // The hand-over to the options must leave the menu with its usual flags, or its next showing
  // would treat the game differently.
  EXPECT_EQ(menu.GetDialogFlags(), INGAMEMENU_FLAGS);
  ui::globals::HideOptionsDialog();
  // The two requests are answered by a single release, sent when the options close and not when
  // the menu hides.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"request 0", "request 0", "release 0"}));
}

TEST_F(IngameMenuTest, RestartAndQuitAskWithTheGameStillHeld) {
  struct Case {
    INT button;
    const char* box;
    int code;
  };
  // Each round builds its own GameUI and deletes it at the end, so the second button cannot find
  // the confirm box or end code left by the first.
  for (const Case& c : {Case{INGAMEMENU_RESTART, "RestartConfirmBox", GAMEUI_END_RESTART},
                        Case{INGAMEMENU_QUIT, "QuitConfirmBox", GAMEUI_END_MAINMENU}}) {
    SCOPED_TRACE(c.box);
    GameUI& ui = MakeUi();
    RunGame(false);
    // The cast gives null if the HUD's menu is of another type, and the assertion after it then
    // ends the test before the pointer is used.
    auto* menu = dynamic_cast<CIngameMenu*>(ui.Hud().pIngameMenu);
    ASSERT_NE(menu, nullptr);
    // Drops whatever was sent while the interface was set up, so the list below starts with the
    // menu's own request.
    Sent().clear();
    ui.ShowIngameMenu();
    menu->GetButton(c.button)->Click();
    EXPECT_FALSE(menu->IsVisible());
    ASSERT_NE(ui.GetConfirmBox(), nullptr);
    EXPECT_STREQ(ui.GetConfirmBox()->GetName().GetText(), c.box);
    // The end code is already set while the question is still open; the box has not been answered
    // at this point.
    EXPECT_EQ(ui.GetEndCode(), c.code);
    // The menu's request is not withdrawn: the box holds the game on top.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"request 0", "request 0"}));
    EXPECT_EQ(menu->GetDialogFlags(), INGAMEMENU_FLAGS);
    ui::globals::DeleteGameUi();
  }
}

TEST_F(IngameMenuTest, EnterSpaceAndEscapeCloseTheMenu) {
  CIngameMenu menu;
  for (DWORD key : {GAMEDIALOG_KEY_ENTER, GAMEDIALOG_KEY_SPACE, GAMEDIALOG_KEY_ESCAPE}) {
    SCOPED_TRACE(key);
    menu.SetVisible(true);
    // Clears the focus in every round, so the result does not depend on which control the showing
    // left focused.
    GuiSetFocus(nullptr);
    EXPECT_EQ(menu.OnKeyEvent(Key(key), 1), 1);
    EXPECT_FALSE(menu.IsVisible());
  }
  menu.SetVisible(true);
  menu.GetButton(INGAMEMENU_RESUME)->Click();
  EXPECT_FALSE(menu.IsVisible());
}

TEST_F(IngameMenuTest, ClosingTheLoadDialogClosesTheMenuToo) {
  RunGame(false);
  CIngameMenu menu;
  menu.SetVisible(true);
  menu.GetButton(INGAMEMENU_LOAD)->Click();
  CLoadDialog* load = menu.GetLoadDialog();
  ASSERT_NE(load, nullptr);
  // The load dialog lies over the menu: the menu stays visible but is no longer the modal window.
  EXPECT_TRUE(menu.IsVisible());
  EXPECT_EQ(GuiGetModal(), load);
  load->GetCloseButton()->Click();
  EXPECT_FALSE(menu.IsVisible());
  EXPECT_EQ(menu.GetLoadDialog(), nullptr);
  // The closed dialog is retired, not yet flushed, so its own button's click can still return
  // through it. The load pointer is not used after the click.
  EXPECT_EQ(RetiredGameObjectCount(), 1u);
  // One request and one release cover both windows; opening and closing the load dialog adds no
  // message of its own.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"request 0", "release 0"}));
}

TEST_F(IngameMenuTest, ACancelledLoadMakesItsOpenerModalAgain) {
  CIngameMenu menu;
  // The opener is a window other than the menu, which shows that the modal state goes back to
  // whoever opened the dialog.
  CGuiWindow opener("Opener", -1, SRect{0, 0, 50, 50});
  menu.OpenLoadDialog(&opener);
  ASSERT_NE(menu.GetLoadDialog(), nullptr);
  menu.GetLoadDialog()->GetCloseButton()->Click();
  EXPECT_EQ(GuiGetModal(), &opener);
  // The opener lives on the stack, so its modal state must end before it is destroyed.
  GuiEndModal(&opener);
}

TEST_F(IngameMenuTest, AChosenFileAsksToLeaveForItWithoutAQuestion) {
  // With an empty title the row shows the file name without its ending, here "Dawn".
  PutSave(SingleFolder(), "Dawn.sav", "");
  GameUI& ui = MakeUi();
  RunGame(false);
  auto* menu = dynamic_cast<CIngameMenu*>(ui.Hud().pIngameMenu);
  ASSERT_NE(menu, nullptr);
  ui.ShowIngameMenu();
  menu->GetButton(INGAMEMENU_LOAD)->Click();
  CLoadDialog* load = menu->GetLoadDialog();
  ASSERT_NE(load, nullptr);
  CGuiFileList* list = load->GetList();
  const INT row = RowOf(list, "Dawn");
  ASSERT_GE(row, 0);
  // OnSelect() makes the choice; the row's own selection is not moved here.
  load->OnSelect(list, list->GetEntry(row));
  load->GetLoadButton()->Click();
  EXPECT_FALSE(menu->IsVisible());
  EXPECT_EQ(ui.GetConfirmBox(), nullptr);
  EXPECT_EQ(ui.GetEndCode(), GAMEUI_END_LOADGAME);
  const std::string request = Value("ui_LoadGameRequest");
  EXPECT_NE(request.find("SavedGame\\Singleplayer\\Dawn.sav"), std::string::npos) << request;
  // The request holds the full path from the test's root, written with backslashes.
  EXPECT_TRUE(request.starts_with(BackslashPath(m_Root.string())));
}

TEST_F(IngameMenuTest, AfterASaveTheDialogGoesAndTheMenuIsModalAgain) {
  RunGame(false);
  CIngameMenu menu;
  menu.SetVisible(true);
  menu.GetButton(INGAMEMENU_SAVE)->Click();
  CSaveDialog* save = menu.GetSaveDialog();
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(GuiGetModal(), save);
  // The dialog ends through its close button, with no file written. Unlike closing the load
  // dialog, this leaves the menu open and makes it modal again.
  save->GetCloseButton()->Click();
  EXPECT_EQ(menu.GetSaveDialog(), nullptr);
  EXPECT_TRUE(menu.IsVisible());
  EXPECT_EQ(GuiGetModal(), &menu);
  EXPECT_EQ(RetiredGameObjectCount(), 1u);
  FlushRetiredGameObjects();
  EXPECT_EQ(RetiredGameObjectCount(), 0u);
}

}  // namespace
