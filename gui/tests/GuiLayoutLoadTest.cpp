// Loading screens from layout texts: the class rules, reusing the screen's
// own objects, property names and translated texts, merged unnamed
// children, the popup, nested loads and bad input.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "core/errors/ResultCodes.h"
#include "gui/tests/GuiLayoutFixture.h"

namespace {

using gui_test::Children;
using gui_test::CTestLabel;
using gui_test::Element;
using gui_test::GuiLayoutFixture;
using gui_test::Property;

// The tests put layout texts together from the fixture's pieces, load them into a window and then
// check the objects, their properties and the last layout error. m_pScreen is a new 640 by 480
// window for each test; tests that need another starting name, or run a table of cases, make
// windows of their own. The running-load flag and the last error belong to no window, so a test
// reads them right after the load they describe. Many tests rely on document order: what stands
// before a failing element has been applied, what stands after it has not.
class GuiLayoutLoadTest : public GuiLayoutFixture {
 protected:
  void SetUp() override {
    // The base comes first: it starts the GUI and puts the label maker in, and the window is made
    // on top of that.
    GuiLayoutFixture::SetUp();
    m_pScreen = std::make_unique<CGuiWindow>("Screen", -1, SRect{0, 0, 640, 480});
  }
  void TearDown() override {
    // The window and its children are destroyed while the GUI is still up; the base's TearDown
    // takes down what they were made under.
    m_pScreen.reset();
    GuiLayoutFixture::TearDown();
  }
  CGuiObject* Child(const char* name) { return m_pScreen->FindChild(name, false); }
  // Null means either that no object has the name or that the object found is not the test double.
  // The double appears because the fixture's maker stands in the class factory.
  CTestLabel* Label(const char* name) { return dynamic_cast<CTestLabel*>(m_pScreen->FindChild(name, true)); }

