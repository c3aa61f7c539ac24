// The settings panel on a fixture settings window: the lists a game file
// allows, the lock rules, the handlers' writes into the game control's
// settings (mirrored into the "g_" variables of a hosted custom game) and
// Apply.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/gamefiles/tests/GameFileRecordBuilder.h"
#include "game/gamefiles/tests/GameFileTestSupport.h"
#include "game/session/GameControl.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiTextBox.h"
#include "menus/GameSettingsPanel.h"
#include "menus/tests/MenuTestSupport.h"
#include "net/NetSystem.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioPackage.h"
#include "world/scenario/tests/ScenarioChunkBytes.h"

namespace {

// A panel that counts the page switches it is asked for.
class CCountingPanel : public CGameSettingsPanel {
 public:
  // Counts and then passes the call on, so the pages still switch and a test can check both the
  // count and the visible page.
  INT OnBasicOptions(CGuiButton* button) override {
    ++m_nBasic;
    return CGameSettingsPanel::OnBasicOptions(button);
  }
  int m_nBasic = 0;
};

// The settings, the created flag and the console variables are global, so each test starts from
// values set here and not from what the last one left. The fixture's window and link are fresh for
// each test, as googletest makes a new fixture object every time.
class GameSettingsPanelTest : public menus_test::MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    for (const char* name : {"g_GameName", "g_GameDesc", "g_Type", "g_NumTeams", "g_Speed", "g_Observers",
                             "g_Visibility", "g_FullSharedUnitControl", "g_LockTeams"})
      g_pConsole->ResetVariable(g_pConsole->FindVariable(name));
    link.dwFlags = kGameSessionCustomGame;
    link.SetSessionSettings(&Settings());
    Settings().Clear();
    // The expectations below lean on these start values. With 3 teams stored, for instance, a list
    // of 2 to 4 selects 3, while a list holding only 2 selects nothing.
    Settings().SetType(1, true);
    Settings().SetNumTeams(3, true);
    Settings().SetSpeed(2, true);
    Settings().SetObservers(1, true);
    Settings().SetVisibility(2, true);
    Settings().SetGameName("Evening game", true);
    Settings().SetGameDesc("", true);
    Settings().SetLockTeams(false, true);
    Settings().SetFullSharedUnitControl(false, true);
    // Multiplayer is the default here; without it the list of observers is locked.
    NetInitialize(true);
    m_pWindow = FixtureWindow("SettingsWindow.xml");
  }
  void TearDown() override {
    NetInitialize(false);
    // The game control outlives the fixture. Left set, the flag would lock the name box and the
    // speed in later tests.
    g_GameControl.SetFlag(GAMECONTROL_FLAG_CREATED, false);
    Settings().Clear();
    MenuFixture::TearDown();
  }

  static CGameSettings& Settings() { return g_GameControl.GetGameSettings(); }
  template <class T>
  T* Control(const char* name) {
    // Gives null for a missing control and for one of another class alike. The tests use the
    // result unchecked, so the name and type must fit the fixture layout.
    return dynamic_cast<T*>(m_pWindow->FindChild(name, true));
  }
  CGuiComboBox* Combo(const char* name) { return Control<CGuiComboBox>(name); }
  // The entries' values in list order, read from their user data so that the checks do not depend
  // on the texts shown.
  static std::vector<int> Values(CGuiComboBox* box) {
    std::vector<int> values;
    for (INT i = 0; i < box->GetItemCount(); ++i) values.push_back(static_cast<int>(box->GetRoot()->GetSubItem(i)->GetUserData()));
    return values;
  }
  static int Selected(CGuiComboBox* box) {
    // -1 means that no entry is selected, which a list does when it lacks the stored value.
    return box->GetSelectedItem() != nullptr ? static_cast<int>(box->GetSelectedItem()->GetUserData()) : -1;
  }
  // The player's pick in a list: the entry selected and the list's event.
  static void Choose(CGuiComboBox* box, int value) {
    // The event carries the box and not the value, so the selection has to be in place before the
    // broadcast. A failed assertion here leaves only this helper; the test itself goes on.
    ASSERT_TRUE(box->SelectByData(static_cast<DWORD>(value))) << value;
    box->m_OnChange.Broadcast<CCollectAll<INT>>(box, "");
  }
  bool Enabled(const char* name) { return !m_pWindow->FindChild(name, true)->IsDisabled(); }

  CScopedSettingsConsole console;
  CTestSessionLink link;
  // Refers to link, so link must be declared before it and is destroyed after it.
  CScopedSessionLink scoped{link};
  CGuiWindow* m_pWindow = nullptr;
  CGameFile m_File;
  CGameSettingsPanel m_Panel;
};

