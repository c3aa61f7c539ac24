// The in-game dialog base: its keys, the show and hide steps with their
// flags, holding the game, the layout read once and the bind group.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/dialogs/OptionsDialog.h"
#include "game/dialogs/tests/GameDialogTestSupport.h"
#include "game/interface/UiGlobals.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInput.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiTextBox.h"

namespace {

using gamedialog_test::CCountingDialog;
using gamedialog_test::GameDialogFixture;

// Drives dialogs built on CGameDialog through key presses, showing, hiding and destruction, and
// compares what they leave behind in the GUI, the console and the session. Most tests build a
// CCountingDialog, call SetVisible and then look at the modal stack, the active bind groups, the
// desktop's children and the recorded pause messages. A good layout is put in the fixture's file
// store before each test body, and the bad ones go under paths of their own. The modal stack, the
// bind groups and the message list are shared by all dialogs of a test, so the order of shows and
// hides matters.
constexpr char kLayoutPath[] = "Gui\\TestDialog.xml";
// The name and the Visible property contradict what the dialog's own code sets, so a test can tell
// if the layout wins. "Ok" matches a button that some tests add in code, while "Extra" can come
// from nowhere but the layout. In a rect, +100 is a size: 20 30 +100 +30 becomes 20, 30, 120, 60.
constexpr char kDialogLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Dialog Class="CGuiWindow" Name="RenamedByLayout" ObjectRect="0 0 400 300">
  <Property Name="Visible">yes</Property>
  <Children>
    <Object Class="Button" Name="Ok" ObjectRect="20 30 +100 +30"/>
    <Object Class="Label" Name="Extra" ObjectRect="20 80 +100 +20"/>
  </Children>
</Dialog>
)";

// Leaves out the terminating zero, so the stored file holds the text alone.
std::vector<BYTE> Bytes(const char* text) { return std::vector<BYTE>(text, text + std::strlen(text)); }

class GameDialogTest : public GameDialogFixture {
 protected:
  // The path must equal the default layout argument of CCountingDialog, or dialogs made without a
  // path would find no file.
  void SetUp() override {
    GameDialogFixture::SetUp();
    m_Files.Put(kLayoutPath, Bytes(kDialogLayout));
  }
};

// Leaves the other fields at their defaults, so wKey carries no key here. A test that needs wKey
// fills it in itself.
SGuiKeyEvent VirtualKey(DWORD key) {
  SGuiKeyEvent event;
  event.dwVirtualKey = key;
  return event;
}

