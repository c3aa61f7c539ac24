// What the menus' tests share: the GUI on the recording device with the
// small layouts of menus/tests/fixtures (each holds only the controls its
// test needs) and of the sample data's sources.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiWindow.h"
#include "gui/controls/tests/GuiControlsFixture.h"

namespace menus_test {

// The bytes of a file below the source folder ("" when it is missing).
inline std::vector<BYTE> SourceBytes(const std::string& relative) {
  std::ifstream in(std::string(VORNA_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string SourceText(const std::string& relative) {
  const std::vector<BYTE> bytes = SourceBytes(relative);
  return std::string(bytes.begin(), bytes.end());
}

class MenuFixture : public gui_controls_test::GuiControlsFixture {
 protected:
  // A window on the active desktop loaded from a fixture layout.
  CGuiWindow* FixtureWindow(const char* fixture) {
    auto* window = new CGuiWindow("Fixture", -1, SRect{0, 0, 100, 100});
    const std::string text = SourceText(std::string("menus/tests/fixtures/") + fixture);
    EXPECT_FALSE(text.empty()) << fixture;
    EXPECT_TRUE(window->LoadXmlText(text.c_str())) << fixture;
    GuiGetActiveDesktop()->AddChild(window);
    return window;
  }
  // A fixture layout as the GUI's file of that name.
  void PutFixture(const char* guiName, const char* fixture) {
    m_Files.Put(guiName, SourceBytes(std::string("menus/tests/fixtures/") + fixture));
  }
};

}  // namespace menus_test
