/*
 * Turns a class name given as text into a new GUI object. GuiCreateObject has GuiFindClassType
 * scan the name table for an identifier, GuiGetClassMaker reads the function pointer stored under
 * it, and that function builds the object. Both tables are indexed by the same identifiers, so a
 * new class needs a name row, a maker function and an entry in SMakers. GuiSetClassMaker can
 * replace an entry at run time, and later creations then use the replacement.
 */
#include "gui/GuiClassFactory.h"

#include <cstring>

#include "gui/GuiWindow.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiCheckBox.h"
#include "gui/controls/GuiCheckListBox.h"
#include "gui/controls/GuiComboBox.h"
#include "gui/controls/GuiFileList.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiPopupMenu.h"
#include "gui/controls/GuiProgressBar.h"
#include "gui/controls/GuiScrollBar.h"
#include "gui/controls/GuiTextBox.h"
#include "gui/controls/GuiWoView.h"

// GuiGetShortClassName indexes this table by identifier, so each row must stand at the position
// equal to its nClassType. GuiFindClassType reads the identifier from the row instead, and would
// not reveal a row out of order.
const SGuiClassName g_GuiClassNames[GUI_FACTORY_CLASS_COUNT] = {
    {GUI_CLASS_UNKNOWN, "<unknown>", "<unknown>"},
    {GUI_CLASS_OBJECT, "CGuiObject", "Object"},
    {GUI_CLASS_WINDOW, "CGuiWindow", "Window"},
    {GUI_CLASS_DESKTOP, "CGuiDesktop", "Desktop"},
    {GUI_CLASS_LABEL, "CGuiLabel", "Label"},
    {GUI_CLASS_TEXTBOX, "CGuiTextBox", "TextBox"},
    {GUI_CLASS_SCROLLBAR, "CGuiScrollBar", "ScrollBar"},
    {GUI_CLASS_BUTTON, "CGuiButton", "Button"},
    {GUI_CLASS_CHECKBOX, "CGuiCheckBox", "CheckBox"},
    {GUI_CLASS_RADIOBUTTON, "CGuiRadioButton", "RadioButton"},
    {GUI_CLASS_PROGRESSBAR, "CGuiProgressBar", "ProgressBar"},
    {GUI_CLASS_ITEMVIEW, "CGuiItemView", "ItemView"},
    {GUI_CLASS_CUSTOMWINDOW, "CGuiCustomWindow", "CustomWindow"},
    {GUI_CLASS_WOVIEW, "CGuiWoView", "WoView"},
    {GUI_CLASS_WOVIEWMM, "CGuiWoViewMM", "WoViewMM"},
    {GUI_CLASS_COMBOBOX, "CGuiComboBox", "ComboBox"},
    {GUI_CLASS_FILELIST, "CGuiFileList", "FileList"},
    {GUI_CLASS_CHECKLISTBOX, "CGuiCheckListBox", "CheckListBox"},
    {GUI_CLASS_POPUPMENU, "CGuiPopupMenu", "PopupMenu"},
    {GUI_CLASS_SLIDER, "CGuiSlider", "Slider"},
};

