#include "gui/controls/GuiComboBox.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/texture/W3Texture.h"
#include "gui/Gui.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiText.h"

CGuiComboBox::CGuiComboBox(const char* name, const SRect& rect)
    : CGuiObject(name, rect), m_ListSink(this, &CGuiComboBox::OnListClick) {
  m_pFont = GuiGetFont("Gui\\Garamond19.tga");
  m_pPopupIcon = GuiGetControlTexture(PIECE_POPUP_ICON);
  m_pList = new CGuiItemView("CComboBox::ItemView", SRect{0, 0, m_ObjectRect.Width(), INITIAL_LIST_HEIGHT});
  m_eFrame = GUI_FRAME_PLAIN;
  m_byFrameSize = 1;
  m_byTransparency = 255;
  m_pBackground = nullptr;
  m_dwFrameColor = 0xFF76705Du;
  AddChild(m_pList);
  m_pList->m_OnClick.Add(&m_ListSink);
  m_pList->SetRootItem(&m_Root);
  m_pList->SetVisible(false);
  m_pList->SetPropertyByName("FrameSize", 1);
  m_pList->SetShowSelection(false);
  m_pList->SetTransparency(255);
  m_pList->SetHorzMode(GUI_SCROLLBAR_OFF);
  m_pList->SetVertMode(GUI_SCROLLBAR_AUTO);
  m_pList->SetPropertyByName("HighlightedFontColor", 0xFFFFF032u);
  m_pList->SetBackgroundColor(0xFFFFFFFFu);
  m_pList->SetPropertyByName("FontColor", 0xFFFFFFFFu);
  m_pList->SetPropertyByName("Frame", static_cast<INT>(GUI_FRAME_PLAIN));
  m_pList->SetPropertyByName("Font", m_pFont);
  m_pList->ResetPropertyDefaults();
  RegisterProperty(&m_eAlign, "Align", GUI_PROP_ALIGN);
  RegisterProperty(&m_pPopupIcon, "PopupIcon", GUI_PROP_TEXTURE);
  m_nPropOwnFrameColor = RegisterProperty(&m_dwFrameColor, "FrameColor", GUI_PROP_DWORD);
  m_nPropEmptyText = RegisterProperty(&m_EmptyText, "EmptyText", GUI_PROP_STRING);
  RegisterProperty(&m_ForceText, "ForceText", GUI_PROP_STRING);
  m_nPropItems = RegisterProperty(&m_Items, "Items", GUI_PROP_STRING);
  m_nPropDefItem = RegisterProperty(&m_DefItem, "DefItem", GUI_PROP_STRING);
  m_nPropFontColor = RegisterProperty(&m_dwFontColor, "FontColor", GUI_PROP_DWORD);
  m_nPropHighlightedFontColor = RegisterProperty(&m_dwHighlightedFontColor, "HighlightedFontColor", GUI_PROP_DWORD);
  RegisterProperty(&m_dwDisabledFontColor, "DisabledFontColor", GUI_PROP_DWORD);
  RegisterProperty(&m_pHighlightedBackground, "HighlightedBackground", GUI_PROP_TEXTURE);
  m_nPropFont = RegisterProperty(&m_pFont, "Font", GUI_PROP_FONT);
  RegisterProperty(&m_bFadeDisabled, "FadeDisabled", GUI_PROP_BOOL);
  ResetPropertyDefaults();
  FitList(nullptr);
}

CGuiComboBox::~CGuiComboBox() {
  CloseList();
  m_pList->m_OnClick.Remove(&m_ListSink);
  m_pList->SetRootItem(nullptr);
  m_pSelected = nullptr;
  m_pList->DeleteItem(&m_Root);
  RemoveChild(m_pList);
  delete m_pList;
  m_pList = nullptr;
  m_OnChange.Clear();
}

void CGuiComboBox::CloseList() {
  if (m_pList == nullptr) return;
  if (GuiGetPopup() == m_pList) GuiClosePopup(m_pList);
  if (m_pList->IsVisible()) m_pList->SetVisible(false);
}

void CGuiComboBox::ReleaseFocus(CGuiObject* object) {
  CloseList();
  CGuiObject::ReleaseFocus(object);
}

void CGuiComboBox::SetDisabled(bool disabled) {
  CGuiObject::SetDisabled(disabled);
  if (disabled) CloseList();
}

