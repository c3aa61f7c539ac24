/*
 * Keeps a list of pictures with tool tips and lays them out in cells one client width wide,
 * starting at the label's client area. Draw and OnMouseEvent both derive the cells from that
 * width, so a change to the spacing has to be made in both.
 */
#include "game/panels/IconStripLabel.h"

#include "gui/GuiClipStack.h"
#include "gui/GuiDrawing.h"

CIconStripLabel::CIconStripLabel(const char* name, const SRect& rect) : CGuiLabel(name, rect) {}

CIconStripLabel::~CIconStripLabel() = default;

void CIconStripLabel::Clear() {
  SetPropertyByIndex(m_nPropText, "");
  LayoutText(GetAlign());
  m_Items.clear();
  SetToolTip("");
}

void CIconStripLabel::AddItem(CW3Texture* picture, const char* toolTip) {
  m_Items.push_back(SItem{picture, CXxxString(toolTip != nullptr ? toolTip : "")});
}

void CIconStripLabel::InsertItem(CW3Texture* picture, const char* toolTip) {
  m_Items.insert(m_Items.begin(), SItem{picture, CXxxString(toolTip != nullptr ? toolTip : "")});
}

INT CIconStripLabel::Draw() {
  CGuiLabel::Draw();
  if (GuiPushClipRect(m_ObjectRect, true)) {
    SRect cell = m_ClientRect;
    for (const SItem& item : m_Items) {
      // A null picture still takes up its cell, so the later pictures stay in step with their tool
      // tips.
      if (item.pPicture != nullptr) {
        GuiDrawImage(item.pPicture, &cell, nullptr, nullptr, 0xFFFFFFFFu, 0, 0, 1, nullptr, 0);
      }
      const INT width = cell.Width();
      cell.left = cell.right;
      cell.right = GuiAdd(cell.right, width);
    }
  }
  GuiPopClipRect();
  return 1;
}

INT CIconStripLabel::OnMouseEvent(const SGuiMouseEvent& event) {
  // With a width of 20, x = 45 gives index 2. The test for a negative x is needed because -5 / 20
  // rounds to 0 and would pick the first item.
  const INT width = m_ClientRect.Width();
  // No cells in an empty client area, none left of it.
  const INT index = width > 0 && event.x >= 0 ? event.x / width : -1;
  if (index >= 0 && index < static_cast<INT>(m_Items.size())) {
    SetToolTip(m_Items[static_cast<size_t>(index)].toolTip.GetText());
  } else {
    SetToolTip("");
  }
  return CGuiLabel::OnMouseEvent(event);
}
