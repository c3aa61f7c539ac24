// The child records of the standard and common control classes shown as
// native controls over a top-level record's surface: "Button" as a
// wxButton, wxCheckBox, wxRadioButton or wxStaticBox (a group box with a
// caption); a text "Static" as a
// wxStaticText; "Edit" as a wxTextCtrl; "ComboBox" as a wxComboBox;
// "ListBox" as a wxListBox; "msctls_progress32" as a wxGauge;
// "msctls_trackbar32" as a wxSlider; "msctls_updown32" as a wxSpinButton;
// "ScrollBar" as a wxScrollBar; "SysTabControl32" (one row of text tabs at the top,
// not of a fixed width) as a wxNotebook strip of its items over the page records; a class marked as an OpenGL surface
// as a wxGLCanvas. The owner-drawn forms and every other class, tree views
// among them, stay in the record's painted picture under them.
//
// The control's state lives in the record. Every change the watcher hears
// of brings the widget up to date, under a guard, so that the widget's own
// change events are not fed back: a place, a visibility, an enabled state
// or the focus at once, a text or a control's state at the pump's next
// look (before anything is drawn) or when the widget is asked for,
// whichever comes first, so that filling a page of many controls stays
// quick. The user's clicks and keys
// on a widget go to the records as their input (XxxDeliverInput), so that
// hooks and subclass procedures see and may eat them, and the record's own
// procedure applies them and notifies. Where GTK owns a piece of state
// while the user acts (an open combo list, a list's rows, an edit's
// selection under the pointer), the end result is told to the record as
// its messages: CBN_DROPDOWN, the selection with CBN_SELCHANGE and
// CBN_CLOSEUP; the clicked row of a list as a click on the record's own
// row; EM_SETSEL.
#pragma once

#include <map>

#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Types.h"

class wxImage;
class wxWindow;

// The kind of native control a record is shown as.
enum class EXxxWxControlKind {
  None,  // drawn by the record
  Button,
  CheckBox,
  RadioButton,
  GroupBox,
  Text,  // a static text
  Picture,  // a static bitmap or icon
  Edit,
  ComboBox,
  OwnerDrawnComboBox,  // its items painted by the record's parent (WM_DRAWITEM)
  ListBox,
  Progress,
  Slider,
  Spin,       // an up-down control
  ScrollBar,
  TabStrip,  // a tab control's row of tabs (the pages are the program's records)
  GlCanvas,  // a class marked as an OpenGL surface (WxGlCanvas.h)
};

// From the record's class and style.
EXxxWxControlKind XxxWxControlKindOf(HWND window);

// Whether the records draw the window below the record, so that a widget
// of the record stands on it: a group box (drawn before the other children
// of its parent) or a sibling lower in the Z order.
bool XxxWxDrawnBelow(HWND window, HWND record);

class CXxxNativeControl;

// The native controls over one top-level record's surface.
class CXxxRecordControls {
 public:
  CXxxRecordControls(wxWindow* surface, HWND top);
  ~CXxxRecordControls();
  CXxxRecordControls(const CXxxRecordControls&) = delete;
  CXxxRecordControls& operator=(const CXxxRecordControls&) = delete;

  // Makes the widgets of the child records there are now.
  void MakeAll();
  // A child record changed (made, destroyed, moved ...).
  void Follow(HWND child, EXxxRecordChange change);
  // Brings the widgets whose records' texts or states changed up to date
  // (the pump does, before drawing; the changes of many records show
  // together), and checks the items of the lists and combo boxes whose
  // selection moved since the last look.
  void Refresh();
  // Places every widget again (the top-level record or a container moved).
  void PlaceAll();
  // Wipes the record's own drawing under the widgets that GTK draws on the
  // surface's background (a text, a check box ...), so that it does not
  // show through them; a window the records draw themselves that stands
  // over such a widget (a drawn button inside a group box) stays as drawn.
  void WipeUnder(wxImage* picture) const;
  // The widget of a child record, up to date with it; null when it has
  // none.
  wxWindow* WidgetOf(HWND child);
  // Forgets every widget (the surface goes).
  void Clear();

 private:
  void Make(HWND child);
  void Drop(HWND child);

  wxWindow* m_pSurface;
  HWND m_hTop;
  std::map<HWND, CXxxNativeControl*> m_Controls;
};
