// GUI layout files through LoadXmlText onto a screen made of every GUI
// class built so far (windows, custom windows, labels, buttons, check boxes,
// radio buttons, progress bars, 3-D object views, a message box, scroll
// bars, sliders, text boxes, item views, combo boxes, popup menus, file
// lists and check lists, with objects the screen made itself and a
// popup). After the load no load may still be running and the tree must hang
// together (each child's parent is its parent, the
// popup object is a child). What was loaded is then written with SaveXml,
// loaded onto a bare screen and written again: both writings must be the
// same, so a layout the writer made reads back to the same objects. The
// windows' geometry is left out of the comparison: a window is sized by its
// rectangle before the layout's MinSize and MaxSize are read, and a client
// rectangle read from the layout moves with the size when the rectangle is
// applied again, so a window whose own limits hold it outside the default
// ones does not come back with the same rectangles.
// Layouts that are refused (class mismatches, texts that are not XML) are
// kept in fuzz/regressions/gui_layout/.
//
// The writings, the bare screen's load and the comparison cost most of an
// input, and most inputs leave the screen as another one did: alone in its
// program (libFuzzer) the target writes and compares once for all texts
// that are no XML document (their load changes every screen in the same
// way, whatever the text), and compares once for each
// writing it meets (known by its hash; up to a bound, then it starts
// again), since the comparison's outcome follows from the writing alone.
#include <libxml/tree.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "files/XmlDocument.h"
#include "fuzz/FuzzGuiSupport.h"
#include "fuzz/FuzzSupport.h"
#include "gui/GuiLayout.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiCheckBox.h"
#include "gui/controls/GuiCheckListBox.h"
#include "gui/controls/GuiComboBox.h"
#include "gui/controls/GuiFileList.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiPopupMenu.h"
#include "gui/controls/GuiMessageBox.h"
#include "gui/controls/GuiProgressBar.h"
#include "gui/controls/GuiScrollBar.h"
#include "gui/controls/GuiTextBox.h"
#include "gui/controls/GuiWoView.h"

