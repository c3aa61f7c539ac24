// A top-level record's menu bar shown as the frame's wxMenuBar. The record's
// menus stay the model: the bar is made from them, made again when their
// items change in kind or number, and brought up to date (texts, enabled
// and checked states) on every other change. Opening a menu sends the
// record WM_INITMENU (once a menu session) and WM_INITMENUPOPUP first, so
// that it sets the items' states before they are shown; choosing an item
// that the record has enabled posts its WM_COMMAND. Texts after a tab show
// the shortcut but install no accelerator: the keys stay the program's.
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
  };
  struct SPopup {
    HMENU menu = nullptr;
    int position = 0;  // in the menu above it
  };

  std::string Shape();
  void Build();
  wxMenu* BuildPopup(HMENU menu);
  void UpdateStates();
  void StopAccelerators();
  void OnOpen(wxMenuEvent& event);
  void OnClose(wxMenuEvent& event);
  void OnChoose(wxCommandEvent& event);

  wxFrame* m_pFrame;
  HWND m_hRecord;
  HMENU m_hBar = nullptr;
  std::string m_Shape;
  std::vector<SItem> m_Items;
  std::map<wxMenu*, SPopup> m_Popups;
  std::set<UINT> m_Checkable;  // the commands shown as check items
  int m_nOpen = 0;
  bool m_bRebuild = false;  // changed in kind while open: made again at the close
  bool m_bUpdating = false;
};
