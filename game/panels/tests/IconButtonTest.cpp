// The HUD's icon button: what each state draws, in order and where.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/panels/IconButton.h"
#include "game/panels/tests/PanelTestSupport.h"
#include "gui/GuiInteraction.h"

namespace {

using panel_test::PanelFixture;

// The button covers (100, 50) to (150, 100) of the screen: the border
// picture (40 x 40, drawn 39 x 39) centres at (105, 55), the icon
// (32 x 32) at (109, 59).
constexpr SRect kButtonRect{100, 50, 150, 100};
// The form is name, left, top, right, bottom. A 40 texel picture in the 50 pixel button starts at
// 100 + (50 - 40) / 2 = 105 and, drawn 39 wide, ends at 144.
const std::string kBorder = "border 105,55,144,94";
const std::string kIcon = "icon 109,59,141,91";
// A pressed button moves its icon one pixel right and down; the overlays stay where they are.
const std::string kIconPressed = "icon 110,60,142,92";
// The background fills the client area (inside the one-pixel frame space).
const std::string kBackground = "background 101,51,149,99";

// The pictures must be in place before MakeButton runs, because a new button already holds its
// overlay textures when MakeButton names them.
class IconButtonTest : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    PutPicture(ICONBUTTON_BORDER, 40, 40);
    PutPicture(ICONBUTTON_AUTOCAST_OFF, 40, 40);
    PutPicture(ICONBUTTON_AUTOCAST_ON, 40, 40, 3);
    PutPicture(ICONBUTTON_CLICK, 40, 40);
    PutPicture(ICONBUTTON_HOVER, 40, 40);
    PutPicture(ICONBUTTON_NUMBER, 50, 50);
    // Two further frames: a disabled button draws frame 1, logged as "icon#1".
    PutPicture("Gui\\Ikons\\test_000.tga", 32, 32, 2);
    PutPicture("Gui\\Ikons\\back.tga", 8, 8);
  }

  // The caller owns the button; the desktop is given only a raw pointer to it.
  std::unique_ptr<CIconButton> MakeButton(bool withIcon = true) {
    auto button = std::make_unique<CIconButton>("Icon", kButtonRect);
    Name(button->GetBorderTexture(), "border");
    Name(button->GetAutocastOffTexture(), "autocastOff");
    Name(button->GetAutocastOnTexture(), "autocastOn");
    Name(button->GetClickTexture(), "click");
    Name(button->GetHoverTexture(), "hover");
    Name(button->GetNumberTexture(), "number");
    // Without this the frame would add quads of its own to the logs.
    button->SetPropertyFromTextByName("Frame", "NoFrame");
    button->SetBackground(Picture("Gui\\Ikons\\back.tga", "background"));
    if (withIcon) button->SetPropertyByName("Icon", Picture("Gui\\Ikons\\test_000.tga", "icon"));
    GuiGetActiveDesktop()->AddChild(button.get());
    return button;
  }
};