// Calls OnKeyEvent directly, without the GUI's routing, so the return value is the dialog's own
// answer. A fresh dialog for each row keeps the counts at zero and the start state visible.
TEST_F(GameDialogTest, ConfirmAndCancelKeys) {
  struct Case {
    DWORD key;
    INT down;
    bool textBoxFocused;
    INT answer;
    int oks;
    int cancels;
  };
  // By rows: Enter, space and Escape pressed; the same keys released; the same keys pressed while
  // a text box has the focus; and unrelated keys. In the third row the dialog answers 1 but
  // neither confirms nor cancels, so typing a space cannot close it. Key 14 lies right beside 13
  // and must not count as Enter.
  const Case cases[] = {
      {13, 1, false, 1, 1, 0},  {32, 1, false, 1, 1, 0},  {27, 1, false, 1, 0, 1},
      {13, 0, false, 0, 0, 0},  {32, 0, false, 0, 0, 0},  {27, 0, false, 0, 0, 0},
      {13, 1, true, 1, 0, 0},   {32, 1, true, 1, 0, 0},   {27, 1, true, 1, 0, 0},
      {9, 1, false, 0, 0, 0},   {65, 1, false, 0, 0, 0},  {14, 1, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("key " + std::to_string(c.key) + " down " + std::to_string(c.down) +
                 (c.textBoxFocused ? " text box" : ""));
    CCountingDialog dialog("KeyDialog", 0x1E);
    auto* box = new CGuiTextBox("Edit", SRect{10, 10, 100, 30});
    dialog.AddChild(box);
    dialog.SetVisible(true);
    // Set after the show, so it overrides any focus the show may have chosen. The cast gives both
    // branches of the conditional one pointer type.
    GuiSetFocus(c.textBoxFocused ? static_cast<CGuiObject*>(box) : &dialog);
    EXPECT_EQ(dialog.OnKeyEvent(VirtualKey(c.key), c.down), c.answer);
    EXPECT_EQ(dialog.oks, c.oks);
    EXPECT_EQ(dialog.cancels, c.cancels);
    // Either handler hides the dialog through the base. Enter gives 1 + 0, so it must be hidden;
    // Tab gives 0 + 0, so it must still be visible.
    EXPECT_EQ(dialog.IsVisible(), c.oks + c.cancels == 0);
  }
}

TEST_F(GameDialogTest, TabDoesNotMoveTheFocusAmongTheChildren) {
  CCountingDialog dialog("TabDialog", 0x1E);
  auto* first = new CGuiButton("First", SRect{0, 0, 10, 10});
  auto* second = new CGuiButton("Second", SRect{20, 0, 30, 10});
  // Both buttons are open to Tab by their focus mode, so a focus that stays put is the dialog's
  // doing and not a lack of targets.
  for (CGuiButton* b : {first, second}) {
    b->SetPropertyFromTextByName("FocusMode", "Tab");
    dialog.AddChild(b);
  }
  dialog.SetVisible(true);
  GuiSetFocus(first);
  // Both key fields say Tab, so the result does not depend on which one a handler reads.
  SGuiKeyEvent tab;
  tab.wKey = GUI_KEY_TAB;
  tab.dwVirtualKey = 9;
  EXPECT_EQ(dialog.OnKeyEvent(tab, 1), 0);
  EXPECT_EQ(GuiGetFocus(), first);
}

// Sends the key through the GUI's dispatcher, which has to find the dialog as the modal object.
// The hide must also take it off the modal stack, or later keys would still go to a hidden dialog.
TEST_F(GameDialogTest, EscapeThroughTheGuiHidesTheModalDialog) {
  CCountingDialog dialog("EscDialog", 0x1E);
  dialog.SetVisible(true);
  ASSERT_EQ(GuiGetModal(), &dialog);
  EXPECT_EQ(GuiDispatchKeyEvent(VirtualKey(27), 1), 1);
  EXPECT_EQ(dialog.cancels, 1);
  EXPECT_FALSE(dialog.IsVisible());
  EXPECT_EQ(GuiGetModal(), nullptr);
}

TEST_F(GameDialogTest, RepeatedShowAndHideChangeThingsOnce) {
  RunGame(false);
  CBindGroup* game = g_pConsole->FindBindGroup("Game");
  // Gives the dialog's group something to cover. Without it an extra pop on the second hide would
  // go unnoticed.
  g_pConsole->PushBindGroup(game);
  CCountingDialog dialog("RepeatDialog", 0x1F);
  ASSERT_NE(dialog.GetBindGroup(), nullptr);
  EXPECT_STREQ(dialog.GetBindGroupName().GetText(), "RepeatDialog");
  // The second pass must change nothing: the depth stays 1 instead of growing to 2, and one
  // request is recorded for two shows.
  for (int i = 0; i < 2; ++i) {
    dialog.SetVisible(true);
    EXPECT_EQ(ModalDepth(), 1u);
    EXPECT_EQ(GuiGetModal(), &dialog);
    EXPECT_TRUE(GroupActive("RepeatDialog"));
    EXPECT_FALSE(GroupActive("Game"));
  }
  EXPECT_EQ(Sent(), (std::vector<std::string>{"request 0"}));
  for (int i = 0; i < 2; ++i) {
    dialog.SetVisible(false);
    EXPECT_EQ(ModalDepth(), 0u);
    EXPECT_FALSE(GroupActive("RepeatDialog"));
    // A second pop would have switched the groups below off.
    EXPECT_TRUE(GroupActive("Game"));
  }
  EXPECT_EQ(Sent(), (std::vector<std::string>{"request 0", "release 0"}));
  // This counts calls, not file reads, so 1 means the repeated show did not even ask for the
  // layout again.
  EXPECT_EQ(dialog.layoutCalls, 1);
}

// A single player game is held by a pause request and its release, a multiplayer game by switching
// the map view, and a session that is absent or being left by neither.
TEST_F(GameDialogTest, HoldingTheGameByFlagsAndSession) {
  struct Case {
    const char* what;
    DWORD flags;
    bool multiplayer;
    DWORD session;  // besides running; ~0 for no game running
    std::vector<std::string> sent;
    std::vector<std::string> viewAfterShow;
    std::vector<std::string> viewAfterHide;
  };
  // The first two rows differ only in the lowest flag bit, which decides whether the game is held.
  // In multiplayer the hide sets mode 0 again unless a player or window pause is in force; then
  // mode 6 stays.
  const std::vector<Case> cases = {
      {"single player", 0x1F, false, 0, {"request 0", "release 0"}, {}, {}},
      {"load or save dialog", 0x1E, false, 0, {}, {}, {}},
      {"no game", 0x1F, false, ~0u, {}, {}, {}},
      {"game being left", 0x1F, false, GAMECONTROL_FLAG_LEAVING, {}, {}, {}},
      {"multiplayer", 0x1F, true, 0, {}, {"SetMode 6"}, {"SetMode 6", "SetMode 0"}},
      {"multiplayer, player pause", 0x1F, true, GAMECONTROL_FLAG_PAUSED_USER, {}, {"SetMode 6"}, {"SetMode 6"}},
      {"multiplayer, window pause", 0x1F, true, GAMECONTROL_FLAG_PAUSED_MESSAGE, {}, {"SetMode 6"}, {"SetMode 6"}},
      {"multiplayer, no game", 0x1F, true, ~0u, {}, {}, {}},
      {"multiplayer, without hold", 0x0E, true, 0, {}, {}, {}},
  };
  GameUI& ui = MakeUi();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The session flags outlast a row, so the previous row's pause or leaving flag would otherwise
    // leak into this one.
    SetFlags(GAMECONTROL_FLAG_RUNNING | GAMECONTROL_FLAG_LEAVING | GAMECONTROL_FLAG_PAUSED_USER |
                 GAMECONTROL_FLAG_PAUSED_MESSAGE,
             false);
    if (c.session != ~0u) RunGame(c.multiplayer, c.session);
    // RunGame sets this too, but it is skipped for rows without a game, and "multiplayer, no game"
    // still needs it.
    m_Switch.multiplayer = c.multiplayer;
    // The paused rows end in mode 6, so each row starts from the normal mode again, with the
    // recorded calls emptied afterwards.
    m_MapView.mode = MAPVIEW_MODE_NORMAL;
    m_MapView.calls.clear();
    Sent().clear();
    {
      // The dialog is destroyed before the messages are compared, so a second release sent by its
      // destructor would show up.
      CCountingDialog dialog("HoldDialog", c.flags);
      dialog.SetVisible(true);
      EXPECT_EQ(m_MapView.calls, c.viewAfterShow);
      dialog.SetVisible(false);
    }
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(m_MapView.calls, c.viewAfterHide);
    ui.UnlockHud();
  }
}

