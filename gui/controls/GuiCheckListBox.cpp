#include "gui/controls/GuiCheckListBox.h"

#include <algorithm>

#include "engine/texture/W3Texture.h"
#include "gui/Gui.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiText.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

INT CheckListHeightOf(CW3Texture* texture) {
  if (texture == nullptr || texture->EnsureLoaded() != XXX_OK) return 0;
  return texture->GetHeight();
}

INT CheckListWidthOf(CW3Texture* texture) {
  if (texture == nullptr || texture->EnsureLoaded() != XXX_OK) return 0;
  return texture->GetWidth();
}

// Colours without alpha are drawn opaque.
DWORD CheckListOpaque(DWORD colour) { return (colour & 0xFF000000u) == 0 ? (colour | 0xFF000000u) : colour; }

}  // namespace

CGuiCheckListBox::CGuiCheckListBox(const char* name, const SRect& rect, CW3Font* font)
    : CGuiObject(name, rect), CGuiScrollArea(name, m_ClientRect) {
  m_pFont = font != nullptr ? font : GuiGetDefaultFont();
  m_pImageOn = GuiGetControlTexture(PIECE_IMAGE_ON);
  m_pImageOff = GuiGetControlTexture(PIECE_IMAGE_OFF);
  m_ClientRect = SRect{0, 0, m_ObjectRect.Width(), m_ObjectRect.Height()};
  m_eFrame = GUI_FRAME_PLAIN;
  m_eFocusMode = static_cast<EGuiFocusMode>(GUI_FOCUS_TAB | GUI_FOCUS_CLICK | GUI_FOCUS_WHEEL);
  m_eVertMode = GUI_SCROLLBAR_AUTO;
  RegisterProperty(&m_bMultiselect, "Multiselect", GUI_PROP_BOOL);
  RegisterProperty(&m_nRowSpace, "RowSpace", GUI_PROP_INT);
  RegisterProperty(&m_pImageOn, "ImageOn", GUI_PROP_TEXTURE);
  RegisterProperty(&m_pImagePressing, "ImagePressing", GUI_PROP_TEXTURE);
  RegisterProperty(&m_pImageOff, "ImageOff", GUI_PROP_TEXTURE);
  RegisterProperty(&m_pFont, "Font", GUI_PROP_FONT);
  RegisterProperty(&m_dwFontColor, "FontColor", GUI_PROP_DWORD);
  RegisterProperty(&m_dwHighlightedFontColor, "HighlightedFontColor", GUI_PROP_DWORD);
  RegisterProperty(&m_dwFocusedFontColor, "FocusedFontColor", GUI_PROP_DWORD);
  RegisterProperty(&m_dwCaretColor, "CaretColor", GUI_PROP_DWORD);
  RegisterProperty(&m_dwHighlightedCaretColor, "HighlightedCaretColor", GUI_PROP_DWORD);
  RegisterVScrollBarMode(this);
  ResetPropertyDefaults();
  CGuiScrollArea::SetRect(m_ClientRect);
}

CGuiCheckListBox::~CGuiCheckListBox() {
  if (GuiGetCapture() == this) GuiSetCapture(nullptr, false);
  m_Rows.clear();
  m_OnRowToggled.Clear();
}

void CGuiCheckListBox::SetObjectRect(INT left, INT top, INT right, INT bottom) {
  CGuiObject::SetObjectRect(left, top, right, bottom);
  m_ClientRect = SRect{0, 0, m_ObjectRect.Width(), m_ObjectRect.Height()};
  SetContentSize(static_cast<DWORD>(std::max(0, m_ObjectRect.Width())),
                 static_cast<DWORD>(std::max(GetRowCount() * GetRowHeight(), m_ObjectRect.Height())));
  CGuiScrollArea::SetRect(m_ClientRect);
}

void CGuiCheckListBox::SetTransparency(BYTE transparency) {
  CGuiObject::SetTransparency(transparency);
  SetBarsTransparency(transparency);
}

INT CGuiCheckListBox::GetRowHeight() const {
  return std::max(CheckListHeightOf(m_pImageOn), GuiGetFontHeight(m_pFont)) + m_nRowSpace;
}

INT CGuiCheckListBox::ImageOnWidth() const { return CheckListWidthOf(m_pImageOn); }

INT CGuiCheckListBox::RowTop(INT row) const { return m_ClientRect.top + row * GetRowHeight() - m_nVertPos; }

INT CGuiCheckListBox::RowAt(INT y) const {
  const INT height = GetRowHeight();
  if (m_Rows.empty() || height <= 0 || y < 0) return -1;
  const INT first = m_nVertPos / height;
  const INT row = first + (y + first * height - m_nVertPos) / height;
  return row >= 0 && row < GetRowCount() ? row : -1;
}

