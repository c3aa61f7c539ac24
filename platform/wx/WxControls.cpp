#include "platform/wx/WxControls.h"

#include <dlfcn.h>
#include <strings.h>
#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dc.h>
#include <wx/gauge.h>
#include <wx/image.h>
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

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32ScrollBar.h"
#include "platform/win32/Win32TabControl.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "platform/wx/WxGlCanvas.h"
#include "platform/wx/WxKeys.h"
#include "platform/wx/WxWindows.h"

namespace {
namespace wxcontrols {

// GTK's check boxes, radio buttons and push buttons have a minimum size
// from the theme (a 14-pixel indicator, the button's padding) above the
// smallest of the layouts' (a check box 10 dialog units tall, a button of
// 18 pixels), and GTK warns at every allocation below it. Such a widget
// takes a style class of ours that lets it be as small as its record; the
// others keep the theme's look. GTK is reached through the toolkit's own
// library, already loaded (its few calls looked up once).
namespace compact {

using FnProviderNew = void* (*)();
using FnProviderLoad = int (*)(void* provider, const char* data, long length, void** error);
using FnScreenDefault = void* (*)();
using FnAddProvider = void (*)(void* screen, void* provider, unsigned priority);
using FnStyleContext = void* (*)(void* widget);
using FnAddClass = void (*)(void* context, const char* name);
using FnPreferred = void (*)(void* widget, int* minimum, int* natural);
using FnChild = void* (*)(void* bin);

constexpr char kClass[] = "vorna-compact";
// A check box or radio button lower than the default theme's indicator
// (14 pixels) with a pixel either side also takes a smaller indicator.
constexpr char kSmallClass[] = "vorna-small";
constexpr int kSmallBelow = 16;
// (The application's priority of GTK's style providers.)
constexpr unsigned kApplicationPriority = 600;
// (Without transitions: the theme's would pass through the sizes below
// the minimum.)
constexpr char kRules[] =
    "checkbutton.vorna-compact, radiobutton.vorna-compact { min-height: 0; padding-top: 0; padding-bottom: 0;"
    " transition: none; }\n"
    "checkbutton.vorna-compact check, radiobutton.vorna-compact radio { margin-top: 0; margin-bottom: 0;"
    " transition: none; }\n"
    "checkbutton.vorna-small check, radiobutton.vorna-small radio { min-height: 10px; min-width: 10px; }\n"
    "button.vorna-compact { min-height: 0; min-width: 0; padding: 0; transition: none; }\n";

struct SGtk {
  FnStyleContext styleContext = nullptr;
  FnAddClass addClass = nullptr;
  FnPreferred preferredWidth = nullptr;
  FnPreferred preferredHeight = nullptr;
  FnChild child = nullptr;
  bool ready = false;
};

const SGtk& Gtk() {
  static const SGtk gtk = [] {
    SGtk found;
    auto look = [](const char* name) { return dlsym(RTLD_DEFAULT, name); };
    auto providerNew = reinterpret_cast<FnProviderNew>(look("gtk_css_provider_new"));
    auto providerLoad = reinterpret_cast<FnProviderLoad>(look("gtk_css_provider_load_from_data"));
    auto screenDefault = reinterpret_cast<FnScreenDefault>(look("gdk_screen_get_default"));
    auto addProvider = reinterpret_cast<FnAddProvider>(look("gtk_style_context_add_provider_for_screen"));
    found.styleContext = reinterpret_cast<FnStyleContext>(look("gtk_widget_get_style_context"));
    found.addClass = reinterpret_cast<FnAddClass>(look("gtk_style_context_add_class"));
    found.preferredWidth = reinterpret_cast<FnPreferred>(look("gtk_widget_get_preferred_width"));
    found.preferredHeight = reinterpret_cast<FnPreferred>(look("gtk_widget_get_preferred_height"));
    found.child = reinterpret_cast<FnChild>(look("gtk_bin_get_child"));
    if (providerNew == nullptr || providerLoad == nullptr || screenDefault == nullptr || addProvider == nullptr ||
        found.styleContext == nullptr || found.addClass == nullptr || found.preferredWidth == nullptr ||
        found.preferredHeight == nullptr || found.child == nullptr)
      return found;
    void* screen = screenDefault();
    void* provider = providerNew();
    if (screen == nullptr || provider == nullptr) return found;
    void* error = nullptr;
    if (providerLoad(provider, kRules, -1, &error) == 0) return found;
    addProvider(screen, provider, kApplicationPriority);
    found.ready = true;
    return found;
  }();
  return gtk;
}

// The class for a widget (its own GTK widget) whose size is below what
// GTK needs: a check box's or radio button's height below its minimum (the
// indicator's and padding), a button's width or height below its frame's
// (the button's minimum without its label's); once given it stays.
void Fit(wxWindow* widget, const wxSize& size, bool button, bool* given) {
  if (*given || widget == nullptr) return;
  const SGtk& gtk = Gtk();
  void* handle = gtk.ready ? static_cast<void*>(widget->GetHandle()) : nullptr;
  if (handle == nullptr) return;
  int width = 0, height = 0, natural = 0;
  gtk.preferredWidth(handle, &width, &natural);
  gtk.preferredHeight(handle, &height, &natural);
  if (button) {
    if (void* label = gtk.child(handle)) {
      int labelWidth = 0, labelHeight = 0;
      gtk.preferredWidth(label, &labelWidth, &natural);
      gtk.preferredHeight(label, &labelHeight, &natural);
      width -= labelWidth;
      height -= labelHeight;
    }
    if (size.x >= width && size.y >= height) return;
  } else if (size.y >= height) {
    return;
  }
  gtk.addClass(gtk.styleContext(handle), kClass);
  if (!button && size.y < kSmallBelow) gtk.addClass(gtk.styleContext(handle), kSmallClass);
  *given = true;
}

}  // namespace compact

DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }

bool ClassIs(HWND window, const char* name) {
  char found[64] = "";
  return GetClassNameA(window, found, sizeof found) > 0 && strcasecmp(found, name) == 0;
}

wxString FromRecord(const std::string& windows1252) {
  return wxString::FromUTF8(XxxWindows1252ToUtf8(windows1252.c_str()));
}

std::string RecordText(HWND window) {
  std::string text;
  XxxGetWindowTextUtf8(window, &text);
  return text;
}

// An item's text of a list or combo (Windows-1252).
std::string ItemText(HWND window, UINT lengthMessage, UINT textMessage, int index) {
  const LRESULT length = SendMessageA(window, lengthMessage, static_cast<WPARAM>(index), 0);
  if (length <= 0) return std::string();
  std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(window, textMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  return std::string(text.data());
}

// An edit's text as the widget shows it: line breaks "\r\n" as "\n"; and
// the record's offsets in it (one a byte) as the widget's.
long WidgetOffset(const std::string& recordText, long offset) {
  long widget = 0;
  for (long i = 0; i < offset && i < static_cast<long>(recordText.size()); ++i) {
    if (recordText[static_cast<size_t>(i)] != '\r') ++widget;
  }
  return widget;
}

long RecordOffset(const std::string& recordText, long widget) {
  long seen = 0;
  long i = 0;
  for (; i < static_cast<long>(recordText.size()) && seen < widget; ++i) {
    if (recordText[static_cast<size_t>(i)] != '\r') ++seen;
  }
  return i;
}

std::string EditText(HWND window) {
  const int length = GetWindowTextLengthA(window);
  std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
  GetWindowTextA(window, text.data(), length + 1);
  return std::string(text.data());
}

UINT Modifiers(const wxKeyboardState& state) {
  UINT modifiers = 0;
  if (state.ShiftDown()) modifiers |= XXX_INPUT_SHIFT;
  if (state.RawControlDown()) modifiers |= XXX_INPUT_CONTROL;
  if (state.AltDown()) modifiers |= XXX_INPUT_ALT;
  return modifiers;
}

}  // namespace wxcontrols
}  // namespace

