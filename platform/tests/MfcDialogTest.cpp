// Dialog objects over the record layer's modal loop: data exchange of
// numbers, texts and check boxes, refusals that keep the dialog open with
// the focus on the control, the "C" number form in any locale, and
// pre-translation before the dialog's own keys.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/MfcDialog.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/tests/MfcTestTemplates.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TestInput.h"

namespace {

constexpr int kMfcField = 101;
constexpr int kMfcCheck = 102;

// An edit, a check box, OK and Cancel.
struct SMfcTemplateBlock : CMfcTestTemplate {
  SMfcTemplateBlock()
      : CMfcTestTemplate(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 160, 60, "Value",
                         {{WS_TABSTOP | WS_BORDER, 7, 7, 80, 12, kMfcField, kMfcEditClass, ""},
                          {WS_TABSTOP | BS_AUTOCHECKBOX, 7, 24, 60, 10, kMfcCheck, kMfcButtonClass, "Check"},
                          {WS_TABSTOP | BS_DEFPUSHBUTTON, 50, 40, 50, 14, IDOK, kMfcButtonClass, "OK"},
                          {WS_TABSTOP, 104, 40, 50, 14, IDCANCEL, kMfcButtonClass, "Cancel"}}) {}
};

// The user's steps, one each time the modal loop runs out of messages.
std::vector<std::function<void()>> g_MfcSteps;
std::size_t g_MfcNextStep = 0;
std::vector<std::string> g_MfcBoxes;
std::vector<std::string> g_MfcEvents;

void MfcRunNextStep(void*) {
  if (g_MfcNextStep < g_MfcSteps.size()) g_MfcSteps[g_MfcNextStep++]();
}

int MfcAnswerBox(void*, HWND, LPCSTR text, LPCSTR, UINT) {
  g_MfcBoxes.push_back(text != nullptr ? text : "");
  return IDOK;
}

enum class EMfcField { Int, UIntOneToTen, FourChars };

class CValueDialog : public CDialog {
 public:
  explicit CValueDialog(EMfcField field) : m_eField(field) {}
  void DoDataExchange(CDataExchange* dx) override {
    if (m_eField == EMfcField::Int) DDX_Text(dx, kMfcField, m_iValue);
    if (m_eField == EMfcField::UIntOneToTen) {
      DDX_Text(dx, kMfcField, m_uValue);
      DDV_MinMaxUInt(dx, m_uValue, 1, 10);
    }
    if (m_eField == EMfcField::FourChars) {
      DDX_Text(dx, kMfcField, m_strValue);
      DDV_MaxChars(dx, m_strValue, 4);
    }
    DDX_Check(dx, kMfcCheck, m_iCheck);
  }
  void OnOK() override {
    g_MfcEvents.push_back("ok");
    CDialog::OnOK();
  }
  EMfcField m_eField;
  int m_iValue = 0;
  UINT m_uValue = 5;
  CString m_strValue;
  int m_iCheck = 1;
};

class MfcDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_MfcSteps.clear();
    g_MfcNextStep = 0;
    g_MfcBoxes.clear();
    g_MfcEvents.clear();
    XxxSetMessageBoxAnswerer(MfcAnswerBox, nullptr);
    XxxSetPumpHook(MfcRunNextStep, nullptr);
  }
  void TearDown() override {
    XxxSetPumpHook(nullptr, nullptr);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
  }
  SMfcTemplateBlock m_block;
};

HWND MfcRunningField() { return GetDlgItem(XxxRunningModalDialog(), kMfcField); }

