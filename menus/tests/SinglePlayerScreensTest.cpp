// The single-player menu and the create-game windows on the recording GUI,
// made by the screen builder with the layouts of the data folder, over a
// fixture folder tree: two scenarios (one named in capitals) and a
// sub-folder in the install folder's "Scenario\", a campaign, a saved game
// of the profile and a replay of the save folder. The files' previews come
// from a stand-in reader; the game control's reads and creations are
// stand-ins that record what they were asked.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/errors/ErrorMessages.h"
#include "files/Console.h"
#include "files/TextTable.h"
#include "game/dialogs/GameFileListInsert.h"
#include "game/gamefiles/GameFile.h"
#include "game/gamefiles/tests/GameFileRecordBuilder.h"
#include "game/gamefiles/tests/GameFileTestSupport.h"
#include "game/players/Player.h"
#include "game/players/PlayerSession.h"
#include "game/profile/PlayerProfile.h"
#include "game/session/GameControl.h"
#include "VornaTestPaths.h"
#include "files/XxxLanguage.h"
#include "game/tests/SimulationTestSupport.h"
#include "gamedata/resources/ResourceRoot.h"
#include "gamedata/resources/tests/ResourceTestSupport.h"
#include "gamedata/tables/GameData.h"
#include "gui/Gui.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiLabel.h"
#include "menus/CampaignMenu.h"
#include "menus/CreateGameWnd.h"
#include "gamedata/tables/CampaignCatalogue.h"
#include "menus/FrontEnd.h"
#include "menus/InetPanel.h"
#include "menus/MenuFrame.h"
#include "menus/MultiplayerMenu.h"
#include "menus/SinglePlayerMenu.h"
#include "menus/staging/StagingRoomMenu.h"
#include "menus/tests/MenuTestSupport.h"
#include "net/Lobby.h"
#include "net/NetRoom.h"
#include "net/NetSystem.h"
#include "net/RoomKeys.h"
#include "net/StagingRoomMgr.h"
#include "net/lobby/LobbyClient.h"
#include "net/tests/StagingRoomFixture.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

// The stand-in preview: every file reads, shown under its own name.
bool ReadAnyPreview(const char* path, SGameFilePreview& preview) {
  (void)path;
  preview.strName.clear();
  // Zero marks the file as made for one player. The tests of the LAN and internet windows install
  // readers that set 1 instead, because those windows list files made for more than one player.
  preview.iMultiplayer = 0;
  return true;
}

// Builds the key event that the tests hand straight to a screen's OnKeyEvent. bRepeat is what
// separates a fresh press from the auto-repeat of a held key: with true the screens are expected
// to leave Escape alone, with false to act on it.
SGuiKeyEvent Key(DWORD key, bool repeat) {
  SGuiKeyEvent event;
  event.dwVirtualKey = key;
  event.bRepeat = repeat ? 1 : 0;
  return event;
}

// Base of the fixtures here. SetUp builds the real front end over a temporary folder tree, while
// loading, creating and phase changes are routed into the vectors below. A test therefore drives
// the screens by clicks and keys and reads from m_Loads, m_Creates and m_Phases what they asked
// for. The session link, the calls, the exits and the player limits are global, so whatever SetUp
// installs TearDown has to take back.
class SinglePlayerScreensTest : public menus_test::MenuFixture {
 protected:
  // The order matters: layouts, tables, folders and calls are in place before BuildMenus makes the
  // screens. A test that needs other calls copies the current ones, changes some members and sets
  // them again.
  void SetUp() override {
    MenuFixture::SetUp();
    for (const char* name : {"Gui\\SinglePlayerMenu1280.xml", "Gui\\SinglePlayerCreateGameMenu1280.xml",
                             "Gui\\LanCreateGameMenu1280.xml", "Gui\\inet\\InternetCreateGameWnd.xml",
                             "Gui\\MenuMessageBox.xml", "Gui\\LanStagingRoomMenu1280.xml", "Gui\\Menus\\MainMenu.xml", "Gui\\CampaignMenu1280.xml"}) {
      // Adding 4 skips the "Gui\" prefix, and the loop below turns the remaining backslashes
      // round. "Gui\inet\InternetCreateGameWnd.xml" is thus read from
      // "data/gui/inet/InternetCreateGameWnd.xml", while the file is stored under its unchanged
      // backslash name, by which the screens ask for it.
      std::string relative = std::string("data/gui/") + (name + 4);
      for (char& c : relative)
        if (c == '\\') c = '/';
      m_Files.Put(name, menus_test::SourceBytes(relative));
    }
    // The staging room's force and row layouts come from the staging tests' fixtures, not from the
    // data folder like the layouts above.
    m_Files.Put(STAGINGROOM_FORCE_LAYOUT, menus_test::SourceBytes("menus/staging/tests/fixtures/Force.xml"));
    m_Files.Put(STAGINGROOM_ROW_LAYOUT, menus_test::SourceBytes("menus/staging/tests/fixtures/Row.xml"));
    SetPlayerColorTable(&m_Colors.table);
    // These limits are static members of CPlayer and outlive the test; TearDown sets both back to
    // 0.
    CPlayer::SetMaxNumNormalPlayers(8);
    CPlayer::SetTeamGroupCount(1);
    SRace race;
    std::snprintf(race.szName, sizeof(race.szName), "%s", "Human");
    g_GameData.m_Races.Add(race);

    // The tests append names directly to these paths, as in m_Link.install +
    // "Scenario\\Alpha.scn", so they rely on each one ending in a separator.
    m_Link.install = m_Tree.Folder("install");
    m_Link.save = m_Tree.Folder("save");
    m_Link.profile = m_Tree.Folder("save/Profiles/Alda");
    for (const char* file : {"install/Scenario/Alpha.scn", "install/Scenario/SKIRMISH.SCN",
                             "install/Campaign/Singleplayer/First.cmp", "save/Profiles/Alda/SavedGame/Singleplayer/Evening.sav",
                             "save/Replay/LastReplay.rep", "install/Scenario/notes.txt",
                             // A name that the path layer would read as a way out of the folder.
                             "install/Scenario/..\\Outside.scn"}) {
      // One byte is no real game file; these entries are listed and loaded because the preview
      // reader and loadFile accept whatever they are given. With the real reader, as in the
      // child-process test of the data set's scenario, they drop out of the list. The .txt file is
      // there to be refused by the "*.scn" mask.
      WriteFileBytes((m_Tree.root / file).string(), {'x'});
    }
    // This sub-folder becomes the first row of the scenario list. Selecting it is the way to get
    // CREATEGAME_E_NOFILE in the table of Create cases.
    std::filesystem::create_directories(m_Tree.root / "install/Scenario/Maps");
    XxxSetGameSessionLink(&m_Link);
    SetGameFilePreviewReader(&ReadAnyPreview);

    // The side takes the address of m_dwNow, so a test moves the room's clock by changing that
    // member.
    m_pSide = std::make_unique<SStagingSide>(&m_dwNow, "Alda", false);
    m_pSide->UseSlots(2);
    m_pSide->settings.SetType(1);
    SCreateGameCalls calls;
    // Called when a file is selected and again when a refused room makes the window check its file
    // anew. Counting m_Loads therefore shows how often the window checked, not how many files were
    // chosen.
    calls.loadFile = [this](const char* path, int kind, bool campaign) {
      m_Loads.push_back(path);
      (void)kind;
      (void)campaign;
      return kGameFileLoaded;
    };
    // Only the path, the kind and whether parameters came are kept. The answer is read from
    // m_dwCreateResult at the time of the call, so a test can let the selection succeed and still
    // make the creation fail.
    calls.createGame = [this](const char* path, int kind, GameModeParams* params) {
      m_Creates.emplace_back(path, kind);
      m_bCreateHadParams = params != nullptr;
      return m_dwCreateResult;
    };
    // The rooms open on the fixture's own manager rather than on the one GetStagingRoomMgr
    // returns. Tests of the program's manager replace this call.
    calls.roomMgr = [this] { return &m_pSide->mgr; };
    // Read through the member on each call, so a test changes the answer by setting m_nHumans.
    // With 2, a saved game in the single-player window is refused with
    // CREATEGAME_E_MULTIPLEHUMANS.
    calls.humanCount = [this] { return m_nHumans; };
    SetCreateGameCalls(calls);
    SStagingRoomExits exits;
    // A start is recorded instead of carried out: the phase asked for, and the screen to show once
    // that phase is over.
    exits.requestPhase = [this](int phase, CMenuScreen* back) { m_Phases.emplace_back(phase, back); };
    exits.endGame = [] {};
    SetStagingRoomExits(exits);

    // Released first so that the screens of this test are made anew from the layouts put above.
    ui::ReleaseFrontEnd();
    BuildMenus();
    // The casts below need both screens. A fatal failure in SetUp makes the test framework skip
    // the test's body, while TearDown still runs, so it has to cope with a half-finished SetUp.
    ASSERT_NE(g_pSinglePlayerMenu, nullptr);
    ASSERT_NE(g_pSinglePlayerCreateGameWnd, nullptr);
    m_pMenu = static_cast<CSinglePlayerMenu*>(g_pSinglePlayerMenu);
    m_pWnd = static_cast<CCreateGameWnd*>(g_pSinglePlayerCreateGameWnd);
    // Takes a return screen left pending by earlier work. Otherwise the tests that call
    // TakeMenuReturnScreen later could find a screen they did not cause.
    TakeMenuReturnScreen();
  }
  void TearDown() override {
    // The screens go first: they may still refer to the manager in m_pSide and to the installed
    // calls, both of which are taken away below.
    ui::ReleaseFrontEnd();
    // The screens stand on the menu's desktop, which the GUI deletes.
    SetCreateGameCalls(SCreateGameCalls{});
    // The lambdas in the calls and exits hold this fixture's address. The global slots must be
    // emptied before the object is destroyed.
    SetStagingRoomExits(SStagingRoomExits{});
    SetGameFilePreviewReader(nullptr);
    XxxSetGameSessionLink(nullptr);
    // Destroyed after the screens and the calls that point at its manager, and before the colour
    // table it was set up with is withdrawn.
    m_pSide.reset();
    SetPlayerColorTable(nullptr);
    CPlayer::SetMaxNumNormalPlayers(0);
    CPlayer::SetTeamGroupCount(0);
    g_GameData.m_Races.Reset();
    TakeMenuReturnScreen();
    MenuFixture::TearDown();
  }
  // Showing a screen starts a fade. Stopping the animator puts the screen in its final state at
  // once, so the tests need no frames to pass before they click.
  void ShowMenu() {
    m_pMenu->SetVisible(true);
    g_pGui->m_FadeAnimator.Stop();
  }
  // The window opened by the menu's button of that index.
  void OpenFrom(int button) {
    // Runs the same path as a player: the menu's button hides the menu, sets the kind of request
    // and shows the create-game window. A failed ASSERT here leaves just this helper, not the test
    // that called it.
    ShowMenu();
    m_pMenu->GetButton(button)->Click();
    g_pGui->m_FadeAnimator.Stop();
    ASSERT_TRUE(m_pWnd->IsVisible());
  }
  // The listed entries' file names, in the list's order.
  std::vector<std::string> Listed() const {
    std::vector<std::string> names;
    CGuiFileList* list = m_pWnd->GetFileList();
    for (INT row = 0; row < list->GetRowCount(); ++row) names.emplace_back(list->GetEntry(row)->m_FileName.GetText());
    return names;
  }
  INT RowOf(const char* name) const { return RowIn(m_pWnd, name); }
  // The row of the file in a create-game window's list, or -1.
  static INT RowIn(CCreateGameWnd* wnd, const char* name) {
    // The comparison is exact and respects case, so "Skirmish.scn" and "SKIRMISH.SCN" are two
    // different rows. That matters in the tests where both are listed.
    CGuiFileList* list = wnd->GetFileList();
    for (INT row = 0; row < list->GetRowCount(); ++row)
      if (std::string(list->GetEntry(row)->m_FileName.GetText()) == name) return row;
    return -1;
  }
  // Selects the file in the window's list and clicks "Create".
  static void CreateFrom(CCreateGameWnd* wnd, const char* name) {
    // The fatal checks return from this helper alone. Callers that go on to look at the room wrap
    // it in ASSERT_NO_FATAL_FAILURE, which ends the test when the file is not in the list.
    const INT row = RowIn(wnd, name);
    ASSERT_GE(row, 0) << name;
    wnd->GetFileList()->SelectRow(row);
    wnd->GetCreateButton()->Click();
  }
  void Select(const char* name) {
    const INT row = RowOf(name);
    ASSERT_GE(row, 0) << name;
    // Selecting a row is already enough to have the file checked: it calls loadFile and sets the
    // window's last result before Create is pressed. A folder row gets its result without a load.
    m_pWnd->GetFileList()->SelectRow(row);
  }
  // Returned as a std::string so that EXPECT_EQ against the char pointer from XxxGetErrorText
  // compares the characters and not two addresses.
  std::string BoxText() { return m_pWnd->GetMessageBox().GetTextLabel()->GetText().GetText(); }