// Centring gives (1280 - 400) / 2 = 440 and (1024 - 300) / 2 = 362. A game is running, so the
// absence of pause messages comes from the flags and not from the session.
TEST_F(GameDialogTest, LoadAndSaveFlagsAreModalCentredWithTheirGroup) {
  RunGame(false);
  CCountingDialog dialog("SaveDialog", 0x1E);
  EXPECT_EQ(dialog.GetParent(), nullptr);
  dialog.SetVisible(true);
  EXPECT_EQ(dialog.GetParent(), GuiGetActiveDesktop());
  EXPECT_EQ(GuiGetModal(), &dialog);
  EXPECT_TRUE(GroupActive("SaveDialog"));
  // The layout makes it 400 x 300; the desktop is 1280 x 1024.
  EXPECT_EQ(dialog.GetObjectRect(), (SRect{440, 362, 840, 662}));
  EXPECT_TRUE(Sent().empty());
}

// The dialog joins the desktop on show and leaves it on hide. Child 0 is the front one, as the
// sibling test below also relies on.
TEST_F(GameDialogTest, DesktopOnlyWhileShown) {
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  CCountingDialog dialog("ShowPlayer", 0x0E);
  EXPECT_EQ(dialog.GetParent(), nullptr);
  dialog.SetVisible(true);
  EXPECT_EQ(dialog.GetParent(), desktop);
  EXPECT_EQ(desktop->GetChildAt(0), &dialog);
  dialog.SetVisible(false);
  EXPECT_EQ(dialog.GetParent(), nullptr);
  EXPECT_FALSE(desktop->IsChild(&dialog));
}