bool XxxWxDrawnBelow(HWND window, HWND record) {
  if (wxcontrols::ClassIs(window, "Button") && (wxcontrols::StyleOf(window) & 0xF) == BS_GROUPBOX) return true;
  const HWND parent = GetParent(record);
  if (parent == nullptr || GetParent(window) != parent) return false;
  for (HWND child : XxxChildWindows(parent)) {
    if (child == record) return true;  // the record first: the window lies below it
    if (child == window) return false;
  }
  return false;
}

EXxxWxControlKind XxxWxControlKindOf(HWND window) {
  using namespace wxcontrols;
  if (!IsWindow(window)) return EXxxWxControlKind::None;
  if (XxxIsGlSurfaceWindow(window)) return EXxxWxControlKind::GlCanvas;
  const DWORD style = StyleOf(window);
  if (ClassIs(window, "Button")) {
    if ((style & (BS_BITMAP | BS_PUSHLIKE)) != 0) return EXxxWxControlKind::None;
    switch (style & BS_TYPEMASK) {
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON: return EXxxWxControlKind::Button;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE: return EXxxWxControlKind::CheckBox;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: return EXxxWxControlKind::RadioButton;
      case BS_GROUPBOX:
        // (Without a caption of its own a group box is a frame the program
        // puts its own title over, such as a rollup's header button: GTK's
        // frame would be drawn across that title.)
        return GetWindowTextLengthA(window) > 0 ? EXxxWxControlKind::GroupBox : EXxxWxControlKind::None;
      default: return EXxxWxControlKind::None;  // owner-drawn and the rest
    }
  }
  if (ClassIs(window, "Static")) {
    // (A text laid over a tree's row, such as a word of a line the owner
    // colours, is part of the row the record draws: placed by the item
    // rectangle, in the tree's font and the owner's colours.)
    const HWND parent = GetParent(window);
    if (parent != nullptr && ClassIs(parent, "SysTreeView32")) return EXxxWxControlKind::None;
    const DWORD type = style & SS_TYPEMASK;
    const bool text = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE ||
                      type == SS_LEFTNOWORDWRAP;
    if (type == SS_BITMAP || type == SS_ICON) return EXxxWxControlKind::Picture;
    return text ? EXxxWxControlKind::Text : EXxxWxControlKind::None;
  }
  if (ClassIs(window, "Edit")) return EXxxWxControlKind::Edit;
  if (ClassIs(window, "ComboBox")) {
    const DWORD type = style & 0x3u;
    const bool owner = (style & (CBS_OWNERDRAWFIXED | 0x20u)) != 0;  // (fixed or variable)
    if (type == CBS_DROPDOWNLIST && owner) return EXxxWxControlKind::OwnerDrawnComboBox;
    return !owner && (type == CBS_DROPDOWN || type == CBS_DROPDOWNLIST) ? EXxxWxControlKind::ComboBox
                                                                         : EXxxWxControlKind::None;
  }
  if (ClassIs(window, "ListBox")) {
    const bool owner = (style & (LBS_OWNERDRAWFIXED | 0x20u)) != 0;
    return owner ? EXxxWxControlKind::None : EXxxWxControlKind::ListBox;
  }
  if (ClassIs(window, "msctls_progress32")) return EXxxWxControlKind::Progress;
  if (ClassIs(window, "msctls_trackbar32")) return EXxxWxControlKind::Slider;
  if (ClassIs(window, "msctls_updown32")) return EXxxWxControlKind::Spin;
  if (ClassIs(window, "ScrollBar")) return EXxxWxControlKind::ScrollBar;
  if (ClassIs(window, "SysTabControl32")) {
    // (Tabs of a fixed size, such as a row of small picture tabs, keep the
    // record's own size and pictures: GTK's tabs grow to their own.)
    const bool plain =
        (style & (TCS_BOTTOM | TCS_BUTTONS | TCS_MULTILINE | TCS_OWNERDRAWFIXED | TCS_FIXEDWIDTH)) == 0;
    return plain ? EXxxWxControlKind::TabStrip : EXxxWxControlKind::None;
  }
  // (A tree view is the record's own: its owners place windows over its
  // rows and hit-test points by the records' item rectangles, draw items
  // of their own and show item and state pictures, none of which GTK's
  // rows, of its own height, indent and scroll position, would match.)
  return EXxxWxControlKind::None;
}

namespace {
namespace wxcontrols {

// An owner-drawn combo box: each item (and the selection field) painted by
// the record's parent into a picture of the item's size, as Windows asks
// it to (WM_DRAWITEM, ODT_COMBOBOX), then shown.
class CXxxRecordDrawnCombo : public wxOwnerDrawnComboBox {
 public:
  CXxxRecordDrawnCombo(wxWindow* parent, HWND record)
      : wxOwnerDrawnComboBox(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                             wxCB_READONLY),
        m_hRecord(record) {}

 protected:
  void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override {
    HWND parent = ::GetParent(m_hRecord);
    if (parent == nullptr || item < 0 || rect.width <= 0 || rect.height <= 0) return;
    HDC memory = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = rect.width;
    info.bmiHeader.biHeight = -rect.height;  // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(memory, &info, 0, &bits, nullptr, 0);
    if (memory == nullptr || picture == nullptr || bits == nullptr) {
      if (picture != nullptr) DeleteObject(picture);
      if (memory != nullptr) DeleteDC(memory);
      return;
    }
    HGDIOBJ before = SelectObject(memory, picture);
    UINT state = (flags & wxODCB_PAINTING_SELECTED) != 0 ? ODS_SELECTED : 0u;
    if ((flags & wxODCB_PAINTING_CONTROL) != 0) state |= ODS_COMBOBOXEDIT;
    DRAWITEMSTRUCT drawing{ODT_COMBOBOX,
                           static_cast<UINT>(::GetDlgCtrlID(m_hRecord)),
                           static_cast<UINT>(item),
                           ODA_DRAWENTIRE,
                           state,
                           m_hRecord,
                           memory,
                           RECT{0, 0, rect.width, rect.height},
                           static_cast<ULONG_PTR>(SendMessageA(m_hRecord, CB_GETITEMDATA, static_cast<WPARAM>(item), 0))};
    SendMessageA(parent, WM_DRAWITEM, drawing.CtlID, reinterpret_cast<LPARAM>(&drawing));
    wxImage image(rect.width, rect.height, false);
    const auto* pixel = static_cast<const unsigned char*>(bits);  // blue, green, red, unused
    unsigned char* rgb = image.GetData();
    for (int i = 0; i < rect.width * rect.height; ++i, pixel += 4) {
      *rgb++ = pixel[2];
      *rgb++ = pixel[1];
      *rgb++ = pixel[0];
    }
    SelectObject(memory, before);
    DeleteObject(picture);
    DeleteDC(memory);
    dc.DrawBitmap(wxBitmap(image), rect.x, rect.y, false);
  }

