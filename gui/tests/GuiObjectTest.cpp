// The object tree, the property registry and hit testing without a device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/system/Measure.h"
#include "gui/GuiInteraction.h"
#include "gui/tests/GuiTestSupport.h"

namespace {

class GuiObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { GuiResetInteraction(); }
  void TearDown() override { GuiResetInteraction(); }
};

// A subclass with a property of its own and one that shadows a base name.
class CShadowingObject : public CTestGuiObject {
 public:
  CShadowingObject() : CTestGuiObject("Shadow", SRect{0, 0, 10, 10}, GUI_CLASS_USERCONTROL) {
    m_nOwnIndex = RegisterProperty(&m_nCount, "Count", GUI_PROP_INT);
    m_nShadowIndex = RegisterProperty(&m_OtherToolTip, "ToolTip", GUI_PROP_STRING);
    m_nCount = 7;
    m_OtherToolTip = "own";
    ResetPropertyDefaults();
  }
  INT m_nCount = 0;
  CGuiString m_OtherToolTip;
  INT m_nOwnIndex = -1;
  INT m_nShadowIndex = -1;
};

std::vector<std::string> ChildOrder(const CGuiObject& parent) {
  std::vector<std::string> names;
  for (INT i = 0; i < parent.GetChildCount(); ++i) names.push_back(parent.GetChildAt(i)->GetName().GetText());
  return names;
}

TEST_F(GuiObjectTest, BasePropertiesHaveStableNumbersKindsAndDefaults) {
  struct SRow {
    const char* name;
    INT kind;
    const char* defaultText;
  };
  const SRow rows[GUI_PROPNUM_BASE_COUNT] = {
      {"Popup", 10, ""},           {"ToolTip", 10, ""},         {"Background", 17, ""},
      {"BackgroundMode", 20, "Tiled"}, {"BackgroundColor", 7, "ffffff"}, {"Disabled", 1, "no"},
      {"FocusMode", 19, "NoFocus"}, {"Visible", 1, "yes"},      {"ClipChildren", 1, "yes"},
      {"TrackMouse", 1, "no"},     {"Cursor", 14, "normal"},    {"FixedSize", 1, "no"},
      {"FixedPos", 1, "no"},       {"Frame", 15, "NoFrame"},    {"FrameColor", 7, "ffffff"},
      {"TextureFrame", 17, ""},    {"FrameSize", 5, "1"},       {"ClientRect", 11, "0 0 100 50"},
      {"MinSize", 12, "0 0"},      {"MaxSize", 12, "32767 32767"}, {"Transparency", 5, "255"},
      {"AlwaysOnTop", 1, "no"},    {"ObjectRect", 11, "10 20 110 70"},
  };
  CTestGuiObject object("Panel", SRect{10, 20, 110, 70});
  ASSERT_EQ(object.GetPropertyCount(), 23);
  for (INT i = 0; i < 23; ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_STREQ(object.GetPropertyName(i).GetText(), rows[i].name);
    EXPECT_EQ(object.GetPropertyKind(i), rows[i].kind);
    EXPECT_STREQ(object.GetPropertyDesc(i)->pszKindName, GuiGetPropertyKindInfo(rows[i].kind)->pszName);
    EXPECT_EQ(object.FindPropertyIndex(rows[i].name), i);
    EXPECT_STREQ(object.PropertyToText(i).GetText(), rows[i].defaultText);
    EXPECT_TRUE(object.IsPropertyDefault(i));
  }
  // Bad numbers and names.
  EXPECT_EQ(object.GetPropertyKind(23), 0);
  EXPECT_EQ(object.GetPropertyKind(-1), 0);
  EXPECT_STREQ(object.GetPropertyName(23).GetText(), "");
  EXPECT_EQ(object.GetPropertyPtr(23), nullptr);
  EXPECT_EQ(object.GetPropertyPtr("visible"), nullptr);  // names keep their case
  EXPECT_EQ(object.FindPropertyIndex("visible"), -1);
  EXPECT_FALSE(object.SetPropertyByIndex(23, 1));
  EXPECT_FALSE(object.SetPropertyByName("NoSuchProperty", 1));
  EXPECT_STREQ(object.PropertyToText(23).GetText(), "");
}

