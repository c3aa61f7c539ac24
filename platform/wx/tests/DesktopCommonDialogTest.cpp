// The common dialogs on a display: the records' file and colour dialogs
// shown as wx's, with the request's title, filter, folder and name, and
// the user's answer (and the file type picked) taken back into the request.
#include "platform/wx/WxCommonDialogs.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/bitmap.h>
#include <wx/colordlg.h>
#include <wx/filedlg.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/mfc/MfcFileDialog.h"
#include "platform/win32/Win32CommonDialogs.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32Windows.h"
#include "platform/tests/DialogTemplateBytes.h"
#include "platform/wx/WxDesktop.h"
#include "platform/wx/WxWindows.h"
#include "platform/wx/tests/DesktopTestSupport.h"

namespace {

// The filter is a list of zero-ended strings taken in pairs, description then pattern, and an
// empty string ends it. The wildcard joins the same strings with bars. The text changes encoding
// on the way: E9 in Windows-1252 comes out as C3 A9 in UTF-8.
TEST(DesktopCommonDialogText, AFilterOfPairsBecomesWxsWildcard) {
  struct Case {
    // A plain pointer, because a std::string built from the literal would stop at its first zero.
    // The literal's own closing zero is the second of the two that end the list.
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

// Slashes turn into backslashes and UTF-8 into Windows-1252. A character with no place there
// becomes one question mark, not one for each of its bytes: E4 B8 AD gives a single "?".
TEST(DesktopCommonDialogText, AHostPathTakesTheProgramsForm) {
  EXPECT_EQ(XxxWxProgramPath("/tmp/maps/a.scn"), "\\tmp\\maps\\a.scn");
  EXPECT_EQ(XxxWxProgramPath("/tmp/\xC3\xA9t\xC3\xA9.scn"), "\\tmp\\\xE9t\xE9.scn");
  EXPECT_EQ(XxxWxProgramPath("/tmp/\xE4\xB8\xAD.scn"), "\\tmp\\?.scn");  // outside Windows-1252
}

// Each test gets a running desktop and an empty folder of its own. The folder is removed with
// rmdir, which takes only an empty one, so a test that puts files there must delete them itself.
class DesktopCommonDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    XXX_SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(XxxStartDesktop(0, nullptr));
    // mkdtemp writes the folder's real name over the X's, so this has to be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/desktop-dialogs-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_Folder = folder;
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when SetUp ended early; an empty m_Folder then means that no
    // folder was made.
    if (!m_Folder.empty()) rmdir(m_Folder.c_str());
    XxxStopDesktop();
  }

  // Once the dialog of the type runs (and, with settle, has been on the
  // screen for that many more looks, so that the user's keys reach its
  // filled fields), acts on it. Looked for by a timer, which runs inside
  // the dialog's modal loop; at most 500 looks.
  template <typename TDialog>
  class CWhenShown : public wxTimer {
   public:
    // The timer starts on construction, so the object is made before the call that opens the
    // dialog, since that call returns only when the dialog has closed. At 20 ms a tick, 500 looks
    // are about ten seconds.
    explicit CWhenShown(std::function<void(TDialog*)> act, int settle = 0)
        : m_Act(std::move(act)), m_nSettle(settle) {
      Start(20);
    }
    void Notify() override {
      // The cast gives null both when no dialog runs and when the running one is of another type;
      // either way the look is counted and the timer waits on.
      auto* dialog = dynamic_cast<TDialog*>(XxxWxRunningCommonDialog());
      // m_nShown goes up only on looks that pass the tests before it. With a settle of 0 the first
      // such look acts (0 >= 0); with 10 the first ten only count and the eleventh acts.
      if (dialog != nullptr && dialog->IsModal() && (m_nSettle == 0 || dialog->IsShownOnScreen()) &&
          m_nShown++ >= m_nSettle) {
        // Stopped before acting, so that no further tick can act a second time if the act lets
        // events run.
        Stop();
        m_Act(dialog);
        return;
      }
      if (++m_nLooks >= 500) Stop();
    }

   private:
    std::function<void(TDialog*)> m_Act;
    int m_nSettle;
    int m_nShown = 0;
    int m_nLooks = 0;
  };

  // The folder in the host's form, with slashes; requests are given its XxxWxProgramPath form.
  std::string m_Folder;
};

TEST_F(DesktopCommonDialogTest, AnOpenDialogShowsTheRequestAndACancelAnswersFalse) {
  char file[260] = "";
  OPENFILENAMEA open{};
  open.lStructSize = sizeof open;
  open.lpstrFile = file;
  open.nMaxFile = sizeof file;
  open.lpstrFilter = "Maps (*.scn)\0*.scn\0All files\0*.*\0";
  // The request counts file types from 1 and wx from 0, so 2 here is expected as 1 in the dialog.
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
  // A zero error code tells a cancel from a failure, as both make the call answer FALSE.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(title, "Open map");
  EXPECT_EQ(wildcard, "Maps (*.scn)|*.scn|All files|*.*");
  EXPECT_EQ(directory, m_Folder);
  EXPECT_EQ(filter, 1);
}

TEST_F(DesktopCommonDialogTest, ASaveDialogsAnswerIsThePathInTheProgramsForm) {
  // The buffer goes both ways: it proposes the name and then receives the full path, so it must
  // have room for more than the name.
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
    // Real input events are sent and EndModal is not called, so the dialog closes through its own
    // default button and the answer is the path it built itself.
    wxUIActionSimulator simulator;
    simulator.MouseMove(dialog->GetScreenRect().GetPosition() + wxPoint(40, 40));
    simulator.Char(WXK_RETURN);
  }, 10);
  ASSERT_TRUE(GetSaveFileNameA(&save));
  EXPECT_EQ(std::string(file), folder + "\\new.scn");
  // nFileOffset is the index of the name within the path. The folder has 27 characters and the
  // backslash stands at 27, so the name starts at 28.
  EXPECT_EQ(std::string(file + save.nFileOffset), "new.scn");
}