  CTempTree m_Tree;
  CTestSessionLink m_Link;
  SStagingColors m_Colors;
  // Declared before m_pSide, which keeps its address. Members are destroyed in reverse order, so
  // the clock outlives its user.
  DWORD m_dwNow = 1000;
  std::unique_ptr<SStagingSide> m_pSide;
  CSinglePlayerMenu* m_pMenu = nullptr;
  CCreateGameWnd* m_pWnd = nullptr;
  std::vector<std::string> m_Loads;
  // Path and kind of each creation asked for, in order. An empty vector proves that Create stopped
  // before it reached the game control.
  std::vector<std::pair<std::string, int>> m_Creates;
  // Phase and return screen of each start request, in the order they came.
  std::vector<std::pair<int, CMenuScreen*>> m_Phases;
  bool m_bCreateHadParams = false;
  // What the next creation answers. kGameFileLoaded is success; another code makes the window show
  // its failure box.
  DWORD m_dwCreateResult = kGameFileLoaded;
  int m_nHumans = 1;
};

TEST_F(SinglePlayerScreensTest, WithoutUsableStartParametersQuickPlayIsDisabledAndCampaignHasTheFocus) {
  ShowMenu();
  ASSERT_TRUE(m_pMenu->IsBuilt());
  for (int i = 0; i < CSinglePlayerMenu::kButtonCount; ++i)
    ASSERT_NE(m_pMenu->GetButton(i), nullptr) << CSinglePlayerMenu::kButtonNames[i];
  // The fixture gives the program no start parameters, so quick play has nothing to start. The
  // first focus then falls to the campaign button, since a disabled button would be a useless
  // place for it.
  EXPECT_TRUE(m_pMenu->GetButton(SPMENU_QUICKPLAY)->IsDisabled());
  EXPECT_EQ(GuiGetFocus(), m_pMenu->GetButton(SPMENU_CAMPAIGN));
  // Its click does nothing then.
  m_pMenu->OnQuickPlay(m_pMenu->GetButton(SPMENU_QUICKPLAY));
  // The handler was called directly, past the disabled button, so this tests the handler's own
  // guard: the menu stays, no failure box opens and no return screen is left behind.
  EXPECT_TRUE(m_pMenu->IsVisible());
  EXPECT_FALSE(m_pMenu->GetMessageBox().IsOpen());
  EXPECT_EQ(TakeMenuReturnScreen(), nullptr);
}

TEST_F(SinglePlayerScreensTest, AHeldEscapePressesBackOnce) {
  ShowMenu();
  // The repeats of a held key are not presses.
  EXPECT_EQ(m_pMenu->OnKeyEvent(Key(VK_ESCAPE, true), 1), 0);
  // An answer of 0 means that the menu did not take the key, and 1 that it did. The repeat must be
  // refused because the press that opened this menu's predecessor may still be held down.
  EXPECT_TRUE(m_pMenu->IsVisible());
  EXPECT_EQ(m_pMenu->OnKeyEvent(Key(VK_ESCAPE, false), 1), 1);
  EXPECT_FALSE(m_pMenu->IsVisible());
  EXPECT_EQ(GuiGetActiveDesktop(), ui::GetMainMenuDesktop());
  // Hidden, the menu takes no more keys of its own.
  EXPECT_EQ(m_pMenu->OnKeyEvent(Key(VK_ESCAPE, true), 1), 1);
  // The same event was answered with 0 while the menu was visible and with 1 now. The return value
  // alone does not prove that Back was pressed, so visibility is checked as well.
  EXPECT_FALSE(m_pMenu->IsVisible());
}

TEST_F(SinglePlayerScreensTest, TheMainMenusSinglePlayerButtonShowsTheMenu) {
  CGuiDesktop* menu = ui::GetMainMenuDesktop();
  for (const char* name : {"SinglePlayer", "Multiplayer", "Skirmish", "Load", "Options", "Quit"})
    ASSERT_NE(menu->FindChild(name, true), nullptr) << name;
  // "Multiplayer" opens the multiplayer menu (the program's game socket
  // on a port of the system's choice: the game port may be in use here).
  ReleaseStagingRoomMgr();
  // Must be open before the click, since the multiplayer menu works with the manager's socket. The
  // manager is released first so that this one starts without a transport.
  ASSERT_EQ(GetStagingRoomMgr()->OpenTransport(0), 0u);
  auto* multiplayer = dynamic_cast<CGuiButton*>(menu->FindChild("Multiplayer", true));
  EXPECT_FALSE(multiplayer->IsDisabled());
  multiplayer->Click();
  ASSERT_NE(g_pMultiplayerMenu, nullptr);
  EXPECT_TRUE(g_pMultiplayerMenu->IsVisible());
  // Opening the multiplayer menu switched the net layer over. This state is global, which is why
  // it is switched back below before the single-player button is tried.
  EXPECT_TRUE(NetIsMultiplayer());
  EXPECT_FALSE(m_pMenu->IsVisible());
  g_pMultiplayerMenu->SetVisible(false);
  NetInitialize(false);
  // Drops the manager together with its open socket, so that a later test gets a new one.
  ReleaseStagingRoomMgr();
  dynamic_cast<CGuiButton*>(menu->FindChild("SinglePlayer", true))->Click();
  EXPECT_TRUE(m_pMenu->IsVisible());
}

TEST_F(SinglePlayerScreensTest, TheCaptionOfAFailedQuickGameFollowsItsMode) {
  struct SCase {
    int mode, stage;
    DWORD caption;
  };
  // Mode 0 looks at the stage as well: stage 3 gives 0x8004A80D, the caption of the stage menu's
  // failure box, and stage -1 gives 0x8004A80C, the caption of a failed tutorial. Modes 1 and 2
  // have one code each here. Modes 3 and -1 are outside the known ones and give 0, which is no
  // caption.
  const SCase cases[] = {{0, 3, 0x8004A80Du}, {0, -1, 0x8004A80Cu}, {1, -1, 0x8004A809u},
                         {2, -1, 0x8004A80Au}, {3, -1, 0u},         {-1, -1, 0u}};
  for (const SCase& c : cases)
    EXPECT_EQ(SinglePlayerQuickPlayCaption(c.mode, c.stage), c.caption) << c.mode << " " << c.stage;
}

TEST_F(SinglePlayerScreensTest, ACustomGameOnAScenarioOpensTheSkirmishRoomWhoseStartReturnsToTheMenu) {
  OpenFrom(SPMENU_CUSTOMGAME);
  EXPECT_FALSE(m_pMenu->IsVisible());
  // The kind belongs to the class and not to one window. The menu's button sets it before the
  // window is shown, and the window then lists by it.
  EXPECT_EQ(CCreateGameWnd::GetKind(), CREATEGAME_KIND_SCENARIO);
  EXPECT_EQ(GuiGetFocus(), m_pWnd->GetFileList());
  // Without a text table the English texts.
  EXPECT_STREQ(m_pWnd->GetCreateButton()->GetText().GetText(), "Create game");
  ASSERT_NE(m_pWnd->GetTitleLabel(), nullptr);
  EXPECT_STREQ(m_pWnd->GetTitleLabel()->GetText().GetText(), "Scenarios");
  // The scenarios of the install folder, the folder first; the capitals of
  // a name on disk are found by the list's mask.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Maps", "Alpha.scn", "SKIRMISH.SCN"}));
  EXPECT_STREQ(m_pWnd->GetPreviewWindow(0)->GetName().GetText(), "GamePreview_Scenario");
  EXPECT_TRUE(m_pWnd->GetPreviewWindow(0)->IsVisible());
  EXPECT_FALSE(m_pWnd->GetPreviewWindow(1)->IsVisible());
  Select("SKIRMISH.SCN");
  // The selection by itself caused exactly one load; Create has not been pressed yet.
  ASSERT_EQ(m_Loads.size(), 1u);
  EXPECT_EQ(m_Loads[0], m_Link.install + "Scenario\\SKIRMISH.SCN");
  EXPECT_EQ(m_pWnd->GetLastResult(), kGameFileLoaded);
  m_pWnd->GetCreateButton()->Click();
  ASSERT_EQ(m_Creates.size(), 1u);
  // Create uses the path that was checked at the selection.
  EXPECT_EQ(m_Creates[0].first, m_Loads[0]);
  EXPECT_TRUE(m_bCreateHadParams);
  auto* room = static_cast<CStagingRoomMenu*>(g_pSkirmishStagingRoom);
  ASSERT_NE(room, nullptr);
  EXPECT_FALSE(m_pWnd->IsVisible());
  EXPECT_TRUE(room->IsVisible());
  EXPECT_EQ(room->GetMgr(), &m_pSide->mgr);
  ASSERT_NE(m_pSide->mgr.m_pRoom, nullptr);
  // Creating a scenario game requests no phase. The staging room stands between the window and the
  // game, and its Start button makes the request.
  EXPECT_TRUE(m_Phases.empty());
  // Set by hand because no real players joined this room. StartAllowed gives the state that
  // UpdateStartState last worked out, so the update has to follow the change.
  m_pSide->mgr.m_bActivePlayersExist = true;
  room->UpdateStartState();
  ASSERT_TRUE(room->StartAllowed()) << room->StartErrorKey();
  room->GetStartButton()->Click();
  ASSERT_EQ(m_Phases.size(), 1u);
  EXPECT_EQ(m_Phases[0].first, MENU_PHASE_START_GAME);
  // The game returns to the single-player menu, not to the create-game window from which the room
  // was opened.
  EXPECT_EQ(m_Phases[0].second, g_pSinglePlayerMenu);
}

