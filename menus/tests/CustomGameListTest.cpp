// The custom game list and its filter dialog on the recording GUI: the
// filter texts of the choices, the dialog's reading and writing of its
// console variables, the rows the listing events make, the join two frames
// after the click (to the forced address, or the listed one), the
// connecting notice of a join nobody answers, and the preview of a listed
// game found by its identifier among this computer's files only.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/TextUtilities.h"
#include "files/Console.h"
#include "game/gamefiles/GameFile.h"
#include "game/gamefiles/GameFileArchive.h"
#include "game/gamefiles/tests/GameFileTestSupport.h"
#include "game/session/GameControl.h"
#include "game/tests/SimulationTestSupport.h"
#include "game/players/Player.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "menus/CustomGameFilterDlg.h"
#include "menus/CustomGameList.h"
#include "menus/tests/MenuTestSupport.h"
#include "net/Lobby.h"
#include "net/NetSystem.h"
#include "net/lobby/LobbyClient.h"
#include "net/StagingRoomMgr.h"
#include "net/tests/StagingRoomFixture.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/win32/Win32Time.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioPackage.h"

namespace {

TEST(CustomGameFilterText, TheChoicesMakeExactlyTheseTexts) {
  struct SCase {
    int region, country, type, observers;
    const char* text;
  };
  // Region 1 is America (bit 1), region 6 Africa (bit 32); country 29 is
  // "BR", country 53 "DE".
  const SCase cases[] = {
      {0, 0, -1, -1, ""},
      {0, 53, -1, -1, ""},
      {0, 0, 0, -1, " gametypen = 0"},
      {0, 0, -1, 2, " observers = 2"},
      {0, 0, 2, 3, " gametypen = 2 and observers = 3"},
      {0, 0, 3, 4, ""},
      {0, 0, -2, -2, ""},
      {6, 0, -1, -1, " (region & 32) = 32"},
      {6, 0, 0, -1, " (region & 32) = 32 and gametypen = 0"},
      {6, 0, 1, 2, " (region & 32) = 32 and gametypen = 1 and observers = 2"},
      {24, 0, -1, -1, ""},
      {1, 29, -1, -1, " (region & 1) = 1 and country = 'BR'"},
      {1, 29, 0, 2, " (region & 1) = 1 and country = 'BR' and gametypen = 0 and observers = 2"},
      {1, 241, -1, -1, " (region & 1) = 1"},
  };
  for (const SCase& c : cases)
    EXPECT_EQ(CustomGameFilterQuery(c.region, c.country, c.type, c.observers), c.text)
        << c.region << " " << c.country << " " << c.type << " " << c.observers;
  // The stored values the controls take.
  EXPECT_EQ(CustomGameFilterRegion(24, 24), 0);
  EXPECT_EQ(CustomGameFilterRegion(-1, 24), 0);
  EXPECT_EQ(CustomGameFilterRegion(23, 24), 23);
  EXPECT_EQ(CustomGameFilterGameType(3), -1);
  EXPECT_EQ(CustomGameFilterGameType(-2), -1);
  EXPECT_EQ(CustomGameFilterGameType(2), 2);
  EXPECT_EQ(CustomGameFilterObservers(4), -1);
  EXPECT_EQ(CustomGameFilterObservers(-5), -1);
  EXPECT_EQ(CustomGameFilterObservers(3), 3);
}

TEST(CustomGameRow, RowTextsOfTheModes) {
  RoomKeyTable keys;
  keys.Keys() = {{1, "Alda"}, {8, "1"}, {10, "4"}, {51, "Evening"}, {52, "0"}, {61, "Scenario\\Skirmish\\Fjord.scn"}};
  EXPECT_EQ(CustomGameRowText(keys), "Alda - 1/4 - Evening -  - Fjord.scn");
  keys.Keys()[61] = "../../etc/passwd";
  EXPECT_EQ(CustomGameRowText(keys), "Alda - 1/4 - Evening -  - passwd");
  keys.Keys()[52] = "-1";
  EXPECT_EQ(CustomGameRowText(keys), "");
  keys.Keys()[52] = "1";
  EXPECT_EQ(CustomGameRowText(keys).compare(0, 6, "Alda ["), 0);
  EXPECT_NE(CustomGameRowText(keys).find(" - 1/4 - Evening"), std::string::npos);
  // At most 127 characters.
  keys.Keys()[52] = "0";
  keys.Keys()[51] = std::string(127, 'e');
  EXPECT_EQ(CustomGameRowText(keys).size(), kCustomGameRowMax);
  // The join's address.
  EXPECT_EQ(CustomGameJoinAddress("127.0.0.1", 8871, "203.0.113.5:9000"), "127.0.0.1:8871");
  EXPECT_EQ(CustomGameJoinAddress("127.0.0.1:4000", 8871, "203.0.113.5:9000"), "127.0.0.1:4000");
  EXPECT_EQ(CustomGameJoinAddress("", 8871, "203.0.113.5:9000"), "203.0.113.5:9000");
}

TEST(CustomGameRow, NamesReadOnceGiveTheSameRows) {
  SCustomGameRowNames names;
  names.gameTypes[0] = "Uss";
  names.gameTypes[1] = "Melee";
  names.gameTypes[2] = "Teams";
  names.savedGame = "Saved";
  names.replay = "Replay";
  RoomKeyTable keys;
  keys.Keys() = {{1, "Alda"}, {8, "2"}, {10, "8"}, {51, "Dusk"}, {52, "0"}, {61, "Fjord.scn"}};
  struct Case {
    const char* mode;
    const char* type;
    const char* row;
  } cases[] = {
      {"0", "0", "Alda - 2/8 - Dusk - Uss - Fjord.scn"},
      {"0", "2", "Alda - 2/8 - Dusk - Teams - Fjord.scn"},
      {"0", "3", "Alda - 2/8 - Dusk -  - Fjord.scn"},
      {"0", "-2", "Alda - 2/8 - Dusk -  - Fjord.scn"},
      {"1", "1", "Alda [Saved] - 2/8 - Dusk - Melee - Fjord.scn"},
      {"2", "1", "Alda [Replay] - 2/8 - Dusk - Melee - Fjord.scn"},
      {"-1", "1", ""},
  };
  for (const Case& c : cases) {
    keys.Keys()[52] = c.mode;
    keys.Keys()[71] = c.type;
    EXPECT_EQ(CustomGameRowText(keys, names), c.row) << c.mode << " " << c.type;
  }
  // The names read from the texts give the rows of the plain look-up.
  const SCustomGameRowNames read = CustomGameRowNames();
  for (const char* mode : {"0", "1", "2"})
    for (const char* type : {"-1", "0", "1", "2", "3"}) {
      keys.Keys()[52] = mode;
      keys.Keys()[71] = type;
      EXPECT_EQ(CustomGameRowText(keys, read), CustomGameRowText(keys)) << mode << " " << type;
    }
  keys.Keys().erase(71);
  EXPECT_EQ(CustomGameRowText(keys, names), "Alda [Replay] - 2/8 - Dusk -  - Fjord.scn");
}

class CustomGameListTest : public menus_test::MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    if (g_pConsole == nullptr) {
      ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
      m_bConsole = true;
    }
    ASSERT_EQ(NetRegisterConsoleVariables(), 0u);
    for (const char* name : {"g_InetCustomGameFilter_Region", "g_InetCustomGameFilter_Country",
                             "g_InetCustomGameFilter_GameType", "g_InetCustomGameFilter_Observers"})
      if (g_pConsole->FindVariable(name) <= 0) g_pConsole->RegisterVariable(name, "0", 0, nullptr, nullptr, nullptr);
    Set("g_InetCustomGameFilter_Region", "0");
    Set("g_InetCustomGameFilter_Country", "0");
    Set("g_InetCustomGameFilter_GameType", "-1");
    Set("g_InetCustomGameFilter_Observers", "-1");
    Set("net_ForceConnectAddress", "");
    m_Files.Put("Gui\\MenuMessageBox.xml", menus_test::SourceBytes("data/gui/MenuMessageBox.xml"));
    m_Files.Put(CUSTOMGAMELIST_LAYOUT, menus_test::SourceBytes("data/gui/inet/InternetMainWnd.xml"));
    m_Files.Put(CUSTOMGAMEFILTER_LAYOUT, menus_test::SourceBytes("data/gui/InternetCustomGameFilterDlg.xml"));
    SetPlayerColorTable(&m_Colors.table);
    m_pGuest = std::make_unique<SStagingSide>(&m_dwNow, "Brun", true);
    m_pGuest->UseSlots(2);
    ASSERT_EQ(m_pGuest->mgr.OpenTransport(0), 0u);
    SCustomGameListCalls calls;
    calls.now = [this] { return m_dwNow; };
    calls.makeManager = [this] { return &m_pGuest->mgr; };
    calls.findGameFile = [this](int kind, const std::string& id) {
      m_Asked.push_back(std::to_string(kind) + " " + id);
      return id == "{0001}" ? std::string("/own/Scenario/Skirmish/Fjord.scn") : std::string();
    };
    calls.showStagingRoom = [this] { ++m_nRoomShown; };
    // Every file the preview reads; only this computer's own files read.
    calls.loadPreview = [this](const std::string& path, int) {
      m_Loaded.push_back(path);
      return path.rfind("/own/", 0) == 0 ? kGameFileLoaded : XXX_E_OPENFAILED;
    };
    SetCustomGameListCalls(calls);
    m_pFilter = std::make_unique<CCustomGameFilterDlg>();
    GuiGetActiveDesktop()->AddChild(m_pFilter.get());
    g_pCustomGameFilterDlg = m_pFilter.get();
    m_pList = std::make_unique<CCustomGameList>();
    GuiGetActiveDesktop()->AddChild(m_pList.get());
    m_pList->SetVisible(true);
  }
  void TearDown() override {
    m_pList.reset();
    g_pCustomGameFilterDlg = nullptr;
    m_pFilter.reset();
    SetCustomGameListCalls(SCustomGameListCalls{});
    CustomGameForgetOwnFiles();
    m_pGuest.reset();
    SetPlayerColorTable(nullptr);
    if (m_bConsole) g_pConsole->Shutdown();
    MenuFixture::TearDown();
  }
  static void Set(const char* name, const char* value) {
    g_pConsole->SetVariableText(g_pConsole->FindVariable(name), value);
  }
  static std::string Get(const char* name) { return g_pConsole->GetVariableString(g_pConsole->FindVariable(name)); }
  SLobbyListedGame& Game(std::uint64_t id, const char* host, int players, int mode) {
    auto game = std::make_unique<SLobbyListedGame>();
    game->uId = id;
    game->strPublicAddress = "127.0.0.1:9";
    game->keys.Keys() = {{1, host},
                         {8, std::to_string(players)},
                         {10, "4"},
                         {51, "Evening"},
                         {52, std::to_string(mode)},
                         {61, "Scenario\\Skirmish\\Fjord.scn"}};
    m_Games.push_back(std::move(game));
    return *m_Games.back();
  }
  void Frame(DWORD ms) {
    m_dwNow += ms;
    m_pGuest->mgr.Think();
    m_pList->OnMenuFrame();
  }

  SStagingColors m_Colors;
  DWORD m_dwNow = 1000;
  bool m_bConsole = false;
  int m_nRoomShown = 0;
  std::vector<std::string> m_Asked;
  std::vector<std::string> m_Loaded;
  std::vector<std::unique_ptr<SLobbyListedGame>> m_Games;
  std::unique_ptr<SStagingSide> m_pGuest;
  std::unique_ptr<CCustomGameFilterDlg> m_pFilter;
  std::unique_ptr<CCustomGameList> m_pList;
};

