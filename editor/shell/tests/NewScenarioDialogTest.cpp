// The new-scenario dialog run modally on the headless records: a pump hook
// plays the user's part on the running dialog, on tile sets and seasons of
// the test's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "core/controlkit/ControlKit.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorKeyBindings.h"
#include "editor/shell/EditorStartup.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/tests/EditorSession.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/NewScenarioDialog.h"
#include "gamedata/tables/GameData.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"

namespace {

// Tile sets: 0x7A01 in every season, 0x7A02 in winter only, 0x7A03 hidden.
constexpr DWORD kEverySeasonTileset = 0x7A01;
constexpr DWORD kWinterTileset = 0x7A02;
constexpr DWORD kHiddenTileset = 0x7A03;
// Meadows lists the first two terrains and Glacier lists the third, so the terrain in an answer
// also tells which tile set was shown.
constexpr DWORD kFirstTerrain = 0x7B01;
constexpr DWORD kSecondTerrain = 0x7B02;
constexpr DWORD kWinterTerrain = 0x7B03;

// The script for the dialog that runs next. Run sets it just before the dialog opens and TearDown
// drops it, so no lambda outlives its test.
std::function<void(HWND)> g_User;
// Keeps the script to one play for each run, and lets a test tell a dialog that opened from one
// that never did.
bool g_UserRan = false;

// Does nothing until a modal dialog is running, then hands it to the script once. The script has
// to end the dialog itself, because later calls of the hook return at once.
void PlayUser(void*) {
  HWND dialog = XxxRunningModalDialog();
  if (dialog == nullptr || g_UserRan) return;
  // Set before the script starts, so that a pump reached from inside the script cannot start it a
  // second time.
  g_UserRan = true;
  g_User(dialog);
}

std::string Text(HWND dialog, int id) {
  char text[128] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}
// With nothing selected CB_GETCURSEL gives CB_ERR, which is negative, and the result is an empty
// string.
std::string ComboSelection(HWND dialog, int id) {
  const LRESULT index = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
  if (index < 0) return "";
  char text[128] = "";
  SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return text;
}
// The items come back in list order, so a comparison with a vector checks the order as well as the
// contents.
std::vector<std::string> ComboItems(HWND dialog, int id) {
  std::vector<std::string> items;
  const LRESULT count = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char text[128] = "";
    SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.emplace_back(text);
  }
  return items;
}
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
// BM_CLICK makes the button act as if the user had pressed it: a check box toggles and the dialog
// gets its WM_COMMAND.
void Click(HWND dialog, int id) { SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0); }
// CB_SETCURSEL changes the selection without telling the parent. The CBN_SELCHANGE is therefore
// sent by hand; without it the dialog would not react to the new choice.
void Choose(HWND dialog, int id, int index) {
  SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
// A reference into the stored setting itself: written before Run it primes what the dialog opens
// with, read afterwards it shows what OK kept. The tag must have an entry in section 10.
DWORD& Remembered(DWORD tag) { return EditorSetting(10, tag)->number; }

// What the dialog handed back. The starting values of -7 and 0xDEAD are none that the tests expect
// from an accepted dialog, so an output that was left alone can be recognised.
struct SAnswer {
  bool ok = false;
  LONG width = -7;
  LONG height = -7;
  DWORD tileset = 0xDEAD;
  DWORD terrain = 0xDEAD;
  DWORD season = 0xDEAD;
};

// Gives each test default settings and season and tile set tables of its own. The game tables are
// global, so their former contents are parked in the two members and put back in TearDown.
class NewScenarioDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(WXInit(0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0u);
    EditorSettingsDefaults();
    // The members start out empty, so the swap both saves the global rows and leaves the global
    // tables empty for the test.
    g_GameData.m_Seasons.Swap(savedSeasons_);
    g_GameData.m_Tilesets.Swap(savedTilesets_);
    SSeason summer;
    std::snprintf(summer.szName, sizeof summer.szName, "Summer");
    summer.dwUniqueId = kSeasonSummer;
    SSeason winter;
    std::snprintf(winter.szName, sizeof winter.szName, "Winter");
    winter.dwUniqueId = kSeasonWinter;
    // Summer goes in first and is therefore index 0 of the season list, which the season test
    // relies on when it chooses by index.
    g_GameData.m_Seasons.Add(summer);
    g_GameData.m_Seasons.Add(winter);
  }
  void TearDown() override {
    XxxSetPumpHook(nullptr, nullptr);
    g_User = nullptr;
    // The test's rows are emptied out before the swaps below; the other way round, the resets
    // would wipe the restored tables.
    g_GameData.m_Tilesets.Reset();
    g_GameData.m_Tilesets.SetNumTerrains(0);
    g_GameData.m_Seasons.Reset();
    g_GameData.m_Seasons.Swap(savedSeasons_);
    g_GameData.m_Tilesets.Swap(savedTilesets_);
    EditorSettingsDefaults();
    WXShutdown();
  }
  // The three tile sets and their terrains.
  void AddTilesets() {
    // Not part of SetUp, because one test needs the dialog with no tile sets at all.
    CTilesetTable& table = g_GameData.m_Tilesets;
    // The rows must exist before GetTerrain can fill them, and the terrains come before the tile
    // sets that refer to them.
    table.SetNumTerrains(3);
    const DWORD terrainIds[3] = {kFirstTerrain, kSecondTerrain, kWinterTerrain};
    const char* terrainNames[3] = {"Grass", "Sand", "Snow"};
    for (int i = 0; i < 3; ++i) {
      table.GetTerrain(i)->dwId = terrainIds[i];
      table.GetTerrain(i)->pszName = terrainNames[i];
    }
    table.SetNumTilesets(3);
    const DWORD ids[3] = {kEverySeasonTileset, kWinterTileset, kHiddenTileset};
    const char* names[3] = {"Meadows", "Glacier", "Hidden"};
    // A mask of 0 leaves a set open to every season, so Meadows is listed in summer and in winter.
    // Glacier's mask, 1u << 2 = 4, lets it through in winter only.
    const BYTE masks[3] = {0, 1u << 2, 0};
    for (int i = 0; i < 3; ++i) {
      STileset* tileset = table.GetTileset(i);
      tileset->dwId = ids[i];
      tileset->pszName = names[i];
      tileset->ucInSeason = masks[i];
      // The third set has mask 0 like Meadows, so flag 1 alone is what keeps it out of the list.
      tileset->dwFlags = i == 2 ? 1u : 0u;
    }
    // These references fill the terrain list: two entries for Meadows, one for Glacier.
    table.GetTileset(0)->TerrainReferences.Add(table.GetTerrain(0));
    table.GetTileset(0)->TerrainReferences.Add(table.GetTerrain(1));
    table.GetTileset(1)->TerrainReferences.Add(table.GetTerrain(2));
    table.GetTileset(2)->TerrainReferences.Add(table.GetTerrain(0));
  }
  // Opens the dialog, lets the script play on it and returns the outputs. The call blocks until
  // the script ends the dialog, so a script without OK, Cancel or an equal step would leave it
  // running. With mapMode the season pointer is null, and that is what turns the dialog into "New
  // map".
  SAnswer Run(std::function<void(HWND)> user, bool mapMode = false) {
    g_User = std::move(user);
    // Cleared for each run, since a test may call Run several times.
    g_UserRan = false;
    XxxSetPumpHook(PlayUser, nullptr);
    SAnswer answer;
    answer.ok = ShowNewScenarioDialog(nullptr, &answer.width, &answer.height, &answer.tileset, &answer.terrain,
                                      mapMode ? nullptr : &answer.season);
    XxxSetPumpHook(nullptr, nullptr);
    // The checks inside the script count for nothing if it never ran, so a dialog that failed to
    // open has to fail here.
    EXPECT_TRUE(g_UserRan);
    return answer;
  }

  CSeasonTable savedSeasons_;
  CTilesetTable savedTilesets_;
};

