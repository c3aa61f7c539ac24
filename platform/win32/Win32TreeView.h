// The tree view "SysTreeView32" as a window record: items under items,
// each with a text (or, LPSTR_TEXTCALLBACKA, one the parent gives through
// TVN_GETDISPINFOA when it is shown or read), an image and a selected
// image, a word of data and state bits (selected, drop-highlighted,
// expanded, a check-box state image). Handles stay valid until the item is
// deleted.
//
// Geometry: the visible items (those whose ancestors are all expanded) one
// below the other from the first visible one, each XXX_TREEVIEW_ITEM_HEIGHT
// high unless TVM_SETITEMHEIGHT; an item of level n (0 at the top) starts
// n indents in (one more with TVS_LINESATROOT and lines or buttons), its
// expand button (TVS_HASBUTTONS) in the indent before it, then its check
// box (TVS_CHECKBOXES, 16 pixels), its image and its text.
//
// The user: a press on an item's button toggles it (TVN_ITEMEXPANDINGA,
// which may refuse by answering non-zero, then TVN_ITEMEXPANDEDA); on its
// check box toggles the check; on its image or text (anywhere in its row
// with TVS_FULLROWSELECT) selects it (TVN_SELCHANGINGA, which may refuse,
// then TVN_SELCHANGEDA, with TVC_BYMOUSE); a drag of 4 pixels from an item
// sends TVN_BEGINDRAGA (not with TVS_DISABLEDRAGDROP), otherwise the
// release sends NM_CLICK; a double click on an item toggles it and sends
// NM_DBLCLK; a right click NM_RCLICK (then WM_CONTEXTMENU unless answered
// non-zero). Keys send TVN_KEYDOWN first; Up, Down, Home, End, Page Up and
// Page Down move the selection among the visible items (TVC_BYKEYBOARD),
// Left collapses or goes to the parent, Right expands or goes to the first
// child, the keypad's + and - expand and collapse, Space toggles the check
// (TVS_CHECKBOXES), F2 edits the label (TVS_EDITLABELS). The wheel scrolls
// three items a notch. TVM_EXPAND and TVM_SELECTITEM change the same
// states; TVM_EXPAND sends no notes, TVM_SELECTITEM sends the selection
// notes with TVC_UNKNOWN.
//
// With TVS_TRACKSELECT the item whose image or label lies under the cursor
// while no button is held is the hot item (custom draw marks it CDIS_HOT);
// leaving the tree (WM_MOUSELEAVE) clears it.
//
// Label editing (TVM_EDITLABELA, F2, or, with TVS_EDITLABELS, a click on
// the label of the item that was already selected in the tree that had the
// focus, once the double-click time has passed without a second click, a
// key or another press): TVN_BEGINLABELEDITA (a non-zero
// answer refuses it), an "Edit" child over the text; Enter or the edit
// losing the focus ends it with TVN_ENDLABELEDITA and the new text, Escape
// (or TVM_ENDEDITLABELNOW with TRUE) with a null text; a TRUE answer with
// a text stores it.
//
// Painting goes through custom draw (NMTVCUSTOMDRAW, Win32CommonControls.h)
// and then the default drawing: lines (TVS_HASLINES), buttons, check boxes,
// images and texts, the selection highlighted while the tree has the focus
// or with TVS_SHOWSELALWAYS.
#pragma once

#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32ListView.h"
#include "platform/win32/Win32Types.h"

inline constexpr int XXX_TREEVIEW_ITEM_HEIGHT = 16;
inline constexpr int XXX_TREEVIEW_INDENT = 19;

struct SXxxTreeItem;
using HTREEITEM = SXxxTreeItem*;

inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<INT_PTR>(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<INT_PTR>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<INT_PTR>(-0x0FFFE));
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<INT_PTR>(-0x0FFFD));

inline constexpr DWORD TVS_HASBUTTONS = 0x0001u;
inline constexpr DWORD TVS_HASLINES = 0x0002u;
inline constexpr DWORD TVS_LINESATROOT = 0x0004u;
inline constexpr DWORD TVS_EDITLABELS = 0x0008u;
inline constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010u;
inline constexpr DWORD TVS_SHOWSELALWAYS = 0x0020u;
inline constexpr DWORD TVS_NOTOOLTIPS = 0x0080u;
inline constexpr DWORD TVS_CHECKBOXES = 0x0100u;
inline constexpr DWORD TVS_TRACKSELECT = 0x0200u;
inline constexpr DWORD TVS_SINGLEEXPAND = 0x0400u;
inline constexpr DWORD TVS_FULLROWSELECT = 0x1000u;
inline constexpr DWORD TVS_NOSCROLL = 0x2000u;

