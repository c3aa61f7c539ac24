// Wrappers of the standard controls and of menus: each member sends the
// record layer's message and answers what the control answers; the state
// lives in the control's record, never in the wrapper. Create makes the
// control as a child (WS_CHILD added) and binds the wrapper to it.
#pragma once

#include <memory>

#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32TabControl.h"

// The controls' window classes.
inline constexpr const char* XXX_WC_BUTTON = "Button";
inline constexpr const char* XXX_WC_STATIC = "Static";
inline constexpr const char* XXX_WC_EDIT = "Edit";
inline constexpr const char* XXX_WC_COMBOBOX = "ComboBox";
inline constexpr const char* XXX_WC_LISTBOX = "ListBox";
inline constexpr const char* XXX_WC_UPDOWN = "msctls_updown32";
inline constexpr const char* XXX_WC_TRACKBAR = "msctls_trackbar32";
inline constexpr const char* XXX_WC_TABCONTROL = "SysTabControl32";

class CEdit : public CWnd {
  XXX_DECLARE_RUNTIME_CLASS(CEdit)

 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  // The selection: start in the low word, end in the high word.
  DWORD GetSel() const;
  void GetSel(int& start, int& end) const;
  void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE);
  void LimitText(int maxChars = 0);
  UINT GetLimitText() const;
  BOOL SetReadOnly(BOOL readOnly = TRUE);
  BOOL GetModify() const;
  void SetModify(BOOL modified = TRUE);
  int GetLineCount() const;
};

class CButton : public CWnd {
  XXX_DECLARE_RUNTIME_CLASS(CButton)

 public:
  using CWnd::Create;
  BOOL Create(LPCSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetCheck() const;
  void SetCheck(int check);
  UINT GetState() const;
  void SetState(BOOL highlight);
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT style, BOOL redraw = TRUE);
  // An owner-drawn button draws itself here (reflected WM_DRAWITEM).
  virtual void DrawItem(DRAWITEMSTRUCT* item);

 protected:
  XXX_DECLARE_MESSAGE_TABLE()
};

class CStatic : public CWnd {
  XXX_DECLARE_RUNTIME_CLASS(CStatic)

 public:
  using CWnd::Create;
  BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
};

class CComboBox : public CWnd {
  XXX_DECLARE_RUNTIME_CLASS(CComboBox)

 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int AddString(LPCSTR text);
  int InsertString(int index, LPCSTR text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  int FindString(int startAfter, LPCSTR text) const;
  int FindStringExact(int startAfter, LPCSTR text) const;
  // Selects the first item from startAfter + 1 that begins with text.
  int SelectString(int startAfter, LPCSTR text);
  void ShowDropDown(BOOL show = TRUE);
  BOOL GetDroppedState() const;
  DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);
  int GetLBText(int index, LPSTR buffer) const;
  void GetLBText(int index, CString& text) const;
  int GetLBTextLen(int index) const;
  int SetExtendedUI(BOOL extended = TRUE);
  void LimitText(int maxChars);
  int SetItemHeight(int index, UINT height);
};

class CListBox : public CWnd {
  XXX_DECLARE_RUNTIME_CLASS(CListBox)

 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int AddString(LPCSTR text);
  int InsertString(int index, LPCSTR text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  int GetSel(int index) const;
  int SetSel(int index, BOOL select = TRUE);
  int GetSelCount() const;
  int GetSelItems(int maxItems, int* items) const;
  int GetText(int index, LPSTR buffer) const;
  void GetText(int index, CString& text) const;
  int GetTextLen(int index) const;
  int FindString(int startAfter, LPCSTR text) const;
  int FindStringExact(int startAfter, LPCSTR text) const;
  int SelectString(int startAfter, LPCSTR text);
  DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);
  int GetTopIndex() const;
  int SetTopIndex(int index);
  int GetItemRect(int index, RECT* rect) const;
  int SetItemHeight(int index, UINT height);
  int GetItemHeight(int index) const;
  // The item nearest the point (client coordinates); *outside TRUE when the
  // point lies outside every item.
  UINT ItemFromPoint(POINT point, BOOL& outside) const;
};

