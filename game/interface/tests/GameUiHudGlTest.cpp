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
#include "game/dialogs/SupplyWindow.h"
#include "game/interface/GameUiHud.h"
#include "game/players/Player.h"
#include "gameserver/players/PlayerRecords.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiLabel.h"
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
    std::vector<BYTE> testIcon = gui_test::MakeTga(64, 64, [](int, int) { return 0xFFE03020u; });
    m_Files.Put("Gui\\Hud\\TestIcon.tga", testIcon);
    const std::vector<BYTE> layout = ReadFileBytes(std::string(VORNA_SOURCE_DIR) + "/data/gui/GameUi/GameUi.xml");
    ASSERT_FALSE(layout.empty());
    m_Files.Put(kGameUiLayoutFile, layout);
    // The supply window's layout and its icons, one frame a nation.
    const std::vector<BYTE> supply = ReadFileBytes(std::string(VORNA_SOURCE_DIR) + "/data/gui/GameUi/SupplyWnd.xml");
    ASSERT_FALSE(supply.empty());
    m_Files.Put(SUPPLYWINDOW_LAYOUT, supply);
    const std::vector<BYTE> icon = ReadFileBytes(data + "GameUi/SupplyIcon_000.tga");
    ASSERT_FALSE(icon.empty());
    m_Files.Put("Gui\\GameUi\\SupplyIcon_000.tga", icon);
    // The resources' icons that the layout gives the top bar's labels.
    for (const char* name : {"Coin", "Log", "CutGem", "Farmhouse"}) {
      const std::vector<BYTE> picture = ReadFileBytes(data + "Fonts/TextIcons/" + name + ".tga");
      ASSERT_FALSE(picture.empty()) << name;
      m_Files.Put(std::string("Gui\\Fonts\\TextIcons\\") + name + ".tga", picture);
    }
  }
  void ReleaseHeld() override {
    delete m_pUi;
    m_pUi = nullptr;
    for (SPlayerRecord& record : g_aPlayerRecords) record = SPlayerRecord();
  }

  static int Channel(DWORD pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFF); }
  static void ExpectNear(DWORD pixel, DWORD rgb, const char* what) {
    for (int shift : {16, 8, 0}) {
      EXPECT_NEAR(Channel(pixel, shift), Channel(rgb, shift), 6) << what << " " << std::hex << pixel;
    }
  }

  // Player 0, a human of nation 0, the local player and vision; its record.
  static SPlayerRecord& LocalHumanOfNationZero() {
    CPlayer::InitGame();
    CPlayer* player = CPlayer::Get(0);
    player->SetType(kPlayerTypeHuman);
    player->SetExisting(true);
    player->SetNationId(0);
    CPlayer::SetLocalPlayer(0);
    CPlayer::SetLocalVision(0);
    return g_aPlayerRecords[0];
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

// A player of one nation who also controls units of a second, then of a
// third: the supply window, which the top bar holds, shows two lines each
// time, the own nation's beside the head count and the other's below the
// band, then the two others' below it; each line lies inside the bar and
// its count is drawn to its feet (light glyph pixels in its lower half).
TEST_F(GameUiHudGlTest, TheSupplyWindowsLinesShowWholeBelowTheHeadCount) {
  ASSERT_EQ(GuiSetResolution(1280, 1024, false), GUI_OK);
  SPlayerRecord& record = LocalHumanOfNationZero();
  const auto supply = [&](int nation, LONG used) {
    record.aiHeadroomUsed[nation] = used;
    record.aiHeadroomProvided[nation] = 20;
    record.aiHeadroomMax[nation] = 100;
  };
  supply(0, 12);
  supply(1, 3);
  m_pUi = new GameUI();
  auto* window = dynamic_cast<CSupplyWindow*>(m_pUi->Hud().pSupplyWindow);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->GetParent(), m_pUi->Hud().pTopBar);
  const SRect bar = m_pUi->Hud().pTopBar->GetObjectRect();
  // The band's gold edge ends at row 26 of the bar's picture.
  constexpr INT kBandBottom = 26;
  const auto lineShows = [&](int line, bool belowBand) {
    SCOPED_TRACE(line);
    const SRect place = window->GetObjectRect();
    const SRect label = window->GetLine(line)->GetObjectRect();
    const INT top = place.top + label.top, bottom = place.top + label.bottom;
    EXPECT_GE(top, bar.top);
    EXPECT_LE(bottom, bar.bottom);
    if (belowBand) {
      EXPECT_GE(top, kBandBottom - 4);
    }
    int glyph = 0;
    for (INT y = top + label.Height() / 2; y < bottom; ++y) {
      for (INT x = place.left + label.left; x < place.left + label.right; ++x) {
        const DWORD pixel = m_ReadBack.At(static_cast<UINT>(x), static_cast<UINT>(y));
        glyph += Channel(pixel, 16) + Channel(pixel, 8) + Channel(pixel, 0) > 3 * 0xA0 ? 1 : 0;
      }
    }
    EXPECT_GT(glyph, 10);
  };
  const auto shows = [&](int kinds, const char* first, const char* second, bool firstBelowBand) {
    SCOPED_TRACE(kinds);
    window->Refresh();
    ASSERT_EQ(window->GetKindsShown(), kinds);
    EXPECT_EQ(window->GetLineText(0), first);
    EXPECT_EQ(window->GetLineText(1), second);
    GuiRenderFrame();
    lineShows(0, firstBelowBand);
    lineShows(1, true);
  };
  shows(2, "12/20", "3/20", false);
  supply(2, 5);
  shows(3, "3/20", "5/20", true);
}

