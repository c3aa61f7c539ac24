#include "platform/wx/WxMenus.h"

#include <dlfcn.h>
#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>

#include <cstdint>
#include <iterator>
#include <set>
#include <string>

#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Windows.h"

namespace {
namespace wxmenus {

// The wx ids of the items: past wx's own (whose stock ids GTK dresses with
// icons and labels of its own).
constexpr int kFirstItemId = wxID_HIGHEST + 1000;

struct SRecordItem {
  UINT type = 0;
  UINT state = 0;
  UINT id = 0;
  HMENU sub = nullptr;
  std::string text;  // Windows-1252
};

SRecordItem ReadItem(HMENU menu, int position) {
  char text[512] = "";
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
  info.dwTypeData = text;
  info.cch = sizeof text;
  SRecordItem item;
  if (!GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info)) return item;
  item.type = info.fType;
  item.state = info.fState;
  item.id = info.wID;
  item.sub = info.hSubMenu;
  // (An owner-drawn item keeps its text too: the label and the shortcut.)
  if ((info.fType & (MFT_SEPARATOR | MFT_BITMAP)) == 0) item.text = text;
  return item;
}

// GTK has no owner-drawn items: an owner-drawn item is a native item whose
// picture is what the record's window draws for it (WM_MEASUREITEM, then
// WM_DRAWITEM, ODT_MENU) into a square of the item's height: the image or
// swatch at the item's left, in the item's checked and grayed state. No
// picture when the window measures nothing.
wxBitmap OwnerDrawnPicture(HWND record, HMENU menu, int position) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID | MIIM_DATA | MIIM_STATE;
  if (record == nullptr || !GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info)) return wxBitmap();
  MEASUREITEMSTRUCT measure{ODT_MENU, 0, info.wID, 0, 0, info.dwItemData};
  SendMessageA(record, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
  const int side = static_cast<int>(measure.itemHeight);
  if (side <= 0 || side > 64) return wxBitmap();
  HDC memory = CreateCompatibleDC(nullptr);
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof header.bmiHeader;
  header.bmiHeader.biWidth = side;
  header.bmiHeader.biHeight = -side;  // rows from the top
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP picture = CreateDIBSection(memory, &header, 0, &bits, nullptr, 0);
  if (memory == nullptr || picture == nullptr || bits == nullptr) {
    if (picture != nullptr) DeleteObject(picture);
    if (memory != nullptr) DeleteDC(memory);
    return wxBitmap();
  }
  HGDIOBJ before = SelectObject(memory, picture);
  UINT state = 0;
  if ((info.fState & MFS_CHECKED) != 0) state |= ODS_CHECKED;
  if ((info.fState & (MF_GRAYED | MF_DISABLED)) != 0) state |= ODS_GRAYED;
  DRAWITEMSTRUCT drawing{ODT_MENU,       0,      info.wID,
                         ODA_DRAWENTIRE, state,  reinterpret_cast<HWND>(menu),
                         memory,         RECT{0, 0, side, side}, info.dwItemData};
  SendMessageA(record, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&drawing));
  wxImage image(side, side, false);
  const auto* pixel = static_cast<const unsigned char*>(bits);  // blue, green, red, unused
  unsigned char* rgb = image.GetData();
  for (int i = 0; i < side * side; ++i, pixel += 4) {
    *rgb++ = pixel[2];
    *rgb++ = pixel[1];
    *rgb++ = pixel[0];
  }
  SelectObject(memory, before);
  DeleteObject(picture);
  DeleteDC(memory);
  return wxBitmap(image);
}

// (An item once checked stays a check item: it is not made again each
// time it is ticked or cleared.)
bool Checkable(const SRecordItem& item, std::set<UINT>* checkable) {
  if ((item.state & MFS_CHECKED) != 0 || (item.type & MFT_RADIOCHECK) != 0) checkable->insert(item.id);
  return checkable->count(item.id) != 0;
}

bool Enabled(const SRecordItem& item) { return (item.state & (MF_GRAYED | MF_DISABLED)) == 0; }