inline constexpr UINT TVIF_TEXT = 0x0001u;
inline constexpr UINT TVIF_IMAGE = 0x0002u;
inline constexpr UINT TVIF_PARAM = 0x0004u;
inline constexpr UINT TVIF_STATE = 0x0008u;
inline constexpr UINT TVIF_HANDLE = 0x0010u;
inline constexpr UINT TVIF_SELECTEDIMAGE = 0x0020u;
inline constexpr UINT TVIF_CHILDREN = 0x0040u;

inline constexpr UINT TVIS_SELECTED = 0x0002u;
inline constexpr UINT TVIS_CUT = 0x0004u;
inline constexpr UINT TVIS_DROPHILITED = 0x0008u;
inline constexpr UINT TVIS_BOLD = 0x0010u;
inline constexpr UINT TVIS_EXPANDED = 0x0020u;
inline constexpr UINT TVIS_EXPANDEDONCE = 0x0040u;
inline constexpr UINT TVIS_STATEIMAGEMASK = 0xF000u;

struct TVITEMA {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;  // TVM_GETITEMA: the buffer's size, the text cut to fit
  int iImage;
  int iSelectedImage;
  int cChildren;  // TVM_GETITEMA: 1 when the item has children
  LPARAM lParam;
};

struct TVINSERTSTRUCTA {
  HTREEITEM hParent;       // TVI_ROOT or null: the top level
  HTREEITEM hInsertAfter;  // TVI_FIRST, TVI_LAST, TVI_SORT or a sibling
  TVITEMA item;
};

inline constexpr UINT TVE_COLLAPSE = 0x0001u;
inline constexpr UINT TVE_EXPAND = 0x0002u;
inline constexpr UINT TVE_TOGGLE = 0x0003u;
inline constexpr UINT TVE_COLLAPSERESET = 0x8000u;

inline constexpr UINT TVGN_ROOT = 0x0000u;
inline constexpr UINT TVGN_NEXT = 0x0001u;
inline constexpr UINT TVGN_PREVIOUS = 0x0002u;
inline constexpr UINT TVGN_PARENT = 0x0003u;
inline constexpr UINT TVGN_CHILD = 0x0004u;
inline constexpr UINT TVGN_FIRSTVISIBLE = 0x0005u;
inline constexpr UINT TVGN_NEXTVISIBLE = 0x0006u;
inline constexpr UINT TVGN_PREVIOUSVISIBLE = 0x0007u;
inline constexpr UINT TVGN_DROPHILITE = 0x0008u;
inline constexpr UINT TVGN_CARET = 0x0009u;
inline constexpr UINT TVGN_LASTVISIBLE = 0x000Au;

inline constexpr UINT TVC_UNKNOWN = 0x0000u;
inline constexpr UINT TVC_BYMOUSE = 0x0001u;
inline constexpr UINT TVC_BYKEYBOARD = 0x0002u;

inline constexpr UINT TVHT_NOWHERE = 0x0001u;
inline constexpr UINT TVHT_ONITEMICON = 0x0002u;
inline constexpr UINT TVHT_ONITEMLABEL = 0x0004u;
inline constexpr UINT TVHT_ONITEMINDENT = 0x0008u;
inline constexpr UINT TVHT_ONITEMBUTTON = 0x0010u;
inline constexpr UINT TVHT_ONITEMRIGHT = 0x0020u;
inline constexpr UINT TVHT_ONITEMSTATEICON = 0x0040u;
inline constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
inline constexpr UINT TVHT_ABOVE = 0x0100u;
inline constexpr UINT TVHT_BELOW = 0x0200u;
inline constexpr UINT TVHT_TORIGHT = 0x0400u;
inline constexpr UINT TVHT_TOLEFT = 0x0800u;

struct TVHITTESTINFO {
  POINT pt;
  UINT flags;
  HTREEITEM hItem;
};

inline constexpr int TVSIL_NORMAL = 0;
inline constexpr int TVSIL_STATE = 2;

