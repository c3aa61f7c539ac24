// A top-level record's menu bar shown as the frame's wxMenuBar. The record's
// menus stay the model: the bar is made from them, made again when its
// pop-ups change in number, a pop-up whose items change in kind or number
// is filled again in place (also while it is open, so that items a record
// adds or removes as the menu opens show at once), and the items are
// brought up to date (texts, enabled and checked states) on every other
// change. Opening a menu sends the
// record WM_INITMENU (once a menu session) and WM_INITMENUPOPUP first, so
// that it sets the items' states before they are shown; choosing an item
// that the record has enabled posts its WM_COMMAND. Texts after a tab show
// the shortcut but install no accelerator: the keys stay the program's.
// GTK has no owner-drawn items: an owner-drawn item shows its text as the
// label and, as its picture, what the record draws for it (WM_MEASUREITEM,
// WM_DRAWITEM) in a square of the item's height; a change of its checked or
// grayed state draws it again.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Types.h"

class wxFrame;
class wxMenu;
class wxMenuBar;
class wxMenuEvent;
class wxCommandEvent;
class wxMenuItem;

class CXxxRecordMenus {
 public:
  CXxxRecordMenus(wxFrame* frame, HWND record);
  ~CXxxRecordMenus();
  CXxxRecordMenus(const CXxxRecordMenus&) = delete;
  CXxxRecordMenus& operator=(const CXxxRecordMenus&) = delete;

  // The record's menu changed.
  void Follow();
  // Whether a menu of the bar is open now.
  bool IsOpen() const { return m_nOpen > 0; }
  // The wx item of the record's command (tests); null for none.
  wxMenuItem* ItemOf(UINT command) const;

 private:
  struct SItem {
    HMENU menu = nullptr;  // the record's pop-up that holds the item
    int position = 0;
    UINT command = 0;
    wxMenuItem* item = nullptr;
    wxMenu* holder = nullptr;  // the wx menu that holds the item
  };
  struct SPopup {
    HMENU menu = nullptr;
    int position = 0;  // in the menu above it
    std::string shape;  // its items' kinds when it was filled
  };

  std::string Shape();
  // The bar's pop-ups, in order: what decides whether the bar is made again.
  std::string BarShape();
  void Build();
  wxMenu* BuildPopup(HMENU menu);
  void Fill(wxMenu* popup, HMENU menu);
  void Forget(wxMenu* popup);
  bool RefillChanged();
  void UpdateStates();
  void StopAccelerators();
  void OnOpen(wxMenuEvent& event);
  void OnClose(wxMenuEvent& event);
  void OnChoose(wxCommandEvent& event);

  wxFrame* m_pFrame;
  HWND m_hRecord;
  HMENU m_hBar = nullptr;
  std::string m_Shape;
  std::string m_BarShape;
  std::map<int, SItem> m_Items;  // by the wx id
  int m_nNextId = 0;
  std::map<wxMenu*, SPopup> m_Popups;
  std::set<UINT> m_Checkable;  // the commands shown as check items
  int m_nOpen = 0;
  bool m_bRebuild = false;  // changed in kind while open: made again at the close
  bool m_bUpdating = false;
};