namespace {

// The screen as a screen's code makes it before loading its layout.
std::unique_ptr<CGuiWindow> MakeScreen() {
  auto screen = std::make_unique<CGuiWindow>("Screen", -1, SRect{0, 0, 640, 480});
  auto* panel = new CGuiWindow("Panel", -1, SRect{10, 10, 210, 110});
  panel->AddChild(new CGuiCustomWindow("Inner", SRect{0, 0, 50, 50}));
  panel->AddChild(new CGuiLabel("Title", SRect{0, 60, 100, 80}));
  panel->AddChild(new CGuiButton("Ok", SRect{110, 60, 190, 90}));
  panel->AddChild(new CGuiCheckBox("Sound", SRect{0, 80, 100, 100}, nullptr, true));
  panel->AddChild(new CGuiRadioButton("Easy", SRect{100, 80, 150, 100}, nullptr, true, 2));
  panel->AddChild(new CGuiRadioButton("Hard", SRect{150, 80, 200, 100}, nullptr, false, 2));
  screen->AddChild(panel);
  screen->AddChild(new CGuiCustomWindow("Custom", SRect{300, 10, 400, 60}));
  screen->AddChild(new CGuiProgressBar("Progress", SRect{10, 200, 210, 220}, 100));
  screen->AddChild(new CGuiWoView("Portrait", SRect{300, 200, 364, 264}));
  screen->AddChild(new CGuiWoViewMM("Model", SRect{400, 200, 500, 280}));
  auto* box = new CGuiMessageBox;
  box->Setup("Save the game?", "Save", GUI_MB_YES, GUI_MB_NO, GUI_MB_CANCEL, nullptr, false);
  screen->AddChild(box);
  screen->AddChild(new CGuiScrollBar("Scroll", SRect{10, 300, 210, 316}, true));
  screen->AddChild(new CGuiSlider("Volume", SRect{10, 320, 210, 340}));
  screen->AddChild(new CGuiTextBox("Chat", SRect{300, 300, 500, 400}));
  auto* combo = new CGuiComboBox("MapSize", SRect{10, 350, 150, 370});
  combo->SetComboItems("Small\nLarge\n");
  combo->SelectIndex(1);
  screen->AddChild(combo);
  auto* menu = new CGuiPopupMenu("PlayerMenu", SRect{0, 0, 10, 10});
  menu->AddMenuItem("Invite");
  menu->AddMenuItem("Ignore");
  screen->AddChild(menu);
  screen->AddChild(new CGuiItemView("Tree", SRect{160, 350, 260, 450}));
  auto* files = new CGuiFileList("Saves", SRect{270, 410, 400, 470});
  files->SetFileMask("*.sav, *.rep");
  screen->AddChild(files);
  auto* checks = new CGuiCheckListBox("Players", SRect{410, 410, 600, 470});
  checks->AddCheckRow("Ann", true, false, 1);
  screen->AddChild(checks);
  screen->SetPopup(new CGuiWindow("Menu", -1, SRect{0, 0, 80, 120}));
  return screen;
}

void CheckTree(CGuiObject& object) {
  CGuiObject* popup = object.GetPopupObject();
  if (popup != nullptr && popup->GetParent() != &object) std::abort();
  for (INT i = 0; i < object.GetChildCount(); ++i) {
    CGuiObject* child = object.GetChildAt(i);
    if (child == nullptr || child->GetParent() != &object) std::abort();
    CheckTree(*child);
  }
}

// The subtree as the writer writes it; false when it holds a text a
// layout cannot carry.
bool Write(CGuiObject& object, std::string& text) {
  CXmlDocument document;
  document.Create("CGuiObject");
  try {
    object.SaveXml(document.GetRoot(), false);
  } catch (CXxxException&) {
    return false;
  }
  std::vector<char> bytes;
  document.SaveToMemory(bytes);
  text.assign(bytes.begin(), bytes.end());
  return true;
}

// Takes the windows' geometry out of a writing: the rectangle attribute and
// the client and pickup rectangles. A scroll bar's value goes too: it is
// written before the maximum that limits it, so a bare screen reads it
// against the maximum of a new bar.
void DropGeometry(xmlNodePtr element) {
  if (element == nullptr) return;
  xmlUnsetProp(element, reinterpret_cast<const xmlChar*>("ObjectRect"));
  const CXxxString className = CXmlDocument::GetProp(element, "Class");
  const bool bar = std::strcmp(className.GetText(), "CGuiScrollBar") == 0 ||
                   std::strcmp(className.GetText(), "CGuiSlider") == 0;
  for (xmlNodePtr node = element->children; node != nullptr;) {
    xmlNodePtr next = node->next;
    if (CXmlDocument::IsElement(node, "Property")) {
      const CXxxString name = CXmlDocument::GetProp(node, "Name");
      if (std::strcmp(name.GetText(), "ClientRect") == 0 || std::strcmp(name.GetText(), "PickupRect") == 0 ||
          (bar && std::strcmp(name.GetText(), "Value") == 0)) {
        xmlUnlinkNode(node);
        xmlFreeNode(node);
      }
    } else if (CXmlDocument::IsElement(node, "Children")) {
      for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) DropGeometry(child);
      }
    }
    node = next;
  }
}

std::string WithoutGeometry(const std::string& written) {
  CXmlDocument document;
  document.ParseMemory(written.data(), static_cast<int>(written.size()));
  DropGeometry(document.GetRoot());
  std::vector<char> bytes;
  document.SaveToMemory(bytes);
  return std::string(bytes.begin(), bytes.end());
}

// A layout the writer made, loaded onto a bare screen and written again.
std::string WrittenAfterLoad(const std::string& layout) {
  auto screen = std::make_unique<CGuiWindow>("Screen", -1, SRect{0, 0, 640, 480});
  if (!screen->LoadXmlText(layout.c_str())) std::abort();
  CheckTree(*screen);
  std::string written;
  if (!Write(*screen, written)) std::abort();
  return written;
}

// Whether a writing of the same hash was compared already (alone in the
// program); notes it when not.
bool ComparedBefore(const std::string& written) {
  if (!FuzzRunsAlone()) return false;
  constexpr std::size_t kKept = 1 << 16;
  static std::unordered_set<std::size_t> compared;
  const std::size_t hash = std::hash<std::string>{}(written);
  if (compared.count(hash) != 0) return true;
  if (compared.size() >= kKept) compared.clear();
  compared.insert(hash);
  return false;
}

// Whether the layout's reader takes the text (up to its first zero, as the
// reader reads it) for an XML document.
bool IsXmlDocument(const std::string& input) {
  CXmlDocument document;
  try {
    document.ParseMemory(input.c_str(), static_cast<int>(std::strlen(input.c_str())));
  } catch (...) {
    return false;
  }
  return true;
}

