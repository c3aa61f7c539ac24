// The child records of the standard and common classes as native
// controls: which records get which widget, the record's changes shown
// before anything is drawn without a notification of their own, and the user's actions on the
// widget reaching the record as its input and its notifications.
#include "platform/wx/WxControls.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/odcombo.h>
#include <wx/radiobut.h>
#include <wx/scrolbar.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/imaglist.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "engine/tests/GoldenPicture.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32ScrollBar.h"
#include "platform/win32/Win32TabControl.h"
#include "platform/win32/Win32TreeView.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "platform/wx/WxDesktop.h"
#include "platform/wx/WxScreen.h"
#include "platform/wx/WxTestInput.h"
#include "platform/wx/WxWindows.h"
#include "platform/wx/tests/DesktopTestSupport.h"

namespace {

constexpr const char* kControlsParentClass = "DesktopControlsParent";
std::vector<std::string> g_ControlNotes;

// Owner-drawn items: item n is painted in the n-th of these colours.
const COLORREF kItemColours[3] = {RGB(200, 0, 0), RGB(0, 0, 200), RGB(0, 160, 0)};

LRESULT ControlsParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM) {
    const auto* drawing = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (drawing->CtlType == ODT_COMBOBOX && drawing->itemID < 3) {
      HBRUSH brush = CreateSolidBrush(kItemColours[drawing->itemID]);
      FillRect(drawing->hDC, &drawing->rcItem, brush);
      DeleteObject(brush);
      if ((drawing->itemState & ODS_COMBOBOXEDIT) != 0) {
        g_ControlNotes.push_back("drawfield " + std::to_string(drawing->itemID));
      }
    }
    return TRUE;
  }
  if (message == WM_COMMAND) {
    g_ControlNotes.push_back("command " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
  }
  if (message == WM_HSCROLL || message == WM_VSCROLL) {
    g_ControlNotes.push_back(std::string(message == WM_HSCROLL ? "hscroll " : "vscroll ") +
                             std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
  }
  if (message == WM_NOTIFY && (reinterpret_cast<const NMHDR*>(lParam)->code == TVN_SELCHANGEDA ||
                                reinterpret_cast<const NMHDR*>(lParam)->code == TVN_ITEMEXPANDEDA)) {
    const auto* change = reinterpret_cast<const NMTREEVIEWA*>(lParam);
    const bool selected = change->hdr.code == TVN_SELCHANGEDA;
    g_ControlNotes.push_back(std::string(selected ? "selchanged " : "expanded ") +
                             std::to_string(change->action));
  }
  if (message == WM_NOTIFY && (reinterpret_cast<const NMHDR*>(lParam)->code == TVN_BEGINLABELEDITA ||
                                reinterpret_cast<const NMHDR*>(lParam)->code == TVN_ENDLABELEDITA)) {
    const auto* edit = reinterpret_cast<const NMTVDISPINFOA*>(lParam);
    if (edit->hdr.code == TVN_BEGINLABELEDITA) {
      g_ControlNotes.push_back("beginedit");
      return FALSE;
    }
    g_ControlNotes.push_back(std::string("endedit ") + (edit->item.pszText != nullptr ? edit->item.pszText : "(none)"));
    return TRUE;
  }
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == TCN_SELCHANGE) {
    g_ControlNotes.push_back("tabchange " +
                             std::to_string(SendMessageA(reinterpret_cast<const NMHDR*>(lParam)->hwndFrom,
                                                         TCM_GETCURSEL, 0, 0)));
  }
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == UDN_DELTAPOS) {
    const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
    g_ControlNotes.push_back("deltapos " + std::to_string(change->iPos) + " " + std::to_string(change->iDelta));
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterParent() {
  WNDCLASSA cls{};
  cls.lpfnWndProc = ControlsParentProc;
  cls.lpszClassName = kControlsParentClass;
  RegisterClassA(&cls);  // (already there when another test made it)
}

int Notes(const std::string& note) {
  int count = 0;
  for (const std::string& seen : g_ControlNotes) count += seen == note ? 1 : 0;
  return count;
}

TEST(DesktopControlKinds, TheStandardAndCommonClassesAreNativeAndTheOwnerDrawnOnesTheRecords) {
  XxxSetDesktopHeadless(true);  // (the kinds are the records' alone)
  RegisterParent();
  HWND parent = CreateWindowExA(0, kControlsParentClass, "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(parent, nullptr);
  struct Case {
    const char* cls;
    DWORD style;
    EXxxWxControlKind kind;
  };
  const Case cases[] = {
      {"Button", BS_PUSHBUTTON, EXxxWxControlKind::Button},
      {"BUTTON", BS_DEFPUSHBUTTON, EXxxWxControlKind::Button},
      {"Button", BS_AUTOCHECKBOX, EXxxWxControlKind::CheckBox},
      {"Button", BS_AUTO3STATE, EXxxWxControlKind::CheckBox},
      {"Button", BS_AUTORADIOBUTTON, EXxxWxControlKind::RadioButton},
      {"Button", BS_GROUPBOX, EXxxWxControlKind::GroupBox},
      {"Button", BS_OWNERDRAW, EXxxWxControlKind::None},
      {"Button", BS_AUTOCHECKBOX | BS_PUSHLIKE, EXxxWxControlKind::None},
      {"Static", SS_LEFT, EXxxWxControlKind::Text},
      {"Static", SS_CENTER | SS_NOPREFIX, EXxxWxControlKind::Text},
      {"Static", SS_ETCHEDHORZ, EXxxWxControlKind::None},
      {"Static", SS_OWNERDRAW, EXxxWxControlKind::None},
      {"Static", SS_BITMAP, EXxxWxControlKind::Picture},
      {"Static", SS_ICON, EXxxWxControlKind::Picture},
      {"Edit", ES_AUTOHSCROLL, EXxxWxControlKind::Edit},
      {"Edit", ES_MULTILINE | ES_READONLY, EXxxWxControlKind::Edit},
      {"ComboBox", CBS_DROPDOWNLIST, EXxxWxControlKind::ComboBox},
      {"ComboBox", CBS_DROPDOWN, EXxxWxControlKind::ComboBox},
      {"ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, EXxxWxControlKind::OwnerDrawnComboBox},
      {"ComboBox", CBS_DROPDOWN | CBS_OWNERDRAWFIXED, EXxxWxControlKind::None},
      {"ComboBox", CBS_SIMPLE, EXxxWxControlKind::None},
      {"ListBox", LBS_NOTIFY, EXxxWxControlKind::ListBox},
      {"ListBox", LBS_OWNERDRAWFIXED, EXxxWxControlKind::None},
      {"msctls_progress32", 0, EXxxWxControlKind::Progress},
      {"msctls_trackbar32", TBS_AUTOTICKS, EXxxWxControlKind::Slider},
      {"msctls_updown32", UDS_ARROWKEYS, EXxxWxControlKind::Spin},
      {"ScrollBar", SBS_VERT, EXxxWxControlKind::ScrollBar},
      {"SysTreeView32", TVS_HASBUTTONS, EXxxWxControlKind::None},
      {"SysTreeView32", TVS_CHECKBOXES | TVS_EDITLABELS, EXxxWxControlKind::None},
      {"SysTabControl32", 0, EXxxWxControlKind::TabStrip},
      {"SysTabControl32", TCS_BUTTONS, EXxxWxControlKind::None},
      {"SysTabControl32", TCS_OWNERDRAWFIXED, EXxxWxControlKind::None},
      {"SysTabControl32", TCS_FIXEDWIDTH | TCS_FOCUSNEVER, EXxxWxControlKind::None},
      {kControlsParentClass, 0, EXxxWxControlKind::None},  // the program's own class
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(c.style));
    HWND child = CreateWindowExA(0, c.cls, "x", WS_CHILD | c.style, 0, 0, 50, 20, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(XxxWxControlKindOf(child), c.kind);
    DestroyWindow(child);
  }
  EXPECT_EQ(XxxWxControlKindOf(nullptr), EXxxWxControlKind::None);
  // A group box without a caption is a frame the program titles itself.
  HWND frame = CreateWindowExA(0, "Button", "", WS_CHILD | BS_GROUPBOX, 0, 0, 50, 20, parent, nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(XxxWxControlKindOf(frame), EXxxWxControlKind::None);
  DestroyWindow(frame);
  // A text laid over a tree's row is part of the tree's picture.
  HWND tree = CreateWindowExA(0, "SysTreeView32", "", WS_CHILD, 0, 0, 100, 100, parent, nullptr, nullptr, nullptr);
  ASSERT_NE(tree, nullptr);
  HWND word = CreateWindowExA(0, "Static", "Wait", WS_CHILD | SS_SIMPLE, 0, 0, 30, 13, tree, nullptr, nullptr, nullptr);
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(XxxWxControlKindOf(word), EXxxWxControlKind::None);
  DestroyWindow(tree);
  DestroyWindow(parent);
  XxxSetDesktopHeadless(false);
}

// A widget stands on what the records draw below it: a frame (a group box,
// drawn before its parent's other children, though the widget reaches past
// it) and the siblings lower in the Z order; a sibling above it, or a
// window of another parent, is drawn over it.
TEST(DesktopControlKinds, AWidgetStandsOnTheGroupBoxesAndTheSiblingsBelowIt) {
  XxxSetDesktopHeadless(true);
  RegisterParent();
  HWND parent = CreateWindowExA(0, kControlsParentClass, "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(parent, nullptr);
  auto child = [&](HWND owner, const char* cls, DWORD style, int x, int w) {
    return CreateWindowExA(0, cls, "x", WS_CHILD | WS_VISIBLE | style, x, 10, w, 20, owner, nullptr, nullptr, nullptr);
  };
  HWND frame = child(parent, "Button", BS_GROUPBOX, 0, 100);
  HWND box = child(parent, "Button", BS_AUTOCHECKBOX, 4, 104);
  HWND over = child(parent, kControlsParentClass, 0, 40, 20);
  HWND under = child(parent, kControlsParentClass, 0, 60, 20);
  HWND other = child(parent, kControlsParentClass, 0, 80, 40);
  HWND inner = child(other, kControlsParentClass, 0, 0, 20);
  ASSERT_TRUE(frame && box && over && under && other && inner);
  ASSERT_TRUE(SetWindowPos(box, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  ASSERT_TRUE(SetWindowPos(over, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  ASSERT_TRUE(SetWindowPos(under, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  ASSERT_TRUE(SetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_TRUE(XxxWxDrawnBelow(frame, box));  // a group box wherever it is in the order
  EXPECT_TRUE(XxxWxDrawnBelow(under, box));
  EXPECT_FALSE(XxxWxDrawnBelow(over, box));
  EXPECT_FALSE(XxxWxDrawnBelow(inner, box));
  ASSERT_TRUE(SetWindowPos(over, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_TRUE(XxxWxDrawnBelow(over, box));
  DestroyWindow(parent);
  XxxSetDesktopHeadless(false);
}

class DesktopControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    XXX_SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(XxxStartDesktop(0, nullptr));
    RegisterParent();
    g_ControlNotes.clear();
    m_hParent = CreateWindowExA(0, kControlsParentClass, "Controls", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 80,
                                420, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_hParent, nullptr);
  }
  void TearDown() override {
    if (m_hParent != nullptr) DestroyWindow(m_hParent);
    XxxDesktopSettle(2);
    XxxStopDesktop();
  }

  HWND Child(const char* cls, DWORD style, const char* text, int id, int x, int y, int width, int height) {
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, m_hParent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  }

  bool Settle(wxWindow* widget) {
    for (int round = 0; round < 100; ++round) {
      XxxDesktopSettle(1);
      if (widget != nullptr && widget->IsShownOnScreen()) {
        XxxDesktopSettle(5);
        return true;
      }
    }
    return false;
  }

  HWND m_hParent = nullptr;
};

TEST_F(DesktopControlsTest, EachRecordGetsItsWidgetWhichFollowsTheRecord) {
  HWND button = Child("Button", BS_DEFPUSHBUTTON, "&Apply", 10, 10, 10, 90, 28);
  HWND check = Child("Button", BS_AUTOCHECKBOX, "&Grid", 11, 10, 50, 120, 24);
  HWND radio = Child("Button", BS_AUTORADIOBUTTON, "&Left", 12, 10, 80, 120, 24);
  HWND group = Child("Button", BS_GROUPBOX, "Shape", 13, 200, 150, 200, 120);
  HWND label = Child("Static", SS_LEFT, "Name:", 14, 10, 110, 80, 20);
  HWND edit = Child("Edit", WS_BORDER | ES_AUTOHSCROLL, "Ford", 15, 100, 105, 150, 30);
  HWND combo = Child("ComboBox", CBS_DROPDOWNLIST, "", 16, 10, 150, 150, 200);
  HWND progress = Child("msctls_progress32", 0, "", 17, 10, 200, 150, 16);
  HWND owner = Child("Button", BS_OWNERDRAW, "", 18, 300, 10, 40, 40);
  for (HWND made : {button, check, radio, group, label, edit, combo, progress, owner}) ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<wxButton*>(XxxWxWidgetOf(button)), nullptr);
  EXPECT_NE(dynamic_cast<wxCheckBox*>(XxxWxWidgetOf(check)), nullptr);
  EXPECT_NE(dynamic_cast<wxRadioButton*>(XxxWxWidgetOf(radio)), nullptr);
  EXPECT_NE(dynamic_cast<wxStaticBox*>(XxxWxWidgetOf(group)), nullptr);
  EXPECT_NE(dynamic_cast<wxStaticText*>(XxxWxWidgetOf(label)), nullptr);
  auto* field = dynamic_cast<wxTextCtrl*>(XxxWxWidgetOf(edit));
  auto* choice = dynamic_cast<wxComboBox*>(XxxWxWidgetOf(combo));
  auto* gauge = dynamic_cast<wxGauge*>(XxxWxWidgetOf(progress));
  ASSERT_NE(field, nullptr);
  ASSERT_NE(choice, nullptr);
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(XxxWxWidgetOf(owner), nullptr);  // drawn by the record
  EXPECT_EQ(XxxWxWidgetOf(m_hParent), nullptr);
  // Placed where the record is, in the top-level record's client area.
  EXPECT_EQ(XxxWxWidgetOf(check)->GetRect(), wxRect(10, 50, 120, 24));
  // Texts, checks, items, selections and positions show at the toolkit's
  // next look (before anything is drawn) ...
  EXPECT_EQ(field->GetValue().utf8_string(), "Ford");
  SetWindowTextA(edit, "Caf\xE9");
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Tiny"));
  XxxRunPumpHook();
  EXPECT_EQ(field->GetValue().utf8_string(), "Caf\xC3\xA9");
  EXPECT_EQ(choice->GetCount(), 1u);
  SendMessageA(combo, CB_DELETESTRING, 0, 0);
  // ... or when the widget is asked for, whichever comes first; the
  // widget's own events are not fed back as notifications.
  SendMessageA(edit, EM_SETSEL, 1, 3);
  long from = 0;
  long to = 0;
  ASSERT_EQ(XxxWxWidgetOf(edit), field);
  field->GetSelection(&from, &to);
  EXPECT_EQ(from, 1);
  EXPECT_EQ(to, 3);
  SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_TRUE(static_cast<wxCheckBox*>(XxxWxWidgetOf(check))->GetValue());
  SendMessageA(radio, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_TRUE(static_cast<wxRadioButton*>(XxxWxWidgetOf(radio))->GetValue());
  for (const char* item : {"Small", "Medium", "Large"}) {
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  ASSERT_EQ(XxxWxWidgetOf(combo), choice);
  EXPECT_EQ(choice->GetCount(), 3u);
  EXPECT_EQ(choice->GetString(0).utf8_string(), "Small");
  SendMessageA(combo, CB_SETCURSEL, 2, 0);
  ASSERT_EQ(XxxWxWidgetOf(combo), choice);
  EXPECT_EQ(choice->GetSelection(), 2);
  SendMessageA(progress, PBM_SETRANGE32, 0, 200);
  SendMessageA(progress, PBM_SETPOS, 50, 0);
  ASSERT_EQ(XxxWxWidgetOf(progress), gauge);
  EXPECT_EQ(gauge->GetRange(), 200);
  EXPECT_EQ(gauge->GetValue(), 50);
  SetWindowTextA(button, "&Save");
  EXPECT_EQ(XxxWxWidgetOf(button)->GetLabel().utf8_string(), "&Save");
  // A text without the prefix shows its ampersand (the toolkit's label
  // doubles it).
  HWND plain = Child("Static", SS_LEFT | SS_NOPREFIX, "Fish & chips", 19, 200, 10, 100, 20);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(static_cast<wxControl*>(XxxWxWidgetOf(plain))->GetLabelText().utf8_string(), "Fish & chips");
  EXPECT_EQ(static_cast<wxControl*>(XxxWxWidgetOf(label))->GetLabelText().utf8_string(), "Name:");
  XxxDesktopSettle(2);
  // (Only the edit's own EN_UPDATE and EN_CHANGE of SetWindowTextA, as
  // without a display.)
  EXPECT_EQ(g_ControlNotes, (std::vector<std::string>{"command 15 1024", "command 15 768"}));
  // Enabled, shown and placed with the record; gone with it.
  EnableWindow(check, FALSE);
  EXPECT_FALSE(XxxWxWidgetOf(check)->IsThisEnabled());
  ShowWindow(label, SW_HIDE);
  EXPECT_FALSE(XxxWxWidgetOf(label)->IsShown());
  SetWindowPos(check, nullptr, 20, 60, 100, 20, SWP_NOZORDER);
  EXPECT_EQ(XxxWxWidgetOf(check)->GetRect(), wxRect(20, 60, 100, 20));
  DestroyWindow(check);
  EXPECT_EQ(XxxWxWidgetOf(check), nullptr);
  // A container's controls go with it.
  wxWindow* surface = XxxWxWindowOf(m_hParent)->GetChildren().front();
  const size_t widgets = surface->GetChildren().size();
  HWND page = Child(kControlsParentClass, 0, "", 20, 200, 200, 150, 60);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(CreateWindowExA(0, "Button", "&Inside", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 5, 5, 100, 20, page,
                            nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(surface->GetChildren().size(), widgets + 1);
  DestroyWindow(page);
  XxxDesktopSettle(2);
  EXPECT_EQ(surface->GetChildren().size(), widgets);
}

// What the toolkit writes on standard error while the function runs
// (GLib's warnings go there).
template <typename F>
std::string StandardErrorOf(F run) {
  std::fflush(stderr);
  char name[] = "/tmp/vorna-desktop-stderr-XXXXXX";
  const int file = mkstemp(name);
  if (file < 0) return "no file for standard error";
  const int saved = dup(2);
  dup2(file, 2);
  run();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text;
  char buffer[4096];
  lseek(file, 0, SEEK_SET);
  for (ssize_t got; (got = read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  close(file);
  unlink(name);
  return text;
}

// The layouts' smallest check boxes, radio buttons and push buttons (a
// check box 10 dialog units tall, 12 pixels of the tool pages; a button 18
// pixels wide) are below GTK's own minimum: they show at their records'
// size, and GTK's warnings of allocations below the minimum never come.
TEST_F(DesktopControlsTest, SmallCheckBoxesAndButtonsTakeTheirRecordsSizeWithoutWarnings) {
  HWND check = nullptr, radio = nullptr, small = nullptr, usual = nullptr;
  const std::string warnings = StandardErrorOf([&] {
    check = Child("Button", BS_AUTOCHECKBOX, "Automatic calculate", 41, 10, 10, 160, 12);
    radio = Child("Button", BS_AUTORADIOBUTTON | WS_GROUP, "Show all", 42, 10, 30, 160, 12);
    small = Child("Button", BS_PUSHBUTTON, "...", 43, 10, 50, 18, 16);
    usual = Child("Button", BS_PUSHBUTTON, "Calculate", 44, 10, 80, 90, 28);
    ASSERT_TRUE(Settle(XxxWxWidgetOf(usual)));
    // (Moved, they are allocated again.)
    SetWindowPos(check, nullptr, 12, 12, 160, 12, SWP_NOZORDER);
    SetWindowPos(small, nullptr, 12, 52, 18, 14, SWP_NOZORDER);
    XxxDesktopSettle(5);
  });
  EXPECT_EQ(warnings.find("Gtk-"), std::string::npos) << warnings;
  for (HWND made : {check, radio, small, usual}) ASSERT_NE(XxxWxWidgetOf(made), nullptr);
  EXPECT_EQ(XxxWxWidgetOf(check)->GetRect(), wxRect(12, 12, 160, 12));
  EXPECT_EQ(XxxWxWidgetOf(radio)->GetRect(), wxRect(10, 30, 160, 12));
  EXPECT_EQ(XxxWxWidgetOf(small)->GetRect(), wxRect(12, 52, 18, 14));
  RECT rect{};
  GetWindowRect(small, &rect);
  EXPECT_EQ(rect.right - rect.left, 18);
  EXPECT_EQ(rect.bottom - rect.top, 14);
}

TEST_F(DesktopControlsTest, AMultilineCheckBoxWrapsItsTextAndTheRecordKeepsIt) {
  const char* text = "Right button: inverse function";
  HWND wide = Child("Button", BS_AUTOCHECKBOX | BS_MULTILINE, text, 31, 10, 10, 400, 40);
  HWND narrow = Child("Button", BS_AUTOCHECKBOX | BS_MULTILINE, text, 32, 10, 60, 120, 40);
  HWND plain = Child("Button", BS_AUTOCHECKBOX, text, 33, 10, 110, 120, 24);
  ASSERT_NE(wide, nullptr);
  ASSERT_NE(narrow, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(XxxWxWidgetOf(wide)->GetLabel().utf8_string(), text);  // it fits
  const std::string wrapped = XxxWxWidgetOf(narrow)->GetLabel().utf8_string();
  EXPECT_NE(wrapped.find('\n'), std::string::npos);
  std::string joined = wrapped;
  for (char& c : joined)
    if (c == '\n') c = ' ';
  EXPECT_EQ(joined, text);
  EXPECT_EQ(XxxWxWidgetOf(plain)->GetLabel().utf8_string(), text);
  char record[64] = "";
  GetWindowTextA(narrow, record, sizeof(record));
  EXPECT_STREQ(record, text);
}

// Two radio records in a run show one check between them, whichever the
// program checks; a radio after another control starts a run of its own.
TEST_F(DesktopControlsTest, ARunOfRadioRecordsShowsOnlyTheCheckedOne) {
  HWND square = Child("Button", BS_AUTORADIOBUTTON | WS_GROUP, "Square", 41, 10, 10, 100, 24);
  HWND circle = Child("Button", BS_AUTORADIOBUTTON, "Circle", 42, 120, 10, 100, 24);
  HWND box = Child("Button", BS_AUTOCHECKBOX, "Curved", 43, 10, 40, 100, 24);
  HWND alone = Child("Button", BS_AUTORADIOBUTTON, "Alone", 44, 10, 70, 100, 24);
  for (HWND made : {square, circle, box, alone}) ASSERT_NE(made, nullptr);
  auto shown = [](HWND record) { return static_cast<wxRadioButton*>(XxxWxWidgetOf(record))->GetValue(); };
  SendMessageA(square, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(circle, BM_SETCHECK, BST_UNCHECKED, 0);
  SendMessageA(alone, BM_SETCHECK, BST_CHECKED, 0);
  XxxRunPumpHook();
  EXPECT_TRUE(shown(square));
  EXPECT_FALSE(shown(circle));
  SendMessageA(square, BM_SETCHECK, BST_UNCHECKED, 0);
  SendMessageA(circle, BM_SETCHECK, BST_CHECKED, 0);
  XxxRunPumpHook();
  EXPECT_FALSE(shown(square));
  EXPECT_TRUE(shown(circle));
  // (The other run keeps its own check.)
  EXPECT_TRUE(shown(alone));
}

TEST_F(DesktopControlsTest, AControlOutsideItsParentsClientAreaShowsNoWidget) {
  HWND holder = Child(kControlsParentClass, 0, "", 40, 10, 10, 200, 100);
  ASSERT_NE(holder, nullptr);
  auto inside = [&](const char* text, int y) {
    return CreateWindowExA(0, "Button", text, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 10, y, 150, 20, holder,
                           nullptr, nullptr, nullptr);
  };
  HWND shown = inside("Shown", 10);
  HWND partly = inside("Partly", 90);
  HWND below = inside("Below", 150);
  ASSERT_TRUE(Settle(XxxWxWidgetOf(shown)));
  EXPECT_TRUE(XxxWxWidgetOf(shown)->IsShown());
  EXPECT_TRUE(XxxWxWidgetOf(partly)->IsShown());
  EXPECT_FALSE(XxxWxWidgetOf(below)->IsShown());
  // Moved into view, it shows.
  MoveWindow(below, 10, 40, 150, 20, TRUE);
  EXPECT_TRUE(XxxWxWidgetOf(below)->IsShown());
}

TEST_F(DesktopControlsTest, TheUsersClicksAndChoicesReachTheRecordAsItsNotifications) {
  HWND check = Child("Button", BS_AUTOCHECKBOX, "&Grid", 21, 10, 10, 120, 24);
  HWND combo = Child("ComboBox", CBS_DROPDOWNLIST, "", 22, 10, 50, 150, 200);
  HWND list = Child("ListBox", LBS_NOTIFY | WS_BORDER, "", 23, 200, 10, 150, 160);
  for (HWND made : {check, combo, list}) ASSERT_NE(made, nullptr);
  for (const char* item : {"Small", "Medium", "Large"}) {
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  ASSERT_TRUE(Settle(XxxWxWidgetOf(list)));
  // A real click on the check box: the record toggles it and tells its
  // parent; the widget shows the record's check.
  ASSERT_TRUE(XxxDesktopClick(check, 8, 12));
  EXPECT_EQ(Notes("command 21 0"), 1);  // BN_CLICKED
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
  EXPECT_TRUE(static_cast<wxCheckBox*>(XxxWxWidgetOf(check))->GetValue());
  // A real click on the list's second row as GTK shows it: the record's
  // second item is selected and the parent hears LBN_SELCHANGE.
  auto* rows = static_cast<wxListBox*>(XxxWxWidgetOf(list));
  int rowY = -1;
  for (int y = 0; y < rows->GetClientSize().y && rowY < 0; ++y) {
    if (rows->HitTest(wxPoint(20, y)) == 1) rowY = y + 2;
  }
  ASSERT_GE(rowY, 0);
  wxUIActionSimulator simulator;
  simulator.MouseMove(rows->ClientToScreen(wxPoint(20, rowY)));
  XxxDesktopSettle(2);
  simulator.MouseClick();
  XxxDesktopSettle(10);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Notes("command 23 1"), 1);  // LBN_SELCHANGE
  EXPECT_EQ(rows->GetSelection(), 1);
  // The user's choice in the combo's own list (GTK's): the record's
  // selection with CBN_SELCHANGE; the same choice again tells nothing.
  auto* choice = static_cast<wxComboBox*>(XxxWxWidgetOf(combo));
  for (int round = 0; round < 2; ++round) {
    choice->SetSelection(1);
    wxCommandEvent chosen(wxEVT_COMBOBOX, choice->GetId());
    chosen.SetEventObject(choice);
    chosen.SetInt(1);
    choice->ProcessWindowEvent(chosen);
  }
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Notes("command 22 1"), 1);  // CBN_SELCHANGE
}

TEST_F(DesktopControlsTest, TheCombosOwnListOpeningAndClosingAreTheRecordsDropDownAndCloseUp) {
  HWND combo = Child("ComboBox", CBS_DROPDOWNLIST, "", 61, 20, 20, 160, 200);
  ASSERT_NE(combo, nullptr);
  for (const char* item : {"Small", "Medium", "Large"}) {
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  wxWindow* shown = XxxWxWidgetOf(combo);
  ASSERT_TRUE(Settle(shown));
  // (The record's 200 pixels down hold its dropped list: GTK's combo is its
  // own height.)
  EXPECT_EQ(shown->GetPosition(), wxPoint(20, 20));
  EXPECT_LT(shown->GetSize().y, 200);
  EXPECT_EQ(shown->GetSize().x, 160);
  g_ControlNotes.clear();
  // A real click opens GTK's list; Escape closes it with the selection
  // kept.
  wxUIActionSimulator simulator;
  simulator.MouseMove(shown->ClientToScreen(wxPoint(shown->GetSize().x - 10, shown->GetSize().y / 2)));  // (its button)
  XxxDesktopSettle(2);
  simulator.MouseClick();
  for (int round = 0; round < 100 && Notes("command 61 7") == 0; ++round) XxxDesktopSettle(1);
  EXPECT_EQ(Notes("command 61 7"), 1);  // CBN_DROPDOWN
  XxxDesktopSettle(5);
  simulator.Char(WXK_ESCAPE);
  for (int round = 0; round < 100 && Notes("command 61 8") == 0; ++round) XxxDesktopSettle(1);
  EXPECT_EQ(Notes("command 61 8"), 1);  // CBN_CLOSEUP
  EXPECT_EQ(Notes("command 61 1"), 0);  // no CBN_SELCHANGE
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
}

TEST_F(DesktopControlsTest, AnOwnerDrawnCombosItemsArePaintedByTheRecordsParent) {
  HWND combo = Child("ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, "", 71, 20, 20, 160, 200);
  ASSERT_NE(combo, nullptr);
  for (const char* item : {"a", "b", "c"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  SendMessageA(combo, CB_SETCURSEL, 1, 0);
  wxWindow* shown = XxxWxWidgetOf(combo);
  ASSERT_NE(dynamic_cast<wxOwnerDrawnComboBox*>(shown), nullptr);
  ASSERT_TRUE(Settle(shown));
  // The selection field shows what the parent painted for the selected
  // item, on the screen.
  auto fieldPixel = [&] {
    const wxPoint at = shown->ClientToScreen(wxPoint(shown->GetSize().x / 3, shown->GetSize().y / 2));
    std::vector<DWORD> pixels;
    return XxxWxReadScreen(at.x, at.y, 1, 1, &pixels) ? pixels[0] & 0x00FFFFFFu : 0xFFFFFFFFu;
  };
  auto colourOf = [](int item) {
    const COLORREF colour = kItemColours[item];
    return static_cast<DWORD>((GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour));
  };
  EXPECT_EQ(fieldPixel(), colourOf(1));
  EXPECT_GE(Notes("drawfield 1"), 1);
  SendMessageA(combo, CB_SETCURSEL, 2, 0);
  for (int round = 0; round < 50 && fieldPixel() != colourOf(2); ++round) XxxDesktopSettle(1);
  EXPECT_EQ(fieldPixel(), colourOf(2));
  EXPECT_GE(Notes("drawfield 2"), 1);
}

TEST_F(DesktopControlsTest, ABitmapStaticShowsTheRecordsPicture) {
  HWND picture = Child("Static", SS_BITMAP, "", 81, 20, 20, 32, 32);
  ASSERT_NE(picture, nullptr);
  // A 32 x 32 bitmap of one orange.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 32;
  info.bmiHeader.biHeight = -32;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP orange = CreateDIBSection(nullptr, &info, 0, &bits, nullptr, 0);
  ASSERT_NE(orange, nullptr);
  auto* pixels = static_cast<DWORD*>(bits);
  for (int i = 0; i < 32 * 32; ++i) pixels[i] = 0x00FF8000u;  // (blue, green, red bytes: red 255, green 128)
  SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(orange));
  XxxDesktopSettle(5);
  auto* shown = dynamic_cast<wxStaticBitmap*>(XxxWxWidgetOf(picture));
  ASSERT_NE(shown, nullptr);
  const wxImage image = shown->GetBitmap().ConvertToImage();
  ASSERT_TRUE(image.IsOk());
  EXPECT_EQ(image.GetRed(16, 16), 255);
  EXPECT_EQ(image.GetGreen(16, 16), 128);
  EXPECT_EQ(image.GetBlue(16, 16), 0);
  SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, 0);
  DeleteObject(orange);
}

TEST_F(DesktopControlsTest, ATabControlIsAStripOfItsTabsAndTheUsersPickIsAClickOnTheRecordsTab) {
  HWND tabs = Child("SysTabControl32", 0, "", 91, 10, 10, 360, 220);
  ASSERT_NE(tabs, nullptr);
  const char* names[] = {"Terrain", "Units", "Doodads"};
  for (int i = 0; i < 3; ++i) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPSTR>(names[i]);
    SendMessageA(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  SendMessageA(tabs, TCM_SETCURSEL, 1, 0);
  auto* strip = dynamic_cast<wxNotebook*>(XxxWxWidgetOf(tabs));
  ASSERT_NE(strip, nullptr);
  ASSERT_EQ(strip->GetPageCount(), 3u);
  EXPECT_EQ(strip->GetPageText(2).utf8_string(), "Doodads");
  EXPECT_EQ(strip->GetSelection(), 1);
  // Only the strip: the display area below is the pages' (the program's).
  EXPECT_LT(strip->GetSize().y, 220);
  EXPECT_GT(strip->GetSize().y, 0);
  ASSERT_TRUE(Settle(strip));
  g_ControlNotes.clear();
  // A real click on "Doodads" as GTK shows it.
  const int y = strip->GetSize().y / 2;
  int x = -1;
  for (int at = 0; at < strip->GetSize().x && x < 0; ++at) {
    if (strip->HitTest(wxPoint(at, y)) == 2) x = at + 10;
  }
  ASSERT_GE(x, 0);
  wxUIActionSimulator simulator;
  simulator.MouseMove(strip->ClientToScreen(wxPoint(x, y)));
  XxxDesktopSettle(2);
  simulator.MouseClick();
  XxxDesktopSettle(10);
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(g_ControlNotes, std::vector<std::string>{"tabchange 2"});
  ASSERT_EQ(XxxWxWidgetOf(tabs), strip);
  EXPECT_EQ(strip->GetSelection(), 2);
}

// A strip of fixed-size picture tabs (no texts) stays the record's: its
// tabs show their pictures at the record's places on the screen, and a real
// click on a tab picks it.
TEST_F(DesktopControlsTest, AFixedWidthStripOfPictureTabsIsTheRecordsOwnAndAClickPicksATab) {
  HWND tabs = Child("SysTabControl32", TCS_FIXEDWIDTH | TCS_FOCUSNEVER, "", 92, 10, 10, 200, 220);
  ASSERT_NE(tabs, nullptr);
  SendMessageA(tabs, TCM_SETITEMSIZE, 0, MAKELPARAM(30, 30));
  // Three 28 x 27 pictures: red, green and blue.
  const COLORREF colours[3] = {RGB(220, 0, 0), RGB(0, 200, 0), RGB(0, 0, 230)};
  HIMAGELIST images = ImageList_Create(28, 27, ILC_COLOR24 | ILC_MASK, 3, 0);
  ASSERT_NE(images, nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 28 * 3;
  info.bmiHeader.biHeight = -27;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP strip = CreateDIBSection(nullptr, &info, 0, &bits, nullptr, 0);
  ASSERT_NE(strip, nullptr);
  auto* pixels = static_cast<DWORD*>(bits);
  for (int y = 0; y < 27; ++y)
    for (int x = 0; x < 28 * 3; ++x) {
      const COLORREF c = colours[x / 28];
      pixels[y * 28 * 3 + x] = (DWORD{GetRValue(c)} << 16) | (DWORD{GetGValue(c)} << 8) | GetBValue(c);
    }
  ASSERT_EQ(ImageList_AddMasked(images, strip, RGB(255, 0, 255)), 0);
  DeleteObject(strip);
  SendMessageA(tabs, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
  for (int i = 0; i < 3; ++i) {
    TCITEMA item{};
    item.mask = TCIF_IMAGE;
    item.iImage = i;
    SendMessageA(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  SendMessageA(tabs, TCM_SETCURSEL, 0, 0);
  EXPECT_EQ(XxxWxWidgetOf(tabs), nullptr);  // no GTK strip over it
  XxxDesktopSettle(20);

  const std::string shot = std::string(VORNA_BUILD_DIR) + "/desktop-tabs." + std::to_string(getpid()) + ".tga";
  ASSERT_TRUE(XxxDesktopScreenshot(m_hParent, shot.c_str()));
  SGoldenPicture shown;
  const bool read = GoldenReadTga(shot, &shown);
  std::remove(shot.c_str());
  ASSERT_TRUE(read);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    RECT tab{};
    ASSERT_NE(SendMessageA(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tab)), 0);
    EXPECT_EQ(tab.right - tab.left, 30);
    // The tab's middle, in the parent's client area (where the picture
    // starts).
    POINT middle{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
    MapWindowPoints(tabs, m_hParent, &middle, 1);
    ASSERT_LT(middle.x, shown.width);
    ASSERT_LT(middle.y, shown.height);
    const std::size_t at = (static_cast<std::size_t>(middle.y) * static_cast<std::size_t>(shown.width) +
                            static_cast<std::size_t>(middle.x)) * 4;
    EXPECT_EQ(shown.bgra[at + 2], GetRValue(colours[i]));
    EXPECT_EQ(shown.bgra[at + 1], GetGValue(colours[i]));
    EXPECT_EQ(shown.bgra[at + 0], GetBValue(colours[i]));
  }

  g_ControlNotes.clear();
  RECT third{};
  SendMessageA(tabs, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&third));
  ASSERT_TRUE(XxxDesktopClick(tabs, (third.left + third.right) / 2, (third.top + third.bottom) / 2));
  XxxDesktopSettle(5);
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(g_ControlNotes, std::vector<std::string>{"tabchange 2"});
  SendMessageA(tabs, TCM_SETIMAGELIST, 0, 0);
  ImageList_Destroy(images);
}

TEST_F(DesktopControlsTest, ATrackBarDraggedWithTheMouseTracksAndEndsOnce) {
  HWND track = Child("msctls_trackbar32", TBS_AUTOTICKS, "", 31, 20, 20, 300, 40);
  ASSERT_NE(track, nullptr);
  SendMessageA(track, TBM_SETRANGEMIN, FALSE, 0);
  SendMessageA(track, TBM_SETRANGEMAX, TRUE, 100);
  SendMessageA(track, TBM_SETPOS, TRUE, 10);
  auto* slider = dynamic_cast<wxSlider*>(XxxWxWidgetOf(track));
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->GetValue(), 10);
  ASSERT_TRUE(Settle(slider));
  g_ControlNotes.clear();
  wxUIActionSimulator simulator;
  simulator.MouseMove(slider->ClientToScreen(wxPoint(40, 20)));
  XxxDesktopSettle(2);
  simulator.MouseDown();
  XxxDesktopSettle(2);
  for (int x : {80, 120, 160, 200}) {
    simulator.MouseMove(slider->ClientToScreen(wxPoint(x, 20)));
    XxxDesktopSettle(2);
  }
  simulator.MouseUp();
  // The release reaches the toolkit as soon as the display server sends it
  // (later on a loaded machine): the end is waited for, within 2 s.
  const auto ended = [] {
    for (const std::string& note : g_ControlNotes)
      if (note.rfind("hscroll 8 ", 0) == 0) return true;
    return false;
  };
  XxxDesktopSettle(10);
  for (int round = 0; round < 400 && !ended(); ++round) XxxDesktopSettle(1);
  XxxDesktopSettle(2);
  const int position = static_cast<int>(SendMessageA(track, TBM_GETPOS, 0, 0));
  EXPECT_GT(position, 10);
  EXPECT_EQ(slider->GetValue(), position);
  EXPECT_GE(Notes("hscroll 5 " + std::to_string(position)), 1);  // TB_THUMBTRACK on the way
  EXPECT_EQ(Notes("hscroll 8 " + std::to_string(position)), 1);  // one TB_ENDTRACK
  int ends = 0;
  for (const std::string& note : g_ControlNotes) ends += note.rfind("hscroll 8 ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(ends, 1);
}

TEST_F(DesktopControlsTest, AnUpDownsButtonsAndAScrollBarsThumbReachTheRecordsAsWindowsTellsThem) {
  HWND spin = Child("msctls_updown32", 0, "", 41, 20, 20, 40, 40);
  HWND bar = Child("ScrollBar", SBS_HORZ, "", 42, 20, 100, 300, 20);
  ASSERT_NE(spin, nullptr);
  ASSERT_NE(bar, nullptr);
  SendMessageA(spin, UDM_SETRANGE32, 0, 10);
  SendMessageA(spin, UDM_SETPOS32, 0, 5);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = 0;
  info.nMax = 99;
  info.nPage = 10;
  info.nPos = 20;
  SetScrollInfo(bar, SB_CTL, &info, TRUE);
  auto* buttons = dynamic_cast<wxSpinButton*>(XxxWxWidgetOf(spin));
  auto* thumb = dynamic_cast<wxScrollBar*>(XxxWxWidgetOf(bar));
  ASSERT_NE(buttons, nullptr);
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(buttons->GetValue(), 5);
  EXPECT_EQ(thumb->GetThumbPosition(), 20);
  EXPECT_EQ(thumb->GetRange(), 100);
  EXPECT_EQ(thumb->GetThumbSize(), 10);
  ASSERT_TRUE(Settle(thumb));
  g_ControlNotes.clear();
  // GTK's up button: the record hears a click on its upper half, asks its
  // parent (UDN_DELTAPOS) and moves; the widget shows the record's value.
  wxSpinEvent up(wxEVT_SPIN_UP, buttons->GetId());
  up.SetEventObject(buttons);
  up.SetPosition(6);
  buttons->ProcessWindowEvent(up);
  XxxDesktopSettle(3);
  EXPECT_EQ(SendMessageA(spin, UDM_GETPOS32, 0, 0), 6);
  EXPECT_EQ(Notes("deltapos 5 1"), 1);
  EXPECT_EQ(XxxWxWidgetOf(spin), buttons);
  EXPECT_EQ(buttons->GetValue(), 6);
  // GTK's thumb dragged to 40 and let go: the parent hears the track, the
  // position and the end; it sets nothing, so the thumb goes back to 20.
  g_ControlNotes.clear();
  for (const wxEventType type : {wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED}) {
    wxScrollEvent moved(type, thumb->GetId(), 40, wxHORIZONTAL);
    moved.SetEventObject(thumb);
    thumb->ProcessWindowEvent(moved);
  }
  EXPECT_EQ(g_ControlNotes, (std::vector<std::string>{"hscroll 5 40", "hscroll 4 40", "hscroll 8 40"}));
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 20);
  EXPECT_EQ(thumb->GetThumbPosition(), 20);
}

HTREEITEM AddTreeItem(HWND tree, HTREEITEM parent, const char* text) {
  TVINSERTSTRUCTA insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<LPSTR>(text);
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

// A tree view is the record's own on the desktop: its rows are where the
// record's item rectangles say, so that a real click on the third row
// picks the third item, its button opens and closes the item and its keys
// move the selection.
TEST_F(DesktopControlsTest, ATreeIsTheRecordsOwnAndARealClickOnTheThirdRowPicksTheThirdItem) {
  HWND tree = Child("SysTreeView32", TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER,
                    "", 51, 20, 20, 250, 220);
  ASSERT_NE(tree, nullptr);
  HTREEITEM units = AddTreeItem(tree, TVI_ROOT, "Units");
  HTREEITEM peasant = AddTreeItem(tree, units, "Peasant");
  HTREEITEM swordsman = AddTreeItem(tree, units, "Swordsman");
  HTREEITEM buildings = AddTreeItem(tree, TVI_ROOT, "Buildings");
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(units));
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(peasant));
  EXPECT_EQ(XxxWxWidgetOf(tree), nullptr);  // no GTK tree over it
  XxxDesktopSettle(20);
  g_ControlNotes.clear();
  RECT third{};
  *reinterpret_cast<HTREEITEM*>(&third) = swordsman;
  ASSERT_NE(SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&third)), 0);
  ASSERT_TRUE(XxxDesktopClick(tree, (third.left + third.right) / 2, (third.top + third.bottom) / 2));
  XxxDesktopSettle(10);
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), swordsman);
  EXPECT_EQ(g_ControlNotes, std::vector<std::string>{"selchanged 1"});  // TVC_BYMOUSE
  // The key below the selection picks the next row.
  g_ControlNotes.clear();
  wxUIActionSimulator keys;
  keys.Char(WXK_DOWN);
  XxxDesktopSettle(10);
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), buildings);
  EXPECT_EQ(Notes("selchanged 2"), 1);  // TVC_BYKEYBOARD
  // A click on the button of "Units" closes it.
  g_ControlNotes.clear();
  RECT first{};
  *reinterpret_cast<HTREEITEM*>(&first) = units;
  ASSERT_NE(SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&first)), 0);
  const int middle = (first.top + first.bottom) / 2;
  int button = -1;
  for (int x = first.left - 1; x >= 0 && button < 0; --x) {
    TVHITTESTINFO hit{};
    hit.pt = POINT{x, middle};
    SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (hit.hItem == units && (hit.flags & TVHT_ONITEMBUTTON) != 0) button = x;
  }
  ASSERT_GE(button, 0);
  ASSERT_TRUE(XxxDesktopClick(tree, button, middle));
  XxxDesktopSettle(10);
  EXPECT_EQ(Notes("expanded 1"), 1);  // TVE_COLLAPSE
  EXPECT_EQ(SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(units), TVIS_EXPANDED), 0);
  EXPECT_EQ(XxxWxWidgetOf(tree), nullptr);
}

// Where the record says a row is, the screen shows it: the selected row's
// highlight fills the item's text rectangle and stops at its edges.
TEST_F(DesktopControlsTest, ATreeRowsItemRectangleIsWhereTheRowIsDrawn) {
  HWND tree = Child("SysTreeView32", TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, "", 53,
                    30, 40, 240, 200);
  ASSERT_NE(tree, nullptr);
  HTREEITEM units = AddTreeItem(tree, TVI_ROOT, "Units");
  AddTreeItem(tree, units, "Peasant");
  HTREEITEM swordsman = AddTreeItem(tree, units, "Swordsman");
  AddTreeItem(tree, TVI_ROOT, "Buildings");
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(units));
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(swordsman));
  XxxDesktopSettle(20);
  RECT row{};
  *reinterpret_cast<HTREEITEM*>(&row) = swordsman;
  ASSERT_NE(SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&row)), 0);
  ASSERT_GT(row.bottom - row.top, 4);
  ASSERT_GT(row.right - row.left, 4);
  MapWindowPoints(tree, m_hParent, reinterpret_cast<POINT*>(&row), 2);

  const std::string shot = std::string(VORNA_BUILD_DIR) + "/desktop-tree." + std::to_string(getpid()) + ".tga";
  ASSERT_TRUE(XxxDesktopScreenshot(m_hParent, shot.c_str()));
  SGoldenPicture shown;
  const bool read = GoldenReadTga(shot, &shown);
  std::remove(shot.c_str());
  ASSERT_TRUE(read);
  ASSERT_LT(row.right + 1, shown.width);
  ASSERT_LT(row.bottom + 1, shown.height);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  const auto lit = [&](LONG x, LONG y) {
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(shown.width) + static_cast<std::size_t>(x)) * 4;
    return shown.bgra[at + 2] == GetRValue(highlight) && shown.bgra[at + 1] == GetGValue(highlight) &&
           shown.bgra[at + 0] == GetBValue(highlight);
  };
  // The rectangle's corners (inside) are lit; one pixel outside each edge is not.
  EXPECT_TRUE(lit(row.left, row.top));
  EXPECT_TRUE(lit(row.right - 1, row.top));
  EXPECT_TRUE(lit(row.left, row.bottom - 1));
  EXPECT_TRUE(lit(row.right - 1, row.bottom - 1));
  EXPECT_FALSE(lit(row.left - 1, row.top));
  EXPECT_FALSE(lit(row.right, row.top));
  EXPECT_FALSE(lit(row.left, row.top - 1));
  EXPECT_FALSE(lit(row.left, row.bottom));
}

// A tree of more items than fit shows the record's own bar, and a real
// click on its lower arrow scrolls the rows by one.
TEST_F(DesktopControlsTest, ATallTreesBarIsTheRecordsAndARealClickOnItsArrowScrollsARow) {
  HWND tree = Child("SysTreeView32", TVS_HASLINES | TVS_LINESATROOT, "", 54, 20, 20, 200, 100);
  ASSERT_NE(tree, nullptr);
  std::vector<HTREEITEM> items;
  for (int i = 0; i < 30; ++i) items.push_back(AddTreeItem(tree, TVI_ROOT, ("Item " + std::to_string(i)).c_str()));
  ASSERT_NE(static_cast<DWORD>(GetWindowLongA(tree, GWL_STYLE)) & WS_VSCROLL, 0u);
  XxxDesktopSettle(20);
  const auto firstVisible = [tree] {
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
  };
  ASSERT_EQ(firstVisible(), items[0]);
  RECT client{};
  GetClientRect(tree, &client);
  g_ControlNotes.clear();
  ASSERT_TRUE(XxxDesktopClick(tree, client.right + XXX_HEADLESS_SCROLLBAR_SIZE / 2, client.bottom - 3));
  XxxDesktopSettle(10);
  EXPECT_EQ(firstVisible(), items[1]);
  // The rows drawn are where the record says: a click on the first row
  // shown picks the item scrolled to the top.
  RECT row{};
  *reinterpret_cast<HTREEITEM*>(&row) = items[1];
  ASSERT_NE(SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&row)), 0);
  EXPECT_EQ(row.top, 0);
  ASSERT_TRUE(XxxDesktopClick(tree, (row.left + row.right) / 2, (row.top + row.bottom) / 2));
  XxxDesktopSettle(10);
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), items[1]);
}

// A check box tree's checks and label edits: a real click on a row's check
// box toggles it; the record's label edit is its own edit, shown
// natively, ending with the record's TVN_ENDLABELEDIT.
TEST_F(DesktopControlsTest, ACheckBoxTreesChecksAndLabelEditsAreTheRecords) {
  HWND tree = Child("SysTreeView32", TVS_CHECKBOXES | TVS_EDITLABELS | TVS_HASBUTTONS | TVS_LINESATROOT, "", 52,
                    20, 20, 250, 200);
  ASSERT_NE(tree, nullptr);
  HTREEITEM units = AddTreeItem(tree, TVI_ROOT, "Units");
  AddTreeItem(tree, TVI_ROOT, "Buildings");
  const auto checkOf = [tree](HTREEITEM item) {
    return static_cast<UINT>(SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK));
  };
  EXPECT_EQ(XxxWxWidgetOf(tree), nullptr);
  XxxDesktopSettle(20);
  RECT label{};
  *reinterpret_cast<HTREEITEM*>(&label) = units;
  ASSERT_NE(SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label)), 0);
  const int middle = (label.top + label.bottom) / 2;
  int box = -1;
  for (int x = label.left - 1; x >= 0 && box < 0; --x) {
    TVHITTESTINFO hit{};
    hit.pt = POINT{x, middle};
    SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (hit.hItem == units && (hit.flags & TVHT_ONITEMSTATEICON) != 0) box = x;
  }
  ASSERT_GE(box, 0);
  const UINT before = checkOf(units);
  ASSERT_TRUE(XxxDesktopClick(tree, box, middle));
  XxxDesktopSettle(10);
  EXPECT_NE(checkOf(units), before);
  EXPECT_EQ(checkOf(units), 0x2000u);  // (the checked box)
  // The record edits the label of "Units" in its own edit.
  g_ControlNotes.clear();
  SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(units));
  EXPECT_EQ(Notes("beginedit"), 1);
  HWND edit = reinterpret_cast<HWND>(SendMessageA(tree, TVM_GETEDITCONTROL, 0, 0));
  ASSERT_NE(edit, nullptr);
  auto* editShown = dynamic_cast<wxTextCtrl*>(XxxWxWidgetOf(edit));
  ASSERT_NE(editShown, nullptr);
  ASSERT_TRUE(Settle(editShown));
  SetWindowTextA(edit, "");
  ASSERT_TRUE(XxxDesktopType(edit, "Troops"));
  wxUIActionSimulator simulator;
  simulator.Char(WXK_RETURN);
  XxxDesktopSettle(10);
  EXPECT_EQ(Notes("endedit Troops"), 1);
  char text[64] = "";
  TVITEMA read{};
  read.mask = TVIF_TEXT | TVIF_HANDLE;
  read.hItem = units;
  read.pszText = text;
  read.cchTextMax = sizeof text;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&read));
  EXPECT_STREQ(text, "Troops");
}

}  // namespace
