// The "More mirroring" sheet on the headless records: the pages' checks on
// their words, the pages a square and a non-square map get, the boxes set
// from the words, a refused choice that keeps the sheet open with its
// message, and OK on a page running that page's mirroring.
#include "editor/tools/MirrorSheet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/tools/Mirroring.h"
#include "editor/tools/tests/ToolSession.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TabControl.h"
#include "platform/win32/Win32Windows.h"

namespace edmirrorsheet {

// The position rules depend on the mirror type. The upper pair passes with horizontal but is
// refused with vertical, a left or right pair is refused with horizontal, and a diagonal pair is
// refused with central.
TEST(MirrorPageChecks, TheMirrorWordsRefusalsFollowThePositionsTypeAndTurn) {
  struct SCase {
    std::uint32_t word;
    const char* refusal;
  };
  // With a diagonal pair and vertical, the turn decides: 180 passes, while 90 and 270 give the
  // rotation text. No position at all, or three of them, gives the positions text whatever the
  // type.
  const SCase cases[] = {
      {kMirrorUpperLeft | kMirrorHorizontal, nullptr},
      {kMirrorUpperLeft | kMirrorCentral | kMirrorTurn90, nullptr},
      {kMirrorUpperLeft | kMirrorUpperRight | kMirrorHorizontal, nullptr},
      {kMirrorUpperLeft | kMirrorLowerRight | kMirrorCentral, kMirrorCombinationText},
      {kMirrorUpperRight | kMirrorLowerLeft | kMirrorCentral, kMirrorCombinationText},
      {kMirrorUpperLeft | kMirrorLowerLeft | kMirrorHorizontal, kMirrorCombinationText},
      {kMirrorUpperRight | kMirrorLowerRight | kMirrorHorizontal, kMirrorCombinationText},
      {kMirrorUpperLeft | kMirrorUpperRight | kMirrorVertical, kMirrorCombinationText},
      {kMirrorLowerLeft | kMirrorLowerRight | kMirrorVertical, kMirrorCombinationText},
      {kMirrorUpperLeft | kMirrorLowerRight | kMirrorVertical | kMirrorTurn180, nullptr},
      {kMirrorUpperLeft | kMirrorLowerRight | kMirrorVertical | kMirrorTurn90, kMirrorRotationText},
      {kMirrorUpperLeft | kMirrorLowerRight | kMirrorVertical | kMirrorTurn270, kMirrorRotationText},
      {kMirrorHorizontal, kMirrorPositionsText},
      {kMirrorUpperLeft | kMirrorUpperRight | kMirrorLowerLeft | kMirrorHorizontal, kMirrorPositionsText},
  };
  for (const SCase& c : cases) {
    const char* refusal = CheckNormalMirrorWord(c.word);
    // An accepted word comes back as null and is turned into "" on both sides, so acceptance and
    // refusal go through one string comparison. A failure prints the word in hex.
    EXPECT_STREQ(refusal != nullptr ? refusal : "", c.refusal != nullptr ? c.refusal : "") << std::hex << c.word;
  }
  // Triangles need one or two positions. Here one and two pass, while none (a bare rotation) and
  // three are refused with the positions text.
  EXPECT_EQ(CheckTriangleMirrorWord(kTriangleUpper | kTriangleRotateRight), nullptr);
  EXPECT_EQ(CheckTriangleMirrorWord(kTriangleUpper | kTriangleLower | kTriangleMirror), nullptr);
  EXPECT_STREQ(CheckTriangleMirrorWord(kTriangleRotateRight), kMirrorPositionsText);
  EXPECT_STREQ(CheckTriangleMirrorWord(kTriangleUpper | kTriangleRight | kTriangleLower), kMirrorPositionsText);
}

// The script of the simulated user. It has to be a global because the pump hook is a plain
// function pointer and its context argument is not used here.
std::function<void(HWND)> g_User;
bool g_UserRan = false;
// Runs from the message pump, which turns while the modal sheet blocks the test. It does nothing
// until a modal dialog exists, then plays the script once.
void PlayUser(void*) {
  HWND dialog = XxxRunningModalDialog();
  if (dialog == nullptr || g_UserRan) return;
  // Set before the script starts, so a further hook call made while the script is still clicking
  // does not start it a second time.
  g_UserRan = true;
  g_User(dialog);
}
std::vector<std::string> g_Boxes;
// Stands in for the user at a message box: it keeps the text for the test and answers OK at once,
// so a refusal does not block the script.
int AnswerBox(void*, HWND, LPCSTR text, LPCSTR, UINT) {
  g_Boxes.push_back(text);
  return IDOK;
}

// Reads the captions from the tab control itself, in tab order, so a test sees the pages the sheet
// really shows. A caption is cut at 63 characters.
std::vector<std::string> Tabs(HWND sheet) {
  std::vector<std::string> names;
  HWND tabs = GetDlgItem(sheet, XXX_SHEET_TAB_ID);
  const LRESULT count = SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char text[64] = "";
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(tabs, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    names.emplace_back(text);
  }
  return names;
}
// Gives null when the handle has no permanent window object or when that object is not a property
// sheet.
CPropertySheet* SheetOf(HWND sheet) { return dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheet)); }
// The window of the active page, or null without a sheet or an active page. Fetch it again after
// SetActivePage, since the handle belongs to one page.
HWND Page(HWND sheet) {
  CPropertySheet* object = SheetOf(sheet);
  return object != nullptr && object->GetActivePage() != nullptr ? object->GetActivePage()->m_hWnd : nullptr;
}
bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
// BM_CLICK is sent, not posted, so the button has changed and its parent has been told before this
// returns. A check box toggles, so clicking it twice restores it.
void Click(HWND window, int id) { SendDlgItemMessageA(window, id, BM_CLICK, 0, 0); }

class MirrorSheetTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // An ASSERT in the base set-up only leaves that function, so the failure has to be looked up
    // here before the session is used.
    if (HasFatalFailure()) return;
    ResetMirrorOptions();
    // With no replacement installed, ShowMirrorSheet opens the real dialog, which the scripts
    // below operate.
    SetMirrorSheet(nullptr);
    XxxSetMessageBoxAnswerer(&AnswerBox, nullptr);
  }
  void TearDown() override {
    // The hooks go first, so that nothing pumped or shown while the session is torn down can reach
    // the script or the list of boxes.
    XxxSetPumpHook(nullptr, nullptr);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    g_User = nullptr;
    g_Boxes.clear();
    ResetMirrorOptions();
    ToolSessionTest::TearDown();
  }
  // Has to be called before the sheet is opened: opening blocks until the dialog closes, and the
  // script is what closes it.
  void Play(std::function<void(HWND)> user) {
    g_User = std::move(user);
    g_UserRan = false;
    XxxSetPumpHook(PlayUser, nullptr);
  }
  void Done() {
    XxxSetPumpHook(nullptr, nullptr);
    // The expectations inside a script count only if it ran. Without this check, a sheet that
    // never opened could leave them silently unevaluated.
    EXPECT_TRUE(g_UserRan);
  }
};

TEST_F(MirrorSheetTest, ANonSquareMapGetsNoTrianglePageAndTheBoxesFollowTheWords) {
  // The answers start at values the test does not expect, so a Run that failed to write them would
  // be noticed.
  EMirrorPage page = EMirrorPage::Triangle;
  std::uint32_t word = 0;
  Play([](HWND sheet) {
    char caption[64] = "";
    GetWindowTextA(sheet, caption, sizeof caption);
    EXPECT_STREQ(caption, kMirrorSheetCaption);
    EXPECT_EQ(Tabs(sheet), (std::vector<std::string>{"Mirror", "Rectangle mirror"}));
    // 0x1 | 0x20 | 0x100 | 0x800: upper left, vertical, 180, flipped vertically.
    HWND mirror = Page(sheet);
    ASSERT_NE(mirror, nullptr);
    const bool expected[][2] = {{true, false}, {false, false}, {false, false}, {false, false}};
    // Only the upper left bit is set among the positions of 0x921, so the first box is checked and
    // the other three are clear.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Checked(mirror, kMirrorQuarterBoxes[i]), expected[i][0]) << i;
    EXPECT_FALSE(Checked(mirror, kMirrorTypeRadios[0]));
    EXPECT_TRUE(Checked(mirror, kMirrorTypeRadios[1]));
    EXPECT_TRUE(Checked(mirror, kMirrorTurnRadios[2]));
    EXPECT_FALSE(Checked(mirror, kMirrorTurnRadios[0]));
    EXPECT_FALSE(Checked(mirror, kMirrorFlipBoxes[0]));
    EXPECT_TRUE(Checked(mirror, kMirrorFlipBoxes[1]));
    char centralLabel[32] = "";
    GetDlgItemTextA(mirror, kMirrorTypeRadios[2], centralLabel, sizeof centralLabel);
    EXPECT_STREQ(centralLabel, "Central");
    // The rectangle page with its stored corner; OK there runs it even
    // though the mirror page was changed.
    Click(mirror, kMirrorQuarterBoxes[1]);
    // Pages are numbered by what the sheet holds. Without the triangle page, index 1 is the
    // rectangle page; on a square map it is the triangle page.
    ASSERT_TRUE(SheetOf(sheet)->SetActivePage(1));
    HWND rectangle = Page(sheet);
    // The stored corner is the value 2 passed to Run, and it selects the radio button with that
    // index.
    EXPECT_TRUE(Checked(rectangle, kRectangleRadios[2]));
    Click(rectangle, kRectangleRadios[3]);
    Click(sheet, IDOK);
  });
  // Run returns once the script has clicked OK. The page and word then describe the rectangle
  // page: radio 3 gives the word 3.
  const bool ok = EditorMirrorSheet().Run(false, 0x921, kTriangleMirrorDefault, 2, &page, &word);
  Done();
  ASSERT_TRUE(ok);
  EXPECT_EQ(page, EMirrorPage::Rectangle);
  EXPECT_EQ(word, 3u);
  EXPECT_TRUE(g_Boxes.empty());
}