wxString Label(const std::string& text) {
  // (An empty label would make GTK take the item for a stock one.)
  const std::string utf8 = XxxWindows1252ToUtf8(text.c_str());
  return utf8.empty() ? wxString(" ") : wxString::FromUTF8(utf8);
}

void AppendShape(HMENU menu, int depth, std::set<UINT>* checkable, std::string* shape) {
  const int count = GetMenuItemCount(menu);
  shape->append("(");
  for (int i = 0; i < count && depth < 8; ++i) {
    const SRecordItem item = ReadItem(menu, i);
    if ((item.type & MFT_SEPARATOR) != 0) {
      shape->append("-");
    } else if ((item.type & MFT_OWNERDRAW) != 0) {
      // (Its picture shows its checked and grayed state: a change of them
      // fills the pop-up again.)
      shape->append("o" + std::to_string(item.state & (MFS_CHECKED | MF_GRAYED | MF_DISABLED)));
      if (item.sub != nullptr) AppendShape(item.sub, depth + 1, checkable, shape);
    } else if (item.sub != nullptr) {
      AppendShape(item.sub, depth + 1, checkable, shape);
    } else {
      shape->append(Checkable(item, checkable) ? "c" : "i");
    }
  }
  shape->append(")");
}

// GTK's accelerator groups of a window are what makes a key choose a menu
// item; the menus' groups are taken off the frame's window so that the
// shortcut texts stay texts (looked up at run time: the presenter builds
// with wx's headers only).
using PFNGROUPSOF = void* (*)(void* object);
using PFNREMOVEGROUP = void (*)(void* window, void* group);
struct SGList {
  void* data;
  SGList* next;
};

void TakeGroupsOff(wxFrame* frame, wxMenu* menu) {
  static auto groupsOf = reinterpret_cast<PFNGROUPSOF>(dlsym(RTLD_DEFAULT, "gtk_accel_groups_from_object"));
  static auto removeGroup = reinterpret_cast<PFNREMOVEGROUP>(dlsym(RTLD_DEFAULT, "gtk_window_remove_accel_group"));
  if (groupsOf == nullptr || removeGroup == nullptr || frame->m_widget == nullptr || menu == nullptr) return;
  bool attached = false;
  for (auto* at = static_cast<SGList*>(groupsOf(frame->m_widget)); at != nullptr; at = at->next) {
    if (at->data == menu->m_accel) attached = true;
  }
  if (attached) removeGroup(frame->m_widget, menu->m_accel);
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSubMenu()) TakeGroupsOff(frame, item->GetSubMenu());
  }
}

}  // namespace wxmenus
}  // namespace

CXxxRecordMenus::CXxxRecordMenus(wxFrame* frame, HWND record) : m_pFrame(frame), m_hRecord(record) {
  m_pFrame->Bind(wxEVT_MENU_OPEN, &CXxxRecordMenus::OnOpen, this);
  m_pFrame->Bind(wxEVT_MENU_CLOSE, &CXxxRecordMenus::OnClose, this);
  m_pFrame->Bind(wxEVT_MENU, &CXxxRecordMenus::OnChoose, this);
  Follow();
}

CXxxRecordMenus::~CXxxRecordMenus() {
  m_pFrame->Unbind(wxEVT_MENU_OPEN, &CXxxRecordMenus::OnOpen, this);
  m_pFrame->Unbind(wxEVT_MENU_CLOSE, &CXxxRecordMenus::OnClose, this);
  m_pFrame->Unbind(wxEVT_MENU, &CXxxRecordMenus::OnChoose, this);
}

std::string CXxxRecordMenus::Shape() {
  std::string shape;
  if (m_hBar != nullptr) wxmenus::AppendShape(m_hBar, 0, &m_Checkable, &shape);
  return shape;
}

std::string CXxxRecordMenus::BarShape() {
  std::string shape;
  const int count = m_hBar != nullptr ? GetMenuItemCount(m_hBar) : 0;
  for (int i = 0; i < count; ++i) {
    const wxmenus::SRecordItem item = wxmenus::ReadItem(m_hBar, i);
    shape += std::to_string(reinterpret_cast<uintptr_t>(item.sub)) + ";";
  }
  return shape;
}