  std::unique_ptr<CGuiWindow> m_pScreen;
};

// ---- classes -------------------------------------------------------------------

TEST_F(GuiLayoutLoadTest, TheTopElementNamesTheFullClassExactly) {
  // The match is exact. The refused names are the short form, another case, a trailing space, a
  // different class that does exist, and none at all.
  struct SCase {
    const char* className;
    bool loaded;
  } const cases[] = {
      {"CGuiWindow", true}, {"Window", false}, {"cguiwindow", false}, {"CGuiWindow ", false},
      {"CGuiCustomWindow", false}, {"", false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.className);
    // A new window for each case, since the checks below depend on the old name "Old" and on a
    // window that is not sizeable yet.
    CGuiWindow screen("Old", -1, SRect{0, 0, 100, 100});
    const std::string text = Element(c.className, "MainMenu", "0 0 300 200", Property("Sizeable", "yes"));
    EXPECT_EQ(screen.LoadXmlText(text.c_str()), c.loaded);
    // The name is taken before the class is looked at; nothing else is.
    EXPECT_STREQ(screen.GetName().GetText(), "MainMenu");
    // "Sizeable" is in the text of each case, so a refused class must have stopped the load before
    // the properties. For "Window" the name becomes "MainMenu" but the window stays unsizeable.
    EXPECT_EQ(screen.IsSizeable(), c.loaded);
    EXPECT_EQ(GuiGetLayoutError().dwCode, c.loaded ? 0u : XXX_E_BADROOTKEY);
  }
}

TEST_F(GuiLayoutLoadTest, ChildrenMayUseTheShortOrTheFullClassName) {
  const std::string text =
      Element("CGuiWindow", "Screen", "0 0 640 480",
              Children(Element("Window", "A", "1 2 101 102") + Element("CGuiWindow", "B", "3 4 103 104") +
                       Element("CustomWindow", "C", "5 6 105 106") + Element("CGuiLabel", "D", "7 8 +20 +10") +
                       Element("Label", "E", "0 0 1 1")));
  ASSERT_TRUE(m_pScreen->LoadXmlText(text.c_str()));
  // The count is asserted first because the lines below use what Child returns without looking for
  // null.
  ASSERT_EQ(m_pScreen->GetChildCount(), 5);
  EXPECT_EQ(Child("A")->GetClassType(), GUI_CLASS_WINDOW);
  EXPECT_EQ(Child("A")->GetObjectRect(), (SRect{1, 2, 101, 102}));
  EXPECT_EQ(Child("B")->GetClassType(), GUI_CLASS_WINDOW);
  EXPECT_EQ(Child("C")->GetClassType(), GUI_CLASS_CUSTOMWINDOW);
  // In D's "7 8 +20 +10" the right edge is 7 + 20 = 27 and the bottom edge 8 + 10 = 18. A's "1 2
  // 101 102" has no "+", so its last two numbers are the edges themselves.
  EXPECT_EQ(Child("D")->GetClassType(), GUI_CLASS_LABEL);
  // The rectangle's text form: a "+" is a width or height.
  EXPECT_EQ(Child("D")->GetObjectRect(), (SRect{7, 8, 27, 18}));
  EXPECT_EQ(Child("E")->GetClassType(), GUI_CLASS_LABEL);
}

TEST_F(GuiLayoutLoadTest, ChildrenOfClassesTheFactoryDoesNotMakeAreSkipped) {
  const std::string text = Element(
      "CGuiWindow", "Screen", "0 0 640 480",
      Children(Element("CGuiObject", "O", "0 0 1 1") + Element("Desktop", "D", "0 0 1 1") +
               Element("Object", "B", "0 0 1 1") + Element("Gadget", "G", "0 0 1 1") +
               Element("window", "W", "0 0 1 1") + Element("Window", "Kept", "0 0 50 50")));
  // A class the factory cannot make is no error: the element is passed over and the load goes on.
  // A class that contradicts an object already there is treated differently and ends the load, as
  // the next test shows.
  EXPECT_TRUE(m_pScreen->LoadXmlText(text.c_str()));
  // Five of the six elements are dropped, among them "window", which differs from a known short
  // name by its case alone.
  ASSERT_EQ(m_pScreen->GetChildCount(), 1);
  EXPECT_NE(Child("Kept"), nullptr);
}

TEST_F(GuiLayoutLoadTest, AnObjectTheScreenMadeIsReusedAndMustHaveTheNamedClass) {
  // The pointer is kept to tell the object that was there before from a new one of the same name.
  auto* quit = new CTestLabel("QuitBtn", SRect{0, 0, 10, 10});
  m_pScreen->AddChild(quit);
  const std::string reuse = Element("CGuiWindow", "Screen", "0 0 640 480",
                                    Children(Element("Label", "QuitBtn", "5 6 55 36", Property("Text", "Quit"))));
  ASSERT_TRUE(m_pScreen->LoadXmlText(reuse.c_str()));
  ASSERT_EQ(m_pScreen->GetChildCount(), 1);
  // The same pointer: the load filled in the existing label and made no second one.
  EXPECT_EQ(Child("QuitBtn"), quit);
  EXPECT_STREQ(quit->GetText().GetText(), "Quit");
  EXPECT_EQ(quit->GetObjectRect(), (SRect{5, 6, 55, 36}));

  // The same name with another class ends the load; the label stays as it was.
  const std::string other = Element("CGuiWindow", "Screen", "0 0 640 480",
                                    Children(Element("Window", "QuitBtn", "9 9 99 99", Property("Text", "Other"))));
  // The class is compared before the element's rectangle and properties are applied, so neither "9
  // 9 99 99" nor "Other" reaches the label.
  EXPECT_FALSE(m_pScreen->LoadXmlText(other.c_str()));
  EXPECT_EQ(GuiGetLayoutError().dwCode, XXX_E_BADROOTKEY);
  EXPECT_EQ(m_pScreen->GetChildCount(), 1);
  EXPECT_EQ(Child("QuitBtn"), quit);
  EXPECT_STREQ(quit->GetText().GetText(), "Quit");
  EXPECT_EQ(quit->GetObjectRect(), (SRect{5, 6, 55, 36}));
}

TEST_F(GuiLayoutLoadTest, AClassMismatchKeepsWhatWasLoadedBeforeItAndStopsTheRest) {
  // The mismatch lies three levels below the screen. The outer "Deep" first gets a label "Deep" as
  // its child, then a window of the same name, which finds that label and ends the load.
  // "Moveable" and "First" come before this point in the document, "Third" and "Sizeable" after
  // it.
  const std::string text = Element(
      "CGuiWindow", "Screen", "0 0 640 480",
      Property("Moveable", "yes") +
          Children(Element("Label", "First", "0 0 10 10", Property("Text", "one")) +
                   Element("Label", "Second", "0 0 10 10",
                           Children(Element("Label", "Deep", "0 0 5 5",
                                            Children(Element("Label", "Deep", "0 0 1 1") +
                                                     Element("Window", "Deep", "0 0 1 1"))))) +
                   Element("Label", "Third", "0 0 10 10")) +
          Property("Sizeable", "yes"));
  EXPECT_FALSE(m_pScreen->LoadXmlText(text.c_str()));
  EXPECT_EQ(GuiGetLayoutError().dwCode, XXX_E_BADROOTKEY);
  EXPECT_TRUE(m_pScreen->IsMoveable());
  ASSERT_NE(Label("First"), nullptr);
  EXPECT_STREQ(Label("First")->GetText().GetText(), "one");
  // "Second" stays although the load broke off inside it: nothing is rolled back.
  EXPECT_NE(Child("Second"), nullptr);
  EXPECT_EQ(Child("Third"), nullptr);
  EXPECT_FALSE(m_pScreen->IsSizeable());
  // The flag has to come down on the failing path too, because a later load that still saw it up
  // would be taken for a nested one and would not read its text.
  EXPECT_FALSE(GuiIsLayoutLoading());
}

// ---- properties and texts --------------------------------------------------------

TEST_F(GuiLayoutLoadTest, PropertyNamesAreExactAndShownTextsAreTranslatedUnderTheFullName) {
  // The key is the object's full name, a dot and the property name. The window starts as "Old", so
  // these entries are found only if the name in the text is taken before the children's properties
  // are read.
  Translate("MainMenu.QuitBtn.Text", "Leave the game");
  Translate("MainMenu.QuitBtn.ToolTip", "Ends the game");
  // This entry would show up in the title if "text" or "TEXT" were matched without regard to case.
  Translate("MainMenu.Title.Text", "unused");
  CGuiWindow screen("Old", -1, SRect{0, 0, 640, 480});
  const std::string text = Element(
      "CGuiWindow", "MainMenu", "0 0 640 480",
      Children(Element("Label", "QuitBtn", "0 0 10 10", Property("Text", "Quit") + Property("ToolTip", "Tip")) +
               Element("Label", "Title", "0 0 10 10", Property("text", "lower") + Property("TEXT", "upper")) +
               Element("Label", "Plain", "0 0 10 10", Property("Text", "Untranslated"))));
  ASSERT_TRUE(screen.LoadXmlText(text.c_str()));
  auto* quit = dynamic_cast<CTestLabel*>(screen.FindChild("QuitBtn", false));
  auto* title = dynamic_cast<CTestLabel*>(screen.FindChild("Title", false));
  auto* plain = dynamic_cast<CTestLabel*>(screen.FindChild("Plain", false));
  ASSERT_TRUE(quit != nullptr && title != nullptr && plain != nullptr);
  EXPECT_STREQ(quit->GetText().GetText(), "Leave the game");
  EXPECT_STREQ(quit->GetToolTip().GetText(), "Ends the game");
  // "text" and "TEXT" name no property.
  EXPECT_STREQ(title->GetText().GetText(), "");
  // No entry exists for "MainMenu.Plain.Text", so the text from the layout stays.
  EXPECT_STREQ(plain->GetText().GetText(), "Untranslated");
}

TEST_F(GuiLayoutLoadTest, ShownTextsTurnBackslashNIntoALineFeedAndToolTipsLoseLeadingSpaces) {
  // In these literals "\\n" is a backslash and an n in the layout, "\n" a real line feed. For the
  // tool tip "   \\n x " the three leading spaces go and the pair becomes a line feed, but the
  // space after it stays. A tab does not count as a leading space. In "a\\\\nb" the second
  // backslash forms the pair with the n and the first is kept; a lone backslash at the end is kept
  // as well.
  struct SCase {
    const char* property;
    const char* file;
    const char* loaded;
  } const cases[] = {
      {"ToolTip", " Hello\\nWorld", "Hello\nWorld"},
      {"ToolTip", "   \\n x ", "\n x "},
      {"ToolTip", "\t tab", "\t tab"},
      {"Text", " Hello\\nWorld", " Hello\nWorld"},
      {"Text", "a\\\\nb", "a\\\nb"},
      {"Text", "\\n\\n", "\n\n"},
      {"Text", "end\\", "end\\"},
      {"Items", "One\\nTwo\\nThree", "One\nTwo\nThree"},
      // Other texts are taken as they are.
      {"Popup", "A\\nB", "A\\nB"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " " + c.file);
    CGuiWindow screen("Screen", -1, SRect{0, 0, 640, 480});
    // The text is a temporary that lives until LoadXmlText has returned.
    ASSERT_TRUE(screen.LoadXmlText(
        Element("CGuiWindow", "Screen", "0 0 640 480", Children(Element("Label", "L", "0 0 1 1", Property(c.property, c.file))))
            .c_str()));
    CGuiObject* label = screen.FindChild("L", false);
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->PropertyToTextByName(c.property).GetText(), c.loaded);
  }
}