TEST_F(SinglePlayerScreensTest, TheWindowsCasesOfCreate) {
  struct SCase {
    const char* what;
    int button;      // the menu's button that opens the window
    bool campaign;   // the request asks for campaigns instead
    const char* file;
    int humans;
    DWORD result;    // the check's code
    bool box;        // Create shows the failure box
    bool created;    // Create asked for the game
    bool phase;      // main phase 2 at once, no staging room
  };
  // The columns follow two stages. The result is fixed when the file is selected; box, created and
  // phase describe the click. "two humans" reads well but is refused by the check, so the box
  // opens and no creation is asked for. "a campaign" passes the check, yet Create leaves the
  // window as it is: no box, no creation and no phase.
  const SCase cases[] = {
      {"a folder", SPMENU_CUSTOMGAME, false, "Maps", 1, CREATEGAME_E_NOFILE, true, false, false},
      {"a campaign", SPMENU_CUSTOMGAME, true, "First.cmp", 1, kGameFileLoaded, false, false, false},
      {"a replay", SPMENU_VIEWREPLAY, false, "LastReplay.rep", 1, kGameFileLoaded, false, true, true},
      {"a saved game", SPMENU_LOADSAVEDGAME, false, "Evening.sav", 1, kGameFileLoaded, false, true, true},
      {"two humans", SPMENU_LOADSAVEDGAME, false, "Evening.sav", 2, CREATEGAME_E_MULTIPLEHUMANS, true, false, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    m_Creates.clear();
    m_nHumans = c.humans;
    ShowMenu();
    m_pMenu->GetButton(c.button)->Click();
    if (c.campaign) {
      // The menu has no button for this request, so the mode is changed while the window is
      // hidden. The list is filled when the window is shown, hence the hiding and showing around
      // SetMode.
      m_pWnd->SetVisible(false);
      CCreateGameWnd::SetMode(CREATEGAME_KIND_SCENARIO, true);
      m_pWnd->SetVisible(true);
    }
    g_pGui->m_FadeAnimator.Stop();
    ASSERT_TRUE(m_pWnd->IsVisible());
    Select(c.file);
    EXPECT_EQ(m_pWnd->GetLastResult(), c.result);
    // A failed check does not disable Create. The player learns the reason from the box that the
    // click opens.
    EXPECT_FALSE(m_pWnd->GetCreateButton()->IsDisabled());
    m_pWnd->GetCreateButton()->Click();
    EXPECT_EQ(m_pWnd->GetMessageBox().IsOpen(), c.box);
    if (c.box) {
      EXPECT_EQ(BoxText(), XxxGetErrorText(c.result));
      // The box has to be closed before the next case, which uses the same window again.
      m_pWnd->GetMessageBox().Close(MENUMB_OK);
    }
    EXPECT_EQ(m_Creates.size(), c.created ? 1u : 0u);
    // For a replay or a saved game the window skips the staging room, hides and leaves itself as
    // the return screen. Taking it here also clears it for the next case.
    CMenuScreen* back = TakeMenuReturnScreen();
    EXPECT_EQ(back, c.phase ? m_pWnd : nullptr);
    EXPECT_EQ(m_pWnd->IsVisible(), !c.phase);
    EXPECT_FALSE(g_pSkirmishStagingRoom->IsVisible());
    // Cases without a phase leave the window open; the next one must begin with it hidden so that
    // showing it lists anew.
    m_pWnd->SetVisible(false);
  }
}

TEST_F(SinglePlayerScreensTest, ViewReplayListsTheReplaysOfTheSaveFolder) {
  OpenFrom(SPMENU_VIEWREPLAY);
  EXPECT_EQ(CCreateGameWnd::GetKind(), CREATEGAME_KIND_REPLAY);
  ASSERT_EQ(m_pWnd->GetFileList()->GetRootFolders().size(), 1u);
  EXPECT_EQ(std::string(m_pWnd->GetFileList()->GetRootFolders()[0].GetText()), m_Link.save + "Replay\\");
  // Just the replay is listed: the other files lie in other folders of the tree.
  EXPECT_EQ(Listed(), std::vector<std::string>{"LastReplay.rep"});
  EXPECT_TRUE(m_pWnd->GetPreviewWindow(2)->IsVisible());
  EXPECT_FALSE(m_pWnd->GetPreviewWindow(0)->IsVisible());
}

TEST_F(SinglePlayerScreensTest, TheRequestsFoldersAndMasks) {
  struct SCase {
    int kind;
    bool campaign;
    bool singlePlayer;
    // The root folders are one text, divided by '*'. With the install folder "I\" and the save
    // folder "S\", a scenario request gives "I\Scenario\*S\Scenario\*Scenarios\". The last part is
    // relative and so means the data set, not the disk. Campaigns have two roots; saved games and
    // replays have one.
    std::string folders;
    const char* mask;
    DWORD code;
  };
  const std::string i = m_Link.install, s = m_Link.save, p = m_Link.profile;
  const SCase cases[] = {
      {0, false, true, i + "Scenario\\*" + s + "Scenario\\*Scenarios\\", "*.scn", CREATEGAME_CODE_SCENARIO},
      {0, true, true, i + "Campaign\\Singleplayer\\*" + s + "Campaign\\Singleplayer\\", "*.cmp", CREATEGAME_CODE_CAMPAIGN},
      {0, true, false, i + "Campaign\\Multiplayer\\*" + s + "Campaign\\Multiplayer\\", "*.cmp", CREATEGAME_CODE_CAMPAIGN},
      {1, false, true, p + "SavedGame\\Singleplayer\\", "*.sav", CREATEGAME_CODE_SAVEDGAME},
      {1, false, false, p + "SavedGame\\Multiplayer\\", "*.sav", CREATEGAME_CODE_SAVEDGAME},
      {2, false, false, s + "Replay\\", "*.rep", CREATEGAME_CODE_REPLAY},
  };
  // The LAN window serves for the cases that are not single-player. For campaigns and saved games
  // the window decides between the Singleplayer and Multiplayer folders.
  auto* lan = static_cast<CCreateGameWnd*>(g_pLanCreateGameWnd);
  ASSERT_NE(lan, nullptr);
  for (const SCase& c : cases) {
    CCreateGameWnd::SetMode(c.kind, c.campaign);
    // The folders depend on both the request and the window asked, while the mask and the code
    // come from static methods and so depend on the request alone.
    EXPECT_EQ((c.singlePlayer ? m_pWnd : lan)->FolderText(), c.folders) << c.kind << c.campaign << c.singlePlayer;
    EXPECT_STREQ(CCreateGameWnd::MaskOfRequest(), c.mask);
    EXPECT_EQ(CCreateGameWnd::RequestCode(), c.code);
  }
}

TEST_F(SinglePlayerScreensTest, EnterOnlyFromTheListAndEscapeAlwaysCancels) {
  OpenFrom(SPMENU_CUSTOMGAME);
  Select("Alpha.scn");
  // The focus on the Cancel button: Enter does nothing.
  GuiSetFocus(m_pWnd->GetCancelButton());
  // Answered with 0, not taken by the window. If Enter created a game from here, a player who had
  // moved to Cancel would start the game being cancelled.
  EXPECT_EQ(m_pWnd->OnKeyEvent(Key(VK_RETURN, false), 1), 0);
  EXPECT_TRUE(m_Creates.empty());
  EXPECT_TRUE(m_pWnd->IsVisible());
  // A repeated Escape is no press.
  m_pWnd->OnKeyEvent(Key(VK_ESCAPE, true), 1);
  EXPECT_TRUE(m_pWnd->IsVisible());
  EXPECT_EQ(m_pWnd->OnKeyEvent(Key(VK_ESCAPE, false), 1), 1);
  EXPECT_FALSE(m_pWnd->IsVisible());
  // Cancelling leads back to the menu that opened the window, and the file selected before is not
  // created.
  EXPECT_TRUE(m_pMenu->IsVisible());
  EXPECT_TRUE(m_Creates.empty());
}

TEST_F(SinglePlayerScreensTest, EnterInTheListPressesCreate) {
  OpenFrom(SPMENU_CUSTOMGAME);
  Select("Alpha.scn");
  GuiSetFocus(m_pWnd->GetFileList());
  // With the focus in the list Enter takes the same road as a click on Create, seen in the single
  // creation recorded below.
  EXPECT_EQ(m_pWnd->OnKeyEvent(Key(VK_RETURN, false), 1), 1);
  ASSERT_EQ(m_Creates.size(), 1u);
  EXPECT_EQ(m_Creates[0].first, m_Link.install + "Scenario\\Alpha.scn");
}

TEST_F(SinglePlayerScreensTest, AFailedCreationShowsItsCodeUnderTheRequestsCaption) {
  OpenFrom(SPMENU_CUSTOMGAME);
  Select("Alpha.scn");
  // Set after the selection, so the file passes its check and the failure comes from the creation
  // itself. This is a different road from the refused files in the table of Create cases.
  m_dwCreateResult = 0x80048811u;
  m_pWnd->GetCreateButton()->Click();
  ASSERT_TRUE(m_pWnd->GetMessageBox().IsOpen());
  EXPECT_EQ(BoxText(), XxxGetErrorText(0x80048811u));
  // The caption names the kind of request and the text names the error, so the two come from
  // different codes.
  EXPECT_STREQ(m_pWnd->GetMessageBox().GetCaptionLabel()->GetText().GetText(), XxxGetErrorText(CREATEGAME_CODE_SCENARIO));
  EXPECT_FALSE(g_pSkirmishStagingRoom->IsVisible());
  // The creation failed before a room was opened, so there is nothing to leave.
  EXPECT_EQ(m_pSide->mgr.m_pRoom, nullptr);
  m_pWnd->GetMessageBox().Close(MENUMB_OK);
  EXPECT_TRUE(m_pWnd->IsVisible());
}

// The LAN host's saved game: the room opens for that file (its kind, its
// identifier and size, its name in the folder), so that the start names it
// to the guests; a scenario's room holds no stored game.
TEST_F(SinglePlayerScreensTest, TheLanHostsSavedGameOpensARoomThatHoldsIt) {
  CScopedSettingsConsole console;
  auto* lan = static_cast<CCreateGameWnd*>(g_pLanCreateGameWnd);
  ASSERT_NE(lan, nullptr);
  // Written before the window is shown, because the list is read at that moment.
  WriteFileBytes((m_Tree.root / "save/Profiles/Alda/SavedGame/Multiplayer/Night.sav").string(), {'x'});
  const GUID fileId = {0x5A7E0002u, 0x1111, 0x2222, {9, 8, 7, 6, 5, 4, 3, 2}};
  int recordKind = CREATEGAME_KIND_SAVEDGAME;
  // Starts from the fixture's calls so that loading, the manager and the human count stay as they
  // were; just the members named below change.
  SCreateGameCalls calls = GetCreateGameCalls();
  // The lambda holds references to fileId and recordKind, which are locals of this test. TearDown
  // replaces the calls, so nothing may press Create between the end of the body and that point.
  calls.createGame = [&](const char* path, int kind, GameModeParams*) {
    m_Creates.emplace_back(path, kind);
    // Fills the game control's preview as a creation of a saved game would leave it. The window
    // takes the kind, the identifier and the size of 777 for the room from this record.
    CGameFileRecordBuilder(g_GameControl.GetGamePreview()).Kind(recordKind).GameFile(fileId, 777);
    return kGameFileLoaded;
  };
  calls.showLanDesktop = [] {};
  // Answers that the local player takes part in the saved game, so the host is not turned away for
  // that reason.
  calls.localPlayerInSavedGame = [] { return true; };
  SetCreateGameCalls(calls);
  // Starts from a kind that no request has, so that the 1 found below must have been set by this
  // creation.
  m_pSide->mgr.SetGameKind(-1);
  // A saved game of a multiplayer session.
  SetGameFilePreviewReader([](const char*, SGameFilePreview& preview) {
    preview.strName.clear();
    preview.iMultiplayer = 1;
    return true;
  });
  CCreateGameWnd::SetMode(CREATEGAME_KIND_SAVEDGAME, false);
  lan->SetVisible(true);
  g_pGui->m_FadeAnimator.Stop();
  ASSERT_NO_FATAL_FAILURE(CreateFrom(lan, "Night.sav"));
  ASSERT_EQ(m_Creates.size(), 1u);
  EXPECT_EQ(m_Creates[0].second, CREATEGAME_KIND_SAVEDGAME);
  ASSERT_NE(m_pSide->mgr.m_pRoom, nullptr);
  EXPECT_EQ(m_pSide->mgr.m_iGameKind, 1);
  // Checks the chain from the preview record to the room: identifier and size arrive unchanged,
  // and the name is the file's own, without the folders before it.
  const SStagingStoredGame* stored = m_pSide->mgr.StoredGame();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->iKind, 1);
  EXPECT_EQ(std::memcmp(&stored->gameFileUuid, &fileId, sizeof(GUID)), 0);
  EXPECT_EQ(stored->dwGameFileSize, 777u);
  EXPECT_EQ(stored->strFileName, "Night.sav");
  // An answer of 0 is success. The start data that the guests receive has to be the encoded form
  // of the same stored game.
  EXPECT_EQ(m_pSide->mgr.StartCountdown(300, 100), 0u);
  EXPECT_EQ(m_pSide->mgr.m_pRoom->StartData(), EncodeStoredGame(*stored));
  // The room is left before its screen is hidden. The preview belongs to the global g_GameControl
  // and would otherwise carry the saved game into the next test.
  m_pSide->mgr.LeaveRoom(0, 0);
  g_pLanStagingRoom->SetVisible(false);
  g_GameControl.GetGamePreview().Clear();
  m_pSide->mgr.SetGameKind(0);
}

