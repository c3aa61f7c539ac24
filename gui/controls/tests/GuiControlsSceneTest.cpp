// The controls' test desktop on the recording backend: the viewports, the
// plain quads, the clears, the text batches and the model's draws of one
// frame, in order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/device/W3DebugFont.h"
#include "engine/device/W3Device.h"
#include "gui/controls/tests/GuiControlsScene.h"
#include "gui/controls/tests/GuiRecordedCalls.h"

namespace {

class GuiControlsSceneTest : public gui_test::GuiSystemFixture {
 protected:
  void SetUp() override {
    GuiSystemFixture::SetUp();
    ASSERT_TRUE(gui_controls_scene::PutSceneFiles(m_Files)) << "the sample data set is built with gui_tests";
    Init();
    ASSERT_EQ(GuiSetResolution(gui_controls_scene::kWidth, gui_controls_scene::kHeight, false), GUI_OK);
  }
  void TearDown() override {
    m_Scene.Release();
    GuiSystemFixture::TearDown();
  }

  static std::vector<std::string> Calls() { return gui_controls_test::RecordedCalls(); }

  gui_controls_scene::SScene m_Scene;
};

TEST_F(GuiControlsSceneTest, TheControlsDesktopMakesTheseCalls) {
  ASSERT_TRUE(gui_controls_scene::BuildScene(&m_Scene));
  XxxD3DNullClearCalls();
  GuiRenderFrame();
  const std::vector<std::string> got = Calls();
  const std::vector<std::string> expected = {
#include "gui/controls/tests/GuiControlsScene.expected"
  };
  std::string all;
  for (const std::string& line : got) all += "\"" + line + "\",\n";
  EXPECT_EQ(got, expected) << all;
}

}  // namespace
