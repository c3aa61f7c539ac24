// The internet lobby's game list and its filter dialog drawn by the OpenGL
// backend at 1280 x 1024 with the sample data set's layouts and texts, against their reference pictures: two listed games
// with the preview of one this computer does not have (the listing's own
// texts beside an empty minimap), the filter panel with the filter dialog
// open over it (each box beside its caption, the region names of the
// sample texts).
// VORNA_GUI_GOLDEN_REMAKE=1 writes the references instead (docs/tools.md).
// Skipped without the backend or a display.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/system/XxxSystem.h"
#include "files/Console.h"
#include "files/TextTable.h"
#include "gui/GuiDesktop.h"
#include "gui/tests/GuiGlFixture.h"
#include "menus/CustomGameFilterDlg.h"
#include "menus/CustomGameList.h"
#include "menus/MenuMessageBox.h"
#include "menus/tests/MenuTestSupport.h"
#include "net/NetSystem.h"

namespace {

// Draws the lobby's game list and filter dialog and compares each finished frame with a stored
// picture. This function stands in for the global text lookup, so that captions come from the
// sample workbook; a key that is not found gives the caller's default, or an empty string without
// one. PrepareFiles loads layouts, texts and filter settings, ShowList builds both windows and
// lists two games, and Check renders and compares. ReleaseHeld destroys the windows and restores
// the replaced globals, which would otherwise point into a fixture that is gone.
const char* SampleTextLookup(const CTextTable* table, const char* key, const char* defaultText) {
  const STextEntry* entry = table != nullptr && key != nullptr ? table->Find(key) : nullptr;
  return entry != nullptr ? entry->translation.GetText() : (defaultText != nullptr ? defaultText : "");
}

class InternetScreensGlTest : public gui_test::GuiGlFixture {
 protected:
  void PrepareFiles() override {
    ASSERT_TRUE(gui_test::PutFontAndSampleFiles(m_Files, {"Gui\\Gui.tga"}))
        << "the sample data set is built with menus_tests";
    m_Files.Put(CUSTOMGAMELIST_LAYOUT, menus_test::SourceBytes("data/gui/inet/InternetMainWnd.xml"));
    m_Files.Put(CUSTOMGAMEFILTER_LAYOUT, menus_test::SourceBytes("data/gui/InternetCustomGameFilterDlg.xml"));
    m_Files.Put(MENUMESSAGEBOX_LAYOUT, menus_test::SourceBytes("data/gui/MenuMessageBox.xml"));
    const std::vector<BYTE> workbook =
        menus_test::SourceBytes("data/Archive/Localization/Master/English (United States) {0409}.xml");
    m_Texts.LoadExcelXml(workbook.data(), static_cast<int>(workbook.size()), true);
    // Both old values are saved before they are replaced, for ReleaseHeld to put back. The table
    // is a fixture member, so it lives as long as the global points to it.
    m_pOldLookup = g_pfnXxxLocalizedTextLookup;
    m_pOldTable = g_pXxxSystem->localizedText;
    g_pfnXxxLocalizedTextLookup = &SampleTextLookup;
    g_pXxxSystem->localizedText = &m_Texts;
    if (g_pConsole == nullptr) {
      ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
      m_bConsole = true;
    }
    ASSERT_EQ(NetRegisterConsoleVariables(), 0u);
    // Registers only the filter variables that do not exist yet; a lookup result of zero or less
    // counts as not found. Set relies on all four being there.
    for (const char* name : {"g_InetCustomGameFilter_Region", "g_InetCustomGameFilter_Country",
                             "g_InetCustomGameFilter_GameType", "g_InetCustomGameFilter_Observers"})
      if (g_pConsole->FindVariable(name) <= 0) g_pConsole->RegisterVariable(name, "0", 0, nullptr, nullptr, nullptr);
    // The values are written even when the variables already existed, because settings left by
    // another test would change the picture.
    Set("g_InetCustomGameFilter_Region", "17");
    Set("g_InetCustomGameFilter_Country", "0");
    Set("g_InetCustomGameFilter_GameType", "-1");
    Set("g_InetCustomGameFilter_Observers", "2");
  }
  void ReleaseHeld() override {
    m_pList.reset();
    // The global pointer is cleared before the dialog it refers to is destroyed.
    g_pCustomGameFilterDlg = nullptr;
    m_pFilter.reset();
    SetCustomGameListCalls(SCustomGameListCalls{});
    g_pfnXxxLocalizedTextLookup = m_pOldLookup;
    g_pXxxSystem->localizedText = m_pOldTable;
    if (m_bConsole && g_pConsole != nullptr) g_pConsole->Shutdown();
  }
  static void Set(const char* name, const char* value) {
    g_pConsole->SetVariableText(g_pConsole->FindVariable(name), value);
  }
  // Makes a listed game whose host goes under key 1, player count as text under key 8 and name
  // under key 51; apart from the id, the other values are the same for each game. Game(2, "Bera",
  // "Quick one", 3) stores "3" under key 8. The reference stays valid as more games are added,
  // since the vector holds pointers and the game itself does not move.
  SLobbyListedGame& Game(std::uint64_t id, const char* host, const char* name, int players) {
    auto game = std::make_unique<SLobbyListedGame>();
    game->uId = id;
    game->strPublicAddress = "127.0.0.1:9";
    game->keys.Keys() = {{1, host},       {8, std::to_string(players)}, {10, "4"}, {51, name}, {52, "0"},
                         {53, "river map, no rush"}, {61, "Scenario\\Skirmish\\Far Isles.scn"},
                         {62, "{00000000-0000-4000-8000-000000000009}"}, {71, "1"}, {74, "2"}};
    m_Games.push_back(std::move(game));
    return *m_Games.back();
  }
  void ShowList() {
    SCustomGameListCalls calls;
    // An empty path means that no local file was found for the game, which makes the preview fall
    // back on the texts of the listing.
    calls.findGameFile = [](int, const std::string&) { return std::string(); };
    SetCustomGameListCalls(calls);
    m_pFilter = std::make_unique<CCustomGameFilterDlg>();
    GuiGetActiveDesktop()->AddChild(m_pFilter.get());
    // The dialog exists and is reachable through the global before the list is created and shown.
    g_pCustomGameFilterDlg = m_pFilter.get();
    m_pList = std::make_unique<CCustomGameList>();
    GuiGetActiveDesktop()->AddChild(m_pList.get());
    m_pList->SetVisible(true);
    // The list is handed the address of the game, which m_Games keeps alive beyond the list's own
    // end in ReleaseHeld.
    m_pList->OnGameListing(&Game(1, "Alda", "Evening", 1), kGameListingAdded);
    m_pList->OnGameListing(&Game(2, "Bera", "Quick one", 3), kGameListingAdded);
  }
  // Renders a frame first, so the picture read back shows the current state of the windows. The
  // result is empty on a match and otherwise describes the failure; written tells the caller that
  // the reference was stored instead of compared.
  std::string Check(const char* fixture, const char* name, bool* written) {
    GuiRenderFrame();
    return gui_test::GuiCheckReference(m_ReadBack.Frame(), std::string("menus/tests/fixtures/") + fixture, name,
                                       written);
  }