void CGuiComboBox::SetVisible(bool visible) {
  CGuiObject::SetVisible(visible);
  // Hiding the box closes its list, as showing it again does.
  CloseList();
}

void CGuiComboBox::SetBackground(CW3Texture* texture) {
  CGuiObject::SetBackground(texture);
  if (m_pList != nullptr) m_pList->SetBackground(texture);
}
void CGuiComboBox::SetTextureFrame(CW3Texture* texture) {
  CGuiObject::SetTextureFrame(texture);
  if (m_pList != nullptr) m_pList->SetTextureFrame(texture);
}
void CGuiComboBox::SetBackgroundColor(DWORD colour) {
  CGuiObject::SetBackgroundColor(colour);
  if (m_pList != nullptr) m_pList->SetBackgroundColor(colour);
}
void CGuiComboBox::SetFrameColor(DWORD colour) {
  CGuiObject::SetFrameColor(colour);
  if (m_pList != nullptr) m_pList->SetFrameColor(colour);
}

bool CGuiComboBox::LoadXmlText(const char* text) {
  CGuiObject::LoadXmlText(text);
  return true;
}

bool CGuiComboBox::SaveLayout(const char* path, bool onlyChanged) { return CGuiObject::SaveLayout(path, onlyChanged); }

void CGuiComboBox::SaveXml(_xmlNode* element, bool onlyChanged) {
  const bool held = RemoveChild(m_pList) != nullptr;
  try {
    CGuiObject::SaveXml(element, onlyChanged);
  } catch (...) {
    if (held) AddChild(m_pList);
    throw;
  }
  if (held) AddChild(m_pList);
}

void CGuiComboBox::SetObjectRect(INT left, INT top, INT right, INT bottom) {
  CGuiObject::SetObjectRect(left, top, right, bottom);
  m_ClientRect = SRect{0, 0, m_ObjectRect.Width(), m_ObjectRect.Height()};
  if (m_pList == nullptr) return;
  m_pList->SetObjectRect(0, 0, m_ObjectRect.Width(), m_pList->GetObjectRect().Height());
  FitList(nullptr);
}

