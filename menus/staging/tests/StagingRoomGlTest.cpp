// The LAN staging room drawn by the OpenGL backend at 1280 x 1024 with the
// sample data set's layouts, against its reference picture: a melee room
// of four slots (the host, a medium computer, an open and a closed slot)
// with the colour swatches in the colour boxes, and three lines of chat. VORNA_GUI_GOLDEN_REMAKE=1
// writes the reference instead (docs/tools.md). Skipped without the backend
// or a display.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/players/Player.h"
#include "gamedata/tables/GameData.h"
#include "gui/GuiDesktop.h"
#include "gui/tests/GuiGlFixture.h"
#include "menus/InternetMainChatPanel.h"
#include "menus/InternetMainMenu.h"
#include "menus/MenuScreen.h"
#include "menus/staging/StagingRoomMenu.h"
#include "menus/tests/MenuTestSupport.h"
#include "net/RoomKeys.h"
#include "net/tests/StagingRoomFixture.h"

namespace {

constexpr INT kRoomWidth = 1280;
constexpr INT kRoomHeight = 1024;

class StagingRoomGlTest : public gui_test::GuiGlFixture {
 protected:
  void PrepareFiles() override {
    ASSERT_TRUE(gui_test::PutFontAndSampleFiles(m_Files, {"Gui\\Gui.tga"}))
        << "the sample data set is built with menus_tests";
    m_Files.Put(STAGINGROOM_LAN_LAYOUT, menus_test::SourceBytes("data/gui/LanStagingRoomMenu1280.xml"));
    m_Files.Put(STAGINGROOM_INET_LAYOUT, menus_test::SourceBytes("data/gui/inet/InternetStagingRoomWnd.xml"));
    m_Files.Put(INTERNETMAINMENU_LAYOUT, menus_test::SourceBytes("data/gui/inet/InternetMainMenu.xml"));
    m_Files.Put(STAGINGROOM_INET_FORCE_LAYOUT, menus_test::SourceBytes("data/gui/inet/ForceWnd.xml"));
    m_Files.Put(STAGINGROOM_INET_ROW_LAYOUT, menus_test::SourceBytes("data/gui/inet/CustomPlayer.xml"));
    m_Files.Put(STAGINGROOM_FORCE_LAYOUT, menus_test::SourceBytes("data/gui/ForceWnd.xml"));
    m_Files.Put(STAGINGROOM_ROW_LAYOUT, menus_test::SourceBytes("data/gui/PlayerSettingsWnd.xml"));
    m_Files.Put(MENUMESSAGEBOX_LAYOUT, menus_test::SourceBytes("data/gui/MenuMessageBox.xml"));
  }
  void ReleaseHeld() override {
    m_pScreen.reset();
    m_pMenu.reset();
    m_pSide.reset();
    SetPlayerColorTable(nullptr);
    CPlayer::SetMaxNumNormalPlayers(0);
    g_GameData.m_Races.Reset();
  }