namespace {

// A maker receives just a name and a rectangle, so each wrapper settles the remaining constructor
// arguments itself, here the -1.
CGuiObject* MakeWindow(const char* name, const SRect& rect) { return new CGuiWindow(name, -1, rect); }
CGuiObject* MakeCustomWindow(const char* name, const SRect& rect) { return new CGuiCustomWindow(name, rect); }
CGuiObject* MakeLabel(const char* name, const SRect& rect) { return new CGuiLabel(name, rect); }
CGuiObject* MakeButton(const char* name, const SRect& rect) { return new CGuiButton(name, rect); }
CGuiObject* MakeCheckBox(const char* name, const SRect& rect) { return new CGuiCheckBox(name, rect); }
CGuiObject* MakeRadioButton(const char* name, const SRect& rect) { return new CGuiRadioButton(name, rect); }
CGuiObject* MakeProgressBar(const char* name, const SRect& rect) { return new CGuiProgressBar(name, rect, 100); }
CGuiObject* MakeWoView(const char* name, const SRect& rect) { return new CGuiWoView(name, rect); }
CGuiObject* MakeWoViewMM(const char* name, const SRect& rect) { return new CGuiWoViewMM(name, rect); }
// Scroll bars, sliders and text boxes.
CGuiObject* MakeScrollBar(const char* name, const SRect& rect) { return new CGuiScrollBar(name, rect, true); }
CGuiObject* MakeSlider(const char* name, const SRect& rect) { return new CGuiSlider(name, rect); }
CGuiObject* MakeTextBox(const char* name, const SRect& rect) { return new CGuiTextBox(name, rect); }
// Lists, trees, drop-down boxes, menus, file lists and check lists.
CGuiObject* MakeItemView(const char* name, const SRect& rect) { return new CGuiItemView(name, rect); }
CGuiObject* MakeComboBox(const char* name, const SRect& rect) { return new CGuiComboBox(name, rect); }
CGuiObject* MakePopupMenu(const char* name, const SRect& rect) { return new CGuiPopupMenu(name, rect); }
CGuiObject* MakeFileList(const char* name, const SRect& rect) { return new CGuiFileList(name, rect); }
CGuiObject* MakeCheckListBox(const char* name, const SRect& rect) { return new CGuiCheckListBox(name, rect); }

// The makers by class identifier; the controls' rows stay empty until
// their classes set them.
struct SMakers {
  // The empty braces set every entry to null, so an identifier the constructor does not fill
  // counts as having no maker.
  PFNGUICREATEOBJECT apfn[GUI_FACTORY_CLASS_COUNT] = {};
  SMakers() {
    apfn[GUI_CLASS_WINDOW] = MakeWindow;
    apfn[GUI_CLASS_CUSTOMWINDOW] = MakeCustomWindow;
    apfn[GUI_CLASS_LABEL] = MakeLabel;
    apfn[GUI_CLASS_BUTTON] = MakeButton;
    apfn[GUI_CLASS_CHECKBOX] = MakeCheckBox;
    apfn[GUI_CLASS_RADIOBUTTON] = MakeRadioButton;
    apfn[GUI_CLASS_PROGRESSBAR] = MakeProgressBar;
    apfn[GUI_CLASS_WOVIEW] = MakeWoView;
    apfn[GUI_CLASS_WOVIEWMM] = MakeWoViewMM;
    // Scroll bars, sliders and text boxes.
    apfn[GUI_CLASS_SCROLLBAR] = MakeScrollBar;
    apfn[GUI_CLASS_SLIDER] = MakeSlider;
    apfn[GUI_CLASS_TEXTBOX] = MakeTextBox;
    apfn[GUI_CLASS_ITEMVIEW] = MakeItemView;
    apfn[GUI_CLASS_COMBOBOX] = MakeComboBox;
    apfn[GUI_CLASS_POPUPMENU] = MakePopupMenu;
    apfn[GUI_CLASS_FILELIST] = MakeFileList;
    apfn[GUI_CLASS_CHECKLISTBOX] = MakeCheckListBox;
  }
};
// The table is built on the first call, so a maker can be set even while another source file's
// globals are being initialised.
SMakers& Makers() {
  static SMakers makers;
  return makers;
}

// Guards the maker table for both reading and setting. The range test also turns away the -1 that
// GuiFindClassType gives for an unmatched name, so GuiCreateObject needs no test of its own.
bool IsMadeByFactory(INT classType) {
  return classType >= 0 && classType < GUI_FACTORY_CLASS_COUNT && classType != GUI_CLASS_UNKNOWN &&
         classType != GUI_CLASS_OBJECT && classType != GUI_CLASS_DESKTOP;
}

}  // namespace

// An identifier returned here does not mean the class can be made: "Desktop" and even "<unknown>"
// match their rows and are refused later by IsMadeByFactory.
INT GuiFindClassType(const char* className) {
  if (className == nullptr) return -1;
  for (const SGuiClassName& row : g_GuiClassNames) {
    if (std::strcmp(row.pszFullName, className) == 0 || std::strcmp(row.pszShortName, className) == 0) {
      return row.nClassType;
    }
  }
  return -1;
}

const char* GuiGetShortClassName(INT classType) {
  if (classType < 0 || classType >= GUI_FACTORY_CLASS_COUNT) return nullptr;
  return g_GuiClassNames[classType].pszShortName;
}

// The returned maker lets a caller put the earlier one back later. A null result is ambiguous: the
// class was refused, or it had no maker.
PFNGUICREATEOBJECT GuiSetClassMaker(INT classType, PFNGUICREATEOBJECT maker) {
  if (!IsMadeByFactory(classType)) return nullptr;
  PFNGUICREATEOBJECT old = Makers().apfn[classType];
  Makers().apfn[classType] = maker;
  return old;
}

PFNGUICREATEOBJECT GuiGetClassMaker(INT classType) {
  if (!IsMadeByFactory(classType)) return nullptr;
  return Makers().apfn[classType];
}

CGuiObject* GuiCreateObject(const char* className, const char* objectName, const SRect& rect) {
  // For example, "Slider" and "CGuiSlider" both give GUI_CLASS_SLIDER and so MakeSlider, while
  // "Desktop" gives null here.
  const PFNGUICREATEOBJECT maker = GuiGetClassMaker(GuiFindClassType(className));
  if (maker == nullptr) return nullptr;
  // Makers pass the name straight to a constructor, so a null name is replaced by an empty string
  // first.
  return maker(objectName != nullptr ? objectName : "", rect);
}