TEST_F(CustomGameListTest, TheFilterDialogReadsAndWritesItsVariables) {
  Set("g_InetCustomGameFilter_Region", "24");
  Set("g_InetCustomGameFilter_GameType", "3");
  Set("g_InetCustomGameFilter_Observers", "4");
  m_pFilter->SetVisible(true);
  ASSERT_TRUE(m_pFilter->IsVisible());
  EXPECT_EQ(m_pFilter->RegionCombo()->GetItemCount(), 24);
  EXPECT_EQ(m_pFilter->RegionCombo()->GetSelectedItem()->GetUserData(), 0u);
  EXPECT_EQ(static_cast<int>(m_pFilter->GameTypeCombo()->GetSelectedItem()->GetUserData()), -1);
  EXPECT_EQ(static_cast<int>(m_pFilter->ObserversCombo()->GetSelectedItem()->GetUserData()), -1);
  EXPECT_EQ(GuiGetFocus(), m_pFilter->OkButton());
  // Opened again while open: nothing is refilled, only the focus moves.
  Set("g_InetCustomGameFilter_GameType", "2");
  GuiSetFocus(m_pFilter->CancelButton());
  m_pFilter->SetVisible(true);
  EXPECT_EQ(static_cast<int>(m_pFilter->GameTypeCombo()->GetSelectedItem()->GetUserData()), -1);
  EXPECT_EQ(GuiGetFocus(), m_pFilter->OkButton());
  // Cancel keeps the variables.
  m_pFilter->CancelButton()->Click();
  EXPECT_FALSE(m_pFilter->IsVisible());
  EXPECT_EQ(Get("g_InetCustomGameFilter_Region"), "24");
  EXPECT_EQ(Get("g_InetCustomGameFilter_GameType"), "2");
  EXPECT_EQ(Get("g_InetCustomGameFilter_Observers"), "4");
  // Ok writes the choices, and the list builds its filter from them.
  m_pFilter->SetVisible(true);
  EXPECT_EQ(static_cast<int>(m_pFilter->GameTypeCombo()->GetSelectedItem()->GetUserData()), 2);
  m_pFilter->ObserversCombo()->SelectByData(1);
  m_pFilter->OkButton()->Click();
  EXPECT_EQ(Get("g_InetCustomGameFilter_Region"), "0");
  EXPECT_EQ(Get("g_InetCustomGameFilter_GameType"), "2");
  EXPECT_EQ(Get("g_InetCustomGameFilter_Observers"), "1");
  EXPECT_EQ(m_pList->LastFilter(), " gametypen = 2 and observers = 1");
  // Region 0 disables the country box, whatever country is stored.
  EXPECT_TRUE(m_pList->Combo("CountryCmb")->IsDisabled());
}