// The last show is the real check: the dialog created and shown first must come to the front
// again, so the order follows the latest show.
TEST_F(GameDialogTest, ShowingRaisesADialogAboveItsSiblings) {
  CCountingDialog lower("Lower", 0x10);
  CCountingDialog upper("Upper", 0x10);
  lower.SetVisible(true);
  upper.SetVisible(true);
  EXPECT_EQ(GuiGetActiveDesktop()->GetChildAt(0), &upper);
  upper.SetVisible(false);
  lower.SetVisible(false);
  lower.SetVisible(true);
  EXPECT_EQ(GuiGetActiveDesktop()->GetChildAt(0), &lower);
}

// The inner dialog leaves scope while still shown, so its destructor has to do all the hide steps.
// "Below" lacks the hold bit, so both messages belong to "Doomed", and modality and keys must fall
// back to "Below".
TEST_F(GameDialogTest, DestroyingAShownPausingDialogUndoesEverything) {
  RunGame(false);
  CBindGroup* game = g_pConsole->FindBindGroup("Game");
  g_pConsole->PushBindGroup(game);
  CCountingDialog below("Below", 0x1E);
  below.SetVisible(true);
  {
    CCountingDialog dialog("Doomed", 0x1F);
    dialog.SetVisible(true);
    EXPECT_EQ(ModalDepth(), 2u);
  }
  EXPECT_EQ(Sent(), (std::vector<std::string>{"request 0", "release 0"}));
  EXPECT_EQ(ModalDepth(), 1u);
  EXPECT_EQ(GuiGetModal(), &below);
  EXPECT_FALSE(GroupActive("Doomed"));
  EXPECT_TRUE(GroupActive("Below"));
}

TEST_F(GameDialogTest, LayoutIsReadOnceOnTheFirstShowAndKeepsCodeMadeChildren) {
  CCountingDialog dialog("LayoutDialog", 0x1E);
  // Made with a 5 x 5 rect so that the layout's 100 x 30 is easy to see. The layout must adopt
  // this object by name; a second "Ok" would leave code that holds this pointer with the wrong
  // button.
  auto* ok = new CGuiButton("Ok", SRect{0, 0, 5, 5});
  dialog.AddChild(ok);
  EXPECT_EQ(m_Files.Opens(kLayoutPath), 0);
  EXPECT_FALSE(dialog.IsLayoutLoaded());
  dialog.SetVisible(true);
  dialog.SetVisible(false);
  dialog.SetVisible(true);
  EXPECT_EQ(m_Files.Opens(kLayoutPath), 1);
  EXPECT_EQ(dialog.layoutCalls, 1);
  EXPECT_TRUE(dialog.IsLayoutLoaded());
  EXPECT_EQ(dialog.FindChild("Ok", false), ok);
  EXPECT_EQ(ok->GetObjectRect(), (SRect{20, 30, 120, 60}));
  EXPECT_NE(dialog.FindChild("Extra", false), nullptr);
  // The layout neither renames the dialog nor decides its visibility.
  EXPECT_STREQ(dialog.GetName().GetText(), "LayoutDialog");
  dialog.SetVisible(false);
  CCountingDialog early("Early", 0x1E);
  // Loading ahead of the first show must not show the dialog, although the layout says Visible
  // yes.
  early.EnsureLayoutLoaded();
  EXPECT_FALSE(early.IsVisible());
}