void CXxxRecordMenus::Follow() {
  if (m_bUpdating) return;
  HMENU bar = ::GetMenu(m_hRecord);
  const bool sameBar = bar == m_hBar;
  m_hBar = bar;
  const std::string shape = Shape();
  const bool shown = m_pFrame->GetMenuBar() != nullptr;
  if (sameBar && shape == m_Shape && (bar == nullptr) == !shown) {
    UpdateStates();
    return;
  }
  if (sameBar && bar != nullptr && shown && BarShape() == m_BarShape) {
    // The same pop-ups on the bar: those whose items changed are filled
    // again in place, also while one is open (GTK shows the new items at
    // once).
    m_Shape = shape;
    RefillChanged();
    UpdateStates();
    return;
  }
  if (IsOpen()) {
    // (GTK's open bar is not taken from under the user.)
    m_bRebuild = true;
    UpdateStates();
    return;
  }
  m_Shape = shape;
  Build();
}

void CXxxRecordMenus::Build() {
  m_Items.clear();
  m_Popups.clear();
  m_nNextId = 0;
  m_BarShape = BarShape();
  if (m_hBar == nullptr) {
    wxMenuBar* old = m_pFrame->GetMenuBar();
    m_pFrame->SetMenuBar(nullptr);
    delete old;
    return;
  }
  auto* bar = new wxMenuBar;
  const int count = GetMenuItemCount(m_hBar);
  for (int i = 0; i < count; ++i) {
    const wxmenus::SRecordItem item = wxmenus::ReadItem(m_hBar, i);
    if (item.sub == nullptr) continue;  // (a command on the bar itself has no place in a wx bar)
    wxMenu* popup = BuildPopup(item.sub);
    m_Popups[popup].position = i;
    bar->Append(popup, wxmenus::Label(item.text));
  }
  wxMenuBar* old = m_pFrame->GetMenuBar();
  m_pFrame->SetMenuBar(bar);
  delete old;
  StopAccelerators();
  UpdateStates();
}

wxMenu* CXxxRecordMenus::BuildPopup(HMENU menu) {
  auto* popup = new wxMenu;
  Fill(popup, menu);
  return popup;
}

void CXxxRecordMenus::Fill(wxMenu* popup, HMENU menu) {
  SPopup& entry = m_Popups[popup];
  entry.menu = menu;
  entry.shape.clear();
  wxmenus::AppendShape(menu, 0, &m_Checkable, &entry.shape);
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    const wxmenus::SRecordItem item = wxmenus::ReadItem(menu, i);
    if ((item.type & MFT_SEPARATOR) != 0) {
      popup->AppendSeparator();
      continue;
    }
    const int id = wxmenus::kFirstItemId + m_nNextId++;
    if ((item.type & MFT_OWNERDRAW) != 0) {
      // (The picture shows the checked state; GTK sets pictures before the
      // item is added.)
      wxMenu* sub = item.sub != nullptr ? BuildPopup(item.sub) : nullptr;
      if (sub != nullptr) m_Popups[sub].position = i;
      auto* shown = new wxMenuItem(popup, id, wxmenus::Label(item.text), wxString(), wxITEM_NORMAL, sub);
      const wxBitmap picture = wxmenus::OwnerDrawnPicture(m_hRecord, menu, i);
      if (picture.IsOk()) shown->SetBitmap(picture);
      m_Items[id] = SItem{menu, i, sub != nullptr ? 0u : item.id, popup->Append(shown), popup};
      continue;
    }
    if (item.sub != nullptr) {
      wxMenu* sub = BuildPopup(item.sub);
      m_Popups[sub].position = i;
      m_Items[id] = SItem{menu, i, 0, popup->AppendSubMenu(sub, wxmenus::Label(item.text)), popup};
      continue;
    }
    const wxItemKind kind = wxmenus::Checkable(item, &m_Checkable) ? wxITEM_CHECK : wxITEM_NORMAL;
    m_Items[id] = SItem{menu, i, item.id, popup->Append(id, wxmenus::Label(item.text), wxString(), kind), popup};
  }
}

