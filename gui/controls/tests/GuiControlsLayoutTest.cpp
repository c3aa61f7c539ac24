/*
 * Tests that build layout XML as text, load it into a window and check the controls that come out,
 * then the other way round: save a control and search the XML for its properties. The helpers at
 * the top put the text together from a class, a name, a rectangle and nested properties. The load
 * test finds each child by name and casts it to its class before reading its state. The save test
 * writes one label to a temporary file and looks for what must and must not be in it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "gui/GuiLayout.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiCheckBox.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/tests/GuiControlsFixture.h"

namespace {

using gui_controls_test::GuiControlsFixture;

// The arguments go into the XML as they are, without escaping, so a name or value must not hold a
// quote, an ampersand or an angle bracket.
std::string Control(const std::string& className, const std::string& name, const std::string& rect,
                    const std::string& properties) {
  return "<CGuiObject Class=\"" + className + "\" Name=\"" + name + "\" ObjectRect=\"" + rect + "\">" + properties +
         "</CGuiObject>";
}
std::string Prop(const std::string& name, const std::string& value) {
  return "<Property Name=\"" + name + "\">" + value + "</Property>";
}

class GuiControlsLayoutTest : public GuiControlsFixture {};

TEST_F(GuiControlsLayoutTest, AScreenLayoutMakesTheControlsWithTheirProperties) {
  // Class names appear both with the CGui prefix (CGuiButton) and without it (Label, CheckBox), so
  // the loader has to accept both spellings.
  const std::string layout =
      "<CGuiObject Class=\"CGuiWindow\" Name=\"Screen\" ObjectRect=\"0 0 640 480\"><Children>" +
      Control("Label", "Title", "10 10 210 40", Prop("Text", "Hello") + Prop("Align", "Middle")) +
      Control("CGuiButton", "Ok", "10 50 90 80", Prop("Text", "OK") + Prop("ToggleButton", "yes") + Prop("SinkSize", "3")) +
      Control("CheckBox", "Sound", "10 90 200 110", Prop("Checked", "yes")) +
      Control("RadioButton", "Easy", "10 120 200 140", Prop("GroupID", "2") + Prop("Checked", "yes")) +
      Control("RadioButton", "Hard", "10 140 200 160", Prop("GroupID", "2") + Prop("Checked", "yes")) +
      Control("Label", "Empty", "10 170 200 190", "") + "</Children></CGuiObject>";
  CGuiWindow screen("Screen", -1, SRect{0, 0, 640, 480});
  ASSERT_TRUE(screen.LoadXmlText(layout.c_str())) << GuiGetLayoutError().text.GetText();
  ASSERT_EQ(screen.GetChildCount(), 6);

  // The cast gives null both for a missing child and for one of another class, so the null check
  // below covers the two cases.
  auto* title = dynamic_cast<CGuiLabel*>(screen.FindChild("Title", false));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetClassType(), GUI_CLASS_LABEL);
  EXPECT_STREQ(title->GetText().GetText(), "Hello");
  EXPECT_EQ(title->GetAlign(), GUI_ALIGN_MIDDLE);
  const SPoint hello = Measure("Hello");
  // The label is 200 x 30 (210 - 10 by 40 - 10), so centred text starts at half of what the
  // measured text leaves over, relative to the label's own corner.
  EXPECT_EQ(title->GetLayout().textPos, (SPoint{(200 - hello.x) / 2, (30 - hello.y) / 2}));

  auto* ok = dynamic_cast<CGuiButton*>(screen.FindChild("Ok", false));
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->IsToggleButton());
  EXPECT_STREQ(ok->GetText().GetText(), "OK");

  auto* sound = dynamic_cast<CGuiCheckBox*>(screen.FindChild("Sound", false));
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->GetClassType(), GUI_CLASS_CHECKBOX);
  EXPECT_TRUE(sound->IsChecked());
  // A layout without a Text leaves the control empty.
  EXPECT_STREQ(sound->GetText().GetText(), "");

  auto* easy = dynamic_cast<CGuiRadioButton*>(screen.FindChild("Easy", false));
  auto* hard = dynamic_cast<CGuiRadioButton*>(screen.FindChild("Hard", false));
  ASSERT_NE(easy, nullptr);
  ASSERT_NE(hard, nullptr);
  // Both radio buttons ask to be checked in group 2; the one loaded later wins and unchecks the
  // earlier.
  EXPECT_EQ(hard->GetGroup(), 2);
  EXPECT_FALSE(easy->IsChecked());
  EXPECT_TRUE(hard->IsChecked());

  auto* empty = dynamic_cast<CGuiLabel*>(screen.FindChild("Empty", false));
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty->GetText().GetText(), "");
}

TEST_F(GuiControlsLayoutTest, OnlyChangedPropertiesOfAControlAreSaved) {
  CGuiWindow screen("Screen", -1, SRect{0, 0, 640, 480});
  auto* title = new CGuiLabel("Title", SRect{10, 10, 210, 40});
  screen.AddChild(title);
  title->SetPropertyByName("Align", GUI_ALIGN_TOPRIGHT);
  // The process id in the name keeps test runs going on at the same time from writing the same
  // file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("gui-controls-" + std::to_string(::getpid()) + ".xml");
  ASSERT_TRUE(title->SaveLayout(path.string().c_str(), true)) << GuiGetLayoutError().text.GetText();
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::filesystem::remove(path);
  const std::string saved = text.str();
  // Nothing here sets Text: the constructor takes the control's name as its text, and that counts
  // as a changed property.
  EXPECT_NE(saved.find("<Property Name=\"Text\">Title</Property>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<Property Name=\"Align\">TopRight</Property>"), std::string::npos) << saved;
  // The quotes are part of the search, so a longer property name that merely contains one of these
  // is not taken for it.
  for (const char* name : {"FontColor", "TabSize", "Frame", "FocusMode", "IconBorder"}) {
    EXPECT_EQ(saved.find("\"" + std::string(name) + "\""), std::string::npos) << name;
  }
}

}  // namespace
