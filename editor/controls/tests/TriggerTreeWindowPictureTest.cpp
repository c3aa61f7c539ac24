// The trigger tree window as its records draw it: a tree of two triggers,
// the number editor open over a word of one line and the word row over
// another line with the word under the pointer red. The word row is made
// of child statics laid over the tree's own item rows, so the picture is
// the records' (the tree, its word windows and the editor popup over them
// at its screen place); it is compared with its reference picture (made
// once and looked at; remade only with VORNA_EDITOR_GOLDEN_REMAKE=1).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "editor/controls/InlineValueEditors.h"
#include "editor/controls/LineWordEditor.h"
#include "editor/controls/TriggerTreeCtrl.h"
#include "editor/controls/tests/TriggerWordFontsForTest.h"
#include "engine/tests/GoldenPicture.h"
#include "platform/mfc/MfcApp.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32Fonts.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Windows.h"
#include "platform/win32/Win32Paint.h"

namespace triggertreepicture {

class TriggerTreeWindowPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Started = true;
    ASSERT_TRUE(m_Frame.CreateEx(0, AfxRegisterWndClass(0), "Triggers", WS_POPUP | WS_CAPTION | WS_VISIBLE, 160, 120,
                                 360, 200, nullptr, nullptr));
    m_Owner.window = &m_Frame;
    ASSERT_TRUE(m_Tree.Create(&m_Owner, 1001, kTriggerRoleTriggers));
    CRect client;
    m_Frame.GetClientRect(&client);
    m_Tree.MoveWindow(0, 0, client.right, client.bottom);
    m_Owner.scenarioTree = &m_Tree;
    m_Fonts.Apply(m_Tree);
    m_Commands.BuildCommand("GetUnits DWORD TEXT", kTriggerItemConditionLine);
    m_Commands.BuildCommand("Wait FLOAT seconds", kTriggerItemActionLine);
    TheLineWordEditor().SetCommands(&m_Commands);
  }
  void TearDown() override {
    if (!m_Started) return;
    if (TheValueEditDlg().GetSafeHwnd() != nullptr) TheValueEditDlg().OnCancel();
    TheValueEditDlg().m_pTree = nullptr;
    TheLineWordEditor().SetCommands(nullptr);
    m_Frame.DestroyWindow();
    XxxTestPumpMessages();
    XxxMfcFreeTemporaryObjects();
  }
  // Where word index of the item's line lies (client coordinates).
  CPoint WordPoint(HTREEITEM item, int index) {
    CRect text;
    m_Tree.GetItemRect(item, &text, TRUE);
    LineWordEditor& words = TheLineWordEditor();
    words.AttachTo(&m_Tree);
    words.SetLine(m_Tree.GetItemText(item).GetString(), static_cast<int>(m_Tree.GetItemData(item)),
                  POINT{text.left, text.top});
    CRect word;
    words.GetWordWindow(index)->GetWindowRect(&word);
    m_Tree.ScreenToClient(&word);
    return CPoint(word.left + 2, text.top + 4);
  }

  bool m_Started = false;
  CWnd m_Frame;
  CTriggerTreeOwner m_Owner;
  CTriggerTreeCtrl m_Tree{"ScenarioTree"};
  TriggerCommandList m_Commands;
  CTriggerWordFontsForTest m_Fonts;
};