  CTextTable m_Texts;
  PFN_XXXLOCALIZEDTEXTLOOKUP m_pOldLookup = nullptr;
  CTextTable* m_pOldTable = nullptr;
  bool m_bConsole = false;
  // Members are destroyed in reverse order, so even without ReleaseHeld the two windows would go
  // before the games and the text table.
  std::vector<std::unique_ptr<SLobbyListedGame>> m_Games;
  std::unique_ptr<CCustomGameFilterDlg> m_pFilter;
  std::unique_ptr<CCustomGameList> m_pList;
};

TEST_F(InternetScreensGlTest, TheGameListAndItsPreviewMatchTheirReferencePicture) {
  // The reference picture belongs to this size, so the resolution is set before the windows are
  // built.
  ASSERT_EQ(GuiSetResolution(1280, 1024, false), GUI_OK);
  ShowList();
  // Checked before drawing, so that a missing row or a hidden preview is reported as such and not
  // just as a picture that differs.
  ASSERT_EQ(m_pList->RowCount(), 2u);
  ASSERT_TRUE(m_pList->PreviewWindow()->IsVisible());
  bool written = false;
  const std::string failure = Check("CustomGameList1280.tga", "CustomGameList1280", &written);
  // A run that has just written the reference has compared nothing, so it counts as skipped and
  // not as passed.
  if (written) GTEST_SKIP() << "the reference picture was written";
  EXPECT_TRUE(failure.empty()) << failure;
}

TEST_F(InternetScreensGlTest, TheFilterPanelAndDialogMatchTheirReferencePicture) {
  ASSERT_EQ(GuiSetResolution(1280, 1024, false), GUI_OK);
  ShowList();
  // The button opens the filter panel within the list; the dialog is a window of its own and is
  // shown directly.
  m_pList->Button("FilterBtn")->Click();
  m_pFilter->SetVisible(true);
  ASSERT_TRUE(m_pFilter->IsVisible());
  // The region of the stored value, named by the sample texts.
  ASSERT_NE(m_pFilter->RegionCombo()->GetSelectedItem(), nullptr);
  // PrepareFiles stored region 17, which the sample texts name "Europe". This covers both the
  // selection from the stored value and the replaced text lookup before the pictures are compared.
  EXPECT_STREQ(m_pFilter->RegionCombo()->GetSelectedItem()->GetText().GetText(), "Europe");
  bool written = false;
  const std::string failure = Check("CustomGameFilter1280.tga", "CustomGameFilter1280", &written);
  if (written) GTEST_SKIP() << "the reference picture was written";
  EXPECT_TRUE(failure.empty()) << failure;
}

}  // namespace