TEST_F(SinglePlayerScreensTest, ABlankGameNameGivesTheProfilesName) {
  CScopedSettingsConsole console;
  auto* lan = static_cast<CCreateGameWnd*>(g_pLanCreateGameWnd);
  ASSERT_NE(lan, nullptr);
  struct SCase {
    const char* value;
    std::string name;
  };
  // Blanks alone count as no name, just like an empty text, and give the profile's name. A name
  // with letters in it is not trimmed: " Night " keeps both of its spaces.
  const SCase cases[] = {{"   ", g_PlayerProfile.GetName()}, {"", g_PlayerProfile.GetName()}, {" Night ", " Night "}};
  for (const SCase& c : cases) {
    SetConsoleText("g_GameName", c.value);
    EXPECT_EQ(lan->HostGameName(), c.name) << "[" << c.value << "]";
  }
}


TEST_F(SinglePlayerScreensTest, TheInternetWindowNamesTheHostByTheLobbyNickname) {
  CScopedSettingsConsole console;
  auto* internet = static_cast<CCreateGameWnd*>(g_pInternetCreateGameWnd);
  auto* lan = static_cast<CCreateGameWnd*>(g_pLanCreateGameWnd);
  ASSERT_NE(internet, nullptr);
  ASSERT_NE(lan, nullptr);
  SetConsoleText("g_GameName", "");
  // Without an online lobby the profile's name stands in.
  EXPECT_EQ(internet->CreatorName(), g_PlayerProfile.GetName());
  ASSERT_EQ(LobbyRegisterConsoleVariables(), 0u);
  auto* lobby = dynamic_cast<NGameNet::CLobby*>(GetLobby());
  ASSERT_NE(lobby, nullptr);
  // With a nickname in the lobby the internet window uses it for the creator and, as g_GameName is
  // empty, for the game's name too.
  lobby->m_strOwnNickname = "Alda";
  EXPECT_EQ(internet->CreatorName(), "Alda");
  EXPECT_EQ(internet->HostGameName(), "Alda");
  // The LAN window keeps the profile's name even while a lobby with a nickname exists.
  EXPECT_EQ(lan->CreatorName(), g_PlayerProfile.GetName());
  // The lobby and its maker are global. Releasing both takes the program back to having no online
  // lobby, and the check after it shows that the profile's name returns.
  ReleaseLobby();
  SetLobbyMaker(nullptr);
  EXPECT_EQ(internet->CreatorName(), g_PlayerProfile.GetName());
}

TEST_F(SinglePlayerScreensTest, TheInternetRoomShowsItsHostByTheLobbyNicknameAndTheLanRoomByTheProfile) {
  CScopedSettingsConsole console;
  ASSERT_EQ(LobbyRegisterConsoleVariables(), 0u);
  auto* lobby = dynamic_cast<NGameNet::CLobby*>(GetLobby());
  ASSERT_NE(lobby, nullptr);
  lobby->m_strOwnNickname = "Bera";
  SCreateGameCalls calls = GetCreateGameCalls();
  calls.showLanDesktop = [] {};
  calls.showCustomGameList = [] {};
  SetCreateGameCalls(calls);
  // The network windows list the scenarios made for more than one player.
  SetGameFilePreviewReader([](const char*, SGameFilePreview& preview) {
    preview.strName.clear();
    preview.iMultiplayer = 1;
    return true;
  });
  struct SCase {
    CMenuScreen* window;
    CMenuScreen* room;
    const char* host;
  };
  const SCase cases[] = {{g_pInternetCreateGameWnd, g_pInternetStagingRoom, "Bera"},
                         {g_pLanCreateGameWnd, g_pLanStagingRoom, "Alda"}};
  for (const SCase& c : cases) {
    auto* wnd = static_cast<CCreateGameWnd*>(c.window);
    ASSERT_NE(wnd, nullptr);
    // Both passes use the same player table, and the internet pass turns this name into "Bera".
    // Setting it back keeps the LAN pass from starting with the lobby's nickname.
    m_pSide->aTable[0].SetName("Alda");
    CCreateGameWnd::SetMode(CREATEGAME_KIND_SCENARIO, false);
    wnd->SetVisible(true);
    g_pGui->m_FadeAnimator.Stop();
    CGuiFileList* list = wnd->GetFileList();
    INT row = -1;
    for (INT r = 0; r < list->GetRowCount(); ++r)
      if (std::string(list->GetEntry(r)->m_FileName.GetText()) == "SKIRMISH.SCN") row = r;
    // Gathers the names that are listed, so that a missing file is reported together with what the
    // window did show.
    std::string listed;
    for (INT r = 0; r < list->GetRowCount(); ++r) listed += std::string(list->GetEntry(r)->m_FileName.GetText()) + ",";
    ASSERT_GE(row, 0) << listed;
    list->SelectRow(row);
    wnd->GetCreateButton()->Click();
    ASSERT_NE(m_pSide->mgr.m_pRoom, nullptr) << c.host;
    // The host is looked up through the manager's local slot rather than taken to be slot 0.
    EXPECT_STREQ(m_pSide->mgr.Player(m_pSide->mgr.LocalSlot())->GetName(), c.host);
    // One manager serves both windows, so the first room must be left before the second window can
    // open its own.
    m_pSide->mgr.LeaveRoom(0, 0);
    c.room->SetVisible(false);
    wnd->SetVisible(false);
  }
  ReleaseLobby();
  SetLobbyMaker(nullptr);
}

TEST_F(SinglePlayerScreensTest, TheInternetRoomsCancelLeadsBackToTheCreateWindowWhoseCancelLeadsToTheList) {
  CScopedSettingsConsole console;
  SetGameFilePreviewReader([](const char*, SGameFilePreview& preview) {
    preview.strName.clear();
    preview.iMultiplayer = 1;
    return true;
  });
  // The room's exit is the program's own; the list the window's Cancel
  // leads to is stood in for (the list is shown by its own tests).
  ASSERT_TRUE(GetCreateGameCalls().showCustomGameList);
  int listShown = 0;
  SCreateGameCalls calls = GetCreateGameCalls();
  // Counts how often the list is asked for, so the test can tell one request from a repeated one.
  // The counter is a local captured by reference.
  calls.showCustomGameList = [&listShown] { ++listShown; };
  SetCreateGameCalls(calls);
  auto* wnd = static_cast<CCreateGameWnd*>(g_pInternetCreateGameWnd);
  auto* room = static_cast<CStagingRoomMenu*>(g_pInternetStagingRoom);
  ASSERT_NE(wnd, nullptr);
  ASSERT_NE(room, nullptr);
  CCreateGameWnd::SetMode(CREATEGAME_KIND_SCENARIO, false);
  wnd->SetVisible(true);
  g_pGui->m_FadeAnimator.Stop();
  ASSERT_NO_FATAL_FAILURE(CreateFrom(wnd, "SKIRMISH.SCN"));
  ASSERT_TRUE(room->IsVisible());
  ASSERT_NE(m_pSide->mgr.m_pRoom, nullptr);
  // The test's room has no layout of its buttons: its Cancel as the
  // button raises it.
  room->OnCancel(room->GetCancelButton());
  g_pGui->m_FadeAnimator.Stop();
  EXPECT_FALSE(room->IsVisible());
  // Cancel in the room does more than change screens: the room itself is left, so the create
  // window can open another.
  EXPECT_EQ(m_pSide->mgr.m_pRoom, nullptr);
  EXPECT_TRUE(wnd->IsVisible());
  // The request survived the trip to the room and back; the window lists scenarios again without a
  // new SetMode.
  EXPECT_EQ(CCreateGameWnd::GetKind(), CREATEGAME_KIND_SCENARIO);
  ASSERT_NE(wnd->GetCancelButton(), nullptr);
  wnd->GetCancelButton()->Click();
  g_pGui->m_FadeAnimator.Stop();
  EXPECT_FALSE(wnd->IsVisible());
  // Exactly one request came, from the window's Cancel. The room's Cancel before it must not have
  // gone straight to the list.
  EXPECT_EQ(listShown, 1);
}

// The LAN and internet windows with the data set's layouts: the settings
// panel on the layout's settings window, the tabs over it, the preview in
// the basic page.
TEST_F(SinglePlayerScreensTest, TheNetworkWindowsHaveTheirSettingsTabsAndPreviews) {
  CScopedSettingsConsole console;
  for (CMenuScreen* screen : {g_pLanCreateGameWnd, g_pInternetCreateGameWnd}) {
    auto* wnd = static_cast<CCreateGameWnd*>(screen);
    ASSERT_NE(wnd, nullptr);
    SCOPED_TRACE(wnd->GetName().GetText());
    CCreateGameWnd::SetMode(CREATEGAME_KIND_SCENARIO, false);
    wnd->SetVisible(true);
    g_pGui->m_FadeAnimator.Stop();
    EXPECT_TRUE(wnd->IsVisible());
    for (const char* name : {"FileList", "CreateBtn", "CancelBtn", "FilesLbl", "GameCreator", "ProfileNameLbl"})
      EXPECT_NE(wnd->FindChild(name, true), nullptr) << name;
    // Only the internet window has the online screens' button container.
    CGuiObject* buttons = wnd->FindChild("ButtonPanel_CreateGame", false);
    // Searched without descending, so the panel has to be a direct child of the window. The cast
    // also checks its type, as a plain container would not do.
    if (screen == g_pInternetCreateGameWnd) {
      EXPECT_NE(dynamic_cast<CInetPanel*>(buttons), nullptr);
    } else {
      EXPECT_EQ(buttons, nullptr);
    }
    ASSERT_NE(wnd->GetTitleLabel(), nullptr);
    EXPECT_STREQ(wnd->GetTitleLabel()->GetText().GetText(), "Scenarios");
    CGameSettingsPanel& settings = wnd->GetSettingsPanel();
    ASSERT_TRUE(settings.IsAttached());
    // The game's name: the profile's, g_GameName being empty.
    EXPECT_STREQ(settings.GetGameName().GetText(), g_PlayerProfile.GetName());
    CTabControl& tabs = wnd->GetTabControl();
    ASSERT_NE(tabs.GetWindow(), nullptr);
    // The two tabs switch between the basic and the advanced page of the same settings window,
    // with the file tab chosen first.
    EXPECT_EQ(tabs.GetTabCount(), 2);
    EXPECT_EQ(tabs.GetSelectedTab(), wnd->GetFileTab());
    CGuiObject* basic = settings.GetWindow()->FindChild("BasicWnd", true);
    CGuiObject* advanced = settings.GetWindow()->FindChild("AdvancedWnd", true);
    ASSERT_NE(basic, nullptr);
    ASSERT_NE(advanced, nullptr);
    CGuiWindow* preview = wnd->GetPreviewWindow(0);
    // The preview is a child of the basic page, not of the window itself. That is why it vanishes
    // with this page when the settings tab is pressed, and why a changed parent would leave it
    // lying over the advanced page.
    EXPECT_EQ(preview->GetParent(), basic);
    EXPECT_EQ(wnd->GetPreviewPanel().GetHost(), preview);
    EXPECT_TRUE(basic->IsVisible());
    EXPECT_FALSE(advanced->IsVisible());
    EXPECT_TRUE(preview->IsVisible());
    // The preview's own controls, none of the settings' names.
    EXPECT_NE(wnd->GetPreviewPanel().GetControl(kPreviewScenarioTitle), nullptr);
    EXPECT_EQ(wnd->GetPreviewPanel().GetControl(kPreviewGameDescTxt), nullptr);
    // A press of the tab, as the player's.
    ASSERT_NE(tabs.FindTab(wnd->GetSettingsTab()), nullptr);
    // The click goes to the tab's own button, so the link from button to page is tested and not
    // just the setter.
    tabs.FindTab(wnd->GetSettingsTab())->Click();
    EXPECT_EQ(tabs.GetSelectedTab(), wnd->GetSettingsTab());
    EXPECT_FALSE(basic->IsVisible());
    EXPECT_TRUE(advanced->IsVisible());
    EXPECT_FALSE(preview->IsVisible());
    tabs.FindTab(wnd->GetFileTab())->Click();
    EXPECT_TRUE(basic->IsVisible());
    EXPECT_FALSE(advanced->IsVisible());
    wnd->SetVisible(false);
  }
}