void CXxxRecordMenus::Forget(wxMenu* popup) {
  for (wxMenuItem* item : popup->GetMenuItems()) {
    if (!item->IsSubMenu()) continue;
    Forget(item->GetSubMenu());
    m_Popups.erase(item->GetSubMenu());
  }
  for (auto at = m_Items.begin(); at != m_Items.end();) {
    at = at->second.holder == popup ? m_Items.erase(at) : std::next(at);
  }
}

bool CXxxRecordMenus::RefillChanged() {
  wxMenuBar* bar = m_pFrame->GetMenuBar();
  bool refilled = false;
  for (size_t i = 0; bar != nullptr && i < bar->GetMenuCount(); ++i) {
    wxMenu* popup = bar->GetMenu(i);
    auto found = m_Popups.find(popup);
    if (found == m_Popups.end()) continue;
    std::string shape;
    wxmenus::AppendShape(found->second.menu, 0, &m_Checkable, &shape);
    if (shape == found->second.shape) continue;
    const HMENU menu = found->second.menu;
    Forget(popup);
    while (popup->GetMenuItemCount() > 0) popup->Destroy(popup->FindItemByPosition(0));
    Fill(popup, menu);
    refilled = true;
  }
  // (New labels would install their accelerators.)
  if (refilled) StopAccelerators();
  return refilled;
}

void CXxxRecordMenus::UpdateStates() {
  m_bUpdating = true;
  for (const auto& [id, entry] : m_Items) {
    const wxmenus::SRecordItem item = wxmenus::ReadItem(entry.menu, entry.position);
    const wxString label = wxmenus::Label(item.text);
    if (entry.item->GetItemLabel() != label) entry.item->SetItemLabel(label);
    if (entry.item->IsEnabled() != wxmenus::Enabled(item)) entry.item->Enable(wxmenus::Enabled(item));
    if (entry.item->IsCheckable() && entry.item->IsChecked() != ((item.state & MFS_CHECKED) != 0)) {
      entry.item->Check((item.state & MFS_CHECKED) != 0);
    }
  }
  // A changed label installs its accelerator again.
  StopAccelerators();
  m_bUpdating = false;
}

void CXxxRecordMenus::StopAccelerators() {
  wxMenuBar* bar = m_pFrame->GetMenuBar();
  if (bar == nullptr) return;
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) wxmenus::TakeGroupsOff(m_pFrame, bar->GetMenu(i));
}

wxMenuItem* CXxxRecordMenus::ItemOf(UINT command) const {
  for (const auto& [id, entry] : m_Items) {
    if (entry.command == command && entry.item != nullptr && !entry.item->IsSubMenu()) return entry.item;
  }
  return nullptr;
}

void CXxxRecordMenus::OnOpen(wxMenuEvent& event) {
  event.Skip();
  auto found = m_Popups.find(event.GetMenu());
  if (found == m_Popups.end() || m_hBar == nullptr) return;
  if (m_nOpen++ == 0) SendMessageA(m_hRecord, WM_INITMENU, reinterpret_cast<WPARAM>(m_hBar), 0);
  SendMessageA(m_hRecord, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(found->second.menu),
               MAKELPARAM(static_cast<WORD>(found->second.position), FALSE));
  UpdateStates();
}

void CXxxRecordMenus::OnClose(wxMenuEvent& event) {
  event.Skip();
  if (m_Popups.count(event.GetMenu()) == 0 || m_nOpen == 0) return;
  if (--m_nOpen == 0 && m_bRebuild) {
    m_bRebuild = false;
    // (After GTK has let go of the menu.)
    m_pFrame->CallAfter([this] { Follow(); });
  }
}

void CXxxRecordMenus::OnChoose(wxCommandEvent& event) {
  auto found = m_Items.find(event.GetId());
  if (found == m_Items.end()) {
    event.Skip();
    return;
  }
  const SItem entry = found->second;
  const wxmenus::SRecordItem item = wxmenus::ReadItem(entry.menu, entry.position);
  // (GTK ticked a check item on its own: the record's state shows again.)
  UpdateStates();
  if (item.sub != nullptr || !wxmenus::Enabled(item)) return;
  PostMessageA(m_hRecord, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(item.id), 0), 0);
}