TEST_F(GameDialogTest, BadLayoutsStillOpenWithTheCodeMadeChildren) {
  // Each row spoils the layout in one way. Whatever the reader makes of it, the "Ok" found by name
  // must still be the button made in code.
  const std::vector<std::pair<const char*, std::string>> layouts = {
      {"missing", ""},
      {"not xml", "<Dialog Class=\"CGuiWindow\" Name=\"x\"><Children>"},
      {"wrong root class", "<Dialog Class=\"CGuiButton\" Name=\"x\" ObjectRect=\"0 0 50 50\"/>"},
      {"child of another class",
       "<Dialog Class=\"CGuiWindow\" Name=\"x\"><Children><Object Class=\"TextBox\" Name=\"Ok\"/></Children></Dialog>"},
      {"child misnamed",
       "<Dialog Class=\"CGuiWindow\" Name=\"x\"><Children><Object Class=\"Button\" Name=\"Okay\"/></Children></Dialog>"},
      {"child twice",
       "<Dialog Class=\"CGuiWindow\" Name=\"x\"><Children><Object Class=\"Button\" Name=\"Ok\" ObjectRect=\"1 1 +9 +9\"/>"
       "<Object Class=\"Button\" Name=\"Ok\" ObjectRect=\"2 2 +9 +9\"/></Children></Dialog>"},
  };
  for (const auto& [what, text] : layouts) {
    SCOPED_TRACE(what);
    // A path for each row lets the open count start from zero. When the text is empty no file is
    // put at all.
    const std::string path = std::string("Gui\\Bad") + what + ".xml";
    if (!text.empty()) m_Files.Put(path, Bytes(text.c_str()));
    CCountingDialog dialog("BadLayout", 0x1E, path.c_str());
    auto* ok = new CGuiButton("Ok", SRect{0, 0, 5, 5});
    int clicks = 0;
    struct Counter {
      int* n;
      INT On(CGuiButton*) { return ++*n; }
    } counter{&clicks};
    CGuiButtonEventSink sink(&counter, &Counter::On);
    ok->m_Clicked.Add(&sink);
    dialog.AddChild(ok);
    dialog.SetVisible(true);
    EXPECT_TRUE(dialog.IsVisible());
    // True even after a failed read: the flag means that loading was tried. That is why the second
    // show below does not open the file again and the count stays 1.
    EXPECT_TRUE(dialog.IsLayoutLoaded());
    EXPECT_STREQ(dialog.GetName().GetText(), "BadLayout");
    EXPECT_EQ(dialog.FindChild("Ok", false), ok);
    ok->Click();
    EXPECT_EQ(clicks, 1);
    dialog.SetVisible(false);
    dialog.SetVisible(true);
    EXPECT_EQ(m_Files.Opens(path), 1);
  }
}

TEST_F(GameDialogTest, TheOpeningKeyFinishesUnderTheOldBindings) {
  struct Watcher {
    std::vector<std::string> seen;
    // Notes which bindings were in force at the moment of the event. "game" means just that the
    // dialog's group was not active yet.
    INT On(SGuiKeyEvent event, INT down) {
      seen.push_back(std::to_string(event.wKey) + (down != 0 ? " down" : " up") +
                     (GroupActive("KeyedDialog") ? " dialog" : " game"));
      return 0;
    }
  } watcher;
  CGuiKeyHook hook(&watcher, &Watcher::On);
  GuiGetKeyHooks().Add(&hook);
  CCountingDialog dialog("KeyedDialog", 0x1E);
  SGuiKeyEvent key;
  key.wKey = 0x3B;
  // Stands for a key still down when the dialog opens, such as the one that opened it.
  GuiInteraction().heldKeys.push_back(key);
  dialog.SetVisible(true);
  // 0x3B is 59. The show must send the release before it pushes its own group; otherwise the
  // game's binding would get the press but not the release.
  EXPECT_EQ(watcher.seen, (std::vector<std::string>{"59 up game"}));
  EXPECT_TRUE(GuiInteraction().heldKeys.empty());
  EXPECT_TRUE(GroupActive("KeyedDialog"));
}

