// Writing layouts back: what is written with and without "only changed",
// the children's order through a save and a load, texts that keep their
// UTF-8, writes that fail, and the hand-written layout that pins the format.
#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "files/XmlDocument.h"
#include "engine/texture/W3Texture.h"
#include "gui/tests/GuiLayoutFixture.h"
#include "VornaTestPaths.h"

namespace {

using gui_test::Children;
using gui_test::CTestLabel;
using gui_test::Element;
using gui_test::GuiLayoutFixture;
using gui_test::Property;

// The tests write objects out and check the result at two levels. SaveToDocument keeps the written
// element in memory, where the tests walk it as libxml2 nodes, while SaveLayout writes a file in
// the fixture's folder that is compared as text or loaded into a second window. The last test goes
// the other way and loads a layout kept with the sources. This code is the one the layout error
// carries both for a text that cannot be written and for a file that cannot be.
constexpr DWORD kSaveFailed = 0x8004880Du;

class GuiLayoutSaveTest : public GuiLayoutFixture {
 protected:
  // The layout an object writes, parsed again.
  static void SaveToDocument(CGuiObject& object, bool onlyChanged, CXmlDocument& document) {
    // SaveXml writes into an element it is given, so the root has to exist before the call.
    document.Create("CGuiObject");
    object.SaveXml(document.GetRoot(), onlyChanged);
  }
  // The "Name" attributes of an element's "Property" children in order.
  static std::vector<std::string> PropertyNames(xmlNodePtr element) {
    std::vector<std::string> names;
    // Only direct children are looked at, so the properties of nested objects, which sit below
    // "Children", are not mixed in. The element must not be null.
    for (xmlNodePtr node = element->children; node != nullptr; node = node->next) {
      if (CXmlDocument::IsElement(node, "Property")) names.push_back(CXmlDocument::GetProp(node, "Name").GetText());
    }
    return names;
  }
  // Folder makes the directory on first use, so the path can be written to at once. The callers
  // pass c_str() of the returned temporary, which is valid until their call is over.
  std::string PathOf(const char* name) { return (Folder() / name).string(); }
};

TEST_F(GuiLayoutSaveTest, OnlyChangedWritesNoPropertyOfAFreshObject) {
  // The list is filled inside a lambda because a vector of unique_ptr cannot be built from an
  // initializer list, which would have to copy its elements.
  const std::vector<std::unique_ptr<CGuiObject>> fresh = [] {
    std::vector<std::unique_ptr<CGuiObject>> objects;
    objects.emplace_back(new CGuiWindow("Win", -1, SRect{0, 0, 200, 100}));
    objects.emplace_back(new CGuiCustomWindow("Custom", SRect{0, 0, 200, 100}));
    objects.emplace_back(new CTestLabel("Label", SRect{0, 0, 20, 10}));
    return objects;
  }();
  for (const auto& object : fresh) {
    SCOPED_TRACE(object->GetName().GetText());
    CXmlDocument document;
    SaveToDocument(*object, true, document);
    xmlNodePtr root = document.GetRoot();
    // The values an object has after its constructor are its defaults; CTestLabel records them
    // with ResetPropertyDefaults once its properties are registered. Nothing differs from them
    // here, so nothing is written.
    EXPECT_TRUE(PropertyNames(root).empty());
    EXPECT_STREQ(CXmlDocument::GetProp(root, "Class").GetText(), CGuiObject::GetClassName(object->GetClassType()));
    EXPECT_STREQ(CXmlDocument::GetProp(root, "Name").GetText(), object->GetName().GetText());
    // An object without children gets no empty "Children" element.
    EXPECT_EQ(CXmlDocument::FindChild(root, "Children"), nullptr);
  }
}

TEST_F(GuiLayoutSaveTest, WithoutOnlyChangedEveryPropertyButTheRectangleIsWrittenInOrder) {
  CGuiWindow window("Win", -1, SRect{-5, 6, 195, 106});
  CXmlDocument document;
  SaveToDocument(window, false, document);
  xmlNodePtr root = document.GetRoot();
  // The expected names come from the window's own property list, so a newly registered property
  // needs no change here. "ObjectRect" is in that list too but is written as an attribute.
  std::vector<std::string> expected;
  for (INT i = 0; i < window.GetPropertyCount(); ++i) {
    if (std::strcmp(window.GetPropertyName(i).GetText(), "ObjectRect") != 0) {
      expected.push_back(window.GetPropertyName(i).GetText());
    }
  }
  EXPECT_EQ(PropertyNames(root), expected);
  // Exactly one name was skipped; without this check a missing "ObjectRect" property would go
  // unnoticed.
  EXPECT_EQ(expected.size(), static_cast<std::size_t>(window.GetPropertyCount() - 1));
  EXPECT_STREQ(CXmlDocument::GetProp(root, "ObjectRect").GetText(), "-5 6 195 106");
  // Each value is the property's text form, empty texts included.
  for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
    if (!CXmlDocument::IsElement(node, "Property")) continue;
    const CGuiString name = CXmlDocument::GetProp(node, "Name");
    EXPECT_STREQ(CXmlDocument::GetContent(node).GetText(), window.PropertyToTextByName(name.GetText()).GetText())
        << name.GetText();
  }
}