bool Run(const std::string& input) {
  std::unique_ptr<CGuiWindow> screen = MakeScreen();
  const bool loaded = screen->LoadXmlText(input.c_str());
  if (GuiIsLayoutLoading()) std::abort();
  CheckTree(*screen);
  if (FuzzRunsAlone() && !loaded && !IsXmlDocument(input)) {
    static bool compared = false;
    if (compared) return loaded;
    compared = true;
  }
  std::string first;
  if (Write(*screen, first) && !ComparedBefore(first) &&
      WithoutGeometry(first) != WithoutGeometry(WrittenAfterLoad(first)))
    std::abort();
  return loaded;
}

// A layout of the shape the writer gives, as a person would write it.
std::string Object(const std::string& className, const std::string& name, const std::string& rect,
                   const std::string& inner) {
  return "<CGuiObject Class=\"" + className + "\" Name=\"" + name + "\" ObjectRect=\"" + rect + "\">" + inner +
         "</CGuiObject>";
}
std::string Prop(const std::string& name, const std::string& value) {
  return "<Property Name=\"" + name + "\">" + value + "</Property>";
}

}  // namespace

VORNA_FUZZ_TARGET(gui_layout) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  FuzzRunGuiReader([&] { return Run(text); });
  return 0;
}

VORNA_FUZZ_SEEDS(gui_layout) {
  const std::string everyProperty =
      Prop("Popup", "Menu") + Prop("ToolTip", "  Hello\\nWorld") + Prop("Background", "Gui\\Pic.gtex") +
      Prop("BackgroundMode", "OnlyOnce") + Prop("BackgroundColor", "ff00ff00") + Prop("Disabled", "no") +
      Prop("FocusMode", "Tab") + Prop("Visible", "yes") + Prop("ClipChildren", "no") + Prop("TrackMouse", "yes") +
      Prop("Cursor", "Hand") + Prop("FixedSize", "yes") + Prop("FixedPos", "no") + Prop("Frame", "Sunken") +
      Prop("FrameColor", "ffffff") + Prop("TextureFrame", "sub: Gui\\Pic.gtex 0 0 16 16") + Prop("FrameSize", "3") +
      Prop("ClientRect", "2 2 100 100") + Prop("MinSize", "20 20") + Prop("MaxSize", "900 900") +
      Prop("Transparency", "200") + Prop("AlwaysOnTop", "yes") + Prop("ObjectRect", "5 5 +300 +200") +
      Prop("Sizeable", "yes") + Prop("Moveable", "yes") + Prop("PickupRect", "0 0 10 10") +
      Prop("TitleBarHeight", "0") + Prop("Caption", "Grüße\ttab") + Prop("text", "exact names only");
  const std::string children =
      "<Children>" + Object("Window", "Panel", "10 10 +200 +100", Prop("Caption", "Reused")) +
      Object("CustomWindow", "New", "1 2 3 4",
             "<Children>" + Object("CGuiWindow", "Deep", "0 0 30 30", Prop("ToolTip", "deep")) + "</Children>") +
      "<Unnamed Class=\"Window\"/><Again Class=\"CGuiWindow\"><Property Name=\"Sizeable\">yes</Property></Again>" +
      Object("ItemView", "NotYet", "0 0 1 1", "") + Object("CGuiDesktop", "Never", "0 0 1 1", "") +
      Object("ProgressBar", "Progress", "10 200 +200 +20",
             Prop("Total", "2000000000") + Prop("Value", "-5") + Prop("ProgressImage", "Gui\\Pic.gtex") +
                 Prop("ProgressEndImage", "Gui\\Pic.gtex") + Prop("LeftImage", "Gui\\Pic.gtex") +
                 Prop("RightImage", "Gui\\Pic.gtex") + Prop("TiledBorder", "Gui\\Pic.gtex") +
                 Prop("FontColor", "ff00ff00") + Prop("ProgressColor", "80ff0000")) +
      Object("CGuiWoView", "Portrait", "300 200 +64 +64",
             Prop("Animated", "no") + Prop("WoName", "Models\\None.gobj") + Prop("WoCameraName", "  Camera01 ") +
                 Prop("MaskImage", "Gui\\Pic.gtex") + Prop("ImageOverObject", "Gui\\Pic.gtex")) +
      Object("WoViewMM", "Model", "400 200 +100 +80",
             Prop("Animated", "yes") + Prop("NearCP", "0.5") + Prop("FarCP", "50") + Prop("Fov", "1.2") +
                 Prop("Aspect", "1.5") + Prop("WoName", "") + Prop("WoCameraName", "Camera01") +
                 Prop("DummyName", "hand") + Prop("DummyObjName", "Models\\Dummy.gobj")) +
      Object("ProgressBar", "NewBar", "0 0 50 10", Prop("Total", "0") + Prop("Value", "7")) +
      "</Children>";
  FuzzSeeds seeds = {
      FuzzBytesOf("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" +
                  Object("CGuiWindow", "MainMenu", "0 0 1279 1023", everyProperty + children + "<Other/>")),
      // The popup found deep down; a popup name that names nothing.
      FuzzBytesOf(Object("CGuiWindow", "Screen", "0 0 640 480",
                         Prop("Popup", "Inner") + "<Children>" + Object("Window", "Panel", "0 0 9 9", "") +
                             "</Children>")),
      FuzzBytesOf(Object("CGuiWindow", "Screen", "0 0 640 480", Prop("Popup", "Nobody"))),
      // The views and the bar with odd values as the screen's only children.
      FuzzBytesOf(Object("CGuiWindow", "Screen", "0 0 640 480",
                         "<Children>" +
                             Object("WoView", "Portrait", "0 0 64 64",
                                    Prop("WoName", "Models\\None.gobj") +
                                        Prop("WoCameraName", " \t cameraShape1 \t")) +
                             Object("WoViewMM", "Model", "0 0 64 64",
                                    Prop("WoName", "Models\\None.gobj") + Prop("DummyName", "x") +
                                        Prop("DummyObjName", "")) +
                             Object("ProgressBar", "Bar", "0 0 64 8", Prop("Value", "99999999999") + Prop("Total", "-1")) +
                             "</Children>")),
      // The controls: labels, buttons, check boxes and a radio group, some
      // reused from the screen, with every property of their own.
      FuzzBytesOf(Object(
          "CGuiWindow", "Screen", "0 0 640 480",
          "<Children>" +
              Object("Window", "Panel", "10 10 +200 +100",
                     "<Children>" +
                         Object("Label", "Title", "0 0 100 20",
                                Prop("Text", "Two\nlines") + Prop("Icon", "Gui\\Pic.gtex") + Prop("Align", "Middle") +
                                    Prop("IconBorder", "3") + Prop("Font", "default") + Prop("FontColor", "ff102030") +
                                    Prop("HighlightedFontColor", "ffffff00") + Prop("DisabledFontColor", "0") +
                                    Prop("TabSize", "-12") + Prop("LineSpace", "2") + Prop("FitIconSize", "yes") +
                                    Prop("FadeDisabled", "no") + Prop("AdditionalOffset", "1 -1")) +
                         Object("CGuiButton", "Ok", "110 60 190 90",
                                Prop("Text", "OK") + Prop("HighlightBackground", "Gui\\Pic.gtex") +
                                    Prop("PressedBackground", "Gui\\Pic.gtex") +
                                    Prop("PressedTextureFrame", "sub: Gui\\Pic.gtex 0 0 8 8") +
                                    Prop("ToggleButton", "yes") + Prop("SinkSize", "-3") + Prop("Sensitive", "yes") +
                                    Prop("Align", "IconOnTop")) +
                         Object("CheckBox", "Music", "0 80 100 100", Prop("Checked", "yes") + Prop("Text", "Music")) +
                         Object("RadioButton", "Easy", "100 80 150 100", Prop("GroupID", "2") + Prop("Checked", "yes")) +
                         Object("CGuiRadioButton", "Hard", "150 80 200 100",
                                Prop("GroupID", "2") + Prop("Checked", "yes")) +
                         Object("RadioButton", "Free", "0 0 10 10", Prop("GroupID", "-1") + Prop("Checked", "yes")) +
                         "</Children>") +
              "</Children>")),
      // The message box dressed by name: its text, its buttons and a button
      // it does not have.
      FuzzBytesOf(Object("CGuiWindow", "Screen", "0 0 640 480",
                         "<Children>" +
                             Object("Window", "MessageBox", "100 100 +300 +120",
                                    Prop("Caption", "Dressed") + Prop("Visible", "yes") +
                                        "<Children>" + Object("Label", "Text", "10 10 +200 +20", Prop("Text", "Hi")) +
                                        Object("Button", "Button1", "10 60 +60 +20", Prop("Text", "Sure")) +
                                        Object("CGuiButton", "Button3", "0 0 1 1", Prop("Visible", "yes")) +
                                        Object("Button", "Button4", "0 0 5 5", "") + "</Children>") +
                             "</Children>")),
      // Scroll bars, sliders and text boxes with every property of their own,
      // one reused from the screen.
      FuzzBytesOf(Object(
          "CGuiWindow", "Screen", "0 0 640 480",
          "<Children>" +
              Object("ScrollBar", "Scroll", "0 0 16 200",
                     Prop("Horizontal", "no") + Prop("MaxValue", "4294967295") + Prop("Value", "7") +
                         Prop("SliderSize", "2.5") + Prop("SliderTexture", "Gui\\Pic.gtex")) +
              Object("CGuiScrollBar", "Thin", "0 0 3 3", Prop("SliderSize", "-1") + Prop("Value", "99")) +
              Object("Slider", "Volume", "10 320 210 340",
                     Prop("NumSteps", "2147483647") + Prop("LowBound", "5") + Prop("HighBound", "5") +
                         Prop("SliderValue", "nan") + Prop("ValueTexture", "Gui\\Pic.gtex")) +
              Object("CGuiSlider", "Steps", "0 0 100 20", Prop("NumSteps", "5") + Prop("SliderValue", "0.5")) +
              Object("TextBox", "Chat", "300 300 500 400",
                     Prop("Font", "default") + Prop("FontColor", "0") + Prop("SelectionColor", "ff0000ff") +
                         Prop("Overwrite", "yes") + Prop("LineSpace", "-128") + Prop("ReadOnly", "yes") +
                         Prop("Multiline", "no") + Prop("Password", "yes") + Prop("LimitText", "0") +
                         Prop("Align", "MidRight") + Prop("HScrollBarMode", "On") + Prop("VScrollBarMode", "Off")) +
              Object("CGuiTextBox", "Name", "0 0 1 1", Prop("ClientRect", "0 0 90 90") + Prop("Multiline", "yes")) +
              "</Children>")),
      // The lists: a combo box's choices, its chosen item and a child named
      // as its list; popup menus' items with empty pieces and none; a file
      // list's mask with spaces; a check list's look.
      FuzzBytesOf(Object(
          "CGuiWindow", "Screen", "0 0 640 480",
          "<Children>" +
              Object("ComboBox", "MapSize", "10 350 150 370",
                     Prop("Items", "Tiny\n\nGiant\n") + Prop("DefItem", "giant") + Prop("EmptyText", "(none)") +
                         Prop("ForceText", "") + Prop("Align", "Middle") + Prop("PopupIcon", "Gui\\Pic.gtex") +
                         Prop("FrameColor", "ff102030") + Prop("Font", "default") + Prop("FontColor", "ff00ff00") +
                         Prop("HighlightedFontColor", "0") + Prop("DisabledFontColor", "1") +
                         Prop("HighlightedBackground", "Gui\\Pic.gtex") + Prop("FadeDisabled", "no") +
                         Prop("Disabled", "yes") +
                         "<Children>" + Object("ItemView", "CComboBox::ItemView", "0 0 5 5", Prop("Visible", "yes")) +
                         "</Children>") +
              Object("CGuiComboBox", "Fresh", "0 0 80 20", Prop("Items", "") + Prop("DefItem", "x")) +
              Object("PopupMenu", "PlayerMenu", "0 0 10 10", Prop("Items", "a||b|") + Prop("Font", "default")) +
              Object("CGuiPopupMenu", "Empty", "0 0 10 10", Prop("Items", "|||")) +
              Object("ItemView", "Tree", "160 350 260 450",
                     Prop("Items", "x") + Prop("LineSpacing", "-40") + Prop("ColumnSeparator", "0") +
                         Prop("ScrollbarInClientRect", "no") + Prop("CaretColor", "1") +
                         Prop("HighlightedCaretColor", "2") + Prop("FocusedFontColor", "3") +
                         Prop("HScrollBarMode", "On") + Prop("VScrollBarMode", "Off")) +
              Object("FileList", "Saves", "270 410 400 470",
                     Prop("FileMask", " *.sav ,  *.rep ") + Prop("SelectedFile", "Quick.sav") +
                         Prop("Recursive", "yes")) +
              Object("CheckListBox", "Players", "410 410 600 470",
                     Prop("Multiselect", "yes") + Prop("RowSpace", "-100") + Prop("ImageOn", "Gui\\Pic.gtex") +
                         Prop("ImageOff", "") + Prop("ImagePressing", "Gui\\Pic.gtex") + Prop("CaretColor", "0") +
                         Prop("VScrollBarMode", "On")) +
              "</Children>")),
      FuzzBytesOf("<!DOCTYPE a [<!ENTITY e \"Menu\">]><a Class=\"CGuiWindow\"><Property Name=\"Popup\">&e;</Property></a>"),
  };
  // A layout the writer made.
  {
    std::unique_ptr<CGuiWindow> screen = MakeScreen();
    screen->SetPropertyFromTextByName("Caption", "Written");
    std::string written;
    if (!Write(*screen, written)) std::abort();
    seeds.push_back(FuzzBytesOf(written));
  }
  return seeds;
}