// With its layout, every button of the list's column draws on the device:
// hiding one takes its draws out of the frame.
TEST_F(CustomGameListTest, EveryButtonOfTheLayoutDraws) {
  const auto drawsOfAFrame = [] {
    XxxD3DNullClearCalls();
    GuiRenderFrame();
    return XxxD3DNullDraws().size();
  };
  const std::size_t all = drawsOfAFrame();
  ASSERT_EQ(drawsOfAFrame(), all);
  for (const char* name : {"BasicOptionsBtn", "FilterBtn", "PlayGameBtn", "PlayTeamGameBtn", "JoinCustomGameBtn",
                           "CreateCustomGameBtn", "LoadSavedGameBtn", "ViewReplayBtn", "BackBtn"}) {
    CGuiObject* button = m_pList->FindChild(name, true);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_EQ(button->GetTransparency(), 255) << name;
    button->SetVisible(false);
    EXPECT_LT(drawsOfAFrame(), all) << name;
    button->SetVisible(true);
  }
}

TEST_F(CustomGameListTest, ListingEventsMakeChangeAndRemoveRows) {
  SLobbyListedGame& alda = Game(1, "Alda", 1, 0);
  SLobbyListedGame& hidden = Game(2, "Cora", 1, -1);
  SLobbyListedGame& never = Game(3, "Dorn", 2, 0);
  m_pList->OnGameListing(&alda, kGameListingAdded);
  ASSERT_EQ(m_pList->RowCount(), 1u);
  EXPECT_EQ(m_pList->RowText(0), "Alda - 1/4 - Evening -  - Fjord.scn");
  // The first row is selected and previewed.
  EXPECT_EQ(m_pList->SelectedGame(), &alda);
  EXPECT_EQ(m_pList->PreviewResult(), kCustomGamePreviewDone);
  m_pList->OnGameListing(&hidden, kGameListingAdded);
  m_pList->OnGameListing(&never, kGameListingUpdated);
  EXPECT_EQ(m_pList->RowCount(), 1u);
  alda.keys.Keys()[8] = "2";
  m_pList->OnGameListing(&alda, kGameListingUpdated);
  EXPECT_EQ(m_pList->RowText(0), "Alda - 2/4 - Evening -  - Fjord.scn");
  m_pList->OnGameListing(&never, kGameListingAdded);
  ASSERT_EQ(m_pList->RowCount(), 2u);
  EXPECT_EQ(m_pList->RowGame(1), &never);
  m_pList->OnGameListing(&alda, kGameListingRemoved);
  ASSERT_EQ(m_pList->RowCount(), 1u);
  EXPECT_EQ(m_pList->RowGame(0), &never);
  EXPECT_EQ(m_pList->PreviewResult(), kCustomGameNothingSelected);
  // A game added twice keeps one row; a removed one can come back, and
  // an update or removal of a game without a row changes nothing.
  m_pList->OnGameListing(&never, kGameListingAdded);
  EXPECT_EQ(m_pList->RowCount(), 1u);
  m_pList->OnGameListing(&alda, kGameListingRemoved);
  m_pList->OnGameListing(&alda, kGameListingUpdated);
  EXPECT_EQ(m_pList->RowCount(), 1u);
  m_pList->OnGameListing(&alda, kGameListingAdded);
  ASSERT_EQ(m_pList->RowCount(), 2u);
  EXPECT_EQ(m_pList->RowGame(1), &alda);
  EXPECT_EQ(m_pList->RowText(1), "Alda - 2/4 - Evening -  - Fjord.scn");
  m_pList->OnGameListing(nullptr, 7);
  EXPECT_EQ(m_pList->RowCount(), 2u);
  m_pList->OnGameListing(nullptr, kGameListingCleared);
  EXPECT_EQ(m_pList->RowCount(), 0u);
  // After a clear every game is new again.
  m_pList->OnGameListing(&never, kGameListingAdded);
  m_pList->OnGameListing(&alda, kGameListingAdded);
  ASSERT_EQ(m_pList->RowCount(), 2u);
  EXPECT_EQ(m_pList->RowGame(0), &never);
  EXPECT_EQ(m_pList->RowGame(1), &alda);
}

