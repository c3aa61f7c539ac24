// The common dialogs on a display: the records' file and colour dialogs
// shown as wx's, with the request's title, filter, folder and name, and
// the user's answer taken back into the request.
#include "platform/wx/WxCommonDialogs.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/colordlg.h>
#include <wx/filedlg.h>

#include <cstdio>
#include <functional>
#include <string>

#include "platform/win32/Win32CommonDialogs.h"
#include "platform/wx/WxDesktop.h"
#include "platform/wx/tests/DesktopTestSupport.h"

namespace {

TEST(DesktopCommonDialogText, AFilterOfPairsBecomesWxsWildcard) {
  struct Case {
    const char* filter;  // (each with the two zeros of its end)
    std::string wildcard;
  };
  const Case cases[] = {
      {"Maps (*.scn)\0*.scn\0All files\0*.*\0", "Maps (*.scn)|*.scn|All files|*.*"},
      {"Pictures\0*.tga;*.png\0", "Pictures|*.tga;*.png"},
      {"Cartes \xE9t\xE9 (*.scn)\0*.scn\0", "Cartes \xC3\xA9t\xC3\xA9 (*.scn)|*.scn"},
      {"Alone\0", ""},  // a description without its pattern
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wildcard);
    EXPECT_EQ(XxxWxWildcard(c.filter), c.wildcard);
  }
  EXPECT_EQ(XxxWxWildcard(nullptr), "");
}

TEST(DesktopCommonDialogText, AHostPathTakesTheProgramsForm) {
  EXPECT_EQ(XxxWxProgramPath("/tmp/maps/a.scn"), "\\tmp\\maps\\a.scn");
  EXPECT_EQ(XxxWxProgramPath("/tmp/\xC3\xA9t\xC3\xA9.scn"), "\\tmp\\\xE9t\xE9.scn");
  EXPECT_EQ(XxxWxProgramPath("/tmp/\xE4\xB8\xAD.scn"), "\\tmp\\?.scn");  // outside Windows-1252
}

class DesktopCommonDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    XXX_SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(XxxStartDesktop(0, nullptr));
    char folder[] = "/tmp/desktop-dialogs-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_Folder = folder;
  }
  void TearDown() override {
    if (!m_Folder.empty()) rmdir(m_Folder.c_str());
    XxxStopDesktop();
  }

  // Once the dialog of the type runs, acts on it (looked for by a timer,
  // which runs inside the dialog's modal loop; at most 500 looks).
  template <typename TDialog>
  class CWhenShown : public wxTimer {
   public:
    explicit CWhenShown(std::function<void(TDialog*)> act) : m_Act(std::move(act)) { Start(20); }
    void Notify() override {
      auto* dialog = dynamic_cast<TDialog*>(XxxWxRunningCommonDialog());
      if (dialog != nullptr && dialog->IsModal()) {
        Stop();
        m_Act(dialog);
        return;
      }
      if (++m_nLooks >= 500) Stop();
    }

   private:
    std::function<void(TDialog*)> m_Act;
    int m_nLooks = 0;
  };

  std::string m_Folder;
};

TEST_F(DesktopCommonDialogTest, AnOpenDialogShowsTheRequestAndACancelAnswersFalse) {
  char file[260] = "";
  OPENFILENAMEA open{};
  open.lStructSize = sizeof open;
  open.lpstrFile = file;
  open.nMaxFile = sizeof file;
  open.lpstrFilter = "Maps (*.scn)\0*.scn\0All files\0*.*\0";
  open.nFilterIndex = 2;
  open.lpstrTitle = "Open map";
  const std::string folder = XxxWxProgramPath(m_Folder);
  open.lpstrInitialDir = folder.c_str();
  std::string title;
  std::string wildcard;
  std::string directory;
  int filter = -1;
  CWhenShown<wxFileDialog> when([&](wxFileDialog* dialog) {
    title = dialog->GetMessage().utf8_string();
    wildcard = dialog->GetWildcard().utf8_string();
    directory = dialog->GetDirectory().utf8_string();
    filter = dialog->GetFilterIndex();
    dialog->EndModal(wxID_CANCEL);
  });
  EXPECT_FALSE(GetOpenFileNameA(&open));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(title, "Open map");
  EXPECT_EQ(wildcard, "Maps (*.scn)|*.scn|All files|*.*");
  EXPECT_EQ(directory, m_Folder);
  EXPECT_EQ(filter, 1);
}

TEST_F(DesktopCommonDialogTest, ASaveDialogsAnswerIsThePathInTheProgramsForm) {
  char file[260] = "new.scn";
  OPENFILENAMEA save{};
  save.lStructSize = sizeof save;
  save.lpstrFile = file;
  save.nMaxFile = sizeof file;
  save.lpstrFilter = "Maps (*.scn)\0*.scn\0";
  const std::string folder = XxxWxProgramPath(m_Folder);
  save.lpstrInitialDir = folder.c_str();
  // The user presses Enter in the dialog (its default button, Save).
  CWhenShown<wxFileDialog> when([](wxFileDialog* dialog) {
    wxUIActionSimulator simulator;
    simulator.MouseMove(dialog->GetScreenRect().GetPosition() + wxPoint(40, 40));
    simulator.Char(WXK_RETURN);
  });
  ASSERT_TRUE(GetSaveFileNameA(&save));
  EXPECT_EQ(std::string(file), folder + "\\new.scn");
  EXPECT_EQ(std::string(file + save.nFileOffset), "new.scn");
}

TEST_F(DesktopCommonDialogTest, TheColourDialogStartsAtTheRequestsColourAndAnswersIt) {
  COLORREF custom[16] = {};
  CHOOSECOLORA choose{};
  choose.lStructSize = sizeof choose;
  choose.rgbResult = 0x001EC80Au;  // red 10, green 200, blue 30
  choose.lpCustColors = custom;
  choose.Flags = CC_RGBINIT | CC_FULLOPEN;
  {
    CWhenShown<wxColourDialog> when([](wxColourDialog* dialog) { dialog->EndModal(wxID_OK); });
    ASSERT_TRUE(ChooseColorA(&choose));
  }
  EXPECT_EQ(choose.rgbResult, 0x001EC80Au);
  CWhenShown<wxColourDialog> when([](wxColourDialog* dialog) { dialog->EndModal(wxID_CANCEL); });
  EXPECT_FALSE(ChooseColorA(&choose));
}

}  // namespace