TEST_F(TriggerTreeWindowPictureTest, AHoveredLineWithItsWordsAndTheNumberEditorLookAsTheirReferencePicture) {
  HTREEITEM root = m_Tree.InsertTreeItem(TVI_ROOT, kTriggerRootFolder, TVI_LAST, 0, 0, kTriggerItemFolder);
  HTREEITEM intro = m_Tree.AddTriggerItem(root, "Trigger: \"Intro\"");
  HTREEITEM condition = m_Tree.AddConditionBlock(intro);
  HTREEITEM units =
      m_Tree.InsertTreeItem(condition, "(GetUnits 5 \"Guards\") > 3", TVI_LAST, kTriggerImageConditionLine,
                            kTriggerImageConditionLine, kTriggerItemConditionLine);
  HTREEITEM action = m_Tree.AddActionBlock(intro);
  HTREEITEM wait = m_Tree.InsertTreeItem(action, "Wait 2.5 seconds", TVI_LAST, kTriggerImageActionLine,
                                         kTriggerImageActionLine, kTriggerItemActionLine);
  m_Tree.AddNewTrigger(root);
  m_Tree.ExpandAll(TVE_EXPAND);
  m_Tree.SelectItem(nullptr);
  // A click on the first number opens the number editor over it.
  const CPoint five = WordPoint(units, 3);
  XxxTestMouseMove(m_Tree.GetSafeHwnd(), five.x, five.y);
  XxxTestClick(m_Tree.GetSafeHwnd(), five.x, five.y);
  ASSERT_EQ(m_Owner.inlineEditState, kInlineEditNumber);
  // The pointer rests on the other line's number: its words are laid over
  // it, the number red (the tree itself leaves the row alone while an
  // editor is open, so the row is laid out as a hover would).
  const CPoint number = WordPoint(wait, 2);
  CRect text;
  m_Tree.GetItemRect(wait, &text, TRUE);
  TheLineWordEditor().SetLine("Wait 2.5 seconds", kTriggerItemActionLine, POINT{text.left, text.top}, number.x);
  ASSERT_NE(TheLineWordEditor().GetHoveredWord(), nullptr);
  XxxTestPumpMessages();
  UpdateWindow(m_Frame.GetSafeHwnd());
  std::vector<DWORD> frame, editor;
  int width = 0, height = 0, editorWidth = 0, editorHeight = 0;
  ASSERT_TRUE(XxxCaptureWindowPicture(m_Frame.GetSafeHwnd(), &frame, &width, &height));
  ASSERT_TRUE(XxxCaptureWindowPicture(TheValueEditDlg().GetSafeHwnd(), &editor, &editorWidth, &editorHeight));
  // The popup over the frame where the screen shows it.
  CRect frameRect, editorRect;
  m_Frame.GetWindowRect(&frameRect);
  TheValueEditDlg().GetWindowRect(&editorRect);
  EXPECT_EQ(editorRect.Width(), kValueEditWidth);
  EXPECT_EQ(editorRect.Height(), kValueEditHeight);
  for (int y = 0; y < editorHeight; ++y) {
    for (int x = 0; x < editorWidth; ++x) {
      const int fx = editorRect.left - frameRect.left + x, fy = editorRect.top - frameRect.top + y;
      if (fx >= 0 && fy >= 0 && fx < width && fy < height)
        frame[static_cast<size_t>(fy * width + fx)] = editor[static_cast<size_t>(y * editorWidth + x)];
    }
  }
  SGoldenPicture shown;
  shown.width = width;
  shown.height = height;
  for (DWORD pixel : frame) {
    shown.bgra.push_back(static_cast<unsigned char>(pixel));
    shown.bgra.push_back(static_cast<unsigned char>(pixel >> 8));
    shown.bgra.push_back(static_cast<unsigned char>(pixel >> 16));
    shown.bgra.push_back(255);
  }
  const std::string reference = VornaSourcePath("/editor/controls/tests/fixtures/TriggerTreeWindow.tga");
  const char* remake = std::getenv("VORNA_EDITOR_GOLDEN_REMAKE");
  if (remake != nullptr && std::string(remake) == "1") {
    ASSERT_TRUE(GoldenWriteTga(reference, shown, true));
    GTEST_SKIP() << "the reference picture was written: " << reference;
  }
  const std::string failure =
      GoldenCompare(shown, reference, std::string(VORNA_BUILD_DIR) + "/golden-kept", "TriggerTreeWindow");
  EXPECT_TRUE(failure.empty()) << failure;
}

}  // namespace triggertreepicture
