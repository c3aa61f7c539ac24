// The list controls' test desktop on the recording backend: the viewports,
// the plain quads, the clears and the text batches of one frame, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/controls/tests/GuiListsScene.h"
#include "gui/controls/tests/GuiRecordedCalls.h"

namespace {

class GuiListsSceneTest : public gui_test::GuiSystemFixture {
 protected:
  void SetUp() override {
    GuiSystemFixture::SetUp();
    ASSERT_TRUE(gui_lists_scene::PutSceneFiles(m_Files)) << "the sample data set is built with gui_tests";
    Init();
    ASSERT_EQ(GuiSetResolution(gui_lists_scene::kWidth, gui_lists_scene::kHeight, false), GUI_OK);
  }
  void TearDown() override {
    m_Scene.Release();
    GuiSystemFixture::TearDown();
  }

  gui_lists_scene::SScene m_Scene;
};

TEST_F(GuiListsSceneTest, TheListsDesktopMakesTheseCalls) {
  ASSERT_TRUE(gui_lists_scene::BuildScene(&m_Scene));
  XxxD3DNullClearCalls();
  GuiRenderFrame();
  const std::vector<std::string> got = gui_controls_test::RecordedCalls();
  const std::vector<std::string> expected = {
#include "gui/controls/tests/GuiListsScene.expected"
  };
  std::string all;
  for (const std::string& line : got) all += "\"" + line + "\",\n";
  EXPECT_EQ(got, expected) << all;
}

}  // namespace