TEST_F(GuiLayoutLoadTest, TheTranslationIsLookedUpBeforeTheEscapesAreReplaced) {
  // The entry carries both leading spaces and a "\\n", so the result shows that the rules for tool
  // tips are applied to the translation and not just to the text in the layout.
  Translate("Screen.L.ToolTip", "  Translated\\nline");
  ASSERT_TRUE(m_pScreen->LoadXmlText(
      Element("CGuiWindow", "Screen", "0 0 640 480", Children(Element("Label", "L", "0 0 1 1", Property("ToolTip", "x"))))
          .c_str()));
  EXPECT_STREQ(Child("L")->GetToolTip().GetText(), "Translated\nline");
}

TEST_F(GuiLayoutLoadTest, AWindowAppliesItsRectangleAgainAfterTheLoad) {
  // The title bar height comes after the rectangle: the pickup area and the
  // close button follow it only because the rectangle is applied again.
  ASSERT_TRUE(m_pScreen->LoadXmlText(
      Element("CGuiWindow", "Screen", "10 20 310 220", Property("TitleBarHeight", "0") + Property("FrameSize", "3"))
          .c_str()));
  EXPECT_EQ(m_pScreen->GetObjectRect(), (SRect{10, 20, 310, 220}));
  // The pickup area is in the window's own coordinates: 310 - 10 = 300 wide and 220 - 20 = 200
  // high. With a title bar height of 0 it covers the whole window.
  EXPECT_EQ(m_pScreen->GetPickupRect(), (SRect{0, 0, 300, 200}));
  EXPECT_EQ(m_pScreen->GetCloseButton().GetObjectRect(), (SRect{280, 4, 296, 18}));
  // A rectangle below the minimum the layout lowers afterwards is clamped
  // when it is read and stays so.
  CGuiWindow small("Small", -1, SRect{0, 0, 100, 100});
  // "0 0 5 5" is widened to the minimum in force at that moment, 10 by 22. Applying the rectangle
  // again starts from this widened one and not from the text, so the later "1 1" does not bring
  // back 5 by 5.
  ASSERT_TRUE(small.LoadXmlText(Element("CGuiWindow", "Small", "0 0 5 5", Property("MinSize", "1 1")).c_str()));
  EXPECT_EQ(small.GetObjectRect(), (SRect{0, 0, 10, 22}));
}