// The rows of a listing that follows a clear are the rows of the games'
// own texts, game type and saved-game mode named as a first listing names them.
TEST_F(CustomGameListTest, ARelistingAfterAClearGivesTheRowsOfAFirstListing) {
  std::vector<SLobbyListedGame*> games;
  for (int i = 0; i < 8; ++i) {
    SLobbyListedGame& game = Game(static_cast<std::uint64_t>(i + 1), "Alda", 1 + i % 3, 0);
    game.keys.Keys()[71] = std::to_string(i % 5 - 1);
    game.keys.Keys()[52] = std::to_string(i % 3);
    games.push_back(&game);
  }
  for (SLobbyListedGame* game : games) m_pList->OnGameListing(game, kGameListingAdded);
  ASSERT_EQ(m_pList->RowCount(), games.size());
  for (size_t i = 0; i < games.size(); ++i) {
    EXPECT_EQ(m_pList->RowGame(i), games[i]);
    EXPECT_EQ(m_pList->RowText(i), CustomGameRowText(games[i]->keys)) << i;
  }
  m_pList->OnGameListing(nullptr, kGameListingCleared);
  for (size_t i = games.size(); i-- > 0;) m_pList->OnGameListing(games[i], kGameListingAdded);
  ASSERT_EQ(m_pList->RowCount(), games.size());
  for (size_t i = 0; i < games.size(); ++i) {
    EXPECT_EQ(m_pList->RowGame(i), games[games.size() - 1 - i]);
    EXPECT_EQ(m_pList->RowText(i), CustomGameRowText(games[games.size() - 1 - i]->keys)) << i;
  }
  EXPECT_NE(m_pList->RowText(6).find(" [" + CustomGameRowNames().savedGame + "] "), std::string::npos);
  EXPECT_EQ(m_pList->SelectedGame(), games.back());
}

// A listing of many games: the view shows every added row by the next
// frame, or at once when one of them is selected; a removal keeps the
// selection; a clear leaves the view with no row and nothing selected.
TEST_F(CustomGameListTest, TheViewFollowsALongListingThroughAddsRemovalsAndAClear) {
  auto* view = dynamic_cast<CGuiItemView*>(m_pList->FindChild("CustomGameList", true));
  ASSERT_NE(view, nullptr);
  std::vector<SLobbyListedGame*> games;
  for (int i = 0; i < 40; ++i) games.push_back(&Game(static_cast<std::uint64_t>(i + 1), "Alda", 1, 0));
  for (int i = 0; i < 30; ++i) m_pList->OnGameListing(games[static_cast<size_t>(i)], kGameListingAdded);
  EXPECT_EQ(m_pList->SelectedGame(), games[0]);
  GuiRenderFrame();
  EXPECT_EQ(view->GetRowCount(), 30);
  EXPECT_EQ(m_pList->SelectedGame(), games[0]);
  for (int i = 30; i < 40; ++i) m_pList->OnGameListing(games[static_cast<size_t>(i)], kGameListingAdded);
  // A row added since the last frame is selected straight away.
  m_pList->SelectRow(39);
  EXPECT_EQ(view->GetRowCount(), 40);
  EXPECT_EQ(m_pList->SelectedGame(), games[39]);
  EXPECT_EQ(view->GetSelectedItem()->GetText().GetText(), m_pList->RowText(39));
  m_pList->OnGameListing(games[5], kGameListingRemoved);
  EXPECT_EQ(view->GetRowCount(), 39);
  EXPECT_EQ(m_pList->SelectedGame(), games[39]);
  m_pList->OnGameListing(nullptr, kGameListingCleared);
  EXPECT_EQ(m_pList->RowCount(), 0u);
  EXPECT_EQ(view->GetRowCount(), 0);
  EXPECT_EQ(view->GetSelectedItem(), nullptr);
  EXPECT_EQ(m_pList->PreviewResult(), kCustomGameNothingSelected);
  GuiRenderFrame();
  EXPECT_EQ(view->GetRowCount(), 0);
  // The next listing starts again with its first game selected.
  m_pList->OnGameListing(games[7], kGameListingAdded);
  m_pList->OnGameListing(games[8], kGameListingAdded);
  GuiRenderFrame();
  EXPECT_EQ(view->GetRowCount(), 2);
  EXPECT_EQ(m_pList->SelectedGame(), games[7]);
  EXPECT_EQ(m_pList->PreviewResult(), kCustomGamePreviewDone);
}

