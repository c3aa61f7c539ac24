// The multi-column tree list of the property pages: column 0 holds a tree
// (or a flat list) of named items, the other columns values that the user
// edits in place. The control keeps the whole tree and the list of visible
// rows itself; the list view underneath (owner data, report mode) knows
// only the row count and which row is selected, focused or
// drop-highlighted. The control paints every row itself, double-buffered,
// and opens the in-place editors (TreeListEditors.h).
//
// A page derives from CTreeListCtrl, overrides some of the customisation
// points (the virtual members after the list view's own, in slot order),
// then: creation or subclassing, Init, InsertColumn for every column,
// items.
//
// Deleting an item takes its subtree out of the visible rows at once (and
// clears any hover, drop-highlight or tooltip reference into it), so that
// no paint, hover or timer reads a freed item before the next Refresh.
#pragma once

#include "core/containers/XxxDArray.h"
#include "editor/controls/ToolTipWnd.h"
#include "platform/mfc/MfcControls.h"
#include "platform/mfc/MfcGdi.h"
#include "platform/mfc/MfcListCtrl.h"
#include "platform/mfc/MfcOleDragDrop.h"
#include "platform/mfc/MfcString.h"

class CArchive;
class CTreeListCtrl;
class DefineFile;

using TLitemArray = CXxxDArray<struct TLitem*>;

// One item of the tree. Made by CTreeListCtrl::NewItem in one zero-filled
// block that holds its text and colour arrays too, one element per column
// of the control at that moment (m_nNumTexts). A deleted item's block is
// kept by its control and handed out again by NewItem, emptied.
struct TLitem {
  CString* m_pTexts;
  CString m_ToolTip;
  COLORREF* m_pTextColors;
  COLORREF* m_pBackColors;
  WORD m_wImage;  // 1-based into the image list; 0 for none
  BYTE m_bExpanded;
  int m_nUserData;
  int m_nKind;
  void* m_pValue;
  DWORD m_dwUniqueNumber;
  int m_nDepth;
  DWORD m_dwFlags;
  TLitemArray m_Children;
  TLitem* m_pParent;
  // The element count of the text and colour arrays.
  int m_nNumTexts;
  // For kind 14: the size of the character array m_pValue points to
  // (terminator included); 0 when the page gave none (no text is copied).
  int m_nTextCapacity;

  int GetChildCount() const { return m_Children.GetCount(); }
  TLitem* GetChild(int i) const { return m_Children[i]; }
  bool HasChildren() const { return m_Children.GetCount() > 0; }
  // The text of a column; empty for a column the item has no text for.
  const CString& GetText(int column) const;
  void SetText(int column, const char* text);
  COLORREF GetTextColor(int column) const;
  COLORREF GetBackColor(int column) const;
  void SetTextColor(int column, COLORREF colour);
  void SetBackColor(int column, COLORREF colour);
};

// The control's header: draws every column itself with the sort triangle,
// ignores double clicks (no width change on a divider) and offers the
// reset of the column widths on the right button.
class CTreeListHeader : public CHeaderCtrl {
 public:
  CTreeListCtrl* m_pOwner = nullptr;
  int m_iSortColumn = -1;
  bool m_bDescending = false;

  void DrawItem(DRAWITEMSTRUCT* item) override;

 protected:
  void OnLButtonDblClk(UINT flags, CPoint point);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnRButtonDown(UINT flags, CPoint point);
  XXX_DECLARE_MESSAGE_TABLE()
};

// The command of the header's menu.
inline constexpr UINT kTreeListResetWidthsCommand = 1;
inline constexpr char kTreeListResetWidthsText[] = "Reset the width of columns to default";

// Style bits of the control.
inline constexpr WORD TLS_FLAT = 0x0001;
inline constexpr WORD TLS_GRID = 0x0002;
inline constexpr WORD TLS_SCROLLSELECT = 0x0008;
inline constexpr WORD TLS_TYPETOEDIT = 0x0010;
inline constexpr WORD TLS_DOUBLECLICKEDIT = 0x0020;
inline constexpr WORD TLS_FULLROWSELECT = 0x0040;
inline constexpr WORD TLS_EMPTYCLICK = 0x0080;
inline constexpr WORD TLS_CLICKEDIT = 0x0100;

