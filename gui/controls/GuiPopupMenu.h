// The context menu: an item view shown as a popup, sized to its items;
// each item may carry its own handler list, run instead of the menu's
// OnClick when the item is clicked, after which the menu closes.
#pragma once

#include <memory>
#include <vector>

#include "gui/controls/GuiItemView.h"

// OnOpen and OnClose: no arguments.
using CGuiMenuEventList = CEventSinkList<INT>;
using CGuiMenuEventSink = CEventSink<INT>;

class CGuiPopupMenu : public CGuiItemView {
 public:
  static constexpr const char* BACKGROUND = "Gui\\Frame\\win_main_008.gtex";
  static constexpr const char* TEXTURE_FRAME = "Gui\\Frame\\win_tex_000.gtex";
  static constexpr const char* FONT = "GameFontNormal";

  CGuiPopupMenu(const char* name, const SRect& rect);
  ~CGuiPopupMenu() override;

  INT GetClassType() const override { return GUI_CLASS_POPUPMENU; }
  // Items from the Items text split at "|" (empty pieces give none); a menu
  // that got an item is enabled.
  bool LoadXmlText(const char* text) override;
  void SaveXml(_xmlNode* element, bool onlyChanged) override;
  void ClickRow(INT row) override;
  virtual void NotifyOpen();
  virtual void NotifyClose();

  // A new item and its own, empty handler list; the menu is enabled.
  CGuiItemEventList* AddMenuItem(const char* text);
  // No items, no handler lists, and disabled.
  void ClearMenu();
  // The size of the widest item and the content, with the frame's pieces.
  void MeasureMenu();
  INT GetMenuItemCount() const { return m_pMenuRoot != nullptr ? m_pMenuRoot->GetSubItemCount() : 0; }

  CGuiMenuEventList m_OnOpen;
  CGuiMenuEventList m_OnClose;

 private:
  CGuiItem* m_pMenuRoot = nullptr;
  std::vector<std::unique_ptr<CGuiItemEventList>> m_ItemHandlers;
};