// ---- children ------------------------------------------------------------------

TEST_F(GuiLayoutLoadTest, TheLastChildInTheDocumentEndsInFront) {
  // A child that is added or loaded goes to the front, index 0. The list starts as Other, B;
  // loading A gives A, Other, B; B is reused and moved, giving B, A, Other; C then gives C, B, A,
  // Other.
  auto* made = new CTestLabel("B", SRect{0, 0, 1, 1});
  m_pScreen->AddChild(made);
  m_pScreen->AddChild(new CTestLabel("Other", SRect{0, 0, 1, 1}));
  ASSERT_TRUE(m_pScreen->LoadXmlText(
      Element("CGuiWindow", "Screen", "0 0 640 480",
              Children(Element("Label", "A", "0 0 1 1") + Element("Label", "B", "0 0 1 1") +
                       Element("Label", "C", "0 0 1 1")))
          .c_str()));
  ASSERT_EQ(m_pScreen->GetChildCount(), 4);
  EXPECT_STREQ(m_pScreen->GetChildAt(0)->GetName().GetText(), "C");
  EXPECT_EQ(m_pScreen->GetChildAt(1), made);
  EXPECT_STREQ(m_pScreen->GetChildAt(2)->GetName().GetText(), "A");
  // A child the layout does not mention is kept and ends up behind those it does.
  EXPECT_STREQ(m_pScreen->GetChildAt(3)->GetName().GetText(), "Other");
}

