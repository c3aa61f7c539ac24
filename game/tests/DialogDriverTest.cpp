// The dialog driver on both backends with the game's message box and icon
// button: clicks and keys reach them as a player's would, and on the
// OpenGL backend the drawn box and a pressed icon are where they belong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "game/dialogs/GameMessageBox.h"
#include "game/dialogs/tests/GameDialogTestSupport.h"
#include "game/panels/IconButton.h"
#include "game/tests/DialogDriver.h"
#include "gui/GuiDesktop.h"
#include "gui/tests/GuiGlFixture.h"
#include "gui/tests/GuiSystemFixture.h"

namespace {

// The sample data's box layout and overlay pictures.
const std::initializer_list<const char*> kSampleFiles = {
    GAMEMESSAGEBOX_LAYOUT, ICONBUTTON_BORDER,  ICONBUTTON_AUTOCAST_OFF, ICONBUTTON_AUTOCAST_ON,
    ICONBUTTON_CLICK,      ICONBUTTON_HOVER,   ICONBUTTON_NUMBER};

// The sample files into the test files (the font stays as it is: the GUI
// already reads it); false when the sample data set is not built.
bool PutSampleFiles(gui_test::CTestFiles& files) {
  for (const char* name : kSampleFiles) {
    std::string path = std::string(VORNA_BUILD_DIR) + "/data-stage/" + name;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::ifstream in(path, std::ios::binary);
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return false;
    files.Put(name, bytes);
  }
  return true;
}

// The largest difference of two colours' channels.
int Distance(DWORD a, DWORD b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    most = std::max(most, std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
  }
  return most;
}

// The answers a box gave, in order.
struct CAnswers {
  std::vector<INT> seen;
  INT On(CGameMessageBox*, INT index) {
    seen.push_back(index);
    return 0;
  }
};

// The script both forms run: a box with two captions over running frames;
// Escape gives nothing, a click on the right-hand button 1, once.
void RunTwoCaptionScript(CDialogDriver& driver) {
  CGameMessageBox box("QuitConfirmBox");
  CAnswers answers;
  CGameMessageBoxEventSink sink(&answers, &CAnswers::On);
  box.m_ResultEvent.Add(&sink);
  box.SetMessage("Are you sure you want to quit?", "Yes", "No", "");
  box.SetVisible(true);
  driver.RunFrames(2);
  driver.PressKey(EDialogKey::Escape);
  driver.RunFrames(3);
  EXPECT_TRUE(answers.seen.empty());
  EXPECT_TRUE(box.IsVisible());
  EXPECT_EQ(CDialogDriver::Find("Button1"), nullptr);  // the middle one is hidden
  ASSERT_TRUE(driver.Click("Button2"));
  EXPECT_TRUE(driver.RunUntil([&] { return !answers.seen.empty(); }, 20));
  driver.RunFrames(5);
  EXPECT_EQ(answers.seen, (std::vector<INT>{1}));
  EXPECT_FALSE(driver.Click("NoSuchControl"));
}

class HeadlessDialogDriverTest : public gamedialog_test::GameDialogFixture {
 protected:
  void SetUp() override {
    GameDialogFixture::SetUp();
    ASSERT_TRUE(PutSampleFiles(m_Files)) << "the sample data set is not built";
  }
};

TEST_F(HeadlessDialogDriverTest, ClickOnTheRightButtonAnswersOneAndEscapeNothing) {
  CHeadlessDialogDriver driver;
  RunTwoCaptionScript(driver);
}

TEST_F(HeadlessDialogDriverTest, FindSeesOnlyVisibleObjects) {
  CGameMessageBox box("FindBox");
  box.SetMessage("Text", "One", "", "");
  EXPECT_EQ(CDialogDriver::Find("Button1"), nullptr);  // the box is hidden
  box.SetVisible(true);
  EXPECT_EQ(CDialogDriver::Find("Button1"), &box.GetButton(1));
  EXPECT_EQ(CDialogDriver::Find("Button0"), nullptr);
  const SRect rect = box.GetButton(1).GetObjectRect();
  const SPoint centre = CDialogDriver::CentreOf(box.GetButton(1));
  const SPoint corner = box.GetButton(1).LocalToAncestor(SPoint{0, 0}, nullptr);
  EXPECT_EQ(centre, (SPoint{corner.x + rect.Width() / 2, corner.y + rect.Height() / 2}));
}

// The GUI on the OpenGL backend at 640 x 480 with the sample files.
class SdlDialogDriverTest : public gui_test::GuiGlFixture {
 protected:
  void SetUp() override {
    const std::string missing = SdlDialogDriverMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    GuiGlFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(GuiSetResolution(640, 480, false), GUI_OK);
    m_pDriver = std::make_unique<CSdlDialogDriver>();
    ASSERT_TRUE(m_pDriver->IsReady()) << "the GUI's window is not shown in an SDL window";
  }
  void PrepareFiles() override {
    ASSERT_TRUE(gui_test::PutFontAndSampleFiles(m_Files, kSampleFiles)) << "the sample data set is not built";
    // A blue square for the icon (the test's button faces have little blue).
    m_Files.Put("Gui\\Ikons\\blue.tga", gui_test::MakeTga(16, 16, [](int, int) { return 0xFF0000FFu; }));
  }
  void ReleaseHeld() override { m_pDriver.reset(); }

