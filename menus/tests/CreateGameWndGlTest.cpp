// The single-player and LAN create-game windows drawn by the OpenGL backend
// at 1280 x 1024 with the sample data set's layouts, against their
// reference pictures: the scenario list of a fixture install folder, the
// preview of no file yet (only its size tag) and the buttons; the LAN
// window with its tabs and the game's basic settings. VORNA_GUI_GOLDEN_REMAKE=1
// writes the references instead (docs/tools.md). Skipped without the
// backend or a display.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/dialogs/GameFileListInsert.h"
#include "game/gamefiles/GameFile.h"
#include "game/gamefiles/tests/GameFileTestSupport.h"
#include "gui/GuiDesktop.h"
#include "gui/tests/GuiGlFixture.h"
#include "menus/CreateGameWnd.h"
#include "files/Console.h"
#include "menus/FrontEnd.h"
#include "menus/InternetMainChatWnd.h"
#include "menus/InternetMainMenu.h"
#include "menus/TabControl.h"
#include "menus/tests/MenuTestSupport.h"

namespace {

bool ReadNamedPreview(const char* path, SGameFilePreview& preview) {
  (void)path;
  preview.strName.clear();
  preview.iMultiplayer = 0;
  return true;
}

// Files of no known play mode: listed in every window.
bool ReadAnyModePreview(const char*, SGameFilePreview& preview) {
  preview.strName.clear();
  preview.iMultiplayer = -1;
  return true;
}

class CreateGameWndGlTest : public gui_test::GuiGlFixture {
 protected:
  void PrepareFiles() override {
    ASSERT_TRUE(gui_test::PutFontAndSampleFiles(m_Files, {"Gui\\Gui.tga"}))
        << "the sample data set is built with menus_tests";
    m_Files.Put(CREATEGAME_SINGLE_LAYOUT, menus_test::SourceBytes("data/gui/SinglePlayerCreateGameMenu1280.xml"));
    m_Files.Put(CREATEGAME_LAN_LAYOUT, menus_test::SourceBytes("data/gui/LanCreateGameMenu1280.xml"));
    m_Files.Put(CREATEGAME_INET_LAYOUT, menus_test::SourceBytes("data/gui/inet/InternetCreateGameWnd.xml"));
    m_Files.Put(INTERNETMAINMENU_LAYOUT, menus_test::SourceBytes("data/gui/inet/InternetMainMenu.xml"));
    m_Files.Put(TABCONTROL_TAB_LAYOUT, menus_test::SourceBytes("data/gui/inet/Tab.xml"));
    m_Files.Put(CHATWND_COMPACT_LAYOUT, menus_test::SourceBytes("data/gui/inet/InternetChatWnd.xml"));
    m_Files.Put(MENUMESSAGEBOX_LAYOUT, menus_test::SourceBytes("data/gui/MenuMessageBox.xml"));
  }
  void ReleaseHeld() override {
    ui::ReleaseFrontEnd();
    SetCreateGameCalls(SCreateGameCalls{});
    SetGameFilePreviewReader(nullptr);
    XxxSetGameSessionLink(nullptr);
  }