TEST_F(GuiObjectTest, SubclassPropertiesFollowTheBaseAndShadowItsNames) {
  CShadowingObject object;
  EXPECT_EQ(object.m_nOwnIndex, 23);
  EXPECT_EQ(object.m_nShadowIndex, 24);
  EXPECT_EQ(object.FindPropertyIndex("ToolTip"), 24);
  // The defaults are those of a fresh object of the subclass.
  EXPECT_TRUE(object.IsPropertyDefault(object.m_nOwnIndex));
  EXPECT_TRUE(object.IsPropertyDefault(object.m_nShadowIndex));
  EXPECT_STREQ(object.PropertyToText(object.m_nOwnIndex).GetText(), "7");
  ASSERT_TRUE(object.SetPropertyByName("ToolTip", "by name"));
  EXPECT_STREQ(object.m_OtherToolTip.GetText(), "by name");
  EXPECT_STREQ(object.GetToolTip().GetText(), "");
  // The base one is still reached by its number.
  ASSERT_TRUE(object.SetPropertyByIndex(GUI_PROPNUM_TOOLTIP, "base"));
  EXPECT_STREQ(object.GetToolTip().GetText(), "base");
  object.m_nCount = 8;
  EXPECT_FALSE(object.IsPropertyDefault(object.m_nOwnIndex));
  EXPECT_FALSE(object.IsPropertyDefault(GUI_PROPNUM_TOOLTIP));
  EXPECT_FALSE(object.IsPropertyDefault(object.m_nShadowIndex));
}

TEST_F(GuiObjectTest, ResetPropertyDefaultsCapturesTheCurrentValues) {
  CTestGuiObject object("Panel", SRect{0, 0, 40, 30});
  object.SetPropertyByName("FrameSize", 3);
  object.SetPropertyByName("Popup", "Menu");
  EXPECT_FALSE(object.IsPropertyDefault(GUI_PROPNUM_FRAMESIZE));
  EXPECT_FALSE(object.IsPropertyDefault(GUI_PROPNUM_POPUP));
  object.ResetPropertyDefaults();
  for (INT i = 0; i < object.GetPropertyCount(); ++i) EXPECT_TRUE(object.IsPropertyDefault(i)) << i;
}

TEST_F(GuiObjectTest, SetPropertyStoresEachKindAndRoutesItsSetters) {
  CTestGuiObject object("Panel", SRect{0, 0, 40, 30});
  EXPECT_TRUE(object.SetPropertyByName("ObjectRect", SRect{5, 6, 25, 36}));
  EXPECT_EQ(object.GetObjectRect(), (SRect{5, 6, 25, 36}));
  // The base does not follow the object rectangle with the client one.
  EXPECT_EQ(object.GetClientRect(), (SRect{0, 0, 40, 30}));
  EXPECT_TRUE(object.SetPropertyByName("ClientRect", 1, 2, 3, 4));
  EXPECT_EQ(object.GetClientRect(), (SRect{1, 2, 3, 4}));
  EXPECT_TRUE(object.SetPropertyByName("MinSize", SPoint{3, 4}));
  EXPECT_EQ(object.GetMinSize(), (SPoint{3, 4}));
  EXPECT_TRUE(object.SetPropertyByName("BackgroundColor", 0xFF102030u));
  EXPECT_EQ(object.GetBackgroundColor(), 0xFF102030u);
  EXPECT_TRUE(object.SetPropertyByName("Transparency", 0x180));  // one byte of the word
  EXPECT_EQ(object.GetTransparency(), 0x80);
  EXPECT_TRUE(object.SetPropertyByName("Visible", 2));
  EXPECT_TRUE(object.IsVisible());
  EXPECT_TRUE(object.SetPropertyByName("Visible", 0));
  EXPECT_FALSE(object.IsVisible());
  EXPECT_TRUE(object.SetPropertyByName("Frame", GUI_FRAME_SUNKEN));
  EXPECT_EQ(object.GetFrame(), GUI_FRAME_SUNKEN);
}

