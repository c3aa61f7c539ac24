// The list and tree control: a tree of items the caller owns, shown one row
// per item in depth-first order with folding, tree lines, icons, a
// selection, a hover highlight, two columns split at a tab and a type-ahead
// search. The combo box, the popup menu and the file list are built on it.
#pragma once

#include <string>
#include <vector>

#include "gui/GuiEventSinks.h"
#include "gui/GuiObject.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiScrollArea.h"

class CW3Texture;
class CGuiItemView;

// One node of an item tree. An item owns its sub-items: deleting an item
// deletes its sub-tree.
class CGuiItem {
 public:
  // Items are never smaller than this, so drawing and hit testing agree.
  static constexpr INT MIN_HEIGHT = 16;

  CGuiItem() = default;
  CGuiItem(const CGuiItem&) = delete;
  CGuiItem& operator=(const CGuiItem&) = delete;
  virtual ~CGuiItem();

  const CGuiString& GetText() const { return m_Layout.text; }
  // Sets the text and measures the item again.
  void SetText(const char* text);
  CW3Texture* GetIcon() const { return m_Layout.pIcon; }
  CGuiItem* GetParent() const { return m_pParent; }
  INT GetSubItemCount() const { return static_cast<INT>(m_SubItems.size()); }
  CGuiItem* GetSubItem(INT index) const { return m_SubItems[static_cast<size_t>(index)]; }
  INT GetHeight() const { return m_nHeight; }
  void SetHeight(INT height) { m_nHeight = height < MIN_HEIGHT ? MIN_HEIGHT : height; }
  DWORD GetUserData() const { return m_dwUserData; }
  void SetUserData(DWORD data) { m_dwUserData = data; }
  bool IsDisabled() const { return m_bDisabled; }
  void SetDisabled(bool disabled) { m_bDisabled = disabled; }
  INT GetIconWidth() const { return m_Layout.nIconWidth; }
  INT GetIconHeight() const { return m_Layout.nIconHeight; }
  // The laid-out size of the text and icon side by side.
  SPoint Measure() const;

  CGuiItem* m_pParent = nullptr;
  SGuiTextLayout m_Layout;
  std::vector<CGuiItem*> m_SubItems;
  INT m_nHeight = MIN_HEIGHT;
  DWORD m_dwUserData = 0;
  bool m_bDisabled = false;
};

// (view, item); every sink is called.
using CGuiItemEventList = CEventSinkList<INT, CGuiItemView*, CGuiItem*>;
using CGuiItemEventSink = CEventSink<INT, CGuiItemView*, CGuiItem*>;

// One row of the view.
struct SGuiItemRow {
  CGuiItem* pItem = nullptr;
  bool bCollapsed = false;
  INT nTop = 0;            // content pixels from the content's top
  INT nDescendants = 0;    // rows below this one, all levels
  INT nParentDistance = 1; // this row's index minus its parent row's (root: -1)
  DWORD dwDepth = 0;
  CW3Texture* pConnector = nullptr;
};

class CGuiItemView : public CGuiObject, public CGuiScrollArea {
 public:
  // Rows Page Up and Page Down move.
  static constexpr INT PAGE_ROWS = 22;
  // Control pieces.
  static constexpr INT PIECE_BACKGROUND = 39;
  static constexpr INT PIECE_TREE_LINE = 31;
  static constexpr INT PIECE_FOLDED = 29;
  static constexpr INT PIECE_UNFOLDED = 30;
  static constexpr INT PIECE_CONNECTOR = 0x20;
  static constexpr INT PIECE_LAST_CONNECTOR = 0x21;
  // The colour marks around the typed part of the selected item.
  static constexpr const char* SEARCH_MARK = "\bFFFF3000";
  static constexpr const char* SEARCH_MARK_END = "\bFFFFFFFF";
  // The right column ends this far before the client's right edge.
  static constexpr INT RIGHT_COLUMN_MARGIN = 8;

  CGuiItemView(const char* name, const SRect& rect);
  ~CGuiItemView() override;

  INT GetClassType() const override { return GUI_CLASS_ITEMVIEW; }
  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  INT SetProperty(INT index, const SGuiPropertyValue& value) override;
  INT Draw() override;
  bool LoadXml(_xmlNode* element) override;
  void SetObjectRect(INT left, INT top, INT right, INT bottom) override;
  void SetTransparency(BYTE transparency) override;
  void UpdateClientRect() override;
  // Always stores the position; the first visible row follows it.
  void SetVertPos(INT y) override;

  virtual void ClickRow(INT row);
  virtual void DoubleClickRow(INT row);
  // Scrolls the row into view; an enabled item becomes the selected one
  // and OnSelect is fired.
  virtual void SelectRow(INT row);
  // The selected item's text (the empty text without one).
  virtual CGuiString GetSelectedItemText() const;

