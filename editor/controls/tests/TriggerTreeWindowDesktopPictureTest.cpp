// The trigger tree window on a display: the pointer (moved through the X
// server) rests on a line's number, and the word row laid over that line
// stands on the line's own row of the tree as the screen shows it. The
// window as the screen shows it is compared with its reference picture
// (made once and looked at; remade only with VORNA_EDITOR_GOLDEN_REMAKE=1).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "VornaTestPaths.h"
#include "editor/controls/LineWordEditor.h"
#include "editor/controls/TriggerTreeCtrl.h"
#include "editor/controls/tests/TriggerWordFontsForTest.h"
#include "engine/tests/GoldenPicture.h"
#include "platform/mfc/MfcApp.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Windows.h"
#include "platform/wx/WxDesktop.h"
#include "platform/wx/WxTestInput.h"

namespace triggertreedesktoppicture {

class TriggerTreeWindowDesktopPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display (scripts/test.sh starts Xvfb)";
    ASSERT_TRUE(XxxStartDesktop(0, nullptr));
    m_bDesktop = true;
    m_Fonts = new CTriggerWordFontsForTest;
    ASSERT_TRUE(m_Frame.CreateEx(0, AfxRegisterWndClass(0), "Triggers", WS_POPUP | WS_CAPTION | WS_VISIBLE, 160, 120,
                                 360, 200, nullptr, nullptr));
    m_Owner.window = &m_Frame;
    ASSERT_TRUE(m_Tree.Create(&m_Owner, 1001, kTriggerRoleTriggers));
    CRect client;
    m_Frame.GetClientRect(&client);
    m_Tree.MoveWindow(0, 0, client.right, client.bottom);
    m_Owner.scenarioTree = &m_Tree;
    m_Fonts->Apply(m_Tree);
    m_Commands.BuildCommand("GetUnits DWORD TEXT", kTriggerItemConditionLine);
    m_Commands.BuildCommand("Wait FLOAT seconds", kTriggerItemActionLine);
    TheLineWordEditor().SetCommands(&m_Commands);
  }
  void TearDown() override {
    if (!m_bDesktop) return;
    TheLineWordEditor().SetCommands(nullptr);
    m_Frame.DestroyWindow();
    XxxTestPumpMessages();
    XxxMfcFreeTemporaryObjects();
    delete m_Fonts;
    XxxStopDesktop();
  }

  bool m_bDesktop = false;
  CWnd m_Frame;
  CTriggerTreeOwner m_Owner;
  CTriggerTreeCtrl m_Tree{"ScenarioTree"};
  TriggerCommandList m_Commands;
  CTriggerWordFontsForTest* m_Fonts = nullptr;
};

TEST_F(TriggerTreeWindowDesktopPictureTest, AHoveredLinesWordsStandOnItsRowAsTheScreenShowsIt) {
  HTREEITEM root = m_Tree.InsertTreeItem(TVI_ROOT, kTriggerRootFolder, TVI_LAST, 0, 0, kTriggerItemFolder);
  HTREEITEM intro = m_Tree.AddTriggerItem(root, "Trigger: \"Intro\"");
  HTREEITEM condition = m_Tree.AddConditionBlock(intro);
  m_Tree.InsertTreeItem(condition, "(GetUnits 5 \"Guards\") > 3", TVI_LAST, kTriggerImageConditionLine,
                        kTriggerImageConditionLine, kTriggerItemConditionLine);
  HTREEITEM action = m_Tree.AddActionBlock(intro);
  HTREEITEM wait = m_Tree.InsertTreeItem(action, "Wait 2.5 seconds", TVI_LAST, kTriggerImageActionLine,
                                         kTriggerImageActionLine, kTriggerItemActionLine);
  m_Tree.AddNewTrigger(root);
  m_Tree.ExpandAll(TVE_EXPAND);
  m_Tree.SelectItem(nullptr);
  XxxDesktopSettle(20);
  // The pointer onto the number of the "Wait" line (its third word, as
  // the line's text lays it out).
  CRect text;
  ASSERT_TRUE(m_Tree.GetItemRect(wait, &text, TRUE));
  LineWordEditor& words = TheLineWordEditor();
  words.AttachTo(&m_Tree);
  words.SetLine("Wait 2.5 seconds", kTriggerItemActionLine, POINT{text.left, text.top});
  CRect number;
  words.GetWordWindow(2)->GetWindowRect(&number);
  m_Tree.ScreenToClient(&number);
  words.HideAll();
  // (Put back where it was at the end: a program shown later on this
  // display must not find the pointer over its window.)
  struct SPointerBack {
    int x = 0, y = 0;
    bool kept = XxxDesktopPointerOnScreen(&x, &y);
    ~SPointerBack() {
      if (kept) XxxDesktopMovePointerOnScreen(x, y);
    }
  } pointerBack;
  ASSERT_TRUE(XxxDesktopMovePointer(m_Tree.GetSafeHwnd(), number.left + 3, text.top + text.Height() / 2));
  XxxDesktopSettle(10);
  CColorLabel* hovered = words.GetHoveredWord();
  ASSERT_NE(hovered, nullptr);
  EXPECT_EQ(hovered, words.GetWordWindow(2));

  const std::string shot =
      std::string(VORNA_BUILD_DIR) + "/desktop-triggertree." + std::to_string(getpid()) + ".tga";
  ASSERT_TRUE(XxxDesktopScreenshot(m_Frame.GetSafeHwnd(), shot.c_str()));
  SGoldenPicture shown;
  const bool read = GoldenReadTga(shot, &shown);
  std::remove(shot.c_str());
  ASSERT_TRUE(read);
  // The hovered word's red is on the screen only within the line's row of
  // the tree.
  CRect row;
  ASSERT_TRUE(m_Tree.GetItemRect(wait, &row, FALSE));
  ::MapWindowPoints(m_Tree.GetSafeHwnd(), m_Frame.GetSafeHwnd(), reinterpret_cast<POINT*>(static_cast<RECT*>(&row)), 2);
  int inside = 0;
  int outside = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      const std::size_t at =
          (static_cast<std::size_t>(y) * static_cast<std::size_t>(shown.width) + static_cast<std::size_t>(x)) * 4;
      const bool red = shown.bgra[at + 2] > 200 && shown.bgra[at + 1] < 80 && shown.bgra[at + 0] < 80;
      if (!red) continue;
      if (y >= row.top && y < row.bottom) {
        ++inside;
      } else {
        ++outside;
      }
    }
  }
  EXPECT_GT(inside, 10);
  EXPECT_EQ(outside, 0);

  const std::string reference = VornaSourcePath("/editor/controls/tests/fixtures/TriggerTreeWindowDesktop.tga");
  const char* remake = std::getenv("VORNA_EDITOR_GOLDEN_REMAKE");
  if (remake != nullptr && std::string(remake) == "1") {
    ASSERT_TRUE(GoldenWriteTga(reference, shown, true));
    GTEST_SKIP() << "the reference picture was written: " << reference;
  }
  const std::string failure =
      GoldenCompare(shown, reference, std::string(VORNA_BUILD_DIR) + "/golden-kept", "TriggerTreeWindowDesktop");
  EXPECT_TRUE(failure.empty()) << failure;
}

}  // namespace triggertreedesktoppicture