TEST_F(GuiLayoutLoadTest, TwoUnnamedChildrenMergeIntoOne) {
  ASSERT_TRUE(m_pScreen->LoadXmlText(
      Element("CGuiWindow", "Screen", "0 0 640 480",
              Children("<A Class=\"Label\" ObjectRect=\"1 1 11 11\">" + Property("Text", "first") + "</A>" +
                       "<B Class=\"CGuiLabel\">" + Property("ToolTip", "second") + "</B>"))
          .c_str()));
  // Neither element has a "Name", so both have the empty name, and the second finds the object the
  // first one made. Their tags, A and B, play no part; the "Class" attribute decides.
  ASSERT_EQ(m_pScreen->GetChildCount(), 1);
  auto* merged = Label("");
  ASSERT_NE(merged, nullptr);
  EXPECT_STREQ(merged->GetText().GetText(), "first");
  EXPECT_STREQ(merged->GetToolTip().GetText(), "second");
  // No "ObjectRect" on the second: the first one's rectangle stays.
  EXPECT_EQ(merged->GetObjectRect(), (SRect{1, 1, 11, 11}));
}

TEST_F(GuiLayoutLoadTest, ASecondClassOnAMergedChildEndsTheLoad) {
  // The second element finds the unnamed label and asks for a window, the same conflict as with a
  // named child. "Sizeable" stands after the children and is therefore not reached.
  EXPECT_FALSE(m_pScreen->LoadXmlText(
      Element("CGuiWindow", "Screen", "0 0 640 480",
              Children("<A Class=\"Label\">" + Property("Text", "first") + "</A><B Class=\"Window\"/>") +
                  Property("Sizeable", "yes"))
          .c_str()));
  EXPECT_EQ(GuiGetLayoutError().dwCode, XXX_E_BADROOTKEY);
  ASSERT_EQ(m_pScreen->GetChildCount(), 1);
  EXPECT_STREQ(Label("")->GetText().GetText(), "first");
  EXPECT_FALSE(m_pScreen->IsSizeable());
}

// ---- the popup -------------------------------------------------------------------

TEST_F(GuiLayoutLoadTest, ThePopupIsFoundByNameAfterTheLoadAnywhereBelow) {
  // The popup names an object that comes later in the document, two levels down.
  ASSERT_TRUE(m_pScreen->LoadXmlText(
      Element("CGuiWindow", "Screen", "0 0 640 480",
              Property("Popup", "Menu") +
                  Children(Element("Window", "Panel", "0 0 200 200", Children(Element("Label", "Menu", "0 0 50 80")))))
          .c_str()));
  CGuiObject* menu = m_pScreen->GetPopupObject();
  ASSERT_NE(menu, nullptr);
  EXPECT_STREQ(menu->GetName().GetText(), "Menu");
  // Made the screen's own child.
  EXPECT_EQ(menu->GetParent(), m_pScreen.get());
  // The menu was moved out of the panel, not copied; an object has one parent.
  EXPECT_EQ(Child("Panel")->GetChildCount(), 0);
}