  // --- The item tree ----------------------------------------------------------
  // A new item at the end of the parent's sub-items (null parent: none).
  static CGuiItem* AddItem(CGuiItem* parent, const char* text, CW3Texture* icon);
  // The same at the index (appended when the index is outside the list).
  static CGuiItem* AddSubItem(CGuiItem* parent, INT index, const char* text, CW3Texture* icon);
  // Deletes the item's sub-tree and takes the item from its parent; the
  // item stays the caller's. When the view shows any of it, the view is
  // given its root again.
  void DeleteItem(CGuiItem* item);
  static CGuiItem* FindItemByData(CGuiItem* parent, DWORD data);
  // The first sub-item with the data, taken out (not deleted).
  static CGuiItem* RemoveItemByData(CGuiItem* parent, DWORD data);
  static INT CountSubItems(const CGuiItem* item);
  static void SetItemIcon(CGuiItem* item, CW3Texture* icon);

  // --- The view ---------------------------------------------------------------
  void SetRootItem(CGuiItem* root);
  bool SelectItem(CGuiItem* item);
  bool SelectItemByData(DWORD data);
  bool SelectItemByText(const char* text);
  INT FindRow(const CGuiItem* item) const;
  void ClearSelection() { m_pSelected = nullptr; }
  INT GetContentHeight() const;
  void ScrollToRow(INT row);
  void Collapse(INT row);
  void Expand(INT row);
  void CollapseAll();
  void ExpandAll();
  // The row itself, or its top-most folded ancestor.
  INT ShownRowOf(INT row) const;
  // The next shown row after a shown one.
  INT NextShownRow(INT row) const;
  // Whether no ancestor of the row is folded.
  bool IsRowShown(INT row) const;
  // Moves the selection by n rows (flat lists).
  void MoveSelection(INT n);
  // The search over the rows' texts; t becomes the matched part.
  bool TypeAheadSearch(std::string& t);

  CGuiItem* GetSelectedItem() const { return m_pSelected; }
  CGuiItem* GetRootItem() const { return m_pRoot; }
  INT GetRowCount() const { return static_cast<INT>(m_Rows.size()); }
  const SGuiItemRow& GetRow(INT row) const { return m_Rows[static_cast<size_t>(row)]; }
  INT GetHoverRow() const { return m_nHoverRow; }
  INT GetFirstVisibleRow() const { return m_nFirstVisibleRow; }
  bool HasSubLevels() const { return m_bHasSubLevels; }
  const std::string& GetSearchText() const { return m_SearchText; }
  INT GetLineSpacing() const { return m_nLineSpacing; }
  CW3Font* GetFont() const { return m_pFont; }
  void SetTabColumns(bool on) { m_bTabColumns = on; }
  void SetTopLevelTreeLines(bool on) { m_bTopLevelTreeLines = on; }
  void SetMouseFolding(bool on) { m_bMouseFolding = on; }
  void SetTypeAhead(bool on) { m_bTypeAhead = on; }
  void SetShowSelection(bool on) { m_bShowSelection = on; }
  // The text a row draws: the search marks around the typed part in the
  // selected row.
  std::string RowDrawText(INT row) const;
  // Where a row's text goes in the client area: the left part (or the
  // whole text) from leftX, the part after the first tab from rightX
  // (tab columns only, else -1); x0 is where the row's content starts.
  struct STextPlace {
    INT leftX = 0;
    INT leftLength = 0;
    INT rightX = -1;
    INT rightStart = 0;
  };
  STextPlace PlaceRowText(const std::string& text, INT x0) const;

  CGuiItemEventList m_OnSelect;
  CGuiItemEventList m_OnClick;
  CGuiItemEventList m_OnDoubleClick;

 protected:
  void RecomputeTops();
  void UpdateContent();
  void AddRows(CGuiItem* parent, DWORD depth, INT parentIndex);
  bool ShowsItemOf(const CGuiItem* item) const;

  CGuiItem* m_pSelected = nullptr;
  CGuiItem* m_pRoot = nullptr;
  bool m_bTabColumns = false;
  bool m_bTopLevelTreeLines = false;
  bool m_bMouseFolding = true;
  INT m_nHoverRow = -1;
  INT m_nFirstVisibleRow = 0;
  bool m_bShowSelection = true;
  DWORD m_dwFontColor = 0xFF000000u;
  DWORD m_dwHighlightedFontColor = 0;
  DWORD m_dwFocusedFontColor = 0;
  DWORD m_dwCaretColor = 0x804E2905u;
  DWORD m_dwHighlightedCaretColor = 0x4061370Eu;
  INT m_nLineSpacing = 4;
  INT m_nColumnSeparator = 220;
  CGuiString m_Items;
  std::string m_SearchText;
  bool m_bTypeAhead = false;
  CW3Font* m_pFont = nullptr;
  bool m_bScrollbarInClientRect = true;
  bool m_bHasSubLevels = false;
  std::vector<SGuiItemRow> m_Rows;

  INT m_nPropFont = -1;
  INT m_nPropFontColor = -1;
  INT m_nPropHighlightedFontColor = -1;
  INT m_nPropFocusedFontColor = -1;
  INT m_nPropItems = -1;
  INT m_nPropLineSpacing = -1;
  INT m_nPropScrollbarInClientRect = -1;
};
