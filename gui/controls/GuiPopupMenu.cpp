/*
 * Keeps a flat list of items under one root item that the menu owns, and hands that root to the
 * item view again after changing it. Handler lists lie in a vector beside the items and are found
 * by row number, so a click goes from the row to its own list or the shared one. Layout text
 * becomes items on load and is joined from them again on save.
 */
#include "gui/controls/GuiPopupMenu.h"

#include <algorithm>
#include <string>

#include "engine/texture/W3Texture.h"
#include "gui/Gui.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiText.h"

CGuiPopupMenu::CGuiPopupMenu(const char* name, const SRect& rect) : CGuiItemView(name, rect) {
  SetPropertyFromTextByName("Background", BACKGROUND);
  SetPropertyFromTextByName("TextureFrame", TEXTURE_FRAME);
  m_pFont = GuiGetFont(FONT);
  m_bShowSelection = false;
  m_dwFontColor = 0x00FEFEFEu;
  m_dwHighlightedFontColor = 0xFFFFF032u;
  m_dwFocusedFontColor = 0;
  m_pMenuRoot = new CGuiItem;
  SetRootItem(m_pMenuRoot);
  ResetPropertyDefaults();
}

// The view gets a null root before the root is deleted, since the base destructor runs later and
// must not meet a freed item.
CGuiPopupMenu::~CGuiPopupMenu() {
  SetRootItem(nullptr);
  delete m_pMenuRoot;
  m_pMenuRoot = nullptr;
  m_ItemHandlers.clear();
  m_OnOpen.Clear();
  m_OnClose.Clear();
}

CGuiItemEventList* CGuiPopupMenu::AddMenuItem(const char* text) {
  CGuiItemView::AddItem(m_pMenuRoot, text, nullptr);
  SetRootItem(m_pMenuRoot);
  SetDisabled(false);
  // The vector holds pointers, so the returned list stays in place when more items are added; it
  // ends with ClearMenu or with the menu.
  m_ItemHandlers.push_back(std::make_unique<CGuiItemEventList>());
  return m_ItemHandlers.back().get();
}

void CGuiPopupMenu::ClearMenu() {
  DeleteItem(m_pMenuRoot);
  SetRootItem(m_pMenuRoot);
  m_ItemHandlers.clear();
  SetDisabled(true);
}

void CGuiPopupMenu::MeasureMenu() {
  CW3Font* font = m_pFont != nullptr ? m_pFont : GuiGetDefaultFont();
  INT width = 0;
  INT borderWidth = 0, borderHeight = 0;
  CW3Texture* frame = m_pTextureFrame;
  // Pieces 3 to 6 are read below, so the frame needs at least seven; otherwise both borders count
  // as 0.
  if (frame != nullptr && frame->EnsureLoaded() == XXX_OK && frame->GetFrameCount() > 6) {
    borderWidth = GuiPieceWidth(GuiGetTexturePiece(frame, 4)) + GuiPieceWidth(GuiGetTexturePiece(frame, 6));
    borderHeight = GuiPieceHeight(GuiGetTexturePiece(frame, 3)) + GuiPieceHeight(GuiGetTexturePiece(frame, 5));
  }
  for (INT i = 0; i < m_pMenuRoot->GetSubItemCount(); ++i) {
    const CGuiItem* item = m_pMenuRoot->GetSubItem(i);
    const SPoint text = GuiMeasureText(font, item->GetText().GetText(), -1, m_nColumnSeparator, 0);
    // Text 80 wide, an icon of 16 and side pieces of 3 each need 80 + 16 + 4 + 6 = 106.
    width = std::max(width, text.x + item->GetIconWidth() + 4 + borderWidth);
  }
  const INT height = GetContentHeight() + borderHeight;
  SetObjectRect(m_ObjectRect.left, m_ObjectRect.top, GuiAdd(m_ObjectRect.left, width),
                GuiAdd(m_ObjectRect.top, height));
}

void CGuiPopupMenu::NotifyOpen() { m_OnOpen.Broadcast<CCollectAll<INT>>(); }
void CGuiPopupMenu::NotifyClose() { m_OnClose.Broadcast<CCollectAll<INT>>(); }

void CGuiPopupMenu::ClickRow(INT row) {
  if (row < 0 || row >= GetRowCount()) return;
  CGuiItem* item = m_Rows[static_cast<size_t>(row)].pItem;
  if (item == nullptr || item->IsDisabled()) return;
  m_pSelected = item;
  CGuiItemEventList* handlers = &m_OnClick;
  // Items made by LoadXmlText get no list of their own, so rows past the end of the vector use
  // m_OnClick.
  if (row < static_cast<INT>(m_ItemHandlers.size()) && m_ItemHandlers[static_cast<size_t>(row)] != nullptr) {
    handlers = m_ItemHandlers[static_cast<size_t>(row)].get();
  }
  handlers->Broadcast<CCollectAll<INT>>(this, item);
  GuiClosePopup(this);
}

void CGuiPopupMenu::SaveXml(_xmlNode* element, bool onlyChanged) {
  std::string items;
  for (INT i = 0; i < m_pMenuRoot->GetSubItemCount(); ++i) {
    items += m_pMenuRoot->GetSubItem(i)->GetText().GetText();
    items += '|';
  }
  while (!items.empty() && items.back() == '|') items.pop_back();
  m_Items = items.c_str();
  // The joined text must not outlive the save, so m_Items is reset on the error path too.
  try {
    CGuiItemView::SaveXml(element, onlyChanged);
  } catch (...) {
    m_Items = "";
    throw;
  }
  m_Items = "";
}

bool CGuiPopupMenu::LoadXmlText(const char* text) {
  const bool loaded = CGuiItemView::LoadXmlText(text);
  if (!loaded) return false;
  // ClearMenu also disables the menu, which stays so if the text yields no item.
  ClearMenu();
  const std::string all(m_Items.GetText(), static_cast<size_t>(m_Items.GetLength()));
  size_t at = 0;
  while (at < all.size()) {
    while (at < all.size() && all[at] == '|') ++at;
    if (at >= all.size()) break;
    const size_t end = all.find('|', at);
    // For "A||B" the first piece is "A" and at becomes 1; the skip moves it to 3, and "B" runs to
    // the end.
    const std::string piece = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
    CGuiItemView::AddItem(m_pMenuRoot, piece.c_str(), nullptr);
    at = end == std::string::npos ? all.size() : end;
  }
  m_Items = "";
  SetRootItem(m_pMenuRoot);
  // A menu that got items from its layout opens.
  if (m_pMenuRoot->GetSubItemCount() > 0) SetDisabled(false);
  MeasureMenu();
  return true;
}