// Hit zones of a row.
inline constexpr int TLHIT_NONE = -1;
inline constexpr int TLHIT_BUTTON = 0;
inline constexpr int TLHIT_CELL = 1;
inline constexpr int TLHIT_IMAGE = 2;

// Positions of InsertItemEx and MoveItem.
inline constexpr int TLINSERT_FIRST = 1;
inline constexpr int TLINSERT_BEFORE = 2;
inline constexpr int TLINSERT_AFTER = 3;

// The modifiers of CreateEditor.
inline constexpr UINT TLMOD_SHIFT = 0x1;
inline constexpr UINT TLMOD_CTRL = 0x2;

// The drop state of a drag over the control.
inline constexpr BYTE TLDROP_BEFORE = 0x01;
inline constexpr BYTE TLDROP_AFTER = 0x02;
inline constexpr BYTE TLDROP_INTO = 0x04;
inline constexpr BYTE TLDROP_MOVE = 0x08;
inline constexpr BYTE TLDROP_COPY = 0x10;
inline constexpr BYTE TLDROP_REPLACE = 0x20;

// The drop target of a control: hands the drag to its owner.
class CTreeListDropTarget : public COleDropTarget {
 public:
  CTreeListCtrl* m_pOwner = nullptr;
  DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) override;
  void OnDragLeave(CWnd* window) override;
  BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint point) override;
};

// The window styles the control adds to a window it creates, and to one a
// dialog made.
inline constexpr DWORD kTreeListCreateStyles = 0x5000140Du;
inline constexpr DWORD kTreeListSubclassStyles = 0x140Cu;

// The control identifier of every in-place editor.
inline constexpr UINT kTreeListEditorId = 1;

class CTreeListCtrl : public CListCtrl {
 public:
  CTreeListCtrl();
  ~CTreeListCtrl() override;

  using CListCtrl::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  BOOL SubclassControl(UINT id, CWnd* parent);

  void Init(int numColumns, WORD style, UINT bitmapResource, int imageWidth, int imageHeight, bool acceptDrops,
            const char* clipboardFormat);
  int InsertColumn(const CXxxDArray<int>* remembered, int index, const char* heading, int defaultWidth,
                   int format = LVCFMT_LEFT);
  void ResetColumnWidths();
  // The widths the columns had when the window was destroyed (the
  // defaults until then).
  const CXxxDArray<int>& GetRememberedWidths() const { return m_RememberedWidths; }
  WORD GetTreeStyle() const { return m_wStyle; }
  void SetTreeStyle(WORD style) { m_wStyle = style; }
  void SetColors(COLORREF back, COLORREF text, COLORREF selBack, COLORREF selText, COLORREF grid, COLORREF drop1,
                 COLORREF drop2, COLORREF drop3, COLORREF drop4);
  // The image list of the control (made by Init from a bitmap, or filled by
  // the page).
  CImageList& GetImageList() { return m_ImageList; }
  void SetImageSize(int width, int height);

  // Items.
  TLitem* NewItem();
  TLitem* InsertItem(TLitem* item, const char* name, TLitem* parent, bool expanded, int kind, int image,
                     void* value);
  TLitem* InsertItemEx(TLitem* anchor, int mode, TLitem* item, const char* name, TLitem* parent, bool expanded,
                       int kind, int image, void* value);
  void DeleteItem(TLitem* item, bool refresh, bool invalidate = true, bool clearSelection = false);
  void DeleteChildren(TLitem* item, bool refresh, bool invalidate = true, bool clearSelection = false);
  void DeleteAllItems();
  // Around many insertions: the list view's row count is set once, at the
  // last EndBulkInsert, instead of at every visible insertion. Rows,
  // selection and the count afterwards are those of plain insertions.
  void BeginBulkInsert();
  void EndBulkInsert();
  void Refresh(bool invalidate = true, bool clearSelection = false);
  void Freeze(bool frozen) { m_bFrozen = frozen; }
  bool IsFrozen() const { return m_bFrozen; }
  TLitem* GetRoot() { return &m_Root; }
  int GetItemCountTotal() const { return m_nItemCount; }
  int GetRowCount() const { return m_Rows.GetCount(); }

