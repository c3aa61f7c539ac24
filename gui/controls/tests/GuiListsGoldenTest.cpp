// The list controls' test desktop of 400 x 300 drawn by the OpenGL backend
// against its reference picture (compared as the GUI's first reference
// picture is). VORNA_GUI_GOLDEN_REMAKE=1 writes the reference instead.
// Skipped without the backend or a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "VornaTestPaths.h"
#include "engine/tests/GoldenPicture.h"
#include "gui/controls/tests/GuiListsScene.h"
#include "gui/tests/GuiGlFixture.h"

namespace {

class GuiListsGoldenTest : public gui_test::GuiGlFixture {
 protected:
  void PrepareFiles() override {
    ASSERT_TRUE(gui_lists_scene::PutSceneFiles(m_Files)) << "the sample data set is built with gui_tests";
  }
  void ReleaseHeld() override { m_Scene.Release(); }

  gui_lists_scene::SScene m_Scene;
};

TEST_F(GuiListsGoldenTest, TheListsDesktopMatchesTheReferencePicture) {
  ASSERT_EQ(GuiSetResolution(gui_lists_scene::kWidth, gui_lists_scene::kHeight, false), GUI_OK);
  ASSERT_TRUE(gui_lists_scene::BuildScene(&m_Scene));
  GuiRenderFrame();
  ASSERT_EQ(m_ReadBack.width, static_cast<UINT>(gui_lists_scene::kWidth));
  ASSERT_EQ(m_ReadBack.height, static_cast<UINT>(gui_lists_scene::kHeight));
  const SGoldenPicture shown = m_ReadBack.Frame();
  bool written = false;
  const std::string failure = gui_test::GuiCheckReference(shown, "gui/controls/tests/fixtures/ListsDesktop400.tga", "ListsDesktop400", &written);
  if (written) GTEST_SKIP() << "the reference picture was written";
  EXPECT_TRUE(failure.empty()) << failure;
}

}  // namespace