  SStagingColors m_Colors;
  DWORD m_dwNow = 1000;
  std::unique_ptr<SStagingSide> m_pSide;
  std::unique_ptr<CStagingRoomMenu> m_pScreen;
  std::unique_ptr<CMenuScreen> m_pMenu;
};

TEST_F(StagingRoomGlTest, TheLanRoomMatchesItsReferencePicture) {
  ASSERT_EQ(GuiSetResolution(kRoomWidth, kRoomHeight, false), GUI_OK);
  for (int i = 0; i < 8; ++i)
    m_Colors.aItems[i].dwColor = 0xFF000000u | (0x00C03020u + static_cast<DWORD>(i) * 0x00102418u);
  SetPlayerColorTable(&m_Colors.table);
  CPlayer::SetMaxNumNormalPlayers(4);
  for (const char* race : {"Human", "Beast", "Fallen"}) {
    SRace r;
    std::snprintf(r.szName, sizeof(r.szName), "%s", race);
    g_GameData.m_Races.Add(r);
  }
  m_pSide = std::make_unique<SStagingSide>(&m_dwNow, "Alda", false);
  m_pSide->UseSlots(4);
  m_pSide->settings.SetType(1);
  ASSERT_EQ(m_pSide->mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
  ASSERT_TRUE(m_pSide->mgr.StorePlayerKey(0, RoomKeys::kColor, "0"));
  ASSERT_TRUE(m_pSide->mgr.StorePlayerKey(1, RoomKeys::kType, "259"));
  ASSERT_TRUE(m_pSide->mgr.StorePlayerKey(1, RoomKeys::kColor, "3"));
  ASSERT_TRUE(m_pSide->mgr.StorePlayerKey(3, RoomKeys::kType, "1"));
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  desktop->SetPropertyByName("BackgroundColor", 0xFF182838u);
  m_pScreen = std::make_unique<CStagingRoomMenu>(false, false);
  desktop->AddChild(m_pScreen.get());
  m_pScreen->AttachToRoom(&m_pSide->mgr);
  m_pScreen->SetVisible(true);
  g_pGui->m_FadeAnimator.Stop();
  // The chat below the rows: an event line, a message and a countdown line.
  SetChatPanelClock([](int& h, int& m) {
    h = 20;
    m = 45;
  });
  m_pScreen->AddChatLine(1, (std::string(STAGINGROOM_EVENT_PREFIX) + "Brun joined the game.").c_str());
  m_pScreen->OnChatMessage(m_pSide->mgr.Player(0), "good luck");
  m_pScreen->AddChatLine(1, (std::string(STAGINGROOM_COUNT_PREFIX) + "Game starting in \bfffffffe5\bffff3333...").c_str());
  SetChatPanelClock(nullptr);
  GuiRenderFrame();
  bool written = false;
  const std::string failure = gui_test::GuiCheckReference(
      m_ReadBack.Frame(), "menus/staging/tests/fixtures/LanStagingRoom1280.tga", "LanStagingRoom1280", &written);
  if (written) GTEST_SKIP() << "the reference picture was written";
  EXPECT_TRUE(failure.empty()) << failure;
}

// The internet room as a panel of the internet main menu: all of it below
// the menu's header.
TEST_F(StagingRoomGlTest, TheInternetRoomStandsBelowTheMenusHeader) {
  ASSERT_EQ(GuiSetResolution(kRoomWidth, kRoomHeight, false), GUI_OK);
  SetPlayerColorTable(&m_Colors.table);
  CPlayer::SetMaxNumNormalPlayers(2);
  for (const char* race : {"Human", "Beast", "Fallen"}) {
    SRace r;
    std::snprintf(r.szName, sizeof(r.szName), "%s", race);
    g_GameData.m_Races.Add(r);
  }
  m_pSide = std::make_unique<SStagingSide>(&m_dwNow, "Alda", false);
  m_pSide->UseSlots(2);
  m_pSide->settings.SetType(1);
  ASSERT_EQ(m_pSide->mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  desktop->SetPropertyByName("BackgroundColor", 0xFF182838u);
  // The menu's header as the internet main menu shows it.
  m_pMenu = std::make_unique<CMenuScreen>("InternetMainMenu");
  ASSERT_TRUE(m_pMenu->LoadLayout(INTERNETMAINMENU_LAYOUT));
  desktop->AddChild(m_pMenu.get());
  m_pMenu->CGuiWindow::SetVisible(true);
  m_pScreen = std::make_unique<CStagingRoomMenu>(false, true);
  m_pMenu->AddChild(m_pScreen.get());
  m_pScreen->AttachToRoom(&m_pSide->mgr);
  m_pScreen->SetVisible(true);
  g_pGui->m_FadeAnimator.Stop();
  const CGuiObject* header = m_pMenu->FindChild("HeaderWnd", true);
  ASSERT_NE(header, nullptr);
  for (const char* name : {"PlayersTitle", "PlayersPanel", "InternetStagingRoomWnd", "StartBtn", "CancelBtn"}) {
    const CGuiObject* control = m_pScreen->FindChild(name, true);
    ASSERT_NE(control, nullptr) << name;
    INT top = control->GetObjectRect().top;
    INT bottom = control->GetObjectRect().bottom;
    for (const CGuiObject* p = control->GetParent(); p != nullptr && p != m_pMenu.get(); p = p->GetParent()) {
      top += p->GetObjectRect().top + p->GetClientRect().top;
      bottom += p->GetObjectRect().top + p->GetClientRect().top;
    }
    EXPECT_GE(top, header->GetObjectRect().bottom) << name;
    EXPECT_LE(bottom, kRoomHeight) << name;
  }
  GuiRenderFrame();
  bool written = false;
  const std::string failure = gui_test::GuiCheckReference(
      m_ReadBack.Frame(), "menus/staging/tests/fixtures/InternetStagingRoom1280.tga", "InternetStagingRoom1280", &written);
  if (written) GTEST_SKIP() << "the reference picture was written";
  EXPECT_TRUE(failure.empty()) << failure;
}

}  // namespace