void CGuiCheckListBox::UpdateContent() {
  const INT client = m_ClientRect.bottom - m_ClientRect.top;
  SetContentSize(GetContentWidth(), static_cast<DWORD>(std::max(GetRowCount() * GetRowHeight(), client)));
  UpdateScrollBars();
}

void CGuiCheckListBox::AddCheckRow(const char* text, bool selected, bool checked, DWORD userData) {
  SRow row;
  row.text = text != nullptr ? text : "";
  row.dwFlags = (selected ? ROW_SELECTED : 0) | (checked ? ROW_CHECKED : 0);
  row.dwUserData = userData;
  m_Rows.push_back(std::move(row));
  UpdateContent();
}

void CGuiCheckListBox::ClearRows() {
  m_Rows.clear();
  m_nCaretRow = -1;
  m_nPressedRow = -1;
  if (GuiGetCapture() == this) GuiSetCapture(nullptr, false);
  UpdateContent();
}

void CGuiCheckListBox::SetRowChecked(INT row, bool checked) {
  if (!ValidRow(row)) return;
  DWORD& flags = m_Rows[static_cast<size_t>(row)].dwFlags;
  flags = checked ? (flags | ROW_CHECKED) : (flags & ~ROW_CHECKED);
}

bool CGuiCheckListBox::IsRowChecked(INT row) const {
  return ValidRow(row) && (m_Rows[static_cast<size_t>(row)].dwFlags & ROW_CHECKED) != 0;
}

void CGuiCheckListBox::SetRowSelected(INT row, bool selected) {
  if (!m_bMultiselect && ValidRow(m_nCaretRow)) m_Rows[static_cast<size_t>(m_nCaretRow)].dwFlags &= ~ROW_SELECTED;
  if (!ValidRow(row)) return;
  DWORD& flags = m_Rows[static_cast<size_t>(row)].dwFlags;
  flags = selected ? (flags | ROW_SELECTED) : (flags & ~ROW_SELECTED);
}

bool CGuiCheckListBox::IsRowSelected(INT row) const {
  return ValidRow(row) && (m_Rows[static_cast<size_t>(row)].dwFlags & ROW_SELECTED) != 0;
}

CGuiString CGuiCheckListBox::GetCaretText() const {
  return ValidRow(m_nCaretRow) ? CGuiString(m_Rows[static_cast<size_t>(m_nCaretRow)].text.c_str()) : CGuiString();
}

void CGuiCheckListBox::ToggleRow(INT row, bool onImage) {
  if (row < 0) return;
  if (!m_bMultiselect && ValidRow(m_nCaretRow)) m_Rows[static_cast<size_t>(m_nCaretRow)].dwFlags &= ~ROW_SELECTED;
  if (onImage && ValidRow(row)) m_Rows[static_cast<size_t>(row)].dwFlags ^= ROW_CHECKED;
  m_OnRowToggled.Broadcast<CCollectAll<INT>>(this, row, onImage);
}

INT CGuiCheckListBox::OnMouseEvent(const SGuiMouseEvent& event) {
  if (RouteMouse(event) || m_Rows.empty()) return 1;
  const bool inside = SRect{0, 0, m_ObjectRect.Width(), m_ObjectRect.Height()}.Contains(event.x, event.y);
  const INT x = event.x - m_ClientRect.left;
  const INT row = RowAt(event.y - m_ClientRect.top);
  const bool capture = GuiGetCapture() == this;
  if (row < 0) {
    // A release away from every row ends the press without a toggle.
    if (capture && event.bLeftHeld == 0) GuiSetCapture(nullptr, false);
    return 1;
  }
  const INT zone = m_pImageOn != nullptr ? ImageOnWidth() : NO_IMAGE_ZONE;
  bool onImage = inside && x > 0 && x < zone;
  const bool shift = event.abModifiers[1] != 0;
  if (event.bLeftPressed != 0) {
    m_bPressSelects = !IsRowSelected(row);
    if (!onImage) SetRowSelected(row, m_bPressSelects);
    if (onImage || (event.bDoubleClick != 0 && m_bMultiselect)) {
      const bool check = !IsRowChecked(row);
      if (m_bMultiselect) {
        for (INT r = 0; r < GetRowCount(); ++r) {
          if (IsRowSelected(r) || r == row) {
            SetRowChecked(r, check);
            m_Rows[static_cast<size_t>(r)].dwFlags &= ~ROW_SELECTED;
          }
        }
      } else {
        GuiSetCapture(this, false);
        m_bPressOnImage = onImage;
        m_nPressedRow = row;
      }
    } else if (shift && m_bMultiselect) {
      const INT from = std::max(0, std::min(m_nCaretRow, row));
      const INT to = std::max(m_nCaretRow, row);
      for (INT r = from; r < to; ++r) m_Rows[static_cast<size_t>(r)].dwFlags |= ROW_SELECTED;
    } else {
      GuiSetCapture(this, false);
      m_nCaretRow = row;
      m_nPressedRow = row;
      m_bPressOnImage = onImage;
    }
  }
  if (GuiGetCapture() == this) {
    onImage = onImage && row == m_nPressedRow;
    m_bPointerOnImage = onImage;
    if (event.bLeftHeld != 0) {
      if (m_bMultiselect) {
        m_nCaretRow = row;
        SetRowSelected(row, m_bPressSelects);
      }
    } else {
      GuiSetCapture(nullptr, false);
      if (inside && m_bPressOnImage == onImage && row == m_nPressedRow) ToggleRow(row, onImage);
    }
  }
  return 1;
}