TEST_F(MirrorSheetTest, ARefusedChoiceKeepsTheSheetOpenWithItsMessage) {
  EMirrorPage page = EMirrorPage::Rectangle;
  std::uint32_t word = 0;
  bool openAfterRefusal = false;
  std::vector<std::string> tabs;
  // Capturing by reference is sound because the script runs inside Run, while these locals are
  // still alive. They are checked after the sheet has closed.
  Play([&](HWND sheet) {
    tabs = Tabs(sheet);
    HWND mirror = Page(sheet);
    ASSERT_NE(mirror, nullptr);
    // Upper left (checked by the default word) and lower right through the centre.
    Click(mirror, kMirrorQuarterBoxes[3]);
    Click(mirror, kMirrorTypeRadios[2]);
    Click(sheet, IDOK);
    // Staying open means that the same dialog is still the running one and the same page is still
    // active, so the script can go on with its handles.
    openAfterRefusal = XxxRunningModalDialog() == sheet && Page(sheet) == mirror;
    // Vertical with a quarter turn: the rotation is refused.
    Click(mirror, kMirrorTypeRadios[1]);
    Click(mirror, kMirrorTurnRadios[1]);
    Click(sheet, IDOK);
    // A half turn is allowed.
    Click(mirror, kMirrorTurnRadios[2]);
    // Third OK: the positions and type are unchanged since the second, and only the turn went from
    // 90 to 180, which is enough for the word to pass.
    Click(sheet, IDOK);
  });
  // The page starts as Rectangle, so the Normal expected below has to come from Run.
  const bool ok = EditorMirrorSheet().Run(true, kNormalMirrorDefault, kTriangleMirrorDefault, 0, &page, &word);
  Done();
  EXPECT_EQ(tabs, (std::vector<std::string>{"Mirror", "Triangle mirror", "Rectangle mirror"}));
  EXPECT_TRUE(openAfterRefusal);
  // Comparing the whole list shows the order of the two refusals and also that the third OK raised
  // no box.
  EXPECT_EQ(g_Boxes, (std::vector<std::string>{kMirrorCombinationText, kMirrorRotationText}));
  ASSERT_TRUE(ok);
  EXPECT_EQ(page, EMirrorPage::Normal);
  EXPECT_EQ(word, kMirrorUpperLeft | kMirrorLowerRight | kMirrorVertical | kMirrorTurn180);
}

TEST_F(MirrorSheetTest, MoreMirroringRunsTheTrianglePageAndKeepsItsWord) {
  // Three triangles are refused; one with rotate left is taken.
  Play([](HWND sheet) {
    // The session's map is square, so index 1 is the triangle page here.
    ASSERT_TRUE(SheetOf(sheet)->SetActivePage(1));
    HWND triangle = Page(sheet);
    ASSERT_NE(triangle, nullptr);
    EXPECT_TRUE(Checked(triangle, kTriangleBoxes[0]));
    EXPECT_TRUE(Checked(triangle, kTriangleTurnRadios[1]));
    // The default word has the first triangle checked. Adding the second and third makes three
    // positions, which the first OK refuses.
    Click(triangle, kTriangleBoxes[1]);
    Click(triangle, kTriangleBoxes[2]);
    Click(sheet, IDOK);
    // Clicking the first two boxes again clears them and leaves the third, the lower triangle.
    // With rotate left and the mirror box this makes one position, and the second OK accepts it.
    Click(triangle, kTriangleBoxes[0]);
    Click(triangle, kTriangleBoxes[1]);
    Click(triangle, kTriangleTurnRadios[0]);
    Click(triangle, kTriangleMirrorBox);
    Click(sheet, IDOK);
  });
  // This goes through the stored words instead of Run's out parameters, so the result is read from
  // the option globals.
  ShowMirrorSheet(view);
  Done();
  EXPECT_EQ(g_Boxes, (std::vector<std::string>{kMirrorPositionsText}));
  EXPECT_EQ(g_TriangleMirrorOptions, kTriangleLower | kTriangleRotateLeft | kTriangleMirror);
  // Only the word of the page that was confirmed is stored; the other two keep their defaults.
  EXPECT_EQ(g_NormalMirrorOptions, kNormalMirrorDefault);
  EXPECT_EQ(g_RectangleMirrorOptions, kRectangleMirrorDefault);
}

TEST_F(MirrorSheetTest, CancelRunsNothingAndKeepsTheWords) {
  Play([](HWND sheet) {
    // A box is changed before Cancel. Otherwise unchanged words would prove nothing, as OK would
    // have stored the same value.
    Click(Page(sheet), kMirrorQuarterBoxes[1]);
    Click(sheet, IDCANCEL);
  });
  const std::uint32_t entries = document->undoCount;
  ShowMirrorSheet(view);
  Done();
  EXPECT_EQ(g_NormalMirrorOptions, kNormalMirrorDefault);
  // The same number of undo steps as before the sheet shows that no mirroring was recorded.
  EXPECT_EQ(document->undoCount, entries);
}

}  // namespace edmirrorsheet