TEST_F(NewScenarioDialogTest, AFirstUseOffersASquareSixteenBySixteenMapFromThePresets) {
  AddTilesets();
  const SAnswer answer = Run([](HWND dialog) {
    char caption[64] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "New scenario");
    EXPECT_EQ(ComboItems(dialog, kNewScenarioWidthList),
              (std::vector<std::string>{"16", "32", "64", "128", "192", "256", "384", "512"}));
    EXPECT_EQ(ComboSelection(dialog, kNewScenarioWidthList), "16");
    EXPECT_EQ(ComboSelection(dialog, kNewScenarioHeightList), "16");
    EXPECT_TRUE(Checked(dialog, kNewScenarioSquare));
    EXPECT_FALSE(Checked(dialog, kNewScenarioCustom));
    EXPECT_TRUE(Enabled(dialog, kNewScenarioWidthList));
    // With Square ticked the height follows the width, so only the width list can be used.
    EXPECT_FALSE(Enabled(dialog, kNewScenarioHeightList));
    for (int id : {kNewScenarioCustomWidth, kNewScenarioCustomWidthSpin, kNewScenarioCustomHeight,
                   kNewScenarioCustomHeightSpin})
      EXPECT_FALSE(Enabled(dialog, id)) << id;
    EXPECT_EQ(ComboSelection(dialog, kNewScenarioSeasonList), "Summer");
    EXPECT_TRUE(Enabled(dialog, kNewScenarioSeasonList));
    // The hidden tile set and the winter one are not offered in summer.
    EXPECT_EQ(ComboItems(dialog, kNewScenarioTilesetList), (std::vector<std::string>{"Meadows"}));
    EXPECT_EQ(SendDlgItemMessageA(dialog, kNewScenarioTerrainList, LB_GETCOUNT, 0, 0), 2);
    EXPECT_TRUE(Enabled(dialog, IDOK));
    Click(dialog, IDOK);
  });
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.width, 16);
  EXPECT_EQ(answer.height, 16);
  EXPECT_EQ(answer.tileset, kEverySeasonTileset);
  // The script chose no terrain; the first one listed is the answer.
  EXPECT_EQ(answer.terrain, kFirstTerrain);
  EXPECT_EQ(answer.season, kSeasonSummer);
  // The chosen size is remembered as the custom size.
  EXPECT_EQ(Remembered(kNewScenarioWidthTag), 16u);
  EXPECT_EQ(Remembered(kNewScenarioHeightTag), 16u);
}