TEST_F(GuiLayoutSaveTest, OnlyChangedWritesTheChangedPropertiesButNoEmptiedText) {
  CGuiWindow window("Win", -1, SRect{0, 0, 200, 100});
  window.SetPropertyFromTextByName("Sizeable", "yes");
  window.SetPropertyFromTextByName("ToolTip", "Tip");
  // A caption changed to empty is left out.
  window.SetPropertyFromTextByName("Caption", "");
  CXmlDocument document;
  SaveToDocument(window, true, document);
  // "Sizeable" was set first but comes second: the order is that of registration, not of the
  // changes.
  EXPECT_EQ(PropertyNames(document.GetRoot()), (std::vector<std::string>{"ToolTip", "Sizeable"}));
}

TEST_F(GuiLayoutSaveTest, ChildrenKeepTheirFrontToBackOrderThroughASaveAndALoad) {
  CGuiWindow screen("Screen", -1, SRect{0, 0, 640, 480});
  // AddChild puts a child in front, so the label added last is at index 0.
  for (const char* name : {"Back", "Middle", "Front"}) {
    auto* label = new CTestLabel(name, SRect{0, 0, 10, 10});
    label->SetPropertyFromTextByName("Text", name);
    screen.AddChild(label);
  }
  ASSERT_STREQ(screen.GetChildAt(0)->GetName().GetText(), "Front");
  // Loading brings each child to the front in turn, so the file has to list the rearmost child
  // first for the order to survive.
  ASSERT_TRUE(screen.SaveLayout(PathOf("Order.xml").c_str(), true));

  // The name and the rectangle differ from the saved window's, so the matches at the end can only
  // come from the file.
  CGuiWindow loaded("Other", -1, SRect{0, 0, 10, 10});
  const std::string text = ReadWholeFile(Folder() / "Order.xml");
  ASSERT_TRUE(loaded.LoadXmlText(text.c_str()));
  ASSERT_EQ(loaded.GetChildCount(), 3);
  const char* const order[] = {"Front", "Middle", "Back"};
  for (INT i = 0; i < 3; ++i) {
    EXPECT_STREQ(loaded.GetChildAt(i)->GetName().GetText(), order[i]);
    EXPECT_STREQ(loaded.GetChildAt(i)->PropertyToTextByName("Text").GetText(), order[i]);
  }
  EXPECT_STREQ(loaded.GetName().GetText(), "Screen");
  EXPECT_EQ(loaded.GetObjectRect(), (SRect{0, 0, 640, 480}));
}

TEST_F(GuiLayoutSaveTest, TextsKeepTheirUtf8AndLineBreaksThroughASaveAndALoad) {
  // Some of these break easily. An XML parser turns a bare carriage return into a line feed, so it
  // survives only if written as a reference. The "&&#228;" must come back as these characters and
  // not as the letter the reference stands for. Spaces at both ends of a caption are kept.
  const char* const texts[] = {
      "Grüße – 東京 😀", "tab\there", "line\nfeed", "carriage\rreturn", "<&>\"'", "  spaces  ", "&&#228;",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    CGuiWindow screen("Screen", -1, SRect{0, 0, 640, 480});
    screen.SetPropertyFromTextByName("Caption", text);
    ASSERT_TRUE(screen.SaveLayout(PathOf("Texts.xml").c_str(), true));
    const std::string file = ReadWholeFile(Folder() / "Texts.xml");
    CGuiWindow loaded("Other", -1, SRect{0, 0, 10, 10});
    ASSERT_TRUE(loaded.LoadXmlText(file.c_str()));
    EXPECT_STREQ(loaded.GetCaption().GetText(), text);
  }
  // The characters are in the file as UTF-8, not as references.
  const std::string file = ReadWholeFile(Folder() / "Texts.xml");
  EXPECT_NE(file.find("encoding=\"utf-8\""), std::string::npos) << file;
  CGuiWindow screen("Screen", -1, SRect{0, 0, 640, 480});
  screen.SetPropertyFromTextByName("Caption", "Grüße – 東京");
  ASSERT_TRUE(screen.SaveLayout(PathOf("Utf8.xml").c_str(), true));
  const std::string utf8 = ReadWholeFile(Folder() / "Utf8.xml");
  EXPECT_NE(utf8.find("<Property Name=\"Caption\">Grüße – 東京</Property>"), std::string::npos) << utf8;
  EXPECT_EQ(utf8.find("&#"), std::string::npos) << utf8;
}

