// The selector on the recording GUI: its controls with and without the
// sample layout, Ok with and without a selection, Cancel and the close
// button only hiding, and showing bringing it to the top of its parent.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui/GuiDesktop.h"
#include "menus/SelectorDlg.h"
#include "menus/tests/MenuTestSupport.h"

namespace {

// One report as the sink received it, with the text copied so that it stays valid after the
// dialog's list is cleared.
struct SSelectorChoice {
  std::string text;
  DWORD data;
};

// Dialogs come from Make, are children of m_pParent and report into m_Reported. Each test deletes
// its own dialog before TearDown deletes the parent.
class SelectorDlgTest : public menus_test::MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    m_pParent = new CGuiWindow("SelectorParent", -1, SRect{0, 0, 1280, 1024});
    GuiGetActiveDesktop()->AddChild(m_pParent);
  }
  void TearDown() override {
    delete m_pParent;
    MenuFixture::TearDown();
  }
  // A dialog made with the sample layout (or none), a child of the parent.
  CSelectorDlg* Make(bool withLayout) {
    // The layout has to be in place before the constructor runs. It stays there for the rest of
    // the test, so a test that wants both kinds must make the one without it first.
    if (withLayout) m_Files.Put(SELECTOR_LAYOUT, menus_test::SourceBytes("data/gui/inet/Selector.xml"));
    auto* dialog = new CSelectorDlg();
    m_pParent->AddChild(dialog);
    dialog->m_Selected.Add(&m_Sink);
    return dialog;
  }
  INT OnSelected(const char* text, DWORD data) {
    // A null text is recorded as "<null>" to keep it apart from an empty one. The report is stored
    // before the list is cleared, while the text passed in is still there to copy.
    m_Reported.push_back({text != nullptr ? text : "<null>", data});
    if (m_bClearOnReport) m_pCleared->ClearChoices();
    return 0;
  }
  CGuiWindow* m_pParent = nullptr;
  std::vector<SSelectorChoice> m_Reported;
  bool m_bClearOnReport = false;
  // Must be set whenever m_bClearOnReport is, since OnSelected uses it without a check.
  CSelectorDlg* m_pCleared = nullptr;
  CSelectorEventSink m_Sink{this, &SelectorDlgTest::OnSelected};
};