TEST_F(NewScenarioDialogTest, ACustomSquareSizeIsClampedToSixteenAndFiveHundredTwelve) {
  AddTilesets();
  // Opens the dialog with Custom already ticked, while Square keeps its default of ticked.
  Remembered(kNewScenarioCustomTag) = 1;
  struct SCase {
    const char* typed;
    LONG size;
  };
  // The cases sit on both sides of each bound: 512 stays and 513 becomes 512, 16 stays and 15
  // becomes 16. 104 is in range and no preset, so it must come back unchanged.
  const SCase cases[] = {{"104", 104}, {"600", 512}, {"10", 16}, {"512", 512}, {"513", 512}, {"16", 16}, {"15", 16}};
  // The settings are not reset between the cases, so each dialog opens on what the one before it
  // stored; the typed text replaces that.
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.typed);
    const SAnswer answer = Run([&](HWND dialog) {
      EXPECT_FALSE(Enabled(dialog, kNewScenarioWidthList));
      EXPECT_FALSE(Enabled(dialog, kNewScenarioHeightList));
      EXPECT_TRUE(Enabled(dialog, kNewScenarioCustomWidth));
      EXPECT_FALSE(Enabled(dialog, kNewScenarioCustomHeight));
      SetDlgItemTextA(dialog, kNewScenarioCustomWidth, c.typed);
      Click(dialog, IDOK);
    });
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.width, c.size);
    // Nothing was typed for the height. Square makes it equal to the clamped width.
    EXPECT_EQ(answer.height, c.size);
    // The clamped size is stored, not the typed one: after "600" the setting holds 512.
    EXPECT_EQ(Remembered(kNewScenarioWidthTag), static_cast<DWORD>(c.size));
  }
}