INT CGuiComboBox::SetProperty(INT index, const SGuiPropertyValue& value) {
  if (index == m_nPropBackground) {
    SetBackground(static_cast<CW3Texture*>(value.pObject));
  } else if (index == m_nPropBackgroundColor) {
    SetBackgroundColor(static_cast<DWORD>(value.anWords[0]));
  } else if (index == m_nPropFrameColor || index == m_nPropOwnFrameColor) {
    SetFrameColor(static_cast<DWORD>(value.anWords[0]));
  } else if (index == m_nPropTextureFrame) {
    SetTextureFrame(static_cast<CW3Texture*>(value.pObject));
  } else if (index == m_nPropEmptyText) {
    SetEmptyText(value.pszText);
  } else if (index == m_nPropDefItem) {
    CGuiObject::SetProperty(index, value);
    SelectByText(m_DefItem.GetText());
  } else if (index == m_nPropItems) {
    SetComboItems(value.pszText);
  } else if (index == m_nPropFont) {
    m_pFont = static_cast<CW3Font*>(value.pObject);
    m_pList->SetPropertyByName("Font", m_pFont);
  } else if (index == m_nPropFontColor) {
    m_dwFontColor = static_cast<DWORD>(value.anWords[0]);
    m_pList->SetPropertyByName("FontColor", m_dwFontColor);
  } else if (index == m_nPropHighlightedFontColor) {
    m_dwHighlightedFontColor = static_cast<DWORD>(value.anWords[0]);
    m_pList->SetPropertyByName("HighlightedFontColor", m_dwHighlightedFontColor);
  } else {
    return CGuiObject::SetProperty(index, value);
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Items

void CGuiComboBox::FitList(const CGuiItem* item) {
  const SRect& r = m_pList->GetObjectRect();
  // The frame as the list's rectangle less its client area before the
  // scroll bars narrow it.
  const SRect& client = m_pList->GetFullRect();
  const INT frameHeight = r.Height() - client.Height();
  const INT frameWidth = r.Width() - client.Width();
  INT wanted = 2;
  if (item != nullptr) {
    const SPoint text = GuiMeasureText(m_pFont, item->GetText().GetText(), -1, -5, 0);
    wanted = text.x + item->GetIconWidth() + frameWidth + 2;
  }
  const INT width = std::max(r.Width(), wanted);
  const INT height = frameHeight + m_pList->GetContentHeight();
  m_pList->SetObjectRect(r.left, r.top, GuiAdd(r.left, width), GuiAdd(r.top, height));
}

CGuiItem* CGuiComboBox::AddItem(const char* text, CW3Texture* icon) {
  CGuiItem* item = CGuiItemView::AddItem(&m_Root, text, icon);
  m_pList->SetRootItem(&m_Root);
  FitList(item);
  m_pList->SelectItem(m_pSelected);
  return item;
}

void CGuiComboBox::Clear() {
  m_pSelected = nullptr;
  m_pList->DeleteItem(&m_Root);
  m_pList->SetRootItem(nullptr);
}

void CGuiComboBox::SelectIndex(INT n) {
  if (n < 0 || n >= m_Root.GetSubItemCount()) return;
  m_pList->SelectItem(m_Root.GetSubItem(n));
  m_pSelected = m_pList->GetSelectedItem();
}

bool CGuiComboBox::SelectByData(DWORD data) {
  const bool found = m_pList->SelectItemByData(data);
  m_pSelected = m_pList->GetSelectedItem();
  return found;
}

bool CGuiComboBox::SelectByText(const char* text) {
  const bool found = m_pList->SelectItemByText(text);
  m_pSelected = m_pList->GetSelectedItem();
  return found;
}

CGuiItem* CGuiComboBox::FindComboItemByData(DWORD data) const {
  return CGuiItemView::FindItemByData(const_cast<CGuiItem*>(&m_Root), data);
}

CGuiItem* CGuiComboBox::FindComboItemByText(const char* text) const {
  const char* wanted = text != nullptr ? text : "";
  for (INT i = 0; i < m_Root.GetSubItemCount(); ++i) {
    CGuiItem* item = m_Root.GetSubItem(i);
    if (std::strcmp(item->GetText().GetText(), wanted) == 0) return item;
  }
  return nullptr;
}

void CGuiComboBox::RemoveItem(CGuiItem* item) {
  // The box shows nothing chosen rather than an item that is gone.
  if (m_pSelected == item) m_pSelected = nullptr;
  m_pList->SetRootItem(nullptr);
  std::vector<CGuiItem*>& subs = m_Root.m_SubItems;
  subs.erase(std::find(subs.begin(), subs.end(), item));
  delete item;
  m_pList->SetRootItem(&m_Root);
  m_pList->SelectItem(m_pSelected);
  FitList(nullptr);
}

bool CGuiComboBox::RemoveComboItemByData(DWORD data) {
  m_pList->SelectItemByData(data);
  CGuiItem* item = m_pList->GetSelectedItem();
  if (item == nullptr || item->GetUserData() != data || item->GetParent() != &m_Root) return false;
  RemoveItem(item);
  return true;
}

bool CGuiComboBox::RemoveComboItemByText(const char* text) {
  const char* wanted = text != nullptr ? text : "";
  m_pList->SelectItemByText(wanted);
  CGuiItem* item = m_pList->GetSelectedItem();
  if (item == nullptr || std::strcmp(item->GetText().GetText(), wanted) != 0 || item->GetParent() != &m_Root) {
    return false;
  }
  RemoveItem(item);
  return true;
}

void CGuiComboBox::SetComboItems(const char* text) {
  m_pSelected = nullptr;
  m_pList->DeleteItem(&m_Root);
  m_Items = text != nullptr ? text : "";
  const std::string all(m_Items.GetText(), static_cast<size_t>(m_Items.GetLength()));
  size_t start = 0;
  while (start < all.size()) {
    const size_t end = all.find('\n', start);
    const std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    CGuiItem* item = CGuiItemView::AddItem(&m_Root, line.c_str(), nullptr);
    FitList(item);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  m_pList->SetRootItem(&m_Root);
  if (m_pList->GetRowCount() > 0) m_pList->SelectRow(0);
  FitList(nullptr);
}

INT CGuiComboBox::OnListClick(CGuiItemView*, CGuiItem* item) {
  m_pSelected = item;
  const char* text = item != nullptr ? item->GetText().GetText() : "";
  m_OnChange.Broadcast<CCollectAll<INT>>(this, text);
  return 0;
}

// ---------------------------------------------------------------------------
// Input and drawing

INT CGuiComboBox::OnMouseEvent(const SGuiMouseEvent& event) {
  if (m_bDisabled) return 0;
  if (!m_bOpensOnClick || event.bLeftPressed == 0) return 1;
  if (m_pSelected != nullptr) {
    m_pList->SelectItem(m_pSelected);
  } else {
    m_pList->ClearSelection();
  }
  const SPoint corner = LocalToAncestor(SPoint{0, 0}, nullptr);
  const INT listHeight = m_pList->GetObjectRect().Height();
  const CGuiObject* desktop = GuiGetActiveDesktop();
  const DWORD desktopHeight =
      desktop != nullptr ? static_cast<DWORD>(desktop->GetObjectRect().bottom - desktop->GetObjectRect().top + 1) : 0;
  const long long bottom = static_cast<long long>(corner.y) + m_ObjectRect.Height() + listHeight;
  if (bottom > static_cast<long long>(desktopHeight)) {
    GuiShowPopup(0, -listHeight, m_pList);
  } else {
    GuiShowPopup(0, m_ObjectRect.Height(), m_pList);
  }
  return 1;
}

CGuiString CGuiComboBox::GetShownText() const {
  if (m_pSelected != nullptr && m_pSelected->GetIcon() != nullptr) return CGuiString();
  if (!m_ForceText.IsEmpty()) return m_ForceText;
  if (m_pSelected != nullptr) return m_pSelected->GetText();
  return m_EmptyText;
}

INT CGuiComboBox::Draw() {
  const DWORD a = static_cast<DWORD>(m_byTransparency) << 24;
  DWORD iconColour = a | 0xFFFFFFu;
  if (m_bDisabled && a > 0x80000000u) iconColour = 0x80FFFFFFu;
  const bool over = GuiGetObjectUnderMouse() == this;
  DWORD textColour = (m_dwFontColor & 0xFFFFFFu) | a;
  if (over && !m_bDisabled && m_dwHighlightedFontColor != 0) textColour = (m_dwHighlightedFontColor & 0xFFFFFFu) | a;
  if (m_bDisabled && m_dwDisabledFontColor != 0) textColour = (m_dwDisabledFontColor & 0xFFFFFFu) | a;
  if (!GuiPushClipRect(m_ObjectRect, true)) {
    GuiPopClipRect();
    return 1;
  }
  if (over && !m_bDisabled && m_pHighlightedBackground != nullptr) {
    CW3Texture* normal = m_pBackground;
    m_pBackground = m_pHighlightedBackground;
    DrawBackground();
    m_pBackground = normal;
  } else {
    DrawBackground();
  }
  DrawFrame();
  CW3Font* font = m_pFont != nullptr ? m_pFont : GuiGetDefaultFont();
  if (m_pSelected != nullptr && m_pSelected->GetIcon() != nullptr) {
    const INT x = m_ClientRect.left + 3;
    const INT y = (m_ObjectRect.Height() - GuiGetFontHeight(font)) / 2 + m_ClientRect.top + 3;
    const SRect at{x, y, x + m_pSelected->GetIconWidth(), y + m_pSelected->GetIconHeight()};
    GuiDrawImage(m_pSelected->GetIcon(), &at, nullptr, nullptr, a | 0xFFFFFFu, 0, 0, 1, nullptr, 0);
  } else {
    const CGuiString text = GetShownText();
    GuiDrawTextAligned(m_ClientRect, m_eAlign, textColour, text.GetText(), font);
  }
  if (m_pPopupIcon != nullptr && m_pPopupIcon->EnsureLoaded() == XXX_OK) {
    const INT w = m_pPopupIcon->GetWidth();
    const INT h = m_pPopupIcon->GetHeight();
    const INT x = m_ClientRect.Width() - w;
    const INT y = (m_ObjectRect.Height() - h) / 2;
    const SRect at{x, y, x + w, y + h};
    GuiDrawImage(m_pPopupIcon, &at, nullptr, nullptr, iconColour, 0, 0, 1, nullptr, 0);
  }
  GuiPopClipRect();
  return 1;
}