  wxCoord OnMeasureItem(size_t) const override {
    const LRESULT height = SendMessageA(m_hRecord, CB_GETITEMHEIGHT, 0, 0);
    return height > 0 ? static_cast<wxCoord>(height) : 16;
  }

 private:
  HWND m_hRecord;
};

}  // namespace wxcontrols
}  // namespace

// One native control: its widget, kept in step with the record.
class CXxxNativeControl {
 public:
  CXxxNativeControl(wxWindow* surface, HWND top, HWND record, EXxxWxControlKind kind)
      : m_hTop(top), m_hRecord(record), m_Kind(kind) {
    Make(surface);
    Place();
    Follow();
  }
  ~CXxxNativeControl() {
    if (m_pWidget != nullptr) m_pWidget->Destroy();
  }
  CXxxNativeControl(const CXxxNativeControl&) = delete;
  CXxxNativeControl& operator=(const CXxxNativeControl&) = delete;

  wxWindow* Widget() const { return m_pWidget; }
  // Whether GTK draws the widget on its parent's background (the record's
  // own drawing of it is wiped there first).
  bool DrawnOnParent() const {
    return m_Kind == EXxxWxControlKind::Text || m_Kind == EXxxWxControlKind::CheckBox ||
           m_Kind == EXxxWxControlKind::RadioButton || m_Kind == EXxxWxControlKind::GroupBox ||
           m_Kind == EXxxWxControlKind::Slider || m_Kind == EXxxWxControlKind::TabStrip;
  }
  EXxxWxControlKind Kind() const { return m_Kind; }

  // The widget over the record's place on the surface (the top-level
  // record's client area).
  void Place() {
    RECT rect{};
    if (!GetWindowRect(m_hRecord, &rect)) return;
    POINT corner{rect.left, rect.top};
    ScreenToClient(m_hTop, &corner);
    wxRect wanted(corner.x, corner.y, rect.right - rect.left, rect.bottom - rect.top);
    // (A combo box's rectangle holds its dropped list too; GTK's shows the
    // list on its own.)
    if (m_Kind == EXxxWxControlKind::ComboBox || m_Kind == EXxxWxControlKind::OwnerDrawnComboBox) {
      wanted.height = std::min(wanted.height, m_pWidget->GetBestSize().y);
    }
    if (m_Kind == EXxxWxControlKind::TabStrip) {
      // (GTK's tabs with pages of no height.)
      const int strip = static_cast<wxNotebook*>(m_pWidget)->CalcSizeFromPage(wxSize(0, 0)).y;
      wanted.height = std::min(wanted.height, std::max(strip, 1));
    }
    if (m_Kind == EXxxWxControlKind::Button || m_Kind == EXxxWxControlKind::CheckBox ||
        m_Kind == EXxxWxControlKind::RadioButton)
      wxcontrols::compact::Fit(m_pWidget, wanted.GetSize(), m_Kind == EXxxWxControlKind::Button, &m_bCompact);
    if (m_pWidget->GetRect() != wanted) m_pWidget->SetSize(wanted);
    const bool visible = IsWindowVisible(m_hRecord) != FALSE && !ClippedAway(rect);
    if (m_pWidget->IsShown() != visible) m_pWidget->Show(visible);
  }

  // Whether the record's rectangle (on the screen) lies wholly outside one
  // of its parents' client areas up to the top-level record: it shows
  // nothing then, and GTK would pull such a widget back inside its surface
  // over the controls there.
  bool ClippedAway(RECT shown) const {
    for (HWND parent = GetParent(m_hRecord); parent != nullptr; parent = GetParent(parent)) {
      RECT client{};
      if (!GetClientRect(parent, &client)) break;
      POINT low{client.left, client.top};
      POINT high{client.right, client.bottom};
      ClientToScreen(parent, &low);
      ClientToScreen(parent, &high);
      shown.left = std::max(shown.left, low.x);
      shown.top = std::max(shown.top, low.y);
      shown.right = std::min(shown.right, high.x);
      shown.bottom = std::min(shown.bottom, high.y);
      if (shown.left >= shown.right || shown.top >= shown.bottom) return true;
      if (parent == m_hTop) break;
    }
    return false;
  }

  // A check box's or radio button's text as its widget shows it: with
  // BS_MULTILINE broken at blanks into lines that fit the record's width
  // beside the box (the record keeps its text as it is).
  wxString ButtonLabel(const wxString& label) const {
    if ((wxcontrols::StyleOf(m_hRecord) & BS_MULTILINE) == 0) return label;
    RECT client{};
    GetClientRect(m_hRecord, &client);
    const int room = static_cast<int>(client.right - client.left) - m_pWidget->FromDIP(24);
    wxString shown, line;
    for (const wxString& word : wxSplit(label, ' ', '\0')) {
      const wxString longer = line.empty() ? word : line + " " + word;
      if (!line.empty() && m_pWidget->GetTextExtent(longer).x > room) {
        shown += line + "\n";
        line = word;
      } else {
        line = longer;
      }
    }
    return shown + line;
  }