// A dialog that outlives the console it was made under (a program-long
// dialog and a console made again) uses the group of the console of the
// moment, never the freed one.
TEST_F(GameDialogTest, ADialogMadeUnderAnEarlierConsoleUsesTheCurrentOnesGroup) {
  CCountingDialog dialog("LongDialog", 0x1E);
  ASSERT_NE(dialog.GetBindGroup(), nullptr);
  // Done while the old console still exists. The variables are made again only after the new
  // console has its groups.
  ui::ReleaseConsoleVariables();
  g_pConsole->Shutdown();
  g_pConsole = nullptr;
  ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
  gameui_test::CreateGameBindGroups();
  ui::InitConsoleVariables();
  g_pConsole->PushBindGroup(g_pConsole->FindBindGroup("Game"));
  dialog.SetVisible(true);
  EXPECT_TRUE(GroupActive("LongDialog"));
  // Nothing here makes this group in the new console, so the dialog has to do it by name. A
  // pointer kept from construction would fail the comparison.
  EXPECT_EQ(dialog.GetBindGroup(), g_pConsole->FindBindGroup("LongDialog"));
  dialog.SetVisible(false);
  EXPECT_FALSE(GroupActive("LongDialog"));
  EXPECT_TRUE(GroupActive("Game"));
}

// The space makes the name unusable. With no group pushed on show, the hide must not pop one, or
// it would switch "Game" off.
TEST_F(GameDialogTest, ANameTheConsoleRefusesGivesNoGroup) {
  CBindGroup* game = g_pConsole->FindBindGroup("Game");
  g_pConsole->PushBindGroup(game);
  CCountingDialog dialog("two words", 0x1E);
  EXPECT_EQ(dialog.GetBindGroup(), nullptr);
  dialog.SetVisible(true);
  dialog.SetVisible(false);
  EXPECT_TRUE(GroupActive("Game"));
}

// The console must hold its own copy of the name, since the dialog's string is gone by the time it
// is read.
TEST_F(GameDialogTest, GroupNameOutlivesTheDialog) {
  { CCountingDialog dialog("ShortLived", 0x1E); }
  CBindGroup* group = g_pConsole->FindBindGroup("ShortLived");
  ASSERT_NE(group, nullptr);
  EXPECT_STREQ(g_pConsole->GetBindGroupName(group), "ShortLived");
}

}  // namespace

namespace {

// Unlike the dialogs above, this one has its layout loaded before its first show. Its close button
// must take the full hide path: off the desktop and with the pause released.
TEST_F(GameDialogTest, TheOptionsDialogStandsOnTheBase) {
  RunGame(false);
  COptionsDialog* options = ui::globals::GetOptionsDialog();
  EXPECT_STREQ(options->GetName().GetText(), "Options");
  EXPECT_STREQ(options->GetLayoutFile().GetText(), "Gui\\Options.xml");
  EXPECT_EQ(options->GetDialogFlags(), 0x0Fu);
  EXPECT_TRUE(options->IsLayoutLoaded());
  EXPECT_EQ(options->GetParent(), nullptr);
  options->SetVisible(true);
  EXPECT_EQ(options->GetParent(), GuiGetActiveDesktop());
  EXPECT_EQ(GuiGetModal(), options);
  EXPECT_TRUE(GroupActive("Options"));
  options->GetCloseButton().Click();
  EXPECT_FALSE(options->IsVisible());
  EXPECT_EQ(options->GetParent(), nullptr);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"request 0", "release 0"}));
}

}  // namespace
