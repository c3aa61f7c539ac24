/*
 * Checks how a Win32 message box type becomes a wx message dialog and how its result comes back.
 * XxxWxMessageBoxForm turns the MB_ bits into a button count, a wx style and labels;
 * XxxWxMessageBoxAnswer takes that form and a wx identifier and gives the Win32 one. A table
 * drives both directions, and a second test covers button sets that give an empty form.
 */
#include "platform/wx/WxMessageBox.h"

#include <gtest/gtest.h>
#include <wx/defs.h>
#include <wx/msgdlg.h>

#include "platform/win32/Win32MessageBox.h"

namespace {

// One row: the type going in and the form expected out. A 0 among the answers means the form has
// no such button, so the row also checks that this identifier is not translated.
struct SBoxFormCase {
  UINT type;
  int buttons;
  long style;
  const char* firstLabel;  // "" for wx's own labels
  // The box's answers for wxID_OK, wxID_YES, wxID_NO, wxID_CANCEL.
  int ok, yes, no, cancel;
};

TEST(DesktopMessageBoxTest, EachBoxTypeHasItsButtonsDefaultIconAndAnswers) {
  const SBoxFormCase cases[] = {
      {MB_OK, 1, wxOK | wxICON_NONE, "", IDOK, 0, 0, 0},
      {MB_OKCANCEL | MB_DEFBUTTON2, 2, wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_NONE, "", IDOK, 0, 0, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, 2, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, "", 0, IDYES, IDNO, 0},
      {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONEXCLAMATION, 3,
       wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_WARNING, "", 0, IDYES, IDNO, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_ICONHAND, 3, wxYES_NO | wxCANCEL | wxICON_ERROR, "&Abort", 0, IDABORT, IDRETRY,
       IDIGNORE},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, 3, wxYES_NO | wxCANCEL | wxNO_DEFAULT | wxICON_NONE, "&Abort", 0,
       IDABORT, IDRETRY, IDIGNORE},
      {MB_RETRYCANCEL | MB_ICONASTERISK, 2, wxOK | wxCANCEL | wxICON_INFORMATION, "&Retry", IDRETRY, 0, 0, IDCANCEL},
      // A default beyond the box's buttons is the first.
      {MB_YESNO | MB_DEFBUTTON3, 2, wxYES_NO | wxICON_NONE, "", 0, IDYES, IDNO, 0},
  };
  for (const SBoxFormCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << c.type);
    const SXxxWxMessageBoxForm form = XxxWxMessageBoxForm(c.type);
    EXPECT_EQ(form.buttons, c.buttons);
    EXPECT_EQ(form.style, c.style);
    EXPECT_EQ(form.labels[0], c.firstLabel);
    // The same wx button can mean different things: wxID_OK gives IDOK for MB_OK but IDRETRY for
    // MB_RETRYCANCEL.
    EXPECT_EQ(XxxWxMessageBoxAnswer(form, wxID_OK), c.ok);
    EXPECT_EQ(XxxWxMessageBoxAnswer(form, wxID_YES), c.yes);
    EXPECT_EQ(XxxWxMessageBoxAnswer(form, wxID_NO), c.no);
    EXPECT_EQ(XxxWxMessageBoxAnswer(form, wxID_CANCEL), c.cancel);
    // A result the dialog has no button for leaves the answer to the
    // records (their default button).
    EXPECT_EQ(XxxWxMessageBoxAnswer(form, wxID_HELP), 0);
  }
}

TEST(DesktopMessageBoxTest, AnUnknownButtonSetIsNoBox) {
  // MB_RETRYCANCEL is 5, so these are button sets above it, up to 0xF, the largest the low four
  // bits can hold.
  for (UINT type : {0x6u, 0x7u, 0xFu}) {
    SCOPED_TRACE(type);
    const SXxxWxMessageBoxForm form = XxxWxMessageBoxForm(type);
    EXPECT_EQ(form.buttons, 0);
    EXPECT_EQ(XxxWxMessageBoxAnswer(form, wxID_OK), 0);
  }
}

}  // namespace