TEST_F(CustomGameListTest, APreviewLooksTheFileUpByItsIdentifierOnly) {
  SLobbyListedGame& known = Game(1, "Alda", 1, 0);
  known.keys.Keys()[61] = "../../etc/passwd";
  known.keys.Keys()[62] = "{0001}";
  m_pList->OnGameListing(&known, kGameListingAdded);
  EXPECT_EQ(m_pList->PreviewFile(), "/own/Scenario/Skirmish/Fjord.scn");
  SLobbyListedGame& unknown = Game(2, "Bera", 1, 0);
  unknown.keys.Keys()[61] = "/etc/shadow";
  unknown.keys.Keys()[62] = "{0002}";
  unknown.keys.Keys()[64] = "../../save.sav";
  unknown.keys.Keys()[65] = "{0003}";
  m_pList->OnGameListing(&unknown, kGameListingAdded);
  m_pList->SelectRow(1);
  EXPECT_EQ(m_pList->PreviewFile(), "");
  EXPECT_EQ(m_pList->PreviewResult(), kCustomGamePreviewDone);
  // Only identifiers were asked for, never a listed path.
  for (const std::string& asked : m_Asked) EXPECT_EQ(asked.find('/'), std::string::npos) << asked;
  EXPECT_NE(std::find(m_Asked.begin(), m_Asked.end(), "1 {0003}"), m_Asked.end());
  // The only file opened is this computer's own of the known identifier.
  EXPECT_EQ(m_Loaded, std::vector<std::string>{"/own/Scenario/Skirmish/Fjord.scn"});
}

// The label's text in the list's preview window ("" for none).
std::string PreviewText(CCustomGameList& list, const char* name) {
  auto* label = dynamic_cast<CGuiLabel*>(list.PreviewWindow()->FindChild(name, true));
  return label != nullptr ? std::string(label->GetText().GetText()) : std::string("<none>");
}

// Two visible siblings of the window whose rectangles meet, as "A/B" ("" for none).
std::string OverlappingChildren(CGuiObject* window) {
  std::vector<CGuiObject*> shown;
  for (INT i = 0; i < window->GetChildCount(); ++i)
    if (CGuiObject* child = window->GetChildAt(i); child->IsVisible()) shown.push_back(child);
  for (size_t a = 0; a < shown.size(); ++a)
    for (size_t b = a + 1; b < shown.size(); ++b) {
      const SRect& r = shown[a]->GetObjectRect();
      const SRect& q = shown[b]->GetObjectRect();
      if (r.left < q.right && q.left < r.right && r.top < q.bottom && q.top < r.bottom)
        return std::string(shown[a]->GetName().GetText()) + "/" + shown[b]->GetName().GetText();
    }
  return "";
}

TEST_F(CustomGameListTest, TheFilterDialogsLayoutPlacesItsControlsBesideTheirLabels) {
  m_pFilter->SetVisible(true);
  ASSERT_TRUE(m_pFilter->IsVisible());
  // The controls bound are the layout's: moved from where the code made them.
  EXPECT_EQ(m_pFilter->RegionCombo(), m_pFilter->FindChild("RegionCmb", true));
  EXPECT_EQ(m_pFilter->RegionCombo()->GetObjectRect().left, 150);
  for (const char* label : {"RegionLbl", "GameTypeLbl", "ObserversLbl", "TitleLbl"})
    EXPECT_NE(m_pFilter->FindChild(label, false), nullptr) << label;
  EXPECT_EQ(OverlappingChildren(m_pFilter.get()), "");
  EXPECT_EQ(OverlappingChildren(m_pList->PreviewWindow()), "");
  EXPECT_EQ(OverlappingChildren(m_pList->FindChild("FilterPanel", true)), "");
  // Ok through the layout's button still writes and closes.
  m_pFilter->GameTypeCombo()->SelectByData(1);
  m_pFilter->OkButton()->Click();
  EXPECT_FALSE(m_pFilter->IsVisible());
  EXPECT_EQ(Get("g_InetCustomGameFilter_GameType"), "1");
}