TEST_F(NewScenarioDialogTest, TheCheckBoxesEnableTheListsOrTheCustomFields) {
  AddTilesets();
  const SAnswer answer = Run([](HWND dialog) {
    // Square is still ticked here, so Custom opens the width field and its spinner but not the
    // height field.
    Click(dialog, kNewScenarioCustom);
    EXPECT_FALSE(Enabled(dialog, kNewScenarioWidthList));
    EXPECT_TRUE(Enabled(dialog, kNewScenarioCustomWidth));
    EXPECT_TRUE(Enabled(dialog, kNewScenarioCustomWidthSpin));
    EXPECT_FALSE(Enabled(dialog, kNewScenarioCustomHeight));
    // This click unticks Square, which frees the custom height. The height list stays disabled
    // because Custom is still on.
    Click(dialog, kNewScenarioSquare);
    EXPECT_TRUE(Enabled(dialog, kNewScenarioCustomHeight));
    EXPECT_TRUE(Enabled(dialog, kNewScenarioCustomHeightSpin));
    EXPECT_FALSE(Enabled(dialog, kNewScenarioHeightList));
    // Neither 200 nor 72 is in the preset list, so the answer can only have come from the custom
    // fields.
    SetDlgItemTextA(dialog, kNewScenarioCustomWidth, "200");
    SetDlgItemTextA(dialog, kNewScenarioCustomHeight, "72");
    Click(dialog, IDOK);
  });
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.width, 200);
  EXPECT_EQ(answer.height, 72);
  EXPECT_EQ(Remembered(kNewScenarioCustomTag), 1u);
  EXPECT_EQ(Remembered(kNewScenarioSquareTag), 0u);
}

TEST_F(NewScenarioDialogTest, APresetPairWithoutSquareGivesTheTwoListsSizes) {
  AddTilesets();
  Remembered(kNewScenarioSquareTag) = 0;
  const SAnswer answer = Run([](HWND dialog) {
    EXPECT_TRUE(Enabled(dialog, kNewScenarioHeightList));
    // Counting from 0, index 4 of the presets is 192 and index 7 is 512.
    Choose(dialog, kNewScenarioWidthList, 4);
    Choose(dialog, kNewScenarioHeightList, 7);
    // A preset choice is copied into the custom fields too, although they are not in use.
    EXPECT_EQ(Text(dialog, kNewScenarioCustomWidth), "192");
    EXPECT_EQ(Text(dialog, kNewScenarioCustomHeight), "512");
    Click(dialog, IDOK);
  });
  EXPECT_EQ(answer.width, 192);
  EXPECT_EQ(answer.height, 512);
  // The list positions are stored beside the sizes, so the lists can open on the same entries
  // again.
  EXPECT_EQ(Remembered(kNewScenarioWidthIndexTag), 4u);
  EXPECT_EQ(Remembered(kNewScenarioHeightIndexTag), 7u);
}