// Two tests register their own bytes under this id, so each unregisters it before it ends.
constexpr WORD kHookChildTemplate = 60311;
// The hook is a plain function pointer and can capture nothing, so its count is kept outside and
// reset before the dialog runs.
int g_HookInits = 0;
UINT_PTR DesktopHookProc(HWND, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) ++g_HookInits;
  return 0;
}

TEST_F(DesktopCommonDialogTest, TheHooksChildTemplateIsShownInsideTheWxDialog) {
  // The child: a control dialog of 200 x 40 units holding a static.
  CTemplateBytes t;
  // The header's order is style, extended style, item count, x, y, width, height. The count of 1
  // must match the number of Item calls below; the three zero words after it stand for no menu,
  // the default class and no title.
  t.Dword(WS_CHILD | WS_VISIBLE | DS_CONTROL).Dword(0).Word(1).Word(0).Word(0).Word(200).Word(40);
  t.Word(0).Word(0).Word(0);
  t.Item(WS_CHILD | WS_VISIBLE | SS_LEFT, 4, 4, 100, 10, 1201, 0x82, "Preview");
  XxxRegisterResource(RT_DIALOG_ID, kHookChildTemplate, t.Bytes().data(), static_cast<DWORD>(t.Bytes().size()));
  char file[260] = "";
  OPENFILENAMEA open{};
  open.lStructSize = sizeof open;
  open.lpstrFile = file;
  open.nMaxFile = sizeof file;
  open.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
  open.lpfnHook = DesktopHookProc;
  open.lpTemplateName = MAKEINTRESOURCEA(kHookChildTemplate);
  g_HookInits = 0;
  // Dialog units are quarters of the base width and eighths of the base height. With a base of 6
  // by 13 pixels, 200 * 6 / 4 = 300 and 40 * 13 / 8 = 65.
  wxSize extraSize;
  HWND shownChild = nullptr;
  bool pictureShown = false;
  CWhenShown<wxFileDialog> when([&](wxFileDialog* dialog) {
    // Asked for while the dialog runs, as the child is found by the request's address only until
    // the dialog closes.
    shownChild = XxxFileDialogHookChild(&open);
    if (wxWindow* extra = dialog->GetExtraControl()) {
      extraSize = extra->GetSize();
      pictureShown = XxxWxClientPicture(shownChild).IsOk();
    }
    dialog->EndModal(wxID_CANCEL);
  });
  EXPECT_FALSE(GetOpenFileNameA(&open));
  XxxUnregisterResource(RT_DIALOG_ID, kHookChildTemplate);
  EXPECT_EQ(g_HookInits, 1);
  ASSERT_NE(shownChild, nullptr);
  // 200 x 40 units: 300 x 65 pixels.
  EXPECT_EQ(extraSize, wxSize(300, 65));
  EXPECT_TRUE(pictureShown);
  EXPECT_EQ(XxxFileDialogHookChild(&open), nullptr);  // gone with the dialog
}