TEST_F(CustomGameListTest, APreviewShowsTheOwnFileWithTheListedTextsOrTheListedTextsAlone) {
  CTempTree tree;
  CTestSessionLink link;
  link.install = tree.Folder("install");
  link.save = tree.Folder("save");
  CScopedSessionLink scoped(link);
  const GUID id = TestGuid("{0B5E0000-1111-4222-8333-444455556666}");
  CScenario scenario(false);
  scenario.m_ScenarioId = id;
  scenario.m_strAuthor = "Hills of the north";
  const std::string own = link.save + "Scenario/Skirmish/Fjord.scn";
  WriteFileBytes(own, BuildScenarioPackage(scenario));
  char text[64] = {};
  XxxFormatGuid(id, text, sizeof(text));
  SCustomGameListCalls calls;
  calls.findGameFile = [&](int kind, const std::string& identifier) {
    return kind == 0 && identifier == text ? own : std::string();
  };
  SetCustomGameListCalls(calls);

  SLobbyListedGame& known = Game(1, "Alda", 1, 0);
  known.keys.Keys()[62] = text;
  known.keys.Keys()[53] = "river map";
  known.keys.Keys()[71] = "9";
  m_pList->OnGameListing(&known, kGameListingAdded);
  EXPECT_EQ(m_pList->PreviewResult(), kCustomGamePreviewDone);
  EXPECT_EQ(m_pList->PreviewFile(), own);
  EXPECT_TRUE(m_pList->PreviewWindow()->IsVisible());
  EXPECT_EQ(m_pList->PreviewPanel().GetHost(), m_pList->PreviewWindow());
  EXPECT_EQ(m_pList->PreviewPanel().GetGameFile(), &g_GameControl.GetGamePreview());
  EXPECT_EQ(PreviewText(*m_pList, "AuthorLbl"), "Hills of the north");
  EXPECT_EQ(PreviewText(*m_pList, "GameNameLbl"), "Evening");
  EXPECT_EQ(PreviewText(*m_pList, "GameCreatorLbl"), "Alda");
  EXPECT_EQ(PreviewText(*m_pList, "NumPlayersLbl"), "1/4");
  EXPECT_EQ(PreviewText(*m_pList, "GameDescLbl"), "river map");
  // The game's settings from the keys; a type out of range counts 0.
  EXPECT_STREQ(g_GameControl.GetGameSettings().GetGameName(), "Alda");
  EXPECT_EQ(g_GameControl.GetGameSettings().GetType(), 0);

  // Not on this computer: no file, the listed file's name and texts only.
  SLobbyListedGame& absent = Game(2, "Bera", 2, 0);
  absent.keys.Keys()[61] = "..\\..\\Maps\\Far Isles.scn";
  absent.keys.Keys()[62] = "{00000000-0000-4000-8000-000000000009}";
  m_pList->OnGameListing(&absent, kGameListingAdded);
  m_pList->SelectRow(1);
  EXPECT_EQ(m_pList->PreviewResult(), kCustomGamePreviewDone);
  EXPECT_EQ(m_pList->PreviewFile(), "");
  EXPECT_TRUE(m_pList->PreviewWindow()->IsVisible());
  EXPECT_EQ(m_pList->PreviewPanel().GetGameFile(), nullptr);
  EXPECT_EQ(PreviewText(*m_pList, "AuthorLbl"), "");
  EXPECT_EQ(PreviewText(*m_pList, "ScenarioTitleLbl").compare(0, 14, "Far Isles.scn "), 0);
  EXPECT_EQ(PreviewText(*m_pList, "GameCreatorLbl"), "Bera");
  EXPECT_EQ(PreviewText(*m_pList, "NumPlayersLbl"), "2/4");

  // A file of the identifier that does not read previews as absent.
  WriteFileBytes(own, {'n', 'o'});
  m_pList->SelectRow(0);
  EXPECT_EQ(m_pList->PreviewResult(), kCustomGamePreviewDone);
  EXPECT_EQ(m_pList->PreviewFile(), "");
  EXPECT_EQ(m_pList->PreviewPanel().GetGameFile(), nullptr);
  EXPECT_EQ(PreviewText(*m_pList, "ScenarioTitleLbl").compare(0, 10, "Fjord.scn "), 0);

  // The filter view hides the preview; the preview button shows it again.
  m_pList->Button("FilterBtn")->Click();
  EXPECT_FALSE(m_pList->PreviewWindow()->IsVisible());
  m_pList->Button("BasicOptionsBtn")->Click();
  EXPECT_TRUE(m_pList->PreviewWindow()->IsVisible());
  // Nothing listed: nothing to preview.
  m_pList->OnGameListing(nullptr, kGameListingCleared);
  EXPECT_EQ(m_pList->PreviewResult(), kCustomGameNothingSelected);
  EXPECT_FALSE(m_pList->PreviewWindow()->IsVisible());
}

// A listed game's preview fills the game control's settings from its keys,
// but the player's own defaults for his next game (the console variables
// the settings mirror into) keep his values: his own game is not named,
// described and set up after the last one he looked at.
TEST_F(CustomGameListTest, APreviewLeavesThePlayersOwnGameDefaultsAlone) {
  CTempTree tree;
  CTestSessionLink link;
  link.install = tree.Folder("install");
  link.save = tree.Folder("save");
  link.dwFlags = kGameSessionCustomGame;
  link.bMultiplayer = true;
  link.SetSessionSettings(&g_GameControl.GetGameSettings());
  CScopedSessionLink scoped(link);
  const GUID id = TestGuid("{0B5E0000-1111-4222-8333-444455556677}");
  CScenario scenario(false);
  scenario.m_ScenarioId = id;
  const std::string own = link.save + "Scenario/Skirmish/Fjord.scn";
  WriteFileBytes(own, BuildScenarioPackage(scenario));
  char text[64] = {};
  XxxFormatGuid(id, text, sizeof(text));
  SCustomGameListCalls calls;
  calls.findGameFile = [&](int kind, const std::string& identifier) {
    return kind == 0 && identifier == text ? own : std::string();
  };
  SetCustomGameListCalls(calls);
  const char* const names[] = {"g_GameName", "g_GameDesc", "g_Type", "g_Speed"};
  for (const char* name : names)
    if (g_pConsole->FindVariable(name) <= 0) g_pConsole->RegisterVariable(name, "", 0, nullptr, nullptr, nullptr);
  Set("g_GameName", "Mine");
  Set("g_GameDesc", "my map");
  Set("g_Type", "1");
  Set("g_Speed", "2");
  SLobbyListedGame& listed = Game(1, "Alda", 1, 0);
  listed.keys.Keys()[62] = text;
  listed.keys.Keys()[53] = "river map";
  listed.keys.Keys()[71] = "2";
  listed.keys.Keys()[73] = "4";
  m_pList->OnGameListing(&listed, kGameListingAdded);
  ASSERT_EQ(m_pList->PreviewFile(), own);
  EXPECT_STREQ(g_GameControl.GetGameSettings().GetGameName(), "Alda");
  EXPECT_EQ(g_GameControl.GetGameSettings().GetType(), 2);
  EXPECT_EQ(g_GameControl.GetGameSettings().GetSpeed(), 4);
  EXPECT_EQ(Get("g_GameName"), "Mine");
  EXPECT_EQ(Get("g_GameDesc"), "my map");
  EXPECT_EQ(Get("g_Type"), "1");
  EXPECT_EQ(Get("g_Speed"), "2");
}

