// What the window tests of the in-game dialogs share with the driver:
// files of the built sample data put into the GUI's test files, a colour
// distance for pixel probes, and a fixture that shows the GUI on the
// OpenGL backend at 640 x 480 with a CSdlDialogDriver (skipped, with the
// reason, without the backend or a display).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "game/tests/DialogDriver.h"
#include "gui/tests/GuiGlFixture.h"
#include "gui/tests/GuiSystemFixture.h"

namespace dialog_driver_test {

// The named files of the built sample data set ("Gui\\GameMessageBox.xml",
// ...) into the test files; the font is left alone, so that a running GUI
// keeps reading the bytes it has. False when one is missing.
inline bool PutSampleFiles(gui_test::CTestFiles& files, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    std::string path = std::string(VORNA_BUILD_DIR) + "/data-stage/" + name;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::ifstream in(path, std::ios::binary);
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return false;
    files.Put(name, bytes);
  }
  return true;
}

// The largest difference of two colours' channels (0xRRGGBB).
inline int ColourDistance(DWORD a, DWORD b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    most = std::max(most, std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
  }
  return most;
}

// The GUI on the OpenGL backend at 640 x 480 and its driver. A test class
// names its sample files in SampleFiles and puts further files in
// PrepareMoreFiles.
class SdlDialogFixture : public gui_test::GuiGlFixture {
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
    ASSERT_TRUE(gui_test::PutFontAndSampleFiles(m_Files, SampleFiles())) << "the sample data set is not built";
    PrepareMoreFiles();
  }
  void ReleaseHeld() override { m_pDriver.reset(); }

  virtual std::initializer_list<const char*> SampleFiles() const { return {}; }
  virtual void PrepareMoreFiles() {}

  // The pixel of the last frame (0xRRGGBB).
  DWORD Pixel(INT x, INT y) const { return m_ReadBack.At(static_cast<UINT>(x), static_cast<UINT>(y)); }

  std::unique_ptr<CSdlDialogDriver> m_pDriver;
};

}  // namespace dialog_driver_test