// An up-down control: its position moves within its range one step a click;
// the parent (or, reflected, the control's own object) may refuse a step
// by answering UDN_DELTAPOS non-zero.
class CSpinButtonCtrl : public CWnd {
  XXX_DECLARE_RUNTIME_CLASS(CSpinButtonCtrl)

 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetRange32(int lower, int upper);
  void GetRange32(int& lower, int& upper) const;
  void SetRange(short lower, short upper) { SetRange32(lower, upper); }
  int SetPos32(int position);
  int GetPos32(BOOL* error = nullptr) const;
  int SetPos(int position) { return SetPos32(position); }
  int GetPos() const { return GetPos32(); }
  CWnd* SetBuddy(CWnd* buddy);
  CWnd* GetBuddy() const;
};

// A track bar ("slider"): a position within a range; a drag or a key sends
// the parent WM_HSCROLL (vertical: WM_VSCROLL) with the track bar.
class CSliderCtrl : public CWnd {
  XXX_DECLARE_RUNTIME_CLASS(CSliderCtrl)

 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
  void SetRangeMin(int minimum, BOOL redraw = FALSE);
  void SetRangeMax(int maximum, BOOL redraw = FALSE);
  int GetRangeMin() const;
  int GetRangeMax() const;
  void GetRange(int& minimum, int& maximum) const;
  void SetPos(int position);
  int GetPos() const;
  void SetTicFreq(int frequency);
};

// The object of a control's child edit (a label edit): the permanent object
// bound to it when there is one, else the stand-in (made on first use,
// never in the handle map; its owner clears its handle before it goes).
CEdit* XxxMfcEditObject(HWND edit, std::unique_ptr<CEdit>* standIn);

// A tab control: a row of tabs and the display area below them.
class CTabCtrl : public CWnd {
  XXX_DECLARE_RUNTIME_CLASS(CTabCtrl)

 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  LONG InsertItem(int index, TCITEMA* item);
  LONG InsertItem(int index, LPCSTR text);
  LONG InsertItem(int index, LPCSTR text, int image);
  LONG InsertItem(UINT mask, int index, LPCSTR text, int image, LPARAM data);
  BOOL DeleteItem(int index);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  BOOL GetItem(int index, TCITEMA* item) const;
  BOOL SetItem(int index, TCITEMA* item);
  int GetCurSel() const;
  int SetCurSel(int index);
  int GetCurFocus() const;
  void SetCurFocus(int index);
  BOOL GetItemRect(int index, RECT* rect) const;
  int HitTest(TCHITTESTINFO* hit) const;
  // larger TRUE: from the display area to the window rectangle.
  void AdjustRect(BOOL larger, RECT* rect);
  // Answers the previous size (width, height).
  SIZE SetItemSize(SIZE size);
  void SetPadding(SIZE size);
  int GetRowCount() const;
  HIMAGELIST SetImageList(HIMAGELIST list);
  HIMAGELIST GetImageList() const;
  // An owner-drawn tab (TCS_OWNERDRAWFIXED) draws itself here (reflected
  // WM_DRAWITEM).
  virtual void DrawItem(DRAWITEMSTRUCT* item);

 protected:
  XXX_DECLARE_MESSAGE_TABLE()
};

// A menu handle's wrapper; the menu is destroyed with the wrapper unless
// detached.
class CMenu {
 public:
  CMenu() = default;
  ~CMenu() { DestroyMenu(); }
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;
  BOOL CreateMenu() { return Attach(::CreateMenu()); }
  BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
  BOOL LoadMenu(UINT id);
  BOOL Attach(HMENU menu);
  HMENU Detach();
  BOOL DestroyMenu();
  HMENU GetSafeHmenu() const { return m_hMenu; }
  operator HMENU() const { return m_hMenu; }  // NOLINT(google-explicit-constructor)
  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr) {
    return ::AppendMenuA(m_hMenu, flags, id, text);
  }
  UINT EnableMenuItem(UINT item, UINT enable) { return ::EnableMenuItem(m_hMenu, item, enable); }
  DWORD CheckMenuItem(UINT item, UINT check) { return ::CheckMenuItem(m_hMenu, item, check); }
  int GetMenuItemCount() const;
  UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
  // The sub-menu's handle (kept by its parent menu, not by the answer).
  HMENU GetSubMenuHandle(int position) const { return ::GetSubMenu(m_hMenu, position); }
  // With TPM_RETURNCMD the chosen command (0 for none), else whether one
  // was chosen (it reaches the owner as WM_COMMAND).
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr);

  HMENU m_hMenu = nullptr;
};
