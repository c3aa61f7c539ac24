// The class factory: which names it knows, which classes it makes now, and
// the makers that later classes (here a label double) set.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/tests/GuiLayoutFixture.h"

namespace {

using gui_test::GuiLayoutFixture;

class GuiLayoutFactoryTest : public GuiLayoutFixture {};

TEST_F(GuiLayoutFactoryTest, EveryNameOfTheTableFindsItsClassAndTheBuiltClassesAreMade) {
  // Finding a type does not mean that it can be made: "Object" and "Desktop" have types, yet
  // creating them gives null. "<unknown>" is an entry of its own with type 0, unlike a name
  // missing from the table, which gives -1.
  struct SCase {
    const char* full;
    const char* shortName;
    INT type;
    bool made;
  } const cases[] = {
      {"<unknown>", "<unknown>", 0, false},   {"CGuiObject", "Object", 1, false},
      {"CGuiWindow", "Window", 2, true},      {"CGuiDesktop", "Desktop", 3, false},
      {"CGuiLabel", "Label", 4, true},  // the test's double
      {"CGuiTextBox", "TextBox", 5, true},    {"CGuiScrollBar", "ScrollBar", 6, true},
      {"CGuiButton", "Button", 7, true},      {"CGuiCheckBox", "CheckBox", 8, true},
      {"CGuiRadioButton", "RadioButton", 9, true}, {"CGuiProgressBar", "ProgressBar", 10, true},
      {"CGuiItemView", "ItemView", 11, true}, {"CGuiCustomWindow", "CustomWindow", 12, true},
      {"CGuiWoView", "WoView", 13, true},     {"CGuiWoViewMM", "WoViewMM", 14, true},
      {"CGuiComboBox", "ComboBox", 15, true}, {"CGuiFileList", "FileList", 16, true},
      {"CGuiCheckListBox", "CheckListBox", 17, true}, {"CGuiPopupMenu", "PopupMenu", 18, true},
      {"CGuiSlider", "Slider", 19, true},
  };
  for (const SCase& c : cases) {
    for (const char* name : {c.full, c.shortName}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(GuiFindClassType(name), c.type);
      // The new object has no parent, so the caller owns it and the unique_ptr deletes it.
      std::unique_ptr<CGuiObject> object(GuiCreateObject(name, "Made", SRect{1, 2, 301, 202}));
      // Stops the test on a mismatch, since the checks below would use the object. Classes that
      // are not made end at the next line.
      ASSERT_EQ(object != nullptr, c.made);
      if (!object) continue;
      EXPECT_EQ(object->GetClassType(), c.type);
      EXPECT_STREQ(object->GetName().GetText(), "Made");
      EXPECT_EQ(object->GetObjectRect(), (SRect{1, 2, 301, 202}));
      EXPECT_EQ(object->GetParent(), nullptr);
    }
    EXPECT_STREQ(GuiGetShortClassName(c.type), c.shortName);
    // The full names are the objects' own class names.
    EXPECT_STREQ(CGuiObject::GetClassName(c.type), c.full);
  }
}

TEST_F(GuiLayoutFactoryTest, NamesMatchExactlyAndOnlyTheTablesIdentifiersHaveShortNames) {
  // Differences in case, added spaces, a cut-off name and an empty one all fail. "UserControl"
  // fails too, although there is a class type for it.
  for (const char* name : {"window", "WINDOW", "CGuiwindow", " Window", "Window ", "", "UserControl", "Windo"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(GuiFindClassType(name), -1);
    EXPECT_EQ(GuiCreateObject(name, "x", SRect{}), nullptr);
  }
  EXPECT_EQ(GuiFindClassType(nullptr), -1);
  EXPECT_EQ(GuiCreateObject(nullptr, "x", SRect{}), nullptr);
  // A null object name makes an unnamed object.
  std::unique_ptr<CGuiObject> unnamed(GuiCreateObject("Window", nullptr, SRect{0, 0, 50, 50}));
  ASSERT_NE(unnamed, nullptr);
  EXPECT_STREQ(unnamed->GetName().GetText(), "");
  EXPECT_STREQ(GuiGetShortClassName(GUI_CLASS_SLIDER), "Slider");
  // A type without a short name gives a null pointer and not an empty string, so callers have to
  // check before using it as text.
  EXPECT_EQ(GuiGetShortClassName(GUI_CLASS_USERCONTROL), nullptr);
  EXPECT_EQ(GuiGetShortClassName(-1), nullptr);
}

// Serves as a marker: the tests compare its address, and no object is created while it is set for
// a class that can be made.
CGuiObject* MakeOtherWindow(const char* name, const SRect& rect) { return new CGuiCustomWindow(name, rect); }

TEST_F(GuiLayoutFactoryTest, MakersAreSetForMadeClassesOnlyAndGiveBackTheOldOne) {
  struct SCase {
    INT type;
    bool settable;
  } const cases[] = {
      {-1, false}, {GUI_CLASS_UNKNOWN, false}, {GUI_CLASS_OBJECT, false}, {GUI_CLASS_WINDOW, true},
      {GUI_CLASS_DESKTOP, false}, {GUI_CLASS_BUTTON, true}, {GUI_CLASS_SLIDER, true},
      {GUI_CLASS_USERCONTROL, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.type);
    const PFNGUICREATEOBJECT before = GuiGetClassMaker(c.type);
    // The old maker comes back even when the type refuses a new one, so the caller cannot tell
    // from the answer whether the change took effect. Reading the maker again shows it.
    const PFNGUICREATEOBJECT old = GuiSetClassMaker(c.type, MakeOtherWindow);
    EXPECT_EQ(old, before);
    EXPECT_EQ(GuiGetClassMaker(c.type) == MakeOtherWindow, c.settable);
    // Puts the old maker back before the next row. For types that refuse makers this call changes
    // nothing either.
    GuiSetClassMaker(c.type, old);
    EXPECT_EQ(GuiGetClassMaker(c.type), before);
  }
  // Objects are never made, whatever is set.
  GuiSetClassMaker(GUI_CLASS_OBJECT, MakeOtherWindow);
  EXPECT_EQ(GuiCreateObject("CGuiObject", "x", SRect{}), nullptr);
  // A maker taken away: the class answers none again.
  const PFNGUICREATEOBJECT window = GuiSetClassMaker(GUI_CLASS_WINDOW, nullptr);
  EXPECT_EQ(GuiCreateObject("Window", "x", SRect{}), nullptr);
  GuiSetClassMaker(GUI_CLASS_WINDOW, window);
  std::unique_ptr<CGuiObject> again(GuiCreateObject("Window", "x", SRect{0, 0, 50, 50}));
  EXPECT_NE(again, nullptr);
}

}  // namespace
