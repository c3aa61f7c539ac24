// The data exchange the editor's dialogs take from the class library, at
// the limits they use: a 31-character name and a whole number from 16 to
// 4096. A refused value shows the library's standard box (answered here)
// and keeps the dialog open; an accepted one closes it with OK.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/MfcDialog.h"
#include "platform/tests/MfcTestTemplates.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TestInput.h"

namespace {

constexpr WORD kExchangeName = 201;
constexpr WORD kExchangeSize = 202;

// The hook and the answerer are plain functions installed with a null context, so what they share
// with the running test lives in these globals.
std::vector<std::function<void()>> g_ExchangeSteps;
size_t g_ExchangeNext = 0;
std::vector<std::string> g_ExchangeBoxes;

// Plays one step per call. Once the steps are used up it posts Cancel to a dialog that is still
// open, so DoModal returns instead of waiting forever.
void RunExchangeStep(void*) {
  if (g_ExchangeNext < g_ExchangeSteps.size()) {
    // The index moves on before the step's body runs, so a nested call would take the next step,
    // not repeat this one.
    g_ExchangeSteps[g_ExchangeNext++]();
  } else if (HWND dialog = XxxRunningModalDialog()) {
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  }
}

// Keeps the text for the test to compare and answers OK at once, so no box waits for a user. A
// null text is kept as "", since a std::string cannot be built from null.
int AnswerExchangeBox(void*, HWND, LPCSTR text, LPCSTR, UINT) {
  g_ExchangeBoxes.emplace_back(text != nullptr ? text : "");
  return IDOK;
}

class CNameAndSizeDialog : public CDialog {
 public:
  // Runs in both directions: members to controls at opening, controls to members on OK. Each DDV
  // check directly follows the DDX of its own field, because a refusal goes back to the control
  // exchanged last.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, kExchangeName, name);
    DDV_MaxChars(dx, name, 31);
    DDX_Text(dx, kExchangeSize, size);
    DDV_MinMaxUInt(dx, size, 16, 4096);
  }
  CString name = "Start";
  UINT size = 64;
};

class DialogDataExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ExchangeBoxes.clear();
    XxxSetMessageBoxAnswerer(AnswerExchangeBox, nullptr);
    XxxSetPumpHook(RunExchangeStep, nullptr);
  }
  // Both registrations outlast a single test, so they are taken out here.
  void TearDown() override {
    XxxSetPumpHook(nullptr, nullptr);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
  }
};

TEST_F(DialogDataExchangeTest, TheLimitsAcceptTheirEndsAndRefuseOnePast) {
  struct SCase {
    std::string name;
    const char* size;
    const char* box;  // the refusal, or null for OK
  };
  // Each row breaks at most one limit: with size 15 the name is valid, so the one box expected
  // must come from the size.
  const SCase cases[] = {
      {std::string(31, 'n'), "64", nullptr},
      {std::string(32, 'n'), "64", "Please enter no more than 31 characters."},
      {"name", "16", nullptr},
      {"name", "4096", nullptr},
      {"name", "15", "Please enter a whole number from 16 to 4096."},
      {"name", "4097", "Please enter a whole number from 16 to 4096."},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name.size());
    SCOPED_TRACE(c.size);
    // SetUp runs once for all the rows, so boxes from an earlier row would spoil the count.
    g_ExchangeBoxes.clear();
    const CMfcTestTemplate block(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 160, 60, "Name",
                                 {{WS_TABSTOP | WS_BORDER, 7, 7, 140, 12, kExchangeName, kMfcEditClass, ""},
                                  {WS_TABSTOP | WS_BORDER, 7, 22, 60, 12, kExchangeSize, kMfcEditClass, ""},
                                  {WS_TABSTOP | BS_DEFPUSHBUTTON, 50, 40, 50, 14, IDOK, kMfcButtonClass, "OK"}});
    CNameAndSizeDialog dialog;
    dialog.InitModalIndirect(block.Template());
    bool openAfterRefusal = false;
    // The steps capture this pass's locals by reference, so they are replaced, and the index
    // reset, before each DoModal.
    g_ExchangeSteps = {[&] {
                         HWND running = XxxRunningModalDialog();
                         // Set as a program would: past the edit's own limit.
                         SetDlgItemTextA(running, kExchangeName, c.name.c_str());
                         SetDlgItemTextA(running, kExchangeSize, c.size);
                         // Posted rather than sent, so this step returns to the message loop
                         // before OK is handled.
                         PostMessageA(running, WM_COMMAND, IDOK, 0);
                       },
                       [&] {
                         openAfterRefusal = XxxRunningModalDialog() != nullptr;
                         PostMessageA(XxxRunningModalDialog(), WM_COMMAND, IDCANCEL, 0);
                       }};
    g_ExchangeNext = 0;
    const INT_PTR result = dialog.DoModal();
    if (c.box == nullptr) {
      EXPECT_EQ(result, IDOK);
      EXPECT_TRUE(g_ExchangeBoxes.empty());
      EXPECT_EQ(std::string(dialog.name.GetString()), c.name);
      EXPECT_EQ(dialog.size, static_cast<UINT>(std::stoul(c.size)));
    } else {
      EXPECT_EQ(result, IDCANCEL);
      EXPECT_TRUE(openAfterRefusal);
      // ASSERT, because the next line reads element 0.
      ASSERT_EQ(g_ExchangeBoxes.size(), 1u);
      EXPECT_EQ(g_ExchangeBoxes[0], c.box);
    }
  }
}

}  // namespace
