// Property sheets: pages made when first shown, OK through the pages that
// were made, Apply enabled by a page's change and disabled after it,
// Cancel keeping what Apply stored, a refusing page keeping the sheet open,
// and the flags that hide Apply and the help button.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/MfcPropertySheet.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/tests/MfcTestTemplates.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TabControl.h"
#include "platform/win32/Win32TestInput.h"

namespace {

// Drives a modal CPropertySheet from inside its own message loop. The fixture adds three logging
// pages and installs a pump hook and a message box answerer. Each test then fills g_MfcSheetSteps
// and calls DoModal. The hook runs one step per call, and the last step of each list has to close
// the sheet, since DoModal returns only then. Pages and answerer append to shared vectors, which
// the tests compare with the expected order once the sheet has closed.
constexpr int kMfcPageField = 201;

// A child page template: one edit.
struct SMfcPageTemplate : CMfcTestTemplate {
  // The edit lists only a tab stop and a border because CMfcTestTemplate adds WS_CHILD and
  // WS_VISIBLE to each item.
  SMfcPageTemplate()
      : CMfcTestTemplate(WS_CHILD | DS_CONTROL, 120, 60, "",
                         {{WS_TABSTOP | WS_BORDER, 7, 7, 60, 12, kMfcPageField, kMfcEditClass, ""}}) {}
};

std::vector<std::string> g_MfcSheetEvents;
// The steps capture a test's locals by reference and stay here after it ends, so they may run only
// while that test does. TearDown removes the hook and SetUp clears the list.
std::vector<std::function<void()>> g_MfcSheetSteps;
std::size_t g_MfcNextSheetStep = 0;
// Stays -1 until page 0 gets OnOK, which tells "never stored" from a stored 0.
int g_iMfcApplied = -1;
std::vector<std::string> g_MfcSheetBoxes;

// The index moves on before the step is called, so a step that makes the loop pump again gets the
// next step and not itself. Calls after the last step do nothing.
void MfcRunSheetStep(void*) {
  if (g_MfcNextSheetStep < g_MfcSheetSteps.size()) g_MfcSheetSteps[g_MfcNextSheetStep++]();
}

// Answers at once, so a refused value cannot leave the test waiting for a user.
int MfcSheetAnswer(void*, HWND, LPCSTR text, LPCSTR, UINT) {
  g_MfcSheetBoxes.push_back(text);
  return IDOK;
}

class CTestPage : public CPropertyPage {
 public:
  CTestPage(const DLGTEMPLATE* dialogTemplate, int number)
      : CPropertyPage(dialogTemplate, "Page"), m_iNumber(number) {}
  // The edit is bound to an int: "9" is stored as 9, while "x" fails the exchange and raises the
  // XXX_DDX_NOT_INTEGER box.
  void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, kMfcPageField, m_iValue); }
  BOOL OnSetActive() override {
    Note("set");
    return CPropertyPage::OnSetActive();
  }
  // Notes the event before asking the base class, so "kill" is logged even when the base then
  // refuses to let the page go.
  BOOL OnKillActive() override {
    Note("kill");
    return CPropertyPage::OnKillActive();
  }
  // Reached by Apply as well as by OK. Only page 0 writes the shared result, so the other pages
  // cannot overwrite it.
  void OnOK() override {
    Note("ok");
    if (m_iNumber == 0) g_iMfcApplied = m_iValue;
  }
  void OnCancel() override { Note("cancel"); }
  void Note(const char* what) const { g_MfcSheetEvents.push_back(std::string(what) + " " + std::to_string(m_iNumber)); }
  int m_iNumber;
  int m_iValue = 0;
};

class MfcPropertySheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_MfcSheetEvents.clear();
    g_MfcSheetSteps.clear();
    g_MfcNextSheetStep = 0;
    g_iMfcApplied = -1;
    g_MfcSheetBoxes.clear();
    for (CTestPage& page : m_pages) m_sheet.AddPage(&page);
    XxxSetPumpHook(MfcRunSheetStep, nullptr);
    XxxSetMessageBoxAnswerer(MfcSheetAnswer, nullptr);
  }
  // Both hooks are process-wide, so they are removed before a later test can pump messages or show
  // a box.
  void TearDown() override {
    XxxSetPumpHook(nullptr, nullptr);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
  }
  // Looks the button up at each call because the sheet has a window only while DoModal runs. A
  // button that was not made gives null.
  HWND Button(int id) const { return GetDlgItem(m_sheet.m_hWnd, id); }
  // Must stay declared before m_pages: the pages are built from its block, and members are
  // destroyed in reverse order, so the block is freed last.
  SMfcPageTemplate m_template;
  CTestPage m_pages[3] = {{m_template.Template(), 0}, {m_template.Template(), 1}, {m_template.Template(), 2}};
  CPropertySheet m_sheet{"Settings"};
};