TEST_F(GuiLayoutSaveTest, ATextALayoutCannotCarryFailsTheSaveAndLeavesTheFile) {
  const std::string path = PathOf("Kept.xml");
  CGuiWindow screen("Screen", -1, SRect{0, 0, 640, 480});
  // A good save first, so that there is a file the failing saves could damage.
  ASSERT_TRUE(screen.SaveLayout(path.c_str(), true));
  const std::string before = ReadWholeFile(path);
  // The cases are control characters, bytes that do not form valid UTF-8, and codes that XML does
  // not allow. The first literal is in two pieces because a hex escape takes in every hex digit
  // that follows, and the F's would become part of it.
  struct SCase {
    const char* text;
  } const cases[] = {{"colour \x08" "FF00FF00"}, {"\x01"}, {"\x1F"}, {"Latin-1 \xE4"}, {"cut \xE6\x9D"},
                     {"overlong \xC0\xAF"},    {"surrogate \xED\xA0\x80"}, {"\xEF\xBF\xBE"}, {"\xF4\x90\x80\x80"}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto* label = new CTestLabel("L", SRect{0, 0, 1, 1});
    screen.AddChild(label);
    label->SetPropertyFromTextByName("Text", c.text);
    EXPECT_FALSE(screen.SaveLayout(path.c_str(), true));
    EXPECT_EQ(GuiGetLayoutError().dwCode, kSaveFailed);
    // The message gives the full name of the object with the bad text, so it can be found in a
    // large layout.
    EXPECT_NE(std::string(GuiGetLayoutError().text.GetText()).find("Screen.L"), std::string::npos)
        << GuiGetLayoutError().text.GetText();
    // The text is refused before the target file is touched, so the earlier contents stay byte for
    // byte.
    EXPECT_EQ(ReadWholeFile(path), before);
    // Without this the bad text would still be in the screen in the next round, and the save could
    // fail because of the old label instead of the new one.
    delete label;
  }
  // The last character XML holds, the one before the two it leaves out,
  // and the first byte after the control characters.
  for (const char* text : {"\xF4\x8F\xBF\xBF", "\xEF\xBF\xBD", "\x7F", " "}) {
    EXPECT_TRUE(GuiIsLayoutText(text, static_cast<int>(std::strlen(text)))) << text;
  }
}

TEST_F(GuiLayoutSaveTest, AFailedWriteIsReportedWithItsCodeAndThePath) {
  CGuiWindow screen("Screen", -1, SRect{0, 0, 640, 480});
  const std::string missing = (Folder() / "no-such-folder" / "Screen.xml").string();
  // The save does not create missing folders; it fails, and the path in the message tells this
  // apart from a refused text, which has the same code.
  EXPECT_FALSE(screen.SaveLayout(missing.c_str(), false));
  EXPECT_EQ(GuiGetLayoutError().dwCode, kSaveFailed);
  EXPECT_NE(std::string(GuiGetLayoutError().text.GetText()).find(missing), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(missing));
  // A path that is a folder: the folder stays a folder.
  std::filesystem::create_directories(Folder() / "IsAFolder");
  EXPECT_FALSE(screen.SaveLayout(PathOf("IsAFolder").c_str(), false));
  EXPECT_EQ(GuiGetLayoutError().dwCode, kSaveFailed);
  EXPECT_TRUE(std::filesystem::is_directory(Folder() / "IsAFolder"));
  // A good save clears the error.
  EXPECT_TRUE(screen.SaveLayout(PathOf("Good.xml").c_str(), false));
  EXPECT_EQ(GuiGetLayoutError().dwCode, 0u);
}

TEST_F(GuiLayoutSaveTest, TheWrittenFileHasTheWritersShape) {
  CGuiWindow screen("MainMenu", -1, SRect{0, 0, 1279, 1023});
  auto* quit = new CTestLabel("QuitBtn", SRect{100, 900, 300, 940});
  quit->SetPropertyFromTextByName("Text", "Quit");
  screen.AddChild(quit);
  ASSERT_TRUE(screen.SaveLayout(PathOf("Shape.xml").c_str(), true));
  // The whole file is compared, so attribute order, the two-space indent, the line ends and the
  // final line feed are all fixed here. The label is written as "CGuiLabel" because the name
  // follows from GetClassType and not from the C++ type. "ToolTip" and "Items" are absent since
  // they were not changed.
  EXPECT_EQ(ReadWholeFile(Folder() / "Shape.xml"),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<CGuiObject Class=\"CGuiWindow\" Name=\"MainMenu\" ObjectRect=\"0 0 1279 1023\">\n"
            "  <Children>\n"
            "    <CGuiObject Class=\"CGuiLabel\" Name=\"QuitBtn\" ObjectRect=\"100 900 300 940\">\n"
            "      <Property Name=\"Text\">Quit</Property>\n"
            "    </CGuiObject>\n"
            "  </Children>\n"
            "</CGuiObject>\n");
}

