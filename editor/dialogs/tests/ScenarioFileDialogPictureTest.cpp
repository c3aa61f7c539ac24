// The scenario file dialog on a display: wx's open dialog with the extra
// panel of the preview, the map list and the summary, the sample scenario
// selected. The panel as it is on the screen is compared with its
// reference picture (made once and looked at; remade only with
// VORNA_EDITOR_GOLDEN_REMAKE=1).
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "editor/dialogs/tests/DialogPictures.h"
#include "editor/dialogs/ScenarioFileDialog.h"
#include "editor/tools/tests/ToolSession.h"
#include "engine/tests/GoldenPicture.h"
#include "platform/wx/WxCommonDialogs.h"
#include "platform/wx/WxDesktop.h"
#include "platform/wx/WxScreen.h"
#include "platform/wx/WxTestInput.h"

namespace fs = std::filesystem;

namespace {

// Counts the selections the dialog heard of, and keeps their paths.
class CCountingDialog : public CScenarioFileDialog {
 public:
  int selections = 0;
  std::vector<std::string> heard;

 protected:
  void FileChanged(const char* path) override {
    CScenarioFileDialog::FileChanged(path);
    ++selections;
    heard.push_back(path != nullptr ? path : "");
  }
};

// Once wx's dialog is on the screen, selects the file; once the dialog
// has heard of it and the panel has been drawn for a while, reads the
// panel's pixels off the screen and cancels.
class CSelectAndShoot : public wxTimer {
 public:
  CSelectAndShoot(CCountingDialog& dialog, std::string path) : m_Dialog(dialog), m_Path(std::move(path)) { Start(30); }
  void Notify() override {
    auto* shown = dynamic_cast<wxFileDialog*>(XxxWxRunningCommonDialog());
    if (++m_nLooks > 400) {
      Stop();
      if (shown != nullptr) shown->EndModal(wxID_CANCEL);
      return;
    }
    if (shown == nullptr || !shown->IsShownOnScreen()) return;
    if (m_nSelectedAt == 0) {
      shown->SetPath(wxString::FromUTF8(m_Path));
      m_nSelectedAt = m_nLooks;
      return;
    }
    if (m_Dialog.selections == 0 || m_nLooks < m_nSelectedAt + 20) return;
    Stop();
    // (wx's extra control shows the hook's child panel.)
    wxWindow* panel = shown->GetExtraControl();
    if (panel != nullptr && panel->IsShownOnScreen()) {
      const wxRect place = panel->GetScreenRect();
      std::vector<DWORD> pixels;
      if (XxxWxReadScreen(place.x, place.y, place.width, place.height, &pixels)) {
        picture.width = place.width;
        picture.height = place.height;
        picture.bgra.reserve(pixels.size() * 4);
        for (DWORD pixel : pixels) {
          picture.bgra.push_back(static_cast<unsigned char>(pixel));
          picture.bgra.push_back(static_cast<unsigned char>(pixel >> 8));
          picture.bgra.push_back(static_cast<unsigned char>(pixel >> 16));
          picture.bgra.push_back(255);
        }
      }
    }
    shown->EndModal(wxID_CANCEL);
  }
  SGoldenPicture picture;

 private:
  CCountingDialog& m_Dialog;
  std::string m_Path;
  int m_nLooks = 0;
  int m_nSelectedAt = 0;
};

class ScenarioFileDialogPictureTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display (scripts/test.sh starts Xvfb)";
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(XxxStartDesktop(0, nullptr));
    started_ = true;
    folder_ = fs::temp_directory_path() / ("vorna-scnpicture-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    if (started_) XxxStopDesktop();
    if (!folder_.empty()) fs::remove_all(folder_);
    ToolSessionTest::TearDown();
  }
  bool started_ = false;
  fs::path folder_;
};

TEST_F(ScenarioFileDialogPictureTest, ThePanelWithTheSamplesPreviewLooksAsItsReferencePicture) {
  const fs::path sample = fs::path(VORNA_BUILD_DIR) / "data-stage" / "Scenarios" / "CinderFord.scn";
  ASSERT_TRUE(fs::exists(sample)) << sample;
  const fs::path path = folder_ / "CinderFord.scn";
  fs::copy_file(sample, path);
  CCountingDialog dialog;
  ASSERT_TRUE(dialog.Prepare());  // (false: the picture could not be made)
  CSelectAndShoot act(dialog, path.string());
  EXPECT_FALSE(dialog.RunScenarioFileDialog(true, nullptr));
  ASSERT_GT(dialog.selections, 0);
  const std::string last = dialog.heard.back();
  EXPECT_EQ(last.substr(last.size() - std::strlen("\\CinderFord.scn")), "\\CinderFord.scn") << last;
  EXPECT_FALSE(dialog.GetInfo().failed);
  const SGoldenPicture& picture = act.picture;
  ASSERT_GT(picture.width, 192);
  ASSERT_GT(picture.height, 192);
  dialogtest::ExpectReferencePicture(picture, "ScenarioFilePanel");
}

}  // namespace
