// Four small controls of the editor's dialogs: a tree whose items form
// backslash-separated paths with labels editable inside dialogs, a list
// whose selected rows move up and down, a combo box that finds items by
// their data, and a push button that shows a bitmap with a transparent
// colour.
#pragma once

#include "platform/mfc/MfcControls.h"
#include "platform/mfc/MfcGdi.h"
#include "platform/mfc/MfcListCtrl.h"
#include "platform/mfc/MfcString.h"
#include "platform/mfc/MfcTreeCtrl.h"

// The label edit of a path tree: wants every key, so that Enter and Escape
// reach it inside a dialog.
class CPathTreeLabelEdit : public CEdit {
 protected:
  UINT OnGetDlgCode();
  XXX_DECLARE_MESSAGE_TABLE()
};

class CPathTreeCtrl : public CTreeCtrl {
 public:
  CPathTreeCtrl();
  ~CPathTreeCtrl() override;

  // The first child of parent (null: the top level) whose label is the
  // length characters of text, exactly or with ASCII letters folded.
  HTREEITEM FindChild(HTREEITEM parent, const char* text, int length, bool caseSensitive);
  // The labels from the top-level ancestor down to the item, joined by "\".
  CString GetItemPath(HTREEITEM item);
  // Finds or makes every piece of the path below parent; the last piece's
  // item (parent for an empty path).
  HTREEITEM FindOrInsertPath(HTREEITEM parent, const char* path, bool caseSensitive);
  int GetLevel(HTREEITEM item);
  CPathTreeLabelEdit* GetLabelEdit() const { return m_pLabelEdit; }

 protected:
  void OnBeginLabelEdit(NMHDR* header, LRESULT* result);
  void OnEndLabelEdit(NMHDR* header, LRESULT* result);
  LRESULT OnBindLabelEdit(WPARAM, LPARAM);
  XXX_DECLARE_MESSAGE_TABLE()

 private:
  CPathTreeLabelEdit* m_pLabelEdit;
};

class CMovableListCtrl : public CListCtrl {
 public:
  void MoveRow(int from, int to);
  void MoveSelectedRows(bool up);
  void SetRowSelected(int row, bool selected);
  void SetRowFocused(int row, bool focused);
  bool IsRowSelected(int row) const;
  bool IsRowFocused(int row) const;
  int GetLastSelectedRow() const;
  int GetColumnCount();
};

class CDataComboBox : public CComboBox {
 public:
  // The index of the first item whose data is value, or -1.
  int FindItemData(DWORD_PTR value) const;
};

class CBitmapPushButton : public CButton {
 public:
  // Loads the bitmap resource and keeps the colour left out of it.
  BOOL SetBitmap(UINT bitmapId, COLORREF transparent);
  CBitmap& GetBitmap() { return m_Bitmap; }
  COLORREF GetTransparentColor() const { return m_crTransparent; }
  // For a bitmap the caller made into GetBitmap().
  void SetTransparentForTest(COLORREF transparent) { m_crTransparent = transparent; }
  void DrawItem(DRAWITEMSTRUCT* item) override;

 private:
  CBitmap m_Bitmap;
  COLORREF m_crTransparent = 0;
};