TEST_F(MfcPropertySheetTest, OkGoesThroughThePagesThatWereMadeOnly) {
  // Starts as the opposite of the expected result, so a step that never ran fails the test. The
  // other tests do the same with their flags.
  bool madeBefore = true;
  g_MfcSheetSteps = {[&] {
                       madeBefore = m_sheet.XxxIsPageMade(2) != FALSE;
                       EXPECT_TRUE(m_sheet.SetActivePage(2));
                     },
                     [&] { XxxTestClick(Button(IDOK), 3, 3); }};
  EXPECT_EQ(m_sheet.DoModal(), IDOK);
  EXPECT_FALSE(madeBefore);
  // The page being left is asked first ("kill 2"), then the pages that were made get OnOK in index
  // order. Page 1 was skipped and appears nowhere.
  EXPECT_EQ(g_MfcSheetEvents,
            (std::vector<std::string>{"set 0", "kill 0", "set 2", "kill 2", "ok 0", "ok 2"}));
  EXPECT_EQ(m_pages[1].m_hWnd, nullptr);
  EXPECT_EQ(m_sheet.m_hWnd, nullptr);
}

TEST_F(MfcPropertySheetTest, ApplyFollowsTheChangeAndCancelKeepsWhatItStored) {
  bool enabledAtStart = true;
  bool enabledAfterChange = false;
  bool enabledAfterApply = true;
  int storedByApply = -1;
  g_MfcSheetSteps = {[&] {
                       enabledAtStart = IsWindowEnabled(Button(ID_APPLY_NOW)) != FALSE;
                       SetFocus(GetDlgItem(m_pages[0].m_hWnd, kMfcPageField));
                       XxxTestType("9");
                     },
                     [&] {
                       // The test page does not react to its edit by itself, so the change is
                       // reported by hand.
                       m_pages[0].SetModified(TRUE);
                       enabledAfterChange = IsWindowEnabled(Button(ID_APPLY_NOW)) != FALSE;
                       XxxTestClick(Button(ID_APPLY_NOW), 3, 3);
                     },
                     [&] {
                       enabledAfterApply = IsWindowEnabled(Button(ID_APPLY_NOW)) != FALSE;
                       // Copied before "5" is typed, to separate what Apply stored from anything
                       // Cancel might add.
                       storedByApply = g_iMfcApplied;
                       SetFocus(GetDlgItem(m_pages[0].m_hWnd, kMfcPageField));
                       XxxTestType("5");
                     },
                     [&] { XxxTestClick(Button(IDCANCEL), 3, 3); }};
  EXPECT_EQ(m_sheet.DoModal(), IDCANCEL);
  EXPECT_FALSE(enabledAtStart);
  EXPECT_TRUE(enabledAfterChange);
  EXPECT_FALSE(enabledAfterApply);
  EXPECT_EQ(storedByApply, 9);
  EXPECT_EQ(g_iMfcApplied, 9);
  // Apply asks the page and stores without a second "set 0", and Cancel sends no "kill", so the
  // typed 5 never reaches g_iMfcApplied.
  EXPECT_EQ(g_MfcSheetEvents, (std::vector<std::string>{"set 0", "kill 0", "ok 0", "cancel 0"}));
}

TEST_F(MfcPropertySheetTest, APageThatRefusesToBeLeftKeepsTheSheetOpen) {
  bool stillOpen = false;
  g_MfcSheetSteps = {[&] {
                       SetFocus(GetDlgItem(m_pages[0].m_hWnd, kMfcPageField));
                       XxxTestType("x");
                     },
                     [&] { XxxTestClick(Button(IDOK), 3, 3); },
                     [&] {
                       stillOpen = IsWindow(m_sheet.m_hWnd) != FALSE;
                       // Nor can the page be left for another.
                       EXPECT_FALSE(m_sheet.SetActivePage(1));
                       XxxTestClick(Button(IDCANCEL), 3, 3);
                     }};
  EXPECT_EQ(m_sheet.DoModal(), IDCANCEL);
  EXPECT_TRUE(stillOpen);
  // One box comes from the click on OK and one from SetActivePage(1). Cancel adds none, although
  // the edit still holds "x".
  EXPECT_EQ(g_MfcSheetBoxes, (std::vector<std::string>{XXX_DDX_NOT_INTEGER, XXX_DDX_NOT_INTEGER}));
  EXPECT_EQ(m_pages[1].m_hWnd, nullptr);
}

TEST_F(MfcPropertySheetTest, TheSheetsFlagsHideApplyAndShowNoHelp) {
  m_sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;
  for (CTestPage& page : m_pages) page.m_psp.dwFlags |= PSP_HASHELP;
  // Called before the sheet has a window, this picks the page that DoModal shows first.
  m_sheet.SetActivePage(1);
  // A non-null start value, so the null checked below can only come from the step.
  HWND apply = reinterpret_cast<HWND>(1);
  HWND help = reinterpret_cast<HWND>(1);
  g_MfcSheetSteps = {[&] {
    apply = Button(ID_APPLY_NOW);
    help = Button(ID_HELP);
    EXPECT_EQ(m_sheet.GetActivePage(), &m_pages[1]);
    EXPECT_EQ(m_sheet.GetActiveIndex(), 1);
    XxxTestKey(VK_ESCAPE);
  }};
  EXPECT_EQ(m_sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(apply, nullptr);
  EXPECT_EQ(help, nullptr);
  EXPECT_EQ(m_sheet.GetPageCount(), 3);
  EXPECT_EQ(m_sheet.GetPage(2), &m_pages[2]);
  // Index 3 is one past the last of three pages and gives null.
  EXPECT_EQ(m_sheet.GetPage(3), nullptr);
}

}  // namespace