bool SelectorSameRect(const SRect& a, const SRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(SelectorDlgTest, MakesItsControlsHiddenWithOrWithoutTheLayout) {
  for (const bool withLayout : {false, true}) {
    SCOPED_TRACE(withLayout ? "sample layout" : "no layout");
    CSelectorDlg* dialog = Make(withLayout);
    EXPECT_STREQ(dialog->GetName().GetText(), "selector");
    EXPECT_FALSE(dialog->IsVisible());
    EXPECT_TRUE(SelectorSameRect(dialog->GetObjectRect(), SRect{720, 30, 1120, 460}));
    // The controls' places count from the dialog's own corner: it is 400 wide (720 to 1120), and
    // the list runs from 10 to 390 within it.
    const std::pair<const char*, SRect> controls[] = {
        {"items", SRect{10, 30, 390, 370}}, {"Ok", SRect{10, 380, 170, 420}}, {"Cancel", SRect{230, 380, 390, 420}}};
    for (const auto& [name, rect] : controls) {
      CGuiObject* found = dialog->FindChild(name, false);
      ASSERT_NE(found, nullptr) << name;
      EXPECT_TRUE(SelectorSameRect(found->GetObjectRect(), rect)) << name;
    }
    // The layout dresses the code's controls; it makes no second one.
    EXPECT_EQ(dialog->FindChild("items", false), dialog->ItemView());
    EXPECT_EQ(dialog->FindChild("Ok", false), dialog->OkButton());
    EXPECT_EQ(dialog->FindChild("Cancel", false), dialog->CancelButton());
    EXPECT_EQ(dialog->GetChildCount(), 3);
    EXPECT_STREQ(dialog->OkButton()->GetText().GetText(), "Ok");
    // Only the layout gives Cancel this colour, so the comparison shows that the layout was really
    // applied in the second pass and not in the first.
    EXPECT_EQ(dialog->CancelButton()->GetBackgroundColor() == 0xffc8a040u, withLayout);
    EXPECT_EQ(dialog->ItemView()->GetRootItem(), &dialog->RootItem());
    delete dialog;
  }
}

TEST_F(SelectorDlgTest, OkReportsTheSelectedItemOnceAndHides) {
  CSelectorDlg* dialog = Make(true);
  dialog->AddChoice("Bren", 11u);
  // An empty text is a choice like the others: it must be reported as "" with its data 12.
  dialog->AddChoice("", 12u);
  dialog->AddChoice("Tamsin", 13u);
  // Each row: the item selected, then what Ok reports.
  const struct {
    INT row;
    const char* text;
    DWORD data;
  } cases[] = {{0, "Bren", 11u}, {1, "", 12u}, {2, "Tamsin", 13u}};
  for (const auto& c : cases) {
    m_Reported.clear();
    // Ok hid the dialog in the round before, so it is shown again each time.
    dialog->SetVisible(true);
    ASSERT_TRUE(dialog->ItemView()->SelectItem(dialog->RootItem().GetSubItem(c.row)));
    dialog->OkButton()->Click();
    ASSERT_EQ(m_Reported.size(), 1u) << c.row;
    EXPECT_EQ(m_Reported[0].text, c.text);
    EXPECT_EQ(m_Reported[0].data, c.data);
    EXPECT_FALSE(dialog->IsVisible());
  }
  delete dialog;
}

TEST_F(SelectorDlgTest, OkWithoutASelectionStaysOpenAndReportsNothing) {
  CSelectorDlg* dialog = Make(true);
  dialog->SetVisible(true);
  // The first click meets an empty list, the second a list with one choice that nobody selected.
  // Adding a choice must not select it.
  dialog->OkButton()->Click();
  dialog->AddChoice("Bren", 11u);
  dialog->OkButton()->Click();
  EXPECT_TRUE(m_Reported.empty());
  EXPECT_TRUE(dialog->IsVisible());
  delete dialog;
}

TEST_F(SelectorDlgTest, CancelAndCloseOnlyHide) {
  CSelectorDlg* dialog = Make(true);
  dialog->AddChoice("Bren", 11u);
  dialog->SetVisible(true);
  ASSERT_TRUE(dialog->ItemView()->SelectItem(dialog->RootItem().GetSubItem(0)));
  dialog->CancelButton()->Click();
  EXPECT_FALSE(dialog->IsVisible());
  // Cancel has already hidden it; without showing it again the check after Close would pass even
  // if Close did nothing.
  dialog->SetVisible(true);
  dialog->Close();
  EXPECT_FALSE(dialog->IsVisible());
  // Still the parent's child, with its choice and selection kept.
  EXPECT_TRUE(m_pParent->IsChild(dialog));
  EXPECT_EQ(dialog->RootItem().GetSubItemCount(), 1);
  EXPECT_EQ(dialog->ItemView()->GetSelectedItem(), dialog->RootItem().GetSubItem(0));
  EXPECT_TRUE(m_Reported.empty());
  delete dialog;
}

TEST_F(SelectorDlgTest, ShowingBringsItToTheTopOfItsParent) {
  CSelectorDlg* dialog = Make(true);
  auto* other = new CGuiWindow("Other", -1, SRect{0, 0, 200, 200});
  m_pParent->AddChild(other);
  // The other window is put on top first, index 0 being the top, so the dialog's rise can only
  // come from SetVisible.
  m_pParent->BringChildToTop(other);
  ASSERT_EQ(m_pParent->GetChildAt(0), other);
  dialog->SetVisible(true);
  EXPECT_EQ(m_pParent->GetChildAt(0), dialog);
  delete dialog;
}

TEST_F(SelectorDlgTest, AListenerThatEmptiesTheListDuringTheReport) {
  CSelectorDlg* dialog = Make(true);
  dialog->AddChoice("Bren", 11u);
  dialog->AddChoice("Tamsin", 13u);
  // The listener clears the list while Ok's click is still being handled, which removes the very
  // item being reported. The click must still report once, with the right text, and hide the
  // dialog.
  m_bClearOnReport = true;
  m_pCleared = dialog;
  dialog->SetVisible(true);
  ASSERT_TRUE(dialog->ItemView()->SelectItem(dialog->RootItem().GetSubItem(1)));
  dialog->OkButton()->Click();
  ASSERT_EQ(m_Reported.size(), 1u);
  EXPECT_EQ(m_Reported[0].text, "Tamsin");
  EXPECT_EQ(dialog->RootItem().GetSubItemCount(), 0);
  EXPECT_EQ(dialog->ItemView()->GetSelectedItem(), nullptr);
  EXPECT_FALSE(dialog->IsVisible());
  delete dialog;
}

}  // namespace
