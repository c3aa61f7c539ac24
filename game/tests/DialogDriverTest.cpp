// The dialog driver on both backends with the game's message box, the
// scenario's message window and the icon button: clicks and keys reach
// them as a player's would, and on the OpenGL backend the drawn box and a
// pressed icon are where they belong.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "game/dialogs/GameMessageBox.h"
#include "game/dialogs/ScenarioMessageWindow.h"
#include "game/dialogs/tests/GameDialogTestSupport.h"
#include "game/panels/IconButton.h"
#include "game/panels/IconStripLabel.h"
#include "game/tests/DialogDriver.h"
#include "game/tests/DialogDriverFixture.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiRetiredObjects.h"
#include "triggers/TriggerTextActions.h"

namespace {

using dialog_driver_test::ColourDistance;

// The sample data's box layout and overlay pictures.
const std::initializer_list<const char*> kSampleFiles = {
    GAMEMESSAGEBOX_LAYOUT, ICONBUTTON_BORDER,  ICONBUTTON_AUTOCAST_OFF, ICONBUTTON_AUTOCAST_ON,
    ICONBUTTON_CLICK,      ICONBUTTON_HOVER,   ICONBUTTON_NUMBER};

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

// The answers the scenario's message window stored: (variable slot, value).
std::vector<std::pair<LONG, float>>& ScenarioAnswers() {
  static std::vector<std::pair<LONG, float>> answers;
  return answers;
}
void RecordScenarioAnswer(LONG slot, float value) { ScenarioAnswers().emplace_back(slot, value); }

// The script both forms run: the triggers' message box with three
// captions; a click on the middle button, as a player's click reaches it,
// stores that button's value (its index, 1) into the variable (no such
// variable here: slot 255) and closes the window.
void RunScenarioAnswerScript(CDialogDriver& driver) {
  ScenarioAnswers().clear();
  SetScenarioAnswerStore(&RecordScenarioAnswer);
  InstallScenarioMessageOpener(true);
  const char* captions[3] = {"Hold", "Press on", "Retreat"};
  g_pfnTriggerMessageBox("Choice", "Hold the field or press on?", captions, 3);
  CScenarioMessageWindow* box = GetOpenScenarioMessage();
  ASSERT_NE(box, nullptr);
  driver.RunFrames(2);
  EXPECT_TRUE(ScenarioAnswers().empty());
  const SPoint centre = CDialogDriver::CentreOf(box->GetButton(1));
  driver.ClickAt(centre.x, centre.y);
  EXPECT_TRUE(driver.RunUntil([] { return !ScenarioAnswers().empty(); }, 20));
  driver.RunFrames(2);
  EXPECT_EQ(ScenarioAnswers(), (std::vector<std::pair<LONG, float>>{{255, 1.0f}}));
  EXPECT_EQ(GetOpenScenarioMessage(), nullptr);
  GuiDeleteRetiredObjects();
  InstallScenarioMessageOpener(false);
  SetScenarioAnswerStore(nullptr);
}

class HeadlessDialogDriverTest : public gamedialog_test::GameDialogFixture {
 protected:
  void SetUp() override {
    GameDialogFixture::SetUp();
    ASSERT_TRUE(dialog_driver_test::PutSampleFiles(m_Files, kSampleFiles)) << "the sample data set is not built";
  }
};

TEST_F(HeadlessDialogDriverTest, ClickOnTheRightButtonAnswersOneAndEscapeNothing) {
  CHeadlessDialogDriver driver;
  RunTwoCaptionScript(driver);
}

TEST_F(HeadlessDialogDriverTest, AClickOnTheScenarioBoxsSecondButtonStoresItsValue) {
  CHeadlessDialogDriver driver;
  RunScenarioAnswerScript(driver);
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

// The GUI on the OpenGL backend with the sample files and a blue icon
// (the test's button faces have little blue).
class SdlDialogDriverTest : public dialog_driver_test::SdlDialogFixture {
 protected:
  std::initializer_list<const char*> SampleFiles() const override { return kSampleFiles; }
  void PrepareMoreFiles() override {
    m_Files.Put("Gui\\Ikons\\blue.tga", gui_test::MakeTga(16, 16, [](int, int) { return 0xFF0000FFu; }));
  }
};

TEST_F(SdlDialogDriverTest, ClickOnTheRightButtonAnswersOneAndEscapeNothing) { RunTwoCaptionScript(*m_pDriver); }

TEST_F(SdlDialogDriverTest, AClickOnTheScenarioBoxsSecondButtonStoresItsValue) {
  RunScenarioAnswerScript(*m_pDriver);
}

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
  EXPECT_GT(ColourDistance(background, Pixel(corner.x - 8, corner.y - 8)), 0) << "the box is not drawn";
  for (INT i = 0; i < CGameMessageBox::kButtonCount; ++i) {
    SCOPED_TRACE(i);
    const CGuiButton& button = box.GetButton(i);
    const SPoint centre = CDialogDriver::CentreOf(button);
    const SPoint left = button.LocalToAncestor(SPoint{0, 0}, nullptr);
    const INT width = button.GetObjectRect().Width();
    // The button's face near both its edges, and the box just left of it
    // (the gap, or the margin for the first).
    EXPECT_GT(ColourDistance(Pixel(left.x + 4, centre.y), background), 40);
    EXPECT_GT(ColourDistance(Pixel(left.x + width - 5, centre.y), background), 40);
    EXPECT_LE(ColourDistance(Pixel(left.x - 3, centre.y), background), 16);
  }
  // The line over the buttons, in the sample layout's gold.
  const CGuiObject* line = box.FindChild("BottomLine", true);
  ASSERT_NE(line, nullptr);
  const SPoint lineStart = line->LocalToAncestor(SPoint{0, 0}, nullptr);
  EXPECT_GT(ColourDistance(Pixel(lineStart.x + 20, lineStart.y), background), 40);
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

namespace {

TEST_F(SdlDialogDriverTest, AnIconStripIsCutAtItsRightEdge) {
  CW3Texture* blue = nullptr;
  ASSERT_GE(static_cast<INT>(GuiLoadTexture(&blue, "Gui\\Ikons\\blue.tga", 0, 6)), 0);
  // Cells 30 wide in a label 70 wide: the third picture (60 to 90) is cut
  // at 70.
  auto* strip = new CIconStripLabel("Strip", SRect{200, 200, 270, 230});
  strip->SetPropertyByName("Text", "");
  strip->SetClientRect(SRect{0, 0, 30, 30});
  for (int i = 0; i < 3; ++i) strip->AddItem(blue, "Blue");
  GuiGetActiveDesktop()->AddChild(strip);
  m_pDriver->RunFrames(2);
  const DWORD outside = Pixel(300, 215);
  for (INT x : {205, 235, 265, 269}) EXPECT_GT(ColourDistance(Pixel(x, 215), outside), 100) << x;
  for (INT x : {270, 275, 289}) EXPECT_EQ(Pixel(x, 215), outside) << x;
  blue->Release();
}

}  // namespace