  CTempTree m_Tree;
  CTestSessionLink m_Link;
};

TEST_F(CreateGameWndGlTest, TheScenarioListMatchesItsReferencePicture) {
  ASSERT_EQ(GuiSetResolution(1280, 1024, false), GUI_OK);
  m_Link.install = m_Tree.Folder("install");
  m_Link.save = m_Tree.Folder("save");
  for (const char* file : {"install/Scenario/Alpha.scn", "install/Scenario/Cinder Ford.scn"})
    WriteFileBytes((m_Tree.root / file).string(), {'x'});
  std::filesystem::create_directories(m_Tree.root / "install/Scenario/Maps");
  XxxSetGameSessionLink(&m_Link);
  SetGameFilePreviewReader(&ReadNamedPreview);
  SCreateGameCalls calls;
  calls.loadFile = [](const char*, int, bool) { return kGameFileLoaded; };
  SetCreateGameCalls(calls);
  ui::ReleaseFrontEnd();
  BuildMenus();
  auto* window = static_cast<CCreateGameWnd*>(g_pSinglePlayerCreateGameWnd);
  ASSERT_NE(window, nullptr);
  CCreateGameWnd::SetMode(CREATEGAME_KIND_SCENARIO, false);
  window->SetVisible(true);
  g_pGui->m_FadeAnimator.Stop();
  ASSERT_EQ(window->GetFileList()->GetRowCount(), 3);
  window->GetFileList()->SelectRow(2);
  GuiRenderFrame();
  bool written = false;
  const std::string failure = gui_test::GuiCheckReference(
      m_ReadBack.Frame(), "menus/tests/fixtures/SinglePlayerCreateGame1280.tga", "SinglePlayerCreateGame1280", &written);
  if (written) GTEST_SKIP() << "the reference picture was written";
  EXPECT_TRUE(failure.empty()) << failure;
}

// The LAN window on its file tab: the list, the preview of no file yet and
// the game's basic settings below it (the profile's name as the game's).
TEST_F(CreateGameWndGlTest, TheLanWindowMatchesItsReferencePicture) {
  ASSERT_EQ(GuiSetResolution(1280, 1024, false), GUI_OK);
  CScopedSettingsConsole console;
  m_Link.install = m_Tree.Folder("install");
  m_Link.save = m_Tree.Folder("save");
  for (const char* file : {"install/Scenario/Alpha.scn", "install/Scenario/Cinder Ford.scn"})
    WriteFileBytes((m_Tree.root / file).string(), {'x'});
  XxxSetGameSessionLink(&m_Link);
  SetGameFilePreviewReader(&ReadAnyModePreview);
  SCreateGameCalls calls;
  calls.loadFile = [](const char*, int, bool) { return kGameFileLoaded; };
  SetCreateGameCalls(calls);
  ui::ReleaseFrontEnd();
  BuildMenus();
  // The LAN window stands over the LAN desktop, not the main menu's buttons.
  ui::ShowMainMenuButtons(false);
  auto* window = static_cast<CCreateGameWnd*>(g_pLanCreateGameWnd);
  ASSERT_NE(window, nullptr);
  CCreateGameWnd::SetMode(CREATEGAME_KIND_SCENARIO, false);
  window->SetVisible(true);
  g_pGui->m_FadeAnimator.Stop();
  ASSERT_TRUE(window->GetSettingsPanel().IsAttached());
  ASSERT_EQ(window->GetFileList()->GetRowCount(), 2);
  GuiRenderFrame();
  bool written = false;
  const std::string failure = gui_test::GuiCheckReference(
      m_ReadBack.Frame(), "menus/tests/fixtures/LanCreateGame1280.tga", "LanCreateGame1280", &written);
  if (written) GTEST_SKIP() << "the reference picture was written";
  EXPECT_TRUE(failure.empty()) << failure;
}

// The internet window as a panel of the internet main menu: everything it
// shows stands below the menu's header, none of its labels over another.
TEST_F(CreateGameWndGlTest, TheInternetWindowBelowTheMenusHeaderMatchesItsReferencePicture) {
  ASSERT_EQ(GuiSetResolution(1280, 1024, false), GUI_OK);
  CScopedSettingsConsole console;
  m_Link.install = m_Tree.Folder("install");
  m_Link.save = m_Tree.Folder("save");
  for (const char* file : {"install/Scenario/Alpha.scn", "install/Scenario/Cinder Ford.scn"})
    WriteFileBytes((m_Tree.root / file).string(), {'x'});
  XxxSetGameSessionLink(&m_Link);
  SetGameFilePreviewReader(&ReadAnyModePreview);
  SCreateGameCalls calls;
  calls.loadFile = [](const char*, int, bool) { return kGameFileLoaded; };
  SetCreateGameCalls(calls);
  ui::ReleaseFrontEnd();
  BuildMenus();
  ui::ShowMainMenuButtons(false);
  auto* menu = static_cast<CInternetMainMenu*>(g_pInternetMainMenu);
  auto* window = static_cast<CCreateGameWnd*>(g_pInternetCreateGameWnd);
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(window, nullptr);
  // The menu as the login leaves it: its header on the desktop.
  ASSERT_TRUE(menu->LoadLayout(INTERNETMAINMENU_LAYOUT));
  GuiGetActiveDesktop()->AddChild(menu);
  menu->CGuiWindow::SetVisible(true);
  CCreateGameWnd::SetMode(CREATEGAME_KIND_SCENARIO, false);
  window->SetVisible(true);
  menu->ShowPanel(window);
  g_pGui->m_FadeAnimator.Stop();
  ASSERT_EQ(window->GetFileList()->GetRowCount(), 2);
  // The menu's header keeps the top of the screen to itself.
  const CGuiObject* header = menu->FindChild("HeaderWnd", true);
  ASSERT_NE(header, nullptr);
  for (const char* name : {"ProfileNameLbl", "GameCreator", "TabPanel", "FilesLbl", "FileList"}) {
    const CGuiObject* control = window->FindChild(name, true);
    ASSERT_NE(control, nullptr) << name;
    INT top = control->GetObjectRect().top;
    for (const CGuiObject* p = control->GetParent(); p != nullptr && p != menu; p = p->GetParent())
      top += p->GetObjectRect().top + p->GetClientRect().top;
    EXPECT_GE(top, header->GetObjectRect().bottom) << name;
  }
  // The chat window the menu keeps at the foot of the screen stands clear
  // of the list, the settings and the buttons.
  CGuiWindow chat("CompactChat", -1, SRect{0, 0, 1280, 1024});
  ASSERT_TRUE(chat.LoadLayout(CHATWND_COMPACT_LAYOUT));
  const CGuiObject* chatWnd = chat.FindChild("ChatWnd", true);
  ASSERT_NE(chatWnd, nullptr);
  const SRect chatRect = chatWnd->GetObjectRect();
  for (const char* name : {"FileList", "InternetCreateGameWnd", "CreateBtn", "CancelBtn"}) {
    const CGuiObject* control = window->FindChild(name, true);
    ASSERT_NE(control, nullptr) << name;
    SRect rect = control->GetObjectRect();
    for (const CGuiObject* p = control->GetParent(); p != nullptr && p != menu; p = p->GetParent()) {
      const INT dx = p->GetObjectRect().left + p->GetClientRect().left;
      const INT dy = p->GetObjectRect().top + p->GetClientRect().top;
      rect = SRect{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
    }
    const bool clear = rect.bottom <= chatRect.top || rect.left >= chatRect.right || rect.right <= chatRect.left;
    EXPECT_TRUE(clear) << name << " " << rect.left << "," << rect.top << "-" << rect.right << "," << rect.bottom;
  }
  GuiRenderFrame();
  bool written = false;
  const std::string failure = gui_test::GuiCheckReference(
      m_ReadBack.Frame(), "menus/tests/fixtures/InternetCreateGame1280.tga", "InternetCreateGame1280", &written);
  if (written) GTEST_SKIP() << "the reference picture was written";
  EXPECT_TRUE(failure.empty()) << failure;
}

}  // namespace