TEST_F(GuiObjectTest, AlwaysOnTopByNameReordersAtOnceTheSetterDoesNot) {
  CTestGuiObject parent("Parent", SRect{0, 0, 100, 100});
  auto* a = new CTestGuiObject("A", SRect{});
  auto* b = new CTestGuiObject("B", SRect{});
  auto* c = new CTestGuiObject("C", SRect{});
  parent.AddChild(a);
  parent.AddChild(b);
  parent.AddChild(c);
  EXPECT_EQ(ChildOrder(parent), (std::vector<std::string>{"C", "B", "A"}));
  a->SetAlwaysOnTop(true);
  EXPECT_EQ(ChildOrder(parent), (std::vector<std::string>{"C", "B", "A"}));
  parent.BringChildToTop(a);
  EXPECT_EQ(ChildOrder(parent), (std::vector<std::string>{"A", "C", "B"}));
  ASSERT_TRUE(b->SetPropertyByName("AlwaysOnTop", 1));
  EXPECT_EQ(ChildOrder(parent), (std::vector<std::string>{"B", "A", "C"}));
  // Through the text form too.
  b->SetPropertyFromText(GUI_PROPNUM_ALWAYSONTOP, "no");
  EXPECT_EQ(ChildOrder(parent), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(GuiObjectTest, BringChildToTopKeepsAlwaysOnTopChildrenInFront) {
  struct SCase {
    std::vector<bool> onTop;  // of the children, front to back before
    int moved;
    std::vector<int> after;  // front to back
  };
  const SCase cases[] = {
      {{false, false, false}, 2, {2, 0, 1}},
      {{true, false, false}, 2, {0, 2, 1}},
      {{true, true, false}, 2, {0, 1, 2}},
      {{true, true, false}, 1, {1, 0, 2}},
      {{true, false, true}, 2, {2, 0, 1}},
      {{false, false, true}, 2, {2, 0, 1}},
      {{true, true, true}, 0, {0, 1, 2}},
  };
  for (const SCase& c : cases) {
    CTestGuiObject parent("Parent", SRect{0, 0, 100, 100});
    std::vector<CGuiObject*> children;
    // Added back to front, so that the first added ends at the back.
    for (int i = 2; i >= 0; --i) {
      auto* child = new CTestGuiObject(std::to_string(i).c_str(), SRect{});
      parent.AddChild(child);
      children.insert(children.begin(), child);
    }
    for (int i = 0; i < 3; ++i) children[static_cast<std::size_t>(i)]->SetAlwaysOnTop(c.onTop[static_cast<std::size_t>(i)]);
    parent.BringChildToTop(children[static_cast<std::size_t>(c.moved)]);
    std::vector<std::string> expected;
    for (int i : c.after) expected.push_back(std::to_string(i));
    EXPECT_EQ(ChildOrder(parent), expected) << "moved " << c.moved;
  }
}

TEST_F(GuiObjectTest, SendChildToBackKeepsAlwaysOnTopChildrenInFront) {
  struct SCase {
    std::vector<bool> onTop;  // of the children, front to back before
    int moved;
    std::vector<int> after;  // front to back
  };
  const SCase cases[] = {
      {{false, false, false}, 0, {1, 2, 0}},
      {{false, false, false}, 2, {0, 1, 2}},
      {{true, false, false}, 1, {0, 2, 1}},
      {{true, true, false}, 0, {1, 0, 2}},
      {{true, true, true}, 1, {0, 2, 1}},
      {{true, true, true}, 0, {1, 2, 0}},
  };
  for (const SCase& c : cases) {
    CTestGuiObject parent("Parent", SRect{0, 0, 100, 100});
    std::vector<CGuiObject*> children;
    for (int i = 2; i >= 0; --i) {
      auto* child = new CTestGuiObject(std::to_string(i).c_str(), SRect{});
      parent.AddChild(child);
      children.insert(children.begin(), child);
    }
    for (int i = 0; i < 3; ++i) children[static_cast<std::size_t>(i)]->SetAlwaysOnTop(c.onTop[static_cast<std::size_t>(i)]);
    parent.SendChildToBack(children[static_cast<std::size_t>(c.moved)]);
    std::vector<std::string> expected;
    for (int i : c.after) expected.push_back(std::to_string(i));
    EXPECT_EQ(ChildOrder(parent), expected) << "moved " << c.moved;
  }
  // A stranger changes nothing.
  CTestGuiObject parent("Parent", SRect{});
  parent.AddChild(new CTestGuiObject("A", SRect{}));
  CTestGuiObject stranger("S", SRect{});
  parent.SendChildToBack(&stranger);
  EXPECT_EQ(ChildOrder(parent), (std::vector<std::string>{"A"}));
}

TEST_F(GuiObjectTest, AddingAPresentChildOnlyBringsItForward) {
  CTestGuiObject parent("Parent", SRect{});
  auto* a = new CTestGuiObject("A", SRect{});
  auto* b = new CTestGuiObject("B", SRect{});
  parent.AddChild(a);
  parent.AddChild(b);
  parent.AddChild(a);
  EXPECT_EQ(ChildOrder(parent), (std::vector<std::string>{"A", "B"}));
  parent.AddChild(&parent);
  parent.AddChild(nullptr);
  EXPECT_EQ(parent.GetChildCount(), 2);
  // Moving to another parent takes it out of the first.
  CTestGuiObject other("Other", SRect{});
  other.AddChild(a);
  EXPECT_EQ(ChildOrder(parent), (std::vector<std::string>{"B"}));
  EXPECT_EQ(a->GetParent(), &other);
}

TEST_F(GuiObjectTest, RemovingAStrangerReturnsNoneAndChangesNothing) {
  CTestGuiObject parent("Parent", SRect{});
  auto* a = new CTestGuiObject("A", SRect{});
  parent.AddChild(a);
  CTestGuiObject stranger("Stranger", SRect{});
  EXPECT_EQ(parent.RemoveChild(&stranger), nullptr);
  EXPECT_EQ(parent.RemoveChild(nullptr), nullptr);
  EXPECT_EQ(ChildOrder(parent), (std::vector<std::string>{"A"}));
  std::unique_ptr<CGuiObject> removed(parent.RemoveChild(a));
  EXPECT_EQ(removed.get(), a);
  EXPECT_EQ(a->GetParent(), nullptr);
  EXPECT_EQ(parent.GetChildCount(), 0);
}

TEST_F(GuiObjectTest, NamesFindingAndIteration) {
  CTestGuiObject menu("MainMenu", SRect{});
  auto* panel = new CTestGuiObject("Panel", SRect{});
  auto* quit = new CTestGuiObject("QuitBtn", SRect{});
  menu.AddChild(panel);
  panel->AddChild(quit);
  EXPECT_STREQ(quit->GetFullName().GetText(), "MainMenu.Panel.QuitBtn");
  auto* direct = new CTestGuiObject("QuitBtn", SRect{});
  menu.AddChild(direct);
  EXPECT_STREQ(direct->GetFullName().GetText(), "MainMenu.QuitBtn");
  EXPECT_STREQ(menu.GetFullName().GetText(), "MainMenu");
  EXPECT_EQ(menu.FindChild("QuitBtn", false), direct);
  menu.RemoveChild(direct);
  delete direct;
  EXPECT_EQ(menu.FindChild("QuitBtn", false), nullptr);
  EXPECT_EQ(menu.FindChild("QuitBtn", true), quit);
  EXPECT_EQ(menu.FindChild("quitbtn", true), nullptr);
  EXPECT_EQ(quit->GetTopParent(), &menu);
  EXPECT_EQ(menu.GetTopParent(), nullptr);
  EXPECT_TRUE(quit->IsDescendantOf(&menu));
  EXPECT_FALSE(menu.IsDescendantOf(quit));
  EXPECT_EQ(menu.FirstChild(), panel);
  EXPECT_EQ(menu.NextChild(), nullptr);
}

TEST_F(GuiObjectTest, PropertiesByNameThroughTheirTexts) {
  CShadowingObject object;
  EXPECT_TRUE(object.SetPropertyFromTextByName("Count", "41"));
  EXPECT_EQ(object.m_nCount, 41);
  EXPECT_STREQ(object.PropertyToTextByName("Count").GetText(), "41");
  EXPECT_TRUE(object.SetPropertyFromTextByName("ToolTip", "shadowed"));
  EXPECT_STREQ(object.m_OtherToolTip.GetText(), "shadowed");
  EXPECT_FALSE(object.SetPropertyFromTextByName("count", "1"));
  EXPECT_EQ(object.m_nCount, 41);
  EXPECT_STREQ(object.PropertyToTextByName("count").GetText(), "");
}

TEST_F(GuiObjectTest, MeasureNodesFollowTheTree) {
  CTestGuiObject root("Root", SRect{});
  auto* child = new CTestGuiObject("Child", SRect{});
  root.AddChild(child);
  EXPECT_EQ(child->GetMeasure(), nullptr);  // none until the root has one
  root.CreateMeasure(nullptr);
  ASSERT_NE(root.GetMeasure(), nullptr);
  ASSERT_NE(child->GetMeasure(), nullptr);
  EXPECT_EQ(child->GetMeasure()->GetParent(), root.GetMeasure());
  auto* late = new CTestGuiObject("Late", SRect{});
  root.AddChild(late);
  ASSERT_NE(late->GetMeasure(), nullptr);
  EXPECT_STREQ(late->GetMeasure()->GetName(), "Late");
  std::unique_ptr<CGuiObject> removed(root.RemoveChild(late));
  EXPECT_EQ(removed->GetMeasure(), nullptr);
  root.StartMeasure();
  root.StopMeasure();
}

TEST_F(GuiObjectTest, ClassNames) {
  const char* const names[] = {"<unknown>",     "CGuiObject",     "CGuiWindow",       "CGuiDesktop",
                               "CGuiLabel",     "CGuiTextBox",    "CGuiScrollBar",    "CGuiButton",
                               "CGuiCheckBox",  "CGuiRadioButton", "CGuiProgressBar", "CGuiItemView",
                               "CGuiCustomWindow", "CGuiWoView",  "CGuiWoViewMM",     "CGuiComboBox",
                               "CGuiFileList",  "CGuiCheckListBox", "CGuiPopupMenu",  "CGuiSlider"};
  for (INT i = 0; i < 20; ++i) EXPECT_STREQ(CGuiObject::GetClassName(i), names[i]) << i;
  EXPECT_STREQ(CGuiObject::GetClassName(20), "UserControl");
  EXPECT_STREQ(CGuiObject::GetClassName(1000), "UserControl");
}

// A desktop-like root 200 x 200 with a client area starting at (10, 10).
class GuiHitTest : public GuiObjectTest {
 protected:
  void SetUp() override {
    GuiObjectTest::SetUp();
    m_pRoot = std::make_unique<CTestGuiObject>("Root", SRect{0, 0, 200, 200});
    m_pRoot->SetClientRect(SRect{10, 10, 190, 190});
    m_pWindow = Add(m_pRoot.get(), "Window", SRect{20, 20, 120, 120});
    m_pButton = Add(m_pWindow, "Button", SRect{10, 10, 30, 30});
  }
  static CTestGuiObject* Add(CGuiObject* parent, const char* name, const SRect& rect) {
    auto* child = new CTestGuiObject(name, rect);
    parent->AddChild(child);
    return child;
  }
  std::unique_ptr<CTestGuiObject> m_pRoot;
  CTestGuiObject* m_pWindow = nullptr;
  CTestGuiObject* m_pButton = nullptr;
};

TEST_F(GuiHitTest, ChildFromPointDescendsAndIncludesEdges) {
  // Root client (10, 10) + window (20, 20) + button (10, 10): the button
  // covers 40..60 of the root's own space.
  EXPECT_EQ(m_pRoot->ChildFromPoint(SPoint{40, 40}), m_pButton);
  EXPECT_EQ(m_pRoot->ChildFromPoint(SPoint{60, 60}), m_pButton);
  EXPECT_EQ(m_pRoot->ChildFromPoint(SPoint{61, 60}), m_pWindow);
  EXPECT_EQ(m_pRoot->ChildFromPoint(SPoint{130, 130}), m_pWindow);
  EXPECT_EQ(m_pRoot->ChildFromPoint(SPoint{131, 130}), nullptr);
  // Outside the client rectangle nothing is hit.
  EXPECT_EQ(m_pRoot->ChildFromPoint(SPoint{5, 5}), nullptr);
  EXPECT_EQ(m_pRoot->ChildFromPoint(SPoint{191, 50}), nullptr);
}

TEST_F(GuiHitTest, ChildFromPointSkipsHiddenTransparentAndPopupChildren) {
  m_pButton->SetVisible(false);
  EXPECT_EQ(m_pRoot->ChildFromPoint(SPoint{50, 50}), m_pWindow);
  m_pButton->SetVisible(true);
  m_pButton->SetPropertyFromText(GUI_PROPNUM_FOCUSMODE, "Transparent");
  EXPECT_EQ(m_pRoot->ChildFromPoint(SPoint{50, 50}), m_pWindow);
  m_pButton->SetPropertyFromText(GUI_PROPNUM_FOCUSMODE, "9");  // read as 8
  EXPECT_EQ(m_pRoot->ChildFromPoint(SPoint{50, 50}), m_pWindow);
  const INT nine = 9;
  ASSERT_TRUE(m_pButton->SetPropertyByName("FocusMode", nine));
  EXPECT_EQ(m_pRoot->ChildFromPoint(SPoint{50, 50}), m_pButton);
  ASSERT_TRUE(m_pButton->SetPropertyByName("FocusMode", GUI_FOCUS_STRONG));
  // The popup object is never the answer, even in front.
  auto* popup = new CTestGuiObject("Menu", SRect{0, 0, 100, 100});
  m_pWindow->SetPopup(popup);
  EXPECT_EQ(m_pWindow->GetChildAt(0), popup);
  EXPECT_STREQ(m_pWindow->GetPopupName().GetText(), "Menu");
  EXPECT_EQ(m_pRoot->ChildFromPoint(SPoint{50, 50}), m_pButton);
  EXPECT_EQ(m_pRoot->ChildFromPoint(SPoint{100, 100}), m_pWindow);
  m_pWindow->SetPopup(nullptr);  // deletes it
  EXPECT_EQ(m_pWindow->GetPopupObject(), nullptr);
  EXPECT_STREQ(m_pWindow->GetPopupName().GetText(), "");
  EXPECT_EQ(m_pWindow->GetChildCount(), 1);
}

TEST_F(GuiHitTest, APopupObjectDeletedElsewhereIsForgotten) {
  auto* popup = new CTestGuiObject("Menu", SRect{0, 0, 10, 10});
  m_pWindow->SetPopup(popup);
  delete popup;
  EXPECT_EQ(m_pWindow->GetPopupObject(), nullptr);
  EXPECT_STREQ(m_pWindow->GetPopupName().GetText(), "Menu");
  SGuiMouseEvent event;
  event.bRightPressed = 1;
  EXPECT_EQ(m_pWindow->OnMouseEvent(event), 0);
}

TEST_F(GuiHitTest, LocalToAncestorWalksThroughTheParents) {
  // Two levels: the button's (1, 2) in the root's client space.
  EXPECT_EQ(m_pButton->LocalToAncestor(SPoint{1, 2}, m_pRoot.get()), (SPoint{31, 32}));
  EXPECT_EQ(m_pButton->LocalToAncestor(SPoint{1, 2}, nullptr), (SPoint{31, 32}));
  m_pWindow->SetClientRect(SRect{3, 4, 90, 90});
  EXPECT_EQ(m_pButton->LocalToAncestor(SPoint{1, 2}, m_pRoot.get()), (SPoint{34, 36}));
  EXPECT_EQ(m_pButton->LocalToAncestor(SPoint{1, 2}, m_pWindow), (SPoint{11, 12}));
  CTestGuiObject stranger("Stranger", SRect{5, 5, 9, 9});
  EXPECT_EQ(m_pButton->LocalToAncestor(SPoint{1, 2}, &stranger), (SPoint{1, 2}));
}

TEST_F(GuiHitTest, DestroyingAnObjectClearsTheEntriesThatNameIt) {
  GuiSetFocus(m_pButton);
  GuiSetCapture(m_pButton, true);
  GuiSetObjectUnderMouse(m_pButton);
  GuiSetModal(m_pWindow);
  GuiSetModal(m_pButton);
  EXPECT_EQ(GuiGetModal(), m_pButton);
  delete m_pButton;
  const SGuiInteraction& state = GuiInteraction();
  EXPECT_EQ(state.pCapture, nullptr);
  EXPECT_EQ(state.pUnderMouse, nullptr);
  EXPECT_TRUE(state.bUnderMouseStale);
  // The modal stack's next entry takes over modal state and focus.
  EXPECT_EQ(state.pModal, m_pWindow);
  EXPECT_EQ(state.pFocus, m_pWindow);
  ASSERT_EQ(state.modalStack.size(), 1u);
  EXPECT_EQ(m_pWindow->GetChildCount(), 0);

  auto* popup = new CTestGuiObject("Menu", SRect{0, 0, 10, 10});
  m_pWindow->SetPopup(popup);
  GuiShowPopup(0, 0, popup);
  EXPECT_EQ(GuiGetPopup(), popup);
  EXPECT_EQ(GuiGetCapture(), popup);
  GuiSetFocus(popup);
  m_pRoot.reset();
  EXPECT_EQ(state.pPopup, nullptr);
  EXPECT_EQ(state.pModal, nullptr);
  EXPECT_EQ(state.pFocus, nullptr);
  EXPECT_EQ(state.pCapture, nullptr);
  EXPECT_TRUE(state.modalStack.empty());
}

TEST_F(GuiHitTest, RightPressOpensThePopupAndHidingDropsTheCapture) {
  auto* popup = new CTestGuiObject("Menu", SRect{0, 0, 10, 10});
  popup->SetVisible(false);
  m_pButton->SetPopup(popup);
  SGuiMouseEvent event;
  EXPECT_EQ(m_pWindow->OnMouseEvent(event), 0);
  event.bRightPressed = 1;
  EXPECT_EQ(m_pWindow->OnMouseEvent(event), 0);  // no popup of its own
  EXPECT_EQ(m_pButton->OnMouseEvent(event), 1);
  EXPECT_EQ(GuiGetPopup(), popup);
  EXPECT_TRUE(popup->IsVisible());
  GuiClosePopup(popup);
  EXPECT_EQ(GuiGetPopup(), nullptr);
  EXPECT_FALSE(popup->IsVisible());

  GuiSetCapture(m_pButton, false);
  m_pButton->SetVisible(false);
  EXPECT_EQ(GuiGetCapture(), nullptr);
  // A hidden window ends its modal state; other classes keep theirs.
  auto* window = Add(m_pRoot.get(), "Dialog", SRect{0, 0, 10, 10});
  GuiSetModal(window);
  window->SetVisible(false);
  EXPECT_EQ(GuiGetModal(), window);
  auto* real = new CTestGuiObject("RealWindow", SRect{0, 0, 10, 10}, GUI_CLASS_WINDOW);
  m_pRoot->AddChild(real);
  GuiSetModal(real);
  real->SetVisible(false);
  EXPECT_EQ(GuiGetModal(), window);
}

TEST_F(GuiObjectTest, ReleaseFocusDropsOnlyThisObjectsEntries) {
  CTestGuiObject a("A", SRect{});
  CTestGuiObject b("B", SRect{});
  GuiSetFocus(&a);
  GuiSetCapture(&a, false);
  b.ReleaseFocus(nullptr);
  EXPECT_EQ(GuiGetFocus(), &a);
  a.ReleaseFocus(&b);
  EXPECT_EQ(GuiGetFocus(), &a);
  a.ReleaseFocus(nullptr);
  EXPECT_EQ(GuiGetFocus(), nullptr);
  EXPECT_EQ(GuiGetCapture(), nullptr);
}

TEST(GuiRectAlignTest, AlignInFlags) {
  const SRect outer{0, 0, 100, 50};
  struct SCase {
    DWORD flags;
    SRect expected;
  };
  // A 20 x 10 box starting at (7, 3).
  const SCase cases[] = {
      {0, {7, 3, 27, 13}},
      {GUI_ALIGNIN_LEFT, {0, 3, 20, 13}},
      {GUI_ALIGNIN_RIGHT, {80, 3, 100, 13}},
      {GUI_ALIGNIN_LEFT | GUI_ALIGNIN_RIGHT, {0, 3, 20, 13}},
      {GUI_ALIGNIN_TOP, {7, 0, 27, 10}},
      {GUI_ALIGNIN_BOTTOM, {7, 40, 27, 50}},
      {GUI_ALIGNIN_TOP | GUI_ALIGNIN_BOTTOM, {7, 0, 27, 10}},
      {GUI_ALIGNIN_HCENTER, {40, 3, 60, 13}},
      {GUI_ALIGNIN_VCENTER, {7, 20, 27, 30}},
      {GUI_ALIGNIN_HCENTER | GUI_ALIGNIN_VCENTER, {40, 20, 60, 30}},
      {GUI_ALIGNIN_HCENTER | GUI_ALIGNIN_RIGHT, {80, 3, 100, 13}},
      {GUI_ALIGNIN_VCENTER | GUI_ALIGNIN_BOTTOM, {7, 40, 27, 50}},
  };
  for (const SCase& c : cases) {
    SRect box{7, 3, 27, 13};
    box.AlignIn(outer, c.flags);
    EXPECT_EQ(box, c.expected) << "flags " << c.flags;
  }
  // Odd free space: the centre rounds toward zero.
  SRect odd{0, 0, 20, 10};
  odd.AlignIn(SRect{0, 0, 25, 15}, GUI_ALIGNIN_HCENTER | GUI_ALIGNIN_VCENTER);
  EXPECT_EQ(odd, (SRect{2, 2, 22, 12}));
}

}  // namespace