// The head count of the top bar: its glyphs drawn light while the used
// headroom is within the limit, red once it is above it.
TEST_F(GameUiHudGlTest, TheHeadCountIsDrawnRedAboveItsLimit) {
  ASSERT_EQ(GuiSetResolution(1280, 1024, false), GUI_OK);
  SPlayerRecord& record = LocalHumanOfNationZero();
  record.aiHeadroomProvided[0] = 20;
  record.aiHeadroomMax[0] = 100;
  m_pUi = new GameUI();
  CGuiLabel* head = m_pUi->Hud().apResourceLabels[3];
  ASSERT_NE(head, nullptr);
  const auto glyphs = [&](LONG used, int* red, int* light) {
    record.aiHeadroomUsed[0] = used;
    m_pUi->UpdateResourceLabels(true);
    GuiRenderFrame();
    const SRect place = head->GetObjectRect();
    *red = *light = 0;
    // The count's glyphs, right of the farmhouse icon the layout puts
    // before them.
    for (INT y = place.top; y < place.bottom; ++y) {
      for (INT x = place.left + head->GetLayout().textPos.x; x < place.right; ++x) {
        const DWORD pixel = m_ReadBack.At(static_cast<UINT>(x), static_cast<UINT>(y));
        const int r = Channel(pixel, 16), g = Channel(pixel, 8), b = Channel(pixel, 0);
        *red += r > 160 && g < 70 && b < 70 ? 1 : 0;
        *light += r > 160 && g > 160 && b > 160 ? 1 : 0;
      }
    }
  };
  int red = 0, light = 0;
  glyphs(20, &red, &light);
  EXPECT_STREQ(head->GetText().GetText(), "20/20");
  EXPECT_EQ(red, 0) << "at the limit";
  EXPECT_GT(light, 10);
  glyphs(21, &red, &light);
  EXPECT_GT(red, 10) << "one above the limit";
  EXPECT_EQ(light, 0);
}

// The top bar's figures, each with the icon of its resource before it (the
// sample layout's gold coin, log, gem and farmhouse of the head count) and
// named by its tool tip with the texts the panels and the statistics use,
// against the reference picture of the bar's middle (544 x 32 from
// (380, 0)). VORNA_GUI_GOLDEN_REMAKE=1 writes the reference instead.
TEST_F(GameUiHudGlTest, TheTopBarShowsEachResourceWithItsIcon) {
  ASSERT_EQ(GuiSetResolution(1280, 1024, false), GUI_OK);
  SPlayerRecord& record = LocalHumanOfNationZero();
  record.afResources[0] = 250.0f;
  record.afResources[1] = 180.0f;
  record.afResources[2] = 35.0f;
  record.aiHeadroomUsed[0] = 12;
  record.aiHeadroomProvided[0] = 20;
  record.aiHeadroomMax[0] = 100;
  m_pUi = new GameUI();
  SGameUiHud& hud = m_pUi->Hud();
  hud.pSupplyWindow->SetVisible(false);
  m_pUi->UpdateResourceLabels(true);
  const char* tips[SGameUiHud::kResourceLabels] = {"Wood", "Gold", "Gem", "Supply"};
  for (int i = 0; i < SGameUiHud::kResourceLabels; ++i) {
    CGuiLabel* label = hud.apResourceLabels[i];
    ASSERT_NE(label, nullptr);
    EXPECT_NE(label->GetIcon(), nullptr) << tips[i];
    EXPECT_STREQ(label->GetToolTip().GetText(), tips[i]);
  }
  GuiRenderFrame();
  bool written = false;
  const std::string failure = gui_test::GuiCheckReference(
      m_ReadBack.Picture(380, 0, 544, 32), "game/interface/tests/fixtures/TopBar544.tga", "TopBar544", &written);
  EXPECT_TRUE(failure.empty()) << failure;
}

// A pressed "Spec" button (the card's toggle of an item waiting for its
// target) draws its picture 2 pixels right and 2 down.
TEST_F(GameUiHudGlTest, APressedSpecButtonIsDrawnTwoPixelsRightAndDown) {
  ASSERT_EQ(GuiSetResolution(1280, 1024, false), GUI_OK);
  m_Files.Put("Gui\\Hud\\SmallIcon.tga", gui_test::MakeTga(24, 24, [](int, int) { return 0xFFE03020u; }));
  m_pUi = new GameUI();
  SGameUiHud& hud = m_pUi->Hud();
  CGuiButton* itemButton = hud.apSpecButtons[0];
  itemButton->SetVisible(true);
  itemButton->SetPropertyFromTextByName("Icon", "Gui\\Hud\\SmallIcon.tga");
  ASSERT_NE(itemButton->GetIcon(), nullptr);
  // As the card makes the button of an item that waits for its target.
  itemButton->SetPropertyByName("ToggleButton", true);
  const auto corner = [&]() {
    GuiRenderFrame();
    const SRect r = itemButton->GetObjectRect();
    const INT top = 810;  // the bottom bar's top, which holds the button
    POINT first{-1, -1};
    for (INT y = r.top; y < r.bottom && first.x < 0; ++y) {
      for (INT x = r.left; x < r.right; ++x) {
        const DWORD pixel = m_ReadBack.At(static_cast<UINT>(x), static_cast<UINT>(top + y));
        if (std::abs(Channel(pixel, 16) - 0xE0) <= 6 && std::abs(Channel(pixel, 8) - 0x30) <= 6 &&
            std::abs(Channel(pixel, 0) - 0x20) <= 6) {
          first = POINT{x, y};
          break;
        }
      }
    }
    return first;
  };
  const POINT up = corner();
  ASSERT_GE(up.x, 0) << "the picture shows";
  itemButton->SetPressed(true);
  ASSERT_TRUE(itemButton->LooksPressed());
  const POINT down = corner();
  EXPECT_EQ(down.x, up.x + 2);
  EXPECT_EQ(down.y, up.y + 2);
}

}  // namespace