// A file dialog of the class that notes the file types it is told of.
class CTypeNotingFileDialog : public CFileDialog {
 public:
  using CFileDialog::CFileDialog;
  std::vector<DWORD> m_Types;

 protected:
  // The request already holds the new type, counted from 1, when this is called.
  void OnTypeChange() override { m_Types.push_back(m_ofn.nFilterIndex); }
};

TEST_F(DesktopCommonDialogTest, AFileTypePickedInTheWxDialogReachesTheClasssTypeChange) {
  CTypeNotingFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, "Scenarios|*.scn|Campaigns|*.cmp||");
  const std::string folder = XxxWxProgramPath(m_Folder);
  dialog.m_ofn.lpstrInitialDir = folder.c_str();
  int shownType = -1;
  CWhenShown<wxFileDialog> when([&](wxFileDialog* shown) {
    shownType = shown->GetFilterIndex();
    // Index 1 in wx is the second type, Campaigns, which the class sees as 2. The pick is reported
    // although the dialog is then cancelled.
    shown->SetFilterIndex(1);  // as the user's pick in the dialog's type list
    shown->EndModal(wxID_CANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(shownType, 0);
  // The braces make a list of one element, 2, so a repeated notification would fail here as well.
  EXPECT_EQ(dialog.m_Types, std::vector<DWORD>{2});
  EXPECT_EQ(dialog.m_ofn.nFilterIndex, 2u);
}

TEST_F(DesktopCommonDialogTest, AFileTypePickedWithoutAHookStaysInTheRequest) {
  char file[260] = "";
  OPENFILENAMEA open{};
  open.lStructSize = sizeof open;
  open.lpstrFile = file;
  open.nMaxFile = sizeof file;
  open.lpstrFilter = "Maps (*.scn)\0*.scn\0Campaigns (*.cmp)\0*.cmp\0All files\0*.*\0";
  open.nFilterIndex = 1;
  CWhenShown<wxFileDialog> when([](wxFileDialog* shown) {
    // Index 2 in wx is the third pair, so the request ends with 3, even after a cancel and with no
    // hook to tell.
    shown->SetFilterIndex(2);
    shown->EndModal(wxID_CANCEL);
  });
  EXPECT_FALSE(GetOpenFileNameA(&open));
  EXPECT_EQ(open.nFilterIndex, 3u);
}

TEST_F(DesktopCommonDialogTest, AClassFileDialogWithoutAChildTemplateShowsNoExtraPanel) {
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, "Scenarios|*.scn||");
  bool ran = false;
  // Both flags start at the opposite of what is expected, so the checks cannot pass on values the
  // dialog never set.
  bool hookChild = false;
  bool extraPanel = true;
  CWhenShown<wxFileDialog> when([&](wxFileDialog* shown) {
    ran = true;
    hookChild = XxxFileDialogHookChild(&dialog.m_ofn) != nullptr;
    extraPanel = shown->GetExtraControl() != nullptr;
    shown->EndModal(wxID_CANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  ASSERT_TRUE(ran);
  EXPECT_TRUE(hookChild);  // (the class's hook runs all the same)
  EXPECT_FALSE(extraPanel);
}

// A hook that notes each selection, the path the dialog answers for it,
// and whether the wx dialog was still open when it heard it.
std::vector<std::string> g_LiveSelections;
UINT_PTR DesktopLiveHookProc(HWND hook, UINT message, WPARAM, LPARAM lParam) {
  // lParam is read as a notification only once the message is known to be WM_NOTIFY; for other
  // messages it may be no pointer at all.
  if (message != WM_NOTIFY || reinterpret_cast<const OFNOTIFYA*>(lParam)->hdr.code != CDN_SELCHANGE) return 0;
  char path[260] = "";
  // The hook's window is a child of the file dialog, so the path is asked of its parent.
  SendMessageA(GetParent(hook), CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
  g_LiveSelections.push_back(std::string(path) + (XxxWxRunningCommonDialog() != nullptr ? " open" : " closed"));
  return 0;
}

TEST_F(DesktopCommonDialogTest, ASelectionInTheOpenDialogReachesTheHookWhileItIsOpen) {
  const std::string first = m_Folder + "/a.scn";
  const std::string second = m_Folder + "/b.scn";
  for (const std::string& path : {first, second}) {
    FILE* made = std::fopen(path.c_str(), "wb");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
  }
  CTemplateBytes t;
  t.Dword(WS_CHILD | WS_VISIBLE | DS_CONTROL).Dword(0).Word(0).Word(0).Word(0).Word(200).Word(20);
  t.Word(0).Word(0).Word(0);
  XxxRegisterResource(RT_DIALOG_ID, kHookChildTemplate, t.Bytes().data(), static_cast<DWORD>(t.Bytes().size()));
  char file[260] = "";
  // The dialog starts on the first file, which makes choosing the second a real change of
  // selection.
  std::snprintf(file, sizeof file, "%s", XxxWxProgramPath(first).c_str());
  OPENFILENAMEA open{};
  open.lStructSize = sizeof open;
  open.lpstrFile = file;
  open.nMaxFile = sizeof file;
  open.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
  open.lpfnHook = DesktopLiveHookProc;
  open.lpTemplateName = MAKEINTRESOURCEA(kHookChildTemplate);
  g_LiveSelections.clear();
  const std::string heard = XxxWxProgramPath(second) + " open";
  // Once the dialog is on the screen the user selects the second file;
  // the dialog closes once the hook has heard of it (or after 200 looks).
  class CSelectThenClose : public wxTimer {
   public:
    CSelectThenClose(std::string path, std::string heard) : m_Path(std::move(path)), m_Heard(std::move(heard)) {
      Start(20);
    }
    void Notify() override {
      auto* dialog = dynamic_cast<wxFileDialog*>(XxxWxRunningCommonDialog());
      if (dialog == nullptr || !dialog->IsShownOnScreen()) return;
      // Looks count only while the dialog is on the screen. The path is set once, at the tenth,
      // and the eleventh is the earliest that can close the dialog.
      if (++m_nLooks == 10) dialog->SetPath(wxString::FromUTF8(m_Path));
      const bool seen = std::find(g_LiveSelections.begin(), g_LiveSelections.end(), m_Heard) != g_LiveSelections.end();
      if ((m_nLooks > 10 && seen) || m_nLooks > 200) {
        Stop();
        dialog->EndModal(wxID_CANCEL);
      }
    }

   private:
    std::string m_Path;
    std::string m_Heard;
    int m_nLooks = 0;
  } act(second, heard);
  EXPECT_FALSE(GetOpenFileNameA(&open));
  XxxUnregisterResource(RT_DIALOG_ID, kHookChildTemplate);
  // Both files must go before TearDown, whose rmdir fails on a folder that still holds something.
  std::remove(first.c_str());
  std::remove(second.c_str());
  EXPECT_NE(std::find(g_LiveSelections.begin(), g_LiveSelections.end(), heard), g_LiveSelections.end());
  // The hook ends every entry with " open" or " closed", so there are always five characters to
  // take; " closed" would give "losed".
  for (const std::string& selection : g_LiveSelections) EXPECT_EQ(selection.substr(selection.size() - 5), " open");
}

TEST_F(DesktopCommonDialogTest, TheColourDialogStartsAtTheRequestsColourAndAnswersIt) {
  COLORREF custom[16] = {};
  CHOOSECOLORA choose{};
  choose.lStructSize = sizeof choose;
  // A COLORREF holds red in its lowest byte: 0A is 10, C8 is 200 and 1E is 30. CC_RGBINIT makes
  // the dialog start from it.
  choose.rgbResult = 0x001EC80Au;  // red 10, green 200, blue 30
  choose.lpCustColors = custom;
  choose.Flags = CC_RGBINIT | CC_FULLOPEN;
  {
    // Accepted untouched, the dialog must give back the colour it was started with. The block
    // destroys this timer before the one for the cancelled dialog is made.
    CWhenShown<wxColourDialog> when([](wxColourDialog* dialog) { dialog->EndModal(wxID_OK); });
    ASSERT_TRUE(ChooseColorA(&choose));
  }
  EXPECT_EQ(choose.rgbResult, 0x001EC80Au);
  CWhenShown<wxColourDialog> when([](wxColourDialog* dialog) { dialog->EndModal(wxID_CANCEL); });
  EXPECT_FALSE(ChooseColorA(&choose));
}

}  // namespace