// The sample data set's own scenarios, the game control's real reading and
// creation and the program's staging-room manager: the road a player
// takes in the running game.
TEST_F(SinglePlayerScreensTest, TheDataSetsScenarioOpensTheSkirmishRoomOfTheProgramsManager) {
  // The body runs in a child process, because it puts the program's own manager, game control and
  // player table to work and their global state should not reach later tests. It answers 0 when it
  // gets to its end.
  const int answer = SimTestInChild([this] {
    SCreateGameCalls real;
    // Default calls and a null preview reader give the program's own loading, creation, manager
    // and reader in place of the recording ones of SetUp.
    SetCreateGameCalls(real);
    SetGameFilePreviewReader(nullptr);
    CPlayer::InitGame();
    // The data set's scenario copied to the install folder under a name in
    // capitals: the path layer finds it whatever the letters' case.
    SResourceData* bytes = g_GameData.m_pRoot->Open("Scenarios\\Skirmish.scn");
    CHILD_CHECK(bytes != nullptr && bytes->size > 0);
    // The bytes belong to the resource, so they are copied out and written before Release gives
    // them up. The target replaces the one-byte file that SetUp made under that name.
    WriteFileBytes((m_Tree.root / "install/Scenario/SKIRMISH.SCN").string(),
                   std::vector<BYTE>(bytes->data, bytes->data + bytes->size));
    bytes->Release();
    ShowMenu();
    m_pMenu->GetButton(SPMENU_CUSTOMGAME)->Click();
    g_pGui->m_FadeAnimator.Stop();
    CHILD_CHECK(m_pWnd->IsVisible());
    // The fixture's one-byte files do not read; the data set's and the
    // copy do.
    const std::vector<std::string> listed = Listed();
    CHILD_CHECK(std::find(listed.begin(), listed.end(), "Skirmish.scn") != listed.end());
    CHILD_CHECK(std::find(listed.begin(), listed.end(), "SKIRMISH.SCN") != listed.end());
    CHILD_CHECK(std::find(listed.begin(), listed.end(), "Alpha.scn") == listed.end());
    m_pWnd->GetFileList()->SelectRow(RowOf("SKIRMISH.SCN"));
    CHILD_CHECK(m_pWnd->GetLastResult() == kGameFileLoaded);
    // A file on the disk is selected by its full path. The data set's scenario below is selected
    // by its relative resource name, though both stand in the same list.
    CHILD_CHECK(CCreateGameWnd::GetSelectedPath() == m_Link.install + "Scenario\\SKIRMISH.SCN");
    const INT row = RowOf("Skirmish.scn");
    CHILD_CHECK(row >= 0);
    m_pWnd->GetFileList()->SelectRow(row);
    CHILD_CHECK(m_pWnd->GetLastResult() == kGameFileLoaded);
    CHILD_CHECK(CCreateGameWnd::GetSelectedPath() == "Scenarios\\Skirmish.scn");
    // The preview shows the scenario's own texts.
    CGamePreviewPanel& preview = m_pWnd->GetPreviewPanel();
    CHILD_CHECK(preview.GetHost() == m_pWnd->GetPreviewWindow(0));
    auto* title = dynamic_cast<CGuiLabel*>(preview.GetControl(kPreviewScenarioTitle));
    CHILD_CHECK(title != nullptr);
    const std::string shown = title->GetText().GetText();
    CHILD_CHECK(!shown.empty());
    // The label has to show the title the game control read from the scenario, so a leftover text
    // from the layout would not pass.
    CHILD_CHECK(shown == g_GameControl.GetGamePreview().GetPreview().m_strName.GetText());
    auto* size = dynamic_cast<CGuiLabel*>(preview.GetControl(kPreviewMapSize));
    CHILD_CHECK(size != nullptr && size->GetText().GetLength() > 0);

    m_pWnd->GetCreateButton()->Click();
    CHILD_CHECK(!m_pWnd->GetMessageBox().IsOpen());
    auto* room = static_cast<CStagingRoomMenu*>(g_pSkirmishStagingRoom);
    CHILD_CHECK(!m_pWnd->IsVisible());
    CHILD_CHECK(room->IsVisible());
    CStagingRoomMgr* mgr = GetStagingRoomMgr();
    CHILD_CHECK(room->GetMgr() == mgr);
    CHILD_CHECK(dynamic_cast<CLocalStagingRoom*>(mgr->m_pRoom) != nullptr);
    // This player hosts from the scenario's first slot.
    CHILD_CHECK(CPlayer::Get(0)->HasFlag(kPlayerFlagExisting));
    CHILD_CHECK(CPlayer::Get(0)->IsExistingHuman());
    room->UpdateStartState();
    CHILD_CHECK(room->StartAllowed());
    room->GetStartButton()->Click();
    // Some of the start happens in Think, so the phase need not be there right after the click.
    // The loop ends at the first recorded phase; a start that never comes ends after 200 rounds in
    // a failed check instead of a hang.
    for (int frame = 0; frame < 200 && m_Phases.empty(); ++frame) {
      m_dwNow += 100;
      mgr->Think();
    }
    CHILD_CHECK(m_Phases.size() == 1u);
    CHILD_CHECK(m_Phases[0].first == MENU_PHASE_START_GAME);
    CHILD_CHECK(m_Phases[0].second == g_pSinglePlayerMenu);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// The data set's room layout holds every control of the settings panel:
// the skirmish room's panel binds to it and the player sees the settings
// beside the preview.
TEST_F(SinglePlayerScreensTest, TheSkirmishRoomsLayoutBindsTheSettingsPanel) {
  OpenFrom(SPMENU_CUSTOMGAME);
  Select("Alpha.scn");
  m_pWnd->GetCreateButton()->Click();
  g_pGui->m_FadeAnimator.Stop();
  auto* room = static_cast<CStagingRoomMenu*>(g_pSkirmishStagingRoom);
  ASSERT_TRUE(room->IsVisible());
  ASSERT_TRUE(room->GetSettingsPanel().IsAttached());
  CGuiObject* settings = room->FindChild("GameSettings", true);
  ASSERT_NE(settings, nullptr);
  for (const char* name : {"GameNameTxt", "GameDescTxt", "GameTypeCmb", "NumTeamsCmb", "GameSpeedScr",
                           "GameSpeedTagLbl2", "ObserversCmb", "VisibilityCmb", "FullSharedUnitControlChk",
                           "LockTeamsChk"}) {
    SCOPED_TRACE(name);
    CGuiObject* control = settings->FindChild(name, true);
    ASSERT_NE(control, nullptr);
    // Walks from the control up to the room and checks each parent, so that a failure names the
    // very object that hides the control.
    for (CGuiObject* o = control; o != nullptr && o != room; o = o->GetParent()) EXPECT_TRUE(o->IsVisible()) << o->GetName().GetText();
  }
}

// The program's own manager, as the running game has it: creating,
// cancelling back and creating again gives a room each time, and each is
// left when its screen is hidden (for its game) as the first one was; after
// the LAN road made the manager's rooms LAN rooms, the single-player menu
// makes them local again.
TEST_F(SinglePlayerScreensTest, EveryCreationOfARunGetsARoomThatIsLeftWhenItsScreenHides) {
  CStagingRoomMgr* program = GetStagingRoomMgr();
  // Puts the program's manager on the fixture's player table, settings and clock. It is global and
  // now points into this test, which is why it has to be released at the end.
  program->SetRecords(m_pSide->aTable, &m_pSide->settings);
  program->SetClock([this] { return m_dwNow; });
  SCreateGameCalls calls = GetCreateGameCalls();
  // Asks for the manager at each call instead of keeping the pointer, as the running program does.
  calls.roomMgr = [] { return GetStagingRoomMgr(); };
  SetCreateGameCalls(calls);
  auto* room = static_cast<CStagingRoomMenu*>(g_pSkirmishStagingRoom);
  ASSERT_NE(room, nullptr);
  // The steps repeated for each room. They expect the create-game window to be open already, and
  // the step's name is traced so that a failure tells which of the rooms it belongs to.
  const auto create = [&](const char* step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(m_pWnd->IsVisible());
    Select("Alpha.scn");
    m_pWnd->GetCreateButton()->Click();
    g_pGui->m_FadeAnimator.Stop();
    EXPECT_FALSE(m_pWnd->GetMessageBox().IsOpen());
    EXPECT_FALSE(m_pWnd->IsVisible());
    EXPECT_TRUE(room->IsVisible());
    EXPECT_EQ(room->GetMgr(), program);
    EXPECT_NE(dynamic_cast<CLocalStagingRoom*>(program->m_pRoom), nullptr);
  };
  OpenFrom(SPMENU_CUSTOMGAME);
  create("first room");
  // The test's room has no layout of its buttons: its Cancel as the
  // button raises it.
  room->OnCancel(room->GetCancelButton());
  g_pGui->m_FadeAnimator.Stop();
  EXPECT_FALSE(room->IsVisible());
  EXPECT_EQ(program->m_pRoom, nullptr);
  // No OpenFrom is needed here: the room's Cancel has already brought the window back. After a
  // room is hidden for its game the window stays closed and must be opened from the menu.
  create("after cancelling back");
  // The front end hides the room for its game: the room is left.
  room->SetVisible(false);
  EXPECT_EQ(program->m_pRoom, nullptr);
  OpenFrom(SPMENU_CUSTOMGAME);
  create("after a game");
  room->SetVisible(false);
  EXPECT_EQ(program->m_pRoom, nullptr);
  // The multiplayer menu made the rooms LAN rooms (its socket aside);
  // showing the single-player menu makes them local ones again.
  NetInitialize(true);
  EXPECT_TRUE(NetIsMultiplayer());
  OpenFrom(SPMENU_CUSTOMGAME);
  EXPECT_FALSE(NetIsMultiplayer());
  // The type check inside the step is what matters now: the manager has to make a
  // CLocalStagingRoom again after the net layer was in its multiplayer state.
  create("after the LAN road");
  room->SetVisible(false);
  EXPECT_EQ(program->m_pRoom, nullptr);
  NetShutdownSession();
  // The manager's records and clock refer to members of this fixture, so it must not outlive the
  // test.
  ReleaseStagingRoomMgr();
}

// With the data set's texts, the room's rows show texts, not keys: a
// computer player by its difficulty and type, the type box's fixed entries
// and the nation box's random entry.
TEST_F(SinglePlayerScreensTest, TheRoomsRowsShowTheDataSetsTextsForAComputerPlayer) {
  // Runs in a child process because it changes the global player session's texts.
  const int answer = SimTestInChild([this] {
    // The player texts the game control's session gives the player table.
    g_PlayerSession.pTexts = &g_GameData.GetMasterTexts();
    // Three slots give one row of each sort: the local human in 0, the computer player in 1 and an
    // open place in 2, whose type box is read below.
    m_pSide->UseSlots(3);
    CPlayer& computer = m_pSide->aTable[1];
    computer.SetType(kPlayerTypeSkirmishAI);
    computer.SetExisting(true);
    computer.m_iDifficulty = 1;
    ShowMenu();
    m_pMenu->GetButton(SPMENU_CUSTOMGAME)->Click();
    g_pGui->m_FadeAnimator.Stop();
    CHILD_CHECK(RowOf("Alpha.scn") >= 0);
    m_pWnd->GetFileList()->SelectRow(RowOf("Alpha.scn"));
    m_pWnd->GetCreateButton()->Click();
    auto* room = static_cast<CStagingRoomMenu*>(g_pSkirmishStagingRoom);
    CHILD_CHECK(room->IsVisible());
    CPlayerSettingsWnd* row = room->GetPlayerRow(1);
    CHILD_CHECK(row->m_pTypeCmb != nullptr);
    const std::string shown = row->m_pTypeCmb->GetShownText().GetText();
    // The child hands back just a number, so the text that was found is printed before the check
    // fails.
    if (shown != "Medium Computer") std::fprintf(stderr, "the computer's row shows \"%s\"\n", shown.c_str());
    CHILD_CHECK(shown == "Medium Computer");
    CGuiComboBox* open = room->GetPlayerRow(2)->m_pTypeCmb;
    CHILD_CHECK(open != nullptr && open->GetItemCount() >= 1);
    CHILD_CHECK(std::string(open->GetRoot()->GetSubItem(0)->GetText().GetText()) == "Closed");
    CGuiComboBox* nation = row->m_pNationCmb;
    // The random entry carries -1 as its item data. Stored as a DWORD this is 0xFFFFFFFF, hence
    // the cast in the search.
    CHILD_CHECK(nation != nullptr && nation->FindComboItemByData(static_cast<DWORD>(-1)) != nullptr);
    CHILD_CHECK(std::string(nation->FindComboItemByData(static_cast<DWORD>(-1))->GetText().GetText()) == "Random");
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// A room that does not open rolls the game back and says why: the box with
// the room's code under the request's caption, the window as it was.
TEST_F(SinglePlayerScreensTest, ARoomThatDoesNotOpenShowsItsCodeAndKeepsTheWindow) {
  // No local human in the table: the room has no host.
  m_pSide->aTable[0].SetExisting(false);
  OpenFrom(SPMENU_CUSTOMGAME);
  Select("Alpha.scn");
  // The selection has loaded the file once. Clearing here lets the count below show just the new
  // check made after the room was refused.
  m_Loads.clear();
  CGuiObject* focus = GuiGetFocus();
  ASSERT_EQ(focus, m_pWnd->GetFileList());
  m_pWnd->GetCreateButton()->Click();
  // The game was created before the room was refused, so the window has to undo a game that
  // already exists. It does not merely decline to make one.
  ASSERT_EQ(m_Creates.size(), 1u);
  ASSERT_TRUE(m_pWnd->GetMessageBox().IsOpen());
  EXPECT_EQ(BoxText(), XxxGetErrorText(kRoomErrorFull));
  EXPECT_STREQ(m_pWnd->GetMessageBox().GetCaptionLabel()->GetText().GetText(), XxxGetErrorText(CREATEGAME_CODE_SCENARIO));
  EXPECT_EQ(m_pSide->mgr.m_pRoom, nullptr);
  EXPECT_FALSE(g_pSkirmishStagingRoom->IsVisible());
  EXPECT_TRUE(m_pWnd->IsVisible());
  EXPECT_TRUE(m_Phases.empty());
  // The file was checked again, and stays chosen.
  ASSERT_EQ(m_Loads.size(), 1u);
  EXPECT_EQ(m_Loads[0], m_Link.install + "Scenario\\Alpha.scn");
  EXPECT_EQ(m_pWnd->GetLastResult(), kGameFileLoaded);
  EXPECT_EQ(CCreateGameWnd::GetSelectedPath(), m_Loads[0]);
  m_pWnd->GetMessageBox().Close(MENUMB_OK);
  EXPECT_TRUE(m_pWnd->IsVisible());
  // Closing the box gives the focus back to the control that had it before, here the list, so
  // Enter works again as it did.
  EXPECT_EQ(GuiGetFocus(), focus);
}

// The data folder's archives of these tests: a second archive repeats a
// name in other letters; neighbours of the folder share its first letters.
class DataSetFolderTest : public SinglePlayerScreensTest {
 protected:
  void SetUp() override {
    SinglePlayerScreensTest::SetUp();
    m_Data.Write("", {{"Scenarios\\Delta.scn", "d"},
                      {"Scenarios\\Maps\\Deep.scn", "e"},
                      {"Scenarios\\Notes.txt", "n"},
                      {"ScenariosOld\\Gamma.scn", "g"},
                      {"Other\\Omega.scn", "o"},
                      {"Scenarios\\..\\Escape.scn", "z"}});
    // The second archive writes the folder in small letters, the file in capitals and one path
    // with a forward slash. Folder and file names must therefore be matched without regard to case
    // or slash direction.
    m_Data.Write("1", {{"scenarios\\DELTA.scn", "D"}, {"Scenarios/Echo.scn", "x"}});
    m_Root.SetRoot(m_Data.DataPath().c_str());
    // Kept so that TearDown can put it back. g_GameData points at the member m_Root in the
    // meantime, and that object dies with the test.
    m_pOldRoot = g_GameData.m_pRoot;
    g_GameData.m_pRoot = &m_Root;
  }
  void TearDown() override {
    // Put back before the base class tears down, so that the screens and tables are released under
    // the root they were made with.
    g_GameData.m_pRoot = m_pOldRoot;
    SinglePlayerScreensTest::TearDown();
  }
  // Sorted so that the comparison does not depend on the order of reading. A folder gets a
  // backslash behind its name, which tells "Maps\" from a file called "Maps".
  static std::vector<std::string> Sorted(const CGuiFileList::SFound& found) {
    std::vector<std::string> names;
    for (const auto& [name, folder] : found) names.push_back(name + (folder ? "\\" : ""));
    std::sort(names.begin(), names.end());
    return names;
  }

  CTempDataFolder m_Data;
  CResourceRoot m_Root;
  CResourceRoot* m_pOldRoot = nullptr;
};

TEST_F(DataSetFolderTest, AFolderOfTheArchivesListsItsFilesAndFoldersOnce) {
  ASSERT_EQ(m_Root.GetArchiveCount(), 2);
  struct SCase {
    const char* folder;
    std::vector<std::string> names;
  };
  // "Scenarios\Maps\Deep.scn" shows as the folder "Maps\" and not as a file. "DELTA.scn" from the
  // second archive is the "Delta.scn" already found, so the first spelling stays and it appears
  // once. "ScenariosOld\" does not count although it begins alike, and the ".." entry gives
  // neither a folder nor a file.
  const SCase cases[] = {
      {"Scenarios\\", {"Delta.scn", "Echo.scn", "Maps\\", "Notes.txt"}},
      {"SCENARIOS/", {"Delta.scn", "Echo.scn", "Maps\\", "Notes.txt"}},
      {"Scenarios", {"Delta.scn", "Echo.scn", "Maps\\", "Notes.txt"}},
      {"Scenarios\\Maps\\", {"Deep.scn"}},
      {"Missing\\", {}},
  };
  for (const SCase& c : cases) {
    // Starts with an entry in it, so the test also shows that old contents are cleared, even for a
    // folder that is missing from the archives.
    CGuiFileList::SFound found{{"left over", false}};
    EXPECT_TRUE(ReadDataSetFolder(c.folder, found)) << c.folder;
    EXPECT_EQ(Sorted(found), c.names) << c.folder;
  }
  // A folder of the disk is the disk's.
  CGuiFileList::SFound found;
  // The answer tells whose folder it is, not whether anything was found: false leaves a disk path
  // to the caller, while the missing relative folder above still answers true with an empty
  // result.
  EXPECT_FALSE(ReadDataSetFolder(m_Link.install.c_str(), found));
  EXPECT_TRUE(found.empty());
  // Without a data folder, a relative folder holds nothing (never the
  // working folder's).
  g_GameData.m_pRoot = nullptr;
  found = {{"left over", false}};
  EXPECT_TRUE(ReadDataSetFolder("Scenarios\\", found));
  EXPECT_TRUE(found.empty());
}

TEST_F(DataSetFolderTest, TheWindowListsAndLoadsTheDataSetsScenariosByTheirResourceNames) {
  OpenFrom(SPMENU_CUSTOMGAME);
  const std::vector<std::string> listed = Listed();
  for (const char* name : {"Alpha.scn", "SKIRMISH.SCN", "Delta.scn", "Echo.scn"})
    EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
  // Each name tests another limit: the mask, a folder with a similar name, an unrelated folder,
  // the second spelling of a file already listed, and names with ".." from an archive and from the
  // disk.
  for (const char* name : {"Notes.txt", "Gamma.scn", "Omega.scn", "DELTA.scn", "Escape.scn", "..", "..\\Outside.scn"})
    EXPECT_EQ(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
  Select("Delta.scn");
  ASSERT_FALSE(m_Loads.empty());
  // The path is the resource name, without the install folder in front. The creation gets the same
  // text, so the loading side can tell the data set from the disk.
  EXPECT_EQ(m_Loads.back(), "Scenarios\\Delta.scn");
  EXPECT_EQ(m_pWnd->GetLastResult(), kGameFileLoaded);
  m_pWnd->GetCreateButton()->Click();
  ASSERT_EQ(m_Creates.size(), 1u);
  EXPECT_EQ(m_Creates[0].first, "Scenarios\\Delta.scn");
  EXPECT_TRUE(g_pSkirmishStagingRoom->IsVisible());
}

TEST_F(DataSetFolderTest, AFolderOfTheDataSetIsNoFileToPlay) {
  OpenFrom(SPMENU_CUSTOMGAME);
  CGuiFileList* list = m_pWnd->GetFileList();
  INT row = -1;
  for (INT r = 0; r < list->GetRowCount(); ++r) {
    const CGuiFileEntry* entry = list->GetEntry(r);
    // The list shows two folders called "Maps", one of the install folder and one of the archives.
    // The entry's folder index leads to the root it came from, and the one under "Scenarios\" is
    // wanted.
    if (entry->m_bIsFolder && std::string(list->GetFolders()[entry->m_nFolderIndex].GetText()) == "Scenarios\\") row = r;
  }
  ASSERT_GE(row, 0);
  m_Loads.clear();
  list->SelectRow(row);
  // The folder is refused before any attempt to load it.
  EXPECT_TRUE(m_Loads.empty());
  EXPECT_EQ(m_pWnd->GetLastResult(), CREATEGAME_E_NOFILE);
  m_pWnd->GetCreateButton()->Click();
  ASSERT_TRUE(m_pWnd->GetMessageBox().IsOpen());
  EXPECT_EQ(BoxText(), XxxGetErrorText(CREATEGAME_E_NOFILE));
  EXPECT_TRUE(m_Creates.empty());
}

// The campaign menu over campaigns of the test's catalogue, each with its
// own identity, so that the profile has started none of them.
class CampaignMenuTest : public SinglePlayerScreensTest {
 protected:
  void SetUp() override {
    SinglePlayerScreensTest::SetUp();
    // The console must exist before the two variables are registered, and it stays until after the
    // campaign calls and the catalogue are cleared.
    m_pConsole = std::make_unique<CScopedSettingsConsole>();
    for (const char* name : {"ui_LastCampaign", "ui_CampaignDifficulty"})
      g_pConsole->RegisterVariable(name, "0", 0, nullptr, nullptr, nullptr);
    SCampaignMenuCalls calls;
    // Records the indices in two vectors that grow together, so the entries at one position belong
    // to the same request. Success is 0 for this call.
    calls.createCampaignGame = [this](int campaign, int stage, GameModeParams*) {
      m_Stages.push_back(stage);
      m_Campaigns.push_back(campaign);
      return m_dwCampaignResult;
    };
    calls.createTutorial = [this] { return m_dwTutorialResult; };
    calls.requestPhase = [this](int phase, CMenuScreen* back) { m_Phases.emplace_back(phase, back); };
    SetCampaignMenuCalls(calls);
    m_pCampaignMenu = static_cast<CCampaignMenu*>(g_pCampaignMenu);
  }
  void TearDown() override {
    SetCampaignMenuCalls(SCampaignMenuCalls{});
    g_GameData.m_CampaignRoot.Clear();
    m_pConsole.reset();
    SinglePlayerScreensTest::TearDown();
  }
  // Campaigns of those stage counts; the first stage of each of that type.
  void MakeCampaigns(const std::vector<int>& stages, int firstType = 0) {
    // Static, so the numbers go on through the whole run: the first campaign made gets 0xCA3B0001,
    // the next 0xCA3B0002. The profile remembers started campaigns by identity, and a number used
    // twice would make a new campaign look started.
    static unsigned s_nextId = 1;
    g_GameData.m_CampaignRoot.Clear();
    for (size_t i = 0; i < stages.size(); ++i) {
      // Campaigns and stages are the same type of entry: a child of the root is a campaign and a
      // child of that is a stage. MakeCampaigns({3}) therefore gives one campaign with stages 0, 1
      // and 2, titled "Stage title 1" to "Stage title 3".
      CCampaignEntry* campaign = g_GameData.m_CampaignRoot.AddStage();
      campaign->Type = 0;
      campaign->Index = static_cast<int>(i);
      campaign->Uuid = GUID{0xCA3B0000u + s_nextId++, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
      for (int k = 0; k < stages[i]; ++k) {
        CCampaignEntry* stage = campaign->AddStage();
        stage->Index = k;
        stage->Type = k == 0 ? firstType : 1;
        stage->SetTitle(("Stage title " + std::to_string(k + 1)).c_str());
      }
    }
  }
  void SetVar(const char* name, int value) { g_pConsole->SetVariable(g_pConsole->FindVariable(name), "%d", value); }
  int Var(const char* name) { return static_cast<int>(g_pConsole->GetVariableFloat(g_pConsole->FindVariable(name))); }
  void ShowCampaigns() {
    ASSERT_NE(m_pCampaignMenu, nullptr);
    m_pCampaignMenu->SetVisible(true);
    g_pGui->m_FadeAnimator.Stop();
  }
  INT SelectedDifficulty() const {
    // Gives -1 when nothing is selected, so that an empty box cannot pass for the first item.
    CGuiComboBox* box = m_pCampaignMenu->GetDifficulty();
    return box->GetSelectedItem() != nullptr ? box->GetComboRow(box->GetSelectedItem()) : -1;
  }

  std::unique_ptr<CScopedSettingsConsole> m_pConsole;
  CCampaignMenu* m_pCampaignMenu = nullptr;
  std::vector<int> m_Campaigns;
  std::vector<int> m_Stages;
  DWORD m_dwCampaignResult = 0;
  DWORD m_dwTutorialResult = 0;
};

TEST_F(CampaignMenuTest, TheLastCampaignOutsideTheCatalogueUsesTheFirstCampaignsDesktop) {
  MakeCampaigns({2, 2, 2});
  SetVar("ui_LastCampaign", 7);
  ShowCampaigns();
  // Only 0 to 2 exist, so the stored 7 falls back to campaign 0 instead of asking for a desktop
  // without a campaign.
  EXPECT_EQ(GetCampaignDesktop().GetCampaign(), 0);
  ASSERT_NE(GetCampaignDesktop().GetDesktop(0), nullptr);
  EXPECT_EQ(GuiGetActiveDesktop(), GetCampaignDesktop().GetDesktop(0));
  // The menu is one screen that moves: it is placed on the desktop of the chosen campaign when it
  // is shown.
  EXPECT_EQ(m_pCampaignMenu->GetParent(), GetCampaignDesktop().GetDesktop(0));
  EXPECT_EQ(GuiGetFocus(), m_pCampaignMenu->GetTutorialButton());
}

TEST_F(CampaignMenuTest, FourCampaignsBindThreeButtonsAndOnlyTheAvailableShow) {
  MakeCampaigns({1, 1, 1, 1});
  ShowCampaigns();
  // The smaller of two numbers: four campaigns in the catalogue, but three buttons in the layout.
  // Each button's user value is the index by which a click finds its campaign.
  EXPECT_EQ(m_pCampaignMenu->GetButtonCount(), 3);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(m_pCampaignMenu->GetCampaignButton(i), nullptr) << i;
    EXPECT_EQ(m_pCampaignMenu->GetCampaignButton(i)->GetUserValue(), i);
  }
  // The first campaign is always there; the others wait for the profile.
  EXPECT_TRUE(m_pCampaignMenu->GetCampaignButton(0)->IsVisible());
  EXPECT_TRUE(m_pCampaignMenu->FindChild("Campaign1Icon", true)->IsVisible());
  EXPECT_FALSE(m_pCampaignMenu->GetCampaignButton(1)->IsVisible());
  EXPECT_FALSE(m_pCampaignMenu->FindChild("Campaign2Icon", true)->IsVisible());
}

TEST_F(CampaignMenuTest, ALayoutsButtonWithoutACampaignIsHidden) {
  MakeCampaigns({2});
  ShowCampaigns();
  EXPECT_EQ(m_pCampaignMenu->GetButtonCount(), 1);
  EXPECT_TRUE(m_pCampaignMenu->FindChild("Campaign1", true)->IsVisible());
  for (const char* name : {"Campaign2", "Campaign2Icon", "Campaign3", "Campaign3Icon"})
    EXPECT_FALSE(m_pCampaignMenu->FindChild(name, true)->IsVisible()) << name;
  // The layout does have a second button, found by name above. It is not bound to a campaign, so
  // asking by index gives null.
  EXPECT_EQ(m_pCampaignMenu->GetCampaignButton(1), nullptr);
}

TEST_F(CampaignMenuTest, TheDifficultyIsClampedIntoTheThreeItems) {
  MakeCampaigns({1});
  // Values below 0 become item 0 and values above 2 become item 2: -1 gives 0, while 3 and 5 give
  // 2. The variable can be typed in by a player, so it may hold anything.
  const std::pair<int, int> cases[] = {{5, 2}, {-1, 0}, {1, 1}, {2, 2}, {3, 2}, {0, 0}};
  for (const auto& [value, item] : cases) {
    SetVar("ui_CampaignDifficulty", value);
    ShowCampaigns();
    EXPECT_EQ(m_pCampaignMenu->GetDifficulty()->GetItemCount(), 3);
    EXPECT_EQ(SelectedDifficulty(), item) << value;
    // Hidden after each value because the box takes the variable when the menu is shown.
    m_pCampaignMenu->SetVisible(false);
  }
  // Without a text table the names are the English ones.
  SetVar("ui_CampaignDifficulty", 2);
  ShowCampaigns();
  const std::string shown = m_pCampaignMenu->GetDifficulty()->GetSelectedItem()->GetText().GetText();
  // Compares the last five characters alone, so whatever the item shows before the name does not
  // matter.
  EXPECT_EQ(shown.substr(shown.size() - 5), " Hard") << shown;
  m_pCampaignMenu->SetVisible(false);
  ShowCampaigns();
  m_pCampaignMenu->GetDifficulty()->SelectIndex(0);
  m_pCampaignMenu->OnDifficultyChanged(m_pCampaignMenu->GetDifficulty(), "");
  // The way back is tested as well: the variable stood at 2, and the handler writes the row now
  // selected, 0.
  EXPECT_EQ(Var("ui_CampaignDifficulty"), 0);
}

// The sample data set's text tables name the three difficulties and the
// label before them.
TEST(CampaignMenuTexts, TheSampleTablesCarryTheDifficultyNames) {
  // Reads the whole workbook as bytes, in binary mode so that nothing is changed on the way, and
  // hands the table to the caller as its owner.
  auto table = [](const char* file) {
    std::ifstream in(VornaSourcePath(file), std::ios::binary);
    const std::string workbook((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto texts = std::make_unique<CTextTable>();
    texts->LoadExcelXml(workbook.data(), static_cast<int>(workbook.size()), true);
    return texts;
  };
  const auto master = table("/data/Archive/Localization/Master/English (United States) {0409}.xml");
  const std::pair<const char*, const char*> names[] = {
      {"GameSettings.Difficulty.1.Name", "Easy"}, {"GameSettings.Difficulty.2.Name", "Normal"},
      {"GameSettings.Difficulty.3.Name", "Hard"}};
  for (const auto& [key, name] : names) EXPECT_STREQ(master->Lookup(key, ""), name) << key;
  const auto gui = table("/data/Archive/Localization/Gui/English (United States) {0409}.xml");
  // Lookup gives its second argument for an unknown key. With "" as that argument, a missing label
  // and an empty one both fail here.
  EXPECT_STRNE(gui->Lookup("Campaign1StageMenu.DifficultyPanel.DifficultyLabel.Text", ""), "");
}

TEST_F(CampaignMenuTest, AFirstStartRequestsItsPhaseAndAStartedCampaignOpensItsStageMenu) {
  struct SCase {
    int firstType;
    int phase;
  };
  for (const SCase& c : {SCase{2, MENU_PHASE_CINEMATIC}, SCase{0, MENU_PHASE_START_GAME}}) {
    SCOPED_TRACE(c.firstType);
    m_Phases.clear();
    m_Campaigns.clear();
    // Makes a campaign with a new identity for each pass; the one of the first pass is already
    // marked as started in the profile.
    MakeCampaigns({3}, c.firstType);
    SetVar("ui_CampaignDifficulty", 2);
    ShowCampaigns();
    m_pCampaignMenu->GetCampaignButton(0)->Click();
    EXPECT_EQ(m_Campaigns, std::vector<int>{0});
    // The difficulty goes from the console variable into the game's settings when the campaign is
    // picked.
    EXPECT_EQ(g_GameControl.GetGameSettings().GetDifficulty(), 2);
    CCampaignStageMenu* stages = GetCampaignStageMenu(0);
    ASSERT_NE(stages, nullptr);
    ASSERT_EQ(m_Phases.size(), 1u);
    EXPECT_EQ(m_Phases[0].first, c.phase);
    // The return screen is the stage menu and not the campaign menu, so after the first stage the
    // player chooses the next one there.
    EXPECT_EQ(m_Phases[0].second, stages);
    EXPECT_EQ(stages->GetStageCount(), 3);
    EXPECT_FALSE(m_pCampaignMenu->IsVisible());
    EXPECT_TRUE(g_PlayerProfile.IsCampaignStarted(g_GameData.m_CampaignRoot.GetStage(0)));
    // Picked again: no game, its stage menu.
    ShowCampaigns();
    m_pCampaignMenu->GetCampaignButton(0)->Click();
    // Both counts are still 1: a started campaign is neither created nor started again by its
    // button.
    EXPECT_EQ(m_Campaigns.size(), 1u);
    EXPECT_EQ(m_Phases.size(), 1u);
    EXPECT_TRUE(stages->IsVisible());
    // The same campaign as last time: the screen is not faded out.
    EXPECT_FALSE(g_pGui->m_FadeAnimator.IsActive() && g_pGui->m_FadeAnimator.GetTo() == 255);
    stages->SetVisible(false);
  }
}

TEST_F(CampaignMenuTest, ACampaignWithoutStagesShowsTheFailureAndRequestsNothing) {
  MakeCampaigns({0});
  ShowCampaigns();
  m_pCampaignMenu->GetCampaignButton(0)->Click();
  ASSERT_TRUE(m_pCampaignMenu->GetMessageBox().IsOpen());
  // The menu finds the missing stage by itself. createCampaignGame was not called, as the empty
  // m_Campaigns shows, and the campaign is not marked as started.
  EXPECT_STREQ(m_pCampaignMenu->GetMessageBox().GetTextLabel()->GetText().GetText(), XxxGetErrorText(0x80048811u));
  EXPECT_TRUE(m_Phases.empty());
  EXPECT_TRUE(m_Campaigns.empty());
  EXPECT_FALSE(g_PlayerProfile.IsCampaignStarted(g_GameData.m_CampaignRoot.GetStage(0)));
  EXPECT_TRUE(m_pCampaignMenu->IsVisible());
}

TEST_F(CampaignMenuTest, AFailedCreationOpensTheStageMenuAndLeavesTheCampaignUnstarted) {
  MakeCampaigns({2});
  m_dwCampaignResult = 0x80048806u;
  ShowCampaigns();
  m_pCampaignMenu->GetCampaignButton(0)->Click();
  EXPECT_TRUE(m_Phases.empty());
  EXPECT_TRUE(GetCampaignStageMenu(0)->IsVisible());
  // A campaign is marked as started when its creation succeeds. If it were marked before, one
  // failure would keep the first start from being tried again by the campaign's button.
  EXPECT_FALSE(g_PlayerProfile.IsCampaignStarted(g_GameData.m_CampaignRoot.GetStage(0)));
}

TEST_F(CampaignMenuTest, TheDesktopsHaveSixteenSlots) {
  CCampaignDesktop desktops;
  // 15 is the last of the slots 0 to 15. The 16 tried below is outside and leaves no campaign
  // chosen, shown as -1, so Activate has nothing to switch to.
  desktops.SetCampaign(15);
  EXPECT_TRUE(desktops.Activate());
  EXPECT_NE(desktops.Current(), nullptr);
  // Made and current already: nothing switched.
  EXPECT_FALSE(desktops.Activate());
  desktops.SetCampaign(16);
  EXPECT_EQ(desktops.GetCampaign(), -1);
  EXPECT_FALSE(desktops.Activate());
  EXPECT_EQ(desktops.Current(), nullptr);
  // The desktops made here belong to a local object and not to the program's campaign desktop, so
  // they are destroyed before it goes out of scope.
  desktops.DestroyAll();
  EXPECT_EQ(desktops.GetDesktop(15), nullptr);
}

TEST_F(CampaignMenuTest, TheTutorialStartsOrShowsItsFailure) {
  MakeCampaigns({1});
  ShowCampaigns();
  m_dwTutorialResult = 0x80048806u;
  m_pCampaignMenu->GetTutorialButton()->Click();
  ASSERT_TRUE(m_pCampaignMenu->GetMessageBox().IsOpen());
  EXPECT_STREQ(m_pCampaignMenu->GetMessageBox().GetCaptionLabel()->GetText().GetText(), XxxGetErrorText(0x8004A80Cu));
  EXPECT_TRUE(m_Phases.empty());
  m_pCampaignMenu->GetMessageBox().Close(MENUMB_OK);
  // The same button works again once the cause is gone; the failure left the menu usable.
  m_dwTutorialResult = 0;
  m_pCampaignMenu->GetTutorialButton()->Click();
  ASSERT_EQ(m_Phases.size(), 1u);
  // The cast to CMenuScreen* gives the pair the type of the entries in m_Phases, which the
  // comparison needs.
  EXPECT_EQ(m_Phases[0], std::make_pair(MENU_PHASE_START_GAME, static_cast<CMenuScreen*>(m_pCampaignMenu)));
}

TEST_F(CampaignMenuTest, TheStageMenuListsTheStagesAndPlaysAReachedOne) {
  MakeCampaigns({3});
  const CCampaignEntry* campaign = g_GameData.m_CampaignRoot.GetStage(0);
  campaign->GetStage(1)->Type = CAMPAIGN_STAGE_CINEMATIC;
  g_PlayerProfile.SetCampaignStarted(campaign);
  // A stage opens when the one before it is completed. With stage 0 done, stage 1 can be played
  // and stage 2 cannot.
  g_PlayerProfile.SetStageCompleted(campaign->GetStage(0));
  ShowCampaigns();
  m_pCampaignMenu->GetCampaignButton(0)->Click();
  g_pGui->m_FadeAnimator.Stop();
  CCampaignStageMenu* stages = GetCampaignStageMenu(0);
  ASSERT_TRUE(stages->IsVisible());
  EXPECT_TRUE(m_Campaigns.empty());
  EXPECT_EQ(stages->GetParent(), GetCampaignDesktop().GetDesktop(0));
  struct SRow {
    const char* text;
    bool enabled;
  };
  // Stage 3 waits for stage 2.
  const SRow rows[] = {{"1. Stage title 1", true}, {"2. Stage title 2", true}, {"3. Stage title 3", false}};
  for (int i = 0; i < 3; ++i) {
    CGuiButton* button = stages->GetStageButton(i);
    ASSERT_NE(button, nullptr) << i;
    EXPECT_TRUE(button->IsVisible()) << i;
    EXPECT_STREQ(button->GetText().GetText(), rows[i].text);
    EXPECT_EQ(!button->IsDisabled(), rows[i].enabled) << i;
  }
  // The buttons beyond the campaign's stages exist but are hidden, so they must be checked for
  // visibility rather than for null.
  EXPECT_FALSE(stages->GetStageButton(3)->IsVisible());
  EXPECT_EQ(GuiGetFocus(), stages->GetStageButton(0));
  // A stage not reached plays nothing.
  stages->OnStage(stages->GetStageButton(2));
  // The handler was called directly, past the disabled button, so the refusal comes from the
  // handler's own check of the stage.
  EXPECT_TRUE(m_Stages.empty());
  // The cinematic of the second stage: phase 6, back to this menu.
  SetVar("ui_CampaignDifficulty", 2);
  stages->GetStageButton(1)->Click();
  EXPECT_EQ(m_Campaigns, std::vector<int>{0});
  EXPECT_EQ(m_Stages, std::vector<int>{1});
  EXPECT_EQ(g_GameControl.GetGameSettings().GetDifficulty(), 2);
  ASSERT_EQ(m_Phases.size(), 1u);
  EXPECT_EQ(m_Phases[0], std::make_pair(MENU_PHASE_CINEMATIC, static_cast<CMenuScreen*>(stages)));
  EXPECT_FALSE(stages->IsVisible());
  // The first stage: a game.
  stages->SetVisible(true);
  stages->GetStageButton(0)->Click();
  ASSERT_EQ(m_Phases.size(), 2u);
  EXPECT_EQ(m_Phases[1], std::make_pair(MENU_PHASE_START_GAME, static_cast<CMenuScreen*>(stages)));
}

TEST_F(CampaignMenuTest, AStageThatCannotBeSetUpShowsWhyAndTheMenuStays) {
  MakeCampaigns({2});
  g_PlayerProfile.SetCampaignStarted(g_GameData.m_CampaignRoot.GetStage(0));
  CCampaignStageMenu* stages = GetCampaignStageMenu(0);
  // The campaign menu is bypassed here, so the stage menu has to be told its campaign before it is
  // shown.
  stages->SetCampaign(0);
  stages->SetVisible(true);
  m_dwCampaignResult = 0x80048806u;
  stages->GetStageButton(0)->Click();
  ASSERT_TRUE(stages->GetMessageBox().IsOpen());
  EXPECT_STREQ(stages->GetMessageBox().GetTextLabel()->GetText().GetText(), XxxGetErrorText(0x80048806u));
  // The text names the cause and the caption the failed action. It is the caption that a failed
  // quick game on a campaign stage has too.
  EXPECT_STREQ(stages->GetMessageBox().GetCaptionLabel()->GetText().GetText(), XxxGetErrorText(0x8004A80Du));
  EXPECT_TRUE(m_Phases.empty());
  EXPECT_TRUE(stages->IsVisible());
  stages->GetMessageBox().Close(MENUMB_OK);
  EXPECT_EQ(GuiGetFocus(), stages->GetStageButton(0));
  // Escape goes back to the campaign menu.
  EXPECT_EQ(stages->OnKeyEvent(Key(VK_ESCAPE, false), 1), 1);
  EXPECT_FALSE(stages->IsVisible());
  EXPECT_TRUE(m_pCampaignMenu->IsVisible());
}

TEST_F(CampaignMenuTest, TheStageMenuListsAtMostThirtyTwoStages) {
  for (const int count : {32, 33}) {
    SCOPED_TRACE(count);
    MakeCampaigns({count});
    CCampaignStageMenu* stages = GetCampaignStageMenu(0);
    stages->SetCampaign(0);
    // Both counts give 32: for 33 the last stage is left out instead of running past the buttons.
    // Index 32 is the first without a button and gives null.
    EXPECT_EQ(stages->GetStageCount(), 32);
    for (int i = 0; i < CAMPAIGN_STAGE_LIMIT; ++i) EXPECT_TRUE(stages->GetStageButton(i)->IsVisible()) << i;
    EXPECT_EQ(stages->GetStageButton(CAMPAIGN_STAGE_LIMIT), nullptr);
    EXPECT_STREQ(stages->GetStageButton(31)->GetText().GetText(), "32. Stage title 32");
  }
  // A campaign with fewer stages hides the others again.
  MakeCampaigns({1});
  // The same menu object goes from 32 stages to one, so SetCampaign must also hide the buttons it
  // showed before.
  GetCampaignStageMenu(0)->SetCampaign(0);
  EXPECT_EQ(GetCampaignStageMenu(0)->GetStageCount(), 1);
  EXPECT_FALSE(GetCampaignStageMenu(0)->GetStageButton(1)->IsVisible());
}

TEST_F(CampaignMenuTest, TheSinglePlayerMenuLeadsHereAndEscapeLeadsBack) {
  MakeCampaigns({1});
  ShowMenu();
  m_pMenu->GetButton(SPMENU_CAMPAIGN)->Click();
  g_pGui->m_FadeAnimator.Stop();
  EXPECT_TRUE(m_pCampaignMenu->IsVisible());
  EXPECT_FALSE(m_pMenu->IsVisible());
  // The held Escape is not taken, as in the single-player menu. One long press therefore leaves a
  // single screen and does not run back through several.
  EXPECT_EQ(m_pCampaignMenu->OnKeyEvent(Key(VK_ESCAPE, true), 1), 0);
  EXPECT_EQ(m_pCampaignMenu->OnKeyEvent(Key(VK_ESCAPE, false), 1), 1);
  EXPECT_FALSE(m_pCampaignMenu->IsVisible());
  EXPECT_TRUE(m_pMenu->IsVisible());
  EXPECT_EQ(GuiGetActiveDesktop(), ui::GetMainMenuDesktop());
}

}  // namespace