// ---- the hand-written layout ------------------------------------------------------

TEST_F(GuiLayoutSaveTest, TheHandWrittenLayoutLoadsAsWritten) {
  const std::string text = ReadWholeFile(std::string(VORNA_SOURCE_DIR) + "/gui/tests/fixtures/MainMenuLayout.xml");
  // ReadWholeFile gives an empty string for a file it cannot open, so a wrong path is caught here
  // and not as a puzzling load error.
  ASSERT_FALSE(text.empty());
  // LoadLayout reads through the GUI's file provider, so the text and the frame's texture are put
  // there under the names the load asks for.
  m_Files.Put("Gui\\MainMenu1280.xml", std::vector<BYTE>(text.begin(), text.end()));
  m_Files.Put("Gui\\Frame\\DlgFrame1_000.tga",
              gui_test::MakeTga(24, 24, [](int, int) { return 0xFF336699u; }));
  // The key uses "MainMenu", the name in the layout, although the window below starts as "Screen".
  Translate("MainMenu.QuitBtn.Text", "Leave");

  CGuiWindow screen("Screen", -1, SRect{0, 0, 640, 480});
  ASSERT_TRUE(screen.LoadLayout("Gui\\MainMenu1280.xml")) << GuiGetLayoutError().text.GetText();
  EXPECT_STREQ(screen.GetName().GetText(), "MainMenu");
  EXPECT_EQ(screen.GetObjectRect(), (SRect{0, 0, 1279, 1023}));
  ASSERT_NE(screen.GetTextureFrame(), nullptr);
  EXPECT_STREQ(screen.GetTextureFrame()->GetName().GetText(), "Gui\\Frame\\DlgFrame1_000.tga");
  EXPECT_STREQ(screen.GetCaption().GetText(), "Main menu – Grüße");
  EXPECT_TRUE(screen.IsSizeable());
  EXPECT_EQ(screen.GetBackgroundColor(), 0xFF102030u);
  EXPECT_EQ(screen.GetMinSize(), (SPoint{200, 100}));

  ASSERT_EQ(screen.GetChildCount(), 2);
  // "QuitBtn" is at index 1, behind "Options", because it comes earlier in the document.
  auto* quit = dynamic_cast<CTestLabel*>(screen.GetChildAt(1));
  ASSERT_NE(quit, nullptr);
  EXPECT_STREQ(quit->GetName().GetText(), "QuitBtn");
  EXPECT_EQ(quit->GetObjectRect(), (SRect{100, 900, 300, 940}));
  EXPECT_STREQ(quit->GetText().GetText(), "Leave");
  // The table has an entry for the label's "Text" alone, so the tool tip comes from the layout.
  EXPECT_STREQ(quit->GetToolTip().GetText(), "Leave\nthe game");
  EXPECT_EQ(quit->GetFrame(), GUI_FRAME_SUNKEN);
  EXPECT_EQ(quit->GetFocusMode(), GUI_FOCUS_TAB);

  auto* options = dynamic_cast<CGuiCustomWindow*>(screen.GetChildAt(0));
  ASSERT_NE(options, nullptr);
  EXPECT_STREQ(options->GetName().GetText(), "Options");
  EXPECT_EQ(options->GetObjectRect(), (SRect{400, 300, 800, 600}));
  EXPECT_EQ(options->GetTitleBarHeight(), 0);
  // In the window's own coordinates this is 800 - 400 = 400 wide and 600 - 300 = 300 high, the
  // full window, since its title bar height is 0.
  EXPECT_EQ(options->GetPickupRect(), (SRect{0, 0, 400, 300}));
  ASSERT_EQ(options->GetChildCount(), 1);
  CGuiObject* inner = options->GetChildAt(0);
  EXPECT_EQ(inner->GetClassType(), GUI_CLASS_WINDOW);
  // The full name joins the names from the top window down with dots, the same form the
  // localisation keys begin with.
  EXPECT_STREQ(inner->GetFullName().GetText(), "MainMenu.Options.Inner");
  EXPECT_FALSE(inner->IsVisible());
}

}  // namespace