  // Brings the widget up to date with the record.
  void Follow() {
    m_bGuard = true;
    const bool enabled = IsWindowEnabled(m_hRecord) != FALSE;
    if (m_pWidget->IsThisEnabled() != enabled) m_pWidget->Enable(enabled);
    switch (m_Kind) {
      case EXxxWxControlKind::Button:
      case EXxxWxControlKind::GroupBox:
      case EXxxWxControlKind::Text: {
        wxString label = wxString::FromUTF8(wxcontrols::RecordText(m_hRecord));
        // (Without the prefix an ampersand is shown as itself.)
        if (m_Kind == EXxxWxControlKind::Text && (wxcontrols::StyleOf(m_hRecord) & SS_NOPREFIX) != 0) {
          label.Replace("&", "&&");
        }
        if (m_pWidget->GetLabel() != label) m_pWidget->SetLabel(label);
        break;
      }
      case EXxxWxControlKind::CheckBox: {
        auto* box = static_cast<wxCheckBox*>(m_pWidget);
        const wxString label = ButtonLabel(wxString::FromUTF8(wxcontrols::RecordText(m_hRecord)));
        if (box->GetLabel() != label) box->SetLabel(label);
        const LRESULT check = SendMessageA(m_hRecord, BM_GETCHECK, 0, 0);
        const wxCheckBoxState state = check == static_cast<LRESULT>(BST_CHECKED)         ? wxCHK_CHECKED
                                      : check == static_cast<LRESULT>(BST_INDETERMINATE) ? wxCHK_UNDETERMINED
                                                                                         : wxCHK_UNCHECKED;
        if (box->Get3StateValue() != state && (state != wxCHK_UNDETERMINED || box->Is3State())) box->Set3StateValue(state);
        break;
      }
      case EXxxWxControlKind::RadioButton: {
        auto* radio = static_cast<wxRadioButton*>(m_pWidget);
        const wxString label = ButtonLabel(wxString::FromUTF8(wxcontrols::RecordText(m_hRecord)));
        if (radio->GetLabel() != label) radio->SetLabel(label);
        const bool checked = SendMessageA(m_hRecord, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED);
        if (radio->GetValue() != checked) radio->SetValue(checked);
        break;
      }
      case EXxxWxControlKind::Picture: {
        // (What the record painted: its picture.)
        const wxBitmap picture = XxxWxClientPicture(m_hRecord);
        if (picture.IsOk()) static_cast<wxStaticBitmap*>(m_pWidget)->SetBitmap(picture);
        break;
      }
      case EXxxWxControlKind::Edit: FollowEdit(); break;
      case EXxxWxControlKind::ComboBox:
      case EXxxWxControlKind::OwnerDrawnComboBox: FollowCombo(); break;
      case EXxxWxControlKind::ListBox: FollowList(); break;
      case EXxxWxControlKind::Progress: {
        auto* gauge = static_cast<wxGauge*>(m_pWidget);
        const int low = static_cast<int>(SendMessageA(m_hRecord, PBM_GETRANGE, TRUE, 0));
        const int high = static_cast<int>(SendMessageA(m_hRecord, PBM_GETRANGE, FALSE, 0));
        const int position = static_cast<int>(SendMessageA(m_hRecord, PBM_GETPOS, 0, 0));
        const int range = high > low ? high - low : 1;
        if (gauge->GetRange() != range) gauge->SetRange(range);
        const int value = position < low ? 0 : position > high ? range : position - low;
        if (gauge->GetValue() != value) gauge->SetValue(value);
        break;
      }
      case EXxxWxControlKind::Slider: {
        auto* slider = static_cast<wxSlider*>(m_pWidget);
        const int low = static_cast<int>(SendMessageA(m_hRecord, TBM_GETRANGEMIN, 0, 0));
        const int high = static_cast<int>(SendMessageA(m_hRecord, TBM_GETRANGEMAX, 0, 0));
        const int position = static_cast<int>(SendMessageA(m_hRecord, TBM_GETPOS, 0, 0));
        if (slider->GetMin() != low || slider->GetMax() != std::max(high, low + 1)) {
          slider->SetRange(low, std::max(high, low + 1));
        }
        if (slider->GetValue() != position) slider->SetValue(position);
        break;
      }
      case EXxxWxControlKind::Spin: {
        auto* spin = static_cast<wxSpinButton*>(m_pWidget);
        int low = 0;
        int high = 0;
        SendMessageA(m_hRecord, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
        BOOL error = FALSE;
        const int position = static_cast<int>(SendMessageA(m_hRecord, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)));
        // (A range may run downwards; GTK's runs up.)
        const int from = std::min(low, high);
        const int to = std::max(low, high);
        if (spin->GetMin() != from || spin->GetMax() != to) spin->SetRange(from, to);
        if (spin->GetValue() != position) spin->SetValue(position);
        break;
      }
      case EXxxWxControlKind::ScrollBar: {
        auto* bar = static_cast<wxScrollBar*>(m_pWidget);
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        if (!GetScrollInfo(m_hRecord, SB_CTL, &info)) break;
        // (wx's range starts at 0.)
        const int page = std::max(1, static_cast<int>(info.nPage));
        const int range = std::max(page, info.nMax - info.nMin + 1);
        const int position = info.nPos - info.nMin;
        if (bar->GetRange() != range || bar->GetThumbSize() != page || bar->GetThumbPosition() != position) {
          bar->SetScrollbar(position, page, range, page);
        }
        break;
      }
      case EXxxWxControlKind::TabStrip: FollowTabs(); break;
      case EXxxWxControlKind::GlCanvas:  // (the device draws it)
      case EXxxWxControlKind::None: break;
    }
    m_bGuard = false;
  }

  // The records' focus moved to the record.
  void TakeFocus() {
    if (m_pWidget->HasFocus() || !m_pWidget->IsShownOnScreen()) return;
    m_bGuard = true;
    m_pWidget->SetFocus();
    m_bGuard = false;
  }

 private:
  // Whether GTK owns the mouse of the widget (its rows, its list, its
  // text under the pointer): the end result is told to the record.
  bool GtkOwnsMouse() const {
    return m_Kind == EXxxWxControlKind::ComboBox || m_Kind == EXxxWxControlKind::OwnerDrawnComboBox ||
           m_Kind == EXxxWxControlKind::Edit ||
           m_Kind == EXxxWxControlKind::ScrollBar || m_Kind == EXxxWxControlKind::Spin ||
           m_Kind == EXxxWxControlKind::TabStrip;
  }

  // The user moved the scroll bar's thumb in GTK: the parent is told as
  // Windows' scroll bar tells it (lParam the scroll bar), and the widget
  // shows the record's position again (the parent sets it when it takes
  // the move).
  void OnScroll(wxScrollEvent& event) {
    if (m_bGuard) return;
    const wxEventType type = event.GetEventType();
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE;
    GetScrollInfo(m_hRecord, SB_CTL, &info);
    const int position = event.GetPosition() + info.nMin;
    auto tell = [&](WORD code) {
      HWND parent = GetParent(m_hRecord);
      if (parent == nullptr) return;
      const UINT message = (wxcontrols::StyleOf(m_hRecord) & SBS_VERT) != 0 ? WM_VSCROLL : WM_HSCROLL;
      SendMessageA(parent, message, MAKEWPARAM(code, static_cast<WORD>(position)),
                   reinterpret_cast<LPARAM>(m_hRecord));
    };
    if (type == wxEVT_SCROLL_LINEUP) tell(SB_LINEUP);
    if (type == wxEVT_SCROLL_LINEDOWN) tell(SB_LINEDOWN);
    if (type == wxEVT_SCROLL_PAGEUP) tell(SB_PAGEUP);
    if (type == wxEVT_SCROLL_PAGEDOWN) tell(SB_PAGEDOWN);
    if (type == wxEVT_SCROLL_TOP) tell(SB_TOP);
    if (type == wxEVT_SCROLL_BOTTOM) tell(SB_BOTTOM);
    if (type == wxEVT_SCROLL_THUMBTRACK) tell(SB_THUMBTRACK);
    if (type == wxEVT_SCROLL_THUMBRELEASE) tell(SB_THUMBPOSITION);
    if (type == wxEVT_SCROLL_CHANGED) {
      // (What GTK settled on; the record's position shows again.)
      if (IsWindow(m_hRecord)) Follow();
      return;
    }
    if (type != wxEVT_SCROLL_THUMBTRACK) tell(SB_ENDSCROLL);
    // (While the thumb is dragged it stays under the pointer, as Windows'
    // does; afterwards it shows where the parent put it.)
    if (type != wxEVT_SCROLL_THUMBTRACK && IsWindow(m_hRecord)) Follow();
  }