  // Selection.
  TLitem* GetSelectedItem(int* row = nullptr, int* column = nullptr);
  TLitem* GetItemAtRow(int row) const;
  TLitem* SelectRow(int row, int column, bool scroll);
  TLitem* SelectItem(TLitem* item, bool scroll);
  TLitem* SelectItemByNumber(DWORD number, bool scroll);
  void CheckSelectionChange();
  void EnsureItemVisible(TLitem* item, bool select);
  void MoveItem(TLitem* anchor, int mode, TLitem* item, TLitem* newParent, bool keepSelection,
                bool selectVisibleAncestor, TLitem* toSelect);
  int GetRowOfItem(const TLitem* item) const;
  void ToggleExpand(TLitem* item);
  void SetSubtreeExpanded(TLitem* item);
  void Sort(int column, bool descending);
  void SetEditing(bool editing) { m_bEditing = editing; }
  bool IsEditing() const { return m_bEditing; }
  int GetCurrentColumn() const { return m_iCurColumn; }
  int GetNumColumns() const { return m_iNumColumns; }
  bool GetCellRect(int row, int column, CRect* rect);

  // Searches.
  TLitem* FindItemByNumber(DWORD number, TLitem* start = nullptr);
  TLitem* FindItemByData(TLitem* start, int data);
  TLitem* FindChildByKind(TLitem* parent, int kind);
  TLitem* FindChildByText(TLitem* parent, const char* text, int column);
  TLitem* FindChildByTextEx(TLitem* parent, const char* text, int length, bool caseSensitive, int column);
  void CollectSubtree(TLitem* item, TLitemArray& out);
  void CollectByData(TLitem* item, TLitemArray& out, int data);
  void CollectByKind(TLitem* item, TLitemArray& out, int kind);
  static int GetDepth(const TLitem* item);
  static bool IsAncestor(const TLitem* item, const TLitem* candidate);
  static TLitem* CommonAncestor(TLitem* a, TLitem* b);
  static void SwapSiblings(TLitem* a, TLitem* b);
  static int SplitNameAndNumber(CString& text);

  // The editors the pages open over a cell.
  CWnd* OpenListEditor(int row, int column, TLitem* item, DefineFile* list, bool appendValue);
  CWnd* OpenFlagSetEditor(int row, int column, TLitem* item, DefineFile* list, DWORD bits, bool appendValue);
  CWnd* OpenIntEditor(int row, int column, TLitem* item, int value, int minimum, int maximum);
  CWnd* OpenUnsignedEditor(int row, int column, TLitem* item, DWORD value, DWORD minimum, DWORD maximum);
  CWnd* OpenFloatEditor(int row, int column, TLitem* item, float value, float minimum, float maximum);
  CWnd* OpenFlagEditor(int row, int column, TLitem* item, BYTE value);
  // The rectangle an editor of the cell covers.
  CRect GetEditorRect(int row, int column);

  // Hit test: the row, column and zone (TLHIT_) under a client point.
  int HitTest(CPoint point, int* row, int* column);

  // The hover item of the drag's expand timer and the tooltip's owner
  // (cleared when their item is deleted).
  TLitem* GetHoverItem() const { return m_pHoverItem; }
  TLitem* GetToolTipItem() const { return m_pToolTipItem; }
  void SetHoverItem(TLitem* item) { m_pHoverItem = item; }
  int GetDropHighlightRow() const { return m_iDropRow; }
  void SetDropHighlightRow(int row);
  // The last tooltip text shown (what the tooltip window would show).
  const CString& GetShownToolTip() const { return m_ShownToolTip; }
  // The tooltip window the control shows the texts in.
  CToolTipWnd& GetToolTipWnd() { return m_ToolTip; }

