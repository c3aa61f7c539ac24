// The combo box and the popup menu on the recording backend: where the
// list opens, the items from a text, choosing, the texts shown, the list's
// width, removing the chosen item, the list kept out of layouts and closed
// with the box; the menu's items from a layout, its handlers, clearing and
// its size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/XmlDocument.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiComboBox.h"
#include "gui/controls/GuiPopupMenu.h"
#include "gui/controls/tests/GuiControlsFixture.h"

namespace {

using gui_controls_test::Mouse;

// Copies each announced text into a string, so the record stays valid when the item it came from
// is removed.
struct SChanges {
  std::vector<std::string> texts;
  INT OnChange(CGuiComboBox*, const char* text) {
    texts.emplace_back(text);
    return 0;
  }
};

// One recorder for clicks, openings and closings. Separate instances let a test tell the menu's
// own handlers from those of a single item.
struct SClicks {
  std::vector<std::string> items;
  int opened = 0, closed = 0;
  INT OnClick(CGuiItemView*, CGuiItem* item) {
    items.emplace_back(item->GetText().GetText());
    return 0;
  }
  INT OnOpen() {
    ++opened;
    return 0;
  }
  INT OnClose() {
    ++closed;
    return 0;
  }
};

// Saves the object as a layout and returns the text, for searching or loading back. The string is
// built from the buffer's range, so it needs no terminating zero.
std::string Written(CGuiObject& object) {
  CXmlDocument document;
  document.Create("CGuiObject");
  object.SaveXml(document.GetRoot(), false);
  std::vector<char> bytes;
  document.SaveToMemory(bytes);
  return std::string(bytes.begin(), bytes.end());
}

// Controls made by these tests belong to the desktop and live until TearDown, so the tests do not
// delete them. This matters for local sinks and items, which end earlier than the controls using
// them.
class GuiComboBoxTest : public gui_controls_test::GuiControlsFixture {
 protected:
  void TearDown() override {
    GuiSetCapture(nullptr, false);
    if (CGuiDesktop* desktop = GuiGetActiveDesktop()) {
      while (desktop->GetChildCount() > 0) delete desktop->RemoveChild(desktop->GetChildAt(0));
    }
    GuiControlsFixture::TearDown();
  }
  CGuiComboBox* Box(INT top) {
    // 100 wide and 20 high at x 10; the expected list positions and the list's smallest width
    // below follow from these numbers.
    auto* box = new CGuiComboBox("Choice", SRect{10, top, 110, top + 20});
    GuiGetActiveDesktop()->AddChild(box);
    return box;
  }
  // Reads the direct children of the root in order and does not descend into deeper levels.
  static std::vector<std::string> Texts(CGuiItem* root) {
    std::vector<std::string> texts;
    for (INT i = 0; i < root->GetSubItemCount(); ++i) texts.emplace_back(root->GetSubItem(i)->GetText().GetText());
    return texts;
  }
};

TEST_F(GuiComboBoxTest, TheListOpensBelowTheBoxOrAboveItNearTheDesktopsBottom) {
  const SRect desktop = GuiGetActiveDesktop()->GetObjectRect();
  // The bottom edge is part of the rectangle, hence the + 1.
  const INT height = desktop.bottom - desktop.top + 1;
  struct SCase {
    INT top;
    bool above;
  } const cases[] = {{10, false}, {height - 30, true}};
  for (const SCase& c : cases) {
    CGuiComboBox* box = Box(c.top);
    box->SetComboItems("one\ntwo\nthree");
    const INT listHeight = box->GetList()->GetObjectRect().Height();
    // Guards the case above: a list that fitted below the lower box would have no reason to open
    // upwards.
    ASSERT_GT(listHeight, 40);
    EXPECT_EQ(box->OnMouseEvent(Mouse(5, 5, true, true)), 1);
    ASSERT_EQ(GuiGetPopup(), box->GetList()) << c.top;
    EXPECT_TRUE(box->GetList()->IsVisible());
    // Below, the list starts where the box ends: top 10 gives 30. Above, it ends where the box
    // starts, so its own height is subtracted.
    EXPECT_EQ(g_pGui->m_PopupOffset.y, c.above ? c.top - listHeight : c.top + 20) << c.top;
    EXPECT_EQ(g_pGui->m_PopupOffset.x, 10);
    box->CloseList();
    EXPECT_EQ(GuiGetPopup(), nullptr);
    EXPECT_FALSE(box->GetList()->IsVisible());
  }
}

TEST_F(GuiComboBoxTest, ItemsFromATextAreItsLinesAndChoosingOneAnnouncesItsText) {
  CGuiComboBox* box = Box(10);
  SChanges changes;
  CGuiComboEventSink sink(&changes, &SChanges::OnChange);
  box->m_OnChange.Add(&sink);
  box->SetPropertyFromTextByName("EmptyText", "(pick one)");
  box->SetPropertyByName("Items", "A\nB\n\nC\n");
  // The blank line in the middle becomes an item of its own, but the line break at the end adds
  // none: four items, not five.
  EXPECT_EQ(Texts(box->GetRoot()), (std::vector<std::string>{"A", "B", "", "C"}));
  EXPECT_STREQ(box->GetShownText().GetText(), "(pick one)");
  EXPECT_EQ(box->GetSelectedItem(), nullptr);
  // A release over the open list chooses the row under it.
  box->OnMouseEvent(Mouse(5, 5, true, true));
  CGuiItemView* list = box->GetList();
  // Row positions are relative to the client area, so its top is added, and 2 more to land inside
  // row 1.
  const INT y = list->GetRow(1).nTop + list->GetClientRect().top + 2;
  // The list is sent its events directly, so it has to be named as the object under the mouse
  // first.
  GuiSetObjectUnderMouse(list);
  list->OnMouseEvent(Mouse(5, y, true, true));
  list->OnMouseEvent(Mouse(5, y, false, false));
  EXPECT_EQ(changes.texts, (std::vector<std::string>{"B"}));
  EXPECT_STREQ(box->GetShownText().GetText(), "B");
  // ForceText always shows.
  box->SetPropertyFromTextByName("ForceText", "Forced");
  EXPECT_STREQ(box->GetShownText().GetText(), "Forced");
  box->SetPropertyFromTextByName("ForceText", "");
  // The blank item holds row 2, so C is row 3. Index 4 is past the end and leaves the choice as it
  // is.
  box->SelectIndex(3);
  EXPECT_STREQ(box->GetShownText().GetText(), "C");
  box->SelectIndex(4);
  EXPECT_STREQ(box->GetShownText().GetText(), "C");
  // DefItem matches without regard to case, so "a" finds "A". FindComboItemByText compares
  // exactly, which is why "c" finds nothing below.
  box->SetPropertyFromTextByName("DefItem", "a");
  EXPECT_STREQ(box->GetShownText().GetText(), "A");
  EXPECT_EQ(box->GetComboRow(box->FindComboItemByText("C")), 3);
  EXPECT_EQ(box->FindComboItemByText("c"), nullptr);
  // The box lives until TearDown, after this local sink is gone, so it must not keep a pointer to
  // it.
  box->m_OnChange.Remove(&sink);
}

TEST_F(GuiComboBoxTest, AnItemWithAnIconShowsOnlyItsIcon) {
  CGuiComboBox* box = Box(10);
  CW3Texture* flag = Icon("Gui\\Flag.tga", 12, 10, 0xFF2040F0u);
  CGuiItem* item = box->AddItem("Blue", flag);
  // The number is the key SelectByData looks for; it is not the row, which is 0 here.
  item->SetUserData(5);
  ASSERT_TRUE(box->SelectByData(5));
  EXPECT_STREQ(box->GetShownText().GetText(), "");
  DrawAlone(*box);
  ASSERT_EQ(QuadsOf(flag).size(), 1u);
  EXPECT_EQ(QuadsOf(flag)[0].dest.right - QuadsOf(flag)[0].dest.left, 12);
}

TEST_F(GuiComboBoxTest, ALongItemWidensTheListAndRemovingItDoesNotNarrowIt) {
  CGuiComboBox* box = Box(10);
  box->AddItem("short", nullptr);
  const INT narrow = box->GetList()->GetObjectRect().Width();
  // A short item leaves the list as wide as the box, 110 - 10 = 100.
  EXPECT_EQ(narrow, 100);
  const char* longText = "a rather long entry that does not fit the box";
  box->AddItem(longText, nullptr)->SetUserData(9);
  const INT wide = box->GetList()->GetObjectRect().Width();
  // The text's width plus 2 on either side. Removing the item later keeps this width, since the
  // list grows with its items but does not shrink.
  EXPECT_EQ(wide, Measure(longText).x + 2 + 2);
  EXPECT_TRUE(box->RemoveComboItemByData(9));
  EXPECT_EQ(box->GetItemCount(), 1);
  EXPECT_EQ(box->GetList()->GetObjectRect().Width(), wide);
  // The item went with the first call, so the second finds nothing. Removal by text is exact as
  // well: "SHORT" does not match "short".
  EXPECT_FALSE(box->RemoveComboItemByData(9));
  EXPECT_FALSE(box->RemoveComboItemByText("SHORT"));
  EXPECT_EQ(box->GetItemCount(), 1);
}

TEST_F(GuiComboBoxTest, RemovingTheChosenItemShowsTheEmptyText) {
  CGuiComboBox* box = Box(10);
  box->SetEmptyText("none");
  box->SetComboItems("red\ngreen");
  // Choosing by text ignores case, while the removal below is given the exact text.
  ASSERT_TRUE(box->SelectByText("GREEN"));
  EXPECT_STREQ(box->GetShownText().GetText(), "green");
  EXPECT_TRUE(box->RemoveComboItemByText("green"));
  EXPECT_EQ(box->GetSelectedItem(), nullptr);
  EXPECT_STREQ(box->GetShownText().GetText(), "none");
  // Draws once with the chosen item gone and again after Clear with no items left; a pointer still
  // kept to a removed item would be used here.
  DrawAlone(*box);
  box->Clear();
  EXPECT_EQ(box->GetItemCount(), 0);
  DrawAlone(*box);
}

TEST_F(GuiComboBoxTest, TheListIsNeverWrittenIntoALayout) {
  CGuiComboBox* box = Box(10);
  box->SetComboItems("x\ny");
  const std::string text = Written(*box);
  // The list is a child of the box, yet its name must not appear in the saved text. The items
  // travel in the Items property instead.
  EXPECT_EQ(text.find("CComboBox::ItemView"), std::string::npos) << text;
  EXPECT_NE(text.find("Items"), std::string::npos);
  EXPECT_TRUE(box->IsChild(box->GetList()));
  // Loaded back onto a new box: the same items, one list.
  auto* again = new CGuiComboBox("Again", SRect{0, 0, 80, 20});
  GuiGetActiveDesktop()->AddChild(again);
  EXPECT_TRUE(again->LoadXmlText(text.c_str()));
  EXPECT_EQ(Texts(again->GetRoot()), (std::vector<std::string>{"x", "y"}));
  // A new box already has its list, so loading must fill that one and not add a second child.
  EXPECT_EQ(again->GetChildCount(), 1);
}

TEST_F(GuiComboBoxTest, DisablingOrHidingTheBoxClosesItsList) {
  // The first turn disables the box, the second hides it. Both must close the popup, hide the list
  // and free the capture.
  for (int way = 0; way < 2; ++way) {
    CGuiComboBox* box = Box(10);
    box->SetComboItems("x\ny");
    box->OnMouseEvent(Mouse(5, 5, true, true));
    ASSERT_EQ(GuiGetPopup(), box->GetList());
    if (way == 0) {
      box->SetDisabled(true);
      // A disabled box returns 0 for a press that an enabled one takes with 1.
      EXPECT_EQ(box->OnMouseEvent(Mouse(5, 5, true, true)), 0);
    } else {
      box->SetVisible(false);
    }
    EXPECT_EQ(GuiGetPopup(), nullptr) << way;
    EXPECT_FALSE(box->GetList()->IsVisible());
    EXPECT_EQ(GuiGetCapture(), nullptr);
  }
}

// Reuses the combo box fixture for its helpers and for the clean-up that empties the desktop.
class GuiPopupMenuTest : public GuiComboBoxTest {
 protected:
  CGuiPopupMenu* Menu() {
    auto* menu = new CGuiPopupMenu("Menu", SRect{0, 0, 10, 10});
    GuiGetActiveDesktop()->AddChild(menu);
    // The menu starts hidden, and its 10 by 10 rectangle is a placeholder until it is measured.
    menu->SetVisible(false);
    return menu;
  }
};

TEST_F(GuiPopupMenuTest, ItemsFromALayoutSkipEmptyPiecesAndTheMenuOpens) {
  CGuiPopupMenu* menu = Menu();
  ASSERT_TRUE(menu->LoadXmlText(
      "<CGuiObject Class=\"CGuiPopupMenu\" Name=\"Menu\" ObjectRect=\"0 0 10 10\">"
      "<Property Name=\"Items\">a||b|</Property></CGuiObject>"));
  // Unlike the lines of a combo box, empty pieces between bars are dropped: "a||b|" gives two
  // items, and is written back as "a|b".
  EXPECT_EQ(Texts(menu->GetRootItem()), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(menu->IsDisabled());
  EXPECT_STREQ(menu->PropertyToTextByName("Items").GetText(), "");
  GuiShowPopup(0, 0, menu);
  EXPECT_EQ(GuiGetPopup(), menu);
  GuiClosePopup(menu);
  // Written back as one text.
  const std::string text = Written(*menu);
  EXPECT_NE(text.find(">a|b<"), std::string::npos) << text;
  // A layout without items leaves the menu shut.
  ASSERT_TRUE(menu->LoadXmlText("<CGuiObject Class=\"CGuiPopupMenu\" Name=\"Menu\" ObjectRect=\"0 0 10 10\"/>"));
  // Loading replaces the earlier items, here with none. An empty menu is disabled, and
  // GuiShowPopup does nothing for a disabled one.
  EXPECT_EQ(menu->GetMenuItemCount(), 0);
  EXPECT_TRUE(menu->IsDisabled());
  GuiShowPopup(0, 0, menu);
  EXPECT_EQ(GuiGetPopup(), nullptr);
}

TEST_F(GuiPopupMenuTest, AnItemRunsItsOwnHandlersAndAClickClosesTheMenu) {
  CGuiPopupMenu* menu = Menu();
  SClicks general, own;
  CGuiItemEventSink generalSink(&general, &SClicks::OnClick);
  CGuiItemEventSink ownSink(&own, &SClicks::OnClick);
  CGuiMenuEventSink openSink(&general, &SClicks::OnOpen);
  CGuiMenuEventSink closeSink(&general, &SClicks::OnClose);
  menu->m_OnClick.Add(&generalSink);
  menu->m_OnOpen.Add(&openSink);
  menu->m_OnClose.Add(&closeSink);
  menu->AddMenuItem("Invite");
  // AddMenuItem returns the new item's own handler list, to which the sink is added. The list of
  // "Invite" stays empty.
  menu->AddMenuItem("Whisper")->Add(&ownSink);
  // The expected texts add up over the cases, since the recorders are not reset. generalSink is
  // attached throughout, so its empty record shows that an item with its own list, even an empty
  // one, bypasses the menu's OnClick.
  struct SCase {
    INT row;
    std::vector<std::string> general, own;
  } const cases[] = {
      {0, {}, {}},             // an empty handler list runs nothing
      {1, {}, {"Whisper"}},    // its own handlers, not the menu's
  };
  for (const SCase& c : cases) {
    GuiShowPopup(0, 0, menu);
    ASSERT_EQ(GuiGetPopup(), menu);
    menu->ClickRow(c.row);
    EXPECT_EQ(GuiGetPopup(), nullptr);
    EXPECT_FALSE(menu->IsVisible());
    EXPECT_EQ(general.items, c.general);
    EXPECT_EQ(own.items, c.own);
  }
  // Two cases, each with one opening and one closing, the closing caused by the click itself.
  EXPECT_EQ(general.opened, 2);
  EXPECT_EQ(general.closed, 2);
  // Items from a layout have no lists of their own: the menu's OnClick.
  menu->m_OnClick.Remove(&generalSink);
  menu->m_OnClick.Add(&generalSink);
  menu->LoadXmlText(
      "<CGuiObject Class=\"CGuiPopupMenu\" Name=\"Menu\" ObjectRect=\"0 0 10 10\"><Property Name=\"Items\">x</Property>"
      "</CGuiObject>");
  GuiShowPopup(0, 0, menu);
  menu->ClickRow(0);
  EXPECT_EQ(general.items, (std::vector<std::string>{"x"}));
  menu->m_OnOpen.Remove(&openSink);
  menu->m_OnClose.Remove(&closeSink);
}

TEST_F(GuiPopupMenuTest, AClearedMenuDoesNotOpenUntilAnItemIsAdded) {
  CGuiPopupMenu* menu = Menu();
  menu->AddMenuItem("one");
  menu->ClearMenu();
  EXPECT_TRUE(menu->IsDisabled());
  EXPECT_EQ(menu->GetRowCount(), 0);
  GuiShowPopup(0, 0, menu);
  EXPECT_EQ(GuiGetPopup(), nullptr);
  EXPECT_EQ(GuiGetCapture(), nullptr);
  // Adding an item enables the menu again; nothing else has to be called before it can open.
  menu->AddMenuItem("two");
  GuiShowPopup(0, 0, menu);
  EXPECT_EQ(GuiGetPopup(), menu);
}

TEST_F(GuiPopupMenuTest, TheMenuIsSizedToItsWidestItemEachTimeItOpens) {
  CGuiPopupMenu* menu = Menu();
  menu->AddMenuItem("Kick");
  GuiShowPopup(0, 0, menu);
  CW3Font* font = menu->GetFont();
  // The text's width plus 4. The expected value is measured with the menu's own font, so it holds
  // for whatever font the fixture provides.
  EXPECT_EQ(menu->GetObjectRect().Width(), GuiMeasureText(font, "Kick", -1, 220, 0).x + 4);
  EXPECT_EQ(menu->GetObjectRect().Height(), menu->GetContentHeight());
  GuiClosePopup(menu);
  // Added while the menu is closed, so the new width shows that the size is worked out again at
  // the next opening.
  menu->AddMenuItem("Add to the friends list");
  GuiShowPopup(0, 0, menu);
  EXPECT_EQ(menu->GetObjectRect().Width(), GuiMeasureText(font, "Add to the friends list", -1, 220, 0).x + 4);
  EXPECT_EQ(menu->GetObjectRect().Height(), menu->GetContentHeight());
}

TEST_F(GuiPopupMenuTest, AFrameOfMoreThanSixPiecesAddsItsBordersToTheSize) {
  CGuiPopupMenu* menu = Menu();
  menu->AddMenuItem("Kick");
  // Eight pieces, each 6 wide and 5 high. The width grows by 6 on both sides and the height by 5
  // at top and bottom.
  CW3Texture* frame = Icon("Gui\\Edge000.tga", 6, 5, 0xFF806040u, 8);
  ASSERT_NE(frame, nullptr);
  menu->SetPropertyByName("TextureFrame", frame);
  // Measures without opening the menu, so the frame's effect on the size is tested on its own.
  menu->MeasureMenu();
  const INT text = GuiMeasureText(menu->GetFont(), "Kick", -1, 220, 0).x;
  EXPECT_EQ(menu->GetObjectRect().Width(), text + 4 + 6 + 6);
  EXPECT_EQ(menu->GetObjectRect().Height(), menu->GetContentHeight() + 5 + 5);
  // Six pieces or fewer: no borders.
  CW3Texture* small = Icon("Gui\\Thin000.tga", 6, 5, 0xFF806040u, 5);
  // With five pieces the same 6 by 5 size adds nothing, and the width falls back to the text plus
  // 4.
  menu->SetPropertyByName("TextureFrame", small);
  menu->MeasureMenu();
  EXPECT_EQ(menu->GetObjectRect().Width(), text + 4);
}

TEST_F(GuiPopupMenuTest, ARightClickOpensTheMenuAnObjectNames) {
  auto* owner = new CGuiItemView("Friends", SRect{20, 20, 200, 200});
  GuiGetActiveDesktop()->AddChild(owner);
  // The item lives on the stack while the view showing it stays on the desktop until TearDown, so
  // the view has to let go of it before the test ends.
  CGuiItem friends;
  CGuiItemView::AddItem(&friends, "Someone", nullptr);
  owner->SetRootItem(&friends);
  auto* menu = new CGuiPopupMenu("FriendMenu", SRect{0, 0, 10, 10});
  menu->AddMenuItem("Remove");
  owner->SetPopup(menu);
  menu->SetVisible(false);
  SGuiMouseEvent right;
  right.x = 30;
  right.y = 8;
  // The menu opens on the press of the right button; no release is sent.
  right.bRightPressed = 1;
  right.bRightHeld = 1;
  EXPECT_EQ(owner->OnMouseEvent(right), 1);
  EXPECT_EQ(GuiGetPopup(), menu);
  EXPECT_TRUE(menu->IsVisible());
  GuiClosePopup(menu);
  // Detaches the view from the local item, which is destroyed on return while the view lives on.
  owner->SetRootItem(nullptr);
}

}  // namespace