inline constexpr UINT TV_FIRST = 0x1100u;
inline constexpr UINT TVM_INSERTITEMA = TV_FIRST + 0;
inline constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;  // lParam: the item; TVI_ROOT or null: all
inline constexpr UINT TVM_EXPAND = TV_FIRST + 2;      // wParam: TVE_ code; lParam: the item
inline constexpr UINT TVM_GETITEMRECT = TV_FIRST + 4;  // wParam: TRUE for the text only; lParam: RECT* holding the item
inline constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
inline constexpr UINT TVM_GETINDENT = TV_FIRST + 6;
inline constexpr UINT TVM_SETINDENT = TV_FIRST + 7;
inline constexpr UINT TVM_GETIMAGELIST = TV_FIRST + 8;
inline constexpr UINT TVM_SETIMAGELIST = TV_FIRST + 9;
inline constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;  // wParam: TVGN_ code; lParam: the item
inline constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;   // wParam: TVGN_CARET, _DROPHILITE or _FIRSTVISIBLE
inline constexpr UINT TVM_GETITEMA = TV_FIRST + 12;
inline constexpr UINT TVM_SETITEMA = TV_FIRST + 13;
inline constexpr UINT TVM_EDITLABELA = TV_FIRST + 14;
inline constexpr UINT TVM_GETEDITCONTROL = TV_FIRST + 15;
inline constexpr UINT TVM_GETVISIBLECOUNT = TV_FIRST + 16;
inline constexpr UINT TVM_HITTEST = TV_FIRST + 17;
inline constexpr UINT TVM_SORTCHILDREN = TV_FIRST + 19;
inline constexpr UINT TVM_ENSUREVISIBLE = TV_FIRST + 20;
inline constexpr UINT TVM_ENDEDITLABELNOW = TV_FIRST + 22;  // wParam: TRUE cancels
inline constexpr UINT TVM_SETITEMHEIGHT = TV_FIRST + 27;
inline constexpr UINT TVM_GETITEMHEIGHT = TV_FIRST + 28;
inline constexpr UINT TVM_SETBKCOLOR = TV_FIRST + 29;
inline constexpr UINT TVM_SETTEXTCOLOR = TV_FIRST + 30;
inline constexpr UINT TVM_GETBKCOLOR = TV_FIRST + 31;
inline constexpr UINT TVM_GETTEXTCOLOR = TV_FIRST + 32;
inline constexpr UINT TVM_GETITEMSTATE = TV_FIRST + 39;  // wParam: the item; lParam: the mask

inline constexpr UINT TVN_SELCHANGINGA = static_cast<UINT>(-401);
inline constexpr UINT TVN_SELCHANGEDA = static_cast<UINT>(-402);
inline constexpr UINT TVN_GETDISPINFOA = static_cast<UINT>(-403);
inline constexpr UINT TVN_ITEMEXPANDINGA = static_cast<UINT>(-405);
inline constexpr UINT TVN_ITEMEXPANDEDA = static_cast<UINT>(-406);
inline constexpr UINT TVN_BEGINDRAGA = static_cast<UINT>(-407);
inline constexpr UINT TVN_BEGINRDRAGA = static_cast<UINT>(-408);
inline constexpr UINT TVN_DELETEITEMA = static_cast<UINT>(-409);
inline constexpr UINT TVN_BEGINLABELEDITA = static_cast<UINT>(-410);
inline constexpr UINT TVN_ENDLABELEDITA = static_cast<UINT>(-411);
inline constexpr UINT TVN_KEYDOWN = static_cast<UINT>(-412);
inline constexpr UINT TVN_SELCHANGING = TVN_SELCHANGINGA;
inline constexpr UINT TVN_SELCHANGED = TVN_SELCHANGEDA;
inline constexpr UINT TVN_GETDISPINFO = TVN_GETDISPINFOA;
inline constexpr UINT TVN_ITEMEXPANDING = TVN_ITEMEXPANDINGA;
inline constexpr UINT TVN_ITEMEXPANDED = TVN_ITEMEXPANDEDA;
inline constexpr UINT TVN_BEGINDRAG = TVN_BEGINDRAGA;
inline constexpr UINT TVN_DELETEITEM = TVN_DELETEITEMA;
inline constexpr UINT TVN_BEGINLABELEDIT = TVN_BEGINLABELEDITA;
inline constexpr UINT TVN_ENDLABELEDIT = TVN_ENDLABELEDITA;

struct NMTREEVIEWA {
  NMHDR hdr;
  UINT action;  // TVC_ for the selection, TVE_ for expanding
  TVITEMA itemOld;
  TVITEMA itemNew;
  POINT ptDrag;
};

struct NMTVDISPINFOA {
  NMHDR hdr;
  TVITEMA item;
};

struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};

// A stamp of the tree's contents: it grows by one with each insertion, each
// deletion (of an item with its subtree, or of all items), each text or
// data given to an item and each sorting of children, and is the same
// number again only while nothing of that kind happened; no two trees
// share one. 0 for a window that is no tree view, or while some item takes
// its text from the parent (such texts change unseen).
unsigned long long XxxTreeViewContentStamp(HWND tree);

// One item as XxxTreeViewVisitItems hands it over; the text lives while the
// visit lasts.
struct SXxxTreeItemFacts {
  HTREEITEM item;
  HTREEITEM parent;  // null at the top level
  const char* text;
  LPARAM data;
  UINT state;
  int image;
  int selectedImage;
};

// Every item of the tree handed to visit in the order of a depth-first walk
// (from the first top-level item, each item before its children, children
// in order) until visit answers false, without a message for each: the
// tree stays locked meanwhile, so visit must not reach any tree view. False,
// with nothing visited, for a window that is no tree view and while some
// item takes its text from the parent.
bool XxxTreeViewVisitItems(HWND tree, bool (*visit)(const SXxxTreeItemFacts& facts, void* context), void* context);

// Registers "SysTreeView32" (Win32SystemClasses.h).
void XxxRegisterTreeViewClass();