  // Drag and drop. Drags are accepted only while one runs from a tree list
  // of this process: the drag data names the running drag by its token
  // (never by an address), and the target finds the source control and its
  // items through the token while the drag runs.
  // Starts the drag of an item's subtree and runs the drag loop.
  DROPEFFECT BeginDrag(TLitem* item);
  // The parts of BeginDrag: OpenDrag makes the item the running drag and
  // answers its token; WriteDragData writes the drag data of the item's
  // subtree; FinishDrag ends the running drag with the effect of the drop.
  DWORD OpenDrag(TLitem* item);
  void WriteDragData(TLitem* item, DWORD token, CArchive& archive);
  void FinishDrag(DROPEFFECT effect);
  // Reads a drag data block into the dropped records (drag enter). false,
  // with no records and nothing else changed, for a block that is not of
  // the running drag, is cut short or has counts beyond its bytes.
  bool ReadDragData(const BYTE* data, SIZE_T size);
  // Drag over at a client point, with Ctrl held or not: the effect.
  DROPEFFECT DragOverAt(CPoint point, bool copy);
  void DragLeave();
  // Drops the records on the row under the point.
  BOOL DropAt(CPoint point);
  BYTE GetDropState() const { return m_bDropState; }
  const TLitemArray& GetDroppedRecords() const { return m_DroppedRecords; }
  TLitem* GetDragItem() const { return m_pDragItem; }
  // The zone (drop state bits) of a client point over a row, for a move or
  // a copy; 0 outside the text area of column 0.
  BYTE DropZoneAt(int row, CPoint point, bool copy);
  // The control's token (only compared for equality) and the token of the
  // drag running in this process (0 when none).
  DWORD GetToken() const { return m_dwToken; }
  static DWORD GetRunningDragToken();

  // Customisation points, in slot order.
  virtual void GetCellText(CString& text, TLitem* item, int column);
  virtual void DrawCell(CDC* dc, const CRect& rect, TLitem* item, int column);
  virtual BYTE GetDropMarkFlags();
  virtual void OnSelectionChanged(TLitem* item);
  virtual void SortByColumn(int column);
  virtual int CompareItems(TLitem* a, TLitem* b, int column);
  virtual int AcceptChar(UINT character, int kind);
  virtual CWnd* CreateEditor(int row, int column, TLitem* item, int kind, UINT modifiers);
  virtual bool FormatValue(TLitem* item, int column, void* value, int kind);
  virtual bool ParseValue(TLitem* item, int column, void* value, int kind);
  virtual void SetCellText(TLitem* item, int column, const char* text);
  virtual bool CanSelectColumn(int column);
  virtual void OnEnterKey(TLitem* item, int row);
  virtual bool OnCellClick(TLitem* item, int row, int column, bool doubleClick);
  virtual bool OnImageClick(TLitem* item, int row, int column);
  virtual void OnEmptyClick(UINT flags, int x, int y);
  virtual void OnContextMenu(TLitem* item, int x, int y);
  virtual const char* GetToolTipText(TLitem* item, int column);
  virtual bool CanDrag(TLitem* item);
  virtual bool CanDrop(TLitem* record, TLitem* target);
  virtual TLitem* DropRecords(TLitem* first, TLitem* target);
  virtual void EndDrag(TLitem* item, bool droppedElsewhere, DWORD effect);
  virtual TLitem* InsertDropped(TLitem* anchor, int mode, TLitem* record, TLitem* parent);
  virtual void CopyItemData(TLitem* record, TLitem* target);

  BOOL PreTranslateMessage(MSG* message) override;

  // Paints every visible row into dc (client coordinates): what the paint
  // handler copies to the screen.
  void PaintRows(CDC* dc, const CRect& client);
  void ResetSortAlternation() { m_Header.m_iSortColumn = -1; m_Header.m_bDescending = false; }
  CTreeListHeader& GetTreeHeader() { return m_Header; }
  COLORREF GetBackgroundColor() const { return m_Colors[0]; }
  COLORREF GetTextColorOfControl() const { return m_Colors[1]; }
  COLORREF GetColorAt(int index) const { return m_Colors[index]; }
  int GetImageWidth() const { return m_nImageWidth; }
  int GetImageHeight() const { return m_nImageHeight; }