TEST_F(IconButtonTest, EachStateDrawsItsOverlays) {
  struct Case {
    const char* what;
    bool underMouse;
    bool clicked;
    bool disabled;
    bool autocast;
    bool autocastOn;
    std::vector<std::string> log;
  };
  // The rows fix the order from back to front: background, icon, hover, click, border, autocast
  // marker. The disabled row also sets mouse and click, to show that both overlays are suppressed
  // while the marker stays.
  const Case cases[] = {
      {"at rest", false, false, false, false, false, {kBackground, kIcon, kBorder}},
      {"under the mouse", true, false, false, false, false, {kBackground, kIcon, "hover 105,55,144,94", kBorder}},
      {"pressed", false, true, false, false, false, {kBackground, kIconPressed, "click 105,55,144,94", kBorder}},
      {"pressed under the mouse",
       true,
       true,
       false,
       false,
       false,
       {kBackground, kIconPressed, "hover 105,55,144,94", "click 105,55,144,94", kBorder}},
      {"autocast off", false, false, false, true, false, {kBackground, kIcon, kBorder, "autocastOff 105,55,144,94"}},
      {"autocast on", false, false, false, true, true, {kBackground, kIcon, kBorder, "autocastOn 105,55,144,94"}},
      {"disabled", true, true, true, true, false,
       {kBackground, "icon#1 109,59,141,91", kBorder, "autocastOff 105,55,144,94"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 50 ms lies in the first step of the autocast marker, so its first picture is drawn and the
    // log has no frame number.
    SetNow(50);
    auto button = MakeButton();
    button->SetAutocast(c.autocast);
    button->SetAutocastOn(c.autocastOn);
    button->SetDisabled(c.disabled);
    // The click comes after SetDisabled, so in the disabled row it meets a button that is already
    // disabled.
    if (c.clicked) button->OnClick(SGuiMouseEvent{});
    GuiSetObjectUnderMouse(c.underMouse ? static_cast<CGuiObject*>(button.get()) : GuiGetActiveDesktop());
    DrawAlone(*button);
    EXPECT_EQ(DrawLog(), c.log);
    // The click flash lasts one drawing.
    DrawAlone(*button);
    const std::vector<std::string> again = DrawLog();
    // Only the click overlay is looked for, so the check holds for the rows without a click too.
    EXPECT_EQ(std::count(again.begin(), again.end(), "click 105,55,144,94"), 0);
    // The button is destroyed at the end of this pass, so the global pointer must leave it first.
    GuiSetObjectUnderMouse(GuiGetActiveDesktop());
  }
}

TEST_F(IconButtonTest, AutocastMarkerStepsEveryHundredMilliseconds) {
  // Three further frames: four pictures in turn.
  struct Case {
    DWORD now;
    const char* frame;
  };
  // The picture is now / 100 modulo 4: 250 gives 2, 399 gives 3, 400 wraps to 0, and 1234 gives 12
  // modulo 4 = 0.
  const Case cases[] = {{0, "autocastOn"},     {99, "autocastOn"},    {100, "autocastOn#1"}, {250, "autocastOn#2"},
                        {399, "autocastOn#3"}, {400, "autocastOn"},   {1234, "autocastOn#0"}};
  auto button = MakeButton();
  button->SetAutocast(true);
  button->SetAutocastOn(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    SetNow(c.now);
    DrawAlone(*button);
    // The log writes the first picture without a number, so the "#0" row is compared as the plain
    // name.
    const std::string expected = std::string(c.frame) == "autocastOn#0" ? "autocastOn" : c.frame;
    // The marker is drawn last, over the border, hence back().
    EXPECT_EQ(DrawLog().back(), expected + " 105,55,144,94");
  }
}

// Without a picture the caption is drawn as text (the command card's
// buttons of types without icons still read); a shown number replaces it.
TEST_F(IconButtonTest, WithoutIconTheCaptionOrTheNumberIsText) {
  struct Case {
    const char* what;
    const char* caption;
    bool number;
    bool disabled;
    std::vector<std::string> log;
    int textBatches;
    const char* text;
  };
  // Without an icon the border is missing from the log too. The caption draws no quad that DrawLog
  // lists, so it is counted through TextBatches.
  const Case cases[] = {
      {"a caption", "Stop", false, false, {kBackground}, 1, "Stop"},
      {"a disabled caption", "Stop", false, true, {kBackground}, 1, "Stop"},
      {"no caption", "", false, false, {kBackground}, 0, ""},
      {"a number", "Stop", true, false, {kBackground, "number 100,50,150,100"}, 1, "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto button = MakeButton(false);
    button->SetPropertyByName("Text", c.caption);
    button->SetDisabled(c.disabled);
    // The number is set in every row but shows only where SetShowNumber is true; there "7"
    // replaces "Stop" as the button's text.
    button->SetNumber(7);
    button->SetShowNumber(c.number);
    DrawAlone(*button);
    EXPECT_EQ(DrawLog(), c.log);
    EXPECT_EQ(TextBatches(), c.textBatches);
    EXPECT_STREQ(button->GetText().GetText(), c.text);
  }
}

TEST_F(IconButtonTest, NumberDrawsOverTheIcon) {
  auto button = MakeButton();
  // A negative number keeps its sign and is not taken for "no number".
  button->SetNumber(-12);
  button->SetShowNumber(true);
  DrawAlone(*button);
  EXPECT_EQ(DrawLog(), (std::vector<std::string>{kBackground, kIcon, kBorder, "number 100,50,150,100"}));
  EXPECT_EQ(TextBatches(), 1);
  EXPECT_STREQ(button->GetText().GetText(), "-12");
}

TEST_F(IconButtonTest, AMissingOverlayIsSkipped) {
  // Empty files replace the pictures from SetUp. This has to happen before MakeButton, which looks
  // the textures up.
  m_Files.Put(ICONBUTTON_BORDER, {});
  m_Files.Put(ICONBUTTON_CLICK, {});
  auto button = MakeButton();
  EXPECT_EQ(button->GetBorderTexture(), nullptr);
  EXPECT_EQ(button->GetClickTexture(), nullptr);
  button->OnClick(SGuiMouseEvent{});
  GuiSetObjectUnderMouse(button.get());
  // The icon is still shifted as pressed although the click overlay has no picture, so the shift
  // does not depend on the overlay.
  DrawAlone(*button);
  // The other overlays then cover the whole button.
  EXPECT_EQ(DrawLog(), (std::vector<std::string>{kBackground, kIconPressed, "hover 100,50,150,100"}));
  GuiSetObjectUnderMouse(GuiGetActiveDesktop());
}

TEST_F(IconButtonTest, NotCentredStartsAtTheClientCorner) {
  auto button = MakeButton();
  button->SetCentered(false);
  // The additional offset moves the icon only; the border stays at the client corner.
  button->SetPropertyFromTextByName("AdditionalOffset", "3 4");
  const SRect client = button->GetClientRect();
  DrawAlone(*button);
  // With the client area starting at (1, 1), x is 101 and y is 51: the icon covers 104,55 to
  // 136,87 and the border 101,51 to 140,90.
  const INT x = 100 + client.left, y = 50 + client.top;
  EXPECT_EQ(DrawLog(), (std::vector<std::string>{kBackground, panel_test::QuadText("icon", {x + 3, y + 4, x + 35, y + 36}),
                                                 panel_test::QuadText("border", {x, y, x + 39, y + 39})}));
}

}  // namespace