  // The pixel of the last frame (RGB).
  DWORD Pixel(INT x, INT y) const { return m_ReadBack.At(static_cast<UINT>(x), static_cast<UINT>(y)); }

  std::unique_ptr<CSdlDialogDriver> m_pDriver;
};

TEST_F(SdlDialogDriverTest, ClickOnTheRightButtonAnswersOneAndEscapeNothing) { RunTwoCaptionScript(*m_pDriver); }

TEST_F(SdlDialogDriverTest, ThreeCaptionBoxDrawsItsButtonsInARow) {
  CGameMessageBox box("AskBox");
  box.SetMessage("Which one?", "First", "Second", "Third");
  box.SetVisible(true);
  m_pDriver->RunFrames(2);
  ASSERT_EQ(m_ReadBack.width, 640u);
  // The box's own colour just inside its top-left corner (its picture
  // shades a little: colours within 16 per channel count as the same).
  const SPoint corner = box.LocalToAncestor(SPoint{0, 0}, nullptr);
  const DWORD background = Pixel(corner.x + 8, corner.y + 8);
  EXPECT_GT(Distance(background, Pixel(corner.x - 8, corner.y - 8)), 0) << "the box is not drawn";
  for (INT i = 0; i < CGameMessageBox::kButtonCount; ++i) {
    SCOPED_TRACE(i);
    const CGuiButton& button = box.GetButton(i);
    const SPoint centre = CDialogDriver::CentreOf(button);
    const SPoint left = button.LocalToAncestor(SPoint{0, 0}, nullptr);
    const INT width = button.GetObjectRect().Width();
    // The button's face near both its edges, and the box just left of it
    // (the gap, or the margin for the first).
    EXPECT_GT(Distance(Pixel(left.x + 4, centre.y), background), 40);
    EXPECT_GT(Distance(Pixel(left.x + width - 5, centre.y), background), 40);
    EXPECT_LE(Distance(Pixel(left.x - 3, centre.y), background), 16);
  }
  // The line over the buttons, in the sample layout's gold.
  const CGuiObject* line = box.FindChild("BottomLine", true);
  ASSERT_NE(line, nullptr);
  const SPoint lineStart = line->LocalToAncestor(SPoint{0, 0}, nullptr);
  EXPECT_GT(Distance(Pixel(lineStart.x + 20, lineStart.y), background), 40);
  // The row: three buttons of one width, equal gaps.
  EXPECT_EQ(box.GetButton(0).GetObjectRect().Width(), box.GetButton(2).GetObjectRect().Width());
  EXPECT_EQ(box.GetButton(1).GetObjectRect().left - box.GetButton(0).GetObjectRect().right,
            box.GetButton(2).GetObjectRect().left - box.GetButton(1).GetObjectRect().right);
  // Centred on the screen.
  EXPECT_EQ(corner.x, (640 - box.GetObjectRect().Width()) / 2);
}

TEST_F(SdlDialogDriverTest, APressedIconIsDrawnOnePixelLower) {
  CW3Texture* blue = nullptr;
  ASSERT_GE(static_cast<INT>(GuiLoadTexture(&blue, "Gui\\Ikons\\blue.tga", 0, 6)), 0);
  auto* button = new CIconButton("Icon", SRect{100, 100, 180, 180});
  button->SetPropertyByName("Icon", blue);
  GuiGetActiveDesktop()->AddChild(button);
  const SPoint centre = CDialogDriver::CentreOf(*button);
  // The top row of blue in the icon's column.
  auto topOfBlue = [&]() {
    for (INT y = 100; y < 180; ++y) {
      const DWORD p = Pixel(centre.x, y);
      const DWORD r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      if (b > 0x90 && b > r + 0x60 && b > g + 0x60) return y;
    }
    return -1;
  };
  m_pDriver->MoveMouse(centre.x, centre.y);
  m_pDriver->RunFrames(2);
  const INT rest = topOfBlue();
  m_pDriver->PressMouse(centre.x, centre.y);
  m_pDriver->RunFrames(2);
  const INT pressed = topOfBlue();
  m_pDriver->ReleaseMouse(centre.x, centre.y);
  m_pDriver->RunFrames(1);
  EXPECT_EQ(rest, 140 - 8);
  EXPECT_EQ(pressed, rest + 1);
  blue->Release();
}

}  // namespace