namespace {

// A page whose tab takes its template's title.
class CTitledPage : public CPropertyPage {
 public:
  explicit CTitledPage(const DLGTEMPLATE* dialogTemplate) : CPropertyPage(dialogTemplate, "") {}
  // Skips the base class and logs a fixed text. Leaving this page is not logged, as OnKillActive
  // is not overridden.
  BOOL OnSetActive() override {
    g_MfcSheetEvents.push_back("set titled");
    return TRUE;
  }
};

// Gives "(none)" when the strip has no such tab, which keeps a missing tab apart from one with
// empty text.
std::string MfcTabText(HWND tabs, int index) {
  char text[32] = "";
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  if (SendMessageA(tabs, TCM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) == FALSE) return "(none)";
  return text;
}

TEST_F(MfcPropertySheetTest, TheTabStripShowsAPageForEachTabAndARefusingPageKeepsItsTab) {
  CMfcTestTemplate titled(WS_CHILD | DS_CONTROL, 120, 60, "Titled", {});
  CTitledPage last(titled.Template());
  m_sheet.AddPage(&last);
  std::vector<std::string> texts;
  LRESULT afterClick = -1, afterRefusal = -1;
  bool pageInsideStrip = false;
  g_MfcSheetSteps = {[&] {
                       HWND tabs = GetDlgItem(m_sheet.m_hWnd, XXX_SHEET_TAB_ID);
                       // Asks for five tabs where four exist, so the last answer proves there is
                       // no extra one.
                       for (int i = 0; i < 5; ++i) texts.push_back(MfcTabText(tabs, i));
                       RECT tab{};
                       SendMessageA(tabs, TCM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&tab));
                       XxxTestClick(tabs, tab.left + 3, tab.top + 3);
                     },
                     [&] {
                       HWND tabs = GetDlgItem(m_sheet.m_hWnd, XXX_SHEET_TAB_ID);
                       afterClick = SendMessageA(tabs, TCM_GETCURSEL, 0, 0);
                       RECT strip{}, page{};
                       GetWindowRect(tabs, &strip);
                       GetWindowRect(last.m_hWnd, &page);
                       RECT both{};
                       // The overlap equals the page's rectangle only when the whole page lies
                       // inside the strip.
                       pageInsideStrip = IntersectRect(&both, &strip, &page) != FALSE && EqualRect(&both, &page) != FALSE;
                     },
                     [&] {
                       // A value the page refuses keeps it and its tab.
                       SetFocus(GetDlgItem(m_pages[0].m_hWnd, kMfcPageField));
                       // Set while page 0 is hidden. The text has to survive the switch back for
                       // the click on tab 1 to be refused.
                       SendMessageA(GetDlgItem(m_pages[0].m_hWnd, kMfcPageField), WM_SETTEXT, 0,
                                    reinterpret_cast<LPARAM>("x"));
                       HWND tabs = GetDlgItem(m_sheet.m_hWnd, XXX_SHEET_TAB_ID);
                       EXPECT_TRUE(m_sheet.SetActivePage(0));
                       RECT tab{};
                       SendMessageA(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&tab));
                       XxxTestClick(tabs, tab.left + 3, tab.top + 3);
                     },
                     [&] {
                       afterRefusal = SendMessageA(GetDlgItem(m_sheet.m_hWnd, XXX_SHEET_TAB_ID), TCM_GETCURSEL, 0, 0);
                       XxxTestClick(Button(IDCANCEL), 3, 3);
                     }};
  EXPECT_EQ(m_sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(texts, (std::vector<std::string>{"Page", "Page", "Page", "Titled", "(none)"}));
  EXPECT_EQ(afterClick, 3);
  EXPECT_TRUE(pageInsideStrip);
  EXPECT_EQ(afterRefusal, 0);
  EXPECT_EQ(m_pages[1].m_hWnd, nullptr);
  EXPECT_EQ(g_MfcSheetBoxes, std::vector<std::string>{XXX_DDX_NOT_INTEGER});
  // No "kill" stands between "set titled" and the second "set 0", because the titled page does not
  // log it. The last "kill 0" is the refused click.
  const std::vector<std::string> events{"set 0", "kill 0", "set titled", "set 0", "kill 0", "cancel 0"};
  EXPECT_EQ(g_MfcSheetEvents, events);
}

}  // namespace
