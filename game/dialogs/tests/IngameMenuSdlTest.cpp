// The in-game menu on the OpenGL backend (Xvfb in CI), driven as a player
// does: "Save" opens the save dialog, the typed name and Enter save it
// through a stand-in local peer that writes the file and answers with the
// end of the save, "OK" closes the wait box, and Escape then closes the
// menu. The menu is drawn where it stands.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <string>

#include "VornaTestPaths.h"
#include "game/dialogs/GameMessageBox.h"
#include "game/dialogs/IngameMenu.h"
#include "game/dialogs/LoadDialog.h"
#include "game/dialogs/SaveDialog.h"
#include "game/dialogs/tests/FileDialogsTestSupport.h"
#include "game/profile/PlayerProfile.h"
#include "game/session/GameControl.h"
#include "game/startup/StartupState.h"
#include "game/tests/DialogDriverFixture.h"
#include "gui/GuiDesktop.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "net/NetNotices.h"

namespace {

using dialog_driver_test::ColourDistance;

std::filesystem::path& MenuSdlSaveFolder() {
  static std::filesystem::path folder;
  return folder;
}

// The local peer's part: a save request writes the file into the
// single-player folder and the end of the save follows at once.
void MenuSdlLocalPeer(BYTE, const BYTE* record, DWORD size, DWORD) {
  if (size == 0 || record[0] != kNetMsgSave) return;
  SNetMsgSave save;
  if (NetDecode(record, size, save) != 0 || !IsBareGameFileName(save.strName.c_str())) {
    NetPostNotice(kNetNoticeSaveResult, 0, 0x80048003u, 0, "");
    return;
  }
  std::ofstream(MenuSdlSaveFolder() / save.strName, std::ios::binary) << "PREVIEW 1 sp \n";
  NetPostNotice(kNetNoticeSaveResult, 0, 0x00048000u, 0, "");
}

class IngameMenuSdlTest : public dialog_driver_test::SdlDialogFixture {
 protected:
  void SetUp() override {
    SdlDialogFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    m_Root = std::filesystem::temp_directory_path() / ("vorna_dlgsdl_" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_Root);
    MenuSdlSaveFolder() = m_Root / "Profile1" / "SavedGame" / "Singleplayer";
    std::filesystem::create_directories(MenuSdlSaveFolder());
    m_strOldProfile = g_PlayerProfile.GetFolder();
    g_PlayerProfile.SetFolder((m_Root.string() + "/Profile1/").c_str());
    filedialog_test::Facts() = SIngameGameFacts{};
    filedialog_test::Facts().bHost = true;
    SetIngameGameFactsSource(&filedialog_test::ReadFacts);
    SetGameFilePreviewReader(&filedialog_test::ReadStandInPreview);
    m_dwOldFlags = g_GameControl.GetFlags();
    g_GameControl.SetFlag(GAMECONTROL_FLAG_RUNNING, true);
    CNetGamePeer::SetMessageSink(&MenuSdlLocalPeer);
  }
  void TearDown() override {
    if (!m_Root.empty()) {
      FlushRetiredGameObjects();
      CNetGamePeer::SetMessageSink(nullptr);
      g_GameControl.SetFlag(~0u, false);
      g_GameControl.SetFlag(m_dwOldFlags, true);
      SetGameFilePreviewReader(nullptr);
      SetIngameGameFactsSource(nullptr);
      g_PlayerProfile.SetFolder(m_strOldProfile.c_str());
      std::filesystem::remove_all(m_Root);
    }
    SdlDialogFixture::TearDown();
  }
  std::initializer_list<const char*> SampleFiles() const override {
    static const std::initializer_list<const char*> files = {INGAMEMENU_LAYOUT, GAMEMESSAGEBOX_LAYOUT};
    return files;
  }
  // The panels' layouts are staged in the 1280 resolution's folder.
  void PrepareMoreFiles() override {
    std::ifstream in(std::string(VORNA_BUILD_DIR) + "/data-stage/Gui/1280/GameUi/SaveDialog.xml", std::ios::binary);
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << "the sample data set is not built";
    m_Files.Put(SAVEDIALOG_LAYOUT, bytes);
  }

  std::filesystem::path m_Root;
  std::string m_strOldProfile;
  DWORD m_dwOldFlags = 0;
};

TEST_F(IngameMenuSdlTest, SaveFromTheMenuThroughTheLocalPeer) {
  auto* menu = new CIngameMenu();
  menu->SetVisible(true);
  // The layout places it for the game's 1280 x 1024 screen.
  const SRect placed = menu->GetObjectRect();
  EXPECT_EQ(placed.Width(), 300);
  menu->SetObjectRect(100, 40, 100 + placed.Width(), 40 + placed.Height());
  m_pDriver->RunFrames(2);
  // The menu is drawn in its own colour, its buttons on it.
  const DWORD inside = Pixel(108, 48);
  EXPECT_GT(ColourDistance(inside, Pixel(92, 32)), 0) << "the menu is not drawn";
  const SPoint save = CDialogDriver::CentreOf(*menu->GetButton(INGAMEMENU_SAVE));
  EXPECT_GT(ColourDistance(Pixel(save.x - 90, save.y), inside), 40) << "the Save button is not drawn";

  ASSERT_TRUE(m_pDriver->Click("Save"));
  ASSERT_TRUE(m_pDriver->RunUntil([] { return CDialogDriver::Find("GameNameInputTxtbox") != nullptr; }, 20));
  m_pDriver->Type("Evening");
  m_pDriver->RunFrames(2);
  m_pDriver->PressKey(EDialogKey::Enter);
  CGameMessageBox* box = nullptr;
  ASSERT_TRUE(m_pDriver->RunUntil(
      [&] {
        box = menu->GetSaveDialog() != nullptr ? menu->GetSaveDialog()->GetMessageBox() : nullptr;
        return box != nullptr && box->GetText() == "Successfully saved.";
      },
      30))
      << "name box: \"" << (menu->GetSaveDialog() != nullptr ? GetGameDialogBoxText(menu->GetSaveDialog()->GetNameBox()) : "-")
      << "\" box: " << (box != nullptr ? box->GetText() : "none");
  ASSERT_TRUE(m_pDriver->Click("Button1"));
  ASSERT_TRUE(m_pDriver->RunUntil([&] { return menu->GetSaveDialog() == nullptr; }, 20));
  EXPECT_TRUE(std::filesystem::exists(MenuSdlSaveFolder() / "Evening.sav"));
  EXPECT_TRUE(menu->IsVisible());
  m_pDriver->PressKey(EDialogKey::Escape);
  EXPECT_TRUE(m_pDriver->RunUntil([&] { return !menu->IsVisible(); }, 20));
  FlushRetiredGameObjects();
  delete menu;
}

}  // namespace