TEST_F(GuiLayoutLoadTest, APopupNameThatNamesNothingDeletesThePopupObject) {
  // The two cases are a name that no object has and a name that is present but empty.
  struct SCase {
    const char* inner;
  } const cases[] = {{"<Property Name=\"Popup\">Nobody</Property>"}, {"<Property Name=\"Popup\"></Property>"}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.inner);
    CGuiWindow screen("Screen", -1, SRect{0, 0, 640, 480});
    // The window already has a popup, so the null below comes from the load and is not the
    // starting state.
    screen.SetPopup(new CTestLabel("OldMenu", SRect{0, 0, 1, 1}));
    // An unnamed child is never taken for the popup of an empty name.
    ASSERT_TRUE(screen.LoadXmlText(
        Element("CGuiWindow", "Screen", "0 0 640 480", std::string(c.inner) + Children(Element("Label", "", "0 0 1 1")))
            .c_str()));
    EXPECT_EQ(screen.GetPopupObject(), nullptr);
    EXPECT_STREQ(screen.GetPopupName().GetText(), "");
    EXPECT_EQ(screen.FindChild("OldMenu", true), nullptr);
    // The one child is the unnamed label, which was neither taken as the popup nor removed with
    // the old one.
    EXPECT_EQ(screen.GetChildCount(), 1);
  }
}

TEST_F(GuiLayoutLoadTest, AFailedLoadStillResolvesThePopup) {
  // The first two "Menu" elements share one label; the third asks for a window under that name and
  // ends the load. The popup is looked up all the same, among the objects made so far.
  EXPECT_FALSE(m_pScreen->LoadXmlText(
      Element("CGuiWindow", "Screen", "0 0 640 480",
              Property("Popup", "Menu") +
                  Children(Element("Label", "Menu", "0 0 1 1") + Element("Label", "Menu", "0 0 1 1", "") +
                           Element("Window", "Menu", "0 0 1 1")))
          .c_str()));
  ASSERT_NE(m_pScreen->GetPopupObject(), nullptr);
  EXPECT_STREQ(m_pScreen->GetPopupObject()->GetName().GetText(), "Menu");
}

// ---- nested loads ------------------------------------------------------------------

// A panel that loads its own layout from its LoadXmlText, as screens do:
// inside a running load the text is not read.
class CSelfLoadingPanel : public CGuiCustomWindow {
 public:
  CSelfLoadingPanel(const char* name, const SRect& rect) : CGuiCustomWindow(name, rect) {}
  bool LoadXmlText(const char* text) override {
    // Noted on entry, before the base class can start a load of its own.
    s_bSawRunningLoad = GuiIsLayoutLoading();
    (void)text;
    // This text cannot be parsed, so a load that succeeds through this call proves that the text
    // was not read.
    return CGuiCustomWindow::LoadXmlText("this is not a layout");
  }
  // Static because the loader makes the panel and the test has no pointer to it beforehand. It
  // outlives the panels, so the test resets it before the load.
  static inline bool s_bSawRunningLoad = false;
};

CGuiObject* MakeSelfLoadingPanel(const char* name, const SRect& rect) { return new CSelfLoadingPanel(name, rect); }

TEST_F(GuiLayoutLoadTest, ANestedLoadReadsTheCurrentElementAndNotItsText) {
  const PFNGUICREATEOBJECT old = GuiSetClassMaker(GUI_CLASS_CUSTOMWINDOW, MakeSelfLoadingPanel);
  CSelfLoadingPanel::s_bSawRunningLoad = false;
  const bool loaded = m_pScreen->LoadXmlText(
      Element("CGuiWindow", "Screen", "0 0 640 480",
              Children(Element("CustomWindow", "Panel", "10 10 210 110",
                               Property("Sizeable", "yes") + Children(Element("Label", "Inside", "1 1 2 2")))))
          .c_str());
  // The old maker goes back before the first assertion that can leave the test, so a failure
  // cannot pass the panel maker on to later tests. This is why the result is kept in a variable
  // and checked afterwards.
  GuiSetClassMaker(GUI_CLASS_CUSTOMWINDOW, old);
  EXPECT_TRUE(loaded);
  EXPECT_TRUE(CSelfLoadingPanel::s_bSawRunningLoad);
  EXPECT_FALSE(GuiIsLayoutLoading());
  auto* panel = dynamic_cast<CSelfLoadingPanel*>(Child("Panel"));
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->IsSizeable());
  EXPECT_EQ(panel->GetObjectRect(), (SRect{10, 10, 210, 110}));
  EXPECT_NE(panel->FindChild("Inside", false), nullptr);

  // Outside a load the same panel parses its text, which is not XML.
  CSelfLoadingPanel alone("Alone", SRect{0, 0, 100, 100});
  // The empty argument is dropped by the override, which passes its own text on. The code shows
  // it: an empty text would give XXX_E_BADROOTKEY, while unparsable text gives XXX_E_BADFORMAT.
  EXPECT_FALSE(alone.LoadXmlText(""));
  EXPECT_FALSE(CSelfLoadingPanel::s_bSawRunningLoad);
  EXPECT_EQ(GuiGetLayoutError().dwCode, XXX_E_BADFORMAT);
}