  // GTK's buttons of an up-down control: the record hears a click on its
  // own upper (or, across, right) half for up and the other for down, and
  // changes as the user's click changes it (UDN_DELTAPOS first).
  void OnSpin(wxSpinEvent& event) {
    event.Veto();
    if (m_bGuard) return;
    RECT rect{};
    GetWindowRect(m_hRecord, &rect);
    const bool across = (wxcontrols::StyleOf(m_hRecord) & UDS_HORZ) != 0;
    const bool up = event.GetEventType() == wxEVT_SPIN_UP;
    POINT at{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    if (across) {
      at.x = up ? (rect.right + at.x) / 2 : (rect.left + at.x) / 2;
    } else {
      at.y = up ? (rect.top + at.y) / 2 : (rect.bottom + at.y) / 2;
    }
    SXxxInput input;
    input.screen = at;
    input.kind = EXxxInputKind::ButtonDown;
    XxxDeliverInput(input);
    input.kind = EXxxInputKind::ButtonUp;
    XxxDeliverInput(input);
    // (The click's messages wait in the queue: the widget follows the
    // record when they have been taken.)
    m_pWidget->CallAfter([this] {
      if (IsWindow(m_hRecord)) Follow();
    });
  }

  void Make(wxWindow* surface) {
    const DWORD style = wxcontrols::StyleOf(m_hRecord);
    const wxString label = wxString::FromUTF8(wxcontrols::RecordText(m_hRecord));
    switch (m_Kind) {
      case EXxxWxControlKind::Button: {
        auto* button = new wxButton(surface, wxID_ANY, label);
        if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) button->SetDefault();
        m_pWidget = button;
        break;
      }
      case EXxxWxControlKind::CheckBox: {
        const DWORD type = style & BS_TYPEMASK;
        const long three = type == BS_3STATE || type == BS_AUTO3STATE ? wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER
                                                                      : wxCHK_2STATE;
        m_pWidget = new wxCheckBox(surface, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, three);
        break;
      }
      case EXxxWxControlKind::RadioButton: {
        // A run of radio records is one widget group, as the records are
        // one group: a record with WS_GROUP, or one after a sibling that is
        // no radio button, starts a run. (GTK never shows a radio button of
        // a group of its own unchecked: a record's check is shown by its
        // partner taking the check.)
        const HWND previous = GetWindow(m_hRecord, GW_HWNDPREV);
        const bool starts = (style & WS_GROUP) != 0 || previous == nullptr ||
                            XxxWxControlKindOf(previous) != EXxxWxControlKind::RadioButton;
        m_pWidget = new wxRadioButton(surface, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, starts ? wxRB_GROUP : 0);
        break;
      }
      case EXxxWxControlKind::GroupBox: m_pWidget = new wxStaticBox(surface, wxID_ANY, label); break;
      case EXxxWxControlKind::Text: {
        const DWORD type = style & SS_TYPEMASK;
        long align = type == SS_CENTER ? wxALIGN_CENTRE_HORIZONTAL : type == SS_RIGHT ? wxALIGN_RIGHT : wxALIGN_LEFT;
        m_pWidget = new wxStaticText(surface, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                     align | wxST_NO_AUTORESIZE);
        break;
      }
      case EXxxWxControlKind::Picture: m_pWidget = new wxStaticBitmap(surface, wxID_ANY, wxBitmap()); break;
      case EXxxWxControlKind::Edit: {
        long flags = wxTE_NOHIDESEL;
        if ((style & ES_MULTILINE) != 0) flags |= wxTE_MULTILINE;
        if ((style & ES_READONLY) != 0) flags |= wxTE_READONLY;
        if ((style & ES_CENTER) != 0) flags |= wxTE_CENTRE;
        if ((style & ES_RIGHT) != 0) flags |= wxTE_RIGHT;
        if ((style & WS_BORDER) == 0) flags |= wxBORDER_NONE;
        m_pWidget = new wxTextCtrl(surface, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, flags);
        break;
      }
      case EXxxWxControlKind::ComboBox: {
        const bool list = (style & 0x3u) == CBS_DROPDOWNLIST;
        m_pWidget = new wxComboBox(surface, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                   list ? wxCB_READONLY : 0);
        break;
      }
      case EXxxWxControlKind::OwnerDrawnComboBox: m_pWidget = new wxcontrols::CXxxRecordDrawnCombo(surface, m_hRecord); break;
      case EXxxWxControlKind::ListBox: {
        const long select = (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0 ? wxLB_MULTIPLE : wxLB_SINGLE;
        m_pWidget = new wxListBox(surface, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, select);
        break;
      }
      case EXxxWxControlKind::Progress:
        m_pWidget = new wxGauge(surface, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize,
                                (style & 0x04u) != 0 ? wxGA_VERTICAL : wxGA_HORIZONTAL);
        break;
      case EXxxWxControlKind::Slider:
        m_pWidget = new wxSlider(surface, wxID_ANY, 0, 0, 100, wxDefaultPosition, wxDefaultSize,
                                 (style & TBS_VERT) != 0 ? wxSL_VERTICAL : wxSL_HORIZONTAL);
        break;
      case EXxxWxControlKind::Spin:
        m_pWidget = new wxSpinButton(surface, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     (style & UDS_HORZ) != 0 ? wxSP_HORIZONTAL : wxSP_VERTICAL);
        m_pWidget->Bind(wxEVT_SPIN_UP, &CXxxNativeControl::OnSpin, this);
        m_pWidget->Bind(wxEVT_SPIN_DOWN, &CXxxNativeControl::OnSpin, this);
        break;
      case EXxxWxControlKind::ScrollBar:
        m_pWidget = new wxScrollBar(surface, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    (style & SBS_VERT) != 0 ? wxSB_VERTICAL : wxSB_HORIZONTAL);
        // GTK moves the thumb: the parent hears it as the scroll bar's
        // messages and sets the position it wants.
        m_pWidget->Bind(wxEVT_SCROLL_LINEUP, &CXxxNativeControl::OnScroll, this);
        m_pWidget->Bind(wxEVT_SCROLL_LINEDOWN, &CXxxNativeControl::OnScroll, this);
        m_pWidget->Bind(wxEVT_SCROLL_PAGEUP, &CXxxNativeControl::OnScroll, this);
        m_pWidget->Bind(wxEVT_SCROLL_PAGEDOWN, &CXxxNativeControl::OnScroll, this);
        m_pWidget->Bind(wxEVT_SCROLL_THUMBTRACK, &CXxxNativeControl::OnScroll, this);
        m_pWidget->Bind(wxEVT_SCROLL_THUMBRELEASE, &CXxxNativeControl::OnScroll, this);
        m_pWidget->Bind(wxEVT_SCROLL_TOP, &CXxxNativeControl::OnScroll, this);
        m_pWidget->Bind(wxEVT_SCROLL_BOTTOM, &CXxxNativeControl::OnScroll, this);
        m_pWidget->Bind(wxEVT_SCROLL_CHANGED, &CXxxNativeControl::OnScroll, this);
        break;
      case EXxxWxControlKind::TabStrip:
        m_pWidget = new wxNotebook(surface, wxID_ANY);
        m_pWidget->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &CXxxNativeControl::OnTabChanging, this);
        break;
      case EXxxWxControlKind::GlCanvas: m_pWidget = XxxWxMakeGlCanvas(surface, m_hRecord); break;
      case EXxxWxControlKind::None: m_pWidget = new wxWindow(surface, wxID_ANY); break;
    }
    for (const wxEventTypeTag<wxMouseEvent>& type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MOTION, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
          wxEVT_RIGHT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK, wxEVT_MOUSEWHEEL}) {
      m_pWidget->Bind(type, &CXxxNativeControl::OnMouse, this);
    }
    m_pWidget->Bind(wxEVT_KEY_DOWN, &CXxxNativeControl::OnKey, this);
    m_pWidget->Bind(wxEVT_KEY_UP, &CXxxNativeControl::OnKey, this);
    m_pWidget->Bind(wxEVT_CHAR, &CXxxNativeControl::OnChar, this);
    m_pWidget->Bind(wxEVT_SET_FOCUS, &CXxxNativeControl::OnFocus, this);
    if (m_Kind == EXxxWxControlKind::ComboBox || m_Kind == EXxxWxControlKind::OwnerDrawnComboBox) {
      m_pWidget->Bind(wxEVT_COMBOBOX, &CXxxNativeControl::OnComboChosen, this);
      m_pWidget->Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent&) {
        if (!m_bGuard) XxxNotifyParent(m_hRecord, CBN_DROPDOWN);
      });
      m_pWidget->Bind(wxEVT_COMBOBOX_CLOSEUP, [this](wxCommandEvent&) {
        if (!m_bGuard) XxxNotifyParent(m_hRecord, CBN_CLOSEUP);
      });
    }
  }

  void FollowEdit() {
    auto* edit = static_cast<wxTextCtrl*>(m_pWidget);
    const std::string record = wxcontrols::EditText(m_hRecord);
    std::string shown = record;
    if (edit->IsMultiLine()) {
      std::string lines;
      for (char c : shown) {
        if (c != '\r') lines.push_back(c);
      }
      shown.swap(lines);
    }
    const wxString text = wxcontrols::FromRecord(shown);
    if (edit->GetValue() != text) edit->ChangeValue(text);
    const bool editable = (wxcontrols::StyleOf(m_hRecord) & ES_READONLY) == 0;
    if (edit->IsEditable() != editable) edit->SetEditable(editable);
    DWORD from = 0;
    DWORD to = 0;
    SendMessageA(m_hRecord, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    const long start = wxcontrols::WidgetOffset(record, static_cast<long>(from));
    const long end = wxcontrols::WidgetOffset(record, static_cast<long>(to));
    long shownFrom = 0;
    long shownTo = 0;
    edit->GetSelection(&shownFrom, &shownTo);
    if (shownFrom != start || shownTo != end) {
      if (start == end) {
        edit->SetInsertionPoint(start);
      } else {
        edit->SetSelection(start, end);
      }
    }
  }

  // The items of a list or combo box again (their texts as the record
  // holds them, kept to compare).
  void FollowItems() {
    const bool combo = m_Kind == EXxxWxControlKind::ComboBox || m_Kind == EXxxWxControlKind::OwnerDrawnComboBox;
    const int count = static_cast<int>(SendMessageA(m_hRecord, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
      texts.push_back(combo ? wxcontrols::ItemText(m_hRecord, CB_GETLBTEXTLEN, CB_GETLBTEXT, i)
                            : wxcontrols::ItemText(m_hRecord, LB_GETTEXTLEN, LB_GETTEXT, i));
    }
    m_bItemsToCheck = false;
    if (texts == m_Items) return;
    m_Items = std::move(texts);
    wxArrayString items;
    for (const std::string& text : m_Items) items.Add(wxcontrols::FromRecord(text));
    auto* shown = dynamic_cast<wxItemContainer*>(m_pWidget);
    const bool guard = m_bGuard;
    m_bGuard = true;
    shown->Set(items);
    m_bGuard = guard;
  }

 public:
  // The record's state or text changed: the widget follows at the pump's
  // next look, or when it is asked for (Refresh), whichever comes first.
  void MarkChanged() { m_bChanged = true; }
  // Brings a changed widget up to date, and checks the items of a list or
  // combo box whose selection moved (see CXxxRecordControls::Refresh).
  void Refresh() {
    if (!IsWindow(m_hRecord)) return;
    if (m_bItemsToCheck) {
      FollowItems();
      m_bChanged = true;
    }
    if (!m_bChanged) return;
    m_bChanged = false;
    Follow();
  }

 private:
  // A change of the number of items is taken at once, the texts at the
  // pump's next look (a selection moved a thousand times reads them once).
  void FollowItemCount(UINT countMessage) {
    const int count = static_cast<int>(SendMessageA(m_hRecord, countMessage, 0, 0));
    if (count != static_cast<int>(m_Items.size()) || m_bItemsUnread) {
      m_bItemsUnread = false;
      FollowItems();
    } else {
      m_bItemsToCheck = true;
    }
  }

  void FollowCombo() {
    FollowItemCount(CB_GETCOUNT);
    const int current = static_cast<int>(SendMessageA(m_hRecord, CB_GETCURSEL, 0, 0));
    auto* items = dynamic_cast<wxItemContainer*>(m_pWidget);
    if (items->GetSelection() != current) items->SetSelection(current);
    if (m_Kind == EXxxWxControlKind::OwnerDrawnComboBox) {
      m_pWidget->Refresh(false);  // (the parent paints the selection field again)
      return;
    }
    auto* combo = static_cast<wxComboBox*>(m_pWidget);
    if (!combo->HasFlag(wxCB_READONLY)) {
      const wxString text = wxString::FromUTF8(wxcontrols::RecordText(m_hRecord));
      if (combo->GetValue() != text) combo->ChangeValue(text);
    }
  }

  void FollowList() {
    auto* list = static_cast<wxListBox*>(m_pWidget);
    FollowItemCount(LB_GETCOUNT);
    const int count = static_cast<int>(m_Items.size());
    if (list->HasMultipleSelection()) {
      for (int i = 0; i < count; ++i) {
        const bool selected = SendMessageA(m_hRecord, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0;
        if (list->IsSelected(i) != selected) list->SetSelection(i, selected);
      }
      return;
    }
    const int current = static_cast<int>(SendMessageA(m_hRecord, LB_GETCURSEL, 0, 0));
    if (current < 0) {
      if (list->GetSelection() != wxNOT_FOUND) list->SetSelection(wxNOT_FOUND);
    } else if (list->GetSelection() != current) {
      list->SetSelection(current);
    }
  }

  // The tabs' texts and the current one; the strip is as high as GTK's
  // tabs (the pages below it are the program's own records).
  void FollowTabs() {
    auto* tabs = static_cast<wxNotebook*>(m_pWidget);
    const int count = static_cast<int>(SendMessageA(m_hRecord, TCM_GETITEMCOUNT, 0, 0));
    std::vector<std::string> texts;
    for (int i = 0; i < count && i < 256; ++i) {
      char text[260] = "";
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      SendMessageA(m_hRecord, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      texts.push_back(text);
    }
    if (texts != m_Items) {
      m_Items = texts;
      tabs->DeleteAllPages();
      for (const std::string& text : m_Items) tabs->AddPage(new wxWindow(tabs, wxID_ANY), wxcontrols::FromRecord(text));
      Place();
    }
    const int current = static_cast<int>(SendMessageA(m_hRecord, TCM_GETCURSEL, 0, 0));
    if (current >= 0 && current < static_cast<int>(tabs->GetPageCount()) && tabs->GetSelection() != current) {
      tabs->ChangeSelection(static_cast<size_t>(current));
    }
  }

  // The user picks a tab in GTK's strip: a click on the record's own tab
  // (TCN_SELCHANGING, which may refuse, then TCN_SELCHANGE).
  void OnTabChanging(wxBookCtrlEvent& event) {
    if (m_bGuard) return;
    event.Veto();
    RECT tab{};
    if (event.GetSelection() < 0 ||
        SendMessageA(m_hRecord, TCM_GETITEMRECT, static_cast<WPARAM>(event.GetSelection()),
                     reinterpret_cast<LPARAM>(&tab)) == FALSE) {
      return;
    }
    ClickRecordAt(POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
  }

  // A click of the records' own at a point of the record's client area.
  void ClickRecordAt(POINT at) {
    ClientToScreen(m_hRecord, &at);
    SXxxInput input;
    input.screen = at;
    input.kind = EXxxInputKind::ButtonDown;
    XxxDeliverInput(input);
    input.kind = EXxxInputKind::ButtonUp;
    XxxDeliverInput(input);
  }

  // The record's point on the records' screen of a point in the widget
  // (which covers the record's window rectangle).
  POINT RecordPoint(const wxPoint& at) const {
    RECT rect{};
    GetWindowRect(m_hRecord, &rect);
    return POINT{rect.left + at.x, rect.top + at.y};
  }

  void OnMouse(wxMouseEvent& event) {
    if (GtkOwnsMouse()) {
      event.Skip();
      // (A selection made with the pointer is the record's once the button
      // is let go; the focus follows the click.)
      if (m_Kind == EXxxWxControlKind::Edit && event.GetEventType() == wxEVT_LEFT_UP) {
        m_pWidget->CallAfter([this] { TellEditSelection(); });
      }
      return;
    }
    wxEventType type = event.GetEventType();
    // (The records make their own double clicks.)
    if (type == wxEVT_LEFT_DCLICK) type = wxEVT_LEFT_DOWN;
    if (type == wxEVT_RIGHT_DCLICK) type = wxEVT_RIGHT_DOWN;
    if (type == wxEVT_MIDDLE_DCLICK) type = wxEVT_MIDDLE_DOWN;
    SXxxInput input;
    input.screen = RecordPoint(event.GetPosition());
    input.modifiers = wxcontrols::Modifiers(event);
    if (type == wxEVT_MOUSEWHEEL) {
      if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) return;
      input.kind = EXxxInputKind::Wheel;
      const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
      input.wheel = event.GetWheelRotation() * 120 / delta;
      XxxDeliverInput(input);
      return;
    }
    if (m_Kind == EXxxWxControlKind::ListBox && type != wxEVT_MOTION) {
      // The row the user sees under the pointer: clicked on the record's own
      // row of that item.
      const int row = static_cast<wxListBox*>(m_pWidget)->HitTest(event.GetPosition());
      RECT item{};
      if (row != wxNOT_FOUND &&
          SendMessageA(m_hRecord, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)) !=
              LB_ERR) {
        POINT centre{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
        ClientToScreen(m_hRecord, &centre);
        input.screen = centre;
      }
    }
    if (type == wxEVT_MOTION) {
      input.kind = EXxxInputKind::MouseMove;
    } else {
      const bool down = type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN;
      input.kind = down ? EXxxInputKind::ButtonDown : EXxxInputKind::ButtonUp;
      input.button = type == wxEVT_RIGHT_DOWN || type == wxEVT_RIGHT_UP     ? XXX_INPUT_RIGHT
                     : type == wxEVT_MIDDLE_DOWN || type == wxEVT_MIDDLE_UP ? XXX_INPUT_MIDDLE
                                                                            : XXX_INPUT_LEFT;
      // (The keys come to the canvas from now on.)
      if (down && m_Kind == EXxxWxControlKind::GlCanvas && !m_pWidget->HasFocus()) m_pWidget->SetFocus();
    }
    XxxDeliverInput(input);
  }

  void TellEditSelection() {
    if (m_hRecord == nullptr || !IsWindow(m_hRecord)) return;
    long from = 0;
    long to = 0;
    static_cast<wxTextCtrl*>(m_pWidget)->GetSelection(&from, &to);
    const std::string record = wxcontrols::EditText(m_hRecord);
    const long start = wxcontrols::RecordOffset(record, from);
    const long end = wxcontrols::RecordOffset(record, to);
    DWORD shownFrom = 0;
    DWORD shownTo = 0;
    SendMessageA(m_hRecord, EM_GETSEL, reinterpret_cast<WPARAM>(&shownFrom), reinterpret_cast<LPARAM>(&shownTo));
    if (static_cast<long>(shownFrom) != start || static_cast<long>(shownTo) != end) {
      SendMessageA(m_hRecord, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
    }
  }

  // Keys the widget leaves to GTK: a combo's and a list's own (GTK shows
  // their rows); for the others the records take every key.
  bool GtkOwnsKey(int code) const {
    if (m_Kind != EXxxWxControlKind::ComboBox && m_Kind != EXxxWxControlKind::OwnerDrawnComboBox &&
        m_Kind != EXxxWxControlKind::ListBox) {
      return false;
    }
    return code != WXK_TAB && code != WXK_RETURN && code != WXK_NUMPAD_ENTER && code != WXK_ESCAPE;
  }

  void OnKey(wxKeyEvent& event) {
    if (GtkOwnsKey(event.GetKeyCode())) {
      event.Skip();
      return;
    }
    const SXxxWxKey key = XxxWxKeyOf(event.GetKeyCode(), event.GetRawKeyCode());
    const bool down = event.GetEventType() == wxEVT_KEY_DOWN;
    if (key.vk != 0) {
      SXxxInput input;
      input.kind = down ? EXxxInputKind::KeyDown : EXxxInputKind::KeyUp;
      input.key = key.vk;
      input.scan = key.scan;
      XxxDeliverInput(input);
    }
    if (!down) return;
    const bool control = event.RawControlDown();
    const bool alt = event.AltDown();
    if (control && !alt) {
      // (Eaten here, so the control character is typed here.)
      const unsigned char character = XxxWxControlCharacter(event.GetKeyCode());
      if (character != 0) {
        const char text[2] = {static_cast<char>(character), '\0'};
        SXxxInput input;
        input.kind = EXxxInputKind::Text;
        input.text = text;
        input.modifiers = XXX_INPUT_CONTROL;
        XxxDeliverInput(input);
      }
      return;
    }
    // A key that types a character goes on to the toolkit, which makes
    // the character (eaten in OnChar); the others stop here (the records'
    // own key messages type Backspace, Tab, Enter and Escape).
    // (Space too for an edit; a button's Space is the records' alone, GTK
    // would press it besides.)
    const wxChar typed = event.GetUnicodeKey();
    const wxChar lowest = m_Kind == EXxxWxControlKind::Edit ? 0x20 : 0x21;
    if (typed != WXK_NONE && typed >= lowest && typed != 0x7F) event.Skip();
  }

  void OnChar(wxKeyEvent& event) {
    if (GtkOwnsKey(event.GetKeyCode())) {
      event.Skip();
      return;
    }
    const bool control = event.RawControlDown();
    const bool alt = event.AltDown();
    if (control && !alt) return;
    const std::string text = XxxWxTypedText(static_cast<unsigned>(event.GetUnicodeKey()));
    if (text.empty()) return;
    SXxxInput input;
    input.kind = EXxxInputKind::Text;
    input.text = text.c_str();
    input.modifiers = (control ? XXX_INPUT_CONTROL : 0) | (alt ? XXX_INPUT_ALT : 0);
    XxxDeliverInput(input);
  }

  void OnFocus(wxFocusEvent& event) {
    event.Skip();
    if (m_bGuard) return;
    if (::GetFocus() != m_hRecord && IsWindowEnabled(m_hRecord)) ::SetFocus(m_hRecord);
  }

  void OnComboChosen(wxCommandEvent&) {
    if (m_bGuard) return;
    const int chosen = dynamic_cast<wxItemContainer*>(m_pWidget)->GetSelection();
    const int current = static_cast<int>(SendMessageA(m_hRecord, CB_GETCURSEL, 0, 0));
    if (chosen == current) return;
    SendMessageA(m_hRecord, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    XxxNotifyParent(m_hRecord, CBN_SELCHANGE);
  }

  HWND m_hTop;
  HWND m_hRecord;
  EXxxWxControlKind m_Kind;
  wxWindow* m_pWidget = nullptr;
  bool m_bGuard = false;
  bool m_bCompact = false;  // the widget has the class that lets it be below GTK's minimum
  std::vector<std::string> m_Items;  // a list's or combo's item texts as shown (Windows-1252)
  bool m_bItemsUnread = true;
  bool m_bItemsToCheck = false;
  bool m_bChanged = false;
};

CXxxRecordControls::CXxxRecordControls(wxWindow* surface, HWND top) : m_pSurface(surface), m_hTop(top) {}

CXxxRecordControls::~CXxxRecordControls() { Clear(); }

void CXxxRecordControls::Clear() {
  for (auto& [record, control] : m_Controls) delete control;
  m_Controls.clear();
}

namespace {
namespace wxcontrols {
BOOL MakeEach(HWND child, LPARAM self) {
  reinterpret_cast<CXxxRecordControls*>(self)->Follow(child, EXxxRecordChange::Created);
  return TRUE;
}
}  // namespace wxcontrols
}  // namespace

void CXxxRecordControls::MakeAll() { EnumChildWindows(m_hTop, wxcontrols::MakeEach, reinterpret_cast<LPARAM>(this)); }

void CXxxRecordControls::Make(HWND child) {
  if (m_Controls.count(child) != 0) return;
  const EXxxWxControlKind kind = XxxWxControlKindOf(child);
  if (kind == EXxxWxControlKind::None) return;
  m_Controls[child] = new CXxxNativeControl(m_pSurface, m_hTop, child, kind);
}

void CXxxRecordControls::Drop(HWND child) {
  auto found = m_Controls.find(child);
  if (found == m_Controls.end()) return;
  delete found->second;
  m_Controls.erase(found);
}

void CXxxRecordControls::Follow(HWND child, EXxxRecordChange change) {
  switch (change) {
    case EXxxRecordChange::Created: Make(child); return;
    case EXxxRecordChange::Destroyed: Drop(child); return;
    case EXxxRecordChange::Moved:
    case EXxxRecordChange::Shown:
      // (A container moves or hides its children with it.)
      PlaceAll();
      break;
    case EXxxRecordChange::Style: {
      // A button turned into a check box, say: made again.
      auto found = m_Controls.find(child);
      const EXxxWxControlKind kind = XxxWxControlKindOf(child);
      if (found == m_Controls.end() ? kind != EXxxWxControlKind::None : found->second->Kind() != kind) {
        Drop(child);
        Make(child);
        return;
      }
      break;
    }
    default: break;
  }
  auto found = m_Controls.find(child);
  if (found == m_Controls.end()) return;
  if (change == EXxxRecordChange::Focus) {
    if (::GetFocus() == child) found->second->TakeFocus();
    return;
  }
  if (change == EXxxRecordChange::Text || change == EXxxRecordChange::ControlState) {
    // (A page filled with many changes shows them at the pump's next look,
    // all at once.)
    found->second->MarkChanged();
    return;
  }
  if (change == EXxxRecordChange::Enabled || change == EXxxRecordChange::Style) found->second->Follow();
}

void CXxxRecordControls::Refresh() {
  for (auto& [record, control] : m_Controls) control->Refresh();
}

void CXxxRecordControls::PlaceAll() {
  for (auto at = m_Controls.begin(); at != m_Controls.end();) {
    // (A record gone without a word of its own, with its container: its
    // widget goes.)
    if (!IsWindow(at->first)) {
      delete at->second;
      at = m_Controls.erase(at);
      continue;
    }
    at->second->Place();
    ++at;
  }
}

void CXxxRecordControls::WipeUnder(wxImage* picture) const {
  if (picture == nullptr || !picture->IsOk()) return;
  std::vector<std::pair<HWND, wxRect>> wiped;
  const wxImage painted = picture->Copy();
  for (const auto& [record, control] : m_Controls) {
    wxWindow* widget = control->Widget();
    if (!control->DrawnOnParent() || !widget->IsShown()) continue;
    const wxRect rect = widget->GetRect().Intersect(wxRect(0, 0, picture->GetWidth(), picture->GetHeight()));
    if (rect.IsEmpty()) continue;
    // (The record's own background there: its corner.)
    const unsigned char red = picture->GetRed(rect.x, rect.y);
    const unsigned char green = picture->GetGreen(rect.x, rect.y);
    const unsigned char blue = picture->GetBlue(rect.x, rect.y);
    picture->SetRGB(rect, red, green, blue);
    wiped.emplace_back(record, rect);
  }
  if (wiped.empty()) return;
  // A window the records draw themselves that stands over such a widget
  // (a record-drawn button inside a group box) shows as it was drawn: the
  // innermost ones, within their parents.
  std::vector<std::pair<HWND, wxRect>> pending;
  const wxRect all(0, 0, picture->GetWidth(), picture->GetHeight());
  for (HWND child : XxxChildWindows(m_hTop)) pending.emplace_back(child, all);
  while (!pending.empty()) {
    const auto [window, within] = pending.back();
    pending.pop_back();
    RECT place{};
    if (!IsWindowVisible(window) || m_Controls.count(window) != 0 || !GetWindowRect(window, &place)) continue;
    POINT corner{place.left, place.top};
    ScreenToClient(m_hTop, &corner);
    const wxRect rect =
        wxRect(corner.x, corner.y, place.right - place.left, place.bottom - place.top).Intersect(within);
    if (rect.IsEmpty()) continue;
    bool inner = true;
    for (HWND child : XxxChildWindows(window)) {
      if (!IsWindowVisible(child)) continue;
      inner = false;
      pending.emplace_back(child, rect);
    }
    if (!inner) continue;
    for (const auto& [record, under] : wiped) {
      // (A window that holds the whole widget, or that the records draw
      // below it, such as a group box or a sibling lower in the Z order, is
      // what the widget stands on: its place stays wiped.)
      if (rect.Contains(under) || XxxWxDrawnBelow(window, record)) continue;
      const wxRect shown = rect.Intersect(under);
      if (shown.IsEmpty()) continue;
      for (int y = shown.y; y <= shown.GetBottom(); ++y)
        for (int x = shown.x; x <= shown.GetRight(); ++x)
          picture->SetRGB(x, y, painted.GetRed(x, y), painted.GetGreen(x, y), painted.GetBlue(x, y));
    }
  }
}

wxWindow* CXxxRecordControls::WidgetOf(HWND child) {
  auto found = m_Controls.find(child);
  if (found == m_Controls.end()) return nullptr;
  found->second->Refresh();
  return found->second->Widget();
}