TEST_F(MfcDialogTest, OkTakesTheTypedValuesAndARefusalKeepsTheDialogOpenOnTheControl) {
  struct SCase {
    EMfcField eField;
    const char* pszTyped;
    const char* pszBox;  // the refusal, or null
    bool bSetText;       // set as a program would, past the edit's limit
  };
  const SCase cases[] = {
      {EMfcField::Int, "42", nullptr, false},
      {EMfcField::Int, "4x", XXX_DDX_NOT_INTEGER, false},
      {EMfcField::Int, " ", XXX_DDX_NOT_INTEGER, false},
      {EMfcField::FourChars, "abcd", nullptr, false},
      {EMfcField::FourChars, "abcde", "Please enter no more than 4 characters.", true},
      {EMfcField::UIntOneToTen, "10", nullptr, false},
      {EMfcField::UIntOneToTen, "11", "Please enter a whole number from 1 to 10.", false},
      {EMfcField::UIntOneToTen, "0", "Please enter a whole number from 1 to 10.", false},
      {EMfcField::UIntOneToTen, "-1", XXX_DDX_NOT_UNSIGNED, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.pszTyped);
    SetUp();
    CValueDialog dialog(c.eField);
    dialog.InitModalIndirect(m_block.Template());
    bool focusKept = false;
    std::string textKept;
    g_MfcSteps = {[&] {
                   if (c.bSetText) SetWindowTextA(MfcRunningField(), c.pszTyped);
                   else XxxTestType(c.pszTyped);
                 },
               [&] { XxxTestClick(GetDlgItem(XxxRunningModalDialog(), kMfcCheck), 2, 2); },
               [&] { SetFocus(MfcRunningField()); },
               [] { XxxTestKey(VK_RETURN); },
               [&] {
                 // Still open after a refusal: the focus is back on the field.
                 focusKept = GetFocus() == MfcRunningField();
                 char text[32] = "";
                 GetWindowTextA(MfcRunningField(), text, 32);
                 textKept = text;
                 XxxTestKey(VK_ESCAPE);
               }};
    const INT_PTR result = dialog.DoModal();
    if (c.pszBox == nullptr) {
      EXPECT_EQ(result, IDOK);
      EXPECT_TRUE(g_MfcBoxes.empty());
      EXPECT_EQ(dialog.m_iCheck, 0);
      if (c.eField == EMfcField::Int) {
        EXPECT_EQ(dialog.m_iValue, 42);
      }
      if (c.eField == EMfcField::FourChars) {
        EXPECT_EQ(dialog.m_strValue, CString("abcd"));
      }
      if (c.eField == EMfcField::UIntOneToTen) {
        EXPECT_EQ(dialog.m_uValue, 10u);
      }
    } else {
      EXPECT_EQ(result, IDCANCEL);
      EXPECT_EQ(g_MfcBoxes, (std::vector<std::string>{c.pszBox}));
      EXPECT_TRUE(focusKept);
      EXPECT_EQ(textKept, c.pszTyped);
    }
    EXPECT_EQ(g_MfcEvents, (std::vector<std::string>{"ok"}));
    EXPECT_EQ(dialog.m_hWnd, nullptr);
  }
}

TEST_F(MfcDialogTest, LoadingATextLimitKeepsTheUserFromTypingPastIt) {
  CValueDialog dialog(EMfcField::FourChars);
  dialog.InitModalIndirect(m_block.Template());
  std::string shown;
  g_MfcSteps = {[] { XxxTestType("abcde"); },
                [&] {
                  char text[32] = "";
                  GetWindowTextA(MfcRunningField(), text, 32);
                  shown = text;
                  XxxTestKey(VK_RETURN);
                }};
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(shown, "abcd");
  EXPECT_EQ(dialog.m_strValue, CString("abcd"));
  EXPECT_TRUE(g_MfcBoxes.empty());
}

TEST_F(MfcDialogTest, LoadingShowsNumbersInTheCFormInAnyLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  bool switched = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      switched = true;
      break;
    }
  }
  struct SNumbers : CDialog {
    void DoDataExchange(CDataExchange* dx) override {
      DDX_Text(dx, kMfcField, m_fValue);
      DDX_Check(dx, kMfcCheck, m_iCheck);
    }
    float m_fValue = 1.5f;
    int m_iCheck = 1;
  } dialog;
  ASSERT_TRUE(dialog.CreateIndirect(m_block.Template()));
  char text[32] = "";
  GetDlgItemTextA(dialog.m_hWnd, kMfcField, text, 32);
  const UINT checked = IsDlgButtonChecked(dialog.m_hWnd, kMfcCheck);
  SetDlgItemTextA(dialog.m_hWnd, kMfcField, " 2.25 ");
  const BOOL saved2 = dialog.UpdateData(TRUE);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_STREQ(text, "1.5");
  EXPECT_EQ(checked, BST_CHECKED);
  EXPECT_TRUE(saved2);
  EXPECT_EQ(dialog.m_fValue, 2.25f);
  EXPECT_TRUE(dialog.DestroyWindow());
  if (!switched) GTEST_LOG_(INFO) << "no other locale is installed; shown in the C locale only";
}