 protected:
  void PreSubclassWindow() override;
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* dc);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  void OnRButtonDown(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  LRESULT OnMouseLeave(WPARAM, LPARAM);
  void OnVScroll(UINT code, UINT position, CWnd* bar);
  void OnHScroll(UINT code, UINT position, CWnd* bar);
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  void OnTimer(UINT_PTR id);
  void OnChar(UINT character, UINT repeat, UINT flags);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  void OnDestroy();
  void OnColumnClick(NMHDR* header, LRESULT* result);
  void OnBeginDrag(NMHDR* header, LRESULT* result);
  void OnEndLabelEdit(NMHDR* header, LRESULT* result);
  void OnGetDispInfo(NMHDR* header, LRESULT* result);
  void DrawItem(DRAWITEMSTRUCT* item);
  XXX_DECLARE_MESSAGE_TABLE()

 private:
  friend class CTreeListHeader;
  friend class CTreeListDropTarget;
  // Keeps the item for the next NewItem, or destroys it.
  void FreeItem(TLitem* item);
  void DestroyItem(TLitem* item);
  void FreeSpareItems();
  void DeleteSubtree(TLitem* item);
  void FreeSubtree(TLitem* item);
  void DropRowsOf(TLitem* item);
  void LinkItem(TLitem* anchor, int mode, TLitem* item, TLitem* parent);
  void RebuildRows();
  void AppendVisible(TLitem* item);
  int LastVisibleRowOf(TLitem* item) const;
  bool HasVisibleRow(TLitem* item) const;
  void InsertRow(int row, TLitem* item);
  void SetRowCount();
  void TakeFocus();
  void DrawRow(CDC* dc, int row, const CRect& rowRect, bool selected, bool dropHighlighted);
  int DrawTreeLines(CDC* dc, TLitem* item, const CRect& rect);
  void KeyExpand(UINT key, bool shift);
  void StoreColumnWidths();
  void FreeDroppedRecords();
  static void EnterTable(CTreeListCtrl* control);
  static void LeaveTable(CTreeListCtrl* control);
  TLitem* PlaceFirstRecord(TLitem* record, TLitem* target);
  bool DraggingWithin() const;

  bool m_bFrozen = false;
  bool m_bEditing = false;
  TLitem m_Root{};
  int m_nItemCount = 0;
  CTreeListHeader m_Header;
  int m_iNumColumns = 0;
  WORD m_wStyle = 0x0012;
  int m_iCurColumn = 0;
  bool m_bHandled = false;
  WORD m_wClipFormat = 0;
  UINT_PTR m_nHoverTimer = 0;
  TLitem* m_pHoverItem = nullptr;
  TLitem* m_pReportedSelection = nullptr;
  DWORD m_dwNextUnique = 1;
  TLitemArray m_Rows;
  CImageList m_ImageList;
  int m_nImageWidth = 0;
  int m_nImageHeight = 0;
  COLORREF m_Colors[9] = {};
  BYTE m_bDropState = 0;
  CXxxDArray<int> m_DefaultWidths;
  CXxxDArray<int> m_RememberedWidths;
  int m_iDropRow = -1;
  TLitem* m_pLastInserted = nullptr;
  TLitemArray m_DroppedRecords;
  // Freed items of the current column count, handed out again by NewItem.
  TLitemArray m_SpareItems;
  int m_nSpareColumns = 0;
  int m_nBulkInserts = 0;
  TLitem* m_pDragItem = nullptr;
  TLitem* m_pToolTipItem = nullptr;
  CString m_ShownToolTip;
  bool m_bTrackingLeave = false;
  // The drop target (registered by Init when the control accepts drops),
  // the control's token, and what the dropped records' header said.
  CTreeListDropTarget m_DropTarget;
  CToolTipWnd m_ToolTip;
  DWORD m_dwToken = 0;
  DWORD m_dwDropSource = 0;
  int m_nDropParentKind = 0;
  int m_nDropParentData = 0;
};

// The values of the cells (TreeListValues.cpp). Numbers are written and read
// in the "C" locale, whatever the user's.
bool FormatCellValue(const void* value, int kind, CString& text);
// capacity: for kind 14 the size of the character array (terminator
// included); the copy holds at most capacity - 1 characters. Kind 14 with
// capacity 0 copies nothing and answers false.
bool ParseCellValue(const char* text, int kind, void* value, int capacity = 0);
bool FormatListValue(const void* value, int kind, const DefineFile* list, CString& text);
bool ParseListValue(const char* text, int kind, const DefineFile* list, void* value);
bool NormalizeFlagSet(const void* value, int kind, const DefineFile* list, CString& text, void* normalized);
// Whether a kind is one of the value kinds (1-7, 10, 14-16, 18-26).
bool IsCellValueKind(int kind);