// The preview panel centres the minimap's frame on the minimap label: the
// sample layout's label centres its picture too, or the frame stands off
// the picture.
TEST_F(CustomGameListTest, TheSampleLayoutsMinimapCentresItsPictureInItsFrame) {
  const auto* minimap = dynamic_cast<CGuiLabel*>(m_pList->PreviewWindow()->FindChild("MinimapLbl", true));
  ASSERT_NE(minimap, nullptr);
  EXPECT_EQ(minimap->GetAlign(), GUI_ALIGN_MIDDLE);
}

TEST_F(CustomGameListTest, TheProgramsLookupFindsItsOwnFilesByIdentifierOnceAScan) {
  CTempTree tree;
  CTestSessionLink link;
  link.install = tree.Folder("install");
  link.save = tree.Folder("save");
  link.profile = tree.Folder("profile");
  CScopedSessionLink scoped(link);
  const auto write = [](const std::string& path, const char* guid) {
    CScenario scenario(false);
    scenario.m_ScenarioId = TestGuid(guid);
    WriteFileBytes(path, BuildScenarioPackage(scenario));
    char text[64] = {};
    XxxFormatGuid(TestGuid(guid), text, sizeof(text));
    return std::string(text);
  };
  const std::string deep = link.save + "Scenario/Skirmish/Fjord.scn";
  const std::string fjord = write(deep, "{0B5E0000-1111-4222-8333-444455556666}");
  WriteFileBytes(link.install + "Scenario/Broken.scn", {'x'});
  CustomGameForgetOwnFiles();
  EXPECT_EQ(CustomGameOwnFile(0, fjord), deep);
  EXPECT_EQ(CustomGameOwnFile(0, "{00000000-0000-4000-8000-000000000009}"), "");
  // Another kind's folders hold no scenario; kinds outside 0-2 find nothing.
  EXPECT_EQ(CustomGameOwnFile(1, fjord), "");
  EXPECT_EQ(CustomGameOwnFile(3, fjord), "");
  EXPECT_EQ(CustomGameOwnFile(-1, fjord), "");
  EXPECT_EQ(CustomGameOwnFile(0, ""), "");
  // A file that came after the scan is found once the scan is forgotten.
  const std::string later = write(link.install + "Scenario/Cove.scn", "{0B5E0000-1111-4222-8333-444455557777}");
  EXPECT_EQ(CustomGameOwnFile(0, later), "");
  CustomGameForgetOwnFiles();
  EXPECT_EQ(CustomGameOwnFile(0, later), link.install + "Scenario/Cove.scn");
  EXPECT_EQ(CustomGameOwnFile(0, fjord), deep);
}

TEST_F(CustomGameListTest, AJoinGoesTwoFramesAfterTheClickAndANoticeComesAfterTwoSeconds) {
  SStagingSide silent(&m_dwNow, "Cora", true);
  ASSERT_EQ(silent.mgr.OpenTransport(0), 0u);
  SLobbyListedGame& game = Game(1, "Cora", 1, 0);
  game.strPublicAddress = silent.Address();
  m_pList->OnGameListing(&game, kGameListingAdded);
  CGuiButton* join = m_pList->Button("JoinCustomGameBtn");
  ASSERT_NE(join, nullptr);
  join->Click();
  join->Click();
  EXPECT_EQ(m_pList->JoinCountdown(), 2);
  Frame(1);
  EXPECT_EQ(m_pList->JoinCountdown(), 1);
  EXPECT_EQ(m_pGuest->mgr.m_pRoom, nullptr);
  Frame(1);
  EXPECT_EQ(m_pList->JoinCountdown(), 0);
  ASSERT_NE(m_pGuest->mgr.m_pRoom, nullptr);
  EXPECT_EQ(m_pList->LastJoinAddress(), silent.Address());
  EXPECT_TRUE(m_pList->IsDisabled());
  // A second join while the manager has its room does nothing.
  const std::string before = m_pList->LastJoinAddress();
  Set("net_ForceConnectAddress", "127.0.0.1");
  m_pList->JoinSelectedGame();
  EXPECT_EQ(m_pList->LastJoinAddress(), before);
  Set("net_ForceConnectAddress", "");
  // No answer: the connecting notice after 2,000 ms, not before.
  Frame(1999);
  EXPECT_FALSE(m_pList->MessageBox().IsOpen());
  Frame(2);
  ASSERT_TRUE(m_pList->MessageBox().IsOpen());
  // Its Cancel closes the room and enables the screen.
  m_pList->OnBox(&m_pList->MessageBox(), MENUMB_CANCEL);
  EXPECT_FALSE(m_pList->IsDisabled());
  EXPECT_EQ(m_pGuest->mgr.m_pRoom, nullptr);
}

TEST_F(CustomGameListTest, AForcedAddressGainsTheGamePortUnlessItHasOne) {
  SLobbyListedGame& game = Game(1, "Cora", 1, 0);
  m_pList->OnGameListing(&game, kGameListingAdded);
  Set("net_ForceConnectAddress", "127.0.0.1");
  m_pList->JoinSelectedGame();
  EXPECT_EQ(m_pList->LastJoinAddress(), "127.0.0.1:8871");
  m_pGuest->mgr.LeaveRoom(0, 0x00048000u);
  m_pList->OnJoinResult(&m_pGuest->mgr, 0x8004A80Bu);
  m_pList->OnBox(&m_pList->MessageBox(), MENUMB_OK);
  Set("net_ForceConnectAddress", "127.0.0.1:4567");
  m_pList->JoinSelectedGame();
  EXPECT_EQ(m_pList->LastJoinAddress(), "127.0.0.1:4567");
  Set("net_ForceConnectAddress", "");
}

