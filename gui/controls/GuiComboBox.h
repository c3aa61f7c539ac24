// The drop-down choice box: a closed box showing the chosen item (its icon
// or its text) with a drop-down icon, whose list of choices opens as a
// popup below the box, or above it when the desktop has no room below.
#pragma once

#include "gui/controls/GuiItemView.h"

class CGuiComboBox;
// (box, chosen item's text); every sink is called.
using CGuiComboEventList = CEventSinkList<INT, CGuiComboBox*, const char*>;
using CGuiComboEventSink = CEventSink<INT, CGuiComboBox*, const char*>;

class CGuiComboBox : public CGuiObject {
 public:
  static constexpr INT PIECE_POPUP_ICON = 21;
  static constexpr INT INITIAL_LIST_HEIGHT = 40;

  CGuiComboBox(const char* name, const SRect& rect);
  ~CGuiComboBox() override;

  INT GetClassType() const override { return GUI_CLASS_COMBOBOX; }
  void ReleaseFocus(CGuiObject* object) override;
  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  INT SetProperty(INT index, const SGuiPropertyValue& value) override;
  INT Draw() override;
  bool LoadXmlText(const char* text) override;
  // The list is never written: it is taken out of the children meanwhile.
  bool SaveLayout(const char* path, bool onlyChanged) override;
  void SaveXml(_xmlNode* element, bool onlyChanged) override;
  void SetObjectRect(INT left, INT top, INT right, INT bottom) override;
  void SetDisabled(bool disabled) override;
  void SetVisible(bool visible) override;
  void SetBackground(CW3Texture* texture) override;
  void SetTextureFrame(CW3Texture* texture) override;
  void SetBackgroundColor(DWORD colour) override;
  void SetFrameColor(DWORD colour) override;

  CGuiItem* AddItem(const char* text, CW3Texture* icon);
  void Clear();
  void SelectIndex(INT n);
  bool SelectByData(DWORD data);
  bool SelectByText(const char* text);
  CGuiItem* FindComboItemByData(DWORD data) const;
  CGuiItem* FindComboItemByText(const char* text) const;
  INT GetComboRow(const CGuiItem* item) const { return m_pList->FindRow(item); }
  bool RemoveComboItemByData(DWORD data);
  bool RemoveComboItemByText(const char* text);
  // One item per line; a final line feed gives none.
  void SetComboItems(const char* text);
  void SetEmptyText(const char* text) { m_EmptyText = text != nullptr ? text : ""; }
  // Hides the list when it is open.
  void CloseList();

  CGuiItem* GetSelectedItem() const { return m_pSelected; }
  // The font the closed box draws its text in.
  CW3Font* GetFont() const { return m_pFont; }
  CGuiItem* GetRoot() { return &m_Root; }
  CGuiItemView* GetList() const { return m_pList; }
  INT GetItemCount() const { return m_Root.GetSubItemCount(); }
  // The text the closed box shows (none while an icon shows).
  CGuiString GetShownText() const;

  CGuiComboEventList m_OnChange;

 private:
  INT OnListClick(CGuiItemView* list, CGuiItem* item);
  void FitList(const CGuiItem* item);
  void RemoveItem(CGuiItem* item);

  INT m_eAlign = GUI_ALIGN_MIDLEFT;
  CW3Font* m_pFont = nullptr;
  CW3Texture* m_pPopupIcon = nullptr;
  bool m_bOpensOnClick = true;
  CGuiItem* m_pSelected = nullptr;
  CGuiItem m_Root;
  CGuiItemView* m_pList = nullptr;
  CGuiString m_ForceText;
  CGuiString m_EmptyText;
  CGuiString m_DefItem;
  CGuiString m_Items;
  DWORD m_dwFontColor = 0xFFFFFFFFu;
  DWORD m_dwHighlightedFontColor = 0xFFFFF032u;
  DWORD m_dwDisabledFontColor = 0x008D8D8Du;
  CW3Texture* m_pHighlightedBackground = nullptr;
  bool m_bFadeDisabled = true;
  INT m_nPropEmptyText = -1;
  INT m_nPropDefItem = -1;
  INT m_nPropItems = -1;
  INT m_nPropFontColor = -1;
  INT m_nPropHighlightedFontColor = -1;
  INT m_nPropFont = -1;
  INT m_nPropOwnFrameColor = -1;
  CGuiItemEventSink m_ListSink;
};