TEST_F(NewScenarioDialogTest, ATilesetThatTheChosenSeasonExcludesFallsBackToTheFirstListed) {
  AddTilesets();
  // The remembered set and terrain are ones that only winter offers, so the later change to summer
  // has to drop both.
  Remembered(kNewScenarioSeasonTag) = kSeasonWinter;
  Remembered(kNewScenarioTilesetTag) = kWinterTileset;
  Remembered(kNewScenarioTerrainTag) = kWinterTerrain;
  const SAnswer answer = Run([](HWND dialog) {
    EXPECT_EQ(ComboSelection(dialog, kNewScenarioSeasonList), "Winter");
    EXPECT_EQ(ComboItems(dialog, kNewScenarioTilesetList), (std::vector<std::string>{"Meadows", "Glacier"}));
    EXPECT_EQ(ComboSelection(dialog, kNewScenarioTilesetList), "Glacier");
    EXPECT_EQ(SendDlgItemMessageA(dialog, kNewScenarioTerrainList, LB_GETCOUNT, 0, 0), 1);
    // Index 0 is Summer. Glacier leaves the list, the selection falls back to Meadows and the
    // terrain list is refilled with its two entries.
    Choose(dialog, kNewScenarioSeasonList, 0);
    EXPECT_EQ(ComboItems(dialog, kNewScenarioTilesetList), (std::vector<std::string>{"Meadows"}));
    EXPECT_EQ(ComboSelection(dialog, kNewScenarioTilesetList), "Meadows");
    EXPECT_EQ(SendDlgItemMessageA(dialog, kNewScenarioTerrainList, LB_GETCOUNT, 0, 0), 2);
    // A double click on a terrain is OK.
    SendDlgItemMessageA(dialog, kNewScenarioTerrainList, LB_SETCURSEL, 1, 0);
    // The double click is sent by hand and ends the dialog, so the script needs no click on OK and
    // must not touch the dialog afterwards. Index 1 was selected, hence kSecondTerrain in the
    // answer.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kNewScenarioTerrainList, LBN_DBLCLK),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, kNewScenarioTerrainList)));
  });
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.tileset, kEverySeasonTileset);
  EXPECT_EQ(answer.terrain, kSecondTerrain);
  EXPECT_EQ(answer.season, kSeasonSummer);
  EXPECT_EQ(Remembered(kNewScenarioSeasonTag), kSeasonSummer);
  // The fallback set replaces the remembered winter set in the settings.
  EXPECT_EQ(Remembered(kNewScenarioTilesetTag), kEverySeasonTileset);
}

TEST_F(NewScenarioDialogTest, TheNewMapModeShowsTheRememberedSeasonFixedAndStillFilters) {
  AddTilesets();
  Remembered(kNewScenarioSeasonTag) = kSeasonWinter;
  Remembered(kNewScenarioTilesetTag) = kWinterTileset;
  const SAnswer answer = Run(
      [](HWND dialog) {
        char caption[64] = "";
        GetWindowTextA(dialog, caption, sizeof caption);
        EXPECT_STREQ(caption, "New map");
        EXPECT_EQ(ComboSelection(dialog, kNewScenarioSeasonList), "Winter");
        // The season can be seen but not changed in this mode, yet it still decides which tile
        // sets are listed.
        EXPECT_FALSE(Enabled(dialog, kNewScenarioSeasonList));
        EXPECT_EQ(ComboItems(dialog, kNewScenarioTilesetList), (std::vector<std::string>{"Meadows", "Glacier"}));
        Click(dialog, IDOK);
      },
      true);
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.tileset, kWinterTileset);
  // No terrain was remembered; this is the only one Glacier has.
  EXPECT_EQ(answer.terrain, kWinterTerrain);
  // The dialog was given a null season pointer, so the starting value is still there.
  EXPECT_EQ(answer.season, 0xDEADu);
  EXPECT_EQ(Remembered(kNewScenarioSeasonTag), kSeasonWinter);
}

