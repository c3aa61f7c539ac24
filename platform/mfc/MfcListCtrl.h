// Wrappers of the list view (report mode, owner data too) and of its header
// control: each member sends the record layer's message and answers what
// the control answers; the rows, states and columns live in the records.
#pragma once

#include <memory>

#include "platform/mfc/MfcControls.h"
#include "platform/mfc/MfcGdi.h"
#include "platform/mfc/MfcString.h"
#include "platform/win32/Win32HeaderControl.h"
#include "platform/win32/Win32ListView.h"

inline constexpr const char* XXX_WC_LISTVIEW = "SysListView32";
inline constexpr const char* XXX_WC_HEADER = "SysHeader32";

class CHeaderCtrl : public CWnd {
  XXX_DECLARE_RUNTIME_CLASS(CHeaderCtrl)

 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetItemCount() const;
  int InsertItem(int index, HDITEMA* item);
  BOOL DeleteItem(int index);
  BOOL GetItem(int index, HDITEMA* item) const;
  BOOL SetItem(int index, HDITEMA* item);
  BOOL GetItemRect(int index, RECT* rect) const;
  BOOL Layout(HDLAYOUT* layout);
  int HitTest(HDHITTESTINFO* hit) const;
  // An owner-drawn item (HDF_OWNERDRAW) draws itself here (reflected
  // WM_DRAWITEM).
  virtual void DrawItem(DRAWITEMSTRUCT* item);

 protected:
  XXX_DECLARE_MESSAGE_TABLE()
};

class CListCtrl : public CWnd {
  XXX_DECLARE_RUNTIME_CLASS(CListCtrl)

 public:
  CListCtrl();
  ~CListCtrl() override;
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // Rows.
  int GetItemCount() const;
  // Owner data: the number of rows (LVSICF_ flags); other views reserve room.
  BOOL SetItemCountEx(int count, DWORD flags = LVSICF_NOINVALIDATEALL);
  void SetItemCount(int count) { SetItemCountEx(count, 0); }
  int InsertItem(const LVITEMA* item);
  int InsertItem(int index, LPCSTR text);
  int InsertItem(int index, LPCSTR text, int image);
  int InsertItem(UINT mask, int index, LPCSTR text, UINT state, UINT stateMask, int image, LPARAM data);
  BOOL DeleteItem(int index);
  BOOL DeleteAllItems();
  BOOL GetItem(LVITEMA* item) const;
  BOOL SetItem(const LVITEMA* item);
  CString GetItemText(int index, int subItem) const;
  int GetItemText(int index, int subItem, LPSTR buffer, int size) const;
  BOOL SetItemText(int index, int subItem, LPCSTR text);
  DWORD_PTR GetItemData(int index) const;
  BOOL SetItemData(int index, DWORD_PTR data);
  UINT GetItemState(int index, UINT mask) const;
  BOOL SetItemState(int index, UINT state, UINT mask);
  int GetNextItem(int index, int flags) const;
  UINT GetSelectedCount() const;
  // The check box's state (LVS_EX_CHECKBOXES).
  BOOL GetCheck(int index) const;
  BOOL SetCheck(int index, BOOL check = TRUE);

  // Columns.
  int InsertColumn(int column, const LVCOLUMNA* info);
  int InsertColumn(int column, LPCSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  BOOL DeleteColumn(int column);
  BOOL GetColumn(int column, LVCOLUMNA* info) const;
  BOOL SetColumn(int column, const LVCOLUMNA* info);
  int GetColumnWidth(int column) const;
  BOOL SetColumnWidth(int column, int width);
  // The list's own header (an object bound by the caller when it has one).
  CHeaderCtrl* GetHeaderCtrl();

  // Places.
  int GetTopIndex() const;
  int GetCountPerPage() const;
  BOOL GetItemRect(int index, RECT* rect, UINT code) const;
  BOOL GetSubItemRect(int index, int subItem, int code, CRect& rect) const;
  BOOL EnsureVisible(int index, BOOL partialOk);
  BOOL Scroll(CSize size);
  int HitTest(LVHITTESTINFO* hit) const;
  int HitTest(CPoint point, UINT* flags = nullptr) const;
  int SubItemHitTest(LVHITTESTINFO* hit);
  BOOL Update(int index);
  BOOL RedrawItems(int first, int last);

  // Looks.
  DWORD GetExtendedStyle() const;
  DWORD SetExtendedStyle(DWORD style);
  HIMAGELIST SetImageList(CImageList* list, int kind);
  HIMAGELIST GetImageList(int kind) const;
  BOOL SetBkColor(COLORREF colour);
  COLORREF GetBkColor() const;
  BOOL SetTextColor(COLORREF colour);
  COLORREF GetTextColor() const;
  BOOL SetTextBkColor(COLORREF colour);

  // Label editing: the edit while one runs (null otherwise).
  CEdit* EditLabel(int index);
  CEdit* GetEditControl();

 private:
  // Objects for the header and the label edit when no permanent object
  // is bound to them; they are never in the handle map.
  std::unique_ptr<CHeaderCtrl> m_pXxxHeader;
  std::unique_ptr<CEdit> m_pXxxEdit;
  CEdit* XxxEditFor(HWND edit);
};