// A full room refuses the join from inside the guest's packet handling:
// the failure's box shows, and the room closes at the next frame, not
// while its own handler still runs.
TEST_F(CustomGameListTest, ARefusedJoinShowsItsErrorAndClosesTheRoomAtTheNextFrame) {
  SStagingSide host(&m_dwNow, "Alda", true);
  host.UseSlots(1);
  ASSERT_EQ(host.mgr.OpenTransport(0), 0u);
  ASSERT_EQ(host.mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
  SLobbyListedGame& game = Game(1, "Alda", 1, 0);
  game.strPublicAddress = host.Address();
  m_pList->OnGameListing(&game, kGameListingAdded);
  m_pList->JoinSelectedGame();
  ASSERT_NE(m_pGuest->mgr.m_pRoom, nullptr);
  for (int i = 0; i < 1000 && !m_pList->MessageBox().IsOpen(); ++i) {
    host.mgr.Think();
    m_pGuest->mgr.Think();
    Sleep(1);
  }
  ASSERT_TRUE(m_pList->MessageBox().IsOpen());
  EXPECT_EQ(m_nRoomShown, 0);
  Frame(1);
  EXPECT_EQ(m_pGuest->mgr.m_pRoom, nullptr);
  m_pList->OnBox(&m_pList->MessageBox(), MENUMB_OK);
  EXPECT_FALSE(m_pList->IsDisabled());
}

// Logged in, the join names the player by the lobby's nickname.
TEST_F(CustomGameListTest, AJoinNamesThePlayerByTheLobbysNickname) {
  ASSERT_EQ(LobbyRegisterConsoleVariables(), 0u);
  auto* lobby = dynamic_cast<NGameNet::CLobby*>(GetLobby());
  ASSERT_NE(lobby, nullptr);
  std::snprintf(lobby->m_szNickname, sizeof(lobby->m_szNickname), "%s", "Edda");
  SStagingSide host(&m_dwNow, "Alda", true);
  host.UseSlots(2);
  ASSERT_EQ(host.mgr.OpenTransport(0), 0u);
  ASSERT_EQ(host.mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
  SLobbyListedGame& game = Game(1, "Alda", 1, 0);
  game.strPublicAddress = host.Address();
  m_pList->OnGameListing(&game, kGameListingAdded);
  m_pList->JoinSelectedGame();
  for (int i = 0; i < 1000 && m_nRoomShown == 0; ++i) {
    host.mgr.Think();
    Frame(1);
    Sleep(1);
  }
  ASSERT_EQ(m_nRoomShown, 1);
  EXPECT_STREQ(host.aTable[1].GetName(), "Edda");
  m_pGuest->mgr.LeaveRoom(0, 0x00048000u);
  ReleaseLobby();
  SetLobbyMaker(nullptr);
}

TEST_F(CustomGameListTest, AGameHostedInThisProcessIsJoinedIntoTheStagingRoom) {
  SStagingSide host(&m_dwNow, "Alda", true);
  host.UseSlots(2);
  ASSERT_EQ(host.mgr.OpenTransport(0), 0u);
  ASSERT_EQ(host.mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
  SLobbyListedGame& game = Game(1, "Alda", 1, 0);
  game.strPublicAddress = host.Address();
  game.keys.Keys()[51] = "Evening by the fjord";
  m_pGuest->settings.SetGameName("an earlier game");
  m_pList->OnGameListing(&game, kGameListingAdded);
  m_pList->Button("JoinCustomGameBtn")->Click();
  for (int i = 0; i < 1000 && m_nRoomShown == 0; ++i) {
    host.mgr.Think();
    Frame(1);
    Sleep(1);
  }
  EXPECT_EQ(m_nRoomShown, 1);
  EXPECT_FALSE(m_pList->IsVisible());
  EXPECT_FALSE(m_pList->IsDisabled());
  for (int i = 0; i < 20; ++i) {
    host.mgr.Think();
    m_pGuest->mgr.Think();
  }
  EXPECT_STREQ(m_pGuest->aTable[0].GetName(), "Alda");
  EXPECT_STREQ(m_pGuest->aTable[1].GetName(), "Brun");
  // The guest's room (and its chat tab) is named as the game was listed.
  EXPECT_STREQ(m_pGuest->settings.GetGameName(), "Evening by the fjord");
}

// The data set's own scenarios are this computer's files too, as the
// create-game window lists them: a listed game of a sample scenario finds
// its file by the scenario's identifier.
TEST(CustomGameOwnFiles, ADataSetScenarioIsFoundByItsIdentifier) {
  const int answer = SimTestInChild([] {
    CustomGameForgetOwnFiles();
    CGameFile file;
    CHILD_CHECK(file.Load("Scenarios\\Skirmish.scn", nullptr, kGameFileScenario, -1, false, nullptr, nullptr, nullptr,
                          nullptr, false) == kGameFileLoaded);
    char text[64] = {};
    XxxFormatGuid(file.GetScenarioUuid(), text, sizeof(text));
    std::string found = CustomGameOwnFile(0, text);
    for (char& c : found) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    CHILD_CHECK(found == "scenarios\\skirmish.scn");
    // A saved game of that identifier is not: the data set holds none.
    CHILD_CHECK(CustomGameOwnFile(1, text).empty());
    CustomGameForgetOwnFiles();
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