TEST(MfcDialogNumbers, TheNumberFormsAsATable) {
  struct SCase {
    const char* pszText;
    bool bInt;
    int iValue;
    bool bUInt;
    bool bDouble;
    double dValue;
  };
  const SCase cases[] = {
      {"0", true, 0, true, true, 0.0},
      {"  -17 ", true, -17, false, true, -17.0},
      {"+8", true, 8, true, true, 8.0},
      {"2147483647", true, 2147483647, true, true, 2147483647.0},
      {"2147483648", false, 0, true, true, 2147483648.0},
      {"4294967296", false, 0, false, true, 4294967296.0},
      {"1.5", false, 0, false, true, 1.5},
      {"1,5", false, 0, false, false, 0.0},
      {"1e3", false, 0, false, true, 1000.0},
      {"", false, 0, false, false, 0.0},
      {"12a", false, 0, false, false, 0.0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.pszText);
    int i = 0;
    UINT u = 0;
    double d = 0;
    EXPECT_EQ(XxxDdxParseInt(c.pszText, &i), c.bInt);
    if (c.bInt) {
      EXPECT_EQ(i, c.iValue);
    }
    EXPECT_EQ(XxxDdxParseUInt(c.pszText, &u), c.bUInt);
    EXPECT_EQ(XxxDdxParseDouble(c.pszText, &d), c.bDouble);
    if (c.bDouble) {
      EXPECT_EQ(d, c.dValue);
    }
  }
  EXPECT_EQ(XxxDdxFormatDouble(1.5), CString("1.5"));
  EXPECT_EQ(XxxDdxFormatDouble(0.1f), CString("0.1"));
  EXPECT_EQ(XxxDdxFormatDouble(1234567.0), CString("1.23457e+06"));
  EXPECT_EQ(XxxDdxFormatInt(-3), CString("-3"));
  EXPECT_EQ(XxxDdxFormatUInt(4000000000u), CString("4000000000"));
}

// An in-place edit that keeps Enter for itself.
class CInPlaceEdit : public CWnd {
 public:
  BOOL PreTranslateMessage(MSG* message) override {
    if (message->message != WM_KEYDOWN || message->wParam != VK_RETURN) return FALSE;
    g_MfcEvents.push_back("edit took enter");
    return TRUE;
  }
};

TEST_F(MfcDialogTest, EnterInAnInPlaceEditReachesItBeforeTheDialogMakesItOk) {
  struct SWithEdit : CDialog {
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, kMfcField, m_edit); }
    void OnOK() override {
      g_MfcEvents.push_back("ok");
      CDialog::OnOK();
    }
    CInPlaceEdit m_edit;
  } dialog;
  dialog.InitModalIndirect(m_block.Template());
  HWND editAtInit = nullptr;
  g_MfcSteps = {[&] {
               editAtInit = dialog.m_edit.m_hWnd;
               SetFocus(MfcRunningField());
               XxxTestKey(VK_RETURN);
             },
             [] { XxxTestKey(VK_ESCAPE); }};
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_NE(editAtInit, nullptr);
  EXPECT_EQ(g_MfcEvents, (std::vector<std::string>{"edit took enter"}));
  // Away from the edit, Enter is the dialog's OK.
  g_MfcEvents.clear();
  g_MfcNextStep = 0;
  g_MfcSteps = {[] {
    SetFocus(GetDlgItem(XxxRunningModalDialog(), kMfcCheck));
    XxxTestKey(VK_RETURN);
  }};
  SWithEdit second;
  second.InitModalIndirect(m_block.Template());
  EXPECT_EQ(second.DoModal(), IDOK);
  EXPECT_EQ(g_MfcEvents, (std::vector<std::string>{"ok"}));
}

}  // namespace