// ---- bad input ---------------------------------------------------------------------

TEST_F(GuiLayoutLoadTest, TextsThatAreNotLayoutsGiveFalseWithTheReadersCode) {
  // Null and empty texts share the code of a wrong top class. Anything else that is not XML with
  // exactly one root element gets the format code: an unfinished tag, a wrong end tag, bare text,
  // two roots, or a declaration alone.
  struct SCase {
    const char* text;
    DWORD code;
  } const cases[] = {
      {nullptr, XXX_E_BADROOTKEY},
      {"", XXX_E_BADROOTKEY},
      {"<CGuiObject Class=\"CGuiWindow\"", XXX_E_BADFORMAT},
      {"<CGuiObject Class=\"CGuiWindow\"></Other>", XXX_E_BADFORMAT},
      {"just text", XXX_E_BADFORMAT},
      {"<a/><b/>", XXX_E_BADFORMAT},
      {"<?xml version=\"1.0\"?>", XXX_E_BADFORMAT},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
    CGuiWindow screen("Screen", -1, SRect{0, 0, 640, 480});
    EXPECT_FALSE(screen.LoadXmlText(c.text));
    EXPECT_EQ(GuiGetLayoutError().dwCode, c.code);
    EXPECT_FALSE(GuiIsLayoutLoading());
    // Nothing of the screen changed.
    EXPECT_STREQ(screen.GetName().GetText(), "Screen");
    // A text that fails to parse does not reach the window, unlike one with a wrong top class,
    // which still changes its name.
    EXPECT_EQ(screen.GetObjectRect(), (SRect{0, 0, 640, 480}));
  }
  // A good load afterwards clears the error.
  EXPECT_TRUE(m_pScreen->LoadXmlText(Element("CGuiWindow", "Screen", "0 0 640 480").c_str()));
  EXPECT_EQ(GuiGetLayoutError().dwCode, 0u);
}

TEST_F(GuiLayoutLoadTest, RectanglesBeyondTheCoordinateRangeAreHeldToIt) {
  // For "Far" the left edge is held at INT_MIN and the top fits exactly. The width is added to the
  // held left edge: -2147483648 + 2147483647 = -1. The "x" is no number and counts as 0, as do the
  // two numbers missing from "Part".
  ASSERT_TRUE(m_pScreen->LoadXmlText(
      Element("CGuiWindow", "Screen", "0 0 640 480",
              Children(Element("Label", "Far", "-99999999999 2147483647 +2147483647 x") +
                       Element("Label", "Part", "5 6")))
          .c_str()));
  EXPECT_EQ(Child("Far")->GetObjectRect(), (SRect{INT_MIN, INT_MAX, -1, 0}));
  EXPECT_EQ(Child("Part")->GetObjectRect(), (SRect{5, 6, 0, 0}));
}

TEST_F(GuiLayoutLoadTest, ALayoutFileIsReadThroughTheGuisFileProvider) {
  const std::string text = Element("CGuiWindow", "FromFile", "0 0 300 200", Property("Moveable", "yes"));
  // The bytes are stored without a closing zero, as a file on disk would have them.
  m_Files.Put("Gui\\Screen.xml", std::vector<BYTE>(text.begin(), text.end()));
  EXPECT_TRUE(m_pScreen->LoadLayout("Gui\\Screen.xml"));
  EXPECT_STREQ(m_pScreen->GetName().GetText(), "FromFile");
  EXPECT_TRUE(m_pScreen->IsMoveable());
  EXPECT_FALSE(m_pScreen->LoadLayout("Gui\\Absent.xml"));
  // A file that is not there gives the same code as an empty text.
  EXPECT_EQ(GuiGetLayoutError().dwCode, XXX_E_BADROOTKEY);
}

}  // namespace
