// The palette pages' tree views as their tools walk and fill them: the next
// item by a TVGN_ code, an item's data and the insertion of a text item.
#pragma once

#include <string>

#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32TreeView.h"
#include "platform/win32/Win32Types.h"
#include "platform/win32/Win32Windows.h"

inline HTREEITEM PaletteTreeNext(HWND tree, UINT code, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

// The item's data; -1 when the tree cannot read the item.
inline LPARAM PaletteTreeItemData(HWND tree, HTREEITEM item) {
  TVITEMA data{};
  data.mask = TVIF_PARAM | TVIF_HANDLE;
  data.hItem = item;
  if (SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data)) == 0) return -1;
  return data.lParam;
}

inline HTREEITEM PaletteTreeInsert(HWND tree, HTREEITEM parent, const std::string& text, LPARAM data,
                                   HTREEITEM after = TVI_LAST) {
  std::string copy = text;
  TVINSERTSTRUCTA insert{};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = copy.data();
  insert.item.lParam = data;
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

// Whether the item under the mouse cursor is the tree's selected one (a
// click on the item already selected, which the tree announces with no
// selection change).
inline bool PaletteTreeCursorOnSelection(HWND tree) {
  POINT at{};
  GetCursorPos(&at);
  ScreenToClient(tree, &at);
  TVHITTESTINFO hit{};
  hit.pt = at;
  const auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  return item != nullptr && item == PaletteTreeNext(tree, TVGN_CARET, nullptr);
}
