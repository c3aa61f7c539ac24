// The HUD with the sample layout and the sample bars drawn by the OpenGL
// backend (skipped without a display): probes of each bar's picture, of a
// command button's centre and of a clear part of a bar in a 1280 x 1024
// frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "game/interface/GameUi.h"
#include "game/interface/GameUiHud.h"
#include "gui/GuiDesktop.h"
#include "gui/tests/GuiGlFixture.h"

namespace {

std::vector<BYTE> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class GameUiHudGlTest : public gui_test::GuiGlFixture {
 protected:
  void PrepareFiles() override {
    const std::vector<BYTE> sans = ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_GT(sans.size(), 100000u) << "fonts-dejavu-core is needed";
    m_Files.Put(GUI_DEFAULT_FONT_FILE, sans);
    m_Files.Put(GUI_TOOLTIP_FONT_FILE, sans);
    const std::string data = std::string(VORNA_BUILD_DIR) + "/data/Gui/";
    for (const char* name : {"Hud\\TopBar.tga", "Hud\\BottomBar.tga"}) {
      std::string path = data + name;
      path.replace(path.find('\\'), 1, "/");
      const std::vector<BYTE> picture = ReadFileBytes(path);
      ASSERT_FALSE(picture.empty()) << path << " (the sample data set is built first)";
      m_Files.Put(std::string("Gui\\") + name, picture);
    }
    // The command button's picture: what the command card gives it.
    std::vector<BYTE> icon = gui_test::MakeTga(64, 64, [](int, int) { return 0xFFE03020u; });
    m_Files.Put("Gui\\Hud\\TestIcon.tga", icon);
    const std::vector<BYTE> layout = ReadFileBytes(std::string(VORNA_SOURCE_DIR) + "/data/gui/GameUi/GameUi.xml");
    ASSERT_FALSE(layout.empty());
    m_Files.Put(kGameUiLayoutFile, layout);
  }
  void ReleaseHeld() override {
    delete m_pUi;
    m_pUi = nullptr;
  }

  static int Channel(DWORD pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFF); }
  static void ExpectNear(DWORD pixel, DWORD rgb, const char* what) {
    for (int shift : {16, 8, 0}) {
      EXPECT_NEAR(Channel(pixel, shift), Channel(rgb, shift), 6) << what << " " << std::hex << pixel;
    }
  }

  GameUI* m_pUi = nullptr;
};

TEST_F(GameUiHudGlTest, TheBarsAndACommandButtonShowAtTheirPlaces) {
  ASSERT_EQ(GuiSetResolution(1280, 1024, false), GUI_OK);
  m_pUi = new GameUI();
  SGameUiHud& hud = m_pUi->Hud();
  ASSERT_NE(hud.pBottomBar->GetBackground(), nullptr);
  // Only the bars and one command button show: the map view draws nothing
  // without a map.
  for (CGuiObject* object : {hud.pClientMessages, hud.pChatOutput, hud.pIdleButtons, hud.pSuperWeapon,
                             hud.pUnitPortrait, hud.pInfoPanel, hud.pMinimap, hud.pCameraWheel, hud.pSupplyWindow}) {
    if (object != nullptr) object->SetVisible(false);
  }
  for (CGuiButton* button : hud.apCommandButtons) {
    if (button != nullptr) button->SetVisible(false);
  }
  for (CGuiButton* button : hud.apSpecButtons) button->SetVisible(false);
  for (CGuiButton* button : hud.apMinimapModeButtons) button->SetVisible(false);
  CGuiButton* stop = hud.apCommandButtons[13];
  stop->SetVisible(true);
  stop->SetPropertyFromTextByName("Icon", "Gui\\Hud\\TestIcon.tga");
  ASSERT_NE(stop->GetIcon(), nullptr);
  GuiRenderFrame();
  ASSERT_EQ(m_ReadBack.width, 1280u);
  ASSERT_EQ(m_ReadBack.height, 1024u);
  // The top bar's band and its gold edge; the bottom bar's body, its
  // command panel and the minimap's column.
  ExpectNear(m_ReadBack.At(1000, 10), 0x20283A, "top bar band");
  ExpectNear(m_ReadBack.At(1000, 24), 0xC8A050, "top bar edge");
  ExpectNear(m_ReadBack.At(100, 810 + 100), 0x20283A, "bottom bar body");
  ExpectNear(m_ReadBack.At(530, 810 + 30), 0x000000, "bottom bar clear part");
  ExpectNear(m_ReadBack.At(1150, 810 + 5), 0x101520, "minimap column");
  // The command button's centre in the layout's place.
  const SRect r = stop->GetObjectRect();
  const DWORD centre = m_ReadBack.At(static_cast<UINT>((r.left + r.right) / 2), static_cast<UINT>(810 + (r.top + r.bottom) / 2));
  ExpectNear(centre, 0xE03020, "command button");
}

// A command button without a picture shows its caption as text: glyph
// pixels, brighter than its grey background, inside the button; with an
// empty caption the same button shows none.
TEST_F(GameUiHudGlTest, AButtonWithoutPictureShowsItsCaption) {
  ASSERT_EQ(GuiSetResolution(1280, 1024, false), GUI_OK);
  m_pUi = new GameUI();
  SGameUiHud& hud = m_pUi->Hud();
  for (CGuiButton* button : hud.apCommandButtons) {
    if (button != nullptr) button->SetVisible(false);
  }
  CGuiButton* stop = hud.apCommandButtons[13];
  ASSERT_EQ(stop->GetIcon(), nullptr);
  ASSERT_STREQ(stop->GetText().GetText(), "Stop");
  stop->SetVisible(true);
  const auto brightest = [&]() {
    GuiRenderFrame();
    const SRect r = stop->GetObjectRect();
    int best = 0;
    for (INT y = r.top + 4; y < r.bottom - 4; ++y) {
      for (INT x = r.left + 4; x < r.right - 4; ++x) {
        const DWORD pixel = m_ReadBack.At(static_cast<UINT>(x), static_cast<UINT>(810 + y));
        best = std::max(best, Channel(pixel, 16) + Channel(pixel, 8) + Channel(pixel, 0));
      }
    }
    return best;
  };
  EXPECT_GT(brightest(), 3 * 0x44 + 150);
  stop->SetPropertyByName("Text", "");
  EXPECT_LE(brightest(), 3 * 0x44 + 12);
}

}  // namespace