TEST_F(NewScenarioDialogTest, WithoutTilesetsOnlyCancelIsLeftAndCancelStoresNothing) {
  // AddTilesets is not called, so the dialog has nothing to offer and OK stays disabled.
  const SAnswer answer = Run([](HWND dialog) {
    EXPECT_FALSE(Enabled(dialog, IDOK));
    EXPECT_EQ(SendDlgItemMessageA(dialog, kNewScenarioTilesetList, CB_GETCOUNT, 0, 0), 0);
    // Both steps change values that OK would store, so the checks below would notice if Cancel
    // stored them.
    Click(dialog, kNewScenarioCustom);
    Choose(dialog, kNewScenarioWidthList, 3);
    Click(dialog, IDCANCEL);
  });
  EXPECT_FALSE(answer.ok);
  // A cancelled dialog leaves the caller's outputs as they were.
  EXPECT_EQ(answer.width, -7);
  EXPECT_EQ(answer.tileset, 0xDEADu);
  EXPECT_EQ(answer.season, 0xDEADu);
  // The settings keep their defaults.
  EXPECT_EQ(Remembered(kNewScenarioCustomTag), 0u);
  EXPECT_EQ(Remembered(kNewScenarioSquareTag), 1u);
  // The default width of 256 stands beside list index 0, which is 16. That is why a first use
  // opens on 16 and not on 256.
  EXPECT_EQ(Remembered(kNewScenarioWidthTag), 256u);
  EXPECT_EQ(Remembered(kNewScenarioWidthIndexTag), 0u);
}

}  // namespace

namespace {

// The hook for a dialog that a command opens, where Run is not in charge. The click toggles
// Custom, so it relies on the box starting unticked; with Square ticked, typing the width alone
// gives 96 x 96.
void ClickCustom96(void*) {
  HWND dialog = XxxRunningModalDialog();
  if (dialog == nullptr || g_UserRan) return;
  g_UserRan = true;
  char caption[64] = "";
  GetWindowTextA(dialog, caption, sizeof caption);
  EXPECT_STREQ(caption, "New map");
  SendDlgItemMessageA(dialog, kNewScenarioCustom, BM_CLICK, 0, 0);
  SetDlgItemTextA(dialog, kNewScenarioCustomWidth, "96");
  SendDlgItemMessageA(dialog, IDOK, BM_CLICK, 0, 0);
}

// Goes the whole way from the menu command through the dialog to the document and its view, in a
// headless editor session.
TEST(NewMapCommand, AddMapShowsTheNewMapDialogAndAppendsTheMapItChose) {
  RegisterEditorKeyBindings();
  CEditorSession session;
  ASSERT_TRUE(session.Start());
  ASSERT_FALSE(XxxFailed(EditorNewScenario(32, 32, 0, 0, 0)));
  ASSERT_NE(g_pActiveDocument, nullptr);
  ASSERT_EQ(g_pActiveDocument->GetMapCount(), 1);
  session.boxAnswers = {IDYES};
  g_UserRan = false;
  // Set before the command, because OnCommand does not return until the modal dialog has ended.
  XxxSetPumpHook(ClickCustom96, nullptr);
  bool notHandled = false;
  EditorMainWndObject().OnCommand(40112, &notHandled);
  XxxSetPumpHook(nullptr, nullptr);
  EXPECT_TRUE(g_UserRan);
  ASSERT_EQ(g_pActiveDocument->GetMapCount(), 2);
  const CMap* added = g_pActiveDocument->GetMap(1);
  EXPECT_EQ(added->m_iWidth, 96);
  EXPECT_EQ(added->m_iHeight, 96);
  // The two maps of a scenario must not share an id.
  EXPECT_NE(added->m_dwMapId, g_pActiveDocument->GetMap(0)->m_dwMapId);
  EXPECT_TRUE(g_pActiveDocument->IsModified());
  ASSERT_NE(EditorActiveView(), nullptr);
  // The view moves on to the map just added, index 1.
  EXPECT_EQ(EditorActiveView()->ShownMapIndex(), 1);
  // A second map is the most: the command does nothing more.
  g_UserRan = false;
  // The hook is armed again with its flag cleared, so a dialog opened by mistake would be played
  // and would set the flag.
  XxxSetPumpHook(ClickCustom96, nullptr);
  EditorMainWndObject().OnCommand(40112, &notHandled);
  XxxSetPumpHook(nullptr, nullptr);
  EXPECT_FALSE(g_UserRan);
  EXPECT_EQ(g_pActiveDocument->GetMapCount(), 2);
  // The binding table is global; taking it away keeps it from reaching the next test.
  EditorSetKeyBindingTable(nullptr, 0);
}

}  // namespace
