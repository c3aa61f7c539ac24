// The sample data's font definitions through the GUI: a language without
// a file of its own falls back to "Gui\Fonts_Unicode_Eng.xml", and
// "Gui\SpecialChars.xml" gives the game fonts the pictures of the
// private-use characters U+E000 to U+E00E.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "gui/GuiFont.h"
#include "gui/GuiLayout.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiItemView.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/tests/GuiControlsFixture.h"
#include "ui/UiDisplay.h"

namespace {

std::vector<BYTE> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sample pictures of the characters U+E000 to U+E00E, in that order.
constexpr const char* kSpecialPictures[] = {"Coin",      "CoinBright",      "CoinDim",      "Log",       "LogBright",
                                            "LogDim",    "CutGem",          "CutGemBright", "CutGemDim", "Farmhouse",
                                            "FarmhouseBright", "FarmhouseDim", "Hourglass", "ManaDrop",  "Scroll"};
std::string PictureName(DWORD code) { return kSpecialPictures[code - 0xE000]; }

class UiSampleFontsTest : public gui_controls_test::GuiControlsFixture {
 protected:
  void SetUp() override {
    GuiControlsFixture::SetUp();
    Put("Gui\\Fonts_Unicode_Eng.xml", std::string(VORNA_SOURCE_DIR) + "/data/gui/Fonts_Unicode_Eng.xml");
    Put("Gui\\SpecialChars.xml", std::string(VORNA_SOURCE_DIR) + "/data/gui/IconCharacters.xml");
    // "Gui\Fonts\Verdana.ttf" is the default font's file, which the base
    // fixture put there already (the same face): the default font reads
    // from those bytes, so they stay.
    Put("Gui\\Fonts\\Tahoma.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf");
    Put("Gui\\Fonts\\Coin.tga", std::string(VORNA_BUILD_DIR) + "/data/Gui/Fonts/Coin.tga");
    for (DWORD code = 0xE000; code <= 0xE00E; ++code) {
      const std::string picture = PictureName(code);
      Put("Gui\\Fonts\\TextIcons\\" + picture + ".tga",
          std::string(VORNA_BUILD_DIR) + "/data/Gui/Fonts/TextIcons/" + picture + ".tga");
    }
  }
  void Put(const std::string& name, const std::string& path) {
    std::vector<BYTE> bytes = ReadFile(path);
    ASSERT_FALSE(bytes.empty()) << path << " (the sample data is built with the tests)";
    m_Files.Put(name, std::move(bytes));
  }
};

TEST_F(UiSampleFontsTest, AGermanInterfaceGetsTheEnglishFontsAndTheSpecialCharacters) {
  ui::SetFontFileLoader(nullptr);
  // "Gui\Fonts_Unicode_Eur.xml" is not part of the sample data.
  ui::LoadFontsForLanguage(1031);
  CGuiFontManager* fonts = GuiGetFontManager();
  ASSERT_NE(fonts, nullptr);
  // The in-game tool-tip window's font ("Gui\!Font22.fnt") shows the costs'
  // pictures too.
  for (const char* face : {"GameFontNormal", "GameFontBig", "Gui\\!Font22.fnt"}) {
    CGuiFontFace* found = fonts->FindFace(face);
    ASSERT_NE(found, nullptr) << face;
    for (DWORD code = 0xE000; code <= 0xE00E; ++code) {
      const SGuiGlyph glyph = found->GetGlyph(code);
      EXPECT_EQ(glyph.nAdvance, 16) << face << " " << std::hex << code;
      EXPECT_NE(glyph.pTexture, nullptr) << face << " " << std::hex << code;
    }
  }
}

// The quest glyph (U+E00E) that the quest list puts before its headings
// and the quest status window before its quest's headline and its
// "Completed" title is drawn in the fonts the sample layouts give those
// controls.
TEST_F(UiSampleFontsTest, TheQuestControlsOfTheSampleLayoutsDrawTheQuestGlyph) {
  Put("Gui\\QuestWindow.xml", std::string(VORNA_SOURCE_DIR) + "/data/gui/QuestWindow.xml");
  Put("Gui\\QuestStatus.xml", std::string(VORNA_SOURCE_DIR) + "/data/gui/QuestStatus.xml");
  ui::SetFontFileLoader(nullptr);
  ui::LoadFontsForLanguage(1031);
  const struct {
    const char* layout;
    const char* control;
  } cases[] = {
      {"Gui\\QuestWindow.xml", "Quests"},
      {"Gui\\QuestStatus.xml", "ActiveQuestsTitle"},
      {"Gui\\QuestStatus.xml", "CompletedQuestTitle"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    CGuiWindow window("Screen", -1, SRect{0, 0, 1280, 1024});
    ASSERT_TRUE(window.LoadLayout(c.layout)) << GuiGetLayoutError().text.GetText();
    CGuiObject* control = window.FindChild(c.control, true);
    ASSERT_NE(control, nullptr);
    CW3Font* font = nullptr;
    if (auto* list = dynamic_cast<CGuiItemView*>(control)) font = list->GetFont();
    if (auto* label = dynamic_cast<CGuiLabel*>(control)) font = label->GetFont();
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->GetFace(), nullptr);
    const SGuiGlyph glyph = font->GetFace()->GetGlyph(0xE00E);
    EXPECT_NE(glyph.pTexture, nullptr);
    EXPECT_EQ(glyph.nAdvance, 16);
  }
}

}  // namespace
