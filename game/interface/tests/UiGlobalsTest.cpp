// The desktop's width as the interface reads it: the display mode's width,
// which the GUI heights of the front end and the game start are looked up
// by.
#include <gtest/gtest.h>

#include "game/interface/UiGlobals.h"
#include "game/interface/UiTextUtils.h"
#include "gui/Gui.h"
#include "gui/controls/tests/GuiControlsFixture.h"

namespace {

class UiGlobalsTest : public gui_controls_test::GuiControlsFixture {};

TEST_F(UiGlobalsTest, TheDesktopWidthIsTheDisplayModesWidth) {
  const int modes[][2] = {{1280, 1024}, {1024, 768}, {800, 600}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode[0]);
    ASSERT_EQ(GuiSetResolution(mode[0], mode[1], false), GUI_OK);
    EXPECT_EQ(ui::GetDesktopWidth(), mode[0]);
    EXPECT_EQ(ui::GetHeightForWidth(ui::GetDesktopWidth()), mode[1]);
  }
}

TEST(UiGlobalsNoGuiTest, WithoutAGuiTheWidthIsZero) { EXPECT_EQ(ui::GetDesktopWidth(), 0); }

}  // namespace