TEST_F(GameSettingsPanelTest, TheListsFollowTheFileAndTheLockRules) {
  struct SCase {
    const char* name;
    std::function<void(CGameFileRecordBuilder&)> file;  // null: no file
    // The cases use 0 for a scenario, 1 for a saved game and 2 for a replay.
    int kind;
    bool multiplayer;
    int type;  // the current game's
    std::vector<int> types;
    bool typesEnabled;
    // Teams are listed only when the current type is 2; for the others the list is empty and
    // disabled.
    std::vector<int> teams;
    bool teamsEnabled;
    std::vector<int> observers;
    int observer;
    bool observersEnabled;
    bool lockChecked;
    bool lockEnabled;
    bool sharedEnabled;
    bool visibilityEnabled;
  };
  const std::vector<int> all = {0, 1, 2, 3};
  // With type 2 the highest team count in the cases is half the players: 4 give only 2, and 8 give
  // 2 to 4. Two players would make a single team, so type 2 is not offered to them. Without
  // scenario information the list runs to 6. A list with one entry is disabled, as there is
  // nothing to choose. The lock box follows the type: checked and disabled for type 2, free for
  // type 1 in an unlocked game, disabled for type 0.
  const SCase cases[] = {
      {"4 players: teams 2", [](auto& f) { f.Players(4); }, 0, true, 2, {1, 2}, true, {2}, false, all, 1, true, true,
       false, true, true},
      {"8 players: teams 2 to 4", [](auto& f) { f.Players(8); }, 0, true, 2, {1, 2}, true, {2, 3, 4}, true, all, 1,
       true, true, false, true, true},
      {"no scenario information: teams 2 to 6", [](auto&) {}, 0, true, 2, {1, 2}, true, {2, 3, 4, 5, 6}, true, all, 1,
       true, true, false, true, true},
      {"2 players: no team game", [](auto& f) { f.Players(2); }, 0, true, 1, {1}, false, {}, false, all, 1, true,
       false, true, true, true},
      {"the file's own settings: type 0 alone", [](auto& f) { f.Settings(0); }, 0, true, 1, {0}, false, {}, false, all,
       1, true, false, false, false, true},
      {"a scenario allowing observer mode 2 only", [](auto& f) { f.Players(6).Restricted({2}, {0, 1, 2}); }, 0, true, 1, {1, 2},
       true, {}, false, {2}, 2, false, false, true, true, true},
      {"single player: no observers", [](auto&) {}, 0, false, 1, {1, 2}, true, {}, false, all, 1, false, false, true,
       true, true},
      {"a saved game locks the lists", [](auto&) {}, 1, true, 2, {1, 2}, false, {2, 3, 4, 5, 6}, false, all, 1, false,
       true, false, false, false},
      {"a replay as well", [](auto&) {}, 2, true, 1, {1, 2}, false, {}, false, all, 1, false, false, false, false,
       false},
      {"no file locks the lists", nullptr, 0, true, 1, {1, 2}, false, {}, false, all, 1, false, false, false, false,
       false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the panel attaches and refreshes, because whether the observers can be chosen
    // depends on it.
    NetInitialize(c.multiplayer);
    Settings().SetType(c.type, true);
    m_File.Clear();
    CGameFileRecordBuilder builder(m_File);
    if (c.file) c.file(builder);
    // The same window is attached again for every case, so Refresh must replace the lists of the
    // case before and not add to them.
    ASSERT_TRUE(m_Panel.Attach(m_pWindow, c.kind, false));
    m_Panel.Refresh(c.file ? &m_File : nullptr);
    EXPECT_EQ(Values(Combo("GameTypeCmb")), c.types);
    EXPECT_EQ(Enabled("GameTypeCmb"), c.typesEnabled);
    EXPECT_EQ(Values(Combo("NumTeamsCmb")), c.teams);
    // The stored count of 3 is selected only if the list reaches it. For 4 players the list is
    // {2}, and the panel then selects nothing rather than moving to the nearest entry.
    if (!c.teams.empty()) EXPECT_EQ(Selected(Combo("NumTeamsCmb")), 3 <= c.teams.back() ? 3 : -1);
    EXPECT_EQ(Enabled("NumTeamsCmb"), c.teamsEnabled);
    EXPECT_EQ(Values(Combo("ObserversCmb")), c.observers);
    EXPECT_EQ(Selected(Combo("ObserversCmb")), c.observer);
    EXPECT_EQ(Enabled("ObserversCmb"), c.observersEnabled);
    EXPECT_EQ(Control<CGuiCheckBox>("LockTeamsChk")->IsChecked(), c.lockChecked);
    EXPECT_EQ(Enabled("LockTeamsChk"), c.lockEnabled);
    EXPECT_EQ(Enabled("FullSharedUnitControlChk"), c.sharedEnabled);
    EXPECT_EQ(Enabled("VisibilityCmb"), c.visibilityEnabled);
    // The speed stays selectable until the game is created.
    EXPECT_TRUE(Enabled("GameSpeedScr"));
    EXPECT_TRUE(Enabled("GameNameTxt"));
  }
}

TEST_F(GameSettingsPanelTest, ACreatedGameLocksTheNameAndALockedOneTheSpeed) {
  // The speed depends on this flag and not on the kind: the saved game in the table above, not yet
  // created, keeps its speed enabled.
  g_GameControl.SetFlag(GAMECONTROL_FLAG_CREATED, true);
  ASSERT_TRUE(m_Panel.Attach(m_pWindow, 1, false));
  m_Panel.Refresh(&m_File);
  EXPECT_FALSE(Enabled("GameSpeedScr"));
  EXPECT_FALSE(Enabled("GameSpeedTagLbl2"));
  EXPECT_FALSE(Enabled("GameNameTxt"));
  EXPECT_TRUE(Control<CGuiTextBox>("GameDescTxt")->IsReadOnly());
  // Unlocked, the speed of a created game can still change.
  m_Panel.SetLocked(false, true);
  EXPECT_TRUE(Enabled("GameSpeedScr"));
  // Neither lock is enough on its own: with (false, true) and with (true, false) the speed of a
  // created game stays enabled.
  m_Panel.SetLocked(true, false);
  EXPECT_TRUE(Enabled("GameSpeedScr"));
  EXPECT_TRUE(m_Panel.IsLocked());
  EXPECT_FALSE(m_Panel.IsSpeedLocked());
  // The disabled name box shows the name fitted to its width.
  Settings().SetGameName("A game name far too long to be shown whole in the name box of the window", true);
  m_Panel.FillGameName();
  const std::string shown = Control<CGuiTextBox>("GameNameTxt")->GetLine(0).GetText();
  // The stored name has no dots at its end, so these come from the fitting.
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
}

TEST_F(GameSettingsPanelTest, TheTypeDecidesTheLockTeamsBox) {
  CGameFileRecordBuilder(m_File).Players(8);
  Settings().SetLockTeams(true, true);
  ASSERT_TRUE(m_Panel.Attach(m_pWindow, 0, false));
  m_Panel.Refresh(&m_File);
  CGuiCheckBox* lock = Control<CGuiCheckBox>("LockTeamsChk");
  // Choosing type 2 checks the box and disables it, and the list of teams is filled at once for
  // the 8 players, without another Refresh.
  Choose(Combo("GameTypeCmb"), 2);
  EXPECT_EQ(Settings().GetType(), 2);
  EXPECT_TRUE(lock->IsChecked());
  EXPECT_FALSE(Enabled("LockTeamsChk"));
  EXPECT_EQ(Values(Combo("NumTeamsCmb")), (std::vector<int>{2, 3, 4}));
  EXPECT_TRUE(Enabled("NumTeamsCmb"));
  // Type 2 keeps the box checked whatever the setting says. With the setting turned off
  // underneath, the unchecked box after the return to type 1 shows that it is filled from the
  // setting again.
  Settings().SetLockTeams(false, true);
  Choose(Combo("GameTypeCmb"), 1);
  EXPECT_FALSE(lock->IsChecked());
  EXPECT_TRUE(Enabled("LockTeamsChk"));
  EXPECT_TRUE(Values(Combo("NumTeamsCmb")).empty());
  EXPECT_FALSE(Enabled("NumTeamsCmb"));
  // Type 0: neither box.
  m_File.Clear();
  // Type 0 is offered only for a file that has it in its own settings, so the list must be
  // refreshed before Choose can find the value.
  CGameFileRecordBuilder(m_File).Settings(0);
  m_Panel.Refresh(&m_File);
  Choose(Combo("GameTypeCmb"), 0);
  EXPECT_FALSE(Enabled("LockTeamsChk"));
  EXPECT_FALSE(Enabled("FullSharedUnitControlChk"));
}

TEST_F(GameSettingsPanelTest, EveryChangeIsWrittenThroughTheSettersAndMirrored) {
  ASSERT_TRUE(m_Panel.Attach(m_pWindow, 0, false));
  m_Panel.Refresh(&m_File);
  // Speeds are stored as 0 to 4 but named from 1: the start value 2 shows Speed.3, and 3 shows
  // Speed.4.
  EXPECT_EQ(Control<CGuiScrollBar>("GameSpeedScr")->GetMaxValue(), 4u);
  EXPECT_STREQ(Control<CGuiLabel>("GameSpeedTagLbl2")->GetText().GetText(), "GameSettings.Speed.3.Name");
  Control<CGuiScrollBar>("GameSpeedScr")->SetValue(3, true);
  EXPECT_EQ(Settings().GetSpeed(), 3);
  EXPECT_EQ(ConsoleText("g_Speed"), "3");
  EXPECT_STREQ(Control<CGuiLabel>("GameSpeedTagLbl2")->GetText().GetText(), "GameSettings.Speed.4.Name");
  // The type comes before the team count, because under type 1 the list of teams is empty and
  // Choose would find no 4 in it.
  Choose(Combo("GameTypeCmb"), 2);
  EXPECT_EQ(ConsoleText("g_Type"), "2");
  Choose(Combo("NumTeamsCmb"), 4);
  EXPECT_EQ(Settings().GetNumTeams(), 4);
  EXPECT_EQ(ConsoleText("g_NumTeams"), "4");
  Choose(Combo("ObserversCmb"), 3);
  EXPECT_EQ(ConsoleText("g_Observers"), "3");
  Choose(Combo("VisibilityCmb"), 0);
  EXPECT_EQ(Settings().GetVisibility(), 0);
  EXPECT_EQ(ConsoleText("g_Visibility"), "0");
  Control<CGuiCheckBox>("FullSharedUnitControlChk")->Check();
  EXPECT_TRUE(Settings().IsFullSharedUnitControl());
  EXPECT_EQ(ConsoleText("g_FullSharedUnitControl"), "1");
  // Back to type 1, since type 2 holds the lock box checked and disabled and leaves nothing to
  // change.
  Choose(Combo("GameTypeCmb"), 1);
  Control<CGuiCheckBox>("LockTeamsChk")->Check();
  EXPECT_TRUE(Settings().IsLockTeams());
  EXPECT_EQ(ConsoleText("g_LockTeams"), "1");
}

TEST_F(GameSettingsPanelTest, ApplyStoresEveryControlAndTypeZeroIsNotRemembered) {
  CGameFileRecordBuilder(m_File).Settings(0);
  SetConsoleText("g_Type", "1");
  ASSERT_TRUE(m_Panel.Attach(m_pWindow, 0, false));
  m_Panel.Refresh(&m_File);
  auto* name = Control<CGuiTextBox>("GameNameTxt");
  // Refresh put the stored name into the box, so it is emptied before the new one goes in.
  name->Clear();
  name->AddLine("Night raid", '\n');
  auto* desc = Control<CGuiTextBox>("GameDescTxt");
  desc->Clear();
  desc->AddLine("First line\nSecond line", '\n');
  // The text is split into lines at '\n' on the way in and joined with it on the way out, so a
  // description of several lines survives the box unchanged.
  EXPECT_STREQ(m_Panel.GetGameDesc().GetText(), "First line\nSecond line");
  Control<CGuiScrollBar>("GameSpeedScr")->SetValue(4, false);
  // The entry is selected without the broadcast that Choose sends, so it is left to Apply to read
  // the controls and store what they hold.
  Combo("VisibilityCmb")->SelectByData(1);
  Control<CGuiCheckBox>("FullSharedUnitControlChk")->SetChecked(true);
  m_Panel.Apply();
  EXPECT_STREQ(Settings().GetGameName(), "Night raid");
  EXPECT_STREQ(Settings().GetGameDesc().GetText(), "First line\nSecond line");
  EXPECT_EQ(Settings().GetType(), 0);
  // Type 0 reaches the game's settings but not the variable, which keeps the 1 from before. The
  // name and the speed below are written to both.
  EXPECT_EQ(ConsoleText("g_Type"), "1");
  EXPECT_EQ(ConsoleText("g_GameName"), "Night raid");
  EXPECT_EQ(Settings().GetSpeed(), 4);
  EXPECT_EQ(ConsoleText("g_Speed"), "4");
  EXPECT_EQ(Settings().GetVisibility(), 1);
  EXPECT_EQ(Settings().GetObservers(), 1);
  EXPECT_TRUE(Settings().IsFullSharedUnitControl());
}

TEST_F(GameSettingsPanelTest, TheBasicPageIsShownFirstAndTheSwitchesToggleThePages) {
  CCountingPanel panel;
  ASSERT_TRUE(panel.Attach(m_pWindow, 0, false));
  // Attach asks for the basic page itself, so the count is 1 before any click; the clicks below
  // add to it.
  EXPECT_EQ(panel.m_nBasic, 1);
  auto* basic = Control<CGuiButton>("BasicOptionsBtn");
  auto* advanced = Control<CGuiButton>("AdvancedOptionsBtn");
  EXPECT_TRUE(m_pWindow->FindChild("BasicWnd", true)->IsVisible());
  EXPECT_FALSE(m_pWindow->FindChild("AdvancedWnd", true)->IsVisible());
  EXPECT_TRUE(basic->IsToggled());
  advanced->Click();
  EXPECT_FALSE(m_pWindow->FindChild("BasicWnd", true)->IsVisible());
  EXPECT_TRUE(m_pWindow->FindChild("AdvancedWnd", true)->IsVisible());
  EXPECT_TRUE(advanced->IsToggled());
  EXPECT_FALSE(basic->IsToggled());
  // Through the class's table: the subclass hears the switch.
  basic->Click();
  EXPECT_EQ(panel.m_nBasic, 2);
  EXPECT_TRUE(m_pWindow->FindChild("BasicWnd", true)->IsVisible());
  // The unused name box and the private-game box are hidden.
  EXPECT_FALSE(m_pWindow->FindChild("GameNameTxt_2", true)->IsVisible());
  EXPECT_FALSE(m_pWindow->FindChild("PrivateGameChk", true)->IsVisible());
}

TEST_F(GameSettingsPanelTest, ALayoutWithoutBasicPageShowsEveryControlAndNeverSwitches) {
  CGuiWindow* flat = FixtureWindow("SettingsWindowFlat.xml");
  CCountingPanel panel;
  ASSERT_TRUE(panel.Attach(flat, 0, false));
  panel.Refresh(&m_File);
  // With no basic page there is nothing to switch between: Attach does not ask for the page, and
  // the advanced button in the layout is not made a toggle.
  EXPECT_EQ(panel.m_nBasic, 0);
  auto* advanced = dynamic_cast<CGuiButton*>(flat->FindChild("AdvancedOptionsBtn", true));
  EXPECT_FALSE(advanced->IsToggleButton());
  for (const char* name : {"GameNameTxt", "GameTypeCmb", "ObserversCmb", "LockTeamsChk"})
    EXPECT_TRUE(flat->FindChild(name, true)->IsVisible()) << name;
}

// Attach is all or nothing. After a refusal, Refresh, Apply and SetLocked do nothing, and the
// controls that were found keep neither entries nor handlers.
TEST_F(GameSettingsPanelTest, AWindowWithoutARequiredControlIsRefusedAndTheSettingsStayUntouched) {
  for (const char* missing : {"GameNameTxt", "GameSpeedScr", "LockTeamsChk", "ObserversCmb"}) {
    SCOPED_TRACE(missing);
    CGuiWindow* flat = FixtureWindow("SettingsWindowFlat.xml");
    delete flat->FindChild(missing, true);
    // The type list is never the control taken away, so it is there in each round to show whether
    // the refused panel touched it.
    auto* type = dynamic_cast<CGuiComboBox*>(flat->FindChild("GameTypeCmb", true));
    CGameSettingsPanel panel;
    EXPECT_FALSE(panel.Attach(flat, 0, false));
    EXPECT_FALSE(panel.IsAttached());
    panel.Refresh(&m_File);
    panel.Apply();
    panel.SetLocked(true, true);
    EXPECT_EQ(type->GetItemCount(), 0);
    EXPECT_EQ(type->m_OnChange.GetCount(), 0);
    EXPECT_STREQ(panel.GetGameName().GetText(), "");
    // An Apply that ran without its controls would have stored an empty name here.
    EXPECT_STREQ(Settings().GetGameName(), "Evening game");
    delete flat;
  }
  // A control of another class counts as missing.
  CGuiWindow* flat = FixtureWindow("SettingsWindowFlat.xml");
  delete flat->FindChild("VisibilityCmb", true);
  // The name is found but the class is wrong, so a search by name alone would not be enough.
  flat->AddChild(new CGuiLabel("VisibilityCmb", SRect{0, 0, 10, 10}));
  EXPECT_FALSE(m_Panel.Attach(flat, 0, false));
}

TEST_F(GameSettingsPanelTest, AttachingAgainLetsTheFirstWindowGo) {
  CGuiWindow* other = FixtureWindow("SettingsWindowFlat.xml");
  ASSERT_TRUE(m_Panel.Attach(m_pWindow, 0, false));
  m_Panel.Refresh(&m_File);
  ASSERT_TRUE(m_Panel.Attach(other, 0, false));
  m_Panel.Refresh(&m_File);
  // The first window still exists and its bar still announces changes, but the panel no longer
  // listens, so the speed stays at the 2 from SetUp. The same step on the second window does reach
  // the settings.
  Control<CGuiScrollBar>("GameSpeedScr")->SetValue(0, true);
  EXPECT_EQ(Settings().GetSpeed(), 2);
  dynamic_cast<CGuiScrollBar*>(other->FindChild("GameSpeedScr", true))->SetValue(1, true);
  EXPECT_EQ(Settings().GetSpeed(), 1);
}

// A scenario file of four player slots read by the game file's own reader.
TEST_F(GameSettingsPanelTest, AScenarioFileOfFourPlayersOffersTwoTeams) {
  using namespace scenario_bytes;
  CTempTree tree;
  // The folder is the session's install folder and the scenario is written below it, so the file
  // is read from the temporary tree.
  link.install = tree.Folder("install");
  std::vector<ChunkBytes> slots;
  for (int i = 0; i < 4; ++i) slots.push_back(ChunkBlock(10, {ChunkValue<DWORD>(25, i == 0 ? 2u : 3u)}));
  CScenario scenario(false);
  scenario.m_PlayerSetup = ChunkStream(slots);
  scenario.m_strAuthor = "Four corners";
  const std::string path = link.install + "Scenario/Four.scn";
  WriteFileBytes(path, BuildScenarioPackage(scenario));
  // Must hold before the lists are checked: an empty record offers 2 to 6 teams, and the failure
  // would then look like one of the panel.
  ASSERT_EQ(m_File.Load(path.c_str(), nullptr, -1, -1, false, nullptr, nullptr, nullptr, nullptr, false),
            kGameFileLoaded);
  // Set before Refresh, as the list of teams stays empty for type 1.
  Settings().SetType(2, true);
  ASSERT_TRUE(m_Panel.Attach(m_pWindow, m_File.GetKind(), false));
  m_Panel.Refresh(&m_File);
  EXPECT_EQ(Values(Combo("GameTypeCmb")), (std::vector<int>{1, 2}));
  // The same list as for 4 players in the table above, but here the count comes from the slots in
  // the file and not from the record builder.
  EXPECT_EQ(Values(Combo("NumTeamsCmb")), (std::vector<int>{2}));
}

}  // namespace