INT CGuiCheckListBox::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (down == 0) return 0;
  switch (event.dwVirtualKey) {
    case VK_UP:
      if (m_nCaretRow > 0) {
        --m_nCaretRow;
      } else if (m_nCaretRow < 0 && !m_Rows.empty()) {
        m_nCaretRow = 0;
      }
      break;
    case VK_DOWN:
      if (m_nCaretRow + 1 < GetRowCount()) ++m_nCaretRow;
      break;
    case VK_SPACE:
      for (INT r = 0; r < GetRowCount(); ++r) {
        if (IsRowSelected(r) || r == m_nCaretRow) ToggleRow(r, true);
        if (!m_bMultiselect && ValidRow(m_nCaretRow)) {
          m_Rows[static_cast<size_t>(m_nCaretRow)].dwFlags &= ~ROW_SELECTED;
        }
        m_Rows[static_cast<size_t>(r)].dwFlags &= ~ROW_SELECTED;
      }
      break;
    default:
      if (m_bMultiselect && event.bCtrl != 0 && (event.dwVirtualKey == 'A' || event.dwVirtualKey == 'I')) {
        for (SRow& row : m_Rows) row.dwFlags = event.dwVirtualKey == 'A' ? (row.dwFlags | ROW_SELECTED)
                                                                          : (row.dwFlags ^ ROW_SELECTED);
      }
      break;
  }
  return m_bMultiselect ? 1 : 0;
}

INT CGuiCheckListBox::Draw() {
  if (!GuiPushClipRect(m_ObjectRect, true)) {
    GuiPopClipRect();
    return 1;
  }
  DrawBackground();
  const INT height = GetRowHeight();
  const INT onWidth = ImageOnWidth();
  const INT column = m_pImageOn != nullptr ? onWidth + m_nImageGap : 0;
  const INT gap = m_pImageOn != nullptr ? m_nImageGap : 0;
  CW3Texture* light = GuiGetControlTexture(GUI_PIECE_LIGHT);
  const bool pressing = m_pImagePressing != nullptr && m_bPressOnImage && m_bPointerOnImage &&
                        GuiGetObjectUnderMouse() == this && GuiGetCapture() == this;
  for (INT r = height > 0 ? m_nVertPos / height : GetRowCount(); r < GetRowCount(); ++r) {
    const INT top = RowTop(r);
    if (top > m_ClientRect.bottom) break;
    const SRow& row = m_Rows[static_cast<size_t>(r)];
    const SRect rowRect{m_ClientRect.left, top, m_ClientRect.right, top + height};
    if (r == m_nCaretRow) {
      if (m_dwFocusedFontColor != 0) {
        GuiDrawImage(light, &rowRect, nullptr, nullptr, m_dwCaretColor, 0, 0, 1, nullptr, 0);
      } else {
        GuiDrawFrameStyle(rowRect, GUI_FRAME_PLAIN, 1, 255, 0xFFFFFF);
      }
    }
    if ((row.dwFlags & ROW_SELECTED) != 0) {
      GuiDrawImage(light, &rowRect, nullptr, nullptr, CheckListOpaque(m_dwHighlightedFontColor), 0, 0, 1, nullptr, 0);
    }
    CW3Texture* image = (row.dwFlags & ROW_CHECKED) != 0 ? m_pImageOn : m_pImageOff;
    if (image != nullptr) {
      const INT imageHeight = CheckListHeightOf(image);
      const INT imageTop = top + (height - imageHeight) / 2;
      const SRect cell{m_ClientRect.left, imageTop, m_ClientRect.left + onWidth + m_nImageGap, imageTop + imageHeight};
      if (m_pImageOff != nullptr) GuiDrawTexture(m_pImageOff, cell);
      GuiDrawTexture(image, cell);
      if (pressing && r == m_nPressedRow) GuiDrawTexture(m_pImagePressing, cell);
    }
    const SRect textRect{m_ClientRect.left + column + gap, top, m_ClientRect.right, top + height};
    DWORD colour = r == m_nCaretRow ? m_dwHighlightedFontColor : m_dwFontColor;
    if (m_bDisabled) colour = DISABLED_TEXT;
    GuiDrawTextInRect(textRect, GUI_ALIGNIN_VCENTER, colour, row.text.c_str(), m_pFont);
  }
  DrawFrame();
  DrawBars();
  GuiPopClipRect();
  return 1;
}
